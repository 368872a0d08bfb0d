// Memory of objects: objects of every size keep their bytes apart, are aligned for any
// member, and may die on another thread than the one that made them.
#include "quorix/object/object.h"
#include "quorix/autoptr.h"
#include "quorix/object/objectblocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace Quorix;

namespace {

std::atomic<int> liveObjects{0};

// An object with a payload that it fills with one byte and checks.
class Payload : public Object {
public:
    explicit Payload(uint8 mark) : mark(mark) { liveObjects++; }
    ~Payload() override { liveObjects--; }
    virtual std::size_t size() const = 0;
    virtual bool intact() const = 0;
    uint8 mark;
};

template <std::size_t Bytes>
class Sized : public Payload {
public:
    explicit Sized(uint8 mark) : Payload(mark) { std::memset(bytes, mark, Bytes); }
    std::size_t size() const override { return sizeof(*this); }
    bool intact() const override {
        return std::all_of(bytes, bytes + Bytes, [this](uint8 b) { return b == mark; });
    }
    alignas(16) uint8 bytes[Bytes];
};

template <std::size_t Bytes>
Payload* make(uint8 mark) {
    return new Sized<Bytes>(mark);
}

// Sizes around the steps of the free lists, and beyond the largest one.
Payload* (*const kMakers[])(uint8) = {make<1>,   make<24>,  make<40>,  make<100>, make<200>,
                                      make<440>, make<456>, make<600>, make<4000>};

Payload* makeSized(int kind, uint8 mark) {
    return kMakers[unsigned(kind) % std::size(kMakers)](mark);
}

// Adds count objects of random sizes and contents, each aligned to 16 bytes; then checks that
// every object of the list still holds its own bytes.
void addObjects(std::mt19937& random, int count, std::vector<Payload*>& objects) {
    for (int i = 0; i < count; i++) {
        Payload* object = makeSized(int(random()), uint8(random()));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(object) % 16, 0u);
        objects.push_back(object);
    }
    for (Payload* object : objects)
        ASSERT_TRUE(object->intact()) << object->size();
}

TEST(ObjectHeapTest, ObjectsOfEverySizeKeepTheirBytesApart) {
    int before = liveObjects;
    std::mt19937 random(7);
    std::vector<Payload*> objects;
    for (int round = 0; round < 3; round++) {
        ASSERT_NO_FATAL_FAILURE(addObjects(random, 3000, objects));
        // Half die in random order; their places are taken by the next round.
        std::shuffle(objects.begin(), objects.end(), random);
        for (size_t i = objects.size() / 2; i < objects.size(); i++)
            objects[i]->release();
        objects.resize(objects.size() / 2);
    }
    for (Payload* object : objects) {
        EXPECT_TRUE(object->intact());
        object->release();
    }
    EXPECT_EQ(liveObjects, before);
}

// Objects made on some threads die on others, and the threads end while others go on.
TEST(ObjectHeapTest, ObjectsDieOnOtherThreadsThanTheirMakers) {
    int before = liveObjects;
    std::mutex lock;
    std::condition_variable ready;
    std::deque<Payload*> handed;
    bool made = false;
    constexpr int kMakers = 3;
    constexpr int kPerMaker = 20000;
    std::atomic<int> makersDone{0};
    std::atomic<int> corrupted{0};

    auto maker = [&](int seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < kPerMaker; i++) {
            Payload* object = makeSized(int(random() % 5), uint8(seed));
            // Some die at once on their own thread, the others are handed on.
            if (i % 4 == 0) {
                object->release();
                continue;
            }
            std::lock_guard<std::mutex> guard(lock);
            handed.push_back(object);
            ready.notify_one();
        }
        if (++makersDone == kMakers) {
            std::lock_guard<std::mutex> guard(lock);
            made = true;
            ready.notify_all();
        }
    };
    auto taker = [&] {
        for (;;) {
            Payload* object;
            {
                std::unique_lock<std::mutex> guard(lock);
                ready.wait(guard, [&] { return !handed.empty() || made; });
                if (handed.empty())
                    return;
                object = handed.front();
                handed.pop_front();
            }
            if (!object->intact())
                corrupted++;
            object->release();
        }
    };

    std::vector<std::thread> threads;
    for (int i = 0; i < kMakers; i++)
        threads.emplace_back(maker, i + 1);
    threads.emplace_back(taker);
    threads.emplace_back(taker);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted, 0);
    EXPECT_EQ(liveObjects, before);

    // What the ended threads gave back serves the next ones.
    std::thread later([] {
        std::vector<Payload*> objects;
        for (int i = 0; i < 5000; i++)
            objects.push_back(makeSized(i, 0x5A));
        for (Payload* object : objects) {
            EXPECT_TRUE(object->intact());
            object->release();
        }
    });
    later.join();
    EXPECT_EQ(liveObjects, before);
}

}  // namespace

// The thread's count of pool blocks rises by one for each object of up to 512 bytes and not
// for larger ones (those come from malloc); builds without the pool count nothing.
TEST(ObjectHeapTest, CountsTheBlocksTheThreadTakesFromThePool) {
    uint64 start = ObjectHeap::countThreadPoolBlocks();
    auto small = adopt<Payload>(new Sized<64>(1));
    uint64 afterSmall = ObjectHeap::countThreadPoolBlocks();
    auto large = adopt<Payload>(new Sized<1024>(2));
    uint64 afterLarge = ObjectHeap::countThreadPoolBlocks();
    if (afterSmall == start) {
        EXPECT_EQ(afterLarge, start);  // no pool: every block is the heap's
        return;
    }
    EXPECT_EQ(afterSmall, start + 1);
    EXPECT_EQ(afterLarge, afterSmall);
    uint64 other = 0;
    std::thread([&] {
        auto made = adopt<Payload>(new Sized<64>(3));
        other = ObjectHeap::countThreadPoolBlocks();
    }).join();
    EXPECT_EQ(other, 1u);  // each thread counts its own
}

namespace {

// Whether blocks of up to 512 bytes come from the pool (not so in sanitizer builds).
bool objectsArePooled() {
    uint64 start = ObjectHeap::countThreadPoolBlocks();
    auto probe = adopt<Payload>(new Sized<64>(0));
    return ObjectHeap::countThreadPoolBlocks() != start;
}

}  // namespace

// Objects made while an arena is in use keep their bytes apart and their alignment, outlive the
// arena, and die in any order on any thread; the arena's chunks are freed by whoever frees the
// last object of a chunk, and the memory serves the next arenas.
TEST(ObjectHeapTest, ObjectsOfAnArenaOutliveItOnAnyThread) {
    int before = liveObjects;
    std::mt19937 random(11);
    for (int round = 0; round < 4; round++) {
        std::vector<Payload*> objects;
        {
            ObjectHeap::Arena arena;
            ObjectHeap::Arena::Use inArena(arena);
            // Enough of every size to fill several chunks of the arena.
            ASSERT_NO_FATAL_FAILURE(addObjects(random, 3000, objects));
            // Some die while the arena still cuts from their chunk.
            std::shuffle(objects.begin(), objects.end(), random);
            for (size_t i = objects.size() - 500; i < objects.size(); i++)
                objects[i]->release();
            objects.resize(objects.size() - 500);
        }
        // The arena is gone; its objects die on two other threads and this one.
        std::shuffle(objects.begin(), objects.end(), random);
        const size_t third = objects.size() / 3;
        std::atomic<int> corrupted{0};
        auto release = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; i++) {
                if (!objects[i]->intact())
                    corrupted++;
                objects[i]->release();
            }
        };
        std::thread first(release, 0, third);
        std::thread second(release, third, 2 * third);
        release(2 * third, objects.size());
        first.join();
        second.join();
        EXPECT_EQ(corrupted, 0);
    }
    EXPECT_EQ(liveObjects, before);
}

// In an arena the count rises by the arena's chunks, not per object; a nested arena takes a
// chunk of its own and the one before comes back at its end; outside any arena the count rises
// by the pool's blocks again. Builds without the pool
// count nothing.
TEST(ObjectHeapTest, AnArenaCountsItsChunksAndEndsWithItsUse) {
    if (!objectsArePooled()) {
        ObjectHeap::Arena arena;
        ObjectHeap::Arena::Use inArena(arena);
        uint64 start = ObjectHeap::countThreadPoolBlocks();
        auto object = adopt<Payload>(new Sized<64>(1));
        EXPECT_TRUE(object->intact());
        EXPECT_EQ(ObjectHeap::countThreadPoolBlocks(), start);
        return;
    }
    std::vector<AutoPtr<Payload>> objects;
    {
        ObjectHeap::Arena bulk;
        ObjectHeap::Arena::Use inBulk(bulk);
        uint64 start = ObjectHeap::countThreadPoolBlocks();
        for (int i = 0; i < 1000; i++)
            objects.push_back(adopt<Payload>(new Sized<48>(1)));
        EXPECT_GE(ObjectHeap::countThreadPoolBlocks(), start + 1);
        EXPECT_LE(ObjectHeap::countThreadPoolBlocks(), start + 10);
    }
    ObjectHeap::Arena outer;
    {
        ObjectHeap::Arena::Use inOuter(outer);
        uint64 start = ObjectHeap::countThreadPoolBlocks();
        for (int i = 0; i < 10; i++)
            objects.push_back(adopt<Payload>(new Sized<48>(2)));
        EXPECT_EQ(ObjectHeap::countThreadPoolBlocks(), start + 1);
        {
            ObjectHeap::Arena inner;
            ObjectHeap::Arena::Use inInner(inner);
            objects.push_back(adopt<Payload>(new Sized<48>(3)));
            EXPECT_EQ(ObjectHeap::countThreadPoolBlocks(), start + 2);
        }
        // The outer arena again, with room left in its chunk.
        objects.push_back(adopt<Payload>(new Sized<48>(4)));
        EXPECT_EQ(ObjectHeap::countThreadPoolBlocks(), start + 2);
    }
    uint64 outside = ObjectHeap::countThreadPoolBlocks();
    objects.push_back(adopt<Payload>(new Sized<48>(5)));
    objects.push_back(adopt<Payload>(new Sized<48>(6)));
    EXPECT_EQ(ObjectHeap::countThreadPoolBlocks(), outside + 2);
    for (const AutoPtr<Payload>& object : objects)
        EXPECT_TRUE(object->intact());
}
