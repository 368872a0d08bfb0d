// Browser node paths, and the tree and list kept in step with the nodes: insertion, removal,
// redrawing and refreshing.
#include "quorix/browser/browser.h"

#include "quorix/browser/browsermodels.h"

#include <cstring>

namespace Quorix {

// Appends to path, so a non-empty argument is extended. The parents are written first by
// recursion: a node "Presets" under the root node gives "root/Presets". A null node leaves path as
// it was.
void Browser::getNodePath(MutableCString& path, BrowserNode* node) {
    if (!node)
        return;
    // A node below a flat folder has the flat folder's path.
    FolderNode* parent = node->getParent();
    if (parent && parent->canCast(&FlatFolderNode::metaClass)) {
        getNodePath(path, parent);
        return;
    }
    if (parent) {
        getNodePath(path, parent);
        path.append("/");
    }
    MutableCString name;
    node->getPathName(name);
    path.append(name.text());
}

// A null node gives an empty path, which findNodeByPath answers with null; refreshNode relies on
// this when there is no focus or list folder.
MutableCString Browser::makeNodePath(BrowserNode* node) {
    MutableCString path;
    getNodePath(path, node);
    return path;
}

namespace {

// Whether the list holds a node of that path name below the folder.
BrowserNode* findListEntryByName(BrowserListModel& list, const char* name) {
    for (Object* object : list.getItems()) {
        auto* node = dynamic_cast<BrowserNode*>(object);
        MutableCString entryName;
        // Nodes with an empty path name are passed over, because getPathName returns false for
        // them. The match is exact, letter case included, and the first one wins.
        if (node && node->getPathName(entryName) && std::strcmp(entryName.text(), name) == 0)
            return node;
    }
    return nullptr;
}

}  // namespace

// Resolves a path in two stages: the leading segments must match rootChain one by one, and what is
// left goes to the tree items below the root item. With inList set, the list's entries serve where
// the tree has no answer.
BrowserNode* Browser::findNodeByPath(const CString& path, bool expand, bool inList) {
    if (path.isEmpty() || !getRootNode())
        return nullptr;
    getRoot();
    const char* rest = path.text();
    BrowserNode* found = nullptr;
    for (Object* object : ObjectListRange(rootChain)) {
        auto* node = dynamic_cast<BrowserNode*>(object);
        if (!node)
            return nullptr;
        const char* slash = std::strchr(rest, '/');
        const size_t length = slash ? size_t(slash - rest) : std::strlen(rest);
        MutableCString name;
        node->getPathName(name);
        // The length test is needed because strncmp alone would accept a longer name: the segment
        // "root" would match a node named "rooty".
        if (size_t(name.length()) != length || std::strncmp(name.text(), rest, length) != 0)
            return nullptr;
        // The path ends inside the chain, so this node is the answer and the tree is not asked.
        if (!slash)
            return node;
        rest = slash + 1;
        found = node;
    }
    if (!found || !treeControl || !treeControl->getRootItem())
        return nullptr;
    // rest is now relative to the root item: with only the root node in the chain,
    // "root/Presets/Bass" leaves "Presets/Bass".
    TreeItem* item = treeControl->getRootItem()->findByPath(CString(rest), expand);
    BrowserNode* result = item ? browserNodeOf(item->getObject()) : nullptr;
    if (!result && inList && listMode && listModel && listModel->getFolder()) {
        // The list's own entries, where the tree has not made the folder's children.
        const MutableCString folderPath = makeNodePath(listModel->getFolder());
        const size_t folderLength = size_t(folderPath.length());
        const char* text = path.text();
        // For the folder path "root/Presets" folderLength is 12, so text[12] must be the slash and
        // the entry name starts at 13. The slash test keeps "root/PresetsOld" from counting as a
        // path below the folder.
        if (std::strncmp(text, folderPath.text(), folderLength) == 0 && text[folderLength] == '/')
            return findListEntryByName(*listModel, text + folderLength + 1);
    }
    // Here the tree answered with the list's folder itself, whose child items are not made yet. If
    // the path goes on below that folder, the list is tried for the rest.
    if (result && inList && listMode && listModel && result == listModel->getFolder() && item &&
        !item->hasChildrenCreated()) {
        const MutableCString folderPath = makeNodePath(result);
        const char* text = path.text();
        const size_t folderLength = size_t(folderPath.length());
        // The length is tested first so that text[folderLength] is not read beyond the end of a
        // shorter path.
        if (std::strlen(text) > folderLength + 1 && text[folderLength] == '/')
            if (BrowserNode* entry = findListEntryByName(*listModel, text + folderLength + 1))
                return entry;
    }
    return result;
}

TreeItem* Browser::findTreeItem(BrowserNode* node, bool expandPath) {
    if (!node || !treeControl || !treeControl->getRootItem())
        return nullptr;
    TreeItem* root = treeControl->getRootItem();
    if (TreeItem* item = root->findItem(node->asUnknown()))
        return item;
    if (!expandPath)
        return nullptr;
    // Called for its effect on the tree, with expansion on; the result is dropped. The second
    // search is by object again, as the path could lead to another node of the same name.
    findNodeByPath(makeNodePath(node), true, false);
    return root->findItem(node->asUnknown());
}

void Browser::expandNode(BrowserNode* node) {
    if (TreeItem* item = findTreeItem(node, true)) {
        item->expand(true);
        if (auto* tree = dynamic_cast<TreeView*>(getTreeView()))
            tree->invalidateItem(item->toIndex());
    }
}

// The tree and the list are told separately, since a node can be shown in both.
// BrowserNode::setProperty ends here after a title or icon change.
void Browser::updateNode(BrowserNode* node) {
    if (!node)
        return;
    if (IItemView* tree = getTreeView())
        tree->invalidateItem(ItemIndex::fromObject(node->asUnknown()));
    if (listModel)
        listModel->updateListNode(node);
}

BrowserNode* Browser::findNeighbourNode(BrowserNode* node, int32 direction,
                                        const std::function<bool(BrowserNode*)>& predicate) {
    TreeItem* item = findTreeItem(node, true);
    if (!item)
        return nullptr;
    TreeItem* neighbour = item->getNeighbour(direction, TreeItem::kVisibleOnly | TreeItem::kStayAtEnd);
    BrowserNode* candidate = neighbour ? browserNodeOf(neighbour->getObject()) : nullptr;
    if (!candidate || !predicate)
        return candidate;
    // Only the first move uses the caller's full direction; the search for an accepted node then
    // goes one item at a time, so -3 continues with -1.
    const int32 step = direction < 0 ? -1 : 1;
    while (!predicate(candidate)) {
        TreeItem* next = neighbour->getNeighbour(step, TreeItem::kVisibleOnly | TreeItem::kStayAtEnd);
        // No further item, or the same one again, means the end is reached. The last candidate is
        // then returned although the predicate refused it, so a non-null result does not prove a
        // match.
        if (!next || next == neighbour)
            break;
        neighbour = next;
        candidate = browserNodeOf(neighbour->getObject());
        if (!candidate)
            return nullptr;
    }
    return candidate;
}

// Takes over the caller's reference to a non-null node, also when it returns false. The result is
// true when the list or the tree took part in the insertion.
bool Browser::insertNode(BrowserNode* parent, BrowserNode* node, int32 index) {
    if (!node)
        return false;
    AutoPtr<BrowserNode> reference = adopt(node);  // the caller's reference, let go at the end
    if (!parent)
        return false;
    bool inserted = false;
    if (listModel && parent == listModel->getFolder()) {
        listModel->insertItem(node, index);
        inserted = true;
    }
    if ((node->isFolder() || hasOption(kShowLeavesInTree)) && treeControl) {
        if (TreeItem* parentItem = findTreeItem(parent, true)) {
            // A single child is inserted only where the child items already exist; otherwise the
            // parent node is refreshed and its row redrawn.
            if (parentItem->hasChildrenCreated()) {
                parentItem->insertChild(node->asUnknown(), index);
                Variant argument(node->asUnknown());
                argument.share();
                if (treeModel)
                    treeModel->signal(Message("itemAdded", argument));
            } else {
                parent->refresh();
                if (IItemView* tree = getTreeView())
                    tree->invalidateItem(parentItem->toIndex());
            }
            inserted = true;
        }
    }
    // The cast holds only after canCast; a parent that is no FolderNode leaves the node without a
    // parent link.
    if (inserted)
        node->setParent(static_cast<FolderNode*>(parent->canCast(&FolderNode::metaClass) ? parent : nullptr));
    return inserted;
}

bool Browser::removeNode(BrowserNode* node) {
    if (!node)
        return false;
    // The steps below give up references, among them the folder's own in removeSubNode, while the
    // node is still needed for the signal at the end.
    AutoPtr<Object> keep = share(static_cast<Object*>(node));
    bool removed = false;
    // The path is not expanded: making tree items only to remove one would be pointless.
    if (TreeItem* item = findTreeItem(node, false)) {
        if (TreeItem* parentItem = item->getParent()) {
            parentItem->removeChild(item);
            removed = true;
        }
    }
    if (listModel) {
        bool isAncestor = false;
        // The walk starts at the list's folder itself, so removing that folder or any folder above
        // it empties the list.
        for (BrowserNode* folder = listModel->getFolder(); folder; folder = folder->getParent())
            if (folder == node)
                isAncestor = true;
        if (isAncestor) {
            listModel->clearFolder();
            removed = true;
        } else if (!node->getParent() || node->getParent() == listModel->getFolder()) {
            int32 index = -1;
            if (listModel->findItemIndex(index, node)) {
                // Deselected before the removal, while index still refers to this node.
                if (IItemView* list = listModel->getFirstView())
                    list->selectItem(ItemIndex::fromPosition(index), false);
                // The call stands first so that a node already removed from the tree is still
                // taken out of the list.
                removed = listModel->removeListItem(node) || removed;
            }
        }
    }
    // Comes last because the list step above still reads the parent link. It does not set removed:
    // a node known only to its folder is dropped without a signal, and the result is false.
    if (FolderNode* parent = node->getParent()) {
        parent->removeSubNode(node);
        // removeSubNode returns early when the node is not among the folder's children, as
        // insertNode sets the link without adding it there; the link is cleared here in that case
        // too.
        node->setParent(nullptr);
    }
    if (removed) {
        Variant argument(node->asUnknown());
        argument.share();
        signal(Message(BrowserNames::kNodeRemoved, argument));
    }
    return removed;
}

// Focus, list folder and list focus are remembered as paths, not pointers, because the nodes below
// may be replaced once the child items are discarded. They are looked up again afterwards.
void Browser::refreshNode(BrowserNode* node, bool keepExpansion) {
    if (!node || !treeModel)
        return;
    if (FolderNode* parent = node->getParent(); parent && parent->canCast(&FlatFolderNode::metaClass))
        node = parent;
    if (!node->refresh())
        return;
    auto keepNode = share(static_cast<Object*>(node));
    const MutableCString focusPath = makeNodePath(getFocusNode());
    const MutableCString listFolderPath = listModel ? makeNodePath(listModel->getFolder()) : MutableCString();
    const MutableCString listFocusPath = listModel ? makeNodePath(listModel->getFocusNode(false)) : MutableCString();
    auto* tree = dynamic_cast<TreeView*>(getTreeView());
    // Recorded before the rebuild, so that a focus the user had scrolled out of view is not pulled
    // back into it.
    bool focusVisible = false;
    if (tree)
        if (TreeItem* focused = tree->getFocusTreeItem())
            focusVisible = !tree->getRowRect(focused).intersected(tree->getBounds()).isEmpty();

    TreeItem* item = node == currentRoot && treeControl ? treeControl->getRootItem() : findTreeItem(node, false);
    if (!item) {
        // Without a tree item only the list can show the node, so its folder is cleared and set
        // anew.
        if (listModel && node == listModel->getFolder()) {
            listModel->clearFolder();
            listModel->setFolder(node, nullptr);
        }
        return;
    }
    ExpansionState expansion;
    if (keepExpansion)
        expansion = item->saveExpansion();
    // The list is emptied before the child items go if its folder is the node or lies below it.
    if (listModel)
        for (BrowserNode* folder = listModel->getFolder(); folder; folder = folder->getParent())
            if (folder == node) {
                listModel->clearFolder();
                break;
            }
    const int32 scroll = tree ? tree->getScrollOffset() : 0;
    item->discardChildren();
    if (keepExpansion)
        item->applyExpansion(expansion);

    // The former value is put back at the end, so a refresh nested in another does not end the
    // outer one's flag.
    const bool wasRefreshing = refreshing;
    refreshing = true;
    if (BrowserNode* focus = findNodeByPath(focusPath, true, false))
        setFocusNode(focus, true);
    if (listModel && !listFolderPath.isEmpty())
        if (BrowserNode* folder = findNodeByPath(listFolderPath, true, false))
            listModel->setFolder(folder, nullptr);
    if (listModel) {
        // Searched with inList, since the entry may exist only in the list, and without expansion,
        // so the tree is not opened for it.
        BrowserNode* listFocus = listFocusPath.isEmpty() ? nullptr : findNodeByPath(listFocusPath, false, true);
        if (listMode && listFocus)
            listModel->focusNode(listFocus);
    }
    if (tree) {
        // The old offset is restored first; makeVisible then corrects it only if the focus was
        // visible before.
        tree->scrollTo(scroll);
        if (focusVisible)
            if (TreeItem* focused = tree->getFocusTreeItem())
                tree->makeVisible(focused);
    }
    refreshing = wasRefreshing;
}

void Browser::refreshAll(bool deferred) {
    if (deferred) {
        // Without a signal handler a deferred call does nothing; it does not fall back to
        // refreshing at once.
        if (ISignalHandler* handler = GetSignalHandler())
            handler->postMessage(asObserver(), new Message(BrowserNames::kRefreshAll), 0);
        return;
    }
    BrowserNode* root = getRoot();
    if (!root)
        return;
    // Owns the state made when there is no currentState, and keeps it alive until restoreState has
    // read it.
    AutoPtr<BrowserState> temporary;
    BrowserState* state = currentState;
    if (!state) {
        temporary = adopt(new BrowserState);
        state = temporary.get();
    }
    // The state must be stored before refreshNode discards the tree items and restored after they
    // are rebuilt.
    storeState(state, nullptr);
    refreshNode(root, true);
    restoreState(state);
}

}  // namespace Quorix
