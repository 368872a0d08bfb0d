// Meter blocks of a DAW host read into values: 8-bit and 16-bit meter values scaled to 0 .. 1,
// read only as far as the block holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host_records.h"
#include "tessaly/daw/hostpackets.h"

using namespace Tessaly;
using Tessaly::Test::meterPacket;

namespace {

TEST(MeterPacketTest, ValuesAreScaledToMeterPositions) {
    // 'BM': one byte per value.
    MeterPacket bytes = meterPacket(PacketCode::kBM, 5, {{1, 0, 3}, {3, 3, 2}});
    const uint8 levels[] = {0, 255, 51, 128, 1};
    std::copy(std::begin(levels), std::end(levels), bytes.values);
    MeterValues values;
    HostPacketError error;
    ASSERT_TRUE(decodeMeterPacket(values, bytes, error));
    EXPECT_EQ(values.kind, MeterKind::kLevels);
    ASSERT_EQ(values.count, 5u);
    ASSERT_EQ(values.entryCount, 2u);
    EXPECT_EQ(values.entries[1].type, 3);
    EXPECT_EQ(values.at(0), 0.f);
    EXPECT_EQ(values.at(1), 1.f);
    EXPECT_FLOAT_EQ(values.at(2), 0.2f);
    EXPECT_FLOAT_EQ(values.at(3), 128.f / 255.f);
    EXPECT_FLOAT_EQ(values.at(4), 1.f / 255.f);

    // 'SM': two bytes per value, little-endian.
    MeterPacket words = meterPacket(PacketCode::kSM, 3, {{0, 1, 2}});
    const uint8 wide[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80};
    std::copy(std::begin(wide), std::end(wide), words.values);
    ASSERT_TRUE(decodeMeterPacket(values, words, error));
    ASSERT_EQ(values.count, 3u);
    EXPECT_EQ(values.at(0), 1.f);
    EXPECT_FLOAT_EQ(values.at(2), 32768.f / 65535.f);

    // Byte 255 is the top of the meter (+10 dB), 0 its floor (-144 dB); a reduction of 0 is 0 dB.
    EXPECT_DOUBLE_EQ(meterLevelDb(1.f), 10.0);
    EXPECT_DOUBLE_EQ(meterLevelDb(0.f), -144.0);
    EXPECT_DOUBLE_EQ(meterReductionDb(0.f), 0.0);
    EXPECT_DOUBLE_EQ(meterReductionDb(1.f), -144.0);
}

// Counts come from the peer: only what the block's declared size holds is decoded, at most
// the entries the table has, and positions past the decoded values read 0.
TEST(MeterPacketTest, OnlyWhatTheBlockHoldsIsRead) {
    struct Case {
        const char* name;
        uint32 code;
        uint16 count;
        uint8 entries;
        uint32 size;  // declared; 0: the record's
        std::size_t decoded;
        std::size_t entriesUsed;
    };
    const Case cases[] = {
        {"all 8-bit values", PacketCode::kBM, 1024, 42, 0, 1024, 42},
        {"8-bit count beyond the record", PacketCode::kBM, 1025, 1, 0, 1024, 1},
        {"16-bit count beyond the record", PacketCode::kSM, 600, 1, 0, 512, 1},
        {"the largest count", PacketCode::kSM, 0xFFFF, 1, 0, 512, 1},
        {"entry count beyond the table", PacketCode::kBM, 16, 255, 0, 16, kMaxMeterGroups},
        {"a shorter declared size", PacketCode::kBM, 1024, 3, 1000, 720, 3},
        {"a shorter size, 16-bit", PacketCode::kSM, 512, 3, 1001, 360, 3},
        {"a size that ends at the values", PacketCode::kBM, 100, 3, 280, 0, 3},
        {"a size beyond the record", PacketCode::kBM, 1024, 3, 100000, 1024, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeterPacket packet = meterPacket(c.code, c.count, {});
        packet.groupCount = c.entries;
        if (c.size)
            packet.header.size = c.size;
        std::fill(std::begin(packet.values), std::end(packet.values), uint8(255));
        MeterValues values;
        HostPacketError error;
        ASSERT_TRUE(decodeMeterPacket(values, packet, error));
        EXPECT_EQ(values.count, c.decoded);
        EXPECT_EQ(values.entryCount, c.entriesUsed);
        if (c.decoded)
            EXPECT_EQ(values.at(c.decoded - 1), 1.f);
        EXPECT_EQ(values.at(c.decoded), 0.f);
        EXPECT_EQ(values.at(0xFFFF + 0xFFFF), 0.f) << "the farthest position an entry can name";
    }
}

TEST(MeterPacketTest, ABlockEndingBeforeItsValuesIsRefused) {
    for (uint32 size : {0u, 16u, 279u}) {
        MeterPacket packet = meterPacket(PacketCode::kBM, 4, {{1, 0, 4}});
        packet.header.size = size;
        MeterValues values;
        HostPacketError error;
        EXPECT_FALSE(decodeMeterPacket(values, packet, error)) << size;
        EXPECT_EQ(error.code, HostPacketError::kShortRecord);
        EXPECT_EQ(values.count, 0u);
        EXPECT_EQ(values.entryCount, 0u);
    }
}

}  // namespace
