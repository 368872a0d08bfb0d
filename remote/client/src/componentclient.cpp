// ComponentClient: registration, subscription, keep-alive, packet dispatch, message routing and
// the recent-change table.
#include "quorix/client/componentclient.h"

#include <algorithm>
#include <cstring>

#include "quorix/dictionary.h"
#include "quorix/object/message.h"

#include "quorix/client/remotemethods.h"
#include "quorix/protocol/paramcodec.h"

namespace Quorix {

namespace {

// Asks for the existing manager, so that cancelling does not create one; without a manager there
// are no calls to cancel.
void cancelPendingCalls(uint32 clientId, uint32 serverId) {
    if (RemoteMethodManager* manager = RemoteMethodManager::existingInstance())
        manager->cancelCalls(clientId, serverId);
}

}  // namespace

ComponentClient::ComponentClient(const String& clientName, const String& internalName)
    : services(getNetworkServices()), clientName(clientName), clientInternalName(internalName) {
    // The outcome is remembered because the destructor may unregister only what was registered.
    // The network also fills in clientId here, which sendPacket later puts into each packet as the
    // sender.
    registered = services.network->registerPacketHandler(&clientId, this) == Nembra::kResultOk;
    // This is room set aside, not a limit: the table may grow past it when many parameters are
    // changed at once.
    recentChanges.reserve(kRecentChangeCount);
    // The host tells its remotes apart by these.
    auto device = adopt(CreateStringDictionary());
    if (device && GetDeviceInfo(*device) == kResultOk) {
        clientType = device->lookup(String::fromASCII("DeviceModel"));
        // The device's identifier is already this application's keyed digest of the machine
        // id; hosts get only its first digits, enough to tell remotes apart.
        clientIdentifier =
            device->lookup(String::fromASCII("DeviceIdentifier")).subString(0, kClientIdentifierLength);
        // The computer's name as plain ASCII: the host shows it in its list of remotes.
        const String name = device->lookup(String::fromASCII("DeviceName"));
        if (!name.isEmpty()) {
            // The description is built as a new string from the characters, since the next step
            // changes it in place.
            clientDescription = String::fromUnits(name.text(), name.length());
            clientDescription.getObject()->transliterateToAscii();
        }
    }
}

ComponentClient::~ComponentClient() {
    if (registered)
        services.network->unregisterPacketHandler(this);
}

// Starts or renews a subscription. Clearing the refusal lets refuseServer report again for the new
// attempt.
void ComponentClient::subscribe(uint32 server, uint32 flags) {
    refusal.clear();
    lastHeard = now();  // the server's silence counts from here
    MessageAttributes message(MessageName::kSubscribe);
    message.setString(MessageKey::kClientName, clientName);
    message.setString(MessageKey::kClientInternalName, clientInternalName);
    message.setString(MessageKey::kClientType, clientType);
    message.setString(MessageKey::kClientDescription, clientDescription);
    message.setString(MessageKey::kClientIdentifier, clientIdentifier);
    message.setCString(MessageKey::kClientOptions, clientOptions, Encoding::kASCII);
    message.setInt(MessageKey::kClientEncoding, messageCode);
    if (flags & kWanConnection)
        message.setInt(MessageKey::kClientWANConnection, 1);
    // Set before the message is sent, since sendPacket takes the receiver from serverId.
    serverId = server;
    connectionFlags = flags;
    // The last argument is false for a first subscription and true for a renewal, such as the one
    // after a loss.
    services.network->setSubscription(clientId, serverId, connectionFlags, true, subscribedBefore);
    subscribedBefore = true;
    sendMessage(message, PacketCode::kMJ);
}

// Cancels calls, retries and file transfers, and tells the server if send is set. serverId is
// cleared last because the steps before it still need it; from then on isFromServer refuses
// packets.
void ComponentClient::unsubscribe(bool send) {
    cancelPendingCalls(clientId, serverId);
    lostCount = 0;
    retryDelay = retryTime = 0;
    if (send && serverId != 0) {  // 0: unsubscribed already
        MessageAttributes message(MessageName::kUnsubscribe);
        services.network->setSubscription(clientId, serverId, connectionFlags, false, subscribedBefore);
        subscribedBefore = false;
        sendMessage(message, PacketCode::kMJ);
    }
    services.fileTransfer->cancelTransfers(clientId, 0);
    connectionFlags = 0;
    serverId = 0;
}

bool ComponentClient::isServerSilent() {
    return serverId != 0 && now() - lastHeard >= kSilenceTime;
}

// The time is noted whatever sendPacket returns, so a failed keep-alive is not repeated before the
// next interval.
void ComponentClient::sendKeepAlive() {
    const int64 t = now();
    if (t - lastKeepAlive < kKeepAliveInterval)
        return;
    PacketHeader keepAlive = makePacketHeader(PacketCode::kAK);
    sendPacket(&keepAlive);
    lastKeepAlive = t;
}

// The pointer leads into the vector and is valid only until an entry is added or erased.
ComponentClient::RecentChange* ComponentClient::findChange(IParameter* key) {
    auto at = std::find_if(recentChanges.begin(), recentChanges.end(),
                           [&](const RecentChange& change) { return change.key == key; });
    return at != recentChanges.end() ? &*at : nullptr;
}

// A held change is recent without a time limit, a released one for kRecentChangeTime. After that
// it stays recent while echoes are due, say 3 of 5, but no longer than kEchoWaitTime, and not once
// echoes have paused for kRecentChangeTime.
bool ComponentClient::isRecent(const RecentChange& change, int64 t) const {
    if (!change.released || t - change.time < kRecentChangeTime)
        return true;
    return change.echoed < change.sent && t - change.time < kEchoWaitTime && t - change.lastEcho < kRecentChangeTime;
}

void ComponentClient::beginChange(IParameter* key) {
    // A new grab within the wait keeps the counts: the earlier drag's echoes are still due.
    if (RecentChange* change = findChange(key)) {
        change->released = false;
        return;
    }
    const int64 t = now();
    // Expired entries are cleared when a new one is added, which keeps the table small without a
    // timer. Held ones stay, since isRecent is true for them.
    std::erase_if(recentChanges, [&](const RecentChange& change) { return !isRecent(change, t); });
    recentChanges.push_back({key, t, false});
}

// Values of a parameter that has no entry are not counted, so a change outside an edit leaves no
// trace here.
void ComponentClient::countSent(IParameter* key) {
    if (RecentChange* change = findChange(key))
        change->sent++;
}

void ComponentClient::countEcho(IParameter* key) {
    if (RecentChange* change = findChange(key)) {
        change->echoed++;
        // Noting the time extends the wait in isRecent for as long as echoes keep coming in.
        change->lastEcho = now();
    }
}

// Marks the release: the time starts anew, while the counts of the drag are carried over so that
// its outstanding echoes are still recognized.
void ComponentClient::recordChange(IParameter* key) {
    const int64 t = now();
    RecentChange released{key, t};
    if (RecentChange* change = findChange(key)) {
        released.sent = change->sent;
        released.echoed = change->echoed;
    }
    // Starts the echo pause at the release, so the first late echo has the full kRecentChangeTime
    // to arrive.
    released.lastEcho = t;
    // The old entry goes before the new one is added, which keeps one entry per parameter;
    // findChange returns the first match and relies on that.
    std::erase_if(recentChanges, [&](const RecentChange& change) { return change.key == key; });
    // Only what no longer protects goes: a fixed size let the echoes of older values through
    // for the first of many parameters released at once (a bank of faders).
    std::erase_if(recentChanges, [&](const RecentChange& change) { return !isRecent(change, t); });
    recentChanges.push_back(released);
}

// False while the parameter is still held: that phase is covered by the kRemoteEditing flag, not
// by this table.
bool ComponentClient::isRecentlyChanged(IParameter* key) {
    const RecentChange* change = findChange(key);
    return change && change->released && isRecent(*change, now());
}

void ComponentClient::forgetChange(IParameter* key) {
    std::erase_if(recentChanges, [&](const RecentChange& change) { return change.key == key; });
}

tresult ComponentClient::sendPacket(PacketHeader* packet) {
    packet->sender = clientId;
    packet->receiver = serverId;
    return services.network->sendPacket(packet, 0);
}

tresult ComponentClient::sendMessage(const MessageAttributes& message, uint32 code) {
    EncodedMessage encoded;
    if (!encodeMessagePacket(encoded, message, code).isEncoded())
        return Nembra::kResultFailed;
    return sendPacket(encoded.getHeader());
}

// The test for 0 matters: without a subscription serverId is 0, and a packet whose sender is 0
// would otherwise pass as the server's.
bool ComponentClient::isFromServer(const PacketHeader* packet) const {
    return serverId != 0 && packet->sender == serverId && packet->receiver == clientId;
}

int32 ComponentClient::onPacket(Nembra::PacketSource* source, const PacketHeader* packet) {
    if (!packet)
        return Nembra::kResultFalse;
    // Done before the packet is sorted or checked, so whatever the server sends counts as a sign
    // of life for isServerSilent.
    if (isFromServer(packet))
        lastHeard = now();
    // This first pass only sorts. File transfer and unknown codes go to their services, while the
    // listed codes break out to the checks below.
    switch (packet->code) {
        case PacketCode::kSF:
        case PacketCode::kAF:
        case PacketCode::kDF:
            return services.fileTransfer->handlePacket(source, packet);
        case PacketCode::kMJ:
        case PacketCode::kBU:
        case PacketCode::kMZ:
        case PacketCode::kBZ:
        case PacketCode::kVP:
        case PacketCode::kSP:
        case PacketCode::kCP:
        case PacketCode::kRP:
        case PacketCode::kLP:
        case PacketCode::kCT:
        case PacketCode::kBM:
        case PacketCode::kSM:
        case PacketCode::kOB:
            break;
        case PacketCode::kRL:
        case PacketCode::kBD:
            if (isFromServer(packet))
                packet->code == PacketCode::kRL ? onRLPacket(*packet) : onBDPacket(*packet);
            return 0;
        default:
            return services.network->handlePacket(source, packet);
    }
    // The casts below depend on this check. A packet that fails it is dropped and still returns 0,
    // like one that was handled.
    if (!isFromServer(packet) || checkPacket(packet) != PacketCheck::kOk)
        return 0;
    switch (packet->code) {
        case PacketCode::kCT:
            onCTPacket(*reinterpret_cast<const ControlPacket*>(packet));
            break;
        case PacketCode::kBM:
        case PacketCode::kSM:
            onMeterPacket(*reinterpret_cast<const MeterPacket*>(packet));
            break;
        case PacketCode::kOB:
            onOBPacket(*reinterpret_cast<const DataPacket*>(packet));
            break;
        default:
            if (isMessageCode(packet->code))
                onMessagePacket(*reinterpret_cast<const MessagePacket*>(packet));
            else
                onParamPacket(*reinterpret_cast<const ParamPacket*>(packet));
            break;
    }
    return 0;
}

void ComponentClient::onMessagePacket(const MessagePacket& packet) {
    // A cut, corrupt or over-long packet is dropped as a whole, like a record of the wrong
    // size: what was read before the fault is not acted on either.
    MessageAttributes message;
    // Tells a message that is too large from a damaged one: the first leads to refuseServer, the
    // second is dropped without notice.
    bool beyondLimits = false;
    if (message.decodePacket(packet, MessageAttributes::noClasses(), kServerLimits, &beyondLimits))
        handleMessage(message);
    else if (beyondLimits)
        refuseServer();
}

void ComponentClient::refuseServer() {
    // A server that keeps sending such messages is reported once; the text stays set until the
    // next subscribe.
    if (!refusal.empty())
        return;
    // The shift turns bytes into MiB: 67108864 >> 20 gives 64.
    refusal = "the host described more than this program reads (over " + std::to_string(kServerLimits.maxSize >> 20) +
              " MiB, " + std::to_string(kServerLimits.maxEntries) + " entries or " +
              std::to_string(kMaxMessageDepth) + " levels in one message)";
    onRefusedServer();
}

void ComponentClient::handleMessage(const MessageAttributes& message) {
    String url;
    message.getUrl(url);
    // The target is looked up before the kind of message is considered, so a message for an
    // unknown address is dropped whatever it contains.
    IUnknown* target = findComponent(url);
    if (!target)
        return;
    if (isMessageID(message, MessageName::kMethodResponse))
        RemoteMethodManager::instance().handleMethodResponse(message);
    else if (isMessageID(message, MessageName::kSubscriptionReply)) {
        // A forbidden reply does not confirm the subscription, so the retry state stays.
        // onSubscriptionReply gets the reply in both cases.
        if (message.getInt(MessageKey::kForbidden) == 0)
            subscriptionConfirmed();
        onSubscriptionReply(message);
    }
    else if (isMessageID(message, MessageName::kSubscriptionLost))
        onSubscriptionLost(message);
    else if (auto observer = adopt(queryInterfaceOf<IObserver>(target)))
        observer->notify(nullptr, message);
}

// A client that loses its subscription again and again (a host that closes its connection
// each time, say) waits longer before each new try instead of reconnecting in a loop.
void ComponentClient::onSubscriptionLost(const MessageAttributes&) {
    // A loss reported after unsubscribe must not bring the subscription back.
    if (serverId == 0)
        return;
    cancelPendingCalls(clientId, serverId);
    if (retryTime != 0)
        return;  // a retry is already waiting
    lostCount++;
    if (lostCount == 1) {
        subscribe(serverId, connectionFlags);
        return;
    }
    // The first loss subscribes again at once. Further losses without a confirmation wait
    // kFirstRetryDelay, then twice and four times that, up to kMaxRetryDelay.
    retryDelay = retryDelay == 0 ? kFirstRetryDelay : std::min(retryDelay * 2, kMaxRetryDelay);
    retryTime = now() + retryDelay;
}

// Meant to be called repeatedly; true means that a new subscription was just sent.
bool ComponentClient::retrySubscription() {
    if (retryTime == 0 || now() < retryTime)
        return false;
    // Cleared so that the next loss can arm a new retry. retryDelay is kept, which is what makes
    // the waits grow.
    retryTime = 0;
    if (serverId == 0)
        return false;
    subscribe(serverId, connectionFlags);
    return true;
}

// After this the next loss counts as the first again and is answered without delay.
void ComponentClient::subscriptionConfirmed() {
    lostCount = 0;
    retryDelay = 0;
    retryTime = 0;
}

int64 ComponentClient::now() {
    return services.now();
}

void ComponentClient::onMeterPacket(const MeterPacket&) {}
void ComponentClient::onRLPacket(const PacketHeader&) {}
void ComponentClient::onBDPacket(const PacketHeader&) {}
void ComponentClient::onOBPacket(const DataPacket&) {}
void ComponentClient::onParamPacket(const ParamPacket&) {}
void ComponentClient::onCTPacket(const ControlPacket&) {}
void ComponentClient::sendSynchronize() {}
void ComponentClient::onSubscriptionReply(const MessageAttributes&) {}

}  // namespace Quorix
