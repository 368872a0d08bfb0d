// Numbers, "%(n)" formatting, scanning and tokens on the library's string objects.
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// A fresh string object of the library with its IStringFormat interface.
class StringObject {
public:
    // Clones the shared empty string so that text appended here goes to a separate object and the
    // shared one stays empty.
    explicit StringObject(const std::u16string& text = u"") : string(GetEmptyString()->clone()) {
        // Empty text is not appended at all, so the object stays as clone made it, without a text
        // block. Tests that need a string without a block rely on this; makeEmptyWithBlock gives
        // the other kind of empty string.
        if (!text.empty())
            string->append(text.c_str(), static_cast<int32>(text.size()));
        void* out = nullptr;
        string->queryInterface(IStringFormat::iid, &out);
        format = static_cast<IStringFormat*>(out);
    }
    // The object holds two references to the same string, one from clone and one from
    // queryInterface, and each pointer gives back its own.
    ~StringObject() {
        format->release();
        string->release();
    }
    // A copy would share both pointers and release the same two references a second time.
    StringObject(const StringObject&) = delete;
    StringObject& operator=(const StringObject&) = delete;

    // A string object whose text block holds the empty text.
    static void makeEmptyWithBlock(StringObject& object) {
        // Appending one unit creates the block, and truncating to 0 removes the text but keeps the
        // block. appendFormat and tokenize answer differently for the two kinds of empty string.
        object.string->append(u"x", 1);
        object.string->truncate(0);
    }

    std::u16string text() const { return textOf(string); }
    // A null string gives a visible marker instead of a crash, so it cannot be mistaken for empty
    // text in a comparison.
    static std::u16string textOf(IString* s) {
        if (!s)
            return u"<null>";
        CharData data;
        s->beginChars(data);
        // The text is copied before endChars, so the result does not depend on the block
        // afterwards. Null chars count as empty text, and the copy ends at the first zero unit.
        std::u16string result = data.chars ? std::u16string(data.chars) : std::u16string();
        s->endChars(data);
        return result;
    }

    IString* string;
    IStringFormat* format = nullptr;
};

// Widens char by char, which is right for ASCII only; it lets the expected texts of the number
// tables be written as narrow strings.
std::u16string ascii(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// ------------------------------------------------------------------------------------------------
// Reading numbers

struct IntCase {
    std::u16string text;
    // Also checked when the read fails: the failing rows expect 0, so the output must be written
    // even then.
    int64 value;
    tresult result;
};

// In "  -42abc" the two spaces are skipped, the sign and 42 are read, and the rest is ignored. The
// sign must stand directly before a digit. The overflowing row is 99999999999999999999 - 5 * 2^64
// = 7766279631452241919.
TEST(StringFormatRead, GetIntReadsLeadingDecimalNumber) {
    const std::vector<IntCase> cases = {
        {u"  -42abc", -42, kResultOk},
        {u"+5", 0, kResultFalse},                                            // no '+' sign
        {u"\t5", 0, kResultFalse},                                           // only U+0020 is skipped
        {u"99999999999999999999", INT64_C(7766279631452241919), kResultOk},  // wraps modulo 2^64
        {u"-9223372036854775808", std::numeric_limits<int64>::min(), kResultOk},
        {u"007", 7, kResultOk},
        {u"12 34", 12, kResultOk},
        {u"-", 0, kResultFalse},
        {u"- 5", 0, kResultFalse},
        {u"--1", 0, kResultFalse},
        {u"abc", 0, kResultFalse},
        {u"", 0, kResultFalse},
        {u"\u00A05", 0, kResultFalse},
        {u"\u0663", 0, kResultFalse},  // an Arabic-Indic digit is no ASCII digit
    };
    for (const auto& c : cases) {
        StringObject s(c.text);
        // Starts at a value that no row expects, so a call that leaves the output alone fails the
        // second check.
        int64 value = 77;
        // The narrowing to std::string serves the failure message only; units above 0xFF lose
        // their high byte there.
        EXPECT_EQ(s.format->getInt(value), c.result) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
    }
}

struct FloatCase {
    std::u16string text;
    double value;
    tresult result;
};

// "1,5,6" becomes "1.5,6" and reading stops at the second comma, giving 1.5. An exponent without
// digits is dropped, so "1e" is 1. Hex floats work too: "-0X.8" is -8/16 = -0.5. Values out of
// range become infinity or 0 and still count as read.
TEST(StringFormatRead, GetFloatReadsAsTheCFormatDoes) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<FloatCase> cases = {
        {u"3,25", 3.25, kResultOk},  // the first comma becomes the point
        {u"1e3", 1000.0, kResultOk},     {u"1,5,6", 1.5, kResultOk},  {u"  -2.5x", -2.5, kResultOk},
        {u"\t\n 7", 7.0, kResultOk},  // leading white space as "%lf" skips it
        {u"+.5", 0.5, kResultOk},        {u"1e", 1.0, kResultOk},     {u"0x1p4", 16.0, kResultOk},
        {u"-0X.8", -0.5, kResultOk},     {u"0xg", 0.0, kResultOk},    {u"inf", inf, kResultOk},
        {u"-Infinity", -inf, kResultOk}, {u"1e400", inf, kResultOk},  {u"-1e400", -inf, kResultOk},
        {u"1e-400", 0.0, kResultOk},     {u"abc", 0.0, kResultFalse}, {u"--1", 0.0, kResultFalse},
        {u".", 0.0, kResultFalse},       {u"", 0.0, kResultFalse},
    };
    for (const auto& c : cases) {
        StringObject s(c.text);
        double value = 77.0;
        EXPECT_EQ(s.format->getFloat(value), c.result) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
    }

    // NaN is unequal to itself, so it cannot be a row of the table above and needs std::isnan.
    StringObject notANumber(u" nan");
    double value = 0.0;
    EXPECT_EQ(notANumber.format->getFloat(value), kResultOk);
    EXPECT_TRUE(std::isnan(value));
}

// Digits are gathered as an unsigned 64-bit pattern and returned as int64, so sixteen F digits
// give -1, and a seventeenth digit in front is lost. A minus negates the result: "-ff" is -255. A
// lone "0" before an unusable x is enough for success.
TEST(StringFormatRead, GetHexReadsAsTheCFormatDoes) {
    const std::vector<IntCase> cases = {
        {u"ff", 255, kResultOk},
        {u"  0x1A", 26, kResultOk},
        {u"-ff", -255, kResultOk},
        {u"+10", 16, kResultOk},
        {u"0Xz", 0, kResultOk},  // the 0 is read
        {u"FFFFFFFFFFFFFFFF", -1, kResultOk},
        {u"1FFFFFFFFFFFFFFFF", -1, kResultOk},  // wraps modulo 2^64
        {u"12g4", 0x12, kResultOk},
        {u"g", 0, kResultFalse},
        {u"0x", 0, kResultOk},
        {u"x1", 0, kResultFalse},
        {u"", 0, kResultFalse},
    };
    for (const auto& c : cases) {
        StringObject s(c.text);
        int64 value = 77;
        EXPECT_EQ(s.format->getHex(value), c.result) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
    }
}

// Texts longer than the 256-byte conversion buffer are read as a whole.
TEST(StringFormatRead, LongTextsAreReadWhole) {
    int64 intValue = 0;
    // The number starts after unit 300, so a read cut off at the buffer's size would see nothing
    // but spaces and fail.
    StringObject spaced(std::u16string(300, u' ') + u"42");
    EXPECT_EQ(spaced.format->getInt(intValue), kResultOk);
    EXPECT_EQ(intValue, 42);

    // The same length without a digit: the read must still fail and replace the 5 with 0.
    StringObject letters(std::u16string(300, u'x'));
    intValue = 5;
    EXPECT_EQ(letters.format->getInt(intValue), kResultFalse);
    EXPECT_EQ(intValue, 0);

    double floatValue = 0.0;
    // A 1 with 299 zeros is 1e299. The ",5" is far below the precision of a double of that size,
    // so the exact comparison holds.
    StringObject bigNumber(u"1" + std::u16string(299, u'0') + u",5");
    EXPECT_EQ(bigNumber.format->getFloat(floatValue), kResultOk);
    EXPECT_EQ(floatValue, 1e299);

    StringObject hexLate(std::u16string(400, u' ') + u"0x7f");
    EXPECT_EQ(hexLate.format->getHex(intValue), kResultOk);
    EXPECT_EQ(intValue, 0x7f);
}

// ------------------------------------------------------------------------------------------------
// Printing numbers

struct AppendIntCase {
    int64 value;
    // Counts the minus sign in decimal output: -7 with 3 gives "-07", not "-007". Values of 0 or
    // below ask for no padding.
    int32 minDigits;
    std::string expected;
};

// The largest int64 has 19 digits, so a minimum of 25 puts six zeros in front. Hex prints the
// 64-bit two's complement pattern without a sign, which is why -1 becomes sixteen F digits.
TEST(StringFormatPrint, AppendIntAndHex) {
    const std::vector<AppendIntCase> decimal = {
        {7, 3, "007"},
        {-7, 3, "-07"},
        {0, -1, "0"},
        {42, 1, "42"},
        {-5, 0, "-5"},
        {std::numeric_limits<int64>::min(), 0, "-9223372036854775808"},
        {std::numeric_limits<int64>::max(), 25, "0000009223372036854775807"},
        {123, 300, std::string(297, '0') + "123"},
    };
    for (const auto& c : decimal) {
        // The text already there shows that the number is added behind it and does not replace it.
        StringObject s(u"n=");
        EXPECT_EQ(s.format->appendInt(c.value, c.minDigits), kResultOk);
        EXPECT_EQ(s.text(), u"n=" + ascii(c.expected)) << c.value << " " << c.minDigits;
    }

    const std::vector<AppendIntCase> hex = {
        {255, 4, "00FF"},
        {-1, 0, "FFFFFFFFFFFFFFFF"},
        {0xabc, -1, "ABC"},
        {std::numeric_limits<int64>::min(), 0, "8000000000000000"},
        {1, 20, "00000000000000000001"},
        {0, 0, "0"},
    };
    for (const auto& c : hex) {
        StringObject s;
        EXPECT_EQ(s.format->appendHex(c.value, c.minDigits), kResultOk);
        EXPECT_EQ(s.text(), ascii(c.expected)) << c.value << " " << c.minDigits;
    }
}

struct AppendFloatCase {
    double value;
    // A value of 0 or more fixes the number of decimals. With -1 the number is printed with many
    // significant digits and no trailing zeros, so 0.5 stays short while 0.1 shows the binary
    // value behind it.
    int32 decimals;
    std::string expected;
};

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3 and 0.125 with 2 decimals gives 0.13,
// where printf would round the exact tie to 0.12. 3000000000.25 with 1 decimal scales to
// 30000000002.5, so the scaled value must not be squeezed into 32 bits.
TEST(StringFormatPrint, AppendFloat) {
    const std::vector<AppendFloatCase> cases = {
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {1.005, 2, "1.00"},  // 1.005 * 100 is 100.49999999999999
        {3000000000.25, 1, "3000000000.3"},
        {0.125, 2, "0.13"},
        {3.0, 2, "3.00"},
        {1.23456789012, 10, "1.2345678901"},
        {-0.75, 1, "-0.8"},
        {0.5, -1, "0.5"},
        {2.0, -1, "2"},
        {0.1, -1, "0.1000000000000000055511151231257827021181583404541"},
        {1e60, -1, "9.9999999999999994938713529707401886696364501101341e+59"},
        {-1.5e-7, -1, "-1.4999999999999999321221677388293880284209080855362e-07"},
        // Rounded exactly: adding 0.5 before cutting off would give 1 and ...498.
        {0.49999999999999994, 0, "0"},
        {4503599627370497.0, 0, "4503599627370497"},
        // The scale overflows: the value is printed with all its decimals.
        {0.5, 400, "0.5" + std::string(399, '0')},
    };
    for (const auto& c : cases) {
        StringObject s;
        EXPECT_EQ(s.format->appendFloat(c.value, c.decimals), kResultOk);
        EXPECT_EQ(s.text(), ascii(c.expected)) << c.value << " " << c.decimals;
    }
}

// ------------------------------------------------------------------------------------------------
// appendFormat

struct FormatCase {
    std::u16string format;
    std::vector<Variant> arguments;
    // Stays empty in the failing rows: the output is all or nothing.
    std::u16string appended;
    tresult result;
};

// The number after the colon is a minimum of digits for integers and a count of decimals for
// floats, and the word before the parenthesis decides which applies. Without a known word the
// argument's kind decides: 5 with 3 gives "005", 0.125 with 2 gives "0.13". A float printed as an
// integer is cut, not rounded (12.9 gives 12), and one too large for hex stops at the largest
// int64.
TEST(StringFormatAppendFormat, FillsPlaceholders) {
    // Serves as an argument that is an object but no string; its placeholder is filled with
    // nothing and the call still succeeds.
    IUnknown* someObject = GetUnicodeUtilities();
    const std::vector<FormatCase> cases = {
        {u"%(1) of %(2)", {Variant(3), Variant("ten")}, u"3 of ten", kResultOk},
        {u"100%%", {}, u"100%", kResultOk},
        {u"%%(1)", {}, u"%(1)", kResultOk},
        {u"%i(1:4)", {Variant(12.9)}, u"0012", kResultOk},
        {u"%int(1:3)", {Variant(-7)}, u"-07", kResultOk},
        {u"%f(1:2)", {Variant(3)}, u"3.00", kResultOk},
        {u"%float(1)", {Variant(0.5)}, u"0.5", kResultOk},
        {u"%x(1)", {Variant(255)}, u"FF", kResultOk},
        {u"%hex(1:4)", {Variant(-1)}, u"FFFFFFFFFFFFFFFF", kResultOk},
        {u"%(1:2)", {Variant(0.125)}, u"0.13", kResultOk},
        {u"%(1)", {Variant(0.1)}, u"0.1000000000000000055511151231257827021181583404541", kResultOk},
        {u"%(1:3)", {Variant(int64(5))}, u"005", kResultOk},
        {u"%string(1)/%s(2)", {Variant("a"), Variant("b")}, u"a/b", kResultOk},
        {u"%(2)%(1)", {Variant("x"), Variant("y")}, u"yx", kResultOk},
        // The word is case-sensitive: S and Int are untyped.
        {u"%S(1)", {Variant(5)}, u"5", kResultOk},
        {u"%Int(1:3)", {Variant(2.5)}, u"2.500", kResultOk},
        {u"%\u0169(1)", {Variant(5)}, u"5", kResultOk},
        {u"%stringstringstringstringstring(1:2)", {Variant(5)}, u"05", kResultOk},  // long word: untyped
        // Other argument kinds.
        {u"[%(1)]", {Variant()}, u"[]", kResultOk},
        {u"[%(1)]", {Variant(someObject)}, u"[]", kResultOk},
        {u"%i(1)", {Variant("7")}, u"0", kResultOk},
        {u"%f(1)", {Variant("7")}, u"0", kResultOk},
        {u"%x(1)", {Variant(1e30)}, u"7FFFFFFFFFFFFFFF", kResultOk},
        {u"%s(1)", {Variant(42)}, u"42", kResultOk},  // a number prints as untyped
        {u"%(1)", {Variant(true)}, u"1", kResultOk},
        // Units between the digits and ')' are skipped.
        {u"%(1x:2)", {Variant(5)}, u"5", kResultOk},
        {u"%(1:2junk)", {Variant(5)}, u"05", kResultOk},
        {u"\u00e9\u20ac %(1)", {Variant(1)}, u"\u00e9\u20ac 1", kResultOk},
        // Malformed formats and missing arguments append nothing.
        {u"%(3)", {Variant(1), Variant(2)}, u"", kResultFalse},
        {u"%(0)", {Variant(1)}, u"", kResultFalse},
        {u"%()", {Variant(1)}, u"", kResultFalse},
        {u"50% done", {Variant(1)}, u"", kResultFalse},
        {u"ok %(1", {Variant(1)}, u"", kResultFalse},
        {u"%s", {Variant(1)}, u"", kResultFalse},
        {u"100%", {}, u"", kResultFalse},  // a trailing '%' starts a placeholder that never ends
        {u"%(4294967297)", {Variant(1)}, u"", kResultFalse},  // no 32-bit wrap to argument 1
        {u"%(1) and %(2)", {Variant(1)}, u"", kResultFalse},
    };
    for (const auto& c : cases) {
        // The leading unit shows that a failing call keeps the earlier text and leaves no partial
        // output. In "%(1) and %(2)" with one argument, the first half could be filled, yet
        // nothing is added.
        StringObject s(u"<");
        StringObject format(c.format);
        EXPECT_EQ(
            s.format->appendFormat(format.string, c.arguments.data(), static_cast<int32>(c.arguments.size())),
            c.result)
            << std::string(c.format.begin(), c.format.end());
        EXPECT_EQ(s.text(), u"<" + c.appended) << std::string(c.format.begin(), c.format.end());
    }
}

// Widths and decimals beyond 1000 print as 1000: format texts come from files, and a huge
// option must not make a huge text.
TEST(StringFormatAppendFormat, WidthAndDecimalsAreCappedAt1000) {
    // With 999 zeros and the 5 this is exactly 1000 digits, the capped width.
    const std::u16string padded5 = std::u16string(999, u'0') + u"5";
    // The 5 is the first decimal and 999 zeros follow, which makes 1000 decimals.
    const std::u16string half = u"0.5" + std::u16string(999, u'0');
    struct CapCase {
        std::u16string format;
        Variant argument;
        std::u16string appended;
    };
    // Some options exceed 32 bits and one exceeds 64 bits, so the cap must also hold while the
    // digits are read; a wrapped number could come out small. The last row stays below the cap:
    // "0." and 999 decimals are 1001 units.
    const std::vector<CapCase> cases = {
        {u"%(1:1000)", Variant(5), padded5},
        {u"%(1:1001)", Variant(5), padded5},
        {u"%i(1:9999999999)", Variant(5), padded5},
        {u"%x(1:2147483647)", Variant(5), padded5},
        {u"%(1:88888888)", Variant(0.5), half},
        {u"%f(1:99999999999999999999)", Variant(0.5), half},
        {u"%float(1:999)", Variant(0.5), half.substr(0, 1001)},
    };
    for (const auto& c : cases) {
        StringObject s;
        StringObject format(c.format);
        EXPECT_EQ(s.format->appendFormat(format.string, &c.argument, 1), kResultOk)
            << std::string(c.format.begin(), c.format.end());
        EXPECT_EQ(s.text(), c.appended) << std::string(c.format.begin(), c.format.end());
    }
}

// Both plain runs are longer than 256 units and must come through complete and in order. The two
// placeholders use the same argument, so an argument is not used up by its first use.
TEST(StringFormatAppendFormat, LongPlainTextAroundPlaceholders) {
    const std::u16string head(300, u'a');
    const std::u16string tail(600, u'b');
    StringObject format(head + u"%(1)" + tail + u"%(1)");
    Variant argument("!");
    StringObject s;
    EXPECT_EQ(s.format->appendFormat(format.string, &argument, 1), kResultOk);
    EXPECT_EQ(s.text(), head + u"!" + tail + u"!");
}

TEST(StringFormatAppendFormat, EmptyAndNullFormats) {
    // One target serves all the calls below, so the text checks also show that the earlier calls
    // added nothing.
    StringObject s(u"keep");
    Variant argument(1);

    EXPECT_EQ(s.format->appendFormat(nullptr, &argument, 1), kInvalidArgument);
    // The shared empty string has no text block.
    EXPECT_EQ(s.format->appendFormat(GetEmptyString(), &argument, 1), kResultFalse);
    StringObject withoutBlock;
    EXPECT_EQ(s.format->appendFormat(withoutBlock.string, &argument, 1), kResultFalse);
    // With a block of length 0 the format is valid and simply has nothing to add, hence kResultOk;
    // without a block the same empty text gives kResultFalse.
    StringObject withBlock;
    StringObject::makeEmptyWithBlock(withBlock);
    EXPECT_EQ(s.format->appendFormat(withBlock.string, &argument, 1), kResultOk);
    EXPECT_EQ(s.text(), u"keep");

    // Missing argument array: every placeholder is a missing argument.
    StringObject placeholder(u"%(1)");
    // The count claims two arguments, so a range check on the number 1 alone would pass; the null
    // array has to be noticed separately.
    EXPECT_EQ(s.format->appendFormat(placeholder.string, nullptr, 2), kResultFalse);
    EXPECT_EQ(s.text(), u"keep");
}

// One string is target, format and argument at once. The result is the old text, then "ab", then
// the old text again, so both format and argument must be read as they were before the target
// changes.
TEST(StringFormatAppendFormat, FormatAndArgumentMayBeTheTargetItself) {
    StringObject s(u"ab%(1)");
    Variant argument;
    // String takes over a reference when it is built from a pointer. This retain supplies that
    // reference, so the two held by StringObject stay its own.
    s.string->retain();
    String held(s.string);
    argument = held;
    argument.share();
    EXPECT_EQ(s.format->appendFormat(s.string, &argument, 1), kResultOk);
    EXPECT_EQ(s.text(), u"ab%(1)abab%(1)");
}

// ------------------------------------------------------------------------------------------------
// scanFormat

struct Expected {
    // Selects which one of the members below is compared; the others keep zero or empty text.
    Variant::Kind kind;
    int64 intValue = 0;
    double floatValue = 0.0;
    std::u16string text;
};

Expected anInt(int64 v) {
    return {Variant::kInt, v, 0.0, u""};
}
Expected aFloat(double v) {
    return {Variant::kFloat, 0, v, u""};
}
Expected aString(const std::u16string& t) {
    return {Variant::kString, 0, 0.0, t};
}
// Stands for a value that the scan cleared but did not fill, which differs from a value it never
// reached.
Expected nothing() {
    return {Variant::kEmpty, 0, 0.0, u""};
}

struct ScanCase {
    std::u16string input;
    std::u16string format;
    int32 count;
    // The number of values filled, not a result code.
    int32 result;
    std::vector<Expected> values;  // the first values after the scan
};

// Plain text must match unit by unit, and the first mismatch ends the scan but keeps the values
// read so far. In the second row 12 is stored, then the comma meets a space, so the result is 1. A
// usable placeholder clears its value before reading: "x= 5" leaves an empty value, while a number
// out of range or an unclosed placeholder leaves the old one.
TEST(StringFormatScan, ReadsValuesBack) {
    const std::vector<ScanCase> cases = {
        {u"w=12 h=7", u"w=%(1) h=%(2)", 2, 2, {anInt(12), anInt(7)}},
        {u"w=12 h=7", u"w=%(1),h=%(2)", 2, 1, {anInt(12), anInt(222)}},  // the second stays untouched
        {u"abcdef", u"%s(1:3)", 1, 1, {aString(u"abc")}},
        {u"abc def", u"%s(1) %s(2)", 2, 2, {aString(u"abc"), aString(u"def")}},
        {u"ab\u00A0cd", u"%s(1)", 1, 1, {aString(u"ab")}},  // U+00A0 is white space
        {u"abc", u"%s(1:0)", 1, 1, {aString(u"")}},
        {u"x=-3.5e2;", u"x=%f(1);", 1, 1, {aFloat(-350.0)}},
        {u"1.5.5", u"%float(1)", 1, 1, {aFloat(1.5)}},
        {u"e5", u"%f(1)", 1, 1, {aFloat(0.0)}},  // taken, but not a number
        {u"ff-", u"%x(1)-", 1, 1, {anInt(255)}},
        {u"-1Ag", u"%hex(1)g", 1, 1, {anInt(-26)}},
        {u"0x10", u"%x(1)", 1, 1, {anInt(0)}},  // 'x' is not taken
        {u"+17", u"%i(1)", 1, 1, {anInt(17)}},
        {u"+", u"%(1)", 1, 1, {anInt(0)}},  // a lone sign is taken and reads as 0
        {u"99999999999999999999", u"%(1)", 1, 1, {anInt(INT64_C(7766279631452241919))}},
        {u"x= 5", u"x=%(1)", 1, 0, {nothing()}},  // white space is not skipped
        {u"%5", u"%%%(1)", 1, 1, {anInt(5)}},
        {u"12", u"%(2)", 1, 0, {anInt(111)}},
        {u"12", u"%(0)", 1, 0, {anInt(111)}},
        {u"12", u"%(1", 1, 0, {anInt(111)}},
        {u"12 34", u"%(2) %(1)", 2, 2, {anInt(34), anInt(12)}},
        {u"ab", u"abc", 0, 0, {}},
        {u"7", u"%(1)", 0, 0, {}},
    };
    for (const auto& c : cases) {
        StringObject input(c.input);
        StringObject format(c.format);
        Variant values[2];
        // Marks that tell an untouched value from one that was cleared or written.
        values[0] = 111;
        values[1] = 222;
        EXPECT_EQ(input.format->scanFormat(format.string, values, c.count), c.result)
            << std::string(c.format.begin(), c.format.end());
        for (size_t i = 0; i < c.values.size(); i++) {
            const Expected& e = c.values[i];
            // Stops the test on a wrong kind, before a getter for another kind is called.
            ASSERT_EQ(values[i].getKind(), e.kind)
                << std::string(c.format.begin(), c.format.end()) << " " << i;
            if (e.kind == Variant::kInt) {
                EXPECT_EQ(values[i].intValue(), e.intValue);
            } else if (e.kind == Variant::kFloat) {
                EXPECT_EQ(values[i].floatValue(), e.floatValue);
            } else if (e.kind == Variant::kString) {
                EXPECT_TRUE(values[i].isShared());  // the value holds its own object
                EXPECT_EQ(StringObject::textOf(values[i].stringValue()), e.text);
            }
        }
    }
}

TEST(StringFormatScan, LongNumbersAndMissingInput) {
    // A number of 201 digits must be taken whole; losing digits at the end would change its size.
    StringObject big(u"1" + std::u16string(200, u'0'));
    StringObject floatFormat(u"%f(1)");
    Variant value;
    EXPECT_EQ(big.format->scanFormat(floatFormat.string, &value, 1), 1);
    EXPECT_EQ(value.floatValue(), 1e200);

    EXPECT_EQ(big.format->scanFormat(nullptr, &value, 1), 0);

    // An input without a text block fills nothing, although the placeholder itself is valid.
    StringObject noText;
    StringObject anyFormat(u"%s(1)");
    EXPECT_EQ(noText.format->scanFormat(anyFormat.string, &value, 1), 0);

    EXPECT_EQ(big.format->scanFormat(anyFormat.string, nullptr, 1), 0);
}

// A value that holds the last reference to the scanned string is cleared during the scan.
TEST(StringFormatScan, ClearingAValueThatHoldsTheInput) {
    // Raw pointers are used here because the test needs exact control of the references; a
    // StringObject would keep two of its own and the value would never hold the last one.
    IString* input = GetEmptyString()->clone();
    input->append(u"42", -1);
    void* out = nullptr;
    ASSERT_EQ(input->queryInterface(IStringFormat::iid, &out), kResultOk);
    auto* format = static_cast<IStringFormat*>(out);
    format->release();  // the object lives on through the reference from clone
    StringObject formatText(u"%(1)");
    Variant value;
    {
        String held(input);  // takes over the reference from clone
        value = held;
        value.share();
    }  // now the value's own reference is the only one
    // Clearing the value drops the last outside reference while the text is still being read, so
    // scanFormat must keep its object alive until it is done. The value then holds the number, so
    // neither input nor format may be used after this call.
    EXPECT_EQ(format->scanFormat(formatText.string, &value, 1), 1);
    EXPECT_EQ(value.getKind(), Variant::kInt);
    EXPECT_EQ(value.intValue(), 42);
}

// ------------------------------------------------------------------------------------------------
// Tokens

struct Token {
    std::u16string text;
    // The unit that ended the token, or 0 when the text ended it.
    uchar delimiter;
};

struct TokenizeCase {
    std::u16string text;
    std::u16string delimiters;
    // With 0 empty tokens are left out; with 8 they are returned.
    int32 flags;
    std::vector<Token> tokens;
};

std::vector<Token> collect(IStringTokenizer* tokenizer) {
    std::vector<Token> tokens;
    while (!tokenizer->done()) {
        // No row expects this value, so a delimiter that nextToken fails to set shows up in the
        // comparison.
        uchar delimiter = 0xFFFF;
        // The token comes as a reference, so its text is copied out before the next call instead
        // of being kept.
        const String& token = tokenizer->nextToken(delimiter);
        tokens.push_back({StringObject::textOf(token.getObject()), delimiter});
    }
    return tokens;
}

// Each unit of the delimiter string separates on its own, so "; " splits at a semicolon and at a
// space. A delimiter at the end opens no further token: "a,b," gives two tokens with either flag,
// and ",,," with 8 gives three empty ones, not four.
TEST(StringTokenizer, SplitsAtDelimiters) {
    const std::u16string longToken(600, u'a');
    const std::vector<TokenizeCase> cases = {
        {u"a,,b", u",", 0, {{u"a", u','}, {u"b", 0}}},
        {u"a,,b", u",", 8, {{u"a", u','}, {u"", u','}, {u"b", 0}}},
        {u"a,b,", u",", 0, {{u"a", u','}, {u"b", u','}}},
        {u"a,b,", u",", 8, {{u"a", u','}, {u"b", u','}}},
        {u"x;y z", u"; ", 0, {{u"x", u';'}, {u"y", u' '}, {u"z", 0}}},
        {u",,,", u",", 0, {}},
        {u",,,", u",", 8, {{u"", u','}, {u"", u','}, {u"", u','}}},
        {u"abc", u",", 0, {{u"abc", 0}}},
        {u"\u00e9\u2014\u00fc", u"\u2014", 0, {{u"\u00e9", u'\u2014'}, {u"\u00fc", 0}}},
        {longToken + u"," + longToken, u",", 0, {{longToken, u','}, {longToken, 0}}},
    };
    for (const auto& c : cases) {
        StringObject text(c.text);
        StringObject delimiters(c.delimiters);
        IStringTokenizer* tokenizer = text.string->tokenize(delimiters.string, c.flags);
        ASSERT_NE(tokenizer, nullptr);
        std::vector<Token> tokens = collect(tokenizer);
        // The sizes must agree before the loop, which indexes both lists.
        ASSERT_EQ(tokens.size(), c.tokens.size()) << std::string(c.text.begin(), c.text.end());
        for (size_t i = 0; i < tokens.size(); i++) {
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << i;
            EXPECT_EQ(tokens[i].delimiter, c.tokens[i].delimiter) << i;
        }
        tokenizer->release();
    }
}

TEST(StringTokenizer, AfterTheLastToken) {
    StringObject text(u"x;y z");
    StringObject delimiters(u"; ");
    IStringTokenizer* tokenizer = text.string->tokenize(delimiters.string, 0);
    ASSERT_NE(tokenizer, nullptr);
    uchar delimiter = 0;
    String kept = tokenizer->nextToken(delimiter);  // a copy outlives the tokenizer
    // These two calls only step over "y" and "z".
    tokenizer->nextToken(delimiter);
    tokenizer->nextToken(delimiter);
    EXPECT_TRUE(tokenizer->done());
    // Set to something other than 0, so the check below proves that the call past the end writes
    // it.
    delimiter = u'?';
    const String& after = tokenizer->nextToken(delimiter);
    EXPECT_TRUE(after.isEmpty());
    EXPECT_EQ(delimiter, 0);
    EXPECT_TRUE(tokenizer->done());
    tokenizer->release();
    EXPECT_EQ(StringObject::textOf(kept.getObject()), u"x");
}

TEST(StringTokenizer, NullAndEmptyInputs) {
    StringObject text(u"a,b");
    StringObject comma(u",");
    StringObject noBlock;
    // Null, and a text or delimiter string without a block, give no tokenizer at all, so a caller
    // has to check the result before using it.
    EXPECT_EQ(text.string->tokenize(nullptr, 0), nullptr);
    EXPECT_EQ(text.string->tokenize(noBlock.string, 0), nullptr);
    EXPECT_EQ(text.string->tokenize(GetEmptyString(), 0), nullptr);
    EXPECT_EQ(noBlock.string->tokenize(comma.string, 8), nullptr);

    // An empty text with a block has no tokens, even with flag 8.
    StringObject emptyText;
    StringObject::makeEmptyWithBlock(emptyText);
    IStringTokenizer* none = emptyText.string->tokenize(comma.string, 8);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->done());
    none->release();

    // Delimiters with a block but no units: the whole text is one token.
    StringObject emptyDelimiters;
    StringObject::makeEmptyWithBlock(emptyDelimiters);
    IStringTokenizer* whole = text.string->tokenize(emptyDelimiters.string, 0);
    ASSERT_NE(whole, nullptr);
    std::vector<Token> tokens = collect(whole);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].text, u"a,b");
    EXPECT_EQ(tokens[0].delimiter, 0);
    whole->release();
}

TEST(StringTokenizer, AnswersItsInterfaces) {
    StringObject text(u"a b");
    StringObject space(u" ");
    IStringTokenizer* tokenizer = text.string->tokenize(space.string, 0);
    ASSERT_NE(tokenizer, nullptr);
    void* out = nullptr;
    // A successful query adds a reference, which is given back right away; the final release
    // returning 0 depends on that balance.
    EXPECT_EQ(tokenizer->queryInterface(IStringTokenizer::iid, &out), kResultOk);
    EXPECT_EQ(out, tokenizer);
    static_cast<IStringTokenizer*>(out)->release();
    EXPECT_EQ(tokenizer->queryInterface(IUnknown::iid, &out), kResultOk);
    ASSERT_NE(out, nullptr);
    static_cast<IUnknown*>(out)->release();
    // out still holds the pointer from the query before, so the null check shows that a failed
    // query overwrites it.
    EXPECT_EQ(tokenizer->queryInterface(IString::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(tokenizer->release(), 0u);
}

// ------------------------------------------------------------------------------------------------
// Numbers do not follow the process locale.

class NumericLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // setlocale returns null for a name that is not installed, and the names differ between
        // systems, so several are tried. The decimal point is checked as well, because the test
        // means nothing without a comma.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',')
                return;
        }
        // An accepted locale without a comma may still be active from the loop.
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    // The locale belongs to the whole process, so it would otherwise reach the tests that run
    // later.
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

TEST_F(NumericLocale, PrintingAndReadingIgnoreTheDecimalComma) {
    StringObject s;
    // Fixed decimals, -1 and integers are each printed once, which covers the comma in both float
    // styles and grouping in the integer.
    s.format->appendFloat(3.25, 2);
    s.string->append(u" ", 1);
    s.format->appendFloat(0.5, -1);
    s.string->append(u" ", 1);
    s.format->appendInt(-1234567, 0);
    EXPECT_EQ(s.text(), u"3.25 0.5 -1234567");

    StringObject format(u"%(1)|%f(2:1)");
    Variant arguments[2] = {Variant(1.5), Variant(2)};
    StringObject formatted;
    EXPECT_EQ(formatted.format->appendFormat(format.string, arguments, 2), kResultOk);
    EXPECT_EQ(formatted.text(), u"1.5|2.0");

    // The point must work although the locale uses a comma, and the comma must work as it does in
    // the "C" locale.
    for (const char16_t* text : {u"3.25", u"3,25"}) {
        StringObject number(text);
        double value = 0.0;
        EXPECT_EQ(number.format->getFloat(value), kResultOk);
        EXPECT_EQ(value, 3.25);
    }

    StringObject input(u"2.5");
    StringObject scan(u"%f(1)");
    Variant value;
    // A conversion that followed the locale would stop at the point and give 2.
    EXPECT_EQ(input.format->scanFormat(scan.string, &value, 1), 1);
    EXPECT_EQ(value.floatValue(), 2.5);
}

}  // namespace
