// Many time signature changes at once (a host's list): the same maps as one setTimeSignature
// after another, without recomputing the segments after each change.
//
// Without anchors every segment but the last starts where the one before it ends, so a list
// is its signatures and the whole bars of each. Positions are multiples of an eighth of a
// quarter note, and below kExactLimit every sum and difference of them is exact, whatever the
// order of the additions: a balanced tree of the segments with the sums of their lengths
// finds the segment at a position and its start, exactly as the list's own walk computes it.
//
// A change on a bar line moves the segments after it by whole bars of theirs: they keep their
// bars, and nothing after it is touched. A change inside a bar moves them by `shift`, a part
// of a bar, and setTimeSignature counts each one's bars again from its shifted next start:
// floor((S' + shift - s) / length), S' the next start before the change and s the start the
// segments before it give. Only the segments whose count can change are computed, each
// exactly as setTimeSignature computes it (see countLaterBars), and found in the tree by the
// shortest bar of each subtree. A change that needs more than kMaxComputed of them, or a
// number that leaves this ground (beyond the limits, or bar numbers that could saturate),
// ends the shortcut: the tree is written back and the rest goes through setTimeSignature.
#include "quorix/music/timesignaturemap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Quorix {

namespace {

constexpr double kExactLimit = 1099511627776.0;  // 2^40 quarter notes
constexpr double kBarLimit = 1073741824.0;        // 2^30 bars: no bar number saturates
// Twice the rounding of a position below 2^41 (half its unit in the last place, 2^-12).
constexpr double kRoundingSlack = 1.0 / 2048.0;
// A quotient below 1 - 2^-21 of whole bars plus a remainder stays below the next whole
// number when rounded (bar counts below 2^30).
constexpr double kQuotientMargin = 1.0 - 1.0 / 2097152.0;
constexpr int32 kMaxComputed = 64;
constexpr int64 kTreeWork = 8;

bool isEighths(double value) {
    const double eighths = value * 8.0;
    return std::floor(eighths) == eighths;
}

// The segments in order in a treap: each node a segment with its whole bars (none for the
// last, which reaches the end), and for each subtree the sums of lengths and bars.
class SignatureSegmentTree {
public:
    // False when the list is not one this tree can hold exactly.
    bool build(const std::vector<TimeSignatureMapSegment>& segments) {
        if (segments.empty() || segments.front().start != 0.0)
            return false;
        for (size_t i = 0; i < segments.size(); i++) {
            const TimeSignatureMapSegment& segment = segments[i];
            if (segment.anchor || !TimeSignatureMap::isValidSignature(segment.numerator, segment.denominator))
                return false;
            double bars = 0.0;
            if (i + 1 < segments.size()) {
                const double next = segments[i + 1].start;
                bars = std::floor((next - segment.start) / segment.barLength);
                if (!(next < kExactLimit) || !(bars >= 1.0) || segment.start + bars * segment.barLength != next)
                    return false;
            }
            root = merge(root, makeNode(segment.numerator, segment.denominator, bars));
        }
        return root >= 0 && nodes[size_t(root)].barSum < kBarLimit;
    }

    // One change as setTimeSignature makes it; false (nothing changed) when it leaves the
    // exact ground.
    bool apply(double position, int32 numerator, int32 denominator) {
        work++;
        if (!(position >= 0.0) || !(position < kMediaTimeEnd) ||
            !TimeSignatureMap::isValidSignature(numerator, denominator))
            return true;  // ignored, as setTimeSignature ignores it
        if (!(position < kExactLimit))
            return false;
        const double newLength = 4.0 / denominator * numerator;
        const Found found = find(position);
        const Node segment = nodes[size_t(found.node)];
        const bool last = found.index + 1 == countOf(root);
        const double total = nodes[size_t(root)].lengthSum;  // the last segment's start
        const double barCount = nodes[size_t(root)].barSum;

        if (position == found.start) {
            // The segment takes the signature and keeps its bars; the ones after it move by
            // the change of their length.
            if (!last && !(total + segment.bars * (newLength - segment.length) < kExactLimit))
                return false;
            replace(found.index, numerator, denominator, segment.bars);
            return true;
        }

        const double bars = std::floor((position - found.start) / segment.length);
        const double newStart = found.start + bars * segment.length;
        if (last) {
            if (!(barCount + bars < kBarLimit))
                return false;
            if (bars == 0.0) {  // the segment is left without a bar
                replace(found.index, numerator, denominator, 0.0);
            } else {
                replace(found.index, segment.numerator, segment.denominator, bars);
                insert(found.index + 1, numerator, denominator, 0.0);
            }
            return true;
        }

        // Inside a segment with others after it: they move by shift. They keep their bars
        // when the new segment ends exactly where the first of them moves to and the shift is
        // whole eighths; otherwise countLaterBars finds those whose bars change.
        const double end = found.start + segment.bars * segment.length;
        const double shift = (end - position) / segment.length * (newLength - segment.length);
        const double next = end + shift;
        const double newBars = std::floor((next - newStart) / newLength);
        const double newEnd = newStart + newBars * newLength;
        // A shift that rounds the next segment onto the position (or before it) puts the new
        // segment after it: left to setTimeSignature.
        if (!(std::fabs(shift) < kExactLimit) || !(newBars >= 0.0) || !(next > position))
            return false;
        std::vector<LaterBars> later;
        double moved = newEnd - end;  // how far the first segment after it moves
        double addedBars = 0.0;
        if (!(next == newEnd && isEighths(shift)) &&
            !countLaterBars(found.index + 1, shift, later, moved, addedBars))
            return false;
        if (!(total + moved < kExactLimit) || !(barCount - segment.bars + bars + newBars + addedBars < kBarLimit))
            return false;
        // From the last index back, so that the indices before stay valid.
        for (auto change = later.rbegin(); change != later.rend(); ++change) {
            if (change->bars == 0.0) {
                erase(change->index);
            } else {
                const Node& n = nodes[size_t(nodeAt(change->index))];
                replace(change->index, n.numerator, n.denominator, change->bars);
            }
        }
        if (bars > 0.0 && newBars > 0.0) {
            replace(found.index, segment.numerator, segment.denominator, bars);
            insert(found.index + 1, numerator, denominator, newBars);
        } else if (newBars > 0.0) {  // the segment found is left without a bar
            replace(found.index, numerator, denominator, newBars);
        } else if (bars > 0.0) {  // the new segment is left without a bar
            replace(found.index, segment.numerator, segment.denominator, bars);
        } else {
            erase(found.index);
        }
        return true;
    }

    // The changes applied and the segments computed for them.
    int64 getWork() const { return work; }

    // The segments with their starts, for the list to compute the rest.
    void writeTo(std::vector<TimeSignatureMapSegment>& segments) const {
        segments.clear();
        double start = 0.0;
        collect(root, segments, start);
    }

private:
    struct Node {
        int32 numerator = 4;
        int32 denominator = 4;
        double length = 4.0;  // of a bar
        double bars = 0.0;    // whole bars; 0 for the last segment
        double lengthSum = 0.0;
        double barSum = 0.0;
        double shortestBar = 4.0;
        int32 count = 1;
        uint32 priority = 0;
        int32 left = -1;
        int32 right = -1;
    };
    struct Found {
        int32 node;
        int32 index;
        double start;
    };
    struct LaterBars {
        int32 index;
        double bars;  // 0: the segment goes
    };

    std::vector<Node> nodes;
    int32 root = -1;
    mutable int64 work = 0;
    uint32 seed = 0x9E3779B9u;

    // The segments after a change inside a bar, from index first on, moved by shift, the
    // first of them by moved: the ones whose bars setTimeSignature counts anew, with their
    // new bars, in order; moved becomes how far the last segment moves, addedBars the bars
    // gained. False when that needs too many segments computed.
    //
    // While moved stays, a segment reads the remainder c = t - moved, t the shift as its
    // shifted next start rounds it: within 2^-13 of shift, and rounded to coarser steps (units
    // in the last place) the further the segment lies. With shift at or above moved, c is
    // never below 0 (moved lies on every step), so only bars no longer than c can change.
    // Below moved, c is 0 from the first segment on whose step is at least twice moved - shift
    // (a tie rounds to the even neighbour, the multiple of an eighth), and the segments before
    // it are computed one by one.
    bool countLaterBars(int32 first, double shift, std::vector<LaterBars>& later, double& moved,
                        double& addedBars) const {
        const int32 lastIndex = countOf(root) - 1;
        int32 computed = 0;
        for (int32 index = first; index < lastIndex;) {
            work++;
            if (++computed > kMaxComputed)
                return false;
            const Node& n = nodes[size_t(nodeAt(index))];
            const double oldStart = startOf(index);
            const double shiftedNext = oldStart + n.bars * n.length + shift;  // as shiftAfter moves it
            const double bars = std::floor((shiftedNext - (oldStart + moved)) / n.length);
            if (bars != n.bars) {
                if (!(bars >= 0.0))
                    return false;
                later.push_back({index, bars});
                moved += (bars - n.bars) * n.length;
                addedBars += bars - n.bars;
                index++;
            } else if (shift >= moved) {
                index = firstShorter(root, 0, index + 1, (shift - moved + kRoundingSlack) / kQuotientMargin);
                if (index < 0)
                    break;
            } else if (moved - shift <= (shiftedNext - std::nextafter(shiftedNext, 0.0)) / 2.0) {
                break;
            } else {
                index++;
            }
        }
        return true;
    }

    int32 countOf(int32 node) const { return node < 0 ? 0 : nodes[size_t(node)].count; }
    double lengthOf(int32 node) const { return node < 0 ? 0.0 : nodes[size_t(node)].lengthSum; }
    double barsOf(int32 node) const { return node < 0 ? 0.0 : nodes[size_t(node)].barSum; }

    double shortestOf(int32 node) const { return node < 0 ? kMediaTimeEnd : nodes[size_t(node)].shortestBar; }

    void pull(int32 node) {
        Node& n = nodes[size_t(node)];
        n.count = 1 + countOf(n.left) + countOf(n.right);
        n.lengthSum = lengthOf(n.left) + n.bars * n.length + lengthOf(n.right);
        n.barSum = barsOf(n.left) + n.bars + barsOf(n.right);
        n.shortestBar = std::min(n.length, std::min(shortestOf(n.left), shortestOf(n.right)));
    }

    int32 nodeAt(int32 index) const {
        int32 node = root;
        for (;;) {
            const Node& n = nodes[size_t(node)];
            const int32 leftCount = countOf(n.left);
            if (index < leftCount) {
                node = n.left;
            } else if (index == leftCount) {
                return node;
            } else {
                index -= leftCount + 1;
                node = n.right;
            }
        }
    }

    // The start of the segment at index: the lengths of the segments before it.
    double startOf(int32 index) const {
        double start = 0.0;
        int32 node = root;
        while (node >= 0) {
            const Node& n = nodes[size_t(node)];
            const int32 leftCount = countOf(n.left);
            if (index <= leftCount) {
                node = n.left;
            } else {
                start += lengthOf(n.left) + n.bars * n.length;
                index -= leftCount + 1;
                node = n.right;
            }
        }
        return start;
    }

    // The first index from `from` on, in the subtree whose first index is offset, whose bar
    // is at most limit long; -1 when none.
    int32 firstShorter(int32 node, int32 offset, int32 from, double limit) const {
        if (node < 0 || nodes[size_t(node)].shortestBar > limit || offset + countOf(node) <= from)
            return -1;
        const Node& n = nodes[size_t(node)];
        const int32 here = offset + countOf(n.left);
        if (from < here)
            if (const int32 found = firstShorter(n.left, offset, from, limit); found >= 0)
                return found;
        if (here >= from && n.length <= limit)
            return here;
        return firstShorter(n.right, here + 1, from, limit);
    }

    int32 makeNode(int32 numerator, int32 denominator, double bars) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        Node node;
        node.numerator = numerator;
        node.denominator = denominator;
        node.length = 4.0 / denominator * numerator;
        node.bars = bars;
        node.priority = seed;
        nodes.push_back(node);
        const int32 index = int32(nodes.size() - 1);
        pull(index);
        return index;
    }

    int32 merge(int32 a, int32 b) {
        if (a < 0)
            return b;
        if (b < 0)
            return a;
        if (nodes[size_t(a)].priority > nodes[size_t(b)].priority) {
            const int32 right = merge(nodes[size_t(a)].right, b);
            nodes[size_t(a)].right = right;
            pull(a);
            return a;
        }
        const int32 left = merge(a, nodes[size_t(b)].left);
        nodes[size_t(b)].left = left;
        pull(b);
        return b;
    }

    // The first count segments of node into first, the rest into rest.
    void split(int32 node, int32 count, int32& first, int32& rest) {
        if (node < 0) {
            first = rest = -1;
            return;
        }
        const int32 leftCount = countOf(nodes[size_t(node)].left);
        if (count <= leftCount) {
            int32 leftRest = -1;
            split(nodes[size_t(node)].left, count, first, leftRest);
            nodes[size_t(node)].left = leftRest;
            pull(node);
            rest = node;
        } else {
            int32 rightFirst = -1;
            split(nodes[size_t(node)].right, count - leftCount - 1, rightFirst, rest);
            nodes[size_t(node)].right = rightFirst;
            pull(node);
            first = node;
        }
    }

    // The segment that holds the position, with its index and start.
    Found find(double position) const {
        int32 node = root;
        int32 index = 0;
        double start = 0.0;
        for (;;) {
            const Node& n = nodes[size_t(node)];
            if (n.left >= 0 && position < start + lengthOf(n.left)) {
                node = n.left;
                continue;
            }
            const double segmentStart = start + lengthOf(n.left);
            const int32 segmentIndex = index + countOf(n.left);
            if (position < segmentStart + n.bars * n.length || n.right < 0)
                return {node, segmentIndex, segmentStart};
            start = segmentStart + n.bars * n.length;
            index = segmentIndex + 1;
            node = n.right;
        }
    }

    void replace(int32 index, int32 numerator, int32 denominator, double bars) {
        int32 before = -1, rest = -1, segment = -1, after = -1;
        split(root, index, before, rest);
        split(rest, 1, segment, after);
        Node& n = nodes[size_t(segment)];
        n.numerator = numerator;
        n.denominator = denominator;
        n.length = 4.0 / denominator * numerator;
        n.bars = bars;
        pull(segment);
        root = merge(merge(before, segment), after);
    }

    void insert(int32 index, int32 numerator, int32 denominator, double bars) {
        int32 before = -1, after = -1;
        split(root, index, before, after);
        const int32 node = makeNode(numerator, denominator, bars);
        root = merge(merge(before, node), after);
    }

    void erase(int32 index) {
        int32 before = -1, rest = -1, segment = -1, after = -1;
        split(root, index, before, rest);
        split(rest, 1, segment, after);
        root = merge(before, after);
    }

    void collect(int32 node, std::vector<TimeSignatureMapSegment>& segments, double& start) const {
        if (node < 0)
            return;
        const Node& n = nodes[size_t(node)];
        collect(n.left, segments, start);
        TimeSignatureMapSegment segment(start);
        segment.numerator = n.numerator;
        segment.denominator = n.denominator;
        segment.barLength = n.length;
        segments.push_back(segment);
        start += n.bars * n.length;
        collect(n.right, segments, start);
    }
};

}  // namespace

size_t TimeSignatureMap::setTimeSignatures(const std::vector<SignatureChange>& changes, int64 budget) {
    size_t next = 0;
    SignatureSegmentTree tree;
    const int64 visitedBefore = visitedSegments;
    // A segment computed in the tree costs a walk down it: as much as kTreeWork in the list.
    const auto spent = [&] { return tree.getWork() * kTreeWork + (visitedSegments - visitedBefore); };
    if (tree.build(working)) {
        while (next < changes.size() && spent() < budget &&
               tree.apply(changes[next].position, changes[next].numerator, changes[next].denominator))
            next++;
        tree.writeTo(working);
        computeFrom(0);
    }
    for (; next < changes.size() && spent() < budget; next++)
        setTimeSignature(changes[next].position, changes[next].numerator, changes[next].denominator);
    return next;
}

}  // namespace Quorix
