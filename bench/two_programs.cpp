// tessaly-remote with hosts, as processes on this machine's device network (a discovery port and
// namespace of the run's own, loopback only):
//   DiscoveryToListed/TessalyRemote  tessaly-demo-host is started; the time from its line "Demo
//                                    host published" to the program's start-page row of that host
//                                    (aim: p99 under 1 s). The host is killed after each sample
//                                    and the program waits until the row has gone: the time from
//                                    the kill to the program's "hosts: none found" is reported as
//                                    lost_p50_ms and lost_p99_ms (aim: p99 under 3.5 s, the
//                                    server time-out of 3 s and a margin).
//   DiscoveryToListed/HostStart      the peer: the same host started and stopped, timed from its
//                                    start to its line, so the listing time reads against the
//                                    time a host takes to appear at all.
//   CpuShare/DemoPlaying             the program's CPU share over 10 s with its built-in demo host
//                                    opened and playing, the console showing 16 meters and the
//                                    position at up to 20 redraws a second to a pipe (aim: under
//                                    5 % of one core).
//   CpuShare/StartPage               the same program with nothing opened, as the baseline (aim:
//                                    under 0.3 % of one core and 5 wake-ups a second).
//   CpuShare/DemoHostIdle            tessaly-demo-host without clients.
//   SetToEcho/TessalyRemote          tessaly-remote with tessaly-demo-host opened as host 1, the
//                                    transport stopped away from the start and the console quiet:
//                                    from the typed "set transport/returnToZero 1" to the
//                                    console's row of the position the host sends back at once
//                                    ("position: 0:00:00.000"); the set, the host's answer and the
//                                    redraw pass through both programs' event loops.
// The CpuShare figures also count the process's wake-ups (context switches of all its threads,
// from /proc) per second. TESSALY_BENCH_PROGRAM and TESSALY_BENCH_DEMO_HOST name other builds of
// the two programs to measure (an earlier one, to compare).
#include "program_process.h"
#include "temporary_folder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Quorix::Test::ProgramProcess;

namespace {

const char* const kHostRow = "host 1: Tessaly | 3.0.0.0 (Demo Mode)";

ProgramProcess::Variables networkOfOwn() {
    static int runs = 0;
    const int pid = int(::getpid());
    return {{"NEMBRA_DISCOVERY_PORT", std::to_string(20000 + (pid * 31 + runs * 7919) % 40000)},
            {"NEMBRA_NAMESPACE", "bench-" + std::to_string(pid) + "-" + std::to_string(runs++)}};
}

std::string programPath(const char* variable, const char* built) {
    const char* other = std::getenv(variable);
    return other && *other ? other : built;
}

struct Programs {
    Quorix::Test::TemporaryFolder folder{"tessaly-bench-two"};
    ProgramProcess::Variables network = networkOfOwn();

    std::unique_ptr<ProgramProcess> program() {
        ProgramProcess::Variables variables = network;
        variables.push_back({"XDG_RUNTIME_DIR", folder.path});
        variables.push_back({"TESSALY_APPS_DIR", folder.path});
        return std::make_unique<ProgramProcess>(programPath("TESSALY_BENCH_PROGRAM", TESSALY_PROGRAM),
                                                std::vector<std::string>{}, variables, true, true);
    }
    std::unique_ptr<ProgramProcess> host() {
        return std::make_unique<ProgramProcess>(programPath("TESSALY_BENCH_DEMO_HOST", TESSALY_DEMO_HOST),
                                                std::vector<std::string>{}, network, false);
    }
};

double percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
    return samples[index];
}

// Context switches of all threads of the process so far: each is a wake-up after a wait, or a
// preemption.
long contextSwitches(int pid) {
    long count = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                count += std::stol(line.substr(line.find(':') + 1));
    }
    return count;
}

void reportSamples(benchmark::State& state, const std::vector<double>& samples) {
    state.counters["p50_ms"] = percentile(samples, 0.5) * 1000;
    state.counters["p99_ms"] = percentile(samples, 0.99) * 1000;
}

void DiscoveryToListed_TessalyRemote(benchmark::State& state) {
    Programs programs;
    auto program = programs.program();
    if (!program->waitFor("== start page ==", 60s)) {
        state.SkipWithError("the program did not start");
        return;
    }
    std::vector<double> samples;
    std::vector<double> lost;
    for (auto _ : state) {
        auto host = programs.host();
        size_t mark = program->log.size();
        if (!host->waitFor("Demo host published\n", 60s)) {
            state.SkipWithError("the host did not publish");
            return;
        }
        const auto published = std::chrono::steady_clock::now();
        if (!program->waitFor(kHostRow, 10s, mark)) {
            state.SkipWithError("the host was not listed");
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - published).count();
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
        mark = program->log.size();
        host->signal(SIGKILL);
        const auto killed = std::chrono::steady_clock::now();
        host->wait();
        if (!program->waitFor("hosts: none found", 60s, mark)) {
            state.SkipWithError("the lost host stayed listed");
            return;
        }
        lost.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count());
    }
    reportSamples(state, samples);
    state.counters["lost_p50_ms"] = percentile(lost, 0.5) * 1000;
    state.counters["lost_p99_ms"] = percentile(lost, 0.99) * 1000;
    program->endInput();
    program->wait();
}

void DiscoveryToListed_HostStart(benchmark::State& state) {
    Programs programs;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto host = programs.host();
        if (!host->waitFor("Demo host published\n", 60s)) {
            state.SkipWithError("the host did not publish");
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
        host->signal(SIGTERM);
        host->wait();
    }
    reportSamples(state, samples);
}

// Measures the process over 10 s: its share of one core and its wake-ups a second. Its output
// is read meanwhile, so that the pipe never holds it up.
void measureIdle(benchmark::State& state, ProgramProcess& process, double& share, double& wakeUps) {
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const long before = process.cpuTicks();
    const long switchesBefore = contextSwitches(process.getPid());
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 10s)
        process.waitFor("\x01", 500ms, process.log.size());
    const long after = process.cpuTicks();
    const long switchesAfter = contextSwitches(process.getPid());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    share = double(after - before) / double(ticksPerSecond) / seconds;
    wakeUps = double(switchesAfter - switchesBefore) / seconds;
    state.SetIterationTime(seconds);
}

void reportIdle(benchmark::State& state, double share, double wakeUps) {
    state.counters["cpu_share_percent"] = share * 100.0;
    state.counters["wakeups_per_s"] = wakeUps;
}

// Opens host 1, or the built-in demo host with builtIn; false when it did not open.
bool openDemo(ProgramProcess& program, bool builtIn) {
    // The demo host is listed a moment after the start.
    for (int attempt = 0; attempt < 50; attempt++) {
        const size_t mark = program.log.size();
        program.type(builtIn ? "demo\n" : "open 1\n");
        if (program.waitFor("title: Demo Mode", 200ms, mark))
            return true;
    }
    return false;
}

// The program's share of one core over 10 s after the typed lines have taken effect.
void cpuShare(benchmark::State& state, bool playing) {
    double share = 0;
    double wakeUps = 0;
    for (auto _ : state) {
        Programs programs;
        auto program = programs.program();
        if (!program->waitFor("== start page ==", 60s)) {
            state.SkipWithError("the program did not start");
            return;
        }
        if (playing) {
            const size_t mark = program->log.size();
            if (!openDemo(*program, true) || !program->type("play\n") || !program->waitFor("[#", 10s, mark)) {
                state.SkipWithError("the demo host did not open and play");
                return;
            }
        }
        measureIdle(state, *program, share, wakeUps);
        program->log.clear();
        program->endInput();
        if (program->wait() != 0) {
            state.SkipWithError("the program did not end cleanly");
            return;
        }
    }
    reportIdle(state, share, wakeUps);
}

void CpuShare_DemoPlaying(benchmark::State& state) {
    cpuShare(state, true);
}
void CpuShare_StartPage(benchmark::State& state) {
    cpuShare(state, false);
}

void CpuShare_DemoHostIdle(benchmark::State& state) {
    double share = 0;
    double wakeUps = 0;
    for (auto _ : state) {
        Programs programs;
        auto host = programs.host();
        if (!host->waitFor("Demo host published\n", 60s)) {
            state.SkipWithError("the host did not publish");
            return;
        }
        measureIdle(state, *host, share, wakeUps);
        host->signal(SIGTERM);
        if (host->wait() != 0) {
            state.SkipWithError("the host did not end cleanly");
            return;
        }
    }
    reportIdle(state, share, wakeUps);
}

void SetToEcho_TessalyRemote(benchmark::State& state) {
    Programs programs;
    auto host = programs.host();
    auto program = programs.program();
    if (!host->waitFor("Demo host published\n", 60s) || !program->waitFor("== start page ==", 60s) ||
        !program->waitFor(kHostRow, 10s) || !openDemo(*program, false)) {
        state.SkipWithError("the demo host did not open");
        return;
    }
    const char* const kAtStart = "position: 0:00:00.000";
    std::vector<double> samples;
    for (auto _ : state) {
        // Away from the start: played for a moment, then stopped.
        size_t mark = program->log.size();
        program->type("play\n");
        if (!program->waitFor("transport: playing", 10s, mark) ||
            !program->waitFor("position: ", 10s, mark)) {
            state.SkipWithError("the host did not play");
            return;
        }
        mark = program->log.size();
        program->type("stop\n");
        if (!program->waitFor("transport: stopped", 10s, mark)) {
            state.SkipWithError("the host did not stop");
            return;
        }
        // The meters fall for a moment after the stop, redrawn at up to 20 a second: the set is
        // typed once the console has been quiet for 300 ms, so that no redraw that just showed
        // them holds back the next (and the time does not depend on the phase of the meters).
        for (size_t before = 0; before != program->log.size();) {
            before = program->log.size();
            program->waitFor("\x01", 300ms, before);
        }
        mark = program->log.size();
        const auto typed = std::chrono::steady_clock::now();
        program->type("set transport/returnToZero 1\n");
        if (!program->waitFor(kAtStart, 10s, mark)) {
            state.SkipWithError("the position did not come back");
            return;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - typed).count();
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    reportSamples(state, samples);
    program->endInput();
    program->wait();
}

BENCHMARK(DiscoveryToListed_TessalyRemote)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(DiscoveryToListed_HostStart)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(CpuShare_DemoPlaying)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(CpuShare_StartPage)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(CpuShare_DemoHostIdle)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK(SetToEcho_TessalyRemote)->Unit(benchmark::kMillisecond)->Iterations(50)->UseManualTime();

}  // namespace
