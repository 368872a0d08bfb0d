// The time signature map: bars over the quarter-note axis. A sorted list of segments, each
// with its signature, bar length and the bars it covers. A segment that is not anchored
// starts on a bar line of the segment before it; an anchored one keeps its position.
//
// Queries read the current list; edits change a working list between beginEdit and endEdit,
// which puts it in place in one exchange.
#pragma once

#include "quorix/music/tempomap.h"

namespace Quorix {

// One segment; a new one is 4/4 from its start, not anchored.
struct TimeSignatureMapSegment {
    double start = 0.0;      // quarters
    double end = 0.0;        // derived: the next segment's start; kMediaTimeEnd for the last
    double barLength = 4.0;  // derived: quarters per bar
    int32 endBar = 0;        // derived: the first bar after the segment
    int32 startBar = 0;      // derived: the segment's first bar (bars count from 0)
    int32 numerator = 4;
    int32 denominator = 4;
    bool anchor = false;
};

class TimeSignatureMap : public Object {
public:
    DECLARE_CLASS(TimeSignatureMap, Object)

    // 4/4 from 0.
    TimeSignatureMap();
    TimeSignatureMap(const TimeSignatureMap& other) = default;
    TimeSignatureMap& operator=(const TimeSignatureMap&) = delete;

    // The segment that holds the position: a negative position (or not a number) gives the
    // first, one at or beyond kMediaTimeEnd the last.
    const TimeSignatureMapSegment& getSegmentAt(double position) const;
    // The segment that holds the bar: a negative bar gives the first, one at or after the last
    // segment's first bar the last.
    const TimeSignatureMapSegment& getSegmentByBar(int32 bar) const;

    int32 countSegments() const { return int32(current.size()); }
    const TimeSignatureMapSegment& getSegment(int32 index) const { return current[size_t(index)]; }

    // Edit protocol: beginEdit copies the current list into the working list; the edits below
    // change the working list; endEdit puts the working list in place unless cancelled (once:
    // a second endEdit without a beginEdit changes nothing).
    void beginEdit();
    void endEdit(bool cancel = false);

    // 4/4 from 0 alone.
    void reset();
    // A signature from the position on; a change inside a bar begins at that bar's start, and
    // later segments keep their bar numbers. Ignored for a negative position and for a
    // numerator or denominator below 1.
    void setTimeSignature(double position, int32 numerator, int32 denominator);
    // Moves the segments after the position by delta, up to the first anchored one.
    void shiftAfter(double position, double delta);
    // Inserts after every segment with the same start.
    void insertSegment(const TimeSignatureMapSegment& segment);
    // Recomputes bar lengths, bar numbers and ends, and snaps every segment that is not
    // anchored to a bar line of the one before it.
    void update();

private:
    std::vector<TimeSignatureMapSegment> current;
    std::vector<TimeSignatureMapSegment> working;

    const TimeSignatureMapSegment* findWorking(double position) const;
};

}  // namespace Quorix
