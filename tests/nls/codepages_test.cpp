/*
 * Checks conversion between UTF-16 and 8-bit encodings, in both directions, with encodings chosen
 * by four-letter ids. The conversions share one protocol: a null buffer asks for the size, a
 * second call writes, and a result of 0 means nothing usable was produced. A source length of -1
 * means zero-terminated and counts the terminator in the result, while an explicit length neither
 * counts nor writes one. Text that cannot be represented is replaced rather than rejected, and the
 * tests use '#' filler to catch writes past the capacity.
 */
#include "nls/nls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The array size of 5 admits exactly four letters and the terminator. The first letter lands in
// the top byte, so "ASCI" gives 0x41534349. Letters must be ASCII: where char is signed, a
// negative one would spread ones over the higher bytes.
constexpr uint32_t id(const char (&name)[5]) {
    return static_cast<uint32_t>(name[0]) << 24 | static_cast<uint32_t>(name[1]) << 16 |
           static_cast<uint32_t>(name[2]) << 8 | static_cast<uint32_t>(name[3]);
}

using Bytes = std::vector<unsigned char>;

struct RoundTrip {
    uint32_t encoding;
    std::u16string text;
    Bytes bytes;
};

TEST(NlsCodePages, RoundTrips) {
    // The same byte depends on the encoding: 0x80 is U+0080 in Lat1 but U+20AC in ANSI. Sizes
    // differ as well: the SJIS text has 5 units and 8 bytes, since the three kanji take two bytes
    // each and U+FF71 takes one.
    const RoundTrip cases[] = {
        {id("ASCI"), u"abc ~", {0x61, 0x62, 0x63, 0x20, 0x7E}},
        {id("Lat1"), u"Gr\u00FC\u00DFe", {0x47, 0x72, 0xFC, 0xDF, 0x65}},
        {id("Lat1"), u"\u0080\u00FF", {0x80, 0xFF}},
        {id("ANSI"), u"\u20AC caf\u00E9 \u2026", {0x80, 0x20, 0x63, 0x61, 0x66, 0xE9, 0x20, 0x85}},
        {id("Syst"), u"\u20AC\u0160\u00FF", {0x80, 0x8A, 0xFF}},
        {id("C437"), u"Gr\u00FC\u00DFe \u00E9\u2592", {0x47, 0x72, 0x81, 0xE1, 0x65, 0x20, 0x82, 0xB1}},
        {id("MacR"), u"Gr\u00FC\u00DFe \u00E9\u2122", {0x47, 0x72, 0x9F, 0xA7, 0x65, 0x20, 0x8E, 0xAA}},
        {id("SJIS"), u"\u65E5\u672C\u8A9E\uFF71a", {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0xB1, 0x61}},
        {id("UTF8"),
         u"Gr\u00FC\u00DFe \u20AC\U0001F600",
         {0x47, 0x72, 0xC3, 0xBC, 0xC3, 0x9F, 0x65, 0x20, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "encoding " << std::hex << c.encoding << " case " << (&c - cases));
        EXPECT_TRUE(Nls::isCodePageEncoding(c.encoding));
        const auto units = static_cast<int32_t>(c.text.size());
        const auto bytes = static_cast<int32_t>(c.bytes.size());

        // UTF-16 to 8-bit, with an explicit length and with the terminator counted.
        EXPECT_EQ(Nls::fromUnicode(c.encoding, c.text.data(), units, nullptr, 0), bytes);
        EXPECT_EQ(Nls::fromUnicode(c.encoding, c.text.c_str(), -1, nullptr, 0), bytes + 1);
        // Of the 4 extra bytes one is for the terminator and three are guards that must stay '#'.
        std::string out(bytes + 4, '#');
        ASSERT_EQ(Nls::fromUnicode(c.encoding, c.text.c_str(), -1, out.data(), bytes + 1), bytes + 1);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + bytes), c.bytes);
        // The explicit length 4 is needed because the literal starts with a zero, which would
        // otherwise end it at once.
        EXPECT_EQ(out.substr(bytes), std::string("\0###", 4));
        // With an explicit source length the capacity may match the result exactly, and the byte
        // after it stays untouched.
        out.assign(bytes + 1, '#');
        ASSERT_EQ(Nls::fromUnicode(c.encoding, c.text.data(), units, out.data(), bytes), bytes);
        EXPECT_EQ(out[bytes], '#');

        // 8-bit to UTF-16.
        const std::string source(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(Nls::toUnicode(c.encoding, source.data(), bytes, nullptr, 0), units);
        EXPECT_EQ(Nls::toUnicode(c.encoding, source.c_str(), -1, nullptr, 0), units + 1);
        // One extra unit takes the terminator and the other two are guards.
        std::u16string back(units + 3, u'#');
        ASSERT_EQ(Nls::toUnicode(c.encoding, source.c_str(), -1, back.data(), units + 1), units + 1);
        EXPECT_EQ(back, c.text + std::u16string(u"\0##", 3));
        back.assign(units + 1, u'#');
        ASSERT_EQ(Nls::toUnicode(c.encoding, source.data(), bytes, back.data(), units), units);
        EXPECT_EQ(back, c.text + u'#');
    }
}

TEST(NlsCodePages, CharactersThatDoNotFit) {
    // The single-byte encodings and SJIS put one '?' (0x3F) in place of a character they lack.
    // UTF8 can encode every valid character, so there the replaced items are lone surrogates, each
    // becoming U+FFFD in three bytes: 0xDC00 before 0xD800 is no pair, giving 1 + 3 + 3 bytes.
    const RoundTrip cases[] = {
        {id("ASCI"), u"a\u00E9", {0x61, 0x3F}},
        {id("Lat1"), u"a\u20ACb", {0x61, 0x3F, 0x62}},
        {id("Lat1"), u"a\U0001F600b", {0x61, 0x3F, 0x62}},  // one character, one '?'
        {id("Lat1"), u"a\xDC00", {0x61, 0x3F}},
        {id("ANSI"), u"\u65E5!", {0x3F, 0x21}},
        {id("C437"), u"\u20AC", {0x3F}},
        {id("MacR"), u"\u0416", {0x3F}},
        {id("SJIS"), u"\u0E01x", {0x3F, 0x78}},
        {id("UTF8"),
         u"a\xD800"
         u"b",
         {0x61, 0xEF, 0xBF, 0xBD, 0x62}},
        {id("UTF8"), u"a\xDC00\xD800", {0x61, 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},
        {id("UTF8"), u"\xD83D", {0xEF, 0xBF, 0xBD}},  // high surrogate at the very end
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        const auto units = static_cast<int32_t>(c.text.size());
        const auto bytes = static_cast<int32_t>(c.bytes.size());
        // The measuring call has to count replacements too, or the buffer sized from it would not
        // fit.
        EXPECT_EQ(Nls::fromUnicode(c.encoding, c.text.data(), units, nullptr, 0), bytes);
        std::string out(bytes, '#');
        ASSERT_EQ(Nls::fromUnicode(c.encoding, c.text.data(), units, out.data(), bytes), bytes);
        EXPECT_EQ(Bytes(out.begin(), out.end()), c.bytes);
    }
}

TEST(NlsCodePages, InvalidBytes) {
    struct Case {
        uint32_t encoding;
        std::string bytes;
        std::u16string text;
    };
    // Bad input yields U+FFFD and decoding goes on: the 'A' after a stray 0xC3 is kept, and the
    // encoded surrogate gives one replacement per byte. Literals are split after an escape because
    // a following 'b' or 'A' would be read as another hex digit.
    const Case cases[] = {
        {id("UTF8"),
         "a\xFF"
         "b",
         u"a\uFFFDb"},
        {id("UTF8"), "a\xC3", u"a\uFFFD"},  // truncated sequence
        {id("UTF8"),
         "\xC3"
         "A",
         u"\uFFFDA"},
        {id("UTF8"), "\xC0\x80", u"\uFFFD\uFFFD"},            // overlong form
        {id("UTF8"), "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {id("ASCI"), "a\x80", u"a\uFFFD"},
        {id("SJIS"), "\x81", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        const auto bytes = static_cast<int32_t>(c.bytes.size());
        const auto units = static_cast<int32_t>(c.text.size());
        EXPECT_EQ(Nls::toUnicode(c.encoding, c.bytes.data(), bytes, nullptr, 0), units);
        std::u16string out(units, u'#');
        ASSERT_EQ(Nls::toUnicode(c.encoding, c.bytes.data(), bytes, out.data(), units), units);
        EXPECT_EQ(out, c.text);
    }
}

// A buffer that is too small makes the whole conversion return 0, not a partial count. Just the
// part beyond the capacity is checked, so callers must not rely on what lies before it.
TEST(NlsCodePages, CapacityTooSmallWritesNothingBeyond) {
    std::string bytes(8, '#');
    EXPECT_EQ(Nls::fromUnicode(id("Lat1"), u"Gr\u00FC\u00DFe", -1, bytes.data(), 5), 0);  // needs 6
    EXPECT_EQ(bytes.substr(5), "###");
    bytes.assign(8, '#');
    EXPECT_EQ(Nls::fromUnicode(id("UTF8"), u"a\u20AC", 2, bytes.data(), 3), 0);  // needs 4
    EXPECT_EQ(bytes.substr(3), "#####");
    bytes.assign(8, '#');
    // The character needs two bytes, and half of it must not be written past the single byte
    // offered.
    EXPECT_EQ(Nls::fromUnicode(id("SJIS"), u"\u65E5", 1, bytes.data(), 1), 0);
    EXPECT_EQ(bytes.substr(1), "#######");
    bytes.assign(8, '#');
    // Capacity 0 with a real buffer fails; measuring takes a null buffer.
    EXPECT_EQ(Nls::fromUnicode(id("Lat1"), u"a", 1, bytes.data(), 0), 0);
    EXPECT_EQ(bytes[0], '#');

    std::u16string units(8, u'#');
    EXPECT_EQ(Nls::toUnicode(id("UTF8"), "\xF0\x9F\x98\x80", 4, units.data(), 1), 0);  // needs a pair
    EXPECT_EQ(units.substr(1), u"#######");
    units.assign(8, u'#');
    EXPECT_EQ(Nls::toUnicode(id("ANSI"), "abc", -1, units.data(), 3), 0);  // needs 4
    EXPECT_EQ(units.substr(3), u"#####");
    EXPECT_EQ(Nls::toUnicode(id("ANSI"), "abc", -1, units.data(), -5), 0);
}

TEST(NlsCodePages, UnsupportedIdsAndLengths) {
    // Ids are case-sensitive, so "asci" is unknown, and the two U16 ids are not accepted as code
    // pages. For such ids even the measuring call returns 0.
    for (const uint32_t encoding : {id("U16L"), id("U16B"), id("XXXX"), id("asci"), 0u}) {
        SCOPED_TRACE(::testing::Message() << std::hex << encoding);
        EXPECT_FALSE(Nls::isCodePageEncoding(encoding));
        char bytes[8];
        char16_t units[8];
        EXPECT_EQ(Nls::fromUnicode(encoding, u"abc", -1, nullptr, 0), 0);
        EXPECT_EQ(Nls::fromUnicode(encoding, u"abc", -1, bytes, 8), 0);
        EXPECT_EQ(Nls::toUnicode(encoding, "abc", -1, nullptr, 0), 0);
        EXPECT_EQ(Nls::toUnicode(encoding, "abc", -1, units, 8), 0);
    }
    EXPECT_TRUE(Nls::isCodePageEncoding(0x41534349));  // 'ASCI', first letter most significant

    char16_t units[8];
    // Of the negative lengths tried, -1 means zero-terminated while -2 is refused. An explicit
    // length of 0 and a null source also give 0.
    EXPECT_EQ(Nls::toUnicode(id("UTF8"), "abc", 0, units, 8), 0);
    EXPECT_EQ(Nls::toUnicode(id("UTF8"), "abc", -2, units, 8), 0);
    EXPECT_EQ(Nls::toUnicode(id("UTF8"), nullptr, -1, units, 8), 0);
    char bytes[8];
    EXPECT_EQ(Nls::fromUnicode(id("UTF8"), u"abc", 0, bytes, 8), 0);
    EXPECT_EQ(Nls::fromUnicode(id("UTF8"), u"abc", -2, bytes, 8), 0);
    EXPECT_EQ(Nls::fromUnicode(id("UTF8"), nullptr, -1, bytes, 8), 0);
    // An empty zero-terminated text converts to its terminator alone.
    EXPECT_EQ(Nls::fromUnicode(id("UTF8"), u"", -1, bytes, 8), 1);
    EXPECT_EQ(bytes[0], 0);
}

}  // namespace
