// Asynchronous operations and chained operations.
#include "quorix/storage/asyncoperation.h"

#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/system/system.h"

#include <cstring>

namespace Quorix {

namespace {

// Follows an inner operation: completes with the inner operation's result and state after
// the callback has seen it.
class ChainedOperation : public AsyncOperation, public IAsyncCompletionHandler {
public:
    ChainedOperation(IAsyncOperation* inner, IAsyncCompletionHandler* callback)
        : inner(share(inner)), callback(share(callback)) {}

    ChainedOperation(const ChainedOperation&) = delete;

    // A copy follows nothing: a plain operation with the state and the result.
    Object* clone() const override { return new AsyncOperation(*this); }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
        return AsyncOperation::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(AsyncOperation)

    IAsyncCompletionHandler* asCompletionHandler() { return this; }

    // Called by the inner operation each time it goes into a finished state.
    void onCompleted(IAsyncOperation& operation) override {
        // Dropping inner may take this operation's last reference with it.
        AutoPtr<ChainedOperation> self = share(this);
        setState(kStarted);
        if (callback)
            callback->onCompleted(operation);
        Variant innerResult;
        operation.getResult(innerResult);
        setResult(innerResult);
        setState(operation.getState());
        inner = nullptr;
    }

private:
    AutoPtr<IAsyncOperation> inner;
    AutoPtr<IAsyncCompletionHandler> callback;
};

}  // namespace

DEFINE_CLASS(AsyncOperation, Object)

AsyncOperation::AsyncOperation(const AsyncOperation& other)
    : Object(other), IAsyncOperation(), state(other.state), result(other.result) {}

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
    AutoPtr<AsyncOperation> self = share(this);
    AutoPtr<IAsyncCompletionHandler> handler = completionHandler;
    handler->onCompleted(*this);
}

void AsyncOperation::postState(int32 newState) {
    Variant self(asUnknown());
    self.share();  // the message keeps the operation alive until it is delivered
    postMessage(asObserver(), adopt(new Message("setState", Variant(newState), self)), -1);
}

void AsyncOperation::notify(ISubject* subject, const IMessage& message) {
    if (subject != nullptr || std::strcmp(message.getID().text(), "setState") != 0)
        return Object::notify(subject, message);
    const Variant& state = message.getArg(0);
    setState(state.isInt() || state.isFloat() ? state.asInt() : 0);
}

AsyncOperation* AsyncOperation::createCompleted(const Variant& result) {
    auto* operation = new AsyncOperation;
    if (operation) {
        operation->setResult(result);
        operation->state = kCompleted;
    }
    return operation;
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
    AutoPtr<IAsyncCompletionHandler> added = share(handler);
    completionHandler = added;
    if (added && state >= kCompleted) {
        AutoPtr<AsyncOperation> self = share(this);
        added->onCompleted(*this);
    }
}

void AsyncOperation::setAttachedObject(IUnknown* object) {
    attachedObject = share(object);
}

IUnknown* AsyncOperation::getAttachedObject() {
    if (attachedObject)
        return attachedObject.get();
    auto chained = adopt(queryInterfaceOf<IAsyncOperation>(completionHandler.get()));
    return chained ? chained->getAttachedObject() : nullptr;
}

IAsyncOperation* AsyncOperation::chain(IAsyncOperation* inner, IAsyncCompletionHandler* callback) {
    auto source = share(inner);
    if (!source)
        makeAsyncResult(*source.receive(), nullptr);  // one that has failed already
    if (!source)
        return nullptr;
    auto chained = adopt(new ChainedOperation(source.get(), callback));
    if (!chained)
        return nullptr;
    // A source that has finished already calls back at once.
    source->setCompletionHandler(chained->asCompletionHandler());
    return chained.detach()->asAsyncOperation();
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
