/*
 * Allocates system strings from a table of texts and lengths, then checks the length, the byte
 * count stored in front of the characters and the terminator before freeing each one.
 */
#include "nls/nls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

uint32_t prefixOf(const char16_t* s) {
    uint32_t bytes;
    // The count lies in the four bytes before the first character; memcpy reads them without
    // aliasing the characters as an integer.
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(s) - 4, 4);
    return bytes;
}

TEST(NlsSystemString, CountedTerminatedCopies) {
    struct Case {
        const char16_t* text;
        int32_t length;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"abc", -1, u"abc"},
        {u"abc", 2, u"ab"},
        {u"a\0b", 3, std::u16string(u"a\0b", 3)},  // an explicit length keeps embedded zeros
        {u"", -1, u""},
        {u"abc", 0, u""},
        {nullptr, -1, u""},
        {nullptr, 5, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        char16_t* s = Nls::allocSystemString(c.text, c.length);
        ASSERT_NE(s, nullptr);
        const auto length = static_cast<int32_t>(c.expected.size());
        EXPECT_EQ(Nls::systemStringLength(s), length);
        EXPECT_EQ(prefixOf(s), static_cast<uint32_t>(length) * 2);  // the prefix counts bytes
        // Reads one unit past the length so the terminator is compared too: u"abc" with length 2
        // must give a, b, 0.
        EXPECT_EQ(std::u16string(s, length + 1), c.expected + u'\0');
        Nls::freeSystemString(s);
    }
    // Both calls must accept null.
    EXPECT_EQ(Nls::systemStringLength(nullptr), 0);
    Nls::freeSystemString(nullptr);
}

}  // namespace
