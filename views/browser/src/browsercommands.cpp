// Browser commands, the context menu and the messages of the views.
#include "quorix/browser/browser.h"

#include "quorix/browser/browsermodels.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/gui/gui.h"
#include "quorix/object/boxed.h"
#include "quorix/object/localized.h"
#include "quorix/object/signals.h"
#include "quorix/params/listparam.h"

#include <cstdlib>
#include <cstring>

namespace Quorix {

// Maps a category and name to the member function that runs the command. interpretCommand walks
// the rows in order, and the tab bar's drop target looks up "New Root Tab" here as well. The
// handlers share one protocol: a check-only message is answered without acting, and the result
// tells whether the command applies or was handled. "Next" and "Previous" share one handler, which
// tells them apart by the message name.
const Browser::CommandEntry Browser::kCommands[] = {
    {"Browser", "Ascend Root", nullptr, &Browser::onAscendRoot},
    {"Browser", "Reset Root", nullptr, &Browser::onResetRoot},
    {"Browser", "New Tab", nullptr, &Browser::onNewTab},
    {"Browser", "New Root Tab", nullptr, &Browser::onNewRootTab},
    {"Browser", "Close Tab", nullptr, &Browser::onCloseTab},
    {"Browser", "Rename Tab", nullptr, &Browser::onRenameTab},
    {"Browser", "Refresh", nullptr, &Browser::onRefresh},
    {"Browser", "Insert Selected Item", "Replace", &Browser::onInsertSelected},
    {"Navigation", "Next", nullptr, &Browser::onNext},
    {"Navigation", "Previous", nullptr, &Browser::onNext},
    {"Navigation", "Enter", nullptr, &Browser::onEnter},
    {"Navigation", "Back", nullptr, &Browser::onBack},
};
// Taken from the array itself, so a new row needs no second edit; with the rows above it is 12.
const int32 Browser::kCommandCount = int32(sizeof(kCommands) / sizeof(kCommands[0]));

namespace {

// Looks the text up in the "Browser" scope for menu labels only. Command names must stay
// untranslated, because interpretCommand compares them with the literals of the table.
String browserText(const char* text) {
    LocalizedString translated("Browser", text);
    return translated.getText();
}

}  // namespace

// Answers from the override if one is set, otherwise by climbing from the view with the keyboard
// focus to the host of one of the browser's item views.
bool Browser::isViewFocused() const {
    // Zero or more replaces the search: 0 answers no, a higher value yes. A negative value leaves
    // the answer to the real focus.
    if (viewFocusedOverride >= 0)
        return viewFocusedOverride != 0;
    IView* focus = GetKeyboardFocus();
    if (!focus)
        return false;
    for (IItemView* view : {getTreeView(), getListView()}) {
        if (!view)
            continue;
        if (auto* tree = dynamic_cast<TreeView*>(view)) {
            // The item view is the delegate of a GUI view and not itself a link in the parent
            // chain, so the delegate of each host on the way up is compared. Starting at the focus
            // lets a control nested inside the host count too.
            for (IView* up = focus; up; up = up->getParent())
                if (auto host = queryBorrowed<IViewDelegateHost>(up))
                    if (host->getDelegate() == tree)
                        return true;
        }
    }
    return false;
}

bool Browser::checkCommandCategory(const CommandMsg& message) {
    if (message.category == CString("Browser"))
        return true;
    return Component::checkCommandCategory(message);
}

// The first row with the right category and name decides. If its handler declines, or the focus is
// elsewhere, the message still goes to the base class: "Close Tab" with a single tab makes
// onCloseTab return false, the loop ends and Component is asked.
bool Browser::interpretCommand(const CommandMsg& message) {
    for (const CommandEntry& entry : kCommands) {
        if (message.category != CString(entry.category))
            continue;
        // A row without a name would match its whole category, so it would have to stand after the
        // named rows of that category.
        if (entry.name && message.name != CString(entry.name))
            continue;
        // Every command but the insertion needs one of the browser's views to hold the focus.
        const bool focusFree = entry.handler == &Browser::onInsertSelected;
        // The focus is tested before the handler is called, so a command without focus changes
        // nothing, and a check-only message reports it as not available.
        if ((focusFree || isViewFocused()) && (this->*entry.handler)(message))
            return true;
        break;
    }
    return Component::interpretCommand(message);
}

// Moves the root one level up, but not beyond ownRoot: once that is shown, the command is refused
// even if the node has a parent.
bool Browser::onAscendRoot(const CommandMsg& message) {
    BrowserNode* root = getRoot();
    if (!hasOption(kRootNavigation) || !root || !root->getParent() || root == ownRoot.get())
        return false;
    if (!message.isCheckOnly())
        setRoot(root->getParent(), true, true);
    return true;
}

// Refused while ownRoot is already shown, so the menu item has an effect whenever it is available.
bool Browser::onResetRoot(const CommandMsg& message) {
    if (!hasOption(kRootNavigation) || getRoot() == ownRoot.get())
        return false;
    if (!message.isCheckOnly())
        setRoot(getRootNode(), true, true);
    return true;
}

// Opens a tab that starts at the focused folder. The current tab is stored, copied, and the copy's
// focus becomes its root; a leaf or a missing focus refuses the command.
bool Browser::onNewTab(const CommandMsg& message) {
    BrowserNode* focus = getFocusNode();
    if (!focus || !focus->isFolder())
        return false;
    if (message.isCheckOnly() || !currentState)
        return true;
    // Must come before the copy, which is made from currentState and would otherwise carry what
    // was last stored there.
    storeState(currentState, nullptr);
    auto copy = adopt(new BrowserState(*currentState));
    // The copy must not keep the old tab's name; it gets the title of its root at the end.
    copy->name = String();
    if (!copy->focus.isEmpty())
        copy->root = copy->focus;
    // Fetched before detach gives the reference away, because the smart pointer no longer holds
    // the state afterwards.
    BrowserState* added = copy.get();
    addState(copy.detach());
    selectState(added);
    // Names whichever state is current, so it has to follow selectState; called earlier, it would
    // rename the tab being left.
    setCurrentStateName(getRoot() ? getRoot()->title : String());
    return true;
}

// Starts from a fresh state instead of a copy, so it needs no focused folder. The tab bar's drop
// target relies on this and sets the root of the new tab afterwards.
bool Browser::onNewRootTab(const CommandMsg& message) {
    if (message.isCheckOnly() || !currentState)
        return true;
    // Saves the tab being left before selectState switches away from it.
    storeState(currentState, nullptr);
    auto* state = new BrowserState;
    addState(state);
    selectState(state);
    setCurrentStateName(getRoot() ? getRoot()->title : String());
    return true;
}

// Needs at least two tabs, so this command cannot remove the last one.
bool Browser::onCloseTab(const CommandMsg& message) {
    if (!currentState || states.count() < 2)
        return false;
    if (!message.isCheckOnly())
        removeState(currentState);
    return true;
}

// The string carries the current name in and the new name out. Answering false means that no name
// was given, and onRenameTab then leaves the tab as it is.
bool Browser::askTabName(String&) {
    return false;
}

bool Browser::onRenameTab(const CommandMsg& message) {
    if (!currentState)
        return false;
    if (message.isCheckOnly())
        return true;
    String name = currentState->name;
    // An unchanged name counts as handled but is not set again.
    if (askTabName(name) && name.compare(currentState->name) != 0)
        setCurrentStateName(name);
    return true;
}

// Reports itself as available in all cases. prepareRefresh is asked only when the command really
// runs, and it can hold the refresh back.
bool Browser::onRefresh(const CommandMsg& message) {
    if (!message.isCheckOnly() && prepareRefresh())
        refreshAll(false);
    return true;
}

// Hands the focused node's object to whoever listens on "Quorix.Editing"; nothing is inserted
// here. As this command runs without a focused view, it first makes sure that the browser has a
// view at all.
bool Browser::onInsertSelected(const CommandMsg& message) {
    if (!getTreeView() && !getListView())
        return false;
    BrowserNode* node = getFocusNode();
    // getObject returns a reference that adopt takes over, so the object is released when the
    // function ends. It is fetched for a check-only message too, because a node without an object
    // makes the command unavailable.
    AutoPtr<IObject> item = node ? adopt(node->getObject()) : nullptr;
    if (!item)
        return false;
    if (message.isCheckOnly())
        return true;
    // "Replace" comes with the command's arguments (the invoker's attributes).
    bool replace = false;
    // An invoker without attributes, or without "Replace" among them, leaves the flag false, and
    // the signal then carries 0.
    if (auto arguments = queryBorrowed<IAttributeList>(message.invoker)) {
        Variant value;
        if (arguments->getAttribute(value, "Replace"))
            replace = value.asBool();
    }
    Variant argument(static_cast<IUnknown*>(item.get()));
    argument.share();
    SignalSource("Quorix.Editing").signal(Message("InsertData", argument, Variant(int32(replace ? 1 : 0))));
    return true;
}

// Turns a direction into a key press on the active view, so the commands move just as the keyboard
// does. "Down", for example, becomes onKey(40). It fails if the active view is no TreeView or the
// name is not in the table.
bool Browser::passNavigation(const char* name, const CommandMsg& message) {
    IItemView* view = getActiveView();
    auto* tree = dynamic_cast<TreeView*>(view);
    if (!tree)
        return false;
    if (message.isCheckOnly())
        return true;
    static const struct {
        const char* name;
        uint32 key;
    } keys[] = {{"Up", 38}, {"Down", 40}, {"Left", 37}, {"Right", 39}};
    for (const auto& key : keys)
        if (std::strcmp(key.name, name) == 0)
            return tree->onKey(key.key);
    return false;
}

// The list runs sideways and the tree downwards: "Previous" sends "Left" in list mode and "Up" in
// tree mode. The key's outcome is ignored, so the command counts as handled even at the last
// entry.
bool Browser::onNext(const CommandMsg& message) {
    const bool next = message.name == CString("Next");
    const char* direction = listMode ? (next ? "Right" : "Left") : (next ? "Down" : "Up");
    passNavigation(direction, message);
    return true;
}

// In the tree, entering is the "Right" key; in list mode the focused node is opened instead.
bool Browser::onEnter(const CommandMsg& message) {
    if (message.isCheckOnly())
        return true;
    if (!listMode)
        passNavigation("Right", message);
    else
        openNode(getFocusNode());
    return true;
}

// In list mode this opens the parent of the folder on show. At a folder without a parent nothing
// happens, yet the command still counts as handled.
bool Browser::onBack(const CommandMsg& message) {
    if (message.isCheckOnly())
        return true;
    if (!listMode)
        passNavigation("Left", message);
    else if (listModel && listModel->getFolder() && listModel->getFolder()->getParent())
        openNode(listModel->getFolder()->getParent());
    return true;
}

// Builds the menu for the browser and for its tab bar. A click on a tab first selects that tab,
// because the tab commands added below work on currentState and not on the tab under the mouse.
tresult Browser::appendContextMenu(IContextMenu& menu) {
    static const char kTabPrefix[] = "TabView:browserStates";
    const CString contextId = menu.getContextID();
    // The size counts the terminating zero, hence the minus one, which makes this a prefix test.
    // With "TabView:browserStates:2" the rest is ":2", the separator is skipped, and the state at
    // index 2 is selected.
    if (std::strncmp(contextId.text(), kTabPrefix, sizeof(kTabPrefix) - 1) == 0) {
        const char* digits = contextId.text() + sizeof(kTabPrefix) - 1;
        // Guards an ID that ends right after the prefix, where a step further would leave the
        // string.
        if (*digits)
            digits++;  // the separator
        char* end = nullptr;
        const long index = std::strtol(digits, &end, 10);
        // end equals digits when no number was read. The range is tested on the long value, before
        // it is narrowed to int32.
        if (end != digits && index >= 0 && index < states.count())
            selectState(dynamic_cast<BrowserState*>(states.at(int32(index))));
        // An empty index names no node, so the tree model puts the root in its place and adds the
        // root's items.
        if (treeModel)
            treeModel->appendItemMenu(menu, ItemIndex(), nullptr);
        menu.addSeparator();
    }
    const CString category("Browser");
    if (hasOption(kRootNavigation)) {
        // Only the label is translated; the command name has to equal a row of kCommands.
        menu.addCommandItem(browserText("Up"), category, "Ascend Root", asCommandHandler());
        menu.addCommandItem(browserText("Reset Root"), category, "Reset Root", asCommandHandler());
    }
    if (hasOption(kTabCommandsInMenu)) {
        menu.addSeparator();
        if (hasOption(kRootNavigation))
            menu.addCommandItem(browserText("New Tab From Here"), category, "New Tab", asCommandHandler());
        menu.addCommandItem(browserText("New Root Tab"), category, "New Root Tab", asCommandHandler());
        menu.addCommandItem(browserText("Close Tab"), category, "Close Tab", asCommandHandler());
        menu.addCommandItem(browserText("Rename Tab"), category, "Rename Tab", asCommandHandler());
    }
    if (!keepSearch)
        menu.addCommandItem(browserText("Refresh"), category, "Refresh", asCommandHandler());
    return kResultOk;
}

// Handles the messages of the views, the GUI library and the browser's own posted ones; the item
// models forward theirs here too. A recognized ID returns at once, and the rest goes to the base
// class.
void Browser::notify(ISubject* subject, const IMessage& message) {
    const CString& id = message.getID();
    if (id == CString("selectionChanged")) {
        parameters.updateCommandStates();
        return;
    }
    if (id == CString("viewAttached") || id == CString("viewRemoved")) {
        // Only the active view matters here. Attaching or removing the other one neither restores
        // nor stores a state.
        IItemView* active = getActiveView();
        auto view = queryBorrowed<IItemView>(subject);
        if (!active || !view || view.get() != active)
            return;
        if (id == CString("viewAttached")) {
            // Posted instead of called, so the state is restored after the view has finished
            // attaching. keepSearch suppresses this for one attachment and is then cleared.
            if (!keepSearch)
                if (ISignalHandler* handler = GetSignalHandler())
                    handler->postMessage(asObserver(), new Message(BrowserNames::kRestoreState), 0);
            keepSearch = false;
            if (listMode)
                if (auto type = queryBorrowed<IListViewType>(getListView()))
                    type->setViewType(getListViewType());
            onViewAttached(active);
        } else if (currentState) {
            // The leaving view is passed along so that its state is stored while it can still be
            // asked.
            storeState(currentState, active);
        }
        return;
    }
    if (id == BrowserNames::kExpandAll) {
        // The first argument chooses between expanding and collapsing.
        if (treeControl && treeControl->getRootItem())
            treeControl->getRootItem()->expand(message.getArg(0).asBool(), TreeItem::kExpandRecursive | TreeItem::kExpandCollapseFirst);
        return;
    }
    if (id == BrowserNames::kRefreshAll) {
        refreshAll(false);
        return;
    }
    if (id == BrowserNames::kRestoreState) {
        // The GUI library hears that a state is put back; its old value returns afterwards.
        IGUI* gui = GetGUI();
        // Remembered so that a restore running inside another one does not clear the flag too
        // early.
        const bool wasRestoring = gui && gui->isRestoringState();
        if (gui)
            gui->setRestoringState(true);
        // The first restore loads the tabs from the settings; later ones only put the current tab
        // back. The flag is set even without settings, so loading is tried once.
        if (!restored) {
            if (Attributes* list = getSettingsAttributes())
                loadStates(*list);
            restored = true;
        } else {
            restoreCurrentState();
        }
        if (gui)
            gui->setRestoringState(wasRestoring);
        return;
    }
    // The argument count is tested before the arguments are read, and the name separates this tab
    // bar from others.
    if (id == CString("GUI.TabView.Reorder") && message.getArgCount() >= 3 &&
        message.getArg(0).asString() == String::fromASCII("browserStates")) {
        moveState(message.getArg(1).asInt(), message.getArg(2).asInt());
        return;
    }
    // The answer travels back inside the message: the sender supplies a boxed variant, and the
    // drop target is written into it.
    if (id == CString("GUI.TabView.GetDataTarget") && message.getArgCount() >= 2 &&
        message.getArg(0).asString() == String::fromASCII("browserStates")) {
        if (auto holder = queryBorrowed<IBoxedVariant>(message.getArg(1).objectValue()))
            if (IUnknown* target = getObject("tabsDropTarget", IDataTarget::iid)) {
                Variant value(target);
                value.share();
                holder->setVariant(value);
            }
        return;
    }
    Component::notify(subject, message);
}

}  // namespace Quorix
