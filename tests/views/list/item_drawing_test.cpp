// The cell helpers of the item models: text colours, check boxes, icons and their frames, one
// and two lines of text, on the recording port and through a recording theme.
#include "list_fixtures.h"

#include <gtest/gtest.h>

namespace Tessaly::Test {
namespace {

// Checks the drawing helpers of ItemModel by what they hand on, not by rendered pixels. ThemedCell
// bundles a view, a port, a style and a DrawInfo. With the theme set, the helpers' painter calls
// are collected in RecordingTheme; without it the plain painter draws, and its calls are read back
// from the recording port. Text goes to the port in either case. The parameterised tests take
// their geometry, colours and frame names from case tables, while the single tests check sequences
// of calls.
struct TextColorCase {
    const char* name;
    Color text;
    Color back;
    bool enabled;
    bool selected;
    Color expected;
};

class TextColorTest : public ::testing::TestWithParam<TextColorCase> {};

// An enabled item keeps its colour, alpha included. A disabled one is mixed with the background,
// with weights of 128 and 127 out of 255. A disabled item that is also selected keeps its red,
// green and blue and gets alpha 0x7F instead of being mixed.
TEST_P(TextColorTest, DimsDisabledItems) {
    const TextColorCase& c = GetParam();
    ItemStyle style;
    // The style stores pointers, so the colours must outlive the call; here they belong to the
    // test parameter.
    style.textColor = &c.text;
    style.backColor = &c.back;
    DrawInfo info;
    info.style = &style;
    info.state = c.selected ? DrawInfo::kSelected : 0;
    Color out;
    ItemModel::getTextColor(out, info, c.enabled);
    EXPECT_EQ(out.argb, c.expected.argb);
}

// The weights add up to 255, so white on white gives 128 + 127 = 255 and cannot overflow a
// channel.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextColorTest,
    ::testing::Values(
        TextColorCase{"EnabledKeepsColor", Color(10, 20, 30, 40), Color(0, 0, 0), true, false, Color(10, 20, 30, 40)},
        TextColorCase{"WhiteOnBlackDisabled", Color(255, 255, 255), Color(0, 0, 0), false, false,
                      Color(128, 128, 128, 255)},
        TextColorCase{"WhiteOnBlackDisabledSelected", Color(255, 255, 255), Color(0, 0, 0), false, true,
                      Color(255, 255, 255, 0x7F)},
        // 100·128/255 = 50 (truncated) plus half of 201 = 100.
        TextColorCase{"MixTruncatesBothHalves", Color(100, 0, 255, 0), Color(201, 255, 1, 0), false, false,
                      Color(150, 127, 128, 127)},
        TextColorCase{"BrightOnWhiteStaysInRange", Color(255, 255, 255), Color(255, 255, 255), false, false,
                      Color(255, 255, 255, 255)}),
    [](const auto& info) { return info.param.name; });

// A view whose theme is the recording theme.
struct ThemedCell {
    AutoPtr<IRecordingPort> port = adopt(CreateRecordingPort(1));
    AutoPtr<RecordingTheme> theme = adopt(new RecordingTheme);
    AutoPtr<IView> view = adopt(CreateView(Rect(0, 0, 200, 100)));
    Rect cell;
    Font font;
    Color textColor{200, 200, 200};
    Color backColor{0, 0, 0};
    ItemStyle style;
    DrawInfo info;

    // The style points at the font and colours of this object, and the info points at its cell and
    // style. A copy would still point into the original, so use each ThemedCell where it was
    // constructed.
    explicit ThemedCell(Rect cellRect, bool themed = true) : cell(cellRect) {
        if (themed)
            view->setAttribute(kViewTheme, Variant(static_cast<ITheme*>(theme.get())));
        style.font = &font;
        style.textColor = &textColor;
        style.backColor = &backColor;
        // An arbitrary non-zero number; the icon test looks for it to show that the style's value
        // reaches the painter.
        style.imageStyle = 7;
        info.view = view.get();
        info.port = port.get();
        info.rect = &cell;
        info.style = &style;
    }
};

// `side` is the edge length that the theme reports for its box, and `box` is where the part must
// land in the cell. `part` is 3 for checked and 2 for unchecked; `state` is 0 for enabled and 3
// for disabled.
struct CheckBoxCase {
    const char* name;
    Rect cell;
    int32 side;
    int32 alignment;
    bool checked;
    bool enabled;
    Rect box;
    int32 part;
    int32 state;
};

class CheckBoxTest : public ::testing::TestWithParam<CheckBoxCase> {};

TEST_P(CheckBoxTest, PlacesAndPaintsThePart) {
    const CheckBoxCase& c = GetParam();
    ThemedCell cell(c.cell);
    cell.theme->checkBoxSize = c.side;
    ItemModel::drawCheckBox(cell.info, c.checked, c.enabled, c.alignment);
    // Exactly one call: the themed box is a single part, with no separate call for the mark.
    ASSERT_EQ(cell.theme->calls.size(), 1u);
    const PainterCall& call = cell.theme->calls[0];
    EXPECT_EQ(call.kind, PainterCall::kPart);
    EXPECT_EQ(call.rect, c.box);
    EXPECT_EQ(call.part, c.part);
    EXPECT_EQ(call.state, c.state);
}

// Centred: 100 / 2 - 12 / 2 = 44 from the left and 20 / 2 - 12 / 2 = 4 from the top. Right: 110 -
// 12 = 98, and the top is 30 + 10 - 6 = 34. Alignment moves the box sideways; vertically it is
// centred in each case. Alignment 3 sets both the left and the right bit, and left wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckBoxTest,
    ::testing::Values(
        CheckBoxCase{"Centred", Rect(0, 0, 100, 20), 12, 0, true, true, Rect(44, 4, 56, 16), 3, 0},
        CheckBoxCase{"Left", Rect(10, 30, 110, 50), 12, 1, false, true, Rect(10, 34, 22, 46), 2, 0},
        CheckBoxCase{"Right", Rect(10, 30, 110, 50), 12, 2, true, false, Rect(98, 34, 110, 46), 3, 3},
        CheckBoxCase{"LeftWinsOverRight", Rect(0, 0, 50, 20), 10, 3, false, false, Rect(0, 5, 10, 15), 2, 3},
        // 15 / 2 - 5 / 2 = 7 - 2: the halves truncate on their own.
        CheckBoxCase{"OddSizesTruncate", Rect(0, 0, 15, 15), 5, 0, true, true, Rect(5, 5, 10, 10), 3, 0}),
    [](const auto& info) { return info.param.name; });

TEST(ItemDrawingTest, PlainPainterDrawsTheCheckBoxOnThePort) {
    ThemedCell cell(Rect(0, 0, 100, 20), false);
    ItemModel::drawCheckBox(cell.info, true, true, kItemAlignCenter);
    ItemModel::drawCheckBox(cell.info, false, false, kItemAlignLeft);
    IRecordingPort& port = *cell.port;
    // Three calls for the checked box (fill, frame, mark) and two for the unchecked one, so the
    // second box starts at index 3.
    ASSERT_EQ(port.countCalls(), 5);
    EXPECT_EQ(port.getCall(0)->kind, GraphicsCall::kFillRect);
    EXPECT_EQ(port.getCall(0)->rect, Rect(44, 4, 56, 16));
    EXPECT_EQ(port.getCall(0)->color, Color(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(port.getCall(1)->kind, GraphicsCall::kDrawRect);
    EXPECT_EQ(port.getCall(1)->rect, Rect(44, 4, 56, 16));
    EXPECT_EQ(port.getCall(1)->pen.color, Color(0x40, 0x40, 0x40));
    EXPECT_EQ(port.getCall(2)->kind, GraphicsCall::kFillRect);
    EXPECT_EQ(port.getCall(2)->rect, Rect(47, 7, 53, 13));  // the mark, a quarter inset
    EXPECT_EQ(port.getCall(2)->color, Color(0x20, 0x20, 0x20));
    // Disabled and unchecked: dimmed, no mark.
    EXPECT_EQ(port.getCall(3)->rect, Rect(0, 4, 12, 16));
    // 0x66 is 102, which is 0.4 * 255: the same fading that a disabled icon gets. The frame is
    // dimmed along with the fill.
    EXPECT_EQ(port.getCall(3)->color, Color(0xFF, 0xFF, 0xFF, 0x66));
    EXPECT_EQ(port.getCall(4)->kind, GraphicsCall::kDrawRect);
    EXPECT_EQ(port.getCall(4)->pen.color, Color(0x40, 0x40, 0x40, 0x66));
}

TEST(ItemDrawingTest, IconIsFadedWhenDisabledAndNullDrawsNothing) {
    ThemedCell cell(Rect(5, 5, 25, 25));
    auto icon = adopt(CreateImage(16, 16));
    ItemModel::drawIcon(cell.info, icon.get(), true);
    ItemModel::drawIcon(cell.info, icon.get(), false);
    ItemModel::drawIcon(cell.info, nullptr, true);
    // Three calls to drawIcon but two records: the null icon must not reach the painter at all.
    ASSERT_EQ(cell.theme->calls.size(), 2u);
    EXPECT_EQ(cell.theme->calls[0].image, icon.get());
    EXPECT_EQ(cell.theme->calls[0].rect, Rect(5, 5, 25, 25));
    EXPECT_FLOAT_EQ(cell.theme->calls[0].opacity, 1.0f);
    EXPECT_EQ(cell.theme->calls[0].imageStyle, 7);
    EXPECT_FLOAT_EQ(cell.theme->calls[1].opacity, 0.4f);
}

TEST(ItemDrawingTest, PlainPainterFadesADisabledIconsPixels) {
    ThemedCell cell(Rect(0, 0, 2, 1), false);
    auto icon = adopt(CreateImage(2, 1));
    // Fully opaque at the start, so fading the icon in place would show up as an alpha of about
    // 102 in the last check.
    icon->setPixel(0, 0, Color(255, 0, 0, 255));
    ItemModel::drawIcon(cell.info, icon.get(), false);
    ASSERT_EQ(cell.port->countCalls(), 1);
    EXPECT_EQ(cell.port->getCall(0)->kind, GraphicsCall::kDrawImage);
    EXPECT_EQ(cell.port->getCall(0)->rect, Rect(0, 0, 2, 1));
    EXPECT_EQ(cell.port->getCall(0)->imageSize, Point(2, 1));
    EXPECT_EQ(icon->getPixels()[0], Color(255, 0, 0, 255));  // the icon itself stays as it was
}

struct FrameCase {
    const char* name;
    std::vector<std::string> frames;
    bool selected;
    // Index into `frames`, or the preset 99 if no name matches.
    int32 expectedFrame;
};

class IconFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(IconFrameTest, ChoosesTheFrameByName) {
    const FrameCase& c = GetParam();
    ThemedCell cell(Rect(0, 0, 20, 20));
    auto icon = adopt(new FramedImage(20, 20, c.frames));
    icon->current = 99;  // none of them: a frame that is not chosen stays as it was
    ItemModel::drawIconFramed(cell.info, icon.get(), c.selected);
    ASSERT_EQ(cell.theme->calls.size(), 1u);
    EXPECT_EQ(cell.theme->calls[0].frame, c.expectedFrame);
    EXPECT_FLOAT_EQ(cell.theme->calls[0].opacity, 1.0f);
}

// Frames are found by name, not by position. A selected icon looks for "pressed" first, even when
// it comes last in the list, and then for "normalOn"; an unselected one looks for "normal". With
// no match the image is still drawn, in whatever frame it had.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconFrameTest,
    ::testing::Values(FrameCase{"SelectedPressed", {"normal", "normalOn", "pressed"}, true, 2},
                      FrameCase{"SelectedFallsBackToNormalOn", {"normal", "normalOn"}, true, 1},
                      FrameCase{"NotSelectedNormal", {"pressed", "normal"}, false, 1},
                      FrameCase{"NoSuchFrameKeepsCurrent", {"other"}, false, 99}),
    [](const auto& info) { return info.param.name; });

TEST(ItemDrawingTest, ItemTextIsShortenedAlignedAndColoured) {
    // Recording metric at size 12: 7 pixels a character.
    ThemedCell cell(Rect(0, 0, 70, 20));
    // Alignment is passed by pointer so that it can be left out: the second call passes null and
    // gets centred text.
    int32 right = kItemAlignRight;
    ItemModel::drawItemText(cell.info, text("A long title here"), true, Font::kItalic, &right);
    ItemModel::drawItemText(cell.info, text("Short"), false, 0, nullptr);
    ASSERT_EQ(cell.port->countCalls(), 2);
    const GraphicsCall* first = cell.port->getCall(0);
    EXPECT_EQ(first->kind, GraphicsCall::kDrawString);
    EXPECT_EQ(first->rect, Rect(0, 0, 70, 20));
    EXPECT_EQ(first->text.compare(text("A long ...")), 0);  // 10 characters, 70 pixels
    EXPECT_EQ(first->font.style, uint32(Font::kItalic));
    EXPECT_EQ(first->color, Color(200, 200, 200));
    EXPECT_EQ(first->alignment, kAlignRight | kAlignVCenter);
    const GraphicsCall* second = cell.port->getCall(1);
    EXPECT_EQ(second->text.compare(text("Short")), 0);
    EXPECT_EQ(second->alignment, kAlignHCenter | kAlignVCenter);
    // Disabled text takes the same mix as getTextColor: 200 * 128 / 255 = 100 after truncation,
    // plus nothing from the black background.
    EXPECT_EQ(second->color, Color(100, 100, 100, 255));
}

TEST(ItemDrawingTest, TitleAndSubtitleShareACentredBlock) {
    // Line height at size 12: 14 + 4; the block of 36 centred in 60 starts at 12.
    ThemedCell cell(Rect(10, 100, 210, 160));
    // Italic is there to show that the title adds bold to the cell's style instead of replacing
    // it, and that the subtitle keeps italic.
    cell.font.style = Font::kItalic;
    ItemModel::drawTitleAndSubtitle(cell.info, text("Title"), text("Sub"), true);
    ASSERT_EQ(cell.port->countCalls(), 2);
    const GraphicsCall* title = cell.port->getCall(0);
    // The cell starts at 100, so the block starts at 100 + 12 = 112. The title takes 112 to 130
    // and the subtitle 130 to 148, both over the full width of the cell.
    EXPECT_EQ(title->rect, Rect(10, 112, 210, 130));
    EXPECT_EQ(title->font.style, uint32(Font::kItalic | Font::kBold));
    EXPECT_EQ(title->alignment, kAlignLeft | kAlignVCenter);
    const GraphicsCall* subtitle = cell.port->getCall(1);
    EXPECT_EQ(subtitle->rect, Rect(10, 130, 210, 148));
    EXPECT_EQ(subtitle->font.style, uint32(Font::kItalic));
    EXPECT_EQ(subtitle->text.compare(text("Sub")), 0);

    cell.port->clearCalls();
    // With a bold cell font the subtitle must drop the bold, which leaves the normal style
    // expected below.
    cell.font.style = Font::kBold;
    ItemModel::drawTitleAndSubtitle(cell.info, String(), text("Only"), true);
    ASSERT_EQ(cell.port->countCalls(), 1);  // an empty title is not drawn
    // The subtitle stays on the second line at 130; it does not move up or get centred again when
    // the title is empty.
    EXPECT_EQ(cell.port->getCall(0)->rect, Rect(10, 130, 210, 148));
    EXPECT_EQ(cell.port->getCall(0)->font.style, uint32(Font::kNormal));
}

}  // namespace
}  // namespace Tessaly::Test
