/*
 * Pins down how formatters turn variants into text and back, and how they are created by name.
 * Most tests are tables: each row names a formatter, a fresh one is made through the factory, and
 * its printString or scanString result is compared with the row. Made owns the formatter for the
 * length of a scope, and printed folds the success flag and the text into one string. The fixture
 * sets the en_US locale before each test and resets it afterwards, since localised output depends
 * on that shared setting. Later tests build the bipolar wrapper directly and reach the unit format
 * adapter by name, including its range interface.
 */
#include "quorix/object/boxed.h"
#include "quorix/object/formatter.h"
#include "quorix/system/system.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Quorix;
using Test::text;
using Test::textValue;
using Test::toUTF8;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A formatter made by name, released at the end of the scope.
class Made {
public:
    explicit Made(const char* name) : formatter(FormatterFactory::createFormatter(name)) {}
    // Takes over the reference the caller already holds, so the caller must not release it as
    // well.
    explicit Made(IFormatter* adopted) : formatter(adopted) {}
    // Copying is ruled out because two holders would each release the same single reference.
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
    ~Made() { safeRelease(formatter); }
    IFormatter* operator->() const { return formatter; }
    IFormatter* get() const { return formatter; }

private:
    IFormatter* formatter;
};

// The printed text, or "<false>" when printString answered false.
std::string printed(IFormatter* formatter, const Variant& value) {
    // The starting text shows whether a failing printString wrote to its result: a formatter that
    // refuses and leaves it alone gives "<false:untouched>".
    String result = text("untouched");
    if (!formatter->printString(result, value))
        return "<false:" + toUTF8(result) + ">";
    return toUTF8(result);
}

struct PrintRow {
    const char* formatter;
    Variant value;
    const char* text;
};

// Makes a new formatter for each row, so no state carries over between rows. A name that yields no
// formatter ends this helper at that row, but the calling test goes on.
void checkPrints(std::initializer_list<PrintRow> rows) {
    for (const PrintRow& row : rows) {
        Made formatter(row.formatter);
        ASSERT_NE(formatter.get(), nullptr) << row.formatter;
        // Used in the failure message alone; the check itself works on the original variant.
        String valueText;
        row.value.toString(valueText);
        EXPECT_EQ(printed(formatter.get(), row.value), row.text) << row.formatter << " " << toUTF8(valueText);
    }
}

struct ScanRow {
    const char* formatter;
    const char* text;
    bool ok;
    Variant value;  // expected; a failed scan leaves the starting value "start"
};

// Runs scanString on a variant that already holds text, which shows both outcomes: success must
// replace it with a value of the expected kind, failure must leave it alone.
void checkScans(std::initializer_list<ScanRow> rows) {
    for (const ScanRow& row : rows) {
        Made formatter(row.formatter);
        ASSERT_NE(formatter.get(), nullptr) << row.formatter;
        Variant value = textValue("start");
        EXPECT_EQ(formatter->scanString(value, text(row.text)), row.ok)
            << row.formatter << " '" << row.text << "'";
        if (row.ok) {
            // The kind is compared separately because asDouble would let an integer result pass
            // for a float.
            EXPECT_EQ(value.getKind(), row.value.getKind()) << row.formatter << " '" << row.text << "'";
            if (row.value.isFloat())
                EXPECT_DOUBLE_EQ(value.asDouble(), row.value.asDouble())
                    << row.formatter << " '" << row.text << "'";
            else
                EXPECT_EQ(value, row.value) << row.formatter << " '" << row.text << "'";
        } else {
            EXPECT_EQ(toUTF8(value.asString()), "start") << row.formatter << " '" << row.text << "'";
        }
    }
}

class FormatterTest : public ::testing::Test {
protected:
    // Sets a process-wide locale. TearDown has to undo it, or later tests would run under en_US
    // too.
    void SetUp() override { GetLocaleManager()->setLocale("en_US"); }
    void TearDown() override { GetLocaleManager()->setLocale(nullptr); }
};

}  // namespace

//------------------------------------------------------------------------------------------
// Factory list
//------------------------------------------------------------------------------------------

TEST_F(FormatterTest, BuiltInNamesInOrderWithTheirFlags) {
    struct Row {
        const char* name;
        int32 flags;
    };
    // The order is part of the check, as is the number of rows: both the 15 below and the table
    // must change when a built-in formatter is added.
    const Row rows[] = {
        {"System.Duration", 0},       {"System.ByteSize", 0},         {"System.SIByteSize", 0},
        {"System.BytesPerSecond", 0}, {"System.SIBytesPerSecond", 0}, {"System.Percent", 1},
        {"System.PercentFloat", 0},   {"System.PercentInt", 0},       {"System.Int", 0},
        {"System.DateTime", 0},       {"System.PortableDateTime", 0}, {"System.ISODateTime", 0},
        {"System.TimeAgo", 0},        {"System.TimeAhead", 0},        {"System.PlusOne", 0},
    };
    // Other factories may stand ahead of the built-in ones, so their start is searched for. From
    // there the 15 names must follow without a gap and reach the end of the list.
    const Vector<FormatterFactory*>& factories = FormatterFactory::getFactories();
    int32 first = -1;
    for (int32 i = 0; i < factories.count(); i++) {
        if (std::strcmp(factories[i]->getName(), "System.Duration") == 0) {
            first = i;
            break;
        }
    }
    // Stops the test before a first of -1 could be used as an index below.
    ASSERT_GE(first, 0);
    ASSERT_EQ(first + 15, factories.count());
    for (int32 i = 0; i < 15; i++) {
        const Row& row = rows[i];
        EXPECT_STREQ(factories[first + i]->getName(), row.name);
        Made formatter(row.name);
        ASSERT_NE(formatter.get(), nullptr) << row.name;
        EXPECT_STREQ(formatter->getFactoryName(), row.name);
        EXPECT_EQ(formatter->getFlags(), row.flags) << row.name;
        // Each call makes a formatter of its own.
        Made second(row.name);
        EXPECT_NE(second.get(), formatter.get());
    }
}

TEST_F(FormatterTest, UnknownNamesGiveNothing) {
    // Names are case-sensitive, and a bare prefix matches nothing. In unknown/Off the label after
    // the slash does not help, because the part before it names no known format.
    for (const char* name : {"", "System.percent", "System.", "Nothing", "unknown/Off"})
        EXPECT_EQ(FormatterFactory::createFormatter(name), nullptr) << name;
    EXPECT_EQ(FormatterFactory::createFormatter(CString()), nullptr);
}

TEST_F(FormatterTest, CommonObjectAnswersItsInterfaces) {
    Made formatter("System.TimeAgo");
    void* out = nullptr;
    // A successful query hands out a reference of its own, which is why each one is released right
    // after the check.
    ASSERT_EQ(formatter->queryInterface(IFormatter::iid, &out), kResultOk);
    EXPECT_EQ(out, formatter.get());
    static_cast<IFormatter*>(out)->release();
    ASSERT_EQ(formatter->queryInterface(IUnknown::iid, &out), kResultOk);
    static_cast<IUnknown*>(out)->release();
    // out still holds the pointer from the previous query, so the null check proves that a failed
    // query clears it.
    EXPECT_EQ(formatter->queryInterface(IFormatterRange::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    // TimeAgo and TimeAhead neither print nor read.
    checkPrints({{"System.TimeAgo", Variant(5), "<false:untouched>"},
                 {"System.TimeAhead", Variant(5), "<false:untouched>"}});
    checkScans({{"System.TimeAgo", "5", false, {}}, {"System.TimeAhead", "5", false, {}}});
    // A formatter made directly has no factory name.
    PercentFormatter direct;
    EXPECT_EQ(direct.getFactoryName(), nullptr);
}

//------------------------------------------------------------------------------------------
// Numbers
//------------------------------------------------------------------------------------------

TEST_F(FormatterTest, PercentPrints) {
    for (const char* name : {"System.Percent", "System.PercentFloat"}) {
        // The value is multiplied by 100 and rounded to a whole number with halves away from zero:
        // 0.125 gives 12.5 and prints as 13%. Results beyond 32 bits stop at the nearest limit.
        // Text, empty variants and NaN count as 0; text is not parsed, so "0.5" prints 0%.
        checkPrints({
            {name, Variant(0.125), "13%"},
            {name, Variant(-0.125), "-13%"},
            {name, Variant(0.5), "50%"},
            {name, Variant(int32(1)), "100%"},
            {name, Variant(int64(-3)), "-300%"},
            {name, textValue("0.5"), "0%"},
            {name, Variant(), "0%"},
            {name, Variant(kNaN), "0%"},
            {name, Variant(1e300), "2147483647%"},
            {name, Variant(-1e300), "-2147483648%"},
            {name, Variant(int64(INT64_MAX)), "2147483647%"},
        });
    }
    EXPECT_EQ(toUTF8(printPercent(Variant(0.004))), "0%");
    EXPECT_EQ(toUTF8(printPercent(Variant(0.005))), "1%");  // halves away from zero
    EXPECT_EQ(toUTF8(printPercent(Variant(-0.005))), "-1%");
}

TEST_F(FormatterTest, PercentScans) {
    for (const char* name : {"System.Percent", "System.PercentFloat"}) {
        // Reading divides by 100 and accepts a comma as the decimal sign: "12,5" becomes 12.5 and
        // then 0.125. The percent sign is optional, spaces around the number are skipped, and
        // exponents work, so "1e2" gives 1.0.
        checkScans({
            {name, "50%", true, Variant(0.5)},
            {name, "12,5", true, Variant(0.125)},
            {name, " -25 %", true, Variant(-0.25)},
            {name, "1e2", true, Variant(1.0)},
            {name, "abc", false, {}},
            {name, "", false, {}},
        });
    }
}

TEST_F(FormatterTest, IntegerFormatters) {
    // The two formatters treat fractions and large values differently. System.Int rounds halves
    // away from zero and stops at the 32-bit limits, so 1e20 prints 2147483647. System.PercentInt
    // does not scale by 100, cuts the fraction off (-42.7 gives -42) and keeps the low 32 bits of
    // the 64-bit integer.
    checkPrints({
        {"System.Int", Variant(2.5), "3"},
        {"System.Int", Variant(-2.5), "-3"},
        {"System.Int", Variant(2.4), "2"},
        {"System.Int", Variant(int32(7)), "7"},
        {"System.Int", textValue("7"), "0"},
        {"System.Int", Variant(kNaN), "0"},
        {"System.Int", Variant(1e20), "2147483647"},
        {"System.Int", Variant(-1e20), "-2147483648"},
        {"System.Int", Variant(std::numeric_limits<double>::infinity()), "2147483647"},
        {"System.PercentInt", Variant(0.9), "0%"},
        {"System.PercentInt", Variant(int32(42)), "42%"},
        {"System.PercentInt", Variant(-42.7), "-42%"},
        {"System.PercentInt", Variant((int64(1) << 32) + 5), "5%"},  // the low 32 bits
        {"System.PercentInt", Variant(kNaN), "0%"},
        {"System.PercentInt", Variant(1e300), "-1%"},  // cut to INT64_MAX, low 32 bits
    });
    for (const char* name : {"System.Int", "System.PercentInt"}) {
        // Both read a 64-bit integer from the front of the text and ignore what follows the
        // digits, so "4.9" gives 4 and "-7abc" gives -7. Leading spaces and a minus are accepted,
        // a leading plus is not.
        checkScans({
            {name, "42", true, Variant(int64(42))},
            {name, "42%", true, Variant(int64(42))},
            {name, "  -7abc", true, Variant(int64(-7))},
            {name, "4.9", true, Variant(int64(4))},
            {name, "+5", false, {}},
            {name, "abc", false, {}},
            {name, "", false, {}},
        });
    }
}

TEST_F(FormatterTest, PlusOneCountsFromOne) {
    // Prints a zero-based index as a one-based number. The fraction is cut off, so 2.9 gives 3,
    // and values that are no number count as 0 and print 1.
    checkPrints({
        {"System.PlusOne", Variant(int32(0)), "1"},
        {"System.PlusOne", Variant(int32(41)), "42"},
        {"System.PlusOne", Variant(-1), "0"},
        {"System.PlusOne", Variant(2.9), "3"},
        {"System.PlusOne", textValue("5"), "1"},
        {"System.PlusOne", Variant(int32(INT32_MAX)), "-2147483648"},  // 32-bit sum
        {"System.PlusOne", Variant(kNaN), "1"},
    });
    // Reading takes the 1 off again after cutting the fraction: "2.9" becomes 2 and then 1. The
    // lowest 32-bit number wraps round to the highest. Unlike System.Int, trailing letters make
    // the whole text unreadable.
    checkScans({
        {"System.PlusOne", "1", true, Variant(int32(0))},
        {"System.PlusOne", "42", true, Variant(int32(41))},
        {"System.PlusOne", "-5", true, Variant(int32(-6))},
        {"System.PlusOne", "2.9", true, Variant(int32(1))},
        {"System.PlusOne", "-2147483648", true, Variant(int32(INT32_MAX))},
        // Texts that are no number do not read (rather than giving -1).
        {"System.PlusOne", "abc", false, {}},
        {"System.PlusOne", "", false, {}},
        {"System.PlusOne", "1a", false, {}},
    });
}

TEST_F(FormatterTest, ByteSizes) {
    // Plain byte counts have no decimals, larger units have one: 1536 / 1024 is 1.5 KB. With one
    // decimal, 2000 and 2048 give the same text, because 2000 / 1024 is 1.953 and rounds to 2.0.
    checkPrints({
        {"System.ByteSize", Variant(int32(512)), "512 Bytes"},
        {"System.ByteSize", Variant(1536.0), "1.5 KB"},
        {"System.SIByteSize", Variant(1536.0), "1.5 KB"},  // the same text as ByteSize
        {"System.ByteSize", Variant(3.0 * 1048576), "3.0 MB"},
        {"System.ByteSize", textValue("x"), "0 Bytes"},
        {"System.BytesPerSecond", Variant(2048.0), "2.0 KB/s"},
        {"System.SIBytesPerSecond", Variant(2000.0), "2.0 KB/s"},
        {"System.SIBytesPerSecond", Variant(2048.0), "2.0 KB/s"},
        {"System.BytesPerSecond", Variant(2000.0), "2.0 KB/s"},
        {"System.BytesPerSecond", Variant(int32(100)), "100 Bytes/s"},
    });
    for (const char* name : {"System.ByteSize", "System.SIByteSize"}) {
        // Both names read units as powers of 1024, so "1.5 MB" is 1.5 * 1048576 = 1572864. A unit
        // that is not recognised is ignored and the bare number is taken as bytes. A unit without
        // a number does not read.
        checkScans({
            {name, "1.5 MB", true, Variant(1572864.0)},
            {name, "2 mb", true, Variant(2.0)},  // case-sensitive
            {name, "1 GB", true, Variant(1073741824.0)},
            {name, "3 KB", true, Variant(3072.0)},
            {name, "1 MB or KB", true, Variant(1024.0)},  // KB is looked for first
            {name, "512", true, Variant(512.0)},
            {name, "KB", false, {}},
        });
    }
    // The rate formatters print but do not read, not even a plain number.
    checkScans({{"System.BytesPerSecond", "2 KB/s", false, {}}, {"System.SIBytesPerSecond", "2", false, {}}});
    EXPECT_EQ(toUTF8(printByteSize(Variant(2048.0))), "2.0 KB");
}

TEST_F(FormatterTest, Durations) {
    // Hours appear once they are needed: 3725 is 1 * 3600 + 2 * 60 + 5 and prints 1:02:05, while
    // 75 stays at 1:15. Numeric text is not converted and prints as zero.
    checkPrints({
        {"System.Duration", Variant(75.0), "1:15"},
        {"System.Duration", Variant(int32(3725)), "1:02:05"},
        {"System.Duration", Variant(0.4), "0:00"},
        {"System.Duration", textValue("75"), "0:00"},
    });
    // Reading always gives a floating-point number of seconds. Without a colon the text is taken
    // as seconds and may have a fraction.
    checkScans({
        {"System.Duration", "1:15", true, Variant(75.0)},
        {"System.Duration", "1:02:05", true, Variant(3725.0)},
        {"System.Duration", "42.5", true, Variant(42.5)},
        {"System.Duration", "abc", false, {}},
        {"System.Duration", "", false, {}},
    });
}

//------------------------------------------------------------------------------------------
// Date-time formatters
//------------------------------------------------------------------------------------------

TEST_F(FormatterTest, DateTimesPrintBoxedValuesOnly) {
    // The last field is milliseconds: 10 shows as .010 in the portable form, and the ISO form
    // leaves it out. The test keeps its own reference to the box until the last check is done.
    auto* box = new Boxed::DateTime(DateTime{2024, 5, 6, 7, 8, 9, 10});
    Variant value(box->asUnknown());
    Made localised("System.DateTime");
    String time;
    // The expected time text is taken from the locale's own formatter, so the check on
    // System.DateTime below fixes the date style and the order of the two parts, not the time
    // style.
    GetLocaleManager()->getTextFormat()->printTime(time, box->getValue().getTime(), 0);
    // For a value of the wrong kind these formatters succeed with empty text, unlike the TimeAgo
    // pair, which returns false and leaves the result alone.
    checkPrints({
        {"System.PortableDateTime", value, "2024/05/06 07:08:09.010"},
        {"System.ISODateTime", value, "2024-05-06T07:08:09"},
        {"System.DateTime", textValue("2024/05/06"), ""},
        {"System.PortableDateTime", Variant(int32(5)), ""},
        {"System.ISODateTime", Variant(), ""},
    });
    EXPECT_EQ(printed(localised.get(), value), "5/6/24 " + toUTF8(time));
    // An object that is no boxed date-time prints nothing.
    auto* other = new Boxed::String(text("2024/05/06"));
    EXPECT_EQ(printed(localised.get(), Variant(other->asUnknown())), "");
    other->release();
    box->release();
}

TEST_F(FormatterTest, DateTimesReadIntoTheBoxedValue) {
    // Scanning writes into the object that the variant refers to, so the box must exist beforehand
    // and its new value is visible through box.
    auto* box = new Boxed::DateTime;
    Variant value(box->asUnknown());
    Made portable("System.PortableDateTime");
    Made iso("System.ISODateTime");
    Made localised("System.DateTime");

    EXPECT_TRUE(portable->scanString(value, text("2024/05/06 07:08:09.010")));
    EXPECT_EQ(box->getValue(), (DateTime{2024, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(value.objectValue(), box->asUnknown());  // the Variant still holds the box
    // The trailing Z is accepted. The milliseconds go back to 0, although the previous scan left
    // 10 there.
    EXPECT_TRUE(iso->scanString(value, text("1999-12-31T23:59:58Z")));
    EXPECT_EQ(box->getValue(), (DateTime{1999, 12, 31, 23, 59, 58, 0}));
    // A date without a time means midnight; the time from the previous scan is not kept.
    EXPECT_TRUE(portable->scanString(value, text("2001/02/03")));
    EXPECT_EQ(box->getValue(), (DateTime{2001, 2, 3, 0, 0, 0, 0}));

    // Texts without a whole date do not read, and the box keeps its value.
    for (const char* bad : {"", "garbage", "2024/05", "2024-05-06"}) {
        EXPECT_FALSE(portable->scanString(value, text(bad))) << bad;
        EXPECT_EQ(box->getValue(), (DateTime{2001, 2, 3, 0, 0, 0, 0})) << bad;
    }
    EXPECT_FALSE(iso->scanString(value, text("2024/05/06")));
    // The localised form does not read text in its own style, so it serves for display alone.
    EXPECT_FALSE(localised->scanString(value, text("5/6/24 7:08:09 AM")));
    EXPECT_EQ(box->getValue(), (DateTime{2001, 2, 3, 0, 0, 0, 0}));

    // Without a boxed date-time nothing is read.
    Variant empty;
    // There is no object to write into, and scanning does not create one.
    EXPECT_FALSE(iso->scanString(empty, text("2024-05-06T07:08:09")));
    EXPECT_TRUE(empty.isEmpty());
    box->release();
}

//------------------------------------------------------------------------------------------
// Bipolar formatter
//------------------------------------------------------------------------------------------

TEST_F(FormatterTest, BipolarOverPercent) {
    // adopt passes the new percent formatter's reference to the wrapper. The wrapper is in turn
    // owned by Made, so neither is released by hand.
    BipolarFormatter* bipolar = new BipolarFormatter(adopt<IFormatter>(new PercentFormatter));
    Made formatter(bipolar->asFormatter());
    EXPECT_EQ(formatter->getFlags(), IFormatter::kNormalized);
    EXPECT_EQ(formatter->getFactoryName(), nullptr);
    struct Row {
        double value;
        const char* text;
    };
    // A normalized value v is printed by the inner formatter as 2v - 1, which spreads 0 to 1 over
    // -100% to 100%: 0.75 becomes 0.5 and prints 50%.
    for (const Row& row : {Row{0.0, "-100%"}, Row{0.5, "0%"}, Row{1.0, "100%"}, Row{0.75, "50%"}})
        EXPECT_EQ(printed(formatter.get(), Variant(row.value)), row.text);
    struct ScanCase {
        const char* text;
        double value;
    };
    // Reading applies the inverse, (x + 1) / 2, and limits the result to 0 to 1: "-50%" gives -0.5
    // and then 0.25, while "500%" gives 3 and is cut to 1. The text nan also reads successfully
    // and ends at 0, so no NaN reaches the caller.
    for (const ScanCase& row : {ScanCase{"-50%", 0.25}, ScanCase{"0", 0.5}, ScanCase{"100", 1.0},
                                ScanCase{"500%", 1.0}, ScanCase{"-500%", 0.0}, ScanCase{"nan", 0.0}}) {
        Variant value;
        EXPECT_TRUE(formatter->scanString(value, text(row.text))) << row.text;
        EXPECT_TRUE(value.isFloat());
        EXPECT_DOUBLE_EQ(value.asDouble(), row.value) << row.text;
    }
    Variant untouched(int32(3));
    EXPECT_FALSE(formatter->scanString(untouched, text("abc")));
    EXPECT_EQ(untouched, Variant(int32(3)));

    // Without an inner formatter both directions return false.
    BipolarFormatter empty(nullptr);
    String result;
    EXPECT_FALSE(empty.printString(result, Variant(0.5)));
    EXPECT_FALSE(empty.scanString(untouched, text("5")));
}

//------------------------------------------------------------------------------------------
// Unit format adapter
//------------------------------------------------------------------------------------------

TEST_F(FormatterTest, UnitFormatNamesMakeAdapters) {
    // A name outside the built-in list can still be a unit format. The adapter made for it reports
    // the requested name as its factory name.
    Made first("percent.1");
    Made second("percent.1");
    ASSERT_NE(first.get(), nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_STREQ(first->getFactoryName(), "percent.1");
    EXPECT_EQ(first->getFlags(), 0);
    // The format scales by 100 and shows one decimal with a space before the sign; reading divides
    // by 100 again. Text values count as 0.
    EXPECT_EQ(printed(first.get(), Variant(0.5)), "50.0 %");
    EXPECT_EQ(printed(first.get(), Variant(int32(1))), "100.0 %");
    EXPECT_EQ(printed(first.get(), textValue("x")), "0.0 %");

    Variant value = textValue("start");
    EXPECT_TRUE(first->scanString(value, text("25")));
    EXPECT_TRUE(value.isFloat());
    EXPECT_DOUBLE_EQ(value.asDouble(), 0.25);
    value = textValue("start");
    EXPECT_FALSE(first->scanString(value, text("x")));
    EXPECT_FALSE(first->scanString(value, String()));
    // These are full-width digits, which do not read as a number. All three failures leave the
    // starting text in place.
    EXPECT_FALSE(first->scanString(value, String::fromUTF8("５０")));
    EXPECT_EQ(toUTF8(value.asString()), "start");
}

TEST_F(FormatterTest, AdapterRangeReachesCompositeFormats) {
    // The two labels replace the number at the ends of the range: Off at the minimum, Max at the
    // maximum.
    Made formatter("int/Off/Max");
    ASSERT_NE(formatter.get(), nullptr);
    // The query adds a reference, which is released below once the range has been changed for the
    // last time.
    IFormatterRange* range = queryInterfaceOf<IFormatterRange>(formatter.get());
    ASSERT_NE(range, nullptr);
    // This cast is unchecked and holds because a unit format name yields an adapter. A built-in
    // name here would make it invalid.
    auto* adapter = static_cast<UnitFormatAdapter*>(formatter.get());
    EXPECT_EQ(adapter->getMin(), 0.f);
    EXPECT_EQ(adapter->getMax(), 1.f);
    EXPECT_EQ(printed(formatter.get(), Variant(1.0)), "Max");
    // The new maximum must reach the label part as well: 10.5 now prints Max, and 5.7 lies inside
    // the range and prints as a number with its fraction cut off.
    range->setRange(Variant(int32(0)), Variant(10.5));
    EXPECT_EQ(adapter->getMax(), 10.5f);
    EXPECT_EQ(printed(formatter.get(), Variant(0.0)), "Off");
    EXPECT_EQ(printed(formatter.get(), Variant(5.7)), "5");
    EXPECT_EQ(printed(formatter.get(), Variant(10.5)), "Max");
    // Bounds that are not numbers count as 0, even the text "1", so the range becomes 0 to 0.
    range->setRange(textValue("1"), Variant());
    EXPECT_EQ(adapter->getMin(), 0.f);
    EXPECT_EQ(adapter->getMax(), 0.f);
    range->release();

    Variant value;
    // The number at the front is read and the unit after it ignored. The result is a float and is
    // not limited to the current range of 0 to 0.
    EXPECT_TRUE(formatter->scanString(value, text("7 dB")));
    EXPECT_EQ(value, Variant(7.0));
    EXPECT_FALSE(formatter->scanString(value, text("Off")));  // labels are not read
}
