// The keyboard and drum painters on the recording port: key geometry per key at 5, 30 and 100
// pixels per pitch in both orientations, hit testing, state colours with and without images,
// the name font, and drum pad names.
#include "keyboard_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Tessaly;

namespace {

// A keyboard whose pitch p starts at p * span (horizontal) or (127 - p) * span (vertical).
AutoPtr<PitchScale> unscrolledKeyboard(int32 orientation, int32 span) {
    // The view is as long as all 128 keys, and the zoom factor counts pitches per pixel, hence 1 /
    // span. With span 30, pitch 60 starts at 1800 horizontally and at (127 - 60) * 30 = 2010
    // vertically. Tests that need a smaller or scrolled view set it afterwards.
    auto scale = adopt(new PitchScale(orientation));
    scale->setViewSize(128 * span);
    scale->setZoomFactor(1.0 / span);
    return scale;
}

struct KeyGeometryCase {
    const char* name;
    int32 orientation;
    int32 span;
    int32 pitch;
    Rect key;
};

TEST(KeyboardGeometry, EveryKindOfKeyAtThreeSizesAndBothOrientations) {
    const int32 H = Scale::kHorizontal;
    const int32 V = Scale::kVertical;
    // A black key takes just its own pitch and 65 of the 100 pixels of depth: C# at 30 runs from
    // 61 * 30 = 1830 to 1860. White keys reach under it and meet at one edge: 69 % of 30 is about
    // 21, so C ends at 1851 and D starts there. The vertical rectangles are the horizontal ones
    // mirrored in 128 * span: 3840 - 1851 = 1989 and 3840 - 1800 = 2040 for C.
    const KeyGeometryCase cases[] = {
        // Horizontal, 100 pixels deep: C reaches 69 % into C#, D starts 31 % into it.
        {"C at 30", H, 30, 60, {1800, 0, 1851, 100}},
        {"C# at 30", H, 30, 61, {1830, 0, 1860, 65}},
        {"D at 30", H, 30, 62, {1851, 0, 1900, 100}},
        {"E at 30", H, 30, 64, {1900, 0, 1950, 100}},
        {"C at 5", H, 5, 60, {300, 0, 308, 100}},
        {"C# at 5", H, 5, 61, {305, 0, 310, 65}},
        {"D at 5", H, 5, 62, {308, 0, 317, 100}},
        {"C at 100", H, 100, 60, {6000, 0, 6169, 100}},
        {"C# at 100", H, 100, 61, {6100, 0, 6200, 65}},
        {"D at 100", H, 100, 62, {6169, 0, 6332, 100}},
        {"lowest C at 30", H, 30, 0, {0, 0, 51, 100}},
        // Vertical, 100 pixels wide, pitch 127 at the top.
        {"C at 30 vertical", V, 30, 60, {0, 1989, 100, 2040}},
        {"C# at 30 vertical", V, 30, 61, {0, 1980, 65, 2010}},
        {"D at 30 vertical", V, 30, 62, {0, 1940, 100, 1989}},
        {"C at 5 vertical", V, 5, 60, {0, 332, 100, 340}},
        {"C# at 5 vertical", V, 5, 61, {0, 330, 65, 335}},
        {"D at 100 vertical", V, 100, 62, {0, 6468, 100, 6631}},
        {"lowest C at 30 vertical", V, 30, 0, {0, 3789, 100, 3840}},
    };
    KeyboardScalePainter painter;
    for (const KeyGeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scale = unscrolledKeyboard(c.orientation, c.span);
        Rect key;
        // The bounds give the depth across the keys; along the scale the rectangle is not clipped
        // to them, as C at 1800 lies far outside the 100 pixels.
        painter.getKeyRect(key, c.pitch, scale.get(), {0, 0, 100, 100});
        EXPECT_EQ(key, c.key);
    }
}

struct HitCase {
    const char* name;
    Point where;
    int32 pitch;
};

TEST(KeyboardGeometry, HitTestPrefersBlackKeysAndFallsBackOnTheScale) {
    // C (1800 to 1851) and C# (1830 to 1860, 65 deep) share x = 1835: at y = 30 the black key
    // wins, at y = 80 only the white one is there. The last two points lie outside 0 to 3840, hit
    // no key and get the nearest end of the scale.
    const HitCase cases[] = {
        {"inside C#", {1835, 30}, 61},
        {"white part of C below C#'s end", {1835, 80}, 60},
        {"white part of D below C#'s end", {1855, 80}, 62},
        {"inside D#", {1905, 30}, 63},
        {"E below D#'s end", {1905, 80}, 64},
        {"past the last key", {3900, 50}, 127},
        {"before the first key", {-20, 50}, 0},
    };
    KeyboardScalePainter painter;
    auto scale = unscrolledKeyboard(Scale::kHorizontal, 30);
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(painter.pitchAtPoint(scale.get(), {0, 0, 100, 100}, c.where), c.pitch);
    }
}

// Matches the whole rectangle exactly and returns the first such fill, or null. The call belongs
// to the port, so the pointer must not be used after it.
const GraphicsCall* findFill(IRecordingPort& port, const Rect& rect) {
    for (int32 i = 0; i < port.countCalls(); i++)
        if (port.getCall(i)->kind == GraphicsCall::kFillRect && port.getCall(i)->rect == rect)
            return port.getCall(i);
    return nullptr;
}

TEST(KeyboardGeometry, HitTestAndDrawingUseTheKeysOfGetKeyRect) {
    // Horizontal scrolling uses negative offsets, vertical positive ones. The view is 700 long: at
    // 5 pixels per pitch the keyboard ends at 640, so the points after it test the fallback; at
    // 100 vertically, 12100 = 12800 - 700 is the far end.
    struct Case {
        const char* name;
        int32 orientation;
        int32 span;
        int32 offset;
    } const cases[] = {
        {"horizontal at 5", Scale::kHorizontal, 5, 0},
        {"horizontal at 7 scrolled", Scale::kHorizontal, 7, -300},
        {"horizontal at 30 scrolled", Scale::kHorizontal, 30, -1800},
        {"horizontal at 100 at the top", Scale::kHorizontal, 100, -12000},
        {"vertical at 5", Scale::kVertical, 5, 0},
        {"vertical at 13 scrolled", Scale::kVertical, 13, 500},
        {"vertical at 100 at the bottom", Scale::kVertical, 100, 12100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardScalePainter painter;
        painter.showText = false;
        auto scale = unscrolledKeyboard(c.orientation, c.span);
        scale->setViewSize(700);
        scale->setOffset(c.offset);
        const Rect bounds = c.orientation == Scale::kHorizontal ? Rect(0, 0, 700, 90) : Rect(0, 0, 90, 700);
        // These rectangles are the reference for both halves of the test: hit test and drawing
        // have to agree with getKeyRect to the pixel, however they work out their keys.
        Rect keys[128];
        for (int32 p = 0; p < 128; p++)
            painter.getKeyRect(keys[p], p, scale.get(), bounds);
        // Hit test: the black keys first, then the white ones, as getKeyRect places them.
        for (int32 along = -3; along < 703; along++)
            for (int32 across : {10, 50, 80}) {
                const Point where = c.orientation == Scale::kHorizontal ? Point(along, across) : Point(across, along);
                // -1 means no key yet. Two passes, because black keys lie on white ones: the white
                // keys are looked at only if no black one holds the point.
                int32 expected = -1;
                for (int32 pass = 0; pass < 2 && expected < 0; pass++)
                    for (int32 p = 127; p >= 0 && expected < 0; p--)
                        if (PitchScalePainter::isBlackPitch(p) == (pass == 0) && keys[p].pointInside(where))
                            expected = p;
                if (expected < 0)
                    expected = scale->pixelToPitch(along);
                ASSERT_EQ(painter.pitchAtPoint(scale.get(), bounds, where), expected) << along << "," << across;
            }
        // Drawing: every black key in the view is filled at its rectangle.
        auto port = adopt(CreateRecordingPort(1));
        painter.draw(scale.get(), bounds, *port, bounds);
        for (int32 p = 0; p < 128; p++)
            if (PitchScalePainter::isBlackPitch(p) && !keys[p].intersected(bounds).isEmpty()) {
                // Keys cut by the view's edge count too: they must be filled at their whole
                // rectangle, not at the visible part.
                const GraphicsCall* fill = findFill(*port, keys[p]);
                ASSERT_NE(fill, nullptr) << p;
                EXPECT_EQ(fill->color, painter.blackKey);
            }
    }
}

TEST(KeyboardPainting, ARedrawOfOneKeyDrawsOnlyTheLinesThatMeetIt) {
    KeyboardScalePainter painter;
    painter.showText = false;
    auto scale = unscrolledKeyboard(Scale::kHorizontal, 30);
    auto port = adopt(CreateRecordingPort(1));
    // The update is just the rectangle of pitch 61. The edge between C and D, at 1851, lies within
    // 1830 to 1860; the next edge between white keys, at 1900, does not.
    painter.draw(scale.get(), {0, 0, 3840, 100}, *port, {1830, 0, 1860, 65});  // C# 60
    std::vector<int32> lines;
    for (int32 i = 0; i < port->countCalls(); i++)
        if (port->getCall(i)->kind == GraphicsCall::kDrawLine)
            lines.push_back(port->getCall(i)->from.x);
    // The separators under C# (C | D), and under the black keys beside it only where they reach.
    EXPECT_EQ(lines, std::vector<int32>{1851});
}

TEST(KeyboardPainting, PressedKeysTakeTheirStateColoursWithoutImages) {
    KeyboardScalePainter painter;
    painter.showText = false;
    auto scale = unscrolledKeyboard(Scale::kHorizontal, 30);
    scale->setKeyState(60, 1);
    scale->setKeyState(61, 1);
    scale->setHoverKey(62);
    auto port = adopt(CreateRecordingPort(1));
    painter.draw(scale.get(), {0, 0, 3840, 100}, *port, {1800, 0, 1950, 100});

    // These are the painter's own colours, as no style was read. The pressed black key is the
    // pressed white one lightened by 25: 127 + 25 = 152.
    struct Expect {
        const char* name;
        Rect key;
        Color color;
    } expects[] = {{"pressed C", {1800, 0, 1851, 100}, Color(127, 127, 127)},
                   {"pressed C#", {1830, 0, 1860, 65}, Color(152, 152, 152)},
                   {"hovered D", {1851, 0, 1900, 100}, Color(191, 191, 191)},
                   {"normal D#", {1890, 0, 1920, 65}, Color(72, 72, 72)}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.name);
        const GraphicsCall* call = findFill(*port, e.key);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->color, e.color);
    }
    // A pressed black key has no tip strip; a normal one has.
    EXPECT_EQ(findFill(*port, {1831, 60, 1859, 64}), nullptr);
    // The strip sits inside D# (1890 to 1920, 65 deep), one pixel in from the sides and the tip
    // and four pixels high. ASSERT comes first since the next line dereferences the result.
    ASSERT_NE(findFill(*port, {1891, 60, 1919, 64}), nullptr);
    EXPECT_EQ(findFill(*port, {1891, 60, 1919, 64})->color, Color(24, 24, 24));
    // Keys outside the update rectangle are skipped.
    EXPECT_EQ(findFill(*port, {1950, 0, 1980, 65}), nullptr);
}

TEST(KeyboardPainting, KeyImagesShowTheFrameOfTheState) {
    // FramedImage notes the names of the frames asked for, so frames shows the state chosen for
    // each key, in drawing order.
    auto white = adopt(new Tessaly::Test::FramedImage);
    auto black = adopt(new Tessaly::Test::FramedImage);
    auto style = adopt(CreateVisualStyle(CString("Keyboard")));
    style->setImage(CString("whitekey"), white.get());
    style->setImage(CString("blackkey"), black.get());
    style->setMetric(CString("notext"), 1);
    style->setMetric(CString("forcepressedcolor"), 1);
    KeyboardScalePainter painter;
    painter.updateStyle(style.get());
    EXPECT_FALSE(painter.showText);

    auto scale = unscrolledKeyboard(Scale::kHorizontal, 30);
    scale->setHoverKey(62);
    scale->setKeyState(61, 1);
    auto port = adopt(CreateRecordingPort(1));
    // C# (to 1860) and D# (from 1890) both reach into the update from 1851 to 1900, so two black
    // keys are drawn with the one white key, the higher pitch first.
    painter.draw(scale.get(), {0, 0, 3840, 100}, *port, {1851, 0, 1900, 100});  // D alone and its neighbours
    EXPECT_EQ(white->frames, std::vector<std::string>{"mouseover"});  // D alone: C ends where D starts
    EXPECT_EQ(black->frames, (std::vector<std::string>{"normal", "pressed"}));     // D#, then C#
    bool drewD = false;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        if (call->kind == GraphicsCall::kDrawImage && call->rect == Rect(1851, 0, 1900, 100)) {
            drewD = true;
            EXPECT_EQ(call->source, Rect(0, 0, 4, 4));
        }
    }
    EXPECT_TRUE(drewD);
    // The pressed C# is forced to the pressed colour inside its frame.
    ASSERT_NE(findFill(*port, {1831, 1, 1859, 64}), nullptr);
    // 127 is the pressed colour itself: the forced fill does not use the lighter 152 that a
    // pressed black key gets without images.
    EXPECT_EQ(findFill(*port, {1831, 1, 1859, 64})->color, Color(127, 127, 127));
}

TEST(KeyboardPainting, NamesAreDrawnUnlessTheStyleSaysNotextExactlyOne) {
    struct Case {
        float notext;
        bool drawn;
    } cases[] = {{1.0f, false}, {0.5f, true}, {0.0f, true}};
    for (const Case& c : cases) {
        auto style = adopt(CreateVisualStyle(CString("Keyboard")));
        style->setMetric(CString("notext"), c.notext);
        KeyboardScalePainter painter;
        painter.updateStyle(style.get());
        auto scale = unscrolledKeyboard(Scale::kHorizontal, 30);
        auto port = adopt(CreateRecordingPort(1));
        // The update ends at 1830, where C# starts, so C is the only key in it and at most one
        // name can be drawn.
        painter.draw(scale.get(), {0, 0, 3840, 100}, *port, {1800, 0, 1830, 100});
        int32 strings = 0;
        for (int32 i = 0; i < port->countCalls(); i++)
            if (port->getCall(i)->kind == GraphicsCall::kDrawString) {
                strings++;
                EXPECT_EQ(MutableCString(port->getCall(i)->text, Encoding::kUTF8), MutableCString("C 3"));
            }
        EXPECT_EQ(strings, c.drawn ? 1 : 0) << c.notext;
    }
}

TEST(KeyboardPainting, NamesStandUpwardsInTheMiddleOfTheirKey) {
    KeyboardScalePainter painter;
    auto scale = unscrolledKeyboard(Scale::kHorizontal, 30);
    auto port = adopt(CreateRecordingPort(1));
    painter.draw(scale.get(), {0, 0, 3840, 100}, *port, {1800, 0, 1851, 100});
    const GraphicsCall* name = nullptr;
    const GraphicsCall* turn = nullptr;
    // Keeps the last transform added before the first text, which is the one the name is drawn
    // under.
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        if (call->kind == GraphicsCall::kDrawString)
            name = call;
        else if (call->kind == GraphicsCall::kAddTransform && !name)
            turn = call;
    }
    ASSERT_NE(name, nullptr);
    ASSERT_NE(turn, nullptr);
    // A quarter turn to the left: the text runs up from y = 99, one pixel above the key's lower
    // edge, and its downward axis from 0 to 51 becomes x from 1800 to 1851.
    EXPECT_EQ(turn->transform, (Transform{0, -1, 1, 0, 1800, 99}));
    // In the turned frame the rectangle runs across the whole 51-pixel C; the text sits in its
    // middle, not along the key's left edge.
    EXPECT_EQ(name->rect.top, 0);
    EXPECT_EQ(name->rect.bottom, 51);
    EXPECT_EQ(name->alignment, kAlignCenter);
}

TEST(KeyboardPainting, TheNameFontShrinksToThePitchSpan) {
    // A size that fits the span stays as it is: 12 at 20, 40 at 100. A larger one shrinks, but not
    // always to the span itself: 12 at 10 becomes 10, 40 at 35 becomes 30. At 5 the result is 8,
    // so the font can still be larger than the span.
    struct Case {
        int32 span;
        float size;
        float prepared;
    } cases[] = {{5, 10, 8}, {35, 40, 30}, {100, 40, 40}, {20, 12, 12}, {10, 12, 10}};
    for (const Case& c : cases) {
        KeyboardScalePainter painter;
        painter.font.size = c.size;
        auto scale = unscrolledKeyboard(Scale::kHorizontal, c.span);
        EXPECT_EQ(painter.prepareFont(scale.get()).size, c.prepared) << c.span;
    }
}

TEST(KeyboardPainting, BlackKeyColoursAreDerivedFromTheWhiteOnes) {
    KeyboardScalePainter painter;
    EXPECT_EQ(painter.hiliteBlack, Color(255, 255, 255));
    EXPECT_EQ(painter.selectBlack, Color(251, 251, 251));
    EXPECT_EQ(painter.pressedBlack, Color(152, 152, 152));
    auto style = adopt(CreateVisualStyle(CString("Keyboard")));
    style->setColor(CString("pressed"), Color(10, 20, 30));
    style->setColor(CString("selectblack"), Color(1, 2, 3));
    painter.updateStyle(style.get());
    // Derived by adding 25 to each channel of the style's pressed colour: 10, 20, 30 give 35, 45,
    // 55. A selectblack named in the style is taken as it stands.
    EXPECT_EQ(painter.pressedBlack, Color(35, 45, 55));
    EXPECT_EQ(painter.selectBlack, Color(1, 2, 3));
}

TEST(DrumPainting, PadsShowTheirNamesAndOnlyCsWithoutOne) {
    auto list = adopt(new Tessaly::Test::FixedPitchInfoList);
    // Pads 38 and 35 stay without text, and 36 falls back on its note name, being a C. The texts
    // come in drawing order, from the high pitch down: Rim for 37, then C 1 for 36.
    list->add(37, "Rim");
    auto scale = unscrolledKeyboard(Scale::kVertical, 20);
    scale->setPitchInfoList(list->asUnknown());
    DrumScalePainter painter;
    auto port = adopt(CreateRecordingPort(1));
    // Pads 35 .. 38: (127 - p) * 20.
    painter.draw(scale.get(), {0, 0, 80, 2560}, *port, {0, 1780, 80, 1860});
    std::vector<std::string> texts;
    for (int32 i = 0; i < port->countCalls(); i++)
        if (port->getCall(i)->kind == GraphicsCall::kDrawString)
            texts.push_back(MutableCString(port->getCall(i)->text, Encoding::kUTF8).text());
    EXPECT_EQ(texts, (std::vector<std::string>{"Rim", "C 1"}));
    // The black pad 37 is named, the black pad 39 is not: both are filled in the black colour.
    ASSERT_NE(findFill(*port, {0, 1800, 80, 1820}), nullptr);
    // Pad 37 covers (127 - 37) * 20 = 1800 to 1820 and the whole width of 80: unlike a black key,
    // the pad of a black pitch is not shorter than the others.
    EXPECT_EQ(findFill(*port, {0, 1800, 80, 1820})->color, Color(72, 72, 72));
    EXPECT_EQ(painter.pitchAtPoint(scale.get(), {0, 0, 80, 2560}, {5, 1805}), 37);
}

TEST(DrumPainting, NamesStayReadableOnEveryPad) {
    auto list = adopt(new Tessaly::Test::FixedPitchInfoList);
    list->add(36, "Kick");
    list->add(37, "Rim");
    list->add(38, "Snare");
    auto scale = unscrolledKeyboard(Scale::kVertical, 20);
    scale->setPitchInfoList(list->asUnknown());
    // Gives a pressed pad besides the white 36 and the black 37, so each text colour meets three
    // backgrounds.
    scale->setKeyState(38, 1);
    struct Case {
        const char* name;
        Color text;
        Color expected;
    } const cases[] = {
        // Black on the dark grey pad of a black class could not be read: white instead.
        {"Kick", Color(0, 0, 0), Color(0, 0, 0)},
        {"Rim", Color(0, 0, 0), Color(255, 255, 255)},
        {"Snare", Color(0, 0, 0), Color(0, 0, 0)},
        // A light text colour keeps to the dark and pressed pads and gives way on the white ones.
        {"Kick", Color(230, 230, 230), Color(72, 72, 72)},
        {"Rim", Color(230, 230, 230), Color(230, 230, 230)},
        {"Snare", Color(230, 230, 230), Color(230, 230, 230)},
    };
    for (const Case& c : cases) {
        // Each name comes twice, so the red part of the text colour tells the cases apart.
        SCOPED_TRACE(testing::Message() << c.name << " " << int(c.text.getRed()));
        DrumScalePainter painter;
        painter.textColor = c.text;
        auto port = adopt(CreateRecordingPort(1));
        painter.draw(scale.get(), {0, 0, 80, 2560}, *port, {0, 1780, 80, 1840});  // pads 36 .. 38
        bool found = false;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall* call = port->getCall(i);
            if (call->kind == GraphicsCall::kDrawString &&
                MutableCString(call->text, Encoding::kUTF8) == MutableCString(c.name)) {
                found = true;
                EXPECT_EQ(call->color, c.expected);
            }
        }
        EXPECT_TRUE(found);
    }
}

TEST(DrumPainting, WhitePadsSideBySideAreSeparated) {
    // No black pad lies between E and F or between B and C, so a line has to part them. Pad 41
    // runs from (127 - 41) * 20 = 1720 to 1740, where the line is. In the second case the update
    // starts at 1600, the upper edge of B, with C outside it, and the line is still drawn.
    struct Case {
        const char* name;
        int32 orientation;
        Rect update;
        Point from, to;
    } const cases[] = {
        // E 40 and F 41: (127 - p) * 20 from the top; 0 .. 80 across.
        {"E and F vertical", Scale::kVertical, {0, 1720, 80, 1760}, {0, 1740}, {80, 1740}},
        {"B and C vertical", Scale::kVertical, {0, 1600, 80, 1640}, {0, 1600}, {80, 1600}},
        {"E and F horizontal", Scale::kHorizontal, {800, 0, 840, 80}, {820, 0}, {820, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrumScalePainter painter;
        auto scale = unscrolledKeyboard(c.orientation, 20);
        auto port = adopt(CreateRecordingPort(1));
        const Rect bounds = c.orientation == Scale::kVertical ? Rect(0, 0, 80, 2560) : Rect(0, 0, 2560, 80);
        painter.draw(scale.get(), bounds, *port, c.update);
        // Exactly one is expected: the edges between a white and a black pad, such as 1620 under
        // B, get no line.
        int32 lines = 0;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall* call = port->getCall(i);
            if (call->kind == GraphicsCall::kDrawLine) {
                lines++;
                EXPECT_EQ(call->from, c.from);
                EXPECT_EQ(call->to, c.to);
                EXPECT_EQ(call->pen.color, painter.border);
            }
        }
        EXPECT_EQ(lines, 1);
    }
}

// The hit test keeps the key rectangles it worked out: every change of the scale's geometry or of
// the bounds must give what a painter that never saw the scale gives.
TEST(KeyboardPainterTest, KeptKeysFollowEveryChangeOfTheScale) {
    // Lives through all steps, so rectangles wrongly kept from an earlier step would show up as a
    // different pitch. The fresh painter is made anew in each step and has nothing to reuse.
    KeyboardScalePainter kept;
    auto scale = unscrolledKeyboard(Scale::kHorizontal, 20);
    scale->setViewSize(700);
    Rect bounds(0, 0, 700, 90);
    // The changes add up, and each touches one value: after "resized" the view is 500 long while
    // the bounds are still 700 wide. The lambdas hold scale and bounds by reference, so the loop
    // below sees each change.
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"first", [] {}},
        {"scrolled", [&] { scale->setOffset(-600); }},
        {"zoomed", [&] { scale->setZoomFactor(1.0 / 35); }},
        {"resized", [&] { scale->setViewSize(500); }},
        {"other bounds", [&] { bounds = Rect(0, 0, 500, 60); }},
        {"scrolled back", [&] { scale->setOffset(0); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        KeyboardScalePainter fresh;
        for (int32 along = 0; along < bounds.right; along += 3)
            for (int32 across : {5, 40, 55}) {
                const Point where(along, across);
                ASSERT_EQ(kept.pitchAtPoint(scale.get(), bounds, where), fresh.pitchAtPoint(scale.get(), bounds, where))
                    << along << "," << across;
            }
    }
}

}  // namespace
