// One parameter change as a fader produces it, against a plain callback doing the same work.
//   Parameter/Observer    a FloatParam 0..1 with one observer: setValue(value, update false)
//                         bounds the value, compares it with the stored one, stores it and
//                         announces the change; the event loop turn (the signal handler's
//                         flush) delivers "changed" to the observer, which reads the value back
//                         into a sink.
//   Parameter/ObserverNumber  Parameter/Observer through the typed paths a fader and a view
//                         take: setValue(double, update false) without a Variant, and the
//                         observer reads the value back with getFloatValue.
//   Parameter/Controller  the same with update true and the observer as the parameter's
//                         controller: paramChanged reads the value back at once; the event loop
//                         turn still runs each round (with nobody observing the notice).
//   Function              a plain struct {min, max, value, std::function<void(double)>}: bounds
//                         the value, compares it with the stored one, stores it and calls the
//                         callback, which stores the value into a sink.
//   Parameter/ObserverNumberFast  Parameter/ObserverNumber with four changes per event loop turn,
//                         as a fader moved faster than the screen refreshes: the first change
//                         queues the notice, the three others find it pending and queue nothing;
//                         the flush tells the observer once. Items are changes.
//   FunctionFast          Function with the same four changes per round (the callback runs for
//                         each, as a plain callback has no turn to wait for).
//   Parameter/ObserverTimer  Parameter/Observer while a timed message waits in the queue, as
//                         in a live session (idle timers): the flush then reads the monotonic
//                         clock once, which tells that the message is not due.
// Counter: allocs, allocations per change (the framework's pooled blocks counted).
// Every round sets a different value, so every round is a change. items_per_second is the
// number of changes per second; the ratio of the rows is the cost of the framework's path.
// The rounds run on the thread that flushes, as a fader's changes do on the event loop's
// thread (the first flush makes the benchmark's thread that thread).
// Figures are read as the ratio of medians of rows from one run, pinned to one core, the rows
// alternating: taskset -c 5 bench_params --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// Both sides are built by the README's build (g++, Release): the parameter classes linked in
// whole from the static library quorixparams, the signal handler in libquorixsystem.so of
// the same build; the plain struct and std::function inline in this program.
// Function against the parameter rows (ratio of the medians, g++ Release, pinned to one core,
// seven other builds and benchmarks running beside it):
//   before (load 13):  Observer 1.62 / 16.4 ns = 0.10x, ObserverTimer 1.62 / 39.9 ns = 0.04x
//   after  (load 15):  Observer 2.11 / 13.1 ns = 0.16x, ObserverTimer 2.11 / 18.0 ns = 0.12x,
//                      ObserverNumber 2.11 / 10.4 ns = 0.20x
//          (load 24):  Observer 2.52 / 17.6 ns = 0.14x, ObserverTimer 2.52 / 23.6 ns = 0.11x,
//                      ObserverNumber 2.52 / 14.8 ns = 0.17x
// The flush with a timed message waiting read the precise monotonic clock every time (24 ns
// in the vDSO on this machine, two thirds of the row); it now holds the message's due time
// against the coarse clock (4 ns) and reads the precise one only when the entry may be due
// by the most the coarse clock has been seen behind (measured at every precise reading; on
// this loaded machine 3 to 16 ms, well beyond its stated 4 ms resolution). The thread-local flag of the delivering thread is read without
// a call (__tls_get_addr, 5 % of the row before). What is left (perf): FloatParam::setValue
// 29 % (the value's store and the bounds' load), tellSole 19 %, deferChangedMarked 12 %,
// flush 10 %, the observer's Variant read-back 15 %: a chain of five calls through three
// libraries per change, where std::function is one indirect call. Reaching 0.2x with a
// timed message waiting needs no clock reading at all in the flush: the event loop's pass,
// which reads the clock for its wait, handing that reading to the flush.
#define BENCH_COUNT_OBJECT_BLOCKS 1
#include "allocation_count.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/params/parameters.h"
#include "quorix/system/system.h"

#include <benchmark/benchmark.h>

#include <functional>

using namespace Quorix;

namespace {

double sink = 0;

// The allocations per round of the rows so far, as the counter "allocs".
void countAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs"] = double(allocations.load() - before) / double(state.iterations());
}

class ValueObserver : public Object, public IParamObserver {
public:
    explicit ValueObserver(IParameter* parameter) : parameter(parameter) {}
    void notify(ISubject*, const IMessage&) override { readBack(); }
    bool paramChanged(IParameter*) override {
        readBack();
        return true;
    }
    void paramEdit(IParameter*, bool) override {}
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IParamObserver)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

private:
    IParameter* parameter;
    void readBack() {
        Variant value;
        parameter->getValue(value);
        sink = value.floatValue();
        benchmark::DoNotOptimize(sink);
    }
};

// The same observer reading the value back as a number.
class NumberObserver : public Object {
public:
    explicit NumberObserver(FloatParam& parameter) : parameter(parameter) {}
    void notify(ISubject*, const IMessage&) override {
        sink = parameter.getFloatValue();
        benchmark::DoNotOptimize(sink);
    }

private:
    FloatParam& parameter;
};

// The next value of a fader move: never twice the same.
double nextValue(int64 round) {
    return double(round % 1000) / 1000.0;
}

void Parameter_Observer(benchmark::State& state) {
    FloatParam parameter(0.0, 1.0, "volume");
    ValueObserver observer(parameter.asParameter());
    parameter.addObserver(observer.asObserver());
    ISignalHandler* handler = GetSignalHandler();
    int64 round = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        parameter.setValue(Variant(nextValue(++round)), false);
        handler->flush();
    }
    parameter.removeObserver(observer.asObserver());
    countAllocations(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Parameter_Observer);

void Parameter_ObserverNumber(benchmark::State& state) {
    FloatParam parameter(0.0, 1.0, "volume");
    NumberObserver observer(parameter);
    parameter.addObserver(observer.asObserver());
    ISignalHandler* handler = GetSignalHandler();
    int64 round = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        parameter.setValue(nextValue(++round), false);
        handler->flush();
    }
    parameter.removeObserver(observer.asObserver());
    countAllocations(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Parameter_ObserverNumber);

// Four changes per turn, never twice the same value.
constexpr int kChangesPerTurn = 4;

void Parameter_ObserverNumberFast(benchmark::State& state) {
    FloatParam parameter(0.0, 1.0, "volume");
    NumberObserver observer(parameter);
    parameter.addObserver(observer.asObserver());
    ISignalHandler* handler = GetSignalHandler();
    int64 round = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        for (int i = 0; i < kChangesPerTurn; i++)
            parameter.setValue(nextValue(++round), false);
        handler->flush();
    }
    parameter.removeObserver(observer.asObserver());
    countAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * kChangesPerTurn);
}
BENCHMARK(Parameter_ObserverNumberFast);

void Parameter_ObserverTimer(benchmark::State& state) {
    FloatParam parameter(0.0, 1.0, "volume");
    ValueObserver observer(parameter.asParameter());
    parameter.addObserver(observer.asObserver());
    ISignalHandler* handler = GetSignalHandler();
    Object timer;
    postMessage(timer.asObserver(), adopt(new Message(CString("idle"))), 1000 * 1000);
    int64 round = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        parameter.setValue(Variant(nextValue(++round)), false);
        handler->flush();
    }
    handler->cancelMessages(timer.asObserver());
    parameter.removeObserver(observer.asObserver());
    countAllocations(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Parameter_ObserverTimer);

void Parameter_Controller(benchmark::State& state) {
    FloatParam parameter(0.0, 1.0, "volume");
    ValueObserver controller(parameter.asParameter());
    parameter.connect(&controller, 100);
    ISignalHandler* handler = GetSignalHandler();
    int64 round = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        parameter.setValue(Variant(nextValue(++round)), true);
        handler->flush();
    }
    countAllocations(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Parameter_Controller);

struct PlainValue {
    double min = 0.0;
    double max = 1.0;
    double value = 0.0;
    std::function<void(double)> changed;

    void set(double newValue) {
        double bounded = newValue < max ? newValue : max;
        bounded = bounded > min ? bounded : min;
        if (bounded == value)
            return;
        value = bounded;
        changed(value);
    }
};

void Function(benchmark::State& state) {
    PlainValue plain;
    plain.changed = [](double value) {
        sink = value;
        benchmark::DoNotOptimize(sink);
    };
    int64 round = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        double next = nextValue(++round);
        benchmark::DoNotOptimize(next);
        plain.set(next);
    }
    countAllocations(state, before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Function);

void FunctionFast(benchmark::State& state) {
    PlainValue plain;
    plain.changed = [](double value) {
        sink = value;
        benchmark::DoNotOptimize(sink);
    };
    int64 round = 0;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        for (int i = 0; i < kChangesPerTurn; i++) {
            double next = nextValue(++round);
            benchmark::DoNotOptimize(next);
            plain.set(next);
        }
    }
    countAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * kChangesPerTurn);
}
BENCHMARK(FunctionFast);

}  // namespace
