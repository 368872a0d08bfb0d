// Folder lists: the list, its item model and the component that edits it.
#include "tessaly/options/pathlist.h"
#include "tessaly/options/guiservices.h"
#include "tessaly/views/control/viewaccessor.h"
#include "quorix/object/attributes.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/localized.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/storage.h"

namespace Tessaly {

// Keeps a list of folder locations, presents it as an item model and edits it through a component
// with an add and a remove parameter. Changes made by addPath() and removePath() are signalled by
// the list; the model observes it and sends the signal on as its own, so a view needs to watch
// only the model. The model shares ownership of the attached list and stays empty until one is
// attached. It also remembers the focused row, which the component's remove parameter acts on.
DEFINE_CLASS(PathList, Object)
DEFINE_CLASS(PathListModel, ItemModel)
DEFINE_CLASS(PathListComponent, Component)

namespace {

String pathListText(const char* text) {
    return LocalizedString("PathList", text).getText();
}

// Calls visit with every dragged object that offers a location, in order.
template <class Visit>
void forEachDroppedUrl(IUnknown* data, Visit&& visit) {
    // Data that is no list gives no visits, and items without a location are skipped. The location
    // is held only during the visit, so a visitor that needs it longer must copy it.
    auto list = queryInterfacePtr<IUnknownList>(data);
    if (!list)
        return;
    AutoPtr<IIterator> items = adopt(list->createIterator());
    while (IUnknown* item = items ? items->nextObject() : nullptr)
        if (auto url = queryInterfacePtr<IUrl>(item))
            visit(*url);
}

}  // namespace

// Folders other than a volume's root pass without a question. For a root, only the answer 0
// accepts it.
bool confirmPathListFolder(const IUrl& folder) {
    if (!folder.isRootPath())
        return true;
    String shown;
    GetFileManager()->getDisplayString(shown, folder, 0);
    String question;
    question.appendFormat(
        pathListText(
            "Searching the root folder of a volume might be very slow.\n\nDo you really want to add %(1)?"),
        Variant(shown));
    return Alert::ask(question) == 0;
}

//------------------------------------------------------------------------------------------
// PathList
//------------------------------------------------------------------------------------------

PathList::PathList() {
    entries.setOwnsObjects(true);
}

// Clones the entries, since each list owns its own and releases them independently.
PathList::PathList(const PathList& other) : Object(other) {
    entries.setOwnsObjects(true);
    for (Object* entry : other.entries)
        if (entry)
            entries.add(entry->clone());
}

// The cast relies on the list holding nothing but Url objects: addPath() creates them and load()
// asks for that class. Anything new that fills entries must keep to this.
const Url* PathList::getPath(int32 index) const {
    return static_cast<const Url*>(entries.at(index));
}

// Stores a copy, so the caller keeps its own object. A folder equal to an existing entry is
// refused with false and no signal.
bool PathList::addPath(const IUrl& path) {
    auto copy = adopt(new Url(path));
    if (!copy || entries.findEqual(*copy))
        return false;
    // The copy is detached only after the array has accepted it; if add() fails, it is still freed
    // here.
    if (!entries.add(copy.get()))
        return false;
    (void)copy.detach();  // the array holds it now
    signal(Message(Signals::kChanged));
    return true;
}

bool PathList::removePath(int32 index) {
    Object* entry = entries.at(index);
    if (!entry)
        return false;
    entries.remove(entry);
    // remove() leaves the array's reference to us. It is dropped before the signal, so observers
    // meet a list that is already finished with the entry.
    AutoPtr<Object> removed = adopt(entry);  // the array's reference
    removed = nullptr;
    signal(Message(Signals::kChanged));
    return true;
}

// Takes the entries out of the attributes one by one until none is left and appends them to what
// the list already holds. It neither looks for duplicates nor sends a signal. Storage without
// attributes counts as success.
bool PathList::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return true;
    while (AutoPtr<Object> entry = adopt(attributes->unqueueObject(CString(), &Url::metaClass)))
        if (entries.add(entry.get()))
            (void)entry.detach();  // the array holds it now
    return true;
}

bool PathList::save(const Storage& storage) const {
    // Queues clones, so the list keeps its own entries and can be saved again.
    if (Attributes* attributes = storage.getAttributes())
        attributes->queueObjects(CString(), entries, Attributes::kClone);
    return true;
}

//------------------------------------------------------------------------------------------
// PathListModel
//------------------------------------------------------------------------------------------

PathListModel::~PathListModel() {
    // Takes the observer off the list, which may outlive this model.
    detachList();
}

// Replacing a list sends two signals: one from detachList(), when the model is empty, and one when
// the new list is in place. Null only detaches, and the list already attached changes nothing.
void PathListModel::attachList(PathList* list) {
    if (list == pathList.get())
        return;
    if (pathList)
        detachList();
    if (!list)
        return;
    pathList = share(list);
    pathList->addObserver(asObserver());
    signal(Message(Signals::kChanged));
}

void PathListModel::detachList() {
    if (!pathList)
        return;
    pathList->removeObserver(asObserver());
    // Cleared before the signal, so that a view asking countItems() in response gets 0.
    pathList = nullptr;
    signal(Message(Signals::kChanged));
}

int32 PathListModel::countItems() {
    return pathList ? pathList->countPaths() : 0;
}

bool PathListModel::getItemTitle(String& title, const ItemIndex& index) {
    const Url* entry = pathList ? pathList->getPath(index.getPosition()) : nullptr;
    if (!entry)
        return false;
    title.empty();
    GetFileManager()->getDisplayString(title, *entry, 0);
    return true;
}

// Kept for the component, whose remove parameter has no index of its own.
bool PathListModel::onItemFocused(const ItemIndex& index) {
    focusedIndex = index.getPosition();
    return true;
}

bool PathListModel::removeItem(const ItemIndex& index) {
    return pathList && pathList->removePath(index.getPosition());
}

// One location among the dragged items is enough. Files and root folders are accepted here too;
// insertData() deals with them at the drop.
bool PathListModel::canInsertData(const ItemIndex&, IUnknown* data) {
    bool found = false;
    forEachDroppedUrl(data, [&found](IUrl&) { found = true; });
    return found;
}

bool PathListModel::insertData(const ItemIndex&, IUnknown* data) {
    if (!pathList)
        return false;
    // The question runs the event loop: the list stays ours until the drop is done.
    AutoPtr<PathList> list = pathList;
    bool passed = false;
    forEachDroppedUrl(data, [&](IUrl& dropped) {
        Url folder(dropped);
        // A dropped file stands for the folder it lies in: dropping /music/a.wav adds /music.
        if (folder.getType() == IUrl::kFile)
            folder.ascend();
        // Leaves only this visit, so refusing one folder does not stop the others in the same
        // drop.
        if (!confirmPathListFolder(folder))
            return;
        list->addPath(folder);
        // Also set when addPath() refuses a duplicate: the drop was handled, even if the list did
        // not grow.
        passed = true;
    });
    return passed;
}

void PathListModel::notify(ISubject* subject, const IMessage& message) {
    // Signals of the attached list end here; those of other subjects go to the base class.
    if (pathList && subject == pathList->asSubject()) {
        if (isMessageID(message, Signals::kChanged))
            signal(Message(Signals::kChanged));
        return;
    }
    ItemModel::notify(subject, message);
}

//------------------------------------------------------------------------------------------
// PathListComponent
//------------------------------------------------------------------------------------------

PathListComponent::PathListComponent(const String& name)
    : Component(name.isEmpty() ? String::fromASCII("PathList") : name), listModel(adopt(new PathListModel)) {
    parameters.addParam("addPath", kAddPathTag);
    parameters.addParam("removePath", kRemovePathTag);
}

// The copy shares the model, and so the same list and focused row, with its source.
PathListComponent::PathListComponent(const PathListComponent& other)
    : Component(other), listModel(other.listModel) {}

bool PathListComponent::paramChanged(IParameter* param) {
    const int32 tag = param ? param->getTag() : 0;
    if (tag == kAddPathTag) {
        AutoPtr<IFolderSelector> dialog = createFolderSelector();
        // Cancelling the dialog leaves the list alone; the parameter still counts as handled.
        if (!dialog || !dialog->run(String(), nullptr, 1))
            return true;
        IUrl* chosen = dialog->getFolder();
        if (!chosen)
            return true;
        Url folder(*chosen);
        // The list is fetched after the question, because another may have been attached while it
        // was open. The shared reference then keeps it alive while its observers react.
        if (confirmPathListFolder(folder))
            if (AutoPtr<PathList> list = share(listModel->getPathList()))
                list->addPath(folder);
    } else if (tag == kRemovePathTag) {
        // -1 means no row has the focus. An index without an entry is refused by removePath().
        if (listModel->getFocusedIndex() != -1)
            if (PathList* list = listModel->getPathList())
                list->removePath(listModel->getFocusedIndex());
    }
    return true;
}

// Views get the model under this name.
IUnknown* PathListComponent::getObject(const CString& name, const UID&) {
    if (name == CString("pathList"))
        return listModel->asObject();
    return nullptr;
}

}  // namespace Tessaly
