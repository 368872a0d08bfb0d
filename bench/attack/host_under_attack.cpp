// The demo host under each attack of tessaly-attack (attack_table.h), as processes on this
// machine's loopback network, in a discovery port and namespace of the run's own. For each attack:
//   the host     tessaly-demo-host, started afresh (with the attack's descriptor limit, if any).
//   the session  tessaly-remote, driven by its standard input: it opens the host and plays the song
//                before the attack and stays open through it, as a user's session would.
//   the attack   tessaly-attack ATTACK --seconds A, from 127.0.0.2.
//   the probes   this program again (--probe), one after the other through the attack and the
//                recovery after it: a small client of our own on the client library, started
//                afresh each time, that finds the host by discovery, subscribes, sets a channel's
//                volume and waits for the host's echo of it. Its time runs from the start of its
//                discovery to the echo; a probe that gets no echo within 10 s counts as 10 s.
// The row "none" is the baseline: the same host, session and probes without an attack, measured
// in the same run. Counters:
//   rss_MiB          the host's resident memory before the attack
//   peak_growth_MiB  its largest growth over that during the attack (sampled every 100 ms)
//   held_growth_MiB  its growth at the end of the recovery
//   peak_queued_MiB  the most bytes waiting at once in the host's TCP sockets during the attack
//                    (kernel memory that the resident figures leave out)
//   cpu_pct          the host's CPU time during the attack, in percent of one core
//   conn_per_s       attack connections the host answered or closed, per second (from tessaly-attack)
//   mean_open        attack connections open at once, on average
//   datagrams_per_s  discovery datagrams sent, per second (attacks of datagrams only)
//   probes, served_2s  probes started during the attack, and those served within 2 s
//   p50_ms, max_ms   their times
//   find_max_ms      the longest time one of them needed to find the host (10 s: not found)
//   recovery_max_ms  the longest probe started during the recovery
//   session_kept     1 when the session stayed connected throughout, 0 when it lost the host
// Aims, during every attack: peak_growth_MiB under 10, every probe served within 2 s.
//
// --attack_seconds=A (30 unless given) and --recovery_seconds=R (10) set the phases; the usual
// --benchmark_filter=ATTACK chooses attacks. Figures come from a Release build without
// sanitizers (the host's memory under AddressSanitizer is no figure of its own).
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "attack_table.h"
#include "program_process.h"
#include "temporary_folder.h"
#include "quorix/client/clientroot.h"
#include "quorix/object/startup.h"
#include "quorix/params/paramcontainer.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/system/threads.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

double attackSeconds = 30;
double recoverySeconds = 10;
constexpr int kProbeLimitMs = 10000;
constexpr double kServedMs = 2000;
constexpr auto kProbeGap = 250ms;
constexpr double kRetryGapMs = 100;
const char* const kHostRow = "host 1: Tessaly | 3.0.0.0 (Demo Mode)";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

//------------------------------------------------------------------------------------------
// The probe: a fresh client that finds the host, opens it, sets a value and sees it echoed
//------------------------------------------------------------------------------------------

using namespace Quorix;

class ProbeClient : public ClientRootComponent {
public:
    IParameter* volume = nullptr;
    bool replied = false, forbidden = false, echoed = false;
    double sent = -1;  // the normalized value set, once set

    ProbeClient() {
        // Of the host's tree, the one parameter the probe sets.
        auto* mixer = new RemoteComponent(String::fromASCII("mixer"));
        auto* channels = new RemoteComponent(String::fromASCII("channel"));
        auto* channel = new RemoteComponent(String::fromASCII("ch1"));
        addChild(adopt(mixer));
        mixer->addChild(adopt(channels));
        channels->addChild(adopt(channel));
        volume = channel->getParameters().addFloat(0.0, 1.0, "volume", 100);
        volume->setFlag(ParamFlags::kPublic, true);
    }
    void onParamTransfer(const String&, IParameter* parameter, bool outgoing) override {
        // Values the host sends before the set (its description of the tree) are no echo.
        if (!outgoing && parameter == volume && sent >= 0 && std::abs(volume->getNormalized() - sent) < 1e-3)
            echoed = true;
    }
    void onSubscriptionReply(const MessageAttributes& message) override {
        replied = true;
        forbidden = message.getInt(MessageKey::kForbidden) != 0;
    }
};

class ProbeListener : public Nembra::IServerListener, public Nembra::INetworkErrorListener {
public:
    Nembra::uint32 found = 0;
    int errors = 0;
    void serverAvailable(Nembra::uint32 id, const Nembra::ServiceRecord& record) override {
        if (record.name && std::strcmp(record.name, Attack::kDemoHostName) == 0)
            found = id;
    }
    void serverUnavailable(Nembra::uint32 id) override {
        if (id == found)
            found = 0;
    }
    void serverChanged(Nembra::uint32) override {}
    void errorReported(const Nembra::NetworkErrorRecord&) override { errors++; }
};

// Prints "probe ok find_ms=F open_ms=O echo_ms=E tries=N", or "probe failed stage=STAGE ms=T
// find_ms=F tries=N" (F 0: not found).
int runProbe() {
    if (!runInitializers()) {
        std::printf("probe failed stage=start ms=0\n");
        return 1;
    }
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    network->start(0, 0, 1);
    ProbeListener listener;
    network->addServerListener(&listener);
    network->addErrorListener(&listener);
    auto client = adopt(new ProbeClient);
    client->initialize(nullptr);

    const auto start = Clock::now();
    auto ms = [&] { return secondsSince(start) * 1000; };
    auto turn = [&] {
        pollfd fd{network->getPollDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, 20);
        network->poll();
        client->onIdle(GetSystemTicks());
        GetSignalHandler()->flush();
    };
    network->startDiscovery(0);
    const char* stage = "find";
    double found = 0, opened = 0;
    int tries = 0, errorsSeen = 0;
    double lastTry = -kRetryGapMs;
    Nembra::uint32 subscribedTo = 0;
    while (ms() < kProbeLimitMs && !client->echoed) {
        turn();
        if (!opened) {
            // Subscribes to the host found, again after a connection error (not sooner than
            // kRetryGapMs after the last try, as a client that backs off) or when it is found anew.
            if (listener.found && (listener.found != subscribedTo || listener.errors != errorsSeen) &&
                ms() - lastTry >= kRetryGapMs) {
                lastTry = ms();
                if (!found)
                    found = ms();
                stage = "open";
                if (subscribedTo)
                    client->unsubscribe(false);
                errorsSeen = listener.errors;
                subscribedTo = listener.found;
                client->subscribe(subscribedTo, 0);
                tries++;
            }
            if (client->replied) {
                if (client->forbidden)
                    break;
                opened = ms();
                stage = "echo";
                std::mt19937 random(unsigned(Clock::now().time_since_epoch().count()));
                const double value = 0.1 + 0.8 * std::uniform_real_distribution<double>()(random);
                client->volume->setNormalized(value, true);
                client->sent = client->volume->getNormalized();
            }
        }
    }
    if (client->echoed)
        std::printf("probe ok find_ms=%.1f open_ms=%.1f echo_ms=%.1f tries=%d\n", found, opened, ms(), tries);
    else
        std::printf("probe failed stage=%s ms=%.1f find_ms=%.1f tries=%d%s\n", stage, ms(), found, tries,
                    client->forbidden ? " forbidden" : "");
    std::fflush(stdout);
    if (subscribedTo)
        client->unsubscribe(true);
    for (int i = 0; i < 5; i++)
        turn();
    network->removeServerListener(&listener);
    network->removeErrorListener(&listener);
    client->terminate();
    client.reset();
    network->stop();
    Quorix::terminate();
    return 0;
}

//------------------------------------------------------------------------------------------
// The benchmark
//------------------------------------------------------------------------------------------

using Quorix::Test::ProgramProcess;

std::string selfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, std::size_t(n)) : std::string();
}

ProgramProcess::Variables networkOfOwn() {
    static int runs = 0;
    const int pid = int(::getpid());
    // Under AddressSanitizer the allocator's quarantine is kept small, so that memory figures
    // show what the programs keep.
    std::string asan = "quarantine_size_mb=1:thread_local_quarantine_size_kb=64";
    if (const char* given = std::getenv("ASAN_OPTIONS"); given && *given)
        asan += std::string(":") + given;
    return {{"NEMBRA_DISCOVERY_PORT", std::to_string(20000 + (pid * 31 + runs * 7919) % 40000)},
            {"NEMBRA_NAMESPACE", "attack-" + std::to_string(pid) + "-" + std::to_string(runs++)},
            {"ASAN_OPTIONS", asan}};
}

std::map<std::string, double> readResult(const std::string& log) {
    std::map<std::string, double> values;
    const std::size_t at = log.find("result ");
    if (at == std::string::npos)
        return values;
    std::istringstream fields(log.substr(at + 7, log.find('\n', at) - at - 7));
    std::string field;
    while (fields >> field) {
        const std::size_t equals = field.find('=');
        if (equals != std::string::npos)
            values[field.substr(0, equals)] = std::strtod(field.c_str() + equals + 1, nullptr);
    }
    return values;
}

double percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, std::size_t(p * double(samples.size() - 1) + 0.5))];
}

// Probes one after the other; each one's time counts for the phase it started in.
class Prober {
public:
    explicit Prober(ProgramProcess::Variables network) : network(std::move(network)) {}

    // Starts the next probe when none runs and the gap has passed; collects a finished one.
    void service(int phase) {
        if (probe && !probe->running()) {
            probe->read();
            finish();
        } else if (probe && secondsSince(probeStart) * 1000 > kProbeLimitMs + 5000) {
            probe.reset();  // killed: it did not end after its limit
            findTimes[probePhase].push_back(kProbeLimitMs);
            record(kProbeLimitMs);
        }
        if (!probe && phase >= 0 && Clock::now() >= nextStart) {
            probe = std::make_unique<ProgramProcess>(selfPath(), std::vector<std::string>{"--probe"}, network, false, true);
            probeStart = Clock::now();
            probePhase = phase;
        }
    }
    bool busy() const { return probe != nullptr; }
    std::vector<double> times[2];      // by phase: the attack, the recovery
    std::vector<double> findTimes[2];  // the same probes' times to find the host (the limit: not found)
    std::string lastFailure;

private:
    ProgramProcess::Variables network;
    std::unique_ptr<ProgramProcess> probe;
    Clock::time_point probeStart, nextStart;
    int probePhase = 0;

    void finish() {
        const std::size_t at = probe->log.find("probe ok ");
        const std::size_t echo = probe->log.find("echo_ms=");
        const std::size_t find = probe->log.find("find_ms=");
        const double findMs = find == std::string::npos ? 0 : std::strtod(probe->log.c_str() + find + 8, nullptr);
        findTimes[probePhase].push_back(findMs > 0 ? findMs : kProbeLimitMs);
        if (at != std::string::npos && echo != std::string::npos) {
            record(std::strtod(probe->log.c_str() + echo + 8, nullptr));
        } else {
            const std::size_t failed = probe->log.find("probe failed");
            lastFailure = failed == std::string::npos ? "ended without an answer"
                                                      : probe->log.substr(failed, probe->log.find('\n', failed) - failed);
            record(kProbeLimitMs);
        }
        probe.reset();
    }
    void record(double ms) {
        times[probePhase].push_back(ms);
        nextStart = Clock::now() + kProbeGap;
        probe.reset();
    }
};

bool sessionInterrupted(const std::string& text) {
    for (const char* sign : {"== start page ==", "connection: connecting", "connection: failed", "connection: -"})
        if (text.find(sign) != std::string::npos)
            return true;
    return false;
}

void HostUnderAttack(benchmark::State& state, const Attack::Row* row) {
    for (auto _ : state) {
        Quorix::Test::TemporaryFolder folder("tessaly-attack-bench");
        const ProgramProcess::Variables network = networkOfOwn();

        ProgramProcess host(TESSALY_DEMO_HOST, {}, network, false, true, rlim_t(row->hostDescriptors));
        if (!host.waitFor("Demo host published\n", 60s)) {
            state.SkipWithError("the demo host did not publish");
            return;
        }
        ProgramProcess::Variables sessionVariables = network;
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TESSALY_APPS_DIR",
                                 "TESSALY_SETTINGS_DIR", "TESSALY_CONTENT_DIR"})
            sessionVariables.push_back({name, folder.path});
        ProgramProcess session(TESSALY_PROGRAM, {}, sessionVariables, true, true);
        if (!session.waitFor(kHostRow, 60s) || !session.type("open 1\n") ||
            !session.waitFor("connection: connected", 30s)) {
            state.SkipWithError("the session did not open the host");
            return;
        }
        std::size_t mark = session.log.size();
        if (!session.type("play\n") || !session.waitFor("transport: playing", 10s, mark)) {
            state.SkipWithError("the session did not play");
            return;
        }

        // Two probes warm the host up; the first must succeed.
        Prober prober(network);
        while (prober.times[0].size() < 2) {
            prober.service(0);
            host.read();
            session.read();
            ::usleep(20000);
        }
        if (prober.times[0].front() >= kProbeLimitMs) {
            state.SkipWithError(("the probe failed without an attack: " + prober.lastFailure).c_str());
            return;
        }
        prober.times[0].clear();
        prober.findTimes[0].clear();
        for (int i = 0; i < 20; i++) {
            host.read();
            session.read();
            ::usleep(100000);
        }
        host.keepLog = false;
        host.log.clear();
        const long baseKiB = host.residentKiB();

        std::unique_ptr<ProgramProcess> attack;
        if (row->connections > 0 || row->datagramsPerSecond > 0) {
            attack = std::make_unique<ProgramProcess>(
                TESSALY_ATTACK_TOOL, std::vector<std::string>{row->name, "--seconds", std::to_string(attackSeconds)},
                network, false, true);
            if (!attack->waitFor("attacking:", 20s)) {
                state.SkipWithError(("tessaly-attack did not start: " + attack->log).c_str());
                return;
            }
        }
        const long cpuBefore = host.cpuTicks();
        const auto attackStart = Clock::now();
        mark = session.log.size();
        long peakKiB = baseKiB, lastKiB = baseKiB, peakQueuedKiB = 0;
        double attackWall = 0;
        long cpuAttack = 0;
        bool hostSurvived = true;
        for (int phase = 0; phase < 2 || prober.busy();) {
            const double elapsed = secondsSince(attackStart);
            if (phase == 0 && elapsed >= attackSeconds) {
                attackWall = elapsed;
                cpuAttack = host.cpuTicks() - cpuBefore;
                phase = 1;
            } else if (phase == 1 && elapsed >= attackSeconds + recoverySeconds) {
                phase = 2;  // the last probe may still run to its end
            }
            prober.service(phase < 2 ? phase : -1);
            host.read();
            session.read();
            if (attack)
                attack->read();
            if (!host.running()) {
                hostSurvived = false;
                break;
            }
            lastKiB = host.residentKiB();
            if (phase == 0) {
                peakKiB = std::max(peakKiB, lastKiB);
                peakQueuedKiB = std::max(peakQueuedKiB, host.socketQueuedKiB());
            }
            ::usleep(100000);
        }
        if (attack)
            attack->waitUpTo(10s);
        const std::map<std::string, double> result = attack ? readResult(attack->log) : std::map<std::string, double>{};
        const bool sessionKept = !sessionInterrupted(session.log.substr(mark));

        const double ticks = double(::sysconf(_SC_CLK_TCK));
        state.SetIterationTime(attackWall > 0 ? attackWall : attackSeconds);
        state.counters["rss_MiB"] = double(baseKiB) / 1024;
        state.counters["peak_growth_MiB"] = double(peakKiB - baseKiB) / 1024;
        state.counters["held_growth_MiB"] = double(lastKiB - baseKiB) / 1024;
        state.counters["peak_queued_MiB"] = double(peakQueuedKiB) / 1024;
        state.counters["cpu_pct"] = attackWall > 0 ? 100.0 * double(cpuAttack) / ticks / attackWall : 0;
        state.counters["conn_per_s"] = result.count("handled_per_s") ? result.at("handled_per_s") : 0;
        state.counters["mean_open"] = result.count("mean_open") ? result.at("mean_open") : 0;
        if (row->datagramsPerSecond > 0 && result.count("datagrams") && result.count("seconds"))
            state.counters["datagrams_per_s"] = result.at("datagrams") / std::max(0.001, result.at("seconds"));
        const std::vector<double>& during = prober.times[0];
        state.counters["probes"] = double(during.size());
        state.counters["served_2s"] = double(std::count_if(during.begin(), during.end(), [](double ms) { return ms < kServedMs; }));
        state.counters["p50_ms"] = percentile(during, 0.5);
        state.counters["max_ms"] = during.empty() ? 0 : *std::max_element(during.begin(), during.end());
        state.counters["find_max_ms"] =
            prober.findTimes[0].empty() ? 0 : *std::max_element(prober.findTimes[0].begin(), prober.findTimes[0].end());
        state.counters["recovery_max_ms"] =
            prober.times[1].empty() ? 0 : *std::max_element(prober.times[1].begin(), prober.times[1].end());
        state.counters["session_kept"] = sessionKept ? 1 : 0;
        if (!hostSurvived)
            state.SkipWithError("the host ended during the attack");

        session.endInput();
        session.waitUpTo(20s);
        host.signal(SIGTERM);
        host.waitUpTo(20s);
        if (std::getenv("TESSALY_ATTACK_VERBOSE")) {
            std::fprintf(stderr, "%s: %s", row->name, attack ? attack->log.c_str() : "no attack\n");
            if (!prober.lastFailure.empty())
                std::fprintf(stderr, "%s: last failed probe: %s\n", row->name, prober.lastFailure.c_str());
        }
    }
}

// Takes --NAME=SECONDS out of the arguments.
void takeSeconds(int& argc, char** argv, const char* name, double& seconds) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0)
            continue;
        seconds = std::strtod(argv[i] + prefix.size(), nullptr);
        for (int j = i; j + 1 < argc; j++)
            argv[j] = argv[j + 1];
        argc--;
        i--;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--probe") == 0)
        return runProbe();
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--help") == 0)
            std::printf(
                "bench_host_under_attack [--attack_seconds=A] [--recovery_seconds=R] [benchmark flags]\n"
                "  Runs tessaly-demo-host under each attack of tessaly-attack (tessaly-attack --list) for A\n"
                "  seconds (30) and R seconds of recovery (10), with tessaly-remote holding a session and\n"
                "  probes finding, opening and setting a value meanwhile; --benchmark_filter=NAME chooses.\n"
                "  (--probe: one probe, as the benchmark starts it.)\n\n");
    takeSeconds(argc, argv, "attack_seconds", attackSeconds);
    takeSeconds(argc, argv, "recovery_seconds", recoverySeconds);
    if (!(attackSeconds > 0) || recoverySeconds < 0) {
        std::fprintf(stderr, "--attack_seconds wants a time above 0, --recovery_seconds one of 0 or more\n");
        return 2;
    }
    for (const Attack::Row& row : Attack::kRows)
        benchmark::RegisterBenchmark(("HostUnderAttack/" + std::string(row.name)).c_str(), HostUnderAttack, &row)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
