// Curved positions through ParamAccessor, the simple curves, roundToNearest, and the meter
// animator driven by the signal handler's manual clock.
#include "quorix/params/curvedvalue.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parameters.h"

#include "params_test_support.h"
#include "quorix/autoptr.h"

#include <cmath>

using namespace Quorix;
using namespace Quorix::Test;

namespace curved_value_test {

// The last row is a double far beyond any integer type. It must come back unchanged, which rules
// out rounding by way of an integer cast.
TEST(RoundToNearest, HalvesGoAwayFromZero) {
    struct Case {
        double x;
        double expected;
    } cases[] = {{2.5, 3}, {-2.5, -3}, {-2.0, -2}, {2.49, 2}, {0.5, 1}, {-0.5, -1}, {1e300, 1e300}};
    for (const Case& c : cases)
        EXPECT_EQ(roundToNearest(c.x), c.expected) << c.x;
    // Comparing with 0.0 cannot tell the two zeros apart, since -0.0 == 0.0 holds. The sign bit is
    // therefore checked too; std::round would give a negative zero here.
    double zero = roundToNearest(-0.4);
    EXPECT_EQ(zero, 0.0);
    EXPECT_FALSE(std::signbit(zero));  // positive zero
}

// The concave curve squares, so 0.25 gives 0.0625. The convex one is its mirror image, 1 - (1 -
// x)², so 0.25 gives 1 - 0.5625 = 0.4375. Each row is also run backwards, as both directions must
// undo each other.
TEST(ParamCurve, ConcaveAndConvex) {
    auto concave = adopt(new ConcaveCurve);
    auto convex = adopt(new ConvexCurve);
    struct Case {
        double x;
        double concaveLinear;
        double convexLinear;
    } cases[] = {{0, 0, 0}, {0.5, 0.25, 0.75}, {1, 1, 1}, {0.25, 0.0625, 0.4375}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(concave->curveToLinear(c.x), c.concaveLinear);
        EXPECT_DOUBLE_EQ(concave->linearToCurve(c.concaveLinear), c.x);
        EXPECT_DOUBLE_EQ(convex->curveToLinear(c.x), c.convexLinear);
        EXPECT_DOUBLE_EQ(convex->linearToCurve(c.convexLinear), c.x);
    }
    // The third argument moves by the difference of the first two: 0.6 + (0.5 - 0.2) = 0.9. The
    // next two would reach 1.3 and -0.1 and are held at 1 and 0. The shape of the curve plays no
    // part in it.
    EXPECT_DOUBLE_EQ(concave->moveRelative(0.2, 0.5, 0.6), 0.9);
    EXPECT_EQ(concave->moveRelative(0.2, 0.9, 0.6), 1.0);
    EXPECT_EQ(concave->moveRelative(0.9, 0.2, 0.6), 0.0);
    EXPECT_EQ(concave->getName(), nullptr);
    EXPECT_STREQ(ConcaveCurve::metaClass.getParent()->getName(), "ParamCurve");
    auto curve = adopt(queryInterfaceOf<IParamCurve>(convex->asUnknown()));
    EXPECT_EQ(curve.get(), convex->asCurve());
    auto none = adopt(queryInterfaceOf<IParameter>(convex->asUnknown()));
    EXPECT_EQ(none.get(), nullptr);
}

// The curve is applied before the reversal: with both, 0.25 becomes sqrt(0.25) = 0.5 and then 1 -
// 0.5. In the other order it would be about 0.87. For bipolar parameters the distance from the
// centre is scaled to 0 to 1 first: 0.625 lies 0.125 away, doubled 0.25, curved 0.5, halved 0.25,
// so the position is 0.75.
TEST(ParamAccessor, CurvedPositions) {
    struct Case {
        uint32 flags;
        bool concave;
        double normalized;
        double curved;
    } cases[] = {
        {0, false, 0.3, 0.3},
        {ParamFlags::kBipolar, false, 0.1, 0.1},
        {ParamFlags::kBipolar, false, 0.8, 0.8},
        {ParamFlags::kBipolar | ParamFlags::kReverse, false, 0.25, 0.75},
        {ParamFlags::kReverse, false, 0.25, 0.75},
        {ParamFlags::kReverse, true, 0.25, 0.5},
        {0, true, 0.25, 0.5},
        {ParamFlags::kBipolar, true, 0.5 + 0.125, 0.5 + 0.25},  // the curve on the distance
        {ParamFlags::kBipolar, true, 0.5 - 0.125, 0.5 - 0.25},
        {ParamFlags::kBipolar | ParamFlags::kReverse, true, 0.5 - 0.125, 0.5 + 0.25},
        {ParamFlags::kBipolar, true, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        FloatParam parameter(0.0, 1.0, "p");
        auto curve = adopt(c.concave ? new ConcaveCurve : nullptr);
        if (curve.get())
            parameter.setCurve(curve->asCurve());
        parameter.setFlag(c.flags, true);
        ParamAccessor accessor(parameter.asParameter());
        EXPECT_DOUBLE_EQ(accessor.normalizedToCurved(c.normalized), c.curved)
            << c.flags << " " << c.normalized;
        EXPECT_DOUBLE_EQ(accessor.curvedToNormalized(c.curved), c.normalized) << c.flags << " " << c.curved;
    }

    // Without a parameter the position is the normalised value.
    ParamAccessor empty;
    EXPECT_EQ(empty.normalizedToCurved(0.3), 0.3);
    EXPECT_EQ(empty.curvedToNormalized(0.3), 0.3);
    // Setting a position without a parameter has to be harmless; there is nothing to check
    // afterwards except that the call returns.
    empty.setCurvedValue(0.5, true);

    RecordingController controller;
    FloatParam parameter(0.0, 100.0, "p");
    parameter.connect(controller.asController(), 1);
    parameter.setFlag(ParamFlags::kReverse, true);
    ParamAccessor accessor(parameter.asParameter());
    // Reversed, the position 0.25 stands for 0.75 of the range 0 to 100, which is 75. The second
    // argument decides whether the controller is told, so the log stays empty until the call with
    // true.
    accessor.setCurvedValue(0.25, false);
    EXPECT_EQ(parameter.getFloatValue(), 75.0);
    EXPECT_TRUE(controller.log.empty());
    accessor.setCurvedValue(1.0, true);
    EXPECT_EQ(parameter.getFloatValue(), 0.0);
    EXPECT_EQ(controller.log, Log{"changed p"});
}

//------------------------------------------------------------------------------------------
// MeterAnimator
//------------------------------------------------------------------------------------------

class MeterAnimatorTest : public testing::Test {
protected:
    // The clock starts at 10000, well away from 0, so that a time stamp still at 0 shows an
    // animator that has not been driven. The controller is connected to prove that the meter
    // leaves it alone.
    void SetUp() override {
        GetSignalHandler()->setTime(10000);
        animator.setLevelParameter(level->asParameter());
        level->connect(controller.asController(), 1);
    }
    // The signal handler is shared by all tests, so the manual clock must be given back or later
    // tests would run with time standing still.
    void TearDown() override { GetSignalHandler()->useSystemClock(); }

    int64 now() { return GetSignalHandler()->getTime(); }
    // Returning the new time lets a test move the clock and pass that same time to the animator in
    // one expression.
    int64 advance(int64 milliseconds) {
        GetSignalHandler()->advanceTime(milliseconds);
        return now();
    }
    double shown() const { return level->getFloatValue(); }

    RecordingController controller;
    AutoPtr<FloatParam> level = adopt(new FloatParam(0.0, 1.0, "level"));
    MeterAnimator animator;
};

TEST_F(MeterAnimatorTest, RisingLevelsShowAtOnceAndHold) {
    animator.setLevel(now(), 0.3f);
    EXPECT_EQ(animator.state, MeterAnimator::kRising);
    EXPECT_FLOAT_EQ(shown(), 0.3f);
    animator.setLevel(advance(10), 0.31f);  // within the tolerance
    EXPECT_EQ(animator.state, MeterAnimator::kHolding);
    EXPECT_FLOAT_EQ(shown(), 0.3f);
    // A level within the tolerance leaves the shown value at 0.3 but restarts the hold, so the 100
    // ms below count from here and not from the first level.
    EXPECT_EQ(animator.lastChange, now());
    animator.tick(advance(100));  // not more than 100 ms: still held
    EXPECT_EQ(animator.state, MeterAnimator::kHolding);
    animator.tick(advance(1));
    EXPECT_EQ(animator.state, MeterAnimator::kFalling);
    EXPECT_EQ(animator.fallTarget, 0.0);
    // The rate is in scale units per millisecond: the whole scale of 1.0 in 500 ms gives -0.002.
    EXPECT_DOUBLE_EQ(animator.rate, -0.002);
    EXPECT_FLOAT_EQ(shown(), 0.3f);  // the fall begins with the next tick
    // A level close to the top ends the running fall at once and is shown as exactly 1.0, not as
    // 0.995.
    animator.setLevel(advance(5), 0.995f);
    EXPECT_EQ(animator.state, MeterAnimator::kFull);
    EXPECT_EQ(shown(), 1.0);
    EXPECT_TRUE(controller.log.empty());  // the meter never tells the controller
}

TEST_F(MeterAnimatorTest, HoldingNearTheShownLevel) {
    animator.setLevel(now(), 0.49f);
    int64 t = advance(50);
    animator.setLevel(t, 0.5f);
    EXPECT_EQ(animator.state, MeterAnimator::kHolding);
    EXPECT_FLOAT_EQ(shown(), 0.49f);
    // The tick gets a time ahead of the clock, which shows that the animator goes by the time it
    // is handed. It lies 101 ms after the second level, just beyond the hold.
    animator.tick(t + 101);
    EXPECT_EQ(animator.state, MeterAnimator::kFalling);
    EXPECT_EQ(animator.fallTarget, 0.0);
}

TEST_F(MeterAnimatorTest, FallsOverTheWholeScaleInHalfASecond) {
    animator.setLevel(now(), 1.f);
    int64 start = now();
    animator.tick(advance(101));
    ASSERT_EQ(animator.state, MeterAnimator::kFalling);
    int64 fallStart = now();
    double previous = shown();
    // Each tick of 20 ms lowers the level by 0.04, so 25 ticks reach 0. The limit of 2000 ms ends
    // the loop if the meter fails to come to rest, and the tolerance of 20 below is one tick.
    while (animator.state == MeterAnimator::kFalling && now() - start < 2000) {
        animator.tick(advance(20));
        EXPECT_LE(shown(), previous);
        previous = shown();
    }
    EXPECT_EQ(animator.state, MeterAnimator::kAtRest);
    EXPECT_EQ(shown(), 0.0);
    EXPECT_NEAR(double(now() - fallStart), 500.0, 20.0);
    animator.tick(advance(200));  // at rest: nothing moves
    EXPECT_EQ(animator.state, MeterAnimator::kAtRest);
}

TEST_F(MeterAnimatorTest, LowerLevelsFallToTheirTarget) {
    animator.setLevel(now(), 0.8f);
    // A lower level starts the fall immediately, without a hold. The first step is measured from
    // the 0.8 set 10 ms earlier, so the next tick covers 60 ms.
    animator.setLevel(advance(10), 0.5f);
    EXPECT_EQ(animator.state, MeterAnimator::kFalling);
    EXPECT_FLOAT_EQ(float(animator.fallTarget), 0.5f);
    animator.tick(advance(50));  // 60 ms since the last step: 0.8 - 0.12
    EXPECT_NEAR(shown(), 0.68, 1e-6);
    EXPECT_EQ(animator.state, MeterAnimator::kFalling);
    // 150 ms would take off 0.3 and lead from 0.68 to 0.38. The step is cut at the target of 0.5,
    // and the meter holds there before falling further.
    animator.tick(advance(150));  // a long step past the target ends the fall there
    EXPECT_FLOAT_EQ(float(shown()), 0.5f);
    EXPECT_EQ(animator.state, MeterAnimator::kHolding);

    // Below 0.01: at rest the level is set directly, otherwise the meter falls to 0.
    animator.setLevel(advance(10), 0.005f);
    EXPECT_EQ(animator.state, MeterAnimator::kFalling);
    EXPECT_EQ(animator.fallTarget, 0.0);
    MeterAnimator resting;
    auto other = adopt(new FloatParam(0.0, 1.0, "other"));
    resting.setLevelParameter(other->asParameter());
    resting.setLevel(now(), 0.005f);
    EXPECT_EQ(resting.state, MeterAnimator::kAtRest);
    EXPECT_FLOAT_EQ(float(other->getFloatValue()), 0.005f);
}

TEST_F(MeterAnimatorTest, PeaksHoldForThreeSeconds) {
    auto peak = adopt(new FloatParam(0.0, 1.0, "peak"));
    animator.setPeakParameter(peak->asParameter());
    // One reference is the test's and one the animator's, which therefore keeps its parameters
    // alive while it uses them.
    EXPECT_EQ(peak->getRetainCount(), 2u);
    int64 set = now();
    animator.setLevel(set, 0.8f);
    EXPECT_FLOAT_EQ(float(peak->getFloatValue()), 0.8f);
    EXPECT_EQ(animator.peakTime, set);
    animator.setLevel(advance(10), 0.3f);
    EXPECT_FLOAT_EQ(float(peak->getFloatValue()), 0.8f);
    while (now() - set <= 3000) {
        animator.tick(advance(20));
        // The limit is asked again because the tick just made may have crossed it. The ticks fall
        // at 30, 50 and so on up to 2990 and 3010 ms, and the last of them releases the peak to
        // the level then shown.
        if (now() - set <= 3000) {
            EXPECT_FLOAT_EQ(float(peak->getFloatValue()), 0.8f) << now() - set;
        }
    }
    EXPECT_FLOAT_EQ(float(peak->getFloatValue()), float(shown()));
    EXPECT_EQ(animator.peakTime, now());
}

TEST_F(MeterAnimatorTest, PassiveAnimatorsOnlyHoldPeaks) {
    auto peak = adopt(new FloatParam(0.0, 1.0, "peak"));
    animator.setPeakParameter(peak->asParameter());
    // In this state the animator leaves the level parameter to its owner and follows the peak
    // alone. When the peak expires it drops to the shown 0.4 and not to the 0.2 last passed in.
    animator.state = MeterAnimator::kPassive;
    level->setValue(Variant(0.4), false);
    animator.setLevel(now(), 0.9f);
    EXPECT_EQ(shown(), 0.4);  // the level is the owner's
    EXPECT_FLOAT_EQ(float(peak->getFloatValue()), 0.9f);
    animator.setLevel(advance(10), 0.2f);
    EXPECT_FLOAT_EQ(float(peak->getFloatValue()), 0.9f);
    animator.tick(advance(3001));
    EXPECT_EQ(animator.state, MeterAnimator::kPassive);
    EXPECT_FLOAT_EQ(float(peak->getFloatValue()), 0.4f);  // the shown level
}

TEST_F(MeterAnimatorTest, CurvedMetersAndMissingParameters) {
    auto curve = adopt(new ConcaveCurve);
    level->setCurve(curve->asCurve());
    animator.setLevel(now(), 0.5f);  // a curved position
    // The animator takes its input as a position on the curve and stores the value behind it: 0.5
    // squared is 0.25.
    EXPECT_DOUBLE_EQ(shown(), 0.25);

    MeterAnimator empty;
    empty.setLevel(now(), 0.5f);
    empty.tick(advance(500));
    EXPECT_EQ(empty.state, MeterAnimator::kAtRest);
    // Without a level parameter both calls return without recording anything, so the time stamp is
    // still at its initial 0.
    EXPECT_EQ(empty.lastChange, 0);

    animator.setLevelParameter(nullptr);
    // Passing null lets go of the animator's reference, leaving the one held by the fixture.
    EXPECT_EQ(level->getRetainCount(), 1u);
}

}  // namespace curved_value_test
