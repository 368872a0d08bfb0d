/*
 * Turns raw host packet records into values the client can use, checking the sizes they state
 * before reading. Meter bytes become floats from 0 to 1, in one of two widths chosen by the packet
 * code. A data packet yields a view of the bytes behind its record, without copying them.
 */
#include "tessaly/daw/hostpackets.h"

#include <algorithm>
#include <cstddef>

namespace Tessaly {

namespace {

// Returns false so that a caller can record the error and leave in one statement.
bool fail(HostPacketError& error, HostPacketError::Code code, int32 index = 0) {
    error.code = code;
    error.index = index;
    return false;
}

}  // namespace

bool decodeMeterPacket(MeterValues& out, const MeterPacket& packet, HostPacketError& error) {
    constexpr std::size_t kValuesAt = offsetof(MeterPacket, values);
    error = HostPacketError();
    out.kind = packet.kind;
    out.count = 0;
    out.entryCount = 0;
    out.entries = packet.groups;
    // The stated size is capped at the record's real size, so a larger claim cannot lead the reads
    // past the structure.
    const std::size_t size = std::min<std::size_t>(packet.header.size, sizeof(MeterPacket));
    if (size < kValuesAt)
        return fail(error, HostPacketError::kShortRecord, int32(packet.header.size));
    const bool wide = packet.header.code == PacketCode::kSM;
    // Wide values take two bytes. With 10 bytes of values the packet holds 5 of them, so a count
    // of 8 is cut to 5; an odd last byte is dropped.
    const std::size_t held = wide ? (size - kValuesAt) / 2 : size - kValuesAt;
    out.count = std::min({std::size_t(packet.count), held, MeterValues::kCapacity});
    out.entryCount = std::min<std::size_t>(packet.groupCount, kMaxMeterGroups);
    const uint8* bytes = packet.values;
    if (wide) {
        // The low byte comes first: the bytes 0xFF, 0x7F give 32767, which is about 0.5 after the
        // division.
        for (std::size_t i = 0; i < out.count; i++)
            out.values[i] = float(uint16(bytes[2 * i] | bytes[2 * i + 1] << 8)) / 65535.f;
    } else {
        for (std::size_t i = 0; i < out.count; i++)
            out.values[i] = float(bytes[i]) / 255.f;
    }
    return true;
}

// The packet must be passed in place, at the front of its buffer: a copied record has another
// address behind it, which no longer equals its data field, and is refused. The resulting span
// points into that buffer and lasts as long as it does. On failure it is empty; error may be null.
bool takeDataPayload(std::span<const unsigned char>& out, const DataPacket& packet, Error* error) {
    if (error)
        *error = Error();
    out = {};
    const unsigned char* behind = reinterpret_cast<const unsigned char*>(&packet) + sizeof(DataPacket);
    if (packet.header.size != sizeof(DataPacket) || packet.data != uint64(uintptr_t(behind)) ||
        packet.length > Nembra::kMaxPacketBytes - sizeof(DataPacket)) {
        if (error) {
            error->code = Error::kMalformed;
            error->message = String::fromASCII("The data packet's payload is not the bytes behind its record.");
            error->offset = 0;
        }
        return false;
    }
    out = std::span<const unsigned char>(behind, packet.length);
    return true;
}

}  // namespace Tessaly
