/*
 * Converts between quarters and seconds through a sorted list of tempo nodes, each with a constant
 * tempo or a linear ramp, where a tempo is a number of seconds per quarter. Lookups read the
 * current list, while edits change a working copy. beginEdit makes that copy, update recomputes
 * the ends and seconds of its nodes, and the outermost endEdit publishes it. An optional envelope
 * can serve as the source of the nodes and is saved next to them. Code that inserts or removes
 * nodes must let update run before the seconds are used.
 */
#include "quorix/music/tempomap.h"

#include "quorix/music/envelope.h"
#include "quorix/storage/configuration.h"

#include "musicnumbers.h"
#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"

#include <algorithm>
#include <cmath>

namespace Quorix {

DEFINE_CLASS(TempoMap, Object)
DEFINE_CLASS_PERSISTENT(TempoSegmentData, Object, "TempoMapSegment")

namespace {

// Both lists get this capacity at construction, so ordinary edits can copy and insert without
// allocating again.
constexpr size_t kReservedNodes = 1000;

// Where a node starts and ends on the searched axis.
double lowerOf(const TempoNode& node, bool inSeconds) {
    return inSeconds ? node.startSeconds : node.start;
}
double upperOf(const TempoNode& node, bool inSeconds) {
    return inSeconds ? node.endSeconds : node.end;
}

// A ramp over a range of no length (or none at all) is computed as a constant tempo.
bool isRamp(const TempoNode& node) {
    // Both conditions protect later divisions: the slope divides by the length of the range, and
    // secondsToQuarters divides by the slope.
    return node.curveType == TempoNode::kRamp && node.startTempo != node.endTempo && node.end > node.start;
}

}  // namespace

//------------------------------------------------------------------------------------------
// TempoSegmentData
//------------------------------------------------------------------------------------------

TempoSegmentData::TempoSegmentData(const TempoNode& node)
    : curveType(node.curveType), startTempo(node.startTempo), endTempo(node.endTempo), start(node.start),
      end(node.end), startSeconds(node.startSeconds), id(node.id) {}

// Segments are ordered by start alone, so two with the same start compare as equal whatever their
// tempos.
int32 TempoSegmentData::compare(const Object& other) const {
    if (const auto* segment = dynamic_cast<const TempoSegmentData*>(&other))
        return start < segment->start ? -1 : start > segment->start ? 1 : 0;
    return Object::compare(other);
}

bool TempoSegmentData::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setInt("curveType", curveType);
    a.setFloat("start", start);
    // load falls back to the start when no end is stored, so an end equal to the start can be left
    // out.
    if (end != start)
        a.setFloat("end", end);
    // An id below -1 marks a node whose time in seconds is fixed. Other nodes get theirs from
    // update, so it is not stored.
    if (id < -1)
        a.setFloat("startSeconds", startSeconds);
    // A constant tempo takes one value, a changing one takes two. load tells the forms apart by
    // whether "tempo" is present.
    if (startTempo == endTempo) {
        a.setFloat("tempo", startTempo);
    } else {
        a.setFloat("startTempo", startTempo);
        a.setFloat("endTempo", endTempo);
    }
    return true;
}

bool TempoSegmentData::load(const Storage& storage) {
    const TimeValueReader reader(*storage.getAttributes());
    int64 curve = 0;
    reader.getInteger("curveType", curve);
    curveType = curve != 0 ? TempoNode::kRamp : TempoNode::kConstant;
    if (storage.getAttributes()->lookup("tempo")) {
        startTempo = endTempo = reader.getElementNumber("tempo", 0.0);
    } else {
        startTempo = reader.getElementNumber("startTempo", 0.0);
        endTempo = reader.getElementNumber("endTempo", 0.0);
    }
    start = reader.getElementNumber("start", 0.0);
    end = reader.getElementNumber("end", start);
    startSeconds = reader.getElementNumber("startSeconds", 0.0);
    // Ids are not stored. A start in seconds other than 0 brings back the mark for a fixed start,
    // and loadSegment later assigns the real id.
    id = startSeconds != 0.0 ? -2 : -1;
    return true;
}

//------------------------------------------------------------------------------------------
// TempoMap
//------------------------------------------------------------------------------------------

bool TempoMap::limitTempo(double& secondsPerQuarter) {
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values.
    if (!(secondsPerQuarter > 0.0) || !std::isfinite(secondsPerQuarter))
        return false;
    // In seconds per quarter the fastest tempo is the smallest number, hence the lower bound. The
    // caller's value is changed in place, so a result of true can come with a different tempo.
    secondsPerQuarter = std::clamp(secondsPerQuarter, kFastestTempo, kSlowestTempo);
    return true;
}

// The end itself is excluded, and NaN fails both comparisons.
bool TempoMap::isValidPosition(double quarters) {
    return quarters >= 0.0 && quarters < kMediaTimeEnd;
}

namespace {

bool tempoEnvelopeEnabled() {
    static ConfigurationValue* enabled = new ConfigurationValue("Media.Tempo", "envelopeEnabled", Variant(int64(0)));  // kept until exit
    return enabled->getBool();
}

}  // namespace

TempoMap::TempoMap() {
    current.reserve(kReservedNodes);
    working.reserve(kReservedNodes);
    if (tempoEnvelopeEnabled()) {
        envelope = adopt(new TempoEnvelope);
        envelope->addPoint(0.0, 0.28205128205128205);  // 120 per minute
        rebuildFromEnvelope(nullptr);
        return;
    }
    // reset fills the working list alone; closing the scope is what makes the default tempo
    // visible to lookups.
    EditScope scope(*this);
    reset();
}

// The envelope is cloned, so editing one map does not alter the other. The edit depth is not
// copied, which means a copy taken during an edit does not inherit that open edit.
TempoMap::TempoMap(const TempoMap& other)
    : Object(other), timeOffset(other.timeOffset), current(other.current), working(other.working),
      currentStarts(other.currentStarts), currentStartSeconds(other.currentStartSeconds), nextId(other.nextId),
      envelope(other.envelope ? adopt(static_cast<TempoEnvelope*>(other.envelope->clone())) : nullptr) {}

TempoMap::~TempoMap() = default;

void TempoMap::alignEnvelopeToTimeZones(const MediaTimeContext* context) {
    if (envelope)
        envelope->alignToTimeZones(context);
}

void TempoMap::rebuildFromEnvelope(const MediaTimeContext* context) {
    if (envelope)
        envelope->rebuildTempoMap(*this, context);
}

const TempoNode* TempoMap::findNode(const std::vector<TempoNode>& nodes, double value, bool inSeconds) {
    return MusicNumbers::findAtPosition(
        nodes, value, [inSeconds](const TempoNode& node) { return lowerOf(node, inSeconds); },
        [inSeconds](const TempoNode& node) { return upperOf(node, inSeconds); });
}

// The cast is sound because working is a non-const member of this object. The pointer is invalid
// after insertNode or removeNode, which can move the nodes.
TempoNode* TempoMap::findWorking(double position) {
    return const_cast<TempoNode*>(findNode(working, position, false));
}

// Returns null for an empty list alone. A negative value or NaN gives the first node, and a value
// at or past the end of time gives the last. The value is in quarters or in seconds without the
// time offset, as inSeconds says.
const TempoNode* TempoMap::findCurrent(double value, bool inSeconds) const {
    if (current.empty())
        return nullptr;
    if (!(value >= 0.0) || current.size() == 1)
        return &current.front();
    if (value >= kMediaTimeEnd)
        return &current.back();
    // The last node that starts at or before the value (the first when none does): the node
    // whose range holds it, as every node ends where the next starts. Each step halves the
    // range, so the search ends whatever the starts hold.
    const std::vector<double>& starts = inSeconds ? currentStartSeconds : currentStarts;
    // With starts 0, 4, 8 and the value 5, the count is 3 and half is 1: 4 is not above 5, so the
    // base moves to index 1 and two entries remain. Then 8 is above 5, so the base stays and index
    // 1 is the answer.
    const double* base = starts.data();
    size_t count = starts.size();
    while (count > 1) {
        const size_t half = count / 2;
        base = base[half] <= value ? base + half : base;
        count -= half;
    }
    return &current[size_t(base - starts.data())];
}

// The starts are copied into arrays of their own so that the search reads plain numbers. They must
// match the current list in size and order, so they are rebuilt with each swap.
void TempoMap::makeCurrent() {
    current.swap(working);
    currentStarts.resize(current.size());
    currentStartSeconds.resize(current.size());
    for (size_t i = 0; i < current.size(); i++) {
        currentStarts[i] = current[i].start;
        currentStartSeconds[i] = current[i].startSeconds;
    }
}

const TempoNode* TempoMap::getNodeAt(double position) const {
    return findCurrent(position, false);
}

double TempoMap::quartersToSeconds(double quarters) const {
    if (current.empty())
        return timeOffset;
    // Before zero the first tempo simply continues: at 0.5, a position of -2 lies 1 second before
    // the offset.
    if (quarters < 0.0)
        return quarters * current.front().startTempo + timeOffset;
    const TempoNode& node = *getNodeAt(quarters);
    const double d = quarters - node.start;
    if (!isRamp(node))
        return timeOffset + node.startSeconds + d * node.startTempo;
    // The tempo changes linearly with the position, so the time is its integral. From 0.5 to 0.25
    // over 4 quarters the slope is -0.0625, and after 4 quarters the elapsed time is (-0.25 + 1.0)
    // * 4 * 0.5 = 1.5 seconds, the same as update computes for the whole node.
    const double k = (node.endTempo - node.startTempo) / (node.end - node.start);
    return timeOffset + node.startSeconds + (k * d + 2.0 * node.startTempo) * d * 0.5;
}

double TempoMap::secondsToQuarters(double seconds) const {
    if (current.empty())
        return 0.0;
    // The nodes know nothing of the offset, so it is removed before the sign is tested and the
    // node is looked up.
    const double s = seconds - timeOffset;
    if (s < 0.0)
        return s / current.front().startTempo;
    const TempoNode& node = *findCurrent(s, true);
    const double d = s - node.startSeconds;
    if (!isRamp(node))
        return d / node.startTempo + node.start;
    // Solves the quadratic of quartersToSeconds for the position. For the ramp from 0.5 to 0.25
    // over 4 quarters and 1.5 seconds, the root is taken of -0.1875 + 0.25 = 0.0625, giving 0.25,
    // and (0.25 - 0.5) / -0.0625 is 4 quarters.
    const double k = (node.endTempo - node.startTempo) / (node.end - node.start);
    // Beyond a tempo that would reach zero the ramp holds at its end.
    const double root = std::max(0.0, 2.0 * k * d + node.startTempo * node.startTempo);
    return (std::sqrt(root) - node.startTempo) / k + node.start;
}

double TempoMap::getTempoAt(double position) const {
    const TempoNode* node = getNodeAt(position);
    // The fallback equals the tempo that reset sets, 120 quarters per minute.
    if (!node)
        return 0.5;
    // A negative position also finds the first node. The test keeps a ramp there from being
    // extended backwards, which agrees with quartersToSeconds.
    if (position >= 0.0 && isRamp(*node))
        return node->startTempo + (node->endTempo - node->startTempo) / (node->end - node->start) * (position - node->start);
    return node->startTempo;
}

// Edits can be nested. The outermost one takes the copy, so an inner one does not discard changes
// already made.
void TempoMap::beginEdit() {
    if (++editDepth == 1)
        working = current;
}

void TempoMap::endEdit(bool cancel) {
    // The depth is lowered before cancel is looked at, so a cancelled edit still closes its level.
    // A cancelled outermost edit leaves the current list alone, and the next beginEdit overwrites
    // the working one. A call without an open edit does nothing.
    if (editDepth <= 0 || --editDepth > 0 || cancel)
        return;
    // The seconds must be final before publishing, because makeCurrent copies them into the search
    // arrays.
    update();
    makeCurrent();
}

int32 TempoMap::takeId() {
    const uint32 id = nextId++;
    // Past the int32 range the id stays at INT32_MAX instead of turning negative, since negative
    // ids mark fixed starts.
    return id > uint32(INT32_MAX) ? INT32_MAX : int32(id);
}

void TempoMap::reset() {
    working.clear();
    nextId = 0;
    TempoNode node;
    node.startTempo = node.endTempo = 0.5;
    node.id = takeId();
    working.push_back(node);
    update();
}

void TempoMap::setTempo(double position, double secondsPerQuarter) {
    if (!isValidPosition(position) || !limitTempo(secondsPerQuarter))
        return;
    TempoNode* found = findWorking(position);
    // An exact hit is changed in place and keeps its id, and a ramp there becomes constant.
    // Otherwise a new node cuts the one before it: update ends that node at the new position, so a
    // ramp in it reaches its end tempo earlier.
    if (found && found->start == position) {
        found->curveType = TempoNode::kConstant;
        found->startTempo = found->endTempo = secondsPerQuarter;
    } else {
        TempoNode node;
        node.startTempo = node.endTempo = secondsPerQuarter;
        node.start = position;
        node.id = takeId();
        insertNode(node);
    }
    update();
}

void TempoMap::setTempos(std::vector<TempoChange> changes) {
    std::erase_if(changes, [](TempoChange& c) { return !isValidPosition(c.position) || !limitTempo(c.secondsPerQuarter); });
    // The sort is stable so that changes at one position stay in the order given, and the last of
    // them wins.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.position < b.position; });
    // Nodes and changes are merged in one pass. With nodes at 0 and 8 and the changes 4: 0.6, 4:
    // 0.5, 8: 0.4, the result has nodes at 0, at 4 with 0.5 and at 8 with 0.4.
    std::vector<TempoNode> merged;
    merged.reserve(working.size() + changes.size());
    size_t next = 0;
    for (size_t i = 0; i <= working.size(); i++) {
        // The extra round after the last node uses the end of time as its limit, which takes in
        // the remaining changes, as valid positions lie below it.
        const double before = i < working.size() ? working[i].start : kMediaTimeEnd;
        // New positions before this node, each with its last tempo.
        while (next < changes.size() && changes[next].position < before) {
            size_t last = next;
            while (last + 1 < changes.size() && changes[last + 1].position == changes[next].position)
                last++;
            TempoNode node;
            node.startTempo = node.endTempo = changes[last].secondsPerQuarter;
            node.start = changes[last].position;
            node.id = takeId();
            merged.push_back(node);
            next = last + 1;
        }
        if (i == working.size())
            break;
        TempoNode node = working[i];
        // Changes at this node's start make it constant with the last of their tempos.
        while (next < changes.size() && changes[next].position == node.start) {
            node.curveType = TempoNode::kConstant;
            node.startTempo = node.endTempo = changes[next].secondsPerQuarter;
            next++;
        }
        merged.push_back(node);
    }
    working.swap(merged);
    update();
}

void TempoMap::insertNode(const TempoNode& node) {
    // A node with an equal start goes behind those already there. Ends and seconds are stale until
    // update runs.
    const auto at = std::upper_bound(working.begin(), working.end(), node.start,
                                     [](double start, const TempoNode& n) { return start < n.start; });
    working.insert(at, node);
}

bool TempoMap::removeNode(const TempoNode& node) {
    for (auto at = working.begin(); at != working.end(); ++at)
        if (at->start == node.start) {
            // Matched by exact start alone, and the first match goes. The neighbours keep their
            // old ends until update runs.
            working.erase(at);
            return true;
        }
    return false;
}

void TempoMap::update() {
    // The order from front to back matters, as each start in seconds comes from the end of the
    // node before.
    for (size_t i = 0; i < working.size(); i++) {
        TempoNode& node = working[i];
        // A fixed start keeps its seconds, and the end of the node before is moved to meet it,
        // replacing what its tempo gave. That leaves no gap between the nodes on the seconds axis.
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
            // A ramp takes the mean of its two tempos times its length: 0.5 to 0.25 over 4
            // quarters is 0.375 * 4 = 1.5 seconds.
            node.endSeconds = node.startSeconds + (node.curveType == TempoNode::kConstant
                                                       ? length * node.startTempo
                                                       : (node.startTempo + node.endTempo) * 0.5 * length);
        }
    }
}

bool TempoMap::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    // The envelope is stored in addition to the nodes, not instead of them. If it fails to save,
    // the call ends before anything is added to the attributes.
    if (envelope && !envelope->isEmpty()) {
        auto stored = adopt(new Attributes);
        if (!envelope->save(Storage(stored.get(), storage.getArchive())))
            return false;
        a.setObject("envelope", stored.detach(), IAttributeList::kTakeOver);
    }
    // Nodes come from the current list, so changes in an edit still open are not saved.
    for (const TempoNode& node : current)
        a.queueObject(CString(), new TempoSegmentData(node), IAttributeList::kTakeOver);
    return true;
}

void TempoMap::loadSegment(const TempoSegmentData& segment) {
    double startTempo = segment.startTempo;
    double endTempo = segment.endTempo;
    if (!isValidPosition(segment.start) || !limitTempo(startTempo))
        return;
    if (segment.id < -1 && !std::isfinite(segment.startSeconds))
        return;
    if (segment.id < -1) {
        const TempoNode* n = findWorking(segment.start);
        // A node is added unless one with the same start, seconds and tempo is already there, so
        // loading the same segment again does not duplicate it.
        if (n && (n->startSeconds != segment.startSeconds || n->start != segment.start || n->startTempo != startTempo)) {
            TempoNode node;
            node.startTempo = node.endTempo = startTempo;
            node.startSeconds = segment.startSeconds;
            node.start = segment.start;
            // Fixed starts carry negative ids, below -1.
            node.id = std::min(-2, -(std::min(takeId(), INT32_MAX - 1) + 1));
            insertNode(node);
            update();
        }
    }
    // Looked up again because the insertion above may have moved the nodes.
    TempoNode* found = findWorking(segment.start);
    // The end tempo is checked and limited for ramps alone. A ramp whose end tempo is unusable is
    // loaded as a constant tempo.
    const bool ramp = segment.curveType == TempoNode::kRamp && limitTempo(endTempo);
    if (found && found->start == segment.start) {
        found->curveType = ramp ? TempoNode::kRamp : TempoNode::kConstant;
        found->startTempo = startTempo;
        found->endTempo = ramp ? endTempo : startTempo;
        if (ramp && std::isfinite(segment.end))
            found->end = segment.end;
    } else {
        TempoNode node;
        node.curveType = ramp ? TempoNode::kRamp : TempoNode::kConstant;
        node.startTempo = startTempo;
        node.endTempo = ramp ? endTempo : startTempo;
        node.start = segment.start;
        node.end = ramp ? segment.end : 0.0;
        node.id = takeId();
        insertNode(node);
    }
    // Brings the ranges up to date for the next segment, whose lookup depends on them.
    update();
}

bool TempoMap::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    if (envelope) {
        if (auto* stored = nativeCast<Attributes>(a.getObject("envelope"))) {
            // A stored envelope with content takes precedence, and the segments are then not read.
            // An envelope that is missing, empty or fails to load falls through to them.
            if (envelope->load(Storage(stored, storage.getArchive())) && !envelope->isEmpty())
                return true;
        }
    }
    {
        // Segments are laid over a copy of the present nodes, so one that starts where a node does
        // replaces its tempo. The block closes the edit before the envelope is refilled, because
        // the loaded nodes are not current until then.
        EditScope edit(*this);
        // Each segment is owned by the loop and freed after use. A null from the queue ends it.
        while (auto segment = adopt(static_cast<TempoSegmentData*>(a.unqueueObject(CString(), &TempoSegmentData::metaClass))))
            loadSegment(*segment);
    }
    if (envelope)
        envelope->refillFromTempoMap(*this);
    return true;
}

}  // namespace Quorix
