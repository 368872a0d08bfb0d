/*
 * Exercises the framework's base object from the outside: interface queries, the single reference
 * count behind all its interfaces, casts, identity, the default virtual operations, inherited
 * property tables and deferred signals. Objects are made with a count of one and each test gives
 * its references back, so checks of the count and of destructor counters also show leaks and early
 * deaths. The property tests need class tables that are attached during static initialisation,
 * before a test runs. The signal tests share one handler, which their fixture puts on a controlled
 * time before each test and drains afterwards.
 */
#include "uncounted.h"
#include "object_test_support.h"
#include "quorix/object/signals.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

using namespace Quorix;
using Quorix::Test::RecordingObject;
using Quorix::Test::TestMessage;

namespace {

// Atomic because the last release, and with it the destructor, may run on either of two threads.
// It is not reset between tests, so each test stores the value first and checks the difference.
std::atomic<int> trackedDestroyed{0};

class Tracked : public Object {
public:
    DECLARE_CLASS(Tracked, Object)
    Tracked() = default;
    // Declaring a copy constructor suppresses the implicit default constructor, hence the explicit
    // default above.
    Tracked(const Tracked&) = default;
    // Copies made by clone are counted here too when they die.
    ~Tracked() override { trackedDestroyed++; }
};

DEFINE_CLASS(Tracked, Object)

// Counted, but not an object of this program: answers IUnknown only.
class Foreign : public Quorix::Test::Uncounted<IUnknown, true> {};

TEST(ObjectTest, QueryAnswersEachInterfaceWithTheRightCount) {
    Object* object = new Object;
    struct Case {
        const char* name;
        UID iid;
        void* expected;
        uint32 countAfter;  // INativeObject adds no reference
    };
    // The expected pointers come from accessors that add no reference; the first row still finds a
    // count of 1 after its own query.
    const Case cases[] = {
        {"INativeObject", INativeObject::iid, object->asNativeObject(), 1},
        {"ISubject", ISubject::iid, object->asSubject(), 2},
        {"IObserver", IObserver::iid, object->asObserver(), 2},
        {"IObject", IObject::iid, object->asObject(), 2},
        {"IUnknown is the ISubject slot", IUnknown::iid, object->asSubject(), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* out = nullptr;
        EXPECT_EQ(object->queryInterface(c.iid, &out), kResultOk);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(object->getRetainCount(), c.countAfter);
        // Gives back the reference the query added, through the pointer it returned, so that the
        // next row starts at 1 again. The INativeObject row must be left out: releasing there
        // would take the count from 1 to 0 and destroy the object under the remaining rows.
        if (c.countAfter == 2) {
            EXPECT_EQ(static_cast<IUnknown*>(out)->release(), 1u);
        }
    }
    // The interface slots are distinct and act on the whole object.
    EXPECT_NE(static_cast<void*>(object->asObserver()), static_cast<void*>(object->asSubject()));
    // A retain through one interface and a release through another move the same count, 1 to 2 and
    // back.
    EXPECT_EQ(object->asObject()->retain(), 2u);
    EXPECT_EQ(object->asObserver()->release(), 1u);

    // Starts as a non-null pointer, so the null found below can only come from the failed query
    // clearing it.
    void* out = object;
    EXPECT_EQ(object->queryInterface(IMessage::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(object->getRetainCount(), 1u);
    object->release();
}

TEST(ObjectTest, RetainAndReleaseAnswerTheNewCount) {
    int before = trackedDestroyed;
    auto* single = new Tracked;
    // An answer of 0 means the object is already gone; the pointer must not be used after this.
    EXPECT_EQ(single->release(), 0u);
    EXPECT_EQ(trackedDestroyed, before + 1);

    auto* shared = new Tracked;
    EXPECT_EQ(shared->retain(), 2u);
    EXPECT_EQ(shared->retain(), 3u);
    EXPECT_EQ(shared->release(), 2u);
    EXPECT_EQ(trackedDestroyed, before + 1);
    EXPECT_EQ(shared->getRetainCount(), 2u);
    // Takes the count from 2 to 1, which leaves the last reference for the release through
    // ISubject below.
    shared->release();
    EXPECT_EQ(shared->asSubject()->release(), 0u) << "any interface releases the one count";
    EXPECT_EQ(trackedDestroyed, before + 2);
}

TEST(ObjectTest, TwoThreadsReleasingTogetherDestroyTheObjectOnce) {
    int before = trackedDestroyed;
    constexpr int kRounds = 100;
    int zeroAnswers = 0;
    for (int round = 0; round < kRounds; round++) {
        auto* object = new Tracked;
        // The count is now 2, one reference for each thread.
        object->retain();
        // Holds both threads until both have arrived, so that the two releases come as close
        // together as possible. A latch cannot be reset, so each round makes a new one.
        std::latch start(2);
        // 99 is no valid answer here, so a slot that was not written spoils the sum below.
        uint32 answers[2] = {99, 99};
        auto releaser = [&](int index) {
            start.arrive_and_wait();
            answers[index] = object->release();
        };
        std::thread a(releaser, 0), b(releaser, 1);
        a.join();
        b.join();
        zeroAnswers += (answers[0] == 0) + (answers[1] == 0);
        // A sum of 1 means that one thread saw 1 and the other 0, in either order. Two zeros would
        // give 0 and two ones would give 2.
        EXPECT_EQ(answers[0] + answers[1], 1u);
    }
    EXPECT_EQ(zeroAnswers, kRounds);
    EXPECT_EQ(trackedDestroyed, before + kRounds);
}

TEST(ObjectTest, NativeObjectCastFindsOnlyThisProgramsObjects) {
    auto* object = new Tracked;
    // One object seen through five interfaces; each has to lead back to the same address of the
    // whole object.
    IUnknown* pointers[] = {object->asUnknown(), object->asNativeObject(), object->asSubject(),
                            object->asObserver(), object->asObject()};
    for (IUnknown* pointer : pointers) {
        EXPECT_EQ(nativeObjectCast(pointer), object);
        EXPECT_EQ(nativeCast<Tracked>(pointer), object);
    }
    // Ten casts later the count is still 1: a cast hands out a pointer without a reference, so its
    // result must not be released.
    EXPECT_EQ(object->getRetainCount(), 1u);
    EXPECT_EQ(object->getNativeObject(Object::nativeTag()), object);
    // A separate static object has an address of its own, so this tag cannot equal the one from
    // nativeTag().
    static const char otherTag = 0;
    EXPECT_EQ(object->getNativeObject(&otherTag), nullptr);
    EXPECT_EQ(object->getNativeObject(nullptr), nullptr);

    Foreign foreign;
    EXPECT_EQ(nativeObjectCast(&foreign), nullptr);
    EXPECT_EQ(nativeObjectCast(nullptr), nullptr);
    Object* plain = new Object;
    EXPECT_EQ(nativeObjectCast(plain->asObject()), plain);
    // The object belongs to this program but is not a Tracked, so the general cast finds it and
    // the typed cast answers null.
    EXPECT_EQ(nativeCast<Tracked>(plain->asObject()), nullptr);
    plain->release();
    object->release();
}

TEST(ObjectTest, HashCodeTakesAddressBitsSixToThirty) {
    std::vector<Object*> objects;
    for (int i = 0; i < 8; i++)
        objects.push_back(new Object);
    for (Object* object : objects) {
        // Shifting by 6 drops the low six bits and the mask keeps the next 25, which are address
        // bits 6 to 30. An address ending in 0x12340, with the bits between clear, gives 0x48D.
        auto bits = static_cast<int32>((reinterpret_cast<std::uintptr_t>(object) >> 6) & 0x1FFFFFF);
        EXPECT_EQ(object->getHashCode(0), 0);
        EXPECT_EQ(object->getHashCode(1), 0);
        EXPECT_EQ(object->getHashCode(100), bits % 100);
        // The 25 bits stay below 0x2000000, so a modulus of 0x7FFFFFFF leaves them unchanged and
        // shows the raw value.
        EXPECT_EQ(object->getHashCode(0x7FFFFFFF), bits);
        // For a negative size only a result that is not negative is required.
        EXPECT_GE(object->getHashCode(-7), 0);
        object->release();
    }
}

TEST(ObjectTest, SameObjectTestsIdentityAcrossInterfaces) {
    auto* a = new Object;
    auto* b = new Object;
    struct Case {
        const char* name;
        IUnknown* first;
        IUnknown* second;
        bool same;
    };
    // The rows with two interfaces of one object must answer true: identity belongs to the object,
    // not to the interface pointer. Null equals only null.
    const Case cases[] = {
        {"two nulls", nullptr, nullptr, true},
        {"null and object", nullptr, a->asSubject(), false},
        {"object and null", a->asObject(), nullptr, false},
        {"same pointer", a->asObserver(), a->asObserver(), true},
        {"subject and script face", a->asSubject(), a->asObject(), true},
        {"native and observer", a->asNativeObject(), a->asObserver(), true},
        {"two objects", a->asSubject(), b->asSubject(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSameObject(c.first, c.second), c.same);
    }
    // The comparison may take references while it works, but it has to give them all back.
    EXPECT_EQ(a->getRetainCount(), 1u);
    EXPECT_EQ(b->getRetainCount(), 1u);
    a->release();
    b->release();
}

TEST(ObjectTest, DefaultsOfTheVirtualOperations) {
    auto* a = new Object;
    auto* b = new Object;
    EXPECT_TRUE(a->equals(*a));
    EXPECT_FALSE(a->equals(*b));
    EXPECT_EQ(a->compare(*a), 0);
    EXPECT_EQ(a->compare(*b), -b->compare(*a));
    // The default order follows the addresses. Which of two allocations lies lower is not known
    // beforehand, so the expected sign is computed from the pointers.
    EXPECT_EQ(a->compare(*b), a < b ? -1 : 1);

    Object* copy = a->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->getRetainCount(), 1u);
    // Default equality is identity, so even a fresh copy differs from its source.
    EXPECT_FALSE(copy->equals(*a));
    EXPECT_TRUE(copy->isClass(&Object::metaClass));
    copy->release();

    auto* tracked = new Tracked;
    // Raises the source to 2, so that a copy which wrongly took over the count would show 2
    // instead of 1.
    tracked->retain();
    Object* trackedCopy = tracked->clone();
    EXPECT_TRUE(trackedCopy->isClass(&Tracked::metaClass));
    EXPECT_EQ(trackedCopy->getRetainCount(), 1u) << "a copy does not take the source's count";
    trackedCopy->release();
    tracked->release();
    tracked->release();

    Storage storage;
    EXPECT_TRUE(a->load(storage));
    EXPECT_TRUE(a->save(storage));
    EXPECT_FALSE(a->save(*reinterpret_cast<const OutputStorage*>(&storage)));
    // Filled beforehand to show that a refused toString leaves the caller's text as it was; the
    // Variant holding 7 below serves the same purpose.
    String text = String::fromASCII("untouched");
    EXPECT_FALSE(a->toString(text, 0));
    EXPECT_EQ(text, String::fromASCII("untouched"));

    Variant value(int32(7));
    EXPECT_FALSE(a->getProperty(value, "anything"));
    EXPECT_EQ(value.asInt(), 7);
    EXPECT_FALSE(a->setProperty("anything", value));
    auto* message = new TestMessage("call");
    EXPECT_FALSE(a->invokeMethod(value, *message));
    EXPECT_EQ(value.asInt(), 7);
    message->release();
    EXPECT_EQ(a->getTypeInfo(), &Object::metaClass);
    auto* ignored = new TestMessage("ignored");
    a->notify(b->asSubject(), *ignored);  // does nothing
    ignored->release();
    a->release();
    b->release();
}

// Receives what getPropertyNames reports and keeps the names in the order of arrival. Types and
// methods are only counted, since the test expects none.
class Collector : public Quorix::Test::Uncounted<IPropertyCollector> {
public:
    void addType(ITypeInfo&) override { types++; }
    void addMethod(const MethodDefinition&) override { methods++; }
    void addProperty(const PropertyDefinition& property) override { names.push_back(property.name); }
    std::vector<std::string> names;
    int types = 0;
    int methods = 0;
};

// An entry with a null name ends the table.
const PropertyDefinition shapeProperties[] = {
    {"width", PropertyDefinition::kValue | PropertyDefinition::kInt, nullptr, nullptr},
    {"name", 0x301, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};
// Only the end marker: the table is attached, yet it has no properties.
const PropertyDefinition emptyProperties[] = {{nullptr, 0, nullptr, nullptr}};
const PropertyDefinition circleProperties[] = {
    {"radius", PropertyDefinition::kValue | PropertyDefinition::kInt | PropertyDefinition::kReadOnly, nullptr,
     nullptr},
    {nullptr, 0, nullptr, nullptr},
};

class PropertyShape : public Object {
public:
    DECLARE_CLASS(PropertyShape, Object)
};
class PropertyBlank : public PropertyShape {  // an empty table counts as none
public:
    DECLARE_CLASS(PropertyBlank, PropertyShape)
};
// Three levels above Object, with the empty table in the middle: the collection has to go past
// PropertyBlank to reach the names of PropertyShape.
class PropertyCircle : public PropertyBlank {
public:
    DECLARE_CLASS(PropertyCircle, PropertyBlank)
};

DEFINE_CLASS(PropertyShape, Object)
DEFINE_CLASS(PropertyBlank, PropertyShape)
DEFINE_CLASS(PropertyCircle, PropertyBlank)

// Start-up step: attach the tables.
const bool tablesAttached = [] {
    // Runs while the statics of this source are initialised. It stands below the DEFINE_CLASS
    // lines because statics of one source are initialised in order of definition; placed above
    // them it could write to records not yet set up.
    PropertyShape::metaClass.properties = shapeProperties;
    PropertyBlank::metaClass.properties = emptyProperties;
    PropertyCircle::metaClass.properties = circleProperties;
    return true;
}();

TEST(ObjectTest, PropertyNamesComeFromTheClassThenItsAncestors) {
    ASSERT_TRUE(tablesAttached);
    struct Case {
        Object* object;
        bool result;
        std::vector<std::string> names;
    };
    // Own names come first, then those of the ancestors. PropertyCircle gives "radius", nothing
    // from PropertyBlank, then "width" and "name"; a plain Object has no table at all and answers
    // false.
    Case cases[] = {
        {new Object, false, {}},
        {new PropertyShape, true, {"width", "name"}},
        {new PropertyBlank, true, {"width", "name"}},
        {new PropertyCircle, true, {"radius", "width", "name"}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.object->getClass()->getName());
        Collector collector;
        EXPECT_EQ(c.object->getPropertyNames(collector), c.result);
        EXPECT_EQ(collector.names, c.names);
        // Neither counter can be negative, so a sum of 0 means both are 0.
        EXPECT_EQ(collector.types + collector.methods, 0);
        c.object->release();
    }
}

class SignalTest : public ::testing::Test {
protected:
    ISignalHandler* handler = GetSignalHandler();
    // Time starts at 0 for each test and moves only when the test advances it.
    void SetUp() override { handler->setTime(0); }
    void TearDown() override {
        // Flushing first keeps leftover messages from reaching the next test; only then does the
        // handler return to the system clock.
        handler->flush();
        handler->useSystemClock();
    }
};

TEST_F(SignalTest, SubjectOperationsGoThroughTheSignalHandler) {
    auto* subject = new Object;
    auto* observer = new RecordingObject;
    subject->addObserver(observer->asObserver());
    EXPECT_EQ(handler->countObservers(subject->asSubject()), 1);

    auto* message = new TestMessage("now");
    // Delivered before the call returns. The message still belongs to the caller, who releases it.
    subject->signal(*message);
    message->release();
    EXPECT_EQ(observer->ids, (std::vector<std::string>{"now"}));
    EXPECT_EQ(observer->subjects.back(), subject->asSubject());

    // adopt passes the creator's reference on, so no release follows here, unlike for the direct
    // signal above.
    subject->deferSignal(adopt(new TestMessage("later")));
    subject->deferChanged();
    // The second call adds nothing: the flush below delivers a single "changed".
    subject->deferChanged();
    EXPECT_EQ(observer->ids.size(), 1u);
    handler->flush();
    EXPECT_EQ(observer->ids, (std::vector<std::string>{"now", "later", "changed"}));

    subject->removeObserver(observer->asObserver());
    EXPECT_EQ(handler->countObservers(subject->asSubject()), 0);
    subject->release();
    observer->release();
}

TEST_F(SignalTest, NothingPendingReachesADestroyedObject) {
    auto* watcher = new RecordingObject;
    auto* subject = new Object;
    subject->addObserver(watcher->asObserver());
    int destroyed = 0;
    subject->deferSignal(adopt(new TestMessage("late", &destroyed)));
    subject->deferChanged();
    // Taken while the subject lives, since asSubject() cannot be called after the release; from
    // then on the pointer only serves to ask for leftovers.
    ISubject* gone = subject->asSubject();
    subject->release();
    EXPECT_EQ(destroyed, 1) << "pending signals of a destroyed subject are dropped";
    EXPECT_EQ(handler->countObservers(gone), 0) << "its observers are forgotten";

    auto* observer = new RecordingObject;
    // Posted for time 5. The advance by 10 below goes past that, so a message still queued would
    // be delivered by the flush.
    postMessage(observer->asObserver(), adopt(new TestMessage("posted", &destroyed)), 5);
    observer->release();
    EXPECT_EQ(destroyed, 2) << "messages posted to a destroyed observer are dropped";
    EXPECT_EQ(handler->countPending(), 0);
    handler->advanceTime(10);
    EXPECT_EQ(handler->flush(), 0);
    EXPECT_TRUE(watcher->ids.empty());
    watcher->release();
}

}  // namespace
