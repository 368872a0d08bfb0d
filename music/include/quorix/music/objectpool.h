// ObjectPool: a process-wide pool of equal blocks for one event class. Blocks handed back wait
// on a stack of free blocks for the next request; every block the pool ever took from the heap
// is kept in its chunk list until clear (run by the destructor at exit) frees them all.
//
//     static ObjectPool pool("EnvelopePoint", sizeof(EnvelopePoint));
//     void* block = pool.allocate();   // null when memory runs out
//     pool.release(block);             // back on the free stack
//
// Safe to use from several threads. After clear, blocks handed out before are gone.
#pragma once

#include "quorix/base.h"

#include <cstddef>
#include <mutex>

namespace Quorix {

class ObjectPool {
public:
    // name is not copied; it must outlive the pool.
    ObjectPool(const char* name, std::size_t blockSize);
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    ~ObjectPool() { clear(); }

    // A block of the pool's size, aligned for any object: from the free stack, else a new one.
    // Null when memory runs out.
    void* allocate();
    // Puts a block of this pool back on the free stack (null is ignored).
    void release(void* block);

    // Flushes the free stack, then frees every chunk from the front of the chunk list (block
    // and node); no block is handed out after it.
    void clear();

    const char* getName() const { return name; }
    std::size_t getBlockSize() const { return blockSize; }
    // Blocks handed out and not given back.
    int32 countHandedOut() const;
    // Blocks the pool holds from the heap (handed out or free).
    int32 countChunks() const;
    int32 countFree() const;

private:
    // A free block holds the link to the next free one.
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Chunk {
        void* block;
        Chunk* next;
        Chunk* previous;
    };
    // The stack of free blocks.
    class FreeStack {
    public:
        void push(void* block);
        void* pop();
        void flush() {
            top = nullptr;
            count = 0;
        }
        int32 size() const { return count; }

    private:
        FreeBlock* top = nullptr;
        int32 count = 0;
    };

    const char* name;
    std::size_t blockSize;
    mutable std::mutex lock;
    FreeStack freeBlocks;
    int32 handedOut = 0;
    int32 chunkCount = 0;
    Chunk* head = nullptr;
    Chunk* tail = nullptr;
};

}  // namespace Quorix
