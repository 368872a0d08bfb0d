// MediaTimeContext: the time context of one document. It knows the sample rate, the frame type
// and the display offsets, and owns the tempo, time signature, key signature and time zone
// maps; every conversion, split and text of a MediaTime goes through it.
//
// Musical positions are counted on a grid of 120 sub-ticks per quarter note: a sixteenth is
// 30 sub-ticks, a beat 480 / denominator, a bar numerator beats.
//
// Displayed offsets: the time, frame and bar offsets show only inside a time zone that starts
// at 0 seconds, and only when the configuration "Media.TimeOffsetDisplayed" switches them on
// for the format ("Seconds", "Musical", "Frames"; "Samples" never shows one).
//
// It is filled from a stored document (load, save) or from a host's "UpdateTimeContext"
// (importTimeContext; exportTimeContext writes that form). Every number of either is outside
// input and goes through TimeValueReader. After an import the caller signals "changed".
//
// Script face: properties "sampleRate", "nominalSampleRate", "tempoMap", "timeSignatureMap";
// methods "secondsToPpq", "ppqToSeconds", "getBarStart", "getTimeSignature".
#pragma once

#include "quorix/music/mediatime.h"
#include "quorix/music/tempomap.h"
#include "quorix/music/timesignaturemap.h"
#include "quorix/music/timezones.h"

namespace Quorix {

class Attributes;
class AllowedClasses;

// Styles of time texts (format).
namespace TimeTextStyle {
constexpr int32 kPadded = 0;   // every field, leading fields zero-padded
constexpr int32 kPlain = 1;    // the first field without padding
constexpr int32 kCompact = 2;  // fields that carry nothing are left out
}  // namespace TimeTextStyle

// Why a time text did not read, and where.
struct TimeTextError {
    enum Code : int32 {
        kNone = 0,
        kEmptyText,      // nothing to read
        kNoNumber,       // no number where the format's first field belongs (position: there)
        kNoContext,      // a musical or frames time needs its context to be read
        kUnknownFormat,  // the time's format is none of the four
    };
    Code code = kNone;
    int32 position = 0;  // the character at which reading stopped
};

// A tempo segment as the context hands it out.
struct TempoSegmentInfo {
    double tempo = 0.0;  // seconds per quarter note at the start
    double start = 0.0;  // quarters
    double startSeconds = 0.0;
    bool fixed = false;  // the first segment, and segments with a fixed start in seconds
};

class MediaTimeContext : public Object {
public:
    DECLARE_CLASS(MediaTimeContext, Object)

    // The most elements a host's or a document's tempo or signature list brings in; further
    // ones are dropped.
    static constexpr int32 kMaxMapEntries = 10000;

    // 44100 samples per second, 25 fps, no offsets, new maps (120 quarters per minute, 4/4).
    MediaTimeContext();
    // A deep copy: later changes to either are not seen by the other.
    MediaTimeContext(const MediaTimeContext& other);
    MediaTimeContext& operator=(const MediaTimeContext&) = delete;

    // The classes that a stored time context may create.
    static const AllowedClasses& getAllowedClasses();

    double getSampleRate() const { return sampleRate; }
    // The host's nominal rate: reported and stored, never used to convert.
    double getNominalSampleRate() const { return nominalSampleRate; }
    FrameType getFrameType() const { return frameType; }
    double getFrameRate() const { return getFrameTypeRate(frameType); }
    double getFrameOffset() const { return frameOffset; }
    double getTimeOffset() const { return timeOffset; }
    int32 getBarOffset() const { return barOffset; }

    // Offsets as displayed at a time: the offset when its zone starts at 0 seconds, else 0.
    double getDisplayedFrameOffset(const MediaTime& at) const;
    double getDisplayedTimeOffset(const MediaTime& at) const;
    int32 getDisplayedBarOffset(const MediaTime& at) const;
    // Whether the configuration shows an offset for the format and the offset is not 0.
    bool hasDisplayedOffset(TimeFormat format) const;

    // Direct settings (a sample rate that is not a positive finite number is refused, a frame
    // type outside 0..13 becomes 0, offsets that are not finite are refused).
    bool setSampleRate(double rate, double nominalRate);
    void setFrameType(FrameType type);
    bool setOffsets(double newTimeOffset, double newFrameOffset, int32 newBarOffset);

    TempoMap& getTempoMap() const { return *tempoMap; }
    TimeSignatureMap& getTimeSignatureMap() const { return *signatureMap; }
    KeySignatureMap& getKeySignatureMap() const { return *keyMap; }
    TimeZoneMap& getTimeZoneMap() const { return *zoneMap; }

    double secondsToQuarters(double seconds) const { return tempoMap->secondsToQuarters(seconds); }
    double quartersToSeconds(double quarters) const { return tempoMap->quartersToSeconds(quarters); }
    // Seconds per quarter note at the position.
    double getTempo(double quarters) const { return tempoMap->getTempoAt(quarters); }
    // False, out untouched, for an index outside the segments.
    bool getTempoSegment(TempoSegmentInfo& out, int32 index) const;

    TimeSignature getTimeSignature(double quarters) const;
    bool getTimeSignatureSegment(TimeSignature& out, double& start, int32 index) const;
    // The segment at the position starts elsewhere than 0 and is not anchored to a zone.
    bool isTimeSignatureChange(double quarters) const;

    KeySignature getKeySignature(double quarters) const;
    bool getKeySignatureSegment(KeySignature& out, double& start, int32 index) const;

    // The zone that holds the time (TimeZoneMap::findZone); false without one.
    bool getTimeZone(double seconds, TimeZoneInfo& out) const;
    AutoPtr<TimeZoneIterator> newTimeZoneIterator() const;
    bool getRangeAt(double position, RangeValues& out) const;
    AutoPtr<RangeIterator> newRangeIterator() const;

    // value from one format into another, through seconds. Equal formats give the value
    // unchanged; formats other than 0..3 convert from and into 0.0. No offset enters.
    double convert(double value, TimeFormat from, TimeFormat to) const;

    // The time's bar (with the displayed bar offset), beat, sixteenth and hundredths; the
    // sign is set only before zero (start from a default record).
    void getMusicalPosition(MusicalPosition& out, const MediaTime& time) const;
    // The inverse: out keeps its context and format and takes the position's quarter notes.
    void fromMusicalPosition(MediaTime& out, const MusicalPosition& position) const;
    double quartersFromPosition(const MusicalPosition& position) const;
    // Whole bars, beats, sixteenths and hundredths of a length, in the signature at `at`.
    void getMusicalLength(MusicalPosition& out, const MediaTime& length, const MediaTime& at) const;
    void fromMusicalLength(MediaTime& out, const MediaTime& at, const MusicalPosition& length) const;
    // The start of the bar that holds the position, in quarter notes.
    double getBarStart(double quarters) const;

    // Hours, minutes, seconds and milliseconds of the time's magnitude.
    void getClockTime(ClockFields& out, const MediaTime& time) const;
    void fromClockTime(MediaTime& out, const ClockFields& fields) const;

    // Time texts (TimeTextStyle). format replaces text with the time's text; parse reads text
    // written in the time's own format into it and answers true when something was read (a
    // frames text that reads nothing sets 0 and answers false); error tells why not. Fields
    // are read as far as they match; what follows them is not looked at.
    void format(String& text, const MediaTime& time, int32 style) const;
    bool parse(MediaTime& time, const String& text, TimeTextError* error = nullptr) const;

    // The host's compact form: the numbers, "tempoMap" [{ppq, tempo}] and "timeSignatureMap"
    // [{ppq, num, denom}]. Export writes the segments of the zone that holds `within` (all
    // without one) relative to the zone's start. Import consumes the queues. Both true.
    bool exportTimeContext(Attributes& out, const MediaTime* within) const;
    bool importTimeContext(Attributes& in);

    // Object
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

private:
    double sampleRate = 44100.0;
    double nominalSampleRate = 44100.0;
    FrameType frameType = kDefaultFrameType;
    double frameOffset = 0.0;
    double timeOffset = 0.0;
    int32 barOffset = 0;
    AutoPtr<TempoMap> tempoMap;
    AutoPtr<TimeSignatureMap> signatureMap;
    AutoPtr<KeySignatureMap> keyMap;
    AutoPtr<TimeZoneMap> zoneMap;
    AutoPtr<RangeList> ranges;

    bool isOffsetDisplayedAt(const MediaTime& at) const;
    void readAttributes(const Attributes& in);
    void writeAttributes(Attributes& out) const;
    void anchorToTimeZones();
};

}  // namespace Quorix
