// ComponentServer: the host end of the remote protocol. It is the packet handler that the
// host publishes with the device network; it keeps the subscribed clients with the time each
// was last heard of, removes clients that fall silent, answers subscriptions and file
// requests, routes messages to the components of the host tree and sends messages to one
// client or to all of them in the encoding each asked for.
//
// What a peer may do:
// - a packet is handled only when its receiver is this server's id; a record must have the
//   size of its code and finite numbers (checkPacket) before any field is read;
// - every message but "Subscribe" is dropped unless its sender is a subscribed client, and
//   the message of a peer that is none is decoded only within kSubscribeLimits (a larger one
//   is dropped); a subscribed client's within kClientLimits;
// - "InvokeMethod" runs a script method only when isMethodAllowed says so.
//
// Times are the device network services' clock (NetworkServices::now) in milliseconds.
// handleMessage takes a decoded message directly (the packet path decodes and calls it).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "quorix/error.h"
#include "quorix/protocol/messages.h"
#include "quorix/protocol/network.h"
#include "quorix/protocol/packets.h"

namespace Quorix {

struct IObject;

// One subscribed client.
struct ClientRecord {
    uint32 clientId = 0;  // the sender id of its packets; never 0
    int64 lastSeen = 0;   // ms
    bool local = false;   // the network manager's isLocalClient at subscription
    bool wanConnection = false;
    uint32 encoding = 0;  // the message code it asked for; 0: none
    // The texts of "Subscribe" as UTF-8, each cut to kSubscriberTextLimit bytes.
    std::string clientName;
    std::string clientInternalName;
    std::string clientType;
    std::string clientIdentifier;
    std::string clientDescription;
    std::string clientOptions;
    // A "Subscribe" that came sooner than kSubscribeInterval after the last description of
    // its id waits for its description and reply (serveWaitingSubscriptions).
    bool subscribeWaiting = false;
};

// A client that a packet did not reach, with the network's answer to its send.
struct SendFailure {
    uint32 clientId = 0;
    tresult result = kResultOk;
};

// What sendToAll did: the clients whose send failed, in client order.
struct SendReport {
    std::vector<SendFailure> failures;

    bool succeeded() const { return failures.empty(); }
    // kNone when every send succeeded; otherwise kNotSent with a message that names each
    // failed client and its answer: "The packet did not reach client 7 (S_FALSE (0x00000001))".
    Error getError() const;
};

class ComponentServer : public Nembra::IPacketHandler {
public:
    // While it lives, what the server sends is held per connection; at its end each
    // connection writes what it holds in one write (the network's send batch). For a tick's
    // packets to many clients.
    class SendBatch {
    public:
        explicit SendBatch(ComponentServer& server) : network(server.services.network) {
            if (network)
                network->beginSendBatch();
        }
        ~SendBatch() {
            if (network)
                network->endSendBatch();
        }
        SendBatch(const SendBatch&) = delete;
        SendBatch& operator=(const SendBatch&) = delete;

    private:
        Nembra::INetworkManager* network;
    };

    static constexpr int32 kDefaultClientTimeout = 6000;  // ms of silence
    static constexpr int64 kSweepInterval = 1500;         // ms between time-out sweeps
    static constexpr int64 kSweepGap = 3000;              // a longer pause extends every client
    // The least time between two descriptions of the tree that one id's "Subscribe" brings
    // (also across an "Unsubscribe"); one that comes sooner is answered when it has passed,
    // once for all that came meanwhile. An id's first one is answered at once.
    static constexpr int64 kSubscribeInterval = 5000;
    // What the server reads of a message from a peer that has not subscribed: all it may send
    // is "Subscribe", a few short texts.
    static constexpr MessageLimits kSubscribeLimits{16u << 10, 256};
    // What it reads of a subscribed client's message: commands, calls, menu requests and the
    // values of the client's tree ("Synchronize"), never a whole description. Bounds the
    // memory one message takes to a few MiB.
    static constexpr MessageLimits kClientLimits{1u << 20, 32768};
    // The device network carries such messages on the connections clients open, and no larger.
    static_assert(sizeof(MessagePacket) + kSubscribeLimits.maxSize <= Nembra::kMaxGuestPacketBytes);
    static_assert(sizeof(MessagePacket) + kClientLimits.maxSize <= Nembra::kMaxClientPacketBytes);

    ComponentServer();
    ComponentServer(const ComponentServer&) = delete;
    ComponentServer& operator=(const ComponentServer&) = delete;
    // Frees the client records without sending anything; unpublishes when still published.
    virtual ~ComponentServer();

    // Registers the server with the device network (the id it assigns becomes getServerId)
    // and unregisters it. publish answers the network manager's result.
    tresult publish(const Nembra::ServiceRecord* record, int32 flags);
    void unpublish();

    uint32 getServerId() const { return serverId; }
    // For a server that is registered by other means (and for fuzz targets).
    void setServerId(uint32 id) { serverId = id; }
    uint32 getMessageCode() const { return messageCode; }
    void setMessageCode(uint32 code) { messageCode = code; }
    int32 getClientTimeout() const { return clientTimeout; }
    void setClientTimeout(int32 milliseconds) { clientTimeout = milliseconds; }
    int64 getLastSweep() const { return lastSweep; }

    // Clients in order of subscription.
    int32 countClients() const { return int32(clients.size()); }
    ClientRecord* getClientAt(int32 index) const;
    ClientRecord* findClient(uint32 id) const;
    bool isSubscribed(uint32 id) const { return findClient(id) != nullptr; }
    // The record of the id, made and appended when there is none; null for id 0.
    ClientRecord* addClient(uint32 id);
    // The sender's lastSeen = now(), when it is a client.
    void touchClient(const PacketHeader* packet);

    // Sends message to client in its encoding (or messageCode), or without a client to every
    // client: 'BZ' to those that asked for 'BU' or 'BZ', messageCode to the others, each
    // group's packet coded once.
    void broadcastMessage(const MessageAttributes& message, ClientRecord* client);
    // The same to every client for a message that encode codes (false: it cannot be coded).
    void broadcastCoded(const std::function<bool(EncodedMessage& out, uint32 code)>& encode);
    // Sends message coded with code to one receiver (sender: the server), then afterPacket.
    void sendMessage(const MessageAttributes& message, uint32 code, uint32 receiver);
    // Sends packet to each client (sender the server, receiver the client; flag 0 for a
    // wide-area client); answers the clients whose send failed and why (none without
    // clients). With flags 0 afterPacket runs once after the loop.
    SendReport sendToAll(PacketHeader* packet, int32 flags);
    // The time-out sweep (called from the root's tick).
    void checkClientTimeouts();
    // Describes the tree to, and answers, the one client whose "Subscribe" has waited longest
    // past its interval (called from the root's tick; one a tick, so that what else the host
    // does, a new client's first description above all, is not held up). True when one was.
    bool serveWaitingSubscriptions();

    // Routing of a decoded message (see the top of this file).
    void handleMessage(const MessageAttributes& message);

    // IPacketHandler: dispatch by code, then afterPacket.
    int32 onPacket(Nembra::PacketSource* source, const PacketHeader* packet) override;

    // Operations a root or a host replaces.
    virtual int64 now();
    virtual void onIMPacket(const MusicInputPacket& packet);
    virtual void onCTPacket(const ControlPacket& packet);
    virtual void onFileRequest(const FilePacket& packet);
    virtual void onOBPacket(const DataPacket& packet);
    virtual void onMessagePacket(const MessagePacket& packet);
    virtual void onParamPacket(const ParamPacket& packet);
    virtual void synchronizeAll();
    // A client removed after its time-out: "SubscriptionLost" to it.
    virtual void onClientRemoved(ClientRecord& client);
    virtual void onClientsChanged();
    virtual void afterPacket();
    // The component at the path (empty: the root), or null; no reference added.
    virtual IUnknown* findComponent(const String& path) = 0;
    // Whether a subscribing client is accepted (every client by default).
    virtual bool acceptClient(ClientRecord& client);
    virtual void synchronizeClient(ClientRecord& client);
    // Any client leaves (unsubscribed, timed out or refused), just before its record goes.
    virtual void onClientDetached(ClientRecord& client);
    // Whether a peer may call method on target (nothing by default).
    virtual bool isMethodAllowed(IUnknown* target, const CString& method);

protected:
    NetworkServices services;
    uint32 serverId = 0;
    uint32 messageCode = kDefaultMessageCode;
    int32 clientTimeout = kDefaultClientTimeout;
    std::vector<std::unique_ptr<ClientRecord>> clients;
    int64 lastSweep = 0;
    bool published = false;
    // Clients whose send queue in the network was full: dropped at the next sweep.
    std::vector<uint32> clientsBehind;
    // When each id last had the tree described after its "Subscribe" (kept for
    // kSubscribeInterval, records or not).
    std::unordered_map<uint32, int64> lastDescriptions;

    void handleSubscribe(const MessageAttributes& message);
    // The description and the reply of an accepted "Subscribe".
    void completeSubscription(ClientRecord& client);
    void handleUnsubscribe(const MessageAttributes& message);
    // Runs an allowed method on target and answers "MethodResponse" when the call has a
    // "callid"; a refused method is answered as a failed one.
    void handleInvokeMethod(IUnknown* target, const MessageAttributes& message);
    // Takes the record out of the list and frees it, after onClientDetached.
    void removeClient(ClientRecord* client);
    // Tells each client "SubscriptionLost" (onClientRemoved), ends its transfers and removes it.
    void removeTimedOutClients(const std::vector<uint32>& ids, const char* reason = "TIMED OUT!");
    tresult send(const PacketHeader* packet, int32 flags);
};

}  // namespace Quorix
