// The idle task list of the GUI library, and the idle timer.
#include "quorix/gui/idletimer.h"
#include "quorix/gui/eventloop.h"
#include "quorix/system/service.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Quorix::Gui {
namespace {

class IdleTaskList : public System::StaticService<IGUI> {
public:
    bool addIdleTask(IIdleTask* task) override {
        if (!task || std::find(tasks.begin(), tasks.end(), task) != tasks.end())
            return false;
        tasks.push_back(task);
        return true;
    }

    bool removeIdleTask(IIdleTask* task) override {
        auto entry = task ? std::find(tasks.begin(), tasks.end(), task) : tasks.end();
        if (entry == tasks.end())
            return false;
        // During a pass the entry is only emptied, so that the pass keeps its place; the
        // outermost pass drops the empty entries when it ends.
        if (passDepth > 0)
            *entry = nullptr;
        else
            tasks.erase(entry);
        return true;
    }

    int32 runIdleTasks() override {
        passDepth++;
        int32 called = 0;
        const size_t count = tasks.size();
        for (size_t i = 0; i < count; i++) {
            if (IIdleTask* task = tasks[i]) {
                called++;
                task->onIdle();  // may add and remove tasks, itself included
            }
        }
        if (--passDepth == 0)
            tasks.erase(std::remove(tasks.begin(), tasks.end(), nullptr), tasks.end());
        return called;
    }

    int32 countIdleTasks() override {
        return int32(std::count_if(tasks.begin(), tasks.end(), [](IIdleTask* task) { return task != nullptr; }));
    }

    int64 getNextIdleTime() override {
        int64 earliest = IIdleTask::kNoIdleTime;
        for (IIdleTask* task : tasks)
            if (task)
                earliest = std::min(earliest, task->getNextIdleTime());
        return earliest;
    }

    // One mode for the library: the event loop keeps it.
    void setMode(int32 value) override { GetEventLoop()->setMode(value); }
    int32 getMode() override { return GetEventLoop()->getMode(); }

    void setRestoringState(bool state) override { restoringState = state; }
    bool isRestoringState() override { return restoringState; }

private:
    std::vector<IIdleTask*> tasks;  // null: removed during a pass
    int32 passDepth = 0;
    bool restoringState = false;
};

int64 now() {
    return GetSignalHandler()->getTime();
}

// a + b for a period b >= 0, at most INT64_MAX.
int64 addPeriod(int64 a, int64 b) {
    return a > INT64_MAX - b ? INT64_MAX : a + b;
}

// The first due time after time on the schedule due + n * period (time >= due, period > 0):
// one period on, or more when the pass came more than a period late. At most INT64_MAX.
int64 nextDueTime(int64 due, int64 period, int64 time) {
    // In unsigned arithmetic the differences are exact, whatever the signs.
    const uint64 late = uint64(time) - uint64(due);
    const uint64 steps = late / uint64(period) + 1;
    const uint64 room = uint64(INT64_MAX) - uint64(due);
    if (steps > room / uint64(period))
        return INT64_MAX;
    return int64(uint64(due) + steps * uint64(period));
}

}  // namespace
}  // namespace Quorix::Gui

Quorix::IGUI* GetGUI() {
    static Quorix::Gui::IdleTaskList* gui = new Quorix::Gui::IdleTaskList;  // lives as long as the process
    return gui;
}

namespace Quorix {

IdleTimer::~IdleTimer() {
    if (registered)
        GetGUI()->removeIdleTask(this);
}

void IdleTimer::start(int64 periodMs) {
    period = periodMs > 0 ? periodMs : 0;
    repeat = true;
    due = period > 0 ? Gui::addPeriod(Gui::now(), period) : 0;
    workSeenValid = false;  // the first due time wakes the loop
    if (!registered) {
        GetGUI()->addIdleTask(this);
        registered = true;
    }
}

void IdleTimer::stop() {
    repeat = false;
    if (registered) {
        GetGUI()->removeIdleTask(this);
        registered = false;
    }
}

void IdleTimer::onIdle() {
    if (!repeat)
        return;
    if (period > 0) {
        const int64 time = Gui::now();
        if (time < due)
            return;
        due = Gui::nextDueTime(due, period, time);
    }
    if (waitsForWork) {
        workSeen = GetEventLoop()->getWorkCount();
        workSeenValid = true;
    }
    onTimer();  // last: the timer may be gone afterwards
}

int64 IdleTimer::getNextIdleTime() {
    if (!repeat || period == 0)
        return kNoIdleTime;
    if (waitsForWork && workSeenValid && workSeen == GetEventLoop()->getWorkCount())
        return kNoIdleTime;
    return due;
}

}  // namespace Quorix
