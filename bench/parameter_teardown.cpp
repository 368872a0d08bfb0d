// Teardown of a container of parameters (the end of a dialog, a component or a host session).
// Each parameter, when it dies, cancels whatever the signal handler still holds for it.
//   Teardown/Pending   every parameter of the container was given a value on a thread other
//                      than the event loop's, so that each has a change notice waiting in the
//                      shared queue; destroying the container cancels them one parameter at a
//                      time. The cost per parameter must not grow with the length of the queue
//                      (it did when each cancel scanned the whole queue: 10,000 parameters
//                      took about 80 times as long as 1,000).
//   Teardown/Idle      the same container after the event loop has delivered the notices:
//                      nothing to cancel, the cost of the teardown itself.
// Only the destruction is timed; items_per_second counts parameters.
#include "quorix/params/paramcontainer.h"
#include "quorix/system/system.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>

using namespace Quorix;

namespace {

// The event loop's thread is another one: the first flush makes it so, once for the process.
void startEventLoopElsewhere() {
    static const bool started = [] {
        std::thread([] { GetSignalHandler()->flush(); }).join();
        return true;
    }();
    (void)started;
}

std::unique_ptr<ParamContainer> makeContainer(int64 count) {
    auto container = std::make_unique<ParamContainer>();
    for (int64 i = 0; i < count; i++)
        container->addFloat(0.0, 1.0, "volume", static_cast<int32>(i))->setValue(Variant(0.5), false);
    return container;
}

void teardown(benchmark::State& state, bool pending) {
    startEventLoopElsewhere();
    ISignalHandler* handler = GetSignalHandler();
    const int64 count = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto container = makeContainer(count);
        if (!pending)
            handler->flush();  // on this thread: delivers the shared queue
        if (handler->countPending() != (pending ? count : 0))
            state.SkipWithError("the notices are not where the benchmark needs them");
        state.ResumeTiming();
        container.reset();
    }
    if (handler->countPending() != 0)
        state.SkipWithError("notices survived their parameters");
    state.SetItemsProcessed(state.iterations() * count);
}

void Teardown_Pending(benchmark::State& state) {
    teardown(state, true);
}
BENCHMARK(Teardown_Pending)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void Teardown_Idle(benchmark::State& state) {
    teardown(state, false);
}
BENCHMARK(Teardown_Idle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
