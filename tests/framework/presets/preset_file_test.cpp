// Preset files on a temporary folder: the package's members and meta information, a failed store
// that keeps the old file, descriptions for the index, class folders and the default handler's
// locations.
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/memorystream.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/packages/package.h"
#include "quorix/object/classfactory.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/storage/binaryarchive.h"
#include "quorix/storage/storableobject.h"
#include "quorix/system/filestream.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Reads in binary mode so that two results compare byte for byte; a file that cannot be opened
// gives an empty string.
std::string bytesOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A target with a format of its own (or none) that stores its text.
class StateTarget : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    // Without a format the result is false and out stays untouched; the preset then names its
    // member "data.bin" and records no mime type.
    bool getFormat(FileType& out) const override {
        if (!hasFormat)
            return false;
        out = format;
        return true;
    }
    bool save(IStream& stream) const override {
        return !failSave && stream.write(text.data(), int32(text.size())) == int32(text.size());
    }
    // Replaces the former text, reading blocks of up to 256 bytes until the stream gives 0 or
    // less. An empty stream is a success with empty text.
    bool load(IStream& stream) override {
        text.clear();
        char buffer[256];
        int32 got;
        while ((got = stream.read(buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(got));
        return true;
    }
    IUnknown* unknown() { return static_cast<IStorable*>(this); }

    std::string text;
    bool hasFormat = true;
    FileType format{"Synth state", "xml", "application/x.synth+xml"};
    bool failSave = false;
};

// An index record: a title and a byte stream.
class IndexRecord : public Unknown, public IPresetInfo {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetInfo)
        return Unknown::queryInterface(iid, object);
    }
    const String& getTitle() override { return title; }
    IStream* getData() override { return data.get(); }

    String title;
    AutoPtr<MemoryStream> data = adopt(new MemoryStream);
};

class PresetFileTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"preset-file"};
    std::string path = folder.path + "/Warm Pad.preset";
    Url location() {
        Url url;
        url.fromPosixPath(path.c_str(), IUrl::kFile);
        return url;
    }
    // The preset is made but not stored, so no file exists until a test calls store(). The local
    // reference to the meta information ends on return, so the preset must hold on to what it
    // needs.
    AutoPtr<PresetFile> newPreset() {
        auto meta = adopt(new PackageInfo);
        meta->setString(PresetMetaInfo::kDocumentTitle, text("Warm Pad"));
        meta->setString(PresetMetaInfo::kClassName, text("Synth"));
        return adopt(new PresetFile(location(), meta.get()));
    }
    // Opens the package from disk afresh, so it sees what store() really wrote. False can mean a
    // missing member or a package that would not open; the && keeps package from being used in the
    // latter case.
    bool memberExists(const char* name) {
        AutoPtr<IPackage> package;
        return GetPackageHandler()->openPackage(location(), FileMode::kRead, package.receive(), nullptr) &&
               package->fileExists(text(name));
    }
};

TEST_F(PresetFileTest, StoresTheDataMemberByTheTargetsFormatAndRestoresIt) {
    struct Case {
        bool hasFormat;
        const char* member;
        const char* mimeType;
    };
    // The member name is "data" plus the extension of the target's format, so "xml" gives
    // data.xml; a target without a format gets data.bin and an empty mime type. Both cases store
    // to the same path, so the second also replaces an existing preset.
    const Case cases[] = {{true, "data.xml", "application/x.synth+xml"}, {false, "data.bin", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        auto preset = newPreset();
        EXPECT_EQ(toUTF8(preset->getName()), "Warm Pad");
        auto target = adopt(new StateTarget);
        target->hasFormat = c.hasFormat;
        target->text = "<state cutoff=\"0.5\"/>";
        ASSERT_TRUE(preset->store(target->unknown()));
        EXPECT_TRUE(memberExists(c.member));
        EXPECT_TRUE(memberExists("metainfo.xml"));

        // Passing no meta information makes the new object depend on the file: the class name, the
        // mime types and the name of the data member checked below have to be read back from it.
        auto reopened = adopt(new PresetFile(location(), nullptr));
        EXPECT_EQ(toUTF8(reopened->getName()), "Warm Pad");
        IAttributeList* meta = reopened->getMetaInfo();
        EXPECT_EQ(toUTF8(PresetMetaInfo::getDataFile(*meta)), c.member);
        EXPECT_EQ(toUTF8(PresetMetaInfo::getText(*meta, PresetMetaInfo::kPresetDataMimeType)), c.mimeType);
        EXPECT_EQ(toUTF8(PresetMetaInfo::getText(*meta, PresetMetaInfo::kDocumentMimeType)), "application/x.quorix-preset");
        EXPECT_EQ(toUTF8(PresetMetaInfo::getClassName(*meta)), "Synth");
        auto reader = adopt(new StateTarget);
        EXPECT_TRUE(reopened->restore(reader->unknown()));
        EXPECT_EQ(reader->text, target->text);
    }
}

// A failed store must leave the file as it was, byte for byte, whether the target breaks off in
// save() or is not storable at all. The same preset object has to stay usable, so the last restore
// gives "first" although the target by then holds "second".
TEST_F(PresetFileTest, AFailedStoreKeepsTheOldFile) {
    auto preset = newPreset();
    auto target = adopt(new StateTarget);
    target->text = "first";
    ASSERT_TRUE(preset->store(target->unknown()));
    const std::string before = bytesOfFile(path);
    target->text = "second";
    target->failSave = true;
    EXPECT_FALSE(preset->store(target->unknown()));
    EXPECT_EQ(bytesOfFile(path), before);
    auto notStorable = adopt(new Url);
    EXPECT_FALSE(preset->store(notStorable->asUrl()));
    EXPECT_EQ(bytesOfFile(path), before);
    auto reader = adopt(new StateTarget);
    EXPECT_TRUE(preset->restore(reader->unknown()));
    EXPECT_EQ(reader->text, "first");
}

// The title stored in the file is "Warm Pad", but the file name wins when the preset is opened,
// both for the title attribute and for getName().
TEST_F(PresetFileTest, AFileRenamedOutsideTheProgramGivesItsNameToTheTitle) {
    auto target = adopt(new StateTarget);
    ASSERT_TRUE(newPreset()->store(target->unknown()));
    std::filesystem::rename(path, folder.path + "/Renamed.preset");
    Url renamed;
    renamed.fromPosixPath((folder.path + "/Renamed.preset").c_str(), IUrl::kFile);
    auto preset = adopt(new PresetFile(renamed, nullptr));
    EXPECT_EQ(toUTF8(PresetMetaInfo::getText(*preset->getMetaInfo(), PresetMetaInfo::kDocumentTitle)), "Renamed");
    EXPECT_EQ(toUTF8(preset->getName()), "Renamed");
}

TEST_F(PresetFileTest, MissingOrForeignFilesAreRefused) {
    auto missing = adopt(new PresetFile(location(), nullptr));
    auto reader = adopt(new StateTarget);
    EXPECT_FALSE(missing->restore(reader->unknown()));
    // Even without a file the attribute list exists; it is merely empty.
    EXPECT_NE(missing->getMetaInfo(), nullptr);
    EXPECT_EQ(missing->getMetaInfo()->countAttributes(), 0);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next preset opens the file.
    std::ofstream(path) << "not a package";
    auto foreign = adopt(new PresetFile(location(), nullptr));
    EXPECT_FALSE(foreign->restore(reader->unknown()));
    auto empty = adopt(new PresetFile(Url(), nullptr));
    EXPECT_TRUE(empty->isReadOnly());
    Url out;
    EXPECT_FALSE(empty->getUrl(out));
}

// Nothing is stored in this test: describe() writes the meta information to the record's stream,
// and loadDescription() fills another preset from it although that preset's url leads nowhere.
TEST_F(PresetFileTest, TheDescriptionForTheIndexTravelsWithoutTheFile) {
    auto preset = newPreset();
    auto record = adopt(new IndexRecord);
    EXPECT_TRUE(preset->describe(*record));
    EXPECT_GT(record->data->getSize(), 0);

    // The name is taken from the record's title and not from the stream, which was written while
    // the title was "Warm Pad"; the class name does come from the stream. The test does not rewind
    // the stream between the two calls, so they have to settle the position themselves.
    record->title = text("From Index");
    auto opened = adopt(new PresetFile(Url(text("file:///nowhere/x.preset")), nullptr));
    EXPECT_TRUE(opened->loadDescription(*record));
    EXPECT_EQ(toUTF8(opened->getName()), "From Index");
    EXPECT_EQ(toUTF8(PresetMetaInfo::getClassName(*opened->getMetaInfo())), "Synth");

    // Another root name, or no archive at all, changes nothing.
    auto other = adopt(new IndexRecord);
    other->title = text("Other");
    {
        Attributes attributes;
        attributes.setString("x", text("y"));
        // The enclosing block ends the archive before loadDescription() reads the same stream.
        BinaryArchive archive(other->data.get());
        ASSERT_TRUE(archive.save("SomethingElse", attributes));
    }
    // A refused record must leave the preset whole, with the name "From Index" and the class
    // "Synth", so nothing may be taken over before the root name has been checked.
    EXPECT_FALSE(opened->loadDescription(*other));
    EXPECT_EQ(toUTF8(opened->getName()), "From Index");
    auto garbage = adopt(new IndexRecord);
    garbage->data->write("xyz", 3);
    EXPECT_FALSE(opened->loadDescription(*garbage));
    EXPECT_EQ(toUTF8(PresetMetaInfo::getClassName(*opened->getMetaInfo())), "Synth");
}

TEST(PresetClassFolders, VendorAndClassNameFolders) {
    struct Case {
        const char* vendor;  // null: absent
        const char* className;
        const char* folder;
    };
    // "Acme." loses its trailing dot, and "A/B" and "C:D" become A_B and C_D, so that a slash in a
    // name cannot add a folder level. A vendor that is absent, blank or ".." becomes "(Unknown
    // Vendor)", whereas an unusable class name adds no folder, which is why ".." for both gives
    // just the vendor folder.
    const Case cases[] = {
        {"Acme.", "Bass Station", "Acme/Bass Station"},
        {nullptr, "Bass Station", "(Unknown Vendor)/Bass Station"},
        {"Acme", nullptr, "Acme"},
        {"A/B", "C:D", "A_B/C_D"},
        {"..", "..", "(Unknown Vendor)"},
        {"  ", "Pad.", "(Unknown Vendor)/Pad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Attributes meta;
        if (c.vendor)
            meta.setString(PresetMetaInfo::kClassVendor, text(c.vendor));
        if (c.className)
            meta.setString(PresetMetaInfo::kClassName, text(c.className));
        EXPECT_EQ(toUTF8(PresetClassFolders::getText(meta)), c.folder);
        Url url(text("file:///presets/"), IUrl::kFolder);
        PresetClassFolders::append(url, &meta);
        EXPECT_EQ(toUTF8(Url::removeTrailingSlashes(url.getPath())), std::string("presets/") + c.folder);
    }
}

TEST(DefaultPresetHandler, ReadLocationsStartWithTheWriteLocation) {
    TemporaryFolder content{"preset-content"};
    TemporaryFolder shipped{"preset-deployment"};
    // Set before the handler is built, so that it works from the temporary folders whether it
    // reads the variables at construction or later.
    ScopedVariable contentDir{"TESSALY_CONTENT_DIR", content.path};
    ScopedVariable deploymentDir{"TESSALY_DEPLOYMENT_DIR", shipped.path};
    auto handler = adopt(new DefaultPresetHandler);
    Attributes meta;
    meta.setString(PresetMetaInfo::kClassVendor, text("Acme"));
    meta.setString(PresetMetaInfo::kClassName, text("Bass Station"));
    Url write, read;
    ASSERT_TRUE(handler->getWriteLocation(write, &meta));
    // substr(1) drops the leading slash, which getPath() does not return.
    EXPECT_EQ(toUTF8(Url::removeTrailingSlashes(write.getPath())), content.path.substr(1) + "/Presets/Acme/Bass Station");
    ASSERT_TRUE(handler->getReadLocation(read, &meta, 0));
    EXPECT_TRUE(read.isEqualUrl(write, true));
    // The presets shipped with the program come next.
    ASSERT_TRUE(handler->getReadLocation(read, &meta, 1));
    EXPECT_EQ(toUTF8(Url::removeTrailingSlashes(read.getPath())), shipped.path.substr(1) + "/Presets/Acme/Bass Station");
    // False marks the end of the list. addLocation() then fills this index 2 and moves the end to
    // 3, and the added folder gets the vendor and class folders appended like the others.
    EXPECT_FALSE(handler->getReadLocation(read, &meta, 2));
    handler->addLocation(Url(text("file:///opt/Factory/"), IUrl::kFolder));
    ASSERT_TRUE(handler->getReadLocation(read, &meta, 2));
    EXPECT_EQ(toUTF8(Url::removeTrailingSlashes(read.getPath())), "opt/Factory/Acme/Bass Station");
    EXPECT_FALSE(handler->getReadLocation(read, &meta, 3));
    EXPECT_EQ(handler->getFlags(), 3u);
    EXPECT_EQ(toUTF8(handler->getFileTypeAt(0).extension), "preset");
    EXPECT_TRUE(handler->getFileTypeAt(1).extension.isEmpty());
    auto storable = adopt(new StateTarget);
    EXPECT_TRUE(handler->canHandle(storable->unknown()));
    auto url = adopt(new Url);
    EXPECT_FALSE(handler->canHandle(url->asUrl()));
}

// The class folder follows the installed class: meta information whose class id the plug-in
// manager describes takes that class's names and vendor first.
TEST(DefaultPresetHandler, TheClassFolderFollowsTheInstalledClass) {
    auto factory = adopt(new ClassFactory);
    // The vendor travels in attributes passed along at registration, beside the class description,
    // and "Acme." is cleaned to the folder name Acme as a stored vendor would be.
    auto vendor = adopt(new Attributes);
    vendor->setString("Class:Vendor", text("Acme."));
    ClassDescription bass;
    bass.classID = UID{0xB0550001, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    bass.name = text("Bass Station");
    bass.category = text("Synth");
    ASSERT_TRUE(factory->registerClass(bass, nullptr, nullptr, vendor.get()));
    ASSERT_EQ(GetPlugInManager()->registerFactory(factory->unknown()), kResultOk);
    auto handler = adopt(new DefaultPresetHandler);
    struct Case {
        const char* classID;
        const char* folder;
    };
    // The first id is the text form of bass.classID. The second differs in its last digit and the
    // third does not parse, so both fall back to the stored "Old" and "Stored".
    const Case cases[] = {
        {"{B0550001-0001-4000-8000-000000000001}", "Acme/Bass Station"},
        {"{B0550001-0001-4000-8000-000000000002}", "Old/Stored"},  // not installed
        {"not an id", "Old/Stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classID);
        Attributes meta;
        meta.setString(PresetMetaInfo::kClassID, text(c.classID));
        meta.setString(PresetMetaInfo::kClassVendor, text("Old"));
        meta.setString(PresetMetaInfo::kClassName, text("Stored"));
        String folder;
        ASSERT_TRUE(handler->getClassFolder(folder, &meta));
        EXPECT_EQ(toUTF8(folder), c.folder);
    }
    EXPECT_EQ(GetPlugInManager()->unregisterFactory(factory->unknown()), kResultOk);
}

TEST(DefaultPresetHandler, TheUserLocationFollowsTheContentFolder) {
    TemporaryFolder content{"preset-content-moved"};
    // Built before the signal, because the handler learns of the move by observing the signal
    // source named below.
    auto handler = adopt(new DefaultPresetHandler);
    Url moved;
    moved.fromPosixPath((content.path + "/Elsewhere/").c_str(), IUrl::kFolder);
    SignalSource systemInformation("Quorix.SystemInformation");
    systemInformation.signal(Message("ContentLocationChanged", Variant(static_cast<IUnknown*>(moved.asUrl()))));
    EXPECT_EQ(toUTF8(Url::removeTrailingSlashes(handler->getUserLocation().getPath())),
              content.path.substr(1) + "/Elsewhere/Presets");
    // The test itself creates no "Elsewhere" folder, so the handler has to make the whole path.
    EXPECT_TRUE(std::filesystem::is_directory(content.path + "/Elsewhere/Presets"));
    // Neither another message nor the right message without an argument may move the location.
    systemInformation.signal(Message("SomethingElse", Variant(static_cast<IUnknown*>(moved.asUrl()))));
    systemInformation.signal(Message("ContentLocationChanged"));
    EXPECT_EQ(toUTF8(Url::removeTrailingSlashes(handler->getUserLocation().getPath())),
              content.path.substr(1) + "/Elsewhere/Presets");
}

// A PackageInfo is shared, so changes made through either side reach the same object. A foreign
// list is copied, which lets the preset outlive the stack object it came from.
TEST(DefaultPresetHandler, CreatePresetSharesItsOwnMetaInfoAndCopiesAForeignOne) {
    auto handler = adopt(new DefaultPresetHandler);
    auto own = adopt(new PackageInfo);
    own->setString(PresetMetaInfo::kDocumentTitle, text("Mine"));
    auto preset = AutoPtr<IPreset>::adopt(handler->createPreset(Url(text("file:///p/Mine.preset")), own.get()));
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->getMetaInfo(), static_cast<IAttributeList*>(own.get()));
    EXPECT_EQ(toUTF8(preset->getName()), "Mine");
    Attributes foreign;
    foreign.setString(PresetMetaInfo::kDocumentTitle, text("Copied"));
    auto copied = AutoPtr<IPreset>::adopt(handler->createPreset(Url(text("file:///p/C.preset")), &foreign));
    EXPECT_NE(copied->getMetaInfo(), static_cast<IAttributeList*>(&foreign));
    EXPECT_EQ(toUTF8(PresetMetaInfo::getText(*copied->getMetaInfo(), PresetMetaInfo::kDocumentTitle)), "Copied");
    // With no meta information given, the name comes from the file name without its extension.
    auto opened = AutoPtr<IPreset>::adopt(handler->openPreset(Url(text("file:///p/Lead.preset")), nullptr));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(toUTF8(opened->getName()), "Lead");
}

TEST(PresetPackageHandler, ListsItsLocationsAndTitles) {
    PresetPackageHandler& handler = PresetPackageHandler::instance();
    Url out;
    // The shared instance has no locations here, so index 0 is already past the end, and an
    // unknown folder gives an empty name instead of an error.
    EXPECT_FALSE(handler.getReadLocation(out, nullptr, 0));
    EXPECT_TRUE(handler.getLocationFolderName(Url(text("file:///x/"), IUrl::kFolder)).isEmpty());
    EXPECT_EQ(handler.getFlags(), 0u);
}

}  // namespace
