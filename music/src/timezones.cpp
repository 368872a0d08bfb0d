/*
 * Keeps time zones, key signatures and value ranges in lists and finds the entry that applies at a
 * position. The zone and key maps save each element as an unnamed queued object; loading drains
 * that queue and drops elements whose start is not finite. Position lookups expect ascending
 * starts and nothing here sorts, so elements must be added and queued in order.
 */
#include "quorix/music/timezones.h"

#include "quorix/music/timevaluereader.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"

#include <cmath>

namespace Quorix {

DEFINE_CLASS(TimeZone, Object)
DEFINE_CLASS(TimeZoneMap, Object)
DEFINE_CLASS_ABSTRACT(TimeZoneIterator, Object)
DEFINE_CLASS(KeySignatureMap, Object)
DEFINE_CLASS(RangeList, Object)
DEFINE_CLASS_ABSTRACT(RangeIterator, Object)

namespace {

// Built on first use and kept until exit, so getZone can return a reference even for an index
// outside the list.
const TimeZone& emptyZone() {
    static const TimeZone zone;
    return zone;
}

const KeySignatureMap::Entry& defaultKeyEntry() {
    static const KeySignatureMap::Entry entry{KeySignature(), 0.0, true};
    return entry;
}

}  // namespace

//------------------------------------------------------------------------------------------
// TimeZone, TimeZoneMap
//------------------------------------------------------------------------------------------

void TimeZone::getInfo(TimeZoneInfo& out) const {
    out.start = start;
    out.end = end;
    out.windowEnd = start + kTimeZoneWindow;
    out.name = name;
}

bool TimeZone::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    a.setFloat("start", start);
    a.setFloat("end", end);
    a.setString("name", name);
    return true;
}

bool TimeZone::load(const Storage& storage) {
    const Attributes& a = *storage.getAttributes();
    const TimeValueReader reader(a);
    // An absent start keeps the current one. An unusable one becomes NaN, which TimeZoneMap::load
    // detects to drop the zone.
    start = reader.getElementNumber("start", start);
    reader.getNumber("end", end);
    if (const AttributeEntry* entry = a.lookup("name"))
        entry->getValue().toString(name);
    // Caps the end at one window after the start and keeps an earlier end. The negated test is
    // also true when either side is NaN.
    if (!(end <= start + kTimeZoneWindow))
        end = start + kTimeZoneWindow;
    return true;
}

bool TimeZone::toString(String& text, int32) const {
    text = name;
    return true;
}

// Deep copy: every zone is cloned, so changing a zone in one map leaves the other alone.
TimeZoneMap::TimeZoneMap(const TimeZoneMap& other) : Object(other), disabled(other.disabled) {
    zones.reserve(other.zones.size());
    for (const AutoPtr<TimeZone>& zone : other.zones)
        zones.push_back(adopt(new TimeZone(*zone)));
}

const TimeZone* TimeZoneMap::findZone(double seconds) const {
    if (zones.empty())
        return nullptr;
    // Negative and NaN positions both fail this comparison and get the first zone, whatever its
    // start.
    if (!(seconds >= 0.0))
        return zones.front().get();
    // Scans backwards so the last zone already started wins; its end is not consulted. With starts
    // 0, 60 and 120, position 90 passes over 120 and returns the zone at 60.
    for (size_t i = zones.size(); i-- > 0;)
        if (zones[i]->start <= seconds)
            return zones[i].get();
    return nullptr;
}

const TimeZone& TimeZoneMap::getZone(int32 index) const {
    return index >= 0 && index < countZones() ? *zones[size_t(index)] : emptyZone();
}

void TimeZoneMap::addZone(const TimeZone& zone) {
    zones.push_back(adopt(new TimeZone(zone)));
}

bool TimeZoneMap::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    for (const AutoPtr<TimeZone>& zone : zones)
        a.queueObject(CString(), new TimeZone(*zone), IAttributeList::kTakeOver);
    return true;
}

bool TimeZoneMap::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    std::vector<AutoPtr<TimeZone>> loaded;
    // Zones gather in a separate list and replace the old ones in a single swap, so an empty queue
    // leaves an empty map.
    while (auto zone = adopt(static_cast<TimeZone*>(a.unqueueObject(CString(), &TimeZone::metaClass))))
        if (std::isfinite(zone->start))
            loaded.push_back(zone);
    zones.swap(loaded);
    return true;
}

bool TimeZoneIterator::next(TimeZoneInfo& out) {
    if (!map || index >= map->countZones())
        return false;
    map->getZone(index++).getInfo(out);
    return true;
}

//------------------------------------------------------------------------------------------
// KeySignatureMap
//------------------------------------------------------------------------------------------

KeySignatureMap::KeySignatureMap() {
    // A new map already answers lookups with the default key from 0. Loading clears this entry, so
    // an empty queue leaves no entries.
    entries.push_back(defaultKeyEntry());
}

const KeySignatureMap::Entry& KeySignatureMap::getEntry(int32 index) const {
    return index >= 0 && index < countEntries() ? entries[size_t(index)] : defaultKeyEntry();
}

void KeySignatureMap::addEntry(const KeySignature& key, double start, bool anchor) {
    // The first entry of an empty list becomes an anchor whatever the caller passes; load applies
    // the same rule.
    entries.push_back(Entry{key, start, anchor || entries.empty()});
}

const KeySignatureMap::Entry& KeySignatureMap::getKeySignatureAt(double quarters) const {
    // A single entry applies everywhere, even before its own start.
    if (entries.size() == 1)
        return entries.front();
    if (entries.empty())
        return defaultKeyEntry();
    if (quarters >= entries.back().start)
        return entries.back();
    // The entry before the first one that starts too late applies. With starts 0, 8 and 16,
    // position 10 stops at 16 and returns the entry at 8. Beginning at index 1 gives positions
    // before the first start the first entry.
    for (size_t i = 1; i < entries.size(); i++)
        if (entries[i].start > quarters)
            return entries[i - 1];
    // Only a position that is not a number gets here.
    return entries.front();
}

bool KeySignatureMap::save(const Storage& storage) const {
    Attributes& a = *storage.getAttributes();
    for (const Entry& entry : entries) {
        auto list = adopt(new Attributes);
        entry.key.save(Storage(list.get(), storage.getArchive()));
        list->setFloat("start", entry.start);
        // Written only for anchors; load reads a missing attribute as 0.
        if (entry.anchor)
            list->setInt("anchor", 1);
        a.queueObject(CString(), list.detach(), IAttributeList::kTakeOver);
    }
    return true;
}

bool KeySignatureMap::load(const Storage& storage) {
    Attributes& a = *storage.getAttributes();
    entries.clear();
    while (auto list = adopt(static_cast<Attributes*>(a.unqueueObject(CString(), &Attributes::metaClass)))) {
        Entry entry;
        entry.key.load(Storage(list.get(), storage.getArchive()));
        const TimeValueReader reader(*list);
        entry.start = reader.getElementNumber("start", 0.0);
        if (!std::isfinite(entry.start))
            continue;
        int64 anchor = 0;
        reader.getInteger("anchor", anchor);
        // Looks at the entries accepted so far, so if the first queued one is skipped, the next
        // becomes the anchor.
        entry.anchor = entries.empty() || anchor != 0;
        entries.push_back(entry);
    }
    return true;
}

//------------------------------------------------------------------------------------------
// RangeList
//------------------------------------------------------------------------------------------

bool RangeList::getRangeAt(double t, RangeValues& out) const {
    // Ranges include their start but not their end: with 2 to 5 and 5 to 9, t = 5 yields the
    // second. An entry starting after t ends the search, which is why order matters. Without a
    // match, out stays unchanged.
    for (const Entry& entry : entries) {
        if (entry.start > t)
            return false;
        if (t < entry.end) {
            out = entry.values;
            return true;
        }
    }
    return false;
}

// Positions the iterator so that next delivers the first entry ending after t. Unlike getRangeAt,
// that entry may start later than t. A NaN t passes over all entries and gives false.
bool RangeIterator::seek(double t) {
    index = 0;
    while (list && index < list->countEntries() && !(list->getEntry(index).end > t))
        index++;
    return list && index < list->countEntries();
}

bool RangeIterator::next(RangeList::Entry& out) {
    if (!list || index >= list->countEntries())
        return false;
    out = list->getEntry(index++);
    return true;
}

}  // namespace Quorix
