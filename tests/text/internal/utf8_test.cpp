// Single UTF-8 code points: decoding and encoding.
#include "utf8.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Quorix;

namespace {

struct DecodeCase {
    std::vector<uint8> bytes;
    int32 length;  // bytes available
    int32 result;
    int32 codePoint;  // only when result > 0
};

TEST(Utf8, Decode) {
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
        int32 codePoint = -7;
        EXPECT_EQ(decodeUTF8(codePoint, c.bytes.data(), c.length), c.result)
            << std::hex << unsigned(c.bytes[0]) << " length " << c.length;
        EXPECT_EQ(codePoint, c.result > 0 ? c.codePoint : -7) << std::hex << unsigned(c.bytes[0]);
    }
}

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
        char out[8];
        std::fill(std::begin(out), std::end(out), char(0x55));
        ASSERT_EQ(encodeUTF8(c.codePoint, out, c.room), c.result) << std::hex << c.codePoint;
        for (size_t i = 0; i < c.bytes.size(); i++)
            EXPECT_EQ(uint8(out[i]), c.bytes[i]) << std::hex << c.codePoint << " byte " << i;
        for (size_t i = c.bytes.size(); i < sizeof(out); i++)
            EXPECT_EQ(out[i], char(0x55)) << "written beyond the sequence";
    }
    EXPECT_EQ(encodeUTF8(0x41, nullptr, 4), 0);
}

TEST(Utf8, EncodedCodePointsDecodeToThemselves) {
    std::vector<uint32> samples;
    for (uint32 cp = 0; cp < 0x800; cp++)
        samples.push_back(cp);
    for (uint64 cp = 0x800; cp <= 0x7FFFFFFF; cp = cp * 9 / 8 + 1)
        samples.push_back(uint32(cp));
    for (uint32 cp : {0xFFFFu, 0x10000u, 0x1FFFFFu, 0x200000u, 0x3FFFFFFu, 0x4000000u, 0x7FFFFFFFu})
        samples.push_back(cp);
    for (uint32 cp : samples) {
        char out[6];
        int32 written = encodeUTF8(cp, out, 6);
        ASSERT_GT(written, 0) << std::hex << cp;
        int32 decoded = -1;
        EXPECT_EQ(decodeUTF8(decoded, reinterpret_cast<const uint8*>(out), written), written)
            << std::hex << cp;
        EXPECT_EQ(uint32(decoded), cp);
        // One byte short asks for more.
        EXPECT_EQ(decodeUTF8(decoded, reinterpret_cast<const uint8*>(out), written - 1), 0) << std::hex << cp;
    }
}

}  // namespace
