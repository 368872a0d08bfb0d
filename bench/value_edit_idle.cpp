// The idle pass of the value edit helper while the display waits for its end: the only idle
// task, registered with period 0, so the event loop calls it on every pass.
//   Waiting   an end is pending and the grace time is not over: onTimer compares times.
//   Editing   an edit is under way (no end yet): onTimer looks at two flags.
// The signal handler's manual clock stands still, so the display never ends during the run.
#include <benchmark/benchmark.h>

#include "quorix/client/valueedithelper.h"
#include "quorix/params/paramcontainer.h"

using namespace Quorix;

namespace {

void idlePasses(benchmark::State& state, bool endPending) {
    ISignalHandler* events = GetSignalHandler();
    events->setTime(1000);
    ParamContainer params;
    IParameter* volume = params.addFloat(-144.0, 6.0, "volume", 1);
    auto helper = adopt(new ValueEditHelper);
    helper->startEditing(volume, true);
    if (endPending)
        helper->startEditing(volume, false);
    IGUI* gui = GetGUI();
    for (auto _ : state)
        benchmark::DoNotOptimize(gui->runIdleTasks());
    if (!helper->isEditing() || !helper->isRegistered())
        state.SkipWithError("the display ended");
    helper = nullptr;
    events->useSystemClock();
}

void Waiting(benchmark::State& state) {
    idlePasses(state, true);
}

void Editing(benchmark::State& state) {
    idlePasses(state, false);
}

}  // namespace

BENCHMARK(Waiting);
BENCHMARK(Editing);
