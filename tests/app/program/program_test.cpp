// tessaly-remote as a real process: it logs its welcome, refuses a second instance, and ends
// cleanly on a typed "quit", at the end of its input and on SIGTERM, writing its settings.
#include "program_process.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

namespace program_test {

namespace fs = std::filesystem;
using Quorix::Test::ProgramProcess;

// Folders of its own for the runtime lock and the settings.
class Folders {
public:
    Folders() {
        fs::create_directories(runtime());
        fs::create_directories(apps());
    }
    std::string runtime() const { return root.path + "/run"; }
    std::string apps() const { return root.path + "/apps"; }
    std::string settingsFile() const { return apps() + "/Tessaly Remote.settings"; }

private:
    Quorix::Test::TemporaryFolder root{"tessaly-program-test"};
};

// tessaly-remote with its input on a pipe (or /dev/null) and its standard error read by the test.
class Program : public ProgramProcess {
public:
    Program(const Folders& folders, bool withInput)
        : ProgramProcess(TESSALY_PROGRAM, {}, {{"XDG_RUNTIME_DIR", folders.runtime()}, {"TESSALY_APPS_DIR", folders.apps()}},
                         withInput) {}
};

const char* const kWelcome = "Welcome to Tessaly Remote!";

TEST(ProgramTest, RunsUntilTheEndOfItsInputThenWritesItsSettingsAndExitsCleanly) {
    Folders folders;
    Program program(folders, false);  // </dev/null, as CI runs it
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0);
    program.waitFor(kWelcome);
    EXPECT_NE(program.log.find(kWelcome), std::string::npos) << program.log;
    EXPECT_TRUE(fs::exists(folders.settingsFile()));
}

TEST(ProgramTest, TypedQuitEndsIt) {
    Folders folders;
    Program program(folders, true);
    ASSERT_TRUE(program.waitFor(kWelcome)) << program.log;
    ASSERT_TRUE(program.type("help\nquit\n"));
    EXPECT_EQ(program.wait(), 0);
    EXPECT_TRUE(fs::exists(folders.settingsFile()));
}

TEST(ProgramTest, SigtermWritesTheSettingsAndExitsWithZero) {
    Folders folders;
    Program program(folders, true);  // its input stays open: only the signal ends it
    ASSERT_TRUE(program.waitFor(kWelcome)) << program.log;
    EXPECT_FALSE(fs::exists(folders.settingsFile()));
    program.signal(SIGTERM);
    EXPECT_EQ(program.wait(), 0);
    EXPECT_TRUE(fs::exists(folders.settingsFile()));
}

TEST(ProgramTest, ASecondInstanceWarnsAndEndsWithZeroWhileTheFirstRunsOn) {
    Folders folders;
    Program first(folders, true);
    ASSERT_TRUE(first.waitFor(kWelcome)) << first.log;

    Program second(folders, false);
    EXPECT_EQ(second.wait(), 0);
    second.waitFor("already running");
    EXPECT_NE(second.log.find("An instance of Tessaly Remote is already running."), std::string::npos) << second.log;
    EXPECT_EQ(second.log.find(kWelcome), std::string::npos) << "no start-up hook ran in the second instance";

    ASSERT_TRUE(first.type("quit\n"));
    EXPECT_EQ(first.wait(), 0);

    Program third(folders, false);  // the first let go of the lock
    EXPECT_EQ(third.wait(), 0);
    third.waitFor(kWelcome);
    EXPECT_NE(third.log.find(kWelcome), std::string::npos) << third.log;
}

}  // namespace program_test
