// What a press on a track's fader sends to a DAW host on the in-memory network, in each slider
// mode: a press without a move sends nothing in Touch (the start-up's mode 2 among them), a
// press beside the cap in Jump and a drag in either send the edit with its values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "daw_host_session.h"
#include "quorix/gui/configuration.h"
#include "tessaly/window/pageviews.h"

namespace fader_packets_test {

using namespace Quorix;

class FaderPacketsTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    PageContent content{{0, 0, 1024, 640}, PageActions()};

    void SetUp() override {
        ASSERT_STREQ(buildHost(), nullptr);
        IParameter* count = host->findParameterByPath(String::fromASCII("mixer/channel/count"));
        ASSERT_NE(count, nullptr);
        count->setValue(Variant(int32(1)), false);
        ASSERT_STREQ(connect(), nullptr);
    }
    void TearDown() override {
        ResetFrameworkConfiguration();
        close();
        terminate();
    }
    // The packets the client sent since the record at from.
    size_t sentByClient(size_t from) const {
        size_t count = 0;
        for (size_t i = from; i < net.sent.size(); i++) {
            PacketHeader header{};
            std::memcpy(&header, net.sent[i].data(), sizeof header);
            if (header.sender == client->getClientId())
                count++;
        }
        return count;
    }
};

TEST_F(FaderPacketsTest, APressSendsWhatItsSliderModeChanges) {
    IParameter* volume = client->findParameterByPath(String::fromASCII("mixer/channel/ch1/volume"));
    ASSERT_NE(volume, nullptr);
    enum Gesture { kTapTrack, kTapCap, kDrag };
    struct Case {
        int32 mode;  // -1: not set
        Gesture gesture;
        bool sends;
    };
    const Case cases[] = {
        {-1, kTapTrack, false}, {-1, kTapCap, false}, {-1, kDrag, true},
        {0, kTapTrack, false},  {0, kTapCap, false},  {0, kDrag, true},
        {2, kTapTrack, true},   {2, kTapCap, false},  {2, kDrag, true},
        {1, kTapTrack, true},   {1, kTapCap, false},  {1, kDrag, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " gesture " + std::to_string(c.gesture));
        ResetFrameworkConfiguration();
        if (c.mode >= 0)
            GetFrameworkConfiguration()->setValue("GUI.Controls.Slider", "mode", Variant(int64(c.mode)));
        volume->setNormalized(0.5f, false);
        content.showHostPage(readHostPage(*client, nullptr), client.get());
        const Rect fader = content.findControl("fader channel/ch1");
        ASSERT_FALSE(fader.isEmpty());
        // The cap sits where the volume's curve puts the value.
        IParamCurve* curve = volume->getCurve();
        Rect cap = PageLayout::faderKnob(fader, curve ? float(curve->linearToCurve(0.5)) : 0.5f);
        cap.offset(fader.left, fader.top);
        const Point press = c.gesture == kTapTrack ? Point{cap.left + 10, fader.top + 4}
                                                   : Point{cap.left + 10, cap.top + cap.getHeight() / 2};
        const Point release = c.gesture == kDrag ? Point{press.x, press.y + 40} : press;
        const size_t before = net.sent.size();
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, press, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseMove, release, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, release));
        net.deliverAll();
        EXPECT_EQ(sentByClient(before) > 0, c.sends);
        EXPECT_EQ(volume->getNormalized() != 0.5f, c.sends);
    }
}

}  // namespace fader_packets_test
