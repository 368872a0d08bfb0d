// The uninstaller launcher: the sibling's path, refused and cut paths, and the program itself
// starting a sibling that exists, one that does not, and one whose path is too long.
#include "tessaly/uninstaller/launcher.h"

#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Checks the launcher at two levels. The path functions and launch() are called directly, with a
// callback in place of the real process start, so refusals and error numbers can be set case by
// case. The fixture tests then run a copy of the real program in a temporary folder, beside a
// shell script that plays the sibling. The script reports over descriptor 3, which keeps its
// output apart from the launcher's messages on standard error. For these tests the copy and the
// sibling must be in place before runLauncher is called.
extern char** environ;

using namespace Tessaly::Uninstaller;

namespace uninstaller_launcher_test {

TEST(LauncherPaths, TheSiblingLiesInTheLaunchersFolder) {
    const struct {
        const char* own;
        size_t room;
        const char* sibling;  // empty: refused
    } cases[] = {
        {"/opt/Tessaly Remote/tessaly-uninstaller", kPathRoom, "/opt/Tessaly Remote/Uninstall.exe"},
        {"/tessaly-uninstaller", kPathRoom, "/Uninstall.exe"},
        {"/a/b/", kPathRoom, "/a/b/Uninstall.exe"},
        {"relative/tessaly-uninstaller", kPathRoom, ""},
        {"", kPathRoom, ""},
        {"/a/x", 17, "/a/Uninstall.exe"},  // 16 bytes and the terminator fit
        {"/ab/x", 17, ""},                  // one byte more does not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.own);
        // Fresh for each case, so a reason left by an earlier refusal cannot satisfy the check
        // below.
        std::string message;
        EXPECT_EQ(c.sibling, siblingPath(c.own, c.room, message));
        // Path and reason exclude each other: a refusal gives an empty path and a reason, a
        // success gives a path and no reason.
        EXPECT_EQ(std::string(c.sibling).empty(), !message.empty()) << message;
    }
}

TEST(LauncherPaths, ACutOwnPathIsRefused) {
    std::string message;
    const std::string whole = ownExecutablePath(kPathRoom, message);
    ASSERT_FALSE(whole.empty()) << message;
    EXPECT_EQ('/', whole[0]);
    // A room that holds all but the last byte would give a path to an ancestor's name.
    EXPECT_EQ("", ownExecutablePath(whole.size(), message));
    EXPECT_NE(std::string::npos, message.find("longer than")) << message;
    // The room counts the terminator, so a path of n bytes needs n + 1.
    EXPECT_EQ(whole, ownExecutablePath(whole.size() + 1, message));
}

TEST(LauncherRun, AFailedStartEndsWithAReason) {
    const struct {
        const char* own;
        int spawnError;
        int status;
        // Empty when the callback must not run at all. In the last case spawnError is 0, so status
        // 1 can only come from the refusal of the empty own path.
        const char* started;
        const char* reason;
    } cases[] = {
        {"/opt/t/launcher", 0, 0, "/opt/t/Uninstall.exe", ""},
        {"/opt/t/launcher", ENOENT, 1, "/opt/t/Uninstall.exe", "\"/opt/t/Uninstall.exe\" cannot be started: No such file or directory"},
        {"/opt/t/launcher", EACCES, 1, "/opt/t/Uninstall.exe", "\"/opt/t/Uninstall.exe\" cannot be started: Permission denied"},
        {"", 0, 1, "", "the launcher's own path is unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string started;
        std::string message;
        // The callback stands for the process start: it notes the path it was given and returns 0
        // or an errno value, which launch() turns into the status and the reason.
        const int status = launch(c.own, kPathRoom, [&](const std::string& path) {
            started = path;
            return c.spawnError;
        }, message);
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(c.started, started);
        EXPECT_EQ(c.reason, message);
    }
}

// Runs a copy of the launcher; its standard error and the descriptor 3 that the sibling
// writes to come back through pipes, read until both end (deadline far above the normal time).
struct LauncherRun {
    // Stays -1 when a pipe or the start fails or the child ends by a signal, so it cannot be
    // mistaken for an exit status.
    int status = -1;
    std::string errors;
    std::string sibling;
};

LauncherRun runLauncher(const std::string& launcher) {
    LauncherRun run;
    int errorPipe[2];
    int siblingPipe[2];
    if (::pipe(errorPipe) != 0 || ::pipe(siblingPipe) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added. The read ends must close first: one of them
    // may itself be descriptor 3, and closing it after the dup2 would cut the sibling's output.
    posix_spawn_file_actions_addclose(&actions, errorPipe[0]);
    posix_spawn_file_actions_addclose(&actions, siblingPipe[0]);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
    posix_spawn_file_actions_adddup2(&actions, siblingPipe[1], 3);
    pid_t child = 0;
    char* const argv[] = {const_cast<char*>(launcher.c_str()), nullptr};
    const int error = ::posix_spawn(&child, launcher.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errorPipe[1]);
    ::close(siblingPipe[1]);
    if (error == 0) {
        int status = 0;
        if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        // The launcher's exit does not end the reading, since the sibling may still hold the write
        // ends. End of file comes only when every copy is closed, the parent's own included.
        pollfd fds[2] = {{errorPipe[0], POLLIN, 0}, {siblingPipe[0], POLLIN, 0}};
        std::string* into[2] = {&run.errors, &run.sibling};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        int open = 2;
        while (open > 0 && std::chrono::steady_clock::now() < deadline) {
            // Waits at most a second at a time, so the deadline is checked even when nothing
            // arrives.
            if (::poll(fds, 2, 1000) < 0)
                break;
            for (int i = 0; i < 2; i++) {
                // A closed pipe with no data left may report POLLHUP alone; the read then returns
                // 0 and ends that stream.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                char buffer[512];
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    into[i]->append(buffer, size_t(got));
                } else {
                    // poll skips negative descriptors. The real number stays in the pipe array for
                    // the close at the end.
                    fds[i].fd = -1;
                    open--;
                }
            }
        }
    }
    ::close(errorPipe[0]);
    ::close(siblingPipe[0]);
    return run;
}

void writeSibling(const std::string& path) {
    // The temporary stream closes at the end of this statement, so the script is complete and no
    // longer open for writing when it is run. $0 gives the path it was started by and $# the
    // number of its arguments.
    std::ofstream(path) << "#!/bin/sh\necho \"started $0 $#\" >&3\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

class LauncherProgram : public ::testing::Test {
protected:
    // The launcher looks for its sibling in its own folder, so each test needs a copy in a folder
    // it controls.
    std::string copyLauncher(const std::string& folder, const char* name = "tessaly-uninstaller") {
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name;
        std::filesystem::copy_file(TESSALY_LAUNCHER_PATH, path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    Quorix::Test::TemporaryFolder temporary{"tessaly-launcher-test"};
};

TEST_F(LauncherProgram, StartsTheSiblingByItsAbsolutePath) {
    const std::string folder = temporary.path + "/with space";
    const std::string launcher = copyLauncher(folder);
    writeSibling(folder + "/Uninstall.exe");
    // A program of the same name earlier in the search path is never taken.
    const std::string decoy = temporary.path + "/decoy";
    std::filesystem::create_directories(decoy);
    std::ofstream(decoy + "/Uninstall.exe") << "#!/bin/sh\necho decoy >&3\n";
    std::filesystem::permissions(decoy + "/Uninstall.exe", std::filesystem::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    // The child receives this through environ. The script still works with only the decoy folder
    // in the path, as it names /bin/sh in full and echo is built into the shell.
    setenv("PATH", decoy.c_str(), 1);
    const LauncherRun run = runLauncher(launcher);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(0, run.status) << run.errors;
    EXPECT_EQ("", run.errors);
    // The whole path, space included, arrives as one piece, and the 0 shows that no arguments were
    // passed.
    EXPECT_EQ("started " + folder + "/Uninstall.exe 0\n", run.sibling);
}

TEST_F(LauncherProgram, AMissingSiblingEndsWithAMessageAndStatusOne) {
    const std::string launcher = copyLauncher(temporary.path + "/alone");
    const LauncherRun run = runLauncher(launcher);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("tessaly-uninstaller: \"" + temporary.path + "/alone/Uninstall.exe\" cannot be started: No such file or directory\n",
              run.errors);
    EXPECT_EQ("", run.sibling);
}

TEST_F(LauncherProgram, ASiblingPathBeyondTheRoomIsNotStarted) {
    // Folders nested until the launcher's path (named "u") fits and its sibling's is one byte
    // longer than the room allows.
    const size_t folderLength = kPathRoom - std::string("/Uninstall.exe").size();
    std::string folder = temporary.path;
    // Each round adds 201 bytes and leaves more than 10 but at most 211 for the last folder, so
    // its name has 10 to 210 characters, within the usual limit of 255 for one name.
    while (folder.size() + 201 < folderLength - 10)
        folder += "/" + std::string(200, 'd');
    folder += "/" + std::string(folderLength - folder.size() - 1, 'e');
    ASSERT_EQ(folderLength, folder.size());
    // "/u" adds 2 bytes where "/Uninstall.exe" adds 14, so the launcher itself can still be copied
    // and run.
    const std::string launcher = copyLauncher(folder, "u");
    const LauncherRun run = runLauncher(launcher);
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.errors.find("longer than 4095 bytes")) << run.errors;
    EXPECT_EQ("", run.sibling);
}

}  // namespace uninstaller_launcher_test
