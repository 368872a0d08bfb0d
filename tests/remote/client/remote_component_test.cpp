// What the parameters of a client tree ask of their controller (named extensions and the
// resolver) is answered by the client root, from any depth; without a root nobody answers.
#include <gtest/gtest.h>

#include "memory_network.h"
#include "remote_tree.h"
#include "quorix/client/clientroot.h"
#include "quorix/object/identifiers.h"

using namespace Quorix;
using Quorix::Test::MemoryNetwork;
using Quorix::Test::RemoteTree;

namespace {

// A root that offers one named extension and resolves every parameter to a marker object.
class ResolvingRoot : public ClientRootComponent {
public:
    AutoPtr<Object> extension = adopt(new Object);
    AutoPtr<Object> resolved = adopt(new Object);
    IParameter* lastResolved = nullptr;

    IUnknown* getExtension(const CString& name) override {
        return name == CString("Tools") ? extension->asUnknown() : nullptr;
    }
    IUnknown* resolveParameter(IParameter* parameter) override {
        lastResolved = parameter;
        return resolved->asUnknown();
    }
};

IUnknown* extensionOf(IUnknown* component, const char* name) {
    auto provider = queryInterfacePtr<IExtensionProvider>(component);
    return provider ? provider->getExtension(CString(name)) : nullptr;
}

class RemoteComponentTest : public ::testing::Test {
protected:
    MemoryNetwork net;
};

TEST_F(RemoteComponentTest, ExtensionsAndTheResolverComeFromTheClientRoot) {
    auto root = adopt(new ResolvingRoot);
    RemoteTree tree = Quorix::Test::buildRemoteTree<RemoteComponent>(*root);
    ASSERT_EQ(root->initialize(nullptr), kResultOk);

    EXPECT_EQ(extensionOf(tree.ch1->asUnknown(), "Tools"), root->extension->asUnknown());
    EXPECT_EQ(extensionOf(tree.mixer->asUnknown(), "Tools"), root->extension->asUnknown());
    EXPECT_EQ(extensionOf(tree.ch1->asUnknown(), "Other"), nullptr);

    // A parameter of a channel reaches the root's resolver through its controller.
    EXPECT_EQ(tree.volume->resolve(), root->resolved->asUnknown());
    EXPECT_EQ(root->lastResolved, tree.volume);
    root->terminate();
}

TEST_F(RemoteComponentTest, WithoutAnAnsweringRootNothingIsResolved) {
    // A plain client root offers nothing, and asking it does not loop back into itself.
    auto plain = adopt(new ClientRootComponent);
    RemoteTree tree = Quorix::Test::buildRemoteTree<RemoteComponent>(*plain);
    EXPECT_EQ(extensionOf(tree.ch1->asUnknown(), "Tools"), nullptr);
    EXPECT_EQ(extensionOf(plain->asUnknown(), "Tools"), nullptr);
    EXPECT_EQ(tree.volume->resolve(), nullptr);
    EXPECT_EQ(tree.tempo->resolve(), nullptr);

    // A chain broken by a plain component has no client root.
    auto root = adopt(new ResolvingRoot);
    auto* plainComponent = new Component(String::fromASCII("plain"));
    auto* orphan = new RemoteComponent(String::fromASCII("orphan"));
    root->addChild(adopt(plainComponent));
    plainComponent->addChild(adopt(orphan));
    IParameter* level = orphan->getParameters().addInteger(0, 10, "level", 1);
    EXPECT_EQ(extensionOf(orphan->asUnknown(), "Tools"), nullptr);
    EXPECT_EQ(level->resolve(), nullptr);
    EXPECT_EQ(root->lastResolved, nullptr);
}

}  // namespace
