// The MIDI and controller members of the "Media." formatters.
#include "quorix/params/mediaformatters.h"

#include "mediatext.h"

#include <cmath>
#include <cstring>

namespace Quorix {

using namespace MediaText;

namespace {

// One status and its name, searched by status when printing and by name when scanning.
struct StatusName {
    uint32 status;
    const char* name;
};

// Rows below 0xF0 hold only the high four bits, because printString masks the low four away before
// it searches; rows from 0xF0 up hold the whole byte. 0xF4, 0xF5, 0xF7 and 0xFD have no row and
// print as hex.
const StatusName kStatusNames[] = {
    {0x80, "NoteOff"},      {0x90, "NoteOn"},      {0xA0, "PolyPressure"},  {0xB0, "Controller"},
    {0xC0, "ProgramChange"}, {0xD0, "AfterTouch"}, {0xE0, "PitchBend"},     {0xF0, "Sysex"},
    {0xF1, "QuarterFrame"}, {0xF2, "SongPointer"}, {0xF3, "SongSelect"},    {0xF6, "TuneRequest"},
    {0xF8, "Clock"},        {0xF9, "Tick"},        {0xFA, "ClockStart"},    {0xFB, "ClockContinue"},
    {0xFC, "ClockStop"},    {0xFE, "ActiveSensing"}, {0xFF, "Reset"},
};

// Both directions search the rows from the top, so their order by number does not matter, but a
// name used twice would read back as the number of its first row.
struct ControllerName {
    int32 number;
    const char* name;
};

// 128 to 130 stand for the messages that are no controllers.
const ControllerName kControllerNames[] = {
    {0, "Bank Select MSB"},
    {1, "Modulation"},
    {2, "Breath Controller"},
    {4, "Foot Controller"},
    {5, "Portamento Time"},
    {6, "Data Entry MSB"},
    {7, "Volume"},
    {8, "Balance"},
    {11, "Expression"},
    {12, "Effect Control 1"},
    {13, "Effect Control 2"},
    {16, "General Purpose 1"},
    {17, "General Purpose 2"},
    {18, "General Purpose 3"},
    {19, "General Purpose 4"},
    {32, "Bank Select LSB"},
    {38, "Data Entry LSB"},
    {64, "Sustain Pedal OnOff"},
    {65, "Portamento OnOff"},
    {66, "Sustenuto OnOff"},
    {67, "Soft Pedal OnOff"},
    {68, "Legato Footswitch OnOff"},
    {69, "Hold 2 OnOff"},
    {70, "Sound Variation"},
    {74, "Filter Cutoff"},
    {72, "Release Time"},
    {73, "Attack Time"},
    {71, "Filter Resonance"},
    {75, "Decay Time"},
    {76, "Vibrato Rate"},
    {77, "Vibrato Depth"},
    {78, "Vibrato Delay"},
    {79, "Sound Controller 10"},
    {80, "General Purpose 5"},
    {81, "General Purpose 6"},
    {82, "General Purpose 7"},
    {83, "General Purpose 8"},
    {84, "Portamento Control"},
    {91, "Effect Depth 1"},
    {92, "Effect Depth 2"},
    {93, "Effect Depth 3"},
    {94, "Effect Depth 4"},
    {95, "Effect Depth 5"},
    {96, "Data Increment"},
    {97, "Data Decrement"},
    {98, "NRPN Select LSB"},
    {99, "NRPN Select MSB"},
    {100, "RPN Select LSB"},
    {101, "RPN Select MSB"},
    {120, "All Sounds Off"},
    {121, "Reset All"},
    {122, "Local Control OnOff"},
    {123, "All Notes Off"},
    {124, "Omni Mode Off"},
    {125, "Omni Mode On"},
    {126, "Poly Mode OnOff"},
    {127, "Poly Mode On"},
    {128, "Pitch Bend"},
    {129, "After Touch"},
    {130, "Program Change"},
};

// The first row whose name equals the text without regard to case; else the hex value scan.
template <class Row, class Number, size_t Count>
bool scanName(Variant& value, const String& text, const Row (&rows)[Count], Number Row::*number) {
    Ascii ascii(text);
    for (const Row& row : rows)
        if (equalsNoCase(ascii.get(), row.name)) {
            value = int64(row.*number);
            return true;
        }
    // No name matched, so the text may still be the "#" form that the status printer falls back
    // to.
    return scanHexValue(value, text);
}

// A decimal integer after a prefix of this case.
bool scanAfterPrefix(Variant& value, const String& text, const char* prefix, bool prefixRequired) {
    Ascii ascii(text);
    const int32 length = int32(std::strlen(prefix));
    // The prefix is compared in the ASCII copy, but the number is read from the original text
    // behind it: "Control/12" leaves "12".
    const bool prefixed = std::strncmp(ascii.get(), prefix, size_t(length)) == 0;
    if (prefixRequired && !prefixed)
        return false;
    int64 number = 0;
    if (!(prefixed ? text.subString(length) : text).getIntValue(number))
        return false;
    value = number;
    return true;
}

// A number that is above 0 (a double cut first): one less; anything else -1.
int64 channelOf(const Variant& number) {
    // 1 becomes 0 and 16 becomes 15, while 0, 0.9 (cut to 0), negative numbers and values of other
    // types become -1. Subtracting only above 0 also rules out overflow.
    const int64 n = number.isInt() || number.isFloat() ? integerOf(number) : 0;
    return n > 0 ? n - 1 : -1;
}

bool scanPercentage(Variant& value, const String& text, double scale, double offset) {
    double number = 0;
    if (!text.getFloatValue(number))
        return false;
    double normalized = number * scale + offset;
    // NaN has to be turned away before the clamp: its comparisons are all false, so it would pass
    // through and be stored.
    if (std::isnan(normalized))
        return false;
    // Out of range numbers are limited, not refused: "150" at scale 0.01 is stored as 1.
    normalized = normalized < 0 ? 0 : normalized > 1 ? 1 : normalized;
    value = normalized;
    return true;
}

}  // namespace

bool MidiValueFormatter::printString(String& text, const Variant& value) {
    printMidiValue(text, value);
    return true;
}

bool MidiValueFormatter::scanString(Variant& value, const String& text) {
    return scanMidiValue(value, text);
}

bool MidiVolumeFormatter::printString(String& text, const Variant& value) {
    const int64 volume = integerOf(value);
    // The value is already cut to an integer here, so 128.7 prints the off text as well.
    if (volume == 128) {
        text = offText();
    } else {
        Builder builder;
        builder.appendInt(volume).assignTo(text);
    }
    return true;
}

bool MidiPanFormatter::printString(String& text, const Variant& value) {
    const int64 pan = integerOf(value);
    Builder builder;
    // The cut toward zero makes 0.7 and -0.7 print "C". Only the plus needs adding, as a negative
    // number brings its own sign.
    if (pan == 0)
        builder.append('C');
    else if (pan > 0)
        builder.append('+').appendInt(pan);
    else
        builder.appendInt(pan);
    builder.assignTo(text);
    return true;
}

bool MidiChannelFormatter::printString(String& text, const Variant& value) {
    const int64 channel = integerOf(value);
    if (channel < 0) {
        text = offText();
    } else {
        Builder builder;
        // Channels are stored from 0 and shown from 1, so 0 prints "CH 1". The largest int64 is
        // printed as it is, because adding 1 would overflow.
        builder.append("CH ").appendInt(channel == INT64_MAX ? channel : channel + 1).assignTo(text);
    }
    return true;
}

// Each pass tries a number first, then a leading "ch", then the off text. A number goes through
// channelOf, so 5 is stored as 4, the reverse of printString.
bool MidiChannelFormatter::scanString(Variant& value, const String& text) {
    static const String pattern = String::fromASCII("%(1)");
    String rest = text;
    for (;;) {
        // The trim changes the string object in place, so it works on a clone and leaves the
        // caller's text alone.
        String trimmed(rest.getObject()->clone());
        if (trimmed.getObject())
            trimmed.getObject()->trimWhitespace();
        Variant number;
        if (trimmed.scanFormat(pattern, &number, 1) == 1) {
            value = channelOf(number);
            return true;
        }
        Ascii ascii(trimmed);
        if (startsWithNoCase(ascii.get(), "ch")) {
            // For "CH 5" the next pass starts from " 5" and trims it. Every repeat drops two
            // characters, so the loop ends.
            rest = trimmed.subString(2);
            continue;
        }
        // A first letter "o" in either case is enough for off, whatever the language; the
        // translated off text may stand anywhere. Both store -1, which printString shows as off.
        if (ascii.get()[0] == 'o' || ascii.get()[0] == 'O' ||
            trimmed.indexOf(offText(), StringFlags::kIgnoreCase) >= 0) {
            value = int64(-1);
            return true;
        }
        return false;
    }
}

bool MidiStatusFormatter::printString(String& text, const Variant& value) {
    const int64 number = integerOf(value);
    int64 status = number & 0xF0;
    // Below 0xF0 the low four bits are left out of the search, so 0x93 finds "NoteOn" at 0x90.
    // From 0xF0 up they tell the messages apart, so 0xF8 must stay whole to find "Clock".
    if (status >= 0xF0)
        status = number & 0xFF;
    for (const StatusName& row : kStatusNames)
        if (row.status == status) {
            text.assignASCII(row.name);
            return true;
        }
    Builder builder;
    // The unmasked number is printed, so 0x45 keeps its low digit.
    builder.append('#').appendHex(number, 2).assignTo(text);
    return true;
}

bool MidiStatusFormatter::scanString(Variant& value, const String& text) {
    // A name gives back only the row's status: 0x93 prints as "NoteOn" and is read as 0x90.
    return scanName(value, text, kStatusNames, &StatusName::status);
}

bool MidiControllerNameFormatter::printString(String& text, const Variant& value) {
    const int64 number = integerOf(value);
    for (const ControllerName& row : kControllerNames)
        if (row.number == number) {
            text.assignASCII(row.name);
            return true;
        }
    Builder builder;
    builder.append("Control ").appendInt(number).assignTo(text);
    return true;
}

bool MidiControllerNameFormatter::scanString(Variant& value, const String& text) {
    return scanName(value, text, kControllerNames, &ControllerName::number);
}

bool MidiControllerNumberFormatter::printString(String& text, const Variant& value) {
    const int64 number = integerOf(value);
    // Numbers from 128 up are not controllers, so they give an empty text and still count as
    // printed.
    if (number >= 128) {
        text.empty();
    } else {
        Builder builder;
        builder.append("CC ").appendInt(number).assignTo(text);
    }
    return true;
}

bool MidiControllerNumberFormatter::scanString(Variant& value, const String& text) {
    // The prefix is optional here, so a bare "12" is read too; its case has to match to be
    // skipped.
    return scanAfterPrefix(value, text, "CC", false);
}

bool ControllerClassFormatter::printString(String& text, const Variant& value) {
    Builder builder;
    builder.append("Control/").appendInt(integerOf(value)).assignTo(text);
    return true;
}

bool ControllerClassFormatter::scanString(Variant& value, const String& text) {
    // Without the prefix the scan fails and value keeps what it had.
    return scanAfterPrefix(value, text, "Control/", true);
}

bool ControllerValueFormatter::printString(String& text, const Variant& value) {
    Builder builder;
    builder.appendFixed(numberOf(value) * 100, 2).assignTo(text);
    return true;
}

bool ControllerValueFormatter::scanString(Variant& value, const String& text) {
    return scanPercentage(value, text, 0.01, 0);
}

bool PitchBendValueFormatter::printString(String& text, const Variant& value) {
    // The middle 0.5 maps to 0 and the ends to -100 and +100, so 0.75 prints "+50.00" and 0.5
    // prints "0.00" without a sign.
    const double bend = (numberOf(value) - 0.5) * 200;
    Builder builder;
    if (bend > 0)
        builder.append('+');
    builder.appendFixed(bend, 2).assignTo(text);
    return true;
}

bool PitchBendValueFormatter::scanString(Variant& value, const String& text) {
    // Undoes the printed scale: 1/200 is 0.005, and 0.5 moves the middle back.
    return scanPercentage(value, text, 0.005, 0.5);
}

}  // namespace Quorix
