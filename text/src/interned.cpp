// The shared empty string and the process-wide tables of interned constants.
#include "quorix/quorixtext.h"
#include "string_object.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Quorix {
namespace {

constexpr uint32 kBucketCount = 2500;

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

// Text of a request with its length, hash and bucket, computed before the table's lock is taken.
struct Key {
    explicit Key(const char* t)
        : text(t ? t : kEmptyText),
          length(std::strlen(text)),
          hash(hashText(text, length)),
          bucket((hash & 0x7FFFFFFFu) % kBucketCount) {}
    const char* text;
    size_t length;
    uint32 hash;
    uint32 bucket;
};

// Common head of the entries of both tables.
struct InternedEntry {
    InternedEntry(const char* k, size_t n) : key(k), length(n) {}
    const char* key;
    size_t length;
};

// The key is a copy that lives in the same block as the entry.
struct StringEntry : InternedEntry {
    StringEntry(const char* k, size_t n, IString* adopted) : InternedEntry(k, n), value(adopted) {}
    String value;
};

// The key is the text block of the entry's own object (the library's empty text for "").
struct CStringEntry : InternedEntry {
    CStringEntry(const char* k, size_t n, IMutableCString* adopted)
        : InternedEntry(k, n), value(CString::adopt(adopted)) {}
    CStringEntry() : InternedEntry(kEmptyText, 0), value(kEmptyText) {}
    CString value;
};

// Table of a fixed number of buckets whose entries are never removed. A bucket keeps the
// hashes of its entries in insertion order beside the entry addresses, so that a walk reads
// one short array and looks at an entry only when its hash matches. The entries themselves
// live in chunks that are freed with the table, so their addresses never change.
class InternTable {
public:
    using DestroyEntry = void (*)(InternedEntry* entry);

    explicit InternTable(DestroyEntry destroyEntry) : destroy(destroyEntry) {}
    InternTable(const InternTable&) = delete;
    InternTable& operator=(const InternTable&) = delete;

    ~InternTable() {
        for (Bucket& bucket : buckets) {
            InternedEntry** entries = bucket.entries();
            for (uint32 i = 0; i < bucket.count; i++)
                destroy(entries[i]);
            std::free(bucket.hashes);
        }
        while (chunk) {
            Chunk* previous = chunk->previous;
            std::free(chunk);
            chunk = previous;
        }
    }

    // The first entry of the key's bucket whose key equals the text, else null.
    InternedEntry* find(const Key& key) const {
        const Bucket& bucket = buckets[key.bucket];
        const uint32* hashes = bucket.hashes;
        for (uint32 i = 0; i < bucket.count; i++) {
            if (hashes[i] != key.hash)
                continue;
            InternedEntry* entry = bucket.entries()[i];
            if (entry->length == key.length && std::memcmp(entry->key, key.text, key.length) == 0)
                return entry;
        }
        return nullptr;
    }

    // Room for one more entry in the key's bucket; false when memory is short.
    bool reserve(const Key& key) {
        Bucket& bucket = buckets[key.bucket];
        if (bucket.count < bucket.capacity)
            return true;
        if (bucket.capacity > UINT32_MAX / 2)
            return false;
        uint32 capacity = bucket.capacity ? bucket.capacity * 2 : 4;
        auto* hashes =
            static_cast<uint32*>(std::malloc(size_t(capacity) * (sizeof(uint32) + sizeof(InternedEntry*))));
        if (!hashes)
            return false;
        auto** entries = reinterpret_cast<InternedEntry**>(hashes + capacity);
        if (bucket.count) {
            std::memcpy(hashes, bucket.hashes, bucket.count * sizeof(uint32));
            std::memcpy(entries, bucket.entries(), bucket.count * sizeof(InternedEntry*));
        }
        std::free(bucket.hashes);
        bucket.hashes = hashes;
        bucket.capacity = capacity;
        return true;
    }

    // Memory for a new entry, kept until the table is destroyed; null when memory is short.
    void* allocate(size_t size) {
        size = (size + 7) & ~size_t(7);
        if (size > remaining) {
            size_t bytes = size + sizeof(Chunk) > kChunkSize ? size + sizeof(Chunk) : kChunkSize;
            auto* next = static_cast<Chunk*>(std::malloc(bytes));
            if (!next)
                return nullptr;
            next->previous = chunk;
            chunk = next;
            cursor = reinterpret_cast<char*>(next + 1);
            remaining = bytes - sizeof(Chunk);
        }
        void* memory = cursor;
        cursor += size;
        remaining -= size;
        return memory;
    }

    // Appends at the tail of the key's bucket, after a successful reserve.
    void append(const Key& key, InternedEntry* entry) {
        Bucket& bucket = buckets[key.bucket];
        bucket.hashes[bucket.count] = key.hash;
        bucket.entries()[bucket.count] = entry;
        bucket.count++;
    }

private:
    static constexpr size_t kChunkSize = 16384 - 16;  // leaves room for the allocator's header

    struct Bucket {
        uint32* hashes = nullptr;  // capacity hashes, then capacity entry addresses, in one block
        uint32 count = 0;
        uint32 capacity = 0;
        InternedEntry** entries() const { return reinterpret_cast<InternedEntry**>(hashes + capacity); }
    };

    struct Chunk {
        Chunk* previous;
    };

    Bucket buckets[kBucketCount];
    Chunk* chunk = nullptr;
    char* cursor = nullptr;
    size_t remaining = 0;
    DestroyEntry destroy;
};

static_assert(sizeof(StringEntry) % 8 == 0, "the key copy follows the entry");

InternTable* makeTable(InternTable::DestroyEntry destroy) {
    return new (std::nothrow) InternTable(destroy);
}

// Set at the first request; destroyed by an exit handler at unload.
InternTable* stringTable = nullptr;
InternTable* cstringTable = nullptr;

void destroyStringEntry(InternedEntry* entry) {
    static_cast<StringEntry*>(entry)->~StringEntry();
}

void destroyCStringEntry(InternedEntry* entry) {
    static_cast<CStringEntry*>(entry)->~CStringEntry();
}

void releaseStringTable() {
    delete stringTable;
    stringTable = nullptr;
}

void releaseCStringTable() {
    delete cstringTable;
    cstringTable = nullptr;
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

// Never released: String values refer to it without counting, static ones of other libraries
// too, which may still read it while the program's statics are destroyed.
struct EmptyStringHolder {
    EmptyStringHolder() : object(createSharedEmptyString()) {
        if (!object) {
            std::fputs("quorixtext: cannot make the empty string\n", stderr);
            std::abort();
        }
    }
    IString* const object;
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
    ScopedLock guard(&stringTableLock());
    if (!stringTable) {
        stringTable = makeTable(destroyStringEntry);
        if (!stringTable)
            return stringFallback();
        std::atexit(releaseStringTable);
    }
    if (auto* found = stringTable->find(key))
        return static_cast<StringEntry*>(found)->value;
    if (!stringTable->reserve(key))
        return stringFallback();

    auto object = adopt(createStringObject());
    if (!object)
        return stringFallback();
    if (key.length > 0 && assignASCII(object.get(), key.text) != kResultOk)
        return stringFallback();
    void* memory = stringTable->allocate(sizeof(StringEntry) + key.length + 1);
    if (!memory)
        return stringFallback();
    char* copy = static_cast<char*>(memory) + sizeof(StringEntry);
    std::memcpy(copy, key.text, key.length + 1);
    auto* entry = new (memory) StringEntry(copy, key.length, object.detach());
    stringTable->append(key, entry);
    return entry->value;
}

extern "C" const CString& GetConstantCString(const char* text) {
    Key key(text);
    ScopedLock guard(&cstringTableLock());
    if (!cstringTable) {
        cstringTable = makeTable(destroyCStringEntry);
        if (!cstringTable)
            return cstringFallback();
        std::atexit(releaseCStringTable);
    }
    if (auto* found = cstringTable->find(key))
        return static_cast<CStringEntry*>(found)->value;
    if (!cstringTable->reserve(key))
        return cstringFallback();

    if (key.length == 0) {
        void* memory = cstringTable->allocate(sizeof(CStringEntry));
        if (!memory)
            return cstringFallback();
        auto* entry = new (memory) CStringEntry;
        cstringTable->append(key, entry);
        return entry->value;
    }
    auto object = adopt(CreateMutableCString(key.text));
    if (!object)
        return cstringFallback();
    char* objectText = object->text();
    void* memory = objectText ? cstringTable->allocate(sizeof(CStringEntry)) : nullptr;
    if (!memory)
        return cstringFallback();
    auto* entry = new (memory) CStringEntry(objectText, key.length, object.detach());
    cstringTable->append(key, entry);
    return entry->value;
}
