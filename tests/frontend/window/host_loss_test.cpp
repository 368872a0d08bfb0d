// A host lost while its page shows: at once a banner over the position with the attempts to
// connect again, the transport unlit and the meters silent, all gone when the host describes
// itself again; the start page's notice of a lost host, which stays until that host, gone from
// the list, is listed again. A DAW client on the in-memory network with its manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "daw_host_session.h"
#include "host_records.h"
#include "quorix/gui/graphics.h"
#include "quorix/server/componentserver.h"
#include "tessaly/window/pageviews.h"

namespace host_loss_test {

using namespace Quorix;

constexpr Rect kLossPage{0, 0, 1024, 640};

Point middleOf(const Rect& rect) {
    return {rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2};
}

// The calls of the page drawn whole, placed in root coordinates.
struct Drawn {
    AutoPtr<IRecordingPort> port;
    explicit Drawn(PageContent& content) : port(adopt(CreateRecordingPort(1))) { content.draw(*port, true); }
    std::vector<Color> fillsAt(GraphicsCall::Kind kind, const Rect& rect) const {
        std::vector<Color> colors;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall* call = port->getCall(i);
            Rect placed = call->rect;
            if (call->kind == kind && placed.offset(call->origin.x, call->origin.y) == rect)
                colors.push_back(call->color);
        }
        return colors;
    }
    // The text drawn last within area: what is seen of texts drawn over each other.
    std::string topTextIn(const Rect& area) const {
        const std::vector<std::string> texts = textsIn(area);
        return texts.empty() ? std::string() : texts.back();
    }
    std::vector<std::string> textsIn(const Rect& area) const {
        std::vector<std::string> texts;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall* call = port->getCall(i);
            Rect placed = call->rect;
            placed.offset(call->origin.x, call->origin.y);
            if (call->kind == GraphicsCall::kDrawString && placed.intersected(area) == placed)
                texts.push_back(MutableCString(call->text, Encoding::kUTF8).text());
        }
        return texts;
    }
};

class HostLossPageTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    PageContent content{kLossPage, PageActions()};

    void SetUp() override {
        ASSERT_STREQ(buildHost(), nullptr);
        // Two tracks in use.
        IParameter* count = host->findParameterByPath(String::fromASCII("mixer/channel/count"));
        ASSERT_NE(count, nullptr);
        count->setValue(Variant(int32(2)), false);
        ASSERT_STREQ(connect(), nullptr);
    }
    void TearDown() override {
        close();
        terminate();
    }
    HostPageModel show() {
        HostPageModel model = readHostPage(*client, nullptr);
        content.showHostPage(model, client.get());
        return model;
    }
    // The host plays and its first track is loud.
    void playLoud() {
        // Both ends: the client's value as the host sent it, the host's for its next description.
        for (UniversalComponent* end : {static_cast<UniversalComponent*>(host.get()), static_cast<UniversalComponent*>(client.get())})
            end->findParameterByPath(String::fromASCII("transport/start"))->setValue(Variant(int32(1)), false);
        MeterPacket packet = Tessaly::Test::meterPacket(PacketCode::kBM, 1, {{1, 0, 1}});
        packet.values[0] = 255;
        ASSERT_TRUE(host->sendToAll(&packet.header, 0).succeeded());
        net.deliverAll();
    }
};

TEST_F(HostLossPageTest, ALostConnectionShowsAtOnceAndEndsWithTheHostsNextDescription) {
    playLoud();
    HostPageModel model = show();
    ASSERT_FALSE(model.channels.empty());
    EXPECT_GT(model.channels[0].level, 0.9f);
    const Rect play = PageLayout::transportButton(kLossPage, 0);
    const Rect banner = PageLayout::connectionBanner(kLossPage);
    const PageTheme theme = content.getTheme();
    EXPECT_EQ(Drawn(content).fillsAt(GraphicsCall::kFillRoundRect, play), std::vector<Color>{theme.buttonActive});
    EXPECT_EQ(content.findControl("connection lost"), Rect());

    // The connection ends: at once, before any time passes.
    client->onNetworkError(Nembra::kErrorConnectionLost);
    model = show();
    EXPECT_TRUE(model.connectionLost);
    EXPECT_FALSE(model.playing);
    EXPECT_EQ(model.channels[0].level, 0.f);
    EXPECT_EQ(content.findControl("connection lost"), banner);
    {
        Drawn drawn(content);
        EXPECT_EQ(drawn.fillsAt(GraphicsCall::kFillRoundRect, play), std::vector<Color>{theme.button});
        EXPECT_EQ(drawn.fillsAt(GraphicsCall::kFillRoundRect, banner), std::vector<Color>{theme.error});
        EXPECT_EQ(drawn.topTextIn(banner), "Connection lost \xE2\x80\x93 reconnecting\xE2\x80\xA6 (attempt 1)");
    }

    // Lost again before the host answered: the next attempt waits, and the banner counts it.
    client->onNetworkError(Nembra::kErrorConnectionLost);
    show();
    EXPECT_EQ(Drawn(content).topTextIn(banner), "Connection lost \xE2\x80\x93 reconnecting\xE2\x80\xA6 (attempt 2)");

    // The retry goes when due, and the host describes itself once its interval has passed.
    net.now += ComponentServer::kSubscribeInterval;
    client->onIdle();
    net.deliverAll();
    host->onIdle(net.now);
    net.deliverAll();
    model = show();
    EXPECT_FALSE(model.connectionLost);
    EXPECT_TRUE(model.playing);
    EXPECT_EQ(content.findControl("connection lost"), Rect());
    EXPECT_EQ(Drawn(content).fillsAt(GraphicsCall::kFillRoundRect, play), std::vector<Color>{theme.buttonActive});
}

// A host that falls silent (frozen: its connection stays open) shows as lost once a keep-alive
// interval has passed without a packet, long before the host list lets it go; the loop wakes
// for it, and the host's next packet ends it.
TEST_F(HostLossPageTest, AHostSilentForAKeepAliveIntervalShowsLostUntilItSpeaksAgain) {
    playLoud();  // the host's last packet
    const Rect play = PageLayout::transportButton(kLossPage, 0);
    const Rect banner = PageLayout::connectionBanner(kLossPage);
    const PageTheme theme = content.getTheme();
    net.now += ComponentClient::kSilenceTime - 1;
    client->onIdle();  // the keep-alive goes; nothing comes back
    net.deliverAll();
    HostPageModel model = show();
    EXPECT_FALSE(model.connectionLost);
    EXPECT_TRUE(model.playing);
    EXPECT_EQ(model.connection, "connected");
    const int64 before = GetSignalHandler()->getTime();
    const int64 wake = client->getNextIdleTime();
    EXPECT_GE(wake, before + 1) << "when the silence begins";
    EXPECT_LE(wake, GetSignalHandler()->getTime() + 1);

    net.now += 1;
    client->onIdle();
    model = show();
    EXPECT_TRUE(model.connectionLost);
    EXPECT_TRUE(model.hostSilent);
    EXPECT_FALSE(model.playing);
    EXPECT_EQ(model.channels.at(0).level, 0.f);
    EXPECT_EQ(model.connection, "no answer from the host");
    EXPECT_EQ(content.findControl("connection lost"), banner);
    {
        Drawn drawn(content);
        EXPECT_EQ(drawn.fillsAt(GraphicsCall::kFillRoundRect, play), std::vector<Color>{theme.button});
        EXPECT_EQ(drawn.fillsAt(GraphicsCall::kFillRoundRect, banner), std::vector<Color>{theme.error});
        EXPECT_EQ(drawn.topTextIn(banner), "No answer from the host \xE2\x80\x93 waiting\xE2\x80\xA6");
    }

    playLoud();  // the host answers again
    model = show();
    EXPECT_FALSE(model.connectionLost);
    EXPECT_FALSE(model.hostSilent);
    EXPECT_TRUE(model.playing);
    EXPECT_GT(model.channels.at(0).level, 0.9f);
    EXPECT_EQ(content.findControl("connection lost"), Rect());
    EXPECT_EQ(Drawn(content).fillsAt(GraphicsCall::kFillRoundRect, play), std::vector<Color>{theme.buttonActive});
}

TEST(LostHostStartPageTest, TheReasonStandsAtTheTopAboveTheHostList) {
    PageContent content(kLossPage, PageActions());
    StartPageModel page;
    page.hasList = true;
    page.hosts = {{"Studio", "3.1", "10.0.0.7", 0}};
    page.lostReason = "lost Studio: the connection could not be made again";
    content.showStartPage(page);
    const Rect line = PageLayout::lostLine(kLossPage);
    EXPECT_EQ(line, (Rect{16, 72, 1008, 104}));
    EXPECT_EQ(content.findControl("lost"), line);
    EXPECT_EQ(content.findControl("host list"), PageLayout::hostList(kLossPage, true));
    EXPECT_EQ(PageLayout::hostList(kLossPage, true), (Rect{16, 112, 1008, 584}));
    Drawn drawn(content);
    EXPECT_EQ(drawn.fillsAt(GraphicsCall::kFillRoundRect, line), std::vector<Color>{content.getTheme().error});
    EXPECT_EQ(drawn.textsIn(line), std::vector<std::string>{page.lostReason});
    EXPECT_EQ(drawn.textsIn(PageLayout::hostRow(kLossPage, 0, true)).at(0), "Studio");

    // The reason gone: the list takes its place again.
    page.lostReason.clear();
    content.showStartPage(page);
    EXPECT_EQ(content.findControl("lost"), Rect());
    EXPECT_EQ(content.findControl("host list"), PageLayout::hostList(kLossPage));
}

TEST(LostHostStartPageTest, TheNoticeGoesWhenTheLostHostIsListedAgain) {
    auto listing = [](std::vector<const char*> names, bool hasList = true) {
        StartPageModel page;
        page.hasList = hasList;
        for (const char* name : names)
            page.hosts.push_back({name, "1.0", "10.0.0.1", 0});
        return page;
    };
    struct Case {
        const char* name;
        std::vector<StartPageModel> pages;
        bool kept;
    };
    const Case cases[] = {
        {"still listed", {listing({"Studio"}), listing({"Studio", "Other"})}, true},
        {"gone", {listing({"Studio"}), listing({"Other"})}, true},
        {"gone and back", {listing({"Studio"}), listing({}), listing({"Studio"})}, false},
        {"back at once after going", {listing({"Other"}), listing({"Other", "Studio"})}, false},
        {"no list is no leave", {listing({}, false), listing({"Studio"})}, true},
        {"another host's name", {listing({}), listing({"Studio 2"})}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LostHostNotice notice;
        notice.hostLost("Studio", "lost Studio: it left the network or stopped answering");
        for (const StartPageModel& page : c.pages)
            notice.follow(page);
        EXPECT_EQ(notice.getReason().empty(), !c.kept);
    }
    LostHostNotice notice;
    notice.follow(listing({}));
    EXPECT_EQ(notice.getReason(), "");
}

}  // namespace host_loss_test
