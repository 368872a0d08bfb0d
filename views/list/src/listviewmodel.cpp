// The list model of items: management, sorting, check marks, removal and its script face.
#include "tessaly/views/list/listviewmodel.h"
#include "tessaly/views/control/guiconstants.h"

#include "quorix/object/message.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace Tessaly {

using namespace Quorix;

DEFINE_CLASS(ListViewSorter, Object)
DEFINE_CLASS(ListViewModel, ListViewModelBase)

const UID ListViewModel::kClassID{0xE647E233, 0xE915, 0x4A6A, 0x88, 0xD1, 0xC1, 0x1C, 0x8A, 0x2A, 0x02, 0xE7};

namespace {

// Each row gives a name, the argument names and the result type; the row of nulls ends the table.
// A new method needs a row here and a branch of the same name in invokeMethod().
constexpr MethodDefinition kListViewModelMethods[] = {
    {"newItem", "title", "ListViewItem"},
    {"getItem", "index", "ListViewItem"},
    {"removeAll", nullptr, nullptr},
    {"addItem", "itemOrTitle", nullptr},
    {"insertItem", "index, itemOrTitle", nullptr},
    {"removeItem", "indexOrItem", nullptr},
    {"getIndex", "item", "int"},
    {"changed", nullptr, nullptr},
    {"getFocusItem", nullptr, "ListViewItem"},
    {"getSelectedItems", nullptr, "ObjectArray"},
    {"setColumnAlignment", "columnId, alignment", nullptr},
    {"invalidate", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

// Ends with an empty row like the method table. The values themselves come from getProperty(),
// which has to know each name listed.
constexpr PropertyDefinition kListViewModelProperties[] = {
    {"itemCount", PropertyDefinition::kValue | PropertyDefinition::kInt | PropertyDefinition::kReadOnly, nullptr, nullptr},
    {"columns", PropertyDefinition::kObject | PropertyDefinition::kReadOnly, nullptr, nullptr},
    {"itemView", PropertyDefinition::kObject | PropertyDefinition::kReadOnly, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// The lambda runs once while static objects are initialised; the bool only gives it something to
// initialise. Statics of one file are set up from top to bottom, so this stays below the
// definitions it uses.
const bool listViewModelRecordSet = [] {
    ListViewModel::metaClass.methods = kListViewModelMethods;
    ListViewModel::metaClass.properties = kListViewModelProperties;
    ListViewModel::metaClass.namespaceName = "Host";
    ListViewModel::metaClass.classID = ListViewModel::kClassID;
    return true;
}();

// The element pointers of an array, for sorting them in place.
struct ArrayElements : ObjectArray {
    // Naming the member through the derived struct gives access even if it is protected, and the
    // resulting member pointer applies to any ObjectArray. No object is cast to ArrayElements, and
    // none is created.
    static Vector<Object*>& of(ObjectArray& array) { return array.*(&ArrayElements::items); }
};

// A script's index argument: an integer, a floating-point number cut toward zero, else 0.
int32 indexArgument(const Variant& value) {
    if (value.isInt() || value.isFloat())
        return value.asInt();
    return 0;
}

// Null stands for anything that is not a list item. addItem and insertItem in invokeMethod() then
// take the argument as a title, while removeItem removes nothing.
ListViewItem* itemArgument(const Variant& value) {
    return value.isObject() ? nativeCast<ListViewItem>(value.objectValue()) : nullptr;
}

// A script's text argument as text (numbers printed); empty for an object or nothing.
String textArgument(const Variant& value) {
    String text;
    if (!value.isObject())
        value.toString(text);
    return text;
}

// Hands an object to a script result, which keeps the one reference it gets.
void setOwnedResult(Variant& result, AutoPtr<Object> object) {
    result.setObject(object ? object->asUnknown() : nullptr);
}

}  // namespace

bool ListViewSorter::toString(String& text, int32) const {
    text = title;
    return true;
}

// qsort is not stable, so items that compare as equal may change places. The comparison function
// receives pointers to the array slots, that is, to Object pointers. Reversing is a separate pass
// over the result and also happens when there is no comparison function.
void ListViewSorter::sort(ObjectArray& array) {
    Vector<Object*>& elements = ArrayElements::of(array);
    int32 n = elements.count();
    if (compare && n > 1)
        std::qsort(elements.getItems(), size_t(n), sizeof(Object*), compare);
    // Swaps from both ends towards the middle: with 5 elements, 0 and 4, then 1 and 3, while 2
    // stays.
    if (reverse)
        for (int32 i = 0; i < n / 2; i++)
            std::swap(elements[i], elements[n - 1 - i]);
}

// Checks the items that a press in a check column passes: from the pressed row to the row under
// the pointer, every enabled item gets the new state (the opposite of the pressed item's).
class ListViewModel::CheckSwipeHandler : public Unknown, public IMouseHandler {
public:
    CheckSwipeHandler(ListViewModel& model, IItemView* view, int32 start)
        : model(share(&model)), view(view), start(start) {}

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IMouseHandler)
        return Unknown::queryInterface(iid, object);
    }

    int32 getFlags() override { return 0; }
    void begin(const MouseEvent& event) override {
        current = event;
        if (ListViewItem* item = model->getItem(start)) {
            // Decided once for the whole press, so passing over a row a second time does not flip
            // it back.
            newState = !item->checked;
            onMove();
        }
    }
    bool trigger(const MouseEvent& event, int32) override {
        current = event;
        return onMove();
    }
    bool triggerKey(const KeyEvent&) override { return false; }
    // Marks set during the swipe stay, also when the press is canceled; nothing is undone here.
    void finish(const MouseEvent& event, bool canceled) override {
        if (!canceled)
            current = event;
    }

private:
    AutoPtr<ListViewModel> model;  // kept alive while the press lasts
    IItemView* view;               // not counted: the view tracks the press that holds the handler
    int32 start;
    bool newState = false;
    MouseEvent current;

    bool onMove() {
        ItemIndex found;
        // A pointer over no item changes nothing, and the result is the same as after a pass over
        // rows.
        if (!view->findItem(found, current.where))
            return true;
        int32 position = found.getPosition();
        // The whole span is walked on every move, so rows that a fast pointer jumped over are
        // included: a press on row 2 followed by an event at row 6 covers 2 to 6, and one at row 0
        // covers 0 to 2. Moving back does not restore rows already passed.
        int32 low = std::max(0, std::min(position, start));
        int32 high = std::max(position, start);
        // The number of items is asked for on each move, since listeners to the signals below may
        // change the list during the press.
        if (high > model->countListItems() - 1)
            high = model->countListItems() - 1;
        for (int32 i = low; i <= high; i++) {
            ListViewItem* item = model->getItem(i);
            // Disabled items keep their mark, as with every click.
            if (!item || !item->enabled || item->checked == newState)
                continue;
            item->checked = newState;
            // Sent once for every item that really changed; rows that already have the state were
            // skipped above.
            model->signalItemChecked(item);
        }
        return true;
    }
};

// Both arrays own a reference to each element. That is why the add methods retain before adding,
// and why removeAllItems() needs no release loop.
ListViewModel::ListViewModel() {
    items.setOwnsObjects(true);
    sorters.setOwnsObjects(true);
}

// Ownership is switched on before the contents are copied, so the arrays already own their
// elements when they receive them.
ListViewModel::ListViewModel(const ListViewModel& other)
    : ListViewModelBase(other), removable(other.removable), directCheck(other.directCheck), sorter(other.sorter) {
    items.setOwnsObjects(true);
    sorters.setOwnsObjects(true);
    items.copyFrom(other.items);
    sorters.copyFrom(other.sorters);
}

ListViewModel::~ListViewModel() = default;

// The unchecked cast holds because addItem() and insertItem() take nothing but list items. The
// pointer is not retained, so a caller that needs the item beyond its removal must hold a
// reference.
ListViewItem* ListViewModel::getItem(int32 position) const {
    return static_cast<ListViewItem*>(items.at(position));
}

// The array gets a reference of its own, taken before the add and given back if the add fails. The
// caller's reference is untouched, so a temporary pointer may be passed. No signal is sent from
// here.
void ListViewModel::addItem(ListViewItem* item) {
    if (!item)
        return;
    item->retain();
    if (!items.add(item))
        item->release();
}

void ListViewModel::insertItem(int32 position, ListViewItem* item) {
    if (!item)
        return;
    // Positions outside the list mean the end: with 3 items, -1 and 9 both become 3, which
    // appends.
    if (position < 0 || position > items.count())
        position = items.count();
    item->retain();
    if (!items.insertAt(position, item))
        item->release();
}

// Releases the reference that was taken when the item was added. The item may be destroyed by
// this, so a caller must not use it afterwards without a reference of its own.
bool ListViewModel::removeListItem(ListViewItem* item) {
    if (!item || !items.remove(item))
        return false;
    item->release();
    return true;
}

// A null from getItem() needs no check here, as removeListItem() refuses it.
void ListViewModel::removeAt(int32 position) {
    removeListItem(getItem(position));
}

void ListViewModel::removeAllItems() {
    items.removeAll();
}

void ListViewModel::addSorter(ListViewSorter* newSorter) {
    if (!newSorter)
        return;
    newSorter->retain();
    if (!sorters.add(newSorter))
        newSorter->release();
}

// The index is written on failure too, then with position -1; callers have to go by the return
// value.
bool ListViewModel::getIndex(ItemIndex& out, Object* item) {
    int32 position = item ? items.index(item) : -1;
    out = ItemIndex::fromPosition(position);
    return position >= 0;
}

// Only an index that holds a position can be resolved. Null for other kinds is what the methods
// below test for before they touch an item.
ListViewItem* ListViewModel::getItemAt(const ItemIndex& index) {
    if (index.kind != ItemIndex::kPosition)
        return nullptr;
    return getItem(index.position);
}

bool ListViewModel::visitItems(IItemVisitor& visitor) {
    for (int32 i = 0; i < items.count(); i++)
        if (!visitor.visit(getItem(i)))
            return false;
    return true;
}

// Asks wanted(position, item) for the state of every enabled item. Only rows that differ are
// written, redrawn and counted, so the caller can signal once and only if something changed.
template <class Wanted>
int32 ListViewModel::markItems(Wanted wanted) {
    int32 changed = 0;
    for (int32 i = 0; i < items.count(); i++) {
        ListViewItem* item = getItem(i);
        if (!item || !item->enabled)
            continue;
        bool state = wanted(i, *item);
        if (item->checked == state)
            continue;
        item->checked = state;
        invalidateItem(ItemIndex::fromPosition(i));
        changed++;
    }
    return changed;
}

// Four cases: without a mouse event, or with directCheck, the item is toggled at once; Option
// gives all enabled items the new state; Command leaves at most the clicked one checked; a plain
// press starts a swipe. A missing or disabled item, or a missing view, returns false.
bool ListViewModel::onCheckColumn(const ItemIndex& index, const EditInfo& info) {
    ListViewItem* item = getItemAt(index);
    if (!item || !item->enabled)
        return false;
    auto view = queryInterfacePtr<IItemView>(info.view);
    if (!view)
        return false;
    const MouseEvent* mouse = info.getMouseEvent();
    if (!mouse || directCheck) {
        item->checked = !item->checked;
        signalItemChecked(item);
        return true;
    }
    if (mouse->keys & kOption) {
        // Read before the walk, because the walk changes the clicked item as well.
        bool newState = !item->checked;
        if (markItems([&](int32, ListViewItem&) { return newState; }) > 0)
            signalItemChecked(nullptr);
    } else if (mouse->keys & kCommand) {
        // With marks on, on, off, a Command click on row 2 clears rows 0 and 1 and checks row 2.
        // On a row that is already checked it clears that one too, so no enabled item stays
        // checked.
        bool old = item->checked;
        int32 clicked = index.getPosition();
        if (markItems([&](int32 position, ListViewItem&) { return position == clicked && !old; }) > 0)
            signalItemChecked(nullptr);
        view->selectItem(index, true);
    } else {
        // Nothing is toggled or signalled at this point; the handler does both, starting with the
        // pressed row in begin().
        auto handler = adopt(new CheckSwipeHandler(*this, view.get(), index.getPosition()));
        view->beginMouseTracking(handler.get(), *mouse);
    }
    return true;
}

bool ListViewModel::removeItems(const ItemIndex&, IItemSelection& selection) {
    if (!removable)
        return false;
    // The items named when the command arrives, removed after the walk.
    std::vector<AutoPtr<ListViewItem>> named;
    auto iterator = adopt(selection.createIterator());
    ItemIndex index;
    // Items are collected instead of positions, because each removal shifts the rows behind it:
    // once row 1 is gone, the former row 2 is row 1. The shared references also keep each item
    // alive until its enabled flag has been read.
    while (iterator && iterator->next(index))
        if (ListViewItem* item = getItemAt(index))
            named.push_back(share(item));
    for (auto& item : named)
        if (item->enabled)
            removeListItem(item.get());
    // One signal covers the whole batch. It is sent even if all named items were disabled and
    // stayed.
    signal(Message(ListNames::kChanged));
    return true;
}

// The first sorter with this column id is taken, and an id without a sorter is ignored. Asking
// again for the current column and direction returns early, without a new sort or signal, so items
// added since then are not moved by it.
void ListViewModel::setSortColumn(const CString& columnId, bool descending) {
    ListViewSorter* found = nullptr;
    for (Object* element : sorters) {
        auto* candidate = static_cast<ListViewSorter*>(element);
        if (candidate && candidate->columnId == columnId) {
            found = candidate;
            break;
        }
    }
    if (!found || (found == sorter.get() && found->reverse == descending))
        return;
    // Has to be set before the sort, which reads it; getSortColumn() reports the direction from
    // the same field.
    found->reverse = descending;
    sorter = share(found);
    sorter->sort(items);
    signal(Message(ListNames::kChanged));
    signal(Message(Signals::kSortColumnChanged));
}

// A null item stands for a change to several items, whose rows markItems() has already
// invalidated. The second signal carries a position and is therefore sent only for an item that is
// in the list.
void ListViewModel::signalItemChecked(ListViewItem* item) {
    Variant argument = item ? static_cast<IUnknown*>(item->asObject()) : static_cast<IUnknown*>(nullptr);
    signal(Message(ListNames::kItemChecked, argument));
    int32 position = item ? items.index(item) : -1;
    if (position >= 0)
        signal(Message(Signals::kItemModified, Variant(position)));
}

// Listeners are told even if the index leads to no item; they then receive a null object.
// openItem() sends nothing in that case.
bool ListViewModel::onItemFocused(const ItemIndex& index) {
    ListViewItem* item = getItemAt(index);
    Variant argument = item ? static_cast<IUnknown*>(item->asObject()) : static_cast<IUnknown*>(nullptr);
    signal(Message(ListNames::kItemFocused, argument));
    return true;
}

bool ListViewModel::openItem(const ItemIndex& index) {
    ListViewItem* item = getItemAt(index);
    if (!item)
        return false;
    signal(Message(ListNames::kItemOpened, Variant(static_cast<IUnknown*>(item->asObject()))));
    return true;
}

bool ListViewModel::canRemoveItem(const ItemIndex& index) {
    ListViewItem* item = getItemAt(index);
    return removable && item && item->enabled;
}

// Applies the removable and enabled checks that removeListItem() does not make. A script's
// removeItem call goes straight to removeListItem() and so is not bound by them.
bool ListViewModel::removeItem(const ItemIndex& index) {
    if (!canRemoveItem(index))
        return false;
    removeListItem(getItemAt(index));
    signal(Message(ListNames::kChanged));
    return true;
}

bool ListViewModel::measureCell(Rect& extent, const ItemIndex& index, int32 column, const ItemStyle& style) {
    ListViewItem* item = getItemAt(index);
    if (!item)
        return false;
    MutableCString id;
    // This call also fills in the id used below. Icon, check and edit columns go on to
    // measureDetail(), which fails unless the item has a detail of that name.
    if (getColumnType(id, column) == kTitleColumn) {
        MeasureText(extent, item->title, style.font ? *style.font : Font(), nullptr);
        return true;
    }
    return item->measureDetail(extent, id, style);
}

// Until a sorter has been chosen this returns false and leaves both outputs as they were.
bool ListViewModel::getSortColumn(MutableCString& columnId, bool& descending) {
    if (!sorter)
        return false;
    columnId = sorter->columnId;
    descending = sorter->reverse;
    return true;
}

bool ListViewModel::interpretCommand(const CommandMsg& command, const ItemIndex& item, IItemSelection& selection) {
    // Delete acts on the selection rather than on the item passed along. With the lowest flag bit
    // set, nothing is removed and the result is false.
    if (command.category == CString("Edit") && command.name == CString("Delete") && !(command.flags & 1))
        return removeItems(item, selection);
    return false;
}

void ListViewModel::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kSortColumnChanged) && message.getArgCount() >= 2) {
        MutableCString id(message.getArg(0).asString(), Encoding::kASCII);
        // Either a non-zero integer reading or a non-zero floating-point reading counts as
        // descending.
        setSortColumn(id, message.getArg(1).asLargeInt() != 0 || message.getArg(1).asDouble() != 0);
        return;
    }
    ListViewModelBase::notify(subject, message);
}

bool ListViewModel::getProperty(Variant& value, const CString& name) {
    if (name == CString("itemCount")) {
        value = items.count();
        return true;
    }
    if (name == CString("columns")) {
        // Reading the property creates the column list if there is none yet.
        value = static_cast<IUnknown*>(getColumns(true));
        return true;
    }
    if (name == CString("itemView")) {
        value = static_cast<IUnknown*>(getFirstView());
        return true;
    }
    return false;
}

// Adding, inserting and removing items here sends no change signal; a script calls "changed" when
// it is done, so many edits can share one signal. Names not matched go to the base class.
bool ListViewModel::invokeMethod(Variant& result, const IMessage& message) {
    const Variant& first = message.getArg(0);
    const Variant& second = message.getArg(1);
    auto newItem = [](const String& title) { return adopt(new ListViewItem(title)); };
    if (isMessageID(message, "newItem")) {
        setOwnedResult(result, newItem(first.isString() ? first.asString() : String()));
    } else if (isMessageID(message, "getItem")) {
        ListViewItem* item = getItem(indexArgument(first));
        result = static_cast<IUnknown*>(item ? item->asObject() : nullptr);
    } else if (isMessageID(message, "removeAll")) {
        removeAllItems();
    } else if (isMessageID(message, "addItem")) {
        // A new item made from a title is held only by a temporary, which lasts until the
        // statement ends; by then addItem() has taken its own reference.
        if (ListViewItem* item = itemArgument(first))
            addItem(item);
        else
            addItem(newItem(textArgument(first)).get());
    } else if (isMessageID(message, "insertItem")) {
        int32 position = indexArgument(first);
        if (ListViewItem* item = itemArgument(second))
            insertItem(position, item);
        else
            insertItem(position, newItem(textArgument(second)).get());
    } else if (isMessageID(message, "removeItem")) {
        // Only an integer counts as an index here; any other value has to be a list item.
        removeListItem(first.isInt() ? getItem(first.asInt()) : itemArgument(first));
    } else if (isMessageID(message, "getIndex")) {
        ListViewItem* item = itemArgument(first);
        result = item ? items.index(item) : -1;
    } else if (isMessageID(message, "changed")) {
        signal(Message(ListNames::kChanged));
    } else if (isMessageID(message, "getFocusItem")) {
        ListViewItem* item = getFocusItem();
        result = static_cast<IUnknown*>(item ? item->asObject() : nullptr);
    } else if (isMessageID(message, "getSelectedItems")) {
        auto selected = adopt(new ObjectArray);
        // Has to be set before the array is filled, because getSelectedItems() retains items only
        // for a container that owns them.
        selected->setOwnsObjects(true);
        getSelectedItems(*selected);
        setOwnedResult(result, selected);
    } else if (isMessageID(message, "setColumnAlignment")) {
        MutableCString id(first.asString(), Encoding::kASCII);
        // Asks for existing columns only: without a column list the loop does not run, and the
        // call still succeeds.
        IColumnHeaderList* list = getColumns(false);
        for (int32 column = 0; list && column < list->count(); column++) {
            const CString* columnId = list->getColumnID(column);
            if (!columnId || !(*columnId == id))
                continue;
            // The info is created if the column has none. Any text that contains "right" aligns
            // right and everything else aligns left, "center" included.
            if (ColumnInfo* info = getColumnInfo(column, true))
                info->alignment = second.asString().indexOf(String::fromASCII("right")) >= 0 ? kItemAlignRight : kItemAlignLeft;
            break;
        }
    } else if (isMessageID(message, "invalidate")) {
        invalidate();
    } else {
        return ListViewModelBase::invokeMethod(result, message);
    }
    return true;
}

}  // namespace Tessaly
