// The strings of the JSON reader adapter: made from UTF-8, and its caches of names and values,
// white-box.
#include "json_adapter.h"

#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Text of a numbered pattern.
std::string numbered(const char* format, int number) {
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

struct TextSet {
    const char* name;
    std::function<std::string(int)> text;
};

// Sets of texts as documents repeat them: numbered names and titles whose first bytes agree and
// whose differences lie in their last bytes, short and long.
const TextSet kSets[] = {
    {"short numbered", [](int i) { return numbered("p%d", i); }},
    {"first eight bytes equal", [](int i) { return numbered("param%d", i); }},
    {"titles", [](int i) { return numbered("Parameter %d", i); }},
    {"long", [](int i) { return numbered("a rather long parameter title, number %d", i); }},
    {"numbers first", [](int i) { return numbered("%d.0 dB", i * 3); }},
};

// Every text of the set as it stands in a reader's buffer, with other bytes behind it.
std::vector<std::string> buffered(const TextSet& set, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; i++)
        texts.push_back(set.text(i).append("\",\"next\":12345678901234567890"));
    return texts;
}

TEST(JsonStringCacheTest, RepeatedTextsOfADocumentAreMadeOnce) {
    constexpr int kTexts = 200;
    for (const TextSet& set : kSets) {
        JsonStringCaches caches;
        std::vector<std::string> texts = buffered(set, kTexts);
        std::vector<const IString*> first(kTexts);
        // The caches grow while they miss: the last pass finds them grown.
        constexpr int kPasses = 10;
        for (int pass = 0; pass < kPasses; pass++) {
            int made = 0;
            for (int i = 0; i < kTexts; i++) {
                size_t length = set.text(i).size();
                const String* value = caches.values.get(texts[i].c_str(), length);
                ASSERT_NE(value, nullptr);
                ASSERT_EQ(value->length(), int32(length)) << set.name;
                if (value->getObject() != first[i])
                    made++;
                first[i] = value->getObject();
            }
            if (pass == kPasses - 1) {
                EXPECT_LE(made, kTexts / 20) << set.name << ": texts made again on the last pass";
            }
        }
        // The names' cache is keyed the same way.
        int made = 0;
        std::vector<const IString*> names(kTexts);
        for (int pass = 0; pass < kPasses; pass++) {
            for (int i = 0; i < kTexts; i++) {
                const String* name = caches.names.get(texts[i].c_str(), set.text(i).size());
                ASSERT_NE(name, nullptr);
                if (pass == kPasses - 1 && name->getObject() != names[i])
                    made++;
                names[i] = name->getObject();
            }
        }
        EXPECT_LE(made, kTexts / 20) << set.name << ": names made again on the last pass";
    }
}

// A session's messages repeat their kinds and states among values seen once (identifiers,
// time stamps): those must not push the repeated ones out.
TEST(JsonStringCacheTest, TextsSeenOnceDoNotPushOutRepeatedOnes) {
    constexpr int kRepeated = 64;
    constexpr int kOnceEach = 500;  // one-off texts between two rounds of the repeated ones
    for (const TextSet& set : kSets) {
        JsonStringCaches caches;
        std::vector<std::string> repeated = buffered(set, kRepeated);
        std::vector<const IString*> kept(kRepeated);
        int once = 0;
        constexpr int kRounds = 8;
        for (int round = 0; round < kRounds; round++) {
            int made = 0;
            for (int i = 0; i < kRepeated; i++) {
                const String* value = caches.values.get(repeated[i].c_str(), set.text(i).size());
                ASSERT_NE(value, nullptr);
                if (value->getObject() != kept[i])
                    made++;
                kept[i] = value->getObject();
            }
            if (round == kRounds - 1) {
                EXPECT_LE(made, kRepeated / 20) << set.name << ": repeated texts made again";
            }
            for (int i = 0; i < kOnceEach; i++, once++) {
                std::string text = numbered("seen once %d", once + 1000000);
                size_t length = text.size();
                text.append("\",\"next\":12345678901234567890");
                const String* value = caches.values.get(text.c_str(), length);
                ASSERT_NE(value, nullptr);
                EXPECT_EQ(value->length(), int32(length));
            }
        }
    }
}

// Well-formed texts decode in place; any other goes to the library's converter whole. Either way
// the string is the one String::fromUTF8 makes, with its length known before it was filled.
TEST(JsonStringsTest, UTF8TextsBecomeTheStringsOfTheLibraryConverter) {
    const std::string run(40, 'r');
    const std::string texts[] = {
        "plain",
        run,
        run + "\xC3\xA9" + run,
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E " + run + "\xF0\x9F\x98\x80",
        run + "\x80" + run,             // invalid byte after a long run
        run + "\xC3\xA9\xED\xA0\x80",   // a surrogate behind a character
        std::string(17, 'x') + "\xF0",  // cut short at the end
        "\xF0\xF0\xF0\xF0",             // lead bytes only: counted as pairs, none decodes
        "\xC0\xAF" + run,               // overlong first
    };
    for (const std::string& text : texts) {
        String made(createStringFromUTF8(text.data(), text.size()));
        String expected = String::fromUTF8(text.data(), int32(text.size()));
        EXPECT_EQ(made.length(), expected.length()) << text;
        EXPECT_TRUE(made == expected) << text;
    }
}

}  // namespace
