// Media time values: a number, the time format it is expressed in and the time context that
// converts it into any other format; lengths and ranges of such values, the frame types, and
// the plain records through which the context hands out musical and clock fields.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/base.h"

namespace Quorix {

class MediaTimeContext;

// The unit of a time. The values are stored in files, sent to scripts and used as the entries
// of the format choice. Any other value is accepted, but every conversion from or into it
// gives 0.0.
using TimeFormat = uint32;
namespace TimeFormats {
constexpr TimeFormat kSeconds = 0;
constexpr TimeFormat kSamples = 1;   // at the context's sample rate
constexpr TimeFormat kMusical = 2;   // quarter notes from the start of the time line ("ppq")
constexpr TimeFormat kFrames = 3;    // video frames at the context's frame rate
}  // namespace TimeFormats

// Marks open ends: the end of the last tempo node and time signature segment, a range without
// a time zone. Not the largest double.
constexpr double kMediaTimeEnd = 1.7976931348623156e200;
// A time zone reaches this many seconds (100 hours) from its start.
constexpr double kTimeZoneWindow = 360000.0;

// Video frame rates, 0 to 13 (24, 25, 30, 30 drop, 29.97, 29.97 drop, 75, 23.976, 24.975, 50,
// 59.94 drop, 59.94, 60 drop, 60).
using FrameType = int32;
constexpr FrameType kDefaultFrameType = 1;  // 25 fps
constexpr FrameType kFrameTypeCount = 14;

// Frames per second; the fractional rates are exactly 24000/1001, 25000/1001, 30000/1001 and
// 60000/1001. Any value outside 0..13 gives 25.
double getFrameTypeRate(FrameType type);
// True for 3, 5, 10 and 12: their texts separate the frames with ";". Only 3 and 5 also skip
// labels when a time is split into fields.
bool isDropFrameType(FrameType type);
// The rate rounded half away from zero: what a second holds in display fields.
int32 getWholeFrameRate(FrameType type);

// Bar, beat, sixteenth and hundredths of a sixteenth. As a position the first three count from
// 1; as a length all four are counts from 0. sign is -1 before the time line's zero (or for a
// negative length), else 1.
struct MusicalPosition {
    int32 bar = 1;
    int32 beat = 1;
    int32 sixteenth = 1;
    int32 remainder = 0;
    int32 sign = 1;
};

// Clock fields of the magnitude of a time; hours are not limited.
struct ClockFields {
    int32 hours = 0;
    int32 minutes = 0;
    int32 seconds = 0;
    int32 milliseconds = 0;
};

// How times are split into display fields: with showTenths, frame times get a fifth field,
// the tenth of a frame.
struct TimeFieldOptions {
    bool showTenths = false;
};

struct TimeSignature {
    int32 numerator = 4;
    int32 denominator = 4;
};

struct MediaTimeLength;

// A time: context (may be null), format and value. Copies share the context. Every reading in
// another format goes through the context of the value being read; without one it gives 0.0.
class MediaTime {
public:
    MediaTime() = default;
    // Shares context (null allowed).
    MediaTime(MediaTimeContext* context, TimeFormat format, double time);
    // Copies share the context; out of line, where the context is a complete class.
    MediaTime(const MediaTime& other);
    MediaTime(MediaTime&& other) noexcept;
    MediaTime& operator=(const MediaTime& other);
    MediaTime& operator=(MediaTime&& other) noexcept;
    ~MediaTime();

    MediaTimeContext* getContext() const { return context.get(); }
    void setContext(MediaTimeContext* newContext);
    TimeFormat getFormat() const { return format; }
    void setFormat(TimeFormat value) { format = value; }
    double getTime() const { return time; }
    void setTime(double value) { time = value; }

    // The value in format f: the stored number when the formats are equal, else the context's
    // conversion (0.0 without a context).
    double getAs(TimeFormat f) const { return f == format ? time : convertedTo(f); }
    double getSeconds() const { return getAs(TimeFormats::kSeconds); }
    double getSamples() const { return getAs(TimeFormats::kSamples); }
    double getMusical() const { return getAs(TimeFormats::kMusical); }
    double getFrames() const { return getAs(TimeFormats::kFrames); }
    // Sets the value from quarter notes, converted into this format; without a context a time
    // in another format is left as it is.
    void setMusical(double quarters) {
        if (format == TimeFormats::kMusical)
            time = quarters;
        else
            setConvertedMusical(quarters);
    }
    // Keeps this context and format and takes other's time converted into this format through
    // other's context (0.0 when the formats differ and other has none).
    MediaTime& assign(const MediaTime& other);

    // Strict comparisons in this value's format (other read through its own context).
    bool operator<(const MediaTime& other) const { return time < other.getAs(format); }
    bool operator>(const MediaTime& other) const { return time > other.getAs(format); }
    // Takes other's time (in this format) when this time is less than it.
    MediaTime& setMax(MediaTime other);

    // Relative to the time zone that holds the time:
    // Adds the length; a negative musical length added to a time in another format (or the
    // reverse) that reaches before the zone's start continues before it at the tempo in force
    // at the zone's start.
    MediaTime& addLength(const MediaTimeLength& length);
    // Limits the time to its zone's range.
    MediaTime& clampToTimeZone();
    // The bar number at the start of the zone that holds the time; 1 without one.
    int32 getTimeZoneStartBar() const;

private:
    AutoPtr<MediaTimeContext> context;
    TimeFormat format = TimeFormats::kSeconds;
    double time = 0.0;

    // The paths of getAs and setMusical through the context, for a format other than this one.
    double convertedTo(TimeFormat f) const;
    void setConvertedMusical(double quarters);
};

// A signed distance without a context.
struct MediaTimeLength {
    TimeFormat format = TimeFormats::kSeconds;
    double amount = 0.0;

    // Moves t by the length: added directly in equal formats, else through t's context (t
    // becomes 0.0 without one).
    void addTo(MediaTime& t) const;
};

// Two times, each with its own context.
struct MediaTimeRange {
    MediaTime start;
    MediaTime end;

    // The seconds range of the time zone that holds time (its start to its start plus 100
    // hours); [0, kMediaTimeEnd) without a zone. Both ends on time's context.
    static void fromTimeZoneAt(MediaTimeRange& out, const MediaTime& time);
};

}  // namespace Quorix
