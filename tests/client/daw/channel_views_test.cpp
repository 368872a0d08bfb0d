// The views a mixer channel makes of itself ("MeterDisplay", "MeterScale", "ChannelColorView")
// against a host on the in-memory network, drawn on the recording port: what each shows of its
// channel, and a meter view that outlives its channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "daw_host_session.h"
#include "quorix/gui/graphics.h"
#include "quorix/params/objectparams.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/daw/mixer/dawmixer.h"
#include "tessaly/views/meter/levelmeterdisplay.h"
#include "tessaly/views/meter/levelmeterscale.h"
#include "tessaly/views/meter/meterbitmaps.h"
#include "test_text.h"

namespace ChannelViewTests {

using namespace Tessaly;

// The view's control, of the class asked for; null for another class.
template <class T>
T* controlOf(IView& view) {
    auto host = queryBorrowed<IViewDelegateHost>(&view);
    return host ? dynamic_cast<T*>(host->getDelegate()) : nullptr;
}

std::vector<GraphicsCall> drawnCalls(IView& view) {
    auto port = adopt(CreateRecordingPort(1));
    const Rect size = view.getSize();
    const Rect area{0, 0, size.getWidth(), size.getHeight()};
    auto* control = controlOf<UserControl>(view);
    EXPECT_NE(control, nullptr);
    if (control)
        control->draw(UpdateEvent(port.get(), &area));
    std::vector<GraphicsCall> calls;
    for (int32 i = 0; i < port->countCalls(); i++)
        calls.push_back(*port->getCall(i));
    return calls;
}

int countOf(const std::vector<GraphicsCall>& calls, GraphicsCall::Kind kind) {
    int count = 0;
    for (const GraphicsCall& call : calls)
        count += call.kind == kind;
    return count;
}

// Keeps the texts drawn into the last bitmap made.
class LabelRecorder : public IMeterBitmapMaker {
public:
    std::vector<std::string> labels;

    AutoPtr<IGraphicsPort> beginBitmap(int32, int32, int32, float scale) override {
        return AutoPtr<IGraphicsPort>(adopt(CreateRecordingPort(scale)));
    }
    AutoPtr<IImage> endBitmap(IGraphicsPort& port, int32 width, int32 height) override {
        labels.clear();
        if (auto recording = queryInterfacePtr<IRecordingPort>(&port))
            for (int32 i = 0; i < recording->countCalls(); i++)
                if (recording->getCall(i)->kind == GraphicsCall::kDrawString)
                    labels.push_back(Quorix::Test::toUTF8(recording->getCall(i)->text));
        return adopt(CreateImage(width, height));
    }
};

class ChannelViewsTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 400, 400)));
    AutoPtr<IVisualStyle> style = adopt(CreateVisualStyle(CString("Meter")));
    DAWChannel* channel = nullptr;

    void SetUp() override {
        LevelMeterDisplay::getBitmapCache().removeAll();
        LevelMeterScale::getBitmapCache().removeAll();
        style->setMetric(CString("scalesize"), 0);
        root->setVisualStyle(style.get());
        ASSERT_STREQ(buildHost(), nullptr);
        ASSERT_STREQ(connect(), nullptr);
        channel = at("mixer/channel/ch1");
        ASSERT_NE(channel, nullptr);
    }
    void TearDown() override {
        root = nullptr;
        LevelMeterDisplay::getBitmapCache().removeAll();
        LevelMeterScale::getBitmapCache().removeAll();
        close();
        terminate();
    }

    DAWChannel* at(const char* path) {
        return dynamic_cast<DAWChannel*>(nativeObjectCast(client->findNodeByPath(String::fromASCII(path))));
    }
    // The channel's view of that name, in the root view.
    IView* make(DAWChannel& owner, const char* name, const Rect& bounds, IVisualStyle* own = nullptr) {
        AutoPtr<IView> view = adopt(owner.createView(CString(name), Variant(), bounds));
        if (view && own)
            view->setVisualStyle(own);
        if (view)
            root->addChild(view.get());
        return view.get();
    }
    void fromHost(const char* path, const Variant& value) {
        IParameter* parameter = host->findParameterByPath(String::fromASCII(path));
        ASSERT_NE(parameter, nullptr) << path;
        parameter->setValue(value, true);
        net.deliverAll();
        GetSignalHandler()->flush();
    }
    void textFromHost(const char* path, const char* text) {
        IParameter* parameter = host->findParameterByPath(String::fromASCII(path));
        ASSERT_NE(parameter, nullptr) << path;
        parameter->fromString(String::fromUTF8(text), true);
        net.deliverAll();
        GetSignalHandler()->flush();
    }
};

TEST_F(ChannelViewsTest, EachViewIsMadeThroughTheChannelAtTheSizeAskedFor) {
    struct Case {
        const char* name;
        bool (*isKind)(IView&);
    };
    const Case cases[] = {
        {"MeterDisplay", [](IView& v) { return controlOf<LevelMeterDisplay>(v) != nullptr; }},
        {"MeterScale", [](IView& v) { return controlOf<LevelMeterScale>(v) != nullptr; }},
        {"ChannelColorView", [](IView& v) { return controlOf<ChannelColorView>(v) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IView* view = make(*channel, c.name, Rect(3, 4, 15, 104));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(c.isKind(*view));
        EXPECT_EQ(view->getSize(), Rect(3, 4, 15, 104));
    }
    EXPECT_EQ(make(*channel, "NoSuchView", Rect(0, 0, 10, 10)), nullptr);
}

// The display draws the level the host sends for the channel, as image copies: the background,
// then the bar; a level at the floor draws the background alone.
TEST_F(ChannelViewsTest, TheMeterDisplayShowsTheChannelsLevel) {
    IView* view = make(*channel, "MeterDisplay", Rect(0, 0, 12, 100));
    ASSERT_NE(view, nullptr);
    channel->setMeterLevel(0, -20.0);
    EXPECT_EQ(countOf(drawnCalls(*view), GraphicsCall::kDrawImage), 2);
    channel->setMeterLevel(0, channel->getMeterModel().getMinValue());
    EXPECT_EQ(countOf(drawnCalls(*view), GraphicsCall::kDrawImage), 1);
}

// The scale labels the range of the channel's model and labels it anew when the channel's type
// changes the range.
TEST_F(ChannelViewsTest, TheMeterScaleFollowsTheChannelsRange) {
    LabelRecorder recorder;
    IMeterBitmapMaker* previous = setMeterBitmapMaker(&recorder);
    auto labelled = adopt(CreateVisualStyle(CString("MeterScale")));
    labelled->setMetric(CString("scalesize"), 20);
    IView* view = make(*channel, "MeterScale", Rect(0, 0, 20, 200), labelled.get());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(controlOf<LevelMeterScale>(*view), nullptr);
    const std::vector<std::string> before = recorder.labels;
    EXPECT_FALSE(before.empty());

    textFromHost("mixer/channel/ch1/type", "AudioOutput");
    EXPECT_EQ(channel->getMeterModel().getMinValue(), -60.f);
    EXPECT_EQ(channel->getMeterModel().getMaxValue(), 6.f);
    const std::vector<std::string> after = recorder.labels;
    setMeterBitmapMaker(previous);
    EXPECT_NE(after, before);
    EXPECT_NE(std::find(after.begin(), after.end(), "-60"), after.end()) << ::testing::PrintToString(after);
}

// The colour strip shows the channel's colour while the host colours channels, and the style's
// plain colour while it does not; the option is read again when the mixer refreshes its views.
TEST_F(ChannelViewsTest, TheColorViewShowsTheChannelsColourWhileTheHostColoursChannels) {
    fromHost("mixer/channel/ch1/color", Variant(int64(0xFF2080C0)));
    IView* view = make(*channel, "ChannelColorView", Rect(0, 0, 30, 8));
    ASSERT_NE(view, nullptr);
    auto* strip = controlOf<ChannelColorView>(*view);
    ASSERT_NE(strip, nullptr);
    auto fillColour = [&] {
        for (const GraphicsCall& call : drawnCalls(*view))
            if (call.kind == GraphicsCall::kFillRect)
                return call.color.argb;
        return 0u;
    };
    EXPECT_FALSE(strip->isColorizeEnabled());
    const uint32 plain = fillColour();
    EXPECT_NE(plain, 0xFF2080C0u);

    fromHost("options/colorizeChannels", Variant(int64(1)));
    strip->invalidateAll();
    EXPECT_TRUE(strip->isColorizeEnabled());
    Color expected(0xFF2080C0u);
    if (ColorManipulator* manipulator = strip->getManipulator())
        manipulator->apply(expected, false);
    EXPECT_EQ(fillColour(), expected.argb);

    fromHost("options/colorizeChannels", Variant(int64(0)));
    strip->invalidateAll();
    EXPECT_FALSE(strip->isColorizeEnabled());
    EXPECT_EQ(fillColour(), plain);
}

// A meter view may live on after its channel is gone (a rebuild of the host's tree): nothing of
// the channel is read any more, and the view draws no level.
TEST_F(ChannelViewsTest, AMeterDisplayThatOutlivesItsChannelDrawsNoLevel) {
    auto gone = adopt(new DAWChannel(*channel));
    gone->bindParameters(nullptr);
    IView* display = make(*gone, "MeterDisplay", Rect(0, 0, 12, 100));
    IView* scale = make(*gone, "MeterScale", Rect(0, 0, 20, 100));
    ASSERT_NE(display, nullptr);
    ASSERT_NE(scale, nullptr);
    gone->setMeterLevel(0, -20.0);
    gone->setMeterReduction(-6.0);
    ASSERT_EQ(countOf(drawnCalls(*display), GraphicsCall::kDrawImage), 2);

    gone = nullptr;
    EXPECT_EQ(countOf(drawnCalls(*display), GraphicsCall::kDrawImage), 1) << "the background alone";
    drawnCalls(*scale);
}

// A view tree goes as a whole, without telling its views: the views made of a channel stop
// observing its parameters and listening to its meter model all the same, so that the channel's
// later changes reach nothing that is gone.
TEST_F(ChannelViewsTest, ViewsDroppedWithTheirTreeLetGoOfTheChannel) {
    ISignalHandler* signals = GetSignalHandler();
    auto colour = queryInterfacePtr<ISubject>(channel->getParameterByTag(DAWChannel::kColorTag));
    auto selected = queryInterfacePtr<ISubject>(channel->getParameterByTag(DAWChannel::kSelectedTag));
    ASSERT_TRUE(colour);
    ASSERT_TRUE(selected);
    const int32 colourObservers = signals->countObservers(colour.get());
    const int32 selectedObservers = signals->countObservers(selected.get());
    {
        auto tree = adopt(CreateView(Rect(0, 0, 200, 200)));
        tree->setVisualStyle(style.get());
        for (const char* name : {"ChannelColorView", "MeterDisplay", "MeterScale"}) {
            AutoPtr<IView> view = adopt(channel->createView(CString(name), Variant(), Rect(0, 0, 12, 100)));
            ASSERT_TRUE(view) << name;
            tree->addChild(view.get());
        }
        EXPECT_EQ(signals->countObservers(colour.get()), colourObservers + 1);
        EXPECT_EQ(signals->countObservers(selected.get()), selectedObservers + 1);
    }
    EXPECT_EQ(signals->countObservers(colour.get()), colourObservers);
    EXPECT_EQ(signals->countObservers(selected.get()), selectedObservers);

    // Without listeners the model reads nothing on its tick, and tells nobody.
    MeterDisplayModel& model = channel->getMeterModel();
    const Variant before = model.getValue(0, 0);
    channel->setMeterLevel(0, -20.0);
    model.update();
    EXPECT_TRUE(model.getValue(0, 0) == before) << "no view listens any more";
    fromHost("mixer/channel/ch1/color", Variant(int64(0xFF102030)));
    textFromHost("mixer/channel/ch1/type", "AudioOutput");
}

}  // namespace ChannelViewTests
