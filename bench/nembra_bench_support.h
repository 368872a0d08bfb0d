// Helpers of the device network benchmarks: a discovery port and namespace of the run's own
// (in the environment, so that the helper programs share them), helper programs started from
// the benchmark's own executable, and waits on the network manager's poll descriptor.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace Bench
