/*
 * Checks how a URL encoder escapes texts, paths and whole dictionaries of keys and values, and how
 * it reads them back. The helpers encode and decode build a dictionary, run one encoder on it and
 * return plain UTF-8 strings or pairs, so that tables can state the expected result directly. Mode
 * and text encoding are fixed when an encoder is constructed. Escaping depends on the mode, while
 * unescaping gives the same result in both modes. Pairs are compared as ordered lists, so a lost
 * duplicate or a changed order makes a test fail.
 */
#include "quorix/object/urlencoder.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Quorix::Test::toUTF8;

using namespace Quorix;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;  // UTF-8 texts

// The text passes through c_str(), so it ends at the first zero byte. Test inputs therefore write
// zero bytes in their escaped form, as %00.
String fromUTF8(const std::string& text) {
    return String::fromUTF8(text.c_str());
}

// Owns one string dictionary for the length of a scope and releases it at the end. Copying is
// deleted because two owners of the same pointer would release it twice.
class Dictionary {
public:
    Dictionary() : dictionary(CreateStringDictionary()) {}
    // Delegating to the default constructor creates the dictionary before the first append. As the
    // object then counts as constructed, its destructor also runs if an append throws.
    explicit Dictionary(const Pairs& pairs) : Dictionary() {
        for (const auto& [key, value] : pairs)
            dictionary->append(fromUTF8(key), fromUTF8(value));
    }
    ~Dictionary() { dictionary->release(); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    IStringDictionary& operator*() const { return *dictionary; }

    // Copies the entries in index order with duplicates kept, so that a comparison also covers
    // order and repeated keys.
    Pairs pairs() const {
        Pairs result;
        for (int32 i = 0; i < dictionary->count(); i++)
            result.emplace_back(toUTF8(dictionary->keyAt(i)), toUTF8(dictionary->valueAt(i)));
        return result;
    }

private:
    IStringDictionary* dictionary;
};

std::string encode(const Pairs& pairs, int32 mode, uint32 encoding = Encoding::kUTF8) {
    Dictionary dictionary(pairs);
    return toUTF8(UrlEncoder(mode, encoding).encodeQuery(*dictionary));
}

// The mode is fixed to kStandard, yet "+" still reads as a space here, because unescaping does not
// depend on the mode.
Pairs decode(const std::string& query, uint32 encoding = Encoding::kUTF8) {
    Dictionary dictionary;
    UrlEncoder(UrlEncoder::kStandard, encoding).decodeQuery(*dictionary, fromUTF8(query));
    return dictionary.pairs();
}

// One dictionary with the query text it gives in each mode. Where both texts are the same, the
// mode makes no difference for those characters.
struct EncodeCase {
    const char* name;
    Pairs entries;
    std::string standard;  // mode 0
    std::string form;      // mode 1
};

TEST(UrlEncoderTest, EncodeQueryEscapesByMode) {
    // The modes part ways on the space and on the four marks "-._~". Standard mode writes the
    // space as %20 and keeps the marks, so "a b~c" becomes "a%20b~c"; form mode writes "+" and
    // escapes the marks, which gives "a+b%7Ec". An entry with an empty value is written as its key
    // alone, without "=".
    const EncodeCase cases[] = {
        {"empty dictionary", {}, "", ""},
        {"space and tilde", {{"a b~c", ""}}, "a%20b~c", "a+b%7Ec"},
        {"unreserved marks", {{"-._~", ""}}, "-._~", "%2D%2E%5F%7E"},
        {"letters and digits", {{"AZaz09", ""}}, "AZaz09", "AZaz09"},
        {"reserved characters",
         {{"!*'();:@&=+$,/?#[]%", ""}},
         "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D%25",
         "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%23%5B%5D%25"},
        {"control bytes", {{"\t\n\x7f", ""}}, "%09%0A%7F", "%09%0A%7F"},
        {"UTF-8 bytes in upper-case hex", {{"\xC3\xA4\xC2\xAB", ""}}, "%C3%A4%C2%AB", "%C3%A4%C2%AB"},
        {"characters beyond the BMP",
         {{"\xE2\x82\xAC\xF0\x9D\x84\x9E", ""}},
         "%E2%82%AC%F0%9D%84%9E",
         "%E2%82%AC%F0%9D%84%9E"},
        {"key alone for an empty value", {{"a", "1"}, {"b", ""}}, "a=1&b", "a=1&b"},
        {"delimiters inside values", {{"x", "a=b&c;d"}}, "x=a%3Db%26c%3Bd", "x=a%3Db%26c%3Bd"},
        {"duplicates in order", {{"k", "2"}, {"k", "1"}, {"a", "0"}}, "k=2&k=1&a=0", "k=2&k=1&a=0"},
        {"spaces in key and value", {{"first name", "Jo Ann"}}, "first%20name=Jo%20Ann", "first+name=Jo+Ann"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.entries, UrlEncoder::kStandard), c.standard) << c.name;
        EXPECT_EQ(encode(c.entries, UrlEncoder::kForm), c.form) << c.name;
        EXPECT_EQ(encode(c.entries, 7), c.form) << c.name << ": every mode but 0 is the form mode";
    }
}

TEST(UrlEncoderTest, EncodeQueryConvertsInTheEncodersEncoding) {
    // The same character gives different bytes in each encoding: in Latin-1 it is the single byte
    // E4, in UTF-8 the two bytes C3 A4. ASCII has no such character, so it becomes "?", which is
    // then escaped as %3F.
    EXPECT_EQ(encode({{"\xC3\xA4", "\xC3\xA9"}}, UrlEncoder::kStandard, Encoding::kLatin1), "%E4=%E9");
    EXPECT_EQ(encode({{"\xC3\xA4", ""}}, UrlEncoder::kStandard, Encoding::kASCII), "%3F");
    EXPECT_EQ(encode({{"\xC3\xA4", ""}}, UrlEncoder::kStandard, Encoding::kUTF8), "%C3%A4");
}

struct DecodeCase {
    const char* query;
    Pairs expected;
};

TEST(UrlEncoderTest, DecodeQuerySplitsAndPairsTokens) {
    // The query falls into tokens at "&", ";" and "=", and a pair is settled at "&", ";" or the
    // end. In "x=1=2" the last token, 2, is the value and the one before it, 1, is the key, so x
    // is lost. In "a==b" the empty token between the signs is dropped, which leaves a and b.
    const DecodeCase cases[] = {
        {"", {}},
        {"a=1&b;c=%41", {{"a", "1"}, {"b", ""}, {"c", "A"}}},
        // Empty tokens are dropped.
        {"&&a=1;;b=2&", {{"a", "1"}, {"b", "2"}}},
        {"a==b", {{"a", "b"}}},
        // The token before the final one is the key.
        {"x=1=2", {{"1", "2"}}},
        // Duplicates and order are kept.
        {"a=1&a=2&a", {{"a", "1"}, {"a", "2"}, {"a", ""}}},
        {"z=1;y=2&x=3", {{"z", "1"}, {"y", "2"}, {"x", "3"}}},
        {"a;b&c", {{"a", ""}, {"b", ""}, {"c", ""}}},
        // A key ended by "=" with nothing before the next "&", ";" or the end.
        {"a=&b", {{"a", ""}, {"b", ""}}},
        {"a=;b=2", {{"a", ""}, {"b", "2"}}},
        {"a=", {{"a", ""}}},
        {"a=1&b=", {{"a", "1"}, {"b", ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.query), c.expected) << c.query;
}

TEST(UrlEncoderTest, DecodeQueryUnescapesTokens) {
    // Each escape is worth 16 times its first digit plus its second. "%4z" is 4 * 16 + 0 = 0x40,
    // which is "@", and "%z1" and "%G1" are both 0x01. "%zz" comes to zero, so it vanishes like
    // "%00". In "%00=y" nothing is left of the key, so y becomes the key with an empty value.
    const DecodeCase cases[] = {
        {"%c3%a4=%C3%A4", {{"\xC3\xA4", "\xC3\xA4"}}},
        {"a+b=c+d", {{"a b", "c d"}}},
        {"k=%2B%26%3D%3B%25", {{"k", "+&=;%"}}},
        // A character after "%" that is no hexadecimal digit counts as 0.
        {"k=%4z%z1%G1x", {{"k", "@\x01\x01x"}}},
        // A "%" without two characters after it ends its token.
        {"k=abc%4&n=1", {{"k", "abc"}, {"n", "1"}}},
        {"k=abc%;n=1", {{"k", "abc"}, {"n", "1"}}},
        {"k=abc%4", {{"k", "abc"}}},
        {"k=%", {{"k", ""}}},
        // Zero bytes are left out; the text behind them stays.
        {"file=a.txt%00.jpg&z=%zzB", {{"file", "a.txt.jpg"}, {"z", "B"}}},
        // A token of nothing but zero bytes is an empty token: no key without text.
        {"%00=y&x=%00", {{"y", ""}, {"x", ""}}},
        {"k=%00=v&%00%00", {{"k", "v"}}},
        // Bytes that are no UTF-8 become U+FFFD; the text around them stays.
        {"k=a%FFb",
         {{"k",
           "a\xEF\xBF\xBD"
           "b"}}},
        // Characters beyond ASCII stand for their own bytes.
        {"\xC3\xA4=\xE2\x82\xAC", {{"\xC3\xA4", "\xE2\x82\xAC"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.query), c.expected) << c.query;

    // The parentheses around the expected pairs keep the preprocessor from taking the commas
    // inside the braces as separators between macro arguments.
    EXPECT_EQ(decode("%E4=%E9", Encoding::kLatin1), (Pairs{{"\xC3\xA4", "\xC3\xA9"}}));
}

TEST(UrlEncoderTest, DecodeQueryEmptiesTheDictionaryFirst) {
    // One old key is missing from the new query and the other is in it, so the result shows both
    // that old entries go and that a repeated key is not added to its old value.
    Dictionary dictionary({{"old", "1"}, {"a", "0"}});
    UrlEncoder().decodeQuery(*dictionary, String::fromASCII("a=2"));
    EXPECT_EQ(dictionary.pairs(), (Pairs{{"a", "2"}}));

    // An empty query has no tokens to store, but it must clear the dictionary all the same.
    UrlEncoder().decodeQuery(*dictionary, String());
    EXPECT_EQ(dictionary.pairs(), Pairs{});
}

TEST(UrlEncoderTest, DecodeQueryReadsBackWhatEncodeQueryWrote) {
    // The texts contain the delimiters and "%" themselves. The "+" key matters in both modes:
    // decoding turns a bare "+" into a space, so the encoder has to write %2B for it. Likewise the
    // key "%41" must be written as "%2541", or it would come back as "A".
    const Pairs tables[] = {
        {{"a", "1"}, {"b", ""}, {"a", "2"}},
        {{"a=b", "c&d"}, {"e;f", "=&;"}, {"+", "%"}, {"%41", "a+b"}},
        {{"first name", " leading and trailing "}, {"~-._", "!*'()"}},
        {{"\xC3\xA4\xC3\xB6\xC3\xBC", "\xE2\x82\xAC \xF0\x9D\x84\x9E"}, {"\xE4\xB8\xAD", "\xD0\x96"}},
    };
    for (int32 mode : {int32(UrlEncoder::kStandard), int32(UrlEncoder::kForm)}) {
        for (const auto& table : tables) {
            Dictionary source(table);
            UrlEncoder encoder(mode);
            String query = encoder.encodeQuery(*source);
            Dictionary target;
            encoder.decodeQuery(*target, query);
            // The query is part of the message, so a failure shows whether the encoder or the
            // decoder went wrong.
            EXPECT_EQ(target.pairs(), table) << "mode " << mode << ": " << toUTF8(query);
        }
    }
}

struct TextCase {
    const char* text;     // UTF-8
    const char* standard;  // mode 0
    const char* form;      // mode 1
};

TEST(UrlEncoderTest, EncodeEscapesTextsByMode) {
    const TextCase cases[] = {
        {"", "", ""},
        {"a b~c", "a%20b~c", "a+b%7Ec"},
        {"-._~", "-._~", "%2D%2E%5F%7E"},
        {"AZaz09", "AZaz09", "AZaz09"},
        {"\xC3\xA4", "%C3%A4", "%C3%A4"},
        {"%+&=/", "%25%2B%26%3D%2F", "%25%2B%26%3D%2F"},
        {"\x01\x7F", "%01%7F", "%01%7F"},
    };
    for (const auto& c : cases) {
        for (int32 mode : {int32(UrlEncoder::kStandard), int32(UrlEncoder::kForm)}) {
            const char* expected = mode == UrlEncoder::kStandard ? c.standard : c.form;
            UrlEncoder encoder(mode);
            String text;
            encoder.encode(text, fromUTF8(c.text));
            EXPECT_EQ(toUTF8(text), expected) << c.text << " mode " << mode;
            // Both outputs must be replaced and not added to, so this one starts with text that
            // would show up in the result.
            MutableCString bytes("stale");
            encoder.encodeCString(bytes, c.text);
            EXPECT_STREQ(bytes.text(), expected) << c.text << " mode " << mode;
        }
    }
    String text;
    // For a String the encoder's encoding decides which bytes are escaped, so the character that
    // took two escapes in UTF-8 takes one here.
    UrlEncoder(UrlEncoder::kStandard, Encoding::kLatin1).encode(text, fromUTF8("\xC3\xA4"));
    EXPECT_EQ(toUTF8(text), "%E4");
}

TEST(UrlEncoderTest, EncodeCollectsLongTextsWhole) {
    // Longer than the staging block, with escapes straddling its end.
    std::string text;
    std::string expected;
    // Every third character, starting with the first, is a space. That makes 1667 spaces and 3333
    // letters, so the escaped text has 1667 * 3 + 3333 = 8334 characters.
    for (int i = 0; i < 5000; i++) {
        text += i % 3 == 0 ? " " : "x";
        expected += i % 3 == 0 ? "%20" : "x";
    }
    MutableCString out;
    UrlEncoder().encodeCString(out, text.c_str());
    EXPECT_EQ(std::string(out.text()), expected);
    MutableCString back;
    UrlEncoder().decodeCString(back, out.text());
    EXPECT_EQ(std::string(back.text()), text);
}

// Every byte but zero, many times over: past the chunks of the String form and the end of
// its staging block, against a plain escaper written out here.
TEST(UrlEncoderTest, EveryByteEscapesAsItsModeSays) {
    std::string bytes;
    std::u16string latin1;
    for (int round = 0; round < 40; round++)
        for (int b = 1; b < 256; b++) {
            bytes += char(b);
            latin1 += char16_t(b);
        }
    for (int32 mode : {int32(UrlEncoder::kStandard), int32(UrlEncoder::kForm)}) {
        SCOPED_TRACE(mode);
        std::string expected;
        for (char c : bytes) {
            // The cast comes first because isalnum must not be given a negative value, which a
            // plain char above 0x7F can be.
            const auto b = uint8(c);
            // isalnum depends on the locale and may accept bytes from 0x80 up, so the second
            // condition keeps the test to ASCII letters and digits.
            const bool letterOrDigit = std::isalnum(b) && b < 0x80;
            // strchr would also find the terminator of its string, but that cannot happen here as
            // the bytes contain no zero.
            if (letterOrDigit || (mode == UrlEncoder::kStandard && std::strchr("-._~", c)))
                expected += c;
            else if (mode == UrlEncoder::kForm && c == ' ')
                expected += '+';
            else {
                // Holds "%", two hexadecimal digits and the terminator.
                char escape[4];
                std::snprintf(escape, sizeof escape, "%%%02X", b);
                expected += escape;
            }
        }
        MutableCString out;
        UrlEncoder(mode).encodeCString(out, bytes.c_str());
        EXPECT_EQ(std::string(out.text()), expected);
        String text;
        // Each unit from 1 to 255 becomes the byte of the same value in Latin-1, so the String
        // form must give the same escapes as the byte form above.
        UrlEncoder(mode, Encoding::kLatin1)
            .encode(text, String::fromUnits(reinterpret_cast<const uchar*>(latin1.c_str()), int32(latin1.size())));
        EXPECT_EQ(toUTF8(text), expected);
    }
}

struct UnescapeCase {
    const char* text;
    const char* expected;  // UTF-8
};

TEST(UrlEncoderTest, DecodeUnescapesInEveryMode) {
    // Here the text is unescaped as a whole: "&", "=" and ";" are ordinary characters and split
    // nothing, unlike in decodeQuery.
    const UnescapeCase cases[] = {
        {"", ""},
        {"%C3%A4", "\xC3\xA4"},
        {"%c3%a4", "\xC3\xA4"},
        {"a+b%20c", "a b c"},
        {"%41%4a%4A", "AJJ"},
        {"%4z%z1x", "@\x01x"},
        // A "%" too close to the end stops the decoding; what came before stays.
        {"abc%4", "abc"},
        {"abc%", "abc"},
        {"%", ""},
        // Zero bytes are left out.
        {"a%00b%zzc", "abc"},
        {"&=;/", "&=;/"},
    };
    for (const auto& c : cases) {
        for (int32 mode : {int32(UrlEncoder::kStandard), int32(UrlEncoder::kForm)}) {
            UrlEncoder encoder(mode);
            // The old text must be gone afterwards, even for an empty input or one that stops at
            // its first character.
            String text = String::fromASCII("stale");
            encoder.decode(text, fromUTF8(c.text));
            EXPECT_EQ(toUTF8(text), c.expected) << c.text << " mode " << mode;
            MutableCString bytes("stale");
            encoder.decodeCString(bytes, c.text);
            EXPECT_STREQ(bytes.text(), c.expected) << c.text << " mode " << mode;
        }
    }
    String text;
    UrlEncoder(UrlEncoder::kStandard, Encoding::kLatin1).decode(text, fromUTF8("%E4"));
    EXPECT_EQ(toUTF8(text), "\xC3\xA4");
}

TEST(UrlEncoderTest, DecodeReadsNothingPastATruncatedEscape) {
    // Each input ends its heap block, so a read past the terminator is an overflow.
    for (const char* input : {"abc%", "abc%4", "%", "%A"}) {
        // One byte more for the terminator and nothing behind it, so that a memory checker such as
        // AddressSanitizer can report a read beyond the text.
        const size_t size = std::strlen(input) + 1;
        std::unique_ptr<char[]> block(new char[size]);
        std::memcpy(block.get(), input, size);
        MutableCString out;
        UrlEncoder().decodeCString(out, block.get());
        EXPECT_STREQ(out.text(), input[0] == '%' ? "" : "abc") << input;
    }
}

TEST(UrlEncoderTest, EncodePathKeepsSeparators) {
    // The path is cut at separators, and each token is escaped and joined to the next by the
    // separator that ended it. A second separator in a row ends an empty token and is dropped, so
    // "a//b" becomes "a/b" and "a/:b" becomes "a/b". A leading slash is kept, but a leading colon
    // is not.
    const UnescapeCase cases[] = {
        {"", ""},
        {"/", "/"},
        {"/a b/c:d/", "/a%20b/c:d/"},
        {"a//b", "a/b"},
        {"a/b?c#d[e]f@g", "a/b?c#d[e]f@g"},
        {"//a", "/a"},
        {"a/", "a/"},
        {"/\xC3\xA4/~x y", "/%C3%A4/~x%20y"},
        // The separator that ended the earlier token joins it to the next one.
        {"a/:b", "a/b"},
        {":a", "a"},
    };
    for (const auto& c : cases) {
        String out = String::fromASCII("stale");
        UrlEncoder().encodePath(out, fromUTF8(c.text));
        EXPECT_EQ(toUTF8(out), c.expected) << c.text;
    }
    String out;
    // The mode applies to paths as well, so here the space becomes "+" and not %20.
    UrlEncoder(UrlEncoder::kForm).encodePath(out, fromUTF8("/a b/c"));
    EXPECT_EQ(toUTF8(out), "/a+b/c");
}

TEST(UrlEncoderTest, EncodeParametersIsEncodeQuery) {
    Dictionary dictionary({{"a", "1"}, {"b", ""}});
    EXPECT_EQ(toUTF8(UrlEncoder().encodeParameters(*dictionary)), "a=1&b");
}

}  // namespace
