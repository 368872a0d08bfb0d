// ComponentServer: client list, subscriptions, time-outs, message routing and sending.
#include "quorix/server/componentserver.h"

#include <algorithm>
#include <cstring>

#include "quorix/object/message.h"
#include "quorix/protocol/paramcodec.h"

namespace Quorix {

namespace {

// The attribute's text as UTF-8, cut at a whole character to the subscriber limit.
std::string subscriberText(const MessageAttributes& message, const char* key) {
    String text;
    // A text the message lacks comes back empty, so a repeated "Subscribe" that leaves a name out
    // clears the one stored before.
    if (!message.getString(key, text))
        return std::string();
    MutableCString utf8(text, Encoding::kUTF8);
    return std::string(cutUtf8(utf8.text(), kSubscriberTextLimit));
}

}  // namespace

// An empty failure list gives the default Error. Otherwise the text lists each client with its
// result: failures for clients 3 and 7 read "The packet did not reach clients 3 (...), 7 (...)".
Error SendReport::getError() const {
    Error error;
    if (failures.empty())
        return error;
    error.code = Error::kNotSent;
    error.message = String::fromASCII(failures.size() == 1 ? "The packet did not reach client "
                                                           : "The packet did not reach clients ");
    for (std::size_t i = 0; i < failures.size(); i++) {
        if (i > 0)
            error.message.appendASCII(", ");
        error.message.appendIntValue(failures[i].clientId)
            .appendASCII(" (")
            .append(printResult(failures[i].result))
            .appendASCII(")");
    }
    return error;
}

ComponentServer::ComponentServer() : services(getNetworkServices()) {}

// publish gave the network layer this object's address, so it has to be withdrawn before the
// object goes.
ComponentServer::~ComponentServer() {
    unpublish();
}

tresult ComponentServer::publish(const Nembra::ServiceRecord* record, int32 flags) {
    // The network layer gets the address of serverId. That id is later the sender of outgoing
    // packets and the receiver that onPacket insists on.
    tresult result = services.network->publish(&serverId, this, record, flags);
    published = result == Nembra::kResultOk;
    return result;
}

void ComponentServer::unpublish() {
    // Only a publish that succeeded is undone at the network, so a second call changes nothing
    // there. With serverId back at 0, onPacket turns away what still arrives.
    if (published)
        services.network->unpublish(this);
    published = false;
    serverId = 0;
}

ClientRecord* ComponentServer::getClientAt(int32 index) const {
    // The sign is tested before the cast, since a negative index would turn into a huge
    // std::size_t.
    return index >= 0 && index < countClients() ? clients[std::size_t(index)].get() : nullptr;
}

// The list keeps ownership of the record. Each record has its own allocation, so the pointer stays
// good while other clients come and go, and ends with its own client's removal.
ClientRecord* ComponentServer::findClient(uint32 id) const {
    for (const auto& client : clients)
        if (client->clientId == id)
            return client.get();
    return nullptr;
}

ClientRecord* ComponentServer::addClient(uint32 id) {
    if (id == 0)
        return nullptr;
    // A client that subscribes again keeps its record; handleSubscribe then overwrites the fields.
    // Two records with one id would get every broadcast twice.
    if (ClientRecord* existing = findClient(id))
        return existing;
    NembraReportMessage(Nembra::kReportInformation, "Client %d attached to server %d", int(id), int(serverId));
    auto record = std::make_unique<ClientRecord>();
    record->clientId = id;
    // The time-out of a new client counts from here, before it has sent anything else.
    record->lastSeen = now();
    clients.push_back(std::move(record));
    return clients.back().get();
}

void ComponentServer::touchClient(const PacketHeader* packet) {
    // A sender without a record is ignored: packets alone never make a client.
    if (ClientRecord* client = findClient(packet->sender))
        client->lastSeen = now();
}

void ComponentServer::removeClient(ClientRecord* client) {
    // The hook runs while the record still exists, so an override can read its id. The erase below
    // destroys the record, and the caller's pointer must not be used after this method returns.
    onClientDetached(*client);
    auto at = std::find_if(clients.begin(), clients.end(), [&](const auto& c) { return c.get() == client; });
    if (at != clients.end())
        clients.erase(at);
}

tresult ComponentServer::send(const PacketHeader* packet, int32 flags) {
    // A full queue only notes the client's id, once, and the client is not removed here: callers
    // such as sendToAll are walking the client list at this moment. checkClientTimeouts does the
    // removal later.
    tresult result = services.network->sendPacket(packet, flags);
    // A client too far behind to take more goes at the next sweep, as a silent one does.
    if (result == Nembra::kResultSendQueueFull && findClient(packet->receiver) &&
        std::find(clientsBehind.begin(), clientsBehind.end(), packet->receiver) == clientsBehind.end())
        clientsBehind.push_back(packet->receiver);
    return result;
}

void ComponentServer::sendMessage(const MessageAttributes& message, uint32 code, uint32 receiver) {
    EncodedMessage encoded;
    // A message that cannot be encoded is dropped without a report; afterPacket runs in either
    // case.
    if (encodeMessagePacket(encoded, message, code).isEncoded()) {
        encoded.packet.header.sender = serverId;
        encoded.packet.header.receiver = receiver;
        send(encoded.getHeader(), 0);
    }
    afterPacket();
}

void ComponentServer::broadcastMessage(const MessageAttributes& message, ClientRecord* client) {
    // A single client gets a code chosen from its own encoding and the server's. Null means all
    // clients, and then the encoding step is handed over as a function so that it runs at most
    // once per group.
    if (client) {
        sendMessage(message, chooseMessageCode(client->encoding, messageCode), client->clientId);
        return;
    }
    broadcastCoded([&](EncodedMessage& out, uint32 code) { return encodeMessagePacket(out, message, code).isEncoded(); });
}

void ComponentServer::broadcastCoded(const std::function<bool(EncodedMessage& out, uint32 code)>& encode) {
    if (clients.empty())
        return;
    // Two groups, each packet coded once: 'BZ' for the clients that asked for UBJSON (unless
    // the server's own code is one already), the server's code for the others.
    const bool binaryServer = isBinaryMessageCode(messageCode);
    // The groups hold ids, not records, so the sending loops do not depend on the client list
    // staying as it is while send and the afterPacket hook run. Example: with a text code on the
    // server and clients 1 and 3 asking for a binary one, {1, 3} share one 'BZ' packet and {2}
    // gets the server's code.
    std::vector<uint32> binaryGroup, otherGroup;
    for (const auto& record : clients)
        (!binaryServer && isBinaryMessageCode(record->encoding) ? binaryGroup : otherGroup)
            .push_back(record->clientId);
    auto sendGroup = [&](uint32 code, const std::vector<uint32>& receivers) {
        if (receivers.empty())
            return;
        EncodedMessage encoded;
        // A failed encoding skips this group only; the other group is still tried with its own
        // code.
        if (!encode(encoded, code))
            return;
        encoded.packet.header.sender = serverId;
        for (uint32 receiver : receivers) {
            // Just the receiver changes from client to client; the encoded bytes are used again as
            // they are.
            encoded.packet.header.receiver = receiver;
            send(encoded.getHeader(), 0);
            afterPacket();
        }
    };
    sendGroup(PacketCode::kBZ, binaryGroup);
    sendGroup(messageCode, otherGroup);
}

// Writes sender and receiver into the caller's packet, which is left holding the last client's id.
// A failure is noted and the loop goes on, so one bad client does not keep the packet from the
// rest.
SendReport ComponentServer::sendToAll(PacketHeader* packet, int32 flags) {
    SendReport report;
    packet->sender = serverId;
    for (const auto& client : clients) {
        packet->receiver = client->clientId;
        // The caller's flags do not apply to a client that subscribed with a WAN connection: it is
        // sent to with 0.
        const tresult result = send(packet, client->wanConnection ? 0 : flags);
        if (result != kResultOk)
            report.failures.push_back(SendFailure{client->clientId, result});
    }
    if (flags == 0)
        afterPacket();
    return report;
}

void ComponentServer::checkClientTimeouts() {
    if (!clientsBehind.empty()) {
        std::vector<uint32> ids;
        // The ids are moved out first because the removal sends "SubscriptionLost" through send,
        // which can put an id into clientsBehind again while the loop runs. An id that comes back
        // this way finds no record at the next call and is skipped.
        ids.swap(clientsBehind);
        removeTimedOutClients(ids, "BEHIND ITS SEND QUEUE!");
    }
    if (clients.empty())
        return;
    int64 t = now();
    // Clients behind their queue were handled above on every call; only the search for silent ones
    // is held to the interval.
    if (t - lastSweep < kSweepInterval)
        return;
    // A long gap since the last sweep means that this server did not run, so silence in that time
    // says nothing about the clients and all of them start afresh. A lastSweep of 0 marks the
    // first sweep after the list was empty, which is no gap.
    if (lastSweep != 0 && t - lastSweep >= kSweepGap) {
        NembraReportMessage(Nembra::kReportWarning, "Extending client time out");
        for (const auto& client : clients)
            client->lastSeen = t;
    }
    lastSweep = t;
    // Ids are collected first, since removal erases from the list that this loop walks.
    std::vector<uint32> timedOut;
    for (const auto& client : clients)
        if (t - client->lastSeen >= clientTimeout)
            timedOut.push_back(client->clientId);
    if (!timedOut.empty())
        removeTimedOutClients(timedOut);
}

void ComponentServer::removeTimedOutClients(const std::vector<uint32>& ids, const char* reason) {
    for (uint32 id : ids) {
        ClientRecord* client = findClient(id);
        if (!client)
            continue;
        NembraReportMessage(Nembra::kReportWarning, "Client %d removed from server %d - %s", int(id), int(serverId),
                            reason);
        // The order matters: the hook still needs the record to send its farewell, then the
        // transfers are cancelled, then the record goes. The client is looked up again because
        // either call may have led to its removal.
        onClientRemoved(*client);
        services.fileTransfer->cancelTransfers(id, 1);
        if ((client = findClient(id)) != nullptr)
            removeClient(client);
    }
    if (clients.empty())
        lastSweep = 0;
    // Called once for the whole batch, not once per client.
    onClientsChanged();
}

int32 ComponentServer::onPacket(Nembra::PacketSource* source, const PacketHeader* packet) {
    // Only what is addressed to this server, and only whole records.
    if (!packet || serverId == 0 || packet->receiver != serverId)
        return Nembra::kResultFalse;
    // The casts below read the packet as a larger record, which is allowed only when the check
    // found it whole. A packet that fails is dropped, though afterPacket still runs.
    const bool whole = checkPacket(packet) == PacketCheck::kOk;
    int32 result = 0;
    switch (packet->code) {
        case PacketCode::kSF:
        case PacketCode::kAF:
        case PacketCode::kDF:
            touchClient(packet);
            result = services.fileTransfer->handlePacket(source, packet);
            break;
        case PacketCode::kRF:
            if (whole)
                onFileRequest(*reinterpret_cast<const FilePacket*>(packet));
            break;
        case PacketCode::kOB:
            if (whole)
                onOBPacket(*reinterpret_cast<const DataPacket*>(packet));
            break;
        case PacketCode::kAK:
            // This code carries no work: it just renews lastSeen, which keeps a quiet client past
            // the time-out.
            touchClient(packet);
            break;
        case PacketCode::kIM:
            if (whole)
                onIMPacket(*reinterpret_cast<const MusicInputPacket*>(packet));
            break;
        case PacketCode::kCT:
            if (whole)
                onCTPacket(*reinterpret_cast<const ControlPacket*>(packet));
            break;
        case PacketCode::kMJ:
        case PacketCode::kBU:
        case PacketCode::kMZ:
        case PacketCode::kBZ:
            if (whole)
                onMessagePacket(*reinterpret_cast<const MessagePacket*>(packet));
            break;
        case PacketCode::kEP:
        case PacketCode::kCP:
        case PacketCode::kIP:
        case PacketCode::kMP:
        case PacketCode::kSP:
        case PacketCode::kVP:
            if (whole)
                onParamPacket(*reinterpret_cast<const ParamPacket*>(packet));
            break;
        default:
            // Codes that the server does not know go to the network layer, and its result is
            // returned.
            result = services.network->handlePacket(source, packet);
            break;
    }
    afterPacket();
    return result;
}

void ComponentServer::onMessagePacket(const MessagePacket& packet) {
    // All that a peer that has not subscribed may send is "Subscribe": its message is decoded
    // only up to the size of one, so that its bytes cost little whatever they hold.
    // A message not read whole (cut, corrupt, over the limits) is dropped: nothing of it is
    // acted on.
    MessageAttributes message;
    if (message.decodePacket(packet, MessageAttributes::noClasses(),
                             isSubscribed(packet.header.sender) ? kClientLimits : kSubscribeLimits))
        handleMessage(message);
}

void ComponentServer::handleMessage(const MessageAttributes& message) {
    const bool subscribe = isMessageID(message, MessageName::kSubscribe);
    // This is the gate for everything but "Subscribe": a sender without a subscription gets no
    // further and no answer.
    if (!subscribe && !isSubscribed(receivedUint32(message.getSender())))
        return;
    String url;
    message.getUrl(url);
    IUnknown* target = findComponent(url);
    // This holds for "Subscribe" too: with a url that leads to no component, the client is not
    // added.
    if (!target)
        return;
    if (subscribe) {
        handleSubscribe(message);
        return;
    }
    if (isMessageID(message, MessageName::kInvokeMethod)) {
        handleInvokeMethod(target, message);
    } else if (isMessageID(message, MessageName::kUnsubscribe)) {
        handleUnsubscribe(message);
    } else if (auto observer = adopt(queryInterfaceOf<IObserver>(target))) {
        // The subject is null because the message comes from a client and not from an object in
        // the tree.
        observer->notify(nullptr, message);
    }
}

void ComponentServer::handleSubscribe(const MessageAttributes& message) {
    const uint32 id = receivedUint32(message.getSender());
    ClientRecord* client = addClient(id);
    if (!client)
        return;
    client->clientName = subscriberText(message, MessageKey::kClientName);
    client->clientInternalName = subscriberText(message, MessageKey::kClientInternalName);
    client->clientType = subscriberText(message, MessageKey::kClientType);
    client->clientIdentifier = subscriberText(message, MessageKey::kClientIdentifier);
    client->clientDescription = subscriberText(message, MessageKey::kClientDescription);
    client->clientOptions = subscriberText(message, MessageKey::kClientOptions);
    client->local = services.network->isLocalClient(id);
    client->wanConnection = message.getInt(MessageKey::kClientWANConnection) != 0;
    Variant encoding;
    // Without the attribute the encoding is 0, so a client that subscribes again does not keep its
    // earlier wish.
    client->encoding = readAttribute(message, MessageKey::kClientEncoding, encoding) ? receivedUint32(encoding) : 0;

    // The record is filled in before this question so that an override can decide by the client's
    // names and options. After a refusal the record is looked up again, because sending the reply
    // runs code that may have removed it.
    if (!acceptClient(*client)) {
        MessageAttributes reply(MessageName::kSubscriptionReply);
        reply.setBool(MessageKey::kForbidden, true);
        sendMessage(reply, PacketCode::kMJ, id);
        if ((client = findClient(id)) != nullptr)
            removeClient(client);
        if (clients.empty())
            lastSweep = 0;
        return;
    }
    const int64 t = now();
    auto last = lastDescriptions.find(id);
    // One id gets a description at most once per interval, which bounds the work that repeated
    // subscribing can cause. The client stays in the list and already receives broadcasts;
    // serveWaitingSubscriptions completes it later.
    if (last != lastDescriptions.end() && t - last->second < kSubscribeInterval) {
        client->subscribeWaiting = true;
        client->lastSeen = t;
        return;
    }
    completeSubscription(*client);
}

void ComponentServer::completeSubscription(ClientRecord& record) {
    const uint32 id = record.clientId;
    record.subscribeWaiting = false;
    const int64 t = now();
    // Ids described longer ago than the interval are forgotten.
    std::erase_if(lastDescriptions, [&](const auto& entry) { return t - entry.second >= kSubscribeInterval; });
    // The time is kept by id outside the record, so unsubscribing and subscribing again does not
    // get round the interval.
    lastDescriptions[id] = t;
    // The description goes out before the reply, so the reply tells the client that the
    // subscription is complete. Both sends may end in the record's removal, hence the new lookup
    // below.
    synchronizeClient(record);
    MessageAttributes reply(MessageName::kSubscriptionReply);
    sendMessage(reply, PacketCode::kMJ, id);
    ClientRecord* client = findClient(id);
    if (!client)
        return;
    client->lastSeen = now();
    onClientsChanged();
}

// Completes at most one waiting client per call, so that several descriptions do not fall into one
// idle pass.
bool ComponentServer::serveWaitingSubscriptions() {
    const int64 t = now();
    ClientRecord* longest = nullptr;
    int64 longestSince = 0;
    for (const auto& client : clients) {
        if (!client->subscribeWaiting)
            continue;
        auto last = lastDescriptions.find(client->clientId);
        // A forgotten id counts as exactly one interval old, so it is due. Example: of two clients
        // described 1.2 and 1.5 intervals ago the second goes first; completing it forgets the
        // other's entry, which is then still due at the next call. Equal ages go by list order.
        const int64 since = last == lastDescriptions.end() ? kSubscribeInterval : t - last->second;
        if (since >= kSubscribeInterval && (!longest || since > longestSince)) {
            longest = client.get();
            longestSince = since;
        }
    }
    if (!longest)
        return false;
    completeSubscription(*longest);
    return true;
}

void ComponentServer::handleUnsubscribe(const MessageAttributes& message) {
    const uint32 id = receivedUint32(message.getSender());
    ClientRecord* client = findClient(id);
    if (!client)
        return;
    NembraReportMessage(Nembra::kReportInformation, "Client %d removed from server %d", int(id), int(serverId));
    // A client that leaves by itself gets no "SubscriptionLost": onClientRemoved is not called
    // here, only onClientDetached through removeClient.
    services.fileTransfer->cancelTransfers(id, 0);
    removeClient(client);
    if (clients.empty())
        lastSweep = 0;
    onClientsChanged();
}

void ComponentServer::handleInvokeMethod(IUnknown* target, const MessageAttributes& message) {
    Variant methodValue;
    readAttribute(message, MessageKey::kMethod, methodValue);
    String methodText;
    methodValue.toString(methodText);
    MutableCString method(methodText, Encoding::kASCII);

    bool ran = false;
    Variant result;
    auto object = adopt(queryInterfaceOf<IObject>(target));
    // Both a target without IObject and a method that is not allowed leave ran false, and the
    // caller sees the same "failed" answer as for a call that did not work.
    if (object && isMethodAllowed(target, method)) {
        // The client's count is held to the array's size: -1 becomes 0, and a huge number becomes
        // kMaxMethodArguments. An argument that the message lacks stays an empty Variant but still
        // counts.
        int64 argc = std::clamp<int64>(message.getInt(MessageKey::kArgc), 0, kMaxMethodArguments);
        Variant arguments[kMaxMethodArguments];
        for (int32 i = 0; i < int32(argc); i++)
            readAttribute(message, kMethodArgumentKeys[i], arguments[i]);
        Message call(method, arguments, int32(argc));
        ran = object->invokeMethod(result, call);
    }
    // Without a call id the method has run all the same, but no answer is sent.
    if (!message.lookup(MessageKey::kCallId))
        return;
    // The caller matches the answer by the id's low 32 bits.
    const int32 callId = int32(uint32(message.getInt(MessageKey::kCallId)));
    MessageAttributes reply(MessageName::kMethodResponse);
    reply.setInt(MessageKey::kCallId, callId);
    if (ran)
        reply.setAttribute(MessageKey::kResult, result, IAttributeList::kShare);
    else
        reply.setInt(MessageKey::kFailed, 1);
    sendMessage(reply, PacketCode::kMJ, receivedUint32(message.getSender()));
}

int64 ComponentServer::now() {
    // lastSeen, lastSweep and lastDescriptions are compared with each other's readings, so all of
    // them must come from this one clock.
    return services.now();
}

void ComponentServer::onIMPacket(const MusicInputPacket&) {}
void ComponentServer::onCTPacket(const ControlPacket&) {}
void ComponentServer::onOBPacket(const DataPacket&) {}
// Hooks that do nothing here. ServerRootComponent overrides this one, synchronizeAll,
// synchronizeClient and onClientDetached to tie the server to its tree.
void ComponentServer::onParamPacket(const ParamPacket&) {}
void ComponentServer::synchronizeAll() {}
void ComponentServer::onClientsChanged() {}
void ComponentServer::afterPacket() {}
void ComponentServer::synchronizeClient(ClientRecord&) {}
void ComponentServer::onClientDetached(ClientRecord&) {}

void ComponentServer::onFileRequest(const FilePacket& packet) {
    FilePacket answer;
    // A sender that is not subscribed gets an answer too; buildFileAnswer is told which case it
    // is.
    buildFileAnswer(answer, packet, isSubscribed(packet.header.sender));
    send(&answer.header, 0);
}

void ComponentServer::onClientRemoved(ClientRecord& client) {
    // Must run before removeClient, since it takes the receiver's id from the record.
    MessageAttributes lost(MessageName::kSubscriptionLost);
    sendMessage(lost, PacketCode::kMJ, client.clientId);
}

bool ComponentServer::acceptClient(ClientRecord&) {
    return true;
}

bool ComponentServer::isMethodAllowed(IUnknown*, const CString&) {
    // Remote calls are refused unless a derived class allows them.
    return false;
}

}  // namespace Quorix
