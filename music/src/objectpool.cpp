/*
 * Hands out blocks of one fixed size and reuses released ones before asking the heap again. A
 * released block stores the free stack's link in its own memory, while a separate list of chunks
 * remembers each block so that clear can free them. One mutex guards both structures and the
 * counters.
 */
#include "quorix/music/objectpool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace Quorix {

namespace {

constexpr std::size_t kPoolAlignment = alignof(std::max_align_t);

}  // namespace

ObjectPool::ObjectPool(const char* name, std::size_t blockSize)
    : name(name), blockSize(std::max(blockSize, sizeof(FreeBlock))) {}

void ObjectPool::FreeStack::push(void* block) {
    auto* entry = static_cast<FreeBlock*>(block);
    entry->next = top;
    top = entry;
    count++;
}

void* ObjectPool::FreeStack::pop() {
    FreeBlock* entry = top;
    if (!entry)
        return nullptr;
    top = entry->next;
    count--;
    return entry;
}

void* ObjectPool::allocate() {
    std::lock_guard<std::mutex> guard(lock);
    void* block = freeBlocks.pop();
    if (!block) {
        auto* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk)));
        if (!chunk)
            return nullptr;
        block = ::operator new(blockSize, std::align_val_t(kPoolAlignment), std::nothrow);
        if (!block) {
            std::free(chunk);
            return nullptr;
        }
        chunk->block = block;
        chunk->next = nullptr;
        chunk->previous = tail;
        if (tail)
            tail->next = chunk;
        else
            head = chunk;
        tail = chunk;
        chunkCount++;
    }
    handedOut++;
    return block;
}

void ObjectPool::release(void* block) {
    if (!block)
        return;
    std::lock_guard<std::mutex> guard(lock);
    freeBlocks.push(block);
    handedOut--;
}

// Frees handed-out blocks too, so pointers from allocate are dead afterwards and must not be
// released. The free stack is emptied first because its links lie inside the blocks deleted below.
void ObjectPool::clear() {
    std::lock_guard<std::mutex> guard(lock);
    freeBlocks.flush();
    while (Chunk* chunk = head) {
        head = chunk->next;
        if (head)
            head->previous = nullptr;
        else
            tail = nullptr;
        ::operator delete(chunk->block, std::align_val_t(kPoolAlignment));
        std::free(chunk);
    }
    chunkCount = 0;
    handedOut = 0;
}

int32 ObjectPool::countHandedOut() const {
    std::lock_guard<std::mutex> guard(lock);
    return handedOut;
}

int32 ObjectPool::countChunks() const {
    std::lock_guard<std::mutex> guard(lock);
    return chunkCount;
}

int32 ObjectPool::countFree() const {
    std::lock_guard<std::mutex> guard(lock);
    return freeBlocks.size();
}

}  // namespace Quorix
