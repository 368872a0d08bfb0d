// The preset manager over a store and a registry of its own, on a temporary folder: nothing of the
// index while indexing is off, sub-folders and their signals, renaming, moving and removing preset
// files.
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/presets/store/presetwriting.h"
#include "quorix/storage/storableobject.h"

#include "test_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

namespace fs = std::filesystem;

// Keeps "id(arguments)" of the manager's signals.
class SignalLog : public Object {
public:
    // Builds one log line from the message id and its string arguments. A removal with a class id
    // and the folder "A" becomes "PresetSubFolderRemoved({...},A)". Arguments that are not strings
    // are skipped, so a message carrying nothing but such arguments is logged as its bare id, and
    // the tests can compare it with plain "PresetCreated".
    void notify(ISubject*, const IMessage& message) override {
        std::string line = message.getID().text();
        for (int32 i = 0; i < message.getArgCount(); ++i)
            if (message.getArg(i).isString())
                line += (i ? "," : "(") + toUTF8(message.getArg(i).asString());
        // Uses the same condition that wrote the opening bracket for argument 0, so the brackets
        // stay balanced.
        if (message.getArgCount() > 0 && message.getArg(0).isString())
            line += ")";
        lines.push_back(line);
    }
    // In order of arrival. Tests clear it after their preparation, so that a comparison covers
    // just the step being tested.
    std::vector<std::string> lines;
};

// The smallest state a preset can store: four fixed bytes, with loading that accepts anything and
// reads nothing. The tests look at files and signals, not at the content.
class Blob : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    // A short write counts as a failure, which lets the store call of the preset report it.
    bool save(IStream& stream) const override { return stream.write("blob", 4) == 4; }
    bool load(IStream&) override { return true; }
};

// A preset file that counts as write-protected.
class FactoryPreset : public PresetFile {
public:
    FactoryPreset(const IUrl& url, PackageInfo* info) : PresetFile(url, info) {}
    // The protection comes from this override alone. The file on disk stays an ordinary writable
    // one, so a test that finds it untouched shows that the manager asked the preset.
    bool isReadOnly() override { return true; }
};

// GoogleTest builds a new fixture for each test, so no index, favourite or log line passes from
// one test to the next. The member order matters: the folder is declared first and therefore
// destroyed last, after the pointers to the store and the manager have let go.
class PresetManagerTest : public ::testing::Test {
protected:
    TemporaryFolder folder{"preset-manager"};
    AutoPtr<DataStore> store;
    AutoPtr<PresetFileRegistry> registry = adopt(new PresetFileRegistry);
    // A bare pointer that the fixture never deletes. SetUp passes it to the registry, and tests
    // use it only before TearDown terminates that registry.
    DefaultPresetHandler* handler = new DefaultPresetHandler;
    AutoPtr<PresetManager> manager;
    AutoPtr<SignalLog> log = adopt(new SignalLog);
    // Built from the log, so it has to be declared after it. It hears nothing until SetUp enables
    // it.
    SignalSink sink{"Quorix.PresetManager", log->asObserver()};
    // The class all tests work with. Vendor and name must match the "Acme/Synth" folders that
    // write() spells out, or the manager would look in another place than the files are in.
    Attributes meta;

    // The steps depend on each other: the handler learns its locations, the registry gets the
    // handler, and only then is the manager made over the store and the registry. The sink is
    // enabled after that, so the log starts empty for the test.
    void SetUp() override {
        Url location;
        location.fromPosixPath((folder.path + "/DataStore.db").c_str(), IUrl::kFile);
        store = adopt(new DataStore(location));
        Url user;
        user.fromPosixPath((folder.path + "/user/").c_str(), IUrl::kFolder);
        handler->setUserLocation(user);
        Url factory;
        factory.fromPosixPath((folder.path + "/factory/").c_str(), IUrl::kFolder);
        // A second location beside the user's one. Tests put presets here to tell shipped content
        // from the user's own.
        handler->addLocation(factory);
        registry->addHandler(handler, true);
        manager = adopt(new PresetManager(*store, *registry));
        sink.enable(true);
        meta.setString(PresetMetaInfo::kClassID, text("{12345678-9ABC-DEF0-0102-030405060708}"));
        meta.setString(PresetMetaInfo::kClassVendor, text("Acme"));
        meta.setString(PresetMetaInfo::kClassName, text("Synth"));
    }
    // Runs while the members still exist. The sink goes off first, so that nothing sent while the
    // registry terminates reaches the log.
    void TearDown() override {
        sink.enable(false);
        registry->terminate();
    }

    // A preset file in the class folder of a location (and a sub-folder of it).
    AutoPtr<PresetFile> write(const char* root, const char* subFolder, const char* title) {
        std::string path = folder.path + "/" + root + "/Acme/Synth/";
        // An empty sub-folder means the class folder itself. Appending it anyway would leave a
        // double slash in the path.
        if (subFolder[0])
            path += std::string(subFolder) + "/";
        // Makes the whole chain of folders and accepts those that exist already, so several
        // presets can be written into one folder.
        fs::create_directories(path);
        path += std::string(title) + ".preset";
        Url url;
        url.fromPosixPath(path.c_str(), IUrl::kFile);
        auto info = adopt(new PackageInfo);
        // Each preset gets its own copy, because the title and sub-folder set next must not end up
        // in the shared attributes, which stand for the class alone.
        info->copyFrom(&meta);
        info->setString(PresetMetaInfo::kDocumentTitle, text(title));
        info->setString(PresetMetaInfo::kPresetSubFolder, text(subFolder));
        auto preset = adopt(new PresetFile(url, info.get()));
        auto blob = adopt(new Blob);
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(preset->store(static_cast<IStorable*>(blob.get())));
        return preset;
    }
    std::string path(const char* relative) { return folder.path + "/" + relative; }
};

TEST_F(PresetManagerTest, WithIndexingOffNothingComesFromTheIndex) {
    write("user", "", "Init");
    // The file is on disk by now, but a refresh neither fills the index nor sends a signal while
    // indexing is off.
    manager->refresh(true);
    EXPECT_TRUE(log->lines.empty());
    EXPECT_EQ(manager->getIndex().getClassesWithPresets().count(), 0);
    EXPECT_FALSE(manager->isIndexingEnabled());
    // An empty optional, not an empty list: the manager tells "no answer from the index" apart
    // from "no presets".
    EXPECT_FALSE(manager->getPresets(&meta).has_value());
    EXPECT_FALSE(manager->hasPreset(&meta, text("Init"), nullptr));
    EXPECT_FALSE(manager->hasPresets(meta));
    Url url;
    url.fromPosixPath(path("user/Acme/Synth/Init.preset").c_str(), IUrl::kFile);
    // Opening by url goes to the file and needs no index. The returned pointer carries a
    // reference, which the AutoPtr takes over.
    auto opened = AutoPtr<IPreset>::adopt(manager->openPreset(url));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(toUTF8(opened->getName()), "Init");
    // Opening a preset does not slip it into the index while indexing is off.
    EXPECT_EQ(manager->getIndex().findByUrl(url), nullptr);
}

TEST_F(PresetManagerTest, ARefreshIndexesTheLocationsAndIsAnnounced) {
    // One preset in each location, so a scan that misses either of them shows in the count below.
    write("user", "Pads", "Warm");
    write("factory", "", "Init");
    manager->setIndexingEnabled(true);
    manager->refresh(false);
    // One signal for the whole scan, with none for the single presets it found.
    EXPECT_EQ(log->lines, std::vector<std::string>{"PresetsRefreshed"});
    EXPECT_TRUE(manager->hasPresets(meta));
    auto presets = manager->getPresets(&meta);
    ASSERT_TRUE(presets.has_value());
    // The attributes name no sub-folder, yet "Warm" in "Pads" is counted together with "Init": the
    // list covers the class with its sub-folders.
    EXPECT_EQ(presets->size(), 2u);
}

TEST_F(PresetManagerTest, ReIndexPresetsRefreshesAndACheckOnlyMessageDoesNothing) {
    write("user", "", "Init");
    manager->setIndexingEnabled(true);
    // A check-only command returns true because the manager knows it, while the empty log shows
    // that it was not carried out.
    EXPECT_TRUE(manager->interpretCommand(CommandMsg("Presets", "Re-Index Presets", nullptr, CommandMsg::kCheckOnly)));
    EXPECT_TRUE(log->lines.empty());
    EXPECT_TRUE(manager->interpretCommand(CommandMsg("Presets", "Re-Index Presets")));
    EXPECT_EQ(log->lines, std::vector<std::string>{"PresetsRefreshed"});
    EXPECT_TRUE(manager->hasPresets(meta));
    // Command names are compared with their case, so this spelling is unknown and returns false.
    EXPECT_FALSE(manager->interpretCommand(CommandMsg("Presets", "re-index presets")));
}

TEST_F(PresetManagerTest, WithIndexingOnOpenedAndCreatedPresetsAreIndexed) {
    manager->setIndexingEnabled(true);
    auto preset = write("user", "Pads", "Warm");
    Url url;
    preset->getUrl(url);
    // Puts the preset into the index and sends the signal, without a refresh.
    manager->presetCreated(url, preset.get());
    EXPECT_FALSE(manager->hasPreset(&meta, text("Warm"), nullptr));  // another sub-folder
    Attributes pads;
    // The same class with the sub-folder added, because hasPreset looks in one folder only:
    // without this attribute it searches the class folder itself and does not find "Warm".
    pads.copyFrom(&meta);
    pads.setString(PresetMetaInfo::kPresetSubFolder, text("Pads"));
    EXPECT_TRUE(manager->hasPreset(&pads, text("Warm"), nullptr));
    auto presets = manager->getPresets(&meta);
    ASSERT_TRUE(presets.has_value());
    ASSERT_EQ(presets->size(), 1u);
    EXPECT_TRUE(manager->hasPresets(meta));
    // Nobody called addSubFolder here. The folder is known because an indexed preset lies in it.
    EXPECT_TRUE(manager->hasSubFolder(meta, text("Pads")));
    EXPECT_FALSE(manager->hasSubFolder(meta, text("Leads")));
    EXPECT_EQ(log->lines, std::vector<std::string>{"PresetCreated"});
}

TEST_F(PresetManagerTest, RemovingAFolderTakesItsSubFoldersWithOneSignal) {
    // Paths are normalised: the leading slash and the doubled one go, leaving "A/B". Only so can
    // the removal of "A" below recognise it as a sub-folder.
    manager->addSubFolder(meta, text("/A//B"));
    manager->addSubFolder(meta, text("A"));
    manager->addSubFolder(meta, text("C"));
    log->lines.clear();
    manager->removeSubFolder(meta, text("A"));
    std::vector<std::string> left;
    for (const String& folderPath : manager->getSubFolders(meta))
        left.push_back(toUTF8(folderPath));
    EXPECT_EQ(left, std::vector<std::string>{"C"});
    // "A" and "A/B" are both gone, but listeners get a single signal that names the top folder.
    // They have to drop everything below it themselves.
    EXPECT_EQ(log->lines,
              std::vector<std::string>{"PresetSubFolderRemoved({12345678-9ABC-DEF0-0102-030405060708},A)"});
}

TEST_F(PresetManagerTest, MovingAFolderMovesItsPresetsWithOneRemovalAndOneAddition) {
    manager->setIndexingEnabled(true);
    // The files are written while the list is being built. One lies in the moved folder and one a
    // level deeper, so the move has to keep the relative path "B".
    for (auto preset : {write("user", "A", "One"), write("user", "A/B", "Two")}) {
        Url url;
        preset->getUrl(url);
        manager->presetCreated(url, preset.get());
    }
    // The folders are added by name as well as being implied by the presets, so the move must
    // rename these entries too.
    manager->addSubFolder(meta, text("A"));
    manager->addSubFolder(meta, text("A/B"));
    log->lines.clear();
    EXPECT_TRUE(manager->moveSubFolder(meta, text("A"), text("X")));
    EXPECT_TRUE(fs::exists(path("user/Acme/Synth/X/One.preset")));
    EXPECT_TRUE(fs::exists(path("user/Acme/Synth/X/B/Two.preset")));
    // The old folder goes with its sub-folder; no empty "A" stays behind.
    EXPECT_FALSE(fs::exists(path("user/Acme/Synth/A")));
    int added = 0, removed = 0;
    for (const std::string& line : log->lines) {
        // Finding the text at position 0 is a prefix test, which is needed because these log lines
        // go on with their arguments in brackets. The comparison adds 1 or 0.
        added += line.rfind("PresetSubFolderAdded", 0) == 0;
        removed += line.rfind("PresetSubFolderRemoved", 0) == 0;
    }
    EXPECT_EQ(added, 1);
    EXPECT_EQ(removed, 1);
    std::vector<std::string> folders;
    for (const String& folderPath : manager->getSubFolders(meta))
        folders.push_back(toUTF8(folderPath));
    // Each folder is listed once, although it is known both by name and through its preset.
    EXPECT_EQ(folders, (std::vector<std::string>{"X", "X/B"}));
    // Onto or below itself: refused, nothing changes.
    log->lines.clear();
    EXPECT_FALSE(manager->moveSubFolder(meta, text("X"), text("X/B/C")));
    // "/X" normalises to "X", so this is a move onto itself. A plain comparison of the two texts
    // would not notice it.
    EXPECT_FALSE(manager->moveSubFolder(meta, text("X"), text("/X")));
    EXPECT_TRUE(log->lines.empty());
    EXPECT_TRUE(fs::exists(path("user/Acme/Synth/X/One.preset")));
}

TEST_F(PresetManagerTest, RenamingOntoAnExistingFileChangesNothing) {
    auto first = write("user", "", "First");
    write("user", "", "Second");
    // "Second.preset" exists, so the rename is refused before anything happens: the old file stays
    // and no signal is sent.
    EXPECT_FALSE(manager->renamePreset(first.get(), text("Second")));
    EXPECT_TRUE(fs::exists(path("user/Acme/Synth/First.preset")));
    EXPECT_TRUE(log->lines.empty());
    // The slash becomes an underscore, so a name can never turn into a folder: "Third/Fourth"
    // gives the single file "Third_Fourth.preset". The preset is still usable after the refused
    // rename above.
    EXPECT_TRUE(manager->renamePreset(first.get(), text("Third/Fourth")));
    EXPECT_FALSE(fs::exists(path("user/Acme/Synth/First.preset")));
    EXPECT_TRUE(fs::exists(path("user/Acme/Synth/Third_Fourth.preset")));
    // The old file is announced as removed before the new one as created. Indexing is off here, so
    // these signals do not depend on the index.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"PresetRemoved", "PresetCreated"}));
}

TEST_F(PresetManagerTest, AReadOnlyPresetIsCopiedIntoTheUsersFolderAndOnlyTheCopyAnnounced) {
    write("factory", "", "Factory");
    Url url;
    url.fromPosixPath(path("factory/Acme/Synth/Factory.preset").c_str(), IUrl::kFile);
    auto info = adopt(new PackageInfo);
    info->copyFrom(&meta);
    // A second object over the file written above. It is the one that reports itself as read-only;
    // the object returned by write() does not.
    auto readOnly = adopt(new FactoryPreset(url, info.get()));
    EXPECT_TRUE(manager->movePreset(readOnly.get(), text("Mine")));
    EXPECT_TRUE(fs::exists(path("factory/Acme/Synth/Factory.preset")));
    EXPECT_TRUE(fs::exists(path("user/Acme/Synth/Mine/Factory.preset")));
    // There is no "PresetRemoved", because the original stays where it was.
    EXPECT_EQ(log->lines, std::vector<std::string>{"PresetCreated"});
    // From "user/Acme/Synth" this path would lead to "user/Acme/outside", out of the class folder.
    // The move returns false and creates nothing there.
    EXPECT_FALSE(manager->movePreset(readOnly.get(), text("../outside")));
    EXPECT_FALSE(fs::exists(path("user/Acme/outside")));
}

TEST_F(PresetManagerTest, RemovingAPresetMovesItsFileToTheTrashAndAnnouncesIt) {
    // Must be set before the removal: the trash lies below this folder, so the file lands in the
    // temporary folder and not in the trash of whoever runs the tests.
    ScopedVariable data{"XDG_DATA_HOME", folder.path + "/data"};
    manager->setIndexingEnabled(true);
    auto preset = write("user", "", "Gone");
    Url url;
    preset->getUrl(url);
    manager->presetCreated(url, preset.get());
    // Makes sure that the preset was in the index at all. Otherwise the null result after the
    // removal would prove nothing.
    ASSERT_NE(manager->getIndex().findByUrl(url), nullptr);
    log->lines.clear();
    EXPECT_TRUE(manager->removePreset(preset.get()));
    EXPECT_FALSE(fs::exists(path("user/Acme/Synth/Gone.preset")));
    EXPECT_TRUE(fs::exists(path("data/Trash/files/Gone.preset"))) << "the user's preset is kept in the trash";
    // The trash keeps two entries for each file: the file itself under "files" and a description
    // with the same name plus ".trashinfo" under "info".
    EXPECT_TRUE(fs::exists(path("data/Trash/info/Gone.preset.trashinfo")));
    EXPECT_EQ(manager->getIndex().findByUrl(url), nullptr);
    EXPECT_EQ(log->lines, std::vector<std::string>{"PresetRemoved"});
    // A preset without a url has no file, so removing or renaming it has nothing to work on and
    // returns false.
    auto noUrl = adopt(new Preset(text("x"), 0));
    EXPECT_FALSE(manager->removePreset(noUrl.get()));
    // Nothing renamed is no success.
    EXPECT_FALSE(manager->renamePreset(noUrl.get(), text("y")));
}

TEST_F(PresetManagerTest, UniqueNamesCountOnFromTheNumberANameEndsWith) {
    struct Case {
        const char* name;
        const char* unique;
    };
    // Indexing off: every name is free.
    EXPECT_EQ(toUTF8(makeUniquePresetName(*manager, text(""), &meta, nullptr)), "Preset");
    // The number is cut off first and the bare name tried. With nothing in the index "Bass" is
    // free, so the 3 plays no part.
    EXPECT_EQ(toUTF8(makeUniquePresetName(*manager, text("Bass (3)"), &meta, nullptr)), "Bass");
    manager->setIndexingEnabled(true);
    // The names that are taken for the cases below. "Pad (2)" is taken while "Pad" is not, which
    // shows that the bare name comes first.
    for (const char* title : {"Bass", "Bass (1)", "Preset", "Lead (x)", "Pad (2)"}) {
        auto preset = write("user", "", title);
        Url url;
        preset->getUrl(url);
        manager->presetCreated(url, preset.get());
    }
    // "Bass" and "Bass (1)" are taken, so "Bass" becomes "Bass (2)"; "Bass (3)" counts on from its
    // own number to "Bass (4)". An empty name starts as "Preset", which is taken, and gives
    // "Preset (1)". The "(x)" is no number, so it stays part of the name and a number is added
    // behind it.
    const Case cases[] = {
        {"Bass", "Bass (2)"},       {"Bass (3)", "Bass (4)"},  {"", "Preset (1)"},
        {"Lead (x)", "Lead (x) (1)"}, {"Pad (2)", "Pad"},  {"Pad", "Pad"},  {"New", "New"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toUTF8(makeUniquePresetName(*manager, text(c.name), &meta, nullptr)), c.unique) << c.name;
}

// A mediator over a storable target with a notification sink.
class WritingMediator : public Unknown, public IPresetMediator, public IPresetNotificationSink {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetMediator)
        QUORIX_QUERY_INTERFACE(iid, object, IPresetNotificationSink)
        return Unknown::queryInterface(iid, object);
    }
    bool getPresetMetaInfo(IAttributeList&) override { return true; }
    // The mediator is its own target, so the notifications about storing arrive at the same object
    // and share one call list with storePreset. That makes their order visible.
    IUnknown* getPresetTarget() override { return static_cast<IPresetMediator*>(this); }
    String getPresetMimeType() override { return String(); }
    String getDefaultPresetName(bool) override { return String(); }
    // Notes the call before its outcome is known, so a failing store appears in the list too. With
    // fail set, the preset is never asked to store.
    bool storePreset(IPreset& preset) override {
        calls.push_back("store");
        auto blob = adopt(new Blob);
        return !fail && preset.store(static_cast<IStorable*>(blob.get()));
    }
    bool restorePreset(const IPreset&) override { return false; }
    void restoring(IPreset*, bool) override {}
    void presetChanged(IPreset*) override {}
    // The flags go into the text, so the test can see that the value given to writePreset arrives
    // unchanged in both notifications.
    void storing(IPreset*, int32 flags) override { calls.push_back("storing " + std::to_string(flags)); }
    void stored(IPreset*, int32 flags) override { calls.push_back("stored " + std::to_string(flags)); }

    std::vector<std::string> calls;
    bool fail = false;
};

TEST_F(PresetManagerTest, WritingAPresetTellsTheTargetAndAnnouncesOnlyAStoredOne) {
    auto mediator = adopt(new WritingMediator);
    Url url;
    // Made here by the test, since write() and its folder creation are not used.
    fs::create_directories(path("user/Acme/Synth"));
    url.fromPosixPath(path("user/Acme/Synth/New.preset").c_str(), IUrl::kFile);
    EXPECT_TRUE(writePreset(*manager, url, &meta, *handler, *mediator, 1));
    EXPECT_TRUE(fs::exists(path("user/Acme/Synth/New.preset")));
    EXPECT_EQ(mediator->calls, (std::vector<std::string>{"storing 1", "store", "stored 1"}));
    EXPECT_EQ(log->lines, std::vector<std::string>{"PresetCreated"});

    mediator->calls.clear();
    log->lines.clear();
    mediator->fail = true;
    EXPECT_FALSE(writePreset(*manager, url, &meta, *handler, *mediator, 2));
    // The "stored" call follows a failed store as well, so a target can rely on the two calls
    // coming as a pair. Only the manager's announcement depends on success.
    EXPECT_EQ(mediator->calls, (std::vector<std::string>{"storing 2", "store", "stored 2"}));
    EXPECT_TRUE(log->lines.empty());
}

// One entry for each preset, in the given order: "-" for a preset that is no favourite, an empty
// text for a favourite outside any folder, otherwise its folder. The dash keeps the first two
// cases apart.
std::vector<std::string> sortPaths(PresetManager& manager, const std::vector<AutoPtr<PresetFile>>& presets) {
    std::vector<std::string> paths;
    for (const auto& preset : presets)
        paths.push_back(manager.isFavorite(preset.get()) ? toUTF8(manager.getFavoriteFolder(preset.get())) : "-");
    return paths;
}

TEST_F(PresetManagerTest, FavouriteFoldersCarryTheirItemsWhenRemovedOrMoved) {
    const std::vector<AutoPtr<PresetFile>> presets = {write("user", "", "One"), write("user", "", "Two"),
                                                      write("user", "", "Three")};
    // Paired with the presets by position. "AB" begins with the letter of "A" but does not lie
    // below it, so it would be caught by a comparison that ignores the slash.
    const char* folders[] = {"A", "A/B", "AB"};
    for (size_t i = 0; i < presets.size(); ++i) {
        manager->addFavoriteFolder(meta, text(folders[i]));
        manager->setFavorite(presets[i].get(), true, text(folders[i]));
    }
    EXPECT_TRUE(manager->moveFavoriteFolder(meta, text("A"), text("X")));
    EXPECT_EQ(sortPaths(*manager, presets), (std::vector<std::string>{"X", "X/B", "AB"}));
    // A folder cannot go below itself, nor onto itself in the next line. Both return false and
    // leave the items where they are.
    EXPECT_FALSE(manager->moveFavoriteFolder(meta, text("X"), text("X/B/Y")));
    EXPECT_FALSE(manager->moveFavoriteFolder(meta, text("X"), text("X")));
    EXPECT_EQ(sortPaths(*manager, presets), (std::vector<std::string>{"X", "X/B", "AB"}));

    manager->removeFavoriteFolder(meta, text("X"));
    // The presets from "X" and "X/B" remain favourites without a folder; an entry of "-" would
    // mean they had been dropped. "AB" is untouched.
    EXPECT_EQ(sortPaths(*manager, presets), (std::vector<std::string>{"", "", "AB"}));
    std::vector<std::string> left;
    // Kept in a variable because the loop below refers into it: the list has to outlive the loop.
    const auto folderList = manager->getFavoriteFolders(meta);
    ASSERT_TRUE(folderList.has_value());
    for (const String& folderPath : *folderList)
        left.push_back(toUTF8(folderPath));
    EXPECT_EQ(left, std::vector<std::string>{"AB"});
}

TEST_F(PresetManagerTest, AFavouriteIsKeptOnceWithItsLastFolder) {
    auto preset = write("user", "", "Fav");
    Attributes other;
    other.setString(PresetMetaInfo::kClassID, text("{00000000-0000-0000-0000-0000000000FF}"));
    // An empty folder name asks whether the class has favourites at all. It is false here and
    // turns true below, although the favourite lies in "G".
    EXPECT_FALSE(manager->hasFavoriteFolder(meta, String()));
    EXPECT_FALSE(manager->getFavoriteFolders(meta).has_value());
    manager->setFavorite(preset.get(), true, text("F"));
    // Setting a favourite again replaces its folder instead of adding a second entry. "F" held
    // nothing else, so it is no longer known afterwards.
    manager->setFavorite(preset.get(), true, text("G"));
    EXPECT_TRUE(manager->isFavorite(preset.get()));
    EXPECT_EQ(toUTF8(manager->getFavoriteFolder(preset.get())), "G");
    EXPECT_TRUE(manager->hasFavoriteFolder(meta, String()));
    EXPECT_TRUE(manager->hasFavoriteFolder(meta, text("G")));
    EXPECT_FALSE(manager->hasFavoriteFolder(meta, text("F")));
    EXPECT_FALSE(manager->hasFavoriteFolder(other, String()));
    manager->setFavorite(preset.get(), false, String());
    EXPECT_FALSE(manager->isFavorite(preset.get()));
    auto noUrl = adopt(new Preset(text("x"), 0));
    // A favourite needs a url to be remembered by. Without one the call has no effect and reports
    // nothing.
    manager->setFavorite(noUrl.get(), true, text("F"));
    EXPECT_FALSE(manager->isFavorite(noUrl.get()));
}

TEST_F(PresetManagerTest, FavouritesResolveThroughTheIndexAndSurviveTheFile) {
    // Set before saving, because the favourites go into "PresetManager.settings" in this folder.
    ScopedVariable apps{"TESSALY_APPS_DIR", folder.path + "/apps"};
    manager->setIndexingEnabled(true);
    auto preset = write("user", "", "Kept");
    Url url;
    preset->getUrl(url);
    // Needed for getFavoritePresets, which finds the preset objects through the index.
    manager->presetCreated(url, preset.get());
    manager->addFavoriteFolder(meta, text("Best"));
    manager->setFavorite(preset.get(), true, text("Best"));
    auto resolved = manager->getFavoritePresets(meta);
    ASSERT_TRUE(resolved.has_value());
    ASSERT_EQ(resolved->size(), 1u);
    EXPECT_EQ(toUTF8((*resolved)[0]->getName()), "Kept");
    EXPECT_TRUE(manager->saveFavorites());

    // A new manager over the same store and registry knows no favourites until it loads them: they
    // live in the settings file, not in the store.
    auto next = adopt(new PresetManager(*store, *registry));
    EXPECT_FALSE(next->isFavorite(preset.get()));
    EXPECT_TRUE(next->loadFavorites());
    EXPECT_TRUE(next->isFavorite(preset.get()));
    EXPECT_EQ(toUTF8(next->getFavoriteFolder(preset.get())), "Best");
    EXPECT_TRUE(next->hasFavoriteFolder(meta, text("Best")));

    // A file that does not read is kept beside, not overwritten by the next save.
    const std::string file = folder.path + "/apps/PresetManager.settings";
    // The stream is a temporary, so it is closed at the end of this statement and the broken text
    // is on disk before the third manager reads it.
    std::ofstream(file, std::ios::trunc) << "<Settings><broken";
    auto third = adopt(new PresetManager(*store, *registry));
    EXPECT_FALSE(third->loadFavorites());
    EXPECT_FALSE(third->isFavorite(preset.get()));
    std::ifstream kept(file + ".bak");
    // The backup must hold exactly the text that failed to load. The empty braces stand for the
    // iterator at the end of the stream.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "<Settings><broken");
}

// The rename controller asks the index whether the name is taken and renames the file.
TEST_F(PresetManagerTest, TheRenamerTestsNamesThroughTheIndexAndRenamesTheFile) {
    manager->setIndexingEnabled(true);
    auto bass = write("user", "", "Bass");
    auto lead = write("user", "", "Lead");
    Url url;
    bass->getUrl(url);
    // Both presets have to be in the index, because exists() answers from there and not from the
    // disk.
    manager->presetCreated(url, bass.get());
    lead->getUrl(url);
    manager->presetCreated(url, lead.get());
    PresetRenamer renamer(*manager, *bass);
    EXPECT_TRUE(renamer.exists(text("Lead")));
    EXPECT_FALSE(renamer.exists(text("Pad")));
    EXPECT_TRUE(renamer.performRename(text("Pad")));
    EXPECT_TRUE(fs::exists(path("user/Acme/Synth/Pad.preset")));
    EXPECT_FALSE(fs::exists(path("user/Acme/Synth/Bass.preset")));
    // The index followed the rename: "Pad" was free before and is taken now, without a refresh.
    EXPECT_TRUE(renamer.exists(text("Pad")));
}

}  // namespace

TEST_F(PresetManagerTest, AScannedPresetsSubFolderIsBelowItsClassFolder) {
    // The folder under the class folder, as moves and the user's folders name it; the same
    // whether the index learns of the preset by a scan or by a move.
    write("user", "Pads/Warm", "Soft");
    // The three files cover a nested sub-folder, the class folder itself and the second location.
    write("user", "", "Init");
    write("factory", "Keys", "Piano");
    manager->setIndexingEnabled(true);
    manager->refresh(true);
    // Asks the index anew on each call and returns title to sub-folder. The map sorts by title, so
    // the comparisons do not depend on the order in which presets are found.
    auto subFolders = [&] {
        std::map<std::string, std::string> found;
        const auto presets = manager->getPresets(&meta);
        EXPECT_TRUE(presets.has_value());
        // Without a result the loop runs over an empty list: the EXPECT above has noted the
        // failure, and the empty optional is not dereferenced.
        for (auto& preset : presets.value_or(std::vector<AutoPtr<IPreset>>()))
            found[toUTF8(preset->getName())] = toUTF8(PresetMetaInfo::getText(*preset->getMetaInfo(),
                                                                               PresetMetaInfo::kPresetSubFolder));
        return found;
    };
    EXPECT_EQ(subFolders(), (std::map<std::string, std::string>{{"Init", ""}, {"Piano", "Keys"}, {"Soft", "Pads/Warm"}}));
    Url url;
    url.fromPosixPath(path("user/Acme/Synth/Init.preset").c_str(), IUrl::kFile);
    auto init = AutoPtr<IPreset>::adopt(manager->openPreset(url));
    ASSERT_TRUE(manager->movePreset(init.get(), text("Pads")));
    manager->refresh(true);
    // Only "Init" changes, from the class folder to "Pads". The refresh after the move has to
    // arrive at the same sub-folder the move used.
    EXPECT_EQ(subFolders(), (std::map<std::string, std::string>{{"Init", "Pads"}, {"Piano", "Keys"}, {"Soft", "Pads/Warm"}}));
}
