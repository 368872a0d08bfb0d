// The client half of remote method calls: answers complete or fail the waiting call of their id,
// answers for calls that do not wait are ignored, and a closed connection cancels its calls.
#include <gtest/gtest.h>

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
