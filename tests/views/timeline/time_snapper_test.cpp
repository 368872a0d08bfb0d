// The time snapper per base and mode as tables, magnetic snapping on a time line, bar lines,
// the switches and their commands, the stored state, and the providers' order and keys.
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timesnapper.h"

#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
#include "music_time.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tessaly;
using namespace Quorix::Test;

namespace {

struct SnapCase {
    const char* what;
    int32 base;
    int32 mode;
    TimeFormat format;
    double time;
    bool result;
    double expected;
};

// A song at 120 quarters per minute in 4/4 on a time line of 0.01 s a pixel: 50 pixels a
// quarter, 200 a bar.
struct SnapFixture {
    AutoPtr<MediaTimeContext> context = newTimeContext();
    AutoPtr<TimeLine> timeLine = adopt(new TimeLine(context.get(), 600.0, 0.01));
    AutoPtr<TimeSnapper> snapper = adopt(new TimeSnapper);

    SnapFixture() { snapper->setSnapEnabled(true); }
    MediaTime quarters(double q) const { return MediaTime(context.get(), TimeFormats::kMusical, q); }
};

}  // namespace

TEST(TimeSnapperTest, SnapsPerBaseAndMode) {
    const SnapCase cases[] = {
        {"bar nearest", TimeSnapper::kBar, TimeSnapper::kNearest, TimeFormats::kMusical, 5.0, true, 4.0},
        {"bar nearest tie goes up", TimeSnapper::kBar, TimeSnapper::kNearest, TimeFormats::kMusical, 6.0, true, 8.0},
        {"bar lower", TimeSnapper::kBar, TimeSnapper::kLower, TimeFormats::kMusical, 6.0, true, 4.0},
        {"bar upper", TimeSnapper::kBar, TimeSnapper::kUpper, TimeFormats::kMusical, 6.0, true, 8.0},
        {"bar line stays", TimeSnapper::kBar, TimeSnapper::kUpper, TimeFormats::kMusical, 4.0, true, 4.0},
        // Shown in seconds the bases stay musical: 2.6 s is 5.2 quarters, the bar at 2 s.
        {"bar in seconds", TimeSnapper::kBar, TimeSnapper::kNearest, TimeFormats::kSeconds, 2.6, true, 2.0},
        {"frames nearest", TimeSnapper::kFrames, TimeSnapper::kNearest, TimeFormats::kFrames, 100.4, true, 100.0},
        {"frames half up", TimeSnapper::kFrames, TimeSnapper::kNearest, TimeFormats::kFrames, 100.5, true, 101.0},
        {"frames lower", TimeSnapper::kFrames, TimeSnapper::kLower, TimeFormats::kFrames, 100.9, true, 100.0},
        {"frames before zero", TimeSnapper::kFrames, TimeSnapper::kNearest, TimeFormats::kFrames, -0.6, true, -1.0},
        // Adaptive at 200 pixels a bar and 50 a beat: finer than a beat, as Quantize, which
        // has no grid: left alone (not moved to 0).
        {"adaptive without a grid", TimeSnapper::kAdaptive, TimeSnapper::kNearest, TimeFormats::kSeconds, 2.6, false, 2.6},
        {"quantize without a grid", TimeSnapper::kQuantize, TimeSnapper::kNearest, TimeFormats::kMusical, 5.3, false, 5.3},
        {"no grid", TimeSnapper::kNoGrid, TimeSnapper::kNearest, TimeFormats::kMusical, 5.3, false, 5.3},
    };
    for (const SnapCase& c : cases) {
        SnapFixture f;
        f.snapper->setSnapBase(c.base);
        MediaTime t(f.context.get(), c.format, c.time);
        EXPECT_EQ(f.snapper->snap(t, f.timeLine.get(), c.mode, 0), c.result) << c.what;
        EXPECT_NEAR(t.getTime(), c.expected, 1e-9) << c.what;
        EXPECT_EQ(t.getFormat(), c.format) << c.what;
    }
}

TEST(TimeSnapperTest, AdaptiveFollowsTheZoom) {
    const std::tuple<double, double, double> cases[] = {
        // zoom (s a pixel), time (quarters), snapped
        {0.1, 5.7, 4.0},    // 20 pixels a bar: bars
        {0.05, 5.7, 6.0},   // 40 a bar, 10 a beat: beats
        {0.05, 5.4, 5.0},
    };
    for (auto [zoom, time, expected] : cases) {
        SnapFixture f;
        f.timeLine->setZoom(zoom);
        f.snapper->setSnapBase(TimeSnapper::kAdaptive);
        MediaTime t = f.quarters(time);
        EXPECT_TRUE(f.snapper->snap(t, f.timeLine.get(), TimeSnapper::kNearest, 0)) << zoom;
        EXPECT_DOUBLE_EQ(t.getTime(), expected) << zoom;
    }
}

TEST(TimeSnapperTest, AQuantizeGridSnapsInItsPoints) {
    SnapFixture f;
    f.snapper->setSnapBase(TimeSnapper::kQuantize);
    f.snapper->setQuantizeGrid(adopt(new QuantizeGrid(0, 0.5, 0.f)).get());
    MediaTime t = f.quarters(5.3);
    EXPECT_TRUE(f.snapper->snap(t, f.timeLine.get(), TimeSnapper::kNearest, 0));
    EXPECT_DOUBLE_EQ(t.getTime(), 5.5);
    t = f.quarters(5.3);
    EXPECT_TRUE(f.snapper->snap(t, f.timeLine.get(), TimeSnapper::kLower, 0));
    EXPECT_DOUBLE_EQ(t.getTime(), 5.0);
}

TEST(TimeSnapperTest, MagneticOnlyWithinReach) {
    const std::tuple<int32, double, bool, double> cases[] = {
        // base, quarters, result, snapped: the nearest bar line 30 pixels away stays away
        {TimeSnapper::kBar, 4.6, false, 4.6},
        {TimeSnapper::kBar, 4.2, true, 4.0},
        {TimeSnapper::kBar, 7.9, true, 8.0},
        // Without a quantize grid there is no grid candidate: near the start nothing pulls to 0.
        {TimeSnapper::kQuantize, 0.3, false, 0.3},
        {TimeSnapper::kNoGrid, 0.1, false, 0.1},
    };
    for (auto [base, time, result, expected] : cases) {
        SnapFixture f;
        f.snapper->setSnapBase(base);
        MediaTime t = f.quarters(time);
        EXPECT_EQ(f.snapper->snap(t, f.timeLine.get(), TimeSnapper::kMagnetic, 0), result) << time;
        EXPECT_DOUBLE_EQ(t.getTime(), expected) << time;
    }
    SnapFixture f;
    f.snapper->setSnapBase(TimeSnapper::kBar);
    MediaTime t = f.quarters(4.2);
    EXPECT_FALSE(f.snapper->snap(t, nullptr, TimeSnapper::kMagnetic, 0)) << "magnetic needs a time line";
}

TEST(TimeSnapperTest, SwitchFlags) {
    SnapFixture f;
    f.snapper->setSnapBase(TimeSnapper::kBar);
    f.snapper->setSnapEnabled(false);
    MediaTime t = f.quarters(5.0);
    EXPECT_FALSE(f.snapper->snap(t, f.timeLine.get(), TimeSnapper::kNearest, 0));
    EXPECT_EQ(t.getTime(), 5.0);
    EXPECT_TRUE(f.snapper->snap(t, f.timeLine.get(), TimeSnapper::kNearest, TimeSnapper::kSnapAlways));
    EXPECT_EQ(t.getTime(), 4.0);
    t = f.quarters(5.0);
    EXPECT_TRUE(f.snapper->snap(t, f.timeLine.get(), TimeSnapper::kNearest, TimeSnapper::kInvertEnable));
    f.snapper->setSnapEnabled(true);
    t = f.quarters(5.0);
    EXPECT_FALSE(f.snapper->snap(t, f.timeLine.get(), TimeSnapper::kNearest, TimeSnapper::kInvertEnable));
}

TEST(TimeSnapperTest, SnapToBarRoundsToSixteenthsFirst) {
    const std::tuple<double, int32, double> cases[] = {
        {3.99995, TimeSnapper::kNearest, 4.0}, {4.0005, TimeSnapper::kUpper, 4.0},
        {7.9995, TimeSnapper::kLower, 8.0},    {5.0, TimeSnapper::kNearest, 4.0},
        {6.5, TimeSnapper::kUpper, 8.0},       {6.5, TimeSnapper::kMagnetic, 6.5},
    };
    auto context = newTimeContext();
    for (auto [time, mode, expected] : cases) {
        MediaTime t(context.get(), TimeFormats::kMusical, time);
        EXPECT_TRUE(TimeSnapper::snapToBar(t, mode));
        EXPECT_DOUBLE_EQ(t.getTime(), expected) << time << " mode " << mode;
    }
}

TEST(TimeSnapperCommands, ProvidersSwitchWhatTheyNeedAndWhatNeedsThem) {
    TimeSnapper snapper;
    SnapTimeProvider* grid = snapper.findProvider(CString("gridSnapper"));
    SnapTimeProvider* relative = snapper.findProvider(CString("relativeSnapper"));
    ASSERT_TRUE(grid && relative);
    EXPECT_EQ(snapper.getProviders()[0].get(), grid) << "priority -90 before -100";
    grid->enabled = false;
    EXPECT_TRUE(snapper.interpretCommand(CommandMsg(CString("Edit"), CString("Snap Relative Grid"))));
    EXPECT_TRUE(grid->enabled && relative->enabled);
    EXPECT_TRUE(snapper.interpretCommand(CommandMsg(CString("Edit"), CString("Snap To Grid"))));
    EXPECT_FALSE(grid->enabled || relative->enabled);
    EXPECT_TRUE(snapper.interpretCommand(CommandMsg(CString("Edit"), CString("Snap To Grid"), nullptr, CommandMsg::kCheckOnly)));
    EXPECT_FALSE(grid->enabled);
    EXPECT_FALSE(snapper.isSnapEnabled());
    EXPECT_TRUE(snapper.interpretCommand(CommandMsg(CString("Edit"), CString("Toggle Snap"))));
    EXPECT_TRUE(snapper.isSnapEnabled());
}

TEST(TimeSnapperStorage, StoresSwitchesAndResetsAMissingBase) {
    TimeSnapper snapper;
    snapper.setSnapEnabled(true);
    snapper.setSnapBase(TimeSnapper::kBar);
    snapper.findProvider(CString("relativeSnapper"))->enabled = true;
    Attributes a;
    ASSERT_TRUE(snapper.save(Storage(&a)));
    EXPECT_EQ(a.getInt("snapEnabled"), 1);
    EXPECT_EQ(a.getInt("snapBase"), 1);
    EXPECT_EQ(a.getInt("gridSnapper.enabled"), 1);
    EXPECT_EQ(a.getInt("relativeSnapper.enabled"), 1);

    TimeSnapper loaded;
    ASSERT_TRUE(loaded.load(Storage(&a)));
    EXPECT_TRUE(loaded.isSnapEnabled());
    EXPECT_EQ(loaded.getSnapBase(), TimeSnapper::kBar);
    EXPECT_TRUE(loaded.findProvider(CString("relativeSnapper"))->enabled);

    Attributes empty;
    ASSERT_TRUE(loaded.load(Storage(&empty)));
    EXPECT_EQ(loaded.getSnapBase(), TimeSnapper::kAdaptive);
    EXPECT_TRUE(loaded.findProvider(CString("gridSnapper"))->enabled) << "the default";
    EXPECT_FALSE(loaded.findProvider(CString("relativeSnapper"))->enabled);
}

// A time far before the start, in a map whose bars are short and then empty, and slow tempos:
// the bar's grid there is no number, so the time is left as it was (found by fuzzing).
TEST(TimeSnapperTest, ATimeWhoseGridIsNoNumberIsLeftAlone) {
    AutoPtr<MediaTimeContext> context = newTimeContext();
    {
        TempoMap::EditScope edit(context->getTempoMap());
        context->getTempoMap().setTempos({{255.0, 60.0 / 3.0}, {366.0, 60.0 / 45.0}});
        TimeSignatureMap& map = context->getTimeSignatureMap();
        map.beginEdit();
        map.setTimeSignatures({{0.0, 1, 32}, {176.0, 0, 1}});
        map.endEdit();
    }
    auto timeLine = adopt(new TimeLine(context.get(), 3600.0, 0.01));
    timeLine->setPixelWidth(1000);
    TimeSnapper snapper;
    snapper.setSnapEnabled(true);
    snapper.setSnapBase(TimeSnapper::kBar);
    const double far = -4.1e307;
    MediaTime t(context.get(), TimeFormats::kSeconds, far);
    const bool snapped = snapper.snap(t, timeLine.get(), TimeSnapper::kNearest, TimeSnapper::kSnapAlways);
    EXPECT_TRUE(snapped ? std::isfinite(t.getTime()) : t.getTime() == far) << t.getTime();
}

// In a 6/4 song a pattern of four quarters ends its cycle before the bar does: a time snapped
// onto the cycle's end (4) went on to the bar line (6) when snapped again. Each mode, shown in
// quarters or seconds, snaps a snapped time to itself.
TEST(TimeSnapperTest, ASnappedTimeStaysInAPatternShorterThanTheBar) {
    const std::string file =
        "<QuantizeGrid type=\"0\" mode=\"1\" base=\"0.25\" swing=\"0\" numerator=\"4\" denominator=\"4\">"
        "<List x:id=\"pattern\"><QuantizePoint time=\"0\" weight=\"1\"/><QuantizePoint time=\"1.5\" weight=\"0.5\"/>"
        "<QuantizePoint time=\"3\" weight=\"0.7\"/><QuantizePoint time=\"4\" weight=\"1\"/></List></QuantizeGrid>";
    auto grid = adopt(new QuantizeGrid);
    ASSERT_TRUE(grid->readFile(file.data(), int64(file.size())));
    ASSERT_EQ(grid->getPatternLength(), 4.0);
    for (TimeFormat format : {TimeFormats::kMusical, TimeFormats::kSeconds}) {
        for (int32 mode : {TimeSnapper::kNearest, TimeSnapper::kLower, TimeSnapper::kUpper, TimeSnapper::kMagnetic}) {
            SnapFixture f;
            setSignatures(*f.context, {{0, 6, 4}});
            f.snapper->setSnapBase(TimeSnapper::kQuantize);
            f.snapper->setQuantizeGrid(grid.get());
            MediaTime onCycleEnd = f.quarters(3.8);
            f.snapper->snap(onCycleEnd, f.timeLine.get(), TimeSnapper::kNearest, 0);
            EXPECT_DOUBLE_EQ(onCycleEnd.getTime(), 4.0);
            for (int32 k = 0; k < 400; k++) {
                MediaTime once(f.context.get(), format, f.quarters(k * 0.061).getAs(format));
                f.snapper->snap(once, f.timeLine.get(), mode, 0);
                MediaTime twice(once);
                f.snapper->snap(twice, f.timeLine.get(), mode, 0);
                ASSERT_NEAR(twice.getMusical(), once.getMusical(), 1e-6)
                    << "mode " << mode << " format " << format << " from " << k * 0.061 << " quarters";
            }
        }
    }
}
