// Rows and columns of the list models: cells by column type, column infos, selection.
#include "tessaly/views/list/listviewmodelbase.h"
#include "tessaly/views/control/guiconstants.h"
#include "tessaly/views/control/viewaccessor.h"

#include "quorix/object/container.h"
#include "quorix/object/message.h"
#include "quorix/quorixtext.h"

namespace Tessaly {

using namespace Quorix;

namespace ListNames {
// The first four names, used as column ids, select the special column types in getColumnType().
// Any other column id is taken as the name of an item's detail.
const CString& kIcon = GetConstantCString("icon");
const CString& kTitle = GetConstantCString("title");
const CString& kCheck = GetConstantCString("check");
const CString& kEdit = GetConstantCString("edit");
const CString& kSubtitle = GetConstantCString("subtitle");
const CString& kEditItemCell = GetConstantCString("editItemCell");
const CString& kItemChecked = GetConstantCString("itemChecked");
const CString& kItemOpened = GetConstantCString("itemOpened");
const CString& kItemFocused = GetConstantCString("itemFocused");
const CString& kChanged = GetConstantCString("changed");
}  // namespace ListNames

DEFINE_CLASS_ABSTRACT(ListViewModelBase, ItemModel)

MetaClass ListViewModelBase::ColumnInfo::metaClass(&Object::metaClass, "ListViewModel::ColumnInfo",
                                                   CLASS_CREATE_FUNCTION(ListViewModelBase::ColumnInfo));
DEFINE_CLASS_GETTERS(ListViewModelBase::ColumnInfo)
DEFINE_CLASS_CLONE(ListViewModelBase::ColumnInfo)

namespace {

// The rectangle of a view's whole area.
Rect wholeArea(IItemView* view) {
    auto frameworkView = queryBorrowed<IView>(view);
    if (!frameworkView)
        return Rect();
    // Only width and height are used, so the area starts at 0, 0 wherever the view's own rectangle
    // lies.
    Rect size = frameworkView->getSize();
    return Rect(0, 0, size.getWidth(), size.getHeight());
}

// Centres an extent in a cell: truncating divisions, as the cells' layout does.
int32 centred(int32 start, int32 cellExtent, int32 extent) {
    // Each half is truncated by itself: a cell of 20 and an extent of 15 give 10 - 7 = 3, where
    // (20 - 15) / 2 would give 2. An extent larger than the cell yields an offset below start.
    return start + (cellExtent / 2 - extent / 2);
}

// Sets an edit mark for the items a swipe passes.
class EditMarkCallback : public ItemCallback {
public:
    EditMarkCallback(ListViewModelBase& model, bool newState) : model(share(&model)), newState(newState) {}

    // Sets the state chosen at the press instead of toggling, so passing an item twice is
    // harmless. The enabled flag is not consulted, unlike for check marks.
    void apply(const ItemIndex& index) override {
        if (ListViewItem* item = model->getItemAt(index))
            item->checked = newState;
        model->invalidateItem(index);
    }

private:
    AutoPtr<ListViewModelBase> model;
    bool newState;
};

}  // namespace

ListViewModelBase::ListViewModelBase(const ListViewModelBase& other)
    : ItemModel(other),
      showSubtitle(other.showSubtitle),
      keepSelection(other.keepSelection),
      columns(other.columns),
      viewType(other.viewType),
      rememberedItem(other.rememberedItem) {}

ListViewModelBase::~ListViewModelBase() = default;

// Null is possible even with create set, when the plug-in manager delivers no list, so callers
// have to check. Once the list exists, getColumnType() goes by column ids instead of by position.
IColumnHeaderList* ListViewModelBase::getColumns(bool create) {
    if (!columns && create) {
        void* made = nullptr;
        if (GetPlugInManager()->createInstance(kColumnHeaderListClass, IColumnHeaderList::iid, &made) == kResultOk &&
            made)
            columns = adopt(static_cast<IColumnHeaderList*>(made));
    }
    return columns.get();
}

void ListViewModelBase::addColumn(int32 width, const String& title, const CString& id) {
    if (IColumnHeaderList* list = getColumns(true))
        list->addColumn(width, title, id, 0, 0);
}

// Without a column list, column 0 is the title, all others are details and columnId is left as it
// was. With a list the id decides: "check" gives the check column, while "size" gives a detail
// column whose id is later used to look up the detail. A column without an id counts as a detail
// with an empty name.
int32 ListViewModelBase::getColumnType(MutableCString& columnId, int32 column) {
    if (!columns)
        return column == 0 ? kTitleColumn : kDetailColumn;
    const CString* id = columns->getColumnID(column);
    columnId = id ? *id : CString();
    if (columnId == ListNames::kIcon)
        return kIconColumn;
    if (columnId == ListNames::kTitle)
        return kTitleColumn;
    if (columnId == ListNames::kCheck)
        return kCheckColumn;
    if (columnId == ListNames::kEdit)
        return kEditColumn;
    return kDetailColumn;
}

// The info is kept as the column's data in the header list. The pointer returned is borrowed and
// lasts only as long as that list holds it. With create set, data of any other type is replaced by
// a new info.
ListViewModelBase::ColumnInfo* ListViewModelBase::getColumnInfo(int32 column, bool create) {
    IColumnHeaderList* list = getColumns(create);
    if (!list)
        return nullptr;
    Variant data;
    list->getColumnData(data, column);
    if (auto* info = nativeCast<ColumnInfo>(data.isObject() ? data.objectValue() : nullptr))
        return info;
    if (!create)
        return nullptr;
    auto info = adopt(new ColumnInfo);
    Variant owned;
    owned.setObject(info->asUnknown());
    // If the list does not take the data, the local pointer holds the only lasting claim to the
    // info, so null is returned instead of a pointer that would dangle.
    if (!list->setColumnData(column, owned))
        return nullptr;
    return info.get();  // the column list holds it now
}

void ListViewModelBase::updateColumns() {
    Message message(Signals::kUpdateColumns);
    // Walks a copy of the view list, because a notified view may attach or detach and change the
    // original during the loop. The copy holds plain pointers and keeps no view alive.
    for (IItemView* view : std::vector<IItemView*>(views))
        if (auto observer = queryBorrowed<IObserver>(view))
            observer->notify(nullptr, message);
}

void ListViewModelBase::invalidate() {
    for (IItemView* view : std::vector<IItemView*>(views))
        if (auto frameworkView = queryBorrowed<IView>(view))
            frameworkView->invalidate(wholeArea(view));
}

void ListViewModelBase::invalidateItem(const ItemIndex& index) {
    for (IItemView* view : std::vector<IItemView*>(views))
        view->invalidateItem(index);
}

// The type is stored even if no view is attached; views without IListViewType are passed over.
void ListViewModelBase::setViewType(int32 type) {
    viewType = type;
    for (IItemView* view : std::vector<IItemView*>(views))
        if (auto listView = queryBorrowed<IListViewType>(view))
            listView->setViewType(type);
}

// The first view speaks for the model when several are attached. The item is not retained for the
// caller.
ListViewItem* ListViewModelBase::getFocusItem() {
    IItemView* view = getFirstView();
    ItemIndex focus;
    if (!view || !view->getFocusItem(focus))
        return nullptr;
    return getItemAt(focus);
}

// Adds to the container without clearing it. As in getFocusItem(), only the first view is asked.
void ListViewModelBase::getSelectedItems(Container& result) {
    IItemView* view = getFirstView();
    IItemSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection)
        return;
    auto iterator = adopt(selection->createIterator());
    ItemIndex index;
    while (iterator && iterator->next(index))
        if (ListViewItem* item = getItemAt(index)) {
            // A container that owns its elements will release them later, so each gets a reference
            // first; any other container receives borrowed pointers.
            if (result.ownsObjects())
                item->retain();
            result.add(item);
        }
}

bool ListViewModelBase::getItemTitle(String& title, const ItemIndex& index) {
    ListViewItem* item = getItemAt(index);
    if (!item)
        return false;
    title = item->title;
    return true;
}

IImage* ListViewModelBase::getItemIcon(const ItemIndex& index) {
    ListViewItem* item = getItemAt(index);
    return item ? item->getIcon() : nullptr;
}

IUnknown* ListViewModelBase::getItemSecondImage(const ItemIndex& index) {
    ListViewItem* item = getItemAt(index);
    return item ? item->secondImage.get() : nullptr;
}

bool ListViewModelBase::getCellValue(Variant& output, const ItemIndex& index, int32 column) {
    ListViewItem* item = getItemAt(index);
    if (!item)
        return false;
    MutableCString id;
    // Called only for the id it fills in; the type it returns is not needed.
    getColumnType(id, column);
    return item->getCellValue(output, id);
}

bool ListViewModelBase::isItemEnabled(const ItemIndex& index) {
    ListViewItem* item = getItemAt(index);
    return item && item->enabled;
}

const CString& ListViewModelBase::getItemKind(const ItemIndex& index) {
    ListViewItem* item = getItemAt(index);
    return item ? item->getKind() : ItemModel::getItemKind(index);
}

// Without a column list the headers stay untouched and the result is false; none is created for
// the request.
bool ListViewModelBase::getColumnHeaders(IColumnHeaderList& headers) {
    if (!columns)
        return false;
    headers.copyFrom(*columns);
    return true;
}

// ListViewItem::getObject() retains, so the caller owns a reference here, unlike with
// getItemIcon() and getItemSecondImage().
IUnknown* ListViewModelBase::getItemObject(const ItemIndex& index) {
    ListViewItem* item = getItemAt(index);
    return item ? item->getObject() : nullptr;
}

// The column type decides who draws; a detail column leaves it to the item. False is returned for
// a missing item, or if the item reports that it has no such detail.
bool ListViewModelBase::drawCell(const ItemIndex& index, int32 column, const DrawInfo& info) {
    ListViewItem* item = getItemAt(index);
    if (!item)
        return false;
    MutableCString id;
    switch (getColumnType(id, column)) {
        case kIconColumn:
            if (IImage* icon = item->getIcon())
                drawIcon(info, icon, item->enabled);
            // Drawn also for an item that has no icon of its own.
            drawIconOverlay(index, info);
            return true;
        case kTitleColumn:
            if (!showSubtitle) {
                int32 alignment = kItemAlignLeft;
                drawItemText(info, item->title, item->enabled, 0, &alignment);
            } else {
                Variant subtitle;
                String text;
                // Only a string is accepted as subtitle. If it is missing or of another type, the
                // two-line layout is kept with an empty second line.
                if (item->getDetail(subtitle, ListNames::kSubtitle) && subtitle.isString())
                    text = subtitle.asString();
                drawTitleAndSubtitle(info, item->title, text, item->enabled);
            }
            return true;
        case kCheckColumn: {
            int32 alignment = kItemAlignCenter;
            drawCheckBox(info, item->checked, item->enabled, alignment);
            return true;
        }
        case kEditColumn: {
            // This column paints straight to the port, so it needs both port and rectangle. True
            // is still returned without them, as the column type is handled here.
            if (!info.port || !info.rect)
                return true;
            IVisualStyle* style = info.view ? info.view->getVisualStyle() : nullptr;
            if (!style)
                return true;
            const Rect& cell = *info.rect;
            // The fallback colour is fully transparent, so a style that does not define this one
            // gets no fill.
            Color back = style->getColor("itemSelectBackColor", Color(0, 0, 0, 0));
            if (back.getAlpha() != 0)
                info.port->fillRect(cell, back);
            if (IImage* icon = style->getImage("itemSelectIcon")) {
                // The current frame is a state of the image, which all rows take from the style.
                // It has to be set for every cell, or a row would show the frame chosen for the
                // row drawn before it.
                if (auto frames = queryBorrowed<IImageFrames>(icon))
                    frames->setCurrentFrame(
                        frames->getFrameIndex(item->checked ? FrameNames::kNormalOn : FrameNames::kNormal));
                // The icon keeps its own size and is centred, not stretched to the cell.
                int32 width = icon->getWidth();
                int32 height = icon->getHeight();
                int32 left = centred(cell.left, cell.getWidth(), width);
                int32 top = centred(cell.top, cell.getHeight(), height);
                info.port->drawImage(icon, Rect(0, 0, width, height), Rect(left, top, left + width, top + height));
            }
            return true;
        }
        default: {
            // Looks without creating, so that drawing does not add data to the columns; a column
            // without an info is aligned left.
            ColumnInfo* columnInfo = getColumnInfo(column, false);
            int32 alignment = columnInfo ? columnInfo->alignment : kItemAlignLeft;
            return item->drawDetail(info, id, alignment);
        }
    }
}

// Check columns are passed on to onCheckColumn(), and edit columns set the mark here. For all
// others the model changes nothing itself and only signals what was to be edited, with item,
// column id and edit info.
bool ListViewModelBase::editCell(const ItemIndex& index, int32 column, const EditInfo& info) {
    MutableCString id;
    int32 type = getColumnType(id, column);
    if (type == kCheckColumn)
        return onCheckColumn(index, info);
    ListViewItem* item = getItemAt(index);
    if (type == kEditColumn) {
        if (!item)
            return true;
        bool newState = !item->checked;
        // A mouse press may pass over several items, so the new state goes into a callback for the
        // swipe. Other edits set the one item directly.
        if (const MouseEvent* mouse = info.getMouseEvent())
            return startItemSwipe(info.view, *mouse, adopt(new EditMarkCallback(*this, newState)));
        item->checked = newState;
        invalidateItem(index);
        return true;
    }
    if (!item)
        return false;
    // Wraps the edit info in an object so that it can travel as a message argument; the local
    // pointer keeps it alive during the signal.
    auto boxed = adopt(new BoxedEditInfo(info));
    Variant itemArgument = static_cast<IUnknown*>(item->asObject());
    String idText = String::fromASCII(id.text());
    Variant idArgument = idText;
    Variant infoArgument = boxed->asUnknown();
    // No answer is read back from the listeners, so the result below is false whatever they do.
    signal(Message(ListNames::kEditItemCell, itemArgument, idArgument, infoArgument));
    return false;
}

// Messages not named here are dropped, not passed to ItemModel.
void ListViewModelBase::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kSelectionChanged)) {
        onSelectionChanged();
        signal(Message(Signals::kSelectionChanged));
    } else if (isMessageID(message, Signals::kColumnRectsChanged)) {
        onColumnRectsChanged();
    } else if (isMessageID(message, Signals::kViewAttached) || isMessageID(message, Signals::kViewRemoved)) {
        bool attached = isMessageID(message, Signals::kViewAttached);
        // The base class handles the message first, so onViewAttached() and the selection step run
        // after its work on the views is done.
        ItemModel::notify(subject, message);
        onViewAttached(attached);
        keepSelectionStep(subject, attached);
    }
}

// Carries a selected item over from one view to the next. The item is remembered rather than its
// position, so an item that was in row 2 and has been sorted to row 5 gets the focus in row 5.
void ListViewModelBase::keepSelectionStep(ISubject* subject, bool attached) {
    if (!keepSelection)
        return;
    if (attached) {
        auto view = queryBorrowed<IItemView>(subject);
        if (!view || !rememberedItem)
            return;
        ItemIndex index;
        // Fails if the item has left the list in the meantime; the new view then gets no focus
        // from here.
        if (getIndex(index, rememberedItem.get()))
            view->setFocusItem(index, true);
        // Used once: a further view that attaches finds nothing remembered, and the reference to
        // the item is dropped.
        rememberedItem = nullptr;
        return;
    }
    // With no view to ask, an item remembered earlier is kept. Otherwise it is forgotten first, so
    // an empty selection leaves nothing to restore.
    IItemView* first = getFirstView();
    if (!first)
        return;
    rememberedItem = nullptr;
    IItemSelection* selection = first->getSelection();
    auto iterator = adopt(selection ? selection->createIterator() : nullptr);
    ItemIndex index;
    while (iterator && iterator->next(index))
        if (ListViewItem* item = getItemAt(index)) {
            // Only the first selected item that can be resolved is kept. The shared reference lets
            // it outlast its removal from the list.
            rememberedItem = share<Object>(item);
            return;
        }
}

}  // namespace Tessaly
