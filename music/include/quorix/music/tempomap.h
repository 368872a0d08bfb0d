// The tempo map: quarter notes to seconds and back through a sorted list of tempo nodes, each
// constant or ramping linearly (in seconds per quarter note) up to the next node. Seconds
// accumulate from the first node, except where a node carries a fixed start in seconds.
//
// Queries read the current list; edits change a working list inside an edit scope, and the
// outermost scope's end puts it in place in one exchange.
#pragma once

#include "quorix/object/object.h"

#include <vector>

namespace Quorix {

// Marks the open end of the last node, in quarters and in seconds.
constexpr double kMediaTimeEnd = 1.7976931348623156e200;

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

class TempoMap : public Object {
public:
    DECLARE_CLASS(TempoMap, Object)

    // One node: 0.5 seconds per quarter (120 quarters per minute) from 0.
    TempoMap();
    // Copies the offset, the id counter and both lists; no edit is open in the copy.
    TempoMap(const TempoMap& other);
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

    // Edits of the working list; call them inside an edit scope.
    // The default node alone; the id counter starts again.
    void reset();
    // A constant tempo from the position on: the node starting exactly there changes, else a
    // node is inserted. A negative position, and a tempo that is not a positive finite
    // number, are ignored.
    void setTempo(double position, double secondsPerQuarter);
    // Inserts after every node with the same start.
    void insertNode(const TempoNode& node);
    // Removes the first node with the node's start; false when there is none.
    bool removeNode(const TempoNode& node);
    // Recomputes ends and seconds of the working list.
    void update();

private:
    double timeOffset = 0.0;
    std::vector<TempoNode> current;
    std::vector<TempoNode> working;
    uint32 nextId = 0;
    int32 editDepth = 0;

    static const TempoNode* findNode(const std::vector<TempoNode>& nodes, double value, bool inSeconds);
};

}  // namespace Quorix
