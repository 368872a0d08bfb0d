// The host page's song strip over a DAW client of the demo host on the in-memory network: its
// place from the host page's form, its ruler on the recording port (exact ticks and labels, in
// seconds or in bars as the transport displays the position), the song position under its
// middle, the locates and zooms of taps, drags, the wheel, a pinch and a double tap, and what it
// looks like (a golden image).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "golden_image.h"
#include "placed_calls.h"
#include "test_text.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/cairoport.h"
#include "quorix/gui/fileselector.h"
#include "quorix/gui/scrollview.h"
#include "quorix/music/mediatimeparams.h"
#include "quorix/object/url.h"
#include "tessaly/daw/dawtransport.h"
#include "tessaly/show/arrangementcomponent.h"
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timesnapper.h"
#include "tessaly/window/pageviews.h"

namespace host_song_strip_test {

using namespace Tessaly;
using Quorix::Test::PlacedCall;

constexpr Rect kStripPage{0, 0, 1024, 640};

class HostSongStripTest : public Tessaly::Test::DemoClientFixture {
protected:
    PageContent content{kStripPage, PageActions()};

    void SetUp() override {
        DemoClientFixture::SetUp();
        GetSignalHandler()->advanceTime(0);  // the manual clock: a tap's locate waits on it
    }
    void TearDown() override {
        DemoClientFixture::TearDown();
        GetSignalHandler()->useSystemClock();
    }
    // The double-tap time passes: a waiting tap locates.
    void waitOutDoubleTap() {
        GetSignalHandler()->advanceTime(PageContent::kDoubleTapTime + 1);
        show();
    }
    void show() {
        settle();
        content.showHostPage(readHostPage(*client, nullptr), client.get());
    }
    double position() const { return client->getArrangement()->getTimeModel().getCursor().getSeconds(); }
    double zoom() const { return content.getSongTimeLine() ? content.getSongTimeLine()->getZoom() : 0.0; }
    Rect strip() const { return content.findControl("song strip"); }
    // x pixels right of the strip's middle, where the song position is.
    Point fromMiddle(int32 x) const {
        const Rect r = strip();
        return {r.left + r.getWidth() / 2 + x, r.top + r.getHeight() / 2};
    }
    void press(Point at, uint32 clickCount = 1) {
        MouseEvent down(MouseEvent::kMouseDown, at, kLeftButton);
        down.clickCount = clickCount;
        content.handleMouse(down);
    }
    void moveTo(Point at) { content.handleMouse(MouseEvent(MouseEvent::kMouseMove, at, kLeftButton)); }
    void release(Point at) {
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, at));
        waitOutDoubleTap();  // and the host's answer
    }
    void setDisplayFormat(TimeFormat format) {
        client->getTransport()->getPrimaryMediaTime()->setFormat(format);
    }
    // What the strip draws: lines and texts inside it.
    std::vector<PlacedCall> drawnIn(GraphicsCall::Kind kind) {
        std::vector<PlacedCall> calls;
        const Rect r = strip();
        for (const PlacedCall& call : Quorix::Test::drawPlaced(content))
            if (call.kind == kind && r.pointInside(call.rect.getLeftTop()))
                calls.push_back(call);
        return calls;
    }
};

// The lines and texts the page draws inside the strip, placed in page coordinates.
struct StripLine {
    Point from, to;
    bool operator==(const StripLine&) const = default;
};

TEST_F(HostSongStripTest, ItsPlaceComesFromTheHostPagesForm) {
    show();
    HostPageParts parts;
    parts.lyrics = true;
    parts.songStrip = true;
    EXPECT_EQ(strip(), PageLayout::songStrip(kStripPage, parts));
    EXPECT_EQ(strip(), Rect(4, 176, 820, 230)) << "beside it the snapping's buttons";
    EXPECT_GE(strip().top, content.findControl("lyric lines").bottom) << "under the lyric lines";
    EXPECT_LE(strip().bottom, content.findControl("tab channels").top) << "above the mixer's bar";
    EXPECT_LE(strip().bottom, content.findControl("strip channel/ch1").top);
    EXPECT_GE(strip().getHeight(), 44) << "a touch target";
    // Without an arrangement (a plain tree) there is no strip, and it takes no room.
    PageContent plain{kStripPage, PageActions()};
    HostPageModel model = readHostPage(*client, nullptr);
    plain.showHostPage(model, nullptr);
    EXPECT_TRUE(plain.findControl("song strip").isEmpty());
    EXPECT_EQ(plain.getSongTimeLine(), nullptr);
}

// 50 pixels a second at the default zoom; the song starts under the strip's middle (x 412).
TEST_F(HostSongStripTest, TheRulerFollowsTheDisplayFormatWithExactTicksAndLabels) {
    struct Case {
        TimeFormat format;
        std::vector<std::pair<std::string, int32>> labels;  // text, left
        std::vector<StripLine> lines;
    };
    // Seconds: a tick every half second, longer every 5 seconds; bars: a bar every 100 pixels.
    std::vector<StripLine> seconds, bars;
    for (int32 i = 0; i <= 16; i++)
        seconds.push_back({{412 + 25 * i, i % 10 == 0 ? 194 : 196}, {412 + 25 * i, 200}});
    for (int32 i = 0; i <= 4; i++)
        bars.push_back({{412 + 100 * i, 192}, {412 + 100 * i, 200}});
    const Case cases[] = {
        {TimeFormats::kSeconds, {{"0", 412}, {"5", 662}}, seconds},  // "10" would reach past the strip
        {TimeFormats::kMusical, {{"1", 412}, {"2", 512}, {"3", 612}, {"4", 712}, {"5", 812}}, bars},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format == TimeFormats::kSeconds ? "seconds" : "bars and beats");
        setDisplayFormat(c.format);
        show();
        std::vector<std::pair<std::string, int32>> labels;
        for (const PlacedCall& text : drawnIn(GraphicsCall::kDrawString)) {
            labels.emplace_back(text.text, text.rect.left);
            EXPECT_EQ(text.color, content.getTheme().text);
        }
        EXPECT_EQ(labels, c.labels);
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        std::vector<StripLine> lines;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall& call = *port->getCall(i);
            if (call.kind != GraphicsCall::kDrawLine)
                continue;
            const Point from(call.from.x + call.origin.x, call.from.y + call.origin.y);
            const Point to(call.to.x + call.origin.x, call.to.y + call.origin.y);
            if (strip().pointInside(from))
                lines.push_back({from, to});
        }
        EXPECT_EQ(lines, c.lines);
    }
}

// Each gesture from the song's start at the default zoom; the host answers each locate.
TEST_F(HostSongStripTest, TapsAndDragsLocateWheelPinchAndDoubleTapZoom) {
    struct Case {
        const char* what;
        bool snapping;
        std::vector<int32> path;  // x from the middle: the press, the moves, the release
        uint32 clickCount;
        double located;  // seconds
        double zoom;
    };
    const Case cases[] = {
        {"a tap", false, {120, 120}, 1, 2.4, 0.02},
        {"a tap while snapping: the nearest bar", true, {120, 120}, 1, 2.0, 0.02},
        {"a tap past the middle of a bar while snapping", true, {160, 160}, 1, 4.0, 0.02},
        {"a wobble is a tap", true, {160, 162, 161}, 1, 4.0, 0.02},
        {"a drag settles on the nearest bar", false, {0, -50, -130, -130}, 1, 2.0, 0.02},
        {"a drag back past the song's start: 0", true, {0, 100, 300, 300}, 1, 0.0, 0.02},
        {"a double tap keeps the position", true, {120, 120}, 2, 0.0, 0.02},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        content.getSongSnapper()->setSnapEnabled(c.snapping);
        press(fromMiddle(c.path.front()), c.clickCount);
        for (size_t i = 1; i + 1 < c.path.size(); i++)
            moveTo(fromMiddle(c.path[i]));
        release(fromMiddle(c.path.back()));
        EXPECT_NEAR(position(), c.located, 1e-9);
        EXPECT_DOUBLE_EQ(zoom(), c.zoom);
        // Back to the start for the next case.
        content.getSongSnapper()->setSnapEnabled(false);
        press(fromMiddle(-int32(position() * 50)));
        release(fromMiddle(-int32(position() * 50)));
        ASSERT_NEAR(position(), 0.0, 1e-9);
    }

    struct Zoom {
        const char* what;
        std::function<bool()> gesture;
        double zoom;
    };
    const Zoom zooms[] = {
        {"the wheel up zooms in", [&] { return content.handleWheel(MouseWheelEvent(fromMiddle(40), 0, -1)); }, 0.013},
        {"the wheel down zooms out", [&] { return content.handleWheel(MouseWheelEvent(fromMiddle(40), 0, 1)); }, 0.034},
        {"a pinch spreading zooms in",
         [&] { return content.handlePinch(fromMiddle(0), 1.0, true) && content.handlePinch(fromMiddle(0), 2.0, false); },
         0.01},
        {"a double tap of the window", [&] { return content.handleDoubleTap(fromMiddle(-300)); }, 0.02},
        {"the wheel beside the strip", [&] { return !content.handleWheel(MouseWheelEvent(Point(5, 5), 0, -1)); }, 0.02},
        {"a pinch beside the strip", [&] { return !content.handlePinch(Point(5, 5), 2.0, true); }, 0.02},
    };
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(z.what);
        content.handleDoubleTap(fromMiddle(0));
        ASSERT_DOUBLE_EQ(zoom(), 0.02);
        EXPECT_TRUE(z.gesture());
        EXPECT_NEAR(zoom(), z.zoom, 1e-9);
        EXPECT_DOUBLE_EQ(position(), 0.0) << "zooming does not locate";
    }
    // A double tap on the strip (the second press of one) zooms to the default.
    content.handleWheel(MouseWheelEvent(fromMiddle(40), 0, -1));
    press(fromMiddle(10), 2);
    release(fromMiddle(10));
    EXPECT_DOUBLE_EQ(zoom(), 0.02);
}

// The window hands both presses of a double tap over as single presses, then the double tap
// itself: neither press locates, the zoom goes back to the default. A tap locates once the
// double-tap time has passed, at the time that was under the finger.
TEST_F(HostSongStripTest, ADoubleTapOfTheWindowOnlyZoomsAndATapLocatesAfterTheDoubleTapTime) {
    show();
    ASSERT_TRUE(content.handleWheel(MouseWheelEvent(fromMiddle(40), 0, -1)));
    ASSERT_NE(zoom(), 0.02);
    const auto tap = [&](Point at) {
        press(at);
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, at));
        show();
    };
    tap(fromMiddle(120));
    EXPECT_DOUBLE_EQ(position(), 0.0) << "the first press of a double tap may not locate";
    GetSignalHandler()->advanceTime(PageContent::kDoubleTapTime / 2);
    tap(fromMiddle(122));
    EXPECT_TRUE(content.handleDoubleTap(fromMiddle(122)));
    waitOutDoubleTap();
    EXPECT_DOUBLE_EQ(position(), 0.0) << "a double tap does not locate";
    EXPECT_DOUBLE_EQ(zoom(), 0.02);

    tap(fromMiddle(120));
    EXPECT_DOUBLE_EQ(position(), 0.0) << "not before the double-tap time is over";
    waitOutDoubleTap();
    EXPECT_NEAR(position(), 2.4, 1e-9);

    // Two taps further apart than the double-tap time are two locates, each from where the
    // song was.
    tap(fromMiddle(50));
    waitOutDoubleTap();
    EXPECT_NEAR(position(), 3.4, 1e-9);
    tap(fromMiddle(50));
    waitOutDoubleTap();
    EXPECT_NEAR(position(), 4.4, 1e-9);
}

// The scroll view of the page's tree that lies over the strip (null: none).
Borrowed<IScrollView> findStripScrollView(IView& view, const Rect& strip) {
    for (int32 i = 0; i < view.countChildren(); i++) {
        IView* child = view.getChild(i);
        const Point at = child->toRoot(Point());
        if (auto scroll = getScrollView(child);
            scroll && Rect(at.x, at.y, at.x + child->getSize().getWidth(), at.y + child->getSize().getHeight()) == strip)
            return scroll;
        if (auto found = findStripScrollView(*child, strip))
            return found;
    }
    return nullptr;
}

// The strip lies in a scroll view over its place: the song position under the scroll view's
// middle after a tap, a drag (the scroll view's, moving the position while it lasts) and a zoom.
TEST_F(HostSongStripTest, TheStripLiesInAScrollViewThatKeepsThePositionUnderTheMiddle) {
    show();
    Borrowed<IScrollView> scroll = findStripScrollView(content.getRoot(), strip());
    ASSERT_TRUE(scroll) << "no scroll view over the strip";
    ASSERT_NE(scroll->getClient(), nullptr);
    const auto underTheMiddle = [&] { return -int32(std::lround(position() / zoom())); };
    EXPECT_EQ(scroll->getScrollPosition(), Point(0, 0));
    EXPECT_EQ(scroll->getClient()->getSize().getHeight(), strip().getHeight());

    press(fromMiddle(200));
    release(fromMiddle(200));
    ASSERT_NEAR(position(), 4.0, 1e-9);
    EXPECT_EQ(scroll->getScrollPosition().x, underTheMiddle());

    press(fromMiddle(0));
    moveTo(fromMiddle(-100));
    EXPECT_TRUE(scroll->isUserScrolling());
    EXPECT_EQ(scroll->getScrollPosition().x, -300) << "the song moves with the finger";
    release(fromMiddle(-100));
    EXPECT_FALSE(scroll->isUserScrolling());
    EXPECT_NEAR(position(), 6.0, 1e-9);
    EXPECT_EQ(scroll->getScrollPosition().x, underTheMiddle());

    ASSERT_TRUE(content.handleWheel(MouseWheelEvent(fromMiddle(40), 0, -1)));
    EXPECT_NE(zoom(), 0.02);
    EXPECT_EQ(scroll->getScrollPosition().x, underTheMiddle());
    EXPECT_NEAR(position(), 6.0, 1e-9) << "zooming does not locate";
}

// The strip at the song position 4 s in bars and beats (TESSALY_UPDATE_GOLDEN=1 writes the image
// anew).
TEST_F(HostSongStripTest, TheStripMatchesItsGoldenImage) {
    PageMeterBitmaps meterBitmaps;
    setDisplayFormat(TimeFormats::kMusical);
    show();
    press(fromMiddle(200));
    release(fromMiddle(200));
    ASSERT_NEAR(position(), 4.0, 1e-9);
    const Rect r = strip();
    auto port = adopt(CreateCairoImagePort(r.getWidth(), r.getHeight(), 1));
    ASSERT_TRUE(port);
    port->addTransform(Transform::translation(-float(r.left), -float(r.top)));
    content.draw(*port, true);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/window/host_song_strip.png"));
}

// The file dialog of "Quantize File…": answers with the file given (none: the user cancels).
class QuantizeFileDialog : public Unknown, public IObjectFactory, public IFileSelector {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        return classID == kFileSelectorClass ? queryInterface(iid, object) : kClassNotRegistered;
    }
    void addFilter(const FileType& type) override { filters.push_back(Quorix::Test::toUTF8(type.extension)); }
    void setFileName(const String&) override {}
    void setFolder(const IUrl&) override {}
    bool run(int32 mode, const String&, IUnknown*, int32) override { return mode == kOpenFile && !chosen.empty(); }
    IUrl* getPath(int32 index) override {
        if (index != 0 || chosen.empty() || !path.fromPosixPath(chosen.c_str(), IUrl::kFile))
            return nullptr;
        return &path;
    }

    std::string chosen;
    std::vector<std::string> filters;
    Url path;
};

tresult QuantizeFileDialog::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    QUORIX_QUERY_INTERFACE(iid, object, IFileSelector)
    return Unknown::queryInterface(iid, object);
}

// The strip snaps with the arrangement's snapper, which the song bar's "snap" switches and
// whose base and switches the snap menu of "snap base" chooses; before, the strip had a
// snapper of its own that no control reached, so that a tap never snapped.
TEST_F(HostSongStripTest, TheSongBarSwitchesAndChoosesTheArrangementsSnapping) {
    show();
    TimeSnapper& snapper = client->getArrangement()->getSnapper();
    ASSERT_EQ(content.getSongSnapper(), &snapper);
    const auto tapControl = [&](const std::string& name) {
        const Rect r = content.findControl(name);
        ASSERT_FALSE(r.isEmpty()) << name;
        const Point middle(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle));
    };

    EXPECT_FALSE(snapper.isSnapEnabled());
    EXPECT_EQ(content.getControlText("snap", kViewTitle), "Snap");
    tapControl("snap");
    EXPECT_TRUE(snapper.isSnapEnabled());
    press(fromMiddle(120));
    release(fromMiddle(120));
    EXPECT_NEAR(position(), 2.0, 1e-9) << "a tap locates to the nearest bar";
    tapControl("snap");
    EXPECT_FALSE(snapper.isSnapEnabled());

    // Each row of the menu, the base or switch it sets, and that the menu has closed.
    struct Row {
        const char* control;
        std::function<bool()> done;
    };
    const Row rows[] = {
        {"snap menu 3", [&] { return snapper.getSnapBase() == TimeSnapper::kQuantize; }},
        {"snap menu 4", [&] { return snapper.getSnapBase() == TimeSnapper::kFrames; }},
        {"snap menu 1", [&] { return snapper.getSnapBase() == TimeSnapper::kAdaptive; }},
        {"snap menu 7", [&] { return snapper.findProvider(CString("relativeSnapper"))->enabled; }},
        {"snap menu 6", [&] { return !snapper.findProvider(CString("gridSnapper"))->enabled; }},
        {"snap menu 2", [&] { return snapper.getSnapBase() == TimeSnapper::kBar; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        EXPECT_FALSE(row.done());
        tapControl("snap base");
        ASSERT_TRUE(content.isSnapMenuShown());
        for (int32 i = 1; i <= 7; i++) {
            const Rect r = content.findControl("snap menu " + std::to_string(i));
            ASSERT_FALSE(r.isEmpty()) << i;
            EXPECT_EQ(r.intersected(content.getPageRect()), r) << i;
            EXPECT_GE(r.getHeight(), i == 5 ? 8 : 44) << i;
        }
        EXPECT_GE(content.findControl("quantize file").getHeight(), 44);
        tapControl(row.control);
        EXPECT_TRUE(row.done());
        EXPECT_FALSE(content.isSnapMenuShown());
        EXPECT_TRUE(content.findControl("snap menu 1").isEmpty());
    }
    // A tap beside the menu closes it and sets nothing.
    tapControl("snap base");
    ASSERT_TRUE(content.isSnapMenuShown());
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, Point(5, 600), kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, Point(5, 600)));
    EXPECT_FALSE(content.isSnapMenuShown());
    EXPECT_EQ(snapper.getSnapBase(), TimeSnapper::kBar);
}

// "Quantize File…" takes a "quantize" file's grid for the Quantize base; a file the grid
// refuses is not taken, and the alert tells why.
TEST_F(HostSongStripTest, AQuantizeFileIsChosenForTheQuantizeBase) {
    auto dialog = adopt(new QuantizeFileDialog);
    ASSERT_EQ(GetPlugInManager()->registerFactory(dialog->unknown()), kResultOk);
    GetAlertService()->reset();
    show();
    TimeSnapper& snapper = client->getArrangement()->getSnapper();
    const auto chooseFile = [&](const std::string& file) {
        dialog->chosen = file;
        content.openSnapMenu(true);
        const Rect r = content.findControl("quantize file");
        ASSERT_FALSE(r.isEmpty());
        const Point middle(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle));
        EXPECT_FALSE(content.isSnapMenuShown());
    };

    chooseFile("");  // cancelled
    EXPECT_EQ(snapper.getQuantizeGrid(), nullptr);
    EXPECT_EQ(dialog->filters, std::vector<std::string>{"quantize"});

    chooseFile(std::string(TESSALY_DATA_DIR) + "/window/swing_past_the_next_point.quantize");
    EXPECT_EQ(snapper.getQuantizeGrid(), nullptr);
    EXPECT_EQ(snapper.getSnapBase(), TimeSnapper::kBar);
    ASSERT_EQ(GetAlertService()->countShown(), 1);
    String shown;
    int32 type = -1;
    ASSERT_TRUE(GetAlertService()->getShown(shown, type, 0));
    EXPECT_NE(Quorix::Test::toUTF8(shown).find("swing"), std::string::npos) << Quorix::Test::toUTF8(shown);

    chooseFile(std::string(TESSALY_DATA_DIR) + "/views/timeline/groove.quantize");
    ASSERT_NE(snapper.getQuantizeGrid(), nullptr);
    EXPECT_EQ(snapper.getQuantizeGrid()->countPoints(), 4);
    EXPECT_EQ(snapper.getSnapBase(), TimeSnapper::kQuantize);
    EXPECT_EQ(GetAlertService()->countShown(), 1);
    GetAlertService()->reset();
    GetPlugInManager()->unregisterFactory(dialog->unknown());
}

// The song bar's buttons and the snap menu are touch targets inside the page at every size.
TEST_F(HostSongStripTest, TheSnappingControlsAreTouchTargetsAtEverySize) {
    for (const Rect page : {Rect(0, 0, 480, 800), Rect(0, 0, 1024, 640), Rect(0, 0, 1920, 1080), Rect(0, 0, 2560, 1440)}) {
        SCOPED_TRACE(page.getWidth());
        PageContent sized{page, PageActions()};
        settle();
        sized.showHostPage(readHostPage(*client, nullptr), client.get());
        const Rect strip = sized.findControl("song strip");
        ASSERT_FALSE(strip.isEmpty());
        EXPECT_GE(strip.getWidth(), page.getWidth() / 2);
        for (const char* name : {"snap", "snap base"}) {
            const Rect r = sized.findControl(name);
            EXPECT_GE(r.getWidth(), 44) << name;
            EXPECT_GE(r.getHeight(), 44) << name;
            EXPECT_EQ(r.intersected(page), r) << name;
            EXPECT_GE(r.left, strip.right) << name;
        }
        sized.openSnapMenu(true);
        const Rect menu = sized.findControl("snap menu");
        ASSERT_FALSE(menu.isEmpty());
        EXPECT_EQ(menu.intersected(page), menu);
        EXPECT_GE(sized.findControl("snap menu 2").getHeight(), 44);
    }
}

// The upright page, light, snapping on, its snap menu open over the strips
// (TESSALY_UPDATE_GOLDEN=1 writes the image anew).
TEST_F(HostSongStripTest, TheSnapMenuMatchesItsGoldenImage) {
    PageMeterBitmaps meterBitmaps;
    const Rect page{0, 0, 480, 800};
    PageContent upright{page, PageActions()};
    upright.setTheme(PageTheme::make(false));
    settle();
    HostPageModel model = readHostPage(*client, nullptr);
    model.title = "Evening Session";
    upright.showHostPage(model, client.get());
    client->getArrangement()->getSnapper().setSnapEnabled(true);
    upright.openSnapMenu(true);
    auto port = adopt(CreateCairoImagePort(page.getWidth(), page.getHeight(), 1));
    ASSERT_TRUE(port);
    upright.draw(*port, true);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/window/host_snap_menu_480x800_light.png"));
}

}  // namespace host_song_strip_test
