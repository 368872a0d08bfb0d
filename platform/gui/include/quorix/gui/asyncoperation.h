// Asynchronous operations as the GUI library hands them out (a question that is answered
// later): a state, a result and a completion handler that is called once the operation has
// finished. The framework's AsyncOperation (quorix/storage/asyncoperation.h) answers the
// same interfaces, so code that waits for one works with either.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

struct IAsyncOperation;

// Told when an operation has finished.
struct IAsyncCompletionHandler : IUnknown {
    QUORIX_DECLARE_IID(0x5DC7C4FF, 0xF9E4, 0x4924, 0x90, 0xCC, 0xD9, 0x19, 0x08, 0x48, 0x71, 0x9E)

    virtual void onCompleted(IAsyncOperation& operation) = 0;

protected:
    ~IAsyncCompletionHandler() = default;
};

// The handle of work that finishes later.
struct IAsyncOperation : IUnknown {
    QUORIX_DECLARE_IID(0x34BE5DBE, 0x883B, 0x4427, 0x84, 0x25, 0x68, 0x78, 0xEB, 0xEA, 0x44, 0x63)

    // States 2 and above are the finished states.
    enum State : int32 { kNone = 0, kStarted = 1, kCompleted = 2, kFailed = 3, kCanceled = 4 };

    virtual int32 getState() = 0;
    // A copy of the result (with a reference of its own when it holds an object).
    virtual void getResult(Variant& result) = 0;
    virtual void setResult(const Variant& value) = 0;
    virtual void cancel() = 0;
    virtual void clearResult() = 0;
    // Retains the handler (null allowed) and releases the previous one; a handler set
    // after the operation has finished is called at once.
    virtual void setCompletionHandler(IAsyncCompletionHandler* handler) = 0;
    // Any object that travels with the operation (retained).
    virtual void setAttachedObject(IUnknown* object) = 0;
    // The attached object, else the one of a chained operation that is the completion
    // handler, else null. No reference is added.
    virtual IUnknown* getAttachedObject() = 0;

protected:
    ~IAsyncOperation() = default;
};

}  // namespace Quorix
