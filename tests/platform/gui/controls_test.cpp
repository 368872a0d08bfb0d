// The drawn controls on the recording port: what each draws from the built-in skin's dark and
// light styles (exact rectangles and colours), their touch areas, their values from points,
// and the styles themselves (both schemes complete, texts readable on their faces).
#include "quorix/gui/controls.h"
#include "quorix/gui/skin.h"
#include "quorix/object/url.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace controls_test {

// The colours of the built-in skin that the controls draw with, dark and light.
struct SchemeColor {
    const char* name;
    // Both columns are written as 0xAARRGGBB. The selection is the one colour here that is not
    // opaque: its alpha is 0x60.
    uint32 dark;
    uint32 light;
};
// The names are this test's own. "tint" and "paleTint" stand for colours that a case puts into the
// control's state, which is why both columns hold the same value for them. A colour changed in the
// skin has to be changed here too, or the drawing cases fail.
const SchemeColor kSkinColors[] = {
    {"button", 0xFF3B414A, 0xFFC9CED6},     {"buttonActive", 0xFF2D6CB5, 0xFF2B74C4},
    {"rowPressed", 0xFF3E5066, 0xFFCCDDF2}, {"bar", 0xFF2A2D33, 0xFFDEE1E6},
    {"text", 0xFFECEEF1, 0xFF1C1F24},       {"dimText", 0xFFAEB4BD, 0xFF4D545D},
    {"white", 0xFFFFFFFF, 0xFFFFFFFF},      {"black", 0xFF000000, 0xFF000000},
    {"onLit", 0xFF202020, 0xFF202020},      {"muteOn", 0xFFE09A20, 0xFFE09A20},
    {"recordOn", 0xFFD93A30, 0xFFC8281E},   {"track", 0xFF15171A, 0xFFB4BAC3},
    {"knob", 0xFFD8DCE2, 0xFF3A3F47},       {"capPressed", 0xFFF5F6F8, 0xFF23272D},
    {"background", 0xFF1E2024, 0xFFF3F4F6}, {"row", 0xFF30343B, 0xFFFFFFFF},
    {"accent", 0xFF4CB07A, 0xFF187A48},     {"border", 0xFF6B727C, 0xFF8A929C},
    {"selection", 0x604CB07A, 0x60187A48},  {"meterBack", 0xFF15171A, 0xFFD0D4DA},
    {"level", 0xFF4CB07A, 0xFF2E9E5E},      {"warn", 0xFFE8D030, 0xFFD9B820},
    {"tint", 0xFF3070E0, 0xFF3070E0},       {"paleTint", 0xFFE0C030, 0xFFE0C030},
    {"error", 0xFFF06A5A, 0xFFC03222},
};

Color skinColor(const std::string& name, bool dark) {
    for (const SchemeColor& c : kSkinColors)
        if (name == c.name)
            return Color(dark ? c.dark : c.light);
    // A misspelt name fails the test but does not stop it: the caller goes on with transparent
    // black, and the comparison that follows fails as well unless the drawn colour is the same.
    ADD_FAILURE() << "no colour " << name << " in the table";
    return Color(0u);
}

// One call as a case expects it: a line's ends as the rectangle's corners; a text with its font.
struct Expected {
    // The cases fill these fields by position and the width comes last, so a line or an outline
    // has to spell out the text fields in between: nullptr, 0, 0, 0 and then its width.
    GraphicsCall::Kind kind;
    Rect rect;
    const char* color = nullptr;  // a name of kSkinColors; null for calls without a colour
    int32 radius = 0;
    const char* text = nullptr;
    float size = 0;
    // The defaults from here on suit a centred label in the normal font. Bold texts name their
    // style, and texts at the left or right have to name both style and alignment.
    uint32 style = Font::kNormal;
    int32 alignment = kAlignCenter;
    float width = 0;  // lines and outlines
};

std::string describe(const GraphicsCall& call) {
    // A line has no rectangle, so its two ends are shown in the same four places as the corners of
    // one, which matches how the expected calls are written.
    const Rect r = call.kind == GraphicsCall::kDrawLine ? Rect(call.from.x, call.from.y, call.to.x, call.to.y) : call.rect;
    char text[160];
    std::snprintf(text, sizeof text, "kind %d {%d,%d,%d,%d} color %08X pen %08X/%g r%d", int(call.kind), r.left, r.top,
                  r.right, r.bottom, call.color.argb, call.pen.color.argb, double(call.pen.width), call.rx);
    // The text is appended outside the fixed buffer, so a long label is shown whole and cannot
    // push the numbers out.
    return std::string(text) + (call.kind == GraphicsCall::kDrawString ? " \"" + toUTF8(call.text) + "\"" : "");
}

void expectCalls(IRecordingPort& port, const std::vector<Expected>& expected, bool dark) {
    // The number of calls is asserted first because the loop below indexes the port by the
    // expected list. The function building the list of calls runs on failure alone, since the
    // message of a passing assertion is not evaluated. A failure returns from this helper but not
    // from the test, so later cases still run.
    ASSERT_EQ(port.countCalls(), int32(expected.size())) << [&] {
        std::string all;
        for (int32 i = 0; i < port.countCalls(); i++)
            all += describe(*port.getCall(i)) + "\n";
        return all;
    }();
    for (size_t i = 0; i < expected.size(); i++) {
        const Expected& e = expected[i];
        const GraphicsCall& call = *port.getCall(int32(i));
        SCOPED_TRACE("call " + std::to_string(i) + ": " + describe(call));
        ASSERT_EQ(call.kind, e.kind);
        switch (e.kind) {
        case GraphicsCall::kDrawLine:
            // The ends are compared in order, so a line drawn from the other end fails although it
            // looks the same. A knob's pointer, for example, has to start at the centre and end at
            // the tip.
            EXPECT_EQ(call.from, Point(e.rect.left, e.rect.top));
            EXPECT_EQ(call.to, Point(e.rect.right, e.rect.bottom));
            EXPECT_EQ(call.pen.color, skinColor(e.color, dark));
            EXPECT_EQ(call.pen.width, e.width);
            break;
        case GraphicsCall::kDrawRoundRect:
            EXPECT_EQ(call.rect, e.rect);
            EXPECT_EQ(call.rx, e.radius);
            EXPECT_EQ(call.pen.color, skinColor(e.color, dark));
            EXPECT_EQ(call.pen.width, e.width);
            break;
        case GraphicsCall::kFillRoundRect:
            // One expected radius stands for both directions, so corners are checked to be round
            // and not elliptical. Falling through then adds the checks of rectangle and colour
            // that a plain fill has.
            EXPECT_EQ(call.rx, e.radius);
            EXPECT_EQ(call.ry, e.radius);
            [[fallthrough]];
        case GraphicsCall::kFillRect:
            EXPECT_EQ(call.rect, e.rect);
            EXPECT_EQ(call.color, skinColor(e.color, dark));
            break;
        case GraphicsCall::kDrawString:
            EXPECT_EQ(call.rect, e.rect);
            // The text is compared as drawn, after any shortening, so a cut label is expected with
            // its ellipsis. A text call in a case must therefore set its text field.
            EXPECT_EQ(toUTF8(call.text), e.text);
            EXPECT_EQ(call.color, skinColor(e.color, dark));
            EXPECT_EQ(call.font.size, e.size);
            EXPECT_EQ(call.font.style, e.style);
            EXPECT_EQ(toUTF8(call.font.face), Font::kDefaultFace);
            EXPECT_EQ(call.alignment, e.alignment);
            break;
        case GraphicsCall::kAddClip:
            EXPECT_EQ(call.rect, e.rect);
            break;
        default:
            // Saving and restoring the state carry nothing to compare; that they come at the right
            // place in the sequence was settled by the check of the kind.
            break;
        }
    }
}

class BuiltInControls : public ::testing::Test {
protected:
    void SetUp() override {
        ResourceUrl location(String::fromASCII("default.skin"));
        // openTheme hands back a reference through this plain pointer, and adopt below takes it
        // over without adding another. A fatal failure in SetUp keeps the test body from running,
        // so the tests may use theme and port without checking them.
        ITheme* loaded = nullptr;
        Error error;
        ASSERT_EQ(GetThemeManager()->openTheme(loaded, location, "com.tessaly.remote", &error), kResultOk)
            << toUTF8(error.message);
        theme = adopt(loaded);
        port = adopt(CreateRecordingPort(1));
        ASSERT_TRUE(port);
    }

    IVisualStyle* style(const char* control, bool dark) {
        // The style is found in the theme and not adopted here, so the caller must not release it
        // and the theme has to live as long as the controls made with it. A missing style is
        // reported and null is returned.
        IVisualStyle* found = FindControlStyle(theme.get(), control, dark);
        EXPECT_NE(found, nullptr) << control << (dark ? ".Dark" : ".Light");
        return found;
    }

    AutoPtr<ITheme> theme;
    AutoPtr<IRecordingPort> port;
};

using K = GraphicsCall::Kind;
constexpr int32 kLeftMiddle = kAlignLeft | kAlignVCenter;
constexpr int32 kRightMiddle = kAlignRight | kAlignVCenter;

// A control made in a style and given its state.
using MakeControl = std::function<std::unique_ptr<Control>(IVisualStyle*)>;

template <class C>
MakeControl make(std::function<void(ControlState&)> setUp) {
    // What comes back is a recipe and not a control: each call builds a new one in the given style
    // and then applies the case's state. The same case can so be drawn dark and light with nothing
    // left over from the drawing before. The set-up function is captured by value because the
    // recipe outlives this call.
    return [setUp](IVisualStyle* style) {
        auto control = std::make_unique<C>(style);
        setUp(control->state);
        return std::unique_ptr<Control>(std::move(control));
    };
}

String utf16(const char* text) {
    return String::fromUTF8(text);
}

struct DrawCase {
    const char* name;
    const char* style;
    MakeControl control;
    Rect rect;
    // Everything the control is expected to draw, back to front. A meter of 100 px at 0.9 with its
    // peak at 0.97 gives four calls: its back, the level up to y 25, the warning stretch from y 25
    // to y 10, and the peak mark from y 3 to y 5.
    std::vector<Expected> calls;
};

// Each case is drawn twice with the same expected rectangles, texts and fonts; the colour names
// are looked up in the column of the scheme, so a style whose metrics differ between dark and
// light fails in one of the two. The states also settle which look wins: a button that is both
// checked and disabled is drawn as disabled.
TEST_F(BuiltInControls, EachControlDrawsFromItsStyleInBothSchemes) {
    // How the rectangles come about: the cut button is 96 px wide with 8 px at each side, which
    // leaves 80 px or eight characters, so "Toggle " and the ellipsis fit. The fader's 24 px cap
    // keeps its centre between y 12 and y 188, so 0.5 puts it at 100 and the cap at 88 to 112. The
    // pan's 8 px cap travels from x 4 to x 56, so 0.75 gives 4 + 39 = 43 and the cap spans 39 to
    // 47. The send fader's centre falls on 32.5 and is drawn at 33.
    const DrawCase cases[] = {
        {"button", kButtonStyle, make<Button>([](ControlState& s) { s.text = utf16("Play"); }), {10, 20, 110, 64},
         {{K::kFillRoundRect, {10, 20, 110, 64}, "button", 8},
          {K::kDrawString, {18, 20, 102, 64}, "text", 0, "Play", 16, Font::kBold}}},
        {"button pressed", kButtonStyle, make<Button>([](ControlState& s) { s.text = utf16("Play"); s.pressed = true; }),
         {10, 20, 110, 64},
         {{K::kFillRoundRect, {10, 20, 110, 64}, "rowPressed", 8},
          {K::kDrawString, {18, 20, 102, 64}, "text", 0, "Play", 16, Font::kBold}}},
        {"button checked", kButtonStyle, make<Button>([](ControlState& s) { s.text = utf16("Play"); s.checked = true; }),
         {10, 20, 110, 64},
         {{K::kFillRoundRect, {10, 20, 110, 64}, "buttonActive", 8},
          {K::kDrawString, {18, 20, 102, 64}, "white", 0, "Play", 16, Font::kBold}}},
        {"button disabled", kButtonStyle,
         make<Button>([](ControlState& s) { s.text = utf16("Apply"); s.checked = true; s.enabled = false; }),
         {0, 0, 100, 44},
         {{K::kFillRoundRect, {0, 0, 100, 44}, "bar", 8},
          {K::kDrawString, {8, 0, 92, 44}, "dimText", 0, "Apply", 16, Font::kBold}}},
        // A label too long for the face ends in an ellipsis (16 px: 10 px a character).
        {"button cut", kButtonStyle, make<Button>([](ControlState& s) { s.text = utf16("Toggle Section Playback"); }),
         {0, 0, 96, 44},
         {{K::kFillRoundRect, {0, 0, 96, 44}, "button", 8},
          {K::kDrawString, {8, 0, 88, 44}, "text", 0, "Toggle \xE2\x80\xA6", 16, Font::kBold}}},
        {"command cell on a dark tint", kButtonStyle,
         make<Button>([](ControlState& s) { s.text = utf16("Undo"); s.tint = Color(0xFF3070E0u); }), {0, 0, 100, 60},
         {{K::kFillRoundRect, {0, 0, 100, 60}, "tint", 8},
          {K::kDrawString, {8, 0, 92, 60}, "white", 0, "Undo", 16, Font::kBold}}},
        {"command cell on a pale tint", kButtonStyle,
         make<Button>([](ControlState& s) { s.text = utf16("Undo"); s.tint = Color(0xFFE0C030u); }), {0, 0, 100, 60},
         {{K::kFillRoundRect, {0, 0, 100, 60}, "paleTint", 8},
          {K::kDrawString, {8, 0, 92, 60}, "black", 0, "Undo", 16, Font::kBold}}},
        {"view mode", kSmallButtonStyle, make<Button>([](ControlState& s) { s.text = utf16("Sends"); }), {0, 0, 80, 44},
         {{K::kFillRoundRect, {0, 0, 80, 44}, "button", 8},
          {K::kDrawString, {6, 0, 74, 44}, "text", 0, "Sends", 13, Font::kBold}}},
        {"mute on", kMuteButtonStyle, make<Button>([](ControlState& s) { s.text = utf16("M"); s.checked = true; }),
         {0, 0, 44, 44},
         {{K::kFillRoundRect, {0, 0, 44, 44}, "muteOn", 6},
          {K::kDrawString, {2, 0, 42, 44}, "onLit", 0, "M", 16, Font::kBold}}},
        {"record on", kRecordButtonStyle, make<Button>([](ControlState& s) { s.text = utf16("Rec"); s.checked = true; }),
         {0, 0, 60, 44},
         {{K::kFillRoundRect, {0, 0, 60, 44}, "recordOn", 8},
          {K::kDrawString, {8, 0, 52, 44}, "white", 0, "Rec", 16, Font::kBold}}},
        {"pad", kPadStyle, make<Button>([](ControlState& s) { s.text = utf16("1"); s.detail = utf16("C3"); }),
         {0, 0, 80, 80},
         {{K::kFillRoundRect, {0, 0, 80, 80}, "button", 8},
          {K::kDrawString, {4, 0, 76, 40}, "text", 0, "1", 16, Font::kBold},
          {K::kDrawString, {4, 40, 76, 80}, "dimText", 0, "C3", 11}}},
        {"pad sounding", kPadStyle,
         make<Button>([](ControlState& s) { s.text = utf16("1"); s.detail = utf16("C3"); s.pressed = true; }),
         {0, 0, 80, 80},
         {{K::kFillRoundRect, {0, 0, 80, 80}, "buttonActive", 8},
          {K::kDrawString, {4, 0, 76, 40}, "white", 0, "1", 16, Font::kBold},
          {K::kDrawString, {4, 40, 76, 80}, "white", 0, "C3", 11}}},
        {"tab shown", kTabStyle, make<Tab>([](ControlState& s) { s.text = utf16("Players"); s.checked = true; }),
         {0, 0, 120, 44},
         {{K::kFillRoundRect, {0, 0, 120, 44}, "buttonActive", 8},
          {K::kDrawString, {6, 0, 114, 44}, "white", 0, "Players", 15, Font::kBold}}},
        {"tab", kTabStyle, make<Tab>([](ControlState& s) { s.text = utf16("Macros"); }), {120, 0, 240, 44},
         {{K::kFillRoundRect, {120, 0, 240, 44}, "button", 8},
          {K::kDrawString, {126, 0, 234, 44}, "text", 0, "Macros", 15, Font::kBold}}},
        {"toggle on", kToggleStyle, make<Toggle>([](ControlState& s) { s.checked = true; }), {0, 0, 64, 44},
         {{K::kFillRoundRect, {0, 6, 64, 38}, "buttonActive", 16}, {K::kFillRoundRect, {36, 10, 60, 34}, "knob", 12}}},
        {"toggle off", kToggleStyle, make<Toggle>([](ControlState&) {}), {0, 0, 64, 44},
         {{K::kFillRoundRect, {0, 6, 64, 38}, "track", 16}, {K::kFillRoundRect, {4, 10, 28, 34}, "knob", 12}}},
        {"fader", kFaderStyle, make<Fader>([](ControlState& s) { s.value = 0.5f; }), {0, 0, 40, 200},
         {{K::kFillRoundRect, {17, 12, 23, 188}, "track", 3},
          {K::kFillRoundRect, {0, 88, 40, 112}, "knob", 4},
          {K::kDrawLine, {4, 100, 36, 100}, "background", 0, nullptr, 0, 0, 0, 2}}},
        {"fader dragged at the top", kFaderStyle,
         make<Fader>([](ControlState& s) { s.value = 1; s.pressed = true; }), {0, 0, 40, 200},
         {{K::kFillRoundRect, {17, 12, 23, 188}, "track", 3},
          {K::kFillRoundRect, {0, 0, 40, 24}, "capPressed", 4},
          {K::kDrawLine, {4, 12, 36, 12}, "background", 0, nullptr, 0, 0, 0, 2}}},
        {"send fader", kSendFaderStyle, make<Fader>([](ControlState& s) { s.value = 0.25f; }), {0, 0, 120, 20},
         {{K::kFillRoundRect, {5, 8, 115, 12}, "track", 2}, {K::kFillRoundRect, {28, 0, 38, 20}, "knob", 3}}},
        {"pan", kPanStyle, make<Pan>([](ControlState& s) { s.value = 0.75f; s.text = utf16("R50"); }), {0, 0, 60, 40},
         {{K::kFillRoundRect, {4, 9, 56, 15}, "track", 3},
          {K::kDrawLine, {30, 2, 30, 22}, "dimText", 0, nullptr, 0, 0, 0, 1},
          {K::kFillRoundRect, {39, 2, 47, 22}, "knob", 3},
          {K::kDrawString, {0, 24, 60, 40}, "dimText", 0, "R50", 11}}},
        {"knob", kKnobStyle, make<Knob>([](ControlState& s) { s.value = 0.5f; s.text = utf16("Drive"); }),
         {0, 0, 60, 76},
         {{K::kFillRoundRect, {0, 0, 60, 60}, "track", 30},
          {K::kFillRoundRect, {4, 4, 56, 56}, "button", 26},
          {K::kDrawLine, {30, 30, 30, 4}, "text", 0, nullptr, 0, 0, 0, 3},
          {K::kDrawString, {0, 60, 60, 76}, "dimText", 0, "Drive", 11}}},
        {"list row", kListRowStyle,
         make<ListRow>([](ControlState& s) { s.text = utf16("Verse"); s.detail = utf16("1.1.1"); }), {0, 0, 300, 48},
         {{K::kFillRoundRect, {0, 0, 300, 48}, "row", 0},
          {K::kFillRect, {0, 47, 300, 48}, "background"},
          {K::kDrawString, {12, 0, 236, 48}, "text", 0, "Verse", 16, Font::kNormal, kLeftMiddle},
          {K::kDrawString, {248, 0, 288, 48}, "dimText", 0, "1.1.1", 14, Font::kNormal, kRightMiddle}}},
        {"list row selected", kListRowStyle,
         make<ListRow>([](ControlState& s) { s.text = utf16("Verse"); s.detail = utf16("1.1.1"); s.checked = true; }),
         {0, 0, 300, 48},
         {{K::kFillRoundRect, {0, 0, 300, 48}, "buttonActive", 0},
          {K::kFillRect, {0, 47, 300, 48}, "background"},
          {K::kDrawString, {12, 0, 236, 48}, "white", 0, "Verse", 16, Font::kNormal, kLeftMiddle},
          {K::kDrawString, {248, 0, 288, 48}, "white", 0, "1.1.1", 14, Font::kNormal, kRightMiddle}}},
        {"text field", kTextFieldStyle, make<TextField>([](ControlState& s) { s.text = utf16("Drums"); }),
         {0, 0, 200, 44},
         {{K::kFillRoundRect, {0, 0, 200, 44}, "background", 8},
          {K::kDrawRoundRect, {0, 0, 200, 44}, "border", 8, nullptr, 0, 0, 0, 1},
          {K::kDrawString, {9, 0, 191, 44}, "text", 0, "Drums", 14, Font::kNormal, kLeftMiddle}}},
        {"text field placeholder", kTextFieldStyle, make<TextField>([](ControlState& s) { s.detail = utf16("Name"); }),
         {0, 0, 200, 44},
         {{K::kFillRoundRect, {0, 0, 200, 44}, "background", 8},
          {K::kDrawRoundRect, {0, 0, 200, 44}, "border", 8, nullptr, 0, 0, 0, 1},
          {K::kDrawString, {9, 0, 191, 44}, "dimText", 0, "Name", 14, Font::kNormal, kLeftMiddle}}},
        // Editing: 14 px is 8 px a character and 17 px a line.
        {"text field editing", kTextFieldStyle, make<TextField>([](ControlState& s) {
             s.text = utf16("Drums");
             // Focus changes the outline to the accent colour and puts the text between a save and
             // a restore, because it is clipped to the inner rectangle while being edited. Without
             // the restore the clip would stay on the port for whatever is drawn next.
             s.focused = true;
             // Two characters of 8 px after the left edge at 9 put the caret at x 25, where it is
             // drawn 2 px wide. Its 17 px line is centred in 44 px: (44 - 17) / 2 gives 13 in
             // whole pixels, so it spans y 13 to 30.
             s.caret = 2;
             // The selected stretch runs from x 9 to x 25, over the first two characters. It is
             // filled before the text, so the letters lie on top of it, and the caret is drawn
             // last.
             s.selectionStart = 0;
             s.selectionEnd = 2;
         }),
         {0, 0, 200, 44},
         {{K::kFillRoundRect, {0, 0, 200, 44}, "background", 8},
          {K::kDrawRoundRect, {0, 0, 200, 44}, "accent", 8, nullptr, 0, 0, 0, 1},
          {K::kSaveState, {}},
          {K::kAddClip, {9, 0, 191, 44}},
          {K::kFillRect, {9, 13, 25, 30}, "selection"},
          {K::kDrawString, {9, 0, 191, 44}, "text", 0, "Drums", 14, Font::kNormal, kLeftMiddle},
          {K::kFillRect, {25, 13, 27, 30}, "accent"},
          {K::kRestoreState, {}}}},
        // Buttons that take no touches.
        {"heading", kHeadingStyle, make<Button>([](ControlState& s) { s.text = utf16("Evening Session"); }),
         {0, 0, 300, 48}, {{K::kDrawString, {0, 0, 300, 48}, "text", 0, "Evening Session", 20, Font::kBold, kLeftMiddle}}},
        {"caption", kCaptionStyle, make<Button>([](ControlState& s) { s.text = utf16("Inspector"); }), {0, 0, 120, 20},
         {{K::kDrawString, {0, 0, 120, 20}, "dimText", 0, "Inspector", 12, Font::kNormal, kLeftMiddle}}},
        {"panel", kPanelStyle, make<Button>([](ControlState&) {}), {0, 0, 480, 60},
         {{K::kFillRoundRect, {0, 0, 480, 60}, "bar", 10}}},
        {"banner", kBannerStyle, make<Button>([](ControlState& s) { s.text = utf16("Connection lost"); }),
         {0, 0, 400, 48},
         {{K::kFillRoundRect, {0, 0, 400, 48}, "error", 8},
          {K::kDrawString, {12, 0, 388, 48}, "background", 0, "Connection lost", 16, Font::kBold}}},
        {"meter", kMeterStyle, make<Meter>([](ControlState& s) { s.value = 0.9f; s.peak = 0.97f; }), {0, 0, 10, 100},
         {{K::kFillRoundRect, {0, 0, 10, 100}, "meterBack", 2},
          {K::kFillRect, {0, 25, 10, 100}, "level"},
          {K::kFillRect, {0, 10, 10, 25}, "warn"},
          {K::kFillRect, {0, 3, 10, 5}, "text"}}},
        {"meter across", kMeterStyle, make<Meter>([](ControlState& s) { s.value = 0.5f; }), {0, 0, 100, 8},
         {{K::kFillRoundRect, {0, 0, 100, 8}, "meterBack", 2}, {K::kFillRect, {0, 0, 50, 8}, "level"}}},
    };
    for (const DrawCase& c : cases)
        for (const bool dark : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
            // One port serves all the cases, so the calls of the case before have to go or the
            // count would be wrong.
            port->clearCalls();
            std::unique_ptr<Control> control = c.control(style(c.style, dark));
            control->draw(*port, c.rect);
            expectCalls(*port, c.calls, dark);
        }
}

TEST_F(BuiltInControls, AnEditedLineMovesLeftToKeepTheCaretInside) {
    TextField field(style(kTextFieldStyle, true));
    field.state.text = utf16("A rather long name for a track");  // 30 characters, 240 px
    field.state.focused = true;
    // The caret stands behind the last character, the place that lies furthest outside the field:
    // 240 px of text against 102 px of room.
    field.state.caret = field.state.text.length();
    const Rect rect{0, 0, 120, 44};  // 102 px of text
    // The caret's right edge at the text's right edge.
    EXPECT_EQ(field.caretX(*port, rect), 9 + 102 - 2);
    field.draw(*port, rect);
    bool drawn = false;
    for (int32 i = 0; i < port->countCalls(); i++)
        if (const GraphicsCall& call = *port->getCall(i); call.kind == GraphicsCall::kDrawString) {
            // Text and caret together need 242 px, which is 140 more than there is room for, so
            // the line starts at 9 - 140 = -131. Its end is then at -131 + 240 = 109, exactly
            // where the caret stands.
            EXPECT_EQ(call.rect.left, 9 - (240 + 2 - 102));
            drawn = true;
        }
    EXPECT_TRUE(drawn);
    // A tap finds the nearest place between characters, where the line is drawn.
    EXPECT_EQ(field.offsetAt(*port, rect, field.caretX(*port, rect)), 30);
    // The point is 109 - 43 = 66. Place 25 lies at -131 + 200 = 69 and place 24 at 61, so the
    // nearer one is 25: the answer is rounded to the closest gap and not cut down to the character
    // under the point.
    EXPECT_EQ(field.offsetAt(*port, rect, field.caretX(*port, rect) - 8 * 5 - 3), 25);
    // A point far to the left of the line is held at its start and gives no negative offset.
    EXPECT_EQ(field.offsetAt(*port, rect, -500), 0);
    // Not edited, it shows its start and ends in an ellipsis.
    field.state.focused = false;
    port->clearCalls();
    field.draw(*port, rect);
    // The 102 px hold twelve characters of 8 px, so eleven of the name and the ellipsis remain.
    // The text is the last call here because a field without focus draws no caret and restores no
    // clip after it.
    EXPECT_EQ(toUTF8(port->getCall(port->countCalls() - 1)->text), "A rather lo\xE2\x80\xA6");
}

// What the built-in styles leave out: the lit stretch of a track, a disabled cap, a tab's bar.
TEST(ControlStyleEntries, TheLitStretchRunsFromTheOriginToTheCap) {
    // A style of its own is built because the test needs entries for the lit track and the
    // disabled cap. It sets no cap width, and the caps expected below fill the whole 20 px across.
    auto style = adopt(CreateVisualStyle("Test.Slider"));
    style->setMetric("trackwidth", 4);
    style->setMetric("caplength", 10);
    style->setMetric("radius", 2);
    style->setColor("track", Color(0xFF111111u));
    style->setColor("track.on", Color(0xFF22AA22u));
    style->setColor("cap", Color(0xFFEEEEEEu));
    style->setColor("cap.disabled", Color(0xFF777777u));
    auto port = adopt(CreateRecordingPort(1));
    struct Case {
        const char* name;
        bool pan;
        bool enabled;
        Rect rect;
        float value;
        std::vector<std::pair<Rect, uint32>> fills;  // in order
    };
    // The cap is 10 px long, so in 110 px its centre travels from 5 to 105. The fader at 0.5 has
    // it at 55 and lights the track from there down to 105. The pan at 0.25 has it at 30 and
    // lights 30 to 55, at 0.75 at 80 and lights 55 to 80. In the middle the lit stretch has no
    // length and is not drawn at all. A disabled fader leaves it out too and takes the other cap
    // colour.
    const Case cases[] = {
        // From the bottom (value 0) up to the cap's centre.
        {"fader", false, true, {0, 0, 20, 110}, 0.5f,
         {{{8, 5, 12, 105}, 0xFF111111}, {{8, 55, 12, 105}, 0xFF22AA22}, {{0, 50, 20, 60}, 0xFFEEEEEE}}},
        // From the middle to the cap's centre, on either side.
        {"pan left", true, true, {0, 0, 110, 20}, 0.25f,
         {{{5, 8, 105, 12}, 0xFF111111}, {{30, 8, 55, 12}, 0xFF22AA22}, {{25, 0, 35, 20}, 0xFFEEEEEE}}},
        {"pan right", true, true, {0, 0, 110, 20}, 0.75f,
         {{{5, 8, 105, 12}, 0xFF111111}, {{55, 8, 80, 12}, 0xFF22AA22}, {{75, 0, 85, 20}, 0xFFEEEEEE}}},
        {"pan in the middle", true, true, {0, 0, 110, 20}, 0.5f,
         {{{5, 8, 105, 12}, 0xFF111111}, {{50, 0, 60, 20}, 0xFFEEEEEE}}},
        {"disabled", false, false, {0, 0, 20, 110}, 0.5f,
         {{{8, 5, 12, 105}, 0xFF111111}, {{0, 50, 20, 60}, 0xFF777777}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both kinds are held as a Fader: the drawing code tells them apart by the object's own
        // class, so the loop needs no second branch.
        std::unique_ptr<Fader> fader = c.pan ? std::make_unique<Pan>(style.get()) : std::make_unique<Fader>(style.get());
        fader->state.value = c.value;
        fader->state.enabled = c.enabled;
        port->clearCalls();
        fader->draw(*port, c.rect);
        // An exact count matters here because a lit stretch of no length has to be missing, not
        // merely empty; the assertion also guards the indices used below.
        ASSERT_EQ(port->countCalls(), int32(c.fills.size()));
        for (size_t i = 0; i < c.fills.size(); i++) {
            EXPECT_EQ(port->getCall(int32(i))->kind, GraphicsCall::kFillRoundRect);
            EXPECT_EQ(port->getCall(int32(i))->rect, c.fills[i].first) << i;
            EXPECT_EQ(port->getCall(int32(i))->color, Color(c.fills[i].second)) << i;
        }
    }
}

TEST(ControlStyleEntries, AShownTabHasItsBarAndAStylelessControlDrawsNothingVisible) {
    auto style = adopt(CreateVisualStyle("Test.Tab"));
    // The style holds a face for the checked state alone and no colour for the text. The label is
    // recorded all the same, so it counts among the calls.
    style->setMetric("indicator", 3);
    style->setColor("accent", Color(0xFF00FF00u));
    style->setColor("face.checked", Color(0xFF0000FFu));
    auto port = adopt(CreateRecordingPort(1));
    Tab tab(style.get());
    tab.state.text = String::fromASCII("Players");
    tab.state.checked = true;
    tab.draw(*port, {0, 0, 100, 44});
    ASSERT_EQ(port->countCalls(), 3);  // face, label, bar
    EXPECT_EQ(port->getCall(0)->color, Color(0xFF0000FFu));
    EXPECT_EQ(port->getCall(2)->kind, GraphicsCall::kFillRect);
    // The bar takes the indicator's 3 px from the bottom of the tab: 44 - 3 = 41 down to 44, over
    // the full width.
    EXPECT_EQ(port->getCall(2)->rect, Rect(0, 41, 100, 44));
    EXPECT_EQ(port->getCall(2)->color, Color(0xFF00FF00u));
    tab.state.checked = false;
    port->clearCalls();
    tab.draw(*port, {0, 0, 100, 44});
    EXPECT_EQ(port->countCalls(), 1);  // the label alone: an unchecked face is not in the style
    // Without a style every colour is transparent: nothing shows, nothing fails.
    Button plain(nullptr);
    plain.state.text = String::fromASCII("OK");
    port->clearCalls();
    plain.draw(*port, {0, 0, 100, 44});
    for (int32 i = 0; i < port->countCalls(); i++)
        EXPECT_EQ(port->getCall(i)->color.getAlpha(), 0);
    EXPECT_EQ(plain.getTouchSize(), kMinTouchSize);
}

// A recording port that counts the texts it measured.
class MeasureCountingPort : public Unknown, public IGraphicsPort {
public:
    // The calls go on to a recording port of the same scale. It does the real measuring and keeps
    // the drawn texts, so the control behaves as it does on the port used by the other tests.
    explicit MeasureCountingPort(float scale) : inner(adopt(CreateRecordingPort(scale))) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void saveState() override { inner->saveState(); }
    bool restoreState() override { return inner->restoreState(); }
    void addTransform(const Transform& t) override { inner->addTransform(t); }
    void addClip(const Rect& r) override { inner->addClip(r); }
    void fillRect(const Rect& r, const Color& c) override { inner->fillRect(r, c); }
    void drawRect(const Rect& r, const Pen& p) override { inner->drawRect(r, p); }
    void drawLine(const Point& a, const Point& b, const Pen& p) override { inner->drawLine(a, b, p); }
    void fillRoundRect(const Rect& r, int32 rx, int32 ry, const Color& c) override { inner->fillRoundRect(r, rx, ry, c); }
    void drawRoundRect(const Rect& r, int32 rx, int32 ry, const Pen& p) override { inner->drawRoundRect(r, rx, ry, p); }
    void fillGradient(const Rect& r, const LinearGradient& g) override { inner->fillGradient(r, g); }
    void drawString(const Rect& r, const String& t, const Font& f, const Color& c, int32 a) override {
        inner->drawString(r, t, f, c, a);
    }
    Point measureString(const String& t, const Font& f) override {
        // Counted before the call goes on, and nowhere else, so the number tells how often a
        // control asked for a text's size, whether or not it then drew anything.
        measured++;
        return inner->measureString(t, f);
    }
    void drawImage(IImage* i, const Rect& s, const Rect& d) override { inner->drawImage(i, s, d); }
    float getContentScaleFactor() override { return inner->getContentScaleFactor(); }

    std::string lastText() {
        // Searched from the back because the inner port is not cleared between drawings: the last
        // text is the one just drawn, with the older ones before it.
        for (int32 i = inner->countCalls() - 1; i >= 0; i--)
            if (inner->getCall(i)->kind == GraphicsCall::kDrawString)
                return toUTF8(inner->getCall(i)->text);
        return "<none>";
    }

    AutoPtr<IRecordingPort> inner;
    // A running total that is not reset. The tests read it before a drawing and compare
    // afterwards.
    int32 measured = 0;
};

tresult MeasureCountingPort::queryInterface(const UID& iid, void** object) {
    // The inner port's recording interface is not offered here, so a test that wants the recorded
    // calls goes through inner or lastText.
    QUORIX_QUERY_INTERFACE(iid, object, IGraphicsPort)
    return Unknown::queryInterface(iid, object);
}

TEST_F(BuiltInControls, AControlMeasuresATextOnceAndAgainWhenTextWidthOrFontChange) {
    auto counting = adopt(new MeasureCountingPort(1));
    Button button(style(kButtonStyle, true));
    button.state.text = utf16("Toggle Section Playback");
    struct Step {
        const char* name;
        // Runs before the drawing of its step. Changes stay in force for the steps after it, so
        // the order of the steps is part of the test.
        std::function<void()> change;
        Rect rect;
        bool measures;
        const char* drawn;
    };
    // The fitted text depends on text, width and font, not on position: the moved rectangle is
    // again 146 - 50 = 96 px wide and needs no measuring. Going back from 400 to 96 px finds the
    // earlier result still kept, so more than one result is held. The new text is shortened to the
    // same eight characters but has to be measured to know that. The small style has a smaller
    // font and 6 px at each side, so its 84 px hold ten characters.
    const Step steps[] = {
        {"first", [] {}, {0, 0, 96, 44}, true, "Toggle \xE2\x80\xA6"},
        {"again", [] {}, {0, 0, 96, 44}, false, "Toggle \xE2\x80\xA6"},
        {"moved", [] {}, {50, 50, 146, 94}, false, "Toggle \xE2\x80\xA6"},
        {"wider", [] {}, {0, 0, 400, 44}, true, "Toggle Section Playback"},
        {"narrow again", [] {}, {0, 0, 96, 44}, false, "Toggle \xE2\x80\xA6"},
        {"new text", [&] { button.state.text = utf16("Toggle Loop Playback"); }, {0, 0, 96, 44}, true,
         "Toggle \xE2\x80\xA6"},
        {"another style", [&] { button.setStyle(style(kSmallButtonStyle, true)); }, {0, 0, 96, 44}, true,
         "Toggle Lo\xE2\x80\xA6"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const int32 before = counting->measured;
        button.draw(*counting, step.rect);
        // What is checked is whether the text was measured at all. The number of measurements that
        // one shortening takes is left open, so the way of finding the cut may change.
        EXPECT_EQ(counting->measured > before, step.measures);
        EXPECT_EQ(counting->lastText(), step.drawn);
    }
    // A port of another scale measures anew; beyond the kept texts the oldest goes.
    auto scaled = adopt(new MeasureCountingPort(2));
    // Text, style and width are the same as in the last step, so the port's scale is the one thing
    // that can call for new measuring. If the scale were ignored, the count on this new port would
    // stay at 0.
    button.draw(*scaled, {0, 0, 96, 44});
    EXPECT_GT(scaled->measured, 0);
    // As many new texts as the control keeps push out the ones it held before. Each has its own
    // number and so cannot be answered from an earlier entry.
    for (size_t i = 0; i < Control::kFittedTexts; i++) {
        button.state.text = utf16(("Text " + std::to_string(i)).c_str());
        button.draw(*counting, {0, 0, 96, 44});
    }
    button.state.text = utf16("Toggle Loop Playback");
    // Read after the loop, since the loop's own drawings have measured too. The text was fitted
    // before in the same style and width, so measuring it again shows that its entry has gone.
    const int32 before = counting->measured;
    button.draw(*counting, {0, 0, 96, 44});
    EXPECT_GT(counting->measured, before);
    EXPECT_EQ(counting->lastText(), "Toggle Lo\xE2\x80\xA6");
}

//------------------------------------------------------------------------------------------
// Touch areas
//------------------------------------------------------------------------------------------

struct TouchCase {
    const char* name;
    const char* style;
    MakeControl control;
    Rect rect;
};

// At least side x side, holding inner, grown evenly (one pixel more on the far side at most).
void expectTouchArea(const Rect& area, const Rect& inner, int32 side) {
    EXPECT_GE(area.getWidth(), side);
    EXPECT_GE(area.getHeight(), side);
    // The union of both equals the area exactly when inner lies wholly inside it.
    EXPECT_EQ(area.united(inner), area);
    // Width and height are judged apart, since a control may be small in one direction alone. A
    // small side grows to exactly the wanted size and no further, so neighbouring controls lose no
    // more room than needed; a side that is large enough stays as it is.
    if (inner.getWidth() < side) {
        EXPECT_EQ(area.getWidth(), side);
        // Spare pixels are shared between both sides, and an odd number leaves a difference of
        // one. Growing 41 px to 44 px, for example, gives 1 px on one side and 2 px on the other.
        EXPECT_LE(std::abs((inner.left - area.left) - (area.right - inner.right)), 1);
    } else {
        EXPECT_EQ(area.getWidth(), inner.getWidth());
    }
    if (inner.getHeight() < side) {
        EXPECT_EQ(area.getHeight(), side);
        EXPECT_LE(std::abs((inner.top - area.top) - (area.bottom - inner.bottom)), 1);
    } else {
        EXPECT_EQ(area.getHeight(), inner.getHeight());
    }
}

TEST_F(BuiltInControls, EveryTouchAreaIsAtLeast44PixelsEvenWhereTheDrawingIsSmaller) {
    // At least one side of most rectangles is below 44 px, so they have to grow; the pad is large
    // enough both ways and has to keep its size. The faders are given values so that their caps
    // stand in different places along the track.
    const TouchCase cases[] = {
        {"small button", kSmallButtonStyle, make<Button>([](ControlState&) {}), {100, 100, 130, 120}},
        {"mute", kMuteButtonStyle, make<Button>([](ControlState&) {}), {0, 0, 36, 28}},
        {"pad", kPadStyle, make<Button>([](ControlState&) {}), {0, 0, 80, 80}},
        {"tab", kTabStyle, make<Tab>([](ControlState&) {}), {0, 0, 90, 32}},
        {"toggle", kToggleStyle, make<Toggle>([](ControlState&) {}), {0, 0, 52, 24}},
        {"fader", kFaderStyle, make<Fader>([](ControlState& s) { s.value = 0.3f; }), {0, 0, 40, 200}},
        {"send fader", kSendFaderStyle, make<Fader>([](ControlState& s) { s.value = 0.6f; }), {0, 0, 120, 20}},
        {"pan", kPanStyle, make<Pan>([](ControlState& s) { s.value = 0.5f; }), {0, 0, 60, 40}},
        {"knob", kKnobStyle, make<Knob>([](ControlState&) {}), {0, 0, 30, 30}},
        {"list row", kListRowStyle, make<ListRow>([](ControlState&) {}), {0, 0, 300, 30}},
        {"text field", kTextFieldStyle, make<TextField>([](ControlState&) {}), {0, 0, 200, 32}},
        {"meter", kMeterStyle, make<Meter>([](ControlState&) {}), {0, 0, 8, 120}},
    };
    for (const TouchCase& c : cases)
        for (const bool dark : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
            std::unique_ptr<Control> control = c.control(style(c.style, dark));
            EXPECT_EQ(control->getTouchSize(), kMinTouchSize);
            expectTouchArea(control->hitArea(c.rect), c.rect, kMinTouchSize);
            const Rect area = control->hitArea(c.rect);
            // The area includes its left and top edges and leaves out its right and bottom ones.
            // The mute button of 36 x 28 grows to {-4, -8, 40, 36}: the points (-4, -8) and (39,
            // 35) hit it, while (-5, -8) and (-4, 36) miss.
            EXPECT_TRUE(control->hitTest(c.rect, {area.left, area.top}));
            EXPECT_TRUE(control->hitTest(c.rect, {area.right - 1, area.bottom - 1}));
            EXPECT_FALSE(control->hitTest(c.rect, {area.left - 1, area.top}));
            EXPECT_FALSE(control->hitTest(c.rect, {area.left, area.bottom}));
            // A fader's cap is smaller still: the pan's 8 x 20, the send's 10 x 20.
            if (auto* fader = dynamic_cast<Fader*>(control.get())) {
                // The cast also finds the pan, which is a Fader. For these two kinds the cap has a
                // touch area of its own, grown around the cap where it stands at the current
                // value.
                const Rect cap = fader->capRect(c.rect);
                // An empty cap would make the checks of growth meaningless, so the test stops here
                // instead of passing on one.
                ASSERT_FALSE(cap.isEmpty());
                expectTouchArea(fader->capHitArea(c.rect), cap, kMinTouchSize);
            }
        }
}

TEST(ControlTouchSize, TheStyleRaisesTheTouchSizeButNeverLowersIt) {
    auto style = adopt(CreateVisualStyle("Test.Pan"));
    style->setMetric("caplength", 8);
    style->setMetric("capwidth", 20);
    Pan pan(style.get());
    const Rect rect{0, 0, 60, 24};
    // Taken once before the loop, because the touch size changes the area around the cap and not
    // the cap itself.
    const Rect cap = pan.capRect(rect);
    // The larger of the style's value and 44 counts. The last pair shows that the result is in
    // whole pixels: 44.4 gives 44. At 60 the rectangle, 60 px wide already, grows in height alone,
    // from 24 to 60.
    const std::pair<float, int32> touchSizes[] = {{0.f, 44}, {20.f, 44}, {60.f, 60}, {44.4f, 44}};
    for (const auto& [touch, expected] : touchSizes) {
        SCOPED_TRACE(touch);
        // Changed while the control exists, so the control has to read the touch size from its
        // style at each call and must not keep the value it was built with.
        style->setMetric("touchsize", touch);
        EXPECT_EQ(pan.getTouchSize(), expected);
        expectTouchArea(pan.hitArea(rect), rect, expected);
        expectTouchArea(pan.capHitArea(rect), cap, expected);
    }
}

//------------------------------------------------------------------------------------------
// Values from points
//------------------------------------------------------------------------------------------

struct ValueCase {
    const char* name;
    // Given in the same coordinates as the control's rectangle, not relative to it; the send fader
    // below starts at x 10 to show the difference.
    Point point;
    float value;
};

TEST_F(BuiltInControls, FadersAndPansTakeTheirValueFromThePointAtTheEndsAndTheMiddle) {
    struct SliderCase {
        const char* style;
        bool pan;
        Rect rect;
        std::vector<ValueCase> points;
    };
    // The value is the share of the cap's travel, not of the rectangle. The fader's point at y 56
    // lies 188 - 56 = 132 px up a travel of 176, which is 0.75, and its x of 300 does not matter.
    // The pan's 43 is 39 px along a travel of 52, again 0.75. Points beyond either end give 0 or
    // 1, so a drag may leave the control without losing it.
    const SliderCase sliders[] = {
        // 24 px cap: the cap's centre travels from y 188 (0) to 12 (1).
        {kFaderStyle, false, {0, 0, 40, 200},
         {{"bottom", {20, 188}, 0}, {"top", {20, 12}, 1}, {"middle", {20, 100}, 0.5f}, {"below", {20, 400}, 0},
          {"above", {20, -50}, 1}, {"beside", {300, 56}, 0.75f}}},
        // 10 px cap across: from x 5 (0) to 115 (1).
        {kSendFaderStyle, false, {10, 0, 130, 20},
         {{"left", {15, 10}, 0}, {"right", {125, 10}, 1}, {"middle", {70, 10}, 0.5f}, {"far left", {-40, 10}, 0},
          {"far right", {900, 10}, 1}}},
        // 8 px cap: from x 4 (0) to 56 (1); a point under the band counts by its x.
        {kPanStyle, true, {0, 0, 60, 40},
         {{"left", {4, 12}, 0}, {"right", {56, 12}, 1}, {"middle", {30, 12}, 0.5f}, {"under", {43, 39}, 0.75f}}},
    };
    for (const SliderCase& s : sliders)
        for (const bool dark : {true, false}) {
            std::unique_ptr<Fader> fader = s.pan ? std::make_unique<Pan>(style(s.style, dark))
                                                 : std::make_unique<Fader>(style(s.style, dark));
            for (const ValueCase& c : s.points) {
                SCOPED_TRACE(std::string(s.style) + " " + c.name + (dark ? " dark" : " light"));
                EXPECT_FLOAT_EQ(fader->valueAt(s.rect, c.point), c.value);
            }
            // The cap drawn at a value is centred where that value is read.
            for (const float value : {0.f, 0.25f, 0.5f, 1.f}) {
                // Setting the value and reading it back ties drawing and touch together: if the
                // two used different travels, a cap would jump as soon as it is touched.
                fader->state.value = value;
                const Rect cap = fader->capRect(s.rect);
                // The centre is in whole pixels, so the value read back may be off by half a
                // pixel. On the pan's travel of 52 px that is just under 0.01, which is where the
                // tolerance comes from.
                const Point centre{cap.left + cap.getWidth() / 2, cap.top + cap.getHeight() / 2};
                EXPECT_NEAR(fader->valueAt(s.rect, centre), value, 0.01f) << s.style << " " << value;
            }
        }
}

TEST_F(BuiltInControls, AKnobTakesItsValueFromThePointsAngle) {
    Knob knob(style(kKnobStyle, true));
    // The 16 px below the circle are the label's. If the centre were taken from the whole
    // rectangle, it would lie at y 38 and each angle would be wrong.
    const Rect rect{0, 0, 60, 76};  // the knob {0, 0, 60, 60}, centre (30, 30), 270 degrees
    // Straight up is 0.5, and the sweep goes 135 degrees to either side, so pointing right adds 90
    // / 270 and gives about 0.83. The ends lie at 45 degrees below the horizontal, at (10, 50) and
    // (50, 50). The remaining 90 degrees at the bottom belong to no value: a point in there takes
    // the nearer end. The centre itself has no direction and gives the middle.
    const ValueCase cases[] = {
        {"up", {30, 0}, 0.5f},           {"lowest (down left)", {10, 50}, 0},
        {"highest (down right)", {50, 50}, 1}, {"right", {60, 30}, 0.5f + 90.f / 270.f},
        {"left", {0, 30}, 0.5f - 90.f / 270.f}, {"beyond the lowest", {10, 58}, 0},
        {"beyond the highest", {50, 58}, 1},   {"the centre", {30, 30}, 0.5f},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(knob.valueAt(rect, c.point), c.value, 1e-5f);
    }
    // The pointer's tip at a value is read back as that value.
    for (const float value : {0.f, 0.2f, 0.5f, 0.9f, 1.f})
        EXPECT_NEAR(knob.valueAt(rect, knob.pointerTip(rect, value)), value, 0.02f) << value;
}

TEST(ControlValues, ControlsWithoutTravelAnswerTheirRestingValue) {
    auto style = adopt(CreateVisualStyle("Test.Slider"));
    style->setMetric("caplength", 24);
    Fader fader(style.get());
    Pan pan(style.get());
    Knob knob(style.get());
    // The cap of 24 px is longer than the 20 px there are, so it cannot travel and a division by
    // the travel has to be avoided. The fader then rests at 0 and the pan in its middle.
    const Rect tooSmall{0, 0, 20, 20};
    EXPECT_EQ(fader.valueAt(tooSmall, {10, 10}), 0.f);
    EXPECT_EQ(pan.valueAt(tooSmall, {10, 10}), 0.5f);
    EXPECT_EQ(knob.valueAt({0, 0, 0, 0}, {10, 10}), 0.5f);  // no sweep in the style
    // Values outside 0 .. 1 draw at the ends.
    const std::pair<float, int32> ends[] = {{-3.f, 76}, {7.f, 0}, {std::nanf(""), 76}};
    for (const auto& [value, top] : ends) {
        fader.state.value = value;
        EXPECT_EQ(fader.capRect({0, 0, 40, 100}).top, top) << value;
    }
}

//------------------------------------------------------------------------------------------
// The styles
//------------------------------------------------------------------------------------------

// The names of a style's entries by kind ("Color textcolor", ...).
std::set<std::string> entryNames(ISkinCatalog& catalog, const std::string& styleName) {
    std::set<std::string> names;
    ISkinElement* skin = catalog.getSkin();
    // Held in a std::function and captured by reference because a lambda has no name by which it
    // could call itself. It goes down the whole tree, so styles are found at whatever depth the
    // skin keeps them.
    std::function<void(ISkinElement&)> visit = [&](ISkinElement& element) {
        for (int32 i = 0; i < element.countChildren(); i++) {
            ISkinElement& child = *element.getChild(i);
            if (std::string(child.getClassName().text()) == "Style" &&
                std::string(child.getAttribute("name").text()) == styleName) {
                // The kind is part of the name, so a colour and a metric that are called alike
                // stay two entries. The style's direct children are taken and not searched any
                // further.
                for (int32 j = 0; j < child.countChildren(); j++)
                    names.insert(std::string(child.getChild(j)->getClassName().text()) + " " +
                                 child.getChild(j)->getAttribute("name").text());
            } else {
                visit(child);
            }
        }
    };
    // Without a skin the set stays empty. Two empty sets would be equal, which is why the test
    // below also demands that the dark one has entries.
    if (skin)
        visit(*skin);
    return names;
}

TEST_F(BuiltInControls, EveryControlHasADarkAndALightStyleWithTheSameEntries) {
    auto catalog = queryInterfacePtr<ISkinCatalog>(theme.get());
    ASSERT_TRUE(catalog);
    for (const char* control : kControlStyles) {
        SCOPED_TRACE(control);
        // Asserted, because a missing style would make the comparison of entries below say nothing
        // about the control.
        ASSERT_NE(FindControlStyle(theme.get(), control, true), nullptr);
        ASSERT_NE(FindControlStyle(theme.get(), control, false), nullptr);
        const std::set<std::string> dark = entryNames(*catalog, std::string(control) + ".Dark");
        EXPECT_FALSE(dark.empty());
        // Names are compared, not values: an entry added to one scheme and forgotten in the other
        // would let a control fall back to a default in that scheme alone.
        EXPECT_EQ(dark, entryNames(*catalog, std::string(control) + ".Light"));
        EXPECT_TRUE(dark.count("Metric touchsize"));
    }
    // An unknown control and a missing theme both give null, so a caller may pass on a theme that
    // failed to load.
    EXPECT_EQ(FindControlStyle(theme.get(), "Control.Nothing", true), nullptr);
    EXPECT_EQ(FindControlStyle(nullptr, kButtonStyle, true), nullptr);
}

// The relative luminance of WCAG: each channel is brought from its sRGB value to linear light and
// then weighted by how bright it looks. The weights add up to 1, so black gives 0 and white gives
// 1. Alpha is left out, which suits opaque colours.
double luminance(const Color& color) {
    auto channel = [](uint32 value) {
        const double c = double(value) / 255.0;
        // Near black the sRGB curve is a straight line, and above the threshold a power curve.
        // Leaving out the first part would make dark faces come out too bright and the contrast on
        // them too low.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.getRed()) + 0.7152 * channel(color.getGreen()) + 0.0722 * channel(color.getBlue());
}

double contrast(const Color& a, const Color& b) {
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1 and black on white gives 1.05 / 0.05 = 21. For white on 0xFF2B74C4, the light
    // scheme's active button, the luminance is about 0.17 and the ratio about 4.8.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(BuiltInControls, TextsStandOutFromTheirFacesByAtLeast4Point5To1) {
    struct Pair {
        const char* text;
        const char* face;
    };
    const Pair buttonPairs[] = {{"text", "face"},          {"text.pressed", "face.pressed"},
                                {"text.checked", "face.checked"}, {"text.disabled", "face.disabled"},
                                {"text.detail", "face"}};
    // Rows are read with the plain text colour while pressed, so that colour has to stand out from
    // two faces.
    const Pair rowPairs[] = {{"text", "face"}, {"text.detail", "face"}, {"text.checked", "face.checked"},
                             {"text", "face.pressed"}};
    const Pair fieldPairs[] = {{"text", "face"}, {"text.placeholder", "face"}, {"text.disabled", "face.disabled"}};
    struct StylePairs {
        const char* style;
        // The lists differ in length, so pointer and count go together. The banner uses the count
        // to take the button list's first pair alone, its text on its plain face.
        const Pair* pairs;
        size_t count;
    };
    const StylePairs styles[] = {
        {kButtonStyle, buttonPairs, std::size(buttonPairs)},   {kSmallButtonStyle, buttonPairs, std::size(buttonPairs)},
        {kMuteButtonStyle, buttonPairs, std::size(buttonPairs)}, {kSoloButtonStyle, buttonPairs, std::size(buttonPairs)},
        {kRecordButtonStyle, buttonPairs, std::size(buttonPairs)}, {kPadStyle, buttonPairs, std::size(buttonPairs)},
        {kTabStyle, buttonPairs, std::size(buttonPairs)},      {kListRowStyle, rowPairs, std::size(rowPairs)},
        {kTextFieldStyle, fieldPairs, std::size(fieldPairs)},
        {kBannerStyle, buttonPairs, 1},
    };
    for (const StylePairs& s : styles)
        for (const bool dark : {true, false}) {
            IVisualStyle* found = style(s.style, dark);
            // The pointer is used right below, so a missing style has to stop the test here;
            // style() has already reported which one it was.
            ASSERT_NE(found, nullptr);
            for (size_t i = 0; i < s.count; i++) {
                // A missing entry is read as transparent black. If both entries of a pair are
                // missing the ratio is 1, so the check fails instead of passing unnoticed.
                const Color text = found->getColor(s.pairs[i].text, Color(0u));
                const Color face = found->getColor(s.pairs[i].face, Color(0u));
                EXPECT_GE(contrast(text, face), 4.5) << s.style << (dark ? ".Dark " : ".Light ") << s.pairs[i].text
                                                     << " on " << s.pairs[i].face;
            }
        }
}

}  // namespace controls_test
