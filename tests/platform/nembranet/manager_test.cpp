// The network manager inside one test program: the in-process route, and two managers
// that find each other and talk over loopback as two programs would.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "manager.h"
#include "nembra_test_support.h"
#include "wire.h"

using namespace Nembra;
using namespace Nembra::Test;
using namespace std::chrono_literals;

namespace {

constexpr uint32 kVP = packetCode('V', 'P');
constexpr uint32 kMJ = packetCode('M', 'J');
constexpr uint32 kOB = packetCode('O', 'B');

NetworkManager::Settings settingsOf(const TestSpace& space) {
    NetworkManager::Settings settings;
    settings.discoveryPort = space.port;
    settings.space = space.name;
    return settings;
}

bool isReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

std::vector<uint8> valuePacket(uint32 sender, uint32 receiver, float value) {
    std::vector<uint8> record = makeRecord(kVP, sender, receiver);
    std::memcpy(record.data() + 148, &value, 4);
    return record;
}

float valueOf(const ReceivedPacket& packet) {
    float value;
    std::memcpy(&value, packet.record.data() + 148, 4);
    return value;
}

//------------------------------------------------------------------------------------------
// One program
//------------------------------------------------------------------------------------------

class InProcessTest : public ::testing::Test {
protected:
    TestSpace space = makeTestSpace();
    NetworkManager manager{settingsOf(space)};
    PacketLog server, client;
    uint32 serverId = 0, clientId = 0;

    void SetUp() override {
        ServiceRecord record = makeServiceRecord("Tessaly/3.0.0.0 (Demo Mode)");
        ASSERT_EQ(manager.publish(&serverId, &server, &record, 0), kResultOk);
        ASSERT_EQ(manager.registerPacketHandler(&clientId, &client), kResultOk);
        ASSERT_NE(serverId, clientId);
    }
};

TEST_F(InProcessTest, PacketsArriveInPollNotInSendAndInOrder) {
    for (int i = 0; i < 100; i++) {
        std::vector<uint8> packet = valuePacket(clientId, serverId, float(i));
        ASSERT_EQ(manager.sendPacket(asHeader(packet), 0), kResultOk);
    }
    EXPECT_TRUE(server.packets.empty());
    EXPECT_TRUE(isReadable(manager.getPollDescriptor()));
    EXPECT_EQ(manager.poll(), 100);
    EXPECT_FALSE(isReadable(manager.getPollDescriptor()));
    ASSERT_EQ(server.packets.size(), 100u);
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(valueOf(server.packets[i]), float(i));
        EXPECT_EQ(server.packets[i].header.sender, clientId);
        EXPECT_EQ(server.packets[i].header.receiver, serverId);
    }
}

TEST_F(InProcessTest, PacketsSentFromAHandlerWaitForTheNextPoll) {
    // The server answers every packet; a ping-pong must not run inside one poll.
    server.onEach = [&](const PacketHeader* packet) {
        std::vector<uint8> answer = valuePacket(serverId, packet->sender, 1.0f);
        manager.sendPacket(asHeader(answer), 0);
    };
    client.onEach = [&](const PacketHeader* packet) {
        std::vector<uint8> again = valuePacket(clientId, packet->sender, 2.0f);
        manager.sendPacket(asHeader(again), 0);
    };
    std::vector<uint8> first = valuePacket(clientId, serverId, 0.0f);
    manager.sendPacket(asHeader(first), 0);
    EXPECT_EQ(manager.poll(), 1);
    EXPECT_EQ(manager.poll(), 1);
    EXPECT_EQ(manager.poll(), 1);
    EXPECT_EQ(server.packets.size(), 2u);
    EXPECT_EQ(client.packets.size(), 1u);
}

TEST_F(InProcessTest, PayloadIsCopiedAtSend) {
    std::vector<uint8> payload(100000);
    for (std::size_t i = 0; i < payload.size(); i++)
        payload[i] = uint8(i * 7);
    std::vector<uint8> expected = payload;
    for (uint32 code : {kMJ, kOB}) {
        std::vector<uint8> record = makeRecord(code, clientId, serverId);
        setPayload(record, payload);
        ASSERT_EQ(manager.sendPacket(asHeader(record), 0), kResultOk);
        std::fill(payload.begin(), payload.end(), 0);  // the sender's bytes may go at once
        manager.poll();
        ASSERT_FALSE(server.packets.empty());
        EXPECT_EQ(server.packets.back().payload, expected);
        EXPECT_TRUE(server.packets.back().payloadInPlace);
        payload = expected;
    }
}

TEST_F(InProcessTest, BadRecordsAreRefusedAndUnknownReceiversDropped) {
    std::vector<uint8> packet = valuePacket(clientId, serverId, 0.5f);
    PacketHeader* header = reinterpret_cast<PacketHeader*>(packet.data());

    struct Case {
        const char* what;
        std::function<void(PacketHeader*)> change;
        tresult expected;
    } cases[] = {
        {"short size", [](PacketHeader* h) { h->size = 16; }, kInvalidArgument},
        {"long size", [](PacketHeader* h) { h->size = 404; }, kInvalidArgument},
        {"unknown code", [](PacketHeader* h) { h->code = packetCode('Z', 'Z'); }, kInvalidArgument},
        {"unregistered sender", [&](PacketHeader* h) { h->sender = 999; }, kInvalidArgument},
        {"no sender", [](PacketHeader* h) { h->sender = 0; }, kInvalidArgument},
        {"unknown receiver", [](PacketHeader* h) { h->receiver = 999; }, kResultFalse},
        {"receiver 0", [](PacketHeader* h) { h->receiver = 0; }, kResultFalse},
    };
    for (const Case& c : cases) {
        std::vector<uint8> copy = packet;
        c.change(reinterpret_cast<PacketHeader*>(copy.data()));
        EXPECT_EQ(manager.sendPacket(asHeader(copy), 0), c.expected) << c.what;
    }
    std::vector<uint8> message = makeRecord(kMJ, clientId, serverId);
    uint32 length = 10;
    std::memcpy(message.data() + kPayloadLengthOffset, &length, 4);
    EXPECT_EQ(manager.sendPacket(asHeader(message), 0), kInvalidArgument) << "length without data";
    length = kMaxPacketBytes;
    std::memcpy(message.data() + kPayloadLengthOffset, &length, 4);
    uint64 address = uint64(uintptr_t(packet.data()));
    std::memcpy(message.data() + kPayloadAddressOffset, &address, 8);
    EXPECT_EQ(manager.sendPacket(asHeader(message), 0), kInvalidArgument) << "too large";
    EXPECT_EQ(manager.sendPacket(nullptr, 0), kInvalidArgument);

    EXPECT_EQ(manager.poll(), 0);
    EXPECT_TRUE(server.packets.empty());
    (void)header;
}

TEST_F(InProcessTest, NoPacketsAfterUnregistering) {
    std::vector<uint8> packet = valuePacket(serverId, clientId, 0.5f);
    ASSERT_EQ(manager.sendPacket(asHeader(packet), 0), kResultOk);
    EXPECT_EQ(manager.unregisterPacketHandler(&client), kResultOk);
    EXPECT_EQ(manager.poll(), 0);
    EXPECT_TRUE(client.packets.empty());
    EXPECT_EQ(manager.sendPacket(asHeader(packet), 0), kResultFalse);
    EXPECT_EQ(manager.unregisterPacketHandler(&client), kResultFalse);
    // The server keeps its id until it is unpublished.
    EXPECT_EQ(manager.unregisterPacketHandler(&server), kInvalidArgument);
    EXPECT_EQ(manager.unpublish(&server), kResultOk);
}

TEST_F(InProcessTest, OwnServersAreListedInThisProgramsContext) {
    ServerLog listener;
    listener.manager = &manager;
    manager.addServerListener(&listener);
    EXPECT_EQ(manager.startDiscovery(0), kNotInitialized);
    ASSERT_EQ(manager.start(0, 0, 1), kResultOk);
    ASSERT_EQ(manager.startDiscovery(0), kResultOk);
    manager.poll();
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].kind, 'a');
    EXPECT_EQ(listener.events[0].id, serverId);
    EXPECT_EQ(listener.events[0].name, "Tessaly/3.0.0.0 (Demo Mode)");
    EXPECT_EQ(listener.events[0].category, "DAW");
    ASSERT_EQ(listener.infos.size(), 1u);
    EXPECT_EQ(listener.infos[0].context, kContextThisProgram);
    EXPECT_STREQ(listener.infos[0].hostAddress, "127.0.0.1");
    EXPECT_EQ(listener.infos[0].port, manager.getListenPort());
    EXPECT_TRUE(manager.isLocalClient(clientId));

    // A listener that comes later hears of the server too, the first one not again.
    ServerLog late;
    manager.addServerListener(&late);
    manager.poll();
    EXPECT_EQ(late.count('a', serverId), 1);
    EXPECT_EQ(listener.count('a', serverId), 1);

    manager.unpublish(&server);
    manager.poll();
    EXPECT_EQ(listener.count('u', serverId), 1);
    EXPECT_EQ(late.count('u', serverId), 1);
    ServerInfo info{};
    info.size = sizeof info;
    EXPECT_EQ(manager.getServerInfo(info, serverId), kResultFalse);
    info.size = 10;
    EXPECT_EQ(manager.getServerInfo(info, clientId), kInvalidArgument);
    manager.removeServerListener(&listener);
    manager.removeServerListener(&late);
}

TEST(NembraPublish, ChecksTheServiceRecord) {
    NetworkManager manager{settingsOf(makeTestSpace())};
    PacketLog server;
    uint32 id = 0;
    std::string longName(300, 'x');
    ServiceRecord tooLong = makeServiceRecord(longName.c_str());
    EXPECT_EQ(manager.publish(&id, &server, &tooLong, 1), kInvalidArgument);
    ServiceRecord badText = makeServiceRecord("Tessaly/\xC3");
    EXPECT_EQ(manager.publish(&id, &server, &badText, 1), kInvalidArgument);
    ServiceRecord small = makeServiceRecord("Tessaly/3");
    small.size = 40;
    EXPECT_EQ(manager.publish(&id, &server, &small, 1), kInvalidArgument);
    ServiceRecord good = makeServiceRecord("Tessaly/3");
    EXPECT_EQ(manager.publish(&id, &server, &good, 1), kResultOk);
    EXPECT_EQ(manager.publish(&id, &server, &good, 1), kInvalidArgument) << "twice";
}

//------------------------------------------------------------------------------------------
// Frames handed to a connection without a socket
//------------------------------------------------------------------------------------------

class FrameTest : public ::testing::Test {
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
    std::vector<uint8> greeting() {
        std::vector<uint8> bytes = hello(space.name);
        Wire::appendEndpointFrame(bytes, Wire::FrameType::kAttach, 7);
        return bytes;
    }
    static std::vector<uint8> packetFrame(const std::vector<uint8>& record,
                                          const std::vector<uint8>& payload = {}) {
        uint32 length = uint32(4 + record.size() + payload.size());
        uint32 type = uint32(Wire::FrameType::kPacket);
        std::vector<uint8> frame(8 + record.size() + payload.size());
        std::memcpy(frame.data(), &length, 4);
        std::memcpy(frame.data() + 4, &type, 4);
        std::memcpy(frame.data() + 8, record.data(), record.size());
        if (!payload.empty())
            std::memcpy(frame.data() + 8 + record.size(), payload.data(), payload.size());
        return frame;
    }
    uint32 feed(uint32 connection, const std::vector<uint8>& bytes) {
        return manager.feedIncoming(connection, bytes.data(), bytes.size());
    }
};

TEST_F(FrameTest, SenderIsStampedFromTheConnection) {
    uint32 a = feed(0, greeting());
    uint32 b = feed(0, greeting());  // the other connection attaches the same number
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(feed(a, packetFrame(valuePacket(7, serverId, 0.25f))), 0u);
    ASSERT_NE(feed(b, packetFrame(valuePacket(7, serverId, 0.75f))), 0u);
    manager.poll();
    ASSERT_EQ(server.packets.size(), 2u);
    uint32 senderA = server.packets[0].header.sender, senderB = server.packets[1].header.sender;
    EXPECT_NE(senderA, 7u);
    EXPECT_NE(senderA, senderB);
    EXPECT_TRUE(manager.isLocalClient(senderA));

    // The server answers the stamped id; the frame leaves on the sender's connection.
    std::vector<uint8> answer = valuePacket(serverId, senderA, 1.0f);
    EXPECT_EQ(manager.sendPacket(asHeader(answer), 0), kResultOk);
    // Once the connection is gone, so is its end.
    ASSERT_EQ(feed(a, {1, 2, 3, 4, 5, 6, 7, 8}), 0u);
    EXPECT_EQ(manager.sendPacket(asHeader(answer), 0), kResultFalse);
    EXPECT_FALSE(manager.isLocalClient(senderA));
}

TEST_F(FrameTest, ForgedAndMisaddressedPacketsAreDroppedWithoutClosing) {
    uint32 connection = feed(0, greeting());
    PacketLog client;
    uint32 clientId = 0;
    manager.registerPacketHandler(&clientId, &client);
    const std::vector<uint8> frames[] = {
        packetFrame(valuePacket(8, serverId, 0.5f)),         // not attached
        packetFrame(valuePacket(clientId, serverId, 0.5f)),  // one of our own ids
        packetFrame(valuePacket(7, 999, 0.5f)),              // unknown receiver
        packetFrame(valuePacket(7, clientId, 0.5f)),         // not a server
        packetFrame(valuePacket(7, 0, 0.5f)),
    };
    for (const auto& frame : frames)
        ASSERT_EQ(feed(connection, frame), connection);
    manager.poll();
    EXPECT_TRUE(server.packets.empty());
    EXPECT_TRUE(client.packets.empty());
    EXPECT_TRUE(errors.errors.empty());
    EXPECT_EQ(manager.getStatistics().droppedPackets, 5u);

    // A server published for this program only is not reachable from outside.
    PacketLog hidden;
    uint32 hiddenId = 0;
    ServiceRecord record = makeServiceRecord("Hidden/1");
    manager.publish(&hiddenId, &hidden, &record, 0);
    feed(connection, packetFrame(valuePacket(7, hiddenId, 0.5f)));
    manager.poll();
    EXPECT_TRUE(hidden.packets.empty());
}

TEST_F(FrameTest, MalformedFramesCloseTheirConnectionOnly) {
    std::vector<uint8> vp = valuePacket(7, serverId, 0.5f);
    auto withSize = [&](uint32 size) {
        std::vector<uint8> r = vp;
        std::memcpy(r.data() + 4, &size, 4);
        return r;
    };
    auto frameOfType = [](uint32 type, uint32 length) {
        std::vector<uint8> f(8 + (length > 4 ? length - 4 : 0));
        std::memcpy(f.data(), &length, 4);
        std::memcpy(f.data() + 4, &type, 4);
        return f;
    };
    std::vector<uint8> message = makeRecord(kMJ, 7, serverId);
    uint32 claimed = 5;
    std::memcpy(message.data() + kPayloadLengthOffset, &claimed, 4);

    struct Case {
        const char* what;
        std::vector<uint8> bytes;
        bool afterGreeting;
    } cases[] = {
        {"packet before hello", packetFrame(vp), false},
        {"hello of another namespace", hello("other"), false},
        {"second hello", hello(space.name), true},
        {"unknown frame type", frameOfType(9, 8), true},
        {"frame length below its type", frameOfType(4, 2), true},
        {"frame beyond 16 MiB", frameOfType(4, (16u << 20) + 5), true},
        {"record shorter than its header", packetFrame(std::vector<uint8>(vp.begin(), vp.begin() + 12)),
         true},
        {"VP of 16 bytes", packetFrame(std::vector<uint8>(vp.begin(), vp.begin() + 16)), true},
        {"VP claiming 16 bytes", packetFrame(withSize(16)), true},
        {"VP claiming 404 bytes", packetFrame(withSize(404)), true},
        {"bytes behind a VP", packetFrame(vp, {1, 2, 3}), true},
        {"unknown code", packetFrame(makeRecord(packetCode('Q', 'Q'), 7, serverId)), true},
        {"payload shorter than claimed", packetFrame(message, {1, 2, 3}), true},
        {"payload longer than claimed", packetFrame(message, {1, 2, 3, 4, 5, 6}), true},
        {"attach of id 0",
         [] {
             std::vector<uint8> f;
             Wire::appendEndpointFrame(f, Wire::FrameType::kAttach, 0);
             return f;
         }(),
         true},
    };
    uint32 good = feed(0, greeting());
    for (const Case& c : cases) {
        errors.errors.clear();
        uint32 connection = c.afterGreeting ? feed(0, greeting()) : feed(0, {});
        ASSERT_NE(connection, 0u) << c.what;
        EXPECT_EQ(feed(connection, c.bytes), 0u) << c.what;
        manager.poll();
        ASSERT_EQ(errors.count(kErrorConnectionLost), 1) << c.what;
        EXPECT_STREQ(errors.errors[0].address, "127.0.0.1") << c.what;
    }
    EXPECT_TRUE(server.packets.empty());
    // The well-behaved connection was not touched.
    ASSERT_EQ(feed(good, packetFrame(vp)), good);
    std::vector<uint8> withPayload = makeRecord(kMJ, 7, serverId);
    claimed = 3;
    std::memcpy(withPayload.data() + kPayloadLengthOffset, &claimed, 4);
    ASSERT_EQ(feed(good, packetFrame(withPayload, {9, 8, 7})), good);
    manager.poll();
    ASSERT_EQ(server.packets.size(), 2u);
    EXPECT_EQ(server.packets[1].payload, (std::vector<uint8>{9, 8, 7}));
    EXPECT_TRUE(server.packets[1].payloadInPlace);
}

TEST_F(FrameTest, FramesSplitAnywhereArriveWhole) {
    std::vector<uint8> stream = greeting();
    for (int i = 0; i < 20; i++) {
        std::vector<uint8> f = packetFrame(valuePacket(7, serverId, float(i)));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    uint32 connection = feed(0, {});
    for (std::size_t at = 0; at < stream.size();) {
        std::size_t n = std::min<std::size_t>(1 + at % 13, stream.size() - at);
        ASSERT_EQ(manager.feedIncoming(connection, stream.data() + at, n), connection);
        at += n;
    }
    manager.poll();
    ASSERT_EQ(server.packets.size(), 20u);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(valueOf(server.packets[i]), float(i));
}

//------------------------------------------------------------------------------------------
// Two managers over loopback
//------------------------------------------------------------------------------------------

class TwoManagersTest : public ::testing::Test {
protected:
    TestSpace space = makeTestSpace();
    std::unique_ptr<NetworkManager> host = std::make_unique<NetworkManager>(settingsOf(space));
    NetworkManager remote{settingsOf(space)};
    PacketLog server, client;
    ServerLog servers;
    ErrorLog errors;
    uint32 serverId = 0, clientId = 0;

    void SetUp() override {
        ASSERT_EQ(host->start(0, 0, 1), kResultOk);
        ASSERT_EQ(remote.start(0, 0, 1), kResultOk);
        ServiceRecord record = makeServiceRecord("Tessaly/3.1", "DAW", 0x10);
        ASSERT_EQ(host->publish(&serverId, &server, &record, kPublishAnnounce), kResultOk);
        ASSERT_EQ(remote.registerPacketHandler(&clientId, &client), kResultOk);
        servers.manager = &remote;
        remote.addServerListener(&servers);
        remote.addErrorListener(&errors);
        ASSERT_EQ(remote.startDiscovery(0), kResultOk);
    }
    bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
        return pollUntil({host.get(), &remote}, done, timeout);
    }
};

TEST_F(TwoManagersTest, FindsTheServerAndExchangesPackets) {
    ASSERT_TRUE(until([&] { return servers.find("Tessaly/3.1") != 0; }));
    uint32 alias = servers.find("Tessaly/3.1");
    ASSERT_EQ(servers.infos.size(), 1u);
    EXPECT_EQ(servers.infos[0].context, kContextThisMachine);
    EXPECT_STREQ(servers.infos[0].hostAddress, "127.0.0.1");
    EXPECT_EQ(servers.infos[0].port, host->getListenPort());
    EXPECT_EQ(servers.infos[0].flags, 0x10u);
    EXPECT_EQ(servers.events[0].category, "DAW");

    remote.setSubscription(clientId, alias, 0, true, false);
    for (int i = 0; i < 500; i++) {
        std::vector<uint8> packet = valuePacket(clientId, alias, float(i));
        ASSERT_EQ(remote.sendPacket(asHeader(packet), 0), kResultOk);
    }
    ASSERT_TRUE(until([&] { return server.packets.size() == 500; }));
    uint32 stamped = server.packets[0].header.sender;
    EXPECT_TRUE(host->isLocalClient(stamped));
    for (int i = 0; i < 500; i++) {
        ASSERT_EQ(valueOf(server.packets[i]), float(i));
        ASSERT_EQ(server.packets[i].header.sender, stamped);
        ASSERT_EQ(server.packets[i].header.receiver, serverId);
    }

    std::vector<uint8> payload(3u << 20);
    for (std::size_t i = 0; i < payload.size(); i++)
        payload[i] = uint8(i ^ (i >> 9));
    std::vector<uint8> message = makeRecord(kMJ, serverId, stamped);
    setPayload(message, payload);
    ASSERT_EQ(host->sendPacket(asHeader(message), 0), kResultOk);
    ASSERT_TRUE(until([&] { return client.packets.size() == 1; }));
    EXPECT_EQ(client.packets[0].header.sender, alias);
    EXPECT_EQ(client.packets[0].header.receiver, clientId);
    EXPECT_EQ(client.packets[0].payload, payload);
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(TwoManagersTest, ChangesGoodbyeAndServersThatFallSilent) {
    ASSERT_TRUE(until([&] { return servers.find("Tessaly/3.1") != 0; }));
    uint32 alias = servers.find("Tessaly/3.1");

    // A second server of the same program, then a change of its record.
    PacketLog second;
    uint32 secondId = 0;
    ServiceRecord record = makeServiceRecord("Other/1", "AUD");
    host->publish(&secondId, &second, &record, kPublishAnnounce);
    ASSERT_TRUE(until([&] { return servers.find("Other/1") != 0; }));
    host->setLocalName("renamed-host");
    host->rescan(1);
    ASSERT_TRUE(until([&] { return servers.count('c', alias) == 1; }));
    ServerInfo info{};
    info.size = sizeof info;
    ASSERT_EQ(remote.getServerInfo(info, alias), kResultOk);
    EXPECT_STREQ(info.hostName, "renamed-host");

    // Goodbye: at once.
    uint32 otherAlias = servers.find("Other/1");
    auto before = std::chrono::steady_clock::now();
    host->unpublish(&second);
    ASSERT_TRUE(until([&] { return servers.count('u', otherAlias) == 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);

    // Silence: gone 3 s after the last announcement; the connection loss is reported.
    remote.setSubscription(clientId, alias, 0, true, false);
    std::vector<uint8> packet = valuePacket(clientId, alias, 0.5f);
    remote.sendPacket(asHeader(packet), 0);
    ASSERT_TRUE(until([&] { return server.packets.size() == 1; }));
    host.reset();
    before = std::chrono::steady_clock::now();
    ASSERT_TRUE(until([&] { return errors.count(kErrorConnectionLost) == 1; }));
    EXPECT_EQ(errors.errors[0].port, servers.infos[0].port);
    EXPECT_EQ(errors.errors[0].local, 1u);
    ASSERT_TRUE(until([&] { return servers.count('u', alias) == 1; }, 6s));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3500ms);
    EXPECT_EQ(remote.sendPacket(asHeader(packet), 0), kResultFalse);
}

TEST_F(TwoManagersTest, ReconnectsOnlyAfterTheServerIsAnnouncedAgain) {
    ASSERT_TRUE(until([&] { return servers.find("Tessaly/3.1") != 0; }));
    uint32 alias = servers.find("Tessaly/3.1");
    std::vector<uint8> packet = valuePacket(clientId, alias, 0.5f);
    remote.sendPacket(asHeader(packet), 0);
    ASSERT_TRUE(until([&] { return server.packets.size() == 1; }));

    remote.simulateErrors();
    ASSERT_TRUE(until([&] { return errors.count(kErrorConnectionLost) == 1; }));
    // Until the next announcement nothing is sent and nothing is retried.
    EXPECT_EQ(remote.sendPacket(asHeader(packet), 0), kResultFalse);
    host->rescan(1);
    ASSERT_TRUE(until([&] { return remote.sendPacket(asHeader(packet), 0) == kResultOk; }, 3s));
    ASSERT_TRUE(until([&] { return server.packets.size() == 2; }));
    // The server sees a new end: the client subscribes again after a lost connection.
    EXPECT_NE(server.packets[1].header.sender, server.packets[0].header.sender);
    EXPECT_EQ(servers.count('u', alias), 0);
}

TEST_F(TwoManagersTest, TheIoThreadReadsWhileNobodyPolls) {
    ASSERT_TRUE(until([&] { return servers.find("Tessaly/3.1") != 0; }));
    uint32 alias = servers.find("Tessaly/3.1");
    std::vector<uint8> packet = valuePacket(clientId, alias, 0.5f);
    remote.sendPacket(asHeader(packet), 0);
    ASSERT_TRUE(until([&] { return server.packets.size() == 1; }));
    // Neither side polls: the I/O threads take the packet and notice the loss on their own.
    std::vector<uint8> answer = valuePacket(serverId, server.packets[0].header.sender, 0.25f);
    host->sendPacket(asHeader(answer), 0);
    std::this_thread::sleep_for(400ms);
    host.reset();
    auto end = std::chrono::steady_clock::now() + 5s;
    while (remote.getQueuedEventCount() < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(remote.getQueuedEventCount(), 2u);
    remote.poll();
    ASSERT_EQ(client.packets.size(), 1u);
    EXPECT_EQ(valueOf(client.packets[0]), 0.25f);
    EXPECT_EQ(errors.count(kErrorConnectionLost), 1);
}

TEST_F(TwoManagersTest, RefusedConnectionsAreReported) {
    ASSERT_TRUE(until([&] { return servers.find("Tessaly/3.1") != 0; }));
    uint32 alias = servers.find("Tessaly/3.1");
    // A listener on the port, closed at once: the port refuses connections.
    host->stop();
    std::vector<uint8> packet = valuePacket(clientId, alias, 0.5f);
    EXPECT_EQ(remote.sendPacket(asHeader(packet), 0), kResultOk);
    ASSERT_TRUE(until([&] { return errors.count(kErrorConnectionRefused) == 1; }));
    EXPECT_STREQ(errors.errors[0].address, "127.0.0.1");
    EXPECT_EQ(errors.errors[0].port, servers.infos[0].port);
    EXPECT_EQ(remote.sendPacket(asHeader(packet), 0), kResultFalse);
}

TEST(NembraNamespaces, ManagersOfAnotherNamespaceDoNotHearEachOther) {
    TestSpace space = makeTestSpace();
    NetworkManager::Settings other = settingsOf(space);
    other.space += "-other";
    NetworkManager host{settingsOf(space)}, remote{other};
    ASSERT_EQ(host.start(0, 0, 1), kResultOk);
    ASSERT_EQ(remote.start(0, 0, 1), kResultOk);
    PacketLog server;
    uint32 id;
    ServiceRecord record = makeServiceRecord("Tessaly/3");
    host.publish(&id, &server, &record, kPublishAnnounce);
    ServerLog servers;
    remote.addServerListener(&servers);
    remote.startDiscovery(0);
    pollUntil(
        {&host, &remote}, [] { return false; }, 1500ms);
    EXPECT_TRUE(servers.events.empty());
    EXPECT_GT(remote.getStatistics().ignoredDatagrams, 0u);
}

TEST(NembraReport, LinesReachTheReportFunction) {
    static std::vector<std::string> lines;
    NembraSetReportFunction([](const char* text) { lines.push_back(text); });
    NembraReportMessage(0, "Client %d attached to server %d", 3, 1);
    NembraSetReportFunction(nullptr);
    NembraReportMessage(0, "not seen");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Client 3 attached to server 1");
}

}  // namespace
