// The browser's tree and list models, the tab bar's drop target and the node command.
#include "quorix/browser/browsermodels.h"

#include "quorix/browser/browserextender.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/gui/listview.h"
#include "quorix/object/localized.h"
#include "quorix/params/objectparams.h"

#include <cstring>

namespace Quorix {

namespace {

// The translated text of the browser's scope.
String modelText(const char* text) {
    LocalizedString translated("Browser", text);
    return translated.getText();
}

}  // namespace

// BrowserItemModel

tresult BrowserItemModel::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IItemNames)
    return ListViewModelBase::queryInterface(iid, object);
}

// Resolves an index that names an object or a reference to an item. A position means nothing
// without a list of entries, so it gives null here and is resolved by BrowserListModel. The
// callers below treat null as "no such item".
BrowserNode* BrowserItemModel::nodeAt(const ItemIndex& index) {
    if (index.kind == ItemIndex::kObject)
        return browserNodeOf(index.object);
    if (index.kind == ItemIndex::kReference)
        if (auto reference = queryBorrowed<IItemReference>(index.object))
            return browserNodeOf(reference->getItem());
    return nullptr;
}

bool BrowserItemModel::getItemName(MutableCString& name, const ItemIndex& index) {
    BrowserNode* node = nodeAt(index);
    return node && node->getPathName(name);
}

// The base class goes first, so the model already knows the view when the browser is told.
void BrowserItemModel::attachView(IItemView* view) {
    ListViewModelBase::attachView(view);
    if (browser)
        browser->onItemViewAttached(view);
}

bool BrowserItemModel::isItemFolder(const ItemIndex& index) {
    BrowserNode* node = nodeAt(index);
    return node && node->isFolder();
}

bool BrowserItemModel::canSelectItem(const ItemIndex& index) {
    BrowserNode* node = nodeAt(index);
    return node && browser && browser->isSelectable(node);
}

// Opens the node through the browser it belongs to now; a node that has none is refused.
bool BrowserItemModel::openItem(const ItemIndex& index) {
    BrowserNode* node = nodeAt(index);
    Browser* owner = node ? node->getBrowser() : nullptr;
    return owner && owner->openNode(node);
}

bool BrowserItemModel::canInsertData(const ItemIndex& index, IUnknown* data) {
    BrowserNode* node = nodeAt(index);
    return node && browser && browser->canInsertData(node, data, nullptr, getFirstView());
}

bool BrowserItemModel::insertData(const ItemIndex& index, IUnknown* data) {
    BrowserNode* node = nodeAt(index);
    return node && browser && browser->insertData(node, data, nullptr);
}

bool BrowserItemModel::editCell(const ItemIndex& index, int32 column, const EditInfo& info) {
    BrowserNode* node = nodeAt(index);
    if (!node || !browser)
        return false;
    MutableCString columnId;
    getColumnType(columnId, column);
    // The browser receives the column's ID, not its number, which depends on the arrangement of
    // the columns.
    return browser->editNodeCell(node, columnId, info);
}

bool BrowserItemModel::drawCell(const ItemIndex& index, int32 column, const DrawInfo& info) {
    BrowserNode* node = nodeAt(index);
    if (!node)
        return false;
    MutableCString columnId;
    // Without columns there is just the one cell, so column 0 is drawn with an empty ID and higher
    // ones are refused.
    if (getColumns(false)) {
        getColumnType(columnId, column);
    } else if (column != 0) {
        return false;
    }
    const int32 alignment = 1;
    return node->drawDetail(info, columnId, alignment);
}

bool BrowserItemModel::drawIconOverlay(const ItemIndex& index, const DrawInfo& info) {
    BrowserNode* node = nodeAt(index);
    return node && browser && browser->drawNodeOverlay(node, info);
}

// Adds the selected nodes to a container that must own its objects. add does not take a reference,
// so one is taken by hand after it succeeds; with a container that does not own, these references
// would never be released.
void BrowserItemModel::collectSelectedNodes(Container& result, IItemSelection* selection) {
    if (!selection)
        return;
    auto iterator = adopt(selection->createIterator());
    ItemIndex index;
    while (iterator && iterator->next(index))
        if (BrowserNode* node = nodeAt(index))
            if (result.add(node))
                node->retain();
}

bool BrowserItemModel::appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemSelection* selection) {
    return appendMenuFor(nodeAt(index), nodeAt(index) != nullptr, menu, selection);
}

// Fills the menu in a fixed order: "Set as Root", the browser's items, those of the extensions,
// then the node's own. The result reflects only the last step. namedNode is false where the root
// merely stands in for a click on empty space, and "Set as Root" is then left out.
bool BrowserItemModel::appendMenuFor(BrowserNode* node, bool namedNode, IContextMenu& menu,
                                     IItemSelection* selection) {
    if (!node || !browser)
        return false;
    if (browser->hasOption(Browser::kRootNavigation) && namedNode)
        menu.addCommandItem(modelText("Set as Root"), BrowserNames::kCategory, "Set as Root", asUnknown());
    ObjectList nodes;
    nodes.setOwnsObjects(true);
    collectSelectedNodes(nodes, selection);
    browser->appendNodeMenu(node, menu, &nodes);
    if (BrowserExtender* extender = browser->getExtender())
        extender->extendMenu(node, menu, &nodes);
    return node->appendContextMenu(menu, &nodes) == kResultOk;
}

// Deletion and "Set as Root" are handled here; other commands are offered to the nodes themselves.
bool BrowserItemModel::interpretCommand(const CommandMsg& message, const ItemIndex&, IItemSelection& selection) {
    if (!browser)
        return false;
    if (message.category == CString("Edit") && message.name == CString("Delete")) {
        // The local pointer may be dropped right after perform: a command that has to wait holds a
        // reference to itself.
        auto command = adopt(new NodeCommand(*this, &selection));
        return command->perform(message.isCheckOnly());
    }
    if (message.category == CString("Browser") && message.name == CString("Set as Root")) {
        if (!browser->hasOption(Browser::kRootNavigation))
            return false;
        auto iterator = adopt(selection.createIterator());
        ItemIndex first;
        // Only the first selected node can become the root, and it must have sub nodes to show.
        BrowserNode* node = iterator && iterator->next(first) ? nodeAt(first) : nullptr;
        if (!node || !node->hasSubNodes())
            return false;
        if (!message.isCheckOnly())
            browser->setRoot(node, true, true);
        return true;
    }
    ObjectArray nodes;
    nodes.setOwnsObjects(true);
    bool fromRootMenu = false;
    if (auto menu = queryBorrowed<IContextMenu>(message.invoker))
        fromRootMenu = menu->getContextID() == BrowserNames::kTreeRoot;
    // A menu opened on the root carries this context ID, and its commands are meant for the root
    // whatever is selected.
    if (fromRootMenu) {
        if (BrowserNode* root = browser->getRoot())
            if (nodes.add(root))
                root->retain();
    } else {
        collectSelectedNodes(nodes, &selection);
    }
    // The first node that accepts ends the loop. Each one asked receives the whole list, so it can
    // act for all of them at once.
    for (int32 i = 0; i < nodes.count(); i++)
        if (auto* node = dynamic_cast<BrowserNode*>(nodes.at(i)))
            if (node->interpretCommand(message, &nodes))
                return true;
    return false;
}

void BrowserItemModel::notify(ISubject* subject, const IMessage& message) {
    // Handling the message may drop the last outside reference to this model; the extra one keeps
    // it alive until the function returns.
    auto keep = share(static_cast<Object*>(this));
    ListViewModelBase::notify(subject, message);
    if (browser)
        browser->notify(subject, message);
}

// BrowserTreeModel

BrowserNode* BrowserTreeModel::nodeAt(const ItemIndex& index) {
    return BrowserItemModel::nodeAt(index);
}

// Without a root it answers false, and the tree has nothing to show.
bool BrowserTreeModel::getRootItem(ItemIndex& out) {
    BrowserNode* root = browser ? browser->getRoot() : nullptr;
    if (!root)
        return false;
    out = ItemIndex::fromObject(root->asUnknown());
    return true;
}

bool BrowserTreeModel::canExpandItem(const ItemIndex& index) {
    BrowserNode* node = nodeAt(index);
    return node && node->hasSubNodes();
}

// Supplies the children of a tree item. The local array owns its nodes, so they stay alive until
// the collector has received them.
bool BrowserTreeModel::getSubItems(IUnknown* container, const ItemIndex& index) {
    BrowserNode* node = nodeAt(index);
    auto collector = queryBorrowed<IItemCollector>(container);
    if (!node || !collector || !browser)
        return false;
    // The value is a set of bits: 1 asks for folders, 2 for leaves, and 3 for both.
    const int32 which = browser->hasOption(Browser::kShowLeavesInTree) ? 3 : 1;
    ObjectArray nodes(1024);  // indexed, and grown in large steps: a folder may hold many thousands
    nodes.setOwnsObjects(true);
    // If the list already shows this folder, its entries are reused, so that tree and list refer
    // to the same node objects.
    if (listModel && node == listModel->getFolder())
        listModel->getItems(nodes, which);
    else
        node->getSubNodes(nodes, which);
    for (int32 i = 0; i < nodes.count(); i++)
        if (auto* child = dynamic_cast<BrowserNode*>(nodes.at(i)))
            collector->addItem(child->asUnknown());
    return true;
}

// Makes the list follow the tree. A node whose tree children exist passes them on; otherwise the
// list loads the folder itself, and a leaf shows its parent folder. During a refresh the list
// stays as it is, but the browser still hears of the new focus.
bool BrowserTreeModel::onItemFocused(const ItemIndex& index) {
    if (!browser)
        return false;
    BrowserNode* node = nodeAt(index);
    if (!browser->isRefreshing() && listModel) {
        bool listed = false;
        if (node) {
            ObjectArray collected;
            collected.setOwnsObjects(true);
            TreeItem* item = browser->findTreeItem(node, false);
            // Only children that were already created are used, so focusing an item does not build
            // its branch in the tree.
            if (listModel->collectItems(collected, node, item && item->hasChildrenCreated() ? item : nullptr)) {
                listModel->setFolder(node, &collected);
                listed = true;
            } else {
                BrowserNode* folder = node->isFolder() ? node : node->getParent();
                // findListNode succeeds only for a child of the folder on show. The setFolder call
                // below then finds the same folder and returns early, so the focus set here
                // remains.
                if (!node->isFolder() && listModel->getFirstView() && listModel->findListNode(node))
                    listModel->focusNode(node);
                listModel->setFolder(folder, nullptr);
            }
        } else {
            listModel->setFolder(nullptr, nullptr);
        }
        (void)listed;
    }
    browser->onNodeFocused(node, false);
    return true;
}

// Empty space and the root itself both get the root's menu. The context ID set here is what
// interpretCommand later reads to direct commands to the root.
bool BrowserTreeModel::appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemSelection* selection) {
    if (!browser)
        return false;
    BrowserNode* node = nodeAt(index);
    // Recorded before the root replaces a missing node, because appendMenuFor needs to know what
    // was really clicked.
    const bool named = node != nullptr;
    if (!node || node == browser->getRoot()) {
        node = browser->getRoot();
        menu.setContextID(BrowserNames::kTreeRoot);
    }
    return appendMenuFor(node, named, menu, selection);
}

// BrowserListModel

BrowserListModel::BrowserListModel(Browser* browser) : BrowserItemModel(browser) {
    // Both lists release their nodes on removal in bulk and on destruction, so the code that fills
    // them has to retain each node it adds.
    ancestors.setOwnsObjects(true);
    items.setOwnsObjects(true);
}

BrowserListModel::~BrowserListModel() = default;

BrowserNode* BrowserListModel::nodeAt(const ItemIndex& index) {
    if (index.kind == ItemIndex::kPosition)
        return dynamic_cast<BrowserNode*>(items.at(index.position));
    // An entry named by its object (the list view's indexes) only while it is listed.
    BrowserNode* node = BrowserItemModel::nodeAt(index);
    // An index may outlive its entry. Once the node has left the list, it is treated as no item.
    return node && items.index(node) >= 0 ? node : nullptr;
}

// Answers only for the folder on show. The base class resolves the index, because the folder is
// not one of its own entries and this class's nodeAt would reject it.
bool BrowserListModel::getSubItems(IUnknown* container, const ItemIndex& index) {
    auto collector = queryBorrowed<IItemCollector>(container);
    BrowserNode* node = BrowserItemModel::nodeAt(index);
    if (!collector || !node || node != folder.get())
        return false;
    for (Object* object : items)
        if (auto* entry = dynamic_cast<BrowserNode*>(object))
            collector->addItem(entry->asUnknown());
    return true;
}

// Stores a plain pointer and tells the new view at once which folder it shows; detachView clears
// the pointer again.
void BrowserListModel::setListView(ListView* view) {
    listView = view;
    if (view)
        view->setFolder(folder ? folder->asUnknown() : nullptr);
}

// Forgotten before the base class lets go of the view, so entriesChanged no longer calls into it.
void BrowserListModel::detachView(IItemView* view) {
    if (listView && view == static_cast<IItemView*>(listView))
        listView = nullptr;
    BrowserItemModel::detachView(view);
}

void BrowserListModel::entriesChanged() {
    // The GUI library's list view reads the entries again (another folder: from the start).
    if (ListView* list = listView) {
        IUnknown* shown = folder ? folder->asUnknown() : nullptr;
        if (list->getFolder() != shown)
            list->setFolder(shown);
        else
            list->reload();
    }
    signal(Message("changed"));
}

// Switches the list to another folder and rebuilds its ancestors and entries. The entries come
// from newItems if given, otherwise from the folder. Without a folder and items the list ends up
// empty.
void BrowserListModel::setFolder(BrowserNode* newFolder, Container* newItems) {
    // The same folder is left alone even if newItems is given, so this cannot be used to reload.
    if (newFolder == folder.get())
        return;
    // Has to be taken before the folder is replaced; restoreFocus uses it to find the entry the
    // user came from.
    previousFolderPath = browser && folder ? browser->makeNodePath(folder.get()) : MutableCString();
    folder = share(newFolder);
    // Holds a second reference to the old ancestors until the function returns. Without it,
    // emptying the list could destroy nodes that the new parent chain still passes through.
    ObjectList old;
    old.setOwnsObjects(true);
    for (Object* node : ObjectListRange(ancestors))
        old.add(share(node).detach());
    ancestors.removeAll();
    // The parents are met from the bottom up and stored from the top down. For Root/A/B with B as
    // the new folder, upward holds A, Root and ancestors becomes Root, A.
    ObjectArray upward;
    for (BrowserNode* node = newFolder ? newFolder->getParent() : nullptr; node; node = node->getParent())
        upward.add(node);
    for (int32 i = upward.count() - 1; i >= 0; i--)
        ancestors.add(share(upward.at(i)).detach());
    items.removeAll();
    if (newItems) {
        for (int32 i = 0; i < newItems->count(); i++)
            if (Object* node = newItems->at(i))
                if (items.add(node))
                    node->retain();
    } else if (newFolder) {
        newFolder->getSubNodes(items, 3);
    }
    updateParentEntry();
    entriesChanged();
}

bool BrowserListModel::findItemIndex(int32& index, BrowserNode* node) const {
    index = items.index(node);
    return index >= 0;
}

// Finds the entry for a child of the folder on show: the node itself if it is listed, otherwise an
// entry with the same path name. The result can therefore be another object than the argument.
BrowserNode* BrowserListModel::findListNode(BrowserNode* node) {
    if (!node || !folder || node->getParent() != folder.get())
        return nullptr;
    if (items.index(node) >= 0)
        return node;
    MutableCString name;
    node->getPathName(name);
    for (Object* object : items) {
        auto* entry = dynamic_cast<BrowserNode*>(object);
        MutableCString entryName;
        if (entry && entry->getPathName(entryName) && entryName == name)
            return entry;
    }
    return nullptr;
}

// With selectedOnly, an entry that has the focus but is not selected gives null.
BrowserNode* BrowserListModel::getFocusNode(bool selectedOnly) {
    IItemView* view = getFirstView();
    ItemIndex index;
    if (!view || !view->getFocusItem(index))
        return nullptr;
    if (selectedOnly) {
        IItemSelection* selection = view->getSelection();
        if (!selection || !selection->isSelected(index))
            return nullptr;
    }
    return nodeAt(index);
}

// Makes the node the only selected entry and then focuses it. A node that is not listed changes
// nothing, so the old selection survives.
void BrowserListModel::focusNode(BrowserNode* node) {
    IItemView* view = getFirstView();
    int32 index = -1;
    if (!view || !findItemIndex(index, node))
        return;
    if (IItemSelection* selection = view->getSelection()) {
        auto iterator = adopt(selection->createIterator());
        ItemIndex selected;
        while (iterator && iterator->next(selected))
            view->selectItem(selected, false);
    }
    view->selectItem(ItemIndex::fromPosition(index), true);
    view->setFocusItem(ItemIndex::fromPosition(index), true);
}

// The folder on show has no row, only the parent entry above the list, so its icon is refreshed
// there. A listed node has just its own row redrawn.
void BrowserListModel::updateListNode(BrowserNode* node) {
    if (node && node == folder.get())
        updateParentEntry();
    int32 index = -1;
    if (IItemView* view = getFirstView())
        if (findItemIndex(index, node))
            view->invalidateItem(ItemIndex::fromPosition(index));
}

// Chooses an entry after a change of folder in list mode. An existing selection wins, next comes
// the entry that leads back to the previous folder, and last the first entry.
void BrowserListModel::restoreFocus() {
    IItemView* view = getFirstView();
    if (!browser || !browser->isListMode() || !view)
        return;
    if (IItemSelection* selection = view->getSelection()) {
        auto iterator = adopt(selection->createIterator());
        ItemIndex any;
        if (iterator && iterator->next(any))
            return;
    }
    if (folder && !previousFolderPath.isEmpty()) {
        const MutableCString folderPath = browser->makeNodePath(folder.get());
        const char* previous = previousFolderPath.text();
        const size_t length = size_t(folderPath.length());
        // The slash test keeps the folder "a/b" from matching "a/bc". It reads within the string,
        // because it runs only if the whole folder path matched.
        if (std::strncmp(previous, folderPath.text(), length) == 0 && previous[length] == '/') {
            // Takes the one path segment below the folder. Going from "a/b/c/d" up to "a/b", the
            // rest is "c/d", the segment is "c", and "a/b/c" gets the focus.
            const char* segment = previous + length + 1;
            const char* end = std::strchr(segment, '/');
            MutableCString path(folderPath);
            path.append("/");
            path.append(segment, end ? int32(end - segment) : int32(std::strlen(segment)));
            if (BrowserNode* node = browser->findNodeByPath(path, false, false)) {
                int32 index = -1;
                if (findItemIndex(index, node)) {
                    focusNode(node);
                    return;
                }
            }
        }
    }
    if (items.count() > 0) {
        view->setFocusItem(ItemIndex::fromPosition(0), true);
        view->selectItem(ItemIndex::fromPosition(0), true);
    }
}

void BrowserListModel::getItems(Container& result, int32 which) {
    for (Object* object : items) {
        auto* node = dynamic_cast<BrowserNode*>(object);
        if (!node)
            continue;
        // With 1 only folders pass, with 2 only leaves, and with 3 all nodes.
        const bool wanted = which == 3 || (node->isFolder() ? (which & 1) != 0 : (which & 2) != 0);
        // A reference is taken only for a container that will release it.
        if (wanted && result.add(node) && result.ownsObjects())
            node->retain();
    }
}

// Collects from the tree item the children that already exist. False tells the caller to load the
// folder in the usual way.
bool BrowserListModel::collectItems(Container& result, BrowserNode* node, TreeItem* item) {
    if (!item || !node)
        return false;
    if (!item->hasChildrenCreated())
        return false;
    for (int32 i = 0; i < item->countChildren(); i++)
        if (BrowserNode* child = browserNodeOf(item->getChild(i)->getObject()))
            if (result.add(child) && result.ownsObjects())
                child->retain();
    // A tree without leaves has only folders as children, so the leaves are added from the node.
    // With the option set they are among the children already and would appear twice.
    if (browser && !browser->hasOption(Browser::kShowLeavesInTree))
        node->getSubNodes(result, 2);
    return true;
}

void BrowserListModel::insertItem(BrowserNode* node, int32 index) {
    if (!node)
        return;
    // A negative index, or one at or past the end, appends: with three entries, 3 appends and 1
    // inserts before the second entry.
    const bool added = index < 0 || index >= items.count() ? items.add(node) : items.insertAt(index, node);
    if (added)
        node->retain();
    entriesChanged();
}

bool BrowserListModel::removeListItem(BrowserNode* node) {
    const int32 index = items.index(node);
    if (index < 0)
        return false;
    items.remove(node);
    // Gives back the reference the list held for this entry, since remove does not. A caller that
    // uses the node afterwards needs a reference of its own.
    node->release();
    entriesChanged();
    return true;
}

IImage* BrowserListModel::getParentIcon() const {
    return folder ? folder->getIcon() : nullptr;
}

// Shows the folder's icon on the parent entry and clears its overlay; without a folder the icon is
// cleared as well.
void BrowserListModel::updateParentEntry() {
    if (!browser)
        return;
    if (auto icon = queryBorrowed<IImageProvider>(browser->getParameterByTag(Browser::kListParentIcon)))
        icon->setImage(getParentIcon(), false);
    if (auto overlay = queryBorrowed<IImageProvider>(browser->getParameterByTag(Browser::kListParentOverlay)))
        overlay->setImage(nullptr, false);
}

bool BrowserListModel::onItemFocused(const ItemIndex& index) {
    BrowserNode* node = nodeAt(index);
    Browser* owner = node ? node->getBrowser() : nullptr;
    if (!owner)
        return false;
    // True tells the browser that the focus came from the list; the tree model passes false.
    owner->onNodeFocused(node, true);
    return true;
}

// An entry gets its own menu, while empty space gets that of the folder on show. The folder counts
// as a named node there, so "Set as Root" can be offered for it.
bool BrowserListModel::appendItemMenu(IContextMenu& menu, const ItemIndex& index, IItemSelection* selection) {
    if (!browser)
        return false;
    BrowserNode* node = nodeAt(index);
    bool named = node != nullptr;
    if (node) {
        menu.setContextID(BrowserNames::kChildrenHiddenContext);
    } else {
        node = folder.get();
        named = node != nullptr;
        menu.setContextID(BrowserNames::kTreeRoot);
    }
    // Comes last because it overrides both cases above: the root, or a list without a folder, gets
    // the root's menu.
    if (!node || node == browser->getRoot()) {
        node = browser->getRoot();
        menu.setContextID(BrowserNames::kTreeRoot);
    }
    return appendMenuFor(node, named, menu, selection);
}

// With nothing selected and no entry at the index, the folder on show is asked first, without a
// node list. If it declines, the usual handling follows.
bool BrowserListModel::interpretCommand(const CommandMsg& message, const ItemIndex& index, IItemSelection& selection) {
    auto iterator = adopt(selection.createIterator());
    ItemIndex any;
    const bool empty = !(iterator && iterator->next(any));
    if (empty && !nodeAt(index) && folder)
        if (folder->interpretCommand(message, nullptr))
            return true;
    return BrowserItemModel::interpretCommand(message, index, selection);
}

// TabsDropTarget

TabsDropTarget::TabsDropTarget(Browser* browser) : Component(String::fromASCII("TabsDropTarget")), browser(browser) {}

tresult TabsDropTarget::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDataTarget)
    return Component::queryInterface(iid, object);
}

bool TabsDropTarget::canInsertData(IUnknown* data, IUnknown*, IUnknown*, int32) {
    return browser && canAcceptData(browser, data);
}

// Opens the new tab first, so the drop sets the root there and leaves the tab shown before
// unchanged.
bool TabsDropTarget::insertData(IUnknown* data, IUnknown*, int32) {
    if (!browser || !canAcceptData(browser, data))
        return false;
    Browser* owner = browser;
    CommandMsg newTab("Browser", "New Root Tab");
    // Calls the handler directly instead of through interpretCommand, which would refuse the
    // command while no browser view has the focus.
    for (const Browser::CommandEntry& entry : Browser::kCommands)
        if (std::strcmp(entry.name, "New Root Tab") == 0)
            (owner->*entry.handler)(newTab);
    // If no node belongs to the data, the new tab remains at its initial root, and the drop still
    // counts as done.
    if (BrowserNode* node = getNodeForData(owner, data))
        owner->setRoot(node, false, true);
    return true;
}

// NodeCommand

bool (*NodeCommand::deferCommand)(ICommandHandler* handler, const CommandMsg& message) = nullptr;

// Copies the selection with references of its own, because the command may run later, when the
// view's selection has changed. The browser is kept only through its link, so getBrowser is tested
// for null wherever it is used.
NodeCommand::NodeCommand(BrowserItemModel& model, IItemSelection* itemSelection) {
    selection.setOwnsObjects(true);
    if (Browser* browser = model.getBrowser())
        link = share(browser->getLink());
    model.collectSelectedNodes(selection, itemSelection);
}

NodeCommand::~NodeCommand() {
    // Withdraws messages still queued for this object, which would otherwise reach it after its
    // end.
    if (ISignalHandler* handler = GetSignalHandler())
        handler->cancelMessages(asObserver());
}

bool NodeCommand::isStillShown(BrowserNode* node) const {
    Browser* browser = getBrowser();
    return browser && node && node->getBrowser() == browser;
}

// Deletes in up to three stages: the whole command may be deferred, then the nodes are deleted,
// and finally they are taken out of the browser, at once or by a posted message. For a check, a
// single node that can be deleted is enough.
bool NodeCommand::perform(bool check) {
    // A deferred command comes back through interpretCommand with keptAlive set, so it passes this
    // block instead of being deferred again. True here means accepted, not yet deleted.
    if (!check && !keptAlive && deferCommand) {
        CommandMsg deferred(CString(), "perform");
        if (deferCommand(this, deferred)) {
            retain();  // until the deferred command arrives
            keptAlive = true;
            return true;
        }
    }
    checkOnly = check;
    // perform can run more than once on the same object, so the results of an earlier run are
    // cleared.
    pending.removeAll();
    removals.removeAll();
    deferRemoval = false;
    // No reference is taken, since selection keeps these nodes alive as long as the command
    // exists.
    for (Object* node : ObjectListRange(selection))
        pending.add(node);
    if (checkOnly) {
        for (Object* object : ObjectListRange(selection))
            if (auto* node = dynamic_cast<BrowserNode*>(object))
                if (isStillShown(node) && node->deleteNodes(*this))
                    return true;
        return false;
    }
    for (Object* object : ObjectListRange(selection)) {
        if (pending.isEmpty())
            break;
        // The loop runs over selection and consults pending, which may shrink while nodes are
        // deleted. One deleteNodes call can thus settle several nodes, and those are skipped here.
        auto* node = dynamic_cast<BrowserNode*>(object);
        // A node that left the browser while the command waited is not deleted again.
        if (!node || pending.index(node) < 0 || !isStillShown(node))
            continue;
        node->deleteNodes(*this);
    }
    // Leaves the removal to a posted message. Without a signal handler no message could arrive, so
    // the nodes are removed directly below.
    if (deferRemoval) {
        if (ISignalHandler* handler = GetSignalHandler()) {
            retain();  // until "removeNodes" arrives
            handler->postMessage(asObserver(), new Message("removeNodes"), 0);
            return true;
        }
    }
    removeNodes();
    return true;
}

// Takes the collected nodes out of the browser and then clears the tree's focus. If the browser is
// gone by now, there is nothing to do.
void NodeCommand::removeNodes() {
    Browser* browser = getBrowser();
    if (!browser)
        return;
    for (Object* object : ObjectListRange(removals))
        if (auto* node = dynamic_cast<BrowserNode*>(object))
            browser->removeNode(node);
    removals.removeAll();
    if (auto* tree = dynamic_cast<TreeView*>(browser->getTreeView()))
        tree->clearFocus();
}

// Accepts the deferred "perform" only while the reference taken for it is still held.
bool NodeCommand::interpretCommand(const CommandMsg& message) {
    if (message.name != CString("perform") || !keptAlive)
        return false;
    perform(false);
    // Cleared after the run, because perform reads it to decide whether to defer. The release must
    // come last, as it may destroy this object.
    keptAlive = false;
    release();
    return true;
}

void NodeCommand::notify(ISubject*, const IMessage& message) {
    if (message.getID() != CString("removeNodes"))
        return;
    removeNodes();
    // Balances the retain made when "removeNodes" was posted; nothing may touch the object after
    // it.
    release();
}

tresult NodeCommand::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
    return Object::queryInterface(iid, object);
}

}  // namespace Quorix
