// The list models' rows and columns: every row is a ListViewItem, every column has an id that
// decides how its cells are drawn and edited ("icon", "title", "check", "edit", or the name of
// an item detail). The base draws and edits the cells, keeps the column list, follows the item
// views' selection and can remember the selected item while no view shows the model. How an
// index names a row is the subclass's (getItemAt).
#pragma once

#include "tessaly/views/list/listviewitem.h"

namespace Tessaly {

// Names of the list models, interned at static initialisation.
namespace ListNames {
extern const Quorix::CString& kIcon;          // "icon"
extern const Quorix::CString& kTitle;         // "title"
extern const Quorix::CString& kCheck;         // "check"
extern const Quorix::CString& kEdit;          // "edit"
extern const Quorix::CString& kSubtitle;      // "subtitle"
extern const Quorix::CString& kEditItemCell;  // "editItemCell"
extern const Quorix::CString& kItemChecked;   // "itemChecked"
extern const Quorix::CString& kItemOpened;    // "itemOpened"
extern const Quorix::CString& kItemFocused;   // "itemFocused"
extern const Quorix::CString& kChanged;       // "changed"
}  // namespace ListNames

// The walk over a model's items.
struct IItemVisitor {
    // False stops the walk.
    virtual bool visit(ListViewItem* item) = 0;

protected:
    ~IItemVisitor() = default;
};

class ListViewModelBase : public ItemModel {
public:
    DECLARE_CLASS_ABSTRACT(ListViewModelBase, ItemModel)

    enum ColumnType : Quorix::int32 { kIconColumn = 0, kTitleColumn = 1, kCheckColumn = 2, kEditColumn = 3, kDetailColumn = 4 };

    // The data of a column in the column list: its alignment (ItemAlignment, left at first).
    class ColumnInfo;

    ListViewModelBase() = default;
    // Shares the column list and the remembered item.
    ListViewModelBase(const ListViewModelBase& other);
    ~ListViewModelBase() override;

    bool showSubtitle = false;   // title cells show the item's "subtitle" detail below the title
    bool keepSelection = false;  // the selected item survives the views' removal

    // Operations of the subclasses.
    virtual bool getIndex(ItemIndex& /*out*/, Quorix::Object* /*item*/) { return false; }
    // The item that index names, or null. No reference.
    virtual ListViewItem* getItemAt(const ItemIndex& index) = 0;
    virtual bool visitItems(IItemVisitor& /*visitor*/) { return false; }
    // A click into a check column.
    virtual bool onCheckColumn(const ItemIndex& /*index*/, const EditInfo& /*info*/) { return false; }
    virtual void onSelectionChanged() {}
    virtual void onViewAttached(bool /*attached*/) {}
    virtual void onColumnRectsChanged() {}

    // The type of the column (ColumnType); columnId receives its id when there is a column list.
    // Without one, column 0 is the title and every other column a detail.
    Quorix::int32 getColumnType(Quorix::MutableCString& columnId, Quorix::int32 column);
    // The column's info, made (with its column list) when create is set; null when the column
    // list refuses it or, without create, when there is none.
    ColumnInfo* getColumnInfo(Quorix::int32 column, bool create);
    // The column list, made when create is set; null otherwise when there is none.
    Quorix::IColumnHeaderList* getColumns(bool create);
    // Appends a column (made with its column list when needed).
    void addColumn(Quorix::int32 width, const Quorix::String& title, const Quorix::CString& id);

    // "updateColumns" to every view, in order.
    void updateColumns();
    // Redraws every view's whole area.
    void invalidate();
    Quorix::int32 getViewType() const { return viewType; }
    void setViewType(Quorix::int32 type);
    // The first view's focus item, or null.
    ListViewItem* getFocusItem();
    // Adds the items of the first view's selection, in its order.
    void getSelectedItems(Quorix::Container& result);

    // IItemModel
    bool getItemTitle(Quorix::String& title, const ItemIndex& index) override;
    Quorix::IImage* getItemIcon(const ItemIndex& index) override;
    Quorix::IUnknown* getItemSecondImage(const ItemIndex& index) override;
    bool getCellValue(Quorix::Variant& output, const ItemIndex& index, Quorix::int32 column) override;
    bool isItemEnabled(const ItemIndex& index) override;
    bool editCell(const ItemIndex& index, Quorix::int32 column, const EditInfo& info) override;
    bool drawCell(const ItemIndex& index, Quorix::int32 column, const DrawInfo& info) override;
    const Quorix::CString& getItemKind(const ItemIndex& index) override;
    bool getColumnHeaders(Quorix::IColumnHeaderList& headers) override;
    Quorix::IUnknown* getItemObject(const ItemIndex& index) override;

    // The item views' messages: "selectionChanged", "columnRectsChanged", "viewAttached" and
    // "viewRemoved" ("viewFocused" does not reorder the views of a list model).
    void notify(Quorix::ISubject* subject, const Quorix::IMessage& message) override;

    // Invalidates the row of index in every view.
    void invalidateItem(const ItemIndex& index);

protected:
    Quorix::AutoPtr<Quorix::IColumnHeaderList> columns;
    Quorix::int32 viewType = 0;
    Quorix::AutoPtr<Quorix::Object> rememberedItem;

    void keepSelectionStep(Quorix::ISubject* subject, bool attached);
};

class ListViewModelBase::ColumnInfo : public Quorix::Object {
public:
    DECLARE_CLASS(ColumnInfo, Object)

    Quorix::int32 alignment = kItemAlignLeft;
};

}  // namespace Tessaly
