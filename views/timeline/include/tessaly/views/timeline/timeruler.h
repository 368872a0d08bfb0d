// TimeRuler: where the ticks of a time line's ruler go. For its time line and a time format it
// picks the spacing that keeps ticks readable at the zoom (a table of candidate steps per
// format, the first one at least a minimum distance wide, scaled by the density), maps tick
// numbers to times and pixels and back, and walks bars in the musical format across tempo and
// signature changes (RulerBeatWalk). Painting: draw (ticks and labels in a look given by a
// visual style) and drawTicks (grid lines with the caller's pens).
//
// Walks cost what the visible ticks cost: every step looks its segment up in the maps, never
// walks them from the song's start.
#pragma once

#include "quorix/gui/graphics.h"
#include "quorix/gui/view.h"
#include "quorix/music/mediatimecontext.h"
#include "tessaly/views/timeline/loopstate.h"

namespace Tessaly {

class TimeLine;

class TimeRuler : public Object {
public:
    DECLARE_CLASS_ABSTRACT(TimeRuler, Object)

    // The pens of drawTicks: bit 0 of flags draws major ticks (beats and bars in the musical
    // format), bit 1 minor ones.
    struct TickStyle {
        Pen beatPen;
        Pen barPen;
        Pen minorPen;
        uint32 flags = 3;
        float density = 1.0f;
    };

    // Not retained: the time line owns its ruler.
    explicit TimeRuler(TimeLine* timeLine = nullptr);

    TimeLine* getTimeLine() const { return timeLine; }
    MediaTimeContext* getContext() const;
    LoopState& getLoop() { return loop; }
    TimeFormat getFormat() const { return format; }
    // Sets the format and picks the spacing for it; observers hear "changed" when the format
    // is another.
    void setFormat(TimeFormat newFormat);
    float getDensity() const { return density; }
    // A density that is no positive number counts as 1; at most 1000.
    void setDensity(float value);
    double getSpacing() const { return spacing; }
    int32 getSubdivisions() const { return subdivisions; }

    // Picks spacing and subdivisions for the format at the time line's zoom; nothing changes
    // without a time line or for an unknown format.
    void updateTickSpacings();
    // The time line's mapping changed: the spacing is picked again and observers hear
    // "changed" (before the time line's own observers).
    void timeLineChanged();

    MediaTime& tickToTime(MediaTime& out, int64 tick, bool applyDisplayOffset) const;
    int64 timeToTick(const MediaTime& time) const;
    int32 tickToPixel(int64 tick) const;  // -1 without a time line
    int64 pixelToTick(int32 pixel) const;
    bool isMajorTick(int64 tick) const;

    // Whether ticks of the format map to pixels: a time line, one of the four formats, and a
    // context to convert them unless they are in the time line's own format.
    bool canWalk() const;

    // Visits the ticks of a non-musical format in [left, right): visit(tick, pixel, major).
    // The spacing keeps ticks pixels apart, so no more ticks are visited than [left, right)
    // has pixels (and one before it), whatever the range.
    template <typename Visit>
    void forEachTick(int32 left, int32 right, Visit&& visit) const {
        if (!canWalk())
            return;
        const int64 most = int64(right) - left + 2;
        int64 tick = pixelToTick(left);
        for (int64 visited = 0; visited < most; visited++, tick++) {
            const int32 x = tickToPixel(tick);
            if (x >= right)
                break;
            visit(tick, x, isMajorTick(tick));
            if (tick == INT64_MAX)
                break;
        }
    }

    // Ticks and labels, the look read from the style (see the source for its entries). A label
    // reaching past labelBounds horizontally (the ends of the view that shows the ruler) is left
    // out rather than cut there; without them every label of a tick in rect is drawn.
    void draw(IGraphicsPort& port, IVisualStyle* style, bool enabled, bool drawLines, const Rect& rect,
              const Rect* labelBounds = nullptr);
    void drawTicks(IGraphicsPort& port, const Rect& rect, const TickStyle& style);

private:
    float density = 1.0f;
    LoopState loop;
    TimeLine* timeLine;
    TimeFormat format = TimeFormats::kSeconds;
    double spacing = 0.1;
    int32 subdivisions = 10;

    double displayOffset(TimeFormat into) const;
};

// The bars of a musical ruler from a pixel on, as the painter walks them.
class RulerBeatWalk {
public:
    RulerBeatWalk(const TimeRuler& ruler, int32 pixel);

    void next();

    int32 pixel = 0;
    int32 level = 2;
    bool skipBarLabel = false;
    double position = 0.0;  // quarters

private:
    const TimeRuler& ruler;
    const TimeLine& timeLine;
    MediaTimeContext& context;
    double segmentStart = 0.0;
    double segmentEnd = 0.0;
    double barLength = 4.0;
    int32 numerator = 4;
    int32 denominator = 4;
    double stretchEnd = 0.0;
    double step = 1.0;
    double nextBarStart = 0.0;

    void takeSegment(double at);
    void beginStretch();
    void computeLevel();
    void advance();
    double quartersAtPixel(int32 pixel) const;
    int32 pixelOfQuarters(double quarters) const;
};

}  // namespace Tessaly
