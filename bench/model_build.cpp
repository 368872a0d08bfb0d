// Building a component tree from a model: the built-in model "Morvane" (transport, a mixer of
// 384 channels with their insert, send and cue slots, controls and options) with ServerComponent and with
// RemoteComponent as the class of every component, one whole tree per round, destroyed outside
// the timing, and the signal handler flushed outside the timing as the event loop does after a
// build. The model is read once. Counters: the components and parameters of one tree,
// "allocs" the heap allocations of one build (not in sanitizer builds; framework objects of up
// to 512 bytes reuse the blocks of Object's free lists and show only when those grow), the same
// per component and per parameter, and the process's peak resident size.
//
// The previous round's tree is freed outside the timing, and so is the C library's merging of
// the small blocks that freeing left behind (a first large request after many frees merges
// them all): otherwise each build would pay for its predecessor's teardown. Each row starts
// with one build outside the timing, so that neither row pays for the process's first touch
// of its heap (the program's start-up benchmark shows that cost).
//
// ModelParameter/<type>: one parameter made from each Param of that type in the model
// (createModelParameter, no component), "allocs" per parameter: what one parameter of the kind
// costs before any component holds it.
#include "allocation_count.h"

#include "quorix/client/remotecomponent.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/server/servercomponent.h"
#include "quorix/system/system.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <vector>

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

// Merges the free small blocks of the C library's heap now (a large request does so), so that
// the next timed build does not.
void settleHeap() {
    void* block = std::malloc(64 * 1024);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

void buildTree(benchmark::State& state, MetaClass* componentClass) {
    UniversalComponentBuilder builder(&builtInModel());
    int64 components = 0;
    int64 parameters = 0;
    uint64_t allocated = 0;
    {
        AutoPtr<Component> warmUp = adopt(static_cast<Component*>(componentClass->createObject()));
        builder.buildFromTemplate(*warmUp, "Morvane", componentClass);
        GetSignalHandler()->flush();
        warmUp = nullptr;
        settleHeap();
    }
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
        settleHeap();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["components"] = double(components);
    state.counters["parameters"] = double(parameters);
    if (BENCH_COUNT_ALLOCATIONS) {
        state.counters["allocs"] = double(allocated);
        state.counters["allocs_per_component"] = components > 0 ? double(allocated) / double(components) : 0.0;
        state.counters["allocs_per_parameter"] = parameters > 0 ? double(allocated) / double(parameters) : 0.0;
    }
    state.counters["peak_rss_KiB"] = double(usage.ru_maxrss);
}

void collectParams(const ComponentModelElement& element, int32 type, std::vector<const ParamElement*>& out) {
    for (int32 i = 0; i < element.countChildren(); i++) {
        const ComponentModelElement& child = *element.getChild(i);
        if (child.hasTag(ModelTag::kParam) && static_cast<const ParamElement&>(child).getType() == type)
            out.push_back(&static_cast<const ParamElement&>(child));
        collectParams(child, type, out);
    }
}

void BM_ModelParameter(benchmark::State& state) {
    ComponentModelDocument& document = builtInModel();
    std::vector<const ParamElement*> params;
    collectParams(*document.getModel().getParameters(), int32(state.range(0)), params);
    if (params.empty()) {
        state.SkipWithError("no parameter of the type");
        return;
    }
    std::vector<AutoPtr<IParameter>> made(params.size());
    uint64_t allocated = 0;
    for (auto _ : state) {
        const uint64_t before = allocations.load(std::memory_order_relaxed);
        for (size_t i = 0; i < params.size(); i++)
            made[i] = adopt(createModelParameter(*params[i], &document));
        allocated = allocations.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        GetSignalHandler()->flush();
        for (auto& parameter : made)
            parameter = nullptr;
        state.ResumeTiming();
    }
    state.counters["params"] = double(params.size());
    if (BENCH_COUNT_ALLOCATIONS)
        state.counters["allocs"] = double(allocated) / double(params.size());
}

void BM_Build_Server(benchmark::State& state) {
    buildTree(state, &ServerComponent::metaClass);
}
void BM_Build_Remote(benchmark::State& state) {
    buildTree(state, &RemoteComponent::metaClass);
}

BENCHMARK(BM_Build_Server)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build_Remote)->Unit(benchmark::kMillisecond);
// type 0 toggle, 1 int, 2 list, 3 float, 4 string, 6 color (5 alias has none in the model).
BENCHMARK(BM_ModelParameter)->ArgName("type")->DenseRange(0, 4)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
