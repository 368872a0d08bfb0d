// A subject's change mark as the framework's change paths read it: a notice still pending on
// the delivering thread is found by a bit test inline, and a new one is queued by a direct call
// (without the signal handler's interface).
#pragma once

#include "quorix/base.h"

#include <atomic>

#ifndef QUORIX_SYSTEM_API
#define QUORIX_SYSTEM_API __attribute__((visibility("default")))
#endif

namespace Quorix {

struct ISubject;

// Set in a subject's change mark while the delivering thread holds a change notice of it.
inline constexpr uint32 kChangeMarkPending = 0x80000000u;

namespace System {

// True on the thread that delivers the deferred notices (the first that called flush()).
QUORIX_SYSTEM_API __attribute__((tls_model("initial-exec"))) extern constinit thread_local bool deliversOnThisThread;

// ISignalHandler::deferChangedMarked of the process's handler.
QUORIX_SYSTEM_API void deferChangedMarked(ISubject* subject, std::atomic<uint32>& mark);

// A change notice for the subject: nothing when the delivering thread holds one already.
inline void deferChangedWithMark(ISubject* subject, std::atomic<uint32>& mark) {
    if (deliversOnThisThread && (mark.load(std::memory_order_relaxed) & kChangeMarkPending))
        return;
    deferChangedMarked(subject, mark);
}

}  // namespace System
}  // namespace Quorix
