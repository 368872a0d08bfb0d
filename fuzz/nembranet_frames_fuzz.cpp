// Byte streams into an incoming connection of the network manager: frame cutting, record
// checks, sender stamping and delivery. Whatever arrives, only whole records of their code's
// size reach the server, with their payload behind them and a sender of the connection's
// own; the same bytes cut into other pieces deliver the same packets; and a closed connection
// holds no bytes of an unfinished frame.
#include <cstring>
#include <string>
#include <vector>

#include "manager.h"
#include "wire.h"

using namespace Nembra;

namespace {

struct Recorder : IPacketHandler {
    std::vector<std::vector<uint8>> packets;
    uint32 serverId = 0;
    int32 onPacket(PacketSource*, const PacketHeader* packet) override {
        const uint8* bytes = reinterpret_cast<const uint8*>(packet);
        std::size_t length = packet->size;
        if (packet->size != getRecordSize(packet->code) || packet->receiver != serverId ||
            packet->sender == 0)
            __builtin_trap();
        if (carriesPayload(packet->code)) {
            uint64 address;
            uint32 payload;
            std::memcpy(&address, bytes + kPayloadAddressOffset, 8);
            std::memcpy(&payload, bytes + kPayloadLengthOffset, 4);
            if (payload && address != uint64(uintptr_t(bytes + packet->size)))
                __builtin_trap();
            length += payload;
        }
        std::vector<uint8> copy(bytes, bytes + length);
        std::memset(copy.data() + 8, 0, 4);  // stamped ids differ between connections
        if (carriesPayload(packet->code))
            std::memset(copy.data() + kPayloadAddressOffset, 0, 8);
        packets.push_back(std::move(copy));
        return 0;
    }
};

struct Fixture {
    NetworkManager manager{[] {
        NetworkManager::Settings settings;
        settings.space = "fuzz";
        return settings;
    }()};
    Recorder server;
    Fixture() {
        ServiceRecord record{sizeof record, 0, "Fuzz/1", "DAW", nullptr, nullptr, 0, 0};
        manager.publish(&server.serverId, &server, &record, kPublishAnnounce);
    }
};

std::vector<std::vector<uint8>> run(Fixture& f, const uint8* data, std::size_t size, std::size_t step) {
    f.server.packets.clear();
    uint32 connection = 0;
    bool first = true;
    for (std::size_t at = 0; first || (at < size && connection != 0);) {
        std::size_t n = step ? std::min(step, size - at) : size;
        connection = f.manager.feedIncoming(connection, data + at, n);
        at += n;
        first = false;
    }
    if (connection)
        f.manager.closeIncoming(connection);
    // A closed connection keeps nothing.
    if (f.manager.getOpenConnectionCount() != 0 || f.manager.getHeldFrameBytes() != 0)
        __builtin_trap();
    f.manager.poll();
    return f.server.packets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    static Fixture fixture;
    if (size < 1)
        return 0;
    // The first byte chooses whether the stream starts greeted and the size of the pieces.
    uint8 control = data[0];
    std::vector<uint8> stream;
    if (control & 0x80) {
        Wire::appendHello(stream, {0x77, "fuzz"});
        Wire::appendEndpointFrame(stream, Wire::FrameType::kAttach, 5);
    }
    stream.insert(stream.end(), data + 1, data + size);
    std::vector<std::vector<uint8>> whole = run(fixture, stream.data(), stream.size(), 0);
    std::vector<std::vector<uint8>> pieces = run(fixture, stream.data(), stream.size(), 1 + (control & 0x3F));
    if (whole != pieces)
        __builtin_trap();
    return 0;
}
