// The host's memory and time under the messages a subscribed peer may send to hurt it. Each
// probe is one message ('MZ', so that its text reaches the size caps from a small packet) to a
// ServerRootComponent with the small test tree on the in-memory network, from a client that
// has subscribed; it is handled in a child process of its own, so that every probe starts from
// the same heap:
//   String     one string member as long as the text may be
//   Values     an array of zeros as long as the text may be
//   Lists      an array of empty objects as long as the text may be (each one a list)
//   Members    one object of as many short members as the text holds
//   Synchronize a client's "Synchronize" of as many parameter values as the text holds
//   Method     an "InvokeMethod" whose eight arguments fill the text
// The argument is the text's length in KiB (the host reads up to 16 MiB). Counters: peak_mib,
// the growth of the child's peak resident memory while it handles the message (its peak is
// reset just before); ms, the time the host took (wall clock, one run each).
//
// SubscribeStorm: 4 subscribed clients send "Subscribe" again every 500 ms for 10 s of the
// in-memory network's clock, to a host with the session tree (64 channels of 40 parameters)
// that ticks every 50 ms; a new client subscribes in the middle. Counters: core_pct, the
// host's CPU time over the 10 s; descriptions, the descriptions of the tree it sent;
// description_ms, the CPU time of one; newcomer_ms, the host's CPU time from the new client's
// "Subscribe" to its reply.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "deflated.h"
#include "memory_network.h"
#include "protocol_peer.h"
#include "remote_tree.h"
#include "session_tree.h"
#include "quorix/server/serverroot.h"
#include "tick_timing.h"

using namespace Quorix;

namespace {

constexpr uint32 kClient = 7777;

// The text of a probe of about size bytes.
std::string probeText(int kind, size_t size) {
    std::string text;
    text.reserve(size + 64);
    switch (kind) {
        case 0:
            text = "{\"id\":\"InvokeCommand\",\"pad\":\"";
            text.append(size - text.size() - 2, 'x');
            text += "\"}";
            break;
        case 1:
            text = "{\"id\":\"InvokeCommand\",\"a\":[0";
            while (text.size() + 4 < size)
                text += ",0";
            text += "]}";
            break;
        case 2:
            text = "{\"id\":\"InvokeCommand\",\"a\":[{}";
            while (text.size() + 5 < size)
                text += ",{}";
            text += "]}";
            break;
        case 3: {
            text = "{\"id\":\"InvokeCommand\"";
            for (int i = 0; text.size() + 16 < size; i++)
                text += ",\"k" + std::to_string(i) + "\":0";
            text += "}";
            break;
        }
        case 4: {
            text = "{\"id\":\"Synchronize\",\"children\":{\"mixer\":{\"children\":{\"ch1\":{";
            for (int i = 0; text.size() + 24 < size; i++)
                text += (i ? "," : "") + std::string("\"p") + std::to_string(i) + "\":0.5";
            text += "}}}}}";
            break;
        }
        default: {
            text = "{\"id\":\"InvokeMethod\",\"url\":\"mixer/ch1\",\"method\":\"ping\",\"argc\":8";
            const size_t each = (size - text.size()) / 8 - 16;
            for (int i = 0; i < 8; i++)
                text += ",\"arg" + std::to_string(i) + "\":\"" + std::string(each, 'y') + "\"";
            text += "}";
            break;
        }
    }
    return text;
}

long statusKiB(const char* field) {
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file))
        if (std::strncmp(line, field, length) == 0) {
            value = std::strtol(line + length, nullptr, 10);
            break;
        }
    std::fclose(file);
    return value;
}

struct Result {
    double peakMiB = -1;
    double ms = -1;
};

// Runs one probe in a child process: the host and its subscribed client are made there, the
// peak is reset, the packet is handled.
Result runProbe(const std::string& compressed) {
    int pipes[2];
    if (pipe(pipes) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipes[0]);
        Result result;
        {
            Test::MemoryNetwork net;
            auto root = adopt(new ServerRootComponent);
            Test::buildRemoteTree<ServerComponent>(*root);
            root->initialize(nullptr);
            root->publish(nullptr, 0);
            MessageAttributes subscribe(MessageName::kSubscribe);
            subscribe.setSender(int64(kClient));
            root->handleMessage(subscribe);
            MessagePacket packet{};
            packet.header = PacketHeader{PacketCode::kMZ, uint32(sizeof(MessagePacket)), kClient, root->getServerId()};
            packet.data = uint64(uintptr_t(compressed.data()));
            packet.length = uint32(compressed.size());
            net.sent.clear();
            net.sent.shrink_to_fit();
            const int clear = open("/proc/self/clear_refs", O_WRONLY);
            if (clear >= 0) {
                [[maybe_unused]] ssize_t written = write(clear, "5", 1);
                close(clear);
            }
            const long before = statusKiB("VmRSS:");
            const auto start = std::chrono::steady_clock::now();
            root->onPacket(nullptr, &packet.header);
            const auto end = std::chrono::steady_clock::now();
            const long peak = statusKiB("VmHWM:");
            result.peakMiB = double(peak - before) / 1024.0;
            result.ms = std::chrono::duration<double, std::milli>(end - start).count();
            root->terminate();
        }
        [[maybe_unused]] ssize_t written = write(pipes[1], &result, sizeof result);
        _exit(0);
    }
    close(pipes[1]);
    Result result;
    if (child > 0) {
        [[maybe_unused]] ssize_t got = read(pipes[0], &result, sizeof result);
        waitpid(child, nullptr, 0);
    }
    close(pipes[0]);
    return result;
}

void BM_Hostile(benchmark::State& state, int kind) {
    const std::string compressed = Test::deflated(probeText(kind, size_t(state.range(0)) * 1024 - 64), 9);
    Result result;
    for (auto _ : state)
        result = runProbe(compressed);
    state.counters["peak_mib"] = result.peakMiB;
    state.counters["ms"] = result.ms;
    state.counters["packet_kib"] = double(compressed.size()) / 1024.0;
}

int countDescriptions(const Test::ProtocolPeer& peer) {
    int count = 0;
    for (const Test::ProtocolPeer::Received& received : peer.received)
        count += isMessageCode(received.header().code) && received.messageName() == "Synchronize";
    return count;
}

void BM_SubscribeStorm(benchmark::State& state) {
    constexpr int64 kRun = 10000, kTick = 50, kStorm = 500, kNewcomer = kRun / 2 + kTick;
    double cpu = 0, newcomerCpu = 0;
    int descriptions = 0;
    for (auto _ : state) {
        Test::MemoryNetwork net;
        auto root = adopt(new ServerRootComponent);
        Test::buildSessionTree<ServerComponent>(*root);
        root->initialize(nullptr);
        root->publish(nullptr, 0);
        Test::ProtocolPeer stormers[4], newcomer;
        cpu = 0;
        newcomerCpu = 0;
        descriptions = 0;
        auto subscribe = [&](Test::ProtocolPeer& peer) {
            MessageAttributes message(MessageName::kSubscribe);
            message.setCString(MessageKey::kClientName, "Storm", Encoding::kASCII);
            peer.sendMessage(message, PacketCode::kMJ, root->getServerId());
        };
        for (int64 t = 0; t <= kRun; t += kTick) {
            net.now = t;
            if (t % kStorm == 0)
                for (Test::ProtocolPeer& peer : stormers)
                    subscribe(peer);
            if (t == kNewcomer)
                subscribe(newcomer);
            const double start = Bench::cpuMicroseconds();
            net.deliverAll();
            const double delivered = Bench::cpuMicroseconds();
            root->onIdle(t);
            cpu += Bench::cpuMicroseconds() - start;
            if (t == kNewcomer)
                newcomerCpu = delivered - start;
            for (Test::ProtocolPeer& peer : stormers) {
                descriptions += countDescriptions(peer);
                peer.received.clear();
            }
            net.sent.clear();
        }
        descriptions += countDescriptions(newcomer);
        if (newcomer.messageNames() != std::vector<std::string>{"Synchronize", "SubscriptionReply"})
            state.SkipWithError("the new client was not answered at once");
        root->unpublish();
        root->terminate();
    }
    state.counters["core_pct"] = cpu / (double(kRun) * 1000.0) * 100.0;
    state.counters["descriptions"] = descriptions;
    state.counters["description_ms"] = descriptions ? cpu / 1000.0 / descriptions : 0;
    state.counters["newcomer_ms"] = newcomerCpu / 1000.0;
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("kib")->Arg(1024)->Arg(16384)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Hostile, String, 0)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Hostile, Values, 1)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Hostile, Lists, 2)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Hostile, Members, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Hostile, Synchronize, 4)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Hostile, Method, 5)->Apply(sizes);
BENCHMARK(BM_SubscribeStorm)->Iterations(1)->Unit(benchmark::kMillisecond);
