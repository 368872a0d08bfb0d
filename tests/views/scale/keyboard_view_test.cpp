// The keyboard view: playing, delayed presses and taps, scrolling, glissando, and the keys it
// holds when it goes (the receiver hears a note off for each); the note labels.
#include "keyboard_test_support.h"

#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/system/system.h"

#include "quorix/object/boxed.h"

#include "tessaly/views/control/guiconstants.h"
#include "tessaly/views/control/viewaccessor.h"
#include "tessaly/views/scale/notelabelview.h"
#include "tessaly/views/scale/pitchscaleview.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Tessaly;
using Tessaly::Test::RecordingNoteInput;

namespace {

// Counts the calls of show, so a test can tell a tip that was shown again from one that was left
// alone.
struct KeyTip : Unknown, ITooltip {
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ITooltip)
        return Unknown::queryInterface(iid, object);
    }
    String text;
    int32 shown = 0;
    void getText(String& out) override { out = text; }
    void setText(const String& t) override { text = t; }
    void show() override { shown++; }
    void update() override {}
    void setDuration(int32) override {}
};

// A horizontal keyboard of 30 pixels per pitch, 600 x 100, in a root view with its own style.
class KeyboardViewFixture : public ::testing::Test {
protected:
    // The order of these members matters: the scale's initializer uses the input, so the input has
    // to be declared first.
    AutoPtr<RecordingNoteInput> input = adopt(new RecordingNoteInput);
    AutoPtr<PitchScale> scale = adopt(new PitchScale(Scale::kHorizontal, input.get()));
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 600, 100)));
    AutoPtr<IVisualStyle> style = adopt(CreateVisualStyle(CString("Keyboard")));
    AutoPtr<IView> keyboardView;
    PitchScaleView* keyboard = nullptr;

    void SetUp() override {
        // A fixed clock makes the delays exact: time moves when a test calls advanceTime, not
        // while the test runs.
        GetSignalHandler()->setTime(1000);
        scale->setViewSize(600);
        // The factor is pitches per pixel, so 1/30 gives 30 pixels per pitch and the 600 pixels
        // show 20 pitches.
        scale->setZoomFactor(1.0 / 30);
        root->setVisualStyle(style.get());
    }
    // The view goes first, so work it has posted runs in the flush without it; then the system
    // clock returns for the tests that follow.
    void TearDown() override {
        removeKeyboard();
        GetSignalHandler()->flush();
        GetSignalHandler()->useSystemClock();
    }
    // Tests that set style metrics or colors do so before this call, so the style is complete when
    // the view joins the tree.
    void attach() {
        keyboard = new PitchScaleView(scale.get(), Rect(0, 0, 600, 100));
        keyboardView = keyboard->takeView();
        root->addChild(keyboardView.get());
        // The offset is minus the pixel position of the first visible pitch: 60 * 30 = 1800.
        scale->setOffset(-1800);  // pitch 60 at x 0
    }
    // Does nothing when no keyboard is attached, so TearDown can call it after a test that has
    // already removed its view. The plain pointer is cleared along with the view so that it is not
    // used afterwards.
    void removeKeyboard() {
        if (!keyboardView)
            return;
        root->removeChild(keyboardView.get());
        keyboardView = nullptr;
        keyboard = nullptr;
    }
    // Pitch p sits at x = (p - 60) * 30.
    AutoPtr<IMouseHandler> press(Point where, uint32 keys = kLeftButton) {
        MouseEvent event(MouseEvent::kMouseDown, where, keys);
        // The caller owns the handler that comes back. It may be null, and begin is called just
        // for a real one, so tests check the result where the press itself is in question.
        auto handler = adopt(keyboard->createMouseHandler(event));
        if (handler)
            handler->begin(event);
        return handler;
    }
    // The delay tests pass flags of 4 with an unchanged position after moving the clock on, to
    // give a waiting handler its turn without a drag.
    static void move(IMouseHandler& handler, Point where, int32 flags = 0) {
        handler.trigger(MouseEvent(MouseEvent::kMouseMove, where, kLeftButton), flags);
    }
    static void release(IMouseHandler& handler, Point where) {
        handler.finish(MouseEvent(MouseEvent::kMouseUp, where, kLeftButton), false);
    }
};

// The move from x 5 to x 100 leaves key 60 by several keys, yet the log holds just its on and off.
// The offset must stay too: the slide neither plays nor scrolls.
TEST_F(KeyboardViewFixture, APressPlaysAtOnceAndSlidingDoesNotChangeTheNoteWithoutGlissando) {
    style->setMetric(CString("glissando"), 0);
    attach();
    auto handler = press({5, 80});
    ASSERT_TRUE(handler);
    move(*handler, {100, 80});
    release(*handler, {100, 80});
    EXPECT_EQ(input->events, (std::vector<std::string>{"on 60 0.8", "off 60"}));
    EXPECT_EQ(scale->getOffset(), -1800);
}

// At y 80 the pointer is below the black keys, so the white keys take the whole width: x 55 lies
// in the 30 pixels of pitch 61 but hits D, 62, and x 115 lies in those of 63 but hits E, 64.
TEST_F(KeyboardViewFixture, GlissandoReleasesEachKeyBeforeThePressOfTheNext) {
    style->setMetric(CString("glissando"), 1);
    attach();
    auto handler = press({5, 80});  // C
    move(*handler, {55, 80});       // D
    move(*handler, {115, 80});      // E
    release(*handler, {115, 80});
    EXPECT_EQ(input->events,
              (std::vector<std::string>{"on 60 0.8", "off 60", "on 62 0.8", "off 62", "on 64 0.8", "off 64"}));
}

// With a delay set, a press can turn out to be a note or a scroll. The first half holds still
// until the delay is over; the second drags before that.
TEST_F(KeyboardViewFixture, ADelayedPressPlaysAfterTheDelayOrScrollsWhenDragged) {
    style->setMetric(CString("embedded.scroll.delay"), 300);
    attach();

    auto held = press({5, 80});
    EXPECT_EQ(held->getFlags() & 2, 2);
    // Checks both sides of the limit: at 299 the handler is still silent, and one more unit,
    // exactly 300, makes it play.
    GetSignalHandler()->advanceTime(299);
    move(*held, {5, 80}, 4);
    EXPECT_TRUE(input->events.empty());
    GetSignalHandler()->advanceTime(1);
    move(*held, {5, 80}, 4);
    EXPECT_EQ(input->events, std::vector<std::string>{"on 60 0.8"});
    release(*held, {5, 80});
    input->events.clear();

    auto dragged = press({5, 80});
    // The move is 4 pixels in x and 4 in y, and it must neither scroll nor play.
    move(*dragged, {9, 84});  // 8 pixels: still waiting
    EXPECT_EQ(scale->getOffset(), -1800);
    // The scroll counts from the press, not from where the waiting ended: 35 - 5 = 30, so the
    // offset goes from -1800 to -1770.
    move(*dragged, {35, 80});  // 30 pixels to the right
    EXPECT_EQ(scale->getOffset(), -1770);
    // Once the press has become a scroll, the end of the delay must not sound the key any more,
    // and neither must the release.
    GetSignalHandler()->advanceTime(500);
    move(*dragged, {35, 80}, 4);
    release(*dragged, {35, 80});
    EXPECT_TRUE(input->events.empty());
}

// Released after 100 of 300, the press has not played yet, so the release itself sends the note
// on. The note off is posted and arrives with the flush; sent at once, it would leave the note no
// time to sound.
TEST_F(KeyboardViewFixture, ATapSoundsUntilTheNextPassOfTheEventLoop) {
    style->setMetric(CString("embedded.scroll.delay"), 300);
    attach();
    auto tap = press({5, 80});
    GetSignalHandler()->advanceTime(100);
    release(*tap, {5, 80});
    EXPECT_EQ(input->events, std::vector<std::string>{"on 60 0.8"});
    GetSignalHandler()->flush();
    EXPECT_EQ(input->events, (std::vector<std::string>{"on 60 0.8", "off 60"}));
    EXPECT_EQ(input->countSounding(), 0);
}

// Two ways for a key to be down when the view goes, which differ in whether a note off is already
// on its way.
struct GoneCase {
    const char* name;
    bool tap;  // a tap whose release is still posted, else a key held by a press
};

TEST_F(KeyboardViewFixture, KeysStillDownWhenTheViewGoesAreReleased) {
    const GoneCase cases[] = {{"posted tap release", true}, {"held press", false}};
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        input->events.clear();
        // The delay picks the case: with 300 the release at 50 makes a tap, with 0 the press plays
        // at once.
        style->setMetric(CString("embedded.scroll.delay"), c.tap ? 300 : 0);
        attach();
        {
            // The handler goes out of scope before the view is removed. The held press is never
            // finished, and its key must still count as sounding afterwards, so the release is
            // left to the view.
            auto handler = press({35, 30});  // C#
            if (c.tap) {
                GetSignalHandler()->advanceTime(50);
                release(*handler, {35, 30});
            }
        }
        ASSERT_EQ(input->countSounding(), 1);
        // Removing the view has to send the note off at once, before the event loop runs again.
        removeKeyboard();
        EXPECT_EQ(input->events, (std::vector<std::string>{"on 61 0.8", "off 61"}));
        EXPECT_EQ(input->countSounding(), 0);
        EXPECT_EQ(scale->getKeyState(61), 0);
        // The tap's posted release would run here. The count of two events shows that it does not
        // send a second note off for a key the view has already released.
        GetSignalHandler()->flush();
        EXPECT_EQ(input->events.size(), 2u);
    }
}

// A section of 0.25 takes the top 25 of the 100 pixels, so a press at y 10 scrolls and plays
// nothing. The drag from x 100 to x 40 moves the offset by -60, from -1800 to -1860.
TEST_F(KeyboardViewFixture, TheScrollSectionScrollsAndIsDrawnInItsOverlay) {
    style->setMetric(CString("scroll.section"), 0.25f);
    style->setColor(CString("scroll.overlay"), Color(1, 2, 3, 100));
    style->setColor(CString("scroll.overlay.pressed"), Color(4, 5, 6, 100));
    attach();
    auto handler = press({100, 10});
    move(*handler, {40, 10});
    EXPECT_EQ(scale->getOffset(), -1860);
    EXPECT_TRUE(input->events.empty());

    // Drawn while the handler is still holding the press; after the release the pressed color
    // could not be expected.
    auto port = adopt(CreateRecordingPort(1));
    root->invalidate(Rect(0, 0, 600, 100));
    root->redraw(*port);
    // The last fill of the section's rectangle decides, as a later fill would cover an earlier
    // one.
    bool pressedOverlay = false;
    for (int32 i = 0; i < port->countCalls(); i++)
        if (port->getCall(i)->kind == GraphicsCall::kFillRect && port->getCall(i)->rect == Rect(0, 0, 600, 25))
            pressedOverlay = port->getCall(i)->color == Color(4, 5, 6, 100);
    EXPECT_TRUE(pressedOverlay);
    release(*handler, {40, 10});
}

TEST_F(KeyboardViewFixture, APressWithTheZoomModifierZooms) {
    attach();
    // The events are built by hand because the move helper and the release helper send the left
    // button without Shift. The drag is vertical, from y 80 to y 20 at the same x, and the check
    // asks for a changed zoom, not for its direction.
    MouseEvent event(MouseEvent::kMouseDown, {5, 80}, kLeftButton | kShift);
    auto handler = adopt(keyboard->createMouseHandler(event));
    ASSERT_TRUE(handler);
    handler->begin(event);
    handler->trigger(MouseEvent(MouseEvent::kMouseMove, {5, 20}, kLeftButton | kShift), 0);
    handler->finish(MouseEvent(MouseEvent::kMouseUp, {5, 20}, kLeftButton | kShift), false);
    EXPECT_TRUE(input->events.empty());
    EXPECT_NE(scale->getZoomFactor(), 1.0 / 30);
}

TEST_F(KeyboardViewFixture, AKeyChangeRedrawsThatKeyAlone) {
    attach();
    auto port = adopt(CreateRecordingPort(1));
    // This first draw also uses up the areas invalidated by attaching, so the count below sees the
    // key change alone.
    root->redraw(*port);  // the painter is made
    scale->setKeyState(61, 1);
    ASSERT_EQ(root->countInvalidRects(), 1);
    // Pitch 61 starts at (61 - 60) * 30 = 30 and is 30 wide. Its height of 65 is that of a black
    // key, not the full 100.
    EXPECT_EQ(root->getInvalidRect(0), Rect(30, 0, 60, 65));
}

TEST_F(KeyboardViewFixture, TheTooltipNamesTheKey) {
    attach();
    KeyTip tip;
    TooltipEvent event(TooltipEvent::kBegin, &tip, {35, 30});
    EXPECT_TRUE(keyboard->onTrackTooltip(event));
    EXPECT_EQ(MutableCString(tip.text, Encoding::kUTF8), MutableCString("C# 3"));
    // A second event over the same key must not show the tip again, so the count stays at 1.
    keyboard->onTrackTooltip(event);
    EXPECT_EQ(tip.shown, 1);
}

// A controller of the view tree: answers whether it selects the notes of a pitch, and records
// the pitches it is asked to select.
class PitchController : public Object {
public:
    bool selects = true;
    std::vector<std::string> heard;

    // Handles two messages: a question, answered through its argument, and a command, which is
    // logged with its pitch.
    void notify(ISubject*, const IMessage& message) override {
        if (isMessageID(message, Tessaly::Signals::kCanSelectPitch)) {
            // A notification returns nothing, so the answer is written into the boxed value that
            // the sender passes as argument 0. An argument without that interface gets no answer.
            if (auto answer = queryInterfacePtr<IBoxedVariant>(message.getArg(0).objectValue()))
                answer->setVariant(Variant(int64(selects ? 1 : 0)));
        } else if (isMessageID(message, Tessaly::Signals::kSelectPitch)) {
            heard.push_back("select " + std::to_string(message.getArg(0).asInt()));
        }
    }
};

// Turns the help into pairs of gesture code and text in their order, so a comparison also catches
// lines that have changed places.
std::vector<std::pair<int32, std::string>> keyboardHelp(PitchScaleView& keyboard) {
    AutoPtr<IHelpInfoBuilder> builder = createHelpInfoBuilder();
    EXPECT_TRUE(keyboard.getHelp(*builder, true));
    auto info = queryInterfacePtr<IHelpInfo>(builder.get());
    std::vector<std::pair<int32, std::string>> lines;
    for (int32 i = 0; i < info->countLines(); i++) {
        int32 gesture = 0;
        String text;
        info->getLine(i, gesture, text);
        lines.push_back({gesture, MutableCString(text, Encoding::kUTF8).text()});
    }
    return lines;
}

TEST_F(KeyboardViewFixture, TheHelpTellsOfSelectingAPitchWhenTheControllerCan) {
    attach();
    const std::vector<std::pair<int32, std::string>> scaleLines{
        {0x20008, "Move, Zoom"}, {0x100000, "Move"}, {0x100010, "Zoom"}};
    EXPECT_EQ(keyboardHelp(*keyboard), scaleLines) << "no controller";

    // The same controller serves both answers: one that says no must give the same help as having
    // no controller at all.
    auto controller = adopt(new PitchController);
    controller->selects = false;
    root->setAttribute(kViewController, Variant(controller->asUnknown()));
    EXPECT_EQ(keyboardHelp(*keyboard), scaleLines) << "a controller that cannot select";

    controller->selects = true;
    auto withSelect = scaleLines;
    // The extra line is expected last, after the lines about the scale.
    withSelect.push_back({16, "Select notes of this Pitch"});
    EXPECT_EQ(keyboardHelp(*keyboard), withSelect);
    // The root belongs to the fixture and outlives this local controller, so the attribute is
    // cleared before the controller goes.
    root->setAttribute(kViewController, Variant());
}

// The key's pitch goes to the tree's controller, not to the keyboard itself (which observes its
// scale).
TEST_F(KeyboardViewFixture, APressWithTheCommandKeyHandsThePitchToTheController) {
    attach();
    auto controller = adopt(new PitchController);
    root->setAttribute(kViewController, Variant(controller->asUnknown()));
    // The point lies in x 30 to 60 and above y 65, which makes it the black key of pitch 61.
    auto handler = press({35, 30}, kLeftButton | kCommand);  // the black key C# 3
    ASSERT_TRUE(handler);
    release(*handler, {35, 30});
    EXPECT_EQ(controller->heard, std::vector<std::string>{"select 61"});
    root->setAttribute(kViewController, Variant());
}

TEST_F(KeyboardViewFixture, InHelpModeTheHoverShowsTheKeyboardsHelp) {
    attach();
    // The viewer is shared by the whole program, so it is reset before and after the test to keep
    // help mode and counts from leaking into others.
    GetHelpInfoViewer()->reset();
    GetHelpInfoViewer()->setHelpModeActive(true);
    MouseEvent move(MouseEvent::kMouseMove, {35, 30});
    EXPECT_TRUE(keyboardView->sendEvent(move));
    EXPECT_EQ(scale->getHoverKey(), 61);
    IHelpInfo* info = GetHelpInfoViewer()->getLastHelpInfo();
    ASSERT_NE(info, nullptr);
    // No controller is attached here, so the help has the three lines about the scale and none
    // about selecting.
    EXPECT_EQ(info->countLines(), 3);
    MouseEvent leave(MouseEvent::kMouseLeave, {700, 80});
    EXPECT_TRUE(keyboardView->sendEvent(leave));
    // Leaving sets the hover key to -1, for no key, and takes the help away with it.
    EXPECT_EQ(scale->getHoverKey(), -1);
    EXPECT_EQ(GetHelpInfoViewer()->getLastHelpInfo(), nullptr);
    EXPECT_EQ(GetHelpInfoViewer()->countShown(), 2);
    GetHelpInfoViewer()->reset();
}

TEST(NoteLabels, LabelEveryCAndRedrawOnlyOnChange) {
    auto scale = adopt(new PitchScale(Scale::kHorizontal));
    scale->setViewSize(600);
    scale->setZoomFactor(1.0 / 30);
    auto root = adopt(CreateView(Rect(0, 0, 600, 20)));
    AutoPtr<IView> labels = (new NoteLabelView(scale.get(), Rect(0, 0, 600, 20)))->takeView();
    root->addChild(labels.get());
    auto port = adopt(CreateRecordingPort(1));
    root->invalidate(Rect(0, 0, 600, 20));
    root->redraw(*port);
    std::vector<std::pair<std::string, Rect>> drawn;
    for (int32 i = 0; i < port->countCalls(); i++)
        if (port->getCall(i)->kind == GraphicsCall::kDrawString) {
            drawn.push_back({MutableCString(port->getCall(i)->text, Encoding::kUTF8).text(), port->getCall(i)->rect});
            // Centred on the C: aligned left, a label would start under the B before it.
            EXPECT_EQ(port->getCall(i)->alignment, kAlignHCenter);
        }
    // The 128 pitches hold a C at 0, 12 and so on up to 120, which makes 11 labels.
    ASSERT_EQ(drawn.size(), 11u);
    // Pitch 0 covers x 0 to 30 with its centre at 15, and the label runs from -18 to 48, 33 to
    // either side. Pitch 60 covers 1800 to 1830, so its label is centred on 1815.
    EXPECT_EQ(drawn[0], (std::pair<std::string, Rect>{"C -2", {-18, 0, 48, 17}}));
    EXPECT_EQ(drawn[5], (std::pair<std::string, Rect>{"C 3", {1782, 0, 1848, 17}}));  // outside the view too
    EXPECT_EQ(drawn[10].first, "C 8");

    // The labels don't depend on which keys are down, so neither call may invalidate anything; the
    // draw above has used up the earlier area. A scroll by one key does move them and has to
    // invalidate.
    scale->setKeyState(60, 1);
    scale->pressKey(60);
    EXPECT_EQ(root->countInvalidRects(), 0);
    scale->setOffset(-30);
    EXPECT_EQ(root->countInvalidRects(), 1);
}

}  // namespace
