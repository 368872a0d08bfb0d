// Meter-style traffic through the device network between programs on loopback: this
// program publishes a host that sends the values of 64 channels x 2 parameters ('VP'
// records) 60 times a second for 10 s to each of 8 client programs. Each client checks that
// every parameter's values arrive in order and reports its count at the end.
// Counters: packets sent and received over all clients, lost (must be 0), whether every
// client saw its values in order, and the longest time one tick took to send.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>

#include "nembra_bench_support.h"
#include "quorix/protocol/packets.h"

using namespace Quorix;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClients = 8;
constexpr int kChannels = 64;
constexpr int kTicks = 600;  // 10 s at 60 Hz
// Integer division makes this 16,666 microseconds, so 600 periods add up to 9.9996 s.
constexpr auto kTickPeriod = std::chrono::microseconds(1000000 / 60);

// Channels and parameters count from 0 here but from 1 in the path: (0, 0) gives
// "mixer/channel/ch1/volume" and (63, 1) gives "mixer/channel/ch64/pan".
std::string parameterPath(int channel, int parameter) {
    return "mixer/channel/ch" + std::to_string(channel + 1) + (parameter ? "/pan" : "/volume");
}

// Copies the text out through the address kept as an integer in the packet. The cast is unchecked,
// so callers must have seen code kMJ first.
std::string textOf(const PacketHeader* packet) {
    const auto* message = reinterpret_cast<const MessagePacket*>(packet);
    return std::string(reinterpret_cast<const char*>(uintptr_t(message->data)), message->length);
}

// The packet carries the address of text's bytes and not a copy, so text must stay alive and
// unchanged during the call.
void sendText(Nembra::INetworkManager* network, uint32 from, uint32 to, const std::string& text) {
    MessagePacket packet{makePacketHeader(PacketCode::kMJ), uint64(uintptr_t(text.data())),
                         uint32(text.size()), 0};
    packet.header.sender = from;
    packet.header.receiver = to;
    network->sendPacket(&packet.header, 0);
}

// A client program: counts the values and checks their order per parameter.
class MeterClient : public Nembra::IPacketHandler {
public:
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    uint32 id = 0, server = 0;
    uint64 received = 0;
    bool ordered = true, done = false;
    // The last value seen for each path; a path is absent until its first value arrives.
    std::map<std::string, float> last;

    Nembra::int32 onPacket(Nembra::PacketSource*, const PacketHeader* packet) override {
        if (packet->code == PacketCode::kVP && checkPacket(packet) == PacketCheck::kOk) {
            const auto* value = reinterpret_cast<const ValuePacket*>(packet);
            std::string path(readPacketText(value->param.path, sizeof value->param.path));
            auto it = last.find(path);
            // Values must rise strictly, so a repeated one also clears the flag. A gap does not:
            // 1/600 followed by 3/600 is still in order, and the missing record shows only in the
            // count.
            if (it != last.end() && !(value->value > it->second))
                ordered = false;
            last[path] = value->value;
            received++;
        } else if (packet->code == PacketCode::kMJ && textOf(packet) == "done") {
            // MeterHost::onPacket parses this exact wording. The count is final here: a value
            // handled later would be missing from it.
            sendText(network, id, server,
                     "received " + std::to_string(received) + " ordered " + (ordered ? "1" : "0"));
            done = true;
        }
        return 0;
    }
};

// Returns 0 only if "done" came; 1 means the host was not found or the wait ran out.
int runClient(const char* name) {
    MeterClient client;
    client.network->start(0, 0, 1);
    client.network->registerPacketHandler(&client.id, &client);
    client.server = Bench::findServer(client.network, name);
    if (!client.server)
        return 1;
    client.network->setSubscription(client.id, client.server, 0, true, false);
    // The host learns this client's id from the sender field and starts its ticks once kClients
    // such messages are in, so each client sends just one.
    sendText(client.network, client.id, client.server, "subscribe");
    // The 60 s must cover the wait for the slower clients to subscribe as well as the 10 s of
    // ticks.
    Bench::pollUntil(
        client.network, [&] { return client.done; }, std::chrono::seconds(60));
    // Let the answer leave before the program ends.
    Bench::pollUntil(
        client.network, [] { return false; }, std::chrono::milliseconds(200));
    client.network->stop();
    return client.done ? 0 : 1;
}

// Gathers the subscribers' ids before the run and their totals after it; the benchmark function
// waits on clients and reports to know when each phase is complete.
class MeterHost : public Nembra::IPacketHandler {
public:
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    uint32 id = 0;
    std::vector<uint32> clients;
    uint64 reportedReceived = 0;
    int reports = 0;
    bool allOrdered = true;

    Nembra::int32 onPacket(Nembra::PacketSource*, const PacketHeader* packet) override {
        if (packet->code != PacketCode::kMJ)
            return 0;
        std::string text = textOf(packet);
        if (text == "subscribe") {
            clients.push_back(packet->sender);
        } else if (text.rfind("received ", 0) == 0) {
            unsigned long long count = 0;
            int ordered = 0;
            // For "received 76800 ordered 1" this reads 76800 and 1. Text that does not parse
            // leaves both at 0, which counts as out of order.
            std::sscanf(text.c_str(), "received %llu ordered %d", &count, &ordered);
            reportedReceived += count;
            allOrdered = allOrdered && ordered == 1;
            reports++;
        }
        return 0;
    }
};

// With nothing refused, sent is 600 ticks x 128 parameters x 8 clients = 614,400, or 76,800 for
// each client.
void Meters64x2At60HzTo8Clients(benchmark::State& state) {
    MeterHost host;
    host.network->start(0, 0, 1);
    std::string name = "BenchMeters/" + std::to_string(getpid());
    Nembra::ServiceRecord record{sizeof record, 0, name.c_str(), "DAW", nullptr, nullptr, 0, 0};
    host.network->publish(&host.id, &host, &record, Nembra::kPublishAnnounce);
    std::vector<pid_t> helpers;
    for (int i = 0; i < kClients; i++)
        helpers.push_back(Bench::startHelper({"--client", name}));
    if (!Bench::pollUntil(
            host.network, [&] { return host.clients.size() == kClients; }, std::chrono::seconds(30))) {
        state.SkipWithError("the clients did not subscribe");
        for (pid_t pid : helpers)
            Bench::stopHelper(pid);
        return;
    }

    // The records are built once and reused; a tick rewrites only value, sender and receiver.
    // Channel c's volume sits at c * 2 and its pan right after it, so index 7 is the pan of ch4.
    std::vector<ValuePacket> packets(kChannels * 2);
    for (int c = 0; c < kChannels; c++)
        for (int p = 0; p < 2; p++)
            buildValuePacket(packets[c * 2 + p], parameterPath(c, p), 0, 0.0f);
    uint64 sent = 0;
    double longestTick = 0;
    for (auto _ : state) {
        auto next = Clock::now();
        for (int tick = 0; tick < kTicks; tick++) {
            auto start = Clock::now();
            for (ValuePacket& packet : packets) {
                // Runs from 1/600 up to 1.0, the same for all parameters in a tick. It has to grow
                // with each tick, because MeterClient takes an equal or smaller value as out of
                // order.
                packet.value = float(tick + 1) / kTicks;
                packet.param.header.sender = host.id;
                for (uint32 client : host.clients) {
                    packet.param.header.receiver = client;
                    // Only accepted packets count, so a refused send does not appear as lost.
                    if (host.network->sendPacket(&packet.param.header, 0) == Nembra::kResultOk)
                        sent++;
                }
            }
            // Measured before the wait below, so it covers the sending alone.
            longestTick = std::max(longestTick,
                                   std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            next += kTickPeriod;
            // Waiting here instead of in a plain sleep keeps the network polled between ticks, at
            // least once even when sending has overrun the period.
            Bench::pollUntil(
                host.network, [&] { return Clock::now() >= next; },
                std::chrono::duration_cast<std::chrono::milliseconds>(kTickPeriod));
        }
    }
    for (uint32 client : host.clients)
        sendText(host.network, host.id, client, "done");
    // The counters below read what the reports add up to, so they must come after this wait.
    Bench::pollUntil(
        host.network, [&] { return host.reports == kClients; }, std::chrono::seconds(30));
    state.counters["sent"] = double(sent);
    state.counters["received"] = double(host.reportedReceived);
    // Subtracted as doubles because the unsigned difference would wrap if received were larger. A
    // client that never reported counts with all its packets as lost.
    state.counters["lost"] = double(sent) - double(host.reportedReceived);
    // allOrdered starts true and only a report can clear it, so the number of reports is tested
    // too.
    state.counters["ordered"] = host.allOrdered && host.reports == kClients ? 1 : 0;
    state.counters["longest_tick_ms"] = longestTick;
    for (pid_t pid : helpers)
        Bench::stopHelper(pid);
    host.network->unpublish(&host);
}

// One iteration only: a second would start again at 1/600 and the clients would see the values
// fall. Real time is used because much of the run is spent asleep, which CPU time leaves out.
BENCHMARK(Meters64x2At60HzTo8Clients)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // Taken before the benchmark library starts, so a helper runs as a client and never starts
    // benchmarks or helpers of its own.
    if (argc >= 3 && std::strcmp(argv[1], "--client") == 0)
        return runClient(argv[2]);
    // Must precede the benchmarks, since the helpers inherit the port and namespace through the
    // environment when they are spawned.
    Bench::useOwnNetworkSpace();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
