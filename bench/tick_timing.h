// Timing of periodic ticks: the process's CPU time around each tick, and the counters cpu_us
// (one tick) and core_pct (the share of one core that a tick every period takes).
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

namespace Bench {

inline double cpuMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// cpu: the microseconds of all ticks of the run; periodMs: the time between two ticks.
inline void reportTicks(benchmark::State& state, double cpu, long long periodMs) {
    const double perTick = cpu / double(state.iterations());
    state.counters["cpu_us"] = perTick;
    state.counters["core_pct"] = perTick / (double(periodMs) * 1000.0) * 100.0;
}

}  // namespace Bench
