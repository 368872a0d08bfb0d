// The graphics port on a cairo image surface, with pango text.
#include "quorix/gui/cairoport.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace Quorix::Gui {
namespace {

// The limit is on device pixels, checked after the content scale: at scale 2 a side may have at
// most 8192 logical pixels.
constexpr int32 kMaxPixels = 16384;

// Color holds 0 to 255 per channel and cairo takes 0 to 1, with the colour not premultiplied;
// cairo multiplies by alpha itself when it draws.
void setColor(cairo_t* cr, const Color& color) {
    cairo_set_source_rgba(cr, color.getRed() / 255.0, color.getGreen() / 255.0, color.getBlue() / 255.0,
                          color.getAlpha() / 255.0);
}

// Adds the path and leaves filling or stroking to the caller. Each radius is held between 0 and
// half its side, so opposite corners meet at most in the middle: width 10 with rx 8 gives 5. When
// either radius ends up at 0 or less, the path is a plain rectangle.
void roundRectPath(cairo_t* cr, double left, double top, double width, double height, double rx, double ry) {
    rx = std::min(std::max(rx, 0.0), width / 2);
    ry = std::min(std::max(ry, 0.0), height / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, left, top, width, height);
        return;
    }
    // Elliptic corners: arcs on a unit circle scaled to the radii.
    auto corner = [cr, rx, ry](double cx, double cy, double from, double to) {
        // The scale must apply to the arc alone. The path survives cairo_restore, as it is not
        // part of the saved state, while the matrix goes back, so a later stroke has the same pen
        // width all round instead of one stretched by the radii.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, to);
        cairo_restore(cr);
    };
    constexpr double pi = 3.14159265358979323846;
    // Without a fresh sub-path cairo_arc would first draw a line from the current point, if there
    // is one, to the start of the first corner.
    cairo_new_sub_path(cr);
    // The corners run clockwise from the top right, since y grows downwards and -pi/2 points up.
    // The straight sides are not drawn explicitly: cairo_arc joins each arc to the end of the one
    // before, and closing the path adds the last side.
    corner(left + width - rx, top + ry, -pi / 2, 0);
    corner(left + width - rx, top + height - ry, 0, pi / 2);
    corner(left + rx, top + height - ry, pi / 2, pi);
    corner(left + rx, top + ry, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// Marks a surface whose pixels are opaque with their fourth byte set (a snapshot of an opaque
// port): the port copies such pixels as they are.
const cairo_user_data_key_t kOpaqueWords{};

// One font's glyphs of the digits and the marks of times and positions, read from a layout of
// every pair of them: usable only when each character is one glyph of one font, the same
// wherever it stands, with no offset (no kerning or ligature between them), so that the glyphs
// stand exactly where a layout of the text puts them.
struct DigitGlyphs {
    // A character's position here is its index in glyphs, advances and pairAdvances, and strspn in
    // digitGlyphsFor accepts exactly this set. All are single-byte in UTF-8, so byte offsets and
    // character positions are the same.
    static constexpr char kCharacters[] = "0123456789.:- ";
    static constexpr size_t kCount = sizeof kCharacters - 1;
    // Bounds the glyph array on the stack in show; digitGlyphsFor turns longer texts away before
    // they get there.
    static constexpr size_t kMaxLength = 64;
    static constexpr size_t kMaxFonts = 8;

    std::string face;
    float size = 0;
    uint32 style = 0;
    guint serial = 0;  // of the text context the glyphs were read with
    bool usable = false;
    // Shared ownership with cairo's own destroy function as the deleter, so entries can be moved
    // about in the digitFonts vector without miscounting references.
    std::shared_ptr<cairo_scaled_font_t> font;
    PangoGlyph glyphs[kCount] = {};
    int32 advances[kCount] = {};  // pango units, at the end of a text
    int32 pairAdvances[kCount][kCount] = {};  // pango units, followed by the second
    int32 height = 0;             // pixels, the line's
    int32 baseline = 0;           // pango units from the top

    // Every ordered pair of the characters, each character standing after every other one.
    static const std::string& pairs() {
        // For the 14 characters this makes 196 pairs, 392 bytes. The seams between pairs bring up
        // further neighbours, so many pairs occur more than once and read can check that they
        // agree.
        static const std::string text = [] {
            std::string all;
            for (char first : std::string_view(kCharacters))
                for (char second : std::string_view(kCharacters)) {
                    all += first;
                    all += second;
                }
            return all;
        }();
        return text;
    }
    // The character must be one of kCharacters: strchr gives null for others, and the subtraction
    // would then mean nothing.
    static size_t indexOf(char c) { return size_t(std::strchr(kCharacters, c) - kCharacters); }

    // Reads the glyphs from a layout of every pair (kerned advances) and one of each character
    // alone (its advance at the end of a text), made by layout; usable when they agree.
    template <class MakeLayout>
    void read(guint contextSerial, MakeLayout layout) {
        // The serial is stored before anything can fail. A font that turns out unusable thus keeps
        // its entry with usable false, and digitGlyphsFor does not lay it out again until the
        // context's serial changes.
        serial = contextSerial;
        usable = false;
        font.reset();
        PangoFont* runFont = nullptr;
        bool seen[kCount] = {};
        bool paired[kCount][kCount] = {};
        const std::string& text = pairs();
        // Held to the end of read: runFont is borrowed from this layout's runs, and the line
        // height and baseline are taken from it as well.
        auto pairsLayout = layout(text.c_str());
        const bool pairsRead = eachGlyph(pairsLayout.get(), text, runFont, [&](size_t at, const PangoGlyphInfo& info) {
            const size_t index = indexOf(text[at]);
            // A second glyph for the same character means that its shape depends on its
            // neighbours, so a fixed table could not reproduce the layout.
            if (seen[index] && glyphs[index] != info.glyph)
                return false;
            seen[index] = true;
            glyphs[index] = info.glyph;
            // The last character has no successor, so its width is no pair advance; advances at
            // the end of a text come from the single-character layouts below.
            if (at + 1 == text.size())
                return true;
            const size_t next = indexOf(text[at + 1]);
            // The same pair met again must have the same width. If it differs, the advance depends
            // on more than the next character, and the sums in measure and show would drift from
            // pango's.
            if (paired[index][next] && pairAdvances[index][next] != info.geometry.width)
                return false;
            paired[index][next] = true;
            pairAdvances[index][next] = info.geometry.width;
            return true;
        });
        if (!pairsRead)
            return;
        // runFont still holds the font of the pairs, so eachGlyph also rejects a character that
        // gets another font when it stands alone. The glyph must match the one read from the
        // pairs; the width may differ, as there is no following character to kern with.
        for (size_t index = 0; index < kCount; index++) {
            const std::string alone(1, kCharacters[index]);
            auto single = layout(alone.c_str());
            const bool read = eachGlyph(single.get(), alone, runFont, [&](size_t, const PangoGlyphInfo& info) {
                advances[index] = info.geometry.width;
                return glyphs[index] == info.glyph;
            });
            if (!read)
                return;
        }
        if (!runFont || !PANGO_IS_CAIRO_FONT(runFont))
            return;
        cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(runFont));
        if (!scaled)
            return;
        // The scaled font belongs to the pango font, so a reference of our own is taken to keep it
        // after the layouts are gone.
        font.reset(cairo_scaled_font_reference(scaled), cairo_scaled_font_destroy);
        int width = 0;
        int lineHeight = 0;
        // Just the height is wanted; the width is that of the whole pairs text. One line of this
        // font has the same height whatever characters of the set it holds, so it serves for all
        // the texts drawn from these glyphs.
        pango_layout_get_pixel_size(pairsLayout.get(), &width, &lineHeight);
        height = lineHeight;
        baseline = pango_layout_get_baseline(pairsLayout.get());
        usable = true;
    }
    // Each glyph of a one-line layout of text with the byte it stands for; false when a character
    // is not exactly one glyph of one font (runFont), or each answers false.
    template <class Each>
    static bool eachGlyph(PangoLayout* layout, const std::string& text, PangoFont*& runFont, Each each) {
        // The read-only call suits a layout that is merely looked at: pango need not assume that
        // the line may be changed and drop what it has cached for it.
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        if (!line || pango_layout_get_line_count(layout) != 1)
            return false;
        size_t count = 0;
        for (GSList* run = line->runs; run; run = run->next) {
            auto* item = static_cast<PangoGlyphItem*>(run->data);
            if (runFont && item->item->analysis.font != runFont)
                return false;
            runFont = item->item->analysis.font;
            for (int i = 0; i < item->glyphs->num_glyphs; i++) {
                const PangoGlyphInfo& info = item->glyphs->glyphs[i];
                // The item's offset is where the run starts in the text and log_clusters counts
                // from there: offset 4 and cluster 2 give byte 6. That must equal the number of
                // glyphs seen so far, which rules out ligatures, characters of several glyphs and
                // reordered runs.
                const int byte = item->item->offset + item->glyphs->log_clusters[i];
                if (byte < 0 || size_t(byte) != count || info.geometry.x_offset != 0 ||
                    info.geometry.y_offset != 0 || info.glyph == PANGO_GLYPH_EMPTY ||
                    (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) || !each(size_t(byte), info))
                    return false;
                count++;
            }
        }
        // Catches characters at the end that produced no glyph, which the loop cannot notice.
        return count == text.size();
    }
    // The advance of the character at text[at] in pango units: kerned with the next one.
    int32 advanceAt(const char* text, size_t at) const {
        const size_t index = indexOf(text[at]);
        return text[at + 1] ? pairAdvances[index][indexOf(text[at + 1])] : advances[index];
    }
    // As pango_layout_get_pixel_size of the text's layout.
    void measure(const char* text, int& width, int& lineHeight) const {
        // Summed in pango units (1024 to the pixel) and rounded up once at the end, so rounding
        // does not add up over the characters: 10000 units are 9.77 pixels and give 10.
        int32 units = 0;
        for (size_t at = 0; text[at]; at++)
            units += advanceAt(text, at);
        width = PANGO_PIXELS_CEIL(units);
        lineHeight = height;
    }
    // As pango_cairo_show_layout of the text's layout with its top left at x, y.
    void show(cairo_t* cr, const char* text, double x, double y) const {
        cairo_glyph_t run[kMaxLength];
        int count = 0;
        int32 units = 0;
        // Cairo places glyphs by their baseline while x, y is the top left of the line, so the
        // baseline is added: 14336 units move it 14 pixels down.
        const double base = y + double(baseline) / PANGO_SCALE;
        for (size_t at = 0; text[at]; at++) {
            run[count++] = cairo_glyph_t{glyphs[indexOf(text[at])], x + double(units) / PANGO_SCALE, base};
            units += advanceAt(text, at);
        }
        // Changes the font of the cairo state; drawString calls this between cairo_save and
        // cairo_restore, so the change does not outlive the text.
        cairo_set_scaled_font(cr, font.get());
        cairo_show_glyphs(cr, run, count);
    }
};

// Drawing goes to one cairo context over a surface the port owns. Beside cairo's state the port
// keeps a placement, its own record of translation and clip, so that copyOpaqueWords can write to
// the surface's memory without asking cairo; saveState, restoreState, addTransform and addClip
// must therefore change both together. Text takes one of two ways: digit texts are set from glyph
// tables, other texts from a short list of kept layouts, and both depend on the scale and rotation
// the text context was last told.
class CairoImagePort : public Unknown, public IImagePort {
public:
    // Takes over the caller's reference to the surface, which the destructor gives back. A failure
    // in cairo_create does not show here; it stays in the context's status, and isValid reports
    // it.
    CairoImagePort(cairo_surface_t* surface, float scale) : surface(surface), scale(scale) {
        cr = cairo_create(surface);
        fontOptions = cairo_font_options_create();
        // The same pixels on every machine: grey anti-aliasing, no hinting.
        cairo_font_options_set_antialias(fontOptions, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(fontOptions, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(fontOptions, CAIRO_HINT_METRICS_OFF);
        // One context for every text of the port: a new text needs no context, font options or
        // font look-up of its own.
        textContext.reset(pango_cairo_create_context(cr));
        pango_cairo_context_set_font_options(textContext.get(), fontOptions);
    }
    // The layouts and the text context are let go by hand, before the cairo objects they were made
    // with. The scaled fonts in digitFonts go afterwards with the members, on references of their
    // own.
    ~CairoImagePort() override {
        layouts.clear();
        textContext.reset();
        cairo_font_options_destroy(fontOptions);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // Cairo errors stick to the context: after the first one, drawing calls do nothing and the
    // status stays set.
    bool isValid() const { return cairo_status(cr) == CAIRO_STATUS_SUCCESS; }
    // The surface stays the port's; the caller gets a borrowed pointer. Flushing completes pending
    // drawing, so that its memory can be read directly.
    cairo_surface_t* getSurface() const {
        cairo_surface_flush(surface);
        return surface;
    }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    void saveState() override {
        cairo_save(cr);
        saved.push_back(placement);
        depth++;
    }
    bool restoreState() override {
        // An unmatched cairo_restore would put the context into a lasting error state and stop all
        // later drawing, so it is refused here. depth equals saved.size(), which also makes the
        // back() below valid.
        if (depth == 0)
            return false;
        cairo_restore(cr);
        placement = saved.back();
        saved.pop_back();
        depth--;
        return true;
    }
    void addTransform(const Transform& t) override {
        cairo_matrix_t matrix;
        // In cairo's argument order this means x' = a·x + c·y + tx and y' = b·x + d·y + ty.
        // cairo_transform applies it before the matrix already in force, so nested transforms work
        // in the coordinates of the outer one.
        cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_transform(cr, &matrix);
        // Whole-number translations add up: (10, 5) followed by (3, 0) gives dx 13, dy 5. After
        // anything else, such as a shift of 0.5 or a scale, wholePixels stays false until
        // restoreState brings back an earlier placement.
        const bool wholePixels = t.isTranslation() && t.tx == float(int32(t.tx)) && t.ty == float(int32(t.ty));
        if (placement.wholePixels && wholePixels) {
            placement.dx += int32(t.tx);
            placement.dy += int32(t.ty);
        } else {
            placement.wholePixels = false;
        }
    }
    void addClip(const Rect& rect) override {
        cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        cairo_clip(cr);
        // The placement's clip is in logical pixels of the surface, hence the offset by dx, dy.
        // Once wholePixels is false the clip is no longer tracked, which does no harm:
        // copyOpaqueWords refuses that state, and the way back is through restoreState, which
        // returns the clip that was saved along with the flag.
        if (placement.wholePixels) {
            Rect r = rect;
            r.offset(placement.dx, placement.dy);
            placement.clip = placement.clipped ? placement.clip.intersected(r) : r;
            placement.clipped = true;
        }
    }
    void fillRect(const Rect& rect, const Color& color) override {
        if (rect.isEmpty())
            return;
        setColor(cr, color);
        cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        cairo_fill(cr);
    }
    void drawRect(const Rect& rect, const Pen& pen) override {
        if (rect.isEmpty() || pen.width <= 0)
            return;
        // A stroke lies half on each side of its path, so the path is moved in by half the pen to
        // keep the frame inside rect. For a side from 0 to 10 and a pen of 2 the path runs from 1
        // to 9, and the ink covers 0 to 2 and 8 to 10.
        double half = pen.width / 2.0;
        setColor(cr, pen.color);
        cairo_set_line_width(cr, pen.width);
        cairo_rectangle(cr, rect.left + half, rect.top + half, rect.getWidth() - pen.width,
                        rect.getHeight() - pen.width);
        cairo_stroke(cr);
    }
    void drawLine(const Point& from, const Point& to, const Pen& pen) override {
        if (pen.width <= 0)
            return;
        setColor(cr, pen.color);
        cairo_set_line_width(cr, pen.width);
        // Coordinates name pixels, and the half moves the line to their centres: a horizontal line
        // of width 1 at y 3 runs along 3.5 and covers 3 to 4, not half of two rows.
        cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
        cairo_line_to(cr, to.x + 0.5, to.y + 0.5);
        cairo_stroke(cr);
    }
    void fillRoundRect(const Rect& rect, int32 rx, int32 ry, const Color& color) override {
        if (rect.isEmpty())
            return;
        setColor(cr, color);
        roundRectPath(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight(), rx, ry);
        cairo_fill(cr);
    }
    void drawRoundRect(const Rect& rect, int32 rx, int32 ry, const Pen& pen) override {
        if (rect.isEmpty() || pen.width <= 0)
            return;
        double half = pen.width / 2.0;
        setColor(cr, pen.color);
        cairo_set_line_width(cr, pen.width);
        // The radii shrink with the path so that the outer edge keeps the one asked for: rx 6 with
        // a pen of 2 gives a path radius of 5, and the outer edge lies at 6. Radii no larger than
        // half the pen give a plain rectangle path.
        roundRectPath(cr, rect.left + half, rect.top + half, rect.getWidth() - pen.width,
                      rect.getHeight() - pen.width, rx - half, ry - half);
        cairo_stroke(cr);
    }
    void fillGradient(const Rect& rect, const LinearGradient& gradient) override {
        if (rect.isEmpty() || gradient.count <= 0)
            return;
        cairo_pattern_t* pattern =
            cairo_pattern_create_linear(gradient.start.x, gradient.start.y, gradient.end.x, gradient.end.y);
        // Count is also bounded by kMaxStops, so a larger value does not read past the stops.
        // Before the first stop and after the last one cairo goes on with their colours, the
        // default for gradients.
        for (int32 i = 0; i < gradient.count && i < LinearGradient::kMaxStops; i++) {
            const Color& c = gradient.stops[i].color;
            cairo_pattern_add_color_stop_rgba(pattern, gradient.stops[i].position, c.getRed() / 255.0,
                                              c.getGreen() / 255.0, c.getBlue() / 255.0, c.getAlpha() / 255.0);
        }
        cairo_set_source(cr, pattern);
        cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        cairo_fill(cr);
        // The context holds its own reference to its source, so ours can go as soon as the pattern
        // is set.
        cairo_pattern_destroy(pattern);
    }
    void drawString(const Rect& rect, const String& text, const Font& font, const Color& color,
                    int32 alignment) override {
        // Text is clipped to its rectangle: none of it shows outside the clip.
        double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
        // The extents come back in the current user coordinates, the same as rect's, so they
        // compare directly. The test stands before the conversion to UTF-8 and the layout: text
        // scrolled out of view costs neither, nor does it push a visible text out of the kept
        // layouts.
        cairo_clip_extents(cr, &clipLeft, &clipTop, &clipRight, &clipBottom);
        if (rect.isEmpty() || rect.right <= clipLeft || rect.left >= clipRight || rect.bottom <= clipTop ||
            rect.top >= clipBottom)
            return;
        MutableCString utf8(text, Encoding::kUTF8);
        // Either glyphs or layout is set, not both. Both pointers are borrowed from the port's
        // caches and are good just until the next look-up may move or drop entries, so they are
        // used within this call.
        const DigitGlyphs* glyphs = digitGlyphsFor(utf8, font);
        PangoLayout* layout = glyphs ? nullptr : makeLayout(utf8, font);
        int width = 0;
        int height = 0;
        if (glyphs)
            glyphs->measure(utf8.text(), width, height);
        else
            pango_layout_get_pixel_size(layout, &width, &height);
        // Right wins over centre when both flags are set. In a rectangle from 10 to 110, a text 30
        // wide starts at 10, at 80 on the right and at 45 in the centre. One 120 wide starts at 0
        // when centred, and the clip below cuts both ends alike.
        double x = rect.left;
        if (alignment & kAlignRight)
            x = rect.right - width;
        else if (alignment & kAlignHCenter)
            x = rect.left + (rect.getWidth() - width) / 2.0;
        double y = rect.top;
        if (alignment & kAlignBottom)
            y = rect.bottom - height;
        else if (alignment & kAlignVCenter)
            y = rect.top + (rect.getHeight() - height) / 2.0;
        cairo_save(cr);
        cairo_rectangle(cr, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        cairo_clip(cr);
        setColor(cr, color);
        if (glyphs) {
            glyphs->show(cr, utf8.text(), x, y);
        } else {
            cairo_move_to(cr, x, y);
            pango_cairo_show_layout(cr, layout);
        }
        cairo_restore(cr);
    }
    // Goes through the same caches as drawString, so measuring a text and then drawing it under
    // the same scale and rotation lays it out once. The result also depends on the transform now
    // in force, which the text context follows.
    Point measureString(const String& text, const Font& font) override {
        MutableCString utf8(text, Encoding::kUTF8);
        int width = 0;
        int height = 0;
        if (const DigitGlyphs* glyphs = digitGlyphsFor(utf8, font))
            glyphs->measure(utf8.text(), width, height);
        else
            pango_layout_get_pixel_size(makeLayout(utf8, font), &width, &height);
        return {width, height};
    }
    int32 countLayoutsMade() const { return layoutsMade; }
    void drawImage(IImage* image, const Rect& source, const Rect& destination) override {
        if (!image || source.isEmpty() || destination.isEmpty())
            return;
        // Images that already have a surface skip the conversion below. The direct copy is tried
        // first; cairo paints when it declines. samePixels is true because such a surface carries
        // the port's device scale.
        if (auto ready = queryInterfacePtr<ICairoSurfaceImage>(image)) {
            if (!copyOpaqueWords(ready->getCairoSurface(), source, destination))
                paintSurface(ready->getCairoSurface(), source, destination, true);
            return;
        }
        int32 width = image->getWidth();
        int32 height = image->getHeight();
        const Color* pixels = image->getPixels();
        if (!pixels || width <= 0 || height <= 0)
            return;
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(picture);
            return;
        }
        cairo_surface_flush(picture);
        // Rows are addressed through the stride, which cairo chooses and which may be more than
        // four bytes times the width.
        unsigned char* data = cairo_image_surface_get_data(picture);
        int stride = cairo_image_surface_get_stride(picture);
        for (int32 y = 0; y < height; y++) {
            auto* row = reinterpret_cast<uint32*>(data + size_t(y) * size_t(stride));
            for (int32 x = 0; x < width; x++) {
                const Color& c = pixels[size_t(y) * size_t(width) + size_t(x)];
                uint32 a = c.getAlpha();
                // Rounded to the nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. Full
                // alpha leaves the value unchanged, and alpha 0 gives 0.
                auto premultiply = [a](uint32 v) { return (v * a + 127) / 255; };
                row[x] = (a << 24) | (premultiply(c.getRed()) << 16) | (premultiply(c.getGreen()) << 8) |
                         premultiply(c.getBlue());
            }
        }
        // Cairo has to be told that the memory was changed behind its back, or it may go on using
        // an older state of the surface.
        cairo_surface_mark_dirty(picture);
        // The picture has one pixel per logical pixel and no device scale, so on a port of scale 2
        // it needs stretching even at equal logical size; samePixels is therefore false.
        paintSurface(picture, source, destination, false);
        cairo_surface_destroy(picture);
    }
    float getContentScaleFactor() override { return scale; }

    int32 getPixelWidth() override { return cairo_image_surface_get_width(surface); }
    int32 getPixelHeight() override { return cairo_image_surface_get_height(surface); }
    Color getPixel(int32 x, int32 y) override {
        if (x < 0 || y < 0 || x >= getPixelWidth() || y >= getPixelHeight())
            return Color();
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        uint32 word = reinterpret_cast<const uint32*>(data + size_t(y) * size_t(stride))[x];
        uint32 a = word >> 24;
        // With alpha 0 no colour is left to recover, and the division below would be by zero.
        if (a == 0)
            return Color(0u);
        // Undoes the premultiplying with rounding, which cannot bring back what was lost: 200 at
        // alpha 128 is stored as 100 and reads as (25500 + 64) / 128 = 199. The limit of 255 keeps
        // a word whose colour exceeds its alpha from wrapping in uint8.
        auto unpremultiply = [a](uint32 v) { return uint8(std::min<uint32>(255, (v * 255 + a / 2) / a)); };
        return Color(unpremultiply((word >> 16) & 0xFF), unpremultiply((word >> 8) & 0xFF),
                     unpremultiply(word & 0xFF), uint8(a));
    }
    bool writePNG(const char* path, MutableCString& reason) override {
        cairo_surface_flush(surface);
        cairo_status_t status = cairo_surface_write_to_png(surface, path);
        if (status != CAIRO_STATUS_SUCCESS) {
            reason = cairo_status_to_string(status);
            return false;
        }
        return true;
    }

private:
    cairo_surface_t* surface;
    cairo_t* cr = nullptr;
    cairo_font_options_t* fontOptions = nullptr;
    float scale;
    int32 depth = 0;

    struct UnrefObject {
        void operator()(void* object) const { g_object_unref(object); }
    };
    using LayoutHandle = std::unique_ptr<PangoLayout, UnrefObject>;
    std::unique_ptr<PangoContext, UnrefObject> textContext;
    // The face is kept as the font gave it, even when empty; newLayout puts in the default. Text,
    // face, size and style together are the key makeLayout searches by.
    struct KeptLayout {
        std::string text, face;
        float size;
        uint32 style;
        guint contextSerial;  // of the context it was laid out with
        LayoutHandle layout;
    };
    // The texts drawn last, the latest first: a page's labels and values.
    static constexpr size_t kKeptLayouts = 64;
    std::vector<KeptLayout> layouts;
    // At most kMaxFonts entries in the order they were added; the one added first goes first,
    // however recently it was used.
    std::vector<DigitGlyphs> digitFonts;
    // Counts each newLayout call and each kept layout found with an old serial. Reading a digit
    // font in full adds 15: one for the pairs and one for each of the 14 characters.
    int32 layoutsMade = 0;  // and laid out again
    // The matrix the text context was last told, compared by its scale and rotation parts.
    // Meaningless until contextMatrixValid is set.
    cairo_matrix_t contextMatrix{};
    bool contextMatrixValid = false;

    // The transform and clip in force while they are whole-pixel translations and rectangles,
    // in logical pixels of the surface; one per saved state.
    struct Placement {
        bool wholePixels = true;
        int32 dx = 0;
        int32 dy = 0;
        bool clipped = false;
        Rect clip;
    };
    Placement placement;
    std::vector<Placement> saved;

    // An opaque snapshot of the port's scale copied at its size, whole pixels to whole pixels,
    // written straight into the surface: painted over anything it gives its own pixels. False
    // when the copy needs cairo (a transform or scale that is not whole pixels, a picture with
    // alpha, a source partly outside the picture).
    bool copyOpaqueWords(cairo_surface_t* picture, const Rect& source, const Rect& destination) {
        // The scale must be a whole number: 1.5 gives k 1, which is not equal to it, and the copy
        // is left to cairo.
        const auto k = int32(scale);
        if (!picture || !placement.wholePixels || float(k) != scale || k < 1 ||
            source.getWidth() != destination.getWidth() || source.getHeight() != destination.getHeight() ||
            !cairo_surface_get_user_data(picture, &kOpaqueWords) ||
            cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
            return false;
        double pictureScaleX = 1;
        double pictureScaleY = 1;
        // Both surfaces need the same device scale, or equal logical sizes would be different
        // numbers of words.
        cairo_surface_get_device_scale(picture, &pictureScaleX, &pictureScaleY);
        if (pictureScaleX != k || pictureScaleY != k)
            return false;
        Rect target = destination;
        target.offset(placement.dx, placement.dy);
        // Surface size, target and clip are all brought to logical pixels of the surface here,
        // with k turning them into device pixels at the very end.
        Rect visible = target.intersected(
            {0, 0, cairo_image_surface_get_width(surface) / k, cairo_image_surface_get_height(surface) / k});
        if (placement.clipped)
            visible = visible.intersected(placement.clip);
        // Nothing to show counts as done: false would send the caller to paintSurface for an image
        // that is wholly clipped away.
        if (visible.isEmpty())
            return true;
        // Moves the source by as much as was cut off at the left and top. With source.left 5 and a
        // target starting at -3, visible starts at 0 and reading starts at 5 + 0 + 3 = 8.
        const int32 fromX = source.left + visible.left - target.left;
        const int32 fromY = source.top + visible.top - target.top;
        // Rows read from outside the picture would be foreign memory. Cairo handles such a source
        // instead, repeating the edge pixels.
        if (fromX < 0 || fromY < 0 ||
            (fromX + visible.getWidth()) * k > cairo_image_surface_get_width(picture) ||
            (fromY + visible.getHeight()) * k > cairo_image_surface_get_height(picture))
            return false;
        // Pending cairo drawing must reach the memory before words are written over it, and cairo
        // must learn of the written area afterwards.
        cairo_surface_flush(surface);
        const unsigned char* from = cairo_image_surface_get_data(picture);
        unsigned char* to = cairo_image_surface_get_data(surface);
        if (!from || !to)
            return false;
        const size_t fromStride = size_t(cairo_image_surface_get_stride(picture));
        const size_t toStride = size_t(cairo_image_surface_get_stride(surface));
        // Four bytes per device pixel: 100 logical pixels at k 2 make rows of 800 bytes, and each
        // logical row stands for two of them.
        const size_t rowBytes = size_t(visible.getWidth() * k) * 4;
        for (int32 y = 0; y < visible.getHeight() * k; y++)
            std::memcpy(to + size_t(visible.top * k + y) * toStride + size_t(visible.left * k) * 4,
                        from + size_t(fromY * k + y) * fromStride + size_t(fromX * k) * 4, rowBytes);
        cairo_surface_mark_dirty_rectangle(surface, visible.left * k, visible.top * k, visible.getWidth() * k,
                                           visible.getHeight() * k);
        return true;
    }

    // The source rectangle of picture (logical pixels) stretched into destination. A picture of
    // the port's own scale (samePixels) copied at its size needs no filtering.
    void paintSurface(cairo_surface_t* picture, const Rect& source, const Rect& destination, bool samePixels) {
        if (!picture)
            return;
        const bool sameSize =
            source.getWidth() == destination.getWidth() && source.getHeight() == destination.getHeight();
        cairo_save(cr);
        if (sameSize && samePixels) {
            // A plain copy: the source at an offset, filled into the destination only.
            cairo_set_source_surface(cr, picture, destination.left - source.left, destination.top - source.top);
            // With this, a source reaching beyond the picture repeats its edge pixels where cairo
            // would otherwise paint nothing. Nearest takes the pixels as they are, since both
            // sides have the same device scale.
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_rectangle(cr, destination.left, destination.top, destination.getWidth(), destination.getHeight());
            cairo_fill(cr);
            cairo_restore(cr);
            return;
        }
        // The clip is set before translating and scaling because destination is in the caller's
        // coordinates.
        cairo_rectangle(cr, destination.left, destination.top, destination.getWidth(), destination.getHeight());
        cairo_clip(cr);
        cairo_translate(cr, destination.left, destination.top);
        // From here on one unit is one source pixel: a source 20 wide shown 50 wide scales by 2.5,
        // so 8 pixels into the source lands 20 into the destination. The source surface is set
        // after this because cairo ties a pattern to the matrix in force when it is set. Neither
        // division is by zero, as drawImage turns empty sources away.
        cairo_scale(cr, double(destination.getWidth()) / source.getWidth(),
                    double(destination.getHeight()) / source.getHeight());
        cairo_set_source_surface(cr, picture, -source.left, -source.top);
        // The edge pixels go on to the edge: a stretched image does not fade out.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_paint(cr);
        cairo_restore(cr);
    }

    // The layout of a text in a font, kept for the next draw of the same text: a text that did
    // not change is not laid out again. The port keeps the layout.
    PangoLayout* makeLayout(const MutableCString& utf8, const Font& font) {
        MutableCString face(font.face, Encoding::kUTF8);
        // Must come before the serial is read: the update may change it, and the serial is what
        // tells whether a kept layout still fits the current scale and rotation.
        updateTextContext();
        const guint serial = pango_context_get_serial(textContext.get());
        for (auto entry = layouts.begin(); entry != layouts.end(); ++entry)
            if (entry->size == font.size && entry->style == font.style && entry->text == utf8.text() &&
                entry->face == face.text()) {
                if (entry->contextSerial != serial) {  // pango lays it out again
                    entry->contextSerial = serial;
                    layoutsMade++;
                }
                // Moves the hit to the front and keeps the order of the rest: A, B, C with C found
                // becomes C, A, B. The last entry is thus the one unused the longest, which is the
                // one dropped when the list is full.
                std::rotate(layouts.begin(), entry, entry + 1);
                return layouts.front().layout.get();
            }
        LayoutHandle layout = newLayout(utf8.text(), face, font);
        if (layouts.size() >= kKeptLayouts)
            layouts.pop_back();
        layouts.insert(layouts.begin(),
                       KeptLayout{utf8.text(), face.text(), font.size, font.style, serial, std::move(layout)});
        return layouts.front().layout.get();
    }
    // The text context follows the transform's scale and rotation (pango leaves out the
    // translation). Told only when they changed: every change makes pango lay out each layout of
    // the context again.
    void updateTextContext() {
        cairo_matrix_t matrix;
        cairo_get_matrix(cr, &matrix);
        // The translation is left out of the comparison, so scrolling or moving to another view
        // keeps all layouts.
        if (contextMatrixValid && matrix.xx == contextMatrix.xx && matrix.yx == contextMatrix.yx &&
            matrix.xy == contextMatrix.xy && matrix.yy == contextMatrix.yy)
            return;
        pango_cairo_update_context(cr, textContext.get());
        contextMatrix = matrix;
        contextMatrixValid = true;
    }
    LayoutHandle newLayout(const char* utf8, const MutableCString& face, const Font& font) {
        layoutsMade++;
        LayoutHandle layout(pango_layout_new(textContext.get()));
        PangoFontDescription* description = pango_font_description_new();
        pango_font_description_set_family(description, face.isEmpty() ? Font::kDefaultFace : face.text());
        // An absolute size is in device units, not points, so no screen resolution enters into it:
        // size 12 is passed as 12288.
        pango_font_description_set_absolute_size(description, double(font.size) * PANGO_SCALE);
        pango_font_description_set_weight(description,
                                          (font.style & Font::kBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(description,
                                         (font.style & Font::kItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(layout.get(), description);
        // The layout keeps a copy of the description, so ours is freed at once.
        pango_font_description_free(description);
        pango_layout_set_text(layout.get(), utf8, -1);
        // Keeps the text on one line: a line break in it is shown as a symbol and does not start a
        // new paragraph.
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
        return layout;
    }

    // The glyphs of a font for a text of digits and the marks between them (a running time,
    // a position), when every character of it is one: such a text is drawn and measured from
    // the glyphs, laid out once per font, not laid out anew each time it changes.
    const DigitGlyphs* digitGlyphsFor(const MutableCString& utf8, const Font& font) {
        const char* text = utf8.text();
        const size_t length = std::strlen(text);
        // Every byte must be in the set, so "12:30" qualifies and "12 ms" does not. The length
        // bound protects the array in show. Empty texts go to pango as well.
        if (length == 0 || length > DigitGlyphs::kMaxLength ||
            std::strspn(text, DigitGlyphs::kCharacters) != length)
            return nullptr;
        MutableCString face(font.face, Encoding::kUTF8);
        updateTextContext();
        const guint serial = pango_context_get_serial(textContext.get());
        for (DigitGlyphs& glyphs : digitFonts)
            if (glyphs.size == font.size && glyphs.style == font.style && glyphs.face == face.text()) {
                // An old serial means that scale or rotation changed since the glyphs were read.
                // The entry is read anew in place, so there is one per font, for the transform
                // used last.
                if (glyphs.serial != serial)
                    glyphs.read(serial, [&](const char* text) { return newLayout(text, face, font); });
                return glyphs.usable ? &glyphs : nullptr;
            }
        // Room is made before adding. Erasing and adding both move entries in the vector, so a
        // pointer returned by an earlier call does not survive this.
        if (digitFonts.size() >= DigitGlyphs::kMaxFonts)
            digitFonts.erase(digitFonts.begin());
        DigitGlyphs& glyphs = digitFonts.emplace_back();
        glyphs.face = face.text();
        glyphs.size = font.size;
        glyphs.style = font.style;
        glyphs.read(serial, [&](const char* text) { return newLayout(text, face, font); });
        return glyphs.usable ? &glyphs : nullptr;
    }
};

// A copy of a port's surface, of the port's logical size. Its IImage pixels are the logical
// pixels (the device pixel at each one's top left) read back unpremultiplied when first asked
// for; setPixel writes every device pixel of the logical one.
class CairoSnapshot : public Unknown, public IImage, public ICairoSurfaceImage {
public:
    // Takes over the caller's reference to the surface, which the destructor gives back.
    CairoSnapshot(cairo_surface_t* surface, int32 width, int32 height, float scale)
        : surface(surface), width(width), height(height), scale(scale) {}
    ~CairoSnapshot() override { cairo_surface_destroy(surface); }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 getWidth() override { return width; }
    int32 getHeight() override { return height; }
    const Color* getPixels() override {
        // An empty vector means not read yet. It is sized once and not resized later, so the
        // pointer handed out stays good for the snapshot's life, and setPixel shows through it.
        if (pixels.empty() && width > 0 && height > 0) {
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            pixels.resize(size_t(width) * size_t(height));
            for (int32 y = 0; y < height; y++)
                for (int32 x = 0; x < width; x++) {
                    const int32 px = deviceIndex(x, cairo_image_surface_get_width(surface));
                    const int32 py = deviceIndex(y, cairo_image_surface_get_height(surface));
                    const uint32 word = reinterpret_cast<const uint32*>(data + size_t(py) * size_t(stride))[px];
                    // The fourth byte of an RGB24 surface has no defined meaning to cairo, so the
                    // format decides and not the byte.
                    const uint32 a = opaque() ? 0xFF : word >> 24;
                    auto unpremultiply = [a](uint32 v) {
                        return a == 0 ? uint8(0) : uint8(std::min<uint32>(255, (v * 255 + a / 2) / a));
                    };
                    pixels[size_t(y) * size_t(width) + size_t(x)] =
                        Color(unpremultiply((word >> 16) & 0xFF), unpremultiply((word >> 8) & 0xFF),
                              unpremultiply(word & 0xFF), uint8(a));
                }
        }
        return pixels.empty() ? nullptr : pixels.data();
    }
    // An opaque snapshot takes opaque colours only.
    bool setPixel(int32 x, int32 y, const Color& color) override {
        // A translucent colour would break the promise of the kOpaqueWords mark that each word has
        // its fourth byte set; copyOpaqueWords would then put it into the port without blending.
        if (x < 0 || y < 0 || x >= width || y >= height || (opaque() && color.getAlpha() != 0xFF))
            return false;
        const int32 deviceWidth = cairo_image_surface_get_width(surface);
        const int32 deviceHeight = cairo_image_surface_get_height(surface);
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const uint32 a = color.getAlpha();
        auto premultiply = [a](uint32 v) { return (v * a + 127) / 255; };
        const uint32 word = (a << 24) | (premultiply(color.getRed()) << 16) | (premultiply(color.getGreen()) << 8) |
                            premultiply(color.getBlue());
        // The exclusive end is where the next logical pixel starts, but at least one past this
        // one's start. At scale 1.5, pixel 1 starts at 1 and pixel 2 at 3, so 1 and 2 are written;
        // at scale 0.5 a single device pixel is. The limit is one higher here so that the end may
        // reach the full width.
        const int32 right = std::max(deviceIndex(x + 1, deviceWidth + 1), deviceIndex(x, deviceWidth) + 1);
        const int32 bottom = std::max(deviceIndex(y + 1, deviceHeight + 1), deviceIndex(y, deviceHeight) + 1);
        for (int32 py = deviceIndex(y, deviceHeight); py < bottom && py < deviceHeight; py++)
            for (int32 px = deviceIndex(x, deviceWidth); px < right && px < deviceWidth; px++)
                reinterpret_cast<uint32*>(data + size_t(py) * size_t(stride))[px] = word;
        cairo_surface_mark_dirty(surface);
        // Pixels already read out must follow the surface. The colour goes in as given, without
        // the rounding that reading it back from the surface would bring.
        if (!pixels.empty())
            pixels[size_t(y) * size_t(width) + size_t(x)] = color;
        return true;
    }

    _cairo_surface* getCairoSurface() override { return surface; }

private:
    cairo_surface_t* surface;
    int32 width;
    int32 height;
    float scale;
    std::vector<Color> pixels;

    // The format doubles as the flag: CreateCairoSnapshot picks RGB24 just when it found all
    // pixels opaque.
    bool opaque() const { return cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24; }
    // Rounded down and held to limit - 1, since the rounded device size may be smaller than the
    // last logical pixel times the scale. At scale 1.5 logical 3 gives 4.
    int32 deviceIndex(int32 logical, int32 limit) const {
        return std::min(int32(float(logical) * scale), limit - 1);
    }
};

// Answering to ICairoSurfaceImage is what takes a snapshot past the pixel conversion in
// CairoImagePort::drawImage.
tresult CairoSnapshot::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IImage)
    QUORIX_QUERY_INTERFACE(iid, object, ICairoSurfaceImage)
    return Unknown::queryInterface(iid, object);
}

tresult CairoImagePort::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IImagePort)
    QUORIX_QUERY_INTERFACE(iid, object, IGraphicsPort)
    return Unknown::queryInterface(iid, object);
}

}  // namespace
}  // namespace Quorix::Gui

Quorix::IImagePort* CreateCairoImagePort(Quorix::int32 width, Quorix::int32 height, float contentScaleFactor) {
    using namespace Quorix;
    float scale = contentScaleFactor > 0 ? contentScaleFactor : 1.0f;
    double pixelWidth = double(width) * scale;
    double pixelHeight = double(height) * scale;
    // Tested on the scaled size in double, before the conversion to int, so huge sizes do not
    // overflow. Sizes are rounded to the nearest pixel: 101 at scale 1.5 is 151.5 and becomes 152.
    if (width < 1 || height < 1 || pixelWidth > Gui::kMaxPixels || pixelHeight > Gui::kMaxPixels)
        return nullptr;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(pixelWidth + 0.5), int(pixelHeight + 0.5));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // From here cairo multiplies coordinates by the scale itself, so the port's drawing code works
    // in logical pixels.
    cairo_surface_set_device_scale(surface, scale, scale);
    auto* port = new (std::nothrow) Gui::CairoImagePort(surface, scale);
    if (!port) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    if (!port->isValid()) {
        // The port owns the surface by now and its destructor destroys it; a destroy here as well
        // would drop one reference too many.
        port->release();
        return nullptr;
    }
    return port;
}

Quorix::int32 CountCairoPortLayouts(Quorix::IImagePort* port) {
    // Null and ports of another class both come out of the cast as null, which gives the 0.
    auto* cairoPort = dynamic_cast<Quorix::Gui::CairoImagePort*>(port);
    return cairoPort ? cairoPort->countLayoutsMade() : 0;
}

_cairo_surface* GetCairoPortSurface(Quorix::IImagePort* port) {
    auto* cairoPort = dynamic_cast<Quorix::Gui::CairoImagePort*>(port);
    return cairoPort ? cairoPort->getSurface() : nullptr;
}

Quorix::IImage* CreateCairoSnapshot(Quorix::IImagePort* port) {
    using namespace Quorix;
    // Borrowed from the port and already flushed; null here covers a null port and one of another
    // class.
    cairo_surface_t* source = GetCairoPortSurface(port);
    if (!source)
        return nullptr;
    const int pixelWidth = cairo_image_surface_get_width(source);
    const int pixelHeight = cairo_image_surface_get_height(source);
    // An opaque image is kept without alpha: cairo then copies it instead of blending it.
    cairo_surface_flush(source);
    bool opaque = true;
    {
        const unsigned char* data = cairo_image_surface_get_data(source);
        const int stride = cairo_image_surface_get_stride(source);
        for (int y = 0; y < pixelHeight && opaque; y++) {
            const auto* row = reinterpret_cast<const uint32*>(data + size_t(y) * size_t(stride));
            // One pixel that is not fully opaque settles it, and both loops stop there.
            for (int x = 0; x < pixelWidth; x++)
                if ((row[x] >> 24) != 0xFF) {
                    opaque = false;
                    break;
                }
        }
    }
    cairo_surface_t* copy =
        cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(source, &scaleX, &scaleY);
    // The same device scale as the source, set before drawing, makes the copy go pixel to pixel;
    // copyOpaqueWords later compares this scale with the port's.
    cairo_surface_set_device_scale(copy, scaleX, scaleY);
    cairo_t* cr = cairo_create(copy);
    // Replaces the new surface's pixels, alpha included, where the default operator would blend
    // over them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    if (opaque) {
        // The fourth byte set, whatever the copy left there: the port copies these words as they are.
        unsigned char* data = cairo_image_surface_get_data(copy);
        const int stride = cairo_image_surface_get_stride(copy);
        for (int y = 0; y < pixelHeight; y++) {
            auto* row = reinterpret_cast<uint32*>(data + size_t(y) * size_t(stride));
            for (int x = 0; x < pixelWidth; x++)
                row[x] |= 0xFF000000u;
        }
        cairo_surface_mark_dirty(copy);
        // Set after the fourth bytes are, as the mark promises them. The key's address identifies
        // the mark and the value just has to be non-null, so no destroy function is needed.
        cairo_surface_set_user_data(copy, &Gui::kOpaqueWords, copy, nullptr);
    }
    const float scale = port->getContentScaleFactor();
    // Back to the logical size, rounded to the nearest: 152 device pixels at scale 1.5 are 101.33
    // and give 101, the width such a port was made with.
    auto* image = new (std::nothrow)
        Gui::CairoSnapshot(copy, int32(pixelWidth / scale + 0.5f), int32(pixelHeight / scale + 0.5f), scale);
    // Without a snapshot nobody else owns the copy; otherwise its destructor destroys it.
    if (!image)
        cairo_surface_destroy(copy);
    return image;
}
