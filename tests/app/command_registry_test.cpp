// Static command tables: which rows reach the command descriptions, in which order and form,
// and how a command finds its row.
#include "tessaly/app/application.h"
#include "tessaly/app/commandregistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Tessaly;

namespace command_registry_test {

// The two methods differ in their result, so a test can tell from the returned value alone which
// row's handler ran.
struct Handler {
    bool first(const CommandMsg&) { return true; }
    bool second(const CommandMsg&) { return false; }
};

// Of the seven rows before the null category that ends the table, only "Cut", "Paste" and "Back"
// may be registered. "Select" carries the unregistered flag together with another one, so the flag
// has to be tested as a bit and not by comparing the whole value.
const CommandTableRecord<Handler> kTable[] = {
    {"Edit", "Cut", &Handler::first, 0, nullptr},
    {"Edit", "Hidden", &Handler::first, kCommandUnregistered, nullptr},
    {"Edit", "", &Handler::first, 0, nullptr},
    {"Edit", nullptr, &Handler::first, 0, nullptr},
    {"Edit", "Paste", &Handler::second, 2, "Replace"},
    {"Show", "Select", &Handler::first, 1 | kCommandUnregistered, "Number"},
    {"Navigation", "Back", &Handler::first, 1, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr}};

// Repeats "Navigation/Back" with flags 0 where the first table has 1, so both registrations can be
// told apart in the result.
const CommandTableRecord<Handler> kSecondTable[] = {
    {"Navigation", "Back", &Handler::second, 0, nullptr}, {nullptr, nullptr, nullptr, 0, nullptr}};

// A null category ends a table even when the row has a name and a handler, so this table gives no
// commands at all.
const CommandTableRecord<Handler> kEmptyTable[] = {{nullptr, "Ignored", &Handler::first, 0, nullptr}};

class CommandRegistryTest : public ::testing::Test {
protected:
    // The descriptions are shared by the whole process. Without this, rows of one test would still
    // be there in the next, and the exact comparison and the lookup at index 0 would fail.
    void TearDown() override { GetCommandDescriptions()->removeAll(); }

    // Writes each description as category/name/argument/flags, in the order of registration. A
    // command without argument leaves two slashes together, as in "Edit/Cut//0"; "Paste" with its
    // argument becomes "Edit/Paste/Replace/2".
    static std::vector<std::string> registered() {
        std::vector<std::string> rows;
        ICommandDescriptions* descriptions = GetCommandDescriptions();
        for (int32 i = 0; i < descriptions->countCommands(); i++) {
            CommandDescriptor descriptor;
            descriptions->getCommand(descriptor, i);
            rows.push_back(std::string(descriptor.category.text()) + "/" + descriptor.name.text() + "/" +
                           descriptor.argument.text() + "/" + std::to_string(descriptor.flags));
        }
        return rows;
    }
};

TEST_F(CommandRegistryTest, RowsWithoutNameOrWithTheUnregisteredFlagStayOutInTableOrder) {
    // A list of the test's own, not the process list, so the result holds the rows of these three
    // tables and nothing else.
    CommandList list;
    list.addTable(kTable);
    list.addTable(kSecondTable);
    list.addTable(kEmptyTable);
    list.registerAll(*GetCommandDescriptions());
    // Compares the whole vector, so order, flags and the repeated "Back" are all checked at once:
    // the rows come table by table, each in its table's order.
    EXPECT_EQ(registered(), (std::vector<std::string>{"Edit/Cut//0", "Edit/Paste/Replace/2", "Navigation/Back//1",
                                                      "Navigation/Back//0"}))
        << "a repeated command is registered again; a null argument arrives empty";
}

TEST_F(CommandRegistryTest, DescriptorsCarryUntranslatedDisplayTextsWithoutTranslations) {
    CommandList list;
    list.add("Help", "Context Help", 1, nullptr);
    list.registerAll(*GetCommandDescriptions());
    CommandDescriptor descriptor;
    // Stops the test on failure, since the checks below would otherwise read a descriptor that was
    // never filled.
    ASSERT_TRUE(GetCommandDescriptions()->getCommand(descriptor, 0));
    EXPECT_EQ(descriptor.displayCategory, String::fromASCII("Help"));
    EXPECT_EQ(descriptor.displayName, String::fromASCII("Context Help"));
    EXPECT_STREQ(descriptor.englishName.text(), "Context Help");
    EXPECT_EQ(descriptor.classID, nullptr);
}

TEST_F(CommandRegistryTest, TheApplicationTableIsInTheProcessListWithItsFlags) {
    std::vector<std::string> rows;
    // Reads the nodes of the process list directly, without registering them first. These rows
    // have no argument part, hence "File/Quit/0" with one slash where a description would have
    // two.
    for (const CommandNode& node : CommandRegistry::getList().getNodes())
        rows.push_back(std::string(node.category) + "/" + node.name + "/" + std::to_string(node.flags));
    for (const char* expected : {"File/Quit/0", "Help/About/0", "Help/Contents/1", "Help/Context Help/1",
                                 "Help/Keyboard Shortcuts/0", "Help/Website/0", "Help/Open Settings Folder/0",
                                 "Application/Options/0", "Application/Keyboard Shortcuts/0", "Navigation/Back/0"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), expected), rows.end()) << expected;
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix "Debug/" and not for the word anywhere in the row.
    for (const std::string& row : rows)
        EXPECT_NE(row.rfind("Debug/", 0), 0u) << "the debug menu's table is not registered: " << row;
}

// The channel inspector's table is in the process list after the application's, in its order.
TEST_F(CommandRegistryTest, TheChannelInspectorsCommandsAreInTheProcessList) {
    std::vector<std::string> rows;
    for (const CommandNode& node : CommandRegistry::getList().getNodes())
        rows.push_back(std::string(node.category) + "/" + node.name + "/" + std::to_string(node.flags));
    const auto quit = std::find(rows.begin(), rows.end(), "File/Quit/0");
    const auto previous = std::find(rows.begin(), rows.end(), "Channel/Previous/0");
    const auto next = std::find(rows.begin(), rows.end(), "Channel/Next/0");
    // Both must exist before the next comparison, because stepping past the end iterator is
    // undefined.
    ASSERT_NE(previous, rows.end());
    ASSERT_NE(next, rows.end());
    EXPECT_EQ(next, previous + 1);
    // No separate check for "quit" is needed: if it were missing it would be the end iterator,
    // which is not less than a row that was found.
    EXPECT_LT(quit, previous);

    // The second half follows the same two commands from the process list into the descriptions,
    // where the empty argument adds a slash to each row.
    CommandRegistry::registerAll();
    const std::vector<std::string> descriptions = registered();
    for (const char* expected : {"Channel/Previous//0", "Channel/Next//0"})
        EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), expected), descriptions.end()) << expected;
}

// The time snapper's switches are listed with the key commands, "Toggle Snap" with its state.
TEST_F(CommandRegistryTest, TheTimeSnappersCommandsAreInTheProcessList) {
    CommandRegistry::registerAll();
    const std::vector<std::string> descriptions = registered();
    // The middle part is the command's argument: "Toggle Snap" must arrive with "State", the two
    // others with none.
    for (const char* expected : {"Edit/Toggle Snap/State/0", "Edit/Snap To Grid//0", "Edit/Snap Relative Grid//0"})
        EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), expected), descriptions.end()) << expected;
}

// The lyrics display's Edit commands are listed with the key commands, in the display's order.
TEST_F(CommandRegistryTest, TheLyricsDisplaysEditCommandsAreInTheProcessList) {
    CommandRegistry::registerAll();
    const std::vector<std::string> descriptions = registered();
    const std::vector<std::string> rows{"Edit/Copy//0", "Edit/Paste//0", "Edit/Cut//0", "Edit/Select All//0"};
    // Looks for the four rows as one unbroken run. Other "Edit" commands may stand before or after
    // it, but a row in between or a changed order fails the test.
    EXPECT_NE(std::search(descriptions.begin(), descriptions.end(), rows.begin(), rows.end()), descriptions.end());
}

// The lyrics setup's edit-mode switch can be bound to a key or a menu, with its state.
TEST_F(CommandRegistryTest, TheLyricsSetupsToggleIsInTheProcessList) {
    CommandRegistry::registerAll();
    const std::vector<std::string> descriptions = registered();
    EXPECT_NE(std::find(descriptions.begin(), descriptions.end(), "Lyrics/Toggle Edit Mode/State/0"), descriptions.end());
}

// The show's commands are listed with the key commands: the patch selector's player commands
// in their order (the plain "Select Player" stays out), and the show component's "Back".
TEST_F(CommandRegistryTest, TheShowsCommandsAreInTheProcessList) {
    CommandRegistry::registerAll();
    const std::vector<std::string> descriptions = registered();
    std::vector<std::string> players;
    // Builds "Select Player 1" to "Select Player 10", then the next and previous commands: twelve
    // rows that must follow one another directly in the descriptions.
    for (int i = 1; i <= 10; i++)
        players.push_back("Show/Select Player " + std::to_string(i) + "//0");
    players.push_back("Show/Next Player//0");
    players.push_back("Show/Previous Player//0");
    EXPECT_NE(std::search(descriptions.begin(), descriptions.end(), players.begin(), players.end()), descriptions.end());
    // The slash after the name limits the match to the plain command. "Show/Select Player 1//0"
    // has a space at that place and is not caught.
    for (const std::string& row : descriptions)
        EXPECT_NE(row.rfind("Show/Select Player/", 0), 0u) << "registered: " << row;
    // Registration keeps repeated commands, so two tables with the same category, name and flags
    // give two equal rows. Counting them shows that neither took the place of the other.
    EXPECT_GE(std::count(descriptions.begin(), descriptions.end(), "Navigation/Back//0"), 2)
        << "the application's and the show component's";
}

// The row without a name matches any name in its category, so the order of the table decides:
// "Paste" already ends at row 1 and its own row 2 is not reached. The category is compared by
// case, which is why "edit" finds nothing.
TEST(CommandRecordTest, ACommandFindsTheFirstRowOfItsCategoryWithItsNameOrNoName) {
    const CommandTableRecord<Handler> table[] = {{"Edit", "Cut", &Handler::first, 0, nullptr},
                                                 {"Edit", "", &Handler::second, 0, nullptr},
                                                 {"Edit", "Paste", &Handler::first, 0, nullptr},
                                                 {nullptr, nullptr, nullptr, 0, nullptr}};
    struct Case {
        const char* category;
        const char* name;
        int expectedRow;  // -1: none
    } cases[] = {{"Edit", "Cut", 0}, {"Edit", "Paste", 1}, {"Edit", "Other", 1}, {"edit", "Cut", -1}, {"File", "Cut", -1}};
    for (const Case& c : cases) {
        const auto* record = findCommandRecord(table, CommandMsg(c.category, c.name));
        // The record points into the table, so subtracting the table's start gives the row's
        // index; a null record becomes -1.
        EXPECT_EQ(record ? int(record - table) : -1, c.expectedRow) << c.category << "/" << c.name;
    }
    Handler handler;
    EXPECT_TRUE(runCommandRecord(handler, table, CommandMsg("Edit", "Cut")));
    // The result is the handler's own. False can only come from the second method, while the row
    // that names "Paste" would have given true.
    EXPECT_FALSE(runCommandRecord(handler, table, CommandMsg("Edit", "Paste"))) << "the name-less row's handler";
}

// The preset component's and its trader's commands can be bound to keys and menus; "Replace
// Preset", "Rename", "Delete" and "Set Favorite" reach the component only when routed to it.
TEST_F(CommandRegistryTest, ThePresetCommandsAreInTheProcessList) {
    CommandRegistry::registerAll();
    const std::vector<std::string> descriptions = registered();
    const std::vector<std::string> rows{"Presets/Store Preset//0", "Presets/Update Preset//0",
                                        "Presets/Store as Default Preset//0", "Presets/Import Preset//0",
                                        "Presets/Export Preset//0", "Presets/Load Preset File//0"};
    // These six must stand together in this order; the four routed commands are looked up one by
    // one below and must be absent.
    EXPECT_NE(std::search(descriptions.begin(), descriptions.end(), rows.begin(), rows.end()), descriptions.end());
    for (const char* routed :
         {"Presets/Replace Preset//0", "Presets/Rename//0", "Presets/Delete//0", "Presets/Set Favorite//0"})
        EXPECT_EQ(std::find(descriptions.begin(), descriptions.end(), routed), descriptions.end()) << routed;
}

}  // namespace command_registry_test
