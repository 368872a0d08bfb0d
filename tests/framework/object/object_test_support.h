// Messages and observers for the object framework's tests.
#pragma once

#include "quorix/object/object.h"

#include <atomic>
#include <string>
#include <vector>

namespace Quorix::Test {

// A heap message that counts; reports its destruction.
class SimpleMessage : public IMessage {
public:
    explicit SimpleMessage(const char* id, int* destroyed = nullptr) : id(id), destroyed(destroyed) {}
    SimpleMessage(const SimpleMessage&) = delete;
    SimpleMessage& operator=(const SimpleMessage&) = delete;
    virtual ~SimpleMessage() {
        if (destroyed)
            ++*destroyed;
    }
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IMessage::iid || iid == IUnknown::iid) {
            *object = static_cast<IMessage*>(this);
            retain();
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return ++count; }
    uint32 release() override {
        uint32 left = --count;
        if (left == 0)
            delete this;
        return left;
    }
    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 0; }
    const Variant& getArg(int32) const override { return empty; }

private:
    std::atomic<uint32> count{1};
    MutableCString id;
    int* destroyed;
    Variant empty;
};

// An Object that records the ids it is notified of.
class RecordingObject : public Object {
public:
    void notify(ISubject* subject, const IMessage& message) override {
        subjects.push_back(subject);
        ids.push_back(message.getID().text());
    }
    std::vector<ISubject*> subjects;
    std::vector<std::string> ids;
};

}  // namespace Quorix::Test
