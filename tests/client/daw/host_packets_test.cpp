// Meter blocks and time packets of a DAW host read into values: 8-bit and 16-bit meter values
// scaled to 0 .. 1 per group, counts beyond the record refused, and the song position as text
// and as times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_records.h"
#include "quorix/music/mediatimecontext.h"
#include "tessaly/daw/hostpackets.h"

using namespace Tessaly;
using Tessaly::Test::meterPacket;
using Tessaly::Test::timeEntry;

namespace {

TEST(MeterPacketTest, ValuesAreScaledPerGroup) {
    // 'BM': one byte per value.
    MeterPacket bytes = meterPacket(PacketCode::kBM, 5, {{1, 0, 3}, {3, 3, 2}});
    const uint8 levels[] = {0, 255, 51, 128, 1};
    std::copy(std::begin(levels), std::end(levels), bytes.values);
    std::vector<MeterGroupValues> groups;
    HostPacketError error;
    ASSERT_TRUE(readMeterPacket(groups, bytes, error));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].type, 1);
    EXPECT_EQ(groups[0].values, (std::vector<float>{0.f, 1.f, 0.2f}));
    EXPECT_EQ(groups[1].type, 3);
    ASSERT_EQ(groups[1].values.size(), 2u);
    EXPECT_FLOAT_EQ(groups[1].values[0], 128.f / 255.f);
    EXPECT_FLOAT_EQ(groups[1].values[1], 1.f / 255.f);

    // 'SM': two bytes per value, little-endian.
    MeterPacket words = meterPacket(PacketCode::kSM, 3, {{0, 1, 2}});
    const uint8 wide[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80};
    std::copy(std::begin(wide), std::end(wide), words.values);
    ASSERT_TRUE(readMeterPacket(groups, words, error));
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].values.size(), 2u);
    EXPECT_FLOAT_EQ(groups[0].values[0], 1.f);
    EXPECT_FLOAT_EQ(groups[0].values[1], 32768.f / 65535.f);

    // The whole value area of each code can be used.
    ASSERT_TRUE(readMeterPacket(groups, meterPacket(PacketCode::kBM, 1024, {{1, 1000, 24}}), error));
    EXPECT_EQ(groups[0].values.size(), 24u);
    ASSERT_TRUE(readMeterPacket(groups, meterPacket(PacketCode::kSM, 512, {{1, 0, 512}}), error));
    EXPECT_EQ(groups[0].values.size(), 512u);
}

TEST(MeterPacketTest, CountsBeyondTheRecordAreRefused) {
    struct Case {
        const char* name;
        MeterPacket packet;
        HostPacketError::Code code;
        int32 index;
    };
    MeterPacket tooManyGroups = meterPacket(PacketCode::kBM, 16, {});
    tooManyGroups.groupCount = uint8(kMaxMeterGroups + 1);
    const Case cases[] = {
        {"8-bit values beyond 1024", meterPacket(PacketCode::kBM, 1025, {{1, 0, 16}}), HostPacketError::kTooManyValues, 0},
        {"16-bit values beyond 512", meterPacket(PacketCode::kSM, 513, {{1, 0, 16}}), HostPacketError::kTooManyValues, 0},
        {"groups beyond the table", tooManyGroups, HostPacketError::kTooManyGroups, 0},
        {"group ends beyond the count", meterPacket(PacketCode::kBM, 16, {{1, 0, 16}, {3, 10, 7}}),
         HostPacketError::kGroupOutside, 1},
        {"group starts beyond the count", meterPacket(PacketCode::kBM, 16, {{1, 16, 1}}), HostPacketError::kGroupOutside, 0},
        {"first and count wrapping 16 bits", meterPacket(PacketCode::kBM, 1024, {{1, 0xFFFF, 2}}),
         HostPacketError::kGroupOutside, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MeterGroupValues> groups{MeterGroupValues{}};
        HostPacketError error;
        EXPECT_FALSE(readMeterPacket(groups, c.packet, error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.index, c.index);
        EXPECT_TRUE(groups.empty());
    }
}

TEST(TimePacketTest, TheSongPositionAsTheTransportShowsIt) {
    struct Case {
        std::vector<TimeEntry> entries;
        const char* seconds;
        const char* musical;
    };
    const Case cases[] = {
        {{timeEntry(0, 1, 0, 0, 0, 0), timeEntry(2, 1, 1, 1, 1, 0)}, "0:00:00.000", "1.1.1.0"},
        {{timeEntry(0, 1, 1, 2, 3, 45), timeEntry(2, 1, 12, 3, 4, 239)}, "1:02:03.045", "12.3.4.239"},
        {{timeEntry(2, -1, 2, 1, 1, 0), timeEntry(0, -1, 0, 0, 1, 500)}, "-0:00:01.500", "-2.1.1.0"},
        {{timeEntry(0, 1, 65535, 59, 59, 999)}, "65535:59:59.999", ""},
        {{timeEntry(1, 1, 0, 0, 0, 0), timeEntry(7, 1, 1, 2, 3, 4)}, "", ""},  // samples and frames: not shown
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ControlPacket packet{};
        packet.header = makePacketHeader(PacketCode::kCT);
        packet.count = uint8(c.entries.size());
        std::copy(c.entries.begin(), c.entries.end(), packet.entries);
        SongPositionText text;
        HostPacketError error;
        ASSERT_TRUE(readTimePacket(text, packet, error));
        EXPECT_EQ(text.seconds, c.seconds);
        EXPECT_EQ(text.musical, c.musical);
    }
}

TEST(TimePacketTest, MoreEntriesThanTheRecordHoldsAreRefused) {
    for (uint8 count : {uint8(5), uint8(255)}) {
        ControlPacket packet{};
        packet.header = makePacketHeader(PacketCode::kCT);
        packet.entries[0] = timeEntry(0, 1, 0, 0, 1, 0);
        packet.count = count;
        SongPositionText text{"x", "y"};
        HostPacketError error;
        EXPECT_FALSE(readTimePacket(text, packet, error)) << int(count);
        EXPECT_EQ(error.code, HostPacketError::kTooManyEntries);
        EXPECT_EQ(text.seconds, "");
    }
}

// Every entry is read through the display fields of its format, each field kept in its range,
// and the sample count in its 64 bits.
TEST(TimePacketTest, EntriesAsTimes) {
    auto context = adopt(new MediaTimeContext);
    TimeEntry samples = timeEntry(1, 1, 0, 0, 0, 0);
    samples.samples = int64(44100) * 100000;  // beyond 32 bits
    TimeEntry negativeSamples = timeEntry(1, -1, 0, 0, 0, 0);
    negativeSamples.samples = -88200;
    TimeEntry lowest = timeEntry(1, -1, 0, 0, 0, 0);
    lowest.samples = INT64_MIN;
    struct Case {
        const char* name;
        TimeEntry entry;
        TimeFormat into;
        double seconds;
    } cases[] = {
        {"seconds", timeEntry(0, 1, 0, 2, 5, 250), TimeFormats::kSeconds, 125.25},
        {"negative seconds", timeEntry(0, -1, 0, 0, 1, 500), TimeFormats::kSeconds, -1.5},
        {"fields beyond their ranges", timeEntry(0, 1, 65535, 65535, 65535, 65535), TimeFormats::kSeconds,
         23 * 3600 + 59 * 60 + 59.999},
        {"musical into seconds", timeEntry(2, 1, 3, 2, 1, 0), TimeFormats::kSeconds, 4.5},
        {"a bar of 0 is bar 1", timeEntry(2, 1, 0, 0, 0, 0), TimeFormats::kMusical, 0.0},
        {"the last bar", timeEntry(2, 1, 65535, 1, 1, 0), TimeFormats::kSeconds, 65534 * 2.0},
        {"samples", samples, TimeFormats::kSamples, 100000.0},
        {"negative samples", negativeSamples, TimeFormats::kSeconds, -2.0},
        {"the lowest sample count", lowest, TimeFormats::kSamples, -9223372036854775808.0 / 44100.0},
        {"frames", timeEntry(3, 1, 0, 0, 1, 12), TimeFormats::kSeconds, 1.48},
        {"other formats are frames", timeEntry(9, 1, 0, 0, 1, 99), TimeFormats::kSeconds, 1.96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaTime time(context.get(), c.into, 77.0);
        ASSERT_TRUE(readTimeEntry(time, c.entry));
        EXPECT_EQ(time.getFormat(), c.into);
        EXPECT_NEAR(time.getSeconds(), c.seconds, 1e-6);
    }
    MediaTime bare(nullptr, TimeFormats::kSeconds, 77.0);
    EXPECT_FALSE(readTimeEntry(bare, timeEntry(2, 1, 3, 1, 1, 0))) << "musical fields need a context";
    EXPECT_FALSE(readTimeEntry(bare, timeEntry(3, 1, 0, 0, 1, 0)));
    EXPECT_EQ(bare.getTime(), 77.0);
    EXPECT_TRUE(readTimeEntry(bare, timeEntry(0, 1, 0, 0, 1, 0)));
    EXPECT_EQ(bare.getTime(), 1.0);
}

}  // namespace
