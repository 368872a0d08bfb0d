// The plain column list of the list views.
#include "quorix/gui/itemview.h"
#include "guiclassfactory.h"

#include <new>
#include <vector>

namespace Quorix::Gui {
namespace {

// Columns are addressed by position from 0. An index outside the list is answered with null, 0,
// false or an emptied output instead of being an error.
class ColumnHeaderList : public Unknown, public IColumnHeaderList {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IColumnHeaderList)
        return Unknown::queryInterface(iid, object);
    }

    void addColumn(int32 width, const String& title, const CString& id, int32 minWidth, int32 flags) override {
        Column column;
        column.width = width;
        column.title = title;
        column.id = id;
        column.minWidth = minWidth;
        column.flags = flags;
        columns.push_back(std::move(column));
    }

    // Reads the other list through its interface, so it may be any implementation. The copy is
    // built aside and moved in at the end, so this list keeps its old columns until reading is
    // done.
    void copyFrom(IColumnHeaderList& other) override {
        // Copying a list onto itself changes nothing, so the work is skipped.
        if (&other == static_cast<IColumnHeaderList*>(this))
            return;
        std::vector<Column> copied;
        int32 n = other.count();
        for (int32 i = 0; i < n; i++) {
            Column column;
            column.width = other.getColumnWidth(i);
            other.getColumnTitle(column.title, i);
            // A list may answer null here; the copied column then keeps an empty ID.
            if (const CString* id = other.getColumnID(i))
                column.id = *id;
            other.getColumnData(column.data, i);
            // Makes the copied value hold its own reference, so an object in it does not depend on
            // the other list staying alive.
            column.data.share();
            copied.push_back(std::move(column));
        }
        columns = std::move(copied);
    }

    // The pointer leads into the vector, so it is good until the next addColumn() or copyFrom(),
    // which may move or replace the columns.
    const CString* getColumnID(int32 column) override { return inside(column) ? &columns[size_t(column)].id : nullptr; }
    int32 count() override { return int32(columns.size()); }

    bool setColumnData(int32 column, const Variant& data) override {
        if (!inside(column))
            return false;
        columns[size_t(column)].data = data;
        return true;
    }
    void getColumnData(Variant& out, int32 column) override {
        if (inside(column))
            out = columns[size_t(column)].data;
        else
            out.clear();
    }
    int32 getColumnWidth(int32 column) override { return inside(column) ? columns[size_t(column)].width : 0; }
    void getColumnTitle(String& out, int32 column) override {
        if (inside(column))
            out = columns[size_t(column)].title;
        else
            out.empty();
    }

private:
    struct Column {
        int32 width = 0;
        String title;
        MutableCString id;
        int32 minWidth = 0;
        int32 flags = 0;
        Variant data;
    };
    std::vector<Column> columns;

    // With three columns, 0 to 2 pass; an empty list has no valid index. Methods that take an
    // index go through this test before touching the vector.
    bool inside(int32 column) const { return column >= 0 && size_t(column) < columns.size(); }
};

// Initialising this constant registers the class, so the list can also be created by its class ID.
[[maybe_unused]] const bool columnHeaderListRegistered =
    registerNewInstanceClass<ColumnHeaderList>(kColumnHeaderListClass);

}  // namespace
}  // namespace Quorix::Gui

// The caller owns the new list; null if the allocation fails.
Quorix::IColumnHeaderList* CreateColumnHeaderList() {
    return new (std::nothrow) Quorix::Gui::ColumnHeaderList;
}
