/*
 * Computes and paints the ticks of a timeline ruler in seconds, samples, musical time or frames.
 * updateTickSpacings() takes the first candidate spacing whose ticks keep a minimum pixel distance
 * at the current zoom; ticks are then plain integers that tickToTime() and timeToTick() convert
 * using that spacing and the displayed offset. Musical time is painted differently: a
 * RulerBeatWalk moves from bar to bar through the time signature and tempo maps and chooses its
 * own step. Since the spacing depends on the zoom and start of the time line, timeLineChanged()
 * has to run after they change.
 */
#include "tessaly/views/timeline/timeruler.h"

#include <algorithm>
#include <cmath>

#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "tessaly/views/timeline/timeline.h"

namespace Tessaly {

DEFINE_CLASS_RECORD(TimeRuler, Object, nullptr, CLASS_CREATE_FUNCTION(TimeRuler), false)

namespace {

struct SpacingRow {
    double step;
    int32 subdivisions;
};

constexpr SpacingRow kSecondRows[] = {{0.001, 10}, {0.01, 10},  {0.1, 10},     {0.5, 10},   {1, 10},
                                      {5, 10},     {10, 10},    {20, 10},      {30, 6},     {60, 6},
                                      {300, 10},   {600, 10},   {1800, 10},    {3600, 12},  {18000, 10},
                                      {43200, 12}, {86400, 24}, {604800, 7}};
constexpr double kSampleSteps[] = {10, 100, 500, 1000, 5000, 100000, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};
constexpr int32 kMusicalMultiples[] = {1, 4, 8, 16, 32, 64, 128};
// spacingRows() writes without a bounds check, so this must cover the longest list: seconds need
// 18 rows and frames 16.
constexpr int32 kMaxRows = 24;
constexpr int32 kMaxWidening = 320;  // powers of ten: beyond them a step is no number

int32 framesPerGroup(FrameType type) {
    switch (type) {
    case 1: case 8: case 9:
        return 5;
    case 6:
        return 15;
    case 0: case 2: case 3: case 4: case 5: case 7: case 10: case 11: case 12: case 13:
        return 6;
    default:
        return 1;
    }
}

// The candidate rows of a format with their minimum distances (before the density); the count.
int32 spacingRows(SpacingRow* rows, int32* minimum, TimeFormat format, MediaTimeContext* context) {
    int32 n = 0;
    // The caller takes the first row that fits, so rows have to be added from fine to coarse.
    auto add = [&](double step, int32 subdivisions, int32 distance) {
        rows[n] = {step, subdivisions};
        minimum[n] = distance;
        n++;
    };
    switch (format) {
    case TimeFormats::kSeconds:
        for (const SpacingRow& row : kSecondRows)
            add(row.step, row.subdivisions, row.subdivisions == 1 ? 50 : 10);
        break;
    case TimeFormats::kSamples:
        for (double step : kSampleSteps)
            add(step, 10, 10);
        break;
    case TimeFormats::kMusical: {
        // The signature at time 0 stands for the whole range here; the painting of musical ticks
        // follows the signature map instead.
        const TimeSignature s = context ? context->getTimeSignature(0.0) : TimeSignature();
        const double ratio = double(s.numerator) / double(s.denominator);
        add(0.25, 1, 50);
        add(ratio, 1, 50);
        for (int32 k : kMusicalMultiples)
            add(k * s.numerator * ratio, 1, 50);
        break;
    }
    case TimeFormats::kFrames: {
        const FrameType type = context ? context->getFrameType() : kDefaultFrameType;
        // Fractional rates are rounded up so that a second holds whole frames: 29.97 becomes 30.
        const double r = std::ceil(getFrameTypeRate(type));
        const int32 group = framesPerGroup(type);
        auto distance = [&](int32 subdivisions) { return subdivisions == 1 ? 100 : (group > 9 ? 10 : 20); };
        // The first two rows both put a tick on each frame. At 100 pixels per frame each one is
        // major; with less room the second row makes one major per group.
        add(1, 1, distance(1));
        add(group, group, distance(group));
        add(r, group, distance(group));
        // Rows of a second or less are left out, because the frame rows above already reach one
        // second.
        for (const SpacingRow& row : kSecondRows)
            if (row.step > 1)
                add(row.step * r, row.subdivisions, distance(row.subdivisions));
        break;
    }
    default:
        break;
    }
    return n;
}

double positiveModulo(double value, double divisor) {
    // std::fmod keeps the sign of the value, so -1 by 4 gives -1 and is lifted to 3.
    const double r = std::fmod(value, divisor);
    return r < 0 ? r + divisor : r;
}

}  // namespace

TimeRuler::TimeRuler(TimeLine* timeLine) : timeLine(timeLine) {
    updateTickSpacings();
}

MediaTimeContext* TimeRuler::getContext() const {
    return timeLine ? timeLine->getContext() : nullptr;
}

// Stores the factor without recomputing: tick spacings pick it up at the next
// updateTickSpacings(), while a RulerBeatWalk reads it as it goes. Zero, negative and non-finite
// values become 1.
void TimeRuler::setDensity(float value) {
    density = std::isfinite(value) && value > 0.f ? std::min(value, 1000.f) : 1.f;
}

void TimeRuler::setFormat(TimeFormat newFormat) {
    // The spacings are recomputed even for the same format, but the signal is sent just for a
    // different one.
    const bool other = newFormat != format;
    format = newFormat;
    updateTickSpacings();
    if (other)
        signal(Message(Signals::kChanged));
}

void TimeRuler::timeLineChanged() {
    updateTickSpacings();
    signal(Message(Signals::kChanged));
}

void TimeRuler::updateTickSpacings() {
    if (!timeLine)
        return;
    SpacingRow rows[kMaxRows];
    int32 minimum[kMaxRows];
    const int32 n = spacingRows(rows, minimum, format, getContext());
    if (n == 0)
        return;
    // Distances are measured from the start of the time line, in the ruler's own format.
    const MediaTime origin(getContext(), format, timeLine->getStart().getAs(format));
    const int32 p0 = timeLine->timeToPixel(origin);
    const auto fits = [&](double step, int32 i) {
        const MediaTime next(getContext(), format, origin.getTime() + step);
        // Pixels can be saturated at both ends of the 32-bit range, so the difference is taken in
        // 64 bits. The minimum of 1 keeps a tiny density from accepting ticks that share a pixel.
        return int64(timeLine->timeToPixel(next)) - p0 >= std::max(1, int32(float(minimum[i]) * density));
    };
    // In seconds at 0.01 per pixel, from start 0 with density 1, the row {0.5, 10} puts ticks 5
    // pixels apart and fails; {1, 10} gives 10 pixels and fits, so the spacing is 0.1 with a major
    // tick each second.
    for (int32 i = 0; i < n; i++)
        if (fits(rows[i].step / rows[i].subdivisions, i)) {
            spacing = rows[i].step / rows[i].subdivisions;
            subdivisions = rows[i].subdivisions;
            return;
        }
    // A range wider than the widest row serves (a host's song of millennia): that row's step
    // times a power of ten, so that the ticks keep their distance whatever the range.
    double step = rows[n - 1].step;
    // The bound ends the loop when no step can ever fit, for instance when the pixels are
    // saturated.
    for (int32 k = 0; k < kMaxWidening && !fits(step / rows[n - 1].subdivisions, n - 1); k++)
        step *= 10.0;
    spacing = step / rows[n - 1].subdivisions;
    subdivisions = rows[n - 1].subdivisions;
}

// Returns what is added to a time to get the displayed one, expressed in the given format. The
// offset is read at time 0 and applies to seconds and frames; other formats get 0.
double TimeRuler::displayOffset(TimeFormat into) const {
    MediaTimeContext* context = getContext();
    if (!context || !context->hasDisplayedOffset(format))
        return 0.0;
    const MediaTime at(context, TimeFormats::kSeconds, 0.0);
    double seconds = 0.0;
    if (format == TimeFormats::kSeconds)
        seconds = context->getDisplayedTimeOffset(at);
    else if (format == TimeFormats::kFrames)
        seconds = context->getDisplayedFrameOffset(at);
    return seconds == 0.0 ? 0.0 : context->convert(seconds, TimeFormats::kSeconds, into);
}

// Ticks count displayed time. With spacing 1 and an offset of 10 seconds, tick 12 reads 12 but
// sits at time 2: pass true to get the position and false to get the value for a label.
MediaTime& TimeRuler::tickToTime(MediaTime& out, int64 tick, bool applyDisplayOffset) const {
    const MediaTime value(getContext(), format, double(tick) * spacing);
    out.assign(value);
    if (applyDisplayOffset)
        out.setTime(out.getTime() - displayOffset(out.getFormat()));
    return out;
}

int64 TimeRuler::timeToTick(const MediaTime& time) const {
    // Adds the offset that tickToTime() takes off, so both directions agree: time 2 with offset 10
    // and spacing 1 is tick 12.
    const double x = (time.getAs(format) + displayOffset(format)) / spacing;
    // Negated so that NaN is caught too. The limit lies a little below the 64-bit maximum, which
    // keeps the rounding and the cast in range.
    if (!(std::fabs(x) < 9.0e18))
        return std::isnan(x) ? 0 : (x > 0 ? INT64_MAX : INT64_MIN);
    return int64(x >= 0 ? x + 0.5 : x - 0.5);
}

int32 TimeRuler::tickToPixel(int64 tick) const {
    if (!timeLine)
        return -1;
    MediaTime t(getContext(), format, 0.0);
    return timeLine->timeToPixel(tickToTime(t, tick, true));
}

int64 TimeRuler::pixelToTick(int32 pixel) const {
    if (!timeLine)
        return 0;
    const MediaTime& edge = timeLine->getLeftEdge();
    // Pixels left of the start are treated as the start, so they yield its tick.
    const double x = std::max(timeLine->pixelToTime(pixel), timeLine->getStart().getAs(edge.getFormat()));
    return timeToTick(MediaTime(edge.getContext(), edge.getFormat(), x));
}

bool TimeRuler::canWalk() const {
    if (!timeLine || format > TimeFormats::kFrames)
        return false;
    // Without a context there is nothing to convert between formats with, so the ruler and the
    // left edge must already share one.
    return getContext() || format == timeLine->getLeftEdge().getFormat();
}

bool TimeRuler::isMajorTick(int64 tick) const {
    // Ticks left of zero work as well, since the remainder of a negative multiple is also 0.
    return subdivisions != 0 && tick % subdivisions == 0;
}

//------------------------------------------------------------------------------------------
// Painting
//------------------------------------------------------------------------------------------

namespace {

float penWidth(IGraphicsPort& port) {
    const float scale = port.getContentScaleFactor();
    // Whole scales such as 1 or 2 get a plain one-unit pen, fractional ones a wider pen: 1.15 at
    // 1.75 and 1.5 at the others.
    if (scale == std::floor(scale))
        return 1.0f;
    return scale == 1.75f ? 1.15f : 1.5f;
}

bool hasDot(const String& text) {
    for (int32 i = 0; i < text.length(); i++)
        if (text.at(i) == '.')
            return true;
    return false;
}

}  // namespace

// Style entries: fonts "textfont" (labels with a dot) and "thick" (without); colours "normal"
// (minor and musical ticks), "thick" (major ticks), "textcolor" and "textthick" (the labels),
// "textcolor.inactive" (everything when disabled); metrics "textgap", "linegap",
// "lineheight0..2" (musical tick lengths by level), "textalign" (0 centred on the tick, 1 to
// its right, 2 to its left) and "density".
void TimeRuler::draw(IGraphicsPort& port, IVisualStyle* style, bool enabled, bool drawLines, const Rect& rect,
                     const Rect* labelBounds) {
    MediaTimeContext* context = getContext();
    if (!timeLine || !context)
        return;
    const Color black(0, 0, 0, 255);
    const Color lightGrey(211, 211, 211, 255);
    auto color = [&](const char* name, const Color& d) { return style ? style->getColor(CString(name), d) : d; };
    auto metric = [&](const char* name, float d) { return style ? style->getMetric(CString(name), d) : d; };
    auto font = [&](const char* name) { return style ? style->getFont(CString(name), Font()) : Font(); };

    const Font textFont = font("textfont");
    const Font thickFont = font("thick");
    Color normalColor = color("normal", black);
    Color thickColor = color("thick", black);
    Color textColor = color("textcolor", lightGrey);
    Color textThick = color("textthick", Color(255, 255, 255, 255));
    // The inactive colour replaces all four, so major and minor parts differ just in font and
    // length when disabled.
    if (!enabled) {
        const Color inactive = color("textcolor.inactive", lightGrey);
        normalColor = thickColor = textColor = textThick = inactive;
    }
    const int32 textGap = saturatePixel(metric("textgap", 0.f));
    const int32 lineGap = saturatePixel(metric("linegap", 0.f));
    const float lineHeight[3] = {metric("lineheight0", 2.f), metric("lineheight1", 4.f), metric("lineheight2", 6.f)};
    const int32 textAlign = saturatePixel(metric("textalign", 1.f)) & 0xF;
    setDensity(metric("density", 1.f));

    const float width = penWidth(port);
    const Pen normalPen{normalColor, width};
    const Pen thickPen{thickColor, width};
    const int32 bottomLine = rect.bottom - lineGap;
    // With lines on, the lowest 6 pixels above the line gap are kept free of labels for the ticks.
    const int32 labelBottom = drawLines ? rect.bottom - 6 - lineGap : rect.bottom - lineGap;

    String text;
    auto label = [&](int32 x, int32 top, const MediaTime& time, bool dotted) {
        context->format(text, time, TimeTextStyle::kCompact);
        if (text.isEmpty())  // the compact text leaves a zero out
            text = String::fromASCII("0");
        const bool dot = hasDot(text);
        // Musical labels pass false here, so positions whose text has a dot stay unlabelled.
        if (dot && !dotted)
            return;
        Rect box(0, top, 100, labelBottom);
        int32 alignment = kAlignLeft;
        switch (textAlign) {
        case 0: box.left = saturatePixel(x - 50.0); box.right = saturatePixel(x + 50.0); alignment = kAlignHCenter; break;
        case 1: box.left = x; box.right = saturatePixel(x + 100.0); alignment = kAlignLeft; break;
        case 2: box.left = saturatePixel(x - 100.0); box.right = x; alignment = kAlignRight; break;
        default: break;
        }
        const Font& labelFont = dot ? textFont : thickFont;
        // The box is 100 pixels wide, mostly more than the text, so the text is measured when the
        // box crosses the bounds. A left-aligned box from 960 to 1060 with a right bound of 1000
        // keeps a 30 pixel text and drops one of 50.
        if (labelBounds && (box.left < labelBounds->left || box.right > labelBounds->right)) {
            const int32 textWidth = port.measureString(text, labelFont).x;
            const int32 left = alignment == kAlignLeft    ? box.left
                               : alignment == kAlignRight ? box.right - textWidth
                                                          : box.left + (box.getWidth() - textWidth) / 2;
            if (left < labelBounds->left || left + textWidth > labelBounds->right)
                return;
        }
        port.drawString(box, text, labelFont, dot ? textColor : textThick, alignment | kAlignVCenter);
    };

    if (format == TimeFormats::kMusical) {
        // The walk dereferences the context and time line without a test, so it relies on the
        // check at the top of the function.
        for (RulerBeatWalk walk(*this, rect.left); walk.pixel < rect.right; walk.next()) {
            if (drawLines)
                port.drawLine(Point(walk.pixel, bottomLine - saturatePixel(lineHeight[walk.level])), Point(walk.pixel, bottomLine),
                              normalPen);
            if (walk.level > 0 && !walk.skipBarLabel)
                label(walk.pixel, rect.top + textGap, MediaTime(context, TimeFormats::kMusical, walk.position), false);
        }
        return;
    }
    MediaTime time(context, format, 0.0);
    forEachTick(rect.left, rect.right, [&](int64 tick, int32 x, bool major) {
        // Minor lines start 2 pixels lower, which makes them 4 pixels long against 6 for major
        // ones.
        if (drawLines)
            port.drawLine(Point(x, major ? labelBottom : labelBottom + 2), Point(x, bottomLine), major ? thickPen : normalPen);
        // The label gets the displayed value, without the offset taken off, while x already has it
        // taken off.
        if (major)
            label(x, rect.top, tickToTime(time, tick, false), true);
    });
}

void TimeRuler::drawTicks(IGraphicsPort& port, const Rect& rect, const TickStyle& style) {
    setDensity(style.density);
    if (!timeLine || !getContext())
        return;
    if (format == TimeFormats::kMusical) {
        for (RulerBeatWalk walk(*this, rect.left); walk.pixel < rect.right; walk.next()) {
            // In musical time flag 2 lets each level through and flag 1 just the levels above 0.
            // In the other formats below, flag 1 governs major ticks and flag 2 minor ones.
            if (!((walk.level > 0 && (style.flags & 1)) || (style.flags & 2)))
                continue;
            const Pen& pen = walk.level == 0 ? style.minorPen : walk.level == 1 ? style.beatPen : style.barPen;
            port.drawLine(Point(walk.pixel, rect.top), Point(walk.pixel, rect.bottom), pen);
        }
        return;
    }
    forEachTick(rect.left, rect.right, [&](int64, int32 x, bool major) {
        if (major ? (style.flags & 1) : (style.flags & 2))
            port.drawLine(Point(x, rect.top), Point(x, rect.bottom), major ? style.barPen : style.minorPen);
    });
}

//------------------------------------------------------------------------------------------
// RulerBeatWalk
//------------------------------------------------------------------------------------------

RulerBeatWalk::RulerBeatWalk(const TimeRuler& ruler, int32 startPixel)
    : ruler(ruler), timeLine(*ruler.getTimeLine()), context(*ruler.getContext()) {
    // The order matters: beginStretch() reads the position and the segment values, and advance()
    // needs the step and nextBarStart.
    const double target = quartersAtPixel(startPixel);
    position = context.getBarStart(target);
    takeSegment(position);
    beginStretch();
    if (step > 1) {
        const double grid = barLength * step;
        // Snaps back to a multiple of step bars from the segment's start, so the ticks do not
        // depend on where painting begins. In 4/4 with step 2 the grid is 8 quarters: target 21
        // has its bar start at 20, which snaps to 16, and two moves of 4 end at 24.
        position = segmentStart + std::floor((position - segmentStart) / grid) * grid;
    }
    nextBarStart = position + barLength;
    while (position < target) {
        const double before = position;
        advance();
        if (!(position > before))  // a step below the rounding of far-out positions
            break;
    }
    computeLevel();
    pixel = pixelOfQuarters(position);
}

double RulerBeatWalk::quartersAtPixel(int32 at) const {
    return context.convert(timeLine.pixelToTime(at), timeLine.getLeftEdge().getFormat(), TimeFormats::kMusical);
}

int32 RulerBeatWalk::pixelOfQuarters(double quarters) const {
    return timeLine.timeToPixel(MediaTime(&context, TimeFormats::kMusical, quarters));
}

void RulerBeatWalk::takeSegment(double at) {
    const TimeSignatureMapSegment& segment = context.getTimeSignatureMap().getSegmentAt(at);
    segmentStart = segment.start;
    segmentEnd = segment.end;
    numerator = segment.numerator;
    denominator = segment.denominator;
    // The length is in quarters: 6/8 gives 4 / 8 * 6 = 3.
    barLength = 4.0 / denominator * numerator;
}

// The step at the position: how much of a bar 25 pixels (times the density) hold.
void RulerBeatWalk::beginStretch() {
    stretchEnd = segmentEnd;
    // On a left edge that is not in musical time, the pixels per quarter change with the tempo, so
    // the step has to be measured again where the tempo node ends.
    if (timeLine.getLeftEdge().getFormat() != TimeFormats::kMusical) {
        if (const TempoNode* node = context.getTempoMap().getNodeAt(position))
            if (node->end > position && node->end < stretchEnd)
                stretchEnd = node->end;
    }
    const int32 p0 = pixelOfQuarters(position);
    // Worked out in doubles and saturated, because p0 may already lie at the edge of the 32-bit
    // range.
    const int32 p1 = saturatePixel(double(ruler.getDensity()) * 25.0 + double(p0));
    double span = quartersAtPixel(p1) - position;
    if (span > 4.0 / denominator)
        span = span / (double(numerator) / double(denominator));
    // In 4/4, if 25 pixels hold 3 quarters, the step becomes 2: advance() then moves 4 * 2 * 0.5 =
    // 4 quarters, about 33 pixels, and computeLevel() allows a label at each second bar.
    if (span > 1) {
        // The largest power of two in it, whatever the range a host's song spans.
        const double whole = std::floor(std::min(span, 1.0e300));
        step = std::exp2(std::floor(std::log2(whole)));
        // std::log2 may round across a whole number near a power of two, so the result is
        // corrected by one factor of 2 either way.
        if (step > whole)
            step /= 2;
        else if (step * 2 <= whole)
            step *= 2;
    } else if (span == 1) {
        // advance() and computeLevel() treat a step of 1 and the fractions below it alike: one bar
        // per move, each a level 2 tick with its label.
        step = 1;
    } else if (span > 0.5) {
        step = 0.5;
    } else if (span > 0.25) {
        step = 0.25;
    } else if (span > 0.125) {
        step = 0.125;
    } else {
        step = 0.0625;
    }
}

void RulerBeatWalk::advance() {
    if (step > 1) {
        // Steps up to 8 move by half their bars, which leaves an unlabelled tick between two
        // labels.
        const double move = barLength * step * (step <= 8 ? 0.5 : 1.0);
        const double to = position + move;
        if (to >= segmentEnd) {
            // Lands exactly on the boundary instead of jumping past it, because the next signature
            // counts its bars from there. The segment must be taken before beginStretch(), which
            // uses its end and signature.
            position = segmentEnd;
            takeSegment(position);
            beginStretch();
        } else {
            position = to;
            // The tempo changed within the segment, so the step is measured again from the new
            // position.
            if (position >= stretchEnd)
                beginStretch();
        }
        nextBarStart = position + barLength;
        return;
    }
    // For steps of 1 or less the move is to the bar start prepared by the previous call, so
    // nextBarStart must be renewed on each path.
    position = nextBarStart;
    if (position >= segmentEnd) {
        position = segmentEnd;
        takeSegment(position);
        beginStretch();
    } else if (position >= stretchEnd) {
        beginStretch();
    }
    nextBarStart = position + barLength;
}

void RulerBeatWalk::computeLevel() {
    if (step <= 1) {
        level = 2;
        skipBarLabel = false;
        return;
    }
    const TimeSignatureMapSegment& segment = context.getTimeSignatureMap().getSegmentAt(position);
    // Bars since the segment's start, in doubles: a walk far outside the song stays a number.
    const double bars = std::floor((position - segment.start) / barLength + 1e-9);
    // Shifts which bars count as round ones, so that the pattern follows the displayed bar
    // numbers.
    const double offset = context.getDisplayedBarOffset(MediaTime(&context, TimeFormats::kMusical, position));
    // Each fourth bar gets level 2 and the bars between them level 1. The modulo has to be the
    // positive one, as bars and offset may be negative.
    level = positiveModulo(bars, 4) == positiveModulo(offset, 4) ? 2 : 1;
    // With step 4 and offset 0, advance() stops at bars 0, 2, 4 and 6, and the labels at 2 and 6
    // are skipped.
    skipBarLabel = step >= 2 && positiveModulo(bars, step) != positiveModulo(offset, step);
}

void RulerBeatWalk::next() {
    // Painting loops run until the pixel reaches the right edge, so a position that no longer
    // grows would keep them going forever without the check below.
    const double before = position;
    advance();
    if (!(position > before)) {
        // Far out a step can be lost in the rounding of the position: the walk ends there.
        pixel = INT32_MAX;
        return;
    }
    // Needs the position, step and bar length that advance() has just settled.
    computeLevel();
    pixel = pixelOfQuarters(position);
}

}  // namespace Tessaly
