// Browser tabs: adding, removing, moving and selecting states, recording the view into a state
// and applying one, and the stored record of all tabs.
#include "quorix/browser/browser.h"

#include "quorix/browser/browsermodels.h"
#include "quorix/object/storage.h"
#include "quorix/params/listparam.h"

#include <algorithm>

namespace Quorix {

namespace {

// Keeps the browser's tabs in three places that must agree: the states list, the list parameter
// that mirrors it by index, and currentState. Adding, removing and moving therefore change the
// list and the parameter together. Selecting a tab first records the view into the outgoing state
// with storeState, then applies the incoming one with restoreState. saveStates and loadStates
// carry all tabs and the view settings through an attribute list. The helper here yields null when
// the parameter is missing or is no ListParam, and its callers then skip the mirror.
ListParam* statesParam(Browser& browser) {
    return dynamic_cast<ListParam*>(nativeObjectCast(browser.getParameterByTag(Browser::kBrowserStates)));
}

// At most this many tabs are read from a stored record.
constexpr int32 kMaxStoredStates = 1000;

}  // namespace

// Takes over the caller's reference: the states list keeps it, or it is released when the list
// refuses the state. The parameter gets a second reference of its own.
void Browser::addState(BrowserState* state) {
    if (!state)
        return;
    // An unnamed tab is called after its position: with two tabs present, the new one becomes "3".
    if (state->name.isEmpty())
        state->name = String().appendIntValue(states.count() + 1);
    if (!states.add(state)) {
        state->release();
        return;
    }
    if (ListParam* list = statesParam(*this))
        list->addObject(share(static_cast<Object*>(state)).detach(), -1);
}

void Browser::removeState(BrowserState* state) {
    const int32 index = states.index(state);
    if (index < 0)
        return;
    auto keep = share(static_cast<Object*>(state));
    states.remove(state);
    if (ListParam* list = statesParam(*this))
        list->removeAt(index);
    state->release();  // the browser's reference
    if (state == currentState) {
        // Cleared before selectState, which would otherwise record the view into the tab just
        // removed.
        currentState = nullptr;
        // The tab that moved into the gap is selected, else the last one. Of three tabs, removing
        // index 1 selects the new index 1; removing index 2 also selects 1.
        const int32 next = index < states.count() ? index : states.count() - 1;
        selectState(dynamic_cast<BrowserState*>(states.at(next)));
    } else {
        // Tabs behind the gap move down by one: with the current tab at 3, removing index 1 makes
        // its index 2.
        setParamValue(kBrowserStates, Variant(int32(states.index(currentState))));
    }
}

void Browser::moveState(int32 from, int32 to) {
    auto* state = dynamic_cast<BrowserState*>(states.at(from));
    if (!state || to < 0 || to >= states.count())
        return;
    if (!states.remove(state))
        return;
    // The index applies to the list already shortened, so it is the tab's final place: moving 0 to
    // 2 in A, B, C gives B, C, A. The reference held by the list travels along without a release.
    states.insertAt(to, state);
    if (ListParam* list = statesParam(*this)) {
        list->removeAll();
        for (Object* object : states)
            list->addObject(share(object).detach(), -1);
        list->setValue(Variant(int32(states.index(currentState))), true);
    }
}

bool Browser::selectState(BrowserState* state) {
    if (!state)
        return false;
    if (state == currentState)
        return true;
    // Must come before the switch, because storeState reads the live view and restoreCurrentState
    // changes it.
    if (currentState)
        storeState(currentState, nullptr);
    // Set before the parameter changes, so that a call coming back with the same state ends at the
    // check above.
    currentState = state;
    restoreCurrentState();
    setParamValue(kBrowserStates, Variant(int32(states.index(state))));
    return true;
}

void Browser::restoreCurrentState() {
    if (currentState && getActiveView())
        restoreState(currentState);
}

void Browser::setCurrentStateName(const String& name) {
    if (!currentState)
        return;
    currentState->name = name;
    // The parameter lists the same state object, so a new name needs a signal but no new entry.
    if (ListParam* list = statesParam(*this))
        list->signal(Message("changed"));
}

void Browser::storeState(BrowserState* state, IItemView* view) {
    if (!state)
        return;
    if (!view)
        view = getActiveView();
    MutableCString rootPath;
    // An empty path stands for the browser's own root; restoreState turns it back into
    // getRootNode().
    if (currentRoot && currentRoot != ownRoot.get())
        rootPath = makeNodePath(currentRoot);

    BrowserNode* focus = nullptr;
    bool fromList = false;
    bool listView = false;
    IItemView* list = getListView();
    if (listMode && list) {
        listView = true;
        if (BrowserNode* node = listModel->getFocusNode(false)) {
            focus = node;
            fromList = true;
        }
    } else if (IItemView* tree = getTreeView()) {
        ItemIndex index;
        if (tree->getFocusItem(index))
            if (BrowserNode* node = treeModel->nodeAt(index)) {
                focus = node;
                TreeItem* item = findTreeItem(node, false);
                // In the tree, a focused leaf counts as list focus, since it is not a folder.
                fromList = item && !(item->getFlags() & TreeItem::kFolder);
            }
    }
    if (!focus)
        focus = getFocusNode();
    state->root = rootPath;
    state->focus = makeNodePath(focus);
    state->focusInList = fromList;
    state->listView = listView;
    // When the view is not the tree, the expansion recorded earlier stays in the state.
    if (view && view == getTreeView() && treeControl && treeControl->getRootItem())
        state->setLiveViewState(treeControl->getRootItem()->saveExpansion());
    if (auto* tree = dynamic_cast<TreeView*>(view))
        state->scrollPosition1 = tree->getScrollOffset();
}

// Works in a fixed order: root, expansion, focus, scroll offset. The expansion is applied to the
// item of the root just set, and the offset fits only once the tree is open as recorded.
void Browser::restoreState(BrowserState* state) {
    if (!state)
        return;
    if (hasOption(kRootNavigation)) {
        BrowserNode* root = state->root.isEmpty() ? getRootNode() : findNodeByPath(state->root, true, false);
        // A recorded root that is not found gets a second lookup after the view has gone back to
        // the top root.
        if (!root && !state->root.isEmpty()) {
            setFocusNode(nullptr, false);
            setRoot(getRootNode(), false, false);
            root = findNodeByPath(state->root, true, false);
        }
        if (root && !root->isFolder())
            root = root->getParent();
        setRoot(root, false, false);
    }
    IItemView* view = getActiveView();
    TreeItem* rootItem = treeControl ? treeControl->getRootItem() : nullptr;
    if (view && view == getTreeView() && rootItem) {
        if (const ExpansionState* expansion = state->takeViewState()) {
            rootItem->applyExpansion(*expansion);
            if (treeStyle.custom & kTreeStyleExpandRoot)
                rootItem->expand(true);
        } else {
            rootItem->expand(false);
            rootItem->expand(true);
        }
    }
    BrowserNode* node = findNodeByPath(state->focus, true, true);
    if (!node)
        node = currentRoot ? currentRoot : getRoot();
    if (!view && state->focusInList && makeNodePath(node) == CString(state->focus))
        focusInList(node);
    else
        setFocusNode(node, true);
    if (auto* tree = dynamic_cast<TreeView*>(view)) {
        // The offset was taken in the other mode and does not fit this layout, so the focused item
        // is brought into sight instead.
        if (listMode != state->listView) {
            if (TreeItem* item = findTreeItem(node, false))
                tree->makeVisible(item);
        } else {
            tree->scrollTo(state->scrollPosition1);
        }
    }
}

void Browser::saveStates(Attributes& list) {
    if (hasOption(kStoreStates)) {
        // Earlier entries go first: saving twice must not list the tabs twice.
        list.removeAttribute("states");
        for (Object* object : states) {
            // Each tab as a plain attribute list: a settings file creates no classes.
            auto entry = adopt(new Attributes);
            Storage storage(entry.get());
            if (object && object->save(storage))
                list.queueAttribute("states", Variant(entry->asUnknown()), Attributes::kShare);
        }
        Variant index;
        if (IParameter* parameter = param(kBrowserStates))
            parameter->getValue(index);
        list.setInt("stateIndex", index.asInt());
    }
    Variant value;
    if (IParameter* parameter = param(kShowThumbnails))
        parameter->getValue(value);
    list.setInt("showThumbnails", value.asInt());
    list.setInt("listViewType", getListViewType());
    if (hasOption(kStoreListMode))
        list.setInt("listMode", listMode ? 1 : 0);
    auto children = adopt(new Attributes);
    saveChildren(Storage(children.get()));
    // An empty list removes the key, so that children from an earlier save do not remain in the
    // record.
    if (!children->isEmpty())
        list.setObject("childs", children.get(), Attributes::kShare);
    else
        list.removeAttribute("childs");
}

void Browser::loadStates(Attributes& list) {
    if (Attributes* children = list.getAttributes("childs"))
        loadChildren(Storage(children), false);
    int32 number = 0;
    // Without a stored value the style bit keeps its present setting, and the parameter is set to
    // match.
    const bool thumbnails = list.getInt("showThumbnails", number) ? number != 0 : (treeStyle.custom & kTreeStyleThumbnails) != 0;
    treeStyle.custom = thumbnails ? (treeStyle.custom | kTreeStyleThumbnails) : (treeStyle.custom & ~kTreeStyleThumbnails);
    setParamValue(kShowThumbnails, Variant(thumbnails));
    if (list.getInt("listViewType", number))
        setParamValue(kListViewType, Variant(number));
    if (hasOption(kStoreListMode) && list.getInt("listMode", number)) {
        listMode = number != 0;
        setParamValue(kListMode, Variant(listMode));
    }
    const bool hadTabs = states.count() > 0;
    int32 stateIndex = 0;
    if (hasOption(kStoreStates)) {
        Variant value;
        int32 read = 0;
        auto copy = adopt(new Attributes(list));  // reading a queue empties it: the record stays
        while (copy->unqueueAttribute("states", value)) {
            AutoPtr<IUnknown> object;
            if (value.isObject())
                object = adopt(value.objectValue());  // the queue's reference came out with it
            value.clear();
            // Entries beyond the limit are still taken out, so that the reference that comes with
            // an object is released.
            if (read >= kMaxStoredStates)
                continue;
            // A tab may be stored as a BrowserState object, which is cloned, or as a plain
            // attribute list, which is loaded into a new state.
            if (auto* state = nativeCast<BrowserState>(object.get())) {
                addState(static_cast<BrowserState*>(state->clone()));
                read++;
            } else if (auto* stored = nativeCast<Attributes>(object.get())) {
                auto state = adopt(new BrowserState);
                Storage storage(stored);
                if (state->load(storage)) {
                    addState(state.detach());
                    read++;
                }
            }
        }
        list.getInt("stateIndex", stateIndex);
    }
    const bool noTabs = states.count() == 0;
    if (noTabs)
        addState(new BrowserState);
    // The range needs at least one tab, which is why an empty one is added above. With three tabs,
    // a stored index of 7 becomes 2 and -1 becomes 0.
    const int32 index = std::clamp(stateIndex, 0, states.count() - 1);
    setParamValue(kBrowserStates, Variant(index));
    selectState(dynamic_cast<BrowserState*>(states.at(index)));
    // Needs currentState, so it follows selectState. The title replaces the number that addState
    // gives an unnamed tab.
    if (noTabs && !hadTabs)
        setCurrentStateName(getRoot() ? getRoot()->title : String());
    onStatesLoaded();
}

Attributes* Browser::getSettingsAttributes() {
    String section = String::fromASCII("Browser.");
    // Browsers of the same name share one section: the name "Files" leads to "Browser.Files".
    section.append(getName());
    return Settings::getUserSettings().getAttributes(section);
}

}  // namespace Quorix
