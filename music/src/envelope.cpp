/*
 * Stores envelope points, converts them to and from attributes and flat data records, and
 * translates a tempo envelope into a tempo map and back. A point's value is a plain number; the
 * tempo envelope reads 0 to 1 as 10 to 400 beats per minute. rebuildTempoMap walks the points once
 * from front to back and queues tempos, while refillFromTempoMap replaces the points by those of a
 * map. alignToTimeZones and rebuildTempoMap place zones on the quarter axis with the same scale,
 * so both must change together. Points belong to the list, which holds one reference to each.
 */
#include "quorix/music/envelope.h"

#include "eventrecords.h"

#include "quorix/music/mediatimecontext.h"
#include "quorix/music/tempomap.h"
#include "quorix/music/timevaluereader.h"
#include "quorix/music/timezones.h"
#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"

#include <cmath>

namespace Quorix {

DEFINE_CLASS(EnvelopePoint, TimeEvent)
DEFINE_CLASS(EnvelopeRamp, EnvelopePoint)
DEFINE_CLASS(EnvelopeBendPoint, EnvelopePoint)
DEFINE_CLASS(Envelope, TimeEventList)

namespace {

// Quarter notes per second at the fastest tempo (400 per minute): time zones in seconds lie on
// the quarter axis at seconds / 0.15, so that the ranges of successive zones never overlap.
constexpr double kZoneScale = 0.15;
// The largest finite double, as the end of a range that is open to the right: a test such as
// "start < end" holds for any smaller position.
constexpr double kWholeAxis = 1.7976931348623157e308;

// The result starts at 0.0, so that is what a caller gets when the reader leaves it untouched.
// EnvelopePoint::save relies on this when it omits a zero start.
double readNumber(const Attributes& a, const char* name) {
    double value = 0.0;
    TimeValueReader(a).getNumber(name, value);
    return value;
}

}  // namespace

//------------------------------------------------------------------------------------------
// Points
//------------------------------------------------------------------------------------------

int32 EnvelopePoint::getVertical() const {
    // The vertical is the value in ten-thousandths: 0.25 gives 2500. The limits are tested before
    // the cast because converting a double outside the int32 range is undefined; a value of
    // 300000.0 scales to 3e9 and gives INT32_MAX.
    const double scaled = std::round(value * 10000.0);  // half away from zero
    return scaled >= 2147483647.0 ? INT32_MAX : scaled <= -2147483648.0 ? INT32_MIN : int32(scaled);
}

bool EnvelopePoint::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    if (start != 0.0)
        a.setFloat("start", start);
    a.setFloat("value", value);
    return true;
}

bool EnvelopePoint::load(const Storage& storage) {
    const Attributes& a = *storage.getAttributes();
    start = readNumber(a, "start");
    if (start == 0.0)
        start = 0.0;  // a negative zero, which a save leaves out as any zero
    value = readNumber(a, "value");
    return true;
}

namespace {

// The header comes first, so a pointer to the record is also a pointer to its TimeEventData, and
// value fills the last 8 of the 32 bytes.
struct EnvelopePointRecord {
    TimeEventData header;
    double value;
};
// Records are copied as raw bytes and accepted by comparing their size field with sizeof, so a
// changed layout would alter which records are taken.
static_assert(sizeof(EnvelopePointRecord) == 32);

// Begins with the whole point record: the same bytes can be read as a header, as a point or as a
// ramp, 32 + 8 + 8 = 48 bytes.
struct EnvelopeRampRecord {
    EnvelopePointRecord point;
    double length;
    double endValue;
};
static_assert(sizeof(EnvelopeRampRecord) == 48);

}  // namespace

uint32 EnvelopePoint::getType() {
    return fourCC("EPnt");
}

uint32 EnvelopePoint::getDataSize() {
    return sizeof(EnvelopePointRecord);
}

// The base class fills the header, then this class adds its field by reading the record, changing
// value and writing it back. A record shorter than 32 bytes keeps only what the base wrote, and
// the call still succeeds.
bool EnvelopePoint::getData(TimeEventData* data) {
    if (!TimeEvent::getData(data))
        return false;
    EnvelopePointRecord record;
    if (EventRecords::read(data, record)) {
        record.value = value;
        EventRecords::write(data, record);
    }
    return true;
}

// A record too short for the value sets the header fields alone and leaves the old value in place.
bool EnvelopePoint::setData(const TimeEventData* data) {
    if (!TimeEvent::setData(data))
        return false;
    EnvelopePointRecord record;
    if (EventRecords::read(data, record))
        value = record.value;
    return true;
}

uint32 EnvelopeRamp::getType() {
    return fourCC("ERmp");
}

uint32 EnvelopeRamp::getDataSize() {
    return sizeof(EnvelopeRampRecord);
}

// Builds on the point's part: with a size of 48 both stages write, with a size of 32 only the
// value is stored and length and endValue are left out.
bool EnvelopeRamp::getData(TimeEventData* data) {
    if (!EnvelopePoint::getData(data))
        return false;
    EnvelopeRampRecord record;
    if (EventRecords::read(data, record)) {
        record.length = length;
        record.endValue = endValue;
        EventRecords::write(data, record);
    }
    return true;
}

// Mirrors getData: a point-sized record updates the value but keeps this ramp's length and end
// value.
bool EnvelopeRamp::setData(const TimeEventData* data) {
    if (!EnvelopePoint::setData(data))
        return false;
    EnvelopeRampRecord record;
    if (EventRecords::read(data, record)) {
        length = record.length;
        endValue = record.endValue;
    }
    return true;
}

bool EnvelopeRamp::save(const Storage& storage) const {
    EnvelopePoint::save(storage);
    Attributes& a = *storage.getAttributes();
    a.setFloat("length", length);
    a.setFloat("endValue", endValue);
    return true;
}

bool EnvelopeRamp::load(const Storage& storage) {
    EnvelopePoint::load(storage);
    const Attributes& a = *storage.getAttributes();
    length = readNumber(a, "length");
    endValue = readNumber(a, "endValue");
    return true;
}

bool EnvelopeBendPoint::save(const Storage& storage) const {
    EnvelopePoint::save(storage);
    Attributes& a = *storage.getAttributes();
    a.setInt("curveType", curveType);
    a.setFloat("bend", bend);
    return true;
}

// Unlike the fields of a ramp, these are not reset first: curveType changes only when the reader
// reports an integer.
bool EnvelopeBendPoint::load(const Storage& storage) {
    EnvelopePoint::load(storage);
    const TimeValueReader reader(*storage.getAttributes());
    int64 type = 0;
    if (reader.getInteger("curveType", type))
        curveType = uint32(type);
    reader.getNumber("bend", bend);
    return true;
}

//------------------------------------------------------------------------------------------
// Envelope
//------------------------------------------------------------------------------------------

EnvelopePoint* Envelope::addPoint(double position, double value) {
    // The reference from new passes to the list, so the returned pointer is borrowed and is valid
    // only while the list holds the point.
    auto* point = new EnvelopePoint(position, value);
    addEvent(point);
    return point;
}

// Refuses null and events of other classes before the base list sees them, since dynamic_cast
// yields null for both. The caller keeps its reference when the answer is false.
bool Envelope::addEvent(TimeEvent* event) {
    return dynamic_cast<EnvelopePoint*>(event) && TimeEventList::addEvent(event);
}

bool Envelope::loadHeader(const Storage& storage) {
    const TimeValueReader reader(*storage.getAttributes());
    int64 number = 0;
    if (reader.getInteger("stepcount", number))
        stepCount = uint32(number);
    // Cleared first because saveHeader writes only flags that are set: a missing attribute has to
    // mean "off".
    envelopeFlags = 0;
    if (reader.getInteger("bipolar", number) && number != 0)
        envelopeFlags |= kBipolar;
    if (reader.getInteger("autoreset", number) && number != 0)
        envelopeFlags |= kAutoReset;
    return true;
}

bool Envelope::saveHeader(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    if (stepCount != 0)
        a.setInt("stepcount", stepCount);
    if (envelopeFlags & kBipolar)
        a.setInt("bipolar", 1);
    if (envelopeFlags & kAutoReset)
        a.setInt("autoreset", 1);
    return true;
}

// EnvelopeBendPoint::save writes "bend" even when it is zero, so the presence of the attribute,
// not its value, tells the class. Without a set the result is a plain point.
TimeEvent* Envelope::createEvent(Attributes* set) const {
    if (set && set->containsAttribute("bend"))
        return new EnvelopeBendPoint;
    return new EnvelopePoint;
}

//------------------------------------------------------------------------------------------
// TempoEnvelope
//------------------------------------------------------------------------------------------

void TempoEnvelope::notify(ISubject*, const IMessage& message) {
    // Other messages stop here; observers of the envelope hear only that a transaction has ended,
    // through a new message.
    if (message.getID() == CString("TransactionDone"))
        signal(Message(CString("TransactionDone")));
}

// Linear: 0 gives 10, 0.25 gives 107.5 and 1 gives 400. NaN is tested first because it would pass
// both limits. The result is never 0, so callers can divide 60 by it.
double TempoEnvelope::valueToBeatsPerMinute(double value) {
    const double bpm = value * 390.0 + 10.0;
    return std::isnan(bpm) ? 10.0 : bpm < 10.0 ? 10.0 : bpm > 400.0 ? 400.0 : bpm;
}

// The inverse of the line above, (60 / secondsPerQuarter - 10) / 390: 0.5 is 120 beats per minute
// and gives about 0.282. Zero would divide by zero and gets the value of tempo 0 instead. Nothing
// is clamped here: 0.1 is 600 beats per minute and gives about 1.513, which valueToBeatsPerMinute
// later limits to 400.
double TempoEnvelope::secondsPerQuarterToValue(double secondsPerQuarter) {
    if (secondsPerQuarter == 0.0)
        return -0.02564102564102564;
    return 0.15384615384615385 / secondsPerQuarter - 0.02564102564102564;
}

void TempoEnvelope::alignToTimeZones(const MediaTimeContext* context) {
    // Without a zone there is nothing to align to, and the getZone(0) below needs at least one.
    if (!context || context->getTimeZoneMap().countZones() == 0)
        return;
    const TimeZoneMap& zones = context->getTimeZoneMap();
    auto zoneRange = [&](int32 index, double& zs, double& ze) {
        const TimeZone& zone = zones.getZone(index);
        zs = zone.start / kZoneScale;
        ze = zone.end / kZoneScale;
    };
    // Takes the point out of the list and releases it; answers the point after it.
    auto drop = [&](EnvelopePoint* point) {
        // Fetched before the removal, because a point outside the list no longer leads to its
        // neighbour.
        EnvelopePoint* after = nextPoint(point);
        remove(point);
        point->release();  // the list's reference
        return after;
    };
    auto isZoneStart = [](const EnvelopePoint* point) { return point->isFlag(EnvelopePoint::kTimeZoneStart); };

    int32 zone = 0;
    double zs = 0.0;
    double ze = 0.0;
    zoneRange(zone, zs, ze);
    EnvelopePoint* p = firstPoint();
    // Points up to one quarter before zero are kept, earlier ones go.
    while (p && p->getStartTime() < -1.0)
        p = drop(p);
    bool haveStart = p && isZoneStart(p) && p->getStartTime() == zs;
    while (p) {
        for (; p && p->getStartTime() < ze; p = nextPoint(p))
            if (isZoneStart(p)) {
                if (haveStart)
                    p->setFlag(EnvelopePoint::kTimeZoneStart, false);
                haveStart = true;
            }
        if (!p)
            break;
        // p is the first point at or after the zone's end: a zone without a point of its own
        // gets one at its start.
        const auto* previous = dynamic_cast<const EnvelopePoint*>(p->getPrevious());
        // Zones of 0 to 6 and 9 to 12 seconds lie at 0 to 40 and 60 to 80 quarters. With a single
        // point at 70, the first zone is empty and gets a point at 0 with that point's value; the
        // second has its own and gets none. If the points run out before a zone's end, the loop
        // finishes without adding any.
        if (!previous || previous->getStartTime() < zs) {
            auto* start = new EnvelopePoint(zs, p->value);
            start->setFlag(EnvelopePoint::kTimeZoneStart, zs > 0.0);
            addEvent(start);
        }
        if (++zone >= zones.countZones()) {
            // No zone is left, so whatever lies at or after the end of the last one is removed.
            while (p)
                p = drop(p);
            break;
        }
        zoneRange(zone, zs, ze);
        // Clears the gap between two zones: with the zones above, a point at 50 is dropped.
        while (p && p->getStartTime() < zs)
            p = drop(p);
        haveStart = p && isZoneStart(p) && p->getStartTime() == zs;
    }
}

void TempoEnvelope::refillFromTempoMap(const TempoMap& map) {
    // Emptied first, so the points afterwards describe the map alone.
    removeAll();
    for (int32 i = 0; i < map.countNodes(); i++) {
        const TempoNode& node = map.getNode(i);
        addPoint(node.start, secondsPerQuarterToValue(node.startTempo));
        // An inner node gives a point at each end, which keeps a jump between one node's end tempo
        // and the next one's start tempo. The last node gives its start only.
        if (i + 1 < map.countNodes())
            addPoint(node.end, secondsPerQuarterToValue(node.endTempo));
    }
}

void TempoEnvelope::rebuildTempoMap(TempoMap& map, const MediaTimeContext* context, std::vector<TempoSetting>* changes) const {
    // While suspended, neither the map nor the list of changes is touched.
    if (suspended)
        return;
    // The tempos go into the map in batches (as one setTempo after another would set them),
    // each batch before a fixed node is inserted and at the end.
    std::vector<TempoMap::TempoChange> pending;
    // Each queued tempo is also reported in changes. Fixed zone starts are inserted directly and
    // do not appear there.
    auto setTempo = [&](double position, double secondsPerQuarter) {
        pending.push_back({position, secondsPerQuarter});
        if (changes)
            changes->push_back({position, secondsPerQuarter});
    };
    auto flush = [&] {
        if (!pending.empty())
            map.setTempos(std::move(pending));
        // A moved-from vector has no guaranteed content; clearing it makes it usable for the next
        // batch.
        pending.clear();
    };

    // The ranges: the zones on the quarter axis, or the whole axis.
    struct Range {
        // start and end are in quarters, startSeconds is the unscaled zone start, which the fixed
        // node needs.
        double start, end, startSeconds;
    };
    std::vector<Range> ranges;
    if (context && !context->getTimeZoneMap().isDisabled()) {
        const TimeZoneMap& zones = context->getTimeZoneMap();
        for (int32 i = 0; i < zones.countZones(); i++) {
            const TimeZone& zone = zones.getZone(i);
            ranges.push_back({zone.start / kZoneScale, zone.end / kZoneScale, zone.start});
        }
    }
    if (ranges.empty())
        ranges.push_back({0.0, kWholeAxis, 0.0});

    {
        TempoMap::EditScope edit(map);
        map.reset();
        const EnvelopePoint* p = firstPoint();
        // An envelope without points leaves the map as reset() made it.
        if (!p)
            return;
        for (const Range& range : ranges) {
            const double rs = range.start;
            const double re = range.end;
            if (rs == 0.0) {
                // The first point's tempo also covers the stretch from zero up to that point.
                if (p->getStartTime() > 0.0)
                    setTempo(0.0, valueToSecondsPerQuarter(p->value));
            } else {
                // A later zone begins with a constant node that ties its quarter position to its
                // time in seconds. p is the point at which the previous range stopped, so its
                // tempo applies from the zone's start.
                const double tempo = valueToSecondsPerQuarter(p->value);
                TempoNode fixed;
                fixed.curveType = TempoNode::kConstant;
                fixed.startTempo = fixed.endTempo = tempo;
                fixed.startSeconds = range.startSeconds;
                fixed.start = rs;
                fixed.id = -2;  // a fixed start
                flush();
                map.insertNode(fixed);
            }
            flush();
            map.update();
            while (const EnvelopePoint* q = nextPoint(p)) {
                if (!(p->getStartTime() < re))
                    break;
                const double from = p->getStartTime();
                const double to = q->getStartTime();
                // One tempo is enough when the next point lies outside the range, has the same
                // value, or when p lies before the range. Otherwise the stretch is a ramp and is
                // cut into steps.
                if (!(to < re) || q->value == p->value || from < rs) {
                    // Positions before zero never enter the map.
                    if (from >= 0.0)
                        setTempo(from, valueToSecondsPerQuarter(p->value));
                } else if (to - from > 0.0) {
                    const double d = to - from;
                    const double b0 = valueToBeatsPerMinute(p->value);
                    const double b1 = valueToBeatsPerMinute(q->value);
                    std::unique_ptr<BendCurve> shape;
                    // The left point shapes the stretch that follows it. Without a shape the curve
                    // below falls back to a straight line.
                    if (const auto* bent = dynamic_cast<const EnvelopeBendPoint*>(p); bent && bent->curveType != 0)
                        shape = createBendCurve(bent->curveType, bent->bend);
                    auto curve = [&](double x) {
                        const double t = (x - from) / d;
                        return shape ? b0 + (b1 - b0) * shape->getValue(t) : b0 + (b1 - b0) * t;
                    };
                    setTempo(from, 60.0 / b0);
                    // A step is a quarter of a second, expressed in quarters at the current tempo.
                    // From 120 to 240 beats per minute over 4 quarters, the first step is 0.5, so
                    // x starts at 0.25 and takes the tempo at 0.5, which is 135. The next step is
                    // 0.5625 and x becomes 0.8125.
                    double step = 0.25 / (60.0 / b0);
                    double x = from + step / 2.0;
                    while (x < to) {
                        // Sampled half a step ahead, but not past the next point, so that t stays
                        // within 1.
                        const double value = curve(std::min(x + step / 2.0, to));
                        const double secondsPerQuarter = 60.0 / value;
                        setTempo(x, secondsPerQuarter);
                        step = 0.25 / secondsPerQuarter;
                        x += step;
                    }
                }
                // p moves on even when q lies beyond the range: it is then the point from which
                // the next range starts.
                p = q;
                if (!(to < re))
                    break;
            }
        }
        // The loop sets a tempo only for a point that has a successor, so the point it stopped at
        // is added here.
        if (p->getStartTime() < kMediaTimeEnd)
            setTempo(p->getStartTime(), valueToSecondsPerQuarter(p->value));
        flush();
    }

    // Equal neighbouring nodes go, fixed zone starts excepted.
    std::vector<TempoNode> doubles;
    // Nodes are copied first and removed later, since a removal during the walk would shift the
    // indexes. Each node is compared with its direct neighbour, so of three equal nodes the last
    // two go.
    for (int32 i = map.countNodes() - 1; i >= 1; i--) {
        const TempoNode& node = map.getNode(i);
        if (!node.hasFixedStart() && node.startTempo == map.getNode(i - 1).startTempo)
            doubles.push_back(node);
    }
    if (!doubles.empty()) {
        TempoMap::EditScope edit(map);
        for (const TempoNode& node : doubles)
            map.removeNode(node);
        map.update();
    }
}

}  // namespace Quorix
