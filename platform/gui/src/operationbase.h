// What every answer-later operation of the GUI library shares: its state, its result, the
// completion handler told once when it ends, and an attached object.
#pragma once

#include "quorix/gui/asyncoperation.h"
#include "quorix/autoptr.h"

namespace Quorix {

class OperationBase : public Unknown, public IAsyncOperation {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 getState() override { return state; }
    void getResult(Variant& out) override {
        out = result;
        out.share();
    }
    void setResult(const Variant& value) override {
        result = value;
        result.share();
    }
    void cancel() override { finish(kCanceled); }
    void clearResult() override { result = Variant(); }
    void setCompletionHandler(IAsyncCompletionHandler* handler) override {
        AutoPtr<IAsyncCompletionHandler> previous = std::move(completion);
        completion = share(handler);
        if (state >= kCompleted && completion)
            completion->onCompleted(*this);
    }
    void setAttachedObject(IUnknown* object) override { attached = share(object); }
    IUnknown* getAttachedObject() override { return attached.get(); }

protected:
    // Ends the operation once (kCompleted or kCanceled) and tells the completion handler.
    void finish(int32 finalState) {
        if (state >= kCompleted)
            return;
        state = finalState;
        if (AutoPtr<IAsyncCompletionHandler> handler = completion)
            handler->onCompleted(*this);
    }

private:
    int32 state = kStarted;
    Variant result;
    AutoPtr<IAsyncCompletionHandler> completion;
    AutoPtr<IUnknown> attached;
};

inline tresult OperationBase::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAsyncOperation)
    return Unknown::queryInterface(iid, object);
}

}  // namespace Quorix
