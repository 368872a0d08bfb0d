// The "Media." formatters: sample rates, times, tempo, levels, ratios, pan and angles; MIDI
// values, channels, status bytes and controllers; note names, keys, pads, velocities,
// musical lengths and pitch intervals. Each class is registered under "Media." and its name
// ("Media.SampleRate": SampleRateFormatter) from a static initialiser of this library, so a
// name given to FormatterFactory::createFormatter finds it before any unit format.
//
// Values: a member that wants an integer reads an integer as it is and cuts a double toward
// zero (saturated at the limits; NaN reads as 0, as does any value that is no number); a
// member that wants a number reads an integer converted. Numbers print in the "C" locale.
// A scan that fails (no number, a zero divisor, a result that is no finite number) answers
// false and leaves the value as it was.
#pragma once

#include "quorix/object/formatter.h"

namespace Quorix {

// A formatter that builds its value from a played note (asked for by note input holders).
struct INoteInputValue : IUnknown {
    QUORIX_DECLARE_IID(0x3864E721, 0xC554, 0x4722, 0x98, 0x27, 0x22, 0x57, 0x96, 0x44, 0xA4, 0xA3)

    // The note number (int) for keys and notes, the velocity (double) for velocities.
    virtual bool makeValue(Variant& value, int32 note, float velocity) = 0;

protected:
    ~INoteInputValue() = default;
};

// "#" and the upper-case hexadecimal digits (255: "#FF"); reads "#ff" as hexadecimal and
// anything else as a decimal integer.
class HexValueFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Samples per second in kHz with as many decimals as the rate needs ("44.1 kHz",
// "22.05 kHz", "44.101 kHz"); a "k" in a scanned text means kHz.
class SampleRateFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Seconds: "0 s", milliseconds below 1 s ("500 ms"), seconds from there ("12.50 s").
class SecondsFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Seconds as whole milliseconds ("12 ms"); a scanned number is milliseconds.
class MillisecondsFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Seconds as milliseconds with a tenth below 100 s ("12.3 ms"); no scan.
class LatencyFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
};

// Beats per minute, four decimals of which at most two trailing zeros are dropped
// ("120.00 BPM").
class BPMFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// As BPMFormatter without the unit.
class BPMValueFormatter : public BPMFormatter {
public:
    bool printString(String& text, const Variant& value) override;
};

// Seconds per beat shown as beats per minute ("120.00 BPM" for 0.5); a tempo of 0 does not
// read.
class TempoFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// As TempoFormatter without the unit.
class TempoValueFormatter : public TempoFormatter {
public:
    bool printString(String& text, const Variant& value) override;
};

// "24 bit"; no scan.
class BitDepthFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
};

// "Mono", "Stereo" (translated) or the count and "ch" ("6ch").
class ChannelsFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// A linear gain in dB to a tenth: "-oo", "0dB", "+6.0", "-6.0"; a scanned number is dB.
class GainFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// As GainFormatter with " dB" after the number.
class GainDBFormatter : public GainFormatter {
public:
    bool printString(String& text, const Variant& value) override;
};

// Decibels: "-oo dB" below -144, "+3.0 dB", "0.0 dB".
class DBFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Loudness units as DBFormatter with the translated "LUFS".
class LUFSFormatter : public DBFormatter {
public:
    bool printString(String& text, const Variant& value) override;
};

// A tolerance in dB: "\u00B1 3.0 dB".
class DBToleranceFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// A ratio: "4.0 : 1", "1 : 4.0", "1 : 1"; "0 : 1" for 0 and below. Reads "a:b" as a / b.
class RatioFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// A normalized stereo position, 1 full left, 0.5 centre, 0 full right: "<L>", "L50" ...
// "<C>" ... "R50", "<R>".
class StereoPanFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Radians shown in degrees with the degree sign ("45.0\u00B0").
class AngleFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Degrees with the degree sign.
class DegreeFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// A number above 0, else the empty text.
class NumberFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

//------------------------------------------------------------------------------------------
// MIDI and controllers
//------------------------------------------------------------------------------------------

// A value from -1 to 1 as a signed 7-bit number ("127", "-64").
class MidiValueFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// 0 to 127, 128 the translated "Off"; no scan.
class MidiVolumeFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
};

// "C" for 0, else the signed number ("+5", "-5"); no scan.
class MidiPanFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
};

// A channel from 0: "CH 1"; a negative one is the translated "Off".
class MidiChannelFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// A status byte by its message name ("NoteOn"), else "#" and two or more hex digits.
class MidiStatusFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// A controller number by its name ("Volume"), else "Control 3".
class MidiControllerNameFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// "CC 7"; 128 and above the empty text.
class MidiControllerNumberFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// "Control/12".
class ControllerClassFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// A normalized value as 0.00 to 100.00.
class ControllerValueFormatter : public FormatterBase {
public:
    int32 getFlags() override { return kNormalized; }
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// A normalized pitch bend, 0.5 the centre, as -100.00 to +100.00.
class PitchBendValueFormatter : public FormatterBase {
public:
    int32 getFlags() override { return kNormalized; }
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

//------------------------------------------------------------------------------------------
// Musical values
//------------------------------------------------------------------------------------------

// The formatters that make their value from a played note.
class NoteInputFormatter : public FormatterBase, public INoteInputValue {
public:
    QUORIX_UNKNOWN_FORWARD(FormatterBase)
};

// A MIDI note by name and octave, note 60 being "C 3".
class MusicNoteFormatter : public NoteInputFormatter {
public:
    enum NoteFlags : int32 {
        kWithOctave = 1,  // "C 3" rather than "C"
        kFlatNames = 2    // "Db" rather than "C#"
    };

    // " - " for a negative note.
    static String& printNoteName(String& text, const Variant& note, int32 flags);
    // "c3", "C#3", "Bb2", "h4" (B), "e" (octave 0), a number 0 to 127, "-" (-1).
    static bool scanNoteName(Variant& note, const String& text);

    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
    bool makeValue(Variant& value, int32 note, float velocity) override;

    int32 noteFlags = kWithOctave;
};

// A pitch class by name alone ("C", "F#").
class MusicKeyFormatter : public NoteInputFormatter {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
    bool makeValue(Variant& value, int32 note, float velocity) override;
};

// A pad index from 0 as the translated "Pad 1".
class MusicPadFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// A normalized velocity as a whole percentage.
class MusicVelocityFormatter : public NoteInputFormatter {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
    bool makeValue(Variant& value, int32 note, float velocity) override;
};

// A normalized velocity as a 7-bit number, as MidiValueFormatter.
class MusicMidiVelocityFormatter : public NoteInputFormatter {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
    bool makeValue(Variant& value, int32 note, float velocity) override;
};

// A length in quarter notes as quarters, sixteenths and hundredths of a sixteenth
// ("1.02.00" for 1.5, "-0.01.00" for -0.25).
class MusicLengthFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Cents as octaves, semitones and cents ("1 oct 0.50 st" for 1250).
class PitchCentsSemitonesFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Cents: "12 ct" for an integer, "12.50 ct" for anything else.
class PitchCentsFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// Semitones: "2 st" for an integer, the empty text for anything else.
class PitchSemitonesFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;
    bool scanString(Variant& value, const String& text) override;
};

// The separators that cut a suffix off an item title, tried from index 0 until the empty
// one: " \u2192 " (index 0, also for a negative index), " - " (1), then the empty text.
const String& getTitleSeparator(int32 index);

// Appends the forty factory records in their order; later calls do nothing. A static
// initialiser of this library calls it.
void registerMediaFormatters();

}  // namespace Quorix
