// Ticks, thread-local slots, native threads, the debug output and the language code.
#include "quorix/system/threads.h"

#include <gtest/gtest.h>

#include "log_capture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

using namespace Quorix;

namespace {

TEST(SystemTicksTest, NeverRunBackwardsAndFollowTheClock) {
    int64 first = GetSystemTicks();
    // 20 ms of the steady clock pass (spun, not slept: the test reads clocks, it waits for nothing).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    while (std::chrono::steady_clock::now() < until) {
    }
    int64 second = GetSystemTicks();
    EXPECT_GE(second - first, 20);
    EXPECT_LT(second - first, 5000);
}

std::atomic<int> cleanedValues{0};
void countCleanup(void* data) {
    cleanedValues += *static_cast<int*>(data);
}

TEST(ThreadLocalSlotTest, EachThreadHasItsOwnValueAndCleansItUp) {
    ThreadLocalSlot slot = CreateThreadLocalSlot(countCleanup);
    ASSERT_NE(slot, kNoThreadLocalSlot);
    int mine = 1;
    EXPECT_EQ(GetThreadLocalData(slot), nullptr);
    ASSERT_TRUE(SetThreadLocalData(slot, &mine));

    cleanedValues = 0;
    int theirs = 10;
    void* seenBefore = &theirs;
    std::thread worker([&] {
        seenBefore = GetThreadLocalData(slot);
        SetThreadLocalData(slot, &theirs);
    });
    worker.join();
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_EQ(cleanedValues, 10);  // the ended thread's value, once
    EXPECT_EQ(GetThreadLocalData(slot), &mine);

    // A thread that stores nothing (or null) is not cleaned up.
    std::thread idle([&] { SetThreadLocalData(slot, nullptr); });
    idle.join();
    EXPECT_EQ(cleanedValues, 10);
    SetThreadLocalData(slot, nullptr);

    EXPECT_EQ(GetThreadLocalData(kNoThreadLocalSlot), nullptr);
    EXPECT_FALSE(SetThreadLocalData(kNoThreadLocalSlot, &mine));
}

// A worker that blocks until told to go, recording what it saw.
struct Worker {
    std::mutex lock;
    std::condition_variable wake;
    bool go = false;
    bool ran = false;
    bool finished = false;
    std::string name;

    static void run(void* holder) {
        auto* self = static_cast<Worker*>(holder);
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::unique_lock<std::mutex> guard(self->lock);
        self->name = name;
        self->ran = true;
        self->wake.notify_all();
        self->wake.wait(guard, [self] { return self->go; });
        self->finished = true;
    }
};

TEST(NativeThreadTest, RunsTheEntryWithItsHolderAndName) {
    Worker worker;
    INativeThread* thread = CreateNativeThread(Worker::run, "Search and more text", &worker);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->wait(0)) << "not started: nothing to wait for";
    thread->setPriority(INativeThread::kLowPriority);
    ASSERT_TRUE(thread->start());
    EXPECT_FALSE(thread->start());
    {
        std::unique_lock<std::mutex> guard(worker.lock);
        worker.wake.wait(guard, [&] { return worker.ran; });
    }
    EXPECT_EQ(worker.name, "Search and more");  // 15 bytes
    EXPECT_FALSE(thread->wait(30));
    {
        std::lock_guard<std::mutex> guard(worker.lock);
        worker.go = true;
    }
    worker.wake.notify_all();
    EXPECT_TRUE(thread->wait(-1));
    EXPECT_TRUE(worker.finished);
    EXPECT_TRUE(thread->terminate()) << "an ended thread is over";
    thread->release();
}

// terminate tells whether the thread is over; it never kills a running one.
TEST(NativeThreadTest, TerminateNeverKillsTheThread) {
    Worker worker;
    INativeThread* thread = CreateNativeThread(Worker::run, nullptr, &worker);
    ASSERT_TRUE(thread->start());
    {
        std::unique_lock<std::mutex> guard(worker.lock);
        worker.wake.wait(guard, [&] { return worker.ran; });
    }
    EXPECT_FALSE(thread->terminate());
    EXPECT_FALSE(thread->wait(20));
    {
        std::lock_guard<std::mutex> guard(worker.lock);
        worker.go = true;
    }
    worker.wake.notify_all();
    EXPECT_TRUE(thread->wait(5000));
    EXPECT_TRUE(worker.finished);
    EXPECT_TRUE(thread->terminate());
    thread->release();
}

TEST(NativeThreadTest, ATerminatedThreadThatNeverStartedNeverRuns) {
    Worker worker;
    INativeThread* thread = CreateNativeThread(Worker::run, nullptr, &worker);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->terminate());
    EXPECT_FALSE(thread->start());
    {
        std::lock_guard<std::mutex> guard(worker.lock);
        worker.go = true;  // a thread that started all the same ends at once
    }
    worker.wake.notify_all();
    EXPECT_TRUE(thread->wait(-1));
    EXPECT_TRUE(thread->terminate());
    thread->release();
    EXPECT_FALSE(worker.ran);
}

TEST(ThreadIdTest, TheMainThreadIsTheFirstThreadOfTheProcess) {
    // The test program runs its tests on its first thread.
    const ThreadID self = GetThreadSelfID();
    EXPECT_EQ(self, GetMainThread());
    EXPECT_EQ(GetThreadSelfID(), self);

    ThreadID other = 0, mainSeenThere = 0;
    std::thread worker([&] {
        other = GetThreadSelfID();
        mainSeenThere = GetMainThread();
    });
    worker.join();
    EXPECT_NE(other, self);
    EXPECT_NE(other, 0);
    EXPECT_EQ(mainSeenThere, self);
}

TEST(NativeThreadTest, ReleasedWhileRunningFinishesOnItsOwn) {
    // The thread runs on until it is told to go on, after its last reference is gone.
    static std::atomic<bool> go{false}, done{false};
    go = false;
    done = false;
    INativeThread* thread = CreateNativeThread(
        [](void*) {
            go.wait(false);
            done = true;
            done.notify_all();
        },
        "Short", nullptr);
    ASSERT_TRUE(thread->start());
    thread->release();
    go = true;
    go.notify_all();
    done.wait(false);
    EXPECT_TRUE(done);
    EXPECT_EQ(CreateNativeThread(nullptr, "x", nullptr), nullptr);
}

TEST(DebugOutputTest, WritesTheTextAsItIs) {
    Quorix::Test::DebugOutputCapture debugOutput;
    DebugPrintCString("line one\n");
    DebugPrintCString(nullptr);
    DebugPrintCString("100% done");
    EXPECT_EQ(debugOutput.text(), "line one\n100% done");
}

// The debug output is a debugger's: the standard error output while one is attached (as when
// the test runs under one), nothing otherwise.
TEST(DebugOutputTest, ReachesTheConsoleOnlyWithADebugger) {
    std::ifstream status("/proc/self/status");
    std::string line;
    bool traced = false;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0)
            traced = std::stol(line.substr(10)) != 0;
    testing::internal::CaptureStderr();
    DebugPrintCString("for a debugger\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), traced ? "for a debugger\n" : "");
}

TEST(LocaleManagerTest, LanguageOfTheLocale) {
    ILocaleManager* manager = GetLocaleManager();
    struct Case {
        const char* locale;
        const char* language;
    } const cases[] = {{"de_AT", "de"}, {"en_US", "en"}, {"fr", "fr"}, {"pt-BR", "pt"}};
    for (const Case& c : cases) {
        manager->setLocale(c.locale);
        String code;
        manager->getLanguage(code);
        EXPECT_EQ(std::string(MutableCString(code, Encoding::kASCII).text()), c.language) << c.locale;
    }
    manager->setLocale(nullptr);
    String fallback;
    manager->getLanguage(fallback);  // the process default: some code, or none for the root locale
    EXPECT_LE(fallback.length(), 8);
}

}  // namespace
