// The folder selector component and the one with a history.
#include "tessaly/options/pathselector.h"
#include "tessaly/options/commandmenu.h"
#include "tessaly/options/guiservices.h"
#include "quorix/object/localized.h"
#include "quorix/params/parammenu.h"
#include "quorix/storage/asyncoperation.h"
#include "quorix/storage/objectconverter.h"
#include "quorix/object/signals.h"

namespace Tessaly {

// Lets the user choose a folder by dialog, drop, menu command or history entry. Each way ends in
// setPath(), which updates the path and its displayed text and signals "changed". The dialog runs
// asynchronously, so a small completion object holds the selector and dialog until the answer
// arrives in folderChosen(). The variant with a history also records each folder in a menu
// parameter whose value is the index of the current entry. There, adding an entry at index 0 calls
// setPath() again, so the two methods must be changed together.
DEFINE_CLASS(PathSelector, Component)
DEFINE_CLASS(PathSelectorWithHistory, PathSelector)

namespace {

// Waits for the folder dialog; keeps the selector and the dialog until it has answered, then
// lets go of them (the dialog may keep its operation, and the operation this step).
class FolderAnswer : public Object, public IAsyncCompletionHandler {
public:
    FolderAnswer(PathSelector& selector, IFolderSelector& dialog)
        : selector(share(&selector)), dialog(share(&dialog)) {}

    // Both references move into locals first, so they are dropped when this call returns and the
    // ring of dialog, operation and handler is broken. A second completion would find both empty
    // and do nothing.
    void onCompleted(IAsyncOperation& operation) override {
        AutoPtr<PathSelector> answered = std::move(selector);
        AutoPtr<IFolderSelector> chooser = std::move(dialog);
        if (answered && chooser)
            answered->folderChosen(operation, *chooser);
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

private:
    AutoPtr<PathSelector> selector;
    AutoPtr<IFolderSelector> dialog;
};

}  // namespace

// The path exists from the start, as an empty location, so the other methods use it without a null
// check.
PathSelector::PathSelector(const String& name)
    : Component(name.isEmpty() ? String::fromASCII("PathSelector") : name), path(adopt(new Url)) {
    parameters.addString("pathString", kPathStringTag);
    parameters.addParam("selectPath", kSelectPathTag);
}

PathSelector::PathSelector(const PathSelector& other) : Component(other), path(other.path) {}

// A deferred runSelector() may still be waiting in the message queue; without cancelling, it would
// be delivered to a destroyed object.
PathSelector::~PathSelector() {
    cancelSignals();
    GetSignalHandler()->cancelMessages(asObserver());
}

// The path and its text are updated before the signal, so an observer that reads them gets the new
// folder. The signal is sent even when the folder is the same as before.
void PathSelector::setPath(const IUrl& url) {
    path->assign(url);
    String text;
    GetFileManager()->getDisplayString(text, *path, 0);
    if (IParameter* shown = parameters.getParameterByTag(kPathStringTag))
        shown->fromString(text, false);
    signal(Message("changed"));
}

// The select parameter's state is also what acceptsDrops() reads, so disabling it turns off drops
// as well.
void PathSelector::setEnabled(bool enabled) {
    if (IParameter* select = parameters.getParameterByTag(kSelectPathTag))
        select->enable(enabled);
}

// The deferred call only posts a message. It comes back through notify(), which calls this method
// with false, so the dialog opens after the current caller has returned.
void PathSelector::runSelector(bool deferred) {
    if (deferred) {
        postMessage(asObserver(), adopt(new Message("runSelector")), 0);
        return;
    }
    // Without a folder dialog, or one that cannot run without blocking, nothing is chosen.
    AutoPtr<IFolderSelector> dialog = createFolderSelector();
    if (!dialog)
        return;
    dialog->setFolder(*path);
    AutoPtr<IAsyncOperation> operation = adopt(dialog->runAsync(String(), nullptr));
    if (!operation)
        return;
    // The local references end with this method. From then on the operation holds the handler,
    // which in turn holds this selector and the dialog.
    auto answer = adopt(new FolderAnswer(*this, *dialog));
    operation->setCompletionHandler(answer.get());
}

// The dialog counts as confirmed only with a numeric result other than 0. Otherwise, or when it
// has no folder, the path stays as it is.
void PathSelector::folderChosen(IAsyncOperation& operation, IFolderSelector& dialog) {
    Variant result;
    operation.getResult(result);
    if (!(result.isInt() || result.isFloat()) || result.asLargeInt() == 0)
        return;
    if (IUrl* folder = dialog.getFolder())
        setPath(*folder);
}

bool PathSelector::paramChanged(IParameter* param) {
    if (param && param->getTag() == kSelectPathTag)
        runSelector(false);
    return true;
}

void PathSelector::notify(ISubject*, const IMessage& message) {
    if (isMessageID(message, "runSelector"))
        runSelector(false);
}

// Offers this object as the target for drops; other names go to the base class.
IUnknown* PathSelector::getObject(const CString& name, const UID& iid) {
    if (name == CString("DataTarget"))
        return static_cast<IDataTarget*>(this);
    return Component::getObject(name, iid);
}

bool PathSelector::acceptsDrops() const {
    // The cast is needed only because the lookup is not const; nothing is changed through it.
    IParameter* select = const_cast<ParamContainer&>(parameters).getParameterByTag(kSelectPathTag);
    return select && select->isEnabled();
}

// Returns a copy of the first folder, or null. Files are passed over, not replaced by their
// parent: a file followed by folders A and B gives A.
AutoPtr<Url> PathSelector::findFolder(IUnknownList* data) const {
    if (!data)
        return nullptr;
    AutoPtr<IIterator> items = adopt(data->createIterator());
    while (IUnknown* item = items ? items->nextObject() : nullptr) {
        AutoPtr<IUrl> url = queryInterfacePtr<IUrl>(item);
        // An item that is no location itself may still convert to one. The converted object's
        // reference is ours, so it is adopted.
        if (!url)
            url = adopt(static_cast<IUrl*>(ObjectConverter::instance().convert(item, IUrl::iid)));
        if (url && url->getType() == IUrl::kFolder)
            return adopt(new Url(*url));
    }
    return nullptr;
}

bool PathSelector::canInsertData(IUnknownList* data) {
    return acceptsDrops() && findFolder(data) != nullptr;
}

bool PathSelector::insertData(IUnknownList* data) {
    // Asked again at the drop, as the selector may have been disabled since canInsertData().
    if (!acceptsDrops())
        return false;
    AutoPtr<Url> folder = findFolder(data);
    if (!folder)
        return false;
    setPath(*folder);
    return true;
}

tresult PathSelector::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDataTarget)
    return Component::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// PathSelectorWithHistory
//------------------------------------------------------------------------------------------

namespace {

String pathSelectorText(const char* text) {
    // Uses the same "PathList" text scope as the folder lists.
    return LocalizedString("PathList", text).getText();
}

MenuItem menuSeparator() {
    MenuItem item;
    item.flags = MenuItem::kSeparator;
    return item;
}

}  // namespace

PathSelectorWithHistory::PathSelectorWithHistory(const String& name) : PathSelector(name) {
    parameters.addMenu("pathHistory", kPathHistoryTag);
}

// The default path can be shared with the copy, because setDefaultPath() puts in a new object and
// does not change the old one.
PathSelectorWithHistory::PathSelectorWithHistory(const PathSelectorWithHistory& other)
    : PathSelector(other), showClearHistory(other.showClearHistory), defaultPath(other.defaultPath) {}

// Null removes the default, and with it the menu item for it.
void PathSelectorWithHistory::setDefaultPath(const IUrl* url) {
    defaultPath = url ? adopt(new Url(*url)) : nullptr;
}

// Null when there is no menu parameter under the tag, so callers check the result.
MenuParam* PathSelectorWithHistory::getHistory() const {
    return nativeCast<MenuParam>(const_cast<ParamContainer&>(parameters).getParameterByTag(kPathHistoryTag));
}

int32 PathSelectorWithHistory::countHistory() const {
    MenuParam* history = getHistory();
    return history ? history->countEntries() : 0;
}

const Url* PathSelectorWithHistory::getHistoryEntry(int32 index) const {
    MenuParam* history = getHistory();
    Object* entry = history ? history->getEntry(index) : nullptr;
    // The type is checked because a menu parameter can hold other objects; an entry that is no Url
    // gives null.
    return entry && entry->canCast(&Url::metaClass) ? static_cast<const Url*>(entry) : nullptr;
}

void PathSelectorWithHistory::setPath(const IUrl& url) {
    // url may be an entry of the history or the path itself: work on a copy.
    Url chosen(url);
    // The base class sends "changed" here, before the history has the folder. An observer that
    // reads the history at that moment may not find it yet.
    PathSelector::setPath(chosen);
    const int32 index = addToHistory(chosen, String());
    if (MenuParam* history = getHistory())
        history->setValue(Variant(index), false);
}

// Returns the index of the entry, or -1 without a history. A folder already listed keeps its place
// and is not added again.
int32 PathSelectorWithHistory::addToHistory(const IUrl& url, const String& title) {
    MenuParam* history = getHistory();
    if (!history)
        return -1;
    auto candidate = adopt(new UrlWithTitle(url, title));
    for (int32 i = 0; i < history->countEntries(); i++)
        if (Object* entry = history->getEntry(i); entry && entry->equals(*candidate))
            return i;
    int32 index = 0;
    // The default folder goes to the top and moves the others down. Any other is appended: with
    // two entries before, the count becomes 3 and the index 2.
    if (defaultPath && defaultPath->isEqualUrl(url, false)) {
        history->addObject(candidate.detach(), 0);
    } else {
        history->addObject(candidate.detach(), -1);
        index = history->countEntries() - 1;
    }
    // An entry at the top also becomes the current path. Choosing /a with an empty history appends
    // it at 0 and calls setPath(/a) again; that pass finds the entry and returns 0 without adding,
    // which ends the recursion. "changed" is therefore sent twice.
    if (index == 0) {
        Url applied(url);
        setPath(applied);
    }
    return index;
}

void PathSelectorWithHistory::setEnabled(bool enabled) {
    PathSelector::setEnabled(enabled);
    if (MenuParam* history = getHistory())
        history->enable(enabled);
}

bool PathSelectorWithHistory::paramChanged(IParameter* param) {
    const int32 tag = param ? param->getTag() : 0;
    if (tag == kPathHistoryTag) {
        // The value is an index into the history. setPath() then finds the entry already listed,
        // so choosing from the menu does not lengthen it.
        Variant value;
        param->getValue(value);
        if (const Url* entry = getHistoryEntry(int32(value.asLargeInt())))
            setPath(*entry);
    } else if (tag == kSelectPathTag) {
        runSelector(false);
    }
    return true;
}

void PathSelectorWithHistory::notify(ISubject* subject, const IMessage& message) {
    if (!isMessageID(message, ParamSignals::kExtendMenu)) {
        PathSelector::notify(subject, message);
        return;
    }
    auto menu =
        message.getArgCount() > 0 ? queryInterfacePtr<IMenu>(message.getArg(0).objectValue()) : nullptr;
    if (!menu)
        return;
    // The separator sets our items apart from those already there; an empty menu must not begin
    // with one.
    if (menu->countItems() > 0)
        menu->addItem(menuSeparator());
    addCommandMenuItem(*menu, {"Path", "Select", pathSelectorText("Select")}, asCommandHandler());
    if (defaultPath) {
        // The title is translated, but category and name are fixed: interpretCommand() compares
        // them, so both places must change together.
        MenuItem item;
        item.title = pathSelectorText("Select Default");
        item.category = CString("Path");
        item.name = CString("Select Default");
        menu->addItem(item);
    }
    if (showClearHistory) {
        menu->addItem(menuSeparator());
        MenuItem item;
        item.title = pathSelectorText("Clear History");
        item.category = CString("History");
        item.name = CString("Clear");
        menu->addItem(item);
    }
}

// A check-only message asks whether the command is available and must change nothing; the same
// message without the flag carries it out.
bool PathSelectorWithHistory::interpretCommand(const CommandMsg& message) {
    const bool asked = message.isCheckOnly();
    if (message.category == CString("Path")) {
        if (message.name == CString("Select")) {
            if (!asked)
                runSelector(true);
            return true;
        }
        if (message.name == CString("Select Default")) {
            // Available only while there is a default and the current path differs from it.
            if (asked)
                return defaultPath && !path->isEqualUrl(*defaultPath, true);
            if (defaultPath) {
                Url chosen(*defaultPath);
                setPath(chosen);
            }
            return true;
        }
        return false;
    }
    if (message.category == CString("History") && message.name == CString("Clear")) {
        MenuParam* history = getHistory();
        // Clearing puts the current path back, so with a single entry there is nothing to gain.
        if (asked)
            return history && history->countEntries() > 1;
        if (history)
            history->removeAll();
        // With three entries and the path at /b, removeAll() leaves none, /b returns at index 0,
        // and the setPath() this triggers makes 0 the history's value. With an empty path the
        // history stays empty.
        if (!path->isEmpty()) {
            Url current(*path);
            addToHistory(current, String());
        }
        return true;
    }
    return Component::interpretCommand(message);
}

}  // namespace Tessaly
