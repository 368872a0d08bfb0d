// Helpers for tests of the device network: recording handlers and listeners, a discovery
// port and namespace of a test's own, and a loop that polls managers until a condition holds.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nembra/nembranet.h"

namespace Nembra::Test {

// A discovery port and a namespace that no other test run shares.
struct TestSpace {
    uint16 port;
    std::string name;
};

inline TestSpace makeTestSpace() {
    static std::atomic<int> counter{0};
    int n = counter++;
    int pid = int(getpid());
    TestSpace space;
    space.port = uint16(20000 + (pid * 31 + n * 7919) % 40000);
    space.name = "test-" + std::to_string(pid) + "-" + std::to_string(n) + "-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    return space;
}

// Puts a fresh test space into the environment (NEMBRA_DISCOVERY_PORT, NEMBRA_NAMESPACE) before
// the network manager is first made; helper programs started afterwards share it.
inline TestSpace useOwnTestSpace() {
    TestSpace space = makeTestSpace();
    setenv("NEMBRA_DISCOVERY_PORT", std::to_string(space.port).c_str(), 1);
    setenv("NEMBRA_NAMESPACE", space.name.c_str(), 1);
    return space;
}

// One received packet: the record and its payload as they arrived.
struct ReceivedPacket {
    PacketHeader header;
    std::vector<uint8> record;
    std::vector<uint8> payload;
    bool payloadInPlace = true;  // the record's address pointed just behind the record
};

class PacketLog : public IPacketHandler {
public:
    std::vector<ReceivedPacket> packets;
    std::function<void(const PacketHeader*)> onEach;

    int32 onPacket(PacketSource*, const PacketHeader* packet) override {
        ReceivedPacket received;
        std::memcpy(&received.header, packet, sizeof(PacketHeader));
        const uint8* bytes = reinterpret_cast<const uint8*>(packet);
        received.record.assign(bytes, bytes + packet->size);
        if (carriesPayload(packet->code)) {
            uint64 address;
            uint32 length;
            std::memcpy(&address, bytes + kPayloadAddressOffset, 8);
            std::memcpy(&length, bytes + kPayloadLengthOffset, 4);
            const uint8* data = reinterpret_cast<const uint8*>(uintptr_t(address));
            if (length)
                received.payload.assign(data, data + length);
            received.payloadInPlace = data == bytes + packet->size;
        }
        packets.push_back(std::move(received));
        if (onEach)
            onEach(packet);
        return kResultOk;
    }
};

struct ServerEvent {
    char kind;  // 'a'vailable, 'u'navailable, 'c'hanged
    uint32 id;
    std::string name, category, classId, persistentId;
    uint32 flags;
};

class ServerLog : public IServerListener {
public:
    std::vector<ServerEvent> events;
    INetworkManager* manager = nullptr;  // when set, available servers are looked up at once
    std::vector<ServerInfo> infos;

    void serverAvailable(uint32 id, const ServiceRecord& record) override {
        events.push_back({'a', id, text(record.name), text(record.category), text(record.classId),
                          text(record.persistentId), record.flags});
        if (manager) {
            ServerInfo info{};
            info.size = sizeof info;
            manager->getServerInfo(info, id);
            infos.push_back(info);
        }
    }
    void serverUnavailable(uint32 id) override { events.push_back({'u', id, {}, {}, {}, {}, 0}); }
    void serverChanged(uint32 id) override { events.push_back({'c', id, {}, {}, {}, {}, 0}); }

    // The id of the last available server of that name that is not gone since.
    uint32 find(const std::string& name) const {
        uint32 found = 0;
        for (const ServerEvent& e : events) {
            if (e.kind == 'a' && e.name == name)
                found = e.id;
            if (e.kind == 'u' && e.id == found)
                found = 0;
        }
        return found;
    }
    int count(char kind, uint32 id) const {
        int n = 0;
        for (const ServerEvent& e : events)
            n += e.kind == kind && e.id == id;
        return n;
    }

private:
    static std::string text(const char* s) { return s ? s : ""; }
};

class ErrorLog : public INetworkErrorListener {
public:
    std::vector<NetworkErrorRecord> errors;
    void errorReported(const NetworkErrorRecord& record) override { errors.push_back(record); }
    int count(int32 code) const {
        int n = 0;
        for (const NetworkErrorRecord& e : errors)
            n += e.code == code;
        return n;
    }
};

// Sleeps on the managers' poll descriptors and polls them until done() holds or the time
// is up; answers done(). Null managers are left out.
inline bool pollUntil(std::vector<INetworkManager*> managers, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout) {
    std::erase(managers, nullptr);
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (INetworkManager* manager : managers)
            manager->poll();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::vector<pollfd> fds;
        for (INetworkManager* manager : managers)
            fds.push_back({manager->getPollDescriptor(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), 5);
    }
}

// A service record over texts that live as long as the record.
inline ServiceRecord makeServiceRecord(const char* name, const char* category = "DAW", uint32 flags = 0) {
    return ServiceRecord{sizeof(ServiceRecord), 0, name, category, nullptr, nullptr, flags, 0};
}

// A record of the code's size (a bare header for unknown codes) with the given ids; payload
// codes carry no payload.
inline std::vector<uint8> makeRecord(uint32 code, uint32 sender, uint32 receiver) {
    std::vector<uint8> record(getRecordSize(code) ? getRecordSize(code) : sizeof(PacketHeader));
    PacketHeader header{code, uint32(record.size()), sender, receiver};
    std::memcpy(record.data(), &header, sizeof header);
    return record;
}

inline const PacketHeader* asHeader(const std::vector<uint8>& record) {
    return reinterpret_cast<const PacketHeader*>(record.data());
}

inline void setPayload(std::vector<uint8>& record, const std::vector<uint8>& payload) {
    uint64 address = uint64(uintptr_t(payload.data()));
    uint32 length = uint32(payload.size());
    std::memcpy(record.data() + kPayloadAddressOffset, &address, 8);
    std::memcpy(record.data() + kPayloadLengthOffset, &length, 4);
}

}  // namespace Nembra::Test
