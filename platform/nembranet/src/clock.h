// The network manager's clock in milliseconds: the monotonic system clock, or a manual clock
// that setTime switches to, so that tests drive the time-outs without sleeping.
#pragma once

#include <atomic>
#include <chrono>

#include "nembra/nembranet.h"

namespace Nembra {

// The monotonic system time in microseconds.
inline int64 steadyMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

class Clock {
public:
    int64 now() const { return manual.load() ? manualTime.load() : steadyMicroseconds() / 1000; }
    void setTime(int64 milliseconds) {
        manualTime.store(milliseconds);
        manual.store(true);
    }
    void useSystemClock() { manual.store(false); }
    bool isManual() const { return manual.load(); }

private:
    std::atomic<bool> manual{false};
    std::atomic<int64> manualTime{0};
};

}  // namespace Nembra
