// Curved values: ParamAccessor converts between a parameter's normalised value and its curved
// position (through the curve and the bipolar and reverse flags), which controls, meters and
// the remote protocol work on; MeterAnimator gives a meter parameter the ballistics of a level
// meter; roundToNearest rounds halves away from zero.
#pragma once

#include "quorix/object/object.h"
#include "quorix/params/parameter.h"

namespace Quorix {

// x >= 0: floor(x + 0.5); x < 0: ceil(x - 0.5).
double roundToNearest(double x);

// A value type over one parameter (not counted: the caller keeps it alive).
//
// A bipolar parameter's curve works on the distance from the centre, the same on both sides;
// reverse mirrors the curved position. The two directions are inverse to each other.
class ParamAccessor {
public:
    explicit ParamAccessor(IParameter* parameter = nullptr) : parameter(parameter) {}

    IParameter* getParameter() const { return parameter; }

    double normalizedToCurved(double normalized) const;
    double curvedToNormalized(double position) const;
    // setNormalized(curvedToNormalized(position)) with the update flag; nothing without a
    // parameter.
    void setCurvedValue(double position, bool update) const;

private:
    IParameter* parameter;
};

// The ballistics of a level meter on a meter parameter: a rising level shows at once; a level
// that stops rising is held for 100 ms and then falls over the whole scale in fallTime ms; a
// level that drops by the tolerance or more starts the fall at once; an optional peak
// parameter holds the highest level for peakHold ms, then takes the level shown. All values
// are curved positions of the parameters, all times system ticks in milliseconds that the
// owner passes in (its idle task calls tick).
//
// In the passive state the animator only runs the peak hold.
class MeterAnimator : public Object {
public:
    enum State : int32 { kAtRest = 0, kFull = 1, kRising = 2, kFalling = 3, kHolding = 4, kPassive = 5 };

    MeterAnimator() = default;
    MeterAnimator(const MeterAnimator&) = delete;
    MeterAnimator& operator=(const MeterAnimator&) = delete;

    // Both release the parameter held before and retain the new one (null: none).
    void setLevelParameter(IParameter* parameter);
    void setPeakParameter(IParameter* parameter);
    IParameter* getLevelParameter() const { return level.get(); }
    IParameter* getPeakParameter() const { return peak.get(); }

    // A new level position.
    void setLevel(int64 now, float position);
    // The periodic step.
    void tick(int64 now);
    // The inner steps: a fall toward target, and a new shown position without notification.
    void startFall(double target);
    void setValue(double position, int64 now);

    float tolerance = 0.02f;
    int64 lastChange = 0;  // tick of the last step or hold
    int64 peakTime = 0;    // tick of the last peak update; 0: no peak held
    int64 peakHold = 3000;
    double fallTarget = 0;
    double fallTime = 500.0;  // ms for a fall over the whole scale
    double rate = 0;          // fall step per millisecond
    int32 state = kAtRest;

private:
    AutoPtr<IParameter> level;
    AutoPtr<IParameter> peak;  // goes before level

    double shown(IParameter* parameter) const;
};

}  // namespace Quorix
