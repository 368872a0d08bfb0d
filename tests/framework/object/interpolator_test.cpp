/*
 * Checks the curves that map a normalized position from 0 to 1 to a value in a range and back.
 * Each table row creates a curve by kind name, sets its range and scale, and runs one direction,
 * so a row stands on its own. The point curve is built directly from a table of points and keeps
 * the range given at construction. The final test covers the lookup behind createCurve, including
 * names that must give no curve.
 */
#include "quorix/object/interpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace Quorix;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One mapping of one curve: direction true for normalizedToValue.
struct Mapping {
    // toValue picks the direction, and with it the meaning of argument: a normalized position when
    // true, a value from the range when false.
    float min, max, scale;
    bool toValue;
    float argument;
    float expected;
};

void checkMappings(const char* kind, std::initializer_list<Mapping> rows) {
    for (const Mapping& row : rows) {
        std::unique_ptr<Interpolator> curve(createCurve(kind));
        ASSERT_NE(curve, nullptr) << kind;
        curve->setRange(row.min, row.max, row.scale);
        float result =
            row.toValue ? curve->normalizedToValue(row.argument) : curve->valueToNormalized(row.argument);
        // The tolerance grows with the expected value, since float precision is relative: about
        // 0.006 at 632. The small constant keeps it above zero when 0 is expected.
        EXPECT_NEAR(result, row.expected, std::fabs(row.expected) * 1e-5f + 1e-6f)
            << kind << " [" << row.min << ", " << row.max << "] " << (row.toValue ? "x = " : "v = ")
            << row.argument;
    }
}

}  // namespace

TEST(InterpolatorTest, BaseMapsArgumentsToThemselves) {
    Interpolator curve;
    EXPECT_EQ(curve.getMin(), 0.f);
    EXPECT_EQ(curve.getMax(), 1.f);
    EXPECT_EQ(curve.getScale(), 1.f);
    EXPECT_EQ(curve.getName(), nullptr);
    curve.setRange(2.f, 8.f, 3.f);
    EXPECT_EQ(curve.getMin(), 2.f);
    EXPECT_EQ(curve.getMax(), 8.f);
    EXPECT_EQ(curve.getScale(), 3.f);
    // The base class stores the range but does not apply it. Even -3, outside 2 to 8, comes back
    // unchanged.
    EXPECT_EQ(curve.normalizedToValue(5.5f), 5.5f);
    EXPECT_EQ(curve.valueToNormalized(-3.f), -3.f);
}

TEST(InterpolatorTest, Linear) {
    // Position 0.25 in 10 to 20 gives 10 + 0.25 * 10 = 12.5, and arguments outside the range are
    // limited to its ends. When max is not above min the result is a plain 0, even where 0 lies
    // outside the range.
    checkMappings("linear", {
                                {10, 20, 1, true, 0.f, 10.f},
                                {10, 20, 1, true, 0.25f, 12.5f},
                                {10, 20, 1, true, 1.5f, 20.f},
                                {10, 20, 1, true, -1.f, 10.f},
                                {10, 20, 1, false, 15.f, 0.5f},
                                {10, 20, 1, false, 5.f, 0.f},
                                {10, 20, 1, false, 25.f, 1.f},
                                {20, 10, 1, true, 0.5f, 0.f},  // inverted range
                                {5, 5, 1, false, 5.f, 0.f},    // empty range
                            });
}

TEST(InterpolatorTest, LinearReverse) {
    // Runs from max down to min: 0.25 gives 1 - 0.25 = 0.75. Limits are swapped accordingly, so a
    // position above 1 gives the minimum and a value below the minimum gives position 1.
    checkMappings("linrev", {
                                {0, 1, 1, true, 0.25f, 0.75f},
                                {0, 1, 1, true, 2.f, 0.f},
                                {0, 1, 1, false, -1.f, 1.f},
                                {0, 1, 1, false, 0.25f, 0.75f},
                                {0, 1, 1, false, 3.f, 0.f},
                                {-10, 10, 1, true, 0.f, 10.f},
                                {1, 0, 1, true, 0.5f, 0.f},
                            });
}

TEST(InterpolatorTest, Log) {
    // Equal steps multiply the value by equal factors: min * (max / min)^x, so the middle of 20 to
    // 20000 is 20 * sqrt(1000) = 632.4555. This needs a minimum above zero, and other ranges give
    // 0 in both directions.
    checkMappings("log", {
                             {20, 20000, 1, true, 0.5f, 632.4555f},
                             {20, 20000, 1, true, 0.f, 20.f},
                             {20, 20000, 1, true, 1.f, 20000.f},
                             {20, 20000, 1, true, 7.f, 20000.f},
                             {20, 20000, 1, false, 632.4555f, 0.5f},
                             {20, 20000, 1, false, 1.f, 0.f},
                             {20, 20000, 1, false, 1e9f, 1.f},
                             {0, 20000, 1, true, 0.5f, 0.f},  // a range from 0 maps everything to 0
                             {0, 20000, 1, false, 100.f, 0.f},
                             {-1, 1, 1, true, 0.5f, 0.f},
                         });
}

TEST(InterpolatorTest, Zoom) {
    // With scale 2 the position 0.25 maps to its square root, 0.5, and the way back squares it.
    // Scale 1 leaves the position as it is. Values beyond the range are limited, and an empty
    // range gives 0.
    checkMappings("zoom", {
                              {0, 1, 2, true, 0.25f, 0.5f},
                              {0, 1, 2, false, 0.5f, 0.25f},
                              {0, 1, 1, true, 0.25f, 0.25f},
                              {0, 10, 2, true, 1.f, 10.f},
                              {0, 10, 2, false, 20.f, 1.f},
                              {0, 10, 2, false, -5.f, 0.f},
                              {3, 3, 2, true, 0.5f, 0.f},
                          });
}

TEST(InterpolatorTest, PointCurveFollowsItsTable) {
    // Pairs of position and value, both ascending. Between two points the curve is a straight
    // line: -50 lies halfway from -60 to -40, so its position is halfway from 0.04 to 0.16, which
    // is 0.1.
    static const float meter[] = {0.f, -144.f, 0.04f, -60.f, 0.16f, -40.f, 0.52f, -10.f, 1.f, 10.f};
    // The 5 counts points, not floats; the array holds ten numbers.
    PointCurve curve(meter, 5, -144.f, 10.f);
    struct Row {
        bool toValue;
        float argument;
        float expected;
    };
    const Row rows[] = {
        {false, -50.f, 0.1f},  {true, 0.1f, -50.f},  {true, 0.f, -144.f},  {true, 1.f, 10.f},
        {true, 2.f, 10.f},     {true, -1.f, -144.f}, {false, -200.f, 0.f}, {false, 50.f, 1.f},
        {false, -10.f, 0.52f}, {true, 0.76f, 0.f},
    };
    for (const Row& row : rows) {
        float result =
            row.toValue ? curve.normalizedToValue(row.argument) : curve.valueToNormalized(row.argument);
        EXPECT_NEAR(result, row.expected, 1e-4f) << (row.toValue ? "x = " : "v = ") << row.argument;
    }
    // setRange changes nothing.
    curve.setRange(0.f, 1.f, 2.f);
    EXPECT_EQ(curve.getMin(), -144.f);
    EXPECT_EQ(curve.getMax(), 10.f);
}

TEST(InterpolatorTest, PointCurveWithTooFewPoints) {
    static const float one[] = {0.5f, 3.f};
    // One point gives no segment to interpolate on, so its contents are ignored: positions map to
    // the maximum and values to 1.
    PointCurve single(one, 1, 0.f, 5.f);
    EXPECT_EQ(single.normalizedToValue(0.2f), 5.f);
    EXPECT_EQ(single.valueToNormalized(2.f), 1.f);
    // A null table is treated the same way although the count says 3, so the pointer has to be
    // checked before the count is used.
    PointCurve none(nullptr, 3, 0.f, 5.f);
    EXPECT_EQ(none.normalizedToValue(0.2f), 5.f);
    EXPECT_EQ(none.valueToNormalized(2.f), 1.f);
    // With the bounds reversed the position still maps to the max argument, now 0, but the value
    // maps to 0 instead of 1.
    PointCurve inverted(one, 1, 5.f, 0.f);
    EXPECT_EQ(inverted.normalizedToValue(0.2f), 0.f);
    EXPECT_EQ(inverted.valueToNormalized(2.f), 0.f);
}

TEST(InterpolatorTest, NaNArgumentsStayInsideTheRange) {
    for (const char* kind : {"linear", "linrev", "zoom"}) {
        std::unique_ptr<Interpolator> curve(createCurve(kind));
        curve->setRange(0.f, 10.f, 1.f);
        float value = curve->normalizedToValue(kNaN);
        // Both outcomes are accepted, NaN passed through or a number inside the range. The isnan
        // test is needed because comparisons with NaN are false.
        EXPECT_TRUE(std::isnan(value) || (value >= 0.f && value <= 10.f)) << kind;
    }
}

TEST(CurveTableTest, BuiltInKindsByName) {
    // The built-in kinds lead the table, in this order.
    const Vector<CurveFunction>& table = getCurveFunctions();
    const char* order[] = {"linear", "linrev", "log", "zoom"};
    // Further kinds may follow the first four, so the count is a lower bound. It also guards the
    // indexing below.
    ASSERT_GE(table.count(), 4);
    for (int32 i = 0; i < 4; i++)
        EXPECT_STREQ(table[i].name, order[i]) << i;

    std::unique_ptr<Interpolator> log(createCurve("log"));
    ASSERT_NE(log, nullptr);
    EXPECT_NE(dynamic_cast<LogInterpolator*>(log.get()), nullptr);
    EXPECT_STREQ(log->getName(), "log");
    // Compares the addresses, so a curve that kept a copy of its name would fail here.
    EXPECT_EQ(log->getName(), table[2].name);  // the table's own text
    // The lookup is case-sensitive, and an empty or null name gives null instead of a default
    // curve.
    EXPECT_EQ(createCurve("Linear"), nullptr);
    EXPECT_EQ(createCurve(""), nullptr);
    EXPECT_EQ(createCurve(nullptr), nullptr);
}
