// Parameter curves: the conversion between a parameter's normalised value (linear in its range)
// and the curved position along a control's travel. Curves are shared, counted objects made by
// name (ParamCurve::createCurve); a parameter holds at most one and never applies it itself
// (ParamAccessor in curvedvalue.h does).
//
// Names: the curve registry, which the start-up hook "FaderCurve" fills with "fadercurve"
// (FaderCurve), "fader" and "fadergain" (FaderInterpolatorCurve), is asked first; any other
// name is a kind of value curve (quorix/object/interpolator.h) wrapped in an InterpolatorCurve.
// This library adds the kinds "skew", "exp", "ratio", "bilinear", "fader", "fadergain",
// "gaterange", "fadercurve" and "metercurve" to the value curves.
//
//     auto curve = adopt(ParamCurve::createCurve("fadercurve"));
//     parameter.setCurve(curve);  // the parameter adds a reference of its own
#pragma once

#include "quorix/object/interpolator.h"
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

// The marks that fader and meter scales draw (in dB).
struct IScaleMarks : IUnknown {
    QUORIX_DECLARE_IID(0x32762611, 0x58F4, 0x4168, 0x80, 0xD7, 0xF2, 0x8C, 0x55, 0x3A, 0xD8, 0xAB)

    // density 1: the dense scale; any other value: the sparse one.
    virtual int32 countMarks(int32 density) = 0;
    // False (nothing touched) for an index outside 0 .. countMarks - 1; else the mark's
    // position, and its dB value rounded half away from zero appended to label when given.
    virtual bool getMark(double& position, String* label, int32 density, int32 index) = 0;
    // The mark is 0 dB; index must lie inside the marks.
    virtual bool isZeroMark(int32 density, int32 index) = 0;

protected:
    ~IScaleMarks() = default;
};

// Gains of a fader's normalised value (1.0 stands for +10 dB) on a meter scale and in dB.
struct IGainScale : IUnknown {
    QUORIX_DECLARE_IID(0x8886800A, 0x17F9, 0x4FE4, 0x92, 0x76, 0x20, 0xC0, 0x5F, 0xAC, 0x42, 0x12)

    // The meter scale: linear in gain over its first tenth (up to -48 dB), linear in dB from
    // -48 to +10 dB over the rest.
    virtual double toMeterPosition(double normalized) = 0;
    virtual double fromMeterPosition(double position) = 0;
    virtual double toDecibels(double normalized) = 0;  // -144 below the gain of -144 dB
    virtual double fromDecibels(double dB) = 0;
    // "+%.1f dB" above 0, "%.1f dB" otherwise, "-oo dB" below -144 dB; "+oo dB" for an
    // infinity above, "nan dB" for NaN. True.
    virtual bool printDecibels(String& out, double dB) = 0;

protected:
    ~IGainScale() = default;
};

// The base of the curves: moveRelative moves linearly within [0, 1]; no name.
class ParamCurve : public Object, public IParamCurve {
public:
    DECLARE_CLASS_ABSTRACT(ParamCurve, Object)

    using CreateFunction = IParamCurve* (*)();  // a new curve with one reference

    // The named curves in registration order (first use makes the registry).
    struct Entry {
        MutableCString name;
        CreateFunction create = nullptr;
    };
    static const Vector<Entry>& getRegistry();
    // Appends an entry; an existing name is not checked (the first entry of a name wins).
    static void registerCurve(const CString& name, CreateFunction create);
    // A new curve (one reference) of that name, or null for an unknown or empty name.
    static IParamCurve* createCurve(const CString& name);

    IParamCurve* asCurve() { return this; }

    QUORIX_UNKNOWN_FORWARD(Object)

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

// A curve over a value curve: the curved position maps to a value through the value curve,
// the normalised value to the same value through a linear curve over the same range. All
// arithmetic in float. Without a value curve both directions give 0.
class InterpolatorCurve : public ParamCurve {
public:
    DECLARE_CLASS(InterpolatorCurve, ParamCurve)

    // Takes over curve (null: an empty curve) and makes the linear range curve over its range.
    explicit InterpolatorCurve(Interpolator* curve = nullptr);
    // Shares the value curves of the other (their last holder deletes them), so setRange on
    // either changes both.
    InterpolatorCurve(const InterpolatorCurve& other);
    ~InterpolatorCurve() override;

    // The value curve (its range values travel in the remote protocol), or null.
    Interpolator* getInterpolator() const;
    // The value curve's range, and then the linear curve's over the value curve's range as it
    // reads afterwards (a kind may keep its range).
    void setRange(float min, float max, float mid);

    double curveToLinear(double position) override;
    double linearToCurve(double normalized) override;
    double moveRelative(double from, double to, double position) override;
    const char* getName() override;

private:
    struct Shared;
    AutoPtr<Shared> shared;
};

// The channel fader's curve: the normalised value is a linear gain in which 1.0 stands for
// +10 dB; the curved position follows the "fadercurve" dB table. Reports ParamCurve's record.
// Also gives the meter scale's marks and the gain scale.
class FaderCurve : public ParamCurve, public IGainScale, public IScaleMarks {
public:
    static constexpr float kGainScale = 3.1622777f;  // +10 dB

    // The position of a dB value on the meter table (meterScale) or the fader table.
    static double toNormalized(double dB, bool meterScale);
    // The dB value at a position of the meter table (meterScale) or the fader table.
    static double fromNormalized(double position, bool meterScale);

    Object* clone() const override;

    // IUnknown: IGainScale and IScaleMarks, then those of ParamCurve.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IParamCurve
    double curveToLinear(double position) override;
    double linearToCurve(double normalized) override;
    double moveRelative(double from, double to, double position) override;

    // IGainScale
    double toMeterPosition(double normalized) override;
    double fromMeterPosition(double position) override;
    double toDecibels(double normalized) override;
    double fromDecibels(double dB) override;
    bool printDecibels(String& out, double dB) override;

    // IScaleMarks: the meter marks.
    int32 countMarks(int32 density) override;
    bool getMark(double& position, String* label, int32 density, int32 index) override;
    bool isZeroMark(int32 density, int32 index) override;
};

// An InterpolatorCurve ("fader", "fadergain") that also gives the fader scale's marks. Reports
// InterpolatorCurve's record.
class FaderInterpolatorCurve : public InterpolatorCurve, public IScaleMarks {
public:
    explicit FaderInterpolatorCurve(Interpolator* curve = nullptr) : InterpolatorCurve(curve) {}

    Object* clone() const override;

    // IUnknown: IScaleMarks, then those of InterpolatorCurve.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IScaleMarks: the fader marks.
    int32 countMarks(int32 density) override;
    bool getMark(double& position, String* label, int32 density, int32 index) override;
    bool isZeroMark(int32 density, int32 index) override;
};

}  // namespace Quorix
