// Parameter, IntParam, FloatParam, ScrollParam and StringParam.
#include "quorix/params/parameters.h"
#include "quorix/params/switchtext.h"

#include <atomic>
#include <cstring>
#include "quorix/params/curvedvalue.h"
#include "quorix/params/paramcurve.h"
#include "quorix/object/formatter.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/quorixtext.h"
#include "quorix/system/system.h"

#include <cmath>
#include <cstring>

#include "numbers.h"
#include "paramscript.h"

namespace Quorix {

// Ahead of the program's initialisers of default priority, like the shared identifiers.
#define QUORIX_PARAM_ID(name, text) \
    const CString name __attribute__((init_priority(1000))) = GetConstantCString(text);

QUORIX_PARAM_ID(ParamSignals::kBeginEdit, "beginEdit")
QUORIX_PARAM_ID(ParamSignals::kEndEdit, "endEdit")
QUORIX_PARAM_ID(ParamSignals::kRangeChanged, "rangeChanged")
QUORIX_PARAM_ID(ParamSignals::kOriginalDestroyed, "originalDestroyed")
QUORIX_PARAM_ID(ParamSignals::kExtendMenu, "extendMenu")

namespace {

// min(v, max), then max(that, min): with min above max every value becomes min.
template <class T>
T limitTo(T v, T min, T max) {
    // A NaN compares false and would come out as max or min, so setFloat, setValue and boundValue
    // of FloatParam sort it out before they get here.
    T limited = v < max ? v : max;
    return limited > min ? limited : min;
}

// A new minimum (lower) or maximum of a numeric kind, stored already: a value left outside the
// range moves onto the bound through setValue without update; otherwise the change is
// announced.
template <class T>
void boundChanged(Parameter& parameter, bool lower, T bound, T value) {
    // The caller must have stored the bound already, because setValue limits against the stored
    // range. With value 3, a new minimum of 5 sets the value to 5; the controller gets no
    // paramChanged for it, since update is false.
    if (lower ? value < bound : value > bound)
        parameter.setValue(Variant(lower ? value : bound), false);
    else
        parameter.deferChanged();
}

}  // namespace

// An invalid class id asks for the class registered under the interface id of IParameter. Returns
// null when the instance cannot be made.
IParameter* createParameterInstance(const UID& classID) {
    void* object = nullptr;
    const UID& id = classID.isValid() ? classID : IParameter::iid;
    if (GetPlugInManager()->createInstance(id, IParameter::iid, &object) != kResultOk)
        return nullptr;
    return static_cast<IParameter*>(object);
}

//------------------------------------------------------------------------------------------
// Parameter
//------------------------------------------------------------------------------------------

DEFINE_CLASS(Parameter, Object)

Parameter::Parameter(const CString& name) : name(name) {}

// The copy shares curve and formatter with the original and takes its flags and state. The
// controller is left out, so the copy reports to nobody until connect is called on it.
Parameter::Parameter(const Parameter& other)
    : Object(other),
      IParameter(),
      tag(other.tag),
      flags(other.flags),
      state(other.state),
      name(other.name),
      curve(other.curve),
      formatter(other.formatter) {}

// Sent at once, since a deferred signal would go out after the object is gone. The derived parts
// are already destroyed here, so a receiver can use no more than the Parameter base.
Parameter::~Parameter() {
    signalNow(Signals::kDestroyed);
}

namespace {
std::atomic<uint64> parameterRenames{0};
}  // namespace

// Counts a change from one non-empty name to a different one. The first naming and setting the
// same name again do not count.
void ParamNames::renamed(const CString& oldName, const CString& newName) {
    if (!oldName.isEmpty() && std::strcmp(oldName.text(), newName.text()) != 0)
        parameterRenames.fetch_add(1, std::memory_order_release);
}

// Whoever keeps parameters by name can compare this count with an earlier one to learn that some
// name has changed since. The acquire load pairs with the release in renamed.
uint64 ParamNames::renameCount() {
    return parameterRenames.load(std::memory_order_acquire);
}

void Parameter::setName(const CString& newName) {
    ParamNames::renamed(name, newName);
    name = newName;
}

// Converts the value to what the parameter type can read. A string parameter gets the value as
// text. For the number types a text is tried as a number first and handed to fromString if it is
// none. Numbers, and values for other types, pass through as they are.
void Parameter::setValueFromVariant(IParameter* parameter, const Variant& value, bool update) {
    if (!parameter)
        return;
    int32 type = parameter->getType();
    bool number = value.isInt() || value.isFloat();
    if (type == ParamType::kString) {
        String text;
        value.toString(text);
        parameter->fromString(text, update);
        return;
    }
    if (!number && (type == ParamType::kToggle || type == ParamType::kInteger || type == ParamType::kList)) {
        String text;
        value.toString(text);
        int64 integer = 0;
        // The number reading goes first, so the text "3" selects value 3 of a list even if an
        // entry is called "3".
        if (text.getIntValue(integer))
            parameter->setValue(Variant(integer), update);
        else
            parameter->fromString(text, update);
        return;
    }
    if (!number && type == ParamType::kFloat) {
        String text;
        value.toString(text);
        double number = 0;
        if (text.getFloatValue(number))
            parameter->setValue(Variant(number), update);
        else
            parameter->fromString(text, update);
        return;
    }
    parameter->setValue(value, update);
}

void Parameter::rangeChanged() {
    notifyControllerObserver(ParamSignals::kRangeChanged);
    signalNow(ParamSignals::kRangeChanged);
}

// A controller that observes this parameter is told at once, ahead of the notice that goes out
// through deferChangedNotice. paramChanged is not called from here; that is left to
// notifyController.
void Parameter::deferChanged() {
    if (flags & ParamFlags::kObservedByController)
        notifyControllerObserver(Signals::kChanged);
    deferChangedNotice();
}

// Signals before it returns, unlike deferChanged, so receivers run inside the caller's own call.
void Parameter::signalChangedNow(const IMessage& changed) {
    notifyControllerObserver(Signals::kChanged);
    GetSignalHandler()->signal(asSubject(), changed);
}

bool Parameter::toString(String& text, int32) const {
    static_cast<const IParameter*>(this)->toString(text);
    return true;
}

tresult Parameter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IParameter)
    return Object::queryInterface(iid, object);
}

// The message is copied to the heap because the caller's one may be gone by the time the deferred
// signal is delivered.
void Parameter::signal(const IMessage& message) {
    Object::deferSignal(adopt(new Message(message)));
}

void Parameter::signalNow(const CString& id) {
    GetSignalHandler()->signal(asSubject(), Message(id));
}

// Needs both the flag and a connected controller. A controller without IObserver is passed over
// silently.
void Parameter::notifyControllerObserver(const CString& id) {
    if (!(flags & ParamFlags::kObservedByController) || !controller)
        return;
    if (auto observer = queryInterfacePtr<IObserver>(controller))
        observer->notify(asSubject(), Message(id));
}

// Setters call this before they store a value. True means the caller has to store it and then call
// changed; false means there is nothing to store.
bool Parameter::prepareChange(bool unchangedValue, bool update) {
    if (unchangedValue) {
        // With kSignalAlways, setting the same value again is still announced, as if it had
        // changed.
        if (flags & ParamFlags::kSignalAlways)
            changed(update);
        return false;
    }
    // The controller is called here while the old value is still in place, and again from changed
    // once the new one is stored. With kNotifyBeforeChangeIdle the early call is left out between
    // beginEdit and endEdit.
    if (update && ((flags & ParamFlags::kNotifyBeforeChange) ||
                   ((flags & ParamFlags::kNotifyBeforeChangeIdle) && !(flags & ParamFlags::kEditing))))
        notifyController();
    return true;
}

// Has to follow the store, since receivers told at once read the value back from the parameter.
void Parameter::changed(bool update) {
    deferChanged();
    if (update)
        notifyController();
}

void Parameter::enable(bool newState) {
    if (newState == isEnabled())
        return;
    if (newState)
        flags &= ~ParamFlags::kDisabled;
    else
        flags |= ParamFlags::kDisabled;
    deferChanged();
}

void Parameter::setFlag(uint32 mask, bool newState) {
    if (isFlag(mask) == newState)
        return;
    if (newState)
        flags |= mask;
    else
        flags &= ~mask;
    // Other flags change without notice; these three groups are announced.
    if (mask & (ParamFlags::kBipolar | ParamFlags::kReverse | ParamFlags::kAppearance))
        deferChanged();
}

void Parameter::setState(int32 newState) {
    if (newState == state)
        return;
    state = newState;
    deferChanged();
}

// Replaces the earlier connection. A null observer disconnects, as the methods that use controller
// check it first.
void Parameter::connect(IParamObserver* observer, int32 newTag) {
    controller = observer;
    tag = newTag;
}

void Parameter::notifyController() {
    if (controller)
        controller->paramChanged(this);
}

// The flag is set before the controller is called, so the controller already finds the parameter
// in editing. It is a flag and not a counter: after two calls of beginEdit, one endEdit ends the
// edit.
void Parameter::beginEdit() {
    flags |= ParamFlags::kEditing;
    if (controller)
        controller->paramEdit(this, true);
    signalNow(ParamSignals::kBeginEdit);
}

void Parameter::endEdit() {
    flags &= ~ParamFlags::kEditing;
    if (controller)
        controller->paramEdit(this, false);
    signalNow(ParamSignals::kEndEdit);
}

// Asks the controller for a resolver directly, and then through its extension provider. Null if
// there is no controller or neither way yields one.
IUnknown* Parameter::resolve() {
    if (!controller)
        return nullptr;
    auto resolver = queryInterfacePtr<IParamResolver>(controller);
    if (!resolver)
        if (auto provider = queryInterfacePtr<IExtensionProvider>(controller))
            resolver = queryInterfacePtr<IParamResolver>(provider->getExtension(Signals::kResolver));
    if (!resolver)
        return nullptr;
    return resolver->resolveParameter(this);
}

// The base class is a toggle whose value and default are bits in flags, which is why the copy
// constructor has no value member to copy.
void Parameter::getValue(Variant& value) const {
    value = int32((flags & ParamFlags::kToggleValue) ? 1 : 0);
}

void Parameter::setValue(const Variant& value, bool update) {
    // Cleared by any setValue, even if the value turns out unreadable or unchanged.
    flags &= ~ParamFlags::kTransmitMark;
    int64 integer = 0;
    if (!ParamNumbers::readInteger(value, integer))
        return;
    // Anything from 1 up is on; 0 and negative numbers are off.
    bool on = integer >= 1;
    if (!prepareChange(on == isFlag(ParamFlags::kToggleValue), update))
        return;
    if (on)
        flags |= ParamFlags::kToggleValue;
    else
        flags &= ~ParamFlags::kToggleValue;
    changed(update);
}

void Parameter::getMin(Variant& value) const {
    value = int32(0);
}

void Parameter::getMax(Variant& value) const {
    value = int32(1);
}

void Parameter::getDefault(Variant& value) const {
    value = int32((flags & ParamFlags::kToggleDefault) ? 1 : 0);
}

void Parameter::setDefault(const Variant& value) {
    int64 integer = 0;
    if (!ParamNumbers::readInteger(value, integer))
        return;
    if (integer != 0)
        flags |= ParamFlags::kToggleDefault;
    else
        flags &= ~ParamFlags::kToggleDefault;
}

// Gives the value that in would be limited to without storing it: -3 becomes 0 and 7 becomes 1. An
// input that is no number yields the current value.
void Parameter::boundValue(Variant& out, const Variant& in) const {
    int64 integer = 0;
    if (!ParamNumbers::readInteger(in, integer)) {
        getValue(out);
        return;
    }
    out = int32(integer < 0 ? 0 : integer > 1 ? 1 : integer);
}

// Stops at the maximum without calling setValue, so nothing is signalled there. The bounds come
// from the virtual getters, so derived kinds step within their own range.
void Parameter::increment() {
    Variant value, max;
    getValue(value);
    getMax(max);
    if (value.asLargeInt() < max.asLargeInt())
        setValue(Variant(value.asLargeInt() + 1), true);
}

void Parameter::decrement() {
    Variant value, min;
    getValue(value);
    getMin(min);
    if (value.asLargeInt() > min.asLargeInt())
        setValue(Variant(value.asLargeInt() - 1), true);
}

// Takes over the value of another parameter, possibly of another range. String parameters take the
// value itself, as they have no range to scale by.
void Parameter::takeValue(IParameter* other, bool update) {
    if (!other)
        return;
    Variant value;
    if (getType() == ParamType::kString) {
        other->getValue(value);
        setValue(value, update);
        return;
    }
    Variant min, max, otherMin, otherMax;
    getMin(min);
    getMax(max);
    other->getMin(otherMin);
    other->getMax(otherMax);
    // Equal ranges pass the value on exactly. Otherwise it travels as a float position: 50 in a
    // range of 0 to 100 becomes 0.5 in a range of 0 to 1.
    if (min == otherMin && max == otherMax) {
        other->getValue(value);
        setValue(value, update);
    } else
        setNormalized(other->getNormalized(), update);
}

float Parameter::getNormalized() const {
    Variant value;
    getValue(value);
    return valueToNormalized(value);
}

void Parameter::setNormalized(float normalized, bool update) {
    Variant value;
    normalizedToValue(value, normalized);
    setValue(value, update);
}

float Parameter::valueToNormalized(const Variant& value) const {
    Variant min, max;
    getMin(min);
    getMax(max);
    double low = min.asDouble(), high = max.asDouble();
    // An empty range would divide by zero. The result is not limited: a value outside the range
    // gives a position below 0 or above 1.
    if (high == low)
        return 0.f;
    return float((value.asDouble() - low) / (high - low));
}

// Linear and without limits; setNormalized relies on setValue to bring the result into range.
void Parameter::normalizedToValue(Variant& out, float normalized) const {
    Variant min, max;
    getMin(min);
    getMax(max);
    double low = min.asDouble(), high = max.asDouble();
    out = double(normalized) * (high - low) + low;
}

// Setting the curve already in use does nothing. A new one is announced although the value stays,
// since it changes where the value is shown.
void Parameter::setCurve(IParamCurve* newCurve) {
    if (newCurve == curve)
        return;
    curve = share(newCurve);
    deferChanged();
}

void Parameter::setFormatter(IFormatter* newFormatter) {
    if (newFormatter == formatter)
        return;
    formatter = share(newFormatter);
    deferChanged();
}

// False means there is no formatter and out is untouched, so the caller prints the value itself.
bool Parameter::printWithFormatter(String& out, const Variant& value) const {
    if (!formatter)
        return false;
    // A formatter with kNormalized prints the position from 0 to 1 instead of the value.
    // fromFormattedString makes the same distinction when reading.
    if (formatter->getFlags() & IFormatter::kNormalized)
        formatter->printString(out, Variant(double(valueToNormalized(value))));
    else
        formatter->printString(out, value);
    return true;
}

// Writes value just on success. Infinity and NaN count as unread, so they do not reach the setters
// by way of a text.
bool Parameter::scanWithFormatter(const String& text, Variant& value) const {
    Variant scanned;
    if (!formatter || !formatter->scanString(scanned, text))
        return false;
    if (scanned.isFloat() && !std::isfinite(scanned.floatValue()))
        return false;
    value = scanned;
    return true;
}

ParamTextResult Parameter::fromFormattedString(const String& text, bool update) {
    Variant value;
    if (!scanWithFormatter(text, value))
        return ParamTextResult::refused(ParamTextResult::kUnreadable, text, describeTextInput(formatter.get(), getType()));
    // The scan succeeded, so the formatter is not null here.
    if (formatter->getFlags() & IFormatter::kNormalized)
        setNormalized(value.asFloat(), update);
    else
        setValue(value, update);
    return ParamTextResult::done();
}

void Parameter::printValue(String& out, const Variant& value) const {
    out.empty();
    if (!printWithFormatter(out, value))
        value.toString(out);
}

void Parameter::toString(String& out) const {
    Variant value;
    getValue(value);
    printValue(out, value);
}

// Tries switch words for a toggle first, then the formatter, then a plain 0 or 1. A refused text
// leaves the value as it was and returns a description of what would have been read.
ParamTextResult Parameter::fromString(const String& text, bool update) {
    // A toggle takes a switch word (on/off, yes/no, true/false, 1/0), also when its formatter
    // prints other words.
    if (getType() == ParamType::kToggle) {
        const SwitchText typed = readSwitchText(MutableCString(text, Encoding::kUTF8).text());
        if (typed.read) {
            setValue(Variant(int32(typed.on ? 1 : 0)), update);
            return ParamTextResult::done();
        }
    }
    if (formatter)
        return fromFormattedString(text, update);
    // Else a number that is 0 or 1 ("1.0" too); any other text, a number between the two too,
    // is no state.
    Variant parsed;
    parsed.fromString(text);
    int64 integer = -1;
    // Comparing the float with the integer read from it rejects fractions: "1.0" equals 1 and
    // passes, "0.5" equals no integer and is refused.
    if (!(parsed.isInt() || parsed.isFloat()) || !ParamNumbers::readInteger(parsed, integer) ||
        (integer != 0 && integer != 1) || (parsed.isFloat() && parsed.floatValue() != double(integer)))
        return ParamTextResult::refused(ParamTextResult::kUnreadable, text, describeTextInput(nullptr, getType()));
    setValue(Variant(int32(integer)), update);
    return ParamTextResult::done();
}

//------------------------------------------------------------------------------------------
// IntParam
//------------------------------------------------------------------------------------------

DEFINE_CLASS(IntParam, Parameter)

IntParam::IntParam(int32 min, int32 max, const CString& name)
    : Parameter(name), minValue(min), maxValue(max), value(min), defaultValue(min) {}

// If the minimum lies above the maximum, the result is the minimum, as limitTo defines it.
int32 IntParam::bound(int32 v) const {
    return limitTo(v, minValue, maxValue);
}

void IntParam::setIntValue(int32 v, bool update) {
    // Limited before the comparison, so asking for 150 when the value already stands at a maximum
    // of 100 counts as unchanged.
    int32 bounded = bound(v);
    if (!prepareChange(bounded == value, update))
        return;
    value = bounded;
    changed(update);
}

void IntParam::setValue(const Variant& newValue, bool update) {
    flags &= ~ParamFlags::kTransmitMark;
    int32 integer = 0;
    if (ParamNumbers::readInteger(newValue, integer))
        setIntValue(integer, update);
}

void IntParam::setMin(const Variant& newMin) {
    int32 min = 0;
    if (!ParamNumbers::readInteger(newMin, min) || min == minValue)
        return;
    // Stored first, because boundChanged goes through setValue, which limits to the stored range.
    // Moving 0..10 to 20..30 by the minimum first puts the range at 20..10 for a moment; the value
    // becomes 20 and stays there when the maximum follows.
    minValue = min;
    boundChanged(*this, true, min, value);
}

void IntParam::setMax(const Variant& newMax) {
    int32 max = 0;
    if (!ParamNumbers::readInteger(newMax, max) || max == maxValue)
        return;
    maxValue = max;
    boundChanged(*this, false, max, value);
}

// The default is not limited to the range, and changing it is not announced.
void IntParam::setDefault(const Variant& newDefault) {
    ParamNumbers::readInteger(newDefault, defaultValue);
}

void IntParam::boundValue(Variant& out, const Variant& in) const {
    // Starts from the current value, which is the answer for an unreadable input. This relies on
    // readInteger leaving its target alone when it fails.
    int32 integer = value;
    ParamNumbers::readInteger(in, integer);
    out = bound(integer);
}

// The difference is taken in 64 bits, as the full int32 range does not fit in 32. The result is at
// least 1, even for an empty range, and saturates at the int32 maximum.
int32 IntParam::getPrecision() const {
    int64 steps = int64(maxValue) - int64(minValue);
    return steps < 1 ? 1 : saturateCast<int32>(steps);
}

float IntParam::valueToNormalized(const Variant& v) const {
    int32 integer = 0;
    // An empty range would divide by zero, so it gives 0, as does a value that is no integer.
    if (maxValue == minValue || !ParamNumbers::readInteger(v, integer))
        return 0.f;
    return float(int64(integer) - minValue) / float(int64(maxValue) - minValue);
}

// In a range of -5 to 5, position 0.26 gives 2.6 + 0.5 = 3.1, cut to 3 steps, and so the value -2.
// The minimum is added after the cut, so negative values round the same way as positive ones.
void IntParam::normalizedToValue(Variant& out, float normalized) const {
    // In float, as the stored positions were made: (max - min) * n + 0.5, cut toward zero.
    float position = float(int64(maxValue) - minValue) * normalized + 0.5f;
    int64 steps = 0;
    // A position that cannot be cut to an integer yields the current value, so setNormalized then
    // changes nothing.
    if (!ParamNumbers::truncate(double(position), steps)) {
        out = value;
        return;
    }
    constexpr int64 kLimit = int64(1) << 33;  // beyond any sum that can still fit
    // Limited before the minimum is added so that the sum cannot overflow int64. saturateCast then
    // brings it into int32.
    steps = steps > kLimit ? kLimit : steps < -kLimit ? -kLimit : steps;
    out = saturateCast<int32>(steps + minValue);
}

// A number outside the range is not refused: setValue limits it, so "500" in a range of 0 to 100
// sets 100 and reports success.
ParamTextResult IntParam::fromString(const String& text, bool update) {
    if (formatter)
        return fromFormattedString(text, update);
    int64 integer = 0;
    if (!text.getIntValue(integer))
        return ParamTextResult::refused(ParamTextResult::kUnreadable, text, describeTextInput(nullptr, getType()));
    setValue(Variant(integer), update);
    return ParamTextResult::done();
}

//------------------------------------------------------------------------------------------
// FloatParam
//------------------------------------------------------------------------------------------

DEFINE_CLASS(FloatParam, Parameter)

FloatParam::FloatParam(double min, double max, const CString& name)
    : Parameter(name), own{min, min, max}, defaultValue(min) {}

// Copies the numbers the other object currently uses, from its own slot or a shared one, but does
// not join the shared slot.
FloatParam::FloatParam(const FloatParam& other)
    : Parameter(other), own(*other.live), defaultValue(other.defaultValue), precision(other.precision) {}

// Moves value and range into the given slot, or back into own when slot is null. Through live the
// rest of the class reads and writes whichever one is in use.
void FloatParam::useSlot(std::shared_ptr<FloatSlot> slot) {
    if (slot.get() == live)
        return;
    // What the new slot held before is overwritten with this parameter's numbers.
    if (slot) {
        *slot = *live;
        live = slot.get();
    } else {
        own = *live;
        live = &own;
    }
    // Comes last because the old slot may be freed here, and the copy above still reads from it
    // through live.
    shared = std::move(slot);
}

double FloatParam::bound(double v) const {
    return limitTo(v, live->min, live->max);
}

void FloatParam::setFloatValue(double v, bool update) {
    double bounded = bound(v);
    if (!prepareChange(bounded == live->value, update))
        return;
    live->value = bounded;
    changed(update);
}

// Returns whether the value changed. It leaves early for an unchanged value, so unlike setValue it
// then keeps kTransmitMark and sends no signal under kSignalAlways.
bool FloatParam::setFloat(double v, bool update) {
    if (std::isnan(v))
        return false;
    const double bounded = bound(v);
    if (bounded == live->value)
        return false;
    flags &= ~ParamFlags::kTransmitMark;
    setFloatValue(bounded, update);
    return true;
}

void FloatParam::setValue(const Variant& newValue, bool update) {
    setValue(newValue.isFloat() ? newValue.floatValue() : newValue.asDouble(), update);
}

void FloatParam::setValue(double number, bool update) {
    flags &= ~ParamFlags::kTransmitMark;
    // A NaN leaves the value alone, though kTransmitMark is cleared already.
    if (!std::isnan(number))
        setFloatValue(number, update);
}

void FloatParam::setMin(const Variant& newMin) {
    double min = newMin.asDouble();
    // A NaN bound is refused, since comparisons with it fail and limitTo would no longer hold the
    // value.
    if (std::isnan(min) || min == live->min)
        return;
    live->min = min;
    boundChanged(*this, true, min, live->value);
}

void FloatParam::setMax(const Variant& newMax) {
    double max = newMax.asDouble();
    if (std::isnan(max) || max == live->max)
        return;
    live->max = max;
    boundChanged(*this, false, max, live->value);
}

void FloatParam::boundValue(Variant& out, const Variant& in) const {
    double number = in.asDouble();
    out = std::isnan(number) ? live->value : bound(number);
}

bool FloatParam::setPrecision(int32 steps) {
    // step divides by the precision, so 0 is refused and the old one stays.
    if (steps == 0)
        return false;
    precision = steps;
    return true;
}

float FloatParam::valueToNormalized(const Variant& v) const {
    double number = v.asDouble();
    // Written as a negated comparison so that a NaN gives 0 as well, like a number at or below the
    // minimum. Above the maximum the result exceeds 1.
    if (live->max == live->min || !(number > live->min))
        return 0.f;
    return float((number - live->min) / (live->max - live->min));
}

void FloatParam::normalizedToValue(Variant& out, float normalized) const {
    out = double(normalized) * (live->max - live->min) + live->min;
}

void FloatParam::printValue(String& out, const Variant& v) const {
    out.empty();
    if (printWithFormatter(out, v))
        return;
    // Without a formatter a float is printed with two decimals, and other values as the variant
    // prints them.
    if (v.isFloat())
        out.appendFloatValue(v.floatValue(), 2);
    else
        v.toString(out);
}

ParamTextResult FloatParam::fromString(const String& text, bool update) {
    if (formatter)
        return fromFormattedString(text, update);
    double number = 0;
    // Infinity and NaN are refused, while a finite number outside the range is limited by
    // setValue.
    if (!text.getFloatValue(number) || !std::isfinite(number))
        return ParamTextResult::refused(ParamTextResult::kUnreadable, text, describeTextInput(nullptr, getType()));
    setValue(Variant(number), update);
    return ParamTextResult::done();
}

// Moves one step up or down in curved positions, so steps are even along the curve and not in
// values. With a precision of 100, position 0.504 goes up to 0.514 and is rounded to 0.51.
void FloatParam::step(int32 direction) {
    ParamAccessor accessor(this);
    double position = accessor.normalizedToCurved(getNormalized());
    // At the end of the travel nothing is set, so neither the controller nor a receiver is called.
    if ((direction > 0 && position >= 1.0) || (direction < 0 && position <= 0.0))
        return;
    double steps = precision;
    double unit = 1.0 / steps;
    // If the first try leaves the position where it was, as where the curve gives the same value
    // for both points, the second aims two units away.
    for (int32 attempt = 1; attempt <= 2; attempt++) {
        double target = position + attempt * direction * unit;
        target = target < 0.0 ? 0.0 : target > 1.0 ? 1.0 : target;
        target = roundToNearest(target * steps) * unit;  // onto the grid of steps
        setNormalized(float(accessor.curvedToNormalized(target)), true);
        // Reads the position back from the stored value, so it sees limiting and rounding too.
        if (accessor.normalizedToCurved(getNormalized()) != position)
            return;
    }
}

//------------------------------------------------------------------------------------------
// ScrollParam
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ScrollParam, IntParam)

tresult ScrollParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IScrollParameter)
    return IntParam::queryInterface(iid, object);
}

int32 ScrollParam::getStep() const {
    // A twelfth of a page in range units, computed in float.
    float range = float(int64(maxValue) - minValue);
    int32 steps = 0;
    // A range of 1200 with a page size of 0.25 gives 300 / 12 = 25. Small results are raised to 1,
    // or increment and decrement would not move.
    if (!ParamNumbers::truncate(double(range * pageSize * 0.083333336f), steps) || steps < 1)
        return 1;
    return steps;
}

void ScrollParam::increment() {
    // Added in 64 bits, so the sum cannot wrap near the int32 limits.
    setValue(Variant(int64(value) + getStep()), true);
}

void ScrollParam::decrement() {
    setValue(Variant(int64(value) - getStep()), true);
}

void ScrollParam::setPageSize(float size) {
    if (size == pageSize)
        return;
    // Going from one page size above 1 to another is stored without notice.
    bool silent = pageSize > 1.f && size > 1.f;
    pageSize = size;
    if (!silent)
        deferChanged();
}

void ScrollParam::setRange(int32 max, float size) {
    if (max == maxValue && size == pageSize)
        return;
    // With the same maximum, a page size that stays on its side of 1 is stored silently. Crossing
    // 1 or a new maximum is announced.
    bool needed = !(max == maxValue && (pageSize > 1.f) == (size > 1.f));
    pageSize = size;
    minValue = 0;
    maxValue = max;
    // Lowered directly and not through setValue, so the controller gets no paramChanged for it.
    if (value > max)
        value = max;
    if (needed)
        deferChanged();
}

//------------------------------------------------------------------------------------------
// StringParam
//------------------------------------------------------------------------------------------

DEFINE_CLASS(StringParam, Parameter)

void StringParam::getValue(Variant& out) const {
    out = text;
    out.share();
}

void StringParam::setValue(const Variant& value, bool update) {
    flags &= ~ParamFlags::kTransmitMark;
    // Values that are no strings are ignored here; setValueFromVariant converts them to text
    // before it reaches a string parameter.
    if (value.isString())
        fromString(value.asString(), update);
}

void StringParam::getDefault(Variant& out) const {
    out = defaultText;
    out.share();
}

void StringParam::setDefault(const Variant& value) {
    // Unlike setValue, this takes values of other kinds too, by their text.
    value.toString(defaultText);
}

void StringParam::printValue(String& out, const Variant&) const {
    // Prints the parameter's own text and ignores the value passed in.
    out = text;
}

ParamTextResult StringParam::fromString(const String& newText, bool update) {
    // Exactly the text given: a text that only collates equal (control characters) is new.
    if (prepareChange(newText.isIdentical(text), update)) {
        text = newText;
        changed(update);
    }
    // Success is reported for unchanged text too, as a string parameter refuses nothing.
    return ParamTextResult::done();
}

//------------------------------------------------------------------------------------------
// Texts that do not read
//------------------------------------------------------------------------------------------

ParamTextResult ParamTextResult::refused(Code code, const String& text, const char* expected) {
    ParamTextResult result;
    result.code = code;
    result.text = text;
    // getMessage reads the first character of expected, so a null is replaced by an empty text.
    result.expected = expected ? expected : "";
    return result;
}

// Empty after success. A refusal reads, for example, cannot read "abc" as a gain in dB.
String ParamTextResult::getMessage() const {
    String message;
    if (code == kDone)
        return message;
    message.appendASCII(code == kNoTarget ? "nothing takes the text \"" : "cannot read \"");
    message.append(text).appendASCII("\"");
    // The expected input is named just for unreadable text, and left out when there is no
    // description.
    if (code == kUnreadable && *expected)
        message.appendASCII(" as ").appendASCII(expected);
    return message;
}

// The first table entry that fits the formatter's name decides. Without a formatter, without a
// name or without a fitting entry, the parameter type decides instead.
const char* Parameter::describeTextInput(IFormatter* formatter, int32 type) {
    // By the unit or formatter name; a composite unit ("pan/~/R") by its base.
    static const struct {
        const char* name;
        const char* input;
    } kInputs[] = {
        {"gain.db", "a gain in dB"},
        {"gain", "a gain in dB"},
        {"freq", "a frequency in Hz (kHz with k)"},
        {"eqq", "an EQ quality"},
        {"time", "a time in ms or s"},
        {"ms", "a time in ms"},
        {"ratio", "a ratio"},
        {"pan", "a pan position (L<number>, <C> or R<number>)"},
        {"bpm", "a tempo in BPM"},
        {"count", "a whole number"},
        {"int", "a whole number"},
        {"float", "a number"},
        {"percent", "a percentage"},
        {"System.Percent", "a percentage"},
        {"System.Int", "a whole number"},
        {"System.PlusOne", "a whole number"},
        {"System.Duration", "a duration"},
        {"System.ByteSize", "a size in bytes"},
        {"System.SIByteSize", "a size in bytes"},
    };
    const char* name = formatter ? formatter->getFactoryName() : nullptr;
    if (name && *name) {
        // Length up to the first slash, or the whole name if it has none: 3 for "pan/~/R".
        const size_t base = std::strcspn(name, "/");
        for (const auto& entry : kInputs) {
            // The name itself, or one of its variants ("gain.0.value", "System.PercentInt").
            const size_t length = std::strlen(entry.name);
            // A prefix alone is not enough for the short names: "int" fits "int" and "int.x" but
            // not "integer". The "System." entries accept any continuation, so "System.PercentInt"
            // is found under "System.Percent".
            if (length <= base && std::strncmp(name, entry.name, length) == 0 &&
                (length == base || name[length] == '.' || std::strncmp(entry.name, "System.", 7) == 0))
                return entry.input;
        }
    }
    // A type without a case of its own gets the general wording, so the result is not null.
    switch (type) {
        case ParamType::kToggle:
            return kSwitchTextInput;
        case ParamType::kInteger:
        case ParamType::kScroll:
            return "a whole number";
        case ParamType::kFloat:
            return "a number";
        case ParamType::kList:
            return "an entry of the list";
        case ParamType::kColor:
            return "a colour";
        default:
            return "a value";
    }
}

// Class ids of the records.
const bool parameterClassIDs = [] {
    // Runs during static initialisation; the returned true merely gives the constant something to
    // hold. The script methods and properties are set on the record of Parameter alone, while the
    // derived classes get just their ids here.
    Parameter::metaClass.classID = ParamClassID::kParameter;
    Parameter::metaClass.methods = ParamScript::kParameterMethods;
    Parameter::metaClass.properties = ParamScript::kParameterProperties;
    IntParam::metaClass.classID = ParamClassID::kIntParam;
    FloatParam::metaClass.classID = ParamClassID::kFloatParam;
    ScrollParam::metaClass.classID = ParamClassID::kScrollParam;
    StringParam::metaClass.classID = ParamClassID::kStringParam;
    return true;
}();

}  // namespace Quorix
