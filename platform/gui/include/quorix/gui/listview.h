// The list view: the items of one folder of an item model, one row each.
//
// ListView shows the sub-items of a folder object (setFolder): they are asked of the model
// (getSubItems) only when the rows are first needed (drawn, counted, looked up), so a folder
// set but never shown costs nothing; reload() forgets them, to be read again. Rows of the
// style's "rowheight" (at least 44 px) hold the item's icon and title. The view keeps the
// focus and the selection, moves the focus by the keyboard (Up, Down, Home, End, Page Up,
// Page Down; Return opens the focused item through the model), scrolls by the wheel and by a
// drag, which goes on with inertia after the finger leaves, as the tree view's does. A tap
// selects and focuses a row.
//
// Look (visual style of the view, names in the skin's "ListView" styles): colours
// "backcolor", "textcolor", "selectcolor", "selecttextcolor", "focuscolor"; metrics
// "rowheight", "iconsize", "padding"; font "textfont".
#pragma once

#include "quorix/gui/dragscroll.h"
#include "quorix/gui/idletimer.h"
#include "quorix/gui/itemview.h"
#include "quorix/gui/view.h"

#include <vector>

namespace Quorix {

// The look of a list view, read from a visual style.
struct QUORIX_GUI_API ListViewStyle {
    Color backColor{255, 255, 255};
    Color textColor{0, 0, 0};
    Color selectColor{0, 120, 215};
    Color selectTextColor{255, 255, 255};
    Color focusColor{0, 120, 215};
    int32 rowHeight = 44;  // never below 44: rows are touch targets
    int32 iconSize = 24;
    int32 padding = 8;
    Font font;

    static ListViewStyle fromVisualStyle(IVisualStyle* style);
};

class QUORIX_GUI_API ListView : public Unknown, public IItemView, public IViewDelegate, public IdleTimer {
public:
    // As the tree view's: the slop of a press before it scrolls, the slowing of a fling.
    static constexpr int32 kDragSlop = DragScroll::kDragSlop;
    static constexpr float kFrictionPerSecond = DragScroll::kFrictionPerSecond;
    static constexpr float kStopSpeed = DragScroll::kStopSpeed;

    explicit ListView(IItemModel* model);  // shared
    ~ListView() override;

    IItemModel* getModel() const { return model.get(); }
    // The folder whose items the rows show (shared); the focus, selection and scroll go.
    void setFolder(IUnknown* folder);
    IUnknown* getFolder() const { return folder.get(); }
    // The folder's items, read from the model when not yet read.
    const std::vector<AutoPtr<IUnknown>>& getItems();
    bool hasItemsRead() const { return itemsRead; }
    // Forgets the items (read anew when needed); the focus stays on its object if it is still there.
    void reload();
    int32 countRows() { return int32(getItems().size()); }
    IUnknown* getItem(int32 row);  // no reference; null out of range
    int32 rowOf(IUnknown* object);  // -1 when not in the list

    void setStyle(const ListViewStyle& value);
    const ListViewStyle& getStyle() const { return style; }
    // The view that hosts the list view (not counted): invalidated on changes.
    void setHostView(IView* view) { host = view; }
    // The area that the rows fill, in the host's coordinates.
    void setBounds(const Rect& rect);
    const Rect& getBounds() const { return bounds; }

    int32 getScrollOffset() const { return offset; }
    void scrollTo(int32 wanted);
    int32 getScrollLimit();
    void makeVisible(int32 row);

    Rect getRowRect(int32 row);  // host coordinates; empty out of range
    int32 rowAt(const Point& where);

    int32 getFocusRow();  // -1 without focus
    void setFocusRow(int32 row, bool select);
    void clearFocus();
    bool isSelected(int32 row);

    void draw(IGraphicsPort& port, const Rect& updateRect);
    bool onKey(uint32 virtualKey);
    void onPress(const Point& where, int64 time);
    void onDrag(const Point& where, int64 time);
    void onRelease(const Point& where, int64 time);
    void onWheel(float lines);
    bool advanceFling(int64 time);
    bool isFlinging() const { return scroll.isFlinging(); }
    float getFlingSpeed() const { return scroll.getSpeed(); }

    // IUnknown
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }

    // IItemView (indexes hold the items' objects, or rows as positions)
    IItemSelection* getSelection() override;
    void setFocusItem(const ItemIndex& index, bool select) override;
    void visitItemsInRect(const Rect& rect, IItemRectVisitor& visitor) override;
    bool findItem(ItemIndex& out, const Point& position) override;
    bool getFocusItem(ItemIndex& out) override;
    void selectItem(const ItemIndex& index, bool state) override;
    void invalidateItem(const ItemIndex& index) override;
    void beginMouseTracking(IMouseHandler* handler, const MouseEvent& event) override;

    // IViewDelegate: draw, mouse, wheel and key events of the host.
    bool onEvent(GUIEvent& event) override;

    // IdleTimer: the fling.
    void onTimer() override;

private:
    class Selection;

    AutoPtr<IItemModel> model;
    AutoPtr<IUnknown> folder;
    std::vector<AutoPtr<IUnknown>> items;
    bool itemsRead = false;
    AutoPtr<Selection> selection;
    ListViewStyle style;
    IView* host = nullptr;
    Rect bounds;
    int32 offset = 0;
    AutoPtr<IUnknown> focus;
    DragScroll scroll;

    int32 rowOfIndex(const ItemIndex& index);
    void invalidateAll();
    void drawRow(IGraphicsPort& port, IUnknown* item, const Rect& row, bool selected, bool focused);
};

}  // namespace Quorix
