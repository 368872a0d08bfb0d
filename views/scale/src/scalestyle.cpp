/*
 * Reads a scale's look from a visual style and draws its tick lines. load fills the font, colours,
 * offsets and padding, and the drawing then works from these fields without asking the style
 * again. drawTickLines tries the tick kinds in turn until drawTicks accepts one that is not too
 * dense for the rectangle. The positions come from tickSource, and without one nothing is drawn.
 */
#include "tessaly/views/scale/scalestyle.h"

#include <cstdlib>

namespace Tessaly {

namespace {

// The cast cuts towards zero, so halves round away from it: 2.5 gives 3 and -2.5 gives -3.
int32 roundPixel(double x) {
    return int32(x >= 0 ? x + 0.5 : x - 0.5);
}

}  // namespace

const Font& getDefaultFont() {
    static const Font font;
    return font;
}

void ScaleStyle::load(IVisualStyle* style) {
    if (!style)
        return;
    font = style->getFont(CString("textfont"), getDefaultFont());
    tickColor = style->getColor(CString("scale.tickcolor"), tickColor);
    textColor = style->getColor(CString("scale.textcolor"), textColor);
    hiliteTickImage = share(style->getImage(CString("scale.hilitetick")));
    // Must follow the reading of tickColor, which is the fallback here.
    hiliteTickColor = style->getColor(CString("scale.hilitetick"), tickColor);
    hiliteTextColor = style->getColor(CString("scale.hilitetext"), textColor);
    textVOffset = int32(style->getMetric(CString("scale.textvoffset"), float(textVOffset)));
    textHOffset = int32(style->getMetric(CString("scale.texthoffset"), float(textHOffset)));
    padding.left = int32(style->getMetric(CString("scalepadding.left"), 0));
    padding.top = int32(style->getMetric(CString("scalepadding.top"), 0));
    padding.right = int32(style->getMetric(CString("scalepadding.right"), 0));
    padding.bottom = int32(style->getMetric(CString("scalepadding.bottom"), 0));
    reducedText = style->getMetric(CString("scale.reducedtext"), reducedText ? 1.f : 0.f) != 0;
}

bool ScaleStyle::drawTicks(IGraphicsPort& port, const Rect& rect, StyleFlags orientation, int32 kind,
                           float lineWidth) const {
    if (!tickSource)
        return false;
    const bool vertical = (orientation.common & 2) != 0;
    const int32 w = rect.getWidth();
    const int32 h = rect.getHeight();
    const int32 length = vertical ? h - 1 : w - 1;
    const int32 n = tickSource->getTickCount(kind);
    // A rectangle 101 pixels wide has length 100: 16 ticks give 6 and are drawn, 17 give 5 and are
    // refused.
    if (n <= 0 || length / n <= 5)
        return false;
    Pen pen{tickColor, lineWidth};
    int32 last = -1;
    for (int32 i = n - 1; i >= 0; i--) {
        double position = 0;
        if (!tickSource->getTick(&position, nullptr, kind, i))
            continue;
        const bool zero = tickSource->isZeroTick(kind, i);
        pen.color = zero ? hiliteTickColor : tickColor;
        double d = positionFactor * position;
        // A negative factor mirrors the scale: with -1, position 0.25 becomes -0.25 and then 0.75.
        if (positionFactor < 0)
            d += 1.0;
        if (!vertical) {
            const int32 x = roundPixel(d * (w - 1) + rect.left);
            // Indexes run downwards, so of two ticks at most 5 pixels apart the higher index
            // stays; -1 in last means none is drawn yet.
            if (x < rect.left || x > rect.right || (last >= 0 && std::abs(x - last) <= 5))
                continue;
            port.drawLine({x, rect.top}, {x, rect.top + h}, pen);
            last = x;
        } else {
            // Vertical scales grow upwards, so d = 0 lands on the bottom row.
            const int32 y = roundPixel((1 - d) * (h - 1) + rect.top);
            if (y < rect.top || y > rect.bottom || (last >= 0 && std::abs(y - last) <= 5))
                continue;
            if (zero && hiliteTickImage) {
                const int32 ih = hiliteTickImage->getHeight();
                const int32 iw = hiliteTickImage->getWidth();
                const int32 top = y - ih / 2;
                port.drawImage(hiliteTickImage.get(), {0, 0, iw, ih}, {rect.left, top, rect.left + iw, top + ih});
            } else {
                port.drawLine({rect.left, y}, {rect.left + w, y}, pen);
            }
            last = y;
        }
    }
    return true;
}

void ScaleStyle::drawTickLines(IGraphicsPort& port, const Rect& rect, uint32 orientation) const {
    if (!tickSource)
        return;
    for (int32 kind = 1; kind <= 3; kind++)
        if (drawTicks(port, rect, StyleFlags(orientation), kind, 1.0f)) {
            // Thicker lines of kind 2 go over the fine ones, provided kind 2 passes the density
            // test too.
            if (kind == 1)
                drawTicks(port, rect, StyleFlags(orientation), 2, 2.0f);
            break;
        }
}

}  // namespace Tessaly
