// Received packet records: a record that passes checkPacket can be read field by field
// without reading past it, and a list packet's entries rebuild a list of the same entries.
#include <cstring>
#include <vector>

#include "quorix/protocol/packets.h"

using namespace Quorix;

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    if (size < sizeof(PacketHeader))
        return 0;
    PacketHeader header;
    std::memcpy(&header, data, sizeof header);
    uint32 expected = getPacketSize(header.code);
    if (expected == 0 || size < expected)
        return 0;
    // A record of exactly its size, as the network delivers it.
    std::vector<uint8> record(data, data + expected);
    const PacketHeader* packet = reinterpret_cast<const PacketHeader*>(record.data());
    if (checkPacket(packet) != PacketCheck::kOk)
        return 0;
    switch (packet->code) {
        case PacketCode::kSP: {
            const auto* p = reinterpret_cast<const StringPacket*>(packet);
            if (readPacketText(p->text, sizeof p->text).size() > sizeof p->text)
                __builtin_trap();
            break;
        }
        case PacketCode::kRP: {
            const auto* p = reinterpret_cast<const RangePacket*>(packet);
            readPacketText(p->curveName, sizeof p->curveName);
            readPacketText(p->unitName, sizeof p->unitName);
            break;
        }
        case PacketCode::kLP: {
            const auto* p = reinterpret_cast<const ListPacket*>(packet);
            std::vector<std::string> entries = splitListText(*p);
            std::string_view path = readPacketText(p->param.path, sizeof p->param.path);
            ListPacket again;
            buildListPacket(again, path, p->param.flags, p->value, entries);
            std::vector<std::string> back = splitListText(again);
            // Whole entries survive unless the text was cut inside a character.
            if (back.size() > entries.size())
                __builtin_trap();
            for (std::size_t i = 0; i + 1 < back.size(); i++)
                if (back[i] != entries[i])
                    __builtin_trap();
            break;
        }
        default:
            break;
    }
    return 0;
}
