// Time events and their lists. An event is a point (or, in subclasses, a span) on a time line
// that serves as its own list node; a list keeps its events in ascending start order, an
// event with a start already present going after the others. Times are plain numbers in the
// format of whatever holds the list.
//
// Stored form: an event writes "start" (when not 0); a list queues its events under the empty
// name (XML and binary archives write each as an object of its class) or, for archives that
// store no class names (JSON and UBJSON without type ids), as attribute sets under "events"
// that the list's createEvent turns into events. Times from a file that are no finite number
// refuse the event; the list keeps the others.
#pragma once

#include "quorix/object/attributes.h"
#include "quorix/object/objectlist.h"

#include <cstdint>
#include <vector>

namespace Quorix {

// The fixed part of an event's data record (little-endian); the classes' own fields follow.
struct TimeEventData {
    uint32 type = 0;  // written by getData
    uint32 size = 0;  // the caller's buffer; fields beyond it are neither read nor written
    double start = 0.0;
    uint32 tag = 0;
    uint32 flags = 0;  // the selection bit included
};
static_assert(sizeof(TimeEventData) == 24);

// An event as a plain record, for code that knows nothing of the event classes.
struct ITimeEventData : IUnknown {
    QUORIX_DECLARE_IID(0x4298B013, 0x0AB6, 0x4BE5, 0xB6, 0x59, 0xF1, 0xCF, 0x0E, 0x81, 0xC0, 0x28)

    // The four-character code of the class's record layout (0 for a plain event).
    virtual uint32 getType() = 0;
    // True for the type and for the event's second type.
    virtual bool isType(uint32 code) = 0;
    // Fills the record as far as its size allows; false when it is smaller than the common part.
    virtual bool getData(TimeEventData* data) = 0;
    // Takes the record's values (not its type); false when it is smaller than the common part or
    // its start is no finite number.
    virtual bool setData(const TimeEventData* data) = 0;
    virtual uint32 getDataSize() = 0;

protected:
    ~ITimeEventData() = default;
};

class TimeEvent : public Linkable, public ITimeEventData {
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
    virtual double getMinLength() const { return 0.0; }
    virtual double getEndTime() const { return start; }
    virtual void setEndTime(double) {}
    // No id by default (-1).
    virtual int32 getID() const { return -1; }
    virtual void setID(int32) {}
    // The vertical position (a pitch, a lane); 0 by default.
    virtual int32 getVertical() const { return 0; }
    virtual void setVertical(int32) {}

    // Events compare by start; with any other object by address.
    bool equals(const Object& other) const override;
    int32 compare(const Object& other) const override;

    // "start" (0 when missing); false when it is present but no finite number.
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;
    bool save(const OutputStorage& storage) const override;
    // Read-only script properties: "start", "end", "length", "vertical", "selected", "hasLength".
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;

    // A second type code that isType also accepts; 0 here.
    virtual uint32 getAltType() const { return 0; }
    // ITimeEventData: type 0, the 24 bytes of the common part.
    uint32 getType() override { return 0; }
    bool isType(uint32 code) override { return code == getType() || code == getAltType(); }
    bool getData(TimeEventData* data) override;
    bool setData(const TimeEventData* data) override;
    uint32 getDataSize() override { return sizeof(TimeEventData); }

    QUORIX_UNKNOWN_FORWARD(Linkable)

protected:
    uint32 flags = 0;
    uint32 tag = 0;
    double start = 0.0;
};

// Walks the events of a list as data records.
struct ITimeEventIterator : IUnknown {
    QUORIX_DECLARE_IID(0x1ECD4BF5, 0xB37D, 0x4DFD, 0x97, 0x56, 0xB3, 0xB7, 0xBD, 0x9E, 0xBB, 0x42)

    // The record interface of the current event (no reference added), then on to the next;
    // null at the end.
    virtual ITimeEventData* nextEvent() = 0;

protected:
    ~ITimeEventIterator() = default;
};

struct ITimeEventList : IUnknown {
    QUORIX_DECLARE_IID(0x5C3A91D2, 0x6E47, 0x4B18, 0x9F, 0x0A, 0x2D, 0x81, 0x6C, 0x4E, 0x73, 0xB5)

    // A new iterator over the events, one reference for the caller.
    virtual ITimeEventIterator* createEventIterator() = 0;

protected:
    ~ITimeEventList() = default;
};

class TimeEventList;

class TimeEventListIterator : public LinkableListIterator, public ITimeEventIterator {
public:
    explicit TimeEventListIterator(const TimeEventList& list);

    ITimeEventData* nextEvent() override;
    QUORIX_UNKNOWN_FORWARD(LinkableListIterator)
};

// Owns its events: adding takes over the caller's reference, removeAll and the destructor
// release them.
class TimeEventList : public LinkableList, public ITimeEventList {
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
    // Subclasses read and write attributes of their own here; true.
    virtual bool loadHeader(const Storage& storage);
    virtual bool saveHeader(const Storage& storage) const;
    // The event for one stored attribute set (archives without class names); null here.
    virtual TimeEvent* createEvent(Attributes* set) const;

    // The last event (in list order) that starts before the time / the first that starts
    // after it; null when none. No reference added. A search after the list changed orders
    // its events in an index once; searches after that take logarithmic time.
    TimeEvent* findPreviousBefore(double time) const;
    TimeEvent* findFirstAfter(double time) const;

    // Only events go into the list.
    bool add(Object* object) override;
    bool addSorted(Object* object) override;
    bool remove(Object* object) override;
    void removeAll() override;

    // Replaces the events by those stored (see the top of this file); false, with the list
    // empty, when the header does not load.
    bool load(const Storage& storage) override;
    using Object::save;
    // False when the header or one event fails to save (nothing of the events is stored then).
    bool save(const Storage& storage) const override;
    bool save(const OutputStorage& storage) const override;

    // The range of pending changes, which edits widen; signalChanged reports it to the
    // observers ("changed") and clears it. Nothing is sent while nothing is pending.
    void widenChangedRange(double from, double to);
    bool hasPendingChanges() const { return changedEnd > changedStart; }
    double getChangedStart() const { return changedStart; }
    double getChangedEnd() const { return changedEnd; }
    void signalChanged();

    // The classes a stored list may create.
    static const MetaClass* getStoredEventClass() { return &TimeEvent::metaClass; }

    // ITimeEventList
    ITimeEventIterator* createEventIterator() override;
    QUORIX_UNKNOWN_FORWARD(LinkableList)

protected:
    // Links an event of no list before an event of this list (null: at the end), for lists
    // with an order of their own; false, nothing taken, otherwise.
    bool insertEventBefore(TimeEvent* event, TimeEvent* before);

private:
    static constexpr double kNothingFrom = 1.7976931348623156e200;
    static constexpr double kNothingTo = 2.2250738585072015e-200;
    double changedStart = kNothingFrom;
    double changedEnd = kNothingTo;
    // Some of the events in list order (all of them after a rebuild; events appended in time
    // order join at once). Between two of them lie only events that joined out of order, at
    // most as many as the index holds, so that a search ends after a few steps along the links.
    struct IndexEntry {
        double start;  // the event's, kept beside it so that a search reads no event
        TimeEvent* event;
    };
    mutable std::vector<IndexEntry> index;
    mutable int32 unindexed = 0;   // events not in the index
    mutable bool indexValid = false;
    bool ordered = true;  // false once add put an event out of order: searches walk the links

    void resetIndex();
    void rebuildIndex() const;
    // The last event that starts at or before the time (inclusive) or before it, null when none.
    TimeEvent* findLastBefore(double time, bool inclusive) const;
};

// Hands every event added without an id the next number, from 1. An event added with an id keeps
// it and raises the count to it, so that ids handed out later never collide with it.
class TimeEventWithIDList : public TimeEventList {
public:
    DECLARE_CLASS(TimeEventWithIDList, TimeEventList)

    TimeEventWithIDList() = default;
    // Clones keep their source's ids.
    TimeEventWithIDList(const TimeEventWithIDList& other);

    bool addEvent(TimeEvent* event) override;
    int32 getLastID() const { return lastID; }

    // After the events, the count is the highest id loaded (-1 without one).
    bool load(const Storage& storage) override;
    using TimeEventList::save;

protected:
    // Whether an id is left for the event (one without an id needs a fresh one).
    bool canTakeID(const TimeEvent& event) const { return event.getID() != -1 || lastID != INT32_MAX; }
    // Gives an event without an id the next one, or raises the count to the event's id.
    void takeID(TimeEvent& event);

private:
    int32 lastID = -1;
};

}  // namespace Quorix
