// Building a component tree from a model: the built-in model "Morvane" (transport, a mixer of
// 384 channels with their insert, send and cue slots, controls and options) with ServerComponent and with
// RemoteComponent as the class of every component, one whole tree per round, destroyed outside
// the timing, and the signal handler flushed outside the timing as the event loop does after a
// build. The model is read once. Counters: the components and parameters of one tree,
// "allocs" the heap allocations of one build (not in sanitizer builds; framework objects of up
// to 512 bytes reuse the blocks of Object's free lists and show only when those grow), and the
// process's peak resident size.
#include "allocation_count.h"

#include "quorix/client/remotecomponent.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/server/servercomponent.h"
#include "quorix/system/system.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>

using namespace Quorix;

namespace {

ComponentModelDocument& builtInModel() {
    static ComponentModelDocument* document = [] {
        auto* made = new ComponentModelDocument;
        Url location;
        location.fromPosixPath(TESSALY_RESOURCE_DIR "/morvane.xml", IUrl::kFile);
        if (!made->load(location))
            std::abort();
        return made;
    }();
    return *document;
}

void countTree(Component& component, int64& components, int64& parameters) {
    components++;
    parameters += component.getParameters().countParameters();
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = dynamic_cast<Component*>(component.getChildAt(i)))
            countTree(*child, components, parameters);
}

void buildTree(benchmark::State& state, MetaClass* componentClass) {
    UniversalComponentBuilder builder(&builtInModel());
    int64 components = 0;
    int64 parameters = 0;
    uint64_t allocated = 0;
    for (auto _ : state) {
        AutoPtr<Component> root = adopt(static_cast<Component*>(componentClass->createObject()));
        const uint64_t before = allocations.load(std::memory_order_relaxed);
        if (!builder.buildFromTemplate(*root, "Morvane", componentClass))
            state.SkipWithError("no template");
        allocated = allocations.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        components = 0;
        parameters = 0;
        countTree(*root, components, parameters);
        // The change notices of the new parameters, as the event loop delivers them after a build.
        GetSignalHandler()->flush();
        root = nullptr;
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["components"] = double(components);
    state.counters["parameters"] = double(parameters);
    if (BENCH_COUNT_ALLOCATIONS)
        state.counters["allocs"] = double(allocated);
    state.counters["peak_rss_KiB"] = double(usage.ru_maxrss);
}

void BM_Build_Server(benchmark::State& state) {
    buildTree(state, &ServerComponent::metaClass);
}
void BM_Build_Remote(benchmark::State& state) {
    buildTree(state, &RemoteComponent::metaClass);
}

BENCHMARK(BM_Build_Server)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build_Remote)->Unit(benchmark::kMillisecond);

}  // namespace
