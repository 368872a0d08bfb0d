// The console's "timeline" and "locate" over the demo host's arrangement: the snapping switch is
// the arrangement's snapper, the one the window's song strip snaps with, so that a switch set on
// either side holds for both.
#include "tessaly/app/timelinecommands.h"

#include "demo_client_fixture.h"
#include "quorix/discovery/dawhostlist.h"
#include "tessaly/console/consolefrontend.h"
#include "tessaly/views/timeline/timesnapper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace timeline_commands_test {

using namespace Tessaly;

// The demo host's client as the host list hands it over.
class ClientItem : public DAWNetworkItem {
public:
    ClientItem(ServerDescription* description, DAWClientComponent* client) : DAWNetworkItem(description) {
        panel = share<IControlPanel>(client);
    }
    ~ClientItem() override { panel = nullptr; }
};

// The console with the demo host's client shown.
class TimelineCommandsTest : public Tessaly::Test::DemoClientFixture {
protected:
    void SetUp() override {
        DemoClientFixture::SetUp();
        auto description = adopt(new ServerDescription);
        description->name = String::fromASCII("Demo Mode");
        description->category = String::fromASCII("DAW");
        item = adopt(new ClientItem(description.get(), client.get()));
        hosts->getCollection().addChild(share<NetworkItem>(item.get()));
        console->setHostList(hosts.get());
        addTimelineCommands(*console);
        ASSERT_TRUE(console->createWindow(item->getName(), CString(), String(), CString(), String(), String(), String()));
        console->showWindow(item->getName());
        ASSERT_EQ(console->getShownPanel(), static_cast<Component*>(client.get()));
    }
    void TearDown() override {
        console->destroyWindow(item->getName());
        hosts->getCollection().removeAllItems();
        console = nullptr;
        item = nullptr;
        hosts = nullptr;
        std::fclose(output);
        DemoClientFixture::TearDown();
    }
    // The lines the console printed for the typed line.
    std::vector<std::string> typed(const std::string& line) {
        const long start = std::ftell(output);
        console->interpretLine(line);
        std::fflush(output);
        std::fseek(output, start, SEEK_SET);
        std::vector<std::string> lines;
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, output)) {
            std::string text(buffer);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            lines.push_back(text);
        }
        return lines;
    }
    bool replyShowsSnap(const char* state) {
        const std::vector<std::string> lines = typed("timeline");
        return !lines.empty() && lines.front().find(std::string(", snap ") + state) != std::string::npos;
    }

    FILE* output = std::tmpfile();
    AutoPtr<ConsoleFrontEnd> console = adopt(new ConsoleFrontEnd(output, false));
    AutoPtr<DAWNetworkManager> hosts = adopt(new DAWNetworkManager);
    AutoPtr<ClientItem> item;
};

TEST_F(TimelineCommandsTest, TheSnapSwitchIsTheArrangementsSnapper) {
    TimeSnapper& snapper = client->getArrangement()->getSnapper();
    ASSERT_FALSE(snapper.isSnapEnabled());
    EXPECT_TRUE(replyShowsSnap("off"));
    EXPECT_EQ(snapper.getSnapBase(), TimeSnapper::kBar) << "the console snaps to bar lines";

    typed("timeline snap on");
    EXPECT_TRUE(snapper.isSnapEnabled()) << "the console's switch is the arrangement's";
    EXPECT_TRUE(replyShowsSnap("on"));
    // A locate snaps to the bar line: bar 5 at 120 quarters a minute is 8 s.
    EXPECT_EQ(typed("locate 5.2"), std::vector<std::string>{"located: 5.01.01.00 (0:00:08.000)"});

    // The switch set elsewhere (the window's "snap") is the console's too.
    snapper.setSnapEnabled(false);
    EXPECT_TRUE(replyShowsSnap("off"));
    EXPECT_EQ(typed("locate 5.2"), std::vector<std::string>{"located: 5.02.01.00 (0:00:08.500)"});
}

}  // namespace timeline_commands_test
