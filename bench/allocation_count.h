// Counts the heap allocations (malloc, calloc, realloc; operator new reaches malloc) that the
// calling thread makes, the shared text library's included, by replacing the C library's entry
// points. The count is a plain thread-local number: no atomic operation or shared cache line
// taxes either side of a comparison. Not available in sanitizer builds (BENCH_COUNT_ALLOCATIONS
// is 0 there). Include it in one source of a benchmark program and read the count on the thread
// that does the work: allocations.load().
//
// Framework objects and attribute lists take blocks of up to 512 bytes from free lists that
// reach malloc only when they grow. A program that links the object library defines
// BENCH_COUNT_OBJECT_BLOCKS before including this file: allocations.load() then counts those
// blocks too (every allocation the framework makes), and mallocs.load() the heap's alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define BENCH_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BENCH_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef BENCH_COUNT_ALLOCATIONS
#define BENCH_COUNT_ALLOCATIONS 1
#endif

#ifdef BENCH_COUNT_OBJECT_BLOCKS
#include "quorix/object/objectblocks.h"
#endif

namespace BenchAllocations {

inline thread_local uint64_t count = 0;

// The heap allocations of the calling thread so far (the order argument is ignored).
struct MallocCounter {
    uint64_t load(std::memory_order = std::memory_order_relaxed) const { return count; }
};

// All allocations of the calling thread so far: the heap's, and with BENCH_COUNT_OBJECT_BLOCKS
// the blocks of the framework's free lists.
struct Counter {
    uint64_t load(std::memory_order = std::memory_order_relaxed) const {
#ifdef BENCH_COUNT_OBJECT_BLOCKS
        return count + Quorix::ObjectHeap::countThreadPoolBlocks();
#else
        return count;
#endif
    }
};

}  // namespace BenchAllocations

inline constexpr BenchAllocations::Counter allocations{};
inline constexpr BenchAllocations::MallocCounter mallocs{};

#if BENCH_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
    BenchAllocations::count++;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    BenchAllocations::count++;
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    BenchAllocations::count++;
    return __libc_realloc(block, size);
}
void free(void* block) {
    __libc_free(block);
}
}
#endif
