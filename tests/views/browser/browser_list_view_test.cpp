// The browser's list view: the GUI library's list view over the list model, following the
// tree's focused folder and opening folders in the tree; the browser view from the skin's forms,
// the tree beside the list on a wide place and the list alone upright.
#include "browser_fakes.h"

#include "quorix/gui/graphics.h"
#include "quorix/gui/listview.h"
#include "quorix/gui/skin.h"
#include "quorix/object/url.h"

using namespace Quorix;
using namespace Quorix::Test;

namespace browser_list_view_test {

// root: Songs (Live (set1, set2), Drafts), Samples, notes
class BrowserListViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        browser = adopt(new RecordingBrowser("Split"));
        auto* root = static_cast<FolderNode*>(browser->getRootNode());
        songs = new FolderNode(text("Songs"));
        root->addChild(songs);
        live = new FolderNode(text("Live"));
        songs->addChild(live);
        live->addChild(new BrowserNode(text("set1")));
        live->addChild(new BrowserNode(text("set2")));
        songs->addChild(new FolderNode(text("Drafts")));
        root->addChild(new FolderNode(text("Samples")));
        root->addChild(new BrowserNode(text("notes")));
    }

    std::vector<std::string> listTitles(ListView& list) {
        std::vector<std::string> titles;
        for (int32 row = 0; row < list.countRows(); row++) {
            BrowserNode* node = browser->nodeFromIndex(&list, ItemIndex::fromObject(list.getItem(row)));
            titles.push_back(node ? utf8(node->title) : "?");
        }
        return titles;
    }

    AutoPtr<RecordingBrowser> browser;
    FolderNode* songs = nullptr;
    FolderNode* live = nullptr;
};

TEST_F(BrowserListViewFixture, TheListFollowsTheTreeAndOpensFoldersInIt) {
    auto treeHost = adopt(browser->createView("TreeView", Variant(), Rect(0, 0, 300, 400)));
    auto listHost = adopt(browser->createView("ListView", Variant(), Rect(0, 0, 500, 400)));
    ASSERT_TRUE(treeHost && listHost);
    ListView* list = browser->getListModel()->getListView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(browser->getListView(), static_cast<IItemView*>(list));
    EXPECT_GE(list->getStyle().rowHeight, 44);
    // The root first.
    EXPECT_EQ(listTitles(*list), (std::vector<std::string>{"Songs", "Samples", "notes"}));

    // The tree's focused folder is the list's.
    EXPECT_TRUE(browser->setFocusNode(songs, true));
    EXPECT_EQ(listTitles(*list), (std::vector<std::string>{"Live", "Drafts"}));
    EXPECT_EQ(list->getFocusRow(), -1);

    // Return on a folder of the list opens it: the tree focuses it, the list shows its entries.
    list->setFocusRow(0, true);
    EXPECT_EQ(browser->focusNotices.back(), "Live (list)");
    EXPECT_TRUE(list->onKey(13));
    EXPECT_EQ(browser->getFocusNode(), live);
    EXPECT_EQ(listTitles(*list), (std::vector<std::string>{"set1", "set2"}));

    // A tap focuses the entry in the list; the browser hears it from the list.
    list->onPress({100, 60}, 0);
    list->onRelease({100, 60}, 40);
    EXPECT_EQ(browser->focusNotices.back(), "set2 (list)");
    EXPECT_EQ(browser->getListModel()->getFocusNode(true)->title, text("set2"));

    // The host draws the rows.
    auto port = adopt(CreateRecordingPort(1.0f));
    const Rect area(0, 0, 500, 400);
    UpdateEvent draw(port.get(), &area);
    listHost->sendEvent(draw);
    std::vector<std::string> drawn;
    for (int32 i = 0; i < port->countCalls(); i++)
        if (port->getCall(i)->kind == GraphicsCall::kDrawString)
            drawn.push_back(utf8(port->getCall(i)->text));
    EXPECT_EQ(drawn, (std::vector<std::string>{"set1", "set2"}));

    // An entry removed from the folder leaves the list.
    auto* set1 = static_cast<BrowserNode*>(live->getChildren().at(0));
    EXPECT_TRUE(browser->removeNode(set1));
    EXPECT_EQ(listTitles(*list), (std::vector<std::string>{"set2"}));

    listHost.reset();  // the list view goes: the model keeps no pointer to it
    EXPECT_EQ(browser->getListModel()->getListView(), nullptr);
    EXPECT_EQ(browser->getListView(), nullptr);
    browser->setFocusNode(songs, true);
}

TEST_F(BrowserListViewFixture, TheBrowserViewFromTheSkinsForms) {
    ResourceUrl location(String::fromASCII("default.skin"));
    ITheme* loaded = nullptr;
    Error error;
    ASSERT_EQ(GetThemeManager()->openTheme(loaded, location, "com.tessaly.remote", &error), kResultOk);
    auto theme = adopt(loaded);
    Component::setApplicationTheme(theme.get());

    // Wide: the tree beside the list.
    auto wide = adopt(browser->createView("BrowserView", Variant(), Rect(0, 0, 1280, 800)));
    ASSERT_TRUE(wide);
    auto* tree = dynamic_cast<TreeView*>(browser->getTreeView());
    ListView* list = browser->getListModel()->getListView();
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(tree->getBounds(), Rect(0, 0, 384, 744));
    EXPECT_EQ(list->getBounds(), Rect(0, 0, 888, 744));
    browser->setFocusNode(songs, true);
    EXPECT_EQ(listTitles(*list), (std::vector<std::string>{"Live", "Drafts"}));
    wide.reset();
    EXPECT_EQ(browser->getTreeView(), nullptr);
    EXPECT_EQ(browser->getListView(), nullptr);

    // Upright at 480 x 800: the list alone under the breadcrumbs.
    auto upright = adopt(browser->createView("BrowserView", Variant(), Rect(0, 0, 480, 800)));
    ASSERT_TRUE(upright);
    EXPECT_EQ(browser->getTreeView(), nullptr);
    list = browser->getListModel()->getListView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getBounds(), Rect(0, 0, 480, 692));
    EXPECT_EQ(listTitles(*list), (std::vector<std::string>{"Songs", "Samples", "notes"}));
    upright.reset();

    // Without the list option the tree alone.
    browser->setOptions(0);
    auto alone = adopt(browser->createView("BrowserView", Variant(), Rect(0, 0, 1280, 800)));
    ASSERT_TRUE(alone);
    EXPECT_EQ(browser->getListView(), nullptr);
    ASSERT_NE(dynamic_cast<TreeView*>(browser->getTreeView()), nullptr);
    EXPECT_EQ(dynamic_cast<TreeView*>(browser->getTreeView())->getBounds(), Rect(0, 0, 1280, 800));
    alone.reset();
    Component::setApplicationTheme(nullptr);
}

}  // namespace browser_list_view_test

namespace browser_list_view_test {

// Records whether the GUI library was told that a state is put back.
class RestoreRecordingBrowser : public RecordingBrowser {
public:
    RestoreRecordingBrowser() : RecordingBrowser("Restore") {}
    std::vector<bool> flags;
    void restoreCurrentState() override {
        flags.push_back(GetGUI()->isRestoringState());
        RecordingBrowser::restoreCurrentState();
    }
};

TEST(BrowserRestoreFlag, RaisedWhileThePostedRestoreRuns) {
    auto browser = adopt(new RestoreRecordingBrowser);
    browser->setRestored();
    ASSERT_FALSE(GetGUI()->isRestoringState());
    browser->notify(nullptr, Message(BrowserNames::kRestoreState));
    EXPECT_EQ(browser->flags, (std::vector<bool>{true}));
    EXPECT_FALSE(GetGUI()->isRestoringState());
    // An outer raise stays raised.
    GetGUI()->setRestoringState(true);
    browser->notify(nullptr, Message(BrowserNames::kRestoreState));
    EXPECT_TRUE(GetGUI()->isRestoringState());
    GetGUI()->setRestoringState(false);
    EXPECT_EQ(browser->flags, (std::vector<bool>{true, true}));
}

}  // namespace browser_list_view_test
