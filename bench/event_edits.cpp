// Edits of events through the action journal: N moves (1,000 to 10,000) of the events of a list
// of 1,000 envelope points, ten quick moves of one event after another (merged into one undo
// step), then every step undone. The time per edit should stay flat as N grows (linear).
//
//   journal   ours: MoveEventAction through ActionJournal::execute (a manual clock: 100 ms
//                   between the moves of one event, 1 s before the next event), then undo all.
//             peer: the same moves made directly on the list (the start set, the event taken
//                   out and added again), and the starts put back, without any journal.
#include "quorix/actions/actionjournal.h"
#include "quorix/music/envelope.h"
#include "quorix/music/eventedits.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Quorix;

namespace {

constexpr int kPoints = 1000;

class BenchClock : public IActionClock {
public:
    int64 ticks = 0;
    int64 getTicks() override { return ticks; }
    void getLocalTime(DateTime&) override {}
};

AutoPtr<Envelope> makeList(std::vector<EnvelopePoint*>& points) {
    auto list = adopt(new Envelope);
    points.clear();
    for (int i = 0; i < kPoints; i++)
        points.push_back(list->addPoint(double(i), 0.0));
    return list;
}

double target(int64 edit) {
    return double((edit * 7919) % kPoints) + 0.5;
}

void BM_EventEditsThroughJournal(benchmark::State& state) {
    const int64 edits = state.range(0);
    std::vector<EnvelopePoint*> points;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = makeList(points);
        BenchClock clock;
        auto journal = adopt(new ActionJournal);
        journal->setClock(&clock);
        state.ResumeTiming();
        for (int64 i = 0; i < edits; i++) {
            clock.ticks += i % 10 == 0 ? 1000 : 100;
            journal->execute(new MoveEventAction(list.get(), points[size_t((i / 10) % kPoints)], target(i)));
        }
        while (journal->canUndo())
            journal->undo();
        benchmark::DoNotOptimize(list->getFirstEvent());
        state.PauseTiming();
        journal->setClock(nullptr);
        journal = nullptr;
        list = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * edits);
}
BENCHMARK(BM_EventEditsThroughJournal)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_EventEditsPeerDirect(benchmark::State& state) {
    const int64 edits = state.range(0);
    std::vector<EnvelopePoint*> points;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = makeList(points);
        std::vector<double> firstStarts(points.size());
        for (size_t i = 0; i < points.size(); i++)
            firstStarts[i] = points[i]->getStartTime();
        state.ResumeTiming();
        auto moveTo = [&](EnvelopePoint* p, double start) {
            list->remove(p);
            p->setStartTime(start);
            list->addEvent(p);
        };
        for (int64 i = 0; i < edits; i++)
            moveTo(points[size_t((i / 10) % kPoints)], target(i));
        for (size_t i = 0; i < points.size(); i++)
            moveTo(points[i], firstStarts[i]);
        benchmark::DoNotOptimize(list->getFirstEvent());
        state.PauseTiming();
        list = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * edits);
}
BENCHMARK(BM_EventEditsPeerDirect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
