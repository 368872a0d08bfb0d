// The parameter classes with a plain value: Parameter (the on/off toggle and the base of every
// kind), IntParam, FloatParam, ScrollParam and StringParam.
//
// Changing a value follows one sequence: the value is bounded to the range; an unchanged value
// is announced only with kSignalAlways; with update the controller hears of it (before the
// value is stored as well with kNotifyBeforeChange); then the change is announced: observers
// receive "changed" later from the event loop, the controller's IObserver at once with
// kObservedByController. "beginEdit", "endEdit", "rangeChanged" and "destroyed" reach the
// observers at once.
//
// Numbers that must become integers (a double value of an integer kind, a normalised value)
// are cut toward zero and saturated at the limits of the integer; NaN and infinities are
// refused and leave the value as it was.
//
//     IntParam volume(0, 127, "volume");
//     volume.setValue(Variant(int32(100)), true);   // the controller's paramChanged runs
//     volume.setNormalized(0.5f, false);           // observers only: 64
#pragma once

#include <memory>

#include "quorix/object/object.h"
#include "quorix/params/parameter.h"

namespace Quorix {

// The scroll interface of ScrollParam.
struct IScrollParameter : IUnknown {
    QUORIX_DECLARE_IID(0x0A29502E, 0x2A09, 0x48A4, 0x92, 0x92, 0xD8, 0x94, 0x90, 0x87, 0xDC, 0x33)

    // The visible part of the scrolled content as a fraction of the whole; 0 until set.
    virtual float getPageSize() const = 0;
    virtual void setPageSize(float size) = 0;
    // Range 0 .. max and the page size at once.
    virtual void setRange(int32 max, float pageSize) = 0;
    virtual bool canScroll() const = 0;  // 0 < page size < 1

protected:
    ~IScrollParameter() = default;
};

//------------------------------------------------------------------------------------------
// Parameter
//------------------------------------------------------------------------------------------

class Parameter : public Object, public IParameter {
public:
    DECLARE_CLASS(Parameter, Object)

    // Tag -1, no flags, state 0, off with default off, no controller, curve or formatter.
    explicit Parameter(const CString& name = CString());
    // Tag, flags, state and name; the same curve and formatter; no controller.
    Parameter(const Parameter& other);
    Parameter& operator=(const Parameter&) = delete;
    // Signals "destroyed" at once, then lets go of the formatter and the curve.
    ~Parameter() override;

    // Sets a value that may come as text: for the toggle, integer and list kinds a text that
    // reads as an integer sets that integer, the float kind likewise with a floating-point
    // number, any other text goes to fromString; the string kind always takes the text;
    // numbers, and any value for the other kinds, go to setValue unchanged.
    static void setValueFromVariant(IParameter* parameter, const Variant& value, bool update);

    // Announces that the range changed: "rangeChanged" to the controller's IObserver (with
    // kObservedByController) and to the observers, at once.
    void rangeChanged();

    IParameter* asParameter() { return this; }
    // The name's text without taking a reference (getName's text; valid until the next
    // setName).
    const char* getNameText() const { return name.text(); }

    // Object
    // The change announcement: "changed" to the controller's IObserver at once (with
    // kObservedByController), then to the observers from the event loop.
    void deferChanged() final;
    // The same announcement with "changed" (the message) to the observers now, for an owner
    // that collects changes and tells them from the event loop itself, one message for many.
    void signalChangedNow(const IMessage& changed);
    bool toString(String& text, int32 flags) const override;  // the current value's text

    // IObject: the script properties "type" (read only), "value", "min", "max", "default",
    // "name", "string", "enabled", "signalAlways" and "reverse"; the script methods
    // "setValue", "fromString", "setNormalized", "getNormalized", "setFormatter", "setCurve",
    // "isType" and "setSignalAlways". Writes through properties never tell the controller.
    // Other names are not handled.
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

    // IUnknown: IParameter, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // ISubject: a signal raised by others through the parameter reaches its observers from
    // the event loop (a copy of the message is deferred).
    void signal(const IMessage& message) override;

    // IParameter
    int32 getType() const override { return ParamType::kToggle; }
    CString getName() const final { return name; }
    void setName(const CString& newName) override;
    bool isEnabled() const override { return (flags & ParamFlags::kDisabled) == 0; }
    void enable(bool state) override;
    bool isFlag(uint32 mask) const override { return (flags & mask) != 0; }
    void setFlag(uint32 mask, bool state) override;
    int32 getState() const override { return state; }
    void setState(int32 newState) override;
    void connect(IParamObserver* observer, int32 newTag) override;
    int32 getTag() const override { return tag; }
    IParamObserver* getController() const override { return controller; }
    void notifyController() override;
    void beginEdit() override;
    void endEdit() override;
    IParameter* getOriginal() override { return this; }
    IUnknown* resolve() override;
    void getValue(Variant& value) const override;
    void setValue(const Variant& value, bool update) override;
    void getMin(Variant& value) const override;
    void getMax(Variant& value) const override;
    void setMin(const Variant&) override {}
    void setMax(const Variant&) override {}
    void getDefault(Variant& value) const override;
    void setDefault(const Variant& value) override;
    void boundValue(Variant& out, const Variant& in) const override;
    bool canIncrement() const override { return getType() != ParamType::kString; }
    int32 getPrecision() const override { return 1; }
    bool setPrecision(int32 steps) override { return steps == 1; }
    void increment() override;
    void decrement() override;
    void takeValue(IParameter* other, bool update) override;
    float getNormalized() const override;
    void setNormalized(float value, bool update) override;
    float valueToNormalized(const Variant& value) const override;
    void normalizedToValue(Variant& out, float normalized) const override;
    IParamCurve* getCurve() const override { return curve.get(); }
    void setCurve(IParamCurve* newCurve) override;
    IFormatter* getFormatter() const override { return formatter.get(); }
    void setFormatter(IFormatter* newFormatter) override;
    void printValue(String& out, const Variant& value) const override;
    void toString(String& out) const override;
    ParamTextResult fromString(const String& text, bool update) override;

protected:
    int32 tag = -1;
    uint32 flags = 0;
    int32 state = 0;
    MutableCString name;
    IParamObserver* controller = nullptr;  // not counted
    AutoPtr<IParamCurve> curve;
    AutoPtr<IFormatter> formatter;

    // Steps of the common setValue sequence once the value is bounded. prepareChange: for an
    // unchanged value, the announcement with kSignalAlways (and false); for a new one, the
    // controller before the change with kNotifyBeforeChange (or kNotifyBeforeChangeIdle outside
    // an edit) and true: the caller stores the value and calls changed, which announces and,
    // with update, tells the controller.
    bool prepareChange(bool unchangedValue, bool update);
    void changed(bool update);

    // Signals a message without arguments to the observers at once.
    void signalNow(const CString& id);
    // The message to the controller's IObserver at once, when kObservedByController is set.
    void notifyControllerObserver(const CString& id);

    // Formatter steps of printValue and fromString shared by the kinds. Formatters on
    // normalised values (flag 1) receive and give normalised values. printWithFormatter:
    // false without a formatter. scanWithFormatter: false, with value untouched, without a
    // formatter or when the text does not read as a finite number. fromFormattedString (a
    // formatter is set): the scanned value set, or the text refused.
    bool printWithFormatter(String& out, const Variant& value) const;
    bool scanWithFormatter(const String& text, Variant& value) const;
    ParamTextResult fromFormattedString(const String& text, bool update);

public:
    // What a text must hold to become this kind's value through the formatter (by the
    // formatter's or unit's name) or without one (by the kind): "a gain in dB", "a number".
    static const char* describeTextInput(IFormatter* formatter, int32 type);
};

//------------------------------------------------------------------------------------------
// IntParam
//------------------------------------------------------------------------------------------

// A 32-bit integer in min .. max (a min above max bounds every value to min).
class IntParam : public Parameter {
public:
    DECLARE_CLASS(IntParam, Parameter)

    // Value and default min.
    explicit IntParam(int32 min = 0, int32 max = 100, const CString& name = CString());
    IntParam(const IntParam& other) = default;

    int32 getIntValue() const { return value; }
    int32 getIntMin() const { return minValue; }
    int32 getIntMax() const { return maxValue; }

    // IParameter
    int32 getType() const override { return ParamType::kInteger; }
    void getValue(Variant& out) const override { out = value; }
    void setValue(const Variant& value, bool update) override;
    void getMin(Variant& out) const override { out = minValue; }
    void getMax(Variant& out) const override { out = maxValue; }
    void setMin(const Variant& value) override;
    void setMax(const Variant& value) override;
    void getDefault(Variant& out) const override { out = defaultValue; }
    void setDefault(const Variant& value) override;
    void boundValue(Variant& out, const Variant& in) const override;
    int32 getPrecision() const override;  // max - min, at least 1
    float valueToNormalized(const Variant& value) const override;
    void normalizedToValue(Variant& out, float normalized) const override;
    ParamTextResult fromString(const String& text, bool update) override;

protected:
    int32 minValue;
    int32 maxValue;
    int32 value;
    int32 defaultValue;

    int32 bound(int32 v) const;
    // The common setValue sequence for an integer that needs no conversion any more.
    void setIntValue(int32 v, bool update);
};

//------------------------------------------------------------------------------------------
// FloatParam
//------------------------------------------------------------------------------------------

// The live state of a float parameter: its value and bounds. A parameter keeps its own, or one
// in an array that its owner writes in bulk (FloatParam::useSlot): whoever writes the array
// keeps the value inside the bounds and tells the parameter's observers.
struct FloatSlot {
    double value = 0.0;
    double min = 0.0;
    double max = 0.0;
};

// A double in min .. max with a step count ("precision") for increment and decrement, which
// step on the curved position (the normalised value through the curve, the bipolar and the
// reverse flag) so that one step looks the same along a control's travel.
class FloatParam : public Parameter {
public:
    DECLARE_CLASS(FloatParam, Parameter)

    // Value and default min; precision 100.
    explicit FloatParam(double min = 0.0, double max = 100.0, const CString& name = CString());
    // The copy keeps its state in a slot of its own.
    FloatParam(const FloatParam& other);
    FloatParam& operator=(const FloatParam&) = delete;

    double getFloatValue() const { return live->value; }
    // From now on the value and bounds live in slot (shared with its array), which takes the
    // current ones; null: back in the parameter, which takes the slot's.
    void useSlot(std::shared_ptr<FloatSlot> slot);
    bool usesSlot(const FloatSlot* slot) const { return live == slot; }
    // Sets v as setValue does (NaN refused, bounded) when that changes the value; true then.
    // An unchanged value does nothing (no signal, also with kSignalAlways). The typed path of
    // callers that write many values.
    bool setFloat(double v, bool update);

    // IParameter
    int32 getType() const override { return ParamType::kFloat; }
    void getValue(Variant& out) const override { out = live->value; }
    // NaN is refused; infinities are bounded like any other value. Final, so that the number
    // form below always means the same.
    void setValue(const Variant& value, bool update) final;
    // The same for a number, without a Variant.
    void setValue(double value, bool update);
    void getMin(Variant& out) const override { out = live->min; }
    void getMax(Variant& out) const override { out = live->max; }
    void setMin(const Variant& value) override;
    void setMax(const Variant& value) override;
    void getDefault(Variant& out) const override { out = defaultValue; }
    void setDefault(const Variant& value) override { defaultValue = value.asDouble(); }
    void boundValue(Variant& out, const Variant& in) const override;
    int32 getPrecision() const override { return precision; }
    bool setPrecision(int32 steps) override;  // 0 is refused
    void increment() override { step(1); }
    void decrement() override { step(-1); }
    float valueToNormalized(const Variant& value) const override;
    void normalizedToValue(Variant& out, float normalized) const override;
    void printValue(String& out, const Variant& value) const override;
    ParamTextResult fromString(const String& text, bool update) override;

protected:
    FloatSlot own;
    FloatSlot* live = &own;  // own or shared's
    std::shared_ptr<FloatSlot> shared;
    double defaultValue;
    int32 precision = 100;

    double bound(double v) const;
    void setFloatValue(double v, bool update);
    void step(int32 direction);
};

//------------------------------------------------------------------------------------------
// ScrollParam
//------------------------------------------------------------------------------------------

// The scroll position of a list or page: an IntParam 0 .. 100 with a page size. Stepping moves
// by a twelfth of a page in range units, at least 1.
class ScrollParam : public IntParam, public IScrollParameter {
public:
    DECLARE_CLASS(ScrollParam, IntParam)

    explicit ScrollParam(const CString& name = CString()) : IntParam(0, 100, name) {}
    ScrollParam(const ScrollParam& other) : IntParam(other), IScrollParameter(), pageSize(other.pageSize) {}

    IScrollParameter* asScrollParameter() { return this; }

    // IObject: also the read-only properties "numPages" (a double, 1 without a page size) and
    // "currentPage" (an integer, 0 without a page size).
    bool getProperty(Variant& value, const CString& name) override;

    // IUnknown: IScrollParameter, then those of IntParam.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IParameter
    int32 getType() const override { return ParamType::kScroll; }
    void increment() override;
    void decrement() override;

    // IScrollParameter
    float getPageSize() const override { return pageSize; }
    void setPageSize(float size) override;
    void setRange(int32 max, float size) override;
    bool canScroll() const override { return pageSize > 0.f && pageSize < 1.f; }

protected:
    float pageSize = 0.f;

    int32 getStep() const;
};

//------------------------------------------------------------------------------------------
// StringParam
//------------------------------------------------------------------------------------------

// A text. Its value is a string; other values are ignored. Range 0 .. 0, normalised value 0,
// no stepping. A copy starts with an empty text and an empty default.
class StringParam : public Parameter {
public:
    DECLARE_CLASS(StringParam, Parameter)

    explicit StringParam(const CString& name = CString()) : Parameter(name) {}
    StringParam(const StringParam& other) : Parameter(other) {}

    const String& getText() const { return text; }

    // IParameter
    int32 getType() const override { return ParamType::kString; }
    void getValue(Variant& out) const override;
    void setValue(const Variant& value, bool update) override;  // a string goes to fromString
    void getMin(Variant& out) const override { out = int32(0); }
    void getMax(Variant& out) const override { out = int32(0); }
    void getDefault(Variant& out) const override;
    void setDefault(const Variant& value) override;  // the value's text
    bool canIncrement() const override { return false; }
    void increment() override {}
    void decrement() override {}
    float getNormalized() const override { return 0.f; }
    void setNormalized(float, bool) override {}
    void printValue(String& out, const Variant& value) const override;  // the current text
    ParamTextResult fromString(const String& newText, bool update) override;

protected:
    String text;
    String defaultText;
};

}  // namespace Quorix
