// What incoming connections may hold and how long they may stay: time-outs on the manager's
// manual clock, the full table, and the bytes of unfinished frames.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "manager_fixtures.h"

using namespace Nembra;
using namespace Nembra::Test;

namespace {

class ConnectionLimitsTest : public FedConnectionTest {
protected:
    void SetUp() override {
        FedConnectionTest::SetUp();
        manager.setTime(0);
    }
    std::vector<uint8> value(float v) { return packetFrame(valuePacket(7, serverId, v)); }
};

TEST_F(ConnectionLimitsTest, ConnectionsTimeOutOnTheClock) {
    std::vector<uint8> start = value(1);
    start.resize(start.size() - 10);  // a frame that stops short
    struct Case {
        const char* what;
        std::vector<uint8> opening;
        int64 deadline;  // open until just before, closed at
    } cases[] = {
        {"no hello", {}, NetworkManager::kHelloTimeout},
        {"half a hello",
         [&] {
             std::vector<uint8> bytes = hello(space.name);
             bytes.resize(10);
             return bytes;
         }(),
         NetworkManager::kHelloTimeout},
        {"greeted, then silent", greeting(), NetworkManager::kIdleTimeout},
        {"a frame that does not complete",
         [&] {
             std::vector<uint8> bytes = greeting();
             bytes.insert(bytes.end(), start.begin(), start.end());
             return bytes;
         }(),
         NetworkManager::kFrameTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.setTime(0);
        uint32 connection = feed(0, c.opening);
        ASSERT_NE(connection, 0u);
        manager.advanceTime(c.deadline - 1);
        EXPECT_TRUE(isOpen(connection));
        manager.advanceTime(1);
        EXPECT_FALSE(isOpen(connection));
    }
    EXPECT_EQ(manager.getStatistics().timedOutConnections, std::size(cases));
    EXPECT_EQ(manager.getHeldFrameBytes(), 0u);
    EXPECT_TRUE(errors.errors.empty()) << "a client that went quiet is closed quietly";
}

// The I/O thread sleeps until the first of these falls due: each connection says when.
TEST_F(ConnectionLimitsTest, EachConnectionTellsTheTimersWhenItTimesOut) {
    EXPECT_EQ(manager.getNextTimerTime(), INT64_MAX) << "no connection, not started";
    std::vector<uint8> start = value(1);
    start.resize(start.size() - 10);
    std::vector<uint8> unfinished = greeting();
    unfinished.insert(unfinished.end(), start.begin(), start.end());
    const struct {
        const char* what;
        std::vector<uint8> opening;
        int64 due;
    } cases[] = {
        {"no hello", {}, NetworkManager::kHelloTimeout},
        {"greeted", greeting(), NetworkManager::kIdleTimeout},
        {"a frame under way", unfinished, NetworkManager::kFrameTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager.setTime(1000);
        uint32 connection = feed(0, c.opening);
        ASSERT_NE(connection, 0u);
        EXPECT_EQ(manager.getNextTimerTime(), 1000 + c.due);
        manager.closeIncoming(connection);
        EXPECT_EQ(manager.getNextTimerTime(), INT64_MAX) << "closed";
    }
}

TEST_F(ConnectionLimitsTest, FramesKeepAConnectionAndBytesOfAnUnfinishedFrameDoNot) {
    uint32 busy = feed(0, greeting());
    std::vector<uint8> frame = value(2);
    for (int64 t = 0; t < 3 * NetworkManager::kIdleTimeout; t += NetworkManager::kIdleTimeout / 2) {
        ASSERT_EQ(feed(busy, value(float(t))), busy);
        manager.advanceTime(NetworkManager::kIdleTimeout / 2);
    }
    EXPECT_TRUE(isOpen(busy));

    // A byte every second keeps no frame alive for longer than its time-out.
    uint32 trickle = feed(0, greeting());
    int64 began = manager.getTime();
    std::size_t sent = 0;
    while (isOpen(trickle) && sent + 1 < frame.size()) {
        ASSERT_EQ(manager.feedIncoming(trickle, frame.data() + sent, 1), trickle);
        sent++;
        manager.advanceTime(1000);
    }
    EXPECT_FALSE(isOpen(trickle));
    EXPECT_EQ(manager.getTime() - began, NetworkManager::kFrameTimeout);
    EXPECT_TRUE(isOpen(busy));
}

// Greeted connections that send a frame now and then but never subscribe hold no slot
// against a new client; subscribers keep theirs while they acknowledge.
TEST_F(ConnectionLimitsTest, AFullTableMakesRoomFromConnectionsThatNeverSubscribed) {
    constexpr std::size_t kAddresses = NetworkManager::kMaxConnections / NetworkManager::kMaxConnectionsPerAddress;
    auto openFrom = [&](uint32 address) {
        uint32 connection = manager.openIncomingFrom(address);
        return connection ? feed(connection, greeting()) : 0u;
    };
    // Every slot taken by busy connections from 16 addresses of the loopback range.
    std::vector<uint32> table;
    for (std::size_t a = 0; a < kAddresses; a++)
        for (std::size_t i = 0; i < NetworkManager::kMaxConnectionsPerAddress; i++) {
            table.push_back(openFrom(0x7F000100 + uint32(a)));
            ASSERT_NE(table.back(), 0u);
            manager.advanceTime(1);
        }
    for (uint32 connection : table)
        ASSERT_EQ(feed(connection, value(0)), connection);
    EXPECT_EQ(manager.getOpenConnectionCount(), NetworkManager::kMaxConnections);

    // A new client gets in, the oldest busy connection makes room.
    uint32 newcomer = feed(0, greeting());
    ASSERT_NE(newcomer, 0u);
    EXPECT_FALSE(isOpen(table[0]));
    EXPECT_TRUE(isOpen(table[1]));
    ASSERT_EQ(feed(newcomer, value(1)), newcomer);
    manager.poll();
    ASSERT_FALSE(server.packets.empty());
    const uint32 newcomerEnd = server.packets.back().header.sender;
    EXPECT_TRUE(manager.isLocalClient(newcomerEnd)) << "the server asks as the client subscribes";

    // A flood of new connections takes every other slot in turn; the subscriber stays.
    for (std::size_t i = 0; i < NetworkManager::kMaxConnections; i++) {
        ASSERT_NE(openFrom(0x7F000200 + uint32(i % kAddresses)), 0u);
        if (i % 512 == 0) {
            manager.advanceTime(1000);
            ASSERT_EQ(feed(newcomer, value(2)), newcomer);
        }
    }
    EXPECT_TRUE(isOpen(newcomer));
}

TEST_F(ConnectionLimitsTest, OneAddressHoldsABoundedShareOfTheTable) {
    std::vector<uint32> mine;
    for (std::size_t i = 0; i < NetworkManager::kMaxConnectionsPerAddress; i++) {
        mine.push_back(feed(0, greeting()));
        ASSERT_NE(mine.back(), 0u);
        manager.advanceTime(1);
    }
    uint32 other = manager.openIncomingFrom(0x7F000002);
    ASSERT_NE(other, 0u);
    // The first connection subscribes; the rest only send frames.
    ASSERT_EQ(feed(mine[0], value(0)), mine[0]);
    manager.poll();
    ASSERT_EQ(server.packets.size(), 1u);
    manager.isLocalClient(server.packets[0].header.sender);
    for (uint32 connection : mine)
        ASSERT_EQ(feed(connection, value(1)), connection);

    // One more from the same address: its oldest connection that never subscribed goes.
    uint32 extra = feed(0, greeting());
    ASSERT_NE(extra, 0u);
    EXPECT_TRUE(isOpen(mine[0]));
    EXPECT_FALSE(isOpen(mine[1]));
    EXPECT_TRUE(isOpen(mine[2]));
    EXPECT_TRUE(isOpen(other)) << "other addresses keep theirs";
    EXPECT_EQ(manager.getOpenConnectionCount(), NetworkManager::kMaxConnectionsPerAddress + 1);

    // An address whose every connection is a busy subscriber takes newcomers in slots of
    // their own; beyond them, newcomers make room among themselves.
    for (std::size_t i = 1; i < mine.size(); i++) {
        uint32 connection = i == 1 ? extra : mine[i];
        ASSERT_EQ(feed(connection, value(2)), connection);
        manager.poll();
        manager.isLocalClient(server.packets.back().header.sender);
    }
    std::vector<uint32> newcomers;
    for (std::size_t i = 0; i <= NetworkManager::kNewcomerSlots; i++) {
        newcomers.push_back(feed(0, greeting()));
        ASSERT_NE(newcomers.back(), 0u);
        manager.advanceTime(1);
    }
    EXPECT_FALSE(isOpen(newcomers[0]));
    EXPECT_TRUE(isOpen(newcomers[1]));
    EXPECT_EQ(manager.getOpenConnectionCount(),
              NetworkManager::kMaxConnectionsPerAddress + NetworkManager::kNewcomerSlots + 1);
    EXPECT_NE(manager.openIncomingFrom(0x7F000002), 0u);
}

// The peers of one machine share its address and its share of the table. Peers that
// subscribe and then only acknowledge, a little slower than a client does or in writes of a
// byte, fill that share beside a client's session: a fresh client of the machine still gets
// in at once, and it and the session keep their slots while the others come back again and
// again. Subscribers that acknowledge as a client does keep theirs.
TEST_F(ConnectionLimitsTest, SubscribersThatOnlyAcknowledgeLockNoClientOfTheirMachineOut) {
    constexpr int64 kClientPeriod = 1500, kStep = 500;
    const struct {
        const char* what;
        uint32 machine;
        int64 period;  // between two acknowledgements
        std::size_t write;  // bytes per write
    } cases[] = {
        {"acknowledging every 2 s", 0x7F000001, 2000, SIZE_MAX},
        {"trickling a byte per write", 0x7F000002, kClientPeriod, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto send = [&](uint32 connection, const std::vector<uint8>& bytes, std::size_t write) {
            for (std::size_t at = 0; at < bytes.size() && connection; at += std::min(write, bytes.size()))
                connection = manager.feedIncoming(connection, bytes.data() + at, std::min(write, bytes.size() - at));
            return connection;
        };
        auto subscriber = [&](std::size_t write) {
            uint32 connection = send(manager.openIncomingFrom(c.machine), greeting(), write);
            if (!connection || send(connection, value(0), write) != connection)
                return 0u;
            server.packets.clear();
            manager.poll();
            if (server.packets.empty())
                return 0u;
            manager.isLocalClient(server.packets.back().header.sender);  // fed last
            return connection;
        };
        const uint32 session = subscriber(SIZE_MAX);
        ASSERT_NE(session, 0u);
        std::vector<uint32> others;
        for (std::size_t i = 1; i < NetworkManager::kMaxConnectionsPerAddress; i++) {
            others.push_back(subscriber(c.write));
            ASSERT_NE(others.back(), 0u);
        }
        uint32 fresh = 0;
        std::size_t comebacks = 0;
        for (int64 t = kStep; t <= 30000; t += kStep) {
            manager.advanceTime(kStep);
            if (t % kClientPeriod == 0) {
                ASSERT_EQ(send(session, value(1), SIZE_MAX), session) << t;
                if (fresh)
                    ASSERT_EQ(send(fresh, value(1), SIZE_MAX), fresh) << t;
            }
            for (uint32& other : others) {
                if (!isOpen(other)) {
                    other = subscriber(c.write);  // comes back at once
                    comebacks++;
                } else if (t % c.period == 0) {
                    other = send(other, value(1), c.write);
                }
            }
            if (t == 10000) {
                fresh = subscriber(SIZE_MAX);
                ASSERT_NE(fresh, 0u) << "a fresh client gets in";
            }
        }
        EXPECT_GT(comebacks, 0u);
        EXPECT_TRUE(isOpen(session));
        EXPECT_TRUE(isOpen(fresh));
        for (uint32 connection : others)
            manager.closeIncoming(connection);
        manager.closeIncoming(session);
        manager.closeIncoming(fresh);
    }
}

// A message frame from end 7 whose record and payload take body bytes.
std::vector<uint8> messageFrame(uint32 receiver, std::size_t body) {
    std::vector<uint8> record = makeRecord(kMJ, 7, receiver);
    const uint32 length = uint32(body - record.size());
    std::memcpy(record.data() + kPayloadLengthOffset, &length, 4);
    return packetFrame(record, std::vector<uint8>(length, '{'));
}

// The start of a packet frame that claims body bytes: its prefix and a value record.
std::vector<uint8> frameStart(uint32 receiver, std::size_t body) {
    std::vector<uint8> bytes = frameOfType(uint32(Wire::FrameType::kPacket), uint32(body + 4));
    bytes.resize(8);
    std::vector<uint8> record = valuePacket(7, receiver, 0);
    bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

// A peer on a connection it opened sends frames of its kind only: a subscription before a
// server took it as a subscriber, a subscriber's messages after. A larger frame closes the
// connection as soon as its length is read, before its bytes take memory.
TEST_F(ConnectionLimitsTest, AnIncomingConnectionTakesFramesOfItsPeersSizeOnly) {
    struct Case {
        const char* what;
        bool subscribed;
        std::size_t body;
        bool taken;
    } cases[] = {
        {"a subscription at the limit", false, kMaxGuestPacketBytes, true},
        {"a subscription beyond", false, kMaxGuestPacketBytes + 1, false},
        {"a subscriber's message at the limit", true, kMaxClientPacketBytes, true},
        {"a subscriber's message beyond", true, kMaxClientPacketBytes + 1, false},
        {"a tree's size before subscribing", false, Wire::kMaxFrameBody, false},
        {"a tree's size after", true, Wire::kMaxFrameBody, false},
    };
    uint64 refused = 0;
    for (const Case& c : cases) {
        server.packets.clear();
        errors.errors.clear();
        uint32 connection = feed(0, greeting());
        ASSERT_NE(connection, 0u) << c.what;
        if (c.subscribed) {
            ASSERT_EQ(feed(connection, value(1)), connection);
            manager.poll();
            ASSERT_EQ(server.packets.size(), 1u) << c.what;
            manager.isLocalClient(server.packets[0].header.sender);
            server.packets.clear();
        }
        if (c.taken) {
            EXPECT_EQ(feed(connection, messageFrame(serverId, c.body)), connection) << c.what;
            manager.poll();
            ASSERT_EQ(server.packets.size(), 1u) << c.what;
            EXPECT_EQ(server.packets[0].payload.size(), c.body - 32) << c.what;
            manager.closeIncoming(connection);
        } else {
            refused++;
            EXPECT_EQ(feed(connection, frameStart(serverId, c.body)), 0u) << c.what;
            manager.poll();
            EXPECT_TRUE(server.packets.empty()) << c.what;
            EXPECT_EQ(errors.count(kErrorConnectionLost), 1) << c.what;
        }
        EXPECT_EQ(manager.getStatistics().oversizedFrames, refused) << c.what;
        EXPECT_EQ(manager.getIncomingHeldBytes(), 0u) << c.what;
    }
}

// Subscribers fill frames of a subscriber's largest size, as sockets deliver them, on more
// connections than the budget holds: what their readers reserve stays within it at every
// step, and a client that opens meanwhile has its frames read at once.
TEST_F(ConnectionLimitsTest, UnfinishedFramesOfIncomingConnectionsShareOneBudget) {
    constexpr int kConnections = 40;
    constexpr std::size_t kChunk = 64u << 10;
    const std::vector<uint8> opening = frameStart(serverId, kMaxClientPacketBytes);
    std::vector<uint32> heavy;
    for (int i = 0; i < kConnections; i++) {
        uint32 connection = manager.openIncomingFrom(0x7F000100 + uint32(i / 20));
        ASSERT_EQ(feed(connection, greeting()), connection);
        ASSERT_EQ(feed(connection, value(0)), connection);
        manager.poll();
        manager.isLocalClient(server.packets.back().header.sender);
        ASSERT_EQ(feed(connection, opening), connection);
        heavy.push_back(connection);
    }
    const std::vector<uint8> chunk(kChunk);
    for (std::size_t sent = opening.size(); sent + kChunk < kMaxClientPacketBytes; sent += kChunk) {
        for (uint32& connection : heavy) {
            if (connection)
                connection = feed(connection, chunk);
            ASSERT_LE(manager.getIncomingHeldBytes(), NetworkManager::kMaxIncomingHeldBytes);
        }
        server.packets.clear();
        uint32 fresh = feed(0, greeting());
        ASSERT_NE(fresh, 0u) << sent;
        ASSERT_EQ(feed(fresh, value(float(sent))), fresh) << sent;
        manager.poll();
        ASSERT_EQ(server.packets.size(), 1u) << sent;
        EXPECT_EQ(valueOf(server.packets[0]), float(sent));
        manager.closeIncoming(fresh);
    }

    const NetworkManager::Statistics statistics = manager.getStatistics();
    EXPECT_LE(statistics.peakIncomingHeldBytes, NetworkManager::kMaxIncomingHeldBytes);
    EXPECT_GT(statistics.peakIncomingHeldBytes, NetworkManager::kMaxIncomingHeldBytes / 2);
    EXPECT_GT(statistics.evictedConnections, 0u);
    std::size_t open = 0;
    for (uint32 connection : heavy)
        open += isOpen(connection);
    EXPECT_GT(open, 0u);
    EXPECT_LE(open, NetworkManager::kMaxIncomingHeldBytes / (1u << 20));

    // The rest time out with their frames and give their memory back.
    manager.advanceTime(NetworkManager::kFrameTimeout);
    for (uint32 connection : heavy)
        EXPECT_FALSE(isOpen(connection));
    EXPECT_EQ(manager.getIncomingHeldBytes(), 0u);
    EXPECT_EQ(manager.getHeldFrameBytes(), 0u);
}

// A reader's reservation is known before the bytes arrive, and large buffers go back to the
// system once their frame is handed out.
TEST(NembraFrameReader, ReservesWhatCapacityForSaid) {
    Wire::FrameReader reader;
    std::vector<uint8> frame = packetFrame(valuePacket(7, 8, 1));
    std::vector<uint8> big = frameOfType(uint32(Wire::FrameType::kPacket), uint32(4 + (1u << 20)));
    std::memcpy(big.data() + 8, valuePacket(7, 8, 1).data(), 152);
    std::size_t at = 0;
    Wire::Frame out;
    for (std::size_t step : {std::size_t(8), std::size_t(64u << 10), std::size_t(300u << 10), std::size_t(1u << 20)}) {
        std::size_t count = std::min(step, big.size() - at);
        std::size_t said = reader.capacityFor(count);
        ASSERT_TRUE(reader.append(big.data() + at, count));
        EXPECT_EQ(reader.getCapacity(), said) << step;
        at += count;
    }
    ASSERT_EQ(at, big.size());
    ASSERT_EQ(reader.next(out), Wire::FrameReader::kFrame);
    EXPECT_EQ(reader.capacityFor(frame.size()), Wire::FrameBuffer::roundCapacity(frame.size()))
        << "a spent large buffer is not kept";
    ASSERT_TRUE(reader.append(frame.data(), frame.size()));
    EXPECT_LE(reader.getCapacity(), Wire::FrameReader::kKeptBufferSize);
    ASSERT_EQ(reader.next(out), Wire::FrameReader::kFrame);
    EXPECT_EQ(out.length, 152u);
}

}  // namespace
