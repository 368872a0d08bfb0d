// ParamAccessor, MeterAnimator and roundToNearest.
#include "quorix/params/curvedvalue.h"
#include "quorix/params/paramcurve.h"

#include <cmath>

namespace Quorix {

// Halves go away from zero on both sides: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3.
double roundToNearest(double x) {
    return x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5) + 0.0;  // + 0.0: no negative zero
}

//------------------------------------------------------------------------------------------
// ParamAccessor
//------------------------------------------------------------------------------------------

double ParamAccessor::normalizedToCurved(double normalized) const {
    if (!parameter)
        return normalized;
    IParamCurve* curve = parameter->getCurve();
    bool reverse = parameter->isFlag(ParamFlags::kReverse);
    // A bipolar parameter is curved outward from its centre, so only the distance from 0.5 goes
    // through the curve and the sign is put back afterwards. For 0.75 the distance is 0.5; a curve
    // that turns it into 0.25 gives (0.25 + 1) / 2 = 0.625, or 0.375 when reversed.
    if (parameter->isFlag(ParamFlags::kBipolar)) {
        double x = 2 * normalized - 1;
        double sign = x < 0 ? -1 : 1;
        double distance = std::fabs(x);
        if (curve)
            distance = curve->linearToCurve(distance);
        double result = sign * distance;
        if (reverse)
            result = -result;
        return (result + 1) * 0.5;
    }
    if (curve)
        normalized = curve->linearToCurve(normalized);
    return reverse ? 1 - normalized : normalized;
}

double ParamAccessor::curvedToNormalized(double position) const {
    if (!parameter)
        return position;
    IParamCurve* curve = parameter->getCurve();
    bool reverse = parameter->isFlag(ParamFlags::kReverse);
    if (parameter->isFlag(ParamFlags::kBipolar)) {
        double x = 2 * position - 1;
        double sign = x < 0 ? -1 : 1;
        double distance = std::fabs(x);
        if (curve)
            distance = curve->curveToLinear(distance);
        if (reverse)
            sign = -sign;
        return (sign * distance + 1) * 0.5;
    }
    // The reversal is the last step in normalizedToCurved, so it is undone before the inverse
    // curve. In the bipolar branch that order does not matter, because there a reversal only flips
    // the sign.
    if (reverse)
        position = 1 - position;
    return curve ? curve->curveToLinear(position) : position;
}

void ParamAccessor::setCurvedValue(double position, bool update) const {
    if (parameter)
        parameter->setNormalized(float(curvedToNormalized(position)), update);
}

//------------------------------------------------------------------------------------------
// MeterAnimator
//------------------------------------------------------------------------------------------

void MeterAnimator::setLevelParameter(IParameter* parameter) {
    level = share(parameter);
}

void MeterAnimator::setPeakParameter(IParameter* parameter) {
    peak = share(parameter);
}

// Needs a parameter: the callers test level and peak for null first.
double MeterAnimator::shown(IParameter* parameter) const {
    return ParamAccessor(parameter).normalizedToCurved(parameter->getNormalized());
}

void MeterAnimator::startFall(double target) {
    fallTarget = target;
    state = kFalling;
    // Change per time unit, as a share of the full range: with a fallTime of 2000, 50 units take
    // 0.025 off the level, however far away the target is.
    rate = -1.0 / fallTime;
}

void MeterAnimator::setValue(double position, int64 now) {
    // tick measures both the hold time and the length of a fall step from here, so a write to the
    // level restarts both.
    lastChange = now;
    if (level)
        ParamAccessor(level.get()).setCurvedValue(position, false);
}

void MeterAnimator::setLevel(int64 now, float position) {
    if (!level)
        return;
    double used = position;
    if (state != kPassive) {
        if (position > 0.99f) {
            state = kFull;
            used = 1.0;
            setValue(1.0, now);
        } else if (position < 0.01f) {
            // At rest a small level is written directly and the state stays; from any other state
            // the meter has to fall there.
            if (state == kAtRest)
                setValue(position, now);
            else
                startFall(0);
        } else {
            double current = shown(level.get());
            // The equality test still matches when tolerance is 0, where the strict comparison
            // would fail.
            if (position == current || std::fabs(position - current) < tolerance) {
                state = kHolding;
                lastChange = now;
            } else if (current > position)
                startFall(position);
            else {
                state = kRising;
                setValue(position, now);
            }
        }
    }
    // A peakTime of 0 stands for no peak taken yet, so the first level counts even if it is not
    // higher. An equal level does not prolong the hold.
    if (peak && (used > shown(peak.get()) || peakTime == 0)) {
        peakTime = now;
        ParamAccessor(peak.get()).setCurvedValue(used, false);
    }
}

void MeterAnimator::tick(int64 now) {
    if (!level)
        return;
    double current = shown(level.get());
    if (state != kPassive) {
        // Without a new level for more than 100 time units the meter starts to fall to 0. As
        // lastChange moves to now, elapsed is 0 in this call and the first step down comes with a
        // later tick.
        if (state != kAtRest && state != kFalling && now - lastChange > 100) {
            lastChange = now;
            startFall(0);
        }
        int64 elapsed = now - lastChange;
        if (state == kFalling && elapsed > 0) {
            double next = current + double(elapsed) * rate;
            // Snapping to 0 ends the fall; at rest, tick leaves the level alone.
            if (next < 0.01) {
                state = kAtRest;
                next = 0;
            } else if (elapsed > 100 && next < fallTarget) {
                next = fallTarget;
                state = kHolding;
            }
            setValue(next, now);
            current = next;
        }
    }
    // Once the hold time is over, the peak drops to the level just computed and a new hold begins.
    if (peak && peakTime + peakHold < now) {
        peakTime = now;
        ParamAccessor(peak.get()).setCurvedValue(current, false);
    }
}

}  // namespace Quorix
