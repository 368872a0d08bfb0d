#include "quorix/storage/asyncoperation.h"

#include "quorix/object/message.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace {

// Records each call: the operation and, when watching one, the watched operation's state
// at that moment.
class RecordingHandler : public Unknown, public IAsyncCompletionHandler {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void onCompleted(IAsyncOperation& operation) override {
        operations.push_back(&operation);
        states.push_back(operation.getState());
        watchedStates.push_back(watched ? watched->getState() : -1);
    }

    IAsyncCompletionHandler* handler() { return this; }

    IAsyncOperation* watched = nullptr;
    std::vector<IAsyncOperation*> operations;
    std::vector<int32> states;
    std::vector<int32> watchedStates;
};

tresult RecordingHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
    return Unknown::queryInterface(iid, object);
}

int64 resultOf(IAsyncOperation* operation) {
    Variant value;
    operation->getResult(value);
    return value.asLargeInt();
}

TEST(AsyncOperationTest, MakeAsyncResultStandsInForAMissingOperation) {
    IAsyncOperation* out = nullptr;
    makeAsyncResult(out, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getState(), IAsyncOperation::kFailed);
    auto* object = nativeCast<AsyncOperation>(out);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->getRetainCount(), 1u);

    // A handler set on the failed operation is called at once.
    auto* handler = new RecordingHandler;
    out->setCompletionHandler(handler->handler());
    EXPECT_EQ(handler->states, std::vector<int32>{IAsyncOperation::kFailed});
    out->release();
    handler->release();

    auto* operation = new AsyncOperation;
    IAsyncOperation* given = operation->asAsyncOperation();
    makeAsyncResult(out, given);
    EXPECT_EQ(out, given);
    EXPECT_EQ(operation->getRetainCount(), 1u) << "the caller's reference passes on";
    EXPECT_EQ(out->getState(), IAsyncOperation::kNone);
    out->release();
}

TEST(AsyncOperationTest, HandlerIsCalledForEachChangeIntoAFinishedState) {
    auto* operation = new AsyncOperation;
    auto* handler = new RecordingHandler;
    operation->setCompletionHandler(handler->handler());
    operation->setState(IAsyncOperation::kStarted);
    EXPECT_TRUE(handler->states.empty());
    operation->setState(IAsyncOperation::kCompleted);
    operation->setState(IAsyncOperation::kCompleted);
    EXPECT_EQ(handler->states, std::vector<int32>{IAsyncOperation::kCompleted});
    operation->cancel();
    EXPECT_EQ(handler->states, (std::vector<int32>{IAsyncOperation::kCompleted, IAsyncOperation::kCanceled}));
    EXPECT_EQ(handler->operations.back(), operation->asAsyncOperation());

    operation->setCompletionHandler(nullptr);
    EXPECT_EQ(handler->getRetainCount(), 1u);
    operation->release();
    handler->release();
}

TEST(AsyncOperationTest, ResultHoldsItsOwnReference) {
    auto* operation = new AsyncOperation;
    {
        String text = String::fromASCII("answer");
        operation->setResult(Variant(text));  // a Variant that borrows the text
    }
    Variant value;
    operation->getResult(value);
    EXPECT_EQ(value.asString(), String::fromASCII("answer"));
    operation->clearResult();
    operation->getResult(value);
    EXPECT_TRUE(value.isEmpty());
    operation->release();
}

struct ChainCase {
    int32 innerState;
    int64 innerResult;
};

TEST(AsyncOperationTest, ChainFollowsTheInnerOperation) {
    const ChainCase cases[] = {
        {IAsyncOperation::kCompleted, 7},
        {IAsyncOperation::kFailed, -1},
        {IAsyncOperation::kCanceled, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.innerState);
        auto* inner = new AsyncOperation;
        inner->setState(IAsyncOperation::kStarted);
        auto* callback = new RecordingHandler;
        IAsyncOperation* chained = AsyncOperation::chain(inner->asAsyncOperation(), callback->handler());
        ASSERT_NE(chained, nullptr);
        callback->watched = chained;
        auto* observer = new RecordingHandler;
        chained->setCompletionHandler(observer->handler());
        EXPECT_EQ(chained->getState(), IAsyncOperation::kNone);
        EXPECT_EQ(inner->getRetainCount(), 2u) << "the chained operation keeps inner";
        EXPECT_EQ(callback->getRetainCount(), 2u) << "and the callback";

        inner->setResult(Variant(c.innerResult));
        inner->setState(c.innerState);

        ASSERT_EQ(callback->operations.size(), 1u);
        EXPECT_EQ(callback->operations[0], inner->asAsyncOperation());
        EXPECT_EQ(callback->watchedStates[0], IAsyncOperation::kStarted) << "started while the callback runs";
        EXPECT_EQ(chained->getState(), c.innerState);
        EXPECT_EQ(resultOf(chained), c.innerResult);
        EXPECT_EQ(observer->states, std::vector<int32>{c.innerState})
            << "the chained handler sees the end once";
        EXPECT_EQ(inner->getRetainCount(), 1u) << "the reference to inner is dropped";

        inner->release();  // inner's handler reference to the chained operation goes with it
        chained->release();
        EXPECT_EQ(callback->getRetainCount(), 1u);
        EXPECT_EQ(observer->getRetainCount(), 1u);
        callback->release();
        observer->release();
    }
}

TEST(AsyncOperationTest, ChainOnAFinishedOperationCompletesAtOnce) {
    auto* inner = new AsyncOperation;
    inner->setResult(Variant(int64(42)));
    inner->setState(IAsyncOperation::kCompleted);
    auto* callback = new RecordingHandler;
    IAsyncOperation* chained = AsyncOperation::chain(inner->asAsyncOperation(), callback->handler());
    ASSERT_NE(chained, nullptr);
    EXPECT_EQ(callback->operations, std::vector<IAsyncOperation*>{inner->asAsyncOperation()});
    EXPECT_EQ(chained->getState(), IAsyncOperation::kCompleted);
    EXPECT_EQ(resultOf(chained), 42);
    inner->release();
    chained->release();
    callback->release();
}

TEST(AsyncOperationTest, ChainOnNullFollowsAFailedOperation) {
    auto* callback = new RecordingHandler;
    IAsyncOperation* chained = AsyncOperation::chain(nullptr, callback->handler());
    ASSERT_NE(chained, nullptr);
    EXPECT_EQ(callback->states, std::vector<int32>{IAsyncOperation::kFailed});
    EXPECT_EQ(chained->getState(), IAsyncOperation::kFailed);
    chained->release();
    callback->release();

    // Without a callback the chained operation still follows.
    auto* inner = new AsyncOperation;
    chained = AsyncOperation::chain(inner->asAsyncOperation(), nullptr);
    inner->setState(IAsyncOperation::kCompleted);
    EXPECT_EQ(chained->getState(), IAsyncOperation::kCompleted);
    inner->release();
    chained->release();
}

TEST(AsyncOperationTest, ChainKeepsAnInnerOperationThatOnlyItHolds) {
    auto* inner = new AsyncOperation;
    auto* callback = new RecordingHandler;
    IAsyncOperation* chained = AsyncOperation::chain(inner->asAsyncOperation(), callback->handler());
    auto* observer = new RecordingHandler;
    chained->setCompletionHandler(observer->handler());
    inner->release();    // the creator lets go; the chained operation holds inner
    chained->release();  // and inner holds the chained operation as its handler

    // The work ends: inner drops the chained operation's last reference, and the chained
    // operation drops inner's, while inner's own call is still running.
    inner->setResult(Variant(int64(5)));
    inner->setState(IAsyncOperation::kCompleted);
    EXPECT_EQ(callback->states, std::vector<int32>{IAsyncOperation::kCompleted});
    EXPECT_EQ(observer->states, std::vector<int32>{IAsyncOperation::kCompleted});
    EXPECT_EQ(callback->getRetainCount(), 1u) << "both operations are gone";
    EXPECT_EQ(observer->getRetainCount(), 1u);
    callback->release();
    observer->release();
}

TEST(AsyncOperationTest, AttachedObjectIsFoundThroughTheChain) {
    auto* inner = new AsyncOperation;
    IAsyncOperation* chained = AsyncOperation::chain(inner->asAsyncOperation(), nullptr);
    EXPECT_EQ(inner->getAttachedObject(), nullptr);
    auto* attachment = new AsyncOperation;
    chained->setAttachedObject(attachment->asUnknown());
    EXPECT_EQ(attachment->getRetainCount(), 2u);
    EXPECT_EQ(chained->getAttachedObject(), attachment->asUnknown());
    EXPECT_EQ(inner->getAttachedObject(), attachment->asUnknown());

    auto* own = new AsyncOperation;
    inner->setAttachedObject(own->asUnknown());
    EXPECT_EQ(inner->getAttachedObject(), own->asUnknown());
    inner->setAttachedObject(nullptr);
    EXPECT_EQ(own->getRetainCount(), 1u);
    own->release();

    inner->setState(IAsyncOperation::kCompleted);
    inner->release();
    chained->release();
    EXPECT_EQ(attachment->getRetainCount(), 1u);
    attachment->release();
}

}  // namespace

namespace {

// Writes what happens to it into a log that outlives it.
class LoggingHandler : public Unknown, public IAsyncCompletionHandler {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    LoggingHandler(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
    ~LoggingHandler() override { log.push_back(name + " destroyed"); }

    void onCompleted(IAsyncOperation& operation) override {
        log.push_back(name + " called in state " + std::to_string(operation.getState()));
        owned = nullptr;  // an owner lets its operation go once it has finished
    }

    IAsyncCompletionHandler* handler() { return this; }

    std::vector<std::string>& log;
    std::string name;
    AutoPtr<AsyncOperation> owned;  // set when the handler owns the operation it observes
};

tresult LoggingHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
    return Unknown::queryInterface(iid, object);
}

// Nothing posted survives a case.
class PostedStateTest : public ::testing::Test {
protected:
    void TearDown() override { GetSignalHandler()->flush(); }
};

TEST_F(PostedStateTest, CreateCompletedHoldsTheResult) {
    auto operation = adopt(AsyncOperation::createCompleted(Variant(int64(7))));
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->getState(), IAsyncOperation::kCompleted);
    EXPECT_EQ(resultOf(operation->asAsyncOperation()), 7);
    std::vector<std::string> log;
    auto handler = adopt(new LoggingHandler(log, "handler"));
    operation->setCompletionHandler(handler->handler());
    EXPECT_EQ(log, std::vector<std::string>{"handler called in state 2"}) << "finished already";
    operation->setCompletionHandler(nullptr);
}

TEST_F(PostedStateTest, PostedStateWaitsForTheEventLoop) {
    auto operation = adopt(new AsyncOperation);
    std::vector<std::string> log;
    auto handler = adopt(new LoggingHandler(log, "handler"));
    operation->setCompletionHandler(handler->handler());
    operation->setState(IAsyncOperation::kStarted);
    operation->postState(IAsyncOperation::kCompleted);
    EXPECT_EQ(operation->getState(), IAsyncOperation::kStarted);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(GetSignalHandler()->flush(), 1);
    EXPECT_EQ(operation->getState(), IAsyncOperation::kCompleted);
    EXPECT_EQ(log, std::vector<std::string>{"handler called in state 2"});
    EXPECT_EQ(operation->getRetainCount(), 1u) << "the delivered message let the operation go";
    operation->setCompletionHandler(nullptr);
}

TEST_F(PostedStateTest, SetStateMessageArguments) {
    struct Case {
        const char* name;
        Variant argument;
        int32 expected;
    };
    const Case cases[] = {
        {"integer", Variant(int32(3)), 3},
        {"float", Variant(2.9), 2},
        {"text", Variant("2"), 0},
        {"none", Variant(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto operation = adopt(new AsyncOperation);
        operation->setState(IAsyncOperation::kStarted);
        operation->notify(nullptr, Message("setState", c.argument));
        EXPECT_EQ(operation->getState(), c.expected);
        operation->notify(nullptr, Message("other", Variant(int32(4))));
        EXPECT_EQ(operation->getState(), c.expected) << "other messages are ignored";
    }
}

// Whoever lets go while a state is posted, nothing is called after it is gone and nothing
// stays behind.
TEST_F(PostedStateTest, ReleasingTheObserverWhileAStateIsPending) {
    struct Case {
        const char* name;
        bool observerOwnsOperation;  // the handler holds the operation (a cycle until it ends)
        bool detachObserver;         // the observer takes itself off before it goes
        bool releaseOperationFirst;  // the test lets the operation go before the delivery
        std::vector<std::string> beforeDelivery;
        std::vector<std::string> afterDelivery;
    };
    const Case cases[] = {
        {"observer let go", false, false, false, {}, {"observer called in state 2"}},
        {"observer and operation let go",
         false,
         false,
         true,
         {},
         {"observer called in state 2", "observer destroyed"}},
        {"observer owning the operation",
         true,
         false,
         true,
         {},
         {"observer called in state 2", "observer destroyed"}},
        {"observer detached", false, true, false, {"observer destroyed"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        auto operation = adopt(new AsyncOperation);
        {
            auto observer = adopt(new LoggingHandler(log, "observer"));
            operation->setCompletionHandler(observer->handler());
            if (c.observerOwnsOperation)
                observer->owned = operation;
            operation->setState(IAsyncOperation::kStarted);
            operation->postState(IAsyncOperation::kCompleted);
            if (c.detachObserver)
                operation->setCompletionHandler(nullptr);
        }  // the observer's creator lets it go
        AsyncOperation* watched = operation.get();
        if (c.releaseOperationFirst)
            operation = nullptr;
        EXPECT_EQ(log, c.beforeDelivery);
        GetSignalHandler()->flush();
        EXPECT_EQ(log, [&] {
            std::vector<std::string> all = c.beforeDelivery;
            all.insert(all.end(), c.afterDelivery.begin(), c.afterDelivery.end());
            return all;
        }());
        if (operation) {
            EXPECT_EQ(watched->getState(), IAsyncOperation::kCompleted);
            EXPECT_EQ(watched->getRetainCount(), 1u);
        }
    }
}

}  // namespace
