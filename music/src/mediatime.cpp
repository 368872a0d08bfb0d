/*
 * Does arithmetic on times held in different units, such as seconds, samples, frames or quarter
 * notes. A MediaTime is a number, its format and a shared context that knows tempo, rates and time
 * zones; operations on two times first bring the other operand into the format of the one being
 * changed. Lengths are added in their own format, with special handling when a negative one
 * reaches back past the start of a time zone.
 */
#include "quorix/music/mediatime.h"

#include "quorix/music/mediatimecontext.h"

#include <cmath>
#include <utility>

namespace Quorix {

namespace {

struct FrameTypeEntry {
    double rate;
    bool dropFrame;
};

// Indexed directly by FrameType, so rows have to keep the order of its values. A row left out at
// the end would be zero-filled and give a rate of 0.
constexpr FrameTypeEntry kFrameTypes[kFrameTypeCount] = {
    {24.0, false},           {25.0, false},           {30.0, false},  {30.0, true},
    {30000.0 / 1001.0, false}, {30000.0 / 1001.0, true}, {75.0, false}, {24000.0 / 1001.0, false},
    {25000.0 / 1001.0, false}, {50.0, false},           {60000.0 / 1001.0, true}, {60000.0 / 1001.0, false},
    {60.0, true},            {60.0, false},
};

}  // namespace

double getFrameTypeRate(FrameType type) {
    // Unknown types fall back to 25 frames per second, and isDropFrameType treats them as
    // non-drop.
    return type >= 0 && type < kFrameTypeCount ? kFrameTypes[type].rate : 25.0;
}

bool isDropFrameType(FrameType type) {
    return type >= 0 && type < kFrameTypeCount && kFrameTypes[type].dropFrame;
}

int32 getWholeFrameRate(FrameType type) {
    // Rounds the fractional rates up to their nominal count: 30000/1001 is about 29.97 and gives
    // 30.
    return int32(std::round(getFrameTypeRate(type)));
}

//------------------------------------------------------------------------------------------
// MediaTime
//------------------------------------------------------------------------------------------

MediaTime::MediaTime(MediaTimeContext* context, TimeFormat format, double time)
    : context(share(context)), format(format), time(time) {}

MediaTime::MediaTime(const MediaTime& other) = default;
MediaTime::MediaTime(MediaTime&& other) noexcept = default;
MediaTime& MediaTime::operator=(const MediaTime& other) = default;
MediaTime& MediaTime::operator=(MediaTime&& other) noexcept = default;
MediaTime::~MediaTime() = default;

// Swaps the context without converting: the number stays the same and is read against the new
// tempo and rates from then on.
void MediaTime::setContext(MediaTimeContext* newContext) {
    context = share(newContext);
}

double MediaTime::convertedTo(TimeFormat f) const {
    // Conversion needs the context, so a time without one yields 0, while setConvertedMusical
    // leaves the time unchanged.
    return context ? context->convert(time, format, f) : 0.0;
}

void MediaTime::setConvertedMusical(double quarters) {
    if (context)
        time = context->convert(quarters, TimeFormats::kMusical, format);
}

// Takes over only the moment, converted to this object's format; format and context stay, unlike
// with operator=, which copies all three.
MediaTime& MediaTime::assign(const MediaTime& other) {
    time = other.getAs(format);
    return *this;
}

MediaTime& MediaTime::setMax(MediaTime other) {
    const double o = other.getAs(format);
    if (time < o)
        time = o;
    return *this;
}

//------------------------------------------------------------------------------------------
// Lengths, ranges and time zones
//------------------------------------------------------------------------------------------

void MediaTimeLength::addTo(MediaTime& t) const {
    if (format == t.getFormat()) {
        t.setTime(t.getTime() + amount);
        return;
    }
    // The sum is formed in the length's own format because tempo can vary along the way. At a
    // steady 0.5 seconds per quarter, 2 s plus 1 quarter is 4 + 1 = 5 quarters, which goes back as
    // 2.5 s.
    const double value = t.getAs(format) + amount;
    t.assign(MediaTime(t.getContext(), format, value));
}

void MediaTimeRange::fromTimeZoneAt(MediaTimeRange& out, const MediaTime& time) {
    MediaTimeContext* context = time.getContext();
    // These bounds remain when there is no context or no zone is found, and then span from 0 to
    // kMediaTimeEnd.
    out.start = MediaTime(context, TimeFormats::kSeconds, 0.0);
    out.end = MediaTime(context, TimeFormats::kSeconds, kMediaTimeEnd);
    TimeZoneInfo zone;
    if (context && context->getTimeZone(time.getSeconds(), zone)) {
        out.start.setTime(zone.start);
        out.end.setTime(zone.windowEnd);
    }
}

MediaTime& MediaTime::clampToTimeZone() {
    MediaTimeRange range;
    MediaTimeRange::fromTimeZoneAt(range, *this);
    if (*this < range.start)
        time = range.start.getAs(format);
    if (*this > range.end)
        time = range.end.getAs(format);
    return *this;
}

MediaTime& MediaTime::addLength(const MediaTimeLength& length) {
    const bool acrossMusical = (format == TimeFormats::kMusical) != (length.format == TimeFormats::kMusical);
    // The direct route serves lengths that move forward, and those that do not cross between
    // musical and other formats. A zero length skips the conversion and its rounding.
    if (length.amount >= 0.0 || format == length.format || !acrossMusical || !context) {
        if (length.amount != 0.0)
            length.addTo(*this);
        return *this;
    }
    TimeZoneInfo zone;
    // A zone starting at 0 has nothing before it, so the plain addition is enough.
    if (!context->getTimeZone(getSeconds(), zone) || !(zone.start > 0.0)) {
        length.addTo(*this);
        return *this;
    }
    const double zoneStart = context->convert(zone.start, TimeFormats::kSeconds, length.format);
    // What remains of the length once it has moved back to the zone's start; negative when the
    // result lies before that start.
    const double d = getAs(length.format) - zoneStart + length.amount;
    if (d >= 0.0) {
        length.addTo(*this);
        return *this;
    }
    // The part before the zone's start runs at the tempo in force at the start.
    const double secondsPerQuarter = context->getTempo(context->secondsToQuarters(zone.start));
    double before = 0.0;
    switch (length.format) {
        case TimeFormats::kMusical:
            // With a zone start of 10 s, 0.5 seconds per quarter, a time of 11 s and a length of
            // -4 quarters, d is 2 - 4 = -2 quarters. That makes -1 s, and the result is 9 s.
            before = d * secondsPerQuarter;  // seconds
            if (format == TimeFormats::kSamples)
                before *= context->getSampleRate();
            else if (format == TimeFormats::kFrames)
                before *= context->getFrameRate();
            break;
        case TimeFormats::kSamples:
            before = d / context->getSampleRate() / secondsPerQuarter;
            break;
        case TimeFormats::kFrames:
            before = d / context->getFrameRate() / secondsPerQuarter;
            break;
        default:  // seconds
            before = d / secondsPerQuarter;
            break;
    }
    time = context->convert(zone.start, TimeFormats::kSeconds, format) + before;
    return *this;
}

int32 MediaTime::getTimeZoneStartBar() const {
    TimeZoneInfo zone;
    // The context test must come first, since the later ones use it. Bar 1 is the answer when no
    // zone applies.
    if (!context || context->getTimeZoneMap().countZones() == 0 || !context->getTimeZone(getSeconds(), zone))
        return 1;
    MusicalPosition position;
    context->getMusicalPosition(position, MediaTime(context.get(), TimeFormats::kSeconds, zone.start));
    return position.bar;
}

}  // namespace Quorix
