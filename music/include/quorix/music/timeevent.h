// Time events and their lists. An event is a point (or, in subclasses, a span) on a time line
// that serves as its own list node; a list keeps its events in ascending start order, an
// event with a start already present going after the others. Times are plain numbers in the
// format of whatever holds the list.
#pragma once

#include "quorix/object/objectlist.h"

#include <set>

namespace Quorix {

class TimeEvent : public Linkable {
public:
    DECLARE_CLASS(TimeEvent, Linkable)

    enum Flags : uint32 {
        kSelected = 1 << 0  // the other bits belong to the subclasses
    };

    TimeEvent() = default;
    // A copy is not linked and not selected.
    TimeEvent(const TimeEvent& other);
    TimeEvent& operator=(const TimeEvent&) = delete;

    double getStartTime() const { return start; }
    void setStartTime(double time) { start = time; }
    uint32 getFlags() const { return flags; }
    void setFlags(uint32 value) { flags = value; }
    bool isFlag(uint32 flag) const { return (flags & flag) != 0; }
    void setFlag(uint32 flag, bool state);
    // A value carried without being interpreted.
    uint32 getTag() const { return tag; }
    void setTag(uint32 value) { tag = value; }

    // A point by default: no length, the end is the start.
    virtual bool hasLength() const { return false; }
    virtual double getEndTime() const { return start; }
    virtual void setEndTime(double) {}
    // No id by default (-1).
    virtual int32 getID() const { return -1; }
    virtual void setID(int32) {}

    // Events compare by start; with any other object by address.
    bool equals(const Object& other) const override;
    int32 compare(const Object& other) const override;

protected:
    uint32 flags = 0;
    uint32 tag = 0;
    double start = 0.0;
};

// Owns its events: adding takes over the caller's reference, removeAll and the destructor
// release them.
class TimeEventList : public LinkableList {
public:
    DECLARE_CLASS(TimeEventList, Container)

    TimeEventList();
    // Clones every event of other in order.
    TimeEventList(const TimeEventList& other);

    TimeEvent* getFirstEvent() const { return static_cast<TimeEvent*>(getFirst()); }
    TimeEvent* getLastEvent() const { return static_cast<TimeEvent*>(getLast()); }
    static TimeEvent* nextEvent(const TimeEvent* event) { return static_cast<TimeEvent*>(event->getNext()); }

    // Sorted insertion, constant time when events come in time order. False (nothing taken
    // over) for null and for an event that is in a list already.
    virtual bool addEvent(TimeEvent* event);

    // The last event (in list order) that starts before the time / the first that starts
    // after it; null when none. No reference added.
    TimeEvent* findPreviousBefore(double time) const;
    TimeEvent* findFirstAfter(double time) const;

    // Only events go into the list.
    bool add(Object* object) override;
    bool addSorted(Object* object) override;
};

// Hands every event added without an id the next number, from 1. An event added with an id keeps
// it and does not move the count, but its id is never handed out again: the count passes over it.
class TimeEventWithIDList : public TimeEventList {
public:
    DECLARE_CLASS(TimeEventWithIDList, TimeEventList)

    TimeEventWithIDList() = default;
    // Clones keep their source's ids.
    TimeEventWithIDList(const TimeEventWithIDList& other);

    bool addEvent(TimeEvent* event) override;
    int32 getLastID() const { return lastID; }

private:
    int32 lastID = -1;
    std::set<int32> givenIDs;  // ids that events brought with them, above lastID
};

}  // namespace Quorix
