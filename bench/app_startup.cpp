// tessaly-remote as a process: the start-up to its first idle pass (started with its input at
// its end, it leaves at the first pass) with wall time and peak RSS, the start-up to the host
// list shown on the console with the demo host published (the start page's heading comes after
// the whole start-up; aim: under 300 ms and 100 MiB),
// and the CPU share of its idle loop over 10 s. Two peers do the same outside work (a line to the
// standard error output, then waiting on its input in epoll until the input ends): this
// executable started as a minimal program, and bench_startup_floor, an empty program that loads
// every shared library tessaly-remote loads (ours, GTK, ICU, curl, ...), the floor of any program
// linked as this one is. The figures show what the program adds to either.
#include "floor/idle_peer.h"
#include "program_process.h"
#include "temporary_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/epoll.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kPeerFlag = "--idle-peer";
std::string self;


// The program or the peer, with settings and lock in a folder of its own.
class Process : public Quorix::Test::ProgramProcess {
public:
    Process(const std::string& program, const std::vector<std::string>& arguments, bool withInput)
        : Process(program, arguments, withInput, std::make_unique<Quorix::Test::TemporaryFolder>("tessaly-bench")) {}

private:
    // The standard output (the console) is read with the log.
    Process(const std::string& program, const std::vector<std::string>& arguments, bool withInput,
            std::unique_ptr<Quorix::Test::TemporaryFolder> made)
        : ProgramProcess(program, arguments, {{"XDG_RUNTIME_DIR", made->path}, {"TESSALY_APPS_DIR", made->path}},
                         withInput, true),
          folder(std::move(made)) {}

    std::unique_ptr<Quorix::Test::TemporaryFolder> folder;
};

struct Subject {
    std::string program;
    std::vector<std::string> arguments;
};

Subject program() {
    return {TESSALY_PROGRAM, {}};
}
Subject peer() {
    return {self, {kPeerFlag}};
}
Subject linkedPeer() {
    return {TESSALY_STARTUP_FLOOR, {}};
}

// Waits for the end of a run and keeps the highest peak RSS; false (the benchmark fails) when
// the run did not end cleanly.
bool awaitEnd(benchmark::State& state, Process& process, long& peakKiB) {
    rusage usage{};
    if (process.wait(&usage) != 0) {
        state.SkipWithError("the program did not end cleanly");
        return false;
    }
    peakKiB = std::max(peakKiB, usage.ru_maxrss);
    return true;
}

// Start-up to the first idle pass and out again: the input is at its end from the start.
void startup(benchmark::State& state, Subject (*subject)()) {
    long peakKiB = 0;
    for (auto _ : state) {
        Subject s = subject();
        Process process(s.program, s.arguments, false);
        if (!awaitEnd(state, process, peakKiB))
            return;
    }
    state.counters["peak_rss_KiB"] = double(peakKiB);
}

// Wall time from the start to a line of the log, then the peak RSS of the whole run.
void toLine(benchmark::State& state, Subject (*subject)(), const char* line) {
    long peakKiB = 0;
    for (auto _ : state) {
        Subject s = subject();
        const auto start = std::chrono::steady_clock::now();
        Process process(s.program, s.arguments, true);
        if (!process.waitFor(line)) {
            state.SkipWithError("the line did not come");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        process.type("quit\n");
        process.endInput();
        if (!awaitEnd(state, process, peakKiB))
            return;
    }
    state.counters["peak_rss_KiB"] = double(peakKiB);
}

void hostList(benchmark::State& state, Subject (*subject)()) {
    toLine(state, subject, subject == &program ? "== start page ==" : "ready");
}

// CPU share of 10 s of idling after the start-up.
void idle(benchmark::State& state, Subject (*subject)()) {
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    double share = 0;
    for (auto _ : state) {
        Subject s = subject();
        Process process(s.program, s.arguments, true);
        if (!process.waitFor("\n")) {
            state.SkipWithError("no line from the program");
            return;
        }
        const long before = process.cpuTicks();
        const auto start = std::chrono::steady_clock::now();
        ::usleep(10 * 1000 * 1000);  // the idle time being measured
        const long after = process.cpuTicks();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = double(after - before) / double(ticksPerSecond) / seconds;
        state.SetIterationTime(seconds);
        process.type("quit\n");
        process.endInput();
        if (process.wait() != 0) {
            state.SkipWithError("the program did not end cleanly");
            return;
        }
    }
    state.counters["cpu_share_percent"] = share * 100.0;
}

BENCHMARK_CAPTURE(startup, TessalyRemote, &program)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(startup, MinimalPeer, &peer)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(startup, LinkedPeer, &linkedPeer)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(hostList, TessalyRemote, &program)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK_CAPTURE(hostList, MinimalPeer, &peer)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK_CAPTURE(idle, TessalyRemote, &program)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(idle, MinimalPeer, &peer)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], kPeerFlag) == 0)
        return Tessaly::Bench::runIdlePeer();
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    self = length > 0 ? std::string(path, size_t(length)) : std::string(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
