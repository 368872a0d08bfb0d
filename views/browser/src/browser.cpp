// Browser: the component, its parameters, the root and focus model and its life cycle.
#include "quorix/browser/browser.h"

#include "quorix/browser/browserextender.h"
#include "quorix/browser/browsermodels.h"
#include "quorix/browser/searchcomponent.h"
#include "quorix/gui/listview.h"
#include "quorix/object/storage.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parameters.h"

namespace Quorix {

// Ties a tree and a list over one hierarchy of nodes together with a root, a focus, the tabs and
// the parameters that show them. The two models are made with the browser, the root node at the
// first request. onNodeFocused() takes a focus change, clears the list's focus where it has to,
// updates search and parameters and signals the observers. initialize() hooks the tabs up to the
// user settings; terminate() stores them and takes the nodes down. The settings hold their saver
// longer than that, so it reaches the browser through a link that can be cleared.
DEFINE_CLASS_PERSISTENT(Browser, Component, "Browser")

namespace BrowserNames {
const CString kNodeFocused("nodeFocused");
const CString kNodeRemoved("nodeRemoved");
const CString kExpandAll("expandAll");
const CString kRefreshAll("refreshAll");
const CString kRestoreState("restoreState");
const CString kTreeRoot("TreeRoot");
const CString kChildrenHiddenContext("childrenHiddenContext");
const CString kCategory("Browser");
}  // namespace BrowserNames

namespace {

// Copies the browser's tabs into the user settings and back. The link empties when the
// browser goes, and the saver then does nothing.
class BrowserSettingsSaver : public Unknown, public ISettingsSaver {
public:
    explicit BrowserSettingsSaver(BrowserLink* link) : link(share(link)) {}

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ISettingsSaver)
        return Unknown::queryInterface(iid, object);
    }
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }

    void restore(Settings& settings) override {
        Browser* browser = link->get();
        if (!browser)
            return;
        if (Attributes* list = settings.getAttributes(sectionName(*browser)))
            browser->loadStates(*list);
        // Marked even when the settings have no section yet, as for a first start; otherwise
        // store() would refuse to write one.
        browser->setRestored();
    }
    void store(Settings& settings) override {
        Browser* browser = link->get();
        // A browser that has not read its tabs yet must not overwrite the stored ones with its
        // empty list.
        if (!browser || !browser->isRestored())
            return;
        if (Attributes* list = settings.getAttributes(sectionName(*browser)))
            browser->saveStates(*list);
    }

    // The browser's name keeps the sections apart: a browser named "Files" uses "Browser.Files".
    static String sectionName(Browser& browser) {
        String name = String::fromASCII("Browser.");
        name.append(browser.getName());
        return name;
    }
private:
    AutoPtr<BrowserLink> link;
};

}  // namespace

Browser::Browser(const String& name, const String& title)
    : Component(name, title), link(adopt(new BrowserLink(this))) {
    rootChain.setOwnsObjects(true);
    states.setOwnsObjects(true);
    treeControl = adopt(new TreeControl);
    listModel = adopt(new BrowserListModel(this));
    treeModel = adopt(new BrowserTreeModel(this, listModel.get()));
    treeControl->setModel(treeModel.get());
    auto newExtender = adopt(new BrowserExtender);
    // A plain pointer for quick access; the child list owns the extender from the next line on.
    extender = newExtender.get();
    addChild(std::move(newExtender));

    parameters.setController(this);
    parameters.addList("browserStates", kBrowserStates);
    IParameter* zoom = parameters.addFloat(1.0, 2.0, "itemZoom", kItemZoom);
    zoom->setPrecision(10);
    parameters.addParam("showThumbnails", kShowThumbnails);
    parameters.addInteger(0, 2, "listViewType", kListViewType)->setValue(Variant(int32(2)), false);
    parameters.addParam("listMode", kListMode);
    parameters.addImage("listParentIcon", kListParentIcon);
    parameters.addImage("listParentOverlay", kListParentOverlay);
    parameters.addInteger(0, 32767, "activityIndicator", kActivityIndicator)->setFlag(0x400, true);
    parameters.addString("focusNode", kFocusNode);
    parameters.addParam("focusNodeExpandable", kFocusNodeExpandable);
    parameters.addString("focusNodeParent", kFocusNodeParent);
}

// Nodes of the root chain are shared, tab states are cloned, and the control, the models and the
// link are made anew, since they point at one browser. The copy has no root node of its own yet;
// getRootNode() makes it on demand and then replaces the chain.
Browser::Browser(const Browser& other)
    : Component(other),
      scrollStyle(other.scrollStyle),
      treeStyle(other.treeStyle),
      listStyle(other.listStyle),
      formName(other.formName),
      options(other.options),
      restored(other.restored),
      listMode(other.listMode),
      link(adopt(new BrowserLink(this))) {
    rootChain.setOwnsObjects(true);
    states.setOwnsObjects(true);
    for (Object* node : ObjectListRange(other.rootChain))
        if (node)
            rootChain.add(share(node).detach());
    for (Object* state : other.states)
        if (state)
            states.add(state->clone());
    treeControl = adopt(new TreeControl);
    listModel = adopt(new BrowserListModel(this));
    treeModel = adopt(new BrowserTreeModel(this, listModel.get()));
    treeControl->setModel(treeModel.get());
    // The children were copied with the component: the extender and the search are among them.
    extender = dynamic_cast<BrowserExtender*>(findChildComponent(String::fromASCII("BrowserExtender")));
    // Looked up among the copied children, because the other browser's pointers would lead to its
    // own components.
    search = dynamic_cast<SearchComponent*>(findChildComponent(String::fromASCII("Search")));
    parameters.setController(this);
}

// Others can still hold the saver, the models and the nodes, so each is cut off from the browser
// here. The link goes first: from then on the saver finds no browser.
Browser::~Browser() {
    link->clear();
    // Messages still waiting for this observer would otherwise be delivered to an object that is
    // gone.
    cancelSignals();
    if (ISignalHandler* handler = GetSignalHandler())
        handler->cancelMessages(asObserver());
    if (treeModel)
        treeModel->detachBrowser();
    if (listModel) {
        listModel->clearFolder();
        listModel->detachBrowser();
    }
    if (treeControl)
        treeControl->setRootItem(nullptr);
    if (ownRoot)
        ownRoot->setBrowser(nullptr);
}

IItemView* Browser::getTreeView() const {
    return treeModel ? treeModel->getFirstView() : nullptr;
}

IItemView* Browser::getListView() const {
    return listModel ? listModel->getFirstView() : nullptr;
}

// The first search component stays; a later one is dropped. The pointer is taken before the move
// empties the argument.
void Browser::setSearch(AutoPtr<SearchComponent> component) {
    if (!component || search)
        return;
    search = component.get();
    addChild(std::move(component));
}

void Browser::updateSearchProvider(BrowserNode* node) {
    if (search)
        search->setSearchProvider(getSearchProvider(node));
}

void Browser::setParamValue(int32 tag, const Variant& value) {
    if (IParameter* parameter = param(tag))
        parameter->setValue(value, false);
}

// Root

BrowserNode* Browser::getRootNode() {
    if (!ownRoot) {
        ownRoot = adopt(new RootNode(this, getTitle().isEmpty() ? getName() : getTitle()));
        currentRoot = ownRoot.get();
        if (treeControl)
            treeControl->setRootItem(ownRoot->asUnknown());
        rootChain.removeAll();
        rootChain.add(share(static_cast<Object*>(ownRoot.get())).detach());
        onRootNodeCreated();
    }
    return ownRoot.get();
}

// Adds below the browser's own root, also while setRoot() has made another node the current one.
void Browser::addRootNode(BrowserNode* node) {
    if (!node)
        return;
    static_cast<FolderNode*>(getRootNode())->addChild(node);
}

// The node's own provider comes first, then that of the current root, so a node without one is
// still searchable where the root is.
ISearchProvider* Browser::getSearchProvider(BrowserNode* node) {
    if (node)
        if (ISearchProvider* provider = node->getSearchProvider())
            return provider;
    BrowserNode* root = getRoot();
    return root ? root->getSearchProvider() : nullptr;
}

// A node that opens itself ends the matter. Otherwise opening means going there: it gets the focus
// and, in list mode, becomes the list's folder. The folder already shown has nowhere to go and
// gives false.
bool Browser::openNode(BrowserNode* node) {
    if (!node)
        return false;
    if (node->open(0))
        return true;
    if (listModel && node == listModel->getFolder())
        return false;
    const bool focused = setFocusNode(node, true);
    if (listMode && listModel)
        listModel->setFolder(node, nullptr);
    return focused;
}

BrowserNode* Browser::getRoot() {
    if (!currentRoot)
        currentRoot = getRootNode();
    return currentRoot;
}

void Browser::rebuildRootChain(BrowserNode* root) {
    ObjectList old;  // keeps the old chain alive while it is rebuilt
    old.setOwnsObjects(true);
    for (Object* node : ObjectListRange(rootChain))
        old.add(share(node).detach());
    rootChain.removeAll();
    ObjectArray upward;
    // Collected from the root upwards and read backwards, so the chain starts at the outermost
    // node: for C in B in A it holds A, B, C.
    for (BrowserNode* node = root; node; node = node->getParent())
        upward.add(node);
    for (int32 i = upward.count() - 1; i >= 0; i--)
        rootChain.add(share(upward.at(i)).detach());
}

// Null stands for the browser's own root. Expansion and focus are noted before the tree gets its
// new root item and put back after it, by path, since they have to be found again from the new
// root.
bool Browser::setRoot(BrowserNode* node, bool keepExpansion, bool renameTab) {
    if (!node)
        node = getRootNode();
    BrowserNode* oldRoot = getRoot();
    if (node == oldRoot)
        return true;
    // Changing the chain can release the last reference to either node, and both are still in use
    // below.
    auto keepNode = share(static_cast<Object*>(node));
    auto keepOld = share(static_cast<Object*>(oldRoot));

    // The expansion is kept when the new root lies above the old one.
    bool keep = false;
    // Going from "Music/Live" up to "Music" meets the new root among the old one's parents, so
    // Live keeps its open folders. On the way down nothing is kept.
    if (keepExpansion)
        for (BrowserNode* up = oldRoot ? oldRoot->getParent() : nullptr; up; up = up->getParent())
            if (up == node)
                keep = true;
    ExpansionState expansion;
    MutableCString oldRootPath;
    if (keep && treeControl && treeControl->getRootItem()) {
        expansion = treeControl->getRootItem()->saveExpansion();
        oldRootPath = makeNodePath(oldRoot);
    }
    const MutableCString focusPath = makeNodePath(getFocusNode());

    rebuildRootChain(node);
    currentRoot = node;
    if (treeControl)
        treeControl->setRootItem(node->asUnknown());
    if (treeModel)
        treeModel->signal(Message("newRootItem"));

    if (keep)
        if (BrowserNode* found = findNodeByPath(oldRootPath, true, false))
            if (TreeItem* item = findTreeItem(found, true))
                item->applyExpansion(expansion);
    // A focus that is not found below the new root gives null here, which clears the tree's focus.
    setFocusNode(findNodeByPath(focusPath, true, false), true);
    if (renameTab)
        setCurrentStateName(node->title);
    return true;
}

// Focus

BrowserNode* Browser::nodeFromIndex(IItemView* view, const ItemIndex& index) {
    if (!view)
        return nullptr;
    if (treeModel && view == treeModel->getFirstView())
        return treeModel->nodeAt(index);
    if (listModel && view == listModel->getFirstView())
        return listModel->nodeAt(index);
    return nullptr;
}

// The active view's focus counts first; without one the folder shown in the list stands in for it.
BrowserNode* Browser::getFocusNode() {
    if (IItemView* view = getActiveView()) {
        ItemIndex index;
        if (view->getFocusItem(index))
            if (BrowserNode* node = nodeFromIndex(view, index))
                return node;
    }
    return listModel ? listModel->getFolder() : nullptr;
}

// A leaf that the tree doesn't show is treated as null: the tree's focus is cleared and the result
// is false.
bool Browser::setFocusNode(BrowserNode* node, bool select) {
    if (node && !node->isFolder() && !hasOption(kShowLeavesInTree))
        node = nullptr;
    if (IItemView* view = getTreeView()) {
        if (node) {
            // The result is not needed; the item is looked up before the view is told to focus it.
            findTreeItem(node, true);
            view->setFocusItem(ItemIndex::fromObject(node->asUnknown()), select);
        } else if (auto* tree = dynamic_cast<TreeView*>(view)) {
            tree->clearFocus();
        } else {
            view->setFocusItem(ItemIndex(), false);
        }
        if (search)
            updateSearchProvider(getFocusNode());
    } else if (node) {
        // No tree view is there to take the focus, so the change is reported directly.
        onNodeFocused(node, false);
    }
    return node != nullptr;
}

// Takes the focus of either view; fromList tells which one. A null node means that the focus is
// gone, and observers then get a null argument.
void Browser::onNodeFocused(BrowserNode* node, bool fromList) {
    parameters.updateCommandStates();
    if (search && node && node->getBrowser())
        updateSearchProvider(node);
    // A focus from the tree clears the list's, unless the tree's focus is the list's entry (a
    // file focused in the tree is focused in its folder's list).
    if (!fromList && listModel && !refreshing)
        if (IItemView* list = listModel->getFirstView())
            if (!node || listModel->getFocusNode(false) != node) {
                // Selection and focus are separate in the list, so both have to be cleared.
                if (IItemSelection* selection = list->getSelection()) {
                    auto iterator = adopt(selection->createIterator());
                    ItemIndex index;
                    while (iterator && iterator->next(index))
                        list->selectItem(index, false);
                }
                ItemIndex focused;
                if (list->getFocusItem(focused))
                    list->setFocusItem(ItemIndex(), false);
            }
    // The focus parameters follow the list in list mode and the tree otherwise. The signal below
    // goes out in both cases.
    if (fromList == listMode) {
        setParamValue(kFocusNode, Variant(node ? node->title : String()));
        if (node) {
            setParamValue(kFocusNodeExpandable, Variant(node->hasSubNodes()));
            setParamValue(kFocusNodeParent, Variant(node->getParent() ? node->getParent()->title : String()));
        }
    }
    Variant argument(node ? node->asUnknown() : nullptr);
    argument.share();
    signal(Message(BrowserNames::kNodeFocused, argument));
}

// The parent's folder has to be shown first, as an entry can only be found in the list's current
// folder. An entry missing there gives false, with the folder already changed.
bool Browser::focusInList(BrowserNode* node) {
    if (!node || !listModel)
        return false;
    if (BrowserNode* parent = node->getParent())
        listModel->setFolder(parent, nullptr);
    int32 index = -1;
    if (!listModel->findItemIndex(index, node))
        return false;
    listModel->focusNode(node);
    return true;
}

int32 Browser::getListViewType() {
    Variant value;
    if (IParameter* parameter = param(kListViewType))
        parameter->getValue(value);
    return value.asInt();
}

bool Browser::editNodeCell(BrowserNode* node, const CString& columnId, const EditInfo& info) {
    return node && node->editCell(columnId, info);
}

// Separators are the only nodes refused; a null node passes.
bool Browser::isSelectable(BrowserNode* node) {
    return !(node && node->canCast(&SeparatorNode::metaClass));
}

bool Browser::drawNodeOverlay(BrowserNode* node, const DrawInfo& info) {
    return node && node->drawOverlay(info);
}

bool Browser::canInsertData(BrowserNode* node, IUnknown* data, IUnknown* drag, IUnknown* view) {
    if (!node)
        return false;
    // The node is asked first. If it declines, the dragged object may act as the target itself,
    // and is then given the node in a list in place of the data.
    if (auto target = queryBorrowed<IDataTarget>(node->asUnknown()))
        if (target->canInsertData(data, drag, view, -1))
            return true;
    if (auto fallback = queryBorrowed<IDataTarget>(drag)) {
        auto list = adopt(new UnknownList);
        list->add(node->asUnknown(), true);
        return fallback->canInsertData(static_cast<IUnknownList*>(list.get()), drag, view, -1);
    }
    return false;
}

// Tries the targets in the same order as canInsertData(), so that the one that agreed there is
// also the first to get the drop here.
bool Browser::insertData(BrowserNode* node, IUnknown* data, IUnknown* drag) {
    if (!node)
        return false;
    if (auto target = queryBorrowed<IDataTarget>(node->asUnknown()))
        if (target->insertData(data, drag, -1))
            return true;
    if (auto fallback = queryBorrowed<IDataTarget>(drag)) {
        auto list = adopt(new UnknownList);
        list->add(node->asUnknown(), true);
        return fallback->insertData(static_cast<IUnknownList*>(list.get()), drag, -1);
    }
    return false;
}

// In list mode the focused entry is refreshed, or the folder when no entry has the focus; in the
// tree it is the focused node. The current root is left out here, and the result is true either
// way.
bool Browser::prepareRefresh() {
    BrowserNode* node = nullptr;
    if (listMode && listModel) {
        node = listModel->getFocusNode(false);
        if (!node)
            node = listModel->getFolder();
    } else {
        node = getFocusNode();
    }
    if (node && node != currentRoot)
        node->refresh();
    return true;
}

// Parameters

bool Browser::paramChanged(IParameter* parameter) {
    if (!parameter)
        return false;
    Variant value;
    parameter->getValue(value);
    switch (parameter->getTag()) {
        case kBrowserStates:
            if (auto* list = dynamic_cast<ListParam*>(nativeObjectCast(parameter)))
                selectState(dynamic_cast<BrowserState*>(list->getEntry(value.asInt())));
            return true;
        // Counts as handled, though nothing has to be done here: the value stays in the parameter.
        case kItemZoom:
            return true;
        case kShowThumbnails: {
            const bool on = value.asBool();
            // Only the thumbnail bit changes; the other custom style bits are kept.
            treeStyle.custom = on ? (treeStyle.custom | kTreeStyleThumbnails) : (treeStyle.custom & ~kTreeStyleThumbnails);
            return true;
        }
        case kListViewType:
            if (auto type = queryBorrowed<IListViewType>(getListView()))
                type->setViewType(value.asInt());
            onListSettingsChanged();
            return true;
        case kListMode:
            // The tab is stored while listMode still has its old value; after the switch its state
            // would be taken in the new mode.
            if (currentState)
                storeState(currentState, nullptr);
            listMode = value.asBool();
            onListSettingsChanged();
            return true;
        default:
            return false;
    }
}

// Life cycle and storage

tresult Browser::initialize(IUnknown* context) {
    if (!settingsSaver) {
        settingsSaver = adopt(static_cast<ISettingsSaver*>(new BrowserSettingsSaver(link.get())));
        // The settings take over a reference of their own and restore at once.
        Settings::getUserSettings().addSaver(share(settingsSaver.get()).detach());
    }
    return Component::initialize(context);
}

// The tabs are stored first, while the nodes they describe still exist; after that the list, the
// tree and the root chain let go of the nodes.
tresult Browser::terminate() {
    if (settingsSaver) {
        settingsSaver->store(Settings::getUserSettings());
        // The settings keep their reference; the saver does nothing once the link is cleared.
        settingsSaver = nullptr;
        // The settings' old saver keeps the cleared link, while the browser gets a new one. A
        // later initialize() can so add a working saver.
        auto old = link;
        link = adopt(new BrowserLink(this));
        old->clear();
    }
    if (listModel)
        listModel->clearFolder();
    if (treeControl)
        treeControl->setRootItem(nullptr);
    rootChain.removeAll();
    currentRoot = nullptr;
    if (ownRoot) {
        ownRoot->setBrowser(nullptr);
        ownRoot = nullptr;
    }
    return Component::terminate();
}

bool Browser::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    // Saving brings the current tab's stored state up to date first, which changes it; hence the
    // cast in a const method.
    auto* self = const_cast<Browser*>(this);
    if (currentState)
        self->storeState(currentState, nullptr);
    self->saveStates(*list);
    return true;
}

bool Browser::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    loadStates(*list);
    return true;
}

IUnknown* Browser::getObject(const CString& name, const UID& iid) {
    // Answered from the child component alone: without one the result is null, and the base class
    // is not asked.
    if (name == CString("tabsDropTarget")) {
        if (Component* target = findChildComponent(String::fromASCII("TabsDropTarget")))
            return target->asObject();
        return nullptr;
    }
    return Component::getObject(name, iid);
}

bool Browser::getProperty(Variant& value, const CString& path) {
    if (path == CString("hasSearch")) {
        value = int32(search ? 1 : 0);
        return true;
    }
    if (path == CString("hasListMode")) {
        value = int32(hasOption(kStoreListMode) ? 1 : 0);
        return true;
    }
    return Component::getProperty(value, path);
}

// The names lead down to the real views: "Browser" tries the skin's form and falls back to
// "BrowserView", which tries the form with tree and list and falls back to "TreeView". An unknown
// name gives null.
IView* Browser::createView(const CString& name, const Variant& data, const Rect& bounds) {
    if (name == CString("Browser")) {
        // The skin's form of the browser, its views made by this factory.
        if (!formName.isEmpty())
            if (auto theme = queryBorrowed<ITheme>(getTheme()))
                if (IView* view = theme->createView(formName, asUnknown())) {
                    view->setSize(bounds, false);
                    return view;
                }
        return createView("BrowserView", data, bounds);
    }
    // The tree beside the list on a wide place, the list alone under the breadcrumbs upright:
    // the skin's forms lay them out; without a form the tree alone.
    if (name == CString("BrowserView")) {
        if (hasOption(kTreeAndList))
            if (auto theme = queryBorrowed<ITheme>(getTheme())) {
                // A place 300 wide and 500 high takes the upright form; a square one counts as
                // wide.
                const char* form = bounds.getHeight() > bounds.getWidth() ? "Browser.Portrait" : "Browser";
                if (IView* view = theme->createView(form, asUnknown())) {
                    view->setSize(bounds, false);
                    return view;
                }
            }
        return createView("TreeView", data, bounds);
    }
    if (name == CString("ListView")) {
        if (!listModel)
            return nullptr;
        // The list starts at the current root, so it has a folder before its view is made.
        listModel->setFolder(getRoot(), nullptr);
        return createListView(bounds);
    }
    if (name != CString("TreeView") || !treeControl)
        return nullptr;
    auto view = adopt(CreateView(bounds));
    auto tree = adopt(new TreeView(treeControl.get()));
    // The tree needs its host and bounds before it becomes the delegate, since from then on the
    // host view passes its work to it.
    tree->setHostView(view.get());
    tree->setBounds({0, 0, bounds.getWidth(), bounds.getHeight()});
    tree->setStyle(TreeViewStyle::fromVisualStyle(view->getVisualStyle()));
    if (auto host = queryBorrowed<IViewDelegateHost>(view.get()))
        host->setDelegate(tree.get());
    view->setAttribute(kViewFocusable, Variant(int32(1)));
    // From here on getTreeView() can find the tree, as it asks the model for its first view.
    treeModel->attachView(tree.get());
    // Gives up the local reference, so the caller owns the view.
    return view.detach();
}

// Expects listModel to be there, which createView() has checked, and builds the view as the tree's
// is built.
IView* Browser::createListView(const Rect& bounds) {
    auto view = adopt(CreateView(bounds));
    auto list = adopt(new ListView(listModel.get()));
    list->setHostView(view.get());
    list->setBounds({0, 0, bounds.getWidth(), bounds.getHeight()});
    list->setStyle(ListViewStyle::fromVisualStyle(view->getVisualStyle()));
    if (auto host = queryBorrowed<IViewDelegateHost>(view.get()))
        host->setDelegate(list.get());
    view->setAttribute(kViewFocusable, Variant(int32(1)));
    listModel->attachView(list.get());
    // The model is told twice: attachView() enters the view among those that getListView() draws
    // on, and this call names it as the model's list view.
    listModel->setListView(list.get());
    return view.detach();
}

}  // namespace Quorix
