// The keyboard page's model with the demo host and a DAW client on the in-memory network: the
// music input's values as the page reads them, the pads held and let go, the velocity and the
// wheels as edits (the pitch-bend wheel back at its centre when let go), the views made by name,
// and what a panel without a music input answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "demo_client_fixture.h"
#include "golden_image.h"
#include "placed_calls.h"
#include "quorix/gui/cairoport.h"
#include "tessaly/daw/musicinput.h"
#include "tessaly/pages/musicinputpage.h"
#include "tessaly/views/scale/pitchscale.h"
#include "tessaly/views/scale/pitchscaleview.h"
#include "tessaly/window/pageviews.h"

namespace keyboard_page_model_test {

using namespace Tessaly;

class KeyboardPageModelTest : public Tessaly::Test::DemoClientFixture {
protected:
    void registerParts() override { MusicInputComponent::registerMaker(); }
    MusicInputComponent& input() { return *client->getMusicInput(); }
};

TEST_F(KeyboardPageModelTest, TheFirstValuesAndTheSixteenPads) {
    const KeyboardPageModel page = readKeyboardPage(*client);
    ASSERT_TRUE(page.available);
    EXPECT_FLOAT_EQ(page.velocity, 0.75f);
    EXPECT_EQ(page.velocityText, "95");
    EXPECT_FLOAT_EQ(page.pitchBend, 0.5f);
    EXPECT_FLOAT_EQ(page.modulation, 0.5f);
    EXPECT_EQ(page.lastNote, "");
    ASSERT_EQ(page.pads.size(), 16u);
    for (int32 n = 1; n <= 16; n++) {
        const PadCell& pad = page.pads[size_t(n - 1)];
        EXPECT_EQ(pad.name, "padon" + std::to_string(n));
        EXPECT_EQ(pad.pitch, 34 + n);
        EXPECT_FALSE(pad.noteName.empty()) << n;
        EXPECT_FALSE(pad.pressed) << n;
    }
    EXPECT_NE(page.pads[0].noteName, page.pads[1].noteName);
}

// A pad plays from its press to its release and shows pressed between; a second press or
// release plays nothing more. The host's last note comes back to the page.
TEST_F(KeyboardPageModelTest, APadPlaysWhileHeld) {
    const int32 before = demo->getMusicInputCount();
    ASSERT_FALSE(setPad(*client, 3, true).failed());
    EXPECT_FALSE(setPad(*client, 3, true).failed());
    EXPECT_EQ(input().getNoteSink().getKeyStates()[37], 1);
    settle();
    KeyboardPageModel page = readKeyboardPage(*client);
    EXPECT_TRUE(page.pads[2].pressed);
    EXPECT_EQ(demo->getMusicInputCount(), before + 1);
    EXPECT_FALSE(page.lastNote.empty());

    ASSERT_FALSE(setPad(*client, 3, false).failed());
    EXPECT_FALSE(setPad(*client, 3, false).failed());
    settle();
    page = readKeyboardPage(*client);
    EXPECT_FALSE(page.pads[2].pressed);
    EXPECT_EQ(input().getNoteSink().getKeyStates()[37], 0);
    EXPECT_EQ(demo->getMusicInputCount(), before + 2);

    for (const int32 bad : {0, 17, -1})
        EXPECT_EQ(setPad(*client, bad, true).code, NoteError::kBadPad) << bad;
}

// Velocity, wheels: the values the page reads afterwards and what the host heard.
TEST_F(KeyboardPageModelTest, VelocityAndWheels) {
    struct Step {
        const char* name;
        std::function<NoteError(Component&)> act;
        float velocity, pitchBend, modulation;
        int32 sent;  // records the host counted
    };
    const Step steps[] = {
        {"velocity", [](Component& p) { return setVelocity(p, 0.5f); }, 0.5f, 0.5f, 0.5f, 0},
        {"velocity past the end", [](Component& p) { return setVelocity(p, 2.f); }, 1.f, 0.5f, 0.5f, 0},
        {"bend grabbed", [](Component& p) { return moveWheel(p, Wheel::kPitchBend, WheelPhase::kGrab, 0.6f); }, 1.f,
         0.6f, 0.5f, 1},
        {"bend moved", [](Component& p) { return moveWheel(p, Wheel::kPitchBend, WheelPhase::kMove, 1.f); }, 1.f, 1.f,
         0.5f, 1},
        {"bend let go springs back", [](Component& p) { return moveWheel(p, Wheel::kPitchBend, WheelPhase::kLetGo, 0.9f); },
         1.f, 0.5f, 0.5f, 2},
        {"modulation let go stays",
         [](Component& p) {
             moveWheel(p, Wheel::kModulation, WheelPhase::kGrab, 0.25f);
             return moveWheel(p, Wheel::kModulation, WheelPhase::kLetGo, 0.75f);
         },
         1.f, 0.5f, 0.75f, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int32 before = demo->getMusicInputCount();
        EXPECT_FALSE(step.act(*client).failed());
        settle();
        const KeyboardPageModel page = readKeyboardPage(*client);
        EXPECT_FLOAT_EQ(page.velocity, step.velocity);
        EXPECT_FLOAT_EQ(page.pitchBend, step.pitchBend);
        EXPECT_FLOAT_EQ(page.modulation, step.modulation);
        EXPECT_EQ(demo->getMusicInputCount() - before, step.sent);
    }
    EXPECT_FLOAT_EQ(input().getVelocity(), 1.f);
}

TEST_F(KeyboardPageModelTest, TheViewsByName) {
    const Rect bounds(0, 0, 500, 90);
    AutoPtr<IView> keys = makeKeyboardView(*client, kKeyboardView, bounds);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->getSize(), bounds);
    auto host = queryBorrowed<IViewDelegateHost>(keys.get());
    ASSERT_TRUE(host);
    auto* keyboard = nativeCast<PitchScaleView>(host->getDelegate());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->getPitchScale(), &input().getKeyboard());
    EXPECT_NE(makeKeyboardView(*client, kKeyboardDisplay, bounds), nullptr);
    EXPECT_EQ(makeKeyboardView(*client, "Mixer", bounds), nullptr);
}

TEST_F(KeyboardPageModelTest, APanelWithoutMusicInput) {
    AutoPtr<Component> bare = adopt(new Component(String::fromASCII("bare")));
    EXPECT_FALSE(readKeyboardPage(*bare).available);
    EXPECT_EQ(makeKeyboardView(*bare, kKeyboardView, Rect(0, 0, 10, 10)), nullptr);
    EXPECT_EQ(setPad(*bare, 1, true).code, NoteError::kNoMusicInput);
    EXPECT_EQ(setVelocity(*bare, 0.5f).code, NoteError::kNoMusicInput);
    EXPECT_EQ(moveWheel(*bare, Wheel::kPitchBend, WheelPhase::kGrab, 0.5f).code, NoteError::kNoMusicInput);
}

// The keyboard page in the window's page content: its controls, a key touched plays through the
// music input until released, the pads and wheels call their actions, "Mixer" goes back.
TEST_F(KeyboardPageModelTest, ThePageTakesTouchesOnKeysPadsAndWheels) {
    std::vector<std::string> calls;
    PageActions actions;
    actions.setPad = [&](int32 pad, bool pressed) {
        calls.push_back("pad " + std::to_string(pad) + (pressed ? " on" : " off"));
    };
    actions.moveWheel = [&](Wheel wheel, WheelPhase phase, float) {
        calls.push_back("wheel " + std::to_string(int32(wheel)) + " " + std::to_string(int32(phase)));
    };
    actions.setVelocity = [&](float) { calls.push_back("velocity"); };
    actions.closeKeyboard = [&] { calls.push_back("mixer"); };
    PageContent content({0, 0, 1024, 640}, actions);
    content.showHostPage(readHostPage(*client, nullptr), client.get());
    EXPECT_FALSE(content.findControl("keyboard").isEmpty());
    content.showKeyboardPage(readKeyboardPage(*client));
    ASSERT_TRUE(content.isKeyboardShown());
    for (const char* name : {"keys", "note labels", "pad 1", "pad 16", "velocity", "pitchbend", "modulation", "last note",
                             "mixer", "zoom in", "zoom out"})
        EXPECT_FALSE(content.findControl(name).isEmpty()) << name;
    EXPECT_TRUE(content.findControl("play").isEmpty()) << "the mixer's controls are gone";

    auto tap = [&](const Rect& at, int32 dy = 0) {
        const Point where(at.left + at.getWidth() / 2, at.top + at.getHeight() / 2);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, where, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseMove, Point(where.x, where.y + dy), kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, Point(where.x, where.y + dy), kLeftButton));
    };
    tap(content.findControl("pad 1"));
    tap(content.findControl("pitchbend"), 10);
    tap(content.findControl("mixer"));
    EXPECT_EQ(calls, (std::vector<std::string>{"pad 1 on", "pad 1 off", "wheel 0 0", "wheel 0 1", "wheel 0 2", "mixer"}));

    // A key under the lower part of the keyboard (the top quarter scrolls).
    const Rect keys = content.findControl("keys");
    const Point key(keys.left + keys.getWidth() / 2, keys.bottom - 10);
    const uint8* states = input().getNoteSink().getKeyStates();
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, key, kLeftButton));
    int32 down = -1;
    for (int32 pitch = 0; pitch < 128; pitch++)
        if (states[pitch])
            down = pitch;
    EXPECT_GE(down, 0) << "a touched key plays";
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, key, kLeftButton));
    GetSignalHandler()->flush();
    for (int32 pitch = 0; pitch < 128; pitch++)
        EXPECT_EQ(states[pitch], 0) << pitch;

    content.showKeyboardPage(KeyboardPageModel());
    EXPECT_FALSE(content.findControl("play").isEmpty());
}

// The wheel over the keys scrolls them a key's width a notch (a touchpad by its pixels) and, with
// the command key, zooms them; elsewhere on the page it leaves them alone.
TEST_F(KeyboardPageModelTest, TheWheelOverTheKeysScrollsAndZoomsThem) {
    PageContent content({0, 0, 1024, 640}, PageActions());
    content.showHostPage(readHostPage(*client, nullptr), client.get());
    content.showKeyboardPage(readKeyboardPage(*client));
    ASSERT_TRUE(content.isKeyboardShown());
    PitchScale& scale = input().getKeyboard();
    const Rect keys = content.findControl("keys");
    const Point over(keys.left + keys.getWidth() / 2, keys.bottom - 10);
    const int32 start = scale.getOffset();
    const int32 notch = std::max(1, roundHalfAway(1.0 / scale.getZoomFactor()));
    ASSERT_GT(notch, 1);

    const struct {
        const char* name;
        MouseWheelEvent event;
        int32 offset;  // from start
    } cases[] = {
        {"a notch down: towards the high keys", MouseWheelEvent(over, 0, 1), -notch},
        {"a notch up: back", MouseWheelEvent(over, 0, -1), 0},
        {"a notch right", MouseWheelEvent(over, 1, 0), -notch},
        {"a notch left", MouseWheelEvent(over, -1, 0), 0},
        {"a touchpad's 7.5 pixels down", MouseWheelEvent(over, 0, 7.5f, 0, MouseWheelEvent::kContinuous), -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MouseWheelEvent event = c.event;
        EXPECT_TRUE(content.handleWheel(event));
        EXPECT_EQ(scale.getOffset(), start + c.offset);
    }

    const float zoom = scale.getNormalizedZoom();
    EXPECT_TRUE(content.handleWheel(MouseWheelEvent(over, 0, 1, kCommand)));
    EXPECT_NEAR(scale.getNormalizedZoom(), std::min(1.f, zoom + 0.1f), 0.01);

    const int32 before = scale.getOffset();
    const Rect pad = content.findControl("pad 1");
    content.handleWheel(MouseWheelEvent(Point(pad.left + 2, pad.top + 2), 0, 1));
    EXPECT_EQ(scale.getOffset(), before) << "the wheel beside the keys";
}

// Escape on the keyboard page goes back to the mixer, and only on the mixer ends the session.
TEST_F(KeyboardPageModelTest, EscapeGoesBackToTheMixerFirst) {
    std::vector<std::string> calls;
    PageActions actions;
    PageContent* shown = nullptr;
    actions.closeKeyboard = [&] {
        calls.push_back("mixer");
        shown->showKeyboardPage(KeyboardPageModel());
    };
    actions.back = [&] { calls.push_back("close"); };
    PageContent content({0, 0, 1024, 640}, actions);
    shown = &content;
    content.showHostPage(readHostPage(*client, nullptr), client.get());
    content.showKeyboardPage(readKeyboardPage(*client));
    const KeyEvent escape(KeyEvent::kKeyDown, 0xFF1B, 27);
    EXPECT_TRUE(content.handleKey(escape));
    EXPECT_EQ(calls, std::vector<std::string>{"mixer"});
    EXPECT_FALSE(content.isKeyboardShown());
    EXPECT_FALSE(content.findControl("play").isEmpty());
    EXPECT_TRUE(content.handleKey(escape));
    EXPECT_EQ(calls, (std::vector<std::string>{"mixer", "close"}));
}

// The page as a person sees it: the keys (white, black, the pressed one lit) and the octave
// labels under the pads, drawn within the keyboard's and the labels' places, at the two
// window sizes the program opens with.
TEST_F(KeyboardPageModelTest, ThePageDrawsItsKeysLabelsAndPressedKeys) {
    struct Case {
        int32 width, height;
        const char* golden;
    };
    const Case cases[] = {{1024, 640, "keyboard_page.png"}, {1280, 800, "keyboard_page_1280.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        PageContent content({0, 0, c.width, c.height}, PageActions());
        content.showHostPage(readHostPage(*client, nullptr), client.get());
        content.showKeyboardPage(readKeyboardPage(*client));
        input().getKeyboard().pressKey(60);  // middle C, in the middle of the keyboard
        const Rect keys = content.findControl("keys");
        const Rect labels = content.findControl("note labels");
        ASSERT_FALSE(keys.isEmpty());
        ASSERT_FALSE(labels.isEmpty());

        // Recording port: the keys fill their place (whites, blacks, the pressed key's grey) and
        // the labels name the octaves' Cs.
        const std::vector<Quorix::Test::PlacedCall> calls = Quorix::Test::drawPlaced(content);
        String middleC;
        input().getKeyboard().getNoteName(middleC, 60);
        const std::string middleName = MutableCString(middleC, Encoding::kUTF8).text();
        int32 whites = 0, blacks = 0, pressed = 0, names = 0;
        for (const Quorix::Test::PlacedCall& call : calls) {
            if (call.kind == GraphicsCall::kFillRect && keys.intersected(call.rect) == call.rect) {
                whites += call.color == Color(0xFF, 0xFF, 0xFF) ? 1 : 0;
                blacks += call.color == Color(72, 72, 72) ? 1 : 0;
                pressed += call.color == Color(127, 127, 127) ? 1 : 0;
            }
            if (call.kind == GraphicsCall::kDrawString && call.text == middleName &&
                labels.pointInside({(call.rect.left + call.rect.right) / 2, call.rect.top}))
                names++;
        }
        EXPECT_GE(whites, 1) << "the white keys' ground";
        EXPECT_GE(blacks, 5) << "the black keys of an octave";
        EXPECT_EQ(pressed, 1) << "middle C held";
        EXPECT_EQ(names, 1) << "middle C's octave label";

        auto port = adopt(CreateCairoImagePort(c.width, c.height, 1));
        ASSERT_TRUE(port);
        content.draw(*port, true);
        EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/window/" + c.golden));
        input().getKeyboard().releaseKey(60);
    }
}

// A key touched on the page is drawn pressed at the next redraw of what changed, and drawn
// released after the release.
TEST_F(KeyboardPageModelTest, ATouchedKeyIsDrawnPressedUntilReleased) {
    PageContent content({0, 0, 1024, 640}, PageActions());
    content.showHostPage(readHostPage(*client, nullptr), client.get());
    content.showKeyboardPage(readKeyboardPage(*client));
    auto full = adopt(CreateRecordingPort(1));
    content.draw(*full, true);
    const Rect keys = content.findControl("keys");
    const Point key(keys.left + keys.getWidth() / 2, keys.bottom - 10);  // below the black keys
    auto pressedFills = [&] {
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, false);
        int32 count = 0;
        for (int32 i = 0; i < port->countCalls(); i++)
            count += port->getCall(i)->kind == GraphicsCall::kFillRect && port->getCall(i)->color == Color(127, 127, 127);
        return count;
    };
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, key, kLeftButton));
    EXPECT_GT(content.getRoot().countInvalidRects(), 0);
    EXPECT_EQ(pressedFills(), 1);
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, key, kLeftButton));
    GetSignalHandler()->flush();
    EXPECT_EQ(pressedFills(), 0);
}

}  // namespace keyboard_page_model_test
