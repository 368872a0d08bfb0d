#include "quorix/music/timeevent.h"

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

bool TimeEvent::equals(const Object& other) const {
    if (const auto* event = dynamic_cast<const TimeEvent*>(&other))
        return !(start < event->start) && !(event->start < start);
    return &other == this;
}

int32 TimeEvent::compare(const Object& other) const {
    if (const auto* event = dynamic_cast<const TimeEvent*>(&other))
        return start > event->start ? 1 : start < event->start ? -1 : 0;
    const Object* self = this;
    return self > &other ? 1 : self < &other ? -1 : 0;
}

// TimeEventList

TimeEventList::TimeEventList() {
    setOwnsObjects(true);
}

TimeEventList::TimeEventList(const TimeEventList& other) : LinkableList() {
    copyFrom(other);
}

bool TimeEventList::addEvent(TimeEvent* event) {
    if (!event || event->getList())
        return false;
    // In time order the event goes to the end; otherwise after the last event that does not
    // start later.
    const TimeEvent* last = getLastEvent();
    if (!last || !(event->getStartTime() < last->getStartTime()))
        return LinkableList::add(event);
    return LinkableList::addSorted(event);
}

TimeEvent* TimeEventList::findPreviousBefore(double time) const {
    for (auto* event = getLastEvent(); event; event = static_cast<TimeEvent*>(event->getPrevious()))
        if (event->getStartTime() < time)
            return event;
    return nullptr;
}

TimeEvent* TimeEventList::findFirstAfter(double time) const {
    for (auto* event = getFirstEvent(); event; event = nextEvent(event))
        if (event->getStartTime() > time)
            return event;
    return nullptr;
}

bool TimeEventList::add(Object* object) {
    return dynamic_cast<TimeEvent*>(object) && LinkableList::add(object);
}

bool TimeEventList::addSorted(Object* object) {
    return dynamic_cast<TimeEvent*>(object) && LinkableList::addSorted(object);
}

// TimeEventWithIDList

TimeEventWithIDList::TimeEventWithIDList(const TimeEventWithIDList& other)
    : TimeEventList(), lastID(other.lastID), givenIDs(other.givenIDs) {
    for (const auto* event = other.getFirstEvent(); event; event = nextEvent(event)) {
        auto copy = AutoPtr<Object>::adopt(event->clone());
        auto* copied = dynamic_cast<TimeEvent*>(copy.get());
        if (!copied)
            continue;
        copied->setID(event->getID());
        if (TimeEventList::add(copied))
            static_cast<void>(copy.detach());  // the list owns its clones
    }
}

bool TimeEventWithIDList::addEvent(TimeEvent* event) {
    if (!event || event->getList())
        return false;
    const int32 given = event->getID();
    if (given == -1) {
        int32 next = lastID == -1 ? 1 : lastID + 1;
        // Ids below the count can no longer collide; those the count reaches are passed over.
        while (!givenIDs.empty() && *givenIDs.begin() <= next) {
            if (*givenIDs.begin() == next)
                next++;
            givenIDs.erase(givenIDs.begin());
        }
        if (!TimeEventList::addEvent(event))
            return false;
        lastID = next;
        event->setID(lastID);
        return true;
    }
    if (!TimeEventList::addEvent(event))
        return false;
    if (given > lastID)
        givenIDs.insert(given);
    return true;
}

}  // namespace Quorix
