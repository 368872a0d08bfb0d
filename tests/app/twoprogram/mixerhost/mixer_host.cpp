// A host for the two-program mixer tests: the built-in model "Morvane" on a server root, with
// the 64 first channels of mixer/channel shown ("Track 1" to "Track 64", "count" 64, each
// without its parts) and every other channel hidden, announced on this machine's device network
// under the name given on the command line (category "DAW"). Clients change the channels'
// parameters; the server root sends every change to all of them.
//
//   tessaly-mixer-test-host NAME
//
// Prints "ready" on its standard output once published; runs until SIGTERM or SIGINT.
#include "quorix/system/terminationsignals.h"
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>

#include "nembra/nembranet.h"
#include "quorix/gui/eventloop.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/startup.h"
#include "quorix/server/serverroot.h"

using namespace Quorix;

namespace {

// This count is the fewest channels buildTree accepts, the value written to "count" and the number
// of the last label. The mixer echo test has its own constant of 64 and waits for "Track 64", so
// the two must change together.
constexpr int32 kTracks = 64;
constexpr int64 kTickPeriod = 50;  // ms

// One object takes both kinds of callback from the event loop: network input and the request to
// end. It keeps a plain pointer to the network manager and does not own it.
class HostControl : public Unknown, public IDescriptorHandler, public ITerminationHandler {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    explicit HostControl(Nembra::INetworkManager* network) : network(network) {}

    void onReadable(int32) override { network->poll(); }
    // Quitting with 0 only makes runEventLoop return in main, so the teardown there still runs
    // before the process ends.
    void onTerminationRequest(int32) override { GetEventLoop()->quitEventLoop(0); }

private:
    Nembra::INetworkManager* network;
};

tresult HostControl::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDescriptorHandler)
    QUORIX_QUERY_INTERFACE(iid, object, ITerminationHandler)
    return Unknown::queryInterface(iid, object);
}

// A null node, or one that is not a ServerComponent, fails the cast and is passed over.
// showChannels relies on this when a child is not a Component.
void setHidden(IObjectNode* node, bool hidden) {
    if (auto* component = dynamic_cast<ServerComponent*>(node))
        component->setHidden(hidden);
}

// Shows the first count channels of the group at path, each without its parts.
void showChannels(ServerRootComponent& root, const char* path, int32 count) {
    auto* group = dynamic_cast<Component*>(root.findNodeByPath(String::fromASCII(path)));
    if (!group)
        return;
    for (int32 i = 0; i < group->countChildren(); i++) {
        auto* channel = dynamic_cast<Component*>(group->getChildAt(i));
        // With a count of 64, indexes 0 to 63 are shown and 64 onwards hidden; a count of 0 hides
        // the whole group.
        setHidden(channel, i >= count);
        for (int32 j = 0; channel && j < channel->countChildren(); j++)
            setHidden(channel->getChildAt(j), true);
    }
}

bool buildTree(ServerRootComponent& root) {
    UniversalComponentBuilder& builder = getComponentModelBuilder();
    // The builder is reached by reference and keeps this setting, so it is switched back before
    // the result is checked and a failed build restores it too.
    builder.setUseClassFactory(false);
    const bool built = builder.buildFromTemplate(root, "Morvane", &ServerComponent::metaClass);
    builder.setUseClassFactory(true);
    if (!built)
        return false;
    auto* tracks = dynamic_cast<Component*>(root.findNodeByPath(String::fromASCII("mixer/channel")));
    IParameter* count = tracks ? tracks->findParameter("count") : nullptr;
    // A missing group leaves count null, so the first test also keeps tracks from being
    // dereferenced when null.
    if (!count || tracks->countChildren() < kTracks)
        return false;
    count->setValue(Variant(kTracks), false);
    for (int32 n = 0; n < kTracks; n++) {
        auto* channel = dynamic_cast<Component*>(tracks->getChildAt(n));
        IParameter* label = channel ? channel->findParameter("label") : nullptr;
        if (!label)
            return false;
        label->fromString(String::fromASCII(("Track " + std::to_string(n + 1)).c_str()), false);
    }
    showChannels(root, "mixer/channel", kTracks);
    for (const char* group : {"mixer/input", "mixer/sub", "mixer/main", "mixer/listen", "hardwaremixer/input"})
        showChannels(root, group, 0);
    return true;
}

int fail(const char* what) {
    std::fprintf(stderr, "tessaly-mixer-test-host: %s\n", what);
    return 1;
}

// The loader calls entries of this section before any library or static constructor, so the call
// precedes any thread those might start. Nothing refers to the variable, hence the attribute that
// keeps it.
[[gnu::used, gnu::section(".preinit_array")]] Quorix::PreinitFunction blockAtLoad = &Quorix::blockTerminationSignals;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return fail("usage: tessaly-mixer-test-host NAME");
    std::signal(SIGPIPE, SIG_IGN);
    IEventLoop* loop = GetEventLoop();
    if (!loop->startup(nullptr, nullptr))
        return fail("the event loop cannot be started");
    if (!runInitializers()) {
        loop->terminate();
        return fail("the framework did not start");
    }
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    auto control = adopt(new HostControl(network));
    // From here on a failure only sets status and there is no early return, so every outcome
    // passes through the shared teardown below.
    int status = 0;
    auto root = adopt(new ServerRootComponent);
    const Nembra::ServiceRecord record{sizeof(Nembra::ServiceRecord), 0, argv[1], "DAW", nullptr, nullptr, 0, 0};
    // Each step runs only if those before it succeeded. The tree is complete before it is
    // initialized and published, so clients never meet a half-labelled mixer.
    if (network->start(Nembra::kOptionThisMachine, 0, 1) != Nembra::kResultOk)
        status = fail("the device network cannot be started");
    else if (!loop->addDescriptor(network->getPollDescriptor(), control.get()))
        status = fail("the device network cannot be watched");
    else if (!buildTree(*root))
        status = fail("the model's mixer cannot be built");
    else if (root->initialize(nullptr) != kResultOk)
        status = fail("the host's tree cannot be started");
    else if (root->publish(&record, Nembra::kPublishAnnounce) != Nembra::kResultOk)
        status = fail("the host cannot be published");
    loop->setTerminationHandler(control.get());
    if (status == 0) {
        root->getIdleTimer().start(kTickPeriod);
        std::printf("ready\n");
        // Standard output is fully buffered when it is a pipe, so without the flush a parent
        // process waiting for "ready" would not see it while the loop runs.
        std::fflush(stdout);
        loop->runEventLoop();
        root->getIdleTimer().stop();
        root->unpublish();
        root->terminate();
        GetSignalHandler()->flush();
    }
    // The root is let go while the network and the framework are still up; both are shut down just
    // after.
    root = nullptr;
    loop->setTerminationHandler(nullptr);
    network->stop();
    Quorix::terminate();
    loop->terminate();
    return status;
}
