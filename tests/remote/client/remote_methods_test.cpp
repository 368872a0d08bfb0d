// The client half of remote method calls: answers complete or fail the waiting call of their id,
// answers for calls that do not wait are ignored, and a closed connection cancels its calls.
#include <gtest/gtest.h>

#include <thread>

#include "quorix/client/remotemethods.h"

using namespace Quorix;

namespace {

class RemoteMethodsTest : public ::testing::Test {
protected:
    RemoteMethodManager& manager = RemoteMethodManager::instance();
    void TearDown() override {
        manager.cancelCalls(1, 2);
        manager.cancelCalls(3, 4);
    }
    // An answer from server 2.
    static MessageAttributes answer(uint32 callId) {
        MessageAttributes message(MessageName::kMethodResponse);
        message.setInt(MessageKey::kCallId, callId);
        message.setSender(int64(2));
        return message;
    }
};

TEST_F(RemoteMethodsTest, AnswersCompleteOrFailTheirCall) {
    AutoPtr<RemoteMethodCall> completed = manager.addCall(1, 2);
    AutoPtr<RemoteMethodCall> failed = manager.addCall(1, 2);
    ASSERT_TRUE(completed && failed);
    EXPECT_NE(completed->callId, failed->callId);

    MessageAttributes success = answer(completed->callId);
    success.setInt(MessageKey::kResult, 42);
    manager.handleMethodResponse(success);
    MessageAttributes failure = answer(failed->callId);
    failure.setInt(MessageKey::kFailed, 1);
    manager.handleMethodResponse(failure);

    EXPECT_EQ(completed->getState(), IAsyncOperation::kCompleted);
    Variant result;
    completed->getResult(result);
    EXPECT_EQ(result.asLargeInt(), 42);
    EXPECT_EQ(failed->getState(), IAsyncOperation::kFailed);
    EXPECT_EQ(manager.countPending(), 0);
    // The ids are free again: the next call takes the first of them.
    AutoPtr<RemoteMethodCall> next = manager.addCall(1, 2);
    EXPECT_EQ(next->callId, RemoteMethodManager::kFirstCallId);
}

// "failed" decides between completed and failed; a missing "result" completes with an empty
// value; a call that is no longer started keeps its state but leaves the list and frees its id.
TEST_F(RemoteMethodsTest, TheAnswerDecidesTheStateOfAStartedCallOnly) {
    struct Case {
        const char* name;
        int32 stateBefore;
        bool hasFailed;
        int64 failed;
        bool hasResult;
        int32 stateAfter;
        int64 result;  // when completed; -1: empty
    };
    const Case cases[] = {
        {"result", IAsyncOperation::kStarted, false, 0, true, IAsyncOperation::kCompleted, 5},
        {"failed 0", IAsyncOperation::kStarted, true, 0, true, IAsyncOperation::kCompleted, 5},
        {"no result", IAsyncOperation::kStarted, false, 0, false, IAsyncOperation::kCompleted, -1},
        {"failed 1", IAsyncOperation::kStarted, true, 1, true, IAsyncOperation::kFailed, 0},
        {"failed 2", IAsyncOperation::kStarted, true, 2, false, IAsyncOperation::kFailed, 0},
        {"already canceled", IAsyncOperation::kCanceled, false, 0, true, IAsyncOperation::kCanceled, 0},
        {"already failed", IAsyncOperation::kFailed, false, 0, true, IAsyncOperation::kFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoPtr<RemoteMethodCall> call = manager.addCall(1, 2);
        ASSERT_TRUE(call);
        EXPECT_EQ(call->callId, RemoteMethodManager::kFirstCallId);  // freed by the case before
        call->setState(c.stateBefore);
        MessageAttributes message = answer(call->callId);
        if (c.hasFailed)
            message.setInt(MessageKey::kFailed, c.failed);
        if (c.hasResult)
            message.setInt(MessageKey::kResult, 5);
        manager.handleMethodResponse(message);
        EXPECT_EQ(call->getState(), c.stateAfter);
        EXPECT_EQ(manager.countPending(), 0);
        if (c.stateAfter == IAsyncOperation::kCompleted) {
            Variant result;
            call->getResult(result);
            EXPECT_EQ(result.isEmpty(), c.result < 0);
            if (c.result >= 0) {
                EXPECT_EQ(result.asLargeInt(), c.result);
            }
        }
    }
}

TEST_F(RemoteMethodsTest, AnAnswerForNoWaitingCallChangesNothing) {
    AutoPtr<RemoteMethodCall> call = manager.addCall(1, 2);
    manager.handleMethodResponse(answer(call->callId + 1));
    manager.handleMethodResponse(answer(99));
    EXPECT_EQ(call->getState(), IAsyncOperation::kStarted);
    EXPECT_EQ(manager.countPending(), 1);
}

TEST_F(RemoteMethodsTest, ClosingAConnectionCancelsItsCallsAndThoseToItsServer) {
    AutoPtr<RemoteMethodCall> own = manager.addCall(1, 2);
    AutoPtr<RemoteMethodCall> sameServer = manager.addCall(3, 2);
    AutoPtr<RemoteMethodCall> other = manager.addCall(3, 4);
    manager.cancelCalls(1, 2);
    EXPECT_EQ(own->getState(), IAsyncOperation::kCanceled);
    EXPECT_EQ(sameServer->getState(), IAsyncOperation::kCanceled);
    EXPECT_EQ(other->getState(), IAsyncOperation::kStarted);
    EXPECT_EQ(manager.countPending(), 1);
}

// The list belongs to the main thread: a cancel from any other thread changes nothing.
TEST_F(RemoteMethodsTest, OnlyTheMainThreadCancels) {
    AutoPtr<RemoteMethodCall> call = manager.addCall(1, 2);
    std::thread other([&] { manager.cancelCalls(1, 2); });
    other.join();
    EXPECT_EQ(call->getState(), IAsyncOperation::kStarted);
    EXPECT_EQ(manager.countPending(), 1);
    manager.cancelCalls(1, 2);
    EXPECT_EQ(call->getState(), IAsyncOperation::kCanceled);
    EXPECT_EQ(manager.countPending(), 0);
}

// Cancelled calls give their ids back, so the pool never runs dry; an answer for the old call
// that arrives late, from its old server, does not complete the new call that took the id.
TEST_F(RemoteMethodsTest, CancelledIdsAreReusedAndLateAnswersFindNoCall) {
    for (uint32 round = 0; round < 2 * RemoteMethodManager::kCallIdCount; round++) {
        ASSERT_TRUE(manager.addCall(1, 2)) << round;
        manager.cancelCalls(1, 2);
    }
    AutoPtr<RemoteMethodCall> fresh = manager.addCall(3, 4);
    ASSERT_TRUE(fresh);
    manager.handleMethodResponse(answer(fresh->callId));  // from server 2
    EXPECT_EQ(fresh->getState(), IAsyncOperation::kStarted);
}

}  // namespace
