// Asynchronous operations and chained operations.
#include "quorix/storage/asyncoperation.h"

namespace Quorix {

namespace {

// Follows an inner operation: completes with the inner operation's result and state after
// the callback has seen it.
class ChainedOperation : public AsyncOperation, public IAsyncCompletionHandler {
public:
    ChainedOperation(IAsyncOperation* inner, IAsyncCompletionHandler* callback)
        : inner(inner), callback(callback) {
        inner->retain();
        if (callback)
            callback->retain();
    }

    ChainedOperation(const ChainedOperation&) = delete;

    ~ChainedOperation() override {
        safeRelease(inner);
        safeRelease(callback);
    }

    // A copy follows nothing: a plain operation with the state and the result.
    Object* clone() const override { return new AsyncOperation(*this); }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
        return AsyncOperation::queryInterface(iid, object);
    }
    uint32 retain() override { return AsyncOperation::retain(); }
    uint32 release() override { return AsyncOperation::release(); }

    IAsyncCompletionHandler* asCompletionHandler() { return this; }

    // Called by the inner operation each time it goes into a finished state.
    void onCompleted(IAsyncOperation& operation) override {
        retain();  // dropping inner may take this operation's last reference with it
        setState(kStarted);
        if (callback)
            callback->onCompleted(operation);
        Variant innerResult;
        operation.getResult(innerResult);
        setResult(innerResult);
        setState(operation.getState());
        safeRelease(inner);
        release();
    }

private:
    IAsyncOperation* inner = nullptr;
    IAsyncCompletionHandler* callback = nullptr;
};

}  // namespace

DEFINE_CLASS(AsyncOperation, Object)

AsyncOperation::AsyncOperation(const AsyncOperation& other)
    : Object(other), IAsyncOperation(), state(other.state), result(other.result) {}

AsyncOperation::~AsyncOperation() {
    safeRelease(attachedObject);
    safeRelease(completionHandler);
}

tresult AsyncOperation::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAsyncOperation)
    return Object::queryInterface(iid, object);
}

void AsyncOperation::setState(int32 newState) {
    if (newState == state)
        return;
    state = newState;
    if (newState < kCompleted || completionHandler == nullptr)
        return;
    // The handler may release this operation or replace the handler while it runs.
    IAsyncCompletionHandler* handler = completionHandler;
    retain();
    handler->retain();
    handler->onCompleted(*this);
    handler->release();
    release();
}

void AsyncOperation::getResult(Variant& out) {
    out = result;
}

void AsyncOperation::setResult(const Variant& value) {
    result = value;
    result.share();
}

void AsyncOperation::cancel() {
    setState(kCanceled);
}

void AsyncOperation::clearResult() {
    result.clear();
}

void AsyncOperation::setCompletionHandler(IAsyncCompletionHandler* handler) {
    if (handler)
        handler->retain();
    IAsyncCompletionHandler* previous = completionHandler;
    completionHandler = handler;
    if (previous)
        previous->release();
    if (handler && state >= kCompleted) {
        retain();
        handler->retain();
        handler->onCompleted(*this);
        handler->release();
        release();
    }
}

void AsyncOperation::setAttachedObject(IUnknown* object) {
    if (object)
        object->retain();
    IUnknown* previous = attachedObject;
    attachedObject = object;
    if (previous)
        previous->release();
}

IUnknown* AsyncOperation::getAttachedObject() {
    if (attachedObject)
        return attachedObject;
    IAsyncOperation* chained = queryInterfaceOf<IAsyncOperation>(completionHandler);
    if (chained == nullptr)
        return nullptr;
    IUnknown* object = chained->getAttachedObject();
    chained->release();
    return object;
}

IAsyncOperation* AsyncOperation::chain(IAsyncOperation* inner, IAsyncCompletionHandler* callback) {
    IAsyncOperation* source = nullptr;
    if (inner)
        inner->retain();
    makeAsyncResult(source, inner);

    auto* chained = source ? new ChainedOperation(source, callback) : nullptr;
    if (chained == nullptr) {
        safeRelease(source);
        return nullptr;
    }
    // A source that has finished already calls back at once.
    source->setCompletionHandler(chained->asCompletionHandler());
    source->release();
    return chained->asAsyncOperation();
}

void makeAsyncResult(IAsyncOperation*& out, IAsyncOperation* operation) {
    if (operation) {
        out = operation;
        return;
    }
    auto* failed = new AsyncOperation;
    if (failed)
        failed->setState(IAsyncOperation::kFailed);
    out = failed ? failed->asAsyncOperation() : nullptr;
}

}  // namespace Quorix
