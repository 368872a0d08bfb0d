// The GUI's idle task list and the idle timer, on the signal handler's manual clock.
#include "quorix/gui/idletimer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace Quorix;

namespace idle_timer_test {

int64 now() {
    return GetSignalHandler()->getTime();
}

// A counted object with an idle timer, as the objects of the program embed one.
class Ticker : public Unknown, public IdleTimer {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void onTimer() override {
        times.push_back(now());
        if (action)
            action(*this);
        if (releaseWhenFired)
            release();  // last: the ticker may be gone
    }

    std::vector<int64> times;
    std::function<void(Ticker&)> action;
    bool releaseWhenFired = false;
};

tresult Ticker::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
    return Unknown::queryInterface(iid, object);
}

class IdleTimerTest : public ::testing::Test {
protected:
    void SetUp() override { GetSignalHandler()->setTime(1000); }
    void TearDown() override {
        EXPECT_EQ(GetGUI()->countIdleTasks(), 0) << "a timer stayed registered";
        GetSignalHandler()->useSystemClock();
    }

    // Moves the clock to time and runs one idle pass.
    static void passAt(int64 time) {
        GetSignalHandler()->setTime(time);
        GetGUI()->runIdleTasks();
    }
};

TEST_F(IdleTimerTest, FiresAtItsDueTimesAndOnceWhenLate) {
    Ticker ticker;
    ticker.start(100);
    EXPECT_TRUE(ticker.isRunning());
    EXPECT_TRUE(ticker.isRegistered());
    EXPECT_EQ(ticker.getDueTime(), 1100);
    EXPECT_EQ(GetGUI()->countIdleTasks(), 1);

    // pass time, then the times onTimer ran at so far and the next due time
    struct Step {
        int64 time;
        std::vector<int64> fired;
        int64 due;
    };
    const Step steps[] = {
        {1000, {}, 1100},
        {1099, {}, 1100},
        {1100, {1100}, 1200},
        {1100, {1100}, 1200},        // once per due time
        {1213, {1100, 1213}, 1300},  // a little late: the schedule stays
        {1299, {1100, 1213}, 1300},
        {1300, {1100, 1213, 1300}, 1400},
        {1650, {1100, 1213, 1300, 1650}, 1700},  // periods late: once, the missed ones skipped
        {1700, {1100, 1213, 1300, 1650, 1700}, 1800},
    };
    for (const Step& step : steps) {
        passAt(step.time);
        EXPECT_EQ(ticker.times, step.fired) << "at " << step.time;
        EXPECT_EQ(ticker.getDueTime(), step.due) << "at " << step.time;
        EXPECT_EQ(ticker.getNextIdleTime(), step.due) << "the loop wakes for it";
    }
    ticker.stop();
}

TEST_F(IdleTimerTest, PeriodZeroFiresOnEveryPassAndWakesNobody) {
    for (int64 period : {int64(0), int64(-5)}) {
        Ticker ticker;
        ticker.start(period);
        EXPECT_EQ(ticker.getPeriod(), 0);
        EXPECT_EQ(ticker.getDueTime(), 0);
        EXPECT_EQ(ticker.getNextIdleTime(), IIdleTask::kNoIdleTime);
        EXPECT_EQ(GetGUI()->getNextIdleTime(), IIdleTask::kNoIdleTime);
        passAt(1000);
        passAt(1000);
        passAt(999);  // the clock does not matter
        EXPECT_EQ(ticker.times, (std::vector<int64>{1000, 1000, 999}));
    }  // destroyed while registered
}

TEST_F(IdleTimerTest, StartingAgainKeepsOneRegistration) {
    Ticker ticker;
    ticker.start(100);
    passAt(1050);
    ticker.start(10);
    EXPECT_EQ(GetGUI()->countIdleTasks(), 1);
    EXPECT_EQ(ticker.getPeriod(), 10);
    EXPECT_EQ(ticker.getDueTime(), 1060);
    EXPECT_EQ(GetGUI()->runIdleTasks(), 1);
    passAt(1060);
    EXPECT_EQ(ticker.times, (std::vector<int64>{1060}));
    ticker.stop();
}

// An owner that found nothing to do brings its next due time forward; the schedule goes on from
// there. A timer without a period has no due time to move.
TEST_F(IdleTimerTest, TheOwnerMayMoveTheNextDueTime) {
    Ticker ticker;
    ticker.action = [](Ticker& self) {
        if (self.times.size() == 1)
            self.setDueTime(now());
    };
    ticker.start(100);
    passAt(1100);
    EXPECT_EQ(ticker.getDueTime(), 1100);
    passAt(1130);
    EXPECT_EQ(ticker.times, (std::vector<int64>{1100, 1130}));
    EXPECT_EQ(ticker.getDueTime(), 1200);
    ticker.start(0);
    ticker.setDueTime(5000);
    EXPECT_EQ(ticker.getDueTime(), 0);
    ticker.stop();
}

TEST_F(IdleTimerTest, StopUnregisters) {
    Ticker ticker;
    ticker.start(0);
    ticker.stop();
    EXPECT_FALSE(ticker.isRunning());
    EXPECT_FALSE(ticker.isRegistered());
    EXPECT_EQ(GetGUI()->countIdleTasks(), 0);
    EXPECT_EQ(GetGUI()->runIdleTasks(), 0);
    EXPECT_TRUE(ticker.times.empty());
    ticker.stop();  // again: nothing happens
    ticker.start(0);
    passAt(1000);
    EXPECT_EQ(ticker.times.size(), 1u);
    ticker.stop();
}

TEST_F(IdleTimerTest, HugePeriodNeverFires) {
    Ticker ticker;
    ticker.start(INT64_MAX);
    EXPECT_EQ(ticker.getDueTime(), INT64_MAX);
    passAt(INT64_MAX - 1);
    EXPECT_TRUE(ticker.times.empty());
    ticker.stop();
}

// The schedule runs up to the end of the clock without overflowing.
TEST_F(IdleTimerTest, TheScheduleEndsAtTheEndOfTheClock) {
    Ticker ticker;
    ticker.start(INT64_MAX / 2);
    passAt(INT64_MAX - 1);  // the next due time lies beyond the end
    EXPECT_EQ(ticker.times.size(), 1u);
    EXPECT_EQ(ticker.getDueTime(), INT64_MAX);
    ticker.stop();
}

TEST_F(IdleTimerTest, TheListAsksForTheEarliestTimeOfItsTimers) {
    Ticker slow, fast, stopped;
    slow.start(100);
    fast.start(30);
    stopped.start(10);
    stopped.stop();
    EXPECT_EQ(GetGUI()->getNextIdleTime(), 1030);
    passAt(1030);
    EXPECT_EQ(GetGUI()->getNextIdleTime(), 1060);
    fast.stop();
    EXPECT_EQ(GetGUI()->getNextIdleTime(), 1100);
    slow.stop();
    EXPECT_EQ(GetGUI()->getNextIdleTime(), IIdleTask::kNoIdleTime);
}

// A pass goes on after what onTimer did to its own timer and to others.
TEST_F(IdleTimerTest, OnTimerMayStopRestartOrDestroyTimers) {
    std::vector<std::string> calls;
    auto* first = new Ticker;
    auto* second = new Ticker;
    auto* third = new Ticker;
    Ticker late;
    first->action = [&](Ticker& self) {
        calls.push_back("first");
        self.stop();
    };
    second->action = [&](Ticker&) {
        calls.push_back("second");
        third->release();  // a timer further on goes away during the pass
        third = nullptr;
        late.start(0);  // waits for the next pass
    };
    second->releaseWhenFired = true;  // and the running one goes away too
    third->action = [&](Ticker&) { calls.push_back("third"); };
    late.action = [&](Ticker& self) {
        calls.push_back("late");
        self.stop();
        self.start(0);  // stopped and started again: registered once
    };
    first->start(0);
    second->start(0);
    third->start(0);
    EXPECT_EQ(GetGUI()->countIdleTasks(), 3);

    EXPECT_EQ(GetGUI()->runIdleTasks(), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(first->isRegistered());
    EXPECT_EQ(GetGUI()->countIdleTasks(), 1);  // the late one

    EXPECT_EQ(GetGUI()->runIdleTasks(), 1);
    EXPECT_EQ(GetGUI()->runIdleTasks(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "late", "late"}));
    EXPECT_EQ(GetGUI()->countIdleTasks(), 1);
    first->release();
    late.stop();
}

// The list holds no reference: a timer destroyed while registered is taken off it first.
TEST_F(IdleTimerTest, DestroyedTimerLeavesTheList) {
    auto* ticker = new Ticker;
    ticker->start(100);
    ticker->release();
    EXPECT_EQ(GetGUI()->countIdleTasks(), 0);
    passAt(5000);  // nothing runs
}

TEST_F(IdleTimerTest, IdleTaskListAddsAndRemovesEachTaskOnce) {
    Ticker ticker;
    IGUI* gui = GetGUI();
    EXPECT_FALSE(gui->addIdleTask(nullptr));
    EXPECT_FALSE(gui->removeIdleTask(nullptr));
    EXPECT_FALSE(gui->removeIdleTask(&ticker));
    ticker.start(0);
    EXPECT_FALSE(gui->addIdleTask(&ticker));  // listed already
    EXPECT_EQ(gui->countIdleTasks(), 1);
    EXPECT_EQ(gui->runIdleTasks(), 1);
    EXPECT_EQ(ticker.times.size(), 1u);
    ticker.stop();
    EXPECT_FALSE(gui->removeIdleTask(&ticker));
}

}  // namespace idle_timer_test
