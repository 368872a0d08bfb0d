// The host of the remote session tests: publishes a ServerRootComponent over the session tree
// (64 channels of 40 parameters, values from the seed) under the name given on the command
// line, announced to other programs, and ticks it every 50 ms from the GUI's idle loop; its
// event loop polls the network, runs the idle tasks and flushes the signal handler.
//
//   remote_session_host NAME [SEED]
//
// Besides the protocol it answers three messages of subscribed clients, addressed to the root:
//   "SessionStats"        answered with "SessionStats": "applied" value packets applied,
//                         "changes" parameter changes, "subscribes", "timedOut" clients
//                         removed after their time-out, "clients" subscribed now
//   "SessionReset"        sets the counts to 0
//   "SessionDescription"  answered with "SessionDescription": the tree's description
// Prints "ready" once published; ends on SIGTERM.
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "session_tree.h"
#include "quorix/gui/idletimer.h"
#include "quorix/protocol/paramcodec.h"
#include "quorix/server/serverroot.h"
#include "quorix/system/threads.h"

using namespace Quorix;

namespace {

volatile sig_atomic_t stopRequested = 0;

class SessionRoot : public ServerRootComponent {
public:
    int64 applied = 0, changes = 0, subscribes = 0, timedOut = 0;

    void onParamPacket(const ParamPacket& packet) override {
        if (packet.header.code == PacketCode::kVP && isSubscribed(packet.header.sender))
            applied++;
        ServerRootComponent::onParamPacket(packet);
    }
    bool paramChanged(IParameter* parameter) override {
        changes++;
        return ServerRootComponent::paramChanged(parameter);
    }
    bool acceptClient(ClientRecord& client) override {
        subscribes++;
        return ServerRootComponent::acceptClient(client);
    }
    void onClientRemoved(ClientRecord& client) override {
        timedOut++;
        ServerRootComponent::onClientRemoved(client);
    }
    void notify(ISubject* subject, const IMessage& message) override {
        const MessageAttributes* attributes = castToMessageAttributes(message);
        const uint32 sender = attributes ? receivedUint32(attributes->getSender()) : 0;
        if (!attributes || !isSubscribed(sender)) {
            ServerRootComponent::notify(subject, message);
            return;
        }
        if (isMessageID(message, "SessionStats")) {
            MessageAttributes reply("SessionStats");
            reply.setInt("applied", applied);
            reply.setInt("changes", changes);
            reply.setInt("subscribes", subscribes);
            reply.setInt("timedOut", timedOut);
            reply.setInt("clients", countClients());
            sendMessage(reply, PacketCode::kMJ, sender);
        } else if (isMessageID(message, "SessionReset")) {
            applied = changes = subscribes = timedOut = 0;
        } else if (isMessageID(message, "SessionDescription")) {
            MessageAttributes reply("SessionDescription");
            writeDescription(reply, this);
            sendMessage(reply, PacketCode::kMZ, sender);
        } else {
            ServerRootComponent::notify(subject, message);
        }
    }
};

// The root's tick from the idle loop.
class Ticker : public Unknown, public IdleTimer {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    explicit Ticker(ServerRootComponent* root) : root(root) {}
    void onTimer() override { root->onIdle(GetSystemTicks()); }

private:
    ServerRootComponent* root;
};

tresult Ticker::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIdleTask)
    return Unknown::queryInterface(iid, object);
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : "SessionHost/1";
    const int seed = argc > 2 ? std::atoi(argv[2]) : 1;
    signal(SIGTERM, [](int) { stopRequested = 1; });
    signal(SIGPIPE, SIG_IGN);

    Nembra::INetworkManager* network = NembraGetNetworkManager();
    if (network->start(0, 0, 1) != Nembra::kResultOk)
        return 2;
    auto root = adopt(new SessionRoot);
    Test::buildSessionTree<ServerComponent>(*root);
    Test::setSessionValues(*root, seed);
    root->initialize(nullptr);
    Nembra::ServiceRecord record{sizeof record, 0, name, "DAW", nullptr, nullptr, 0, 0};
    if (root->publish(&record, Nembra::kPublishAnnounce) != Nembra::kResultOk)
        return 3;
    auto ticker = adopt(new Ticker(root.get()));
    ticker->start(50);
    std::printf("ready\n");
    std::fflush(stdout);

    while (!stopRequested) {
        const int64 wait = std::clamp<int64>(ticker->getDueTime() - GetSignalHandler()->getTime(), 0, 50);
        pollfd fd{network->getPollDescriptor(), POLLIN, 0};
        ::poll(&fd, 1, int(wait));
        network->poll();
        GetGUI()->runIdleTasks();
        GetSignalHandler()->flush();
    }
    ticker->stop();
    root->unpublish();
    root->terminate();
    network->stop();
    return 0;
}
