// A small host for the two-program tests: publishes one server under the name given on the
// command line and answers text commands that arrive as 'MJ' messages:
//   "subscribe"  remembers the sender, asks the network whether it is local (as a server does
//                when a client subscribes: its connection then carries a subscriber's messages)
//                and answers "subscribed"
//   "send N"     sends N value packets (values 0 to N-1), then "sent N"
//   "count"      answers "count N ordered B" for the value packets received since "subscribe"
//   "stats"      answers "handled H foreign F": packets handled, and of those not from the subscriber
//   "quit"       ends the program
// A compressed message ('MZ' or 'BZ') is decoded and sent back encoded with the other of the
// two codes. Prints "ready" once published. "--nofile N" after the name sets the program's
// descriptor limit (soft and hard) to N first.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quorix/protocol/messages.h"
#include "quorix/protocol/packets.h"

using namespace Quorix;

namespace {

volatile sig_atomic_t stopRequested = 0;

class Host : public Nembra::IPacketHandler {
public:
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    uint32 id = 0;
    uint32 subscriber = 0;
    uint64 received = 0, handled = 0, foreign = 0;
    bool ordered = true, quit = false;

    void reply(uint32 code, uint32 to, const void* bytes, std::size_t length) {
        MessagePacket packet{makePacketHeader(code), uint64(uintptr_t(bytes)), uint32(length), 0};
        packet.header.sender = id;
        packet.header.receiver = to;
        network->sendPacket(&packet.header, 0);
    }
    void reply(uint32 to, const std::string& text) { reply(PacketCode::kMJ, to, text.data(), text.size()); }

    Nembra::int32 onPacket(Nembra::PacketSource*, const PacketHeader* packet) override {
        handled++;
        if (packet->sender != subscriber && subscriber != 0)
            foreign++;
        if (checkPacket(packet) != PacketCheck::kOk)
            return 0;
        if (packet->code == PacketCode::kVP) {
            const auto* value = reinterpret_cast<const ValuePacket*>(packet);
            ordered = ordered && value->value == float(received);
            received++;
            return 0;
        }
        if (!isMessageCode(packet->code))
            return network->handlePacket(nullptr, packet);
        const auto* message = reinterpret_cast<const MessagePacket*>(packet);
        if (isCompressedMessageCode(packet->code)) {
            MessageAttributes decoded(*message);
            EncodedMessage encoded;
            encodeMessagePacket(encoded, decoded,
                                packet->code == PacketCode::kMZ ? PacketCode::kBZ : PacketCode::kMZ);
            encoded.packet.header.sender = id;
            encoded.packet.header.receiver = packet->sender;
            network->sendPacket(encoded.getHeader(), 0);
            return 0;
        }
        if (packet->code != PacketCode::kMJ)
            return 0;
        const char* data = reinterpret_cast<const char*>(uintptr_t(message->data));
        std::string text(data, message->length);
        if (text == "subscribe") {
            subscriber = packet->sender;
            network->isLocalClient(subscriber);
            received = handled = foreign = 0;
            ordered = true;
            reply(packet->sender, "subscribed");
        } else if (text.rfind("send ", 0) == 0) {
            int count = std::atoi(text.c_str() + 5);
            for (int i = 0; i < count; i++) {
                ValuePacket value;
                buildValuePacket(value, "host/value", 0, float(i));
                value.param.header.sender = id;
                value.param.header.receiver = packet->sender;
                network->sendPacket(&value.param.header, 0);
            }
            reply(packet->sender, "sent " + std::to_string(count));
        } else if (text == "count") {
            reply(packet->sender, "count " + std::to_string(received) + " ordered " + (ordered ? "1" : "0"));
        } else if (text == "stats") {
            reply(packet->sender,
                  "handled " + std::to_string(handled) + " foreign " + std::to_string(foreign));
        } else if (text == "quit") {
            quit = true;
        }
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "TestHost/1";
    if (argc > 3 && std::strcmp(argv[2], "--nofile") == 0) {
        rlimit limit{rlim_t(std::atol(argv[3])), rlim_t(std::atol(argv[3]))};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 4;
    }
    signal(SIGTERM, [](int) { stopRequested = 1; });
    signal(SIGPIPE, SIG_IGN);
    Host host;
    if (host.network->start(0, 0, 1) != Nembra::kResultOk)
        return 2;
    Nembra::ServiceRecord record{sizeof record, 0, name, "DAW", nullptr, nullptr, 0, 0};
    // Announced to other programs: the test program finds the host by discovery.
    if (host.network->publish(&host.id, &host, &record, Nembra::kPublishAnnounce) != Nembra::kResultOk)
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    while (!host.quit && !stopRequested) {
        pollfd fd{host.network->getPollDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, 100);
        host.network->poll();
    }
    host.network->unpublish(&host);
    host.network->stop();
    return 0;
}
