// The network manager inside one test program: the in-process route, and two managers
// that find each other and talk over loopback as two programs would.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "manager.h"
#include "parts.h"
#include "manager_fixtures.h"
#include "nembra_test_support.h"
#include "services.h"
#include "wire.h"

using namespace Nembra;
using namespace Nembra::Test;
using namespace std::chrono_literals;

namespace {

// Asks with a time-out of 0, so the answer is how things stand at this moment and no test can hang
// here. An error from poll (-1) counts as not readable.
bool isReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

//------------------------------------------------------------------------------------------
// One program
//------------------------------------------------------------------------------------------

class InProcessTest : public ::testing::Test {
protected:
    // The manager's initializer reads space, so space must stay declared before it.
    TestSpace space = makeTestSpace();
    NetworkManager manager{settingsOf(space)};
    PacketLog server, client;
    uint32 serverId = 0, clientId = 0;

    // Nothing here starts the manager: the route between handlers of one program works without it,
    // and a test that needs start calls it itself. Servers and clients are addressed through the
    // same receiver field, which is why their ids must differ.
    void SetUp() override {
        ServiceRecord record = makeServiceRecord("Tessaly/3.0.0.0 (Demo Mode)");
        ASSERT_EQ(manager.publish(&serverId, &server, &record, 0), kResultOk);
        ASSERT_EQ(manager.registerPacketHandler(&clientId, &client), kResultOk);
        ASSERT_NE(serverId, clientId);
    }
};

TEST_F(InProcessTest, PacketsArriveInPollNotInSendAndInOrder) {
    manager.setTime(1000);  // handlers that take no time: one slice
    for (int i = 0; i < 100; i++) {
        std::vector<uint8> packet = valuePacket(clientId, serverId, float(i));
        ASSERT_EQ(manager.sendPacket(asHeader(packet), 0), kResultOk);
    }
    // Sending may only queue. If sendPacket called the handler itself, the log would already hold
    // packets here. The descriptor is what an event loop would wait on: readable while events are
    // queued, quiet again once poll has taken them.
    EXPECT_TRUE(server.packets.empty());
    EXPECT_TRUE(isReadable(manager.getPollDescriptor()));
    // poll returns the number of events it handed out. With the clock standing still the time of a
    // slice is never used up, so all 100 come in one call.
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
    // The first poll hands the client's packet to the server, whose answer is queued. The second
    // hands that answer to the client, which queues another packet, and the third hands this one
    // to the server. That makes two packets for the server and one for the client, with another
    // answer still waiting.
    EXPECT_EQ(manager.poll(), 1);
    EXPECT_EQ(manager.poll(), 1);
    EXPECT_EQ(manager.poll(), 1);
    EXPECT_EQ(server.packets.size(), 2u);
    EXPECT_EQ(client.packets.size(), 1u);
}

TEST_F(InProcessTest, APollStopsOnceItsHandlersTookTheTimeOfASliceAndTheRestFollowsInOrder) {
    // A poll goes on until its handlers have used this much time and a minimum of events or bytes
    // has been handed out, whichever comes later. The expected counts below are derived from both
    // constants.
    const int64 k = kPollSliceMilliseconds;
    // The table holds for a limited range of this minimum. The second case needs 100 - least + 1
    // packets to fit in one minimum, so least must be 51 or more. The third stops at packet 81, so
    // least may be 81 at most. The fourth needs k no larger than least, and k + least no larger
    // than 100 so that a third poll is left.
    const int32 least = int32(kPollSliceMinimumEvents);
    // A packet that the server sends back to itself while it handles the first one is queued
    // behind all the others: the polls hand it out last.
    const struct {
        const char* name;
        int packets;
        // Gets the zero-based number of the packet in handling order. The late packet is counted
        // too: it is number 200 in the last two cases and so costs 1 ms in the last one.
        std::function<int64(int)> cost;  // the milliseconds the server takes for packet i
        // The counts add up to packets + 1 because of the late packet. In the third case packet 80
        // uses up the slice at once: 81 events are out, and 119 others plus the late one make 120.
        // In the last, 100 free packets and k packets of 1 ms fill the first slice; the second
        // ends at the minimum, as k ms have passed by then.
        std::vector<int32> perPoll;      // packets each poll hands out
    } cases[] = {
        {"handlers that take no time", 300, [](int) { return int64(0); }, {300, 1}},
        {"the first events of a slice, whatever they take", 100, [&](int) { return k; }, {least, 100 - least + 1}},
        {"one costly packet among cheap ones", 200, [&](int i) { return i == 80 ? 10 * k : int64(0); }, {81, 120}},
        {"time spent bit by bit", 200, [&](int i) { return i >= 100 ? int64(1) : int64(0); },
         {100 + int32(k), least, 200 - 100 - int32(k) - least + 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager.setTime(1000);
        server.packets.clear();
        // Starts at 0 for each case, as cost is asked by position within the case.
        int handled = 0;
        server.onEach = [&](const PacketHeader*) {
            // The increment happens after the number is passed on: the first packet asks for
            // cost(0), and handled is 1 by the time the check below decides whether to send the
            // late packet.
            const int64 cost = c.cost(handled++);
            if (cost > 0)
                manager.advanceTime(cost);
            if (handled == 1) {
                // The value -1 occurs nowhere else in the run, so the last packet in the log can
                // be told from the numbered ones. If a poll put its rest back behind newer events,
                // this packet would overtake them.
                std::vector<uint8> late = valuePacket(clientId, serverId, -1.0f);
                manager.sendPacket(asHeader(late), 0);
            }
        };
        for (int i = 0; i < c.packets; i++) {
            std::vector<uint8> packet = valuePacket(clientId, serverId, float(i));
            ASSERT_EQ(manager.sendPacket(asHeader(packet), 0), kResultOk);
        }
        // The loop polls when the descriptor says so, as a program's event loop would. A poll that
        // left events behind without a wake-up would end it too early and the counts would fall
        // short. The limit of 10 ends it should the descriptor stay readable for good.
        std::vector<int32> perPoll;
        // The rest of a slice wakes the caller again.
        while (isReadable(manager.getPollDescriptor()) && perPoll.size() < 10)
            perPoll.push_back(manager.poll());
        EXPECT_EQ(perPoll, c.perPoll);
        ASSERT_EQ(server.packets.size(), std::size_t(c.packets + 1));
        for (int i = 0; i < c.packets; i++)
            EXPECT_EQ(valueOf(server.packets[std::size_t(i)]), float(i));
        EXPECT_EQ(valueOf(server.packets.back()), -1.0f);
    }
    manager.useSystemClock();
}

TEST_F(InProcessTest, LargePacketsThatTakeTheTimeOfASliceComeOneAPoll) {
    manager.setTime(1000);
    // Each packet uses up the time of a whole slice, so the minimum alone decides how many more a
    // poll hands out.
    server.onEach = [&](const PacketHeader*) { manager.advanceTime(kPollSliceMilliseconds); };
    // One payload of this size meets the minimum in bytes, so a poll may stop after a single
    // packet although the minimum number of events is far from reached.
    std::vector<uint8> payload(kPollSliceMinimumBytes);
    for (uint8 i = 0; i < 5; i++) {
        // Numbers the packets by their first byte. The same buffer serves all five sends, which
        // works because sendPacket copies the payload.
        payload[0] = i;
        std::vector<uint8> record = makeRecord(kMJ, clientId, serverId);
        setPayload(record, payload);
        ASSERT_EQ(manager.sendPacket(asHeader(record), 0), kResultOk);
    }
    std::vector<int32> perPoll;
    while (isReadable(manager.getPollDescriptor()) && perPoll.size() < 10)
        perPoll.push_back(manager.poll());
    EXPECT_EQ(perPoll, (std::vector<int32>{1, 1, 1, 1, 1}));
    ASSERT_EQ(server.packets.size(), 5u);
    for (uint8 i = 0; i < 5; i++)
        EXPECT_EQ(server.packets[i].payload.at(0), i);
    manager.useSystemClock();
}

TEST_F(InProcessTest, ARestOfASliceIsNotQueuedAgainOnceAHandlerResetTheManager) {
    // The manual clock stands at 1000 and these handlers take no time, so without the reset one
    // poll would hand out all 100 packets.
    manager.setTime(1000);
    int handled = 0;
    server.onEach = [&](const PacketHeader*) {
        // The reset comes at the first event after which a slice may end, while poll still has 100
        // minus that minimum in hand. Putting this rest back into the queue would bring packets
        // from before the reset to life again.
        if (++handled == int(kPollSliceMinimumEvents))
            manager.reset();  // back on the system clock: the slice's time is up
    };
    for (int i = 0; i < 100; i++) {
        std::vector<uint8> packet = valuePacket(clientId, serverId, float(i));
        ASSERT_EQ(manager.sendPacket(asHeader(packet), 0), kResultOk);
    }
    // The events handed out before the reset still count in the result.
    EXPECT_EQ(manager.poll(), int32(kPollSliceMinimumEvents));
    EXPECT_EQ(manager.getQueuedEventCount(), 0u) << "what was queued before the reset is gone";
    EXPECT_FALSE(isReadable(manager.getPollDescriptor()));
}

TEST_F(InProcessTest, PayloadIsCopiedAtSend) {
    std::vector<uint8> payload(100000);
    for (std::size_t i = 0; i < payload.size(); i++)
        payload[i] = uint8(i * 7);
    // Kept apart because payload is overwritten between send and poll. A manager that had kept the
    // sender's pointer would deliver zeros, and the comparison with this copy would show it.
    std::vector<uint8> expected = payload;
    // Both codes carry a payload outside the record. The buffer is restored from the copy at the
    // end of each round, so the second code starts from the same bytes.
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
    // A packet that would be accepted as it stands. Each case changes one field in a copy of its
    // own, so a refusal can be traced to that field.
    std::vector<uint8> packet = valuePacket(clientId, serverId, 0.5f);
    PacketHeader* header = reinterpret_cast<PacketHeader*>(packet.data());

    struct Case {
        const char* what;
        // The two results differ in meaning: a record that is wrong in itself, or whose sender is
        // not registered here, gives kInvalidArgument, while a sound record that nobody receives
        // gives kResultFalse.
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
    // A message names its payload by a length and an address in the record. Here the length is set
    // without an address being given, and sendPacket has to refuse it rather than read from there.
    std::vector<uint8> message = makeRecord(kMJ, clientId, serverId);
    uint32 length = 10;
    std::memcpy(message.data() + kPayloadLengthOffset, &length, 4);
    EXPECT_EQ(manager.sendPacket(asHeader(message), 0), kInvalidArgument) << "length without data";
    // Now the address is real and the length alone is at fault. Just 152 bytes lie behind the
    // address, so the length has to be checked before anything is copied.
    length = kMaxPacketBytes;
    std::memcpy(message.data() + kPayloadLengthOffset, &length, 4);
    uint64 address = uint64(uintptr_t(packet.data()));
    std::memcpy(message.data() + kPayloadAddressOffset, &address, 8);
    EXPECT_EQ(manager.sendPacket(asHeader(message), 0), kInvalidArgument) << "too large";
    EXPECT_EQ(manager.sendPacket(nullptr, 0), kInvalidArgument);

    // A refused or dropped packet must leave nothing in the queue, not even an event that poll
    // would count.
    EXPECT_EQ(manager.poll(), 0);
    EXPECT_TRUE(server.packets.empty());
    (void)header;
}

TEST_F(InProcessTest, NoPacketsAfterUnregistering) {
    std::vector<uint8> packet = valuePacket(serverId, clientId, 0.5f);
    // The packet is queued while the client is still registered. Unregistering has to take effect
    // on events already waiting, as the handler may be destroyed right afterwards.
    ASSERT_EQ(manager.sendPacket(asHeader(packet), 0), kResultOk);
    EXPECT_EQ(manager.unregisterPacketHandler(&client), kResultOk);
    EXPECT_EQ(manager.poll(), 0);
    EXPECT_TRUE(client.packets.empty());
    // The receiver's id is now like one that never existed: the record is sound, so the answer is
    // kResultFalse and not kInvalidArgument.
    EXPECT_EQ(manager.sendPacket(asHeader(packet), 0), kResultFalse);
    EXPECT_EQ(manager.unregisterPacketHandler(&client), kResultFalse);
    // The server keeps its id until it is unpublished.
    EXPECT_EQ(manager.unregisterPacketHandler(&server), kInvalidArgument);
    EXPECT_EQ(manager.unpublish(&server), kResultOk);
}

TEST_F(InProcessTest, OwnServersAreListedInThisProgramsContext) {
    ServerLog listener;
    // The tests that look at the log's infos give it the manager whose servers it hears of.
    listener.manager = &manager;
    manager.addServerListener(&listener);
    // Discovery needs a started manager: before start it answers kNotInitialized, and the same
    // call succeeds afterwards.
    EXPECT_EQ(manager.startDiscovery(0), kNotInitialized);
    ASSERT_EQ(manager.start(0, 0, 1), kResultOk);
    ASSERT_EQ(manager.startDiscovery(0), kResultOk);
    // Listeners are told from within poll. The server was published with flags 0 before the
    // listener, the start and the discovery, and is still reported, so the order of these calls
    // does not hide it.
    manager.poll();
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].kind, 'a');
    EXPECT_EQ(listener.events[0].id, serverId);
    EXPECT_EQ(listener.events[0].name, "Tessaly/3.0.0.0 (Demo Mode)");
    EXPECT_EQ(listener.events[0].category, "DAW");
    ASSERT_EQ(listener.infos.size(), 1u);
    EXPECT_EQ(listener.infos[0].context, kContextThisProgram);
    EXPECT_STREQ(listener.infos[0].hostAddress, "127.0.0.1");
    // The server has no port of its own; its entry carries the one the manager listens on.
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
    // The caller states the size of its structure before asking. With a proper size, a server that
    // is gone gives kResultFalse; a size of 10 is refused as an invalid argument.
    info.size = sizeof info;
    EXPECT_EQ(manager.getServerInfo(info, serverId), kResultFalse);
    info.size = 10;
    EXPECT_EQ(manager.getServerInfo(info, clientId), kInvalidArgument);
    // Both logs are locals that end before the fixture's manager, so they are taken off its list
    // first.
    manager.removeServerListener(&listener);
    manager.removeServerListener(&late);
}

TEST(NembraPublish, ChecksTheServiceRecord) {
    NetworkManager manager{settingsOf(makeTestSpace())};
    PacketLog server;
    uint32 id = 0;
    // A name of 300 characters is over the limit. Each refused record differs from the good one in
    // a single respect: name length, text encoding or size.
    std::string longName(300, 'x');
    ServiceRecord tooLong = makeServiceRecord(longName.c_str());
    EXPECT_EQ(manager.publish(&id, &server, &tooLong, 1), kInvalidArgument);
    // 0xC3 opens a two-byte UTF-8 character, and here the string ends before the second byte.
    ServiceRecord badText = makeServiceRecord("Tessaly/\xC3");
    EXPECT_EQ(manager.publish(&id, &server, &badText, 1), kInvalidArgument);
    ServiceRecord small = makeServiceRecord("Tessaly/3");
    small.size = 40;
    EXPECT_EQ(manager.publish(&id, &server, &small, 1), kInvalidArgument);
    ServiceRecord good = makeServiceRecord("Tessaly/3");
    // Succeeds with the same handler that was refused three times, which shows that a failed
    // publish leaves no half-made registration behind.
    EXPECT_EQ(manager.publish(&id, &server, &good, 1), kResultOk);
    EXPECT_EQ(manager.publish(&id, &server, &good, 1), kInvalidArgument) << "twice";
    // A handler not yet in use, so that the next refusals come from the flags and not from the
    // rule against publishing one twice. A server is either for this program or announced; asking
    // for both is refused.
    PacketLog other;
    EXPECT_EQ(manager.publish(&id, &other, &good, kPublishThisProgram | kPublishAnnounce), kInvalidArgument);
    EXPECT_EQ(manager.publish(&id, &other, &good, 2), kInvalidArgument) << "an unknown flag";
    EXPECT_EQ(manager.publish(&id, &other, &good, kPublishAnnounce), kResultOk);
}

// The addresses of this process's sockets that are bound beyond the loopback network.
std::vector<std::string> boundBeyondLoopback() {
    std::vector<std::string> found;
    DIR* directory = opendir("/proc/self/fd");
    // The callers compare the result with an empty list. Returning a line of text makes them fail
    // when nothing could be looked at, where an empty list would pass.
    if (!directory)
        return {"/proc/self/fd unreadable"};
    while (dirent* entry = readdir(directory)) {
        // atoi turns "." and ".." into 0, which would look up descriptor 0 under a wrong name; the
        // test for a leading dot skips them. getsockname fails for descriptors that are not
        // sockets, the open directory's own among them, and these are passed over too.
        int fd = std::atoi(entry->d_name);
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (entry->d_name[0] == '.' || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            continue;
        // Counts whatever its address is, even the IPv6 loopback.
        if (address.ss_family == AF_INET6) {
            found.push_back("an IPv6 socket");
        } else if (address.ss_family == AF_INET) {
            const auto& in = reinterpret_cast<const sockaddr_in&>(address);
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
            if ((ntohl(in.sin_addr.s_addr) >> 24) != 127)
                found.push_back(text);
        }
    }
    closedir(directory);
    return found;
}

// The program's callers pass fixed values: the host list setOption(2) before discovery, the
// demo host publish(..., 1). In either order neither widens where the manager binds, nor
// announces the demo to other programs; the program's own discovery lists it.
TEST(NembraLocalOnly, TheCallersFixedArgumentsKeepEverythingInThisProgram) {
    // Each round has a space and a manager of its own, so nothing the first order of calls set can
    // help or hide the second.
    for (bool optionFirst : {true, false}) {
        SCOPED_TRACE(optionFirst ? "option before start" : "option after start");
        TestSpace space = makeTestSpace();
        // What another program on this computer hears on the discovery port.
        Descriptor ear(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        // The manager binds the same discovery port later, so the port must be shareable. Both
        // options have to be set before bind, as they have no effect on a bind already made.
        int one = 1;
        setsockopt(ear.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        setsockopt(ear.get(), SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
        sockaddr_in port{};
        port.sin_family = AF_INET;
        port.sin_port = htons(space.port);
        port.sin_addr.s_addr = htonl(0x7FFFFFFF);
        ASSERT_EQ(bind(ear.get(), reinterpret_cast<sockaddr*>(&port), sizeof port), 0);

        NetworkManager manager{settingsOf(space)};
        if (optionFirst)
            manager.setOption(2);
        ASSERT_EQ(manager.start(0, 0, 1), kResultOk);
        if (!optionFirst)
            manager.setOption(2);
        PacketLog demo;
        uint32 demoId = 0;
        ServiceRecord record = makeServiceRecord("Tessaly/3.0.0.0 (Demo Mode)");
        ASSERT_EQ(manager.publish(&demoId, &demo, &record, 1), kResultOk);
        ServerLog servers;
        servers.manager = &manager;
        manager.addServerListener(&servers);
        ASSERT_EQ(manager.startDiscovery(0), kResultOk);
        // Set once more while discovery is running, so the option is tried before and after every
        // step that opens sockets.
        manager.setOption(2);
        manager.poll();
        ASSERT_EQ(servers.events.size(), 1u);
        EXPECT_EQ(servers.events[0].id, demoId);
        EXPECT_EQ(servers.infos[0].context, kContextThisProgram);

        // Another program asks every server to announce itself; rescan announces the own
        // servers and asks too. Datagrams on loopback arrive as they are sent.
        Wire::Datagram query;
        query.kind = Wire::DatagramKind::kQuery;
        // A number made up for the other program, so that the query comes from an instance of its
        // own.
        query.instance = 0x5EED;
        query.space = space.name;
        std::vector<uint8> bytes = Wire::encodeDatagram(query);
        // Handed straight to the manager, so the ear does not hear this query. What it would hear
        // is an announcement given in answer.
        manager.feedDatagram(bytes.data(), bytes.size());
        manager.rescan(1);
        int queries = 0, others = 0;
        // One byte more than the largest datagram: recv cuts off what does not fit, and a datagram
        // that is too long would otherwise pass for one of the greatest allowed size.
        uint8 datagram[Wire::kMaxDatagramSize + 1];
        // The ear does not block, so recv returns -1 once everything that has arrived is read, and
        // the loop ends.
        for (ssize_t n; (n = recv(ear.get(), datagram, sizeof datagram, 0)) > 0;) {
            Wire::Datagram heard;
            ASSERT_TRUE(Wire::decodeDatagram(datagram, std::size_t(n), heard));
            (heard.kind == Wire::DatagramKind::kQuery ? queries : others)++;
        }
        EXPECT_EQ(queries, 2) << "startDiscovery's and rescan's";
        EXPECT_EQ(others, 0) << "the demo was announced";
        // The ear is one of this process's sockets as well, and is not listed because its address
        // begins with 127.
        EXPECT_EQ(boundBeyondLoopback(), std::vector<std::string>{});

        // The local network is a setting of its own that no such value reaches.
        for (int32 value : {1, 2, int32(kPublishAnnounce), -1})
            EXPECT_EQ(manager.setNetworkScope(value), kInvalidArgument) << value;
        // The refused values must have left the scope as it was, and naming the present scope is
        // accepted without binding anything new.
        EXPECT_EQ(manager.setNetworkScope(kScopeThisMachine), kResultOk);
        EXPECT_EQ(boundBeyondLoopback(), std::vector<std::string>{});
        manager.removeServerListener(&servers);
    }
}

//------------------------------------------------------------------------------------------
// Frames handed to a connection without a socket
//------------------------------------------------------------------------------------------

using FrameTest = FedConnectionTest;

TEST_F(FrameTest, SenderIsStampedFromTheConnection) {
    // Both peers call their end 7, a number each chose for itself. The manager has to give each
    // end an id of its own, or the server could not tell the two apart or answer the right one.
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
    // A server asks this about a sender when it takes it as a subscriber. The stamped id passes
    // for a client although it lives in another program.
    EXPECT_TRUE(manager.isLocalClient(senderA));

    // The server answers the stamped id; the frame leaves on the sender's connection.
    std::vector<uint8> answer = valuePacket(serverId, senderA, 1.0f);
    EXPECT_EQ(manager.sendPacket(asHeader(answer), 0), kResultOk);
    // Once the connection is gone, so is its end.
    ASSERT_EQ(feed(a, {1, 2, 3, 4, 5, 6, 7, 8}), 0u);
    // The eight bytes just fed read as a frame length of 0x04030201, over 64 MiB, and closed the
    // connection. The answer is the same record that was accepted a moment ago; what changed is
    // that its receiver no longer exists.
    EXPECT_EQ(manager.sendPacket(asHeader(answer), 0), kResultFalse);
    EXPECT_FALSE(manager.isLocalClient(senderA));
}

TEST_F(FrameTest, ForgedAndMisaddressedPacketsAreDroppedWithoutClosing) {
    uint32 connection = feed(0, greeting());
    PacketLog client;
    uint32 clientId = 0;
    manager.registerPacketHandler(&clientId, &client);
    // Each of these is well formed, so the connection stays and just the packet is dropped. A
    // sender has to be an end attached on this very connection, and a receiver a server that is
    // announced to others. The ids 999 and 0 belong to nobody.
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
    // One for each of the five frames: a drop raises no error for the listener, but it is counted.
    EXPECT_EQ(manager.getStatistics().droppedPackets, 5u);

    // A server published for this program only is not reachable from outside.
    for (int32 flags : {0, int32(kPublishThisProgram)}) {
        PacketLog hidden;
        uint32 hiddenId = 0;
        ServiceRecord record = makeServiceRecord("Hidden/1");
        ASSERT_EQ(manager.publish(&hiddenId, &hidden, &record, flags), kResultOk);
        // The id is real and the sender is attached, so it is the publish flags that keep this
        // packet out.
        feed(connection, packetFrame(valuePacket(7, hiddenId, 0.5f)));
        manager.poll();
        EXPECT_TRUE(hidden.packets.empty()) << flags;
        // The log ends with each round, so the server has to be withdrawn before that.
        manager.unpublish(&hidden);
    }
}

TEST_F(FrameTest, MalformedFramesCloseTheirConnectionOnly) {
    std::vector<uint8> vp = valuePacket(7, serverId, 0.5f);
    // Overwrites the size field, the second four bytes of the record, and leaves the number of
    // bytes sent unchanged. The record then contradicts its own frame.
    auto withSize = [&](uint32 size) {
        std::vector<uint8> r = vp;
        std::memcpy(r.data() + 4, &size, 4);
        return r;
    };
    // The record claims a payload of 5 bytes. The cases below send 3 and 6 behind it, so it is
    // tried from both sides.
    std::vector<uint8> message = makeRecord(kMJ, 7, serverId);
    uint32 claimed = 5;
    std::memcpy(message.data() + kPayloadLengthOffset, &claimed, 4);

    // A frame's length counts the 4 bytes of its type. A length of 2 therefore cannot even hold
    // the type, and 16 MiB + 5 means a body of 16 MiB + 1, a single byte too many.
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
    // Opened before the bad connections and used after them, to show that closing one leaves its
    // neighbours alone.
    uint32 good = feed(0, greeting());
    for (const Case& c : cases) {
        errors.errors.clear();
        // Feeding connection 0 opens a new one. With no bytes it stays open and ungreeted, which
        // is the state the hello cases need.
        uint32 connection = c.afterGreeting ? feed(0, greeting()) : feed(0, {});
        ASSERT_NE(connection, 0u) << c.what;
        EXPECT_EQ(feed(connection, c.bytes), 0u) << c.what;
        manager.poll();
        // Exactly one error for each connection: a bad frame must neither pass silently nor be
        // reported twice. The list is cleared at the start of every round for this count.
        ASSERT_EQ(errors.count(kErrorConnectionLost), 1) << c.what;
        EXPECT_STREQ(errors.errors[0].address, "127.0.0.1") << c.what;
    }
    EXPECT_TRUE(server.packets.empty());
    // The well-behaved connection was not touched.
    ASSERT_EQ(feed(good, packetFrame(vp)), good);
    // The counterpart to the two payload cases: 3 bytes claimed and 3 sent are delivered.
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
        // Pieces of 1 to 13 bytes, here 1, 2, 4, 8, 3, 6, 12 and so on. The cuts fall at shifting
        // places in the hello, the attachment, the frame prefixes and the records, so the reader
        // has to carry on from any of them.
        std::size_t n = std::min<std::size_t>(1 + at % 13, stream.size() - at);
        ASSERT_EQ(manager.feedIncoming(connection, stream.data() + at, n), connection);
        at += n;
    }
    manager.poll();
    ASSERT_EQ(server.packets.size(), 20u);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(valueOf(server.packets[i]), float(i));
}

TEST_F(FrameTest, FramesOfCodesWithoutAFixedSizeArePassedOver) {
    // 'RL' and 'BD' have no record size of their own; 'QQ' is no code at all. Each frame
    // says how long it is: the connection skips it and goes on.
    auto record = [&](uint32 code, std::size_t size) {
        // The size must be 16 or more, as the header is copied to its start.
        std::vector<uint8> r(size);
        PacketHeader header{code, uint32(size), 7, serverId};
        std::memcpy(r.data(), &header, sizeof header);
        return r;
    };
    // On the wire these codes are skipped, whereas sendPacket refuses an unknown one from its own
    // program, and a known code with a wrong size closes the connection. The sizes run from a bare
    // header to a record with 5000 bytes behind it.
    const std::vector<uint8> frames[] = {
        packetFrame(record(packetCode('R', 'L'), 16)),
        packetFrame(record(packetCode('R', 'L'), 300), std::vector<uint8>(5000, 0xAB)),
        packetFrame(record(packetCode('B', 'D'), 64)),
        packetFrame(record(packetCode('Q', 'Q'), 16)),
        packetFrame(record(0, 40)),
    };
    uint32 connection = feed(0, greeting());
    std::vector<uint8> stream;
    for (const auto& frame : frames) {
        stream.insert(stream.end(), frame.begin(), frame.end());
        // A value follows every skipped frame. If the reader skipped a byte too few or too many,
        // it would take the middle of something for the next frame, and this packet would not
        // arrive.
        std::vector<uint8> value = packetFrame(valuePacket(7, serverId, float(stream.size())));
        stream.insert(stream.end(), value.begin(), value.end());
    }
    // Whole, then in small pieces on a second connection.
    ASSERT_EQ(feed(connection, stream), connection);
    // Pieces of 97 bytes are shorter than a value frame of 160, so both kinds of frame are cut,
    // and skipping the 5000 bytes spreads over many feeds.
    uint32 second = feed(0, greeting());
    for (std::size_t at = 0; at < stream.size(); at += 97)
        ASSERT_EQ(
            manager.feedIncoming(second, stream.data() + at, std::min<std::size_t>(97, stream.size() - at)),
            second);
    manager.poll();
    EXPECT_TRUE(errors.errors.empty());
    // Five values on each of two connections make 10 packets, and the same number of frames was
    // passed over.
    ASSERT_EQ(server.packets.size(), 2 * std::size(frames));
    for (std::size_t i = 0; i < server.packets.size(); i++)
        EXPECT_EQ(server.packets[i].header.code, kVP) << i;
    EXPECT_EQ(manager.getStatistics().skippedFrames, 2 * std::size(frames));
    EXPECT_EQ(manager.getStatistics().malformedFrames, 0u);
}

//------------------------------------------------------------------------------------------
// Two managers over loopback
//------------------------------------------------------------------------------------------

class TwoManagersTest : public ::testing::Test {
protected:
    TestSpace space = makeTestSpace();
    // Held by pointer so that a test can destroy the host halfway and leave the remote facing a
    // program that has ended.
    std::unique_ptr<NetworkManager> host = std::make_unique<NetworkManager>(settingsOf(space));
    NetworkManager remote{settingsOf(space)};
    PacketLog server, client;
    ServerLog servers;
    ErrorLog errors;
    uint32 serverId = 0, clientId = 0;

    void SetUp() override {
        // The remote's time-outs run on its manual clock; the host announces on the system's.
        remote.setTime(1000000);
        ASSERT_EQ(host->start(0, 0, 1), kResultOk);
        ASSERT_EQ(remote.start(0, 0, 1), kResultOk);
        // The category and the flags 0x10 are there to be found again in what the remote learns of
        // the server.
        ServiceRecord record = makeServiceRecord("Tessaly/3.1", "DAW", 0x10);
        // Without this flag the server would stay inside the host's own program and the remote
        // would not hear of it.
        ASSERT_EQ(host->publish(&serverId, &server, &record, kPublishAnnounce), kResultOk);
        ASSERT_EQ(remote.registerPacketHandler(&clientId, &client), kResultOk);
        servers.manager = &remote;
        remote.addServerListener(&servers);
        remote.addErrorListener(&errors);
        ASSERT_EQ(remote.startDiscovery(0), kResultOk);
    }
    // Polls both managers in turn until the condition holds and returns false when the time is up,
    // so callers assert the result. The time-out is real time, whatever the remote's manual clock
    // says.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
        return pollUntil({host.get(), &remote}, done, timeout);
    }
};

TEST_F(TwoManagersTest, FindsTheServerAndExchangesPackets) {
    ASSERT_TRUE(until([&] { return servers.find("Tessaly/3.1") != 0; }));
    // The remote's own number for the host's server. Packets are sent to the alias here and arrive
    // at the host with serverId as their receiver.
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
    // The id the host gave to the remote's client. It has to be the same for all 500 packets,
    // since the server keeps its subscribers by it and answers to it.
    uint32 stamped = server.packets[0].header.sender;
    EXPECT_TRUE(host->isLocalClient(stamped));
    for (int i = 0; i < 500; i++) {
        ASSERT_EQ(valueOf(server.packets[i]), float(i));
        ASSERT_EQ(server.packets[i].header.sender, stamped);
        ASSERT_EQ(server.packets[i].header.receiver, serverId);
    }

    // 3 MiB travel through the socket in many pieces. The shift by 9 changes the pattern from one
    // 512-byte block to the next: byte 0 is 0 and byte 512 is 1, so a block that was lost, doubled
    // or misplaced shows in the comparison.
    std::vector<uint8> payload(3u << 20);
    for (std::size_t i = 0; i < payload.size(); i++)
        payload[i] = uint8(i ^ (i >> 9));
    std::vector<uint8> message = makeRecord(kMJ, serverId, stamped);
    setPayload(message, payload);
    ASSERT_EQ(host->sendPacket(asHeader(message), 0), kResultOk);
    ASSERT_TRUE(until([&] { return client.packets.size() == 1; }));
    // Both ids are translated on the way back: the client sees the alias it wrote to as the sender
    // and its own id as the receiver.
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
    // The new name reaches others with the next announcement, and rescan sends that one right
    // away. The remote must report a change of the server it knows, under the same alias, and not
    // a new server.
    host->setLocalName("renamed-host");
    host->rescan(1);
    ASSERT_TRUE(until([&] { return servers.count('c', alias) == 1; }));
    ServerInfo info{};
    info.size = sizeof info;
    ASSERT_EQ(remote.getServerInfo(info, alias), kResultOk);
    EXPECT_STREQ(info.hostName, "renamed-host");

    // Goodbye: at once.
    uint32 otherAlias = servers.find("Other/1");
    // The remote's clock stands still, so its time-out cannot remove the server; the goodbye alone
    // can.
    auto before = std::chrono::steady_clock::now();
    host->unpublish(&second);
    ASSERT_TRUE(until([&] { return servers.count('u', otherAlias) == 1; }));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);

    // Silence: the connection loss is reported at once, and the server is gone 3 s after
    // its last announcement.
    remote.setSubscription(clientId, alias, 0, true, false);
    std::vector<uint8> packet = valuePacket(clientId, alias, 0.5f);
    remote.sendPacket(asHeader(packet), 0);
    // The packet has to arrive before the host goes, or there would be no connection whose loss
    // could be reported.
    ASSERT_TRUE(until([&] { return server.packets.size() == 1; }));
    host.reset();
    ASSERT_TRUE(until([&] { return errors.count(kErrorConnectionLost) == 1; }));
    EXPECT_EQ(errors.errors[0].port, servers.infos[0].port);
    EXPECT_EQ(errors.errors[0].local, 1u);
    // A lost connection does not remove the server. Its entry lasts until its announcements have
    // been missing for the whole time-out, which the remote's manual clock has not reached yet.
    EXPECT_EQ(servers.count('u', alias), 0);
    remote.advanceTime(NetworkManager::kServerTimeout);
    remote.poll();
    EXPECT_EQ(servers.count('u', alias), 1);
    // The alias went with the server, so the same packet that was accepted before now has no
    // receiver.
    EXPECT_EQ(remote.sendPacket(asHeader(packet), 0), kResultFalse);
}

TEST_F(TwoManagersTest, ALostConnectionIsOpenedAgainByTheNextPacket) {
    ASSERT_TRUE(until([&] { return servers.find("Tessaly/3.1") != 0; }));
    uint32 alias = servers.find("Tessaly/3.1");
    std::vector<uint8> packet = valuePacket(clientId, alias, 0.5f);
    remote.sendPacket(asHeader(packet), 0);
    ASSERT_TRUE(until([&] { return server.packets.size() == 1; }));

    // Two rounds, as the second one loses a connection that was itself opened again. After round 1
    // the server holds 2 packets and after round 2 it holds 3, so the sender at index round is
    // compared with the one before it.
    for (std::size_t round = 1; round <= 2; round++) {
        remote.simulateErrors();
        ASSERT_TRUE(until([&] { return errors.count(kErrorConnectionLost) == int(round); }));
        // No announcement needed: the client's next packet (its new subscription) connects.
        ASSERT_EQ(remote.sendPacket(asHeader(packet), 0), kResultOk);
        ASSERT_TRUE(until([&] { return server.packets.size() == round + 1; }));
        // The server sees a new end: the client subscribes again after a lost connection.
        EXPECT_NE(server.packets[round].header.sender, server.packets[round - 1].header.sender);
    }
    // The server stays listed throughout, which is what lets the same alias be used again without
    // a new announcement.
    EXPECT_EQ(servers.count('u', alias), 0);
    EXPECT_EQ(errors.count(kErrorConnectionRefused), 0);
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
    // The answer must be in the remote's queue before the host is destroyed, or the loss could
    // overtake it. The second wait asks for 2 events because the answer is still waiting there.
    ASSERT_TRUE(remote.waitForQueuedEvents(1, 5000)) << "the answer, read by the I/O thread";
    host.reset();
    EXPECT_TRUE(remote.waitForQueuedEvents(2, 5000)) << "and the loss of the connection";
    // A single poll hands out both: the packet that was read before the loss is delivered although
    // its connection is gone.
    remote.poll();
    ASSERT_EQ(client.packets.size(), 1u);
    EXPECT_EQ(valueOf(client.packets[0]), 0.25f);
    EXPECT_EQ(errors.count(kErrorConnectionLost), 1);
}

TEST_F(TwoManagersTest, ARefusedConnectionWaitsForTheNextAnnouncement) {
    ASSERT_TRUE(until([&] { return servers.find("Tessaly/3.1") != 0; }));
    uint32 alias = servers.find("Tessaly/3.1");
    // The host stops: its port refuses connections.
    host->stop();
    std::vector<uint8> packet = valuePacket(clientId, alias, 0.5f);
    // Accepted, because whether the port answers becomes known only later, through the error
    // listener.
    EXPECT_EQ(remote.sendPacket(asHeader(packet), 0), kResultOk);
    ASSERT_TRUE(until([&] { return errors.count(kErrorConnectionRefused) == 1; }));
    EXPECT_STREQ(errors.errors[0].address, "127.0.0.1");
    EXPECT_EQ(errors.errors[0].port, servers.infos[0].port);
    // After a refusal the server is still known, but packets to it are turned away until it is
    // announced again.
    EXPECT_EQ(remote.sendPacket(asHeader(packet), 0), kResultFalse);
    EXPECT_EQ(errors.count(kErrorConnectionRefused), 1) << "nothing is retried";

    // Back on another port, announced from another socket once its old one has been silent
    // for two announcement periods: the next packet connects there.
    remote.advanceTime(2 * NetworkManager::kAnnouncePeriod);
    ASSERT_EQ(host->start(0, 0, 1), kResultOk);
    host->rescan(1);
    // Sends within the condition: each attempt before the new announcement is heard gives
    // kResultFalse and queues nothing, and the first kResultOk ends the loop. So exactly one
    // packet reaches the server, and the one from the refused attempt does not turn up later.
    ASSERT_TRUE(until([&] { return remote.sendPacket(asHeader(packet), 0) == kResultOk; }));
    ASSERT_TRUE(until([&] { return server.packets.size() == 1; }));
    EXPECT_EQ(errors.count(kErrorConnectionRefused), 1);
}

// A host that serves the local network (bound to every address, announcing to the multicast
// group) is found and reached by a program of this machine that looks on loopback only.
TEST(NembraScopes, AHostOnTheLocalNetworkIsFoundOnThisMachine) {
    TestSpace space = makeTestSpace();
    // Both use the same space. The host's scope is widened below, while the remote keeps the one
    // it was built with.
    NetworkManager host{settingsOf(space)}, remote{settingsOf(space)};
    PacketLog server, client;
    ServerLog servers;
    uint32 serverId = 0, clientId = 0;
    ASSERT_EQ(host.setNetworkScope(kScopeLocalNetwork), kResultOk);
    ASSERT_EQ(host.start(0, 0, 1), kResultOk);
    ServiceRecord record = makeServiceRecord("Tessaly/3.1");
    ASSERT_EQ(host.publish(&serverId, &server, &record, kPublishAnnounce), kResultOk);
    ASSERT_EQ(remote.start(0, 0, 1), kResultOk);
    ASSERT_EQ(remote.registerPacketHandler(&clientId, &client), kResultOk);
    servers.manager = &remote;
    remote.addServerListener(&servers);
    ASSERT_EQ(remote.startDiscovery(0), kResultOk);
    ASSERT_TRUE(pollUntil({&host, &remote}, [&] { return servers.find("Tessaly/3.1") != 0; }, 4s));
    const uint32 alias = servers.find("Tessaly/3.1");
    EXPECT_EQ(servers.infos.back().port, host.getListenPort());
    // The host is bound to every address, yet the remote lists it under loopback, the address by
    // which it can reach it.
    EXPECT_STREQ(servers.infos.back().hostAddress, "127.0.0.1");
    std::vector<uint8> packet = valuePacket(clientId, alias, 7);
    ASSERT_EQ(remote.sendPacket(asHeader(packet), 0), kResultOk);
    ASSERT_TRUE(pollUntil({&host, &remote}, [&] { return server.packets.size() == 1; }, 10s));
    EXPECT_EQ(valueOf(server.packets[0]), 7.f);
    // The logs are declared after the managers and so are destroyed before them. Taking the
    // listener off and stopping both managers first ends their use of the logs.
    remote.removeServerListener(&servers);
    remote.stop();
    host.stop();
}

TEST(NembraNamespaces, ManagersOfAnotherNamespaceDoNotHearEachOther) {
    TestSpace space = makeTestSpace();
    NetworkManager::Settings other = settingsOf(space);
    // The discovery port stays the same, so the datagrams do reach the remote and the name of the
    // space alone keeps the two apart.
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
    host.rescan(1);
    // Waits until the remote has counted a datagram it ignored. Without this, an empty list of
    // events could just mean that nothing had arrived yet.
    EXPECT_TRUE(pollUntil(
        {&host, &remote}, [&] { return remote.getStatistics().ignoredDatagrams > 0; }, 5s));
    EXPECT_TRUE(servers.events.empty());
}

// Another program's server as discovery hears of it, on the manager's manual clock.
TEST(NembraDiscovery, ServersAreGoneAfterAGoodbyeOrThreeSecondsOfSilence) {
    TestSpace space = makeTestSpace();
    NetworkManager manager{settingsOf(space)};
    ServerLog servers;
    manager.addServerListener(&servers);
    // No socket is opened, so the manager hears exactly the datagrams fed to it, and the times
    // below are exact.
    manager.listenWithoutSockets();
    manager.setTime(0);
    // Sends a datagram through the real encoding and polls at once, so its events are in the log
    // when the call returns. Port and instance are always the same: the two servers belong to one
    // program and differ by serverId.
    auto hear = [&](Wire::DatagramKind kind, uint32 serverId, const char* name) {
        Wire::Datagram datagram;
        datagram.kind = kind;
        datagram.port = 4000;
        datagram.instance = 0xABC;
        datagram.serverId = serverId;
        datagram.space = space.name;
        datagram.hostName = "studio";
        datagram.name = name;
        std::vector<uint8> bytes = Wire::encodeDatagram(datagram);
        manager.feedDatagram(bytes.data(), bytes.size());
        manager.poll();
    };
    EXPECT_EQ(manager.getNextTimerTime(), INT64_MAX) << "no server heard of";
    hear(Wire::DatagramKind::kAnnounce, 1, "Tessaly/3.1");
    // The clock stands at 0, so the time due equals the time-out itself.
    EXPECT_EQ(manager.getNextTimerTime(), NetworkManager::kServerTimeout) << "the time-out of the first";
    hear(Wire::DatagramKind::kAnnounce, 2, "Other/1");
    uint32 first = servers.find("Tessaly/3.1"), second = servers.find("Other/1");
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);

    hear(Wire::DatagramKind::kGoodbye, 2, "Other/1");
    EXPECT_EQ(servers.count('u', second), 1) << "a goodbye takes effect at once";

    // Each announcement starts the three seconds anew.
    manager.advanceTime(NetworkManager::kServerTimeout - 1);
    // With the time-out of 3000 ms: the server is announced again at 2999, is still there at 5998
    // and is gone at 5999, 3000 ms after the second announcement. Were the first one still
    // counted, it would have gone at 3000.
    hear(Wire::DatagramKind::kAnnounce, 1, "Tessaly/3.1");
    manager.advanceTime(NetworkManager::kServerTimeout - 1);
    manager.poll();
    EXPECT_EQ(servers.count('u', first), 0);
    manager.advanceTime(1);
    manager.poll();
    EXPECT_EQ(servers.count('u', first), 1);
    // The repeated announcement extended the server's time and was not reported as a new server.
    EXPECT_EQ(servers.count('a', first), 1);
    EXPECT_EQ(manager.getNextTimerTime(), INT64_MAX) << "every server gone";
    manager.removeServerListener(&servers);
}

// The library's process-wide services start afresh in every test.
class NembraProcessTest : public ::testing::Test {
protected:
    // Reset before and after: the test does not depend on what ran earlier in this process and
    // leaves no report function pointing at its locals.
    void SetUp() override { resetProcessServices(); }
    void TearDown() override { resetProcessServices(); }
};

// The report functions are plain function pointers, so the lambdas given to them can capture
// nothing and reach the test's list through this pointer. It must be set before a line is
// reported.
std::vector<std::string>* reportedLines = nullptr;

std::vector<std::pair<int32, std::string>>* leveledLines = nullptr;

// Routine lines and problems reach a leveled report function with their level; the plain one
// gets every line. Lines about closed connections are warnings.
TEST_F(NembraProcessTest, LinesReachTheReportFunctionWithTheirLevel) {
    std::vector<std::pair<int32, std::string>> lines;
    leveledLines = &lines;
    NembraSetLeveledReportFunction([](int32 level, const char* text) { leveledLines->emplace_back(level, text); });
    // A level that is not known, here 7, is passed on as a warning, while the text keeps the
    // number it was given.
    const struct {
        int32 given;
        int32 received;
    } levels[] = {{kReportInformation, kReportInformation}, {kReportWarning, kReportWarning}, {7, kReportWarning}};
    for (const auto& level : levels)
        NembraReportMessage(level.given, "level %d", int(level.given));
    ASSERT_EQ(lines.size(), std::size(levels));
    for (std::size_t i = 0; i < std::size(levels); i++) {
        EXPECT_EQ(lines[i].first, levels[i].received) << i;
        EXPECT_EQ(lines[i].second, "level " + std::to_string(levels[i].given));
    }

    lines.clear();
    NetworkManager& manager = getProcessNetworkManager();
    // The first four bytes read as a length of 0xFFFFFFFF, far beyond any frame. One call opens
    // the connection and closes it again, hence the 0.
    const uint8 garbage[64] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(manager.feedIncoming(0, garbage, sizeof garbage), 0u) << "closed for its bad frame";
    manager.poll();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kReportWarning) << lines[0].second;

    NembraSetReportFunction([](const char* text) { reportedLines->push_back(text); });
    std::vector<std::string> plain;
    reportedLines = &plain;
    NembraReportMessage(kReportInformation, "routine");
    // Just one report function is in place at a time: the line reaches the plain one, and the
    // leveled list stays at the single warning from before.
    EXPECT_EQ(plain, std::vector<std::string>{"routine"}) << "the plain function replaces the leveled one";
    EXPECT_EQ(lines.size(), 1u);
    reportedLines = nullptr;
    leveledLines = nullptr;
}

TEST_F(NembraProcessTest, LinesReachTheReportFunction) {
    std::vector<std::string> lines;
    reportedLines = &lines;
    NembraSetReportFunction([](const char* text) { reportedLines->push_back(text); });
    NembraReportMessage(0, "Client %d attached to server %d", 3, 1);
    // A null function turns reporting off; messages after it go nowhere and cause no error.
    NembraSetReportFunction(nullptr);
    NembraReportMessage(0, "not seen");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Client 3 attached to server 1");

    NembraSetReportFunction([](const char* text) { reportedLines->push_back(text); });
    // The reset also takes the report function away, so the line after it does not reach the list,
    // although the pointer to the list is still set.
    resetProcessServices();
    NembraReportMessage(0, "not seen after a reset");
    EXPECT_EQ(lines.size(), 1u);
    reportedLines = nullptr;
}

TEST_F(NembraProcessTest, AResetLeavesNothingOfThePreviousUse) {
    // The pointer is used on both sides of the reset: the process keeps one manager, and a reset
    // empties it instead of replacing it.
    INetworkManager* network = NembraGetNetworkManager();
    ASSERT_EQ(network, &getProcessNetworkManager());
    PacketLog server, client;
    ServerLog servers;
    uint32 serverId = 0, clientId = 0;
    ServiceRecord record = makeServiceRecord("Demo/1");
    ASSERT_EQ(network->start(0, 0, 1), kResultOk);
    ASSERT_EQ(network->publish(&serverId, &server, &record, kPublishThisProgram), kResultOk);
    ASSERT_EQ(network->registerPacketHandler(&clientId, &client), kResultOk);
    network->addServerListener(&servers);
    ASSERT_EQ(network->startDiscovery(0), kResultOk);
    std::vector<uint8> packet = valuePacket(clientId, serverId, 0.5f);
    // Left in the queue without a poll, together with the news of the server, so the reset has
    // something to discard.
    ASSERT_EQ(network->sendPacket(asHeader(packet), 0), kResultOk);

    resetProcessServices();
    EXPECT_EQ(network->poll(), 0) << "nothing queued is delivered";
    EXPECT_TRUE(server.packets.empty());
    EXPECT_TRUE(servers.events.empty());
    EXPECT_EQ(network->startDiscovery(0), kNotInitialized) << "stopped";
    ServerInfo info{};
    info.size = sizeof info;
    EXPECT_EQ(network->getServerInfo(info, serverId), kResultFalse);
    EXPECT_EQ(network->sendPacket(asHeader(packet), 0), kInvalidArgument) << "the sender is gone";
    // The same handlers register again.
    ASSERT_EQ(network->publish(&serverId, &server, &record, kPublishThisProgram), kResultOk);
    // Publishing a handler twice is refused, so success here and in the line before shows that the
    // manager has forgotten both handlers.
    ASSERT_EQ(network->registerPacketHandler(&clientId, &client), kResultOk);
}

}  // namespace
