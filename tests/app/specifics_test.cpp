// The debug menu and the script error reporter; the platform specifics' class records.
#include "tessaly/app/specifics.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"

#include "app_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace Tessaly;

namespace specifics_test {

// At namespace scope because the exit hook is a plain function pointer and cannot carry a
// fixture's state; SetUp empties it for each test.
std::vector<int> exits;
void recordExit(int status) {
    exits.push_back(status);
}

class DebugMenuTest : public ::testing::Test {
protected:
    AutoPtr<DebugMenuComponent> menu = adopt(new DebugMenuComponent);
    void SetUp() override {
        exits.clear();
        // Must be in place before a test runs "Stop Debugging", which would otherwise not reach
        // the record in exits.
        DebugMenuComponent::setExitFunction(&recordExit);
    }
    void TearDown() override { DebugMenuComponent::setExitFunction(nullptr); }
    // With checkOnly the message carries kCheckOnly, which asks whether the command is available
    // without carrying it out; the result is the menu's answer in both cases.
    bool command(const char* category, const char* name, bool checkOnly) {
        return menu->interpretCommand(CommandMsg(category, name, nullptr, checkOnly ? CommandMsg::kCheckOnly : 0));
    }
};

TEST_F(DebugMenuTest, OnlyStopDebuggingAndSaveSettingsAreAvailable) {
    const char* const unavailable[] = {"Crash", "Debug Draw Unbuffered", "Debug Paint", "Debug Invalidate",
                                       "Memory Check", "Force GC", "Dump Script Context", "Dump Memory Pool",
                                       "Dump Memory Files", "No Such Command"};
    // Each name is tried as a check and as a real command, so an unavailable entry may neither be
    // offered nor be accepted when sent directly.
    for (bool checkOnly : {true, false})
        for (const char* name : unavailable)
            EXPECT_FALSE(command("Debug", name, checkOnly)) << name;
    EXPECT_TRUE(command("Debug", "Stop Debugging", true));
    EXPECT_TRUE(command("Debug", "Save Settings", true));
    EXPECT_TRUE(exits.empty()) << "checking ends nothing";
}

TEST_F(DebugMenuTest, StopDebuggingEndsTheProcessWithZero) {
    // recordExit returns, unlike a real exit, so the command comes back here and reports that it
    // was handled.
    EXPECT_TRUE(command("Debug", "Stop Debugging", false));
    EXPECT_EQ(exits, (std::vector<int>{0}));
}

TEST_F(DebugMenuTest, SaveSettingsAsksEveryObserverToStoreItsState) {
    // Keeps the id of each message it is notified of, so the test sees which signal came and how
    // often.
    struct Listener : Object {
        void notify(ISubject*, const IMessage& message) override { heard.push_back(message.getID().text()); }
        std::vector<std::string> heard;
    };
    auto listener = adopt(new Listener);
    SignalSink sink("Quorix.Settings", listener->asObserver());
    // The sink is enabled only around the commands and disabled before the listener is released.
    sink.enable(true);
    EXPECT_TRUE(command("Debug", "Save Settings", true));
    // The check alone must send no signal; only the second, real command may add the one entry
    // expected below.
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_TRUE(command("Debug", "Save Settings", false));
    sink.enable(false);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"AutoSaveSettings"}));
}

TEST_F(DebugMenuTest, AnotherCategoryIsNotTakenFromTheTable) {
    EXPECT_FALSE(command("File", "Stop Debugging", false));
    // Categories are compared with case: "debug" is refused although "Debug" is accepted.
    EXPECT_FALSE(command("debug", "Stop Debugging", false));
    EXPECT_TRUE(exits.empty());
    // Only the category counts here: "x" is no command of the menu, yet the answer is true.
    EXPECT_TRUE(menu->checkCommandCategory(CommandMsg("Debug", "x")));
    EXPECT_FALSE(menu->checkCommandCategory(CommandMsg("File", "x")));
}

TEST(SpecificsTest, ThePlatformClassesAreRegisteredUnderTheirNames) {
    // The classes of all these platforms must be found by name whatever platform the test is built
    // on.
    for (const char* name : {"ApplicationSpecifics", "LinuxApplicationSpecifics", "Win32ApplicationSpecifics",
                             "MacOSApplicationSpecifics", "IosApplicationSpecifics", "DebugMenuComponent",
                             "ScriptErrorReporter", "Application"})
        EXPECT_NE(ClassRegistry::instance().findClass(name), nullptr) << name;
    auto specifics = adopt(new LinuxApplicationSpecifics);
    // The object's own name is the general one, without the platform prefix that its registered
    // class name has.
    EXPECT_EQ(specifics->getName(), String::fromASCII("ApplicationSpecifics"));
}

LogRecord scriptRecord(int32 type, const char* message, const char* file, int32 line) {
    LogRecord record(String::fromASCII(message), type);
    record.file = String::fromASCII(file);
    record.line = line;
    return record;
}

// The type picks the word after "Scripting"; information has none, which leaves the space before
// the colon in "Scripting : File". The alert form puts the same parts on separate lines, with
// blank lines around the file and line block.
TEST(ScriptErrorReporterTest, ReportTexts) {
    struct Case {
        int32 type;
        bool forAlert;
        const char* expected;
    } cases[] = {
        {LogRecord::kError, false, "Scripting Error: File: a.js Line: 12: bad"},
        {LogRecord::kWarning, false, "Scripting Warning: File: a.js Line: 12: bad"},
        {LogRecord::kInformation, false, "Scripting : File: a.js Line: 12: bad"},
        {LogRecord::kError, true, "Scripting Error\n\nFile: a.js\nLine: 12\n\nbad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptErrorReporter::formatReport(scriptRecord(c.type, "bad", "a.js", 12), c.forAlert),
                  String::fromASCII(c.expected))
            << c.expected;
}

TEST(ScriptErrorReporterTest, AlertsOnTheMainThreadOnlyOneAfterTheOther) {
    Tessaly::Test::ShellEnvironment environment;
    // The reporter compares against this stored id, so the test's own thread has to be named as
    // the main one before the first report.
    ScriptErrorReporter::setMainThread(std::this_thread::get_id());
    auto reporter = adopt(new ScriptErrorReporter);
    AutoPtr<ILogReporter> asReporter;
    ASSERT_EQ(reporter->queryInterface(ILogReporter::iid, reinterpret_cast<void**>(asReporter.receive())), kResultOk);

    asReporter->reportEvent(scriptRecord(LogRecord::kError, "first", "a.js", 1));
    asReporter->reportEvent(scriptRecord(LogRecord::kWarning, "second", "b.js", 2));
    // Joined before the alerts are read, so the report from the other thread has been handled by
    // then and its absence from the list means that it raised no alert.
    std::thread other([&] { asReporter->reportEvent(scriptRecord(LogRecord::kError, "elsewhere", "c.js", 3)); });
    other.join();
    // Both main-thread reports appear in the order they were made, and the warning gets an alert
    // just as the error does.
    EXPECT_EQ(Tessaly::Test::shownAlerts(),
              (std::vector<std::string>{"2:Scripting Error\n\nFile: a.js\nLine: 1\n\nfirst",
                                        "2:Scripting Warning\n\nFile: b.js\nLine: 2\n\nsecond"}));
}

}  // namespace specifics_test
