/*
 * Holds a timeline's time signatures as an ordered list of segments, each with a start, an end,
 * bar numbers and a bar length, and looks them up by position or by bar. Lookups and save read the
 * list current, while edits go to the list working: beginEdit copies current into it, and endEdit
 * swaps it in and takes a new revision. Only starts, signatures and anchors are given from
 * outside; computeFrom derives the rest from left to right. setTimeSignature recomputes by itself,
 * but after setAnchor or removeFrom the derived fields are stale until update runs.
 */
#include "quorix/music/timesignaturemap.h"

#include "musicnumbers.h"
#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Quorix {

DEFINE_CLASS(TimeSignatureMap, Object)
DEFINE_CLASS(TimeSignatureMapSegment, Object)
DEFINE_CLASS(BoxedTimeSignature, Object)

namespace {

// The end bar of the last segment, which reaches the end of time and so has no bar count of its
// own.
constexpr int32 kLastBar = 0x7FFFFFFF;

// Stands in where a lookup finds no segment, so that the getters can return a reference in every
// case. It is static because that reference outlives the call.
const TimeSignatureMapSegment& defaultSegment() {
    static const TimeSignatureMapSegment segment;
    return segment;
}

double startOf(const TimeSignatureMapSegment& segment) {
    return segment.start;
}
double endOf(const TimeSignatureMapSegment& segment) {
    return segment.end;
}

}  // namespace

//------------------------------------------------------------------------------------------
// TimeSignatureMapSegment, BoxedTimeSignature
//------------------------------------------------------------------------------------------

bool TimeSignatureMapSegment::save(const Storage& storage) const {
    // Only what cannot be derived is written. Ends, bar lengths and bar numbers are computed again
    // after loading, and the anchor is written only when set, since load takes 0 as its default.
    Attributes& a = *storage.getAttributes();
    a.setFloat("start", start);
    a.setInt("numerator", numerator);
    a.setInt("denominator", denominator);
    if (anchor)
        a.setInt("anchor", 1);
    return true;
}

bool TimeSignatureMapSegment::load(const Storage& storage) {
    const TimeValueReader reader(*storage.getAttributes());
    start = reader.getElementNumber("start", 0.0);
    // Zeros are not a valid signature: if a read leaves one in place, TimeSignatureMap::load
    // rejects the pair and keeps the signature its new segment was constructed with.
    numerator = denominator = 0;
    int64 anchored = 0;
    reader.getInteger("numerator", numerator);
    reader.getInteger("denominator", denominator);
    reader.getInteger("anchor", anchored);
    anchor = anchored != 0;
    return true;
}

bool BoxedTimeSignature::equals(const Object& other) const {
    if (const auto* box = dynamic_cast<const BoxedTimeSignature*>(&other))
        return start == box->start && numerator == box->numerator && denominator == box->denominator;
    return Object::equals(other);
}

// Orders by start alone, so two boxes at one start compare as 0 even when their signatures differ
// and equals is false.
int32 BoxedTimeSignature::compare(const Object& other) const {
    if (const auto* box = dynamic_cast<const BoxedTimeSignature*>(&other))
        return start < box->start ? -1 : start > box->start ? 1 : 0;
    return Object::compare(other);
}

bool BoxedTimeSignature::getProperty(Variant& value, const CString& name) {
    if (name == CString("numerator")) {
        value = numerator;
        return true;
    }
    if (name == CString("denominator")) {
        value = denominator;
        return true;
    }
    return Object::getProperty(value, name);
}

bool BoxedTimeSignature::setProperty(const CString& name, const Variant& value) {
    if (name == CString("numerator")) {
        numerator = value.asInt();
        return true;
    }
    if (name == CString("denominator")) {
        denominator = value.asInt();
        return true;
    }
    return Object::setProperty(name, value);
}

//------------------------------------------------------------------------------------------
// TimeSignatureMap
//------------------------------------------------------------------------------------------

bool TimeSignatureMap::isValidSignature(int32 numerator, int32 denominator) {
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. The
    // division of 480 then sets the upper end: 480 is 15 * 32, while 64 leaves 32, so the
    // denominators accepted are 1, 2, 4, 8, 16 and 32.
    const bool powerOfTwo = denominator > 0 && (denominator & (denominator - 1)) == 0;
    return numerator >= 1 && numerator <= kMaxNumerator && powerOfTwo && 480 % denominator == 0;
}

uint64 TimeSignatureMap::Revision::next() {
    // One counter serves all maps, so two maps do not share a revision, and the first one given is
    // 1. Relaxed order is enough because only the uniqueness of the number matters; no other data
    // is published through it.
    static std::atomic<uint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

TimeSignatureMap::TimeSignatureMap() {
    // computeFrom works on the list working only, so the open end of this first segment is set by
    // hand. working stays empty, which endEdit reads as no edit begun.
    current.push_back(defaultSegment());
    current.front().end = kMediaTimeEnd;
    current.front().endBar = kLastBar;
}

const TimeSignatureMapSegment& TimeSignatureMap::getSegment(int32 index) const {
    return index >= 0 && index < countSegments() ? current[size_t(index)] : defaultSegment();
}

const TimeSignatureMapSegment& TimeSignatureMap::getSegmentAt(double position) const {
    const TimeSignatureMapSegment* segment = MusicNumbers::findAtPosition(current, position, startOf, endOf);
    return segment ? *segment : defaultSegment();
}

const TimeSignatureMapSegment& TimeSignatureMap::getSegmentByBar(int32 bar) const {
    if (current.empty())
        return defaultSegment();
    // Bars before the first one belong to the first segment.
    if (bar < 0 || current.size() == 1)
        return current.front();
    // The last segment is settled here, its first bar included: when it starts at bar 4, bar 4 is
    // already its own. The search below then only sees bars before it.
    if (bar >= current.back().startBar)
        return current.back();
    return MusicNumbers::findInRanges(
        current, double(bar), [](const TimeSignatureMapSegment& s) { return double(s.startBar); },
        [](const TimeSignatureMapSegment& s) { return double(s.endBar); });
}

void TimeSignatureMap::beginEdit() {
    // A second begin without an end starts over from current and drops the edits made so far.
    working = current;
}

void TimeSignatureMap::endEdit(bool cancel) {
    if (cancel) {
        // A cancelled edit is gone: a later end without a begin must not put it in place.
        working.clear();
        return;
    }
    if (working.empty())
        return;
    // The swap puts the edited list in place without copying it, and the new revision tells it
    // apart from the old one.
    current.swap(working);
    revision.value = Revision::next();
    // An end without a new begin finds nothing to put in place.
    working.clear();
}

void TimeSignatureMap::reset() {
    working.clear();
    working.push_back(defaultSegment());
    update();
}

TimeSignatureMapSegment* TimeSignatureMap::findWorking(double position) {
    // The cast only takes away the const added by the search, as working itself can be changed
    // here. The pointer is null when nothing is found, and inserting into or erasing from working
    // makes it invalid.
    return const_cast<TimeSignatureMapSegment*>(MusicNumbers::findAtPosition(working, position, startOf, endOf));
}

void TimeSignatureMap::shiftAfter(double position, double delta) {
    shiftAfter(position, delta, 0);
}

// Moves the segments that start strictly after position. The ones before index first are known to
// lie earlier and are skipped only to save work.
void TimeSignatureMap::shiftAfter(double position, double delta, size_t first) {
    if (delta == 0.0)
        return;
    for (size_t i = first; i < working.size(); i++) {
        TimeSignatureMapSegment& segment = working[i];
        if (!(segment.start > position))
            continue;
        // An anchored segment keeps its place, and the ones behind it are placed relative to it,
        // so the move ends here for all of them.
        if (segment.anchor)
            break;
        segment.start += delta;
        // The last segment's end is the end of time and does not move.
        if (i + 1 < working.size())
            segment.end += delta;
    }
}

void TimeSignatureMap::insertSegment(const TimeSignatureMapSegment& segment) {
    // upper_bound puts the new segment behind any with the same start, and needs the list sorted
    // by start.
    const auto at = std::upper_bound(working.begin(), working.end(), segment.start,
                                     [](double start, const TimeSignatureMapSegment& s) { return start < s.start; });
    working.insert(at, segment);
}

bool TimeSignatureMap::setAnchor(int32 index, bool anchor) {
    if (index < 0 || index >= countWorkingSegments())
        return false;
    working[size_t(index)].anchor = anchor;
    return true;
}

void TimeSignatureMap::removeFrom(int32 index) {
    // The first segment cannot be removed, so the list keeps something to find at every position
    // from 0 on.
    if (index < 1)
        index = 1;
    if (index < countWorkingSegments())
        working.erase(working.begin() + index, working.end());
}

void TimeSignatureMap::setTimeSignature(double position, int32 numerator, int32 denominator) {
    // Written as negated comparisons so that a NaN position is refused too.
    if (!(position >= 0.0) || !(position < kMediaTimeEnd) || !isValidSignature(numerator, denominator))
        return;
    TimeSignatureMapSegment* found = findWorking(position);
    if (!found)
        return;
    // Segments before the one found do not change: the work starts there.
    const size_t index = size_t(found - working.data());
    const double newLength = 4.0 / denominator * numerator;
    if (found->start != position) {
        // Segments behind the change move by the difference in length of the bars left. With 4/4
        // from 0 to 16 and 3/4 set at 8, two bars remain: (16 - 8) / 4 * (3 - 4) = -2, so the next
        // segment goes to 14. This reads found, which the insertion below invalidates.
        const double shift = (found->end - position) / found->barLength * (newLength - found->barLength);
        TimeSignatureMapSegment segment(position);
        segment.barLength = newLength;
        segment.numerator = numerator;
        segment.denominator = denominator;
        shiftAfter(position, shift, index);
        insertSegment(segment);
    } else {
        found->numerator = numerator;
        found->denominator = denominator;
        found->barLength = newLength;
        // A change on the segment's own start keeps its number of bars: four bars going from 4/4
        // to 3/4 give 4 * 3 - 16 = -4. The difference of the bar numbers is taken in 64 bits so
        // that it cannot overflow.
        const double delta = double(int64(found->endBar) - found->startBar) * newLength - (found->end - found->start);
        found->end += delta;
        shiftAfter(found->start, delta, index);
    }
    updateFrom(index);
}

void TimeSignatureMap::update() {
    updateFrom(0);
}

void TimeSignatureMap::updateFrom(size_t first) {
    computeFrom(first);
    // A change snapped onto the start of the segment before it leaves that segment without a
    // bar: it goes, so that a map reads back as it was saved.
    bool dropped = false;
    // This pass covers the whole list and is counted as such; setTimeSignatures measures its
    // budget by this counter.
    visitedSegments += int64(working.size());
    for (size_t i = 0; i + 1 < working.size();) {
        // With 4/4 at 0 and a change at 3, floor(3 / 4) is 0 bars, so the change moves to 0 and
        // the first segment is empty. After an erase i stays, because the next segment now sits at
        // this index.
        if (working[i].end <= working[i].start && working[i + 1].start == working[i].start) {
            working.erase(working.begin() + ptrdiff_t(i));
            dropped = true;
        } else {
            i++;
        }
    }
    if (dropped)
        computeFrom(0);
}

// Each segment takes its first bar from the one before and may move the start of the next, so the
// order is from left to right and everything before first must already be computed.
void TimeSignatureMap::computeFrom(size_t first) {
    visitedSegments += int64(working.size() - std::min(first, working.size()));
    for (size_t i = first; i < working.size(); i++) {
        TimeSignatureMapSegment& segment = working[i];
        // Only accepted signatures reach the lists; this keeps bars of some length whatever
        // a caller put in.
        segment.barLength = isValidSignature(segment.numerator, segment.denominator)
                                ? 4.0 / segment.denominator * segment.numerator
                                : 4.0;
        if (i == 0) {
            segment.startBar = 0;
        } else if (segment.anchor) {
            // An anchored segment takes its bar number from its own start, eight to a quarter
            // note, whatever the bars before it add up to. The segment before is then made to end
            // there, so that no gap stays between the two.
            segment.startBar = truncateToInt32(std::floor(segment.start * 8.0));
            working[i - 1].end = segment.start;
            working[i - 1].endBar = segment.startBar;
        } else {
            segment.startBar = working[i - 1].endBar;
        }
        if (i + 1 == working.size()) {
            segment.end = kMediaTimeEnd;
            segment.endBar = kLastBar;
        } else {
            TimeSignatureMapSegment& next = working[i + 1];
            // Only whole bars count: in 4/4 from 0 with the next start at 10, floor(10 / 4) is 2,
            // the end is 8, and the next segment is pulled back to 8 unless it is anchored.
            const double bars = std::floor((next.start - segment.start) / segment.barLength);
            segment.endBar = truncateToInt32(double(segment.startBar) + bars);
            segment.end = segment.start + bars * segment.barLength;
            if (!next.anchor)
                next.start = segment.end;
        }
    }
}

bool TimeSignatureMap::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    // The queue takes over the copies made here. Their order is the order of the list, which load
    // relies on.
    for (const TimeSignatureMapSegment& segment : current)
        a.queueObject(CString(), new TimeSignatureMapSegment(segment), IAttributeList::kTakeOver);
    return true;
}

bool TimeSignatureMap::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    working.clear();
    while (auto stored = adopt(static_cast<TimeSignatureMapSegment*>(
               a.unqueueObject(CString(), &TimeSignatureMapSegment::metaClass)))) {
        TimeSignatureMapSegment segment(stored->start);
        // Entries outside the time range, and below those that start before the last one kept, are
        // skipped, so the list comes out sorted.
        if (!(segment.start >= 0.0) || !(segment.start < kMediaTimeEnd))
            continue;
        if (!working.empty() && segment.start < working.back().start)
            continue;
        if (isValidSignature(stored->numerator, stored->denominator)) {
            segment.numerator = stored->numerator;
            segment.denominator = stored->denominator;
        }
        segment.anchor = stored->anchor;
        // Of several entries with one start the last one wins.
        if (!working.empty() && working.back().start == segment.start)
            working.back() = segment;
        else
            working.push_back(segment);
    }
    if (working.empty())
        reset();
    else
        update();
    // The loaded list goes in place at once, without beginEdit and endEdit, and an edit that was
    // open is lost.
    current.swap(working);
    revision.value = Revision::next();
    working.clear();
    return true;
}

}  // namespace Quorix
