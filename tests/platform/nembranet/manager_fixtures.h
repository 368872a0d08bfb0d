// What the network manager's tests share: settings of a test's own, value packets, and a
// manager with one announced server that takes connections fed without a socket.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "manager.h"
#include "nembra_test_support.h"
#include "wire.h"

namespace Nembra::Test {

constexpr uint32 kVP = packetCode('V', 'P');
constexpr uint32 kMJ = packetCode('M', 'J');
constexpr uint32 kOB = packetCode('O', 'B');

inline NetworkManager::Settings settingsOf(const TestSpace& space) {
    NetworkManager::Settings settings;
    settings.discoveryPort = space.port;
    settings.space = space.name;
    return settings;
}

inline std::vector<uint8> valuePacket(uint32 sender, uint32 receiver, float value) {
    std::vector<uint8> record = makeRecord(packetCode('V', 'P'), sender, receiver);
    std::memcpy(record.data() + 148, &value, 4);
    return record;
}

inline float valueOf(const ReceivedPacket& packet) {
    float value;
    std::memcpy(&value, packet.record.data() + 148, 4);
    return value;
}

// A frame of the given type whose length field says length, with length - 4 bytes behind.
inline std::vector<uint8> frameOfType(uint32 type, uint32 length) {
    std::vector<uint8> f(8 + (length > 4 ? length - 4 : 0));
    std::memcpy(f.data(), &length, 4);
    std::memcpy(f.data() + 4, &type, 4);
    return f;
}

inline std::vector<uint8> packetFrame(const std::vector<uint8>& record,
                                      const std::vector<uint8>& payload = {}) {
    std::vector<uint8> frame =
        frameOfType(uint32(Wire::FrameType::kPacket), uint32(4 + record.size() + payload.size()));
    std::memcpy(frame.data() + 8, record.data(), record.size());
    if (!payload.empty())
        std::memcpy(frame.data() + 8 + record.size(), payload.data(), payload.size());
    return frame;
}

// A manager, not started, with the announced server "Host/1"; connections are fed to it
// without a socket as a peer on loopback would send their bytes.
class FedConnectionTest : public ::testing::Test {
protected:
    TestSpace space = makeTestSpace();
    NetworkManager manager{settingsOf(space)};
    PacketLog server;
    uint32 serverId = 0;
    ErrorLog errors;

    void SetUp() override {
        ServiceRecord record = makeServiceRecord("Host/1");
        ASSERT_EQ(manager.publish(&serverId, &server, &record, kPublishAnnounce), kResultOk);
        manager.addErrorListener(&errors);
    }

    std::vector<uint8> hello(const std::string& name) {
        std::vector<uint8> bytes;
        Wire::appendHello(bytes, {0x1234, name});
        return bytes;
    }
    // Hello and the attachment of the peer's end 7.
    std::vector<uint8> greeting() {
        std::vector<uint8> bytes = hello(space.name);
        Wire::appendEndpointFrame(bytes, Wire::FrameType::kAttach, 7);
        return bytes;
    }
    uint32 feed(uint32 connection, const std::vector<uint8>& bytes) {
        return manager.feedIncoming(connection, bytes.data(), bytes.size());
    }
    // The connection is still open when an empty feed answers its number.
    bool isOpen(uint32 connection) { return connection != 0 && feed(connection, {}) == connection; }
};

}  // namespace Nembra::Test
