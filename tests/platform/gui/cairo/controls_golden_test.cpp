// The drawn controls through the cairo port, as a person sees them: a sheet of every control in
// the built-in skin's dark and light styles against golden images in tests/data/gui, and the
// same sheet with a test skin that changes the dark button's style, which only the buttons
// follow (TESSALY_UPDATE_GOLDEN=1 writes the golden images anew).
#include "quorix/gui/cairoport.h"
#include "quorix/gui/controls.h"
#include "quorix/object/url.h"
#include "golden_image.h"
#include "native_url.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Quorix;

namespace controls_golden_test {

// The trailing slash matters, since file and folder names are simply appended.
const std::string kGoldenFolder = std::string(TESSALY_DATA_DIR) + "/gui/";
// The lowest control ends at y 560 and the rightmost at x 404, so the sheet leaves a margin around
// them. Another size would no longer fit the golden images.
constexpr int32 kSheetWidth = 420;
constexpr int32 kSheetHeight = 572;

AutoPtr<ITheme> openTheme(const IUrl& location) {
    ITheme* theme = nullptr;
    Error error;
    // A non-fatal check, because the fatal ones cannot be used in a function that returns a value.
    // On failure the message names the line in the skin, and the callers then stop on an empty
    // theme.
    EXPECT_EQ(GetThemeManager()->openTheme(theme, location, "com.tessaly.remote", &error), kResultOk)
        << Quorix::Test::toUTF8(error.message) << " line " << error.line;
    return adopt(theme);
}

AutoPtr<ITheme> builtInTheme() {
    return openTheme(ResourceUrl(String::fromASCII("default.skin")));
}

// The style of a control: the first theme that has it.
using StyleLookup = std::function<IVisualStyle*(const char* control)>;

String text(const char* utf8) {
    // The labels are read as UTF-8 because the banner's text at the end of the sheet goes beyond
    // ASCII.
    return String::fromUTF8(utf8);
}

// Where the sheet's buttons lie: what the test skin may change.
const Rect kButtonRects[] = {{16, 16, 116, 60}, {128, 16, 228, 60}};

// Every control in one or two of its states, on the page's background.
void drawSheet(IGraphicsPort& port, const StyleLookup& styleOf, const Color& background) {
    port.fillRect({0, 0, kSheetWidth, kSheetHeight}, background);
    auto button = [&](const char* style, const Rect& rect, const char* label, auto&& setUp) {
        // A new control is built for each call, so no state passes from one button to the next.
        // The label is set before setUp runs, which may then add to the state or override it.
        Button control(styleOf(style));
        control.state.text = text(label);
        setUp(control.state);
        control.draw(port, rect);
    };
    auto none = [](ControlState&) {};
    button(kButtonStyle, kButtonRects[0], "Play", none);
    // Together with the button before it, this shows the same style at rest and checked. These two
    // are also the only places that the test skin may change.
    button(kButtonStyle, kButtonRects[1], "Loop", [](ControlState& s) { s.checked = true; });
    button(kRecordButtonStyle, {240, 16, 300, 60}, "Rec", [](ControlState& s) { s.checked = true; });
    button(kSmallButtonStyle, {312, 16, 404, 60}, "Sends", none);

    button(kMuteButtonStyle, {16, 72, 60, 116}, "M", [](ControlState& s) { s.checked = true; });
    button(kSoloButtonStyle, {68, 72, 112, 116}, "S", none);
    button(kPadStyle, {124, 72, 188, 136}, "1", [](ControlState& s) { s.detail = text("C3"); });
    button(kPadStyle, {196, 72, 260, 136}, "2", [](ControlState& s) {
        s.detail = text("D3");
        s.pressed = true;
    });
    button(kSmallButtonStyle, {272, 72, 404, 116}, "Tidy Up",
           [](ControlState& s) { s.tint = Color(0xFFE0C030u); });

    Tab players(styleOf(kTabStyle));
    players.state.text = text("Players");
    players.state.checked = true;
    players.draw(port, {16, 148, 128, 192});
    Tab macros(styleOf(kTabStyle));
    macros.state.text = text("Macros");
    macros.draw(port, {132, 148, 244, 192});
    Toggle on(styleOf(kToggleStyle));
    on.state.checked = true;
    on.draw(port, {264, 148, 328, 192});
    Toggle off(styleOf(kToggleStyle));
    off.draw(port, {340, 148, 404, 192});

    // Values off the middle make direction visible: a fader at 0.7 drawn upside down would not
    // match the golden image, while one at 0.5 might.
    Fader fader(styleOf(kFaderStyle));
    fader.state.value = 0.7f;
    fader.draw(port, {16, 204, 56, 364});
    Meter meter(styleOf(kMeterStyle));
    meter.state.value = 0.85f;
    meter.state.peak = 0.97f;
    meter.draw(port, {64, 204, 74, 364});
    Pan pan(styleOf(kPanStyle));
    pan.state.value = 0.75f;
    pan.state.text = text("R50");
    pan.draw(port, {92, 204, 172, 244});
    Knob knob(styleOf(kKnobStyle));
    knob.state.value = 0.3f;
    knob.state.text = text("Drive");
    knob.draw(port, {92, 256, 172, 352});
    Fader send(styleOf(kSendFaderStyle));
    send.state.value = 0.6f;
    send.draw(port, {184, 214, 404, 234});
    // The same class and style as the upright meter above, but 220 by 8 instead of 10 by 160, so
    // both shapes are covered.
    Meter across(styleOf(kMeterStyle));
    across.state.value = 0.5f;
    across.draw(port, {184, 246, 404, 254});

    ListRow verse(styleOf(kListRowStyle));
    verse.state.text = text("Verse");
    verse.state.detail = text("1.1.1");
    verse.draw(port, {184, 264, 404, 308});
    ListRow chorus(styleOf(kListRowStyle));
    chorus.state.text = text("Chorus");
    chorus.state.detail = text("9.1.1");
    chorus.state.checked = true;
    chorus.draw(port, {184, 308, 404, 352});

    TextField name(styleOf(kTextFieldStyle));
    name.state.text = text("Drums");
    name.draw(port, {16, 376, 204, 420});
    TextField editing(styleOf(kTextFieldStyle));
    editing.state.text = text("Lead Vocals");
    editing.state.focused = true;
    // The selection from 0 to 4 covers the word "Lead", with the caret at its end. Both belong
    // with the focused state set above.
    editing.state.caret = 4;
    editing.state.selectionStart = 0;
    editing.state.selectionEnd = 4;
    editing.draw(port, {216, 376, 404, 420});
    TextField empty(styleOf(kTextFieldStyle));
    // The text stays empty here, so the detail is the only wording this field has to show.
    empty.state.detail = text("Search");
    empty.draw(port, {16, 424, 204, 464});

    // The buttons that take no touches: a title bar's panel with its heading and a caption, and
    // a banner.
    button(kPanelStyle, {16, 472, 404, 512}, "", none);
    // The heading and the caption lie within the panel's rectangle, so the panel has to be drawn
    // before them or it would paint over their words.
    button(kHeadingStyle, {28, 472, 300, 512}, "Evening Session", none);
    button(kCaptionStyle, {316, 472, 396, 512}, "Inspector", none);
    // The byte escapes are the UTF-8 forms of an en dash and an ellipsis, so the sheet also covers
    // glyphs outside ASCII.
    button(kBannerStyle, {16, 520, 404, 560}, "Connection lost \xE2\x80\x93 reconnecting\xE2\x80\xA6", none);
}

AutoPtr<IImagePort> drawnSheet(const StyleLookup& styleOf, ITheme& theme, bool dark) {
    // At scale 1 a device pixel is a sheet coordinate, and the pixel comparison further down uses
    // the two interchangeably.
    auto port = adopt(CreateCairoImagePort(kSheetWidth, kSheetHeight, 1));
    EXPECT_TRUE(port);
    // The background comes from the theme passed in and not through styleOf. The sheet with the
    // test skin is therefore painted on the built-in background, and the pages cannot differ
    // there.
    IVisualStyle* window = theme.getStyle(dark ? "Window.Dark" : "Window.Light");
    EXPECT_NE(window, nullptr);
    // If either is missing, the failure is already recorded above and the drawing is skipped, so
    // that a null pointer is not used. The port may then come back blank or empty.
    if (port && window)
        drawSheet(*port, styleOf, window->getColor("background", Color(0u)));
    return port;
}

TEST(ControlsGolden, EveryControlInTheBuiltInDarkAndLightStyles) {
    AutoPtr<ITheme> theme = builtInTheme();
    ASSERT_TRUE(theme);
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto port = drawnSheet([&](const char* control) { return FindControlStyle(theme.get(), control, dark); },
                               *theme, dark);
        ASSERT_TRUE(port);
        EXPECT_TRUE(Quorix::Test::matchesGolden(*port, kGoldenFolder + (dark ? "controls_dark.png" : "controls_light.png")));
    }
}

TEST(ControlsGolden, ATestSkinThatChangesTheButtonStyleChangesTheButtonsAlone) {
    AutoPtr<ITheme> theme = builtInTheme();
    // This skin is a plain folder in the test data, opened by a folder URL instead of from the
    // resources.
    AutoPtr<ITheme> testSkin = openTheme(Quorix::Test::nativeUrl(kGoldenFolder + "controls_skin", IUrl::kFolder));
    ASSERT_TRUE(theme);
    ASSERT_TRUE(testSkin);
    // Needed because the lookup below falls back quietly: if the test skin lacked this style, both
    // sheets would come out alike and the reason would be hard to see.
    ASSERT_NE(FindControlStyle(testSkin.get(), kButtonStyle, true), nullptr);
    auto builtIn = drawnSheet([&](const char* control) { return FindControlStyle(theme.get(), control, true); },
                              *theme, true);
    auto changed = drawnSheet(
        [&](const char* control) {
            IVisualStyle* own = FindControlStyle(testSkin.get(), control, true);
            // The test skin goes first and the built-in theme fills in what it does not have, so a
            // skin with a single style still gives a whole sheet.
            return own ? own : FindControlStyle(theme.get(), control, true);
        },
        *theme, true);
    ASSERT_TRUE(builtIn && changed);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*changed, kGoldenFolder + "controls_test_skin_dark.png"));

    // Pixel by pixel: the buttons' places differ, everything else is as the built-in skin draws it.
    auto inButton = [](int32 x, int32 y) {
        for (const Rect& rect : kButtonRects)
            if (rect.pointInside({x, y}))
                return true;
        return false;
    };
    int32 differingInButtons = 0, differingElsewhere = 0;
    // Each differing pixel goes to exactly one of two counters, chosen by its place. Text or
    // shadow that spilled out of a button and changed with the skin would be counted as elsewhere
    // and fail the check for zero.
    for (int32 y = 0; y < kSheetHeight; y++)
        for (int32 x = 0; x < kSheetWidth; x++)
            if (builtIn->getPixel(x, y) != changed->getPixel(x, y))
                (inButton(x, y) ? differingInButtons : differingElsewhere)++;
    EXPECT_EQ(differingElsewhere, 0);
    // The two buttons take up 2 * 100 * 44 = 8800 pixels, so the bound asks for less than a
    // quarter of them to change.
    EXPECT_GT(differingInButtons, 2000);  // the faces' colour, at least
    // The new face is the test skin's colour.
    EXPECT_EQ(changed->getPixel(kButtonRects[0].left + 50, kButtonRects[0].top + 4), Color(0xFF8A3B12u));
    // Both sheets are read at (66, 20), halfway across the first button and 4 pixels below its top
    // edge. Checking the built-in colour as well shows that the skin replaced it.
    EXPECT_EQ(builtIn->getPixel(kButtonRects[0].left + 50, kButtonRects[0].top + 4), Color(0xFF3B414Au));
}

}  // namespace controls_golden_test
