// The message, subject and observer interfaces shared by the system library and the
// object framework.
#pragma once

#include "quorix/variant.h"

namespace Quorix {

struct ISubject;

// A named message with up to eight arguments; implemented by Message and by anything
// that stands in for one.
struct IMessage : IUnknown {
    QUORIX_DECLARE_IID(0xD943E242, 0xF8C7, 0x4ED8, 0x80, 0x5C, 0x4C, 0x47, 0x85, 0x46, 0xB1, 0x14)

    virtual const CString& getID() const = 0;
    virtual int32 getArgCount() const = 0;
    // The argument at index; outside 0 .. getArgCount() - 1 a shared empty Variant.
    virtual const Variant& getArg(int32 index) const = 0;

protected:
    ~IMessage() = default;
};

// Receives the messages of the subjects it observes.
struct IObserver : IUnknown {
    QUORIX_DECLARE_IID(0xFBB66AB6, 0xCDF0, 0x4E39, 0x8E, 0x8E, 0x0C, 0xB9, 0x9F, 0x06, 0x2C, 0x46)

    virtual void notify(ISubject* subject, const IMessage& message) = 0;

protected:
    ~IObserver() = default;
};

// Something that others observe. Every Object and every atom is one; the bookkeeping
// lives in the system library's signal handler.
struct ISubject : IUnknown {
    QUORIX_DECLARE_IID(0xDEFB56D5, 0x495E, 0x4F17, 0x9D, 0x52, 0xFA, 0xD4, 0x8B, 0x2F, 0xC8, 0x71)

    virtual void addObserver(IObserver* observer) = 0;
    virtual void removeObserver(IObserver* observer) = 0;
    // Every observer is notified before the call returns.
    virtual void signal(const IMessage& message) = 0;
    // Takes over one reference of a heap message and delivers it later from the event loop.
    virtual void deferSignal(IMessage* message) = 0;

protected:
    ~ISubject() = default;
};

}  // namespace Quorix
