// Attribute queues: order, ownership of taken values, object iterators, queued object
// states, copies of queues, persistent lists through a memory stream, and the persistence
// of containers built on queues.
#include "quorix/object/attributequeue.h"
#include "quorix/object/objectlist.h"
#include "quorix/object/storage.h"

#include "attributes_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace attribute_queue_test {

int liveItems = 0;

class Item : public Object {
public:
    DECLARE_CLASS(Item, Object)
    explicit Item(int number = 0) : number(number) { liveItems++; }
    Item(const Item& other) : Object(other), number(other.number) { liveItems++; }
    ~Item() override { liveItems--; }
    bool equals(const Object& other) const override {
        auto* item = dynamic_cast<const Item*>(&other);
        return item && item->number == number;
    }
    int32 compare(const Object& other) const override {
        auto* item = dynamic_cast<const Item*>(&other);
        return item ? (number > item->number) - (number < item->number) : Object::compare(other);
    }
    bool save(const Storage& storage) const override {
        if (failSave)
            return false;
        storage.getAttributes()->setInt("number", number);
        return true;
    }
    using Object::save;
    bool load(const Storage& storage) override {
        number = int(storage.getAttributes()->getInt("number"));
        return true;
    }
    int number;
    bool failSave = false;
};

DEFINE_CLASS(Item, Object)

class Special : public Item {
public:
    DECLARE_CLASS(Special, Item)
    using Item::Item;
};

DEFINE_CLASS(Special, Item)

Variant objectValue(Object* object) {
    return Variant(static_cast<IUnknown*>(object ? object->asObject() : nullptr));
}

class AttributeQueueTest : public ::testing::Test {
protected:
    void SetUp() override { liveItems = 0; }
    void TearDown() override { EXPECT_EQ(liveItems, 0); }
};

TEST_F(AttributeQueueTest, ValuesComeOutFirstInFirstOut) {
    Attributes list;
    list.setInt("before", 0);
    list.setInt("x", 9);  // a number in place: replaced by the queue at the same position
    for (int64 i = 1; i <= 3; i++)
        EXPECT_TRUE(list.queueAttribute("x", Variant(i), 0));
    EXPECT_STREQ(list.getAttributeAt(1)->getName().text(), "x");
    Variant out;
    for (int64 i = 1; i <= 3; i++) {
        ASSERT_TRUE(list.unqueueAttribute("x", out));
        EXPECT_EQ(out.intValue(), i);
    }
    EXPECT_FALSE(list.unqueueAttribute("x", out));
    EXPECT_EQ(out.intValue(), 3);
    // Values queued after a take from an empty queue still come in order.
    list.queueAttribute("x", Variant(int64(4)), 0);
    list.queueAttribute("x", Variant(String::fromASCII("five")), 0);
    ASSERT_TRUE(list.unqueueAttribute("x", out));
    EXPECT_EQ(out.intValue(), 4);
    ASSERT_TRUE(list.unqueueAttribute("x", out));
    EXPECT_TRUE(out.isString() && out.isShared());
    EXPECT_FALSE(list.unqueueAttribute("before", out));  // no queue under that name
    EXPECT_FALSE(list.unqueueAttribute("missing", out));
}

// valueAt reads each queued value where it is: after takes from the front, index 0 is the
// oldest value left; an index out of range reads empty.
TEST_F(AttributeQueueTest, ValueAtReadsQueuedValuesInPlace) {
    Attributes list;
    auto nested = adopt(new Attributes);
    nested->setInt("inner", 7);
    Item borrowed(5);
    list.queueAttribute("q", Variant(int64(-1)), 0);  // taken below
    list.queueAttribute("q", Variant(int64(1) << 40), 0);
    list.queueAttribute("q", Variant(0.25), 0);
    list.queueAttribute("q", Variant(String::fromUTF8("Gr\xC3\xB6\xC3\x9F" "e \xE2\x99\xAB")), 0);
    list.queueObject("q", nested.get(), IAttributeList::kShare);
    list.queueObject("q", &borrowed, 0);
    Variant out;
    ASSERT_TRUE(list.unqueueAttribute("q", out));
    auto* queue = nativeCast<AttributeQueue>(list.getObject("q"));
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->count(), 5);

    EXPECT_EQ(queue->valueAt(0).intValue(), int64(1) << 40);
    EXPECT_EQ(queue->valueAt(1).floatValue(), 0.25);
    EXPECT_EQ(queue->valueAt(2).asString(), String::fromUTF8("Gr\xC3\xB6\xC3\x9F" "e \xE2\x99\xAB"));
    EXPECT_EQ(nativeCast<Attributes>(queue->valueAt(3).objectValue()), nested.get());
    EXPECT_TRUE(queue->valueAt(3).isShared()) << "the queue holds its own reference";
    EXPECT_EQ(nativeCast<Item>(queue->valueAt(4).objectValue()), &borrowed);
    EXPECT_FALSE(queue->valueAt(4).isShared()) << "a borrowed object stays borrowed";
    // As a container the queue shows the objects of its values, null for the others.
    EXPECT_EQ(queue->at(0), nullptr);
    EXPECT_EQ(queue->at(3), nested.get());
    EXPECT_EQ(queue->at(4), &borrowed);
    EXPECT_EQ(queue->index(&borrowed), 4);

    struct Outside {
        int32 index;
    };
    const Outside outside[] = {{-1}, {5}, {1 << 30}};
    for (const Outside& place : outside)
        EXPECT_TRUE(queue->valueAt(place.index).isEmpty()) << "index " << place.index;

    // An object added through the container is queued with the caller's reference.
    auto* added = new Item(3);
    ASSERT_TRUE(queue->add(added));
    EXPECT_EQ(nativeCast<Item>(queue->valueAt(5).objectValue()), added);
    EXPECT_TRUE(queue->valueAt(5).isShared());
    EXPECT_EQ(added->getRetainCount(), 1u);
    queue->removeAll();
    EXPECT_TRUE(queue->isEmpty());
}

// An Attribute made for a caller shares the queued value: a borrowed or owned object and a
// string stay alive with it after the queue is gone, and changing it leaves the queue alone.
TEST_F(AttributeQueueTest, AttributeMadeForACallerOutlivesItsQueue) {
    auto list = adopt(new Attributes);
    auto* borrowed = new Item(4);
    list->queueObject("q", new Item(2), IAttributeList::kTakeOver);
    list->queueObject("q", borrowed, 0);
    list->queueAttribute("q", Variant(String::fromUTF8("\xE2\x99\xAB notes")), 0);
    auto* queue = nativeCast<AttributeQueue>(list->getObject("q"));
    ASSERT_NE(queue, nullptr);
    AutoPtr<Attribute> made[3];
    for (int32 i = 0; i < 3; i++) {
        made[i] = queue->attributeAt(i);
        ASSERT_NE(made[i].get(), nullptr) << i;
        EXPECT_EQ(made[i]->getName().length(), 0) << i;
        EXPECT_TRUE(made[i]->getValue() == queue->valueAt(i)) << i;
        EXPECT_NE(&made[i]->getValue(), &queue->valueAt(i)) << "a value of its own, not the queue's";
    }
    EXPECT_EQ(queue->attributeAt(-1).get(), nullptr);
    EXPECT_EQ(queue->attributeAt(3).get(), nullptr);

    made[0]->setValue(Variant(int64(9)), 0);
    EXPECT_EQ(nativeCast<Item>(queue->valueAt(0).objectValue())->number, 2) << "the queue keeps its value";

    list = nullptr;  // the queue and its owned item go; what was made keeps its values
    borrowed->release();  // the borrowed item's own reference
    EXPECT_EQ(liveItems, 1);
    auto* kept = nativeCast<Item>(made[1]->getValue().objectValue());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->number, 4);
    EXPECT_EQ(made[2]->getValue().asString(), String::fromUTF8("\xE2\x99\xAB notes"));
    for (auto& attribute : made)
        attribute = nullptr;
    EXPECT_EQ(liveItems, 0);
}

// Taking from the front leaves the values behind it where they are, so draining a long queue
// costs as much as filling it; values added meanwhile still come after the older ones.
TEST_F(AttributeQueueTest, DrainingALongQueueKeepsOrderAndMovesNoEntry) {
    constexpr int64 kCount = 200000;
    Attributes list;
    for (int64 i = 0; i < kCount; i++)
        list.queueAttribute("q", Variant(i), 0);
    auto* queue = nativeCast<AttributeQueue>(list.getObject("q"));
    ASSERT_NE(queue, nullptr);
    const Variant* second = &queue->valueAt(1);
    Variant out;
    ASSERT_TRUE(list.unqueueAttribute("q", out));
    EXPECT_EQ(out.intValue(), 0);
    EXPECT_EQ(&queue->valueAt(0), second) << "the remaining values were moved";
    EXPECT_EQ(queue->count(), kCount - 1);

    int64 expected = 1;
    int64 next = kCount;
    for (int64 taken = 1; list.unqueueAttribute("q", out); taken++) {
        ASSERT_EQ(out.intValue(), expected) << "take " << taken;
        expected++;
        // Now and then values join at the end while the front is being taken.
        if (taken % 1000 == 0)
            for (int i = 0; i < 3; i++)
                list.queueAttribute("q", Variant(next++), 0);
    }
    EXPECT_EQ(expected, next);
    EXPECT_TRUE(queue->isEmpty());

    // Emptied, the queue is used as before.
    list.queueAttribute("q", Variant(int64(-1)), 0);
    ASSERT_EQ(queue->count(), 1);
    EXPECT_EQ(queue->valueAt(0).intValue(), -1);
}

TEST_F(AttributeQueueTest, TakingHandsTheCallerOneReferenceOwnedOrBorrowed) {
    struct Case {
        const char* name;
        int32 flags;
    } cases[] = {
        {"shared", IAttributeList::kShare}, {"taken over", IAttributeList::kTakeOver}, {"borrowed", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* item = new Item(1);
        if (c.flags == IAttributeList::kTakeOver)
            item->retain();  // the reference handed to the queue
        Attributes list;
        list.queueObject("q", item, c.flags);
        uint32 queued = item->getRetainCount();
        Object* taken = list.unqueueObject("q", &Item::metaClass);
        ASSERT_EQ(taken, item);
        // Whatever the queue held, the caller now holds a reference it may release.
        EXPECT_EQ(item->getRetainCount(), c.flags == 0 ? queued + 1 : queued);
        taken->release();
        EXPECT_EQ(item->getRetainCount(), 1u);
        item->release();
    }
}

TEST_F(AttributeQueueTest, UnqueueObjectSkipsOtherClassesAndStopsAtNumbers) {
    Attributes list;
    list.queueObject("q", new Item(1), IAttributeList::kTakeOver);
    list.queueObject("q", new Item(2), IAttributeList::kTakeOver);
    list.queueObject("q", new Special(3), IAttributeList::kTakeOver);
    list.queueAttribute("q", Variant(int64(7)), 0);
    list.queueObject("q", new Special(4), IAttributeList::kTakeOver);
    Object* found = list.unqueueObject("q", &Special::metaClass);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<Special*>(found)->number, 3);
    EXPECT_EQ(liveItems, 2);  // the first two were dropped
    found->release();
    EXPECT_EQ(list.unqueueObject("q", &Object::metaClass), nullptr);  // the number, consumed
    Object* last = list.unqueueObject("q", &Object::metaClass);
    ASSERT_NE(last, nullptr);
    last->release();
    EXPECT_EQ(list.unqueueObject("q", &Object::metaClass), nullptr);
}

TEST_F(AttributeQueueTest, QueueIteratorsYieldEntriesOrObjects) {
    Attributes list;
    Item a(1);
    Special b(2);
    list.queueObject("q", &a, 0);
    list.queueAttribute("q", Variant(int64(5)), 0);
    list.queueObject("q", &b, 0);
    EXPECT_EQ(list.newQueueIterator("missing", &Object::metaClass), nullptr);

    struct Case {
        const MetaClass* type;
        std::vector<Object*> expected;
    } cases[] = {{&Object::metaClass, {&a, nullptr, &b}},
                 {&Special::metaClass, {nullptr, nullptr, &b}},
                 {&Attribute::metaClass, {nullptr, nullptr, nullptr}}};
    for (const auto& c : cases) {
        Iterator* iterator = list.newQueueIterator("q", c.type);
        ASSERT_NE(iterator, nullptr);
        std::vector<Object*> seen;
        while (!iterator->done())
            seen.push_back(iterator->next());
        iterator->release();
        EXPECT_EQ(seen, c.expected);
    }
    // The queue was only read.
    EXPECT_EQ(list.unqueueObject("q", &Item::metaClass), &a);
    a.release();  // the reference the take handed out for the borrowed object
}

// An iterator keeps its queue: the objects it yields stay alive while it is in use, even when
// the list replaces the queue under that name.
TEST_F(AttributeQueueTest, QueueIteratorOutlivesTheListsHoldOfTheQueue) {
    Attributes list;
    list.queueObject("q", new Item(1), IAttributeList::kTakeOver);
    list.queueObject("q", new Item(2), IAttributeList::kTakeOver);
    auto iterator = adopt(list.newQueueIterator("q", &Item::metaClass));
    ASSERT_NE(iterator.get(), nullptr);
    auto* first = static_cast<Item*>(iterator->next());
    ASSERT_NE(first, nullptr);
    list.setInt("q", 5);  // the queue is no longer the list's
    EXPECT_EQ(liveItems, 2);
    EXPECT_EQ(first->number, 1);
    auto* second = static_cast<Item*>(iterator->next());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->number, 2);
    EXPECT_TRUE(iterator->done());
    iterator = nullptr;
    EXPECT_EQ(liveItems, 0);
}

TEST_F(AttributeQueueTest, QueueObjectStates) {
    ObjectArray objects;
    objects.setOwnsObjects(true);
    objects.add(new Item(1));
    objects.add(new Item(2));
    objects.add(new Item(3));
    Attributes list;
    ASSERT_TRUE(list.queueObjectStates("states", objects, nullptr));
    for (int i = 1; i <= 3; i++) {
        Object* state = list.unqueueObject("states", &Attributes::metaClass);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(static_cast<Attributes*>(state)->getInt("number"), i);
        state->release();
    }

    static_cast<Item*>(objects.at(1))->failSave = true;
    EXPECT_FALSE(list.queueObjectStates("failed", objects, nullptr));
    EXPECT_FALSE(list.containsAttribute("failed"));

    ObjectArray empty;
    EXPECT_TRUE(list.queueObjectStates("none", empty, nullptr));
    Iterator* iterator = list.newQueueIterator("none", &Object::metaClass);
    ASSERT_NE(iterator, nullptr);
    EXPECT_TRUE(iterator->done());
    iterator->release();
}

TEST_F(AttributeQueueTest, CloneOfAQueueStartsAtItsOldestRemainingValue) {
    Attributes list;
    for (int64 i = 1; i <= 3; i++)
        list.queueAttribute("q", Variant(i), 0);
    Variant out;
    list.unqueueAttribute("q", out);
    auto* copy = static_cast<Attributes*>(list.clone());
    ASSERT_TRUE(copy->unqueueAttribute("q", out));
    EXPECT_EQ(out.intValue(), 2);
    ASSERT_TRUE(copy->unqueueAttribute("q", out));
    EXPECT_EQ(out.intValue(), 3);
    copy->release();
    ASSERT_TRUE(list.unqueueAttribute("q", out));
    EXPECT_EQ(out.intValue(), 2);
}

// As a container the queue holds objects by their values: added ones are taken over, sorted
// ones go before the first greater one (values that are no objects stay where they are), and
// one removed goes to the caller with the queue's reference.
TEST_F(AttributeQueueTest, ContainerOperationsWorkOnTheObjectsOfTheValues) {
    auto queue = adopt(new AttributeQueue);
    queue->addValue(Variant(int64(0)), 0);
    struct Step {
        int number;
        std::vector<int> expected;  // the numbers after the step, -1 for the integer value
    } const steps[] = {
        {5, {-1, 5}},
        {2, {-1, 2, 5}},
        {9, {-1, 2, 5, 9}},
        {5, {-1, 2, 5, 5, 9}},  // after the equal one
        {1, {-1, 1, 2, 5, 5, 9}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.number);
        ASSERT_TRUE(queue->addSorted(new Item(step.number)));
        std::vector<int> seen;
        for (int32 i = 0; i < queue->count(); i++) {
            auto* item = static_cast<Item*>(queue->at(i));
            seen.push_back(item ? item->number : int(queue->valueAt(i).intValue()) - 1);
        }
        EXPECT_EQ(seen, step.expected);
    }
    EXPECT_FALSE(queue->addSorted(nullptr));
    EXPECT_FALSE(queue->add(nullptr));

    Item nine(9);
    EXPECT_EQ(queue->indexEqual(nine), 5);
    EXPECT_EQ(static_cast<Item*>(queue->findEqual(nine))->number, 9);
    EXPECT_EQ(queue->indexEqual(Item(4)), -1);
    EXPECT_EQ(queue->findEqual(Item(4)), nullptr);

    // The iterator of the container walks the objects, null for the integer.
    std::vector<Object*> walked;
    auto iterator = adopt(queue->newIterator());
    while (!iterator->done())
        walked.push_back(iterator->next());
    ASSERT_EQ(walked.size(), 6u);
    EXPECT_EQ(walked[0], nullptr);
    EXPECT_EQ(walked[2], queue->at(2));
    iterator->last();
    EXPECT_EQ(iterator->previous(), queue->at(5));
    iterator = nullptr;  // it holds the queue

    Object* two = queue->at(2);
    ASSERT_TRUE(queue->remove(two));
    EXPECT_EQ(queue->index(two), -1);
    EXPECT_EQ(queue->count(), 5);
    EXPECT_EQ(static_cast<Item*>(queue->at(2))->number, 5) << "the values behind it moved up";
    EXPECT_FALSE(queue->remove(two));
    EXPECT_EQ(two->getRetainCount(), 1u) << "the queue's reference went to the caller";
    two->release();

    auto copy = adopt(static_cast<AttributeQueue*>(queue->clone()));
    queue = nullptr;
    ASSERT_EQ(copy->count(), 5);
    EXPECT_EQ(static_cast<Item*>(copy->at(4))->number, 9);
    EXPECT_EQ(liveItems, 5) << "the copy's four and nine";
}

// Filled by copyFrom, a queue holds the other container's elements as that one does: clones it
// owns from an owning container, the same objects borrowed from one that only borrows them.
TEST_F(AttributeQueueTest, CopyFromAContainerKeepsItsOwnership) {
    for (bool owning : {true, false}) {
        SCOPED_TRACE(owning ? "owning" : "borrowing");
        Item first(1);
        Item second(2);
        ObjectArray source;
        source.add(&first);
        source.add(&second);
        {
            auto queue = adopt(new AttributeQueue);
            source.setOwnsObjects(owning);
            queue->copyFrom(source);
            source.setOwnsObjects(false);  // the items are the test's
            ASSERT_EQ(queue->count(), 2);
            EXPECT_EQ(queue->ownsObjects(), owning);
            EXPECT_EQ(static_cast<Item*>(queue->at(1))->number, 2);
            EXPECT_EQ(queue->at(0) == &first, !owning);
            EXPECT_EQ(queue->valueAt(0).isShared(), owning);
            EXPECT_EQ(liveItems, owning ? 4 : 2);
        }
        EXPECT_EQ(liveItems, 2);
        EXPECT_EQ(first.getRetainCount(), 1u) << "a borrowed element is not released";
        EXPECT_EQ(second.getRetainCount(), 1u);
    }
}

// A copy of a queue (a list's clone) copies each value as a list entry is copied: an object the
// queue owns is cloned, a borrowed one stays borrowed, a string is shared; the queue lets go of
// exactly the references it holds, and an object taken out lives on without it.
TEST_F(AttributeQueueTest, CopiesAndTakesKeepEachValuesOwnership) {
    struct Case {
        const char* name;
        int32 flags;
        bool owned;
    } const cases[] = {
        {"taken over", IAttributeList::kTakeOver, true},
        {"shared", IAttributeList::kShare, true},
        {"cloned", IAttributeList::kClone, true},
        {"borrowed", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = adopt(new Item(7));
        auto list = adopt(new Attributes);
        list->queueAttribute("q", Variant(int64(1)), 0);
        list->queueObject("q", c.flags == IAttributeList::kTakeOver ? share(item.get()).detach() : item.get(),
                          c.flags);
        list->queueAttribute("q", Variant(String::fromASCII("text")), 0);
        auto* queue = nativeCast<AttributeQueue>(list->getObject("q"));
        ASSERT_NE(queue, nullptr);
        Item* queued = nativeCast<Item>(queue->valueAt(1).objectValue());
        ASSERT_NE(queued, nullptr);
        EXPECT_EQ(queued == item.get(), c.flags != IAttributeList::kClone);
        EXPECT_EQ(queue->valueAt(1).isShared(), c.owned);

        auto copy = adopt(static_cast<Attributes*>(list->clone()));
        auto* copied = nativeCast<AttributeQueue>(copy->getObject("q"));
        ASSERT_NE(copied, nullptr);
        ASSERT_NE(copied, queue) << "the queue itself is copied";
        ASSERT_EQ(copied->count(), 3);
        EXPECT_EQ(copied->valueAt(0).intValue(), 1);
        auto* copiedItem = nativeCast<Item>(copied->valueAt(1).objectValue());
        ASSERT_NE(copiedItem, nullptr);
        EXPECT_EQ(copiedItem->number, 7);
        EXPECT_EQ(copiedItem != queued, c.owned) << "an owned object is cloned, a borrowed one stays";
        EXPECT_EQ(copied->valueAt(1).isShared(), c.owned);
        EXPECT_EQ(copied->valueAt(2).stringValue(), queue->valueAt(2).stringValue())
            << "the string is shared";
        EXPECT_TRUE(copied->valueAt(2).isShared());
        copy = nullptr;
        EXPECT_EQ(item->getRetainCount(), c.flags == 0 || c.flags == IAttributeList::kClone ? 1u : 2u);

        // Taken out, the object is the caller's: it outlives the queue and the list.
        Variant out;
        ASSERT_TRUE(list->unqueueAttribute("q", out));
        auto taken = adopt(list->unqueueObject("q", &Item::metaClass));
        ASSERT_EQ(taken.get(), queued);
        list = nullptr;
        EXPECT_EQ(static_cast<Item*>(taken.get())->number, 7);
        taken = nullptr;
        EXPECT_EQ(item->getRetainCount(), 1u) << "only the test's own reference is left";
    }
}

// The queue that a saved list fills holds entries of its own: they outlive the list, and
// their object values stay alive with them.
TEST_F(AttributeQueueTest, SavedPersistentEntriesOutliveTheirList) {
    Attributes saved;
    {
        PersistentAttributes settings;
        settings.setInt("a", 1);
        auto child = adopt(new Attributes);
        child->setInt("inner", 5);
        settings.setObject("child", child.get(), IAttributeList::kShare);
        Storage storage(&saved);
        ASSERT_TRUE(settings.save(storage));
    }
    Object* first = saved.unqueueObject(CString(), &Attribute::metaClass);
    Object* second = saved.unqueueObject(CString(), &Attribute::metaClass);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto a = adopt(static_cast<Attribute*>(first));
    auto b = adopt(static_cast<Attribute*>(second));
    EXPECT_STREQ(a->getName().text(), "a");
    EXPECT_EQ(a->getValue().intValue(), 1);
    EXPECT_STREQ(b->getName().text(), "child");
    auto* child = nativeCast<Attributes>(b->getValue().objectValue());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getInt("inner"), 5);
}

TEST_F(AttributeQueueTest, PersistentAttributesThroughAMemoryStream) {
    PersistentAttributes settings;
    settings.setInt("a", 1);
    settings.setString("b.name", String::fromASCII("text"));
    settings.setFloat("c", 0.25);

    Attributes saved;
    Storage storage(&saved);
    ASSERT_TRUE(settings.save(storage));
    ASSERT_EQ(saved.countAttributes(), 1);
    EXPECT_STREQ(saved.getAttributeAt(0)->getName().text(), "");

    // Through JSON in a memory stream: each Attribute is written as its "id" and "value".
    Attributes archived;
    Iterator* entries = saved.newQueueIterator(CString(), &Object::metaClass);
    while (!entries->done()) {
        auto* state = new Attributes;
        Storage entryStorage(state);
        entries->next()->save(entryStorage);
        archived.queueObject("entries", state, IAttributeList::kTakeOver);
    }
    entries->release();
    MemoryStream stream;
    ASSERT_TRUE(Quorix::Test::writeAttributesJson(archived, stream));
    stream.seek(0, IStream::kSeekSet);
    Attributes* read = Quorix::Test::readAttributesJson(stream);
    ASSERT_NE(read, nullptr);

    // Rebuild the anonymous queue of Attribute objects as an archive would, and load.
    Attributes restored;
    while (Object* state = read->unqueueObject("entries", &Attributes::metaClass)) {
        auto* entry = new Attribute;
        Storage entryStorage(static_cast<Attributes*>(state));
        entry->load(entryStorage);
        restored.queueObject(CString(), entry, IAttributeList::kTakeOver);
        state->release();
    }
    read->release();
    PersistentAttributes loaded;
    loaded.setInt("stale", 1);
    Storage loadStorage(&restored);
    ASSERT_TRUE(loaded.load(loadStorage));
    EXPECT_TRUE(loaded.equals(settings));
    EXPECT_FALSE(loaded.containsAttribute("stale"));
    Variant out;
    EXPECT_FALSE(restored.unqueueAttribute(CString(), out));  // the queue was consumed
}

//------------------------------------------------------------------------------------------
// Containers
//------------------------------------------------------------------------------------------

TEST_F(AttributeQueueTest, ContainerSavesCountAndItemsAndLoadsThemBack) {
    ObjectArray source;
    source.setOwnsObjects(true);
    Attributes emptyState;
    Storage emptyStorage(&emptyState);
    ASSERT_TRUE(source.save(emptyStorage));
    EXPECT_EQ(emptyState.getInt("count"), 0);
    EXPECT_FALSE(emptyState.containsAttribute("items"));

    source.add(new Item(1));
    source.add(new Item(2));
    Attributes state;
    Storage storage(&state);
    ASSERT_TRUE(source.save(storage));
    EXPECT_EQ(state.getInt("count"), 2);

    // As an archive recreates them: the queue owns fresh copies; a string ends the items.
    Attributes archived;
    Iterator* items = state.newQueueIterator("items", &Object::metaClass);
    while (!items->done())
        archived.queueObject("items", items->next()->clone(), IAttributeList::kTakeOver);
    items->release();
    archived.queueAttribute("items", Variant(String::fromASCII("end")), 0);
    archived.queueObject("items", new Item(9), IAttributeList::kTakeOver);

    ObjectList loaded;
    Storage loadStorage(&archived);
    ASSERT_TRUE(loaded.load(loadStorage));
    EXPECT_TRUE(loaded.ownsObjects());
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(static_cast<Item*>(loaded.at(0))->number, 1);
    EXPECT_EQ(static_cast<Item*>(loaded.at(1))->number, 2);
}

TEST_F(AttributeQueueTest, LoadRetainsTheBorrowedElementsAlreadyThere) {
    auto* borrowed = new Item(1);
    {
        ObjectArray array;  // does not own its elements
        array.add(borrowed);
        Attributes state;
        state.queueObject("items", new Item(2), IAttributeList::kTakeOver);
        Storage storage(&state);
        ASSERT_TRUE(array.load(storage));
        EXPECT_EQ(array.count(), 2);
        EXPECT_EQ(borrowed->getRetainCount(), 2u);
    }
    // The array released only the reference it took.
    EXPECT_EQ(borrowed->getRetainCount(), 1u);
    EXPECT_EQ(liveItems, 1);
    borrowed->release();
}

}  // namespace attribute_queue_test
