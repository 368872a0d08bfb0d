// Change notices queued on the thread that flushes skip the lock and the clock; they must still
// keep the order, coalescing and cancelling of every other entry, also against other threads.
#include "system_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Quorix;
using Quorix::Test::RecordingObserver;
using Quorix::Test::TestMessage;
using Quorix::Test::TestSubject;

namespace {

using Log = std::vector<std::string>;

class DeliveringThreadTest : public ::testing::Test {
protected:
    ISignalHandler* handler = GetSignalHandler();
    Log log;

    void SetUp() override {
        handler->setTime(1000);
        handler->flush();  // this thread delivers from now on
    }
    void TearDown() override {
        EXPECT_EQ(handler->countPending(), 0) << "a test left entries behind";
        handler->useSystemClock();
    }

    // Runs work on another thread and waits for it.
    static void onOtherThread(const std::function<void()>& work) {
        std::thread other(work);
        other.join();
    }
};

struct Observed {
    TestSubject subject;
    RecordingObserver observer;
    Observed(const char* name, Log& log) : observer(name, log) { GetSignalHandler()->addObserver(&subject, &observer); }
    ~Observed() { GetSignalHandler()->removeObservers(&subject); }
};

TEST_F(DeliveringThreadTest, NoticesKeepQueueingOrderAmongSignalsAndPosts) {
    Observed a("a", log), b("b", log);
    RecordingObserver addressee("post", log);
    handler->postMessage(&addressee, new TestMessage("later"), 10);
    handler->deferSignal(&a.subject, new TestMessage("first"));
    handler->deferChanged(&b.subject);
    handler->postMessage(&addressee, new TestMessage("now"), 0);
    handler->deferChanged(&a.subject);
    handler->deferChanged(&b.subject);  // still pending: redundant
    handler->deferSignal(&b.subject, new TestMessage("last"));
    EXPECT_EQ(handler->countPending(), 6);
    int64 due = 0;
    ASSERT_TRUE(handler->getNextDueTime(due));
    EXPECT_EQ(due, 1000);

    EXPECT_EQ(handler->flush(), 5);
    EXPECT_EQ(log, (Log{"a:first", "b:changed", "post:now", "a:changed", "b:last"}));
    log.clear();
    handler->advanceTime(10);
    handler->deferChanged(&a.subject);  // queued after the timed post came due
    EXPECT_EQ(handler->flush(), 2);
    EXPECT_EQ(log, (Log{"post:later", "a:changed"}));
}

TEST_F(DeliveringThreadTest, CancelAndRequeueWhileTheFlushDelivers) {
    Observed a("a", log), b("b", log), c("c", log);
    a.observer.onNotify = [&](ISubject*, const IMessage&) {
        handler->cancelSignals(&b.subject);  // b's pending notice goes
        handler->deferChanged(&a.subject);   // a's own was delivered: this one waits
        handler->deferChanged(&c.subject);   // c's is still pending: redundant
    };
    handler->deferChanged(&a.subject);
    handler->deferChanged(&b.subject);
    handler->deferChanged(&c.subject);
    EXPECT_EQ(handler->flush(), 2);
    EXPECT_EQ(log, (Log{"a:changed", "c:changed"}));
    a.observer.onNotify = nullptr;
    log.clear();
    EXPECT_EQ(handler->countPending(), 1);
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (Log{"a:changed"}));
}

// What an observer changes while the flush delivers: a removed observer hears nothing more, an
// added one hears the notices still to come; posted and deferred messages, and a notice for a
// subject whose own was delivered already, wait for the next flush in their order.
TEST_F(DeliveringThreadTest, ObserversAndEntriesChangedDuringTheFlush) {
    Observed a("a", log), b("b", log), c("c", log);
    RecordingObserver removed("removed", log), added("added", log), addressee("post", log);
    handler->addObserver(&b.subject, &removed);
    bool first = true;
    a.observer.onNotify = [&](ISubject*, const IMessage&) {
        if (!first)
            return;
        first = false;
        handler->removeObserver(&b.subject, &removed);
        handler->addObserver(&c.subject, &added);
        handler->postMessage(&addressee, new TestMessage("now"), 0);
        handler->deferSignal(&c.subject, new TestMessage("signal"));
        handler->deferChanged(&b.subject);  // still pending: redundant
        handler->deferChanged(&a.subject);  // delivered already: waits
    };
    handler->deferChanged(&a.subject);
    handler->deferChanged(&b.subject);
    handler->deferChanged(&c.subject);
    EXPECT_EQ(handler->flush(), 3);
    EXPECT_EQ(log, (Log{"a:changed", "b:changed", "c:changed", "added:changed"}));
    log.clear();
    EXPECT_EQ(handler->countPending(), 3);
    EXPECT_EQ(handler->flush(), 3);
    EXPECT_EQ(log, (Log{"post:now", "c:signal", "added:signal", "a:changed"}));
    handler->removeObserver(&c.subject, &added);
}

TEST_F(DeliveringThreadTest, NestedFlushDeliversEachNoticeOnce) {
    Observed a("a", log), b("b", log), c("c", log);
    a.observer.onNotify = [&](ISubject*, const IMessage&) {
        a.observer.onNotify = nullptr;
        handler->deferChanged(&a.subject);
        handler->flush();
    };
    handler->deferChanged(&a.subject);
    handler->deferChanged(&b.subject);
    handler->deferChanged(&c.subject);
    handler->flush();
    EXPECT_EQ(log, (Log{"a:changed", "b:changed", "c:changed", "a:changed"}));
    EXPECT_EQ(handler->flush(), 0);
}

TEST_F(DeliveringThreadTest, ManyNoticesWithSomeCancelledArriveOnceInOrder) {
    constexpr int kSubjects = 3000;
    std::vector<TestSubject> subjects(kSubjects);
    std::vector<ISubject*> delivered;
    RecordingObserver observer("o", log);
    observer.onNotify = [&](ISubject* subject, const IMessage&) { delivered.push_back(subject); };
    for (TestSubject& subject : subjects)
        handler->addObserver(&subject, &observer);
    for (int round = 0; round < 2; round++)
        for (TestSubject& subject : subjects)
            handler->deferChanged(&subject);
    std::vector<ISubject*> expected;
    for (int i = 0; i < kSubjects; i++) {
        if (i % 3 == 1)
            handler->cancelSignals(&subjects[i]);
        else
            expected.push_back(&subjects[i]);
    }
    EXPECT_EQ(handler->countPending(), static_cast<int32>(expected.size()));
    EXPECT_EQ(handler->flush(), static_cast<int32>(expected.size()));
    EXPECT_EQ(delivered, expected);

    // Most go before any flush (objects that die young), the rest and some again stay in order.
    delivered.clear();
    expected.clear();
    for (TestSubject& subject : subjects)
        handler->deferChanged(&subject);
    for (int i = 0; i < kSubjects; i++)
        if (i % 10 != 0)
            handler->cancelSignals(&subjects[i]);
    for (int i = 0; i < kSubjects; i += 5)
        handler->deferChanged(&subjects[i]);
    for (int i = 0; i < kSubjects; i += 10)
        expected.push_back(&subjects[i]);
    for (int i = 5; i < kSubjects; i += 10)
        expected.push_back(&subjects[i]);
    handler->deferChanged(&subjects[0]);  // still pending: redundant
    EXPECT_EQ(handler->countPending(), static_cast<int32>(expected.size()));
    EXPECT_EQ(handler->flush(), static_cast<int32>(expected.size()));
    EXPECT_EQ(delivered, expected);
    for (TestSubject& subject : subjects)
        handler->removeObservers(&subject);
}

// Subjects keep their place among the notices after delivery; past a thousand of them a flush
// that leaves nothing behind forgets them (keeping or freeing its table): notices that come
// again still arrive once each, in order.
TEST_F(DeliveringThreadTest, NoticesOfManySubjectsArriveOnceAgainAfterTheSubjectsAreForgotten) {
    for (int count : {1500, 3000}) {
        SCOPED_TRACE(count);
        std::vector<TestSubject> subjects(static_cast<size_t>(count));
        std::vector<ISubject*> delivered, expected;
        RecordingObserver observer("o", log);
        observer.onNotify = [&](ISubject* subject, const IMessage&) { delivered.push_back(subject); };
        for (TestSubject& subject : subjects) {
            handler->addObserver(&subject, &observer);
            expected.push_back(&subject);
        }
        for (int round = 0; round < 3; round++) {
            delivered.clear();
            for (int twice = 0; twice < 2; twice++)
                for (TestSubject& subject : subjects)
                    handler->deferChanged(&subject);
            EXPECT_EQ(handler->countPending(), count);
            EXPECT_EQ(handler->flush(), count);
            EXPECT_EQ(delivered, expected);
        }
        for (TestSubject& subject : subjects)
            handler->removeObservers(&subject);
    }
}

// Another thread queues into the shared queue; a subject still has one notice at a time.
TEST_F(DeliveringThreadTest, NoticesFromAnotherThreadCoalesceWithThisThreads) {
    Observed a("a", log), b("b", log);
    handler->deferChanged(&a.subject);
    onOtherThread([&] {
        handler->deferChanged(&a.subject);  // pending here already
        handler->deferChanged(&b.subject);
    });
    handler->deferChanged(&b.subject);  // pending from the other thread
    EXPECT_EQ(handler->flush(), 2);
    EXPECT_EQ(log, (Log{"a:changed", "b:changed"}));
    log.clear();
    handler->deferChanged(&a.subject);
    onOtherThread([&] { handler->deferChanged(&a.subject); });
    handler->deferChanged(&b.subject);
    EXPECT_EQ(handler->flush(), 2);
    EXPECT_EQ(log, (Log{"a:changed", "b:changed"}));
}

// An object may die on another thread: its notice must not reach anyone, and a new subject at
// the same address starts afresh.
TEST_F(DeliveringThreadTest, CancelOnAnotherThreadDropsThisThreadsNotice) {
    Observed a("a", log), b("b", log);
    handler->deferChanged(&a.subject);
    handler->deferChanged(&b.subject);
    onOtherThread([&] { handler->cancelSignals(&a.subject); });
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (Log{"b:changed"}));
    log.clear();

    handler->deferChanged(&a.subject);
    onOtherThread([&] { handler->cancelSignals(&a.subject); });
    handler->deferChanged(&a.subject);  // after the cancel: delivered
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (Log{"a:changed"}));
}

TEST_F(DeliveringThreadTest, FlushOnAnotherThreadLeavesThisThreadsNotices) {
    Observed a("a", log);
    RecordingObserver addressee("post", log);
    handler->deferChanged(&a.subject);
    handler->postMessage(&addressee, new TestMessage("shared"), 0);
    int32 deliveredThere = -1;
    onOtherThread([&] { deliveredThere = handler->flush(); });
    EXPECT_EQ(deliveredThere, 1);
    EXPECT_EQ(log, (Log{"post:shared"}));
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (Log{"post:shared", "a:changed"}));
}

// On the system clock notices need no reading of their own and still keep their order.
TEST_F(DeliveringThreadTest, SystemClockDeliversWhatIsDueAndKeepsTheRest) {
    handler->useSystemClock();
    Observed a("a", log);
    RecordingObserver addressee("post", log);
    handler->postMessage(&addressee, new TestMessage("hour"), 3600 * 1000);
    handler->deferChanged(&a.subject);
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (Log{"a:changed"}));
    handler->postMessage(&addressee, new TestMessage("now"), 0);
    handler->deferChanged(&a.subject);
    EXPECT_EQ(handler->flush(), 2);
    EXPECT_EQ(log, (Log{"a:changed", "post:now", "a:changed"}));
    EXPECT_EQ(handler->countPending(), 1);
    int64 due = 0;
    ASSERT_TRUE(handler->getNextDueTime(due));
    EXPECT_GT(due, handler->getTime() + 3000 * 1000);
    handler->cancelMessages(&addressee);
}

TEST_F(DeliveringThreadTest, NoticeWaitsWhenTheManualClockGoesBack) {
    Observed a("a", log), b("b", log);
    handler->setTime(5000);
    handler->deferChanged(&a.subject);
    handler->setTime(1000);
    handler->deferChanged(&b.subject);
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (Log{"b:changed"}));
    EXPECT_EQ(handler->countPending(), 1);
    int64 due = 0;
    ASSERT_TRUE(handler->getNextDueTime(due));
    EXPECT_EQ(due, 5000);
    handler->deferChanged(&a.subject);  // still pending: redundant
    handler->advanceTime(4000);
    log.clear();
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (Log{"a:changed"}));
}

// Timed messages waiting in the shared queue (idle timers in a live session) while this thread's
// notices flow turn after turn: each turn delivers what is due then, in order of due time and
// queueing, whatever comes due, is posted or cancelled between the turns.
struct TimedTurn {
    std::function<void(ISignalHandler*, RecordingObserver&)> before;  // then "a" changes, and a flush
    Log delivered;
};

TEST_F(DeliveringThreadTest, NoticesFlowWhileTimedMessagesWait) {
    const std::vector<std::pair<const char*, std::vector<TimedTurn>>> cases = {
        {"a message comes due between turns",
         {{[](ISignalHandler* h, RecordingObserver& post) { h->postMessage(&post, new TestMessage("later"), 100); },
           {"a:changed"}},
          {[](ISignalHandler* h, RecordingObserver&) { h->advanceTime(99); }, {"a:changed"}},
          {[](ISignalHandler* h, RecordingObserver&) { h->advanceTime(1); }, {"post:later", "a:changed"}},
          {[](ISignalHandler*, RecordingObserver&) {}, {"a:changed"}}}},
        {"a message posted for now goes before the notice queued after it",
         {{[](ISignalHandler* h, RecordingObserver& post) { h->postMessage(&post, new TestMessage("hour"), 3600 * 1000); },
           {"a:changed"}},
          {[](ISignalHandler* h, RecordingObserver& post) { h->postMessage(&post, new TestMessage("now"), 0); },
           {"post:now", "a:changed"}},
          {[](ISignalHandler* h, RecordingObserver& post) { h->cancelMessages(&post); }, {"a:changed"}}}},
        {"the earlier of two messages comes due first",
         {{[](ISignalHandler* h, RecordingObserver& post) {
               h->postMessage(&post, new TestMessage("second"), 50);
               h->postMessage(&post, new TestMessage("first"), 20);
           },
           {"a:changed"}},
          {[](ISignalHandler* h, RecordingObserver&) { h->advanceTime(20); }, {"post:first", "a:changed"}},
          {[](ISignalHandler* h, RecordingObserver&) { h->advanceTime(30); }, {"post:second", "a:changed"}}}},
        {"a message posted from another thread while one waits",
         {{[](ISignalHandler* h, RecordingObserver& post) { h->postMessage(&post, new TestMessage("hour"), 3600 * 1000); },
           {"a:changed"}},
          {[](ISignalHandler* h, RecordingObserver& post) {
               std::thread other([h, &post] { h->postMessage(&post, new TestMessage("other"), 0); });
               other.join();
           },
           {"post:other", "a:changed"}},
          {[](ISignalHandler* h, RecordingObserver& post) { h->cancelMessages(&post); }, {"a:changed"}}}},
    };
    for (const auto& [name, turns] : cases) {
        SCOPED_TRACE(name);
        handler->setTime(1000);
        Observed a("a", log);
        RecordingObserver post("post", log);
        for (size_t turn = 0; turn < turns.size(); turn++) {
            SCOPED_TRACE("turn " + std::to_string(turn));
            log.clear();
            turns[turn].before(handler, post);
            handler->deferChanged(&a.subject);
            handler->flush();
            EXPECT_EQ(log, turns[turn].delivered);
        }
        handler->cancelMessages(&post);
    }
}

}  // namespace
