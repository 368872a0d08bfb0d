// Helpers of the device network benchmarks: a discovery port and namespace of the run's own
// (in the environment, so that the helper programs share them), helper programs started from
// the benchmark's own executable, and waits on the network manager's poll descriptor.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "nembra/nembranet.h"

extern char** environ;

namespace Bench {

// Sets NEMBRA_DISCOVERY_PORT and NEMBRA_NAMESPACE unless the parent program did.
inline void useOwnNetworkSpace() {
    if (std::getenv("NEMBRA_NAMESPACE"))
        return;
    int pid = int(getpid());
    setenv("NEMBRA_DISCOVERY_PORT", std::to_string(20000 + pid % 40000).c_str(), 1);
    setenv("NEMBRA_NAMESPACE", ("bench-" + std::to_string(pid)).c_str(), 1);
}

// The benchmark's executable again, with arguments; killed and reaped by stopHelper.
inline pid_t startHelper(const std::vector<std::string>& arguments) {
    std::string self = "/proc/self/exe";
    std::vector<std::string> args = {self};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

inline void stopHelper(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// Sleeps on the manager's descriptor and polls it until done() or the time is up.
inline bool pollUntil(Nembra::INetworkManager* network, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        network->poll();
        if (done())
            return true;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd{network->getPollDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, int(std::min<long long>(left.count(), 100)));
    }
}

// Finds a server by name; 0 when none was announced in time.
class ServerFinder : public Nembra::IServerListener {
public:
    std::string name;
    Nembra::uint32 found = 0;
    void serverAvailable(Nembra::uint32 id, const Nembra::ServiceRecord& record) override {
        if (record.name && name == record.name)
            found = id;
    }
    void serverUnavailable(Nembra::uint32 id) override {
        if (id == found)
            found = 0;
    }
    void serverChanged(Nembra::uint32) override {}
};

inline Nembra::uint32 findServer(Nembra::INetworkManager* network, const std::string& name) {
    ServerFinder finder;
    finder.name = name;
    network->addServerListener(&finder);
    network->startDiscovery(0);
    pollUntil(
        network, [&] { return finder.found != 0; }, std::chrono::seconds(20));
    network->removeServerListener(&finder);
    return finder.found;
}

//------------------------------------------------------------------------------------------
// Round trips
//------------------------------------------------------------------------------------------

constexpr int kRoundTripWarmUp = 2000;

// Warms up, then times one round trip per iteration and reports p50 and p99.
template <class RoundTrip>
void measureRoundTrips(benchmark::State& state, RoundTrip roundTrip) {
    for (int i = 0; i < kRoundTripWarmUp; i++)
        roundTrip();
    std::vector<double> samples;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        roundTrip();
        samples.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[samples.size() * 99 / 100];
}

// The size of a 'VP' record: what the raw peers send back and forth.
constexpr std::size_t kRawRecordSize = 152;

// How a raw peer waits for a record: blocking in recv, or, as the layer does, sleeping in
// poll() until the socket is readable and then reading what is there without blocking.
enum class RawWait { kBlocking, kPolling };

// Reads one record of size bytes from fd as wait says; false when the connection ended or,
// polling, nothing came within timeoutMs.
inline bool readRecord(int fd, char* record, std::size_t size, RawWait wait, int timeoutMs) {
    std::size_t have = 0;
    while (have < size) {
        if (wait == RawWait::kPolling) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                return false;
        }
        ssize_t n = recv(fd, record + have, size - have, wait == RawWait::kPolling ? MSG_DONTWAIT : 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return false;
        if (n > 0)
            have += std::size_t(n);
    }
    return true;
}

// The raw peer of a helper program: connects to port on loopback and sends every record of
// kRawRecordSize bytes back, waiting for each as wait says, until the connection ends (or,
// polling, stays silent for 10 seconds).
inline int runRawEcho(int port, RawWait wait) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 1;
    char record[kRawRecordSize];
    while (readRecord(fd, record, sizeof record, wait, 10000))
        if (send(fd, record, sizeof record, MSG_NOSIGNAL) != ssize_t(sizeof record))
            break;
    close(fd);
    return 0;
}

// The raw side of a round-trip benchmark: kRawRecordSize bytes over one plain TCP connection
// (TCP_NODELAY) to a helper program started with "--raw-echo PORT" or "--raw-poll-echo PORT"
// (runRawEcho); the client waits for the answer the same way as its helper. p50 and p99 as
// measureRoundTrips reports them.
inline void measureRawRoundTrips(benchmark::State& state, RawWait wait) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const char* flag = wait == RawWait::kPolling ? "--raw-poll-echo" : "--raw-echo";
    pid_t helper = startHelper({flag, std::to_string(ntohs(address.sin_port))});
    int fd = accept(listener, nullptr, nullptr);
    close(listener);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    char record[kRawRecordSize] = {};
    char answer[kRawRecordSize];
    bool failed = false;
    auto roundTrip = [&] {
        if (failed)
            return;
        send(fd, record, sizeof record, MSG_NOSIGNAL);
        failed = !readRecord(fd, answer, sizeof answer, wait, 1000);
    };
    measureRoundTrips(state, roundTrip);
    if (failed)
        state.SkipWithError("the raw echo stopped answering");
    close(fd);
    stopHelper(helper);
}

// Registers the benchmark of a layer and the two raw ones, each timing 20,000 single round
// trips.
inline bool registerRoundTrips(const char* name, void (*layer)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, layer)
        ->Iterations(20000)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RawTcp", measureRawRoundTrips, RawWait::kBlocking)
        ->Iterations(20000)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RawTcpPolling", measureRawRoundTrips, RawWait::kPolling)
        ->Iterations(20000)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    return true;
}

// The main function of a round-trip benchmark: "--raw-echo PORT" and "--raw-poll-echo PORT"
// run the raw peers, the helper flag runs helper with the next argument; otherwise the
// benchmarks run in a network space of their own.
inline int runRoundTripProgram(int argc, char** argv, const char* helperFlag, int (*helper)(const char*)) {
    if (argc >= 3 && std::strcmp(argv[1], helperFlag) == 0)
        return helper(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--raw-echo") == 0)
        return runRawEcho(std::atoi(argv[2]), RawWait::kBlocking);
    if (argc >= 3 && std::strcmp(argv[1], "--raw-poll-echo") == 0)
        return runRawEcho(std::atoi(argv[2]), RawWait::kPolling);
    useOwnNetworkSpace();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace Bench
