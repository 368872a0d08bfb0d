// Time texts: every format and style printed and read back, and the reasons a text does not read.
#include "music_time.h"

#include "quorix/music/timefields.h"
#include "quorix/storage/configuration.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

using namespace TimeFormats;
using namespace TimeTextStyle;

// One value and its text in three styles. Padded gives fields a fixed width; plain shortens the
// leading hours or bar but leaves samples and frames as padded. Compact leaves out parts that say
// nothing: leading zero parts of clock times, trailing parts of musical ones that are at their
// first value.
struct FormatCase {
    double value;
    const char* padded;
    const char* plain;
    const char* compact;
};

// Compares whole strings, so separators, padding and the place of the minus sign are checked along
// with the numbers.
void expectTexts(MediaTimeContext& context, TimeFormat format, std::initializer_list<FormatCase> cases) {
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << format << ", value " << c.value);
        const MediaTime time(&context, format, c.value);
        EXPECT_EQ(formatTime(time, kPadded), c.padded);
        EXPECT_EQ(formatTime(time, kPlain), c.plain);
        EXPECT_EQ(formatTime(time, kCompact), c.compact);
        EXPECT_EQ(formatTime(time, 7), c.padded) << "other styles print padded";
    }
}

// Reads text into a time of the format that starts at 12345 (so that a text that reads
// nothing shows).
double parsed(MediaTimeContext& context, TimeFormat format, const char* text, bool expectRead = true) {
    MediaTime time(&context, format, 12345.0);
    TimeTextError error;
    // The return value and the error must agree: the code is kNone exactly when the text was read.
    EXPECT_EQ(context.parse(time, String::fromASCII(text), &error), expectRead) << text;
    EXPECT_EQ(error.code == TimeTextError::kNone, expectRead) << text;
    // Reading changes only the value; the time keeps its format and context whether or not the
    // text reads.
    EXPECT_EQ(time.getFormat(), format);
    EXPECT_EQ(time.getContext(), &context);
    return time.getTime();
}

TEST(TimeTextTest, Seconds) {
    auto context = newTimeContext();
    // Compact drops zero hours and minutes and trailing zeros of the fraction, so 61.013 gives
    // 1:01.013 and 3723.5 ends in .5. A zero time becomes an empty text. 360001 seconds are 100
    // hours and 1 second, of which only the second remains.
    expectTexts(*context, kSeconds,
                {
                    {3723.5, "01:02:03.500", "1:02:03.500", "1:02:03.5"},
                    {0.25, "00:00:00.250", "0:00:00.250", "0.25"},
                    {61.013, "00:01:01.013", "0:01:01.013", "1:01.013"},
                    {7.0, "00:00:07.000", "0:00:07.000", "7"},
                    {-1.5, "-00:00:01.500", "-0:00:01.500", "-1.5"},
                    {0.0, "00:00:00.000", "0:00:00.000", ""},
                    {360001.0, "00:00:01.000", "0:00:01.000", "1"},  // hours wrap at 100
                });
    // Hours are not limited below the wrap; without a context there is no wrap.
    EXPECT_EQ(formatTime(MediaTime(context.get(), kSeconds, 3600.0 * 99)), "99:00:00.000");
    String text;
    // The context does the formatting here, but the time carries none. The wrap follows the
    // context of the time, so 100 hours are printed in full.
    context->format(text, MediaTime(nullptr, kSeconds, 360001.0), kPadded);
    EXPECT_EQ(toUTF8(text), "100:00:01.000");

    // Numbers fill the fields from the left, so a lone 90 means 90 hours, or 324000 seconds, and
    // 1:30 means 5400 seconds.
    EXPECT_DOUBLE_EQ(parsed(*context, kSeconds, "01:02:03.500"), 3723.5);
    EXPECT_DOUBLE_EQ(parsed(*context, kSeconds, "1:30"), 5400.0) << "the first number is always hours";
    EXPECT_DOUBLE_EQ(parsed(*context, kSeconds, "90"), 324000.0);
    // The last field counts milliseconds: .5 adds 0.005 seconds, not half a second. Leading blanks
    // and text after the last field are ignored.
    EXPECT_DOUBLE_EQ(parsed(*context, kSeconds, " 1:02:03.5 and more"), 3723.005) << "fields of their width";
    EXPECT_DOUBLE_EQ(parsed(*context, kSeconds, "-1:00"), -3600.0);
}

TEST(TimeTextTest, SecondsShowTheirOffsetAsZeroWhenCompact) {
    auto context = newTimeContext();
    // The registry is one shared instance, so the option would stay on for later tests. The
    // destructor turns it off at the end of the scope, also when an ASSERT returns early.
    struct OptionOff {
        ~OptionOff() { Registry::instance().setValue("Media.TimeOffsetDisplayed", "Seconds", Variant(int32(0))); }
    } optionOff;
    Registry::instance().setValue("Media.TimeOffsetDisplayed", "Seconds", Variant(int32(1)));
    const MediaTime zero(context.get(), kSeconds, 0.0);
    // The option alone changes nothing; while the offset is zero, a zero time still prints as an
    // empty compact text.
    EXPECT_EQ(formatTime(zero, kCompact), "") << "no offset";
    ASSERT_TRUE(context->setOffsets(3600.0, 0.0, 0));
    EXPECT_TRUE(context->hasDisplayedOffset(kSeconds));
    // With an offset that is displayed, zero is a meaningful position, so compact prints 0 instead
    // of nothing.
    EXPECT_EQ(formatTime(zero, kCompact), "0");
    EXPECT_EQ(formatTime(zero, kPadded), "00:00:00.000") << "the context itself adds no offset";
}

TEST(TimeTextTest, Samples) {
    auto context = newTimeContext();
    // Padded and plain both fill up to ten digits, and longer counts are not cut. The wrap is in
    // time, not in digits: at 44100 samples per second, 100 hours are 44100 * 360000 samples, so
    // 1e10 stays whole while 44100 * 360001 leaves one second.
    expectTexts(*context, kSamples,
                {
                    {44100.0, "0000044100", "0000044100", "44100"},
                    {10.5, "0000000011", "0000000011", "11"},
                    {-44100.0, "-0000044100", "-0000044100", "-44100"},
                    {1e10, "10000000000", "10000000000", "10000000000"},  // beyond 32 bits
                    {44100.0 * 360001, "0000044100", "0000044100", "44100"},  // hours wrap at 100
                });
    // Without a context: no wrap, and a count beyond 64 bits saturates.
    String text;
    context->format(text, MediaTime(nullptr, kSamples, 1e300), kCompact);
    EXPECT_EQ(toUTF8(text), "9223372036854775807");
    EXPECT_DOUBLE_EQ(parsed(*context, kSamples, "0000044100"), 44100.0);
    EXPECT_DOUBLE_EQ(parsed(*context, kSamples, "-12"), -12.0);
    // The text has eleven digits; the last one is ignored, which leaves 4410000000.
    EXPECT_DOUBLE_EQ(parsed(*context, kSamples, "44100000000"), 4410000000.0) << "ten characters at most";
}

TEST(TimeTextTest, Musical) {
    auto context = newTimeContext();
    // For 17.5175 in 4/4, bar 5 starts at 16, beat 2 at 17 and sixteenth 3 at 17.5; the remaining
    // 0.0175 is 7 hundredths of a sixteenth. Compact stops after the last part that differs from
    // its first value, but hundredths keep two digits: .07, not .7.
    expectTexts(*context, kMusical,
                {
                    {16.0, "0005.01.01.00", "5.01.01.00", "5"},
                    {17.0, "0005.02.01.00", "5.02.01.00", "5.2"},
                    {17.5, "0005.02.03.00", "5.02.03.00", "5.2.3"},
                    {17.5175, "0005.02.03.07", "5.02.03.07", "5.2.3.07"},
                    {0.0, "0001.01.01.00", "1.01.01.00", "1"},
                    {-0.5, "-0001.01.03.00", "-1.01.03.00", "-1.1.3"},
                });
    EXPECT_DOUBLE_EQ(parsed(*context, kMusical, "5.2.3.07"), 17.5175);
    EXPECT_DOUBLE_EQ(parsed(*context, kMusical, "0005.01.01.00"), 16.0);
    EXPECT_DOUBLE_EQ(parsed(*context, kMusical, "3"), 8.0) << "fields not read keep 1.1.0";
    // Reading stops at the first part that is no number and keeps what came before: bar 3 starts
    // at 8 and beat 4 adds 3 quarters.
    EXPECT_DOUBLE_EQ(parsed(*context, kMusical, "3.4.x"), 11.0);

    // In 6/8 a beat is an eighth note.
    setSignatures(*context, {{0.0, 6, 8}});
    // A bar of 6/8 is 3 quarters long. Of the remaining 0.75, beat 2 takes 0.5 and the second
    // sixteenth 0.25.
    EXPECT_EQ(formatTime(MediaTime(context.get(), kMusical, 3.75)), "0002.02.02.00");
    EXPECT_DOUBLE_EQ(parsed(*context, kMusical, "2.2.2"), 3.75);

    // Bars far beyond the 32-bit range print as the largest bar, not undefined numbers.
    EXPECT_EQ(formatTime(MediaTime(context.get(), kMusical, 1e300), kPlain).substr(0, 11), "2147483647.");
    // A bar number too long for its type must still give a finite time; which one is left open
    // here.
    EXPECT_TRUE(std::isfinite(parsed(*context, kMusical, "99999999999999999999999.99")));
}

TEST(TimeTextTest, Frames) {
    auto context = newTimeContext();
    // At 25 frames per second, compact drops leading zero parts and also a zero frame part. So
    // 01:00:12 is minutes, seconds and frames, while 01:00:00 for 90000 frames is hours, minutes
    // and seconds: the shape alone does not tell which fields are present.
    expectTexts(*context, kFrames,
                {
                    {1512.0, "00:01:00:12", "00:01:00:12", "01:00:12"},
                    {12.0, "00:00:00:12", "00:00:00:12", ":12"},
                    {25.0 * 3600, "01:00:00:00", "01:00:00:00", "01:00:00"},
                    {0.0, "00:00:00:00", "00:00:00:00", ""},
                });
    EXPECT_DOUBLE_EQ(parsed(*context, kFrames, "00:01:00:12"), 1512.0);

    context->setFrameType(3);  // 30 drop frame
    // The semicolon marks drop frame. Frame 1800 carries label 2 because labels 0 and 1 are
    // skipped in minute 1; minute 10 skips none, so frame 17982 has label 0 and compact omits it.
    expectTexts(*context, kFrames,
                {
                    {1800.0, "00:01:00;02", "00:01:00;02", "01:00;02"},
                    {17982.0, "00:10:00;00", "00:10:00;00", "10:00"},
                });
    EXPECT_DOUBLE_EQ(parsed(*context, kFrames, "00:01:00;02"), 1800.0);
    EXPECT_DOUBLE_EQ(parsed(*context, kFrames, "00:10:00;00"), 17982.0);

    context->setFrameType(10);  // 59.94 drop frame: the separator, but no labels dropped
    // 3600 frames at 60 per second are one minute, and label 00 is shown there although skipping
    // would have passed over it.
    EXPECT_EQ(formatTime(MediaTime(context.get(), kFrames, 3600.0)), "00:01:00;00");
}

TEST(TimeTextTest, TextsThatDoNotReadTellWhy) {
    auto context = newTimeContext();
    struct Case {
        const char* name;
        MediaTime time;
        const char* text;
        TimeTextError::Code code;
        // Index into the text where a number was expected. Blanks are passed first, so "  abc"
        // reports 2, whereas a sign without digits reports 0, the place of the sign.
        int32 position;
        // A failed read keeps the old 5, except for frames: with a context, a text without a
        // number sets them to 0. Without a context, frames keep their value too.
        double after;  // the time's value afterwards
    };
    const Case cases[] = {
        {"empty", MediaTime(context.get(), kSeconds, 5.0), "", TimeTextError::kEmptyText, 0, 5.0},
        {"letters", MediaTime(context.get(), kSeconds, 5.0), "  abc", TimeTextError::kNoNumber, 2, 5.0},
        {"a sign alone", MediaTime(context.get(), kSamples, 5.0), "-", TimeTextError::kNoNumber, 0, 5.0},
        {"musical", MediaTime(context.get(), kMusical, 5.0), ".1.1", TimeTextError::kNoNumber, 0, 5.0},
        {"frames set 0", MediaTime(context.get(), kFrames, 5.0), "x", TimeTextError::kNoNumber, 0, 0.0},
        {"musical without context", MediaTime(nullptr, kMusical, 5.0), "1.1.1.0", TimeTextError::kNoContext, 0, 5.0},
        {"frames without context", MediaTime(nullptr, kFrames, 5.0), "00:00:01:00", TimeTextError::kNoContext, 0, 5.0},
        {"unknown format", MediaTime(context.get(), 9, 5.0), "12", TimeTextError::kUnknownFormat, 0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing writes to the time, so it works on a copy and the const case stays as given.
        MediaTime time = c.time;
        TimeTextError error;
        EXPECT_FALSE(context->parse(time, String::fromASCII(c.text), &error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.position, c.position);
        EXPECT_EQ(time.getTime(), c.after);
    }
}

TEST(TimeTextTest, MusicalPositionTexts) {
    struct Case {
        // Bar, beat, sixteenth and hundredths, then a sign. The sign is not part of these texts:
        // the case with -1 prints without a minus.
        MusicalPosition position;
        const char* padded;
        const char* plain;
        const char* compact;
    } cases[] = {
        {{5, 1, 1, 0, 1}, "0005.01.01.00", "5.01.01.00", "5"},
        {{5, 2, 1, 0, 1}, "0005.02.01.00", "5.02.01.00", "5.2"},
        {{5, 2, 3, 0, 1}, "0005.02.03.00", "5.02.03.00", "5.2.3"},
        {{5, 2, 3, 7, -1}, "0005.02.03.07", "5.02.03.07", "5.2.3.07"},
        {{12345, 1, 1, 0, 1}, "12345.01.01.00", "12345.01.01.00", "12345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.padded);
        for (auto [style, expected] : {std::pair{kPadded, c.padded}, {kPlain, c.plain}, {kCompact, c.compact}}) {
            // The text starts non-empty to show that the function appends and keeps what is there;
            // reading then skips these three characters.
            MutableCString text("at ");
            appendMusicalPositionText(c.position, text, style);
            EXPECT_EQ(std::string(text.text()), std::string("at ") + expected);
            // The nines differ from the cases, so a field that was not read can't pass as one that
            // was.
            MusicalPosition read{9, 9, 9, 9, 1};
            EXPECT_TRUE(scanMusicalPositionText(read, CString(text.text() + 3)));
            EXPECT_EQ(read.bar, c.position.bar);
            // Compact may leave out beat and hundredths, and fields not in the text would still
            // hold 9.
            if (style != kCompact) {
                EXPECT_EQ(read.beat, c.position.beat);
                EXPECT_EQ(read.remainder, c.position.remainder);
            }
        }
    }
    MusicalPosition kept{2, 3, 4, 5, 1};
    // A text that does not start with a number fails and leaves the bar as it was, even though a
    // number follows the dot.
    EXPECT_FALSE(scanMusicalPositionText(kept, CString("x.1")));
    EXPECT_EQ(kept.bar, 2);
    // Scanning knows no time signature, so beat 8 is taken as it stands; no limit of a bar is
    // applied.
    EXPECT_TRUE(scanMusicalPositionText(kept, CString("7.8")));
    EXPECT_EQ(kept.bar, 7);
    EXPECT_EQ(kept.beat, 8);
    EXPECT_EQ(kept.sixteenth, 4) << "fields not read keep their values";
}

}  // namespace
