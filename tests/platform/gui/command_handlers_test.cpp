// The handlers of the GUI command table (asked before the table's own commands) and the
// headless context menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quorix/autoptr.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/gui/gui.h"

namespace CommandHandlersTests {

using namespace Quorix;

// Takes the commands of one category and writes what it was asked into a log.
class CategoryHandler : public Unknown, public ICommandTableHandler {
public:
    // The handler keeps the category pointer and a reference to the log without copying either, so
    // both have to outlive it. The tests pass string literals and a log declared before the
    // handler.
    CategoryHandler(const char* category, std::vector<std::string>& log) : category(category), log(log) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    bool handleCommand(const CString& commandCategory, const CString& name, IUnknown*, int32 flags) override {
        // The entry is written before anything else happens, so a refused command still shows that
        // this handler was asked. Bit 0 of the flags adds a question mark: "Next" asked about but
        // not executed is logged as "Transport:Next?".
        log.push_back(std::string(category) + ":" + name.text() + (flags & 1 ? "?" : ""));
        // The hook runs between the log entry and the answer. The answer still reads the category
        // member, so the handler has to stay alive even when the hook gives up references to it.
        if (whileHandling)
            whileHandling();
        // Whatever the name, a command of its own category is taken; for another category the
        // answer is false and the table goes on to the next handler.
        return commandCategory == CString(category);
    }
    const char* category;
    std::vector<std::string>& log;
    std::function<void()> whileHandling;
};

tresult CategoryHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandTableHandler)
    return Unknown::queryInterface(iid, object);
}

class CommandTableHandlersTest : public ::testing::Test {
protected:
    ICommandTable* table = GetCommandTable();
    // Declared ahead of the handlers because they refer to it: members are built in this order and
    // destroyed in reverse.
    std::vector<std::string> log;
    AutoPtr<CategoryHandler> transport = adopt(new CategoryHandler("Transport", log));
    AutoPtr<CategoryHandler> show = adopt(new CategoryHandler("Show", log));

    void SetUp() override { table->removeAll(); }
    void TearDown() override {
        // removeAll leaves the handlers in place, so they are taken out one by one here. A test
        // may have set these pointers to null by now, in which case null is what gets passed.
        table->removeHandler(transport.get());
        table->removeHandler(show.get());
        table->removeAll();
    }
};

TEST_F(CommandTableHandlersTest, HandlersAreAskedInOrderBeforeTheTablesCommands) {
    // Stop is disabled in the table itself, so a true answer for it can come from the Transport
    // handler alone. Undo is enabled and belongs to neither handler's category, so it shows the
    // table being reached after both refused.
    table->setCommand("Transport", "Stop", false);
    table->setCommand("Edit", "Undo", true);
    EXPECT_TRUE(table->addHandler(transport.get()));
    EXPECT_TRUE(table->addHandler(show.get()));
    struct Case {
        const char* category;
        const char* name;
        bool execute;
        bool answer;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {"Transport", "Stop", true, true, {"Transport:Stop"}},  // before the table's disabled command
        {"Show", "Next", true, true, {"Transport:Next", "Show:Next"}},
        {"Edit", "Undo", true, true, {"Transport:Undo", "Show:Undo"}},  // the table's own
        {"Edit", "Cut", true, false, {"Transport:Cut", "Show:Cut"}},
        {"Show", "Next", false, true, {"Transport:Next?", "Show:Next?"}},  // asking only
    };
    for (const Case& test : cases) {
        log.clear();
        EXPECT_EQ(table->interpretCommand(test.category, test.name, nullptr, 0, test.execute), test.answer)
            << test.category << "/" << test.name;
        EXPECT_EQ(log, test.asked) << test.category << "/" << test.name;
    }
    // Five cases give five records: the refused Cut and the Next that was merely asked about count
    // as well.
    EXPECT_EQ(table->countRecords(), 5) << "every command is recorded";
}

TEST_F(CommandTableHandlersTest, AddingAndRemovingAreChecked) {
    EXPECT_FALSE(table->addHandler(nullptr));
    EXPECT_FALSE(table->removeHandler(transport.get()));
    EXPECT_TRUE(table->addHandler(transport.get()));
    EXPECT_FALSE(table->addHandler(transport.get())) << "once only";
    table->removeAll();
    log.clear();
    EXPECT_TRUE(table->interpretCommand("Transport", "Stop", nullptr, 0, true)) << "removeAll keeps the handlers";
    EXPECT_TRUE(table->removeHandler(transport.get()));
    log.clear();
    // With the handler gone and the table emptied, nobody is left to take the command, so the
    // answer turns false and the log stays empty.
    EXPECT_FALSE(table->interpretCommand("Transport", "Stop", nullptr, 0, true));
    EXPECT_TRUE(log.empty());
}

// A handler that removes itself (and the next one) while it is asked: the command finishes
// with the handlers it began with, and none of them is released under it.
TEST_F(CommandTableHandlersTest, AHandlerMayLeaveWhileItRuns) {
    table->addHandler(transport.get());
    table->addHandler(show.get());
    // This function is stored inside the transport handler that it drops, so releasing that
    // handler at once would destroy the function while it runs.
    transport->whileHandling = [this] {
        table->removeHandler(transport.get());
        table->removeHandler(show.get());
        transport = nullptr;
        show = nullptr;
    };
    // Transport logs, runs the hook and refuses. Show has been removed by then but is still asked,
    // and its answer makes the result true.
    EXPECT_TRUE(table->interpretCommand("Show", "Next", nullptr, 0, true));
    EXPECT_EQ(log, (std::vector<std::string>{"Transport:Next", "Show:Next"}));
    log.clear();
    EXPECT_FALSE(table->interpretCommand("Show", "Next", nullptr, 0, true));
    EXPECT_TRUE(log.empty());
}

TEST(ContextMenu, KeepsItsObjectAndEntries) {
    std::vector<std::string> log;
    auto handler = adopt(new CategoryHandler("Edit", log));
    auto menu = adopt(CreateContextMenu(handler->unknown()));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->getContextObject(), handler->unknown());
    EXPECT_TRUE(menu->addCommandItem(String::fromASCII("Delete"), "Edit", "Delete", handler->unknown()));
    ContextMenuItem entry;
    ASSERT_TRUE(menu->getItem(entry, 0));
    EXPECT_EQ(entry.title, String::fromASCII("Delete"));
    EXPECT_STREQ(entry.category.text(), "Edit");
    EXPECT_STREQ(entry.name.text(), "Delete");
    EXPECT_EQ(entry.handler, handler->unknown());
    EXPECT_FALSE(menu->getItem(entry, 1));
    EXPECT_FALSE(menu->getItem(entry, -1));
    // Starts at 1 because the Delete entry already takes one place; after the loop the menu holds
    // exactly kMaxItems entries.
    for (int32 i = 1; i < IContextMenu::kMaxItems; i++)
        ASSERT_TRUE(menu->addCommandItem(String(), "Edit", "Other", nullptr));
    EXPECT_FALSE(menu->addCommandItem(String(), "Edit", "Too many", nullptr));
    EXPECT_EQ(menu->countItems(), IContextMenu::kMaxItems);
    // The menu holds the handler: it outlives the caller's reference.
    const uint32 held = handler->getRetainCount();
    // The "Other" entries were given a null handler, so they hold no reference to it and the count
    // drops by two, however many entries there are.
    menu = nullptr;
    EXPECT_EQ(handler->getRetainCount(), held - 2) << "the object and the entry let go";
}

TEST(ContextMenu, SubMenusAreEntriesThatOpenAMenuOfTheirOwn) {
    std::vector<std::string> log;
    auto handler = adopt(new CategoryHandler("Edit", log));
    auto menu = adopt(CreateContextMenu(handler->unknown()));
    ASSERT_TRUE(menu);
    auto subMenus = queryInterfacePtr<IContextSubMenus>(menu.get());
    ASSERT_TRUE(subMenus) << "the menu takes sub-menus";
    auto sub = adopt(subMenus->createSubMenu());
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->getContextObject(), handler->unknown()) << "opened on the same object";
    EXPECT_EQ(sub->countItems(), 0);
    EXPECT_TRUE(sub->addCommandItem(String::fromASCII("Bass"), "File", "Move to Folder", handler->unknown()));
    EXPECT_TRUE(menu->addCommandItem(String::fromASCII("Delete"), "Edit", "Delete", handler->unknown()));
    // The sub-menu comes after Delete, so it is read back at index 1. The null one refused below
    // adds no entry, which the count of 2 confirms.
    EXPECT_TRUE(subMenus->addSubMenu(String::fromASCII("Move to Folder"), sub.get()));
    EXPECT_FALSE(subMenus->addSubMenu(String::fromASCII("None"), nullptr));

    ContextMenuItem entry;
    ASSERT_TRUE(menu->getItem(entry, 0));
    EXPECT_EQ(entry.subMenu, nullptr) << "a command entry opens nothing";
    ASSERT_TRUE(menu->getItem(entry, 1));
    EXPECT_EQ(entry.title, String::fromASCII("Move to Folder"));
    EXPECT_STREQ(entry.category.text(), "");
    EXPECT_STREQ(entry.name.text(), "");
    EXPECT_EQ(entry.handler, nullptr);
    ASSERT_EQ(entry.subMenu, sub.get());
    ContextMenuItem inner;
    ASSERT_TRUE(entry.subMenu->getItem(inner, 0));
    EXPECT_EQ(inner.title, String::fromASCII("Bass"));
    EXPECT_EQ(menu->countItems(), 2);

    // A full menu refuses a further sub-menu; the menu keeps the sub-menu alive.
    for (int32 i = menu->countItems(); i < IContextMenu::kMaxItems; i++)
        ASSERT_TRUE(menu->addSeparator());
    EXPECT_FALSE(subMenus->addSubMenu(String::fromASCII("Too many"), sub.get()));
    // A plain pointer adds no reference, so after the next line the test's own hold on the
    // sub-menu is gone.
    IContextMenu* kept = sub.get();
    sub = nullptr;
    ASSERT_TRUE(menu->getItem(entry, 1));
    EXPECT_EQ(entry.subMenu, kept);
    EXPECT_EQ(kept->countItems(), 1);
}

}  // namespace CommandHandlersTests
