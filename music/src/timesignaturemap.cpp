#include "quorix/music/timesignaturemap.h"

#include "musicnumbers.h"

#include <cmath>

namespace Quorix {

DEFINE_CLASS(TimeSignatureMap, Object)

namespace {

constexpr int32 kLastBar = 0x7FFFFFFF;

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

TimeSignatureMap::TimeSignatureMap() {
    current.push_back(defaultSegment());
    current.front().end = kMediaTimeEnd;
    current.front().endBar = kLastBar;
}

const TimeSignatureMapSegment& TimeSignatureMap::getSegmentAt(double position) const {
    const TimeSignatureMapSegment* segment = MusicNumbers::findAtPosition(current, position, startOf, endOf);
    return segment ? *segment : defaultSegment();
}

const TimeSignatureMapSegment& TimeSignatureMap::getSegmentByBar(int32 bar) const {
    if (current.empty())
        return defaultSegment();
    if (bar < 0 || current.size() == 1)
        return current.front();
    if (bar >= current.back().startBar)
        return current.back();
    return MusicNumbers::findInRanges(
        current, double(bar), [](const TimeSignatureMapSegment& s) { return double(s.startBar); },
        [](const TimeSignatureMapSegment& s) { return double(s.endBar); });
}

void TimeSignatureMap::beginEdit() {
    working = current;
}

void TimeSignatureMap::endEdit(bool cancel) {
    if (cancel || working.empty())
        return;
    current.swap(working);
    // An end without a new begin finds nothing to put in place.
    working.clear();
}

void TimeSignatureMap::reset() {
    working.clear();
    working.push_back(defaultSegment());
    update();
}

const TimeSignatureMapSegment* TimeSignatureMap::findWorking(double position) const {
    return MusicNumbers::findAtPosition(working, position, startOf, endOf);
}

void TimeSignatureMap::shiftAfter(double position, double delta) {
    if (delta == 0.0)
        return;
    for (size_t i = 0; i < working.size(); i++) {
        TimeSignatureMapSegment& segment = working[i];
        if (!(segment.start > position))
            continue;
        if (segment.anchor)
            break;
        segment.start += delta;
        if (i + 1 < working.size())
            segment.end += delta;
    }
}

void TimeSignatureMap::insertSegment(const TimeSignatureMapSegment& segment) {
    auto at = working.begin();
    while (at != working.end() && at->start <= segment.start)
        ++at;
    working.insert(at, segment);
}

void TimeSignatureMap::setTimeSignature(double position, int32 numerator, int32 denominator) {
    if (!(position >= 0.0) || numerator < 1 || denominator < 1)
        return;
    const TimeSignatureMapSegment* found = findWorking(position);
    if (!found)
        return;
    const double newLength = 4.0 / denominator * numerator;
    if (found->start != position) {
        const double shift = (found->end - position) / found->barLength * (newLength - found->barLength);
        TimeSignatureMapSegment segment;
        segment.start = position;
        segment.barLength = newLength;
        segment.numerator = numerator;
        segment.denominator = denominator;
        shiftAfter(position, shift);
        insertSegment(segment);
    } else {
        TimeSignatureMapSegment& segment = working[size_t(found - working.data())];
        segment.numerator = numerator;
        segment.denominator = denominator;
        segment.barLength = newLength;
        const double delta = double(int64(segment.endBar) - segment.startBar) * newLength - (segment.end - segment.start);
        segment.end += delta;
        shiftAfter(segment.start, delta);
    }
    update();
}

void TimeSignatureMap::update() {
    for (size_t i = 0; i < working.size(); i++) {
        TimeSignatureMapSegment& segment = working[i];
        // A signature of 0 (possible only from storage) would make bars of no length: one
        // quarter note per bar stands in for it.
        segment.barLength = segment.numerator > 0 && segment.denominator > 0
                                ? 4.0 / segment.denominator * segment.numerator
                                : 1.0;
        if (i == 0) {
            segment.startBar = 0;
        } else if (segment.anchor) {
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
            const double bars = std::floor((next.start - segment.start) / segment.barLength);
            segment.endBar = truncateToInt32(double(segment.startBar) + bars);
            segment.end = segment.start + bars * segment.barLength;
            if (!next.anchor)
                next.start = segment.end;
        }
    }
}

}  // namespace Quorix
