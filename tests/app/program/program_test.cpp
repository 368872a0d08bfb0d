// tessaly-remote as a real process: it logs its welcome, refuses a second instance, and ends
// cleanly on a typed "quit", at the end of its input and on SIGTERM, writing its settings with
// the values that the framework keeps ("Configuration") and the options changed on the console.
#include "program_process.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace program_test {

namespace fs = std::filesystem;
using Quorix::Test::ProgramProcess;

// A home of its own, with folders for the runtime lock and the settings.
class Folders {
public:
    Folders() {
        for (const std::string& folder : {home(), runtime(), apps()})
            fs::create_directories(folder);
    }
    std::string home() const { return root.path + "/home"; }
    std::string runtime() const { return root.path + "/run"; }
    std::string apps() const { return root.path + "/apps"; }
    std::string settingsFile() const { return apps() + "/Tessaly Remote.settings"; }
    std::string settings() const {
        std::ifstream file(settingsFile());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    ProgramProcess::Variables variables() const {
        return {{"HOME", home()},
                {"XDG_CONFIG_HOME", root.path + "/config"},
                {"XDG_DATA_HOME", root.path + "/data"},
                {"XDG_RUNTIME_DIR", runtime()},
                {"TESSALY_APPS_DIR", apps()}};
    }

private:
    Quorix::Test::TemporaryFolder root{"tessaly-program-test"};
};

// tessaly-remote with its input on a pipe (or /dev/null) and its standard error (with
// withOutput its standard output too) read by the test.
class Program : public ProgramProcess {
public:
    Program(const Folders& folders, bool withInput, bool withOutput = false)
        : ProgramProcess(TESSALY_PROGRAM, {}, folders.variables(), withInput, withOutput) {}
};

const char* const kWelcome = "Welcome to Tessaly Remote!";

TEST(ProgramTest, RunsUntilTheEndOfItsInputThenWritesItsSettingsAndExitsCleanly) {
    Folders folders;
    Program program(folders, false);  // </dev/null, as CI runs it
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0);
    program.waitFor(kWelcome);
    EXPECT_NE(program.log.find(kWelcome), std::string::npos) << program.log;
    ASSERT_TRUE(fs::exists(folders.settingsFile()));
    // The framework's values, kept by the start-up hook "MainOption": the slider mode that the
    // program sets, and the content folder.
    const std::string settings = folders.settings();
    EXPECT_NE(settings.find("path=\"Configuration\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("GUI.Controls.Slider.mode=\"2\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("path=\"Content\""), std::string::npos) << settings;
    EXPECT_FALSE(fs::exists(folders.home() + "/Documents")) << "the content folder is not made";
}

TEST(ProgramTest, AnOptionChangedOnTheConsoleIsKeptForTheNextRun) {
    Folders folders;
    {
        Program program(folders, true, true);
        ASSERT_TRUE(program.waitFor(kWelcome)) << program.log;
        ASSERT_TRUE(program.type("options UserInterfaceOption\n"));
        ASSERT_TRUE(program.waitFor("GUI.Controls.Slider.mode = Jump [Touch, Jump]")) << program.log;
        ASSERT_TRUE(program.type("options UserInterfaceOption GUI.Controls.Slider.mode Touch\n"));
        ASSERT_TRUE(program.waitFor("GUI.Controls.Slider.mode = Touch [Touch, Jump]")) << program.log;
        ASSERT_TRUE(program.type("quit\n"));
        EXPECT_EQ(program.wait(), 0);
    }
    EXPECT_NE(folders.settings().find("GUI.Controls.Slider.mode=\"0\""), std::string::npos) << folders.settings();

    Program next(folders, true, true);
    ASSERT_TRUE(next.waitFor(kWelcome)) << next.log;
    ASSERT_TRUE(next.type("options UserInterfaceOption\n"));
    EXPECT_TRUE(next.waitFor("GUI.Controls.Slider.mode = Touch [Touch, Jump]")) << next.log;
    ASSERT_TRUE(next.type("quit\n"));
    EXPECT_EQ(next.wait(), 0);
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
