// Item views: lists and trees that ask an item model (IItemModel) for everything they show and
// report back what the user does. The model addresses its items by ItemIndex; the view draws a
// cell through the model (DrawInfo), starts edits in cells (EditInfo) and keeps the selection.
// Column header lists hold the columns of a list view; the library's plain column list is made
// through the plug-in manager with kColumnHeaderListClass.
#pragma once

#include "quorix/gui/mousetracking.h"
#include "quorix/variant.h"

namespace Quorix {

struct IPopupMenu;
struct IItemSelection;
struct CommandMsg;  // the framework's command record; the library only passes it on

// An item of a model: a position (kind 0), the item object itself (kind 1, not counted) or a
// reference object whose getItem answers the item (kind 2, not counted). The empty index is
// {kind 1, null}; a model that works by position takes every other kind as position -1.
struct ItemIndex {
    enum Kind : uint16 { kPosition = 0, kObject = 1, kReference = 2 };

    uint16 kind = kObject;
    union {
        int64 raw = 0;
        int32 position;
        IUnknown* object;
    };

    ItemIndex() = default;
    static ItemIndex fromPosition(int32 position) {
        ItemIndex index;
        index.kind = kPosition;
        index.raw = 0;
        index.position = position;
        return index;
    }
    static ItemIndex fromObject(IUnknown* object, uint16 kind = kObject) {
        ItemIndex index;
        index.kind = kind;
        index.object = object;
        return index;
    }

    // The position of a position index, else -1.
    int32 getPosition() const { return kind == kPosition ? position : -1; }
};
static_assert(sizeof(ItemIndex) == 16);

// The reference object behind an index of kind 2.
struct IItemReference : IUnknown {
    QUORIX_DECLARE_IID(0x8E1B6A54, 0x07C3, 0x4F2D, 0x9B, 0x61, 0x3C, 0xA4, 0x52, 0xE8, 0x10, 0x7D)

    virtual IUnknown* getItem() = 0;  // no reference

protected:
    ~IItemReference() = default;
};

// The look of an item's cells. The colours are those of the view's visual style.
struct ItemStyle {
    const Font* font = nullptr;
    const Color* textColor = nullptr;
    const Color* backColor = nullptr;
    int32 imageStyle = 0;  // handed unchanged to the theme painter's image drawing
};

// A cell to draw.
struct DrawInfo {
    enum State : uint32 { kSelected = 1 };

    IView* view = nullptr;
    IGraphicsPort* port = nullptr;
    const Rect* rect = nullptr;  // the cell in view coordinates
    const ItemStyle* style = nullptr;
    uint32 state = 0;

    bool isSelected() const { return (state & kSelected) != 0; }
};

// A cell edit that the view starts.
struct EditInfo {
    IView* view = nullptr;
    const Rect* rect = nullptr;  // the cell in view coordinates
    int64 reserved = 0;
    const GUIEvent* editEvent = nullptr;  // the event that started the edit

    // The edit's event as a mouse event, or null.
    const MouseEvent* getMouseEvent() const {
        return editEvent && editEvent->eventClass == kMouseEventClass ? static_cast<const MouseEvent*>(editEvent)
                                                                      : nullptr;
    }
};

// The columns of a list view: each has a width, a title, an id and data of the model's.
struct IColumnHeaderList : IUnknown {
    QUORIX_DECLARE_IID(0xDC299B1A, 0x2B1C, 0x497A, 0xA4, 0x68, 0x75, 0xDD, 0xE2, 0x26, 0x2C, 0xAD)

    // Appends a column; minWidth and flags are the view's (0: none).
    virtual void addColumn(int32 width, const String& title, const CString& id, int32 minWidth, int32 flags) = 0;
    // Replaces the columns with copies of the other list's (their data shared).
    virtual void copyFrom(IColumnHeaderList& other) = 0;
    // Null outside 0 .. count() - 1. Valid until the column is removed.
    virtual const CString* getColumnID(int32 column) = 0;
    virtual int32 count() = 0;
    // The list keeps a copy of data (an object held with a reference of its own when data is
    // shared). False outside the columns.
    virtual bool setColumnData(int32 column, const Variant& data) = 0;
    // Emptied outside the columns.
    virtual void getColumnData(Variant& out, int32 column) = 0;
    virtual int32 getColumnWidth(int32 column) = 0;  // 0 outside the columns
    virtual void getColumnTitle(String& out, int32 column) = 0;

protected:
    ~IColumnHeaderList() = default;
};

constexpr UID kColumnHeaderListClass{0xE0C5B54B, 0xBAA3, 0x4DAA, 0xBE, 0x2D, 0xE1, 0x4C, 0xB5, 0x0D, 0x56, 0x13};

// The iterator of a selection.
struct IItemIterator : IUnknown {
    QUORIX_DECLARE_IID(0x5B3A1C27, 0x6D49, 0x4E80, 0x8F, 0x12, 0x94, 0x0E, 0x7A, 0x3B, 0x25, 0xC6)

    // The next selected index; false past the last.
    virtual bool next(ItemIndex& out) = 0;

protected:
    ~IItemIterator() = default;
};

// The selected items of a view.
struct IItemSelection : IUnknown {
    QUORIX_DECLARE_IID(0x1F6C93B8, 0x4A02, 0x4D3E, 0xB7, 0x5E, 0x20, 0x8D, 0x61, 0xC9, 0x3F, 0x04)

    virtual IItemIterator* createIterator() = 0;  // one reference
    virtual bool isSelected(const ItemIndex& index) = 0;

protected:
    ~IItemSelection() = default;
};

// Visits the items whose rows meet a rectangle.
struct IItemRectVisitor : IUnknown {
    QUORIX_DECLARE_IID(0x3C82E4F1, 0x9B57, 0x4A16, 0x8D, 0x0A, 0x66, 0x21, 0xB5, 0x4F, 0xE7, 0x93)

    // False stops the walk.
    virtual bool visitItem(const ItemIndex& index) = 0;

protected:
    ~IItemRectVisitor() = default;
};

// The view side of an item view, as its model uses it.
struct IItemView : IUnknown {
    QUORIX_DECLARE_IID(0x2E0176F9, 0x47D7, 0x4046, 0x9D, 0xDB, 0xD5, 0x25, 0x6C, 0x57, 0x2F, 0xCF)

    virtual IItemSelection* getSelection() = 0;  // no reference
    virtual void setFocusItem(const ItemIndex& index, bool select) = 0;
    // Every item whose row meets rect (view coordinates), top to bottom.
    virtual void visitItemsInRect(const Rect& rect, IItemRectVisitor& visitor) = 0;
    virtual bool findItem(ItemIndex& out, const Point& position) = 0;
    virtual bool getFocusItem(ItemIndex& out) = 0;
    virtual void selectItem(const ItemIndex& index, bool state) = 0;
    virtual void invalidateItem(const ItemIndex& index) = 0;
    // The handler follows the press that event began (begin now, then every move).
    virtual void beginMouseTracking(IMouseHandler* handler, const MouseEvent& event) = 0;

protected:
    ~IItemView() = default;
};

// Views that show a list in several ways (rows, icons...); the types are the view's.
struct IListViewType : IUnknown {
    QUORIX_DECLARE_IID(0x15929FBB, 0xA083, 0x4E13, 0x8E, 0x44, 0xCC, 0x3E, 0x8F, 0x6D, 0x9B, 0xCA)

    virtual void setViewType(int32 type) = 0;

protected:
    ~IListViewType() = default;
};

// What an item view asks its model. The operations that only hierarchical models answer come
// with them.
struct IItemModel : IUnknown {
    QUORIX_DECLARE_IID(0x5A8661F7, 0xCC02, 0x4432, 0xBB, 0xCD, 0x98, 0xF9, 0x92, 0x9D, 0x9C, 0xFA)

    virtual void attachView(IItemView* view) = 0;
    virtual void detachView(IItemView* view) = 0;
    virtual int32 countItems() = 0;
    virtual bool getRootItem(ItemIndex& out) = 0;
    virtual bool isItemFolder(const ItemIndex& index) = 0;
    virtual bool canExpandItem(const ItemIndex& index) = 0;
    virtual bool canAutoExpandItem(const ItemIndex& index) = 0;
    virtual bool canSelectItem(const ItemIndex& index) = 0;
    virtual bool getSubItems(IUnknown* container, const ItemIndex& index) = 0;
    virtual IUnknown* getParentItem(const ItemIndex& index) = 0;  // no reference
    virtual bool getItemTitle(String& title, const ItemIndex& index) = 0;
    virtual bool getItemTooltip(String& tooltip, const ItemIndex& index, int32 column) = 0;
    virtual IImage* getItemIcon(const ItemIndex& index) = 0;             // no reference
    virtual IUnknown* getItemSecondImage(const ItemIndex& index) = 0;    // no reference
    virtual bool getCellValue(Variant& out, const ItemIndex& index, int32 column) = 0;
    virtual bool isItemEnabled(const ItemIndex& index) = 0;
    virtual bool onItemFocused(const ItemIndex& index) = 0;
    virtual bool openItem(const ItemIndex& index) = 0;
    virtual bool canRemoveItem(const ItemIndex& index) = 0;
    virtual bool removeItem(const ItemIndex& index) = 0;
    virtual bool canInsertData(const ItemIndex& index, IUnknown* data) = 0;
    virtual bool insertData(const ItemIndex& index, IUnknown* data) = 0;
    virtual bool editCell(const ItemIndex& index, int32 column, const EditInfo& info) = 0;
    virtual bool drawCell(const ItemIndex& index, int32 column, const DrawInfo& info) = 0;
    virtual bool drawIconOverlay(const ItemIndex& index, const DrawInfo& info) = 0;
    virtual const CString& getItemKind(const ItemIndex& index) = 0;
    virtual bool measureCell(Rect& extent, const ItemIndex& index, int32 column, const ItemStyle& style) = 0;
    virtual bool getItemBackground(Color& out, const ItemIndex& index) = 0;
    virtual bool getColumnHeaders(IColumnHeaderList& headers) = 0;
    virtual bool getSortColumn(MutableCString& columnId, bool& descending) = 0;
    virtual IUnknown* getItemObject(const ItemIndex& index) = 0;  // one reference
    virtual bool canDragItem(const ItemIndex& index) = 0;
    virtual bool interpretCommand(const CommandMsg& command, const ItemIndex& item, IItemSelection& selection) = 0;

protected:
    ~IItemModel() = default;
};

}  // namespace Quorix

extern "C" {

// A new empty column list (one reference).
QUORIX_GUI_API Quorix::IColumnHeaderList* CreateColumnHeaderList();

}  // extern "C"
