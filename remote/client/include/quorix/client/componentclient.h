// ComponentClient: the client end of one connection to a server. It registers itself with the
// device network as a packet handler, keeps the ids of both ends, subscribes and
// unsubscribes, sends the keep-alive, dispatches every arriving packet by its code to its
// operations, routes decoded messages to the components of its tree, and keeps the table of
// parameters whose edits ended a moment ago, which protects fresh local edits from stale
// values of the server.
//
// What a peer may do: the packets the client handles itself (messages, parameter, DAW and
// meter packets) are dropped unless their sender is the server it subscribed to and their
// receiver this client; file transfers and unknown codes go to the device network as they
// are. A record must have the size of its code and finite numbers (checkPacket) before any
// field is read, and a message must be read whole (a cut, corrupt or over-long text is
// dropped, not the part that could be read acted on).
//
// Times are the device network services' clock (NetworkServices::now) in milliseconds.
// handleMessage takes a decoded message directly (the packet path decodes and calls it).
#pragma once

#include <string>
#include <vector>

#include "quorix/params/parameter.h"
#include "quorix/protocol/messages.h"
#include "quorix/protocol/network.h"
#include "quorix/protocol/packets.h"

namespace Quorix {

class ComponentClient : public Nembra::IPacketHandler {
public:
    static constexpr uint32 kWanConnection = 0x1000;  // connection flag
    static constexpr int64 kKeepAliveInterval = 1500;  // ms
    // A server that sends something many times a keep-alive interval (its meters and time)
    // and nothing for a whole interval is silent: frozen, or its connection gone.
    static constexpr int64 kSilenceTime = kKeepAliveInterval;  // ms
    // What the client reads of one message of its server: a tree's description of a large
    // session (its entries at 16 bytes of text each: the built-in model's description, 131,000
    // entries, fits twice) and no more. A message beyond decodes to
    // nothing (see messages.h), so that a host cannot make the client hold more than this, nor
    // keep its loop reading one text for longer than a typed line may wait.
    static constexpr MessageLimits kServerLimits{4u << 20, 262144};
    static constexpr int64 kRecentChangeTime = 1000;   // ms
    // A subscription lost again before the server confirmed it is retried after a delay that
    // starts at kFirstRetryDelay and doubles up to kMaxRetryDelay.
    static constexpr int64 kFirstRetryDelay = 500;   // ms
    static constexpr int64 kMaxRetryDelay = 16000;  // ms
    static constexpr int32 kRecentChangeCount = 64;
    static constexpr int64 kEchoWaitTime = 5000;  // ms after a release, at most
    // "clientIdentifier" holds this many hex digits (128 bits) of the device identifier.
    static constexpr int32 kClientIdentifierLength = 32;

    // Registers with the device network, which assigns the own id; clientType and
    // clientIdentifier come from the system's device information (GetDeviceInfo), the
    // identifier cut to kClientIdentifierLength digits. The machine id itself never leaves.
    explicit ComponentClient(const String& clientName = String(), const String& internalName = String());
    ComponentClient(const ComponentClient&) = delete;
    ComponentClient& operator=(const ComponentClient&) = delete;
    // Unregisters; it does not unsubscribe (the owner does that first).
    virtual ~ComponentClient();

    uint32 getClientId() const { return clientId; }
    uint32 getServerId() const { return serverId; }
    uint32 getConnectionFlags() const { return connectionFlags; }
    bool isSuspended() const { return suspended; }
    void setSuspended(bool state) { suspended = state; }
    uint32 getMessageCode() const { return messageCode; }
    void setMessageCode(uint32 code) { messageCode = code; }

    // The texts that "Subscribe" announces.
    void setClientName(const String& text) { clientName = text; }
    void setClientInternalName(const String& text) { clientInternalName = text; }
    void setClientType(const String& text) { clientType = text; }
    void setClientDescription(const String& text) { clientDescription = text; }
    void setClientIdentifier(const String& text) { clientIdentifier = text; }
    void setClientOptions(const CString& text) { clientOptions = text; }

    // Sends "Subscribe" ('MJ'), stores the server id and the flags and tells the network's
    // bookkeeping. The server answers with "Synchronize", then "SubscriptionReply".
    void subscribe(uint32 serverId, uint32 connectionFlags);
    // Cancels pending method calls; with sendMessage sends "Unsubscribe" and tells the
    // bookkeeping; ends the own file transfers; clears the server id and the flags.
    void unsubscribe(bool sendMessage);
    // 'AK' when kKeepAliveInterval has passed since the last one.
    void sendKeepAlive();

    // The recent-change table: every parameter recorded less than kRecentChangeTime ago, oldest
    // first, each once (room for kRecentChangeCount is made at once). The keys are never
    // dereferenced.
    //
    // A host that runs behind echoes the values of a drag late; each would move the control back
    // to where it was. So an edit counts the values it sends (beginChange, countSent) and the
    // values the server sends back for the parameter (countEcho), and after the release the
    // parameter stays recent beyond kRecentChangeTime while fewer came back than were sent, as
    // long as echoes keep coming (less than kRecentChangeTime apart) and at most kEchoWaitTime
    // after the release. A host that merges values stops echoing: the quiet ends the wait.
    void beginChange(IParameter* key);
    void countSent(IParameter* key);
    void countEcho(IParameter* key);
    void recordChange(IParameter* key);  // the release
    bool isRecentlyChanged(IParameter* key);
    void forgetChange(IParameter* key);

    // Sends a built packet (sender: the own id, receiver: the server).
    tresult sendPacket(PacketHeader* packet);
    // Codes message with code and sends it to the server.
    tresult sendMessage(const MessageAttributes& message, uint32 code);

    // Routing of a decoded message (see the top of this file).
    void handleMessage(const MessageAttributes& message);

    // IPacketHandler: dispatch by code.
    int32 onPacket(Nembra::PacketSource* source, const PacketHeader* packet) override;

    // Operations a client root or its owner replaces.
    virtual int64 now();
    virtual void onMeterPacket(const MeterPacket& packet);  // 'BM', 'SM'
    virtual void onRLPacket(const PacketHeader& packet);
    virtual void onBDPacket(const PacketHeader& packet);
    virtual void onOBPacket(const DataPacket& packet);
    virtual void onMessagePacket(const MessagePacket& packet);
    virtual void onParamPacket(const ParamPacket& packet);  // 'VP', 'SP', 'CP', 'RP', 'LP'
    virtual void onCTPacket(const ControlPacket& packet);
    virtual void sendSynchronize();
    // The component at the url (empty: the root), or null; no reference added.
    virtual IUnknown* findComponent(const String& url) = 0;
    virtual void onSubscriptionReply(const MessageAttributes& message);
    // Subscribes again to the same server (when subscribed): at once when the subscription
    // had been confirmed since the last loss, else after the back-off delay (retrySubscription
    // sends it once due).
    virtual void onSubscriptionLost(const MessageAttributes& message);

    // Whether the subscribed server has sent nothing for kSilenceTime (counted from the
    // subscription), and the time its last packet arrived.
    bool isServerSilent();
    int64 getLastHeard() const { return lastHeard; }

    // The back-off: the time of the pending retry (0: none), the losses since the server last
    // confirmed the subscription, and the delay of the pending retry.
    int64 getRetryTime() const { return retryTime; }
    int32 getLostCount() const { return lostCount; }
    int64 getRetryDelay() const { return retryDelay; }
    // Subscribes again when the retry is due; true when it did.
    bool retrySubscription();
    // The server answered the subscription ("SubscriptionReply" without "forbidden", or its
    // description): the back-off starts anew.
    void subscriptionConfirmed();

    // Why the client stopped following its server (empty: it did not): the server sent a
    // message beyond kServerLimits. onRefusedServer runs once when it happens.
    const std::string& getRefusal() const { return refusal; }
    virtual void onRefusedServer() {}
    // Stops following the server for a message beyond kServerLimits (once).
    void refuseServer();

protected:
    struct RecentChange {
        IParameter* key;
        int64 time;            // of the release
        bool released = true;  // false while the edit lasts
        int64 sent = 0;        // values sent since the edit began
        int64 echoed = 0;      // values the server sent back since then
        int64 lastEcho = 0;    // time of the last one (or of the release)
    };
    RecentChange* findChange(IParameter* key);
    bool isRecent(const RecentChange& change, int64 t) const;

    NetworkServices services;
    uint32 connectionFlags = 0;
    uint32 serverId = 0;
    uint32 clientId = 0;
    bool suspended = false;
    uint32 messageCode = PacketCode::kMZ;
    int64 lastKeepAlive = 0;
    int64 lastHeard = 0;  // the server's last packet, or the subscription
    bool subscribedBefore = false;
    bool registered = false;
    int32 lostCount = 0;
    int64 retryDelay = 0;
    int64 retryTime = 0;
    std::vector<RecentChange> recentChanges;
    std::string refusal;
    String clientType, clientName, clientInternalName, clientDescription, clientIdentifier;
    MutableCString clientOptions;

    // Whether a packet the client handles itself comes from its server and is meant for it.
    bool isFromServer(const PacketHeader* packet) const;
};

}  // namespace Quorix
