// Iterators of every container walked through the same step sequences, the iterator
// interface and script face, the wrapping iterators and the loop ranges.
#include "quorix/object/message.h"
#include "quorix/object/objectarray.h"
#include "quorix/object/objectlist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Quorix;

namespace iterator_test {

// A named element; a Linkable so that every container can hold it.
class IteratorValue : public Linkable {
public:
    // Declares the class record that DEFINE_CLASS below defines; the two belong together and must
    // name the same class and parent.
    DECLARE_CLASS(IteratorValue, Linkable)
    explicit IteratorValue(char name = '?') : name(name) {}
    char name;
};

DEFINE_CLASS(IteratorValue, Linkable)

std::string nameOf(Object* object) {
    // A missing object becomes "-", so the end of a walk and a null element read alike in the
    // output. Whatever else is passed in must be an IteratorValue, because the cast below checks
    // nothing.
    if (!object)
        return "-";
    return std::string(1, static_cast<IteratorValue*>(object)->name);
}

// Steps: n next, p previous, f first, l last, d done (D when done, else .); the answers of
// next, previous and done joined by spaces.
std::string walk(Iterator& iterator, const std::string& steps) {
    std::string out;
    // Puts the blank before every token but the first, so the result can be compared without
    // trimming.
    auto put = [&out](const std::string& token) { out += (out.empty() ? "" : " ") + token; };
    for (char step : steps) {
        switch (step) {
            case 'n':
                put(nameOf(iterator.next()));
                break;
            case 'p':
                put(nameOf(iterator.previous()));
                break;
            // The two positioning steps move the iterator but add no token. An expected text can
            // therefore be shorter than its steps: "npnnfn" has six steps and gives five answers.
            case 'f':
                iterator.first();
                break;
            case 'l':
                iterator.last();
                break;
            case 'd':
                put(iterator.done() ? "D" : ".");
                break;
            default:
                break;
        }
    }
    return out;
}

// A container of a kind with the given elements and a way to make its iterator.
struct Kind {
    const char* name;
    // Hands out a new container whose one reference belongs to the caller.
    std::function<Container*()> create;
    // Hands out a new iterator the caller must release. For the wrapping kinds this also lets go
    // of the inner iterator.
    std::function<Iterator*(Container&)> iterate;
};

// The last two kinds wrap a freshly made iterator. adopt passes its reference on to the wrapper,
// so there is no second pointer to release, and the same step sequences must give the same answers
// through the wrapper as without it.
const Kind kinds[] = {
    {"ObjectArrayIterator", [] { return new ObjectArray; }, [](Container& c) { return c.newIterator(); }},
    {"ObjectListIterator", [] { return new ObjectList; }, [](Container& c) { return c.newIterator(); }},
    {"LinkableListIterator", [] { return new LinkableList; }, [](Container& c) { return c.newIterator(); }},
    {"ForwardingIterator", [] { return new ObjectArray; },
     [](Container& c) -> Iterator* { return new ForwardingIterator(adopt(c.newIterator())); }},
    {"RetainingIterator", [] { return new ObjectList; },
     [](Container& c) -> Iterator* { return new RetainingIterator(adopt(c.newIterator()), &c); }},
};

TEST(IteratorTest, StepSequencesOverEveryKindOfContainer) {
    struct Case {
        const char* elements;
        const char* steps;
        const char* expected;
    };
    // The position lies between two answers: next gives the element there and moves up, previous
    // gives the element there and moves down. Over "abc", "npnnfn" runs: next gives a (now at 1),
    // previous gives b (now at 0), next a, next b, then first goes back to 0 and next gives a.
    const Case cases[] = {
        {"", "dnpldpfd", "D - - D - D"},
        {"ab", "dnnndp", ". a b - D -"},   // walking off the end, then back answers null
        {"abc", "lppppd", "c b a - D"},    // backwards from the last element
        {"abc", "npnnfn", "a b a b a"},    // previous answers the element at the position
        {"ab", "nnnplpd", "a b - - b ."},  // last stands on the last element again
        {"a", "ldnd", ". a D"},
        {"abc", "fdnnnd", ". a b c D"},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " over \"" + c.elements + "\" with " + c.steps);
            Container* container = kind.create();
            // The elements are made with new in the loop below and no pointer to them is kept, so
            // the container has to own them.
            container->setOwnsObjects(true);
            for (const char* name = c.elements; *name; name++)
                container->add(new IteratorValue(*name));
            Iterator* iterator = kind.iterate(*container);
            // A failed ASSERT leaves the test function, so the dereference below is not reached
            // with null.
            ASSERT_NE(iterator, nullptr);
            EXPECT_EQ(walk(*iterator, c.steps), c.expected);
            // The iterator goes before the container. The retaining kind holds a reference to the
            // container, which could not reach 0 in the next line while that iterator lives.
            iterator->release();
            EXPECT_EQ(container->release(), 0u);
        }
    }
}

TEST(IteratorTest, EmptyIteratorHasNothing) {
    EmptyIterator iterator;
    EXPECT_EQ(walk(iterator, "dnpfldnp"), "D - - D - -");
}

TEST(IteratorTest, ArrayIteratorPositions) {
    ObjectArray empty;
    Iterator* iterator = empty.newIterator();
    // getPosition is asked through the array's own iterator class. The cast relies on ObjectArray
    // making exactly that kind.
    auto* arrayIterator = static_cast<ObjectArrayIterator*>(iterator);
    EXPECT_EQ(arrayIterator->getPosition(), 0);
    iterator->last();
    // last takes the count minus one, which is -1 for an empty array and counts as done, as 0 does
    // here.
    EXPECT_EQ(arrayIterator->getPosition(), -1);
    EXPECT_TRUE(iterator->done());

    // The storage is read on every step: elements added behind the position are seen, and
    // last reads the count at the time of the call.
    IteratorValue a('a'), b('b'), c('c');
    empty.add(&a);
    // Needed after last on the empty array: the position is still -1 and has to return to 0 before
    // the new element can be met.
    iterator->first();
    EXPECT_EQ(walk(*iterator, "n"), "a");
    empty.add(&b);
    empty.add(&c);  // the storage moves when it grows past its capacity
    // The position was 1 after "a". Two more steps read places 1 and 2 and leave it at 3, the
    // count, which is done.
    EXPECT_EQ(walk(*iterator, "nnd"), "b c D");
    iterator->last();
    EXPECT_EQ(arrayIterator->getPosition(), 2);
    iterator->release();
}

TEST(IteratorTest, IteratorInterfaceHandsOutTheElementsIObject) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // These live on the stack, so the container is not told to own them as in the step test.
        IteratorValue a('a'), b('b');
        Container* container = kind.create();
        container->add(&a);
        container->add(&b);
        Iterator* iterator = kind.iterate(*container);

        // The query adds a reference, seen as the count of 2 below, and must give the very pointer
        // that asIterator gives, not another wrapper.
        IIterator* interface = queryInterfaceOf<IIterator>(iterator->asUnknown());
        ASSERT_EQ(interface, iterator->asIterator());
        EXPECT_EQ(iterator->getRetainCount(), 2u);
        EXPECT_FALSE(interface->done());
        EXPECT_EQ(interface->nextObject(), a.asObject());
        EXPECT_EQ(interface->nextObject(), b.asObject());
        EXPECT_TRUE(interface->done());
        EXPECT_EQ(interface->nextObject(), nullptr);
        EXPECT_EQ(a.getRetainCount(), 1u);  // no reference added
        // Gives back the reference of the query. The iterator itself stays alive through the one
        // from iterate.
        interface->release();

        IObject* object = queryInterfaceOf<IObject>(iterator->asIterator());
        EXPECT_EQ(object, iterator->asObject());
        object->release();
        EXPECT_TRUE(iterator->isClass(&Iterator::metaClass));
        // Reaches 0 only if both queries above were paired with a release.
        EXPECT_EQ(iterator->release(), 0u);
        container->release();
    }
}

TEST(IteratorTest, ScriptMethods) {
    IteratorValue a('a'), b('b');
    ObjectArray array;
    array.add(&a);
    array.add(&b);
    Iterator* iterator = array.newIterator();

    // Calls a method by name without arguments. The answer tells whether the iterator knows the
    // method; the value comes back in result.
    auto call = [iterator](const char* method, Variant& result) {
        Message message(method);
        return iterator->invokeMethod(result, message);
    };
    struct Case {
        const char* method;
        const char* expected;  // "1", "0": integer; a name or "-": an object value; "=": unchanged
    };
    // The rows share one iterator, so each starts where the row before left off and their order
    // matters. After last the position is 1: previous gives b, first returns to 0, previous gives
    // a and steps to -1, and the next previous finds nothing.
    const Case cases[] = {
        {"done", "0"}, {"next", "a"},     {"next", "b"},  {"done", "1"},     {"next", "-"},
        {"last", "="}, {"previous", "b"}, {"first", "="}, {"previous", "a"}, {"previous", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // A string is a kind that no method here answers with, so it shows whether the result was
        // written at all.
        Variant result("unchanged");
        EXPECT_TRUE(call(c.method, result));
        std::string expected = c.expected;
        if (expected == "=") {
            EXPECT_TRUE(result.isString());
        } else if (expected == "1" || expected == "0") {
            EXPECT_TRUE(result.isInt());
            // done answers a plain integer without the boolean mark.
            EXPECT_FALSE(result.isBoolValue());
            EXPECT_EQ(result.intValue(), expected == "1" ? 1 : 0);
        } else {
            ASSERT_TRUE(result.isObject());
            // The value borrows the element: scripts get the pointer, but no reference is held for
            // them.
            EXPECT_FALSE(result.isShared());
            // At the end the result is still of the object kind but holds null, which the cast
            // passes on and nameOf shows as "-".
            EXPECT_EQ(nameOf(nativeObjectCast(result.objectValue())), expected);
            if (expected != "-") {
                EXPECT_EQ(result.objectValue(), nativeObjectCast(result.objectValue())->asObject());
            }
        }
    }
    Variant result;
    EXPECT_FALSE(call("reset", result));
    EXPECT_TRUE(result.isEmpty());
    iterator->release();
}

// Logs destruction, for the order in which the retaining iterator lets go.
std::vector<std::string> destroyed;

class LoggedArray : public ObjectArray {
public:
    ~LoggedArray() override { destroyed.push_back("container"); }
};

class LoggedIterator : public EmptyIterator {
public:
    ~LoggedIterator() override { destroyed.push_back("iterator"); }
};

TEST(IteratorTest, WrappingIteratorsOwnTheirInnerIterator) {
    // The log is shared by the whole file, so each part clears it before it counts on its content.
    destroyed.clear();
    auto* forwarding = new ForwardingIterator(adopt<Iterator>(new LoggedIterator));
    EXPECT_TRUE(forwarding->done());
    forwarding->release();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"iterator"}));

    // A wrapper without an inner iterator behaves like an empty one: done at once, null from both
    // directions, and first and last do nothing.
    ForwardingIterator* nothing = new ForwardingIterator(nullptr);
    EXPECT_EQ(walk(*nothing, "dnpfl"), "D - -");
    nothing->release();

    destroyed.clear();
    auto* container = new LoggedArray;
    auto* retaining = new RetainingIterator(adopt<Iterator>(new LoggedIterator), container);
    // One reference is the test's, the other the iterator's. Dropping the first must leave the
    // container alive.
    EXPECT_EQ(container->getRetainCount(), 2u);
    container->release();
    EXPECT_TRUE(destroyed.empty());
    retaining->release();
    // The inner iterator has to go first, since an iterator may still refer to the container it
    // walks.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"iterator", "container"}));
}

TEST(IteratorTest, GenericRangeStopsAtANullElementWhileArrayRangesVisitEveryPlace) {
    IteratorValue a('a'), b('b'), d('d');
    ObjectArray array;
    for (Object* element : std::vector<Object*>{&a, &b, nullptr, &d})
        array.add(element);

    std::string visited;
    for (Object* element : array)
        visited += nameOf(element);
    EXPECT_EQ(visited, "ab-d");

    visited.clear();
    for (Object* element : ObjectArrayRange(array))
        visited += nameOf(element);
    EXPECT_EQ(visited, "ab-d");

    visited.clear();
    Iterator* iterator = array.newIterator();
    // This range takes null from next as its end, so it stops at place 2 and never reaches d. The
    // ranges over the array compare places and go on past the null.
    for (Object* element : IteratorRange(iterator)) {
        visited += nameOf(element);
        EXPECT_EQ(iterator->getRetainCount(), 2u);  // the range's reference while the loop runs
    }
    EXPECT_EQ(visited, "ab");
    // 0 here shows that the range gave back its reference when the loop ended.
    EXPECT_EQ(iterator->release(), 0u);

    visited.clear();
    for (Object* element : IteratorRange(nullptr))
        visited += nameOf(element);
    EXPECT_EQ(visited, "");
}

TEST(IteratorTest, ArrayRangeReadsTheStorageOnEveryStep) {
    IteratorValue a('a'), b('b');
    ObjectArray array(1);  // every add moves the storage
    array.add(&a);
    std::string visited;
    // A range-based for asks for end() once, before the first step. The element added during the
    // loop is visited only if the comparison reads the count again on every step.
    for (Object* element : array) {
        visited += nameOf(element);
        // Adds once, on the visit to a; adding on every visit would keep the loop going.
        if (element == &a)
            array.add(&b);
    }
    EXPECT_EQ(visited, "ab");
}

TEST(IteratorTest, ArrayPositionsCompareByPlace) {
    IteratorValue a('a');
    ObjectArray empty, other, one;
    one.add(&a);
    EXPECT_EQ(empty.begin(), empty.end());
    EXPECT_EQ(empty.begin(), other.begin());  // both outside their arrays
    EXPECT_NE(one.begin(), one.end());
    EXPECT_EQ(one.begin(), one.begin());  // the same place
    // Positions of two separate range objects over the same array can be compared with each other.
    EXPECT_NE(one.begin(), ObjectArrayRange(one).end());
    ObjectArray::Position position = one.begin();
    ++position;
    EXPECT_EQ(position, one.end());
    EXPECT_EQ(*position, nullptr);  // nothing read outside the array
}

}  // namespace iterator_test
