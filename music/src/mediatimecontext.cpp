#include "quorix/music/mediatimecontext.h"

#include "musicnumbers.h"

#include <cmath>

namespace Quorix {

DEFINE_CLASS(MediaTimeContext, Object)

namespace {

constexpr int32 kTicksPerQuarter = 120;
constexpr int32 kTicksPerSixteenth = 30;

}  // namespace

MediaTimeContext::MediaTimeContext()
    : tempoMap(AutoPtr<TempoMap>::adopt(new TempoMap)),
      signatureMap(AutoPtr<TimeSignatureMap>::adopt(new TimeSignatureMap)) {}

MediaTimeContext::MediaTimeContext(const MediaTimeContext& other)
    : Object(other), sampleRate(other.sampleRate), nominalSampleRate(other.nominalSampleRate),
      frameType(other.frameType), frameOffset(other.frameOffset), timeOffset(other.timeOffset),
      barOffset(other.barOffset), tempoMap(AutoPtr<TempoMap>::adopt(new TempoMap(*other.tempoMap))),
      signatureMap(AutoPtr<TimeSignatureMap>::adopt(new TimeSignatureMap(*other.signatureMap))) {}

bool MediaTimeContext::setSampleRate(double rate, double nominalRate) {
    if (!(rate > 0.0) || !std::isfinite(rate))
        return false;
    sampleRate = rate;
    nominalSampleRate = nominalRate;
    return true;
}

void MediaTimeContext::setOffsets(double newTimeOffset, double newFrameOffset, int32 newBarOffset) {
    timeOffset = newTimeOffset;
    frameOffset = newFrameOffset;
    barOffset = newBarOffset;
}

TimeSignature MediaTimeContext::getTimeSignature(double quarters) const {
    const TimeSignatureMapSegment& segment = signatureMap->getSegmentAt(quarters);
    return {segment.numerator, segment.denominator};
}

double MediaTimeContext::convert(double value, TimeFormat from, TimeFormat to) const {
    if (from == to)
        return value;
    double seconds = 0.0;
    switch (from) {
    case TimeFormats::kSeconds: seconds = value; break;
    case TimeFormats::kSamples: seconds = value / sampleRate; break;
    case TimeFormats::kMusical: seconds = quartersToSeconds(value); break;
    case TimeFormats::kFrames: seconds = value / getFrameRate(); break;
    default: return 0.0;
    }
    switch (to) {
    case TimeFormats::kSeconds: return seconds;
    case TimeFormats::kSamples: return seconds * sampleRate;
    case TimeFormats::kMusical: return secondsToQuarters(seconds);
    case TimeFormats::kFrames: return seconds * getFrameRate();
    default: return 0.0;
    }
}

void MediaTimeContext::getMusicalPosition(MusicalPosition& out, const MediaTime& time) const {
    const double quarters = time.getMusical();
    const TimeSignatureMapSegment& segment = signatureMap->getSegmentAt(quarters);
    double ticks = (quarters - segment.start) * kTicksPerQuarter;
    if (ticks < 0.0) {
        ticks = -ticks;
        out.sign = -1;
    }
    ticks = MusicNumbers::roundToEightDecimals(ticks);
    const int64 whole = truncateToInt64(ticks);
    const int64 beatTicks = MusicNumbers::beatTicks(segment.denominator);
    const int64 barTicks = MusicNumbers::barTicks(segment.numerator, segment.denominator);
    const int64 inBar = whole % barTicks;
    const int64 inBeat = inBar % beatTicks;
    const int64 sixteenth = inBeat / kTicksPerSixteenth;
    const double hundredths =
        std::round((double(inBeat - sixteenth * kTicksPerSixteenth) + (ticks - double(whole))) * 3.3333333333333335);
    // The bar offset shows only inside a time zone that starts at zero; the context keeps no
    // time zones, so none is added here.
    out.bar = truncateToInt32(double(whole / barTicks) + double(segment.startBar) + 1.0);
    out.beat = int32(inBar / beatTicks) + 1;
    out.sixteenth = int32(sixteenth) + 1;
    out.remainder = hundredths > 99.0 ? 99 : truncateToInt32(hundredths);
}

double MediaTimeContext::quartersFromPosition(const MusicalPosition& position) const {
    const int64 bar = int64(position.bar) - 1;  // no displayed bar offset without time zones
    const TimeSignatureMapSegment& byBar = signatureMap->getSegmentByBar(truncateToInt32(double(bar)));
    const TimeSignatureMapSegment& segment =
        signatureMap->getSegmentAt(double(bar - byBar.startBar) * byBar.barLength + byBar.start);
    const double beatLength = 4.0 / segment.denominator;
    return (segment.numerator * beatLength * double(bar - segment.startBar) + segment.start +
            (position.sixteenth - 1.0) * 0.25 + position.remainder * 0.0025 + (position.beat - 1.0) * beatLength) *
           position.sign;
}

void MediaTimeContext::fromMusicalPosition(MediaTime& out, const MusicalPosition& position) const {
    out.assign(MediaTime(const_cast<MediaTimeContext*>(this), TimeFormats::kMusical, quartersFromPosition(position)));
}

double MediaTimeContext::getBarStart(double quarters) const {
    const TimeSignatureMapSegment& segment = signatureMap->getSegmentAt(quarters);
    const double barLength = 4.0 / segment.denominator * segment.numerator;
    double x = quarters - segment.start;
    double start = segment.start;
    if (x < 0.0) {
        // Whole bars back from the segment's start.
        const double bars = std::ceil(-x / barLength);
        x += bars * barLength;
        start -= bars * barLength;
    }
    return start + x - std::fmod(x, barLength);
}

void MediaTimeContext::getClockTime(ClockFields& out, const MediaTime& time) const {
    MusicNumbers::splitMilliseconds(out, time.getSeconds());
}

void MediaTimeContext::fromClockTime(MediaTime& out, const ClockFields& fields) const {
    const double seconds = ((fields.hours * 60.0 + fields.minutes) * 60.0 + fields.seconds) + fields.milliseconds * 0.001;
    out.assign(MediaTime(const_cast<MediaTimeContext*>(this), TimeFormats::kSeconds, seconds));
}

}  // namespace Quorix
