// The browser's forms and the tree view's styles in the built-in skin: tree and list side by
// side on a wide window, the list alone under the breadcrumbs upright; the tree view drawn with
// the dark and the light style against golden images.
#include "quorix/gui/layout.h"
#include "quorix/gui/skin.h"
#include "quorix/gui/treeview.h"
#include "quorix/object/url.h"
#include "golden_image.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::toUTF8;

// Fontconfig keeps its caches until the process ends (giving them back with FcFini asserts
// while cairo still holds fonts): not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this hook up by its plain C name, hence the extern "C". One line holds
    // one leak: pattern, matched against the call stack of a leaked block.
    return "leak:libfontconfig.so\n";
}

namespace tree_view_skin_test {

// A parent holds its children with counted references and there is no link back up, so releasing
// the root frees the tree without a cycle. The base class gives a node the count that these
// references need.
class SkinTreeNode : public Unknown {
public:
    SkinTreeNode(const char* name, bool folder) : name(name), folder(folder) {}
    std::string name;
    bool folder;
    std::vector<AutoPtr<SkinTreeNode>> children;
    // The result is borrowed: it stays good as long as this node holds the child. Growing the
    // vector moves the references and not the nodes, so pointers from earlier calls remain valid.
    SkinTreeNode* add(const char* childName, bool childFolder) {
        children.push_back(adopt(new SkinTreeNode(childName, childFolder)));
        return children.back().get();
    }
};

// The cast is unchecked. It relies on this test's tree being built of SkinTreeNode objects; an
// index of another kind gives null, which the callers test before use.
SkinTreeNode* skinNodeOf(const ItemIndex& index) {
    return index.kind == ItemIndex::kObject ? static_cast<SkinTreeNode*>(index.object) : nullptr;
}

// The least a tree view asks of its model.
class SkinTreeModel : public Unknown, public IItemModel {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IItemModel)
        return Unknown::queryInterface(iid, object);
    }
    void attachView(IItemView*) override {}
    void detachView(IItemView*) override {}
    // The model names no root of its own: the test hands the root node to the control with
    // setRootItem.
    int32 countItems() override { return 0; }
    bool getRootItem(ItemIndex&) override { return false; }
    bool isItemFolder(const ItemIndex& index) override { return skinNodeOf(index) && skinNodeOf(index)->folder; }
    // Folders may be expanded whether or not they have children, so the empty Drafts and Samples
    // count as expandable too.
    bool canExpandItem(const ItemIndex& index) override { return isItemFolder(index); }
    bool canAutoExpandItem(const ItemIndex&) override { return false; }
    bool canSelectItem(const ItemIndex&) override { return true; }
    // Hands the children over in the order they were added. A container that does not collect
    // items, or an index without a node, gives false; an empty folder gives true with nothing
    // added.
    bool getSubItems(IUnknown* container, const ItemIndex& index) override {
        auto collector = queryBorrowed<IItemCollector>(container);
        if (!collector || !skinNodeOf(index))
            return false;
        for (auto& child : skinNodeOf(index)->children)
            collector->addItem(child.get());
        return true;
    }
    IUnknown* getParentItem(const ItemIndex&) override { return nullptr; }
    bool getItemTitle(String& title, const ItemIndex& index) override {
        if (!skinNodeOf(index))
            return false;
        title = String::fromUTF8(skinNodeOf(index)->name.c_str());
        return true;
    }
    // The title is the one piece of row content this model supplies; it offers no tooltip, icon,
    // cell value or drawing of its own.
    bool getItemTooltip(String&, const ItemIndex&, int32) override { return false; }
    IImage* getItemIcon(const ItemIndex&) override { return nullptr; }
    IUnknown* getItemSecondImage(const ItemIndex&) override { return nullptr; }
    bool getCellValue(Variant&, const ItemIndex&, int32) override { return false; }
    bool isItemEnabled(const ItemIndex&) override { return true; }
    bool onItemFocused(const ItemIndex&) override { return true; }
    bool openItem(const ItemIndex&) override { return false; }
    bool canRemoveItem(const ItemIndex&) override { return false; }
    bool removeItem(const ItemIndex&) override { return false; }
    bool canInsertData(const ItemIndex&, IUnknown*) override { return false; }
    bool insertData(const ItemIndex&, IUnknown*) override { return false; }
    bool editCell(const ItemIndex&, int32, const EditInfo&) override { return false; }
    bool drawCell(const ItemIndex&, int32, const DrawInfo&) override { return false; }
    bool drawIconOverlay(const ItemIndex&, const DrawInfo&) override { return false; }
    const CString& getItemKind(const ItemIndex&) override {
        // Static because the caller gets a reference, which a local object would leave dangling.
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

class BrowserSkin : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use theme and
    // catalog without checking them again.
    void SetUp() override {
        ResourceUrl location(String::fromASCII("default.skin"));
        ITheme* loaded = nullptr;
        ASSERT_EQ(GetThemeManager()->openTheme(loaded, location, "com.tessaly.remote", &error), kResultOk)
            << toUTF8(error.message) << " line " << error.line;
        // openTheme hands out a raw pointer with its reference; adopt takes that one over instead
        // of adding another, which would leak the theme.
        theme = adopt(loaded);
        catalog = queryInterfacePtr<ISkinCatalog>(theme.get());
        ASSERT_TRUE(catalog);
    }

    // Passed to openTheme and to the layouts' load, so a failed check can print the reason.
    Error error;
    AutoPtr<ITheme> theme;
    AutoPtr<ISkinCatalog> catalog;
};

TEST_F(BrowserSkin, TreeAndListSideBySideWideAndTheListAloneUpright) {
    ISkinElement* wide = catalog->findForm("Browser");
    ASSERT_NE(wide, nullptr);
    SkinLayout layout;
    ASSERT_TRUE(layout.load(*wide, catalog.get(), &error)) << toUTF8(error.message);
    for (const auto& size : {Point(1280, 800), Point(2560, 1440)}) {
        layout.setSize(size.x, size.y);
        const Rect tree = layout.frameOf("TreeView");
        const Rect list = layout.frameOf("ListView");
        // The tree stays 384 wide at both sizes and the list takes the rest after a gap of 8: 888
        // pixels of 1280, 2168 of 2560.
        EXPECT_EQ(tree, Rect(0, 56, 384, size.y)) << size.x;
        EXPECT_EQ(list.left, 392) << size.x;
        EXPECT_EQ(list.right, size.x) << size.x;
        EXPECT_EQ(layout.frameOf("TabsDropTarget").getHeight(), 44);
    }
    // Narrower, the tree gives way first, down to its least width.
    layout.setSize(1024, 700);
    // These are bounds, not exact frames: with a list of 600 and a gap of 8, the tree could have
    // up to 416 of the 1024.
    EXPECT_GE(layout.frameOf("TreeView").getWidth(), 240);
    EXPECT_EQ(layout.frameOf("ListView").right, 1024);
    EXPECT_GE(layout.frameOf("ListView").getWidth(), 600);

    ISkinElement* upright = catalog->findForm("Browser.Portrait");
    ASSERT_NE(upright, nullptr);
    SkinLayout portrait;
    ASSERT_TRUE(portrait.load(*upright, catalog.get(), &error)) << toUTF8(error.message);
    portrait.setSize(480, 800);
    EXPECT_EQ(portrait.frameOf("ListView"), Rect(0, 108, 480, 800));
    // The breadcrumbs end at 108, where the list begins, which leaves 52 pixels of height for the
    // 44 of the back button. The slash in a name reaches an element inside another.
    EXPECT_EQ(portrait.frameOf("breadcrumbs"), Rect(0, 56, 480, 108));
    EXPECT_EQ(portrait.frameOf("breadcrumbs/back").getHeight(), 44);
    EXPECT_EQ(portrait.find("TreeView"), nullptr);
}

TEST_F(BrowserSkin, TheTreeViewInBothSchemes) {
    auto root = adopt(new SkinTreeNode("root", true));
    SkinTreeNode* songs = root->add("Songs", true);
    SkinTreeNode* live = songs->add("Live", true);
    live->add("Opening set", false);
    live->add("Encore", false);
    songs->add("Drafts", true);
    root->add("Samples", true);
    root->add("Notes", false);
    auto model = adopt(new SkinTreeModel);
    auto control = adopt(new TreeControl);
    control->setModel(model.get());
    control->setRootItem(root.get());
    // With true the look-up opens the folders above Live, and expand then opens Live itself. That
    // makes seven rows: Songs, Live, Opening set, Encore, Drafts, Samples, Notes. At 44 pixels
    // each they would take 308 of the view's 320.
    control->getRootItem()->findByPath("Songs/Live", true)->expand(true);

    for (const char* scheme : {"Dark", "Light"}) {
        SCOPED_TRACE(scheme);
        IVisualStyle* visual = theme->getStyle((std::string("TreeView.") + scheme).c_str());
        ASSERT_NE(visual, nullptr);
        const TreeViewStyle style = TreeViewStyle::fromVisualStyle(visual);
        EXPECT_GE(style.rowHeight, 44);
        // Each scheme gets a new view over the same control. The open folders are kept in the
        // control, so both pictures show the same rows; the focus belongs to the view and is set
        // again.
        auto view = adopt(new TreeView(control.get()));
        view->setStyle(style);
        view->setBounds({0, 0, 320, 320});
        view->setFocusTreeItem(control->getRootItem()->findByPath("Songs/Live", false), true);
        // The port has the size of the view at scale 1, so one unit of the view is one pixel of
        // the image.
        auto port = adopt(CreateCairoImagePort(320, 320, 1.0f));
        ASSERT_TRUE(port);
        view->draw(*port, {0, 0, 320, 320});
        // The scheme goes in with its capital letter, as in tree_view_Dark.png, which matters
        // where file names are case-sensitive.
        const std::string golden = std::string(TESSALY_DATA_DIR) + "/gui/tree_view_" + scheme + ".png";
        EXPECT_TRUE(Quorix::Test::matchesGolden(*port, golden));
    }
}

}  // namespace tree_view_skin_test
