/*
 * Holds the fonts, colours and metrics of the lyrics display and works out text and line heights
 * from them. Measuring goes through metricsOf, which keeps results per font so that repeated
 * layout and drawing need not measure again.
 */
#include "tessaly/views/lyrics/lyricsstyle.h"

namespace Tessaly {

void LyricsDisplayStyle::applyVisualStyle(IVisualStyle& style) {
    // The style may change the typeface, but the display text keeps its size. The edit font takes
    // its size from the style as well.
    const float size = textFont.size;
    textFont = style.getFont(CString("textfont"), textFont);
    textFont.size = size;
    editFont = style.getFont(CString("editfont"), editFont);
    pastColor = style.getColor(CString("textcolor.past"), pastColor);
    currentColor = style.getColor(CString("textcolor.current"), currentColor);
    futureColor = style.getColor(CString("textcolor.future"), futureColor);
    editColor = style.getColor(CString("textcolor.edit"), editColor);
    selectionFill = style.getColor(CString("selection.fill"), selectionFill);
    selectionBorder.color = style.getColor(CString("selection.border"), selectionBorder.color);
    rulerFill = style.getColor(CString("ruler.fill"), rulerFill);
    rulerBorderTop.color = style.getColor(CString("ruler.border.top"), rulerBorderTop.color);
    rulerBorderBottom.color = style.getColor(CString("ruler.border.bottom"), rulerBorderBottom.color);
    lineHeight = style.getMetric(CString("lineheight"), lineHeight);
    editMargin = style.getMetric(CString("editmargin"), editMargin);
    rulerHeight = style.getMetric(CString("rulerheight"), rulerHeight);
}

// The reference points into the cache, and a later call with a new font may drop or move entries,
// so read it before calling again. The font alone is the key; the port is not compared.
const LyricsDisplayStyle::Metrics& LyricsDisplayStyle::metricsOf(IGraphicsPort& port, const Font& font) const {
    for (const Metrics& m : cache)
        if (m.font == font)
            return m;
    // At 8 entries the oldest stored one goes, however recently it was used.
    if (cache.size() >= 8)
        cache.erase(cache.begin());
    Metrics m;
    m.font = font;
    m.textHeight = float(port.measureString(String::fromASCII("fj"), font).y);
    // The difference isolates the space: 25 px for "X X" less 18 px for "XX" gives 7.
    m.spaceWidth = float(port.measureString(String::fromASCII("X X"), font).x -
                         port.measureString(String::fromASCII("XX"), font).x);
    measurements += 3;
    cache.push_back(m);
    return cache.back();
}

float LyricsDisplayStyle::getTextHeight(IGraphicsPort& port, bool edit) const {
    return metricsOf(port, getFont(edit)).textHeight;
}

float LyricsDisplayStyle::getSpaceWidth(IGraphicsPort& port, bool edit) const {
    return metricsOf(port, getFont(edit)).spaceWidth;
}

float LyricsDisplayStyle::getLineHeight(IGraphicsPort& port, bool edit, bool showRuler) const {
    // Display lines scale the font size without measuring and ignore showRuler: size 15 with
    // lineHeight 1.5 gives 22.5.
    if (!edit)
        return textFont.size * lineHeight;
    return getTextHeight(port, true) * lineHeight + (showRuler ? rulerHeight : 0.0f);
}

}  // namespace Tessaly
