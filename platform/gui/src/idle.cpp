// The idle task list of the GUI library, and the idle timer.
#include "quorix/gui/idletimer.h"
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

private:
    std::vector<IIdleTask*> tasks;  // null: removed during a pass
    int32 passDepth = 0;
};

int64 now() {
    return GetSignalHandler()->getTime();
}

// a + b for a period b >= 0, at most INT64_MAX.
int64 addPeriod(int64 a, int64 b) {
    return a > INT64_MAX - b ? INT64_MAX : a + b;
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
        due = Gui::addPeriod(time, period);
    }
    onTimer();  // last: the timer may be gone afterwards
}

}  // namespace Quorix
