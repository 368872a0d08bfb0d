// Threads and time of the system library quorixsystem: the tick count, thread-local slots,
// native threads and the debug output.
#pragma once

#include "quorix/system/system.h"

namespace Quorix {

// A slot of per-thread data made by CreateThreadLocalSlot; kNoThreadLocalSlot when none.
using ThreadLocalSlot = int64;
constexpr ThreadLocalSlot kNoThreadLocalSlot = -1;
// Runs when a thread that stored a non-null value in the slot ends, with that value.
using ThreadLocalCleanup = void (*)(void* data);

// The system's id of a thread; ids of threads that run at the same time differ.
using ThreadID = int64;

// The function a native thread runs, with the holder given to CreateNativeThread.
using ThreadFunction = void (*)(void* holder);

// A thread of the system made by CreateNativeThread (not started yet). The thread keeps its
// object alive while it runs; releasing the last other reference of a running thread lets it
// finish on its own.
struct INativeThread : IUnknown {
    QUORIX_DECLARE_IID(0x3E5B1F62, 0x8C0D, 0x4E27, 0x9A, 0x41, 0x6D, 0x20, 0xB8, 0x7F, 0x13, 0xC5)

    enum Priority : int32 { kLowPriority = -1, kNormalPriority = 0, kHighPriority = 1 };

    // Kept for the thread; threads of one process share the scheduler's normal priority here.
    virtual void setPriority(int32 priority) = 0;
    // Starts the thread once; false when it was started or terminated before, or cannot be
    // made.
    virtual bool start() = 0;
    // Answers whether the thread is over: true when it has ended, or had not been started (it
    // can then no longer be started); false while it runs. A running thread is never killed:
    // killing it midway would leave locks held and objects half-changed, and its holder would go
    // while the thread still uses it. It ends when its function returns, which its holder asks
    // for.
    virtual bool terminate() = 0;
    // Waits up to milliseconds (negative: for ever) for the thread to end; true when it has
    // ended (also when it never started).
    virtual bool wait(int32 milliseconds) = 0;

protected:
    ~INativeThread() = default;
};

}  // namespace Quorix

extern "C" {

// Milliseconds of a monotonic clock (not the signal handler's clock, which tests may set).
QUORIX_SYSTEM_API Quorix::int64 GetSystemTicks();

// The id of the calling thread.
QUORIX_SYSTEM_API Quorix::ThreadID GetThreadSelfID();
// The id of the main thread: the process's first thread, which runs the program's event loop.
QUORIX_SYSTEM_API Quorix::ThreadID GetMainThread();

// A new slot; cleanup may be null. kNoThreadLocalSlot when the system has none left.
QUORIX_SYSTEM_API Quorix::ThreadLocalSlot CreateThreadLocalSlot(Quorix::ThreadLocalCleanup cleanup);
// The calling thread's value of the slot (null until it stores one).
QUORIX_SYSTEM_API void* GetThreadLocalData(Quorix::ThreadLocalSlot slot);
// False for an invalid slot.
QUORIX_SYSTEM_API bool SetThreadLocalData(Quorix::ThreadLocalSlot slot, void* data);

// Writes the text as it is to the debug output: a debugger's, that is the standard error output
// while a debugger (a tracer) is attached to the process, else nowhere. The warnings that the
// program reports along with it reach the user through the logger (DebugReportWarning).
QUORIX_SYSTEM_API void DebugPrintCString(const char* text);
// For tests: the debug output goes to the descriptor (not closed by the library); -1 restores
// the debugger's.
QUORIX_SYSTEM_API void SetDebugOutput(int descriptor);

// A new thread (one reference) that will run entry(holder); name (at most 15 bytes are kept by
// the system) may be null. Null when entry is null or memory runs out.
QUORIX_SYSTEM_API Quorix::INativeThread* CreateNativeThread(Quorix::ThreadFunction entry, const char* name,
                                                            void* holder);

}  // extern "C"
