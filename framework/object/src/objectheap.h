// Memory of framework objects (internal): Object's operator new and delete.
#pragma once

#include <cstddef>

namespace Quorix::ObjectHeap {

// A block of at least size bytes, aligned to 16 bytes; null when memory runs out.
void* allocate(std::size_t size) noexcept;
// Gives back a block of allocate; size is the size it was asked for.
void free(void* block, std::size_t size) noexcept;

// A block of size bytes (also above the small blocks' largest, up to an eighth of a chunk) cut
// from the arena in use on the thread, aligned to 16; null when no arena is in use, the size is
// larger, memory runs out, or in builds without the pool. Such a block goes back through
// freeArenaBlock only: its owner keeps that it came from here.
void* allocateFromArena(std::size_t size) noexcept;
void freeArenaBlock(void* block) noexcept;

// True when small blocks come from the free lists (false in builds with AddressSanitizer,
// where every block goes to the process heap so that the sanitizer sees each one).
bool isPooled();

}  // namespace Quorix::ObjectHeap
