/*
 * Keeps timed events in a linked list, normally in order of start time, and finds, stores and
 * copies them. A search in an ordered list uses an index of start times, which is built when first
 * needed, and then follows the links past events the index does not know yet. Adding an event
 * extends the index, counts the event as unindexed or drops the index; removing one drops it. An
 * append that breaks the order turns the index off until the list is emptied, and searches then
 * walk back from the end. A derived list also numbers its events and keeps the highest number
 * given.
 */
#include "quorix/music/timeevent.h"

#include <algorithm>
#include <cmath>

#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/message.h"
#include "quorix/storage/archive.h"
#include "quorix/storage/outputstorage.h"

namespace Quorix {

DEFINE_CLASS(TimeEvent, Linkable)
DEFINE_CLASS(TimeEventList, Container)
DEFINE_CLASS(TimeEventWithIDList, TimeEventList)

// TimeEvent

TimeEvent::TimeEvent(const TimeEvent& other)
    : Linkable(other), flags(other.flags & ~uint32(kSelected)), tag(other.tag), start(other.start) {}

void TimeEvent::setFlag(uint32 flag, bool state) {
    if (state)
        flags |= flag;
    else
        flags &= ~flag;
}

// Events that start together are equal, whatever their tags, flags or classes, which matches
// compare returning 0 for them. Any other object equals only itself.
bool TimeEvent::equals(const Object& other) const {
    if (const auto* event = dynamic_cast<const TimeEvent*>(&other))
        return !(start < event->start) && !(event->start < start);
    return &other == this;
}

int32 TimeEvent::compare(const Object& other) const {
    if (const auto* event = dynamic_cast<const TimeEvent*>(&other))
        return start > event->start ? 1 : start < event->start ? -1 : 0;
    // An object that is no event has no start to compare, so the addresses decide. That order can
    // differ from one run to the next.
    const Object* self = this;
    return self > &other ? 1 : self < &other ? -1 : 0;
}

bool TimeEvent::load(const Storage& storage) {
    const Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    start = 0.0;
    // A missing start means zero, because save leaves a zero out. A start that is present but
    // cannot be read as a number fails the load instead.
    if (!attributes->lookup("start"))
        return true;
    if (!TimeValueReader(*attributes).getNumber("start", start))
        return false;
    if (start == 0.0)
        start = 0.0;  // a negative zero, which a save leaves out as any zero
    return true;
}

bool TimeEvent::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    // Infinity and not-a-number are refused, so that no event is stored without a usable place in
    // time. setData applies the same rule.
    if (!attributes || !std::isfinite(start))
        return false;
    if (start != 0.0)
        attributes->setFloat("start", start);
    return true;
}

bool TimeEvent::save(const OutputStorage& storage) const {
    IJsonHandler* writer = storage.getWriter();
    if (!writer || !std::isfinite(start))
        return false;
    return start == 0.0 || writer->setValue("start", Variant(start));
}

bool TimeEvent::getProperty(Variant& value, const CString& name) {
    if (name == CString("start"))
        value = Variant(start);
    else if (name == CString("end"))
        value = Variant(getEndTime());
    else if (name == CString("length"))
        value = Variant(getEndTime() - start);
    else if (name == CString("vertical"))
        value = Variant(int64(getVertical()));
    else if (name == CString("selected"))
        value = Variant(int64(isFlag(kSelected) ? 1 : 0));
    else if (name == CString("hasLength"))
        value = Variant(int64(hasLength() ? 1 : 0));
    else
        return false;
    return true;
}

bool TimeEvent::setProperty(const CString&, const Variant&) {
    return false;
}

tresult TimeEvent::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITimeEventData)
    return Linkable::queryInterface(iid, object);
}

bool TimeEvent::getData(TimeEventData* data) {
    // The caller fills in size beforehand. A structure smaller than the one known here is refused,
    // since writing the fields would run past its end.
    if (!data || data->size < sizeof(TimeEventData))
        return false;
    data->type = getType();
    data->start = start;
    data->tag = tag;
    data->flags = flags;
    return true;
}

bool TimeEvent::setData(const TimeEventData* data) {
    if (!data || data->size < sizeof(TimeEventData) || !std::isfinite(data->start))
        return false;
    start = data->start;
    tag = data->tag;
    flags = data->flags;
    return true;
}

// TimeEventListIterator

TimeEventListIterator::TimeEventListIterator(const TimeEventList& list) : LinkableListIterator(list) {}

tresult TimeEventListIterator::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITimeEventIterator)
    return LinkableListIterator::queryInterface(iid, object);
}

ITimeEventData* TimeEventListIterator::nextEvent() {
    // The iteration ends for the caller at the first null, be it the end of the list or an object
    // that is no event.
    auto* event = dynamic_cast<TimeEvent*>(next());
    return event ? static_cast<ITimeEventData*>(event) : nullptr;
}

// TimeEventList

tresult TimeEventList::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITimeEventList)
    return LinkableList::queryInterface(iid, object);
}

ITimeEventIterator* TimeEventList::createEventIterator() {
    auto* iterator = new TimeEventListIterator(*this);
    return iterator ? static_cast<ITimeEventIterator*>(iterator) : nullptr;
}

TimeEventList::TimeEventList() {
    setOwnsObjects(true);
}

TimeEventList::TimeEventList(const TimeEventList& other) : LinkableList() {
    copyFrom(other);
}

// Only the index is forgotten, not whether the list is ordered; the next search in an ordered list
// builds it again.
void TimeEventList::resetIndex() {
    index.clear();
    unindexed = 0;
    indexValid = false;
}

// Entries follow the links and hold a copy of each start time, so the index is sorted only as long
// as the list is.
void TimeEventList::rebuildIndex() const {
    index.clear();
    for (auto* event = getFirstEvent(); event; event = nextEvent(event))
        index.push_back({event->getStartTime(), event});
    unindexed = 0;
    indexValid = true;
}

// With starts 1, 2, 2, 3 and time 2, the inclusive search gives the second event at 2, the
// exclusive one the event at 1.
TimeEvent* TimeEventList::findLastBefore(double time, bool inclusive) const {
    auto before = [&](const TimeEvent* event) {
        return inclusive ? !(time < event->getStartTime()) : event->getStartTime() < time;
    };
    // In an unordered list the last matching event by position wins, not the one with the latest
    // start: starts 5, 1, 3 and time 4 give the event at 3.
    if (!ordered) {
        for (auto* event = getLastEvent(); event; event = static_cast<TimeEvent*>(event->getPrevious()))
            if (before(event))
                return event;
        return nullptr;
    }
    // Rebuilding waits until more events are missing from the index than are in it. With 4
    // indexed, 4 others are still found by walking and a fifth brings a rebuild, which bounds the
    // walk without a rebuild for each insertion.
    if (!indexValid || unindexed > int32(index.size()))
        rebuildIndex();
    // The last indexed event before the time, then along the links past the events that joined
    // out of order behind it.
    auto it = std::partition_point(index.begin(), index.end(), [&](const IndexEntry& entry) {
        return inclusive ? !(time < entry.start) : entry.start < time;
    });
    // When no indexed event qualifies, the walk starts at the head of the list, because an event
    // added later may stand before all indexed ones.
    TimeEvent* found = it == index.begin() ? nullptr : (it - 1)->event;
    for (TimeEvent* event = found ? nextEvent(found) : getFirstEvent(); event && before(event); event = nextEvent(event))
        found = event;
    return found;
}

bool TimeEventList::addEvent(TimeEvent* event) {
    if (!event || event->getList())
        return false;
    const TimeEvent* last = getLastEvent();
    // Events that arrive in order take this short way: no search, and the index grows at its end
    // and stays sorted.
    if (!last || !(event->getStartTime() < last->getStartTime())) {
        if (!LinkableList::add(event))
            return false;
        if (indexValid)
            index.push_back({event->getStartTime(), event});
        return true;
    }
    // After the last event that does not start later.
    TimeEvent* after = findLastBefore(event->getStartTime(), true);
    // Events with the same start keep the order in which they were added: a new event at 2 in the
    // list 1, 2, 2, 3 goes after the second 2.
    if (!insertBefore(event, after ? after->getNext() : getFirst()))
        return false;
    // The index stays usable without the new event, since a search reaches it by links from the
    // indexed event before it.
    if (indexValid)
        unindexed++;
    return true;
}

// The caller answers for the order: the start is not compared with the neighbours, and the list
// goes on counting as ordered. A null position appends.
bool TimeEventList::insertEventBefore(TimeEvent* event, TimeEvent* before) {
    if (!insertBefore(event, before))
        return false;
    if (!before && indexValid)
        index.push_back({event->getStartTime(), event});
    else if (indexValid)
        unindexed++;
    return true;
}

bool TimeEventList::loadHeader(const Storage&) {
    return true;
}

bool TimeEventList::saveHeader(const Storage&) const {
    return true;
}

// This class makes no events itself, so loading from attribute sets adds none unless a derived
// list makes them.
TimeEvent* TimeEventList::createEvent(Attributes*) const {
    return nullptr;
}

TimeEvent* TimeEventList::findPreviousBefore(double time) const {
    return findLastBefore(time, false);
}

TimeEvent* TimeEventList::findFirstAfter(double time) const {
    const TimeEvent* last = findLastBefore(time, true);
    // The event after the last one at or before the time is the first that starts strictly later.
    // If none starts that early, it is the head of the list, or null when the list is empty.
    return last ? nextEvent(last) : getFirstEvent();
}

bool TimeEventList::add(Object* object) {
    auto* event = dynamic_cast<TimeEvent*>(object);
    // Read before the event is added, because afterwards the new event is itself the last.
    const TimeEvent* last = getLastEvent();
    if (!event || !LinkableList::add(object))
        return false;
    if (last && event->getStartTime() < last->getStartTime()) {
        // Stays false until removeAll, even if the event that broke the order is removed.
        ordered = false;
        resetIndex();
    } else if (indexValid) {
        index.push_back({event->getStartTime(), event});
    }
    return true;
}

bool TimeEventList::addSorted(Object* object) {
    if (!dynamic_cast<TimeEvent*>(object) || !LinkableList::addSorted(object))
        return false;
    resetIndex();
    return true;
}

bool TimeEventList::remove(Object* object) {
    if (!LinkableList::remove(object))
        return false;
    // Index entries point at events, so one that has left the list must not remain in them.
    resetIndex();
    return true;
}

void TimeEventList::removeAll() {
    LinkableList::removeAll();
    resetIndex();
    ordered = true;
}

bool TimeEventList::load(const Storage& storage) {
    removeAll();
    Attributes* attributes = storage.getAttributes();
    // The old events are gone by now, so a failed load leaves an empty list rather than the
    // previous content.
    if (!attributes || !loadHeader(storage))
        return false;
    Archive* archive = storage.getArchive();
    if (archive && archive->omitsTypeIds()) {
        // Attribute sets, each made into an event by the list; the entries are read as they
        // come, whatever count the file claims.
        auto sets = adopt(attributes->newQueueIterator("events", &Attributes::metaClass));
        while (sets && !sets->done()) {
            auto* set = dynamic_cast<Attributes*>(sets->next());
            if (!set)
                continue;
            auto event = adopt(createEvent(set));
            // An event that cannot load or is not accepted is released with the pointer and
            // skipped; the load as a whole still succeeds.
            if (event && event->load(Storage(set, archive)) && addEvent(event.get()))
                static_cast<void>(event.detach());  // the list owns it
        }
        return true;
    }
    // Every event of the nameless queue; other values are passed over.
    auto objects = adopt(attributes->newQueueIterator(CString(), getStoredEventClass()));
    while (objects && !objects->done()) {
        // The queue keeps its own reference to the object, so another one is taken here and passed
        // to the list once the event is in.
        auto event = share(dynamic_cast<TimeEvent*>(objects->next()));
        if (event && event->getList())  // stored in memory from a list that still holds it
            event = AutoPtr<TimeEvent>::adopt(static_cast<TimeEvent*>(event->clone()));
        if (event && addEvent(event.get()))
            static_cast<void>(event.detach());  // the list's reference
    }
    return true;
}

bool TimeEventList::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes || !saveHeader(storage))
        return false;
    Archive* archive = storage.getArchive();
    if (archive && archive->omitsTypeIds())
        return isEmpty() || attributes->queueObjectStates("events", *this, archive);
    // Every event must be able to save itself, so that a list is never stored in part.
    for (auto* event = getFirstEvent(); event; event = nextEvent(event)) {
        // What the probe collects is thrown away; the real writing starts only after every event
        // has passed.
        Attributes probe;
        if (!event->save(Storage(&probe, archive)))
            return false;
    }
    return isEmpty() || attributes->queueObjects(CString(), *this, IAttributeList::kShare);
}

bool TimeEventList::save(const OutputStorage& storage) const {
    return storage.getWriter() && saveHeader(Storage()) && storage.writeEvents(*this);
}

// The pending range grows to cover each change: 4 to 6 followed by 1 to 2 gives 1 to 6, with the
// gap included.
void TimeEventList::widenChangedRange(double from, double to) {
    changedStart = std::min(changedStart, from);
    changedEnd = std::max(changedEnd, to);
}

void TimeEventList::signalChanged() {
    if (!hasPendingChanges())
        return;
    signal(Message("changed"));
    // The range is reset after the signal, so that it can still be read while the signal is being
    // handled.
    changedStart = kNothingFrom;
    changedEnd = kNothingTo;
}

// TimeEventWithIDList

TimeEventWithIDList::TimeEventWithIDList(const TimeEventWithIDList& other) : TimeEventList(), lastID(other.lastID) {
    for (const auto* event = other.getFirstEvent(); event; event = nextEvent(event)) {
        auto copy = AutoPtr<Object>::adopt(event->clone());
        auto* copied = dynamic_cast<TimeEvent*>(copy.get());
        if (!copied)
            continue;
        copied->setID(event->getID());
        // The base class add appends without numbering, so the copies keep both the IDs set above
        // and the order of the source, even an unordered one.
        if (TimeEventList::add(copied))
            static_cast<void>(copy.detach());  // the list owns its clones
    }
}

bool TimeEventWithIDList::addEvent(TimeEvent* event) {
    if (!event || event->getList() || !canTakeID(*event) || !TimeEventList::addEvent(event))
        return false;
    // The ID is taken only once the event is in the list, so a refused event uses up no number.
    takeID(*event);
    return true;
}

void TimeEventWithIDList::takeID(TimeEvent& event) {
    const int32 given = event.getID();
    if (given == -1) {
        // -1 stands for no ID, and numbering starts at 1. After an event that brings its own 7,
        // the next one without an ID gets 8; a later one that brings 3 leaves the highest at 7.
        lastID = lastID == -1 ? 1 : lastID + 1;
        event.setID(lastID);
    } else {
        lastID = std::max(lastID, given);
    }
}

bool TimeEventWithIDList::load(const Storage& storage) {
    lastID = -1;
    const bool loaded = TimeEventList::load(storage);
    // Taken from the events after loading, so that the next number lies above every ID in the
    // list, whichever way they came in.
    for (auto* event = getFirstEvent(); event; event = nextEvent(event))
        lastID = std::max(lastID, event->getID());
    return loaded;
}

}  // namespace Quorix
