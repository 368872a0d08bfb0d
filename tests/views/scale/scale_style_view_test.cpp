// The scale style's tick lines on the recording port, and the scale view's wheel and drag.
#include "tessaly/views/scale/scalestyle.h"
#include "tessaly/views/scale/scaleview.h"
#include "tessaly/views/control/viewaccessor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Tessaly;

namespace {

// Ticks at fixed positions; the ones listed in zero are zero ticks.
struct FixedTicks : Unknown, IMeterScaleTicks {
    // Forwards the base interface's methods to Unknown, which FixedTicks otherwise inherits twice:
    // through its base class and through IMeterScaleTicks.
    QUORIX_UNKNOWN_FORWARD(Unknown)
    std::vector<double> positions;
    // With -1 no tick is a zero tick, since valid indexes start at 0.
    int32 zeroIndex = -1;
    int32 getTickCount(int32) override { return int32(positions.size()); }
    // Both outputs are optional, and an index out of range returns false with neither touched. The
    // label is appended to, so text already in the caller's string stays in front of the number.
    bool getTick(double* position, String* label, int32, int32 index) override {
        if (index < 0 || index >= getTickCount(0))
            return false;
        if (position)
            *position = positions[size_t(index)];
        if (label)
            label->appendIntValue(index);
        return true;
    }
    bool isZeroTick(int32, int32 index) override { return index == zeroIndex; }
};

// Answers for IMeterScaleTicks here and leaves the other ids to the base class.
tresult FixedTicks::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMeterScaleTicks)
    return Unknown::queryInterface(iid, object);
}

// Spreads the ticks from 0.0 to 1.0 with both ends included, so count ticks make count - 1 gaps:
// 16 ticks lie 1/15 apart. A single tick gets 0.0, which avoids dividing zero by zero, and a count
// of 0 gives an empty source.
AutoPtr<FixedTicks> evenTicks(int32 count) {
    auto ticks = adopt(new FixedTicks);
    for (int32 i = 0; i < count; i++)
        ticks->positions.push_back(count > 1 ? double(i) / (count - 1) : 0.0);
    return ticks;
}

// Copies the calls out of the port, in the order they were drawn.
std::vector<GraphicsCall> callsOf(IRecordingPort& port) {
    std::vector<GraphicsCall> calls;
    for (int32 i = 0; i < port.countCalls(); i++)
        calls.push_back(*port.getCall(i));
    return calls;
}

struct DensityCase {
    const char* name;
    int32 ticks;
    bool drawn;
};

// A rect 101 pixels wide puts the last tick at x = 100. 20 ticks then lie 100 / 19 = 5.3 pixels
// apart and are refused, while 16 lie 100 / 15 = 6.7 apart and are drawn.
TEST(ScaleStyle, TicksCloserThanSixPixelsAreNotDrawnAtAll) {
    const DensityCase cases[] = {{"20 ticks over 100 pixels", 20, false}, {"16 ticks over 100 pixels", 16, true},
                                 {"no ticks", 0, false}};
    for (const DensityCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScaleStyle st;
        // The temporary AutoPtr is gone after this statement, so the drawing below depends on the
        // style holding a reference of its own.
        st.setTickSource(evenTicks(c.ticks).get());
        auto port = adopt(CreateRecordingPort(1));
        EXPECT_EQ(st.drawTicks(*port, {0, 0, 101, 10}, StyleFlags(ScaleStyle::kHorizontalTicks), 2, 1.0f), c.drawn);
        // A refusal must leave the port empty: a scale that is too dense is dropped whole, not
        // thinned out.
        EXPECT_EQ(port->countCalls() > 0, c.drawn);
    }
}

// The expected xs are in drawing order, which runs from the highest index down; hence 56 comes
// before 50.
struct SpacingCase {
    const char* name;
    double second;  // position of the second tick; the first is at 0.5
    std::vector<int32> xs;
};

TEST(ScaleStyle, OfTwoCloseTicksTheHigherIndexIsDrawn) {
    // 101 pixels: x = position * 100.
    const SpacingCase cases[] = {{"5 pixels apart", 0.55, {55}}, {"6 pixels apart", 0.56, {56, 50}}};
    for (const SpacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto ticks = adopt(new FixedTicks);
        ticks->positions = {0.5, c.second};
        ScaleStyle st;
        st.setTickSource(ticks.get());
        auto port = adopt(CreateRecordingPort(1));
        // The call still has to succeed with ticks 5 pixels apart. Two ticks that meet cost only
        // the lower one, whereas a scale that is too dense throughout returns false.
        ASSERT_TRUE(st.drawTicks(*port, {0, 0, 101, 10}, StyleFlags(ScaleStyle::kHorizontalTicks), 2, 1.0f));
        std::vector<int32> xs;
        for (const GraphicsCall& call : callsOf(*port)) {
            // Each line crosses the whole height of the rect.
            EXPECT_EQ(call.from.y, 0);
            EXPECT_EQ(call.to.y, 10);
            xs.push_back(call.from.x);
        }
        EXPECT_EQ(xs, c.xs);
    }
}

TEST(ScaleStyle, ANegativePositionFactorMirrorsTheScale) {
    auto ticks = adopt(new FixedTicks);
    ticks->positions = {0.25};
    ScaleStyle st;
    st.setTickSource(ticks.get());
    // The position is turned round within the scale: 0.25 becomes 0.75, which is x = 75 instead of
    // 25.
    st.positionFactor = -1.0;
    auto port = adopt(CreateRecordingPort(1));
    st.drawTicks(*port, {0, 0, 101, 10}, StyleFlags(ScaleStyle::kHorizontalTicks), 2, 1.0f);
    ASSERT_EQ(port->countCalls(), 1);
    EXPECT_EQ(port->getCall(0)->from.x, 75);
}

// The last tick is drawn first, at the top: position 1.0 gives y = 0 and position 0.0 gives y =
// 100. The zero tick is the middle one, so it is the second call, at y = 50.
TEST(ScaleStyle, VerticalTicksRunUpAndTheZeroTickTakesItsImageOrColour) {
    auto ticks = adopt(new FixedTicks);
    ticks->positions = {0.0, 0.5, 1.0};
    ticks->zeroIndex = 1;
    ScaleStyle st;
    st.setTickSource(ticks.get());
    st.tickColor = Color(1, 2, 3);
    st.hiliteTickColor = Color(200, 0, 0);
    const Rect rect{10, 0, 30, 101};  // y = (1 - p) * 100

    auto lines = adopt(CreateRecordingPort(1));
    st.drawTicks(*lines, rect, StyleFlags(ScaleStyle::kVerticalTicks), 2, 2.0f);
    std::vector<GraphicsCall> calls = callsOf(*lines);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].from, Point(10, 0));
    EXPECT_EQ(calls[0].to, Point(30, 0));
    EXPECT_EQ(calls[1].from.y, 50);
    // The zero tick differs from the others in colour only; the pen width is the last argument of
    // drawTicks.
    EXPECT_EQ(calls[1].pen, (Pen{Color(200, 0, 0), 2.0f}));
    EXPECT_EQ(calls[2].from.y, 100);
    EXPECT_EQ(calls[2].pen.color, Color(1, 2, 3));

    // Once an image is set it replaces the zero tick's line, while the other two ticks still make
    // one call each.
    st.hiliteTickImage = adopt(CreateImage(6, 9));
    auto images = adopt(CreateRecordingPort(1));
    st.drawTicks(*images, rect, StyleFlags(ScaleStyle::kVerticalTicks), 2, 1.0f);
    calls = callsOf(*images);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].kind, GraphicsCall::kDrawImage);
    // The image starts at the rect's left edge and is centred on the tick: 9 pixels high, half of
    // that is 4 in whole pixels, so the top is 50 - 4 = 46 and the bottom 55.
    EXPECT_EQ(calls[1].rect, Rect(10, 46, 16, 55));
}

// The style sets neither highlight colour, so each has to fall back to the normal colour loaded
// just before it. This ties load to an order: the tick and text colours must be read ahead of
// their highlights.
TEST(ScaleStyle, LoadReadsTheStyleWithDefaultsFromWhatWasReadBefore) {
    auto style = adopt(CreateVisualStyle(CString("Scale")));
    style->setColor(CString("scale.tickcolor"), Color(10, 20, 30));
    style->setColor(CString("scale.textcolor"), Color(40, 50, 60));
    style->setMetric(CString("scale.textvoffset"), 3.7f);
    style->setMetric(CString("scalepadding.bottom"), 2);
    style->setMetric(CString("scale.reducedtext"), 1);
    ScaleStyle st;
    st.load(style.get());
    EXPECT_EQ(st.hiliteTickColor, Color(10, 20, 30));
    EXPECT_EQ(st.hiliteTextColor, Color(40, 50, 60));
    // The metric 3.7 is cut to whole pixels, not rounded to 4.
    EXPECT_EQ(st.textVOffset, 3);
    EXPECT_EQ(st.padding.bottom, 2);
    EXPECT_TRUE(st.reducedText);
    EXPECT_EQ(st.hiliteTickImage.get(), nullptr);
}

//------------------------------------------------------------------------------------------
// Scale view
//------------------------------------------------------------------------------------------

struct ScaleViewFixture : ::testing::Test {
    AutoPtr<Scale> scale = adopt(new Scale(100));
    // Never deleted here: after takeView the fixture holds the view, and tests reach the control
    // through this raw pointer while the view lives.
    ScaleView* control = nullptr;
    AutoPtr<IView> view;

    void SetUp() override {
        scale->setOrientation(Scale::kHorizontal);
        scale->setViewSize(100);
        control = new ScaleView(scale.get(), Rect(0, 0, 100, 20));
        view = control->takeView();
        ASSERT_TRUE(view);
    }
    // The direction goes in through eventType after construction. On a scale that is not reversed,
    // 0 and 2 raise the offset and 1 and 3 lower it. The result tells whether the view handled the
    // event.
    bool wheel(uint32 direction, uint32 keys, Point where = Point(50, 10)) {
        MouseWheelEvent event(where, 0, 1, keys);
        event.eventType = direction;
        return view->sendEvent(event);
    }
};

struct WheelCase {
    const char* name;
    double zoomFactor;
    bool reversed;
    uint32 direction;
    // The row with 4 units per pixel needs a view of 10 pixels: the scale is only 100 / 4 = 25
    // pixels long, so a view of 100 would leave nothing to scroll.
    int32 viewSize;
    int32 before;
    int32 expected;
};

// The step is one unit in pixels, rounded: 1 / 0.3 = 3.3 gives 3, 1 / 0.6 = 1.7 gives 2, and 1 / 4
// = 0.25 is raised to 1 so that a notch always moves something.
TEST_F(ScaleViewFixture, AWheelNotchScrollsByOneUnitInPixelsAtLeastOne) {
    const WheelCase cases[] = {
        {"0.3 units per pixel: 3 pixels", 0.3, false, 1, 100, -100, -103},
        {"0.3, the other direction", 0.3, false, 0, 100, -100, -97},
        {"0.6 units per pixel: 2 pixels", 0.6, false, 2, 100, -50, -48},
        {"4 units per pixel: at least 1 pixel", 4.0, false, 3, 10, -10, -11},
        {"reversed scrolls the other way", 0.3, true, 1, 100, 100, 103},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share the fixture's scale, so each sets every property. The offset comes last
        // because its bounds follow from the direction, the view size and the zoom.
        scale->setReversed(c.reversed);
        scale->setUnlimitedZoom(true);
        scale->setViewSize(c.viewSize);
        scale->setZoomFactor(c.zoomFactor);
        scale->setOffset(c.before);
        // Stops a row whose start offset was bound to another value, which would make the expected
        // result meaningless.
        ASSERT_EQ(scale->getOffset(), c.before);
        EXPECT_TRUE(wheel(c.direction, 0));
        EXPECT_EQ(scale->getOffset(), c.expected);
    }
}

struct WheelZoomCase {
    const char* name;
    float before;
    uint32 direction;
    uint32 keys;
    // A higher normalized zoom means a shorter scale: 1.0 fits the 100 units into the view, 0.5
    // makes them 200 pixels. 0.6 gives 100 / 0.6 = 167 pixels and so reads back as 0.599.
    float after;
};

TEST_F(ScaleViewFixture, TheCommandKeyAloneZoomsByATenth) {
    const WheelZoomCase cases[] = {
        {"in", 0.5f, 1, kCommand, 0.6f},
        {"out", 0.5f, 0, kCommand, 0.4f},
        {"clamped at 1", 0.95f, 1, kCommand, 1.0f},
        {"with shift it scrolls", 0.5f, 1, kCommand | kShift, 0.5f},
    };
    for (const WheelZoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        scale->setNormalizedZoom(c.before);
        EXPECT_TRUE(wheel(c.direction, c.keys));
        // The normalized zoom is read back through the whole length in pixels, rounded.
        EXPECT_NEAR(scale->getNormalizedZoom(), c.after, 0.005);
    }
}

// The handler is driven by hand through begin, trigger and finish. Movement counts from the press
// at (40, 10): along the scale it scrolls, across it zooms.
TEST_F(ScaleViewFixture, ADragAcrossZoomsAndADragAlongScrolls) {
    scale->setNormalizedZoom(0.5f);  // 200 pixels
    scale->setOffset(-50);
    AutoPtr<IMouseHandler> handler = adopt(control->createMouseHandler(MouseEvent()));
    ASSERT_TRUE(handler);
    handler->begin(MouseEvent(MouseEvent::kMouseDown, Point(40, 10), kLeftButton));
    // 10 pixels to the left take the offset from -50 to -60; y is unchanged, so the zoom has to
    // stay as it was.
    handler->trigger(MouseEvent(MouseEvent::kMouseMove, Point(30, 10), kLeftButton), 0);
    EXPECT_EQ(scale->getOffset(), -60);
    EXPECT_FLOAT_EQ(scale->getNormalizedZoom(), 0.5f);
    // Back at the x of the press and 300 pixels above it, which takes the zoom up to its limit of
    // 1.0.
    handler->trigger(MouseEvent(MouseEvent::kMouseMove, Point(40, -290), kLeftButton), 0);
    EXPECT_FLOAT_EQ(scale->getNormalizedZoom(), 1.0f);
    handler->finish(MouseEvent(MouseEvent::kMouseUp, Point(40, -290)), false);
    // The end of the drag must also end the edit on the zoom parameter, or it would stay marked as
    // being edited.
    EXPECT_FALSE(scale->getZoomParam()->isFlag(ParamFlags::kEditing));
}

// A touchpad's continuous amount scrolls by its whole pixels in the event's direction, whatever
// the zoom and the sign the amount carries.
TEST_F(ScaleViewFixture, AContinuousAmountScrollsByItsWholePixels) {
    const struct {
        const char* name;
        uint32 direction;
        float delta;
        int32 expected;
    } cases[] = {
        {"down by 2.7", MouseWheelEvent::kWheelDown, 2.7f, -102},
        {"a negative amount counts by its size", MouseWheelEvent::kWheelRight, -2.7f, -102},
        {"up", MouseWheelEvent::kWheelUp, 5.2f, -95},
        {"left", MouseWheelEvent::kWheelLeft, 1.0f, -99},
        {"less than a pixel stays", MouseWheelEvent::kWheelDown, 0.6f, -100},
    };
    scale->setUnlimitedZoom(true);
    scale->setZoomFactor(0.3);  // a notch would be 3 pixels
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // At 0.3 units per pixel the scale is 333 pixels long, so -100 is well inside the range
        // and no row runs into a bound.
        scale->setOffset(-100);
        MouseWheelEvent event(Point(50, 10), 0, 1, 0, MouseWheelEvent::kContinuous);
        event.eventType = c.direction;
        event.delta = c.delta;
        // The event counts as handled even when less than a pixel leaves the offset alone.
        EXPECT_TRUE(view->sendEvent(event));
        EXPECT_EQ(scale->getOffset(), c.expected);
    }
}

// The help viewer's lines as {gesture, text}.
std::vector<std::pair<int32, std::string>> helpLines(IHelpInfo* info) {
    std::vector<std::pair<int32, std::string>> lines;
    // A null info gives an empty list, so a missing help text fails the comparison instead of
    // crashing the test.
    for (int32 i = 0; info && i < info->countLines(); i++) {
        int32 gesture = 0;
        String text;
        info->getLine(i, gesture, text);
        lines.push_back({gesture, MutableCString(text, Encoding::kUTF8).text()});
    }
    return lines;
}

// Help mode as the test sets it; off with nothing shown afterwards.
struct HelpMode {
    // The viewer is shared by all tests, so its count has to start from zero. The reset comes
    // first because it also switches help mode off.
    explicit HelpMode(bool on) {
        GetHelpInfoViewer()->reset();
        GetHelpInfoViewer()->setHelpModeActive(on);
    }
    ~HelpMode() { GetHelpInfoViewer()->reset(); }
};

TEST_F(ScaleViewFixture, InHelpModeThePointerShowsTheGesturesAndLeavingClearsThem) {
    HelpMode help(true);
    IHelpInfoViewer* viewer = GetHelpInfoViewer();
    const std::vector<std::pair<int32, std::string>> expected{
        {0x20008, "Move, Zoom"}, {0x100000, "Move"}, {0x100010, "Zoom"}};
    MouseEvent enter(MouseEvent::kMouseEnter, Point(5, 5));
    EXPECT_TRUE(view->sendEvent(enter));
    EXPECT_EQ(helpLines(viewer->getLastHelpInfo()), expected);
    MouseEvent move(MouseEvent::kMouseMove, Point(6, 5));
    EXPECT_TRUE(view->sendEvent(move));
    // Enter and move each hand the help over, so the count rises with every event although the
    // text is the same.
    EXPECT_EQ(viewer->countShown(), 2);
    EXPECT_EQ(helpLines(viewer->getLastHelpInfo()), expected);
    MouseEvent leave(MouseEvent::kMouseLeave, Point(200, 5));
    EXPECT_TRUE(view->sendEvent(leave));
    // Clearing counts as a further showing, one without an info.
    EXPECT_EQ(viewer->countShown(), 3);
    EXPECT_EQ(viewer->getLastHelpInfo(), nullptr);  // cleared
}

// The events are still handled; only the help viewer is left out.
TEST_F(ScaleViewFixture, OutsideHelpModeNothingReachesTheHelpViewer) {
    HelpMode help(false);
    for (uint32 type : {MouseEvent::kMouseEnter, MouseEvent::kMouseMove, MouseEvent::kMouseLeave}) {
        MouseEvent event(type, Point(5, 5));
        EXPECT_TRUE(view->sendEvent(event));
    }
    EXPECT_EQ(GetHelpInfoViewer()->countShown(), 0);
}

// Passing false drops the combined "Move, Zoom" line, and the two others keep their order.
TEST_F(ScaleViewFixture, WithoutTheDragOnlyMoveAndZoomAreTold) {
    AutoPtr<IHelpInfoBuilder> builder = createHelpInfoBuilder();
    ASSERT_TRUE(builder);
    EXPECT_TRUE(control->getHelp(*builder, false));
    auto info = queryInterfacePtr<IHelpInfo>(builder.get());
    const std::vector<std::pair<int32, std::string>> expected{{0x100000, "Move"}, {0x100010, "Zoom"}};
    EXPECT_EQ(helpLines(info.get()), expected);
}

// Without a scale there is nothing to drag or scroll: no handler is made, and the wheel event is
// reported as not handled.
TEST(ScaleView, AViewWithoutAScaleLeavesTheWheelAlone) {
    auto* control = new ScaleView;
    AutoPtr<IView> view = control->takeView();
    EXPECT_EQ(control->createMouseHandler(MouseEvent()), nullptr);
    MouseWheelEvent event(Point(1, 1), 0, 1);
    EXPECT_FALSE(view->sendEvent(event));
}

TEST_F(ScaleViewFixture, AScaleChangeInvalidatesTheView) {
    auto root = adopt(CreateView(Rect(0, 0, 200, 50)));
    root->addChild(view.get());
    // Redrawing first clears what adding the child marked as invalid, so the one rectangle counted
    // below comes from the zoom change.
    root->redraw(*adopt(CreateRecordingPort(1)));
    scale->setNormalizedZoom(0.25f);
    EXPECT_EQ(root->countInvalidRects(), 1);
    EXPECT_EQ(root->getInvalidRect(0), Rect(0, 0, 100, 20));
}

}  // namespace
