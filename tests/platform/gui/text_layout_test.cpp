// The GUI library's text layout measured by the recording port: line breaks at line ends and at
// spaces, line ranges, bounds, hit tests, centring and colour runs.
#include "quorix/gui/textlayout.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "quorix/autoptr.h"
#include "test_text.h"

using namespace Quorix;

// Lays out short texts in fixed-size type on a recording port, so that expected positions can be
// worked out by hand. The first test walks the line ranges of texts broken at several widths; the
// second checks bounds, hit tests and colours, then draws and compares the recorded strings. In
// both, an index counts characters of the whole text, line ends included.
TEST(TextLayout, LinesBreakAtLineEndsAndAtSpacesWhereTheWidthIsUsedUp) {
    // Font size 10: each character 6 wide, a line (spacing 1) 12 high.
    struct Case {
        const char* text;
        int32 width;
        std::vector<std::pair<int32, int32>> lines;  // start, length
    };
    // Eight characters need 8 * 6 = 48, so width 47 breaks at the last space, leaving "aa bb" as
    // 0, 5 and "cc" from 6. Width 0 means no limit, and a word without spaces runs past the width.
    const Case cases[] = {
        {"aa bb cc", 0, {{0, 8}}},
        {"aa bb cc", 48, {{0, 8}}},
        {"aa bb cc", 47, {{0, 5}, {6, 2}}},
        {"aa bb cc", 20, {{0, 2}, {3, 2}, {6, 2}}},
        {"aaaaaa bb", 12, {{0, 6}, {7, 2}}},
        {"aa\nbb\n\ncc", 300, {{0, 2}, {3, 2}, {6, 0}, {7, 2}}},
        {"", 300, {{0, 0}}},
    };
    auto port = adopt(CreateRecordingPort(1));
    Font font;
    font.size = 10;
    for (const Case& c : cases) {
        AutoPtr<ITextLayout> layout =
            adopt(CreateTextLayout(port.get(), String::fromUTF8(c.text), c.width, 100, font, 1.0f, kTextLayoutLeft));
        ASSERT_NE(layout, nullptr);
        std::vector<std::pair<int32, int32>> lines;
        int32 index = 0;
        // Including the text length lets empty text give its one empty line.
        while (index <= layout->getTextLength()) {
            int32 start = -1, length = -1;
            ASSERT_TRUE(layout->getLineRange(start, length, index)) << c.text << " " << index;
            lines.emplace_back(start, length);
            // The extra 1 steps over the space or line end, which belongs to no line: 0 + 5 + 1 =
            // 6, then 6 + 2 + 1 = 9 ends the loop.
            index = start + length + 1;
        }
        EXPECT_EQ(lines, c.lines) << c.text << " in " << c.width;
        int32 start = 0, length = 0;
        EXPECT_FALSE(layout->getLineRange(start, length, layout->getTextLength() + 1));
        EXPECT_FALSE(layout->getLineRange(start, length, -1));
    }
}

TEST(TextLayout, BoundsHitTestsCentringAndColourRuns) {
    auto port = adopt(CreateRecordingPort(1));
    Font font;
    font.size = 10;
    AutoPtr<ITextLayout> left = adopt(CreateTextLayout(port.get(), String::fromASCII("aa bb\ncc"), 100, 100, font, 2.0f, kTextLayoutLeft));
    AutoPtr<ITextLayout> centred = adopt(CreateTextLayout(port.get(), String::fromASCII("aa bb\ncc"), 100, 100, font, 2.0f, kTextLayoutCentered));
    // Lines 24 high (12 × 2); "aa bb" 30 wide, "cc" 12 wide.
    EXPECT_EQ(left->getBounds(0, 2), Rect(0, 0, 12, 24));
    EXPECT_EQ(left->getBounds(3, 3), Rect(18, 0, 30, 24)) << "bb and the line end";
    EXPECT_EQ(left->getBounds(3, 4), Rect(0, 0, 30, 48)) << "into the next line";
    EXPECT_EQ(left->getBounds(0, 8), Rect(0, 0, 30, 48));
    // "cc" is centred in 100: (100 - 12) / 2 = 44.
    EXPECT_EQ(centred->getBounds(6, 2), Rect(44, 24, 56, 48));
    EXPECT_EQ(left->getBounds(5, 1), Rect()) << "the line end alone";
    // A hit goes to the nearest gap between characters: 8 / 6 is nearer 1, 29 / 6 nearer 5. Points
    // above or below count for the first or last line. Centred, x 50 is 6 into "cc", giving 6 + 1
    // = 7.
    const struct {
        Point point;
        int32 left, centred;
    } hits[] = {{{0, 5}, 0, 0}, {{8, 5}, 1, 0}, {{29, 5}, 5, 0}, {{200, 5}, 5, 5}, {{50, 30}, 8, 7}, {{0, 500}, 6, 6}, {{4, -10}, 1, 0}};
    for (const auto& h : hits) {
        EXPECT_EQ(left->hitTest(h.point), h.left) << h.point.x << "," << h.point.y;
        EXPECT_EQ(centred->hitTest(h.point), h.centred) << h.point.x << "," << h.point.y;
    }
    const Color red(0xFF, 0, 0);
    left->setColor(1, 3, red);
    left->setColor(7, 10, red);  // clipped to the text
    // Leaves only the calls of draw in the record.
    port->clearCalls();
    left->draw(*port, Point(10, 100));
    std::vector<std::tuple<std::string, Rect, uint32>> runs;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall& call = *port->getCall(i);
        if (call.kind == GraphicsCall::kDrawString)
            runs.emplace_back(Quorix::Test::toUTF8(call.text), call.rect, call.color.argb);
    }
    const uint32 black = Color(0, 0, 0).argb;
    // One string per colour and line: x starts at 10 + 6 = 16 for the first red run, and the
    // second line at 100 + 24 = 124.
    EXPECT_EQ(runs, (std::vector<std::tuple<std::string, Rect, uint32>>{{"a", Rect(10, 100, 16, 124), black},
                                                                          {"a b", Rect(16, 100, 34, 124), red.argb},
                                                                          {"b", Rect(34, 100, 40, 124), black},
                                                                          {"c", Rect(10, 124, 16, 148), black},
                                                                          {"c", Rect(16, 124, 22, 148), red.argb}}));
    // Outside the text the answer is clear, not the default black.
    EXPECT_EQ(left->getColorAt(100), Color(0, 0, 0, 0));
    EXPECT_EQ(CreateTextLayout(nullptr, String::fromASCII("x"), 10, 10, font, 1.0f, kTextLayoutLeft), nullptr);
}
