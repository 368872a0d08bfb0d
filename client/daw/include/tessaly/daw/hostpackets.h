// The DAW host's packets besides messages, read into plain values: meter blocks ('BM' with
// 8-bit values, 'SM' with 16-bit values) and the payload of data packets ('OB'). Their counts
// come from the peer: a meter block is read only as far as its declared size reaches (the
// values it holds, at most kMaxMeterGroups entries), and a data packet's payload only from the
// bytes received behind its record.
#pragma once

#include <cstddef>
#include <span>

#include "quorix/error.h"
#include "quorix/protocol/packets.h"

namespace Tessaly {

using namespace Quorix;

struct HostPacketError {
    enum Code {
        kNone,
        kShortRecord,     // the declared size ends before the meter values (index: the size)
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

// The payload of a received 'OB' record: out is the bytes behind the record, valid while the
// record is (a payload of some MiB is read where it lies, not copied). The network hands the
// record with the bytes it received behind it (their number is the record's length; it refuses
// a frame that holds another number) and points the record's address field at them. The field
// is compared with that place, never followed: any other address came from the peer and is
// refused, as are a record of another size and a length beyond what the network carries.
bool takeDataPayload(std::span<const unsigned char>& out, const DataPacket& packet, Error* error = nullptr);

}  // namespace Tessaly
