// Time events in their ordered lists, against a std::vector of the same records (start and tag)
// sorted with std::sort in the same run:
//   Events/LoadSorted      N events in time order added to a new list (a sorted file loading).
//   Events/RandomAdds      N events in a random order added to a new list.
//   Events/Find            1,000 searches (the event before a time and the first after it) in a
//                          list of N events.
//   Vector/...             the peer: the records pushed and sorted with std::sort once;
//                          searches with std::lower_bound and std::upper_bound.
// For 10,000 and 100,000 events, with the fitted complexity (aim: an add in time order in
// constant time, a search in logarithmic time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "quorix/music/timeevent.h"

using namespace Quorix;

namespace {

struct Record {
    double start;
    uint32 tag;
};

std::vector<double> startsOf(int64 count, bool shuffled) {
    std::vector<double> starts(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < starts.size(); i++)
        starts[i] = double(i) * 0.25;
    if (shuffled)
        std::shuffle(starts.begin(), starts.end(), std::minstd_rand(7));
    return starts;
}

void fill(TimeEventList& list, const std::vector<double>& starts) {
    uint32 tag = 0;
    for (double start : starts) {
        auto event = adopt(new TimeEvent);
        event->setStartTime(start);
        event->setTag(tag++);
        if (list.addEvent(event.get()))
            static_cast<void>(event.detach());
    }
}

void addAll(benchmark::State& state, bool shuffled) {
    const std::vector<double> starts = startsOf(state.range(0), shuffled);
    for (auto _ : state) {
        TimeEventList list;
        fill(list, starts);
        benchmark::DoNotOptimize(list.getLast());
    }
    state.SetComplexityN(state.range(0));
}

void sortAll(benchmark::State& state, bool shuffled) {
    const std::vector<double> starts = startsOf(state.range(0), shuffled);
    for (auto _ : state) {
        std::vector<Record> records;
        uint32 tag = 0;
        for (double start : starts)
            records.push_back({start, tag++});
        std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.start < b.start; });
        benchmark::DoNotOptimize(records.data());
    }
    state.SetComplexityN(state.range(0));
}

void Events_LoadSorted(benchmark::State& state) {
    addAll(state, false);
}
void Vector_LoadSorted(benchmark::State& state) {
    sortAll(state, false);
}
void Events_RandomAdds(benchmark::State& state) {
    addAll(state, true);
}
void Vector_RandomAdds(benchmark::State& state) {
    sortAll(state, true);
}

std::vector<double> queries(int64 count) {
    std::vector<double> times(1000);
    std::minstd_rand random(11);
    std::uniform_real_distribution<double> within(-1.0, double(count) * 0.25 + 1.0);
    for (double& t : times)
        t = within(random);
    return times;
}

void Events_Find(benchmark::State& state) {
    TimeEventList list;
    fill(list, startsOf(state.range(0), false));
    const std::vector<double> times = queries(state.range(0));
    list.findFirstAfter(0.0);  // the first search orders the list's index
    for (auto _ : state)
        for (double t : times) {
            benchmark::DoNotOptimize(list.findPreviousBefore(t));
            benchmark::DoNotOptimize(list.findFirstAfter(t));
        }
    state.SetComplexityN(state.range(0));
}

void Vector_Find(benchmark::State& state) {
    std::vector<Record> records;
    uint32 tag = 0;
    for (double start : startsOf(state.range(0), false))
        records.push_back({start, tag++});
    const std::vector<double> times = queries(state.range(0));
    for (auto _ : state)
        for (double t : times) {
            auto before = std::lower_bound(records.begin(), records.end(), t,
                                           [](const Record& r, double time) { return r.start < time; });
            auto after = std::upper_bound(records.begin(), records.end(), t,
                                          [](double time, const Record& r) { return time < r.start; });
            benchmark::DoNotOptimize(before);
            benchmark::DoNotOptimize(after);
        }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(Events_LoadSorted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Vector_LoadSorted)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Events_RandomAdds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Vector_RandomAdds)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(Events_Find)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(Vector_Find)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Complexity();
