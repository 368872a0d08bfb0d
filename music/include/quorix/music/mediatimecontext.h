// MediaTimeContext: what a document's times need to be converted and shown: the sample rate,
// the frame type and the display offsets, with the tempo and time signature maps. Converts
// between seconds, samples, quarter notes and frames and splits quarter notes into bars,
// beats, sixteenths and hundredths.
//
// Musical positions are counted on a grid of 120 sub-ticks per quarter note: a sixteenth is
// 30 sub-ticks, a beat 480 / denominator, a bar numerator beats.
#pragma once

#include "quorix/music/mediatime.h"
#include "quorix/music/tempomap.h"
#include "quorix/music/timesignaturemap.h"

namespace Quorix {

class MediaTimeContext : public Object {
public:
    DECLARE_CLASS(MediaTimeContext, Object)

    // 44100 samples per second, 25 fps, no offsets, new tempo and time signature maps
    // (120 quarters per minute, 4/4).
    MediaTimeContext();
    // A deep copy: later changes to either are not seen by the other.
    MediaTimeContext(const MediaTimeContext& other);
    MediaTimeContext& operator=(const MediaTimeContext&) = delete;

    double getSampleRate() const { return sampleRate; }
    // The host's nominal rate: reported, never used to convert.
    double getNominalSampleRate() const { return nominalSampleRate; }
    FrameType getFrameType() const { return frameType; }
    double getFrameRate() const { return getFrameTypeRate(frameType); }
    double getFrameOffset() const { return frameOffset; }
    double getTimeOffset() const { return timeOffset; }
    int32 getBarOffset() const { return barOffset; }

    // What the host reports about its song. A sample rate that is not a positive finite number
    // is refused (false), as it would turn every conversion into a division by zero.
    bool setSampleRate(double rate, double nominalRate);
    void setFrameType(FrameType type) { frameType = type; }
    void setOffsets(double newTimeOffset, double newFrameOffset, int32 newBarOffset);

    TempoMap& getTempoMap() const { return *tempoMap; }
    TimeSignatureMap& getTimeSignatureMap() const { return *signatureMap; }

    double secondsToQuarters(double seconds) const { return tempoMap->secondsToQuarters(seconds); }
    double quartersToSeconds(double quarters) const { return tempoMap->quartersToSeconds(quarters); }
    // Seconds per quarter note at the position.
    double getTempo(double quarters) const { return tempoMap->getTempoAt(quarters); }
    TimeSignature getTimeSignature(double quarters) const;

    // value from one format into another, through seconds. Equal formats give the value
    // unchanged; formats other than 0..3 convert from and into 0.0. No offset enters.
    double convert(double value, TimeFormat from, TimeFormat to) const;

    // The time's bar, beat, sixteenth and hundredths (the sign is set only before zero; start
    // from a default record).
    void getMusicalPosition(MusicalPosition& out, const MediaTime& time) const;
    // The inverse: out keeps its context and format and takes the position's quarter notes.
    void fromMusicalPosition(MediaTime& out, const MusicalPosition& position) const;
    double quartersFromPosition(const MusicalPosition& position) const;
    // The start of the bar that holds the position, in quarter notes.
    double getBarStart(double quarters) const;

    // Hours, minutes, seconds and milliseconds of the time's magnitude.
    void getClockTime(ClockFields& out, const MediaTime& time) const;
    void fromClockTime(MediaTime& out, const ClockFields& fields) const;

private:
    double sampleRate = 44100.0;
    double nominalSampleRate = 44100.0;
    FrameType frameType = kDefaultFrameType;
    double frameOffset = 0.0;
    double timeOffset = 0.0;
    int32 barOffset = 0;
    AutoPtr<TempoMap> tempoMap;
    AutoPtr<TimeSignatureMap> signatureMap;
};

}  // namespace Quorix
