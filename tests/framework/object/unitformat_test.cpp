/*
 * Checks how formats write float values as text and read them back, and how the registry finds or
 * builds formats by name. The helpers print and scan put a value or a text into a request, run one
 * format on it and return what came out, so many tests are tables of input and expected output.
 * Lookups through find use the process-wide registry, which keeps the composite formats it makes,
 * so they stay there for later tests. Tests that fill a registry or take ownership of a format
 * build their own. The locale test changes a process-wide setting and puts it back at its end.
 */
#include "quorix/object/unitformat.h"
#include "quorix/object/formatter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The registry keeps ownership of what it returns, so callers must not delete it. Null means that
// the name has no known base or that there is no room to keep another composite format.
UnitFormat* find(const char* name) {
    return UnitFormatRegistry::instance().find(name);
}

// Runs the format on a buffer prefilled with 'x', so that a missing terminator shows up as
// trailing x characters in the result. textSize is the size the format is told about, and it must
// not exceed the 256 bytes the buffer really has.
std::string print(const UnitFormat& format, float value, const float* range = nullptr, int32 textSize = 256) {
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    UnitFormatRequest request;
    request.text = buffer;
    request.textSize = textSize;
    request.value = value;
    request.range = range;
    format.print(request);
    // strnlen stops at the end of the buffer, so text without a terminator becomes a string of 256
    // characters instead of a read past the array.
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

struct ScanResult {
    bool ok;
    float value;
};

// The start value of 7 is a marker. When a failed scan returns 7, the format left the value alone;
// when it returns 0, the format overwrote it.
ScanResult scan(const UnitFormat& format, const char* text, float start = 7.f) {
    UnitFormatRequest request;
    // The request has one text pointer for both directions, so it is not const. A scan must leave
    // the characters alone, as the callers pass string literals.
    request.text = const_cast<char*>(text);
    request.value = start;
    bool ok = format.scan(request);
    return {ok, request.value};
}

}  // namespace

//------------------------------------------------------------------------------------------
// Built-in formats
//------------------------------------------------------------------------------------------

TEST(UnitFormatTest, BuiltInFormatsPrint) {
    struct Row {
        const char* format;
        float value;
        const char* text;
    };
    // The percent formats work in whole tenths of a percent: 0.12345 gives 123 tenths, which is
    // 12.3, so percent.2 prints 12.30 and has no second digit of its own. For 1e9 the tenths stop
    // at 2147483647. A tenth of that is about 214748364.8, and as floats of this size are 16
    // apart, the nearest one is 214748368.
    const Row rows[] = {
        {"int", 42.f, "42"},
        {"int", 42.9f, "42"},
        {"int", -42.9f, "-42"},
        {"int", 0.f, "0"},
        {"int", 3e9f, "2147483647"},  // limited to 32 bits
        {"int", -3e9f, "-2147483648"},
        {"int", kNaN, "0"},
        {"int", kInfinity, "2147483647"},
        {"int", -kInfinity, "-2147483648"},
        {"float", 3.14159f, "3.14"},
        {"float", 0.005f, "0.00"},  // 0.004999999888 in float
        {"float", 0.125f, "0.12"},  // exact halves round to even, as printf does
        {"float", -1.5f, "-1.50"},
        {"float", 0.f, "0.00"},
        {"float", 1e6f, "1000000.00"},
        {"percent", 0.5f, "50 %"},
        {"percent.1", 0.5f, "50.0 %"},
        {"percent.2", 0.5f, "50.00 %"},
        {"percent", 0.12345f, "12 %"},
        {"percent.1", 0.12345f, "12.3 %"},
        {"percent.2", 0.12345f, "12.30 %"},
        {"percent.1", -0.12345f, "-12.3 %"},
        {"percent", 1.f, "100 %"},
        {"percent", 0.f, "0 %"},
        {"percent", kNaN, "0 %"},
        {"percent", 1e9f, "214748368 %"},  // tenths limited to 32 bits, then scaled in float
    };
    for (const Row& row : rows) {
        UnitFormat* format = find(row.format);
        // This has to be an assertion that ends the test, because the next line dereferences the
        // pointer.
        ASSERT_NE(format, nullptr) << row.format;
        EXPECT_EQ(print(*format, row.value), row.text) << row.format << " " << row.value;
    }
}

TEST(UnitFormatTest, BuiltInFormatsScan) {
    struct Row {
        const char* format;
        const char* text;
        bool ok;
        float value;
    };
    // On failure the formats differ: int and percent keep the old value, while float leaves 0. The
    // long row of nines stops at the largest 64-bit integer, 9223372036854775807, which is
    // 9.22337204e18 as a float, whereas printing with int stops at 32 bits. Both '.' and ',' serve
    // as the decimal mark for float and percent, so "12,5" reads as 12.5 and becomes 0.125 after
    // the division by 100.
    const Row rows[] = {
        {"int", "42", true, 42.f},
        {"int", "42abc", true, 42.f},
        {"int", "  -17 dB", true, -17.f},
        {"int", "+5", true, 5.f},
        {"int", "abc", false, 7.f},  // unchanged
        {"int", "", false, 7.f},
        {"int", nullptr, false, 7.f},
        {"int", "99999999999999999999999", true, 9.22337204e18f},
        {"float", "3,5", true, 3.5f},
        {"float", "3.5 Hz", true, 3.5f},
        {"float", "-1e3", true, -1000.f},
        {"float", " .25", true, 0.25f},
        {"float", "x", false, 0.f},  // set to 0 before reading
        {"float", "inf", false, 0.f},  // numbers that are not finite do not read
        {"float", "-Infinity", false, 0.f},
        {"float", "nan", false, 0.f},
        {"float", "1e39", false, 0.f},  // beyond the float range
        {"float", "1e-50", true, 0.f},
        {"float", nullptr, false, 0.f},
        {"percent", "50", true, 0.5f},
        {"percent", "50 %", true, 0.5f},
        {"percent", "12,5", true, 0.125f},
        {"percent", "-100", true, -1.f},
        {"percent", "%", false, 7.f},
        {"percent.2", "", false, 7.f},
        {"percent", "inf %", false, 7.f},
        {"int", "inf", false, 7.f},
    };
    for (const Row& row : rows) {
        UnitFormat* format = find(row.format);
        ASSERT_NE(format, nullptr) << row.format;
        ScanResult result = scan(*format, row.text);
        EXPECT_EQ(result.ok, row.ok) << row.format << " '" << (row.text ? row.text : "(null)") << "'";
        EXPECT_FLOAT_EQ(result.value, row.value)
            << row.format << " '" << (row.text ? row.text : "(null)") << "'";
    }
}

TEST(UnitFormatTest, ScanFloatTellsNumbersThatAreNotFinite) {
    struct Row {
        const char* text;
        bool ok;
        bool notFinite;
    };
    for (const Row& row : {Row{"1.5", true, false}, Row{"abc", false, false}, Row{"", false, false},
                           Row{"inf", false, true}, Row{"NAN", false, true}, Row{"-1e40", false, true}}) {
        float value = 3.f;
        // The flag starts as the opposite of what is expected, so the check below passes only if
        // scanFloat sets it, on success as well as on failure.
        bool notFinite = !row.notFinite;
        EXPECT_EQ(UnitFormat::scanFloat(value, row.text, &notFinite), row.ok) << row.text;
        EXPECT_EQ(notFinite, row.notFinite) << row.text;
        // A failed read must still write: the value has to become 0 and not stay at the 3 it
        // started with.
        EXPECT_EQ(value, row.ok ? 1.5f : 0.f) << row.text;
    }
}

TEST(UnitFormatTest, ScanFloatReadsAtMost127Characters) {
    // 126 zeros and "12" make 128 characters. Reading ends after 127 of them, which cuts off the
    // 2, so the result is 1 and not 12.
    std::string digits = std::string(126, '0') + "12";
    float value = 0;
    EXPECT_TRUE(UnitFormat::scanFloat(value, digits.c_str()));
    EXPECT_EQ(value, 1.f);
    // The spaces alone use up all 127 characters, so the digit is never reached and the text
    // counts as having no number.
    std::string padded = std::string(127, ' ') + "5";
    value = 3;
    EXPECT_FALSE(UnitFormat::scanFloat(value, padded.c_str()));
    EXPECT_EQ(value, 0.f);
}

TEST(UnitFormatTest, SuffixesFollowTheNumber) {
    // Formats also work without a registry, as these two on the stack do. The suffix follows the
    // number after a space, and 72.6 loses its fraction just as with the plain int format.
    IntUnitFormat fahrenheit("fahrenheit", "F");
    FloatUnitFormat hertz("hertz", "Hz");
    EXPECT_EQ(print(fahrenheit, 72.6f), "72 F");
    EXPECT_EQ(print(hertz, 440.f), "440.00 Hz");
    EXPECT_EQ(scan(fahrenheit, "72 F").value, 72.f);
    EXPECT_EQ(scan(hertz, "440.5 Hz").value, 440.5f);
}

TEST(UnitFormatTest, PrintStaysWithinTheBuffer) {
    UnitFormat* format = find("percent.2");
    // The size includes the terminator: with 4 bytes, three characters of "50.00 %" fit, and with
    // 1 byte there is room for the terminator alone.
    EXPECT_EQ(print(*format, 0.5f, nullptr, 4), "50.");
    EXPECT_EQ(print(*format, 0.5f, nullptr, 1), "");
    // Nothing is written without room or without a buffer.
    char buffer[4] = {'x', 'x', 'x', 0};
    // The request is filled by hand here, because the print helper always supplies a buffer and
    // turns the result into a string.
    UnitFormatRequest request;
    request.text = buffer;
    request.textSize = 0;
    request.value = 0.5f;
    format->print(request);
    EXPECT_STREQ(buffer, "xxx");
    request.text = nullptr;
    // The size claims room for 100 bytes, so it is the null pointer itself that has to stop the
    // write. The test passes if the call returns.
    request.textSize = 100;
    format->print(request);
}

TEST(UnitFormatTest, NumbersIgnoreTheProcessLocale) {
    // Systems spell the name of this locale differently, so the spellings are tried in turn until
    // one works.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE"};
    bool commaLocale = false;
    for (const char* name : names) {
        // setlocale returns null for a locale that is not installed. The decimal mark is checked
        // as well, because accepting the name does not prove that numbers use a comma.
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
            commaLocale = true;
            break;
        }
    }
    ASSERT_TRUE(commaLocale) << "the de_DE locale is missing (scripts/deps.sh makes it)";
    // Under this locale printf would write "2,50", and strtod would stop at the point in "2.75"
    // and give 2. The formats must do neither.
    EXPECT_EQ(print(*find("float"), 2.5f), "2.50");
    EXPECT_EQ(print(*find("percent.1"), 0.125f), "12.5 %");
    EXPECT_FLOAT_EQ(scan(*find("float"), "2.75").value, 2.75f);
    EXPECT_FLOAT_EQ(scan(*find("float"), "2,75").value, 2.75f);
    // The locale belongs to the whole process, so without this the tests that run later would
    // still see the comma.
    std::setlocale(LC_ALL, "C");
}

//------------------------------------------------------------------------------------------
// Registry and composite names
//------------------------------------------------------------------------------------------

TEST(UnitFormatRegistryTest, FindsBuiltInsByExactName) {
    for (const char* name : {"int", "float", "percent", "percent.1", "percent.2"}) {
        UnitFormat* format = find(name);
        ASSERT_NE(format, nullptr) << name;
        EXPECT_STREQ(format->getName(), name);
    }
    // A name has to match in case and in length, the base in front of a slash has to be known, and
    // a name that starts with a slash has no base at all.
    for (const char* name : {"", "Int", "percent.3", "unknown", "int ", "unknown/Off", "/x", "/", "//x"})
        EXPECT_EQ(find(name), nullptr) << name;
    EXPECT_EQ(find(nullptr), nullptr);
    // The built-ins are listed in their order.
    UnitFormatRegistry& registry = UnitFormatRegistry::instance();
    // The position of int is searched for instead of being taken as 0, so formats listed ahead of
    // the built-ins do not break the test. From there on the five must follow one another without
    // a gap.
    int32 first = -1;
    for (int32 i = 0; i < registry.countFormats(); i++) {
        if (std::strcmp(registry.getFormatAt(i)->getName(), "int") == 0) {
            first = i;
            break;
        }
    }
    ASSERT_GE(first, 0);
    const char* order[] = {"int", "float", "percent", "percent.1", "percent.2"};
    for (int32 i = 0; i < 5; i++)
        EXPECT_STREQ(registry.getFormatAt(first + i)->getName(), order[i]);
    // Valid indexes run from 0 to the count minus 1; the values just outside give null.
    EXPECT_EQ(registry.getFormatAt(-1), nullptr);
    EXPECT_EQ(registry.getFormatAt(registry.countFormats()), nullptr);
}

TEST(UnitFormatRegistryTest, CompositeNamesPrintLabelsAtTheEnds) {
    const float range[2] = {0.f, 10.f};
    struct Row {
        const char* name;
        float value;
        const float* range;
        const char* text;
    };
    // The first label after the base belongs to the low end and the second to the high end, while
    // "~" leaves an end without a label. The ends have a small tolerance: on a range of 0 to 10,
    // 0.01 still prints Off but 0.02 prints 0, and 9.99 prints Max but 9.98 prints 9. A value
    // below the range, such as -5, counts as the low end.
    const Row rows[] = {
        {"int/Off/~", 0.f, range, "Off"},
        {"int/Off/~", 0.01f, range, "Off"},
        {"int/Off/~", 0.02f, range, "0"},
        {"int/Off/~", 10.f, range, "10"},
        {"int/Off/~", -5.f, range, "Off"},
        {"int/~/Max", 10.f, range, "Max"},
        {"int/~/Max", 9.99f, range, "Max"},
        {"int/~/Max", 9.98f, range, "9"},
        {"int/~/Max", 0.f, range, "0"},
        {"int/Off/Max", 0.f, range, "Off"},
        {"int/Off/Max", 10.f, range, "Max"},
        {"int/Off/Max", 5.f, range, "5"},
        {"int/Off/Max", 0.f, nullptr, "0"},  // no range: always the base format
        {"percent.1/Min", 0.f, nullptr, "0.0 %"},
        {"int//Off", 0.f, range, "Off"},  // empty pieces are skipped: "Off" is the low label
        {"int//Off", 10.f, range, "10"},
        {"int/", 0.f, range, "0"},
        {"int/~/~", 0.f, range, "0"},
        {"int/A/B/C", 10.f, range, "B"},  // further pieces are ignored
    };
    for (const Row& row : rows) {
        UnitFormat* format = find(row.name);
        ASSERT_NE(format, nullptr) << row.name;
        EXPECT_EQ(print(*format, row.value, row.range), row.text) << row.name << " " << row.value;
    }
}

TEST(UnitFormatRegistryTest, CompositeFormatsAreMadeOnceAndKept) {
    UnitFormat* format = find("float/Low/High");
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(format->getName(), "float/Low/High");
    EXPECT_EQ(find("float/Low/High"), format);
    // The cast gives access to the base and the labels, and it yields null if the registry
    // returned a format of another class.
    auto* composite = dynamic_cast<EndLabelUnitFormat*>(format);
    ASSERT_NE(composite, nullptr);
    // The composite points to the registry's own float format and not to a copy of it.
    EXPECT_EQ(composite->getBase(), find("float"));
    EXPECT_STREQ(composite->getMinLabel(), "Low");
    EXPECT_STREQ(composite->getMaxLabel(), "High");
    // Labels are read back through the base format only.
    EXPECT_FALSE(scan(*format, "Low").ok);
    EXPECT_FLOAT_EQ(scan(*format, "2,5").value, 2.5f);
}

TEST(UnitFormatRegistryTest, LongCompositeNamesAreFoundAgain) {
    const char* name = "percent.2/Fully closed position/Fully open position";
    // Guards the test itself: with a shorter name the lookups below would prove nothing about
    // names beyond 31 characters.
    ASSERT_GT(std::strlen(name), 31u);
    UnitFormatRegistry& registry = UnitFormatRegistry::instance();
    UnitFormat* format = find(name);
    ASSERT_NE(format, nullptr);
    // Counted after the first lookup, which may add the format. If names were stored cut but
    // compared in full, each pass of the loop would miss and add one more.
    int32 count = registry.countFormats();
    for (int32 i = 0; i < 100; i++)
        EXPECT_EQ(find(name), format);
    EXPECT_EQ(registry.countFormats(), count);
    EXPECT_STREQ(format->getName(), name);
    // A different name that shares the first 31 characters is a format of its own.
    const char* other = "percent.2/Fully closed position/Half";
    UnitFormat* second = find(other);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, format);
    EXPECT_STREQ(second->getName(), other);
    const float range[2] = {0.f, 1.f};
    EXPECT_EQ(print(*format, 1.f, range), "Fully open position");
    EXPECT_EQ(print(*second, 1.f, range), "Half");
}

// Composite names come from component models that hosts send: the registry keeps a bounded
// number of composite formats. A registry of the test's own, so that the process-wide one
// keeps room for the other tests.
TEST(UnitFormatRegistryTest, KeepsABoundedNumberOfCompositeFormats) {
    constexpr int32 kMax = UnitFormatRegistry::kMaxCompositeFormats;
    UnitFormatRegistry registry;
    // Takes one of the kMax places before the loop starts, and serves later to show that an early
    // format is still there once the registry is full.
    UnitFormat* early = registry.find("int/Off");
    ASSERT_NE(early, nullptr);
    // Subtracting the composite just made leaves the number of plain formats, which do not count
    // towards the limit.
    const int32 plainCount = registry.countFormats() - 1;

    std::vector<UnitFormat*> kept;
    // The loop runs far past the limit, as find returns null when no place is left. The names that
    // succeed are the first ones, so kept[i] is the format for number i.
    for (int32 i = 0; i < 100000; i++) {
        std::string name = "float/Low/" + std::to_string(i);
        if (UnitFormat* format = registry.find(name.c_str()))
            kept.push_back(format);
    }
    ASSERT_EQ(int32(kept.size()), kMax - 1);
    EXPECT_EQ(registry.countFormats(), plainCount + kMax);

    // What was made is found again, the same object; plain names are found as before.
    EXPECT_EQ(registry.find("int/Off"), early);
    // Checks the first two entries and the last one; with kMax - 1 entries, the last index is kMax
    // - 2.
    for (int32 i : {0, 1, kMax - 2}) {
        std::string name = "float/Low/" + std::to_string(i);
        EXPECT_EQ(registry.find(name.c_str()), kept[size_t(i)]) << name;
        EXPECT_EQ(name, kept[size_t(i)]->getName());
    }
    EXPECT_NE(registry.find("percent.1"), nullptr);
    EXPECT_EQ(registry.countFormats(), plainCount + kMax);

    // A new composite name is then made for its caller alone.
    EXPECT_EQ(registry.find("int/New/Max"), nullptr);
    // makeComposite gives the format to the caller and does not enter it in the registry, so it
    // works when the registry is full and leaves the count alone. It returns null for an unknown
    // base, for a name without a label part and for a null name.
    std::unique_ptr<UnitFormat> own = registry.makeComposite("int/New/Max");
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->getName(), "int/New/Max");
    const float range[2] = {0.f, 10.f};
    EXPECT_EQ(print(*own, 0.f, range), "New");
    EXPECT_EQ(print(*own, 5.f, range), "5");
    EXPECT_EQ(print(*own, 10.f, range), "Max");
    EXPECT_EQ(registry.makeComposite("unknown/Off"), nullptr);
    EXPECT_EQ(registry.makeComposite("int"), nullptr);
    EXPECT_EQ(registry.makeComposite(nullptr), nullptr);
    EXPECT_EQ(registry.countFormats(), plainCount + kMax);
}

// An adapter over a composite format made for it alone owns the format.
TEST(UnitFormatRegistryTest, AdapterOwnsAFormatMadeForIt) {
    UnitFormatRegistry registry;
    // The adapter takes over the unique_ptr, so nothing else has to keep the format alive while
    // the formatter is in use.
    auto* adapter = new UnitFormatAdapter(registry.makeComposite("int/Off/~"));
    IFormatter* formatter = adapter->asFormatter();
    EXPECT_STREQ(formatter->getFactoryName(), "int/Off/~");
    String text;
    // The label shows that the adapter passes a range with 0 at its low end, since a composite
    // without a range would print "0" through its base. The 1.0 below prints as a number because
    // "~" leaves the high end without a label.
    EXPECT_TRUE(formatter->printString(text, Variant(0.0)));
    EXPECT_EQ(text, String::fromASCII("Off"));
    EXPECT_TRUE(formatter->printString(text, Variant(1.0)));
    EXPECT_EQ(text, String::fromASCII("1"));
    Variant value;
    EXPECT_TRUE(formatter->scanString(value, String::fromASCII("7")));
    EXPECT_EQ(value.asDouble(), 7.0);
    formatter->release();
}

TEST(UnitFormatRegistryTest, LabelsAndBaseNamesAreCutTo31Characters) {
    std::string label(40, 'L');
    std::string name = "int/" + label;
    UnitFormat* format = find(name.c_str());
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(std::strlen(static_cast<EndLabelUnitFormat*>(format)->getMinLabel()), 31u);
    const float range[2] = {0.f, 1.f};
    EXPECT_EQ(print(*format, 0.f, range), std::string(31, 'L'));
    // After the cut the base is "int" followed by 28 x characters. No format has that name, so the
    // lookup fails and does not fall back to int.
    std::string longBase = "int" + std::string(40, 'x') + "/Off";
    EXPECT_EQ(find(longBase.c_str()), nullptr);
}
