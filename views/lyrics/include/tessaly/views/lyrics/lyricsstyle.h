// LyricsDisplayStyle: the fonts, colours and metrics of the lyrics display, read from a visual
// style. Text heights and space widths are measured through a graphics port and cached per
// font, so that a layout measures each font's space once.
#pragma once

#include <vector>

#include "quorix/gui/graphics.h"
#include "quorix/gui/view.h"

namespace Tessaly {

using namespace Quorix;

// A rectangle in layout coordinates.
struct LyricsRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    float getWidth() const { return right - left; }
    float getHeight() const { return bottom - top; }
    bool operator==(const LyricsRect&) const = default;
};

// Colour with its alpha byte replaced (dimmed words, weak ticks).
constexpr Color withAlpha(const Color& c, uint8 alpha) {
    return Color((c.argb & 0x00FFFFFFu) | (uint32(alpha) << 24));
}

class LyricsDisplayStyle {
public:
    static constexpr uint8 kDimmedAlpha = 0x59;

    Font textFont;
    Font editFont;
    Color pastColor{0xD3, 0xD3, 0xD3};
    Color currentColor{0x00, 0x00, 0xFF};
    Color futureColor{0xFF, 0xFF, 0xFF};
    Color editColor{0xFF, 0xFF, 0xFF};
    Color selectionFill{0x00, 0x00, 0xFF};
    Pen selectionBorder{Color(0x00, 0x00, 0xFF), 1.0f};
    Color rulerFill{0x7F, 0x7F, 0x7F, 0x14};
    Pen rulerBorderTop{Color(0x7F, 0x7F, 0x7F, 0x50), 1.0f};
    Pen rulerBorderBottom{Color(0x7F, 0x7F, 0x7F, 0x50), 1.0f};
    float lineHeight = 1.5f;
    float editMargin = 10.0f;
    float rulerHeight = 25.0f;
    bool displayCentered = false;

    // Reads every key ("textfont", "editfont", "textcolor.past", ...) with the current value as
    // default; the text font keeps its size, pens keep their widths.
    void applyVisualStyle(IVisualStyle& style);

    const Font& getFont(bool edit) const { return edit ? editFont : textFont; }
    // Height of "fj" in the mode's font.
    float getTextHeight(IGraphicsPort& port, bool edit) const;
    // Width of "X X" minus that of "XX" in the mode's font.
    float getSpaceWidth(IGraphicsPort& port, bool edit) const;
    // The horizontal margin: none when centred outside edit mode.
    float getMargin(bool edit) const { return !edit && displayCentered ? 0.0f : editMargin; }
    // Height of one line of the mode (textFont size × lineHeight; in edit mode the text height
    // × lineHeight, plus the ruler when it is shown).
    float getLineHeight(IGraphicsPort& port, bool edit, bool showRuler) const;

    // Measurements the cache answered and those it had to make (for the benchmarks).
    int32 countMeasurements() const { return measurements; }

private:
    struct Metrics {
        Font font;
        float textHeight = 0;
        float spaceWidth = 0;
    };
    mutable std::vector<Metrics> cache;
    mutable int32 measurements = 0;
    const Metrics& metricsOf(IGraphicsPort& port, const Font& font) const;
};

}  // namespace Tessaly
