// The neutral item model: the order of its views, item objects by index kind, the popup under
// a cell and the boxed edit info that scripts see.
#include "list_fixtures.h"

#include "tessaly/views/control/boxedgui.h"

#include <gtest/gtest.h>

namespace Tessaly::Test {
namespace {

struct ViewOrderCase {
    const char* name;
    std::vector<std::pair<char, const char*>> messages;  // view ('A', 'B', 'C' never attached), message id
    const char* expected;
};

class ViewOrderTest : public ::testing::TestWithParam<ViewOrderCase> {};

TEST_P(ViewOrderTest, MessagesReorderListedViews) {
    auto model = adopt(new ItemModel);
    AutoPtr<FakeItemView> views[3] = {adopt(new FakeItemView), adopt(new FakeItemView), adopt(new FakeItemView)};
    model->attachView(views[0]->asItemView());
    model->attachView(views[1]->asItemView());
    // notify is called by hand with the view's subject as the sender. The model moves the matching
    // listed view; the subject of C matches none, so that message changes nothing.
    for (const auto& [view, id] : GetParam().messages)
        model->notify(views[view - 'A']->asSubject(), Message(CString(id)));
    std::string order;
    for (IItemView* view : model->getViews())
        for (int32 i = 0; i < 3; i++)
            if (view == views[i]->asItemView())
                order += char('A' + i);
    EXPECT_EQ(order, GetParam().expected);
}

// The removal case focuses B first: "AB" becomes "BA", and the removal message then sends B to the
// end, giving "AB" again. Without that first step B would already be last and the case would prove
// nothing. The view stays listed after viewRemoved; taking it out is left to detachView.
INSTANTIATE_TEST_SUITE_P(Cases, ViewOrderTest,
                         ::testing::Values(ViewOrderCase{"Attached", {}, "AB"},
                                           ViewOrderCase{"FocusedMovesToFront", {{'B', "viewFocused"}}, "BA"},
                                           ViewOrderCase{"RemovedMovesToEnd",
                                                         {{'B', "viewFocused"}, {'B', "viewRemoved"}}, "AB"},
                                           ViewOrderCase{"AttachedMovesToFront", {{'B', "viewAttached"}}, "BA"},
                                           ViewOrderCase{"UnlistedViewIsNotAdded", {{'C', "viewAttached"}}, "AB"},
                                           ViewOrderCase{"OtherMessagesIgnored", {{'B', "changed"}}, "AB"}),
                         [](const auto& info) { return info.param.name; });

// The same view may be listed more than once. Attaching a, b, a and then detaching a leaves b, a:
// the entry at index 0 went, since removing the last one would have left a in front.
TEST(ItemModelTest, DetachRemovesTheFirstEqualEntry) {
    auto model = adopt(new ItemModel);
    auto a = adopt(new FakeItemView);
    auto b = adopt(new FakeItemView);
    model->attachView(a->asItemView());
    model->attachView(b->asItemView());
    model->attachView(a->asItemView());
    model->detachView(a->asItemView());
    ASSERT_EQ(model->getViews().size(), 2u);
    EXPECT_EQ(model->getViews()[0], b->asItemView());
    model->detachView(b->asItemView());
    model->detachView(b->asItemView());  // not listed: nothing
    EXPECT_EQ(model->getViews().size(), 1u);
}

TEST(ItemModelTest, CopyStartsWithoutViews) {
    auto model = makeModel({"a"});
    auto view = adopt(new FakeItemView(1));
    model->attachView(view->asItemView());
    auto copy = adopt(static_cast<ListViewModel*>(model->clone()));
    EXPECT_TRUE(copy->getViews().empty());
    EXPECT_EQ(copy->getFocusItem(), nullptr);
    // view is declared after model and therefore released before it, so it is taken off the list
    // first.
    model->detachView(view->asItemView());
}

// An index of kind 2 refers to its item through this object.
class Reference : public Unknown, public IItemReference {
public:
    // The pointer is stored without a reference of its own, so the item has to outlive this
    // object. The test declares item first, which makes it the last of the two to go.
    explicit Reference(IUnknown* item) : item(item) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemReference)
        return Unknown::queryInterface(iid, object);
    }
    IUnknown* getItem() override { return item; }
    IUnknown* item;
};

TEST(ItemModelTest, ItemObjectByIndexKind) {
    auto model = adopt(new ItemModel);
    auto item = adopt(new ListViewItem(text("a")));
    auto reference = adopt(new Reference(item->asUnknown()));
    // Taken before the lookups, so that the later count shows what getItemObject added. Its result
    // is adopted, which means each call hands the caller one reference: two lookups, two more.
    uint32 before = item->getRetainCount();
    auto direct = adopt(model->getItemObject(ItemIndex::fromObject(item->asUnknown())));
    auto referred = adopt(model->getItemObject(ItemIndex::fromObject(static_cast<IItemReference*>(reference.get()), ItemIndex::kReference)));
    EXPECT_EQ(direct.get(), item->asUnknown());
    EXPECT_EQ(referred.get(), item->asUnknown());
    EXPECT_EQ(item->getRetainCount(), before + 2);
    // This model finds no item for a position or for an empty index. It answers with defaults: a
    // null object, an empty kind, enabled, and a count of 0.
    EXPECT_EQ(model->getItemObject(ItemIndex::fromPosition(0)), nullptr);
    EXPECT_EQ(model->getItemObject(ItemIndex()), nullptr);
    EXPECT_TRUE(model->getItemKind(ItemIndex()).isEmpty());
    EXPECT_TRUE(model->isItemEnabled(ItemIndex()));
    EXPECT_EQ(model->countItems(), 0);
}

// info points at the member cell, so a fixture has to stay where it was built and must not be
// copied.
struct PopupFixture {
    AutoPtr<ItemModel> model = adopt(new ItemModel);
    AutoPtr<TestMenu> menu = adopt(new TestMenu);
    AutoPtr<RecordingTheme> theme = adopt(new RecordingTheme);
    AutoPtr<IView> view = adopt(CreateView(Rect(0, 0, 100, 100)));
    Rect cell{10, 20, 90, 40};
    EditInfo info;
    AutoPtr<ItemModel::BoxedEditInfo> boxed;

    PopupFixture() {
        // The popup record is shared by the tests. Without the reset, a popup from an earlier test
        // would still be counted in this one.
        ResetLastPopup();
        view->setAttribute(kViewTheme, Variant(static_cast<ITheme*>(theme.get())));
        info.view = view.get();
        info.rect = &cell;
        boxed = adopt(new ItemModel::BoxedEditInfo(info));
    }
    // Two answers come back. handled tells whether the model knows the method name, while the
    // returned value is the method's own result. That result is true even when no menu appears, so
    // only the popup count tells whether one did.
    bool doPopup(const Variant& first, const Variant& second, bool* handled = nullptr) {
        Variant result;
        bool answer = model->invokeMethod(result, Message(CString("doPopup"), first, second));
        if (handled)
            *handled = answer;
        return result.asBool();
    }
};

TEST(ItemModelTest, PopupOpensAtTheCellsLowerLeftCorner) {
    PopupFixture f;
    bool handled = false;
    EXPECT_TRUE(f.doPopup(Variant(static_cast<IPopupMenu*>(f.menu.get())), Variant(f.boxed->asUnknown()), &handled));
    EXPECT_TRUE(handled);
    const PopupRecord* popup = GetLastPopup();
    ASSERT_EQ(popup->count, 1);
    EXPECT_EQ(popup->menu, static_cast<IPopupMenu*>(f.menu.get()));
    // The cell is Rect(10, 20, 90, 40): its left edge 10 gives x and its bottom edge 40 gives y.
    EXPECT_EQ(popup->placement.x, 10);
    EXPECT_EQ(popup->placement.y, 40);
    EXPECT_EQ(popup->placement.bounds, Rect(0xFFF000, 0xFFF000, -0xFFF000, -0xFFF000));
    EXPECT_EQ(popup->placement.view, f.view.get());
    EXPECT_EQ(popup->placement.maxWidth, 0xFFF000);
    EXPECT_EQ(popup->presentation, CString("TreeMenu"));
    EXPECT_TRUE(isSameObject(popup->theme, static_cast<ITheme*>(f.theme.get())));
    EXPECT_EQ(popup->behavior, 0);
}

// Three bad argument pairs are tried: an object that is no boxed edit info, an object that is no
// menu, and an empty second argument. Each is still answered with true.
TEST(ItemModelTest, PopupWithoutMenuOrEditInfoShowsNothing) {
    PopupFixture f;
    auto notBoxed = adopt(new ListViewItem);
    EXPECT_TRUE(f.doPopup(Variant(static_cast<IPopupMenu*>(f.menu.get())), Variant(notBoxed->asUnknown())));
    EXPECT_TRUE(f.doPopup(Variant(notBoxed->asUnknown()), Variant(f.boxed->asUnknown())));
    EXPECT_TRUE(f.doPopup(Variant(static_cast<IPopupMenu*>(f.menu.get())), Variant()));
    EXPECT_EQ(GetLastPopup()->count, 0);
    Variant result;
    EXPECT_FALSE(f.model->invokeMethod(result, Message(CString("popup"))));
}

TEST(ItemModelTest, BoxedEditInfoProperties) {
    PopupFixture f;
    MouseEvent press(MouseEvent::kMouseDown, Point(12, 25), kLeftButton | kShift);
    f.boxed->info.editEvent = &press;
    Variant value;
    ASSERT_TRUE(f.boxed->getProperty(value, CString("view")));
    EXPECT_EQ(value.objectValue(), f.view.get());
    ASSERT_TRUE(f.boxed->getProperty(value, CString("rect")));
    auto* rect = nativeCast<Boxed::Rect>(value.objectValue());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->value, f.cell);
    ASSERT_TRUE(f.boxed->getProperty(value, CString("editEvent")));
    auto* event = nativeCast<Boxed::MouseEvent>(value.objectValue());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->event.where, Point(12, 25));
    EXPECT_EQ(event->event.keys, uint32(kLeftButton | kShift));

    KeyEvent key;
    f.boxed->info.editEvent = &key;
    // The 7 shows whether the call wrote anything. For a key event the property is still known, so
    // the answer is true, but the value is left as it was.
    Variant untouched(int32(7));
    EXPECT_TRUE(f.boxed->getProperty(untouched, CString("editEvent")));
    EXPECT_EQ(untouched.asInt(), 7);
    EXPECT_FALSE(f.boxed->getProperty(value, CString("event")));
    EXPECT_FALSE(f.boxed->setProperty(CString("rect"), Variant(1)));
}

class CountingCallback : public ItemCallback {
public:
    explicit CountingCallback(std::vector<int32>& applied) : applied(applied) {}
    void apply(const ItemIndex& index) override { applied.push_back(index.getPosition()); }
    std::vector<int32>& applied;
};

TEST(ItemModelTest, SwipeVisitsThePressedItemAtOnceAndDropsTheCallbackAfterwards) {
    std::vector<int32> applied;
    auto view = adopt(new FakeItemView(6));
    auto callback = adopt(new CountingCallback(applied));
    MouseEvent press(MouseEvent::kMouseDown, FakeItemView::rowPoint(4), kLeftButton);
    EXPECT_TRUE(ItemModel::startItemSwipe(view->asItemView(), press, callback));
    EXPECT_EQ(applied, std::vector<int32>{4});
    view->moveTo(FakeItemView::rowPoint(2));
    // The swipe from row 4 to row 2 applies the callback to the whole span from top to bottom: 2,
    // 3, 4. Row 4 is visited a second time, so a callback has to tolerate repeats.
    EXPECT_EQ(applied, (std::vector<int32>{4, 2, 3, 4}));
    EXPECT_EQ(callback->getRetainCount(), 2u);  // the handler's
    // The view's tracking pointer is what keeps the handler alive. Clearing it destroys the
    // handler, which lets go of the callback and leaves the test's own reference.
    view->tracking = nullptr;
    EXPECT_EQ(callback->getRetainCount(), 1u);

    auto plain = adopt(CreateView(Rect()));
    EXPECT_FALSE(ItemModel::startItemSwipe(plain.get(), press, callback));
    EXPECT_EQ(callback->getRetainCount(), 1u);
}

}  // namespace
}  // namespace Tessaly::Test
