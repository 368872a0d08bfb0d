// Parameter curves by name, the value curve kinds of the parameters library, the fader curve
// with its gain scale and marks, and the fader marks.
#include "quorix/params/paramcurve.h"
#include "quorix/object/startup.h"

#include "params_test_support.h"
#include "quorix/autoptr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

using namespace Quorix;
using namespace Quorix::Test;

namespace param_curve_test {

Object* objectOf(IParamCurve* curve) {
    return nativeObjectCast(curve);
}

// Tells whether the curve offers an interface. A successful query hands out a reference, which is
// released at once, so asking leaves the curve's count as it was.
bool answers(IParamCurve* curve, const UID& iid) {
    void* out = nullptr;
    if (curve->queryInterface(iid, &out) != kResultOk)
        return false;
    static_cast<IUnknown*>(out)->release();
    return true;
}

// Makes a value curve by the free function createCurve, which returns a plain object that the
// caller deletes. ParamCurve::createCurve, used further down, returns a counted interface instead
// and needs adopt.
std::unique_ptr<Interpolator> kind(const char* name) {
    return std::unique_ptr<Interpolator>(createCurve(name));
}

TEST(CurveKinds, RegisterBehindTheBuiltInOnes) {
    const char* order[] = {"linear",   "linrev", "log",       "zoom",      "skew",       "exp",       "ratio",
                           "bilinear", "fader",  "fadergain", "gaterange", "fadercurve", "metercurve"};
    const Vector<CurveFunction>& table = getCurveFunctions();
    // This must stop the test when it fails: the loop runs to the table's own count, and a longer
    // table would read past the expected names.
    ASSERT_EQ(table.count(), int32(std::size(order)));
    for (int32 i = 0; i < table.count(); i++)
        EXPECT_STREQ(table[i].name, order[i]) << i;
    EXPECT_EQ(kind("skew")->getName(), std::string("skew"));
}

TEST(CurveKinds, Mappings) {
    // Each row is checked in both directions, position to value and back. For "bilinear" from 0 to
    // 10 with mid 8, position 0.5 is the knee at 8. Position 0.25 lies halfway up the lower line
    // and gives 4, while 0.75 lies halfway between 8 and 10 and gives 9.
    struct Case {
        const char* kind;
        // When false, the curve keeps the range it was made with and the three numbers that follow
        // are not used.
        bool setRange;
        float min, max, mid;
        float position;
        float value;
    } cases[] = {
        {"skew", true, 0.1f, 10.f, 1.f, 0.5f, 1.f},
        {"skew", false, 0, 0, 0, 0.5f, 1.f},  // made with 0.1 .. 10, mid 1
        {"fadergain", true, 0.1f, 10.f, 1.f, 0.f, 0.1f},
        {"exp", false, 0, 0, 0, 1.f, 1.f},
        {"exp", true, 0.f, 1.f, 0.25f, 0.5f, 0.25f},
        {"exp", true, 0.f, 4.f, 1.f, 0.5f, 1.f},
        {"ratio", false, 0, 0, 0, 1.f, 20.f},
        {"ratio", false, 0, 0, 0, 0.f, 1.f},
        {"ratio", true, 2.f, 10.f, 1.f, 0.f, 2.f},
        {"bilinear", false, 0, 0, 0, 0.3f, 0.3f},  // the identity until the first range
        {"bilinear", true, 0.f, 10.f, 8.f, 0.5f, 8.f},
        {"bilinear", true, 0.f, 10.f, 8.f, 0.25f, 4.f},
        {"bilinear", true, 0.f, 10.f, 8.f, 0.75f, 9.f},
        {"fader", false, 0, 0, 0, 0.f, -84.f},
        {"fader", false, 0, 0, 0, 0.47f, -10.f},
        {"fader", true, -96.f, 10.f, 1.f, 0.f, -96.f},
        {"fader", true, -90.f, 10.f, 1.f, 0.f, -84.f},  // another range keeps the table
        {"gaterange", false, 0, 0, 0, 0.5f, -21.f},
        {"gaterange", true, 0.f, 10.f, 1.f, 1.f, 0.f},       // the range stays
        {"fadercurve", false, 0, 0, 0, 0.52f, 0.31622776f},  // -10 dB as a gain
        {"metercurve", false, 0, 0, 0, 1.f, 3.1622777f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.position));
        // A fresh curve for each row, so that a range set by one case can't carry over into the
        // next.
        std::unique_ptr<Interpolator> curve = kind(c.kind);
        ASSERT_NE(curve, nullptr);
        if (c.setRange)
            curve->setRange(c.min, c.max, c.mid);
        // The tolerance grows with the value, because the curves work in single precision. The
        // small constant keeps it above zero when the expected value is 0.
        EXPECT_NEAR(curve->normalizedToValue(c.position), c.value, std::fabs(c.value) * 1e-5 + 1e-6);
        EXPECT_NEAR(curve->valueToNormalized(c.value), c.position, 1e-5);
    }

    // "exp" keeps its coefficients for a mid in the middle of the range.
    std::unique_ptr<Interpolator> exp = kind("exp");
    exp->setRange(0.f, 1.f, 0.5f);
    // The right side is 0.0125 * 8 = 0.1, not the mid of 0.5. A mid in the exact centre asks for a
    // straight line, which the exponential form can't give, so the earlier coefficients stay in
    // force.
    EXPECT_FLOAT_EQ(exp->normalizedToValue(0.5f), 0.0125f * 9.f - 0.0125f);
    // The fader table switches back with the -84 dB range.
    std::unique_ptr<Interpolator> fader = kind("fader");
    fader->setRange(-96.f, 10.f, 1.f);
    fader->setRange(-84.f, 10.f, 1.f);
    EXPECT_EQ(fader->normalizedToValue(0.f), -84.f);
    // Below -144 dB the gain tables answer the position of -144 dB.
    EXPECT_EQ(kind("fadercurve")->valueToNormalized(0.f), 0.f);
    // The position 0 stands for -144 dB and not for silence, so the gain is 10^(-144/20), about
    // 6.3e-8, and not 0.
    EXPECT_FLOAT_EQ(kind("fadercurve")->normalizedToValue(0.f), 6.309573e-8f);
}

TEST(CurveKinds, EmptyRangesGiveZero) {
    for (const char* name : {"skew", "exp", "ratio", "bilinear"}) {
        std::unique_ptr<Interpolator> curve = kind(name);
        // Lower and upper limit are equal here, and reversed in the second call below. Both leave
        // no width to divide by, so the curves answer 0 in place of a quotient.
        curve->setRange(5.f, 5.f, 5.f);
        EXPECT_EQ(curve->normalizedToValue(0.5f), 0.f) << name;
        EXPECT_EQ(curve->valueToNormalized(5.f), 0.f) << name;
        curve->setRange(5.f, 1.f, 2.f);
        EXPECT_EQ(curve->normalizedToValue(0.5f), 0.f) << name;
    }
    // A mid outside the range: the skew stays linear, the flat upper line stands at the knee.
    std::unique_ptr<Interpolator> skew = kind("skew");
    skew->setRange(0.f, 10.f, 20.f);
    EXPECT_FLOAT_EQ(skew->normalizedToValue(0.5f), 5.f);
    std::unique_ptr<Interpolator> bilinear = kind("bilinear");
    bilinear->setRange(0.f, 10.f, 10.f);
    // With mid equal to the maximum the upper line runs flat from 10 to 10. Solving it for the
    // position would divide 0 by 0, so the value belongs to the knee at 0.5.
    EXPECT_EQ(bilinear->valueToNormalized(10.f), 0.5f);
    EXPECT_FALSE(std::isnan(bilinear->valueToNormalized(10.f)));
}

TEST(ParamCurve, CreatedByName) {
    // A name that the curve registry does not hold is a value curve kind.
    auto skew = adopt(ParamCurve::createCurve("skew"));
    ASSERT_NE(skew.get(), nullptr);
    EXPECT_STREQ(skew->getName(), "skew");
    EXPECT_TRUE(objectOf(skew.get())->isClass(&InterpolatorCurve::metaClass));
    EXPECT_FALSE(answers(skew.get(), IScaleMarks::iid));

    // The initializers fill the curve registry. The fader curves must be created after this,
    // because the registry supplies their marks and gain scale.
    ASSERT_TRUE(runInitializers());
    auto faderCurve = adopt(ParamCurve::createCurve("fadercurve"));
    ASSERT_NE(faderCurve.get(), nullptr);
    // The object reports the class record of ParamCurve and has no name, so a caller can't
    // recognise this curve by class or name and has to ask for its interfaces.
    EXPECT_EQ(objectOf(faderCurve.get())->getClass(), &ParamCurve::metaClass);
    EXPECT_EQ(faderCurve->getName(), nullptr);
    EXPECT_TRUE(answers(faderCurve.get(), IGainScale::iid));
    EXPECT_TRUE(answers(faderCurve.get(), IScaleMarks::iid));

    // The meter curve goes the same way as "skew": it comes back as a plain interpolator curve,
    // with a name but without marks or a gain scale.
    auto meter = adopt(ParamCurve::createCurve("metercurve"));
    ASSERT_NE(meter.get(), nullptr);
    EXPECT_STREQ(meter->getName(), "metercurve");
    EXPECT_TRUE(objectOf(meter.get())->isClass(&InterpolatorCurve::metaClass));
    EXPECT_FALSE(answers(meter.get(), IScaleMarks::iid));
    EXPECT_FALSE(answers(meter.get(), IGainScale::iid));

    for (const char* name : {"fader", "fadergain"}) {
        auto curve = adopt(ParamCurve::createCurve(name));
        ASSERT_NE(curve.get(), nullptr);
        EXPECT_STREQ(curve->getName(), name);
        EXPECT_TRUE(objectOf(curve.get())->isClass(&InterpolatorCurve::metaClass));
        EXPECT_TRUE(answers(curve.get(), IScaleMarks::iid));
        EXPECT_FALSE(answers(curve.get(), IGainScale::iid));
    }

    // The lookup is case sensitive and an unknown name gives null, so the caller has to check the
    // result.
    for (const char* name : {"Fader", "", "nothing", "FaderCurve"})
        EXPECT_EQ(ParamCurve::createCurve(name), nullptr) << name;
    EXPECT_EQ(ParamCurve::createCurve(CString()), nullptr);
    int32 registered = ParamCurve::getRegistry().count();
    EXPECT_EQ(registered, 3);
    terminate();
    ASSERT_TRUE(runInitializers());  // a second start registers nothing twice
    // The count after terminate and a new start must match the first one; a start that appended
    // again would make it grow.
    EXPECT_EQ(ParamCurve::getRegistry().count(), registered);
    terminate();
}

TEST(ParamCurve, FaderCurve) {
    FaderCurve curve;
    EXPECT_DOUBLE_EQ(curve.linearToCurve(1.0), 1.0);
    // The linear side is a gain relative to the top of +10 dB. 0 dB is therefore 1 / 3.1622777 =
    // 0.3162278, and it sits at position 0.76.
    EXPECT_NEAR(curve.linearToCurve(0.3162278), 0.76, 1e-6);
    EXPECT_EQ(curve.linearToCurve(0.0), 0.0);
    // The two directions differ at the bottom. Gain 0 maps to position 0, but position 0 maps back
    // to the gain of -144 dB, 10^-7.2, divided by the gain of the top.
    EXPECT_DOUBLE_EQ(curve.curveToLinear(0.0), std::pow(10.0, -7.2) / double(3.1622777f));
    EXPECT_NEAR(curve.curveToLinear(0.76), 1.0 / double(3.1622777f), 1e-6);
    for (double normalized : {0.001, 0.01, 0.1, 0.3, 0.5, 0.9})
        EXPECT_NEAR(curve.curveToLinear(curve.linearToCurve(normalized)), normalized, normalized * 1e-5);
    // Moving by -10 dB to 0 dB moves a -20 dB position to -10 dB.
    double minus20 = FaderCurve::toNormalized(-20, false);
    // The move is made in decibels and not in positions: -20 dB plus the 10 dB between the two
    // points is -10 dB, which sits at 0.52.
    EXPECT_NEAR(curve.moveRelative(FaderCurve::toNormalized(-10, false), 0.76, minus20), 0.52, 1e-6);

    EXPECT_NEAR(curve.toDecibels(1.0), 10.0, 1e-5);
    EXPECT_EQ(curve.toDecibels(0.0), -144.0);
    EXPECT_NEAR(curve.fromDecibels(0.0), 1.0 / double(3.1622777f), 1e-12);
    // Below the floor of -144 dB the result is exactly 0, and above +10 dB it stays at 1, so
    // callers may pass levels outside the scale.
    EXPECT_EQ(curve.fromDecibels(-200.0), 0.0);
    EXPECT_EQ(curve.fromDecibels(20.0), 1.0);
    EXPECT_NEAR(curve.toMeterPosition(1.0), 1.0, 1e-6);
    EXPECT_NEAR(curve.toMeterPosition(curve.fromDecibels(-48.0)), 0.1, 1e-6);
    // Below -48 dB the meter follows the gain itself, starting from position 0.1. For -60 dB, 12
    // dB further down, that is 0.1 * 10^(-0.6), about 0.025.
    EXPECT_NEAR(curve.toMeterPosition(curve.fromDecibels(-60.0)), 0.1 * std::pow(10.0, -12.0 / 20), 1e-6);
    EXPECT_EQ(curve.toMeterPosition(0.0), 0.0);
    for (double position : {0.0, 0.05, 0.1, 0.4, 0.8, 1.0})
        EXPECT_NEAR(curve.toMeterPosition(curve.fromMeterPosition(position)), position, 1e-6);

    // The sign follows the value and not the printed digits: 0.04 rounds to 0.0 but keeps its
    // plus, while a true 0 has none. -144 is still printed as a number; anything lower reads
    // "-oo".
    struct Text {
        double dB;
        const char* text;
    } texts[] = {{6, "+6.0 dB"},      {0, "0.0 dB"},      {-12.34, "-12.3 dB"},
                 {-144, "-144.0 dB"}, {-144.5, "-oo dB"}, {0.04, "+0.0 dB"}};
    for (const Text& t : texts) {
        // The old text must be replaced, not added to.
        String out(String::fromASCII("old"));
        EXPECT_TRUE(curve.printDecibels(out, t.dB));
        EXPECT_EQ(text(out), t.text);
    }

    auto* copy = curve.clone();
    EXPECT_NE(dynamic_cast<FaderCurve*>(copy), nullptr);
    copy->release();
}

TEST(ParamCurve, DecibelTextsOfAnyValue) {
    FaderCurve curve;
    const double huge = 1e57;
    const double largest = std::numeric_limits<double>::max();
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The digits are those of the exact binary value. 12345.25 and 0.25 are true ties and go to
    // the even digit, giving .2. -0.05 is stored slightly further from zero and rounds to -0.1,
    // while -143.95 is stored slightly nearer and gives -143.9.
    struct Text {
        double dB;
        const char* text;
    } texts[] = {
        {huge, "+1000000000000000048346692115553659057528394845890514255872.0 dB"},
        {1e20, "+100000000000000000000.0 dB"},
        {12345.25, "+12345.2 dB"},
        {0.25, "+0.2 dB"},
        {1e-300, "+0.0 dB"},
        {std::numeric_limits<double>::denorm_min(), "+0.0 dB"},
        {-1e-300, "-0.0 dB"},
        {-0.05, "-0.1 dB"},
        {-143.95, "-143.9 dB"},
        {-1e57, "-oo dB"},
        {-largest, "-oo dB"},
        {-infinity, "-oo dB"},
        {infinity, "+oo dB"},
        {nan, "nan dB"},
        {-nan, "nan dB"},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        String out(String::fromASCII("old"));
        EXPECT_TRUE(curve.printDecibels(out, t.dB));
        EXPECT_EQ(text(out), t.text);
    }
    // Every finite value above -144 dB reads as the C library prints it.
    for (double dB : {largest, largest / 3, 1e300, 1e100, 3.0e15, -144.0, -100.05, -1e-20}) {
        // The largest double has 309 digits before the point; with sign, fraction, unit and the
        // closing zero it fits well into 400.
        char expected[400];
        std::snprintf(expected, sizeof expected, dB > 0 ? "%+.1f dB" : "%.1f dB", dB);
        String out;
        EXPECT_TRUE(curve.printDecibels(out, dB));
        EXPECT_EQ(text(out), expected);
    }
}

TEST(ParamCurve, ScaleMarks) {
    FaderCurve meter;
    EXPECT_EQ(meter.countMarks(0), 8);
    EXPECT_EQ(meter.countMarks(2), 8);
    // Kind 1 has one mark for each decibel. Index 0 is -144 dB, so index 144 is 0 dB and index 153
    // is +9 dB, which the checks below use.
    EXPECT_EQ(meter.countMarks(1), 154);
    double position = -1;
    // getMark appends to the label and does not replace it, so the text put in here must come out
    // in front of the "0". A caller who reuses a string has to empty it first.
    String label(String::fromASCII("at "));
    ASSERT_TRUE(meter.getMark(position, &label, 0, 6));
    EXPECT_EQ(position, FaderCurve::toNormalized(0, true));
    EXPECT_EQ(text(label), "at 0");
    EXPECT_TRUE(meter.isZeroMark(0, 6));
    EXPECT_FALSE(meter.isZeroMark(0, 5));
    EXPECT_TRUE(meter.isZeroMark(1, 144));
    // The label is optional; null asks for the position alone.
    ASSERT_TRUE(meter.getMark(position, nullptr, 1, 0));
    EXPECT_EQ(position, 0.0);  // -144 dB
    label = String::fromASCII("x");
    ASSERT_TRUE(meter.getMark(position, &label, 1, 153));
    EXPECT_EQ(text(label), "x9");
    // The marker shows that a refused index, too low or too high, writes neither the position nor
    // the label.
    position = -1;
    for (int32 index : {-1, 154})
        EXPECT_FALSE(meter.getMark(position, &label, 1, index));
    EXPECT_FALSE(meter.getMark(position, &label, 0, 8));
    EXPECT_EQ(position, -1);
    EXPECT_EQ(text(label), "x9");

    // The curve is made from "fadergain", whose own values follow the skew. The marks still have
    // to come from the fader table, which the -10 dB check at 0.47 proves.
    auto fader = adopt(new FaderInterpolatorCurve(createCurve("fadergain")));
    EXPECT_EQ(fader->countMarks(0), 11);
    EXPECT_EQ(fader->countMarks(1), 94);
    label = String();
    ASSERT_TRUE(fader->getMark(position, &label, 0, 6));
    EXPECT_FLOAT_EQ(float(position), 0.47f);  // -10 dB on the fader table, not the skew
    EXPECT_EQ(text(label), "-10");
    ASSERT_TRUE(fader->getMark(position, nullptr, 1, 0));
    EXPECT_EQ(position, 0.0);
    EXPECT_TRUE(fader->isZeroMark(0, 8));
    // The fine scale has 94 marks from -84 dB in steps of one, so 0 dB stands at index 84.
    EXPECT_TRUE(fader->isZeroMark(1, 84));
    EXPECT_FALSE(fader->getMark(position, nullptr, 0, 11));
}

TEST(ParamCurve, InterpolatorCurves) {
    auto linear = adopt(ParamCurve::createCurve("linear"));
    // setRange belongs to the class and not to the curve interface, so the object behind it is
    // needed. This pointer holds no reference; the curve lives as long as "linear" does.
    auto* curve = dynamic_cast<InterpolatorCurve*>(objectOf(linear.get()));
    ASSERT_NE(curve, nullptr);
    curve->setRange(0.f, 100.f, 1.f);
    EXPECT_FLOAT_EQ(float(curve->curveToLinear(0.25)), 0.25f);
    EXPECT_FLOAT_EQ(float(curve->linearToCurve(0.75)), 0.75f);
    EXPECT_EQ(curve->getInterpolator()->getMax(), 100.f);

    // A log curve: equal steps of position are equal ratios of value.
    auto log = adopt(ParamCurve::createCurve("log"));
    auto* logCurve = dynamic_cast<InterpolatorCurve*>(objectOf(log.get()));
    logCurve->setRange(1.f, 1000.f, 1.f);
    // A third of the way through the three decades from 1 to 1000 is the value 10. On the linear
    // side that is (10 - 1) / 999.
    EXPECT_NEAR(log->curveToLinear(1.0 / 3), (10.0 - 1) / 999, 1e-5);
    EXPECT_NEAR(log->linearToCurve((100.0 - 1) / 999), 2.0 / 3, 1e-5);
    // Moving by the value distance of 1 → 10 from 10 reaches 19.
    double from = log->linearToCurve(0), to = log->linearToCurve((10.0 - 1) / 999);
    EXPECT_NEAR(log->curveToLinear(log->moveRelative(from, to, to)), (19.0 - 1) / 999, 1e-4);

    // The gain tables keep their dB range, so the linear curve spans -144 .. +10.
    auto gains = adopt(ParamCurve::createCurve("metercurve"));
    auto* gainCurve = dynamic_cast<InterpolatorCurve*>(objectOf(gains.get()));
    gainCurve->setRange(0.f, 1.f, 1.f);
    EXPECT_EQ(gainCurve->getInterpolator()->getMin(), -144.f);

    // A curve made by its class record has no value curve.
    auto empty = adopt(InterpolatorCurve::metaClass.createObject());
    auto* emptyCurve = dynamic_cast<InterpolatorCurve*>(empty.get());
    ASSERT_NE(emptyCurve, nullptr);
    EXPECT_EQ(emptyCurve->curveToLinear(0.5), 0.0);
    EXPECT_EQ(emptyCurve->linearToCurve(0.5), 0.0);
    // Without a value curve the positions themselves are moved: 0.5 + (0.3 - 0.1) = 0.7. The
    // mappings above answer 0 instead, and setRange below has to accept the missing curve too.
    EXPECT_DOUBLE_EQ(emptyCurve->moveRelative(0.1, 0.3, 0.5), 0.7);
    EXPECT_EQ(emptyCurve->getName(), nullptr);
    emptyCurve->setRange(0.f, 1.f, 1.f);

    // Copies share the value curve; the last one deletes it.
    auto* copy = static_cast<InterpolatorCurve*>(curve->clone());
    EXPECT_EQ(copy->getInterpolator(), curve->getInterpolator());
    EXPECT_STREQ(copy->getName(), "linear");
    // Gives up the first curve, so the pointer "curve" must not be used from here on. The copy
    // still maps correctly because the shared value curve stays alive until the release below.
    linear.reset();
    EXPECT_FLOAT_EQ(float(copy->curveToLinear(0.25)), 0.25f);
    copy->release();
}

}  // namespace param_curve_test
