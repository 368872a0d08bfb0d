// The tree control and the tree view: lazy children, look-ups, neighbours, expansion states, the
// rows on the recording port, keyboard, taps and drag scrolling with inertia.
#include "quorix/gui/graphics.h"
#include "quorix/gui/treeview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Quorix {
namespace {

// A node of the test tree.
class TreeTestNode : public Unknown {
public:
    // Inside the initializer's brackets name is the parameter, which hides the member, so the text
    // is moved out of the argument.
    TreeTestNode(std::string name, bool folder) : name(std::move(name)), folder(folder) {}
    std::string name;
    bool folder;
    std::vector<AutoPtr<TreeTestNode>> children;

    // The parent keeps the reference; the fixture's music, drums and samples are such borrowed
    // results.
    TreeTestNode* add(const std::string& childName, bool childFolder) {
        children.push_back(adopt(new TreeTestNode(childName, childFolder)));
        return children.back().get();
    }
};

// Null for an index that holds no object. For the rest the unchecked cast relies on the tree being
// built of TreeTestNode objects, as the fixture does.
TreeTestNode* nodeOf(const ItemIndex& index) {
    return index.kind == ItemIndex::kObject ? static_cast<TreeTestNode*>(index.object) : nullptr;
}

// The model over the test tree: counts its sub-item requests, records focus and opens.
class TreeTestModel : public Unknown, public IItemModel, public IItemNames {
public:
    // Goes up at the start of getSubItems, before its checks, so a refused request counts too. The
    // tests read it to tell whether children were asked for again.
    int32 subItemRequests = 0;
    std::vector<std::string> focused;
    std::vector<std::string> opened;

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemModel)
        QUORIX_QUERY_INTERFACE(iid, object, IItemNames)
        return Unknown::queryInterface(iid, object);
    }
    // The bases each bring retain and release; these overrides send a call through any of them to
    // the one count in Unknown.
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }

    // On false the caller's name is left as it was.
    bool getItemName(MutableCString& name, const ItemIndex& index) override {
        TreeTestNode* node = nodeOf(index);
        if (!node)
            return false;
        name = node->name.c_str();
        return true;
    }

    void attachView(IItemView*) override {}
    void detachView(IItemView*) override {}
    int32 countItems() override { return 0; }
    bool getRootItem(ItemIndex&) override { return false; }
    bool isItemFolder(const ItemIndex& index) override { return nodeOf(index) && nodeOf(index)->folder; }
    bool canExpandItem(const ItemIndex& index) override { return isItemFolder(index); }
    bool canAutoExpandItem(const ItemIndex&) override { return false; }
    bool canSelectItem(const ItemIndex&) override { return true; }
    bool getSubItems(IUnknown* container, const ItemIndex& index) override {
        subItemRequests++;
        auto collector = queryBorrowed<IItemCollector>(container);
        TreeTestNode* node = nodeOf(index);
        if (!collector || !node)
            return false;
        for (auto& child : node->children)
            collector->addItem(child.get());
        return true;
    }
    IUnknown* getParentItem(const ItemIndex&) override { return nullptr; }
    bool getItemTitle(String& title, const ItemIndex& index) override {
        TreeTestNode* node = nodeOf(index);
        if (!node)
            return false;
        title = String::fromUTF8(node->name.c_str());
        return true;
    }
    bool getItemTooltip(String&, const ItemIndex&, int32) override { return false; }
    IImage* getItemIcon(const ItemIndex&) override { return nullptr; }
    IUnknown* getItemSecondImage(const ItemIndex&) override { return nullptr; }
    bool getCellValue(Variant&, const ItemIndex&, int32) override { return false; }
    bool isItemEnabled(const ItemIndex&) override { return true; }
    // An index without a node is written down as "-", so the list keeps one entry for each call
    // and an unexpected call shows up in the comparison.
    bool onItemFocused(const ItemIndex& index) override {
        focused.push_back(nodeOf(index) ? nodeOf(index)->name : std::string("-"));
        return true;
    }
    bool openItem(const ItemIndex& index) override {
        opened.push_back(nodeOf(index) ? nodeOf(index)->name : std::string("-"));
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
        // The returned reference outlives the call, so the object must too.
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

// root: Music (Drums (kick, snare), Keys), Samples (10,000 entries), readme
class TreeFixture : public ::testing::Test {
protected:
    // Built from the root down, since add returns the node that the next level is added to. The
    // control gets its model before its root item.
    void SetUp() override {
        root = adopt(new TreeTestNode("root", true));
        music = root->add("Music", true);
        drums = music->add("Drums", true);
        drums->add("kick", false);
        drums->add("snare", false);
        music->add("Keys", true);
        samples = root->add("Samples", true);
        // With Samples open the tree shows 10,003 rows, these and the three at the top; the row
        // count and the scroll limit in the tests follow from that.
        for (int32 i = 0; i < 10000; i++)
            samples->add("sample" + std::to_string(i), false);
        root->add("readme", false);
        model = adopt(new TreeTestModel);
        control = adopt(new TreeControl);
        control->setModel(model.get());
        control->setRootItem(root.get());
    }

    // Reads the control's flat list of the rows now open, top to bottom. The root item is not
    // among them, so a closed tree gives Music, Samples, readme.
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        for (TreeItem* item : control->getRows())
            names.push_back(static_cast<TreeTestNode*>(item->getObject())->name);
        return names;
    }

    // Members are destroyed in reverse order of declaration: the fixture lets go of the control
    // first, then of the model, and of the nodes last.
    AutoPtr<TreeTestNode> root;
    // These three are borrowed from the tree under root and are good only while it holds them.
    TreeTestNode* music = nullptr;
    TreeTestNode* drums = nullptr;
    TreeTestNode* samples = nullptr;
    AutoPtr<TreeTestModel> model;
    AutoPtr<TreeControl> control;
};

TEST_F(TreeFixture, ChildrenAreAskedForOnlyWhenAFolderOpens) {
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Music", "Samples", "readme"}));
    EXPECT_EQ(model->subItemRequests, 1);  // the root's own children

    TreeItem* samplesItem = control->getRootItem()->findChild(samples);
    ASSERT_NE(samplesItem, nullptr);
    EXPECT_FALSE(samplesItem->hasChildrenCreated());
    // Zero although the node has 10,000 entries: the item counts the children already made, and
    // these have not been asked for yet.
    EXPECT_EQ(samplesItem->countChildren(), 0);
    // The flags are compared whole, so this also shows that neither kExpanded nor kChildrenCreated
    // is set.
    EXPECT_EQ(samplesItem->getFlags(), uint32(TreeItem::kFolder));

    samplesItem->expand(true);
    EXPECT_EQ(model->subItemRequests, 2);
    EXPECT_EQ(samplesItem->getFlags(), uint32(TreeItem::kFolder | TreeItem::kExpanded | TreeItem::kChildrenCreated));
    EXPECT_EQ(control->getRows().size(), size_t(3 + 10000));
    // Closed again, the rows shrink; the children stay made.
    samplesItem->expand(false);
    EXPECT_EQ(control->getRows().size(), size_t(3));
    samplesItem->expand(true);
    // The count would be 3 if closing had thrown the children away.
    EXPECT_EQ(model->subItemRequests, 2);
}

TEST_F(TreeFixture, PathsObjectsAndNeighbours) {
    TreeItem* rootItem = control->getRootItem();
    // Must come before the first look-up by path, which makes the items on its way: findItem
    // searches those already made.
    EXPECT_EQ(rootItem->findItem(drums), nullptr);  // not made yet
    // With false the look-up makes the children of Music and Drums but leaves both folders closed.
    TreeItem* kick = rootItem->findByPath("Music/Drums/kick", false);
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Music", "Samples", "readme"}));  // nothing opened
    EXPECT_EQ(rootItem->findItem(drums), kick->getParent());
    EXPECT_EQ(rootItem->findByPath("Music/Nothing", true), nullptr);
    // A closed folder is no obstacle: its 10,000 children are made for the look-up, and the last
    // one is found.
    EXPECT_EQ(rootItem->findByPath("Samples/sample9999", false)->getParent()->getObject(), samples);

    // With true the folders on the way open. Samples stays closed although the look-up before this
    // one made its children.
    ASSERT_NE(rootItem->findByPath("Music/Drums/snare", true), nullptr);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Music", "Drums", "kick", "snare", "Keys", "Samples", "readme"}));

    // The steps follow the order of the rows, not of the siblings. From snare one step down leaves
    // Drums for Keys; from Keys one step up enters Drums at its end; two steps down from Music
    // pass Drums and reach kick.
    struct Case {
        const char* from;
        int32 direction;
        uint32 flags;
        const char* to;
    } cases[] = {
        {"Music/Drums/snare", 1, TreeItem::kVisibleOnly, "Music/Keys"},
        {"Music/Keys", -1, TreeItem::kVisibleOnly, "Music/Drums/snare"},
        {"Music", 2, TreeItem::kVisibleOnly, "Music/Drums/kick"},
        {"readme", 1, TreeItem::kStayAtEnd, "readme"},
    };
    for (const Case& c : cases) {
        TreeItem* from = rootItem->findByPath(c.from, false);
        TreeItem* to = rootItem->findByPath(c.to, false);
        ASSERT_NE(from, nullptr) << c.from;
        EXPECT_EQ(from->getNeighbour(c.direction, c.flags), to) << c.from << " " << c.direction;
    }
    // Without kStayAtEnd a step past the last item gives null; with it, as in the last case above,
    // it gives the item itself.
    EXPECT_EQ(rootItem->findByPath("readme", false)->getNeighbour(1, 0), nullptr);

    // A child inserted where children were made, none where they were not.
    auto extra = adopt(new TreeTestNode("Extra", true));
    TreeItem* musicItem = rootItem->findChild(music);
    // Position 0 puts Extra before Drums, so it becomes row 1, right below Music.
    ASSERT_NE(musicItem->insertChild(extra.get(), 0), nullptr);
    EXPECT_EQ(rowNames()[1], "Extra");
    // The look-ups so far went no deeper than Keys itself, so its children were not made and the
    // insertion is refused with null.
    TreeItem* keys = rootItem->findByPath("Music/Keys", false);
    EXPECT_EQ(keys->insertChild(extra.get(), 0), nullptr);
    EXPECT_TRUE(musicItem->removeChild(musicItem->findChild(extra.get())));
    EXPECT_FALSE(musicItem->removeChild(nullptr));
}

TEST_F(TreeFixture, ExpansionStatesRoundTrip) {
    TreeItem* rootItem = control->getRootItem();
    rootItem->findByPath("Music/Drums/kick", true);
    const ExpansionState saved = rootItem->saveExpansion();
    // One path to a line, relative to the item saved. The empty first line is that item itself;
    // kick is not a folder and has no line.
    EXPECT_EQ(saved.toText(), "\nMusic\nMusic/Drums\n");

    // Closing alone would leave the made items in place. With them discarded too, applyExpansion
    // has to get Music and Drums from the model again before it can open them.
    rootItem->expand(false, TreeItem::kExpandRecursive);
    rootItem->discardChildren();
    rootItem->applyExpansion(ExpansionState::fromText(saved.toText()));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Music", "Drums", "kick", "snare", "Keys", "Samples", "readme"}));

    // Lines that cannot be paths are left out; names that no longer exist open nothing.
    const ExpansionState read = ExpansionState::fromText("Music\n/abs\nMusic//Drums\nbad\x01line\nGone/Away\n");
    EXPECT_EQ(read.paths, (std::vector<std::string>{"Music", "Gone/Away"}));
    // Applying replaces what was open and does not add to it: Drums, open until now, is not in the
    // list and closes.
    rootItem->applyExpansion(read);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Music", "Drums", "Keys", "Samples", "readme"}));
}

class TreeViewFixture : public TreeFixture {
protected:
    // The base's SetUp comes first because the view is built on its control.
    void SetUp() override {
        TreeFixture::SetUp();
        view = adopt(new TreeView(control.get()));
        TreeViewStyle style;
        style.backColor = Color(250, 250, 250);
        style.textColor = Color(20, 20, 20);
        style.selectColor = Color(0, 100, 200);
        style.selectTextColor = Color(255, 255, 255);
        // The rectangles expected in the tests are worked out from these sizes and from the bounds
        // of 300 by 200, which show four rows and part of a fifth. Changing one of them changes
        // those numbers.
        style.rowHeight = 44;
        style.indent = 24;
        style.iconSize = 24;
        style.padding = 8;
        view->setStyle(style);
        view->setBounds({0, 0, 300, 200});
    }

    // As a member of the derived class, the view is let go before the control it was made with.
    AutoPtr<TreeView> view;
};

TEST_F(TreeViewFixture, RowsOnTheRecordingPort) {
    // Seven rows are open after this, 308 pixels in all. Samples, the sixth, begins at 220 and so
    // lies below the 200 that are drawn.
    control->getRootItem()->findByPath("Music/Drums", true)->expand(true);
    view->setFocusTreeItem(control->getRootItem()->findByPath("Music/Drums", false), true);
    auto port = adopt(CreateRecordingPort(1.0f));
    view->draw(*port, {0, 0, 300, 200});

    std::vector<Rect> fills;
    std::vector<std::pair<Rect, std::string>> strings;
    int32 lines = 0;
    // Sorts the recorded calls by kind and keeps their order within a kind, so rectangles and
    // titles can be compared as lists.
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        if (call->kind == GraphicsCall::kFillRect)
            fills.push_back(call->rect);
        else if (call->kind == GraphicsCall::kDrawString)
            strings.push_back({call->rect, MutableCString(call->text, Encoding::kUTF8).text()});
        else if (call->kind == GraphicsCall::kDrawLine)
            lines++;
    }
    // The background, then the selected row.
    ASSERT_EQ(fills.size(), size_t(2));
    // The order counts: a background filled after the selected row would paint over it.
    EXPECT_EQ(fills[0], Rect(0, 0, 300, 200));
    EXPECT_EQ(fills[1], Rect(0, 44, 300, 88));
    // Five rows meet the area (the fifth in part); titles after expander and icon, indented.
    const std::vector<std::pair<Rect, std::string>> expected = {
        {{64, 0, 292, 44}, "Music"},    {{88, 44, 292, 88}, "Drums"},     {{112, 88, 292, 132}, "kick"},
        {{112, 132, 292, 176}, "snare"}, {{88, 176, 292, 220}, "Keys"},
    };
    // Each level moves the left edge by the indent of 24: 64 for Music, 88 for Drums, 112 for
    // kick. The right edge is 300 less the padding of 8. Keys keeps its full rectangle down to 220
    // although the area ends at 200.
    EXPECT_EQ(strings, expected);
    // Keys is one of the three: a folder gets its expander before its children have been asked
    // for, even if there turn out to be none.
    EXPECT_EQ(lines, 6);  // two strokes for each of the three folders' expanders
    // Drums is one level down, so its expander starts at 8 + 24 = 32. It is 44 wide, as much as
    // the row is high.
    EXPECT_EQ(view->getExpanderRect(control->getRootItem()->findByPath("Music/Drums", false)), Rect(32, 44, 76, 88));

    // Scrolled by 50 pixels, the rows move up.
    view->scrollTo(50);
    // Without this the kick of the first drawing, still at 88, would be compared as well.
    port->clearCalls();
    view->draw(*port, {0, 0, 300, 200});
    bool found = false;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        if (call->kind == GraphicsCall::kDrawString && call->text == String::fromASCII("kick")) {
            // The row lay at 88 to 132; less 50 that is 38 to 82.
            EXPECT_EQ(call->rect, Rect(112, 38, 292, 82));
            found = true;
        }
    }
    // Catches a drawing without kick, which the loop alone would let pass.
    EXPECT_TRUE(found);
}

TEST_F(TreeViewFixture, RowsStayTouchTargets) {
    TreeViewStyle small = view->getStyle();
    // 44 is a least height, not a fixed one: setStyle raises 20 to it, fromVisualStyle raises 30,
    // and 56 passes unchanged.
    small.rowHeight = 20;
    view->setStyle(small);
    EXPECT_EQ(view->getStyle().rowHeight, 44);
    auto style = adopt(CreateVisualStyle("TreeView"));
    style->setMetric("rowheight", 30);
    EXPECT_EQ(TreeViewStyle::fromVisualStyle(style.get()).rowHeight, 44);
    style->setMetric("rowheight", 56);
    EXPECT_EQ(TreeViewStyle::fromVisualStyle(style.get()).rowHeight, 56);
}

TEST_F(TreeViewFixture, KeyboardNavigation) {
    // The order matters, since a step starts from the focus and the open folders the one before it
    // left. Right and Down appear under two numberings: 39 and 0xFF53, 40 and 0xFF54.
    struct Step {
        uint32 key;
        const char* focus;
        std::vector<std::string> rows;
    } steps[] = {
        {40, "Music", {"Music", "Samples", "readme"}},                                 // Down
        {39, "Music", {"Music", "Drums", "Keys", "Samples", "readme"}},                 // Right opens
        {0xFF53, "Drums", {"Music", "Drums", "Keys", "Samples", "readme"}},             // Right to child
        {0xFF54, "Keys", {"Music", "Drums", "Keys", "Samples", "readme"}},              // Down
        {37, "Music", {"Music", "Drums", "Keys", "Samples", "readme"}},                 // Left to parent
        {37, "Music", {"Music", "Samples", "readme"}},                                  // Left closes
        {35, "readme", {"Music", "Samples", "readme"}},                                 // End
        {36, "Music", {"Music", "Samples", "readme"}},                                  // Home
    };
    // With no focus at the start, Down takes the first row. Right opens a closed folder and keeps
    // the focus; on an open one it goes to the first child. Left is the reverse: from the closed
    // Keys it goes to the parent, while the open Music closes.
    for (const Step& step : steps) {
        EXPECT_TRUE(view->onKey(step.key)) << step.key;
        TreeItem* focus = view->getFocusTreeItem();
        // Fatal, since the lines below read through the pointer.
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(static_cast<TreeTestNode*>(focus->getObject())->name, step.focus) << step.key;
        EXPECT_TRUE(view->isSelected(focus));
        EXPECT_EQ(rowNames(), step.rows) << step.key;
    }
    // Home left the focus on Music, so key 13 hands Music to the model's openItem, folder or not.
    EXPECT_TRUE(view->onKey(13));
    EXPECT_EQ(model->opened, (std::vector<std::string>{"Music"}));
    // A key the view has no use for gives false, and the last focus told to the model stays Music.
    EXPECT_FALSE(view->onKey('x'));
    EXPECT_EQ(model->focused.back(), "Music");
}

TEST_F(TreeViewFixture, TapsSelectOrToggle) {
    // The height of 60 lies in the second row, 44 to 88, and 150 is well to the right of the
    // expander.
    view->onPress({150, 60}, 1000);
    view->onRelease({151, 61}, 1080);  // within the slop: a tap on "Samples"
    ASSERT_NE(view->getFocusTreeItem(), nullptr);
    EXPECT_EQ(static_cast<TreeTestNode*>(view->getFocusTreeItem()->getObject())->name, "Samples");
    EXPECT_EQ(model->focused, (std::vector<std::string>{"Samples"}));

    // One level above Drums, Music's expander runs from 8 to 52 across. The tap opens the folder
    // and leaves the focus alone: the model has still heard of one focus, from the first tap.
    view->onPress({20, 20}, 2000);  // on Music's expander
    view->onRelease({20, 20}, 2050);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"Music", "Drums", "Keys", "Samples", "readme"}));
    EXPECT_EQ(model->focused.size(), size_t(1));

    ItemIndex index;
    // With Music open, 100 falls in the third row, 88 to 132. A point at 10, left of the title,
    // still counts as the row. The five rows end at 220, so 400 finds nothing.
    EXPECT_TRUE(view->findItem(index, {10, 100}));
    EXPECT_EQ(nodeOf(index)->name, "Keys");
    EXPECT_FALSE(view->findItem(index, {10, 400}));
}

TEST_F(TreeViewFixture, DragScrollsAndFlingsWithInertia) {
    control->getRootItem()->findChild(samples)->expand(true);
    const int32 limit = view->getScrollLimit();
    // That is 440,132 pixels of rows less the 200 that show: 439,932.
    EXPECT_EQ(limit, (3 + 10000) * 44 - 200);

    // A drag within the slop does not scroll; beyond it the content follows the finger.
    view->onPress({100, 180}, 0);
    view->onDrag({100, 175}, 10);
    EXPECT_EQ(view->getScrollOffset(), 0);
    // At 140 the finger is 40 from the press and the offset is 40. Once the slop is passed the way
    // is counted from the press point, including the 5 pixels held back before.
    view->onDrag({100, 140}, 20);
    EXPECT_EQ(view->getScrollOffset(), 40);
    view->onDrag({100, 80}, 40);
    // The release moves the content too: going from 80 to 20 adds the last 60.
    view->onRelease({100, 20}, 60);
    EXPECT_EQ(view->getScrollOffset(), 160);
    ASSERT_TRUE(view->isFlinging());
    // The finger went 160 pixels in the 60 milliseconds from press to release, about 2667 pixels a
    // second.
    EXPECT_FLOAT_EQ(view->getFlingSpeed(), 160.0f * 1000.0f / 60.0f);

    // The content goes on, slower and slower, and stops by itself.
    int32 previous = view->getScrollOffset();
    float previousSpeed = view->getFlingSpeed();
    // advanceFling takes a time on the same clock as the presses, so this goes on from the release
    // at 60, in frames of 16 milliseconds.
    int64 time = 60;
    int32 frames = 0;
    while (view->advanceFling(time += 16)) {
        EXPECT_GE(view->getScrollOffset(), previous);
        EXPECT_LT(view->getFlingSpeed(), previousSpeed);
        previous = view->getScrollOffset();
        previousSpeed = view->getFlingSpeed();
        // Ends the test if the fling does not come to rest.
        ASSERT_LT(++frames, 1000);
    }
    EXPECT_FALSE(view->isFlinging());
    // The distance of a fling is its speed over the rate of its slowing: v / ln(1 / 0.05).
    EXPECT_NEAR(view->getScrollOffset(), 160 + 2667 / 3, 20);
    EXPECT_LE(view->getScrollOffset(), limit);

    // A press stops a fling at once.
    view->onPress({100, 100}, time);
    view->onDrag({100, 160}, time + 30);
    view->onRelease({100, 200}, time + 60);
    EXPECT_TRUE(view->isFlinging());
    view->onPress({100, 100}, time + 70);
    EXPECT_FALSE(view->isFlinging());
    view->onRelease({100, 100}, time + 80);
}


TEST_F(TreeViewFixture, ChangesOfTheTreeDrawTheHostAgain) {
    auto host = adopt(CreateView({0, 0, 300, 200}));
    view->setHostView(host.get());
    auto port = adopt(CreateRecordingPort(1.0f));
    // Drawing clears the areas waiting to be redrawn, so the counts below start from none.
    host->redraw(*port);
    EXPECT_EQ(host->countInvalidRects(), 0);

    TreeItem* samplesItem = control->getRootItem()->findChild(samples);
    // The item is changed directly and not through the view; the change still reaches the host, as
    // one area covering the view's whole bounds.
    samplesItem->expand(true);
    EXPECT_EQ(host->countInvalidRects(), 1);
    EXPECT_EQ(host->getInvalidRect(0), Rect(0, 0, 300, 200));
    host->redraw(*port);

    // Scrolled far down, the rows shrink: the next drawing keeps the offset inside them.
    view->scrollTo(5000);
    samplesItem->expand(false);
    EXPECT_EQ(host->countInvalidRects(), 1);
    view->draw(*port, {0, 0, 300, 200});
    EXPECT_EQ(view->getScrollOffset(), 0);
    // The test lets go of host when this body ends, while the view lives on in the fixture, so the
    // link is cut first.
    view->setHostView(nullptr);
}

}  // namespace
}  // namespace Quorix
