// The operation that follows one HTTP request, driven by a request of the test: progress to the
// sink, the end handled once, an abort that leaves it canceled for good, and cancel aborting.
#include "tessaly/webservice/webapi.h"
#include "quorix/object/message.h"
#include "quorix/system/service.h"

#include <gtest/gtest.h>

using namespace Tessaly;

namespace webservice_http_operation_test {

// Stands in for a real request: the calls that would start one just succeed, and a test plays the
// network by signalling messages. It answers for both IHttpRequest and ISubject, so whoever holds
// the request pointer can also ask for its observable side.
class ScriptedRequest : public Unknown, public Net::IHttpRequest, public Quorix::System::HandledSubject {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IHttpRequest)
        QUORIX_QUERY_INTERFACE(iid, object, ISubject)
        return Unknown::queryInterface(iid, object);
    }
    tresult open(const char*, const char*) override { return kResultOk; }
    tresult setRequestHeader(const char*, const char*) override { return kResultOk; }
    tresult setLimits(int64, int64) override { return kResultOk; }
    tresult send(const Variant&) override { return kResultOk; }
    // Counts only, with no state change and no signal, so a canceled state seen after cancel() is
    // the operation's own doing and not an echo from the request.
    void abort() override { aborts++; }
    int32 getState() override { return state; }
    int32 getStatus() override { return status; }
    IStream* getResponseStream() override { return nullptr; }
    const std::string& getContentType() override { return none; }
    const std::string& getErrorText() override { return none; }

    // Both values are stored before the signal, because an observer reacting to the message may
    // ask getState() and getStatus() at once and must find the new ones.
    void moveTo(int32 newState, int32 newStatus = 0) {
        state = newState;
        status = newStatus;
        signal(Message(Net::kStateMessage));
    }

    // Already running from construction, so no test has to call open() or send() first.
    int32 state = kStarted;
    int32 status = 0;
    int aborts = 0;
    std::string none;
};

class CountingOperation : public HttpOperation {
public:
    using HttpOperation::HttpOperation;
    int completions = 0;

protected:
    // The count is taken before the base class does its own completion work, which must still run.
    void onHttpCompleted() override {
        completions++;
        HttpOperation::onHttpCompleted();
    }
};

struct Sink : HttpOperation::IProgressSink {
    void onProgress(int64 bytes, int64 total) override { steps.push_back({bytes, total}); }
    std::vector<std::pair<int64, int64>> steps;
};

TEST(HttpOperationTest, TheEndIsHandledOnceWithTheStatus) {
    const struct {
        int32 end;
        // The two failures differ on purpose: one ends with no status at all, the other with a
        // status from the server.
        int32 status;
    } cases[] = {{IAsyncOperation::kCompleted, 200}, {IAsyncOperation::kFailed, 0}, {IAsyncOperation::kFailed, 503}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto request = adopt(new ScriptedRequest);
        auto operation = adopt(new CountingOperation(request.get()));
        operation->setState(IAsyncOperation::kStarted);
        Sink sink;
        operation->setProgressSink(&sink);
        request->signal(Message(Net::kProgressMessage, Variant(int64(10)), Variant(int64(40))));
        // Fractions are cut and not rounded: 7.9 arrives as 7, where rounding would give 8.
        request->signal(Message(Net::kProgressMessage, Variant(2.5), Variant(7.9)));
        EXPECT_EQ((std::vector<std::pair<int64, int64>>{{10, 40}, {2, 7}}), sink.steps);
        request->moveTo(c.end, c.status);
        request->moveTo(c.end, c.status);  // told again: nothing more happens
        EXPECT_EQ(c.end, operation->getState());
        EXPECT_EQ(1, operation->completions);
        Variant result;
        operation->getResult(result);
        // The result is the request's status for a failure too: 503 stays 503, and a failure
        // without a status gives 0.
        EXPECT_EQ(c.status, result.asInt());
    }
}

TEST(HttpOperationTest, AnAbortLeavesItCanceledForGood) {
    auto request = adopt(new ScriptedRequest);
    auto operation = adopt(new CountingOperation(request.get()));
    operation->setState(IAsyncOperation::kStarted);
    // The request still says kStarted here, so the cancellation has to come from the message
    // itself.
    request->signal(Message(Net::kAbortMessage));
    EXPECT_EQ(IAsyncOperation::kCanceled, operation->getState());
    // A late success must neither overwrite the canceled state nor run the completion.
    request->moveTo(IAsyncOperation::kCompleted, 200);
    EXPECT_EQ(IAsyncOperation::kCanceled, operation->getState());
    EXPECT_EQ(0, operation->completions);
}

TEST(HttpOperationTest, CancelAbortsTheRequestOnce) {
    auto request = adopt(new ScriptedRequest);
    auto operation = adopt(new CountingOperation(request.get()));
    operation->setState(IAsyncOperation::kStarted);
    operation->cancel();
    operation->cancel();
    EXPECT_EQ(1, request->aborts);
    EXPECT_EQ(IAsyncOperation::kCanceled, operation->getState());
    request->moveTo(IAsyncOperation::kFailed);
    EXPECT_EQ(0, operation->completions);
    // The operation goes before the request: it stops observing it.
    operation = nullptr;
    // The cast matters because the request has several bases: the ISubject part may lie at another
    // address than the object, and the count is asked for that part.
    EXPECT_EQ(0, GetSignalHandler()->countObservers(static_cast<ISubject*>(request.get())));
}

}  // namespace webservice_http_operation_test
