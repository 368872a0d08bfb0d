// The unit formats of the parameters library and their registration.
#include "quorix/params/unitformats.h"

#include "quorix/saturate.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>

namespace Quorix {

namespace {

// Stores a number as the scanned value; false when it is not finite as a float.
bool storeValue(UnitFormatRequest& request, double value) {
    // The check follows the narrowing because a finite double such as 1e39 is still too large for
    // a float. On failure request.value keeps its earlier content.
    float narrowed = static_cast<float>(value);
    if (!std::isfinite(narrowed))
        return false;
    request.value = narrowed;
    return true;
}

// One number scanned and multiplied by factor.
bool scanScaled(UnitFormatRequest& request, double factor) {
    // The number goes into a local first, so a text that fails to read leaves request.value alone.
    // The product is formed in double, which lets storeValue see a result beyond the float range
    // and refuse it.
    float number = 0.f;
    return UnitFormat::scanFloat(number, request.text) && storeValue(request, double(number) * factor);
}

// Case-sensitive, and a null text contains nothing, so callers may look for a unit before they
// know that there is a text.
bool contains(const char* text, const char* part) {
    return text && std::strstr(text, part);
}

}  // namespace

//------------------------------------------------------------------------------------------
// Frequency, EQ quality, gain
//------------------------------------------------------------------------------------------

void FrequencyUnitFormat::print(UnitFormatRequest& request) const {
    const double value = request.value;
    UnitText text;
    // The value is held in Hz and switches to kHz at 1000: 1500 prints as 1.50 kHz. Below that,
    // the decimals shrink from two to one at 100.
    if (value >= 1000)
        text.appendFixed(value * 0.001, integral ? 0 : 2).append(" kHz");
    else
        text.appendFixed(value, integral ? 0 : value >= 100 ? 1 : 2).append(" Hz");
    text.writeTo(request);
}

bool FrequencyUnitFormat::scan(UnitFormatRequest& request) const {
    // A lower-case k anywhere in the text makes the number kHz, so "2 kHz" stores 2000; without it
    // the number is taken as Hz.
    return scanScaled(request, contains(request.text, "k") ? 1000.0 : 1.0);
}

void EqQualityUnitFormat::print(UnitFormatRequest& request) const {
    UnitText text;
    // The text shows twice the stored value, 0.7 as 1.40. The scan's factor of 0.5 undoes this, so
    // the two must change together.
    text.appendFixed(double(request.value) * 2, 2).writeTo(request);
}

bool EqQualityUnitFormat::scan(UnitFormatRequest& request) const {
    return scanScaled(request, 0.5);
}

// Limits decimals to 0..2. Inside the initialiser the name means the parameter, not the member it
// sets.
GainUnitFormat::GainUnitFormat(const char* name, int32 decimals, bool showUnit)
    : UnitFormat(name), decimals(decimals < 0 ? 0 : decimals > 2 ? 2 : decimals), showUnit(showUnit) {}

void GainUnitFormat::print(UnitFormatRequest& request) const {
    UnitText text;
    // The value is already in dB and is printed as it is; GainDbUnitFormat is the one that
    // converts from a linear factor.
    text.appendFixed(double(request.value), decimals);
    if (showUnit)
        text.append(" dB");
    text.writeTo(request);
}

bool GainUnitFormat::scan(UnitFormatRequest& request) const {
    return scanFloat(request.value, request.text);
}

void GainDbUnitFormat::print(UnitFormatRequest& request) const {
    UnitText text;
    // Decided before the logarithm, which has no finite result for zero or a negative gain.
    if (request.value < kMinimumGain) {
        text.append("-oo");
    } else {
        double dB = 20 * std::log10(double(request.value));
        // Rounds to tenths, half away from zero: a gain of 2 gives 6.0206 dB, then 60.706 cut to
        // 60, so the text is +6.0. A gain of 0.5 gives -6.0 in the same way.
        dB = std::trunc(dB * 10 + (dB < 0 ? -0.5 : 0.5)) * 0.1;
        // Tested after the rounding, so a gain near 1 also prints without a sign: 1.005 is about
        // 0.04 dB and rounds to zero. A negative zero compares equal as well.
        if (dB == 0) {
            text.append("0 dB").writeTo(request);  // the unit belongs to the zero text
            return;
        }
        if (dB > 0)
            text.append("+");
        text.appendFixed(dB, 1);
    }
    if (showUnit)
        text.append(" dB");
    text.writeTo(request);
}

bool GainDbUnitFormat::scan(UnitFormatRequest& request) const {
    // The text printed below -144 dB reads back as -144 dB.
    const char* text = request.text ? request.text : "";
    while (*text == ' ')
        text++;
    // Only the bare marker or the marker with its unit is accepted. Reading text[3] is within the
    // string because the first three characters have just matched.
    if (std::strncmp(text, "-oo", 3) == 0 && (text[3] == 0 || std::strcmp(text + 3, " dB") == 0)) {
        request.value = kMinus144dBGain;
        return true;
    }
    float dB = 0.f;
    if (!scanFloat(dB, request.text))
        return false;
    // Lower levels all end at the same gain that the marker text gives.
    if (dB < -144.f) {
        request.value = kMinus144dBGain;
        return true;
    }
    // Inverse of the print conversion: 6 dB becomes about 1.995. An input such as 1000 dB would
    // need a gain of 1e50, which storeValue refuses.
    return storeValue(request, std::pow(10.0, double(dB) / 20));
}

//------------------------------------------------------------------------------------------
// Time, milliseconds, ratio
//------------------------------------------------------------------------------------------

void TimeUnitFormat::print(UnitFormatRequest& request) const {
    // The value is held in seconds, and decimals fall as it grows: 0.0052 prints as 5.20 ms, 0.052
    // as 52.0 ms, 0.52 as 520 ms and 2.5 as 2.50 s. Negative values take the first branch.
    const double seconds = request.value;
    UnitText text;
    if (seconds < 0.01)
        text.appendFixed(seconds * 1000, 2).append(" ms");
    else if (seconds < 0.1)
        text.appendFixed(seconds * 1000, 1).append(" ms");
    else if (seconds < 1)
        text.appendFixed(seconds * 1000, 0).append(" ms");
    else
        text.appendFixed(seconds, 2).append(" s");
    text.writeTo(request);
}

bool TimeUnitFormat::scan(UnitFormatRequest& request) const {
    // A bare number is milliseconds.
    const bool seconds = !contains(request.text, "ms") && contains(request.text, "s");
    // The unit test excludes "ms" explicitly because that text contains an "s" too: "20 ms" stores
    // 0.02, "2 s" stores 2.
    return scanScaled(request, seconds ? 1.0 : 0.001);
}

void MillisecondsUnitFormat::print(UnitFormatRequest& request) const {
    const double value = request.value;
    UnitText text;
    if (fine)
        text.appendFixed(value, value >= 10 ? 2 : 3);
    else if (value >= 0 && value < 1)
        // Tenths cut, counted in float: 0.7 (0.69999999 as a float) prints as 0.7, not 0.6.
        text.append("0.").appendInt(truncateToInt32(double(request.value * 10.f)));
    else
        text.appendFixed(value, 1);  // negative values too: no "0.-5"
    text.append(" ms").writeTo(request);
}

bool MillisecondsUnitFormat::scan(UnitFormatRequest& request) const {
    // The value itself is in milliseconds, so no factor is applied here, unlike in TimeUnitFormat.
    return scanFloat(request.value, request.text);
}

void RatioUnitFormat::print(UnitFormatRequest& request) const {
    UnitText text;
    // The top of a range that reaches 50 or more stands for infinity: with a maximum of 100, the
    // value 100 prints as inf:1 and 4 as 4.0:1. The exact comparison holds after a scan, which
    // stores range[1] itself.
    if (request.range && request.value == request.range[1] && request.range[1] >= 50)
        text.append("inf");
    else
        text.appendFixed(double(request.value), 1);
    text.append(":1").writeTo(request);
}

bool RatioUnitFormat::scan(UnitFormatRequest& request) const {
    // Same range condition as in print, so "inf" is not taken as the maximum for a smaller range
    // or without one.
    if (request.range && request.range[1] >= 50 && contains(request.text, "inf")) {
        request.value = request.range[1];
        return true;
    }
    return scanFloat(request.value, request.text);
}

//------------------------------------------------------------------------------------------
// Pan, tempo, count
//------------------------------------------------------------------------------------------

void PanUnitFormat::print(UnitFormatRequest& request) const {
    const double value = request.value;
    // Steps over the full width 0..1, half of them on each side: 0.75 prints as R50 in mode 1 and
    // as R25 otherwise.
    const double scale = mode == 1 ? 200 : 100;
    UnitText text;
    if (mode == 1 && value <= 0) {
        text.append("<L>");
    } else if (mode == 1 && value >= 1) {
        text.append("<R>");
    } else {
        const bool right = value >= 0.5;
        // The distance from the centre is not negative here, so adding 0.5 before the cut rounds
        // to the nearest step. With a scale of 100, 0.501 gives 0.6, cut to 0, and shows the
        // centre.
        int32 steps = truncateToInt32((right ? value - 0.5 : 0.5 - value) * scale + 0.5);
        if (steps == 0)
            text.append("<C>");
        else
            text.append(right ? "R" : "L").appendInt(steps);
    }
    text.writeTo(request);
}

bool PanUnitFormat::scan(UnitFormatRequest& request) const {
    const char* input = request.text ? request.text : "";
    while (*input == ' ' || *input == '\t')
        input++;
    // Holds 15 characters and the terminator; longer input is cut. The cast to unsigned char below
    // is needed because toupper is undefined for negative char values.
    char upper[16];
    int32 length = 0;
    for (const char* p = input; *p && length < 15; p++)
        upper[length++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    upper[length] = 0;

    // The value of one printed step, 0.005 in mode 1 and 0.01 otherwise: the reciprocal of the
    // scale in print.
    const double step = (mode == 1 ? 0.01 : 0.02) * 0.5;
    bool matched = false;
    double value = 0;
    if (mode == 1 && std::strncmp(upper, "<R", 2) == 0) {
        value = 1;
        matched = true;
    } else if (mode == 1 && std::strncmp(upper, "<L", 2) == 0) {
        value = 0;
        matched = true;
    }
    // The centre: a text that begins with "C" or "<C" ("C", "<C>", "center").
    if (upper[0] == 'C' || std::strncmp(upper, "<C", 2) == 0) {
        request.value = 0.5f;
        return true;
    }
    if (upper[0] == 'L' || upper[0] == 'R') {
        // The number after the letter; nothing after it reads as 0. Other text ("left"), or a
        // number that is not finite, does not read.
        const char* rest = upper + 1;
        while (*rest == ' ')
            rest++;
        float number = 0.f;
        if (*rest && !scanFloat(number, rest))
            return false;
        // Without mode 1, "L30" gives 0.5 - 30 * 0.01 = 0.2. A letter alone leaves number at 0 and
        // so gives the centre.
        value = upper[0] == 'L' ? 0.5 - number * step : 0.5 + number * step;
        matched = true;
    }
    if (!matched)
        return false;
    // Too many steps stop at the end of the range: "R80" outside mode 1 would be 1.3 and is stored
    // as 1.
    request.value = static_cast<float>(value < 0 ? 0 : value > 1 ? 1 : value);
    return true;
}

void BpmUnitFormat::print(UnitFormatRequest& request) const {
    // Four decimals rounded half away from zero, then no more than two trailing zeros dropped.
    const double value = std::round(double(request.value) * 10000) * 0.0001;
    UnitText text;
    // 120 becomes 120.0000 and then 120.00, while 120.125 loses its single trailing zero.
    text.appendFixed(value, 4).trimEnd('0', 2);
    if (showUnit)
        text.append(" BPM");
    text.writeTo(request);
}

bool BpmUnitFormat::scan(UnitFormatRequest& request) const {
    return scanFloat(request.value, request.text);
}

void CountUnitFormat::print(UnitFormatRequest& request) const {
    UnitText text;
    text.appendInt(truncateToInt32(request.value), digits).writeTo(request);
}

bool CountUnitFormat::scan(UnitFormatRequest& request) const {
    return scanInteger(request.value, request.text);
}

//------------------------------------------------------------------------------------------
// Registration
//------------------------------------------------------------------------------------------

namespace {

// Every instance, made on first use and kept until the process ends.
struct ParamUnitFormats {
    FrequencyUnitFormat freq{"freq", false};
    FrequencyUnitFormat freq0{"freq.0", true};
    EqQualityUnitFormat eqq{"eqq"};
    GainUnitFormat gain{"gain", 2, true};
    GainUnitFormat gain0{"gain.0", 0, true};
    GainUnitFormat gain1{"gain.1", 1, true};
    GainUnitFormat gain0Value{"gain.0.value", 0, false};
    GainUnitFormat gain1Value{"gain.1.value", 1, false};
    GainUnitFormat gainValue{"gain.value", 2, false};
    GainDbUnitFormat gainDb{"gain.db", true};
    GainDbUnitFormat gainDbValue{"gain.db.value", false};
    TimeUnitFormat time{"time"};
    MillisecondsUnitFormat ms{"ms", false};
    MillisecondsUnitFormat msFine{"ms.fine", true};
    RatioUnitFormat ratio{"ratio"};
    PanUnitFormat pan{"pan", 0};
    PanUnitFormat pan100{"pan.100", 1};
    BpmUnitFormat bpm{"bpm", true};
    BpmUnitFormat bpmValue{"bpm.value", false};
    CountUnitFormat count{"count", 4};
};

ParamUnitFormats& paramUnitFormats() {
    // A function-local static is built on the first call, even one made during another file's
    // static initialisation, and C++ makes that construction thread-safe.
    static ParamUnitFormats formats;
    return formats;
}

// Before the registry's built-in formats and before any start-up hook runs.
[[maybe_unused]] const bool paramUnitFormatsRegistered = (registerParamUnitFormats(), true);

}  // namespace

void registerParamUnitFormats() {
    static std::once_flag once;
    // Explicit calls after the start-up one do nothing, so no format is added twice.
    std::call_once(once, [] {
        ParamUnitFormats& f = paramUnitFormats();
        // Formats are added in this order. A new member of ParamUnitFormats must also be listed
        // here, or it is never registered.
        UnitFormat* const inOrder[] = {&f.freq, &f.freq0, &f.eqq, &f.gain, &f.gain0, &f.gain1, &f.gain0Value,
                                       &f.gain1Value, &f.gainValue, &f.gainDb, &f.gainDbValue, &f.time, &f.ms,
                                       &f.msFine, &f.ratio, &f.pan, &f.pan100, &f.bpm, &f.bpmValue, &f.count};
        UnitFormatRegistry& registry = UnitFormatRegistry::instance();
        for (UnitFormat* format : inOrder)
            registry.add(format);
    });
}

// Answers a shared instance directly, without the registry, so it does not depend on registration.
// The caller must not delete it.
UnitFormat* getTimeUnitFormat(bool fine) {
    ParamUnitFormats& formats = paramUnitFormats();
    return fine ? &formats.msFine : &formats.ms;
}

UnitFormat* getPanUnitFormat(int32 mode) {
    ParamUnitFormats& formats = paramUnitFormats();
    // Every mode other than 1 gets the plain format, matching the tests for mode 1 in
    // PanUnitFormat.
    return mode == 1 ? &formats.pan100 : &formats.pan;
}

}  // namespace Quorix
