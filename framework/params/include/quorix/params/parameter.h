// The parameter interfaces: IParameter (a named, tagged value with a range), its
// controller IParamObserver, and IController, through which views and scripts reach the
// parameters of their owner.
#pragma once

#include "quorix/variant.h"

namespace Quorix {

struct IParameter;

// Flag bits of a parameter (IParameter::isFlag).
namespace ParamFlags {
constexpr uint32 kStorable = 0x40;   // saved and restored with its owner's state
constexpr uint32 kReadOnly = 0x400;  // not editable by the user
}  // namespace ParamFlags

// Told of every change and edit of the parameters it controls.
struct IParamObserver : IUnknown {
    QUORIX_DECLARE_IID(0x31971683, 0x812B, 0x4ECE, 0x91, 0xEC, 0x79, 0xFB, 0xBD, 0x1C, 0xEA, 0xF0)

    virtual bool paramChanged(IParameter* parameter) = 0;
    virtual void paramEdit(IParameter* parameter, bool begin) = 0;

protected:
    ~IParamObserver() = default;
};

struct IParameter : IUnknown {
    QUORIX_DECLARE_IID(0x0A9A3DD8, 0x1262, 0x4152, 0xBE, 0xFA, 0xCD, 0xCB, 0x8D, 0x1A, 0x1E, 0xF6)

    virtual CString getName() const = 0;
    virtual bool isEnabled() const = 0;
    // True when any bit of mask is set.
    virtual bool isFlag(uint32 mask) const = 0;
    // Stores the controller (not counted) and the controller's number for the parameter.
    virtual void connect(IParamObserver* controller, int32 tag) = 0;
    virtual int32 getTag() const = 0;
    virtual void getValue(Variant& value) const = 0;
    // update false sets the value without telling the controller.
    virtual void setValue(const Variant& value, bool update) = 0;
    virtual void getMin(Variant& value) const = 0;
    virtual void getMax(Variant& value) const = 0;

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

}  // namespace Quorix
