// The concrete list model: an ordered array of ListViewItems shown in the columns of
// ListViewModelBase, with item management for code and scripts, sort orders by column
// (ListViewSorter), check marks set by clicks, modifier clicks and swipes, and removal through
// the item view's delete command.
//
// Messages to the model's observers: "changed" (after sorting, removals through the item-model
// operations or the delete command, and the script method "changed"), "sortColumnChanged"
// (after sorting), "itemChecked" (the item, or null after a change of several at once),
// "itemModified" (the position, right after "itemChecked" for a listed item), "itemFocused",
// "itemOpened", and those of ListViewModelBase.
#pragma once

#include "tessaly/views/list/listviewmodelbase.h"

#include "quorix/object/objectarray.h"

namespace Tessaly {

// A sort order of the items, chosen by a column id.
class ListViewSorter : public Quorix::Object {
public:
    DECLARE_CLASS(ListViewSorter, Object)

    using CompareFunction = int (*)(const void* a, const void* b);  // over element pointers, as qsort

    ListViewSorter() = default;
    ListViewSorter(const Quorix::CString& columnId, const Quorix::String& title, CompareFunction compare)
        : columnId(columnId), title(title), compare(compare) {}
    ListViewSorter(const ListViewSorter& other)
        : Object(other), columnId(other.columnId), title(other.title), compare(other.compare), reverse(other.reverse) {}

    Quorix::MutableCString columnId;
    Quorix::String title;
    CompareFunction compare = nullptr;
    bool reverse = false;

    bool toString(Quorix::String& text, Quorix::int32 flags = 0) const override;  // the title

    // Sorts the array's elements by compare (when set), then reverses them when reverse is set.
    virtual void sort(Quorix::ObjectArray& items);
};

class ListViewModel : public ListViewModelBase {
public:
    DECLARE_CLASS(ListViewModel, ListViewModelBase)

    static const Quorix::UID kClassID;

    ListViewModel();
    // Copies the flags, clones every item and sorter, shares the current sorter.
    ListViewModel(const ListViewModel& other);
    ~ListViewModel() override;

    bool removable = false;    // items may be removed through the view
    bool directCheck = false;  // a click into a check column toggles at once

    const Quorix::ObjectArray& getItems() const { return items; }
    ListViewItem* getItem(Quorix::int32 position) const;  // null outside the items; no reference
    Quorix::int32 countListItems() const { return items.count(); }
    // Appends (insertAt: at 0 .. count, else appends); the model keeps its own reference.
    void addItem(ListViewItem* item);
    void insertItem(Quorix::int32 position, ListViewItem* item);
    // Removes and releases the item when it is listed; true when it was.
    bool removeListItem(ListViewItem* item);
    void removeAllItems();
    // The model keeps its own reference.
    void addSorter(ListViewSorter* sorter);
    ListViewSorter* getSorter() const { return sorter.get(); }

    // ListViewModelBase
    bool getIndex(ItemIndex& out, Quorix::Object* item) override;
    ListViewItem* getItemAt(const ItemIndex& index) override;
    bool visitItems(IItemVisitor& visitor) override;
    bool onCheckColumn(const ItemIndex& index, const EditInfo& info) override;

    // Operations of derived models.
    // Removes every enabled item of the selection (when removable) and signals "changed".
    virtual bool removeItems(const ItemIndex& item, Quorix::IItemSelection& selection);
    // Sorts by the sorter of the column id unless it is the current one in that direction.
    virtual void setSortColumn(const Quorix::CString& columnId, bool descending);
    // "itemChecked" with the item (or null), then "itemModified" with its position when listed.
    virtual void signalItemChecked(ListViewItem* item);

    // IItemModel
    Quorix::int32 countItems() override { return items.count(); }
    bool onItemFocused(const ItemIndex& index) override;
    bool openItem(const ItemIndex& index) override;
    bool canRemoveItem(const ItemIndex& index) override;
    bool removeItem(const ItemIndex& index) override;
    bool measureCell(Quorix::Rect& extent, const ItemIndex& index, Quorix::int32 column,
                     const Quorix::ItemStyle& style) override;
    bool getSortColumn(Quorix::MutableCString& columnId, bool& descending) override;
    // Edit/Delete (not only asked about) removes the selection's items.
    bool interpretCommand(const Quorix::CommandMsg& command, const ItemIndex& item,
                          Quorix::IItemSelection& selection) override;

    // "sortColumnChanged"(id, descending) sorts; the rest goes to ListViewModelBase.
    void notify(Quorix::ISubject* subject, const Quorix::IMessage& message) override;

    // Properties "itemCount", "columns", "itemView" (read only); the script methods of the
    // class's table.
    bool getProperty(Quorix::Variant& value, const Quorix::CString& name) override;
    bool invokeMethod(Quorix::Variant& result, const Quorix::IMessage& message) override;

protected:
    Quorix::ObjectArray items;    // owning
    Quorix::ObjectArray sorters;  // owning
    Quorix::AutoPtr<ListViewSorter> sorter;

    // Sets every enabled item that wanted(position, item) differs from; invalidates each in
    // every view. Answers how many changed.
    template <class Wanted>
    Quorix::int32 markItems(Wanted wanted);
    // Removes the item at position and releases it.
    void removeAt(Quorix::int32 position);

    class CheckSwipeHandler;
};

}  // namespace Tessaly
