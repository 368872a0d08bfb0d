// RemoteMethodManager: the client half of remote method calls. It keeps the calls that wait
// for a "MethodResponse", completes them when the answer arrives and cancels them when their
// connection ends. One process-wide instance, made on first use and kept until the framework
// shuts down.
//
// Call ids come from a pool of kCallIdCount ids starting at kFirstCallId.
#pragma once

#include <vector>

#include "quorix/autoptr.h"
#include "quorix/protocol/messages.h"
#include "quorix/storage/asyncoperation.h"

namespace Quorix {

// A call waiting for its answer: its id, the connection that sent it and the server it went to.
class RemoteMethodCall : public AsyncOperation {
public:
    uint32 callId = 0;
    uint32 clientId = 0;
    uint32 serverId = 0;
};

class RemoteMethodManager : public Object {
public:
    static constexpr uint32 kFirstCallId = 100;
    static constexpr uint32 kCallIdCount = 128;

    // The instance, made on first use.
    static RemoteMethodManager& instance();
    // The instance when it exists (callers that only cancel never make it).
    static RemoteMethodManager* existingInstance();

    RemoteMethodManager() = default;
    ~RemoteMethodManager() override;  // forgets the instance

    // A new waiting call (state started) with a free id of the pool for the connection; null
    // when every id is taken.
    AutoPtr<RemoteMethodCall> addCall(uint32 clientId, uint32 serverId);
    // Completes (or fails) the first waiting call with the answer's "callid" that went to the
    // answer's sender; answers for calls that do not wait are ignored.
    void handleMethodResponse(const MessageAttributes& message);
    // Cancels every waiting call of the client id or to the server id and frees their ids (a
    // late answer cannot complete a newer call with the same id: it must come from the server
    // the call went to). Only on the main thread: elsewhere nothing happens.
    void cancelCalls(uint32 clientId, uint32 serverId);
    int32 countPending() const { return int32(pending.size()); }

private:
    uint32 pool[kCallIdCount / 32] = {};
    std::vector<AutoPtr<RemoteMethodCall>> pending;

    void releaseId(uint32 id);
};

}  // namespace Quorix
