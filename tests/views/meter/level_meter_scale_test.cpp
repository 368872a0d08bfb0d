// The level meter scale: its key text, the tick lines and labels of its bitmap on the recording
// port, label placement, its bitmap cache, and a one-copy frame.
#include "tessaly/views/meter/levelmeterscale.h"

#include "meter_bitmap_makers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessaly;

namespace {

// The std::string is built while the temporary MutableCString still lives, so the result owns its
// characters and stays valid after the converter is gone.
std::string text(const String& s) {
    return MutableCString(s, Encoding::kUTF8).text();
}

class MeterScaleFixture : public ::testing::Test {
protected:
    // Declaration order matters: the maker must exist before `installed` registers it. Members are
    // destroyed in reverse, so the previous maker is put back before this one dies.
    Tessaly::Test::CapturingBitmapMaker maker;
    Tessaly::Test::ScopedBitmapMaker installed{maker};
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 400, 400)));
    AutoPtr<IVisualStyle> style = adopt(CreateVisualStyle(CString("MeterScale")));
    AutoPtr<MeterDisplayModel> model = adopt(new MeterDisplayModel);

    void SetUp() override {
        // The cache is reached through a static function and so outlives a single test. An entry
        // left in it could satisfy a lookup and leave `maker.built` empty, which the size checks
        // would report as a failure.
        LevelMeterScale::getBitmapCache().removeAll();
        root->setVisualStyle(style.get());
    }
    void TearDown() override { LevelMeterScale::getBitmapCache().removeAll(); }

    // Attaching to a root that has its style is enough to get the bitmap built, so metrics and
    // colours must be set before this call. The returned pointer owns nothing; the local AutoPtr
    // ends here and the view tree holds the scale from then on.
    LevelMeterScale* attach(const Rect& size, MeterDisplayModel* m = nullptr) {
        auto* scale = new LevelMeterScale(m ? m : model.get(), size);
        AutoPtr<IView> view = scale->takeView();
        root->addChild(view.get());
        return scale;
    }
    // Filters the calls of the newest bitmap only, in painting order. The result is empty when
    // nothing was built, so callers check for that before they index it.
    std::vector<GraphicsCall> lastBuilt(GraphicsCall::Kind kind) const {
        std::vector<GraphicsCall> calls;
        if (!maker.built.empty())
            for (const GraphicsCall& call : maker.built.back().calls)
                if (call.kind == kind)
                    calls.push_back(call);
        return calls;
    }
};

struct ScaleKeyCase {
    const char* name;
    uint32 flags;
    float min, max;
    // An empty list means no custom ticks, which the key shows as count 0 and hash 0.
    std::vector<float> ticks;
    const char* key;
};

TEST_F(MeterScaleFixture, TheKeyDescribesTheCurve) {
    // The second field is 1 with the meter curve, then come the lower and upper range ends, the
    // number of custom ticks and their hash. 0x3F800000 is 1065353216 in decimal, the last field
    // of the third key.
    const ScaleKeyCase cases[] = {
        {"meter curve", MeterDisplayModel::kMeterCurveScale, -60, 6, {}, "0_1_-60.000000_6.000000_0_0"},
        {"linear", MeterDisplayModel::kDrawLevels, -144, 10, {}, "0_0_-144.000000_10.000000_0_0"},
        // 1.0f is 0x3F800000: one tick hashes to itself.
        {"one custom tick", 0, -60, 6, {1.0f}, "0_0_-60.000000_6.000000_1_1065353216"},
    };
    for (const ScaleKeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = adopt(new MeterDisplayModel);
        m->setFlags(c.flags);
        m->setRange(c.min, c.max);
        m->getCurve().setCustomTicks(c.ticks);
        EXPECT_STREQ(LevelMeterScale::makeCacheKey(*m).text(), c.key);
    }
}

TEST_F(MeterScaleFixture, AVerticalScaleDrawsTicksAndLabelsThatDoNotOverlap) {
    // Linear -60..+6: the fine ticks -60 .. 6, 11 of them over 200 pixels.
    style->setColor(CString("scale.hilitetext"), Color(255, 0, 0));
    style->setMetric(CString("scalesize"), 30);
    LevelMeterScale* scale = attach({0, 0, 30, 200});
    ASSERT_NE(scale->getScaleBitmap(), nullptr);
    ASSERT_EQ(maker.built.size(), 1u);
    EXPECT_EQ(maker.built[0].format, IMeterBitmapMaker::kOpaque);
    EXPECT_EQ(maker.built[0].calls.front().kind, GraphicsCall::kFillRect);
    EXPECT_EQ(maker.built[0].calls.front().color, Color(255, 255, 255));

    // Each tick gets its line even where its label is dropped for lack of room.
    EXPECT_EQ(lastBuilt(GraphicsCall::kDrawLine).size(), 11u);
    std::vector<GraphicsCall> labels = lastBuilt(GraphicsCall::kDrawString);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(text(labels[0].text), "6");  // from -6 px moved down to the top
    // Labels are 12 high and centred on their tick. +6 dB lies at y 0 and would span -6 to 6, so
    // it is shifted to 0 to 12.
    EXPECT_EQ(labels[0].rect, Rect(0, 0, 30, 12));
    EXPECT_EQ(text(labels[1].text), "0");  // 3 dB would overlap 6 dB
    // 0 dB lies at 200 * 6 / 66, about 18, which gives 12 to 24 and just touches the label above.
    // 3 dB at about 9 would have started inside the first label.
    EXPECT_EQ(labels[1].rect, Rect(0, 12, 30, 24));
    EXPECT_EQ(labels[1].color, Color(255, 0, 0));
    EXPECT_EQ(labels[1].alignment, kAlignRight);
    EXPECT_EQ(text(labels.back().text), "-60");  // moved up to end at the bottom
    // -60 dB lies at y 200 and would span 194 to 206, so it is shifted up by 6.
    EXPECT_EQ(labels.back().rect, Rect(0, 188, 30, 200));
    for (size_t i = 1; i < labels.size(); i++)
        EXPECT_GE(labels[i].rect.top, labels[i - 1].rect.bottom);
}

// Without an offset the lowest label is shifted up to fit, as the test before this one shows. With
// a positive offset it is dropped instead, so the last label drawn belongs to a higher tick.
TEST_F(MeterScaleFixture, WithAPositiveTextOffsetALabelBelowTheAreaIsLeftOut) {
    style->setMetric(CString("scalesize"), 30);
    style->setMetric(CString("scale.textvoffset"), 2);
    attach({0, 0, 30, 200});
    std::vector<GraphicsCall> labels = lastBuilt(GraphicsCall::kDrawString);
    ASSERT_FALSE(labels.empty());
    EXPECT_NE(text(labels.back().text), "-60");
}

struct LabelDensityCase {
    const char* name;
    int32 height;
    // A lower bound, not an exact count, because labels that would overlap are skipped after the
    // tick kind is chosen.
    size_t labelsAtLeast;
    bool none;
};

// The height is divided by the tick count: 200 / 11 is about 18, so kind 2 serves; 60 / 11 is
// about 5.5 but 60 / 6 is 10, so kind 3 serves; 30 / 6 is 5, so no label is drawn.
TEST_F(MeterScaleFixture, LabelsComeFromTheFinestKindWithSixPixelsEach) {
    // Kind 2 has 11 ticks, kind 3 has 6 (-60 -48 -36 -24 -12 0).
    const LabelDensityCase cases[] = {
        {"fine", 200, 3, false},
        {"coarse: 60 / 11 < 6", 60, 1, false},
        {"none: 30 / 6 < 6", 30, 0, true},
    };
    style->setMetric(CString("scalesize"), 30);
    for (const LabelDensityCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto port = adopt(CreateRecordingPort(1));
        ScaleStyle st;
        st.setTickSource(&model->getCurve());
        st.font.size = 4;
        // Called directly on a recording port, without a view or bitmap, so that the calls counted
        // below are label calls alone.
        LevelMeterScale::drawMeterScaleLabels(*port, {0, 0, 30, c.height}, true, st);
        if (c.none)
            EXPECT_EQ(port->countCalls(), 0);
        else
            EXPECT_GE(size_t(port->countCalls()), c.labelsAtLeast);
        for (int32 i = 0; i < port->countCalls(); i++) {
            const std::string label = text(port->getCall(i)->text);
            // A label such as -9, -3 or 6 exists only in kind 2, so finding one here would mean
            // that the finer kind was used in spite of the height.
            if (c.height == 60) {
                EXPECT_TRUE(label == "0" || label == "-12" || label == "-24" || label == "-36" || label == "-48" ||
                            label == "-60")
                    << label;
            }
        }
    }
}

TEST_F(MeterScaleFixture, AHorizontalScaleCentresItsLabelsInsideTheScaleBand) {
    style->setMetric(CString("scalesize"), 100);
    attach({0, 0, 200, 30});  // wider than high: horizontal
    std::vector<GraphicsCall> labels = lastBuilt(GraphicsCall::kDrawString);
    ASSERT_FALSE(labels.empty());
    for (const GraphicsCall& label : labels) {
        EXPECT_EQ(label.alignment, kAlignHCenter);
        EXPECT_GE(label.rect.left, 0);
        // The limit is the scalesize of 100, not the view's width of 200.
        EXPECT_LE(label.rect.right, 100);
    }
    std::vector<GraphicsCall> lines = lastBuilt(GraphicsCall::kDrawLine);
    ASSERT_FALSE(lines.empty());
    // On a horizontal scale a tick line runs across the full height of the view.
    EXPECT_EQ(lines[0].from.y, 0);
    EXPECT_EQ(lines[0].to.y, 30);
}

// The size is that of the vertical test, which gets an opaque bitmap, so the back colour alone
// makes the difference in format.
TEST_F(MeterScaleFixture, ATransparentBackColourMakesATransparentBitmap) {
    style->setColor(CString("backcolor"), Color(0u));
    attach({0, 0, 30, 200});
    ASSERT_EQ(maker.built.size(), 1u);
    EXPECT_EQ(maker.built[0].format, IMeterBitmapMaker::kTransparent);
}

TEST_F(MeterScaleFixture, AFrameIsOneImageCopy) {
    LevelMeterScale* scale = attach({0, 0, 30, 200});
    auto port = adopt(CreateRecordingPort(1));
    const Rect area{0, 0, 30, 200};
    // The bitmap was painted on the maker's own port when the scale was attached. This port
    // therefore sees only the copy; a tick or label call here would mean that the scale is painted
    // again for each frame.
    scale->draw(UpdateEvent(port.get(), &area));
    ASSERT_EQ(port->countCalls(), 1);
    EXPECT_EQ(port->getCall(0)->kind, GraphicsCall::kDrawImage);
    EXPECT_EQ(port->getCall(0)->rect, Rect(0, 0, 30, 200));
}

TEST_F(MeterScaleFixture, TheCacheSharesBitmapsAndDropsTheOldestStored) {
    style->setMetric(CString("cached"), 1);
    LevelMeterScale* first = attach({0, 0, 30, 200});
    // The copy has the same flags, range and curve as the original, so its scale finds the stored
    // bitmap and the maker is not called a second time.
    auto copy = adopt(new MeterDisplayModel(*model));
    LevelMeterScale* second = attach({40, 0, 70, 200}, copy.get());
    EXPECT_EQ(maker.built.size(), 1u);
    EXPECT_EQ(first->getScaleBitmap(), second->getScaleBitmap());

    // Custom ticks given later leave the key as it was; a new range still counts.
    const std::string key = second->getCacheKey().text();
    copy->getCurve().setCustomTicks({-20.f});
    copy->setRange(-40, 6);
    // The key text stays the same, yet a second bitmap is built, so the range must be compared
    // apart from that text. Without the notice the scale would not learn of the new range.
    copy->notifyViews(IMeterModelListener::kConfigurationChanged);
    EXPECT_EQ(second->getCacheKey().text(), key);
    EXPECT_EQ(maker.built.size(), 2u);
    EXPECT_NE(first->getScaleBitmap(), second->getScaleBitmap());

    auto& cache = LevelMeterScale::getBitmapCache();
    // Fifteen new heights, 201 to 215, join the two bitmaps already stored. That makes 17 for a
    // cache that holds 16, so exactly one has to go.
    for (int32 height = 201; height < 201 + 15; height++)
        attach({0, 0, 30, height});
    ASSERT_EQ(cache.count(), 16);
    // The newest entry comes first, so index 15 is the oldest one left.
    EXPECT_EQ(cache.at(15)->height, 200);
    EXPECT_EQ(cache.at(15)->minValue, -40.f);  // the first stored (-60) is gone
}

}  // namespace
