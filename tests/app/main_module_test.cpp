// The program entry's start-up and shut-down as recorded sequences: module entries, start-up
// hooks, terminators, the single-instance lock and the relaunch, with the event loop driven
// by hand.
#include "tessaly/app/mainmodule.h"
#include "quorix/object/signals.h"
#include "quorix/object/startup.h"

#include "app_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

using namespace Tessaly;

namespace main_module_test {

std::vector<std::string> sequence;  // what happened, in order
// The hooks and terminators below are registered for the whole process, so they would also record
// when something outside these tests runs them. The fixture turns this on only for the length of a
// test.
bool recording = false;
bool failLateHook = false;

void record(const std::string& event) {
    if (recording)
        sequence.push_back(event);
}

bool earlyHook() {
    record("hook 100");
    return true;
}
// Records itself before it fails, so a failed start-up still shows that this hook was reached. It
// fails only while a test is recording and has asked for it.
bool lateHook() {
    record("hook 950");
    return !(recording && failLateHook);
}
void earlyTerminator() {
    record("terminator 100");
}
void lateTerminator() {
    record("terminator 950");
}

// These four objects register their functions when the program is loaded, before any test runs.
// Hooks run from the low number to the high one and terminators the other way round, so what
// started last is stopped first.
Initializer earlyStart(earlyHook, "TestEarly", 100);
Initializer lateStart(lateHook, "TestLate", 950);  // after the application's start-up (900)
Terminator earlyStop(earlyTerminator, 100);
Terminator lateStop(lateTerminator, 950);

// Gives each library a made-up entry that only records its calls. The module pointer handed out is
// the address of the library's name, kept in a static array so that it is still valid when the
// entry is called again at shut-down.
MainModule::ModuleEntry findModule(const char* name, void** module) {
    static std::string names[MainModule::kModuleCount];
    for (int i = 0; i < MainModule::kModuleCount; i++)
        if (std::string(name) == MainModule::kModuleNames[i]) {
            names[i] = name;
            *module = &names[i];
        }
    if (std::string(name) == "quorixsecurity")
        return nullptr;  // not loaded: skipped without a message
    // A lambda without captures converts to a plain function pointer, so the name has to come in
    // through the module pointer. The code is appended: 1 when attaching and 2 when detaching, as
    // in "quorixgui 1".
    return [](void* module, int code) {
        record(*static_cast<std::string*>(module) + " " + std::to_string(code));
        return true;
    };
}

// The local pointer ends with this function; the application lives on because the root environment
// holds a reference to it.
void createApplication() {
    record("global set-up");
    auto application = adopt(new Application("testapp", String::fromASCII("Veltrona"), String::fromASCII("Test App"),
                                              "com.example.test", String::fromASCII("1.7.0.92811")));
}

bool failingGUI(void*, IUnknown*) {
    return false;
}

void recordRegistryDestruction() {
    record("registry destroyed");
}

class MainModuleTest : public ::testing::Test {
protected:
    Tessaly::Test::ShellEnvironment environment;
    // Starts from the real environment and replaces just three functions, so everything else runs
    // as in the program. A test may change this copy further, as long as it does so before it
    // makes its module.
    MainModule::Environment moduleEnvironment = [] {
        MainModule::Environment e = MainModule::getDefaultEnvironment();
        e.findModuleEntry = &findModule;
        e.globalSetup = &createApplication;
        e.destroyClassRegistry = &recordRegistryDestruction;
        return e;
    }();
    const char* argv[2] = {"tessaly-remote", "Grüße"};

    void SetUp() override {
        sequence.clear();
        recording = true;
        failLateHook = false;
        // The same name as the application's, so that the recording launcher can look at the lock
        // that the module itself takes.
        environment.launcher.lockName = "testapp";
        environment.launcher.onLaunch = [] { record("relaunch"); };
    }
    void TearDown() override {
        // Switched off first, so nothing that happens while the remaining children are removed is
        // added to the sequence.
        recording = false;
        RuntimeEnvironment& root = RuntimeEnvironment::instance();
        if (root.countChildren() > 0)
            root.removeAllChildren();  // an application that no terminator dropped
    }

    static std::vector<std::string> attachAndDetach(int32 code) {
        std::vector<std::string> calls;
        for (const std::string& event : sequence)
            if (event.rfind("quorix", 0) == 0 && event.back() == char('0' + code))
                calls.push_back(event);
        return calls;
    }
};

TEST_F(MainModuleTest, StartsRunsAndEndsInOrder) {
    auto module = adopt(new MainModule(moduleEnvironment));
    // Starts with a value the module would not return here, so the 0 checked below must have been
    // written by enter().
    int32 result = -1;
    ASSERT_TRUE(module->enter(2, argv, result));
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(module->holdsInstance());
    ASSERT_EQ(module->getArguments().size(), 2u);
    EXPECT_EQ(module->getArguments()[1], String::fromUTF8("Grüße")) << "arguments are read as UTF-8";
    EXPECT_EQ(module->getApplication(), Application::getApplication()->asApplication());

    GetEventLoop()->runPass(0);  // the event loop, by hand
    record("event loop");
    EXPECT_EQ(module->leave(0), 0);
    EXPECT_FALSE(module->holdsInstance());

    // Shut-down mirrors start-up: the terminators run in reverse, then the class registry goes,
    // and the libraries detach in the opposite order to the one they attached in. "quorixsecurity"
    // is missing on both sides because it had no entry.
    EXPECT_EQ(sequence, (std::vector<std::string>{"quorixtext 1", "quorixsystem 1", "quorixnet 1", "quorixgui 1",
                                                  "global set-up", "hook 100", "hook 950", "event loop",
                                                  "terminator 950", "terminator 100", "registry destroyed",
                                                  "quorixgui 2", "quorixnet 2", "quorixsystem 2", "quorixtext 2"}));
    EXPECT_TRUE(environment.launcher.launches.empty());
    EXPECT_TRUE(std::filesystem::exists(environment.settingsFile("Test App"))) << "shut-down wrote the settings";
    EXPECT_EQ(Application::getApplication(), nullptr) << "the terminators dropped the application";
}

TEST_F(MainModuleTest, ASecondInstanceWarnsOnceRunsNoHookAndEndsWithZero) {
    // Takes the application's lock before the module starts, which is all the module can see of
    // another running instance.
    auto first = adopt(CreateIPCSemaphore());
    ASSERT_EQ(first->create("testapp"), kResultOk);

    auto module = adopt(new MainModule(moduleEnvironment));
    int32 result = -1;
    // The return value and the result say different things: false means that the event loop must
    // not be run, while 0 is the exit code, since a second instance is no failure.
    EXPECT_FALSE(module->enter(1, argv, result));
    EXPECT_EQ(result, 0);
    // The lock is checked after the global set-up and before the hooks, so neither hooks nor
    // terminators appear, yet the registry and the libraries are still taken down.
    EXPECT_EQ(sequence, (std::vector<std::string>{"quorixtext 1", "quorixsystem 1", "quorixnet 1", "quorixgui 1",
                                                  "global set-up", "registry destroyed", "quorixgui 2", "quorixnet 2",
                                                  "quorixsystem 2", "quorixtext 2"}));
    EXPECT_EQ(Tessaly::Test::shownAlerts(),
              (std::vector<std::string>{"1:An instance of Test App is already running."}));
    EXPECT_TRUE(first->isHeld()) << "the first instance keeps running untouched";
    EXPECT_FALSE(GetEventLoop()->isStarted());
}

TEST_F(MainModuleTest, AFailedStartupHookEndsWithOneAfterUndoingWhatRan) {
    // Lets the hook numbered 950 fail after the one numbered 100 has succeeded, so there is
    // something to undo.
    failLateHook = true;
    auto module = adopt(new MainModule(moduleEnvironment));
    int32 result = 0;
    EXPECT_FALSE(module->enter(1, argv, result));
    EXPECT_EQ(result, 1);
    // Both terminators run, the one numbered 950 too although the hook of that number failed. A
    // terminator must therefore cope with a start-up that was not completed.
    EXPECT_EQ(sequence, (std::vector<std::string>{"quorixtext 1", "quorixsystem 1", "quorixnet 1", "quorixgui 1",
                                                  "global set-up", "hook 100", "hook 950", "terminator 950",
                                                  "terminator 100", "registry destroyed", "quorixgui 2", "quorixnet 2",
                                                  "quorixsystem 2", "quorixtext 2"}));
    EXPECT_FALSE(module->holdsInstance());
}

TEST_F(MainModuleTest, AGUIThatCannotStartEndsWithOne) {
    // Replaced before the module is made from this environment. The failure comes before the
    // global set-up, so no application exists at that point.
    moduleEnvironment.startGUI = &failingGUI;
    auto module = adopt(new MainModule(moduleEnvironment));
    int32 result = 0;
    EXPECT_FALSE(module->enter(1, argv, result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(sequence, (std::vector<std::string>{"quorixtext 1", "quorixsystem 1", "quorixnet 1", "quorixgui 1"}))
        << "nothing else runs; the libraries stay attached";
}

TEST_F(MainModuleTest, ARestartRelaunchesOnceWithTheOneArgumentAfterTheTerminatorsAndTheLock) {
    auto module = adopt(new MainModule(moduleEnvironment));
    int32 result = -1;
    ASSERT_TRUE(module->enter(1, argv, result));
    // The request is only a flag on the root environment; leave() reads it once the event loop is
    // over, and clears it.
    RuntimeEnvironment::instance().setRestartRequested(true);
    EXPECT_EQ(module->leave(0), 0);

    ASSERT_EQ(environment.launcher.launches.size(), 1u);
    const auto& launch = environment.launcher.launches[0];
    EXPECT_EQ(launch.file, "/proc/self/exe");
    ASSERT_EQ(launch.arguments.size(), 2u);
    EXPECT_EQ(launch.arguments[1], "/restart");
    EXPECT_TRUE(launch.lockWasFree) << "the new instance must not meet the lock";
    // An event that was not recorded gives the end of the sequence, so a missing "relaunch" fails
    // the second comparison below.
    const auto position = [](const char* event) { return std::find(sequence.begin(), sequence.end(), event); };
    EXPECT_LT(position("terminator 100"), position("relaunch"));
    EXPECT_LT(position("relaunch"), position("quorixgui 2"));
    EXPECT_FALSE(RuntimeEnvironment::instance().isRestartRequested());
}

TEST_F(MainModuleTest, QuitFromTheApplicationEndsTheEventLoopWithZero) {
    auto module = adopt(new MainModule(moduleEnvironment));
    int32 result = -1;
    ASSERT_TRUE(module->enter(1, argv, result));
    // Posted before the loop runs, so the loop itself must deliver the request and then return; no
    // pass is driven by hand here.
    postMessage(Application::getApplication()->asObserver(), adopt(new Message("RequestQuit")), 0);
    EXPECT_EQ(GetEventLoop()->runEventLoop(), 0);
    EXPECT_EQ(module->leave(0), 0);
}

}  // namespace main_module_test
