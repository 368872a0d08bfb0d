// Package nodes: the contents of a ZIP package as nodes, copies that mount on their own, and
// Extract Here into a new folder beside the package.
#include "native_url.h"
#include "temporary_folder.h"

#include "quorix/browser/filepackagenode.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/objectarray.h"
#include "quorix/object/signals.h"
#include "quorix/storage/file.h"
#include "quorix/storage/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::nativeUrl;
using Quorix::Test::TemporaryFolder;
namespace fs = std::filesystem;

namespace {

// Clears the array, fills it with the node's children and returns their titles in listing order,
// with "/" after a folder. Callers pass an array that owns its objects, so a child pointer taken
// from an earlier listing must not be used after the next call with the same array.
std::vector<std::string> childTitles(DirectoryNode& node, ObjectArray& result) {
    result.removeAll();
    node.getSubNodes(result, 3);
    std::vector<std::string> titles;
    for (Object* child : result) {
        auto* browserNode = dynamic_cast<BrowserNode*>(child);
        titles.push_back(std::string(MutableCString(browserNode->getTitle(), Encoding::kUTF8).text()) +
                         (browserNode->isFolder() ? "/" : ""));
    }
    return titles;
}

// Shows, lists and hides a package, then repeats the listing on a clone. The titles are compared
// as a vector, so their order counts: the folder "presets/" comes before "readme.txt".
TEST(FilePackageNodeTest, ContentsAreListedFromTheMountedPackage) {
    TemporaryFolder folder("quorix-package-node");
    ASSERT_FALSE(folder.path.empty());
    const fs::path file = fs::path(folder.path) / "members.zip";
    // The test works on its own copy of the package, so the data directory stays untouched.
    fs::copy_file(fs::path(TESSALY_DATA_DIR) / "packages" / "members.zip", file);
    Url location = nativeUrl(file);
    auto node = adopt(new PackageNode(&location));
    ObjectArray children;
    children.setOwnsObjects(true);
    EXPECT_TRUE(childTitles(*node, children).empty());  // contents hidden at first
    node->setShowContents(true);
    EXPECT_EQ(childTitles(*node, children), (std::vector<std::string>{"presets/", "readme.txt"}));
    // Borrowed from the array, which owns the node; the pointer is good until children is emptied.
    auto* presets = dynamic_cast<DirectoryNode*>(children.at(0));
    ASSERT_NE(presets, nullptr);
    // A second array is needed because childTitles empties the one it gets. Passing children here
    // would release presets while it is being listed.
    ObjectArray inner;
    inner.setOwnsObjects(true);
    EXPECT_EQ(childTitles(*presets, inner), (std::vector<std::string>{"a.txt", "b.txt"}));

    // A copy mounts on its own: it still lists after the original is gone.
    auto copy = adopt(static_cast<PackageNode*>(node->clone()));
    // The listed nodes go first and the original last, so the copy's listing below cannot lean on
    // a mount that one of them still holds.
    children.removeAll();
    inner.removeAll();
    node = nullptr;
    EXPECT_EQ(childTitles(*copy, children), (std::vector<std::string>{"presets/", "readme.txt"}));
    copy->setShowContents(false);
    EXPECT_TRUE(childTitles(*copy, children).empty());
}

// Checks permission, the dry call and the naming of the target folder. The calls build on each
// other: "members" has to be free for the first real extraction and taken for the second.
TEST(FilePackageNodeTest, ExtractHereMakesANewFolderBesideThePackage) {
    TemporaryFolder folder("quorix-package-node");
    ASSERT_FALSE(folder.path.empty());
    const fs::path root = folder.path;
    fs::copy_file(fs::path(TESSALY_DATA_DIR) / "packages" / "members.zip", root / "members.zip");
    Url location = nativeUrl(root / "members.zip");
    auto node = adopt(new PackageNode(&location));
    EXPECT_FALSE(node->extractHere(true));  // only a node allowed to extract does
    node->fileFlags |= FileNode::kCanExtract;
    // With true the call answers whether extraction is possible and creates nothing. The proof
    // comes below: the first real extraction still gets the plain name "members", not "members
    // (2)".
    EXPECT_TRUE(node->extractHere(true));
    Url first, second;
    EXPECT_TRUE(node->extractHere(false, &first));
    EXPECT_TRUE(node->extractHere(false, &second));
    EXPECT_TRUE(first.isEqualUrl(nativeUrl(root / "members", IUrl::kFolder), false));
    EXPECT_TRUE(second.isEqualUrl(nativeUrl(root / "members (2)", IUrl::kFolder), false));
    // A directory iterator gives no fixed order, so the relative paths are gathered in a set.
    // Folders are entries too, which is why "presets" is expected beside its two files.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root / "members"))
        names.insert(fs::relative(entry.path(), root / "members").string());
    EXPECT_EQ(names, (std::set<std::string>{"readme.txt", "presets", "presets/a.txt", "presets/b.txt"}));
}

// A package file in a temporary folder, with the remembered set of shown packages empty.
class PackageNodeStateTest : public ::testing::Test {
protected:
    // Shown packages are remembered in the user settings, so a state left by another test would
    // make new nodes start out shown. The package is copied in only after the temporary folder is
    // known to exist.
    void SetUp() override {
        Settings::resetUserSettings();
        ASSERT_FALSE(folder.path.empty());
        fs::copy_file(fs::path(TESSALY_DATA_DIR) / "packages" / "members.zip", file);
    }
    // Some tests end with a package still shown; resetting again keeps that from reaching whatever
    // runs next.
    void TearDown() override { Settings::resetUserSettings(); }

    // The order of these members matters: file is built from folder and location from file.
    // Destruction runs the other way, so the nodes in children are released before the folder
    // goes.
    TemporaryFolder folder{"quorix-package-node"};
    fs::path file = fs::path(folder.path) / "members.zip";
    Url location = nativeUrl(file);
    // The array is switched to owning its objects inside the initializer, so no test can fill it
    // before that is set.
    ObjectArray children = [] {
        ObjectArray array;
        array.setOwnsObjects(true);
        return array;
    }();
};

// Follows the remembered state through nodes created anew for the same location: showing adds the
// package, hiding removes it, and a node with keepContents set does neither.
TEST_F(PackageNodeStateTest, TheShownPackagesAreRememberedForNewNodes) {
    auto node = adopt(new PackageNode(&location));
    // An exact comparison: kCanExtract is not among the flags a new node starts with, so tests
    // that extract have to add it.
    EXPECT_EQ(node->fileFlags, FileNode::kCanReveal | FileNode::kOpenedHere | FileNode::kCanRename |
                                   FileNode::kCanDelete);
    node->setShowContents(true);
    node->setShowContents(true);  // remembered once
    EXPECT_TRUE(PackageNode::isRemembered(location));
    // The new node was never told to show its contents; it takes that from the remembered
    // location.
    EXPECT_TRUE(adopt(new PackageNode(&location))->hasSubNodes());
    // No such file is created. The node just has to differ in location to show that the remembered
    // state belongs to one package and not to the kind of node.
    Url other = nativeUrl(fs::path(folder.path) / "other.zip");
    EXPECT_FALSE(adopt(new PackageNode(&other))->hasSubNodes());

    // One hide has to undo both shows above. A second entry for the same package could survive it
    // and keep the location remembered.
    node->setShowContents(false);
    EXPECT_FALSE(PackageNode::isRemembered(location));
    EXPECT_FALSE(adopt(new PackageNode(&location))->hasSubNodes());

    // Contents that must stay are not hidden, and not remembered either.
    node->keepContents = true;
    node->setShowContents(true);
    node->setShowContents(false);
    EXPECT_TRUE(node->getShowContents());
    EXPECT_FALSE(PackageNode::isRemembered(location));
}

// Runs a package file through a move and back: release closes the nodes, the file is renamed, and
// a created message for the old location opens the remaining node again.
TEST_F(PackageNodeStateTest, AReleasedPackageClosesAndShowsAgainWhenCreatedAnew) {
    auto node = adopt(new PackageNode(&location));
    node->setShowContents(true);
    EXPECT_EQ(childTitles(*node, children), (std::vector<std::string>{"presets/", "readme.txt"}));
    EXPECT_TRUE(node->isMounted());
    // The copy is listed as well, so that both nodes are mounted before the messages arrive and
    // each has something to close.
    auto copy = adopt(static_cast<PackageNode*>(node->clone()));
    EXPECT_EQ(childTitles(*copy, children), (std::vector<std::string>{"presets/", "readme.txt"}));
    children.removeAll();

    // Another file's messages change nothing.
    const fs::path moved = fs::path(folder.path) / "moved.zip";
    File::signalFileSystem(Signals::kReleaseFile, nativeUrl(moved));
    EXPECT_TRUE(node->isMounted());

    // The package file is released (to be moved): both nodes close their contents.
    File::signalFileSystem(Signals::kReleaseFile, location);
    for (PackageNode* each : {node.get(), copy.get()}) {
        EXPECT_FALSE(each->getShowContents());
        EXPECT_FALSE(each->isMounted());
    }
    // Closing on release also forgets the package, so a node created while the file is away would
    // not start out shown.
    EXPECT_FALSE(PackageNode::isRemembered(location));
    fs::rename(file, moved);

    // The original goes; the copy follows the file system with a subscription of its own.
    node = nullptr;
    // The file has to be back in place before the created message is sent, because the node lists
    // its contents again right after it.
    fs::rename(moved, file);
    File::signalFileSystem(Signals::kFileCreated, location);
    EXPECT_TRUE(copy->getShowContents());
    EXPECT_TRUE(PackageNode::isRemembered(location));
    EXPECT_EQ(childTitles(*copy, children), (std::vector<std::string>{"presets/", "readme.txt"}));
    children.removeAll();

    // Hidden by the user, the node no longer follows the file system.
    copy->setShowContents(false);
    // The same message reopened the node above. The difference is how it was closed: a release
    // waits for the file to return, a hide by the user does not.
    File::signalFileSystem(Signals::kFileCreated, location);
    EXPECT_FALSE(copy->getShowContents());
}

// Looks at one mounted package from the root's side: its title, type name and volume info, then
// which roots list it.
TEST_F(PackageNodeStateTest, PackageVolumesAreTitledByTheirFilesAndFilteredByKind) {
    auto node = adopt(new PackageNode(&location));
    node->setShowContents(true);
    // Showing alone is not relied on; the listing is what mounts the package, and the root below
    // lists mounted packages.
    ASSERT_EQ(childTitles(*node, children).size(), 2u);  // mounted now
    children.removeAll();

    auto root = adopt(new PackageRootNode);
    // The volume takes its title from the file name without the extension: "members.zip" becomes
    // "members".
    ASSERT_EQ(childTitles(*root, children), (std::vector<std::string>{"members/"}));
    auto* volume = dynamic_cast<PackageVolumeNode*>(children.at(0));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->volumeType, int32(VolumeInfo::kPackage));
    EXPECT_EQ(volume->typeName, String::fromASCII("zip"));
    VolumeInfo info;
    ASSERT_TRUE(getPackageVolumeInfo(info, *volume->getLocation()));
    EXPECT_EQ(info.label, String::fromASCII("members"));
    // The identifier is the host part of the volume's location, so a package volume can be found
    // again from its URL alone.
    EXPECT_EQ(info.identifier, volume->getLocation()->getHostName());
    EXPECT_FALSE(getPackageVolumeInfo(info, location));  // the file itself is no package volume
    children.removeAll();

    // A root of one kind lists the packages of that type name only.
    const struct {
        // The kind given to the root and the number of volumes it lists while one zip package is
        // mounted. The match respects case, so "ZIP" finds none, and an empty kind does not
        // filter.
        const char* kind;
        size_t listed;
    } kinds[] = {{"zip", 1}, {"ZIP", 0}, {"rar", 0}, {"", 1}};
    for (const auto& kind : kinds) {
        auto typed = adopt(new PackageRootNode(String::fromASCII(kind.kind)));
        EXPECT_EQ(childTitles(*typed, children).size(), kind.listed) << kind.kind;
        children.removeAll();
    }
}

// Runs the same listing with packageObjects off and on. Off, a volume gives no object; on, it
// gives one whose IUrl is the location of the package file, not the package URL.
TEST_F(PackageNodeStateTest, PackageVolumesStandForTheirFilesOnlyUnderARootThatSaysSo) {
    auto node = adopt(new PackageNode(&location));
    node->setShowContents(true);
    ASSERT_EQ(childTitles(*node, children).size(), 2u);
    children.removeAll();
    for (const bool packageObjects : {false, true}) {
        auto root = adopt(new PackageRootNode);
        root->packageObjects = packageObjects;
        ASSERT_EQ(childTitles(*root, children).size(), 1u);
        // getObject hands over a reference, which adopt takes, so the object is let go at the end
        // of each round.
        AutoPtr<IObject> object = adopt(static_cast<BrowserNode*>(children.at(0))->getObject());
        if (!packageObjects) {
            EXPECT_EQ(object, nullptr);
        } else {
            auto url = queryInterfacePtr<IUrl>(object.get());
            ASSERT_NE(url, nullptr);
            EXPECT_TRUE(url->isEqualUrl(location, false));
        }
        // The root itself stands for no file, whatever its flag says.
        EXPECT_EQ(root->getObject(), nullptr);
        children.removeAll();
    }
}

// Records the items a node adds to a context menu.
class PackageMenuLog : public IContextMenu {
public:
    // Offers no other interface; the out pointer is cleared so that a caller does not go on with a
    // stale one.
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    // The log lives on the test's stack, so the counting calls do nothing and cannot delete it.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    IUnknown* getContextObject() override { return nullptr; }
    // Stores an item as "title = category/name", so one string comparison covers both the visible
    // text and the command behind it.
    bool addCommandItem(const String& title, const CString& category, const CString& name, IUnknown*) override {
        items.push_back(std::string(MutableCString(title, Encoding::kUTF8).text()) + " = " + category.text() + "/" +
                        name.text());
        return true;
    }
    int32 countItems() override { return int32(items.size()); }
    bool getItem(ContextMenuItem&, int32) override { return false; }
    // Separators are recorded as "-" in the same list, which lets the test check their position
    // too.
    bool addSeparator() override {
        items.push_back("-");
        return true;
    }
    void setContextID(const CString&) override {}
    CString getContextID() override { return CString(); }
    std::vector<std::string> items;
};

TEST_F(PackageNodeStateTest, MenuItemsFollowTheFlagsAndTheContentsState) {
    const std::string show = "Show Package Contents = Browser/Show Package Contents";
    const std::string extract = "Extract Here = Browser/Extract Here";
    const std::string rename = "Rename File = Browser/Rename File";
    const std::string remove = "Delete File = Edit/Delete";
    struct Case {
        // Extract Here follows canExtract alone. Show Package Contents is dropped just in the
        // fourth row, where the contents are shown and must stay, so the command could do nothing;
        // shown contents that may be hidden still offer it.
        bool canExtract;
        bool keepContents;
        bool shown;
        std::vector<std::string> first;  // the items before the file's own
    } cases[] = {
        {false, false, false, {show, "-"}},
        {true, false, false, {show, extract, "-"}},
        {true, true, false, {show, extract, "-"}},
        {true, true, true, {extract, "-"}},
        {false, false, true, {show, "-"}},
    };
    for (const Case& c : cases) {
        auto node = adopt(new PackageNode(&location));
        if (c.canExtract)
            node->fileFlags |= FileNode::kCanExtract;
        // Set before the state: a node that keeps its contents is not remembered when shown, so
        // the fourth row does not make the fifth row's node start out shown.
        node->keepContents = c.keepContents;
        node->setShowContents(c.shown);
        PackageMenuLog menu;
        EXPECT_EQ(node->appendContextMenu(menu, nullptr), kResultOk);
        std::vector<std::string> expected = c.first;
        for (const std::string& item : {rename, remove})
            expected.push_back(item);
        // That item is not part of the expected list. Searching backwards from position 0 can
        // match only at the start, so whatever follows the prefix does not matter.
        std::erase_if(menu.items, [](const std::string& item) { return item.rfind("Show in Explorer", 0) == 0; });
        EXPECT_EQ(menu.items, expected) << c.canExtract << c.keepContents << c.shown;
    }
}

TEST_F(PackageNodeStateTest, CommandsShowTheSelectedPackagesAndExtract) {
    // A second package file beside the first; both selected, the clicked one decides.
    const fs::path otherFile = fs::path(folder.path) / "other.zip";
    fs::copy_file(file, otherFile);
    Url otherLocation = nativeUrl(otherFile);
    auto clicked = adopt(new PackageNode(&location));
    auto other = adopt(new PackageNode(&otherLocation));
    // The two packages start in different states on purpose. The first toggle shows the clicked
    // one and leaves this one shown; if each node flipped its own state, this one would be hidden
    // instead.
    other->setShowContents(true);
    auto plainFile = adopt(new FileNode(&location));  // no package: left alone
    ObjectArray selected;
    selected.add(clicked.get());
    selected.add(other.get());
    selected.add(plainFile.get());

    // kCheckOnly asks whether the command applies. The answer is true, yet the contents stay
    // hidden.
    const CommandMsg check(CString("Browser"), CString("Show Package Contents"), nullptr, CommandMsg::kCheckOnly);
    EXPECT_TRUE(clicked->interpretCommand(check, &selected));
    EXPECT_FALSE(clicked->getShowContents());
    const CommandMsg toggle(CString("Browser"), CString("Show Package Contents"));
    EXPECT_TRUE(clicked->interpretCommand(toggle, &selected));
    EXPECT_TRUE(clicked->getShowContents());
    EXPECT_TRUE(other->getShowContents());
    EXPECT_TRUE(clicked->interpretCommand(toggle, &selected));
    EXPECT_FALSE(clicked->getShowContents());
    EXPECT_FALSE(other->getShowContents());

    // Extract Here needs the flag; opening such a node extracts it instead of launching it.
    const CommandMsg extract(CString("Browser"), CString("Extract Here"));
    EXPECT_FALSE(clicked->interpretCommand(extract, nullptr));
    clicked->fileFlags |= FileNode::kCanExtract;
    EXPECT_TRUE(clicked->interpretCommand(
        CommandMsg(CString("Browser"), CString("Extract Here"), nullptr, CommandMsg::kCheckOnly), nullptr));
    EXPECT_FALSE(fs::exists(fs::path(folder.path) / "members"));
    EXPECT_TRUE(clicked->interpretCommand(extract, nullptr));
    EXPECT_TRUE(fs::exists(fs::path(folder.path) / "members" / "readme.txt"));
    // The command above already took the name "members", so the folder "members (2)" proves that
    // opening ran a second extraction.
    EXPECT_TRUE(clicked->open(0));
    EXPECT_TRUE(fs::exists(fs::path(folder.path) / "members (2)" / "readme.txt"));
    // Other commands are the file node's.
    EXPECT_FALSE(clicked->interpretCommand(CommandMsg(CString("Edit"), CString("Extract Here")), nullptr));
}

// Counts "RescanPackages" on "Quorix.PackageHandler"; refreshes the root again from within.
class RescanLog : public Object {
public:
    // Observes the handler for as long as the object lives; the destructor has to unsubscribe
    // because the log is a local of the test.
    explicit RescanLog(PackageRootNode& root) : root(root) {
        addSignalObserver(CString("Quorix.PackageHandler"), this);
    }
    ~RescanLog() override { removeSignalObserver(CString("Quorix.PackageHandler"), this); }
    void notify(ISubject*, const IMessage& message) override {
        if (message.getID() == CString("RescanPackages")) {
            // Counted before the nested refresh, so a signal sent from within it would push the
            // count past 1.
            rescans++;
            root.refresh();  // re-entry signals nothing
        }
    }
    // Not owned: the root must outlive the log, which holds because the test declares the log
    // after it.
    PackageRootNode& root;
    int rescans = 0;
};

// Takes the root from empty to one volume and back as a package is mounted and unmounted, then
// checks the refresh signal on a copy.
TEST_F(PackageNodeStateTest, ThePackageRootListsTheMountedPackagesAsVolumes) {
    auto root = adopt(new PackageRootNode);
    EXPECT_EQ(MutableCString(root->getTitle(), Encoding::kUTF8), MutableCString("Packages"));
    EXPECT_EQ(root->getLocation()->getProtocol(), String::fromASCII("package"));
    EXPECT_TRUE(root->getLocation()->getHostName().isEmpty());
    EXPECT_EQ(root->fileFlags, FileNode::kCanReveal | FileNode::kOpenedHere);
    EXPECT_TRUE(childTitles(*root, children).empty());

    auto node = adopt(new PackageNode(&location));
    node->setShowContents(true);
    EXPECT_EQ(childTitles(*node, children).size(), 2u);  // mounted now
    children.removeAll();
    ASSERT_EQ(childTitles(*root, children).size(), 1u);
    auto* volume = dynamic_cast<PackageVolumeNode*>(children.at(0));
    ASSERT_NE(volume, nullptr);
    const std::string host = MutableCString(volume->getLocation()->getHostName(), Encoding::kUTF8).text();
    EXPECT_EQ(host.front(), '{');
    EXPECT_EQ(volume->fileFlags & (FileNode::kCanRename | FileNode::kCanDelete), 0);
    // The volume lists the package's root folder.
    ObjectArray inner;
    inner.setOwnsObjects(true);
    EXPECT_EQ(childTitles(*volume, inner), (std::vector<std::string>{"presets/", "readme.txt"}));
    // The volume and its children are released before the package is unmounted below.
    inner.removeAll();
    children.removeAll();

    node->setShowContents(false);  // unmounted
    EXPECT_TRUE(childTitles(*root, children).empty());

    // A refresh asks the package handler to rescan, once even when it comes back meanwhile;
    // a copy keeps a subscription of its own.
    auto copy = adopt(static_cast<PackageRootNode*>(root->clone()));
    // With the original gone, the signal counted below can come from the copy alone.
    root = nullptr;
    RescanLog log(*copy);
    EXPECT_TRUE(copy->refresh());
    EXPECT_EQ(log.rescans, 1);
    // The log ignores this message because its ID differs. Nothing is checked afterwards; the
    // delivery just has to run through while the copy is alive and the original is gone.
    SignalSource(CString("Quorix.PackageHandler")).signal(Message(CString("PackagesChanged")));
}

// Type names decide first: "folder" sorts before "zip" although its title "z" comes after "a".
// Titles decide between equal types, and "alpha" precedes "Beta" since case is ignored.
TEST(PackageVolumeOrderTest, TypeNamesThenTitlesIgnoringCase) {
    struct Case {
        const char* typeA;
        const char* titleA;
        const char* typeB;
        const char* titleB;
        int32 order;
    } cases[] = {
        {"zip", "b", "ZIP", "B", 0},
        {"folder", "z", "zip", "a", -1},
        {"ZIP", "alpha", "zip", "Beta", -1},
        {"zip", "Beta", "zip", "alpha", 1},
    };
    for (const Case& c : cases) {
        PackageVolumeNode a, b;
        a.typeName = String::fromASCII(c.typeA);
        a.title = String::fromASCII(c.titleA);
        b.typeName = String::fromASCII(c.typeB);
        b.title = String::fromASCII(c.titleB);
        EXPECT_EQ(a.compare(b), c.order) << c.typeA << " " << c.titleA;
        // Swapping the sides must turn the sign, as sorting needs a consistent order; an order of
        // 0 stays 0.
        EXPECT_EQ(b.compare(a), -c.order) << c.typeA << " " << c.titleA;
    }
}

}  // namespace
