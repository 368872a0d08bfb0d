// The DAW client's mixer on its idle tick. The client's tree is built from the built-in model
// and synchronised with a host on the in-memory network; the host uses all 512 channels ("count"
// of "input" 64, "channel" 384, "sub" 62, "main" 1, "listen" 1) and shows them all as stereo.
// A view stand-in listens to the meter model of every second channel (256 models).
//   RootTick/Client     the client root's idle tick (DAWClientComponent::onIdle) with the
//                       manual clock 50 ms further on each tick: the keep-alive, the tree's tick
//                       down to the groups, each group's first "count" channels, each channel's
//                       two meter animators (peak hold only) and its meter model's update, which
//                       reads the bound level and peak parameters and tells its listener when
//                       one changed.
//   RootTick/Structs    the peer a user would write by hand: a plain array of 512 channel
//                       structs (levels and peaks as floats, last values seen, the listener)
//                       doing the same per channel: the peak refresh every 3000 ms for both
//                       meters, then, for a channel with a listener, the compare with the last
//                       values seen and the call when one changed.
//   The argument "changing": 1, every level of every channel changes before each tick (set
//   outside the timing, through the channel as a meter packet sets it), so every listener is
//   told on every tick; 0, the levels stay, and a listener hears only the peak refreshes.
//   Counters: cpu_us, the CPU time of one tick (aim: under 200 us); told, listener calls per tick.
//
//   ModelUpdate/Client  update of the 512 channels' meter models, each with a listener, while no
//                       value changes: the counter told must stay 0 (aim: under 20 us).
//   ModelUpdate/Structs the same compare over the plain array of structs.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "daw_host_session.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/mixer/dawmixer.h"
#include "tick_timing.h"

using namespace Quorix;
using namespace Tessaly;

namespace {

constexpr int kChannels = 512;
constexpr int64 kTick = 50;
constexpr int64 kPeakHold = 3000;

Component* lookup(Component& root, const std::string& path) {
    return dynamic_cast<Component*>(root.lookupChild(String::fromASCII(path.c_str())));
}

// A meter view as the model sees it: it counts what it is told.
struct ViewStandIn final : IMeterModelListener {
    int64 told = 0;
    void meterModelChanged(int32) override { told++; }
};

// The host using and showing all channels in stereo, the client subscribed to it; the client's
// channels in group order; failed says what went wrong in the set-up.
struct Session : Tessaly::Test::DAWHostSession<> {
    const char* failed = nullptr;
    std::vector<DAWChannel*> channels;  // the client's, used by the host
    std::vector<ViewStandIn> views = std::vector<ViewStandIn>(kChannels);

    Session() {
        if ((failed = buildHost()))
            return;
        for (const char* name : MixerGroup::kNames) {
            Component* group = lookup(*host, std::string("mixer/") + name);
            if (!group) {
                failed = "a channel group is missing on the host";
                return;
            }
            group->findParameter("count")->setValue(Variant(int64(group->countChildren())), false);
            for (int32 i = 0; i < group->countChildren(); i++)
                if (auto* channel = dynamic_cast<Component*>(nativeObjectCast(group->getChildAt(i))))
                    if (IParameter* stereo = channel->findParameter("stereo"))
                        stereo->setValue(Variant(int64(1)), false);
        }
        if ((failed = connect()))
            return;
        for (const char* name : MixerGroup::kNames) {
            auto* group = dynamic_cast<DAWChannelGroup*>(lookup(*client, std::string("mixer/") + name));
            for (int32 i = 0; group && i < group->countUsed(); i++)
                if (auto* channel = dynamic_cast<DAWChannel*>(nativeObjectCast(group->getChildAt(i))))
                    if (channel->isVisible() && channel->isStereo())
                        channels.push_back(channel);
        }
        if (channels.size() != kChannels)
            failed = "the client does not use 512 stereo channels";
    }
    ~Session() {
        for (std::size_t c = 0; c < channels.size(); c++)
            channels[c]->getMeterModel().removeListener(&views[c]);
    }

    // A listener on the meter model of every step-th channel.
    void listen(std::size_t step) {
        for (std::size_t c = 0; c < channels.size(); c += step)
            channels[c]->getMeterModel().addListener(&views[c]);
    }
    int64 told() const {
        int64 sum = 0;
        for (const ViewStandIn& view : views)
            sum += view.told;
        return sum;
    }
    // Both levels of every channel, through the channel as the meter packets write them.
    void setLevels(double db) {
        for (DAWChannel* channel : channels) {
            channel->setMeterLevel(0, db);
            channel->setMeterLevel(1, db - 3.0);
        }
    }
};

// What a hand-written mixer keeps per channel: two meters with their peaks, the values the
// view saw last, the view.
struct PlainChannel {
    float level[2] = {0.f, 0.f};
    float peak[2] = {0.f, 0.f};
    int64 peakTime[2] = {0, 0};
    float seen[4] = {-1.f, -1.f, -1.f, -1.f};  // level and peak of both meters
    ViewStandIn* view = nullptr;
};

// The view told when a value differs from the last seen.
void updatePlain(std::vector<PlainChannel>& channels) {
    for (PlainChannel& channel : channels) {
        if (!channel.view)
            continue;
        const float current[4] = {channel.level[0], channel.level[1], channel.peak[0], channel.peak[1]};
        bool changed = false;
        for (int i = 0; i < 4; i++)
            if (current[i] != channel.seen[i]) {
                channel.seen[i] = current[i];
                changed = true;
            }
        if (changed)
            channel.view->meterModelChanged(IMeterModelListener::kValuesChanged);
    }
}

// The peak refresh of both meters, then the update.
void tickPlain(std::vector<PlainChannel>& channels, int64 now) {
    for (PlainChannel& channel : channels)
        for (int m = 0; m < 2; m++)
            if (channel.peakTime[m] + kPeakHold < now) {
                channel.peakTime[m] = now;
                channel.peak[m] = channel.level[m];
            }
    updatePlain(channels);
}

void reportTold(benchmark::State& state, int64 told) {
    state.counters["told"] = double(told) / double(state.iterations());
}

void RootTick_Client(benchmark::State& state) {
    Session session;
    if (session.failed) {
        state.SkipWithError(session.failed);
        return;
    }
    session.listen(2);
    const bool changing = state.range(0) != 0;
    session.net.now += kTick;
    session.client->onIdle(session.net.now);  // the first values seen
    GetSignalHandler()->flush();
    const int64 toldBefore = session.told();
    double cpu = 0;
    int64 turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (changing)
            session.setLevels(turn++ % 2 ? -12.0 : -20.0);
        session.net.now += kTick;
        state.ResumeTiming();
        const double start = Bench::cpuMicroseconds();
        session.client->onIdle(session.net.now);
        cpu += Bench::cpuMicroseconds() - start;
        state.PauseTiming();
        GetSignalHandler()->flush();  // the event loop between ticks
        if (session.net.sent.size() > 1000) {
            session.net.deliverAll();
            session.net.sent.clear();
        }
        state.ResumeTiming();
    }
    const int64 told = session.told() - toldBefore;
    if (changing && told != int64(state.iterations()) * kChannels / 2)
        state.SkipWithError("not every listener was told of the changed levels on every tick");
    Bench::reportTicks(state, cpu, kTick);
    reportTold(state, told);
}
BENCHMARK(RootTick_Client)->ArgName("changing")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void RootTick_Structs(benchmark::State& state) {
    std::vector<ViewStandIn> views(kChannels);
    std::vector<PlainChannel> channels(kChannels);
    for (std::size_t c = 0; c < channels.size(); c += 2)
        channels[c].view = &views[c];
    const bool changing = state.range(0) != 0;
    int64 now = kTick;
    tickPlain(channels, now);
    int64 toldBefore = 0;
    for (const ViewStandIn& view : views)
        toldBefore += view.told;
    double cpu = 0;
    int64 turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (changing) {
            const float level = turn++ % 2 ? 0.8f : 0.6f;
            for (PlainChannel& channel : channels) {
                channel.level[0] = level;
                channel.level[1] = level - 0.05f;
            }
        }
        now += kTick;
        state.ResumeTiming();
        const double start = Bench::cpuMicroseconds();
        tickPlain(channels, now);
        benchmark::ClobberMemory();
        cpu += Bench::cpuMicroseconds() - start;
    }
    int64 told = -toldBefore;
    for (const ViewStandIn& view : views)
        told += view.told;
    Bench::reportTicks(state, cpu, kTick);
    reportTold(state, told);
}
BENCHMARK(RootTick_Structs)->ArgName("changing")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void ModelUpdate_Client(benchmark::State& state) {
    Session session;
    if (session.failed) {
        state.SkipWithError(session.failed);
        return;
    }
    session.listen(1);
    session.setLevels(-12.0);
    for (DAWChannel* channel : session.channels)
        channel->getMeterModel().update();  // the first values seen
    const int64 toldBefore = session.told();
    for (auto _ : state)
        for (DAWChannel* channel : session.channels)
            channel->getMeterModel().update();
    const int64 told = session.told() - toldBefore;
    if (told != 0)
        state.SkipWithError("a listener was told although no value changed");
    reportTold(state, told);
}
BENCHMARK(ModelUpdate_Client)->Unit(benchmark::kMicrosecond);

void ModelUpdate_Structs(benchmark::State& state) {
    std::vector<ViewStandIn> views(kChannels);
    std::vector<PlainChannel> channels(kChannels);
    for (std::size_t c = 0; c < channels.size(); c++) {
        channels[c].view = &views[c];
        channels[c].level[0] = channels[c].level[1] = 0.6f;
    }
    updatePlain(channels);
    int64 toldBefore = 0;
    for (const ViewStandIn& view : views)
        toldBefore += view.told;
    for (auto _ : state) {
        updatePlain(channels);
        benchmark::ClobberMemory();
    }
    int64 told = -toldBefore;
    for (const ViewStandIn& view : views)
        told += view.told;
    reportTold(state, told);
}
BENCHMARK(ModelUpdate_Structs)->Unit(benchmark::kMicrosecond);

}  // namespace
