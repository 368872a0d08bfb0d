// Building blocks of the process-wide services of the system library and the libraries
// above it: a service object that is not counted, and the "changed" notice.
#pragma once

#include "quorix/system/messaging.h"

namespace Quorix::System {

// A process-wide service object: not counted, answers its interface and IUnknown.
template <class Interface>
class StaticService : public Interface {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == Interface::iid || iid == IUnknown::iid) {
            *object = static_cast<Interface*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
};

// The "changed" notice: a static message without arguments.
class ChangedMessage : public StaticService<IMessage> {
public:
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 0; }
    const Variant& getArg(int32) const override {
        static const Variant* empty = new Variant;  // kept until exit
        return *empty;
    }

private:
    CString id{"changed"};
};

// The notice of this library (each library that includes this keeps its own).
inline IMessage& changedMessage() {
    static ChangedMessage message;
    return message;
}

}  // namespace Quorix::System
