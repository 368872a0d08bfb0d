// File icons by name from a theme that records what is looked up.
#include "native_url.h"
#include "scoped_variable.h"

#include "quorix/browser/fileicons.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::nativeUrl;
using Quorix::Test::ScopedVariable;

namespace {

class NamedImage : public Unknown, public IImage {
public:
    explicit NamedImage(std::string name) : name(std::move(name)) {}
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IImage)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    int32 getWidth() override { return 16; }
    int32 getHeight() override { return 16; }
    const Color* getPixels() override { return nullptr; }
    bool setPixel(int32, int32, const Color&) override { return false; }
    std::string name;
};

// A theme with images of the given names.
class IconTheme : public Unknown, public ITheme {
public:
    explicit IconTheme(const std::vector<std::string>& names) {
        for (const std::string& name : names)
            images[name] = adopt(new NamedImage(name));
    }
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ITheme)
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    void getLocation(String&) override {}
    const char* getApplicationId() override { return ""; }
    IView* createView(const CString&, IUnknown*) override { return nullptr; }
    IImage* getImage(const CString& name) override {
        auto found = images.find(name.text());
        return found == images.end() ? nullptr : static_cast<IImage*>(found->second.get());
    }
    IVisualStyle* getStyle(const CString&) override { return nullptr; }
    std::map<std::string, AutoPtr<NamedImage>> images;
};

std::string nameOf(IImage* image) {
    auto owned = adopt(image);
    auto* named = dynamic_cast<NamedImage*>(owned.get());
    return named ? named->name : "null";
}

TEST(FileIconsTest, FilesByExtensionThenMimeTypeThenUnknown) {
    auto theme = adopt(new IconTheme({"FileIcon:wav", "FileIcon:audio", "FileIcon:text", "FileIcon:unknown",
                                      "FolderIcon:normal", "FolderIcon:open", "VolumeIcon:Local"}));
    auto icons = adopt(new FileIcons(theme.get()));
    EXPECT_EQ(nameOf(icons->getFileIcon(String::fromASCII("Song.WAV"), 0)), "FileIcon:wav");
    EXPECT_EQ(nameOf(icons->getFileIcon(String::fromASCII("README"), 0)), "FileIcon:unknown");
    EXPECT_EQ(nameOf(icons->getFileTypeIcon(FileType("Wave", "aif", "audio/x-aiff"), 0)), "FileIcon:audio");
    EXPECT_EQ(nameOf(icons->getFileTypeIcon(FileType("Text", "md", "text"), 0)), "FileIcon:text");
    EXPECT_EQ(nameOf(icons->getFileTypeIcon(FileType("Other", "xyz", "model/x"), 0)), "FileIcon:unknown");

    EXPECT_EQ(nameOf(icons->getVolumeIcon(0, 0)), "VolumeIcon:Local");
    EXPECT_EQ(nameOf(icons->getVolumeIcon(9, 1)), "FolderIcon:open");
    EXPECT_EQ(std::string(FileIcons::volumeIconName(9).text()), "VolumeIcon:");
    EXPECT_EQ(std::string(FileIcons::volumeIconName(3).text()), "VolumeIcon:Optical");

    const Url folder = nativeUrl("/tmp/songs", IUrl::kFolder);
    EXPECT_EQ(nameOf(icons->getIcon(folder, 0)), "FolderIcon:normal");
    EXPECT_EQ(nameOf(icons->getIcon(folder, IFileIcons::kOpen)), "FolderIcon:open");
    EXPECT_EQ(nameOf(icons->getIcon(folder, IFileIcons::kNoDefault)), "null");
    EXPECT_EQ(nameOf(icons->getIcon(nativeUrl("/tmp/songs/take.wav"), 0)), "FileIcon:wav");
    // A folder's own icon wins, and goes again with null.
    auto custom = adopt(new NamedImage("custom"));
    icons->setFolderIcon(folder, custom.get());
    EXPECT_EQ(nameOf(icons->getIcon(folder, IFileIcons::kNoDefault)), "custom");
    icons->setFolderIcon(folder, nullptr);
    EXPECT_EQ(nameOf(icons->getIcon(folder, IFileIcons::kNoDefault)), "null");
}

TEST(FileIconsTest, TheContentFolderHasItsOwnImage) {
    ScopedVariable content("TESSALY_CONTENT_DIR", "/tmp/quorix-icons-content");
    auto theme = adopt(new IconTheme({"FolderIcon:UserContent", "FolderIcon:normal"}));
    auto icons = adopt(new FileIcons(theme.get()));
    Url location;
    ASSERT_TRUE(GetSystem()->getLocation(location, ISystem::kContentLocation));
    EXPECT_EQ(nameOf(icons->getIcon(location, 0)), "FolderIcon:UserContent");
    EXPECT_EQ(nameOf(icons->getIcon(nativeUrl("/tmp", IUrl::kFolder), 0)), "FolderIcon:normal");
    EXPECT_EQ(nameOf(icons->getFileIcon(String::fromASCII("a.wav"), 0)), "null");  // no unknown-file image
}

}  // namespace
