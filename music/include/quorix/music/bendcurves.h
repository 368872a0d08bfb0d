// Curve shapes of envelope bend points: each maps x to a value; the shapes that a bend point
// makes (createBendCurve) map 0 to 0 and 1 to 1 for every bend, also at the limits, where a
// shape that can no longer be formed falls back to the straight line.
#pragma once

#include "quorix/base.h"

#include <memory>

namespace Quorix {

class BendCurve {
public:
    virtual ~BendCurve() = default;
    virtual double getValue(double x) const = 0;
};

// slope × x + offset
class LinearCurve : public BendCurve {
public:
    LinearCurve(double slope = 1.0, double offset = 0.0) : slope(slope), offset(offset) {}
    double getValue(double x) const override { return slope * x + offset; }

    double slope;
    double offset;
};

// a × e^(b × x) + c. updateCoefficients makes it run from (0, 0) to (1, 1) for the bend b;
// bend 0 (or one too small to bend) is the straight line.
class ExponentialCurve : public BendCurve {
public:
    double getValue(double x) const override;
    void updateCoefficients();

    double a = 1.0;
    double b = 1.0;
    double c = 0.0;

private:
    bool straight = false;  // the bend leaves the line (within doubles)
    bool normalized = false;
};

// p0 × ln(x × p1 + p2) + p3, from the bend: p0 = bend × 0.6 + 0.05. A bend of -1/12 or less
// (p0 no longer positive) is the straight line; just above it the curve is nearly a step.
class LogarithmicCurve : public BendCurve {
public:
    explicit LogarithmicCurve(double bend);
    double getValue(double x) const override;

    double p0 = 0.0;
    double p1 = 1.0;
    double p2 = 0.0;
    double p3 = 0.0;

private:
    bool straight = false;
};

// k × x³ + (1 − k) × x, evaluated as x + k × (x³ − x), which keeps 0 and 1 exact at any k.
class CubicCurve : public BendCurve {
public:
    explicit CubicCurve(double k) : k(k) {}
    double getValue(double x) const override { return x + k * (x * x * x - x); }

    double k;
};

// The exponential curve of the bend on each half, point-symmetric about (0.5, 0.5).
class SCurve : public BendCurve {
public:
    explicit SCurve(double bend);
    double getValue(double x) const override;

private:
    ExponentialCurve inner;
};

// inner((x − xStart) / xWidth) × yScale + yOffset; the inner argument is 0 when xWidth is 0.
class ScaledCurve : public BendCurve {
public:
    ScaledCurve(std::unique_ptr<BendCurve> inner, double xStart, double yOffset, double xWidth, double yScale)
        : inner(std::move(inner)), xStart(xStart), yOffset(yOffset), xWidth(xWidth), yScale(yScale) {}
    double getValue(double x) const override;

private:
    std::unique_ptr<BendCurve> inner;
    double xStart;
    double yOffset;
    double xWidth;
    double yScale;
};

namespace BendCurveType {
constexpr uint32 kLinear = 0;
constexpr uint32 kLogarithmic = 1;
constexpr uint32 kExponential = 2;
constexpr uint32 kCubic = 3;
constexpr uint32 kSCurve = 4;
}  // namespace BendCurveType

// The shape of a bend point's curve; any unknown type is the straight line.
std::unique_ptr<BendCurve> createBendCurve(uint32 curveType, double bend);

}  // namespace Quorix
