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

#include <cairo.h>
#include <pango/pangocairo.h>

#include "quorix/gui/cairoport.h"
#include "tessaly/views/scale/pitchscalepainter.h"

#include <algorithm>
#include <map>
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

// The peer: recorded calls drawn straight with cairo and pango, the text laid out as the port
// does (the default face, grey anti-aliasing, no hinting).
class DirectCairo {
public:
    DirectCairo(int32 width, int32 height) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cr = cairo_create(surface);
        layout = pango_cairo_create_layout(cr);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
        pango_layout_context_changed(layout);
        cairo_font_options_destroy(options);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    }
    ~DirectCairo() {
        for (auto& [size, description] : fonts)
            pango_font_description_free(description);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    DirectCairo(const DirectCairo&) = delete;
    DirectCairo& operator=(const DirectCairo&) = delete;

    bool isValid() const { return cairo_status(cr) == CAIRO_STATUS_SUCCESS; }

    // The texts in UTF-8 and the font descriptions, made before the timing.
    void prepare(const Recorded& recorded) {
        texts.clear();
        for (const GraphicsCall& call : recorded.calls) {
            texts.push_back(call.kind == GraphicsCall::kDrawString ? MutableCString(call.text, Encoding::kUTF8).text()
                                                                   : std::string());
            if (call.kind == GraphicsCall::kDrawString)
                font(call.font);
        }
    }

    void draw(const Recorded& recorded) {
        for (size_t i = 0; i < recorded.calls.size(); i++) {
            const GraphicsCall& call = recorded.calls[i];
            const Rect& r = call.rect;
            switch (call.kind) {
                case GraphicsCall::kSaveState:
                    cairo_save(cr);
                    break;
                case GraphicsCall::kRestoreState:
                    cairo_restore(cr);
                    break;
                case GraphicsCall::kAddTransform: {
                    const Transform& t = call.transform;
                    cairo_matrix_t m;
                    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
                    cairo_transform(cr, &m);
                    break;
                }
                case GraphicsCall::kAddClip:
                    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
                    cairo_clip(cr);
                    break;
                case GraphicsCall::kFillRect:
                    color(call.color);
                    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
                    cairo_fill(cr);
                    break;
                case GraphicsCall::kDrawRect:
                    color(call.pen.color);
                    cairo_set_line_width(cr, call.pen.width);
                    cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.getWidth() - 1, r.getHeight() - 1);
                    cairo_stroke(cr);
                    break;
                case GraphicsCall::kDrawLine:
                    color(call.pen.color);
                    cairo_set_line_width(cr, call.pen.width);
                    cairo_move_to(cr, call.from.x + 0.5, call.from.y + 0.5);
                    cairo_line_to(cr, call.to.x + 0.5, call.to.y + 0.5);
                    cairo_stroke(cr);
                    break;
                case GraphicsCall::kDrawString:
                    text(r, texts[i], call);
                    break;
                default:
                    break;
            }
        }
        cairo_surface_flush(surface);
    }

private:
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    std::map<int, PangoFontDescription*> fonts;
    std::vector<std::string> texts;

    PangoFontDescription* font(const Font& f) {
        const int key = int(f.size * 10);
        auto found = fonts.find(key);
        if (found != fonts.end())
            return found->second;
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, Font::kDefaultFace);
        pango_font_description_set_absolute_size(description, double(f.size) * PANGO_SCALE);
        fonts[key] = description;
        return description;
    }

    void color(const Color& c) {
        cairo_set_source_rgba(cr, c.getRed() / 255.0, c.getGreen() / 255.0, c.getBlue() / 255.0, c.getAlpha() / 255.0);
    }

    void text(const Rect& r, const std::string& utf8, const GraphicsCall& call) {
        pango_layout_set_font_description(layout, font(call.font));
        pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        double x = r.left;
        if (call.alignment & kAlignRight)
            x = r.right - width;
        else if (call.alignment & kAlignHCenter)
            x = r.left + (r.getWidth() - width) / 2.0;
        double y = r.top;
        if (call.alignment & kAlignVCenter)
            y = r.top + (r.getHeight() - height) / 2.0;
        color(call.color);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
    }
};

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
    DirectCairo peer(keyboard.bounds.getWidth(), kHeight);
    if (!peer.isValid()) {
        state.SkipWithError("no cairo surface");
        return;
    }
    peer.prepare(recorded);
    for (auto _ : state)
        peer.draw(recorded);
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
