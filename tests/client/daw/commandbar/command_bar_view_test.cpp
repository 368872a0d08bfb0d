// The command bar's views and what the component gives them: the layout view that scales the
// button grid to its height (and keeps the scale), the page in view kept across edit mode, the
// context menu's "Delete", the bar's root after a load, the component's class record and its
// handler in the GUI command table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log_capture.h"
#include "quorix/client/pagescomponent.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/url.h"
#include "quorix/params/listparam.h"
#include "quorix/storage/settings.h"
#include "tessaly/commandbar/commandbarlayout.h"
#include "tessaly/commandbar/commandcomponent.h"
#include "temporary_folder.h"
#include "test_text.h"

namespace CommandBarViewTests {

using namespace Tessaly;
using Quorix::Test::toUTF8;

// The bar view as the layout view finds it: a view named "commandBar" that keeps the scales
// it is given.
class ScaleProbe : public UserControl {
public:
    explicit ScaleProbe(const Rect& size) : UserControl(size) {}
    std::vector<double> scales;
    bool setProperty(const CString& name, const Variant& value) override {
        if (name != CString("scaleY"))
            return UserControl::setProperty(name, value);
        scales.push_back(value.asDouble());
        return true;
    }
};

// The pages side by side; in edit mode each page is wider (the cell for adding a button).
class PageRow : public Unknown, public IPageContainer {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    static constexpr int32 kWidth = 400;
    static constexpr int32 kEditWidth = 460;
    int32 count = 12;
    bool editing = false;
    int32 position = 0;

    int32 width() const { return editing ? kEditWidth : kWidth; }
    int32 countPages() override { return count; }
    void getPageTitle(String& out, int32 index) override { out = titles.at(size_t(index)); }
    PageRect getPageRect(int32 index) override { return {index * width(), 0, (index + 1) * width(), 300}; }
    PageRect getVisibleRect() override { return {position, 0, position + kWidth, 300}; }
    int32 findPageAt(int32 x, int32) override { return x >= 0 && x < count * width() ? x / width() : -1; }
    void scrollTo(int32 to, bool) override { position = to; }
    std::vector<String> titles;
};

tresult PageRow::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPageContainer)
    return Unknown::queryInterface(iid, object);
}

Url fileUrl(const std::string& path) {
    Url url;
    url.fromPosixPath(path.c_str(), IUrl::kFile);
    return url;
}

class CommandBarViewTest : public ::testing::Test {
protected:
    Quorix::Test::TemporaryFolder folder{"commandbar-view"};
    ISignalHandler* events = GetSignalHandler();
    AutoPtr<CommandComponent> component;

    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        std::filesystem::create_directories(folder.path + "/content");
        events->setTime(1000);
    }
    void TearDown() override {
        if (component)
            component->terminate();
        component = nullptr;
        events->flush();
        events->useSystemClock();
        Settings::resetUserSettings();
    }
    CommandComponent& start() {
        CommandComponent::Locations where = CommandComponent::Locations::fromSystem();
        where.userFile = fileUrl(folder.path + "/content/commands.xml");
        where.defaultsFile = Url();
        component = adopt(new CommandComponent(where));
        EXPECT_EQ(component->initialize(nullptr), kResultOk);
        return *component;
    }
    CommandBarModel& model() { return component->getModel(); }
    void wait(int32 ms) {
        events->advanceTime(ms);
        events->flush();
    }
    static int64 valueOf(IParameter* parameter) {
        Variant value;
        parameter->getValue(value);
        return value.asLargeInt();
    }
    void setEditMode(bool on) { component->findParameter("editMode")->setValue(Variant(int64(on ? 1 : 0)), true); }
};

// The layout view, made by the component, with the bar view a level below it.
struct LayoutTree {
    AutoPtr<IView> window = adopt(CreateView(Rect(0, 0, 1024, 768)));
    AutoPtr<IView> layout;
    ScaleProbe* bar = nullptr;  // its view owns it

    LayoutTree(CommandComponent& component, int32 height) {
        layout = adopt(component.createView("LayoutHelper", Variant(), Rect(0, 0, 800, height)));
        if (!layout)
            return;
        auto box = adopt(CreateView(Rect(0, 0, 800, height)));
        auto decoy = adopt(CreateView(Rect(0, 0, 10, 10)));
        decoy->setAttribute(kViewName, Variant(String::fromASCII("pages")));
        box->addChild(decoy.get());
        bar = new ScaleProbe(Rect(0, 0, 800, height));
        AutoPtr<IView> barView = bar->takeView();
        barView->setAttribute(kViewName, Variant(String::fromASCII("commandBar")));
        box->addChild(barView.get());
        layout->addChild(box.get());
    }
    void resize(int32 width, int32 height) { layout->setSize(Rect(0, 0, width, height), false); }
};

//------------------------------------------------------------------------------------------
// Scaling
//------------------------------------------------------------------------------------------

TEST_F(CommandBarViewTest, TheLayoutViewIsMadeOnlyForItsName) {
    CommandComponent& commands = start();
    EXPECT_EQ(commands.getLayoutView(), nullptr);
    EXPECT_EQ(commands.createView("Other", Variant(), Rect(0, 0, 10, 10)), nullptr);
    {
        LayoutTree tree(commands, 200);
        ASSERT_TRUE(tree.layout);
        EXPECT_EQ(commands.getLayoutView(), tree.layout.get());
        Variant controller;
        ASSERT_TRUE(tree.layout->getAttribute(controller, kViewController));
        EXPECT_EQ(nativeObjectCast(controller.objectValue()), static_cast<Object*>(&commands));
        // A rescale is pending when the view goes.
        tree.window->addChild(tree.layout.get());
        tree.resize(800, 300);
    }
    EXPECT_EQ(commands.getLayoutView(), nullptr) << "the pointer forgets a view that is gone";
    wait(100);  // the pending rescale went with the view
    EXPECT_EQ(commands.getScaleY(), 1.f);
}

// Rows are (height - 47) / 4 pixels high, at least 87; the scale makes the item form's 111
// pixels that high. The bar view gets it, the component keeps it in the settings.
TEST_F(CommandBarViewTest, TheGridScalesToTheHeightOfTheView) {
    CommandComponent& commands = start();
    LayoutTree tree(commands, 10);
    ASSERT_TRUE(tree.layout);
    tree.window->addChild(tree.layout.get());
    struct Case {
        int32 height;
        int32 row;
    };
    const Case cases[] = {{495, 112}, {300, 87}, {394, 87}, {395, 87}, {399, 88}, {1000, 238}, {47, 87}, {0, 87}};
    for (const Case& test : cases) {
        tree.bar->scales.clear();
        tree.resize(800, test.height);
        wait(49);
        EXPECT_TRUE(tree.bar->scales.empty()) << test.height << ": not before 50 ms";
        wait(1);
        ASSERT_EQ(tree.bar->scales.size(), 1u) << test.height;
        const double expected = test.row / 111.0;
        EXPECT_NEAR(tree.bar->scales[0], expected, 1e-6) << test.height;
        Variant property;
        ASSERT_TRUE(commands.getProperty(property, "CommandBarViewScaleY"));
        EXPECT_NEAR(property.asDouble(), expected, 1e-6) << test.height;
        double stored = 0;
        Attributes* section = Settings::getUserSettings().getAttributes(String::fromASCII("CommandComponent"));
        ASSERT_NE(section, nullptr);
        ASSERT_TRUE(section->getFloat("scaleY", stored)) << test.height;
        EXPECT_NEAR(stored, expected, 1e-6) << test.height;
    }
    // A change of the width alone does not rescale.
    tree.bar->scales.clear();
    tree.resize(640, 0);
    wait(100);
    EXPECT_TRUE(tree.bar->scales.empty());
}

// A rescale asked for before the view is in a window comes back every 50 ms until it is.
TEST_F(CommandBarViewTest, ARescaleWaitsUntilTheViewIsShown) {
    CommandComponent& commands = start();
    LayoutTree tree(commands, 10);
    ASSERT_TRUE(tree.layout);
    tree.resize(800, 495);
    for (int32 i = 0; i < 3; i++) {
        wait(50);
        EXPECT_TRUE(tree.bar->scales.empty()) << i;
        EXPECT_EQ(events->countPending(), 1) << i << ": asked again";
    }
    tree.window->addChild(tree.layout.get());
    wait(50);
    ASSERT_EQ(tree.bar->scales.size(), 1u);
    EXPECT_NEAR(tree.bar->scales[0], 112 / 111.0, 1e-6);
    EXPECT_EQ(events->countPending(), 0);
}

// A stored scale is the one the next start begins with.
TEST_F(CommandBarViewTest, TheStoredScaleIsReadAtStart) {
    start().storeScaleY(0.75f);
    component->terminate();
    component = nullptr;
    EXPECT_EQ(start().getScaleY(), 0.75f);
}

//------------------------------------------------------------------------------------------
// The page in view across edit mode
//------------------------------------------------------------------------------------------

TEST_F(CommandBarViewTest, EditModeKeepsThePageInView) {
    CommandComponent& commands = start();
    auto row = adopt(new PageRow);
    const CommandBarItem& root = model().getRoot();
    for (int32 i = 0; i < 12; i++)
        row->titles.push_back(root.getChild(i)->getText(CommandBarKey::kTitle));
    commands.attachPageContainer(row.get());
    ListParam* scroll = commands.getPages()->getScroll();
    ASSERT_NE(scroll, nullptr);
    scroll->setMax(Variant(int32(12 * PageRow::kEditWidth)));
    wait(1);
    struct Case {
        int32 position;     // before
        int32 editing;      // in edit mode: the same offset into the page, whose edge moved
    };
    const Case cases[] = {{0, 0}, {1650, 1890}, {1600, 1840}, {4410, 5070}};
    for (const Case& test : cases) {
        scroll->setValue(Variant(test.position), false);
        row->position = test.position;
        setEditMode(true);
        row->editing = true;  // the form lays the wider pages out
        wait(0);
        EXPECT_EQ(valueOf(scroll), test.editing) << test.position;
        row->position = test.editing;
        setEditMode(false);
        row->editing = false;
        wait(0);
        EXPECT_EQ(valueOf(scroll), test.position) << test.position << ": back on the same page";
    }
    commands.attachPageContainer(nullptr);
}

//------------------------------------------------------------------------------------------
// Context menu
//------------------------------------------------------------------------------------------

TEST_F(CommandBarViewTest, TheContextMenuDeletesTheItemItWasOpenedOn) {
    CommandComponent& commands = start();
    CommandBarItem& root = model().getRoot();
    CommandBarItem* page = root.getChild(0);  // "Transport"
    CommandBarItem* button = page->getChild(0);
    struct Case {
        const char* what;
        IUnknown* object;
        const char* title;  // null: no entry
        CommandBarItem* target;
    };
    const Case cases[] = {
        {"a button", button->asUnknown(), "Delete", button},
        {"a page", page->asUnknown(), "Delete Page \"Transport\"", page},
        {"a page's placeholder", page->getLastChild()->asUnknown(), "Delete Page \"Transport\"", page},
        {"the pages' placeholder", root.getLastChild()->asUnknown(), nullptr, nullptr},
        {"the root", root.asUnknown(), nullptr, nullptr},
        {"no item", commands.asUnknown(), nullptr, nullptr},
        {"nothing", nullptr, nullptr, nullptr},
    };
    for (const Case& test : cases) {
        auto menu = adopt(CreateContextMenu(test.object));
        ASSERT_TRUE(menu);
        commands.appendContextMenu(*menu);
        if (!test.title) {
            EXPECT_EQ(menu->countItems(), 0) << test.what;
            continue;
        }
        ASSERT_EQ(menu->countItems(), 1) << test.what;
        ContextMenuItem entry;
        ASSERT_TRUE(menu->getItem(entry, 0));
        EXPECT_EQ(toUTF8(entry.title), test.title) << test.what;
        EXPECT_STREQ(entry.category.text(), "Edit");
        EXPECT_STREQ(entry.name.text(), "Delete");
        auto handler = queryInterfacePtr<ICommandHandler>(entry.handler);
        ASSERT_TRUE(handler) << test.what;
        // Asking changes nothing.
        EXPECT_TRUE(handler->interpretCommand(CommandMsg("Edit", "Delete", nullptr, CommandMsg::kCheckOnly)));
        EXPECT_EQ(model().getParentItem(test.target)->getIndex(test.target) >= 0, true) << test.what;
    }
    // Carrying the entry out: a button goes at once, a page after the user agrees.
    GetAlertService()->reset();
    const int32 buttons = page->countChildren();
    auto menu = adopt(CreateContextMenu(button->asUnknown()));
    commands.appendContextMenu(*menu);
    ContextMenuItem entry;
    ASSERT_TRUE(menu->getItem(entry, 0));
    EXPECT_TRUE(queryInterfacePtr<ICommandHandler>(entry.handler)->interpretCommand(CommandMsg("Edit", "Delete")));
    EXPECT_EQ(page->countChildren(), buttons - 1);

    const int32 pages = root.countChildren();
    menu = adopt(CreateContextMenu(page->asUnknown()));
    commands.appendContextMenu(*menu);
    ASSERT_TRUE(menu->getItem(entry, 0));
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_TRUE(queryInterfacePtr<ICommandHandler>(entry.handler)->interpretCommand(CommandMsg("Edit", "Delete")));
    events->flush();
    EXPECT_EQ(root.countChildren(), pages - 1);
    EXPECT_EQ(GetAlertService()->countShown(), 1);
    GetAlertService()->reset();
    // A handler without an item takes nothing.
    EXPECT_FALSE(commands.onDeleteMenuCommand(nullptr, CommandMsg("Edit", "Delete")));
}

//------------------------------------------------------------------------------------------
// The bar's root, the class record, the GUI command table
//------------------------------------------------------------------------------------------

// What the bar's root accepts stays set whichever way the bar was loaded.
TEST_F(CommandBarViewTest, TheRootKeepsItsAcceptedChildClassesAfterEveryLoad) {
    auto accepted = [this] { return toUTF8(model().getRoot().getText("acceptedChildClasses")); };
    const std::string expected = "CommandBar.Group,CommandBar.CustomItem";
    start();
    EXPECT_EQ(accepted(), expected) << "first start";
    ASSERT_TRUE(component->resetToBuiltIn());
    EXPECT_EQ(accepted(), expected) << "reset";
    ASSERT_TRUE(component->saveCommands());
    component->terminate();
    component = nullptr;
    start();
    EXPECT_EQ(model().getRoot().countChildren(), 13) << "the user's file was read";
    EXPECT_EQ(accepted(), expected) << "the user's file";
    std::ifstream written(folder.path + "/content/commands.xml");
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("acceptedChildClasses"), std::string::npos) << "not part of the stored form";
}

TEST_F(CommandBarViewTest, TheComponentHasItsClassRecord) {
    CommandComponent& commands = start();
    EXPECT_EQ(commands.getClass(), &CommandComponent::metaClass);
    EXPECT_STREQ(CommandComponent::metaClass.getClassName(), "CommandComponent");
    EXPECT_EQ(CommandComponent::metaClass.getParentType(), &Component::metaClass);
    EXPECT_TRUE(commands.canCast(&Component::metaClass));
    EXPECT_EQ(CommandComponent::metaClass.createInstance(), nullptr) << "made by the DAW client root only";
    EXPECT_EQ(CommandComponent::metaClass.persistentName, nullptr);
}

// The component's handler is in the GUI command table while the component lives: shortcuts
// of the host's categories reach it, others pass by.
TEST_F(CommandBarViewTest, TheGlobalHandlerIsInTheCommandTableWhileTheComponentLives) {
    ICommandTable* table = GetCommandTable();
    table->removeAll();
    table->setCommand("Edit", "Undo", true);
    Quorix::Test::LogRecordCapture log;
    start();
    struct Case {
        const char* category;
        const char* name;
        bool answer;
        std::size_t logged;  // the component without a host drops and logs
    };
    const Case cases[] = {{"Transport", "Stop", true, 1}, {"Show", "Next Patch", true, 1},
                          {"Edit", "Undo", true, 0},  // the table's own command
                          {"Edit", "Cut", false, 0}};
    for (const Case& test : cases) {
        log.lines.clear();
        EXPECT_EQ(table->interpretCommand(test.category, test.name, nullptr, 0, true), test.answer) << test.name;
        EXPECT_EQ(log.lines.size(), test.logged) << test.name;
    }
    // Asking only: without a host the command cannot be carried out.
    log.lines.clear();
    EXPECT_FALSE(table->interpretCommand("Transport", "Stop", nullptr, 0, false));
    EXPECT_TRUE(log.lines.empty());
    component->terminate();
    component = nullptr;
    EXPECT_FALSE(table->interpretCommand("Transport", "Stop", nullptr, 0, true));
    EXPECT_TRUE(log.lines.empty()) << "gone with the component";
    table->removeAll();
}

}  // namespace CommandBarViewTests
