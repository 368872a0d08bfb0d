// The unit formats of the parameters library, registered under their names from a static
// initialiser of this library (before the registry's built-in formats):
//
//   "freq", "freq.0", "eqq", "gain", "gain.0", "gain.1", "gain.0.value", "gain.1.value",
//   "gain.value", "gain.db", "gain.db.value", "time", "ms", "ms.fine", "ratio", "pan",
//   "pan.100", "bpm", "bpm.value", "count"
//
// Each name has one instance that lives until the process ends. Numbers print in the "C"
// locale; unless a format says otherwise, a scan reads one number with UnitFormat::scanFloat
// (a unit after it is ignored) and fails without a finite number.
#pragma once

#include "quorix/object/unitformat.h"

namespace Quorix {

// Hz: "%.02f Hz" below 100, "%.01f Hz" below 1000, "%.02f kHz" from there; the integral kind
// "%.0f Hz" and "%.0f kHz". A "k" anywhere in a scanned text means kHz.
class FrequencyUnitFormat : public UnitFormat {
public:
    FrequencyUnitFormat(const char* name, bool integral) : UnitFormat(name), integral(integral) {}
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;

private:
    bool integral;
};

// EQ quality: twice the value with two decimals; a scanned number is halved.
class EqQualityUnitFormat : public UnitFormat {
public:
    using UnitFormat::UnitFormat;
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;
};

// A value in dB with 0 to 2 decimals, " dB" after it when showUnit.
class GainUnitFormat : public UnitFormat {
public:
    GainUnitFormat(const char* name, int32 decimals, bool showUnit);
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;

private:
    int32 decimals;
    bool showUnit;
};

// A linear gain shown in dB rounded to a tenth: "-oo" below -143.99 dB, "0 dB" (with its
// unit in both kinds), "+6.0" or "-6.0", then " dB" when showUnit. A scanned number is dB;
// below -144 dB it reads as the gain of -144 dB.
class GainDbUnitFormat : public UnitFormat {
public:
    static constexpr float kMinimumGain = 6.31684e-8f;    // -143.99 dB
    static constexpr float kMinus144dBGain = 6.309573e-8f;  // -144 dB

    GainDbUnitFormat(const char* name, bool showUnit) : UnitFormat(name), showUnit(showUnit) {}
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;

private:
    bool showUnit;
};

// Seconds: "ms" with 2, 1 or 0 decimals below 0.01, 0.1 and 1 s, else "%1.2f s". A scanned
// number is seconds when the text holds an "s" but no "ms", else milliseconds.
class TimeUnitFormat : public UnitFormat {
public:
    using UnitFormat::UnitFormat;
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;
};

// Milliseconds. Fine: "%.2f ms" from 10, else "%.3f ms". Coarse: "%.1f ms", and below 1 ms
// the tenths cut toward zero ("0.5 ms" for 0.57).
class MillisecondsUnitFormat : public UnitFormat {
public:
    MillisecondsUnitFormat(const char* name, bool fine) : UnitFormat(name), fine(fine) {}
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;

private:
    bool fine;
};

// A ratio "%2.1f:1"; with a range maximum of 50 or more, that maximum is "inf:1", and a
// scanned text holding "inf" reads as it.
class RatioUnitFormat : public UnitFormat {
public:
    using UnitFormat::UnitFormat;
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;
};

// A normalized pan position (0 left, 0.5 centre, 1 right): mode 0 from "L50" through "<C>"
// to "R50"; mode 1 from "<L>" through "L100" ... "R100" to "<R>". Scans read, in either letter
// case and after leading blanks, "L<n>", "R<n>" (a bare "L" or "R" as 0), "<L", "<R" and a
// text that begins with "C" or "<C" (the centre); other text after "L" or "R" does not read.
class PanUnitFormat : public UnitFormat {
public:
    PanUnitFormat(const char* name, int32 mode) : UnitFormat(name), mode(mode) {}
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;

private:
    int32 mode;
};

// Beats per minute rounded to four decimals, of which at most two trailing zeros are dropped
// ("120.00", "99.1234"), then " BPM" when showUnit.
class BpmUnitFormat : public UnitFormat {
public:
    BpmUnitFormat(const char* name, bool showUnit) : UnitFormat(name), showUnit(showUnit) {}
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;

private:
    bool showUnit;
};

// The value cut toward zero, zero-padded to the digit count ("0007"); reads an integer with
// UnitFormat::scanInteger ("12.5" reads 12).
class CountUnitFormat : public UnitFormat {
public:
    CountUnitFormat(const char* name, int32 digits) : UnitFormat(name), digits(digits) {}
    void print(UnitFormatRequest& request) const override;
    bool scan(UnitFormatRequest& request) const override;

private:
    int32 digits;
};

// Appends the twenty formats to the registry in the order above; later calls do nothing.
void registerParamUnitFormats();

// "ms.fine" when fine, else "ms".
UnitFormat* getTimeUnitFormat(bool fine);
// "pan.100" for mode 1, else "pan".
UnitFormat* getPanUnitFormat(int32 mode);

}  // namespace Quorix
