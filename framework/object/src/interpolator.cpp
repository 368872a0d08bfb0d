// Value curves and the table of curve kinds.
#include "quorix/object/interpolator.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Quorix {

namespace {

// A NaN fails both comparisons and is returned unchanged.
float clamp01(float x) {
    return x < 0.f ? 0.f : x > 1.f ? 1.f : x;
}

float limit(float v, float low, float high) {
    return v < low ? low : v > high ? high : v;
}

float log2Of(float x) {
    // The factor is about 1 / ln 2, which turns the natural logarithm into base 2: for 8 it gives
    // 2.0794 * 1.442695, about 3.
    return std::log(x) * 1.442695f;
}

}  // namespace

void Interpolator::setRange(float newMin, float newMax, float newScale) {
    min = newMin;
    max = newMax;
    scale = newScale;
}

float Interpolator::normalizedToValue(float x) const {
    return x;
}

float Interpolator::valueToNormalized(float v) const {
    return v;
}

float LinearInterpolator::normalizedToValue(float x) const {
    float range = max - min;
    // An empty or inverted range gives 0 here, not min.
    return range <= 0.f ? 0.f : min + range * clamp01(x);
}

float LinearInterpolator::valueToNormalized(float v) const {
    float range = max - min;
    if (range <= 0.f || v < min)
        return 0.f;
    return ((v < max ? v : max) - min) / range;
}

float LinearReverseInterpolator::normalizedToValue(float x) const {
    float range = max - min;
    // Runs downwards: with a range of 0 to 10, 0.2 gives 10 - 10 * 0.2 = 8, and valueToNormalized
    // turns 8 back into 0.2.
    return range <= 0.f ? 0.f : max - range * clamp01(x);
}

float LinearReverseInterpolator::valueToNormalized(float v) const {
    float range = max - min;
    if (range <= 0.f)
        return 0.f;
    if (v < min)
        return 1.f;
    return (max - (v < max ? v : max)) / range;
}

LogInterpolator::LogInterpolator() : logMin(log2Of(min)), logMax(log2Of(max)) {}

// The logarithms are cached copies of the range, so they must be renewed after the base class has
// stored the new limits.
void LogInterpolator::setRange(float newMin, float newMax, float newScale) {
    Interpolator::setRange(newMin, newMax, newScale);
    logMin = log2Of(min);
    logMax = log2Of(max);
}

float LogInterpolator::normalizedToValue(float x) const {
    // Written as a negated test so that a NaN limit is refused too. Both limits must be above zero
    // to have a logarithm.
    if (!(max - min > 0.f && max > 0.f && min > 0.f))
        return 0.f;
    // Equal steps of x multiply the value by equal factors: from 20 to 20000, 0.5 gives the
    // geometric mean, about 632. The limit catches rounding in pow that would land just outside
    // the range.
    return limit(std::pow(2.f, logMin + (logMax - logMin) * clamp01(x)), min, max);
}

float LogInterpolator::valueToNormalized(float v) const {
    if (!(max - min > 0.f && max > 0.f && min > 0.f))
        return 0.f;
    return (log2Of(limit(v, min, max)) - logMin) / (logMax - logMin);
}

void ZoomInterpolator::setRange(float newMin, float newMax, float newScale) {
    Interpolator::setRange(newMin, newMax, newScale);
    inverseScale = 1.f / scale;
}

float ZoomInterpolator::normalizedToValue(float x) const {
    float range = max - min;
    // The exponent is the reciprocal of the one in valueToNormalized, which makes the two inverse.
    // With 0 to 100 and a scale of 0.5, x = 0.5 gives 100 * 0.5^2 = 25, and 25 goes back to
    // 0.25^0.5 = 0.5.
    return range <= 0.f ? 0.f : min + range * std::pow(clamp01(x), inverseScale);
}

float ZoomInterpolator::valueToNormalized(float v) const {
    float range = max - min;
    return range <= 0.f ? 0.f : std::pow((limit(v, min, max) - min) / range, scale);
}

// The points are pairs of position and value, so the array holds 2 * pointCount floats. They are
// not copied and must outlive the curve. A null array counts as no points.
PointCurve::PointCurve(const float* points, int32 pointCount, float newMin, float newMax)
    : points(points), pointCount(points ? pointCount : 0) {
    min = newMin;
    max = newMax;
}

// The range belongs to the points given at construction, so a new one is ignored.
void PointCurve::setRange(float, float, float) {}

float PointCurve::normalizedToValue(float x) const {
    if (max - min <= 0.f)
        return 0.f;
    if (pointCount - 1 < 1)
        return max;
    float position = clamp01(x);
    for (int32 i = 0; i < pointCount - 1; i++) {
        const float* a = points + 2 * i;
        const float* b = a + 2;
        // Takes the first segment whose right end reaches the position, which needs positions in
        // rising order. With the points (0, 0), (0.5, 10) and (1, 100), 0.75 falls in the second
        // segment: 10 + 0.25 / 0.5 * 90 = 55.
        if (position <= b[0])
            return a[1] + (position - a[0]) / (b[0] - a[0]) * (b[1] - a[1]);
    }
    return max;
}

float PointCurve::valueToNormalized(float v) const {
    if (max - min <= 0.f)
        return 0.f;
    if (pointCount - 1 < 1)
        return 1.f;
    float value = limit(v, min, max);
    for (int32 i = 0; i < pointCount - 1; i++) {
        const float* a = points + 2 * i;
        const float* b = a + 2;
        // The same search on the values, so these must rise as well; 55 in the example above leads
        // back to 0.5 + 45 / 90 * 0.5 = 0.75.
        if (value <= b[1])
            return a[0] + (value - a[1]) / (b[1] - a[1]) * (b[0] - a[0]);
    }
    return 1.f;
}

//------------------------------------------------------------------------------------------
// Curve table
//------------------------------------------------------------------------------------------

namespace {

template <class Kind>
Interpolator* createKind() {
    return new (std::nothrow) Kind;
}

// Made with the built-in kinds, so that every kind registered later comes behind them.
struct CurveTable : Vector<CurveFunction> {
    CurveTable() : Vector<CurveFunction>(5) {
        add(CurveFunction{"linear", createKind<LinearInterpolator>});
        add(CurveFunction{"linrev", createKind<LinearReverseInterpolator>});
        add(CurveFunction{"log", createKind<LogInterpolator>});
        add(CurveFunction{"zoom", createKind<ZoomInterpolator>});
    }
};

Vector<CurveFunction>& curveTable() {
    // Built on the first call, so static initialisers of other units can register curves whatever
    // order they run in.
    static CurveTable table;
    return table;
}

}  // namespace

void addCurveFunction(const char* name, CurveCreateFunction create) {
    curveTable().add(CurveFunction{name, create});
}

const Vector<CurveFunction>& getCurveFunctions() {
    return curveTable();
}

Interpolator* createCurve(const char* name) {
    if (!name)
        return nullptr;
    for (const CurveFunction& entry : getCurveFunctions()) {
        // The first match wins: a kind registered later under a name already in the table is not
        // reached from here.
        if (entry.name && std::strcmp(entry.name, name) == 0) {
            Interpolator* curve = entry.create ? entry.create() : nullptr;
            if (curve)
                curve->setName(entry.name);
            return curve;
        }
    }
    return nullptr;
}

}  // namespace Quorix
