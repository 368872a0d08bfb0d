// The tab selector view: made by a family's view factory with its component as controller, the
// walk from its parent to the control panel item of its window (up, then down from the top,
// then once more from the event loop), and its end with pending work.
#include "tessaly/devicetabs/tabselectorview.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quorix/gui/view.h"
#include "quorix/object/signals.h"

using namespace Quorix;

namespace Tessaly {
namespace {

String text(const char* ascii) {
    return String::fromASCII(ascii);
}

// A new view under parent (which keeps it), with the item as its controller when one is given.
IView* add(IView* parent, ControlPanelItem* controller = nullptr) {
    auto view = adopt(CreateView(Rect(0, 0, 10, 10)));
    if (controller)
        view->setAttribute(kViewController, Variant(controller->asUnknown()));
    parent->addChild(view.get());
    return view.get();
}

class TabSelectorViewTest : public ::testing::Test {
protected:
    ISignalHandler* events = GetSignalHandler();
    DeviceTabsManager::Family* family = nullptr;
    AutoPtr<ControlPanelItem> items[2];  // A and B, the family's tabs 0 and 1

    void SetUp() override {
        registerTabSelectorView();
        family = DeviceTabsManager::getInstance().getFamily(text("Racks"));
        ASSERT_NE(family, nullptr);
        const char* names[] = {"A", "B"};
        for (int i = 0; i < 2; i++) {
            auto description = adopt(new ServerDescription);
            description->name = text(names[i]);
            description->itemKey = text(names[i]);
            items[i] = adopt(new ControlPanelItem(description.get()));
            auto tab = adopt(new DeviceTab);
            tab->setItem(items[i].get());
            ASSERT_TRUE(family->addChild(std::move(tab)));
        }
        drain();
    }
    void TearDown() override {
        setTabSelectorViewMaker(nullptr);
        drain();
        DeviceTabsManager::destroyInstance();
        for (AutoPtr<ControlPanelItem>& item : items)
            item = nullptr;
        drain();
    }
    void drain() {
        while (events->flush() > 0) {
        }
    }

    AutoPtr<IView> makeSelector() {
        return adopt(family->createView("TabSelector", Variant(), Rect(0, 0, 120, 24)));
    }
    // The index of the selector's current tab, -1 for none.
    int32 currentIndex(TabSelectorComponent* selector) const {
        return selector->getCurrentTab() ? family->indexOfTab(selector->getCurrentTab()) : -1;
    }
};

TEST_F(TabSelectorViewTest, TheFamilysViewIsATabSelectorWhoseControllerIsItsComponent) {
    AutoPtr<IView> view = makeSelector();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getSize(), Rect(0, 0, 120, 24));
    auto host = queryBorrowed<IViewDelegateHost>(view.get());
    ASSERT_TRUE(host);
    auto* control = nativeCast<TabSelectorView>(host->getDelegate());
    ASSERT_NE(control, nullptr);
    TabSelectorComponent* selector = family->getSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(control->getComponent(), selector);
    {
        Variant controller;
        ASSERT_TRUE(view->getAttribute(controller, kViewController));
        EXPECT_TRUE(isSameObject(controller.objectValue(), selector->asUnknown()));
    }
    EXPECT_TRUE(isSameObject(family->findChild(text("TabSelector")), selector->asUnknown()));

    // The component lists the family's tabs.
    IParameter* tabs = selector->findParameter("tabs");
    ASSERT_NE(tabs, nullptr);
    Variant max;
    tabs->getMax(max);
    EXPECT_EQ(max.asInt(), 1);

    view = nullptr;
    EXPECT_EQ(family->getSelector(), nullptr);
}

// The trees below: "root" is the top; the selector is attached to the view that build answers.
struct WalkCase {
    const char* name;
    std::function<IView*(IView* root, ControlPanelItem* a, ControlPanelItem* b)> build;
    int32 expected;  // the tab found: 0 (A), 1 (B), -1 none
};

class TabSelectorWalk : public TabSelectorViewTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(TabSelectorWalk, FindsTheItemOfItsWindow) {
    const WalkCase& c = GetParam();
    auto root = adopt(CreateView(Rect(0, 0, 400, 300)));
    IView* parent = c.build(root.get(), items[0].get(), items[1].get());
    AutoPtr<IView> view = makeSelector();
    ASSERT_NE(view, nullptr);
    TabSelectorComponent* selector = family->getSelector();
    ASSERT_TRUE(parent->addChild(view.get()));
    EXPECT_EQ(currentIndex(selector), c.expected);
    if (c.expected >= 0)
        EXPECT_EQ(selector->getSelectedIndex(), c.expected);
    // What the event loop runs later keeps the answer.
    drain();
    EXPECT_EQ(currentIndex(selector), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, TabSelectorWalk,
    ::testing::Values(
        WalkCase{"ParentIsTheWindow", [](IView* root, ControlPanelItem*, ControlPanelItem* b) {
                     return add(root, b);
                 }, 1},
        WalkCase{"UpToTheTop", [](IView* root, ControlPanelItem* a, ControlPanelItem*) {
                     root->setAttribute(kViewController, Variant(a->asUnknown()));
                     return add(add(root));
                 }, 0},
        WalkCase{"NearestParentFirst", [](IView* root, ControlPanelItem* a, ControlPanelItem* b) {
                     root->setAttribute(kViewController, Variant(a->asUnknown()));
                     return add(add(root, b));
                 }, 1},
        WalkCase{"DownFromTheTop", [](IView* root, ControlPanelItem*, ControlPanelItem* b) {
                     add(add(root), b);
                     return add(root);
                 }, 1},
        WalkCase{"DownInChildOrder", [](IView* root, ControlPanelItem* a, ControlPanelItem* b) {
                     add(add(root), a);  // the first child's child comes before the second child
                     add(root, b);
                     return add(root);
                 }, 0},
        WalkCase{"AViewBeforeItsChildren", [](IView* root, ControlPanelItem* a, ControlPanelItem* b) {
                     add(add(root, b), a);
                     return add(root);
                 }, 1},
        WalkCase{"OtherControllersAreNoItems", [](IView* root, ControlPanelItem*, ControlPanelItem*) {
                     auto other = adopt(new Object);
                     root->setAttribute(kViewController, Variant(other->asUnknown()));
                     return add(root);
                 }, -1},
        WalkCase{"NoItemAnywhere", [](IView* root, ControlPanelItem*, ControlPanelItem*) { return add(add(root)); },
                 -1}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST_F(TabSelectorViewTest, AViewAttachedBeforeItsWindowLooksAgainOnceFromTheEventLoop) {
    auto host = adopt(CreateView(Rect(0, 0, 200, 40)));  // not in a window yet
    AutoPtr<IView> view = makeSelector();
    TabSelectorComponent* selector = family->getSelector();
    ASSERT_TRUE(host->addChild(view.get()));
    EXPECT_EQ(currentIndex(selector), -1);

    // The window's tree completes before the event loop runs.
    auto window = adopt(CreateView(Rect(0, 0, 400, 300)));
    window->setAttribute(kViewController, Variant(items[1]->asUnknown()));
    ASSERT_TRUE(window->addChild(host.get()));
    EXPECT_EQ(currentIndex(selector), -1);
    EXPECT_GT(events->flush(), 0);  // "initTab"
    EXPECT_EQ(currentIndex(selector), 1);
    EXPECT_EQ(selector->getSelectedIndex(), 1);
}

TEST_F(TabSelectorViewTest, AViewThatFindsNoItemLooksAgainOnlyOnce) {
    auto host = adopt(CreateView(Rect(0, 0, 200, 40)));
    AutoPtr<IView> view = makeSelector();
    TabSelectorComponent* selector = family->getSelector();
    ASSERT_TRUE(host->addChild(view.get()));
    EXPECT_GT(events->flush(), 0);  // "initTab"
    EXPECT_EQ(events->flush(), 0) << "no endless retry";
    EXPECT_EQ(currentIndex(selector), -1);
}

TEST_F(TabSelectorViewTest, AViewThatGoesWhileItsRetryWaitsCancelsIt) {
    auto host = adopt(CreateView(Rect(0, 0, 200, 40)));
    AutoPtr<IView> view = makeSelector();
    ASSERT_TRUE(host->addChild(view.get()));
    ASSERT_TRUE(host->removeChild(view.get()));
    view = nullptr;
    EXPECT_EQ(family->getSelector(), nullptr);
    EXPECT_EQ(events->flush(), 0);
}

}  // namespace
}  // namespace Tessaly
