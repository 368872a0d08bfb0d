// Memory of framework objects. Blocks of up to kLargest bytes come from free lists of
// 16-byte size classes that each thread keeps for itself; a thread hands a full list to a
// process-wide depot and takes lists back from there before it carves a new chunk of the
// process heap. Freed blocks are never given back to the heap but are reused by any thread:
// a thread that ends leaves its lists in the depot. While an arena is in use, small blocks are
// cut from the arena's chunks instead. Every chunk, of the pool or of an arena, is aligned to
// its size and starts with a header that says which it is, so that a freed block finds its
// kind from its address alone. Larger blocks, and every block in builds with AddressSanitizer,
// come from the process heap directly.
#include "objectheap.h"
#include "quorix/object/objectblocks.h"

#include "quorix/quorixtext.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QUORIX_OBJECT_HEAP_POOLED 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORIX_OBJECT_HEAP_POOLED 0
#endif
#endif
#ifndef QUORIX_OBJECT_HEAP_POOLED
#define QUORIX_OBJECT_HEAP_POOLED 1
#endif

namespace Quorix::ObjectHeap {

namespace {

void* heapBlock(std::size_t size) {
    if (size > UINT32_MAX)
        return nullptr;
    return core_malloc(static_cast<uint32>(size));
}

}  // namespace

// Not read in builds without the pool.
thread_local constinit Arena* threadArena = nullptr;

#if QUORIX_OBJECT_HEAP_POOLED

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kSmallest = 32;  // room for the three words of a list's first block
constexpr std::size_t kLargest = 512;
constexpr int kClasses = kLargest / kGranule;
constexpr std::size_t kChunkSize = 64 * 1024;  // also the alignment of every chunk
constexpr std::size_t kListBytes = 64 * 1024;  // what a thread keeps per class before it hands on

enum class ChunkKind : uint32 { kPool = 0x506F6F6C, kArena = 0x4172656E };

// The first kGranule bytes of every chunk.
struct ChunkHeader {
    ChunkKind kind;
    // Of an arena's chunk: its live blocks, plus kArenaHold while the arena cuts from it.
    std::atomic<uint32> live;
    char* next;  // of a pool chunk: the chunk carved before
};
static_assert(sizeof(ChunkHeader) <= kGranule, "a chunk's header fits in front of its first block");

constexpr uint32 kArenaHold = 1u << 30;

constexpr int kSpareChunks = 64;  // arena chunks kept for the next arenas, at most

// Arena chunks whose blocks are all gone, kept for the next arena: a chunk of the heap aligned
// to its size costs a mapping and its pages' first touches each time.
class SpareChunks {
public:
    char* take() {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (count > 0)
                return chunks[--count];
        }
        return static_cast<char*>(std::aligned_alloc(kChunkSize, kChunkSize));
    }

    void put(char* chunk) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (count < kSpareChunks) {
                chunks[count++] = chunk;
                return;
            }
        }
        std::free(chunk);
    }

private:
    std::mutex lock;
    char* chunks[kSpareChunks] = {};
    int count = 0;
};

SpareChunks& spareChunks() {
    static SpareChunks* instance = new SpareChunks;  // kept to the end of the process
    return *instance;
}

char* alignedChunk() {
    return spareChunks().take();
}

ChunkHeader* headerOf(void* block) {
    return reinterpret_cast<ChunkHeader*>(reinterpret_cast<std::uintptr_t>(block) & ~(kChunkSize - 1));
}

// Takes count from an arena chunk's live blocks; the one that takes the last frees it.
void dropArenaBlocks(ChunkHeader* header, uint32 count) {
    if (header->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        header->~ChunkHeader();
        spareChunks().put(reinterpret_cast<char*>(header));
    }
}

// A free block. The first block of a list handed to the depot also carries the next list
// and its own list's length.
struct Block {
    Block* next;
    Block* nextList;
    std::size_t count;
};

int classOf(std::size_t size) {
    if (size < kSmallest)
        size = kSmallest;
    return static_cast<int>((size + kGranule - 1) / kGranule) - 1;
}

std::size_t blockSize(int sizeClass) {
    return (static_cast<std::size_t>(sizeClass) + 1) * kGranule;
}

// The number of blocks a thread keeps per class.
constexpr auto kListLimits = [] {
    struct Limits {
        std::size_t blocks[kClasses];
    } limits{};
    for (int i = 0; i < kClasses; i++) {
        std::size_t blocks = kListBytes / ((static_cast<std::size_t>(i) + 1) * kGranule);
        limits.blocks[i] = blocks < 32 ? 32 : blocks;
    }
    return limits;
}();

std::size_t listLimit(int sizeClass) {
    return kListLimits.blocks[sizeClass];
}

struct FreeList {
    Block* head;
    std::size_t count;
};

// The lists of every thread, and the chunks carved from the heap (kept to the end of the
// process, so that their blocks stay reachable).
class Depot {
public:
    // A list of the class, or an empty one.
    FreeList take(int sizeClass) {
        std::lock_guard<std::mutex> guard(lock);
        Block* list = lists[sizeClass];
        if (!list)
            return FreeList{nullptr, 0};
        lists[sizeClass] = list->nextList;
        return FreeList{list, list->count};
    }

    void put(int sizeClass, FreeList list) {
        if (!list.head)
            return;
        list.head->count = list.count;
        std::lock_guard<std::mutex> guard(lock);
        list.head->nextList = lists[sizeClass];
        lists[sizeClass] = list.head;
    }

    // A list of the blocks of a new chunk, or an empty list when memory runs out.
    FreeList carve(int sizeClass) {
        char* chunk = alignedChunk();
        if (!chunk)
            return FreeList{nullptr, 0};
        auto* header = ::new (chunk) ChunkHeader{ChunkKind::kPool, {0}, nullptr};
        {
            std::lock_guard<std::mutex> guard(lock);
            header->next = chunks;
            chunks = chunk;
        }
        std::size_t size = blockSize(sizeClass);
        std::size_t count = (kChunkSize - kGranule) / size;
        char* first = chunk + kGranule;
        for (std::size_t i = 0; i + 1 < count; i++)
            reinterpret_cast<Block*>(first + i * size)->next =
                reinterpret_cast<Block*>(first + (i + 1) * size);
        reinterpret_cast<Block*>(first + (count - 1) * size)->next = nullptr;
        return FreeList{reinterpret_cast<Block*>(first), count};
    }

private:
    std::mutex lock;
    Block* lists[kClasses] = {};
    char* chunks = nullptr;
};

Depot& depot() {
    static Depot* instance = new Depot;  // kept to the end of the process
    return *instance;
}

enum class CacheState : unsigned char { kNew, kActive, kEnded };

// Plain data, so that it stays usable while the thread ends.
struct ThreadCache {
    FreeList lists[kClasses];
    CacheState state;
    uint64 taken;  // blocks handed out from the lists
};

thread_local ThreadCache cache;

// Hands the thread's lists to the depot when the thread ends; later frees of the thread go
// to the depot one by one.
struct CacheOwner {
    CacheOwner() = default;
    CacheOwner(const CacheOwner&) = delete;
    CacheOwner& operator=(const CacheOwner&) = delete;
    ~CacheOwner() {
        for (int i = 0; i < kClasses; i++) {
            depot().put(i, cache.lists[i]);
            cache.lists[i] = FreeList{nullptr, 0};
        }
        cache.state = CacheState::kEnded;
    }
};

// Sets up the thread's cache on its first use; false once the thread is ending.
bool cacheActive() {
    if (cache.state == CacheState::kNew) {
        static thread_local CacheOwner owner;
        (void)owner;
        cache.state = CacheState::kActive;
    }
    return cache.state == CacheState::kActive;
}

[[gnu::noinline]] void* allocateSlow(int sizeClass) {
    FreeList list = depot().take(sizeClass);
    if (!list.head)
        list = depot().carve(sizeClass);
    if (!list.head)
        return nullptr;
    Block* block = list.head;
    list.head = block->next;
    list.count--;
    cache.taken++;
    if (cacheActive())
        cache.lists[sizeClass] = list;
    else
        depot().put(sizeClass, list);
    return block;
}

[[gnu::noinline]] void freeSlow(Block* block, int sizeClass) {
    if (!cacheActive()) {
        block->next = nullptr;
        depot().put(sizeClass, FreeList{block, 1});
        return;
    }
    FreeList& list = cache.lists[sizeClass];
    if (list.count >= listLimit(sizeClass)) {
        depot().put(sizeClass, list);
        list = FreeList{nullptr, 0};
    }
    block->next = list.head;
    list.head = block;
    list.count++;
}

}  // namespace

void* allocate(std::size_t size) noexcept {
    if (size > kLargest)
        return heapBlock(size);
    if (Arena* arena = threadArena)
        return arena->allocate(size);
    int sizeClass = classOf(size);
    FreeList& list = cache.lists[sizeClass];
    Block* block = list.head;
    if (!block)
        return allocateSlow(sizeClass);
    list.head = block->next;
    list.count--;
    cache.taken++;
    // The next block of the class is the next one handed out: its first bytes are wanted then.
    __builtin_prefetch(list.head, 1);
    return block;
}

void free(void* block, std::size_t size) noexcept {
    if (!block)
        return;
    if (size > kLargest) {
        core_free(block);
        return;
    }
    ChunkHeader* header = headerOf(block);
    if (header->kind == ChunkKind::kArena) {
        dropArenaBlocks(header, 1);
        return;
    }
    int sizeClass = classOf(size);
    FreeList& list = cache.lists[sizeClass];
    if (cache.state != CacheState::kActive || list.count >= listLimit(sizeClass)) {
        freeSlow(static_cast<Block*>(block), sizeClass);
        return;
    }
    auto* freed = static_cast<Block*>(block);
    freed->next = list.head;
    list.head = freed;
    list.count++;
}

bool isPooled() {
    return true;
}

uint64 countThreadPoolBlocks() {
    return cache.taken;
}

void* allocateFromArena(std::size_t size) noexcept {
    Arena* arena = threadArena;
    return arena ? arena->allocate(size, kChunkSize / 8) : nullptr;
}

void freeArenaBlock(void* block) noexcept {
    if (block)
        dropArenaBlocks(headerOf(block), 1);
}

void* Arena::allocate(std::size_t size, std::size_t largest) noexcept {
    if (size > largest || size > kChunkSize / 8)
        return nullptr;
    const auto bytes = uint32((size + kGranule - 1) & ~(kGranule - 1));
    if (!chunk || used + bytes > kChunkSize) {
        char* fresh = alignedChunk();
        if (!fresh)
            return nullptr;
        retire();
        ::new (fresh) ChunkHeader{ChunkKind::kArena, {kArenaHold}, nullptr};
        chunk = fresh;
        used = kGranule;
        cache.taken++;  // a chunk counts as one allocation
    }
    void* block = chunk + used;
    used += bytes;
    handed++;
    return block;
}

void Arena::retire() noexcept {
    if (!chunk)
        return;
    // The blocks handed out stay counted; the arena's hold goes.
    dropArenaBlocks(reinterpret_cast<ChunkHeader*>(chunk), kArenaHold - handed);
    chunk = nullptr;
    used = 0;
    handed = 0;
}

Arena::~Arena() {
    retire();
}

IString* Arena::createString(const char* text, std::size_t length) {
    const StringBlockSource source{
        [](void* context, std::size_t bytes) -> void* {
            return bytes <= kLargest ? static_cast<Arena*>(context)->allocate(bytes) : nullptr;
        },
        this, [](void* block) { dropArenaBlocks(headerOf(block), 1); }};
    const StringBlockSource* previous = SetStringBlockSource(&source);
    IString* string = CreateStringFromUTF8(text, length);
    SetStringBlockSource(previous);
    return string;
}

#else

void* allocate(std::size_t size) noexcept {
    return heapBlock(size);
}

void free(void* block, std::size_t) noexcept {
    core_free(block);
}

bool isPooled() {
    return false;
}

uint64 countThreadPoolBlocks() {
    return 0;
}

void* allocateFromArena(std::size_t) noexcept {
    return nullptr;
}

void freeArenaBlock(void* block) noexcept {
    core_free(block);
}

void* Arena::allocate(std::size_t size, std::size_t) noexcept {
    return heapBlock(size);
}

void Arena::retire() noexcept {
    chunk = nullptr;
    used = 0;
    handed = 0;
}

Arena::~Arena() = default;

IString* Arena::createString(const char* text, std::size_t length) {
    return CreateStringFromUTF8(text, length);
}

#endif

}  // namespace Quorix::ObjectHeap
