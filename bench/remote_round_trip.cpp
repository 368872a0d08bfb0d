// Round trip of one edit between two programs on loopback, one edit in flight at a time.
//   Edit: this program is the client, a ClientRootComponent over the session tree (64 channels
//     of 40 parameters) subscribed to a helper program that publishes a ServerRootComponent
//     over the same tree and ticks it every 50 ms. One round trip: a float parameter of the
//     client is set with update (the client root sends 'VP'), the server finds the parameter
//     by its path and applies the value with update, its change goes back to every client as
//     'VP', and the client applies that echo (update off). Both programs sleep on the network
//     manager's poll descriptor, call poll() when it becomes readable and then flush the
//     signal handler, as an event loop does.
//   RawTcp: 152 bytes (the size of 'VP') over one plain TCP connection to a helper program
//     that reads and writes them back with blocking calls; the client also blocks in recv.
// Counters: p50_us and p99_us of the single round trips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

#include "nembra_bench_support.h"
#include "session_tree.h"
#include "quorix/client/clientroot.h"
#include "quorix/server/serverroot.h"
#include "quorix/system/threads.h"

using namespace Quorix;

namespace {

volatile sig_atomic_t stopRequested = 0;

int runHost(const char* name) {
    signal(SIGTERM, [](int) { stopRequested = 1; });
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    network->start(0, 0, 1);
    auto root = adopt(new ServerRootComponent);
    Test::buildSessionTree<ServerComponent>(*root);
    Test::setSessionValues(*root, 1);
    root->initialize(nullptr);
    Nembra::ServiceRecord record{sizeof record, 0, name, "DAW", nullptr, nullptr, 0, 0};
    if (root->publish(&record, Nembra::kPublishAnnounce) != Nembra::kResultOk)
        return 1;
    int64 nextTick = GetSystemTicks();
    while (!stopRequested) {
        const int64 now = GetSystemTicks();
        if (now >= nextTick) {
            root->onIdle(now);
            nextTick = now + 50;
        }
        pollfd fd{network->getPollDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, int(std::clamp<int64>(nextTick - now, 0, 50)));
        network->poll();
        GetSignalHandler()->flush();
    }
    root->unpublish();
    root->terminate();
    network->stop();
    return 0;
}

class Client : public ClientRootComponent {
public:
    uint64 echoes = 0;
    bool synchronized = false;
    void onParamTransfer(const String&, IParameter*, bool outgoing) override {
        if (!outgoing)
            echoes++;
    }
    void onSubscriptionReply(const MessageAttributes&) override { synchronized = true; }
};

void Edit(benchmark::State& state) {
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    network->start(0, 0, 1);
    std::string name = "BenchSession/" + std::to_string(getpid());
    pid_t helper = Bench::startHelper({"--host", name});
    auto client = adopt(new Client);
    Test::buildSessionTree<RemoteComponent>(*client);
    client->initialize(nullptr);
    uint32 server = Bench::findServer(network, name);
    if (!server) {
        state.SkipWithError("the session host was not found");
        Bench::stopHelper(helper);
        return;
    }
    client->subscribe(server, 0);
    if (!Bench::pollUntil(
            network, [&] { return client->synchronized; }, std::chrono::seconds(20))) {
        state.SkipWithError("no subscription");
        Bench::stopHelper(helper);
        return;
    }
    IParameter* parameter = client->findParameterByPath(String::fromASCII("ch33/p22"));
    int edit = 0;
    auto roundTrip = [&] {
        const uint64 expected = client->echoes + 1;
        parameter->setNormalized(double(edit++ % 1000 + 1) / 1002.0, true);
        while (client->echoes < expected) {
            pollfd fd{network->getPollDescriptor(), POLLIN, 0};
            ::poll(&fd, 1, 1000);
            network->poll();
            client->onIdle(GetSystemTicks());
            GetSignalHandler()->flush();
        }
    };
    Bench::measureRoundTrips(state, roundTrip);
    client->unsubscribe(true);
    client->terminate();
    network->stopDiscovery();
    Bench::stopHelper(helper);
}

[[maybe_unused]] const bool registered = Bench::registerRoundTrips("Edit", Edit);

}  // namespace

int main(int argc, char** argv) {
    return Bench::runRoundTripProgram(argc, argv, "--host", runHost);
}
