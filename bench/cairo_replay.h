// The peer of the drawing benchmarks: calls recorded on the recording port drawn straight with
// cairo and pango into an image surface, the text laid out as the cairo port does (the default
// face, grey anti-aliasing, no hinting), one PangoLayout reused, images copied from surfaces
// painted once per size.
#pragma once

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include "quorix/gui/cairoport.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Bench {

using namespace Quorix;

// Replays a recorded list of calls on one cairo context that lives as long as the object. prepare
// fills the texts, fonts and images; draw then walks the same list and takes each text by the
// call's index, so drawing a list that prepare has not seen would read the wrong texts or run past
// their end. Matrix, clip and source colour stay on the context between draws, so a list has to
// restore what it saves, or each pass starts from what the last one left.
class DirectCairo {
public:
    // How the calls are placed: by the recorded state, clip and transform calls, or by the
    // translation each call keeps in its origin (for call lists without the state calls).
    enum class Placement { kByTransforms, kByOrigin };

    DirectCairo(int32 width, int32 height, float scale = 1, Placement placement = Placement::kByTransforms)
        : placement(placement) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width * scale), int(height * scale));
        // The surface has scaled pixels while drawing keeps logical units: 480x800 at scale 2
        // gives 960x1600 pixels, still addressed as 480x800.
        cairo_surface_set_device_scale(surface, scale, scale);
        cr = cairo_create(surface);
        layout = pango_cairo_create_layout(cr);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
        // The options were changed on the context behind the layout's back; without this call the
        // layout could keep measurements made with the old ones.
        pango_layout_context_changed(layout);
        cairo_font_options_destroy(options);
        // Line breaks in a text do not start a new paragraph, so a string stays on one line.
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    }
    ~DirectCairo() {
        for (auto& [key, description] : fonts)
            pango_font_description_free(description);
        for (auto& [key, image] : images)
            cairo_surface_destroy(image);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    DirectCairo(const DirectCairo&) = delete;
    DirectCairo& operator=(const DirectCairo&) = delete;

    // cairo_create returns a context even for a failed surface and keeps the error in its status,
    // so testing the pointer would miss it.
    bool isValid() const { return cairo_status(cr) == CAIRO_STATUS_SUCCESS; }

    // The texts in UTF-8, the font descriptions and the images, made before the timing.
    void prepare(const std::vector<GraphicsCall>& calls) {
        texts.clear();
        for (const GraphicsCall& call : calls) {
            // Calls without text get an empty string too, which keeps texts[i] in step with
            // calls[i].
            texts.push_back(call.kind == GraphicsCall::kDrawString ? MutableCString(call.text, Encoding::kUTF8).text()
                                                                   : std::string());
            // The result is dropped: the call is made to fill the cache, so that draw finds the
            // description there.
            if (call.kind == GraphicsCall::kDrawString)
                font(call.font);
            if (call.kind == GraphicsCall::kDrawImage)
                image(call.imageSize);
        }
    }

    // Draws the calls given to prepare last.
    void draw(const std::vector<GraphicsCall>& calls) {
        for (size_t i = 0; i < calls.size(); i++) {
            const GraphicsCall& call = calls[i];
            // With kByOrigin an origin of (10, 20) moves a rectangle at left 5 to left 15; with
            // kByTransforms the recorded matrix does the moving, and adding the origin as well
            // would shift twice.
            const Point shift = placement == Placement::kByOrigin ? call.origin : Point();
            Rect r = call.rect;
            r.offset(shift.x, shift.y);
            switch (call.kind) {
                case GraphicsCall::kSaveState:
                    cairo_save(cr);
                    break;
                case GraphicsCall::kRestoreState:
                    // A restore without its save puts the context in an error state, after which
                    // cairo ignores further drawing on it.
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
                    // The new clip is intersected with the current one, so it can shrink the area
                    // but not widen it; a restore brings the larger area back.
                    cairo_clip(cr);
                    break;
                case GraphicsCall::kFillRect:
                    color(call.color);
                    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
                    cairo_fill(cr);
                    break;
                case GraphicsCall::kFillRoundRect:
                    color(call.color);
                    roundRect(r, call.rx);
                    cairo_fill(cr);
                    break;
                case GraphicsCall::kDrawRect:
                    color(call.pen.color);
                    cairo_set_line_width(cr, call.pen.width);
                    // A stroke is centred on its path. With a pen of width 1, a rectangle from 0
                    // to 10 is traced from 0.5 to 9.5 and covers exactly 0 to 10, sharp and inside
                    // its bounds.
                    cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.getWidth() - 1, r.getHeight() - 1);
                    cairo_stroke(cr);
                    break;
                case GraphicsCall::kDrawLine:
                    color(call.pen.color);
                    cairo_set_line_width(cr, call.pen.width);
                    cairo_move_to(cr, shift.x + call.from.x + 0.5, shift.y + call.from.y + 0.5);
                    cairo_line_to(cr, shift.x + call.to.x + 0.5, shift.y + call.to.y + 0.5);
                    cairo_stroke(cr);
                    break;
                case GraphicsCall::kDrawString:
                    text(r, texts[i], call);
                    break;
                case GraphicsCall::kDrawImage:
                    // The save and restore keep the image's clip and source from reaching the
                    // calls that follow.
                    cairo_save(cr);
                    cairo_rectangle(cr, r.left, r.top, r.getWidth(), r.getHeight());
                    cairo_clip(cr);
                    // The surface is placed so that the source's corner lands on the rectangle's
                    // corner: left 100 with source left 30 puts the image's edge at 70, and the
                    // clip hides the rest. Nothing is stretched.
                    cairo_set_source_surface(cr, image(call.imageSize), r.left - call.source.left,
                                             r.top - call.source.top);
                    cairo_paint(cr);
                    cairo_restore(cr);
                    break;
                default:
                    break;
            }
        }
        cairo_surface_flush(surface);
    }

private:
    Placement placement;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    // Keyed by size in tenths and by style, so sizes 12.31 and 12.38 share the description of
    // whichever came first.
    std::map<std::pair<int, uint32>, PangoFontDescription*> fonts;
    std::map<std::pair<int32, int32>, cairo_surface_t*> images;  // one painted surface per size
    std::vector<std::string> texts;

    // The map keeps ownership of the surface returned; callers must not destroy it.
    cairo_surface_t* image(const Point& size) {
        const std::pair<int32, int32> key{size.x, size.y};
        auto found = images.find(key);
        if (found != images.end())
            return found->second;
        const double scale = deviceScale();
        cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size.x * scale), int(size.y * scale));
        // Matching the target's scale lets image pixels fall one to one on target pixels: size 32
        // at scale 2 is 64 pixels wide.
        cairo_surface_set_device_scale(made, scale, scale);
        cairo_t* painter = cairo_create(made);
        cairo_set_source_rgb(painter, 0.2, 0.8, 0.35);
        cairo_paint(painter);
        cairo_destroy(painter);
        images[key] = made;
        return made;
    }

    double deviceScale() const {
        double x = 1, y = 1;
        cairo_surface_get_device_scale(surface, &x, &y);
        return x;
    }

    PangoFontDescription* font(const Font& f) {
        const std::pair<int, uint32> key{int(f.size * 10), f.style};
        auto found = fonts.find(key);
        if (found != fonts.end())
            return found->second;
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, Font::kDefaultFace);
        // An absolute size counts in device units rather than points, in steps of 1/PANGO_SCALE.
        pango_font_description_set_absolute_size(description, double(f.size) * PANGO_SCALE);
        pango_font_description_set_weight(description, (f.style & Font::kBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        fonts[key] = description;
        return description;
    }

    void color(const Color& c) {
        cairo_set_source_rgba(cr, c.getRed() / 255.0, c.getGreen() / 255.0, c.getBlue() / 255.0, c.getAlpha() / 255.0);
    }

    void roundRect(const Rect& r, int32 radius) {
        // The radius is capped at half the shorter side so that the corners cannot overlap: 20x8
        // with radius 6 uses 4.
        const double rad = std::min({double(radius), r.getWidth() / 2.0, r.getHeight() / 2.0});
        constexpr double pi = 3.14159265358979323846;
        // Drops any current point, such as the one a text's move leaves; otherwise cairo_arc would
        // join it to the first corner with a line. The same joining draws the straight sides
        // between the four arcs.
        cairo_new_sub_path(cr);
        cairo_arc(cr, r.right - rad, r.top + rad, rad, -pi / 2, 0);
        cairo_arc(cr, r.right - rad, r.bottom - rad, rad, 0, pi / 2);
        cairo_arc(cr, r.left + rad, r.bottom - rad, rad, pi / 2, pi);
        cairo_arc(cr, r.left + rad, r.top + rad, rad, pi, 3 * pi / 2);
        cairo_close_path(cr);
    }

    void text(const Rect& r, const std::string& utf8, const GraphicsCall& call) {
        pango_layout_set_font_description(layout, font(call.font));
        pango_layout_set_text(layout, utf8.c_str(), int(utf8.size()));
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        double x = r.left;
        // Right alignment wins if both flags are set. A text of 40 in a rectangle of 100 starts at
        // 60 here, or at 30 when centred; one wider than the rectangle sticks out, as no clip is
        // set.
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

// The timed loop of a peer: the calls prepared, then drawn once per iteration. False (the
// benchmark skipped) when the surface could not be made.
inline bool timeReplay(benchmark::State& state, DirectCairo& peer, const std::vector<GraphicsCall>& calls) {
    // Checked before the loop, since drawing on a failed context does nothing and the time
    // measured would mean nothing.
    if (!peer.isValid()) {
        state.SkipWithError("no cairo surface");
        return false;
    }
    peer.prepare(calls);
    for (auto _ : state)
        peer.draw(calls);
    return true;
}

}  // namespace Bench
