// Records of a DAW host's meter blocks and time entries, for the tests of their readers and senders.
#pragma once

#include <initializer_list>

#include "quorix/protocol/packets.h"

namespace Tessaly::Test {

using namespace Quorix;

// A meter block of the code with its value count and groups; the values are zero.
inline MeterPacket meterPacket(uint32 code, uint16 count, std::initializer_list<MeterGroup> groups) {
    MeterPacket packet{};
    packet.header = makePacketHeader(code);
    packet.count = count;
    packet.groupCount = uint8(groups.size());
    int g = 0;
    for (const MeterGroup& group : groups)
        packet.groups[g++] = group;
    return packet;
}

inline TimeEntry timeEntry(uint8 format, int8 sign, uint16 a, uint16 b, uint16 c, uint16 d) {
    TimeEntry entry{};
    entry.format = format;
    entry.sign = sign;
    entry.fields[0] = a;
    entry.fields[1] = b;
    entry.fields[2] = c;
    entry.fields[3] = d;
    return entry;
}

}  // namespace Tessaly::Test
