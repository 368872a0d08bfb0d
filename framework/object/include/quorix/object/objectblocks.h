// The count of blocks that the calling thread took from the memory of framework objects
// (Object's operator new and the storage of attribute lists), and arenas that a reader of a
// document makes its objects from. Blocks of the free lists never reach malloc; measurements
// that count the heap's allocations add this count to see all.
#pragma once

#include "quorix/base.h"
#include "quorix/istring.h"

#include <cstddef>

namespace Quorix::ObjectHeap {

// Blocks the calling thread took from the free lists so far, and the chunks its arenas took;
// larger blocks, and every block in builds with AddressSanitizer, come from malloc and are not
// in this count.
uint64 countThreadPoolBlocks();

// Object's operator new (internal to the object library).
void* allocate(std::size_t size) noexcept;

class Arena;

// The arena the thread's small blocks come from, or null (internal: set by Arena::Use).
extern thread_local constinit Arena* threadArena;

// Memory for the objects of one document that a reader builds: while a Use of the arena is
// alive on a thread, the framework objects and list blocks of up to 512 bytes that the thread
// makes are cut one after the other from chunks of the arena instead of the free lists, so
// that a document's objects lie together and cost one allocation per chunk. A chunk is given
// back to the heap when the arena has moved on from it (or ended) and its last object is
// freed, on whatever thread: an object of the arena outlives the arena and the reader.
// Blocks freed early are not reused until their chunk goes. In builds without the pool
// (AddressSanitizer) an arena changes nothing: every block is the heap's.
class Arena {
public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // Makes the thread's small blocks come from the arena while it lives (the arena must
    // outlive it); the arena in use before comes back at its end.
    class Use {
    public:
        explicit Use(Arena& arena) : previous(threadArena) { threadArena = &arena; }
        // With null, the blocks come from where they came before.
        explicit Use(Arena* arena) : previous(threadArena) {
            if (arena)
                threadArena = arena;
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use() { threadArena = previous; }

    private:
        Arena* previous;
    };

    // A new string object (one reference) of length bytes of UTF-8 text, as CreateStringFromUTF8
    // makes it, its memory from the arena when it fits there; null when memory is short.
    IString* createString(const char* text, std::size_t length);

private:
    friend void* allocate(std::size_t size) noexcept;
    friend void* allocateFromArena(std::size_t size) noexcept;
    // A block of size (<= largest) bytes, aligned to 16; null when memory runs out.
    void* allocate(std::size_t size, std::size_t largest = 512) noexcept;

    char* chunk = nullptr;  // the chunk blocks are cut from, or null
    uint32 used = 0;        // bytes of the chunk taken, its header's included
    uint32 handed = 0;      // blocks cut from the chunk
    void retire() noexcept;
};

}  // namespace Quorix::ObjectHeap
