// Discovery under false datagrams: goodbyes and moves that reuse a real program's instance,
// floods of hosts from one sender, and a session whose server's announcements stop arriving.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "manager_fixtures.h"
#include "parts.h"

using namespace Nembra;
using namespace Nembra::Test;
using namespace std::chrono_literals;

namespace {

constexpr uint32 kLoopback = 0x7F000001;

class DiscoveryAttackTest : public ::testing::Test {
protected:
    TestSpace space = makeTestSpace();
    NetworkManager manager{settingsOf(space)};
    ServerLog servers;

    void SetUp() override {
        servers.manager = &manager;
        manager.addServerListener(&servers);
        manager.listenWithoutSockets();
        manager.setTime(0);
    }
    void TearDown() override { manager.removeServerListener(&servers); }

    void hear(Wire::DatagramKind kind, uint64 instance, uint32 serverId, uint16 port, const std::string& name,
              uint16 fromPort, uint32 fromAddress = kLoopback) {
        Wire::Datagram datagram;
        datagram.kind = kind;
        datagram.port = port;
        datagram.instance = instance;
        datagram.serverId = serverId;
        datagram.space = space.name;
        datagram.name = name;
        std::vector<uint8> bytes = Wire::encodeDatagram(datagram);
        manager.feedDatagramFrom(bytes.data(), bytes.size(), fromAddress, fromPort);
    }
    uint16 portOf(uint32 id) {
        ServerInfo info{};
        info.size = sizeof info;
        return manager.getServerInfo(info, id) == kResultOk ? info.port : 0;
    }
};

TEST_F(DiscoveryAttackTest, GoodbyesAndMovesCountOnlyFromWhereTheProgramAnnounces) {
    constexpr uint64 kReal = 0x5EA1;
    constexpr uint16 kRealSocket = 40001, kForger = 40002;
    hear(Wire::DatagramKind::kAnnounce, kReal, 1, 5000, "Tessaly/3.1", kRealSocket);
    manager.poll();
    uint32 real = servers.find("Tessaly/3.1");
    ASSERT_NE(real, 0u);

    // Twenty forged datagrams a second for ten seconds, between the real announcements.
    for (int i = 0; i < 200; i++) {
        hear(i % 2 ? Wire::DatagramKind::kGoodbye : Wire::DatagramKind::kAnnounce, kReal, 1, 6000, "Tessaly/3.1",
             kForger);
        manager.advanceTime(50);
        if (i % 20 == 19)
            hear(Wire::DatagramKind::kAnnounce, kReal, 1, 5000, "Tessaly/3.1", kRealSocket);
        manager.poll();
    }
    EXPECT_EQ(servers.count('u', real), 0);
    EXPECT_EQ(servers.count('c', real), 0);
    EXPECT_EQ(portOf(real), 5000);
    EXPECT_EQ(manager.getStatistics().spoofedDatagrams, 200u);

    // The program's own goodbye counts.
    hear(Wire::DatagramKind::kGoodbye, kReal, 1, 5000, "Tessaly/3.1", kRealSocket);
    manager.poll();
    EXPECT_EQ(servers.count('u', real), 1);
}

TEST_F(DiscoveryAttackTest, AProgramSilentWhereItAnnouncedMayMoveElsewhere) {
    constexpr uint64 kReal = 0x5EA1;
    hear(Wire::DatagramKind::kAnnounce, kReal, 1, 5000, "Tessaly/3.1", 40001);
    manager.poll();
    uint32 real = servers.find("Tessaly/3.1");
    ASSERT_NE(real, 0u);
    manager.advanceTime(2 * NetworkManager::kAnnouncePeriod);
    hear(Wire::DatagramKind::kAnnounce, kReal, 1, 5100, "Tessaly/3.1", 40003);
    manager.poll();
    EXPECT_EQ(portOf(real), 5100);
    EXPECT_EQ(servers.count('u', real), 0);
}

TEST_F(DiscoveryAttackTest, OneSenderListsABoundedNumberOfHosts) {
    // Five thousand hosts from one socket, then the real one from its own.
    for (uint32 i = 0; i < 5000; i++)
        hear(Wire::DatagramKind::kAnnounce, 0x1000 + i, 1, 5000, "Fake/" + std::to_string(i), 40002);
    hear(Wire::DatagramKind::kAnnounce, 0x5EA1, 1, 5000, "Tessaly/3.1", 40001);
    manager.poll();
    EXPECT_NE(servers.find("Tessaly/3.1"), 0u);
    int listed = 0;
    for (const ServerEvent& e : servers.events)
        listed += e.kind == 'a';
    EXPECT_EQ(listed, 17);
    EXPECT_EQ(manager.getStatistics().unlistedServers, 5000u - 16u);
}

// Twenty thousand hosts from a thousand ports of one address leave room in the table for the
// hosts of other addresses.
TEST_F(DiscoveryAttackTest, OneAddressListsABoundedNumberOfHostsWhateverItsPorts) {
    for (uint32 i = 0; i < 20000; i++)
        hear(Wire::DatagramKind::kAnnounce, 0x100000 + i, 1, 5000, "Fake/" + std::to_string(i),
             uint16(41000 + i % 1000), 0x7F000002);
    hear(Wire::DatagramKind::kAnnounce, 0x5EA1, 1, 5000, "Tessaly/3.1", 40001);
    manager.poll();
    EXPECT_NE(servers.find("Tessaly/3.1"), 0u);
    int listed = 0;
    for (const ServerEvent& e : servers.events)
        listed += e.kind == 'a';
    EXPECT_EQ(listed, int(kMaxServersPerSourceAddress) + 1);
}

// A remote that hears the host only through the datagrams the test hands it, a forger's
// among them, in the order of each case; packets go over loopback.
class ForgedClaimTest : public ::testing::Test {
protected:
    TestSpace space = makeTestSpace();
    NetworkManager host{settingsOf(space)};
    PacketLog server;
    uint32 serverId = 0;
    uint16 closedPort = 0;  // of the forger's address, where nothing listens

    void SetUp() override {
        ASSERT_EQ(host.start(0, 0, 1), kResultOk);
        ServiceRecord record = makeServiceRecord("Tessaly/3.1");
        ASSERT_EQ(host.publish(&serverId, &server, &record, kPublishAnnounce), kResultOk);
        Descriptor probe(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(kForger);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
        closedPort = ntohs(address.sin_port);
    }

    static constexpr uint32 kForger = 0x7F000002;
    // 'r' the host's announcement, 'f' the forger's announcement of the host's instance at
    // its own address, 'g' the forger's goodbye of it, 'F' the forger's announcement from
    // 1,000 ports of its address in turn.
    void hear(NetworkManager& remote, char what) {
        if (what == 'F') {
            for (uint16 port = 41000; port < 42000; port++)
                hear(remote, 'f', port);
            return;
        }
        hear(remote, what, 40002);
    }
    void hear(NetworkManager& remote, char what, uint16 forgerPort) {
        Wire::Datagram datagram;
        datagram.kind = what == 'g' ? Wire::DatagramKind::kGoodbye : Wire::DatagramKind::kAnnounce;
        datagram.port = what == 'r' ? host.getListenPort() : closedPort;
        datagram.instance = host.getInstance();
        datagram.serverId = serverId;
        datagram.space = space.name;
        datagram.name = "Tessaly/3.1";
        std::vector<uint8> bytes = Wire::encodeDatagram(datagram);
        remote.feedDatagramFrom(bytes.data(), bytes.size(), what == 'r' ? kLoopback : kForger,
                                what == 'r' ? 40001 : forgerPort);
    }
};

TEST_F(ForgedClaimTest, AFreshRemoteReachesTheProgramWhoeverAnnouncedItFirst) {
    struct Case {
        const char* what;
        const char* heard;
        int tries;  // sends until the host has the packet
    } cases[] = {
        {"the host first", "rfgf", 1},
        {"the forger first", "frf", 2},
        {"the forger first, then its goodbye", "frfg", 1},
        {"the forger alone, then the host", "fgfr", 2},
        {"the forger first, then from 1,000 ports", "frF", 2},
        {"the host first, then the forger from 1,000 ports and its goodbye", "rFgrF", 1},
    };
    for (const Case& c : cases) {
        TestSpace own = makeTestSpace();  // a discovery port of its own: it hears no datagram itself
        NetworkManager::Settings settings = settingsOf(own);
        settings.space = space.name;
        NetworkManager remote(settings);
        PacketLog client;
        ServerLog servers;
        ErrorLog errors;
        uint32 clientId = 0;
        ASSERT_EQ(remote.start(0, 0, 1), kResultOk);
        ASSERT_EQ(remote.registerPacketHandler(&clientId, &client), kResultOk);
        remote.addServerListener(&servers);
        remote.addErrorListener(&errors);
        ASSERT_EQ(remote.startDiscovery(0), kResultOk);
        for (const char* heard = c.heard; *heard; heard++)
            hear(remote, *heard);
        remote.poll();
        const uint32 alias = servers.find("Tessaly/3.1");
        ASSERT_NE(alias, 0u) << c.what;

        server.packets.clear();
        int tries = 0;
        while (server.packets.empty() && tries < 4) {
            tries++;
            const std::size_t failed = errors.errors.size();
            std::vector<uint8> packet = valuePacket(clientId, alias, float(tries));
            if (remote.sendPacket(asHeader(packet), 0) != kResultOk)
                continue;
            pollUntil({&host, &remote}, [&] { return !server.packets.empty() || errors.errors.size() > failed; },
                      5s);
        }
        ASSERT_EQ(server.packets.size(), 1u) << c.what;
        EXPECT_EQ(tries, c.tries) << c.what;
        EXPECT_EQ(errors.count(kErrorConnectionRefused), c.tries - 1) << c.what;

        // Reached, the host is the one program of its instance: the forger neither moves it
        // nor takes it away.
        hear(remote, 'f');
        hear(remote, 'g');
        remote.poll();
        EXPECT_EQ(servers.count('u', alias), 0) << c.what;
        ServerInfo info{};
        info.size = sizeof info;
        ASSERT_EQ(remote.getServerInfo(info, alias), kResultOk) << c.what;
        EXPECT_EQ(info.port, host.getListenPort()) << c.what;
        EXPECT_STREQ(info.hostAddress, "127.0.0.1") << c.what;
        remote.removeServerListener(&servers);
        remote.removeErrorListener(&errors);
        remote.stop();
    }
}

// Two managers on loopback: the remote's clock is its own, so the host's announcements stop
// reaching it as far as its time-outs can tell.
class SessionTest : public ::testing::Test {
protected:
    TestSpace space = makeTestSpace();
    std::unique_ptr<NetworkManager> host = std::make_unique<NetworkManager>(settingsOf(space));
    NetworkManager remote{settingsOf(space)};
    PacketLog server, client;
    ServerLog servers;
    ErrorLog errors;
    uint32 serverId = 0, clientId = 0;

    void SetUp() override {
        remote.setTime(1000000);
        ASSERT_EQ(host->start(0, 0, 1), kResultOk);
        ASSERT_EQ(remote.start(0, 0, 1), kResultOk);
        ServiceRecord record = makeServiceRecord("Tessaly/3.1");
        ASSERT_EQ(host->publish(&serverId, &server, &record, kPublishAnnounce), kResultOk);
        ASSERT_EQ(remote.registerPacketHandler(&clientId, &client), kResultOk);
        servers.manager = &remote;
        remote.addServerListener(&servers);
        remote.addErrorListener(&errors);
        ASSERT_EQ(remote.startDiscovery(0), kResultOk);
    }
    void TearDown() override {
        remote.removeServerListener(&servers);
        remote.removeErrorListener(&errors);
    }
    bool until(const std::function<bool()>& done) { return pollUntil({host.get(), &remote}, done, 5s); }
};

TEST_F(SessionTest, AnOpenSessionOutlastsTheAnnouncementsAndEndsWithItsConnection) {
    ASSERT_TRUE(until([&] { return servers.find("Tessaly/3.1") != 0; }));
    uint32 alias = servers.find("Tessaly/3.1");
    std::vector<uint8> packet = valuePacket(clientId, alias, 0.5f);
    ASSERT_EQ(remote.sendPacket(asHeader(packet), 0), kResultOk);
    ASSERT_TRUE(until([&] { return server.packets.size() == 1; }));

    // No announcement heard for ten time-outs, but the host answers within each: the session
    // goes on.
    server.onEach = [&](const PacketHeader* packet) {
        std::vector<uint8> answer = valuePacket(serverId, packet->sender, 1.0f);
        host->sendPacket(asHeader(answer), 0);
    };
    for (int i = 0; i < 10; i++) {
        remote.advanceTime(NetworkManager::kServerTimeout - 1);
        const std::size_t answered = client.packets.size();
        ASSERT_EQ(remote.sendPacket(asHeader(packet), 0), kResultOk);
        ASSERT_TRUE(until([&] { return client.packets.size() == answered + 1; }));
    }
    EXPECT_EQ(servers.count('u', alias), 0);
    server.onEach = nullptr;
    server.packets.clear();
    ASSERT_EQ(remote.sendPacket(asHeader(packet), 0), kResultOk);
    ASSERT_TRUE(until([&] { return server.packets.size() == 1; }));
    EXPECT_TRUE(errors.errors.empty());

    // The host goes: the connection ends, and with it the server, once its time-out passes.
    host->stop();
    ASSERT_TRUE(until([&] { return errors.count(kErrorConnectionLost) == 1; }));
    remote.advanceTime(NetworkManager::kServerTimeout);
    remote.poll();
    EXPECT_EQ(servers.count('u', alias), 1);
}

TEST_F(SessionTest, AHostSilentOnItsOpenConnectionIsGoneAfterTheTimeOut) {
    // A frozen host keeps its socket open but neither announces nor sends.
    ASSERT_TRUE(until([&] { return servers.find("Tessaly/3.1") != 0; }));
    uint32 alias = servers.find("Tessaly/3.1");
    std::vector<uint8> packet = valuePacket(clientId, alias, 0.5f);
    // The host's answer is the last frame it sends; once the remote has it, every earlier frame
    // has been read, however late loopback delivered them.
    server.onEach = [&](const PacketHeader* packet) {
        std::vector<uint8> answer = valuePacket(serverId, packet->sender, 1.0f);
        host->sendPacket(asHeader(answer), 0);
    };
    ASSERT_EQ(remote.sendPacket(asHeader(packet), 0), kResultOk);
    ASSERT_TRUE(until([&] { return client.packets.size() == 1; }));
    server.onEach = nullptr;
    remote.advanceTime(NetworkManager::kServerTimeout - 1);
    remote.poll();
    EXPECT_EQ(servers.count('u', alias), 0);
    remote.advanceTime(2);
    remote.poll();
    EXPECT_EQ(servers.count('u', alias), 1);
}

}  // namespace
