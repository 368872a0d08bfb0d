// A host tree built from the built-in model ("Morvane") and a DAW client root subscribed to it
// on the in-memory network with its manual clock: the set-up that the DAW client's tests,
// benchmarks and fuzz targets share.
//
//     DAWHostSession<> session;
//     check(session.buildHost());  // the host's tree; the caller may change it now
//     check(session.connect());    // the host starts and is published, the client subscribes
//
// Each step answers what went wrong, or null, for the caller's own check (ASSERT_STREQ,
// FUZZ_CHECK, a benchmark's error). A test fixture may derive from it and keep the names net,
// host and client. close() (or the destructor) unsubscribes and ends both
// roots; it leaves the start-up hooks to the caller, which ends them with terminate() when it
// ran them once per case.
#pragma once

#include "memory_network.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/startup.h"
#include "quorix/server/serverroot.h"
#include "tessaly/daw/dawclient.h"

namespace Tessaly::Test {

using namespace Quorix;

template <class Client = DAWClientComponent>
class DAWHostSession {
public:
    Quorix::Test::MemoryNetwork net;  // first made, last gone: the roots register with it
    AutoPtr<ServerRootComponent> host = adopt(new ServerRootComponent);
    AutoPtr<Client> client;  // made by connect()

    DAWHostSession() = default;
    DAWHostSession(const DAWHostSession&) = delete;
    DAWHostSession& operator=(const DAWHostSession&) = delete;
    ~DAWHostSession() { close(); }

    // Runs the start-up hooks and builds the host's tree from the built-in model with plain
    // server components.
    const char* buildHost() {
        if (!runInitializers())
            return "the start-up hooks did not run";
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        builder.setUseClassFactory(false);
        const bool built = builder.buildFromTemplate(*host, "Morvane", &ServerComponent::metaClass);
        builder.setUseClassFactory(true);
        GetSignalHandler()->flush();  // the event loop after the build
        return built ? nullptr : "the host's tree was not built";
    }

    // Starts and publishes the host, makes the client and subscribes it; the description and
    // the reply have arrived when it returns.
    const char* connect() {
        if (host->initialize(nullptr) != kResultOk)
            return "the host did not start";
        hostStarted = true;
        if (host->publish(nullptr, 0) != kResultOk)
            return "the host was not published";
        client = adopt(new Client);
        GetSignalHandler()->flush();
        if (client->initialize(nullptr) != kResultOk)
            return "the client did not start";
        client->subscribe(host->getServerId(), 0);
        net.deliverAll();
        return nullptr;
    }

    // Unsubscribes the client and ends both roots; again, nothing.
    void close() {
        if (!host)
            return;
        if (client) {
            client->unsubscribe(true);
            net.deliverAll();
            client->terminate();
        }
        if (host && hostStarted)
            host->terminate();
        GetSignalHandler()->flush();
        client = nullptr;
        host = nullptr;
        GetSignalHandler()->flush();
    }

private:
    bool hostStarted = false;
};

}  // namespace Tessaly::Test
