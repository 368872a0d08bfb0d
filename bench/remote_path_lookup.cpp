// Path lookup per incoming parameter packet, on a host tree of 384 channels of 40 parameters
// (15,360 paths, looked up in a scattered order):
//   Ends           what the server does with each packet's path: the path field read up to its
//                  terminator, made a String, and UniversalComponent::findParameterByPath (the
//                  child by name, then the parameter by name).
//   UnorderedMap   the path field read up to its terminator, made a std::string, and found in
//                  a std::unordered_map<std::string, IParameter*> of every path, filled
//                  beforehand.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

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
    std::unordered_map<std::string, IParameter*> map;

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
    for (auto _ : state) {
        const ParamPacket& packet = f.packets[next].param;
        const std::string path(readPacketText(packet.path, sizeof packet.path));
        found += find(f, path) != nullptr;
        next = next + 1 == f.packets.size() ? 0 : next + 1;
    }
    if (found != size_t(state.iterations()))
        state.SkipWithError("a path was not found");
}

void Ends(benchmark::State& state) {
    lookUp(state, [](Fixture& f, const std::string& path) {
        return f.root->findParameterByPath(String::fromASCII(path.c_str()));
    });
}

void UnorderedMap(benchmark::State& state) {
    lookUp(state, [](Fixture& f, const std::string& path) -> IParameter* {
        auto it = f.map.find(path);
        return it != f.map.end() ? it->second : nullptr;
    });
}

}  // namespace

BENCHMARK(Ends)->Unit(benchmark::kNanosecond);
BENCHMARK(UnorderedMap)->Unit(benchmark::kNanosecond);
