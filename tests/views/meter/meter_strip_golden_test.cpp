// A mixer strip's level meters at -144, -20, 0 and +10 dB beside their dB scales, painted
// through the cairo port from cairo-painted bitmaps, against a golden image.
#include "tessaly/views/meter/levelmeterdisplay.h"
#include "tessaly/views/meter/levelmeterscale.h"

#include "quorix/params/parameters.h"

#include "golden_image.h"
#include "meter_bitmap_makers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Fontconfig keeps its caches until the process ends (giving them back with FcFini asserts
// while cairo still holds fonts): not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

using namespace Tessaly;

namespace {

// Four columns of 18 + 26 = 44 pixels, each a meter with its scale to the right, give an image 176
// wide and 200 high. Other sizes here need a new golden image.
constexpr int32 kMeterWidth = 18;
constexpr int32 kScaleWidth = 26;
constexpr int32 kHeight = 200;

TEST(MeterStripGolden, MetersAtFourLevelsBesideTheirScales) {
    Tessaly::Test::CairoBitmapMaker maker;
    // Installed before anything is painted and, as locals go in reverse order, destroyed before
    // the maker it refers to.
    Tessaly::Test::ScopedBitmapMaker installed(maker);
    // The caches belong to the classes and outlive a test. Emptied here, they can't hand out
    // bitmaps painted earlier through another maker; emptied again at the end, they don't keep
    // bitmaps of a maker that is about to go.
    LevelMeterDisplay::getBitmapCache().removeAll();
    LevelMeterScale::getBitmapCache().removeAll();

    auto meterStyle = adopt(CreateVisualStyle(CString("Meter")));
    meterStyle->setMetric(CString("scalesize"), 0);
    meterStyle->setMetric(CString("ticksize"), 2);
    meterStyle->setColor(CString("backcolor"), Color(24, 24, 28));
    meterStyle->setColor(CString("scale.tickcolor"), Color(90, 90, 100));
    auto scaleStyle = adopt(CreateVisualStyle(CString("MeterScale")));
    scaleStyle->setMetric(CString("scalesize"), kScaleWidth);
    scaleStyle->setColor(CString("backcolor"), Color(24, 24, 28));
    scaleStyle->setColor(CString("scale.textcolor"), Color(200, 200, 200));
    scaleStyle->setColor(CString("scale.tickcolor"), Color(90, 90, 100));
    scaleStyle->setColor(CString("scale.hilitetext"), Color(255, 200, 60));
    scaleStyle->setFont(CString("textfont"), Font{String(), 9.0f, Font::kNormal});

    const double levels[] = {-144.0, -20.0, 0.0, 10.0};
    const int32 column = kMeterWidth + kScaleWidth;
    auto root = adopt(CreateView(Rect(0, 0, column * 4, kHeight)));
    // Both vectors hold a reference to every model and parameter until the painting is done,
    // whatever the views and models hold themselves.
    std::vector<AutoPtr<MeterDisplayModel>> models;
    std::vector<AutoPtr<FloatParam>> params;
    for (int32 i = 0; i < 4; i++) {
        auto model = adopt(new MeterDisplayModel);
        model->setFlags(MeterDisplayModel::kDrawLevels | MeterDisplayModel::kDrawPeakHold |
                        MeterDisplayModel::kMeterCurveScale);
        model->setRange(-144, 10);
        model->setChannelCount(2);
        model->setMeterCount(2);
        for (int32 kind = 0; kind < 2; kind++)
            for (int32 channel = 0; channel < 2; channel++) {
                auto p = adopt(new FloatParam(-144, 10));
                model->setParameter(kind, channel, p.get());
                params.push_back(p);
            }
        for (int32 channel = 0; channel < 2; channel++) {
            // The second channel lies 3 dB under the first, and the second meter kind 2 dB over
            // the level: the column for -20 gets -20 and -23, with -18 on both channels. The outer
            // columns ask for values beyond the range of -144 to 10: -147 in the first and 12 in
            // the last.
            model->setLevel(0, channel, levels[i] - 3.0 * channel);
            model->getParameter(1, channel)->setValue(Variant(levels[i] + 2.0), false);
        }
        const int32 x = column * i;
        // The third column, i = 2, starts at x = 88: its meter takes 88 to 106 and its scale 106
        // to 132, without a gap.
        AutoPtr<IView> meter = (new LevelMeterDisplay(model.get(), Rect(x, 0, x + kMeterWidth, kHeight)))->takeView();
        meter->setVisualStyle(meterStyle.get());
        root->addChild(meter.get());
        AutoPtr<IView> scale =
            (new LevelMeterScale(model.get(), Rect(x + kMeterWidth, 0, x + column, kHeight)))->takeView();
        scale->setVisualStyle(scaleStyle.get());
        root->addChild(scale.get());
        models.push_back(model);
    }

    auto port = adopt(CreateCairoImagePort(column * 4, kHeight, 1));
    // An ASSERT, because the next lines dereference the port.
    ASSERT_TRUE(port);
    root->invalidate(Rect(0, 0, column * 4, kHeight));
    root->redraw(*port);
    EXPECT_TRUE(Quorix::Test::matchesGolden(*port, std::string(TESSALY_DATA_DIR) + "/views/meter_strip.png"));

    LevelMeterDisplay::getBitmapCache().removeAll();
    LevelMeterScale::getBitmapCache().removeAll();
}

}  // namespace
