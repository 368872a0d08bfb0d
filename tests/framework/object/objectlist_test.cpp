// Linked containers: removal during an ObjectList iteration, the registered iterator,
// ObjectStack, LinkableList membership and links, UnknownList, LinkedList insertion and
// SharedObjectList.
#include "quorix/object/objectlist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Quorix;

namespace objectlist_test {

// Both constructors raise this and the destructor lowers it, so a test that ends at 0 has neither
// leaked an event nor destroyed one twice.
int liveEvents = 0;

// A named, ordered element (like a time event).
class ListEvent : public Linkable {
public:
    DECLARE_CLASS(ListEvent, Linkable)
    explicit ListEvent(char name = '?', int time = 0) : name(name), time(time) { liveEvents++; }
    // Written out so that clones are counted. A generated copy constructor would skip the
    // increment while the destructor still decremented, and the balance would fall below 0.
    ListEvent(const ListEvent& other) : Linkable(other), name(other.name), time(other.time) { liveEvents++; }
    ~ListEvent() override { liveEvents--; }
    // Orders by time alone; the name plays no part, so events of equal time compare as 0. Anything
    // that is not a ListEvent counts as time 0.
    int32 compare(const Object& other) const override {
        auto* event = dynamic_cast<const ListEvent*>(&other);
        int otherTime = event ? event->time : 0;
        return time < otherTime ? -1 : (time > otherTime ? 1 : 0);
    }
    char name;
    int time;
};

DEFINE_CLASS(ListEvent, Linkable)

std::string nameOf(const Object* object) {
    // The cast is unchecked: a non-null argument has to be a ListEvent. Null becomes "-", so that
    // a null element stays visible in a list of names.
    return object ? std::string(1, static_cast<const ListEvent*>(object)->name) : "-";
}

// Gives the order of the elements as one string, such as "acd", read by index and not through
// links or iterators.
std::string namesOf(const Container& container) {
    std::string names;
    for (int32 i = 0; i < container.count(); i++)
        names += nameOf(container.at(i));
    return names;
}

// ObjectList: removal while the registered iterator walks.

struct RemovalCase {
    const char* name;
    // 0 means before the walk begins.
    int removeAfter;     // remove once this many elements have been visited
    char removed;        // the element removed then
    const char* visits;  // the elements the iteration visits
};

// What counts is whether the removed element was still to come. After one visit the iterator is
// about to return b; removing b must move it on to c, giving "acd". After two visits b has already
// been returned, so its removal changes nothing and all four names appear.
const RemovalCase removalCases[] = {
    {"the element about to be returned", 1, 'b', "acd"},
    {"the element just returned", 2, 'b', "abcd"},
    {"an element already returned", 3, 'a', "abcd"},
    {"the last element while standing on it", 3, 'd', "abc"},
    {"a later element", 1, 'd', "abc"},
    {"the first element before starting", 0, 'a', "bcd"},
};

class ObjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        liveEvents = 0;
        events.clear();
        // The list releases its elements when they are dropped, so the creator's reference of each
        // event passes to it.
        list.setOwnsObjects(true);
        for (char name : std::string("abcd")) {
            auto* event = new ListEvent(name);
            events.push_back(event);
            list.add(event);
        }
    }
    // Also called by the tests themselves between table rows, together with SetUp, so the pair has
    // to work repeatedly. It may find the list already empty.
    void TearDown() override {
        list.removeAll();
        EXPECT_EQ(liveEvents, 0);
    }

    // The letter gives the index: 'a' is 0 and 'd' is 3, and other letters are out of range. The
    // pointers carry no reference, so after removeEvent the pointer for that letter must not be
    // used.
    ListEvent* event(char name) { return events[static_cast<size_t>(name - 'a')]; }
    // Removes the element from the list and lets it go (the list handed over its reference).
    void removeEvent(char name) {
        // A failed assertion leaves this helper before the release, so an element the list still
        // owns does not lose its reference.
        ASSERT_TRUE(list.remove(event(name)));
        event(name)->release();
    }

    ObjectList list;
    std::vector<ListEvent*> events;
};

TEST_F(ObjectListTest, RegisteredIteratorSurvivesRemovals) {
    for (const RemovalCase& c : removalCases) {
        SCOPED_TRACE(c.name);
        // Builds a fresh "abcd" for each row, since the previous row has removed an element.
        TearDown();
        SetUp();
        Iterator* iterator = list.newIterator();
        ASSERT_EQ(list.getActiveIterator(), iterator);
        std::string visits;
        int visited = 0;
        if (c.removeAfter == 0)
            removeEvent(c.removed);
        while (!iterator->done()) {
            visits += nameOf(iterator->next());
            // The counter is raised before the comparison, so it is at least 1 here and rows with
            // 0 do not remove a second time.
            if (++visited == c.removeAfter)
                removeEvent(c.removed);
        }
        EXPECT_EQ(visits, c.visits);
        // Releasing the iterator is what clears the list's registration.
        iterator->release();
        EXPECT_EQ(list.getActiveIterator(), nullptr);
    }
}

TEST_F(ObjectListTest, RangeLoopSurvivesRemovals) {
    for (const RemovalCase& c : removalCases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string visits;
        int visited = 0;
        if (c.removeAfter == 0)
            removeEvent(c.removed);
        // The temporary range lives until the loop ends. It keeps an iterator registered
        // meanwhile, which is what lets the loop survive removals, and the registration is gone
        // right after the loop.
        for (Object* object : ObjectListRange(list)) {
            EXPECT_NE(list.getActiveIterator(), nullptr);
            visits += nameOf(object);
            if (++visited == c.removeAfter)
                removeEvent(c.removed);
        }
        EXPECT_EQ(visits, c.visits);
        EXPECT_EQ(list.getActiveIterator(), nullptr);
    }
}

TEST_F(ObjectListTest, RangeLoopVisitsNullElementsAndMayEmptyTheList) {
    // A null is an ordinary element, so the loop may not take a null object for the end of the
    // list.
    list.add(nullptr);
    std::string visits;
    for (Object* object : ObjectListRange(list))
        visits += nameOf(object);
    EXPECT_EQ(visits, "abcd-");
    EXPECT_TRUE(list.remove(nullptr));

    visits.clear();
    for (Object* object : ObjectListRange(list)) {
        visits += nameOf(object);
        // Destroys all the events, including the one just visited, which is why its name is read
        // first. With no position left the loop ends after "a".
        list.removeAll();  // the registered iterator loses its position
    }
    EXPECT_EQ(visits, "a");
}

TEST_F(ObjectListTest, OnlyTheFirstIteratorIsRegistered) {
    Iterator* first = list.newIterator();
    // Works as an iterator but does not take over the registration. Only the registered one is
    // kept in step with removals.
    Iterator* second = list.newIterator();
    EXPECT_EQ(list.getActiveIterator(), first);
    second->release();
    EXPECT_EQ(list.getActiveIterator(), first);
    first->release();
    EXPECT_EQ(list.getActiveIterator(), nullptr);
    // The place became free with the release of the first iterator, so this one is registered
    // although it is the third made.
    Iterator* third = list.newIterator();
    EXPECT_EQ(list.getActiveIterator(), third);

    // removeAll leaves the registered iterator on no node.
    list.removeAll();
    EXPECT_TRUE(third->done());
    EXPECT_EQ(third->next(), nullptr);
    third->release();
}

TEST_F(ObjectListTest, RegisteredIteratorOutlivingItsList) {
    auto* shortLived = new ObjectList;
    // The event is now in two lists. shortLived is not told to own its objects, so the event
    // remains the fixture list's to release.
    shortLived->add(event('a'));
    Iterator* iterator = shortLived->newIterator();
    shortLived->release();
    EXPECT_TRUE(iterator->done());
    // Starting again must not reach for the destroyed list; the iterator stays empty.
    iterator->first();
    EXPECT_EQ(iterator->next(), nullptr);
    iterator->release();
}

TEST_F(ObjectListTest, LinkedListInsertBefore) {
    struct Case {
        int before;  // -1: a value that is not in the list
        bool inserted;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {1, true, {9, 1, 2, 2}},
        {2, true, {1, 9, 2, 2}},  // in front of the first node holding the value
        {-1, false, {1, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        LinkedList<int> values;
        for (int value : {1, 2, 2})
            values.append(value);
        EXPECT_EQ(values.insertBefore(c.before, 9), c.inserted);
        // Walking both ways checks the next and the previous links separately. A forgotten
        // previous link would leave the forward order correct and show only in the backward one.
        std::vector<int> forwards, backwards;
        for (auto* node = values.getHead(); node; node = node->next)
            forwards.push_back(node->item);
        for (auto* node = values.getTail(); node; node = node->previous)
            backwards.insert(backwards.begin(), node->item);
        EXPECT_EQ(forwards, c.expected);
        EXPECT_EQ(backwards, c.expected);
    }
}

TEST_F(ObjectListTest, StackIsAListWithARecordOfItsOwn) {
    ObjectStack stack;
    stack.setOwnsObjects(true);
    stack.add(new ListEvent('x'));
    stack.add(new ListEvent('y'));
    EXPECT_TRUE(stack.isClass(&ObjectStack::metaClass));
    EXPECT_TRUE(stack.canCast(&ObjectList::metaClass));
    // The copy keeps the class ObjectStack and the order of the elements, which also makes the
    // cast below valid.
    Object* copy = stack.clone();
    EXPECT_TRUE(copy->isClass(&ObjectStack::metaClass));
    EXPECT_EQ(namesOf(*static_cast<ObjectStack*>(copy)), "xy");
    copy->release();
    // Pop through the list operations.
    Object* top = stack.at(stack.count() - 1);
    // remove hands the list's reference to the caller, so top remains usable and has to be
    // released here.
    EXPECT_TRUE(stack.remove(top));
    EXPECT_EQ(nameOf(top), "y");
    top->release();
}

// LinkableList

class LinkableListTest : public ::testing::Test {
protected:
    void SetUp() override { liveEvents = 0; }
    // Runs after the test body has ended, so events that were local variables there are already
    // destroyed.
    void TearDown() override { EXPECT_EQ(liveEvents, 0); }

    // Checks the links of every element against the list's order, both ways.
    static void expectLinks(const LinkableList& list, const std::string& names) {
        std::string forwards, backwards;
        Linkable* previous = nullptr;
        for (Linkable* element = list.getFirst(); element; element = element->getNext()) {
            EXPECT_EQ(element->getPrevious(), previous);
            EXPECT_EQ(element->getList(), &list);
            forwards += nameOf(element);
            previous = element;
        }
        // After the loop this is the last element visited, or null for an empty list, which has to
        // match getLast() in both cases.
        EXPECT_EQ(list.getLast(), previous);
        for (Linkable* element = list.getLast(); element; element = element->getPrevious())
            backwards.insert(backwards.begin(), nameOf(element)[0]);
        EXPECT_EQ(forwards, names);
        EXPECT_EQ(backwards, names);
        EXPECT_EQ(namesOf(list), names);
    }
};

TEST_F(LinkableListTest, AddAcceptsOnlyLinkablesThatBelongToNoList) {
    LinkableList list, other;
    ListEvent a('a'), b('b'), inOther('o');
    Linkable plainLinkable;
    Object plain;
    // Gives inOther a list of its own before the table runs, so that its row tests an element
    // already linked elsewhere.
    other.add(&inOther);

    struct Case {
        const char* name;
        Object* object;
        bool accepted;
    };
    const Case cases[] = {
        {"null", nullptr, false},
        {"plain Object", &plain, false},
        {"Linkable subclass", &a, true},
        {"plain Linkable", &plainLinkable, true},
        {"element of this list", &a, false},
        {"element of another list", &inOther, false},
        {"second subclass", &b, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list.add(c.object), c.accepted);
        // Refused in every row: either add has just linked the element, or the object was not
        // acceptable in the first place.
        EXPECT_EQ(list.addSorted(c.object), false) << "only fresh elements are accepted";
    }
    EXPECT_EQ(list.count(), 3);
    // Only the other list is checked this way, because this one holds a plain Linkable, which
    // nameOf cannot read.
    expectLinks(other, "o");
    EXPECT_EQ(inOther.getNext(), nullptr);
    // The elements are local variables declared after the lists and so die before them. Both lists
    // must be emptied while the elements still exist.
    list.removeAll();
    other.removeAll();
}

TEST_F(LinkableListTest, RemoveUnlinksMembersOnly) {
    LinkableList list, other;
    ListEvent a('a'), b('b'), c('c'), d('d'), x('x');
    for (ListEvent* event : {&a, &b, &c, &d})
        list.add(event);
    other.add(&x);
    Object plain;

    struct Case {
        const char* name;
        Object* object;
        bool removed;
        const char* left;
    };
    // The rows build on each other: each one starts from the names the previous one left. Middle,
    // head, tail and only element are the places where different links have to be mended.
    const Case cases[] = {
        {"null", nullptr, false, "abcd"},
        {"plain Object", &plain, false, "abcd"},
        {"element of another list", &x, false, "abcd"},
        {"middle", &b, true, "acd"},
        {"again", &b, false, "acd"},
        {"head", &a, true, "cd"},
        {"tail", &d, true, "c"},
        {"only element", &c, true, ""},
    };
    for (const Case& step : cases) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(list.remove(step.object), step.removed);
        expectLinks(list, step.left);
        expectLinks(other, "x");
    }
    // A removed element keeps no trace of its list; otherwise it could not be added to another
    // one.
    for (ListEvent* event : {&a, &b, &c, &d}) {
        EXPECT_EQ(event->getNext(), nullptr);
        EXPECT_EQ(event->getPrevious(), nullptr);
        EXPECT_EQ(event->getList(), nullptr);
    }
    other.removeAll();
}

TEST_F(LinkableListTest, RemoveAllFreesTheElementsForOtherLists) {
    ListEvent a('a'), b('b');
    LinkableList first, second;
    first.add(&a);
    first.add(&b);
    first.removeAll();
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(a.getRetainCount(), 1u);
    EXPECT_EQ(a.getNext(), nullptr);
    EXPECT_EQ(b.getPrevious(), nullptr);
    // Added in the opposite order, so that links left over from the first list would spoil the
    // expected "ba".
    EXPECT_TRUE(second.add(&b));
    EXPECT_TRUE(second.add(&a));
    expectLinks(second, "ba");
    second.removeAll();

    // Owning: the elements are released; one the caller still holds survives unlinked.
    auto* owning = new LinkableList;
    owning->setOwnsObjects(true);
    auto* held = new ListEvent('h');
    // A count of 2: one reference for the list, one kept by the test.
    held->retain();
    owning->add(new ListEvent('g'));
    owning->add(held);
    // Destroys g, whose only reference was the list's, and lowers the held event from 2 to 1. Its
    // links must be cleared, since both its neighbour and its list are gone.
    owning->release();
    EXPECT_EQ(liveEvents, 3);  // a, b and the held one
    EXPECT_EQ(held->getPrevious(), nullptr);
    EXPECT_EQ(held->getList(), nullptr);
    held->release();
}

TEST_F(LinkableListTest, SortedInsertionKeepsLinksAndOrder) {
    // By time the order is f 0, b 1, d 3, a 5, c 5, e 9. The equal events a and c keep the order
    // in which they were added, which gives "fbdace".
    ListEvent events[] = {ListEvent('a', 5), ListEvent('b', 1), ListEvent('c', 5),
                          ListEvent('d', 3), ListEvent('e', 9), ListEvent('f', 0)};
    LinkableList list;
    for (ListEvent& event : events)
        EXPECT_TRUE(list.addSorted(&event));
    expectLinks(list, "fbdace");
    list.removeAll();
}

TEST_F(LinkableListTest, IteratorAndCloneOfAnElement) {
    ListEvent a('a'), b('b');
    LinkableList list;
    list.add(&a);
    list.add(&b);
    // Taken while a is linked in front of b: the copy must not inherit those links, or it would
    // claim a place in a list that does not know it.
    Object* copy = a.clone();
    auto* event = static_cast<ListEvent*>(copy);
    EXPECT_EQ(event->getNext(), nullptr);
    EXPECT_EQ(event->getList(), nullptr);
    EXPECT_TRUE(list.add(event));  // a fresh element
    EXPECT_TRUE(list.remove(event));
    copy->release();

    Iterator* iterator = list.newIterator();
    // Places the iterator at the end, so that the first previous() returns the last element. Going
    // past the first one makes it done.
    iterator->last();
    EXPECT_EQ(nameOf(iterator->previous()), "b");
    EXPECT_EQ(nameOf(iterator->previous()), "a");
    EXPECT_TRUE(iterator->done());
    iterator->release();
    list.removeAll();
}

// UnknownList

// A counted object whose interfaces are distinct pointers.
class TwoFaced : public Object {};

TEST(UnknownListTest, InterfacesAndIdentity) {
    auto* list = new UnknownList;
    void* out = nullptr;
    ASSERT_EQ(list->queryInterface(IUnknownList::iid, &out), kResultOk);
    EXPECT_EQ(out, list->asUnknownList());
    void* asContainer = nullptr;
    ASSERT_EQ(list->queryInterface(IContainer::iid, &asContainer), kResultOk);
    EXPECT_EQ(asContainer, out);
    void* asUnknown = nullptr;
    ASSERT_EQ(list->queryInterface(IUnknown::iid, &asUnknown), kResultOk);
    EXPECT_EQ(asUnknown, list->unknown());
    // Three successful queries each added a reference to the creator's one; the loop below gives
    // the three back.
    EXPECT_EQ(list->getRetainCount(), 4u);
    EXPECT_EQ(list->queryInterface(IIterator::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    for (int i = 0; i < 3; i++)
        list->release();

    auto* object = new TwoFaced;
    // A local variable has the count 1 from the start, so the list's reference must be gone again
    // before the scope ends.
    TwoFaced other;
    EXPECT_TRUE(list->isEmpty());
    EXPECT_TRUE(list->add(object->asSubject(), false));  // takes over the creator's reference
    // With true the list adds a reference of its own and the caller keeps his, hence the count of
    // 2.
    EXPECT_TRUE(list->add(other.asObject(), true));
    EXPECT_EQ(other.getRetainCount(), 2u);
    EXPECT_EQ(list->getFirst(), object->asSubject());
    EXPECT_EQ(list->getLast(), other.asObject());

    // contains finds an object through any interface; remove needs the pointer as added.
    EXPECT_TRUE(list->contains(object->asObject()));
    EXPECT_TRUE(list->contains(other.asSubject()));
    EXPECT_FALSE(list->contains(nullptr));
    // The same object, but not the pointer that was added, so nothing is removed and the count
    // stays.
    EXPECT_FALSE(list->remove(other.asSubject()));
    EXPECT_TRUE(list->remove(other.asObject()));
    EXPECT_EQ(other.getRetainCount(), 2u);  // the caller received the list's reference
    // Gives back the reference that remove passed to the caller; the count returns to 1.
    other.release();
    EXPECT_FALSE(list->remove(other.asObject()));

    IIterator* iterator = list->createIterator();
    ASSERT_NE(iterator, nullptr);
    EXPECT_FALSE(iterator->done());
    EXPECT_EQ(iterator->nextObject(), object->asSubject());
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->nextObject(), nullptr);
    EXPECT_EQ(iterator->release(), 0u);

    // Keeps the object alive beyond the list: the count goes from 2 to 1 when the list dies.
    object->retain();
    list->release();  // releases the element
    EXPECT_EQ(object->getRetainCount(), 1u);
    object->release();
}

TEST(UnknownListTest, SharedAndTakenOverReferences) {
    struct Case {
        const char* name;
        bool share;
        uint32 countAfterAdd;
        uint32 countAfterRemoveAll;
    };
    // Each row starts at 2, the object's own reference and the extra one. Sharing makes it 3 and
    // removeAll returns it to 2; taking over leaves it at 2 and removeAll lowers it to 1.
    const Case cases[] = {
        {"shared: the list's own reference goes", true, 3, 2},
        {"taken over: the handed-over reference goes", false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoFaced object;
        object.retain();  // the reference handed to (or kept beside) the list
        UnknownList list;
        EXPECT_TRUE(list.add(object.asObject(), c.share));
        EXPECT_EQ(object.getRetainCount(), c.countAfterAdd);
        list.removeAll();
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(object.getRetainCount(), c.countAfterRemoveAll);
        // Stops at 1 on purpose: a release to 0 would destroy a local variable that the scope
        // destroys again.
        while (object.getRetainCount() > 1)
            object.release();
    }
}

TEST(SharedObjectListTest, ReleasesItsElementsWhenDestroyed) {
    liveEvents = 0;
    {
        SharedObjectList list;
        list.append(adopt(new ListEvent('a')));
        // A null element has to be accepted and skipped when the list releases its contents.
        list.append(nullptr);
        list.append(adopt(new ListEvent('b')));
        EXPECT_EQ(liveEvents, 2);
    }
    EXPECT_EQ(liveEvents, 0);
}

}  // namespace objectlist_test
