// The single-instance lock, the process launcher and the relaunch of the running program.
#include "quorix/system/process.h"

#include "scoped_variable.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Quorix;

namespace process_test {

// Members are made in order of declaration: the folder has to exist before its path goes into the
// variable, and the variable goes first when they are destroyed.
class SemaphoreTest : public ::testing::Test {
protected:
    Quorix::Test::TemporaryFolder folder{"quorix-process-test"};  // $XDG_RUNTIME_DIR
    Quorix::Test::ScopedVariable runtime{"XDG_RUNTIME_DIR", folder.path};
};

TEST_F(SemaphoreTest, OneHolderPerNameUntilItLetsGo) {
    auto first = adopt(CreateIPCSemaphore());
    auto second = adopt(CreateIPCSemaphore());
    EXPECT_EQ(first->create("app"), kResultOk);
    EXPECT_TRUE(first->isHeld());
    // The lock belongs to the object, not to the process: a second object of the same process
    // finds the name taken and gets kResultFalse, not an error.
    EXPECT_EQ(second->create("app"), kResultFalse);
    EXPECT_FALSE(second->isHeld());
    EXPECT_EQ(second->create("other"), kResultOk) << "another name is free";
    EXPECT_EQ(::access((folder.path + "/app.lock").c_str(), F_OK), 0) << "the lock file lies in $XDG_RUNTIME_DIR";

    first->close();
    // An object whose attempt failed may try again, here after the holder has closed.
    EXPECT_EQ(second->create("app"), kResultOk);
    first = nullptr;
    second = nullptr;  // released: the name is free again
    auto third = adopt(CreateIPCSemaphore());
    EXPECT_EQ(third->create("app"), kResultOk);
}

TEST_F(SemaphoreTest, AnotherProcessHoldingTheNameIsSeen) {
    // The child reports over ready, and the parent ends the child's wait by closing done.
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child makes no test assertions and sends one byte instead; _exit keeps it from running
    // the fixture's destructors, which would act on the parent's folder.
    if (child == 0) {
        ::close(done[1]);  // so that the parent's close ends the read below
        // Kept as a raw pointer that nobody releases, so that only the end of the process frees
        // the lock.
        IIPCSemaphore* held = CreateIPCSemaphore();
        const char result = held->create("app") == kResultOk ? 'y' : 'n';
        [[maybe_unused]] ssize_t written = ::write(ready[1], &result, 1);
        char end;
        [[maybe_unused]] ssize_t got = ::read(done[0], &end, 1);  // holds it until told
        ::_exit(0);  // the kernel lets go of the lock
    }
    char result = 0;
    // Blocks until the child has tried for the lock, so the attempt below cannot come first.
    ASSERT_EQ(::read(ready[0], &result, 1), 1);
    ASSERT_EQ(result, 'y');
    auto mine = adopt(CreateIPCSemaphore());
    EXPECT_EQ(mine->create("app"), kResultFalse);
    ::close(done[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Comes after waitpid, when the child is certainly gone.
    EXPECT_EQ(mine->create("app"), kResultOk) << "a dead holder leaves the name free";
    for (int end : {ready[0], ready[1], done[0]})
        ::close(end);
}

TEST_F(SemaphoreTest, NamesThatWouldLeaveTheFolderAreRefused) {
    auto semaphore = adopt(CreateIPCSemaphore());
    for (const char* name : {"", "../app", "a/b"})
        EXPECT_EQ(semaphore->create(name), kInvalidArgument) << name;
    EXPECT_EQ(semaphore->create(nullptr), kInvalidArgument);
}

TEST(SemaphoreFallbackTest, WithoutRuntimeFolderTheLockLiesInTmpPerUser) {
    Quorix::Test::ScopedVariable runtime{"XDG_RUNTIME_DIR", ""};
    // /tmp is shared: the process id keeps parallel runs of the test apart, while the user id in
    // the path below is added by the semaphore.
    const std::string name = "quorix-process-test-" + std::to_string(::getpid());
    auto semaphore = adopt(CreateIPCSemaphore());
    ASSERT_EQ(semaphore->create(name.c_str()), kResultOk);
    const std::string path = "/tmp/" + name + "-" + std::to_string(::getuid()) + ".lock";
    EXPECT_EQ(::access(path.c_str(), F_OK), 0);
    semaphore->close();
    ::unlink(path.c_str());
}

// Records launches instead of starting programs.
struct RecordingLauncher : Unknown, IProcessLauncher {
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override { return Unknown::queryInterface(iid, object); }
    tresult launch(const char* file, const char* const* arguments, bool searchPath) override {
        // Copied, because the caller's array need only last for the call; a null pointer ends it.
        std::vector<std::string> argv;
        for (int i = 0; arguments[i]; i++)
            argv.push_back(arguments[i]);
        launches.push_back({file, argv, searchPath});
        return kResultOk;
    }
    struct Launch {
        std::string file;
        std::vector<std::string> arguments;
        bool searchPath;
    };
    std::vector<Launch> launches;
};

TEST(RelaunchTest, StartsTheProgramFileOnceWithTheGivenArgumentsAndNoShell) {
    RecordingLauncher launcher;
    SetProcessLauncher(&launcher);
    const char* arguments[] = {"/restart"};
    EXPECT_EQ(RelaunchProgram(arguments, 1), kResultOk);
    // The launcher is on the stack and must not stay installed beyond this test.
    SetProcessLauncher(nullptr);

    ASSERT_EQ(launcher.launches.size(), 1u);
    // The link is what gets started, while the first argument carries the path it resolves to.
    EXPECT_EQ(launcher.launches[0].file, "/proc/self/exe");
    EXPECT_FALSE(launcher.launches[0].searchPath);
    char self[4096] = {};
    // readlink writes no terminator; the zeroed last byte that is held back ends the text.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_EQ(launcher.launches[0].arguments, (std::vector<std::string>{self, "/restart"}));
}

TEST(LauncherTest, StartsARealProgramWithItsArgumentsUntouchedByAnyShell) {
    Quorix::Test::TemporaryFolder made{"quorix-launch-test"};
    const std::string& folder = made.path;
    // A shell would split this text and run the command inside; the launcher makes one file
    // of exactly this name.
    const std::string marker = folder + "/made $(echo injected); x";
    const char* arguments[] = {"touch", marker.c_str(), nullptr};
    ASSERT_EQ(GetProcessLauncher()->launch("touch", arguments, true), kResultOk);
    int status = 0;
    ::wait(&status);  // the launcher does not wait: the test reaps its child
    EXPECT_EQ(::access(marker.c_str(), F_OK), 0) << "one argument, one file, no shell";
}

TEST(LauncherTest, AMissingProgramIsReportedAsFailure) {
    const char* arguments[] = {"no-such-program-anywhere", nullptr};
    // The failure to start shows in the result itself, and the caller need not wait for a child to
    // learn of it; an empty name is an invalid argument instead.
    EXPECT_EQ(GetProcessLauncher()->launch("no-such-program-anywhere", arguments, true), kResultFailed);
    EXPECT_EQ(GetProcessLauncher()->launch("", arguments, true), kInvalidArgument);
}

}  // namespace process_test
