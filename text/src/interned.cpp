// The shared empty string and the process-wide tables of interned constants.
#include "quorix/containers.h"
#include "quorix/quorixtext.h"
#include "string_object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Quorix {
namespace {

constexpr int32 kBucketCount = 2500;

// Key of the empty 8-bit constant: it has no object of its own.
const char kEmptyText[1] = {0};

// Murmur-style hash over the whole text, eight bytes at a time, folded to 32 bits, so that
// names which share their start and end still spread over the buckets.
uint32 hashText(const char* text, size_t length) {
    constexpr uint64 m = 0xC6A4A7935BD1E995ull;
    constexpr int r = 47;
    const auto* bytes = reinterpret_cast<const uint8*>(text);
    uint64 h = 0x5BD1E9955BD1E995ull ^ (uint64(length) * m);
    size_t blocks = length / 8;
    for (size_t i = 0; i < blocks; i++) {
        uint64 k;
        std::memcpy(&k, bytes + i * 8, 8);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const uint8* tail = bytes + blocks * 8;
    size_t rest = length & 7;
    if (rest) {
        uint64 k = 0;
        for (size_t i = rest; i-- > 0;)
            k = (k << 8) | tail[i];
        h ^= k;
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return static_cast<uint32>(h ^ (h >> 32));
}

int32 bucketOf(uint32 hash) {
    return static_cast<int32>((hash & 0x7FFFFFFFu) % uint32(kBucketCount));
}

// Entry of both tables; the hash is kept so that a walk compares texts only on a hash match.
struct InternedEntry : KeyedHashEntry {
    uint32 hash = 0;
};

struct StringEntry : InternedEntry {
    explicit StringEntry(IString* adopted) : value(adopted) {}
    String value;
};

struct CStringEntry : InternedEntry {
    explicit CStringEntry(const char* literal) : value(literal) {}
    explicit CStringEntry(IMutableCString* adopted) : value(CString::adopt(adopted)) {}
    CString value;
};

int32 entryBucket(const HashEntry* entry, int32 bucketCount) {
    return static_cast<int32>((static_cast<const InternedEntry*>(entry)->hash & 0x7FFFFFFFu) % uint32(bucketCount));
}

// Text of the request with its hash, computed before the table's lock is taken.
struct Key {
    explicit Key(const char* t) : text(t ? t : kEmptyText), length(std::strlen(text)), hash(hashText(text, length)) {}
    const char* text;
    size_t length;
    uint32 hash;
};

InternedEntry* find(HashTable* table, const Key& key) {
    for (auto* node = table->bucket(bucketOf(key.hash)).getHead(); node; node = node->next) {
        auto* entry = static_cast<InternedEntry*>(node->item);
        if (entry->hash == key.hash && std::strcmp(entry->key, key.text) == 0)
            return entry;
    }
    return nullptr;
}

HashTable* makeTable() {
    try {
        return new HashTable(kBucketCount, entryBucket);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Appends the entry or destroys it; false when the table could not take it.
bool insert(HashTable* table, InternedEntry* entry) {
    if (table->insert(entry))
        return true;
    delete entry;
    return false;
}

// Set at the first request; released by an exit handler at unload.
HashTable* stringTable = nullptr;
HashTable* cstringTable = nullptr;

void releaseStringTable() {
    safeRelease(stringTable);
}

void releaseCStringTable() {
    safeRelease(cstringTable);
}

// Made on the first call of its function, so it outlives the table released by the
// exit handler registered after it.
CriticalSectionLock& stringTableLock() {
    static CriticalSectionLock lock;
    return lock;
}

CriticalSectionLock& cstringTableLock() {
    static CriticalSectionLock lock;
    return lock;
}

// Answered when memory for a new constant cannot be had.
const String& stringFallback() {
    static const String value;
    return value;
}

const CString& cstringFallback() {
    static const CString value(kEmptyText);
    return value;
}

struct EmptyStringHolder {
    EmptyStringHolder() : object(createStringObject()) {
        if (!object) {
            std::fputs("quorixtext: cannot make the empty string\n", stderr);
            std::abort();
        }
    }
    ~EmptyStringHolder() { safeRelease(object); }
    IString* object;
};

// The empty string exists from load time on, before any other thread can ask for it.
[[maybe_unused]] IString* const emptyStringAtLoad = GetEmptyString();

}  // namespace
}  // namespace Quorix

using namespace Quorix;

extern "C" IString* GetEmptyString() {
    static EmptyStringHolder holder;
    return holder.object;
}

extern "C" const String& GetConstantString(const char* asciiText) {
    Key key(asciiText);
    CriticalSectionLock& lock = stringTableLock();
    ScopedLock guard(&lock);
    if (!stringTable) {
        stringTable = makeTable();
        if (!stringTable)
            return stringFallback();
        std::atexit(releaseStringTable);
    }
    if (auto* found = find(stringTable, key))
        return static_cast<StringEntry*>(found)->value;

    IString* object = createStringObject();
    if (!object)
        return stringFallback();
    if (key.length > 0 && assignASCII(object, key.text) != kResultOk) {
        object->release();
        return stringFallback();
    }
    char* copy = new (std::nothrow) char[key.length + 1];
    if (!copy) {
        object->release();
        return stringFallback();
    }
    std::memcpy(copy, key.text, key.length + 1);
    auto* entry = new (std::nothrow) StringEntry(object);
    if (!entry) {
        delete[] copy;
        object->release();
        return stringFallback();
    }
    entry->key = copy;
    entry->ownsKey = true;
    entry->hash = key.hash;
    if (!insert(stringTable, entry))
        return stringFallback();
    return entry->value;
}

extern "C" const CString& GetConstantCString(const char* text) {
    Key key(text);
    CriticalSectionLock& lock = cstringTableLock();
    ScopedLock guard(&lock);
    if (!cstringTable) {
        cstringTable = makeTable();
        if (!cstringTable)
            return cstringFallback();
        std::atexit(releaseCStringTable);
    }
    if (auto* found = find(cstringTable, key))
        return static_cast<CStringEntry*>(found)->value;

    CStringEntry* entry;
    if (key.length == 0) {
        entry = new (std::nothrow) CStringEntry(kEmptyText);
        if (!entry)
            return cstringFallback();
        entry->key = kEmptyText;
    } else {
        IMutableCString* object = CreateMutableCString(key.text);
        if (!object)
            return cstringFallback();
        if (!object->text()) {
            object->release();
            return cstringFallback();
        }
        entry = new (std::nothrow) CStringEntry(object);
        if (!entry) {
            object->release();
            return cstringFallback();
        }
        entry->key = object->text();
    }
    entry->ownsKey = false;
    entry->hash = key.hash;
    if (!insert(cstringTable, entry))
        return cstringFallback();
    return entry->value;
}
