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
// Its data live in a TimeContextRecord, counted and shared with the contexts that use it (one
// per record here): a signal of the context goes out from every context of its record. Others
// reach the context through IMediaTimeContext.
//
// Script face: properties "sampleRate", "nominalSampleRate", "tempoMap", "timeSignatureMap";
// methods "secondsToPpq", "ppqToSeconds", "getBarStart", "getTimeSignature".
#pragma once

#include "quorix/actions/actionexecuter.h"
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

// The context as converters, splitters and printers of times reach it. The operations are
// MediaTimeContext's below; where one finds or reads something it answers true on success
// (false: an index out of range, no zone or range at the position, a text that does not read).
struct IMediaTimeContext : IUnknown {
    QUORIX_DECLARE_IID(0xBDC1E5E3, 0x62E7, 0x4232, 0xA3, 0x7E, 0x3C, 0x34, 0x89, 0x67, 0xDC, 0x11)

    virtual double getSampleRate() const = 0;
    virtual double getNominalSampleRate() const = 0;
    virtual FrameType getFrameType() const = 0;
    virtual double getFrameRate() const = 0;
    virtual double getFrameOffset() const = 0;
    virtual double getDisplayedFrameOffset(const MediaTime& at) const = 0;
    virtual bool hasDisplayedOffset(TimeFormat format) const = 0;
    virtual int32 getBarOffset() const = 0;
    virtual int32 getDisplayedBarOffset(const MediaTime& at) const = 0;
    virtual double getTimeOffset() const = 0;
    virtual double getDisplayedTimeOffset(const MediaTime& at) const = 0;
    virtual void getTimeSignature(TimeSignature& out, double quarters) const = 0;
    virtual bool getTimeSignatureSegment(TimeSignature& out, double& start, int32 index) const = 0;
    virtual bool isTimeSignatureChange(double quarters) const = 0;
    virtual double getTempo(double quarters) const = 0;
    virtual bool getTempoSegment(TempoSegmentInfo& out, int32 index) const = 0;
    virtual double convert(double value, TimeFormat from, TimeFormat to) const = 0;
    virtual void getMusicalPosition(MusicalPosition& out, const MediaTime& time) const = 0;
    virtual void fromMusicalPosition(MediaTime& out, const MusicalPosition& position) const = 0;
    virtual void getMusicalLength(MusicalPosition& out, const MediaTime& length, const MediaTime& at) const = 0;
    virtual void fromMusicalLength(MediaTime& out, const MediaTime& at, const MusicalPosition& length) const = 0;
    virtual double getBarStart(double quarters) const = 0;
    virtual void getClockTime(ClockFields& out, const MediaTime& time) const = 0;
    virtual void fromClockTime(MediaTime& out, const ClockFields& fields) const = 0;
    virtual void format(String& text, const MediaTime& time, int32 style) const = 0;
    virtual bool parse(MediaTime& time, const String& text, TimeTextError* error = nullptr) const = 0;
    virtual bool getTimeZone(double seconds, TimeZoneInfo& out) const = 0;
    virtual AutoPtr<TimeZoneIterator> newTimeZoneIterator() const = 0;
    virtual bool getRangeAt(double position, RangeValues& out) const = 0;
    virtual AutoPtr<RangeIterator> newRangeIterator() const = 0;
    virtual void getKeySignature(KeySignature& out, double quarters) const = 0;
    virtual bool getKeySignatureSegment(KeySignature& out, double& start, int32 index) const = 0;
    // An executer whose actions go to the journal of the context's record; null without one.
    virtual AutoPtr<IActionExecuter> newActionExecuter() = 0;
    virtual bool exportTimeContext(Attributes& out, const MediaTime* within) const = 0;
    // Consumes the queues of in.
    virtual bool importTimeContext(Attributes& in) = 0;
    // The time zone map's flag (TimeZoneMap::isDisabled).
    virtual bool getTimeZoneMapFlag() const = 0;

protected:
    ~IMediaTimeContext() = default;
};

class MediaTimeContext;

// The data of a context: the numbers, the five maps (one reference each), the contexts that use
// the record (not counted) and an action journal (none unless given). Counted: the contexts
// share it.
class TimeContextRecord : public Object, public IActionJournalProvider {
public:
    DECLARE_CLASS_ABSTRACT(TimeContextRecord, Object)

    // 44100 samples per second, 25 fps, no offsets, new maps, no context, no journal.
    TimeContextRecord();
    // The six numbers, deep copies of the maps and the journal shared; no context.
    TimeContextRecord(const TimeContextRecord& other);
    TimeContextRecord& operator=(const TimeContextRecord&) = delete;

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
    // The contexts on the record, in the order they came (grows in steps of 5).
    std::vector<MediaTimeContext*> contexts;
    AutoPtr<ActionJournal> journal;

    void addContext(MediaTimeContext* context);
    // The contexts behind it move up.
    void removeContext(MediaTimeContext* context);

    QUORIX_UNKNOWN_FORWARD(Object)
    // IActionJournalProvider: the record's journal.
    ActionJournal* getActionJournal() override { return journal.get(); }
};

class MediaTimeContext : public Object, public IMediaTimeContext {
public:
    DECLARE_CLASS(MediaTimeContext, Object)

    // The most elements a host's or a document's tempo or signature list brings in; further
    // ones are dropped.
    static constexpr int32 kMaxMapEntries = 10000;
    // The furthest a host's tempo or signature takes effect: 2^40 quarter notes, beyond the
    // bars a song can number (over 5,000 years at 400 per minute). Entries at or beyond it are
    // dropped by the import, with a warning.
    static constexpr double kMaxImportedQuarters = 1099511627776.0;
    // The segments the import may compute for a host's signatures (TimeSignatureMap::
    // setTimeSignatures): a list in the order of its map costs 8 per entry; the changes
    // after the budget is spent are dropped, with a warning.
    static constexpr int64 kImportWork = 10 * int64(kMaxMapEntries);

    // 44100 samples per second, 25 fps, no offsets, new maps (120 quarters per minute, 4/4).
    MediaTimeContext();
    // A deep copy: later changes to either are not seen by the other.
    MediaTimeContext(const MediaTimeContext& other);
    MediaTimeContext& operator=(const MediaTimeContext&) = delete;
    // Leaves its record's contexts.
    ~MediaTimeContext() override;

    // The classes that a stored time context may create.
    static const AllowedClasses& getAllowedClasses();
    // The context behind the interface (no reference added), or null.
    static MediaTimeContext* fromInterface(IMediaTimeContext* context);
    IMediaTimeContext* asTimeContext() { return this; }

    const TimeContextRecord& getRecord() const { return *record; }

    double getSampleRate() const override { return record->sampleRate; }
    // The host's nominal rate: reported and stored, never used to convert.
    double getNominalSampleRate() const override { return record->nominalSampleRate; }
    FrameType getFrameType() const override { return record->frameType; }
    double getFrameRate() const override { return getFrameTypeRate(record->frameType); }
    double getFrameOffset() const override { return record->frameOffset; }
    double getTimeOffset() const override { return record->timeOffset; }
    int32 getBarOffset() const override { return record->barOffset; }

    // Offsets as displayed at a time: the offset when its zone starts at 0 seconds, else 0.
    double getDisplayedFrameOffset(const MediaTime& at) const override;
    double getDisplayedTimeOffset(const MediaTime& at) const override;
    int32 getDisplayedBarOffset(const MediaTime& at) const override;
    // Whether the configuration shows an offset for the format and the offset is not 0.
    bool hasDisplayedOffset(TimeFormat format) const override;

    // Direct settings (a sample rate that is not a positive finite number is refused, a frame
    // type outside 0..13 becomes 0, offsets that are not finite are refused).
    bool setSampleRate(double rate, double nominalRate);
    void setFrameType(FrameType type);
    bool setOffsets(double newTimeOffset, double newFrameOffset, int32 newBarOffset);

    TempoMap& getTempoMap() const { return *record->tempoMap; }
    TimeSignatureMap& getTimeSignatureMap() const { return *record->signatureMap; }
    KeySignatureMap& getKeySignatureMap() const { return *record->keyMap; }
    TimeZoneMap& getTimeZoneMap() const { return *record->zoneMap; }
    bool getTimeZoneMapFlag() const override { return record->zoneMap->isDisabled(); }

    double secondsToQuarters(double seconds) const { return record->tempoMap->secondsToQuarters(seconds); }
    double quartersToSeconds(double quarters) const { return record->tempoMap->quartersToSeconds(quarters); }
    // Seconds per quarter note at the position.
    double getTempo(double quarters) const override { return record->tempoMap->getTempoAt(quarters); }
    // False, out untouched, for an index outside the segments.
    bool getTempoSegment(TempoSegmentInfo& out, int32 index) const override;

    // The start of the bar that holds the position and the bar's length, from one look-up
    // of its signature (getBarStart and the signature's bar length at that start).
    double getBarStart(double quarters, double& barLength) const;
    TimeSignature getTimeSignature(double quarters) const;
    void getTimeSignature(TimeSignature& out, double quarters) const override { out = getTimeSignature(quarters); }
    bool getTimeSignatureSegment(TimeSignature& out, double& start, int32 index) const override;
    // The segment at the position starts elsewhere than 0 and is not anchored to a zone.
    bool isTimeSignatureChange(double quarters) const override;

    KeySignature getKeySignature(double quarters) const;
    void getKeySignature(KeySignature& out, double quarters) const override { out = getKeySignature(quarters); }
    bool getKeySignatureSegment(KeySignature& out, double& start, int32 index) const override;

    // The zone that holds the time (TimeZoneMap::findZone); false without one.
    bool getTimeZone(double seconds, TimeZoneInfo& out) const override;
    AutoPtr<TimeZoneIterator> newTimeZoneIterator() const override;
    bool getRangeAt(double position, RangeValues& out) const override;
    AutoPtr<RangeIterator> newRangeIterator() const override;

    // value from one format into another, through seconds. Equal formats give the value
    // unchanged; formats other than 0..3 convert from and into 0.0. No offset enters.
    double convert(double value, TimeFormat from, TimeFormat to) const override;

    // The time's bar (with the displayed bar offset), beat, sixteenth and hundredths; the
    // sign is set only before zero (start from a default record).
    void getMusicalPosition(MusicalPosition& out, const MediaTime& time) const override;
    // The inverse: out keeps its context and format and takes the position's quarter notes.
    void fromMusicalPosition(MediaTime& out, const MusicalPosition& position) const override;
    double quartersFromPosition(const MusicalPosition& position) const;
    // Whole bars, beats, sixteenths and hundredths of a length, in the signature at `at`.
    void getMusicalLength(MusicalPosition& out, const MediaTime& length, const MediaTime& at) const override;
    void fromMusicalLength(MediaTime& out, const MediaTime& at, const MusicalPosition& length) const override;
    // The start of the bar that holds the position, in quarter notes.
    double getBarStart(double quarters) const override;

    // Hours, minutes, seconds and milliseconds of the time's magnitude.
    void getClockTime(ClockFields& out, const MediaTime& time) const override;
    void fromClockTime(MediaTime& out, const ClockFields& fields) const override;

    // Time texts (TimeTextStyle). format replaces text with the time's text; parse reads text
    // written in the time's own format into it and answers true when something was read (a
    // frames text that reads nothing sets 0 and answers false); error tells why not. Fields
    // are read as far as they match; what follows them is not looked at.
    void format(String& text, const MediaTime& time, int32 style) const override;
    bool parse(MediaTime& time, const String& text, TimeTextError* error = nullptr) const override;

    // The host's compact form: the numbers, "tempoMap" [{ppq, tempo}] and "timeSignatureMap"
    // [{ppq, num, denom}]. Export writes the segments of the zone that holds `within` (all
    // without one) relative to the zone's start. Import consumes the queues and drops the
    // entries from kMaxImportedQuarters on and the signatures past kImportWork. Both true.
    bool exportTimeContext(Attributes& out, const MediaTime* within) const override;
    bool importTimeContext(Attributes& in) override;

    // The journal of the record (nothing in the program gives one): newActionExecuter makes an
    // ActionExecuter (by class name) whose actions go to it, and null without one.
    void setActionJournal(ActionJournal* journal);
    ActionJournal* getActionJournal() const;
    AutoPtr<IActionExecuter> newActionExecuter() override;

    // IUnknown: IMediaTimeContext, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // ISubject: the message goes out from every context of the record.
    void signal(const IMessage& message) override;

    // Object
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

private:
    AutoPtr<TimeContextRecord> record;

    bool isOffsetDisplayedAt(const MediaTime& at) const;
    void readAttributes(const Attributes& in);
    void writeAttributes(Attributes& out) const;
    void anchorToTimeZones();
};

}  // namespace Quorix
