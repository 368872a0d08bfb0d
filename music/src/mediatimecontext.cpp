/*
 * Converts times between seconds, samples, quarter notes and frames, and splits quarter notes into
 * bars, beats, sixteenths and hundredths. A context keeps its data in a TimeContextRecord, where
 * it also lists itself, so a signal sent through one context goes out through those listed with
 * the same record. Conversions between two different formats pass through seconds, while bar
 * arithmetic first looks up the time signature segment in force and counts from its start. Display
 * offsets are kept apart from the maps and apply only in a time zone that starts at zero.
 */
#include "quorix/music/mediatimecontext.h"

#include "musicnumbers.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/storage/configuration.h"

#include <algorithm>
#include <cmath>

namespace Quorix {

DEFINE_CLASS(MediaTimeContext, Object)
DEFINE_CLASS_STATIC(TimeContextRecord, Object, nullptr, nullptr)

namespace {

// A tick is 1/120 of a quarter note, which gives a sixteenth 30 of them. Other factors depend on
// this pair: 3.33 in splitTicks is 100 / 30, and 0.0025 in the reverse conversions is a hundredth
// of a sixteenth, 0.25 / 100 quarters.
constexpr int32 kTicksPerQuarter = 120;
constexpr int32 kTicksPerSixteenth = 30;
constexpr size_t kContextGrowth = 5;  // entries the context list of a record grows by

// The names must match the ids that invokeMethod compares, so a new method needs an entry here and
// a branch there. The table carries no count; the null row marks its end.
const MethodDefinition kContextMethods[] = {
    {"secondsToPpq", "seconds", "float"},
    {"ppqToSeconds", "ppq", "float"},
    {"getBarStart", "ppq", "float"},
    {"getTimeSignature", "ppq", "BoxedTimeSignature"},
    {nullptr, nullptr, nullptr},
};

// The bool exists only so that its initializer runs at static initialization and hooks the method
// table into the meta class.
const bool contextTables = [] {
    MediaTimeContext::metaClass.methods = kContextMethods;
    return true;
}();

// "Media.TimeOffsetDisplayed" by time format; read once and again after the registry changes.
ConfigurationValue& offsetDisplayed(TimeFormat format) {
    // Indexed directly by the time format without a bounds check, so the order must stay that of
    // the format numbers and callers may pass only these four. The values are allocated once and
    // never deleted, which keeps the returned references valid until the process ends.
    static ConfigurationValue* const values[] = {
        new ConfigurationValue("Media.TimeOffsetDisplayed", "Seconds"),
        new ConfigurationValue("Media.TimeOffsetDisplayed", "Samples"),
        new ConfigurationValue("Media.TimeOffsetDisplayed", "Musical"),
        new ConfigurationValue("Media.TimeOffsetDisplayed", "Frames"),
    };
    return *values[format];
}

// Sub-ticks of a position (or length) as their whole bars, beats, sixteenths (all from 0)
// and hundredths; ticks is not negative and already rounded.
void splitTicks(MusicalPosition& out, int64& bars, double ticks, const TimeSignatureMapSegment& segment) {
    // With a beat of 120 ticks and a bar of 360, 500.5 ticks give bar 1 with 140 ticks left, beat
    // 1 with 20 left, sixteenth 0, and 20.5 * 100 / 30 = 68.3, so 68 hundredths.
    const int64 whole = truncateToInt64(ticks);
    const int64 beatTicks = MusicNumbers::beatTicks(segment.denominator);
    const int64 barTicks = MusicNumbers::barTicks(segment.numerator, segment.denominator);
    bars = whole / barTicks;
    const int64 inBar = whole % barTicks;
    const int64 inBeat = inBar % beatTicks;
    const int64 sixteenth = inBeat / kTicksPerSixteenth;
    // The negated comparison also turns a NaN into 0.
    double fraction = ticks - double(whole);
    if (!(fraction >= 0.0))
        fraction = 0.0;
    // Rounding to the nearest hundredth can reach 100, for example 29.9 ticks give 99.67. That is
    // held at 99 below instead of being carried, because the sixteenth, beat and bar are already
    // settled.
    const double hundredths = std::round((double(inBeat - sixteenth * kTicksPerSixteenth) + fraction) * 3.3333333333333335);
    out.beat = int32(inBar / beatTicks);
    out.sixteenth = int32(sixteenth);
    out.remainder = hundredths > 99.0 ? 99 : truncateToInt32(hundredths);
}

}  // namespace

//------------------------------------------------------------------------------------------
// TimeContextRecord
//------------------------------------------------------------------------------------------

TimeContextRecord::TimeContextRecord()
    : tempoMap(adopt(new TempoMap)),
      signatureMap(adopt(new TimeSignatureMap)),
      keyMap(adopt(new KeySignatureMap)),
      zoneMap(adopt(new TimeZoneMap)),
      ranges(adopt(new RangeList)) {}

// The maps and ranges are duplicated, so editing one record leaves the other alone, but the
// journal is shared by both. The list of contexts is not taken over: those contexts still use the
// other record, and the new owner has to add itself.
TimeContextRecord::TimeContextRecord(const TimeContextRecord& other)
    : Object(other), IActionJournalProvider(), sampleRate(other.sampleRate), nominalSampleRate(other.nominalSampleRate),
      frameType(other.frameType), frameOffset(other.frameOffset), timeOffset(other.timeOffset),
      barOffset(other.barOffset), tempoMap(adopt(new TempoMap(*other.tempoMap))),
      signatureMap(adopt(new TimeSignatureMap(*other.signatureMap))),
      keyMap(adopt(new KeySignatureMap(*other.keyMap))), zoneMap(adopt(new TimeZoneMap(*other.zoneMap))),
      ranges(adopt(new RangeList(*other.ranges))), journal(other.journal) {}

tresult TimeContextRecord::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IActionJournalProvider)
    return Object::queryInterface(iid, object);
}

// The list holds plain pointers and does not keep a context alive, so each context must take
// itself out before it goes. Adding does not look for duplicates.
void TimeContextRecord::addContext(MediaTimeContext* context) {
    if (contexts.size() == contexts.capacity())
        contexts.reserve(contexts.size() + kContextGrowth);
    contexts.push_back(context);
}

// Takes out the first match only; a context that is not listed is ignored.
void TimeContextRecord::removeContext(MediaTimeContext* context) {
    const auto found = std::find(contexts.begin(), contexts.end(), context);
    if (found != contexts.end())
        contexts.erase(found);
}

//------------------------------------------------------------------------------------------
// MediaTimeContext
//------------------------------------------------------------------------------------------

MediaTimeContext::MediaTimeContext() : record(adopt(new TimeContextRecord)) {
    record->addContext(this);
}

// The copy gets a record of its own and is the first context listed there, so it does not receive
// signals sent through the original.
MediaTimeContext::MediaTimeContext(const MediaTimeContext& other)
    : Object(other), IMediaTimeContext(), record(adopt(new TimeContextRecord(*other.record))) {
    record->addContext(this);
}

// Without this the record, if something else still holds it, would keep a dangling pointer that
// signal would call.
MediaTimeContext::~MediaTimeContext() {
    record->removeContext(this);
}

tresult MediaTimeContext::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMediaTimeContext)
    return Object::queryInterface(iid, object);
}

MediaTimeContext* MediaTimeContext::fromInterface(IMediaTimeContext* context) {
    return nativeCast<MediaTimeContext>(context);
}

// Works on a copy of the list because receivers may add or remove contexts, which would invalidate
// the iteration. Contexts that join during the round are not told.
void MediaTimeContext::signal(const IMessage& message) {
    // A context that leaves the record while the message goes out is not told any more.
    const std::vector<MediaTimeContext*> contexts = record->contexts;
    // Keeps the record alive for the whole loop, even if a receiver makes this context let go of
    // it.
    AutoPtr<TimeContextRecord> held = record;
    // The search in the live list comes before the pointer is used, since a context missing there
    // may already be destroyed. The call is qualified with Object so that it reaches the base
    // class; an ordinary virtual call would enter this method again and recurse without end.
    for (MediaTimeContext* context : contexts)
        if (std::find(held->contexts.begin(), held->contexts.end(), context) != held->contexts.end())
            context->Object::signal(message);
}

// Stored in the record and not in the context, so contexts with the same record see the same
// journal.
void MediaTimeContext::setActionJournal(ActionJournal* journal) {
    record->journal = share(journal);
}

ActionJournal* MediaTimeContext::getActionJournal() const {
    return record->journal.get();
}

AutoPtr<IActionExecuter> MediaTimeContext::newActionExecuter() {
    if (!record->journal)
        return nullptr;
    // The class is looked up by key in the registry instead of being constructed directly. An
    // unregistered class, or an object that is not an ActionExecuter, ends in a null result.
    const MetaClass* executerClass = ClassRegistry::instance().findClass(ActionExecuter::metaClass.getKey());
    auto created = adopt(executerClass ? executerClass->createObject() : nullptr);
    auto* executer = dynamic_cast<ActionExecuter*>(created.get());
    if (!executer)
        return nullptr;
    // The executer reaches the journal through the record: it follows this context's data.
    executer->setJournalProvider(record.get());
    // Takes a reference for the caller, since created gives up its own on return.
    return share(executer->asActionExecuter());
}

//------------------------------------------------------------------------------------------
// Settings and offsets
//------------------------------------------------------------------------------------------

bool MediaTimeContext::setSampleRate(double rate, double nominalRate) {
    // Written as a negation so that NaN is refused along with zero and negative rates; convert
    // divides by this value.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return false;
    record->sampleRate = rate;
    // An unusable nominal rate does not fail the call: the real rate stands in for it.
    record->nominalSampleRate = nominalRate > 0.0 && std::isfinite(nominalRate) ? nominalRate : rate;
    return true;
}

void MediaTimeContext::setFrameType(FrameType type) {
    // Types outside 0 to kFrameTypeCount - 1 become type 0.
    record->frameType = type >= 0 && type < kFrameTypeCount ? type : 0;
}

// Both floating point offsets are checked before anything is stored, so a refused call leaves the
// three old values together.
bool MediaTimeContext::setOffsets(double newTimeOffset, double newFrameOffset, int32 newBarOffset) {
    if (!std::isfinite(newTimeOffset) || !std::isfinite(newFrameOffset))
        return false;
    record->timeOffset = newTimeOffset;
    record->frameOffset = newFrameOffset;
    record->barOffset = newBarOffset;
    return true;
}

// The offsets belong to the zone that starts at exactly 0.0 seconds. Times in later zones, times
// outside any zone and contexts without zones show none.
bool MediaTimeContext::isOffsetDisplayedAt(const MediaTime& at) const {
    if (record->zoneMap->countZones() == 0)
        return false;
    const TimeZone* zone = record->zoneMap->findZone(at.getSeconds());
    return zone && zone->start == 0.0;
}

// The frame offset is in seconds, not in frames; MediaTimeParam::getDisplayedOffset converts it to
// the frame format.
double MediaTimeContext::getDisplayedFrameOffset(const MediaTime& at) const {
    return isOffsetDisplayedAt(at) ? record->frameOffset : 0.0;
}

double MediaTimeContext::getDisplayedTimeOffset(const MediaTime& at) const {
    return isOffsetDisplayedAt(at) ? record->timeOffset : 0.0;
}

int32 MediaTimeContext::getDisplayedBarOffset(const MediaTime& at) const {
    // Testing for zero first spares the zone lookup in the common case of no offset.
    return record->barOffset != 0 && isOffsetDisplayedAt(at) ? record->barOffset : 0;
}

// Considers only the configuration and whether the offset differs from zero. Whether a given time
// lies in the right zone is decided by the getDisplayed methods, so a caller needs both answers.
bool MediaTimeContext::hasDisplayedOffset(TimeFormat format) const {
    switch (format) {
        case TimeFormats::kSeconds:
            return offsetDisplayed(format).getBool() && record->timeOffset != 0.0;
        case TimeFormats::kSamples:
            offsetDisplayed(format).getBool();  // read, never shown
            return false;
        case TimeFormats::kMusical:
            return offsetDisplayed(format).getBool() && record->barOffset != 0;
        case TimeFormats::kFrames:
            return offsetDisplayed(format).getBool() && record->frameOffset != 0.0;
        default:
            return false;
    }
}

//------------------------------------------------------------------------------------------
// Map queries
//------------------------------------------------------------------------------------------

bool MediaTimeContext::getTempoSegment(TempoSegmentInfo& out, int32 index) const {
    if (index < 0 || index >= record->tempoMap->countNodes())
        return false;
    const TempoNode& node = record->tempoMap->getNode(index);
    out.tempo = node.startTempo;
    out.start = node.start;
    out.startSeconds = node.startSeconds;
    // The first node counts as fixed whatever it says itself, as no earlier tempo leads up to it.
    out.fixed = index == 0 || node.hasFixedStart();
    return true;
}

TimeSignature MediaTimeContext::getTimeSignature(double quarters) const {
    const TimeSignatureMapSegment& segment = record->signatureMap->getSegmentAt(quarters);
    return {segment.numerator, segment.denominator};
}

// Lets a caller walk the segments from index 0 until false comes back; the outputs are untouched
// then. The start is in quarter notes.
bool MediaTimeContext::getTimeSignatureSegment(TimeSignature& out, double& start, int32 index) const {
    if (index < 0 || index >= record->signatureMap->countSegments())
        return false;
    const TimeSignatureMapSegment& segment = record->signatureMap->getSegment(index);
    out = {segment.numerator, segment.denominator};
    start = segment.start;
    return true;
}

bool MediaTimeContext::isTimeSignatureChange(double quarters) const {
    const TimeSignatureMapSegment& segment = record->signatureMap->getSegmentAt(quarters);
    // Judges the segment that holds the position, so the answer is the same throughout that
    // segment and not just at its first quarter. The segment at 0 and anchor segments do not count
    // as changes.
    return segment.start != 0.0 && !segment.anchor;
}

KeySignature MediaTimeContext::getKeySignature(double quarters) const {
    return record->keyMap->getKeySignatureAt(quarters).key;
}

bool MediaTimeContext::getKeySignatureSegment(KeySignature& out, double& start, int32 index) const {
    if (index < 0 || index >= record->keyMap->countEntries())
        return false;
    const KeySignatureMap::Entry& entry = record->keyMap->getEntry(index);
    out = entry.key;
    start = entry.start;
    return true;
}

// Takes seconds, unlike the signature and key queries, which take quarter notes. The output is
// written only when a zone is found.
bool MediaTimeContext::getTimeZone(double seconds, TimeZoneInfo& out) const {
    const TimeZone* zone = record->zoneMap->findZone(seconds);
    if (!zone)
        return false;
    zone->getInfo(out);
    return true;
}

AutoPtr<TimeZoneIterator> MediaTimeContext::newTimeZoneIterator() const {
    return adopt(new TimeZoneIterator(record->zoneMap.get()));
}

bool MediaTimeContext::getRangeAt(double position, RangeValues& out) const {
    return record->ranges->getRangeAt(position, out);
}

AutoPtr<RangeIterator> MediaTimeContext::newRangeIterator() const {
    return adopt(new RangeIterator(record->ranges.get()));
}

//------------------------------------------------------------------------------------------
// Conversions
//------------------------------------------------------------------------------------------

double MediaTimeContext::convert(double value, TimeFormat from, TimeFormat to) const {
    // Equal formats return the value untouched, free of rounding from a trip through seconds.
    // Otherwise the first switch goes to seconds and the second leaves them: 96000 samples at
    // 48000 per second are 2 seconds, or 50 frames at 25 per second. An unknown format gives 0.
    if (from == to)
        return value;
    double seconds = 0.0;
    switch (from) {
        case TimeFormats::kSeconds: seconds = value; break;
        case TimeFormats::kSamples: seconds = value / record->sampleRate; break;
        case TimeFormats::kMusical: seconds = quartersToSeconds(value); break;
        case TimeFormats::kFrames: seconds = value / getFrameRate(); break;
        default: return 0.0;
    }
    switch (to) {
        case TimeFormats::kSeconds: return seconds;
        case TimeFormats::kSamples: return seconds * record->sampleRate;
        case TimeFormats::kMusical: return secondsToQuarters(seconds);
        case TimeFormats::kFrames: return seconds * getFrameRate();
        default: return 0.0;
    }
}

void MediaTimeContext::getMusicalPosition(MusicalPosition& out, const MediaTime& time) const {
    const double quarters = time.getMusical();
    const TimeSignatureMapSegment& segment = record->signatureMap->getSegmentAt(quarters);
    // Ticks count from the start of the segment in force. For a negative distance the magnitude is
    // split and the sign kept apart. The sign is written only in that case, so the caller must
    // pass a position whose sign is already 1.
    double ticks = (quarters - segment.start) * kTicksPerQuarter;
    if (ticks < 0.0) {
        ticks = -ticks;
        out.sign = -1;
    }
    int64 bars = 0;
    // Rounding comes before the split because the split truncates: 239.9999999999 ticks would
    // otherwise land at the end of the beat before instead of on tick 240.
    splitTicks(out, bars, MusicNumbers::roundToEightDecimals(ticks), segment);
    // The segment's bar and the split count from 0, the result from 1: 2 bars into a segment that
    // starts at bar 4 is bar 7, plus any displayed offset. Adding in doubles avoids int32 overflow
    // in the sum.
    out.bar = truncateToInt32(double(bars) + double(segment.startBar) + double(getDisplayedBarOffset(time)) + 1.0);
    out.beat += 1;
    out.sixteenth += 1;
}

double MediaTimeContext::quartersFromPosition(const MusicalPosition& position) const {
    // MediaTime takes a non-const context; it is used here only to look things up.
    auto* self = const_cast<MediaTimeContext*>(this);
    const TimeSignatureMapSegment& byBar = record->signatureMap->getSegmentByBar(position.bar);
    // A first estimate in quarters, needed because the displayed bar offset depends on the zone,
    // and the zone can only be found from a time. It treats the displayed bar number as if it held
    // no offset.
    const double q0 = (double(position.bar) - byBar.startBar) * byBar.barLength + byBar.start;
    const double bar = double(position.bar) - getDisplayedBarOffset(MediaTime(self, TimeFormats::kMusical, q0)) - 1.0;
    const TimeSignatureMapSegment& segment = record->signatureMap->getSegmentByBar(truncateToInt32(bar));
    // The segment found by bar number yields a quarter position, and the lookup by quarters then
    // picks the segment to calculate with, the same kind of lookup that getMusicalPosition uses.
    const TimeSignatureMapSegment& inForce =
        record->signatureMap->getSegmentAt((bar - segment.startBar) * segment.barLength + segment.start);
    const double beatLength = 4.0 / inForce.denominator;
    // In 4/4 from bar 0 at quarter 0, position 3.2.3 with 50 hundredths gives 2 bars * 4 = 8, plus
    // 0.5 for two sixteenths, 0.125 for the hundredths and 1 for one beat: 9.625 quarters.
    return (inForce.numerator * beatLength * (bar - inForce.startBar) + inForce.start +
            (position.sixteenth - 1.0) * 0.25 + position.remainder * 0.0025 + (position.beat - 1.0) * beatLength) *
           position.sign;
}

void MediaTimeContext::fromMusicalPosition(MediaTime& out, const MusicalPosition& position) const {
    out.assign(MediaTime(const_cast<MediaTimeContext*>(this), TimeFormats::kMusical, quartersFromPosition(position)));
}

void MediaTimeContext::getMusicalLength(MusicalPosition& out, const MediaTime& length, const MediaTime& at) const {
    // The signature at the starting point measures the whole length, even where the length runs
    // across a signature change. Counts start from 0 and no bar offset applies: 5.5 quarters in
    // 4/4 are 660 ticks, or 1 bar, 1 beat, 2 sixteenths.
    const TimeSignatureMapSegment& segment = record->signatureMap->getSegmentAt(at.getMusical());
    double ticks = length.getMusical() * kTicksPerQuarter;
    if (ticks < 0.0) {
        ticks = -ticks;
        out.sign = -1;
    }
    int64 bars = 0;
    splitTicks(out, bars, MusicNumbers::roundToEightDecimals(ticks), segment);
    out.bar = truncateToInt32(double(bars));
}

void MediaTimeContext::fromMusicalLength(MediaTime& out, const MediaTime& at, const MusicalPosition& length) const {
    // Reverses getMusicalLength only when given the same starting point. In 4/4, 1 bar, 1 beat and
    // 2 sixteenths give 4 + 1 + 0.5 = 5.5 quarters.
    const TimeSignatureMapSegment& segment = record->signatureMap->getSegmentAt(at.getMusical());
    const double beatLength = 4.0 / segment.denominator;
    const double quarters = (length.beat * beatLength + double(length.bar) * segment.numerator * beatLength +
                             length.remainder * 0.0025 + length.sixteenth * 0.25) *
                            length.sign;
    out.assign(MediaTime(const_cast<MediaTimeContext*>(this), TimeFormats::kMusical, quarters));
}

namespace {

// std::fmod(x, length) for x >= 0 without its loop, for a bar's length that is a whole number
// of 64th notes (below 2^20 of them) and fewer than 2^32 bars: the whole bars come from a
// division, corrected by one where it rounded; their length is exact in those bounds and the
// difference too (it lies within a bar of x), so the remainder is fmod's to the bit.
double wholeBarsRemainder(double x, double length) {
    // The bar length in 64ths of a quarter note: a 7/8 bar is 3.5 quarters, so 224.
    const double sixtyFourths = length * 64.0;
    // Each bound is written as a negation so that a NaN also falls through to std::fmod.
    if (!(length > 0.0) || !(x >= 0.0) || !(x < 0x1p32 * length) || !(sixtyFourths < 0x1p20) ||
        sixtyFourths != std::floor(sixtyFourths))
        return std::fmod(x, length);
    // For 9.5 quarters in bars of 3 this gives 3 bars and a rest of 0.5. If the quotient was
    // rounded across a whole number, the rest comes out negative or at least a bar long, and the
    // branches below move one bar back or forward.
    double bars = std::floor(x / length);
    double rest = x - bars * length;
    if (rest < 0.0) {
        bars -= 1.0;
        rest = x - bars * length;
    } else if (rest >= length) {
        bars += 1.0;
        rest = x - bars * length;
    }
    return rest;
}

}  // namespace

double MediaTimeContext::getBarStart(double quarters) const {
    double barLength;
    return getBarStart(quarters, barLength);
}

double MediaTimeContext::getBarStart(double quarters, double& barLength) const {
    // The bar length handed back is that of the segment in force, in quarter notes.
    const TimeSignatureMapSegment& segment = record->signatureMap->getSegmentAt(quarters);
    barLength = 4.0 / segment.denominator * segment.numerator;
    double x = quarters - segment.start;
    double start = segment.start;
    // The remainder below needs a distance that is not negative. In 4/4 from 0, quarter -1 moves
    // one bar back: x becomes 3 and start -4, and the result is -4.
    if (x < 0.0) {
        // Whole bars back from the segment's start.
        const double bars = std::ceil(-x / barLength);
        x += bars * barLength;
        start -= bars * barLength;
    }
    // Segment start 8 in 4/4 and quarter 13.5 give x = 5.5 and a remainder of 1.5, so the bar
    // starts at 12.
    return start + x - wholeBarsRemainder(x, barLength);
}

void MediaTimeContext::getClockTime(ClockFields& out, const MediaTime& time) const {
    MusicNumbers::splitMilliseconds(out, time.getSeconds());
}

void MediaTimeContext::fromClockTime(MediaTime& out, const ClockFields& fields) const {
    // Fields are not limited to their usual range, so 90 minutes equal 1 hour 30. The factors are
    // doubles, which keeps large hour counts from overflowing. 1:02:03.250 gives 3723.25 seconds.
    const double seconds = ((fields.hours * 60.0 + fields.minutes) * 60.0 + fields.seconds) + fields.milliseconds * 0.001;
    out.assign(MediaTime(const_cast<MediaTimeContext*>(this), TimeFormats::kSeconds, seconds));
}

//------------------------------------------------------------------------------------------
// Script face
//------------------------------------------------------------------------------------------

bool MediaTimeContext::getProperty(Variant& value, const CString& name) {
    if (name == CString("sampleRate")) {
        value = record->sampleRate;
        return true;
    }
    if (name == CString("nominalSampleRate")) {
        value = record->nominalSampleRate;
        return true;
    }
    // The casts give both branches the common type Object*, which the conditional needs. An
    // unknown name ends as null and leaves the value untouched.
    Object* map = name == CString("timeSignatureMap") ? static_cast<Object*>(record->signatureMap.get())
                  : name == CString("tempoMap")       ? static_cast<Object*>(record->tempoMap.get())
                                                      : nullptr;
    if (!map)
        return false;
    // The assignment stores the interface pointer; share then makes the Variant a holder of its
    // own, so the map outlives a record that goes away first.
    value = map->asUnknown();
    value.share();
    return true;
}

bool MediaTimeContext::invokeMethod(Variant& result, const IMessage& message) {
    const CString& id = message.getID();
    // Read before the id is known, since the methods here each take one number. An unknown id
    // returns false without touching the result.
    const double argument = message.getArg(0).asDouble();
    if (id == CString("secondsToPpq")) {
        result = secondsToQuarters(argument);
    } else if (id == CString("ppqToSeconds")) {
        result = quartersToSeconds(argument);
    } else if (id == CString("getBarStart")) {
        result = getBarStart(argument);
    } else if (id == CString("getTimeSignature")) {
        const TimeSignatureMapSegment& segment = record->signatureMap->getSegmentAt(argument);
        // The box carries the segment's start as well as its signature. Its local reference ends
        // with this block, so the result must share it before then.
        auto box = adopt(new BoxedTimeSignature(segment.numerator, segment.denominator, segment.start));
        result = box->asUnknown();
        result.share();
    } else {
        return false;
    }
    return true;
}

}  // namespace Quorix
