// AutoPtr and Borrowed: which reference each way in and out stands for, queryInterfacePtr and
// queryBorrowed, and the conversions that must not compile.
#include "quorix/base.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

using namespace Quorix;

namespace {

struct ISample : IUnknown {
    QUORIX_DECLARE_IID(0x5E1D0C7A, 0x2B44, 0x4F0E, 0x9A, 0x61, 0x3C, 0x7D, 0x12, 0xE8, 0x40, 0xB5)
    virtual int value() = 0;

protected:
    ~ISample() = default;
};

// An interface Sample does not answer.
struct IOther : IUnknown {
    QUORIX_DECLARE_IID(0x0D6A93F1, 0x7C25, 0x4E6B, 0x8F, 0x02, 0xB4, 0x51, 0x9E, 0x3A, 0x77, 0xC8)

protected:
    ~IOther() = default;
};

// Counts as Unknown does and tells when it goes.
class Sample final : public Unknown, public ISample {
public:
    explicit Sample(int* destroyed = nullptr) : destroyed(destroyed) {}
    ~Sample() override {
        if (destroyed)
            ++*destroyed;
    }
    QUORIX_UNKNOWN_FORWARD(Unknown)
    int value() override { return 7; }

private:
    int* destroyed;
};

tresult Sample::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISample)
    return Unknown::queryInterface(iid, object);
}

TEST(AutoPtr, AdoptTakesTheReferenceAndShareAddsOne) {
    int destroyed = 0;
    auto* object = new Sample(&destroyed);  // count 1: the reference adopt takes over
    {
        auto adopted = adopt(object);
        EXPECT_EQ(object->getRetainCount(), 1u);
        {
            AutoPtr<Sample> shared = share(object);
            EXPECT_EQ(object->getRetainCount(), 2u);
            AutoPtr<Sample> copy = shared;
            EXPECT_EQ(object->getRetainCount(), 3u);
        }
        EXPECT_EQ(object->getRetainCount(), 1u);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(AutoPtr, MovingAndAssigningKeepTheBalance) {
    int destroyed = 0;
    auto* first = new Sample(&destroyed);
    auto* second = new Sample(&destroyed);
    auto a = adopt(first);
    auto b = adopt(second);

    AutoPtr<Sample> moved = std::move(a);  // no count touched, the source is empty
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(first->getRetainCount(), 1u);

    AutoPtr<ISample> upcast = moved;  // a copy into the interface adds one
    EXPECT_EQ(first->getRetainCount(), 2u);

    moved = b;  // the new one is held before the old one goes
    EXPECT_EQ(second->getRetainCount(), 2u);
    EXPECT_EQ(first->getRetainCount(), 1u);

    AutoPtr<Sample>& same = moved;
    moved = same;  // assigning an AutoPtr to itself keeps its object
    EXPECT_EQ(second->getRetainCount(), 2u);

    upcast = nullptr;
    EXPECT_EQ(destroyed, 1);
    b.reset();
    moved.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(AutoPtr, DetachHandsTheReferenceOutAndReceiveTakesOneIn) {
    int destroyed = 0;
    auto held = adopt(new Sample(&destroyed));
    Sample* raw = held.detach();
    EXPECT_EQ(held.get(), nullptr);
    EXPECT_EQ(raw->getRetainCount(), 1u);
    EXPECT_EQ(destroyed, 0);

    AutoPtr<ISample> slot = adopt<ISample>(new Sample(&destroyed));
    // receive releases what the slot held, then the call stores a reference of its own.
    ISample** out = slot.receive();
    EXPECT_EQ(destroyed, 1);
    *out = raw;
    EXPECT_EQ(slot.get(), static_cast<ISample*>(raw));
    slot.reset();
    EXPECT_EQ(destroyed, 2);
}

TEST(AutoPtr, QueryInterfacePtrHoldsTheReferenceTheQueryAdded) {
    auto object = adopt(new Sample);
    {
        auto sample = queryInterfacePtr<ISample>(object->unknown());
        ASSERT_NE(sample.get(), nullptr);
        EXPECT_EQ(sample->value(), 7);
        EXPECT_EQ(object->getRetainCount(), 2u);
    }
    EXPECT_EQ(object->getRetainCount(), 1u);

    EXPECT_EQ(queryInterfacePtr<IOther>(object->unknown()).get(), nullptr);
    EXPECT_EQ(queryInterfacePtr<ISample>(nullptr).get(), nullptr);
    EXPECT_EQ(object->getRetainCount(), 1u);
}

// An interface answered by a separate object made for each query (a tear-off): the query's
// reference is its only one.
struct ITearOff : IUnknown {
    QUORIX_DECLARE_IID(0x3B9E5F20, 0x61D4, 0x4A8C, 0xB1, 0x7E, 0x25, 0xC0, 0x9D, 0x44, 0x6A, 0x13)

protected:
    ~ITearOff() = default;
};

class TearOff final : public Unknown, public ITearOff {
public:
    explicit TearOff(int* destroyed) : destroyed(destroyed) {}
    ~TearOff() override { ++*destroyed; }
    QUORIX_UNKNOWN_FORWARD(Unknown)

private:
    int* destroyed;
};

tresult TearOff::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITearOff)
    return Unknown::queryInterface(iid, object);
}

class TearOffOwner final : public Unknown {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == ITearOff::iid) {
            *object = static_cast<ITearOff*>(new TearOff(&tearOffsDestroyed));
            return kResultOk;
        }
        return Unknown::queryInterface(iid, object);
    }
    int tearOffsDestroyed = 0;
};

// An owned reference and a borrow never turn into each other or into a raw pointer by
// themselves: each way says which reference it stands for.
static_assert(!std::is_convertible_v<AutoPtr<ISample>, ISample*>);
static_assert(!std::is_convertible_v<AutoPtr<ISample>, bool>);
static_assert(std::is_constructible_v<bool, AutoPtr<ISample>>);  // if (p) still reads
static_assert(!std::is_convertible_v<ISample*, AutoPtr<ISample>>);
static_assert(!std::is_convertible_v<Borrowed<ISample>, AutoPtr<ISample>>);
static_assert(!std::is_constructible_v<AutoPtr<ISample>, Borrowed<ISample>>);
static_assert(!std::is_assignable_v<AutoPtr<ISample>&, Borrowed<ISample>>);
static_assert(!std::is_convertible_v<Borrowed<ISample>, ISample*>);
static_assert(!std::is_convertible_v<ISample*, Borrowed<ISample>>);
static_assert(!std::is_convertible_v<Borrowed<ISample>, bool>);
// A borrow of a held object is fine; of a temporary, whose reference ends with the
// expression, it does not compile.
static_assert(std::is_convertible_v<const AutoPtr<Sample>&, Borrowed<ISample>>);
static_assert(!std::is_constructible_v<Borrowed<ISample>, AutoPtr<Sample>&&>);
static_assert(!std::is_convertible_v<Borrowed<ISample>, Borrowed<Sample>>);

TEST(AutoPtr, ComparesByIdentityWithPointersAndNull) {
    auto object = adopt(new Sample);
    AutoPtr<ISample> face = object;
    AutoPtr<Sample> empty;
    Sample* raw = object.get();
    EXPECT_TRUE(object == raw);
    EXPECT_TRUE(raw == object);
    EXPECT_TRUE(face == object);
    EXPECT_TRUE(object != nullptr);
    EXPECT_TRUE(empty == nullptr);
    EXPECT_TRUE(nullptr == empty);
    EXPECT_TRUE(empty != object);
    EXPECT_TRUE(object && !empty);

    Borrowed<ISample> lent = object;
    EXPECT_TRUE(lent == face.get());
    EXPECT_TRUE(face.get() == lent);
    EXPECT_TRUE(lent != nullptr);
    EXPECT_TRUE(Borrowed<ISample>() == nullptr);
    EXPECT_EQ(object->getRetainCount(), 2u);  // object and face; the borrow added none
}

TEST(Borrowed, QueryBorrowedLeavesTheCountAsItWas) {
    int destroyed = 0;
    auto object = adopt(new Sample(&destroyed));
    Borrowed<ISample> sample = queryBorrowed<ISample>(object->unknown());
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample.get(), static_cast<ISample*>(object.get()));
    EXPECT_EQ(sample->value(), 7);
    EXPECT_EQ(object->getRetainCount(), 1u);

    // Keeping a borrowed object takes a reference of its own, said with share.
    AutoPtr<ISample> kept = share(sample.get());
    EXPECT_EQ(object->getRetainCount(), 2u);
    kept.reset();
    EXPECT_EQ(object->getRetainCount(), 1u);

    EXPECT_FALSE(queryBorrowed<IOther>(object->unknown()));
    EXPECT_FALSE(queryBorrowed<ISample>(nullptr));
    EXPECT_EQ(object->getRetainCount(), 1u);
    object.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST(Borrowed, AnInterfaceOnlyTheQueryHeldIsNotLent) {
    auto owner = adopt(new TearOffOwner);
    // The tear-off dies with the query's reference: no pointer to it may come out.
    EXPECT_FALSE(queryBorrowed<ITearOff>(owner->unknown()));
    EXPECT_EQ(owner->tearOffsDestroyed, 1);
    // Held through an AutoPtr, the same interface lives as long as it is held.
    {
        auto held = queryInterfacePtr<ITearOff>(owner->unknown());
        EXPECT_TRUE(held);
        EXPECT_EQ(owner->tearOffsDestroyed, 1);
    }
    EXPECT_EQ(owner->tearOffsDestroyed, 2);
    EXPECT_EQ(owner->getRetainCount(), 1u);
}

}  // namespace
