// The mixer's channel inspector of a DAW client connected to a host tree built from the built-in
// model on the in-memory network: it lists every channel of the mixer's groups, follows the
// channel the host selects, and a channel chosen in the inspector is selected on the host.
#include <gtest/gtest.h>

#include <string>

#include "daw_host_session.h"
#include "quorix/channels/channelinspector.h"
#include "quorix/system/messaging.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/mixer/dawmixer.h"
#include "test_text.h"

using namespace Tessaly;

namespace {

class ChannelFocusSessionTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    ChannelInspector* inspector = nullptr;

    void SetUp() override {
        ASSERT_STREQ(buildHost(), nullptr);
        ASSERT_STREQ(connect(), nullptr);
        ASSERT_NE(client->getMixer(), nullptr);
        inspector = client->getMixer()->getChannelInspector();
        ASSERT_NE(inspector, nullptr);
    }
    void TearDown() override {
        close();
        terminate();
    }

    IParameter* hostSelected(const char* channel) {
        std::string path("mixer/");
        path += channel;
        path += "/selected";
        return host->findParameterByPath(String::fromASCII(path.c_str()));
    }
    std::string currentName() {
        ChannelComponent* current = inspector->getCurrentChannel();
        if (!current)
            return "";
        String name;
        current->getUniqueName(name);
        return Quorix::Test::toUTF8(name);
    }
    static int32 valueOf(IParameter* parameter) {
        Variant value;
        parameter->getValue(value);
        return value.asInt();
    }
};

TEST_F(ChannelFocusSessionTest, TheInspectorListsTheChannelsOfEveryGroupInOrder) {
    struct Case {
        int32 index;
        const char* toggle;
    };
    // input 64, channel 384, sub 62, main 1, listen 1
    const Case cases[] = {{0, "focus.input.Ch 1"}, {63, "focus.input.Ch 64"}, {64, "focus.channel.Ch 1"},
                          {448, "focus.sub.Ch 1"}, {510, "focus.main.Ch 1"},  {511, "focus.listen.Ch 1"}};
    EXPECT_EQ(inspector->countChannels(), 512);
    for (const Case& c : cases) {
        IParameter* toggle = inspector->getFocusToggle(c.index);
        ASSERT_NE(toggle, nullptr) << c.index;
        EXPECT_STREQ(toggle->getName().text(), c.toggle);
    }
    EXPECT_EQ(inspector->getFocusToggle(512), nullptr);
}

TEST_F(ChannelFocusSessionTest, TheInspectorFollowsTheChannelTheHostSelects) {
    const struct {
        const char* channel;
        const char* current;
    } cases[] = {{"channel/ch3", "channel.Ch 3"}, {"sub/ch2", "sub.Ch 2"}, {"input/ch1", "input.Ch 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        IParameter* selected = hostSelected(c.channel);
        ASSERT_NE(selected, nullptr);
        selected->setValue(Variant(int32(1)), true);
        net.deliverAll();
        GetSignalHandler()->flush();
        EXPECT_EQ(currentName(), c.current);
    }
}

TEST_F(ChannelFocusSessionTest, AChannelChosenInTheInspectorIsSelectedOnTheHost) {
    ASSERT_EQ(valueOf(hostSelected("input/ch1")), 0);
    EXPECT_TRUE(inspector->interpretCommand(CommandMsg("Channel", "Next")));
    EXPECT_EQ(currentName(), "input.Ch 1");
    net.deliverAll();
    EXPECT_EQ(valueOf(hostSelected("input/ch1")), 1);

    EXPECT_TRUE(inspector->setProperty("focusChannel", Variant(String::fromASCII("Ch 4"))));
    EXPECT_EQ(currentName(), "input.Ch 4");  // the first channel of that short name
    // The property makes it current only; the list selects it.
    inspector->findParameter("focusChannel")->setValue(Variant(int32(64 + 1)), true);
    EXPECT_EQ(currentName(), "channel.Ch 2");
    net.deliverAll();
    EXPECT_EQ(valueOf(hostSelected("channel/ch2")), 1);
}

}  // namespace
