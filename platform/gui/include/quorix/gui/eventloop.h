// The GUI library's event loop: single-threaded, on epoll. Each pass waits until the earliest
// due time, a wake-up, a termination signal or a watched descriptor (the network's, the
// console's) and runs the handlers of what became ready, then delivers the signal handler's
// posted messages that are due (in order of due time, then of posting) and runs an idle pass.
//
// The wait ends at the earliest of the next due message and the next idle time that a task
// asks for (IIdleTask::getNextIdleTime): a loop with nothing due sleeps until something
// happens, whatever idle tasks are registered. Every wake-up runs one idle pass, so a task
// that has work whenever a watched descriptor wakes the loop needs no time of its own.
// The loop's own descriptor (getDescriptor) becomes readable whenever a pass has work, so
// that another main loop (GLib's) can drive passes with runPass(0) and getWaitTime.
//
// Time is the signal handler's clock, so that tests run passes on its manual clock; the
// wait is measured in that clock's milliseconds too.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

// Receives readiness of a watched descriptor, on the loop's thread.
struct IDescriptorHandler : IUnknown {
    QUORIX_DECLARE_IID(0x5C1E8A47, 0x0D93, 0x4B6F, 0x8A, 0x21, 0x7E, 0x34, 0xB9, 0x02, 0xC5, 0x6D)

    // The descriptor can be read (or is at its end, or failed).
    virtual void onReadable(int32 descriptor) = 0;

protected:
    ~IDescriptorHandler() = default;
};

// Told on the loop's thread that SIGINT or SIGTERM arrived.
struct ITerminationHandler : IUnknown {
    QUORIX_DECLARE_IID(0x2B7D4F90, 0x61A3, 0x4E58, 0xB1, 0x0C, 0x93, 0x5F, 0x2E, 0x47, 0xD8, 0x16)

    virtual void onTerminationRequest(int32 signalNumber) = 0;

protected:
    ~ITerminationHandler() = default;
};

// Told on the loop's thread that another start of the program asked this one to come forward.
struct IActivationHandler : IUnknown {
    QUORIX_DECLARE_IID(0x6A0F3D82, 0xB54E, 0x4C19, 0x93, 0x7A, 0x1E, 0xC8, 0x52, 0x0D, 0xF6, 0x3B)

    virtual void onActivationRequest() = 0;

protected:
    ~IActivationHandler() = default;
};

// The object that the program hands to startup; the GUI library keeps it until terminate.
struct IEventLoop : IUnknown {
    QUORIX_DECLARE_IID(0x8E4A2C15, 0x39B0, 0x4D7E, 0x9F, 0x56, 0x0A, 0x71, 0xC3, 0x8D, 0x24, 0xB9)

    // Opens the loop's descriptors and keeps the main module (counted); false when the loop
    // cannot be made. A second startup without terminate answers true and changes nothing.
    virtual bool startup(ModuleRef module, IUnknown* mainModule) = 0;
    virtual bool isStarted() = 0;
    // Closes the descriptors, forgets the watched ones and drops the main module.
    virtual void terminate() = 0;
    virtual IUnknown* getMainModule() = 0;  // borrowed; null before startup
    // A second instance of the program was started: with activate, asks the running one to
    // come forward (its activation handler, see setActivationHandler). False when none listens
    // (the program warns).
    virtual bool handleSecondInstance(bool activate) = 0;
    // Nothing blocks quitting here: false.
    virtual bool isQuitBlocked(int32 reason) = 0;
    virtual void setMode(int32 mode) = 0;
    virtual int32 getMode() = 0;

    // Runs passes until quitEventLoop; answers its result. -1 when the loop is not started.
    virtual int32 runEventLoop() = 0;
    // Ends runEventLoop after the current pass (any thread).
    virtual void quitEventLoop(int32 result) = 0;
    virtual bool isQuitRequested() = 0;

    // One pass: a wait of at most maxWait milliseconds (0: look only; a negative value: until
    // the next due time, or without end when nothing is due) with the handlers of what became
    // ready, then the posted messages that are due, then one idle pass; once the loop is asked
    // to quit, the pass ends there (after the handlers, or the messages). Answers the number of
    // handlers (wake descriptors' not), messages and idle tasks run.
    virtual int32 runPass(int64 maxWait) = 0;
    // Milliseconds from now until the next message or the next idle time a task asks for (0
    // when one has come); -1 when there is neither.
    virtual int64 getWaitTime() = 0;
    // The number of descriptor handlers (termination signals included, wake descriptors' not)
    // run and messages delivered by the passes so far: the work the loop did, apart from its
    // idle passes.
    virtual uint64 getWorkCount() = 0;

    // The epoll descriptor of the loop; -1 before startup.
    virtual int32 getDescriptor() = 0;
    // Whether a watched descriptor (a wake descriptor too, the loop's own wake-up for posted
    // messages not) or a termination signal waits to be handled, without handling it.
    virtual bool hasReadyDescriptors() = 0;
    // handler (not counted) hears about the descriptor until it is removed. False when the
    // loop is not started, the descriptor is watched already or cannot be watched (a
    // regular file cannot).
    virtual bool addDescriptor(int32 descriptor, IDescriptorHandler* handler) = 0;
    // As addDescriptor for a descriptor that only wakes the loop: what its readiness stands for
    // is taken by an idle task and comes as messages, so its handler's runs are not counted as
    // work (getWorkCount), and a pass it alone woke leaves the loop's work as it was.
    virtual bool addWakeDescriptor(int32 descriptor, IDescriptorHandler* handler) = 0;
    virtual bool removeDescriptor(int32 descriptor) = 0;
    // Ends the current or next wait at once (any thread).
    virtual void wakeUp() = 0;
    // Listens for the second starts of this program (handleSecondInstance in another process):
    // handler (not counted) hears of each on the loop's thread. The requests come through a
    // datagram socket in the user's runtime folder ($XDG_RUNTIME_DIR), named after the program's
    // file ("tessaly-remote.activate"); nothing else is read from it. False when the loop is not
    // started, there is no runtime folder or the socket cannot be made. Null stops listening and
    // removes the socket.
    virtual bool setActivationHandler(IActivationHandler* handler) = 0;
    // SIGINT and SIGTERM are blocked and taken from a signalfd; handler (not counted) hears
    // about them on the loop's thread. Null unblocks them again, unless they were blocked
    // before (a program that blocks them first keeps them until it ends).
    virtual bool setTerminationHandler(ITerminationHandler* handler) = 0;

protected:
    ~IEventLoop() = default;
};

}  // namespace Quorix

extern "C" {

QUORIX_GUI_API Quorix::IEventLoop* GetEventLoop();

}  // extern "C"
