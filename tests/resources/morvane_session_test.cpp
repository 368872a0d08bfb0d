// A host tree and a remote tree both built from the built-in model "Morvane", connected on the
// in-memory network: the subscription mirrors the host's values, and edits travel both ways.
#include "parameter_values.h"
#include "memory_network.h"
#include "quorix/autoptr.h"
#include "quorix/client/clientroot.h"
#include "quorix/client/remotecomponent.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/startup.h"
#include "quorix/object/url.h"
#include "quorix/server/serverroot.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <string>

using Quorix::Test::textOf;

using namespace Quorix;
using Quorix::Test::MemoryNetwork;

namespace {

// Builds one tree from the "Morvane" template in morvane.xml, making its components of the class
// passed in. SetUp calls it once for each side, so both trees get the same paths and parameter
// names. It returns void because ASSERT_TRUE may only be used in a void function.
void buildMorvane(Component& root, MetaClass* componentClass) {
    AutoPtr<ComponentModelDocument> document = adopt(new ComponentModelDocument);
    ASSERT_TRUE(document->load(ResourceUrl(String::fromASCII("morvane.xml"))));
    // The builder takes a raw pointer, so the AutoPtr that owns the document is declared before it
    // and outlives it.
    UniversalComponentBuilder builder(document.get());
    AutoPtr<ComponentClassFactory> factory = adopt(new ComponentClassFactory);
    builder.setClassFactory(factory.get());  // every component of the class given
    ASSERT_TRUE(builder.buildFromTemplate(root, "Morvane", componentClass));
    GetSignalHandler()->flush();
}

// Because it returns a value, this helper can only use EXPECT, which records a failure and carries
// on. It may therefore return null, and callers must check the result before using it. A wrong
// path logs two failures, one for the component and one for the parameter.
IParameter* parameter(Component& root, const char* path, const char* name) {
    auto* component = dynamic_cast<Component*>(root.lookupChild(String::fromASCII(path)));
    EXPECT_NE(component, nullptr) << path;
    IParameter* found = component ? component->findParameter(name) : nullptr;
    EXPECT_NE(found, nullptr) << path << " " << name;
    return found;
}

class MorvaneSessionTest : public ::testing::Test {
protected:
    // Declared before the two roots, so it is constructed first and destroyed last.
    MemoryNetwork net;
    AutoPtr<ServerRootComponent> host = adopt(new ServerRootComponent);
    AutoPtr<ClientRootComponent> remote = adopt(new ClientRootComponent);

    void SetUp() override {
        // The framework's start-up hooks, as the program runs them (they register the fader curves).
        ASSERT_TRUE(runInitializers());
        buildMorvane(*host, &ServerComponent::metaClass);
        buildMorvane(*remote, &RemoteComponent::metaClass);
        ASSERT_EQ(host->initialize(nullptr), kResultOk);
        ASSERT_EQ(host->publish(nullptr, 0), kResultOk);
        ASSERT_EQ(remote->initialize(nullptr), kResultOk);
    }
    void TearDown() override {
        // The unsubscribe is delivered while both roots are still initialized; only then are they
        // terminated, remote first.
        remote->unsubscribe(false);
        net.deliverAll();
        remote->terminate();
        host->terminate();
        GetSignalHandler()->flush();
        terminate();
    }
};

TEST_F(MorvaneSessionTest, TheRemoteTreeMirrorsTheHostAndEditsTravelBothWays) {
    IParameter* hostTempo = parameter(*host, "transport", "tempo");
    IParameter* hostVolume = parameter(*host, "mixer/channel/ch1", "volume");
    IParameter* hostLabel = parameter(*host, "mixer/channel/ch1", "label");
    ASSERT_TRUE(hostTempo && hostVolume && hostLabel);
    // These edits come before the subscription, so the remote can only match them by receiving the
    // host's current state, not just later changes.
    hostTempo->setValue(Variant(int32(132)), false);
    hostLabel->fromString(String::fromASCII("Lead"), false);

    remote->subscribe(host->getServerId(), 0);
    // Traffic is pumped by hand: checks on the other side belong after a deliverAll().
    net.deliverAll();
    IParameter* remoteTempo = parameter(*remote, "transport", "tempo");
    IParameter* remoteVolume = parameter(*remote, "mixer/channel/ch1", "volume");
    IParameter* remoteLabel = parameter(*remote, "mixer/channel/ch1", "label");
    ASSERT_TRUE(remoteTempo && remoteVolume && remoteLabel);
    EXPECT_EQ(textOf(remoteTempo), textOf(hostTempo));
    EXPECT_EQ(textOf(remoteLabel), "Lead");
    EXPECT_DOUBLE_EQ(remoteVolume->getNormalized(), hostVolume->getNormalized());
    EXPECT_EQ(textOf(remoteVolume), textOf(hostVolume));
    EXPECT_EQ(textOf(remoteVolume), textOf(hostVolume));

    // An edit on the remote reaches the host; one on the host reaches the remote.
    EXPECT_TRUE(isSameObject(remoteVolume->getController(), remote->lookupChild(String::fromASCII("mixer/channel/ch1"))));
    // The tolerance below allows for float rounding on the way to the host.
    remoteVolume->setNormalized(0.25f, true);
    net.deliverAll();
    EXPECT_NEAR(hostVolume->getNormalized(), 0.25, 1e-6);
    // The remote label last read "Lead", so finding "Bass" shows that this edit arrived.
    hostLabel->fromString(String::fromASCII("Bass"), true);
    net.deliverAll();
    EXPECT_EQ(textOf(remoteLabel), "Bass");
}

}  // namespace
