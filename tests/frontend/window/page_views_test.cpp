// The window's pages on the recording port: the layout's exact rectangles, the controls a page
// is made of, what a tap or a drag does (rows open hosts, buttons act, a fader drag is one edit
// of the channel's volume and the host's echo moves the knob), and the channel pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorix/component/universalcomponent.h"
#include "quorix/discovery/controlpanel.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/graphics.h"
#include "tessaly/window/gallery.h"
#include "tessaly/window/pageviews.h"

namespace page_views_test {

using namespace Quorix;

constexpr Rect kPage{0, 0, 1024, 640};

// What the page's buttons asked for, in order.
struct ActionLog {
    std::vector<std::string> entries;
    PageActions actions() {
        PageActions a;
        a.openHost = [this](int32 row) { entries.push_back("open " + std::to_string(row)); };
        a.openDemo = [this] { entries.push_back("demo"); };
        a.rescan = [this] { entries.push_back("rescan"); };
        a.back = [this] { entries.push_back("back"); };
        return a;
    }
};

Point centre(const Rect& rect) {
    return {rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2};
}

void tap(PageContent& content, Point where) {
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, where, kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, where));
}

AutoPtr<IRecordingPort> drawn(PageContent& content) {
    auto port = adopt(CreateRecordingPort(1));
    content.draw(*port, true);
    return port;
}

// The calls of a kind, with their rectangles moved by the translation in force.
std::vector<Rect> placed(IRecordingPort& port, GraphicsCall::Kind kind) {
    std::vector<Rect> rects;
    for (int32 i = 0; i < port.countCalls(); i++) {
        const GraphicsCall* call = port.getCall(i);
        if (call->kind == kind) {
            Rect rect = call->rect;
            rects.push_back(rect.offset(call->origin.x, call->origin.y));
        }
    }
    return rects;
}

bool hasRect(const std::vector<Rect>& rects, const Rect& rect) {
    for (const Rect& r : rects)
        if (r == rect)
            return true;
    return false;
}

// Where the port copied images within area, in order.
std::vector<Rect> imagesIn(IRecordingPort& port, const Rect& area) {
    std::vector<Rect> rects;
    for (const Rect& rect : placed(port, GraphicsCall::kDrawImage))
        if (rect.intersected(area) == rect)
            rects.push_back(rect);
    return rects;
}

std::vector<std::string> strings(IRecordingPort& port) {
    std::vector<std::string> texts;
    for (int32 i = 0; i < port.countCalls(); i++)
        if (const GraphicsCall* call = port.getCall(i); call->kind == GraphicsCall::kDrawString)
            texts.push_back(MutableCString(call->text, Encoding::kUTF8).text());
    return texts;
}

//------------------------------------------------------------------------------------------
// Layout
//------------------------------------------------------------------------------------------

TEST(PageLayoutTest, PlacesTheControlsOfBothPagesExactly) {
    struct Case {
        const char* name;
        Rect actual, expected;
    };
    const Rect strip0 = PageLayout::strip(kPage, 0);
    const Case cases[] = {
        {"rescan", PageLayout::rescanButton(kPage), {888, 8, 1008, 48}},
        {"demo", PageLayout::demoButton(kPage), {760, 8, 880, 48}},
        {"host row 0", PageLayout::hostRow(kPage, 0), {16, 72, 1008, 136}},
        {"host row 2", PageLayout::hostRow(kPage, 2), {16, 216, 1008, 280}},
        {"error line", PageLayout::errorLine(kPage), {16, 600, 1008, 632}},
        {"back", PageLayout::backButton(kPage), {8, 8, 104, 48}},
        {"play", PageLayout::transportButton(kPage, 0), {16, 64, 104, 112}},
        {"record", PageLayout::transportButton(kPage, 2), {208, 64, 296, 112}},
        {"position", PageLayout::positionText(kPage), {312, 64, 592, 112}},
        {"channels next", PageLayout::channelPageButton(kPage, true), {952, 64, 1008, 112}},
        {"channels previous", PageLayout::channelPageButton(kPage, false), {888, 64, 944, 112}},
        {"tempo", PageLayout::tempoText(kPage), {608, 64, 872, 112}},
        {"markers", PageLayout::markerList(kPage), {768, 128, 1008, 624}},
        {"busy", PageLayout::busyBadge(kPage), {912, 14, 1008, 42}},
        {"strip 0", strip0, {16, 128, 112, 624}},
        {"strip 1", PageLayout::strip(kPage, 1), {120, 128, 216, 624}},
        {"pan", PageLayout::panSlider(strip0), {24, 164, 104, 188}},
        {"fader", PageLayout::fader(strip0), {24, 196, 68, 544}},
        {"meter", PageLayout::meter(strip0), {74, 196, 88, 544}},
        {"meter scale", PageLayout::meterScale(strip0), {88, 196, 108, 544}},
        {"mute", PageLayout::muteButton(strip0), {22, 576, 62, 616}},
        {"solo", PageLayout::soloButton(strip0), {66, 576, 106, 616}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected) << c.actual.left << "," << c.actual.top << "," << c.actual.right << ","
                                        << c.actual.bottom;
    }
    EXPECT_EQ(PageLayout::countHostRows(kPage), 7);
    EXPECT_EQ(PageLayout::countStrips(kPage), 7);
    // A page too small for any strip still shows one.
    EXPECT_EQ(PageLayout::countStrips({0, 0, 200, 400}), 1);
}

TEST(PageLayoutTest, TheFaderKnobAndTheValueAtAHeightAgree) {
    const Rect fader{0, 0, 44, 348};  // travel 324
    struct Case {
        float value;
        int32 knobTop;
    };
    for (const Case& c : {Case{1.f, 0}, Case{0.f, 324}, Case{0.5f, 162}, Case{1.5f, 0}, Case{-1.f, 324}}) {
        SCOPED_TRACE(c.value);
        const Rect knob = PageLayout::faderKnob(fader, c.value);
        EXPECT_EQ(knob, (Rect{0, c.knobTop, 44, c.knobTop + PageLayout::kKnobHeight}));
        // A press on the knob's middle reads the value back (bounded).
        EXPECT_NEAR(PageLayout::faderValueAt(fader, knob.top + PageLayout::kKnobHeight / 2),
                    std::clamp(c.value, 0.f, 1.f), 1e-6);
    }
    EXPECT_EQ(PageLayout::faderValueAt(fader, -50), 1.f);
    EXPECT_EQ(PageLayout::faderValueAt(fader, 1000), 0.f);
    EXPECT_EQ(PageLayout::faderValueAt({0, 0, 44, 10}, 5), 0.f) << "no travel";
}

//------------------------------------------------------------------------------------------
// The start page
//------------------------------------------------------------------------------------------

TEST(StartPageTest, ShowsOneRowPerHostTheErrorLineAndTheButtons) {
    ActionLog log;
    PageContent content(kPage, log.actions());
    content.showStartPage(makeGalleryStartPage());
    EXPECT_EQ(content.getControlNames(),
              (std::vector<std::string>{"title", "demo", "rescan", "host 1", "host 2", "host 3", "error"}));
    EXPECT_EQ(content.findControl("host 3"), PageLayout::hostRow(kPage, 2));
    EXPECT_EQ(content.findControl("error"), PageLayout::errorLine(kPage));

    auto port = drawn(content);
    const std::vector<Rect> rows = placed(*port, GraphicsCall::kFillRoundRect);
    for (int32 i = 0; i < 3; i++)
        EXPECT_TRUE(hasRect(rows, PageLayout::hostRow(kPage, i))) << i;
    const std::vector<std::string> texts = strings(*port);
    for (const char* text : {"Tessaly Remote", "Demo", "Rescan", "Tessaly  6.1.2 Linux", "stage-left (192.168.1.31)",
                             "connecting", "connected"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    EXPECT_FALSE(content.needsRedraw());
}

TEST(StartPageTest, TapsOpenRowsAndPressTheButtons) {
    ActionLog log;
    PageContent content(kPage, log.actions());
    content.showStartPage(makeGalleryStartPage());
    tap(content, centre(content.findControl("host 2")));
    tap(content, centre(content.findControl("demo")));
    tap(content, centre(content.findControl("rescan")));
    // A press that leaves its control before the release does nothing; one beside every
    // control neither.
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, centre(content.findControl("host 1")), kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseMove, centre(content.findControl("host 3")), kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, centre(content.findControl("host 3"))));
    EXPECT_FALSE(content.handleMouse(MouseEvent(MouseEvent::kMouseDown, {4, 300}, kLeftButton)));
    EXPECT_EQ(log.entries, (std::vector<std::string>{"open 1", "demo", "rescan"}));
}

TEST(StartPageTest, ChangesRedrawAndOnlyANewMakeUpMakesNewControls) {
    PageContent content(kPage, PageActions());
    StartPageModel page = makeGalleryStartPage();
    content.showStartPage(page);
    drawn(content);
    content.showStartPage(page);
    EXPECT_FALSE(content.needsRedraw()) << "the same values";

    const Rect before = content.findControl("host 2");
    page.hosts[1].syncState = kSyncCompleted;
    content.showStartPage(page);
    EXPECT_TRUE(content.needsRedraw());
    EXPECT_EQ(content.findControl("host 2"), before);

    page.hosts.clear();
    page.error.clear();
    content.showStartPage(page);
    EXPECT_EQ(content.getControlNames(), (std::vector<std::string>{"title", "demo", "rescan", "hosts"}));

    // More hosts than rows fit: the rows that fit.
    page.hosts.assign(20, HostRow{"Tessaly", "4.1", "10.0.0.1", 0});
    content.setSize(1024, 400);
    content.showStartPage(page);
    EXPECT_EQ(content.findControl("host 4"), PageLayout::hostRow({0, 0, 1024, 400}, 3));
    EXPECT_EQ(content.findControl("host 5"), Rect());
}

TEST(StartPageTest, TheThemeFollowsTheLuminance) {
    PageContent content(kPage, PageActions());
    content.showStartPage(makeGalleryStartPage());
    for (bool dark : {true, false}) {
        content.setTheme(PageTheme::make(dark));
        auto port = drawn(content);
        ASSERT_GT(port->countCalls(), 0);
        const GraphicsCall* background = port->getCall(0);
        ASSERT_EQ(background->kind, GraphicsCall::kFillRect);
        EXPECT_EQ(background->color, PageTheme::make(dark).background);
        EXPECT_EQ(background->color.getRed() < 0x80, dark);
    }
}

//------------------------------------------------------------------------------------------
// The host page
//------------------------------------------------------------------------------------------

// A channel whose parameters tell their controller of every edit and change.
class LoggedChannel : public UniversalComponent {
public:
    LoggedChannel(const char* name, std::vector<std::string>& log) : UniversalComponent(String::fromASCII(name)), log(log) {
        ParamContainer& params = getParameters();
        params.addString("label", 1)->fromString(String::fromASCII(name), false);
        params.addFloat(0., 1., "volume", 2)->setValue(Variant(0.25), false);
        params.addFloat(0., 1., "pan", 3)->setValue(Variant(0.5), false);
        params.addParam("mute", 4);
        params.addParam("solo", 5);
        params.addFloat(0., 1., "level1", 6)->setValue(Variant(0.75), false);
    }
    void paramEdit(IParameter* parameter, bool begin) override {
        log.push_back(std::string(begin ? "begin " : "end ") + parameter->getName().text());
    }
    bool paramChanged(IParameter* parameter) override {
        log.push_back(std::string(parameter->getName().text()) + " changed");
        return true;
    }

private:
    std::vector<std::string>& log;
};

class HostPageTest : public ::testing::Test {
protected:
    std::vector<std::string> edits;
    ActionLog actions;
    AutoPtr<UniversalComponent> tree = adopt(new UniversalComponent(String::fromASCII("host")));
    PageContent content{kPage, actions.actions()};

    // "mixer/channel" with count channels, "mixer/main" with one, and a transport.
    void build(int32 count) {
        auto mixer = adopt(new UniversalComponent(String::fromASCII("mixer")));
        for (const char* groupName : {"channel", "main"}) {
            auto group = adopt(new UniversalComponent(String::fromASCII(groupName)));
            const int32 channels = groupName[0] == 'c' ? count : 1;
            group->getParameters().addInteger(0, 1000, "count", 1)->setValue(Variant(channels), false);
            for (int32 i = 0; i < channels; i++) {
                const std::string name = "ch" + std::to_string(i + 1);
                group->addChild(adopt(new LoggedChannel(name.c_str(), edits)));
            }
            mixer->addChild(std::move(group));
        }
        tree->addChild(std::move(mixer));
        auto transport = adopt(new UniversalComponent(String::fromASCII("transport")));
        for (const char* name : {"start", "stop", "record"})
            transport->getParameters().addParam(name, 0);
        tree->addChild(std::move(transport));
    }
    void show() { content.showHostPage(readHostPage(*tree, nullptr), tree.get()); }
    IParameter* parameter(const char* path) { return findPageParameter(*tree, path); }
};

TEST_F(HostPageTest, ShowsTheVisibleChannelsAsStrips) {
    build(2);
    show();
    EXPECT_EQ(content.getControlNames(), (std::vector<std::string>{"title",
                                                                   "back",
                                                                   "play",
                                                                   "stop",
                                                                   "record",
                                                                   "position",
                                                                   "tempo",
                                                                   "strip channel/ch1",
                                                                   "pan channel/ch1",
                                                                   "fader channel/ch1",
                                                                   "meter channel/ch1",
                                                                   "scale channel/ch1",
                                                                   "mute channel/ch1",
                                                                   "solo channel/ch1",
                                                                   "strip channel/ch2",
                                                                   "pan channel/ch2",
                                                                   "fader channel/ch2",
                                                                   "meter channel/ch2",
                                                                   "scale channel/ch2",
                                                                   "mute channel/ch2",
                                                                   "solo channel/ch2",
                                                                   "strip main/ch1",
                                                                   "pan main/ch1",
                                                                   "fader main/ch1",
                                                                   "meter main/ch1",
                                                                   "scale main/ch1",
                                                                   "mute main/ch1",
                                                                   "solo main/ch1",
                                                                   "markers",
                                                                   "busy"}));
    EXPECT_EQ(content.findControl("fader main/ch1"), PageLayout::fader(PageLayout::strip(kPage, 2)));

    // The fader's knob at the volume, the meter filled to the level.
    auto port = drawn(content);
    const Rect strip = PageLayout::strip(kPage, 0);
    const Rect fader = PageLayout::fader(strip);
    Rect knob = PageLayout::faderKnob(fader, 0.25f);
    EXPECT_TRUE(hasRect(placed(*port, GraphicsCall::kFillRoundRect), knob.offset(fader.left, fader.top)));
    // A channel without a meter model of its own: the page's, mono, at the level. The meter
    // is its background and one bar up to the level, the scale one image: copies only.
    const Rect meter = PageLayout::meter(strip);
    const int32 filled = meter.getHeight() - (meter.getHeight() + 2) / 4;  // 0.75, rounded
    EXPECT_EQ(imagesIn(*port, strip),
              (std::vector<Rect>{meter, {meter.left, meter.bottom - filled, meter.right, meter.bottom},
                                 PageLayout::meterScale(strip)}));
    EXPECT_EQ(content.findControl("scale channel/ch1"), PageLayout::meterScale(strip));
}

// A channel without a meter model of its own shows two bars while its "stereo" is on, the second
// at "level2", and one bar of the whole width again when it goes off.
TEST_F(HostPageTest, TheStereoOfAChannelWithoutAMeterModelChoosesItsBars) {
    build(1);
    auto* channel = nativeCast<Component>(tree->findNodeByPath(String::fromASCII("mixer/channel/ch1")));
    ASSERT_NE(channel, nullptr);
    IParameter* stereo = channel->getParameters().addParam("stereo", 7);
    stereo->setValue(Variant(int32(1)), false);
    channel->getParameters().addFloat(0., 1., "level2", 8)->setValue(Variant(0.5), false);
    show();

    const Rect strip = PageLayout::strip(kPage, 0);
    const Rect meter = PageLayout::meter(strip);
    auto port = drawn(content);
    EXPECT_EQ(imagesIn(*port, strip),
              (std::vector<Rect>{meter, {meter.left, meter.top + 87, meter.left + 6, meter.bottom},
                                 {meter.left + 8, meter.top + 174, meter.right, meter.bottom},
                                 PageLayout::meterScale(strip)}));

    stereo->setValue(Variant(int32(0)), false);
    show();
    port = drawn(content);
    EXPECT_EQ(imagesIn(*port, strip),
              (std::vector<Rect>{meter, {meter.left, meter.top + 87, meter.right, meter.bottom},
                                 PageLayout::meterScale(strip)}));
}

// A stereo channel that keeps a meter model of its own, its levels in dB bound to it (as a DAW
// client's channel does).
class MeteredChannel : public UniversalComponent {
public:
    MeteredChannel() : UniversalComponent(String::fromASCII("ch1")) {
        ParamContainer& params = getParameters();
        params.addString("label", 1)->fromString(String::fromASCII("ch1"), false);
        model->setChannelCount(2);
        model->setMeterCount(2);
        model->setParameter(0, 0, params.addFloat(0., 1., "level1", 2));
        model->setParameter(0, 1, params.addFloat(0., 1., "level2", 3));
    }
    AutoPtr<Tessaly::MeterDisplayModel> model = adopt(new Tessaly::MeterDisplayModel);
};

TEST_F(HostPageTest, AChannelsOwnMeterModelIsShownAndItsChangesDrawTheMeterAlone) {
    auto mixer = adopt(new UniversalComponent(String::fromASCII("mixer")));
    auto group = adopt(new UniversalComponent(String::fromASCII("channel")));
    group->getParameters().addInteger(0, 1000, "count", 1)->setValue(Variant(1), false);
    auto channel = adopt(new MeteredChannel);
    Tessaly::MeterDisplayModel& model = *channel->model;
    group->addChild(channel);
    mixer->addChild(std::move(group));
    tree->addChild(std::move(mixer));
    // -27 dB is half way up the range -60 to 6, -60 its bottom: no bar.
    model.setLevel(0, 0, -27.0);
    model.setLevel(0, 1, -60.0);
    show();

    const Rect strip = PageLayout::strip(kPage, 0);
    const Rect meter = PageLayout::meter(strip);
    auto port = drawn(content);
    // Two strips of 6 pixels with a gap of 2; the left one half full.
    EXPECT_EQ(imagesIn(*port, strip),
              (std::vector<Rect>{meter, {meter.left, meter.top + 174, meter.left + 6, meter.bottom},
                                 PageLayout::meterScale(strip)}));

    // A level written without notice shows at the page's next reading, drawing the meter alone.
    model.setLevel(0, 1, 0.0);
    EXPECT_FALSE(content.needsRedraw());
    show();
    ASSERT_EQ(content.getRoot().countInvalidRects(), 1);
    EXPECT_EQ(content.getRoot().getInvalidRect(0), meter);
    port = drawn(content);
    const int32 right = meter.bottom - 348 * 60 / 66;
    EXPECT_TRUE(hasRect(imagesIn(*port, strip), (Rect{meter.left + 8, right, meter.right, meter.bottom})));
}

TEST_F(HostPageTest, AFaderDragIsOneEditAndTheHostsEchoMovesTheKnob) {
    build(1);
    show();
    const Rect fader = content.findControl("fader channel/ch1");
    const int32 x = fader.left + 10;
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, {x, fader.top + PageLayout::kKnobHeight / 2}, kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseMove, {x, fader.bottom + 200}, kLeftButton));  // beyond: bounded
    const int32 middle = fader.top + PageLayout::kKnobHeight / 2 + (fader.getHeight() - PageLayout::kKnobHeight) / 2;
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, {x, middle}));
    EXPECT_EQ(edits, (std::vector<std::string>{"begin volume", "volume changed", "volume changed", "volume changed",
                                               "end volume"}));
    EXPECT_NEAR(parameter("mixer/channel/ch1/volume")->getNormalized(), 0.5f, 1e-6);
    EXPECT_FALSE(parameter("mixer/channel/ch1/volume")->isFlag(ParamFlags::kEditing));

    // The host's value comes back: the knob follows.
    parameter("mixer/channel/ch1/volume")->setNormalized(0.8f, false);
    show();
    EXPECT_TRUE(content.needsRedraw());
    auto port = drawn(content);
    Rect knob = PageLayout::faderKnob(fader, 0.8f);
    EXPECT_TRUE(hasRect(placed(*port, GraphicsCall::kFillRoundRect), knob.offset(fader.left, fader.top)));
}

TEST_F(HostPageTest, MuteAndSoloToggleOnATapAndTheTransportButtonsSetTheirParameter) {
    build(1);
    show();
    tap(content, centre(content.findControl("mute channel/ch1")));
    tap(content, centre(content.findControl("solo main/ch1")));
    tap(content, centre(content.findControl("mute channel/ch1")));
    EXPECT_EQ(edits, (std::vector<std::string>{"begin mute", "mute changed", "end mute", "begin solo", "solo changed",
                                               "end solo", "begin mute", "mute changed", "end mute"}));
    Variant value;
    parameter("mixer/main/ch1/solo")->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    parameter("mixer/channel/ch1/mute")->getValue(value);
    EXPECT_EQ(value.asInt(), 0);

    for (const char* name : {"play", "record"})
        tap(content, centre(content.findControl(name)));
    parameter("transport/start")->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    parameter("transport/record")->getValue(value);
    EXPECT_EQ(value.asInt(), 1);
    tap(content, centre(content.findControl("back")));
    EXPECT_EQ(actions.entries, std::vector<std::string>{"back"});
}

TEST_F(HostPageTest, ChannelsThatDoNotFitGoToTheNextChannelPage) {
    build(16);  // 17 strips, 7 a page
    show();
    EXPECT_EQ(content.countChannelPages(), 3);
    EXPECT_EQ(content.findControl("strip channel/ch8"), Rect());
    tap(content, centre(content.findControl("channels next")));
    EXPECT_EQ(content.getChannelPage(), 1);
    EXPECT_EQ(content.findControl("strip channel/ch8"), PageLayout::strip(kPage, 0));
    tap(content, centre(content.findControl("channels next")));
    tap(content, centre(content.findControl("channels next")));  // the last page stays
    EXPECT_EQ(content.findControl("strip main/ch1"), PageLayout::strip(kPage, 2));
    // The values of the same channels keep the page; the start page and back begin anew.
    show();
    EXPECT_EQ(content.getChannelPage(), 2);
    content.showStartPage(StartPageModel());
    show();
    EXPECT_EQ(content.getChannelPage(), 0);
}

TEST_F(HostPageTest, AWheelOverAFaderStepsItAsAnEdit) {
    build(1);
    show();
    const Rect fader = content.findControl("fader channel/ch1");
    EXPECT_TRUE(content.handleWheel(MouseWheelEvent(centre(fader), 0, -5)));  // five lines up
    EXPECT_NEAR(parameter("mixer/channel/ch1/volume")->getNormalized(), 0.35f, 1e-5);
    EXPECT_EQ(edits, (std::vector<std::string>{"begin volume", "volume changed", "end volume"}));
    EXPECT_FALSE(content.handleWheel(MouseWheelEvent({4, 4}, 0, 1)));
}


// A host page with two channels, drawn, then one value changed: only the controls that show it
// are drawn again (a meter tick draws the meter alone).
TEST(HostPageRedrawTest, AChangeDrawsOnlyTheControlsThatShowIt) {
    HostPageModel base;
    base.title = "Demo";
    base.tempo = "120";
    base.primaryPosition = "0:00.000";
    base.markers = {{"1.1.1", "Intro"}};
    for (const char* name : {"ch1", "ch2"}) {
        ChannelStrip strip;
        strip.group = "channel";
        strip.name = name;
        strip.label = name;
        base.channels.push_back(strip);
    }
    struct Case {
        const char* what;
        std::function<void(HostPageModel&)> change;
        std::vector<std::string> controls;  // drawn again
    };
    const Case cases[] = {
        {"level", [](HostPageModel& m) { m.channels[0].level = 0.5f; }, {"meter channel/ch1"}},
        {"second level", [](HostPageModel& m) { m.channels[1].level2 = 0.5f; }, {"meter channel/ch2"}},
        // Another meter count builds the meter's bitmaps and its scale's anew.
        {"stereo", [](HostPageModel& m) { m.channels[1].stereo = true; }, {"meter channel/ch2", "scale channel/ch2"}},
        {"volume", [](HostPageModel& m) { m.channels[1].volume = 0.5f; }, {"fader channel/ch2"}},
        {"volume text", [](HostPageModel& m) { m.channels[1].volumeText = "-3 dB"; }, {"strip channel/ch2"}},
        {"pan", [](HostPageModel& m) { m.channels[0].pan = 0.f; }, {"pan channel/ch1"}},
        {"mute",
         [](HostPageModel& m) { m.channels[0].mute = true; },
         {"mute channel/ch1", "solo channel/ch1"}},
        {"position", [](HostPageModel& m) { m.primaryPosition = "0:01.000"; }, {"position"}},
        {"tempo", [](HostPageModel& m) { m.tempo = "121"; }, {"tempo"}},
        {"title", [](HostPageModel& m) { m.title = "Song"; }, {"title"}},
        {"markers",
         [](HostPageModel& m) {
             m.markers.push_back({"9.1.1", "Outro"});
         },
         {"markers"}},
        {"progress", [](HostPageModel& m) { m.progress = true; }, {"busy"}},
        {"playing", [](HostPageModel& m) { m.playing = true; }, {"back", "play", "stop", "record"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        PageContent content(kPage, PageActions());
        content.showHostPage(base, nullptr);
        drawn(content);
        HostPageModel changed = base;
        test.change(changed);
        content.showHostPage(changed, nullptr);

        Rect expected;
        for (const std::string& name : test.controls)
            expected = expected.isEmpty() ? content.findControl(name) : expected.united(content.findControl(name));
        Rect invalid;
        IView& root = content.getRoot();
        for (int32 i = 0; i < root.countInvalidRects(); i++)
            invalid = invalid.isEmpty() ? root.getInvalidRect(i) : invalid.united(root.getInvalidRect(i));
        EXPECT_EQ(invalid, expected);
    }
}


// Alerts go over the page.
class PageAlertHost : public Unknown, public IAlertHost {
public:
    explicit PageAlertHost(PageContent& content) : content(content) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    IView* getAlertParent() override { return &content.getRoot(); }
    bool runModal(IAsyncOperation&) override { return false; }

private:
    PageContent& content;
};

tresult PageAlertHost::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertHost)
    return Unknown::queryInterface(iid, object);
}

TEST(PageAlertTest, AnAlertCoversThePageTakesItsPressesAndKeysAndStaysOnTopOfANewMakeUp) {
    ActionLog log;
    PageContent content(kPage, log.actions());
    StartPageModel page = makeGalleryStartPage();
    content.showStartPage(page);
    drawn(content);
    auto host = adopt(new PageAlertHost(content));
    SetAlertHost(host.get());

    AutoPtr<IAlert> alert;
    {
        void* object = nullptr;
        ASSERT_EQ(GetPlugInManager()->createInstance(kAlertClass, IAlert::iid, &object), kResultOk);
        alert = adopt(static_cast<IAlert*>(object));
    }
    alert->setQuestion(String::fromASCII("Forget this host?"), 0);
    AutoPtr<IAsyncOperation> question = adopt(alert->runAsync());
    ASSERT_TRUE(question);
    EXPECT_TRUE(content.needsRedraw());

    tap(content, centre(content.findControl("demo")));
    EXPECT_TRUE(log.entries.empty()) << "the page's buttons are covered";

    // Another make-up of the page: the new controls go beneath the alert.
    page.hosts.clear();
    content.showStartPage(page);
    auto port = drawn(content);
    int32 lastPageText = -1, shade = -1;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        if (call->kind == GraphicsCall::kDrawString && call->text == String::fromASCII("Demo"))
            lastPageText = i;
        if (call->kind == GraphicsCall::kFillRect && call->color == kAlertShade)
            shade = i;
    }
    EXPECT_GT(shade, lastPageText) << "the alert is drawn over the page";

    EXPECT_TRUE(content.handleKey(KeyEvent(KeyEvent::kKeyDown, 0, 27)));
    EXPECT_EQ(question->getState(), int32(IAsyncOperation::kCompleted));
    Variant answer;
    question->getResult(answer);
    EXPECT_EQ(answer.asInt(), IAlert::kNo);

    tap(content, centre(content.findControl("demo")));
    EXPECT_EQ(log.entries, std::vector<std::string>{"demo"}) << "the page takes presses again";
    SetAlertHost(nullptr);
}

}  // namespace page_views_test
