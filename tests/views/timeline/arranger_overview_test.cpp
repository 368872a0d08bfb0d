// The arranger overview and the show strip: the layout of the section row, the blocks with
// their fitted names, the current section, the loop, the markers and the position on the
// recording port (exact rectangles and colours), what an update strip leaves out, the taps and
// double taps on sections, and both views through cairo against golden images.
#include "tessaly/views/timeline/arrangeroverview.h"
#include "tessaly/views/timeline/loopstate.h"
#include "tessaly/views/timeline/timeruler.h"

#include "golden_image.h"
#include "music_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace Tessaly;
using namespace Quorix::Test;

namespace {

const Color kOverviewOutside(20, 20, 24);
const Color kOverviewBack(36, 40, 48);
const Color kOverviewLoop(40, 110, 220);
const Color kOverviewMarker(250, 200, 40);
const Color kOverviewCursor(255, 80, 60);
const Color kCurrentFrame(255, 255, 0);
const Color kLightText(250, 250, 250);
const Color kDarkText(10, 10, 10);
const Color kIntro(30, 40, 120);  // dark: light text
const Color kTiny(200, 60, 60);
const Color kVerse(240, 220, 120);  // light: dark text
const Color kChorus(60, 160, 90);

const uint32 kMark = fourCC("Mark");

// A 20-second song at 0.01 s a pixel, the position at 2 s: the content starts at the view's
// left edge (the position stays under the middle of the 400-pixel view), so content and view
// coordinates are the same. Sections: Intro 0-2 s, a 15-pixel block, Verse 2.15-6 s (a name too
// long for it) and Chorus 6-10 s (beyond the view).
struct OverviewFixture {
    AutoPtr<MediaTimeContext> context = newTimeContext();
    ArrangerOverviewModel model;
    std::vector<std::pair<int32, bool>> sectionTaps;
    std::vector<double> located;
    ArrangerOverview* overview = nullptr;
    AutoPtr<IView> view;
    AutoPtr<IVisualStyle> style;

    explicit OverviewFixture(int32 height, bool show = false) {
        model.timeLine = adopt(new TimeLine(context.get(), 300.0, 0.01));
        model.snapper = adopt(new TimeSnapper);
        model.position = MediaTime(context.get(), TimeFormats::kSeconds, 2.0);
        model.endSeconds = 20.0;
        model.sections = {
            {0.0, 2.0, kIntro, String::fromASCII("Intro"), 0},
            {2.0, 2.15, kTiny, String::fromASCII("Tiny"), 0},
            {2.15, 6.0, kVerse,
             String::fromASCII("Verse of the song that goes on far longer than its block can show"), 0},
            {6.0, 10.0, kChorus, String::fromASCII("Chorus"), 0},
        };
        model.markers = {
            {0.0, fourCC("MSta"), String()},
            {1.0, kMark, String::fromASCII("Cue")},
            {4.0, kMark, String()},  // at the view's right edge
            {4.01, kMark, String::fromASCII("Past")},
            {20.0, fourCC("MEnd"), String()},
        };
        model.currentSection = 0;
        model.onSection = [this](int32 index, bool now) { sectionTaps.emplace_back(index, now); };
        model.onLocate = [this](const MediaTime& t) { located.push_back(t.getSeconds()); };
        LoopState& loop = model.timeLine->getRuler().getLoop();
        loop.loopStart = 1.0;
        loop.loopEnd = 3.0;
        loop.loopActive = true;
        overview = show ? new ShowOverview(Rect(0, 0, 400, height), model)
                        : new ArrangerOverview(Rect(0, 0, 400, height), model);
        view = overview->takeView();
        style = adopt(CreateVisualStyle(CString("OverviewStyle")));
        style->setColor(CString("backcolor"), kOverviewBack);
        style->setColor(CString("backcolor.out"), kOverviewOutside);
        style->setColor(CString("loopActive"), kOverviewLoop);
        style->setColor(CString("marker"), kOverviewMarker);
        style->setColor(CString("cursor"), kOverviewCursor);
        style->setColor(CString("arranger.current"), kCurrentFrame);
        style->setColor(CString("arranger.textcolor"), kLightText);
        style->setColor(CString("arranger.textcolor.dark"), kDarkText);
        style->setColor(CString("textcolor"), Color(200, 200, 210));
        style->setFont(CString("arranger"), Font{String(), 10.f, Font::kNormal});
        style->setFont(CString("arranger.separate"), Font{String(), 12.f, Font::kBold});
        style->setFont(CString("textfont.marker"), Font{String(), 8.f, Font::kNormal});
        style->setMetric(CString("splitHeight"), 70.f);
        style->setMetric(CString("arranger.height"), 19.f);
        style->setMetric(CString("arranger.height.separate"), 24.f);
        style->setMetric(CString("marker.text"), 1.f);
        style->setMetric(CString("loopHeight"), 6.f);
        overview->applyStyle(style.get());
        auto ruler = adopt(CreateVisualStyle(CString("Ruler")));
        ruler->setColor(CString("normal"), Color(110, 110, 120));
        ruler->setColor(CString("thick"), Color(190, 190, 200));
        ruler->setColor(CString("textthick"), Color(220, 220, 230));
        ruler->setFont(CString("thick"), Font{String(), 9.0f, Font::kNormal});
        ruler->setMetric(CString("lineheight2"), 8.f);
        overview->setRulerStyle(ruler.get());
    }
};

std::vector<GraphicsCall> overviewCalls(IRecordingPort& port, GraphicsCall::Kind kind) {
    std::vector<GraphicsCall> calls;
    for (int32 i = 0; i < port.countCalls(); i++)
        if (port.getCall(i)->kind == kind)
            calls.push_back(*port.getCall(i));
    return calls;
}

std::vector<GraphicsCall> fillsOf(IRecordingPort& port, const Color& color) {
    std::vector<GraphicsCall> fills;
    for (const GraphicsCall& call : overviewCalls(port, GraphicsCall::kFillRect))
        if (call.color == color)
            fills.push_back(call);
    return fills;
}

// The strings drawn in a font size: section names (10 or 12) apart from the ruler's (9).
std::vector<GraphicsCall> stringsOfSize(IRecordingPort& port, float size) {
    std::vector<GraphicsCall> strings;
    for (const GraphicsCall& call : overviewCalls(port, GraphicsCall::kDrawString))
        if (call.font.size == size)
            strings.push_back(call);
    return strings;
}

}  // namespace

TEST(ArrangerOverviewLayout, TheRowSeparateFromTheSplitHeightOnAndOverTheMainAreaBelowIt) {
    struct Case {
        const char* what;
        int32 height;
        bool sections;
        Rect arranger;
        Rect main;
    };
    const Case cases[] = {
        {"low: the row over the main area", 40, true, Rect(0, 0, 2000, 19), Rect(0, 0, 2000, 40)},
        {"at the split height: a row of its own", 70, true, Rect(0, 0, 2000, 24), Rect(0, 24, 2000, 70)},
        {"higher", 90, true, Rect(0, 0, 2000, 24), Rect(0, 24, 2000, 90)},
        {"no sections: no row", 90, false, Rect(), Rect(0, 0, 2000, 90)},
    };
    for (const Case& c : cases) {
        OverviewFixture f(c.height);
        if (!c.sections)
            f.model.sections.clear();
        Rect arranger;
        Rect main;
        f.overview->getAreas(arranger, main);
        EXPECT_EQ(arranger, c.arranger) << c.what;
        EXPECT_EQ(main, c.main) << c.what;
    }
}

TEST(ArrangerOverviewPaint, BlocksNamesCurrentLoopMarkersAndPosition) {
    OverviewFixture f(70);
    auto port = adopt(CreateRecordingPort(1));
    f.overview->paint(*port, Rect(0, 0, 400, 70));

    // The blocks in the row, Chorus (600 to 1000) left out: it lies beyond the view.
    const std::pair<Color, Rect> blocks[] = {
        {kIntro, Rect(0, 0, 200, 24)}, {kTiny, Rect(200, 0, 215, 24)}, {kVerse, Rect(215, 0, 600, 24)}};
    for (const auto& [color, rect] : blocks) {
        const std::vector<GraphicsCall> fills = fillsOf(*port, color);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].rect, rect);
    }
    EXPECT_TRUE(fillsOf(*port, kChorus).empty());

    // Names in the separate font: whole where they fit, none in a block under 22 pixels,
    // shortened to the block's width with the colour that reads on the block.
    const std::vector<GraphicsCall> names = stringsOfSize(*port, 12.f);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(toUTF8(names[0].text), "Intro");
    EXPECT_EQ(names[0].rect, Rect(2, 0, 200, 24));
    EXPECT_EQ(names[0].color, kLightText);
    const std::string verse = toUTF8(names[1].text);
    EXPECT_EQ(names[1].rect, Rect(217, 0, 600, 24));
    EXPECT_EQ(names[1].color, kDarkText);
    ASSERT_GT(verse.size(), 3u);
    EXPECT_EQ(verse.substr(verse.size() - 3), "...");
    EXPECT_EQ(verse.substr(0, 8), "Verse of");
    EXPECT_LE(int32(names[1].text.length()) * recordingCharacterWidth(12.f), 383);
    EXPECT_GT(int32(names[1].text.length() + 1) * recordingCharacterWidth(12.f), 383) << "as much as fits";

    // The current section framed.
    const std::vector<GraphicsCall> frames = overviewCalls(*port, GraphicsCall::kDrawRect);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].rect, Rect(0, 0, 200, 24));
    EXPECT_EQ(frames[0].pen, (Pen{kCurrentFrame, 2.f}));

    // The loop bar from 1 to 3 s, loopHeight high under the row.
    const std::vector<GraphicsCall> loop = fillsOf(*port, kOverviewLoop);
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_EQ(loop[0].rect, Rect(100, 24, 300, 30));

    // Marker lines at 1 s and at the right edge (4 s); the one past it is left out.
    const std::vector<GraphicsCall> markers = fillsOf(*port, kOverviewMarker);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].rect, Rect(99, 24, 101, 70));
    EXPECT_EQ(markers[1].rect, Rect(399, 24, 400, 70)) << "cut to the view";
    const std::vector<GraphicsCall> markerNames = stringsOfSize(*port, 8.f);
    std::vector<Rect> cue;
    for (const GraphicsCall& name : markerNames)
        if (toUTF8(name.text) == "Cue")
            cue.push_back(name.rect);
    // As wide as the name and 5 pixels, in the upper half of the main area.
    EXPECT_EQ(cue, (std::vector<Rect>{Rect(102, 24, 102 + 3 * recordingCharacterWidth(8.f) + 5, 47)}));

    // A renamed marker is measured anew.
    f.model.markers[1].name = String::fromASCII("Cue two");
    auto renamed = adopt(CreateRecordingPort(1));
    f.overview->paint(*renamed, Rect(0, 0, 400, 70));
    std::vector<int32> widths;
    for (const GraphicsCall& name : stringsOfSize(*renamed, 8.f))
        if (toUTF8(name.text) == "Cue two")
            widths.push_back(name.rect.getWidth());
    EXPECT_EQ(widths, std::vector<int32>{7 * recordingCharacterWidth(8.f) + 5});

    // The position at 2 s over everything.
    const std::vector<GraphicsCall> cursor = fillsOf(*port, kOverviewCursor);
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(cursor[0].rect, Rect(199, 0, 201, 70));
    EXPECT_EQ(port->getCall(port->countCalls() - 2)->color, kOverviewCursor);
}

// The names and icons on a block take the text colour of the higher contrast ratio against it,
// so that one of 4.5:1 or more is kept wherever either colour reaches it; a brightness
// threshold put light text on pure red or magenta and on a mid green (under 4:1).
double relativeLuminanceOf(const Color& c) {
    const auto linear = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.getRed()) + 0.7152 * linear(c.getGreen()) + 0.0722 * linear(c.getBlue());
}

double contrastOf(const Color& a, const Color& b) {
    const double la = relativeLuminanceOf(a), lb = relativeLuminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ArrangerSectionText, TheTextColourOfTheHigherContrast) {
    struct TextColours {
        const char* name;
        Color light, dark;
    };
    const TextColours schemes[] = {
        {"white and black", Color(255, 255, 255), Color(0, 0, 0)},
        {"the fixture's", kLightText, kDarkText},
    };
    struct Case {
        const char* name;
        Color block;
        bool light;  // light text expected
    };
    const Case cases[] = {
        {"pure red", Color(255, 0, 0), false},
        {"magenta", Color(255, 0, 255), false},
        {"mid green", Color(0, 0x99, 0), false},
        {"pure blue", Color(0, 0, 255), true},
        {"crimson", Color(0xC0, 0x40, 0x60), true},
        {"brick", Color(0xD0, 0x60, 0x40), false},
        {"steel blue", Color(0x3A, 0x5B, 0xA0), true},
        {"gold", Color(0xE0, 0xB0, 0x40), false},
        {"teal", Color(0x40, 0xA0, 0x80), false},
        {"slate", Color(0x50, 0x50, 0x58), true},
        {"black", Color(0, 0, 0), true},
        {"white", Color(255, 255, 255), false},
        {"mid grey, as near one as the other", Color(0x75, 0x75, 0x75), true},
    };
    for (const TextColours& scheme : schemes) {
        auto style = adopt(CreateVisualStyle(CString("TextStyle")));
        style->setColor(CString("arranger.textcolor"), scheme.light);
        style->setColor(CString("arranger.textcolor.dark"), scheme.dark);
        ArrangerSectionPainter painter;
        painter.readStyle(style.get());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(scheme.name) + ", " + c.name);
            const Color chosen = painter.textColorOn(c.block);
            EXPECT_EQ(chosen, c.light ? scheme.light : scheme.dark);
            const double ratio = contrastOf(chosen, c.block);
            const double other = contrastOf(chosen == scheme.light ? scheme.dark : scheme.light, c.block);
            EXPECT_GE(ratio, other);
            if (other >= 4.5)
                EXPECT_GE(ratio, 4.5);
        }
    }
    // Every block of the table keeps 4.5:1 with white and black text.
    ArrangerSectionPainter plain;
    for (const Case& c : cases)
        EXPECT_GE(contrastOf(plain.textColorOn(c.block), c.block), 4.5) << c.name;
}

TEST(ArrangerOverviewPaint, LowViewsDrawTheRowOverTheRulerInTheSmallFont) {
    OverviewFixture f(40);
    auto port = adopt(CreateRecordingPort(1));
    f.overview->paint(*port, Rect(0, 0, 400, 40));
    ASSERT_EQ(fillsOf(*port, kIntro).size(), 1u);
    EXPECT_EQ(fillsOf(*port, kIntro)[0].rect, Rect(0, 0, 200, 19));
    const std::vector<GraphicsCall> names = stringsOfSize(*port, 10.f);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(toUTF8(names[0].text), "Intro");
    EXPECT_TRUE(stringsOfSize(*port, 12.f).empty());
    EXPECT_EQ(fillsOf(*port, kOverviewLoop)[0].rect, Rect(100, 0, 300, 6)) << "the main area from the top";
}

TEST(ArrangerOverviewPaint, AnUpdateStripDrawsWhatMeetsIt) {
    struct Case {
        const char* what;
        Rect update;
        std::vector<Color> blocks;
        int32 markerLines;
    };
    const Case cases[] = {
        {"inside Intro, the marker at its left edge", Rect(100, 0, 150, 70), {kIntro}, 1},
        {"the marker at the right edge", Rect(50, 0, 100, 70), {kIntro}, 1},
        {"between blocks: both edges meet", Rect(200, 0, 215, 70), {kIntro, kTiny, kVerse}, 0},
        {"past the marker", Rect(101, 0, 150, 70), {kIntro}, 0},
    };
    for (const Case& c : cases) {
        OverviewFixture f(70);
        auto port = adopt(CreateRecordingPort(1));
        f.overview->paint(*port, c.update);
        std::vector<Color> drawn;
        for (const GraphicsCall& fill : overviewCalls(*port, GraphicsCall::kFillRect))
            for (const Color& block : {kIntro, kTiny, kVerse, kChorus})
                if (fill.color == block)
                    drawn.push_back(block);
        EXPECT_EQ(drawn, c.blocks) << c.what;
        EXPECT_EQ(int32(fillsOf(*port, kOverviewMarker).size()), c.markerLines) << c.what;
        for (const GraphicsCall& fill : overviewCalls(*port, GraphicsCall::kFillRect))
            if (fill.color == kOverviewMarker || fill.color == kOverviewLoop || fill.color == kOverviewCursor)
                EXPECT_EQ(fill.rect.intersected(c.update), fill.rect) << c.what << ": cut to the update";
    }
}

TEST(ArrangerOverviewPaint, FramesOnlyWithAFrameWidthAndNoNamesUnlessAsked) {
    OverviewFixture f(70);
    f.style->setMetric(CString("framewidth"), 1.f);
    f.style->setColor(CString("framecolor"), Color(0, 0, 0));
    f.style->setMetric(CString("marker.text"), 0.f);
    f.overview->applyStyle(f.style.get());
    auto port = adopt(CreateRecordingPort(1));
    f.overview->paint(*port, Rect(0, 0, 400, 70));
    std::vector<Rect> framed;
    for (const GraphicsCall& call : overviewCalls(*port, GraphicsCall::kDrawRect))
        if (call.pen == (Pen{Color(0, 0, 0), 1.f}))
            framed.push_back(call.rect);
    EXPECT_EQ(framed, (std::vector<Rect>{Rect(0, 0, 200, 24), Rect(200, 0, 215, 24), Rect(215, 0, 600, 24)}));
    EXPECT_TRUE(stringsOfSize(*port, 8.f).empty()) << "no marker names";
}

TEST(ArrangerOverviewTouch, TapsAndDoubleTapsOnSectionsAskForThemOtherTapsLocate) {
    struct Case {
        const char* what;
        Point where;
        bool twice;
        std::vector<std::pair<int32, bool>> sections;
        std::vector<double> located;
        double zoom;
    };
    const Case cases[] = {
        {"a tap on Intro", Point(100, 10), false, {{0, false}}, {}, 0.01},
        {"a double tap on Intro: now", Point(100, 10), true, {{0, true}}, {}, 0.01},
        {"the tiny block's first pixel", Point(200, 23), false, {{1, false}}, {}, 0.01},
        {"below the row: locates (no snapping)", Point(250, 40), false, {}, {2.5}, 0.01},
        {"a double tap below the row: the default zoom", Point(250, 40), true, {}, {}, 0.02},
    };
    for (const Case& c : cases) {
        OverviewFixture f(70);
        EXPECT_EQ(f.overview->tapAt(c.where, c.twice), !c.sections.empty()) << c.what;
        EXPECT_EQ(f.sectionTaps, c.sections) << c.what;
        EXPECT_EQ(f.located, c.located) << c.what;
        EXPECT_DOUBLE_EQ(f.model.timeLine->getZoom(), c.zoom) << c.what;
    }
}

// A fitted range lies across the whole width: the song stays while the position moves through
// it, a drag moves the position with the finger, zoom gestures keep the fit, and a range that
// starts later puts its start at the left edge.
TEST(ArrangerOverviewFit, AFittedRangeSpansTheWidth) {
    struct Case {
        const char* what;
        double start, end;
        Rect content;       // for every position
        Rect intro, verse;  // the blocks' fills (empty: out of view)
    };
    const Case cases[] = {
        {"the song from 0 to 10 s", 0.0, 10.0, Rect(0, 0, 400, 70), Rect(0, 0, 80, 24), Rect(86, 0, 240, 24)},
        {"the range from 2 to 6 s", 2.0, 6.0, Rect(-200, 0, 400, 70), Rect(), Rect(15, 0, 400, 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverviewFixture f(70);
        f.model.endSeconds = c.end;
        f.overview->setFittedRange(c.start, c.end);
        ASSERT_TRUE(f.overview->isFitted());
        EXPECT_DOUBLE_EQ(f.model.timeLine->getZoom(), (c.end - c.start) / 400.0);
        for (double position : {c.start, (c.start + c.end) / 2, c.end}) {
            f.model.position = MediaTime(f.context.get(), TimeFormats::kSeconds, position);
            EXPECT_EQ(f.overview->getContentRect(), c.content) << position << " s";
        }
        // The position line where the position is: at three quarters of the range.
        const double at = c.start + 0.75 * (c.end - c.start);
        f.model.position = MediaTime(f.context.get(), TimeFormats::kSeconds, at);
        auto port = adopt(CreateRecordingPort(1));
        f.overview->paint(*port, Rect(0, 0, 400, 70));
        // Drawn in the content's coordinates: back to the view's.
        const auto placed = [&](const Color& color) {
            for (int32 i = 0; i < port->countCalls(); i++) {
                const GraphicsCall* call = port->getCall(i);
                if (call->kind == GraphicsCall::kFillRect && call->color == color) {
                    Rect rect = call->rect;
                    rect.offset(call->origin.x, call->origin.y);
                    return rect.intersected(Rect(0, 0, 400, 70));
                }
            }
            return Rect();
        };
        EXPECT_EQ(fillsOf(*port, kOverviewCursor).size(), 1u);
        EXPECT_EQ(placed(kOverviewCursor), Rect(299, 0, 301, 70));
        EXPECT_EQ(placed(kIntro), c.intro);
        EXPECT_EQ(placed(kVerse), c.verse);

        // A drag to the right moves the position to the right, as far as the finger went.
        f.overview->beginScroll();
        f.overview->scrollBy(40);
        ASSERT_FALSE(f.located.empty());
        EXPECT_NEAR(f.located.back(), at + 40 * (c.end - c.start) / 400.0, 1e-6);
        EXPECT_EQ(f.overview->getContentRect(), c.content) << "the song stays";
        f.overview->endScroll();

        const double zoom = f.model.timeLine->getZoom();
        f.overview->doubleTap();
        f.overview->pinch(2.0, true);
        f.overview->wheel(1.f, kShift, false);
        EXPECT_DOUBLE_EQ(f.model.timeLine->getZoom(), zoom) << "zoom gestures keep the fit";

        // Without a range the position is under the middle again.
        f.overview->setFittedRange(0.0, 0.0);
        EXPECT_FALSE(f.overview->isFitted());
        f.model.position = MediaTime(f.context.get(), TimeFormats::kSeconds, c.start);
        EXPECT_EQ(f.overview->getContentRect().left, 200 - f.overview->timeToPixel(c.start));
    }
}

TEST(ArrangerOverviewTouch, ADoubleClickOnASectionGoesNowAndMakesNoHandler) {
    OverviewFixture f(70);
    MouseEvent event;
    event.where = Point(300, 5);
    event.keys = kLeftButton;
    event.clickCount = 2;
    EXPECT_EQ(f.overview->createMouseHandler(event), nullptr);
    EXPECT_EQ(f.sectionTaps, (std::vector<std::pair<int32, bool>>{{2, true}}));
}

TEST(ShowOverviewPaint, SectionsAboveChordsBelowNamesFromFortyPixels) {
    OverviewFixture f(80, true);
    f.model.chords = {{0.0, 1.0, Color(90, 90, 90), String::fromASCII("Cm7"), 0},
                      {1.0, 3.0, Color(130, 130, 130), String::fromASCII("F"), 0}};
    f.model.sections[0].info = 7u << 20;  // a mode without an icon: the name as in the arranger
    Rect sections;
    Rect chords;
    ShowOverview::splitBands(Rect(0, 0, 400, 80), sections, chords);
    EXPECT_EQ(sections, Rect(0, 0, 400, 39));
    EXPECT_EQ(chords, Rect(0, 40, 400, 79));

    auto port = adopt(CreateRecordingPort(1));
    f.overview->paint(*port, Rect(0, 0, 400, 80));
    EXPECT_EQ(fillsOf(*port, kIntro)[0].rect, Rect(0, 0, 200, 39));
    EXPECT_EQ(fillsOf(*port, Color(90, 90, 90))[0].rect, Rect(0, 40, 100, 79));
    EXPECT_EQ(fillsOf(*port, Color(130, 130, 130))[0].rect, Rect(100, 40, 300, 79));
    std::vector<std::string> texts;
    for (const GraphicsCall& call : overviewCalls(*port, GraphicsCall::kDrawString))
        texts.push_back(toUTF8(call.text));
    // The 15-pixel block is under 40 pixels: no name; Intro the whole block; chords named.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Intro");
    EXPECT_EQ(texts[2], "Cm7");
    EXPECT_EQ(texts[3], "F");
    EXPECT_EQ(overviewCalls(*port, GraphicsCall::kDrawString)[0].rect, Rect(2, 0, 200, 39));
    EXPECT_TRUE(overviewCalls(*port, GraphicsCall::kDrawImage).empty()) << "no playbackModeIcon in the style";
    EXPECT_EQ(fillsOf(*port, kOverviewCursor)[0].rect, Rect(199, 0, 201, 80));
    EXPECT_TRUE(fillsOf(*port, kOverviewMarker).empty()) << "no markers, ruler or loop on the show strip";
    EXPECT_TRUE(fillsOf(*port, kOverviewLoop).empty());

    // A tap on the sections band asks for the section, one on the chords band is no section.
    EXPECT_TRUE(f.overview->tapAt(Point(50, 20), false));
    EXPECT_FALSE(f.overview->tapAt(Point(50, 60), false));
    EXPECT_EQ(f.sectionTaps, (std::vector<std::pair<int32, bool>>{{0, false}}));
    EXPECT_EQ(f.located.size(), 1u);
}

TEST(ShowOverviewPaint, PlaybackModeFrames) {
    const std::pair<int32, const char*> modes[] = {
        {0, "continue"}, {1, "stop"}, {2, "loop"}, {3, "loop+continue"}, {4, "skip"}, {5, ""}, {-1, ""}};
    for (const auto& [mode, frame] : modes)
        EXPECT_STREQ(ShowSectionPainter::playbackModeFrame(mode), frame) << mode;
}

// The playback-mode icons are drawn in the colour of the section's text: the shape (alpha)
// stays, the colour is the text's.
TEST(ShowOverviewPaint, IconsTakeTheTextColour) {
    auto icon = adopt(CreateImage(3, 1));
    ASSERT_NE(icon, nullptr);
    icon->setPixel(0, 0, Color(10, 200, 30, 255));
    icon->setPixel(1, 0, Color(10, 200, 30, 0));
    icon->setPixel(2, 0, Color(255, 255, 255, 128));
    struct Case {
        const char* name;
        Color color;
        std::vector<Color> pixels;
    };
    const Case cases[] = {
        {"opaque light text", Color(250, 250, 250),
         {Color(250, 250, 250, 255), Color(250, 250, 250, 0), Color(250, 250, 250, 128)}},
        {"half-transparent dark text", Color(10, 10, 10, 128),
         {Color(10, 10, 10, 128), Color(10, 10, 10, 0), Color(10, 10, 10, 64)}},
    };
    for (const Case& c : cases) {
        AutoPtr<IImage> tinted = tintedImage(icon.get(), c.color);
        ASSERT_NE(tinted, nullptr) << c.name;
        ASSERT_EQ(tinted->getWidth(), 3);
        ASSERT_EQ(tinted->getHeight(), 1);
        EXPECT_EQ(std::vector<Color>(tinted->getPixels(), tinted->getPixels() + 3), c.pixels) << c.name;
    }
    EXPECT_EQ(tintedImage(nullptr, Color()), nullptr);
}

TEST(ArrangerOverviewGolden, SectionsLoopMarkersAndPosition) {
    OverviewFixture f(70);
    f.model.timeLine->getRuler().setFormat(TimeFormats::kMusical);
    auto port = adopt(CreateCairoImagePort(400, 70, 1));
    ASSERT_NE(port, nullptr);
    f.overview->paint(*port, Rect(0, 0, 400, 70));
    EXPECT_TRUE(
        matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/views/timeline/arranger_overview.png"));
}

TEST(ArrangerOverviewGolden, TheShowStripWithSectionsAndChords) {
    OverviewFixture f(80, true);
    f.model.chords = {{0.0, 1.0, Color(90, 90, 90), String::fromASCII("Cm7"), 0},
                      {1.0, 3.0, Color(150, 150, 150), String::fromASCII("F/A"), 0},
                      {3.0, 4.5, Color(70, 70, 110), String::fromASCII("B\xE2\x99\xAD"), 0}};
    f.model.chords[2].name = String::fromUTF8("B\xE2\x99\xAD");
    auto port = adopt(CreateCairoImagePort(400, 80, 1));
    ASSERT_NE(port, nullptr);
    f.overview->paint(*port, Rect(0, 0, 400, 80));
    EXPECT_TRUE(matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/views/timeline/show_overview.png"));
}

TEST(ArrangerOverviewPaint, SectionsFromAHostsFarOutTimesAreCutToTheViewBeforeTheirWidth) {
    // One packet's worth of hostile sections: ends at +-1e10 s (beyond the 32-bit pixels at
    // 0.01 s a pixel), a section turned round, and the song's position far out too.
    struct Case {
        const char* name;
        double start;
        double end;
        double position;
    };
    const Case cases[] = {
        {"-1e10 .. 1e10 s", -1e10, 1e10, 2.0},
        {"0 .. 1e10 s", 0.0, 1e10, 2.0},
        {"-1e10 .. 3 s", -1e10, 3.0, 2.0},
        {"turned round", 1e10, -1e10, 2.0},
        {"the position at -1e10 s", -1e10, 1e10, -1e10},
        {"the position at 1e10 s", -1e10, 1e10, 1e10},
        {"a section from the position at 1e10 s on", 1e10, 2e10, 1e10},
    };
    const Color kHostile(120, 30, 160);
    for (bool show : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (show ? ", show strip" : ", arranger"));
            OverviewFixture f(80, show);
            f.model.sections = {{c.start, c.end, kHostile, String::fromASCII("Endless"), 0}};
            f.model.chords = f.model.sections;
            f.model.position = MediaTime(f.context.get(), TimeFormats::kSeconds, c.position);
            f.model.endSeconds = 1e10;
            auto port = adopt(CreateRecordingPort(1));
            f.overview->paint(*port, Rect(0, 0, 400, 80));
            for (const GraphicsCall& fill : fillsOf(*port, kHostile)) {
                // Within the view and a view's width on either side, in content coordinates.
                EXPECT_LE(int64(fill.rect.right) - fill.rect.left, 3 * 400);
            }
            if (c.start < 0.0 && c.end > 4.0 && c.position == 2.0) {  // over the whole view
                ASSERT_FALSE(fillsOf(*port, kHostile).empty());
                EXPECT_LE(fillsOf(*port, kHostile)[0].rect.left, 0);
                EXPECT_GE(fillsOf(*port, kHostile)[0].rect.right, 400);
            }
        }
    }
}
