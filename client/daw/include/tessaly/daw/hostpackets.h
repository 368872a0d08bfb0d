// The DAW host's packets besides messages, read into plain values: meter blocks ('BM' with
// 8-bit values, 'SM' with 16-bit values) and time packets ('CT'). Their counts come from the
// peer: a meter block is read only as far as its declared size reaches (the values it holds,
// at most kMaxMeterGroups entries), and a time packet with more entries than its record holds
// is refused whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "quorix/music/mediatime.h"
#include "quorix/protocol/packets.h"

namespace Tessaly {

using namespace Quorix;

struct HostPacketError {
    enum Code {
        kNone,
        kShortRecord,     // the declared size ends before the meter values (index: the size)
        kTooManyEntries,  // a time packet with more than kMaxTimeEntries entries
    };
    Code code = kNone;
    int32 index = 0;
};

// The mixer groups that meter group types 0 to 4 stand for.
namespace MixerGroup {
constexpr int32 kCount = 5;
inline constexpr const char* kNames[kCount] = {"input", "channel", "sub", "main", "listen"};
}  // namespace MixerGroup

// Meter kinds: levels, and two that the client does not show.
namespace MeterKind {
constexpr uint32 kLevels = 0;
constexpr uint32 kReduction = fourCC("Redu");
constexpr uint32 kActivity = fourCC("Actv");
}  // namespace MeterKind

// The values of a 'BM' or 'SM' packet scaled to 0 .. 1 (8-bit values / 255, 16-bit values
// / 65535), in a fixed buffer: reading a packet allocates nothing.
struct MeterValues {
    static constexpr std::size_t kCapacity = kMaxMeterValues;

    uint32 kind = 0;
    std::size_t count = 0;       // values decoded: the packet's count, at most what its size holds
    std::size_t entryCount = 0;  // entries of the packet, at most kMaxMeterGroups
    const MeterGroup* entries = nullptr;  // the packet's entry table
    float values[kCapacity];     // the first count are set

    // The value at a position; 0 past the decoded values.
    float at(std::size_t position) const { return position < count ? values[position] : 0.f; }
};

// Decodes the values that the packet's declared size holds (a size beyond the record counts as
// the record's). False, out empty, when the size ends before the value area.
bool decodeMeterPacket(MeterValues& out, const MeterPacket& packet, HostPacketError& error);

// Meter positions: 0 .. 1 stands for -144 .. +10 dB of a level; a gain reduction is 0 .. 1
// of -144 dB.
constexpr double kMeterFloorDb = -144.0;
constexpr double kMeterRangeDb = 154.0;
inline double meterLevelDb(float value) {
    return double(value) * kMeterRangeDb + kMeterFloorDb;
}
inline double meterReductionDb(float value) {
    return double(value) * kMeterFloorDb;
}

// The song position of a 'CT' packet of kind 0 as the transport shows it: the seconds entry
// as "H:MM:SS.mmm", the musical entry as "bars.beats.sixteenths.ticks" ("1.1.1.0"); negative
// times lead with "-". An entry of a format the packet does not carry stays empty; of two
// entries of one format the first counts.
struct SongPositionText {
    std::string seconds;
    std::string musical;
};

bool readTimePacket(SongPositionText& out, const ControlPacket& packet, HostPacketError& error);

// The time of one entry (format 0 seconds, 1 samples, 2 musical, any other frames) assigned to
// out through out's context: the sample count's magnitude (64 bits) with the entry's sign, the
// display fields of the other formats joined by joinMediaTime, which keeps every field in its
// range. False, out untouched, for a musical or frames entry without a context.
bool readTimeEntry(MediaTime& out, const TimeEntry& entry);
std::string formatSecondsEntry(const TimeEntry& entry);
std::string formatMusicalEntry(const TimeEntry& entry);

}  // namespace Tessaly
