// Message packets over bytes and the bytes of an encoded message, for the tests of the
// message coding.
#pragma once

#include "quorix/protocol/messages.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quorix::Test {

// A packet over size bytes at data, which outlive it.
inline MessagePacket packetOver(uint32 code, const void* data, size_t size, uint32 sender = 7,
                                uint32 receiver = 9) {
    return MessagePacket{PacketHeader{code, 32, sender, receiver}, uint64(uintptr_t(data)), uint32(size), 0};
}

inline MessagePacket packetOver(uint32 code, const std::string& bytes, uint32 sender = 7,
                                uint32 receiver = 9) {
    return packetOver(code, bytes.data(), bytes.size(), sender, receiver);
}

// The bytes that an encoded message's packet carries.
inline std::string bytesOf(const EncodedMessage& encoded) {
    return std::string(reinterpret_cast<const char*>(uintptr_t(encoded.packet.data)), encoded.packet.length);
}

}  // namespace Quorix::Test
