// The adapter that turns events of the format readers into IJsonHandler calls (internal).
#pragma once

#include "json_internal.h"
#include "string_object.h"
#include "text_slot.h"

#include "quorix/json.h"

#include <optional>

namespace Quorix {

// A new string object of this library with UTF-8 text; null when it cannot be allocated.
IString* createStringFromUTF8(const char* text, size_t length, JsonTextBuffer& scratch);

// Strings made from UTF-8 texts, remembered by their bytes so that texts that a document
// repeats (keys above all) are converted once. Starts small and grows while it misses; a
// text may stand in its slot or in the slot's neighbour, so that two texts of one slot can
// both stay.
// Reads 8 bytes from the start of every text: the readers keep texts in buffers with room
// to spare behind them.
template <size_t MaxLength>
class StringCache {
public:
    static constexpr size_t kMaxLength = MaxLength;

    StringCache() = default;
    ~StringCache() { delete[] entries; }
    StringCache(const StringCache&) = delete;
    StringCache& operator=(const StringCache&) = delete;

    // The string for text (length <= kMaxLength), or null when the cache cannot be made.
    const String* get(const char* text, size_t length, JsonTextBuffer& scratch) {
        if (!entries && !resize(kFirstSize))
            return nullptr;
        // The first and last eight bytes (all of a text up to 16 bytes) are compared as words.
        uint64 head;
        uint64 tail = 0;
        std::memcpy(&head, text, 8);
        if (length >= 8)
            std::memcpy(&tail, text + length - 8, 8);
        else
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            head &= (uint64(1) << (8 * length)) - 1;  // the first length bytes
#else
            head >>= 8 * (8 - length);
#endif
        const uint32 slot = slotOf(head, tail, length);
        Entry& first = entries[slot];
        if (first.holds(text, length, head, tail))
            return &*first.value;
        Entry& second = entries[slot ^ 1];
        if (second.holds(text, length, head, tail))
            return &*second.value;
        if (++misses > size * 2 && size < kLastSize && resize(size * 4))
            return get(text, length, scratch);
        IString* object = createStringFromUTF8(text, length, scratch);
        if (!object)
            return nullptr;
        Entry& entry = first.value ? second : first;
        entry.value.emplace(object);
        entry.length = uint32(length);
        entry.head = head;
        entry.tail = tail;
        std::memcpy(entry.bytes, text, length);
        return &*entry.value;
    }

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
            return value && length == n && head == h && tail == t &&
                   (n <= 16 || std::memcmp(bytes, text, n) == 0);
        }
    };

    uint32 slotOf(uint64 head, uint64 tail, size_t length) const {
        return textSlot(head, tail, length, __builtin_ctz(size));
    }

    // A larger table keeps the strings of the smaller one.
    bool resize(uint32 newSize) {
        auto* fresh = new (std::nothrow) Entry[newSize];
        if (!fresh)
            return false;
        Entry* old = entries;
        uint32 oldSize = size;
        entries = fresh;
        size = newSize;
        misses = 0;
        for (uint32 i = 0; i < oldSize; ++i) {
            if (old[i].value) {
                const uint32 slot = slotOf(old[i].head, old[i].tail, old[i].length);
                Entry& entry = entries[slot].value ? entries[slot ^ 1] : entries[slot];
                entry.head = old[i].head;
                entry.tail = old[i].tail;
                entry.length = old[i].length;
                std::memcpy(entry.bytes, old[i].bytes, old[i].length);
                entry.value = std::move(old[i].value);
            }
        }
        delete[] old;
        return true;
    }

    Entry* entries = nullptr;
    uint32 size = 0;
    uint32 misses = 0;
};

// The strings that the adapter hands out for names and short values, with its scratch
// buffer. A thread keeps one set from parse to parse, so that the names of a protocol's
// messages are converted once, not once per message. Cached objects are only ever handed
// out as shared values, so copy-on-write keeps their texts from changing.
struct JsonStringCaches {
    // Keys are short; values that repeat (kinds, states, sources) may be longer.
    using NameCache = StringCache<47>;
    using ValueCache = StringCache<63>;

    NameCache names;
    ValueCache values;
    String emptyText;
    String longName;  // the last name too long for the cache
    JsonTextBuffer scratch;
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
          names(caches.names),
          values(caches.values),
          scratch(caches.scratch) {}

    void beginObject(const char* name, size_t length) { handler->beginObject(nameString(name, length)); }
    void endObject(const char* name, size_t length) { handler->endObject(nameString(name, length)); }
    void beginArray(const char* name, size_t length) { handler->beginArray(nameString(name, length)); }
    void endArray(const char* name, size_t length) { handler->endArray(nameString(name, length)); }
    void stringValue(const char* name, size_t nameLength, const char* text, size_t length) {
        const String& key = nameString(name, nameLength);
        if (length == 0) {
            Variant v(emptyText);
            handler->setValue(key, v);
            return;
        }
        if (length <= ValueCache::kMaxLength) {
            if (const String* cached = values.get(text, length, scratch)) {
                Variant v(*cached);
                handler->setValue(key, v);
                return;
            }
        }
        // A fresh object sized once for the text: cheaper than growing a reused one.
        String value(makeString(text, length));
        Variant v(value);
        handler->setValue(key, v);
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
    String makeString(const char* text, size_t length) {
        return String(createStringFromUTF8(text, length, scratch));
    }

    const String& nameString(const char* name, size_t length) {
        if (length == 0)
            return emptyText;
        if (length <= NameCache::kMaxLength) {
            if (const String* cached = names.get(name, length, scratch))
                return *cached;
        }
        uncachedName = makeString(name, length);
        return uncachedName;
    }

    using NameCache = JsonStringCaches::NameCache;
    using ValueCache = JsonStringCaches::ValueCache;

    IJsonHandler* handler;
    const String& emptyText;
    String& uncachedName;
    NameCache& names;
    ValueCache& values;
    JsonTextBuffer& scratch;
};

}  // namespace Quorix
