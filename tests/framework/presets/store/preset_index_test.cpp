// The preset index over a store in a temporary folder: class conditions, the user's presets hiding
// others, the search, folder and title look-ups, file time keys and single-file changes.
#include "temporary_folder.h"

#include "quorix/object/classfactory.h"

#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetindex.h"
#include "quorix/storage/storableobject.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <utime.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// A row for put(), filled by position: url, title, class id, category, subfolder, vendor. An empty
// string leaves that field of the descriptor empty; no field may be null, since text() is called
// on each one.
struct Stored {
    const char* url;
    const char* title;
    const char* classID;
    const char* category;
    const char* subFolder;
    const char* vendor;
};

// The tests on this fixture put descriptors straight into the store, so the urls they use need no
// file on disk. A PresetIndex is built in the test itself, once the rows are in.
class PresetIndexTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"preset-index"};
    AutoPtr<DataStore> store;
    AutoPtr<PresetFileRegistry> registry = adopt(new PresetFileRegistry);
    // A plain pointer, because SetUp passes the handler to the registry and nothing here deletes
    // it. Tests may use it directly until TearDown terminates the registry.
    DefaultPresetHandler* handler = new DefaultPresetHandler;

    void SetUp() override {
        Url location;
        location.fromPosixPath((folder.path + "/DataStore.db").c_str(), IUrl::kFile);
        store = adopt(new DataStore(location));
        // The store has to know the descriptor class before put() inserts the first one, so this
        // comes ahead of everything else that touches the store.
        PresetIndex::registerClasses(*store);
        // Whatever lies below this url counts as the user's own. The hiding test depends on it:
        // its rows under /user/Presets/ come first and win over those under /factory/.
        handler->setUserLocation(Url(text("file:///user/Presets/"), IUrl::kFolder));
        registry->addHandler(handler, true);
    }
    void TearDown() override { registry->terminate(); }

    // Goes past PresetIndex::addFile, so fields that Stored lacks, such as the modification key,
    // keep the descriptor's initial value.
    void put(const std::vector<Stored>& entries) {
        for (const Stored& s : entries) {
            auto descriptor = adopt(new PresetDescriptor);
            descriptor->url = Url(text(s.url));
            descriptor->title = text(s.title);
            descriptor->classID = text(s.classID);
            descriptor->category = text(s.category);
            descriptor->subFolder = text(s.subFolder);
            descriptor->vendor = text(s.vendor);
            store->insert(descriptor.get());
        }
        store->flush(true);
    }
    // Keeps the order of the list, so a comparison with the result checks the sorting as well as
    // the selection.
    static std::vector<std::string> urlsOf(const std::vector<AutoPtr<IPreset>>& presets) {
        std::vector<std::string> result;
        for (const auto& preset : presets) {
            Url url;
            preset->getUrl(url);
            result.push_back(toUTF8(url.getPath()));
        }
        return result;
    }
};

constexpr const char* kSynth = "{12345678-9ABC-DEF0-0102-030405060708}";
// Differs from kSynth in its first eight digits only, so an id has to be compared in full from its
// start to tell the two apart.
constexpr const char* kOldSynth = "{87654321-9ABC-DEF0-0102-030405060708}";

TEST_F(PresetIndexTest, UserPresetsComeFirstAndHideOthersOfTheSameTitleAndSubFolder) {
    // The user's Init in Pads hides the factory Init in Pads. The factory Init in Leads stays,
    // because its subfolder differs. The untitled a.preset stays too, although the untitled
    // b.preset of the user has the same empty title and subfolder: an empty title hides nothing.
    put({
        {"file:///factory/Init.preset", "Init", kSynth, "Synth", "Pads", ""},
        {"file:///factory/Leads/Init.preset", "Init", kSynth, "Synth", "Leads", ""},
        {"file:///factory/a.preset", "", kSynth, "Synth", "", ""},
        {"file:///user/Presets/(Unknown Vendor)/Init.preset", "Init", kSynth, "Synth", "Pads", ""},
        {"file:///user/Presets/(Unknown Vendor)/b.preset", "", kSynth, "Synth", "", ""},
        {"file:///factory/Other.preset", "Other", kOldSynth, "Synth", "", ""},
    });
    PresetIndex index(*store, *registry);
    Attributes meta;
    meta.setString(PresetMetaInfo::kClassID, text(kSynth));
    EXPECT_EQ(urlsOf(index.getPresets(&meta)),
              (std::vector<std::string>{"user/Presets/(Unknown Vendor)/Init.preset",
                                        "user/Presets/(Unknown Vendor)/b.preset", "factory/Leads/Init.preset",
                                        "factory/a.preset"}));
    // One entry although the store holds two class ids: rebuildClassList was not called, so only
    // the class just asked for is listed.
    EXPECT_EQ(index.getClassesWithPresets().count(), 1);

    // An alternative class id brings its presets under the class asked for.
    meta.setString(PresetMetaInfo::kClassAltClassID, text(kOldSynth));
    // Other.preset, stored under kOldSynth, joins the four from before and comes last. Its meta
    // info then gives kSynth as class id, not the stored one. Index 2 is still the factory Init in
    // Leads.
    auto presets = index.getPresets(&meta);
    // ASSERT rather than EXPECT, because the next lines index into the list and a shorter one
    // would be read past its end.
    ASSERT_EQ(presets.size(), 5u);
    EXPECT_EQ(toUTF8(PresetMetaInfo::getText(*presets[4]->getMetaInfo(), PresetMetaInfo::kClassID)), kSynth);
    EXPECT_EQ(toUTF8(PresetMetaInfo::getText(*presets[2]->getMetaInfo(), PresetMetaInfo::kPresetSubFolder)), "Leads");

    Attributes none;
    none.setString(PresetMetaInfo::kClassID, text("{00000000-0000-0000-0000-000000000001}"));
    EXPECT_TRUE(index.getPresets(&none).empty());
    // Without meta info there is no class condition, yet hiding still applies: six rows are stored
    // and the factory Init in Pads is left out, which makes five.
    EXPECT_EQ(index.getPresets(nullptr).size(), 5u);
}

// The class list holds the stored class ids and, for an installed class, the id as the plug-in
// manager gives it.
TEST_F(PresetIndexTest, TheClassListAddsTheIdsOfInstalledClasses) {
    // A is stored with a lower-case spelling of the id that the installed class gets in upper
    // case. B belongs to a class that is not installed, and C has no class id and so must add
    // nothing to the list.
    put({
        {"file:///user/Presets/A.preset", "A", "{12345678-9abc-def0-0102-030405060708}", "Synth", "", ""},
        {"file:///user/Presets/B.preset", "B", kOldSynth, "Synth", "", ""},
        {"file:///user/Presets/C.preset", "C", "", "Drums", "", ""},
    });
    auto factory = adopt(new ClassFactory);
    ClassDescription synth;
    // The same id as kSynth: the eight single bytes 01 to 08 become the last two groups,
    // 0102-030405060708.
    synth.classID = UID{0x12345678, 0x9ABC, 0xDEF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    synth.name = text("Synth");
    ASSERT_TRUE(factory->registerClass(synth, nullptr));
    ASSERT_EQ(GetPlugInManager()->registerFactory(factory->unknown()), kResultOk);
    PresetIndex index(*store, *registry);
    // Has to follow registerFactory, because the list is put together from the classes installed
    // at the time of this call.
    index.rebuildClassList();
    std::vector<std::string> classes;
    for (int32 i = 0; i < index.getClassesWithPresets().count(); ++i)
        classes.push_back(toUTF8(index.getClassesWithPresets().at(i)));
    // Sorted so that the order of the list does not matter. Upper-case letters sort before
    // lower-case ones, hence 9ABC stands before 9abc in the expected list.
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<std::string>{kSynth, "{12345678-9abc-def0-0102-030405060708}", kOldSynth}));
    // The plug-in manager is reached through a global function and outlives the fixture. A factory
    // left in it would add its class id to the class lists of later tests.
    EXPECT_EQ(GetPlugInManager()->unregisterFactory(factory->unknown()), kResultOk);
}

// A favourite of a class without a class id resolves by the class's category.
TEST_F(PresetIndexTest, FavouritesOfAClassWithoutAnIdResolveByItsCategory) {
    put({
        {"file:///user/Presets/Kit.preset", "Kit", "", "Drums", "", ""},
        {"file:///user/Presets/Other.preset", "Other", "", "Bass", "", ""},
    });
    PresetIndex index(*store, *registry);
    Attributes drums;
    drums.setString(PresetMetaInfo::kClassCategory, text("Drums"));
    std::vector<std::string> opened;
    // Notes each url it is asked to open and always succeeds, so a null result from findFirstAt
    // can only come from the index turning the url down.
    auto open = [&](const IUrl& url) -> IPreset* {
        opened.push_back(toUTF8(url.getPath()));
        return new Preset(text("found"), 0);
    };
    EXPECT_NE(index.findFirstAt(drums, Url(text("file:///user/Presets/Kit.preset")), open), nullptr);
    // Other.preset is in the store, but its category is Bass and not Drums. The list of opened
    // urls below shows that it is refused before the opener is called.
    EXPECT_EQ(index.findFirstAt(drums, Url(text("file:///user/Presets/Other.preset")), open), nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"user/Presets/Kit.preset"});
}

TEST_F(PresetIndexTest, AnEmptyClassIdSelectsByCategoryAlone) {
    // a.preset has a class id and b.preset has none. Both are expected, since the condition looks
    // at the category and puts no demand on the id; c.preset fails on its category.
    put({{"file:///f/a.preset", "A", kSynth, "Synth", "", ""},
         {"file:///f/b.preset", "B", "", "Synth", "", ""},
         {"file:///f/c.preset", "C", "", "Drums", "", ""}});
    PresetIndex index(*store, *registry);
    Attributes meta;
    meta.setString(PresetMetaInfo::kClassCategory, text("Synth"));
    EXPECT_EQ(urlsOf(index.getPresets(&meta)), (std::vector<std::string>{"f/a.preset", "f/b.preset"}));
    // With no class id to list, the class appears under its category.
    EXPECT_EQ(toUTF8(index.getClassesWithPresets().at(0)), "Synth");
}

TEST_F(PresetIndexTest, SearchFindsTermsInOrderAndNestedFoldersThatBeginWithThem) {
    // Row 6 repeats the title of row 1 in another category, so it may not turn up in any result.
    // Rows 7 and 8 differ by the percent sign alone, and row 5 can match "a*b" only through its
    // vendor.
    put({
        {"file:///f/1.preset", "Analog Bass", "", "Synth", "", ""},
        {"file:///f/2.preset", "Bass Analog", "", "Synth", "", ""},
        {"file:///f/3.preset", "Strings", "", "Synth", "Keys/pads", ""},
        {"file:///f/4.preset", "Organ", "", "Synth", "spadework", ""},
        {"file:///f/5.preset", "Choir", "", "Synth", "", "a maker of basses"},
        {"file:///f/6.preset", "Analog Bass", "", "Drums", "", ""},
        {"file:///f/7.preset", "100% Wet", "", "Synth", "", ""},
        {"file:///f/8.preset", "100 Wet", "", "Synth", "", ""},
    });
    struct Case {
        const char* terms;
        std::vector<std::string> found;
    };
    // Case is ignored and a star allows any text between two terms. "a*b" misses "Bass Analog",
    // which has no b after an a, while "b*a" finds it. "pad" finds the nested folder "pads" in
    // "Keys/pads" but not "spadework", where it stands inside the word. "100%" takes the percent
    // sign literally and passes over "100 Wet".
    const Case cases[] = {
        {"analog*bass", {"f/1.preset"}},
        {"a*b", {"f/1.preset", "f/5.preset"}},
        {"b*a", {"f/1.preset", "f/2.preset", "f/5.preset"}},
        {"*", {"f/1.preset", "f/2.preset", "f/3.preset", "f/4.preset", "f/5.preset", "f/7.preset", "f/8.preset"}},
        {"pad", {"f/3.preset"}},
        {"100%", {"f/7.preset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms);
        std::vector<std::string> found;
        PresetSearcher searcher(*store, text(c.terms), text("Synth"));
        EXPECT_EQ(searcher.find([&](const Url& url) { found.push_back(toUTF8(url.getPath())); }), kResultOk);
        EXPECT_EQ(found, c.found);
    }
    int handed = 0;
    PresetSearcher searcher(*store, text("*"), text("Synth"));
    // Seven presets would match. The second callback asks for the end once two are handed over, so
    // find returns kAborted and the third url is never delivered.
    EXPECT_EQ(searcher.find([&](const Url&) { ++handed; }, [&] { return handed == 2; }), kAborted);
    EXPECT_EQ(handed, 2);
}

TEST_F(PresetIndexTest, LookupsByUrlFolderTitleAndSubFolders) {
    // The folder names are near misses of a_b: an underscore read as a wildcard would let in aXb,
    // and a comparison by prefix without the closing slash would let in a_b2.
    put({
        {"file:///lib/a_b/One.preset", "One", kSynth, "Synth", "Pads", ""},
        {"file:///lib/aXb/Two.multipreset", "Two", kSynth, "Synth", "Leads", ""},
        {"file:///lib/a_b2/Three.preset", "Three", kSynth, "Synth", "Pads", ""},
    });
    PresetIndex index(*store, *registry);
    auto found = index.findByUrl(Url(text("file:///lib/aXb/Two.multipreset")));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(toUTF8(found->title), "Two");
    EXPECT_EQ(index.findByUrl(Url(text("file:///lib/none.preset"))), nullptr);

    auto under = index.findUnder(Url(text("file:///lib/a_b/"), IUrl::kFolder));
    std::vector<std::string> titles;
    // The iterator may be null, which leaves titles empty and fails the comparison below instead
    // of crashing.
    while (under && !under->done())
        if (auto* descriptor = dynamic_cast<PresetDescriptor*>(under->next()))
            titles.push_back(toUTF8(descriptor->title));
    EXPECT_EQ(titles, std::vector<std::string>{"One"});

    Attributes meta;
    meta.setString(PresetMetaInfo::kClassID, text(kSynth));
    meta.setString(PresetMetaInfo::kPresetSubFolder, text("Pads"));
    EXPECT_TRUE(index.hasPreset(&meta, text("One"), nullptr));
    // Two exists with the same class but lies in Leads, so the subfolder Pads in meta rules it
    // out. With null meta info, as in the next line, the title alone decides.
    EXPECT_FALSE(index.hasPreset(&meta, text("Two"), nullptr));
    EXPECT_TRUE(index.hasPreset(nullptr, text("Two"), nullptr));
    // The extension is compared without regard to case: "PRESET" accepts One.preset. The
    // collection type refuses it although title, class and subfolder all fit.
    const FileType preset(nullptr, "PRESET", nullptr), collection(nullptr, "multipreset", nullptr);
    EXPECT_TRUE(index.hasPreset(&meta, text("One"), &preset));
    EXPECT_FALSE(index.hasPreset(&meta, text("One"), &collection));

    // Takes the values one by one and keeps repeats, so a folder reported twice would show up in
    // the comparison.
    class Folders : public IDataStoreValueCollector {
    public:
        void addValue(const Variant& value) override { names.push_back(toUTF8(value.asString())); }
        std::vector<std::string> names;
    } folders;
    // Pads is stored twice but expected once. Leads is expected as well, so the subfolder still
    // set in meta does not narrow this list.
    index.getSubFolders(folders, &meta);
    std::sort(folders.names.begin(), folders.names.end());
    EXPECT_EQ(folders.names, (std::vector<std::string>{"Leads", "Pads"}));

    index.rebuildClassList();
    ASSERT_EQ(index.getClassesWithPresets().count(), 1);
    EXPECT_EQ(toUTF8(index.getClassesWithPresets().at(0)), kSynth);
}

// A target that stores a text.
class NoteTarget : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    // Four bytes are enough to give the preset file some content; a short write counts as a
    // failure, which makes PresetFile::store fail too.
    bool save(IStream& stream) const override { return stream.write("note", 4) == 4; }
    bool load(IStream&) override { return true; }
};

// Sets access and modification time to a local clock time. It returns void because ASSERT_EQ needs
// that; a failure marks the test as failed but only leaves this function.
void setModified(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime find out whether summer time applied on that day. A fixed value could shift the
    // time by an hour, and the key would no longer match.
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    struct utimbuf times = {at, at};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

TEST_F(PresetIndexTest, FilesAreIndexedWithTheirDescriptionAndTimeKey) {
    const std::string path = folder.path + "/Warm.preset";
    Url url;
    url.fromPosixPath(path.c_str(), IUrl::kFile);
    auto meta = adopt(new PackageInfo);
    meta->setString(PresetMetaInfo::kDocumentTitle, text("Warm"));
    meta->setString(PresetMetaInfo::kClassID, text(kSynth));
    meta->setString(PresetMetaInfo::kPresetSubFolder, text("Pads"));
    auto preset = adopt(new PresetFile(url, meta.get()));
    auto target = adopt(new NoteTarget);
    ASSERT_TRUE(preset->store(static_cast<IStorable*>(target.get())));
    // Must come after store(), since writing the file sets its modification time anew.
    setModified(path, 2024, 2, 29, 13, 14, 15);
    // Months are counted from January of year 1, so February 2024 is 2024 * 12 - 13 + 2 = 24277.
    // Each month takes 31 days: 24277 * 31 + 29 = 752616. With 47655 seconds for 13:14:15 the key
    // is 65026070055. It grows with the date but is no true count of seconds.
    const int64 key = ((2024LL * 12 - 13 + 2) * 31 + 29) * 86400 + (13 * 60 + 14) * 60 + 15;
    EXPECT_EQ(PresetDescriptor::getFileTimeKey(url), key);

    PresetIndex index(*store, *registry);
    index.addFile(url, *preset);
    auto found = index.findByUrl(url);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->modified, key);
    EXPECT_EQ(toUTF8(found->subFolder), "Pads");
    EXPECT_EQ(toUTF8(found->classID), kSynth);
    EXPECT_TRUE(found->hasData());

    // Opened from the index, the preset takes its description from there.
    auto opened = AutoPtr<IPreset>::adopt(handler->openPreset(url, found->asPresetInfo()));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(toUTF8(opened->getName()), "Warm");
    EXPECT_EQ(toUTF8(PresetMetaInfo::getText(*opened->getMetaInfo(), PresetMetaInfo::kPresetSubFolder)), "Pads");

    // Rewritten within the same second: the same key, not indexed again.
    meta->setString(PresetMetaInfo::kDocumentTitle, text("Changed"));
    index.updateFile(url, *preset);
    EXPECT_EQ(toUTF8(index.findByUrl(url)->title), "Warm");
    // Any other time gives another key, and that is what makes the next updateFile replace the
    // entry.
    setModified(path, 2024, 3, 1, 0, 0, 0);
    index.updateFile(url, *preset);
    EXPECT_EQ(toUTF8(index.findByUrl(url)->title), "Changed");

    index.removeFile(url);
    EXPECT_EQ(index.findByUrl(url), nullptr);
    // A file that cannot be found has the key 0.
    EXPECT_EQ(PresetDescriptor::getFileTimeKey(Url(text("file:///no/such/file"))), 0);
}

// Preset files below the locations of a handler of its own.
class PresetIndexUpdateTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"preset-index-update"};
    AutoPtr<DataStore> store;
    AutoPtr<PresetFileRegistry> registry = adopt(new PresetFileRegistry);
    DefaultPresetHandler* handler = new DefaultPresetHandler;

    void SetUp() override {
        Url location;
        location.fromPosixPath((folder.path + "/DataStore.db").c_str(), IUrl::kFile);
        store = adopt(new DataStore(location));
        PresetIndex::registerClasses(*store);
        // Both locations are real folders below the temporary one. The database lies beside them
        // and not inside, so a scan of the locations does not come across it.
        handler->setUserLocation(folderUrl("user"));
        handler->addLocation(folderUrl("factory"));
        registry->addHandler(handler, true);
    }
    void TearDown() override { registry->terminate(); }

    Url folderUrl(const char* name) {
        Url url;
        url.fromPosixPath((folder.path + "/" + name + "/").c_str(), IUrl::kFolder);
        return url;
    }
    // Writes a real preset file whose title is the file name without its extension. No subfolder
    // is put into the meta info, so the one the index shows has to come from the file's path.
    void write(const std::string& relative) {
        const std::string path = folder.path + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Url url;
        url.fromPosixPath(path.c_str(), IUrl::kFile);
        auto meta = adopt(new PackageInfo);
        meta->setString(PresetMetaInfo::kDocumentTitle, text(std::filesystem::path(path).stem().c_str()));
        auto preset = adopt(new PresetFile(url, meta.get()));
        auto target = adopt(new NoteTarget);
        ASSERT_TRUE(preset->store(static_cast<IStorable*>(target.get())));
    }
    // Gives one text per entry, location:title@subfolder, for example "user:Warm@Acme/Synth/Pads".
    // Sorting makes the result independent of the order of the iterator; a location without an
    // iterator adds nothing.
    std::vector<std::string> indexed(PresetIndex& index) {
        std::vector<std::string> result;
        for (const char* location : {"user", "factory"})
            if (auto iterator = index.findUnder(folderUrl(location)))
                while (!iterator->done())
                    if (auto* descriptor = dynamic_cast<PresetDescriptor*>(iterator->next()))
                        result.push_back(std::string(location) + ":" + toUTF8(descriptor->title) + "@" + toUTF8(descriptor->subFolder));
        std::sort(result.begin(), result.end());
        return result;
    }
};

TEST_F(PresetIndexUpdateTest, NewLocationsAreScannedAndAFullUpdateFollowsTheFiles) {
    write("user/Acme/Synth/Pads/Warm.preset");
    write("user/Top.preset");
    write("factory/Init.preset");
    // Written just like the presets, so its content is that of a preset file. Only the extension
    // keeps it out of the index.
    write("factory/readme.txt");
    PresetIndex index(*store, *registry);
    index.update(false);
    EXPECT_EQ(indexed(index), (std::vector<std::string>{"factory:Init@", "user:Top@", "user:Warm@Acme/Synth/Pads"}));

    std::filesystem::remove(folder.path + "/user/Top.preset");
    write("factory/Added.preset");
    index.update(false);  // the locations are known: nothing is compared
    EXPECT_EQ(indexed(index), (std::vector<std::string>{"factory:Init@", "user:Top@", "user:Warm@Acme/Synth/Pads"}));
    // The full update compares files and entries: Top, whose file is gone, leaves the index and
    // Added comes in.
    index.update(true);
    EXPECT_EQ(indexed(index),
              (std::vector<std::string>{"factory:Added@", "factory:Init@", "user:Warm@Acme/Synth/Pads"}));
}

TEST_F(PresetIndexUpdateTest, AGoneLocationTakesItsPresetsAlong) {
    write("factory/Init.preset");
    write("user/Mine.preset");
    {
        // The block ends this index before the next one is built; its entries stay behind in the
        // store they share.
        PresetIndex index(*store, *registry);
        index.update(false);
        ASSERT_EQ(indexed(index).size(), 2u);
    }
    // A registry that knows the user folder only. The factory file is still on disk, so Init can
    // vanish from the index only because its location is no longer registered.
    auto other = adopt(new PresetFileRegistry);
    auto* userOnly = new DefaultPresetHandler;
    userOnly->setUserLocation(folderUrl("user"));
    other->addHandler(userOnly, true);
    PresetIndex index(*store, *other);
    index.update(false);
    EXPECT_EQ(indexed(index), std::vector<std::string>{"user:Mine@"});
    // TearDown terminates the fixture's registry only, so this one has to be terminated here.
    other->terminate();
}

TEST_F(PresetIndexUpdateTest, ACanceledUpdateScansNothing) {
    write("user/Mine.preset");
    PresetIndex index(*store, *registry);
    // The callback asks to cancel from the start. Without it, update(false) would scan the user
    // folder as a new location and find Mine.
    index.update(false, [] { return true; });
    EXPECT_TRUE(indexed(index).empty());
}

}  // namespace
