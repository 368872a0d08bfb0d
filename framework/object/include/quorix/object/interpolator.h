// Value curves: map a normalized position (0 to 1) to a value in a range and back.
//
// Curve kinds are created by name from the curve table. It starts with the built-in kinds
// "linear", "linrev", "log" and "zoom"; the kinds that the parameter code registers from
// static initialisers (addCurveFunction) come after them.
// An empty or inverted range (max <= min) makes every mapping give 0 unless a kind says
// otherwise.
#pragma once

#include "quorix/containers.h"

namespace Quorix {

class Interpolator {
public:
    Interpolator() = default;
    Interpolator(const Interpolator&) = delete;
    Interpolator& operator=(const Interpolator&) = delete;
    virtual ~Interpolator() = default;

    virtual void setRange(float min, float max, float scale = 1.f);
    // The base maps every argument to itself.
    virtual float normalizedToValue(float x) const;
    virtual float valueToNormalized(float v) const;

    float getMin() const { return min; }
    float getMax() const { return max; }
    float getScale() const { return scale; }
    // The table name the curve was created under (static text), or null.
    const char* getName() const { return name; }
    void setName(const char* text) { name = text; }

protected:
    float min = 0.f;
    float max = 1.f;
    float scale = 1.f;
    const char* name = nullptr;
};

// min + (max - min) * x, x limited to [0, 1].
class LinearInterpolator : public Interpolator {
public:
    float normalizedToValue(float x) const override;
    float valueToNormalized(float v) const override;
};

// max - (max - min) * x: the linear curve upside down.
class LinearReverseInterpolator : public Interpolator {
public:
    float normalizedToValue(float x) const override;
    float valueToNormalized(float v) const override;
};

// Even steps in log2 between min and max; 0 unless both are above 0.
class LogInterpolator : public Interpolator {
public:
    LogInterpolator();

    void setRange(float min, float max, float scale = 1.f) override;
    float normalizedToValue(float x) const override;
    float valueToNormalized(float v) const override;

private:
    // log2 of min and max, kept with the range.
    float logMin;
    float logMax;
};

// min + (max - min) * x^(1/scale), and back with the power scale.
class ZoomInterpolator : public Interpolator {
public:
    void setRange(float min, float max, float scale = 1.f) override;
    float normalizedToValue(float x) const override;
    float valueToNormalized(float v) const override;

private:
    float inverseScale = 1.f;
};

// Piecewise linear over a table of (position, value) pairs, positions rising from 0 to
// 1 and values rising. The range is given once; setRange changes nothing.
class PointCurve : public Interpolator {
public:
    // points: pointCount pairs, not copied (static data).
    PointCurve(const float* points, int32 pointCount, float min, float max);

    void setRange(float min, float max, float scale = 1.f) override;
    float normalizedToValue(float x) const override;
    float valueToNormalized(float v) const override;

private:
    const float* points;
    int32 pointCount;
};

// A curve kind: its name and a function that makes a new curve of the kind.
using CurveCreateFunction = Interpolator* (*)();
struct CurveFunction {
    const char* name = nullptr;
    CurveCreateFunction create = nullptr;

    bool operator==(const CurveFunction&) const = default;
};

// Registers a kind (static text, not copied) behind those registered before it.
void addCurveFunction(const char* name, CurveCreateFunction create);
// The table in registration order, the built-in kinds included.
const Vector<CurveFunction>& getCurveFunctions();
// A new curve of the first kind of that name (its name set to the table's text), or
// null for an unknown name.
Interpolator* createCurve(const char* name);

}  // namespace Quorix
