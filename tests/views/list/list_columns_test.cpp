// Columns of the list models: how each column type draws and edits its cells, the column list
// and its infos, the views' messages and the selection kept while no view shows the model.
#include "list_fixtures.h"

#include <gtest/gtest.h>

namespace Tessaly::Test {
namespace {

struct CellFixture {
    AutoPtr<ListViewModel> model = makeModel({"First", "Second"});
    AutoPtr<FakeItemView> view = adopt(new FakeItemView(2));
    AutoPtr<IRecordingPort> port = adopt(CreateRecordingPort(1));
    AutoPtr<RecordingTheme> theme = adopt(new RecordingTheme);
    // An area 100 wide and 20 high around the centre (50, 30); the centred rectangles expected
    // below follow from it.
    Rect cell{0, 20, 100, 40};
    Font font;
    Color textColor{200, 200, 200};
    Color backColor{0, 0, 0};
    ItemStyle style;
    DrawInfo info;

    CellFixture() {
        view->setAttribute(kViewTheme, Variant(static_cast<ITheme*>(theme.get())));
        style.font = &font;
        style.textColor = &textColor;
        style.backColor = &backColor;
        info.view = view->asView();
        info.port = port.get();
        info.rect = &cell;
        info.style = &style;
        model->attachView(view->asItemView());
    }
    // The destructor body runs before the members are released, so the view comes off the list
    // while both it and the model still exist.
    ~CellFixture() { model->detachView(view->asItemView()); }

    ListViewItem& item(int32 position) { return *model->getItem(position); }
    bool draw(int32 position, int32 column) { return model->drawCell(ItemIndex::fromPosition(position), column, info); }
};

TEST(ListColumnsTest, WithoutColumnListColumnZeroIsTheTitle) {
    CellFixture f;
    IColumnHeaderList* none = nullptr;
    // Asking with false does not create a list, so the model still has none when the cells below
    // are drawn.
    EXPECT_EQ(f.model->getColumns(false), none);
    EXPECT_TRUE(f.draw(1, 0));
    ASSERT_EQ(f.port->countCalls(), 1);
    EXPECT_EQ(f.port->getCall(0)->text.compare(text("Second")), 0);
    EXPECT_EQ(f.port->getCall(0)->alignment, kAlignLeft | kAlignVCenter);
    EXPECT_FALSE(f.draw(1, 1));  // a detail with the empty id: none
    EXPECT_EQ(f.port->countCalls(), 1);
    auto headers = adopt(CreateColumnHeaderList());
    EXPECT_FALSE(f.model->getColumnHeaders(*headers));
    EXPECT_FALSE(f.draw(2, 0));  // no item
}

TEST(ListColumnsTest, ColumnTypesByExactId) {
    CellFixture f;
    // Only the four exact lower case names are special. "Title" differs in case and "" matches
    // none of them, so both get type 4, like "size". The id itself is handed back unchanged for
    // each column.
    const char* ids[] = {"icon", "title", "check", "edit", "Title", "", "size"};
    int32 types[] = {0, 1, 2, 3, 4, 4, 4};
    for (const char* id : ids)
        f.model->addColumn(10, text(id), CString(id));
    for (int32 column = 0; column < 7; column++) {
        MutableCString id;
        EXPECT_EQ(f.model->getColumnType(id, column), types[column]) << ids[column];
        EXPECT_EQ(id, CString(ids[column]));
    }
    auto headers = adopt(CreateColumnHeaderList());
    ASSERT_TRUE(f.model->getColumnHeaders(*headers));
    EXPECT_EQ(headers->count(), 7);
    EXPECT_EQ(*headers->getColumnID(6), CString("size"));
}

TEST(ListColumnsTest, CheckColumnDrawsTheMarkCentredAndDimmedWhenDisabled) {
    CellFixture f;
    f.model->addColumn(100, text("Check"), ListNames::kCheck);
    f.item(0).checked = true;
    EXPECT_TRUE(f.draw(0, 0));
    f.item(0).enabled = false;
    EXPECT_TRUE(f.draw(0, 0));
    ASSERT_EQ(f.theme->calls.size(), 2u);
    // The mark is 12 by 12 and centred on (50, 30), giving 44 to 56 across and 24 to 36 down.
    EXPECT_EQ(f.theme->calls[0].rect, Rect(44, 24, 56, 36));
    EXPECT_EQ(f.theme->calls[0].part, IThemePainter::kCheckBoxChecked);
    EXPECT_EQ(f.theme->calls[0].state, IThemePainter::kStateNormal);
    EXPECT_EQ(f.theme->calls[1].state, IThemePainter::kStateDisabled);
}

TEST(ListColumnsTest, IconColumnDrawsTheIconWhenThereIsOne) {
    CellFixture f;
    f.model->addColumn(20, String(), ListNames::kIcon);
    auto icon = adopt(CreateImage(16, 16));
    f.item(1).setIcon(icon.get());
    f.item(1).enabled = false;
    EXPECT_TRUE(f.draw(0, 0));  // no icon: nothing, still answered
    EXPECT_TRUE(f.draw(1, 0));
    // Only item 1 reaches the theme. Being disabled, it is drawn with the same image at opacity
    // 0.4.
    ASSERT_EQ(f.theme->calls.size(), 1u);
    EXPECT_EQ(f.theme->calls[0].image, icon.get());
    EXPECT_FLOAT_EQ(f.theme->calls[0].opacity, 0.4f);
}

TEST(ListColumnsTest, TitleWithSubtitleDrawsTwoLines) {
    CellFixture f;
    f.model->showSubtitle = true;
    String subtitle = text("below");
    f.item(0).getDetails().setAttribute(ListNames::kSubtitle, Variant(subtitle));
    f.item(1).getDetails().setAttribute(ListNames::kSubtitle, Variant(5));  // no string: no subtitle
    EXPECT_TRUE(f.draw(0, 0));
    EXPECT_TRUE(f.draw(1, 0));
    ASSERT_EQ(f.port->countCalls(), 3);
    // The centre of the cell is at 30, so the block starts at 30 - 18 = 12 and runs past the cell
    // above and below. The title takes its upper 18, down to 30.
    EXPECT_EQ(f.port->getCall(0)->rect, Rect(0, 12, 100, 30));  // a block of 36 over a cell of 20
    EXPECT_EQ(f.port->getCall(1)->text.compare(subtitle), 0);
    EXPECT_EQ(f.port->getCall(2)->text.compare(text("Second")), 0);
}

TEST(ListColumnsTest, EditColumnFillsAndCentresTheFramedIcon) {
    CellFixture f;
    f.model->addColumn(100, String(), ListNames::kEdit);
    auto style = adopt(CreateVisualStyle(CString("List")));
    auto icon = adopt(new FramedImage(10, 6, {"normal", "normalOn"}));
    style->setColor(CString("itemSelectBackColor"), Color(1, 2, 3, 4));
    style->setImage(CString("itemSelectIcon"), icon.get());
    f.view->setVisualStyle(style.get());
    f.item(0).checked = true;
    EXPECT_TRUE(f.draw(0, 0));
    // The fill comes first so that the icon lies on top of it. The icon keeps its size of 10 by 6
    // and is centred on (50, 30): 50 - 5 = 45 and 30 - 3 = 27.
    ASSERT_EQ(f.port->countCalls(), 2);
    EXPECT_EQ(f.port->getCall(0)->kind, GraphicsCall::kFillRect);
    EXPECT_EQ(f.port->getCall(0)->color, Color(1, 2, 3, 4));
    EXPECT_EQ(f.port->getCall(1)->kind, GraphicsCall::kDrawImage);
    EXPECT_EQ(f.port->getCall(1)->source, Rect(0, 0, 10, 6));
    EXPECT_EQ(f.port->getCall(1)->rect, Rect(45, 27, 55, 33));
    // Drawing picks the frame by setting it on the image itself, which then keeps it: index 1 is
    // "normalOn", for a checked item. Cells share the image, so the frame has to be set again for
    // each draw, as the unchecked item below shows.
    EXPECT_EQ(icon->current, 1);

    // Transparent background: no fill; unchecked: the frame "normal".
    style->setColor(CString("itemSelectBackColor"), Color(9, 9, 9, 0));
    f.port->clearCalls();
    EXPECT_TRUE(f.draw(1, 0));
    ASSERT_EQ(f.port->countCalls(), 1);
    EXPECT_EQ(icon->current, 0);
}

TEST(ListColumnsTest, DetailColumnsUseTheColumnAlignment) {
    CellFixture f;
    f.model->addColumn(100, text("Size"), CString("size"));
    String size = text("12 kB");
    f.item(0).getDetails().setAttribute(CString("size"), Variant(size));
    EXPECT_TRUE(f.draw(0, 0));
    // Asking again with false gives the same object, so the info is kept with its column and not
    // made anew. A change through the pointer is therefore seen by the next draw, without telling
    // the model.
    ListViewModelBase::ColumnInfo* info = f.model->getColumnInfo(0, true);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(f.model->getColumnInfo(0, false), info);
    info->alignment = kItemAlignRight;
    EXPECT_TRUE(f.draw(0, 0));
    EXPECT_FALSE(f.draw(1, 0));  // no such detail
    ASSERT_EQ(f.port->countCalls(), 2);
    EXPECT_EQ(f.port->getCall(0)->alignment, kAlignLeft | kAlignVCenter);
    EXPECT_EQ(f.port->getCall(1)->alignment, kAlignRight | kAlignVCenter);
    EXPECT_EQ(f.model->getColumnInfo(5, true), nullptr);  // the list refuses data outside it
}

// Unlike a check column, the edit column changes the mark without a signal; the observer is there
// to prove the silence. The view is still told to redraw the row.
TEST(ListColumnsTest, EditMarkWithoutMouseTogglesSilently) {
    CellFixture f;
    f.model->addColumn(20, String(), ListNames::kEdit);
    auto recorder = adopt(new MessageRecorder);
    f.model->addObserver(recorder.get());
    KeyEvent key;
    EditInfo edit;
    edit.view = f.view->asView();
    edit.rect = &f.cell;
    edit.editEvent = &key;
    EXPECT_TRUE(f.model->editCell(ItemIndex::fromPosition(1), 0, edit));
    EXPECT_TRUE(f.item(1).checked);
    EXPECT_EQ(f.view->invalidated, std::vector<int32>{1});
    EXPECT_TRUE(f.model->editCell(ItemIndex::fromPosition(5), 0, edit));  // no item: still true
    EXPECT_TRUE(recorder->messages.empty());
    f.model->removeObserver(recorder.get());
}

TEST(ListColumnsTest, EditMarkSwipeMarksTheRowsInTheSpannedRectangle) {
    CellFixture f;
    f.view->rowCount = 2;
    f.model->addColumn(20, String(), ListNames::kEdit);
    MouseEvent press(MouseEvent::kMouseDown, FakeItemView::rowPoint(0), kLeftButton);
    EditInfo edit;
    edit.view = f.view->asView();
    edit.rect = &f.cell;
    edit.editEvent = &press;
    EXPECT_TRUE(f.model->editCell(ItemIndex::fromPosition(0), 0, edit));
    EXPECT_EQ(checkMarks(*f.model), "10");
    ASSERT_EQ(f.view->visitedRects.size(), 1u);
    EXPECT_EQ(f.view->visitedRects[0], Rect(10, 10, 11, 11));
    f.view->moveTo(Point(4, 30));
    // The rectangle spans the press point (10, 10) and the current point (4, 30), whichever way
    // the mouse went. Right and bottom lie one past the larger values, at 11 and 31, so that even
    // a press without a move covers one pixel and finds its row.
    EXPECT_EQ(f.view->visitedRects[1], Rect(4, 10, 11, 31));
    EXPECT_EQ(checkMarks(*f.model), "11");
}

TEST(ListColumnsTest, EditingTitleOrDetailSignalsEditItemCell) {
    CellFixture f;
    f.model->addColumn(100, text("Title"), ListNames::kTitle);
    f.model->addColumn(100, text("Size"), CString("size"));
    struct Recorder : MessageRecorder {
        Rect rect;
        // The box carries a pointer to a rectangle, so the value is copied while the message is
        // being delivered. The box is argument 2, after the item and the column id.
        void notify(ISubject* subject, const IMessage& message) override {
            MessageRecorder::notify(subject, message);
            auto* boxed = nativeCast<ItemModel::BoxedEditInfo>(message.getArg(2).objectValue());
            if (boxed && boxed->info.rect)
                rect = *boxed->info.rect;
        }
    };
    auto recorder = adopt(new Recorder);
    f.model->addObserver(recorder.get());
    EditInfo edit;
    edit.view = f.view->asView();
    edit.rect = &f.cell;
    // The answer is false even where the signal goes out, so it does not tell whether observers
    // were asked. Position 4 has no item and sends nothing, which leaves two messages.
    EXPECT_FALSE(f.model->editCell(ItemIndex::fromPosition(0), 0, edit));
    EXPECT_FALSE(f.model->editCell(ItemIndex::fromPosition(1), 1, edit));
    EXPECT_FALSE(f.model->editCell(ItemIndex::fromPosition(4), 1, edit));
    std::vector<std::string> expected = {"editItemCell(First,title,object)", "editItemCell(Second,size,object)"};
    EXPECT_EQ(recorder->messages, expected);
    EXPECT_EQ(recorder->rect, f.cell);
    f.model->removeObserver(recorder.get());
}

TEST(ListColumnsTest, ViewsHearColumnsViewTypeAndRedraw) {
    CellFixture f;
    auto second = adopt(new FakeItemView(2, Rect(0, 0, 50, 60)));
    f.model->attachView(second->asItemView());
    f.model->updateColumns();
    f.model->setViewType(3);
    f.model->invalidate();
    // Three calls go to the views, but each view hears just one message: the view type and the
    // redraw reach it in other ways. The redraw covers each view's own whole area, 50 by 60 for
    // the second.
    EXPECT_EQ(f.view->notified, std::vector<std::string>{"updateColumns"});
    EXPECT_EQ(second->notified, std::vector<std::string>{"updateColumns"});
    EXPECT_EQ(f.model->getViewType(), 3);
    EXPECT_EQ(second->viewType, 3);
    EXPECT_EQ(second->invalidatedRects, std::vector<Rect>{Rect(0, 0, 50, 60)});
    EXPECT_EQ(f.view->invalidatedRects, std::vector<Rect>{Rect(0, 0, 200, 400)});
    // The fixture detaches only its own view, and second is released before the fixture is.
    f.model->detachView(second->asItemView());
}

TEST(ListColumnsTest, SelectionChangedIsPassedOn) {
    CellFixture f;
    auto recorder = adopt(new MessageRecorder);
    f.model->addObserver(recorder.get());
    // The model repeats a view's selection signal to its own observers, but does not pass on the
    // one about column rectangles.
    f.model->notify(f.view->asSubject(), Message(Signals::kSelectionChanged));
    f.model->notify(f.view->asSubject(), Message(Signals::kColumnRectsChanged));
    EXPECT_EQ(recorder->messages, std::vector<std::string>{"selectionChanged"});
    f.model->removeObserver(recorder.get());
}

TEST(ListColumnsTest, KeptSelectionFindsTheItemAfterRemovals) {
    auto model = makeModel({"a", "b", "c", "d"});
    model->keepSelection = true;
    auto view = adopt(new FakeItemView(4));
    model->attachView(view->asItemView());
    view->selected = {3};
    // The view goes: its removal message comes while it is still attached.
    model->notify(view->asSubject(), Message(Signals::kViewRemoved));
    // The selection has to be read before this step, while the view is still listed; that is why
    // the removal message goes first.
    model->detachView(view->asItemView());
    // What is remembered is the item, not its position: "d" was at 3 and moves to 2 once "a" is
    // gone, and there the next view gets its focus and selection.
    model->removeListItem(model->getItem(0));
    auto next = adopt(new FakeItemView(3));
    model->attachView(next->asItemView());
    model->notify(next->asSubject(), Message(Signals::kViewAttached));
    EXPECT_EQ(next->focus, 2);
    EXPECT_EQ(next->selected, std::vector<int32>{2});
    // Remembered once only.
    auto third = adopt(new FakeItemView(3));
    model->notify(third->asSubject(), Message(Signals::kViewAttached));
    EXPECT_EQ(third->focus, -1);
    model->detachView(next->asItemView());
}

// Focus leaves the order alone here, unlike in the neutral item model, where viewFocused moves a
// view to the front. The message viewAttached still does so, which makes b the first view at the
// end.
TEST(ListColumnsTest, ListModelsDoNotReorderOnFocus) {
    auto model = makeModel({"a"});
    auto a = adopt(new FakeItemView(1));
    auto b = adopt(new FakeItemView(1));
    model->attachView(a->asItemView());
    model->attachView(b->asItemView());
    model->notify(b->asSubject(), Message(Signals::kViewFocused));
    EXPECT_EQ(model->getFirstView(), a->asItemView());
    model->notify(b->asSubject(), Message(Signals::kViewAttached));
    EXPECT_EQ(model->getFirstView(), b->asItemView());
    model->detachView(a->asItemView());
    model->detachView(b->asItemView());
}

}  // namespace
}  // namespace Tessaly::Test
