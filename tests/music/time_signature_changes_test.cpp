// A host's list of time signatures, imported at once: the maps equal those that one
// setTimeSignature after another builds, field by field, for lists in every order, on bar
// lines and inside bars, with repeated positions, numbers far out, and anchored segments.
#include "music_time.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace signature_changes_test {

using Change = TimeSignatureMap::SignatureChange;

// The old way: one change after another on the working list.
void applyOneByOne(TimeSignatureMap& map, const std::vector<Change>& changes) {
    for (const Change& change : changes)
        map.setTimeSignature(change.position, change.numerator, change.denominator);
}

void expectSameSegments(const TimeSignatureMap& actual, const TimeSignatureMap& expected) {
    ASSERT_EQ(actual.countSegments(), expected.countSegments());
    for (int32 i = 0; i < expected.countSegments(); i++) {
        const TimeSignatureMapSegment& a = actual.getSegment(i);
        const TimeSignatureMapSegment& e = expected.getSegment(i);
        SCOPED_TRACE("segment " + std::to_string(i));
        EXPECT_EQ(a.start, e.start);
        EXPECT_EQ(a.end, e.end);
        EXPECT_EQ(a.barLength, e.barLength);
        EXPECT_EQ(a.startBar, e.startBar);
        EXPECT_EQ(a.endBar, e.endBar);
        EXPECT_EQ(a.numerator, e.numerator);
        EXPECT_EQ(a.denominator, e.denominator);
        EXPECT_EQ(a.anchor, e.anchor);
    }
}

// A small deterministic generator, so that every run sees the same lists.
struct Lcg {
    uint32 state;
    uint32 next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

const int32 kNumerators[] = {1, 2, 3, 4, 5, 6, 7, 9, 12, 13, 99};
const int32 kDenominators[] = {1, 2, 4, 8, 16, 32};

Change randomChange(Lcg& random, double position) {
    return {position, kNumerators[random.next() % std::size(kNumerators)],
            kDenominators[random.next() % std::size(kDenominators)]};
}

std::vector<Change> series(int32 count, double step, bool descending, uint32 seed) {
    Lcg random{seed};
    std::vector<Change> changes;
    for (int32 i = 0; i < count; i++)
        changes.push_back(randomChange(random, (descending ? count - i : i) * step));
    return changes;
}

// Positions drawn from [0, span) on a grid of the given step, in no order.
std::vector<Change> scattered(int32 count, double span, double step, uint32 seed) {
    Lcg random{seed};
    std::vector<Change> changes;
    const uint32 slots = uint32(span / step);
    for (int32 i = 0; i < count; i++)
        changes.push_back(randomChange(random, (random.next() % slots) * step));
    return changes;
}

// What a host sends for a map: its changes at their bar starts, here from the last to the
// first.
std::vector<Change> descendingBarLines(int32 count, uint32 seed) {
    Lcg random{seed};
    TimeSignatureMap map;
    map.beginEdit();
    map.reset();
    double position = 0.0;
    for (int32 i = 0; i < count; i++) {
        position += 1.0 + random.next() % 40;
        const Change change = randomChange(random, position);
        map.setTimeSignature(change.position, change.numerator, change.denominator);
    }
    map.endEdit();
    std::vector<Change> changes;
    for (int32 i = map.countSegments() - 1; i >= 0; i--) {
        const TimeSignatureMapSegment& segment = map.getSegment(i);
        changes.push_back({segment.start, segment.numerator, segment.denominator});
    }
    return changes;
}

struct ListCase {
    const char* name;
    std::vector<Change> changes;
};

std::vector<ListCase> listCases() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<ListCase> cases = {
        {"ascending on bar lines", {{4, 3, 4}, {7, 2, 4}, {9, 6, 8}, {12, 4, 4}, {40, 7, 8}}},
        {"descending on bar lines", {{40, 7, 8}, {12, 4, 4}, {9, 6, 8}, {7, 2, 4}, {4, 3, 4}}},
        {"ascending inside bars", {{5, 3, 4}, {9.5, 2, 4}, {13.25, 6, 8}, {30.1, 5, 4}}},
        {"descending inside bars", {{30.1, 5, 4}, {13.25, 6, 8}, {9.5, 2, 4}, {5, 3, 4}, {1, 7, 8}}},
        {"duplicates", {{8, 3, 4}, {8, 5, 4}, {0, 2, 4}, {0, 3, 8}, {8, 3, 4}, {16, 6, 8}, {16, 6, 8}, {8, 4, 4}}},
        {"changes at the start", {{0, 3, 4}, {0, 5, 8}, {4, 2, 4}, {0, 7, 4}, {0, 4, 4}}},
        {"a change in the first bar of a segment", {{8, 3, 4}, {16, 5, 4}, {9, 2, 4}, {8.5, 6, 8}, {1, 3, 4}}},
        {"a change that leaves a segment without a bar", {{12, 3, 4}, {20, 5, 4}, {13, 99, 1}, {4, 99, 1}}},
        // The last change moves the segment after it by a shift that rounds it onto the
        // change's own position, so the new segment goes after it.
        {"a shift that rounds onto the position",
         {{0, 99, 2}, {2.6999999999999997, 6, 2}, {2.3999999999999999, 99, 32}, {2.6999999999999997, 1, 1},
          {7.1999999999999993, 9, 16}, {6, 3, 32}, {5.3999999999999995, 5, 2}, {2.1000000000000001, 2, 8},
          {19.199999999999999, 99, 8}, {13.499999999999998, 2, 32}, {15, 9, 16}}},
        {"refused and hostile entries",
         {{nan, 3, 4}, {-4, 3, 4}, {8, 0, 4}, {8, 3, 3}, {8, 100, 4}, {kMediaTimeEnd, 3, 4}, {8, 3, 4}}},
        {"far out positions", {{8, 3, 4}, {1e13, 5, 4}, {4, 2, 4}, {1e100, 7, 8}, {1e300, 3, 4}, {2, 6, 8}}},
        {"many bars of 1/32", {{0, 1, 32}, {4e8, 3, 4}, {2e8, 2, 4}, {1, 5, 8}}},
        {"ascending, 500 on bar lines", series(500, 8, false, 1)},
        {"descending, 500 on bar lines", series(500, 8, true, 2)},
        {"descending, 500 inside bars", series(500, 8.3, true, 3)},
        {"no order, 500 on a grid of quarters", scattered(500, 4000, 1, 4)},
        {"no order, 500 on a grid of eighths of a quarter", scattered(500, 2000, 0.125, 5)},
        {"no order, 300 on whole bars of 4/4", scattered(300, 4000, 4, 6)},
        {"descending, on the bar lines of the map they make", descendingBarLines(400, 8)},
    };
    // Positions that are no multiples of an eighth, in no order: shifts that round.
    for (uint32 seed = 10; seed < 30; seed++)
        cases.push_back({"no order, 200 on a grid of 0.1", scattered(200, 3000, 0.1, seed)});
    return cases;
}

Attributes* signatureEntry(const Change& change) {
    auto* element = new Attributes;
    element->setFloat("ppq", change.position);
    element->setInt("num", change.numerator);
    element->setInt("denom", change.denominator);
    return element;
}

TEST(TimeSignatureChangesTest, ImportBuildsTheMapsOfOneChangeAfterAnother) {
    for (const ListCase& c : listCases()) {
        SCOPED_TRACE(c.name);
        TimeSignatureMap expected;
        expected.beginEdit();
        expected.reset();
        // The import drops what lies beyond the furthest a song shows.
        std::vector<Change> kept;
        for (const Change& change : c.changes)
            if (!(change.position >= MediaTimeContext::kMaxImportedQuarters))
                kept.push_back(change);
        applyOneByOne(expected, kept);
        expected.endEdit();

        auto context = newTimeContext();
        Attributes message;
        for (const Change& change : c.changes)
            message.queueObject("timeSignatureMap", signatureEntry(change), IAttributeList::kTakeOver);
        ASSERT_TRUE(context->importTimeContext(message));
        expectSameSegments(context->getTimeSignatureMap(), expected);
    }
}

TEST(TimeSignatureChangesTest, ChangesOnAMapThatHasSegmentsGiveTheSameMaps) {
    // Starting from a map with changes of its own, with and without an anchored segment.
    for (bool anchored : {false, true}) {
        for (const ListCase& c : listCases()) {
            SCOPED_TRACE(std::string(c.name) + (anchored ? ", anchored" : ""));
            TimeSignatureMap start;
            start.beginEdit();
            start.reset();
            applyOneByOne(start, {{8, 3, 4}, {20, 5, 8}, {100, 7, 4}});
            if (anchored) {
                ASSERT_TRUE(start.setAnchor(2, true));
            }
            start.update();
            start.endEdit();

            TimeSignatureMap expected(start);
            expected.beginEdit();
            applyOneByOne(expected, c.changes);
            expected.endEdit();
            TimeSignatureMap actual(start);
            actual.beginEdit();
            actual.setTimeSignatures(c.changes);
            actual.endEdit();
            expectSameSegments(actual, expected);
        }
    }
}

TEST(TimeSignatureChangesTest, AnImportReplacesALoadedMapWithAnchors) {
    auto context = newTimeContext();
    setTimeZones(*context, {{0.0, 60.0}, {60.0, 120.0}});
    {
        Attributes stored;
        auto signatures = adopt(new TimeSignatureMap);
        Attributes segments;
        for (auto [start, numerator, anchor] : {std::tuple{0.0, 4, 0}, {36.0, 3, 0}, {120.0, 5, 1}}) {
            auto segment = adopt(new TimeSignatureMapSegment(start));
            segment->numerator = numerator;
            segment->denominator = 4;
            segment->anchor = anchor != 0;
            segments.queueObject(CString(), segment.detach(), IAttributeList::kTakeOver);
        }
        ASSERT_TRUE(signatures->load(Storage(&segments)));
        stored.setObject("timeSignatureMap", signatures.get(), IAttributeList::kShare);
        ASSERT_TRUE(context->load(Storage(&stored)));
        ASSERT_TRUE(context->getTimeSignatureMap().getSegment(2).anchor);
    }
    const std::vector<Change> changes = series(50, 4, true, 7);
    TimeSignatureMap expected;
    expected.beginEdit();
    expected.reset();
    applyOneByOne(expected, changes);
    expected.endEdit();
    Attributes message;
    for (const Change& change : changes)
        message.queueObject("timeSignatureMap", signatureEntry(change), IAttributeList::kTakeOver);
    ASSERT_TRUE(context->importTimeContext(message));
    expectSameSegments(context->getTimeSignatureMap(), expected);
}

// What a caller computed from the list holds while the revision stays: every list put in place
// and every copy has a number no other state of any map had; reading or a cancelled edit keeps it.
TEST(TimeSignatureChangesTest, TheRevisionChangesWithTheListInPlaceOnly) {
    TimeSignatureMap map;
    std::vector<uint64> seen{map.getRevision()};
    uint64 mapRevision = map.getRevision();
    auto expectNew = [&](const char* what, uint64 revision) {
        for (uint64 earlier : seen)
            EXPECT_NE(revision, earlier) << what;
        seen.push_back(revision);
    };
    auto expectMapNew = [&](const char* what) {
        expectNew(what, map.getRevision());
        mapRevision = map.getRevision();
    };
    auto expectKept = [&](const char* what) { EXPECT_EQ(map.getRevision(), mapRevision) << what; };

    map.getSegmentAt(5.0);
    map.beginEdit();
    map.setTimeSignature(8.0, 3, 4);
    expectKept("an edit not yet in place");
    map.endEdit(true);
    expectKept("a cancelled edit");
    map.beginEdit();
    map.setTimeSignature(8.0, 3, 4);
    map.endEdit();
    expectMapNew("an edit put in place");
    map.endEdit();
    expectKept("an end without a begin");
    const TimeSignatureMap copy(map);
    expectNew("a copy", copy.getRevision());
    expectKept("the copied map");
    Attributes stored;
    ASSERT_TRUE(map.save(Storage(&stored)));
    ASSERT_TRUE(map.load(Storage(&stored)));
    expectMapNew("a load");
    expectNew("another map", TimeSignatureMap().getRevision());
}

// A cancelled edit leaves nothing behind that a later end (without a begin) puts in place.
TEST(TimeSignatureChangesTest, ACancelledEditStaysCancelled) {
    TimeSignatureMap map;
    map.beginEdit();
    map.setTimeSignature(8.0, 3, 4);
    map.endEdit(true);
    const uint64 revision = map.getRevision();
    map.endEdit();
    EXPECT_EQ(map.countSegments(), 1);
    EXPECT_EQ(map.getSegmentAt(10.0).numerator, 4);
    EXPECT_EQ(map.getRevision(), revision);
}

}  // namespace signature_changes_test
