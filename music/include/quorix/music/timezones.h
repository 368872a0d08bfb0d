// The context's further maps: time zones (named stretches of the time line in seconds, each
// starting its own musical time), the key signature map (the key in force from a position in
// quarter notes on), and a list of time ranges that nothing fills yet.
#pragma once

#include "quorix/music/keysignature.h"
#include "quorix/music/mediatime.h"
#include "quorix/strings.h"

#include <vector>

namespace Quorix {

// A zone's information as the context hands it out.
struct TimeZoneInfo {
    double start = 0.0;      // seconds
    double end = 0.0;        // seconds
    double windowEnd = 0.0;  // start + kTimeZoneWindow
    String name;
};

class TimeZone : public Object {
public:
    DECLARE_CLASS(TimeZone, Object)

    TimeZone() = default;
    TimeZone(double start, double end, const String& name) : start(start), end(end), name(name) {}
    TimeZone(const TimeZone& other) = default;

    double start = 0.0;  // seconds
    double end = 0.0;    // seconds; on load limited to start + kTimeZoneWindow
    String name;

    void getInfo(TimeZoneInfo& out) const;

    // "start", "end" and "name"; a missing value keeps its default.
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;
    bool toString(String& text, int32 flags = 0) const override;
};

class TimeZoneMap : public Object {
public:
    DECLARE_CLASS(TimeZoneMap, Object)

    TimeZoneMap() = default;
    // Copies of the zones (names shared).
    TimeZoneMap(const TimeZoneMap& other);
    TimeZoneMap& operator=(const TimeZoneMap&) = delete;

    // A negative time (or not a number): the first zone; else the last zone in list order
    // whose start is at or before the time (its end is not tested). Null when none.
    const TimeZone* findZone(double seconds) const;

    int32 countZones() const { return int32(zones.size()); }
    // Index outside the list: the process-wide empty zone.
    const TimeZone& getZone(int32 index) const;
    // Appends a copy (zones keep the order they are given in).
    void addZone(const TimeZone& zone);
    void removeAll() { zones.clear(); }

    // Read by the tempo envelope; nothing sets it.
    bool isDisabled() const { return disabled; }

    // Storage: every zone as an anonymous TimeZone in the storage's queue; loading replaces the
    // zones by those of the queue, dropping a zone whose start is not a finite number.
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    bool disabled = false;
    std::vector<AutoPtr<TimeZone>> zones;
};

// The zones of a map in list order; holds the map.
class TimeZoneIterator : public Object {
public:
    DECLARE_CLASS_ABSTRACT(TimeZoneIterator, Object)
    Object* clone() const override { return new TimeZoneIterator(*this); }

    explicit TimeZoneIterator(TimeZoneMap* map) : map(share(map)) {}
    TimeZoneIterator(const TimeZoneIterator& other) = default;

    // The next zone's information; false at the end.
    bool next(TimeZoneInfo& out);

private:
    AutoPtr<TimeZoneMap> map;
    int32 index = 0;
};

class KeySignatureMap : public Object {
public:
    DECLARE_CLASS(KeySignatureMap, Object)

    struct Entry {
        KeySignature key;
        double start = 0.0;  // quarters
        bool anchor = false;  // always set for the first entry
    };

    // One entry: no key (root 0, no scale) from 0, anchored.
    KeySignatureMap();
    KeySignatureMap(const KeySignatureMap& other) = default;
    KeySignatureMap& operator=(const KeySignatureMap&) = delete;

    // The entry in force at the position: positions before the second entry give the first;
    // an empty map the process-wide default entry.
    const Entry& getKeySignatureAt(double quarters) const;

    int32 countEntries() const { return int32(entries.size()); }
    // Index outside the list: the default entry.
    const Entry& getEntry(int32 index) const;
    // Appends an entry (no sorting); the first one is always anchored.
    void addEntry(const KeySignature& key, double start, bool anchor);
    void removeAll() { entries.clear(); }

    // Storage: each entry as an anonymous attribute list with the key's attributes, "start"
    // and, when anchored, "anchor" = 1. Loading appends the entries in their stored order; an
    // entry whose start is not a finite number is dropped.
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

private:
    std::vector<Entry> entries;
};

// The two numbers and two values of a range entry after its start and end.
struct RangeValues {
    int32 a = -1;
    int32 b = 0;
    double c = 0.0;
    double d = 0.0;
};

// Ranges {start, end, values} in order; nothing in this system adds one.
class RangeList : public Object {
public:
    DECLARE_CLASS(RangeList, Object)

    struct Entry {
        double start = 0.0;
        double end = 0.0;
        RangeValues values;
    };

    RangeList() = default;
    RangeList(const RangeList& other) = default;

    int32 countEntries() const { return int32(entries.size()); }
    const Entry& getEntry(int32 index) const { return entries[size_t(index)]; }

    // The values of the first entry with start <= t < end; the walk stops at the first entry
    // that starts after t. False when none holds t.
    bool getRangeAt(double t, RangeValues& out) const;

private:
    std::vector<Entry> entries;
};

// Walks the entries of a range list; holds the list.
class RangeIterator : public Object {
public:
    DECLARE_CLASS_ABSTRACT(RangeIterator, Object)
    Object* clone() const override { return new RangeIterator(*this); }

    explicit RangeIterator(RangeList* list) : list(share(list)) {}
    RangeIterator(const RangeIterator& other) = default;

    // Moves to the first entry that ends after t; false when there is none.
    bool seek(double t);
    // The entry at the position, then advances; false at the end.
    bool next(RangeList::Entry& out);

private:
    AutoPtr<RangeList> list;
    int32 index = 0;
};

}  // namespace Quorix
