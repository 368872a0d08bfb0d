// Building blocks of the process-wide services of the system library and the libraries
// above it: a service object that is not counted, a subject kept by the signal handler, and
// the "changed" notice.
#pragma once

#include "quorix/system/messaging.h"
#include "quorix/system/system.h"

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

// A subject whose observers and pending signals the signal handler keeps; nothing of it
// outlives the object. The object answers ISubject through its own queryInterface.
class HandledSubject : public ISubject {
public:
    void addObserver(IObserver* observer) override { GetSignalHandler()->addObserver(this, observer); }
    void removeObserver(IObserver* observer) override { GetSignalHandler()->removeObserver(this, observer); }
    void signal(const IMessage& message) override { GetSignalHandler()->signal(this, message); }
    void deferSignal(IMessage* message) override { GetSignalHandler()->deferSignal(this, message); }

protected:
    HandledSubject() = default;
    ~HandledSubject() {
        ISignalHandler* handler = GetSignalHandler();
        handler->cancelSignals(this);
        handler->removeObservers(this);
    }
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
