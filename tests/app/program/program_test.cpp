// tessaly-remote as a real process: it logs its welcome, refuses a second instance, and ends
// cleanly on a typed "quit", at the end of its input and on SIGTERM (also one that arrives while
// it starts), writing its settings with the values that the framework keeps ("Configuration") and
// the options changed on the console; each warning shows once, routine lines as information.
#include "early_signal.h"
#include "program_process.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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
    // The files the program left anywhere in its folders (home, settings, data, runtime).
    std::vector<std::string> files() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(root.path))
            if (!entry.is_directory())
                found.push_back(entry.path().string());
        return found;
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

// tessaly-remote with its input on a pipe (or /dev/null) and its standard error (with its standard
// output when asked) read by the test; more variables when given.
class Program : public ProgramProcess {
public:
    Program(const Folders& folders, bool withInput, const Variables& more = {}, bool withOutput = false)
        : ProgramProcess(TESSALY_PROGRAM, {}, variables(folders, more), withInput, withOutput) {}

private:
    static Variables variables(const Folders& folders, const Variables& more) {
        Variables all = folders.variables();
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
};

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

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
    EXPECT_NE(settings.find("GUI.Controls.Slider.mode=\"1\""), std::string::npos) << settings;  // "Jump"
    EXPECT_NE(settings.find("path=\"Content\""), std::string::npos) << settings;
    EXPECT_FALSE(fs::exists(folders.home() + "/Documents")) << "the content folder is not made";
}

TEST(ProgramTest, AnOptionChangedOnTheConsoleIsKeptForTheNextRun) {
    Folders folders;
    {
        Program program(folders, true, {}, true);
        ASSERT_TRUE(program.waitFor(kWelcome)) << program.log;
        ASSERT_TRUE(program.type("options UserInterfaceOption\n"));
        ASSERT_TRUE(program.waitFor("GUI.Controls.Slider.mode = Jump [Touch, Jump]")) << program.log;
        ASSERT_TRUE(program.type("options UserInterfaceOption GUI.Controls.Slider.mode Touch\n"));
        ASSERT_TRUE(program.waitFor("GUI.Controls.Slider.mode = Touch [Touch, Jump]")) << program.log;
        ASSERT_TRUE(program.type("quit\n"));
        EXPECT_EQ(program.wait(), 0);
    }
    EXPECT_NE(folders.settings().find("GUI.Controls.Slider.mode=\"0\""), std::string::npos) << folders.settings();

    Program next(folders, true, {}, true);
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
    second.waitFor("\x01", std::chrono::seconds(5));  // the whole output, up to its end
    EXPECT_EQ(countOf(second.log, "An instance of Tessaly Remote is already running."), 1u)
        << "one line per warning: " << second.log;
    EXPECT_EQ(second.log.find(kWelcome), std::string::npos) << "no start-up hook ran in the second instance";

    ASSERT_TRUE(first.type("quit\n"));
    EXPECT_EQ(first.wait(), 0);

    Program third(folders, false);  // the first let go of the lock
    EXPECT_EQ(third.wait(), 0);
    third.waitFor(kWelcome);
    EXPECT_NE(third.log.find(kWelcome), std::string::npos) << third.log;
}

// --help prints the usage and ends with 0 before anything starts: no welcome, no file in the home
// or the settings; an argument it does not know is refused with the usage on the standard error
// and the exit status 2, also before anything starts.
TEST(ProgramTest, HelpAndUnknownOptionsEndItBeforeAnythingStarts) {
    struct Case {
        std::vector<std::string> arguments;
        bool withOutput;  // the standard output read too
        int status;
        std::vector<std::string> shown;
    } cases[] = {
        {{"--help"}, true, 0, {"Usage: tessaly-remote [--console]", "--console"}},
        {{"-h"}, true, 0, {"Usage: tessaly-remote [--console]"}},
        {{"--console", "--help"}, true, 0, {"Usage: tessaly-remote [--console]"}},
        {{"--bogus"}, false, 2, {"tessaly-remote: unknown option \"--bogus\"", "Usage: tessaly-remote [--console]"}},
        {{"--console", "extra"}, false, 2, {"unknown option \"extra\"", "Usage: tessaly-remote [--console]"}},
        {{"--help=no\x1b[2J"}, false, 2, {"unknown option \"--help=no?[2J\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        Folders folders;
        // Its input at its end: a program that started anyway would end by itself.
        ProgramProcess program(TESSALY_PROGRAM, c.arguments, folders.variables(), false, c.withOutput);
        ASSERT_TRUE(program.started());
        EXPECT_EQ(program.wait(), c.status);
        program.waitFor("\x01", std::chrono::seconds(5));  // the whole output, up to its end
        for (const std::string& text : c.shown)
            EXPECT_NE(program.log.find(text), std::string::npos) << program.log;
        EXPECT_EQ(program.log.find(kWelcome), std::string::npos) << program.log;
        EXPECT_EQ(folders.files(), std::vector<std::string>{});
    }
}

// "--console" and "/restart" are still taken: the program runs until it is told to quit.
TEST(ProgramTest, TheOptionsItKnowsStartIt) {
    Folders folders;
    ProgramProcess program(TESSALY_PROGRAM, {"--console", "/restart"}, folders.variables(), true);
    ASSERT_TRUE(program.waitFor(kWelcome)) << program.log;
    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0);
    EXPECT_TRUE(fs::exists(folders.settingsFile()));
}

// A SIGTERM that arrives while the libraries are still being initialised (long before main) waits
// for the event loop: the program ends as on any SIGTERM, with 0 and its settings written.
TEST(ProgramTest, SigtermWhileItsLibrariesStartEndsItCleanly) {
    Folders folders;
    Program program(folders, true, Quorix::Test::earlySigtermVariables());
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log;
    EXPECT_TRUE(fs::exists(folders.settingsFile()));
}

// SIGTERM the moment the starting program has blocked it, dozens of times: wherever the start-up
// is then, the program ends with 0 and writes its settings.
TEST(ProgramTest, SigtermRightAfterTheStartEndsItCleanlyEveryTime) {
    constexpr int kBatches = 6, kBatchSize = 4;
    for (int batch = 0; batch < kBatches; batch++) {
        std::vector<std::unique_ptr<Folders>> folders;
        std::vector<std::unique_ptr<Program>> programs;
        for (int i = 0; i < kBatchSize; i++) {
            folders.push_back(std::make_unique<Folders>());
            programs.push_back(std::make_unique<Program>(*folders.back(), true));
            ASSERT_TRUE(programs.back()->started());
        }
        std::vector<bool> signalled(kBatchSize, false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int left = kBatchSize; left > 0 && std::chrono::steady_clock::now() < end;) {
            for (int i = 0; i < kBatchSize; i++)
                if (!signalled[size_t(i)] && Quorix::Test::blocksSigterm(programs[size_t(i)]->getPid())) {
                    programs[size_t(i)]->signal(SIGTERM);
                    signalled[size_t(i)] = true;
                    left--;
                }
            sched_yield();
        }
        for (int i = 0; i < kBatchSize; i++) {
            SCOPED_TRACE("batch " + std::to_string(batch) + ", program " + std::to_string(i));
            EXPECT_TRUE(signalled[size_t(i)]) << "it never blocked SIGTERM";
            EXPECT_EQ(programs[size_t(i)]->wait(), 0) << programs[size_t(i)]->log;
            EXPECT_TRUE(fs::exists(folders[size_t(i)]->settingsFile()));
        }
    }
}

// SIGTERM a few milliseconds after the start, while the program's libraries are still being
// loaded or it starts up: by then it holds the signal back (blocked), and it ends with 0 and
// writes its settings. A run in which nothing held the signal back yet is made again, so that a
// process that a loaded machine had not yet let run fails nothing; one that never holds it
// back within the delay fails.
TEST(ProgramTest, SigtermMillisecondsAfterTheStartEndsItCleanly) {
    for (const int delay : {5, 20, 50}) {
        SCOPED_TRACE("SIGTERM after " + std::to_string(delay) + " ms");
        bool heldBack = false;
        for (int attempt = 0; attempt < 20 && !heldBack; attempt++) {
            Folders folders;
            Program program(folders, true);  // its input stays open: only the signal ends it
            const auto started = std::chrono::steady_clock::now();
            ASSERT_TRUE(program.started());
            std::this_thread::sleep_until(started + std::chrono::milliseconds(delay));  // the delay under test
            heldBack = Quorix::Test::blocksSigterm(program.getPid());
            program.signal(SIGTERM);
            const int status = program.wait();
            if (!heldBack)
                continue;
            EXPECT_EQ(status, 0) << program.log;
            EXPECT_TRUE(fs::exists(folders.settingsFile()));
        }
        EXPECT_TRUE(heldBack) << "SIGTERM was not held back " << delay << " ms after the start in any run";
    }
}

// The built-in demo host opened and closed: the device network's routine lines (a client attached
// and removed) are information, and no warning shows.
TEST(ProgramTest, OpeningTheBuiltInDemoHostShowsNoWarning) {
    Folders folders;
    Program program(folders, true, {}, true);
    ASSERT_TRUE(program.waitFor("== start page ==", std::chrono::seconds(180))) << program.log;
    bool opened = false;
    for (int attempt = 0; attempt < 600 && !opened; attempt++) {  // listed a moment after the start
        const size_t mark = program.log.size();
        program.type("demo\n");
        opened = program.waitFor("title: Demo Mode", std::chrono::milliseconds(200), mark);
    }
    ASSERT_TRUE(opened) << program.log;
    ASSERT_TRUE(program.type("close\n"));
    ASSERT_TRUE(program.waitFor("NEMBRANET:Client", std::chrono::seconds(60))) << program.log;
    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0);
    program.waitFor("\x01", std::chrono::seconds(5));
    EXPECT_NE(program.log.find("[Info] NEMBRANET:Client "), std::string::npos) << program.log;
    EXPECT_EQ(program.log.find("Warning"), std::string::npos) << program.log;
}

// "demo" typed as the first line, before the built-in demo host is listed, opens it once listed.
TEST(ProgramTest, DemoTypedAtOnceOpensTheDemoOnceItIsListed) {
    Folders folders;
    Program program(folders, true, {}, true);
    ASSERT_TRUE(program.type("demo\n"));
    ASSERT_TRUE(program.waitFor("title: Demo Mode", std::chrono::seconds(180))) << program.log;
    EXPECT_EQ(program.log.find("error: no demo host"), std::string::npos) << program.log;
    ASSERT_TRUE(program.type("quit\n"));
    EXPECT_EQ(program.wait(), 0);
}

// The demo host opened; the typed line is repeated until the reply shows (the host is listed a
// moment after the start).
bool openDemo(Program& program) {
    if (!program.waitFor("== start page ==", std::chrono::seconds(180)))
        return false;
    for (int attempt = 0; attempt < 600; attempt++) {
        const size_t mark = program.log.size();
        program.type("demo\n");
        if (program.waitFor("title: Demo Mode", std::chrono::milliseconds(200), mark))
            return true;
    }
    return false;
}

// "locate" moves the demo host's song position through the snapper (bar lines while snapping
// is on); the zoom and the ruler's format are kept in the user settings for the next run.
TEST(ProgramTest, ATypedLocateMovesTheDemoHostAndTheZoomIsKeptForTheNextRun) {
    Folders folders;
    {
        Program program(folders, true, {}, true);
        ASSERT_TRUE(openDemo(program)) << program.log;
        ASSERT_TRUE(program.type("timeline zoom 0.05\n"));
        ASSERT_TRUE(program.waitFor("zoom 0.05 s/px")) << program.log;
        ASSERT_TRUE(program.type("timeline bars\n"));
        ASSERT_TRUE(program.waitFor("ticks (bars)")) << program.log;
        ASSERT_TRUE(program.type("timeline snap on\n"));
        ASSERT_TRUE(program.type("locate 5.2\n"));  // bar 5, beat 2: the bar line of bar 5
        ASSERT_TRUE(program.waitFor("located: 5.01.01.00 (0:00:08.000)")) << program.log;
        bool moved = false;
        for (int attempt = 0; attempt < 600 && !moved; attempt++) {  // the host's next time packet
            const size_t mark = program.log.size();
            program.type("get transport/primaryTime\n");
            moved = program.waitFor("transport/primaryTime = 00:00:08.000", std::chrono::milliseconds(200), mark);
        }
        EXPECT_TRUE(moved) << program.log;
        ASSERT_TRUE(program.type("locate 12x\n"));
        ASSERT_TRUE(program.waitFor("error: cannot read \"12x\" as bars.beats or seconds")) << program.log;
        ASSERT_TRUE(program.type("quit\n"));
        EXPECT_EQ(program.wait(), 0);
    }
    Program next(folders, true, {}, true);
    ASSERT_TRUE(openDemo(next)) << next.log;
    ASSERT_TRUE(next.type("timeline\n"));
    EXPECT_TRUE(next.waitFor("timeline: 0:00:00.000 to 0:00:51.200, zoom 0.05 s/px")) << next.log;
    EXPECT_TRUE(next.waitFor("ticks (bars)")) << next.log;
    ASSERT_TRUE(next.type("quit\n"));
    EXPECT_EQ(next.wait(), 0);
}

}  // namespace program_test
