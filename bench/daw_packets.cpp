// The DAW client's host packets. A full 'BM' meter block (1,304 bytes: 1,024 values in 42
// entries) into the 512 channels of the built-in model (64 "input", 384 "channel", 62 "sub",
// 1 "main", 1 "listen"; all shown by the host, all stereo), two blocks of different values
// taking turns so that every level changes on every packet:
//   MeterBlock/Client   DAWClientComponent through its connection's dispatch (onPacket): the
//                       sender and size checks, the values decoded on the stack and written into
//                       the flat level arrays that each channel's "level1" and "level2" read,
//                       kept inside the parameters' bounds, changes marked and one notice
//                       deferred for the block; changing:0 sends one block again and again, so
//                       that every value is found unchanged. The event loop's pass that tells
//                       the changed parameters' observers and the meter views runs between
//                       packets, outside the timing (MeterBlock/ClientAndPass times both).
//   MeterBlock/ByName   the peer a framework user would write first: the same block read into
//                       per-entry vectors of values, each entry's group found by name under
//                       "mixer" and each channel's "level1" and "level2" found by name, then
//                       set; same tree, same parameters.
//   MeterBlock/Floats   the floor: the same block decoded into a plain array of 512 x 2
//                       floats, with no tree, parameters or checks.
// Counters: allocs, heap allocations per packet (aim: 0 for the client); the time is ns per
// packet (aim: under 5 us).
// The data lists of 'OB' packets are measured with the show client's data model
// (bench/show_data_list.cpp).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocation_count.h"
#include "daw_host_session.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/mixer/dawmixer.h"

using namespace Quorix;
using namespace Tessaly;

namespace {

constexpr int kGroupSizes[MixerGroup::kCount] = {64, 384, 62, 1, 1};

Component* lookup(Component& root, const char* path) {
    return dynamic_cast<Component*>(root.lookupChild(String::fromASCII(path)));
}

// Five entries, one per group, with two values for each (stereo) channel: 1,024 values. The
// other 37 entries feed "main" and "listen" again.
MeterPacket fullBlock(uint8 base) {
    MeterPacket packet{};
    packet.header = makePacketHeader(PacketCode::kBM);
    packet.count = uint16(kMaxMeterValues);
    packet.groupCount = uint8(kMaxMeterGroups);
    uint16 first = 0;
    for (uint16 g = 0; g < MixerGroup::kCount; g++) {
        const uint16 count = uint16(2 * kGroupSizes[g]);
        packet.groups[g] = MeterGroup{g, first, count};
        first = uint16(first + count);
    }
    for (std::size_t e = MixerGroup::kCount; e < kMaxMeterGroups; e++)
        packet.groups[e] = MeterGroup{uint16(3 + e % 2), uint16(1020 + e % 2 * 2), 2};
    for (std::size_t i = 0; i < kMaxMeterValues; i++)
        packet.values[i] = uint8(base + i * 7);
    return packet;
}

// The host (all channels shown and stereo) and the client subscribed to it; failed says what
// went wrong in the set-up.
struct Session : Tessaly::Test::DAWHostSession<> {
    const char* failed = nullptr;

    Session() {
        if ((failed = buildHost()))
            return;
        for (const char* name : MixerGroup::kNames) {
            Component* group = lookup(*host, ("mixer/" + std::string(name)).c_str());
            for (int32 i = 0; group && i < group->countChildren(); i++)
                if (auto* channel = dynamic_cast<Component*>(nativeObjectCast(group->getChildAt(i))))
                    if (IParameter* stereo = channel->findParameter("stereo"))
                        stereo->setValue(Variant(int64(1)), false);
        }
        failed = connect();
    }
    int countShown() {
        int shown = 0;
        for (const char* name : MixerGroup::kNames) {
            Component* group = lookup(*client, ("mixer/" + std::string(name)).c_str());
            for (int32 i = 0; group && i < group->countChildren(); i++) {
                auto* channel = dynamic_cast<DAWChannel*>(nativeObjectCast(group->getChildAt(i)));
                shown += channel && channel->isVisible() && channel->isStereo();
            }
        }
        return shown;
    }
};

void countAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs"] =
        benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}

// Arg 1: the two blocks take turns, every level changes; arg 0: the same block again, every
// level stays. The event loop's pass that tells the views runs between packets, outside the
// timing and the count.
void MeterBlock_Client(benchmark::State& state) {
    Session session;
    if (session.failed) {
        state.SkipWithError(session.failed);
        return;
    }
    if (session.countShown() != 512) {
        state.SkipWithError("the host does not show 512 stereo channels");
        return;
    }
    MeterPacket blocks[2] = {fullBlock(0), fullBlock(100)};
    for (MeterPacket& block : blocks) {
        block.header.sender = session.host->getServerId();
        block.header.receiver = session.client->getClientId();
    }
    const std::size_t step = state.range(0) ? 1 : 0;
    std::size_t turn = 0;
    uint64_t counted = 0;
    for (auto _ : state) {
        const uint64_t before = allocations.load();
        session.client->onPacket(nullptr, &blocks[turn].header);
        counted += allocations.load() - before;
        turn ^= step;
        state.PauseTiming();
        GetSignalHandler()->flush();
        state.ResumeTiming();
    }
    state.counters["allocs"] = benchmark::Counter(double(counted) / double(state.iterations()));
}
BENCHMARK(MeterBlock_Client)->ArgName("changing")->Arg(1)->Arg(0);

// A block with every level changing and the event loop's pass after it, both timed: the block,
// then each changed parameter's "changed" and each channel's meter views told.
void MeterBlock_ClientAndPass(benchmark::State& state) {
    Session session;
    if (session.failed) {
        state.SkipWithError(session.failed);
        return;
    }
    MeterPacket blocks[2] = {fullBlock(0), fullBlock(100)};
    for (MeterPacket& block : blocks) {
        block.header.sender = session.host->getServerId();
        block.header.receiver = session.client->getClientId();
    }
    std::size_t turn = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        session.client->onPacket(nullptr, &blocks[turn].header);
        GetSignalHandler()->flush();
        turn ^= 1;
    }
    countAllocations(state, before);
}
BENCHMARK(MeterBlock_ClientAndPass);

// What a first version reads: the groups' values into vectors, then every channel and its
// parameters by name.
void applyByName(Component& root, const MeterPacket& packet) {
    std::vector<std::vector<float>> entries;
    for (std::size_t e = 0; e < std::min<std::size_t>(packet.groupCount, kMaxMeterGroups); e++) {
        const MeterGroup& group = packet.groups[e];
        std::vector<float> values;
        for (std::size_t i = group.first; i < std::size_t(group.first) + group.count && i < packet.count; i++)
            values.push_back(float(packet.values[i]) / 255.f);
        entries.push_back(std::move(values));
    }
    Component* mixer = root.findChildComponent(String::fromASCII("mixer"));
    for (std::size_t e = 0; e < entries.size(); e++) {
        const uint16 type = packet.groups[e].type;
        Component* group =
            type < MixerGroup::kCount ? mixer->findChildComponent(String::fromASCII(MixerGroup::kNames[type])) : nullptr;
        if (!group)
            continue;
        std::size_t used = 0;
        for (int32 i = 0; i < group->countChildren(); i++) {
            auto* channel = dynamic_cast<Component*>(nativeObjectCast(group->getChildAt(i)));
            if (!channel || used + 2 > entries[e].size())
                break;
            channel->findParameter("level1")->setNormalized(entries[e][used], false);
            channel->findParameter("level2")->setNormalized(entries[e][used + 1], false);
            used += 2;
        }
    }
}

void MeterBlock_ByName(benchmark::State& state) {
    Session session;
    if (session.failed) {
        state.SkipWithError(session.failed);
        return;
    }
    const MeterPacket blocks[2] = {fullBlock(0), fullBlock(100)};
    std::size_t turn = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        applyByName(*session.client, blocks[turn]);
        turn ^= 1;
    }
    countAllocations(state, before);
    GetSignalHandler()->flush();
}
BENCHMARK(MeterBlock_ByName);

void MeterBlock_Floats(benchmark::State& state) {
    const MeterPacket blocks[2] = {fullBlock(0), fullBlock(100)};
    std::vector<float> levels[MixerGroup::kCount];
    for (int g = 0; g < MixerGroup::kCount; g++)
        levels[g].assign(std::size_t(2 * kGroupSizes[g]), 0.f);
    std::size_t turn = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        const MeterPacket& packet = blocks[turn];
        for (std::size_t e = 0; e < packet.groupCount; e++) {
            const MeterGroup& entry = packet.groups[e];
            std::vector<float>& out = levels[entry.type];
            const std::size_t n = std::min<std::size_t>(entry.count, out.size());
            for (std::size_t i = 0; i < n; i++)
                out[i] = float(packet.values[entry.first + i]) / 255.f;
        }
        benchmark::DoNotOptimize(levels[1].data());
        benchmark::ClobberMemory();
        turn ^= 1;
    }
    countAllocations(state, before);
}
BENCHMARK(MeterBlock_Floats);

}  // namespace
