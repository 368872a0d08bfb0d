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
    std::vector<uint8> datagramOf(Wire::DatagramKind kind, uint64 instance, uint32 serverId, uint16 port,
                                  const std::string& name) {
        Wire::Datagram datagram;
        datagram.kind = kind;
        datagram.port = port;
        datagram.instance = instance;
        datagram.serverId = serverId;
        datagram.space = space.name;
        datagram.name = name;
        return Wire::encodeDatagram(datagram);
    }
    void feed(const std::vector<uint8>& bytes, uint16 fromPort, uint32 fromAddress = kLoopback) {
        manager.feedDatagramFrom(bytes.data(), bytes.size(), fromAddress, fromPort);
    }
    int countOf(char kind, const std::string& name) {
        int n = 0;
        for (const ServerEvent& e : servers.events)
            n += e.kind == kind && e.name == name;
        return n;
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

// The forger announces the host's own place before the host does, so that its port is the
// place's sender: its goodbye, while the host announces the place too, hands the place to the
// host instead of taking the server away.
TEST_F(DiscoveryAttackTest, AGoodbyeContestedByAnotherSenderOfThePlaceHandsItOver) {
    constexpr uint64 kReal = 0x5EA1;
    constexpr uint16 kRealSocket = 40001, kForger = 40002;
    const std::vector<uint8> announce = datagramOf(Wire::DatagramKind::kAnnounce, kReal, 1, 5000, "Tessaly/3.1");
    const std::vector<uint8> goodbye = datagramOf(Wire::DatagramKind::kGoodbye, kReal, 1, 5000, "Tessaly/3.1");
    feed(announce, kForger);
    manager.advanceTime(10);
    feed(announce, kRealSocket);
    manager.advanceTime(10);
    for (int i = 0; i < 100; i++) {
        feed(goodbye, kForger);
        feed(announce, kForger);
        manager.advanceTime(10);
        if (i % 50 == 0)
            feed(announce, kRealSocket);
    }
    manager.poll();
    const uint32 real = servers.find("Tessaly/3.1");
    ASSERT_NE(real, 0u);
    EXPECT_EQ(countOf('a', "Tessaly/3.1"), 1);
    EXPECT_EQ(servers.count('u', real), 0);
    EXPECT_EQ(portOf(real), 5000);

    feed(goodbye, kForger);
    manager.poll();
    EXPECT_EQ(servers.count('u', real), 0);

    // While the forger announces the place too, the host's goodbye is contested as well; once
    // the forger has been silent for a while, it counts.
    manager.advanceTime(1000);
    feed(announce, kRealSocket);
    manager.advanceTime(1000);
    feed(goodbye, kRealSocket);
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
    // What the sender sent beyond its budget for a second was not even read.
    const NetworkManager::Statistics statistics = manager.getStatistics();
    EXPECT_EQ(statistics.unlistedServers + statistics.floodedDatagrams, 5000u - 16u);
    EXPECT_EQ(statistics.floodedDatagrams, 5000u - kDatagramsPerSource);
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

// One port floods goodbyes of the host's instance and announcements of it at another port, 36
// a millisecond, while the host announces itself every second from its own port; the client
// starts at any moment of it, and now and then the flood crowds out a second of the host's
// announcements. The host is listed once and stays: the goodbyes name a place the flooding
// port never announced, and its announcements are only a claim once the host is heard; and
// the port's datagrams beyond a budget a second are not even decoded.
TEST_F(DiscoveryAttackTest, GoodbyesAndMovesFromOnePortNeitherHideNorFlapTheHost) {
    constexpr uint64 kReal = 0x5EA1;
    constexpr uint16 kRealSocket = 40001, kRealPort = 5000, kForger = 40002;
    struct Case {
        const char* what;
        uint32 forgerAddress;
        int hostPhase;     // ms into the flood of the host's first announcement
        int lostSecond;    // the second whose announcement of the host is lost; -1: none
        bool hostListed;  // listed at its own port, not at the forger's
    } cases[] = {
        {"host first", kLoopback, -1, -1, true},
        {"forger first", kLoopback, 400, -1, false},
        {"forger first, from another address", 0x7F000002, 700, -1, false},
        {"host first, a second of it lost", kLoopback, -1, 3, false},
    };
    const std::vector<uint8> real = datagramOf(Wire::DatagramKind::kAnnounce, kReal, 1, kRealPort, "Tessaly/3.1");
    const std::vector<uint8> goodbye = datagramOf(Wire::DatagramKind::kGoodbye, kReal, 1, kRealPort, "Tessaly/3.1");
    const std::vector<uint8> moved =
        datagramOf(Wire::DatagramKind::kAnnounce, kReal, 1, kRealPort + 1, "Tessaly/3.1");
    for (const Case& c : cases) {
        manager.reset();
        servers.events.clear();
        manager.addServerListener(&servers);
        manager.listenWithoutSockets();
        manager.setTime(0);
        const int start = c.hostPhase < 0 ? 0 : c.hostPhase;
        if (c.hostPhase < 0)
            feed(real, kRealSocket);
        for (int ms = 1; ms <= 8000; ms++) {
            for (int i = 0; i < 18; i++) {
                feed(goodbye, kForger, c.forgerAddress);
                feed(moved, kForger, c.forgerAddress);
            }
            if (ms >= start && (ms - start) % 1000 == 0 && (ms - start) / 1000 != c.lostSecond)
                feed(real, kRealSocket);
            manager.advanceTime(1);
            if (ms % 100 == 0)
                manager.poll();
        }
        manager.poll();
        EXPECT_EQ(countOf('a', "Tessaly/3.1"), 1) << c.what;
        const uint32 listed = servers.find("Tessaly/3.1");
        ASSERT_NE(listed, 0u) << c.what;
        EXPECT_EQ(servers.count('u', listed), 0) << c.what;
        if (c.hostListed)
            EXPECT_EQ(portOf(listed), kRealPort) << c.what;
        // The flooding port's datagrams beyond its budget of a second are dropped unread: the
        // work they cost is a look-up each.
        const uint64 forged = 8000u * 36u;
        EXPECT_GE(manager.getStatistics().floodedDatagrams, forged - 9u * kDatagramsPerSource) << c.what;
    }
}

// Twenty thousand fake hosts from a thousand ports of the host's own address, 5 a millisecond
// (each announced every 4 s), fill what one address may list; the host announces itself every
// second, its first announcement at any moment of the flood. Heard again, it takes the place
// of a fake heard once, within two of its announcements, and keeps it; looking for that place
// costs a pass over the table per repeated announcement, not per datagram.
TEST_F(DiscoveryAttackTest, AHostHeardAgainTakesThePlaceOfHostsHeardOnce) {
    std::vector<std::vector<uint8>> fakes;
    for (uint32 i = 0; i < 20000; i++)
        fakes.push_back(datagramOf(Wire::DatagramKind::kAnnounce, 0x100000 + i, 1, 9, "Fake/" + std::to_string(i)));
    const std::vector<uint8> real = datagramOf(Wire::DatagramKind::kAnnounce, 0x5EA1, 1, 5000, "Tessaly/3.1");
    for (int phase : {0, 1, 333, 999}) {
        manager.reset();
        servers.events.clear();
        manager.addServerListener(&servers);
        manager.listenWithoutSockets();
        manager.setTime(0);
        uint32 serial = 0;
        int listedAt = -1, announcements = 0;
        for (int ms = 1; ms <= 12000; ms++) {
            for (int i = 0; i < 5; i++, serial++)
                feed(fakes[serial % 20000], uint16(41000 + serial % 1000));
            if (ms >= 4000 + phase && (ms - 4000 - phase) % 1000 == 0) {
                feed(real, 40001);
                announcements++;
            }
            manager.advanceTime(1);
            if (ms % 50 == 0) {
                manager.poll();
                if (listedAt < 0 && servers.find("Tessaly/3.1") != 0)
                    listedAt = announcements;
            }
        }
        manager.poll();
        EXPECT_GE(listedAt, 1) << phase;
        EXPECT_LE(listedAt, 2) << phase;
        EXPECT_NE(servers.find("Tessaly/3.1"), 0u) << phase;
        EXPECT_EQ(countOf('a', "Tessaly/3.1"), 1) << phase;
        const NetworkManager::Statistics statistics = manager.getStatistics();
        EXPECT_GE(statistics.evictedServers, 1u) << phase;
        EXPECT_LE(statistics.evictionScans, uint64(announcements) * kMaxRemoteServers) << phase;
    }
}

// A remote that hears the host only through the datagrams the test hands it, a forger's
// among them, in the order of each case; packets go over loopback.
class ForgedClaimTest : public ::testing::Test {
protected:
    TestSpace space = makeTestSpace();
    NetworkManager host{settingsOf(space)};
    PacketLog server;
    uint32 serverId = 0;
    // Ports bound where nothing listens, of the forger's address and of the host's: kept bound
    // so that a connection there is refused.
    Descriptor closedProbe, closedLoopbackProbe;
    uint16 closedPort = 0, closedLoopbackPort = 0;

    static uint16 bindClosed(Descriptor& probe, uint32 at) {
        probe = Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(at);
        socklen_t length = sizeof address;
        if (bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return 0;
        return ntohs(address.sin_port);
    }

    void SetUp() override {
        ASSERT_EQ(host.start(0, 0, 1), kResultOk);
        ServiceRecord record = makeServiceRecord("Tessaly/3.1");
        ASSERT_EQ(host.publish(&serverId, &server, &record, kPublishAnnounce), kResultOk);
        closedPort = bindClosed(closedProbe, kForger);
        closedLoopbackPort = bindClosed(closedLoopbackProbe, kLoopback);
        ASSERT_NE(closedPort, 0);
        ASSERT_NE(closedLoopbackPort, 0);
    }

    static constexpr uint32 kForger = 0x7F000002;
    // 'r' the host's announcement, 'f' the forger's announcement of the host's instance at
    // its own address, 'g' the forger's goodbye of it, 'F' the forger's announcement from
    // 1,000 ports of its address in turn; 'l' and 'L' as 'f' and 'F' from the host's own
    // address (127.0.0.1), at a port of it where nothing listens; 'S' 1,000 goodbyes of the
    // host's place and announcements of the host one port further, from one port of the
    // host's address.
    void hear(NetworkManager& remote, char what) {
        if (what == 'F' || what == 'L') {
            for (uint16 port = 41000; port < 42000; port++)
                hear(remote, what == 'F' ? 'f' : 'l', port);
            return;
        }
        if (what == 'S') {
            for (int i = 0; i < 1000; i++) {
                hear(remote, 'G', 40002);
                hear(remote, 'm', 40002);
            }
            return;
        }
        hear(remote, what, 40002);
    }
    void hear(NetworkManager& remote, char what, uint16 forgerPort) {
        Wire::Datagram datagram;
        datagram.kind = what == 'g' || what == 'G' ? Wire::DatagramKind::kGoodbye : Wire::DatagramKind::kAnnounce;
        datagram.port = what == 'r' || what == 'G' ? host.getListenPort()
                        : what == 'l' || what == 'm' ? closedLoopbackPort
                                                     : closedPort;
        datagram.instance = host.getInstance();
        datagram.serverId = serverId;
        datagram.space = space.name;
        datagram.name = "Tessaly/3.1";
        std::vector<uint8> bytes = Wire::encodeDatagram(datagram);
        const bool fromForger = what == 'f' || what == 'g';
        remote.feedDatagramFrom(bytes.data(), bytes.size(), fromForger ? kForger : kLoopback,
                                what == 'r' ? 40001 : forgerPort);
    }
};

TEST_F(ForgedClaimTest, AFreshRemoteReachesTheProgramWhoeverAnnouncedItFirst) {
    // Where the forger was heard first, the first connection goes there, is refused, and what
    // it held goes on to the host at once: the first packet arrives, and no error is reported.
    struct Case {
        const char* what;
        const char* heard;
        int listings = 1;  // times the host was listed: the forger alone says goodbye for it
    } cases[] = {
        {"the host first", "rfgf"},
        {"the forger first", "frf"},
        {"the forger first, then its goodbye", "frfg"},
        {"the forger alone, then the host", "fgfr", 2},
        {"the forger first, then from 1,000 ports", "frF"},
        {"the host first, then the forger from 1,000 ports and its goodbye", "rFgrF"},
        {"the forger on the host's address first, then from 1,000 of its ports", "lrL"},
        {"the host first, then the forger from 1,000 ports of the host's address", "rLrL"},
        {"goodbyes and moves from a port of the host's address, before and after the host", "SrS"},
        {"the host first, then goodbyes and moves from a port of its address", "rSrS"},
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
        EXPECT_EQ(tries, 1) << c.what;
        EXPECT_EQ(errors.count(kErrorConnectionRefused), 0) << c.what;
        EXPECT_EQ(servers.count('u', alias), 0) << c.what;
        int listed = 0;
        for (const ServerEvent& e : servers.events)
            listed += e.kind == 'a';
        EXPECT_EQ(listed, c.listings) << c.what;

        // Reached, the host is the one program of its instance: the forger neither moves it
        // nor takes it away.
        hear(remote, 'f');
        hear(remote, 'g');
        hear(remote, 'S');
        hear(remote, 'L');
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
        // The host's clock stands still: it answers the remote's query and announces no more, so
        // no announcement arrives while the remote's time-outs are looked at.
        host->setTime(0);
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
