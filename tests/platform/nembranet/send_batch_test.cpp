// Send batches: what a server sends to its clients between beginSendBatch and endSendBatch goes
// out per connection in one write at the batch's end, with the frames, their bytes and their
// order as the peer reads them without a batch. On connections fed without a socket, whose
// writes the manager records.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "manager_fixtures.h"
#include "parts.h"

using namespace Nembra;
using namespace Nembra::Test;

namespace {

constexpr uint32 kBatchMeters = packetCode('B', 'M');
constexpr uint32 kBatchTime = packetCode('C', 'T');
constexpr uint32 kPeerEnd = 7;  // the end that greeting() attaches

class SendBatchTest : public FedConnectionTest {
protected:
    struct Subscriber {
        uint32 connection = 0;
        uint32 id = 0;  // its end as the manager knows it
    };
    std::vector<std::vector<uint8>> payloads;  // of the packets sent, alive for the test

    void SetUp() override {
        FedConnectionTest::SetUp();
        manager.recordFedWrites(true);
    }

    // A peer that greeted, attached its end and sent a packet to the server; what it was
    // written so far (the hello) is taken.
    Subscriber subscribe() {
        std::vector<uint8> bytes = greeting();
        std::vector<uint8> frame = packetFrame(valuePacket(kPeerEnd, serverId, 1));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        Subscriber s;
        s.connection = feed(0, bytes);
        server.packets.clear();
        manager.poll();
        if (s.connection == 0 || server.packets.size() != 1)
            return {};
        s.id = server.packets[0].header.sender;
        manager.takeFedWrites(s.connection);
        return s;
    }

    // A record of the code from the server to the subscriber, marked in its last byte;
    // 'OB' carries a payload of that many bytes.
    std::vector<uint8> record(uint32 code, uint32 receiver, uint8 mark, std::size_t payload) {
        std::vector<uint8> r = makeRecord(code, serverId, receiver);
        r.back() = mark;
        if (carriesPayload(code)) {
            payloads.emplace_back(payload, mark);
            setPayload(r, payloads.back());
        }
        return r;
    }
};

// The frame the peer reads for a record: its receiver is the peer's own end.
std::vector<uint8> frameAsRead(std::vector<uint8> record, const std::vector<uint8>& payload) {
    std::memcpy(record.data() + 12, &kPeerEnd, 4);
    if (carriesPayload(asHeader(record)->code))
        std::memset(record.data() + kPayloadAddressOffset, 0, 8);
    return packetFrame(record, payload);
}

TEST_F(SendBatchTest, ABatchWritesEachConnectionsPacketsOnceInTheOrderSent) {
    constexpr std::size_t kLarge = 64u << 10;
    struct Step {
        char op;            // 's' send, 'b' begin, 'e' end, 'c' close the connection
        int to = 0;         // the subscriber
        uint32 code = kBatchMeters;
        std::size_t payload = 0;
    };
    struct Write {
        int to;
        std::size_t step;                  // after which step it appears
        std::vector<std::size_t> packets;  // the sends it carries, by their order
    };
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<Write> writes;
    } cases[] = {
        {"outside a batch every packet is written at once",
         {{'s', 0}, {'s', 0, kBatchTime}},
         {{0, 0, {0}}, {0, 1, {1}}}},
        {"a tick's meters and time: one write at the batch's end",
         {{'b'}, {'s', 0}, {'s', 0, kBatchTime}, {'e'}},
         {{0, 3, {0, 1}}}},
        {"a later meter block does not replace an earlier one of a connection that keeps up",
         {{'b'}, {'s', 0}, {'s', 0}, {'s', 0, kBatchTime}, {'s', 0}, {'e'}},
         {{0, 5, {0, 1, 2, 3}}}},
        {"every connection writes once, each its own packets",
         {{'b'}, {'s', 0}, {'s', 1}, {'s', 0, kBatchTime}, {'s', 1, kBatchTime}, {'s', 2}, {'e'}},
         {{0, 6, {0, 2}}, {1, 6, {1, 3}}, {2, 6, {4}}}},
        {"nested batches write at the outermost end",
         {{'b'}, {'b'}, {'s', 0}, {'e'}, {'s', 0, kBatchTime}, {'e'}, {'s', 0}},
         {{0, 5, {0, 1}}, {0, 6, {2}}}},
        {"an end without a batch changes nothing",
         {{'e'}, {'s', 0}, {'b'}, {'s', 0}, {'e'}},
         {{0, 1, {0}}, {0, 4, {1}}}},
        {"a connection that holds much writes before the end",
         {{'b'},
          {'s', 0, kOB, kLarge},
          {'s', 0, kOB, kLarge},
          {'s', 0, kOB, kLarge},
          {'s', 0, kOB, kLarge},
          {'s', 0, kOB, kLarge},
          {'e'}},
         {{0, 4, {0, 1, 2, 3}}, {0, 6, {4}}}},
        {"a connection closed in a batch writes nothing, the others still do",
         {{'b'}, {'s', 0}, {'s', 1}, {'c', 0}, {'s', 1, kBatchTime}, {'e'}},
         {{1, 5, {1, 2}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Subscriber> subscribers;
        for (int i = 0; i < 3; i++) {
            subscribers.push_back(subscribe());
            ASSERT_NE(subscribers.back().id, 0u);
        }
        std::vector<std::vector<uint8>> frames;  // of the sends, as the peer reads them
        struct Seen {
            int to;
            std::size_t step;
            std::vector<uint8> bytes;
        };
        std::vector<Seen> written;
        for (std::size_t at = 0; at < c.steps.size(); at++) {
            const Step& step = c.steps[at];
            const Subscriber& to = subscribers[std::size_t(step.to)];
            switch (step.op) {
                case 's': {
                    std::vector<uint8> r = record(step.code, to.id, uint8(frames.size() + 1), step.payload);
                    frames.push_back(frameAsRead(r, carriesPayload(step.code) ? payloads.back() : std::vector<uint8>()));
                    ASSERT_EQ(manager.sendPacket(asHeader(r), 0), kResultOk) << at;
                    break;
                }
                case 'b':
                    manager.beginSendBatch();
                    break;
                case 'e':
                    manager.endSendBatch();
                    break;
                case 'c':
                    manager.closeIncoming(to.connection);
                    break;
            }
            for (std::size_t i = 0; i < subscribers.size(); i++)
                for (std::vector<uint8>& bytes : manager.takeFedWrites(subscribers[i].connection))
                    written.push_back({int(i), at, std::move(bytes)});
        }
        // Each write as expected: the frames of its packets, back to back.
        ASSERT_EQ(written.size(), c.writes.size());
        for (std::size_t w = 0; w < c.writes.size(); w++) {
            SCOPED_TRACE(w);
            const Write& expected = c.writes[w];
            EXPECT_EQ(written[w].to, expected.to);
            EXPECT_EQ(written[w].step, expected.step);
            std::vector<uint8> bytes;
            for (std::size_t packet : expected.packets)
                bytes.insert(bytes.end(), frames[packet].begin(), frames[packet].end());
            EXPECT_EQ(written[w].bytes, bytes);
        }
        for (const Subscriber& s : subscribers)
            manager.closeIncoming(s.connection);
        payloads.clear();
    }
}

}  // namespace
