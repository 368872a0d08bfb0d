/*
 * Draws a level scale, tick lines and numbers, into a bitmap and then paints only that bitmap.
 * Attaching, a new size, scale factor, colour scheme or model configuration leads to updateBitmap,
 * which takes a matching bitmap from a cache shared by all scales or draws a new one through the
 * current bitmap maker. Tick positions and label texts come from the model's curve. The scale
 * listens to the model from attachment until it is removed or destroyed.
 */
#include "tessaly/views/meter/levelmeterscale.h"

#include "tessaly/views/control/viewaccessor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Tessaly {

DEFINE_CLASS_RECORD(LevelMeterScale, UserControl, nullptr, nullptr, false)

namespace {

constexpr Color kWhite{255, 255, 255, 255};

// Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3; the cast alone would cut both
// toward zero.
int32 roundLabel(double x) {
    return int32(x >= 0 ? x + 0.5 : x - 0.5);
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

bool isViewInWindow(IView* view) {
    return view && view->getParent() != nullptr;
}

LevelMeterScale::LevelMeterScale(MeterDisplayModel* model, const Rect& size)
    : UserControl(size), model(share(model)) {
    tickSource = share(static_cast<IMeterScaleTicks*>(&model->getCurve()));
    cacheKey = makeCacheKey(*model);
}

LevelMeterScale::~LevelMeterScale() {
    // As the display: a scale dropped with its tree is no listener of the model any more.
    if (model)
        model->removeListener(this);
}

// Joins what decides the ticks into one text: the interpolator's address, the curve flag, the
// range, and the count and hash of the custom ticks. The hash takes the floats' bits in order.
MutableCString LevelMeterScale::makeCacheKey(MeterDisplayModel& model) {
    MeterScaleCurve& curve = model.getCurve();
    const auto identity = uint32(reinterpret_cast<uintptr_t>(curve.getInterpolator()));
    const std::vector<float>& ticks = curve.getCustomTicks();
    uint32 hash = 0;
    for (size_t i = 0; i < ticks.size() && i < 16; i++) {
        uint32 bits = 0;
        std::memcpy(&bits, &ticks[i], sizeof bits);
        hash = hash * 65599u + bits;
    }
    char text[160];
    std::snprintf(text, sizeof text, "%x_%d_%f_%f_%d_%d", identity,
                  model.hasFlag(MeterDisplayModel::kMeterCurveScale) ? 1 : 0, double(model.getMinValue()),
                  double(model.getMaxValue()), int(ticks.size()), int(int32(hash)));
    return MutableCString(text);
}

LevelMeterScale::BitmapCache& LevelMeterScale::getBitmapCache() {
    static BitmapCache cache;
    return cache;
}

bool LevelMeterScale::isInWindow() const {
    return isViewInWindow(view);
}

void LevelMeterScale::rebuild() {
    updateBitmap();
    ViewAccessor(view).invalidate();
}

void LevelMeterScale::onAttached(IView*) {
    // The factor must be read before updateBitmap, which uses it both to look up and to draw.
    if (isInWindow())
        contentScaleFactor = ViewAccessor(view).getContentScaleFactor();
    updateBitmap();
    model->addListener(this);
}

void LevelMeterScale::onRemoved(IView*) {
    if (model)
        model->removeListener(this);
    scaleBitmap = nullptr;
}

void LevelMeterScale::onSize(const Point& delta) {
    if (isInWindow())
        rebuild();
    UserControl::onSize(delta);
}

void LevelMeterScale::onDisplayPropertiesChanged(const DisplayChangedEvent& event) {
    if (event.eventType != 0)
        return;
    contentScaleFactor = event.contentScaleFactor;
    if (isInWindow())
        rebuild();
}

// The styles cannot tell whether they depend on the scheme: any change redraws.
void LevelMeterScale::onColorSchemeChanged(const ColorSchemeEvent&) {
    if (isInWindow())
        rebuild();
}

void LevelMeterScale::draw(const UpdateEvent& event) {
    if (!scaleBitmap || !event.port)
        return;
    const Rect whole{0, 0, scaleBitmap->getWidth(), scaleBitmap->getHeight()};
    event.port->drawImage(scaleBitmap.get(), whole, whole);
}

// Value changes are ignored because the bitmap shows only range and ticks. They can arrive on each
// poll of the model, and a rebuild for them would redraw the same picture.
void LevelMeterScale::meterModelChanged(int32 reason) {
    if ((reason == kConfigurationChanged || reason == kParametersRebound) && isInWindow())
        rebuild();
}

void LevelMeterScale::updateBitmap() {
    if (!view)
        return;
    const Rect size = view->getSize();
    const int32 w = size.getWidth();
    const int32 h = size.getHeight();
    IVisualStyle* style = view->getVisualStyle();
    const Color backColor = style ? style->getColor(CString("backcolor"), kWhite) : kWhite;
    BitmapCache& cache = getBitmapCache();
    // The key is formed once in the constructor, so the range is compared again here with the
    // model's present values; after setRange an entry for the old range no longer matches.
    const MeterScaleCacheEntry* found = cache.find([&](const MeterScaleCacheEntry& e) {
        return e.width == w && e.height == h && e.style.get() == style && e.contentScaleFactor == contentScaleFactor &&
               e.backColor == backColor && std::strcmp(e.key.text(), cacheKey.text()) == 0 &&
               e.minValue == model->getMinValue() && e.maxValue == model->getMaxValue();
    });
    if (found) {
        scaleBitmap = found->bitmap;
        return;
    }

    const int32 format = backColor.getAlpha() == 0 ? IMeterBitmapMaker::kTransparent : IMeterBitmapMaker::kOpaque;
    const int32 bw = std::max(1, w);
    const int32 bh = std::max(1, h);
    IMeterBitmapMaker& maker = getMeterBitmapMaker();
    AutoPtr<IGraphicsPort> port = maker.beginBitmap(bw, bh, format, contentScaleFactor);
    // Dropped before the port is checked, so a failed begin leaves nothing to draw instead of a
    // picture of the old size.
    scaleBitmap = nullptr;
    if (!port)
        return;
    ScaleStyle st;
    st.setTickSource(tickSource.get());
    st.load(style);
    // A view of 30 by 200 is vertical; a square one is horizontal unless the style sets
    // verticalfixed.
    const bool vertical = w < h || (style && style->getMetric(CString("verticalfixed"), 0) != 0);
    ColorValue back;
    getBackColor(style, back);
    port->fillRect({0, 0, w, h}, back.color);
    if (tickSource)
        st.drawTickLines(*port, {0, 0, w, h}, vertical ? ScaleStyle::kVerticalTicks : ScaleStyle::kHorizontalTicks);
    const Font font = style ? style->getFont(CString("textfont"), getDefaultFont()) : getDefaultFont();
    const auto s = int32(style ? style->getMetric(CString("scalesize"), float(int32(font.size))) : float(int32(font.size)));
    if (tickSource)
        drawMeterScaleLabels(*port, {0, 0, s, h}, vertical, st);
    scaleBitmap = maker.endBitmap(*port, bw, bh);

    // Storing is the style's choice. The entry keeps its own reference to the style, so the
    // address compared at lookup cannot pass to another style while the entry lives.
    if (scaleBitmap && style && style->getMetric(CString("cached"), 0) != 0) {
        MeterScaleCacheEntry entry;
        entry.bitmap = scaleBitmap;
        entry.width = w;
        entry.height = h;
        entry.contentScaleFactor = contentScaleFactor;
        entry.backColor = backColor;
        entry.style = share(style);
        entry.key = cacheKey;
        entry.minValue = model->getMinValue();
        entry.maxValue = model->getMaxValue();
        cache.store(std::move(entry));
    }
}

void LevelMeterScale::drawMeterScaleLabels(IGraphicsPort& port, const Rect& area, bool vertical,
                                           const ScaleStyle& st) {
    IMeterScaleTicks* ticks = st.tickSource.get();
    if (!ticks)
        return;
    const int32 spacing = vertical ? area.getHeight() : area.getWidth();
    int32 kind = 0;
    int32 n = 0;
    // Takes the finer kind 2 if each tick gets at least 6 pixels, else tries kind 3. With 17 fine
    // and 8 coarse ticks, a height of 90 gives 90 / 17 = 5, too tight, then 90 / 8 = 11, so the
    // coarse ones are used. If neither fits, no labels are drawn.
    for (int32 k = 2; k <= 3; k++) {
        n = ticks->getTickCount(k);
        if (n < 1)
            return;
        if (spacing / n >= 6) {
            kind = k;
            break;
        }
    }
    if (kind == 0)
        return;
    const int32 L = area.left + st.padding.left;
    const int32 T = area.top + st.padding.top;
    const int32 R = area.right - st.padding.right;
    const int32 B = area.bottom - st.padding.bottom;
    const Rect labelArea{L, T, R, B};
    const int32 spanX = R - L - 1;
    const int32 spanY = B - T - 1;
    const int32 fh = roundLabel(st.font.size);
    Rect previous;
    // Runs from the highest tick down, so where two labels collide the higher one stays.
    for (int32 i = n - 1; i >= 0; i--) {
        if (st.reducedText && (i % 2) == 1)
            continue;
        double q0 = 0;
        // Must be a new string for each tick, since the curve's getTick appends its number to the
        // text.
        String label;
        if (!ticks->getTick(&q0, &label, kind, i))
            continue;
        const Color color = ticks->isZeroTick(kind, i) ? st.hiliteTextColor : st.textColor;
        // A negative factor mirrors the scale: with -1, a position of 0.25 becomes 0.75.
        double q = st.positionFactor * q0;
        if (st.positionFactor < 0)
            q += 1.0;
        Rect r;
        if (vertical) {
            // Position 1 lies at the top. With T 0, spanY 100, a font height of 10 and q 0.75, the
            // label is centred on row 25 and starts at 20.
            const int32 y = roundLabel((1 - q) * spanY + T - fh * 0.5);
            r = {L, y, R, y + fh};
        } else {
            const int32 tw = port.measureString(label, st.font).x;
            const int32 x = roundLabel(q * spanX + L - tw * 0.5);
            r = {x, T, x + tw, B};
        }
        if (st.textHOffset != 0 || st.textVOffset != 0)
            r.offset(st.textHOffset, st.textVOffset);
        if (!overlaps(r, labelArea))
            continue;
        // A label partly outside is moved back in, so the end ticks stay readable. Past the bottom
        // with a positive vertical offset it is left out instead.
        if (vertical) {
            if (r.top < T) {
                r.offset(0, T - r.top);
            } else if (r.bottom > B) {
                if (st.textVOffset > 0)
                    continue;
                r.offset(0, B - r.bottom);
            }
        } else {
            if (r.left < L)
                r.offset(L - r.left, 0);
            else if (r.right > R)
                r.offset(R - r.right, 0);
        }
        // Compared after the move, as that may push a label onto its neighbour. Only the last
        // drawn label is checked.
        if (!previous.isEmpty() && overlaps(previous, r))
            continue;
        port.drawString(r, label, st.font, color, vertical ? kAlignRight : kAlignHCenter);
        previous = r;
    }
}

}  // namespace Tessaly
