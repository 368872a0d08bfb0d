#include "quorix/music/tempomap.h"

#include "musicnumbers.h"

#include <cmath>

namespace Quorix {

DEFINE_CLASS(TempoMap, Object)

namespace {

constexpr size_t kReservedNodes = 1000;

// Where a node starts and ends on the searched axis.
double lowerOf(const TempoNode& node, bool inSeconds) {
    return inSeconds ? node.startSeconds : node.start;
}
double upperOf(const TempoNode& node, bool inSeconds) {
    return inSeconds ? node.endSeconds : node.end;
}

}  // namespace

TempoMap::TempoMap() {
    current.reserve(kReservedNodes);
    working.reserve(kReservedNodes);
    EditScope scope(*this);
    reset();
}

TempoMap::TempoMap(const TempoMap& other)
    : Object(other), timeOffset(other.timeOffset), current(other.current), working(other.working),
      nextId(other.nextId) {}

const TempoNode* TempoMap::findNode(const std::vector<TempoNode>& nodes, double value, bool inSeconds) {
    return MusicNumbers::findAtPosition(
        nodes, value, [inSeconds](const TempoNode& node) { return lowerOf(node, inSeconds); },
        [inSeconds](const TempoNode& node) { return upperOf(node, inSeconds); });
}

const TempoNode* TempoMap::getNodeAt(double position) const {
    return findNode(current, position, false);
}

double TempoMap::quartersToSeconds(double quarters) const {
    if (current.empty())
        return timeOffset;
    if (quarters < 0.0)
        return quarters * current.front().startTempo + timeOffset;
    const TempoNode& node = *getNodeAt(quarters);
    const double d = quarters - node.start;
    if (node.curveType == TempoNode::kConstant)
        return timeOffset + node.startSeconds + d * node.startTempo;
    const double k = (node.endTempo - node.startTempo) / (node.end - node.start);
    return timeOffset + node.startSeconds + (k * d + 2.0 * node.startTempo) * d * 0.5;
}

double TempoMap::secondsToQuarters(double seconds) const {
    if (current.empty())
        return 0.0;
    const double s = seconds - timeOffset;
    if (s < 0.0)
        return s / current.front().startTempo;
    const TempoNode& node = *findNode(current, s, true);
    const double d = s - node.startSeconds;
    if (node.curveType == TempoNode::kConstant || node.startTempo == node.endTempo)
        return d / node.startTempo + node.start;
    const double k = (node.endTempo - node.startTempo) / (node.end - node.start);
    return (std::sqrt(2.0 * k * d + node.startTempo * node.startTempo) - node.startTempo) / k + node.start;
}

double TempoMap::getTempoAt(double position) const {
    const TempoNode* node = getNodeAt(position);
    if (!node)
        return 0.5;
    if (node->curveType == TempoNode::kRamp && position >= 0.0 && node->startTempo != node->endTempo)
        return node->startTempo + (node->endTempo - node->startTempo) / (node->end - node->start) * (position - node->start);
    return node->startTempo;
}

void TempoMap::beginEdit() {
    if (++editDepth == 1)
        working = current;
}

void TempoMap::endEdit(bool cancel) {
    if (editDepth <= 0 || --editDepth > 0 || cancel)
        return;
    update();
    current.swap(working);
}

void TempoMap::reset() {
    working.clear();
    nextId = 0;
    TempoNode node;
    node.startTempo = node.endTempo = 0.5;
    node.id = int32(nextId++);
    working.push_back(node);
    update();
}

void TempoMap::setTempo(double position, double secondsPerQuarter) {
    if (!(position >= 0.0) || !(secondsPerQuarter > 0.0) || !std::isfinite(secondsPerQuarter))
        return;
    const TempoNode* found = findNode(working, position, false);
    if (found && found->start == position) {
        TempoNode& node = working[size_t(found - working.data())];
        node.curveType = TempoNode::kConstant;
        node.startTempo = node.endTempo = secondsPerQuarter;
    } else {
        TempoNode node;
        node.startTempo = node.endTempo = secondsPerQuarter;
        node.start = position;
        node.id = int32(nextId++);
        insertNode(node);
    }
    update();
}

void TempoMap::insertNode(const TempoNode& node) {
    auto at = working.begin();
    while (at != working.end() && at->start <= node.start)
        ++at;
    working.insert(at, node);
}

bool TempoMap::removeNode(const TempoNode& node) {
    for (auto at = working.begin(); at != working.end(); ++at)
        if (at->start == node.start) {
            working.erase(at);
            return true;
        }
    return false;
}

void TempoMap::update() {
    for (size_t i = 0; i < working.size(); i++) {
        TempoNode& node = working[i];
        if (node.hasFixedStart()) {
            if (i > 0)
                working[i - 1].endSeconds = node.startSeconds;
        } else {
            node.startSeconds = i > 0 ? working[i - 1].endSeconds : 0.0;
        }
        if (i + 1 == working.size()) {
            node.end = node.endSeconds = kMediaTimeEnd;
        } else {
            node.end = working[i + 1].start;
            const double length = node.end - node.start;
            node.endSeconds = node.startSeconds + (node.curveType == TempoNode::kConstant
                                                       ? length * node.startTempo
                                                       : (node.startTempo + node.endTempo) * 0.5 * length);
        }
    }
}

}  // namespace Quorix
