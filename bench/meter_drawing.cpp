// 100 stereo level meters (12x300 logical pixels each, scale 1) redrawn through the cairo port,
// every meter's levels and peaks changed before each frame.
//   Frame/CachedBitmaps    LevelMeterDisplay::draw of each meter into one cairo image port: the
//                          background bitmap and per bar the part of the meter bitmap up to the
//                          level (both bitmaps built once, with cairo, and shared through the
//                          display cache; aim: under 300 us per frame). The cairo port writes
//                          these opaque copies straight into its surface. Before timing, the
//                          recording port checks that a frame is image copies only: per meter
//                          the background, and per bar its level and its peak-hold mark (five
//                          for a stereo meter, four where a level lies at the bottom).
//   Frame/GradientsAnew    the peer a user would pick: each meter painted directly every frame
//                          on the same port: the back fill, the band gradient clipped to the
//                          level, the scale's tick lines (kind 2 of the same scale curve) and
//                          the peak-hold marks.
// Counters: image copies (or fills, gradients and lines) per frame.
//
// Attach/Identical       100 identical meters attached to one view: how many bitmap sets were
//                        built and how many were taken from the cache (aim: 1 and 99).
#include <benchmark/benchmark.h>

#include "quorix/gui/cairoport.h"
#include "quorix/params/parameters.h"
#include "tessaly/views/meter/levelmeterdisplay.h"
#include "tessaly/views/scale/scalestyle.h"

#include "meter_bitmap_makers.h"

#include <vector>

// Fontconfig keeps its caches until the process ends: not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

using namespace Tessaly;

namespace {

constexpr int32 kMeters = 100;
constexpr int32 kMeterWidth = 12;
constexpr int32 kMeterHeight = 300;
constexpr int32 kGap = 2;

struct MeterRow {
    AutoPtr<IView> root;
    AutoPtr<IVisualStyle> style;
    std::vector<AutoPtr<MeterDisplayModel>> models;
    std::vector<AutoPtr<FloatParam>> params;
    std::vector<LevelMeterDisplay*> displays;

    MeterRow() {
        root = adopt(CreateView(Rect(0, 0, kMeters * (kMeterWidth + kGap), kMeterHeight)));
        style = adopt(CreateVisualStyle(CString("Meter")));
        style->setMetric(CString("cached"), 1);
        style->setMetric(CString("scalesize"), 0);
        style->setMetric(CString("ticksize"), 2);
        root->setVisualStyle(style.get());
        for (int32 i = 0; i < kMeters; i++) {
            auto model = adopt(new MeterDisplayModel);
            model->setFlags(MeterDisplayModel::kDrawLevels | MeterDisplayModel::kDrawPeakHold);
            model->setChannelCount(2);
            model->setMeterCount(2);
            for (int32 kind = 0; kind < 2; kind++)
                for (int32 channel = 0; channel < 2; channel++) {
                    auto p = adopt(new FloatParam(-60, 6));
                    model->setParameter(kind, channel, p.get());
                    params.push_back(p);
                }
            const int32 x = i * (kMeterWidth + kGap);
            auto* display = new LevelMeterDisplay(model.get(), Rect(x, 0, x + kMeterWidth, kMeterHeight));
            AutoPtr<IView> view = display->takeView();
            root->addChild(view.get());
            displays.push_back(display);
            models.push_back(model);
        }
    }
    ~MeterRow() { LevelMeterDisplay::getBitmapCache().removeAll(); }

    void setLevels(int64 frame) {
        for (int32 i = 0; i < kMeters; i++)
            for (int32 channel = 0; channel < 2; channel++) {
                const double level = -60.0 + double((frame * 7 + i * 13 + channel * 5) % 66);
                models[size_t(i)]->setLevel(0, channel, level);
                models[size_t(i)]->getParameter(1, channel)->setValue(Variant(level + 3.0), false);
            }
    }
    // Each meter at its place in the row.
    void drawFrame(IGraphicsPort& port) {
        for (LevelMeterDisplay* display : displays) {
            const Rect size = display->getView()->getSize();
            const Rect area{0, 0, size.getWidth(), size.getHeight()};
            port.saveState();
            port.addTransform(Transform::translation(float(size.left), 0));
            display->draw(UpdateEvent(&port, &area));
            port.restoreState();
        }
    }
};

void Frame_CachedBitmaps(benchmark::State& state) {
    Tessaly::Test::CairoBitmapMaker maker;
    Tessaly::Test::ScopedBitmapMaker installed(maker);
    LevelMeterDisplay::getBitmapCache().removeAll();
    MeterRow row;
    row.setLevels(0);
    {
        auto recording = adopt(CreateRecordingPort(1));
        row.drawFrame(*recording);
        int32 copies = 0;
        for (int32 i = 0; i < recording->countCalls(); i++) {
            const GraphicsCall* call = recording->getCall(i);
            if (call->kind == GraphicsCall::kDrawImage)
                copies++;
            else if (call->kind != GraphicsCall::kSaveState && call->kind != GraphicsCall::kRestoreState &&
                     call->kind != GraphicsCall::kAddTransform) {
                state.SkipWithError("a frame drew something other than image copies");
                return;
            }
        }
        if (copies > kMeters * (1 + 4)) {
            state.SkipWithError("more than four image copies per meter");
            return;
        }
        state.counters["copies"] = copies;
        state.counters["copies_per_meter"] = double(copies) / kMeters;
    }
    AutoPtr<IImagePort> port = adopt(CreateCairoImagePort(kMeters * (kMeterWidth + kGap), kMeterHeight, 1));
    int64 frame = 0;
    for (auto _ : state) {
        row.setLevels(++frame);
        row.drawFrame(*port);
    }
}
BENCHMARK(Frame_CachedBitmaps)->Unit(benchmark::kMicrosecond);

void Frame_GradientsAnew(benchmark::State& state) {
    MeterRow row;
    AutoPtr<IImagePort> port = adopt(CreateCairoImagePort(kMeters * (kMeterWidth + kGap), kMeterHeight, 1));
    const int32 s = (kMeterWidth - kGap) / 2;
    int64 frame = 0;
    int64 calls = 0;
    for (auto _ : state) {
        row.setLevels(++frame);
        calls = 0;
        for (int32 i = 0; i < kMeters; i++) {
            MeterDisplayModel& model = *row.models[size_t(i)];
            const int32 x0 = i * (kMeterWidth + kGap);
            port->fillRect({x0, 0, x0 + kMeterWidth, kMeterHeight}, Color(0, 0, 0));
            ScaleStyle st;
            st.setTickSource(&model.getCurve());
            st.drawTicks(*port, {x0, 0, x0 + kMeterWidth, kMeterHeight}, StyleFlags(ScaleStyle::kVerticalTicks), 2,
                         1.0f);
            calls += 2 + model.getCurve().getTickCount(2);
            for (int32 channel = 0; channel < 2; channel++) {
                const int32 left = x0 + channel * (s + kGap);
                IParameter* level = model.getParameter(0, channel);
                const int32 top = int32((1.0 - level->getNormalized()) * kMeterHeight + 0.5);
                LinearGradient bands;
                bands.start = {left, 0};
                bands.end = {left, kMeterHeight};
                bands.addStop(0, Color(255, 0, 0));
                bands.addStop(float(1 - 60.0 / 66), Color(255, 0, 0));
                bands.addStop(float(1 - 54.0 / 66), Color(255, 255, 0));
                bands.addStop(1, Color(0, 255, 0));
                port->fillGradient({left, top, left + s, kMeterHeight}, bands);
                IParameter* peak = model.getParameter(1, channel);
                const int32 y = int32((1.0 - peak->getNormalized()) * kMeterHeight + 0.5);
                port->fillRect({left, y, left + s, y + 1}, Color(255, 255, 0));
                calls += 2;
            }
        }
    }
    state.counters["calls"] = double(calls);
}
BENCHMARK(Frame_GradientsAnew)->Unit(benchmark::kMicrosecond);

void Attach_Identical(benchmark::State& state) {
    Tessaly::Test::CairoBitmapMaker maker;
    Tessaly::Test::ScopedBitmapMaker installed(maker);
    int64 builds = 0;
    int64 hits = 0;
    for (auto _ : state) {
        LevelMeterDisplay::getBitmapCache().removeAll();
        MeterRow row;
        const auto& cache = LevelMeterDisplay::getBitmapCache();
        builds = cache.lookups - cache.hits;
        hits = cache.hits;
    }
    state.counters["builds"] = double(builds);
    state.counters["hits"] = double(hits);
}
BENCHMARK(Attach_Identical)->Unit(benchmark::kMillisecond);

}  // namespace
