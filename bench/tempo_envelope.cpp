// The tempo envelope's rebuild of a 10-minute ramp (60 to 180 quarter notes per minute over
// 1,200 quarter notes: about 4,800 constant nodes, one every quarter of a second).
//
//   rebuild   ours: TempoEnvelope::rebuildTempoMap: the map reset, then setTempo for every
//                   sample of the ramp inside one edit, and the equal neighbours merged.
//             peer: the same tempos (recorded from one rebuild; a tempo equal to the one before
//                   it left out) through TempoMap::setTempos, one batch insert; the setup checks
//                   that both give bit-identical nodes.
#include "quorix/music/envelope.h"
#include "quorix/music/tempomap.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace Quorix;

namespace {

AutoPtr<TempoEnvelope> makeRamp() {
    auto envelope = adopt(new TempoEnvelope);
    envelope->addPoint(0.0, TempoEnvelope::secondsPerQuarterToValue(1.0));
    envelope->addPoint(1200.0, TempoEnvelope::secondsPerQuarterToValue(60.0 / 180.0));
    return envelope;
}

bool sameNodes(const TempoMap& a, const TempoMap& b) {
    if (a.countNodes() != b.countNodes())
        return false;
    for (int32 i = 0; i < a.countNodes(); i++) {
        const TempoNode& x = a.getNode(i);
        const TempoNode& y = b.getNode(i);
        const double xs[] = {x.startTempo, x.endTempo, x.startSeconds, x.endSeconds, x.start, x.end};
        const double ys[] = {y.startTempo, y.endTempo, y.startSeconds, y.endSeconds, y.start, y.end};
        if (std::memcmp(xs, ys, sizeof xs) != 0 || x.curveType != y.curveType)
            return false;
    }
    return true;
}

void BM_TempoEnvelopeRebuild(benchmark::State& state) {
    auto envelope = makeRamp();
    TempoMap map;
    for (auto _ : state) {
        envelope->rebuildTempoMap(map, nullptr);
        benchmark::DoNotOptimize(map.countNodes());
    }
    state.counters["nodes"] = map.countNodes();
}
BENCHMARK(BM_TempoEnvelopeRebuild)->Unit(benchmark::kMillisecond);

void BM_TempoEnvelopeRebuildPeerBatchInsert(benchmark::State& state) {
    auto envelope = makeRamp();
    TempoMap rebuilt;
    std::vector<TempoEnvelope::TempoSetting> settings;
    envelope->rebuildTempoMap(rebuilt, nullptr, &settings);
    TempoMap batch;
    std::vector<TempoMap::TempoChange> changes;
    auto insert = [&] {
        // A tempo equal to the one before it would be merged away: it is left out.
        changes.clear();
        for (const auto& s : settings)
            if (changes.empty() || changes.back().secondsPerQuarter != s.secondsPerQuarter)
                changes.push_back({s.position, s.secondsPerQuarter});
        TempoMap::EditScope edit(batch);
        batch.reset();
        batch.setTempos(changes);
    };
    insert();
    if (!sameNodes(batch, rebuilt)) {
        state.SkipWithError("the batch insert does not give the rebuild's nodes");
        return;
    }
    for (auto _ : state) {
        insert();
        benchmark::DoNotOptimize(batch.countNodes());
    }
    state.counters["nodes"] = batch.countNodes();
}
BENCHMARK(BM_TempoEnvelopeRebuildPeerBatchInsert)->Unit(benchmark::kMillisecond);

}  // namespace
