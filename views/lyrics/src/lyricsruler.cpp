/*
 * Paints the ruler over lines of lyrics: a filled band with borders, then ticks and bar numbers
 * for a stretch of song time. drawSegment shares a segment's quarters among its rectangles by
 * width and passes each to drawTicks as a piece with its own start, length and position. drawTicks
 * walks the grid through the piece by a fixed step, by bars or by note events. The step,
 * gridPeriod, is a member that the bar and note modes rewrite while drawing, so its last value
 * carries over into the next piece.
 */
#include "tessaly/views/lyrics/lyricsruler.h"

#include <algorithm>
#include <cmath>

#include "quorix/music/timezones.h"

namespace Tessaly {

// The grid period is read from the setup here and not again, whereas drawTicks asks for the grid
// mode at each piece.
LyricsRulerPainter::LyricsRulerPainter(LyricsDisplayModelBase& model, IGraphicsPort& port)
    : model(model), port(port), gridPeriod(model.getSetup().getGridPeriod()) {}

void LyricsRulerPainter::drawBand(const LyricsRect& line) {
    const LyricsDisplayStyle& style = model.style;
    // getLineHeight in edit mode is this same product plus rulerHeight, so a line of that height
    // leaves a band rulerHeight tall. With 18 px text, lineHeight 1.5 and a 47 px line, the band
    // gets 47 - 27 = 20 px.
    const float bandBottom = line.bottom - style.getTextHeight(model.getMeasurer(), true) * style.lineHeight;
    const int32 w = int32(line.right - line.left);
    const int32 top = int32(line.top);
    const int32 bottom = int32(bandBottom);
    port.fillRect(Rect(0, top, w, bottom), style.rulerFill);
    port.drawLine(Point(0, top), Point(w, top), style.rulerBorderTop);
    port.drawLine(Point(0, bottom), Point(w, bottom), style.rulerBorderBottom);
}

void LyricsRulerPainter::drawSegment(const RulerSegment& segment) {
    const double startQ = segment.start.getMusical();
    const double lengthQ = segment.endQuarters - startQ;
    float total = 0;
    for (const LyricsRect& r : segment.rects)
        total += r.right - r.left;
    MediaTime t = segment.start;
    const float margin = model.style.getMargin(model.getSetup().isEditMode());
    for (const LyricsRect& r : segment.rects) {
        // When every rectangle has zero width, total is 0, and this test keeps the division below
        // from being reached.
        if (!(r.right > r.left && r.bottom > r.top))
            continue;
        RulerPiece piece;
        // Width stands for time: rectangles 300 and 100 wide that share 8 quarters get 6 and 2.
        piece.lengthQuarters = double(r.right - r.left) / double(total) * lengthQ;
        piece.width = r.right - r.left;
        piece.start = t;
        piece.x = r.left + margin;
        piece.y = r.top;
        piece.note = segment.note;
        piece.region = segment.region;
        drawTicks(piece);
        if (t.getFormat() == TimeFormats::kMusical)
            t.setTime(t.getTime() + piece.lengthQuarters);
        else
            t.setMusical(t.getMusical() + piece.lengthQuarters);
    }
}

namespace {

constexpr double kEpsilon = 1e-7;

bool nearlyEqual(double a, double b) {
    return std::fabs(a - b) < kEpsilon;
}

// Also fills position, from which drawTicks takes the bar number. Without a context it stays at
// its default and the answer is true.
bool isBarStart(MediaTimeContext* context, double quarters, MusicalPosition& position) {
    position = MusicalPosition();
    if (!context)
        return true;
    context->getMusicalPosition(position, MediaTime(context, TimeFormats::kMusical, quarters));
    return position.beat == 1 && position.sixteenth == 1 && position.remainder == 0;
}

}  // namespace

// The piece's end is exclusive, so a grid point on the seam of two pieces is drawn by the later
// one.
void LyricsRulerPainter::drawTicks(const RulerPiece& piece) {
    const LyricsDisplayStyle& style = model.style;
    const int32 mode = model.getSetup().getGridMode();
    MediaTimeContext* context = piece.start.getContext();
    // The negated comparisons also catch NaN. A step of 0 or less would not move pos forward.
    if (!(piece.lengthQuarters > 0) || !(gridPeriod > 0))
        return;
    const double pxPerQuarter = double(piece.width) / piece.lengthQuarters;
    const double startQ = piece.start.getMusical();
    // Rounding to seven decimals absorbs float error before the truncation: a start of 3.99999999
    // with step 1 gives grid point 4, not 3.
    const double q0 = std::round(startQ * 10000000.0) * 0.0000001;
    double pos = std::trunc(q0 / gridPeriod) * gridPeriod;
    NoteEvent* note = piece.note;
    if (mode == LyricsDisplaySetup::kBars && context) {
        MusicalPosition mp;
        context->getMusicalPosition(mp, MediaTime(context, TimeFormats::kMusical, pos));
        // Going back to beat 1 of the bar that holds pos makes the walk run from bar line to bar
        // line.
        mp.beat = 1;
        mp.sixteenth = 1;
        mp.remainder = 0;
        MediaTime bar(context, TimeFormats::kMusical, pos);
        context->fromMusicalPosition(bar, mp);
        pos = bar.getTime();
    } else if (mode == LyricsDisplaySetup::kNoteEvents) {
        if (!note || !piece.region)
            return;
        pos = LyricsTextLayout::songTimeOf(*piece.region, *note).getMusical();
    }
    // At most one tick per pixel of the piece, and a bound for degenerate periods.
    int32 guard = int32(std::min(100000.0, double(piece.width) * 4 + 64));
    // Skipped steps use up the guard too. A piece 100 px wide allows 464 passes.
    while (pos < startQ + piece.lengthQuarters && guard-- > 0) {
        if (mode == LyricsDisplaySetup::kBars) {
            TimeSignature sig = context ? context->getTimeSignature(pos) : TimeSignature();
            if (sig.denominator <= 0 || sig.numerator <= 0)
                sig = TimeSignature();
            // Bar length in quarters, taken anew at each bar so that a signature change counts:
            // 6/8 gives 4 / 8 * 6 = 3.
            gridPeriod = 4.0 / sig.denominator * sig.numerator;
        } else if (mode == LyricsDisplaySetup::kNoteEvents) {
            if (!note)
                return;
            const double noteQ = LyricsTextLayout::songTimeOf(*piece.region, *note).getMusical();
            if (noteQ > pos && !nearlyEqual(noteQ, pos)) {
                pos += gridPeriod;
                continue;
            }
            auto* next = dynamic_cast<NoteEvent*>(TimeEventList::nextEvent(note));
            if (next) {
                const MediaTime nextTime = LyricsTextLayout::songTimeOf(*piece.region, *next);
                // The distance to the next note becomes the step, so the addition at the end of
                // the pass lands pos on that note.
                gridPeriod = nextTime.getMusical() - noteQ;
                MediaTime regionEnd(nextTime.getContext(), nextTime.getFormat(), 0.0);
                piece.region->getEndTime(regionEnd);
                // A next note at or past the region's end is dropped: the current note still gets
                // its tick, then the following pass returns.
                note = nextTime.getTime() >= regionEnd.getTime() ? nullptr : next;
            } else {
                note = nullptr;
            }
            // Two notes at the same time give a distance of 0, which would hold pos in place until
            // the guard ran out.
            if (!(gridPeriod > 0))
                gridPeriod = 1.0;
        }
        Color color = style.futureColor;
        if (!nearlyEqual(pos, startQ))
            color = withAlpha(color, 0x7F);
        const double x = (pos - startQ) * pxPerQuarter + piece.x;
        // The walk may begin before the piece: a start of 4.5 with step 1 begins at 4, which is
        // skipped, and 5 is the first tick.
        if (x < piece.x) {
            pos += gridPeriod;
            continue;
        }
        double h;
        if (mode == LyricsDisplaySetup::kNoteEvents) {
            h = 6;
        } else {
            const double minH = gridPeriod > 1.0 ? 4 : 2;
            // Ticks shrink by d for each halving of div needed to reach pos. With step 0.25, d is
            // 6 / 4 = 1.5, so pos 2 gets height 6.5, pos 1 gets 5, pos 0.5 gets 3.5 and pos 0.25
            // gets 2.
            const double d = (8 - minH) / std::max(1.0, std::log2(4 / gridPeriod));
            h = 8 - d;
            double div = 2.0;
            while (div >= 0.0625) {
                const double ratio = pos / div;
                if (std::fabs(ratio - std::round(ratio)) < kEpsilon)
                    break;
                div /= 2;
                h = std::max(h - d, minH);
            }
        }
        MusicalPosition mp;
        if (isBarStart(context, pos, mp)) {
            int32 bar = mp.bar;
            int32 zoneBar = 1;
            if (context) {
                const double seconds = context->convert(pos, TimeFormats::kMusical, TimeFormats::kSeconds);
                TimeZoneInfo zone;
                MusicalPosition zp;
                // Bar numbers restart in each time zone: bar 7 in a zone that starts at bar 5 is
                // labelled 3. Outside a zone they count from the bar at second 0.
                if (context->getTimeZone(seconds, zone)) {
                    context->getMusicalPosition(zp, MediaTime(context, TimeFormats::kSeconds, zone.start));
                    zoneBar = zp.bar;
                } else {
                    context->getMusicalPosition(zp, MediaTime(context, TimeFormats::kSeconds, 0.0));
                    zoneBar = zp.bar;
                }
            } else {
                bar = int32(std::floor(pos / 4.0)) + 1;
            }
            String label;
            label.appendIntValue(bar - zoneBar + 1);
            Font font = style.textFont;
            font.size = 10;
            const Point size = port.measureString(label, font);
            const int32 lx = int32(x - size.x / 2.0);
            const int32 ly = int32(piece.y - 15 - size.y);
            port.drawString(Rect(lx, ly, lx + size.x, ly + size.y), label, font, color, kAlignLeft);
            h = 8;
        }
        const int32 ix = int32(x);
        port.drawLine(Point(ix, int32(piece.y - 1 - h)), Point(ix, int32(piece.y - 1)), Pen{color, 1.0f});
        if (pxPerQuarter <= 0)
            break;
        pos += gridPeriod;
    }
}

}  // namespace Tessaly
