// The command bar's files: the built-in bar, the first start, merges by revision, the stored
// form, and writes that never lose the user's file (failed writes, unreadable files, default
// bars that others could have put in place).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "log_capture.h"
#include "quorix/memorystream.h"
#include "quorix/client/pagescomponent.h"
#include "quorix/object/url.h"
#include "quorix/params/listparam.h"
#include "quorix/system/filestream.h"
#include "quorix/storage/settings.h"
#include "tessaly/commandbar/commandcomponent.h"
#include "temporary_folder.h"
#include "test_text.h"

namespace CommandBarFilesTests {

using namespace Tessaly;
using Quorix::Test::toUTF8;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

Url fileUrl(const std::string& path) {
    Url url;
    url.fromPosixPath(path.c_str(), IUrl::kFile);
    return url;
}

std::string title(const CommandBarItem* item) {
    return item ? toUTF8(item->getText(CommandBarKey::kTitle)) : "(none)";
}

// The groups of the bar: "title" of each, placeholders as "+".
std::vector<std::string> groupTitles(const CommandBarModel& model) {
    std::vector<std::string> titles;
    const CommandBarItem& root = model.getRoot();
    for (int32 i = 0; i < root.countChildren(); i++)
        titles.push_back(root.getChild(i)->isType(CommandBarType::kAddGroup) ? "+" : title(root.getChild(i)));
    return titles;
}

const std::vector<std::string> kDefaultGroups = {"Transport", "View",   "Console",          "Event",
                                                 "Edit",      "Automation", "Audio",     "Instrument Tracks",
                                                 "Macros",    "Music Creation", "Show",   "Composing"};

class CommandBarFilesTest : public ::testing::Test {
protected:
    Quorix::Test::TemporaryFolder folder{"commandbar"};
    std::string userPath, defaultsPath;
    AutoPtr<CommandComponent> component;

    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        std::filesystem::create_directories(folder.path + "/content");
        std::filesystem::create_directories(folder.path + "/settings");
        userPath = folder.path + "/content/commands.xml";
        defaultsPath = folder.path + "/settings/commandbar.xml";
    }
    void TearDown() override {
        if (component)
            component->terminate();
        component = nullptr;
        Settings::resetUserSettings();
    }

    CommandComponent::Locations locations() {
        CommandComponent::Locations where = CommandComponent::Locations::fromSystem();
        where.userFile = fileUrl(userPath);
        where.defaultsFile = fileUrl(defaultsPath);
        return where;
    }
    CommandComponent& start() {
        component = adopt(new CommandComponent(locations()));
        EXPECT_EQ(component->initialize(nullptr), kResultOk);
        return *component;
    }
    CommandBarModel& model() { return component->getModel(); }
    int64 revision() { return model().getRoot().getInt(CommandBarKey::kRevision); }
};

const char kSmallBar[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<CommandBarModel revision=\"4\">\n"
    "\t<CommandBar.Group title=\"Edit\" color=\"FF4B831F\" name=\"Edit\" flags=\"1\">\n"
    "\t\t<CommandBar.Button type=\"Button\" color=\"FF4B831F\" command.category=\"Edit\" command.name=\"Undo\" "
    "title=\"Undo&#13;&#10;last\" flags=\"1\"/>\n"
    "\t</CommandBar.Group>\n"
    "\t<CommandBar.Group title=\"Drums\" color=\"FF3D6582\" revision=\"2\"/>\n"
    "</CommandBarModel>\n";

// The same bar as the model writes it: a byte order mark, CR LF line ends, and long elements
// wrapped with their attributes aligned.
const char kStoredSmallBar[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<CommandBarModel revision=\"4\">\r\n"
    "\t<CommandBar.Group title=\"Edit\" color=\"FF4B831F\" name=\"Edit\" flags=\"1\">\r\n"
    "\t\t<CommandBar.Button type=\"Button\" color=\"FF4B831F\" command.category=\"Edit\" command.name=\"Undo\" "
    "title=\"Undo&#13;&#10;last\"\r\n"
    "\t\t                   flags=\"1\"/>\r\n"
    "\t</CommandBar.Group>\r\n"
    "\t<CommandBar.Group title=\"Drums\" color=\"FF3D6582\" revision=\"2\"/>\r\n"
    "</CommandBarModel>\r\n";

// The built-in bar is the one the program ships: twelve groups of revision 5 with their
// colours and their numbers of buttons.
TEST_F(CommandBarFilesTest, TheBuiltInBarHoldsTheTwelveDefaultGroups) {
    auto bar = adopt(new CommandBarModel);
    auto stream = adopt(GetFileSystem()->openStream(locations().builtInFile, FileMode::kRead, 0));
    ASSERT_NE(stream, nullptr);
    Error error;
    ASSERT_TRUE(bar->loadFrom(*stream, &error)) << toUTF8(error.message);
    EXPECT_EQ(bar->getRoot().getInt(CommandBarKey::kRevision), 5);
    EXPECT_EQ(groupTitles(*bar), kDefaultGroups);
    const std::vector<int32> counts = {15, 16, 16, 17, 8, 12, 15, 16, 20, 24, 20, 16};
    const std::vector<uint32> colors = {0xFF88816C, 0xFF8A7930, 0xFFA3913B, 0xFFCAB248, 0xFF4B831F, 0xFF768F71,
                                        0xFF809829, 0xFF88816C, 0xFF8A7930, 0xFF425F73, 0xFFA3884C, 0xFF3D6582};
    int32 customTitles = 0;
    for (int32 g = 0; g < 12; g++) {
        const CommandBarItem* group = bar->getRoot().getChild(g);
        EXPECT_EQ(group->countChildren(), counts[size_t(g)]) << g;
        EXPECT_EQ(uint32(group->getInt(CommandBarKey::kColor)), colors[size_t(g)]) << g;
        EXPECT_TRUE(group->getText(CommandBarKey::kName).isEmpty());
        EXPECT_EQ(group->getInt(CommandBarKey::kRevision), 0);
        for (int32 b = 0; b < group->countChildren(); b++)
            if (group->getChild(b)->getInt(CommandBarKey::kFlags) & CommandBarItem::kCustomTitle) {
                EXPECT_EQ(title(group), "Music Creation");
                customTitles++;
            }
    }
    EXPECT_EQ(customTitles, 15);
}

// The stored form is read and written as it stands, line breaks in titles included; what the
// bar does not set is not written.
TEST_F(CommandBarFilesTest, TheStoredFormIsWrittenAsItWasRead) {
    auto bar = adopt(new CommandBarModel);
    auto in = adopt(new MemoryStream(kSmallBar, int32(sizeof kSmallBar - 1)));
    ASSERT_TRUE(bar->loadFrom(*in));
    EXPECT_EQ(title(bar->getRoot().getChild(0)->getChild(0)), "Undo\r\nlast");
    auto out = adopt(new MemoryStream);
    ASSERT_TRUE(bar->saveTo(*out));
    const std::string stored(static_cast<const char*>(out->getMemoryAddress()), size_t(out->getSize()));
    EXPECT_EQ(stored, kStoredSmallBar);
    // Read again, it gives the same bar.
    auto again = adopt(new CommandBarModel);
    auto in2 = adopt(new MemoryStream(stored.data(), int32(stored.size())));
    ASSERT_TRUE(again->loadFrom(*in2));
    auto out2 = adopt(new MemoryStream);
    ASSERT_TRUE(again->saveTo(*out2));
    EXPECT_EQ(std::string(static_cast<const char*>(out2->getMemoryAddress()), size_t(out2->getSize())), stored);
}

// Documents that are not command bars change nothing.
TEST_F(CommandBarFilesTest, AnythingElseFailsToLoadAndChangesNothing) {
    const char* const documents[] = {"", "<CommandBarModel", "<Other revision=\"9\"/>", "not xml at all",
                                     "<CommandBarModel revision=\"9\"><CommandBar.Group title=\"A\"></CommandBarModel>"};
    for (const char* document : documents) {
        auto bar = adopt(new CommandBarModel);
        bar->createItem(CommandBarClass::kGroup, String::fromASCII("Kept"), nullptr, -1);
        auto in = adopt(new MemoryStream(document, int32(std::strlen(document))));
        Error error;
        EXPECT_FALSE(bar->loadFrom(*in, &error)) << document;
        EXPECT_NE(error.code, Error::kNone) << document;
        EXPECT_EQ(groupTitles(*bar), std::vector<std::string>{"Kept"}) << document;
    }
}

// First start: the default groups are copied in order without their colours, the root takes
// revision 5, the placeholders follow, and the page list shows the groups.
TEST_F(CommandBarFilesTest, TheFirstStartCopiesTheDefaultGroups) {
    start();
    std::vector<std::string> expected = kDefaultGroups;
    expected.push_back("+");
    EXPECT_EQ(groupTitles(model()), expected);
    EXPECT_EQ(revision(), 5);
    const CommandBarItem* transport = model().getRoot().getChild(0);
    EXPECT_EQ(transport->getInt(CommandBarKey::kColor), 0);
    EXPECT_EQ(transport->countChildren(), 16);  // 15 buttons and the placeholder
    EXPECT_TRUE(transport->getLastChild()->isType(CommandBarType::kAddItem));
    EXPECT_EQ(uint32(transport->getChild(0)->getInt(CommandBarKey::kColor)), 0xFF88816Cu);
    EXPECT_EQ(component->getPages()->getPages()->countEntries(), 12);
}

// Merges by revision, as tables of the user's bar and what the built-in bar brings.
TEST_F(CommandBarFilesTest, ANewerBarMergesByRevision) {
    struct Case {
        const char* userBar;
        std::vector<std::string> groups;  // after the start, placeholders left out
        int64 revision;
    };
    const Case cases[] = {
        // Of the same revision: nothing.
        {"<CommandBarModel revision=\"5\"><CommandBar.Group title=\"Mine\"/></CommandBarModel>", {"Mine"}, 5},
        // Older: the user's group of a default title stays where it is, new titles follow.
        {"<CommandBarModel revision=\"4\"><CommandBar.Group title=\"Mine\"/><CommandBar.Group title=\"Edit\">"
         "<CommandBar.Button type=\"Button\" command.category=\"X\" command.name=\"Y\" title=\"Y\"/>"
         "</CommandBar.Group></CommandBarModel>",
         {"Mine", "Edit", "Transport", "View", "Console", "Event", "Automation", "Audio", "Instrument Tracks",
          "Macros", "Music Creation", "Show", "Composing"},
         5},
        // Newer than the built-in bar: nothing.
        {"<CommandBarModel revision=\"7\"><CommandBar.Group title=\"Mine\"/></CommandBarModel>", {"Mine"}, 7},
    };
    for (const Case& test : cases) {
        writeText(userPath, test.userBar);
        start();
        std::vector<std::string> groups = groupTitles(model());
        groups.pop_back();
        EXPECT_EQ(groups, test.groups) << test.userBar;
        EXPECT_EQ(revision(), test.revision) << test.userBar;
        if (test.groups.size() > 1) {
            // The user's "Edit" keeps its one button.
            EXPECT_EQ(model().getRoot().getChild(1)->countChildren(), 2);
        }
        component->terminate();
        component = nullptr;
    }
}

// A group of a lower revision is replaced by the newer bar's and moves to the end; the newer
// bar comes from the user's own settings folder.
TEST_F(CommandBarFilesTest, AnOlderGroupIsReplacedByTheNewerOne) {
    writeText(userPath, "<CommandBarModel revision=\"6\"><CommandBar.Group title=\"Drums\" revision=\"2\">"
                        "<CommandBar.Button type=\"Button\" command.category=\"A\" command.name=\"Old\" title=\"Old\"/>"
                        "</CommandBar.Group><CommandBar.Group title=\"Keys\"/></CommandBarModel>");
    writeText(defaultsPath, "<CommandBarModel revision=\"7\"><CommandBar.Group title=\"Drums\" revision=\"3\">"
                            "<CommandBar.Button type=\"Button\" command.category=\"A\" command.name=\"New\" title=\"New\"/>"
                            "</CommandBar.Group></CommandBarModel>");
    ::chmod(defaultsPath.c_str(), 0600);
    start();
    EXPECT_EQ(groupTitles(model()), (std::vector<std::string>{"Keys", "Drums", "+"}));
    EXPECT_EQ(title(model().getRoot().getChild(1)->getChild(0)), "New");
    EXPECT_EQ(model().getRoot().getChild(1)->getInt(CommandBarKey::kRevision), 3);
    EXPECT_EQ(revision(), 7);
}

// A default bar that others may write is not taken.
TEST_F(CommandBarFilesTest, ADefaultBarThatOthersMayWriteIsNotMerged) {
    writeText(userPath, "<CommandBarModel revision=\"6\"><CommandBar.Group title=\"Keys\"/></CommandBarModel>");
    writeText(defaultsPath, "<CommandBarModel revision=\"9\"><CommandBar.Group title=\"Planted\"/></CommandBarModel>");
    ::chmod(defaultsPath.c_str(), 0666);
    Quorix::Test::LogRecordCapture log;
    start();
    EXPECT_EQ(groupTitles(model()), (std::vector<std::string>{"Keys", "+"}));
    EXPECT_EQ(revision(), 6);
}

// "AutoSaveSettings" writes the bar without placeholders, which stay in the bar; a restart
// reads it back as it was.
TEST_F(CommandBarFilesTest, AutoSaveWritesTheBarAndARestartReadsItBack) {
    writeText(userPath, kSmallBar);
    ::chmod(userPath.c_str(), 0600);
    start();  // revision 4: the defaults are merged in
    Settings::signalAutoSave();
    const std::string stored = readText(userPath);
    EXPECT_EQ(stored.find("AddItem"), std::string::npos);
    EXPECT_EQ(stored.find("AddGroup"), std::string::npos);
    EXPECT_NE(stored.find("<CommandBarModel revision=\"5\">"), std::string::npos);
    EXPECT_NE(stored.find("title=\"Undo&#13;&#10;last\"\r\n\t\t                   flags=\"1\"/>"),
              std::string::npos);
    EXPECT_TRUE(model().getRoot().getLastChild()->isType(CommandBarType::kAddGroup));
    EXPECT_FALSE(std::filesystem::exists(userPath + ".tmp"));
    const std::vector<std::string> before = groupTitles(model());

    component->terminate();
    component = nullptr;
    EXPECT_EQ(readText(userPath), stored);
    start();
    EXPECT_EQ(groupTitles(model()), before);
    component->terminate();
    component = nullptr;
    EXPECT_EQ(readText(userPath), stored);
}

// A write that fails keeps the old file whole and is logged.
TEST_F(CommandBarFilesTest, AFailedWriteKeepsTheOldFile) {
    writeText(userPath, kSmallBar);
    start();
    // The temporary file cannot be made where a folder of that name stands.
    std::filesystem::create_directories(userPath + ".tmp");
    Quorix::Test::LogRecordCapture log;
    EXPECT_FALSE(component->saveCommands());
    EXPECT_EQ(component->getLastSaveError().code, Error::kCannotOpen);
    EXPECT_EQ(readText(userPath), kSmallBar);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("1:The temporary file of the command bar cannot be made", 0), 0u) << log.lines[0];
    std::filesystem::remove(userPath + ".tmp");
}

// A user file that cannot be read is kept beside before the first write replaces it.
TEST_F(CommandBarFilesTest, AnUnreadableUserFileIsKeptBeforeItIsReplaced) {
    const std::string broken = "<CommandBarModel revision=\"3\"><CommandBar.Group title=\"Mine\"";
    writeText(userPath, broken);
    Quorix::Test::LogRecordCapture log;
    start();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("cannot be read"), std::string::npos);
    EXPECT_EQ(readText(userPath), broken);  // nothing written at start
    EXPECT_EQ(groupTitles(model()).size(), 13u);

    ASSERT_TRUE(component->saveCommands());
    EXPECT_EQ(readText(userPath + ".bak"), broken);
    EXPECT_NE(readText(userPath).find("title=\"Transport\""), std::string::npos);

    // Later writes leave the kept copy alone.
    ASSERT_TRUE(component->saveCommands());
    EXPECT_EQ(readText(userPath + ".bak"), broken);
}

}  // namespace CommandBarFilesTests
