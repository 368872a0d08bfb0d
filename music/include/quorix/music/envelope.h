// Envelopes: time event lists of points that hold a normalised value at a position; between
// two points the value runs straight or, from a bend point, along a bend curve. The tempo
// envelope holds tempos (10 to 400 quarter notes per minute) on the quarter-note axis and
// rebuilds a tempo map from its points: ramps and curves become runs of short constant nodes,
// time zones nodes with fixed starts.
#pragma once

#include "quorix/music/bendcurves.h"
#include "quorix/music/timeevent.h"

#include <vector>

namespace Quorix {

class Attributes;
class MediaTimeContext;
class TempoMap;

class EnvelopePoint : public TimeEvent {
public:
    DECLARE_CLASS(EnvelopePoint, TimeEvent)
    // Bit of the flags: a point made at the start of a time zone.
    static constexpr uint32 kTimeZoneStart = 0x4;

    EnvelopePoint() = default;
    EnvelopePoint(double position, double value) : value(value) { start = position; }
    EnvelopePoint(const EnvelopePoint& other) = default;

    double value = 0.0;

    // The value × 10000, rounded half away from zero.
    int32 getVertical() const override;
    void setVertical(int32 vertical) override { value = vertical * 0.0001; }

    // "start" (when not 0) and "value"; both read as 0 when missing.
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    // 'EPnt' records (bend points too): the value.
    uint32 getType() override;
    bool getData(TimeEventData* data) override;
    bool setData(const TimeEventData* data) override;
    uint32 getDataSize() override;
};

class EnvelopeRamp : public EnvelopePoint {
public:
    DECLARE_CLASS(EnvelopeRamp, EnvelopePoint)

    EnvelopeRamp() = default;
    EnvelopeRamp(const EnvelopeRamp& other) = default;

    double length = 0.0;
    double endValue = 0.0;

    // 'ERmp' records: the value, the length and the end value.
    uint32 getType() override;
    bool getData(TimeEventData* data) override;
    bool setData(const TimeEventData* data) override;
    uint32 getDataSize() override;

    bool hasLength() const override { return true; }
    double getEndTime() const override { return start + length; }
    void setEndTime(double end) override { length = end - start; }

    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
};

class EnvelopeBendPoint : public EnvelopePoint {
public:
    DECLARE_CLASS(EnvelopeBendPoint, EnvelopePoint)

    EnvelopeBendPoint() = default;
    EnvelopeBendPoint(const EnvelopeBendPoint& other) = default;

    uint32 curveType = BendCurveType::kLinear;
    double bend = 0.0;

    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
};

class Envelope : public TimeEventList {
public:
    DECLARE_CLASS(Envelope, TimeEventList)
    enum Flags : uint32 { kBipolar = 1 << 0, kAutoReset = 1 << 1 };

    Envelope() = default;
    Envelope(const Envelope& other) : TimeEventList(other), stepCount(other.stepCount), envelopeFlags(other.envelopeFlags) {}

    uint32 stepCount = 0;
    uint32 envelopeFlags = 0;

    // A new point, added in start order (after points at the same position); not owned by the
    // caller.
    EnvelopePoint* addPoint(double position, double value);
    EnvelopePoint* firstPoint() const { return dynamic_cast<EnvelopePoint*>(getFirstEvent()); }
    static EnvelopePoint* nextPoint(const EnvelopePoint* point) {
        return dynamic_cast<EnvelopePoint*>(point->getNext());
    }

    // Only points join an envelope.
    bool addEvent(TimeEvent* event) override;
    // The list's own attributes: "stepcount", "bipolar", "autoreset" (only those set).
    bool loadHeader(const Storage& storage) override;
    bool saveHeader(const Storage& storage) const override;
    // The point for one stored attribute set: a bend point when it holds "bend".
    TimeEvent* createEvent(Attributes* set) const override;
};

// An envelope of tempos: a point's value v stands for v × 390 + 10 quarter notes per minute,
// bounded to 10 .. 400.
class TempoEnvelope : public Envelope {
public:
    TempoEnvelope() = default;
    TempoEnvelope(const TempoEnvelope& other) = default;
    Object* clone() const override { return new TempoEnvelope(*this); }
    // "TransactionDone" is passed on to the envelope's own observers; nothing else.
    void notify(ISubject* subject, const IMessage& message) override;

    static double valueToBeatsPerMinute(double value);
    static double valueToSecondsPerQuarter(double value) { return 60.0 / valueToBeatsPerMinute(value); }
    static double secondsPerQuarterToValue(double secondsPerQuarter);

    // While set, rebuilding does nothing.
    bool suspended = false;
    double minimumTempo = 10.0;
    double maximumTempo = 400.0;

    // The map's nodes from the points: one edit of the map. The context's time zones (unless
    // there are none or its zone map is disabled) each become a range of their own on the
    // quarter axis (seconds / 0.15) that starts with a fixed node. Every tempo the rebuild sets
    // is appended to changes, when given, in the order it is set.
    struct TempoSetting {
        double position;
        double secondsPerQuarter;
    };
    void rebuildTempoMap(TempoMap& map, const MediaTimeContext* context, std::vector<TempoSetting>* changes = nullptr) const;
    // Fits the points to the context's time zones (on the quarter axis): points far before
    // the time line (below -1) and those between and after the zones go; a zone without a
    // point of its own gets one at its start (flagged as a zone start, unless the zone starts
    // at 0) with the value of the point after it; of the zone-start flags inside a zone only
    // the first stays. Nothing without a context or a zone.
    void alignToTimeZones(const MediaTimeContext* context);
    // Refills the points from the map's nodes: each node's start tempo at its start and, but
    // for the last, its end tempo at its end.
    void refillFromTempoMap(const TempoMap& map);
};

}  // namespace Quorix
