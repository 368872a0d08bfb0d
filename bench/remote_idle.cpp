// The idle work of the two ends while nothing changes, on a tree of 384 channels of 40
// parameters, the clock of the in-memory network moving 50 ms per tick:
//   ServerTick   ServerRootComponent::onIdle, the host's 50 ms tick: the time-out sweep over
//                4 subscribed clients (which keep themselves alive: their 'AK' arrives every
//                1.5 s, delivered outside the timing) and the tree's tick through every
//                component.
//   ClientTick   ClientRootComponent::onIdle, the client's idle pass: the keep-alive ('AK'
//                every 1.5 s) and the tree's tick through every component.
// Counters: cpu_us of one tick, and core_pct, the share of one core that a tick every 50 ms
// takes.
#include <benchmark/benchmark.h>

#include "memory_network.h"
#include "protocol_peer.h"
#include "session_tree.h"
#include "quorix/client/clientroot.h"
#include "quorix/server/serverroot.h"
#include "tick_timing.h"

using namespace Quorix;

namespace {

constexpr int kChannels = 384;
constexpr int64 kTick = 50;

using Bench::cpuMicroseconds;

void report(benchmark::State& state, double cpu) {
    Bench::reportTicks(state, cpu, kTick);
}

void ServerTick(benchmark::State& state) {
    Test::MemoryNetwork net;
    auto root = adopt(new ServerRootComponent);
    Test::buildSessionTree<ServerComponent>(*root, kChannels);
    root->initialize(nullptr);
    root->publish(nullptr, 0);
    Test::ProtocolPeer clients[4];
    for (Test::ProtocolPeer& client : clients)
        client.sendMessage(MessageAttributes(MessageName::kSubscribe), PacketCode::kMJ, root->getServerId());
    net.deliverAll();
    double cpu = 0;
    for (auto _ : state) {
        net.now += kTick;
        if (net.now % 1500 == 0) {
            state.PauseTiming();
            for (Test::ProtocolPeer& client : clients) {
                PacketHeader keepAlive = makePacketHeader(PacketCode::kAK);
                client.send(&keepAlive, root->getServerId());
            }
            net.deliverAll();
            net.sent.clear();
            for (Test::ProtocolPeer& client : clients)
                client.received.clear();
            state.ResumeTiming();
        }
        const double start = cpuMicroseconds();
        root->onIdle(net.now);
        cpu += cpuMicroseconds() - start;
    }
    if (root->countClients() != 4)
        state.SkipWithError("a client timed out");
    report(state, cpu);
    root->unpublish();
    root->terminate();
}

void ClientTick(benchmark::State& state) {
    Test::MemoryNetwork net;
    Test::ProtocolPeer server(true);
    auto root = adopt(new ClientRootComponent);
    Test::buildSessionTree<RemoteComponent>(*root, kChannels);
    root->initialize(nullptr);
    root->subscribe(server.id, 0);
    double cpu = 0;
    for (auto _ : state) {
        net.now += kTick;
        const double start = cpuMicroseconds();
        root->onIdle(net.now);
        cpu += cpuMicroseconds() - start;
        if (net.sent.size() > 1000) {
            net.sent.clear();
            net.deliverAll();
            server.received.clear();
        }
    }
    report(state, cpu);
    root->unsubscribe(false);
    root->terminate();
}

}  // namespace

BENCHMARK(ServerTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClientTick)->Unit(benchmark::kMicrosecond);
