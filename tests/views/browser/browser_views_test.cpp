// The browser with its views: node paths, insertion, removal and refresh, the tree and list
// models, context menus, commands on a focused view, the tab bar's drop target, deleting nodes
// (also from a deferred command) and the extender.
#include "browser_fakes.h"

#include "quorix/browser/browserextender.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/gui/graphics.h"
#include "quorix/object/url.h"
#include "quorix/storage/settings.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/signals.h"

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Keeps the IDs of the messages it receives in order of arrival. Tests compare the whole vector,
// so a message sent twice fails as surely as one that never came.
class ViewMessageRecorder : public Object {
public:
    std::vector<std::string> ids;
    void notify(ISubject*, const IMessage& message) override { ids.push_back(message.getID().text()); }
};

// Turns a menu into its entry names, in order, so that one comparison checks both the entries and
// their sequence. An item without a name, such as a separator, becomes "-".
std::vector<std::string> menuNames(IContextMenu& menu) {
    std::vector<std::string> names;
    for (int32 i = 0; i < menu.countItems(); i++) {
        ContextMenuItem item;
        menu.getItem(item, i);
        names.push_back(item.name.isEmpty() ? "-" : item.name.text());
    }
    return names;
}

// root: Songs (Live (set1, set2), Drafts, demo), notes; the tree and the list have views.
class BrowserViewsFixture : public ::testing::Test {
protected:
    // Builds the nodes first, then attaches the views, and last adds and selects one tab. The
    // tests count tabs from there: after one "New Tab" they expect 2, not 1.
    void SetUp() override {
        browser = adopt(new RecordingBrowser("Files", Browser::kTreeAndList | Browser::kStoreStates |
                                                          Browser::kRootNavigation | Browser::kTabCommandsInMenu));
        auto* root = static_cast<FolderNode*>(browser->getRootNode());
        songs = new CountingFolder(text("Songs"));
        root->addChild(songs);
        live = new CountingFolder(text("Live"));
        songs->addChild(live);
        set1 = new DeletableNode(text("set1"));
        live->addChild(set1);
        live->addChild(new DeletableNode(text("set2")));
        drafts = new CountingFolder(text("Drafts"));
        songs->addChild(drafts);
        demo = new DeletableNode(text("demo"));
        songs->addChild(demo);
        root->addChild(new BrowserNode(text("notes")));
        treeView = adopt(new RecordingItemView);
        listView = adopt(new RecordingItemView);
        browser->getTreeModel()->attachView(treeView.get());
        browser->getListModel()->attachView(listView.get());
        // The fake views are told their model by hand, because attachView() is only given the
        // view; each view has to point at the model it was attached to.
        treeView->model = browser->getTreeModel();
        listView->model = browser->getListModel();
        // Commands such as "Close Tab" are refused while no view of the browser has the focus. The
        // fake focus set here lets the tests send them without a window.
        browser->setViewFocused(true);
        browser->addState(new BrowserState);
        browser->selectState(static_cast<BrowserState*>(browser->getStates().at(0)));
    }

    AutoPtr<RecordingBrowser> browser;
    // These pointers are borrowed: the nodes belong to the tree once addChild() has taken them. A
    // test that removes a node and still reads it afterwards must first take a reference with
    // share().
    CountingFolder* songs = nullptr;
    CountingFolder* live = nullptr;
    CountingFolder* drafts = nullptr;
    DeletableNode* set1 = nullptr;
    DeletableNode* demo = nullptr;
    AutoPtr<RecordingItemView> treeView;
    AutoPtr<RecordingItemView> listView;
};

}  // namespace

TEST_F(BrowserViewsFixture, NodePathsResolve) {
    // A path is the titles from the root node down to the node, joined by slashes, and it starts
    // with the root's own name "root".
    EXPECT_EQ(browser->makeNodePath(set1), CString("root/Songs/Live/set1"));
    EXPECT_EQ(browser->findNodeByPath("root/Songs/Live/set1", false, false), nullptr);  // files are not in the tree
    EXPECT_EQ(browser->findNodeByPath("root/Songs/Live", true, false), live);
    EXPECT_EQ(browser->findNodeByPath("root", false, false), browser->getRootNode());
    // The first name must be the top-most root's, even when a deeper node bears it.
    EXPECT_EQ(browser->findNodeByPath("Songs/Live", true, false), nullptr);
    EXPECT_EQ(browser->findNodeByPath("", true, false), nullptr);
    EXPECT_EQ(browser->findNodeByPath("root/Nothing", true, false), nullptr);

    // Below a flat folder, nodes take the flat folder's path.
    auto* flat = new FlatFolderNode(text("Flat"));
    songs->addChild(flat);
    auto* inner = new BrowserNode(text("inner"));
    flat->addChild(inner);
    // The path stops at Flat and leaves out "inner". Such a path therefore does not identify a
    // single node, and looking it up cannot lead back to inner.
    EXPECT_EQ(browser->makeNodePath(inner), CString("root/Songs/Flat"));

    // After a change of root the chain leads there.
    ASSERT_TRUE(browser->setRoot(songs, false, false));
    // The chain holds two roots, the browser's own and Songs below it. Paths go on starting at
    // "root" after the change, so a path stored earlier still leads to Live.
    EXPECT_EQ(browser->getRootChain().count(), 2);
    EXPECT_EQ(browser->findNodeByPath("root/Songs/Live", true, false), live);
    // "notes" is still a child of the root node, but it lies beside the chain to Songs, so the
    // lookup does not reach it.
    EXPECT_EQ(browser->findNodeByPath("root/notes", true, false), nullptr);
}

TEST_F(BrowserViewsFixture, InsertingRemovingAndRefreshing) {
    // Into a folder whose tree item never made its children: the folder is refreshed instead.
    EXPECT_TRUE(browser->insertNode(drafts, new FolderNode(text("New")), -1));
    EXPECT_EQ(drafts->refreshes, 1);
    EXPECT_EQ(browser->findTreeItem(drafts, false)->countChildren(), 0);

    // Into a folder whose children are made, the item comes at the index.
    TreeItem* songsItem = browser->findTreeItem(songs, true);
    ASSERT_NE(songsItem, nullptr);
    // Making the children by hand puts Songs in the other state, in which an insertion has to add
    // an item at once instead of leaving it to a refresh.
    songsItem->createChildren();
    auto* added = new FolderNode(text("Added"));
    // This extra reference keeps "added" valid for the checks below, whatever insertNode() does
    // with the one from new. The release() after the checks balances it.
    added->retain();
    EXPECT_TRUE(browser->insertNode(songs, added, 0));
    // Index 0 puts Added before Live. The item holds its node as an IUnknown, so the node is
    // compared through asUnknown() and not by its BrowserNode address, which may differ.
    EXPECT_EQ(songsItem->getChild(0)->getObject(), added->asUnknown());
    EXPECT_EQ(added->getParent(), songs);
    added->release();

    // Removing the list folder's ancestor empties the list and tells it once.
    auto recorder = adopt(new ViewMessageRecorder);
    browser->addObserver(recorder->asObserver());
    // The list shows Live while Songs, its parent, is about to be removed. The list must therefore
    // notice the loss of an ancestor and not just of its own folder.
    browser->getListModel()->setFolder(live, nullptr);
    EXPECT_EQ(browser->getListModel()->getItems().count(), 2);
    // The tree's reference to Songs goes with the removal. Without this one, reading its parent
    // afterwards, and using Live below it, would touch destroyed nodes.
    auto keepSongs = share(static_cast<Object*>(songs));
    EXPECT_TRUE(browser->removeNode(songs));
    EXPECT_EQ(browser->getListModel()->getFolder(), nullptr);
    EXPECT_EQ(browser->getListModel()->getItems().count(), 0);
    // The removal affects both the tree, which held Songs, and the list, which showed Live, yet
    // observers of the browser hear one message and not one for each model.
    EXPECT_EQ(recorder->ids, (std::vector<std::string>{"nodeRemoved"}));
    EXPECT_EQ(songs->getParent(), nullptr);
    // A node in no view is only detached.
    auto* loose = new BrowserNode(text("loose"));
    // Live still hangs below Songs, which keepSongs holds, but both have left the browser. A node
    // added here is thus in neither the tree nor the list.
    live->addChild(loose);
    auto keepLoose = share(static_cast<Object*>(loose));
    // The answer false means that no view was affected. The count of messages stays at 1, so
    // observers are not told about it either.
    EXPECT_FALSE(browser->removeNode(loose));
    EXPECT_EQ(recorder->ids.size(), size_t(1));
    browser->removeObserver(recorder->asObserver());
}

TEST_F(BrowserViewsFixture, RefreshKeepsExpansionAndFocus) {
    browser->expandNode(live);
    browser->setFocusNode(live, true);
    TreeItem* rootItem = browser->getTreeControl()->getRootItem();
    // The expansion is kept as text, because tree items may be made anew by a refresh and could
    // not be compared by address afterwards.
    const std::string before = rootItem->saveExpansion().toText();

    // A refresh that the node refuses changes nothing.
    songs->refreshAnswer = false;
    browser->refreshNode(songs, true);
    EXPECT_EQ(browser->findTreeItem(live, false), rootItem->findItem(live->asUnknown()));
    songs->refreshAnswer = true;

    browser->refreshNode(songs, true);
    // The refused attempt counts as well: one call answered false and one answered true make 2.
    EXPECT_EQ(songs->refreshes, 2);
    EXPECT_EQ(rootItem->saveExpansion().toText(), before);
    EXPECT_EQ(browser->getFocusNode(), live);
}

TEST_F(BrowserViewsFixture, TheListFollowsTheTree) {
    BrowserListModel* list = browser->getListModel();
    auto recorder = adopt(new ViewMessageRecorder);
    list->addObserver(recorder->asObserver());

    // Focusing a folder in the tree lists it.
    browser->setFocusNode(live, true);
    EXPECT_EQ(list->getFolder(), live);
    EXPECT_EQ(list->getItems().count(), 2);
    EXPECT_EQ(recorder->ids, (std::vector<std::string>{"changed"}));
    // The same folder again changes nothing.
    list->setFolder(live, nullptr);
    EXPECT_EQ(recorder->ids.size(), size_t(1));

    // From Live up to Songs, the list's focus goes back to the entry Live.
    browser->notify(nullptr, Message("dummy"));
    browser->getParameterByTag(Browser::kListMode)->setValue(Variant(true), true);
    ASSERT_TRUE(browser->isListMode());
    // Clears what the fake view recorded so far, so that the focus checked below comes from
    // restoreFocus() and not from an earlier selection.
    listView->selected.clear();
    list->setFolder(songs, nullptr);
    // The model remembers the folder it left as a path, "root/Songs/Live". restoreFocus() looks
    // for the entry of the new folder that this path names, here the first one, Live.
    EXPECT_EQ(list->getPreviousFolderPath(), CString("root/Songs/Live"));
    list->restoreFocus();
    EXPECT_EQ(list->getFocusNode(true), live);

    // "Back" in list mode at a folder without a parent does nothing and still answers.
    list->setFolder(browser->getRootNode(), nullptr);
    // The command counts as handled even with nowhere to go, so the caller does not pass it on to
    // another handler. The folder stays the root node.
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Navigation", "Back")));
    EXPECT_EQ(list->getFolder(), browser->getRootNode());
    list->removeObserver(recorder->asObserver());
}

TEST_F(BrowserViewsFixture, AFileFocusedInTheTreeIsFocusedInItsFolder) {
    // The fixture's browser keeps files out of its tree, so a file could not be focused there.
    // This second browser is made with leaves shown and needs views of its own.
    auto leaves = adopt(new RecordingBrowser("Leaves", Browser::kTreeAndList | Browser::kShowLeavesInTree));
    auto* root = static_cast<FolderNode*>(leaves->getRootNode());
    auto* folder = new FolderNode(text("F"));
    root->addChild(folder);
    auto* file = new BrowserNode(text("f1"));
    folder->addChild(file);
    auto tree = adopt(new RecordingItemView);
    auto listing = adopt(new RecordingItemView);
    leaves->getTreeModel()->attachView(tree.get());
    leaves->getListModel()->attachView(listing.get());
    tree->model = leaves->getTreeModel();
    listing->model = leaves->getListModel();
    leaves->getListModel()->setFolder(folder, nullptr);
    // A file has no content to list, so the list must stay on the folder F and move its focus to
    // f1, instead of taking the file as its folder.
    EXPECT_TRUE(leaves->getTreeModel()->onItemFocused(ItemIndex::fromObject(file->asUnknown())));
    EXPECT_EQ(leaves->getListModel()->getFolder(), folder);
    EXPECT_EQ(leaves->getListModel()->getFocusNode(true), file);
}

TEST_F(BrowserViewsFixture, ContextMenusOfTreeListAndTabs) {
    // An empty place of the list: the list folder's menu as "TreeRoot", "Set as Root" first.
    BrowserListModel* list = browser->getListModel();
    list->setFolder(live, nullptr);
    auto menu = adopt(CreateContextMenu(nullptr));
    // Position -1 stands for no entry. The menu is then made for the folder that is listed, Live,
    // and no longer for one of its files.
    list->appendItemMenu(*menu, ItemIndex::fromPosition(-1), listView.get());
    EXPECT_EQ(menu->getContextID(), CString("TreeRoot"));
    EXPECT_EQ(menuNames(*menu), (std::vector<std::string>{"Set as Root"}));

    // An entry of the list is "childrenHiddenContext".
    auto entryMenu = adopt(CreateContextMenu(nullptr));
    list->appendItemMenu(*entryMenu, ItemIndex::fromPosition(0), listView.get());
    EXPECT_EQ(entryMenu->getContextID(), CString("childrenHiddenContext"));

    // The browser's own menu, with the tab commands.
    auto browserMenu = adopt(CreateContextMenu(nullptr));
    browser->appendContextMenu(*browserMenu);
    // The whole sequence is compared, so a new browser command has to be added here at its place,
    // including which side of the separator it falls on.
    EXPECT_EQ(menuNames(*browserMenu), (std::vector<std::string>{"Ascend Root", "Reset Root", "-", "New Tab",
                                                                  "New Root Tab", "Close Tab", "Rename Tab", "Refresh"}));

    // Opened on the tab bar's third tab: that tab is selected first.
    browser->addState(new BrowserState);
    browser->addState(new BrowserState);
    auto tabMenu = adopt(CreateContextMenu(nullptr));
    // The number at the end of the context ID is the tab's index counted from 0. With the tab of
    // SetUp() and the two added here, 2 names the third and last tab.
    tabMenu->setContextID("TabView:browserStates:2");
    browser->appendContextMenu(*tabMenu);
    EXPECT_EQ(browser->getCurrentState(), browser->getStates().at(2));
    // The current root's entries (no "Set as Root": no node was named), then a separator.
    EXPECT_EQ(menuNames(*tabMenu).front(), "-");

    // "Set as Root" needs sub-nodes.
    treeView->selected = {ItemIndex::fromObject(demo->asUnknown())};
    EXPECT_FALSE(browser->getTreeModel()->interpretCommand(CommandMsg("Browser", "Set as Root"), ItemIndex(), *treeView));
    treeView->selected = {ItemIndex::fromObject(live->asUnknown())};
    EXPECT_TRUE(browser->getTreeModel()->interpretCommand(CommandMsg("Browser", "Set as Root"), ItemIndex(), *treeView));
    EXPECT_EQ(browser->getRoot(), live);
    // The current tab, the third one since the tab menu was opened, takes the title of its new
    // root as its name.
    EXPECT_EQ(utf8(browser->getCurrentState()->name), "Live");
    // Up again, and the own root again.
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "Ascend Root")));
    EXPECT_EQ(browser->getRoot(), songs);
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "Reset Root")));
    EXPECT_EQ(browser->getRoot(), browser->getRootNode());
    // With kCheckOnly the command is asked whether it could run and does nothing. At the browser's
    // own root there is no level above, so the answer is false.
    EXPECT_FALSE(browser->interpretCommand(CommandMsg("Browser", "Ascend Root", nullptr, CommandMsg::kCheckOnly)));
}

TEST_F(BrowserViewsFixture, TabCommands) {
    // "New Tab" needs a focused folder.
    treeView->setFocusItem(ItemIndex::fromObject(demo->asUnknown()), true);
    EXPECT_FALSE(browser->interpretCommand(CommandMsg("Browser", "New Tab", nullptr, CommandMsg::kCheckOnly)));
    browser->setFocusNode(live, true);
    // The new tab is added behind the first and selected. It stores its root as a path and takes
    // its name from the focused folder, so both say Live.
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "New Tab")));
    EXPECT_EQ(browser->getStates().count(), 2);
    EXPECT_EQ(browser->getCurrentState()->root, CString("root/Songs/Live"));
    EXPECT_EQ(browser->getRoot(), live);
    EXPECT_EQ(utf8(browser->getCurrentState()->name), "Live");

    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "New Root Tab")));
    EXPECT_EQ(browser->getStates().count(), 3);
    // The parameter holds the index of the current tab, counted from 0: the third tab gives 2
    // while the count of tabs is 3.
    EXPECT_EQ(paramInt(*browser, Browser::kBrowserStates), 2);

    // No focused view: the browser's table is not asked.
    browser->setViewFocused(false);
    EXPECT_FALSE(browser->interpretCommand(CommandMsg("Browser", "Close Tab")));
    EXPECT_EQ(browser->getStates().count(), 3);
}

namespace {

// Accepts every drop and roots the new tab at the node it was made with.
class FolderDropTarget : public TabsDropTarget {
public:
    FolderDropTarget(Browser* browser, BrowserNode* node) : TabsDropTarget(browser), node(node) {}
    bool canAcceptData(Browser*, IUnknown* data) override { return data != nullptr; }
    BrowserNode* getNodeForData(Browser*, IUnknown*) override { return node; }

private:
    BrowserNode* node;
};

}  // namespace

TEST_F(BrowserViewsFixture, DroppingOnTheTabBarOpensATab) {
    auto target = adopt(new FolderDropTarget(browser.get(), live));
    // An empty list is enough, because the target above looks at nothing but whether there is data
    // at all.
    auto data = adopt(new UnknownList);
    EXPECT_FALSE(target->canInsertData(nullptr, nullptr, nullptr, -1));
    EXPECT_TRUE(target->canInsertData(static_cast<IUnknownList*>(data.get()), nullptr, nullptr, -1));
    // A drop does three things at once: it adds a tab behind the one from SetUp(), makes it
    // current, and roots and names it after the node.
    EXPECT_TRUE(target->insertData(static_cast<IUnknownList*>(data.get()), nullptr, -1));
    EXPECT_EQ(browser->getStates().count(), 2);
    EXPECT_EQ(browser->getRoot(), live);
    EXPECT_EQ(utf8(browser->getCurrentState()->name), "Live");
}

namespace {

// A queue that takes the place of later delivery. A command handed to defer() waits until the test
// calls deliver(), which leaves the test time to change the browser in between.
struct DeferredCommands {
    static std::vector<AutoPtr<ICommandHandler>> pending;
    // The shared reference keeps the command alive while it waits, as its sender may let go of it
    // at once. The answer true means that it was taken, so it must not be carried out immediately.
    static bool defer(ICommandHandler* handler, const CommandMsg&) {
        pending.push_back(share(handler));
        return true;
    }
    static void deliver() {
        // The queue is emptied before the first handler runs. A handler that defers another
        // command then adds to a fresh queue, and not to the vector being walked, whose iterators
        // would become invalid.
        auto all = std::move(pending);
        // A moved-from vector is valid but its content is unspecified, so it is emptied
        // explicitly.
        pending.clear();
        for (auto& handler : all)
            handler->interpretCommand(CommandMsg(CString(), "perform"));
    }
};
std::vector<AutoPtr<ICommandHandler>> DeferredCommands::pending;

// Installs the queue for one test. The hook is a static member shared by the whole process, so
// without the reset later tests would have their deletions queued and not carried out.
class DeferScope {
public:
    DeferScope() { NodeCommand::deferCommand = &DeferredCommands::defer; }
    ~DeferScope() {
        NodeCommand::deferCommand = nullptr;
        // Drops commands that were never delivered, for instance after a failed ASSERT left the
        // test early. Otherwise they would be delivered by the next test that uses the queue.
        DeferredCommands::pending.clear();
    }
};

}  // namespace

TEST_F(BrowserViewsFixture, DeletingNodes) {
    BrowserListModel* list = browser->getListModel();
    list->setFolder(songs, nullptr);
    // Position 2 counts the entries of Songs in the order SetUp() added them: Live is 0, Drafts 1
    // and demo 2.
    listView->selected = {ItemIndex::fromPosition(2)};  // demo
    // Asking whether "Delete" is possible must leave the node alone, so the count of deletions is
    // still 0 after it.
    EXPECT_TRUE(list->interpretCommand(CommandMsg("Edit", "Delete", nullptr, CommandMsg::kCheckOnly), ItemIndex(), *listView));
    EXPECT_EQ(demo->deletions, 0);
    // The deletion takes demo out of the tree, which held it. This reference keeps the node
    // readable for the checks that follow.
    auto keep = share(static_cast<Object*>(demo));
    EXPECT_TRUE(list->interpretCommand(CommandMsg("Edit", "Delete"), ItemIndex(), *listView));
    EXPECT_EQ(demo->deletions, 1);
    EXPECT_EQ(demo->getParent(), nullptr);
    EXPECT_EQ(list->getItems().count(), 2);
}

TEST_F(BrowserViewsFixture, ADeferredDeletionSkipsNodesThatWentMeanwhile) {
    DeferScope scope;
    BrowserListModel* list = browser->getListModel();
    list->setFolder(songs, nullptr);
    listView->selected = {ItemIndex::fromPosition(2)};
    auto keep = share(static_cast<Object*>(demo));
    // The answer is true although nothing has been deleted yet: the command is accepted and waits
    // in the queue.
    EXPECT_TRUE(list->interpretCommand(CommandMsg("Edit", "Delete"), ItemIndex(), *listView));
    EXPECT_EQ(demo->deletions, 0);
    ASSERT_EQ(DeferredCommands::pending.size(), size_t(1));
    // The node leaves the browser before the command arrives.
    browser->removeNode(demo);
    DeferredCommands::deliver();
    EXPECT_EQ(demo->deletions, 0);
}

TEST_F(BrowserViewsFixture, ADeferredDeletionWhoseBrowserWentDoesNothing) {
    DeferScope scope;
    BrowserListModel* list = browser->getListModel();
    list->setFolder(songs, nullptr);
    listView->selected = {ItemIndex::fromPosition(2)};
    auto keep = share(static_cast<Object*>(demo));
    EXPECT_TRUE(list->interpretCommand(CommandMsg("Edit", "Delete"), ItemIndex(), *listView));
    // The models are reached through the browser, so the views have to be detached while it still
    // exists.
    browser->getTreeModel()->detachView(treeView.get());
    browser->getListModel()->detachView(listView.get());
    // Gives up the fixture's reference while a command is still waiting. "list" points into the
    // browser and must not be used from here on.
    browser.reset();
    DeferredCommands::deliver();
    EXPECT_EQ(demo->deletions, 0);
}

namespace {

// A native extension that counts the nodes it is handed. lastCount starts at -1, so "not called
// yet" can be told from "called with no nodes", which gives 0.
class CountingExtension : public Unknown, public IBrowserExtension {
public:
    int32 calls = 0;
    int32 lastCount = -1;
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IBrowserExtension)
        return Unknown::queryInterface(iid, object);
    }
    int32 extendBrowserNodeMenu(IBrowserNode*, IContextMenu* menu, IContainer* nodes) override {
        calls++;
        lastCount = 0;
        // createIterator() hands over a reference, which adopt() takes so that it is released at
        // the end. Without an iterator the loop does not run and the count stays 0.
        auto iterator = adopt(nodes->createIterator());
        while (iterator && iterator->nextObject())
            lastCount++;
        menu->addCommandItem(text("Extra"), "Test", "Extra", nullptr);
        return 1;
    }
};

// Plays the script behind a BrowserExtensionStub, which turns a call of the interface into a
// method invoked by name. Other method names are answered with false, meaning that the object does
// not have them.
class ScriptAnswer : public Object {
public:
    explicit ScriptAnswer(Variant answer) : answer(answer) {}
    Variant answer;
    int32 arguments = -1;
    bool invokeMethod(Variant& result, const IMessage& message) override {
        if (message.getID() != CString("extendBrowserNodeMenu"))
            return false;
        arguments = message.getArgCount();
        result = answer;
        return true;
    }
};

// Lives outside the test so that the hook's lambda can count without capturing anything.
int32 collectCalls = 0;

}  // namespace

TEST_F(BrowserViewsFixture, TheExtenderAddsToNodeMenus) {
    BrowserExtender* extender = browser->getExtender();
    collectCalls = 0;
    BrowserExtender::collectScripts = [](int32) { collectCalls++; };
    auto menu = adopt(CreateContextMenu(nullptr));
    // With no extension there is nothing to add, and the hook that collects after scripts is not
    // called either.
    EXPECT_FALSE(extender->extendMenu(live, *menu, nullptr));
    EXPECT_EQ(collectCalls, 0);

    auto extension = adopt(new CountingExtension);
    extender->addExtension(extension.get());
    // The menu is opened on Live, but two items are selected. The extension must be given the
    // whole selection, hence the 2 expected below.
    treeView->selected = {ItemIndex::fromObject(live->asUnknown()), ItemIndex::fromObject(drafts->asUnknown())};
    browser->getTreeModel()->appendItemMenu(*menu, ItemIndex::fromObject(live->asUnknown()), treeView.get());
    EXPECT_EQ(menuNames(*menu), (std::vector<std::string>{"Set as Root", "Extra"}));
    EXPECT_EQ(extension->lastCount, 2);
    // An extension in native code does not cause a collection. The count becomes 1 further down,
    // once a stub for a script has been added and the menu is extended again.
    EXPECT_EQ(collectCalls, 0);

    // What a script answers is turned into a whole number: 2.7 loses its fraction and gives 2, 5
    // stays 5, and a text that is no number gives 0.
    struct Case {
        Variant answer;
        int32 expected;
    } cases[] = {{Variant(2.7), 2}, {Variant(int32(5)), 5}, {Variant(text("x")), 0}};
    for (Case& c : cases) {
        auto script = adopt(new ScriptAnswer(c.answer));
        // The stub is declared after the script object and so is destroyed first, while the object
        // it calls still exists.
        BrowserExtensionStub stub(script->asObject());
        EXPECT_EQ(stub.extendBrowserNodeMenu(live->asBrowserNode(), menu.get(), nullptr), c.expected);
        // Three arguments reach the script even though the last one, the nodes, is null here. A
        // script can therefore rely on their number and positions.
        EXPECT_EQ(script->arguments, 3);
    }
    auto script = adopt(new ScriptAnswer(Variant(int32(1))));
    auto stub = adopt(new BrowserExtensionStub(script->asObject()));
    extender->addExtension(stub.get());
    EXPECT_TRUE(extender->extendMenu(live, *menu, nullptr));
    EXPECT_EQ(collectCalls, 1);
    // The hook is static, so it has to be taken back or menus extended by later tests would go on
    // counting.
    BrowserExtender::collectScripts = nullptr;
    extender->terminate();
    EXPECT_EQ(extender->countExtensions(), 0);
}

TEST(BrowserTreeViewControl, TheBrowserMakesItsTreeViewAndForgetsItWhenItGoes) {
    auto browser = adopt(new RecordingBrowser("Made"));
    auto* root = static_cast<FolderNode*>(browser->getRootNode());
    root->addChild(new FolderNode(text("Songs")));
    root->addChild(new FolderNode(text("Samples")));
    EXPECT_EQ(browser->createView("Nothing", Variant(), Rect(0, 0, 10, 10)), nullptr);
    // createView() hands over a new view that the caller must release. The tree view inside it is
    // reached through the browser, which does not own it.
    auto view = adopt(browser->createView("TreeView", Variant(), Rect(0, 0, 300, 400)));
    ASSERT_TRUE(view);
    auto* tree = dynamic_cast<TreeView*>(browser->getTreeView());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getBounds(), Rect(0, 0, 300, 400));
    EXPECT_GE(tree->getStyle().rowHeight, 44);
    // There are three nodes but two rows: the root node has no row of its own.
    EXPECT_EQ(browser->getTreeControl()->getRows().size(), size_t(2));

    // Focusing through the browser reaches the view, and the view's focus the browser.
    auto* samples = static_cast<BrowserNode*>(root->getChildren().at(1));
    EXPECT_TRUE(browser->setFocusNode(samples, true));
    EXPECT_EQ(browser->getFocusNode(), samples);
    EXPECT_EQ(browser->focusNotices.back(), "Samples");
    // The key moves the view's focus from the second row, Samples, to the first. The browser must
    // follow although nobody called setFocusNode().
    EXPECT_TRUE(tree->onKey(38));  // Up
    EXPECT_EQ(browser->getFocusNode()->title, text("Songs"));

    auto port = adopt(CreateRecordingPort(1.0f));
    // The event is given the address of this rectangle, so it must exist until the event has been
    // sent.
    const Rect area(0, 0, 300, 400);
    UpdateEvent draw(port.get(), &area);
    view->sendEvent(draw);
    int32 strings = 0;
    for (int32 i = 0; i < port->countCalls(); i++)
        if (port->getCall(i)->kind == GraphicsCall::kDrawString)
            strings++;
    // One text is drawn for each row, Songs and Samples. A third would mean that the root's title
    // or another text had been drawn too.
    EXPECT_EQ(strings, 2);

    view.reset();  // the view and its tree view go: the model keeps no pointer to them
    EXPECT_EQ(browser->getTreeView(), nullptr);
}

TEST(BrowserForm, TheSkinsFormHoldsTheBrowsersTreeView) {
    ResourceUrl location(String::fromASCII("default.skin"));
    ITheme* loaded = nullptr;
    Error error;
    ASSERT_EQ(GetThemeManager()->openTheme(loaded, location, "com.tessaly.remote", &error), kResultOk);
    auto theme = adopt(loaded);
    // Forms are looked up in the application's theme, so it has to be in place before the view is
    // created.
    Component::setApplicationTheme(theme.get());

    auto browser = adopt(new RecordingBrowser("Form"));
    auto* root = static_cast<FolderNode*>(browser->getRootNode());
    root->addChild(new FolderNode(text("Songs")));
    // The name of the form is also the name of the view asked for below. That makes createView()
    // build the skin's form rather than the bare tree view.
    browser->setFormName("Browser");
    auto view = adopt(browser->createView("Browser", Variant(), Rect(0, 0, 1280, 800)));
    ASSERT_TRUE(view);
    auto* tree = dynamic_cast<TreeView*>(browser->getTreeView());
    ASSERT_NE(tree, nullptr);
    // The tree fills the place the form gives it, and follows the form's size.
    EXPECT_EQ(tree->getBounds(), Rect(0, 0, 384, 744));
    view->setSize(Rect(0, 0, 1280, 1000), false);
    // The width stays 384 and the height grows with the form: 800 leaves 744 for the tree and 1000
    // leaves 944, so 56 go to the rest both times.
    EXPECT_EQ(tree->getBounds(), Rect(0, 0, 384, 944));
    view.reset();
    EXPECT_EQ(browser->getTreeView(), nullptr);
    // The theme is a process-wide setting, while this test's reference to it ends here. It is
    // taken back after the view is gone, since the view was built from it.
    Component::setApplicationTheme(nullptr);
}

namespace {

// A browser whose rename dialog answers with a fixed text.
class RenamingBrowser : public RecordingBrowser {
public:
    RenamingBrowser() : RecordingBrowser("Rename") {}
    const char* answer = nullptr;
    int32 asked = 0;

protected:
    bool askTabName(String& name) override {
        asked++;
        if (!answer)
            return false;
        name = text(answer);
        return true;
    }
};

// Stands for an item view as the subject of the views' messages.
class AttachedViewSubject : public Object {
public:
    explicit AttachedViewSubject(IItemView* view) : view(view) {}
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IItemView::iid) {
            *object = view;
            // A successful query hands a reference to the caller, who will release it. Without
            // this retain() the view would lose a reference that belongs to someone else.
            view->retain();
            return kResultOk;
        }
        return Object::queryInterface(iid, object);
    }

private:
    IItemView* view;
};

}  // namespace

TEST(BrowserTabDialog, RenameTabTakesTheAnswer) {
    auto browser = adopt(new RenamingBrowser);
    browser->setViewFocused(true);
    // Without a tab there is nothing to rename, so the command is not available until a state has
    // been added and selected.
    EXPECT_FALSE(browser->interpretCommand(CommandMsg("Browser", "Rename Tab", nullptr, CommandMsg::kCheckOnly)));
    browser->addState(new BrowserState);
    browser->selectState(static_cast<BrowserState*>(browser->getStates().at(0)));
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "Rename Tab", nullptr, CommandMsg::kCheckOnly)));
    EXPECT_EQ(browser->asked, 0);
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "Rename Tab")));  // cancelled
    // A cancelled dialog leaves the name alone, and the command still counts as handled. "1" is
    // the name that the tab was given when it was added without one.
    EXPECT_EQ(tabNames(*browser), (std::vector<std::string>{"1"}));
    browser->answer = "Live sets";
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "Rename Tab")));
    EXPECT_EQ(tabNames(*browser), (std::vector<std::string>{"Live sets"}));
    // The dialog was opened by the two commands that were carried out. The check in between did
    // not open it.
    EXPECT_EQ(browser->asked, 2);
}

TEST(BrowserTabDialog, TheActiveViewsAttachmentRestoresTheTabs) {
    // User settings are shared by the whole process. They are reset here and at the end, so
    // neither older tabs nor the ones stored below reach another test.
    Settings::resetUserSettings();
    {
        // This browser only writes two tabs and is gone at the end of the block. The next one has
        // the same name, "Attach", and so finds them under "Browser.Attach".
        auto stored = adopt(new RecordingBrowser("Attach", Browser::kTreeAndList | Browser::kStoreStates));
        for (const char* name : {"first", "second"}) {
            auto* state = new BrowserState;
            state->name = text(name);
            stored->addState(state);
        }
        stored->saveStates(*Settings::getUserSettings().getAttributes(text("Browser.Attach")));
    }
    auto browser = adopt(new RecordingBrowser("Attach", Browser::kTreeAndList | Browser::kStoreStates));
    auto tree = adopt(new RecordingItemView);
    auto listing = adopt(new RecordingItemView);
    browser->getTreeModel()->attachView(tree.get());
    browser->getListModel()->attachView(listing.get());
    auto subject = adopt(new AttachedViewSubject(tree.get()));
    auto other = adopt(new AttachedViewSubject(listing.get()));

    // Only the active view (the tree, outside list mode) counts.
    browser->getListModel()->notify(other->asSubject(), Message("viewAttached"));
    // Flushing delivers what is still queued before the check. Without it, "not restored" could
    // simply mean that the restoring had not had its turn yet.
    GetSignalHandler()->flush();
    EXPECT_FALSE(browser->isRestored());
    browser->getTreeModel()->notify(subject->asSubject(), Message("viewAttached"));
    GetSignalHandler()->flush();
    EXPECT_TRUE(browser->isRestored());
    EXPECT_EQ(tabNames(*browser), (std::vector<std::string>{"first", "second"}));

    // Its removal records the view into the current tab.
    browser->setFocusNode(browser->getRootNode(), true);
    browser->getTreeModel()->notify(subject->asSubject(), Message("viewRemoved"));
    // The tab records the focus as a path, here that of the root node, so it can be found again
    // after the view has gone.
    EXPECT_EQ(browser->getCurrentState()->focus, CString("root"));
    browser->getTreeModel()->detachView(tree.get());
    browser->getListModel()->detachView(listing.get());
    Settings::resetUserSettings();
}

TEST(BrowserTabDialog, ACommandNeedsTheKeyboardFocusOnTheBrowsersView) {
    auto browser = adopt(new RecordingBrowser("Keys", Browser::kTreeAndList | Browser::kRootNavigation));
    static_cast<FolderNode*>(browser->getRootNode())->addChild(new FolderNode(text("Songs")));
    auto view = adopt(browser->createView("TreeView", Variant(), Rect(0, 0, 300, 400)));
    ASSERT_TRUE(view);
    SetKeyboardFocus(nullptr);
    EXPECT_FALSE(browser->isViewFocused());
    // The focus is given to the view that createView() returned, and the browser recognises it as
    // its own. setViewFocused() is not used here, so the answer depends on the real focus.
    ASSERT_TRUE(SetKeyboardFocus(view.get()));
    EXPECT_TRUE(browser->isViewFocused());
    // The focus is taken away before the view goes, as it is held globally and outlasts this test.
    SetKeyboardFocus(nullptr);
}

namespace {

// Records each "InsertData" signal as a title and a replace flag under the same index of two
// vectors. A first argument that is not a browser node is recorded as "-".
class EditingRecorder : public Object {
public:
    std::vector<std::string> titles;
    std::vector<int32> replaceFlags;
    void notify(ISubject*, const IMessage& message) override {
        if (message.getID() != CString("InsertData"))
            return;
        auto* node = nativeCast<BrowserNode>(message.getArg(0).objectValue());
        titles.push_back(node ? utf8(node->title) : "-");
        replaceFlags.push_back(message.getArg(1).asInt());
    }
};

}  // namespace

TEST_F(BrowserViewsFixture, InsertingTheSelectedItemNeedsNoFocus) {
    auto recorder = adopt(new EditingRecorder);
    SignalSink sink("Quorix.Editing", recorder->asObserver());
    sink.enable(true);
    // Without a focused view "Close Tab" is refused. This command must work all the same, because
    // it is meant for the focused node and not for the view.
    browser->setViewFocused(false);
    browser->setFocusNode(live, true);
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "Insert Selected Item", nullptr, CommandMsg::kCheckOnly)));
    // The check answers true but must not send the signal, or asking for the command's state would
    // already insert the item.
    EXPECT_TRUE(recorder->titles.empty());
    auto arguments = adopt(new Attributes);
    // The attribute "Replace" arrives as the signal's second argument. The second command has no
    // attributes and sends 0, which gives the flags 1 and 0.
    arguments->setInt("Replace", 1);
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "Insert Selected Item", arguments->asUnknown())));
    EXPECT_TRUE(browser->interpretCommand(CommandMsg("Browser", "Insert Selected Item")));
    EXPECT_EQ(recorder->titles, (std::vector<std::string>{"Live", "Live"}));
    EXPECT_EQ(recorder->replaceFlags, (std::vector<int32>{1, 0}));
    sink.enable(false);
}

TEST_F(BrowserViewsFixture, GoingUpKeepsTheExpansionBelow) {
    auto* sub = new FolderNode(text("Sub"));
    live->addChild(sub);
    // Deep gives Sub a child, so that there is something to open in it.
    sub->addChild(new FolderNode(text("Deep")));
    ASSERT_TRUE(browser->setRoot(live, false, false));
    browser->expandNode(sub);
    // Each open item is one line, written as its path below the current root. The root itself has
    // an empty path, hence the line break at the start before "Sub".
    EXPECT_EQ(browser->getTreeControl()->getRootItem()->saveExpansion().toText(), "\nSub\n");
    browser->setFocusNode(sub, true);

    // Up one level with the expansion kept: the old root is opened with what was opened in it.
    ASSERT_TRUE(browser->setRoot(songs, true, false));
    EXPECT_EQ(browser->getRoot(), songs);
    // Seen from Songs, the same open folder is one level deeper: the line "Sub" becomes
    // "Live/Sub", and a line for Live, the old root, is added before it.
    EXPECT_EQ(browser->getTreeControl()->getRootItem()->saveExpansion().toText(), "\nLive\nLive/Sub\n");
    EXPECT_EQ(browser->getFocusNode(), sub);

    // A new root below the old one does not keep it.
    ASSERT_TRUE(browser->setRoot(sub, true, false));
    // Only the empty line of the new root is left. What was open above or beside Sub has no path
    // below it.
    EXPECT_EQ(browser->getTreeControl()->getRootItem()->saveExpansion().toText(), "\n");
}
