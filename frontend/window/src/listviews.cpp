// The list views of the window's pages: geometry, painting through the list model, taps, row
// drags and the clipboard.
#include "listviews.h"

#include "pagecontrol.h"

#include <algorithm>

#include "quorix/gui/clipboard.h"
#include "quorix/object/objectlist.h"

namespace Quorix {

namespace {

// Left free on both sides of a cell's text, so a column 24 pixels wide or less has no room for any
// and paint skips it.
constexpr int32 kCellPadding = 12;
// The row's place in the last fill, written by setItems and read by the comparisons to settle
// ties.
const CString kOrderDetail("order");
const CString kKeyDetail("key");

// A comparison gets pointers to the sorted array's slots, not to the items, hence the extra
// dereference. The casts are unchecked: whatever is sorted with these functions must be a
// ListViewItem.
Tessaly::ListViewItem& itemAt(const void* element) {
    return *static_cast<Tessaly::ListViewItem*>(*static_cast<Object* const*>(element));
}

// The detail as text, whatever type it was stored as; empty when the item has no such detail.
String detailTextOf(const Tessaly::ListViewItem& item, const CString& name) {
    Variant value;
    String text;
    if (item.getDetail(value, name))
        value.toString(text);
    return text;
}

// An item that setItems has not numbered counts as 0.
int32 orderOf(const Tessaly::ListViewItem& item) {
    Variant value;
    return item.getDetail(value, kOrderDetail) ? value.asInt() : 0;
}

int sign(int32 value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

}  // namespace

// Equal texts keep the order the rows were filled in, so that a sort is the same every time.
int compareItemTitles(const void* a, const void* b) {
    // Titles that differ only in case are equal here, so "Intro" and "intro" stay in the order
    // they were filled in.
    const int byText = sign(itemAt(a).title.compare(itemAt(b).title, StringFlags::kIgnoreCase));
    return byText != 0 ? byText : compareItemOrder(a, b);
}

// Compares instead of subtracting, so that no pair of values can overflow.
int compareItemOrder(const void* a, const void* b) {
    const int32 left = orderOf(itemAt(a));
    const int32 right = orderOf(itemAt(b));
    return left < right ? -1 : left > right ? 1 : 0;
}

// Numbers are compared as text too: "10" comes before "9". A row without the detail compares as an
// empty text.
int compareDetailTexts(const void* a, const void* b, const char* detail) {
    const CString name(detail);
    const int byText =
        sign(detailTextOf(itemAt(a), name).compare(detailTextOf(itemAt(b), name), StringFlags::kIgnoreCase));
    return byText != 0 ? byText : compareItemOrder(a, b);
}

// Gives one column its own text colour. A selected row keeps the colour of the selection, and
// without a style there is nothing to derive from.
bool ColouredDetailItem::drawDetail(const DrawInfo& info, const CString& columnId, const int32& alignment) {
    if (columnId != colouredColumn || info.isSelected() || !info.style)
        return ListViewItem::drawDetail(info, columnId, alignment);
    // The caller's style serves all cells of the row, so the colour goes into a copy. The copies
    // live on the stack and are valid only until the base class has drawn.
    ItemStyle style = *info.style;
    style.textColor = &color;
    DrawInfo coloured = info;
    coloured.style = &style;
    return ListViewItem::drawDetail(coloured, columnId, alignment);
}

// Without a sorter the rows stay in the order they were added.
void PageListModel::sortAgain() {
    if (sorter)
        sorter->sort(items);
}

//------------------------------------------------------------------------------------------
// PageListView
//------------------------------------------------------------------------------------------

const CString& PageListView::keyDetail() {
    return kKeyDetail;
}

PageListView::PageListView(int32 headerHeight, int32 rowHeight, float fontSize)
    : model(adopt(new PageListModel)), headerHeight(headerHeight), rowHeight(rowHeight), fontSize(fontSize) {
    // Paired with detachView in the destructor; the model is reference counted and could otherwise
    // be left with a pointer to a view that is gone.
    model->attachView(this);
}

PageListView::~PageListView() {
    model->detachView(this);
}

tresult PageListView::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IItemView)
    QUORIX_QUERY_INTERFACE(iid, object, IItemSelection)
    return Object::queryInterface(iid, object);
}

// A column with width 0 stretches, see columnRect. Without a compare function the column gets no
// sorter.
void PageListView::addColumn(int32 width, const char* title, const CString& id, int32 alignment,
                             Tessaly::ListViewSorter::CompareFunction compare) {
    model->addColumn(width, String::fromASCII(title), id);
    // The column just added is the last one.
    const int32 column = model->getColumns(true)->count() - 1;
    if (auto* info = model->getColumnInfo(column, true))
        info->alignment = alignment;
    if (compare) {
        // The sorter carries the column's id, the same id that a press on the header passes to
        // setSortColumn.
        auto sorter = adopt(new Tessaly::ListViewSorter(id, String::fromASCII(title), compare));
        model->addSorter(sorter.get());
    }
}

// A press on a row remembers only its position, so new rows must not replace the old ones until it
// ends: they are held, and a later call during the same press replaces them. A press on the header
// refers to a column and does not hold them up.
void PageListView::setItems(const std::vector<AutoPtr<Tessaly::ListViewItem>>& items) {
    if (press.active && !press.header) {
        heldItems = items;
        // A flag of its own, because an empty set of rows is also one to apply.
        itemsHeld = true;
        return;
    }
    // Rows still held are older than these and would overwrite them later.
    heldItems.clear();
    itemsHeld = false;
    model->removeAllItems();
    int32 order = 0;
    for (const AutoPtr<Tessaly::ListViewItem>& item : items) {
        // Numbered from 0 at each fill, before the sort: three items get 0, 1 and 2, and equal
        // texts fall back on these numbers.
        item->getDetails().setInt(kOrderDetail, order++);
        model->addItem(item.get());
    }
    // The rows went in as filled, so the chosen sort has to be applied once more. The selection
    // needs no care: it is kept as a key and found again wherever its row ends up.
    model->sortAgain();
    invalidateAll();
}

// Does nothing while a press lasts, so callers reset the press first.
void PageListView::applyHeldItems() {
    if (!itemsHeld || press.active)
        return;
    // Moved out first, because setItems clears heldItems and would otherwise empty the very list
    // it is reading.
    const std::vector<AutoPtr<Tessaly::ListViewItem>> items = std::move(heldItems);
    setItems(items);
}

// The order matters: the drag was made for the old view and ends first, the press is reset so that
// held rows can be applied, and the new view is already set when they ask for a repaint. A null
// view leaves the last size as it was.
void PageListView::setView(IView* shown) {
    cancelDrag();
    view = shown;
    press = Press();
    applyHeldItems();
    if (view)
        size = Rect(0, 0, view->getSize().getWidth(), view->getSize().getHeight());
}

// An empty key clears the selection. A key that no row has is kept too, and takes effect once a
// row with it is filled in.
void PageListView::selectKey(const String& key) {
    if (key == selectedKey)
        return;
    selectedKey = key;
    invalidateAll();
}

// One count for all lists together; its growth shows how many rows the searches for a selection
// have read.
int64 PageListView::keysRead = 0;

String PageListView::keyOf(int32 position) const {
    keysRead++;
    Tessaly::ListViewItem* item = model->getItem(position);
    return item ? detailTextOf(*item, kKeyDetail) : String();
}

// Reads keys up to the selected row, or through the whole list when no row has the key; paint and
// isSelected use selectedBefore with a lower limit.
int32 PageListView::getSelectedPosition() const {
    return selectedBefore(model->countListItems());
}

// Looks at the first limit rows only: with a limit of 5, a selected row at position 7 gives -1. Of
// several rows with the same key the first one counts.
int32 PageListView::selectedBefore(int32 limit) const {
    // Without this, a row that has no key would match the empty selection.
    if (selectedKey.isEmpty())
        return -1;
    for (int32 i = 0; i < std::min(limit, model->countListItems()); i++)
        if (keyOf(i) == selectedKey)
            return i;
    return -1;
}

Rect PageListView::headerRect(const Rect& bounds) const {
    return {bounds.left, bounds.top, bounds.right, bounds.top + headerHeight};
}

// There is no scroll offset: with a header of 30 and rows of 40, row 2 begins 110 below the top of
// the bounds.
Rect PageListView::rowRect(const Rect& bounds, int32 position) const {
    const int32 top = bounds.top + headerHeight + position * rowHeight;
    return {bounds.left, top, bounds.right, top + rowHeight};
}

// Whole rows only: a height of 200 with a header of 30 and rows of 40 leaves 170, which gives 4
// rows; the 10 pixels left over show none. Bounds lower than the header give 0.
int32 PageListView::countVisibleRows(const Rect& bounds) const {
    return std::max(0, (bounds.getHeight() - headerHeight) / rowHeight);
}

// Uses only the horizontal extent to place the column, so the header, a row or the whole bounds
// give the same left and right. An unknown column gives an empty rectangle.
Rect PageListView::columnRect(const Rect& row, int32 column) {
    IColumnHeaderList* columns = model->getColumns(false);
    const int32 count = columns ? columns->count() : 0;
    if (column < 0 || column >= count)
        return Rect();
    // The columns of width 0 share what the others leave.
    int32 fixed = 0, stretching = 0;
    for (int32 i = 0; i < count; i++) {
        const int32 width = columns->getColumnWidth(i);
        fixed += width;
        stretching += width == 0 ? 1 : 0;
    }
    // In a row of 500 with the widths 200, 0 and 0, the rest is 300 and each stretching column
    // gets 150. When the fixed widths exceed the row, the stretching ones get 0.
    const int32 rest = std::max(0, row.getWidth() - fixed);
    int32 left = row.left;
    for (int32 i = 0; i < count; i++) {
        int32 width = columns->getColumnWidth(i);
        if (width == 0)
            width = stretching > 0 ? rest / stretching : 0;
        if (i == column)  // a column beyond the row's end has no room
            return {std::min(left, row.right), row.top, std::min(row.right, left + width), row.bottom};
        left += width;
    }
    return Rect();
}

// The right edge belongs to the next column, and a column without room is never found. Gives -1
// right of the last column.
int32 PageListView::columnAt(const Rect& bounds, int32 x) {
    IColumnHeaderList* columns = model->getColumns(false);
    const int32 count = columns ? columns->count() : 0;
    for (int32 i = 0; i < count; i++) {
        const Rect cell = columnRect(bounds, i);
        if (x >= cell.left && x < cell.right)
            return i;
    }
    return -1;
}

void PageListView::paint(IGraphicsPort& port, const Rect& bounds, const PageTheme& theme) {
    // findItem and visitItemsInRect have no bounds of their own and measure with these.
    size = bounds;
    IColumnHeaderList* columns = model->getColumns(false);
    const int32 count = columns ? columns->count() : 0;

    if (filled)
        port.fillRect(bounds, theme.row);
    // The header: the titles, the sorted column's lit with its direction.
    const Rect header = headerRect(bounds);
    port.fillRect(header, theme.bar);
    MutableCString sortId;
    bool descending = false;
    const bool sorted = model->getSortColumn(sortId, descending);
    for (int32 i = 0; i < count; i++) {
        const Rect cell = columnRect(header, i);
        if (cell.getWidth() <= 2 * kCellPadding)
            continue;  // no room for the column
        String title;
        columns->getColumnTitle(title, i);
        const CString* id = columns->getColumnID(i);
        const bool isSorted = sorted && id && *id == sortId;
        if (isSorted) {
            title.append(String::fromUTF8(descending ? " \u25BC" : " \u25B2"));
            port.fillRect({cell.left, header.bottom - 3, cell.right, header.bottom}, theme.accent);
        }
        const auto* info = model->getColumnInfo(i, false);
        const int32 alignment = info ? info->alignment : Tessaly::kItemAlignLeft;
        // Right wins when both flags are set; with neither, the title is centred.
        const uint32 align = (alignment & Tessaly::kItemAlignRight)  ? kAlignRight
                             : (alignment & Tessaly::kItemAlignLeft) ? kAlignLeft
                                                                     : kAlignHCenter;
        const Font titleFont = fontOf(fontSize - 2, Font::kBold);
        port.drawString({cell.left + kCellPadding, header.top, cell.right - kCellPadding, header.bottom},
                        fittedText(port, MutableCString(title, Encoding::kUTF8).text(), titleFont,
                                   cell.getWidth() - 2 * kCellPadding),
                        titleFont, isSorted ? theme.text : theme.dimText, align | kAlignVCenter);
    }

    const int32 rows = std::min(model->countListItems(), countVisibleRows(bounds));
    if (rows == 0 && !emptyText.empty()) {
        port.drawString({bounds.left + kCellPadding, header.bottom, bounds.right - kCellPadding,
                         header.bottom + rowHeight},
                        textOf(emptyText), fontOf(fontSize), theme.dimText, kAlignLeft | kAlignVCenter);
        return;
    }
    // Searched once for all rows; asking isSelected for each row would read the keys over and
    // over.
    const int32 selected = selectedBefore(rows);
    const Font font = fontOf(fontSize);
    const Color selectedText = textOn(theme.buttonActive);
    for (int32 position = 0; position < rows; position++) {
        const Rect row = rowRect(bounds, position);
        const bool isSelected = position == selected;
        const Color& back = isSelected ? theme.buttonActive : theme.row;
        port.fillRect(row, back);
        // A line between the rows.
        if (position > 0)
            port.fillRect({row.left, row.top, row.right, row.top + 1}, theme.background);
        // Holds pointers to the font and colours above and in the theme, so it must not outlive
        // this pass of the loop.
        ItemStyle style;
        style.font = &font;
        style.textColor = isSelected ? &selectedText : &theme.text;
        style.backColor = &back;
        for (int32 column = 0; column < count; column++) {
            const Rect cell = columnRect(row, column);
            if (cell.getWidth() <= 2 * kCellPadding)
                continue;
            const Rect inner{cell.left + kCellPadding, cell.top, cell.right - kCellPadding, cell.bottom};
            DrawInfo info;
            info.view = view;
            info.port = &port;
            info.rect = &inner;
            info.style = &style;
            info.state = isSelected ? uint32(DrawInfo::kSelected) : 0u;
            model->drawCell(ItemIndex::fromPosition(position), column, info);
        }
    }
}

void PageListView::handleMouse(const MouseEvent& event, const Rect& bounds) {
    // Set before anything else, because target finds rows through findItem, which measures with
    // size.
    size = bounds;
    // What the point is over: a column of the header, a row, or nothing.
    auto target = [&](Point where) {
        Press at;
        if (!bounds.pointInside(where))
            return at;
        if (headerRect(bounds).pointInside(where)) {
            at.header = true;
            at.index = columnAt(bounds, where.x);
        } else {
            ItemIndex index;
            if (findItem(index, where))
                at.index = index.getPosition();
        }
        // A point on neither a column nor a row gives an inactive press, whose release is then
        // ignored.
        at.active = at.index >= 0;
        return at;
    };
    if (event.eventType == MouseEvent::kMouseDown) {
        // A drag whose release never arrived must not run on into the new press.
        cancelDrag();
        press = target(event.where);
        press.start = event.where;
        return;
    }
    if (event.eventType == MouseEvent::kMouseMove) {
        trackDrag(event.where, event.keys);
        return;
    }
    if (event.eventType != MouseEvent::kMouseUp || !press.active)
        return;
    // Reset before anything is handled, so that a setItems called from onTap or onSorted takes
    // effect at once instead of being held.
    const Press pressed = std::exchange(press, Press());
    // The rows that came during the press, once the release has been handled on those it saw.
    struct ApplyHeld {
        PageListView& list;
        ~ApplyHeld() { list.applyHeldItems(); }
    } applyHeld{*this};
    // A press that was dragged is never a tap, even when the drag failed to start or was cancelled
    // in between.
    if (pressed.dragged) {
        if (drag && dragInside) {
            DragEvent dropped(DragEvent::kDrop, event.where, static_cast<IDragSession*>(dragSession.get()),
                              event.keys & kModifierMask);
            drag->drop(dropped);
            drag->afterDrop();
        }
        endDrag();
        return;
    }
    const Press released = target(event.where);
    if (!released.active || released.header != pressed.header || released.index != pressed.index)
        return;  // the press left what it began on
    if (pressed.header) {
        IColumnHeaderList* columns = model->getColumns(false);
        const CString* id = columns ? columns->getColumnID(pressed.index) : nullptr;
        if (!id)
            return;
        MutableCString sortId;
        bool descending = false;
        // The first press on a header sorts ascending, the second descending, the third ascending
        // again; another column starts ascending.
        const bool again = model->getSortColumn(sortId, descending) && sortId == *id;
        model->setSortColumn(*id, again && !descending);
        invalidateAll();
        if (onSorted)
            onSorted();
        return;
    }
    Tessaly::ListViewItem* item = model->getItem(pressed.index);
    if (!item)
        return;
    const AutoPtr<Tessaly::ListViewItem> held = share(item);  // onTap may fill the rows anew
    // Selected before the callback, so that onTap already sees the new selection.
    selectKey(detailTextOf(*held, kKeyDetail));
    if (onTap)
        onTap(*held);
}

// False when the model has no item for the selection, otherwise what the clipboard answers.
bool PageListView::copySelection() {
    Tessaly::ListViewItem* item = model->getItem(getSelectedPosition());
    if (!item)
        return false;
    auto list = adopt(new UnknownList);
    list->add(item->asUnknown(), true);
    return GetClipboard()->copyObject(list->asUnknownList());
}

// Turns the moves of a row's press into drag events. Pointer positions of in, in, out, out, in the
// window give enter, over, leave, nothing, enter.
void PageListView::trackDrag(Point where, uint32 keys) {
    if (!press.active || press.header)
        return;
    if (!press.dragged) {
        const int32 dx = where.x - press.start.x;
        const int32 dy = where.y - press.start.y;
        // Compares squares to do without a root: if the distance were 5, a move by 3 and 4 would
        // not yet start the drag, as 25 is not more than 25.
        if (dx * dx + dy * dy <= kDragDistance * kDragDistance)
            return;
        // Set before the drag is tried: a failed start is not repeated at the next move, and the
        // release does not count as a tap.
        press.dragged = true;
        if (!beginDrag())
            return;
    }
    if (!drag)
        return;  // left through Escape
    const bool inside = insideWindow(where);
    if (!inside && !dragInside)
        return;
    const uint32 type = !inside ? DragEvent::kDragLeave : dragInside ? DragEvent::kDragOver : DragEvent::kDragEnter;
    DragEvent event(type, where, static_cast<IDragSession*>(dragSession.get()), keys & kModifierMask);
    dragInside = inside;
    if (type == DragEvent::kDragEnter)
        drag->dragEnter(event);
    else if (type == DragEvent::kDragOver)
        drag->dragOver(event);
    else
        drag->dragLeave(event);
}

// Needs a view and an item at the pressed position. It sends no event itself; with dragInside
// false, the first position inside the window makes trackDrag send the enter.
bool PageListView::beginDrag() {
    Tessaly::ListViewItem* item = model->getItem(press.index);
    if (!item || !view)
        return false;
    auto source = adopt(new UnknownList);
    source->add(item->asUnknown(), true);
    drag = adopt(new PageRowDragHandler(view));
    dragSession = adopt(new PageDragSession(IDragSession::kMouseInput, asUnknown()));
    dragInside = false;
    if (!drag->beginDrag(source->asUnknownList(), dragSession.get())) {
        endDrag();
        return false;
    }
    return true;
}

// Can be called without a drag, and also clears up after a start that failed.
void PageListView::endDrag() {
    drag = nullptr;  // hides the sprite
    dragSession = nullptr;
    dragInside = false;
}

// True when there was a drag to cancel. The press itself stays, so further moves do nothing, held
// rows wait for the release, and that release is not a tap.
bool PageListView::cancelDrag() {
    if (!drag)
        return false;
    // The handler has had an enter without its leave; outside the window the leave was already
    // sent.
    if (dragInside) {
        DragEvent left(DragEvent::kDragLeave, Point(), static_cast<IDragSession*>(dragSession.get()));
        drag->dragLeave(left);
    }
    endDrag();
    return true;
}

bool PageListView::isDragShown() const {
    ISprite* sprite = drag ? drag->getSprite() : nullptr;
    return sprite && sprite->isVisible();
}

// Measures against the topmost view, not the list: a point beside the list but within the window
// is inside.
bool PageListView::insideWindow(Point where) const {
    if (!view)
        return false;
    IView* root = view;
    while (IView* parent = root->getParent())
        root = parent;
    const Point at = view->toRoot(where);
    return Rect(0, 0, root->getSize().getWidth(), root->getSize().getHeight()).pointInside(at);
}

void PageListView::invalidateAll() {
    if (view)
        view->invalidate(Rect(0, 0, view->getSize().getWidth(), view->getSize().getHeight()));
}

// IItemView

void PageListView::setFocusItem(const ItemIndex& index, bool select) {
    // Focus and selection are one here, so a focus without select changes nothing.
    if (select)
        selectItem(index, true);
}

// Covers only the rows that fit the last known size, and stops as soon as the visitor returns
// false.
void PageListView::visitItemsInRect(const Rect& rect, IItemRectVisitor& visitor) {
    const int32 rows = std::min(model->countListItems(), countVisibleRows(size));
    for (int32 position = 0; position < rows; position++)
        if (!rowRect(size, position).intersected(rect).isEmpty() &&
            !visitor.visitItem(ItemIndex::fromPosition(position)))
            return;
}

bool PageListView::findItem(ItemIndex& out, const Point& position) {
    const int32 rows = std::min(model->countListItems(), countVisibleRows(size));
    // Must come before the division, which rounds towards zero: a point 10 above the first row
    // would otherwise count as row 0.
    if (position.y < size.top + headerHeight || position.x < size.left || position.x >= size.right)
        return false;
    // With a header of 30 and rows of 40, a point 115 below the top gives 85 / 40, row 2.
    const int32 row = (position.y - size.top - headerHeight) / rowHeight;
    if (row >= rows)
        return false;
    out = ItemIndex::fromPosition(row);
    return true;
}

bool PageListView::getFocusItem(ItemIndex& out) {
    const int32 position = getSelectedPosition();
    if (position < 0)
        return false;
    out = ItemIndex::fromPosition(position);
    return true;
}

// Selecting replaces the previous selection, as there is one key; a row without a key clears it.
// Deselecting a row that is not selected leaves the selection alone.
void PageListView::selectItem(const ItemIndex& index, bool state) {
    const String key = keyOf(index.getPosition());
    if (state)
        selectKey(key);
    else if (key == selectedKey)
        selectKey(String());
}

void PageListView::invalidateItem(const ItemIndex& index) {
    // Measured from the view's own origin, as the view expects, not from the bounds of the last
    // paint.
    if (view && index.getPosition() >= 0)
        view->invalidate(rowRect(Rect(0, 0, view->getSize().getWidth(), view->getSize().getHeight()),
                                 index.getPosition()));
}

// The lists have no column whose edits follow the pointer.
void PageListView::beginMouseTracking(IMouseHandler*, const MouseEvent&) {}

// IItemSelection

namespace {

// Yields the one selected row, or none. The position is taken when the iterator is made, so a
// later change of selection does not reach it.
class SelectedRows : public Unknown, public IItemIterator {
public:
    explicit SelectedRows(int32 position) : position(position) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemIterator)
        return Unknown::queryInterface(iid, object);
    }
    bool next(ItemIndex& out) override {
        if (position < 0)
            return false;
        // Leaves -1 behind, which ends the iteration at the next call.
        out = ItemIndex::fromPosition(std::exchange(position, -1));
        return true;
    }

private:
    int32 position;
};

}  // namespace

// The caller takes over the new iterator's reference; there is an iterator even when nothing is
// selected.
IItemIterator* PageListView::createIterator() {
    return new SelectedRows(getSelectedPosition());
}

bool PageListView::isSelected(const ItemIndex& index) {
    const int32 position = index.getPosition();
    // Searching up to the row itself is enough: position 3 reads at most rows 0 to 3. A later row
    // with the same key as an earlier one is not selected.
    return position >= 0 && position == selectedBefore(position + 1);
}

}  // namespace Quorix
