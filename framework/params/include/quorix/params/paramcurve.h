// Parameter curves: the conversion between a parameter's normalised value (linear in its range)
// and the curved position along a control's travel. Curves are shared, counted objects made by
// name (createCurve); a parameter holds at most one and never applies it itself (ParamAccessor
// in curvedvalue.h does).
#pragma once

#include "quorix/object/object.h"

namespace Quorix {

struct IParamCurve : IUnknown {
    QUORIX_DECLARE_IID(0xFCD72F78, 0x6AA7, 0x402F, 0x95, 0x45, 0x0F, 0xAD, 0x30, 0x04, 0xD9, 0x2C)

    // The normalised (linear) value of a curved position, and the other way round.
    virtual double curveToLinear(double position) = 0;
    virtual double linearToCurve(double normalized) = 0;
    // The position reached when position moves by as much as a move from from to to, measured
    // in the curve's own value domain.
    virtual double moveRelative(double from, double to, double position) = 0;
    // The name the curve was made under; null for a curve without one.
    virtual const char* getName() = 0;

protected:
    ~IParamCurve() = default;
};

// The base of the curves: moveRelative moves linearly within [0, 1]; no name.
class ParamCurve : public Object, public IParamCurve {
public:
    DECLARE_CLASS_ABSTRACT(ParamCurve, Object)

    IParamCurve* asCurve() { return this; }

    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }

    double moveRelative(double from, double to, double position) override;
    const char* getName() override { return nullptr; }
};

// curveToLinear(x) = x², linearToCurve(n) = √n.
class ConcaveCurve : public ParamCurve {
public:
    DECLARE_CLASS(ConcaveCurve, ParamCurve)

    double curveToLinear(double position) override { return position * position; }
    double linearToCurve(double normalized) override;
};

// curveToLinear(x) = 1 − (1 − x)², linearToCurve(n) = 1 − √(1 − n).
class ConvexCurve : public ParamCurve {
public:
    DECLARE_CLASS(ConvexCurve, ParamCurve)

    double curveToLinear(double position) override;
    double linearToCurve(double normalized) override;
};

}  // namespace Quorix
