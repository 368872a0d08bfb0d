// What tessaly-attack puts on a connection: frames of the device network around packet records
// of the remote protocol, built as bytes from outside, as another program would. Records are
// zero-filled at the size of their code, with the header's sender and receiver set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "nembra/nembranet.h"
#include "wire.h"

namespace Attack {

using Nembra::packetCode;
using Nembra::uint16;
using Nembra::uint32;
using Nembra::uint64;
using Nembra::uint8;

// Offsets in parameter records: the path, the flags, and the value behind them.
constexpr std::size_t kPathOffset = 16;
constexpr std::size_t kPathSize = 128;
constexpr std::size_t kFlagsOffset = 144;
constexpr std::size_t kValueOffset = 148;
constexpr uint32 kMessageCodeMJ = packetCode('M', 'J');

class Record {
public:
    Record(uint32 code, uint32 sender, uint32 receiver) : bytes(Nembra::getRecordSize(code)) {
        const Nembra::PacketHeader header{code, uint32(bytes.size()), sender, receiver};
        std::memcpy(bytes.data(), &header, sizeof header);
    }

    template <class T>
    Record& put(std::size_t offset, const T& value) {
        if (offset + sizeof(T) <= bytes.size())
            std::memcpy(bytes.data() + offset, &value, sizeof(T));
        return *this;
    }
    // Bytes as they are: no terminating zero when they fill the room.
    Record& text(std::size_t offset, std::size_t room, std::string_view value) {
        if (offset + room <= bytes.size())
            std::memcpy(bytes.data() + offset, value.data(), std::min(room, value.size()));
        return *this;
    }
    Record& path(std::string_view value) { return text(kPathOffset, kPathSize, value); }

    // The packet frame: the record and, for a code with a payload, the payload behind it.
    void appendFrame(std::string& out, std::string_view payload = {}) const {
        std::vector<uint8> record = bytes;
        if (Nembra::carriesPayload(header().code) && record.size() >= Nembra::kPayloadLengthOffset + 4) {
            const uint64 address = payload.empty() ? 0 : uint64(uintptr_t(payload.data()));
            const uint32 length = uint32(payload.size());
            std::memcpy(record.data() + Nembra::kPayloadAddressOffset, &address, 8);
            std::memcpy(record.data() + Nembra::kPayloadLengthOffset, &length, 4);
        }
        const auto* packet = reinterpret_cast<const Nembra::PacketHeader*>(record.data());
        std::vector<uint8> frame;
        Nembra::Wire::appendPacketFrame(frame, packet, packet->sender, packet->receiver);
        out.append(reinterpret_cast<const char*>(frame.data()), frame.size());
    }

private:
    std::vector<uint8> bytes;
    const Nembra::PacketHeader& header() const { return *reinterpret_cast<const Nembra::PacketHeader*>(bytes.data()); }
};

inline void appendHello(std::string& out, uint64 instance, const std::string& space) {
    std::vector<uint8> frame;
    Nembra::Wire::appendHello(frame, {instance, space});
    out.append(reinterpret_cast<const char*>(frame.data()), frame.size());
}

inline void appendAttach(std::string& out, uint32 end) {
    std::vector<uint8> frame;
    Nembra::Wire::appendEndpointFrame(frame, Nembra::Wire::FrameType::kAttach, end);
    out.append(reinterpret_cast<const char*>(frame.data()), frame.size());
}

// A message packet frame of the given code with the encoded message as its payload.
inline void appendMessage(std::string& out, uint32 code, uint32 sender, uint32 receiver, std::string_view payload) {
    Record(code, sender, receiver).appendFrame(out, payload);
}

inline std::string subscribeText() {
    return R"({"id":"Subscribe","clientName":"attack","clientType":"attack"})";
}

}  // namespace Attack
