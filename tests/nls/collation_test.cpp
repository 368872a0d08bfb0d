/*
 * Checks language-aware comparison and searching of UTF-16 text, where flags decide whether case
 * and accents count. Two shared tables hold the inputs and expected results; the single-threaded
 * tests run them with explicit lengths and with -1 for zero-terminated text. The last test runs
 * the same tables from several threads, together with a code page conversion, so a result that
 * depends on timing shows up as a mismatch.
 */
#include "nls/nls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The expected value is compared exactly, so compare must return -1, 0 or 1 and not just some
// value of the right sign.
struct CompareCase {
    std::u16string a;
    std::u16string b;
    int flags;
    int expected;
};

// The static table is built once, on first use, and C++ makes that initialization thread-safe. The
// tests subtract its data pointer to get a case number, so repeated calls must return the same
// vector.
const std::vector<CompareCase>& compareCases() {
    static const std::vector<CompareCase> cases = {
        {u"abc", u"abc", 0, 0},
        {u"abc", u"ABC", 0, -1},  // lower case sorts first at tertiary strength
        {u"ABC", u"abc", 0, 1},
        {u"abc", u"ABC", Nls::kIgnoreCase, 0},
        {u"\u00E9", u"e", 0, 1},
        {u"\u00E9", u"e", Nls::kIgnoreCase, 1},  // accents still count at secondary strength
        {u"\u00E9", u"e", Nls::kIgnoreDiacritics, 0},
        {u"\u00C9", u"e", Nls::kIgnoreDiacritics, 1},  // case level stays on
        {u"\u00C9", u"e", Nls::kIgnoreCase | Nls::kIgnoreDiacritics, 0},
        {u"e\u0301", u"\u00E9", 0, 0},  // canonically equivalent sequences
        {u"a", u"b", 0, -1},
        {u"b", u"a", 0, 1},
        {u"", u"a", 0, -1},
        {u"a", u"", 0, 1},
        {u"", u"", 0, 0},
        {u"abc", u"abd", 2 | 8 | 16, -1},  // bits other than 1 and 4 have no effect
    };
    return cases;
}

TEST(NlsCompare, FlagsSelectStrength) {
    for (const CompareCase& c : compareCases()) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - compareCases().data()));
        EXPECT_EQ(Nls::compare(c.a.data(), static_cast<int32_t>(c.a.size()), c.b.data(),
                               static_cast<int32_t>(c.b.size()), c.flags),
                  c.expected);
        EXPECT_EQ(Nls::compare(c.a.c_str(), -1, c.b.c_str(), -1, c.flags), c.expected);
    }
}

TEST(NlsCompare, LengthsAndNullTexts) {
    // The length cuts "abcx" to "abc" and may be mixed with -1 on the other side.
    EXPECT_EQ(Nls::compare(u"abcx", 3, u"abc", -1, 0), 0);
    EXPECT_EQ(Nls::compare(u"abc", -1, u"abcx", 3, 0), 0);
    EXPECT_EQ(Nls::compare(u"abcx", 4, u"abc", 3, 0), 1);
    EXPECT_EQ(Nls::compare(nullptr, -1, u"", -1, 0), 0);
    // A null text counts as empty whatever length comes with it, so the 5 is not used to read from
    // it.
    EXPECT_EQ(Nls::compare(nullptr, 5, u"a", -1, 0), -1);
    EXPECT_EQ(Nls::compare(u"a", -1, nullptr, -1, 0), 1);
    // Identical unit sequences, including ones that are not well-formed UTF-16.
    const char16_t broken[] = {u'x', 0xDC00, 0xD800, 0};
    EXPECT_EQ(Nls::compare(broken, -1, broken, 3, Nls::kIgnoreCase), 0);
}

// Index and matchLength count UTF-16 units. No match is index -1 with length 0.
struct FindCase {
    std::u16string text;
    std::u16string pattern;
    int flags;
    bool fromEnd;
    int32_t index;
    int32_t matchLength;
};

const std::vector<FindCase>& findCases() {
    // A search from the end may return an overlapping match: "ana" in "banana" is found at 3, not
    // at 1. The match length can differ from the pattern's, as when one composed letter matches e
    // plus an accent. An empty pattern is not found.
    static const std::vector<FindCase> cases = {
        {u"abcb", u"b", 0, false, 1, 1},
        {u"abcb", u"b", 0, true, 3, 1},
        {u"banana", u"ana", 0, false, 1, 3},
        {u"banana", u"ana", 0, true, 3, 3},
        {u"aBcb", u"b", 0, false, 3, 1},
        {u"aBcb", u"b", Nls::kIgnoreCase, false, 1, 1},
        {u"abcB", u"b", Nls::kIgnoreCase, true, 3, 1},
        {u"caf\u00E9!", u"e", 0, false, -1, 0},
        {u"caf\u00E9!", u"e", Nls::kIgnoreDiacritics, false, 3, 1},
        {u"cafe\u0301!", u"\u00E9", 0, false, 3, 2},  // match spans two units
        // Ignoring diacritics keeps case: the upper-case candidate is passed over.
        {u"x\u00C0bc \u00E0bc", u"abc", Nls::kIgnoreDiacritics, false, 5, 3},
        {u"\u00E0bc \u00C0bc", u"abc", Nls::kIgnoreDiacritics, true, 0, 3},
        {u"xAbc", u"abc", Nls::kIgnoreDiacritics, false, -1, 0},
        {u"x\u00C0bc \u00E0bc", u"abc", Nls::kIgnoreCase | Nls::kIgnoreDiacritics, false, 1, 3},
        {u"abc", u"d", 0, false, -1, 0},
        {u"abc", u"abcd", 0, false, -1, 0},
        {u"abc", u"", 0, false, -1, 0},
        {u"", u"a", 0, false, -1, 0},
    };
    return cases;
}

TEST(NlsFind, FromStartAndFromEnd) {
    for (const FindCase& c : findCases()) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - findCases().data()));
        // Starting at -7 shows that the length is written even when nothing matches.
        int32_t matchLength = -7;
        EXPECT_EQ(Nls::find(c.text.data(), static_cast<int32_t>(c.text.size()), c.pattern.data(),
                            static_cast<int32_t>(c.pattern.size()), c.flags, c.fromEnd, &matchLength),
                  c.index);
        EXPECT_EQ(matchLength, c.matchLength);
        // The length output can be left out.
        EXPECT_EQ(Nls::find(c.text.c_str(), -1, c.pattern.c_str(), -1, c.flags, c.fromEnd), c.index);
    }
}

TEST(NlsFind, NullTextsAndLengths) {
    EXPECT_EQ(Nls::find(nullptr, 3, u"a", -1, 0, false), -1);
    EXPECT_EQ(Nls::find(u"abc", -1, nullptr, 1, 0, false), -1);
    // Cutting the text to 3 units hides the b at index 3, so the search from the end finds the one
    // at 1.
    EXPECT_EQ(Nls::find(u"abcb", 3, u"b", -1, 0, true), 1);  // the text ends at its length
}

// Several threads compare and search at once, sharing the collators.
TEST(NlsConcurrency, CompareAndFindFromManyThreads) {
    // Threads just count mismatches here; the one assertion runs after they have been joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&failures] {
            for (int round = 0; round < 300; ++round) {
                for (const CompareCase& c : compareCases())
                    if (Nls::compare(c.a.c_str(), -1, c.b.c_str(), -1, c.flags) != c.expected)
                        ++failures;
                for (const FindCase& c : findCases()) {
                    int32_t matchLength = 0;
                    if (Nls::find(c.text.c_str(), -1, c.pattern.c_str(), -1, c.flags, c.fromEnd,
                                  &matchLength) != c.index ||
                        matchLength != c.matchLength)
                        ++failures;
                }
                // U+00FC is one byte in Lat1, and the terminator makes the result 2. The cast
                // matters because 0xFC in a signed char would compare as -4.
                char bytes[8] = {};
                if (Nls::fromUnicode(0x4C617431 /* 'Lat1' */, u"\u00FC", -1, bytes, 8) != 2 ||
                    static_cast<unsigned char>(bytes[0]) != 0xFC)
                    ++failures;
            }
        });
    }
    // Joining must come before the vector and the counter go out of scope: the threads refer to
    // the counter, and destroying a joinable thread ends the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
