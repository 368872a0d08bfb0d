// AliasParam: a parameter that stands for another one, its original. The alias has its own
// name, tag, controller and the flags kStorable, kPublic and kObservedByController; everything
// else (value, range, state, curve, formatter, texts, edits) is the original's. Without an
// original it answers fixed empty values (type 0, range 0 .. -1, value 0, disabled).
//
// The alias observes its original and passes every announcement on to its own observers, with
// itself as the subject, and with kObservedByController ("setFeedbackNeeded") at once to its
// controller's IObserver as well; that is how a component hears of parameters it only borrows.
// A new original is announced as "changed" with the argument 'Orig'; when the original is
// destroyed, the alias drops it and signals "originalDestroyed".
//
// The alias holds no reference on its original: the original's "destroyed" keeps the pointer
// valid.
#pragma once

#include "quorix/object/object.h"
#include "quorix/params/parameter.h"

namespace Quorix {

struct IAliasParam : IUnknown {
    QUORIX_DECLARE_IID(0x18DE48EE, 0x1B7A, 0x462F, 0x9E, 0x24, 0xF9, 0x38, 0x6D, 0xB8, 0x92, 0xEA)

    // Null drops the original. The alias itself, or an original whose chain of aliases leads
    // back to this alias, is refused.
    virtual void setOriginal(IParameter* original) = 0;
    virtual bool hasOriginal() const = 0;

protected:
    ~IAliasParam() = default;
};

class AliasParam : public Object, public IParameter, public IAliasParam {
public:
    DECLARE_CLASS(AliasParam, Object)

    static constexpr uint32 kOwnFlags =
        ParamFlags::kStorable | ParamFlags::kPublic | ParamFlags::kObservedByController;
    static constexpr uint32 kOriginalChanged = fourCC("Orig");  // argument of "changed"

    explicit AliasParam(const CString& name = CString()) : name(name) {}
    // The same type override, tag, own flags, name, controller and original.
    AliasParam(const AliasParam& other);
    AliasParam& operator=(const AliasParam&) = delete;
    // Stops observing the original (the controller hears nothing of it), then signals
    // "destroyed".
    ~AliasParam() override;

    // When not -1, getType answers this instead of the original's type.
    int32 getTypeOverride() const { return typeOverride; }
    void setTypeOverride(int32 type) { typeOverride = type; }
    IParameter* getOriginalParameter() const { return original; }  // the direct original

    IParameter* asParameter() { return this; }
    IAliasParam* asAliasParam() { return this; }

    // Object
    bool toString(String& text, int32 flags) const override;  // the original's text

    // IUnknown: IParameter, IAliasParam and the interfaces of Object are the alias's own; any
    // other interface is the original's.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IObserver: the original's announcements.
    void notify(ISubject* subject, const IMessage& message) override;

    // IObject: properties are the original's; methods "setOriginal", "hasOriginal" and
    // "setFeedbackNeeded", any other goes to the original.
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

    // IParameter
    int32 getType() const override;
    CString getName() const override { return name; }
    void setName(const CString& newName) override;
    bool isEnabled() const override;
    void enable(bool state) override;
    // The masks kStorable, kPublic and kObservedByController alone are the alias's own flags.
    bool isFlag(uint32 mask) const override;
    void setFlag(uint32 mask, bool state) override;
    int32 getState() const override;
    void setState(int32 state) override;
    void connect(IParamObserver* observer, int32 newTag) override;
    int32 getTag() const override { return tag; }
    IParamObserver* getController() const override { return controller; }
    void notifyController() override;
    void beginEdit() override;
    void endEdit() override;
    IParameter* getOriginal() override;  // the end of the chain of aliases
    IUnknown* resolve() override;
    void getValue(Variant& value) const override;
    void setValue(const Variant& value, bool update) override;
    void getMin(Variant& value) const override;
    void getMax(Variant& value) const override;
    void setMin(const Variant& value) override;
    void setMax(const Variant& value) override;
    void getDefault(Variant& value) const override;
    void setDefault(const Variant& value) override;
    void boundValue(Variant& out, const Variant& in) const override;
    bool canIncrement() const override;
    int32 getPrecision() const override;
    bool setPrecision(int32 steps) override;
    void increment() override;
    void decrement() override;
    void takeValue(IParameter* other, bool update) override;
    float getNormalized() const override;
    void setNormalized(float value, bool update) override;
    float valueToNormalized(const Variant& value) const override;
    void normalizedToValue(Variant& out, float normalized) const override;
    IParamCurve* getCurve() const override;
    void setCurve(IParamCurve* curve) override;
    IFormatter* getFormatter() const override;
    void setFormatter(IFormatter* formatter) override;
    void printValue(String& out, const Variant& value) const override;
    void toString(String& out) const override;
    ParamTextResult fromString(const String& text, bool update) override;

    // IAliasParam
    void setOriginal(IParameter* newOriginal) override;
    bool hasOriginal() const override { return original != nullptr; }

private:
    int32 typeOverride = -1;
    int32 tag = 0;
    uint32 ownFlags = 0;
    MutableCString name;
    IParameter* original = nullptr;        // not counted
    Borrowed<ISubject> originalSubject;    // the original's, observed
    IParamObserver* controller = nullptr;  // not counted

    // The message to the controller's IObserver at once, with kObservedByController.
    void notifyControllerObserver(const IMessage& message);
};

}  // namespace Quorix
