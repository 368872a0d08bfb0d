// The song strip: what it paints on the recording port (exact rectangles and colours) and
// through cairo against a golden image, and how drags, taps, double taps, the wheel and a pinch
// move the song position and the zoom.
#include "tessaly/views/timeline/songstrip.h"
#include "tessaly/views/timeline/timeruler.h"

#include "golden_image.h"
#include "music_time.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Fontconfig keeps its caches until the process ends: not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

using namespace Tessaly;
using namespace Quorix::Test;

namespace {

const Color kOutside(20, 20, 24);
const Color kBack(48, 52, 60);
const Color kLoop(40, 110, 220);
const Color kMarker(250, 200, 40);

// A 20-second song at 120 quarters per minute (a bar is 2 s, 200 pixels at 0.01 s a pixel),
// positioned at 4 s, with a loop from 2 to 6 s, in a strip 400 pixels wide.
struct StripFixture {
    AutoPtr<MediaTimeContext> context = newTimeContext();
    SongStripModel model;
    std::vector<double> located;
    SongStripView* strip = nullptr;
    AutoPtr<IView> view;

    StripFixture() {
        model.timeLine = adopt(new TimeLine(context.get(), 300.0, 0.01));
        model.snapper = adopt(new TimeSnapper);
        model.position = MediaTime(context.get(), TimeFormats::kSeconds, 4.0);
        model.endSeconds = 20.0;
        model.onLocate = [this](const MediaTime& t) { located.push_back(t.getSeconds()); };
        LoopState& loop = model.timeLine->getRuler().getLoop();
        loop.loopStart = 2.0;
        loop.loopEnd = 6.0;
        loop.loopActive = true;
        strip = new SongStripView(Rect(0, 0, 400, 60), model);
        view = strip->takeView();
        auto style = adopt(CreateVisualStyle(CString("SongStrip")));
        style->setColor(CString("backcolor"), kBack);
        style->setColor(CString("backcolor.out"), kOutside);
        style->setColor(CString("loopActive"), kLoop);
        style->setColor(CString("marker"), kMarker);
        strip->applyStyle(style.get());
        auto ruler = adopt(CreateVisualStyle(CString("Ruler")));
        ruler->setColor(CString("normal"), Color(150, 150, 160));
        ruler->setColor(CString("thick"), Color(220, 220, 230));
        ruler->setColor(CString("textthick"), Color(235, 235, 240));
        ruler->setColor(CString("textcolor"), Color(180, 180, 190));
        ruler->setFont(CString("thick"), Font{String(), 10.0f, Font::kNormal});
        ruler->setFont(CString("textfont"), Font{String(), 9.0f, Font::kNormal});
        ruler->setMetric(CString("textgap"), 2.f);
        ruler->setMetric(CString("lineheight2"), 10.f);
        strip->setRulerStyle(ruler.get());
    }

    double position() const { return model.position.getSeconds(); }
};

std::vector<GraphicsCall> callsOf(IRecordingPort& port, GraphicsCall::Kind kind) {
    std::vector<GraphicsCall> calls;
    for (int32 i = 0; i < port.countCalls(); i++)
        if (port.getCall(i)->kind == kind)
            calls.push_back(*port.getCall(i));
    return calls;
}

}  // namespace

TEST(SongStripPaint, TheSongBehindTheRulerTheLoopAndThePositionUnderTheMiddle) {
    StripFixture f;
    ASSERT_NE(f.view, nullptr);
    EXPECT_EQ(f.strip->getContentRect(), Rect(-200, 0, 1800, 60));
    auto port = adopt(CreateRecordingPort(1));
    f.strip->paint(*port, Rect(0, 0, 400, 60));
    const std::vector<GraphicsCall> fills = callsOf(*port, GraphicsCall::kFillRect);
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[0].rect, Rect(0, 0, 400, 60));
    EXPECT_EQ(fills[0].color, kOutside);
    EXPECT_EQ(fills[1].rect, Rect(200, 0, 600, 60));  // content coordinates from here on
    EXPECT_EQ(fills[1].origin, Point(-200, 0));
    EXPECT_EQ(fills[1].color, kBack);
    EXPECT_EQ(fills[2].rect, Rect(200, 24, 600, 30));  // the loop, 2 to 6 s, cut to the view
    EXPECT_EQ(fills[2].color, kLoop);
    EXPECT_EQ(fills[3].rect, Rect(399, 0, 401, 60));  // the position at 4 s: the middle
    EXPECT_EQ(fills[3].color, kMarker);
    // The ruler: a line every 0.1 s, the seconds 2 to 5 labelled.
    const std::vector<GraphicsCall> labels = callsOf(*port, GraphicsCall::kDrawString);
    std::vector<std::string> texts;
    for (const GraphicsCall& label : labels)
        texts.push_back(toUTF8(label.text));
    EXPECT_EQ(texts, (std::vector<std::string>{"2", "3", "4", "5"}));
    EXPECT_EQ(callsOf(*port, GraphicsCall::kDrawLine).size(), 40u);
}

TEST(SongStripPaint, OutsideTheSongOnlyTheOutsideColour) {
    StripFixture f;
    f.model.position = MediaTime(f.context.get(), TimeFormats::kSeconds, 0.0);
    auto port = adopt(CreateRecordingPort(1));
    f.strip->paint(*port, Rect(0, 0, 150, 60));  // the song starts at the middle (200)
    ASSERT_EQ(port->countCalls(), 1);
    EXPECT_EQ(port->getCall(0)->color, kOutside);
}

TEST(SongStripGolden, BarsAndBeatsWithTheLoopAndThePosition) {
    StripFixture f;
    f.model.timeLine->getRuler().setFormat(TimeFormats::kMusical);
    f.model.timeLine->setZoom(0.02);  // 100 pixels a bar, every bar labelled
    auto port = adopt(CreateCairoImagePort(400, 60, 1));
    ASSERT_NE(port, nullptr);
    f.strip->paint(*port, Rect(0, 0, 400, 60));
    EXPECT_TRUE(matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/views/timeline/song_strip.png"));
}

TEST(SongStripGestures, ADragScrollsAndSettlesSnapped) {
    struct Case {
        const char* what;
        int32 base;
        int32 dx;
        double during;
        double settled;
    };
    const Case cases[] = {
        {"to the bar", TimeSnapper::kBar, -60, 4.6, 4.0},
        {"left alone without a grid", TimeSnapper::kAdaptive, -60, 4.6, 4.6},
        {"before the start: 0", TimeSnapper::kBar, 1000, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        StripFixture f;
        f.model.snapper->setSnapBase(c.base);
        f.strip->beginScroll();
        f.strip->scrollBy(c.dx / 2);
        f.strip->scrollBy(c.dx);
        f.strip->scrollBy(c.dx);  // the same place again: nothing
        EXPECT_NEAR(f.position(), c.during, 1e-9) << c.what;
        EXPECT_EQ(f.located.size(), 2u) << c.what;
        f.strip->endScroll();
        EXPECT_NEAR(f.position(), c.settled, 1e-9) << c.what;
        EXPECT_FALSE(f.strip->isScrolling());
    }
}

TEST(SongStripGestures, ATapLocatesToTheBarWhileSnapping) {
    for (bool snapping : {true, false}) {
        StripFixture f;
        f.model.snapper->setSnapEnabled(snapping);
        f.strip->tap(Point(250, 40));  // 4.5 s
        EXPECT_DOUBLE_EQ(f.position(), snapping ? 4.0 : 4.5);
    }
}

TEST(SongStripGestures, ZoomByWheelPinchAndDoubleTap) {
    StripFixture f;
    TimeLine& timeLine = *f.model.timeLine;
    f.strip->wheel(1.f, 0, false);
    EXPECT_DOUBLE_EQ(timeLine.getZoom(), 0.01) << "without a modifier the wheel does not zoom";
    f.strip->wheel(1.f, kCommand, false);
    EXPECT_NEAR(timeLine.getZoom(), 0.01 * 0.65, 1e-9);
    timeLine.setZoom(0.01);
    f.strip->wheel(-1.f, kCommand, false);
    EXPECT_NEAR(timeLine.getZoom(), 0.01 * 1.7, 1e-9);
    f.strip->pinch(1.0, true);
    f.strip->pinch(2.0, false);
    EXPECT_NEAR(timeLine.getZoom(), 0.0085, 1e-9);
    f.strip->doubleTap();
    EXPECT_DOUBLE_EQ(timeLine.getZoom(), 0.02);
}

// Attached, the strip follows the time line and its ruler: their changes post one "updateAll",
// which redraws it whole; removed or gone, nothing reaches it any more.
TEST(SongStripUpdates, ChangesPostOneUpdateAllWhileAttached) {
    StripFixture f;
    ISignalHandler& signals = *GetSignalHandler();
    // What a step leaves pending (the parameters' own notices included).
    const auto added = [&](const std::function<void()>& step) {
        signals.flush();
        const int32 before = signals.countPending();
        step();
        return signals.countPending() - before;
    };
    double zoom = 0.02;
    const auto zoomIn = [&] { f.model.timeLine->setZoom(zoom += 0.01); };
    const int32 unobserved = added(zoomIn);
    EXPECT_FALSE(f.strip->isUpdatePending()) << "not attached: not observing";
    EXPECT_EQ(added([&] { f.model.timeLine->getRuler().setFormat(TimeFormats::kMusical); }), 0);

    auto root = adopt(CreateView(Rect(0, 0, 400, 60)));
    IView* view = f.view.get();
    auto own = adopt(CreateVisualStyle(CString("Strip")));
    own->setColor(CString("backcolor.out"), Color(1, 2, 3));
    view->setVisualStyle(own.get());
    ASSERT_TRUE(root->addChild(view));
    auto port = adopt(CreateRecordingPort(1));
    f.strip->paint(*port, Rect(0, 0, 10, 60));
    EXPECT_EQ(port->getCall(0)->color, Color(1, 2, 3)) << "the view's own style, applied when attached";

    signals.flush();
    root->redraw(*port);
    EXPECT_EQ(added([&] {
                  zoomIn();
                  f.model.timeLine->getRuler().setFormat(TimeFormats::kSeconds);
              }),
              unobserved + 1)
        << "one update for both changes";
    EXPECT_TRUE(f.strip->isUpdatePending());
    EXPECT_EQ(root->countInvalidRects(), 0) << "nothing drawn before the posted update";
    signals.flush();
    EXPECT_FALSE(f.strip->isUpdatePending());
    ASSERT_EQ(root->countInvalidRects(), 1);
    EXPECT_EQ(root->getInvalidRect(0), Rect(0, 0, 400, 60));

    // Removed with an update pending: the post is dropped, and changes no longer post.
    zoomIn();
    ASSERT_TRUE(f.strip->isUpdatePending());
    const int32 withUpdate = signals.countPending();
    view->retain();  // the parent gives up its reference
    ASSERT_TRUE(root->removeChild(view));
    view->release();
    EXPECT_FALSE(f.strip->isUpdatePending());
    EXPECT_EQ(signals.countPending(), withUpdate - 1);
    EXPECT_EQ(added(zoomIn), unobserved);

    // Gone with an update pending: the post goes with it.
    ASSERT_TRUE(root->addChild(view));
    zoomIn();
    ASSERT_TRUE(f.strip->isUpdatePending());
    const int32 pendingWithStrip = signals.countPending();
    f.strip = nullptr;
    f.view = nullptr;
    root = nullptr;
    EXPECT_EQ(signals.countPending(), pendingWithStrip - 1);
    EXPECT_EQ(added(zoomIn), unobserved);
}

TEST(SongStripPaint, TheStylesImagesMarkTheSongAndReplaceTheOutsideColour) {
    StripFixture f;
    f.model.endSeconds = 5.0;  // the song ends 100 pixels right of the position
    auto flag = adopt(CreateImage(8, 12));
    auto stop = adopt(CreateImage(6, 10));
    auto back = adopt(CreateImage(4, 2));
    auto style = adopt(CreateVisualStyle(CString("SongStrip")));
    style->setColor(CString("backcolor.out"), kOutside);
    style->setImage(CString("startMarker"), flag.get());
    style->setImage(CString("endMarker"), stop.get());
    style->setImage(CString("background"), back.get());
    f.strip->applyStyle(style.get());
    f.model.position = MediaTime(f.context.get(), TimeFormats::kSeconds, 1.0);  // the song starts at 100
    auto port = adopt(CreateRecordingPort(1));
    f.strip->paint(*port, Rect(0, 0, 400, 60));
    const std::vector<GraphicsCall> images = callsOf(*port, GraphicsCall::kDrawImage);
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0].source, Rect(0, 0, 4, 2));
    EXPECT_EQ(images[0].rect, Rect(0, 0, 400, 60)) << "stretched over the update";
    EXPECT_EQ(images[1].rect, Rect(0, 36, 8, 48)) << "from the start, in the middle of the area below the ruler";
    EXPECT_EQ(images[1].origin, Point(100, 0));
    EXPECT_EQ(images[2].rect, Rect(494, 37, 500, 47)) << "up to the end at 5 s";
    for (const GraphicsCall& fill : callsOf(*port, GraphicsCall::kFillRect))
        EXPECT_NE(fill.color, kOutside) << "the background image instead";

    // Without images: the outside colour, no image drawn.
    auto plain = adopt(CreateVisualStyle(CString("SongStrip")));
    f.strip->applyStyle(plain.get());
    auto again = adopt(CreateRecordingPort(1));
    f.strip->paint(*again, Rect(0, 0, 400, 60));
    EXPECT_TRUE(callsOf(*again, GraphicsCall::kDrawImage).empty());
}

namespace {

// A flag of w × h pixels: a pole on the given side and a cloth beside it in colour.
AutoPtr<IImage> flagImage(int32 w, int32 h, Color cloth, bool poleLeft) {
    auto image = adopt(CreateImage(w, h));
    for (int32 y = 0; y < h; y++)
        for (int32 x = 0; x < w; x++) {
            const bool pole = poleLeft ? x < 2 : x >= w - 2;
            const bool clothRow = y < h / 2;
            if (pole)
                image->setPixel(x, y, Color(235, 235, 240));
            else if (clothRow)
                image->setPixel(x, y, cloth);
        }
    return image;
}

}  // namespace

TEST(SongStripGolden, TheSongsBoundsMarkedOnABackgroundImage) {
    StripFixture f;
    f.model.endSeconds = 5.0;
    f.model.position = MediaTime(f.context.get(), TimeFormats::kSeconds, 2.5);
    f.model.timeLine->setZoom(0.02);  // the song from 75 to 325 pixels, the outside on both sides
    auto back = adopt(CreateImage(1, 2));
    back->setPixel(0, 0, Color(36, 40, 52));
    back->setPixel(0, 1, Color(12, 12, 16));
    auto style = adopt(CreateVisualStyle(CString("SongStrip")));
    style->setColor(CString("backcolor"), kBack);
    style->setColor(CString("loopActive"), kLoop);
    style->setColor(CString("marker"), kMarker);
    style->setImage(CString("background"), back.get());
    style->setImage(CString("startMarker"), flagImage(12, 24, Color(60, 200, 90), true).get());
    style->setImage(CString("endMarker"), flagImage(12, 24, Color(220, 70, 60), false).get());
    f.strip->applyStyle(style.get());
    auto port = adopt(CreateCairoImagePort(400, 60, 1));
    ASSERT_NE(port, nullptr);
    f.strip->paint(*port, Rect(0, 0, 400, 60));
    EXPECT_TRUE(matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/views/timeline/song_strip_bounds.png"));
}

// A scroll view's messages move the song position as its scrolling does: its x is minus the
// position's pixel (0.01 s a pixel); the same x again does nothing, the end of the gesture
// snaps (to the bar with the bar base, 2 s at 120 per minute), left of the song's start is 0
// unsnapped, and an end without a gesture does nothing.
TEST(SongStripGestures, AScrollViewsMessagesLocateAndTheEndSnaps) {
    struct Step {
        const char* id;
        double x;
    };
    struct Case {
        const char* what;
        int32 base;
        std::vector<Step> steps;
        std::vector<double> located;
    };
    const Case cases[] = {
        {"to the bar at the end", TimeSnapper::kBar,
         {{"onScrollBegin", 0}, {"onScrollUpdate", -460}, {"onScrollUpdate", -460}, {"onScrollUpdate", -470.9},
          {"onScrollEnd", 0}},
         {4.6, 4.7, 4.0}},
        {"left alone without a grid", TimeSnapper::kAdaptive,
         {{"onScrollBegin", 0}, {"onScrollUpdate", -460}, {"onScrollEnd", 0}},
         {4.6, 4.6}},
        {"before the start: 0, unsnapped", TimeSnapper::kBar,
         {{"onScrollBegin", 0}, {"onScrollUpdate", 150}, {"onScrollEnd", 0}},
         {0.0, 0.0}},
        {"an end without a begin", TimeSnapper::kBar, {{"onScrollUpdate", -460}, {"onScrollEnd", 0}}, {4.6}},
        {"an update without its y", TimeSnapper::kBar, {{"onScrollBegin", 0}, {"onScrollUpdate", 1e300}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StripFixture f;
        f.model.snapper->setSnapBase(c.base);
        for (const Step& step : c.steps) {
            if (std::string(step.id) == "onScrollUpdate" && step.x < 1e299)
                f.strip->notify(nullptr, Message(CString(step.id), Variant(step.x), Variant(int64(0))));
            else if (std::string(step.id) == "onScrollUpdate")
                f.strip->notify(nullptr, Message(CString(step.id), Variant(step.x)));
            else
                f.strip->notify(nullptr, Message(CString(step.id)));
        }
        ASSERT_EQ(f.located.size(), c.located.size());
        for (size_t i = 0; i < c.located.size(); i++)
            EXPECT_NEAR(f.located[i], c.located[i], 1e-9) << i;
        EXPECT_FALSE(f.strip->isScrolling() && c.steps.back().id == std::string("onScrollEnd"));
    }
}
