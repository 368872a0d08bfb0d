// Presets and handlers: the base answers, name and title kept in step, the plain-file preset
// (stored beside and put in place, so that a failed store keeps the old file), and meta information.
#include "temporary_folder.h"

#include "quorix/component/runtimeenvironment.h"
#include "quorix/istream.h"
#include "quorix/presets/preset.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/storableobject.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string, so
// comparing with a non-empty text also shows that the file is there.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes and reads its text; a save may be told to fail after writing part of it.
class TextTarget : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    bool save(IStream& stream) const override {
        // A failing save still writes the first half. For "second, longer state", 20 bytes long,
        // that is the 10 bytes "second, lo", so the store has begun its output when it learns of
        // the failure.
        const int32 count = failSave ? int32(text.size() / 2) : int32(text.size());
        return stream.write(text.data(), count) == count && !failSave;
    }
    bool load(IStream& stream) override {
        // Old text is dropped first, so a target can be loaded again. The loop then appends blocks
        // of up to 256 bytes until a read gives 0 or less.
        text.clear();
        char buffer[256];
        int32 got;
        while ((got = stream.read(buffer, sizeof buffer)) > 0)
            text.append(buffer, size_t(got));
        return true;
    }

    std::string text;
    bool failSave = false;
};

TEST(Preset, TheBaseAnswersNothingButItsNameFlagsAndData) {
    Preset preset(text("Init"), Preset::kReadOnly);
    EXPECT_TRUE(preset.isReadOnly());
    EXPECT_FALSE(preset.hasSecondFlag());
    EXPECT_EQ(toUTF8(preset.getName()), "Init");
    EXPECT_EQ(preset.getMetaInfo(), nullptr);
    // Filled beforehand, so that the check after the refused getUrl can show that the output was
    // left alone.
    Url out(text("file:///untouched"));
    EXPECT_FALSE(preset.getUrl(out));
    EXPECT_EQ(toUTF8(out.getPath()), "untouched");
    auto target = adopt(new TextTarget);
    // The target is storable, so these refusals come from the base preset itself, which has no
    // place to store to or restore from.
    EXPECT_FALSE(preset.store(static_cast<IStorable*>(target.get())));
    EXPECT_FALSE(preset.restore(static_cast<IStorable*>(target.get())));
    EXPECT_EQ(Preset(text("x"), Preset::kSecondFlag).hasSecondFlag(), true);

    auto data = adopt(new Url);
    EXPECT_TRUE(preset.setData(data.get()));
    // One reference is held by the test and one by the preset. The clone shares the same data
    // object and makes it 3, and clearing the data of the first preset brings it back to 2.
    EXPECT_EQ(data->getRetainCount(), 2u);
    auto copy = adopt(static_cast<Preset*>(preset.clone()));
    EXPECT_EQ(copy->getData(), data.get());
    EXPECT_EQ(data->getRetainCount(), 3u);
    EXPECT_TRUE(preset.setData(nullptr));
    EXPECT_EQ(preset.getData(), nullptr);
    EXPECT_EQ(data->getRetainCount(), 2u);

    Variant name;
    EXPECT_TRUE(preset.getProperty(name, "presetName"));
    EXPECT_EQ(toUTF8(name.asString()), "Init");
}

// A preset with meta information of its own.
class MetaPreset : public Preset {
public:
    // Lends out a member, so the list lives no longer than the preset. The tests change the same
    // member directly to set up what the preset sees.
    IAttributeList* getMetaInfo() override { return &meta; }
    Attributes meta;
};

TEST(Preset, NameAndTitleAreKeptInStep) {
    struct Case {
        const char* name;
        const char* title;  // null: no title in the meta information
        const char* nameAfter;
        const char* titleAfter;
    };
    // The title wins where the name is that title with "/" turned into "_", as "Lead_Synth" is for
    // "Lead/Synth". In the other rows the name wins and is written as the title. "Pad_2" does not
    // stand for "Pad 3", "pad" differs from "Pad" by case, and an absent title is added.
    const Case cases[] = {
        {"Lead_Synth", "Lead/Synth", "Lead/Synth", "Lead/Synth"},
        {"Pad", "Strings", "Pad", "Pad"},
        {"Same", "Same", "Same", "Same"},
        {"Pad_2", "Pad 3", "Pad_2", "Pad_2"},
        {"Renamed", nullptr, "Renamed", "Renamed"},
        {"pad", "Pad", "pad", "pad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetaPreset preset;
        preset.setName(text(c.name));
        // A null title leaves the key out altogether, which is a different case from an empty
        // title.
        if (c.title)
            preset.meta.setString(PresetMetaInfo::kDocumentTitle, text(c.title));
        preset.syncTitle(preset.meta);
        EXPECT_EQ(toUTF8(preset.getName()), c.nameAfter);
        EXPECT_EQ(toUTF8(preset.meta.getString(PresetMetaInfo::kDocumentTitle)), c.titleAfter);
    }
}

TEST(Preset, TheNameComesFromTheTitleElseTheClassName) {
    MetaPreset preset;
    preset.setName(text("old"));
    preset.meta.setString(PresetMetaInfo::kClassName, text("Synth"));
    // There is no title yet, so the class name replaces "old". Once the title "Warm" is set as
    // well, it goes before the class name, which is still present.
    preset.takeTitleFromMetaInfo();
    EXPECT_EQ(toUTF8(preset.getName()), "Synth");
    preset.meta.setString(PresetMetaInfo::kDocumentTitle, text("Warm"));
    preset.takeTitleFromMetaInfo();
    EXPECT_EQ(toUTF8(preset.getName()), "Warm");
    // A plain preset has no meta information at all, so there is nothing to take a name from and
    // the old one stays.
    Preset plain(text("kept"), 0);
    plain.takeTitleFromMetaInfo();
    EXPECT_EQ(toUTF8(plain.getName()), "kept");
}

// A handler that handles every target.
class EveryTargetHandler : public PresetHandler {
public:
    uint32 getFlags() override { return kPresetHandlerCanImport | kPresetHandlerCanExport; }
    // Ignores its argument, so even a null target is accepted and the answer depends on the accept
    // switch alone.
    bool canHandle(IUnknown*) override { return accept; }
    bool accept = true;
};

TEST(PresetHandler, TheBaseHasNoFileTypesAndFlagsOnlyForTargetsItHandles) {
    PresetHandler base;
    const FileType& first = base.getFileTypeAt(0);
    // Comparing addresses shows that both indexes give the same empty file type, so the returned
    // reference does not depend on the index.
    EXPECT_EQ(&first, &base.getFileTypeAt(5));
    EXPECT_TRUE(first.extension.isEmpty());
    EXPECT_TRUE(first.mimeType.isEmpty());
    EXPECT_EQ(base.getFlagsFor(nullptr), 0u);
    Url out;
    EXPECT_FALSE(base.getWriteLocation(out, nullptr));
    EXPECT_FALSE(base.getReadLocation(out, nullptr, 0));
    EXPECT_EQ(base.openPreset(out, nullptr), nullptr);
    EXPECT_EQ(base.createPreset(out, nullptr), nullptr);

    EveryTargetHandler handler;
    // The import and export flags together make 3. When canHandle refuses, getFlagsFor gives 0
    // although getFlags itself still answers the same.
    EXPECT_EQ(handler.getFlagsFor(nullptr), 3u);
    handler.accept = false;
    EXPECT_EQ(handler.getFlagsFor(nullptr), 0u);
}

class SimplePresetTest : public ::testing::Test {
protected:
    // Has to stay declared before path, whose initializer reads folder.path; members are
    // initialized in the order of their declaration.
    TemporaryFolder folder{"simple-preset"};
    std::string path = folder.path + "/Warm Pad.state";
    Url location() {
        Url url;
        url.fromPosixPath(path.c_str(), IUrl::kFile);
        return url;
    }
};

TEST_F(SimplePresetTest, NameMetaInfoAndUrlComeFromTheFile) {
    auto preset = adopt(new SimplePreset(location()));
    EXPECT_EQ(toUTF8(preset->getName()), "Warm Pad");
    IAttributeList* meta = preset->getMetaInfo();
    ASSERT_NE(meta, nullptr);
    // Asking twice must give the same list, so a pointer from an earlier call still refers to the
    // list in use.
    EXPECT_EQ(meta, preset->getMetaInfo());
    EXPECT_EQ(toUTF8(PresetMetaInfo::getText(*meta, PresetMetaInfo::kDocumentTitle)), "Warm Pad");
    EXPECT_EQ(meta->countAttributes(), 3);
    Url out;
    EXPECT_TRUE(preset->getUrl(out));
    EXPECT_TRUE(out.isEqualUrl(location(), true));
    // The url interface is a copy of the url, not the preset.
    auto asUrl = queryInterfacePtr<IUrl>(preset->asPreset());
    ASSERT_NE(asUrl, nullptr);
    EXPECT_TRUE(asUrl->isEqualUrl(location(), true));
    // Whoever asks the preset for IUrl gets a separate object, so identity has to be tested
    // through the preset's own interface.
    EXPECT_FALSE(isSameObject(asUrl.get(), preset->asPreset()));
}

TEST_F(SimplePresetTest, StoresAndRestoresAndAFailedStoreKeepsTheOldFile) {
    auto preset = adopt(new SimplePreset(location()));
    auto target = adopt(new TextTarget);
    target->text = "first state";
    EXPECT_TRUE(preset->store(static_cast<IStorable*>(target.get())));
    EXPECT_EQ(fileText(path), "first state");

    target->text = "second, longer state";
    // The save now breaks off after half of its text. Had it gone straight into the file, "first
    // state" would be lost; neither that nor a leftover ".part" file may be seen afterwards.
    target->failSave = true;
    EXPECT_FALSE(preset->store(static_cast<IStorable*>(target.get())));
    EXPECT_EQ(fileText(path), "first state");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // A separate target, since the first one already holds the newer text and could not show what
    // came from the file.
    auto reader = adopt(new TextTarget);
    EXPECT_TRUE(preset->restore(static_cast<IStorable*>(reader.get())));
    EXPECT_EQ(reader->text, "first state");

    auto notStorable = adopt(new Url);
    // A Url does not offer IStorable, so the preset can neither save it nor load into it.
    EXPECT_FALSE(preset->store(notStorable->asUnknown()));
    EXPECT_FALSE(preset->restore(notStorable->asUnknown()));
    auto missing = adopt(new SimplePreset(Url(text("file:///nowhere/at/all.state"))));
    EXPECT_FALSE(missing->restore(static_cast<IStorable*>(reader.get())));
    EXPECT_FALSE(missing->store(static_cast<IStorable*>(target.get())));
}

TEST_F(SimplePresetTest, AWriteProtectedFileIsReadOnly) {
    // The temporary stream is closed at the end of this statement, so the file exists with its one
    // byte before the preset is asked about it.
    std::ofstream(path) << "x";
    auto preset = adopt(new SimplePreset(location()));
    EXPECT_FALSE(preset->isReadOnly());
    ::chmod(path.c_str(), 0444);
    if (::geteuid() != 0) {  // the superuser writes anything
        // The same preset answered false before the mode was changed, so the answer must follow
        // the file's present state and not one remembered from construction.
        EXPECT_TRUE(preset->isReadOnly());
    }
    ::chmod(path.c_str(), 0644);
}

// A class description with the parts assignClass reads.
class Description : public IPlugInClassDescription {
public:
    const UID& getClassID() const override { return id; }
    const String& getName() const override { return name; }
    const String& getCategory() const override { return category; }
    const String& getSubCategory() const override { return subCategory; }
    // Knows the vendor attribute alone, and an empty variant counts as absent. That lets a test
    // choose between no attribute, a text and a value of another type.
    bool getClassAttribute(Variant& value, const CString& attribute) const override {
        if (attribute != PresetMetaInfo::kClassVendor || vendor.isEmpty())
            return false;
        value = vendor;
        return true;
    }
    String getProviderVendor() const override { return text("Provider Inc."); }

    // Written as text this becomes {12345678-9ABC-DEF0-0102-030405060708}: the eight single bytes
    // are split into a group of two and a group of six.
    UID id{0x12345678, 0x9ABC, 0xDEF0, 1, 2, 3, 4, 5, 6, 7, 8};
    String name = text("Synth One");
    String category = text("Instrument");
    String subCategory = text("Synth/Poly");
    Variant vendor;
};

TEST(PresetMetaInfo, ReadersAnswerTextAndEmptyForAbsentKeys) {
    Attributes empty;
    for (const CString* key : {&PresetMetaInfo::kClassName, &PresetMetaInfo::kClassVendor, &PresetMetaInfo::kPresetDataFile})
        EXPECT_TRUE(PresetMetaInfo::getText(empty, *key).isEmpty());
    EXPECT_TRUE(PresetMetaInfo::getClassName(empty).isEmpty());
    EXPECT_TRUE(PresetMetaInfo::getClassKey(empty).isEmpty());
    Attributes meta;
    // Stored as a number on purpose: the reader is expected to turn it into the text "42" and not
    // to treat it as absent.
    meta.setInt(PresetMetaInfo::kClassName, 42);
    meta.setString(PresetMetaInfo::kPresetDataFile, text("data.state"));
    meta.setString(PresetMetaInfo::kClassCategory, text("Instrument"));
    EXPECT_EQ(toUTF8(PresetMetaInfo::getClassName(meta)), "42");
    EXPECT_EQ(toUTF8(PresetMetaInfo::getDataFile(meta)), "data.state");
    // Without a class id the category serves as the key. As soon as the id "{X}" is set it takes
    // precedence, though the category is still there.
    EXPECT_EQ(toUTF8(PresetMetaInfo::getClassKey(meta)), "Instrument");
    meta.setString(PresetMetaInfo::kClassID, text("{X}"));
    EXPECT_EQ(toUTF8(PresetMetaInfo::getClassKey(meta)), "{X}");
}

TEST(PresetMetaInfo, KeysAreWrittenAsTheyStand) {
    // The texts are spelled out and not taken from the constants, so that a change to a key shows
    // up here.
    const std::pair<const CString*, const char*> keys[] = {
        {&PresetMetaInfo::kClassID, "Class:ID"},
        {&PresetMetaInfo::kClassAltClassID, "Class:AltClassID"},
        {&PresetMetaInfo::kClassName, "Class:Name"},
        {&PresetMetaInfo::kClassCategory, "Class:Category"},
        {&PresetMetaInfo::kClassSubCategory, "Class:SubCategory"},
        {&PresetMetaInfo::kClassVendor, "Class:Vendor"},
        {&PresetMetaInfo::kDocumentTitle, "Document:Title"},
        {&PresetMetaInfo::kDocumentDescription, "Document:Description"},
        {&PresetMetaInfo::kDocumentMimeType, "Document:MimeType"},
        {&PresetMetaInfo::kDocumentCreator, "Document:Creator"},
        {&PresetMetaInfo::kDocumentGenerator, "Document:Generator"},
        {&PresetMetaInfo::kPresetDataFile, "Preset:DataFile"},
        {&PresetMetaInfo::kPresetDataMimeType, "Preset:DataMimeType"},
        {&PresetMetaInfo::kPresetSubFolder, "Preset:SubFolder"},
        {&PresetMetaInfo::kPresetTypeDescription, "Preset:TypeDescription"},
    };
    for (const auto& [key, text] : keys)
        EXPECT_STREQ(key->text(), text);
}

TEST(PresetMetaInfo, AssignClassTakesTheVendorAttributeOrTheProvidersVendor) {
    struct Case {
        const char* name;
        Variant vendor;
        const char* expected;
    };
    // An attribute that is present but no text gives an empty vendor; it does not fall back to the
    // provider. "Provider Inc." is used when the attribute is missing.
    const Case cases[] = {
        {"text attribute", Variant("Maker"), "Maker"},
        {"number attribute", Variant(int64(7)), ""},
        {"no attribute", Variant(), "Provider Inc."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Description description;
        description.vendor = c.vendor;
        Attributes meta;
        PresetMetaInfo::assignClass(meta, description);
        EXPECT_EQ(toUTF8(meta.getString(PresetMetaInfo::kClassID)), "{12345678-9ABC-DEF0-0102-030405060708}");
        EXPECT_EQ(toUTF8(meta.getString(PresetMetaInfo::kClassName)), "Synth One");
        EXPECT_EQ(toUTF8(meta.getString(PresetMetaInfo::kClassCategory)), "Instrument");
        EXPECT_EQ(toUTF8(meta.getString(PresetMetaInfo::kClassSubCategory)), "Synth/Poly");
        EXPECT_EQ(toUTF8(PresetMetaInfo::getVendor(meta)), c.expected);
        // Id, name, category, sub-category and vendor make five. The count is the same in each
        // case, so the vendor entry is written even when its text is empty.
        EXPECT_EQ(meta.countAttributes(), 5);
    }
}

TEST(PresetMetaInfo, StampingTwiceKeepsOneEntryPerKey) {
    Attributes meta;
    PresetMetaInfo::stampMetaInfo(meta, text("application/x.first"));
    PresetMetaInfo::stampMetaInfo(meta, text("application/x.quorix-preset"));
    // The second stamp replaces the values of the first: three keys remain, not six, and the mime
    // type is that of the later call.
    EXPECT_EQ(meta.countAttributes(), 3);
    EXPECT_EQ(toUTF8(meta.getString(PresetMetaInfo::kDocumentMimeType)), "application/x.quorix-preset");
    EXPECT_EQ(toUTF8(meta.getString(PresetMetaInfo::kDocumentGenerator)), toUTF8(RuntimeEnvironment::instance().getGenerator()));
    EXPECT_NE(toUTF8(meta.getString(PresetMetaInfo::kDocumentGenerator)).find('/'), std::string::npos);
}

// The creator is the name the user chose, never the account's or the machine's name.
TEST(PresetMetaInfo, TheCreatorIsTheNameTheUserChose) {
    // The settings are shared by the whole process, so a creator chosen elsewhere would show up
    // here. The reset at the end keeps "Studio B" from reaching later tests.
    Registry::resetInstance();
    Attributes meta;
    PresetMetaInfo::stampMetaInfo(meta, text("application/x.quorix-preset"));
    const std::string unchosen = toUTF8(meta.getString(PresetMetaInfo::kDocumentCreator));
    EXPECT_EQ(unchosen, "");
    // Zeroed, and one byte is held back from gethostname, so the name is terminated even when it
    // is cut short.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const char* user = std::getenv("USER");
    EXPECT_NE(unchosen, host);
    // USER may be unset or empty, and an empty one would equal the empty creator that is expected
    // here.
    if (user && user[0])
        EXPECT_NE(unchosen, user);
    // The creator is read from this setting at each stamp, so stamping the same list again
    // replaces the empty text with "Studio B".
    Registry::instance().setValue(CString("Presets"), CString("creator"), Variant(text("Studio B")));
    PresetMetaInfo::stampMetaInfo(meta, text("application/x.quorix-preset"));
    EXPECT_EQ(toUTF8(meta.getString(PresetMetaInfo::kDocumentCreator)), "Studio B");
    Registry::resetInstance();
}

}  // namespace
