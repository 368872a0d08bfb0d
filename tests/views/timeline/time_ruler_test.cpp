// The time ruler: tick spacing per format, zoom and density; ticks and pixels; the musical walk
// across tempo and signature changes; painting on the recording port (exact lines and labels).
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timeruler.h"

#include "music_time.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tessaly;
using namespace Quorix::Test;

namespace {

struct SpacingCase {
    TimeFormat format;
    double zoom;  // seconds per pixel
    float density;
    FrameType frameType;
    double spacing;
    int32 subdivisions;
};

struct WalkTick {
    int32 pixel;
    int32 level;
    bool skip;
    bool operator==(const WalkTick& o) const { return pixel == o.pixel && level == o.level && skip == o.skip; }
};

std::ostream& operator<<(std::ostream& out, const WalkTick& t) {
    return out << "{" << t.pixel << ", " << t.level << ", " << t.skip << "}";
}

std::vector<WalkTick> walk(TimeRuler& ruler, int32 left, int32 right) {
    std::vector<WalkTick> ticks;
    for (RulerBeatWalk w(ruler, left); w.pixel < right && ticks.size() < 100; w.next())
        ticks.push_back({w.pixel, w.level, w.skipBarLabel});
    return ticks;
}

}  // namespace

TEST(TimeRulerSpacing, PicksTheFirstReadableRowPerFormat) {
    const SpacingCase cases[] = {
        {TimeFormats::kSeconds, 0.01, 1.f, 1, 0.1, 10},     // (1, 10): 10 pixels per tick
        {TimeFormats::kSeconds, 0.01, 2.f, 1, 0.5, 10},     // density 2 doubles the minimum
        {TimeFormats::kSeconds, 0.0001, 1.f, 1, 0.001, 10}, // (0.01, 10)
        {TimeFormats::kSeconds, 5000.0, 1.f, 1, 86400.0, 7},  // none fits: the last row
        {TimeFormats::kSamples, 0.01, 1.f, 1, 10000.0, 10}, // 441 samples per pixel: 23 per tick
        {TimeFormats::kMusical, 0.01, 1.f, 1, 1.0, 1},      // a quarter is 50 pixels
        {TimeFormats::kMusical, 0.001, 1.f, 1, 0.25, 1},
        {TimeFormats::kMusical, 0.1, 1.f, 1, 16.0, 1},      // 4 bars of 4/4
        {TimeFormats::kFrames, 0.0004, 1.f, 1, 1.0, 1},     // a frame is 100 pixels: (1, 1)
        {TimeFormats::kFrames, 0.002, 1.f, 1, 1.0, 5},      // 20 pixels: (5, 5)
        {TimeFormats::kFrames, 0.01, 1.f, 1, 5.0, 5},       // 4 pixels a frame: a second in 5 groups
        {TimeFormats::kFrames, 0.01, 1.f, 6, 37.5, 10},     // 75 fps: the rows of 15 stay below 10
    };
    for (const SpacingCase& c : cases) {
        auto context = newTimeContext();
        context->setFrameType(c.frameType);
        auto timeLine = adopt(new TimeLine(context.get(), 100000.0, c.zoom));
        timeLine->setZoom(c.zoom);
        TimeRuler& ruler = timeLine->getRuler();
        ruler.setDensity(c.density);
        ruler.setFormat(c.format);
        EXPECT_DOUBLE_EQ(ruler.getSpacing(), c.spacing) << "format " << c.format << " zoom " << c.zoom;
        EXPECT_EQ(ruler.getSubdivisions(), c.subdivisions) << "format " << c.format << " zoom " << c.zoom;
    }
}

TEST(TimeRulerSpacing, FollowsTheZoomAndTheFirstSignature) {
    auto context = newTimeContext();
    setSignatures(*context, {{0, 3, 4}});
    auto timeLine = adopt(new TimeLine(context.get(), 1000.0, 0.01));
    TimeRuler& ruler = timeLine->getRuler();
    ruler.setFormat(TimeFormats::kMusical);
    timeLine->setZoom(0.006);  // a quarter is 83 pixels: (0.75, 1) is taken
    EXPECT_DOUBLE_EQ(ruler.getSpacing(), 0.75);
    timeLine->setZoom(0.012);  // 3/4 gives k × 2.25 quarters
    EXPECT_DOUBLE_EQ(ruler.getSpacing(), 2.25);
    timeLine->setZoom(0.05);
    EXPECT_DOUBLE_EQ(ruler.getSpacing(), 9.0);
}

TEST(TimeRulerTicks, MapToTimesAndPixels) {
    auto context = newTimeContext();
    auto timeLine = adopt(new TimeLine(context.get(), 300.0, 0.01));
    TimeRuler& ruler = timeLine->getRuler();
    EXPECT_EQ(ruler.tickToPixel(25), 250);
    EXPECT_EQ(ruler.pixelToTick(250), 25);
    EXPECT_EQ(ruler.pixelToTick(-40), 0) << "before the start: the start's tick";
    EXPECT_TRUE(ruler.isMajorTick(-20));
    EXPECT_FALSE(ruler.isMajorTick(-21));
    MediaTime t(context.get(), TimeFormats::kMusical, 0.0);
    EXPECT_DOUBLE_EQ(ruler.tickToTime(t, 20, false).getTime(), 4.0);  // 2 s at 120 per minute
    auto unbound = adopt(new TimeRuler);
    EXPECT_EQ(unbound->tickToPixel(3), -1);
}

// Ticks of a format that converts to nothing all fell on one pixel and the walk never ended.
TEST(TimeRulerTicks, AWalkEndsForEveryFormat) {
    auto context = newTimeContext();
    auto timeLine = adopt(new TimeLine(context.get(), 300.0, 0.01));
    auto bare = adopt(new TimeLine(nullptr, 300.0, 0.01));
    const std::tuple<TimeLine*, TimeFormat, int32> cases[] = {
        {timeLine.get(), 4, 0}, {timeLine.get(), 99, 0}, {bare.get(), TimeFormats::kSamples, 0},
        {bare.get(), TimeFormats::kSeconds, 10}, {timeLine.get(), TimeFormats::kFrames, 5},
    };
    for (auto [line, format, ticks] : cases) {
        line->getRuler().setFormat(format);
        int32 count = 0;
        line->getRuler().forEachTick(0, 100, [&](int64, int32, bool) { count++; });
        EXPECT_EQ(count, ticks) << format;
    }
}

TEST(RulerBeatWalkTest, RecomputesItsStepAtATempoChange) {
    auto context = newTimeContext();
    setTempos(*context, {{0, 0.5}, {16, 2.0}});  // 120, then 30 per minute from bar 5
    auto timeLine = adopt(new TimeLine(context.get(), 1000.0, 0.05));
    TimeRuler& ruler = timeLine->getRuler();
    ruler.setFormat(TimeFormats::kMusical);
    // At 40 pixels a bar every other bar is labelled; from bar 5 (160 pixels a bar) every bar.
    const std::vector<WalkTick> expected = {{0, 2, false},   {40, 1, true},    {80, 1, false}, {120, 1, true},
                                            {160, 2, false}, {320, 2, false},  {480, 2, false}};
    EXPECT_EQ(walk(ruler, 0, 600), expected);
    // Started inside the song: the first bar at or after the pixel.
    EXPECT_EQ(walk(ruler, 100, 170), (std::vector<WalkTick>{{120, 1, true}, {160, 2, false}}));
}

// Far before the song the bar count overflowed the integer it was kept in.
TEST(RulerBeatWalkTest, FarBeforeTheSongBarsStayInOrder) {
    auto context = newTimeContext();
    auto timeLine = adopt(new TimeLine(context.get(), 1e7, 1.0));
    timeLine->setZoom(4.0);  // 2 pixels a bar: steps of many bars
    TimeRuler& ruler = timeLine->getRuler();
    ruler.setFormat(TimeFormats::kMusical);
    const int32 left = -2147483647 + 10;
    int32 last = left - 1;
    int32 count = 0;
    for (RulerBeatWalk w(ruler, left); w.pixel < left + 400 && count < 100; w.next(), count++) {
        EXPECT_GT(w.pixel, last);
        EXPECT_TRUE(w.level == 1 || w.level == 2);
        last = w.pixel;
    }
    EXPECT_GT(count, 0);
}

TEST(RulerBeatWalkTest, TakesEachSignatureAtItsSegment) {
    auto context = newTimeContext();
    setSignatures(*context, {{8, 3, 4}, {14, 7, 8}});  // bars at 0, 4, 8, 11, 14, 17.5, 21
    auto timeLine = adopt(new TimeLine(context.get(), 1000.0, 0.005));  // 100 pixels a quarter
    TimeRuler& ruler = timeLine->getRuler();
    ruler.setFormat(TimeFormats::kMusical);
    std::vector<int32> pixels;
    for (const WalkTick& t : walk(ruler, 0, 2101))
        pixels.push_back(t.pixel);
    EXPECT_EQ(pixels, (std::vector<int32>{0, 400, 800, 1100, 1400, 1750, 2100}));
}

TEST(RulerBeatWalkTest, CostFollowsTheVisibleBarsNotTheSong) {
    auto context = newTimeContext();
    std::vector<TempoMap::TempoChange> tempos;
    for (int32 i = 0; i < 1000; i++)
        tempos.push_back({i * 4.0, i % 2 ? 0.5 : 0.4});
    {
        TempoMap::EditScope edit(context->getTempoMap());
        context->getTempoMap().setTempos(tempos);
    }
    auto timeLine = adopt(new TimeLine(context.get(), 100000.0, 0.05));
    TimeRuler& ruler = timeLine->getRuler();
    ruler.setFormat(TimeFormats::kMusical);
    const int32 far = timeLine->timeToPixel(MediaTime(context.get(), TimeFormats::kMusical, 3000.0));
    const std::vector<WalkTick> ticks = walk(ruler, far, far + 400);
    ASSERT_FALSE(ticks.empty());
    EXPECT_GE(ticks.front().pixel, far);
    EXPECT_LT(ticks.size(), 20u);
}
