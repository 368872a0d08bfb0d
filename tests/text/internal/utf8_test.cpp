// UTF-8: single code points decoded and encoded, whole texts decoded into UTF-16.
#include "utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace {

// One call to the decoder and what it must return: the number of bytes used when positive, 0 when
// more input is needed, -1 when the bytes are malformed. The length is kept apart from the
// vector's size, so the last rows can offer 0 and even -1 bytes of a one-byte vector.
struct DecodeCase {
    std::vector<uint8> bytes;
    int32 length;  // bytes available
    int32 result;
    int32 codePoint;  // only when result > 0
};

TEST(Utf8, Decode) {
    // The rows sit on both sides of each border between sequence lengths. E0 9F BF would give
    // 0x7FF, which fits in two bytes, so it is overlong and fails; E0 A0 80 gives 0x800, the first
    // value that needs three. For E2 82 AC the payload bits are 2, 2 and 0x2C, and (2 << 12) + (2
    // << 6) + 0x2C is 0x20AC.
    const std::vector<DecodeCase> cases = {
        {{0x41}, 1, 1, 0x41},
        {{0x41, 0x42}, 2, 1, 0x41},
        {{0x00}, 1, 1, 0},
        {{0x7F}, 1, 1, 0x7F},
        {{0xC3, 0xA9}, 2, 2, 0xE9},
        {{0xC3}, 1, 0, 0},         // more bytes needed
        {{0xC3, 0x41}, 2, -1, 0},  // not a continuation byte
        {{0xC0, 0x80}, 2, -1, 0},  // overlong
        {{0xC1, 0xBF}, 2, -1, 0},
        {{0x80}, 1, -1, 0},
        {{0xBF, 0x80}, 2, -1, 0},
        {{0xDF, 0xBF}, 2, 2, 0x7FF},
        {{0xE0, 0x80, 0x80}, 3, -1, 0},
        {{0xE0, 0x9F, 0xBF}, 3, -1, 0},
        {{0xE0, 0xA0, 0x80}, 3, 3, 0x800},
        {{0xE2, 0x82, 0xAC}, 3, 3, 0x20AC},
        {{0xE2, 0x82}, 2, 0, 0},
        {{0xE2, 0x41}, 2, 0, 0},  // too short: 0 before any continuation byte is looked at
        {{0xE2, 0x41, 0xAC}, 3, -1, 0},
        {{0xE2, 0x82, 0x41}, 3, -1, 0},
        {{0xED, 0xA0, 0x80}, 3, 3, 0xD800},  // surrogates are not rejected
        {{0xEF, 0xBF, 0xBF}, 3, 3, 0xFFFF},
        {{0xF0, 0x8F, 0xBF, 0xBF}, 4, -1, 0},
        {{0xF0, 0x90, 0x80, 0x80}, 4, 4, 0x10000},
        {{0xF0, 0x90, 0x80}, 3, 0, 0},
        {{0xF4, 0x90, 0x80, 0x80}, 4, 4, 0x110000},
        {{0xF7, 0xBF, 0xBF, 0xBF}, 4, 4, 0x1FFFFF},
        {{0xF8, 0x87, 0xBF, 0xBF, 0xBF}, 5, -1, 0},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, 5, 5, 0x200000},
        {{0xFB, 0xBF, 0xBF, 0xBF, 0xBF}, 5, 5, 0x3FFFFFF},
        {{0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF}, 6, -1, 0},
        {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 6, 6, 0x4000000},
        {{0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}, 6, 6, 0x7FFFFFFF},
        {{0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0x3F}, 6, -1, 0},
        {{0xFD, 0xBF, 0xBF, 0xBF, 0xBF}, 5, 0, 0},
        {{0xFE}, 1, -1, 0},
        {{0xFF}, 1, -1, 0},
        {{0x41}, 0, 0, 0},
        {{0x41}, -1, 0, 0},
    };
    for (const auto& c : cases) {
        // No row expects -7, so finding it afterwards shows that a call returning 0 or -1 left the
        // output argument alone.
        int32 codePoint = -7;
        EXPECT_EQ(decodeUTF8(codePoint, c.bytes.data(), c.length), c.result)
            << std::hex << unsigned(c.bytes[0]) << " length " << c.length;
        EXPECT_EQ(codePoint, c.result > 0 ? c.codePoint : -7) << std::hex << unsigned(c.bytes[0]);
    }
}

// One call to the encoder. The result is the number of bytes written, 0 when the room is too
// small, or -1 for values above 0x7FFFFFFF; in the last two cases the byte list is empty.
struct EncodeCase {
    uint32 codePoint;
    int32 room;
    int32 result;
    std::vector<uint8> bytes;
};

TEST(Utf8, Encode) {
    const std::vector<EncodeCase> cases = {
        {0x41, 1, 1, {0x41}},
        {0x00, 1, 1, {0x00}},
        {0x7F, 6, 1, {0x7F}},
        {0x80, 2, 2, {0xC2, 0x80}},
        {0x7FF, 2, 2, {0xDF, 0xBF}},
        {0x800, 3, 3, {0xE0, 0xA0, 0x80}},
        {0x20AC, 3, 3, {0xE2, 0x82, 0xAC}},
        {0x20AC, 2, 0, {}},
        {0xD800, 3, 3, {0xED, 0xA0, 0x80}},
        {0xFFFF, 3, 3, {0xEF, 0xBF, 0xBF}},
        {0x10000, 4, 4, {0xF0, 0x90, 0x80, 0x80}},
        {0x10FFFF, 4, 4, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x1FFFFF, 4, 4, {0xF7, 0xBF, 0xBF, 0xBF}},
        {0x200000, 5, 5, {0xF8, 0x88, 0x80, 0x80, 0x80}},
        {0x3FFFFFF, 5, 5, {0xFB, 0xBF, 0xBF, 0xBF, 0xBF}},
        {0x4000000, 6, 6, {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}},
        {0x7FFFFFFF, 6, 6, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
        {0x7FFFFFFF, 5, 0, {}},
        {0x80000000u, 6, -1, {}},
        {0xFFFFFFFFu, 6, -1, {}},
        {0x41, 0, 0, {}},
    };
    for (const auto& c : cases) {
        // Two bytes longer than the longest sequence of six, so even that one leaves filler behind
        // it to check.
        char out[8];
        std::fill(std::begin(out), std::end(out), char(0x55));
        ASSERT_EQ(encodeUTF8(c.codePoint, out, c.room), c.result) << std::hex << c.codePoint;
        for (size_t i = 0; i < c.bytes.size(); i++)
            EXPECT_EQ(uint8(out[i]), c.bytes[i]) << std::hex << c.codePoint << " byte " << i;
        // For a failed call the byte list is empty, so this starts at 0 and demands that the whole
        // buffer is untouched.
        for (size_t i = c.bytes.size(); i < sizeof(out); i++)
            EXPECT_EQ(out[i], char(0x55)) << "written beyond the sequence";
    }
    // A null output gives 0 even though the stated room would be enough.
    EXPECT_EQ(encodeUTF8(0x41, nullptr, 4), 0);
}

TEST(Utf8, EncodedCodePointsDecodeToThemselves) {
    std::vector<uint32> samples;
    // Covers all one- and two-byte code points without gaps.
    for (uint32 cp = 0; cp < 0x800; cp++)
        samples.push_back(cp);
    // Each step grows the value by about an eighth, from 0x800 to 0x900 + 1 and so on, which
    // reaches every longer length with few samples. The counter has 64 bits because cp * 9 would
    // overflow 32 bits near the upper end.
    for (uint64 cp = 0x800; cp <= 0x7FFFFFFF; cp = cp * 9 / 8 + 1)
        samples.push_back(uint32(cp));
    // The growing steps can jump over the exact borders where the sequence length changes, so
    // these are added by hand.
    for (uint32 cp : {0xFFFFu, 0x10000u, 0x1FFFFFu, 0x200000u, 0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu})
        samples.push_back(cp);
    for (uint32 cp : samples) {
        char out[6];
        int32 written = encodeUTF8(cp, out, 6);
        ASSERT_GT(written, 0) << std::hex << cp;
        // As an unsigned value this is 0xFFFFFFFF, which is not among the samples, so a decoder
        // that stores nothing is noticed. For one-byte sequences the shortened call further down
        // passes length 0.
        int32 decoded = -1;
        EXPECT_EQ(decodeUTF8(decoded, reinterpret_cast<const uint8*>(out), written), written)
            << std::hex << cp;
        EXPECT_EQ(uint32(decoded), cp);
        // One byte short asks for more.
        EXPECT_EQ(decodeUTF8(decoded, reinterpret_cast<const uint8*>(out), written - 1), 0) << std::hex << cp;
    }
}

// One piece of a text and the units it decodes to; none when it is not well-formed.
struct TextPiece {
    const char* what;
    std::string bytes;
    std::u16string units;
    bool valid;
};

// The text decoder is stricter than decodeUTF8: surrogates, values above U+10FFFF and five-byte
// forms decode there but make a whole text invalid here. U+1F600 takes two units: 0x1F600 -
// 0x10000 is 0xF600, whose upper and lower ten bits give D83D and DE00.
const TextPiece kPieces[] = {
    {"two bytes", "\xC3\xA9", u"\u00E9", true},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC", true},
    {"three-byte run", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C", true},
    {"one ASCII byte between", "\xE6\x97\xA5-\xC3\xA9", u"\u65E5-\u00E9", true},
    {"four bytes", "\xF0\x9F\x98\x80", u"\U0001F600", true},
    {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
    {"lone continuation byte", "\x80", u"", false},
    {"overlong", "\xC0\xAF", u"", false},
    {"overlong three bytes", "\xE0\x80\xAF", u"", false},
    {"surrogate", "\xED\xA0\x80", u"", false},
    {"three-byte run broken", "\xE6\x97\xA5\xE6\x41\xAC", u"", false},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"", false},
    {"cut short", "\xE2\x82", u"", false},
    {"five-byte form", "\xF8\x88\x80\x80\x80", u"", false},
    {"FF", "\xFF", u"", false},
};

// Converts char by char, so the result is right only for ASCII input.
std::u16string widened(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The pointer borrows the string's storage and holds only while that string lives unchanged.
const uint8* bytesOf(const std::string& text) {
    return reinterpret_cast<const uint8*>(text.data());
}

// ASCII runs that end before, at and behind the 8- and 16-byte blocks the decoder reads, then a
// piece, then ASCII again: the units, the count made before, and no unit written past that
// count, for valid and invalid texts alike.
TEST(Utf8, TextsDecodeToUTF16) {
    // With the empty tail a cut-off sequence meets the real end of the input; with the others it
    // meets an ASCII byte where a continuation byte belongs. Twenty bytes are enough to fill a
    // 16-byte block after the piece.
    const std::string tails[] = {"", "xyz", std::string(20, 't')};
    for (size_t run : {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33}) {
        for (const TextPiece& piece : kPieces) {
            for (const std::string& tail : tails) {
                const std::string head(run, 'a');
                const std::string text = head + piece.bytes + tail;
                SCOPED_TRACE(std::string(piece.what) + ", run " + std::to_string(run) + ", tail " +
                             std::to_string(tail.size()));
                // Every piece starts with a byte above 0x7F, so the count must stop exactly at the
                // end of the head.
                EXPECT_EQ(countASCII(bytesOf(text), text.size()), run);
                const size_t room = countUTF16Units(bytesOf(text), text.size());
                // Eight filler units follow the counted room and reveal a block write that runs
                // over it.
                std::vector<uchar> out(room + 8, uchar(0x5555));
                int64 written = decodeUTF8Text(bytesOf(text), text.size(), out.data(), room);
                for (size_t i = room; i < out.size(); i++)
                    ASSERT_EQ(out[i], uchar(0x5555)) << "written past the room at " << i;
                // Comes after the filler check, so that the check also applies to texts that are
                // rejected.
                if (!piece.valid) {
                    EXPECT_EQ(written, -1);
                    continue;
                }
                const std::u16string expected = widened(head) + piece.units + widened(tail);
                // Run 7, the three-byte U+20AC and tail "xyz" make 13 bytes but 7 + 1 + 3 = 11
                // units.
                EXPECT_EQ(room, expected.size());
                ASSERT_EQ(written, int64(expected.size()));
                EXPECT_EQ(std::u16string(out.data(), size_t(written)), expected);
            }
        }
    }
}

TEST(Utf8, WidenASCIICopiesEveryByte) {
    for (size_t n : {0, 1, 15, 16, 17, 40}) {
        std::string text;
        // Gives 1, 4, 7 and so on up to 118 for the longest text: always ASCII, never zero and
        // without repeats, so a unit copied to the wrong place shows up.
        for (size_t i = 0; i < n; i++)
            text.push_back(char(1 + i * 3 % 127));
        // The extra unit is a guard directly behind the n units that may be written.
        std::vector<uchar> out(n + 1, uchar(0x5555));
        widenASCII(bytesOf(text), n, out.data());
        EXPECT_EQ(std::u16string(out.data(), n), widened(text)) << n;
        EXPECT_EQ(out[n], uchar(0x5555)) << n;
    }
}

}  // namespace
