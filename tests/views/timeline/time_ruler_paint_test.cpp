// The ruler painted on the recording port: tick lines, labels, their fonts, colours and boxes.
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timeruler.h"

#include "music_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessaly;
using namespace Quorix::Test;

namespace {

// Five different greys, so that a colour found in a recorded call tells which entry of the style
// the ruler picked.
const Color kNormal(10, 10, 10);
const Color kThick(20, 20, 20);
const Color kText(30, 30, 30);
const Color kTextThick(40, 40, 40);
const Color kInactive(50, 50, 50);

// Sets colours and the thick font but no metrics, so text alignment and gap are the ruler's
// defaults until a test sets them on the style it gets back.
AutoPtr<IVisualStyle> rulerStyle() {
    auto style = adopt(CreateVisualStyle(CString("Ruler")));
    style->setColor(CString("normal"), kNormal);
    style->setColor(CString("thick"), kThick);
    style->setColor(CString("textcolor"), kText);
    style->setColor(CString("textthick"), kTextThick);
    style->setColor(CString("textcolor.inactive"), kInactive);
    style->setFont(CString("thick"), Font{String(), 10.0f, Font::kBold});
    return style;
}

// The recorded calls of one paint, split by kind but still in drawing order within each list.
struct Painted {
    std::vector<GraphicsCall> lines;
    std::vector<GraphicsCall> labels;
};

// Paints into a fresh port and sorts the calls. Whatever is not a line is put with the labels, so
// an unexpected fill or image would show up as a label too many. The style may be null.
Painted paint(TimeRuler& ruler, IVisualStyle* style, bool enabled, bool drawLines, const Rect& rect, float scale = 1) {
    auto port = adopt(CreateRecordingPort(scale));
    ruler.draw(*port, style, enabled, drawLines, rect);
    Painted p;
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall& call = *port->getCall(i);
        (call.kind == GraphicsCall::kDrawLine ? p.lines : p.labels).push_back(call);
    }
    return p;
}

// The order of the members matters: the time line is built from the context, and the ruler is a
// reference into the time line, valid as long as the fixture lives. At 0.01 s a pixel, a second is
// 100 pixels.
struct RulerFixture {
    AutoPtr<MediaTimeContext> context = newTimeContext();
    AutoPtr<TimeLine> timeLine = adopt(new TimeLine(context.get(), 300.0, 0.01));
    TimeRuler& ruler = timeLine->getRuler();
};

}  // namespace

TEST(TimeRulerPaint, SecondsMajorTicksCarryLabelsMinorTicksAreShorter) {
    RulerFixture f;  // a tick every 0.1 s (10 pixels), a label every second
    auto style = rulerStyle();
    // Ticks from 0 to 200 in steps of 10 make 21 lines, and the seconds at 0, 100 and 200 make
    // three labels. The extra 5 pixels keep the last tick clear of the right edge.
    const Painted p = paint(f.ruler, style.get(), true, true, Rect(0, 0, 205, 30));
    ASSERT_EQ(p.lines.size(), 21u);
    for (size_t i = 0; i < p.lines.size(); i++) {
        const int32 x = int32(i) * 10;
        const bool major = i % 10 == 0;
        // Lines stand on the bottom edge at 30: major ones are 6 pixels high and start at 24,
        // minor ones are 4 high and start at 26.
        EXPECT_EQ(p.lines[i].from, Point(x, major ? 24 : 26)) << i;
        EXPECT_EQ(p.lines[i].to, Point(x, 30)) << i;
        EXPECT_EQ(p.lines[i].pen, (Pen{major ? kThick : kNormal, 1.0f})) << i;
    }
    ASSERT_EQ(p.labels.size(), 3u);
    const char* texts[] = {"0", "1", "2"};
    for (size_t i = 0; i < 3; i++) {
        const int32 x = int32(i) * 100;
        EXPECT_EQ(toUTF8(p.labels[i].text), texts[i]);
        // The box ends at 24, where the major lines begin, so text and ticks do not overlap. Its
        // 100 pixels are not the label distance: the bars test below has labels 80 pixels apart in
        // boxes just as wide.
        EXPECT_EQ(p.labels[i].rect, Rect(x, 0, x + 100, 24));  // "textalign" 1: to the right
        EXPECT_EQ(p.labels[i].color, kTextThick);
        EXPECT_EQ(p.labels[i].font.size, 10.0f);
    }
}

TEST(TimeRulerPaint, FractionalLabelsUseTheTextLookAndAlignLeftOfTheTick) {
    RulerFixture f;
    f.timeLine->setZoom(0.001);  // a tick every 0.01 s, a label every 0.1 s
    auto style = rulerStyle();
    style->setMetric(CString("textalign"), 2.f);
    // The update starts at 95, yet the first label's box reaches back to 0: with alignment 2 the
    // box ends at its tick, here 100, so the text has to be drawn although most of its box lies
    // outside the update.
    const Painted p = paint(f.ruler, style.get(), true, false, Rect(95, 0, 205, 30));
    EXPECT_TRUE(p.lines.empty());
    ASSERT_EQ(p.labels.size(), 2u);
    EXPECT_EQ(toUTF8(p.labels[0].text), "0.1");
    EXPECT_EQ(p.labels[0].rect, Rect(0, 0, 100, 30)) << "without lines labels reach the bottom";
    // 0.1 is not a whole second, so it takes the plain text colour; whole seconds take the thick
    // one.
    EXPECT_EQ(p.labels[0].color, kText);
    EXPECT_EQ(p.labels[0].alignment & kAlignRight, kAlignRight);
    EXPECT_EQ(toUTF8(p.labels[1].text), "0.2");
}

TEST(TimeRulerPaint, DisabledPaintsEverythingInTheInactiveColour) {
    RulerFixture f;
    auto style = rulerStyle();
    const Painted p = paint(f.ruler, style.get(), false, true, Rect(0, 0, 105, 30));
    // Without this check and the one for the labels, an empty paint would pass, as the loops would
    // have nothing to test.
    ASSERT_FALSE(p.lines.empty());
    for (const GraphicsCall& line : p.lines)
        EXPECT_EQ(line.pen.color, kInactive);
    ASSERT_FALSE(p.labels.empty());
    for (const GraphicsCall& label : p.labels)
        EXPECT_EQ(label.color, kInactive);
}

TEST(TimeRulerPaint, PenWidthFollowsTheContentScale) {
    // Content scale and expected pen width. The whole scales here keep a width of 1, while the
    // fractional ones get a wider pen.
    const std::pair<float, float> widths[] = {{1.f, 1.f}, {2.f, 1.f}, {1.5f, 1.5f}, {1.75f, 1.15f}};
    for (auto [scale, width] : widths) {
        RulerFixture f;
        // The null style also shows that the ruler can paint its lines without one.
        const Painted p = paint(f.ruler, nullptr, true, true, Rect(0, 0, 15, 30), scale);
        ASSERT_FALSE(p.lines.empty());
        EXPECT_EQ(p.lines[0].pen.width, width) << scale;
    }
}

TEST(TimeRulerPaint, MusicalBarsAreLabelledByNumberWhereTheWalkAllows) {
    RulerFixture f;
    // A bar lasts 2 s, and 2 / 0.05 = 40 pixels, so the 170 pixels painted below hold the bars at
    // 0, 40, 80, 120 and 160.
    f.timeLine->setZoom(0.05);  // 40 pixels a bar: every other bar labelled
    f.ruler.setFormat(TimeFormats::kMusical);
    auto style = rulerStyle();
    style->setMetric(CString("textgap"), 3.f);
    const Painted p = paint(f.ruler, style.get(), true, true, Rect(0, 0, 170, 30));
    ASSERT_EQ(p.lines.size(), 5u);
    // Height and label are decided separately: bar 3, in the middle, is labelled but keeps the
    // short line, while bars 1 and 5 have both the tall line and a label. All five use the normal
    // colour, unlike the major ticks of seconds.
    const int32 heights[] = {6, 4, 4, 4, 6};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(p.lines[i].from, Point(int32(i) * 40, 30 - heights[i])) << i;
        EXPECT_EQ(p.lines[i].pen.color, kNormal);
    }
    std::vector<std::string> texts;
    for (const GraphicsCall& label : p.labels)
        texts.push_back(toUTF8(label.text));
    EXPECT_EQ(texts, (std::vector<std::string>{"1", "3", "5"}));
    // Bar 3 starts two bars in, at 80. The gap of 3 moves the top of the box down, and the bottom
    // stays at 24, above the tallest tick.
    EXPECT_EQ(p.labels[1].rect, Rect(80, 3, 180, 24));
}

TEST(TimeRulerPaint, GridLinesTakeTheCallersPens) {
    RulerFixture f;
    TimeRuler::TickStyle style;
    style.barPen = {Color(1, 2, 3), 2.f};
    style.minorPen = {Color(4, 5, 6), 1.f};
    style.flags = 1;  // major only
    auto port = adopt(CreateRecordingPort(1));
    // Major ticks lie 100 pixels apart, so 250 pixels hold three: 0, 100 and 200. Unlike the
    // ruler's own ticks they run the full height of the rectangle, from 5 to 50, and they take the
    // bar pen although the format is seconds.
    f.ruler.drawTicks(*port, Rect(0, 5, 250, 50), style);
    ASSERT_EQ(port->countCalls(), 3);
    EXPECT_EQ(port->getCall(1)->from, Point(100, 5));
    EXPECT_EQ(port->getCall(1)->to, Point(100, 50));
    EXPECT_EQ(port->getCall(1)->pen, style.barPen);
}

TEST(TimeRulerPaint, ASongOfMillenniaDrawsOnlyTheTicksThatFitThePixels) {
    // A host's song end far beyond any song, fitted into 1,000 pixels: the ticks keep their
    // distance, so a paint draws at most one line per 10 pixels (and one before the edge).
    struct Case {
        const char* name;
        double seconds;
        TimeFormat format;
    };
    const Case cases[] = {
        {"1e13 s in seconds", 1e13, TimeFormats::kSeconds},
        {"1e15 s in seconds", 1e15, TimeFormats::kSeconds},
        {"1e15 s in samples", 1e15, TimeFormats::kSamples},
        {"1e15 s in frames", 1e15, TimeFormats::kFrames},
        {"1e300 s in seconds", 1e300, TimeFormats::kSeconds},
        {"1e13 s in bars", 1e13, TimeFormats::kMusical},
        {"1e15 s in bars", 1e15, TimeFormats::kMusical},
        {"1e300 s in bars", 1e300, TimeFormats::kMusical},
    };
    auto style = rulerStyle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = newTimeContext();
        auto timeLine = adopt(new TimeLine(context.get(), c.seconds, 0.01));
        timeLine->setPixelWidth(1000);
        // This is exactly the widest zoom allowed at this pixel width, so the whole length fits
        // the painted rectangle.
        timeLine->setZoom(c.seconds / 1000.0);
        TimeRuler& ruler = timeLine->getRuler();
        ruler.setFormat(c.format);
        const Painted p = paint(ruler, style.get(), true, true, Rect(0, 0, 1000, 30));
        EXPECT_GE(p.lines.size(), 2u);
        // 1000 pixels with a line each 10 make 101 lines, both ends counted, and one before the
        // edge makes 102. The lower bound of 2 keeps a ruler that draws nothing from passing.
        EXPECT_LE(p.lines.size(), 102u);
        auto port = adopt(CreateRecordingPort(1));
        ruler.drawTicks(*port, Rect(0, 0, 1000, 30), TimeRuler::TickStyle{});
        EXPECT_GE(port->countCalls(), 2);
        EXPECT_LE(port->countCalls(), 102);
        if (c.format == TimeFormats::kMusical)
            continue;  // bars are walked, not ticked
        int32 visited = 0;
        // One left of the first pixel, so that a tick at 0 passes the strictly rising check. Two
        // ticks on the same pixel would fail it.
        int32 last = -1;
        ruler.forEachTick(0, 1000, [&](int64, int32 x, bool) {
            EXPECT_GT(x, last);  // one tick a pixel at most
            last = x;
            visited++;
        });
        EXPECT_LE(visited, 102);
    }
}
