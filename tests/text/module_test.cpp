// Module entry, exports, heap, the counted-object contract and the small containers.
#include "quorix/containers.h"
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Quorix;

namespace {

// Handle of the already loaded library, found through one of its exported functions.
class LoadedLibrary : public ::testing::Test {
protected:
    // A failed assertion leaves this method early with the handle still null, which is why
    // TearDown tests it.
    void SetUp() override {
        void* function = dlsym(RTLD_DEFAULT, "core_malloc");
        ASSERT_NE(function, nullptr);
        Dl_info info{};
        // dladdr reports which loaded file contains the function, and unlike most calls of its
        // kind it returns 0 on failure.
        ASSERT_NE(dladdr(function, &info), 0);
        ASSERT_NE(info.dli_fname, nullptr);
        path = info.dli_fname;
        // RTLD_NOLOAD gives a handle only if the library is already in the process, so the tests
        // look at the very copy they are linked with. The handle still counts as a reference, and
        // TearDown gives it back.
        handle = dlopen(path.c_str(), RTLD_NOLOAD | RTLD_NOW);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override {
        if (handle)
            dlclose(handle);
    }

    std::string path;
    void* handle = nullptr;
};

TEST_F(LoadedLibrary, ModuleEntryIsFoundByNameAndAnswersTrue) {
    // If the path has no slash, find_last_of returns npos, and adding 1 wraps to 0, so the whole
    // path is compared.
    EXPECT_EQ(path.substr(path.find_last_of('/') + 1), "libquorixtext.so");
    auto entry = reinterpret_cast<bool (*)(void*, int)>(dlsym(handle, "QuorixModuleMain"));
    ASSERT_NE(entry, nullptr);
    // The entry answers true for each of these reason values, and a null handle does not matter to
    // it.
    EXPECT_TRUE(entry(handle, 1));
    EXPECT_TRUE(entry(handle, 2));
    EXPECT_TRUE(entry(nullptr, 0));
}

TEST_F(LoadedLibrary, ExportsTheTableNamesAndHidesInternals) {
    // Looking the names up in their plain form also checks that they are exported without C++ name
    // mangling.
    const char* exported[] = {"QuorixModuleMain",   "core_malloc",          "core_malloc_debug",
                              "core_realloc",       "core_realloc_debug",   "core_free",
                              "core_alloc_use",     "core_alloc_unuse",     "core_check_ptr",
                              "core_check_heap",    "GetEmptyString",       "GetConstantString",
                              "GetConstantCString", "CreateMutableCString", "GetUnicodeUtilities",
                              "ParseVariantString"};
    for (const char* name : exported)
        EXPECT_NE(dlsym(handle, name), nullptr) << name;

    // The first two are mangled C++ names. createStringObject is tried in both forms, so that an
    // export with either linkage would be noticed.
    const char* internal[] = {"_ZN6Quorix18createStringObjectEv", "_ZN6Quorix11assignASCIIEPNS_7IStringEPKc",
                              "createStringObject"};
    for (const char* name : internal)
        EXPECT_EQ(dlsym(handle, name), nullptr) << name;
}

TEST(Heap, BlocksKeepTheirContentsAndCrossTheBoundary) {
    using Malloc = void* (*)(uint32);
    using Realloc = void* (*)(void*, uint32);
    struct Pair {
        Malloc allocate;
        Realloc reallocate;
    };
    // Runs the same steps through the plain and the debug functions, since callers may use either
    // pair.
    for (Pair pair : {Pair{core_malloc, core_realloc}, Pair{core_malloc_debug, core_realloc_debug}}) {
        auto* block = static_cast<char*>(pair.allocate(10));
        ASSERT_NE(block, nullptr);
        // The 10 bytes include the terminating zero, which the string comparison after the
        // reallocation depends on.
        std::memcpy(block, "123456789", 10);
        block = static_cast<char*>(pair.reallocate(block, 5000));
        ASSERT_NE(block, nullptr);
        EXPECT_STREQ(block, "123456789");
        // Touches the last byte of the enlarged block, so a block that is too short can be caught
        // by a memory checker.
        block[4999] = 'x';
        std::free(block);  // the library's blocks may be freed by the program's runtime

        void* own = std::malloc(32);
        core_free(own);  // and the program's blocks by the library
    }
    // Reallocating a null pointer acts as a plain allocation.
    auto* fresh = static_cast<char*>(core_realloc(nullptr, 16));
    ASSERT_NE(fresh, nullptr);
    core_free(fresh);
    core_free(nullptr);
    core_alloc_use();
    core_alloc_unuse();
    EXPECT_EQ(core_check_ptr(), 1);
    EXPECT_EQ(core_check_heap(), 1);
}

// A counted object with a further interface, as the library's own objects are built.
struct ITestFace : IUnknown {
    QUORIX_DECLARE_IID(0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55)
    virtual int answer() = 0;
};

// Counts destroyed TestObject instances over the whole program, so a test that reads it has to
// reset it first. It is atomic because the last release may happen on another thread.
std::atomic<int> destroyed{0};

class TestObject : public Unknown, public ITestFace {
public:
    ~TestObject() override { destroyed++; }
    // Declares queryInterface, which is defined below, and sends the counting calls of both bases
    // to the one count in Unknown.
    QUORIX_UNKNOWN_FORWARD(Unknown)
    int answer() override { return 42; }
    // Lets a test see the count without changing it.
    uint32 count() const { return getRetainCount(); }
};

// Only ITestFace is answered here. Everything else goes to Unknown, which answers IUnknown and,
// for an unknown id, clears the pointer and reports kNoInterface.
tresult TestObject::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITestFace)
    return Unknown::queryInterface(iid, object);
}

TEST(Unknown, CountsStartAtOneAndTheLastReleaseDestroys) {
    destroyed = 0;
    auto* object = new TestObject;
    EXPECT_EQ(object->retain(), 2u);
    EXPECT_EQ(object->release(), 1u);
    // With one reference still held the destructor must not have run.
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->count(), 1u);
    EXPECT_EQ(object->release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(Unknown, QueryAnswersItsInterfacesWithAReference) {
    auto* object = new TestObject;
    ITestFace* face = object;
    void* out = nullptr;

    // Asked through the second base, the object must still answer IUnknown with its Unknown part.
    // Callers can compare that address to tell whether two interfaces belong to one object, so it
    // must not depend on the interface asked.
    ASSERT_EQ(face->queryInterface(IUnknown::iid, &out), kResultOk);
    EXPECT_EQ(out, static_cast<void*>(static_cast<Unknown*>(object)));
    EXPECT_NE(out, static_cast<void*>(face));
    EXPECT_EQ(object->count(), 2u);

    // out is both the source and the target. That works because the object pointer is read from it
    // before the call overwrites it. Each successful query adds a reference, so the count goes
    // from 2 to 3.
    ASSERT_EQ(static_cast<IUnknown*>(out)->queryInterface(ITestFace::iid, &out), kResultOk);
    EXPECT_EQ(out, static_cast<void*>(face));
    EXPECT_EQ(static_cast<ITestFace*>(out)->answer(), 42);
    EXPECT_EQ(object->count(), 3u);

    // Any non-null value will do here, to show that the failed query resets it.
    out = &out;
    EXPECT_EQ(face->queryInterface(IMutableCString::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->count(), 3u);

    // Drops the creator's reference and the two from the queries. The order does not matter, as
    // they share one count.
    face->release();
    face->release();
    EXPECT_EQ(face->release(), 0u);
}

TEST(Unknown, ConcurrentReleasesDestroyExactlyOnce) {
    constexpr int kThreads = 8;
    // A race shows up only now and then, so the test is repeated with a new object and a cleared
    // counter each time.
    for (int round = 0; round < 50; round++) {
        destroyed = 0;
        auto* object = new TestObject;
        // Seven retains on top of the initial reference give one reference for each of the 8
        // threads.
        for (int i = 1; i < kThreads; i++)
            object->retain();
        std::atomic<int> zeros{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; i++)
            threads.emplace_back([&] {
                // The threads spin until all have been started, so that their releases overlap as
                // much as possible.
                while (!go) {
                }
                // Each release must return the value its own decrement produced. If it read the
                // count again afterwards, two threads could both see 0.
                if (object->release() == 0)
                    zeros++;
            });
        go = true;
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(zeros, 1);
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(Lock, ScopedLockLocksAndUnlocksAndIgnoresNull) {
    CriticalSectionLock lock;
    {
        ScopedLock guard(&lock);
        // The attempt has to come from another thread, because the owner would succeed.
        std::thread other([&] { EXPECT_FALSE(lock.tryLock()); });
        other.join();
        EXPECT_TRUE(lock.tryLock());  // re-entrant for the owner
        // Balances the second lock. Without it the guard's unlock would leave the lock held, and
        // the thread below could not take it.
        lock.unlock();
    }
    std::thread other([&] {
        EXPECT_TRUE(lock.tryLock());
        lock.unlock();
    });
    other.join();
    ScopedLock none(nullptr);
}

// Element that counts its live copies, standing for elements that hold references.
struct Counted {
    // Goes up in each constructor, the copy constructor included, and down in the destructor.
    // Assignment leaves it alone because both elements already exist. A value other than 0 at the
    // end means a leaked element or one destroyed twice.
    static inline int live = 0;
    int value = 0;
    Counted() { live++; }
    explicit Counted(int v) : value(v) { live++; }
    Counted(const Counted& o) : value(o.value) { live++; }
    Counted& operator=(const Counted& o) = default;
    ~Counted() { live--; }
    bool operator==(const Counted& o) const { return value == o.value; }
};

TEST(Vector, CapacityIsAWholeMultipleOfTheStep) {
    Vector<int> v(5);
    // resize sets the room, not the number of elements, and rounds it up to the step: 7 becomes
    // 10.
    ASSERT_TRUE(v.resize(7));
    EXPECT_EQ(v.getCapacity(), 10);
    int* storage = v.getItems();
    // All three sizes round up to 10, so the storage must stay where it is, even when the request
    // is smaller than the one before.
    for (int n : {10, 6, 8}) {
        ASSERT_TRUE(v.resize(n));
        EXPECT_EQ(v.getItems(), storage) << n;
        EXPECT_EQ(v.getCapacity(), 10);
    }
    EXPECT_TRUE(v.resize(11));
    EXPECT_EQ(v.getCapacity(), 15);
    EXPECT_TRUE(v.resize(0));
    EXPECT_EQ(v.getItems(), nullptr);
    EXPECT_EQ(v.getCapacity(), 0);
    // A negative size is treated like 0 and succeeds.
    EXPECT_TRUE(v.resize(-3));
    EXPECT_EQ(v.count(), 0);
}

TEST(Vector, ShrinkingCutsTheCountAndGrowingKeepsTheElements) {
    Vector<int> v(5);
    for (int i = 0; i < 12; i++)
        ASSERT_TRUE(v.add(i));
    EXPECT_EQ(v.getCapacity(), 15);
    // The count is cut to the rounded capacity and not to the request: of 12 elements 5 remain,
    // not 3.
    ASSERT_TRUE(v.resize(3));
    EXPECT_EQ(v.getCapacity(), 5);
    EXPECT_EQ(v.count(), 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(v[i], i);
}

TEST(Vector, RequestsBeyondTheIndexRangeFailAndLeaveTheVector) {
    Vector<int> v(5);
    ASSERT_TRUE(v.add(1));
    // Rounded up to a multiple of 5 this would be 2147483650, which no longer fits an int32.
    EXPECT_FALSE(v.resize(INT32_MAX));
    EXPECT_EQ(v.getCapacity(), 5);
    EXPECT_EQ(v.count(), 1);
    EXPECT_EQ(v[0], 1);
}

TEST(Vector, AddingOwnElementsSurvivesTheMoveOfTheStorage) {
    {
        Vector<Counted> v(5);
        for (int i = 0; i < 5; i++)
            ASSERT_TRUE(v.add(Counted(i)));
        // The argument refers to an element inside the vector, so its value must be secured before
        // the old storage goes. The five places are full, which forces the move.
        ASSERT_TRUE(v.add(v[2]));  // the storage moves while adding
        // Here there is room, but the shift alone would change what the reference points to. This
        // call inserts 4 at the front, and the next one takes the 4 now at index 5 and puts it at
        // index 3.
        ASSERT_TRUE(v.insertAt(0, v[4]));
        ASSERT_TRUE(v.insertAt(3, v[5]));
        std::vector<int> values;
        for (const Counted& c : v)
            values.push_back(c.value);
        EXPECT_EQ(values, (std::vector<int>{4, 0, 1, 4, 2, 3, 4, 2}));
        EXPECT_TRUE(v.removeAt(0));
        EXPECT_FALSE(v.removeAt(7));
        EXPECT_EQ(v.index(Counted(3)), 4);
        Vector<Counted> copy(v);
        EXPECT_EQ(copy.count(), 7);
    }
    // The inner scope has destroyed the vector and its copy by now, so no element may be left.
    EXPECT_EQ(Counted::live, 0);
}

// A queue taken from the front: nothing moves on a take, and add uses the freed places again
// once they are at least as many as the elements.
TEST(Vector, RemovingTheFirstMovesNothingAndAddUsesItsPlacesAgain) {
    Vector<std::shared_ptr<int>> v(5);
    for (int i = 0; i < 10; i++)
        ASSERT_TRUE(v.add(std::make_shared<int>(i)));
    std::shared_ptr<int>* storage = v.getItems();
    // A weak pointer does not keep the element alive, so it expires as soon as the vector lets go
    // of it.
    std::weak_ptr<int> first = v[0];
    for (int i = 0; i < 6; i++)
        ASSERT_TRUE(v.removeFirst());
    EXPECT_TRUE(first.expired()) << "a removed element goes at once";
    EXPECT_EQ(v.getItems(), storage + 6);
    EXPECT_EQ(v.count(), 4);
    // The capacity counts from the first remaining element: of 10 places 6 lie before it, which
    // leaves 4.
    EXPECT_EQ(v.getCapacity(), 4);
    // There are 6 freed places for 4 elements, so they move to the front. The argument refers to
    // one of the moved elements and must still arrive as 7.
    ASSERT_TRUE(v.add(v[1]));  // full: the elements move to the front, the storage stays
    EXPECT_EQ(v.getItems(), storage);
    EXPECT_EQ(v.getCapacity(), 10);
    auto contents = [&v] {
        std::vector<int> result;
        for (const auto& element : v)
            result.push_back(*element);
        return result;
    };
    EXPECT_EQ(contents(), (std::vector<int>{6, 7, 8, 9, 7}));

    // Fewer freed places than elements: the storage grows as before.
    ASSERT_TRUE(v.removeFirst());
    // After the take there are 4 elements and a capacity of 9. Five adds fill it, and the sixth
    // finds only one freed place for 9 elements, so new storage for 10 is taken.
    for (int i = 10; i < 16; i++)
        ASSERT_TRUE(v.add(std::make_shared<int>(i)));
    EXPECT_EQ(v.getCapacity(), 10);
    ASSERT_TRUE(v.insertAt(0, std::make_shared<int>(-1)));
    EXPECT_EQ(v.getCapacity(), 15);
    EXPECT_EQ(contents(), (std::vector<int>{-1, 7, 8, 9, 7, 10, 11, 12, 13, 14, 15}));

    // Emptied, the whole storage is free again.
    std::weak_ptr<int> last = v[10];
    // removeFirst returns false on an empty vector, which ends the loop.
    while (v.removeFirst()) {
    }
    EXPECT_TRUE(last.expired());
    EXPECT_EQ(v.count(), 0);
    // The start has gone back to the front of the storage, otherwise the 11 places passed over
    // would be missing from the 15.
    EXPECT_EQ(v.getCapacity(), 15);
    ASSERT_TRUE(v.add(std::make_shared<int>(1)));
    EXPECT_EQ(contents(), (std::vector<int>{1}));
}

TEST(LinkedList, AppendGoesToTheTail) {
    LinkedList<int> list;
    list.append(1);
    list.append(2);
    list.prepend(0);
    std::vector<int> forward, backward;
    // Walking both ways checks the next and the previous links separately, since a mistake in one
    // would not show in the other.
    for (auto* n = list.getHead(); n; n = n->next)
        forward.push_back(n->item);
    for (auto* n = list.getTail(); n; n = n->previous)
        backward.push_back(n->item);
    EXPECT_EQ(forward, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(backward, (std::vector<int>{2, 1, 0}));
    EXPECT_TRUE(list.remove(1));
    EXPECT_FALSE(list.remove(7));
    EXPECT_EQ(list.count(), 2);
    // With the middle node gone, the head must lead straight to the tail.
    EXPECT_EQ(list.getHead()->next, list.getTail());
}

struct NamedEntry : KeyedHashEntry {
    static inline int destroyedEntries = 0;
    explicit NamedEntry(const char* text) {
        // The key is a copy of its own, with its terminating zero, so the entry does not depend on
        // the caller's text. ownsKey marks it as the entry's to free.
        size_t n = std::strlen(text) + 1;
        char* copy = new char[n];
        std::memcpy(copy, text, n);
        key = copy;
        ownsKey = true;
    }
    ~NamedEntry() override { destroyedEntries++; }
};

int firstLetterBucket(const HashEntry* entry, int32 buckets) {
    // The cast is valid only because the table holds nothing but NamedEntry objects. With 3
    // buckets 'a' (97) falls into 1 and 'b' (98) into 2.
    return static_cast<const NamedEntry*>(entry)->key[0] % buckets;
}

TEST(HashTable, AppendsInBucketOrderAndDestroysItsEntries) {
    NamedEntry::destroyedEntries = 0;
    auto* table = new HashTable(3, firstLetterBucket);
    for (const char* name : {"a1", "b1", "a2", "a3"})
        ASSERT_TRUE(table->insert(new NamedEntry(name)));
    EXPECT_EQ(table->getEntryCount(), 4);
    std::vector<std::string> walk;
    // The walk covers one bucket, so b1 is left out and the other three must appear in the order
    // they were inserted.
    for (auto* n = table->bucket('a' % 3).getHead(); n; n = n->next)
        walk.push_back(static_cast<NamedEntry*>(n->item)->key);
    EXPECT_EQ(walk, (std::vector<std::string>{"a1", "a2", "a3"}));
    // The last release destroys the table together with its entries, so the test must not delete
    // them itself.
    EXPECT_EQ(table->release(), 0u);
    EXPECT_EQ(NamedEntry::destroyedEntries, 4);
}

}  // namespace
