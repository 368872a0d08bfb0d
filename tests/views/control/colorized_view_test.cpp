// The colourised view: what it paints for each state, radius, clip and style, the manipulator
// shared per visual style, and which notifications fetch the colours again.
#include "tessaly/views/control/colorizedview.h"

#include "quorix/params/objectparams.h"
#include "quorix/params/parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace Quorix;

namespace Tessaly {
namespace {

// The three colours differ clearly, so a call painted from the wrong source fails the comparison.
const Color kChannelColor(200, 40, 40);
const Color kForeColor(10, 20, 30);
const Color kBackColor(240, 230, 220);

// A view tree with a styled root and one colourised view of 40 × 30 at (10, 10).
class ColorizedViewTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the style and the root already exist.
    // Views added to the root later take the style from it.
    ColorizedViewTest() {
        style->setColor("forecolor", kForeColor);
        style->setColor("backcolor", kBackColor);
        style->setColor("userReferenceColor", Color(90, 120, 160));
        style->setMetric("saturationWeight", 0.25f);
        root->setVisualStyle(style.get());
        colorParam->setColor(kChannelColor, false);
        GetSignalHandler()->flush();  // the announcement of the colour set here
    }
    // The body of a destructor runs before the members are destroyed, so signals still queued are
    // delivered while the parameters and the views exist.
    ~ColorizedViewTest() override { GetSignalHandler()->flush(); }

    // Members are destroyed in reverse order, so the style, declared first, is released after the
    // root and the parameters.
    AutoPtr<IVisualStyle> style = adopt(CreateVisualStyle("ChannelColor"));
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 100, 100)));
    AutoPtr<ColorParam> colorParam = adopt(new ColorParam("color"));
    AutoPtr<IntParam> intState = adopt(new IntParam(0, 1, "selected"));
    // Ranges up to 2 so that 1.5 fits and can show how the view cuts it.
    AutoPtr<FloatParam> floatState = adopt(new FloatParam(0, 2, "selected"));

    // Builds a control at (10, 10) and hands its view to the root. The local reference ends with
    // this method, so the tree is what keeps the view alive. Use the returned pointer only while
    // the view is attached, or share the view before removing it.
    ColorizedView* attach(IParameter* state) {
        auto* control = new ColorizedView(state, colorParam.get(), Rect(10, 10, 50, 40));
        AutoPtr<IView> view = control->takeView();
        root->addChild(view.get());
        return control;
    }

    // The manipulated colour as a fresh manipulator of the same style gives it.
    Color expected(bool selected) {
        // A separate manipulator keeps the expectation independent of the shared one and its
        // caches. It reads the style at the time of the call, so entries changed by a test are
        // included.
        ColorManipulator manipulator(style.get());
        Color color = kChannelColor;
        manipulator.apply(color, selected);
        return color;
    }

    // Sends an update event to the view and returns what it painted. The update rectangle is in
    // the view's own coordinates: the whole view is {0, 0, 40, 30}, although it sits at (10, 10)
    // in the root.
    std::vector<GraphicsCall> draw(ColorizedView* control, const Rect& updateRect) {
        auto port = adopt(CreateRecordingPort(1));
        Rect area = updateRect;
        UpdateEvent update(port.get(), &area);
        control->getView()->sendEvent(update);
        // The calls are copied because the port that owns them is released when this method
        // returns.
        std::vector<GraphicsCall> calls;
        for (int32 i = 0; i < port->countCalls(); i++)
            calls.push_back(*port->getCall(i));
        return calls;
    }
};

// Names where an expected colour comes from: the first two are the channel colour manipulated for
// that look, the last two are the style's colours used directly. The table holds these names
// because the manipulated colours can be computed only once the fixture's style is set up.
enum Paint { kSelected, kNormal, kFore, kBack };

// One expected drawing call. The radius is compared with both rx and ry, and the pen width matters
// for outlines alone; fills carry a 0 that is not checked.
struct ExpectedCall {
    GraphicsCall::Kind kind;
    Rect rect;
    int32 radius;
    Paint paint;
    float penWidth;
};

// One setup of state and style with the calls it must lead to. A colorize of 1 paints the
// manipulated channel colour, 0 the style's fore or back colour.
struct ColorizedCase {
    const char* name;
    std::optional<Variant> state;  // none: no state source
    float radius;
    Rect clip;
    float colorize;
    Rect update;
    std::vector<ExpectedCall> calls;
};

// A plain fill of the update area is enough while it stays clear of the rounded corners; otherwise
// the whole shape is outlined and filled. With radius 4 in a 40 × 30 view, an update ending at x =
// 35 is clear, but one ending at 36 = 40 - 4 counts as touching. The clip moves each edge
// outwards: {1, 2, 3, 4} turns {0, 0, 40, 30} into {-1, -2, 43, 34}. Radius 4.6 draws as 4 but is
// tested as 5, so an update starting at 4 already touches the zone.
TEST_F(ColorizedViewTest, PaintsTheColourOfItsStateInTheShapeOfItsStyle) {
    const ColorizedCase cases[] = {
        {"selected by an integer",
         Variant(int32(1)),
         0,
         {},
         1,
         {2, 3, 12, 13},
         {{GraphicsCall::kFillRect, {2, 3, 12, 13}, 0, kSelected, 0}}},
        {"not selected",
         Variant(int32(0)),
         0,
         {},
         1,
         {0, 0, 40, 30},
         {{GraphicsCall::kFillRect, {0, 0, 40, 30}, 0, kNormal, 0}}},
        {"no state source",
         std::nullopt,
         0,
         {},
         1,
         {0, 0, 40, 30},
         {{GraphicsCall::kFillRect, {0, 0, 40, 30}, 0, kSelected, 0}}},
        {"0.4 is cut to 0",
         Variant(0.4),
         0,
         {},
         1,
         {0, 0, 5, 5},
         {{GraphicsCall::kFillRect, {0, 0, 5, 5}, 0, kNormal, 0}}},
        {"1.5 is cut to 1",
         Variant(1.5),
         0,
         {},
         1,
         {0, 0, 5, 5},
         {{GraphicsCall::kFillRect, {0, 0, 5, 5}, 0, kSelected, 0}}},
        {"update area clear of the corners",
         Variant(int32(1)),
         4,
         {},
         1,
         {4, 4, 35, 25},
         {{GraphicsCall::kFillRect, {4, 4, 35, 25}, 0, kSelected, 0}}},
        {"update area reaching a corner zone",
         Variant(int32(1)),
         4,
         {},
         1,
         {4, 4, 36, 25},
         {{GraphicsCall::kDrawRoundRect, {0, 0, 40, 30}, 4, kSelected, 1},
          {GraphicsCall::kFillRoundRect, {0, 0, 40, 30}, 4, kSelected, 0}}},
        {"clip widens the shape, radius rounds for the zone only",
         Variant(int32(0)),
         4.6f,
         {1, 2, 3, 4},
         1,
         {4, 4, 20, 20},
         {{GraphicsCall::kDrawRoundRect, {-1, -2, 43, 34}, 4, kNormal, 1},
          {GraphicsCall::kFillRoundRect, {-1, -2, 43, 34}, 4, kNormal, 0}}},
        {"style colours, selected",
         Variant(int32(1)),
         0,
         {},
         0,
         {1, 1, 9, 9},
         {{GraphicsCall::kFillRect, {1, 1, 9, 9}, 0, kFore, 0}}},
        {"style colours, rounded",
         Variant(int32(0)),
         3,
         {},
         0,
         {0, 0, 40, 30},
         {{GraphicsCall::kDrawRoundRect, {0, 0, 40, 30}, 3, kBack, 2.5f},
          {GraphicsCall::kFillRoundRect, {0, 0, 40, 30}, 3, kBack, 0}}},
    };
    // Set for all cases, yet the outlines in a manipulated colour still expect a width of 1: the
    // style's stroke width applies just to the style's own colours.
    style->setMetric("strokewidth", 2.5f);
    for (const ColorizedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes all of these metrics, so nothing is left over from the one before. They
        // are set before the view is attached, so the new view meets them whichever moment it
        // reads them.
        style->setMetric("radius", c.radius);
        style->setMetric("clip.left", float(c.clip.left));
        style->setMetric("clip.top", float(c.clip.top));
        style->setMetric("clip.right", float(c.clip.right));
        style->setMetric("clip.bottom", float(c.clip.bottom));
        style->setMetric("colorize", c.colorize);
        IParameter* state = nullptr;
        if (c.state) {
            // A fractional state goes through the float parameter so that 0.4 and 1.5 reach the
            // view whole and the cutting seen is the view's own.
            if (c.state->isFloat()) {
                floatState->setValue(*c.state, false);
                state = floatState.get();
            } else {
                intState->setValue(*c.state, false);
                state = intState.get();
            }
        }
        ColorizedView* control = attach(state);
        std::vector<GraphicsCall> calls = draw(control, c.update);
        // Has to stop the test on a mismatch, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(calls.size(), c.calls.size());
        for (size_t i = 0; i < calls.size(); i++) {
            const ExpectedCall& e = c.calls[i];
            const Color color = e.paint == kSelected ? expected(true)
                                : e.paint == kNormal ? expected(false)
                                : e.paint == kFore   ? kForeColor
                                                     : kBackColor;
            EXPECT_EQ(calls[i].kind, e.kind);
            EXPECT_EQ(calls[i].rect, e.rect);
            EXPECT_EQ(calls[i].rx, e.radius);
            EXPECT_EQ(calls[i].ry, e.radius);
            // An outline records its colour in the pen, a fill in the call itself.
            if (e.kind == GraphicsCall::kDrawRoundRect) {
                EXPECT_EQ(calls[i].pen.color, color);
                EXPECT_EQ(calls[i].pen.width, e.penWidth);
            } else {
                EXPECT_EQ(calls[i].color, color);
            }
        }
        // Takes the view out so that the next case attaches a new one under its own metrics.
        root->removeChild(control->getView());
    }
}

TEST_F(ColorizedViewTest, TheManipulatedColoursDifferFromTheInputAndBetweenTheLooks) {
    ColorizedView* control = attach(nullptr);
    // The colours are fetched while drawing, so the view has to draw once before getColor is
    // asked.
    draw(control, {0, 0, 40, 30});
    EXPECT_NE(control->getColor(true), kChannelColor);
    EXPECT_NE(control->getColor(true), control->getColor(false));
    EXPECT_EQ(control->getColor(true), expected(true));
}

// The mask is in the style when the view is attached and gone before it draws. With the test's own
// reference dropped too, the image can be painted only if the view kept a reference.
TEST_F(ColorizedViewTest, TheMaskIsStretchedOverTheShape) {
    auto mask = adopt(CreateImage(2, 3));
    style->setImage("mask", mask.get());
    style->setMetric("radius", 2);
    style->setMetric("clip.right", 5);
    ColorizedView* control = attach(nullptr);
    style->setImage("mask", nullptr);  // the style lets go of it; the view still has it
    mask = nullptr;
    std::vector<GraphicsCall> calls = draw(control, {0, 0, 40, 30});
    ASSERT_EQ(calls.size(), 3u);
    // The mask comes last, on top of the outline and the fill. Its full 2 × 3 pixels are stretched
    // over the shape including the clip, so the width is 40 + 5 = 45.
    EXPECT_EQ(calls[2].kind, GraphicsCall::kDrawImage);
    EXPECT_EQ(calls[2].source, Rect(0, 0, 2, 3));
    EXPECT_EQ(calls[2].rect, Rect(0, 0, 45, 30));
}

TEST_F(ColorizedViewTest, TheDrawingInterfaceTranslatesOnlyForAnOffset) {
    ColorizedView* control = attach(nullptr);
    // The cast names the base through which the control is asked for its drawing interface.
    auto drawing = queryInterfacePtr<IColorizedDrawing>(
        control->getView() ? static_cast<IViewDelegate*>(control) : nullptr);
    ASSERT_TRUE(drawing);
    EXPECT_TRUE(drawing->canDraw());
    auto port = adopt(CreateRecordingPort(1));
    // An offset costs three extra calls around the fill: save, translate and restore. The restore
    // puts the caller's port back as it was.
    drawing->draw(*port, {0, 0, 4, 4}, Point(5, 6));
    ASSERT_EQ(port->countCalls(), 4);
    EXPECT_EQ(port->getCall(0)->kind, GraphicsCall::kSaveState);
    EXPECT_EQ(port->getCall(1)->transform, Transform::translation(5, 6));
    EXPECT_EQ(port->getCall(2)->kind, GraphicsCall::kFillRect);
    EXPECT_EQ(port->getCall(2)->origin, Point(5, 6));
    EXPECT_EQ(port->getCall(3)->kind, GraphicsCall::kRestoreState);
    // Starts the record afresh, so the single call counted next belongs to the drawing without an
    // offset.
    port->clearCalls();
    drawing->draw(*port, {0, 0, 4, 4}, Point());
    ASSERT_EQ(port->countCalls(), 1);
    EXPECT_EQ(port->getCall(0)->kind, GraphicsCall::kFillRect);
}

TEST_F(ColorizedViewTest, ViewsOfOneStyleShareAManipulatorThatGoesWithTheLast) {
    // The count covers views outside this test as well, so the checks below are relative to it.
    const int32 before = ColorizedView::countSharedManipulators();
    ColorizedView* first = attach(nullptr);
    ColorizedView* second = attach(nullptr);
    EXPECT_EQ(ColorizedView::countSharedManipulators(), before + 1);
    EXPECT_EQ(first->getManipulator(), second->getManipulator());
    EXPECT_EQ(first->getManipulator()->getStyle(), style.get());

    // A view of another style has its own.
    auto otherStyle = adopt(CreateVisualStyle("Other"));
    auto* third = new ColorizedView(nullptr, colorParam.get(), Rect(0, 0, 5, 5));
    AutoPtr<IView> thirdView = third->takeView();
    // Given before the view joins the tree: the view's own style has to win over the one it would
    // take from the root.
    thirdView->setVisualStyle(otherStyle.get());
    root->addChild(thirdView.get());
    EXPECT_NE(third->getManipulator(), first->getManipulator());
    EXPECT_EQ(ColorizedView::countSharedManipulators(), before + 2);

    // From here on first is not used again, since the tree held its view. The manipulator outlives
    // it because second still counts as a user.
    root->removeChild(first->getView());
    EXPECT_EQ(ColorizedView::countSharedManipulators(), before + 2) << "the second view still uses it";
    root->removeChild(second->getView());
    EXPECT_EQ(ColorizedView::countSharedManipulators(), before + 1);
    // Detaching is what ends the view's use of its manipulator; the last reference to the view is
    // dropped right after.
    root->removeChild(thirdView.get());
    thirdView = nullptr;
    EXPECT_EQ(ColorizedView::countSharedManipulators(), before);
}

TEST_F(ColorizedViewTest, OnlyAttachedViewsAreListed) {
    ColorizedView* control = attach(nullptr);
    // Bound as a reference, so the second count sees the list as it is after the removal.
    const auto& attached = ColorizedView::getAttachedViews();
    EXPECT_EQ(std::count(attached.begin(), attached.end(), control), 1);
    // Keeps the view alive past its removal, so the control must leave the list because it was
    // detached and not because it was destroyed.
    auto keep = share(control->getView());
    root->removeChild(control->getView());
    EXPECT_EQ(std::count(attached.begin(), attached.end(), control), 0);
}

TEST_F(ColorizedViewTest, AChangedColourIsFetchedAgainAndAChangedStateOnlyRedraws) {
    ColorizedView* control = attach(intState.get());
    draw(control, {0, 0, 40, 30});
    EXPECT_FALSE(control->isDirty());
    // Attaching leaves an area to repaint; this redraw clears it so that the counts below start
    // from 0.
    root->redraw(*adopt(CreateRecordingPort(1)));
    ASSERT_EQ(root->countInvalidRects(), 0);

    intState->setValue(Variant(int32(1)), false);
    // Changes are queued, so the view hears of them when the signal handler is flushed.
    GetSignalHandler()->flush();
    EXPECT_FALSE(control->isDirty()) << "the state does not fetch the colour";
    ASSERT_EQ(root->countInvalidRects(), 1);
    // The invalid area is in the root's coordinates and covers the whole view at (10, 10).
    EXPECT_EQ(root->getInvalidRect(0), Rect(10, 10, 50, 40));
    root->redraw(*adopt(CreateRecordingPort(1)));

    colorParam->setColor(Color(20, 180, 60), false);
    GetSignalHandler()->flush();
    // The signal just marks the colour as out of date and asks for a redraw; the new colour is
    // fetched when the view draws.
    EXPECT_TRUE(control->isDirty());
    EXPECT_EQ(root->countInvalidRects(), 1);
    std::vector<GraphicsCall> calls = draw(control, {0, 0, 40, 30});
    // The fixture's expected() works from the fixed channel colour, so the new colour needs its
    // own manipulator. It is applied as selected because the state was set to 1 above.
    ColorManipulator manipulator(style.get());
    Color green(20, 180, 60);
    manipulator.apply(green, true);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].color, green);

    // Removed views hear nothing more.
    root->removeChild(control->getView());
    // Removing the view makes its area invalid, and that has to be cleared before checking that
    // the next change adds nothing.
    root->redraw(*adopt(CreateRecordingPort(1)));
    colorParam->setColor(Color(1, 2, 3), false);
    GetSignalHandler()->flush();
    EXPECT_EQ(root->countInvalidRects(), 0);
}

TEST_F(ColorizedViewTest, AColourSchemeChangeFetchesTheColoursAgain) {
    ColorizedView* control = attach(nullptr);
    draw(control, {0, 0, 40, 30});
    EXPECT_FALSE(control->isDirty());
    // Sent straight to the view. Like a changed colour, it only marks the colours for fetching at
    // the next drawing.
    ColorSchemeEvent event;
    control->getView()->sendEvent(event);
    EXPECT_TRUE(control->isDirty());
}

// A style whose colours refer to the colour scheme paints the scheme's colours as they are at
// each drawing, not the opaque black that stands in the reference's value.
TEST_F(ColorizedViewTest, StyleColoursThatReferToTheSchemeFollowIt) {
    // The schemes are shared by the whole program, so they are reset before and after to keep this
    // test apart from others.
    ResetColorSchemes();
    IColorScheme* scheme = GetColorSchemes()->getScheme("Main", true);
    scheme->setColor("selected", Color(10, 200, 30));
    auto selected = adopt(CreateColorSchemeColor(scheme, "selected"));
    style->setColorReference("forecolor", selected.get());
    // Turns manipulation off, so the painted colour can be compared directly with the scheme's
    // entry.
    style->setMetric("colorize", 0);
    ColorizedView* control = attach(nullptr);  // always selected: "forecolor"
    std::vector<GraphicsCall> calls = draw(control, {0, 0, 40, 30});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].color, Color(10, 200, 30));
    // No flush follows before the next drawing, so the new colour can't depend on a delivered
    // signal: the reference has to be resolved while painting.
    scheme->setColor("selected", Color(200, 10, 30));
    calls = draw(control, {0, 0, 40, 30});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].color, Color(200, 10, 30));
    // The view goes first and the queued signals are delivered before the schemes are reset, so
    // none of them waits for the next test.
    root->removeChild(control->getView());
    GetSignalHandler()->flush();
    ResetColorSchemes();
}

}  // namespace
}  // namespace Tessaly
