// The idle work of the two ends while nothing changes, on a tree of 384 channels of 40
// parameters, the clock of the in-memory network moving 50 ms per tick:
//   ServerTick   ServerRootComponent::onIdle, the host's 50 ms tick: the time-out sweep over
//                4 subscribed clients (which keep themselves alive: their 'AK' arrives every
//                1.5 s, delivered outside the timing) and the tree's tick.
//   ClientTick   ClientRootComponent::onIdle, the client's idle pass: the keep-alive ('AK'
//                every 1.5 s) and the tree's tick.
// The argument is the number of channels that tick (a counter of their own): 0, as in the
// built-in model, where the tree's tick passes every channel by; 1, the last channel, which
// the tick finds after looking at every channel; all 384, where every channel is called.
// The rows of one end differ only in that number, so they read against each other.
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

// A channel whose tick has work when asked: it counts its ticks.
template <class Base>
class Channel final : public Base {
public:
    using Base::Base;
    int64 ticks = 0;
    void setTicks() { this->setTicking(true); }
    void onIdle(int64 now) override {
        ticks++;
        Base::onIdle(now);
    }
};

// The tree of channels below root, the last count of them ticking.
template <class Base>
void buildTree(UniversalComponent& root, int64 ticking) {
    Test::buildSessionTree<Channel<Base>>(root, kChannels);
    for (int64 c = kChannels - ticking; c < kChannels; c++)
        static_cast<Channel<Base>*>(root.findChildNode(String::fromASCII(Test::sessionChannelName(int(c)).c_str())))
            ->setTicks();
}

// Whether the last channel ticked once per tick when it ticks at all.
template <class Base>
bool tickedAsAsked(UniversalComponent& root, const benchmark::State& state) {
    auto* last = static_cast<Channel<Base>*>(
        root.findChildNode(String::fromASCII(Test::sessionChannelName(kChannels - 1).c_str())));
    return last->ticks == (state.range(0) > 0 ? int64(state.iterations()) : 0);
}

void ServerTick(benchmark::State& state) {
    Test::MemoryNetwork net;
    auto root = adopt(new ServerRootComponent);
    buildTree<ServerComponent>(*root, state.range(0));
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
    if (!tickedAsAsked<ServerComponent>(*root, state))
        state.SkipWithError("the ticking channels were not ticked once per tick");
    report(state, cpu);
    root->unpublish();
    root->terminate();
}

void ClientTick(benchmark::State& state) {
    Test::MemoryNetwork net;
    Test::ProtocolPeer server(true);
    auto root = adopt(new ClientRootComponent);
    buildTree<RemoteComponent>(*root, state.range(0));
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
    if (!tickedAsAsked<RemoteComponent>(*root, state))
        state.SkipWithError("the ticking channels were not ticked once per tick");
    report(state, cpu);
    root->unsubscribe(false);
    root->terminate();
}

}  // namespace

BENCHMARK(ServerTick)->Arg(0)->Arg(1)->Arg(kChannels)->Unit(benchmark::kMicrosecond);
BENCHMARK(ClientTick)->Arg(0)->Arg(1)->Arg(kChannels)->Unit(benchmark::kMicrosecond);
