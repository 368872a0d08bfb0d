// MeterDisplayModel: what a level meter shows, kept apart from the controls that draw it. For
// each meter channel up to four bound parameters (value kinds: 0 level, 1 peak hold, 2 and 3
// further marks), five single parameters, a gain-reduction parameter, the value range (dB) and
// its thresholds, and display flags. The owner binds parameters and writes values without
// change notices (setLevel); once per idle tick it calls update, which reads the bound
// parameters and tells the listeners (the meter views) when anything changed.
//
//     auto model = adopt(new MeterDisplayModel);
//     model->setChannelCount(2);
//     model->setParameter(0, 0, left);   // the model's curve and range go to the parameter
//     model->setLevel(0, 0, -12.0);      // from a meter packet: no notice
//     model->update();                   // idle tick: listeners hear kValuesChanged
//
// The model owns the two objects every meter of it shares: its scale curve (MeterScaleCurve:
// value-to-position mapping and the scale's ticks) and its text formatter (MeterLevelFormatter).
// Both outlive the model while a parameter or a copy holds them; the curve's back pointer to
// the model clears when the model goes (the curve then maps positions unchanged and has no
// ticks).
#pragma once

#include <array>
#include <vector>

#include "quorix/object/formatter.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parameter.h"
#include "quorix/params/parameters.h"
#include "tessaly/views/scale/scaleticks.h"

namespace Tessaly {

using namespace Quorix;

// What the meter views implement; the model does not count references through it.
struct IMeterModelListener {
    enum Reason : int32 {
        kValuesChanged = 0,  // redraw
        kConfigurationChanged = 1,  // channel count, meter count or configuration
        kParametersRebound = 2,
        kViewReason = 3,  // accepted by the views
    };
    virtual void meterModelChanged(int32 reason) = 0;

protected:
    ~IMeterModelListener() = default;
};

class MeterDisplayModel;

// The model's scale curve. Positions are normalized along the meter; values normalized in the
// model's range. With the meter-curve flag values map through the "metercurve" point curve,
// else through the interpolator when one is set, else unchanged.
class MeterScaleCurve : public ParamCurve, public IMeterScaleTicks {
public:
    explicit MeterScaleCurve(MeterDisplayModel* model) : model(model) {}

    Object* clone() const override;

    // IUnknown: IMeterScaleTicks, then those of ParamCurve.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IParamCurve
    double curveToLinear(double position) override;
    double linearToCurve(double normalized) override;

    // IMeterScaleTicks
    int32 getTickCount(int32 kind) override;
    bool getTick(double* position, String* label, int32 kind, int32 index) override;
    bool isZeroTick(int32 kind, int32 index) override;

    // Custom tick values (dB) that kinds 2 and 3 share instead of the built-in tables.
    void setCustomTicks(std::vector<float> ticks) { customTicks = std::move(ticks); }
    // A value curve over the model's range, used without the meter-curve flag (owned).
    void setInterpolator(std::unique_ptr<Interpolator> curve) { interpolator = std::move(curve); }

    MeterDisplayModel* getModel() const { return model; }
    Interpolator* getInterpolator() const { return interpolator.get(); }
    const std::vector<float>& getCustomTicks() const { return customTicks; }

private:
    friend class MeterDisplayModel;
    MeterDisplayModel* model;  // not counted; cleared by the model's destructor
    std::unique_ptr<Interpolator> interpolator;
    std::vector<float> customTicks;

    double tickValue(int32 kind, int32 index) const;
    // Tables of kinds 2 and 3 as the flags choose them.
    const float* tickTable(int32 kind, int32& count) const;
    // The index-th tick of kind 2 or 3 within the range; false past the ticks.
    bool rangeTick(double& value, int32 kind, int32 index) const;
};

// Levels in dB: "-∞" at or below the floor, else 2 decimals above -10, 1 above -100, none
// below (with decimals -1; other decimals fix the count). Reads no text.
class MeterLevelFormatter : public FormatterBase {
public:
    bool printString(String& text, const Variant& value) override;

    float floor = -144.f;
    int32 decimals = -1;
};

class MeterDisplayModel : public Object {
public:
    DECLARE_CLASS(MeterDisplayModel, Object)

    enum Flags : uint32 {
        kMeterCurveScale = 0x1,
        kDrawLevels = 0x2,
        kDrawPeakHold = 0x4,
        kDrawKind2 = 0x8,
        kDrawKind3 = 0x10,
        kKSystemColors = 0x20,
        kRangeMaxTick = 0x40,
        kBackgroundOnly = 0x80,
        kValuesDirty = 0x100,  // set by setLevel and setSingleValue; the caller clears it
        kDrawReduction = 0x200,
        kLoudnessMode = 0x400,
        kLoudnessLabels = 0x800,
    };
    static constexpr int32 kKindCount = 4;
    static constexpr int32 kSingleCount = 5;

    MeterDisplayModel();
    // Shares the curve and the formatter; binds the same parameters and listeners.
    MeterDisplayModel(const MeterDisplayModel& other);
    ~MeterDisplayModel() override;
    MeterDisplayModel& operator=(const MeterDisplayModel&) = delete;

    // The meter's owner (shown and told "resetLevels" by the display controls), or null.
    Object* getOwner() const { return ownerObject.get(); }
    void setOwner(Object* owner) { ownerObject = share(owner); }

    uint32 getFlags() const { return flags; }
    void setFlags(uint32 value) { flags = value; }
    bool hasFlag(uint32 flag) const { return (flags & flag) != 0; }

    float getMinValue() const { return minValue; }
    float getMaxValue() const { return maxValue; }
    float getRange() const { return range; }
    // Sets the range (the parameters bound from now on take it).
    void setRange(float min, float max);
    float getWarnThreshold() const { return warnThreshold; }
    float getClipThreshold() const { return clipThreshold; }
    void setThresholds(float warn, float clip) {
        warnThreshold = warn;
        clipThreshold = clip;
    }
    int32 getMeterCount() const { return meterCount; }
    void setMeterCount(int32 count) { meterCount = count; }

    int32 getChannelCount() const { return int32(params[0].size()); }
    // Below 0 counts as 0; new channels have no parameters.
    void setChannelCount(int32 count);
    // Binds p (null unbinds) to kind and channel; false for a channel outside the count or a
    // kind outside 0..3. A bound parameter gets the model's curve (when it has none), the
    // formatter (kind 1, when it has none), the model's range, and its minimum as value.
    bool setParameter(int32 kind, int32 channel, IParameter* parameter);
    IParameter* getParameter(int32 kind, int32 channel) const;
    // Sets the level parameter (kind 0) of a channel to value as the parameter bounds it,
    // without notice; true (and kValuesDirty) only when the value changed. The first argument
    // is not read.
    bool setLevel(int32 unused, int32 channel, double value);
    // A hint to the caches for what setLevel reads next (a meter block over many models).
    void prefetchLevels() const {
        __builtin_prefetch(params[0].data());
        __builtin_prefetch(levelFloats.data());
    }

    // The gain-reduction parameter (written by setSingleValue, read by the views).
    IParameter* getSingleValueParam() const { return singleValueParam.get(); }
    void setSingleValueParam(IParameter* parameter);
    bool setSingleValue(double value);
    // The five further single parameters that update reads.
    void setSingle(int32 index, IParameter* parameter);
    IParameter* getSingle(int32 index) const;
    const Variant& getValue(int32 kind, int32 channel) const;
    const Variant& getSingleValue(int32 index) const;

    // Reads the bound parameters (nothing without listeners) and tells the listeners
    // kValuesChanged when a value differs from the last one read.
    void update();
    void notifyViews(int32 reason);
    void addListener(IMeterModelListener* listener);
    void removeListener(IMeterModelListener* listener);

    MeterScaleCurve& getCurve() const { return *curve; }
    MeterLevelFormatter& getFormatter() const { return *formatter; }

private:
    AutoPtr<Object> ownerObject;
    AutoPtr<IParameter> singleValueParam;
    uint32 flags = kDrawLevels;
    float minValue = -60.f;
    float maxValue = 6.f;
    float range = 66.f;
    float invRange = 1.f / 66.f;
    float warnThreshold = -6.f;
    float clipThreshold = 0.f;
    int32 meterCount = 0;
    std::array<std::vector<AutoPtr<IParameter>>, kKindCount> params;
    std::vector<FloatParam*> levelFloats;  // kind 0 as FloatParam (the typed path), or null
    FloatParam* singleValueFloat = nullptr;
    std::array<std::vector<Variant>, kKindCount> values;
    std::array<AutoPtr<IParameter>, kSingleCount> singles;
    std::array<Variant, kSingleCount> singleValues;
    std::vector<IMeterModelListener*> listeners;
    AutoPtr<MeterScaleCurve> curve;
    AutoPtr<MeterLevelFormatter> formatter;
    // The bound parameters and singles that update reads, made anew after a binding changed.
    struct Polled {
        IParameter* parameter;  // held by params or singles
        FloatParam* typed;      // the parameter as FloatParam, or null
        int32 kind;             // kKindCount: a single
        int32 index;            // channel or single
        bool seen = false;      // typed: its cached value is the float last
        double last = 0.0;
    };
    std::vector<Polled> polled;
    bool polledStale = true;

    friend class MeterScaleCurve;
    bool setBounded(IParameter* parameter, FloatParam* typed, double value);
    void collectPolled();
};

}  // namespace Tessaly
