// The error handler: operations report here why they failed, so that whoever shows the failure
// to the user can tell the reason (Alert::showLastError). Any thread may report.
#pragma once

#include "quorix/system/system.h"

namespace Quorix {

struct IErrorHandler : IUnknown {
    QUORIX_DECLARE_IID(0x6F0C2A7E, 0x94B1, 0x4D3C, 0xB8, 0x5A, 0x1E, 0x72, 0xC0, 0x3D, 0x96, 0x4B)

    virtual void reportError(const String& message) = 0;
    // The errors reported since the last clear.
    virtual int32 countErrors() = 0;
    // The message of the last error reported; empty when there is none.
    virtual void getErrorMessage(String& message) = 0;
    virtual void clear() = 0;

protected:
    ~IErrorHandler() = default;
};

}  // namespace Quorix

extern "C" {

QUORIX_SYSTEM_API Quorix::IErrorHandler* GetErrorHandler();

}  // extern "C"
