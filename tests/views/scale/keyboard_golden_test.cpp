// The on-screen keyboard drawn through the cairo port against golden images: two octaves of a
// horizontal keyboard with a white and a black key down and the octave labels under it, and a
// column of sixteen named drum pads with one pad down.
#include "keyboard_test_support.h"

#include "quorix/params/parameters.h"

#include "tessaly/views/scale/notelabelview.h"
#include "tessaly/views/scale/pitchscaleview.h"

#include "golden_image.h"

#include <gtest/gtest.h>

#include <string>

// Fontconfig keeps its caches until the process ends (giving them back with FcFini asserts
// while cairo still holds fonts): not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

using namespace Tessaly;

namespace {

std::string goldenPath(const char* name) {
    return std::string(TESSALY_DATA_DIR) + "/views/" + name;
}

AutoPtr<IVisualStyle> keyboardStyle() {
    auto style = adopt(CreateVisualStyle(CString("Keyboard")));
    style->setFont(CString("textfont"), Font{String(), 11.0f, Font::kNormal});
    style->setColor(CString("textcolor"), Color(40, 40, 40));
    return style;
}

// Draws the root view whole into a new cairo port of its size.
AutoPtr<IImagePort> drawn(IView& root) {
    const Rect size = root.getSize();
    auto port = adopt(CreateCairoImagePort(size.getWidth(), size.getHeight(), 1));
    if (port) {
        port->fillRect({0, 0, size.getWidth(), size.getHeight()}, Color(236, 236, 236));
        root.invalidate(Rect(0, 0, size.getWidth(), size.getHeight()));
        root.redraw(*port);
    }
    return port;
}

constexpr int32 kKeyboardSpan = 20;  // pixels per pitch
constexpr int32 kKeyboardWidth = 24 * kKeyboardSpan;
constexpr int32 kKeyboardHeight = 130;
constexpr int32 kLabelHeight = 18;

TEST(KeyboardGolden, TwoOctavesWithAWhiteAndABlackKeyDownAndTheirLabels) {
    auto style = keyboardStyle();
    auto scale = adopt(new PitchScale(Scale::kHorizontal));
    auto root = adopt(CreateView(Rect(0, 0, kKeyboardWidth, kKeyboardHeight + kLabelHeight)));
    root->setVisualStyle(style.get());
    AutoPtr<IView> keys =
        (new PitchScaleView(scale.get(), Rect(0, 0, kKeyboardWidth, kKeyboardHeight)))->takeView();
    root->addChild(keys.get());
    AutoPtr<IView> labels = (new NoteLabelView(scale.get(), Rect(0, kKeyboardHeight, kKeyboardWidth,
                                                                 kKeyboardHeight + kLabelHeight)))
                                ->takeView();
    root->addChild(labels.get());

    scale->setZoomFactor(1.0 / kKeyboardSpan);
    scale->setOffset(-48 * kKeyboardSpan);  // C 2 .. B 3
    scale->setKeyState(52, 1);              // E 2
    scale->setKeyState(66, 1);              // F# 3
    ASSERT_EQ(scale->pitchToPixel(48), 0);

    auto port = drawn(*root);
    ASSERT_TRUE(port);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, goldenPath("keyboard_two_octaves.png")));
}

constexpr int32 kPadSpan = 24;
constexpr int32 kPadWidth = 130;

TEST(KeyboardGolden, SixteenNamedDrumPadsWithOnePadDown) {
    auto style = keyboardStyle();
    auto names = adopt(new Tessaly::Test::FixedPitchInfoList);
    const char* const drums[] = {"Bass Drum",  "Side Stick", "Snare",     "Hand Clap",
                                 "E. Snare",   "Low Tom",    "Closed HH", "Floor Tom",
                                 "Pedal HH",   "Mid Tom",    "Open HH",   "Low-Mid Tom",
                                 "Hi-Mid Tom", "Crash",      "High Tom",  "Ride"};
    for (int32 i = 0; i < 16; i++)
        names->add(36 + i, drums[i], PitchInfo::kAssigned);
    auto scale = adopt(new PitchScale(Scale::kVertical));
    scale->setPitchInfoList(names->asUnknown());
    auto drumMode = adopt(new IntParam(0, 1));
    drumMode->setValue(Variant(1), false);

    auto root = adopt(CreateView(Rect(0, 0, kPadWidth, 16 * kPadSpan)));
    root->setVisualStyle(style.get());
    auto* pads = new PitchScaleView(scale.get(), Rect(0, 0, kPadWidth, 16 * kPadSpan));
    pads->setDrumModeParam(drumMode.get());
    AutoPtr<IView> padView = pads->takeView();
    root->addChild(padView.get());

    scale->setZoomFactor(1.0 / kPadSpan);
    scale->setOffset((127 - 51) * kPadSpan);  // pad 51 at the top, 36 at the bottom
    scale->setKeyState(38, 1);
    ASSERT_EQ(scale->pitchToPixel(51), 0);
    ASSERT_NE(dynamic_cast<DrumScalePainter*>(pads->getPainter()), nullptr);

    auto port = drawn(*root);
    ASSERT_TRUE(port);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, goldenPath("drum_pads.png")));
}

}  // namespace
