// Curve shapes of envelope bend points: every shape from (0, 0) to (1, 1) and between, bends at
// their limits, and the scaled curve that maps a span onto a shape.
#include "quorix/music/bendcurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Quorix;

namespace {

TEST(BendCurveTest, EveryShapeRunsFromZeroToOneForEveryBend) {
    const uint32 types[] = {BendCurveType::kLinear, BendCurveType::kLogarithmic, BendCurveType::kExponential,
                            BendCurveType::kCubic, BendCurveType::kSCurve, 99};
    // The limits: no bend, tiny bends, the point where the logarithm can no longer be formed
    // (p0 = 0 at -1/12), and bends whose exponential leaves the doubles.
    const double bends[] = {0.0, 1e-300, -1e-300, 1e-9, 0.25, 0.5, 1.0, -0.25, -1.0 / 12.0, -0.5, -1.0,
                            -1e6, 2.0, 100.0, 1000.0, -1000.0, 1e300};
    for (const uint32 type : types)
        for (const double bend : bends) {
            SCOPED_TRACE(::testing::Message() << "type " << type << " bend " << bend);
            const auto curve = createBendCurve(type, bend);
            ASSERT_NE(curve, nullptr);
            EXPECT_NEAR(curve->getValue(0.0), 0.0, 1e-9);
            EXPECT_NEAR(curve->getValue(1.0), 1.0, 1e-9);
            for (double x = 0.0; x <= 1.0; x += 1.0 / 64.0) {
                const double y = curve->getValue(x);
                EXPECT_TRUE(std::isfinite(y)) << x;
                if (type != BendCurveType::kCubic) {  // a cubic of a large bend overshoots
                    EXPECT_GE(y, -1e-9) << x;
                    EXPECT_LE(y, 1.0 + 1e-9) << x;
                }
            }
        }
}

TEST(BendCurveTest, ValuesBetween) {
    struct Case {
        const char* name;
        uint32 type;
        double bend;
        double x;
        double y;
    } cases[] = {
        {"no bend is the straight line", BendCurveType::kExponential, 0.0, 0.3, 0.3},
        {"exponential", BendCurveType::kExponential, 1.0, 0.5, 1.0 / (std::exp(0.5) + 1.0)},
        {"exponential, bent the other way", BendCurveType::kExponential, -1.0, 0.5, std::exp(0.5) / (std::exp(0.5) + 1.0)},
        {"large bend: a step at the end", BendCurveType::kExponential, 1000.0, 0.9, 0.0},
        {"logarithmic at bend 0", BendCurveType::kLogarithmic, 0.0, 0.5, 0.05 * std::log1p(0.5 * std::expm1(20.0))},
        {"logarithmic below its limit is the line", BendCurveType::kLogarithmic, -0.5, 0.4, 0.4},
        {"logarithmic at its limit is the line", BendCurveType::kLogarithmic, -1.0 / 12.0, 0.4, 0.4},
        {"cubic", BendCurveType::kCubic, 0.5, 0.5, 0.5 * 0.125 + 0.5 * 0.5},
        {"logarithmic just above its limit: nearly a step", BendCurveType::kLogarithmic, -1.0 / 12.0 + 1e-6, 0.4,
         1.0 + ((-1.0 / 12.0 + 1e-6) * 0.6 + 0.05) * std::log(0.4)},
        {"S curve at its middle", BendCurveType::kSCurve, 3.0, 0.5, 0.5},
        {"S curve, first half", BendCurveType::kSCurve, 1.0, 0.25, 0.5 / (std::exp(0.5) + 1.0)},
        {"S curve, second half", BendCurveType::kSCurve, 1.0, 0.75, 1.0 - 0.5 / (std::exp(0.5) + 1.0)},
        {"unknown type is the line", 17, 5.0, 0.7, 0.7},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(createBendCurve(c.type, c.bend)->getValue(c.x), c.y, 1e-12) << c.name;
}

TEST(BendCurveTest, ExponentialCoefficients) {
    ExponentialCurve fresh;  // before its coefficients are made: e^x
    EXPECT_DOUBLE_EQ(fresh.getValue(1.0), std::exp(1.0));
    ExponentialCurve curve;
    curve.b = 2.0;
    curve.updateCoefficients();
    EXPECT_DOUBLE_EQ(curve.a, 1.0 / std::expm1(2.0));
    EXPECT_DOUBLE_EQ(curve.c, -curve.a);
    EXPECT_NEAR(curve.getValue(0.5), curve.a * std::exp(1.0) + curve.c, 1e-15);
}

TEST(BendCurveTest, ScaledCurveMapsASpan) {
    // Quarter 4 to 8 onto a rising exponential, the result from 60 to 120.
    ScaledCurve scaled(createBendCurve(BendCurveType::kExponential, 1.0), 4.0, 60.0, 4.0, 60.0);
    EXPECT_DOUBLE_EQ(scaled.getValue(4.0), 60.0);
    EXPECT_NEAR(scaled.getValue(8.0), 120.0, 1e-12);
    EXPECT_NEAR(scaled.getValue(6.0), 60.0 + 60.0 / (std::exp(0.5) + 1.0), 1e-12);
    // A span of no width reads the inner curve at 0.
    ScaledCurve empty(createBendCurve(BendCurveType::kLinear, 0.0), 4.0, 10.0, 0.0, 2.0);
    EXPECT_DOUBLE_EQ(empty.getValue(100.0), 10.0);
}

}  // namespace
