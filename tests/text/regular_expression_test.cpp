// CreateRegularExpression: compiling, the two match tests, the replace operations with their
// "$" references, empty matches, and searches that run into the match limits.
#include "quorix/quorixtext.h"
#include "quorix/autoptr.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

String S(const std::u16string& text) {
    return String::fromUnits(text.data(), int32(text.size()));
}

std::u16string units(const String& s) {
    return s.text() ? std::u16string(s.text(), size_t(s.length())) : std::u16string();
}

// A new expression holding pattern; the caller takes the reference.
IRegularExpression* compiled(const std::u16string& pattern, int32 flags = 0) {
    IRegularExpression* expression = CreateRegularExpression();
    EXPECT_NE(expression, nullptr);
    if (expression) {
        EXPECT_EQ(expression->construct(S(pattern), flags), kResultOk) << toUTF8(S(pattern));
    }
    return expression;
}

TEST(RegularExpression, Interfaces) {
    auto expression = adopt(CreateRegularExpression());
    ASSERT_NE(expression.get(), nullptr);
    void* out = nullptr;
    ASSERT_EQ(expression->queryInterface(IRegularExpression::iid, &out), kResultOk);
    EXPECT_EQ(out, expression.get());
    expression->release();
    ASSERT_EQ(expression->queryInterface(IUnknown::iid, &out), kResultOk);
    static_cast<IUnknown*>(out)->release();
    out = expression.get();
    EXPECT_EQ(expression->queryInterface(IString::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
}

TEST(RegularExpression, MatchTests) {
    namespace F = RegularExpressionFlags;
    const struct {
        std::u16string pattern;
        int32 flags;
        std::u16string subject;
        bool contains;
        bool atEnd;
    } cases[] = {
        {u"abc", 0, u"xABCx", false, false},
        {u"abc", F::kIgnoreCase, u"xABCx", true, false},
        {u"b", 0, u"ab", true, true},
        {u"b", 0, u"ba", true, false},
        {u"ab", 0, u"xab", true, true},
        {u"ab", 0, u"abx", true, false},
        {u"a|bc", 0, u"abc", true, true},  // the whole alternation must end there
        {u"a|x", 0, u"ab", true, false},
        {u"b$", 0, u"b\nc", false, false},
        {u"b$", F::kMultiline, u"b\nc", true, false},
        {u"^c", F::kMultiline, u"b\nc", true, true},
        {u"a.c", 0, u"a\nc", false, false},
        {u"a.c", F::kDotAll, u"a\nc", true, true},
        {u"\u00E9", F::kIgnoreCase, u"\u00C9t\u00E9", true, true},
        // A character beyond U+FFFF is one character, not two units.
        {u"^.$", 0, u"\U0001F600", true, true},
        {u"^..$", 0, u"\U0001F600", false, false},
        {u"", 0, u"", true, true},
        {u"x*", 0, u"abc", true, true},
        // Invalid UTF-16 in the subject is an error, not a match.
        {u"a", 0, std::u16string(u"a") + char16_t(0xD800), false, false},
        {u"a", 0, std::u16string(1, char16_t(0xDC00)) + u"a", false, false},
        {u"b", 0, std::u16string(u"a") + char16_t(0xD83D) + u"b", false, false},
        {u"b", 0, std::u16string(u"a") + char16_t(0xD83D) + char16_t(0xD83D) + char16_t(0xDE00) + u"b", false,
         false},
        {u"b", 0, u"a\U0001F600\U0010FFFD\uFFFF\uE000b", true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(toUTF8(S(test.pattern)) + " on " + toUTF8(S(test.subject)));
        auto expression = adopt(compiled(test.pattern, test.flags));
        ASSERT_NE(expression.get(), nullptr);
        EXPECT_EQ(expression->containsMatch(S(test.subject)), test.contains);
        EXPECT_EQ(expression->matchesAtEnd(S(test.subject)), test.atEnd);
    }
}

TEST(RegularExpression, PatternsThatDoNotCompile) {
    auto expression = adopt(CreateRegularExpression());
    ASSERT_NE(expression.get(), nullptr);
    String subject = S(u"abc(");

    // Nothing compiled yet.
    EXPECT_FALSE(expression->containsMatch(subject));
    EXPECT_FALSE(expression->replaceFirst(subject, S(u"x")));

    const std::u16string badPatterns[] = {u"(",      u"a)", u"[a",
                                          u"a{2,1}", u"\\", std::u16string(1, char16_t(0xD800))};
    for (const std::u16string& bad : badPatterns) {
        SCOPED_TRACE(toUTF8(S(bad)));
        ASSERT_EQ(expression->construct(S(u"b"), 0), kResultOk);
        EXPECT_EQ(expression->construct(S(bad), 0), kResultFailed);
        // The earlier pattern is gone as well.
        EXPECT_FALSE(expression->containsMatch(subject));
        EXPECT_FALSE(expression->matchesAtEnd(subject));
        EXPECT_FALSE(expression->replaceFirst(subject, S(u"x")));
        EXPECT_FALSE(expression->replaceAll(subject, S(u"x")));
        EXPECT_EQ(units(subject), u"abc(");
    }

    // A pattern ends at its first U+0000.
    ASSERT_EQ(expression->construct(S(std::u16string(u"c\0(", 3)), 0), kResultOk);
    EXPECT_TRUE(expression->matchesAtEnd(S(u"abc")));
}

// A subject that is not valid UTF-16 is refused by the replace operations as well.
TEST(RegularExpression, ReplaceRefusesInvalidSubjects) {
    auto expression = adopt(compiled(u"a"));
    ASSERT_NE(expression.get(), nullptr);
    const std::u16string invalid = std::u16string(u"ba") + char16_t(0xDFFF) + u"a";
    String subject = S(invalid);
    EXPECT_FALSE(expression->replaceFirst(subject, S(u"x")));
    EXPECT_FALSE(expression->replaceAll(subject, S(u"x")));
    EXPECT_EQ(units(subject), invalid);

    // A pattern that matches single units ends inside a surrogate pair; searching on from there
    // is refused rather than run on a split character.
    auto units16 = adopt(compiled(u"\\C"));
    ASSERT_NE(units16.get(), nullptr);
    const std::u16string pair = u"\U0001F600";
    subject = S(pair);
    EXPECT_FALSE(units16->replaceAll(subject, S(u"x")));
    EXPECT_EQ(units(subject), pair);
    EXPECT_TRUE(units16->replaceFirst(subject, S(u"x")));
    EXPECT_EQ(units(subject), u"x" + pair.substr(1));
}

// A pattern that compiles alone but not inside the end-anchored group still serves the
// other operations; matchesAtEnd answers false.
TEST(RegularExpression, PatternThatCannotBeAnchored) {
    auto expression = adopt(compiled(u"a\\Q"));  // quotes the closing group
    ASSERT_NE(expression.get(), nullptr);
    EXPECT_TRUE(expression->containsMatch(S(u"xa")));
    EXPECT_FALSE(expression->matchesAtEnd(S(u"xa")));
    String subject = S(u"xa");
    EXPECT_TRUE(expression->replaceAll(subject, S(u"b")));
    EXPECT_EQ(units(subject), u"xb");
}

TEST(RegularExpression, Replace) {
    const struct {
        std::u16string pattern;
        std::u16string subject;
        std::u16string replacement;
        bool all;
        std::u16string expected;
    } cases[] = {
        {u"(\\w+)-(\\w+)", u"ab-cd", u"$2 and $1", false, u"cd and ab"},
        {u"b", u"abcb", u"[$&]", true, u"a[b]c[b]"},
        {u"b", u"abcb", u"[$&]", false, u"a[b]cb"},
        {u"b", u"abcb", u"$$1", true, u"a$1c$1"},
        {u"(b)", u"abc", u"$$$1", false, u"a$bc"},
        {u"b", u"abc", u"<$`|$'>", false, u"a<a|c>c"},
        {u"z", u"abc", u"x", true, u"abc"},
        {u"", u"", u"x", true, u"x"},
        // After an empty match one character is copied and the search goes on behind it.
        {u"", u"abc", u"-", true, u"-a-b-c"},
        {u"x*", u"abc", u"-", true, u"-a-b-c"},
        {u"x*", u"axxb", u"-", true, u"-a--b"},
        {u"x*", u"\U0001F600\U0001F600", u"-", true, u"-\U0001F600-\U0001F600"},
        {u"", u"abc", u"-", false, u"-abc"},
        // Group references: set groups up to the highest one; others stay as written.
        {u"(a)(b)?c", u"ac", u"[$1$2]", false, u"[a$2]"},
        {u"(a)?(b)", u"b", u"[$1$2]", false, u"[b]"},
        {u"(a)", u"a", u"$2$0$9", false, u"$2$0$9"},
        {u"(a)", u"a", u"$01$10$1x", false, u"aa0ax"},
        {u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", u"abcdefghijkl", u"$12$11$10$1$012$9", false, u"lkjaa2i"},
        // Inserted texts are not scanned again, whatever side of the match they come from.
        {u"(5)", u"$1x5y$2", u"<$1|$`|$'>", false, u"$1x<5|$1x|y$2>y$2"},
        {u"b", u"$1b$&", u"[$`$'$&]", false, u"$1[$1$&b]$&"},
        // "$^" is written as "$", a lone "$" stays.
        {u"b", u"abc", u"$^$", false, u"a$$c"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(toUTF8(S(test.pattern)) + " on " + toUTF8(S(test.subject)) + " by " +
                     toUTF8(S(test.replacement)));
        auto expression = adopt(compiled(test.pattern));
        ASSERT_NE(expression.get(), nullptr);
        String subject = S(test.subject);
        String copy = subject;
        bool done = test.all ? expression->replaceAll(subject, S(test.replacement))
                             : expression->replaceFirst(subject, S(test.replacement));
        EXPECT_TRUE(done);
        EXPECT_EQ(units(subject), test.expected);
        EXPECT_EQ(units(copy), test.subject);  // a copy sharing the text keeps it
    }
}

// The replacement of one match built the long way: plain replacements of every
// occurrence, one reference kind after the other, with "$^" standing for "$" meanwhile.
std::u16string replaceEvery(std::u16string text, const std::u16string& search, const std::u16string& by) {
    for (size_t at = text.find(search); at != std::u16string::npos; at = text.find(search, at + by.size()))
        text.replace(at, search.size(), by);
    return text;
}

std::u16string referenceReplacement(std::u16string text, const std::vector<std::u16string>& groups,
                                    const std::u16string& before, const std::u16string& match,
                                    const std::u16string& after) {
    auto guarded = [](const std::u16string& inserted) { return replaceEvery(inserted, u"$", u"$^"); };
    text = replaceEvery(text, u"$$", u"$^");
    int highest = int(groups.size());
    for (int n = 1; n <= highest; n++) {
        std::u16string two = {u'$', char16_t(u'0' + n / 10), char16_t(u'0' + n % 10)};
        text = replaceEvery(text, two, guarded(groups[size_t(n - 1)]));
    }
    for (int n = 1; n <= std::min(highest, 9); n++)
        text = replaceEvery(text, {u'$', char16_t(u'0' + n)}, guarded(groups[size_t(n - 1)]));
    text = replaceEvery(text, u"$`", guarded(before));
    text = replaceEvery(text, u"$'", guarded(after));
    text = replaceEvery(text, u"$&", guarded(match));
    return replaceEvery(text, u"$^", u"$");
}

// Random replacement templates over the characters that matter give the same text as the
// step-by-step construction.
TEST(RegularExpression, ReplacementTemplatesAgreeWithStepwiseConstruction) {
    // Twelve groups; the texts hold "$", "^" and digits to tempt a second scan.
    const std::u16string subject = u"<$^1ab$1cdefghi$&jkl>";
    const std::u16string pattern = u"(\\$\\^1)(a)(b)(\\$1)(c)(d)(e)(f)(g)(h)(i)(\\$&j)kl";
    std::vector<std::u16string> groups = {u"$^1", u"a", u"b", u"$1", u"c", u"d",
                                          u"e",   u"f", u"g", u"h",  u"i", u"$&j"};
    const std::u16string before = u"<";
    const std::u16string match = u"$^1ab$1cdefghi$&jkl";
    const std::u16string after = u">";
    auto expression = adopt(compiled(pattern));
    ASSERT_NE(expression.get(), nullptr);

    const std::u16string alphabet = u"$$$$^0112239`'&x";
    std::mt19937 random(12);
    for (int round = 0; round < 3000; round++) {
        std::u16string replacement;
        for (int n = int(random() % 9); n > 0; n--)
            replacement += alphabet[random() % alphabet.size()];
        String text = S(subject);
        ASSERT_TRUE(expression->replaceFirst(text, S(replacement)));
        std::u16string expected =
            before + referenceReplacement(replacement, groups, before, match, after) + after;
        ASSERT_EQ(units(text), expected) << toUTF8(S(replacement));
    }
}

// A pattern that backtracks without end stops at the match limit: the tests answer false
// and the replace operations report the failure and leave the subject alone.
TEST(RegularExpression, CatastrophicBacktrackingEndsInAnError) {
    auto expression = adopt(compiled(u"(a+)+$"));
    ASSERT_NE(expression.get(), nullptr);
    const std::u16string text = std::u16string(30, u'a') + u"b";
    EXPECT_FALSE(expression->containsMatch(S(text)));
    EXPECT_FALSE(expression->matchesAtEnd(S(text)));
    String subject = S(text);
    EXPECT_FALSE(expression->replaceFirst(subject, S(u"x")));
    EXPECT_FALSE(expression->replaceAll(subject, S(u"x")));
    EXPECT_EQ(units(subject), text);

    // The same expression still works on input that needs no backtracking.
    EXPECT_TRUE(expression->containsMatch(S(u"aaa")));
    subject = S(u"baa");
    EXPECT_TRUE(expression->replaceAll(subject, S(u"[$1]")));
    EXPECT_EQ(units(subject), u"b[aa]");
}

// Deep nesting of backtracking points on a long subject ends in a result, never in a crash.
TEST(RegularExpression, LongSubjectsWithDeepBacktracking) {
    auto expression = adopt(compiled(u"(?:a|b)*c"));
    ASSERT_NE(expression.get(), nullptr);
    std::u16string text(200000, u'a');
    EXPECT_FALSE(expression->containsMatch(S(text)));
    text += u'c';
    expression->containsMatch(S(text));  // either answer; it must come back
}

}  // namespace
