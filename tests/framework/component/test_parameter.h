// A plain parameter for the tests of the parameter container and of components.
#pragma once

#include "quorix/params/parameter.h"
#include "quorix/object/object.h"

namespace Quorix::Test {

class TestParameter : public Object, public IParameter {
public:
    TestParameter(const char* name, Variant value, uint32 flags = 0, bool enabled = true)
        : name(name), value(value), flags(flags), enabled(enabled) {
        this->value.share();
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IParameter)
        return Object::queryInterface(iid, object);
    }
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }

    CString getName() const override { return name; }
    bool isEnabled() const override { return enabled; }
    bool isFlag(uint32 mask) const override { return (flags & mask) != 0; }
    void connect(IParamObserver* observer, int32 newTag) override {
        controller = observer;
        tag = newTag;
    }
    int32 getTag() const override { return tag; }
    void getValue(Variant& out) const override { out = value; }
    void setValue(const Variant& newValue, bool update) override {
        value = newValue;
        value.share();
        if (update && controller)
            controller->paramChanged(this);
    }
    void getMin(Variant& out) const override { out = int32(0); }
    void getMax(Variant& out) const override { out = int32(100); }

    IParameter* asParameter() { return this; }

    MutableCString name;
    Variant value;
    uint32 flags;
    bool enabled;
    int32 tag = -1;
    IParamObserver* controller = nullptr;
};

}  // namespace Quorix::Test
