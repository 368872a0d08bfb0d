// The musical members of the "Media." formatters: notes, keys, pads, velocities, lengths and
// pitch intervals.
#include "quorix/object/unitformat.h"
#include "quorix/params/mediaformatters.h"
#include "quorix/saturate.h"

#include "mediatext.h"

#include <cmath>
#include <cstring>

namespace Quorix {

using namespace MediaText;

namespace {

// Both tables are indexed by pitch class, 0 for C up to 11 for B, and differ only in the five
// notes between the letters: index 1 is "C#" here and "Db" below.
const char* const kSharpNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const kFlatNoteNames[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// The pitch class of a note letter ('h' is B); -1 for any other character.
int32 pitchClassOf(char letter) {
    switch (letter) {
        case 'c':
            return 0;
        case 'd':
            return 2;
        case 'e':
            return 4;
        case 'f':
            return 5;
        case 'g':
            return 7;
        case 'a':
            return 9;
        case 'b':
        case 'h':
            return 11;
        default:
            return -1;
    }
}

// From here on a double no longer tells hundredths of a sixteenth apart (2^53 / 400).
constexpr double kLargestFractionalLength = 2.25e13;

// A note number kept to the 32-bit range.
int64 noteNumber(double note) {
    // The limits are compared as doubles before the cast, because converting a double that does
    // not fit into int64 is undefined.
    return note > INT32_MAX ? INT32_MAX : note < INT32_MIN ? INT32_MIN : int64(note);
}

}  // namespace

//------------------------------------------------------------------------------------------
// Notes and keys
//------------------------------------------------------------------------------------------

tresult NoteInputFormatter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, INoteInputValue)
    return FormatterBase::queryInterface(iid, object);
}

// The pitch class is the note modulo 12 and the octave is the quotient less 2, so note 0 lies in
// octave -2. Note 61 with kWithOctave gives 61 % 12 = 1 and 61 / 12 - 2 = 3, printed as "C# 3", or
// "Db 3" with kFlatNames added.
String& MusicNoteFormatter::printNoteName(String& text, const Variant& note, int32 flags) {
    const int64 number = integerOf(note);
    // A negative number would leave a negative remainder and index outside the name tables. The
    // dash is read back by scanNoteName as -1.
    if (number < 0) {
        text.assignASCII(" - ");
        return text;
    }
    Builder builder;
    builder.append(((flags & kFlatNames) ? kFlatNoteNames : kSharpNoteNames)[number % 12]);
    if (flags & kWithOctave)
        builder.append(' ').appendInt(number / 12 - 2);
    builder.assignTo(text);
    return text;
}

// Accepts a leading dash, read as -1, a letter with an optional accidental and octave, or a plain
// number from 0 to 127. "c#3" is pitch class 1 in octave 3, so 1 + (3 + 2) * 12 = 61, the reverse
// of printNoteName. When false is returned, note is unchanged.
bool MusicNoteFormatter::scanNoteName(Variant& note, const String& text) {
    Ascii ascii(text, Ascii::kTrimmed | Ascii::kLowerCase);
    const char* p = ascii.get();
    if (!*p)
        return false;
    if (*p == '-') {
        note = int64(-1);
        return true;
    }
    int32 pitchClass = pitchClassOf(*p);
    if (pitchClass >= 0) {
        // The search for an accidental starts behind the letter, so the "b" of the note B is not
        // taken for a flat: "bb" is 11 - 1 = 10.
        const char* rest = p + 1;
        if (const char* sharp = std::strchr(rest, '#')) {
            pitchClass++;
            rest = sharp + 1;
        } else if (const char* flat = std::strchr(rest, 'b')) {
            pitchClass--;
            rest = flat + 1;
        }
        int64 octave = 0;
        // The octave is scaled as a double, so a huge one cannot overflow before noteNumber limits
        // the result. Without a readable octave, octave 0 is assumed, 24 above the pitch class:
        // "c" gives 24.
        if (readDecimal(rest, octave))
            note = noteNumber(pitchClass + (double(octave) + 2) * 12);
        else
            note = int64(pitchClass + 24);
        return true;
    }
    int64 number = 0;
    if (!readDecimal(p, number) || number < 0 || number > 127)
        return false;
    note = number;
    return true;
}

bool MusicNoteFormatter::printString(String& text, const Variant& value) {
    printNoteName(text, value, noteFlags);
    return true;
}

bool MusicNoteFormatter::scanString(Variant& value, const String& text) {
    return scanNoteName(value, text);
}

bool MusicNoteFormatter::makeValue(Variant& value, int32 note, float) {
    value = int64(note);
    return true;
}

// Flags 0 mean sharp names without an octave, so notes 1 and 61 both print as "C#".
bool MusicKeyFormatter::printString(String& text, const Variant& value) {
    MusicNoteFormatter::printNoteName(text, value, 0);
    return true;
}

bool MusicKeyFormatter::scanString(Variant& value, const String& text) {
    return MusicNoteFormatter::scanNoteName(value, text);
}

bool MusicKeyFormatter::makeValue(Variant& value, int32 note, float) {
    value = int64(note);
    return true;
}

//------------------------------------------------------------------------------------------
// Pads and velocities
//------------------------------------------------------------------------------------------

bool MusicPadFormatter::printString(String& text, const Variant& value) {
    text.empty();
    // Pads are stored from 0 and shown from 1. The sum is made in 64 bits so that the largest
    // int32 does not overflow.
    text.appendFormat(padText(), Variant(int64(int32Of(value)) + 1));
    return true;
}

bool MusicPadFormatter::scanString(Variant& value, const String& text) {
    Ascii ascii(text, Ascii::kTrimmed | Ascii::kLowerCase);
    // Whatever stands before the first digit is skipped: "pad 5" reads 5 and stores 4. Numbers
    // outside 1 to 128 are refused.
    const char* digit = std::strpbrk(ascii.get(), "0123456789");
    int64 number = 0;
    if (!digit || !readDecimal(digit, number) || number < 1 || number > 128)
        return false;
    value = number - 1;
    return true;
}

bool MusicVelocityFormatter::printString(String& text, const Variant& value) {
    text = printPercent(value);
    return true;
}

bool MusicVelocityFormatter::scanString(Variant& value, const String& text) {
    Variant read;
    return scanPercent(read, text) && storeNumber(value, read.asDouble());
}

bool MusicVelocityFormatter::makeValue(Variant& value, int32, float velocity) {
    value = double(velocity);
    return true;
}

bool MusicMidiVelocityFormatter::printString(String& text, const Variant& value) {
    printMidiValue(text, value);
    return true;
}

bool MusicMidiVelocityFormatter::scanString(Variant& value, const String& text) {
    return scanMidiValue(value, text);
}

// Stores the same double as MusicVelocityFormatter::makeValue; the two formatters differ in the
// text they print and read.
bool MusicMidiVelocityFormatter::makeValue(Variant& value, int32, float velocity) {
    value = double(velocity);
    return true;
}

//------------------------------------------------------------------------------------------
// Lengths
//------------------------------------------------------------------------------------------

bool MusicLengthFormatter::printString(String& text, const Variant& value) {
    // Splits a length into quarters, sixteenths and hundredths of a sixteenth, working on the
    // magnitude so that the remainders stay positive. 2.33 is 932 steps: 932 / 400 = 2, 932 % 400
    // / 100 = 1 and 932 % 100 = 32, printed as "2.01.32".
    const double quarters = numberOf(value);
    const double magnitude = std::fabs(quarters);
    int64 whole = 0;
    int64 sixteenths = 0;
    int64 hundredths = 0;
    if (magnitude < kLargestFractionalLength) {
        // Counted in hundredths of a sixteenth (1/400 quarter). A length read from a text is a
        // sum of such steps that may land a rounding error below its step ("40.03.73" reads
        // 40.9325 - 1e-14): within that error it counts as the step, so it prints as it read.
        double steps = magnitude * 400;
        const double nearest = std::round(steps);
        if (std::fabs(steps - nearest) <= nearest * 1e-12)
            steps = nearest;
        // What is left between two steps is cut, not rounded: 0.0049 quarters is 1.96 steps and
        // prints as "0.00.01".
        const int64 total = truncateToInt64(steps);
        whole = total / 400;
        sixteenths = total % 400 / 100;
        hundredths = total % 100;
    } else {
        whole = truncateToInt64(magnitude);  // beyond the resolution of a hundredth
    }
    Builder builder;
    if (quarters < 0)
        builder.append('-');
    builder.appendInt(whole).append('.').appendInt(sixteenths, 2).append('.').appendInt(hundredths, 2);
    builder.assignTo(text);
    return true;
}

bool MusicLengthFormatter::scanString(Variant& value, const String& text) {
    // Up to three integers joined by '.' ("%i(1).%i(2).%i(3)"): each an optional sign and
    // decimal digits, 0 for a sign alone; reading stops at the first part that is missing.
    Ascii ascii(text);
    const char* p = ascii.get();
    int64 parts[3] = {0, 0, 0};
    int32 count = 0;
    while (count < 3) {
        // From the second part on a dot must come first. "2.1" ends after two parts and gives 2 +
        // 0.25 = 2.25.
        if (count > 0 && *p++ != '.')
            break;
        const char* start = p;
        if (*p == '+' || *p == '-')
            p++;
        if (p == start && (*p < '0' || *p > '9'))
            break;
        readDecimal(start, parts[count]);
        while (*p >= '0' && *p <= '9')
            p++;
        count++;
    }
    if (count == 0)
        return false;
    // A negative length is printed as "-" and its magnitude: the quarters read as a
    // magnitude too, so that "-1.02.00" reads -1.5.
    const double length =
        std::fabs(double(parts[0])) + double(parts[1]) * 0.25 + double(parts[2]) * 0.0025;
    // The sign comes from the first character, not from parts[0], because the 0 read from
    // "-0.02.00" has lost it; that text gives -0.5.
    return storeNumber(value, ascii.get()[0] == '-' ? -length : length);
}

//------------------------------------------------------------------------------------------
// Pitch intervals
//------------------------------------------------------------------------------------------

bool PitchCentsSemitonesFormatter::printString(String& text, const Variant& value) {
    const double cents = numberOf(value);
    // Rounding to hundredths of a cent comes before the cut to whole cents, so 99.996 counts as
    // 100 and not as 99. 1250 cents split into 1 octave, 0 semitones and 50 cents: "1 oct 0.50
    // st".
    const double rounded = std::round(std::fabs(cents) * 100);
    const int64 whole = truncateToInt64(rounded) / 100;
    const int64 octaves = whole / 1200;
    const int64 semitones = (whole - octaves * 1200) / 100;
    Builder builder;
    // The test of whole keeps a tiny negative value from printing as "-0.00 st".
    if (cents < 0 && whole != 0)
        builder.append('-');
    if (octaves != 0)
        builder.appendInt(octaves).append(" oct ");
    builder.appendInt(semitones).append('.').appendInt(whole % 100, 2).append(" st").assignTo(text);
    return true;
}

bool PitchCentsSemitonesFormatter::scanString(Variant& value, const String& text) {
    Ascii ascii(text, Ascii::kTrimmed | Ascii::kLowerCase);
    const char* p = ascii.get();
    double sign = 1;
    // The sign is taken off here and applied to the whole sum at the end, so "-1 oct 0.50 st"
    // gives -(1200 + 50) = -1250.
    if (*p == '-') {
        sign = -1;
        p++;
        while (*p == ' ')
            p++;
    }
    int64 octaves = 0;
    // An "o" marks the form with octaves. The first character is tested because the search begins
    // at the second, which an empty text does not have.
    if (ascii.get()[0] && std::strchr(ascii.get() + 1, 'o')) {
        const char* end = p;
        if (readDecimal(p, octaves, &end))
            p = end;
        while (*p && (*p < '0' || *p > '9'))
            p++;
    }
    float number = 0.f;
    UnitFormat::scanFloat(number, p);
    // The small addition makes up for a float that falls just short of the typed decimals: 0.29 is
    // held as about 0.28999999 and would be cut to 28 cents instead of 29.
    const double semitonesAndCents = double(number) + 0.0001;
    const int64 semitones = truncateToInt64(semitonesAndCents);
    int64 cents = truncateToInt64(std::fmod(semitonesAndCents, 1.0) * 100);
    cents = cents < 0 ? 0 : cents > 99 ? 99 : cents;
    const double magnitude =
        std::fabs(double(octaves)) * 1200 + std::fabs(double(semitones)) * 100 + double(cents);
    value = magnitude * sign;
    return true;
}

bool PitchCentsFormatter::printString(String& text, const Variant& value) {
    Builder builder;
    if (value.isInt())
        builder.appendInt(value.intValue());
    else
        builder.appendFixed(numberOf(value), 2);
    builder.append(" ct").assignTo(text);
    return true;
}

bool PitchCentsFormatter::scanString(Variant& value, const String& text) {
    double cents = 0;
    return text.getFloatValue(cents) && storeNumber(value, cents);
}

bool PitchSemitonesFormatter::printString(String& text, const Variant& value) {
    // Only an integer is printed; a value of another type gives an empty text and still returns
    // true.
    if (value.isInt()) {
        Builder builder;
        builder.appendInt(value.intValue()).append(" st").assignTo(text);
    } else {
        text.empty();
    }
    return true;
}

bool PitchSemitonesFormatter::scanString(Variant& value, const String& text) {
    int64 semitones = 0;
    if (!text.getIntValue(semitones))
        return false;
    value = semitones;
    return true;
}

}  // namespace Quorix
