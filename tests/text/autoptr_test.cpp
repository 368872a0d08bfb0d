// AutoPtr: which reference each way in and out stands for, and queryInterfacePtr.
#include "quorix/base.h"

#include <gtest/gtest.h>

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

}  // namespace
