/*
 * Pins down how date-times and version numbers are compared, printed and read back. The printing
 * and reading tests are mostly tables: each row pairs an input with its exact result, and one loop
 * runs the rows. The readers are handed objects already filled with other numbers, so a field left
 * untouched by a failed or short read would show up. Localised output depends on a manager shared
 * by the whole process, so those cases run in a fixture that sets the locale before each test and
 * replaces it afterwards.
 */
#include "quorix/object/datetime.h"
#include "quorix/system/system.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;
using Test::text;
using Test::toUTF8;

//------------------------------------------------------------------------------------------
// DateTime
//------------------------------------------------------------------------------------------

TEST(DateTimeTest, DefaultIsTheFirstOfJanuary1900) {
    DateTime value;
    EXPECT_EQ(value, (DateTime{1900, 1, 1, 0, 0, 0, 0}));
    // Equal addresses show that the date and time views refer into the object itself, so they cost
    // no copy and follow later changes to the fields.
    EXPECT_EQ(&value.getDate().year, &value.year);
    EXPECT_EQ(&value.getTime().millisecond, &value.millisecond);
}

TEST(DateTimeTest, ToSecondsOrdersDatesAndIgnoresMilliseconds) {
    // Every month counts 31 days.
    EXPECT_EQ((DateTime{2024, 2, 31}.toSeconds()), (DateTime{2024, 3, 0}.toSeconds()));
    // Milliseconds take no part in the result, so two different values within one second give the
    // same number; equal seconds do not imply equal objects.
    EXPECT_EQ((DateTime{2024, 5, 6, 0, 0, 0, 0}.toSeconds()),
              (DateTime{2024, 5, 6, 0, 0, 0, 999}.toSeconds()));
    EXPECT_LT((DateTime{2024, 5, 6, 23, 59, 59}.toSeconds()), (DateTime{2024, 5, 7}.toSeconds()));
    EXPECT_LT((DateTime{2023, 12, 31}.toSeconds()), (DateTime{2024, 1, 1}.toSeconds()));
    // Months are counted from year 1, month 1, which is where the 13 comes from: 2024 * 12 - 13 +
    // 5 = 24280 months, times 31 plus 6 gives day 752686. The 64-bit type matters in the next
    // step, where that day times 86400 is 65032070400, far beyond 32 bits.
    const int64 days = (int64(2024) * 12 - 13 + 5) * 31 + 6;
    EXPECT_EQ((DateTime{2024, 5, 6, 7, 8, 9}.toSeconds()), days * 86400 + (7 * 60 + 8) * 60 + 9);
    // Wild fields wrap the day number instead of overflowing.
    DateTime wild{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0};
    (void)wild.toSeconds();
}

//------------------------------------------------------------------------------------------
// Portable and ISO forms
//------------------------------------------------------------------------------------------

TEST(DateTimeText, PrintedForms) {
    struct Row {
        DateTime value;
        const char* portable;
        const char* iso;
    };
    // Widths are minimums: short numbers are filled with zeros, longer ones such as 12345 or 1234
    // appear in full, and nothing is range-checked. A minus sign uses up one place of the width,
    // so -5 as a year becomes -005. The ISO form cuts milliseconds off without rounding, so 999
    // leaves the seconds at 9.
    const Row rows[] = {
        {{2024, 5, 6, 7, 8, 9, 10}, "2024/05/06 07:08:09.010", "2024-05-06T07:08:09"},
        {{}, "1900/01/01 00:00:00.000", "1900-01-01T00:00:00"},
        {{2024, 5, 6, 7, 8, 9, 999}, "2024/05/06 07:08:09.999", "2024-05-06T07:08:09"},
        {{0, 0, 0, 0, 0, 0, 0}, "0000/00/00 00:00:00.000", "0000-00-00T00:00:00"},
        {{12345, 123, 45, 100, 61, 62, 1234}, "12345/123/45 100:61:62.1234", "12345-123-45T100:61:62"},
        {{-5, -1, 1, 0, 0, 0, 0}, "-005/-1/01 00:00:00.000", "-005--1-01T00:00:00"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(toUTF8(printPortableDateTime(row.value)), row.portable);
        EXPECT_EQ(toUTF8(printISODateTime(row.value)), row.iso);
    }
}

TEST(DateTimeText, PortableReader) {
    struct Row {
        const char* text;
        DateTime value;
        bool dateRead;
    };
    // Fields are read from left to right and reading stops at the first mismatch, keeping what was
    // read so far. In "20240/5/6" the year takes its four characters, 2024, then meets 0 where '/'
    // is due, so month and day stay 0. Digits after the point are a plain number, not a fraction:
    // ".5" means 5 milliseconds, and ".0105" takes three digits, giving 10.
    const Row rows[] = {
        {"2024/05/06 07:08:09.010", {2024, 5, 6, 7, 8, 9, 10}, true},
        {"2024/05/06", {2024, 5, 6, 0, 0, 0, 0}, true},
        {"2024/05/06 07:08:09", {2024, 5, 6, 7, 8, 9, 0}, true},
        {"2024/05/0607:08:09.5", {2024, 5, 6, 7, 8, 9, 5}, true},  // the blank matches none
        {"2024/05/06 \t 07:08:09.5", {2024, 5, 6, 7, 8, 9, 5}, true},
        {" 2024/ 5/ 6  7: 8: 9. 10", {2024, 5, 6, 7, 8, 9, 10}, true},
        {"20240/5/6", {2024, 0, 0, 0, 0, 0, 0}, false},  // width 4, then '/' fails
        {"2024/05/06 07:08:09.0105", {2024, 5, 6, 7, 8, 9, 10}, true},
        {"+2024/-5/+6", {202, 0, 0, 0, 0, 0, 0}, false},  // the sign counts in the width
        {"+202/-5/+6", {202, -5, 6, 0, 0, 0, 0}, true},
        {"2024/+/6", {2024, 0, 0, 0, 0, 0, 0}, false},
        {"-123/1/1", {-123, 1, 1, 0, 0, 0, 0}, true},
        {"2024-05-06", {2024, 0, 0, 0, 0, 0, 0}, false},
        {"2024/05", {2024, 5, 0, 0, 0, 0, 0}, false},
        {"", {0, 0, 0, 0, 0, 0, 0}, false},
        {"garbage", {0, 0, 0, 0, 0, 0, 0}, false},
        {"2024/05/06 xx", {2024, 5, 6, 0, 0, 0, 0}, true},
    };
    for (const Row& row : rows) {
        // Seven different nonzero numbers make it visible that the reader clears fields it never
        // reaches, even for an empty text.
        DateTime value{1, 2, 3, 4, 5, 6, 7};
        // The result speaks for the date alone: a missing or unreadable time still gives true,
        // with the time fields at zero.
        EXPECT_EQ(scanPortableDateTime(value, text(row.text)), row.dateRead) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
}

TEST(DateTimeText, ISOReader) {
    struct Row {
        const char* text;
        DateTime value;
        bool dateRead;
    };
    // Whatever follows the seconds is passed over. A fraction is dropped and an offset is not
    // applied, so "+02:00" leaves the hour at 7.
    const Row rows[] = {
        {"2024-05-06T07:08:09", {2024, 5, 6, 7, 8, 9, 0}, true},
        {"2024-05-06T07:08:09Z", {2024, 5, 6, 7, 8, 9, 0}, true},
        {"2024-05-06T07:08:09.750+02:00", {2024, 5, 6, 7, 8, 9, 0}, true},
        {"2024-05-06 07:08:09", {2024, 5, 6, 0, 0, 0, 0}, true},  // a blank is no 'T'
        {"2024-05-06", {2024, 5, 6, 0, 0, 0, 0}, true},
        {"2024/05/06", {2024, 0, 0, 0, 0, 0, 0}, false},
        {"", {0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Row& row : rows) {
        DateTime value{1, 2, 3, 4, 5, 6, 7};
        EXPECT_EQ(scanISODateTime(value, text(row.text)), row.dateRead) << row.text;
        EXPECT_EQ(value, row.value) << row.text;
    }
}

TEST(DateTimeText, PrintedFormsReadBack) {
    // Years here have at most four digits because the reader takes no more than four; a printed
    // 12345 would not read back.
    const DateTime values[] = {{2024, 5, 6, 7, 8, 9, 10}, {}, {9999, 12, 31, 23, 59, 59, 999}, {0, 1, 1}};
    for (const DateTime& value : values) {
        DateTime portable;
        EXPECT_TRUE(scanPortableDateTime(portable, printPortableDateTime(value)));
        EXPECT_EQ(portable, value);
        DateTime iso;
        EXPECT_TRUE(scanISODateTime(iso, printISODateTime(value)));
        // The ISO form carries no milliseconds, so the expected value must lose them too;
        // 9999-12-31 comes back with 0 in place of 999.
        DateTime withoutMilliseconds = value;
        withoutMilliseconds.millisecond = 0;
        EXPECT_EQ(iso, withoutMilliseconds);
    }
}

TEST(DateTimeText, LongAndNonASCIITextsAreSafe) {
    std::string longText = "2024/05/06 07:08:09.010" + std::string(1000, ' ');
    DateTime value;
    EXPECT_TRUE(scanPortableDateTime(value, text(longText.c_str())));
    EXPECT_EQ(value, (DateTime{2024, 5, 6, 7, 8, 9, 10}));
    // Full-width digits are not accepted as digits. The year therefore fails at once, and the good
    // value from the previous read is overwritten with zeros.
    EXPECT_FALSE(scanPortableDateTime(value, String::fromUTF8("２０２４/05/06")));
    EXPECT_EQ(value, (DateTime{0, 0, 0, 0, 0, 0, 0}));
}

//------------------------------------------------------------------------------------------
// Localised form
//------------------------------------------------------------------------------------------

class LocalisedDateTime : public ::testing::Test {
protected:
    void SetUp() override { GetLocaleManager()->setLocale("en_US"); }
    // Googletest calls this even when an ASSERT ends the test body early, so "en_US" does not stay
    // set for tests that run later.
    void TearDown() override { GetLocaleManager()->setLocale(nullptr); }
};

TEST_F(LocalisedDateTime, JoinsDateAndTimeAsAsked) {
    const DateTime value{2024, 5, 6, 7, 8, 9, 10};
    ITextFormat* service = GetLocaleManager()->getTextFormat();
    String date, longDate, time;
    service->printDate(date, value.getDate(), false);
    service->printDate(longDate, value.getDate(), true);
    service->printTime(time, value.getTime(), 0);
    // Without these checks, two empty strings would compare equal below and prove nothing.
    ASSERT_FALSE(date.isEmpty());
    ASSERT_FALSE(time.isEmpty());

    // The expected text is built from the service's own output, so this checks the joining, one
    // blank between date and time, and not the locale's patterns.
    EXPECT_EQ(toUTF8(formatDateTime(value, DateTimeFlags::kDate | DateTimeFlags::kTime)),
              toUTF8(date) + " " + toUTF8(time));
    EXPECT_EQ(toUTF8(formatDateTime(value, DateTimeFlags::kTime)), toUTF8(time));
    EXPECT_EQ(toUTF8(formatDateTime(value, DateTimeFlags::kDate)), toUTF8(date));
    EXPECT_EQ(toUTF8(formatDateTime(value, DateTimeFlags::kDate | DateTimeFlags::kLongDate)), "May 6, 2024");
    EXPECT_EQ(toUTF8(formatDateTime(value, 0)), "");
    // The bare number 3 selects short date and time together; here the en_US short date is also
    // pinned as literal text.
    EXPECT_EQ(toUTF8(formatDateTime(value, 3)), "5/6/24 " + toUTF8(time));
}

//------------------------------------------------------------------------------------------
// VersionNumber
//------------------------------------------------------------------------------------------

TEST(VersionNumberTest, PrintsTheAskedParts) {
    struct Row {
        VersionNumber version;
        int32 format;
        const char* text;
    };
    // Parts are printed as signed decimals without padding, joined by points. The plain format 7
    // prints four parts, just as kFull does.
    const Row rows[] = {
        {{6, 1, 0, 42}, VersionNumber::kWithRevision, "6.1.0"},
        {{6, 1, 0, 42}, VersionNumber::kMajorAndMinor, "6.1"},
        {{6, 1, 0, 42}, VersionNumber::kFull, "6.1.0.42"},
        {{6, 1, 0, 42}, 7, "6.1.0.42"},
        {{}, VersionNumber::kFull, "0.0.0.0"},
        {{-1, 10, 200, 3000}, VersionNumber::kFull, "-1.10.200.3000"},
        {{INT32_MAX, INT32_MIN, 0, 0}, VersionNumber::kMajorAndMinor, "2147483647.-2147483648"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(toUTF8(row.version.print(row.format)), row.text);
}

TEST(VersionNumberTest, ScanReadsLeadingParts) {
    struct Row {
        const char* text;
        VersionNumber version;
    };
    // Reading stops at the first character that does not fit, and later parts become 0:
    // "1.2.3-beta" gives 1, 2, 3, 0. A fifth part is ignored. Oversized numbers wrap: 4294967297
    // is 2^32 + 1, which leaves 1.
    const Row rows[] = {
        {"1.2.3.4", {1, 2, 3, 4}}, {"1.2.3", {1, 2, 3, 0}},
        {"10.4", {10, 4, 0, 0}},   {"1.2.3-beta", {1, 2, 3, 0}},
        {"beta", {0, 0, 0, 0}},    {"", {0, 0, 0, 0}},
        {"7", {7, 0, 0, 0}},       {"1.2.3.4.5", {1, 2, 3, 4}},
        {"-1.+2", {-1, 2, 0, 0}},  {"4294967297.1", {1, 1, 0, 0}},  // the low 32 bits
        {" 1.2", {0, 0, 0, 0}},                                     // white space is not passed over
    };
    for (const Row& row : rows) {
        // The nines prove that parts absent from the text are reset to 0 and not left over.
        VersionNumber version{9, 9, 9, 9};
        // Scan returns the object itself, so a call can be chained or used inside an expression.
        EXPECT_EQ(&version.scan(text(row.text)), &version);
        EXPECT_EQ(version, row.version) << row.text;
    }
}
