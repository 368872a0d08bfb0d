// Time values relative to the time zone that holds them, the zone and key maps of the context,
// and the displayed offsets that only a zone at 0 shows.
#include "music_time.h"

#include "quorix/storage/configuration.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

using namespace TimeFormats;

// The lookup walks the zones from the last to the first and stops at one whose start the time has
// reached. A zone's end plays no part in that choice, and a time before every start falls back to
// the first entry.
TEST(TimeZoneMapTest, Lookups) {
    auto context = newTimeContext();
    TimeZoneInfo info;
    EXPECT_FALSE(context->getTimeZone(10.0, info)) << "no zones";
    setTimeZones(*context, {{0.0, 60.0}, {60.0, 120.0}});
    const TimeZoneMap& map = context->getTimeZoneMap();
    struct Case {
        double seconds;
        double expectedStart;
    } cases[] = {{90.0, 60.0}, {500.0, 60.0}, {-1.0, 0.0}, {59.999, 0.0}, {60.0, 60.0}, {std::nan(""), 0.0}};
    // 500 lies past the last end at 120 and still gets the zone from 60, and 60.0 belongs to the
    // zone it starts. NaN fails the comparison with each start, so it ends at the first entry, as
    // -1 does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ASSERT_NE(map.findZone(c.seconds), nullptr);
        EXPECT_EQ(map.findZone(c.seconds)->start, c.expectedStart);
    }
    ASSERT_TRUE(context->getTimeZone(70.0, info));
    EXPECT_EQ(info.start, 60.0);
    EXPECT_EQ(info.end, 120.0);
    // The window reaches 360000 s beyond the zone's start, 60 + 360000, and does not stop at the
    // zone's end of 120.
    EXPECT_EQ(info.windowEnd, 360060.0);

    // Zones in their stored order, not sorted: the search runs from the last.
    setTimeZones(*context, {{60.0, 120.0}, {0.0, 60.0}});
    // 90 lies past both starts, so the entry tested first wins: the last one, which starts at 0.
    EXPECT_EQ(map.findZone(90.0)->start, 0.0);

    auto iterator = context->newTimeZoneIterator();
    std::vector<double> starts;
    while (iterator->next(info))
        starts.push_back(info.start);
    EXPECT_EQ(starts, (std::vector<double>{60.0, 0.0}));
}

TEST(KeySignatureMapTest, Lookups) {
    auto context = newTimeContext();
    KeySignatureMap& map = context->getKeySignatureMap();
    ASSERT_EQ(map.countEntries(), 1);
    EXPECT_TRUE(map.getEntry(0).anchor);
    EXPECT_EQ(context->getKeySignature(100.0).scale, KeyScale::kNone);
    // An entry takes effect at its own position, so 8.0 reads the new key while 7.99 still reads
    // the initial one. Positions before 0 also get the initial entry, and 1e9 stays with the last.
    map.addEntry(KeySignature(1, KeyScale::kMajor), 8.0, false);
    struct Case {
        double quarters;
        int32 root;
    } cases[] = {{3.0, 0}, {8.0, 1}, {-5.0, 0}, {1e9, 1}, {7.99, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(context->getKeySignature(c.quarters).root, c.root) << c.quarters;
    KeySignature key;
    double start = -1.0;
    EXPECT_TRUE(context->getKeySignatureSegment(key, start, 1));
    EXPECT_EQ(start, 8.0);
    EXPECT_FALSE(context->getKeySignatureSegment(key, start, 2));
    EXPECT_EQ(start, 8.0) << "untouched";
    map.removeAll();
    EXPECT_TRUE(map.getKeySignatureAt(4.0).anchor) << "an empty map answers the default entry";
}

TEST(RangeListTest, NothingFillsIt) {
    auto context = newTimeContext();
    // A new context has no ranges, so the lookup, the seek and the step all report failure through
    // their result.
    RangeValues values;
    EXPECT_FALSE(context->getRangeAt(1.0, values));
    EXPECT_FALSE(context->newRangeIterator()->seek(0.0));
    RangeList::Entry entry;
    EXPECT_FALSE(context->newRangeIterator()->next(entry));
}

TEST(TimeZoneTest, RangeOfATime) {
    auto context = newTimeContext();
    MediaTimeRange range;
    MediaTimeRange::fromTimeZoneAt(range, MediaTime(context.get(), kSeconds, 70.0));
    EXPECT_EQ(range.start.getTime(), 0.0);
    EXPECT_EQ(range.end.getTime(), 1.7976931348623156e200);
    EXPECT_EQ(range.start.getContext(), context.get());

    setTimeZones(*context, {{0.0, 60.0}, {60.0, 120.0}});
    // Quarter 140 is 70 s at 0.5 s a quarter, which selects the zone from 60. The range comes back
    // in seconds although the time was musical, and its end is the window end, 60 + 360000.
    MediaTimeRange::fromTimeZoneAt(range, MediaTime(context.get(), kMusical, 140.0));  // 70 s
    EXPECT_EQ(range.start.getFormat(), kSeconds);
    EXPECT_EQ(range.start.getTime(), 60.0);
    EXPECT_EQ(range.end.getTime(), 360060.0);
}

TEST(TimeZoneTest, Clamping) {
    auto context = newTimeContext();
    setTimeZones(*context, {{60.0, 120.0}});
    struct Case {
        TimeFormat format;
        double value;
        double expected;
    } cases[] = {
        {kSeconds, 70.0, 70.0}, {kSeconds, 400000.0, 360060.0}, {kMusical, 140.0, 140.0},
        {kSamples, 44100.0 * 70, 44100.0 * 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Clamping uses the zone's window, 60 to 360060 s, rather than its end of 120, so 400000 s
        // is cut back while 70 s passes. Musical and sample values in the window come back in
        // their own unit.
        MediaTime time(context.get(), c.format, c.value);
        EXPECT_EQ(time.clampToTimeZone().getTime(), c.expected);
        EXPECT_EQ(time.getFormat(), c.format);
    }
    // Before the first zone there is none: [0, end).
    MediaTime early(context.get(), kSeconds, 30.0);
    EXPECT_EQ(early.clampToTimeZone().getTime(), 30.0);
    MediaTime negative(context.get(), kSeconds, -5.0);
    EXPECT_EQ(negative.clampToTimeZone().getTime(), 60.0) << "a negative time belongs to the first zone";
}

TEST(TimeZoneTest, AddingLengthsAcrossAZoneStart) {
    auto context = newTimeContext();
    // Quarter 100 falls at 50 s, with 0.5 s a quarter before it. Ten more seconds at 0.25 s add 40
    // quarters, which puts the zone start at quarter 140.
    setTempos(*context, {{100.0, 0.25}});  // from 50 s on
    setTimeZones(*context, {{0.0, 60.0}, {60.0, 120.0}});
    // The zone starts at 60 s = quarter 140, where the tempo is 0.25 s a quarter.
    struct Case {
        const char* name;
        MediaTime time;
        MediaTimeLength length;
        double expected;
    };
    const Case cases[] = {
        {"within the zone", MediaTime(context.get(), kSeconds, 70.0), {kMusical, -8.0}, 68.0},
        {"before the zone start, at its tempo", MediaTime(context.get(), kSeconds, 61.0), {kMusical, -8.0}, 59.0},
        {"musical time, length in seconds", MediaTime(context.get(), kMusical, 144.0), {kSeconds, -2.0}, 136.0},
        {"forwards is the plain add", MediaTime(context.get(), kSeconds, 61.0), {kMusical, 8.0}, 63.0},
        {"same formats", MediaTime(context.get(), kSeconds, 61.0), {kSeconds, -8.0}, 53.0},
        {"neither is musical", MediaTime(context.get(), kSamples, 44100.0 * 61), {kSeconds, -8.0}, 44100.0 * 53},
        {"zone at 0", MediaTime(context.get(), kSeconds, 10.0), {kMusical, -8.0}, 6.0},
        {"samples across", MediaTime(context.get(), kSamples, 44100.0 * 61), {kMusical, -8.0}, 44100.0 * 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaTime time = c.time;
        time.addLength(c.length);
        EXPECT_NEAR(time.getTime(), c.expected, 1e-6);
    }

    // With the zone start's tempo, not the tempo before it: 0.5 s a quarter from 60 s, 0.25
    // before. One second after the start, back 8 quarters: 60 + 1 - 4 = 57.
    setTempos(*context, {{100.0, 0.25}, {140.0, 0.5}});
    // 61 s is quarter 142 here. Going back 8 quarters through the tempo map would reach quarter
    // 134, or 60 - 6 * 0.25 = 58.5 s, so a result of 57 proves that the zone start's tempo also
    // covers the stretch before it.
    MediaTime time(context.get(), kSeconds, 61.0);
    time.addLength({kMusical, -8.0});
    EXPECT_NEAR(time.getTime(), 57.0, 1e-9);
}

TEST(TimeZoneTest, StartBarsAndDisplayedOffsets) {
    auto context = newTimeContext();
    EXPECT_EQ(MediaTime(context.get(), kSeconds, 70.0).getTimeZoneStartBar(), 1) << "no zone";
    setTimeZones(*context, {{0.0, 60.0}, {60.0, 120.0}});
    // At 0.5 s a quarter, 60 s is quarter 120, or 30 full bars of four quarters. Quarter 124 is
    // then one bar into this zone and prints as bar 2.
    EXPECT_EQ(MediaTime(context.get(), kSeconds, 70.0).getTimeZoneStartBar(), 31) << "60 s is bar 31";
    EXPECT_EQ(MediaTime(context.get(), kSeconds, 10.0).getTimeZoneStartBar(), 1);
    // Bars of a musical text count from the zone's start.
    EXPECT_EQ(formatTime(MediaTime(context.get(), kMusical, 124.0)), "0002.01.01.00");

    ASSERT_TRUE(context->setOffsets(3600.0, 10.0, 4));
    // The destructor sets the option back to 0 even when an ASSERT leaves the test early. The
    // registry is a shared instance, so a value left at 1 would still be there for later tests.
    struct Option {
        const char* key;
        ~Option() { Registry::instance().setValue("Media.TimeOffsetDisplayed", key, Variant(int32(0))); }
    } seconds{"Seconds"}, musical{"Musical"}, frames{"Frames"}, samples{"Samples"};
    // Samples is switched on as well, so the false for kSamples below comes from the format and
    // not from its option.
    for (const char* key : {"Seconds", "Musical", "Frames", "Samples"})
        Registry::instance().setValue("Media.TimeOffsetDisplayed", key, Variant(int32(1)));
    EXPECT_TRUE(context->hasDisplayedOffset(kSeconds));
    EXPECT_TRUE(context->hasDisplayedOffset(kMusical));
    EXPECT_TRUE(context->hasDisplayedOffset(kFrames));
    EXPECT_FALSE(context->hasDisplayedOffset(kSamples)) << "samples never show one";
    EXPECT_FALSE(context->hasDisplayedOffset(7));

    const MediaTime inFirst(context.get(), kSeconds, 10.0);
    const MediaTime inSecond(context.get(), kSeconds, 70.0);
    EXPECT_EQ(context->getDisplayedTimeOffset(inFirst), 3600.0);
    EXPECT_EQ(context->getDisplayedFrameOffset(inFirst), 10.0);
    EXPECT_EQ(context->getDisplayedBarOffset(inFirst), 4);
    EXPECT_EQ(context->getDisplayedTimeOffset(inSecond), 0.0) << "a zone that does not start at 0";
    EXPECT_EQ(context->getDisplayedBarOffset(inSecond), 0);

    // The bar offset enters musical positions and their reading, in the first zone only.
    MusicalPosition position;
    context->getMusicalPosition(position, MediaTime(context.get(), kMusical, 4.0));
    EXPECT_EQ(position.bar, 6);
    EXPECT_EQ(formatTime(MediaTime(context.get(), kMusical, 4.0)), "0006.01.01.00");
    MediaTime read(context.get(), kMusical, 0.0);
    ASSERT_TRUE(context->parse(read, String::fromASCII("6.1.1.0")));
    EXPECT_DOUBLE_EQ(read.getTime(), 4.0);

    // Having a displayed offset does not depend on zones being present, so the last check stays
    // true while the offset for a given time drops to 0.
    setTimeZones(*context, {});
    EXPECT_EQ(context->getDisplayedTimeOffset(inFirst), 0.0) << "without zones no offset shows";
    EXPECT_TRUE(context->hasDisplayedOffset(kSeconds));
}

}  // namespace
