// Asynchronous operations: a state, a result and a completion handler that is called once
// the operation has finished. The interfaces are the GUI library's (quorix/gui/asyncoperation.h).
#pragma once

#include "quorix/autoptr.h"
#include "quorix/gui/asyncoperation.h"
#include "quorix/object/object.h"

namespace Quorix {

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
    QUORIX_UNKNOWN_FORWARD(Object)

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
