// The time line's per-call work: snapping, quantizing and the ruler's ticks.
//
//   snap           ours: TimeSnapper::snap on a time line, 1,000,000 calls per iteration over
//                        times spread across a song of 100 bars, per base (Adaptive, Bar,
//                        Quantize on a 1/64 grid, Frames) and mode (nearest, lower, upper,
//                        magnetic): ns per call (items) and heap allocations per call.
//                  peer: the nearest of a precomputed list of bar starts (std::lower_bound),
//                        the same times.
//   quantize       ours: QuantizeGrid::quantize with a 1/64 grid and with a 511-point pattern,
//                        1,000,000 calls per iteration: ns per call, allocations per call.
//                  peer: the nearest 64th note of the same times by std::round.
//   ruler ticks    ours: the ticks of a 4,000-pixel view (RulerBeatWalk in bars and beats,
//                        TimeRuler::forEachTick in seconds) over a song of 1,000 tempo and 100
//                        signature changes, at its start and near its end: the cost of one
//                        paint of the ticks follows the visible ticks, not the song.
//                  peer: a plain loop over the same ticks' pixels, computed beforehand.
//   far-out ticks  ours: the ticks of a 1,000-pixel view fitted to a hostile host's song of
//                        1e13 or 1e15 seconds (in bars and beats or seconds): as few as at
//                        any other zoom (the ticks counter).
//
// Both sides are built by the README's build (g++, Release): the time line and music classes
// linked from their static libraries, the peers inline in this program.
// Snap to the nearest bar (Bar, nearest) and quantize on the 1/64 grid against their peers
// (ratio of ns per call, g++ Release, pinned to one core, rows alternating, seven other builds
// and benchmarks running beside it):
//   before (load 22):  snap 5.06 / 48.7 ns = 0.10x; quantize 52.7 ns (no peer row then)
//   after  (load 13):  snap 7.43 / 38.5 ns = 0.19x (35.4 ns before the same run's change:
//                      48 % of it had been the context's count, up and down, of the copies of
//                      the time); quantize 3.60 / 77.4 ns = 0.05x (unchanged code; the
//                      machine's load moves both rows by a third from run to run)
// Snap no longer copies the time (a number kept for the original, the result set without a
// temporary), and a bar's start takes its whole bars by a division corrected to fmod's exact
// remainder instead of fmod. What is left in snap (perf): the two look-ups of the signature
// segment (bar start, bar length), the snap switch read through a Variant, the divisions;
// 0.5x needs the bar's start and length from one segment look-up and the switch as a plain
// member. Quantize (perf): quantizeOnto 61 %, buildTable 22 %: every call finds the time's
// bar and the reference's bar (two bar-index conversions through the signature map), the
// cycle's start and length, and builds the grid's table again; 0.3x needs the table and the
// cycle kept from call to call while the time stays in the same cycle (a range check), so
// that a call is one division by the step and the window test.
// Second step, the same rows against the build of the commit before, both binaries pinned to
// one core and run in turn three times (g++ Release, load 14-15, so every row is slower than
// above):
//   before:  snap 9.4-10.0 / 38.9-39.5 ns = 0.24-0.25x; quantize 3.0-3.2 / 84-89 ns = 0.036x
//   after:   snap 8.7-8.9 / 29.7-30.2 ns = 0.29-0.30x; quantize 3.4-3.6 / 61.5-63.9 ns = 0.055x
//   then, with MediaTime's reading and setting in its own format inline (two runs in turn,
//   load 13): quantize 61.7 / 65.1 -> 56.7 / 58.9 ns (0.06x), snap 29.8 / 31.8 -> 29.5 / 30.7 ns
// Snap takes the bar's start and length from one look-up of the signature segment
// (MediaTimeContext::getBarStart with the length) and reads the snap switch's flag instead
// of its value through a Variant. Quantize keeps, from call to call, the time's signature
// segment, the reference's bar and the segment's grid table while the map's revision (a
// number each state of a map's list has alone), the reference and the grid's settings stay:
// a call in a known segment counts its bar with one division and starts the search at the
// entry below the nearest one. Neither aim is met (0.5x, 0.3x). What is left (perf, after):
// quantizeOnto 65 % (the window walk over two or three entries, each entry's position
// recomputed with its branches, and the calls out to MediaTime::getAs for the time and the
// reference and MediaTime::setMusical, since inline), findCycle 20 % (the checks of the kept cycle, the
// division, the table's copy). The design that would meet 0.3x: a regular grid without swing
// answers the nearest entry as round(d / step) checked against its one window, inline in a
// caller-visible fast path that reads and writes the time's number directly when its format
// is musical; snap at 0.5x needs the same inline path through the snapper (the switch, the
// base and the segment kept as plain members, no final-pass provider walk when none is on).
#define BENCH_COUNT_OBJECT_BLOCKS 1
#include "allocation_count.h"

#include "tessaly/views/timeline/quantizegrid.h"
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timeruler.h"
#include "tessaly/views/timeline/timesnapper.h"

#include "quorix/music/mediatimecontext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Quorix;
using namespace Tessaly;

namespace {

constexpr int kCalls = 1000000;

// 100 bars of 4/4 at 120 quarters per minute.
std::vector<double> songTimes() {
    std::vector<double> times;
    times.reserve(kCalls);
    for (int i = 0; i < kCalls; i++)
        times.push_back(std::fmod(i * 0.3791, 400.0));
    return times;
}

void BM_Snap_Ours(benchmark::State& state) {
    auto context = adopt(new MediaTimeContext);
    auto timeLine = adopt(new TimeLine(context.get(), 300.0, 0.01));
    timeLine->setZoom(state.range(0) == TimeSnapper::kAdaptive ? 0.05 : 0.01);
    auto snapper = adopt(new TimeSnapper);
    snapper->setSnapEnabled(true);
    snapper->setSnapBase(int32(state.range(0)));
    snapper->setQuantizeGrid(adopt(new QuantizeGrid(0, 0.0625, 0.f)).get());
    const int32 mode = int32(state.range(1));
    const std::vector<double> times = songTimes();
    const TimeFormat format = state.range(0) == TimeSnapper::kFrames ? TimeFormats::kFrames : TimeFormats::kMusical;
    MediaTime t(context.get(), format, 0.0);
    uint64_t allocated = 0;
    for (auto _ : state) {
        const uint64_t before = allocations.load();
        for (double q : times) {
            t.setTime(q);
            benchmark::DoNotOptimize(snapper->snap(t, timeLine.get(), mode, 0));
        }
        allocated += allocations.load() - before;
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["ns/call"] = benchmark::Counter(double(kCalls), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
    state.counters["allocs/call"] = benchmark::Counter(double(allocated) / double(state.iterations()) / kCalls);
}
BENCHMARK(BM_Snap_Ours)
    ->ArgNames({"base", "mode"})
    ->ArgsProduct({{TimeSnapper::kAdaptive, TimeSnapper::kBar, TimeSnapper::kQuantize, TimeSnapper::kFrames},
                   {TimeSnapper::kNearest, TimeSnapper::kLower, TimeSnapper::kUpper, TimeSnapper::kMagnetic}})
    ->Unit(benchmark::kMillisecond);

void BM_Snap_NearestBarStartPeer(benchmark::State& state) {
    std::vector<double> bars;
    for (int i = 0; i <= 101; i++)
        bars.push_back(i * 4.0);
    const std::vector<double> times = songTimes();
    for (auto _ : state) {
        for (double q : times) {
            auto upper = std::lower_bound(bars.begin(), bars.end(), q);
            const double hi = upper == bars.end() ? bars.back() : *upper;
            const double lo = upper == bars.begin() ? hi : *(upper - 1);
            benchmark::DoNotOptimize(q - lo < hi - q ? lo : hi);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["ns/call"] = benchmark::Counter(double(kCalls), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_Snap_NearestBarStartPeer)->Unit(benchmark::kMillisecond);

void BM_Quantize_Ours(benchmark::State& state) {
    auto context = adopt(new MediaTimeContext);
    QuantizeGrid grid(0, 0.0625, 0.f);
    if (state.range(0) == 1) {
        grid.setPatternMode(true);
        for (int i = 0; i < 512; i++)  // the last point is never taken: 511 in the table
            grid.addPoint(float(i) * 4.f / 512.f, 0.5f + float(i % 7) * 0.05f);
    }
    const std::vector<double> times = songTimes();
    const MediaTime reference(context.get(), TimeFormats::kMusical, 0.0);
    MediaTime t(context.get(), TimeFormats::kMusical, 0.0);
    uint64_t allocated = 0;
    for (auto _ : state) {
        const uint64_t before = allocations.load();
        for (double q : times) {
            t.setTime(q);
            benchmark::DoNotOptimize(grid.quantize(reference, t, 1.f, 1.f, 0));
        }
        allocated += allocations.load() - before;
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["ns/call"] = benchmark::Counter(double(kCalls), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
    state.counters["allocs/call"] = benchmark::Counter(double(allocated) / double(state.iterations()) / kCalls);
}
BENCHMARK(BM_Quantize_Ours)->ArgNames({"pattern"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The peer of the 1/64 grid: the nearest 64th note by plain rounding, the same times.
void BM_Quantize_RoundingPeer(benchmark::State& state) {
    const std::vector<double> times = songTimes();
    for (auto _ : state) {
        for (double q : times)
            benchmark::DoNotOptimize(std::round(q * 16.0) / 16.0);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    state.counters["ns/call"] = benchmark::Counter(double(kCalls), benchmark::Counter::kIsIterationInvariantRate |
                                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_Quantize_RoundingPeer)->Unit(benchmark::kMillisecond);

// A port that only counts lines.
class CountingPort : public IGraphicsPort {
public:
    int64_t lines = 0;
    tresult queryInterface(const UID&, void** object) override {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
    void saveState() override {}
    bool restoreState() override { return true; }
    void addTransform(const Transform&) override {}
    void addClip(const Rect&) override {}
    void fillRect(const Rect&, const Color&) override {}
    void drawRect(const Rect&, const Pen&) override {}
    void drawLine(const Point& from, const Point&, const Pen&) override { lines += from.x; }
    void fillRoundRect(const Rect&, int32, int32, const Color&) override {}
    void drawRoundRect(const Rect&, int32, int32, const Pen&) override {}
    void fillGradient(const Rect&, const LinearGradient&) override {}
    void drawString(const Rect&, const String&, const Font&, const Color&, int32) override {}
    Point measureString(const String&, const Font&) override { return Point(); }
    void drawImage(IImage*, const Rect&, const Rect&) override {}
    float getContentScaleFactor() override { return 1.f; }
};

// 1,000 tempo changes and 100 signature changes over about 4,000 bars.
AutoPtr<MediaTimeContext> longSong() {
    auto context = adopt(new MediaTimeContext);
    std::vector<TempoMap::TempoChange> tempos;
    for (int i = 1; i <= 1000; i++)
        tempos.push_back({i * 16.0, 0.3 + (i % 9) * 0.04});
    {
        TempoMap::EditScope edit(context->getTempoMap());
        context->getTempoMap().setTempos(tempos);
    }
    std::vector<TimeSignatureMap::SignatureChange> signatures;
    const int numerators[] = {3, 4, 5, 7, 6};
    for (int i = 1; i <= 100; i++)
        signatures.push_back({i * 160.0, numerators[i % 5], i % 5 >= 3 ? 8 : 4});
    TimeSignatureMap& map = context->getTimeSignatureMap();
    map.beginEdit();
    map.setTimeSignatures(signatures);
    map.endEdit();
    return context;
}

struct RulerSetup {
    AutoPtr<MediaTimeContext> context = longSong();
    AutoPtr<TimeLine> timeLine;
    int32 left = 0;
    static constexpr int32 kWidth = 4000;

    RulerSetup(TimeFormat format, bool nearEnd) {
        const double end = context->quartersToSeconds(16000.0);
        timeLine = adopt(new TimeLine(context.get(), end + 60.0, 0.05));
        timeLine->setZoom(0.05);
        timeLine->getRuler().setFormat(format);
        left = nearEnd ? timeLine->timeToPixel(MediaTime(context.get(), TimeFormats::kSeconds, end - 400.0)) : 0;
    }

    void paint(CountingPort& port) {
        TimeRuler::TickStyle style;
        timeLine->getRuler().drawTicks(port, Rect(left, 0, left + kWidth, 30), style);
    }
};

void BM_RulerTicks_Ours(benchmark::State& state) {
    RulerSetup setup(TimeFormat(state.range(0)), state.range(1) != 0);
    CountingPort port;
    for (auto _ : state) {
        setup.paint(port);
        benchmark::DoNotOptimize(port.lines);
    }
    CountingPort once;
    setup.paint(once);
    int64_t ticks = 0;
    if (setup.timeLine->getRuler().getFormat() == TimeFormats::kMusical) {
        for (RulerBeatWalk walk(setup.timeLine->getRuler(), setup.left); walk.pixel < setup.left + RulerSetup::kWidth; walk.next())
            ticks++;
    } else {
        setup.timeLine->getRuler().forEachTick(setup.left, setup.left + RulerSetup::kWidth, [&](int64, int32, bool) { ticks++; });
    }
    state.counters["ticks"] = benchmark::Counter(double(ticks));
}
BENCHMARK(BM_RulerTicks_Ours)
    ->ArgNames({"format", "nearEnd"})
    ->ArgsProduct({{TimeFormats::kMusical, TimeFormats::kSeconds}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_RulerTicks_PrecomputedPeer(benchmark::State& state) {
    RulerSetup setup(TimeFormat(state.range(0)), state.range(1) != 0);
    std::vector<int32> pixels;
    if (setup.timeLine->getRuler().getFormat() == TimeFormats::kMusical) {
        for (RulerBeatWalk walk(setup.timeLine->getRuler(), setup.left); walk.pixel < setup.left + RulerSetup::kWidth; walk.next())
            pixels.push_back(walk.pixel);
    } else {
        setup.timeLine->getRuler().forEachTick(setup.left, setup.left + RulerSetup::kWidth,
                                               [&](int64, int32 x, bool) { pixels.push_back(x); });
    }
    CountingPort port;
    const Pen pen;
    for (auto _ : state) {
        for (int32 x : pixels)
            port.drawLine(Point(x, 0), Point(x, 30), pen);
        benchmark::DoNotOptimize(port.lines);
    }
    state.counters["ticks"] = benchmark::Counter(double(pixels.size()));
}
BENCHMARK(BM_RulerTicks_PrecomputedPeer)
    ->ArgNames({"format", "nearEnd"})
    ->ArgsProduct({{TimeFormats::kMusical, TimeFormats::kSeconds}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_RulerTicks_FarOutSong(benchmark::State& state) {
    auto context = adopt(new MediaTimeContext);
    const double seconds = state.range(1) == 0 ? 1e13 : 1e15;
    auto timeLine = adopt(new TimeLine(context.get(), seconds, 0.05));
    timeLine->setPixelWidth(1000);
    timeLine->setZoom(seconds / 1000.0);
    timeLine->getRuler().setFormat(TimeFormat(state.range(0)));
    CountingPort port;
    const TimeRuler::TickStyle style;
    for (auto _ : state) {
        timeLine->getRuler().drawTicks(port, Rect(0, 0, 1000, 30), style);
        benchmark::DoNotOptimize(port.lines);
    }
    int64_t ticks = 0;
    if (timeLine->getRuler().getFormat() == TimeFormats::kMusical) {
        for (RulerBeatWalk walk(timeLine->getRuler(), 0); walk.pixel < 1000; walk.next())
            ticks++;
    } else {
        timeLine->getRuler().forEachTick(0, 1000, [&](int64, int32, bool) { ticks++; });
    }
    state.counters["ticks"] = benchmark::Counter(double(ticks));
}
BENCHMARK(BM_RulerTicks_FarOutSong)
    ->ArgNames({"format", "song"})
    ->ArgsProduct({{TimeFormats::kMusical, TimeFormats::kSeconds}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
