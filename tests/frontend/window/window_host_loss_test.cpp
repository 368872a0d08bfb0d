// The window's front end over the console with a DAW host on the in-memory network and its
// manual clocks: a host whose connection ends shows the banner at once; when the client gives
// up, the window is back on the start page, which tells why at its top until that host, once
// gone from the list, is listed again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "discovery_network.h"
#include "quorix/discovery/controlpanel.h"
#include "quorix/discovery/dawhostlist.h"
#include "quorix/gui/graphics.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/startup.h"
#include "quorix/protocol/messages.h"
#include "quorix/server/serverroot.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/window/windowfrontend.h"
#include "temporary_folder.h"

namespace window_host_loss_test {

using namespace Quorix;
using Quorix::Test::DiscoveryNetwork;

class WindowHostLossTest : public ::testing::Test {
protected:
    DiscoveryNetwork net;
    AutoPtr<ClassFactory> factory = adopt(new ClassFactory);
    AutoPtr<DAWNetworkManager> manager;
    AutoPtr<ServerRootComponent> host = adopt(new ServerRootComponent);
    FILE* output = std::tmpfile();
    AutoPtr<ConsoleFrontEnd> console;
    AutoPtr<WindowFrontEnd> window;
    Quorix::Test::TemporaryFolder contentFolder{"window-loss-content"};

    void SetUp() override {
        // The panels' command bars keep their files here, not in the user's folders.
        ::setenv("TESSALY_CONTENT_DIR", contentFolder.path.c_str(), 1);
        ::setenv("TESSALY_SETTINGS_DIR", contentFolder.path.c_str(), 1);
        ASSERT_TRUE(runInitializers());
        GetSignalHandler()->setTime(1000);
        ASSERT_TRUE(Tessaly::DAWClientComponent::registerClass(*factory));
        ASSERT_EQ(GetPlugInManager()->registerFactory(static_cast<IClassFactory*>(factory.get())), kResultOk);
        ClassFactory::setApplicationFactory(factory.get());

        getComponentModelBuilder().setUseClassFactory(false);
        ASSERT_TRUE(getComponentModelBuilder().buildFromTemplate(*host, "Morvane", &ServerComponent::metaClass));
        getComponentModelBuilder().setUseClassFactory(true);
        ASSERT_EQ(host->initialize(nullptr), kResultOk);
        ASSERT_EQ(host->publish(nullptr, 0), kResultOk);

        manager = adopt(new DAWNetworkManager);
        manager->setDAWClassId(Tessaly::DAWClientComponent::kClassID);
        ASSERT_TRUE(manager->startDiscovery());
        console = adopt(new ConsoleFrontEnd(output, false));
        console->setHostList(manager.get());
        console->attach();
        window = adopt(new WindowFrontEnd(*console));
    }
    void TearDown() override {
        window = nullptr;
        console->detach();
        console = nullptr;
        manager->stopDiscovery();
        manager = nullptr;
        net.deliverAll();
        host->terminate();
        GetSignalHandler()->flush();
        ClassFactory::setApplicationFactory(nullptr);
        GetPlugInManager()->unregisterFactory(static_cast<IClassFactory*>(factory.get()));
        std::fclose(output);
        GetSignalHandler()->useSystemClock();
        terminate();
        ::unsetenv("TESSALY_CONTENT_DIR");
        ::unsetenv("TESSALY_SETTINGS_DIR");
    }

    void announceHost() {
        DiscoveryNetwork::Server server;
        server.name = "Tessaly/4.1 Win";
        server.category = "DAW";
        net.announce(host->getServerId(), server);
        settle(0);
    }
    // Time passes: the network's events and the host's answers; then the window reads its page.
    void settle(int64 ms = 50) {
        Quorix::Test::advanceEvents(net, *manager, ms);
        net.deliverAll();
        Quorix::Test::runEvents(net, *manager);
        console->onIdle();
        window->refresh();
    }
    PageContent& page() { return window->getContent(); }
};

TEST_F(WindowHostLossTest, TheBannerShowsAtOnceAndTheStartPageTellsWhyUntilTheHostIsBack) {
    announceHost();
    console->interpretLine("open 1");
    settle(DAWNetworkItem::kOpenDelay);
    settle();
    ASSERT_TRUE(page().isHostPageShown());
    EXPECT_EQ(page().findControl("connection lost"), Rect());

    // The connection ends: the next look at the page shows it, no time passing.
    net.error(NetworkPresentationManager::kErrorConnectionLost, "127.0.0.1", 7000, false);
    settle(0);
    ASSERT_TRUE(page().isHostPageShown());
    EXPECT_TRUE(page().getHostModel().connectionLost);
    EXPECT_EQ(page().findControl("connection lost"), PageLayout::connectionBanner(page().getPageRect()));

    // The host refuses the new connection: given up, the start page tells why at its top.
    net.error(NetworkPresentationManager::kErrorConnectionRefused, "127.0.0.1", 7000, false);
    settle(0);
    ASSERT_FALSE(page().isHostPageShown());
    EXPECT_EQ(page().findControl("lost"), PageLayout::lostLine(page().getPageRect()));
    EXPECT_EQ(console->getShownPanel(), nullptr);

    // Still listed, then gone: the reason stays; listed again: it goes.
    settle(1000);
    EXPECT_NE(page().findControl("lost"), Rect());
    net.withdraw(host->getServerId());
    settle();
    EXPECT_NE(page().findControl("lost"), Rect());
    announceHost();
    settle();
    EXPECT_EQ(page().findControl("lost"), Rect());
}

// While the window follows the page, the console's rows are drawn from the window's reads: one
// read of the host page per change, not one per front-end.
TEST_F(WindowHostLossTest, TheConsoleRowsShowTheHostPagesTheWindowRead) {
    announceHost();
    console->interpretLine("open 1");
    settle(DAWNetworkItem::kOpenDelay);
    settle();
    ASSERT_TRUE(page().isHostPageShown());
    window->followChanges(true);
    settle();
    const int32 consoleReads = console->countPageReads();
    const int32 windowReads = window->countPageReads();
    IParameter* tempo = console->findPanelParameter("transport/tempo");
    ASSERT_NE(tempo, nullptr);
    for (const char* value : {"101", "102", "103"}) {
        tempo->fromString(String::fromASCII(value), false);
        settle();  // the console, then the window's read
        settle();  // the console shows that read
        std::fflush(output);
        std::string written;
        std::rewind(output);
        for (int c; (c = std::fgetc(output)) != EOF;)
            written += char(c);
        EXPECT_NE(written.find(std::string("\ntempo: ") + value), std::string::npos) << value;
    }
    EXPECT_EQ(console->countPageReads(), consoleReads);
    EXPECT_EQ(window->countPageReads(), windowReads + 6);
    window->followChanges(false);
}

// A host that describes more than the client reads: the client gives it up at once, and the
// start page says so and why, not that the connection was lost.
TEST_F(WindowHostLossTest, AHostBeyondTheClientsLimitsIsLeftWithTheReasonOnTheStartPage) {
    announceHost();
    console->interpretLine("open 1");
    settle(DAWNetworkItem::kOpenDelay);
    settle();
    ASSERT_TRUE(page().isHostPageShown());
    auto* panel = dynamic_cast<ControlPanel*>(console->getShownPanel());
    ASSERT_NE(panel, nullptr);

    MessageAttributes huge(MessageName::kSubscriptionReply);
    for (int32 i = 0; i <= ComponentClient::kServerLimits.maxEntries; i++)
        huge.queueAttribute("values", Variant(i));
    huge.setSender(Variant(int64(panel->getServerId())));
    huge.setReceiver(Variant(int64(panel->getClientId())));
    EncodedMessage encoded;
    ASSERT_TRUE(encodeMessagePacket(encoded, huge, PacketCode::kMZ).isEncoded());
    static_cast<Nembra::IPacketHandler*>(panel)->onPacket(nullptr, &encoded.packet.header);
    settle(0);
    ASSERT_FALSE(page().isHostPageShown());
    const Rect line = PageLayout::lostLine(page().getPageRect());
    ASSERT_EQ(page().findControl("lost"), line);
    auto port = adopt(CreateRecordingPort(1));
    page().draw(*port, true);
    std::string shown;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        Rect placed = call->rect;
        placed.offset(call->origin.x, call->origin.y);
        if (call->kind == GraphicsCall::kDrawString && placed.intersected(line) == placed)
            shown = MutableCString(call->text, Encoding::kUTF8).text();
    }
    // Whether the window or the console leaves the host first, the line names it and says why.
    EXPECT_EQ(shown.rfind("left ", 0), 0u) << shown;
    EXPECT_NE(shown.find("Tessaly"), std::string::npos) << shown;
    EXPECT_NE(shown.find(": the host described more than this program reads"), std::string::npos) << shown;
}

}  // namespace window_host_loss_test
