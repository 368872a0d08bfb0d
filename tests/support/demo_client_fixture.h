// A test fixture of the built-in demo host and a DAW client subscribed to it on the in-memory
// network: the set-up of the page model tests. A fixture that needs parts registered before
// the host and the client are made overrides registerParts.
#pragma once

#include <gtest/gtest.h>

#include "memory_network.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/gui/appservices.h"
#include "quorix/object/startup.h"
#include "quorix/storage/settings.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/show/arrangementcomponent.h"

namespace Tessaly::Test {

using namespace Quorix;

class DemoClientFixture : public ::testing::Test {
protected:
    Quorix::Test::MemoryNetwork net;
    AutoPtr<DAWDemoComponent> demo;
    AutoPtr<DAWClientComponent> client;

    // Called after the start-up hooks, before the host is made.
    virtual void registerParts() {}

    void SetUp() override {
        ASSERT_TRUE(runInitializers());
        registerParts();
        // The client's arrangement reads its zoom and format from the user settings, which an
        // earlier client of the same process stored at its end: each test starts from the defaults.
        if (Attributes* arrangement = Settings::getUserSettings().getAttributes(
                String::fromASCII(ArrangementComponent::kSettingsSection)))
            arrangement->removeAll();
        demo = adopt(new DAWDemoComponent);
        ASSERT_EQ(demo->initialize(nullptr), kResultOk);
        GetSignalHandler()->flush();
        client = adopt(new DAWClientComponent);
        ASSERT_EQ(client->initialize(nullptr), kResultOk);
        client->subscribe(demo->getServerId(), 0);
        settle();
        ASSERT_TRUE(demo->isSubscribed(client->getClientId()));
    }
    void TearDown() override {
        if (IWindowManager* windows = GetWindowManager())
            windows->closeAll();
        client->unsubscribe(true);
        net.deliverAll();
        client->terminate();
        demo->terminate();
        GetSignalHandler()->flush();
        client = nullptr;
        demo = nullptr;
        GetSignalHandler()->flush();
        terminate();
    }
    // Both sides have taken everything the other sent.
    void settle() {
        for (int i = 0; i < 4; i++) {
            net.deliverAll();
            GetSignalHandler()->flush();
        }
    }
};

}  // namespace Tessaly::Test
