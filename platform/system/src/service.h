// Internal helpers of quorixsystem.
#pragma once

#include "quorix/system/system.h"

#include <atomic>
#include <string>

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

// Clean-up of the services when the library is detached.
void shutdownSignalHandler();
void shutdownAtoms();
void shutdownObjectTable();
void shutdownPlugInManager();
void shutdownLoggers();

// UTF-8 text of a String.
std::string toUTF8(const String& text);

}  // namespace Quorix::System
