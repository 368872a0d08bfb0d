// Pitch name lists: entries, lookups and updates, the stored form of an entry, a list saved to
// its file and loaded back, the display settings, and the folders that scripts may reach.
#include "native_url.h"
#include "temporary_folder.h"
#include "test_text.h"

#include "quorix/music/pitchnames.h"
#include "quorix/object/attributes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Fields without a parameter, such as scorePitch, notehead and technique, keep the defaults of a
// new PitchInfo.
PitchInfo pitchEntry(int32 pitch, const char* name, uint32 flags = 0, uint32 color = 0) {
    PitchInfo info;
    info.pitch = pitch;
    info.name = String::fromUTF8(name);
    info.flags = flags;
    info.color = color;
    return info;
}

// Asks through the script method, so the conversion of the argument is tested together with the
// lookup. The true return only says that the method is known; an unnamed pitch shows as an empty
// text.
std::string pitchName(PitchInfoList& list, const Variant& pitch) {
    Variant result;
    EXPECT_TRUE(list.invokeMethod(result, Message(CString("getPitchName"), pitch)));
    String text;
    result.toString(text);
    return toUTF8(text);
}

TEST(PitchInfoListTest, EntriesAndLookups) {
    PitchInfoList list;
    EXPECT_TRUE(list.addEntry(pitchEntry(36, "Kick")));
    EXPECT_TRUE(list.addEntry(pitchEntry(38, "Snare")));
    EXPECT_TRUE(list.addEntry(pitchEntry(24, "", PitchInfo::kKeySwitch)));
    // A key switch added without a name gets one made for it. The number matches its place in the
    // list, index 2 plus 1.
    EXPECT_EQ(toUTF8(list.getEntry(2)->name), "Key Switch 3");
    EXPECT_TRUE(list.addEntry(pitchEntry(36, "Kick 2")));
    EXPECT_EQ(pitchName(list, Variant(int64(36))), "Kick 2") << "the later entry of a pitch";
    EXPECT_EQ(pitchName(list, Variant(38.7)), "Snare") << "a number is truncated";
    EXPECT_EQ(pitchName(list, Variant(int64(-1))), "");
    EXPECT_EQ(pitchName(list, Variant(int64(200))), "");
    EXPECT_EQ(list.findEntryByName(String::fromUTF8("Snare"))->pitch, 38);
    EXPECT_EQ(list.findEntryByName(String::fromUTF8("snare")), nullptr);
    // Four entries fill the indexes 0 to 3, so 4 is the first one past the end and gives null.
    EXPECT_EQ(list.getEntry(4), nullptr);

    // The earlier entry of the pitch is the one updated.
    list.updateEntry(pitchEntry(36, "Bass Drum"), PitchInfoList::kUpdateName);
    // Updating and looking up pick different entries when a pitch occurs twice: the update changes
    // index 0, while the name lookup above answered with index 3.
    EXPECT_EQ(toUTF8(list.getEntry(0)->name), "Bass Drum");
    EXPECT_EQ(toUTF8(list.getEntry(3)->name), "Kick 2");
    // Visibility: show replaces hide.
    list.updateEntry(pitchEntry(38, "", PitchInfo::kHide), PitchInfoList::kUpdateVisibility);
    EXPECT_EQ(list.getEntry(1)->flags, uint32(PitchInfo::kHide));
    list.updateEntry(pitchEntry(38, "", PitchInfo::kShow), PitchInfoList::kUpdateVisibility);
    EXPECT_EQ(list.getEntry(1)->flags, uint32(PitchInfo::kShow));
    // An empty entry of a new pitch is not added; a named one is.
    list.updateEntry(pitchEntry(50, ""), PitchInfoList::kUpdateName);
    EXPECT_EQ(list.countEntries(), 4);
    list.updateEntry(pitchEntry(50, "Tom"), PitchInfoList::kUpdateName);
    EXPECT_EQ(list.countEntries(), 5);

    // Fills the list from 5 entries up to its limit. Pitches repeat after 128 entries, which is
    // allowed since the list accepts several entries for one pitch.
    for (int32 i = list.countEntries(); i < PitchInfoList::kMaxEntries; i++)
        EXPECT_TRUE(list.addEntry(pitchEntry(i % 128, "x")));
    EXPECT_FALSE(list.addEntry(pitchEntry(1, "one too many")));
    // The refused entry leaves the count at the limit.
    EXPECT_EQ(list.countEntries(), PitchInfoList::kMaxEntries);
}

TEST(PitchInfoListTest, ApplyOrder) {
    PitchInfoList list;
    list.addEntry(pitchEntry(60, "C"));
    list.addEntry(pitchEntry(62, "D"));
    // Each element names the pitch that belongs at that place. In the reversed order 62 stands at
    // place 65 and 60 at place 67, so the entry for 62 comes first.
    int32 order[128];
    for (int32 i = 0; i < 128; i++)
        order[i] = 127 - i;
    EXPECT_TRUE(list.applyOrder(order));
    EXPECT_EQ(list.getEntry(0)->pitch, 62);
    EXPECT_EQ(list.getEntry(1)->pitch, 60);
    // An order that leaves out an entry's pitch changes nothing.
    for (int32 i = 0; i < 128; i++)
        order[i] = i == 62 ? 0 : i;
    // Place 62 now holds 0, so pitch 0 occurs twice and pitch 62 not at all. The whole order is
    // refused before any entry moves, and the list keeps 62 in front.
    EXPECT_FALSE(list.applyOrder(order));
    EXPECT_EQ(list.getEntry(0)->pitch, 62);
}

TEST(PitchInfoObjectTest, StoredForm) {
    // Flags are stored as words separated by spaces, and saving settles conflicts between them:
    // oneShot suppresses sustainable, hide suppresses show, and active is written only together
    // with keyswitch.
    struct Case {
        const char* name;
        PitchInfo info;
        const char* flagsText;  // null: none stored
    } cases[] = {
        {"one-shot takes the place of sustainable",
         pitchEntry(40, "Hit", PitchInfo::kKeySwitch | PitchInfo::kActive | PitchInfo::kOneShot | PitchInfo::kSustainable | PitchInfo::kShow),
         "keyswitch active oneShot show"},
        {"active only with a key switch", pitchEntry(41, "A", PitchInfo::kActive | PitchInfo::kAssigned), "assigned"},
        {"hide wins over show", pitchEntry(42, "B", PitchInfo::kHide | PitchInfo::kShow), "hide"},
        {"colour only", pitchEntry(43, "", 0, 0xFF8000), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stored = AutoPtr<Attributes>::adopt(new Attributes);
        PitchInfoList::PitchInfoObject(c.info).save(Storage(stored.get()));
        // An entry whose flags give no words stores no attribute at all, not an empty text.
        EXPECT_EQ(stored->containsAttribute("flags"), c.flagsText != nullptr);
        if (c.flagsText) {
            EXPECT_EQ(toUTF8(stored->getString("flags")), c.flagsText);
        }
        EXPECT_EQ(stored->containsAttribute("name"), !c.info.name.isEmpty());
        // None of the cases sets a score pitch, and the value for none is left out of the stored
        // form.
        EXPECT_EQ(stored->containsAttribute("scorePitch"), false);
    }

    // Each row stores a single attribute in an empty set and lists what the fields must be
    // afterwards, so a value that strays into another field is noticed too.
    struct Read {
        const char* name;
        const char* attribute;
        Variant value;
        int32 pitch;
        uint32 flags;
        uint32 notehead;
        uint32 technique;
        uint32 color;
    } reads[] = {
        {"show", "flags", Variant("show"), 0, PitchInfo::kShow, 0, 0, 0},
        {"hide", "flags", Variant("hide"), 0, PitchInfo::kHide, 0, 0, 0},
        {"comma", "flags", Variant("active,assigned"), 0, PitchInfo::kActive | PitchInfo::kAssigned, 0, 0, 0},
        {"unknown words ignored", "flags", Variant("loud oneShot"), 0, PitchInfo::kOneShot, 0, 0, 0},
        {"notehead not of its category", "notehead", Variant("stac"), 0, 0, 0, 0, 0},
        {"notehead", "notehead", Variant("nhdX"), 0, 0, fourCC("nhdX"), 0, 0},
        {"technique", "technique", Variant("stac"), 0, 0, 0, fourCC("stac"), 0},
        {"unknown technique", "technique", Variant("zzzz"), 0, 0, 0, 0, 0},
        {"pitch limited", "pitch", Variant(int64(300)), 127, 0, 0, 0, 0},
        {"negative pitch limited", "pitch", Variant(int64(-4)), 0, 0, 0, 0, 0},
        {"hexadecimal colour", "color", Variant("00FF8000"), 0, 0, 0, 0, 0xFF8000},
        {"numeric colour", "color", Variant(int64(255)), 0, 0, 0, 0, 255},
        {"score pitch above the keys is none", "scorePitch", Variant(int64(640)), 0, 0, 0, 0, 0},
        {"negative score pitch is none", "scorePitch", Variant(int64(-3)), 0, 0, 0, 0, 0},
    };
    // Loading is more lenient than saving: it takes commas as well as spaces between words and
    // accepts active without keyswitch. A pitch out of range is moved to the nearest limit, 300 to
    // 127, while a score pitch out of range becomes none. A colour given as text is read as
    // hexadecimal, a number is taken as it is. A symbol counts only in its own category: "stac" is
    // a technique, so as a notehead it gives 0.
    for (const Read& r : reads) {
        SCOPED_TRACE(r.name);
        auto stored = AutoPtr<Attributes>::adopt(new Attributes);
        stored->setAttribute(CString(r.attribute), r.value);
        PitchInfoList::PitchInfoObject object;
        EXPECT_TRUE(object.load(Storage(stored.get())));
        EXPECT_EQ(object.info.pitch, r.pitch);
        EXPECT_EQ(object.info.flags, r.flags);
        EXPECT_EQ(object.info.notehead, r.notehead);
        EXPECT_EQ(object.info.technique, r.technique);
        EXPECT_EQ(object.info.color, r.color);
        // The value -1 means no score pitch. It is expected in every row, including those that
        // store 640 and -3.
        EXPECT_EQ(object.info.scorePitch, -1);
    }
}

// Points the system's content location at a temporary folder for the length of one test, and
// creates a second folder beside it that scripts may not reach.
class PitchListFileTest : public ::testing::Test {
protected:
    // The members below are initialised before this body runs, so the content path is set and its
    // folder exists when the location is registered.
    PitchListFileTest() { GetSystem()->setLocation(nativeUrl(content, IUrl::kFolder), ISystem::kContentLocation); }
    // The location belongs to the one system object that other tests use as well, so it is emptied
    // again. This body runs before the members are destroyed, so the location is gone before the
    // folder member is.
    ~PitchListFileTest() override { GetSystem()->setLocation(Url(), ISystem::kContentLocation); }

    // Calls a file method as a script would, with the Url passed as an object. There are two
    // answers: invokeMethod returns whether the method exists, which is expected each time, and
    // the result value tells whether the file operation succeeded.
    bool script(PitchInfoList& list, const char* method, const std::filesystem::path& path) {
        Url url = nativeUrl(path);
        Variant result;
        EXPECT_TRUE(list.invokeMethod(result, Message(CString(method), Variant(url.asUnknown()))));
        return result.asInt() != 0;
    }

    // The order of these four members matters: both paths are built from folder.path, and made
    // creates the directories from both paths.
    TemporaryFolder folder{"pitch-list"};
    std::filesystem::path content = std::filesystem::path(folder.path) / "content";
    std::filesystem::path elsewhere = std::filesystem::path(folder.path) / "elsewhere";
    bool made = std::filesystem::create_directories(content) && std::filesystem::create_directories(elsewhere);
};

TEST_F(PitchListFileTest, RoundTripInTheContentFolder) {
    ASSERT_TRUE(made);
    PitchInfoList list;
    // The accented letter shows that text outside ASCII survives the file.
    list.setTitle(String::fromUTF8("Drums \u00E9"));
    PitchInfo kick = pitchEntry(36, "Kick", PitchInfo::kAssigned, 0x112233);
    // Flags, colour, score pitch, notehead and technique all differ from their defaults, so a
    // field lost on the way shows up below.
    kick.scorePitch = 64;
    kick.notehead = fourCC("nhdX");
    kick.technique = fourCC("acce");
    list.addEntry(kick);
    list.addEntry(pitchEntry(24, "", PitchInfo::kKeySwitch));  // key switches are not stored
    PitchInfo empty;
    empty.pitch = 50;
    list.addEntry(empty);  // nor empty entries
    list.addEntry(pitchEntry(38, "Snare"));
    ASSERT_TRUE(script(list, "saveToFile", content / "drums.pitchlist"));

    MetaClass* record = ClassRegistry::instance().findClass("Music.PitchNameList");
    ASSERT_NE(record, nullptr);
    // The list is made from its registered class name, which shows that the record builds a real
    // PitchInfoList; the cast gives null for any other class.
    auto loaded = adopt(dynamic_cast<PitchInfoList*>(record->createObject()));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(script(*loaded, "loadFromFile", content / "drums.pitchlist"));
    EXPECT_EQ(toUTF8(loaded->getTitle()), "Drums \u00E9");
    // Of the four entries added, only Kick and Snare are stored. The check is fatal because the
    // lines below use entries 0 and 1 without testing for null.
    ASSERT_EQ(loaded->countEntries(), 2);
    const PitchInfo* first = loaded->getEntry(0);
    EXPECT_EQ(first->pitch, 36);
    EXPECT_EQ(toUTF8(first->name), "Kick");
    EXPECT_EQ(first->flags, uint32(PitchInfo::kAssigned));
    EXPECT_EQ(first->color, 0x112233u);
    EXPECT_EQ(first->scorePitch, 64);
    EXPECT_EQ(first->notehead, fourCC("nhdX"));
    EXPECT_EQ(first->technique, fourCC("acce"));
    EXPECT_EQ(toUTF8(loaded->getEntry(1)->name), "Snare");
    FileType format;
    ASSERT_TRUE(loaded->getFormat(format));
    EXPECT_EQ(toUTF8(format.extension), "pitchlist");
    EXPECT_EQ(toUTF8(format.description), "Pitch Names");
}

TEST_F(PitchListFileTest, ScriptsReachOnlyPitchListsInPermittedFolders) {
    ASSERT_TRUE(made);
    PitchInfoList list;
    list.addEntry(pitchEntry(36, "Kick"));
    // Two rows lead to the same file in the forbidden folder, once directly and once through "..",
    // so the check must hold for the resolved place and not for the beginning of the path.
    struct Case {
        const char* name;
        std::filesystem::path path;
    } refused[] = {
        {"outside the permitted folders", elsewhere / "drums.pitchlist"},
        {"another extension", content / "drums.xml"},
        {"no extension", content / "drums"},
        {"climbing out of the content folder", content / ".." / "elsewhere" / "drums.pitchlist"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(script(list, "saveToFile", c.path));
        EXPECT_FALSE(std::filesystem::exists(c.path));
        // A file is put in place so that the load is refused for its location or extension and not
        // because nothing is there. The inner braces end the stream's life, which writes and
        // closes the file before the load.
        std::filesystem::create_directories(c.path.parent_path());
        { std::ofstream(c.path) << "<Music.PitchNameList title=\"x\"/>"; }
        EXPECT_FALSE(script(list, "loadFromFile", c.path));
        // A refused load leaves the existing entry in the list.
        EXPECT_EQ(list.countEntries(), 1) << "nothing loaded";
        // Without the removal, the last row would find the file of the first one and fail its
        // check that saving wrote nothing.
        std::filesystem::remove(c.path);
    }
    String reason;
    EXPECT_FALSE(PitchInfoList::isPermittedLocation(nativeUrl(elsewhere / "a.pitchlist"), reason));
    EXPECT_EQ(toUTF8(reason), "a pitch list is saved and loaded only in the content folder or the application's folders");
    // The folder has to exist for a path through "sub/.." to resolve on file systems that follow
    // each part. The path ends up inside the content folder, and the capital letters in the
    // extension do not matter.
    std::filesystem::create_directories(content / "sub");
    EXPECT_TRUE(script(list, "saveToFile", content / "sub" / ".." / "drums.PitchList"));
    EXPECT_TRUE(std::filesystem::exists(content / "drums.PitchList"));
    Variant result;
    // The method is known, so the call returns true; the refusal of the argument appears only as
    // result 0.
    EXPECT_TRUE(list.invokeMethod(result, Message(CString("saveToFile"), Variant("drums.pitchlist"))));
    EXPECT_EQ(result.asInt(), 0) << "a text is no Url";
}

TEST(PitchNameSettingsTest, Load) {
    auto stored = AutoPtr<Attributes>::adopt(new Attributes);
    stored->setInt("useSettingsOrder", 1);
    // Positions have no key of their own: the place in the queue decides the index, so the first
    // set goes to order[0] and the second to order[1]. With kTakeOver the stored set owns each
    // position, and nothing here deletes them.
    for (int32 k = 0; k < 2; k++) {
        auto* position = new Attributes;
        position->setInt("order", 100 + k);
        position->setFloat("visibility", 2.9);
        stored->queueObject(CString(), position, IAttributeList::kTakeOver);
    }
    PitchNameSettings settings;
    // A leftover value at an index that is not stored; loading must put it back to 0 instead of
    // keeping it.
    settings.visibility[5] = 7;
    ASSERT_TRUE(settings.load(Storage(stored.get())));
    EXPECT_TRUE(settings.useSettingsOrder);
    EXPECT_EQ(settings.order[0], 100);
    EXPECT_EQ(settings.order[1], 101);
    // An index beyond the stored positions gets its own number as its order, so 2 stays 2.
    EXPECT_EQ(settings.order[2], 2);
    // The stored 2.9 is cut to 2, not rounded.
    EXPECT_EQ(settings.visibility[1], 2);
    EXPECT_EQ(settings.visibility[5], 0);
}

}  // namespace

namespace pitch_names_registered {

using namespace Quorix;

TEST(PitchNameClassesTest, NamesWithoutBehaviour) {
    // These names are registered so that they can be found and created, but what they create is a
    // plain Object, as the comparison with Object's own class shows.
    for (const char* name : {"SoundVariationMapPitchInfo", "SoundVariationProviderPitchInfo"}) {
        MetaClass* record = ClassRegistry::instance().findClass(name);
        ASSERT_NE(record, nullptr) << name;
        auto object = adopt(record->createObject());
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->getClass(), &Object::metaClass) << name;
    }
    MetaClass* alias = ClassRegistry::instance().findClass("PitchInfoListAlias");
    ASSERT_NE(alias, nullptr);
    // This record can be found by name but creates nothing, so code that looks it up has to expect
    // null.
    EXPECT_EQ(alias->createObject(), nullptr);
    EXPECT_NE(ClassRegistry::instance().findClass("PitchNameSettings"), nullptr);
    EXPECT_NE(ClassRegistry::instance().findClass("Music.PitchName"), nullptr);
}

}  // namespace pitch_names_registered
