// A periodic task of the GUI's idle loop, embedded in the object that owns it: the owner
// derives from IdleTimer next to its IUnknown base (forwarding the IUnknown operations to
// it) and overrides onTimer.
//
//   class Poller : public Object, public IdleTimer {
//       ...
//       void onTimer() override { poll(); }
//   };
//   poller->start(50);  // onTimer every 50 ms from the idle loop
//
// The timer keeps its schedule: the due times lie one period apart from the start, whenever
// the passes come, and the loop wakes up for each of them. A timer with the period 0 runs on
// every pass that happens anyway and wakes the loop for none; an owner that watches a time
// of its own says so through getNextIdleTime.
//
// Time is the signal handler's clock (ISignalHandler::getTime), so that tests run timers on
// its manual clock.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

class QUORIX_GUI_API IdleTimer : public IIdleTask {
public:
    IdleTimer() = default;
    IdleTimer(const IdleTimer&) = delete;
    IdleTimer& operator=(const IdleTimer&) = delete;
    // Unregisters the timer.
    virtual ~IdleTimer();

    // Runs onTimer every periodMs from now on (a period of 0 or less: on every idle pass) and
    // registers the timer with the idle loop unless it is registered already. Starting a
    // running timer changes its period and due time.
    void start(int64 periodMs);
    // No more onTimer calls: unregisters the timer. May be called from onTimer.
    void stop();
    // For work that only shows what the loop changed (a redraw): while the event loop has
    // handled no descriptor and delivered no message since the last onTimer, the timer asks
    // for no pass of its own. It still runs at its due times on the passes that come.
    void setWaitsForWork(bool state) { waitsForWork = state; }
    // What the timer shows changed apart from the loop's work (a page read elsewhere): a timer
    // that waits for work asks for its next due time again.
    void setChanged() { workSeenValid = false; }
    // Moves the next due time of a timer with a period; the schedule goes on from there. An
    // onTimer that found nothing to do may bring the next one forward this way (to now: at the
    // next pass that comes).
    void setDueTime(int64 time) {
        if (period > 0)
            due = time;
    }

    bool isRunning() const { return repeat; }
    bool isRegistered() const { return registered; }
    int64 getPeriod() const { return period; }
    // The clock time of the next onTimer (0 with a period of 0).
    int64 getDueTime() const { return due; }

    // With a period: nothing before the due time; from there onTimer runs once and the next
    // due time is one period later; when the pass came so late that that has passed too, it
    // is the first one after now on the same schedule (a late pass fires once, not once per
    // missed period). With a period of 0: onTimer on every pass.
    void onIdle() override;
    // The due time; kNoIdleTime when stopped, with a period of 0, or while waiting for work.
    int64 getNextIdleTime() override;
    // The owner's work. It may stop, restart or destroy the timer: nothing of the timer is
    // touched after it.
    virtual void onTimer() {}

private:
    int64 period = 0;
    int64 due = 0;
    bool repeat = false;
    bool registered = false;
    bool waitsForWork = false;
    bool workSeenValid = false;  // workSeen holds the loop's work at the last onTimer
    uint64 workSeen = 0;
};

}  // namespace Quorix
