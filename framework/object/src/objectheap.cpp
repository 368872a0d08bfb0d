// Memory of framework objects. Blocks of up to kLargest bytes come from free lists of
// 16-byte size classes that each thread keeps for itself; a thread hands a full list to a
// process-wide depot and takes lists back from there before it carves a new chunk of the
// process heap. Freed blocks are never given back to the heap but are reused by any thread:
// a thread that ends leaves its lists in the depot. Larger blocks, and every block in builds
// with AddressSanitizer, come from the process heap directly.
#include "objectheap.h"
#include "quorix/object/objectblocks.h"

#include "quorix/quorixtext.h"

#include <cstdint>
#include <mutex>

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

#if QUORIX_OBJECT_HEAP_POOLED

namespace {

constexpr std::size_t kGranule = 16;
constexpr std::size_t kSmallest = 32;  // room for the three words of a list's first block
constexpr std::size_t kLargest = 512;
constexpr int kClasses = kLargest / kGranule;
constexpr std::size_t kChunkSize = 64 * 1024;
constexpr std::size_t kListBytes = 64 * 1024;  // what a thread keeps per class before it hands on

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
        auto* chunk = static_cast<char*>(heapBlock(kChunkSize));
        if (!chunk)
            return FreeList{nullptr, 0};
        {
            std::lock_guard<std::mutex> guard(lock);
            *reinterpret_cast<char**>(chunk) = chunks;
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

#endif

}  // namespace Quorix::ObjectHeap
