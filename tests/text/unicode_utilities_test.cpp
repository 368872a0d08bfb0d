// The process-wide Unicode utilities.
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Quorix;

namespace {

// One row per UTF-16 unit, with the flags in the order in which the loop checks them. For u'5' the
// row F, T, F, T, T, T, F, F means no letter, alphanumeric, no white space, a digit, ASCII,
// printable and neither case.
struct UnitCase {
    uchar unit;
    bool alpha, alphaNumeric, whitespace, digit, ascii, printable, lower, upper;
    uchar lowerCase, upperCase;
};

TEST(UnicodeUtilities, ClassifiesAndMapsUnits) {
    const bool T = true, F = false;
    const std::vector<UnitCase> cases = {
        {u'A', T, T, F, F, T, T, F, T, u'a', u'A'},
        {u'z', T, T, F, F, T, T, T, F, u'z', u'Z'},
        {u'5', F, T, F, T, T, T, F, F, u'5', u'5'},
        {u' ', F, F, T, F, T, T, F, F, u' ', u' '},
        {u'\t', F, F, T, F, T, F, F, F, u'\t', u'\t'},
        {u'~', F, F, F, F, T, T, F, F, u'~', u'~'},
        {0x0007, F, F, F, F, T, F, F, F, 0x0007, 0x0007},
        {0x007F, F, F, F, F, T, F, F, F, 0x007F, 0x007F},
        {0x0080, F, F, F, F, F, T, F, F, 0x0080, 0x0080},
        {0x0085, F, F, T, F, F, T, F, F, 0x0085, 0x0085},  // next line is White_Space
        {0x00A0, F, F, T, F, F, T, F, F, 0x00A0, 0x00A0},  // no-break space is White_Space
        {0x00E9, T, T, F, F, F, T, T, F, 0x00E9, 0x00C9},
        {0x00C9, T, T, F, F, F, T, F, T, 0x00E9, 0x00C9},
        {0x00DF, T, T, F, F, F, T, T, F, 0x00DF, 0x00DF},  // no single-unit upper case
        {0x0663, F, T, F, T, F, T, F, F, 0x0663, 0x0663},  // Arabic-Indic digit three
        {0x03A9, T, T, F, F, F, T, F, T, 0x03C9, 0x03A9},
        {0x0436, T, T, F, F, F, T, T, F, 0x0436, 0x0416},
        {0x2028, F, F, T, F, F, T, F, F, 0x2028, 0x2028},
        {0x3000, F, F, T, F, F, T, F, F, 0x3000, 0x3000},
        {0x4E2D, T, T, F, F, F, T, F, F, 0x4E2D, 0x4E2D},
        {0xD800, F, F, F, F, F, T, F, F, 0xD800, 0xD800},  // a lone surrogate
        {0xFF21, T, T, F, F, F, T, F, T, 0xFF41, 0xFF21},  // fullwidth A
    };
    IUnicodeUtilities* u = GetUnicodeUtilities();
    ASSERT_NE(u, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(c.unit));
        EXPECT_EQ(u->isAlpha(c.unit), c.alpha);
        EXPECT_EQ(u->isAlphaNumeric(c.unit), c.alphaNumeric);
        EXPECT_EQ(u->isWhitespace(c.unit), c.whitespace);
        EXPECT_EQ(u->isDigit(c.unit), c.digit);
        EXPECT_EQ(u->isASCII(c.unit), c.ascii);
        EXPECT_EQ(u->isPrintable(c.unit), c.printable);
        EXPECT_EQ(u->isLowercase(c.unit), c.lower);
        EXPECT_EQ(u->isUppercase(c.unit), c.upper);
        // Both sides become plain numbers so that a mismatch prints as a value. A unit without a
        // single-unit counterpart maps to itself, as 0x00DF does for upper case.
        EXPECT_EQ(unsigned(u->toLowercase(c.unit)), unsigned(c.lowerCase));
        EXPECT_EQ(unsigned(u->toUppercase(c.unit)), unsigned(c.upperCase));
    }
}

TEST(UnicodeUtilities, PrintableBelow128FollowsTheCLocale) {
    IUnicodeUtilities* u = GetUnicodeUtilities();
    // Only 0x20 to 0x7E count as printable in this range. Another rule holds above it: the table
    // expects the control unit 0x0080 to be printable.
    for (uchar c = 0; c < 128; c++)
        EXPECT_EQ(u->isPrintable(c), c >= 0x20 && c <= 0x7E) << unsigned(c);
}

TEST(UnicodeUtilities, OneStaticInstance) {
    IUnicodeUtilities* u = GetUnicodeUtilities();
    EXPECT_EQ(GetUnicodeUtilities(), u);

    std::vector<IUnicodeUtilities*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes its own element and the vector keeps its size, so the writes need no
    // lock. The index is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < seen.size(); i++)
        threads.emplace_back([&seen, i] { seen[i] = GetUnicodeUtilities(); });
    // The elements may be read only after these joins.
    for (auto& t : threads)
        t.join();
    for (IUnicodeUtilities* p : seen)
        EXPECT_EQ(p, u);

    // Counted, but never destroyed by a release.
    uint32 count = u->retain();
    EXPECT_EQ(u->release(), count - 1);
    void* out = nullptr;
    // A successful query takes a reference, which raises the total from count - 1 to count. The
    // release that follows each one brings it back, so the same expected number serves every time.
    EXPECT_EQ(u->queryInterface(IUnicodeUtilities::iid, &out), kResultOk);
    EXPECT_EQ(out, u);
    EXPECT_EQ(u->release(), count - 1);
    EXPECT_EQ(u->queryInterface(IUnknown::iid, &out), kResultOk);
    EXPECT_EQ(out, static_cast<IUnknown*>(u));
    EXPECT_EQ(u->release(), count - 1);
    // The pointer of the previous query is still in out, so this shows that a refused query
    // overwrites it with null. It takes no reference, hence no release follows.
    EXPECT_EQ(u->queryInterface(IString::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(u->isAlpha(u'a'));
}

}  // namespace
