#include "tessaly/daw/hostpackets.h"

#include "quorix/music/timefields.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace Tessaly {

namespace {

bool fail(HostPacketError& error, HostPacketError::Code code, int32 index = 0) {
    error.code = code;
    error.index = index;
    return false;
}

constexpr uint8 kSecondsFormat = 0;
constexpr uint8 kMusicalFormat = 2;

}  // namespace

bool decodeMeterPacket(MeterValues& out, const MeterPacket& packet, HostPacketError& error) {
    constexpr std::size_t kValuesAt = offsetof(MeterPacket, values);
    error = HostPacketError();
    out.kind = packet.kind;
    out.count = 0;
    out.entryCount = 0;
    out.entries = packet.groups;
    const std::size_t size = std::min<std::size_t>(packet.header.size, sizeof(MeterPacket));
    if (size < kValuesAt)
        return fail(error, HostPacketError::kShortRecord, int32(packet.header.size));
    const bool wide = packet.header.code == PacketCode::kSM;
    const std::size_t held = wide ? (size - kValuesAt) / 2 : size - kValuesAt;
    out.count = std::min({std::size_t(packet.count), held, MeterValues::kCapacity});
    out.entryCount = std::min<std::size_t>(packet.groupCount, kMaxMeterGroups);
    const uint8* bytes = packet.values;
    if (wide) {
        for (std::size_t i = 0; i < out.count; i++)
            out.values[i] = float(uint16(bytes[2 * i] | bytes[2 * i + 1] << 8)) / 65535.f;
    } else {
        for (std::size_t i = 0; i < out.count; i++)
            out.values[i] = float(bytes[i]) / 255.f;
    }
    return true;
}

std::string formatSecondsEntry(const TimeEntry& entry) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%u:%02u:%02u.%03u", entry.sign < 0 ? "-" : "", unsigned(entry.fields[0]),
                  unsigned(entry.fields[1]), unsigned(entry.fields[2]), unsigned(entry.fields[3]));
    return text;
}

std::string formatMusicalEntry(const TimeEntry& entry) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%u.%u.%u.%u", entry.sign < 0 ? "-" : "", unsigned(entry.fields[0]),
                  unsigned(entry.fields[1]), unsigned(entry.fields[2]), unsigned(entry.fields[3]));
    return text;
}

bool readTimePacket(SongPositionText& out, const ControlPacket& packet, HostPacketError& error) {
    error = HostPacketError();
    out = SongPositionText();
    if (packet.count > kMaxTimeEntries)
        return fail(error, HostPacketError::kTooManyEntries);
    for (int32 i = 0; i < packet.count; i++) {
        const TimeEntry& entry = packet.entries[i];
        if (entry.format == kSecondsFormat && out.seconds.empty())
            out.seconds = formatSecondsEntry(entry);
        else if (entry.format == kMusicalFormat && out.musical.empty())
            out.musical = formatMusicalEntry(entry);
    }
    return true;
}

bool readTimeEntry(MediaTime& out, const TimeEntry& entry) {
    // 0 seconds, 1 samples, 2 musical, any other frames.
    const TimeFormat format = entry.format < TimeFormats::kFrames ? TimeFormat(entry.format) : TimeFormats::kFrames;
    if ((format == TimeFormats::kMusical || format == TimeFormats::kFrames) && !out.getContext())
        return false;
    MediaTime time(out.getContext(), format, 0.0);
    const int32 sign = entry.sign < 0 ? -1 : 1;
    if (format == TimeFormats::kSamples) {
        const int64 samples = entry.samples;
        time.setTime(samples < 0 ? -double(samples) * sign : double(samples) * sign);
    } else {
        const int32 fields[kMaxTimeFields] = {entry.fields[0], entry.fields[1], entry.fields[2], entry.fields[3], 0};
        joinMediaTime(TimeFieldOptions{}, time, fields, sign);
    }
    out.assign(time);
    return true;
}

}  // namespace Tessaly
