// tessaly-remote as a real process: it logs its welcome, refuses a second instance, and ends
// cleanly on a typed "quit", at the end of its input and on SIGTERM, writing its settings.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace program_test {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Folders of its own for the runtime lock and the settings, removed at the end.
class Folders {
public:
    Folders() {
        char pattern[] = "/tmp/tessaly-program-test-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(runtime());
        fs::create_directories(apps());
    }
    ~Folders() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string runtime() const { return root + "/run"; }
    std::string apps() const { return root + "/apps"; }
    std::string settingsFile() const { return apps() + "/Tessaly Remote.settings"; }

private:
    std::string root;
};

// The program with its standard input on a pipe (or /dev/null) and its standard error read
// by the test. Killed when still running at the end of its scope.
class Program {
public:
    Program(const Folders& folders, bool withInput) {
        int errorPipe[2];
        int inputPipe[2] = {-1, -1};
        if (::pipe2(errorPipe, O_CLOEXEC) != 0 || (withInput && ::pipe2(inputPipe, O_CLOEXEC) != 0))
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
        if (withInput)
            posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<std::string> variables;
        for (char** e = environ; *e; e++)
            if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "TESSALY_APPS_DIR=", 17) != 0)
                variables.push_back(*e);
        variables.push_back("XDG_RUNTIME_DIR=" + folders.runtime());
        variables.push_back("TESSALY_APPS_DIR=" + folders.apps());
        std::vector<char*> envp;
        for (std::string& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        char name[] = "tessaly-remote";
        char* argv[] = {name, nullptr};
        if (posix_spawn(&pid, TESSALY_PROGRAM, &actions, nullptr, argv, envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(errorPipe[1]);
        errorOutput = errorPipe[0];
        if (withInput) {
            ::close(inputPipe[0]);
            input = inputPipe[1];
        }
    }
    ~Program() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int descriptor : {errorOutput, input})
            if (descriptor >= 0)
                ::close(descriptor);
    }

    bool started() const { return pid > 0; }

    // Reads the standard error output until it holds text; false after the time limit or
    // at its end.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto end = Clock::now() + limit;
        while (log.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd fd{errorOutput, POLLIN, 0};
            if (::poll(&fd, 1, int(left)) <= 0)
                continue;
            char buffer[512];
            const ssize_t got = ::read(errorOutput, buffer, sizeof buffer);
            if (got <= 0)
                return log.find(text) != std::string::npos;
            log.append(buffer, size_t(got));
        }
        return true;
    }

    void type(const std::string& text) { ASSERT_EQ(::write(input, text.data(), text.size()), ssize_t(text.size())); }
    void endInput() {
        ::close(input);
        input = -1;
    }
    void signal(int number) { ::kill(pid, number); }

    // The exit status, or -1 when it ended otherwise (a signal).
    int wait() {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string log;

private:
    pid_t pid = -1;
    int errorOutput = -1;
    int input = -1;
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
    program.type("help\nquit\n");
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

    first.type("quit\n");
    EXPECT_EQ(first.wait(), 0);

    Program third(folders, false);  // the first let go of the lock
    EXPECT_EQ(third.wait(), 0);
    third.waitFor(kWelcome);
    EXPECT_NE(third.log.find(kWelcome), std::string::npos) << third.log;
}

}  // namespace program_test
