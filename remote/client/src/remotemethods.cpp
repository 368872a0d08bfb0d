/*
 * Tracks calls to remote methods from their start until a response or a cancellation ends them.
 * addCall reserves an id from a bit pool and puts the call on the pending list;
 * handleMethodResponse finds it there again by id and server. Whichever way a call ends, it leaves
 * the list, its id returns to the pool and its state tells the holder of the call what happened.
 */
#include "quorix/client/remotemethods.h"

#include "keptinstance.h"
#include "quorix/protocol/paramcodec.h"
#include "quorix/system/threads.h"

namespace Quorix {

namespace {

RemoteMethodManager* theInstance = nullptr;

}  // namespace

RemoteMethodManager& RemoteMethodManager::instance() {
    return keptInstance(theInstance);
}

// Unlike instance(), this makes nothing: null means no manager exists at the moment.
RemoteMethodManager* RemoteMethodManager::existingInstance() {
    return theInstance;
}

RemoteMethodManager::~RemoteMethodManager() {
    forgetInstance(theInstance, this);
}

// Takes the lowest free id, so ids are used again after their release. For n = 37 that is bit 5 of
// pool[1], and the id is kFirstCallId + 37. Null means all ids are taken or no call could be made.
AutoPtr<RemoteMethodCall> RemoteMethodManager::addCall(uint32 clientId, uint32 serverId) {
    for (uint32 n = 0; n < kCallIdCount; n++) {
        uint32& word = pool[n / 32];
        const uint32 bit = 1u << (n % 32);
        if (word & bit)
            continue;
        auto call = adopt(new RemoteMethodCall);
        if (!call)
            return nullptr;
        // Marked only now that the call exists, so a failed allocation uses up no id.
        word |= bit;
        call->callId = kFirstCallId + n;
        call->clientId = clientId;
        call->serverId = serverId;
        call->setState(IAsyncOperation::kStarted);
        pending.push_back(call);
        return call;
    }
    return nullptr;
}

// Ids outside the pool's range are ignored, which keeps the index within the array.
void RemoteMethodManager::releaseId(uint32 id) {
    if (id >= kFirstCallId && id < kFirstCallId + kCallIdCount) {
        const uint32 n = id - kFirstCallId;
        pool[n / 32] &= ~(1u << (n % 32));
    }
}

void RemoteMethodManager::handleMethodResponse(const MessageAttributes& message) {
    const uint32 callId = uint32(message.getInt(MessageKey::kCallId));
    const uint32 sender = receivedUint32(message.getSender());
    for (auto at = pending.begin(); at != pending.end(); ++at) {
        // The id alone is not enough: a response counts only if it comes from the server the call
        // went to.
        if ((*at)->callId != callId || (*at)->serverId != sender)
            continue;
        // Taken off the list before its state changes, so whatever the change sets off may add or
        // cancel calls without disturbing this loop.
        AutoPtr<RemoteMethodCall> call = std::move(*at);
        pending.erase(at);
        // A call that has already left the started state keeps that state; the response then only
        // frees its id.
        if (call->getState() == IAsyncOperation::kStarted) {
            if (message.getInt(MessageKey::kFailed) == 0) {
                Variant result;
                readAttribute(message, MessageKey::kResult, result);
                call->setResult(result);
                call->setState(IAsyncOperation::kCompleted);
            } else {
                call->setState(IAsyncOperation::kFailed);
            }
        }
        releaseId(callId);
        return;
    }
}

void RemoteMethodManager::cancelCalls(uint32 clientId, uint32 serverId) {
    // The list is the main thread's alone.
    if (GetThreadSelfID() != GetMainThread())
        return;
    std::vector<AutoPtr<RemoteMethodCall>> cancelled;
    std::erase_if(pending, [&](AutoPtr<RemoteMethodCall>& call) {
        // Matching either side is enough, so the end of a client or of a server takes all its
        // calls along.
        if (call->clientId != clientId && call->serverId != serverId)
            return false;
        cancelled.push_back(std::move(call));
        return true;
    });
    // States change only after the list has been cleaned up, so code reacting to a cancellation
    // finds pending consistent and the id free again.
    for (const auto& call : cancelled) {
        releaseId(call->callId);
        call->setState(IAsyncOperation::kCanceled);
    }
}

}  // namespace Quorix
