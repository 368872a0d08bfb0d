/*
 * Places lists of events on a time axis, walks through their lyrics, and bundles collections of
 * events. A region maps between outer time and the time of its list by its start and offset; an
 * event item presents a single event through the region it refers to. RegionEventIterator sorts
 * the regions of a source by start and then steps through their events one by one. Bundles hold
 * collections, and two converters, registered at start-up, turn a bundle into a collection it
 * holds and a collection into a bundle. Conversions between time formats go through a context and
 * give 0 without one.
 */
#include "quorix/music/eventregion.h"

#include "quorix/music/lyrics.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/scripttimes.h"
#include "quorix/object/startup.h"
#include "quorix/storage/objectconverter.h"

#include <algorithm>

namespace Quorix {

DEFINE_CLASS_ABSTRACT(EventRegion, Linkable)
DEFINE_CLASS(TimeEventRegion, EventRegion)
DEFINE_CLASS(EventItem, EventRegion)
DEFINE_CLASS_ABSTRACT(ItemCollection, Object)
DEFINE_CLASS(EventCollection, ItemCollection)
DEFINE_CLASS(MultiItemCollection, Object)

const UID EventCollection::kClassID{0xA7F8A492, 0x3D9A, 0x4188, 0x89, 0x8D, 0x86, 0x2C, 0xE0, 0x1D, 0xAE, 0xD8};
const UID MultiItemCollection::kClassID{0x3650B306, 0xED74, 0x4B31, 0xA0, 0xF7, 0x49, 0x7E, 0x23, 0x0C, 0xF5, 0x7F};

namespace {

// The methods a script host lists for regions and for event items (names only).
constexpr MethodDefinition kEventRegionMethods[] = {
    {"getStartTime", nullptr, nullptr},
    {"getEndTime", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};
// The entry with a null name closes the table.
constexpr MethodDefinition kEventItemMethods[] = {
    {"clone", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

// Only the assignments matter: the initializer attaches both tables while the module's static
// objects are set up, and nothing reads the value. It stands after the class definitions it
// changes.
[[maybe_unused]] const bool regionMethodsAttached =
    (EventRegion::metaClass.methods = kEventRegionMethods, EventItem::metaClass.methods = kEventItemMethods, true);

// A value of one format in another through a context; 0 when they differ and there is none.
double convertRegionTime(MediaTimeContext* context, double value, TimeFormat from, TimeFormat to) {
    // Equal formats need no context, so this case comes before the test for one.
    if (from == to)
        return value;
    return context ? context->convert(value, from, to) : 0.0;
}

// A time written into out's format.
MediaTime& readRegionTimeInto(MediaTime& out, const MediaTime& time) {
    // The conversion uses the context of the given time; out contributes only its format.
    out.setTime(convertRegionTime(time.getContext(), time.getTime(), time.getFormat(), out.getFormat()));
    return out;
}

}  // namespace

// EventRegionObservers

void EventRegionObservers::remove(IEventRegionObserver* observer) {
    // An observer that is not listed is ignored.
    auto found = std::find(observers.begin(), observers.end(), observer);
    if (found == observers.end())
        return;
    observers.erase(found);
}

void EventRegionObservers::notify(IUnknown* subject, int32 what, const Variant& argument) {
    // Works on a copy, because an observer may add or remove entries while it is called, which
    // would invalidate the iteration. One added during the round is not called until the next. The
    // search in the real list matters since the entries are plain pointers, and a removed observer
    // may no longer exist.
    const std::vector<IEventRegionObserver*> listed = observers;
    for (IEventRegionObserver* observer : listed) {
        if (std::find(observers.begin(), observers.end(), observer) == observers.end())
            continue;  // removed by an earlier observer
        observer->notify(subject, what, argument);
    }
}

// EventRegion

tresult EventRegion::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IEventRegion)
    return Linkable::queryInterface(iid, object);
}

// The list's zero lies at the region's start less the offset. For a start of 10 and an offset of 2
// it lies at 8, so an outer time of 13 becomes event time 5. All terms are first brought into the
// region's format.
double EventRegion::toEventTime(const MediaTime& time) {
    const TimeFormat format = getTimeFormat();
    MediaTime start(time.getContext(), format, 0.0);
    getStartTime(start);
    const double value = convertRegionTime(time.getContext(), time.getTime(), time.getFormat(), format);
    return value - (start.getTime() - getOffset());
}

// The inverse of toEventTime: event time 5 with offset 2 and start 10 gives 13, which is then
// converted to the format of out. Here out supplies the context as well.
MediaTime& EventRegion::fromEventTime(MediaTime& out, double eventTime) {
    const TimeFormat format = getTimeFormat();
    MediaTime start(out.getContext(), format, 0.0);
    getStartTime(start);
    const double value = eventTime - getOffset() + start.getTime();
    out.setTime(convertRegionTime(out.getContext(), value, format, out.getFormat()));
    return out;
}

// The result is null when the region's list is not a TimeEventList, so callers have to test it.
TimeEventList* EventRegion::getTimeEventList(IEventRegion& region) {
    return nativeCast<TimeEventList>(region.getEventList());
}

bool EventRegion::getProperty(Variant& value, const CString& name) {
    if (name == CString("timeFormat")) {
        value = Variant(int64(getTimeFormat()));
    } else if (name == CString("offset")) {
        value = Variant(getOffset());
    } else if (name == CString("timeContext")) {
        MediaTimeContext* context = getTimeContext();
        value = Variant(context ? context->asUnknown() : static_cast<IUnknown*>(nullptr));
        // The Variant takes a reference of its own to the context.
        value.share();
    } else if (name == CString("startTime") || name == CString("endTime") || name == CString("lengthTime")) {
        MediaTime time(getTimeContext(), getTimeFormat(), 0.0);
        if (name == CString("startTime")) {
            getStartTime(time);
        } else if (name == CString("endTime")) {
            getEndTime(time);
        } else {
            MediaTime start(getTimeContext(), getTimeFormat(), 0.0);
            getStartTime(start);
            getEndTime(time);
            // The length is a difference in the region's own format, read with the same context
            // for both ends: 2 and 10 give 8.
            time.setTime(time.getTime() - start.getTime());
        }
        auto box = adopt(new BoxedMediaTime(time));
        value = Variant(box->asUnknown());
        value.share();  // the Variant holds a reference of its own
    } else {
        return Linkable::getProperty(value, name);
    }
    return true;
}

bool EventRegion::invokeMethod(Variant& result, const IMessage& message) {
    const CString& id = message.getID();
    const bool start = id == CString("getStartTime");
    if (!start && id != CString("getEndTime"))
        return Linkable::invokeMethod(result, message);
    const Variant& argument = message.getArg(0);
    // The time is written into the caller's box, in the format and context the box already has,
    // and result is left alone. An argument of another kind changes nothing, yet the method counts
    // as handled.
    if (auto* box = argument.isObject() ? nativeCast<BoxedMediaTime>(argument.objectValue()) : nullptr)
        start ? getStartTime(box->time) : getEndTime(box->time);
    return true;
}

// Properties cannot be set by name, and the base class is not asked either.
bool EventRegion::setProperty(const CString&, const Variant&) {
    return false;
}

// TimeEventRegion

TimeEventRegion::TimeEventRegion(MediaTimeContext* context, TimeEventList* events)
    : start(context, TimeFormats::kSeconds, 0.0),
      end(context, TimeFormats::kSeconds, 0.0),
      timeContext(share(context)),
      eventList(events ? share(events) : adopt(new TimeEventList)) {}

// The copy refers to the same event list instead of cloning it, so an edit through one region
// shows in the other. Start, end and offset are separate values.
TimeEventRegion::TimeEventRegion(const TimeEventRegion& other)
    : EventRegion(other),
      start(other.start),
      end(other.end),
      timeFormat(other.timeFormat),
      timeContext(other.timeContext),
      offset(other.offset),
      eventList(other.eventList) {}

// Converted with the context stored in start, whatever context out has.
MediaTime& TimeEventRegion::getStartTime(MediaTime& out) {
    return readRegionTimeInto(out, start);
}

MediaTime& TimeEventRegion::getEndTime(MediaTime& out) {
    return readRegionTimeInto(out, end);
}

// EventItem

bool EventItem::equals(const Object& other) const {
    // Two items are equal when they present the same event object; their regions are not compared.
    if (const auto* item = dynamic_cast<const EventItem*>(&other))
        return item->event.get() == event.get();
    return &other == this;
}

MediaTime& EventItem::getStartTime(MediaTime& out) {
    // An item without a region or an event has no position, and 0 stands in for it.
    if (!region || !event) {
        out.setTime(0.0);
        return out;
    }
    // The event's start is relative to its list; the region adds its own start and offset.
    return region->fromEventTime(out, event->getStartTime());
}

MediaTime& EventItem::getEndTime(MediaTime& out) {
    if (!region || !event) {
        out.setTime(0.0);
        return out;
    }
    return region->fromEventTime(out, event->getEndTime());
}

tresult EventItem::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IEventItem)
    return EventRegion::queryInterface(iid, object);
}

bool EventItem::invokeMethod(Variant& result, const IMessage& message) {
    if (message.getID() != CString("clone"))
        return EventRegion::invokeMethod(result, message);
    // An item without an event, or a clone that is not a TimeEvent, leads to a null result, which
    // is still a handled call.
    auto copy = event ? adopt(dynamic_cast<TimeEvent*>(event->clone())) : AutoPtr<TimeEvent>();
    if (!copy) {
        result = Variant(static_cast<IUnknown*>(nullptr));
        return true;
    }
    // The copy belongs to no region, so getStartTime and getEndTime of the new item give 0.
    auto item = adopt(new EventItem(nullptr, copy.get()));
    result = Variant(item->asUnknown());
    result.share();  // the Variant holds a reference of its own
    return true;
}

bool EventItem::getProperty(Variant& value, const CString& name) {
    if (name == CString("region")) {
        if (region) {
            value = Variant(region->asUnknown());
            value.share();
        }
        // Handled even without a region; value then stays as the caller passed it.
        return true;
    }
    // The event is asked before the region properties, so its own property wins when both know the
    // name.
    if (event && event->getProperty(value, name))
        return true;
    return EventRegion::getProperty(value, name);
}

// RegionEventIterator

RegionEventIterator::RegionEventIterator(IEventRegionSource* source, const MediaTimeRange& range) : range(range) {
    // Without a source or an iterator the list of regions stays empty, and nextEvent ends at once.
    if (!source)
        return;
    auto iterator = adopt(source->newRegionIterator());
    if (!iterator)
        return;
    // Ordered by start in seconds, read through the first region's context; objects that are
    // no regions are passed over.
    MediaTimeContext* context = nullptr;
    // Every start is read in seconds through one context, because only then can the numbers be
    // compared.
    auto startOf = [&](EventRegion& region) {
        MediaTime start(context, TimeFormats::kSeconds, 0.0);
        return region.getStartTime(start).getTime();
    };
    std::vector<double> starts;
    while (Object* object = iterator->next()) {
        auto* region = dynamic_cast<EventRegion*>(object);
        if (!region)
            continue;
        // Has to come before startOf, which uses this context for the first region too.
        if (regions.empty())
            context = region->getTimeContext();
        const double start = startOf(*region);
        std::size_t at = 0;
        // Stops behind equal starts, so regions with the same start stay in the order of the
        // source: with starts 1 and 3, another 3 goes to index 2 and a 2 to index 1. Both vectors
        // are changed at the same index and stay parallel.
        while (at < starts.size() && !(starts[at] > start))
            at++;
        regions.insert(regions.begin() + std::ptrdiff_t(at), share(region));
        starts.insert(starts.begin() + std::ptrdiff_t(at), start);
    }
}

// Steps to the next event of the current list, or to the first one of a following region.
// newRegion is false only when the previous event had a successor in its list.
TimeEvent* RegionEventIterator::nextEvent(bool& newRegion) {
    newRegion = true;
    if (currentEvent) {
        // An event that was taken out of its list in the meantime has no successor, so the walk
        // goes on with the next region. The reference held here keeps such an event alive until
        // then.
        TimeEvent* following = currentEvent->getList() ? TimeEventList::nextEvent(currentEvent.get()) : nullptr;
        newRegion = following == nullptr;
        currentEvent = share(following);
    }
    // Passes over regions whose list is empty or holds no lyrics. At the end currentRegion becomes
    // null, and further calls answer null again.
    while (!currentEvent) {
        if (nextRegion >= regions.size()) {
            currentRegion = nullptr;
            return nullptr;
        }
        currentRegion = regions[nextRegion++];
        if (auto* lyrics = dynamic_cast<LyricsEventList*>(EventRegion::getTimeEventList(*currentRegion)))
            currentEvent = share(lyrics->getFirstEvent());
    }
    return currentEvent.get();
}

TimeEvent* RegionEventIterator::nextInVerse(bool& newRegion) {
    while (TimeEvent* event = nextEvent(newRegion)) {
        auto* lyric = dynamic_cast<LyricsEvent*>(event);
        if (!lyric || lyric->getVerse() != verse)
            continue;
        // Each region may have its own format, so the limits are converted again for each event
        // and compared in that format.
        const TimeFormat format = currentRegion->getTimeFormat();
        MediaTime time(currentRegion->getTimeContext(), format, 0.0);
        const double t = currentRegion->fromEventTime(time, event->getStartTime()).getTime();
        const double from = convertRegionTime(range.start.getContext(), range.start.getTime(), range.start.getFormat(), format);
        const double to = convertRegionTime(range.end.getContext(), range.end.getTime(), range.end.getFormat(), format);
        // The range includes its start and excludes its end: for 4 to 8, an event at 4 is returned
        // and one at 8 is not, so adjoining ranges do not share an event.
        if (from <= t && t < to)
            return event;
    }
    return nullptr;
}

// EventCollection

EventCollection::EventCollection(const EventCollection& other)
    : ItemCollection(other), timeFormat(other.timeFormat), events(other.events) {}

MediaTime& EventCollection::getStartTime(MediaTime& out) const {
    const TimeEvent* first = events.getFirstEvent();
    // The events have no context of their own here, so the one in out is used. An empty collection
    // starts at 0.
    out.setTime(first ? convertRegionTime(out.getContext(), first->getStartTime(), timeFormat, out.getFormat()) : 0.0);
    return out;
}

// MultiItemCollection

MultiItemCollection::MultiItemCollection(const MultiItemCollection& other) : Object(other), IContainer() {
    // Items are cloned, so changes to one bundle's collections do not reach the other. A clone
    // that is not an ItemCollection is left out.
    for (const auto& item : other.items)
        if (auto copy = adopt(dynamic_cast<ItemCollection*>(item->clone())))
            items.push_back(std::move(copy));
}

tresult MultiItemCollection::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IContainer)
    return Object::queryInterface(iid, object);
}

bool MultiItemCollection::addItem(ItemCollection* item) {
    if (!item)
        return false;
    // Takes over the caller's reference instead of adding one; a caller that wants to keep the
    // item must retain it first.
    items.push_back(adopt(item));
    return true;
}

Object* MultiItemCollection::findItem(const UID& classId) const {
    // Climbs from the item's class through its parents, so the id of a base class also finds a
    // derived item. The first match in the order of adding wins, and the pointer is borrowed.
    for (const auto& item : items)
        for (const MetaClass* record = item->getClass(); record; record = record->getParent())
            if (record->classID == classId)
                return item.get();
    return nullptr;
}

IIterator* MultiItemCollection::createIterator() {
    for (const auto& item : items) {
        IContainer* container = nullptr;
        // The interface comes with a reference, which is released once the iterator exists. Only
        // the first item that is a container is iterated; later ones are not visited.
        if (item->queryInterface(IContainer::iid, reinterpret_cast<void**>(&container)) == kResultOk && container) {
            IIterator* iterator = container->createIterator();
            container->release();
            return iterator;
        }
    }
    return nullptr;
}

// The converters between collections and bundles.

namespace {

// A bundle into the item of a class it holds.
class BundleItemConverter : public Object, public IObjectConverter {
public:
    QUORIX_UNKNOWN_FORWARD(Object)

    bool canConvert(IUnknown* object, const UID& iid) override {
        auto* bundle = nativeCast<MultiItemCollection>(object);
        // Uses the same lookup as convert, so both agree on what can be converted.
        return bundle && bundle->findItem(iid);
    }
    IUnknown* convert(IUnknown* object, const UID& iid) override {
        auto* bundle = nativeCast<MultiItemCollection>(object);
        Object* item = bundle ? bundle->findItem(iid) : nullptr;
        if (!item)
            return nullptr;
        // The caller receives a reference of its own, while the bundle goes on holding the item.
        item->retain();
        return item->asUnknown();
    }
};

tresult BundleItemConverter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectConverter)
    return Object::queryInterface(iid, object);
}

// A collection into a new bundle that holds it.
class CollectionBundleConverter : public Object, public IObjectConverter {
public:
    QUORIX_UNKNOWN_FORWARD(Object)

    bool canConvert(IUnknown* object, const UID& iid) override {
        // Any collection qualifies, but the bundle's class is the only target.
        return iid == MultiItemCollection::kClassID && nativeCast<ItemCollection>(object);
    }
    IUnknown* convert(IUnknown* object, const UID& iid) override {
        auto* collection = nativeCast<ItemCollection>(object);
        if (!(iid == MultiItemCollection::kClassID) || !collection)
            return nullptr;
        auto* bundle = new MultiItemCollection;
        if (!bundle)
            return nullptr;
        // share makes a further reference and detach hands it to addItem, which takes it over; the
        // one the caller holds is not consumed.
        bundle->addItem(share(collection).detach());
        // The reference from new goes to the caller.
        return bundle->asUnknown();
    }
};

tresult CollectionBundleConverter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectConverter)
    return Object::queryInterface(iid, object);
}

bool registerCollectionConverters() {
    // The ids are written into the class records before the converters are added, because findItem
    // compares against them.
    EventCollection::metaClass.classID = EventCollection::kClassID;
    MultiItemCollection::metaClass.classID = MultiItemCollection::kClassID;
    LyricsEventCollection::metaClass.classID = LyricsEventCollection::kClassID;
    // Held as Object so that both classes fit into one list; the dynamic_cast below then reaches
    // their converter interface.
    for (AutoPtr<Object> converter : {adopt<Object>(new BundleItemConverter), adopt<Object>(new CollectionBundleConverter)}) {
        if (!converter)
            return false;
        ObjectConverter::instance().addConverter(dynamic_cast<IObjectConverter*>(converter.get()));
    }
    return true;
}

// Passes the function itself on for start-up instead of calling it here.
Initializer collectionConvertersInit(registerCollectionConverters, "ItemCollection", 1000);

}  // namespace

}  // namespace Quorix
