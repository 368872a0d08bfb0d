// Regions place an event list on the song's time line: where it starts and ends, in which time
// format and context its events count their times and by how much they are offset. An
// EventItem stands for one event of a region, with the event's absolute position.
// RegionEventIterator walks the lyrics events of a source's regions in time order within a
// range, one verse at a time.
//
// Item collections are the exchange form of event sets: an EventCollection holds events with
// their time format, a MultiItemCollection bundles collections. The start-up hook
// "ItemCollection" registers converters between the two, so that a reader asking for a bundle
// also takes a single collection and one asking for a collection class takes a bundle holding
// one.
#pragma once

#include <vector>

#include "quorix/music/mediatime.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/timeevent.h"
#include "quorix/object/iterator.h"

namespace Quorix {

struct IEventRegion : IUnknown {
    QUORIX_DECLARE_IID(0xBEE556A9, 0x2380, 0x4CBD, 0x8C, 0x75, 0x6F, 0x72, 0xDC, 0x9E, 0xC7, 0xE9)

    // The start (end) written into out's time, in out's format; out's context and format stay.
    virtual MediaTime& getStartTime(MediaTime& out) = 0;
    virtual MediaTime& getEndTime(MediaTime& out) = 0;
    // The format and context in which the region's events count their times (the context may
    // be null; no reference added).
    virtual TimeFormat getTimeFormat() = 0;
    virtual MediaTimeContext* getTimeContext() = 0;
    // The region's event list, or null; no reference added.
    virtual IObject* getEventList() = 0;
    // Event time zero against the region start, in the region's format.
    virtual double getOffset() = 0;

protected:
    ~IEventRegion() = default;
};

// One event of a region: the region's operations for the event's absolute position, and the
// event and region behind it.
struct IEventItem : IUnknown {
    QUORIX_DECLARE_IID(0x5E0B7C2D, 0x91A4, 0x4F36, 0x8D, 0x1B, 0x3A, 0x6F, 0xC2, 0x47, 0x0E, 0x95)

    // As IEventRegion.
    virtual MediaTime& getStartTime(MediaTime& out) = 0;
    virtual MediaTime& getEndTime(MediaTime& out) = 0;
    virtual TimeFormat getTimeFormat() = 0;
    virtual MediaTimeContext* getTimeContext() = 0;
    virtual IObject* getEventList() = 0;
    virtual double getOffset() = 0;
    // The held event's data interface, or null; no reference added.
    virtual ITimeEventData* getEventData() = 0;
    // The held region's IEventRegion, or null; no reference added.
    virtual IEventRegion* getRegionInterface() = 0;

protected:
    ~IEventItem() = default;
};

// Told what a region source passes on to its observers (the three arguments are the notifying
// side's).
struct IEventRegionObserver {
    virtual void notify(IUnknown* subject, int32 what, const Variant& argument) = 0;

protected:
    ~IEventRegionObserver() = default;
};

// Hands out the regions of a source, first to last, and passes notices on to its observers.
struct IEventRegionSource : IUnknown {
    QUORIX_DECLARE_IID(0xB7189483, 0xB5F9, 0x4B4A, 0xA9, 0x2B, 0x01, 0x5D, 0x3B, 0x8E, 0xAD, 0x06)

    virtual bool hasRegions() = 0;
    // A new iterator over the regions (one reference), or null.
    virtual Iterator* newRegionIterator() = 0;

    // Observers are borrowed: an observer removes itself before it goes. One added twice is
    // told twice.
    virtual void addRegionObserver(IEventRegionObserver* observer) = 0;
    virtual void removeRegionObserver(IEventRegionObserver* observer) = 0;
    // Hands the arguments to every observer, in the order they were added (one that is removed
    // meanwhile is not told any more).
    virtual void notifyObservers(IUnknown* subject, int32 what, const Variant& argument) = 0;

protected:
    ~IEventRegionSource() = default;
};

// Makes iterators over a source's regions for code that knows only the iterator interface.
struct IEventRegionIteratorFactory : IUnknown {
    QUORIX_DECLARE_IID(0x97BE202C, 0x2DC3, 0x4C70, 0x81, 0xC6, 0xCB, 0x25, 0x7B, 0x26, 0xEB, 0xF5)

    // A new iterator over the regions, first to last (one reference), or null.
    virtual IIterator* createRegionIterator() = 0;

protected:
    ~IEventRegionIteratorFactory() = default;
};

// The observer list of a region source.
class EventRegionObservers {
public:
    void add(IEventRegionObserver* observer) {
        if (observer)
            observers.push_back(observer);
    }
    // Takes one registration of the observer.
    void remove(IEventRegionObserver* observer);
    void notify(IUnknown* subject, int32 what, const Variant& argument);
    int32 count() const { return int32(observers.size()); }

private:
    std::vector<IEventRegionObserver*> observers;
};

class EventRegion : public Linkable, public IEventRegion {
public:
    DECLARE_CLASS_ABSTRACT(EventRegion, Linkable)

    EventRegion() = default;
    EventRegion(const EventRegion& other) : Linkable(other) {}

    // Absolute time into event time: time converted into the region's format (through its
    // own context), minus the region start, plus the offset.
    double toEventTime(const MediaTime& time);
    // Event time into out's format through out's context; returns out.
    MediaTime& fromEventTime(MediaTime& out, double eventTime);
    // The region that holds the events: this one here.
    virtual EventRegion* getRegion() { return this; }

    // The region's list when it is a TimeEventList, else null (no reference added).
    static TimeEventList* getTimeEventList(IEventRegion& region);

    // Read-only script properties "timeFormat", "timeContext", "offset", and "startTime",
    // "endTime" and "lengthTime" as new media time boxes in the region's context and format.
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    // "getStartTime" and "getEndTime" write into a media time box argument, in its format
    // (nothing is written for a missing argument or one of another class; both succeed).
    bool invokeMethod(Variant& result, const IMessage& message) override;

    QUORIX_UNKNOWN_FORWARD(Linkable)
};

// A region filled field by field by its holder.
class TimeEventRegion : public EventRegion {
public:
    DECLARE_CLASS(TimeEventRegion, EventRegion)

    // Without a list, a new empty TimeEventList; both are shared.
    explicit TimeEventRegion(MediaTimeContext* context = nullptr, TimeEventList* events = nullptr);
    // Shares the context and the list of other.
    TimeEventRegion(const TimeEventRegion& other);

    MediaTime& getStart() { return start; }
    MediaTime& getEnd() { return end; }
    void setTimeFormat(TimeFormat format) { timeFormat = format; }
    void setOffset(double value) { offset = value; }
    TimeEventList& getEvents() const { return *eventList; }

    // IEventRegion
    MediaTime& getStartTime(MediaTime& out) override;
    MediaTime& getEndTime(MediaTime& out) override;
    TimeFormat getTimeFormat() override { return timeFormat; }
    MediaTimeContext* getTimeContext() override { return timeContext.get(); }
    IObject* getEventList() override { return eventList->asObject(); }
    double getOffset() override { return offset; }

private:
    MediaTime start;
    MediaTime end;
    TimeFormat timeFormat = TimeFormats::kSeconds;
    AutoPtr<MediaTimeContext> timeContext;
    double offset = 0.0;
    AutoPtr<TimeEventList> eventList;  // never null
};

// One event of a region; holds both.
class EventItem : public EventRegion, public IEventItem {
public:
    DECLARE_CLASS(EventItem, EventRegion)

    // IUnknown: IEventItem, then the interfaces of a region.
    QUORIX_UNKNOWN_FORWARD(EventRegion)

    EventItem() = default;
    EventItem(EventRegion* region, TimeEvent* event) : region(share(region)), event(share(event)) {}
    EventItem(const EventItem& other) : EventRegion(other), region(other.region), event(other.event) {}

    TimeEvent* getEvent() const { return event.get(); }
    EventRegion* getRegion() override { return region ? region->getRegion() : nullptr; }

    // Items are equal when they hold the same event.
    bool equals(const Object& other) const override;

    // The event's start and end in the region; 0 without region or event.
    MediaTime& getStartTime(MediaTime& out) override;
    MediaTime& getEndTime(MediaTime& out) override;
    TimeFormat getTimeFormat() override { return region ? region->getTimeFormat() : TimeFormats::kSeconds; }
    MediaTimeContext* getTimeContext() override { return region ? region->getTimeContext() : nullptr; }
    IObject* getEventList() override { return nullptr; }
    double getOffset() override { return 0.0; }

    ITimeEventData* getEventData() override { return event ? static_cast<ITimeEventData*>(event.get()) : nullptr; }
    IEventRegion* getRegionInterface() override { return region ? static_cast<IEventRegion*>(region.get()) : nullptr; }

    // "region", then the event's properties, then those of a region.
    bool getProperty(Variant& value, const CString& name) override;
    // "clone": a new item without region holding a clone of the event (an empty object value
    // without an event); then the region's methods.
    bool invokeMethod(Variant& result, const IMessage& message) override;

private:
    AutoPtr<EventRegion> region;
    AutoPtr<TimeEvent> event;
};

// Walks the lyrics events of a source's regions, ordered by the regions' starts in seconds
// (equal starts keep the source's order). The iterator holds its regions and the event it
// stands on, so it stays valid when the source is replaced or released meanwhile.
class RegionEventIterator {
public:
    RegionEventIterator(IEventRegionSource* source, const MediaTimeRange& range);

    // The verse that nextInVerse returns (0 at first).
    void setVerse(int32 value) { verse = value; }
    int32 getVerse() const { return verse; }
    int32 countRegions() const { return int32(regions.size()); }
    EventRegion* getCurrentRegion() const { return currentRegion.get(); }

    // The next event of the regions in order, null at the end; newRegion tells whether it is
    // the first of its region.
    TimeEvent* nextEvent(bool& newRegion);
    // The next event of the verse whose absolute time lies in [range start, range end).
    TimeEvent* nextInVerse(bool& newRegion);

private:
    std::vector<AutoPtr<EventRegion>> regions;
    std::size_t nextRegion = 0;
    AutoPtr<EventRegion> currentRegion;
    AutoPtr<TimeEvent> currentEvent;
    int32 verse = 0;
    MediaTimeRange range;
};

// The common class of event collections, for the converters.
class ItemCollection : public Object {
public:
    DECLARE_CLASS_ABSTRACT(ItemCollection, Object)
};

// Events with the time format of their times (musical by default).
class EventCollection : public ItemCollection {
public:
    DECLARE_CLASS(EventCollection, ItemCollection)
    static const UID kClassID;

    EventCollection() = default;
    // Copies the format and clones the events.
    EventCollection(const EventCollection& other);

    TimeFormat getTimeFormat() const { return timeFormat; }
    void setTimeFormat(TimeFormat format) { timeFormat = format; }
    TimeEventList& getEventList() { return events; }
    const TimeEventList& getEvents() const { return events; }

    // The first event's start, counted in the collection's format, into out's format through
    // out's context (0 for an empty collection, and when the formats differ and out has none).
    MediaTime& getStartTime(MediaTime& out) const;

protected:
    TimeFormat timeFormat = TimeFormats::kMusical;
    TimeEventList events;
};

// Item collections bundled; owns them.
class MultiItemCollection : public Object, public IContainer {
public:
    DECLARE_CLASS(MultiItemCollection, Object)
    static const UID kClassID;

    MultiItemCollection() = default;
    // Holds clones of the items.
    MultiItemCollection(const MultiItemCollection& other);

    // Takes over the caller's reference; false (nothing taken) for null.
    bool addItem(ItemCollection* item);
    // The first item whose class carries the id; null when none. No reference added.
    Object* findItem(const UID& classId) const;
    int32 countItems() const { return int32(items.size()); }

    // IContainer: the iterator of the first item that is a container, else null.
    IIterator* createIterator() override;
    QUORIX_UNKNOWN_FORWARD(Object)

private:
    std::vector<AutoPtr<ItemCollection>> items;
};

}  // namespace Quorix
