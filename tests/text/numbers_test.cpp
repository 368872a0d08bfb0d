// The shared number helpers: hexadecimal digits and conversions to integers that saturate.
#include "quorix/hexdigit.h"
#include "quorix/saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Quorix;

namespace {

// Checks the hexadecimal digit lookup against plain range comparisons, and the saturating
// conversions against values at and around the limits of their target types. Doubles go through
// both the generic cast and the truncating helpers, which must give the same results, while
// integers cover narrowing and changes of signedness.
TEST(HexDigitTest, EveryCharacterHasItsValue) {
    for (int32 c = -1; c < 0x10000; c++) {
        int32 expected = -1;
        if (c >= '0' && c <= '9')
            expected = c - '0';
        else if (c >= 'a' && c <= 'f')
            expected = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            expected = c - 'A' + 10;
        // Stops at the first wrong character instead of reporting up to 65537 failures.
        ASSERT_EQ(hexDigitValue(c), expected) << c;
    }
    // Signed 8-bit characters beyond ASCII are no digits.
    EXPECT_EQ(hexDigitValue(char(0xC3)), -1);
    EXPECT_EQ(hexDigitValue(char16_t(0xFF10)), -1) << "a full-width digit";
}

TEST(SaturateTest, DoublesCutTowardZeroAndStopAtTheEnds) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // One input with its expected result per width, as each type saturates on its own: 2^31 fits
    // int64 but stops at INT32_MAX and INT16_MAX. INT64_MAX has no exact double; the neighbours
    // are 2^63, which must saturate, and 2^63 - 1024, which must convert exactly.
    struct Case {
        const char* name;
        double value;
        int64 wide;
        int32 narrow;
        int16 small;
    } const cases[] = {
        {"zero", 0.0, 0, 0, 0},
        {"minus zero", -0.0, 0, 0, 0},
        {"2.9", 2.9, 2, 2, 2},
        {"-2.9", -2.9, -2, -2, -2},
        {"NaN", kNaN, 0, 0, 0},
        {"-NaN", -kNaN, 0, 0, 0},
        {"infinity", kInfinity, INT64_MAX, INT32_MAX, INT16_MAX},
        {"-infinity", -kInfinity, INT64_MIN, INT32_MIN, INT16_MIN},
        {"2^63", 9223372036854775808.0, INT64_MAX, INT32_MAX, INT16_MAX},
        {"-2^63", -9223372036854775808.0, INT64_MIN, INT32_MIN, INT16_MIN},
        {"largest below 2^63", 9223372036854774784.0, 9223372036854774784, INT32_MAX, INT16_MAX},
        {"2^31", 2147483648.0, 2147483648, INT32_MAX, INT16_MAX},
        {"2^31 - 0.5", 2147483647.5, 2147483647, INT32_MAX, INT16_MAX},
        {"-2^31 - 0.5", -2147483648.5, -2147483648, INT32_MIN, INT16_MIN},
        {"-2^31 - 1", -2147483649.0, -2147483649, INT32_MIN, INT16_MIN},
        {"32767.9", 32767.9, 32767, 32767, 32767},
        {"-32768.9", -32768.9, -32768, -32768, -32768},
        {"1e300", 1e300, INT64_MAX, INT32_MAX, INT16_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(saturateCast<int64>(c.value), c.wide);
        EXPECT_EQ(truncateToInt64(c.value), c.wide);
        EXPECT_EQ(saturateCast<int32>(c.value), c.narrow);
        EXPECT_EQ(truncateToInt32(c.value), c.narrow);
        EXPECT_EQ(saturateCast<int16>(c.value), c.small);
        // Converting a double beyond float's range is undefined, so 1e300 and the infinities are
        // kept out.
        if (!std::isnan(c.value) && std::fabs(c.value) < 3.4e38) {
            // Compared with the widened float, not c.narrow, since rounding to float can change
            // the value: 2147483647.5 becomes 2^31.
            EXPECT_EQ(saturateCast<int32>(float(c.value)), saturateCast<int32>(double(float(c.value))));
        }
    }
    static_assert(truncateToInt32(-1e10) == INT32_MIN, "usable in constant expressions");
}

TEST(SaturateTest, IntegersStopAtTheEnds) {
    // Widened before adding, because INT32_MAX + 1 would overflow in int.
    EXPECT_EQ(saturateCast<int32>(int64(INT32_MAX) + 1), INT32_MAX);
    EXPECT_EQ(saturateCast<int32>(int64(INT32_MIN) - 1), INT32_MIN);
    EXPECT_EQ(saturateCast<int32>(int64(-5)), -5);
    // Read as signed, this value would be -1 and pass for a small number.
    EXPECT_EQ(saturateCast<int32>(UINT64_MAX), INT32_MAX);
    EXPECT_EQ(saturateCast<int64>(UINT64_MAX), INT64_MAX);
    EXPECT_EQ(saturateCast<int64>(uint64(INT64_MAX)), INT64_MAX);
    EXPECT_EQ(saturateCast<int8>(200), 127);
    EXPECT_EQ(saturateCast<int8>(-200), -128);
    EXPECT_EQ(saturateCast<int8>(uint32(5)), 5);
}

}  // namespace
