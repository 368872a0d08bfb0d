/*
 * Checks how a media time splits into display fields (clock parts, a sample count, bar and beat
 * parts, frame labels) and joins back from them. A shared table helper runs both directions: it
 * splits a value, compares the fields, then joins those fields with a separate sign into a time
 * that held another value. The sign travels apart because the clock, musical and frame fields
 * describe the magnitude. Further tests cover what a table of round trips can't: drop-frame
 * labels, field ranges and clamping, times without the context they need, and values far outside
 * the integer ranges.
 */
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/timefields.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

using namespace Quorix;

namespace {

using namespace TimeFormats;

// MediaTime receives the bare pointer, so a test keeps the returned AutoPtr in a local while its
// times are in use. The cases below rely on the defaults of such a context: 4/4, 120 quarters per
// minute and 25 frames per second.
AutoPtr<MediaTimeContext> newContext(FrameType frameType = kDefaultFrameType) {
    auto context = AutoPtr<MediaTimeContext>::adopt(new MediaTimeContext);
    context->setFrameType(frameType);
    return context;
}

std::vector<int32> split(const MediaTime& time, bool showTenths = false) {
    // No case expects -7, so a field that is counted but not written shows up in the comparison.
    int32 fields[kMaxTimeFields] = {-7, -7, -7, -7, -7};
    const int32 count = splitMediaTime(TimeFieldOptions{showTenths}, time, fields);
    // A count of zero or less gives an empty vector; a negative one used directly would put the
    // end of the range before its start.
    return std::vector<int32>(fields, fields + (count > 0 ? count : 0));
}

// A time given as its magnitude's fields and a sign.
struct FieldCase {
    double value;
    // The length matters too: it is the field count that the split and the join must report, 1 for
    // samples, 4 for the other formats and 5 for frames with tenths.
    std::vector<int32> fields;
    int32 sign;
};

// Splitting gives the fields; joining them with the sign gives the value back.
void expectRoundTrips(MediaTimeContext* context, TimeFormat format, std::initializer_list<FieldCase> cases,
                      bool showTenths = false, double tolerance = 0.0) {
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << format << ", value " << c.value);
        const MediaTime time(context, format, c.value);
        EXPECT_EQ(split(time, showTenths), c.fields);
        // Fields past those of the case stay 0, so the join gets a full array whatever the format.
        int32 fields[kMaxTimeFields] = {};
        std::copy(c.fields.begin(), c.fields.end(), fields);
        // Starts away from the values in the tables, so a join that writes nothing fails the check
        // on the time.
        MediaTime joined(context, format, 12345.0);
        EXPECT_EQ(joinMediaTime(TimeFieldOptions{showTenths}, joined, fields, c.sign), int32(c.fields.size()));
        EXPECT_NEAR(joined.getTime(), c.value, tolerance);
        EXPECT_EQ(joined.getFormat(), format);
        EXPECT_EQ(joined.getContext(), context);
    }
}

TEST(TimeFieldsTest, SecondsRoundTrip) {
    auto context = newContext();
    // 3723.5 is 1 * 3600 + 2 * 60 + 3 seconds and 500 milliseconds. For -3723.004 the fields are
    // those of 3723.004 and only the sign is -1. The tolerance is there because a sum with
    // milliseconds need not hit the same double as the literal.
    expectRoundTrips(context.get(), kSeconds,
                     {
                         {0.0, {0, 0, 0, 0}, 1},
                         {3723.5, {1, 2, 3, 500}, 1},
                         {59.999, {0, 0, 59, 999}, 1},
                         {86399.999, {23, 59, 59, 999}, 1},
                         {-1.5, {0, 0, 1, 500}, -1},
                         {-3723.004, {1, 2, 3, 4}, -1},
                     },
                     false, 1e-9);
    // Without a context as well: seconds need none.
    expectRoundTrips(nullptr, kSeconds, {{61.25, {0, 1, 1, 250}, 1}}, false, 1e-9);
}

TEST(TimeFieldsTest, SamplesRoundTrip) {
    auto context = newContext();
    expectRoundTrips(context.get(), kSamples,
                     {{0.0, {0}, 1}, {44100.0, {44100}, 1}, {2147483647.0, {2147483647}, 1}});
    // A sample count is a single field that carries its own sign when split, so a negative count
    // does not fit the table above, whose fields are magnitudes.
    EXPECT_EQ(split(MediaTime(context.get(), kSamples, -44100.4)), std::vector<int32>{-44100}) << "sign kept";
    EXPECT_EQ(split(MediaTime(context.get(), kSamples, 10.5)), std::vector<int32>{11}) << "half away from zero";
    int32 fields[kMaxTimeFields] = {44100};
    MediaTime time(context.get(), kSamples, 0.0);
    // Joining takes the sign from its argument: the field stays 44100 and -1 makes the time
    // -44100.
    joinMediaTime(TimeFieldOptions{}, time, fields, -1);
    EXPECT_EQ(time.getTime(), -44100.0);
}

TEST(TimeFieldsTest, MusicalRoundTrip) {
    auto context = newContext();
    // In 4/4 a bar is 4 quarters, a sixteenth 0.25 and a hundredth of it 0.0025. For 5.51, bar 2
    // starts at 4, beat 2 at 5 and the third sixteenth at 5.5; the remaining 0.01 is 4 hundredths.
    // Bars, beats and sixteenths count from 1, so -0.5 splits as 0.5 does, into 1, 1, 3, 0.
    expectRoundTrips(context.get(), kMusical,
                     {
                         {0.0, {1, 1, 1, 0}, 1},
                         {4.0, {2, 1, 1, 0}, 1},
                         {4.25, {2, 1, 2, 0}, 1},
                         {5.51, {2, 2, 3, 4}, 1},
                         {399.0, {100, 4, 1, 0}, 1},
                         {-0.5, {1, 1, 3, 0}, -1},
                         {-4.75, {2, 1, 4, 0}, -1},
                     },
                     false, 1e-9);
    // A position kept in seconds shows its musical fields through the context.
    const MediaTime seconds(context.get(), kSeconds, 2.0);
    // 2 seconds at 120 quarters per minute are 4 quarters, the start of bar 2.
    EXPECT_EQ(split(MediaTime(context.get(), kMusical, seconds.getMusical())), (std::vector<int32>{2, 1, 1, 0}));
    MediaTime position(context.get(), kSeconds, 0.0);
    const int32 fields[kMaxTimeFields] = {3, 1, 1, 0};
    MediaTime musical(context.get(), kMusical, 0.0);
    joinMediaTime(TimeFieldOptions{}, musical, fields, 1);
    // The assignment converts into the format of the target: bar 3 starts at 8 quarters, which
    // position holds as 4 seconds.
    position.assign(musical);
    EXPECT_DOUBLE_EQ(position.getTime(), 4.0) << "bar 3 at 120 quarters per minute";
}

TEST(TimeFieldsTest, FramesRoundTrip) {
    auto at25 = newContext(1);
    // At 25 frames per second, 1512 is 60 * 25 + 12, hence one minute and frame 12.
    expectRoundTrips(at25.get(), kFrames,
                     {{0.0, {0, 0, 0, 0}, 1}, {12.0, {0, 0, 0, 12}, 1}, {1512.0, {0, 1, 0, 12}, 1},
                      {-1512.0, {0, 1, 0, 12}, -1}});
    auto at30Drop = newContext(3);
    // Labels 0 and 1 are skipped at each minute except every tenth, so frame 1800 is labelled 2 in
    // minute 1. Ten minutes thus hold 18000 - 9 * 2 = 17982 frames, and an hour 6 * 17982 =
    // 107892.
    expectRoundTrips(at30Drop.get(), kFrames,
                     {{1799.0, {0, 0, 59, 29}, 1}, {1800.0, {0, 1, 0, 2}, 1}, {17982.0, {0, 10, 0, 0}, 1},
                      {17981.0, {0, 9, 59, 29}, 1}, {107892.0, {1, 0, 0, 0}, 1}});
    // 59.94 drop prints its separator but drops no labels.
    auto at5994Drop = newContext(10);
    // 1800 frames at 60 labels per second are exactly 30 seconds.
    expectRoundTrips(at5994Drop.get(), kFrames, {{1800.0, {0, 0, 30, 0}, 1}});
    // Tenths of a frame, rounded as a whole so that they carry.
    expectRoundTrips(at25.get(), kFrames, {{12.3, {0, 0, 0, 12, 3}, 1}, {-25.5, {0, 0, 1, 0, 5}, -1}}, true, 1e-9);
    // 12.96 becomes 130 tenths, so the frame goes up to 13 and the tenth is 0. Rounding the tenths
    // by themselves would give 10, which is no valid field.
    EXPECT_EQ(split(MediaTime(at25.get(), kFrames, 12.96), true), (std::vector<int32>{0, 0, 0, 13, 0}));
    // Here the carry runs one field further: 250 tenths are 25 frames, a whole second.
    EXPECT_EQ(split(MediaTime(at25.get(), kFrames, 24.96), true), (std::vector<int32>{0, 0, 1, 0, 0}));
}

TEST(TimeFieldsTest, SkippedDropFrameLabelsJoinToTheNextShownFrame) {
    auto context = newContext(5);
    // Labels 0 and 1 do not exist at the start of minute 1, yet a user can enter them; they join
    // to the same frame as label 2.
    for (int32 label : {0, 1, 2}) {
        SCOPED_TRACE(label);
        const int32 fields[kMaxTimeFields] = {0, 1, 0, label};
        MediaTime time(context.get(), kFrames, 0.0);
        joinMediaTime(TimeFieldOptions{}, time, fields, 1);
        EXPECT_EQ(time.getTime(), 1800.0);
    }
    // Every frame of the first hour has its own label and comes back from it.
    for (int64 frames = 0; frames < 107892; frames++) {
        // A label is a plain number at 30 per second, as if nothing were skipped: frame 1800 has
        // label 1802. Hence label / 1800 is the minute and label % 1800 the place within it.
        const int64 label = toDropFrameLabel(frames);
        ASSERT_EQ(fromDropFrameLabel(label), frames);
        if (label / 1800 % 10 != 0) {
            ASSERT_GE(label % 1800, 2) << "labels 0 and 1 are skipped, frame " << frames;
        }
    }
    // Negative frames mirror the positive ones, so the skipped labels are counted from zero
    // outwards.
    EXPECT_EQ(toDropFrameLabel(-1800), -1802);
    EXPECT_EQ(fromDropFrameLabel(-1802), -1800);
}

TEST(TimeFieldsTest, FieldRanges) {
    // Frame type 0 runs at 24 frames per second, which makes 23 the largest frame field.
    auto context = newContext(0);
    struct Case {
        const char* what;
        MediaTime time;
        bool showTenths;
        std::vector<int32> minimum;
        std::vector<int32> maximum;
    } cases[] = {
        {"seconds", MediaTime(context.get(), kSeconds, 0.0), false, {0, 0, 0, 0}, {23, 59, 59, 999}},
        {"samples", MediaTime(context.get(), kSamples, 0.0), false, {0}, {INT32_MAX}},
        {"musical 4/4", MediaTime(context.get(), kMusical, 0.0), false, {1, 1, 1, 0}, {INT32_MAX, 4, 4, 99}},
        {"frames at 24", MediaTime(context.get(), kFrames, 0.0), false, {0, 0, 0, 0}, {23, 59, 59, 23}},
        {"frames with tenths", MediaTime(context.get(), kFrames, 0.0), true, {0, 0, 0, 0, 0}, {23, 59, 59, 23, 9}},
        {"unknown format", MediaTime(context.get(), 9, 0.0), false, {}, {}},
        {"musical without context", MediaTime(nullptr, kMusical, 0.0), false, {}, {}},
        {"frames without context", MediaTime(nullptr, kFrames, 0.0), false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32 minimum[kMaxTimeFields] = {};
        int32 maximum[kMaxTimeFields] = {};
        const int32 count = getTimeFieldRanges(TimeFieldOptions{c.showTenths}, c.time, minimum, maximum);
        // Where the ranges are undefined the count is 0 and both vectors are empty.
        EXPECT_EQ(std::vector<int32>(minimum, minimum + count), c.minimum);
        EXPECT_EQ(std::vector<int32>(maximum, maximum + count), c.maximum);
    }

    TimeSignatureMap& map = context->getTimeSignatureMap();
    // Changes go to a working list; the ranges see the new signature once endEdit puts it in
    // place.
    map.beginEdit();
    map.setTimeSignature(0.0, 6, 8);
    map.endEdit();
    int32 minimum[kMaxTimeFields] = {};
    int32 maximum[kMaxTimeFields] = {};
    ASSERT_EQ(getTimeFieldRanges(TimeFieldOptions{}, MediaTime(context.get(), kMusical, 0.0), minimum, maximum), 4);
    // In 6/8 a beat is an eighth note, so a bar has 6 beats and a beat only 2 sixteenths.
    EXPECT_EQ(std::vector<int32>(maximum, maximum + 4), (std::vector<int32>{INT32_MAX, 6, 2, 99}));
}

TEST(TimeFieldsTest, JoiningClampsFieldsIntoTheirRanges) {
    auto context = newContext();
    // Each field is clamped by itself, without carrying into the next: 30 hours become 23, which
    // is 82800 seconds. Beat 9 becomes 4, at 3 quarters. Hundredths of 500 become 99, which is 99
    // * 0.0025 = 0.2475. Frame 80 becomes 24, so one second and 24 frames are 49.
    struct Case {
        const char* what;
        TimeFormat format;
        std::vector<int32> fields;
        int32 sign;
        double expected;
    } cases[] = {
        {"hours beyond 23", kSeconds, {30, 0, 0, 0}, 1, 82800.0},
        {"every field too large", kSeconds, {99, 99, 99, 9999}, 1, 86399.999},
        {"negative fields", kSeconds, {-1, -1, -1, -1}, 1, 0.0},
        {"a sign other than -1 counts as positive", kSeconds, {0, 0, 1, 0}, 0, 1.0},
        {"any negative sign counts as -1", kSeconds, {0, 0, 1, 0}, -5, -1.0},
        {"negative samples", kSamples, {-10}, 1, 0.0},
        {"bar 0 joins as bar 1", kMusical, {0, 1, 1, 0}, 1, 0.0},
        {"beat beyond the bar", kMusical, {1, 9, 1, 0}, 1, 3.0},
        {"sixteenth and hundredths beyond the beat", kMusical, {1, 1, 9, 500}, 1, 0.75 + 0.2475},
        {"frames beyond the rate", kFrames, {0, 0, 1, 80}, 1, 49.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32 fields[kMaxTimeFields] = {};
        std::copy(c.fields.begin(), c.fields.end(), fields);
        // Starts negative, which shows that neither the old value nor its sign enters the result.
        MediaTime time(context.get(), c.format, -3.0);
        joinMediaTime(TimeFieldOptions{}, time, fields, c.sign);
        EXPECT_NEAR(time.getTime(), c.expected, 1e-9);
    }
}

TEST(TimeFieldsTest, TimesThatNeedAContextAndUnknownFormats) {
    // Valid input for both formats that would not join to 5, so a write to the time would be
    // noticed.
    int32 fields[kMaxTimeFields] = {2, 1, 1, 0, 0};
    for (TimeFormat format : {kMusical, kFrames}) {
        SCOPED_TRACE(format);
        MediaTime time(nullptr, format, 5.0);
        EXPECT_EQ(split(time), std::vector<int32>{});
        // Without a context the join reports no fields and leaves the time alone.
        EXPECT_EQ(joinMediaTime(TimeFieldOptions{}, time, fields, 1), 0);
        EXPECT_EQ(time.getTime(), 5.0);
    }
    auto context = newContext();
    MediaTime unknown(context.get(), 8, 5.0);
    int32 untouched[kMaxTimeFields] = {-7, -7, -7, -7, -7};
    // An unknown format reports one field but writes none, so a count of 1 does not prove that the
    // field was filled. The join below likewise reports 1 and keeps the time.
    EXPECT_EQ(splitMediaTime(TimeFieldOptions{}, unknown, untouched), 1);
    EXPECT_EQ(untouched[0], -7);
    EXPECT_EQ(joinMediaTime(TimeFieldOptions{}, unknown, fields, 1), 1);
    EXPECT_EQ(unknown.getTime(), 5.0);
}

// Times from outside (a host, a file) may be anything: the fields stay defined.
TEST(TimeFieldsTest, ExtremeTimesSplitIntoBoundedFields) {
    auto context = newContext(3);
    // 9.3e18 lies just above the 64-bit integer range. The last value, read as seconds, is
    // 2147483648 hours, one more than a 32-bit field can hold.
    const double values[] = {1e300, -1e300, INFINITY, -INFINITY, NAN, 9.3e18, 2147483648.0 * 3600.0};
    for (TimeFormat format : {kSeconds, kSamples, kMusical, kFrames}) {
        for (double value : values) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", value " << value);
            const std::vector<int32> fields = split(MediaTime(context.get(), format, value), format == kFrames);
            ASSERT_FALSE(fields.empty());
            // Hours wrap below 24 and frames stay below the 30 of this frame type, however large
            // the time is.
            if (format == kFrames) {
                EXPECT_LT(fields[0], 24);
                EXPECT_LT(fields[3], 30);
            }
            // NaN has no position in a bar, so for it the test asks only that there are fields.
            if (format == kMusical && !std::isnan(value)) {
                EXPECT_GE(fields[1], 1);
                EXPECT_LE(fields[3], 99);
            }
        }
    }
}

}  // namespace
