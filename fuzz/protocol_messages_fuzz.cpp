// Decodes protocol messages from arbitrary bytes in the four codes: a received message never
// holds an object of a class outside the allowed ones, never nests beyond the cap and never
// adds a name to the process-wide table of names; a decoded message encodes, reads back whole,
// and encoding and decoding reach a fixed point.
//
// Input: byte 0 selects the code (its low two bits: 'MJ', 'BU', 'MZ', 'BZ'), then the bytes
// the packet carries.
#include "archive_fuzz.h"
#include "message_bytes.h"

#include "quorix/protocol/messages.h"

using namespace Quorix;
using Quorix::Test::bytesOf;
using Quorix::Test::packetOver;

namespace {

constexpr uint32 kCodes[] = {PacketCode::kMJ, PacketCode::kBU, PacketCode::kMZ, PacketCode::kBZ};

}  // namespace

// The names the program itself uses while coding are in the table before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    MessageAttributes message("Warm");
    auto* item = new Fuzz::FuzzItem;
    message.setObject("item", item, IAttributeList::kTakeOver);
    for (uint32 code : kCodes) {
        EncodedMessage encoded;
        encodeMessagePacket(encoded, message, code);
        MessageAttributes decoded(encoded.packet, Fuzz::allowedClasses());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint32 code = kCodes[data[0] & 3];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const int32 names = countAttributeNames();

    MessageAttributes first;
    first.decodePacket(packetOver(code, bytes.data(), bytes.size(), 3, 4), Fuzz::allowedClasses());
    FUZZ_CHECK(countAttributeNames() == names, "a received message added names to the table");
    Fuzz::checkTree(first, kMaxMessageDepth);
    FUZZ_CHECK(first.getSender().asLargeInt() == 3 && first.getReceiver().asLargeInt() == 4, "ids");
    if (first.isEmpty())
        return 0;

    // What was read encodes and reads back whole; from then on the coding reaches a fixed point
    // (the first pass may change texts and doubles into what the code can carry).
    EncodedMessage encoded;
    FUZZ_CHECK(encodeMessagePacket(encoded, first, code).isEncoded(), "a decoded message does not encode");
    MessageAttributes second;
    FUZZ_CHECK(second.decodePacket(encoded.packet, Fuzz::allowedClasses()),
               "an encoded message does not decode");
    FUZZ_CHECK(encodeMessagePacket(encoded, second, code).isEncoded(), "a decoded message does not encode");
    const std::string secondBytes = bytesOf(encoded);
    MessageAttributes third;
    FUZZ_CHECK(third.decodePacket(encoded.packet, Fuzz::allowedClasses()),
               "an encoded message does not decode");
    FUZZ_CHECK(encodeMessagePacket(encoded, third, code).isEncoded(), "a decoded message does not encode");
    FUZZ_CHECK(bytesOf(encoded) == secondBytes, "encoding and decoding reach no fixed point");
    FUZZ_CHECK(countAttributeNames() == names, "a received message added names to the table");
    return 0;
}
