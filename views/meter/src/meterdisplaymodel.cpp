/*
 * Keeps a meter's parameters by kind and channel, caches their values for views, and converts
 * between values, curve positions and scale ticks. Levels go in through setLevel and
 * setSingleValue; update later polls the parameters, compares them with the cache and tells the
 * listeners once if something differs. The curve reads range and flags straight from the model
 * through a plain pointer, which the model clears when it is destroyed. Set the range before the
 * parameters, because setParameter copies the limits into them.
 */
#include "tessaly/views/meter/meterdisplaymodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace Tessaly {

namespace {

// The tables must ascend: rangeTick stops at the first value above the maximum. The same holds for
// custom ticks.
constexpr float kMeterCurveTicks[] = {-72, -48, -36, -24, -12, -6, 0, 6, 10};
constexpr float kFineTicks[] = {-60, -48, -36, -24, -12, -9, -6, -3, 0, 3, 6, 9, 12, 15, 18, 21, 24};
constexpr float kCoarseTicks[] = {-60, -48, -36, -24, -12, 0, 12, 24};

// Lets the getters return a reference for an index out of range, since this object outlives the
// call.
const Variant& noValue() {
    static const Variant none;
    return none;
}

}  // namespace

//------------------------------------------------------------------------------------------
// MeterScaleCurve
//------------------------------------------------------------------------------------------

Object* MeterScaleCurve::clone() const {
    auto* copy = new MeterScaleCurve(model);
    copy->customTicks = customTicks;
    return copy;
}

tresult MeterScaleCurve::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMeterScaleTicks)
    return ParamCurve::queryInterface(iid, object);
}

// Turns a curve position into a share of the model's range. With a range of -60 to 0, a position
// that stands for -15 gives 45 / 60 = 0.75. The fader curve goes before an interpolator, and
// values outside the range are clamped to its ends.
double MeterScaleCurve::curveToLinear(double position) {
    if (!model)
        return position;
    if (model->hasFlag(MeterDisplayModel::kMeterCurveScale)) {
        const double dB = FaderCurve::fromNormalized(position, true);
        return std::clamp((dB - model->minValue) * model->invRange, 0.0, 1.0);
    }
    if (interpolator) {
        const double value = interpolator->normalizedToValue(float(position));
        return std::clamp((value - model->minValue) * model->invRange, 0.0, 1.0);
    }
    return position;
}

// The way back: 0.75 in a range of -60 to 0 becomes -15, which the fader curve or the interpolator
// then places. With neither, the input is returned as it came.
double MeterScaleCurve::linearToCurve(double normalized) {
    if (!model)
        return normalized;
    const double value = std::clamp(normalized, 0.0, 1.0) * model->range + model->minValue;
    if (model->hasFlag(MeterDisplayModel::kMeterCurveScale))
        return FaderCurve::toNormalized(value, true);
    if (interpolator)
        return interpolator->valueToNormalized(float(value));
    return normalized;
}

// Custom ticks replace the built-in tables for both kinds. The returned pointer may lead into
// customTicks, so it must not be kept across a change of that vector.
const float* MeterScaleCurve::tickTable(int32 kind, int32& count) const {
    if (!customTicks.empty()) {
        count = int32(customTicks.size());
        return customTicks.data();
    }
    if (model && model->hasFlag(MeterDisplayModel::kMeterCurveScale)) {
        count = int32(std::size(kMeterCurveTicks));
        return kMeterCurveTicks;
    }
    if (kind == 2) {
        count = int32(std::size(kFineTicks));
        return kFineTicks;
    }
    count = int32(std::size(kCoarseTicks));
    return kCoarseTicks;
}

// The ticks of kinds 2 and 3 are the table's values inside the range, then (with
// kRangeMaxTick) the range's maximum, unless the last value inside is that maximum already.
bool MeterScaleCurve::rangeTick(double& value, int32 kind, int32 index) const {
    if (!model || (kind != 2 && kind != 3) || index < 0)
        return false;
    int32 count = 0;
    const float* table = tickTable(kind, count);
    int32 counted = 0;
    for (int32 i = 0; i < count; i++) {
        const float v = table[i];
        if (v < model->minValue)
            continue;
        if (v > model->maxValue) {
            // With the coarse table and a range of -60 to 10, six values from -60 to 0 lie inside,
            // then 12 is too high and index 6 yields 10. With a maximum of 12, the value before 24
            // is the maximum already, so nothing is added.
            const bool extra = model->hasFlag(MeterDisplayModel::kRangeMaxTick) && (i == 0 || table[i - 1] != model->maxValue);
            if (extra && counted == index) {
                value = model->maxValue;
                return true;
            }
            return false;
        }
        if (counted == index) {
            value = v;
            return true;
        }
        counted++;
    }
    return false;
}

// Kind 1 counts in whole units from the rounded minimum, so index 5 above -60 is -55. The index is
// not checked here for that kind; getTick and isZeroTick do so first.
double MeterScaleCurve::tickValue(int32 kind, int32 index) const {
    if (kind == 1)
        return model ? double(std::lround(model->minValue) + index) : 0.0;
    double value = 0.0;
    return rangeTick(value, kind, index) ? value : 0.0;
}

int32 MeterScaleCurve::getTickCount(int32 kind) {
    if (!model)
        return 0;
    // This is the number of steps, not of marks: -60 to 0 gives 60, and getTick also accepts index
    // 60 for the upper end.
    if (kind == 1)
        return int32(std::lround(model->maxValue) - std::lround(model->minValue));
    if (kind != 2 && kind != 3)
        return 0;
    int32 counted = 0;
    double value = 0.0;
    // Counting by asking rangeTick until it refuses keeps the count in step with the ticks getTick
    // can deliver, the extra maximum included.
    while (rangeTick(value, kind, counted))
        counted++;
    return counted;
}

// Either output may be null. The label is appended to, so the caller passes an empty string to get
// the number alone.
bool MeterScaleCurve::getTick(double* position, String* label, int32 kind, int32 index) {
    if (!model)
        return false;
    double value = 0.0;
    if (kind == 1) {
        if (index < 0 || index > getTickCount(1))
            return false;
        value = tickValue(1, index);
    } else if (!rangeTick(value, kind, index)) {
        return false;
    }
    if (position) {
        // The fader curve takes the value itself; otherwise it first becomes a share of the range.
        // For -60 to 0 without an interpolator, -12 lands at 48 / 60 = 0.8.
        if (model->hasFlag(MeterDisplayModel::kMeterCurveScale))
            *position = FaderCurve::toNormalized(value, true);
        else
            *position = linearToCurve(std::clamp((value - model->minValue) * model->invRange, 0.0, 1.0));
    }
    if (label)
        label->appendIntValue(int64(std::lround(value)));
    return true;
}

// The exact comparison works because the built-in tables hold a true 0 and kind 1 yields whole
// numbers. The label drawing uses this to choose the highlight colour.
bool MeterScaleCurve::isZeroTick(int32 kind, int32 index) {
    double value = 0.0;
    if (kind == 1)
        return model && index >= 0 && index <= getTickCount(1) && tickValue(1, index) == 0.0;
    return rangeTick(value, kind, index) && value == 0.0;
}

//------------------------------------------------------------------------------------------
// MeterLevelFormatter
//------------------------------------------------------------------------------------------

bool MeterLevelFormatter::printString(String& text, const Variant& value) {
    const float level = value.asFloat();
    // Written as a negation so that NaN, for which each comparison is false, also prints as minus
    // infinity.
    if (!(level > floor)) {
        text = String::fromUTF8("-\u221E");
        return true;
    }
    int32 places = decimals;
    // Negative decimals mean precision by size: -4.5 prints as -4.50, -25.3 as -25.3 and -100 as
    // -100.
    if (places < 0)
        places = level > -10.f ? 2 : level > -100.f ? 1 : 0;
    // Large enough for the widest float: a sign, 39 digits, the point and the 9 decimals allowed
    // below make 50 characters.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", int(std::min(places, 9)), double(level));
    text = String::fromASCII(buffer);
    return true;
}

//------------------------------------------------------------------------------------------
// MeterDisplayModel
//------------------------------------------------------------------------------------------

DEFINE_CLASS(MeterDisplayModel, Object)

MeterDisplayModel::MeterDisplayModel()
    : curve(adopt(new MeterScaleCurve(this))), formatter(adopt(new MeterLevelFormatter)) {
    formatter->floor = minValue;
    flags |= kDrawLevels;
}

MeterDisplayModel::MeterDisplayModel(const MeterDisplayModel& other)
    : Object(other),
      ownerObject(other.ownerObject),
      singleValueParam(other.singleValueParam),
      flags(other.flags),
      minValue(other.minValue),
      maxValue(other.maxValue),
      range(other.range),
      invRange(other.invRange),
      warnThreshold(other.warnThreshold),
      clipThreshold(other.clipThreshold),
      meterCount(other.meterCount),
      params(other.params),
      levelFloats(other.levelFloats),
      singleValueFloat(other.singleValueFloat),
      values(other.values),
      singles(other.singles),
      singleValues(other.singleValues),
      listeners(other.listeners),
      curve(other.curve),
      formatter(other.formatter) {}

MeterDisplayModel::~MeterDisplayModel() {
    // A copied model shares this curve, which still points at the model that made it, so only that
    // one may clear the pointer. Afterwards the curve passes positions through unchanged and
    // reports no ticks.
    if (curve->model == this)
        curve->model = nullptr;
}

void MeterDisplayModel::setRange(float min, float max) {
    minValue = min;
    maxValue = max;
    range = std::fabs(max - min);
    // An empty range gets 0 instead of a division by zero, so values then map to position 0.
    invRange = range > 0.f ? 1.f / range : 0.f;
}

void MeterDisplayModel::setChannelCount(int32 count) {
    count = std::max(count, 0);
    if (count == getChannelCount())
        return;
    for (auto& list : params)
        list.resize(std::size_t(count));
    levelFloats.resize(std::size_t(count));
    // The polled list holds plain pointers, and shrinking may release parameters, so the list must
    // be collected again before update reads it.
    polledStale = true;
}

bool MeterDisplayModel::setParameter(int32 kind, int32 channel, IParameter* parameter) {
    if (kind < 0 || kind >= kKindCount || channel < 0 || channel >= getChannelCount())
        return false;
    if (parameter) {
        // A parameter keeps a curve or formatter of its own; the model's are only filled in where
        // there is none, the formatter for kind 1 alone.
        if (!parameter->getCurve())
            parameter->setCurve(curve->asCurve());
        if (kind == 1 && !parameter->getFormatter())
            parameter->setFormatter(formatter->asFormatter());
        parameter->setMin(Variant(double(minValue)));
        parameter->setMax(Variant(double(maxValue)));
        // The minimum is read back from the parameter, so the starting value is the limit as the
        // parameter holds it.
        Variant lowest;
        parameter->getMin(lowest);
        parameter->setValue(lowest, false);
    }
    params[std::size_t(kind)][std::size_t(channel)] = share(parameter);
    polledStale = true;
    // Typed pointers are kept for kind 0 only, the kind setLevel writes. They own nothing; the
    // reference in params keeps the object alive.
    if (kind == 0)
        levelFloats[std::size_t(channel)] = parameter ? nativeCast<FloatParam>(parameter) : nullptr;
    return true;
}

void MeterDisplayModel::setSingleValueParam(IParameter* parameter) {
    singleValueParam = share(parameter);
    singleValueFloat = parameter ? nativeCast<FloatParam>(parameter) : nullptr;
}

IParameter* MeterDisplayModel::getParameter(int32 kind, int32 channel) const {
    if (kind < 0 || kind >= kKindCount || channel < 0 || channel >= getChannelCount())
        return nullptr;
    return params[std::size_t(kind)][std::size_t(channel)].get();
}

// Returns true and marks the values dirty only when the parameter took a new value. A parameter of
// another type is bounded before comparing, so 20 sent to one already at its maximum of 6 counts
// as no change.
bool MeterDisplayModel::setBounded(IParameter* parameter, FloatParam* typed, double value) {
    if (typed) {
        if (!typed->setFloat(value, false))
            return false;
        flags |= kValuesDirty;
        return true;
    }
    if (!parameter)
        return false;
    Variant bounded;
    parameter->boundValue(bounded, Variant(value));
    Variant current;
    parameter->getValue(current);
    if (bounded == current)
        return false;
    parameter->setValue(bounded, false);
    flags |= kValuesDirty;
    return true;
}

bool MeterDisplayModel::setLevel(int32, int32 channel, double value) {
    if (channel < 0 || channel >= getChannelCount())
        return false;
    return setBounded(params[0][std::size_t(channel)].get(), levelFloats[std::size_t(channel)], value);
}

bool MeterDisplayModel::setSingleValue(double value) {
    return setBounded(singleValueParam.get(), singleValueFloat, value);
}

void MeterDisplayModel::setSingle(int32 index, IParameter* parameter) {
    if (index >= 0 && index < kSingleCount) {
        singles[std::size_t(index)] = share(parameter);
        polledStale = true;
    }
}

IParameter* MeterDisplayModel::getSingle(int32 index) const {
    return index >= 0 && index < kSingleCount ? singles[std::size_t(index)].get() : nullptr;
}

// Checks the size of the cache, not the channel count, because the cache is resized only in update
// and may lag behind setChannelCount.
const Variant& MeterDisplayModel::getValue(int32 kind, int32 channel) const {
    if (kind < 0 || kind >= kKindCount || channel < 0 || std::size_t(channel) >= values[std::size_t(kind)].size())
        return noValue();
    return values[std::size_t(kind)][std::size_t(channel)];
}

const Variant& MeterDisplayModel::getSingleValue(int32 index) const {
    return index >= 0 && index < kSingleCount ? singleValues[std::size_t(index)] : noValue();
}

// Flattens the filled slots into one list, so update needs no null checks. Singles carry
// kKindCount as their kind, one past the last real kind, which tells update to cache them in
// singleValues.
void MeterDisplayModel::collectPolled() {
    polled.clear();
    for (int32 kind = 0; kind < kKindCount; kind++)
        for (std::size_t channel = 0; channel < params[std::size_t(kind)].size(); channel++)
            if (IParameter* parameter = params[std::size_t(kind)][channel].get())
                polled.push_back({parameter, nativeCast<FloatParam>(parameter), kind, int32(channel)});
    for (int32 i = 0; i < kSingleCount; i++)
        if (IParameter* parameter = singles[std::size_t(i)].get())
            polled.push_back({parameter, nativeCast<FloatParam>(parameter), kKindCount, i});
    polledStale = false;
}

// Polled on every idle tick of every channel: a typed parameter is read without a virtual call
// and compared with the float last cached, so an unchanged value touches no Variant.
void MeterDisplayModel::update() {
    // Without listeners nothing is polled, so getValue keeps returning what was cached last.
    if (listeners.empty())
        return;
    if (polledStale)
        collectPolled();
    const std::size_t count = std::size_t(getChannelCount());
    // Must come before the loop over the entries, which indexes these lists by channel without a
    // check.
    for (auto& cached : values)
        if (cached.size() != count)
            cached.resize(count);
    bool changed = false;
    Variant value;
    for (Polled& entry : polled) {
        if (entry.typed) {
            const double current = entry.typed->getFloatValue();
            if (entry.seen && entry.last == current)
                continue;
            value = current;
        } else {
            entry.parameter->getValue(value);
        }
        Variant& cached = entry.kind == kKindCount ? singleValues[std::size_t(entry.index)]
                                                   : values[std::size_t(entry.kind)][std::size_t(entry.index)];
        if (!(value == cached)) {
            cached = value;
            changed = true;
        }
        if (entry.typed) {
            // A FloatParam holds no NaN: an equal float is an equal Variant.
            entry.last = value.floatValue();
            // The shortcut is allowed only if the cache really holds this float. Otherwise the
            // next poll compares Variants again.
            entry.seen = cached.getType() == Variant::kFloat && cached.floatValue() == entry.last;
        }
    }
    // One message covers the whole poll, however many values changed.
    if (changed)
        notifyViews(IMeterModelListener::kValuesChanged);
}

void MeterDisplayModel::notifyViews(int32 reason) {
    // A listener may remove itself while it is told: the listeners of the moment are told, each
    // while it is still listed. A few are kept on the stack (views tell many times a second).
    constexpr std::size_t kOnStack = 8;
    IMeterModelListener* onStack[kOnStack];
    std::vector<IMeterModelListener*> onHeap;
    const std::size_t count = listeners.size();
    IMeterModelListener* const* told = onStack;
    if (count <= kOnStack) {
        std::copy(listeners.begin(), listeners.end(), onStack);
    } else {
        onHeap = listeners;
        told = onHeap.data();
    }
    // A listener removed by an earlier one is skipped before its pointer is used. One added
    // meanwhile is first told next time.
    for (std::size_t i = 0; i < count; i++)
        if (std::find(listeners.begin(), listeners.end(), told[i]) != listeners.end())
            told[i]->meterModelChanged(reason);
}

// Listeners are not owned and must remove themselves before they die. One added twice is told
// twice and needs two removals.
void MeterDisplayModel::addListener(IMeterModelListener* listener) {
    if (listener)
        listeners.push_back(listener);
}

// An unknown listener is ignored, which lets a scale remove itself both when it is detached and in
// its destructor.
void MeterDisplayModel::removeListener(IMeterModelListener* listener) {
    auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

}  // namespace Tessaly
