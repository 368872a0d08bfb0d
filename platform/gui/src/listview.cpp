// The list view: one folder's items as rows, read lazily; focus and selection, keyboard, taps,
// wheel, and drag scrolling that goes on with inertia.
#include "quorix/gui/listview.h"

#include "itemobjects.h"
#include "rowviewevents.h"

#include "quorix/gui/graphics.h"
#include "quorix/gui/treeview.h"
#include "quorix/system/system.h"

#include <algorithm>
#include <cmath>

namespace Quorix {

namespace {

enum ListKey : uint32 {
    kListKeyReturn = 13,
    kListKeyPageUp = 33,
    kListKeyPageDown = 34,
    kListKeyEnd = 35,
    kListKeyHome = 36,
    kListKeyUp = 38,
    kListKeyDown = 40,
};

// The window's key symbols as the key table's codes.
uint32 listKeyOf(uint32 key) {
    switch (key) {
        case 0xFF0D:
        case 0xFF8D:
            return kListKeyReturn;
        case 0xFF50:
            return kListKeyHome;
        case 0xFF52:
            return kListKeyUp;
        case 0xFF54:
            return kListKeyDown;
        case 0xFF55:
            return kListKeyPageUp;
        case 0xFF56:
            return kListKeyPageDown;
        case 0xFF57:
            return kListKeyEnd;
        default:
            // Table codes such as 38 pass through unchanged, so onKey() accepts either kind of
            // code.
            return key;
    }
}

}  // namespace

class ListView::Selection : public ItemObjectSelection {
public:
    ListView* owner = nullptr;  // not counted; cleared when the view goes

    // A position means a row of the owner, so it is turned into that row's object first. Once the
    // view is gone, a position is never selected, while objects can still be looked up.
    bool isSelected(const ItemIndex& index) override {
        if (index.kind == ItemIndex::kPosition)
            return owner && contains(owner->getItem(index.position));
        return contains(index.object);
    }
};

ListViewStyle ListViewStyle::fromVisualStyle(IVisualStyle* visual) {
    ListViewStyle style;
    if (!visual)
        return style;
    style.backColor = visual->getColor("backcolor", style.backColor);
    style.textColor = visual->getColor("textcolor", style.textColor);
    style.selectColor = visual->getColor("selectcolor", style.selectColor);
    style.selectTextColor = visual->getColor("selecttextcolor", style.selectTextColor);
    style.focusColor = visual->getColor("focuscolor", style.focusColor);
    // The row height is settled first because the icon size is limited by it: a theme with rows of
    // 30 and icons of 60 ends up with 44 for both.
    style.rowHeight = std::max(44, int32(visual->getMetric("rowheight", float(style.rowHeight))));
    style.iconSize = std::clamp(int32(visual->getMetric("iconsize", float(style.iconSize))), 0, style.rowHeight);
    style.padding = std::clamp(int32(visual->getMetric("padding", float(style.padding))), 0, 100);
    style.font = visual->getFont("textfont", style.font);
    return style;
}

ListView::ListView(IItemModel* model) : model(share(model)), selection(adopt(new Selection)) {
    selection->owner = this;
}

ListView::~ListView() {
    // The selection is counted and others may hold it longer than the view, so its pointer back
    // must not stay.
    selection->owner = nullptr;
    // The model does not count its views: it must not keep this one.
    if (model)
        model->detachView(this);
}

tresult ListView::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IItemView)
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

// Reads nothing yet: the items are fetched when getItems() is next called. Focus and selection
// belong to the old folder's objects and go with it.
void ListView::setFolder(IUnknown* value) {
    folder = share(value);
    items.clear();
    itemsRead = false;
    focus = nullptr;
    selection->objects.clear();
    // A fling begun in the old folder must not move the new one, so the motion and the timer end
    // before the offset returns to 0.
    scroll.stopFling();
    stop();
    offset = 0;
    invalidateAll();
}

const std::vector<AutoPtr<IUnknown>>& ListView::getItems() {
    if (!itemsRead) {
        // Set before the model is asked, so a call back into the view during getSubItems() finds
        // an empty list instead of starting a second read. A failed read also counts as read and
        // is not repeated until reload() or setFolder().
        itemsRead = true;
        items.clear();
        if (model && folder) {
            auto collector = adopt(new ItemObjectCollector);
            if (model->getSubItems(static_cast<IItemCollector*>(collector.get()), ItemIndex::fromObject(folder.get())))
                items = std::move(collector->items);
        }
    }
    return items;
}

// Keeps focus, selection and scroll position as far as the new items allow.
void ListView::reload() {
    items.clear();
    itemsRead = false;
    // The old list is already gone, so rowOf() searches freshly read items. Focus stays only if
    // its object is still among them, possibly at another row.
    if (focus && rowOf(focus.get()) < 0)
        focus = nullptr;
    selection->objects.erase(std::remove_if(selection->objects.begin(), selection->objects.end(),
                                            [this](const AutoPtr<IUnknown>& item) { return rowOf(item.get()) < 0; }),
                             selection->objects.end());
    // The list may have become shorter; passing the current offset makes scrollTo() limit it
    // again.
    scrollTo(offset);
    invalidateAll();
}

// Returns a pointer that is not counted for the caller, and null for a row outside the list, which
// setFocusRow() takes as a wish to have no focus.
IUnknown* ListView::getItem(int32 row) {
    const auto& all = getItems();
    return row >= 0 && row < int32(all.size()) ? all[size_t(row)].get() : nullptr;
}

// Walks the list and compares with sameItemObject(), so the cost grows with the number of rows.
// Returns -1 for null or an object that is not a row.
int32 ListView::rowOf(IUnknown* object) {
    if (!object)
        return -1;
    const auto& all = getItems();
    for (size_t row = 0; row < all.size(); row++)
        if (sameItemObject(all[row].get(), object))
            return int32(row);
    return -1;
}

// A position only has its range checked; an object has to be searched for. Both give -1 when there
// is no such row.
int32 ListView::rowOfIndex(const ItemIndex& index) {
    if (index.kind == ItemIndex::kPosition)
        return index.position >= 0 && index.position < countRows() ? index.position : -1;
    return rowOf(index.object);
}

void ListView::setStyle(const ListViewStyle& value) {
    style = value;
    // The lower bound also keeps the height fit as a divisor in rowAt(), draw() and onKey(),
    // whatever the caller passes.
    style.rowHeight = std::max(44, style.rowHeight);
    scrollTo(offset);
    invalidateAll();
}

void ListView::setBounds(const Rect& rect) {
    bounds = rect;
    // A taller view has a smaller scroll limit, so the old offset may now lie beyond it.
    scrollTo(offset);
    invalidateAll();
}

int32 ListView::getScrollLimit() {
    // Ten rows of 44 in a view 300 high give 440 - 300 = 140; five rows give -80, which becomes 0.
    // The product is taken in 64 bits because many rows could overflow 32.
    const int64 content = int64(countRows()) * style.rowHeight;
    return int32(std::clamp<int64>(content - bounds.getHeight(), 0, INT32_MAX));
}

void ListView::scrollTo(int32 wanted) {
    // Keeps the offset between 0 and the limit, so callers may pass any wanted value, even a
    // negative one.
    const int32 clamped = std::clamp(wanted, 0, getScrollLimit());
    if (clamped == offset)
        return;
    offset = clamped;
    invalidateAll();
}

// Scrolls no further than needed. With rows of 44, a height of 300 and offset 0, row 10 ends at
// 484, so the offset becomes 184 and the row sits at the lower edge.
void ListView::makeVisible(int32 row) {
    if (row < 0 || row >= countRows())
        return;
    const int32 top = row * style.rowHeight;
    if (top < offset)
        scrollTo(top);
    else if (top + style.rowHeight > offset + bounds.getHeight())
        scrollTo(top + style.rowHeight - bounds.getHeight());
}

Rect ListView::getRowRect(int32 row) {
    if (row < 0 || row >= countRows())
        return Rect();
    const int32 top = bounds.top + row * style.rowHeight - offset;
    return {bounds.left, top, bounds.right, top + style.rowHeight};
}

int32 ListView::rowAt(const Point& where) {
    if (!bounds.pointInside(where))
        return -1;
    // With the top at 100, an offset of 50 and rows of 44, y = 140 gives (40 + 50) / 44 = row 2.
    // The area below the last row gives -1.
    const int32 row = (where.y - bounds.top + offset) / style.rowHeight;
    return row < countRows() ? row : -1;
}

int32 ListView::getFocusRow() {
    return focus ? rowOf(focus.get()) : -1;
}

// Moves the focus to a row, or takes it away when the row does not exist. If the model refuses the
// item, focus, selection and scroll position stay as they were.
void ListView::setFocusRow(int32 row, bool select) {
    IUnknown* item = getItem(row);
    if (item && model && !model->canSelectItem(ItemIndex::fromObject(item)))
        return;
    const int32 old = getFocusRow();
    // The old row is marked while its object is still the focus, so that its frame gets painted
    // over.
    if (old >= 0)
        invalidateItem(ItemIndex::fromObject(getItem(old)));
    focus = share(item);
    if (select && item) {
        // The new item replaces the whole selection. Rows selected before may be anywhere, hence
        // the full repaint.
        selection->objects.clear();
        selection->set(item, true);
        invalidateAll();
    }
    if (item) {
        makeVisible(row);
        invalidateItem(ItemIndex::fromObject(item));
    }
    // The model hears of it last, when focus, selection and offset already have their new values;
    // an empty index tells it that no item has the focus.
    if (model)
        model->onItemFocused(item ? ItemIndex::fromObject(item) : ItemIndex());
}

void ListView::clearFocus() {
    focus = nullptr;
    invalidateAll();
    if (model)
        model->onItemFocused(ItemIndex());
}

bool ListView::isSelected(int32 row) {
    IUnknown* item = getItem(row);
    return item && selection->contains(item);
}

void ListView::invalidateAll() {
    if (host)
        host->invalidate(bounds);
}

// Drawing

void ListView::draw(IGraphicsPort& port, const Rect& updateRect) {
    const Rect area = bounds.intersected(updateRect);
    if (area.isEmpty())
        return;
    port.saveState();
    // The first and last rows may reach beyond the area to be updated; the clip keeps their
    // drawing inside it.
    port.addClip(area);
    port.fillRect(area, style.backColor);
    const auto& all = getItems();
    const int32 first = std::max(0, (area.top - bounds.top + offset) / style.rowHeight);
    // The bottom edge is not part of the area, hence the -1. With offset 50, rows of 44 and an
    // area from 0 to 302, the rows are 50 / 44 = 1 to 351 / 44 = 7; without it row 8 would be
    // drawn unseen.
    const int32 last = std::min(int32(all.size()) - 1, (area.bottom - 1 - bounds.top + offset) / style.rowHeight);
    const int32 focused = getFocusRow();
    for (int32 row = first; row <= last; row++) {
        const int32 top = bounds.top + row * style.rowHeight - offset;
        drawRow(port, all[size_t(row)].get(), {bounds.left, top, bounds.right, top + style.rowHeight},
                selection->contains(all[size_t(row)].get()), row == focused);
    }
    port.restoreState();
}

void ListView::drawRow(IGraphicsPort& port, IUnknown* item, const Rect& row, bool selected, bool focused) {
    // Selection goes before focus: a row that is both gets the filled background and no frame.
    if (selected)
        port.fillRect(row, style.selectColor);
    else if (focused)
        port.drawRect(row, Pen{style.focusColor, 1.0f});
    const ItemIndex index = ItemIndex::fromObject(item);
    const Color text = selected ? style.selectTextColor : style.textColor;
    const int32 middle = (row.top + row.bottom) / 2;
    int32 x = row.left + style.padding;
    if (style.iconSize > 0) {
        // Both edges start from the same halved size, so odd sizes keep their height: 25 in a row
        // from 0 to 44 gives 10 to 35.
        const Rect iconRect{x, middle - style.iconSize / 2, x + style.iconSize, middle - style.iconSize / 2 + style.iconSize};
        if (IImage* icon = model ? model->getItemIcon(index) : nullptr)
            port.drawImage(icon, {0, 0, icon->getWidth(), icon->getHeight()}, iconRect);
        if (model) {
            // The overlay gets pointers to these locals, which are valid only during the call.
            const ItemStyle itemStyle{&style.font, &text, &style.backColor, 0};
            DrawInfo info;
            info.port = &port;
            info.rect = &iconRect;
            info.style = &itemStyle;
            info.state = selected ? uint32(DrawInfo::kSelected) : 0u;
            model->drawIconOverlay(index, info);
        }
        x += style.iconSize + style.padding;
    }
    String title;
    if (model)
        model->getItemTitle(title, index);
    if (!title.isEmpty() && x < row.right - style.padding)
        port.drawString({x, row.top, row.right - style.padding, row.bottom}, title, style.font, text,
                        kAlignLeft | kAlignVCenter);
}

// Input

bool ListView::onKey(uint32 virtualKey) {
    const int32 count = countRows();
    if (count == 0)
        return false;
    const int32 row = getFocusRow();
    // A page is one row less than fits, so one row stays in sight as a guide: 300 / 44 is 6, so
    // the step is 5. In a very low view it is still 1.
    const int32 page = std::max(1, bounds.getHeight() / style.rowHeight - 1);
    auto moveTo = [this, count](int32 wanted) { setFocusRow(std::clamp(wanted, 0, count - 1), true); };
    switch (listKeyOf(virtualKey)) {
        case kListKeyDown:
            // Without a focus row is -1, so this goes to row 0.
            moveTo(row + 1);
            return true;
        case kListKeyUp:
            moveTo(row < 0 ? 0 : row - 1);
            return true;
        case kListKeyHome:
            moveTo(0);
            return true;
        case kListKeyEnd:
            moveTo(count - 1);
            return true;
        case kListKeyPageDown:
            moveTo(row + page);
            return true;
        case kListKeyPageUp:
            moveTo(row - page);
            return true;
        case kListKeyReturn:
            // The model decides whether the key was used. With no focused row or no model it
            // counts as not handled.
            if (row >= 0 && model)
                return model->openItem(ItemIndex::fromObject(getItem(row)));
            return false;
        default:
            return false;
    }
}

void ListView::onPress(const Point& where, int64 time) {
    // A touch halts a running fling, and the new gesture then starts from the offset reached so
    // far.
    stop();
    scroll.press(where, offset, time);
}

void ListView::onDrag(const Point& where, int64 time) {
    int32 to = offset;
    if (scroll.drag(where, time, to))
        scrollTo(to);
}

void ListView::onRelease(const Point& where, int64 time) {
    // Starts as the current offset, so scrollTo() changes nothing if release() leaves it alone.
    int32 to = offset;
    const DragScroll::Release released = scroll.release(where, time, to);
    if (released == DragScroll::Release::kDragged || released == DragScroll::Release::kFling)
        scrollTo(to);
    // From here onTimer() carries the motion on through advanceFling(), until it ends or a press
    // or a new folder stops it.
    if (released == DragScroll::Release::kFling)
        start(16);
    // Only a tap gets to the row below, so letting go after a drag does not change focus or
    // selection.
    if (released != DragScroll::Release::kTap)
        return;
    const int32 row = rowAt(where);
    if (row >= 0)
        setFocusRow(row, true);
}

void ListView::onWheel(float lines) {
    // Parts of a line count too: 0.5 with rows of 44 moves by 22. Positive values go towards the
    // end of the list.
    scrollTo(offset + int32(lines * float(style.rowHeight)));
}

bool ListView::advanceFling(int64 time) {
    return advanceRowFling(*this, scroll, time);
}

void ListView::onTimer() {
    ISignalHandler* handler = GetSignalHandler();
    advanceFling(handler ? handler->getTime() : 0);
}

bool ListView::onEvent(GUIEvent& event) {
    return dispatchRowViewEvent(*this, event, host, bounds);
}

// IItemView

IItemSelection* ListView::getSelection() {
    return selection.get();
}

void ListView::setFocusItem(const ItemIndex& index, bool select) {
    setFocusRow(rowOfIndex(index), select);
}

// Visits the rows that touch the rectangle from top to bottom, with the same range as draw(), and
// ends early when the visitor returns false.
void ListView::visitItemsInRect(const Rect& rect, IItemRectVisitor& visitor) {
    const Rect area = bounds.intersected(rect);
    if (area.isEmpty())
        return;
    const auto& all = getItems();
    const int32 first = std::max(0, (area.top - bounds.top + offset) / style.rowHeight);
    const int32 last = std::min(int32(all.size()) - 1, (area.bottom - 1 - bounds.top + offset) / style.rowHeight);
    for (int32 row = first; row <= last; row++)
        if (!visitor.visitItem(ItemIndex::fromObject(all[size_t(row)].get())))
            return;
}

bool ListView::findItem(ItemIndex& out, const Point& position) {
    const int32 row = rowAt(position);
    if (row < 0)
        return false;
    out = ItemIndex::fromObject(getItem(row));
    return true;
}

bool ListView::getFocusItem(ItemIndex& out) {
    // The focused object is looked up again, so the answer is false if it is no longer among the
    // items.
    const int32 row = getFocusRow();
    if (row < 0)
        return false;
    out = ItemIndex::fromObject(getItem(row));
    return true;
}

void ListView::selectItem(const ItemIndex& index, bool state) {
    if (IUnknown* item = getItem(rowOfIndex(index)))
        selection->set(item, state);
    else if (!state && index.kind != ItemIndex::kPosition)
        selection->set(index.object, false);
    invalidateAll();
}

void ListView::invalidateItem(const ItemIndex& index) {
    if (!host)
        return;
    // An unknown item gives an empty rectangle and a row scrolled out of sight an empty
    // intersection, so neither causes a repaint.
    const Rect row = getRowRect(rowOfIndex(index)).intersected(bounds);
    if (!row.isEmpty())
        host->invalidate(row);
}

void ListView::beginMouseTracking(IMouseHandler*, const MouseEvent&) {}

}  // namespace Quorix
