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

TEST_F(ConnectionLimitsTest, AFullTableMakesRoomFromIdleConnections) {
    std::vector<uint32> table;
    for (std::size_t i = 0; i < NetworkManager::kMaxConnections; i++) {
        table.push_back(feed(0, greeting()));
        ASSERT_NE(table.back(), 0u);
        manager.advanceTime(1);
    }
    // Clients that spoke within the last seconds keep their places.
    EXPECT_EQ(feed(0, greeting()), 0u);
    EXPECT_EQ(manager.getOpenConnectionCount(), NetworkManager::kMaxConnections);

    // Seconds later the first connection speaks again: the second is idle longest.
    manager.advanceTime(5000);
    ASSERT_EQ(feed(table[0], value(0)), table[0]);
    uint32 newcomer = feed(0, greeting());
    ASSERT_NE(newcomer, 0u) << "a new client gets in";
    ASSERT_EQ(feed(newcomer, value(1)), newcomer);
    EXPECT_EQ(manager.getOpenConnectionCount(), NetworkManager::kMaxConnections);
    EXPECT_FALSE(isOpen(table[1]));
    EXPECT_TRUE(isOpen(table[0]));
    EXPECT_TRUE(isOpen(table[2]));

    // A connection that has not said hello goes before any greeted one.
    uint32 silent = feed(0, {});
    ASSERT_NE(silent, 0u);
    EXPECT_FALSE(isOpen(table[2]));
    uint32 another = feed(0, greeting());
    ASSERT_NE(another, 0u);
    EXPECT_FALSE(isOpen(silent));
    EXPECT_TRUE(isOpen(table[3]));
    EXPECT_EQ(manager.getStatistics().evictedConnections, 3u);
    manager.poll();
    ASSERT_EQ(server.packets.size(), 2u);
    EXPECT_EQ(valueOf(server.packets[1]), 1.0f);

    // Idle connections leave on their own after the idle time-out.
    manager.advanceTime(NetworkManager::kIdleTimeout);
    EXPECT_EQ(manager.getOpenConnectionCount(), 0u);
}

TEST_F(ConnectionLimitsTest, UnfinishedFramesShareOneBudget) {
    // Twenty connections each send 8 MiB of a frame that says 16 MiB.
    constexpr std::size_t kSent = 8u << 20;
    std::vector<uint8> opening = greeting();
    std::vector<uint8> prefix =
        frameOfType(uint32(Wire::FrameType::kPacket), uint32(Wire::kMaxFrameBody + 4));
    prefix.resize(8);
    std::vector<uint8> record = valuePacket(7, serverId, 0);
    opening.insert(opening.end(), prefix.begin(), prefix.end());
    opening.insert(opening.end(), record.begin(), record.end());
    std::vector<uint8> filler(kSent - record.size());

    uint32 good = feed(0, greeting());
    std::vector<uint32> heavy;
    for (int i = 0; i < 20; i++) {
        uint32 connection = feed(0, opening);
        ASSERT_NE(connection, 0u);
        connection = feed(connection, filler);
        if (connection)
            heavy.push_back(connection);
        EXPECT_LE(manager.getHeldFrameBytes(), NetworkManager::kMaxHeldFrameBytes) << i;
    }
    std::size_t open = 0;
    for (uint32 connection : heavy)
        open += isOpen(connection);
    EXPECT_LE(open * kSent, NetworkManager::kMaxHeldFrameBytes);
    EXPECT_GT(open, 0u);
    EXPECT_GE(manager.getStatistics().evictedConnections, 20 - open);

    // The well-behaved client goes on; the rest time out with their frames.
    ASSERT_EQ(feed(good, value(5)), good);
    manager.advanceTime(NetworkManager::kFrameTimeout);
    EXPECT_EQ(manager.getHeldFrameBytes(), 0u);
    for (uint32 connection : heavy)
        EXPECT_FALSE(isOpen(connection));
    EXPECT_TRUE(isOpen(good));
    manager.poll();
    ASSERT_EQ(server.packets.size(), 1u);
    EXPECT_EQ(valueOf(server.packets[0]), 5.0f);
}

}  // namespace
