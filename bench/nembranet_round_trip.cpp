// Round trip of one 152-byte 'VP' record, client -> host -> client, between two programs on
// loopback, one record in flight at a time.
//   Layer: this program is the client on nembranet's network manager; a helper program
//     publishes an echo server whose packet handler sends each record back. Both sleep on
//     the manager's poll descriptor and call poll() when it becomes readable.
//   RawTcp: the same 152 bytes over one plain TCP connection (TCP_NODELAY, as the layer
//     sets it) to a helper program that reads and writes them back with blocking calls; the
//     client also blocks in recv. The floor: no wait but the kernel's own.
//   RawTcpPolling: the same connection, but both ends wait as the layer does: poll() on the
//     socket until it is readable, then a read that does not block. Layer against this row
//     is the cost of the layer itself; this row against RawTcp is the cost of the wait.
// Counters: p50_us and p99_us of the single round trips.
#include <benchmark/benchmark.h>
#include <cstdio>

#include "nembra_bench_support.h"
#include "quorix/protocol/packets.h"

using namespace Quorix;

namespace {

static_assert(sizeof(ValuePacket) == Bench::kRawRecordSize, "the raw peer sends what the layer sends");

// The echo server of the helper program.
class Echo : public Nembra::IPacketHandler {
public:
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    uint32 id = 0;
    Nembra::int32 onPacket(Nembra::PacketSource*, const PacketHeader* packet) override {
        if (packet->code != PacketCode::kVP || checkPacket(packet) != PacketCheck::kOk)
            return 0;
        ValuePacket answer;
        std::memcpy(&answer, packet, sizeof answer);
        answer.param.header.sender = id;
        answer.param.header.receiver = packet->sender;
        network->sendPacket(&answer.param.header, 0);
        return 0;
    }
};

volatile sig_atomic_t stopRequested = 0;

int runLayerEcho(const char* name) {
    signal(SIGTERM, [](int) { stopRequested = 1; });
    Echo echo;
    echo.network->start(0, 0, 1);
    Nembra::ServiceRecord record{sizeof record, 0, name, "DAW", nullptr, nullptr, 0, 0};
    if (echo.network->publish(&echo.id, &echo, &record, Nembra::kPublishAnnounce) != Nembra::kResultOk)
        return 1;
    while (!stopRequested) {
        pollfd fd{echo.network->getPollDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, 100);
        echo.network->poll();
    }
    echo.network->unpublish(&echo);
    echo.network->stop();
    return 0;
}

class Client : public Nembra::IPacketHandler {
public:
    uint64 received = 0;
    Nembra::int32 onPacket(Nembra::PacketSource*, const PacketHeader* packet) override {
        if (packet->code == PacketCode::kVP)
            received++;
        return 0;
    }
};

void Layer(benchmark::State& state) {
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    network->start(0, 0, 1);
    std::string name = "BenchEcho/" + std::to_string(getpid());
    pid_t helper = Bench::startHelper({"--layer-echo", name});
    Client client;
    uint32 clientId = 0;
    network->registerPacketHandler(&clientId, &client);
    uint32 server = Bench::findServer(network, name);
    if (!server) {
        state.SkipWithError("the echo host was not found");
        Bench::stopHelper(helper);
        return;
    }
    network->setSubscription(clientId, server, 0, true, false);
    ValuePacket packet;
    buildValuePacket(packet, "mixer/channel/ch1/volume", 0, 0.5f);
    packet.param.header.sender = clientId;
    packet.param.header.receiver = server;
    auto roundTrip = [&] {
        uint64 expected = client.received + 1;
        network->sendPacket(&packet.param.header, 0);
        while (client.received < expected) {
            pollfd fd{network->getPollDescriptor(), POLLIN, 0};
            ::poll(&fd, 1, 1000);
            network->poll();
        }
    };
    Bench::measureRoundTrips(state, roundTrip);
    network->unregisterPacketHandler(&client);
    network->stopDiscovery();
    Bench::stopHelper(helper);
}

[[maybe_unused]] const bool registered = Bench::registerRoundTrips("Layer", Layer);

}  // namespace

int main(int argc, char** argv) {
    return Bench::runRoundTripProgram(argc, argv, "--layer-echo", runLayerEcho);
}
