/*
 * Checks case mapping, character classes and Unicode normalization on UTF-16 text. Case mapping
 * and classification take one 16-bit unit at a time, so a surrogate half is judged without its
 * partner and a result cannot grow. Normalization can change the length, so callers first measure
 * with a null buffer and then convert into one of sufficient size. Its tests fill buffers with '#'
 * to show exactly which units a call has written.
 */
#include "nls/nls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NlsCase, SimpleMappingPerUnit) {
    struct Case {
        char16_t c, upper, lower;
    };
    const Case cases[] = {
        {u'a', u'A', u'a'},       {u'Z', u'Z', u'z'},       {u'1', u'1', u'1'},
        {0x00E9, 0x00C9, 0x00E9}, {0x00C9, 0x00C9, 0x00E9}, {0x00DF, 0x00DF, 0x00DF},  // no "SS" per unit
        {0x00FF, 0x0178, 0x00FF}, {0x0130, 0x0130, 0x0069}, {0x03C3, 0x03A3, 0x03C3},
        {0xD801, 0xD801, 0xD801}, {0xDC00, 0xDC00, 0xDC00},  // surrogates map to themselves
    };
    for (const Case& c : cases) {
        // The cast makes the stream print a hex number instead of treating the unit as a
        // character.
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<int>(c.c));
        EXPECT_EQ(Nls::toUpper(c.c), c.upper);
        EXPECT_EQ(Nls::toLower(c.c), c.lower);
    }

    // Buffers keep their length; the pair U+10400 (Deseret) is left as it is.
    std::u16string text = u"Stra\u00DFe \u00E9t\u00E9 \U00010428!";
    // U+10428 does have an upper case, U+10400, but its two surrogates are mapped separately and
    // so stay unchanged. The sharp s stays too, which keeps the length.
    Nls::toUpper(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(text, u"STRA\u00DFE \u00C9T\u00C9 \U00010428!");
    // A length of 4 covers just "STRA"; the capitals after it must survive.
    Nls::toLower(text.data(), 4);
    EXPECT_EQ(text, u"stra\u00DFE \u00C9T\u00C9 \U00010428!");
    Nls::toUpper(nullptr, 3);
}

TEST(NlsClassify, Properties) {
    struct Case {
        char16_t c;
        bool alpha, alnum, lower, upper, space, digit;
    };
    // In these rows alnum equals alpha or digit, so the Arabic-Indic three is alphanumeric without
    // being a letter, while superscript two is neither.
    const Case cases[] = {
        {u'a', true, true, true, false, false, false},
        {u'A', true, true, false, true, false, false},
        {0x00DF, true, true, true, false, false, false},
        {0x00C9, true, true, false, true, false, false},
        {u'5', false, true, false, false, false, true},
        {0x0663, false, true, false, false, false, true},    // Arabic-Indic digit three
        {0x00B2, false, false, false, false, false, false},  // superscript two is no decimal digit
        {u' ', false, false, false, false, true, false},
        {u'\t', false, false, false, false, true, false},
        {0x00A0, false, false, false, false, true, false},  // no-break space
        {0x2003, false, false, false, false, true, false},
        {0x200B, false, false, false, false, false, false},  // zero width space is not White_Space
        {u'_', false, false, false, false, false, false},
        {0xD800, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<int>(c.c));
        EXPECT_EQ(Nls::isAlpha(c.c), c.alpha);
        EXPECT_EQ(Nls::isAlphaNumeric(c.c), c.alnum);
        EXPECT_EQ(Nls::isLower(c.c), c.lower);
        EXPECT_EQ(Nls::isUpper(c.c), c.upper);
        EXPECT_EQ(Nls::isSpace(c.c), c.space);
        EXPECT_EQ(Nls::isDigit(c.c), c.digit);
    }
}

TEST(NlsNormalize, Forms) {
    struct Case {
        int form;
        std::u16string source, expected;
    };
    // Form 0 composes and 1 decomposes. Forms 2 and 3 do the same but also replace compatibility
    // characters, such as U+FB01 by "fi". The out-of-range forms 9 and -1 act as 0.
    const Case cases[] = {
        {0, u"e\u0301", u"\u00E9"},  {1, u"\u00E9", u"e\u0301"},
        {0, u"\u00E9", u"\u00E9"},   {0, u"\uFB01", u"\uFB01"},
        {2, u"\uFB01", u"fi"},       {3, u"\uFB01\u00E9", u"fie\u0301"},
        {2, u"\u2460x", u"1x"},      {9, u"e\u0301", u"\u00E9"},
        {-1, u"e\u0301", u"\u00E9"}, {1, u"Gr\u00FC\u00DFe", u"Gru\u0308\u00DFe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "form " << c.form << " length " << c.source.size());
        // The measured length leaves out the terminator even though the source is zero-terminated,
        // hence the extra unit in the buffer below.
        const int32_t needed = Nls::normalize(c.form, c.source.c_str(), -1, nullptr, 0);
        ASSERT_EQ(needed, static_cast<int32_t>(c.expected.size()));
        std::u16string out(needed + 1, u'#');
        EXPECT_EQ(Nls::normalize(c.form, c.source.c_str(), -1, out.data(), needed + 1), needed);
        EXPECT_EQ(out, c.expected + u'\0');
        EXPECT_TRUE(Nls::isNormalized(c.form, out.c_str(), -1));
        // A source counts as normalized exactly when normalizing would not change it, as with
        // U+FB01 in form 0 but not in form 2.
        EXPECT_EQ(Nls::isNormalized(c.form, c.source.data(), static_cast<int32_t>(c.source.size())),
                  c.source == c.expected);
    }
}

TEST(NlsNormalize, LengthsAndFailures) {
    char16_t out[8];
    EXPECT_EQ(Nls::normalize(0, u"e\u0301x", 2, out, 8), 1);  // explicit source length
    EXPECT_EQ(out[0], 0x00E9);

    // Too small: nothing beyond the capacity is written and the result is not positive.
    std::u16string small(4, u'#');
    // Two decomposed letters need 4 units, so a capacity of 3 fails and the fourth unit acts as
    // the guard.
    EXPECT_LE(Nls::normalize(1, u"\u00E9\u00E9", -1, small.data(), 3), 0);
    EXPECT_EQ(small[3], u'#');
    small.assign(4, u'#');
    // With a real buffer, a capacity of 0 is a failure and not a request to measure.
    EXPECT_LE(Nls::normalize(1, u"\u00E9", -1, small.data(), 0), 0);
    EXPECT_EQ(small[0], u'#');
    EXPECT_EQ(Nls::normalize(1, u"\u00E9", -1, small.data(), 2), 2);  // no room for a terminator
    EXPECT_EQ(small, u"e\u0301##");

    EXPECT_EQ(Nls::normalize(0, nullptr, -1, out, 8), 0);
    // An empty text also yields 0, so that result alone does not tell it from a null source.
    EXPECT_EQ(Nls::normalize(0, u"", -1, nullptr, 0), 0);
}

}  // namespace
