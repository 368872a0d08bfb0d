// The string object as users of the library reach it: a clone of the shared empty string.
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;

namespace {

// The caller owns the single reference of the clone and has to release it.
IString* freshString() {
    IString* empty = GetEmptyString();
    return empty != nullptr ? empty->clone() : nullptr;
}

std::u16string textOf(IString* s) {
    CharData data;
    s->beginChars(data);
    // Copied before endChars; null chars count as empty text. Unlike the string, s itself must not
    // be null.
    std::u16string text = data.chars != nullptr ? data.chars : u"";
    s->endChars(data);
    return text;
}

TEST(StringObjectExported, CloneOfTheEmptyStringIsAFreshObject) {
    IString* s = freshString();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(s->retain(), 2u);
    EXPECT_EQ(s->release(), 1u);

    ASSERT_EQ(s->append(u"abc", -1), kResultOk);
    EXPECT_EQ(textOf(s), u"abc");
    EXPECT_TRUE(GetEmptyString()->isEmpty()) << "the shared empty string is not changed";

    void* raw = nullptr;
    ASSERT_EQ(s->queryInterface(IStringRawAccess::iid, &raw), kResultOk);
    EXPECT_EQ(s->retain(), 2u) << "raw access adds no reference";
    // Undoes the retain of the line above; raw is not released, since it holds no reference.
    s->release();

    // Operations that read another string's text reach it through raw access.
    IString* other = s->clone();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(s->compare(other, 0), 0);
    // "abc" goes in after the first unit, a + abc + bc, which is why indexOf then finds it at 1.
    EXPECT_EQ(s->insert(1, other), kResultOk);
    EXPECT_EQ(textOf(s), u"aabcbc");
    EXPECT_EQ(s->indexOf(other, 0), 1);
    EXPECT_EQ(other->release(), 0u);
    EXPECT_EQ(s->release(), 0u);
}

TEST(StringObjectExported, EightBitRoundTrip) {
    IString* s = freshString();
    ASSERT_NE(s, nullptr);
    // The literal is split because a hex escape takes every hex digit that follows, and the letter
    // e would become part of \x9F.
    ASSERT_EQ(s->appendCString(Encoding::kUTF8,
                               "Gr\xC3\xBC\xC3\x9F"
                               "e",
                               -1),
              kResultOk);
    char latin1[8];
    ASSERT_EQ(s->toCString(Encoding::kLatin1, latin1, sizeof latin1), kResultOk);
    EXPECT_EQ(std::string(latin1),
              "Gr\xFC\xDF"
              "e");
    uint8 prefixed[16];
    ASSERT_EQ(s->toLengthPrefixedString(Encoding::kUTF8, prefixed, sizeof prefixed), kResultOk);
    // G, r and e take one byte each, the two other letters two each: 3 + 4 = 7.
    EXPECT_EQ(prefixed[0], 7) << "the length byte counts UTF-8 bytes";
    s->release();
}

}  // namespace
