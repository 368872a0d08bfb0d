// The event loop: posted messages in order, the idle cadence, wake-ups from other threads,
// termination signals and watched descriptors; time on the signal handler's manual clock.
#include "quorix/gui/eventloop.h"
#include "quorix/gui/idletimer.h"

#include "test_message.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Quorix;

namespace event_loop_test {

// A counted object answering one interface, for the handlers below.
template <class Interface>
struct Stub : Unknown, Interface {
    uint32 retain() override { return Unknown::retain(); }
    uint32 release() override { return Unknown::release(); }
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, Interface)
        return Unknown::queryInterface(iid, object);
    }
};

// Records the messages posted to it.
class Recorder : public Unknown, public IObserver {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void notify(ISubject*, const IMessage& message) override { received.push_back(message.getID().text()); }
    std::vector<std::string> received;
};

tresult Recorder::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObserver)
    return Unknown::queryInterface(iid, object);
}

class CountingTask : public Unknown, public IIdleTask {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void onIdle() override { times.push_back(GetSignalHandler()->getTime()); }
    std::vector<int64> times;
};

tresult CountingTask::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
    return Unknown::queryInterface(iid, object);
}

class EventLoopTest : public ::testing::Test {
protected:
    IEventLoop* loop = GetEventLoop();
    Recorder recorder;

    void SetUp() override {
        GetSignalHandler()->setTime(5000);
        ASSERT_TRUE(loop->startup(nullptr, nullptr));
    }
    void TearDown() override {
        GetSignalHandler()->cancelMessages(&recorder);
        loop->terminate();
        EXPECT_FALSE(loop->isStarted());
        EXPECT_EQ(GetGUI()->countIdleTasks(), 0);
        GetSignalHandler()->useSystemClock();
    }

    void post(const char* id, int32 delay) {
        GetSignalHandler()->postMessage(&recorder, new Quorix::Test::TestMessage(id), delay);
    }
    void at(int64 time) { GetSignalHandler()->setTime(time); }
};

TEST_F(EventLoopTest, DeliversPostedMessagesWhenDueInOrderOfDueTimeThenPosting) {
    post("late", 30);
    post("first10", 10);
    post("now", 0);
    post("second10", 10);
    EXPECT_EQ(loop->getWaitTime(), 0);

    loop->runPass(0);
    EXPECT_EQ(recorder.received, (std::vector<std::string>{"now"}));
    EXPECT_EQ(loop->getWaitTime(), 10);

    at(5009);
    loop->runPass(0);
    EXPECT_EQ(recorder.received.size(), 1u) << "nothing before its due time";
    EXPECT_EQ(loop->getWaitTime(), 1);

    at(5040);  // late: everything due is delivered in one pass, in order
    loop->runPass(0);
    EXPECT_EQ(recorder.received, (std::vector<std::string>{"now", "first10", "second10", "late"}));
    EXPECT_EQ(loop->getWaitTime(), -1) << "an empty loop without idle tasks waits for events only";
}

TEST_F(EventLoopTest, RunsIdleTasksAtTheirCadenceOnlyWhileRegistered) {
    CountingTask task;
    ASSERT_TRUE(GetGUI()->addIdleTask(&task));

    loop->runPass(0);  // the first pass after registration runs the tasks
    EXPECT_EQ(task.times, (std::vector<int64>{5000}));
    EXPECT_EQ(loop->getWaitTime(), IEventLoop::kIdleCadence);

    at(5000 + IEventLoop::kIdleCadence - 1);
    loop->runPass(0);
    EXPECT_EQ(task.times.size(), 1u);
    EXPECT_EQ(loop->getWaitTime(), 1);

    at(5100);  // late by several periods: one pass, then the cadence counts from now
    loop->runPass(0);
    loop->runPass(0);
    EXPECT_EQ(task.times, (std::vector<int64>{5000, 5100}));
    EXPECT_EQ(loop->getWaitTime(), IEventLoop::kIdleCadence);

    GetGUI()->removeIdleTask(&task);
    EXPECT_EQ(loop->getWaitTime(), -1);
}

TEST_F(EventLoopTest, WaitEndsAtTheEarlierOfMessageAndIdlePass) {
    CountingTask task;
    GetGUI()->addIdleTask(&task);
    loop->runPass(0);
    post("soon", 3);
    EXPECT_EQ(loop->getWaitTime(), 3);
    GetSignalHandler()->cancelMessages(&recorder);
    post("later", 100);
    EXPECT_EQ(loop->getWaitTime(), IEventLoop::kIdleCadence);
    GetGUI()->removeIdleTask(&task);
}

TEST_F(EventLoopTest, IdleTimerFiresFromTheLoop) {
    struct Timer : Unknown, IdleTimer {
        uint32 retain() override { return Unknown::retain(); }
        uint32 release() override { return Unknown::release(); }
        tresult queryInterface(const UID& iid, void** object) override {
            return Unknown::queryInterface(iid, object);
        }
        void onTimer() override { fired++; }
        int fired = 0;
    } timer;
    timer.start(50);
    for (int64 time = 5000; time <= 5128; time += IEventLoop::kIdleCadence) {
        at(time);
        loop->runPass(0);
    }
    EXPECT_EQ(timer.fired, 2);  // at the passes of 5064 (due 5050) and 5128 (due 5114)
    timer.stop();
}

TEST_F(EventLoopTest, PostingFromAnotherThreadWakesABlockedPass) {
    GetSignalHandler()->useSystemClock();
    std::thread poster([this] { post("fromThread", 0); });
    // Blocks until the posting wakes it (nothing else is due), then delivers.
    while (recorder.received.empty())
        loop->runPass(-1);
    poster.join();
    EXPECT_EQ(recorder.received, (std::vector<std::string>{"fromThread"}));
}

TEST_F(EventLoopTest, QuitFromAnotherThreadEndsTheRunWithItsResult) {
    std::thread quitter([this] { loop->quitEventLoop(7); });
    EXPECT_EQ(loop->runEventLoop(), 7);
    quitter.join();
    EXPECT_FALSE(loop->isQuitRequested()) << "the next run starts afresh";
}

TEST_F(EventLoopTest, QuitRequestedInsideAPassEndsTheRunAfterIt) {
    struct Quitter : Stub<IIdleTask> {
        void onIdle() override {
            if (++calls == 3)
                GetEventLoop()->quitEventLoop(0);
        }
        int calls = 0;
    } quitter;
    GetGUI()->addIdleTask(&quitter);
    GetSignalHandler()->useSystemClock();
    EXPECT_EQ(loop->runEventLoop(), 0);
    EXPECT_EQ(quitter.calls, 3);
    GetGUI()->removeIdleTask(&quitter);
}

struct SignalCatcher : Stub<ITerminationHandler> {
    void onTerminationRequest(int32 number) override { signals.push_back(number); }
    std::vector<int32> signals;
};

TEST_F(EventLoopTest, TerminationSignalsReachTheHandlerOnTheLoopThread) {
    SignalCatcher catcher;
    ASSERT_TRUE(loop->setTerminationHandler(&catcher));
    ::raise(SIGTERM);  // blocked: waits in the signalfd instead of ending the test program
    ::raise(SIGINT);
    while (catcher.signals.size() < 2)
        loop->runPass(-1);
    EXPECT_EQ(catcher.signals, (std::vector<int32>{SIGINT, SIGTERM}));  // the kernel's order
    EXPECT_TRUE(loop->setTerminationHandler(nullptr));
}

struct PipeReader : Stub<IDescriptorHandler> {
    void onReadable(int32 descriptor) override {
        char buffer[64];
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, size_t(got));
        else
            ended = true;
        if (removeOnEnd && ended)
            GetEventLoop()->removeDescriptor(descriptor);
    }
    std::string text;
    bool ended = false;
    bool removeOnEnd = true;
};

TEST_F(EventLoopTest, WatchedDescriptorsReportInputAndTheirEnd) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    PipeReader reader;
    ASSERT_TRUE(loop->addDescriptor(ends[0], &reader));
    EXPECT_FALSE(loop->addDescriptor(ends[0], &reader)) << "watched already";
    ASSERT_EQ(::write(ends[1], "quit\n", 5), 5);
    while (reader.text.empty())
        loop->runPass(-1);
    EXPECT_EQ(reader.text, "quit\n");
    ::close(ends[1]);
    while (!reader.ended)
        loop->runPass(-1);
    EXPECT_FALSE(loop->removeDescriptor(ends[0])) << "the handler removed it at the end";
    ::close(ends[0]);
}

TEST_F(EventLoopTest, RegularFilesCannotBeWatched) {
    PipeReader reader;
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(loop->addDescriptor(::fileno(file), &reader));
    std::fclose(file);
}

TEST(EventLoopLifeTest, ANotStartedLoopDoesNotRunAndWatchesNothing) {
    IEventLoop* loop = GetEventLoop();
    ASSERT_FALSE(loop->isStarted());
    PipeReader reader;
    EXPECT_EQ(loop->runEventLoop(), -1);
    EXPECT_FALSE(loop->addDescriptor(0, &reader));
    EXPECT_EQ(loop->getDescriptor(), -1);
}

}  // namespace event_loop_test
