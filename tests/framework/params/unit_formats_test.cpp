// The unit formats of the parameters library: their texts both ways, registration and the
// buffers they print into.
#include "quorix/object/unitformat.h"
#include "quorix/params/unitformats.h"
#include "unit_format_cases.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// The order of this list is tested too: the registration test expects the formats in the registry
// in this sequence, and it uses the number of names to check that all of them come before the
// built-in "int". The buffer test runs over the same list, so a name added here is covered by
// both.
const char* const kNames[] = {"freq",    "freq.0",        "eqq",  "gain", "gain.0",  "gain.1", "gain.0.value",
                              "gain.1.value", "gain.value", "gain.db", "gain.db.value", "time", "ms", "ms.fine",
                              "ratio",   "pan",           "pan.100", "bpm", "bpm.value", "count"};

const UnitFormatCase kCases[] = {
    // Frequency
    {"freq", kPrints, "99.50 Hz", 99.5f},
    {"freq", kPrints, "100.0 Hz", 100.f},
    {"freq", kPrints, "1.50 kHz", 1500.f},
    {"freq", kPrints, "20.00 kHz", 20000.f},
    {"freq.0", kPrints, "2 kHz", 1500.f},
    {"freq.0", kPrints, "440 Hz", 440.f},
    {"freq.0", kReads, "2 kHz", 2000.f},
    {"freq", kReads, "1,5k", 1500.f},
    {"freq", kReads, "440 Hz", 440.f},
    {"freq", kReads, "2.5 kHz", 2500.f},
    {"freq", kReads, "2.5 KHz", 2.5f},  // only a lower-case k means kHz
    {"freq", kFails, "kHz"},
    {"freq", kFails, ""},
    {"freq", kFails, "inf Hz"},
    {"freq", kFails, "1e38 kHz"},  // beyond the float range once multiplied
    // EQ quality
    {"eqq", kPrints, "1.41", 0.7071f},
    {"eqq", kReads, "1.41", 0.705f},
    {"eqq", kFails, "q"},
    // Gain in dB
    {"gain", kPrints, "-6.02 dB", -6.02f},
    {"gain.0", kPrints, "12 dB", 12.4f},
    {"gain.1", kPrints, "3.3 dB", 3.26f},
    {"gain.0.value", kPrints, "12", 12.f},
    {"gain.1.value", kPrints, "-3.0", -3.f},
    {"gain.value", kPrints, "1.50", 1.5f},
    {"gain", kReads, "-6,5 dB", -6.5f},
    {"gain.0", kReads, "12 dB", 12.f},
    {"gain.1", kReads, "3.3", 3.3f},
    {"gain.0.value", kReads, "-4", -4.f},
    {"gain.1.value", kReads, "+2.5 dB", 2.5f},
    {"gain.value", kReads, " 0.25", 0.25f},
    {"gain.0", kFails, "nan"},
    // Linear gain in dB
    {"gain.db.value", kPrints, "0 dB", 1.f},  // the unit belongs to the zero text
    {"gain.db.value", kPrints, "-oo", 0.f},
    {"gain.db.value", kPrints, "-6.0", 0.5f},
    {"gain.db", kPrints, "-oo dB", 0.f},
    {"gain.db", kPrints, "-oo dB", -1.f},
    {"gain.db", kPrints, "-oo dB", 6.3e-8f},
    {"gain.db", kPrints, "+6.0 dB", 2.f},
    {"gain.db", kPrints, "0 dB", 1.f},
    {"gain.db", kPrints, "-20.0 dB", 0.1f},
    {"gain.db", kReads, "-200", 6.309573e-8f},
    {"gain.db.value", kReads, "-200", 6.309573e-8f},
    {"gain.db", kReads, "0 dB", 1.f},
    {"gain.db", kReads, "+6.0 dB", 1.9952623f},
    {"gain.db", kReads, "-20", 0.1f},
    {"gain.db", kReads, "-oo dB", 6.309573e-8f},  // what is printed below -144 dB reads back
    {"gain.db.value", kReads, "-oo", 6.309573e-8f},
    {"gain.db", kReads, " -oo", 6.309573e-8f},
    {"gain.db", kFails, "-oops"},
    {"gain.db", kFails, "1000"},    // 10^50 is no float
    // Time in seconds
    {"time", kPrints, "5.00 ms", 0.005f},
    {"time", kPrints, "50.0 ms", 0.05f},
    {"time", kPrints, "250 ms", 0.25f},
    {"time", kPrints, "2.00 s", 2.f},
    {"time", kPrints, "-1000.00 ms", -1.f},
    {"time", kReads, "250", 0.25f},
    {"time", kReads, "250 ms", 0.25f},
    {"time", kReads, "2 s", 2.f},
    {"time", kReads, "1,5 sec", 1.5f},
    {"time", kFails, "ms"},
    // Milliseconds
    {"ms", kPrints, "0.5 ms", 0.57f},  // tenths cut below 1 ms
    {"ms", kPrints, "0.9 ms", 0.99f},
    {"ms", kPrints, "0.7 ms", 0.7f},  // the float 0.69999999 reads back as it prints
    {"ms", kPrints, "0.0 ms", 0.f},
    {"ms", kPrints, "1.3 ms", 1.26f},
    {"ms", kPrints, "2500.0 ms", 2500.f},
    {"ms", kPrints, "-2.5 ms", -2.5f},  // not "0.-25 ms"
    {"ms.fine", kPrints, "5.000 ms", 5.f},
    {"ms.fine", kPrints, "12.35 ms", 12.345f},
    {"ms", kReads, "1,5 ms", 1.5f},
    {"ms.fine", kReads, "0.125", 0.125f},
    {"ms", kFails, "x"},
    // Ratio
    {"ratio", kPrints, "inf:1", 100.f, 100.f},
    {"ratio", kPrints, "4.0:1", 4.f, 100.f},
    {"ratio", kPrints, "20.0:1", 20.f, 20.f},
    {"ratio", kReads, "inf:1", 100.f, 100.f},
    {"ratio", kReads, "ratio is infinite", 100.f, 100.f},
    {"ratio", kReads, "4:1", 4.f, 100.f},
    {"ratio", kFails, "inf:1", 0.f, 20.f},  // no "inf" below 50: the number itself is not finite
    {"ratio", kFails, ":1", 0.f, 100.f},
    // Pan
    {"pan", kPrints, "L50", 0.f},
    {"pan", kPrints, "L25", 0.25f},
    {"pan", kPrints, "<C>", 0.5f},
    {"pan", kPrints, "<C>", 0.499f},
    {"pan", kPrints, "R25", 0.75f},
    {"pan", kPrints, "R50", 1.f},
    {"pan", kPrints, "<C>", kNaN},
    {"pan.100", kPrints, "<L>", 0.f},
    {"pan.100", kPrints, "L50", 0.25f},
    {"pan.100", kPrints, "R99", 0.995f},
    {"pan.100", kPrints, "<R>", 1.f},
    {"pan", kReads, "l25", 0.25f},
    {"pan", kReads, "center", 0.5f},
    {"pan", kReads, "<C>", 0.5f},
    {"pan", kReads, "R50", 1.f},
    {"pan", kReads, "R80", 1.f},  // bounded
    {"pan", kReads, "L", 0.5f},   // no number reads as 0
    {"pan.100", kReads, "<L>", 0.f},
    {"pan.100", kReads, "<r>", 1.f},
    {"pan.100", kReads, "L100", 0.f},
    {"pan.100", kReads, "R50", 0.75f},
    {"pan", kReads, " l 25", 0.25f},
    {"pan", kFails, "left"},  // a word after the "L" is no number
    {"pan", kFails, "Right"},
    {"pan", kFails, "abc"},   // a "C" inside a word is no centre
    {"pan", kFails, "xyz"},
    {"pan", kFails, "50"},
    {"pan", kFails, ""},
    {"pan", kFails, "Linf"},
    {"pan.100", kFails, "Rnan"},
    // Tempo
    {"bpm", kPrints, "120.00 BPM", 120.f},
    {"bpm", kPrints, "120.50 BPM", 120.5f},
    {"bpm", kPrints, "99.1234 BPM", 99.1234f},
    {"bpm.value", kPrints, "120.00", 120.f},
    {"bpm.value", kPrints, "100.25", 100.25f},
    {"bpm", kReads, "120,5 BPM", 120.5f},
    {"bpm.value", kReads, "99.1234", 99.1234f},
    {"bpm", kFails, "BPM"},
    // Count
    {"count", kPrints, "0007", 7.9f},
    {"count", kPrints, "12345", 12345.f},
    {"count", kPrints, "-007", -7.f},
    {"count", kPrints, "0000", kNaN},
    {"count", kPrints, "2147483647", 3e9f},  // bounded to 32 bits
    {"count", kReads, "12.5", 12.f},
    {"count", kReads, " 0042", 42.f},
    {"count", kFails, "x"},
    {"count", kFails, ""},
};

// Goes through the same registry look-up as other callers, so it also resolves composite names
// such as "pan.100/Left/Right". The tests assert that a result is not null before they use it.
UnitFormat* find(const char* name) {
    return UnitFormatRegistry::instance().find(name);
}

}  // namespace

// Both directions of each format run through one table, so a new text rule needs a row there and
// no test of its own.
TEST(ParamUnitFormats, PrintAndRead) {
    checkUnitFormatCases(kCases, kNames);
}

// Covers the place of the formats in the registry, the effect of a repeated registration, and the
// getters that hand out a format without its name.
TEST(ParamUnitFormats, RegisteredOnceInOrderBeforeTheBuiltIns) {
    int32 first = expectRegisteredInOrder(kNames);
    // With first at 0, for example, the 20 names take indices 0 to 19, so "int" may come at 20 at
    // the earliest.
    EXPECT_LE(first + int32(std::size(kNames)), unitFormatIndex("int"));
    // Taken after the formats are known to be registered, so the call that follows is a repeated
    // one and must add no duplicates.
    int32 count = UnitFormatRegistry::instance().countFormats();
    registerParamUnitFormats();
    EXPECT_EQ(UnitFormatRegistry::instance().countFormats(), count);

    // Pointers are compared here: a getter must return the registered object itself, not another
    // format that prints the same.
    EXPECT_EQ(getTimeUnitFormat(false), find("ms"));
    EXPECT_EQ(getTimeUnitFormat(true), find("ms.fine"));
    EXPECT_EQ(getPanUnitFormat(0), find("pan"));
    EXPECT_EQ(getPanUnitFormat(1), find("pan.100"));
    // 7 is no known mode and falls back to the same format as 0.
    EXPECT_EQ(getPanUnitFormat(7), find("pan"));
    // A composite name builds on them like on any other format.
    const float range[2] = {0.f, 1.f};
    // The first part names the format to build on. The last part replaces its text at the top of
    // the range, where "pan.100" alone would print "<R>".
    UnitFormat* composite = find("pan.100/Left/Right");
    ASSERT_NE(composite, nullptr);
    char buffer[16];
    UnitFormatRequest request;
    request.text = buffer;
    request.textSize = sizeof buffer;
    // The composite needs the range to know its ends. 0.25 lies between them and goes to
    // "pan.100", (0.5 - 0.25) * 200 = 50 to the left; 1 is the top and prints "Right".
    request.range = range;
    request.value = 0.25f;
    composite->print(request);
    EXPECT_STREQ(buffer, "L50");
    request.value = 1.f;
    composite->print(request);
    EXPECT_STREQ(buffer, "Right");
}

// Every format gets the same sequence of sizes, since each one has to respect textSize whatever
// path its text takes.
TEST(ParamUnitFormats, PrintsStayWithinTheBuffer) {
    const float range[2] = {0.f, 100.f};
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        UnitFormat* format = find(name);
        ASSERT_NE(format, nullptr);
        char buffer[8];
        // The filler makes a write beyond textSize visible. The buffer is larger than both sizes
        // tried below, so such a write still lands inside it and shows up as a changed byte.
        std::memset(buffer, 'x', sizeof buffer);
        UnitFormatRequest request;
        request.text = buffer;
        request.range = range;
        // The value must give at least three characters in every format, or the length check for
        // textSize 4 would fail on a short text instead of a wrong cut.
        request.value = 12345.678f;
        request.textSize = 1;
        format->print(request);
        EXPECT_EQ(buffer[0], 0);  // only the terminator
        EXPECT_EQ(buffer[1], 'x');
        // Four bytes hold three characters and the terminator, so buffer[4] is the first byte that
        // must stay untouched.
        request.textSize = 4;
        format->print(request);
        EXPECT_EQ(std::strlen(buffer), 3u);
        EXPECT_EQ(buffer[4], 'x');
        // With size 0 there is no room even for a terminator, so the first byte has to keep its
        // new marker.
        request.textSize = 0;
        buffer[0] = 'y';
        format->print(request);
        EXPECT_EQ(buffer[0], 'y');
        // The size alone would permit writing here, so print() has to look at the pointer as well.
        request.text = nullptr;
        request.textSize = 100;
        format->print(request);  // nothing written, nothing read
        // A null text reads as the empty text.
        UnitFormatRequest input;
        // The text stays unset. Only the range is given, so a failed scan comes from the text and
        // not from an absent range.
        input.range = range;
        EXPECT_FALSE(format->scan(input));
    }
}
