// The DAW host's packets besides messages, read into plain values: meter blocks ('BM' with
// 8-bit values, 'SM' with 16-bit values) and time packets ('CT'). The records have their
// code's size already (the connection checks that); their counts come from the peer and are
// checked here before any value is read: a packet with a count beyond its record is refused
// whole.
#pragma once

#include <string>
#include <vector>

#include "quorix/music/mediatime.h"
#include "quorix/protocol/packets.h"

namespace Tessaly {

using namespace Quorix;

struct HostPacketError {
    enum Code {
        kNone,
        kTooManyValues,   // the value count exceeds the record's value area
        kTooManyGroups,   // the group count exceeds the record's group table
        kGroupOutside,    // a group's values lie beyond the value count (index: the group)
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

// The values of one meter group, 0 to 1, in the order of the group's channels.
struct MeterGroupValues {
    uint16 type = 0;
    std::vector<float> values;
};

// The groups of a 'BM' or 'SM' packet with their values scaled to 0 .. 1.
bool readMeterPacket(std::vector<MeterGroupValues>& out, const MeterPacket& packet, HostPacketError& error);

// The song position of a 'CT' packet of kind 0 as the transport shows it: the seconds entry
// as "H:MM:SS.mmm", the musical entry as "bars.beats.sixteenths.ticks" ("1.1.1.0"); negative
// times lead with "-". An entry of a format the packet does not carry stays empty.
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
