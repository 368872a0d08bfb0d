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
// Build_Cold/<class>: the same build as the program meets it, once in a fresh process: this
// executable started again with a flag reads the model, then times its first build (wall and CPU
// time, minor page faults, peak resident size), as a start-up does on a heap that has not been
// touched. The rows Build_Server and Build_Remote above are its warm peers in the same run. The
// child prepares its heap as the program does (prepareStartupHeap, before the libraries'
// static initialisation); the rows ending in "SmallPages" leave the heap as the C library makes
// it, in the same run.
//
// ModelParameter/<type>: one parameter made from each Param of that type in the model
// (createModelParameter, no component), "allocs" per parameter: what one parameter of the kind
// costs before any component holds it.
#include "quorix/system/startupheap.h"  // before the counter: both declare malloc

#include "allocation_count.h"

#include "quorix/client/remotecomponent.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/server/servercomponent.h"
#include "quorix/system/system.h"

#include "program_process.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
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

const char* const kColdFlag = "--cold-build=";
std::string self;

bool isColdChild(int argc, char** argv) {
    return argc == 2 && std::strncmp(argv[1], kColdFlag, std::strlen(kColdFlag)) == 0;
}

// The program's heap, for a child that is not asked for small pages.
void prepareChildHeap(int argc, char** argv, char** environment) {
    if (isColdChild(argc, argv) && !std::strstr(argv[1], "small"))
        Quorix::prepareStartupHeap(argc, argv, environment);
}
[[gnu::used, gnu::section(".preinit_array")]] void (*heapAtLoad)(int, char**, char**) = &prepareChildHeap;

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The child: one build of the built-in model in this fresh process, its figures on one line.
int runColdBuild(const char* which) {
    MetaClass* componentClass = std::strncmp(which, "remote", 6) == 0 ? &RemoteComponent::metaClass : &ServerComponent::metaClass;
    UniversalComponentBuilder builder(&builtInModel());
    AutoPtr<Component> root = adopt(static_cast<Component*>(componentClass->createObject()));
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const double cpuBefore = processSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (!builder.buildFromTemplate(*root, "Morvane", componentClass))
        return 1;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processSeconds() - cpuBefore;
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::fprintf(stderr, "cold %.9f %.9f %ld %ld\n", wall, cpu, after.ru_minflt - before.ru_minflt, after.ru_maxrss);
    std::fflush(stderr);
    return 0;
}

void BM_Build_Cold(benchmark::State& state, const char* which) {
    double cpu = 0;
    long faults = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        Quorix::Test::ProgramProcess process(self, {std::string(kColdFlag) + which}, {}, false, false);
        const bool reported = process.waitFor("cold ") && process.waitFor("\n", std::chrono::seconds(30), process.log.find("cold "));
        if (!reported || process.wait() != 0) {
            state.SkipWithError("the child did not build");
            return;
        }
        double wall = 0;
        long rss = 0;
        if (std::sscanf(process.log.c_str() + process.log.find("cold "), "cold %lf %lf %ld %ld", &wall, &cpu, &faults, &rss) != 4) {
            state.SkipWithError("no figures from the child");
            return;
        }
        state.SetIterationTime(wall);
        peakKiB = std::max(peakKiB, rss);
    }
    state.counters["cpu_ms"] = cpu * 1000.0;
    state.counters["minor_faults"] = double(faults);
    state.counters["peak_rss_KiB"] = double(peakKiB);
}

BENCHMARK(BM_Build_Server)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build_Remote)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Build_Cold, Server, "server")->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK_CAPTURE(BM_Build_Cold, Remote, "remote")->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK_CAPTURE(BM_Build_Cold, ServerSmallPages, "server-small")->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK_CAPTURE(BM_Build_Cold, RemoteSmallPages, "remote-small")->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
// type 0 toggle, 1 int, 2 list, 3 float, 4 string, 6 color (5 alias has none in the model).
BENCHMARK(BM_ModelParameter)->ArgName("type")->DenseRange(0, 4)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (isColdChild(argc, argv))
        return runColdBuild(argv[1] + std::strlen(kColdFlag));
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    self = length > 0 ? std::string(path, size_t(length)) : std::string(argv[0]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
