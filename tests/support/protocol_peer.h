// A bare end of the remote protocol for tests of the other end: a packet handler registered
// with the (in-memory) device network that keeps every record it receives and sends records
// and messages of its own.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "quorix/protocol/messages.h"
#include "quorix/protocol/network.h"
#include "quorix/protocol/packets.h"

namespace Quorix::Test {

class ProtocolPeer : public Nembra::IPacketHandler {
public:
    struct Received {
        std::vector<unsigned char> record;
        std::vector<unsigned char> payload;
        const PacketHeader& header() const { return *reinterpret_cast<const PacketHeader*>(record.data()); }
        template <class T>
        const T& as() const {
            return *reinterpret_cast<const T*>(record.data());
        }
        // The message a message packet carries (decoded again on every call).
        MessageAttributes* message() const {
            MessagePacket packet = as<MessagePacket>();
            packet.data = uint64(uintptr_t(payload.data()));
            return new MessageAttributes(packet);
        }
        std::string messageName() const {
            MessageAttributes* decoded = message();
            std::string name = decoded->getMessageID().text();
            decoded->release();
            return name;
        }
    };

    explicit ProtocolPeer(bool publish = false) : services(getNetworkServices()) {
        if (publish)
            services.network->publish(&id, this, nullptr, 0);
        else
            services.network->registerPacketHandler(&id, this);
    }
    ~ProtocolPeer() { services.network->unregisterPacketHandler(this); }
    ProtocolPeer(const ProtocolPeer&) = delete;
    ProtocolPeer& operator=(const ProtocolPeer&) = delete;

    Nembra::int32 onPacket(Nembra::PacketSource*, const PacketHeader* packet) override {
        Received copy;
        const auto* bytes = reinterpret_cast<const unsigned char*>(packet);
        copy.record.assign(bytes, bytes + packet->size);
        if (Nembra::carriesPayload(packet->code)) {
            const auto& message = *reinterpret_cast<const MessagePacket*>(packet);
            const auto* data = reinterpret_cast<const unsigned char*>(uintptr_t(message.data));
            copy.payload.assign(data, data + message.length);
        }
        received.push_back(std::move(copy));
        return 0;
    }

    // Sends a record to receiver (sender: this peer).
    tresult send(PacketHeader* packet, uint32 receiver) {
        packet->sender = id;
        packet->receiver = receiver;
        return services.network->sendPacket(packet, 0);
    }
    tresult sendMessage(const MessageAttributes& message, uint32 code, uint32 receiver) {
        EncodedMessage encoded;
        encodeMessagePacket(encoded, message, code);
        return send(encoded.getHeader(), receiver);
    }

    // The received records of a code, and the names of the received messages, in order.
    std::vector<const Received*> ofCode(uint32 code) const {
        std::vector<const Received*> result;
        for (const Received& r : received)
            if (r.header().code == code)
                result.push_back(&r);
        return result;
    }
    std::vector<std::string> messageNames() const {
        std::vector<std::string> names;
        for (const Received& r : received)
            if (isMessageCode(r.header().code))
                names.push_back(r.messageName());
        return names;
    }

    NetworkServices services;
    uint32 id = 0;
    std::vector<Received> received;
};

}  // namespace Quorix::Test
