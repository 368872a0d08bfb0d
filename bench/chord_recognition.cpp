// Chord recognition: the type of 100,000 tone tables (random sets of 1 to 6 tones above a
// root, their degree codes as a chord symbol's reading gives them), per iteration.
//
//   recognize   ours: recognizeChordType, scoring the 15 weighted templates per table.
//               peer: a table of all 4,096 sets of present tones, filled beforehand by the same
//                     recognition, looked up by the set's bit mask (the fastest answer there
//                     can be, and right only for tables whose codes are plain tones).
// The aim is under 1 µs a table.
#include "quorix/music/chord.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

using namespace Quorix;

namespace {

constexpr int kTables = 100000;

const std::vector<Semitones>& toneTables() {
    static const std::vector<Semitones> tables = [] {
        static const uint8 kCodes[12] = {1, 9, 2, 3, 3, 4, 5, 5, 5, 6, 7, 7};
        std::mt19937 random(60);
        std::vector<Semitones> out(kTables);
        for (Semitones& codes : out) {
            codes.fill(0);
            codes[0] = 1;
            const int tones = 1 + int(random() % 6);
            for (int i = 0; i < tones; i++) {
                const uint32 s = random() % 12;
                codes[s] = kCodes[s];
            }
        }
        return out;
    }();
    return tables;
}

void BM_RecognizeChordType(benchmark::State& state) {
    const auto& tables = toneTables();
    for (auto _ : state) {
        int64 sum = 0;
        for (const Semitones& codes : tables)
            sum += recognizeChordType(codes);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTables);
}
BENCHMARK(BM_RecognizeChordType)->Unit(benchmark::kMillisecond);

void BM_RecognizeChordTypePeerMaskTable(benchmark::State& state) {
    const auto& tables = toneTables();
    std::array<int8_t, 4096> byMask{};
    for (uint32 mask = 0; mask < 4096; mask++) {
        Semitones codes{};
        for (size_t s = 0; s < 12; s++)
            codes[s] = (mask >> s) & 1 ? ChordDegree::kAnyDegree : 0;
        byMask[mask] = int8_t(recognizeChordType(codes));
    }
    for (auto _ : state) {
        int64 sum = 0;
        for (const Semitones& codes : tables) {
            uint32 mask = 0;
            for (size_t s = 0; s < 12; s++)
                mask |= uint32(codes[s] != 0) << s;
            sum += byMask[mask];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTables);
}
BENCHMARK(BM_RecognizeChordTypePeerMaskTable)->Unit(benchmark::kMillisecond);

}  // namespace
