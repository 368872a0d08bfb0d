// What a server's packets cost while a client does not read: the send queue of a connection
// is bounded, and packets that supersede waiting ones replace them; and what a client's
// packets cost while its server does not handle them. Over a real loopback socket whose
// reader stops.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <thread>
#include <vector>

#include "descriptor.h"
#include "manager_fixtures.h"
#include "parts.h"

using namespace Nembra;
using namespace Nembra::Test;
using namespace std::chrono_literals;

namespace {

constexpr uint32 kBM = packetCode('B', 'M');
constexpr uint32 kCT = packetCode('C', 'T');

std::vector<uint8> meterPacket(uint32 sender, uint32 receiver, uint32 kind, uint8 level) {
    std::vector<uint8> record = makeRecord(kBM, sender, receiver);
    std::memcpy(record.data() + 16, &kind, 4);
    record.back() = level;
    return record;
}

std::vector<uint8> timePacket(uint32 sender, uint32 receiver, uint32 kind, uint8 mark) {
    std::vector<uint8> record = makeRecord(kCT, sender, receiver);
    std::memcpy(record.data() + 16, &kind, 4);
    record.back() = mark;
    return record;
}

std::vector<uint8> pathValue(uint32 sender, uint32 receiver, const char* path, float value) {
    std::vector<uint8> record = valuePacket(sender, receiver, value);
    std::memset(record.data() + 16, 0, 128);
    std::memcpy(record.data() + 16, path, std::strlen(path));
    return record;
}

// A started manager with one server, and a client on a raw socket that greets it, attaches its
// end, sends one packet and then reads only when the test says so.
class SendQueueTest : public ::testing::Test {
protected:
    TestSpace space = makeTestSpace();
    NetworkManager manager{settingsOf(space)};
    PacketLog server;
    uint32 serverId = 0;
    uint32 clientEnd = 0;  // the client's end as the server knows it
    Descriptor peer;
    std::vector<uint8> payload = std::vector<uint8>(64u << 10, 0xAB);

    void SetUp() override {
        ASSERT_EQ(manager.start(0, 0, 1), kResultOk);
        ServiceRecord record = makeServiceRecord("Host/queue");
        ASSERT_EQ(manager.publish(&serverId, &server, &record, kPublishAnnounce), kResultOk);
        peer = Descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        int small = 32u << 10;
        setsockopt(peer.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(manager.getListenPort());
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(peer.get(), reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
        std::vector<uint8> bytes;
        Wire::appendHello(bytes, {0x77, space.name});
        Wire::appendEndpointFrame(bytes, Wire::FrameType::kAttach, 7);
        std::vector<uint8> frame = packetFrame(valuePacket(7, serverId, 1));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        ASSERT_EQ(send(peer.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        ASSERT_TRUE(pollUntil({&manager}, [&] { return !server.packets.empty(); }, 10s));
        clientEnd = server.packets[0].header.sender;
    }
    void TearDown() override { manager.stop(); }

    tresult sendData() {
        std::vector<uint8> record = makeRecord(kOB, serverId, clientEnd);
        uint64 address = uint64(uintptr_t(payload.data()));
        uint32 length = uint32(payload.size());
        std::memcpy(record.data() + kPayloadAddressOffset, &address, 8);
        std::memcpy(record.data() + kPayloadLengthOffset, &length, 4);
        return manager.sendPacket(asHeader(record), 0);
    }
    // Sends data until the connection is behind by at least bytes; false when it never is.
    bool fallBehind(std::size_t bytes) {
        for (int i = 0; i < 1000 && manager.getUnsentBytes() < bytes; i++)
            if (sendData() != kResultOk)
                return false;
        return manager.getUnsentBytes() >= bytes;
    }
    // The packet records the client reads (the hello aside) gather in records until done.
    std::vector<std::vector<uint8>> records;
    std::vector<uint8> stream;
    std::size_t at = 0;
    void readUntil(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            pollfd fd{peer.get(), POLLIN, 0};
            if (::poll(&fd, 1, 100) != 1)
                continue;
            uint8 chunk[65536];
            ssize_t n = recv(peer.get(), chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            stream.insert(stream.end(), chunk, chunk + n);
            while (stream.size() - at >= 8) {
                uint32 length, type;
                std::memcpy(&length, stream.data() + at, 4);
                std::memcpy(&type, stream.data() + at + 4, 4);
                if (stream.size() - at < 4 + std::size_t(length))
                    break;
                if (type == uint32(Wire::FrameType::kPacket))
                    records.emplace_back(stream.begin() + std::ptrdiff_t(at + 8),
                                         stream.begin() + std::ptrdiff_t(at + 4 + length));
                at += 4 + length;
            }
        }
    }
    static uint32 codeOf(const std::vector<uint8>& record) {
        uint32 code;
        std::memcpy(&code, record.data(), 4);
        return code;
    }
    // A record as the client reads it: addressed to its own end.
    static std::vector<uint8> onWire(std::vector<uint8> record) {
        const uint32 end = 7;
        std::memcpy(record.data() + 12, &end, 4);
        return record;
    }
};

TEST_F(SendQueueTest, AClientThatDoesNotReadHoldsABoundedQueue) {
    tresult result = kResultOk;
    int sent = 0;
    std::size_t most = 0;
    for (; sent < 1000 && result == kResultOk; sent++) {
        result = sendData();
        most = std::max(most, manager.getUnsentBytes());
    }
    EXPECT_EQ(result, kResultSendQueueFull) << "after " << sent << " packets of 64 KiB";
    EXPECT_LE(most, kMaxUnsentBytes + payload.size() + 64);
    EXPECT_LT(manager.getUnsentBytes(), kMaxUnsentBytes / 2) << "what waited was dropped";
    EXPECT_EQ(manager.getStatistics().fullSendQueues, 1u);

    // The server's last word still goes out, behind the frame under way.
    std::vector<uint8> lost = makeRecord(kMJ, serverId, clientEnd);
    EXPECT_EQ(manager.sendPacket(asHeader(lost), 0), kResultOk);
    readUntil([&] { return !records.empty() && codeOf(records.back()) != kOB; });
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(codeOf(records.back()), kMJ) << "the stream stayed whole";
    EXPECT_EQ(manager.getOpenConnectionCount(), 1u);
}

TEST_F(SendQueueTest, WaitingPacketsAreReplacedByThoseThatSupersedeThem) {
    ASSERT_TRUE(fallBehind(1u << 20));
    const std::size_t before = manager.getUnsentBytes();
    for (int i = 0; i < 200; i++) {
        ASSERT_EQ(manager.sendPacket(asHeader(meterPacket(serverId, clientEnd, 1, uint8(i))), 0), kResultOk);
        ASSERT_EQ(manager.sendPacket(asHeader(pathValue(serverId, clientEnd, "mixer/a", float(i))), 0), kResultOk);
        ASSERT_EQ(manager.sendPacket(asHeader(timePacket(serverId, clientEnd, 0, uint8(i))), 0), kResultOk);
    }
    ASSERT_EQ(manager.sendPacket(asHeader(meterPacket(serverId, clientEnd, 2, 9)), 0), kResultOk);
    ASSERT_EQ(manager.sendPacket(asHeader(pathValue(serverId, clientEnd, "mixer/b", 5)), 0), kResultOk);
    for (uint8 mark : {1, 2})  // a control that is not the song position is sent as it is
        ASSERT_EQ(manager.sendPacket(asHeader(timePacket(serverId, clientEnd, 0x706C6179, mark)), 0), kResultOk);
    const std::size_t frames = 2 * (8 + 1304) + 2 * (8 + 152) + 3 * (8 + 88);
    EXPECT_EQ(manager.getUnsentBytes() - before, frames);
    EXPECT_EQ(manager.getStatistics().replacedPackets, 3u * 199);

    // In the order of their first sending, each with its last value.
    std::vector<std::vector<uint8>> tail;
    readUntil([&] {
        tail.clear();
        for (auto& record : records)
            if (codeOf(record) != kOB)
                tail.push_back(record);
        return tail.size() >= 7;
    });
    ASSERT_EQ(tail.size(), 7u);
    EXPECT_EQ(tail[0], onWire(meterPacket(serverId, clientEnd, 1, 199)));
    EXPECT_EQ(tail[1], onWire(pathValue(serverId, clientEnd, "mixer/a", 199)));
    EXPECT_EQ(tail[2], onWire(timePacket(serverId, clientEnd, 0, 199)));
    EXPECT_EQ(tail[3], onWire(meterPacket(serverId, clientEnd, 2, 9)));
    EXPECT_EQ(tail[4], onWire(pathValue(serverId, clientEnd, "mixer/b", 5)));
    EXPECT_EQ(tail[5], onWire(timePacket(serverId, clientEnd, 0x706C6179, 1)));
    EXPECT_EQ(tail[6], onWire(timePacket(serverId, clientEnd, 0x706C6179, 2)));
}

// A subscriber that sends faster than its server handles waits in TCP: the packets it sent
// that poll has not handled stay near kMaxUnhandledBytes, and all of them arrive, in order,
// once poll goes on.
TEST_F(SendQueueTest, AClientThatSendsFasterThanItsServerHandlesWaitsInTcp) {
    manager.isLocalClient(clientEnd);  // a subscriber: its frames may reach a subscriber's size
    server.packets.clear();
    constexpr int kPackets = 64;  // 4 MiB
    std::vector<uint8> frames;
    for (int i = 0; i < kPackets; i++) {
        std::vector<uint8> record = makeRecord(kOB, 7, serverId);
        const uint32 length = uint32(payload.size());
        std::memcpy(record.data() + kPayloadLengthOffset, &length, 4);
        std::vector<uint8> data = payload;
        data[0] = uint8(i);
        std::vector<uint8> frame = packetFrame(record, data);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    std::thread writer([&] {
        for (std::size_t at = 0; at < frames.size();) {
            const ssize_t n = send(peer.get(), frames.data() + at, frames.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += std::size_t(n);
        }
    });
    // A test that stops early unblocks the writer before it goes.
    struct Joined {
        std::thread& thread;
        int socket;
        ~Joined() {
            if (thread.joinable()) {
                shutdown(socket, SHUT_RDWR);
                thread.join();
            }
        }
    } joined{writer, peer.get()};

    ASSERT_TRUE(manager.waitForPausedConnection(20000));
    const std::size_t frameSize = frames.size() / kPackets;
    EXPECT_LE(manager.getQueuedEventCount(), kMaxUnhandledBytes / frameSize + 2);
    EXPECT_EQ(manager.getStatistics().backloggedPauses, 1u);

    const bool all = pollUntil({&manager}, [&] { return server.packets.size() == std::size_t(kPackets); }, 20s);
    writer.join();
    ASSERT_TRUE(all) << server.packets.size();
    for (int i = 0; i < kPackets; i++) {
        ASSERT_EQ(server.packets[std::size_t(i)].payload.size(), payload.size());
        EXPECT_EQ(server.packets[std::size_t(i)].payload[0], uint8(i));
    }
    EXPECT_EQ(manager.getOpenConnectionCount(), 1u);
}

// A host that sends faster than its client handles: the client's manager stops reading the
// host's connection once the packets poll has not handled pass its bound, so the rest waits
// in TCP, and each poll hands out a slice, so that the client's loop serves its input between
// them. The host is not taken for silent while its connection is not read, however long the
// client stays behind. Every packet arrives, in order. The host is a raw socket of the test;
// the client's bound is small, so that a few MiB reach it whatever the socket buffers hold.
TEST(HostFloodTest, AHostThatSendsFasterThanItsClientHandlesWaitsInTcp) {
    constexpr int kPackets = 64;  // of 256 KiB: twice the bound
    const std::vector<uint8> payload(256u << 10, 0xAB);
    // Everything the host sends, built before it is heard of: a slow build does not age it.
    std::vector<uint8> out;
    for (int i = 0; i < kPackets; i++) {
        std::vector<uint8> record = makeRecord(kOB, 1, 0);
        const uint32 size = uint32(payload.size());
        std::memcpy(record.data() + kPayloadLengthOffset, &size, 4);
        std::vector<uint8> data = payload;
        data[0] = uint8(i);
        const std::vector<uint8> frame = packetFrame(record, data);
        out.insert(out.end(), frame.begin(), frame.end());
    }

    TestSpace space = makeTestSpace();
    NetworkManager::Settings settings = settingsOf(space);
    settings.maxUnhandledServerBytes = 8u << 20;
    NetworkManager remote{settings};
    PacketLog client;
    ServerLog servers;
    uint32 clientId = 0;
    remote.setTime(1000000);
    ASSERT_EQ(remote.start(0, 0, 1), kResultOk);
    ASSERT_EQ(remote.registerPacketHandler(&clientId, &client), kResultOk);
    remote.addServerListener(&servers);
    ASSERT_EQ(remote.startDiscovery(0), kResultOk);

    Descriptor listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener.get(), 4), 0);
    ASSERT_EQ(getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    constexpr uint64 kInstance = 0xF100D;
    Wire::Datagram announcement;
    announcement.kind = Wire::DatagramKind::kAnnounce;
    announcement.port = ntohs(address.sin_port);
    announcement.instance = kInstance;
    announcement.serverId = 1;
    announcement.space = space.name;
    announcement.name = "Host/flood";
    const std::vector<uint8> datagram = Wire::encodeDatagram(announcement);
    remote.feedDatagramFrom(datagram.data(), datagram.size(), INADDR_LOOPBACK, 40001);
    remote.poll();
    const uint32 host = servers.find("Host/flood");
    ASSERT_NE(host, 0u);
    ASSERT_EQ(remote.sendPacket(asHeader(valuePacket(clientId, host, 1)), 0), kResultOk);

    pollfd waiting{listener.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 20000), 1);
    Descriptor peer(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_TRUE(peer.isOpen());
    // The client's hello and the attachment of its end.
    std::vector<uint8> in;
    uint32 end = 0;
    while (end == 0) {
        uint8 chunk[4096];
        pollfd readable{peer.get(), POLLIN, 0};
        ASSERT_EQ(::poll(&readable, 1, 20000), 1);
        const ssize_t n = recv(peer.get(), chunk, sizeof chunk, 0);
        ASSERT_GT(n, 0);
        in.insert(in.end(), chunk, chunk + n);
        for (std::size_t at = 0; at + 8 <= in.size();) {
            uint32 size, type;
            std::memcpy(&size, in.data() + at, 4);
            std::memcpy(&type, in.data() + at + 4, 4);
            if (at + 4 + size > in.size())
                break;
            if (type == uint32(Wire::FrameType::kAttach))
                std::memcpy(&end, in.data() + at + 8, 4);
            at += 4 + size;
        }
    }
    std::vector<uint8> hello;
    Wire::appendHello(hello, {kInstance, space.name});
    ASSERT_EQ(send(peer.get(), hello.data(), hello.size(), MSG_NOSIGNAL), ssize_t(hello.size()));
    // Each packet to the client's end: the receiver of its record, after the frame's header.
    const std::size_t frameSize = out.size() / kPackets;
    for (std::size_t at = 0; at < out.size(); at += frameSize)
        std::memcpy(out.data() + at + 8 + 12, &end, 4);
    std::thread writer([&] {
        for (std::size_t at = 0; at < out.size();) {
            const ssize_t n = send(peer.get(), out.data() + at, out.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += std::size_t(n);
        }
    });
    struct Joined {
        std::thread& thread;
        int socket;
        ~Joined() {
            if (thread.joinable()) {
                shutdown(socket, SHUT_RDWR);
                thread.join();
            }
        }
    } joined{writer, peer.get()};

    ASSERT_TRUE(remote.waitForPausedConnection(20000));
    EXPECT_LE(remote.getQueuedEventCount(), settings.maxUnhandledServerBytes / payload.size() + 2);
    // The client stays behind for longer than a silent host or an unfinished frame may take.
    remote.advanceTime(NetworkManager::kFrameTimeout + NetworkManager::kServerTimeout);
    EXPECT_EQ(remote.getOpenConnectionCount(), 1u);
    remote.poll();
    EXPECT_GE(client.packets.size(), 1u);
    EXPECT_LE(client.packets.size(), kPollSliceBytes / payload.size()) << "one slice a poll";

    const bool all = pollUntil({&remote}, [&] { return client.packets.size() == std::size_t(kPackets); }, 20s);
    writer.join();
    ASSERT_TRUE(all) << client.packets.size();
    for (int i = 0; i < kPackets; i++)
        EXPECT_EQ(client.packets[std::size_t(i)].payload[0], uint8(i));
    EXPECT_GE(remote.getStatistics().backloggedPauses, 1u);
    EXPECT_EQ(servers.find("Host/flood"), host) << "the host stayed listed";
    remote.removeServerListener(&servers);
    remote.stop();
}

}  // namespace
