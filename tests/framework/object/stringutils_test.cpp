/*
 * Checks the small string helpers against fixed inputs: four-character codes in both directions,
 * list joining with a limit, character filtering, token scanning and the text form of new UIDs.
 * Most tests run a table of rows through one helper and compare the result as UTF-8 or UTF-16, so
 * a new case is usually one more row. Nothing is shared between the tests.
 */
#include "quorix/object/stringutils.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;
using Test::text;
using Test::toUTF8;

TEST(FourCCTest, CodesAndTexts) {
    struct Row {
        int32 code;
        std::u16string text;
    };
    // The highest byte gives the first character and zero bytes are skipped wherever they stand,
    // so both 0x00414200 and 0x41000042 read "AB".
    const Row rows[] = {
        {0x73656C65, u"sele"},
        {0x00414200, u"AB"},
        {0, u""},
        {0x41000042, u"AB"},
        {int32(0x80414243), u"\uFF80ABC"},  // high bytes widen as signed 8-bit values
        {int32(0xFFFFFFFF), u"\uFFFF\uFFFF\uFFFF\uFFFF"},
    };
    for (const Row& row : rows) {
        String result = fourCCToString(row.code);
        // An empty String may return a null text(), which std::u16string must not be built from.
        EXPECT_EQ(std::u16string(result.text() ? result.text() : u""), row.text) << std::hex << row.code;
    }
    struct Back {
        const char16_t* text;
        int32 code;
    };
    // Characters are shifted in from the right: "AB" becomes 0x41, then 0x4142. A code with zero
    // bytes therefore need not survive the round trip, as 0x00414200 gives "AB" and then 0x4142.
    // Characters after the fourth are ignored.
    const Back backs[] = {
        {u"sele", 0x73656C65},
        {u"AB", 0x4142},
        {u"", 0},
        {u"abcdef", 0x61626364},
        {u"\uFF80ABC", int32(0x80414243)},
        {u"\u0141", 0x41},  // low byte only
    };
    for (const Back& row : backs)
        EXPECT_EQ(stringToFourCC(String::fromUnits(reinterpret_cast<const uchar*>(row.text))), row.code);
    // Codes with no zero bytes come back unchanged.
    for (int32 code : {0x73656C65, int32(0x80818283), int32(0xFEDCBA98), 0x01020304})
        EXPECT_EQ(stringToFourCC(fourCCToString(code)), code);
}

TEST(StringJoinerTest, ListsUpToTheLimit) {
    struct Row {
        int32 maxCount;
        int32 items;
        const char* text;
    };
    // With a limit of 3, the fourth add writes the separator and the dots once, and the fifth
    // writes nothing. A limit of 0 does this on the first add, hence the leading separator; a
    // negative limit writes nothing at all. count() still counts the items left out.
    const Row rows[] = {
        {3, 5, "a, b, c, ..."},
        {3, 3, "a, b, c"},
        {3, 4, "a, b, c, ..."},
        {3, 1, "a"},
        {3, 0, ""},
        {0, 1, ", ..."},
        {0, 4, ", ..."},
        {-1, 3, ""},
    };
    const char* items[] = {"a", "b", "c", "d", "e"};
    for (const Row& row : rows) {
        String target = text("");
        StringJoiner joiner(target, row.maxCount, text(", "), text("..."));
        for (int32 i = 0; i < row.items; i++)
            joiner.add(text(items[i]));
        EXPECT_EQ(toUTF8(target), row.text) << row.maxCount << " " << row.items;
        EXPECT_EQ(joiner.count(), row.items);
    }
    // The target keeps what it held.
    String target = text("Files: ");
    StringJoiner joiner(target, 2, text(" | "), text("more"));
    joiner.add(text("x"));
    EXPECT_EQ(toUTF8(target), "Files: x");
}

TEST(FilterCharsTest, KeepsWhatThePredicateAccepts) {
    auto digits = [](uchar c) { return c >= u'0' && c <= u'9'; };
    auto none = [](uchar) { return false; };
    auto all = [](uchar) { return true; };
    EXPECT_EQ(toUTF8(filterChars(text("a1b2c3"), digits)), "123");
    EXPECT_EQ(toUTF8(filterChars(text("abc"), none)), "");
    EXPECT_EQ(toUTF8(filterChars(String(), all)), "");
    // Longer than the 64-unit buffer, more than once.
    std::string longText;
    std::string expected;
    // Builds 600 characters of which 300 pass, enough to fill a 64-unit buffer four times and
    // leave 44 for the last, partly filled round.
    for (int32 i = 0; i < 300; i++) {
        longText += char('0' + i % 10);
        longText += 'x';
        expected += char('0' + i % 10);
    }
    EXPECT_EQ(toUTF8(filterChars(text(longText.c_str()), digits)), expected);
    EXPECT_EQ(toUTF8(filterChars(text("äöü"), all)), "äöü");
}

TEST(StringScannerTest, SkipsExpectedTokens) {
    StringScanner chord(text("C#m7"));
    EXPECT_TRUE(chord.skipToken(text("C#")));
    EXPECT_EQ(chord.getPosition(), 2);
    // A failed skip must leave the position where it was, so a caller can try one token after
    // another at the same place.
    EXPECT_FALSE(chord.skipToken(text("C#")));
    EXPECT_EQ(chord.getPosition(), 2);
    EXPECT_FALSE(chord.skipToken(text("M")));  // case-sensitive
    EXPECT_TRUE(chord.skipToken(text("m")));
    EXPECT_FALSE(chord.skipToken(text("7b5")));  // longer than the rest
    EXPECT_EQ(chord.getPosition(), 3);
    EXPECT_TRUE(chord.skipToken(text("7")));
    EXPECT_EQ(chord.getPosition(), 4);
    EXPECT_FALSE(chord.skipToken(text("x")));
    StringScanner empty{String()};
    EXPECT_FALSE(empty.skipToken(text("a")));
}

TEST(UIDStringTest, NewIdsAreDistinctTexts) {
    String first = createUIDString();
    String second = createUIDString();
    EXPECT_NE(toUTF8(first), toUTF8(second));
    ASSERT_EQ(first.length(), kUIDTextLength);
    UID parsed;
    // Parsing the text back shows that it is a well-formed UID and not just a string of the right
    // length.
    EXPECT_TRUE(parsed.fromString(first));
    EXPECT_TRUE(parsed.isValid());
    std::string form = toUTF8(first);
    EXPECT_EQ(form.front(), '{');
    EXPECT_EQ(form.back(), '}');
    EXPECT_EQ(form.find_first_of("abcdef"), std::string::npos);  // upper-case digits
}
