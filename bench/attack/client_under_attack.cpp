// tessaly-remote against a hostile host, both on this machine's loopback network in a discovery
// port and namespace of the run's own. The host is this program: it announces itself as a DAW
// host and, once the program opens it, attacks (none: the host listed but silent, the baseline):
//   tree-16m   answers with a description of 18,341 strips in a 16 MiB message, again every 2 s
//   ob-flood   sends whole marker lists ('OB') of 70,000 records every 0.2 s
//   time-context  sends "UpdateTimeContext" with 10,000 tempo and 10,000 signature entries every
//              0.5 s, in turn far out (up to 1e15 quarter notes) and from the last to the first
//              inside bars with signatures in no order
//   song-end   sends, every 0.2 s in turn, a marker list whose song ends at 1e13 s and section
//              and arranger lists of one section from -1e10 to 1e10 s ('OB', 'Sect', 'Arng')
//   ob-backlog sends whole marker lists of 70,000 records as fast as the program's connection takes
//              them, so that the program falls behind; once the attack stops, a line and "quit"
//              are typed at once, while the packets are still queued (no recovery)
//   set-list   sends, every 0.2 s in turn, its "show" (a show document, the first item current),
//              a set list of 30,000 items each over the whole song and a list of 30,000 sections
//              one minute apart ('SetL', 'Sect'), names of 63 bytes
//   lyrics-records  sends, every 0.2 s in turn, a whole lyrics list of 500,000 records and an
//              append of 500,000 more ('Lyrc', 'EvDL' and 'EvD+')
//   lyrics-lines  sends every 0.2 s a whole lyrics list of 65,536 records, each a new line of
//              63 bytes
//   marker-list-32k  describes a tree of four strips, sends one whole marker list of 32,768 records,
//              once, and then only an empty meter block ('BM') every 0.1 s, as a host at rest
// Meanwhile the program is typed "help" every 0.5 s. Counters:
//   rss_MiB          the program's resident memory once it lists the host, before it opens it
//   peak_growth_MiB  its largest growth over that during the attack (sampled every 100 ms)
//   held_growth_MiB  its growth at the end of the recovery (the host silent but listed)
//   rest_cpu_pct     its CPU time during the recovery, in percent of one core
//   answer_p50_ms, answer_max_ms  how soon a typed "help" was answered during the attack
//   quit_ms          how soon "quit" ended the program after the recovery (ob-backlog: right after
//                    the attack, with the packets still queued)
//   backlog_answer_ms  ob-backlog: how soon a line typed right after the attack was answered
//   sent             the attack's messages sent
// Aims: every typed line answered within 0.5 s, quit within 1 s. --attack_seconds=A (10) and
// --recovery_seconds=R (5) set the phases. Figures come from a Release build.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "nembra_test_support.h"
#include "program_process.h"
#include "song_data_payload.h"
#include "temporary_folder.h"

namespace {

using namespace std::chrono_literals;
using namespace Nembra;
using Quorix::Test::ProgramProcess;
using Clock = std::chrono::steady_clock;

double attackSeconds = 10;
double recoverySeconds = 5;

using Tessaly::Test::bigEndianCode;

enum class Kind {
    kNone, kTree, kObFlood, kTimeContext, kSongEnd, kObBacklog, kSetList, kLyricsRecords, kLyricsLines, kMarkerList
};

// The hostile host on the process's device network, on a thread of its own.
class HostileHost {
public:
    explicit HostileHost(Kind kind) : kind(kind) {}
    ~HostileHost() { stop(); }

    bool start() {
        network = NembraGetNetworkManager();
        if (!network || network->start(0, 0, 0) != kResultOk)
            return false;
        const ServiceRecord record = Test::makeServiceRecord("Tessaly/9.9.9.9 (Hostile)", "DAW");
        if (network->publish(&serverId, &received, &record, kPublishAnnounce) != kResultOk)
            return false;
        thread = std::thread([this] { run(); });
        return true;
    }
    void stop() {
        stopping.store(true);
        if (thread.joinable())
            thread.join();
        if (network) {
            network->unpublish(&received);
            network->stop();
            network = nullptr;
        }
    }
    std::atomic<bool> attacking{true};
    std::atomic<uint64> sent{0};

private:
    // A payload and the data event it goes with ('EvDL' a whole list, 'EvD+' an append).
    // A message text ('MJ') has no event.
    struct Payload {
        std::vector<uint8> bytes;
        const char* event = "EvDL";
    };

    // A text message: the show that makes the client's set list and the current item's sections.
    static std::vector<uint8> showPart() {
        const std::string text = R"({"id":"SynchronizePart","part":"show","classId":")"
                                 R"({B90855F4-9F05-46EB-A647-49EC9A8161C7}","children":{"transport":)"
                                 R"({"values":{"currentItemIndex":0.00001}}}})";
        return std::vector<uint8>(text.begin(), text.end());
    }

    // Records of the list kind: count of them, record i from start + i * step to end + i * step.
    static std::vector<Tessaly::Test::SongDataRecord> records(const char* kind, int count, double start,
                                                              double end, double step, uint32 info,
                                                              const char* name) {
        std::vector<Tessaly::Test::SongDataRecord> out;
        out.reserve(std::size_t(count));
        for (int i = 0; i < count; i++)
            out.push_back({kind, start + i * step, end + i * step, info, name});
        return out;
    }

    // The payloads sent in turn.
    std::vector<Payload> payloads() const {
        using namespace Tessaly::Test;
        static const char kLongName[] = "123456789 123456789 123456789 123456789 123456789 123456789 123";
        switch (kind) {
        case Kind::kTree:
            return {{treeDescriptionPayload(18341)}};
        case Kind::kTimeContext:
            return {{timeContextPayload(10000, true)}, {timeContextPayload(10000, false)}};
        case Kind::kSongEnd:
            return {{songDataPayload("Mark", {{"MSta", 0.0, 0.0}, {"MEnd", 1e13, 1e13}})},
                    {songDataPayload("Sect", {{"Sect", -1e10, 1e10}})},
                    {songDataPayload("Arng", {{"Arng", -1e10, 1e10}})}};
        case Kind::kSetList:
            return {{showPart(), nullptr},
                    {songDataPayload("SetL", records("SetL", 30000, 0, 1.8e6, 0, 0, kLongName))},
                    {songDataPayload("Sect", records("Sect", 30000, 0, 60, 60, 0, kLongName))}};
        case Kind::kLyricsRecords:
            return {
                {songDataPayload("Lyrc", records("Lyrc", 500000, 0, 0, 0.25, 0, "la"))},
                {songDataPayload("Lyrc", records("Lyrc", 500000, 125000, 125000, 0.25, 0, "la")), "EvD+"}};
        case Kind::kLyricsLines:
            return {{songDataPayload("Lyrc", records("Lyrc", 65536, 0, 0, 2, 2, kLongName))}};
        case Kind::kMarkerList:  // a description of four strips ('MJ') opens the host first
            return {{treeDescriptionPayload(4), nullptr}, {markerListPayload(32768)}};
        default:
            return {{markerListPayload(70000)}};
        }
    }

    void run() {
        const std::vector<Payload> payloads = this->payloads();
        const bool messages = kind == Kind::kTree || kind == Kind::kTimeContext;
        std::vector<uint8> textRecord = Test::makeRecord(packetCode('M', 'J'), serverId, 0);
        std::vector<uint8> dataRecord = Test::makeRecord(packetCode('O', 'B'), serverId, 0);
        std::vector<uint8> meters = Test::makeRecord(packetCode('B', 'M'), serverId, 0);
        const auto period = kind == Kind::kTree          ? 2000ms
                            : kind == Kind::kTimeContext ? 500ms
                            : kind == Kind::kObBacklog   ? 0ms
                                                         : 200ms;
        size_t turn = 0;
        Clock::time_point next = Clock::now();
        while (!stopping.load()) {
            pollfd ready{network->getPollDescriptor(), POLLIN, 0};
            ::poll(&ready, 1, 10);
            network->poll();
            if (kind == Kind::kNone || received.packets.empty() || Clock::now() < next)
                continue;
            if (kind == Kind::kMarkerList && turn == payloads.size()) {  // each sent once, then at rest
                std::memcpy(meters.data() + 12, &received.packets.front().header.sender, 4);
                network->sendPacket(Test::asHeader(meters), 0);
                next += 100ms;
                if (received.packets.size() > 1024)
                    received.packets.resize(1);
                continue;
            }
            if (!attacking.load())
                continue;
            const uint32 client = received.packets.front().header.sender;
            const Payload& turnPayload = payloads[turn++ % payloads.size()];
            const std::vector<uint8>& payload = turnPayload.bytes;
            const bool message = messages || !turnPayload.event;
            std::vector<uint8>& record = message ? textRecord : dataRecord;
            std::memcpy(record.data() + 12, &client, 4);
            if (!message) {
                char letters[5] = {};
                std::memcpy(letters, turnPayload.event, 4);
                const uint32 event = bigEndianCode(letters);
                std::memcpy(record.data() + 32, &event, 4);
            }
            const uint64 address = uint64(uintptr_t(payload.data()));
            const uint32 length = uint32(payload.size());
            std::memcpy(record.data() + kPayloadAddressOffset, &address, 8);
            std::memcpy(record.data() + kPayloadLengthOffset, &length, 4);
            if (network->sendPacket(Test::asHeader(record), 0) == kResultOk)
                sent.fetch_add(1);
            else if (period == 0ms)
                continue;  // the connection holds all it may: the next turn tries again
            next += period;
            if (received.packets.size() > 1024)
                received.packets.resize(1);
        }
    }

    Kind kind;
    INetworkManager* network = nullptr;
    Test::PacketLog received;
    uint32 serverId = 0;
    std::thread thread;
    std::atomic<bool> stopping{false};
};

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void ClientUnderAttack(benchmark::State& state, Kind kind) {
    for (auto _ : state) {
        Quorix::Test::TemporaryFolder folder("tessaly-client-attack");
        HostileHost host(kind);
        if (!host.start()) {
            state.SkipWithError("the hostile host did not start");
            return;
        }
        ProgramProcess::Variables variables = {{"NEMBRA_DISCOVERY_PORT", std::getenv("NEMBRA_DISCOVERY_PORT")},
                                               {"NEMBRA_NAMESPACE", std::getenv("NEMBRA_NAMESPACE")}};
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TESSALY_APPS_DIR",
                                 "TESSALY_SETTINGS_DIR", "TESSALY_CONTENT_DIR"})
            variables.push_back({name, folder.path});
        ProgramProcess program(TESSALY_PROGRAM, {}, variables, true, true);
        if (!program.waitFor("host 1: Tessaly", 60s)) {
            state.SkipWithError("the program did not list the host");
            return;
        }
        const double rss = double(program.residentKiB()) / 1024;
        double peak = rss;
        std::vector<double> answers;
        program.type("open 1\n");
        const Clock::time_point attackStart = Clock::now();
        Clock::time_point nextHelp = attackStart;
        while (millisecondsSince(attackStart) < attackSeconds * 1000) {
            if (Clock::now() >= nextHelp) {
                const std::size_t mark = program.log.size();
                const Clock::time_point typed = Clock::now();
                program.type("help\n");
                program.waitFor("quit", 10s, mark);
                answers.push_back(millisecondsSince(typed));
                nextHelp = typed + 500ms;
            }
            program.waitFor("\n", 100ms, program.log.size());
            peak = std::max(peak, double(program.residentKiB()) / 1024);
        }
        host.attacking.store(false);
        if (kind == Kind::kObBacklog) {
            // The program is behind: a line and "quit" typed now wait for nothing the host sent.
            const std::size_t mark = program.log.size();
            const Clock::time_point typed = Clock::now();
            program.type("help\n");
            program.waitFor("quit", 20s, mark);
            state.counters["backlog_answer_ms"] = millisecondsSince(typed);
        }
        const Clock::time_point recoveryStart = Clock::now();
        const long cpuBefore = program.cpuTicks();
        while (kind != Kind::kObBacklog && millisecondsSince(recoveryStart) < recoverySeconds * 1000)
            program.waitFor("\n", 100ms, program.log.size());
        const double restSeconds = millisecondsSince(recoveryStart) / 1000;
        const double restCpu = kind == Kind::kObBacklog ? 0.0  // no time at rest
                                                         : 100.0 * double(program.cpuTicks() - cpuBefore) /
                                                               double(::sysconf(_SC_CLK_TCK)) / restSeconds;
        const double after = double(program.residentKiB()) / 1024;
        const Clock::time_point quitAt = Clock::now();
        program.type("quit\n");
        const int status = program.waitUpTo(20s);
        const double quitMs = millisecondsSince(quitAt);
        if (status < 0) {
            program.signal(SIGKILL);
            program.wait();
        }
        state.SetIterationTime(attackSeconds + (kind == Kind::kObBacklog ? 0 : recoverySeconds));
        std::sort(answers.begin(), answers.end());
        state.counters["rss_MiB"] = rss;
        state.counters["peak_growth_MiB"] = peak - rss;
        state.counters["held_growth_MiB"] = after - rss;
        state.counters["answer_p50_ms"] = answers.empty() ? 0 : answers[answers.size() / 2];
        state.counters["answer_max_ms"] = answers.empty() ? 0 : answers.back();
        state.counters["rest_cpu_pct"] = restCpu;
        state.counters["quit_ms"] = quitMs;
        state.counters["sent"] = double(host.sent.load());
        host.stop();
    }
}

// Takes --NAME=SECONDS out of the arguments.
void takeSeconds(int& argc, char** argv, const char* name, double& seconds) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; i++)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            seconds = std::atof(argv[i] + prefix.size());
            for (int j = i; j + 1 < argc; j++)
                argv[j] = argv[j + 1];
            argc--;
            return;
        }
}

}  // namespace

int main(int argc, char** argv) {
    takeSeconds(argc, argv, "attack_seconds", attackSeconds);
    takeSeconds(argc, argv, "recovery_seconds", recoverySeconds);
    if (!(attackSeconds > 0) || recoverySeconds < 0) {
        std::fprintf(stderr, "--attack_seconds wants a time above 0, --recovery_seconds one of 0 or more\n");
        return 2;
    }
    // The process's device network takes the run's own space when it is first made.
    const Test::TestSpace space = Test::makeTestSpace();
    ::setenv("NEMBRA_DISCOVERY_PORT", std::to_string(space.port).c_str(), 1);
    ::setenv("NEMBRA_NAMESPACE", space.name.c_str(), 1);
    benchmark::RegisterBenchmark("ClientUnderAttack/none", ClientUnderAttack, Kind::kNone)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ClientUnderAttack/tree-16m", ClientUnderAttack, Kind::kTree)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ClientUnderAttack/ob-flood", ClientUnderAttack, Kind::kObFlood)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ClientUnderAttack/time-context", ClientUnderAttack, Kind::kTimeContext)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ClientUnderAttack/song-end", ClientUnderAttack, Kind::kSongEnd)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ClientUnderAttack/ob-backlog", ClientUnderAttack, Kind::kObBacklog)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ClientUnderAttack/set-list", ClientUnderAttack, Kind::kSetList)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ClientUnderAttack/lyrics-records", ClientUnderAttack, Kind::kLyricsRecords)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ClientUnderAttack/lyrics-lines", ClientUnderAttack, Kind::kLyricsLines)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("ClientUnderAttack/marker-list-32k", ClientUnderAttack, Kind::kMarkerList)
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
