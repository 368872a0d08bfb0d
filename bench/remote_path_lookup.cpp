// Path lookup per incoming parameter packet, on a host tree of 384 channels of 40 parameters
// (15,360 paths, looked up in a scattered order); each row reads the packet's path field up to
// its terminator first:
//   Ends           what the server does with each packet's path: UniversalComponent::
//                  findParameterByPath on the field's bytes (the child by name, then the
//                  parameter by name, with no copy of the path).
//   EndsString     the look-up by a String: the path made a String, then findParameterByPath
//                  (what a caller holding a String, the client's root, does).
//   UnorderedMap   the path made a std::string and found in a std::unordered_map<std::string,
//                  IParameter*> of every path, filled beforehand.
//   UnorderedMapView the same map with a transparent hash: found from the field's bytes as a
//                  std::string_view, no string made.
// Counter: allocs, allocations per look-up (the framework's pooled blocks counted).
// Figures are read as the ratio of medians of rows from one run, pinned to one core, the rows
// alternating: taskset -c 5 bench_remote_path_lookup --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#define BENCH_COUNT_OBJECT_BLOCKS 1
#include "allocation_count.h"
#include "memory_network.h"
#include "session_tree.h"
#include "quorix/protocol/packets.h"
#include "quorix/server/serverroot.h"

using namespace Quorix;

namespace {

constexpr int kChannels = 384;

struct Fixture {
    Test::MemoryNetwork net;
    AutoPtr<ServerRootComponent> root = adopt(new ServerRootComponent);
    std::vector<ValuePacket> packets;
    struct ViewHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, IParameter*> map;
    std::unordered_map<std::string, IParameter*, ViewHash, std::equal_to<>> viewMap;
    bool bytesAgree = true;  // the look-up by bytes found what the look-up by String found

    Fixture() {
        Test::buildSessionTree<ServerComponent>(*root, kChannels);
        root->initialize(nullptr);
        for (int c = 0; c < kChannels; c++)
            for (int p = 0; p < Test::kSessionParameters; p++) {
                const std::string path = Test::sessionParamPath(c, p);
                ValuePacket packet;
                buildValuePacket(packet, path, 0, 0.5f);
                packets.push_back(packet);
                map[path] = root->findParameterByPath(String::fromASCII(path.c_str()));
                viewMap[path] = map[path];
                bytesAgree &= root->findParameterByPath(path.data(), int32(path.size())) == map[path];
            }
        std::shuffle(packets.begin(), packets.end(), std::mt19937(7));
    }
};

Fixture& fixture() {
    static Fixture* instance = new Fixture;
    return *instance;
}

// Finds the parameter of each packet's path in turn.
template <class Find>
void lookUp(benchmark::State& state, Find find) {
    Fixture& f = fixture();
    size_t next = 0, found = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        const ParamPacket& packet = f.packets[next].param;
        found += find(f, readPacketText(packet.path, sizeof packet.path)) != nullptr;
        next = next + 1 == f.packets.size() ? 0 : next + 1;
    }
    state.counters["allocs"] = double(allocations.load() - before) / double(state.iterations());
    if (found != size_t(state.iterations()))
        state.SkipWithError("a path was not found");
}

void Ends(benchmark::State& state) {
    if (!fixture().bytesAgree) {
        state.SkipWithError("the look-up by bytes differs from the look-up by String");
        return;
    }
    lookUp(state, [](Fixture& f, std::string_view path) {
        return f.root->findParameterByPath(path.data(), int32(path.size()));
    });
}

void EndsString(benchmark::State& state) {
    lookUp(state, [](Fixture& f, std::string_view path) {
        return f.root->findParameterByPath(String::fromASCII(std::string(path).c_str()));
    });
}

void UnorderedMap(benchmark::State& state) {
    lookUp(state, [](Fixture& f, std::string_view path) -> IParameter* {
        auto it = f.map.find(std::string(path));
        return it != f.map.end() ? it->second : nullptr;
    });
}

void UnorderedMapView(benchmark::State& state) {
    lookUp(state, [](Fixture& f, std::string_view path) -> IParameter* {
        auto it = f.viewMap.find(path);
        return it != f.viewMap.end() ? it->second : nullptr;
    });
}

}  // namespace

BENCHMARK(Ends)->Unit(benchmark::kNanosecond);
BENCHMARK(EndsString)->Unit(benchmark::kNanosecond);
BENCHMARK(UnorderedMap)->Unit(benchmark::kNanosecond);
BENCHMARK(UnorderedMapView)->Unit(benchmark::kNanosecond);
