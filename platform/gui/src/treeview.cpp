// The tree view: rows drawn through the graphics port, focus and selection, keyboard, taps,
// wheel, and drag scrolling that goes on with inertia.
#include "quorix/gui/treeview.h"

#include "itemobjects.h"
#include "rowviewevents.h"

#include "quorix/gui/graphics.h"
#include "quorix/system/system.h"

#include <algorithm>
#include <cmath>

namespace Quorix {

namespace {

// Virtual keys: the window's (X key symbols) and the key table's (Windows codes).
enum TreeKey : uint32 {
    kTreeKeyReturn = 13,
    kTreeKeyPageUp = 33,
    kTreeKeyPageDown = 34,
    kTreeKeyEnd = 35,
    kTreeKeyHome = 36,
    kTreeKeyLeft = 37,
    kTreeKeyUp = 38,
    kTreeKeyRight = 39,
    kTreeKeyDown = 40,
};

// Folds both key numberings into the second one, so that onKey needs a single switch. 0xFF54
// becomes 40, and the two codes 0xFF0D and 0xFF8D both become 13. Codes not listed, among them 13
// and 33 to 40 themselves, pass through unchanged.
uint32 normalizedKey(uint32 key) {
    switch (key) {
        case 0xFF0D:
        case 0xFF8D:
            return kTreeKeyReturn;
        case 0xFF50:
            return kTreeKeyHome;
        case 0xFF51:
            return kTreeKeyLeft;
        case 0xFF52:
            return kTreeKeyUp;
        case 0xFF53:
            return kTreeKeyRight;
        case 0xFF54:
            return kTreeKeyDown;
        case 0xFF55:
            return kTreeKeyPageUp;
        case 0xFF56:
            return kTreeKeyPageDown;
        case 0xFF57:
            return kTreeKeyEnd;
        default:
            return key;
    }
}

}  // namespace

// The selected objects of a tree view.
class TreeView::Selection : public ItemObjectSelection {};

// TreeViewStyle

TreeViewStyle TreeViewStyle::fromVisualStyle(IVisualStyle* visual) {
    // A fresh style holds the defaults. Each is handed to the visual style as the fallback, so a
    // key it lacks leaves its field as it was, apart from the limits below.
    TreeViewStyle style;
    if (!visual)
        return style;
    style.backColor = visual->getColor("backcolor", style.backColor);
    style.textColor = visual->getColor("textcolor", style.textColor);
    style.selectColor = visual->getColor("selectcolor", style.selectColor);
    style.selectTextColor = visual->getColor("selecttextcolor", style.selectTextColor);
    style.focusColor = visual->getColor("focuscolor", style.focusColor);
    style.expanderColor = visual->getColor("expandercolor", style.expanderColor);
    // Metrics are floats cut to whole pixels before the limit applies: 43.9 becomes 43 and is then
    // raised to 44.
    style.rowHeight = std::max(44, int32(visual->getMetric("rowheight", float(style.rowHeight))));
    style.indent = std::clamp(int32(visual->getMetric("indent", float(style.indent))), 8, 200);
    // The upper limit is the row height set two lines up, so that line must run first. As it is at
    // least 44, the range given to clamp is never reversed.
    style.iconSize = std::clamp(int32(visual->getMetric("iconsize", float(style.iconSize))), 0, style.rowHeight);
    style.padding = std::clamp(int32(visual->getMetric("padding", float(style.padding))), 0, 100);
    style.font = visual->getFont("textfont", style.font);
    return style;
}

// TreeView

TreeView::TreeView(TreeControl* control) : control(share(control)), selection(adopt(new Selection)) {
    // Here control is the parameter, which hides the member of the same name; it may be null.
    if (control)
        control->addView(this);
}

TreeView::~TreeView() {
    if (control)
        control->removeView(this);
    // The model does not count its views: it must not keep this one.
    if (IItemModel* model = control ? control->getModel() : nullptr)
        model->detachView(this);
}

tresult TreeView::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IItemView)
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    return Unknown::queryInterface(iid, object);
}

// The row height limit is applied again because a style filled in by hand has not passed through
// fromVisualStyle, and the height divides in rowAt, draw and onKey. A new height changes the
// scroll limit, so the offset is clamped anew. The repaint is asked for separately because
// scrollTo does nothing when the offset stays.
void TreeView::setStyle(const TreeViewStyle& value) {
    style = value;
    style.rowHeight = std::max(44, style.rowHeight);
    scrollTo(offset);
    invalidateAll();
}

void TreeView::setBounds(const Rect& rect) {
    bounds = rect;
    // A taller view has a smaller scroll limit, so the old offset may now lie beyond it.
    scrollTo(offset);
    invalidateAll();
}

// The furthest offset, at which the last row ends at the lower edge: 100 rows of 44 in a view 400
// high give 4400 - 400 = 4000. The product is taken in 64 bits so that many rows cannot overflow
// it, and rows that fit the view give 0.
int32 TreeView::getScrollLimit() {
    const int64 content = int64(rows().size()) * style.rowHeight;
    return int32(std::clamp<int64>(content - bounds.getHeight(), 0, INT32_MAX));
}

// Clamps the wanted offset and repaints only if it really changes. A caller that has changed
// something else must invalidate by itself.
void TreeView::scrollTo(int32 wanted) {
    const int32 clamped = std::clamp(wanted, 0, getScrollLimit());
    if (clamped == offset)
        return;
    offset = clamped;
    invalidateAll();
}

// A linear search through the rows; -1 means that the item has no row at present.
int32 TreeView::rowIndexOf(TreeItem* item) {
    const auto& all = rows();
    auto found = std::find(all.begin(), all.end(), item);
    return found == all.end() ? -1 : int32(found - all.begin());
}

// The row in the same coordinates as bounds, not clipped to them: it may lie above or below the
// view. With bounds.top 0, offset 100 and height 44, row 3 spans 32 to 76. An item without a row
// gives an empty rectangle.
Rect TreeView::getRowRect(TreeItem* item) {
    const int32 row = rowIndexOf(item);
    if (row < 0)
        return Rect();
    const int32 top = bounds.top + row * style.rowHeight - offset;
    return {bounds.left, top, bounds.right, top + style.rowHeight};
}

// The area where a tap opens or closes a folder. It must start at the same x as the chevron in
// drawRow, so both take one level off when the root is hidden. It is at least 44 wide even if the
// indent is less: with padding 4, indent 20 and a resulting depth of 1 it runs from 24 to 68.
Rect TreeView::getExpanderRect(TreeItem* item) {
    Rect row = getRowRect(item);
    if (row.isEmpty())
        return row;
    const int32 depth = item->getDepth() - (control->isShowingRoot() ? 0 : 1);
    const int32 left = row.left + style.padding + std::max(0, depth) * style.indent;
    return {left, row.top, left + std::max(style.indent, 44), row.bottom};
}

// The bounds test comes first: it keeps points above the view from giving a negative number that
// division would round to row 0. With offset 100 and height 44, a point 50 below the top is in row
// 150 / 44 = 3. The space below the last row gives -1.
int32 TreeView::rowAt(const Point& where) {
    if (!bounds.pointInside(where))
        return -1;
    const int32 row = (where.y - bounds.top + offset) / style.rowHeight;
    return row < int32(rows().size()) ? row : -1;
}

// Scrolls no further than needed. In a view 400 high at offset 0, row 20 of height 44 ends at 924,
// so the offset becomes 524. A row already in full view causes no scrolling.
void TreeView::makeVisible(TreeItem* item) {
    const int32 row = rowIndexOf(item);
    if (row < 0)
        return;
    const int32 top = row * style.rowHeight;
    if (top < offset)
        scrollTo(top);
    else if (top + style.rowHeight > offset + bounds.getHeight())
        scrollTo(top + style.rowHeight - bounds.getHeight());
}

// A position counts the rows as they stand now, so it goes stale when a folder opens or closes.
// Other kinds are looked up by object from the root, without regard to rows.
TreeItem* TreeView::itemOfIndex(const ItemIndex& index) {
    if (index.kind == ItemIndex::kPosition) {
        const auto& all = rows();
        return index.position >= 0 && index.position < int32(all.size()) ? all[size_t(index.position)] : nullptr;
    }
    TreeItem* root = control->getRootItem();
    return root && index.object ? root->findItem(index.object) : nullptr;
}

// The focus is held as the item's object and looked up on each call, so no item pointer is kept
// here that could outlive its item. An object that the tree does not find means no focus.
TreeItem* TreeView::getFocusTreeItem() {
    TreeItem* root = control->getRootItem();
    return root && focus ? root->findItem(focus.get()) : nullptr;
}

// Moves the focus, and with select makes the item the only selected one. If the model refuses the
// item, nothing changes and the model is not told. A null item takes the focus away but leaves the
// selection.
void TreeView::setFocusTreeItem(TreeItem* item, bool select) {
    IItemModel* model = control->getModel();
    if (item && model && !model->canSelectItem(item->toIndex()))
        return;
    // The old row must be marked before focus is replaced, since getFocusTreeItem reads it.
    if (TreeItem* old = getFocusTreeItem())
        invalidateItem(old->toIndex());
    focus = share(item ? item->getObject() : nullptr);
    if (select && item) {
        selection->objects.clear();
        selection->set(item->getObject(), true);
        // Rows that have just lost their selection may be anywhere in the view, so all of it is
        // repainted.
        invalidateAll();
    }
    if (item) {
        // The rows up to the item are opened so that it shows.
        for (TreeItem* parent = item->getParent(); parent; parent = parent->getParent())
            if (!parent->isExpanded() && parent->isFolder())
                parent->expand(true);
        // Comes after the parents are opened: until then the item may have no row, and makeVisible
        // would do nothing.
        makeVisible(item);
        invalidateItem(item->toIndex());
    }
    if (model)
        model->onItemFocused(item ? item->toIndex() : ItemIndex());
}

// Drops the focus without asking the model, then tells it with an empty index. The selection
// stays.
void TreeView::clearFocus() {
    focus = nullptr;
    invalidateAll();
    if (IItemModel* model = control->getModel())
        model->onItemFocused(ItemIndex());
}

bool TreeView::isSelected(TreeItem* item) {
    return item && selection->contains(item->getObject());
}

void TreeView::invalidateAll() {
    if (host)
        host->invalidate(bounds);
}

// Drawing

void TreeView::onRowsChanged() {
    // The offset is not touched here; draw brings it back within the limit.
    invalidateAll();
}

void TreeView::draw(IGraphicsPort& port, const Rect& updateRect) {
    // Set directly, not through scrollTo, which would ask for another repaint in the middle of
    // drawing.
    offset = std::clamp(offset, 0, getScrollLimit());  // rows may have gone since the last scroll
    const Rect area = bounds.intersected(updateRect);
    if (area.isEmpty())
        return;
    port.saveState();
    port.addClip(area);
    port.fillRect(area, style.backColor);
    const auto& all = rows();
    // Only the rows that meet the area are looked at.
    const int32 first = std::max(0, (area.top - bounds.top + offset) / style.rowHeight);
    // The bottom edge is not part of the area, hence the - 1. With offset 100 and height 44, an
    // area from 0 to 88 covers rows 100 / 44 = 2 to 187 / 44 = 4. With no rows, last is -1 and the
    // loop does not run.
    const int32 last = std::min(int32(all.size()) - 1, (area.bottom - 1 - bounds.top + offset) / style.rowHeight);
    TreeItem* focused = getFocusTreeItem();
    for (int32 row = first; row <= last; row++) {
        TreeItem* item = all[size_t(row)];
        const int32 top = bounds.top + row * style.rowHeight - offset;
        drawRow(port, item, {bounds.left, top, bounds.right, top + style.rowHeight}, isSelected(item), item == focused);
    }
    port.restoreState();
}

// Draws from left to right: background or frame, expander, icon, title, with x moving along. A
// selected row is filled and gets no focus frame, even if it has the focus.
void TreeView::drawRow(IGraphicsPort& port, TreeItem* item, const Rect& row, bool selected, bool focused) {
    if (selected)
        port.fillRect(row, style.selectColor);
    else if (focused)
        port.drawRect(row, Pen{style.focusColor, 1.0f});
    const int32 depth = item->getDepth() - (control->isShowingRoot() ? 0 : 1);
    int32 x = row.left + style.padding + std::max(0, depth) * style.indent;
    const int32 middle = (row.top + row.bottom) / 2;
    const Color text = selected ? style.selectTextColor : style.textColor;

    // The expander: a chevron pointing right (closed) or down (open).
    if (item->isFolder()) {
        const Pen pen{selected ? style.selectTextColor : style.expanderColor, 2.0f};
        // With an indent of 20, half is 4, and the open chevron runs from 4 left of the centre and
        // 2 up, to 2 down, to 4 right and 2 up again.
        const int32 half = std::max(3, style.indent / 5);
        const int32 cx = x + style.indent / 2;
        if (item->isExpanded()) {
            port.drawLine({cx - half, middle - half / 2}, {cx, middle + half / 2}, pen);
            port.drawLine({cx, middle + half / 2}, {cx + half, middle - half / 2}, pen);
        } else {
            port.drawLine({cx - half / 2, middle - half}, {cx + half / 2, middle}, pen);
            port.drawLine({cx + half / 2, middle}, {cx - half / 2, middle + half}, pen);
        }
    }
    // Items that are not folders step over the expander's place too, so titles of one level line
    // up.
    x += style.indent;

    IItemModel* model = control->getModel();
    if (style.iconSize > 0) {
        // The bottom is counted from the top, not from the middle, so an odd size keeps its
        // height: 17 goes from -8 to +9.
        const Rect iconRect{x, middle - style.iconSize / 2, x + style.iconSize, middle - style.iconSize / 2 + style.iconSize};
        if (IImage* icon = model ? model->getItemIcon(item->toIndex()) : nullptr)
            port.drawImage(icon, {0, 0, icon->getWidth(), icon->getHeight()}, iconRect);
        if (model) {
            // itemStyle and info only point at locals, so they hold for the length of this call.
            // The overlay is asked for even when there is no icon.
            const ItemStyle itemStyle{&style.font, &text, &style.backColor, 0};
            DrawInfo info;
            info.port = &port;
            info.rect = &iconRect;
            info.style = &itemStyle;
            info.state = selected ? uint32(DrawInfo::kSelected) : 0u;
            model->drawIconOverlay(item->toIndex(), info);
        }
        x += style.iconSize + style.padding;
    }
    String title;
    if (model)
        model->getItemTitle(title, item->toIndex());
    if (!title.isEmpty() && x < row.right - style.padding)
        port.drawString({x, row.top, row.right - style.padding, row.bottom}, title, style.font, text,
                        kAlignLeft | kAlignVCenter);
}

// Input

void TreeView::moveFocus(int32 row) {
    const auto& all = rows();
    if (all.empty())
        return;
    // Callers may pass a row past either end, as the page keys do. Empty lists have returned
    // above, since clamp needs a range that is not reversed.
    row = std::clamp(row, 0, int32(all.size()) - 1);
    setFocusTreeItem(all[size_t(row)], true);
}

void TreeView::toggle(TreeItem* item) {
    if (!item || !item->isFolder())
        return;
    item->expand(!item->isExpanded());
    // Closing a folder shortens the content, so the offset may have to come back.
    scrollTo(offset);
    invalidateAll();
}

bool TreeView::onKey(uint32 virtualKey) {
    const auto& all = rows();
    if (all.empty())
        return false;
    TreeItem* focused = getFocusTreeItem();
    const int32 row = focused ? rowIndexOf(focused) : -1;
    // A page is one row less than fit whole, so that a row stays in sight: 400 / 44 = 9 gives 8.
    // The inner minimum keeps the keys moving in a very low view.
    const int32 page = std::max(1, bounds.getHeight() / style.rowHeight - 1);
    switch (normalizedKey(virtualKey)) {
        case kTreeKeyDown:
            moveFocus(row + 1);
            return true;
        case kTreeKeyUp:
            moveFocus(row < 0 ? 0 : row - 1);
            return true;
        case kTreeKeyHome:
            moveFocus(0);
            return true;
        case kTreeKeyEnd:
            moveFocus(int32(all.size()) - 1);
            return true;
        case kTreeKeyPageDown:
            moveFocus(row + page);
            return true;
        case kTreeKeyPageUp:
            moveFocus(row - page);
            return true;
        // Opens a closed folder first; a second press goes to its first child. On other items the
        // key does nothing but still counts as used.
        case kTreeKeyRight:
            if (!focused)
                moveFocus(0);
            else if (focused->isFolder() && !focused->isExpanded())
                toggle(focused);
            else if (focused->isExpanded() && focused->countChildren() > 0)
                setFocusTreeItem(focused->getChild(0), true);
            return true;
        // The reverse of the right key: an open item closes, otherwise the focus goes to the
        // parent. A hidden root is left out, because it has no row to show the focus.
        case kTreeKeyLeft:
            if (!focused)
                moveFocus(0);
            else if (focused->isExpanded())
                toggle(focused);
            else if (focused->getParent() && (control->isShowingRoot() || focused->getParent() != control->getRootItem()))
                setFocusTreeItem(focused->getParent(), true);
            return true;
        case kTreeKeyReturn:
            if (focused && control->getModel())
                return control->getModel()->openItem(focused->toIndex());
            return false;
        default:
            return false;
    }
}

void TreeView::onPress(const Point& where, int64 time) {
    // A new press ends a running fling before the drag starts from the current offset.
    stop();
    scroll.press(where, offset, time);
}

void TreeView::onDrag(const Point& where, int64 time) {
    int32 to = offset;
    if (scroll.drag(where, time, to))
        scrollTo(to);
}

void TreeView::onRelease(const Point& where, int64 time) {
    int32 to = offset;
    // A drag or a fling first takes the offset from the release; a fling then goes on through
    // onTimer and advanceFling. Only a tap goes past the checks below.
    const DragScroll::Release released = scroll.release(where, time, to);
    if (released == DragScroll::Release::kDragged || released == DragScroll::Release::kFling)
        scrollTo(to);
    if (released == DragScroll::Release::kFling)
        start(16);
    if (released != DragScroll::Release::kTap)
        return;
    // A tap: the expander opens or closes, elsewhere the row is selected.
    const int32 row = rowAt(where);
    if (row < 0)
        return;
    TreeItem* item = rows()[size_t(row)];
    // A tap on the expander changes neither focus nor selection. In items that are not folders the
    // same area selects the row.
    if (item->isFolder() && getExpanderRect(item).pointInside(where)) {
        toggle(item);
        return;
    }
    setFocusTreeItem(item, true);
}

void TreeView::onWheel(float lines) {
    // Parts of a line count too: 0.5 with rows of 44 moves by 22 pixels.
    scrollTo(offset + int32(lines * float(style.rowHeight)));
}

bool TreeView::advanceFling(int64 time) {
    return advanceRowFling(*this, scroll, time);
}

void TreeView::onTimer() {
    ISignalHandler* handler = GetSignalHandler();
    advanceFling(handler ? handler->getTime() : 0);
}

bool TreeView::onEvent(GUIEvent& event) {
    return dispatchRowViewEvent(*this, event, host, bounds);
}

// IItemView

IItemSelection* TreeView::getSelection() {
    return selection.get();
}

void TreeView::setFocusItem(const ItemIndex& index, bool select) {
    // An index that matches no item gives null here, which clears the focus.
    setFocusTreeItem(itemOfIndex(index), select);
}

void TreeView::visitItemsInRect(const Rect& rect, IItemRectVisitor& visitor) {
    const Rect area = bounds.intersected(rect);
    if (area.isEmpty())
        return;
    const auto& all = rows();
    // The same row range as in draw. The visitor ends the walk by returning false.
    const int32 first = std::max(0, (area.top - bounds.top + offset) / style.rowHeight);
    const int32 last = std::min(int32(all.size()) - 1, (area.bottom - 1 - bounds.top + offset) / style.rowHeight);
    for (int32 row = first; row <= last; row++)
        if (!visitor.visitItem(all[size_t(row)]->toIndex()))
            return;
}

bool TreeView::findItem(ItemIndex& out, const Point& position) {
    const int32 row = rowAt(position);
    if (row < 0)
        return false;
    out = rows()[size_t(row)]->toIndex();
    return true;
}

bool TreeView::getFocusItem(ItemIndex& out) {
    TreeItem* item = getFocusTreeItem();
    if (!item)
        return false;
    out = item->toIndex();
    return true;
}

// Changes one object's state and, unlike setFocusTreeItem, neither clears the others nor asks the
// model. An object index goes straight to the selection without being looked up in the tree.
void TreeView::selectItem(const ItemIndex& index, bool state) {
    if (index.kind == ItemIndex::kPosition) {
        if (TreeItem* item = itemOfIndex(index))
            selection->set(item->getObject(), state);
    } else {
        selection->set(index.object, state);
    }
    invalidateAll();
}

void TreeView::invalidateItem(const ItemIndex& index) {
    if (!host)
        return;
    if (TreeItem* item = itemOfIndex(index)) {
        // Clipped because a row may lie partly or wholly outside the view; an item without a row
        // leaves nothing to repaint.
        const Rect row = getRowRect(item).intersected(bounds);
        if (!row.isEmpty())
            host->invalidate(row);
    }
}

void TreeView::beginMouseTracking(IMouseHandler*, const MouseEvent&) {}

}  // namespace Quorix
