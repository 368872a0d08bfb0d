// The IUnknown part of a test object that lives on the stack or in a fixture: retain and release
// count nothing (they answer 1). queryInterface answers no interface, or, when answersItself is
// set, Interface and IUnknown with the object itself.
//
//     class Recorder : public Quorix::Test::Uncounted<IObserver> { ... };
#pragma once

#include "quorix/base.h"

namespace Quorix::Test {

template <class Interface, bool answersItself = false>
class Uncounted : public Interface {
public:
    virtual ~Uncounted() = default;

    tresult queryInterface(const UID& iid, void** object) override {
        if (answersItself && (iid == Interface::iid || iid == IUnknown::iid)) {
            *object = static_cast<Interface*>(this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }
};

}  // namespace Quorix::Test
