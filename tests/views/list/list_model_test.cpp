// The list model: sort orders, removal through the view and the delete command, item-model
// answers, and its script methods and properties.
#include "list_fixtures.h"

#include "quorix/object/objectarray.h"

#include <gtest/gtest.h>

namespace Tessaly::Test {
namespace {

// A comparison in the style of qsort: the arguments point to array slots that themselves hold
// object pointers, hence the double indirection.
int compareByTitle(const void* a, const void* b) {
    const Object* left = *static_cast<Object* const*>(a);
    const Object* right = *static_cast<Object* const*>(b);
    return left->compare(*right);
}

// The recorder is attached after the model has been filled, so the messages a test sees come from
// its own steps.
struct ModelFixture {
    AutoPtr<ListViewModel> model;
    AutoPtr<MessageRecorder> recorder = adopt(new MessageRecorder);

    explicit ModelFixture(std::initializer_list<const char*> titles) : model(makeModel(titles)) {
        model->addObserver(recorder.get());
    }
    // Members are destroyed in reverse order, the recorder before the model, so the recorder is
    // taken off the model first.
    ~ModelFixture() { model->removeObserver(recorder.get()); }

    // The id also serves as the title; the sorter orders by item title whichever column id it is
    // given.
    void addSorter(const char* columnId) {
        auto sorter = adopt(new ListViewSorter(CString(columnId), text(columnId), compareByTitle));
        model->addSorter(sorter.get());
    }
    // Takes the route of a header click: the model receives the column id and the direction as a
    // message and does the sorting itself.
    void sortMessage(const char* columnId, int32 descending) {
        String id = text(columnId);
        model->notify(nullptr, Message(Signals::kSortColumnChanged, Variant(id), Variant(descending)));
    }
};

// Each request that changes the order signals changed and then sortColumnChanged. Repeating a
// request or naming a column without a sorter signals nothing and leaves the items alone.
TEST(ListModelTest, SortColumnMessagesSortOncePerChange) {
    ModelFixture f({"c", "a", "d", "b"});
    f.addSorter("name");
    f.sortMessage("name", 1);
    EXPECT_EQ(titles(*f.model), "d c b a");
    f.sortMessage("name", 1);  // the same order again: nothing
    std::vector<std::string> once = {"changed", "sortColumnChanged"};
    EXPECT_EQ(f.recorder->messages, once);
    f.sortMessage("name", 0);
    EXPECT_EQ(titles(*f.model), "a b c d");
    // Two messages from the first sort and two from the reversal.
    EXPECT_EQ(f.recorder->messages.size(), 4u);
    f.sortMessage("other", 1);  // no sorter of that id
    f.sortMessage("Name", 1);   // ids compare exactly
    EXPECT_EQ(titles(*f.model), "a b c d");
    EXPECT_EQ(f.recorder->messages.size(), 4u);

    MutableCString id;
    // Starts as the opposite of the expected answer, so the check below shows that getSortColumn
    // wrote it.
    bool descending = true;
    ASSERT_TRUE(f.model->getSortColumn(id, descending));
    EXPECT_EQ(id, CString("name"));
    EXPECT_FALSE(descending);
}

// Without a comparison there is nothing to order by, so descending turns the list around: x b y
// becomes y b x, where sorting by title would have given y x b.
TEST(ListModelTest, SorterWithoutComparisonOnlyReverses) {
    ModelFixture f({"x", "b", "y"});
    auto sorter = adopt(new ListViewSorter(CString("pos"), text("Position"), nullptr));
    f.model->addSorter(sorter.get());
    MutableCString id;
    bool descending = false;
    EXPECT_FALSE(f.model->getSortColumn(id, descending));  // nothing applied yet
    // The sorter is already in the model, but getSortColumn reports a column from the time one has
    // been applied.
    f.model->setSortColumn(CString("pos"), true);
    EXPECT_EQ(titles(*f.model), "y b x");
    String title;
    sorter->toString(title);
    EXPECT_EQ(title.compare(text("Position")), 0);
}

// The clone holds its own items, so a title changed in it does not reach the original. The current
// sorter is the same object in both.
TEST(ListModelTest, CloneCopiesItemsAndSharesTheCurrentSorter) {
    ModelFixture f({"b", "a"});
    f.addSorter("name");
    f.model->removable = true;
    f.model->setSortColumn(CString("name"), false);
    auto copy = adopt(static_cast<ListViewModel*>(f.model->clone()));
    EXPECT_EQ(titles(*copy), "a b");
    EXPECT_NE(copy->getItem(0), f.model->getItem(0));
    EXPECT_EQ(copy->getSorter(), f.model->getSorter());
    EXPECT_TRUE(copy->removable);
    copy->getItem(0)->title = text("z");
    EXPECT_EQ(titles(*f.model), "a b");
}

// A selection of positions, as a view hands it with the delete command.
struct Selection : FakeItemView {
    // Assigned in the body because a constructor cannot initialise a base class member in its own
    // list. rowCount stays 0, which does no harm as the selection is read from selected alone.
    explicit Selection(std::vector<int32> positions) { selected = std::move(positions); }
};

// The selection is out of order and names position 3 twice. Position 0 is disabled and stays,
// while d and b go once each, so the removal must not be misled by positions that shift or repeat.
TEST(ListModelTest, DeleteCommandRemovesEnabledSelectedItems) {
    ModelFixture f({"a", "b", "c", "d"});
    auto selection = adopt(new Selection({3, 1, 0, 3}));
    f.model->getItem(0)->enabled = false;
    CommandMsg remove(CString("Edit"), CString("Delete"));
    // With kCheckOnly the command is merely a question. The model answers false and removes
    // nothing, even when removable is set.
    CommandMsg check(CString("Edit"), CString("Delete"), nullptr, CommandMsg::kCheckOnly);
    CommandMsg other(CString("Edit"), CString("Copy"));

    EXPECT_FALSE(f.model->interpretCommand(remove, ItemIndex(), *selection));  // not removable
    f.model->removable = true;
    EXPECT_FALSE(f.model->interpretCommand(check, ItemIndex(), *selection));
    EXPECT_FALSE(f.model->interpretCommand(other, ItemIndex(), *selection));
    EXPECT_EQ(titles(*f.model), "a b c d");
    EXPECT_TRUE(f.model->interpretCommand(remove, ItemIndex(), *selection));
    EXPECT_EQ(titles(*f.model), "a c");
    // One message for the whole command, although two items were removed.
    EXPECT_EQ(f.recorder->messages, std::vector<std::string>{"changed"});
}

// Removal needs both the model's removable flag and an enabled item. Opening asks for neither, so
// the disabled second item can still be opened.
TEST(ListModelTest, ItemModelAnswers) {
    ModelFixture f({"a", "b"});
    f.model->getItem(1)->enabled = false;
    ItemIndex first = ItemIndex::fromPosition(0);
    ItemIndex second = ItemIndex::fromPosition(1);
    ItemIndex outside = ItemIndex::fromPosition(2);
    EXPECT_EQ(f.model->countItems(), 2);
    EXPECT_FALSE(f.model->canRemoveItem(first));
    f.model->removable = true;
    EXPECT_TRUE(f.model->canRemoveItem(first));
    EXPECT_FALSE(f.model->canRemoveItem(second));
    EXPECT_FALSE(f.model->removeItem(second));
    EXPECT_FALSE(f.model->openItem(outside));
    EXPECT_TRUE(f.model->openItem(second));
    // Focus on a position outside the list still counts as handled and is signalled with a null
    // item.
    EXPECT_TRUE(f.model->onItemFocused(outside));
    EXPECT_TRUE(f.model->onItemFocused(first));
    // getItemAt goes by position; an index made from the object itself finds nothing, even though
    // the item is in the model.
    EXPECT_FALSE(f.model->getItemAt(ItemIndex::fromObject(f.model->getItem(0)->asUnknown())));
    EXPECT_TRUE(f.model->removeItem(first));
    EXPECT_EQ(titles(*f.model), "b");
    // The refused removal and the attempt to open a missing item leave no trace in this list.
    std::vector<std::string> expected = {"itemOpened(b)", "itemFocused(null)", "itemFocused(a)", "changed"};
    EXPECT_EQ(f.recorder->messages, expected);

    ItemStyle style;
    Rect extent;
    // After the removal position 0 holds b, and its single character measures 7 by 14.
    EXPECT_TRUE(f.model->measureCell(extent, first, 0, style));
    EXPECT_EQ(extent, Rect(0, 0, 7, 14));  // the recording metric at size 12
    EXPECT_FALSE(f.model->measureCell(extent, outside, 0, style));
}

// Runs a script method of the model.
Variant call(ListViewModel& model, const char* method, std::initializer_list<Variant> arguments = {},
             bool* handled = nullptr) {
    // Stays empty if the model does not know the method. Pass handled to tell that apart from a
    // method that returns nothing.
    Variant result;
    Message message(CString(method), arguments.begin(), int32(arguments.size()));
    bool answer = model.invokeMethod(result, message);
    if (handled)
        *handled = answer;
    return result;
}

// Positions arriving from a script are forgiving: fractions are cut off, text counts as 0, and an
// insert position past the end appends.
TEST(ListModelTest, ScriptMethodsManageItems) {
    ModelFixture f({"a", "b", "c"});
    String seven = text("seven");
    // Position 7 is beyond the three items, so the new one lands at index 3.
    call(*f.model, "insertItem", {Variant(7), Variant(seven)});
    EXPECT_EQ(titles(*f.model), "a b c seven");
    call(*f.model, "insertItem", {Variant(1), Variant(42)});
    EXPECT_EQ(titles(*f.model), "a 42 b c seven");

    // 1.9 is cut to 1, the position of the item titled 42.
    Variant item = call(*f.model, "getItem", {Variant(1.9)});
    EXPECT_EQ(nativeCast<ListViewItem>(item.objectValue()), f.model->getItem(1));
    String word = text("x");
    item = call(*f.model, "getItem", {Variant(word)});
    EXPECT_EQ(nativeCast<ListViewItem>(item.objectValue()), f.model->getItem(0));
    // A position past the end gives a null object, so a script can test for it.
    EXPECT_EQ(call(*f.model, "getItem", {Variant(9)}).objectValue(), nullptr);

    String fresh = text("new");
    Variant made = call(*f.model, "newItem", {Variant(fresh)});
    auto* newItem = nativeCast<ListViewItem>(made.objectValue());
    ASSERT_NE(newItem, nullptr);
    EXPECT_EQ(f.model->countListItems(), 5);  // not added
    // newItem hands back an item that belongs to no model yet, hence -1. Once added it is the
    // sixth item, at index 5.
    EXPECT_EQ(call(*f.model, "getIndex", {made}).asInt(), -1);
    call(*f.model, "addItem", {made});
    EXPECT_EQ(call(*f.model, "getIndex", {made}).asInt(), 5);
    // removeItem accepts a position or an item. Position 0 takes out a, and the next call takes
    // out the item made above.
    call(*f.model, "removeItem", {Variant(0)});
    call(*f.model, "removeItem", {made});
    EXPECT_EQ(titles(*f.model), "42 b c seven");
    auto stranger = adopt(new ListViewItem(text("stranger")));
    // An item that is not in this model is ignored, and the count stays at 4.
    call(*f.model, "removeItem", {Variant(stranger->asUnknown())});
    EXPECT_EQ(f.model->countListItems(), 4);

    bool handled = false;
    call(*f.model, "removeAll", {}, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(f.model->countListItems(), 0);
    EXPECT_TRUE(f.recorder->messages.empty());  // none of these signals
    // Since the script methods above stay silent, a script has to call changed itself when its
    // edits are complete.
    call(*f.model, "changed");
    EXPECT_EQ(f.recorder->messages, std::vector<std::string>{"changed"});
    call(*f.model, "noSuchMethod", {}, &handled);
    EXPECT_FALSE(handled);
}

// Selection and focus come from the attached view. Without one, the focus item and the itemView
// property are null, yet reading the property still succeeds.
TEST(ListModelTest, ScriptSelectionFocusAndProperties) {
    ModelFixture f({"a", "b", "c", "d"});
    Variant value;
    EXPECT_TRUE(f.model->getProperty(value, CString("itemView")));
    EXPECT_EQ(value.objectValue(), nullptr);
    EXPECT_EQ(call(*f.model, "getFocusItem").objectValue(), nullptr);

    auto view = adopt(new FakeItemView(4));
    // Position 9 lies outside the four items and is dropped; the other two keep the order of the
    // selection, 3 before 1.
    view->selected = {3, 9, 1};
    view->focus = 2;
    f.model->attachView(view->asItemView());
    Variant selected = call(*f.model, "getSelectedItems");
    // The array is borrowed from the variant selected, which has to stay alive while the array is
    // used.
    auto* array = nativeCast<ObjectArray>(selected.objectValue());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->count(), 2);
    EXPECT_EQ(array->at(0), f.model->getItem(3));
    EXPECT_EQ(array->at(1), f.model->getItem(1));
    EXPECT_EQ(nativeCast<ListViewItem>(call(*f.model, "getFocusItem").objectValue()), f.model->getItem(2));

    EXPECT_TRUE(f.model->getProperty(value, CString("itemCount")));
    EXPECT_EQ(value.asInt(), 4);
    EXPECT_TRUE(f.model->getProperty(value, CString("itemView")));
    // Interface pointers to one object can differ by base class, so the objects are compared by
    // identity and not by address.
    EXPECT_TRUE(isSameObject(value.objectValue(), view->asItemView()));
    // With false the model reports its columns without making them, which shows that none exist
    // before the property is read.
    EXPECT_EQ(f.model->getColumns(false), nullptr);
    EXPECT_TRUE(f.model->getProperty(value, CString("columns")));
    EXPECT_NE(f.model->getColumns(false), nullptr);  // made for the property
    EXPECT_FALSE(f.model->getProperty(value, CString("items")));
    // The view is declared after the model and so destroyed before it; it is detached while both
    // still exist.
    f.model->detachView(view->asItemView());
}

// A script call of setColumnAlignment with the column id and the alignment word it passes.
struct AlignmentCase {
    const char* name;
    const char* columnId;
    const char* alignment;
    int32 expected;  // the alignment of column "size"; -1: no info made
};

class ColumnAlignmentTest : public ::testing::TestWithParam<AlignmentCase> {};

// Column 1 is size, and its info is made when an alignment is set for it.
TEST_P(ColumnAlignmentTest, SetsRightOnlyForRight) {
    const AlignmentCase& c = GetParam();
    auto model = makeModel({});
    model->addColumn(100, text("Title"), ListNames::kTitle);
    model->addColumn(50, text("Size"), CString("size"));
    String id = text(c.columnId);
    String alignment = text(c.alignment);
    call(*model, "setColumnAlignment", {Variant(id), Variant(alignment)});
    // false keeps this lookup from making the info itself, so -1 proves that the call left the
    // column alone.
    auto* info = model->getColumnInfo(1, false);
    EXPECT_EQ(info ? info->alignment : -1, c.expected);
}

// The word right is looked for anywhere in the text, with exact case. Align to the right gives 2,
// while Right and centre both give 1. An id must match in full: sizes does not reach the column
// size.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnAlignmentTest,
                         ::testing::Values(AlignmentCase{"Right", "size", "right", 2},
                                           AlignmentCase{"RightAfterOtherWords", "size", "align to the right", 2},
                                           AlignmentCase{"CaseSensitive", "size", "Right", 1},
                                           AlignmentCase{"AnythingElseIsLeft", "size", "centre", 1},
                                           AlignmentCase{"UnknownColumn", "sizes", "right", -1}),
                         [](const auto& info) { return info.param.name; });

// The names and the class id here are what the class records report at run time. They are
// independent of the C++ spelling: the namespace is Host, and the column info goes by
// ListViewModel although it is declared in ListViewModelBase.
TEST(ListModelTest, ClassRecordCarriesTheScriptFace) {
    EXPECT_STREQ(ListViewModel::metaClass.getClassName(), "ListViewModel");
    EXPECT_STREQ(ListViewModel::metaClass.namespaceName, "Host");
    EXPECT_EQ(ListViewModel::metaClass.classID,
              UID(0xE647E233, 0xE915, 0x4A6A, 0x88, 0xD1, 0xC1, 0x1C, 0x8A, 0x2A, 0x02, 0xE7));
    EXPECT_STREQ(ListViewModelBase::ColumnInfo::metaClass.getClassName(), "ListViewModel::ColumnInfo");
    EXPECT_STREQ(ItemModel::BoxedEditInfo::metaClass.getClassName(), "ItemModel::BoxedEditInfo");
}

}  // namespace
}  // namespace Tessaly::Test
