// The time signature map: bars over the quarter-note axis. A sorted list of segments, each
// with its signature, bar length and the bars it covers. A segment that is not anchored
// starts on a bar line of the segment before it; an anchored one keeps its position.
//
// Queries read the current list; edits change a working list between beginEdit and endEdit,
// which puts it in place in one exchange.
//
// A signature has a numerator of 1 to 99 and a denominator that is a power of two dividing
// 480 (1 to 32), so that a beat is a whole number of the 120 sub-ticks of a quarter note.
// Other signatures are refused by setTimeSignature; a stored segment with one loads as 4/4.
#pragma once

#include "quorix/music/mediatime.h"
#include "quorix/object/object.h"

#include <vector>

namespace Quorix {

// One segment; a new one is 4/4 from its start, not anchored.
class TimeSignatureMapSegment : public Object {
public:
    DECLARE_CLASS(TimeSignatureMapSegment, Object)

    explicit TimeSignatureMapSegment(double start = 0.0) : start(start) {}
    TimeSignatureMapSegment(const TimeSignatureMapSegment& other) = default;
    TimeSignatureMapSegment& operator=(const TimeSignatureMapSegment& other) = default;

    double start = 0.0;      // quarters
    double end = 0.0;        // derived: the next segment's start; kMediaTimeEnd for the last
    double barLength = 4.0;  // derived: quarters per bar
    int32 endBar = 0;        // derived: the first bar after the segment
    int32 startBar = 0;      // derived: the segment's first bar (bars count from 0)
    int32 numerator = 4;
    int32 denominator = 4;
    bool anchor = false;

    // "start", "numerator", "denominator" and, when anchored, "anchor" = 1.
    using Object::save;
    bool save(const Storage& storage) const override;
    // Numbers that are not finite read as missing (0).
    bool load(const Storage& storage) override;
};

// Script box of a time signature with the start of its segment ("numerator" and "denominator"
// as properties).
class BoxedTimeSignature : public Object {
public:
    DECLARE_CLASS(BoxedTimeSignature, Object)

    BoxedTimeSignature() = default;
    BoxedTimeSignature(int32 numerator, int32 denominator, double start)
        : numerator(numerator), denominator(denominator), start(start) {}

    int32 numerator = 4;
    int32 denominator = 4;
    double start = 0.0;

    // Equal start and signature; other objects by identity.
    bool equals(const Object& other) const override;
    // By start only; other objects by address.
    int32 compare(const Object& other) const override;
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
};

class TimeSignatureMap : public Object {
public:
    DECLARE_CLASS(TimeSignatureMap, Object)

    static constexpr int32 kMaxNumerator = 99;
    // A signature that the map accepts (see the top of this file).
    static bool isValidSignature(int32 numerator, int32 denominator);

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
    // Index outside the list: the process-wide 4/4 segment at 0.
    const TimeSignatureMapSegment& getSegment(int32 index) const;

    // Edit protocol: beginEdit copies the current list into the working list; the edits below
    // change the working list; endEdit puts the working list in place unless cancelled (once:
    // a second endEdit without a beginEdit changes nothing).
    void beginEdit();
    void endEdit(bool cancel = false);

    // 4/4 from 0 alone.
    void reset();
    // A signature from the position on; a change inside a bar begins at that bar's start, and
    // later segments keep their bar numbers. Ignored for a negative (or not finite) position
    // and for a signature that is refused.
    void setTimeSignature(double position, int32 numerator, int32 denominator);
    // The changes one after another, as setTimeSignature would make them, computed together:
    // without anchors in the working list a change costs a logarithmic share of the segments,
    // so that a host's long list, in any order, takes no time that grows with its square.
    struct SignatureChange {
        double position;
        int32 numerator;
        int32 denominator;
    };
    // With a budget the changes stop once the segments computed for them reach it (one in
    // the tree counts as 8 in the list; a host's list in an order that would cost the square of
    // its length): answers how many were made.
    size_t setTimeSignatures(const std::vector<SignatureChange>& changes, int64 budget = INT64_MAX);
    // Moves the segments after the position by delta, up to the first anchored one.
    void shiftAfter(double position, double delta);
    // Inserts after every segment with the same start.
    void insertSegment(const TimeSignatureMapSegment& segment);
    // Sets the anchor of the working list's segment at index (false outside the list).
    bool setAnchor(int32 index, bool anchor);
    // Removes the working list's segments from index on (the first one stays).
    void removeFrom(int32 index);
    int32 countWorkingSegments() const { return int32(working.size()); }
    const TimeSignatureMapSegment& getWorkingSegment(int32 index) const { return working[size_t(index)]; }
    // Recomputes bar lengths, bar numbers and ends, and snaps every segment that is not
    // anchored to a bar line of the one before it; a segment left without a bar by the one
    // after it snapping onto its start is removed.
    void update();
    // Segments the edits have visited since the map was made: what its recomputations cost.
    int64 getVisitedSegments() const { return visitedSegments; }
    // A number that the current list's state has alone among the states of every map of the
    // process (a copy and each list put in place take a new one): a caller may keep what it
    // computed from the list while the number stays.
    uint64 getRevision() const { return revision.value; }

    // Storage: the current list as anonymous TimeSignatureMapSegment objects in the storage's
    // queue. Loading takes them in order (a segment with the start of the one before replaces
    // it); a segment whose start is not finite, negative or before the one before it is
    // dropped, one with a refused signature becomes 4/4; no segment gives 4/4 from 0.
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    std::vector<TimeSignatureMapSegment> current;
    std::vector<TimeSignatureMapSegment> working;
    int64 visitedSegments = 0;
    struct Revision {
        static uint64 next();
        Revision() = default;
        Revision(const Revision&) : value(next()) {}
        Revision& operator=(const Revision&) = delete;
        uint64 value = next();
    } revision;

    TimeSignatureMapSegment* findWorking(double position);
    void shiftAfter(double position, double delta, size_t first);
    void updateFrom(size_t first);
    void computeFrom(size_t first);
};

}  // namespace Quorix
