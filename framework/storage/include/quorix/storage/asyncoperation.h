// Asynchronous operations: a state, a result and a completion handler that is called once
// the operation has finished.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/object/object.h"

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

class AsyncOperation : public Object, public IAsyncOperation {
public:
    DECLARE_CLASS(AsyncOperation, Object)

    AsyncOperation() = default;
    // A copy takes the state and the result; it has no handler and no attached object.
    AsyncOperation(const AsyncOperation& other);
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    // A new operation (one reference) that follows inner: when inner finishes, the new
    // operation goes to state 1, calls callback's onCompleted with inner, takes inner's
    // result and then its state, and drops its reference to inner. It keeps references
    // to inner and callback and is inner's completion handler meanwhile (so inner keeps
    // it alive). A null inner stands for an operation that has failed already; callback
    // may be null. Null only when memory runs out.
    static IAsyncOperation* chain(IAsyncOperation* inner, IAsyncCompletionHandler* callback);
    // A new operation (one reference) that holds the result and has completed (state 2).
    // Null only when memory runs out.
    static AsyncOperation* createCompleted(const Variant& result);

    // Stores the state; a change into a finished state (2 or more) calls the completion
    // handler. Setting the current state again does nothing.
    virtual void setState(int32 state);
    // The same, later: a message "setState" that holds a reference to this operation is
    // posted to it and sets the state when the event loop delivers it. Until then the
    // operation lives on even when every other holder lets it go.
    virtual void postState(int32 state);

    // IObserver: the posted "setState" (argument 0: the state; an integer as it is, a
    // floating-point value cut toward zero, anything else 0).
    void notify(ISubject* subject, const IMessage& message) override;

    // IUnknown: IAsyncOperation, then the ids of Object.
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }

    // IAsyncOperation
    int32 getState() override { return state; }
    void getResult(Variant& out) override;
    void setResult(const Variant& value) override;  // the operation holds its own reference
    void cancel() override;                         // setState(4)
    void clearResult() override;
    void setCompletionHandler(IAsyncCompletionHandler* handler) override;
    void setAttachedObject(IUnknown* object) override;
    IUnknown* getAttachedObject() override;

    IAsyncOperation* asAsyncOperation() { return this; }

protected:
    int32 state = kNone;
    Variant result;
    AutoPtr<IAsyncCompletionHandler> completionHandler;
    AutoPtr<IUnknown> attachedObject;
};

// out = operation (the caller's reference passes on); for a null operation, out becomes a
// new AsyncOperation that has failed already (state 3), or null when memory runs out.
void makeAsyncResult(IAsyncOperation*& out, IAsyncOperation* operation);

}  // namespace Quorix
