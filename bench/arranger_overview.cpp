// The arranger overview with 1,000 sections and 500 markers, 1280 x 70 logical pixels, through
// the cairo port (the argument: 0 the whole song in the view, every block a pixel or two wide
// and unnamed; 1 forty pixels a section, about 32 of them named in the view):
//
//   Paint/Full         ArrangerOverview::paint of the whole view: background, loop, ruler,
//                      markers with their names, the section blocks with fitted names, the
//                      current section and the position (aim: under 4 ms).
//   Paint/FullDirect   the peer: the same calls (recorded once from the view) drawn straight
//                      with cairo and pango into an image surface of the same size.
//   Paint/Strip        the view redrawing a 50-pixel strip, as a moving position asks
//                      (aim: under 0.3 ms): blocks and markers outside it are skipped.
//   Paint/StripDirect  the peer of the strip's calls.
// Counters: the calls of one paint (fills, texts).
#include <benchmark/benchmark.h>

#include "cairo_replay.h"
#include "quorix/gui/cairoport.h"
#include "quorix/music/mediatimecontext.h"
#include "tessaly/views/timeline/arrangeroverview.h"
#include "tessaly/views/timeline/loopstate.h"
#include "tessaly/views/timeline/timeruler.h"

#include <string>
#include <vector>

// Fontconfig keeps its caches until the process ends: not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

using namespace Tessaly;

namespace {

constexpr int32 kWidth = 1280;
constexpr int32 kHeight = 70;
constexpr int32 kSections = 1000;
constexpr int32 kMarkers = 500;
constexpr double kSectionSeconds = 8.0;

struct Overview {
    AutoPtr<MediaTimeContext> context = adopt(new MediaTimeContext);
    ArrangerOverviewModel model;
    ArrangerOverview* view = nullptr;
    AutoPtr<IView> owner;

    explicit Overview(bool zoomedIn) {
        const double length = kSections * kSectionSeconds;
        model.timeLine = adopt(new TimeLine(context.get(), length + 10.0, 0.01));
        model.timeLine->setPixelWidth(kWidth);
        // Whole song: the song's half on each side of the position in the middle.
        model.timeLine->setZoom(zoomedIn ? kSectionSeconds / 40.0 : length / (kWidth / 2.0));
        model.snapper = adopt(new TimeSnapper);
        model.position = MediaTime(context.get(), TimeFormats::kSeconds, zoomedIn ? length / 2 : length);
        model.endSeconds = length;
        for (int32 i = 0; i < kSections; i++) {
            const uint8 shade = uint8(40 + (i * 37) % 200);
            model.sections.push_back({i * kSectionSeconds, (i + 1) * kSectionSeconds,
                                      Color(shade, uint8(255 - shade), 120),
                                      String::fromASCII(("Section " + std::to_string(i + 1)).c_str()), 0});
        }
        model.currentSection = kSections / 2;
        for (int32 i = 0; i < kMarkers; i++)
            model.markers.push_back({i * 2 * kSectionSeconds + 1.0, fourCC("Mark"),
                                     String::fromASCII(("M" + std::to_string(i + 1)).c_str())});
        LoopState& loop = model.timeLine->getRuler().getLoop();
        loop.loopStart = length / 2 - 40;
        loop.loopEnd = length / 2 + 40;
        loop.loopActive = true;
        view = new ArrangerOverview(Rect(0, 0, kWidth, kHeight), model);
        owner = view->takeView();
        auto style = adopt(CreateVisualStyle(CString("OverviewStyle")));
        style->setColor(CString("backcolor"), Color(36, 40, 48));
        style->setColor(CString("marker"), Color(250, 200, 40));
        style->setFont(CString("arranger.separate"), Font{String(), 12.f, Font::kBold});
        style->setFont(CString("textfont.marker"), Font{String(), 9.f, Font::kNormal});
        style->setMetric(CString("splitHeight"), 60.f);
        style->setMetric(CString("arranger.height.separate"), 24.f);
        style->setMetric(CString("marker.text"), 1.f);
        style->setMetric(CString("loopHeight"), 6.f);
        view->applyStyle(style.get());
        auto ruler = adopt(CreateVisualStyle(CString("Ruler")));
        ruler->setColor(CString("normal"), Color(110, 110, 120));
        ruler->setFont(CString("thick"), Font{String(), 9.f, Font::kNormal});
        view->setRulerStyle(ruler.get());
    }
};

const Rect kStrip(615, 0, 665, kHeight);

struct Recorded {
    std::vector<GraphicsCall> calls;
    int32 fills = 0, texts = 0;
};

Recorded record(Overview& overview, const Rect& update) {
    Recorded out;
    auto port = adopt(CreateRecordingPort(1));
    overview.view->paint(*port, update);
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall& call = *port->getCall(i);
        out.calls.push_back(call);
        out.fills += call.kind == GraphicsCall::kFillRect ? 1 : 0;
        out.texts += call.kind == GraphicsCall::kDrawString ? 1 : 0;
    }
    return out;
}

void count(benchmark::State& state, const Recorded& recorded) {
    state.counters["fills"] = recorded.fills;
    state.counters["texts"] = recorded.texts;
}

void paintView(benchmark::State& state, const Rect& update) {
    Overview overview(state.range(0) != 0);
    auto port = adopt(CreateCairoImagePort(kWidth, kHeight, 1));
    if (!port) {
        state.SkipWithError("no cairo port");
        return;
    }
    for (auto _ : state)
        overview.view->paint(*port, update);
    count(state, record(overview, update));
}

void paintDirect(benchmark::State& state, const Rect& update) {
    Overview overview(state.range(0) != 0);
    const Recorded recorded = record(overview, update);
    Bench::DirectCairo peer(kWidth, kHeight);
    if (Bench::timeReplay(state, peer, recorded.calls))
        count(state, recorded);
}

void paintFull(benchmark::State& state) {
    paintView(state, Rect(0, 0, kWidth, kHeight));
}
void paintFullDirect(benchmark::State& state) {
    paintDirect(state, Rect(0, 0, kWidth, kHeight));
}
void paintStrip(benchmark::State& state) {
    paintView(state, kStrip);
}
void paintStripDirect(benchmark::State& state) {
    paintDirect(state, kStrip);
}

BENCHMARK(paintFull)->Name("Paint/Full")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(paintFullDirect)->Name("Paint/FullDirect")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(paintStrip)->Name("Paint/Strip")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(paintStripDirect)->Name("Paint/StripDirect")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
