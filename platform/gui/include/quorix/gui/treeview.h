// The tree of an item model and the tree view that shows it.
//
// TreeControl holds the tree items of a model: one TreeItem per model item that has been
// reached, made lazily: an item's children are asked of the model (getSubItems) only when the
// item is opened or a look-up goes through it, so a folder of 10,000 entries costs nothing
// until then. Items carry the flags kFolder, kExpanded and kChildrenCreated; they are found by
// their object or by a path of names ("a/b/c", the names the model gives through IItemNames,
// else the titles) and keep their expansion as an ExpansionState, a list of such paths.
//
// TreeView draws the expanded part of the tree through a graphics port, one row per item
// (rows of the style's "rowheight", at least 44 px), with the item's expander, icon and title
// indented by depth. It keeps the focus and the selection, moves the focus by the keyboard
// (Up, Down, Home, End, Page Up, Page Down; Right opens a folder or goes to its first child,
// Left closes it or goes to the parent; Return opens the item through the model), scrolls by
// the wheel and by a drag, which goes on with inertia after the finger leaves and slows down
// until it stops. A tap selects and focuses a row; a tap on a folder's expander opens or
// closes it.
//
// Look (visual style of the view, names in the skin's "TreeView" styles): colours
// "backcolor", "textcolor", "selectcolor", "selecttextcolor", "focuscolor", "expandercolor";
// metrics "rowheight", "indent", "iconsize", "padding"; font "textfont".
#pragma once

#include "quorix/gui/dragscroll.h"
#include "quorix/gui/idletimer.h"
#include "quorix/gui/itemview.h"
#include "quorix/gui/view.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorix {

// Receives the sub-items that a model hands out through IItemModel::getSubItems.
struct IItemCollector : IUnknown {
    QUORIX_DECLARE_IID(0x7D4B2E90, 0x1A6C, 0x4F35, 0x8C, 0x27, 0x5E, 0x91, 0x03, 0xB8, 0x4A, 0x6D)

    // The collector shares the item.
    virtual void addItem(IUnknown* item) = 0;

protected:
    ~IItemCollector() = default;
};

// The names of items for path look-ups; a tree model answers it beside IItemModel.
struct IItemNames : IUnknown {
    QUORIX_DECLARE_IID(0x3B8F6A21, 0xC94E, 0x4D07, 0xA1, 0x5D, 0x82, 0x6E, 0x4F, 0x17, 0xC3, 0x90)

    virtual bool getItemName(MutableCString& name, const ItemIndex& index) = 0;

protected:
    ~IItemNames() = default;
};

// The expansion below an item: the paths of names, relative to the item, of every expanded
// item ("" the item itself), parents before their children.
struct QUORIX_GUI_API ExpansionState {
    std::vector<std::string> paths;

    bool isEmpty() const { return paths.empty(); }
    // One path a line.
    std::string toText() const;
    // Reads toText's form; lines that cannot be paths (control characters, longer than 4096
    // bytes, empty segments) are left out. At most 100,000 paths are taken.
    static ExpansionState fromText(const std::string& text);
};

class TreeControl;
class TreeView;

class QUORIX_GUI_API TreeItem {
public:
    enum Flags : uint32 { kFolder = 0x1, kExpanded = 0x2, kChildrenCreated = 0x4 };
    enum ExpandFlags : uint32 { kExpandCollapseFirst = 0x2, kExpandRecursive = 0x4 };
    enum NeighbourFlags : uint32 { kVisibleOnly = 0x1, kStayAtEnd = 0x4 };

    TreeItem(TreeControl& control, TreeItem* parent, IUnknown* object);
    TreeItem(const TreeItem&) = delete;
    TreeItem& operator=(const TreeItem&) = delete;
    ~TreeItem();

    IUnknown* getObject() const { return object.get(); }  // no reference
    ItemIndex toIndex() const { return ItemIndex::fromObject(object.get()); }
    TreeItem* getParent() const { return parent; }
    TreeControl& getControl() const { return control; }
    uint32 getFlags() const { return flags; }
    bool isFolder() const { return (flags & kFolder) != 0; }
    bool isExpanded() const { return (flags & kExpanded) != 0; }
    bool hasChildrenCreated() const { return (flags & kChildrenCreated) != 0; }
    int32 getDepth() const;
    int32 countChildren() const { return int32(children.size()); }
    TreeItem* getChild(int32 index) const;
    int32 indexOf(const TreeItem* child) const;
    // The item's name for paths: the model's name, else its title.
    MutableCString getName() const;

    // The children, asked of the model when not yet made; false when the model gives none.
    bool createChildren();
    // Forgets the children (they are made anew when needed).
    void discardChildren();
    // Opens (state true) or closes the item; kExpandRecursive does the same below it.
    void expand(bool state, uint32 expandFlags = 0);

    // The direct child that stands for object, or null.
    TreeItem* findChild(IUnknown* object) const;
    // The item of object in this sub-tree (this item included) among the items made; null when
    // none is.
    TreeItem* findItem(IUnknown* object) const;
    // The item that the path of names below this item leads to, making the children on the
    // way (and opening the items passed when expand is set); null when a name is not found.
    TreeItem* findByPath(const CString& path, bool expand);
    // A new child for object at index (at the end when index is out of range); null when the
    // children have not been made (they will hold it once they are).
    TreeItem* insertChild(IUnknown* object, int32 index);
    // Removes the child and everything below it.
    bool removeChild(TreeItem* child);
    // The item next to this one in the order the rows show (direction > 0 below, < 0 above,
    // |direction| steps). kVisibleOnly keeps to opened items. At an end: this item with
    // kStayAtEnd, else null.
    TreeItem* getNeighbour(int32 direction, uint32 neighbourFlags);

    ExpansionState saveExpansion() const;
    // Opens the items the state names (making children on the way) and closes the others.
    void applyExpansion(const ExpansionState& state);

private:
    friend class TreeControl;

    TreeControl& control;
    TreeItem* parent;
    AutoPtr<IUnknown> object;
    uint32 flags = 0;
    std::vector<std::unique_ptr<TreeItem>> children;

    void collectExpansion(ExpansionState& state, const std::string& prefix) const;
    void collapseAll();
};

// The tree items of one model, with a root item.
class QUORIX_GUI_API TreeControl : public Unknown {
public:
    TreeControl() = default;
    ~TreeControl() override;

    void setModel(IItemModel* model);  // shared
    IItemModel* getModel() const { return model.get(); }
    // A new root item for object (the model's root when null); the old items go.
    void setRootItem(IUnknown* object);
    TreeItem* getRootItem() const { return root.get(); }
    // Whether the rows show the root item itself, or begin with its children (default).
    void setShowRoot(bool state) { showRoot = state; changed(); }
    bool isShowingRoot() const { return showRoot; }

    // The items that the rows show, top to bottom.
    const std::vector<TreeItem*>& getRows();
    // Grows with every change of the rows.
    uint64 getRevision() const { return revision; }
    // The rows changed: every tree view over the control draws again.
    void changed();

    // The tree views over the control (not counted; a view adds and removes itself).
    void addView(TreeView* view);
    void removeView(TreeView* view);

private:
    std::vector<TreeView*> views;
    AutoPtr<IItemModel> model;
    std::unique_ptr<TreeItem> root;
    std::vector<TreeItem*> rows;
    uint64 revision = 1;
    uint64 rowsRevision = 0;
    bool showRoot = false;
};

// The look of a tree view, read from a visual style.
struct QUORIX_GUI_API TreeViewStyle {
    Color backColor{255, 255, 255};
    Color textColor{0, 0, 0};
    Color selectColor{0, 120, 215};
    Color selectTextColor{255, 255, 255};
    Color focusColor{0, 120, 215};
    Color expanderColor{96, 96, 96};
    int32 rowHeight = 44;  // never below 44: rows are touch targets
    int32 indent = 24;
    int32 iconSize = 24;
    int32 padding = 8;
    Font font;

    static TreeViewStyle fromVisualStyle(IVisualStyle* style);
};

class QUORIX_GUI_API TreeView : public Unknown, public IItemView, public IViewDelegate, public IdleTimer {
public:
    // The slop of a press before it scrolls, and the slowing of a fling (per second).
    static constexpr int32 kDragSlop = DragScroll::kDragSlop;
    static constexpr float kFrictionPerSecond = DragScroll::kFrictionPerSecond;
    static constexpr float kStopSpeed = DragScroll::kStopSpeed;

    explicit TreeView(TreeControl* control);  // shared
    ~TreeView() override;

    TreeControl* getControl() const { return control.get(); }
    void setStyle(const TreeViewStyle& value);
    const TreeViewStyle& getStyle() const { return style; }
    // The view that hosts the tree view (not counted): invalidated on changes.
    void setHostView(IView* view) { host = view; }
    // The area that the rows fill, in the host's coordinates.
    void setBounds(const Rect& rect);
    const Rect& getBounds() const { return bounds; }

    int32 getScrollOffset() const { return offset; }
    void scrollTo(int32 wanted);
    int32 getScrollLimit();
    // Scrolls the least that shows the item's row whole.
    void makeVisible(TreeItem* item);

    // Geometry of a row (host coordinates); empty when the item is not shown.
    Rect getRowRect(TreeItem* item);
    Rect getExpanderRect(TreeItem* item);
    int32 rowAt(const Point& where);

    TreeItem* getFocusTreeItem();
    void setFocusTreeItem(TreeItem* item, bool select);
    void clearFocus();
    bool isSelected(TreeItem* item);

    void draw(IGraphicsPort& port, const Rect& updateRect);
    // Input, also reached through onEvent; time in milliseconds of the signal handler's clock.
    bool onKey(uint32 virtualKey);
    void onPress(const Point& where, int64 time);
    void onDrag(const Point& where, int64 time);
    void onRelease(const Point& where, int64 time);
    void onWheel(float lines);
    // The control's rows changed: the host draws again (the scroll position is kept inside the
    // rows when they are drawn).
    void onRowsChanged();
    // Moves a fling on to time; false once it has stopped.
    bool advanceFling(int64 time);
    bool isFlinging() const { return scroll.isFlinging(); }
    float getFlingSpeed() const { return scroll.getSpeed(); }

    // IUnknown
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }

    // IItemView (indexes hold the items' objects)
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

    AutoPtr<TreeControl> control;
    AutoPtr<Selection> selection;
    TreeViewStyle style;
    IView* host = nullptr;
    Rect bounds;
    int32 offset = 0;
    AutoPtr<IUnknown> focus;
    DragScroll scroll;

    const std::vector<TreeItem*>& rows() { return control->getRows(); }
    int32 rowIndexOf(TreeItem* item);
    TreeItem* itemOfIndex(const ItemIndex& index);
    void invalidateAll();
    void moveFocus(int32 row);
    void toggle(TreeItem* item);
    void drawRow(IGraphicsPort& port, TreeItem* item, const Rect& row, bool selected, bool focused);
};

}  // namespace Quorix
