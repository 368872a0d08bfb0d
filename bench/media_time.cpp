// The time context's work per position, next to the C library doing the nearest same work.
// The map has 100 tempo changes and 20 time signature changes; 10,000 positions in seconds
// spread over it (and 10,000 their texts) are turned per iteration.
//
//   to bars text     ours: seconds to quarter notes through the tempo map, the position's bar,
//                          beat, sixteenth and hundredths from the signature map, printed by the
//                          context's format ("%04d.%02d.%02d.%02d") into a String.
//                    peer: snprintf of the same four numbers, computed beforehand, into a char
//                          buffer, widened into a std::u16string.
//   from bars text   ours: the context's parse of the String into a musical time (its bar
//                          found in the signature map) and that time in seconds.
//                    peer: the text narrowed into a char buffer and sscanf of the four numbers.
//   node lookup      ours: TempoMap::getNodeAt on a map of 10,000 nodes, for 10,000 positions.
//                    peer: std::upper_bound over a vector of the 10,000 node starts.
//   signature list   ours: a host's list of time signatures (1,000 to 10,000, ascending on
//                          bar lines, descending on bar lines, or descending inside bars)
//                          into a reset map, as the import makes it:
//                          TimeSignatureMap::setTimeSignatures. The time grows with the
//                          list times its logarithm.
//                    peer: the same list through setTimeSignature one change after another
//                          (what the import did before): quadratic when descending.
//   hostile import   ours: importTimeContext of a hostile host's message of 10,000 tempo and
//                          10,000 signature entries (order 0: every 1e11 quarter notes up to
//                          1e15; 1: descending every 8.3 quarter notes, random signatures; 2:
//                          random positions on a grid of 0.1): what lies beyond the song is
//                          dropped and the signatures stop at the import's work budget (aim:
//                          under 10 ms). Counters: the segments and tempo nodes kept.
#include "quorix/music/mediatimecontext.h"
#include "quorix/object/attributequeue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

constexpr int kPositions = 10000;

AutoPtr<MediaTimeContext> makeSong() {
    auto context = adopt(new MediaTimeContext);
    {
        TempoMap::EditScope edit(context->getTempoMap());
        for (int i = 1; i <= 100; i++)
            context->getTempoMap().setTempo(i * 16.0, 0.3 + (i % 7) * 0.05);
    }
    TimeSignatureMap& signatures = context->getTimeSignatureMap();
    signatures.beginEdit();
    const int numerators[] = {3, 4, 5, 7, 6};
    for (int i = 1; i <= 20; i++)
        signatures.setTimeSignature(i * 80.0, numerators[i % 5], i % 5 == 3 || i % 5 == 4 ? 8 : 4);
    signatures.endEdit();
    return context;
}

std::vector<double> positionsInSeconds(const MediaTimeContext& context) {
    const double end = context.quartersToSeconds(1700.0);
    std::vector<double> seconds;
    for (int i = 0; i < kPositions; i++)
        seconds.push_back(end * i / kPositions + 0.0137 * (i % 11));
    return seconds;
}

void BM_SecondsToBarsText_Ours(benchmark::State& state) {
    auto context = makeSong();
    const std::vector<double> seconds = positionsInSeconds(*context);
    String text;
    for (auto _ : state) {
        for (double s : seconds) {
            const MediaTime time(context.get(), TimeFormats::kMusical,
                                 context->convert(s, TimeFormats::kSeconds, TimeFormats::kMusical));
            context->format(text, time, TimeTextStyle::kPadded);
            benchmark::DoNotOptimize(text.text());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_SecondsToBarsText_Ours)->Unit(benchmark::kMicrosecond);

void BM_SecondsToBarsText_Snprintf(benchmark::State& state) {
    auto context = makeSong();
    const std::vector<double> seconds = positionsInSeconds(*context);
    std::vector<MusicalPosition> fields;
    for (double s : seconds) {
        MusicalPosition position;
        context->getMusicalPosition(position, MediaTime(context.get(), TimeFormats::kSeconds, s));
        fields.push_back(position);
    }
    std::u16string text;
    char buffer[48];
    for (auto _ : state) {
        for (const MusicalPosition& p : fields) {
            const int length = std::snprintf(buffer, sizeof buffer, "%04d.%02d.%02d.%02d", p.bar, p.beat,
                                             p.sixteenth, p.remainder);
            text.assign(buffer, buffer + length);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_SecondsToBarsText_Snprintf)->Unit(benchmark::kMicrosecond);

std::vector<String> barsTexts(const MediaTimeContext& context, const std::vector<double>& seconds) {
    std::vector<String> texts;
    for (double s : seconds) {
        String text;
        const MediaTime time(const_cast<MediaTimeContext*>(&context), TimeFormats::kMusical,
                             context.convert(s, TimeFormats::kSeconds, TimeFormats::kMusical));
        context.format(text, time, TimeTextStyle::kPadded);
        texts.push_back(text);
    }
    return texts;
}

void BM_BarsTextToSeconds_Ours(benchmark::State& state) {
    auto context = makeSong();
    const std::vector<String> texts = barsTexts(*context, positionsInSeconds(*context));
    MediaTime time(context.get(), TimeFormats::kMusical, 0.0);
    for (auto _ : state) {
        for (const String& text : texts) {
            context->parse(time, text);
            benchmark::DoNotOptimize(time.getSeconds());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_BarsTextToSeconds_Ours)->Unit(benchmark::kMicrosecond);

void BM_BarsTextToSeconds_Sscanf(benchmark::State& state) {
    auto context = makeSong();
    const std::vector<String> texts = barsTexts(*context, positionsInSeconds(*context));
    char buffer[48];
    int fields[4];
    for (auto _ : state) {
        for (const String& text : texts) {
            const int length = std::min(text.length(), int32(sizeof buffer - 1));
            for (int i = 0; i < length; i++)
                buffer[i] = char(text.at(i));
            buffer[length] = 0;
            std::sscanf(buffer, "%d.%02d.%02d.%02d", &fields[0], &fields[1], &fields[2], &fields[3]);
            benchmark::DoNotOptimize(fields);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_BarsTextToSeconds_Sscanf)->Unit(benchmark::kMicrosecond);

// A map of 10,000 nodes and positions spread over it.
struct NodeMap {
    AutoPtr<TempoMap> map = adopt(new TempoMap);
    std::vector<double> starts;
    std::vector<double> positions;

    NodeMap() {
        std::vector<TempoMap::TempoChange> changes;
        for (int i = 0; i < kPositions; i++)
            changes.push_back({i * 2.0, 0.3 + (i % 5) * 0.1});
        {
            TempoMap::EditScope edit(*map);
            map->setTempos(changes);
        }
        for (int i = 0; i < map->countNodes(); i++)
            starts.push_back(map->getNode(i).start);
        for (int i = 0; i < kPositions; i++)
            positions.push_back(double((i * 7919) % (2 * kPositions)) + 0.5);
    }
};

void BM_TempoNodeLookup_Ours(benchmark::State& state) {
    NodeMap nodes;
    for (auto _ : state)
        for (double position : nodes.positions)
            benchmark::DoNotOptimize(nodes.map->getNodeAt(position));
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_TempoNodeLookup_Ours)->Unit(benchmark::kMicrosecond);

void BM_TempoNodeLookup_UpperBound(benchmark::State& state) {
    NodeMap nodes;
    for (auto _ : state)
        for (double position : nodes.positions)
            benchmark::DoNotOptimize(std::upper_bound(nodes.starts.begin(), nodes.starts.end(), position));
    state.SetItemsProcessed(state.iterations() * kPositions);
}
BENCHMARK(BM_TempoNodeLookup_UpperBound)->Unit(benchmark::kMicrosecond);

// Changes with signatures that vary, order 0: ascending every 8 quarter notes; 1: the same
// descending (on bar lines of the 4/4 they land in); 2: descending every 8.3 quarter notes,
// inside bars.
std::vector<TimeSignatureMap::SignatureChange> signatureList(int count, int order) {
    const int numerators[] = {3, 4, 5, 7, 6};
    std::vector<TimeSignatureMap::SignatureChange> changes;
    for (int i = 0; i < count; i++) {
        const int at = order == 0 ? i : count - i;
        changes.push_back({at * (order == 2 ? 8.3 : 8.0), numerators[at % 5], at % 5 == 3 || at % 5 == 4 ? 8 : 4});
    }
    return changes;
}

void BM_SignatureList_Ours(benchmark::State& state) {
    const auto changes = signatureList(int(state.range(0)), int(state.range(1)));
    TimeSignatureMap map;
    for (auto _ : state) {
        map.beginEdit();
        map.reset();
        map.setTimeSignatures(changes);
        map.endEdit();
        benchmark::DoNotOptimize(map.countSegments());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(changes.size()));
}
BENCHMARK(BM_SignatureList_Ours)
    ->ArgNames({"count", "order"})
    ->ArgsProduct({{1000, 5000, 10000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_SignatureList_OneByOne(benchmark::State& state) {
    const auto changes = signatureList(int(state.range(0)), int(state.range(1)));
    TimeSignatureMap map;
    for (auto _ : state) {
        map.beginEdit();
        map.reset();
        for (const auto& change : changes)
            map.setTimeSignature(change.position, change.numerator, change.denominator);
        map.endEdit();
        benchmark::DoNotOptimize(map.countSegments());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(changes.size()));
}
BENCHMARK(BM_SignatureList_OneByOne)
    ->ArgNames({"count", "order"})
    ->ArgsProduct({{1000, 5000, 10000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// A hostile host's time context message (see the top of this file for the orders).
void queueHostileContext(Attributes& message, int order) {
    const int32 numerators[] = {1, 2, 3, 4, 5, 6, 7, 9, 12, 13, 99};
    const int32 denominators[] = {1, 2, 4, 8, 16, 32};
    uint32 random = 7;
    auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    for (int32 i = 0; i < MediaTimeContext::kMaxMapEntries; i++) {
        const double position = order == 0   ? (i + 1) * 1e11
                                : order == 1 ? (MediaTimeContext::kMaxMapEntries - i) * 8.3
                                             : (next() % 400000) * 0.1;
        auto* signature = new Attributes;
        signature->setFloat("ppq", position);
        signature->setInt("num", numerators[next() % 11]);
        signature->setInt("denom", denominators[next() % 6]);
        message.queueObject("timeSignatureMap", signature, IAttributeList::kTakeOver);
        auto* tempo = new Attributes;
        tempo->setFloat("ppq", position);
        tempo->setFloat("tempo", 0.3 + 0.01 * (i % 7));
        message.queueObject("tempoMap", tempo, IAttributeList::kTakeOver);
    }
}

void BM_HostileImport_Ours(benchmark::State& state) {
    auto context = adopt(new MediaTimeContext);
    for (auto _ : state) {
        state.PauseTiming();
        Attributes message;
        queueHostileContext(message, int(state.range(0)));
        state.ResumeTiming();
        context->importTimeContext(message);
        benchmark::DoNotOptimize(context->getTimeSignatureMap().countSegments());
    }
    state.counters["segments"] = double(context->getTimeSignatureMap().countSegments());
    state.counters["tempos"] = double(context->getTempoMap().countNodes());
}
BENCHMARK(BM_HostileImport_Ours)->ArgNames({"order"})->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
