#include "system_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

using namespace Quorix;
using Quorix::Test::RecordingObserver;
using Quorix::Test::TestMessage;
using Quorix::Test::TestSubject;

namespace {

class SignalHandlerTest : public ::testing::Test {
protected:
    ISignalHandler* handler = GetSignalHandler();
    std::vector<std::string> log;

    void SetUp() override { handler->setTime(1000); }
    void TearDown() override {
        EXPECT_EQ(handler->countPending(), 0) << "a test left entries behind";
        handler->useSystemClock();
    }
};

struct Post {
    const char* id;
    int32 delay;
};

struct OrderCase {
    const char* name;
    std::vector<Post> posts;
    int64 advance;
    std::vector<std::string> delivered;  // by the flush after the advance
    std::vector<std::string> later;      // by a flush after all are due
};

TEST_F(SignalHandlerTest, PostedMessagesArriveByDueTimeThenPostingOrder) {
    const OrderCase cases[] = {
        {"same time keeps posting order", {{"a", 0}, {"b", 0}, {"c", 0}}, 0, {"o:a", "o:b", "o:c"}, {}},
        {"earlier due first", {{"late", 30}, {"now", 0}, {"mid", 10}}, 30, {"o:now", "o:mid", "o:late"}, {}},
        {"ties at a later time keep posting order",
         {{"x", 20}, {"y", 5}, {"z", 20}},
         20,
         {"o:y", "o:x", "o:z"},
         {}},
        {"not yet due waits", {{"soon", 99}, {"due", 100}, {"now", 0}}, 99, {"o:now", "o:soon"}, {"o:due"}},
        {"negative delay counts as none", {{"later", 1}, {"minus", -5}}, 0, {"o:minus"}, {"o:later"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        handler->setTime(5000);
        RecordingObserver observer("o", log);
        for (const Post& post : c.posts)
            handler->postMessage(&observer, new TestMessage(post.id), post.delay);
        EXPECT_TRUE(log.empty()) << "posting delivers nothing by itself";
        handler->advanceTime(c.advance);
        handler->flush();
        EXPECT_EQ(log, c.delivered);
        log.clear();
        handler->advanceTime(1000);
        handler->flush();
        EXPECT_EQ(log, c.later);
        EXPECT_EQ(observer.lastSubject, nullptr);
    }
}

TEST_F(SignalHandlerTest, NextDueTimeFollowsTheQueue) {
    RecordingObserver observer("o", log);
    int64 due = -1;
    EXPECT_FALSE(handler->getNextDueTime(due));
    handler->postMessage(&observer, new TestMessage("b"), 250);
    handler->postMessage(&observer, new TestMessage("a"), 40);
    ASSERT_TRUE(handler->getNextDueTime(due));
    EXPECT_EQ(due, 1040);
    EXPECT_EQ(handler->countPending(), 2);
    handler->advanceTime(40);
    EXPECT_EQ(handler->flush(), 1);
    ASSERT_TRUE(handler->getNextDueTime(due));
    EXPECT_EQ(due, 1250);
    handler->advanceTime(210);
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_FALSE(handler->getNextDueTime(due));
}

TEST_F(SignalHandlerTest, DeferredSignalReachesEveryObserverFromTheLoopAndIsReleased) {
    TestSubject subject;
    RecordingObserver first("first", log), second("second", log);
    handler->addObserver(&subject, &first);
    handler->addObserver(&subject, &second);
    int destroyed = 0;
    handler->deferSignal(&subject, new TestMessage("ping", &destroyed));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"first:ping", "second:ping"}));
    EXPECT_EQ(first.lastSubject, &subject);
    EXPECT_EQ(destroyed, 1);
    handler->removeObserver(&subject, &first);
    handler->removeObserver(&subject, &second);
    EXPECT_EQ(handler->countObservers(&subject), 0);
}

TEST_F(SignalHandlerTest, ChangeNoticesOfOneSubjectCoalesceWhilePending) {
    TestSubject a, b;
    RecordingObserver observerA("a", log), observerB("b", log);
    handler->addObserver(&a, &observerA);
    handler->addObserver(&b, &observerB);
    handler->deferChanged(&a);
    handler->deferChanged(&b);
    handler->deferChanged(&a);
    EXPECT_EQ(handler->countPending(), 2);
    handler->flush();
    EXPECT_EQ(log, (std::vector<std::string>{"a:changed", "b:changed"}));
    log.clear();
    handler->deferChanged(&a);  // delivered ones no longer count
    handler->flush();
    EXPECT_EQ(log, (std::vector<std::string>{"a:changed"}));
    handler->removeObserver(&a, &observerA);
    handler->removeObserver(&b, &observerB);
}

TEST_F(SignalHandlerTest, CancelDropsOnlyWhatBelongsToItsSubjectOrObserver) {
    TestSubject subject, otherSubject;
    RecordingObserver observer("o", log), other("x", log);
    handler->addObserver(&subject, &observer);
    handler->addObserver(&otherSubject, &other);
    int destroyed = 0;
    handler->deferSignal(&subject, new TestMessage("signal", &destroyed));
    handler->deferChanged(&subject);
    handler->deferSignal(&otherSubject, new TestMessage("kept-signal", &destroyed));
    handler->postMessage(&observer, new TestMessage("post", &destroyed), 10);
    handler->postMessage(&other, new TestMessage("kept-post", &destroyed), 10);

    handler->cancelSignals(&subject);
    EXPECT_EQ(destroyed, 1) << "the dropped message is released at once";
    handler->cancelMessages(&observer);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(handler->countPending(), 2);

    handler->advanceTime(10);
    handler->flush();
    EXPECT_EQ(log, (std::vector<std::string>{"x:kept-signal", "x:kept-post"}));
    EXPECT_EQ(destroyed, 4);
    handler->removeObserver(&subject, &observer);
    handler->removeObserver(&otherSubject, &other);
}

// The queue keeps counts of what each subject and observer has in it; a notice that left the
// queue in any way (cancelled, delivered, dropped with its subject) no longer counts.
TEST_F(SignalHandlerTest, NoticesThatLeftTheQueueNoLongerCount) {
    TestSubject a, b;
    RecordingObserver observerA("a", log), observerB("b", log);
    handler->addObserver(&a, &observerA);
    handler->addObserver(&b, &observerB);
    int destroyed = 0;

    handler->deferChanged(&a);
    handler->deferSignal(&a, new TestMessage("signal", &destroyed));
    handler->deferChanged(&b);
    handler->cancelSignals(&a);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(handler->countPending(), 1);
    handler->deferChanged(&a);  // the cancelled notice holds nothing back
    EXPECT_EQ(handler->countPending(), 2);
    handler->cancelSignals(&a);
    handler->cancelSignals(&a);  // nothing left to cancel
    EXPECT_EQ(handler->countPending(), 1);

    // Posted messages count for their observer, not for a subject at the same address.
    handler->postMessage(&observerA, new TestMessage("post", &destroyed), 0);
    handler->cancelSignals(reinterpret_cast<ISubject*>(&observerA));
    EXPECT_EQ(handler->countPending(), 2);
    handler->flush();
    EXPECT_EQ(log, (std::vector<std::string>{"b:changed", "a:post"}));
    EXPECT_EQ(destroyed, 2);

    log.clear();
    handler->deferChanged(&b);  // the delivered notice holds nothing back either
    handler->deferChanged(&a);
    handler->cancelMessages(&observerA);  // no posted message: the notices stay
    EXPECT_EQ(handler->countPending(), 2);
    handler->flush();
    EXPECT_EQ(log, (std::vector<std::string>{"b:changed", "a:changed"}));
    handler->removeObserver(&a, &observerA);
    handler->removeObserver(&b, &observerB);
}

TEST_F(SignalHandlerTest, FlushDeliversOnlyWhatWasPendingWhenItBegan) {
    RecordingObserver observer("o", log);
    ISignalHandler* h = handler;
    observer.onNotify = [&observer, h](ISubject*, const IMessage& message) {
        if (std::string(message.getID().text()) == "first")
            h->postMessage(&observer, new TestMessage("again"), 0);
    };
    handler->postMessage(&observer, new TestMessage("first"), 0);
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"o:first"}));
    EXPECT_EQ(handler->flush(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"o:first", "o:again"}));
}

TEST_F(SignalHandlerTest, ImmediateSignalSkipsObserversRemovedDuringDeliveryAndWaitsForAddedOnes) {
    TestSubject subject;
    RecordingObserver remover("remover", log), removed("removed", log), added("added", log);
    ISignalHandler* h = handler;
    remover.onNotify = [&](ISubject* s, const IMessage&) {
        h->removeObserver(s, &removed);
        h->addObserver(s, &added);
    };
    handler->addObserver(&subject, &remover);
    handler->addObserver(&subject, &removed);
    auto* message = new TestMessage("m");
    handler->signal(&subject, *message);
    EXPECT_EQ(log, (std::vector<std::string>{"remover:m"}));
    remover.onNotify = nullptr;
    log.clear();
    handler->signal(&subject, *message);
    EXPECT_EQ(log, (std::vector<std::string>{"remover:m", "added:m"}));
    handler->removeObserver(&subject, &remover);
    handler->removeObserver(&subject, &added);
    EXPECT_EQ(handler->countObservers(&subject), 0);
    message->release();
}

// Counts its notifications; usable from several threads.
class CountingObserver : public Quorix::Test::Uncounted<IObserver, true> {
public:
    void notify(ISubject*, const IMessage&) override { count.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> count{0};
};

// The thread that flushes reads observer lists without the lock while other threads add and
// remove observers, of its subject and of so many others that the lists and the index behind
// them are replaced again and again; another thread signals the same subject meanwhile. Under
// the address sanitizer a list or index dropped while still read fails at once.
TEST_F(SignalHandlerTest, ObserversComingAndGoingOnOtherThreadsDuringDelivery) {
    handler->flush();  // this thread delivers, unless another one took that role before
    TestSubject subject;
    CountingObserver steady;
    handler->addObserver(&subject, &steady);
    constexpr int kChurn = 3000;
    constexpr int kOthers = 400;
    std::vector<TestSubject> others(kOthers);
    std::vector<std::unique_ptr<CountingObserver>> churned(kChurn);
    for (auto& observer : churned)
        observer = std::make_unique<CountingObserver>();
    std::atomic<bool> churning{true};
    std::atomic<int> foreignSignals{0};
    std::latch started(3);
    auto* message = new TestMessage("m");
    std::thread churner([&] {
        started.arrive_and_wait();
        for (int i = 0; i < kChurn; i++) {
            CountingObserver* observer = churned[size_t(i)].get();
            handler->addObserver(&subject, observer);
            handler->addObserver(&others[size_t(i % kOthers)], observer);
            handler->removeObserver(&subject, observer);
            if (i % 7 == 0)
                handler->removeObservers(&others[size_t((i * 13) % kOthers)]);
        }
        churning.store(false);
    });
    std::thread signaller([&] {
        started.arrive_and_wait();
        while (churning.load()) {
            handler->signal(&subject, *message);
            foreignSignals.fetch_add(1);
        }
    });
    started.arrive_and_wait();
    int signals = 0;
    while (churning.load()) {
        handler->signal(&subject, *message);
        signals++;
    }
    churner.join();
    signaller.join();
    EXPECT_EQ(steady.count.load(), signals + foreignSignals.load()) << "every delivery reaches the steady observer once";
    EXPECT_EQ(handler->countObservers(&subject), 1);

    // Removed for good: no later delivery reaches any of them.
    std::vector<int> before;
    for (auto& observer : churned)
        before.push_back(observer->count.load());
    handler->signal(&subject, *message);
    for (size_t i = 0; i < churned.size(); i++)
        ASSERT_EQ(churned[i]->count.load(), before[i]) << i;
    EXPECT_EQ(steady.count.load(), signals + foreignSignals.load() + 1);

    for (TestSubject& other : others)
        handler->removeObservers(&other);
    handler->removeObserver(&subject, &steady);
    message->release();
}

// On the delivering thread, an observer that another thread removes while it waits inside a
// delivery is not called by the rest of that delivery; one that another thread adds meanwhile
// waits for the next.
TEST_F(SignalHandlerTest, ObserversRemovedOrAddedByAnotherThreadDuringADelivery) {
    handler->flush();
    TestSubject subject;
    RecordingObserver first("first", log), removed("removed", log), added("added", log);
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread other;
    bool started = false;
    first.onNotify = [&](ISubject*, const IMessage&) {
        if (std::exchange(started, true))
            return;
        other = std::thread([&] {
            handler->removeObserver(&subject, &removed);
            handler->addObserver(&subject, &added);
            std::lock_guard<std::mutex> guard(lock);
            done = true;
            changed.notify_all();
        });
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return done; });
    };
    handler->addObserver(&subject, &first);
    handler->addObserver(&subject, &removed);
    auto* message = new TestMessage("m");
    handler->signal(&subject, *message);
    other.join();
    EXPECT_EQ(log, (std::vector<std::string>{"first:m"}));
    log.clear();
    handler->signal(&subject, *message);
    EXPECT_EQ(log, (std::vector<std::string>{"first:m", "added:m"}));
    handler->removeObservers(&subject);
    message->release();
}

TEST_F(SignalHandlerTest, ObserverPairsCountEachRegistration) {
    TestSubject subject;
    RecordingObserver observer("o", log);
    handler->addObserver(&subject, &observer);
    handler->addObserver(&subject, &observer);
    EXPECT_EQ(handler->countObservers(&subject), 2);
    handler->removeObserver(&subject, &observer);
    EXPECT_EQ(handler->countObservers(&subject), 1);
    handler->removeObserver(&subject, &observer);
    handler->removeObserver(&subject, &observer);  // nothing left to remove
    EXPECT_EQ(handler->countObservers(&subject), 0);
    // removeObservers forgets every registration of one subject only.
    TestSubject other;
    RecordingObserver second("second", log);
    handler->addObserver(&subject, &observer);
    handler->addObserver(&subject, &second);
    handler->addObserver(&other, &observer);
    handler->removeObservers(&subject);
    EXPECT_EQ(handler->countObservers(&subject), 0);
    EXPECT_EQ(handler->countObservers(&other), 1);
    handler->removeObserver(&other, &observer);
    // Null arguments are ignored, and a null message is not queued.
    handler->addObserver(nullptr, &observer);
    handler->addObserver(&subject, nullptr);
    EXPECT_EQ(handler->countObservers(&subject), 0);
    handler->deferSignal(&subject, nullptr);
    handler->postMessage(&observer, nullptr, 0);
    int destroyed = 0;
    handler->postMessage(nullptr, new TestMessage("lost", &destroyed), 0);
    EXPECT_EQ(destroyed, 1) << "a message without addressee is released";
    EXPECT_EQ(handler->countPending(), 0);
}

// Subjects without observers are told apart without the lock; many subjects share each quick
// check, so every way of dropping observers must keep the checks of the others right.
TEST_F(SignalHandlerTest, RemoveObserversForgetsEverySubjectAmongThousands) {
    constexpr int kSubjects = 5000;
    std::vector<TestSubject> subjects(kSubjects);
    RecordingObserver first("first", log);
    RecordingObserver second("second", log);
    for (int i = 0; i < kSubjects; i++) {
        handler->addObserver(&subjects[i], &first);
        if (i % 2)
            handler->addObserver(&subjects[i], &second);
    }
    // A third loses its observers one by one and gets one back; the others keep theirs.
    for (int i = 0; i < kSubjects; i += 3) {
        handler->removeObserver(&subjects[i], &first);
        handler->removeObserver(&subjects[i], &second);
        EXPECT_EQ(handler->countObservers(&subjects[i]), 0);
        if (i % 2 == 0)
            handler->addObserver(&subjects[i], &second);
    }
    for (int i = 0; i < kSubjects; i++) {
        int expected = i % 3 == 0 ? (i % 2 == 0 ? 1 : 0) : (i % 2 ? 2 : 1);
        ASSERT_EQ(handler->countObservers(&subjects[i]), expected) << i;
    }
    for (int i = 0; i < kSubjects; i++)
        handler->removeObservers(&subjects[i]);
    for (int i = 0; i < kSubjects; i++)
        ASSERT_EQ(handler->countObservers(&subjects[i]), 0) << i;
    // Observed again after being forgotten.
    handler->addObserver(&subjects[7], &first);
    handler->removeObservers(&subjects[7]);
    EXPECT_EQ(handler->countObservers(&subjects[7]), 0);
}

TEST_F(SignalHandlerTest, ClockIsManualUntilTheSystemClockIsChosenAgain) {
    handler->setTime(42);
    EXPECT_EQ(handler->getTime(), 42);
    handler->advanceTime(8);
    EXPECT_EQ(handler->getTime(), 50);
    handler->useSystemClock();
    int64 a = handler->getTime();
    int64 b = handler->getTime();
    EXPECT_LE(a, b);
}

}  // namespace

namespace {

// On the system clock a flush holds a waiting timed message against the coarse clock first:
// the message still comes when it is due and never before, and change notices queued while
// it waits are delivered by every flush.
TEST_F(SignalHandlerTest, SystemClockDeliversATimedMessageWhenDueAndNoticesMeanwhile) {
    handler->useSystemClock();
    handler->flush();  // this thread delivers
    RecordingObserver timed("t", log), changes("c", log);
    TestSubject subject;
    handler->addObserver(&subject, &changes);
    int64 deliveredAt = -1;
    timed.onNotify = [&](ISubject*, const IMessage&) { deliveredAt = handler->getTime(); };
    const int64 posted = handler->getTime();
    handler->postMessage(&timed, new TestMessage("due"), 30);
    for (int i = 0; i < 3; i++) {
        handler->deferChanged(&subject);
        handler->flush();
    }
    const int64 deadline = posted + 10000;
    while (deliveredAt < 0 && handler->getTime() < deadline) {
        handler->deferChanged(&subject);
        handler->flush();
    }
    handler->removeObserver(&subject, &changes);
    ASSERT_GE(deliveredAt, 0) << "the timed message never came";
    EXPECT_GE(deliveredAt, posted + 30);
    const auto notices = std::count(log.begin(), log.end(), std::string("c:changed"));
    EXPECT_EQ(size_t(notices) + 1, log.size());
    EXPECT_GE(notices, 3);
}

// The queue keeps its entries in a ring of slots: the front moves as entries are taken, so
// that later entries wrap around the end; a full ring grows, also while it is wrapped; a
// cancel removes entries from the middle of a wrapped ring.
TEST_F(SignalHandlerTest, QueueKeepsItsOrderWhenItWrapsGrowsAndLosesEntries) {
    RecordingObserver kept("k", log), cancelled("c", log);
    // Taken at once: the front of the ring moves on.
    for (int i = 0; i < 12; i++)
        handler->postMessage(&kept, new TestMessage("early"), 0);
    EXPECT_EQ(handler->flush(), 12);
    log.clear();

    // Delays in a scrambled order, two observers interleaved; more entries than the ring held.
    std::vector<std::pair<int32, std::string>> expected;  // (delay, log line) in posting order
    for (int i = 0; i < 70; i++) {
        int32 delay = (i * 37) % 23;
        std::string id = std::to_string(i);
        if (i % 3 == 0) {
            handler->postMessage(&cancelled, new TestMessage(id.c_str()), delay);
        } else {
            handler->postMessage(&kept, new TestMessage(id.c_str()), delay);
            expected.emplace_back(delay, "k:" + id);
        }
        if (i == 9)  // the ring wraps and is not full yet
            handler->cancelMessages(&cancelled);
    }
    EXPECT_EQ(handler->countPending(), 66);
    handler->cancelMessages(&cancelled);
    EXPECT_EQ(handler->countPending(), static_cast<int32>(expected.size()));

    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> order;
    for (const auto& entry : expected)
        order.push_back(entry.second);
    // Delivered a few due times at a time, each flush taking a front part of the ring.
    for (int step = 0; step < 23; step += 4) {
        handler->flush();
        handler->advanceTime(4);
    }
    handler->flush();
    EXPECT_EQ(log, order);
    EXPECT_EQ(handler->countPending(), 0);
}

// Cancelling finds a subject's entries wherever they lie in a long queue (at the front, in the
// middle, sharing a due time with others): the rest arrive in their order, whether the
// cancelled ones are few or most of the queue, and a subject cancelled before queues again.
TEST_F(SignalHandlerTest, CancellingInALongQueueKeepsTheOthersInOrder) {
    constexpr int kSubjects = 150;
    std::vector<TestSubject> subjects(kSubjects);
    RecordingObserver observer("o", log), poster("p", log);
    for (TestSubject& subject : subjects)
        handler->addObserver(&subject, &observer);
    int destroyed = 0;
    auto id = [](int subject, int round) { return std::to_string(subject) + "." + std::to_string(round); };
    // Two signals per subject, the second round a millisecond later; posts between them, to
    // an observer whose address is that of a cancelled subject.
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < kSubjects; i++) {
            handler->deferSignal(&subjects[i], new TestMessage(id(i, round).c_str(), &destroyed));
            if (i % 50 == 0)
                handler->postMessage(&poster, new TestMessage(id(i, round).c_str(), &destroyed), 0);
        }
        handler->advanceTime(1);
    }
    ASSERT_EQ(handler->countPending(), 2 * kSubjects + 6);

    struct Phase {
        int remainder;            // subjects i with i % 3 == remainder are cancelled
        int32 pendingAfter;
        int64 nextDue;
    };
    const Phase phases[] = {
        {0, 2 * (kSubjects - 50) + 6, 1000},   // the front among them: the next due stays
        {1, 2 * (kSubjects - 100) + 6, 1000},  // now most of the queue
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.remainder);
        for (int i = phase.remainder; i < kSubjects; i += 3)
            handler->cancelSignals(&subjects[i]);
        handler->cancelSignals(reinterpret_cast<ISubject*>(&poster));  // posts are not a subject's
        EXPECT_EQ(destroyed, 2 * kSubjects + 6 - phase.pendingAfter) << "cancelled messages go at once";
        EXPECT_EQ(handler->countPending(), phase.pendingAfter);
        int64 due = 0;
        ASSERT_TRUE(handler->getNextDueTime(due));
        EXPECT_EQ(due, phase.nextDue);
    }
    handler->deferSignal(&subjects[0], new TestMessage("again", &destroyed));

    std::vector<std::string> expected;
    for (int round = 0; round < 2; round++)
        for (int i = 0; i < kSubjects; i++) {
            if (i % 3 == 2)
                expected.push_back("o:" + id(i, round));
            if (i % 50 == 0)
                expected.push_back("p:" + id(i, round));
        }
    expected.push_back("o:again");
    EXPECT_EQ(handler->flush(), static_cast<int32>(expected.size()));
    EXPECT_EQ(log, expected);
    EXPECT_EQ(destroyed, 2 * kSubjects + 6 + 1);
    for (TestSubject& subject : subjects)
        handler->removeObserver(&subject, &observer);
}

}  // namespace
