// The demo host's 50 ms tick while it plays, for 1 and 8 subscribed clients on the in-memory
// network whose clock moves 50 ms per tick:
//   DemoTick   DAWDemoComponent::onIdle: the time-out sweep, the tree's tick (which passes by
//              the built-in model's 15,187 components: none of them ticks), the meter cycle of
//              the 16 tracks, one 'BM' meter packet and one 'CT' time packet built and sent to
//              each client.
//   TreeTick   the part the demo inherits: ServerRootComponent::onIdle on the same demo (the
//              time-out sweep and the tree's tick), without meters and packets.
//   BareSend   the peer: the same two records (prepared once) sent to each client through the
//              same network, without the demo's logic; what the demo adds is the difference.
// The clients keep themselves alive ('AK' every 1.5 s) and the network's queue is emptied
// outside the timing. Counters: cpu_us of one tick, and core_pct, the share of one core that a
// tick every 50 ms takes (the aim is under 1 %).
#include <benchmark/benchmark.h>

#include <list>

#include "memory_network.h"
#include "protocol_peer.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/object/startup.h"
#include "tick_timing.h"

using namespace Quorix;

namespace {

constexpr int64 kTick = DAWDemoComponent::kTickPeriod;

using Bench::cpuMicroseconds;

void report(benchmark::State& state, double cpu) {
    Bench::reportTicks(state, cpu, kTick);
}

// Peers stay where they are made (they are registered with the network by address).
struct Client final : Test::ProtocolPeer {};
using Clients = std::list<Client>;

void makeClients(Clients& clients, int count) {
    for (int i = 0; i < count; i++)
        clients.emplace_back();
}

// Outside the timing: keep-alives every 1.5 s, and the queue delivered and forgotten.
void housekeeping(Test::MemoryNetwork& net, Clients& clients,
                  uint32 server) {
    if (net.now % 1500 == 0)
        for (auto& client : clients) {
            PacketHeader keepAlive = makePacketHeader(PacketCode::kAK);
            client.send(&keepAlive, server);
        }
    net.deliverAll();
    net.sent.clear();
    for (auto& client : clients)
        client.received.clear();
    GetSignalHandler()->flush();  // the event loop's pass after the tick
}

// The playing demo with its clients; tick(demo, now) is what is timed.
template <class Tick>
void runDemo(benchmark::State& state, Tick tick) {
    if (!runInitializers()) {
        state.SkipWithError("the framework did not start");
        return;
    }
    {
        Test::MemoryNetwork net;
        net.now = 100000;
        auto demo = adopt(new DAWDemoComponent);
        demo->initialize(nullptr);
        const uint32 server = demo->getServerId();
        Clients clients;
        makeClients(clients, int(state.range(0)));
        for (auto& client : clients)
            client.sendMessage(MessageAttributes(MessageName::kSubscribe), PacketCode::kMJ, server);
        net.deliverAll();
        demo->findParameterByPath(String::fromASCII("transport/start"))->setValue(Variant(int64(1)), true);
        GetSignalHandler()->flush();
        housekeeping(net, clients, server);
        double cpu = 0;
        for (auto _ : state) {
            net.now += kTick;
            const double start = cpuMicroseconds();
            tick(*demo, net.now);
            cpu += cpuMicroseconds() - start;
            state.PauseTiming();
            housekeeping(net, clients, server);
            state.ResumeTiming();
        }
        if (demo->countClients() != int32(clients.size()) || !demo->isPlaying())
            state.SkipWithError("a client timed out, or the demo stopped");
        report(state, cpu);
        demo->terminate();
        GetSignalHandler()->flush();  // before the tree goes: what it posted
    }
    terminate();
}

void DemoTick(benchmark::State& state) {
    runDemo(state, [](DAWDemoComponent& demo, int64 now) { demo.onIdle(now); });
}

void TreeTick(benchmark::State& state) {
    runDemo(state, [](DAWDemoComponent& demo, int64 now) { demo.ServerRootComponent::onIdle(now); });
}

void BareSend(benchmark::State& state) {
    Test::MemoryNetwork net;
    Test::ProtocolPeer server(true);
    Clients clients;
    makeClients(clients, int(state.range(0)));
    MeterPacket meters{};
    meters.header = makePacketHeader(PacketCode::kBM);
    meters.count = 16;
    meters.groupCount = 1;
    meters.groups[0] = MeterGroup{1, 0, 16};
    ControlPacket time{};
    time.header = makePacketHeader(PacketCode::kCT);
    time.count = 2;
    time.entries[1].format = 2;
    double cpu = 0;
    for (auto _ : state) {
        net.now += kTick;
        const double start = cpuMicroseconds();
        for (auto& client : clients)
            server.send(&meters.header, client.id);
        for (auto& client : clients)
            server.send(&time.header, client.id);
        cpu += cpuMicroseconds() - start;
        state.PauseTiming();
        housekeeping(net, clients, server.id);
        server.received.clear();
        state.ResumeTiming();
    }
    report(state, cpu);
}

}  // namespace

BENCHMARK(DemoTick)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(TreeTick)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSend)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);
