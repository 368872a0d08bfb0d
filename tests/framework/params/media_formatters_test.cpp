// The "Media." formatters made by name: their texts both ways, one table per family, their
// registration and the note input interface.
#include "quorix/autoptr.h"
#include "quorix/params/mediaformatters.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Each NaN row below expects the same text as the value 0, for example "0.0 kHz" or "-oo", so a
// value that is no number must not reach the output as such.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// It is used negated, to show that a conversion to an integer saturates before the text is chosen.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The order matters beyond this enum: describe uses the kind as an index into its list of words,
// so a new kind needs a word at the same place there.
enum Kind {
    kPrints,  // value prints as text
    kReads,   // text reads as value (of the same type)
    kFails    // text does not read: the value stays as it was
};

// One row of the tables below. Read in the direction given by the kind, the text is either the
// expected output or the input; rows that must fail carry an empty value, since check compares
// with its own marker instead.
struct MediaCase {
    const char* formatter;
    Kind kind;
    const char* text;
    Variant value;
};

MediaCase prints(const char* formatter, const char* text, Variant value) {
    return {formatter, kPrints, text, value};
}
MediaCase reads(const char* formatter, const char* text, Variant value) {
    return {formatter, kReads, text, value};
}
MediaCase fails(const char* formatter, const char* text) {
    return {formatter, kFails, text, Variant()};
}

// The int64 parameter makes a plain literal in a row become an integer Variant of one type. The
// difference from a floating-point row counts, because some formatters print the two differently:
// 2 semitones print "2 st" as an integer and nothing as 2.0.
Variant integer(int64 value) {
    return Variant(value);
}

// The factory hands over a reference with the new formatter, and adopt takes it without adding
// one, so the formatter goes away with the returned pointer.
AutoPtr<IFormatter> create(const char* name) {
    return AutoPtr<IFormatter>::adopt(FormatterFactory::createFormatter(name));
}

// Names the type along with the number, since 2 as an integer and 2 as a double are separate
// cases. A failing row has an empty value and shows "none".
std::string describe(const MediaCase& c) {
    static const char* const kinds[] = {"prints", "reads", "fails"};
    std::string value = c.value.isInt() ? std::to_string(c.value.intValue()) + " (int)"
                        : c.value.isFloat() ? std::to_string(c.value.floatValue()) + " (double)"
                                            : "none";
    return std::string(c.formatter) + " " + kinds[c.kind] + " '" + c.text + "' " + value;
}

void check(const MediaCase& c) {
    SCOPED_TRACE(describe(c));
    AutoPtr<IFormatter> formatter = create(c.formatter);
    ASSERT_NE(formatter.get(), nullptr);
    // The name given back has to be the full one used for creation, so that a formatter can be
    // stored by name and made again from it.
    ASSERT_STREQ(formatter->getFactoryName(), c.formatter);
    if (c.kind == kPrints) {
        // The string holds old text on entry, so printing has to replace and not append. This also
        // gives the rows expecting an empty text a meaning: "Media.Number" must clear the string
        // for 0.
        String printed = String::fromASCII("old text");
        EXPECT_TRUE(formatter->printString(printed, c.value));
        EXPECT_EQ(toUTF8(printed), c.text);
        return;
    }
    // The marker is a value that no row expects. After a failed read both its type and its number
    // must still be there, which callers rely on when they keep the former value after bad input.
    const Variant before(-12345.0);
    Variant value(before);
    const bool read = formatter->scanString(value, String::fromUTF8(c.text));
    if (c.kind == kFails) {
        EXPECT_FALSE(read);
        EXPECT_TRUE(value.isFloat());
        EXPECT_EQ(value.floatValue(), -12345.0);
        return;
    }
    ASSERT_TRUE(read);
    // The type must match before the number is compared: "96000" as a sample rate reads as a
    // double, while "31" as a hexadecimal value reads as an integer.
    ASSERT_EQ(value.getKind(), c.value.getKind());
    // Integers are compared exactly. For doubles the tolerance is 1e-9 up to a magnitude of 1 and
    // grows with the expected value beyond it, so 44100 may differ by about 0.00004.
    if (value.isInt())
        EXPECT_EQ(value.intValue(), c.value.intValue());
    else
        EXPECT_NEAR(value.floatValue(), c.value.floatValue(), 1e-9 * std::fmax(1.0, std::fabs(c.value.floatValue())));
}

// An ASSERT inside check returns from check alone, so after a failing row the remaining rows are
// still run and reported.
void checkAll(const std::vector<MediaCase>& cases) {
    for (const MediaCase& c : cases)
        check(c);
}

// What the value stands for differs between similar names. "Media.BPM" holds the tempo itself,
// whereas "Media.Tempo" holds seconds per beat: 60 / 120 = 0.5. A gain is a factor, so 2 prints as
// 20 · log10(2), about +6.0, while "Media.DB" holds decibels and prints 3 as "+3.0 dB". Pan
// distances count from the centre in steps of 1/200: 0.75 is 0.25 away and prints "L50". Ratios
// below 1 print their reciprocal, 1 / 0.25 = 4, on the right side.
TEST(MediaFormatters, GeneralTexts) {
    // Bad input is not treated alike: seconds, milliseconds and decibels read a text without a
    // number as 0, while tempo, gain and angles refuse it. Numbers that are not finite are refused
    // in the rows for these units. The "#" decides the base of a hexadecimal value, so "31" is
    // decimal. The degree sign before 45 is written as two literals, because a hex escape takes in
    // every hex digit that follows and would swallow the 45.
    checkAll({
        // Hexadecimal
        prints("Media.HexValue", "#FF", integer(255)),
        prints("Media.HexValue", "#0", integer(0)),
        prints("Media.HexValue", "#A", 10.9),
        reads("Media.HexValue", "#1f", integer(31)),
        reads("Media.HexValue", "31", integer(31)),
        fails("Media.HexValue", "#"),
        fails("Media.HexValue", "ff"),
        fails("Media.HexValue", ""),
        // Sample rate
        prints("Media.SampleRate", "44.1 kHz", integer(44100)),
        prints("Media.SampleRate", "44.101 kHz", integer(44101)),
        prints("Media.SampleRate", "22.05 kHz", integer(22050)),
        prints("Media.SampleRate", "48.0 kHz", 48000.0),
        prints("Media.SampleRate", "1.001 kHz", 1000.9999999999999),
        prints("Media.SampleRate", "0.0 kHz", Variant()),
        prints("Media.SampleRate", "0.0 kHz", kNaN),
        reads("Media.SampleRate", "44,1k", 44100.0),
        reads("Media.SampleRate", "48 KHz", 48000.0),
        reads("Media.SampleRate", "96000", 96000.0),
        fails("Media.SampleRate", "kHz"),
        fails("Media.SampleRate", "1e308 kHz"),  // no finite rate
        fails("Media.SampleRate", "nan"),
        // Seconds
        prints("Media.Seconds", "0 s", 0.0),
        prints("Media.Seconds", "500 ms", 0.5),
        prints("Media.Seconds", "12.50 s", 12.5),
        prints("Media.Seconds", "250.0 s", 250.0),
        prints("Media.Seconds", "2.000 s", integer(2)),
        prints("Media.Seconds", "5.00 ms", 0.005),
        prints("Media.Seconds", "50.0 ms", 0.05),
        prints("Media.Seconds", "0.001000 ms", 0.000001),
        prints("Media.Seconds", "-1000.000000 ms", -1.0),
        reads("Media.Seconds", "20 ms", 0.02),
        reads("Media.Seconds", "2 s", 2.0),
        reads("Media.Seconds", "none", 0.0),  // a text without a number reads as 0
        fails("Media.Seconds", "nan s"),
        fails("Media.Seconds", "1e999 s"),
        // Milliseconds and latency
        prints("Media.Milliseconds", "13 ms", 0.0126),
        prints("Media.Milliseconds", "-13 ms", -0.0126),
        prints("Media.Milliseconds", "2147483647 ms", 1e300),  // saturated
        reads("Media.Milliseconds", "20", 0.02),
        reads("Media.Milliseconds", "x", 0.0),
        fails("Media.Milliseconds", "inf"),
        prints("Media.Latency", "12.3 ms", 0.0123),
        prints("Media.Latency", "150000 ms", 150.0),
        fails("Media.Latency", "12 ms"),  // no scan
        // Tempo
        prints("Media.BPM", "120.00 BPM", 120.0),
        prints("Media.BPM", "98.7654 BPM", 98.7654),
        prints("Media.BPM", "99.10 BPM", 99.1),
        prints("Media.BPMValue", "120.50", 120.5),
        reads("Media.BPM", "120 BPM", 120.0),
        reads("Media.BPMValue", "92,5", 92.5),
        fails("Media.BPM", "fast"),
        fails("Media.BPM", "nan"),
        prints("Media.Tempo", "120.00 BPM", 0.5),
        prints("Media.Tempo", "0.00 BPM", 0.0),
        prints("Media.Tempo", "0.00 BPM", Variant()),
        prints("Media.TempoValue", "120.00", 0.5),
        reads("Media.Tempo", "120", 0.5),
        reads("Media.TempoValue", "60 BPM", 1.0),
        fails("Media.Tempo", "0 BPM"),  // no seconds per beat for a tempo of 0
        fails("Media.Tempo", "-0"),
        fails("Media.TempoValue", "0"),
        fails("Media.Tempo", "1e39"),  // beyond the float range
        fails("Media.Tempo", "x"),
        // Bit depth and channels
        prints("Media.BitDepth", "24 bit", integer(24)),
        fails("Media.BitDepth", "24"),
        prints("Media.Channels", "Mono", integer(1)),
        prints("Media.Channels", "Stereo", 2.0),
        prints("Media.Channels", "8ch", integer(8)),
        reads("Media.Channels", "stereo", integer(2)),
        reads("Media.Channels", "MONO", integer(1)),
        reads("Media.Channels", "6ch", integer(6)),
        fails("Media.Channels", "surround"),
        // Levels
        prints("Media.Gain", "0dB", 1.0),
        prints("Media.Gain", "+6.0", 2.0),
        prints("Media.Gain", "-oo", 0.0),
        prints("Media.Gain", "-oo", kNaN),
        prints("Media.Gain", "-6.0", 0.5),
        prints("Media.GainDB", "-6.0 dB", 0.5),
        prints("Media.GainDB", "-oo dB", 0.0),
        prints("Media.GainDB", "0dB", integer(1)),
        reads("Media.Gain", "-200", 0.0),
        reads("Media.GainDB", "-200 dB", 0.0),
        reads("Media.GainDB", "-20 dB", 0.1),
        fails("Media.Gain", "loud"),
        fails("Media.Gain", "7000"),  // 10^350 is no number
        prints("Media.DB", "-oo dB", -200.0),
        prints("Media.DB", "0.0 dB", 0.0),
        prints("Media.DB", "+3.0 dB", 3.0),
        prints("Media.DB", "-3.0 dB", integer(-3)),
        reads("Media.DB", "-3 dB", -3.0),
        reads("Media.DB", "x", 0.0),
        fails("Media.DB", "-inf"),
        prints("Media.LUFS", "-23.0 LUFS", -23.0),
        prints("Media.LUFS", "-oo LUFS", -200.0),
        prints("Media.LUFS", "+1.0 LUFS", 1.0),
        reads("Media.LUFS", "-23 LUFS", -23.0),
        prints("Media.DBTolerance", "\xC2\xB1 3.0 dB", 3.0),
        reads("Media.DBTolerance", "\xC2\xB1 2.5 dB", 2.5),
        fails("Media.DBTolerance", "\xC2\xB1 dB"),
        // Ratio
        prints("Media.Ratio", "4.0 : 1", 4.0),
        prints("Media.Ratio", "1 : 4.0", 0.25),
        prints("Media.Ratio", "1 : 1", integer(1)),
        prints("Media.Ratio", "0 : 1", 0.0),
        prints("Media.Ratio", "0 : 1", -2.0),
        reads("Media.Ratio", "3:1", 3.0),
        reads("Media.Ratio", "1:2", 0.5),
        reads("Media.Ratio", "4.0 : 1", 4.0),
        reads("Media.Ratio", "2", 1.0),  // without ":" both parts are the whole text
        fails("Media.Ratio", "0:0"),
        fails("Media.Ratio", "3:0"),
        fails("Media.Ratio", "3:"),
        fails("Media.Ratio", "abc"),
        fails("Media.Ratio", "1e300:1e-300"),
        // Stereo pan: 1 is left
        prints("Media.StereoPan", "<C>", 0.5),
        prints("Media.StereoPan", "L50", 0.75),
        prints("Media.StereoPan", "R50", 0.25),
        prints("Media.StereoPan", "<R>", 0.0),
        prints("Media.StereoPan", "<L>", 1.0),
        prints("Media.StereoPan", "<R>", kNaN),
        reads("Media.StereoPan", "R50", 0.25),
        reads("Media.StereoPan", "l50", 0.75),
        reads("Media.StereoPan", "<L>", 1.0),
        reads("Media.StereoPan", "<R>", 0.0),
        reads("Media.StereoPan", "centre", 0.5),
        reads("Media.StereoPan", "L900", 1.0),
        reads("Media.StereoPan", "R99999999999999999999", 0.0),
        fails("Media.StereoPan", ""),
        fails("Media.StereoPan", "<"),
        // Angles
        prints("Media.Angle", "45.0\xC2\xB0", std::numbers::pi / 4),
        reads("Media.Angle", "45\xC2\xB0", std::numbers::pi / 4),
        reads("Media.Angle", "90", std::numbers::pi / 2),
        fails("Media.Angle", "\xC2\xB0" "45"),
        prints("Media.Degree", "45.0\xC2\xB0", integer(45)),
        reads("Media.Degree", "30,5\xC2\xB0", 30.5),
        // Number
        prints("Media.Number", "", integer(0)),
        prints("Media.Number", "", integer(-3)),
        prints("Media.Number", "", Variant()),
        prints("Media.Number", "5", 5.7),
        reads("Media.Number", "12", integer(12)),
        fails("Media.Number", ""),
    });
}

// The 7-bit texts scale by 127: 1.0 prints "127", and -0.5 gives -63.5, rounded away from zero to
// "-64". Channels are stored from 0 and shown from 1, so 15 is "CH 16"; reading "0" therefore
// gives -1, the value for "Off". For channel messages the low four bits of a status byte do not
// affect the name, so 0x93 is "NoteOn", but 0xF8 is looked up whole. A status without a name
// prints in hexadecimal.
TEST(MediaFormatters, MidiAndControllerTexts) {
    // Reading is not in each case the reverse of printing: "Control 3" is printed for a controller
    // without a name but is refused as input, and volume and pan print without reading. Names such
    // as "noteoff" match in any case, whereas the prefixes "CC" and "Control/" must be written
    // exactly. Controller values are percentages held within 0 to 1, so "150" reads as 1.0. Pitch
    // bend is centred on 0.5: 0.25 lies halfway down and prints "-50.00".
    checkAll({
        // 7-bit values
        prints("Media.MidiValue", "127", 1.0),
        prints("Media.MidiValue", "-64", -0.5),
        prints("Media.MidiValue", "0", 0.0),
        prints("Media.MidiValue", "0", kNaN),
        prints("Media.MidiValue", "127", 1e300),  // saturated, then the low 7 bits
        prints("Media.MidiValue", "-127", -kInfinity),
        reads("Media.MidiValue", "200", 1.0),
        reads("Media.MidiValue", "-127", -1.0),
        reads("Media.MidiValue", "64", 64.0 / 127),
        reads("Media.MidiValue", "-99999999999999999999", -1.0),
        fails("Media.MidiValue", "x"),
        prints("Media.MidiVolume", "Off", integer(128)),
        prints("Media.MidiVolume", "100", integer(100)),
        fails("Media.MidiVolume", "100"),
        prints("Media.MidiPan", "C", integer(0)),
        prints("Media.MidiPan", "+5", integer(5)),
        prints("Media.MidiPan", "-5", -5.5),
        fails("Media.MidiPan", "C"),
        // Channels
        prints("Media.MidiChannel", "Off", integer(-1)),
        prints("Media.MidiChannel", "CH 1", integer(0)),
        prints("Media.MidiChannel", "CH 16", 15.0),
        prints("Media.MidiChannel", "CH 9223372036854775807", 1e300),
        reads("Media.MidiChannel", "CH 16", integer(15)),
        reads("Media.MidiChannel", "0", integer(-1)),
        reads("Media.MidiChannel", "off", integer(-1)),
        reads("Media.MidiChannel", " 5 ", integer(4)),
        reads("Media.MidiChannel", "ch ch 3", integer(2)),
        reads("Media.MidiChannel", "Channel Off", integer(-1)),
        fails("Media.MidiChannel", "x"),
        fails("Media.MidiChannel", "ch"),
        // Status bytes
        prints("Media.MidiStatus", "NoteOn", integer(0x93)),
        prints("Media.MidiStatus", "Clock", integer(0xF8)),
        prints("Media.MidiStatus", "#F4", integer(0xF4)),
        prints("Media.MidiStatus", "#05", integer(0x05)),
        prints("Media.MidiStatus", "#1234", integer(0x1234)),
        prints("Media.MidiStatus", "PitchBend", 0xE5 + 0.5),
        reads("Media.MidiStatus", "noteoff", integer(0x80)),
        reads("Media.MidiStatus", "ACTIVESENSING", integer(0xFE)),
        reads("Media.MidiStatus", "#B0", integer(176)),
        reads("Media.MidiStatus", "144", integer(144)),
        fails("Media.MidiStatus", "Note"),
        // Controllers
        prints("Media.MidiControllerName", "Volume", integer(7)),
        prints("Media.MidiControllerName", "Control 3", integer(3)),
        prints("Media.MidiControllerName", "After Touch", integer(129)),
        prints("Media.MidiControllerName", "Filter Cutoff", integer(74)),
        reads("Media.MidiControllerName", "sustain pedal onoff", integer(64)),
        reads("Media.MidiControllerName", "3", integer(3)),
        reads("Media.MidiControllerName", "#4A", integer(74)),
        fails("Media.MidiControllerName", "Control 3"),  // holds no leading number
        prints("Media.MidiControllerNumber", "", integer(130)),
        prints("Media.MidiControllerNumber", "CC 7", integer(7)),
        reads("Media.MidiControllerNumber", "CC 7", integer(7)),
        reads("Media.MidiControllerNumber", "7", integer(7)),
        fails("Media.MidiControllerNumber", "cc 7"),
        fails("Media.MidiControllerNumber", "CC"),
        prints("Media.ControllerClass", "Control/12", integer(12)),
        reads("Media.ControllerClass", "Control/12", integer(12)),
        fails("Media.ControllerClass", "control/12"),
        fails("Media.ControllerClass", "Control/"),
        fails("Media.ControllerClass", "12"),
        // Normalized values
        prints("Media.ControllerValue", "50.00", 0.5),
        reads("Media.ControllerValue", "50", 0.5),
        reads("Media.ControllerValue", "150", 1.0),
        reads("Media.ControllerValue", "-5", 0.0),
        fails("Media.ControllerValue", "x"),
        fails("Media.ControllerValue", "nan"),
        prints("Media.PitchBendValue", "0.00", 0.5),
        prints("Media.PitchBendValue", "+100.00", 1.0),
        prints("Media.PitchBendValue", "-50.00", 0.25),
        reads("Media.PitchBendValue", "+100", 1.0),
        reads("Media.PitchBendValue", "-100", 0.0),
        reads("Media.PitchBendValue", "0", 0.5),
        fails("Media.PitchBendValue", "bend"),
    });
}

// A note number is (octave + 2) · 12 plus the step within the octave: "C 3" is 5 · 12 = 60 and "G
// 8" is 120 + 7 = 127. Both "h" and "b" mean step 11, so "b3" is 71. Without an octave, reading
// takes octave 0, which makes "f#" 24 + 6 = 30, although "Media.MusicKey" prints the same name for
// 66. A bare number is taken as the note itself and has to be in range.
TEST(MediaFormatters, MusicalTexts) {
    // A length has whole units, quarters of a unit and hundredths of a quarter: "2.01.50" is 2 +
    // 1/4 + 0.5/4 = 2.375. Its sign covers all parts, even behind a zero as in "-0.01.00". The
    // semitone text splits off octaves of 1200 cents in the same way, so "-1 oct 2.50 st" is
    // -(1200 + 250) = -1450. Pads count from 1 in the text and from 0 in the value, so 128 is the
    // highest number read and gives 127.
    checkAll({
        // Notes and keys
        prints("Media.MusicNote", "C 3", integer(60)),
        prints("Media.MusicNote", "C# 3", 61.9),
        prints("Media.MusicNote", "G 8", integer(127)),
        prints("Media.MusicNote", "C -2", integer(0)),
        prints("Media.MusicNote", "C -2", kNaN),
        prints("Media.MusicNote", " - ", integer(-1)),
        prints("Media.MusicNote", " - ", -kInfinity),
        prints("Media.MusicNote", "G 768614336404564648", 1e300),  // saturated
        reads("Media.MusicNote", "c3", integer(60)),
        reads("Media.MusicNote", "C#3", integer(61)),
        reads("Media.MusicNote", "Bb2", integer(58)),
        reads("Media.MusicNote", "h4", integer(83)),
        reads("Media.MusicNote", "b3", integer(71)),
        reads("Media.MusicNote", "e", integer(28)),
        reads("Media.MusicNote", " D -2 ", integer(2)),
        reads("Media.MusicNote", "64", integer(64)),
        reads("Media.MusicNote", "-", integer(-1)),
        reads("Media.MusicNote", "c99999999999999999999", integer(INT32_MAX)),
        reads("Media.MusicNote", "c-99999999999999999999", integer(INT32_MIN)),
        fails("Media.MusicNote", "200"),
        fails("Media.MusicNote", "x"),
        fails("Media.MusicNote", ""),
        fails("Media.MusicNote", "   "),
        prints("Media.MusicKey", "C#", integer(61)),
        prints("Media.MusicKey", "F#", integer(66)),
        reads("Media.MusicKey", "f#", integer(30)),
        // Pads
        prints("Media.MusicPad", "Pad 1", integer(0)),
        prints("Media.MusicPad", "Pad 16", 15.0),
        reads("Media.MusicPad", "Pad 16", integer(15)),
        reads("Media.MusicPad", "128", integer(127)),
        fails("Media.MusicPad", "0"),
        fails("Media.MusicPad", "Pad 129"),
        fails("Media.MusicPad", "pad"),
        // Velocities
        prints("Media.MusicVelocity", "50%", 0.5),
        reads("Media.MusicVelocity", "50%", 0.5),
        fails("Media.MusicVelocity", "loud"),
        fails("Media.MusicVelocity", "nan"),
        prints("Media.MusicMidiVelocity", "127", 1.0),
        reads("Media.MusicMidiVelocity", "64", 64.0 / 127),
        fails("Media.MusicMidiVelocity", "x"),
        // Lengths
        prints("Media.MusicLength", "4.00.00", integer(4)),
        prints("Media.MusicLength", "0.01.20", 0.3),
        prints("Media.MusicLength", "1.02.00", 1.5),
        prints("Media.MusicLength", "-0.01.00", -0.25),
        prints("Media.MusicLength", "-1.02.00", -1.5),
        prints("Media.MusicLength", "0.00.00", kNaN),
        reads("Media.MusicLength", "2.01.50", 2.375),
        reads("Media.MusicLength", "-0.01.00", -0.25),
        reads("Media.MusicLength", "-1.02.00", -1.5),  // the quarters are a magnitude as printed
        reads("Media.MusicLength", "3", 3.0),
        reads("Media.MusicLength", "2.1", 2.25),
        reads("Media.MusicLength", "+1.02.00 bars", 1.5),
        reads("Media.MusicLength", "1..50", 1.0),  // reading stops at the missing part
        reads("Media.MusicLength", "99999999999999999999.00.00", 9223372036854775807.0),
        fails("Media.MusicLength", ""),
        fails("Media.MusicLength", "abc"),
        // Pitch intervals
        prints("Media.PitchCents.Semitones", "0.00 st", 0.0),
        prints("Media.PitchCents.Semitones", "-1 oct 0.00 st", -1200.0),
        prints("Media.PitchCents.Semitones", "1 oct 0.50 st", integer(1250)),
        prints("Media.PitchCents.Semitones", "-1.50 st", -150.0),
        prints("Media.PitchCents.Semitones", "0.00 st", -0.001),
        reads("Media.PitchCents.Semitones", "-1 oct 2.50 st", -1450.0),
        reads("Media.PitchCents.Semitones", "1.50 st", 150.0),
        reads("Media.PitchCents.Semitones", "2 oct 0.00 st", 2400.0),
        reads("Media.PitchCents.Semitones", "x", 0.0),  // always reads
        prints("Media.PitchCents", "12 ct", integer(12)),
        prints("Media.PitchCents", "12.50 ct", 12.5),
        prints("Media.PitchCents", "0.00 ct", Variant()),
        reads("Media.PitchCents", "12.5 ct", 12.5),
        fails("Media.PitchCents", "ct"),
        prints("Media.PitchSemitones", "", 2.0),
        prints("Media.PitchSemitones", "2 st", integer(2)),
        reads("Media.PitchSemitones", "2 st", integer(2)),
        fails("Media.PitchSemitones", "st"),
    });
}

// A text as a formatter prints it reads to a value that prints the same text.
TEST(MediaFormatters, PrintedTextsReadBackAsPrinted) {
    // These values sit where rounding could change the last digit. "40.03.73" is 40 + 3/4 + 0.73/4
    // = 40.9325, and cutting off instead of rounding would print 72 hundredths. "G 178956968" is
    // the largest note number an int32 holds: 178956970 · 12 + 7 = 2147483647. "1 : 3.0" passes
    // through a third, which has no exact double.
    const std::pair<const char*, const char*> cases[] = {
        {"Media.MusicLength", "40.03.73"},  // 40.9325 sums to just below its last hundredth
        {"Media.MusicLength", "1.01.99"},
        {"Media.MusicLength", "-2.03.99"},
        {"Media.MusicLength", "0.00.01"},
        {"Media.MusicLength", "1023.03.99"},
        {"Media.PitchCents.Semitones", "-1 oct 2.50 st"},
        {"Media.PitchCents.Semitones", "11.99 st"},
        {"Media.SampleRate", "44.1 kHz"},
        {"Media.SampleRate", "22.05 kHz"},
        {"Media.Seconds", "12.50 s"},
        {"Media.Tempo", "133.3333 BPM"},
        {"Media.Ratio", "1 : 3.0"},
        {"Media.StereoPan", "L1"},
        {"Media.GainDB", "-143.9 dB"},
        {"Media.MidiStatus", "NoteOn"},
        {"Media.MidiChannel", "CH 16"},
        {"Media.MusicNote", "C# 3"},
        {"Media.MusicNote", "G 178956968"},
        {"Media.PitchBendValue", "-0.50"},
    };
    for (const auto& [name, printed] : cases) {
        SCOPED_TRACE(std::string(name) + " '" + printed + "'");
        AutoPtr<IFormatter> formatter = create(name);
        Variant value;
        // A text that cannot be read ends the whole test here, since the empty value would print
        // something unrelated to the row.
        ASSERT_TRUE(formatter->scanString(value, String::fromUTF8(printed)));
        String text;
        formatter->printString(text, value);
        EXPECT_EQ(toUTF8(text), printed);
    }
}

// The flags work as separate bits: 1 adds the octave and 2 picks flats, so note 61 prints "C# 3"
// with 1 and "Db 3" with 3. A note of -1 gives the dash with or without the octave bit.
TEST(MediaFormatters, NoteNamesWithFlags) {
    struct Case {
        Variant note;
        int32 flags;
        const char* text;
    };
    const Case cases[] = {
        {integer(61), 1, "C# 3"}, {integer(61), 3, "Db 3"}, {integer(61), 0, "C#"},
        {integer(70), 2, "Bb"},   {integer(-1), 1, " - "},  {integer(-1), 0, " - "},
    };
    for (const Case& c : cases) {
        String text;
        // The call hands back the text it has printed, so the result can be compared within the
        // same expression.
        EXPECT_EQ(toUTF8(MusicNoteFormatter::printNoteName(text, c.note, c.flags)), c.text) << c.flags;
    }
}

// The order is part of what is tested: RegisteredInOrderOnce compares the names one by one with
// the list of factories. A formatter added to the registration needs its name here at the same
// position, and FlagsAndNoteInput then covers it too.
const char* const kNames[] = {
    "Media.HexValue",       "Media.SampleRate",         "Media.Seconds",
    "Media.Milliseconds",   "Media.Latency",            "Media.BPM",
    "Media.BPMValue",       "Media.Tempo",              "Media.TempoValue",
    "Media.BitDepth",       "Media.Channels",           "Media.Gain",
    "Media.GainDB",         "Media.DB",                 "Media.LUFS",
    "Media.DBTolerance",    "Media.Ratio",              "Media.StereoPan",
    "Media.Angle",          "Media.Degree",             "Media.Number",
    "Media.MusicNote",      "Media.MusicPad",           "Media.MusicKey",
    "Media.MusicVelocity",  "Media.MusicMidiVelocity",  "Media.MusicLength",
    "Media.MidiValue",      "Media.MidiVolume",         "Media.MidiPan",
    "Media.MidiChannel",    "Media.MidiStatus",         "Media.MidiControllerName",
    "Media.MidiControllerNumber", "Media.ControllerClass", "Media.ControllerValue",
    "Media.PitchBendValue", "Media.PitchCents.Semitones", "Media.PitchCents",
    "Media.PitchSemitones",
};

TEST(MediaFormatters, RegisteredInOrderOnce) {
    registerMediaFormatters();  // a second call adds nothing
    // The list also has room for factories of other families, so entries are picked by their
    // prefix, and others registered between them do not upset the order checked here.
    const Vector<FormatterFactory*>& factories = FormatterFactory::getFactories();
    std::vector<std::string> media;
    for (int32 i = 0; i < factories.count(); i++)
        if (std::strncmp(factories[i]->getName(), "Media.", 6) == 0)
            media.push_back(factories[i]->getName());
    // The sizes must agree before the loop runs, because a surplus factory would make it read past
    // the end of kNames. A formatter registered twice shows up here as well.
    ASSERT_EQ(media.size(), std::size(kNames));
    for (size_t i = 0; i < media.size(); i++)
        EXPECT_EQ(media[i], kNames[i]);
}

// Every name is run through the same checks, so a formatter that gains a flag or the note
// interface unintentionally is noticed, and not just one that lacks it.
TEST(MediaFormatters, FlagsAndNoteInput) {
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        AutoPtr<IFormatter> formatter = create(name);
        ASSERT_NE(formatter.get(), nullptr);
        const bool normalized =
            std::strcmp(name, "Media.ControllerValue") == 0 || std::strcmp(name, "Media.PitchBendValue") == 0;
        // The two formatters marked as normalized must report exactly that flag, and all others
        // must report 0, so no further flag may be mixed in.
        EXPECT_EQ(formatter->getFlags(), normalized ? IFormatter::kNormalized : 0);

        AutoPtr<INoteInputValue> input = queryInterfacePtr<INoteInputValue>(formatter.get());
        const bool takesNotes = std::strcmp(name, "Media.MusicNote") == 0 || std::strcmp(name, "Media.MusicKey") == 0;
        const bool takesVelocities = std::strcmp(name, "Media.MusicVelocity") == 0 ||
                                     std::strcmp(name, "Media.MusicMidiVelocity") == 0;
        // The interface has to be present for the four note and velocity formatters and absent for
        // the rest. A caller can thus tell from the query alone whether a played note can set the
        // value.
        ASSERT_EQ(input.get() != nullptr, takesNotes || takesVelocities);
        if (!input)
            continue;
        Variant value;
        // Both a note and a velocity are passed in, and the formatter picks the one that fits its
        // own value: the note formatters take 64 as an integer, the velocity formatters 0.75 as a
        // double. A float holds 0.75 exactly, so the comparison below needs no tolerance.
        EXPECT_TRUE(input->makeValue(value, 64, 0.75f));
        if (takesNotes) {
            ASSERT_TRUE(value.isInt());
            EXPECT_EQ(value.intValue(), 64);
        } else {
            ASSERT_TRUE(value.isFloat());
            EXPECT_EQ(value.floatValue(), 0.75);
        }
    }
}

// The argument picks the separator, and values outside the known ones are accepted: 0 and below
// give the arrow, whose three bytes are the UTF-8 form of U+2192, 1 gives the hyphen, and larger
// ones give an empty text.
TEST(MediaFormatters, TitleSeparators) {
    EXPECT_EQ(toUTF8(getTitleSeparator(0)), " \xE2\x86\x92 ");
    EXPECT_EQ(toUTF8(getTitleSeparator(-4)), " \xE2\x86\x92 ");
    EXPECT_EQ(toUTF8(getTitleSeparator(1)), " - ");
    EXPECT_TRUE(getTitleSeparator(2).isEmpty());
    EXPECT_TRUE(getTitleSeparator(100).isEmpty());
}

}  // namespace
