// Preset nodes over the preset system on a temporary content folder: the order of presets,
// folders and favourites (a strict weak order), the container's folders from sub folders (raw
// names checked segment by segment), the manager's signals, favourites, deleting and renaming.
#include "browser_fakes.h"
#include "scoped_variable.h"
#include "temporary_folder.h"

#include "quorix/browser/presetbrowser.h"
#include "quorix/browser/presetnode.h"
#include "quorix/browser/presetpane.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/metaclass.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/message.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/datastore.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/storage/storableobject.h"

#include <algorithm>
#include <filesystem>

using namespace Quorix;
using namespace Quorix::Test;

namespace preset_nodes_test {

namespace fs = std::filesystem;

// The least content a preset file can store: four bytes that are written and never looked at
// again. The tests need a file that exists and carries meta information; what its content holds
// plays no part.
class PresetBlob : public Unknown, public IStorable {
public:
    // Retain and release go to Unknown, so that the object has one reference count although it is
    // also reached through IStorable.
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    // A stream that takes fewer than four bytes makes save answer false, so a short write does not
    // pass for a stored preset.
    bool save(IStream& stream) const override { return stream.write("blob", 4) == 4; }
    // Nothing is read from the stream, so loading works with whatever content the file has.
    bool load(IStream&) override { return true; }
};

// A preset file that counts as write-protected.
class WriteProtectedPreset : public PresetFile {
public:
    explicit WriteProtectedPreset(const IUrl& url) : PresetFile(url, nullptr) {}
    // The protection comes from this override and not from file permissions, so it holds for
    // whichever user runs the tests. The file at the same location can still be written by a plain
    // PresetFile.
    bool isReadOnly() override { return true; }
};

// Returns a std::string because the converted text belongs to a temporary that is gone at the end
// of the statement; a returned pointer into it would dangle.
std::string utf8Of(const String& value) {
    return MutableCString(value, Encoding::kUTF8).text();
}

// The titles of a folder's children, folders with their content in brackets.
std::string outline(FolderNode& folder) {
    // The array owns the nodes it is filled with and gives them up on return. Callers that need
    // nodes afterwards fetch them themselves.
    ObjectArray nodes;
    nodes.setOwnsObjects(true);
    // Mode 3 lists folders and presets alike, where mode 1 lists folders alone. The call also
    // makes a container build its content, so a test's first outline fixes the state that later
    // signals have to change.
    folder.getSubNodes(nodes, 3);
    std::string line;
    for (Object* object : nodes) {
        auto* node = dynamic_cast<BrowserNode*>(object);
        if (!line.empty())
            line += ", ";
        line += utf8Of(node->title);
        // Brackets are written even for an empty folder, which keeps it apart from a preset of the
        // same title. A folder Leads holding Saw, beside an empty Mine, gives "Leads[Saw],
        // Mine[]".
        if (auto* sub = dynamic_cast<FolderNode*>(node))
            line += "[" + outline(*sub) + "]";
    }
    // A folder without children gives an empty string, which is why the caller sees "Mine[]" with
    // nothing between the brackets.
    return line;
}

// A preset system of its own on a temporary folder: the user location and a factory location.
class PresetTreeTest : public ::testing::Test {
protected:
    // Declared first because the next member's initialiser reads its path. Members are destroyed
    // in reverse order, so the folder also outlasts the store and the manager that work in it.
    TemporaryFolder folder{"preset-nodes"};
    // Points the data folder of the environment into the temporary folder, so that a run neither
    // reads nor changes the data of the user who starts it.
    ScopedVariable data{"XDG_DATA_HOME", folder.path + "/data"};
    AutoPtr<DataStore> store;
    AutoPtr<PresetFileRegistry> registry = adopt(new PresetFileRegistry);
    // A plain pointer: the fixture keeps no reference of its own and uses it in SetUp alone, up to
    // the point where the registry receives it.
    DefaultPresetHandler* handler = new DefaultPresetHandler;
    AutoPtr<PresetManager> manager;
    AutoPtr<Attributes> meta = adopt(new Attributes);
    // What each node is constructed with. SetUp fills it, as the manager does not exist before
    // then; a node made with the empty structure would have no manager to ask.
    PresetSystem system;
    AutoPtr<RecordingBrowser> browser = adopt(new RecordingBrowser("Presets"));

    // Builds the parts in the order in which they need each other: the store and the registry
    // first, then the manager, which is constructed from both, and last the structure that the
    // nodes get. A derived fixture has to run this before it uses system.
    void SetUp() override {
        Url location;
        location.fromPosixPath((folder.path + "/DataStore.db").c_str(), IUrl::kFile);
        store = adopt(new DataStore(location));
        Url user;
        user.fromPosixPath((folder.path + "/user/").c_str(), IUrl::kFolder);
        handler->setUserLocation(user);
        Url factory;
        factory.fromPosixPath((folder.path + "/factory/").c_str(), IUrl::kFolder);
        handler->addLocation(factory);
        // Both locations are set before the registry gets the handler, so it never works with a
        // handler that knows no place to look.
        registry->addHandler(handler, true);
        manager = adopt(new PresetManager(*store, *registry));
        manager->setIndexingEnabled(true);
        // These values have to agree with the rest of the file: write() puts its files below
        // "Acme/Synth", which is this vendor and class name, and the mediator further down reports
        // the same ID. Changing one of them alone separates the presets from the container that
        // should list them.
        meta->setString(PresetMetaInfo::kClassID, text("{12345678-9ABC-DEF0-0102-030405060708}"));
        meta->setString(PresetMetaInfo::kClassVendor, text("Acme"));
        meta->setString(PresetMetaInfo::kClassName, text("Synth"));
        meta->setString(PresetMetaInfo::kClassCategory, text("Instrument"));
        system.manager = manager.get();
        system.registry = registry.get();
        // The dialog hooks are static and outlive a test, so each test starts without an answer
        // from an earlier one.
        PresetNodeDialogs::askFolderName = nullptr;
        PresetNodeDialogs::runRenameDialog = nullptr;
        // The alert service is shared by the whole process. Without the reset, shown alerts and
        // queued answers of an earlier test would count here.
        GetAlertService()->reset();
    }
    // Clearing the hooks comes first: the tests install lambdas that capture their locals by
    // reference, and those locals are gone by now. A signal delivered below must not be able to
    // call one.
    void TearDown() override {
        PresetNodeDialogs::askFolderName = nullptr;
        PresetNodeDialogs::runRenameDialog = nullptr;
        // What the manager and the browsers posted reaches them while they are alive.
        GetSignalHandler()->flush();
        // The browser goes while the manager and the registry still exist, because its nodes were
        // built on them.
        browser = nullptr;
        registry->terminate();
        // A signal that is still waiting would reach the next test, after the objects it is about
        // have been destroyed. Tests that post late have to leave nothing behind.
        EXPECT_EQ(GetSignalHandler()->countPending(), 0);
    }

    // A preset file in the class folder of a location; subFolder is also written as the raw
    // "Preset:SubFolder" unless rawSubFolder is given.
    AutoPtr<PresetFile> write(const char* root, const char* subFolder, const char* title,
                              const char* rawSubFolder = nullptr, const char* category = "Instrument") {
        // For root "user", sub folder "Leads" and title "Saw" the file becomes
        // user/Acme/Synth/Leads/Saw.preset below the temporary folder. An empty subFolder puts it
        // straight into the class folder.
        std::string path = folder.path + "/" + root + "/Acme/Synth/";
        if (subFolder[0])
            path += std::string(subFolder) + "/";
        // Creates missing parents too and accepts folders that exist, so tests can write several
        // presets into one folder without preparing it.
        fs::create_directories(path);
        path += std::string(title) + ".preset";
        Url url;
        url.fromPosixPath(path.c_str(), IUrl::kFile);
        auto info = adopt(new PackageInfo);
        // The copy comes before the single strings, which replace what it brought: with "Effect"
        // as category the result keeps the ID, vendor and name of the class but not its
        // "Instrument".
        info->copyFrom(meta.get());
        info->setString(PresetMetaInfo::kClassCategory, text(category));
        info->setString(PresetMetaInfo::kDocumentTitle, text(title));
        // The raw value goes into the meta information alone; the place on disk follows subFolder.
        // This lets a test give a harmless file a raw folder such as "../../Escape". A null
        // rawSubFolder means the same as subFolder, while an empty one is taken as given.
        info->setString(PresetMetaInfo::kPresetSubFolder, text(rawSubFolder ? rawSubFolder : subFolder));
        auto preset = adopt(new PresetFile(url, info.get()));
        auto blob = adopt(new PresetBlob);
        // EXPECT and not ASSERT: the fatal macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(preset->store(static_cast<IStorable*>(blob.get())));
        return preset;
    }

    // A container in the browser's root, showing favourites.
    PresetContainerNode* addContainer(bool favorites = true) {
        // The node is handed to the browser's root, which keeps it. The returned pointer is
        // borrowed and stays good until TearDown lets the browser go.
        auto* container = new PresetContainerNode(meta.get(), text("Presets"), system);
        container->setShowFavorites(favorites);
        static_cast<FolderNode*>(browser->getRootNode())->addChild(container);
        return container;
    }

    // The location as the preset itself reports it, so that an announcement names exactly the
    // place the file was written to.
    static Url urlOf(IPreset* preset) {
        Url url;
        EXPECT_TRUE(preset->getUrl(url));
        return url;
    }

    // Goes through the manager, unlike write(), so the result is the preset as read from disk. The
    // path is relative to the temporary folder, for example "user/Acme/Synth/Bass.preset". The
    // reference that openPreset returns is taken over and released with the result.
    AutoPtr<IPreset> open(const char* relative) {
        Url url;
        url.fromPosixPath((folder.path + "/" + relative).c_str(), IUrl::kFile);
        return AutoPtr<IPreset>::adopt(manager->openPreset(url));
    }
};

// The titles are chosen so that each rule of the order decides at least once: favourites first,
// then the title "default", then folders, then the remaining presets without regard to case.
TEST_F(PresetTreeTest, FavouritesDefaultFoldersAndTitlesFormOneStrictOrder) {
    write("user", "", "default");
    // Two files whose names differ in case alone, so the temporary folder has to lie on a file
    // system that tells them apart.
    write("user", "", "Default");
    write("user", "", "Bass");
    write("user", "", "acid");
    write("user", "Leads", "Saw");
    // The files were written without the manager's knowledge. It has to read the locations before
    // a container can list them.
    manager->refresh(false);
    auto favorite = open("user/Acme/Synth/Bass.preset");
    // An empty folder string files the favourite at the top level of the favourites.
    manager->setFavorite(favorite.get(), true, String());
    PresetContainerNode* container = addContainer();
    // "acid" comes before "Bass" although capitals have the smaller codes, so case is ignored
    // here. "Default" is an ordinary title and sorts under D, after "Bass"; the lower-case
    // spelling alone stands before the folders.
    EXPECT_EQ(outline(*container), "Favorites[Bass], default, Leads[Saw], acid, Bass, Default");

    // Every pair and triple of the container's nodes under NodeOrder: irreflexive, asymmetric,
    // transitive; and a second "default" only reorders by creation.
    ObjectArray nodes;
    // Owning also covers the two nodes added below, which are created with a plain new and have no
    // other holder.
    nodes.setOwnsObjects(true);
    container->getSubNodes(nodes, 3);
    // A second node for a file that already has one: title and preset are equal, so nothing but
    // the creation order is left to tell the two apart.
    auto* secondDefault = new PresetNode(open("user/Acme/Synth/default.preset").get(), false, system);
    nodes.add(secondDefault);
    nodes.add(new PresetSortFolderNode(text("Pads")));
    for (Object* a : nodes) {
        // A node that came before itself would break the order that sorting algorithms rely on.
        EXPECT_EQ(NodeOrder::compare(*a, *a), 0);
        for (Object* b : nodes) {
            if (a == b)
                continue;
            // Swapping the arguments has to negate the answer exactly, not just turn its sign, so
            // compare must use matching values for both directions.
            EXPECT_EQ(NodeOrder::compare(*a, *b), -NodeOrder::compare(*b, *a));
            // With six nodes from the container and two added ones this tries 8 * 7 * 8 = 448
            // triples, few enough to check them all instead of picking examples.
            for (Object* c : nodes)
                if (NodeOrder::compare(*a, *b) < 0 && NodeOrder::compare(*b, *c) < 0)
                    EXPECT_LT(NodeOrder::compare(*a, *c), 0);
        }
    }
    // Sorting starts from an array whose last two entries, the second "default" and "Pads", are
    // out of place.
    sortNodes(nodes);
    std::vector<std::string> titles;
    for (Object* object : nodes)
        titles.push_back(utf8Of(static_cast<BrowserNode*>(object)->title));
    // "Pads" joins the folders behind "Leads", though it was added last and belongs to no
    // container: the order depends on the nodes alone.
    EXPECT_EQ(titles, (std::vector<std::string>{"Favorites", "default", "default", "Leads", "Pads", "acid", "Bass",
                                                "Default"}));
}

// The table pairs titles with raw sub folders as a foreign file may carry them. Each raw path is
// split at the slashes, unusable segments are dropped one at a time, and what is left forms the
// folders.
TEST_F(PresetTreeTest, SubFoldersBecomeFoldersSegmentBySegment) {
    const struct {
        const char* title;
        const char* rawSubFolder;
    } presets[] = {
        {"Plain", ""},
        {"Warm", "Leads/Warm"},
        {"Lead", "Leads"},
        {"Lower", "leads"},                 // the folder of another case is found
        {"Escape", "../../Escape"},         // no segment leaves the container
        {"Dots", "Leads/./../Warm/"},       // "." and ".." are no folders
        {"Slashes", "//Pads///Soft//"},     // empty segments are skipped
        {"Control", "Bad\\Name/Pads"},     // a backslash makes a segment unusable
        {"Spaces", "   /Pads"},             // only spaces: unusable
    };
    // A folder of the user's makes the container show something before the first preset exists.
    manager->addSubFolder(*meta, text("Empty"));
    PresetContainerNode* container = addContainer(false);
    // Listing the container now builds its content while there is no preset file, so whatever
    // appears below has come through presetCreated.
    ASSERT_EQ(outline(*container), "Empty[]");
    // The raw sub folders as the files give them, announced one by one.
    for (const auto& preset : presets) {
        // All these files lie in the class folder itself. The folders in the tree therefore come
        // from the raw value and not from the disk.
        auto written = write("user", "", preset.title, preset.rawSubFolder);
        manager->presetCreated(urlOf(written.get()), written.get());
    }
    // Traced: "Leads/./../Warm/" leaves Leads and Warm, so Dots joins Warm there.
    // "//Pads///Soft//" leaves Pads and Soft. The backslash segment and the one of spaces are
    // dropped, which puts Control and Spaces directly into Pads. "../../Escape" leaves Escape at
    // the top level.
    EXPECT_EQ(outline(*container),
              "Empty[], Escape[Escape], Leads[Warm[Dots, Warm], Lead, Lower], Pads[Soft[Slashes], Control, Spaces], Plain");
    EXPECT_NE(container->findFolder(text("Leads/Warm")), nullptr);
    // Looking up a folder is stricter than placing a preset: the preset with "leads" went into
    // "Leads", yet findFolder does not find it under that spelling.
    EXPECT_EQ(container->findFolder(text("leads")), nullptr) << "sort names match exactly";

    // The sorter itself: a preset node gives its checked path, other nodes none.
    PresetNodeSorter sorter;
    // Writes the same file once more to get a preset object, since the one from the loop is gone.
    auto escape = write("user", "", "Escape", "../../Escape");
    auto node = adopt(new PresetNode(escape.get(), false, system));
    String path;
    // The two ".." segments are dropped here already, so callers of getSortPath receive a path
    // they can split without checking it again.
    EXPECT_TRUE(sorter.getSortPath(path, node.get()));
    EXPECT_EQ(utf8Of(path), "Escape");
    auto other = adopt(new BrowserNode(text("x")));
    // False means that the sorter has no say about this node, which is different from an empty
    // path for the top level.
    EXPECT_FALSE(sorter.getSortPath(path, other.get()));
    auto empty = adopt(new PresetNode);
    path = text("unchanged");
    // A preset node without a preset still counts as sortable, but the string is left as it was
    // passed in. A caller must not reuse a path from the node before.
    EXPECT_TRUE(sorter.getSortPath(path, empty.get()));
    EXPECT_EQ(utf8Of(path), "unchanged");
}

// The content is built once and then changed by signals alone. Two kinds of folder meet here:
// automatic ones that exist because a preset lies in them, and those the user added.
TEST_F(PresetTreeTest, TheTreeFollowsTheManagersSignals) {
    // The sub folder is given on disk and in the meta information alike, which makes Leads and
    // Warm automatic folders.
    auto warm = write("user", "Leads/Warm", "Warm");
    write("user", "", "Init");
    manager->refresh(false);
    // "Mine" holds no preset and is shown because the manager has it on record.
    manager->addSubFolder(*meta, text("Mine"));
    PresetContainerNode* container = addContainer(false);
    ASSERT_EQ(outline(*container), "Leads[Warm[Warm]], Mine[], Init");

    // A new preset of the class appears in its folder; one of another category does not.
    auto pad = write("user", "Mine", "Pad");
    manager->presetCreated(urlOf(pad.get()), pad.get());
    // Its class ID, vendor and name are those of the container's class; the category alone keeps
    // it out of the tree.
    auto foreign = write("user", "", "Foreign", nullptr, "Effect");
    manager->presetCreated(urlOf(foreign.get()), foreign.get());
    EXPECT_EQ(outline(*container), "Leads[Warm[Warm]], Mine[Pad], Init");

    // Removed: the automatic folders go with their last preset, the user's folder stays.
    auto opened = open("user/Acme/Synth/Leads/Warm/Warm.preset");
    ASSERT_NE(opened, nullptr);
    // The test deletes no file. The tree has to change on the announcement and must not wait until
    // the file is seen to be missing.
    manager->presetRemoved(urlOf(warm.get()), opened.get());
    auto openedPad = open("user/Acme/Synth/Mine/Pad.preset");
    manager->presetRemoved(urlOf(pad.get()), openedPad.get());
    // Warm was the only preset below Leads/Warm, so both folders went with it. Mine lost its only
    // preset as well and stays, because the user made it.
    EXPECT_EQ(outline(*container), "Mine[], Init");

    // Folders added and removed through the manager.
    manager->addSubFolder(*meta, text("Keys/Soft"));
    EXPECT_NE(container->findFolder(text("Keys/Soft")), nullptr);
    manager->removeSubFolder(*meta, text("Mine"));
    EXPECT_EQ(container->findFolder(text("Mine")), nullptr);
}

// A favourite is shown twice, once below Favorites in the folder chosen for it and once at its
// ordinary place. The two folder structures are independent of each other.
TEST_F(PresetTreeTest, FavouritesSitOnTopInTheirFolders) {
    auto warm = write("user", "", "Warm");
    write("user", "", "default");
    write("user", "Pads", "Soft");
    manager->refresh(false);
    auto opened = open("user/Acme/Synth/Warm.preset");
    manager->addFavoriteFolder(*meta, text("Empty"));
    // Neither Leads nor Leads/Warm was added as a favourite folder before; filing a favourite
    // there is enough for both to appear.
    manager->setFavorite(opened.get(), true, text("Leads/Warm"));
    PresetContainerNode* container = addContainer();
    // Empty is shown without content because it was added by hand, in the same way as the user's
    // preset folders.
    EXPECT_EQ(outline(*container), "Favorites[Empty[], Leads[Warm[Warm]]], default, Pads[Soft], Warm");

    // A raw favourite folder with ".." stays inside the favourites.
    manager->setFavorite(opened.get(), true, text("../Out"));
    container->refresh();
    // The ".." segment is dropped for display and Out stands directly below Favorites. Leads is no
    // longer shown, as nothing lies in it.
    EXPECT_EQ(outline(*container), "Favorites[Empty[], Out[Warm]], default, Pads[Soft], Warm");

    // Without favourites the folder goes after the change is announced.
    manager->setFavorite(opened.get(), false, String());
    manager->removeFavoriteFolder(*meta, text("Empty"));
    manager->removeFavoriteFolder(*meta, text("Leads"));
    // The manager keeps favourite folders under the raw path it was given. "../Out" therefore has
    // to be removed from its raw top segment "..", not under the name the tree shows.
    manager->removeFavoriteFolder(*meta, text(".."));
    GetSignalHandler()->flush();
    // Asserted before the tree is looked at: a folder left on record would rightly keep Favorites
    // visible and make the next check fail for a reason outside the container.
    ASSERT_FALSE(manager->hasFavoriteFolder(*meta, String()));
    EXPECT_EQ(outline(*container), "default, Pads[Soft], Warm");
}

// The focused node decides the direction for the whole selection, so a mixed selection ends in one
// state instead of each preset flipping on its own.
TEST_F(PresetTreeTest, SetFavoriteTogglesTheWholeSelection) {
    write("user", "", "One");
    write("user", "", "Two");
    manager->refresh(false);
    PresetContainerNode* container = addContainer();
    ObjectArray nodes;
    // The array holds the nodes itself, so one and two remain usable when a changed favourite
    // makes the container rebuild its children.
    nodes.setOwnsObjects(true);
    container->getSubNodes(nodes, 3);
    // Two nodes and no Favorites folder, although favourites are enabled: it is shown once there
    // is something in it.
    ASSERT_EQ(nodes.count(), 2);
    auto* one = static_cast<PresetNode*>(nodes.at(0));
    auto* two = static_cast<PresetNode*>(nodes.at(1));
    manager->setFavorite(one->getPreset(), true, String());

    // Not set to own its objects, because the nodes belong to the array above and would otherwise
    // be released twice.
    ObjectArray selection;
    selection.add(one);
    selection.add(two);
    CommandMsg check(CString("Browser"), CString("Set Favorite"));
    check.flags = CommandMsg::kCheckOnly;
    // A check answers whether the command is available, as a menu needs to know, and must not
    // change anything. The next line confirms that the mark is still there.
    EXPECT_TRUE(one->interpretCommand(check, &selection));
    EXPECT_TRUE(manager->isFavorite(one->getPreset()));
    // The focused node is a favourite: both lose the mark.
    EXPECT_TRUE(one->interpretCommand(CommandMsg(CString("Browser"), CString("Set Favorite")), &selection));
    EXPECT_FALSE(manager->isFavorite(one->getPreset()));
    EXPECT_FALSE(manager->isFavorite(two->getPreset()));
    selection.removeAll();

    // Outside a container that shows favourites the command is a file node's (none).
    auto loose = adopt(new PresetNode(one->getPreset(), false, system));
    EXPECT_FALSE(loose->interpretCommand(CommandMsg(CString("Browser"), CString("Set Favorite")), nullptr));
}

// A NodeCommand carries the nodes still to be deleted in pending and the ones done in removals.
// The node asked first handles the presets among the pending nodes, and the counts tell what it
// left for others.
TEST_F(PresetTreeTest, DeletingPresetsAsksWithTwentyNamesAndKeepsTheProtectedOnes) {
    std::vector<AutoPtr<PresetNode>> nodes;
    // Twenty-five presets, five more than the question lists by name, so the shortened list is
    // reached.
    for (int32 i = 1; i <= 25; i++) {
        auto preset = write("user", "", ("P" + std::to_string(i)).c_str());
        nodes.push_back(adopt(new PresetNode(preset.get(), false, system)));
    }
    auto written = write("factory", "", "Factory");
    // Built on the location of an existing file, so that the refusal cannot come from a missing
    // one.
    auto factory = adopt(new WriteProtectedPreset(urlOf(written.get())));
    auto protectedNode = adopt(new PresetNode(factory->asPreset(), false, system));
    IAlertService* alerts = GetAlertService();

    auto command = adopt(new NodeCommand(*browser->getListModel(), nullptr));
    for (auto& node : nodes)
        command->pending.add(node.get());
    // With checkOnly the answer is given without any question to the user, hence no alert has been
    // shown yet.
    command->checkOnly = true;
    EXPECT_TRUE(nodes[0]->deleteNodes(*command));
    EXPECT_EQ(alerts->countShown(), 0);
    command->checkOnly = false;
    // The answer has to be queued before the call, as the question is asked and answered while
    // deleteNodes runs.
    alerts->queueAnswer(IAlertService::kNo);
    // True although nothing gets deleted: the request was dealt with, and the user's refusal
    // counts as dealing with it.
    EXPECT_TRUE(nodes[0]->deleteNodes(*command));
    ASSERT_EQ(alerts->countShown(), 1);
    String shown;
    int32 type = 0;
    ASSERT_TRUE(alerts->getShown(shown, type, 0));
    std::string names;
    // Builds "P1" to "P20" with line breaks between them and none at the end; the break in front
    // of the dots is added in the check. P21 to P25 are covered by those dots.
    for (int32 i = 1; i <= 20; i++)
        names += "P" + std::to_string(i) + (i < 20 ? "\n" : "");
    EXPECT_NE(utf8Of(shown).find(names + "\n..."), std::string::npos) << utf8Of(shown);
    EXPECT_EQ(command->pending.count(), 0) << "declined: no other node deletes them";
    // No removal may be reported for a declined deletion, since the nodes in that list are the
    // ones treated as gone.
    EXPECT_EQ(command->removals.count(), 0);
    for (int32 i = 1; i <= 25; i++)
        EXPECT_TRUE(fs::exists(folder.path + "/user/Acme/Synth/P" + std::to_string(i) + ".preset"));

    // Agreed for one: its file goes to the trash; a write-protected preset is not handled.
    auto one = adopt(new NodeCommand(*browser->getListModel(), nullptr));
    one->pending.add(nodes[0].get());
    one->pending.add(protectedNode.get());
    alerts->queueAnswer(IAlertService::kYes);
    // One deletable and one protected preset are pending. The answer is true because at least one
    // of them was handled.
    EXPECT_TRUE(nodes[0]->deleteNodes(*one));
    EXPECT_EQ(one->removals.count(), 1);
    // The protected node is the one left, still open to some other handler. Taking it out without
    // deleting it would make the request look complete.
    EXPECT_EQ(one->pending.count(), 1);
    EXPECT_FALSE(fs::exists(folder.path + "/user/Acme/Synth/P1.preset"));
    auto onlyProtected = adopt(new NodeCommand(*browser->getListModel(), nullptr));
    onlyProtected->pending.add(protectedNode.get());
    // With nothing it can delete the node answers false. No alert answer is queued here, because
    // no question is expected.
    EXPECT_FALSE(protectedNode->deleteNodes(*onlyProtected));

    // The menu of a write-protected preset offers no rename and no delete.
    auto menu = AutoPtr<IContextMenu>::adopt(CreateContextMenu(nullptr));
    protectedNode->appendContextMenu(*menu, nullptr);
    for (int32 i = 0; i < menu->countItems(); i++) {
        ContextMenuItem item;
        menu->getItem(item, i);
        EXPECT_NE(utf8Of(item.title), "Rename Preset");
        EXPECT_NE(utf8Of(item.title), "Delete Preset");
    }
    // Leaving the entry out of the menu is not enough, as a key command could still send it. The
    // node refuses the command as well.
    EXPECT_FALSE(protectedNode->interpretCommand(CommandMsg(CString("Presets"), CString("Rename")), nullptr));
}

// A refused name leads back to the dialog within the same command, so one interpretCommand call
// consumes all three answers.
TEST_F(PresetTreeTest, RenamingAPresetRefusesTakenAndUnusableNames) {
    write("user", "", "Old");
    write("user", "", "Taken");
    manager->refresh(false);
    PresetContainerNode* container = addContainer(false);
    ObjectArray nodes;
    nodes.setOwnsObjects(true);
    container->getSubNodes(nodes, 3);
    // "Old" sorts before "Taken", which makes it the first node; the next line guards this choice.
    auto* old = static_cast<PresetNode*>(nodes.at(0));
    ASSERT_EQ(utf8Of(old->title), "Old");

    // The dialog is answered in turn: a taken name, a path, then a free name.
    std::vector<std::string> answers{"Taken", "../Out", "New"};
    size_t asked = 0;
    PresetNodeDialogs::runRenameDialog = [&](Renamer& renamer, const String&) {
        // Once the answers are used up the dialog counts as cancelled. A rename that kept asking
        // would otherwise never end and hang the run.
        if (asked >= answers.size())
            return 0;
        renamer.setNameText(text(answers[asked++].c_str()));
        return 1;
    };
    EXPECT_TRUE(old->interpretCommand(CommandMsg(CString("Presets"), CString("Rename")), nullptr));
    // Two refused names and one accepted make three dialogs. A smaller number would mean that a
    // bad name had ended the command or had been accepted.
    EXPECT_EQ(asked, 3u);
    EXPECT_TRUE(fs::exists(folder.path + "/user/Acme/Synth/New.preset"));
    EXPECT_TRUE(fs::exists(folder.path + "/user/Acme/Synth/Taken.preset"));
    EXPECT_FALSE(fs::exists(folder.path + "/user/Acme/Synth/Old.preset"));
    // The place where "../Out" would have ended up: one level above the class folder
    // user/Acme/Synth.
    EXPECT_FALSE(fs::exists(folder.path + "/user/Acme/Out.preset"));
    // The container has not been refreshed by the test, so the new title arrived through the
    // manager.
    EXPECT_EQ(outline(*container), "New, Taken");
}

// One row has a usable name and three do not. Each asks for a folder below Leads, and the list
// kept by the manager shows at the end what was really made.
TEST_F(PresetTreeTest, NewFoldersTakeOnlyUsableNames) {
    write("user", "Leads", "Saw");
    manager->refresh(false);
    PresetContainerNode* container = addContainer();
    ASSERT_EQ(outline(*container), "Leads[Saw]");
    // The field typed is what the user enters, path the folder expected in the manager, counted
    // from the container and not from Leads.
    const struct {
        const char* typed;
        bool made;
        const char* path;
    } cases[] = {
        {"Warm", true, "Leads/Warm"},
        {"..", false, ""},
        {"a/b", false, ""},
        {"", false, ""},
    };
    for (const auto& test : cases) {
        // An added folder rebuilds the container: the folder is looked up each time.
        auto* leads = dynamic_cast<PresetSortFolderNode*>(container->findFolder(text("Leads")));
        ASSERT_NE(leads, nullptr);
        PresetNodeDialogs::askFolderName = [&](String& name) {
            // The dialog is opened with a suggestion in the string, and the answer overwrites it
            // in place.
            EXPECT_EQ(utf8Of(name), "NewFolder");
            name = text(test.typed);
            return true;
        };
        // True for the refused names too: the command has been carried out as far as it goes, even
        // if no folder came of it.
        EXPECT_TRUE(leads->newFolder(false)) << test.typed;
        if (test.made)
            EXPECT_TRUE(manager->hasSubFolder(*meta, text(test.path)));
    }
    // Asks for the folders on record. Leads is missing from the list because it exists through its
    // preset alone and was never added.
    const auto folders = manager->getSubFolders(*meta);
    std::vector<std::string> paths;
    for (const String& path : folders)
        paths.push_back(utf8Of(path));
    EXPECT_EQ(paths, std::vector<std::string>{"Leads/Warm"});
    // Warm is empty and still shown, as it was added by the user, and it stands before Saw because
    // folders precede presets.
    EXPECT_EQ(outline(*container), "Leads[Warm[], Saw]");
    auto orphan = adopt(new PresetSortFolderNode(text("Orphan")));
    // A folder finds the class and the manager through the container above it. With no parent
    // there is nothing to add a folder to, and the call answers false.
    EXPECT_FALSE(orphan->newFolder(true)) << "without a container";
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// The target's mediator: counts the restores.
class CountingMediator : public Object, public IPresetMediator {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetMediator)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    bool getPresetMetaInfo(IAttributeList& target) override {
        // The same ID, name, vendor and category as in the fixture's meta, so a browser that takes
        // its class from this mediator lists the files made by write().
        target.setAttribute(PresetMetaInfo::kClassID, Variant(text("{12345678-9ABC-DEF0-0102-030405060708}")));
        target.setAttribute(PresetMetaInfo::kClassName, Variant(text("Synth")));
        target.setAttribute(PresetMetaInfo::kClassVendor, Variant(text("Acme")));
        target.setAttribute(PresetMetaInfo::kClassCategory, Variant(text("Instrument")));
        return true;
    }
    IUnknown* getPresetTarget() override { return blob; }
    String getPresetMimeType() override { return String(); }
    String getDefaultPresetName(bool) override { return text("Init"); }
    bool storePreset(IPreset& preset) override { return preset.store(blob); }
    bool restorePreset(const IPreset& preset) override {
        // Records the names in the order of the calls, so that tests can see a preset restored
        // twice or in the wrong order. The cast is needed because getName is not a const method.
        restored.push_back(utf8Of(const_cast<IPreset&>(preset).getName()));
        return true;
    }

    // Has to stand before blob, whose initialiser reads it; members are initialised in the order
    // of their declaration.
    AutoPtr<PresetBlob> blobObject = adopt(new PresetBlob);
    // Borrowed from blobObject, which keeps the content alive as long as the mediator itself.
    IUnknown* blob = static_cast<IStorable*>(blobObject.get());
    std::vector<std::string> restored;
};

// Adds a component with its mediator and, on demand, a browser to the preset system. A command
// given to the browser reaches the preset through the component, and the mediator's list shows
// what was restored.
class PresetBrowserTest : public PresetTreeTest {
protected:
    AutoPtr<CountingMediator> mediator = adopt(new CountingMediator);
    AutoPtr<PresetComponent> component = adopt(new PresetComponent);
    // Empty until makeBrowser() is called, so that a test can write presets or exchange the
    // component before the browser builds its content.
    AutoPtr<PresetBrowser> presetBrowser;
    AutoPtr<RecordingItemView> treeView = adopt(new RecordingItemView);

    void SetUp() override {
        // The base comes first because it fills system, which the component is given here.
        PresetTreeTest::SetUp();
        component->setPresetSystem(system);
        component->setMediator(mediator.get());
    }
    // The reverse of the setup: signals are delivered while the browser is alive, then the browser
    // goes, and the base takes down the rest. The base expects an empty signal queue at its end.
    void TearDown() override {
        GetSignalHandler()->flush();
        presetBrowser = nullptr;
        PresetTreeTest::TearDown();
    }
    // Uses the component as it is at the time of the call. A second call replaces the browser of
    // the first, so references from earlier calls must not be used afterwards.
    PresetBrowser& makeBrowser() {
        presetBrowser = adopt(new PresetBrowser(component.get()));
        // The view is attached to the model and knows it in turn, so the browser finds a view to
        // work with, though nothing is drawn.
        presetBrowser->getTreeModel()->attachView(treeView.get());
        treeView->model = presetBrowser->getTreeModel();
        presetBrowser->setViewFocused(true);
        return *presetBrowser;
    }
    // Looks the parameter up by name, the way a form refers to it. A missing one is reported once
    // and then yields the text of an empty value, so the test goes on.
    std::string paramText(const char* name) {
        IParameter* parameter = presetBrowser->getParameters().findParameter(CString(name));
        EXPECT_NE(parameter, nullptr) << name;
        return utf8Of(valueOf(parameter).asString());
    }
    static Variant valueOf(IParameter* parameter) {
        Variant value;
        // A null parameter gives an empty Variant and does not crash, which paramText relies on
        // after its failed expectation.
        if (parameter)
            parameter->getValue(value);
        return value;
    }
    std::string focused() {
        BrowserNode* node = presetBrowser->getFocusNode();
        // The dash stands for no focused node and so differs from a node with an empty title.
        return node ? utf8Of(node->title) : "-";
    }
};

// The preset's texts use the tags from 200 and the parameters of the base browser those from 100.
// Were the two to share a tag, writing a preset name could change the zoom.
TEST_F(PresetBrowserTest, ItsParametersHaveTagsOfTheirOwn) {
    PresetBrowser& browserUnderTest = makeBrowser();
    ParamContainer& parameters = browserUnderTest.getParameters();
    const struct {
        const char* name;
        int32 tag;
    } table[] = {
        {"presetName", 200}, {"className", 201}, {"creator", 202},
        {"browserStates", 100}, {"itemZoom", 101}, {"showThumbnails", 102},
    };
    for (const auto& entry : table) {
        // Found by tag and compared by name: if two parameters had the same tag, one of the rows
        // would meet the wrong name.
        IParameter* parameter = parameters.getParameterByTag(entry.tag);
        ASSERT_NE(parameter, nullptr) << entry.name;
        EXPECT_EQ(std::string(parameter->getName().text()), entry.name);
    }
    // The preset's texts leave the tabs, zoom and thumbnails as they were.
    const Variant zoom = valueOf(parameters.getParameterByTag(Browser::kItemZoom));
    const Variant thumbnails = valueOf(parameters.getParameterByTag(Browser::kShowThumbnails));
    const int32 tabs = int32(browserUnderTest.getStates().count());
    auto preset = write("user", "", "Warm");
    browserUnderTest.setCurrentPreset(preset.get());
    EXPECT_EQ(paramText("presetName"), "Warm");
    EXPECT_EQ(paramText("className"), "Synth");
    EXPECT_EQ(valueOf(parameters.getParameterByTag(Browser::kItemZoom)).asFloat(), zoom.asFloat());
    EXPECT_EQ(valueOf(parameters.getParameterByTag(Browser::kShowThumbnails)).asInt(), thumbnails.asInt());
    EXPECT_EQ(int32(browserUnderTest.getStates().count()), tabs);
    // Null clears the three texts; otherwise the name of the last preset would remain on show
    // without a preset behind it.
    browserUnderTest.setCurrentPreset(nullptr);
    for (const char* name : {"presetName", "className", "creator"})
        EXPECT_EQ(paramText(name), "") << name;

    // A copy has content of its own and the same parameters.
    auto copied = AutoPtr<Object>::adopt(browserUnderTest.clone());
    auto* copy = dynamic_cast<PresetBrowser*>(copied.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getContainer(), nullptr);
    // Different containers but the same component: the copy works on the same presets and keeps a
    // tree of its own, so that focus and open folders do not mix.
    EXPECT_NE(copy->getContainer(), browserUnderTest.getContainer());
    EXPECT_EQ(copy->getPresetComponent(), component.get());
    // The selection is not copied, even where the original would have one.
    EXPECT_EQ(copy->getSelected(), nullptr);
    ASSERT_NE(copy->getParameters().getParameterByTag(PresetBrowser::kPresetName), nullptr);
    EXPECT_EQ(std::string(copy->getParameters().getParameterByTag(PresetBrowser::kPresetName)->getName().text()),
              "presetName");

    // Made by its class name, as forms make it: without a component and without content.
    MetaClass* record = ClassRegistry::instance().findClass("PresetBrowser");
    ASSERT_NE(record, nullptr);
    auto made = AutoPtr<Object>::adopt(record->createObject());
    auto* byName = dynamic_cast<PresetBrowser*>(made.get());
    ASSERT_NE(byName, nullptr);
    // Without a component there is no class to list. The object has to be usable in this state,
    // since a form can give it a component at the earliest after creation.
    EXPECT_EQ(byName->getContainer(), nullptr);
    EXPECT_FALSE(byName->hasOption(Browser::kTreeAndList));
}

TEST_F(PresetBrowserTest, TheFirstPresetReplacesNoPresetsAndTheLastBringsItBack) {
    PresetBrowser& browserUnderTest = makeBrowser();
    PresetBrowserContainer* container = browserUnderTest.getContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(outline(*container), "(no presets)");
    auto first = write("user", "", "First");
    manager->presetCreated(urlOf(first.get()), first.get());
    EXPECT_EQ(outline(*container), "First");
    // A preset of another class is not shown.
    auto other = write("user", "", "Other", nullptr, "Effect");
    // Changed after the file was stored, so the file still holds the first ID. The preset object
    // passed to presetCreated carries the new one and, in addition, the category Effect.
    other->getMetaInfo()->setAttribute(PresetMetaInfo::kClassID, Variant(text("{87654321-9ABC-DEF0-0102-030405060708}")));
    manager->presetCreated(urlOf(other.get()), other.get());
    EXPECT_EQ(outline(*container), "First");
    manager->presetRemoved(urlOf(first.get()), first.get());
    EXPECT_EQ(outline(*container), "(no presets)");
}

// Next and Previous move the focus through the presets of the tree and restore the one they arrive
// at. The mediator's list therefore has to match the focus steps one to one.
TEST_F(PresetBrowserTest, NextAndPreviousRestoreEachPresetOnce) {
    for (const char* title : {"A", "B", "C"})
        write("user", "", title);
    manager->refresh(false);
    // Created after the refresh, so its first content holds the three presets already.
    PresetBrowser& browserUnderTest = makeBrowser();
    ASSERT_EQ(outline(*browserUnderTest.getContainer()), "A, B, C");

    CommandMsg next(CString("Presets"), CString("Next"));
    CommandMsg previous(CString("Presets"), CString("Previous"));
    CommandMsg check(CString("Presets"), CString("Next"), nullptr, CommandMsg::kCheckOnly);
    EXPECT_TRUE(browserUnderTest.checkCommandCategory(next));
    // The check reports that there is something to step to and restores nothing.
    EXPECT_TRUE(browserUnderTest.interpretCommand(check));
    EXPECT_TRUE(mediator->restored.empty());
    // With no preset focused yet, Next begins at the first one.
    EXPECT_TRUE(browserUnderTest.interpretCommand(next));
    EXPECT_EQ(focused(), "A");
    EXPECT_EQ(paramText("presetName"), "A");
    EXPECT_TRUE(browserUnderTest.interpretCommand(next));
    EXPECT_TRUE(browserUnderTest.interpretCommand(next));
    EXPECT_EQ(focused(), "C");
    // On the last preset: the focus stays, nothing is restored again.
    EXPECT_TRUE(browserUnderTest.interpretCommand(next));
    EXPECT_EQ(focused(), "C");
    EXPECT_TRUE(browserUnderTest.interpretCommand(previous));
    EXPECT_EQ(focused(), "B");
    // Traced: three steps give A, B and C, the fourth stays on C and adds nothing, and Previous
    // adds B.
    EXPECT_EQ(mediator->restored, (std::vector<std::string>{"A", "B", "C", "B"}));

    // The popup: the wheel restores, closing with 1 does not restore the same preset again.
    browserUnderTest.onPopupOpened();
    // A negative wheel value moves on to the next preset, here from B to C, and restores it as the
    // command would.
    browserUnderTest.onPopupWheel(-1.0f);
    EXPECT_EQ(focused(), "C");
    browserUnderTest.onPopupClosed(1);
    // The wheel added the last C. Closing would add another one if the browser did not remember
    // that C is restored already.
    EXPECT_EQ(mediator->restored, (std::vector<std::string>{"A", "B", "C", "B", "C"}));
    EXPECT_TRUE(browserUnderTest.hasSelection());
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// The pane reads a preset file by its location or takes a preset object directly. The table holds
// the expected texts and toggles for the file case and serves a second time for the cleared pane.
TEST_F(PresetTreeTest, ThePresetPaneShowsTheFactsOfLocalPresetFiles) {
    auto written = write("user", "Pads", "Warm");
    {
        // The description as the file keeps it (the creator is the one the user configured: none).
        auto info = adopt(new PackageInfo);
        info->copyFrom(written->getMetaInfo());
        info->setString(PresetMetaInfo::kDocumentDescription, text("A warm pad"));
        info->setString(PresetMetaInfo::kDocumentCreator, text("Ana"));
        // Stored at the location of the first file and so replaces it; the pane is created from
        // that location afterwards and sees the new description.
        auto rewritten = adopt(new PresetFile(urlOf(written.get()), info.get()));
        auto blob = adopt(new PresetBlob);
        ASSERT_TRUE(rewritten->store(static_cast<IStorable*>(blob.get())));
    }
    // Returns null for locations it does not take, which is why the result is asserted before use.
    auto pane = AutoPtr<PresetFileInfo>::adopt(createPresetFileInfo(urlOf(written.get()), system));
    ASSERT_NE(pane, nullptr);
    // Each toggle follows its text: "A warm pad" turns hasDescription on, while the empty type
    // description leaves hasTypeDescription off. A form can hide a line by the toggle without
    // looking at the text.
    const struct {
        const char* name;
        int32 tag;
        const char* text;  // null: a toggle
        int32 on;
    } table[] = {
        {"presetName", 100, "Warm", 0},
        {"description", 101, "A warm pad", 0},
        {"hasDescription", 102, nullptr, 1},
        {"typeDescription", 103, "", 0},
        {"hasTypeDescription", 104, nullptr, 0},
        {"className", 105, "Synth", 0},
        {"hasClassName", 106, nullptr, 1},
        {"category", 107, "Instrument", 0},
        {"creator", 108, "", 0},
        {"hasCreator", 109, nullptr, 0},
    };
    for (const auto& entry : table) {
        IParameter* parameter = pane->getParameters().getParameterByTag(entry.tag);
        ASSERT_NE(parameter, nullptr) << entry.name;
        EXPECT_EQ(std::string(parameter->getName().text()), entry.name);
        Variant value;
        parameter->getValue(value);
        if (entry.text)
            EXPECT_EQ(utf8Of(value.asString()), entry.text) << entry.name;
        else
            EXPECT_EQ(value.asInt(), entry.on) << entry.name;
    }
    // A creator that the meta information names.
    {
        auto info = adopt(new PackageInfo);
        info->copyFrom(written->getMetaInfo());
        info->setString(PresetMetaInfo::kDocumentCreator, text("Ana"));
        // This preset is never stored. The pane gets it as an object, so the creator comes from
        // its meta information and not from the file.
        auto named = adopt(new PresetFile(urlOf(written.get()), info.get()));
        pane->setPreset(named.get());
        EXPECT_EQ(utf8Of(pane->getText(PresetFileInfo::kCreator)), "Ana");
        Variant on;
        // The toggle is read as well, because setPreset has to update text and toggle together; a
        // creator without its toggle would stay hidden.
        pane->getParameters().getParameterByTag(PresetFileInfo::kHasCreator)->getValue(on);
        EXPECT_EQ(on.asInt(), 1);
    }
    // Without a preset every text is empty and every toggle off.
    pane->setPreset(nullptr);
    // Goes by tag again, so that a value left over from the preset before shows up whichever
    // parameter it belongs to.
    for (const auto& entry : table) {
        Variant value;
        pane->getParameters().getParameterByTag(entry.tag)->getValue(value);
        EXPECT_TRUE(entry.text ? value.asString().isEmpty() : value.asInt() == 0) << entry.name;
    }

    // Locations the pane does not take: the standard pane shows them.
    Url folderUrl;
    folderUrl.fromPosixPath((folder.path + "/user/Acme/Synth/Pads/").c_str(), IUrl::kFolder);
    // Stands for a location outside the local file system. The name ends in the preset extension,
    // so it cannot be refused for its type.
    Url remote(String::fromASCII("https://example.com/Warm.preset"), IUrl::kFile);
    Url missing;
    missing.fromPosixPath((folder.path + "/user/Gone.preset").c_str(), IUrl::kFile);
    Url other;
    other.fromPosixPath((folder.path + "/DataStore.db").c_str(), IUrl::kFile);
    // Four different reasons to refuse: a folder, a remote location, a file that does not exist,
    // and an existing file that is no preset.
    for (const Url* refused : {&folderUrl, &remote, &missing, &other}) {
        EXPECT_EQ(createPresetFileInfo(*refused, system), nullptr) << utf8Of(refused->getPath());
        // A new pane for each location, filled first. If it were empty, a refusal that cleared the
        // content would go unnoticed.
        auto kept = adopt(new PresetFileInfo(system));
        kept->setPreset(written.get());
        EXPECT_FALSE(kept->setFile(*refused));
        EXPECT_EQ(utf8Of(kept->getText(PresetFileInfo::kPresetName)), "Warm") << "a refused location changes nothing";
    }
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// A drop changes nothing in the tree by itself. The target asks the manager to move the file or
// the favourite, and the nodes follow the manager's signals.
TEST_F(PresetTreeTest, DroppedPresetsAndFoldersMoveThroughTheManager) {
    write("user", "", "Loose");
    write("user", "Pads", "Soft");
    manager->refresh(false);
    manager->addSubFolder(*meta, text("Keys"));
    // Opened before the favourites are set up, since marking needs the preset itself and not its
    // path.
    auto soft = open("user/Acme/Synth/Pads/Soft.preset");
    manager->setFavorite(soft.get(), true, String());
    manager->addFavoriteFolder(*meta, text("A"));
    manager->addFavoriteFolder(*meta, text("B"));
    PresetContainerNode* container = addContainer();
    ASSERT_EQ(outline(*container), "Favorites[A[], B[], Soft], Keys[], Pads[Soft], Loose");

    // Packs the dragged objects into a list such as a drop delivers. The result is a counted
    // reference; the calls below use it within one statement, at the end of which it is released.
    auto dropped = [](std::initializer_list<IUnknown*> items) {
        auto list = adopt(new UnknownList);
        for (IUnknown* item : items)
            list->add(item, true);
        return list;
    };
    // Asks the node for its interface as a drop target. The answer is borrowed, so the node has to
    // stay alive while it is used.
    auto targetOf = [](BrowserNode* node) { return queryBorrowed<IDataTarget>(node->asUnknown()); };

    // A preset node onto a preset folder: the file moves, the tree follows the manager.
    auto* keys = container->findFolder(text("Keys"));
    // Folders stand before presets, so the only preset at the top level is the last child.
    auto* loose = dynamic_cast<PresetNode*>(container->getChildren().at(container->getChildren().count() - 1));
    ASSERT_NE(loose, nullptr);
    auto keysTarget = targetOf(keys);
    ASSERT_NE(keysTarget, nullptr);
    // Without any data there is nothing to insert, and the target has to say so without touching
    // the missing objects.
    EXPECT_FALSE(keysTarget->canInsertData(nullptr, nullptr, nullptr, -1));
    EXPECT_TRUE(keysTarget->insertData(static_cast<IUnknownList*>(dropped({loose->asUnknown()}).get()), nullptr, -1));
    EXPECT_TRUE(fs::exists(folder.path + "/user/Acme/Synth/Keys/Loose.preset"));
    // The preset left the top level and appears in Keys. Soft is still a favourite and still in
    // Pads: moving one file leaves the other folders alone.
    EXPECT_EQ(outline(*container), "Favorites[A[], B[], Soft], Keys[Loose], Pads[Soft]");

    // A favourite folder onto another moves it; a preset onto a favourite folder becomes a favourite there.
    auto* favorites = dynamic_cast<PresetFavoritesNode*>(container->getChildren().at(0));
    ASSERT_NE(favorites, nullptr);
    auto* a = dynamic_cast<PresetFavoritesSortFolderNode*>(favorites->findFolder(text("A")));
    auto* b = dynamic_cast<PresetFavoritesSortFolderNode*>(favorites->findFolder(text("B")));
    ASSERT_TRUE(a && b);
    // Opened again under its new path, as the drop has moved the file into Keys.
    auto moved = open("user/Acme/Synth/Keys/Loose.preset");
    // Two kinds of item in one drop: the folder A is to become B/A, and the preset becomes a
    // favourite filed in B. It was no favourite before.
    EXPECT_TRUE(targetOf(b)->insertData(static_cast<IUnknownList*>(dropped({a->asUnknown(), static_cast<IUnknown*>(moved.get())}).get()),
                                        nullptr, -1));
    EXPECT_EQ(manager->getFavoriteFolder(moved.get()).isIdentical(text("B")), true);
    EXPECT_TRUE(manager->hasFavoriteFolder(*meta, text("B/A")));
    // A is gone from the top level, so the folder was moved and not copied.
    EXPECT_FALSE(manager->hasFavoriteFolder(*meta, text("A")));
    // Onto the favourites folder itself: the top level.
    EXPECT_TRUE(targetOf(favorites)->insertData(static_cast<IUnknownList*>(dropped({static_cast<IUnknown*>(moved.get())}).get()), nullptr, -1));
    EXPECT_TRUE(manager->getFavoriteFolder(moved.get()).isEmpty());
    EXPECT_TRUE(manager->isFavorite(moved.get()));
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// Runs the same nodes in two orders of insertion and expects one result, so the place of a node
// depends on what it is and not on when it came.
TEST_F(PresetTreeTest, PlacingGivesOneOrderWhicheverNodeCameFirst) {
    // "default" and a favourite folder each answer that they come first; the place of either
    // must not depend on which was placed first.
    auto preset = write("user", "", "default");
    for (bool folderFirst : {false, true}) {
        auto favorites = adopt(new PresetFavoritesNode(meta.get(), system));
        ASSERT_EQ(outline(*favorites), "");  // built: empty
        // In the second round A exists before the preset is placed, in the first it is made
        // afterwards.
        if (folderFirst)
            favorites->findOrCreateFolders(text("A"));
        favorites->placeNode(new PresetNode(preset.get(), false, system));
        // In the second round this finds the folder of the line above and makes no other one; a
        // duplicate would show as a second "A[]".
        favorites->findOrCreateFolders(text("A"));
        favorites->placeNode(new PresetSortFolderNode(text("zzz")));
        // "default" stands before the folder in both rounds, and "zzz", a folder too, follows A by
        // its title.
        EXPECT_EQ(outline(*favorites), "default, A[], zzz[]") << (folderFirst ? "folder first" : "preset first");
    }
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// Draws each node into a recording port and checks two separate things: the answer of drawDetail
// and the calls that reached the port.
TEST_F(PresetTreeTest, OnlyTheTitleDefaultIsDrawnInBold) {
    auto lower = write("user", "", "default");
    auto upper = write("user", "", "Default2");
    auto view = adopt(CreateView(Rect(0, 0, 200, 44)));
    Rect cell(0, 0, 200, 44);
    Font font;
    Color color{20, 20, 20};
    ItemStyle style;
    // The style points to these local objects and does not hold them, so they have to live until
    // the last drawing is done.
    style.font = &font;
    style.textColor = &color;
    style.backColor = &color;
    const int32 alignment = 0;
    // The title is compared exactly: neither "Default" nor "default " with a space at its end
    // counts. The preset's own name does not matter once the title has been changed.
    const struct {
        IPreset* preset;
        const char* title;  // the node's title, as the user may have named it
        const char* column;
        bool answer;
        const char* drawn;  // null: nothing drawn
    } cases[] = {
        {lower.get(), nullptr, "", true, "default"},
        {upper.get(), "Default", "", false, nullptr},
        {upper.get(), "default ", "", false, nullptr},
        {lower.get(), nullptr, "favorite", true, nullptr},  // no star without the mark
        {lower.get(), nullptr, "size", false, nullptr},
    };
    for (const auto& c : cases) {
        auto node = adopt(new PresetNode(c.preset, false, system));
        // Set after construction, when the node has taken its title from the preset already.
        if (c.title)
            node->title = text(c.title);
        // A new port for each case, so the number of calls starts at zero.
        auto port = adopt(CreateRecordingPort(1));
        DrawInfo info{view.get(), port.get(), &cell, &style, 0};
        // Answering true does not mean that something was drawn: for the favourite column the node
        // takes charge of the cell and leaves it empty without a mark.
        EXPECT_EQ(node->drawDetail(info, CString(c.column), alignment), c.answer) << c.column;
        if (!c.drawn) {
            EXPECT_EQ(port->countCalls(), 0) << c.column;
            continue;
        }
        ASSERT_EQ(port->countCalls(), 1);
        EXPECT_EQ(utf8Of(port->getCall(0)->text), c.drawn);
        // The mask leaves other style bits out of the comparison; bold has to be among them.
        EXPECT_EQ(port->getCall(0)->font.style & Font::kBold, uint32(Font::kBold));
        // Only the weight is changed: the size is still that of the font in the style.
        EXPECT_EQ(port->getCall(0)->font.size, font.size);
    }
    // A node without a preset still knows its kind, and the call must not need the preset to
    // answer.
    EXPECT_EQ(std::string(adopt(new PresetNode)->getKind().text()), "preset");
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// A collection of named parts at one location.
class PartsPreset : public Preset, public IPresetCollection {
public:
    // In the initialiser the inner partNames is the parameter, which hides the member of the same
    // name; its content is moved and the parameter is empty afterwards.
    PartsPreset(const char* name, std::vector<std::string> partNames) : Preset(text(name), 0), partNames(std::move(partNames)) {
        // The path need not exist, since nothing here opens the file; the location serves to
        // identify the preset.
        url.fromPosixPath("/presets/Live.multipreset", IUrl::kFile);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Preset)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetCollection)
        return Preset::queryInterface(iid, object);
    }
    bool getUrl(IUrl& out) override {
        out.assign(url);
        return true;
    }
    int32 countParts() override { return int32(partNames.size()); }
    IUnknown* getReserved() override { return nullptr; }
    IPreset* getPart(int32 index) override {
        // An index outside the list gives null, so counting up to countParts() is the valid range.
        if (index < 0 || index >= countParts())
            return nullptr;
        // A part is built from the same class with an empty list, so it has no parts itself and
        // the nesting ends here.
        auto* part = new PartsPreset(partNames[size_t(index)].c_str(), {});
        // Collection and parts share one path and differ in the parameter: "Strings", the second
        // part, gets "preset=1". Without it their locations would be equal.
        part->url.setParameters(text(("preset=" + std::to_string(index)).c_str()));
        // The reference made by new goes to the caller, who has to release it.
        return part->asPreset();
    }
    IPreset* addPart(const IAttributeList&) override { return nullptr; }
    IStream* openPartStream(const String&, int32) override { return nullptr; }

    Url url;
    std::vector<std::string> partNames;
};

// A collection behaves as a folder: it has sub nodes and is no plain node. Its parts are presets
// and appear when presets are asked for, not when folders alone are.
TEST_F(PresetTreeTest, ACollectionListsItsPartsAndIsNoPresetToSelect) {
    auto collection = adopt(new PartsPreset("Live", {"Piano", "Strings", "Drums"}));
    auto node = adopt(new PresetNode(collection->asPreset(), false, system));
    EXPECT_TRUE(node->isFolder());
    EXPECT_TRUE(node->hasSubNodes());
    EXPECT_FALSE(node->isPlainNode());
    ObjectArray folders;
    folders.setOwnsObjects(true);
    EXPECT_FALSE(node->getSubNodes(folders, 1)) << "parts are no folders";
    EXPECT_EQ(folders.count(), 0);
    ObjectArray parts;
    parts.setOwnsObjects(true);
    EXPECT_TRUE(node->getSubNodes(parts, 3));
    std::vector<std::string> titles;
    for (Object* object : parts) {
        auto* part = dynamic_cast<PresetNode*>(object);
        ASSERT_NE(part, nullptr);
        EXPECT_TRUE(part->isSubPreset());
        titles.push_back(utf8Of(part->title));
    }
    // The parts keep the order of the collection. Sorted by title, Drums would stand first.
    EXPECT_EQ(titles, (std::vector<std::string>{"Piano", "Strings", "Drums"}));

    // A plain preset has no parts.
    auto plain = adopt(new PresetNode(write("user", "", "Plain").get(), false, system));
    EXPECT_FALSE(plain->isFolder());
    EXPECT_TRUE(plain->isPlainNode());
    ObjectArray none;
    none.setOwnsObjects(true);
    EXPECT_FALSE(plain->getSubNodes(none, 3));

    // Opening: "OpenPreset" with the preset on the manager's signal; nothing without one.
    class OpenLog : public Object {
    public:
        void notify(ISubject*, const IMessage& message) override {
            // Other messages of the manager arrive here too and are skipped; the count is checked
            // before the argument is read.
            if (message.getID() == CString("OpenPreset") && message.getArgCount() == 1)
                opened.push_back(queryBorrowed<IPreset>(message.getArg(0).objectValue()).get());
        }
        // Plain pointers, meant for comparison alone. The list does not keep the presets alive.
        std::vector<IPreset*> opened;
    };
    auto log = adopt(new OpenLog);
    // Connects the log to the manager's signal by its name. It hears nothing until it is enabled.
    SignalSink sink{"Quorix.PresetManager", log->asObserver()};
    sink.enable(true);
    EXPECT_TRUE(node->open(0));
    EXPECT_FALSE(adopt(new PresetNode)->open(0));
    // Switched off before the log goes out of scope, so that no signal reaches it after that.
    sink.enable(false);
    // One entry, although open was called on two nodes: the node without a preset answered false
    // and sent nothing.
    EXPECT_EQ(log->opened, std::vector<IPreset*>{collection->asPreset()});
}

// A collection and a plain folder can take the focus but cannot be selected as a preset. The
// browser has to drop the former selection, or a command would act on a preset that is no longer
// in focus.
TEST_F(PresetBrowserTest, FocusingAFolderClearsTheSelection) {
    auto preset = write("user", "", "Warm");
    PresetBrowser& browserUnderTest = makeBrowser();
    auto presetNode = adopt(new PresetNode(preset.get(), false, system));
    // Called directly with a node that is in no tree, so the handler is tried without any view or
    // focus handling around it.
    browserUnderTest.onNodeFocused(presetNode.get(), false);
    EXPECT_EQ(browserUnderTest.getSelected(), preset->asPreset());
    EXPECT_EQ(paramText("presetName"), "Warm");
    auto collection = adopt(new PartsPreset("Live", {"Piano"}));
    auto collectionNode = adopt(new PresetNode(collection->asPreset(), false, system));
    auto folderNode = adopt(new PresetSortFolderNode(text("Pads")));
    // The casts give both entries the same type, without which the list in braces could not be
    // deduced.
    for (BrowserNode* node : {static_cast<BrowserNode*>(collectionNode.get()), static_cast<BrowserNode*>(folderNode.get())}) {
        // Selects the preset anew in each pass. Otherwise the second node would find the selection
        // cleared already and prove nothing.
        browserUnderTest.onNodeFocused(presetNode.get(), false);
        browserUnderTest.onNodeFocused(node, false);
        EXPECT_EQ(browserUnderTest.getSelected(), nullptr) << utf8Of(node->title);
        for (const char* name : {"presetName", "className", "creator"})
            EXPECT_EQ(paramText(name), "") << name;
        EXPECT_FALSE(browserUnderTest.hasSelection());
    }
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// The stock component leaves favourites off, and the browser reads this setting from its
// component, so overriding one method is enough to try the other case.
class FavouritesComponent : public PresetComponent {
public:
    bool isFavoritesEnabled() override { return true; }
};

TEST_F(PresetBrowserTest, WithFavouritesTheTreeHasAStarColumnAndTheFavouritesOnTop) {
    auto warm = write("user", "", "Warm");
    manager->refresh(false);
    manager->setFavorite(warm.get(), true, String());
    // Replaces the component from SetUp, which therefore has to be given the system and the
    // mediator again before the browser is made.
    component = adopt(new FavouritesComponent);
    component->setPresetSystem(system);
    component->setMediator(mediator.get());
    PresetBrowser& browserUnderTest = makeBrowser();
    EXPECT_TRUE(browserUnderTest.hasOption(Browser::kNoSortHeader));
    IColumnHeaderList* columns = browserUnderTest.getTreeModel()->getColumns(false);
    ASSERT_NE(columns, nullptr);
    ASSERT_EQ(columns->count(), 2);
    // The first column has an empty ID and holds the title. "favorite" is the ID under which a
    // preset node draws its star.
    const struct {
        int32 width;
        const char* id;
    } expected[] = {{200, ""}, {20, "favorite"}};
    for (int32 i = 0; i < 2; i++) {
        EXPECT_EQ(columns->getColumnWidth(i), expected[i].width);
        EXPECT_EQ(std::string(columns->getColumnID(i)->text()), expected[i].id);
    }
    EXPECT_EQ(outline(*browserUnderTest.getContainer()), "Favorites[Warm], Warm");

    // Without favourites: one column list less and no favourites folder.
    component = adopt(new PresetComponent);
    component->setPresetSystem(system);
    component->setMediator(mediator.get());
    // This call releases the first browser, so browserUnderTest and columns from above are no
    // longer valid from here on.
    PresetBrowser& plain = makeBrowser();
    // With the title alone there is nothing to divide, and the model gives no column list at all.
    EXPECT_EQ(plain.getTreeModel()->getColumns(false), nullptr);
    EXPECT_EQ(outline(*plain.getContainer()), "Warm");
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// The state is restored from the component's current preset: the browser looks for its node by
// location and puts the focus there.
TEST_F(PresetBrowserTest, RestoringTheStateFocusesTheCurrentPreset) {
    write("user", "", "A");
    write("user", "Pads", "B");
    manager->refresh(false);
    PresetBrowser& browserUnderTest = makeBrowser();
    ASSERT_EQ(outline(*browserUnderTest.getContainer()), "Pads[B], A");
    Url current;
    current.fromPosixPath((folder.path + "/user/Acme/Synth/Pads/B.preset").c_str(), IUrl::kFile);
    // This goes through the mediator and leaves an entry in its list, which the next line removes
    // so that later entries come from the browser.
    ASSERT_TRUE(component->restorePresetAt(current));
    mediator->restored.clear();
    browserUnderTest.restoreCurrentState();
    EXPECT_EQ(focused(), "B");
    EXPECT_EQ(paramText("presetName"), "B");
    EXPECT_TRUE(mediator->restored.empty()) << "focusing restores nothing";
    // From the current preset, the next one in the tree.
    EXPECT_TRUE(browserUnderTest.interpretCommand(CommandMsg(CString("Presets"), CString("Next"))));
    // The tree reads "Pads[B], A", so the next preset after B is A, outside the folder: stepping
    // follows the order shown and passes from one folder level to the other.
    EXPECT_EQ(focused(), "A");
    EXPECT_EQ(mediator->restored, std::vector<std::string>{"A"});
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// Writes each entry as its title, category and command name, so a whole menu can be compared as
// one list.
std::vector<std::string> menuLines(IContextMenu& menu) {
    std::vector<std::string> lines;
    for (int32 i = 0; i < menu.countItems(); i++) {
        ContextMenuItem item;
        menu.getItem(item, i);
        // An entry without a title is a separator and becomes a dash. A command name may contain a
        // slash itself: "Browser/Show in Explorer/Finder" is category Browser with the name "Show
        // in Explorer/Finder".
        lines.push_back(item.title.isEmpty() ? "-" : utf8Of(item.title) + " = " + item.category.text() + "/" + item.name.text());
    }
    return lines;
}

TEST_F(PresetTreeTest, MenusOfPresetsFavouritesAndFolders) {
    write("user", "Pads", "Soft");
    manager->refresh(false);
    PresetContainerNode* container = addContainer();
    ASSERT_EQ(outline(*container), "Pads[Soft]");
    auto* pads = dynamic_cast<PresetSortFolderNode*>(container->findFolder(text("Pads")));
    ASSERT_NE(pads, nullptr);
    auto* soft = dynamic_cast<PresetNode*>(pads->getChildren().at(0));
    ASSERT_NE(soft, nullptr);

    auto presetMenu = AutoPtr<IContextMenu>::adopt(CreateContextMenu(nullptr));
    soft->appendContextMenu(*presetMenu, nullptr);
    const std::vector<std::string> lines = menuLines(*presetMenu);
    // Fatal on purpose: with fewer than four lines the range taken below would run past the end of
    // the vector.
    ASSERT_GE(lines.size(), 4u);
    // The entries after the first separator are left open here; the move entries have a test of
    // their own.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"Favorite = Browser/Set Favorite", "Rename Preset = Presets/Rename",
                                        "Delete Preset = Edit/Delete", "-"}));

    auto folderMenu = AutoPtr<IContextMenu>::adopt(CreateContextMenu(nullptr));
    pads->appendContextMenu(*folderMenu, nullptr);
    EXPECT_EQ(menuLines(*folderMenu),
              (std::vector<std::string>{"New Folder... = Browser/New Folder", "Rename Folder... = Browser/Rename File",
                                        "Delete Folder... = Edit/Delete", "-",
                                        "Show in Explorer = Browser/Show in Explorer/Finder"}));
    // Sent as a check, so no file manager opens during the run. The folder node has no file itself
    // and derives its place from Soft.
    EXPECT_TRUE(pads->interpretCommand(
        CommandMsg(CString("Browser"), CString("Show in Explorer/Finder"), nullptr, CommandMsg::kCheckOnly), nullptr))
        << "its place on disk is the folder of its first preset";

    auto favorites = adopt(new PresetFavoritesNode(meta.get(), system));
    auto favoritesMenu = AutoPtr<IContextMenu>::adopt(CreateContextMenu(nullptr));
    favorites->appendContextMenu(*favoritesMenu, nullptr);
    EXPECT_EQ(menuLines(*favoritesMenu), std::vector<std::string>{"New Folder = Browser/New Folder"});
    // Favourites are kept for each class. Without the class's meta information there is nowhere to
    // add a folder, so the command is refused.
    auto inert = adopt(new PresetFavoritesNode(nullptr, system));
    EXPECT_FALSE(inert->interpretCommand(CommandMsg(CString("Browser"), CString("New Folder")), nullptr));
}

TEST_F(PresetTreeTest, RenamingAndRemovingPresetFoldersGoThroughTheManager) {
    write("user", "Pads", "Soft");
    manager->refresh(false);
    // Pads exists through its preset anyway. Adding it puts it on record too, so the checks below
    // can see the record move to the new name and not just the file.
    manager->addSubFolder(*meta, text("Pads"));
    manager->addSubFolder(*meta, text("Keys"));
    PresetContainerNode* container = addContainer(false);
    ASSERT_EQ(outline(*container), "Keys[], Pads[Soft]");

    // A taken name and an unusable one are asked again; then the folder is renamed.
    std::vector<std::string> answers{"Keys", "a/b", "Warm"};
    size_t asked = 0;
    PresetNodeDialogs::runRenameDialog = [&](Renamer& renamer, const String&) {
        // As with presets, running out of answers cancels the dialog and keeps a faulty loop from
        // asking for ever.
        if (asked >= answers.size())
            return 0;
        renamer.setNameText(text(answers[asked++].c_str()));
        return 1;
    };
    auto* pads = dynamic_cast<PresetSortFolderNode*>(container->findFolder(text("Pads")));
    ASSERT_NE(pads, nullptr);
    EXPECT_TRUE(pads->interpretCommand(CommandMsg(CString("Browser"), CString("Rename File")), nullptr));
    EXPECT_EQ(asked, 3u);
    EXPECT_TRUE(manager->hasSubFolder(*meta, text("Warm")));
    EXPECT_FALSE(manager->hasSubFolder(*meta, text("Pads")));
    // Renaming the folder takes its files along: Soft lies in Warm now.
    EXPECT_TRUE(fs::exists(folder.path + "/user/Acme/Synth/Warm/Soft.preset"));

    // Removing a folder: asked first; its presets land in its parent.
    container->refresh();
    ASSERT_EQ(outline(*container), "Keys[], Warm[Soft]");
    // Looked up again, because the refresh rebuilt the content and the pointer from before may
    // belong to a node that is gone.
    auto* warm = dynamic_cast<PresetSortFolderNode*>(container->findFolder(text("Warm")));
    ASSERT_NE(warm, nullptr);
    auto command = adopt(new NodeCommand(*browser->getListModel(), nullptr));
    command->pending.add(warm);
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_TRUE(warm->deleteNodes(*command));
    EXPECT_EQ(command->removals.count(), 1);
    EXPECT_FALSE(manager->hasSubFolder(*meta, text("Warm")));
    // Deleting a folder does not delete its presets: Soft moves up one level into the class
    // folder.
    EXPECT_TRUE(fs::exists(folder.path + "/user/Acme/Synth/Soft.preset"));
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

TEST_F(PresetTreeTest, NewFavouriteFoldersTakeOnlyUsableNames) {
    auto warm = write("user", "", "Warm");
    manager->refresh(false);
    manager->setFavorite(warm.get(), true, String());
    manager->addFavoriteFolder(*meta, text("Leads"));
    PresetContainerNode* container = addContainer();
    ASSERT_EQ(outline(*container), "Favorites[Leads[], Warm], Warm");
    auto* favorites = dynamic_cast<PresetFavoritesNode*>(container->getChildren().at(0));
    ASSERT_NE(favorites, nullptr);
    auto* leads = dynamic_cast<PresetFavoritesSortFolderNode*>(favorites->findFolder(text("Leads")));
    ASSERT_NE(leads, nullptr);
    // The field below tells on which node the command is given, and made holds the full path in
    // the favourites: "Warm" typed on Leads becomes "Leads/Warm".
    const struct {
        const char* typed;
        bool below;  // asked on the folder Leads, else on the favourites
        const char* made;  // null: nothing made
    } cases[] = {
        {"Pads", false, "Pads"},
        {"Warm", true, "Leads/Warm"},
        {"..", true, nullptr},
        {"x/y", false, nullptr},
        {" ", false, nullptr},
    };
    for (const auto& test : cases) {
        PresetNodeDialogs::askFolderName = [&](String& name) {
            name = text(test.typed);
            return true;
        };
        // The manager returns an optional list; a missing one counts as empty, so the size can be
        // compared in either case.
        const size_t before = manager->getFavoriteFolders(*meta).value_or(std::vector<String>()).size();
        EXPECT_TRUE(test.below ? leads->newFolder(false) : favorites->newFolder(favorites, false)) << test.typed;
        const auto after = manager->getFavoriteFolders(*meta).value_or(std::vector<String>());
        // The count shows that a refused name left nothing behind, not even part of "x/y", and
        // that an accepted one added exactly one folder.
        EXPECT_EQ(after.size(), before + (test.made ? 1 : 0)) << test.typed;
        if (test.made)
            EXPECT_TRUE(manager->hasFavoriteFolder(*meta, text(test.made))) << test.typed;
    }
    // The preset node's "New Folder" inside the favourites makes a favourite folder.
    auto* inFavorites = dynamic_cast<PresetNode*>(favorites->getChildren().at(favorites->getChildren().count() - 1));
    ASSERT_NE(inFavorites, nullptr);
    PresetNodeDialogs::askFolderName = [](String& name) {
        name = text("Keys");
        return true;
    };
    EXPECT_TRUE(inFavorites->interpretCommand(CommandMsg(CString("Browser"), CString("New Folder")), nullptr));
    EXPECT_TRUE(manager->hasFavoriteFolder(*meta, text("Keys")));
    // The same command on an ordinary preset makes a preset folder. Inside the favourites it must
    // not create one as well.
    EXPECT_FALSE(manager->hasSubFolder(*meta, text("Keys")));
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// The popup asks the browser after each event and gets a number: -1 keeps it open, and 1 closes it
// with the selection in force.
TEST_F(PresetBrowserTest, ThePopupClosesOnlyWithAPresetSelected) {
    write("user", "", "A");
    manager->refresh(false);
    PresetBrowser& popup = makeBrowser();
    EXPECT_EQ(popup.getPopupFlags(), 6u);
    // Nothing selected: nothing closes the popup.
    EXPECT_EQ(popup.onPopupSecondMouse(), -1);
    EXPECT_EQ(popup.onPopupKey(3, 0), -1);
    // Even with closing on a click switched on, a click does nothing while no preset is selected.
    popup.setCloseOnClick(true);
    EXPECT_EQ(popup.onPopupMouse(0), -1);

    EXPECT_TRUE(popup.interpretCommand(CommandMsg(CString("Presets"), CString("Next"))));
    ASSERT_TRUE(popup.hasSelection());
    EXPECT_EQ(mediator->restored, std::vector<std::string>{"A"});
    popup.onPopupOpened();
    // The rows run in this order on one popup and depend on each other: the same second click is
    // answered with 1 while the view is fresh and with -1 once a click has come in between.
    // Inserting or moving a row can change the answers after it.
    const struct {
        const char* what;
        std::function<int32()> event;
        int32 answer;
    } cases[] = {
        {"second click on a fresh view", [&] { return popup.onPopupSecondMouse(); }, 1},
        {"click with key bit 4", [&] { return popup.onPopupMouse(4); }, -1},
        {"second click after a click", [&] { return popup.onPopupSecondMouse(); }, -1},
        {"click", [&] { return popup.onPopupMouse(0); }, 1},
        {"key 3", [&] { return popup.onPopupKey(3, 0); }, 1},
        {"key 4", [&] { return popup.onPopupKey(4, 0); }, 1},
        {"key 9", [&] { return popup.onPopupKey(9, 0); }, 0},
        {"key 5", [&] { return popup.onPopupKey(5, 0); }, -1},
        {"return with flag 0x80", [&] { return popup.onPopupKey(10, 0x80); }, -1},
        {"return", [&] { return popup.onPopupKey(10, 0); }, -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.event(), c.answer) << c.what;
    // Return restored the selection once after the view was made; closing does not again.
    popup.onPopupClosed(1);
    // The first A is from the command Next, the second from the return key in the table.
    EXPECT_EQ(mediator->restored, (std::vector<std::string>{"A", "A"}));
    popup.setCloseOnClick(false);
    // The same click closed the popup in the table, so the answer follows the setting and not just
    // the selection.
    EXPECT_EQ(popup.onPopupMouse(0), -1);
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// Covers changes that come as a whole and not preset by preset: the containers rebuild their
// content when the manager reports a refresh or changed favourites.
TEST_F(PresetTreeTest, ARefreshOfTheManagerRebuildsTheContent) {
    write("user", "", "Old");
    manager->refresh(false);
    PresetContainerNode* shown = addContainer(false);
    auto loose = adopt(new PresetContainerNode(meta.get(), text("Loose"), system));  // in no browser
    // Both containers are listed once before the new file is written. Content built later would
    // show the file anyway, with or without the signal.
    ASSERT_EQ(outline(*shown), "Old");
    ASSERT_EQ(outline(*loose), "Old");
    write("user", "Pads", "New");
    manager->refresh(true);  // "PresetsRefreshed"
    // The signal is posted and not sent at once, so it is delivered here before the containers are
    // looked at.
    GetSignalHandler()->flush();
    EXPECT_EQ(outline(*shown), "Pads[New], Old");
    // This container has no browser to tell it about the change, so it listens to the manager
    // itself.
    EXPECT_EQ(outline(*loose), "Pads[New], Old");

    // Favourites changed: the favourites folder comes and goes with them.
    auto favoriteFolder = adopt(new PresetContainerNode(meta.get(), text("Favs"), system));
    favoriteFolder->setShowFavorites(true);
    // Favourites are switched on, but with none on record no folder is shown for them.
    ASSERT_EQ(outline(*favoriteFolder), "Pads[New], Old");
    auto old = open("user/Acme/Synth/Old.preset");
    manager->setFavorite(old.get(), true, String());
    GetSignalHandler()->flush();
    EXPECT_EQ(outline(*favoriteFolder), "Favorites[Old], Pads[New], Old");
    manager->addFavoriteFolder(*meta, text("Best"));
    GetSignalHandler()->flush();
    EXPECT_EQ(outline(*favoriteFolder), "Favorites[Best[], Old], Pads[New], Old");
    manager->setFavorite(old.get(), false, String());
    manager->removeFavoriteFolder(*meta, text("Best"));
    GetSignalHandler()->flush();
    // The folder Favorites goes once both the mark and the folder Best are gone; either of them
    // would have kept it.
    EXPECT_EQ(outline(*favoriteFolder), "Pads[New], Old");
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// Constructing a container completes the meta information it is given: if a class with this ID is
// installed, its ID is written there as the alternative.
TEST_F(PresetTreeTest, AnInstalledClassGivesItsIdAsTheAlternative) {
    constexpr UID kInstalled{0xABCDEF01, 0x0203, 0x4405, 0xA6, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
    auto factory = adopt(new ClassFactory);
    ClassDescription synth;
    synth.classID = kInstalled;
    synth.category = text("Instrument");
    synth.name = text("Synth");
    // The creator function returns null, as the container needs the description of the class and
    // never an object of it.
    ASSERT_TRUE(factory->registerClass(synth, [](const UID&, void*) -> IUnknown* { return nullptr; }));
    // The plug-in manager is shared by the process. The matching call at the end removes the
    // factory, so that later tests do not find the class installed.
    ASSERT_EQ(GetPlugInManager()->registerFactory(factory->unknown()), kResultOk);
    const struct {
        const char* classId;
        const char* alternative;  // empty: none set
    } cases[] = {
        {"{abcdef01-0203-4405-a607-08090a0b0c0d}", "{ABCDEF01-0203-4405-A607-08090A0B0C0D}"},
        {"{12345678-9ABC-DEF0-0102-030405060708}", ""},  // not installed
        {"not an id", ""},
    };
    for (const auto& c : cases) {
        // New attributes for each row, since the container writes into them and an alternative
        // from the first row would show in the next.
        auto classMeta = adopt(new Attributes);
        classMeta->setString(PresetMetaInfo::kClassID, text(c.classId));
        auto container = adopt(new PresetContainerNode(classMeta.get(), text("Presets"), system));
        // The lower-case ID is given back in the registered form with capitals. Text that cannot
        // be read as an ID is treated like a class that is not installed.
        EXPECT_EQ(utf8Of(PresetMetaInfo::getText(*classMeta, PresetMetaInfo::kClassAltClassID)), c.alternative)
            << c.classId;
    }
    EXPECT_EQ(GetPlugInManager()->unregisterFactory(factory->unknown()), kResultOk);
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// The desktop's deferral: keeps the handler and the command until the test delivers them.
struct DeferredCommands {
    static std::vector<std::pair<AutoPtr<ICommandHandler>, CommandMsg>>& queue() {
        // A static inside the function gives one queue for the whole process, made at first use. A
        // test that fills it has to empty it again.
        static std::vector<std::pair<AutoPtr<ICommandHandler>, CommandMsg>> commands;
        return commands;
    }
    static bool defer(ICommandHandler* handler, const CommandMsg& message) {
        // Takes a reference of its own, so the handler is still there when the command is
        // delivered, even if the tree has let the node go.
        queue().emplace_back(share(handler), message);
        // True tells the caller that the command has been taken over and must not run now.
        return true;
    }
};

// The rename passes twice through the node: the first time it is put into the queue, the second
// time, handed back from there, it opens the dialog.
TEST_F(PresetTreeTest, ARenameWaitsForTheDesktopToHandItBack) {
    auto written = write("user", "", "Old");
    auto node = adopt(new PresetNode(written.get(), false, system));
    int32 dialogs = 0;
    PresetNodeDialogs::runRenameDialog = [&](Renamer& renamer, const String&) {
        dialogs++;
        renamer.setNameText(text("New"));
        return 1;
    };
    // Sets the static hook and clears it in the destructor, so that a failed ASSERT, which returns
    // early, leaves no deferral behind for the next test.
    struct Installed {
        Installed() { NodeCommand::deferCommand = &DeferredCommands::defer; }
        ~Installed() { NodeCommand::deferCommand = nullptr; }
    } deferral;
    EXPECT_TRUE(node->interpretCommand(CommandMsg(CString("Presets"), CString("Rename")), nullptr));
    // Nothing has been asked yet, although the command was answered with true.
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(DeferredCommands::queue().size(), 1u);
    // The binding copies the pair, reference included, so handler and message survive the clearing
    // of the queue.
    auto [handler, message] = DeferredCommands::queue().front();
    // Emptied before the delivery, so that an entry found afterwards can only be a second
    // deferral.
    DeferredCommands::queue().clear();
    EXPECT_TRUE(handler->interpretCommand(message));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(DeferredCommands::queue().empty()) << "handed back, it is not deferred again";
    EXPECT_TRUE(fs::exists(folder.path + "/user/Acme/Synth/New.preset"));
}

}  // namespace preset_nodes_test

namespace preset_nodes_test {

// The entries of a menu, sub-menus as "> title" followed by their entries indented; an item
// without handler is marked "(off)".
void addMenuTree(std::vector<std::string>& lines, IContextMenu& menu, const std::string& indent) {
    // Each level adds two spaces to the indent. Below an entry "> Pads" its folder Warm becomes "
    // Warm = File/Move to Folder" when Pads itself lies in a sub-menu.
    for (int32 i = 0; i < menu.countItems(); i++) {
        ContextMenuItem item;
        menu.getItem(item, i);
        // Tested first, as a sub-menu entry has a title but no command to print.
        if (item.subMenu) {
            lines.push_back(indent + "> " + utf8Of(item.title));
            addMenuTree(lines, *item.subMenu, indent + "  ");
        } else if (item.title.isEmpty()) {
            lines.push_back(indent + "-");
        } else {
            lines.push_back(indent + utf8Of(item.title) + " = " + item.category.text() + "/" + item.name.text() +
                            (item.handler ? "" : " (off)"));
        }
    }
}

// The "Move to" part of a preset node's menu: from its "Move to New Folder" entry to the sub-menu's end.
std::vector<std::string> moveEntries(PresetNode& node) {
    // Builds the node's whole menu, writes it as lines and cuts out the connected stretch about
    // moving.
    auto menu = AutoPtr<IContextMenu>::adopt(CreateContextMenu(nullptr));
    node.appendContextMenu(*menu, nullptr);
    std::vector<std::string> lines;
    addMenuTree(lines, *menu, "");
    // Searching backwards from position 0 finds the text at the very start or not at all, a test
    // for a prefix. Without a match both iterators are at the end and the result is empty.
    auto first = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.rfind("Move to New Folder", 0) == 0; });
    // The stretch ends at the first line that is neither indented nor begins with a move title. A
    // separator inside the sub-menu is indented and stays in, while one on the top level ends it.
    auto last = std::find_if(first, lines.end(), [](const std::string& line) {
        return line.rfind("  ", 0) != 0 && line.rfind("Move to", 0) != 0 && line.rfind("> Move to", 0) != 0;
    });
    return std::vector<std::string>(first, last);
}

// Runs the command of the entry titled title in the "Move to Folder" sub-menu (or a sub-menu of it).
bool runMoveEntry(IContextMenu& menu, const String& title, bool inMoveMenu = false) {
    // Searches depth first. On the top level it enters the sub-menu "Move to Folder" alone; from
    // there on inMoveMenu lets it enter every deeper one.
    for (int32 i = 0; i < menu.countItems(); i++) {
        ContextMenuItem item;
        menu.getItem(item, i);
        if (item.subMenu) {
            if ((inMoveMenu || item.title == text("Move to Folder")) && runMoveEntry(*item.subMenu, title, true))
                return true;
        } else if (inMoveMenu && item.title == title && item.handler) {
            // The command goes to the handler stored in the entry, as the menu would send it.
            // Entries without a handler were skipped by the condition above, so a preset's own
            // folder cannot be chosen.
            auto handler = queryBorrowed<ICommandHandler>(item.handler);
            return handler && handler->interpretCommand(CommandMsg(item.category, item.name));
        }
    }
    return false;
}

// Runs the first entry whose title begins with "Move to New Folder"; false says that the menu has
// none or that the command was refused.
bool runNewFolderEntry(IContextMenu& menu) {
    for (int32 i = 0; i < menu.countItems(); i++) {
        ContextMenuItem item;
        menu.getItem(item, i);
        if (item.title.isEmpty() || item.subMenu || utf8Of(item.title).rfind("Move to New Folder", 0) != 0)
            continue;
        auto handler = queryBorrowed<ICommandHandler>(item.handler);
        return handler && handler->interpretCommand(CommandMsg(item.category, item.name));
    }
    return false;
}

// A menu that takes no sub-menus.
class FlatMenu : public Unknown, public IContextMenu {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    IUnknown* getContextObject() override { return nullptr; }
    bool addCommandItem(const String& title, const CString&, const CString&, IUnknown*) override {
        titles.push_back(utf8Of(title));
        return true;
    }
    int32 countItems() override { return int32(titles.size()); }
    // Reading entries back is not offered; the tests look at titles instead.
    bool getItem(ContextMenuItem&, int32) override { return false; }
    bool addSeparator() override { return addCommandItem(String(), CString(), CString(), nullptr); }
    void setContextID(const CString&) override {}
    CString getContextID() override { return CString(); }
    std::vector<std::string> titles;
};

// Defined outside the class because the macro in it declares the method without a body. Beyond
// what Unknown knows it answers for IContextMenu alone, so a caller that asks for more finds
// nothing.
tresult FlatMenu::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IContextMenu)
    return Unknown::queryInterface(iid, object);
}

// The list of targets depends on where the node stands: a preset in the container is offered the
// preset folders, its twin in the favourites the favourite folders.
TEST_F(PresetTreeTest, MoveMenusListTheTopLevelAndTheFoldersAsSubMenus) {
    write("user", "", "Loose");
    write("user", "Pads", "Soft");
    write("user", "Pads/Warm", "Deep");
    manager->refresh(false);
    manager->addSubFolder(*meta, text("Keys"));
    auto soft = open("user/Acme/Synth/Pads/Soft.preset");
    manager->setFavorite(soft.get(), true, text("A"));
    manager->addFavoriteFolder(*meta, text("A/C"));
    manager->addFavoriteFolder(*meta, text("B"));
    PresetContainerNode* container = addContainer();
    ASSERT_EQ(outline(*container), "Favorites[A[C[], Soft], B[]], Keys[], Pads[Warm[Deep], Soft], Loose");

    auto* pads = container->findFolder(text("Pads"));
    auto* favorites = dynamic_cast<PresetFavoritesNode*>(container->getChildren().at(0));
    ASSERT_TRUE(pads && favorites);
    // Folders come first among the children: Warm has index 0 in Pads and Soft index 1. The same
    // holds for C and Soft in the favourite folder A.
    auto* softNode = dynamic_cast<PresetNode*>(pads->getChildren().at(1));
    auto* looseNode = dynamic_cast<PresetNode*>(container->getChildren().at(container->getChildren().count() - 1));
    auto* favoriteFolder = favorites->findFolder(text("A"));
    ASSERT_NE(favoriteFolder, nullptr);
    auto* favoriteSoft = dynamic_cast<PresetNode*>(favoriteFolder->getChildren().at(1));
    ASSERT_TRUE(softNode && looseNode && favoriteSoft);

    // The node's own folder runs nothing; the favourites are no move target of the presets.
    const struct {
        PresetNode* node;
        std::vector<std::string> entries;
    } cases[] = {
        {softNode,
         {"Move to New Folder... = File/New Folder", "> Move to Folder", "  Presets = File/Move to Folder", "  -",
          "  Keys = File/Move to Folder", "  Pads = File/Move to Folder (off)", "  > Pads",
          "    Warm = File/Move to Folder"}},
        {looseNode,
         {"Move to New Folder... = File/New Folder", "> Move to Folder", "  Presets = File/Move to Folder (off)", "  -",
          "  Keys = File/Move to Folder", "  Pads = File/Move to Folder", "  > Pads",
          "    Warm = File/Move to Folder"}},
        {favoriteSoft,
         {"Move to New Folder... = File/New Folder", "> Move to Folder", "  Favorites = File/Move to Folder", "  -",
          "  A = File/Move to Folder (off)", "  > A", "    C = File/Move to Folder", "  B = File/Move to Folder"}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(moveEntries(*entry.node), entry.entries) << utf8Of(entry.node->title);

    // A menu without sub-menus gets no move entries.
    auto flat = adopt(new FlatMenu);
    softNode->appendContextMenu(*flat, nullptr);
    // The menu is still filled with the node's other entries, so the move titles are counted
    // instead of expecting an empty list.
    EXPECT_EQ(std::count_if(flat->titles.begin(), flat->titles.end(),
                            [](const std::string& title) { return title.rfind("Move to", 0) == 0; }),
              0);
    // Outside a container a preset node has no move entries either.
    auto outside = adopt(new PresetNode(soft.get(), false, system));
    EXPECT_TRUE(moveEntries(*outside).empty());
}

// The entries carry no preset of their own. When one runs it takes the presets selected in the
// browser at that moment, so each step below sets the focus before the menu is made.
TEST_F(PresetTreeTest, MoveEntriesMoveTheSelectedPresetsIntoAnExistingOrANewFolder) {
    write("user", "", "Loose");
    write("user", "Pads", "Soft");
    manager->refresh(false);
    manager->addSubFolder(*meta, text("Keys"));
    PresetContainerNode* container = addContainer(false);
    browser->setOptions(Browser::kTreeAndList | Browser::kShowLeavesInTree);  // presets are selected in the tree
    auto tree = adopt(browser->createView("TreeView", Variant(), Rect(0, 0, 300, 400)));
    ASSERT_TRUE(tree);
    ASSERT_EQ(outline(*container), "Keys[], Pads[Soft], Loose");
    const std::string classFolder = folder.path + "/user/Acme/Synth/";
    // Finds the node by the location of its file, gives it the focus and builds its menu. It has
    // to be called anew after each move, as the preset then has another path and the old menu was
    // made for its former place.
    auto menuOf = [&](const char* path) {
        BrowserNode* node = container->findPresetNode(urlOf(open(path).get()), true);
        auto menu = AutoPtr<IContextMenu>::adopt(CreateContextMenu(nullptr));
        EXPECT_NE(node, nullptr) << path;
        if (node) {
            EXPECT_TRUE(browser->setFocusNode(node, true));
            node->appendContextMenu(*menu, nullptr);
        }
        return menu;
    };

    // Into an existing folder, and back to the top level.
    auto menu = menuOf("user/Acme/Synth/Loose.preset");
    EXPECT_TRUE(runMoveEntry(*menu, text("Keys")));
    EXPECT_TRUE(fs::exists(classFolder + "Keys/Loose.preset"));
    EXPECT_EQ(outline(*container), "Keys[Loose], Pads[Soft]");
    menu = menuOf("user/Acme/Synth/Keys/Loose.preset");
    // The container's own title stands for the top level, so the file returns to the class folder.
    EXPECT_TRUE(runMoveEntry(*menu, text("Presets")));
    EXPECT_TRUE(fs::exists(classFolder + "Loose.preset"));
    // Keys stays although it is empty again, because it was added by hand.
    EXPECT_EQ(outline(*container), "Keys[], Pads[Soft], Loose");

    // Into a new folder below the preset's folder: a name that is no single folder name moves nothing.
    const struct {
        const char* answer;
        bool confirmed;
        const char* outline;
    } newFolders[] = {
        {"Deep", false, "Keys[], Pads[Soft], Loose"},
        {"a/b", true, "Keys[], Pads[Soft], Loose"},
        {"..", true, "Keys[], Pads[Soft], Loose"},
        {"", true, "Keys[], Pads[Soft], Loose"},
        {"Deep", true, "Keys[], Pads[Deep[Soft]], Loose"},
    };
    for (const auto& entry : newFolders) {
        int asked = 0;
        PresetNodeDialogs::askFolderName = [&](String& name) {
            asked++;
            name = String::fromUTF8(entry.answer);
            return entry.confirmed;
        };
        // Soft is looked for where it lies at the moment, so a row may also follow one that has
        // moved it into Deep.
        const char* path = fs::exists(classFolder + "Pads/Soft.preset") ? "user/Acme/Synth/Pads/Soft.preset"
                                                                         : "user/Acme/Synth/Pads/Deep/Soft.preset";
        menu = menuOf(path);
        EXPECT_TRUE(runNewFolderEntry(*menu)) << entry.answer;
        // Asked exactly once: unlike renaming, an unusable name ends the command and does not
        // bring the dialog back.
        EXPECT_EQ(asked, 1) << entry.answer;
        EXPECT_EQ(outline(*container), entry.outline) << entry.answer;
    }
    EXPECT_TRUE(fs::exists(classFolder + "Pads/Deep/Soft.preset"));
    EXPECT_FALSE(fs::exists(classFolder + "a"));
    // The folder typed in was added to the manager's record below the preset's own folder Pads and
    // not at the top level.
    EXPECT_TRUE(manager->hasSubFolder(*meta, text("Pads/Deep")));

    // Without a selected preset nothing is asked and nothing moves.
    menu = menuOf("user/Acme/Synth/Loose.preset");
    // The focus moves to a folder after the menu was built for Loose. The entries have to notice
    // that no preset is selected any more.
    browser->setFocusNode(container->findFolder(text("Keys")), true);
    int asked = 0;
    PresetNodeDialogs::askFolderName = [&](String& name) {
        asked++;
        name = text("Other");
        return true;
    };
    // Both commands answer true with nothing to do; the folder name is not even asked for.
    EXPECT_TRUE(runNewFolderEntry(*menu));
    EXPECT_TRUE(runMoveEntry(*menu, text("Keys")));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(outline(*container), "Keys[], Pads[Deep[Soft]], Loose");
}

// Moving a favourite changes the folder it is filed under and leaves the preset file alone, in
// contrast to the same entries on an ordinary preset.
TEST_F(PresetTreeTest, FavouriteMoveEntriesFileTheSelectedPresetsInFavouriteFolders) {
    write("user", "", "Loose");
    manager->refresh(false);
    auto loose = open("user/Acme/Synth/Loose.preset");
    manager->setFavorite(loose.get(), true, String());
    manager->addFavoriteFolder(*meta, text("A"));
    PresetContainerNode* container = addContainer();
    browser->setOptions(Browser::kTreeAndList | Browser::kShowLeavesInTree);  // presets are selected in the tree
    auto tree = adopt(browser->createView("TreeView", Variant(), Rect(0, 0, 300, 400)));
    ASSERT_TRUE(tree);
    ASSERT_EQ(outline(*container), "Favorites[A[], Loose], Loose");
    auto* favorites = dynamic_cast<PresetFavoritesNode*>(container->getChildren().at(0));
    ASSERT_NE(favorites, nullptr);
    // Looks for the favourite on the top level first and then in A, as it changes place during the
    // test. The captures are references, so a new value of favorites further down is used here
    // too.
    auto menuOfFavorite = [&] {
        BrowserNode* node = nullptr;
        for (Object* object : favorites->getChildren())
            if (auto* preset = dynamic_cast<PresetNode*>(object))
                node = preset;
        if (!node)
            if (FolderNode* a = favorites->findFolder(text("A")))
                for (Object* object : a->getChildren())
                    if (auto* preset = dynamic_cast<PresetNode*>(object))
                        node = preset;
        auto menu = AutoPtr<IContextMenu>::adopt(CreateContextMenu(nullptr));
        EXPECT_NE(node, nullptr);
        if (node) {
            EXPECT_TRUE(browser->setFocusNode(node, true));
            node->appendContextMenu(*menu, nullptr);
        }
        return menu;
    };

    auto menu = menuOfFavorite();
    EXPECT_TRUE(runMoveEntry(*menu, text("A")));
    // Read from the manager and not from the tree, as the nodes may still be waiting for a signal.
    EXPECT_EQ(utf8Of(manager->getFavoriteFolder(loose.get())), "A");
    EXPECT_TRUE(fs::exists(folder.path + "/user/Acme/Synth/Loose.preset")) << "the file stays where it is";

    // A new favourite folder below the favourite's folder; an unusable name makes none.
    GetSignalHandler()->flush();
    // The flush may have rebuilt the container's content, so the node is fetched again before
    // anything uses it.
    favorites = dynamic_cast<PresetFavoritesNode*>(container->getChildren().at(0));
    ASSERT_NE(favorites, nullptr);
    // The unusable name comes first; if it had moved the favourite, "Warm" would end up below the
    // wrong folder.
    for (const char* answer : {"x/y", "Warm"}) {
        PresetNodeDialogs::askFolderName = [answer](String& name) {
            name = String::fromUTF8(answer);
            return true;
        };
        menu = menuOfFavorite();
        EXPECT_TRUE(runNewFolderEntry(*menu)) << answer;
    }
    // "Warm" was made below A, the folder the favourite was in, and the favourite went there with
    // it.
    EXPECT_EQ(utf8Of(manager->getFavoriteFolder(loose.get())), "A/Warm");
    EXPECT_TRUE(manager->hasFavoriteFolder(*meta, text("A/Warm")));
    // "x/y" must not be split into two folders either, of which A/x would be the first.
    EXPECT_FALSE(manager->hasFavoriteFolder(*meta, text("A/x")));
}

}  // namespace preset_nodes_test
