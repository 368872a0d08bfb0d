// The host's "Synchronize" of the tree built from the built-in model, applied to two client trees
// of the same model: one through the decoded message, one straight from the packet's text. Both
// must hold the same values, states, ranges and list entries afterwards.
#include "memory_network.h"
#include "tree_snapshot.h"
#include "quorix/autoptr.h"
#include "quorix/client/clientroot.h"
#include "quorix/client/remotecomponent.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/url.h"
#include "quorix/params/objectparams.h"
#include "quorix/server/serverroot.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;
using Quorix::Test::sameSnapshot;
using Quorix::Test::snapshotOf;

namespace {

void buildModelTree(Component& root, MetaClass* componentClass) {
    AutoPtr<ComponentModelDocument> document = adopt(new ComponentModelDocument);
    ASSERT_TRUE(document->load(ResourceUrl(String::fromASCII("morvane.xml"))));
    UniversalComponentBuilder builder(document.get());
    AutoPtr<ComponentClassFactory> factory = adopt(new ComponentClassFactory);
    builder.setClassFactory(factory.get());  // every component of the class given
    ASSERT_TRUE(builder.buildFromTemplate(root, "Morvane", componentClass));
    GetSignalHandler()->flush();
}

// Every public parameter of the host gets a value of its own, and some are disabled.
void setHostValues(UniversalComponent& component, int& counter) {
    ParamContainer& parameters = component.getParameters();
    for (int32 i = 0; i < parameters.countParameters(); i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        if (!parameter->isFlag(ParamFlags::kPublic))
            continue;
        const int n = counter++;
        if (parameter->getType() == ParamType::kString)
            parameter->fromString(String::fromASCII(("Text " + std::to_string(n)).c_str()), false);
        else if (parameter->getType() == ParamType::kColor) {
            if (auto color = adopt(queryInterfaceOf<IColorParam>(parameter)))
                color->setColor(Color(0xFF000000u | uint32(n * 2654435761u >> 8)), false);
        } else
            parameter->setNormalized(double((n * 37) % 101) / 100.0, false);
        parameter->enable(n % 13 != 0);
    }
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = dynamic_cast<UniversalComponent*>(nativeObjectCast(component.getChildAt(i))))
            setHostValues(*child, counter);
}

// The client's own caps: the description of the built-in model, with a parameter in 13
// disabled, is a session the client takes whole.
constexpr MessageLimits kLimits = ComponentClient::kServerLimits;

TEST(MorvaneSynchronize, TheTextRouteLeavesWhatTheDecodedMessageLeaves) {
    Quorix::Test::MemoryNetwork net;
    auto host = adopt(new ServerRootComponent);
    auto tree = adopt(new ClientRootComponent);
    auto text = adopt(new ClientRootComponent);
    buildModelTree(*host, &ServerComponent::metaClass);
    buildModelTree(*tree, &RemoteComponent::metaClass);
    buildModelTree(*text, &RemoteComponent::metaClass);
    ASSERT_EQ(host->initialize(nullptr), kResultOk);
    tree->initialize(nullptr);
    text->initialize(nullptr);
    int counter = 0;
    setHostValues(*host, counter);
    const auto fresh = snapshotOf(*text);

    for (uint32 code : {PacketCode::kMZ, PacketCode::kBU}) {
        SCOPED_TRACE(code == PacketCode::kMZ ? "MZ" : "BU");
        MessageAttributes message(MessageName::kSynchronize);
        host->makeSynchronize(message);
        EncodedMessage encoded;
        ASSERT_TRUE(encodeMessagePacket(encoded, message, code).isEncoded());
        MessageAttributes decoded;
        ASSERT_TRUE(decoded.decodePacket(encoded.packet, MessageAttributes::noClasses(), kLimits));
        tree->applySynchronize(&decoded);
        EXPECT_EQ(text->applySynchronizePacket(encoded.packet, kLimits).code, SynchronizeResult::kApplied);
        GetSignalHandler()->flush();
        const auto applied = snapshotOf(*text);
        EXPECT_TRUE(sameSnapshot(snapshotOf(*tree), applied));
        EXPECT_FALSE(sameSnapshot(fresh, applied));
    }
    host->terminate();
    tree->terminate();
    text->terminate();
}

}  // namespace
