// A list view of a window page: a header with the columns' titles over rows of one height, all
// drawn and edited through a list model. A tap on a column's title sorts the rows by that column
// (a second tap on the same title reverses them); a tap on a row selects it and hands its item
// to onTap. One row is selected at most; the selection follows the item's "key" detail, so it
// stays on the same item when the rows are filled anew or sorted. copySelection copies the
// selected item through the clipboard's converters (the item's title). A press on a row that
// moves more than kDragDistance pixels drags the row instead: its title follows the pointer in
// a sprite until the release, Escape, or the pointer leaving the window; a drag is no tap.
//
// The list lives beside its page: the page's control draws it and hands it its mouse events,
// and tells it the control's view (setView) while that view exists.
#pragma once

#include <functional>

#include "listdrag.h"
#include "tessaly/views/list/listviewmodel.h"
#include "tessaly/window/pagetheme.h"

namespace Quorix {

// Orders of a page list's items (qsort comparisons over item pointers): by title, by the order
// the rows were filled in (the detail "order"), by the text of a detail.
int compareItemTitles(const void* a, const void* b);
int compareItemOrder(const void* a, const void* b);
int compareDetailTexts(const void* a, const void* b, const char* detail);
template <const char* Detail>
int compareItemDetail(const void* a, const void* b) {
    return compareDetailTexts(a, b, Detail);
}

// An item whose detail of one column is drawn in a colour of its own (unless selected).
class ColouredDetailItem : public Tessaly::ListViewItem {
public:
    ColouredDetailItem(const String& title, const CString& columnId, const Color& color)
        : ListViewItem(title), colouredColumn(columnId), color(color) {}

    bool drawDetail(const DrawInfo& info, const CString& columnId, const int32& alignment) override;

private:
    MutableCString colouredColumn;
    Color color;
};

// The list model of a page list: rows filled anew keep the chosen order.
class PageListModel : public Tessaly::ListViewModel {
public:
    // Sorts the items by the chosen sorter again (after they were filled anew).
    void sortAgain();
};

class PageListView : public Object, public IItemView, public IItemSelection {
public:
    // The detail that names an item across fills (a text).
    static const CString& keyDetail();
    // How far a pressed row moves before it is dragged.
    static constexpr int32 kDragDistance = 8;

    PageListView(int32 headerHeight, int32 rowHeight, float fontSize);
    ~PageListView() override;
    PageListView(const PageListView&) = delete;
    PageListView& operator=(const PageListView&) = delete;

    PageListModel& getModel() { return *model; }

    // A column; width 0 takes what the others leave. A tap on its title sorts the rows by
    // compare (none: the column does not sort).
    void addColumn(int32 width, const char* title, const CString& id, int32 alignment,
                   Tessaly::ListViewSorter::CompareFunction compare);
    // The rows anew, in the order given: the model's items are replaced, sorted as chosen.
    // Each item gets the detail "order" (its place in items). While a row is pressed the rows
    // stay as they are, so that none moves under the finger: the items given last take their
    // place when the press ends.
    void setItems(const std::vector<AutoPtr<Tessaly::ListViewItem>>& items);

    // The control's view, which the list invalidates (null when it went).
    void setView(IView* view);
    IView* getView() const { return view; }

    // What a tap on a row (outside a check column) does with the item.
    std::function<void(Tessaly::ListViewItem& item)> onTap;
    // What follows a tap on a column title that sorted the rows anew.
    std::function<void()> onSorted;
    // The text drawn in the rows' area when there are none.
    std::string emptyText;
    // The list's whole area is filled as a row (else the page shows beneath the last row).
    bool filled = false;

    // How many row keys the lists have read (for tests).
    static int64 countKeysRead() { return keysRead; }

    // The selected item's key, empty when none is.
    const String& getSelectedKey() const { return selectedKey; }
    void selectKey(const String& key);
    // The selected row's position, or -1.
    int32 getSelectedPosition() const;

    // The geometry, in the view's coordinates for the size given.
    Rect headerRect(const Rect& bounds) const;
    Rect rowRect(const Rect& bounds, int32 position) const;
    // The column's part of the header or of a row (x only: top and bottom of row).
    Rect columnRect(const Rect& row, int32 column);
    int32 countVisibleRows(const Rect& bounds) const;

    void paint(IGraphicsPort& port, const Rect& bounds, const PageTheme& theme);
    void handleMouse(const MouseEvent& event, const Rect& bounds);
    // Copies the selected item to the clipboard; false when none is selected or it cannot be.
    bool copySelection();
    // Ends a row's drag as if the pointer left; false when none is going on.
    bool cancelDrag();
    // A dragged row's sprite is shown over the view's tree (its last view).
    bool isDragShown() const;

    // IUnknown
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }

    // IItemView
    IItemSelection* getSelection() override { return this; }
    void setFocusItem(const ItemIndex& index, bool select) override;
    void visitItemsInRect(const Rect& rect, IItemRectVisitor& visitor) override;
    bool findItem(ItemIndex& out, const Point& position) override;
    bool getFocusItem(ItemIndex& out) override;
    void selectItem(const ItemIndex& index, bool state) override;
    void invalidateItem(const ItemIndex& index) override;
    void beginMouseTracking(IMouseHandler* handler, const MouseEvent& event) override;

    // IItemSelection
    IItemIterator* createIterator() override;
    bool isSelected(const ItemIndex& index) override;

private:
    AutoPtr<PageListModel> model;
    IView* view = nullptr;  // not counted: the control's, see setView
    int32 headerHeight;
    int32 rowHeight;
    float fontSize;
    String selectedKey;
    static int64 keysRead;
    Rect size;  // the view's bounds at the last paint or event
    // The press: a column of the header (header set) or a row, until the release.
    struct Press {
        bool active = false;
        bool header = false;
        int32 index = -1;
        Point start;
        bool dragged = false;  // moved beyond kDragDistance: the release taps nothing
    } press;
    std::vector<AutoPtr<Tessaly::ListViewItem>> heldItems;  // given while a row was pressed
    bool itemsHeld = false;
    void applyHeldItems();
    // The row's drag while the press lasts (none after Escape); inside: the pointer is in the window.
    AutoPtr<PageRowDragHandler> drag;
    AutoPtr<PageDragSession> dragSession;
    bool dragInside = false;

    void invalidateAll();
    String keyOf(int32 position) const;
    // The selected row's position when it is one of the first limit rows, else -1: a paint
    // looks through the rows it draws, not through the whole list.
    int32 selectedBefore(int32 limit) const;
    int32 columnAt(const Rect& bounds, int32 x);
    void trackDrag(Point where, uint32 keys);
    bool beginDrag();
    void endDrag();
    bool insideWindow(Point where) const;
};

}  // namespace Quorix
