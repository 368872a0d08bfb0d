// Two programs on loopback: this test program as the client and the small test host, which
// it starts, kills and restarts. The discovery port and namespace are this run's own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "attribute_trees.h"
#include "host_process.h"
#include "nembra_test_support.h"
#include "synchronize_message.h"
#include "quorix/autoptr.h"
#include "quorix/protocol/messages.h"
#include "quorix/protocol/packets.h"

using namespace Quorix;
using namespace Nembra::Test;
using Quorix::Test::makeSynchronizeMessage;
using Quorix::Test::sameTree;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Filled in by the environment below. The hostile-input case takes the namespace name and
// discovery port from here to aim at this run's host.
TestSpace space;

// Sets this run's discovery port and namespace before the network manager is first made.
class SpaceEnvironment : public ::testing::Environment {
public:
    // gtest runs this before it constructs a fixture, and the fixture's network member is what
    // first asks for the manager.
    void SetUp() override { space = useOwnTestSpace(); }
};
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SpaceEnvironment);

// The test host as a child program; killed at the end of its scope.
class HostProcess : public Quorix::Test::HostProcess {
public:
    // The host reads its name from argv[1] and options from argv[2] on, so the name has to lead.
    // {"--nofile", "256"} becomes {name, "--nofile", "256"}.
    explicit HostProcess(const std::string& name, const std::vector<std::string>& more = {})
        : Quorix::Test::HostProcess(TESSALY_TEST_HOST, withName(name, more)) {}

private:
    static std::vector<std::string> withName(const std::string& name, std::vector<std::string> more) {
        more.insert(more.begin(), name);
        return more;
    }
};

// The test program's end: one client on nembranet's process-wide manager.
class TwoProcessTest : public ::testing::Test {
protected:
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    // Packets pile up here for the whole case, replies and values alike. Waits therefore work with
    // an index into the log rather than expecting the newest entry to be the answer.
    PacketLog client;
    ServerLog servers;
    ErrorLog errors;
    // Filled in by registerPacketHandler and stamped as the sender on what this client sends. The
    // host answers to that id and compares later senders with it.
    uint32 clientId = 0;

    void SetUp() override {
        ASSERT_EQ(network->start(0, 0, 1), Nembra::kResultOk);
        ASSERT_EQ(network->registerPacketHandler(&clientId, &client), Nembra::kResultOk);
        // Set before the listener is added, so that no announcement reaches the log without its
        // manager.
        servers.manager = network;
        network->addServerListener(&servers);
        network->addErrorListener(&errors);
        ASSERT_EQ(network->startDiscovery(0), Nembra::kResultOk);
    }
    // Stops the manager and drains its queue, so that nothing of this case (a killed host's
    // lost connection, say) reaches the next one.
    void TearDown() override {
        // The manager outlives the case while the logs are members of this fixture, so they are
        // taken out before the fixture is destroyed.
        network->removeServerListener(&servers);
        network->removeErrorListener(&errors);
        network->unregisterPacketHandler(&client);
        network->stopDiscovery();
        network->stop();
        network->poll();
    }

    bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        return pollUntil({network}, done, timeout);
    }
    // The packet carries the text's address and byte count, with no terminating null counted; the
    // other end reads by length. A failed send ends this helper and marks the test failed, but the
    // caller goes on.
    void send(uint32 server, const std::string& text, uint32 code = PacketCode::kMJ) {
        MessagePacket packet{makePacketHeader(code), uint64(uintptr_t(text.data())), uint32(text.size()), 0};
        packet.header.sender = clientId;
        packet.header.receiver = server;
        ASSERT_EQ(network->sendPacket(&packet.header, 0), Nembra::kResultOk);
    }
    // The first text message from the server at or after index from that starts with prefix.
    std::string awaitText(const std::string& prefix, std::size_t& from,
                          std::chrono::milliseconds timeout = 20s) {
        // Stays empty when the time runs out, so a comparison with the expected text fails instead
        // of hanging.
        std::string found;
        until(
            [&] {
                // The caller's index itself moves on, so each poll looks at new packets alone and
                // a second call continues behind the first match. That is how "count" and then
                // "stats" can be awaited with one index.
                for (; from < client.packets.size(); from++) {
                    const ReceivedPacket& p = client.packets[from];
                    // Value packets may lie in front of the text: "sent 10000" comes behind 10,000
                    // of them.
                    if (p.header.code != PacketCode::kMJ)
                        continue;
                    std::string text(p.payload.begin(), p.payload.end());
                    // rfind with position 0 tests the start of the text and nothing further in, so
                    // "count" matches "count 10000 ordered 1".
                    if (text.rfind(prefix, 0) == 0) {
                        found = text;
                        // Returning skips the loop's own increment; without this step the next
                        // call would find the same message again.
                        from++;
                        return true;
                    }
                }
                return false;
            },
            timeout);
        return found;
    }
    // Waits for the host's announcement; answers its id here and the time it took.
    uint32 discover(const std::string& name, std::chrono::milliseconds& took) {
        // The time runs from this call, not from the host's start. connectHost calls it after
        // "ready", so the program's launch is not part of the measured time.
        auto start = Clock::now();
        until([&] { return servers.find(name) != 0; }, 10s);
        took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        // An id of 0 means not found. After a time-out the answer is 0 and took holds roughly the
        // full 10 s.
        return servers.find(name);
    }
    // Subscribes to the host and checks the answer.
    void subscribe(uint32 server) {
        network->setSubscription(clientId, server, 0, true, false);
        // Taken before the request goes out, so an earlier "subscribed" in the log cannot pass for
        // this answer.
        std::size_t from = client.packets.size();
        // On this text the host sets its counters back to 0 and remembers the sender. Values sent
        // afterwards must start from 0 again to count as ordered.
        send(server, "subscribe");
        ASSERT_EQ(awaitText("subscribed", from), "subscribed");
    }
    // Waits for the host's "ready", finds it and subscribes; answers its id here (0 on failure)
    // and fills its server info and the time discovery took.
    uint32 connectHost(HostProcess& host, const std::string& name, Nembra::ServerInfo& info,
                       std::chrono::milliseconds& took) {
        // Failures are added and 0 returned because gtest's ASSERT macros need a void function.
        // Callers check the id before they use it.
        if (!host.waitReady(20s)) {
            ADD_FAILURE() << name << " did not start";
            return 0;
        }
        uint32 server = discover(name, took);
        if (!server) {
            ADD_FAILURE() << name << " was not found";
            return 0;
        }
        // Cleared because the restart case passes the same record twice, and nothing of the old
        // host may remain in it. The size has to be filled in again after that.
        info = {};
        info.size = sizeof info;
        EXPECT_EQ(network->getServerInfo(info, server), Nembra::kResultOk);
        subscribe(server);
        return server;
    }
    // Value packets first to first + count - 1.
    void sendValues(uint32 server, int count, int first = 0) {
        // The host compares each value with the number it has received so far, so first must equal
        // the count already sent since "subscribe". After 1000 values the next call starts at
        // 1000; starting at 0 would give "ordered 0". Whole numbers of this size are exact in a
        // float.
        for (int i = first; i < first + count; i++) {
            ValuePacket value;
            buildValuePacket(value, "client/value", 0, float(i));
            value.param.header.sender = clientId;
            value.param.header.receiver = server;
            ASSERT_EQ(network->sendPacket(&value.param.header, 0), Nembra::kResultOk);
        }
    }
};

TEST_F(TwoProcessTest, DiscoverSubscribeAndExchange) {
    HostProcess host("TestHost/exchange");
    std::chrono::milliseconds took;
    Nembra::ServerInfo info;
    uint32 server = connectHost(host, "TestHost/exchange", info, took);
    ASSERT_NE(server, 0u);
    EXPECT_LE(took, 1000ms) << "available within 1 s of the first announcement";
    EXPECT_EQ(info.context, Nembra::kContextThisMachine);
    EXPECT_STREQ(info.hostAddress, "127.0.0.1");

    // 10,000 value packets to the host: all arrive, in order.
    sendValues(server, 10000);
    // The question travels behind the values, so its answer already covers all of them and no
    // separate wait is needed.
    std::size_t from = client.packets.size();
    send(server, "count");
    EXPECT_EQ(awaitText("count", from), "count 10000 ordered 1");

    // 10,000 from the host.
    from = client.packets.size();
    send(server, "send 10000");
    // The host sends this text after its last value. Once it is in the log the values are expected
    // there too, and the loop below can count without waiting.
    ASSERT_EQ(awaitText("sent", from), "sent 10000");
    int values = 0;
    bool ordered = true;
    // Goes over the whole log from the start, which works because the host sends value packets for
    // "send" requests and nothing else.
    for (const ReceivedPacket& p : client.packets) {
        if (p.header.code != PacketCode::kVP)
            continue;
        ASSERT_EQ(checkPacket(&p.header), PacketCheck::kOk);
        ValuePacket value;
        // Copied out of the logged bytes into a real ValuePacket, so the field is read from
        // properly aligned memory.
        std::memcpy(&value, p.record.data(), sizeof value);
        ordered = ordered && value.value == float(values);
        EXPECT_EQ(p.header.sender, server);
        EXPECT_EQ(p.header.receiver, clientId);
        values++;
    }
    EXPECT_EQ(values, 10000);
    EXPECT_TRUE(ordered);

    // A "Synchronize" of more than 4 MiB as 'MZ' to the host, which decodes it and sends it
    // back as 'BZ': it arrives equal.
    auto big = adopt(makeSynchronizeMessage(1450, 40));
    EncodedMessage encoded;
    // Encoded as plain 'MJ' just to measure the text: at least 4 << 20 = 4,194,304 bytes. This
    // form is not sent; the next encoding into the same object replaces it.
    ASSERT_TRUE(encodeMessagePacket(encoded, *big, PacketCode::kMJ).isEncoded());
    EXPECT_GE(encoded.packet.length, 4u << 20) << "the message's text";
    ASSERT_TRUE(encodeMessagePacket(encoded, *big, PacketCode::kMZ).isEncoded());
    encoded.packet.header.sender = clientId;
    encoded.packet.header.receiver = server;
    // Marks the log's end before sending, so the search below sees just what arrives from here on.
    std::size_t before = client.packets.size();
    ASSERT_EQ(network->sendPacket(encoded.getHeader(), 0), Nembra::kResultOk);
    // The encoded form has served its purpose; the comparison further down uses the tree in big.
    encoded.free();
    auto answer = [&]() -> const ReceivedPacket* {
        for (std::size_t i = before; i < client.packets.size(); i++)
            if (isCompressedMessageCode(client.packets[i].header.code))
                return &client.packets[i];
        return nullptr;
    };
    ASSERT_TRUE(until([&] { return answer() != nullptr; }, 20s));
    // The reference points into the log's vector, which may move its elements when it grows. It
    // holds here because the network is not polled again before the end of the test.
    const ReceivedPacket& echo = *answer();
    EXPECT_EQ(echo.header.code, PacketCode::kBZ);
    EXPECT_TRUE(echo.payloadInPlace);
    MessagePacket packet;
    std::memcpy(&packet, echo.record.data(), sizeof packet);
    // The data field is an address, so it is pointed at the payload bytes kept in the log before
    // decoding.
    packet.data = uint64(uintptr_t(echo.payload.data()));
    MessageAttributes decoded;
    EXPECT_TRUE(decoded.decodePacket(packet));
    EXPECT_TRUE(sameTree(*big, decoded));
    // The host put its id in the header as sender, and decoding hands it on as the message's
    // sender.
    EXPECT_EQ(decoded.getSender().asLargeInt(), int64(server));
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(TwoProcessTest, HostKilledAndRestarted) {
    // Held by pointer so that the process can be replaced by a second one of the same name within
    // the test.
    auto host = std::make_unique<HostProcess>("TestHost/restart");
    std::chrono::milliseconds took;
    Nembra::ServerInfo info;
    uint32 server = connectHost(*host, "TestHost/restart", info, took);
    ASSERT_NE(server, 0u);

    auto killed = Clock::now();
    // SIGKILL cannot be caught, so the host does not reach its unpublish call. The client has to
    // notice the loss from the connection and from the missing announcements.
    host->kill(SIGKILL);
    // Matches code, port and address together, so that an error of some other connection does not
    // count as this host's loss. info still describes the first host at this point.
    auto lost = [&] {
        for (const Nembra::NetworkErrorRecord& e : errors.errors)
            if (e.code == Nembra::kErrorConnectionLost && e.port == info.port &&
                std::string(e.address) == "127.0.0.1")
                return true;
        return false;
    };
    ASSERT_TRUE(until(lost, 10s));
    // Exactly one 'u' entry for the old id is expected; a second one would make the condition
    // false.
    ASSERT_TRUE(until([&] { return servers.count('u', server) == 1; }, 10s));
    // Measured after both waits, so the limit covers the lost connection as well as the withdrawn
    // server.
    EXPECT_LE(Clock::now() - killed, 3500ms) << "unavailable within 3.5 s";

    host = std::make_unique<HostProcess>("TestHost/restart");
    uint32 again = connectHost(*host, "TestHost/restart", info, took);
    ASSERT_NE(again, 0u);
    EXPECT_LE(took, 1000ms) << "available within 1 s of the first announcement";
    // The new process starts with a count of 0, so the values start at 0 again and the expected
    // total is 1000, without anything from the first host.
    sendValues(again, 1000);
    std::size_t from = client.packets.size();
    send(again, "count");
    EXPECT_EQ(awaitText("count", from), "count 1000 ordered 1");
}

//------------------------------------------------------------------------------------------
// Hostile input
//------------------------------------------------------------------------------------------

int connectTo(uint16 port) {
    // Answers a connected socket that the caller must close, or -1 when the connection fails, in
    // which case the socket is already closed here.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Grows out first and copies afterwards. The source must not lie inside out, since resizing may
// move its memory.
void appendBytes(std::vector<uint8>& out, const void* bytes, std::size_t count) {
    std::size_t at = out.size();
    out.resize(at + count);
    // An empty vector's data() may be null, and memcpy must not be given a null pointer even for 0
    // bytes.
    if (count)
        std::memcpy(out.data() + at, bytes, count);
}

void appendBytes(std::vector<uint8>& out, const std::vector<uint8>& bytes) {
    appendBytes(out, bytes.data(), bytes.size());
}

// Writes the number as it lies in this machine's memory, with no conversion to network byte order.
void appendU32(std::vector<uint8>& out, uint32 v) {
    appendBytes(out, &v, 4);
}

std::vector<uint8> helloFrame(const std::string& name) {
    std::vector<uint8> out;
    // The length counts what follows the length field: 4 for the type and 17 fixed bytes (4 + 4 +
    // 8 + 1 for the name's length) plus the name. A name of 5 characters gives 26, and 30 bytes in
    // the whole frame.
    appendU32(out, uint32(4 + 17 + name.size()));
    appendU32(out, 1);
    appendU32(out, 0x484D424E);
    const uint8 version[4] = {1, 0, 0, 0};
    appendBytes(out, version, 4);
    uint64 instance = 0x5EED5EED;
    appendBytes(out, &instance, 8);
    // The name's length has a single byte, so the name may have at most 255 characters.
    out.push_back(uint8(name.size()));
    appendBytes(out, name.data(), name.size());
    return out;
}

// size is what the packet header claims and bytes is what the frame really carries. Keeping them
// apart lets a caller build a frame whose two lengths disagree.
std::vector<uint8> packetFrame(uint32 code, uint32 size, uint32 sender, uint32 receiver, std::size_t bytes) {
    std::vector<uint8> out;
    appendU32(out, uint32(4 + bytes));
    appendU32(out, 4);
    // At least 16 bytes, so the header copy below fits even when fewer are to be sent. What lies
    // behind the header stays 0.
    std::vector<uint8> record(std::max<std::size_t>(bytes, 16));
    PacketHeader header{code, size, sender, receiver};
    std::memcpy(record.data(), &header, 16);
    appendBytes(out, record.data(), bytes);
    return out;
}

// Sends 100,000 malformed frames and datagrams at the host's ports.
void attack(uint16 tcpPort, uint16 discoveryPort, std::atomic<int>& sent) {
    // The fixed seed makes each run draw the same numbers, so a failing input can be produced
    // again.
    std::mt19937 random(1234);
    auto noise = [&](std::size_t n) {
        std::vector<uint8> bytes(n);
        for (uint8& b : bytes)
            b = uint8(random());
        return bytes;
    };
    const std::string name = space.name;

    // Datagrams: noise, broken announcements, and announcements of another namespace.
    int udp = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    setsockopt(udp, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(discoveryPort);
    target.sin_addr.s_addr = htonl(0x7FFFFFFF);
    // The three parts add up to the total the test waits for: 50,000 datagrams, 10,000 connections
    // with one frame each, and 40 connections with 1000 frames each make 100,000.
    for (int i = 0; i < 50000; i++) {
        std::vector<uint8> d;
        switch (i % 4) {
            case 0:
                d = noise(random() % 700);
                break;
            case 1: {  // a plausible start, then noise
                appendU32(d, 0x444D424E);
                d.push_back(1);
                d.push_back(uint8(1 + random() % 3));
                appendBytes(d, noise(random() % 200));
                break;
            }
            case 2: {  // announcement with lengths that overrun
                appendU32(d, 0x444D424E);
                d.push_back(1);
                d.push_back(1);
                appendBytes(d, std::vector<uint8>(18, 1));
                // This run's own name, so the datagram is not passed over for its namespace and
                // reading goes on to the length behind it.
                d.push_back(uint8(name.size()));
                appendBytes(d, name.data(), name.size());
                // Announces 250 more bytes, and the datagram ends right here.
                d.push_back(250);
                break;
            }
            default:
                d = noise(1500);
        }
        sendto(udp, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
        sent++;
        if (i % 500 == 0)
            std::this_thread::sleep_for(1ms);  // let the host read; drops are fine, this is not a flood test
    }
    close(udp);

    // Connections closed for one malformed frame each.
    const uint32 vp = packetCode('V', 'P'), mj = packetCode('M', 'J');
    // Each of the eight kinds gets 1250 connections. A connection that cannot be made is skipped
    // without being counted, which leaves the total short and shows up in the test's check of it.
    for (int i = 0; i < 10000; i++) {
        int fd = connectTo(tcpPort);
        if (fd < 0)
            continue;
        std::vector<uint8> bytes;
        int kind = i % 8;
        // Kinds 0 and 1 go without a hello, so the first thing the host reads from them is the
        // attach frame.
        if (kind != 0 && kind != 1)
            bytes = helloFrame(name);
        std::vector<uint8> attach;
        // Length 8 covers the type (2) and the id (77). The frames below name 77 as their sender,
        // so each is wrong for its own reason and not for an unknown sender.
        appendU32(attach, 8);
        appendU32(attach, 2);
        appendU32(attach, 77);
        appendBytes(bytes, attach);
        std::vector<uint8> frame;
        switch (kind) {
            case 0:
                frame = noise(1 + random() % 200);
                break;
            case 1:
                frame = packetFrame(vp, 152, 77, 1, 152);  // before hello
                break;
            case 2:
                frame = packetFrame(vp, 16, 77, 1, 16);  // a 16-byte 'VP'
                break;
            case 3:
                frame = packetFrame(vp, 404, 77, 1, 404);  // a 'VP' claiming 404 bytes
                break;
            case 4:
                frame = packetFrame(packetCode('Q', 'Z'), 16, 77, 1, 16);
                break;
            case 5:
                frame = packetFrame(mj, 32, 77, 1, 40);  // 8 payload bytes, length field 0
                break;
            case 6:
                // The length says 16,777,316 bytes, but just the type follows, so the host has to
                // judge by the length field alone.
                appendU32(frame, (16u << 20) + 100);  // beyond 16 MiB
                appendU32(frame, 4);
                break;
            default:
                frame = helloFrame(name);  // a second hello
        }
        appendBytes(bytes, frame);
        // The host may have closed the connection already. MSG_NOSIGNAL keeps that from raising
        // SIGPIPE, which would end the test program, and the result is of no interest.
        [[maybe_unused]] ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        close(fd);
        sent++;
    }

    // Well-formed frames with forged senders or unknown receivers: dropped, not closed.
    for (int c = 0; c < 40; c++) {
        int fd = connectTo(tcpPort);
        if (fd < 0)
            continue;
        std::vector<uint8> bytes = helloFrame(name);
        std::vector<uint8> attach;
        appendU32(attach, 8);
        appendU32(attach, 2);
        appendU32(attach, 77);
        appendBytes(bytes, attach);
        // Odd frames name a sender from 1 to 64 although this connection attached 77. Even frames
        // keep 77 but go to receivers from 1000 to 100,999.
        for (int i = 0; i < 1000; i++) {
            std::vector<uint8> frame =
                i % 2 ? packetFrame(vp, 152, 1 + random() % 64, 1 + i % 8, 152)   // forged
                      : packetFrame(vp, 152, 77, 1000 + random() % 100000, 152);  // nobody
            appendBytes(bytes, frame);
            sent++;
        }
        // One call sends all 1000 frames: each takes 4 + 4 + 152 = 160 bytes, so 160,000 bytes
        // follow the hello and the attach.
        [[maybe_unused]] ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        close(fd);
    }
}

TEST_F(TwoProcessTest, HostileInputChangesNothingForAGoodClient) {
    HostProcess host("TestHost/hostile");
    std::chrono::milliseconds took;
    Nembra::ServerInfo info;
    uint32 server = connectHost(host, "TestHost/hostile", info, took);
    ASSERT_NE(server, 0u);
    // Warm the host up with the same work the good client does below.
    sendValues(server, 1000);
    std::size_t from = client.packets.size();
    send(server, "count");
    ASSERT_EQ(awaitText("count", from), "count 1000 ordered 1");
    // Read after the warm-up, so memory the host takes for ordinary work is not counted as growth.
    long residentBefore = host.residentKiB();

    std::atomic<int> sent{0};
    // The thread works on plain sockets and leaves the network manager to this thread. The counter
    // is atomic because both sides use it, and std::ref is needed since std::thread copies its
    // arguments.
    std::thread attacker(attack, info.port, space.port, std::ref(sent));
    // The good client goes on while the attack runs.
    int rounds = 0;
    // Continues behind the 1000 warm-up values, because the host has counted those since
    // "subscribe".
    int expected = 1000;
    // The limit on rounds ends the loop even if the counter never gets to 100,000: 2000 rounds of
    // 20 ms are about 40 s.
    while (sent < 100000 && rounds < 2000) {
        sendValues(server, 50, expected);
        expected += 50;
        // The condition is never true, so this polls for the full 20 ms and paces the rounds.
        pollUntil(
            {network}, [] { return false; }, 20ms);
        rounds++;
    }
    // Waits for the thread before the total is checked; it holds a reference to sent, which has to
    // outlive it.
    attacker.join();
    EXPECT_EQ(sent.load(), 100000);
    from = client.packets.size();
    send(server, "count");
    EXPECT_EQ(awaitText("count", from), "count " + std::to_string(expected) + " ordered 1");
    // from already stands behind the "count" answer, so the search for "handled" goes on from
    // there.
    send(server, "stats");
    std::string stats = awaitText("handled", from);
    ASSERT_TRUE(host.isRunning());
    // The host counts a packet as foreign when its sender is not the subscriber. 0 means that none
    // of the forged frames got as far as its handler.
    EXPECT_EQ(stats.substr(stats.find("foreign")), "foreign 0") << stats;
    long residentAfter = host.residentKiB();
    // The figures are in KiB, so the allowed growth is 10 MiB.
    EXPECT_LT(residentAfter - residentBefore, 10 * 1024)
        << residentBefore << " KiB before, " << residentAfter << " KiB after";
    for (const Nembra::NetworkErrorRecord& e : errors.errors)
        EXPECT_NE(e.port, info.port) << "the good client's connection stayed up: " << e.code;
}

// A host whose descriptors run out under a flood of idle connections still takes a new
// client: its table stays within the descriptor limit, and what it cannot take it closes.
TEST_F(TwoProcessTest, AHostShortOfDescriptorsStillTakesANewClient) {
    constexpr int kHostDescriptors = 256;
    // Twice the host's limit, so it cannot hold all of these connections at once, whatever else it
    // has open.
    constexpr int kFlood = 2 * kHostDescriptors;
    rlimit own{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
    // The flood's own sockets count against this program's limit: 512 and 256 to spare make 768.
    // The soft limit is raised just when it is lower, up to the hard limit, which needs no
    // privilege.
    ASSERT_GE(own.rlim_max, rlim_t(kFlood + 256)) << "this test needs descriptors for its flood";
    if (own.rlim_cur < rlim_t(kFlood + 256)) {
        own.rlim_cur = own.rlim_max;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
    }
    HostProcess host("TestHost/nofile", {"--nofile", std::to_string(kHostDescriptors)});
    // Done step by step instead of through connectHost, which would subscribe before the flood;
    // here the subscription has to come after it.
    ASSERT_TRUE(host.waitReady(20s));
    std::chrono::milliseconds took;
    uint32 server = discover("TestHost/nofile", took);
    ASSERT_NE(server, 0u);
    Nembra::ServerInfo info{};
    info.size = sizeof info;
    ASSERT_EQ(network->getServerInfo(info, server), Nembra::kResultOk);

    std::vector<int> flood;
    for (int i = 0; i < kFlood; i++) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        // From eight addresses of the loopback range, within what one address may hold.
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl(0x7F000002 + uint32(i % 8));
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source), 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(info.port);
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The system completes the handshake by itself, so success here does not show that the
        // host has accepted the connection.
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target), 0);
        flood.push_back(fd);
    }
    // Served while the flood is still there: before the host closes its connections for not
    // saying hello (5 s).
    network->setSubscription(clientId, server, 0, true, false);
    std::size_t from = client.packets.size();
    send(server, "subscribe");
    // 4 s instead of the usual 20 s: a later answer could be owed to the host having dropped the
    // idle connections by then.
    EXPECT_EQ(awaitText("subscribed", from, 4s), "subscribed");
    EXPECT_TRUE(host.isRunning());
    for (int fd : flood)
        close(fd);
}

}  // namespace
