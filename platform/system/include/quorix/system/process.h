// The process and its neighbours: the single-instance lock, starting programs without a shell,
// relaunching the running program, and the wake-up of the event loop when work is queued.
#pragma once

#include "quorix/system/system.h"

namespace Quorix {

// A lock shared between the processes of one user, named like the application. Held from a
// successful create until close (or the end of the process: the kernel lets go of it).
struct IIPCSemaphore : IUnknown {
    QUORIX_DECLARE_IID(0x6A0D5B3E, 0x2C41, 0x4F7A, 0x9E, 0x13, 0x85, 0x2B, 0x44, 0xC7, 0x0E, 0x61)

    // kResultOk when the name was free and is now held by this process; kResultFalse when
    // another process holds it; kInvalidArgument for an empty name or one with "/";
    // kResultFailed when the lock file cannot be opened (nothing is held then).
    virtual tresult create(const char* name) = 0;
    // Lets go of the name (nothing when none is held).
    virtual void close() = 0;
    virtual bool isHeld() = 0;

protected:
    ~IIPCSemaphore() = default;
};

// Starts programs. The process-wide launcher can be replaced (tests record what would start).
struct IProcessLauncher : IUnknown {
    QUORIX_DECLARE_IID(0x3F9E6C21, 0x7B58, 0x4D0A, 0xA4, 0x2E, 0x19, 0xC0, 0x5D, 0x7B, 0x88, 0x34)

    // Starts file with the argument vector (the program's name first, null-terminated) and
    // does not wait for it. searchPath looks file up in $PATH when it holds no "/". Nothing
    // passes through a shell. kResultOk when the program was started.
    virtual tresult launch(const char* file, const char* const* arguments, bool searchPath) = 0;

protected:
    ~IProcessLauncher() = default;
};

using WakeUpFunction = void (*)(void* data);

}  // namespace Quorix

extern "C" {

// A new semaphore object (one reference) that holds nothing yet. Its lock file lies in
// $XDG_RUNTIME_DIR ("<name>.lock"), else in /tmp ("<name>-<uid>.lock").
QUORIX_SYSTEM_API Quorix::IIPCSemaphore* CreateIPCSemaphore();
// The launcher in use (kept by the library).
QUORIX_SYSTEM_API Quorix::IProcessLauncher* GetProcessLauncher();
// Puts launcher in place of the real one (not counted; it must outlive its use); null puts the
// real one back.
QUORIX_SYSTEM_API void SetProcessLauncher(Quorix::IProcessLauncher* launcher);
// Starts the running program's file (/proc/self/exe) again with the arguments after its name.
QUORIX_SYSTEM_API Quorix::tresult RelaunchProgram(const char* const* arguments, Quorix::int32 count);
// Called (from any thread) whenever the signal handler queues something, so that a sleeping
// event loop wakes up; null for none.
QUORIX_SYSTEM_API void SetSignalHandlerWakeUp(Quorix::WakeUpFunction function, void* data);

}  // extern "C"
