// The on-screen keyboard: hit testing and painting of a horizontal keyboard, 120 logical pixels
// deep, at 5, 30 and 100 pixels per pitch (the argument). The view is 1280 pixels wide, or as
// wide as the whole keyboard when that is less (640 at 5 pixels per pitch); C 3 (pitch 60)
// stands at its left edge at 30 and 100, the keyboard from pitch 0 at 5.
//
//   PitchAtPoint/Painter     KeyboardScalePainter::pitchAtPoint at points spread over the view,
//                            half in the black keys' depth, half below it: the 128 key
//                            rectangles it keeps while the scale's geometry and the bounds stay,
//                            then the search (aim: under 1 us).
//   PitchAtPoint/ClosedForm  the peer: the same answer worked out from the pitch column under the
//                            point and the split of its black key between the white neighbours
//                            (checked against the painter at every point before timing).
//   PitchAtPoint/TableSearch the other peer: the 128 rectangles made once beforehand and searched
//                            the same way (black keys first): what caching the geometry would save.
//
//   Paint/Full               KeyboardScalePainter::draw of the whole view into one cairo image
//                            port: white and black keys, separators, tips, C names (rotated,
//                            through pango) and the outline; two keys down.
//   Paint/FullDirect         the peer: the same calls (recorded once from the painter) drawn
//                            straight with cairo and pango into an image surface of the same
//                            size, one PangoLayout reused: the floor the port and painter add to.
//   Paint/OneKey             the painter redrawing one black key (C# 3, or C# 2 at 5 pixels), as
//                            the view does when that key goes down: update rectangle = its key.
//   Paint/OneKeyDirect       the peer: that redraw's calls drawn straight with cairo and pango.
// Counters: the calls of one paint (fills, lines and rectangles, texts).
#include <benchmark/benchmark.h>

#include "cairo_replay.h"
#include "quorix/gui/cairoport.h"
#include "tessaly/views/scale/pitchscalepainter.h"

#include <algorithm>
#include <string>
#include <vector>

// Fontconfig keeps its caches until the process ends: not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

using namespace Tessaly;

namespace {

constexpr int32 kViewWidth = 1280;
constexpr int32 kHeight = 120;

struct Keyboard {
    AutoPtr<PitchScale> scale;
    KeyboardScalePainter painter;
    Rect bounds;
    int32 span;

    explicit Keyboard(int32 pixelsPerPitch) : span(pixelsPerPitch) {
        const int32 width = std::min(kViewWidth, 128 * span);
        bounds = {0, 0, width, kHeight};
        scale = adopt(new PitchScale(Scale::kHorizontal));
        scale->setViewSize(width);
        scale->setZoomFactor(1.0 / span);
        scale->setOffset(width < kViewWidth ? 0 : -60 * span);
        scale->setKeyState(64, 1);
        scale->setKeyState(66, 1);
        painter.font = Font{String(), 11.0f, Font::kNormal};
    }
    int32 firstPitch() { return scale->pixelToPitch(0); }
    int32 blackKeyToRedraw() { return firstPitch() + 1; }
};

std::vector<Point> probePoints(const Rect& bounds) {
    std::vector<Point> points;
    for (int32 x = bounds.left; x < bounds.right; x += 7) {
        points.push_back({x, kHeight / 3});
        points.push_back({x, kHeight - 10});
    }
    return points;
}

// Pixels each white key takes of the black key below it (C#: C 0.69, D 0.31, ...), as a share.
double shareOfLowerBlack(int32 pitchClass) {
    switch (pitchClass) {
        case 2:
            return 0.31;
        case 4:
            return 0.68;
        case 7:
            return 0.28;
        case 9:
            return 0.5;
        case 11:
            return 0.73;
        default:
            return 0;
    }
}

bool blackClass(int32 c) {
    return c == 1 || c == 3 || c == 6 || c == 8 || c == 10;
}

// The peer hit test: the pitch column under x, then, outside a black key's rectangle, the
// white key that covers that part of the column.
struct ClosedForm {
    int32 span;
    int32 offset;   // pixel of pitch 0
    int32 blackDepth;

    int32 pitchAt(const Point& p) const {
        const int32 local = p.x - offset;
        if (local < 0)
            return 0;
        const int32 pitch = std::min(local / span, 127);
        if (local >= 128 * span || !blackClass(pitch % 12))
            return pitch;
        if (p.y >= 0 && p.y < blackDepth)
            return pitch;
        const double share = shareOfLowerBlack((pitch + 1) % 12);
        const int32 split = (pitch + 1) * span - int32(span * share + 0.5);
        return local < split ? pitch - 1 : pitch + 1;
    }
};

void pitchAtPointPainter(benchmark::State& state) {
    Keyboard keyboard(int32(state.range(0)));
    const std::vector<Point> points = probePoints(keyboard.bounds);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(keyboard.painter.pitchAtPoint(keyboard.scale.get(), keyboard.bounds, points[i]));
        i = i + 1 == points.size() ? 0 : i + 1;
    }
}

void pitchAtPointClosedForm(benchmark::State& state) {
    Keyboard keyboard(int32(state.range(0)));
    const std::vector<Point> points = probePoints(keyboard.bounds);
    const ClosedForm peer{keyboard.span, keyboard.scale->pitchToPixel(0), int32(0.65 * kHeight)};
    for (const Point& p : points)
        if (peer.pitchAt(p) != keyboard.painter.pitchAtPoint(keyboard.scale.get(), keyboard.bounds, p)) {
            state.SkipWithError("the closed form does not give the painter's answer");
            return;
        }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer.pitchAt(points[i]));
        i = i + 1 == points.size() ? 0 : i + 1;
    }
}

void pitchAtPointTableSearch(benchmark::State& state) {
    Keyboard keyboard(int32(state.range(0)));
    const std::vector<Point> points = probePoints(keyboard.bounds);
    Rect keys[128];
    for (int32 p = 0; p < 128; p++)
        keyboard.painter.getKeyRect(keys[p], p, keyboard.scale.get(), keyboard.bounds);
    auto search = [&](const Point& point) {
        for (int32 pass = 0; pass < 2; pass++)
            for (int32 p = 127; p >= 0; p--)
                if (blackClass(p % 12) == (pass == 0) && keys[p].pointInside(point))
                    return p;
        return keyboard.scale->pixelToPitch(point.x);
    };
    for (const Point& p : points)
        if (search(p) != keyboard.painter.pitchAtPoint(keyboard.scale.get(), keyboard.bounds, p)) {
            state.SkipWithError("the table search does not give the painter's answer");
            return;
        }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search(points[i]));
        i = i + 1 == points.size() ? 0 : i + 1;
    }
}

// The calls of one paint, taken from the recording port.
struct Recorded {
    std::vector<GraphicsCall> calls;
    int32 fills = 0, lines = 0, texts = 0;
};

Recorded record(Keyboard& keyboard, const Rect& update) {
    Recorded out;
    auto port = adopt(CreateRecordingPort(1));
    keyboard.painter.draw(keyboard.scale.get(), keyboard.bounds, *port, update);
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall& call = *port->getCall(i);
        out.calls.push_back(call);
        out.fills += call.kind == GraphicsCall::kFillRect ? 1 : 0;
        out.lines += call.kind == GraphicsCall::kDrawLine || call.kind == GraphicsCall::kDrawRect ? 1 : 0;
        out.texts += call.kind == GraphicsCall::kDrawString ? 1 : 0;
    }
    return out;
}

void count(benchmark::State& state, const Recorded& recorded) {
    state.counters["fills"] = recorded.fills;
    state.counters["lines"] = recorded.lines;
    state.counters["texts"] = recorded.texts;
}

Rect oneKey(Keyboard& keyboard) {
    Rect key;
    keyboard.painter.getKeyRect(key, keyboard.blackKeyToRedraw(), keyboard.scale.get(), keyboard.bounds);
    return key;
}

void paintWithPainter(benchmark::State& state, bool whole) {
    Keyboard keyboard(int32(state.range(0)));
    const Rect update = whole ? keyboard.bounds : oneKey(keyboard);
    auto port = adopt(CreateCairoImagePort(keyboard.bounds.getWidth(), kHeight, 1));
    if (!port) {
        state.SkipWithError("no cairo port");
        return;
    }
    for (auto _ : state)
        keyboard.painter.draw(keyboard.scale.get(), keyboard.bounds, *port, update);
    count(state, record(keyboard, update));
}

void paintDirect(benchmark::State& state, bool whole) {
    Keyboard keyboard(int32(state.range(0)));
    const Recorded recorded = record(keyboard, whole ? keyboard.bounds : oneKey(keyboard));
    Bench::DirectCairo peer(keyboard.bounds.getWidth(), kHeight);
    if (Bench::timeReplay(state, peer, recorded.calls))
        count(state, recorded);
}

void paintFull(benchmark::State& state) {
    paintWithPainter(state, true);
}
void paintFullDirect(benchmark::State& state) {
    paintDirect(state, true);
}
void paintOneKey(benchmark::State& state) {
    paintWithPainter(state, false);
}
void paintOneKeyDirect(benchmark::State& state) {
    paintDirect(state, false);
}

BENCHMARK(pitchAtPointPainter)->Name("PitchAtPoint/Painter")->Arg(5)->Arg(30)->Arg(100);
BENCHMARK(pitchAtPointClosedForm)->Name("PitchAtPoint/ClosedForm")->Arg(5)->Arg(30)->Arg(100);
BENCHMARK(pitchAtPointTableSearch)->Name("PitchAtPoint/TableSearch")->Arg(5)->Arg(30)->Arg(100);
BENCHMARK(paintFull)->Name("Paint/Full")->Arg(5)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(paintFullDirect)->Name("Paint/FullDirect")->Arg(5)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(paintOneKey)->Name("Paint/OneKey")->Arg(5)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(paintOneKeyDirect)->Name("Paint/OneKeyDirect")->Arg(5)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
