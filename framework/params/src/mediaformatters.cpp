// The general "Media." formatters, the helpers of the family and the registration of all
// forty records.
#include "quorix/params/mediaformatters.h"
#include "quorix/object/localized.h"
#include "quorix/object/stringutils.h"
#include "quorix/object/unitformat.h"
#include "quorix/saturate.h"

#include "mediatext.h"
#include "numbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Quorix {

BEGIN_TRANSLATION_SCOPE("Media")
LOCALIZED_TEXT(kMonoText, "Mono")
LOCALIZED_TEXT(kStereoText, "Stereo")
LOCALIZED_TEXT(kOffText, "Off")
LOCALIZED_TEXT(kPadText, "Pad %(1)")
LOCALIZED_TEXT(kLufsText, "LUFS")
END_TRANSLATION_SCOPE

//------------------------------------------------------------------------------------------
// Helpers
//------------------------------------------------------------------------------------------

namespace MediaText {

namespace {

// Changes ASCII letters only and does not depend on the locale.
char lowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

}  // namespace

Ascii::Ascii(const String& text, int32 options) {
    const uchar* chars = text.text();
    int32 length = chars ? text.length() : 0;
    // The terminating zero needs a place too, so a text exactly as long as the stack buffer
    // already goes to the heap.
    if (length >= int32(sizeof stackBuffer)) {
        heapBuffer.reset(new char[size_t(length) + 1]);
        data = heapBuffer.get();
    }
    int32 start = 0;
    int32 end = length;
    if (options & kTrimmed) {
        while (start < end && (chars[start] == ' ' || chars[start] == '\t' || chars[start] == '\r' ||
                               chars[start] == '\n'))
            start++;
        while (end > start && (chars[end - 1] == ' ' || chars[end - 1] == '\t' || chars[end - 1] == '\r' ||
                               chars[end - 1] == '\n'))
            end--;
    }
    for (int32 i = start; i < end; i++) {
        // One character in gives at most one out, so the buffer cannot overflow. Anything beyond
        // ASCII becomes '?', which the readers below take neither for a digit nor for a unit.
        char c = chars[i] < 0x80 ? char(chars[i]) : '?';
        if (c == 0)
            break;  // the C readers stop there as well
        if (options & kLowerCase)
            c = lowerCase(c);
        else if ((options & kUpperCase) && c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        data[count++] = c;
    }
    data[count] = 0;
}

bool startsWithNoCase(const char* text, const char* prefix) {
    // If text ends first, its terminating zero differs from the prefix character and the loop
    // returns, so nothing behind the end is read. An empty prefix matches any text.
    for (; *prefix; text++, prefix++)
        if (lowerCase(*text) != lowerCase(*prefix))
            return false;
    return true;
}

bool equalsNoCase(const char* text, const char* other) {
    for (; *text && *other; text++, other++)
        if (lowerCase(*text) != lowerCase(*other))
            return false;
    // At least one text has ended here; they are equal only if both have.
    return *text == *other;
}

bool readDecimal(const char* text, int64& value, const char** end) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        p++;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    // A sign without a digit is no number; value and end stay untouched then.
    if (*p < '0' || *p > '9')
        return false;
    uint64 magnitude = 0;
    // The negative side reaches one further: 2^63 against 2^63 - 1.
    const uint64 limit = negative ? uint64(INT64_MAX) + 1 : uint64(INT64_MAX);
    for (; *p >= '0' && *p <= '9'; p++) {
        const uint64 digit = uint64(*p - '0');
        // Tests before multiplying, so the product cannot overflow, and stays at the limit for all
        // further digits. Reading 9223372036854775808, the last digit meets 922337203685477580 >
        // (limit - 8) / 10 and gives the limit. The loop still runs on, so end lands behind the
        // whole number.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // Negated as an unsigned number, because the magnitude 2^63 has no positive int64 to negate.
    value = negative ? int64(0u - magnitude) : int64(magnitude);
    if (end)
        *end = p;
    return true;
}

int64 integerOf(const Variant& value) {
    // Floating values lose their fraction; anything that is not a number counts as 0.
    return value.isFloat() ? truncateToInt64(value.floatValue()) : value.isInt() ? value.intValue() : 0;
}

int32 int32Of(const Variant& value) {
    // Integers beyond the int32 range stop at its ends instead of losing their upper bits.
    return value.isFloat() ? truncateToInt32(value.floatValue()) : saturateCast<int32>(integerOf(value));
}

double numberOf(const Variant& value) {
    if (value.isInt())
        return double(value.intValue());
    // Only NaN becomes 0 here; an infinity is passed on to the caller.
    if (value.isFloat() && !std::isnan(value.floatValue()))
        return value.floatValue();
    return 0;
}

bool storeNumber(Variant& value, double number) {
    // Keeps NaN and infinities out of the parameters: the scan fails and value keeps what it had.
    if (!std::isfinite(number))
        return false;
    value = number;
    return true;
}

bool scanHexValue(Variant& value, const String& text) {
    Ascii ascii(text);
    int64 number = 0;
    bool read = false;
    // A leading '#' marks hexadecimal digits, as HexValueFormatter prints them: "#1F" reads as 31.
    // Other texts are read as plain integers.
    if (ascii.get()[0] == '#') {
        auto format = queryInterfacePtr<IStringFormat>(text.subString(1).getObject());
        read = format && format->getHex(number) == kResultOk;
    } else {
        read = text.getIntValue(number);
    }
    if (!read)
        return false;
    value = number;
    return true;
}

void printMidiValue(String& text, const Variant& value) {
    const double number = numberOf(value);
    // The sign is set aside, so that both directions round alike: 0.5 gives 63.5 + 0.5 = 64 and
    // -0.5 gives -64.
    const int64 steps = truncateToInt64(std::fabs(number) * 127 + 0.5) & 0x7F;
    Builder builder;
    builder.appendInt(number < 0 ? -steps : steps).assignTo(text);
}

bool scanMidiValue(Variant& value, const String& text) {
    int64 number = 0;
    if (!text.getIntValue(number))
        return false;
    // Limited to -127 .. 127, so the result stays within -1 .. 1. "64" becomes 64 / 127 = 0.504,
    // which printMidiValue shows as 64 again.
    const int64 bounded = number > 127 ? 127 : number < -127 ? -127 : number;
    value = double(bounded) / 127;
    return true;
}

const String& monoText() {
    return kMonoText.getText();
}

const String& stereoText() {
    return kStereoText.getText();
}

const String& offText() {
    return kOffText.getText();
}

const String& padText() {
    return kPadText.getText();
}

const String& lufsText() {
    return kLufsText.getText();
}

}  // namespace MediaText

using namespace MediaText;

namespace {

const char* const kDegreeSign = "\xC2\xB0";

bool readNumber(const String& text, double& number) {
    return text.getFloatValue(number);
}

// Tempo rounded to four decimals, at most two trailing zeros dropped.
void printTempo(String& text, double bpm, bool withUnit) {
    Builder builder;
    // 120 is first "120.0000" and then "120.00"; 120.1234 keeps its four decimals because it does
    // not end in zeros.
    builder.appendFixed(std::round(bpm * 10000) * 0.0001, 4).trimEnd('0', 2);
    if (withUnit)
        builder.append(" BPM");
    builder.assignTo(text);
}

// Seconds per beat as beats per minute; 0 for a value of 0.
void printSecondsPerBeat(String& text, const Variant& value, bool withUnit) {
    const double seconds = numberOf(value);
    // Half a second per beat gives 60 / 0.5 = 120.
    printTempo(text, seconds == 0 ? 0 : 60 / seconds, withUnit);
}

void printLevel(String& text, const Variant& value, bool withUnit) {
    const double gain = numberOf(value);
    Builder builder;
    // The bound lies just above 10^-7.2, the gain of -144 dB, so -144 dB itself already prints as
    // "-oo". Zero and negative gains end here too and do not reach the logarithm.
    if (std::isnan(gain) || gain < 6.31684e-8) {
        builder.append("-oo");
    } else {
        // 20 * log10 rounded to tenths: a gain of 0.5 gives round(-60.2) * 0.1 = -6.0.
        const double level = std::round(200 * std::log10(gain)) * 0.1;
        // Tested after rounding, so that a gain of 0.999 (-0.009 dB) does not come out as "-0.0".
        // This text is the same with and without the unit.
        if (level == 0) {
            text.assignASCII("0dB");
            return;
        }
        if (level > 0)
            builder.append('+');
        builder.appendFixed(level, 1);
    }
    if (withUnit)
        builder.append(" dB");
    builder.assignTo(text);
}

// Decibels with one decimal and a suffix; "-oo" below -144.
void printDecibels(Builder& builder, double dB) {
    if (dB < -144) {
        builder.append("-oo");
        return;
    }
    if (dB > 0)
        builder.append('+');
    builder.appendFixed(dB, 1);
}

// A number always reads (0 without one); a number that is not finite does not.
bool scanDecibels(Variant& value, const String& text) {
    double dB = 0;
    // The result is ignored on purpose: dB keeps its 0 if there is no number.
    readNumber(text, dB);
    return storeNumber(value, dB);
}

// The number before the first degree sign (or in the whole text) times factor.
bool scanDegrees(Variant& value, const String& text, double factor) {
    static const String degreeSign = String::fromUTF8(kDegreeSign);
    const int32 sign = text.indexOf(degreeSign);
    double degrees = 0;
    // Cutting at the sign keeps what follows it away from the number. With the factor pi / 180, 90
    // degrees are stored as 1.5708.
    if (!readNumber(sign >= 0 ? text.subString(0, sign) : text, degrees))
        return false;
    return storeNumber(value, degrees * factor);
}

void printDegrees(String& text, double degrees) {
    Builder builder;
    // The degree sign takes two bytes in UTF-8, so the text must be assigned as UTF-8.
    builder.appendFixed(degrees, 1).append(kDegreeSign).assignUTF8To(text);
}

bool scanInteger(Variant& value, const String& text) {
    int64 number = 0;
    if (!text.getIntValue(number))
        return false;
    value = number;
    return true;
}

}  // namespace

//------------------------------------------------------------------------------------------
// Numbers, times, tempo
//------------------------------------------------------------------------------------------

bool HexValueFormatter::printString(String& text, const Variant& value) {
    Builder builder;
    builder.append('#').appendHex(integerOf(value)).assignTo(text);
    return true;
}

bool HexValueFormatter::scanString(Variant& value, const String& text) {
    return scanHexValue(value, text);
}

bool SampleRateFormatter::printString(String& text, const Variant& value) {
    const double rate = numberOf(value);
    // The digits follow the rounded rate that is printed: 1000.9999 Hz is "1.001 kHz".
    const int64 whole = truncateToInt64(std::round(rate));
    // As many decimals as the rate needs, but at least one: 44100 prints "44.1", 22050 "22.05" and
    // 11025 "11.025". A value that is not a number prints as "0.0 kHz".
    const int32 decimals = !(value.isInt() || value.isFloat()) ? 1 : whole % 10 ? 3 : whole % 100 ? 2 : 1;
    Builder builder;
    builder.appendFixed(std::round(rate) / 1000, decimals).append(" kHz").assignTo(text);
    return true;
}

bool SampleRateFormatter::scanString(Variant& value, const String& text) {
    double rate = 0;
    if (!readNumber(text, rate))
        return false;
    Ascii ascii(text);
    // A 'k' of either case anywhere in the text means thousands: "44.1 kHz" gives 44100, while
    // "44100 Hz" is taken as it stands.
    if (std::strchr(ascii.get(), 'k') || std::strchr(ascii.get(), 'K'))
        rate *= 1000;
    return storeNumber(value, rate);
}

bool SecondsFormatter::printString(String& text, const Variant& value) {
    const double seconds = numberOf(value);
    Builder builder;
    // The unit and the decimals follow the size: 0.005 prints "5.00 ms", 0.05 "50.0 ms", 0.5 "500
    // ms" and 2.5 "2.500 s". The bounds are tested in rising order, so each one only needs its
    // upper end.
    if (seconds == 0)
        builder.append("0 s");
    else if (seconds < 0.00001)
        builder.appendFixed(seconds * 1000, 6).append(" ms");
    else if (seconds < 0.01)
        builder.appendFixed(seconds * 1000, 2).append(" ms");
    else if (seconds < 0.1)
        builder.appendFixed(seconds * 1000, 1).append(" ms");
    else if (seconds < 1)
        builder.appendFixed(seconds * 1000, 0).append(" ms");
    else if (seconds < 10)
        builder.appendFixed(seconds, 3).append(" s");
    else if (seconds < 100)
        builder.appendFixed(seconds, 2).append(" s");
    else
        builder.appendFixed(seconds, 1).append(" s");
    builder.assignTo(text);
    return true;
}

bool SecondsFormatter::scanString(Variant& value, const String& text) {
    double seconds = 0;
    // A text without a number reads as 0 seconds.
    readNumber(text, seconds);
    Ascii ascii(text);
    // Only the lower-case unit counts as milliseconds: "250 ms" gives 0.25, a bare "250" stays 250
    // seconds.
    if (std::strstr(ascii.get(), "ms"))
        seconds *= 0.001;
    return storeNumber(value, seconds);
}

bool MillisecondsFormatter::printString(String& text, const Variant& value) {
    const double ms = numberOf(value) * 1000;
    Builder builder;
    // Adding the half with the sign of the value makes the truncation round to the nearest: 12.6
    // ms gives 13.1 and prints 13, and -12.6 prints -13.
    builder.appendInt(truncateToInt32(ms >= 0 ? ms + 0.5 : ms - 0.5)).append(" ms").assignTo(text);
    return true;
}

bool MillisecondsFormatter::scanString(Variant& value, const String& text) {
    double ms = 0;
    // The unit is not looked at: a bare "20" means 20 ms and is stored as 0.02.
    readNumber(text, ms);
    return storeNumber(value, ms * 0.001);
}

bool LatencyFormatter::printString(String& text, const Variant& value) {
    const double seconds = numberOf(value);
    Builder builder;
    if (seconds >= 100)
        builder.appendInt(truncateToInt32(seconds * 1000));
    else
        builder.appendFixed(seconds * 1000, 1);
    builder.append(" ms").assignTo(text);
    return true;
}

bool BPMFormatter::printString(String& text, const Variant& value) {
    printTempo(text, numberOf(value), true);
    return true;
}

bool BPMFormatter::scanString(Variant& value, const String& text) {
    double bpm = 0;
    return readNumber(text, bpm) && storeNumber(value, bpm);
}

bool BPMValueFormatter::printString(String& text, const Variant& value) {
    printTempo(text, numberOf(value), false);
    return true;
}

bool TempoFormatter::printString(String& text, const Variant& value) {
    printSecondsPerBeat(text, value, true);
    return true;
}

bool TempoFormatter::scanString(Variant& value, const String& text) {
    double bpm = 0;
    if (!readNumber(text, bpm))
        return false;
    // A tempo too small for a float becomes 0 here, so that the test below catches it along with a
    // plain 0.
    const float narrowed = static_cast<float>(bpm);
    // No tempo of 0, none beyond the float range: no seconds per beat to store.
    if (narrowed == 0 || !std::isfinite(narrowed))
        return false;
    // The stored value is the length of a beat: "120" gives 60 / 120 = 0.5.
    return storeNumber(value, 60 / double(narrowed));
}

bool TempoValueFormatter::printString(String& text, const Variant& value) {
    printSecondsPerBeat(text, value, false);
    return true;
}

bool BitDepthFormatter::printString(String& text, const Variant& value) {
    Builder builder;
    builder.appendInt(int32Of(value)).append(" bit").assignTo(text);
    return true;
}

bool ChannelsFormatter::printString(String& text, const Variant& value) {
    const int64 channels = integerOf(value);
    if (channels == 1) {
        text = monoText();
    } else if (channels == 2) {
        text = stereoText();
    } else {
        // Everything but 1 and 2 prints as a count, for example "6ch"; 0 gives "0ch".
        Builder builder;
        builder.appendInt(channels).append("ch").assignTo(text);
    }
    return true;
}

bool ChannelsFormatter::scanString(Variant& value, const String& text) {
    // The names come first because they hold no number to read. They are compared in their
    // translated form, the one that printString writes.
    if (text.compare(monoText(), StringFlags::kIgnoreCase) == 0) {
        value = int64(1);
        return true;
    }
    if (text.compare(stereoText(), StringFlags::kIgnoreCase) == 0) {
        value = int64(2);
        return true;
    }
    return scanInteger(value, text);
}

//------------------------------------------------------------------------------------------
// Levels, ratio
//------------------------------------------------------------------------------------------

bool GainFormatter::printString(String& text, const Variant& value) {
    printLevel(text, value, false);
    return true;
}

bool GainFormatter::scanString(Variant& value, const String& text) {
    double dB = 0;
    if (!readNumber(text, dB))
        return false;
    // Below -144 dB the gain is exactly 0, not a tiny remainder; "-6" gives 10^-0.3 = 0.501.
    return storeNumber(value, dB >= -144 ? std::pow(10.0, dB / 20) : 0.0);
}

bool GainDBFormatter::printString(String& text, const Variant& value) {
    printLevel(text, value, true);
    return true;
}

bool DBFormatter::printString(String& text, const Variant& value) {
    Builder builder;
    // The value is in dB already, unlike the gains that GainFormatter takes.
    printDecibels(builder, numberOf(value));
    builder.append(" dB").assignTo(text);
    return true;
}

bool DBFormatter::scanString(Variant& value, const String& text) {
    return scanDecibels(value, text);
}

bool LUFSFormatter::printString(String& text, const Variant& value) {
    Builder builder;
    printDecibels(builder, numberOf(value));
    builder.append(' ').assignTo(text);
    // The unit is a translated string and cannot go through the builder's plain characters, so it
    // is appended once the text is assigned.
    text.append(lufsText());
    return true;
}

bool DBToleranceFormatter::printString(String& text, const Variant& value) {
    Builder builder;
    builder.append("\xC2\xB1 ").appendFixed(numberOf(value), 1).append(" dB").assignUTF8To(text);
    return true;
}

bool DBToleranceFormatter::scanString(Variant& value, const String& text) {
    // Drops the plus-minus sign, the unit and also a minus, so the tolerance read is not negative:
    // "± 1.5 dB" leaves "1.5".
    String digits = filterChars(text, [](uchar c) { return (c >= '0' && c <= '9') || c == '.'; });
    double dB = 0;
    return readNumber(digits, dB) && storeNumber(value, dB);
}

bool RatioFormatter::printString(String& text, const Variant& value) {
    const double ratio = numberOf(value);
    Builder builder;
    // The larger side carries the number, in tenths: 2.5 gives trunc(25.5) * 0.1 and prints "2.5 :
    // 1", while 0.25 gives trunc(40.5) * 0.1 and prints "1 : 4.0". Zero and below print "0 : 1".
    if (ratio == 1)
        builder.append("1 : 1");
    else if (ratio > 1)
        builder.appendFixed(std::trunc(ratio * 10 + 0.5) * 0.1, 1).append(" : 1");
    else if (ratio > 0)
        builder.append("1 : ").appendFixed(std::trunc(10 / ratio + 0.5) * 0.1, 1);
    else
        builder.append("0 : 1");
    builder.assignTo(text);
    return true;
}

bool RatioFormatter::scanString(Variant& value, const String& text) {
    static const String colon = String::fromASCII(":");
    const int32 split = text.indexOf(colon);
    double numerator = 0;
    double denominator = 0;
    // With a colon each side is read by itself: "4 : 1" gives 4 and "1 : 4" gives 0.25. A side
    // without a number keeps its 0.
    readNumber(split >= 0 ? text.subString(0, split) : text, numerator);
    readNumber(split >= 0 ? text.subString(split + 1) : text, denominator);
    // No ratio to a zero part ("3:0", "0:0", a text without numbers).
    if (denominator == 0)
        return false;
    return storeNumber(value, numerator / denominator);
}

//------------------------------------------------------------------------------------------
// Pan, angles, number
//------------------------------------------------------------------------------------------

bool StereoPanFormatter::printString(String& text, const Variant& value) {
    // Narrowed to float, so that a double that misses 0.5 by less than float precision still
    // prints as centre.
    const float pan = static_cast<float>(numberOf(value));
    Builder builder;
    // 1 is fully left and 0 fully right, with the distance from the centre in percent: 0.75 gives
    // 0.25 * 200 = 50 and prints "L50", 0.25 prints "R50".
    if (pan == 0.5f)
        builder.append("<C>");
    else if (pan > 0.5f && pan < 1)
        builder.append('L').appendInt(truncateToInt64((double(pan) - 0.5) * 200 + 0.5));
    else if (pan >= 1)
        builder.append("<L>");
    else if (pan > 0 && pan < 0.5f)
        builder.append('R').appendInt(truncateToInt64((0.5 - double(pan)) * 200 + 0.5));
    else
        builder.append("<R>");
    builder.assignTo(text);
    return true;
}

bool StereoPanFormatter::scanString(Variant& value, const String& text) {
    Ascii ascii(text, Ascii::kUpperCase);
    const char* p = ascii.get();
    // A 'C' anywhere means centre. Upper-casing the text first lets small letters work too.
    if (std::strchr(p, 'C')) {
        value = 0.5;
        return true;
    }
    // Skips the bracket of "<L>" and "<R>", so that the side letter comes next.
    if (const char* bracket = std::strchr(p, '<'))
        p = bracket + 1;
    if (!*p)
        return false;
    const char side = *p++;
    int64 number = 0;
    // A side without a number means all the way: "<R>" gives 0 and "<L>" gives 1.
    if (!readDecimal(p, number)) {
        value = side == 'R' ? 0.0 : 1.0;
        return true;
    }
    // The inverse of the printed percentage, read as if for the left: 50 gives 0.75, and the right
    // side mirrors it to 0.25. Numbers beyond 100 stop at the end of the range.
    double position = double(number) * 0.005 + 0.5;
    position = position < 0 ? 0 : position > 1 ? 1 : position;
    value = side == 'R' ? 1 - position : position;
    return true;
}

bool AngleFormatter::printString(String& text, const Variant& value) {
    // The factor is 180 / pi, since the value is in radians.
    printDegrees(text, numberOf(value) * 57.29577951308232);
    return true;
}

bool AngleFormatter::scanString(Variant& value, const String& text) {
    return scanDegrees(value, text, std::numbers::pi / 180);
}

bool DegreeFormatter::printString(String& text, const Variant& value) {
    printDegrees(text, numberOf(value));
    return true;
}

bool DegreeFormatter::scanString(Variant& value, const String& text) {
    return scanDegrees(value, text, 1);
}

bool NumberFormatter::printString(String& text, const Variant& value) {
    const int64 number = integerOf(value);
    // Zero and negative numbers show as an empty text.
    if (number > 0) {
        Builder builder;
        builder.appendInt(number).assignTo(text);
    } else {
        text.empty();
    }
    return true;
}

bool NumberFormatter::scanString(Variant& value, const String& text) {
    return scanInteger(value, text);
}

//------------------------------------------------------------------------------------------
// Registration
//------------------------------------------------------------------------------------------

const String& getTitleSeparator(int32 index) {
    static const String arrow = String::fromUTF8(" \xE2\x86\x92 ");
    static const String dash = String::fromASCII(" - ");
    static const String none;
    // Any index below 1 gives the arrow, 1 the dash and anything higher an empty text. The strings
    // are function statics, so the returned references stay valid.
    if (index < 1)
        return arrow;
    return index == 1 ? dash : none;
}

void registerMediaFormatters() {
    // Function statics: the factories are built on the first call, in this order, and a second
    // call makes no duplicates. The name is the one under which a formatter is requested, so
    // changing it breaks whoever asks for the old one.
    static FormatterFactoryOf<HexValueFormatter> hexValue("Media.HexValue");
    static FormatterFactoryOf<SampleRateFormatter> sampleRate("Media.SampleRate");
    static FormatterFactoryOf<SecondsFormatter> seconds("Media.Seconds");
    static FormatterFactoryOf<MillisecondsFormatter> milliseconds("Media.Milliseconds");
    static FormatterFactoryOf<LatencyFormatter> latency("Media.Latency");
    static FormatterFactoryOf<BPMFormatter> bpm("Media.BPM");
    static FormatterFactoryOf<BPMValueFormatter> bpmValue("Media.BPMValue");
    static FormatterFactoryOf<TempoFormatter> tempo("Media.Tempo");
    static FormatterFactoryOf<TempoValueFormatter> tempoValue("Media.TempoValue");
    static FormatterFactoryOf<BitDepthFormatter> bitDepth("Media.BitDepth");
    static FormatterFactoryOf<ChannelsFormatter> channels("Media.Channels");
    static FormatterFactoryOf<GainFormatter> gain("Media.Gain");
    static FormatterFactoryOf<GainDBFormatter> gainDB("Media.GainDB");
    static FormatterFactoryOf<DBFormatter> dB("Media.DB");
    static FormatterFactoryOf<LUFSFormatter> lufs("Media.LUFS");
    static FormatterFactoryOf<DBToleranceFormatter> dBTolerance("Media.DBTolerance");
    static FormatterFactoryOf<RatioFormatter> ratio("Media.Ratio");
    static FormatterFactoryOf<StereoPanFormatter> stereoPan("Media.StereoPan");
    static FormatterFactoryOf<AngleFormatter> angle("Media.Angle");
    static FormatterFactoryOf<DegreeFormatter> degree("Media.Degree");
    static FormatterFactoryOf<NumberFormatter> number("Media.Number");
    static FormatterFactoryOf<MusicNoteFormatter> musicNote("Media.MusicNote");
    static FormatterFactoryOf<MusicPadFormatter> musicPad("Media.MusicPad");
    static FormatterFactoryOf<MusicKeyFormatter> musicKey("Media.MusicKey");
    static FormatterFactoryOf<MusicVelocityFormatter> musicVelocity("Media.MusicVelocity");
    static FormatterFactoryOf<MusicMidiVelocityFormatter> musicMidiVelocity("Media.MusicMidiVelocity");
    static FormatterFactoryOf<MusicLengthFormatter> musicLength("Media.MusicLength");
    static FormatterFactoryOf<MidiValueFormatter> midiValue("Media.MidiValue");
    static FormatterFactoryOf<MidiVolumeFormatter> midiVolume("Media.MidiVolume");
    static FormatterFactoryOf<MidiPanFormatter> midiPan("Media.MidiPan");
    static FormatterFactoryOf<MidiChannelFormatter> midiChannel("Media.MidiChannel");
    static FormatterFactoryOf<MidiStatusFormatter> midiStatus("Media.MidiStatus");
    static FormatterFactoryOf<MidiControllerNameFormatter> midiControllerName("Media.MidiControllerName");
    static FormatterFactoryOf<MidiControllerNumberFormatter> midiControllerNumber("Media.MidiControllerNumber");
    static FormatterFactoryOf<ControllerClassFormatter> controllerClass("Media.ControllerClass");
    static FormatterFactoryOf<ControllerValueFormatter> controllerValue("Media.ControllerValue");
    static FormatterFactoryOf<PitchBendValueFormatter> pitchBendValue("Media.PitchBendValue");
    static FormatterFactoryOf<PitchCentsSemitonesFormatter> pitchCentsSemitones("Media.PitchCents.Semitones");
    static FormatterFactoryOf<PitchCentsFormatter> pitchCents("Media.PitchCents");
    static FormatterFactoryOf<PitchSemitonesFormatter> pitchSemitones("Media.PitchSemitones");
}

namespace {

// Before any start-up hook runs and before the first formatter is made by name.
[[maybe_unused]] const bool mediaFormattersRegistered = (registerMediaFormatters(), true);

}  // namespace

}  // namespace Quorix
