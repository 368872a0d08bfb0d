// A counted message for the tests of the system library and the object framework.
#pragma once

#include "quorix/strings.h"
#include "quorix/system/messaging.h"

namespace Quorix::Test {

// A heap message without arguments; counts its destruction in *destroyed when given.
class TestMessage : public Unknown, public IMessage {
public:
    explicit TestMessage(const char* id, int* destroyed = nullptr) : id(id), destroyed(destroyed) {}
    ~TestMessage() override {
        if (destroyed)
            ++*destroyed;
    }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 0; }
    const Variant& getArg(int32) const override { return empty; }

private:
    MutableCString id;
    int* destroyed;
    Variant empty;
};

inline tresult TestMessage::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMessage)
    return Unknown::queryInterface(iid, object);
}

}  // namespace Quorix::Test
