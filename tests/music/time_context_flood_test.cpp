// A hostile host's time context: the longest lists a message may bring, at positions far beyond
// any song or in reverse order. The import keeps what a song can show and its work stays in
// proportion to the entries it keeps (segments visited, counted by the map).
#include "music_time.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace time_context_flood_test {

constexpr int32 kEntries = MediaTimeContext::kMaxMapEntries;

struct Entry {
    double position;
    int32 numerator;
    int32 denominator;
    double tempo;
};

void queueEntries(Attributes& message, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        auto* signature = new Attributes;
        signature->setFloat("ppq", entry.position);
        signature->setInt("num", entry.numerator);
        signature->setInt("denom", entry.denominator);
        message.queueObject("timeSignatureMap", signature, IAttributeList::kTakeOver);
        auto* tempo = new Attributes;
        tempo->setFloat("ppq", entry.position);
        tempo->setFloat("tempo", entry.tempo);
        message.queueObject("tempoMap", tempo, IAttributeList::kTakeOver);
    }
}

// count entries from `from` in steps of `step`, descending when asked, signatures 3/4 to 7/8
// in turn.
std::vector<Entry> series(double from, double step, bool descending) {
    std::vector<Entry> entries;
    for (int32 i = 0; i < kEntries; i++) {
        const int32 k = descending ? kEntries - 1 - i : i;
        entries.push_back({from + k * step, 3 + k % 5, k % 2 ? 8 : 4, 0.3 + 0.01 * (k % 7)});
    }
    return entries;
}

// A small deterministic generator, so that every run sees the same lists.
uint32 nextRandom(uint32& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

const int32 kNumerators[] = {1, 2, 3, 4, 5, 6, 7, 9, 12, 13, 99};
const int32 kDenominators[] = {1, 2, 4, 8, 16, 32};

// Signatures drawn at random at the positions of a series.
std::vector<Entry> shuffledSignatures(double step, bool descending, uint32 seed) {
    std::vector<Entry> entries = series(0.0, step, descending);
    for (Entry& entry : entries) {
        entry.numerator = kNumerators[nextRandom(seed) % std::size(kNumerators)];
        entry.denominator = kDenominators[nextRandom(seed) % std::size(kDenominators)];
    }
    return entries;
}

// Random signatures at random positions on a grid, up to 400,000 steps of it.
std::vector<Entry> scatteredSignatures(double grid, uint32 seed) {
    std::vector<Entry> entries = shuffledSignatures(1.0, false, seed);
    for (Entry& entry : entries)
        entry.position = (nextRandom(seed) % 400000) * grid;
    return entries;
}

TEST(TimeContextFloodTest, ListsOfAHostileHostCostWhatTheirKeptEntriesCost) {
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        int32 keptSignaturesAtMost;  // segments after the import
    };
    // Mixed: every other entry far out, the rest inside the song's range.
    std::vector<Entry> mixed;
    for (int32 i = 0; i < kEntries; i++)
        mixed.push_back({i % 2 ? 1e15 - i * 1e10 : double(i) * 8.0, 3, 4, 0.4});
    const Case cases[] = {
        {"up to 1e15 quarters, ascending", series(1e11, 1e11, false), 12},
        {"up to 1e15 quarters, descending", series(1e11, 1e11, true), 12},
        {"half of them far out", mixed, kEntries / 2 + 1},
        {"reversed inside bars", series(0.0, 4.3, true), kEntries + 1},
        {"reversed on bar lines", series(0.0, 24.0, true), kEntries + 1},
        {"reversed inside bars, signatures in no order", shuffledSignatures(8.3, true, 7), kEntries + 1},
        {"reversed inside bars of 3.7 quarters", shuffledSignatures(3.7, true, 8), kEntries + 1},
        {"no order on a grid of 0.1", scatteredSignatures(0.1, 9), kEntries + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = newTimeContext();
        Attributes message;
        queueEntries(message, c.entries);
        const int64 before = context->getTimeSignatureMap().getVisitedSegments();
        ASSERT_TRUE(context->importTimeContext(message));
        const TimeSignatureMap& signatures = context->getTimeSignatureMap();
        EXPECT_LE(signatures.countSegments(), c.keptSignaturesAtMost);
        EXPECT_LE(context->getTempoMap().countNodes(), c.keptSignaturesAtMost);
        // The import's budget and a few passes over what is kept, not one per entry.
        EXPECT_LE(signatures.getVisitedSegments() - before, MediaTimeContext::kImportWork + 8 * int64(kEntries));
        // Nothing kept lies beyond the range.
        EXPECT_LT(signatures.getSegment(signatures.countSegments() - 1).start, MediaTimeContext::kMaxImportedQuarters);
        const TempoMap& tempos = context->getTempoMap();
        EXPECT_LT(tempos.getNode(tempos.countNodes() - 1).start, MediaTimeContext::kMaxImportedQuarters);
    }
}

TEST(TimeContextFloodTest, EntriesWithinTheRangeAreKeptAsBefore) {
    // Entries just inside the limit stay; those at it and beyond go, in both lists.
    const double limit = MediaTimeContext::kMaxImportedQuarters;
    auto context = newTimeContext();
    Attributes message;
    queueEntries(message, {{8.0, 3, 4, 0.4}, {limit, 5, 4, 0.3}, {limit - 1024.0, 7, 8, 0.25}, {1e300, 2, 4, 0.2}});
    ASSERT_TRUE(context->importTimeContext(message));
    const TimeSignatureMap& signatures = context->getTimeSignatureMap();
    ASSERT_EQ(signatures.countSegments(), 3);
    EXPECT_EQ(signatures.getSegment(1).numerator, 3);
    EXPECT_EQ(signatures.getSegment(2).numerator, 7);
    EXPECT_LT(signatures.getSegment(2).start, limit);
    const TempoMap& tempos = context->getTempoMap();
    ASSERT_EQ(tempos.countNodes(), 3);
    EXPECT_EQ(tempos.getNode(1).start, 8.0);
    EXPECT_EQ(tempos.getNode(2).start, limit - 1024.0);
    EXPECT_EQ(tempos.getNode(2).startTempo, 0.25);

    // A change inside the first bar that moves a kept segment beyond the limit: it goes too.
    auto moved = newTimeContext();
    Attributes second;
    queueEntries(second, {{limit - 4.0, 3, 4, 0.4}, {2.0, 99, 1, 0.3}});
    ASSERT_TRUE(moved->importTimeContext(second));
    const TimeSignatureMap& kept = moved->getTimeSignatureMap();
    ASSERT_EQ(kept.countSegments(), 1);
    EXPECT_EQ(kept.getSegment(0).numerator, 99);
}

}  // namespace time_context_flood_test
