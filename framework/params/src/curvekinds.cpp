// The value curve kinds of the parameters library: "skew", "exp", "ratio", "bilinear",
// "fader", "fadergain", "gaterange", "fadercurve" and "metercurve". All arithmetic in float;
// an empty or inverted range (max <= min) gives 0 both ways.
#include "curvekinds.h"

#include <cmath>
#include <new>

namespace Quorix::CurveKinds {

const float kFader84[10] = {0.f, -84.f, 0.004f, -60.f, 0.09f, -40.f, 0.47f, -10.f, 1.f, 10.f};
const float kFader96[10] = {0.f, -96.f, 0.004f, -60.f, 0.09f, -40.f, 0.47f, -10.f, 1.f, 10.f};
const float kFaderCurve[10] = {0.f, -144.f, 0.04f, -60.f, 0.16f, -40.f, 0.52f, -10.f, 1.f, 10.f};
const float kMeterCurve[10] = {0.f, -144.f, 0.04f, -60.f, 0.16f, -40.f, 0.52f, -10.f, 1.f, 10.f};
const float kGateRange[30] = {0.f,   -84.f, 0.07f, -72.f, 0.14f, -61.f, 0.21f, -51.f, 0.29f, -42.f,
                              0.36f, -34.f, 0.43f, -27.f, 0.5f,  -21.f, 0.57f, -16.f, 0.64f, -12.f,
                              0.71f, -9.f,  0.76f, -6.f,  0.89f, -4.f,  0.93f, -2.f,  1.f,   0.f};

namespace {

// 10^(-144 / 20) = 10^-7.2, the smallest gain that GainTableInterpolator gives or takes apart.
constexpr float kGainOfMinus144 = 6.309573e-8f;

// A NaN fails both comparisons and passes through unchanged.
float clamp01(float x) {
    return x < 0.f ? 0.f : x > 1.f ? 1.f : x;
}

float limit(float v, float low, float high) {
    return v < low ? low : v > high ? high : v;
}

// A zoom curve whose exponent puts the mid value at position 0.5.
class SkewInterpolator : public Interpolator {
public:
    // Inside a constructor the call reaches this class's own setRange, so inner is set up together
    // with the base range.
    SkewInterpolator() { setRange(0.1f, 10.f, 1.f); }

    void setRange(float newMin, float newMax, float newMid) override {
        Interpolator::setRange(newMin, newMax, newMid);
        // Share of the range below the mid value. The exponent solves t^exponent = 0.5: for 0.1 ..
        // 10 with mid 1, t = 0.9 / 9.9 = 0.091 and the exponent is about 0.289. An empty range
        // makes t NaN or infinite, which fails the test below as well.
        float t = (scale - min) / (max - min);
        // Outside (0, 1) there is no such exponent: the curve stays linear.
        float exponent = t > 0.f && t < 1.f ? std::log(0.5f) / std::log(t) : 1.f;
        inner.setRange(min, max, exponent);
    }
    float normalizedToValue(float x) const override { return inner.normalizedToValue(x); }
    float valueToNormalized(float v) const override { return inner.valueToNormalized(v); }

private:
    ZoomInterpolator inner;
};

// a·e^(b·x) + c through min, mid and max.
class ExpInterpolator : public Interpolator {
public:
    ExpInterpolator() {
        Interpolator::setRange(0.f, 1.f, 0.1f);
        // The solution for 0 .. 1 with mid 0.1, matching the initial a and c: the parts above and
        // below the mid are 0.9 and 0.1, so r = 9 * 9 = 81 and a = 1 / 80 = 0.0125.
        b = std::log(81.f);
    }

    void setRange(float newMin, float newMax, float newMid) override {
        Interpolator::setRange(newMin, newMax, newMid);
        float below = scale - min, above = max - scale;
        if (max > min && below > 0.f && above > 0.f && below != above) {
            // At position 0.5 the exponential has reached the square root of its end value r, so r
            // is the squared ratio of the two parts. That gives min + a * (above / below - 1) =
            // mid there, and min + a * (r - 1) = max at position 1.
            float r = (above / below) * (above / below);
            a = (max - min) / (r - 1.f);
            b = std::log(r);
            c = min - a;
        }
    }
    float normalizedToValue(float x) const override {
        if (max <= min)
            return 0.f;
        return a * std::exp(b * clamp01(x)) + c;
    }
    float valueToNormalized(float v) const override {
        if (max <= min)
            return 0.f;
        // Limiting v first keeps the quotient between 1 and r, so the logarithm gets no zero or
        // negative argument.
        return std::log((limit(v, min, max) - c) / a) / b;
    }

private:
    float a = 0.0125f;
    float b;
    float c = -0.0125f;
};

// Ratios 1:min to 1:max, evenly spread in 1 - 1/ratio.
class RatioInterpolator : public Interpolator {
public:
    RatioInterpolator() {
        Interpolator::setRange(1.f, 20.f, 1.f);
        inner.setRange(0.f, 0.95f, 1.f);
    }

    void setRange(float newMin, float newMax, float newMid) override {
        Interpolator::setRange(newMin, newMax, newMid);
        // The inner line runs over 1 - 1/ratio: for 1 .. 20 that is 0 .. 0.95, so position 0.5
        // gives 0.475 and a ratio of 1 / 0.525 = 1.9.
        inner.setRange(1.f - 1.f / min, 1.f - 1.f / max, -1.f);
    }
    float normalizedToValue(float x) const override {
        if (max <= min)
            return 0.f;
        float y = inner.normalizedToValue(x);
        // A maximum so large that 1 - 1/max rounds to 1 in float would lead to a division by zero
        // here.
        return y >= 1.f ? max : 1.f / (1.f - y);
    }
    float valueToNormalized(float v) const override {
        if (max <= min)
            return 0.f;
        // Values of 0 and below have no reciprocal to use and count as ratio 1, which is 0 on the
        // inner line.
        return inner.valueToNormalized(v > 0.f ? 1.f - 1.f / v : 0.f);
    }

private:
    LinearInterpolator inner;
};

// Two straight lines that meet at the knee position with the mid value.
class BilinearInterpolator : public Interpolator {
public:
    void setRange(float newMin, float newMax, float newMid) override {
        Interpolator::setRange(newMin, newMax, newMid);
        mid = limit(scale, min, max);
        knee = clamp01(knee);
        // For 0 .. 10 with mid 2 and the knee at 0.5 the slopes are 4 and 16: position 0.75 gives
        // 2 + 0.25 * 16 = 6, and 6 leads back to 0.5 + 4 / 16 = 0.75. A knee at either end leaves
        // one line without width, whose slope must not be divided out.
        lowSlope = knee == 0.f ? 1.f : (mid - min) / knee;
        highSlope = knee == 1.f ? 1.f : (max - mid) / (1.f - knee);
    }
    float normalizedToValue(float x) const override {
        if (max <= min)
            return 0.f;
        float position = clamp01(x);
        return position >= knee ? mid + (position - knee) * highSlope : min + position * lowSlope;
    }
    float valueToNormalized(float v) const override {
        if (max <= min)
            return 0.f;
        float value = limit(v, min, max);
        if (value >= mid)  // a flat upper line (mid at max) stands at the knee
            return highSlope == 0.f ? knee : knee + (value - mid) / highSlope;
        return lowSlope == 0.f ? 0.f : (value - min) / lowSlope;
    }

private:
    float knee = 0.5f;
    float mid = 0.5f;  // until the first setRange the lines make the identity
    float lowSlope = 1.f;
    float highSlope = 1.f;
};

// The fader's dB table; the ranges -96 .. +10 and -84 .. +10 choose the table.
class FaderInterpolator : public Interpolator {
public:
    FaderInterpolator() { Interpolator::setRange(-84.f, 10.f, 1.f); }

    void setRange(float newMin, float newMax, float newMid) override {
        Interpolator::setRange(newMin, newMax, newMid);
        // Exact comparison works because these limits are whole numbers that a float holds
        // exactly. Any other range changes only the base's limits and leaves the chosen table in
        // use.
        if (max == 10.f && min == -96.f)
            table = &table96;
        else if (max == 10.f && min == -84.f)
            table = &table84;
    }
    float normalizedToValue(float x) const override { return table->normalizedToValue(x); }
    float valueToNormalized(float v) const override { return table->valueToNormalized(v); }

private:
    PointCurve table84{kFader84, 5, -84.f, 10.f};
    PointCurve table96{kFader96, 5, -96.f, 10.f};
    // Points at one of the two members above, so it is valid only within this very object.
    const PointCurve* table = &table84;
};

// Gains on a dB table over -144 .. +10 dB; the range stays.
class GainTableInterpolator : public Interpolator {
public:
    explicit GainTableInterpolator(const float* points) : table(points, 5, -144.f, 10.f) {
        Interpolator::setRange(-144.f, 10.f, 1.f);
    }

    // The points are tied to fixed dB positions, so a new range is ignored.
    void setRange(float, float, float) override {}
    float normalizedToValue(float x) const override {
        float dB = table.normalizedToValue(x);
        // The gain does not go below the constant, not even to 0. At the upper end, 10 dB gives
        // 10^0.5 = 3.16.
        return dB < -144.f ? kGainOfMinus144 : std::pow(10.f, dB / 20.f);
    }
    float valueToNormalized(float v) const override {
        // Gains below the constant, 0 and negative ones included, are taken as -144 dB before the
        // logarithm could see them.
        return table.valueToNormalized(v < kGainOfMinus144 ? -144.f : 20.f * std::log10(v));
    }

private:
    PointCurve table;
};

template <class Kind>
Interpolator* createKind() {
    // Gives null instead of throwing when memory runs out.
    return new (std::nothrow) Kind;
}

Interpolator* createGateRange() {
    // The count is in (position, dB) pairs: 15 for the 30 floats of the table.
    return new (std::nothrow) PointCurve(kGateRange, 15, -84.f, 0.f);
}

Interpolator* createFaderCurve() {
    return new (std::nothrow) GainTableInterpolator(kFaderCurve);
}

Interpolator* createMeterCurve() {
    return new (std::nothrow) GainTableInterpolator(kMeterCurve);
}

// Behind the built-in kinds, with which the table starts.
const bool kindsRegistered = [] {
    // Runs while the static objects of this source are initialised; the bool exists only to give
    // the calls a place to run.
    addCurveFunction("skew", createKind<SkewInterpolator>);
    addCurveFunction("exp", createKind<ExpInterpolator>);
    addCurveFunction("ratio", createKind<RatioInterpolator>);
    addCurveFunction("bilinear", createKind<BilinearInterpolator>);
    addCurveFunction("fader", createKind<FaderInterpolator>);
    // The same class as "skew" under a second name, so both start with 0.1 .. 10 and mid 1.
    addCurveFunction("fadergain", createKind<SkewInterpolator>);
    addCurveFunction("gaterange", createGateRange);
    addCurveFunction("fadercurve", createFaderCurve);
    addCurveFunction("metercurve", createMeterCurve);
    return true;
}();

}  // namespace

const PointCurve& staticFader() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const PointCurve curve(kFader84, 5, -84.f, 10.f);
    return curve;
}

const PointCurve& staticFaderCurve() {
    static const PointCurve curve(kFaderCurve, 5, -144.f, 10.f);
    return curve;
}

const PointCurve& staticMeterCurve() {
    static const PointCurve curve(kMeterCurve, 5, -144.f, 10.f);
    return curve;
}

}  // namespace Quorix::CurveKinds
