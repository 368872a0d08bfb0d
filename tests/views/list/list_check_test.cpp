// Check columns of the list model: plain clicks and swipes, modifier clicks, direct checking
// and edits without a mouse, with what the model signals and which rows it invalidates.
#include "list_fixtures.h"

#include <gtest/gtest.h>

namespace Tessaly::Test {
namespace {

// A model of five items in one "check" column, shown by two views.
struct CheckFixture {
    AutoPtr<ListViewModel> model = makeModel({"a", "b", "c", "d", "e"});
    AutoPtr<FakeItemView> view = adopt(new FakeItemView(5));
    AutoPtr<FakeItemView> other = adopt(new FakeItemView(5));
    AutoPtr<MessageRecorder> recorder = adopt(new MessageRecorder);
    Rect cell{0, 0, 20, 20};

    CheckFixture() {
        model->addColumn(20, text("Check"), ListNames::kCheck);
        model->attachView(view.get());
        model->attachView(other.get());
        model->addObserver(recorder.get());
    }
    ~CheckFixture() {
        // One test releases the model itself, after removing the recorder, so the pointer may be
        // null here.
        if (model)
            model->removeObserver(recorder.get());
    }

    // Character i of each string stands for item i, so both need five characters. The fields are
    // written directly, without signals or invalidation, so the records hold only what the clicks
    // cause.
    void set(const char* marks, const char* enabled = "11111") {
        for (int32 i = 0; i < 5; i++) {
            model->getItem(i)->checked = marks[i] == '1';
            model->getItem(i)->enabled = enabled[i] == '1';
        }
    }
    // A press into the check cell of row with the key word keys.
    bool click(int32 row, uint32 keys) {
        // press and info live only until this function returns, while a swipe goes on through the
        // handler left in the view. Later moves must not rely on either.
        MouseEvent press(MouseEvent::kMouseDown, FakeItemView::rowPoint(row), kLeftButton | keys);
        EditInfo info;
        info.view = view->asView();
        info.rect = &cell;
        info.editEvent = &press;
        return model->editCell(ItemIndex::fromPosition(row), 0, info);
    }
};

struct ClickCase {
    const char* name;
    const char* before;
    const char* enabled;
    int32 row;
    uint32 keys;
    bool answer;
    const char* after;
    std::vector<std::string> messages;
    std::vector<int32> invalidated;  // in each view
    std::vector<std::pair<int32, bool>> selectCalls;
};

class CheckClickTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(CheckClickTest, MarksSignalsAndInvalidates) {
    const ClickCase& c = GetParam();
    CheckFixture f;
    f.set(c.before, c.enabled);
    EXPECT_EQ(f.click(c.row, c.keys), c.answer);
    EXPECT_EQ(checkMarks(*f.model), c.after);
    EXPECT_EQ(f.recorder->messages, c.messages);
    EXPECT_EQ(f.view->invalidated, c.invalidated);
    EXPECT_EQ(f.other->invalidated, c.invalidated);
    EXPECT_EQ(f.view->selectCalls, c.selectCalls);
    EXPECT_FALSE(f.other->tracking);
}

// Option gives the enabled rows the opposite of the clicked row's mark: row 2 of 10100 is checked,
// so rows 0 and 2 are cleared and just these two are redrawn. Command on a checked row clears the
// rest as well; on an unchecked row it leaves that one alone marked, so 10010 clicked at row 1
// becomes 01000. Disabled rows keep their marks in both. With both keys Option wins, which also
// shows in the missing select call. However many rows change, one itemChecked with null is sent.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckClickTest,
    ::testing::Values(
        ClickCase{"OptionChecksAll", "00000", "11111", 2, kOption, true, "11111", {"itemChecked(null)"},
                  {0, 1, 2, 3, 4}, {}},
        ClickCase{"OptionClearsAllWhenClickedIsChecked", "10100", "11111", 2, kOption, true, "00000",
                  {"itemChecked(null)"}, {0, 2}, {}},
        ClickCase{"OptionSkipsDisabled", "00000", "10101", 2, kOption, true, "10101", {"itemChecked(null)"},
                  {0, 2, 4}, {}},
        ClickCase{"OptionBeforeCommand", "00000", "11111", 0, kOption | kCommand, true, "11111",
                  {"itemChecked(null)"}, {0, 1, 2, 3, 4}, {}},
        ClickCase{"CommandOnCheckedClearsAll", "10010", "11111", 3, kCommand, true, "00000",
                  {"itemChecked(null)"}, {0, 3}, {{3, true}}},
        ClickCase{"CommandOnUncheckedLeavesOnlyIt", "10010", "11111", 1, kCommand, true, "01000",
                  {"itemChecked(null)"}, {0, 1, 3}, {{1, true}}},
        ClickCase{"CommandKeepsDisabledMarks", "10010", "01111", 1, kCommand, true, "11000",
                  {"itemChecked(null)"}, {1, 3}, {{1, true}}},
        ClickCase{"DisabledRefusesTheClick", "00000", "11011", 2, kOption, false, "00000", {}, {}, {}},
        ClickCase{"RowWithoutItem", "00000", "11111", 7, 0, false, "00000", {}, {}, {}}),
    [](const auto& info) { return info.param.name; });

// Pressing sets row 4, and moving to row 1 adds rows 1, 2 and 3 from top to bottom, hence the
// order e, b, c, d in the messages. Row 4 lies in that span too but already has its mark, so it
// sends nothing more.
TEST(ListCheckTest, SwipeMarksTheRowsPassedOnce) {
    CheckFixture f;
    EXPECT_TRUE(f.click(4, 0));
    ASSERT_TRUE(f.view->tracking);
    EXPECT_EQ(checkMarks(*f.model), "00001");  // the pressed row at once
    f.view->moveTo(FakeItemView::rowPoint(1));
    EXPECT_EQ(checkMarks(*f.model), "01111");
    f.view->moveTo(FakeItemView::rowPoint(3));  // back: marks stay
    f.view->moveTo(Point(10, 500));               // below the rows: nothing found
    EXPECT_EQ(checkMarks(*f.model), "01111");
    std::vector<std::string> expected = {"itemChecked(e)", "itemModified(4)", "itemChecked(b)", "itemModified(1)",
                                         "itemChecked(c)", "itemModified(2)", "itemChecked(d)", "itemModified(3)"};
    EXPECT_EQ(f.recorder->messages, expected);
}

// The pressed row decides the mark for the whole swipe, the opposite of its own: row 0 was
// checked, so the rows passed are cleared, and row 4, already clear, stays so.
TEST(ListCheckTest, SwipeFromACheckedRowClears) {
    CheckFixture f;
    f.set("11110");
    f.click(0, 0);
    f.view->moveTo(FakeItemView::rowPoint(4));
    EXPECT_EQ(checkMarks(*f.model), "00000");
}

// A swipe leaves disabled items alone, as every click does.
TEST(ListCheckTest, SwipeSkipsDisabledItems) {
    CheckFixture f;
    f.set("01000", "11011");
    f.click(0, 0);
    f.view->moveTo(FakeItemView::rowPoint(4));
    EXPECT_EQ(checkMarks(*f.model), "11011");
    for (const std::string& message : f.recorder->messages)
        EXPECT_NE(message, "itemChecked(c)");
    f.set("00100", "11011");
    f.recorder->messages.clear();
    f.click(4, 0);
    f.view->moveTo(FakeItemView::rowPoint(0));
    EXPECT_EQ(checkMarks(*f.model), "11111");  // c stays checked, as it was
    // Four rows change, with itemChecked and itemModified for each, which makes 8. The disabled
    // row adds none.
    EXPECT_EQ(f.recorder->messages.size(), 8u);
}

TEST(ListCheckTest, SwipeOutlivesTheCallersReferences) {
    CheckFixture f;
    f.click(0, 0);
    AutoPtr<IMouseHandler> handler = f.view->tracking;
    f.model->detachView(f.view.get());
    f.model->detachView(f.other.get());
    f.model->removeObserver(f.recorder.get());
    // This plain pointer holds no reference. It stays valid because the handler keeps the model
    // alive, and it has to be fetched before f.model is cleared.
    ListViewModel* model = f.model.get();
    f.model = nullptr;  // the press still holds the model
    EXPECT_TRUE(f.view->moveTo(FakeItemView::rowPoint(2)));
    EXPECT_EQ(checkMarks(*model), "11100");
}

TEST(ListCheckTest, DirectCheckAndEditsWithoutMouseToggleAtOnce) {
    CheckFixture f;
    f.model->directCheck = true;
    // directCheck comes before the modifier keys: Option would otherwise set all five rows, yet
    // only row 2 changes and no handler is left for a swipe.
    EXPECT_TRUE(f.click(2, kOption));
    EXPECT_EQ(checkMarks(*f.model), "00100");
    EXPECT_FALSE(f.view->tracking);

    f.model->directCheck = false;
    // A key event starts no swipe, so the mark is toggled at once even with directCheck off, and
    // this second toggle clears row 2 again. Both ways send the same pair of messages.
    KeyEvent key(KeyEvent::kKeyDown, 32);
    EditInfo info;
    info.view = f.view->asView();
    info.rect = &f.cell;
    info.editEvent = &key;
    EXPECT_TRUE(f.model->editCell(ItemIndex::fromPosition(2), 0, info));
    EXPECT_EQ(checkMarks(*f.model), "00000");
    std::vector<std::string> expected = {"itemChecked(c)", "itemModified(2)", "itemChecked(c)", "itemModified(2)"};
    EXPECT_EQ(f.recorder->messages, expected);
}

// The press is otherwise a plain left click on an existing item, so the refusal comes from the
// view, which is no item view.
TEST(ListCheckTest, ClickWithoutItemViewIsRefused) {
    CheckFixture f;
    auto plain = adopt(CreateView(Rect(0, 0, 10, 10)));
    MouseEvent press(MouseEvent::kMouseDown, Point(1, 1), kLeftButton);
    EditInfo info;
    info.view = plain.get();
    info.editEvent = &press;
    EXPECT_FALSE(f.model->editCell(ItemIndex::fromPosition(0), 0, info));
    EXPECT_EQ(checkMarks(*f.model), "00000");
}

}  // namespace
}  // namespace Tessaly::Test
