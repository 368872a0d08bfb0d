// The list view: one folder's items read lazily, rows on the recording port, keyboard, taps,
// drag scrolling with inertia; the skin's styles drawn against golden images.
#include "quorix/gui/graphics.h"
#include "quorix/gui/listview.h"
#include "quorix/gui/skin.h"
#include "quorix/gui/treeview.h"
#include "quorix/object/url.h"
#include "golden_image.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace list_view_test {

using namespace Quorix;

// An item of the test model is simply one of these objects. A node owns its children, so a whole
// tree lives as long as its root is held.
class ListTestNode : public Unknown {
public:
    explicit ListTestNode(std::string name) : name(std::move(name)) {}
    std::string name;
    std::vector<AutoPtr<ListTestNode>> children;
    // The returned pointer is borrowed: the child belongs to this node and is gone once it is
    // erased from children, unless someone else holds it. Adding more children does not move it,
    // because the vector stores pointers.
    ListTestNode* add(const std::string& childName) {
        children.push_back(adopt(new ListTestNode(childName)));
        return children.back().get();
    }
};

// Gives null for an index of another kind, which the callers below check. The cast itself is
// unchecked, so each object given to the model or set as a folder has to be a ListTestNode.
ListTestNode* listNodeOf(const ItemIndex& index) {
    return index.kind == ItemIndex::kObject ? static_cast<ListTestNode*>(index.object) : nullptr;
}

// Counts its sub-item requests, records focus and opens.
class ListTestModel : public Unknown, public IItemModel {
public:
    int32 subItemRequests = 0;
    std::vector<std::string> focused;
    std::vector<std::string> opened;

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        // Only the model interface is answered here; other ids go on to the base class.
        QUORIX_QUERY_INTERFACE(iid, object, IItemModel)
        return Unknown::queryInterface(iid, object);
    }
    void attachView(IItemView*) override {}
    void detachView(IItemView*) override {}
    // The model reports no items and no root of its own. The rows come solely from getSubItems()
    // for the folder that the test sets on the view.
    int32 countItems() override { return 0; }
    bool getRootItem(ItemIndex&) override { return false; }
    // A node counts as a folder only while it has children, so an empty one is a plain item.
    bool isItemFolder(const ItemIndex& index) override { return listNodeOf(index) && !listNodeOf(index)->children.empty(); }
    bool canExpandItem(const ItemIndex&) override { return false; }
    bool canAutoExpandItem(const ItemIndex&) override { return false; }
    bool canSelectItem(const ItemIndex&) override { return true; }
    bool getSubItems(IUnknown* container, const ItemIndex& index) override {
        // Counted before the checks, so a request that is then refused counts too. The tests use
        // this number to see when the view reads its folder.
        subItemRequests++;
        // The model does not return a list; it asks the container for its collector side and adds
        // the children to it in order. Without a collector or a node it adds nothing and returns
        // false.
        auto collector = queryBorrowed<IItemCollector>(container);
        if (!collector || !listNodeOf(index))
            return false;
        for (auto& child : listNodeOf(index)->children)
            collector->addItem(child.get());
        return true;
    }
    IUnknown* getParentItem(const ItemIndex&) override { return nullptr; }
    bool getItemTitle(String& title, const ItemIndex& index) override {
        if (!listNodeOf(index))
            return false;
        title = String::fromUTF8(listNodeOf(index)->name.c_str());
        return true;
    }
    bool getItemTooltip(String&, const ItemIndex&, int32) override { return false; }
    // No item has an icon, yet the drawing test expects the titles to start after the icon's
    // space, so the layout does not depend on one being there.
    IImage* getItemIcon(const ItemIndex&) override { return nullptr; }
    IUnknown* getItemSecondImage(const ItemIndex&) override { return nullptr; }
    bool getCellValue(Variant&, const ItemIndex&, int32) override { return false; }
    bool isItemEnabled(const ItemIndex&) override { return true; }
    bool onItemFocused(const ItemIndex& index) override {
        // An index that is no node is logged as "-", so an unexpected call still shows up in the
        // list.
        focused.push_back(listNodeOf(index) ? listNodeOf(index)->name : std::string("-"));
        return true;
    }
    bool openItem(const ItemIndex& index) override {
        opened.push_back(listNodeOf(index) ? listNodeOf(index)->name : std::string("-"));
        return true;
    }
    bool canRemoveItem(const ItemIndex&) override { return false; }
    bool removeItem(const ItemIndex&) override { return false; }
    bool canInsertData(const ItemIndex&, IUnknown*) override { return false; }
    bool insertData(const ItemIndex&, IUnknown*) override { return false; }
    bool editCell(const ItemIndex&, int32, const EditInfo&) override { return false; }
    bool drawCell(const ItemIndex&, int32, const DrawInfo&) override { return false; }
    bool drawIconOverlay(const ItemIndex&, const DrawInfo&) override { return false; }
    const CString& getItemKind(const ItemIndex&) override {
        // Static because the method returns a reference, which has to stay valid after the call.
        static const CString empty;
        return empty;
    }
    bool measureCell(Rect&, const ItemIndex&, int32, const ItemStyle&) override { return false; }
    bool getItemBackground(Color&, const ItemIndex&) override { return false; }
    bool getColumnHeaders(IColumnHeaderList&) override { return false; }
    bool getSortColumn(MutableCString&, bool&) override { return false; }
    IUnknown* getItemObject(const ItemIndex&) override { return nullptr; }
    bool canDragItem(const ItemIndex&) override { return false; }
    bool interpretCommand(const CommandMsg&, const ItemIndex&, IItemSelection&) override { return false; }
};

// Folders "Drums" (kick, snare, hat, tom, ride) and "Samples" (10,000 entries).
class ListViewFixture : public ::testing::Test {
protected:
    // No folder is set here; each test picks its own, as the first read is part of what is tested.
    void SetUp() override {
        root = adopt(new ListTestNode("root"));
        drums = root->add("Drums");
        for (const char* name : {"kick", "snare", "hat", "tom", "ride"})
            drums->add(name);
        samples = root->add("Samples");
        // Enough rows that a test can tell reading them from not reading them, and can scroll and
        // fling far without reaching the end.
        for (int32 i = 0; i < 10000; i++)
            samples->add("sample" + std::to_string(i));
        model = adopt(new ListTestModel);
        view = adopt(new ListView(model.get()));
        ListViewStyle style;
        style.backColor = Color(250, 250, 250);
        style.selectColor = Color(0, 100, 200);
        style.rowHeight = 48;
        style.iconSize = 24;
        style.padding = 12;
        view->setStyle(style);
        // 300 by 200 px and away from the origin, so a mix-up of view and window coordinates shows
        // in the results. At 48 px a row the height holds four whole rows and 8 px of a fifth.
        view->setBounds({10, 20, 310, 220});
    }

    std::string focusName() {
        // Without a focus there is no item, and the name is empty.
        IUnknown* item = view->getItem(view->getFocusRow());
        return item ? static_cast<ListTestNode*>(item)->name : std::string();
    }

    // Holds the whole tree; drums and samples only point into it. Members go in reverse order, so
    // the view is released first, then the model, and the nodes last.
    AutoPtr<ListTestNode> root;
    ListTestNode* drums = nullptr;
    ListTestNode* samples = nullptr;
    AutoPtr<ListTestModel> model;
    AutoPtr<ListView> view;
};

TEST_F(ListViewFixture, ItemsAreReadOnlyWhenNeededAndAgainAfterAReload) {
    view->setFolder(samples);
    // Setting the folder only notes it. The first countRows() reads the items, and the second uses
    // what was read, so the request count stays at one.
    EXPECT_FALSE(view->hasItemsRead());
    EXPECT_EQ(model->subItemRequests, 0);
    EXPECT_EQ(view->countRows(), 10000);
    EXPECT_EQ(view->countRows(), 10000);
    EXPECT_EQ(model->subItemRequests, 1);

    view->setFolder(drums);
    // Setting a focus row needs the items, so this triggers the read of the new folder. Row 2 is
    // "hat".
    view->setFocusRow(2, true);
    EXPECT_EQ(model->subItemRequests, 2);
    // A reload keeps the focus on its object where it went, and drops it when it is gone.
    drums->children.erase(drums->children.begin());
    view->reload();
    EXPECT_EQ(model->subItemRequests, 3);
    // With "kick" gone, "hat" has moved from row 2 to row 1 and the focus has followed it. A focus
    // kept by row number would now be on "tom".
    EXPECT_EQ(focusName(), "hat");
    EXPECT_EQ(view->getFocusRow(), 1);
    // Removes "hat" itself. The focus does not pass to a neighbour, and the selection is empty as
    // well.
    drums->children.erase(drums->children.begin() + 1);
    view->reload();
    EXPECT_EQ(view->getFocusRow(), -1);
    ItemIndex index;
    auto iterator = adopt(view->getSelection()->createIterator());
    EXPECT_FALSE(iterator->next(index));

    // Another folder: no focus, selection or scroll of the last one.
    view->setFolder(samples);
    // Scrolls and then leaves the folder, so that an offset carried over into the next one would
    // show.
    view->scrollTo(500);
    view->setFolder(drums);
    EXPECT_EQ(view->getScrollOffset(), 0);
    EXPECT_EQ(view->getFocusRow(), -1);
}

TEST_F(ListViewFixture, RowsOnTheRecordingPort) {
    view->setFolder(drums);
    view->setFocusRow(1, true);
    auto port = adopt(CreateRecordingPort(1.0f));
    // The update area is larger than the view, so what limits the drawing here is the bounds.
    view->draw(*port, {0, 0, 400, 400});
    std::vector<Rect> fills;
    std::vector<std::pair<Rect, std::string>> strings;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        if (call->kind == GraphicsCall::kFillRect)
            fills.push_back(call->rect);
        else if (call->kind == GraphicsCall::kDrawString)
            strings.push_back({call->rect, MutableCString(call->text, Encoding::kUTF8).text()});
    }
    // The background of the bounds, then the selected row.
    EXPECT_EQ(fills, (std::vector<Rect>{{10, 20, 310, 220}, {10, 68, 310, 116}}));
    // The titles after the icon, five rows, the fifth in part.
    const std::vector<std::pair<Rect, std::string>> expected = {
        {{58, 20, 298, 68}, "kick"}, {{58, 68, 298, 116}, "snare"}, {{58, 116, 298, 164}, "hat"},
        {{58, 164, 298, 212}, "tom"}, {{58, 212, 298, 260}, "ride"},
    };
    // The titles start at 58: the left edge 10, padding 12, icon 24 and padding 12 again. They end
    // at 298, the right edge 310 less the padding.
    EXPECT_EQ(strings, expected);
    // The rectangle is not cut to the bounds: row 4 starts at 20 + 4 * 48 = 212 and ends at 260,
    // though the view ends at 220.
    EXPECT_EQ(view->getRowRect(4), Rect(10, 212, 310, 260));
    EXPECT_EQ(view->getScrollLimit(), 5 * 48 - 200);

    // Scrolled, the rows move up; only the rows in the update area are drawn.
    view->scrollTo(30);
    // The port keeps its calls from one drawing to the next, so those of the first have to go
    // before the second is checked.
    port->clearCalls();
    view->draw(*port, {0, 100, 400, 140});
    strings.clear();
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        if (call->kind == GraphicsCall::kDrawString)
            strings.push_back({call->rect, MutableCString(call->text, Encoding::kUTF8).text()});
    }
    const std::vector<std::pair<Rect, std::string>> scrolled = {
        {{58, 86, 298, 134}, "hat"}, {{58, 134, 298, 182}, "tom"},
    };
    // At offset 30, row 2 covers 86 to 134 and row 3 covers 134 to 182; these are the rows that
    // meet the update area from 100 to 140. Row 1 ends at 86, and row 4 starts at 182.
    EXPECT_EQ(strings, scrolled);
}

TEST_F(ListViewFixture, RowsStayTouchTargets) {
    // A copy: the view changes only once setStyle() is called with it.
    ListViewStyle small = view->getStyle();
    small.rowHeight = 20;
    view->setStyle(small);
    // The minimum of 44 holds on both ways in, for a style set directly and for one read from a
    // skin. Larger heights such as 60 pass unchanged.
    EXPECT_EQ(view->getStyle().rowHeight, 44);
    auto style = adopt(CreateVisualStyle("ListView"));
    style->setMetric("rowheight", 30);
    EXPECT_EQ(ListViewStyle::fromVisualStyle(style.get()).rowHeight, 44);
    style->setMetric("rowheight", 60);
    EXPECT_EQ(ListViewStyle::fromVisualStyle(style.get()).rowHeight, 60);
}

TEST_F(ListViewFixture, KeyboardNavigation) {
    view->setFolder(samples);
    // The bounds hold four rows of 48 px: a page moves by three.
    struct Step {
        uint32 key;
        int32 row;
        int32 offset;
    } steps[] = {
        {40, 0, 0},          // Down without focus: the first row
        {0xFF54, 1, 0},      // Down
        {34, 4, 40},         // Page Down, scrolled to show the row whole
        {0xFF56, 7, 184},    // Page Down
        {33, 4, 184},        // Page Up
        {38, 3, 144},        // Up
        {35, 9999, 9999 * 48 + 48 - 200},  // End
        {0xFF50, 0, 0},      // Home
        {38, 0, 0},          // Up at the top stays
    };
    // Each step starts from the row and offset the one before it left, so the order of the table
    // matters. Scrolling is the least that shows the row whole: row 4 ends at 5 * 48 = 240, which
    // less the height of 200 gives 40, and row 7 gives 384 - 200 = 184. Page Up to row 4 scrolls
    // nothing, as that row (192 to 240) is already in sight; row 3 starts at 144, above the view,
    // so the offset becomes 144.
    for (const Step& step : steps) {
        EXPECT_TRUE(view->onKey(step.key)) << step.key;
        EXPECT_EQ(view->getFocusRow(), step.row) << step.key;
        EXPECT_TRUE(view->isSelected(step.row)) << step.key;
        EXPECT_EQ(view->getScrollOffset(), step.offset) << step.key;
    }
    // Return opens the focused row, which the last steps left at the top.
    EXPECT_TRUE(view->onKey(13));
    EXPECT_EQ(model->opened, (std::vector<std::string>{"sample0"}));
    // A key the list has no use for returns false, and so does an arrow key once there is no
    // folder to move in.
    EXPECT_FALSE(view->onKey('x'));
    view->setFolder(nullptr);
    EXPECT_FALSE(view->onKey(40));
}

TEST_F(ListViewFixture, TapsSelectAndDragsFlingWithInertia) {
    view->setFolder(samples);
    // 120 is 100 px below the top of the bounds, and 100 / 48 gives row 2. The finger moves by 3
    // and 4 px before it lifts, which still counts as a tap.
    view->onPress({100, 120}, 1000);
    view->onRelease({103, 124}, 1060);  // within the slop: a tap on the third row
    EXPECT_EQ(focusName(), "sample2");
    EXPECT_EQ(model->focused, (std::vector<std::string>{"sample2"}));
    ItemIndex index;
    EXPECT_TRUE(view->findItem(index, {100, 30}));
    EXPECT_EQ(listNodeOf(index)->name, "sample0");
    EXPECT_FALSE(view->findItem(index, {5, 30}));  // left of the bounds

    // The first 5 px stay within the slop and scroll nothing. Once past it, the offset is the
    // whole distance from the press point, slop included: 200 - 160 = 40. The release counts as a
    // last move, to 200 - 40 = 160.
    view->onPress({100, 200}, 0);
    view->onDrag({100, 195}, 10);
    EXPECT_EQ(view->getScrollOffset(), 0);
    view->onDrag({100, 160}, 20);
    EXPECT_EQ(view->getScrollOffset(), 40);
    view->onRelease({100, 40}, 60);
    EXPECT_EQ(view->getScrollOffset(), 160);
    EXPECT_EQ(model->focused.size(), size_t(1));  // a drag is no tap
    ASSERT_TRUE(view->isFlinging());
    int32 previous = view->getScrollOffset();
    int64 time = 60;
    int32 frames = 0;
    // Time is passed in, so the test runs the fling in steps of 16 ms without waiting. The offset
    // must never go back, and the frame limit ends the test if the fling does not come to rest.
    while (view->advanceFling(time += 16)) {
        EXPECT_GE(view->getScrollOffset(), previous);
        previous = view->getScrollOffset();
        ASSERT_LT(++frames, 1000);
    }
    // The drag covered 160 px in 60 ms, about 2667 px per second. The fling adds about a third of
    // that, 889 px, to the 160 already scrolled; the tolerance allows for the frame steps.
    EXPECT_NEAR(view->getScrollOffset(), 160 + 2667 / 3, 20);

    // A fling stops at the end of the rows.
    view->setFolder(drums);
    view->onPress({100, 200}, 5000);
    view->onDrag({100, 150}, 5020);
    view->onRelease({100, 100}, 5040);
    // Five rows of 48 px in 200 px leave only 40 px to scroll, less than the drag covers. The
    // offset stays at that limit, and nothing is left to fling.
    EXPECT_EQ(view->getScrollOffset(), view->getScrollLimit());
    EXPECT_FALSE(view->advanceFling(5056));
}

TEST(ListViewSkin, TheListViewInBothSchemes) {
    Error error;
    ResourceUrl location(String::fromASCII("default.skin"));
    // Filled in by openTheme(). It is adopted only after the result has been checked, and the
    // style taken from the theme below is used without a release while the theme is held.
    ITheme* loaded = nullptr;
    ASSERT_EQ(GetThemeManager()->openTheme(loaded, location, "com.tessaly.remote", &error), kResultOk)
        << Quorix::Test::toUTF8(error.message);
    auto theme = adopt(loaded);
    auto folder = adopt(new ListTestNode("Presets"));
    for (const char* name : {"Warm Pad", "Glass Bells", "Sub Bass", "Bright Lead", "Strings Ensemble", "Noise Sweep"})
        folder->add(name);
    auto model = adopt(new ListTestModel);
    for (const char* scheme : {"Dark", "Light"}) {
        // Names the scheme in each failure message, since both go through the same lines.
        SCOPED_TRACE(scheme);
        IVisualStyle* visual = theme->getStyle((std::string("ListView.") + scheme).c_str());
        ASSERT_NE(visual, nullptr);
        const ListViewStyle style = ListViewStyle::fromVisualStyle(visual);
        EXPECT_GE(style.rowHeight, 44);
        auto view = adopt(new ListView(model.get()));
        view->setStyle(style);
        view->setBounds({0, 0, 320, 320});
        view->setFolder(folder.get());
        // One selected row among plain ones puts both kinds into the image, so the golden file
        // covers the selection colour too.
        view->setFocusRow(2, true);
        auto port = adopt(CreateCairoImagePort(320, 320, 1.0f));
        ASSERT_TRUE(port);
        view->draw(*port, {0, 0, 320, 320});
        // Each scheme has its own image, list_view_Dark.png and list_view_Light.png. A change to
        // the skin, the layout or the names above needs new ones.
        const std::string golden = std::string(TESSALY_DATA_DIR) + "/gui/list_view_" + scheme + ".png";
        EXPECT_TRUE(Quorix::Test::matchesGolden(*port, golden));
    }
}

}  // namespace list_view_test
