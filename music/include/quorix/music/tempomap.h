// The tempo map: quarter notes to seconds and back through a sorted list of tempo nodes, each
// constant or ramping linearly (in seconds per quarter note) up to the next node. Seconds
// accumulate from the first node, except where a node carries a fixed start in seconds.
//
// Queries read the current list; edits change a working list inside an edit scope, and the
// outermost scope's end puts it in place in one exchange.
//
// Tempos that enter from outside (setTempo, a stored map, a host's time context) are kept to
// 10 .. 400 quarter notes per minute; a tempo that is not a positive finite number, and a
// position that is not finite, negative or at the end marker, is dropped.
#pragma once

#include "quorix/music/mediatime.h"
#include "quorix/object/object.h"

#include <vector>

namespace Quorix {

class MediaTimeContext;
class TempoEnvelope;

struct TempoNode {
    enum CurveType : uint32 { kConstant = 0, kRamp = 1 };

    uint32 curveType = kConstant;
    double startTempo = 0.0;   // seconds per quarter at start
    double endTempo = 0.0;     // seconds per quarter at end (= startTempo when constant)
    double startSeconds = 0.0; // derived, or fixed when id < -1
    double endSeconds = 0.0;   // derived
    double start = 0.0;        // quarters
    double end = 0.0;          // the next node's start; kMediaTimeEnd for the last node
    int32 id = -1;             // creation number; below -1: startSeconds is fixed

    bool hasFixedStart() const { return id < -1; }
};

// The stored form of one node ("TempoSegmentData", stored as "TempoMapSegment").
class TempoSegmentData : public Object {
public:
    DECLARE_CLASS(TempoSegmentData, Object)

    TempoSegmentData() = default;
    explicit TempoSegmentData(const TempoNode& node);

    uint32 curveType = TempoNode::kConstant;
    double startTempo = 0.0;
    double endTempo = 0.0;
    double start = 0.0;
    double end = 0.0;
    double startSeconds = 0.0;
    int32 id = -1;  // -2 after loading a non-zero "startSeconds"

    // Other segments by start; any other object by address.
    int32 compare(const Object& other) const override;
    // "curveType", "start", "end" (when it differs from the start), "startSeconds" (fixed
    // starts only), and "tempo" or "startTempo" / "endTempo".
    using Object::save;
    bool save(const Storage& storage) const override;
    // Numbers that are not finite read as missing (0).
    bool load(const Storage& storage) override;
};

class TempoMap : public Object {
public:
    DECLARE_CLASS(TempoMap, Object)

    // The limits of a tempo from outside, in seconds per quarter note (400 and 10 per minute).
    static constexpr double kFastestTempo = 60.0 / 400.0;
    static constexpr double kSlowestTempo = 60.0 / 10.0;
    // A tempo from outside within those limits; false for one that is not a positive finite
    // number.
    static bool limitTempo(double& secondsPerQuarter);
    // A position from outside: finite, not negative and before kMediaTimeEnd.
    static bool isValidPosition(double quarters);

    // One node: 0.5 seconds per quarter (120 quarters per minute) from 0. With the configuration
    // "Media.Tempo" "envelopeEnabled" on, the map gets a tempo envelope (one point of 120 per
    // minute at 0) that its nodes are rebuilt from.
    TempoMap();
    // Copies the offset, the id counter, both lists and the envelope; no edit is open in the copy.
    TempoMap(const TempoMap& other);
    ~TempoMap() override;

    // The tempo envelope, or null when the map was made without one.
    TempoEnvelope* getEnvelope() const { return envelope.get(); }
    // The nodes from the envelope (nothing without one), with the context's time zones; the
    // envelope's points are fitted to the zones first.
    void alignEnvelopeToTimeZones(const MediaTimeContext* context);
    void rebuildFromEnvelope(const MediaTimeContext* context);
    TempoMap& operator=(const TempoMap&) = delete;

    // The node whose [start, end) holds the position; a negative position (or not a number)
    // gives the first node, one at or beyond kMediaTimeEnd the last. Null only when empty.
    const TempoNode* getNodeAt(double position) const;
    double quartersToSeconds(double quarters) const;
    double secondsToQuarters(double seconds) const;
    // Seconds per quarter at the position.
    double getTempoAt(double position) const;

    int32 countNodes() const { return int32(current.size()); }
    const TempoNode& getNode(int32 index) const { return current[size_t(index)]; }

    // Seconds added to every quarters-to-seconds result and taken off before the way back.
    double getTimeOffset() const { return timeOffset; }
    void setTimeOffset(double offset) { timeOffset = offset; }

    // Edit scope: nested scopes only count; when the outermost ends without being cancelled,
    // the working list is recomputed and replaces the current one.
    void beginEdit();
    void endEdit(bool cancel = false);
    bool isEditing() const { return editDepth > 0; }

    class EditScope {
    public:
        explicit EditScope(TempoMap& map) : map(map) { map.beginEdit(); }
        ~EditScope() { map.endEdit(cancelled); }
        EditScope(const EditScope&) = delete;
        EditScope& operator=(const EditScope&) = delete;
        void cancel() { cancelled = true; }

    private:
        TempoMap& map;
        bool cancelled = false;
    };

    // Edits of the working list; call them inside an edit scope. Lookups of edits read the
    // working list.
    // The default node alone; the id counter starts again.
    void reset();
    // A constant tempo from the position on: the node starting exactly there changes, else a
    // node is inserted. Refused positions and tempos are ignored (see the top of this file).
    void setTempo(double position, double secondsPerQuarter);
    // Inserts after every node with the same start.
    void insertNode(const TempoNode& node);
    // Removes the first node with the node's start; false when there is none.
    bool removeNode(const TempoNode& node);
    // Recomputes ends and seconds of the working list.
    void update();
    // Constant tempos for many positions at once, as setTempo one after another would set
    // them (the last tempo for a position wins), in one pass. Refused entries are dropped.
    struct TempoChange {
        double position;
        double secondsPerQuarter;
    };
    void setTempos(std::vector<TempoChange> changes);

    // Storage: every node of the current list as an anonymous TempoSegmentData in the
    // storage's queue; loading merges the stored nodes into the map's nodes in one edit. A map
    // with an envelope stores its points under "envelope" and loads from them when there are
    // any; else its envelope is refilled from the loaded nodes.
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    double timeOffset = 0.0;
    std::vector<TempoNode> current;
    std::vector<TempoNode> working;
    // The starts of the current list's nodes in quarters and in seconds, side by side in memory
    // for the lookups of the queries.
    std::vector<double> currentStarts;
    std::vector<double> currentStartSeconds;
    uint32 nextId = 0;
    int32 editDepth = 0;
    AutoPtr<TempoEnvelope> envelope;

    static const TempoNode* findNode(const std::vector<TempoNode>& nodes, double value, bool inSeconds);
    const TempoNode* findCurrent(double value, bool inSeconds) const;
    void makeCurrent();
    TempoNode* findWorking(double position);
    int32 takeId();
    void loadSegment(const TempoSegmentData& segment);
};

}  // namespace Quorix
