#include "quorix/music/bendcurves.h"

#include <algorithm>
#include <cmath>

namespace Quorix {

namespace {

// Beyond this the exponential of the bend leaves the doubles; the curve is already a step.
constexpr double kLargestBend = 700.0;

// (e^(b × x) − 1) / (e^b − 1) for b > 0 without overflow: e^(b × (x − 1)) × (1 − e^(−b × x)) /
// (1 − e^(−b)).
double risingExponential(double b, double x) {
    return std::exp(b * (x - 1.0)) * -std::expm1(-b * x) / -std::expm1(-b);
}

}  // namespace

//------------------------------------------------------------------------------------------
// ExponentialCurve
//------------------------------------------------------------------------------------------

void ExponentialCurve::updateCoefficients() {
    normalized = true;
    straight = !(b != 0.0) || std::isnan(b);
    if (straight) {
        a = 1.0;
        c = 0.0;
        return;
    }
    double den = std::expm1(b);
    if (den == 0.0)
        den = 1e-12;
    a = 1.0 / den;
    c = -a;
}

double ExponentialCurve::getValue(double x) const {
    if (!normalized)
        return a * std::exp(b * x) + c;
    if (straight)
        return x;
    // a × e^(b × x) + c, evaluated so that no step overflows at large bends.
    const double bend = std::clamp(b, -kLargestBend, kLargestBend);
    return bend > 0.0 ? risingExponential(bend, x) : 1.0 - risingExponential(-bend, 1.0 - x);
}

//------------------------------------------------------------------------------------------
// LogarithmicCurve
//------------------------------------------------------------------------------------------

LogarithmicCurve::LogarithmicCurve(double bend) : p0(bend * 0.6 + 0.05) {
    straight = !(bend > -1.0 / 12.0) || !(p0 > 0.0) || !std::isfinite(p0);
    if (straight) {
        p0 = 0.0;
        return;
    }
    const double inverse = 1.0 / p0;
    p2 = p1 / std::expm1(inverse);  // 0 when the exponential leaves the doubles
    // −ln(p2) × p0 = p0 × ln(e^(1 / p0) − 1), also where p2 is 0.
    p3 = inverse > 1.0 ? 1.0 + p0 * std::log1p(-std::exp(-inverse)) : p0 * std::log(std::expm1(inverse));
}

double LogarithmicCurve::getValue(double x) const {
    if (straight)
        return x;
    if (p2 > 0.0) {
        // p0 × ln(x × p1 + p2) + p3 = p0 × ln(1 + x × p1 / p2), without the cancellation.
        const double ratio = x * p1 / p2;
        return ratio > -1.0 ? p0 * std::log1p(ratio) : 0.0;
    }
    const double argument = x * p1;
    return argument > 0.0 ? p0 * std::log(argument) + p3 : 0.0;
}

//------------------------------------------------------------------------------------------
// SCurve, ScaledCurve
//------------------------------------------------------------------------------------------

SCurve::SCurve(double bend) {
    inner.b = bend;
    inner.updateCoefficients();
}

double SCurve::getValue(double x) const {
    return x <= 0.5 ? inner.getValue(2.0 * x) / 2.0 : 1.0 - inner.getValue(2.0 - 2.0 * x) / 2.0;
}

double ScaledCurve::getValue(double x) const {
    const double position = xWidth == 0.0 ? 0.0 : (x - xStart) / xWidth;
    return inner->getValue(position) * yScale + yOffset;
}

//------------------------------------------------------------------------------------------
// createBendCurve
//------------------------------------------------------------------------------------------

std::unique_ptr<BendCurve> createBendCurve(uint32 curveType, double bend) {
    switch (curveType) {
        case BendCurveType::kLogarithmic: return std::make_unique<LogarithmicCurve>(bend);
        case BendCurveType::kExponential: {
            auto curve = std::make_unique<ExponentialCurve>();
            curve->b = bend;
            curve->updateCoefficients();
            return curve;
        }
        case BendCurveType::kCubic: return std::make_unique<CubicCurve>(bend);
        case BendCurveType::kSCurve: return std::make_unique<SCurve>(bend);
        default: return std::make_unique<LinearCurve>(1.0, 0.0);
    }
}

}  // namespace Quorix
