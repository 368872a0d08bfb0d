// tessaly-demo-host: the demo host alone, announced on the device network, so that another
// program (tessaly-remote on this computer, or on the local network) lists it like any host.
//
//   tessaly-demo-host [--local-network] [--stdin]
//
// Starts the framework's start-up hooks, the event loop and the device network, publishes the
// demo host with kPublishAnnounce (on the loopback network unless --local-network is given)
// and writes "Demo host published" on its standard error output, or the error and exits with
// 1. It runs until SIGTERM or SIGINT, or with --stdin until "quit" or the end of its standard
// input (lines read as the console reads them: at most LineInput::kMaxLine bytes each), then
// terminates the demo host and exits with 0.
//
// Commands typed with --stdin (any other line is answered with the list on standard error):
//   quit                 ends the program
//   progress <seconds>   a progress on every client for 1 to 3600 seconds of the host's clock
//   dialog               the demo dialog on every client; the first client to answer ends it
//                        and the host writes "dialog answered: <result>" (0 OK, 1 Cancel)
#include "quorix/system/terminationsignals.h"
#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

#include "nembra/nembranet.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/gui/eventloop.h"
#include "quorix/gui/lineinput.h"
#include "quorix/object/startup.h"

using namespace Quorix;

namespace {

constexpr int64 kMaxProgressSeconds = 3600;

// The demo host that reports the answer to its dialog.
class ReportingDemo : public DAWDemoComponent {
protected:
    void onDialogAnswered(int32 result) override {
        std::fprintf(stderr, "dialog answered: %d\n", int(result));
        std::fflush(stderr);
    }
};

// Network polls, typed commands and termination signals, all on the loop's thread.
class HostControl : public Unknown, public IDescriptorHandler, public ITerminationHandler, public ILineReceiver {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    explicit HostControl(Nembra::INetworkManager* network) : network(network) {}

    void setDemo(DAWDemoComponent* host) { demo = host; }

    void onReadable(int32) override { network->poll(); }
    void onTerminationRequest(int32) override { GetEventLoop()->quitEventLoop(0); }

    void onLine(const std::string& text) override {
        std::string line = text;
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (line == "quit")
            GetEventLoop()->quitEventLoop(0);
        else if (line == "dialog")
            startDialog();
        else if (line.rfind("progress", 0) == 0 && (line.size() == 8 || line[8] == ' '))
            startProgress(line.substr(std::min<size_t>(line.size(), 9)));
        else if (!line.empty())
            std::fprintf(stderr, "Commands: quit, progress <seconds>, dialog\n");
        std::fflush(stderr);
    }
    void onLineDropped(size_t limit) override {
        std::fprintf(stderr, "error: input line longer than %zu bytes: ignored\n", limit);
    }
    void onInputEnd() override { GetEventLoop()->quitEventLoop(0); }

private:
    Nembra::INetworkManager* network;
    DAWDemoComponent* demo = nullptr;

    void startProgress(const std::string& argument) {
        int64 seconds = 0;
        const char* end = argument.data() + argument.size();
        const auto [at, error] = std::from_chars(argument.data(), end, seconds);
        if (argument.empty() || error != std::errc() || at != end || seconds < 1 || seconds > kMaxProgressSeconds) {
            std::fprintf(stderr, "error: progress takes whole seconds from 1 to %lld\n",
                         static_cast<long long>(kMaxProgressSeconds));
            return;
        }
        if (demo)
            demo->beginProgress(seconds * 1000);
    }
    void startDialog() {
        if (demo && !demo->beginDialog())
            std::fprintf(stderr, "error: a dialog is open\n");
    }
};

tresult HostControl::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDescriptorHandler)
    QUORIX_QUERY_INTERFACE(iid, object, ITerminationHandler)
    return Unknown::queryInterface(iid, object);
}

int fail(const char* what) {
    std::fprintf(stderr, "tessaly-demo-host: %s\n", what);
    return 1;
}

[[gnu::used, gnu::section(".preinit_array")]] Quorix::PreinitFunction blockAtLoad = &Quorix::blockTerminationSignals;

}  // namespace

int main(int argc, char** argv) {
    bool localNetwork = false;
    bool commands = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--local-network") == 0)
            localNetwork = true;
        else if (std::strcmp(argv[i], "--stdin") == 0)
            commands = true;
        else
            return fail("usage: tessaly-demo-host [--local-network] [--stdin]");
    }
    std::signal(SIGPIPE, SIG_IGN);
    // Blocks from 128 KiB on (messages of the peers, their copies and texts) are mapped of
    // their own and given back when freed. Left to itself, the allocator raises this threshold
    // after the first such block is freed, and the later ones stay in the heap in pieces.
    mallopt(M_MMAP_THRESHOLD, 128 << 10);

    IEventLoop* loop = GetEventLoop();
    if (!loop->startup(nullptr, nullptr))
        return fail("the event loop cannot be started");
    if (!runInitializers()) {
        loop->terminate();
        return fail("the framework did not start");
    }
    Nembra::INetworkManager* network = NembraGetNetworkManager();
    auto control = adopt(new HostControl(network));
    auto input = adopt(new LineInput(STDIN_FILENO, *control));
    int status = 0;
    if (localNetwork && network->setNetworkScope(Nembra::kScopeLocalNetwork) != Nembra::kResultOk)
        status = fail("the local network cannot be used");
    else if (network->start(Nembra::kOptionThisMachine, 0, 1) != Nembra::kResultOk)
        status = fail("the device network cannot be started");
    else if (!loop->addDescriptor(network->getPollDescriptor(), control.get()))
        status = fail("the device network cannot be watched");
    loop->setTerminationHandler(control.get());

    if (status == 0) {
        auto demo = adopt<DAWDemoComponent>(new ReportingDemo);
        demo->setPublishFlags(Nembra::kPublishAnnounce);
        control->setDemo(demo.get());
        demo->initialize(nullptr);
        if (demo->getServerId() == 0) {
            status = fail("the demo host cannot be published");
        } else {
            std::fprintf(stderr, "Demo host published\n");
            std::fflush(stderr);
            // Standard input that cannot be watched (a file, /dev/null) is read in passes.
            if (commands)
                input->attach();
            loop->runEventLoop();
            input->detach();
        }
        control->setDemo(nullptr);
        demo->terminate();
        GetSignalHandler()->flush();  // before the tree goes: what it posted
    }
    loop->setTerminationHandler(nullptr);
    network->stop();
    Quorix::terminate();
    loop->terminate();
    return status;
}
