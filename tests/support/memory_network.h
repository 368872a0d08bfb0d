// A deterministic in-memory device network for the protocol's own tests: no sockets, no
// threads, a clock the test moves. Packets are copied at sendPacket and delivered by poll()
// once their delivery time has come (the send time plus the latency), in sending order.
// Servers that the test announces appear to listeners at once; a server that stops
// announcing is gone kServerTimeout after its last announcement.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "nembra/nembranet.h"
#include "quorix/protocol/network.h"

namespace Quorix::Test {

// Carries packets, server announcements, timeouts and error reports between the handlers and
// listeners of one test through a single queue of pending entries, each stamped with the time it
// falls due. Sending, announcing and adding a listener only queue entries; the callbacks run
// inside poll(), so a test moves the clock with advance() and then calls poll() or deliverAll().
// Handlers and remote servers draw their ids from one counter, which lets a lookup tell them apart
// by id alone. Send batches, subscriptions and cancelled transfers are merely recorded for the
// test to inspect.
class MemoryNetwork : public Nembra::INetworkManager, public Nembra::IFileTransferManager {
public:
    using int32 = Nembra::int32;
    using uint32 = Nembra::uint32;
    using int64 = Nembra::int64;
    using tresult = Nembra::tresult;

    // The bound is inclusive: a server last announced at 0 is still there in a poll at 2999 and
    // goes in one at 3000.
    static constexpr int64 kServerTimeout = 3000;

    int64 now = 0;                                 // ms
    int64 latency = 0;                             // ms from send to delivery
    // The address field inside these copies is still the sender's, so find the payload at the
    // record's own size, not through the address.
    std::vector<std::vector<unsigned char>> sent;  // every accepted record, payload behind it
    std::vector<uint32> cancelledTransfers;
    // Tested before the packet is copied, so a refused packet shows up neither here nor in the
    // pending queue.
    std::set<uint32> fullQueues;  // receivers whose send queue is full: their packets are refused
    int32 openSendBatches = 0;
    // Two sends, a nested batch with one more send, then both ends add a single entry, 3.
    std::vector<std::size_t> batchEnds;  // sent.size() at the end of each outermost send batch

    // Puts the bus in place of nembranet's managers, and its clock (now) in place of the
    // system's tick count, while it lives.
    MemoryNetwork() {
        NetworkServices services{this, this};
        // The lambda captures nothing, so the bus has to come in through ticksContext.
        services.ticks = [](void* bus) { return static_cast<MemoryNetwork*>(bus)->now; };
        services.ticksContext = this;
        setNetworkServices(&services);
    }
    ~MemoryNetwork() { setNetworkServices(nullptr); }

    // Moves the clock only; what has fallen due, timeouts included, waits for the next poll().
    void advance(int64 milliseconds) { now += milliseconds; }
    // Polls until nothing is due any more (bounded: answers the callbacks made).
    int32 deliverAll(int32 maxRounds = 1000) {
        int32 total = 0;
        // A callback may send again, and with latency 0 that packet is due in the next round. The
        // bound ends the loop when two handlers keep answering each other.
        for (int32 round = 0; round < maxRounds; round++) {
            int32 count = poll();
            // A round without callbacks cannot have queued anything new, so nothing due is left at
            // this time.
            if (count == 0)
                break;
            total += count;
        }
        return total;
    }

    // A server of another program; announce again to keep it, or let it time out.
    uint32 announceServer(const std::string& name, const std::string& category = "DAW", uint32 flags = 0) {
        for (auto& [id, server] : remoteServers)
            if (server.name == name && !server.gone) {
                // Announcing a live name again renews only its time: category and flags keep their
                // first values, and listeners hear nothing.
                server.lastAnnounced = now;
                return id;
            }
        // A name that had timed out gets a new id here; its old entry stays in the map, marked
        // gone.
        uint32 id = ++lastId;
        remoteServers[id] = {name, category, flags, now, false};
        for (Nembra::IServerListener* listener : serverListeners)
            pending.push_back({now, id, {}, Pending::kAvailable, listener, {}});
        return id;
    }
    void reportError(int32 code, const char* address, Nembra::uint16 port) {
        Nembra::NetworkErrorRecord record{};
        record.size = sizeof record;
        record.code = code;
        // The record starts zeroed and one byte is held back, so an address that is too long is
        // cut and still ends in a null.
        std::strncpy(record.address, address, sizeof record.address - 1);
        record.port = port;
        pending.push_back({now, 0, {}, Pending::kError, nullptr, record});
    }

    // INetworkManager
    tresult start(int32, int32, int32) override { return Nembra::kResultOk; }
    void stop() override {}
    void setLocalName(const char*) override {}
    void setOption(int32) override {}
    tresult startDiscovery(int32) override { return Nembra::kResultOk; }
    void stopDiscovery() override {}
    void rescan(int32) override {}
    void simulateErrors() override {}
    void addServerListener(Nembra::IServerListener* listener) override {
        // A late listener is told of the servers already there. These entries name this listener
        // alone, so the others do not hear of them twice.
        serverListeners.push_back(listener);
        for (auto& [id, server] : remoteServers)
            if (!server.gone)
                pending.push_back({now, id, {}, Pending::kAvailable, listener, {}});
    }
    void removeServerListener(Nembra::IServerListener* listener) override {
        std::erase(serverListeners, listener);
    }
    void addErrorListener(Nembra::INetworkErrorListener* listener) override {
        errorListeners.push_back(listener);
    }
    void removeErrorListener(Nembra::INetworkErrorListener* listener) override {
        std::erase(errorListeners, listener);
    }
    tresult getServerInfo(Nembra::ServerInfo& info, uint32 serverId) override {
        // The caller fills in size beforehand; a smaller structure is refused before anything is
        // written to it.
        if (info.size < sizeof info)
            return Nembra::kInvalidArgument;
        // The count() test comes first because operator[] would insert an empty handler for an
        // unknown id. An id from registerPacketHandler does not count as a server.
        bool own = handlers.count(serverId) && handlers[serverId].server;
        if (!own && !remoteServers.count(serverId))
            return Nembra::kResultFalse;
        info.context = own ? Nembra::kContextThisProgram : Nembra::kContextThisMachine;
        std::strcpy(info.hostAddress, "127.0.0.1");
        std::strcpy(info.hostName, "memory");
        info.port = 1;
        info.flags = own ? 0 : remoteServers[serverId].flags;
        return Nembra::kResultOk;
    }
    // The service record is not used, and server listeners are not told of a server published
    // here.
    tresult publish(uint32* serverId, Nembra::IPacketHandler* server, const Nembra::ServiceRecord*,
                    int32) override {
        return add(serverId, server, true);
    }
    tresult unpublish(Nembra::IPacketHandler* server) override { return remove(server); }
    tresult registerPacketHandler(uint32* id, Nembra::IPacketHandler* handler) override {
        return add(id, handler, false);
    }
    tresult unregisterPacketHandler(Nembra::IPacketHandler* handler) override { return remove(handler); }
    tresult sendPacket(const Nembra::PacketHeader* packet, int32) override {
        if (!Nembra::isSendableRecord(packet) || !handlers.count(packet->sender))
            return Nembra::kInvalidArgument;
        if (fullQueues.count(packet->receiver))
            return Nembra::kResultSendQueueFull;
        const unsigned char* record = reinterpret_cast<const unsigned char*>(packet);
        // The copy is laid out as record, then payload: a 32-byte record with 10 payload bytes
        // gives 42 bytes. The sender may reuse both buffers once this returns.
        std::vector<unsigned char> copy(record, record + packet->size);
        if (Nembra::carriesPayload(packet->code)) {
            Nembra::uint64 address;
            uint32 length;
            std::memcpy(&address, record + Nembra::kPayloadAddressOffset, 8);
            std::memcpy(&length, record + Nembra::kPayloadLengthOffset, 4);
            const unsigned char* data = reinterpret_cast<const unsigned char*>(uintptr_t(address));
            copy.insert(copy.end(), data, data + length);
        }
        // Recorded before the receiver is looked up, so a packet to an unknown id is in sent
        // although the result is kResultFalse.
        sent.push_back(copy);
        if (!handlers.count(packet->receiver))
            return Nembra::kResultFalse;
        // Sent at 100 with latency 20, it is due at 120. A later change of latency does not touch
        // entries already queued.
        pending.push_back({now + latency, packet->receiver, std::move(copy), Pending::kPacket, nullptr, {}});
        return Nembra::kResultOk;
    }
    void setSubscription(uint32 clientId, uint32 serverId, uint32 flags, bool subscribe,
                         bool wasSubscribed) override {
        subscriptions.push_back({clientId, serverId, subscribe, flags, wasSubscribed});
    }
    bool isLocalClient(uint32 clientId) override { return handlers.count(clientId) > 0; }
    int32 handlePacket(Nembra::PacketSource*, const Nembra::PacketHeader*) override {
        return Nembra::kResultFalse;
    }
    int32 poll() override {
        // Runs first so that the notices of servers timing out now go out in this same poll.
        expireServers();
        int32 count = 0;
        // Due entries leave the queue before any callback runs, since callbacks may add to pending
        // and would invalidate the iterator. What they add waits for the next poll, even when it
        // is due at once.
        std::deque<Pending> due;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->time <= now) {
                due.push_back(std::move(*it));
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        for (Pending& p : due)
            count += deliver(p);
        return count;
    }
    // There is nothing to wait on; the system's poll() ignores a negative descriptor.
    int getPollDescriptor() override { return -1; }
    void beginSendBatch() override { openSendBatches++; }
    // Only the outermost end is noted, and an end without a begin is ignored. Packets are queued
    // at once even inside a batch.
    void endSendBatch() override {
        if (openSendBatches > 0 && --openSendBatches == 0)
            batchEnds.push_back(sent.size());
    }
    tresult setNetworkScope(int32 scope) override {
        return scope == Nembra::kScopeThisMachine || scope == Nembra::kScopeLocalNetwork
                   ? Nembra::kResultOk
                   : Nembra::kInvalidArgument;
    }

    // IFileTransferManager (handlePacket serves both interfaces)
    void cancelTransfers(uint32 id, int32) override { cancelledTransfers.push_back(id); }

    struct Subscription {
        uint32 client, server;
        bool subscribe;
        uint32 flags = 0;
        bool wasSubscribed = false;
    };
    std::vector<Subscription> subscriptions;

private:
    struct Handler {
        Nembra::IPacketHandler* handler;
        bool server;
    };
    struct RemoteServer {
        std::string name, category;
        uint32 flags;
        int64 lastAnnounced;
        // The entry is kept after the timeout, so an announcement still pending can read its name
        // and category.
        bool gone;
    };
    // The kind decides which fields count: id is the receiver of a packet or the server of a
    // notice, data belongs to packets, listener to the two server notices, error to error reports.
    struct Pending {
        enum Kind { kPacket, kAvailable, kUnavailable, kError };
        int64 time;
        uint32 id;
        std::vector<unsigned char> data;
        Kind kind;
        Nembra::IServerListener* listener;
        Nembra::NetworkErrorRecord error;
    };

    // Ids start at 1. Adding the same handler twice gives it two ids, and remove() takes away the
    // lower one first.
    tresult add(uint32* id, Nembra::IPacketHandler* handler, bool server) {
        if (!id || !handler)
            return Nembra::kInvalidArgument;
        *id = ++lastId;
        handlers[*id] = {handler, server};
        return Nembra::kResultOk;
    }
    tresult remove(Nembra::IPacketHandler* handler) {
        for (auto it = handlers.begin(); it != handlers.end(); ++it)
            if (it->second.handler == handler) {
                handlers.erase(it);
                return Nembra::kResultOk;
            }
        return Nembra::kResultFalse;
    }
    void expireServers() {
        for (auto& [id, server] : remoteServers)
            if (!server.gone && now - server.lastAnnounced >= kServerTimeout) {
                // Set before the notices are queued, so that later polls do not report the same
                // server again.
                server.gone = true;
                for (Nembra::IServerListener* listener : serverListeners)
                    pending.push_back({now, id, {}, Pending::kUnavailable, listener, {}});
            }
    }
    // Answers the number of callbacks made, which poll() sums up and deliverAll() uses to decide
    // when to stop.
    int32 deliver(Pending& p) {
        switch (p.kind) {
            case Pending::kPacket: {
                auto it = handlers.find(p.id);
                // The receiver may have unregistered between sending and delivery; its packet is
                // then dropped and not counted.
                if (it == handlers.end())
                    return 0;
                const Nembra::PacketHeader* header =
                    reinterpret_cast<const Nembra::PacketHeader*>(p.data.data());
                if (Nembra::carriesPayload(header->code)) {
                    // Points the record at the payload copied behind it, as the sender's buffer
                    // may be gone by now. The address holds only during the callback, because the
                    // copy is freed when poll() returns.
                    Nembra::uint64 address = Nembra::uint64(uintptr_t(p.data.data() + header->size));
                    std::memcpy(p.data.data() + Nembra::kPayloadAddressOffset, &address, 8);
                }
                it->second.handler->onPacket(nullptr, header);
                return 1;
            }
            case Pending::kAvailable: {
                RemoteServer& server = remoteServers[p.id];
                Nembra::ServiceRecord record{
                    sizeof record, 0, server.name.c_str(), server.category.c_str(), "", "", server.flags, 0};
                p.listener->serverAvailable(p.id, record);
                return 1;
            }
            case Pending::kUnavailable:
                p.listener->serverUnavailable(p.id);
                return 1;
            case Pending::kError:
                for (Nembra::INetworkErrorListener* listener : errorListeners)
                    listener->errorReported(p.error);
                // Zero without listeners: the report is then used up unheard.
                return int32(errorListeners.size());
        }
        return 0;
    }

    uint32 lastId = 0;
    std::map<uint32, Handler> handlers;
    std::map<uint32, RemoteServer> remoteServers;
    std::deque<Pending> pending;
    std::vector<Nembra::IServerListener*> serverListeners;
    std::vector<Nembra::INetworkErrorListener*> errorListeners;
};

}  // namespace Quorix::Test
