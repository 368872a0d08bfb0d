// The event loop: posted messages in order, idle passes after every wake-up and at the times
// the tasks ask for, timers on their schedule, wake-ups from other threads, termination
// signals and watched descriptors; time on the signal handler's manual clock.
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
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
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

// Records the times of its passes; asks for a pass at nextIdle.
class CountingTask : public Unknown, public IIdleTask {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void onIdle() override { times.push_back(GetSignalHandler()->getTime()); }
    int64 getNextIdleTime() override { return nextIdle; }
    std::vector<int64> times;
    int64 nextIdle = kNoIdleTime;
};

tresult CountingTask::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
    return Unknown::queryInterface(iid, object);
}

// A counted object with an idle timer that records when it fired.
struct Timer : Unknown, IdleTimer {
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        return Unknown::queryInterface(iid, object);
    }
    void onTimer() override { fired.push_back(GetSignalHandler()->getTime()); }
    std::vector<int64> fired;
};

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

TEST_F(EventLoopTest, EveryPassRunsTheIdleTasksAndNothingElseWakesTheLoop) {
    CountingTask task;
    ASSERT_TRUE(GetGUI()->addIdleTask(&task));
    EXPECT_EQ(loop->getWaitTime(), -1) << "a task without a time of its own wakes nobody";

    loop->runPass(0);
    at(5100);
    post("message", 0);
    EXPECT_EQ(loop->getWaitTime(), 0);
    loop->runPass(0);  // the message and then the idle pass
    EXPECT_EQ(task.times, (std::vector<int64>{5000, 5100}));
    EXPECT_EQ(recorder.received, (std::vector<std::string>{"message"}));
    EXPECT_EQ(loop->getWaitTime(), -1);

    GetGUI()->removeIdleTask(&task);
    loop->runPass(0);
    EXPECT_EQ(task.times.size(), 2u);
}

TEST_F(EventLoopTest, WaitEndsAtTheEarliestOfMessagesAndIdleTimes) {
    CountingTask first, second;
    GetGUI()->addIdleTask(&first);
    GetGUI()->addIdleTask(&second);
    first.nextIdle = 5040;
    second.nextIdle = 5030;
    EXPECT_EQ(loop->getWaitTime(), 30);
    post("soon", 3);
    EXPECT_EQ(loop->getWaitTime(), 3);
    GetSignalHandler()->cancelMessages(&recorder);
    post("later", 100);
    EXPECT_EQ(loop->getWaitTime(), 30);
    second.nextIdle = IIdleTask::kNoIdleTime;
    EXPECT_EQ(loop->getWaitTime(), 40);
    first.nextIdle = 4000;
    EXPECT_EQ(loop->getWaitTime(), 0) << "a time that has come";
    GetGUI()->removeIdleTask(&first);
    GetGUI()->removeIdleTask(&second);
    EXPECT_EQ(loop->getWaitTime(), 100);
}

// A loop whose clock moves by exactly the waits it asks for: the passes a sleeping loop makes.
int64 runFor(IEventLoop* loop, int64 until, int& passes) {
    ISignalHandler* clock = GetSignalHandler();
    for (;;) {
        const int64 wait = loop->getWaitTime();
        if (wait < 0 || clock->getTime() + wait > until)
            break;
        clock->setTime(clock->getTime() + wait);
        loop->runPass(0);
        passes++;
    }
    clock->setTime(until);
    return clock->getTime();
}

TEST_F(EventLoopTest, TimersKeepTheirScheduleWhereverThePassesFall) {
    Timer tick;
    tick.start(50);  // the demo host's tick, due from 5050 on
    int passes = 0;
    runFor(loop, 5999, passes);
    ASSERT_EQ(tick.fired.size(), 19u) << "every 50 ms, never early, never late";
    for (size_t i = 0; i < tick.fired.size(); i++)
        EXPECT_EQ(tick.fired[i], 5050 + 50 * int64(i));
    EXPECT_EQ(passes, 19) << "one wake-up per firing";

    // Passes that come late keep the schedule: 6013 fires the 6000 tick, and the next is due at
    // 6050; one more than a period late skips the missed ones.
    at(6013);
    loop->runPass(0);
    EXPECT_EQ(tick.getDueTime(), 6050);
    at(6049);
    loop->runPass(0);
    at(6172);
    loop->runPass(0);
    EXPECT_EQ(tick.getDueTime(), 6200);
    EXPECT_EQ(tick.fired.back(), 6172);
    EXPECT_EQ(tick.fired.size(), 21u);
    EXPECT_EQ(loop->getWaitTime(), 28);
    tick.stop();
}

// What the program's start page holds: the network poll (period 0, woken by its descriptor),
// the console's redraw (waits for work) and a tick that has nothing to do (asks for no pass).
TEST_F(EventLoopTest, AnIdleStartPageSleepsUntilSomethingHappens) {
    Timer poll, redraw;
    struct Quiet : Timer {
        int64 getNextIdleTime() override { return kNoIdleTime; }
    } quiet;
    poll.start(0);
    redraw.setWaitsForWork(true);
    redraw.start(50);
    quiet.start(50);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    struct Reader : Stub<IDescriptorHandler> {
        void onReadable(int32 descriptor) override {
            char buffer[16];
            [[maybe_unused]] ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        }
    } reader;
    ASSERT_TRUE(loop->addDescriptor(ends[0], &reader));

    int passes = 0;
    runFor(loop, 65000, passes);
    EXPECT_EQ(passes, 1) << "the redraw's first due time, then a minute without a wake-up";
    EXPECT_EQ(redraw.fired, (std::vector<int64>{5050}));
    EXPECT_EQ(poll.fired, (std::vector<int64>{5050})) << "with the pass that came";
    EXPECT_EQ(quiet.fired, (std::vector<int64>{5050}));
    EXPECT_EQ(loop->getWaitTime(), -1);

    // The network's descriptor wakes it: the poll runs, and so does the redraw, whose time
    // has come long ago.
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    loop->runPass(-1);
    EXPECT_EQ(poll.fired.size(), 2u);
    EXPECT_EQ(redraw.fired.back(), 65000);
    EXPECT_EQ(loop->getWaitTime(), -1);
    // What the poll brought is delivered a moment later: the redraw shows it at its next due
    // time, once.
    at(65010);
    post("serverAvailable", 0);
    loop->runPass(0);
    EXPECT_EQ(loop->getWaitTime(), 40);
    runFor(loop, 70000, passes);
    EXPECT_EQ(redraw.fired, (std::vector<int64>{5050, 65000, 65050}));
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(loop->getWaitTime(), -1);

    loop->removeDescriptor(ends[0]);
    ::close(ends[0]);
    ::close(ends[1]);
    poll.stop();
    redraw.stop();
    quiet.stop();
}

// A redraw that waits for work sleeps while nothing happens; a change its owner is told of
// apart from the loop's work (a page read elsewhere) wakes the loop at its due time, once.
TEST_F(EventLoopTest, AChangeNoticeWakesATimerThatWaitsForWork) {
    Timer redraw;
    redraw.setWaitsForWork(true);
    redraw.start(50);
    int passes = 0;
    runFor(loop, 6000, passes);
    EXPECT_EQ(redraw.fired, (std::vector<int64>{5050}));
    EXPECT_EQ(loop->getWaitTime(), -1);

    redraw.setChanged();
    EXPECT_EQ(loop->getWaitTime(), 0) << "its due time has come";
    runFor(loop, 7000, passes);
    EXPECT_EQ(redraw.fired, (std::vector<int64>{5050, 6000}));
    EXPECT_EQ(loop->getWaitTime(), -1) << "one notice, one pass";

    // A notice before the due time waits for it.
    at(7010);
    redraw.setDueTime(7040);
    redraw.setChanged();
    EXPECT_EQ(loop->getWaitTime(), 30);
    runFor(loop, 8000, passes);
    EXPECT_EQ(redraw.fired, (std::vector<int64>{5050, 6000, 7040}));
    redraw.stop();
}

// A descriptor that only wakes the loop (the device network's: its poll runs in an idle task
// and what it brings comes as messages) is no work of its own, unlike an ordinary
// descriptor's input; the messages it brought are.
// Reads what a descriptor holds and counts its runs.
struct PipeReaderForReady : Stub<IDescriptorHandler> {
    int32 runs = 0;
    void onReadable(int32 descriptor) override {
        char buffer[16];
        [[maybe_unused]] ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        runs++;
    }
};

TEST_F(EventLoopTest, AWakeDescriptorsReadinessIsNoWork) {
    const struct {
        bool wakeOnly;
        uint64 work;  // added to the loop's work by the pass the descriptor woke
    } cases[] = {
        {true, 0},
        {false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wakeOnly ? "wake descriptor" : "ordinary descriptor");
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        struct Reader : Stub<IDescriptorHandler> {
            int32 runs = 0;
            void onReadable(int32 descriptor) override {
                char buffer[16];
                [[maybe_unused]] ssize_t got = ::read(descriptor, buffer, sizeof buffer);
                runs++;
            }
        } reader;
        ASSERT_TRUE(c.wakeOnly ? loop->addWakeDescriptor(ends[0], &reader) : loop->addDescriptor(ends[0], &reader));
        EXPECT_FALSE(loop->addDescriptor(ends[0], &reader)) << "watched already";
        EXPECT_FALSE(loop->addWakeDescriptor(ends[0], &reader)) << "watched already";

        const uint64 before = loop->getWorkCount();
        ASSERT_EQ(::write(ends[1], "x", 1), 1);
        loop->runPass(-1);  // returns once the descriptor is readable
        EXPECT_EQ(reader.runs, 1);
        EXPECT_EQ(loop->getWorkCount() - before, c.work);
        post("packet", 0);  // what the poll brought
        loop->runPass(0);
        EXPECT_EQ(loop->getWorkCount() - before, c.work + 1);
        EXPECT_EQ(recorder.received.back(), "packet");

        EXPECT_TRUE(loop->removeDescriptor(ends[0]));
        ::close(ends[0]);
        ::close(ends[1]);
    }
}

TEST_F(EventLoopTest, ReadyDescriptorsAreToldWithoutHandlingThem) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    PipeReaderForReady reader;
    ASSERT_TRUE(loop->addWakeDescriptor(ends[0], &reader));
    EXPECT_FALSE(loop->hasReadyDescriptors());
    post("posted", 0);
    loop->wakeUp();
    EXPECT_FALSE(loop->hasReadyDescriptors()) << "the loop's own wake-up is no descriptor of its";
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    EXPECT_TRUE(loop->hasReadyDescriptors());
    EXPECT_TRUE(loop->hasReadyDescriptors()) << "looking leaves it ready";
    EXPECT_EQ(reader.runs, 0);
    loop->runPass(0);
    EXPECT_EQ(reader.runs, 1);
    EXPECT_EQ(recorder.received, (std::vector<std::string>{"posted"}));
    EXPECT_FALSE(loop->hasReadyDescriptors()) << "read by its handler";
    EXPECT_TRUE(loop->removeDescriptor(ends[0]));
    ::close(ends[0]);
    ::close(ends[1]);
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
        int64 getNextIdleTime() override { return GetSignalHandler()->getTime(); }  // a pass at once
        int calls = 0;
    } quitter;
    GetGUI()->addIdleTask(&quitter);
    GetSignalHandler()->useSystemClock();
    EXPECT_EQ(loop->runEventLoop(), 0);
    EXPECT_EQ(quitter.calls, 3);
    GetGUI()->removeIdleTask(&quitter);
}

TEST_F(EventLoopTest, QuitAskedByInputEndsThePassBeforeTheQueuedWork) {
    // The typed "quit" comes while host data waits for the idle pass and messages are due.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    struct QuitReader : Stub<IDescriptorHandler> {
        void onReadable(int32 descriptor) override {
            char buffer[16];
            [[maybe_unused]] ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            GetEventLoop()->quitEventLoop(3);
        }
    } reader;
    CountingTask hostData;
    hostData.nextIdle = 5000;  // due at once, every pass
    ASSERT_TRUE(GetGUI()->addIdleTask(&hostData));
    ASSERT_TRUE(loop->addDescriptor(ends[0], &reader));
    post("queued", 0);
    ASSERT_EQ(::write(ends[1], "quit\n", 5), 5);

    EXPECT_EQ(loop->runEventLoop(), 3);
    EXPECT_TRUE(hostData.times.empty()) << "no idle pass after the quit";
    EXPECT_TRUE(recorder.received.empty()) << "no message after the quit";

    loop->removeDescriptor(ends[0]);
    loop->runPass(0);  // what waited is still there for a loop that goes on
    EXPECT_EQ(recorder.received, (std::vector<std::string>{"queued"}));
    EXPECT_EQ(hostData.times.size(), 1u);
    GetGUI()->removeIdleTask(&hostData);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST_F(EventLoopTest, QuitAskedByAMessageEndsThePassBeforeTheIdlePass) {
    // Input that the loop cannot watch is read by posted messages: a "quit" there ends the
    // pass before the host data too.
    struct QuitOnMessage : Stub<IObserver> {
        void notify(ISubject*, const IMessage&) override { GetEventLoop()->quitEventLoop(4); }
    } quitter;
    CountingTask hostData;
    hostData.nextIdle = 5000;
    ASSERT_TRUE(GetGUI()->addIdleTask(&hostData));
    GetSignalHandler()->postMessage(&quitter, new Quorix::Test::TestMessage("readInput"), 0);
    EXPECT_EQ(loop->runEventLoop(), 4);
    EXPECT_TRUE(hostData.times.empty()) << "no idle pass after the quit";
    GetGUI()->removeIdleTask(&hostData);
    GetSignalHandler()->cancelMessages(&quitter);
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
