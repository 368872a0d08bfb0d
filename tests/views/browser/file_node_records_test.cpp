// The class records of the file, folder, volume and package nodes; folders with translated
// titles; the image file that panes load icons through.
#include "quorix/browser/filepackagenode.h"
#include "quorix/browser/volumeinfo.h"
#include "quorix/memorystream.h"
#include "quorix/object/classregistry.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;

namespace {

TEST(FileNodeRecords, EachClassIsMadeByNameWithItsFlags) {
    // Created by the record: no location, and the flags a new node of the class has.
    const struct {
        const char* name;
        const char* parent;
        int32 fileFlags;
    } records[] = {
        {"FileNode", "BrowserNode", 15},
        {"DirectoryNode", "FileNode", 31},
        {"UserContentNode", "DirectoryNode", 19},
        {"VolumeNode", "DirectoryNode", 19},
        {"VolumeListNode", "DirectoryNode", 2},
        {"PackageVolumeNode", "VolumeNode", 19},
        {"PackageRootNode", "DirectoryNode", 3},
        {"PackageNode", "DirectoryNode", 15},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.name);
        MetaClass* found = ClassRegistry::instance().findClass(record.name);
        ASSERT_NE(found, nullptr);
        ASSERT_NE(found->parent, nullptr);
        EXPECT_STREQ(found->parent->className, record.parent);
        EXPECT_EQ(found->persistentName, nullptr);
        AutoPtr<IObject> made = adopt(found->createInstance());
        auto* node = dynamic_cast<FileNode*>(made.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getClass(), found);
        EXPECT_EQ(node->fileFlags, record.fileFlags);
        const bool ownLocation = std::string(record.name) == "UserContentNode" ||
                                 std::string(record.name) == "VolumeListNode" ||
                                 std::string(record.name) == "PackageRootNode";
        if (!ownLocation)
            EXPECT_EQ(node->getLocation(), nullptr);
    }
    MetaClass* image = ClassRegistry::instance().findClass("ImageFile");
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->parent->className, "StorableObject");
}

TEST(FileNodeRecords, TranslatedFoldersKeepTheirEnglishPathNames) {
    // The titled folders report the folder record and name their path segment in English.
    auto volumes = adopt(new VolumeListNode);
    auto packages = adopt(new PackageRootNode);
    auto content = adopt(new UserContentNode);
    const struct {
        TitledDirectoryNode* node;
        const char* pathName;
    } folders[] = {{volumes.get(), "Volumes"}, {packages.get(), "Packages"}, {content.get(), "Content"}};
    for (const auto& folder : folders) {
        MutableCString name;
        EXPECT_TRUE(folder.node->getPathName(name));
        EXPECT_STREQ(name.text(), folder.pathName);
        EXPECT_EQ(folder.node->getObject(), nullptr);  // stands for no object
    }

    // A slash cannot split the path; without a key the title is the segment.
    TitledDirectoryNode plain;
    EXPECT_EQ(plain.getClass(), &DirectoryNode::metaClass);
    MutableCString name;
    EXPECT_FALSE(plain.getPathName(name));
    plain.title = String::fromASCII("In/Out");
    EXPECT_TRUE(plain.getPathName(name));
    EXPECT_STREQ(name.text(), "In\\Out");
    LocalizedString slashed("Browser", "Left/Right");
    plain.setLocalizedTitle(slashed);
    EXPECT_EQ(plain.title, String::fromASCII("Left/Right"));
    EXPECT_EQ(plain.getTitleKey(), String::fromASCII("Left/Right"));
    EXPECT_TRUE(plain.getPathName(name));
    EXPECT_STREQ(name.text(), "Left\\Right");

    // A copy keeps the key.
    AutoPtr<VolumeListNode> copy = adopt(static_cast<VolumeListNode*>(volumes->clone()));
    EXPECT_EQ(copy->getTitleKey(), String::fromASCII("Volumes"));
}

TEST(FileNodeRecords, AnImageFileStandsForItsImageAndStoresItAsPng) {
    AutoPtr<IImage> drawn = adopt(CreateImage(3, 2));
    ASSERT_NE(drawn, nullptr);
    drawn->setPixel(2, 1, Color(0xFF336699u));
    auto file = adopt(new ImageFile(kPngImageMimeType, drawn.get()));
    FileType format;
    EXPECT_TRUE(file->getFormat(format));
    EXPECT_EQ(format.extension, String::fromASCII("png"));
    EXPECT_EQ(format.mimeType, String::fromASCII("image/png"));
    AutoPtr<IImage> asked = queryInterfacePtr<IImage>(static_cast<IStorable*>(file.get()));
    EXPECT_EQ(asked.get(), drawn.get());

    MemoryStream stream;
    ASSERT_TRUE(file->save(stream));
    stream.seek(0, IStream::kSeekSet);
    auto loaded = adopt(new ImageFile);
    EXPECT_FALSE(loaded->getFormat(format));  // no image yet
    EXPECT_EQ(queryInterfacePtr<IImage>(static_cast<IStorable*>(loaded.get())), nullptr);
    ASSERT_TRUE(loaded->load(stream));
    ASSERT_NE(loaded->getImage(), nullptr);
    EXPECT_EQ(loaded->getImage()->getWidth(), 3);
    EXPECT_EQ(loaded->getImage()->getHeight(), 2);
    EXPECT_EQ(loaded->getImage()->getPixels()[5].argb, 0xFF336699u);

    // Bytes that are no image leave none behind; a copy shares the image.
    MemoryStream garbage;
    garbage.write("not a png", 9);
    garbage.seek(0, IStream::kSeekSet);
    auto copy = adopt(static_cast<ImageFile*>(loaded->clone()));
    EXPECT_FALSE(loaded->load(garbage));
    EXPECT_EQ(loaded->getImage(), nullptr);
    ASSERT_NE(copy->getImage(), nullptr);
    EXPECT_EQ(copy->getImage()->getWidth(), 3);

    // A type the registry does not know stays empty, and the graphics helper writes its own
    // format; one it knows but cannot write is refused.
    for (const CString& mimeType : {CString("image/x-unknown"), kIconSetImageMimeType}) {
        auto unknown = adopt(new ImageFile(mimeType, drawn.get()));
        EXPECT_TRUE(unknown->getFileType().isEmpty());
        MemoryStream written;
        EXPECT_TRUE(unknown->save(written));
        written.seek(0, IStream::kSeekSet);
        EXPECT_TRUE(loaded->load(written));
    }
    auto jpeg = adopt(new ImageFile(CString("image/jpeg"), drawn.get()));
    EXPECT_EQ(jpeg->getFileType().extension, String::fromASCII("jpg"));
    MemoryStream refused;
    EXPECT_FALSE(jpeg->save(refused));
    EXPECT_EQ(refused.getSize(), 0);
}

}  // namespace
