// The container operations shared by ObjectArray, ObjectList, ObjectStack and LinkableList,
// ObjectArray's own operations, the Vector capacity rule, the script face and the class
// records of the containers.
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/objectarray.h"
#include "quorix/object/objectlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Quorix;

namespace container_test {

// Raised by both constructors of ContainerValue and lowered by its destructor, so values on the
// stack count as well as those on the heap.
int liveValues = 0;

// A keyed value: equal keys are equal, keys give the order, the text is its text form.
// A Linkable, so that every kind of container can hold it.
class ContainerValue : public Linkable {
public:
    DECLARE_CLASS(ContainerValue, Linkable)

    explicit ContainerValue(int key = 0, const char* text = nullptr) : key(key), text(text) { liveValues++; }
    // Must count like the other constructor. An implicit copy constructor would leave the counter
    // alone while the destructor still lowered it, and cloning would drive it below zero.
    ContainerValue(const ContainerValue& other) : Linkable(other), key(other.key), text(other.text) {
        liveValues++;
    }
    ~ContainerValue() override { liveValues--; }

    // The text plays no part: two objects with key 7 are equal whatever they print. An object of
    // another type is never equal.
    bool equals(const Object& other) const override {
        auto* value = dynamic_cast<const ContainerValue*>(&other);
        return value && value->key == key;
    }
    // Gives -1, 0 or 1 by key, for example -1 for 5 against 8. An object of another type is
    // treated as having key 0.
    int32 compare(const Object& other) const override {
        auto* value = dynamic_cast<const ContainerValue*>(&other);
        int otherKey = value ? value->key : 0;
        return key < otherKey ? -1 : (key > otherKey ? 1 : 0);
    }
    // A value without text returns false and leaves the result untouched, which keeps it from
    // matching in a search by text, even by the empty text.
    bool toString(String& result, int32) const override {
        if (!text)
            return false;
        result = String::fromASCII(text);
        return true;
    }

    int key;
    // The pointer is stored, not the characters, and copies share it, so the text has to outlive
    // the value; the tests pass string literals.
    const char* text;
};

DEFINE_CLASS(ContainerValue, Linkable)

struct Kind {
    // Shown through SCOPED_TRACE, so that a failure inside a loop over the kinds tells which
    // container it concerns.
    const char* name;
    // Makes a fresh container on each call; the caller holds its first reference and has to
    // release it.
    std::function<Container*()> create;
    bool holdsNull;  // LinkableList refuses null elements
};

// Tests looping over this table state rules common to all four containers. A further kind added
// here has to satisfy every one of them.
const Kind kinds[] = {
    {"ObjectArray", [] { return new ObjectArray; }, true},
    {"ObjectList", [] { return new ObjectList; }, true},
    {"ObjectStack", [] { return new ObjectStack; }, true},
    {"LinkableList", [] { return new LinkableList; }, false},
};

// Uses nothing but count and at, so it works for each kind. The pointers are borrowed and carry no
// references.
std::vector<Object*> elementsOf(const Container& container) {
    std::vector<Object*> result;
    for (int32 i = 0; i < container.count(); i++)
        result.push_back(container.at(i));
    return result;
}

// A null element becomes -1, so test keys should not be negative. The cast is unchecked: other
// elements have to be ContainerValue objects.
std::vector<int> keysOf(const Container& container) {
    std::vector<int> keys;
    for (Object* element : elementsOf(container))
        keys.push_back(element ? static_cast<ContainerValue*>(element)->key : -1);
    return keys;
}

class ContainerTest : public ::testing::Test {
protected:
    // Starting each test from zero keeps a leak in one test from being reported again in the next.
    void SetUp() override { liveValues = 0; }
    // Runs after the test body has returned, when its stack values are gone, so any remainder
    // comes from heap values. A negative count means too many destructions.
    void TearDown() override { EXPECT_EQ(liveValues, 0) << "values leaked or released too often"; }
};

TEST_F(ContainerTest, OwningContainersReleaseOnRemoveAllAndDestructionButNotOnRemove) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Container* owning = kind.create();
        // From here on add takes over the reference made by new, which is why the test does not
        // release the values it adds.
        owning->setOwnsObjects(true);
        auto* kept = new ContainerValue(1);
        owning->add(kept);
        owning->add(new ContainerValue(2));
        owning->add(new ContainerValue(3));
        EXPECT_EQ(liveValues, 3);

        // remove hands the container's reference to the caller.
        EXPECT_TRUE(owning->remove(kept));
        // Still the one reference from new: remove neither dropped it nor added another.
        EXPECT_EQ(kept->getRetainCount(), 1u);
        // The element is no longer in the container, so a second remove has nothing to find.
        EXPECT_FALSE(owning->remove(kept));
        kept->release();

        owning->removeAll();
        EXPECT_EQ(liveValues, 0);
        EXPECT_TRUE(owning->isEmpty());
        EXPECT_EQ(owning->count(), 0);

        // The container stays usable after removeAll and still owns what is added.
        owning->add(new ContainerValue(4));
        // Drops the last reference to the container, whose destruction has to release the
        // remaining value.
        owning->release();
        EXPECT_EQ(liveValues, 0);

        // Not owning: neither removeAll nor destruction touches the count.
        ContainerValue a(1), b(2);
        Container* borrowing = kind.create();
        EXPECT_FALSE(borrowing->ownsObjects());
        // These values live on the stack. A container that released them would destroy objects it
        // must not delete, so the default has to be not owning.
        borrowing->add(&a);
        borrowing->add(&b);
        borrowing->removeAll();
        EXPECT_EQ(a.getRetainCount(), 1u);
        // Adding the same value again also shows that removeAll let go of it fully, which matters
        // for the list that links its elements to each other.
        borrowing->add(&a);
        borrowing->release();
        EXPECT_EQ(a.getRetainCount(), 1u);
        EXPECT_EQ(b.getRetainCount(), 1u);
    }
}

TEST_F(ContainerTest, SearchesByIdentityAndByEquality) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // first and twin are different objects with the same key, so searches by identity and by
        // equality give different answers.
        ContainerValue first(7), other(8), twin(7), absent(9);
        Container* container = kind.create();
        container->add(&first);
        container->add(&other);
        container->add(&twin);

        EXPECT_EQ(container->count(), 3);
        // Indices outside 0 to count - 1 give null and no error; with three elements, -1 and 3 are
        // the nearest such indices.
        EXPECT_EQ(container->at(-1), nullptr);
        EXPECT_EQ(container->at(3), nullptr);
        EXPECT_EQ(container->at(2), &twin);

        // Identity finds twin at its own place, 2, although the equal value first stands before
        // it.
        EXPECT_EQ(container->index(&twin), 2);
        EXPECT_EQ(container->index(&absent), -1);
        // Equality finds the first equal element, not the key object itself.
        EXPECT_EQ(container->indexEqual(twin), 0);
        EXPECT_EQ(container->findEqual(twin), &first);
        EXPECT_EQ(container->indexEqual(absent), -1);
        EXPECT_EQ(container->findEqual(absent), nullptr);

        EXPECT_TRUE(container->remove(&first));
        // With first gone, twin is the first element equal to itself.
        EXPECT_EQ(container->findEqual(twin), &twin);
        EXPECT_EQ(elementsOf(*container), (std::vector<Object*>{&other, &twin}));
        container->release();
    }
}

TEST_F(ContainerTest, NullElementsAreSkippedByEqualitySearchesAndSortedInsertion) {
    for (const Kind& kind : kinds) {
        // The null rules cannot be tried on a container that does not accept null.
        if (!kind.holdsNull)
            continue;
        SCOPED_TRACE(kind.name);
        ContainerValue one(1), two(2);
        Container* container = kind.create();
        container->add(nullptr);
        container->add(&two);
        // Searching by identity does find a null element, unlike searching by equality.
        EXPECT_EQ(container->index(nullptr), 0);
        EXPECT_EQ(container->indexEqual(two), 1);
        EXPECT_EQ(container->findEqual(one), nullptr);
        // The container holds null and 2. The null is passed over, not compared, and 1 goes in
        // before 2, giving -1, 1, 2 in keysOf.
        EXPECT_TRUE(container->addSorted(&one));
        EXPECT_EQ(keysOf(*container), (std::vector<int>{-1, 1, 2}));
        // Succeeds because a null element is really present; null is an ordinary value to remove.
        EXPECT_TRUE(container->remove(nullptr));
        container->release();

        // An owning container skips null elements when it releases.
        Container* owning = kind.create();
        owning->setOwnsObjects(true);
        owning->add(nullptr);
        owning->add(new ContainerValue(3));
        // Would crash or miscount if the null element were released like the others; the value
        // with key 3 must still go.
        owning->release();
    }
}

TEST_F(ContainerTest, SortedInsertionIsStableAndRefusesNull) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"into empty", {5}, {5}},
        {"ascending", {1, 2, 3}, {1, 2, 3}},
        {"descending", {3, 2, 1}, {1, 2, 3}},
        {"mixed", {2, 1, 3, 1, 2}, {1, 1, 2, 2, 3}},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            Container* container = kind.create();
            // Ownership lets the final release free the values, after which the pointers kept in
            // added are no longer valid.
            container->setOwnsObjects(true);
            // Remembers the values in the order they were inserted, to compare with their places
            // in the container afterwards.
            std::vector<ContainerValue*> added;
            for (int key : c.keys) {
                added.push_back(new ContainerValue(key));
                EXPECT_TRUE(container->addSorted(added.back()));
            }
            EXPECT_EQ(keysOf(*container), c.expected);
            // Equal elements keep their insertion order.
            for (size_t i = 0; i < added.size(); i++)
                for (size_t j = i + 1; j < added.size(); j++)
                    if (added[i]->key == added[j]->key) {
                        // In the mixed case the two values with key 1 were inserted second and
                        // fourth, and must end at indices 0 and 1 in that order.
                        EXPECT_LT(container->index(added[i]), container->index(added[j]));
                    }
            // Sorted insertion refuses null in each kind, even in those where a plain add accepts
            // it; the count below shows that nothing was stored.
            EXPECT_FALSE(container->addSorted(nullptr));
            EXPECT_EQ(container->count(), static_cast<int32>(c.keys.size()));
            container->release();
        }
    }
}

TEST_F(ContainerTest, CopiesCloneTheElementsOfOwningContainersAndShareTheOthers) {
    struct Case {
        const char* name;
        // Either the copy constructor or clone; both have to follow the same ownership rules.
        std::function<Container*(const Container&)> copy;
        // Used twice: to make the source and to check that the copy reports the same class.
        MetaClass* record;
    };
    // LinkableList has no case, since the source is made from a class record and that list has
    // none of its own.
    const Case cases[] = {
        {"ObjectArray copy",
         [](const Container& c) { return new ObjectArray(static_cast<const ObjectArray&>(c)); },
         &ObjectArray::metaClass},
        {"ObjectList copy",
         [](const Container& c) { return new ObjectList(static_cast<const ObjectList&>(c)); },
         &ObjectList::metaClass},
        {"ObjectArray clone", [](const Container& c) { return static_cast<Container*>(c.clone()); },
         &ObjectArray::metaClass},
        {"ObjectList clone", [](const Container& c) { return static_cast<Container*>(c.clone()); },
         &ObjectList::metaClass},
        {"ObjectStack clone", [](const Container& c) { return static_cast<Container*>(c.clone()); },
         &ObjectStack::metaClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // createObject returns a plain Object; the cast holds because each record in the table
        // belongs to a container.
        Container* source = static_cast<Container*>(c.record->createObject());
        ASSERT_NE(source, nullptr);
        auto* one = new ContainerValue(1);
        source->setOwnsObjects(true);
        source->add(one);
        source->add(new ContainerValue(2));

        Container* copy = c.copy(*source);
        EXPECT_TRUE(copy->isClass(c.record));
        EXPECT_TRUE(copy->ownsObjects());
        EXPECT_EQ(keysOf(*copy), (std::vector<int>{1, 2}));
        // Equal keys but another object: the element was cloned, not shared.
        EXPECT_NE(copy->at(0), one);
        // Two values in the source and two clones in the copy.
        EXPECT_EQ(liveValues, 4);
        // Cloning leaves the reference counts of the source's elements alone.
        EXPECT_EQ(one->getRetainCount(), 1u);
        // The copy owns its clones and frees them, bringing the count back to 2 without touching
        // the source.
        copy->release();
        EXPECT_EQ(liveValues, 2);
        EXPECT_EQ(keysOf(*source), (std::vector<int>{1, 2}));

        // A container that does not own its elements hands out no clones without an owner.
        source->setOwnsObjects(false);
        copy = c.copy(*source);
        EXPECT_FALSE(copy->ownsObjects());
        // Compares pointers, not keys: the copy holds the very same objects in the same order.
        EXPECT_EQ(elementsOf(*copy), elementsOf(*source));
        EXPECT_EQ(liveValues, 2);
        copy->release();
        // Ownership has to be restored before the release, or the two values would leak and
        // TearDown would report them.
        source->setOwnsObjects(true);
        source->release();
    }
}

TEST_F(ContainerTest, CopyFromItselfChangesNothing) {
    ObjectArray array;
    ContainerValue value(1);
    array.add(&value);
    // A copy that first emptied its target would empty its source too, so copying from itself must
    // leave the elements alone.
    array.copyFrom(array);
    EXPECT_EQ(array.count(), 1);
}

// ObjectArray's own operations.

TEST_F(ContainerTest, VectorCapacityFollowsTheGrowthStep) {
    // The argument is the growth step, not an initial size: no storage exists until the first
    // element is added.
    Vector<Object*> ten(10);
    EXPECT_EQ(ten.getCapacity(), 0);
    EXPECT_EQ(ten.getItems(), nullptr);
    // Pairs of element count and expected capacity, which grows in whole steps: 10 elements fit in
    // 10, the 11th needs 20, the 21st needs 30. Counts must ascend, since the loop only adds.
    std::vector<std::pair<int, int>> expected = {{1, 10}, {10, 10}, {11, 20}, {20, 20}, {21, 30}};
    int added = 0;
    for (auto [count, capacity] : expected) {
        while (added < count) {
            EXPECT_TRUE(ten.add(nullptr));
            added++;
        }
        EXPECT_EQ(ten.getCapacity(), capacity) << "after " << count << " adds";
    }
    // Resizing to zero frees the storage and drops the elements with it.
    EXPECT_TRUE(ten.resize(0));
    EXPECT_EQ(ten.getCapacity(), 0);
    EXPECT_EQ(ten.count(), 0);
    EXPECT_EQ(ten.getItems(), nullptr);

    Vector<int32> five(5);
    // 7 is rounded up to two steps of 5, which gives 10.
    EXPECT_TRUE(five.resize(7));
    EXPECT_EQ(five.getCapacity(), 10);
    int32* storage = five.getItems();
    // The capacity is already 10, so the storage must not move.
    EXPECT_TRUE(five.resize(10));
    EXPECT_EQ(five.getItems(), storage);
    for (int32 i = 0; i < 8; i++)
        five.add(i);
    // 3 is rounded up to 5, so of the eight elements 0 to 7 the first five stay. The cut follows
    // the rounded capacity, not the requested 3.
    EXPECT_TRUE(five.resize(3));  // the elements beyond the new capacity are cut
    EXPECT_EQ(five.getCapacity(), 5);
    EXPECT_EQ(five.count(), 5);
    EXPECT_EQ(five[4], 4);

    ObjectArray array;
    EXPECT_EQ(array.getGrowthStep(), 10);
    ObjectArray copy(array);
    // The copy constructor does not take over the source's step: the default array has 10, its
    // copy 5.
    EXPECT_EQ(copy.getGrowthStep(), 5);
    for (int i = 0; i < 11; i++)
        array.add(nullptr);
    EXPECT_EQ(array.getCapacity(), 20);
    // Removing everything also gives the storage back, unlike a removal that only lowers the
    // count.
    array.removeAll();
    EXPECT_EQ(array.getCapacity(), 0);
}

TEST_F(ContainerTest, InsertAtAcceptsIndicesFromZeroToCount) {
    struct Case {
        int32 index;
        bool accepted;
        std::vector<int> expected;
    };
    // The array holds two elements, so index 2 equals the count and appends. Index 3 would leave a
    // gap and is refused, with the contents unchanged.
    const Case cases[] = {
        {0, true, {9, 1, 2}}, {1, true, {1, 9, 2}}, {2, true, {1, 2, 9}},
        {-1, false, {1, 2}},  {3, false, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ContainerValue one(1), two(2), nine(9);
        ObjectArray array(1);  // every insertion grows the storage
        array.add(&one);
        array.add(&two);
        EXPECT_EQ(array.insertAt(c.index, &nine), c.accepted);
        EXPECT_EQ(keysOf(array), c.expected);
    }
}

TEST_F(ContainerTest, ArrayRemoveClosesTheGapAndClearsTheFreedPlace) {
    ContainerValue a(1), b(2), c(3);
    ObjectArray array;
    array.add(&a);
    array.add(&b);
    array.add(&c);
    EXPECT_TRUE(array.remove(&a));
    EXPECT_EQ(keysOf(array), (std::vector<int>{2, 3}));
    // Index 2 is past the count of 2 but inside the allocated capacity, so it can be read. It held
    // the last element before the move and must not keep a stale pointer.
    EXPECT_EQ(array.getObjects().getItems()[2], nullptr);
}

TEST_F(ContainerTest, ArraySortedInsertionWithTheCallersComparison) {
    ContainerValue values[] = {ContainerValue(2), ContainerValue(5), ContainerValue(1),
                               ContainerValue(5, "second")};
    ObjectArray array;
    // Receives the stored element first and the new object second; negating the result turns
    // ascending order into descending.
    auto descending = [](const Object& element, const Object& object) { return -element.compare(object); };
    for (ContainerValue& value : values)
        EXPECT_TRUE(array.addSorted(&value, descending));
    EXPECT_EQ(keysOf(array), (std::vector<int>{5, 5, 2, 1}));
    // values[1] and values[3] both have key 5. The later one lands behind the earlier, so equal
    // elements keep insertion order under a custom comparison too.
    EXPECT_EQ(array.at(1), &values[3]);
    EXPECT_FALSE(array.addSorted(nullptr, descending));
}

TEST_F(ContainerTest, SortOrdersByCompareWithNullElementsFirst) {
    ContainerValue three(3), one(1), two(2);
    ObjectArray array;
    array.add(&three);
    array.add(nullptr);
    array.add(&one);
    array.add(&two);
    array.sort();
    // The -1 is how keysOf shows the null element, which was added second and moves to the front.
    EXPECT_EQ(keysOf(array), (std::vector<int>{-1, 1, 2, 3}));
}

// Interfaces and script face.

class ArgumentMessage {
public:
    // The return value tells whether the target knows the method, not whether it found something.
    // Without an argument an empty Variant is sent, which is what the cases named "no argument"
    // rely on.
    static bool call(Object& target, Variant& result, const char* method,
                     const Variant& argument = Variant()) {
        Message message(method, argument);
        return target.invokeMethod(result, message);
    }
};

// Gives null both for a result that is no object and for a null object; callers that need the
// difference check isObject themselves.
Object* resultObject(const Variant& result) {
    return result.isObject() ? nativeObjectCast(result.objectValue()) : nullptr;
}

TEST_F(ContainerTest, ContainersAnswerIContainerAndHandOutIterators) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ContainerValue a(1), b(2);
        Container* container = kind.create();
        container->add(&a);
        container->add(&b);

        IContainer* icontainer = queryInterfaceOf<IContainer>(container->asUnknown());
        ASSERT_EQ(icontainer, container->asContainer());
        // The successful query added a reference to the container itself, which the next line
        // gives back.
        EXPECT_EQ(container->getRetainCount(), 2u);
        icontainer->release();
        // Goes from IContainer back to IObject, to show that the interfaces lead to one and the
        // same object.
        IObject* iobject = queryInterfaceOf<IObject>(container->asContainer());
        EXPECT_EQ(iobject, container->asObject());
        iobject->release();

        IIterator* iterator = container->asContainer()->createIterator();
        ASSERT_NE(iterator, nullptr);
        EXPECT_EQ(iterator->nextObject(), a.asObject());
        EXPECT_EQ(iterator->nextObject(), b.asObject());
        // done turns true right after the last element was handed out, before a further nextObject
        // returns null.
        EXPECT_TRUE(iterator->done());
        EXPECT_EQ(iterator->nextObject(), nullptr);
        // The caller owns the iterator from createIterator and has to release it; zero means
        // nobody else held it.
        EXPECT_EQ(iterator->release(), 0u);
        // Zero also shows that the iterator left no reference to the container behind.
        EXPECT_EQ(container->release(), 0u);
    }
}

TEST_F(ContainerTest, ScriptCountAndAt) {
    struct Case {
        const char* name;
        Variant argument;
        int expectedKey;  // -1: a null object
    };
    // The values have keys 10, 20 and 30 at indices 0 to 2. An argument of 1.9 becomes index 1 and
    // finds 20, while the text "2" is not parsed and becomes index 0, finding 10.
    const Case cases[] = {
        {"integer", Variant(int32(2)), 30},     {"floating point truncated", Variant(1.9), 20},
        {"text counts as 0", Variant("2"), 10}, {"no argument", Variant(), 10},
        {"negative", Variant(int32(-1)), -1},   {"past the end", Variant(int32(3)), -1},
    };
    for (const Kind& kind : kinds) {
        Container* container = kind.create();
        Variant count;
        EXPECT_TRUE(container->getProperty(count, "count"));
        EXPECT_TRUE(count.isInt());
        EXPECT_EQ(count.intValue(), 0);
        EXPECT_FALSE(container->getProperty(count, "size"));

        ContainerValue values[] = {ContainerValue(10), ContainerValue(20), ContainerValue(30)};
        for (ContainerValue& value : values)
            container->add(&value);
        EXPECT_TRUE(container->getProperty(count, "count"));
        EXPECT_EQ(count.intValue(), 3);

        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            // Starts as text so that a call leaving the result alone would fail the object check,
            // even for indices out of range.
            Variant result("unchanged");
            EXPECT_TRUE(ArgumentMessage::call(*container, result, "at", c.argument));
            ASSERT_TRUE(result.isObject());
            // The result does not hold a reference to the element, so it is valid only while the
            // element lives elsewhere.
            EXPECT_FALSE(result.isShared());
            Object* element = resultObject(result);
            if (c.expectedKey < 0)
                EXPECT_EQ(result.objectValue(), nullptr);
            else {
                ASSERT_NE(element, nullptr);
                EXPECT_EQ(static_cast<ContainerValue*>(element)->key, c.expectedKey);
                EXPECT_EQ(result.objectValue(), element->asObject());
            }
        }
        Variant result;
        // count is a property and cannot be called as a method.
        EXPECT_FALSE(ArgumentMessage::call(*container, result, "count"));
        // removeAll exists in C++ but is not offered to scripts; the count below confirms that
        // nothing was removed.
        EXPECT_FALSE(ArgumentMessage::call(*container, result, "removeAll"));
        EXPECT_EQ(container->count(), 3);
        container->release();
    }
}

TEST_F(ContainerTest, ScriptFindEqualByObjectOrByText) {
    for (const Kind& kind : kinds) {
        // first and second share a text but not a key, so a search by object with key 3 and a
        // search by "two" must find different elements.
        ContainerValue untitled(1), first(2, "two"), second(3, "two"), other(4, "four");
        Container* container = kind.create();
        for (ContainerValue* value : {&untitled, &first, &second, &other})
            container->add(value);
        ContainerValue key(3);
        ContainerValue missingKey(9);

        struct Case {
            const char* name;
            Variant argument;
            Object* expected;  // null: the result stays as it was
        };
        // Text is compared exactly, including case. The empty text finds nothing, not even
        // untitled, which has no text form at all.
        const Case cases[] = {
            {"object", Variant(static_cast<IUnknown*>(key.asObject())), &second},
            {"text", Variant("two"), &first},
            {"other text", Variant("four"), &other},
            {"text in another case", Variant("TWO"), nullptr},
            {"unmatched text", Variant("five"), nullptr},
            {"empty text", Variant(""), nullptr},
            {"no argument", Variant(), nullptr},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
            // The preset 42 tells a result left untouched from one set to a null object.
            Variant result(int32(42));
            // The call succeeds even when nothing matches, because the method itself is known.
            EXPECT_TRUE(ArgumentMessage::call(*container, result, "findEqual", c.argument));
            if (c.expected)
                EXPECT_EQ(resultObject(result), c.expected);
            else
                EXPECT_EQ(result, Variant(int32(42)));
        }
        // An object argument without an equal element gives a null object.
        Variant result(int32(42));
        // Differs from a text without a match, which leaves the result as it was.
        EXPECT_TRUE(ArgumentMessage::call(*container, result, "findEqual",
                                          Variant(static_cast<IUnknown*>(missingKey.asObject()))));
        EXPECT_TRUE(result.isObject());
        EXPECT_EQ(result.objectValue(), nullptr);
        container->release();
    }
}

TEST_F(ContainerTest, ScriptIteratorKeepsTheContainerAlive) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Container* container = kind.create();
        container->setOwnsObjects(true);
        auto* value = new ContainerValue(1);
        container->add(value);

        Variant result;
        EXPECT_TRUE(ArgumentMessage::call(*container, result, "newIterator"));
        ASSERT_TRUE(result.isObject());
        // Unlike the element returned by at, the iterator is held by the result with a reference
        // of its own.
        EXPECT_TRUE(result.isShared());
        auto* iterator = dynamic_cast<RetainingIterator*>(resultObject(result));
        ASSERT_NE(iterator, nullptr);
        EXPECT_EQ(iterator->getRetainCount(), 1u);  // the value's reference only
        EXPECT_EQ(result.objectValue(), iterator->asObject());

        // Gives up the test's own reference; from here on container must not be used directly, as
        // it lives only as long as the iterator.
        EXPECT_EQ(container->release(), 1u);  // the iterator's reference remains
        EXPECT_EQ(liveValues, 1);
        // Iterating still works after the last outside reference to the container is gone.
        EXPECT_EQ(iterator->next(), value);
        EXPECT_TRUE(iterator->done());
        result.clear();  // iterator and container go
        EXPECT_EQ(liveValues, 0);
    }
}

// Class records.

TEST_F(ContainerTest, RecordsAndParentChains) {
    struct Case {
        const char* name;
        MetaClass* record;
        std::vector<const char*> chain;  // from the record up to "Object"
        bool registered;
    };
    // ObjectStack reaches Container through ObjectList. The two abstract classes are marked as
    // unregistered, so looking them up by name must give null.
    const Case cases[] = {
        {"Container", &Container::metaClass, {"Container", "Object"}, false},
        {"Iterator", &Iterator::metaClass, {"Iterator", "Object"}, false},
        {"ObjectArray", &ObjectArray::metaClass, {"ObjectArray", "Container", "Object"}, true},
        {"ObjectList", &ObjectList::metaClass, {"ObjectList", "Container", "Object"}, true},
        {"ObjectStack", &ObjectStack::metaClass, {"ObjectStack", "ObjectList", "Container", "Object"}, true},
        {"Linkable", &Linkable::metaClass, {"Linkable", "Object"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const char*> chain;
        // The walk stops at the record without a parent, which is Object's.
        for (MetaClass* record = c.record; record; record = record->getParent())
            chain.push_back(record->getClassName());
        // Has to be fatal: the loop below indexes both lists by the length of the first.
        ASSERT_EQ(chain.size(), c.chain.size());
        for (size_t i = 0; i < chain.size(); i++)
            EXPECT_STREQ(chain[i], c.chain[i]);
        EXPECT_EQ(c.record->getPersistentName(), nullptr);

        MetaClass* found = ClassRegistry::instance().findClass(c.name);
        EXPECT_EQ(found, c.registered ? c.record : nullptr);
        if (!c.registered) {
            EXPECT_TRUE(c.record->isAbstract());
            continue;
        }
        // The record creates the object with one reference, which the end of the loop releases.
        Object* object = found->createObject();
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->isClass(c.record));
        // An object must be castable to its own class and to each class above it in the chain.
        for (MetaClass* record = c.record; record; record = record->getParent())
            EXPECT_TRUE(object->canCast(record));
        // The casts pick the checks that apply, as Linkable passes through the same loop but is no
        // container.
        if (auto* container = dynamic_cast<Container*>(object)) {
            EXPECT_TRUE(container->isEmpty());
            EXPECT_FALSE(container->ownsObjects());
        }
        if (auto* array = dynamic_cast<ObjectArray*>(object)) {
            // An array made through its record gets the same step as a default-constructed one.
            EXPECT_EQ(array->getGrowthStep(), 10);
        }
        if (auto* linkable = dynamic_cast<Linkable*>(object)) {
            EXPECT_EQ(linkable->getNext(), nullptr);
            EXPECT_EQ(linkable->getPrevious(), nullptr);
        }
        object->release();
    }

    // LinkableList has no record of its own.
    LinkableList list;
    // Without its own record the list answers with the one inherited from Container.
    EXPECT_TRUE(list.isClass(&Container::metaClass));
}

TEST_F(ContainerTest, ScriptTablesOfTheAbstractRecords) {
    EXPECT_EQ(Container::metaClass.getFlags(), 3u);  // abstract and scriptable
    EXPECT_EQ(Iterator::metaClass.getFlags(), 3u);

    struct Method {
        const char* name;
        const char* arguments;
        const char* resultType;
    };
    // Compares a table entry by entry, in order. The table ends at an entry with a null name, and
    // "-" in the expected list stands for a null arguments or result type.
    auto expectMethods = [](const MethodDefinition* table, const std::vector<Method>& expected) {
        ASSERT_NE(table, nullptr);
        size_t i = 0;
        for (; table[i].name; i++) {
            // Stops before reading past the expected list when the table has additional entries;
            // the comparison after the loop catches a table that is too short.
            ASSERT_LT(i, expected.size());
            EXPECT_STREQ(table[i].name, expected[i].name);
            EXPECT_STREQ(table[i].arguments ? table[i].arguments : "-", expected[i].arguments);
            EXPECT_STREQ(table[i].resultType ? table[i].resultType : "-", expected[i].resultType);
        }
        EXPECT_EQ(i, expected.size());
    };
    expectMethods(Container::metaClass.getMethodNames(), {{"at", "index", "Object"},
                                                          {"findEqual", "object_or_string", "Object"},
                                                          {"newIterator", "-", "Iterator"}});
    expectMethods(Iterator::metaClass.getMethodNames(), {{"done", "-", "-"},
                                                         {"first", "-", "-"},
                                                         {"last", "-", "-"},
                                                         {"next", "-", "-"},
                                                         {"previous", "-", "-"}});

    const PropertyDefinition* properties = Container::metaClass.getPropertyNames();
    ASSERT_NE(properties, nullptr);
    EXPECT_STREQ(properties[0].name, "count");
    EXPECT_EQ(properties[0].type, 0u);
    // The null name ends the table, so count is the one property offered to scripts.
    EXPECT_EQ(properties[1].name, nullptr);
    // A class without script properties has no table at all, so code walking the properties has to
    // check for null first.
    EXPECT_EQ(Iterator::metaClass.getPropertyNames(), nullptr);
}

}  // namespace container_test
