// The parameter interfaces: IParameter (a named, tagged value with a range, a default, a
// normalised form, an optional curve and formatter, flags and a state word), its controller
// IParamObserver, IController, through which views and scripts reach the parameters of their
// owner, and the resolver that a controller may offer for its parameters.
//
// Every operation that changes a value takes a flag update: true tells the parameter's
// controller as well as its observers, false only its observers (values from a remote peer,
// script property writes).
#pragma once

#include "quorix/variant.h"

namespace Quorix {

struct IParameter;
struct IParamCurve;
struct IFormatter;

// Flag bits of a parameter (IParameter::isFlag, setFlag).
namespace ParamFlags {
constexpr uint32 kNotifyBeforeChange = 0x2;  // setValue with update also tells the controller before
constexpr uint32 kSignalAlways = 0x4;        // an unchanged value is announced too
constexpr uint32 kBipolar = 0x8;             // curved positions count from the centre
constexpr uint32 kReverse = 0x10;            // curved positions run from maximum to minimum
constexpr uint32 kAppearance = 0x20;         // no meaning here; changing it is announced
constexpr uint32 kStorable = 0x40;           // saved and restored with its owner's state
constexpr uint32 kLinkable = 0x80;
constexpr uint32 kPublic = 0x100;                   // travels to remote peers
constexpr uint32 kMutable = 0x200;                  // the range may change at run time
constexpr uint32 kReadOnly = 0x400;                 // not editable by the user or a peer
constexpr uint32 kRemoteEditing = 0x800;            // a peer edits the parameter
constexpr uint32 kObservedByController = 0x1000;    // announcements also reach the controller
constexpr uint32 kTransmitMark = 0x2000;            // cleared by every setValue
constexpr uint32 kNotifyBeforeChangeIdle = 0x4000;  // kNotifyBeforeChange outside an edit
constexpr uint32 kToggleValue = 1u << 24;           // the toggle's value
constexpr uint32 kToggleDefault = 1u << 25;         // the toggle's default
constexpr uint32 kDisabled = 1u << 26;
constexpr uint32 kEditing = 1u << 27;  // between beginEdit and endEdit
}  // namespace ParamFlags

// The kinds of parameter (IParameter::getType).
namespace ParamType {
constexpr int32 kToggle = 0;
constexpr int32 kInteger = 1;
constexpr int32 kFloat = 2;
constexpr int32 kString = 3;
constexpr int32 kList = 4;
constexpr int32 kCommand = 5;
constexpr int32 kColor = 6;
constexpr int32 kImage = 7;
constexpr int32 kMediaTime = 8;
constexpr int32 kScroll = 9;
constexpr int32 kTextModel = 10;
}  // namespace ParamType

// Class ids of the parameter classes (what ParamContainer and the plug-in manager create by).
namespace ParamClassID {
constexpr UID kParameter{0xB7856683, 0x5F77, 0x4C4C, 0xA1, 0x0D, 0x43, 0x50, 0xE2, 0x51, 0xBE, 0x66};
constexpr UID kIntParam{0x3EE3EB3D, 0x4A73, 0x4D7D, 0x90, 0x04, 0xFC, 0xFB, 0xE8, 0x19, 0x06, 0x9F};
constexpr UID kFloatParam{0xF548B970, 0xE58B, 0x43DE, 0xA9, 0xFE, 0x12, 0x1D, 0x43, 0x78, 0xBC, 0xC5};
constexpr UID kStringParam{0xAF7656DC, 0xDD3E, 0x47B7, 0xA7, 0x63, 0x74, 0x6E, 0x1B, 0xC2, 0xC7, 0xB3};
constexpr UID kListParam{0x6E4557D2, 0x8482, 0x469E, 0xB5, 0xB0, 0xE6, 0xC9, 0x02, 0xB1, 0xD3, 0x53};
constexpr UID kMenuParam{0x5B640B62, 0x3BD9, 0x48F3, 0x8D, 0xCA, 0xAF, 0xC3, 0xCE, 0x91, 0xEA, 0x04};
constexpr UID kPaletteParam{0x77B397AC, 0xFCF6, 0x441F, 0x8D, 0x53, 0xFA, 0x4A, 0x36, 0x4E, 0x31, 0x22};
constexpr UID kCommandParam{0xE046BDE8, 0xD9CD, 0x4A16, 0x94, 0x6A, 0xF0, 0xE5, 0x2E, 0xCD, 0xC6, 0xB3};
constexpr UID kColorParam{0x8167AE15, 0x0651, 0x489A, 0x89, 0x84, 0xCB, 0x24, 0x2A, 0x1E, 0xA9, 0x8D};
constexpr UID kImageProvider{0xA0B92148, 0xA412, 0x4449, 0x9C, 0x80, 0x3E, 0x6E, 0x63, 0xA3, 0x46, 0x94};
constexpr UID kScrollParam{0x9BA1808B, 0xF2B8, 0x4CB4, 0x85, 0x02, 0x2F, 0xD3, 0xDA, 0xB4, 0x1B, 0x14};
constexpr UID kTextModelProvider{0x19E52C6D, 0xF51F, 0x46D3, 0xA5, 0x58, 0xD7, 0xA5, 0xFE, 0x61, 0xC9, 0x60};
constexpr UID kAliasParam{0x249D8E02, 0xE1D6, 0x43E0, 0x8B, 0xE5, 0xA6, 0xC7, 0xDB, 0x57, 0xE0, 0xCE};
}  // namespace ParamClassID

// Messages that parameters signal to their observers besides "changed" and "destroyed".
namespace ParamSignals {
extern const CString kBeginEdit;          // "beginEdit"
extern const CString kEndEdit;            // "endEdit"
extern const CString kRangeChanged;       // "rangeChanged"
extern const CString kOriginalDestroyed;  // "originalDestroyed" (an alias lost its original)
extern const CString kExtendMenu;         // "extendMenu" (to a menu parameter's controller)
}  // namespace ParamSignals

// What IParameter::fromString made of a text. Callers that only set a value may ignore it; a
// refused text leaves the value as it was and the result says why.
struct ParamTextResult {
    enum Code : int32 {
        kDone = 0,
        kUnreadable = 1,  // the text holds no value of the parameter's kind or unit
        kNoTarget = 2     // nothing takes a text (an alias without original, no text model)
    };
    Code code = kDone;
    String text;                // the refused text
    const char* expected = "";  // static text: what the text was read as ("a gain in dB")

    bool ok() const { return code == kDone; }
    explicit operator bool() const { return ok(); }
    // "cannot read "abc" as a gain in dB"; empty when done.
    String getMessage() const;

    static ParamTextResult done() { return {}; }
    static ParamTextResult refused(Code code, const String& text, const char* expected);
};

// Told of every change and edit of the parameters it controls.
struct IParamObserver : IUnknown {
    QUORIX_DECLARE_IID(0x31971683, 0x812B, 0x4ECE, 0x91, 0xEC, 0x79, 0xFB, 0xBD, 0x1C, 0xEA, 0xF0)

    virtual bool paramChanged(IParameter* parameter) = 0;
    virtual void paramEdit(IParameter* parameter, bool begin) = 0;

protected:
    ~IParamObserver() = default;
};

// Renames of parameters that already had a name, counted for the name indexes of parameter
// containers. The first name, given before a parameter joins a list, is no rename.
struct ParamNames {
    // Counts when oldName is not empty and differs from newName.
    static void renamed(const CString& oldName, const CString& newName);
    static uint64 renameCount();
};

struct IParameter : IUnknown {
    QUORIX_DECLARE_IID(0x0A9A3DD8, 0x1262, 0x4152, 0xBE, 0xFA, 0xCD, 0xCB, 0x8D, 0x1A, 0x1E, 0xF6)

    virtual int32 getType() const = 0;
    virtual CString getName() const = 0;
    // An owned copy; no announcement. A parameter that had a name calls ParamNames::renamed.
    virtual void setName(const CString& name) = 0;
    virtual bool isEnabled() const = 0;
    virtual void enable(bool state) = 0;
    // True when any bit of mask is set.
    virtual bool isFlag(uint32 mask) const = 0;
    virtual void setFlag(uint32 mask, bool state) = 0;
    virtual int32 getState() const = 0;
    virtual void setState(int32 state) = 0;
    // Stores the controller (not counted) and the controller's number for the parameter.
    virtual void connect(IParamObserver* controller, int32 tag) = 0;
    virtual int32 getTag() const = 0;
    virtual IParamObserver* getController() const = 0;
    virtual void notifyController() = 0;
    virtual void beginEdit() = 0;
    virtual void endEdit() = 0;
    // The parameter that holds the value (an alias answers its original's).
    virtual IParameter* getOriginal() = 0;
    // What the controller's resolver makes of the parameter (no reference added), or null.
    virtual IUnknown* resolve() = 0;

    virtual void getValue(Variant& value) const = 0;
    virtual void setValue(const Variant& value, bool update) = 0;
    virtual void getMin(Variant& value) const = 0;
    virtual void getMax(Variant& value) const = 0;
    virtual void setMin(const Variant& value) = 0;
    virtual void setMax(const Variant& value) = 0;
    virtual void getDefault(Variant& value) const = 0;
    virtual void setDefault(const Variant& value) = 0;
    // The value that setValue would store for in.
    virtual void boundValue(Variant& out, const Variant& in) const = 0;
    virtual bool canIncrement() const = 0;
    virtual int32 getPrecision() const = 0;
    virtual bool setPrecision(int32 steps) = 0;
    virtual void increment() = 0;
    virtual void decrement() = 0;
    // Takes the other's value: as it is for a string parameter or an equal range, else
    // through the normalised value.
    virtual void takeValue(IParameter* other, bool update) = 0;

    // The linear position of the value in the range, 0 at the minimum and 1 at the maximum.
    virtual float getNormalized() const = 0;
    virtual void setNormalized(float value, bool update) = 0;
    virtual float valueToNormalized(const Variant& value) const = 0;
    virtual void normalizedToValue(Variant& out, float normalized) const = 0;

    // Held (and shared with copies) but never applied by the parameter itself.
    virtual IParamCurve* getCurve() const = 0;
    virtual void setCurve(IParamCurve* curve) = 0;
    virtual IFormatter* getFormatter() const = 0;
    virtual void setFormatter(IFormatter* formatter) = 0;

    // The text of a value, of the current value, and the value from a text (a text that does
    // not read, or reads as no finite number, leaves the value unchanged and is refused with
    // its reason).
    virtual void printValue(String& out, const Variant& value) const = 0;
    virtual void toString(String& out) const = 0;
    virtual ParamTextResult fromString(const String& text, bool update) = 0;

protected:
    ~IParameter() = default;
};

// The parameters of an owner. Nothing it returns carries a reference.
struct IController : IUnknown {
    QUORIX_DECLARE_IID(0x46EE5C3A, 0x6A49, 0x4EBC, 0xA0, 0x74, 0x4F, 0xC4, 0xC5, 0x92, 0xEE, 0xD9)

    virtual int32 countParameters() = 0;
    virtual IParameter* getParameterAt(int32 index) = 0;  // null outside the parameters
    // A name, or "@list[index]" for an element of a named parameter list; null when none.
    virtual IParameter* findParameter(const CString& name) = 0;
    // A named object of the owner, or null.
    virtual IUnknown* getObject(const CString& name, const UID& iid) = 0;
    virtual IParameter* getParameterByTag(int32 tag) = 0;

protected:
    ~IController() = default;
};

// Offered by a controller (or by the object it names "Resolver"): what a parameter stands for.
struct IParamResolver : IUnknown {
    QUORIX_DECLARE_IID(0x91B1C554, 0x2717, 0x447F, 0x86, 0x6A, 0x37, 0x66, 0x07, 0xF8, 0x81, 0x06)

    // No reference added to the answer.
    virtual IUnknown* resolveParameter(IParameter* parameter) = 0;

protected:
    ~IParamResolver() = default;
};

// The palette that a list, colour or image parameter carries for its views (the palette object
// belongs to the GUI layer; the parameter only holds it).
struct IPaletteProvider : IUnknown {
    QUORIX_DECLARE_IID(0x9226D84D, 0xAE00, 0x4BAA, 0xB8, 0x38, 0xFF, 0xF0, 0x17, 0x02, 0xB3, 0x34)

    virtual IUnknown* getPalette() = 0;  // no reference added
    // Held with a reference of the parameter's own; null removes the palette.
    virtual void setPalette(IUnknown* palette) = 0;

protected:
    ~IPaletteProvider() = default;
};

// A new parameter of the class with one reference, from the plug-in manager; a null class id
// stands for IParameter's id. Null when no factory makes the class.
IParameter* createParameterInstance(const UID& classID);

}  // namespace Quorix
