// The adapter that turns events of the format readers into IJsonHandler calls (internal).
#pragma once

#include "json_internal.h"
#include "string_object.h"
#include "text_slot.h"

#include "quorix/json.h"

#include <optional>

namespace Quorix {

// A new string object of this library with UTF-8 text; null when it cannot be allocated.
IString* createStringFromUTF8(const char* text, size_t length);
// The same for a text that is ASCII throughout: its bytes are widened in one pass.
IString* createStringFromASCII(const char* text, size_t length);

// Texts up to this many bytes may be written into the object of a String value that nobody
// else holds (see assignText); longer ones always get an object of their own.
constexpr size_t kReusedTextBytes = 1024;

// Sets value to the UTF-8 text (ascii: ASCII throughout). While value alone holds a string
// object of this library whose block has room, the text is written into that object, so
// that a value the handler did not keep costs no allocation; otherwise value gets a new
// object. On a failed allocation value is the empty text.
void assignText(String& value, const char* text, size_t length, bool ascii);

// Strings made from UTF-8 texts, remembered by their bytes so that texts that a document
// repeats (keys above all) are converted once. A text may stand in its slot or in the slot's
// neighbour, so that two texts of one slot can both stay; the table starts small and grows
// while texts find both places taken. Where both are taken, a text is taken in at its second
// sighting only: a stream of texts that never come again (identifiers, time stamps) then
// passes by without pushing out those that do. A tag of each slot's text stands in a small
// table of its own, so that a look-up that misses does not read the entries.
// Reads 8 bytes from the start of every text: the readers keep texts in buffers with room
// to spare behind them.
template <size_t MaxLength>
class StringCache {
public:
    static constexpr size_t kMaxLength = MaxLength;

    StringCache() = default;
    ~StringCache() {
        delete[] entries;
        delete[] tags;
    }
    StringCache(const StringCache&) = delete;
    StringCache& operator=(const StringCache&) = delete;

    // The string for text (length <= kMaxLength), or null when it cannot be made. A string
    // that the cache does not keep stays valid until the next call.
    __attribute__((always_inline)) const String* get(const char* text, size_t length) {
        if (!entries)
            return start(text, length);
        uint64 head;
        uint64 tail;
        wordsOf(text, length, head, tail);
        const uint64 hash = textHash(head, tail, length);
        const uint32 slot = uint32(hash >> shift);
        const uint32 tag = tagOf(hash);
        if (tags[slot].kept == tag && entries[slot].holds(text, length, head, tail))
            return ++hits, &*entries[slot].value;
        if (tags[slot ^ 1].kept == tag && entries[slot ^ 1].holds(text, length, head, tail))
            return ++hits, &*entries[slot ^ 1].value;
        return miss(text, length, head, tail, hash);
    }

    uint64 hits = 0;  // look-ups that found their text

private:
    static constexpr uint32 kFirstSize = 64;
    static constexpr uint32 kLastSize = 1024;

    struct Entry {
        uint64 head = 0;
        uint64 tail = 0;
        uint32 length = 0;
        char bytes[kMaxLength + 1];
        std::optional<String> value;

        bool holds(const char* text, size_t n, uint64 h, uint64 t) const {
            if (length != n || head != h || tail != t)
                return false;
            // The bytes between the first and last eight, in words that stay inside the text.
            for (size_t i = 8; i + 8 < n; i += 8) {
                const size_t at = i + 8 <= n - 8 ? i : n - 16;
                uint64 mine;
                uint64 theirs;
                std::memcpy(&mine, bytes + at, 8);
                std::memcpy(&theirs, text + at, 8);
                if (mine != theirs)
                    return false;
            }
            return true;
        }
    };
    struct Tags {
        uint32 kept = 0;  // of the text in the entry; 0 when the entry is empty
        uint32 seen = 0;  // of the last text that missed in this slot
    };

    // The first look-up makes the table.
    __attribute__((noinline)) const String* start(const char* text, size_t length) {
        if (!resize(kFirstSize))
            return passing(text, length);
        return get(text, length);
    }

    // text, with its words and hash, is in neither place of its slot.
    __attribute__((noinline)) const String* miss(const char* text, size_t length, uint64 head, uint64 tail,
                                                 uint64 hash) {
        const uint32 slot = uint32(hash >> shift);
        const uint32 tag = tagOf(hash);
        const uint32 at = !tags[slot].kept ? slot : slot ^ 1;
        if (tags[at].kept) {
            // Both places taken: a larger table once that happens often, else the text pushes
            // one out at its second sighting only. The sighting goes to either place by turns,
            // so that texts that keep missing in turn cannot keep wiping out each other's.
            if (++conflicts > size / 4 && size < kLastSize && resize(size * 4))
                return get(text, length);
            if (tags[slot].seen != tag && tags[slot ^ 1].seen != tag) {
                tags[slot ^ (conflicts & 1)].seen = tag;
                return passing(text, length);
            }
        }
        IString* object = createStringFromUTF8(text, length);
        if (!object)
            return nullptr;
        Entry& entry = entries[at];
        entry.value.emplace(object);
        entry.length = uint32(length);
        entry.head = head;
        entry.tail = tail;
        std::memcpy(entry.bytes, text, length);
        tags[at].kept = tag;
        return &*entry.value;
    }

    // The first and last eight bytes of a text (all of it up to 16 bytes), compared as words.
    static void wordsOf(const char* text, size_t length, uint64& head, uint64& tail) {
        std::memcpy(&head, text, 8);
        tail = 0;
        if (length >= 8)
            std::memcpy(&tail, text + length - 8, 8);
        else
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            head &= (uint64(1) << (8 * length)) - 1;  // the first length bytes
#else
            head >>= 8 * (8 - length);
#endif
    }

    // Bits of the hash below those of the slot, never 0 (an empty slot).
    static uint32 tagOf(uint64 hash) {
        return uint32(hash >> 22) | 1;
    }

    // A string made for this call only, in the object of the last one when nobody kept it.
    const String* passing(const char* text, size_t length) {
        assignText(uncached, text, length, false);
        if (uncached.isEmpty())
            return nullptr;
        return &uncached;
    }

    // A larger table keeps the strings of the smaller one.
    bool resize(uint32 newSize) {
        auto* fresh = new (std::nothrow) Entry[newSize];
        auto* freshTags = fresh ? new (std::nothrow) Tags[newSize] : nullptr;
        if (!freshTags) {
            delete[] fresh;
            return false;
        }
        Entry* old = entries;
        Tags* oldTags = tags;
        uint32 oldSize = size;
        entries = fresh;
        tags = freshTags;
        size = newSize;
        shift = 64 - __builtin_ctz(newSize);
        conflicts = 0;
        for (uint32 i = 0; i < oldSize; ++i) {
            if (oldTags[i].kept) {
                const uint64 hash = textHash(old[i].head, old[i].tail, old[i].length);
                const uint32 slot = uint32(hash >> shift);
                const uint32 at = tags[slot].kept ? slot ^ 1 : slot;
                if (tags[at].kept)
                    continue;  // both places taken: the text goes
                Entry& entry = entries[at];
                entry.head = old[i].head;
                entry.tail = old[i].tail;
                entry.length = old[i].length;
                std::memcpy(entry.bytes, old[i].bytes, old[i].length);
                entry.value = std::move(old[i].value);
                tags[at].kept = tagOf(hash);
            }
        }
        delete[] old;
        delete[] oldTags;
        return true;
    }

    Entry* entries = nullptr;
    Tags* tags = nullptr;
    uint32 size = 0;
    int shift = 64;
    uint32 conflicts = 0;  // misses that found both places taken, since the last resize
    String uncached;
};

// The strings that the adapter hands out for names and short values. A thread keeps one set from parse to
// parse, so that the names of a protocol's messages are converted once, not once per message. Cached objects
// are only ever handed out as shared values, so copy-on-write keeps their texts from changing.
struct JsonStringCaches {
    // Keys are short; values that repeat (kinds, states, sources) may be longer.
    using NameCache = StringCache<47>;
    using ValueCache = StringCache<63>;

    NameCache names;
    ValueCache values;
    String emptyText;
    String longName;      // the last name too long for the cache
    String passingValue;  // the last string value that got no cached string
    // Per name (by the address of its string, in 64 slots): the values in a row that missed
    // the value cache, and past kSkipFrom the values that skipped it since.
    uint8 valueMisses[64] = {};
    static constexpr uint8 kSkipFrom = 8;
};

// Forwards reader events to an IJsonHandler (held without a reference). Names and short
// string values come from caches; longer values get a string object of their own. The
// readers call the operations that take lengths (up to the first NUL of each text).
class JsonHandlerAdapter final : public JsonEventSink {
public:
    JsonHandlerAdapter(IJsonHandler* handler, JsonStringCaches& caches)
        : handler(handler),
          emptyText(caches.emptyText),
          uncachedName(caches.longName),
          passingValue(caches.passingValue),
          names(caches.names),
          values(caches.values),
          valueMisses(caches.valueMisses) {}

    void beginObject(const char* name, size_t length) { handler->beginObject(nameString(name, length)); }
    void endObject(const char* name, size_t length) { handler->endObject(nameString(name, length)); }
    void beginArray(const char* name, size_t length) { handler->beginArray(nameString(name, length)); }
    void endArray(const char* name, size_t length) { handler->endArray(nameString(name, length)); }
    void stringValue(const char* name, size_t nameLength, const char* text, size_t length) {
        textValue<false>(name, nameLength, text, length);
    }
    // A text that is ASCII throughout.
    void asciiStringValue(const char* name, size_t nameLength, const char* text, size_t length) {
        textValue<true>(name, nameLength, text, length);
    }
    void boolValue(const char* name, size_t length, bool value) {
        Variant v;
        v.setBool(value);
        handler->setValue(nameString(name, length), v);
    }
    void floatValue(const char* name, size_t length, double value) {
        Variant v(value);
        handler->setValue(nameString(name, length), v);
    }
    void intValue(const char* name, size_t length, int64 value) {
        Variant v(value);
        handler->setValue(nameString(name, length), v);
    }
    void nullValue(const char* name, size_t length) {
        Variant v;
        handler->setValue(nameString(name, length), v);
    }

    // JsonEventSink
    bool beginObject(const char* name) override { return beginObject(name, std::strlen(name)), true; }
    bool endObject(const char* name) override { return endObject(name, std::strlen(name)), true; }
    bool beginArray(const char* name) override { return beginArray(name, std::strlen(name)), true; }
    bool endArray(const char* name) override { return endArray(name, std::strlen(name)), true; }
    bool stringValue(const char* name, const char* text) override {
        return stringValue(name, std::strlen(name), text, std::strlen(text)), true;
    }
    bool boolValue(const char* name, bool value) override {
        return boolValue(name, std::strlen(name), value), true;
    }
    bool floatValue(const char* name, double value) override {
        return floatValue(name, std::strlen(name), value), true;
    }
    bool intValue(const char* name, int64 value) override {
        return intValue(name, std::strlen(name), value), true;
    }
    bool nullValue(const char* name) override { return nullValue(name, std::strlen(name)), true; }

private:
    template <bool ascii>
    __attribute__((always_inline)) void textValue(const char* name, size_t nameLength, const char* text,
                                                  size_t length) {
        const String& key = nameString(name, nameLength);
        if (length == 0) {
            Variant v(emptyText);
            handler->setValue(key, v);
            return;
        }
        if (length <= ValueCache::kMaxLength) {
            // The values of a name that keep missing the cache (identifiers, time stamps) skip
            // it: a fresh string costs less than a look-up that misses first. Such a name is
            // looked up again once its count wraps around.
            uint8& misses =
                valueMisses[uint32((reinterpret_cast<uintptr_t>(&key) * 0x9E3779B97F4A7C15u) >> 58)];
            if (misses < JsonStringCaches::kSkipFrom) {
                const uint64 hitsBefore = values.hits;
                if (const String* cached = values.get(text, length)) {
                    misses = values.hits != hitsBefore ? 0 : uint8(misses + 1);
                    Variant v(*cached);
                    handler->setValue(key, v);
                    return;
                }
            } else {
                ++misses;
            }
        }
        // The object of the last such value when the handler did not keep it, else a fresh
        // object sized once for the text.
        if (length <= kReusedTextBytes) {
            assignText(passingValue, text, length, ascii);
            Variant v(passingValue);
            handler->setValue(key, v);
            return;
        }
        String value(ascii ? String(createStringFromASCII(text, length)) : makeString(text, length));
        Variant v(value);
        handler->setValue(key, v);
    }

    String makeString(const char* text, size_t length) { return String(createStringFromUTF8(text, length)); }

    const String& nameString(const char* name, size_t length) {
        if (length == 0)
            return emptyText;
        if (length <= NameCache::kMaxLength) {
            if (const String* cached = names.get(name, length))
                return *cached;
        }
        if (length <= kReusedTextBytes)
            assignText(uncachedName, name, length, false);
        else
            uncachedName = makeString(name, length);
        return uncachedName;
    }

    using NameCache = JsonStringCaches::NameCache;
    using ValueCache = JsonStringCaches::ValueCache;

    IJsonHandler* handler;
    const String& emptyText;
    String& uncachedName;
    String& passingValue;
    NameCache& names;
    ValueCache& values;
    uint8 (&valueMisses)[64];
};

}  // namespace Quorix
