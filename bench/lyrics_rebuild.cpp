// The lyrics region list rebuilt from the host's lyrics list on every update, against a
// std::vector of the same records (text decoded, sorted with std::sort by start) in the same run:
//   Lyrics/Rebuild   ArrangementTransport::setLyrics of N records: lyrics events (continued
//                    texts joined, sorted, ids), the region, its source and the lines, and the
//                    deferred "LyricsChanged" delivered.
//   Vector/Rebuild   the peer: each record's name copied into a std::string, sorted by start.
// For 1,000 and 5,000 records (aim: 5,000 records under 2 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "quorix/music/mediatimecontext.h"
#include "quorix/system/system.h"
#include "tessaly/show/lyricsregionlist.h"

using namespace Tessaly;

namespace {

DataItemVector lyricsRecords(int64 count) {
    DataItemVector records;
    for (int64 i = 0; i < count; i++) {
        DAWDataItem item;
        item.kind = DAWDataKind::kLyrics;
        // Syllables in time order, every eighth beginning a line, a few texts continued.
        item.start = item.end = double(i) * 0.5;
        item.info = (i % 8 == 0 ? LyricsInfo::kNewLine : 0) | (i % 3 == 1 ? LyricsInfo::kWordContinues : 0);
        std::snprintf(item.name, sizeof item.name, "syllable %lld", static_cast<long long>(i));
        records.add(item);
    }
    return records;
}

struct Lyric {
    double start;
    std::string text;
    uint32 info;
};

void Lyrics_Rebuild(benchmark::State& state) {
    const DataItemVector records = lyricsRecords(state.range(0));
    auto context = adopt(new MediaTimeContext);
    auto adapter = adopt(new ArrangementTransport(context.get()));
    for (auto _ : state) {
        adapter->setLyrics(records);
        GetSignalHandler()->flush();
        benchmark::DoNotOptimize(adapter->getLyricsSource());
    }
    state.SetComplexityN(state.range(0));
}

void Vector_Rebuild(benchmark::State& state) {
    const DataItemVector records = lyricsRecords(state.range(0));
    for (auto _ : state) {
        std::vector<Lyric> lyrics;
        for (const DAWDataItem& item : records)
            lyrics.push_back({item.start, std::string(item.getName()), item.info});
        std::stable_sort(lyrics.begin(), lyrics.end(), [](const Lyric& a, const Lyric& b) { return a.start < b.start; });
        benchmark::DoNotOptimize(lyrics.data());
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(Lyrics_Rebuild)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(Vector_Rebuild)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->Complexity();
