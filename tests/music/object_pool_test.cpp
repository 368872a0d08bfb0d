/*
 * Checks a pool of equal-sized memory blocks that are kept on a free stack between uses. A block
 * moves from a chunk to the caller on allocate, onto the stack on release, and back to a caller on
 * the next allocate, so chunks are added only when the stack is empty. The counts of handed-out
 * blocks, free blocks and chunks are compared after such steps, also when several threads share
 * one pool. Clearing drops the chunks of blocks that callers still hold, so no block pointer may
 * be used after it.
 */
#include "quorix/music/objectpool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace Quorix;

namespace {

TEST(ObjectPoolTest, BlocksComeBackThroughTheFreeStack) {
    ObjectPool pool("TestEvent", 40);
    EXPECT_STREQ(pool.getName(), "TestEvent");
    EXPECT_EQ(pool.getBlockSize(), 40u);
    void* a = pool.allocate();
    void* b = pool.allocate();
    void* c = pool.allocate();
    ASSERT_TRUE(a && b && c);
    // A set drops duplicates, so a size of 3 proves that no block was given out twice.
    EXPECT_EQ((std::set<void*>{a, b, c}).size(), 3u);
    for (void* block : {a, b, c}) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        std::memset(block, 0xA5, 40);  // the whole block is the caller's
    }
    EXPECT_EQ(pool.countHandedOut(), 3);
    EXPECT_EQ(pool.countChunks(), 3);

    pool.release(b);
    // Releasing null is accepted and leaves the counts alone: 3 handed out less b makes 2.
    pool.release(nullptr);
    EXPECT_EQ(pool.countHandedOut(), 2);
    EXPECT_EQ(pool.countFree(), 1);
    EXPECT_EQ(pool.allocate(), b) << "a freed block is handed out again";
    EXPECT_EQ(pool.countChunks(), 3);
    pool.release(a);
    pool.release(c);
    EXPECT_EQ(pool.allocate(), c) << "the last block given back comes first";
    EXPECT_EQ(pool.allocate(), a);
    EXPECT_EQ(pool.countFree(), 0);
}

TEST(ObjectPoolTest, ClearFreesEveryChunk) {
    ObjectPool pool("TestEvent", 8);
    std::vector<void*> blocks;
    for (int i = 0; i < 5; i++)
        blocks.push_back(pool.allocate());
    // Three of the five blocks are still handed out when clear runs, so it must reset that count
    // as well as the free stack.
    pool.release(blocks[1]);
    pool.release(blocks[3]);
    pool.clear();
    EXPECT_EQ(pool.countHandedOut(), 0);
    EXPECT_EQ(pool.countChunks(), 0);
    EXPECT_EQ(pool.countFree(), 0);
    pool.clear();  // again: nothing to do

    // The pool serves again after clearing.
    void* block = pool.allocate();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool.countChunks(), 1);
    EXPECT_EQ(pool.countHandedOut(), 1);
}

// A block smaller than a link still holds one while it is free.
TEST(ObjectPoolTest, TinyBlocksHoldTheirLink) {
    ObjectPool pool("Tiny", 1);
    // The requested size of 1 is raised, because a free block stores the pointer to the next free
    // one in its own memory.
    EXPECT_GE(pool.getBlockSize(), sizeof(void*));
    void* block = pool.allocate();
    pool.release(block);
    EXPECT_EQ(pool.allocate(), block);
}

TEST(ObjectPoolTest, ThreadsShareAPool) {
    ObjectPool pool("Shared", 24);
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&pool] {
            for (int i = 0; i < kRounds; i++) {
                void* first = pool.allocate();
                void* second = pool.allocate();
                // A failed ASSERT returns from the lambda only, so that thread ends its rounds
                // early and the others go on.
                ASSERT_TRUE(first && second);
                ASSERT_NE(first, second);
                pool.release(first);
                pool.release(second);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(pool.countHandedOut(), 0);
    // Each thread holds at most two blocks at a time, so 4 threads need no more than 8 chunks over
    // all 2000 rounds.
    EXPECT_LE(pool.countChunks(), 2 * kThreads);
    // With everything released, each chunk has its one block on the free stack; a lost or doubly
    // linked block would make the counts differ.
    EXPECT_EQ(pool.countFree(), pool.countChunks());
}

}  // namespace
