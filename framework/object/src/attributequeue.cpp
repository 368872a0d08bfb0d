// Attribute queues, the queue members of Attributes, the queue's object iterator and
// PersistentAttributes.
#include "quorix/object/attributequeue.h"
#include "objectheap.h"
#include "quorix/object/storage.h"
#include "quorix/autoptr.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace Quorix {

namespace {

IUnknown* queueObjectPointer(Object* object) {
    return object ? static_cast<IUnknown*>(object->asObject()) : nullptr;
}

// The queue held by the entry of that name, or null.
AttributeQueue* queueOf(const Attributes& list, const CString& name) {
    AttributeEntry* entry = list.lookup(name);
    if (!entry || !entry->getValue().isObject())
        return nullptr;
    Object* object = nativeObjectCast(entry->getValue().objectValue());
    // Every class whose record derives from the queue's derives from the queue in C++ too.
    if (!object || !object->canCast(&AttributeQueue::metaClass))
        return nullptr;
    return static_cast<AttributeQueue*>(object);
}

// The queue of that name; a new one (owned by the list) replaces whatever the name held.
AttributeQueue* makeQueue(Attributes& list, const CString& name) {
    if (AttributeQueue* queue = queueOf(list, name))
        return queue;
    auto* queue = new AttributeQueue;
    if (!queue)
        return nullptr;
    if (!list.setAttribute(name, Variant(queueObjectPointer(queue)), IAttributeList::kTakeOver)) {
        queue->release();
        return nullptr;
    }
    return queue;
}

}  // namespace

//------------------------------------------------------------------------------------------
// AttributeQueue
//------------------------------------------------------------------------------------------

DEFINE_CLASS(AttributeQueue, ObjectArray)

const UID AttributeQueue::kClassID{0xA0303ADD, 0x0E4F, 0x4557, 0x8C, 0xA4, 0xAE,
                                   0x3E,       0xCC,   0x42,   0xC4, 0x93};

namespace {

const bool queueRecordSet = [] {
    AttributeQueue::metaClass.namespaceName = "System";
    AttributeQueue::metaClass.classID = AttributeQueue::kClassID;
    return true;
}();

constexpr int32 kFirstPlaces = 8;  // the room of a queue's first storage
constexpr size_t kSmallBlockBytes = 512;  // the largest small block of the object heap

}  // namespace

AttributeQueue::AttributeQueue() {
    setOwnsObjects(true);
}

AttributeQueue::AttributeQueue(const AttributeQueue& other) : ObjectArray(), IAttributeQueue() {
    setOwnsObjects(true);
    int32 n = other.count();
    if (n == 0)
        return;
    values = static_cast<Variant*>(ObjectHeap::allocate(size_t(n) * sizeof(Variant)));
    if (!values)
        return;
    capacity = n;
    for (int32 i = 0; i < n; i++) {
        const Variant& value = other.values[other.head + i];
        Variant* copy = ::new (values + tail) Variant(value);
        tail++;
        if (value.isString()) {
            copy->share();
        } else if (value.isObject() && value.isShared()) {
            // An owned object is cloned; one that is no object of this program stays shared.
            if (Object* object = nativeObjectCast(value.objectValue())) {
                Object* clone = object->clone();
                *copy = queueObjectPointer(clone);
                if (clone)
                    copy->setType(Variant::kObject | Variant::kShared);  // the clone's reference
            }
        }
    }
}

AttributeQueue::~AttributeQueue() {
    clearValues();
}

void AttributeQueue::clearValues() {
    // The storage is let go first: a value's end may reach this queue again.
    Variant* storage = values;
    int32 first = head;
    int32 last = tail;
    int32 places = capacity;
    bool inArena = storageInArena;
    values = nullptr;
    head = tail = capacity = 0;
    storageInArena = false;
    for (int32 i = first; i < last; i++)
        storage[i].~Variant();
    freeStorage(storage, places, inArena);
}

void AttributeQueue::freeStorage(Variant* storage, int32 places, bool inArena) {
    if (inArena)
        ObjectHeap::freeArenaBlock(storage);
    else
        ObjectHeap::free(storage, size_t(places) * sizeof(Variant));
}

bool AttributeQueue::makeRoom() {
    int32 n = tail - head;
    if (head > 0 && head >= n) {
        // At least half the storage lies before the values: move them to its front.
        std::memmove(static_cast<void*>(values), static_cast<const void*>(values + head),
                     size_t(n) * sizeof(Variant));
        head = 0;
        tail = n;
        return true;
    }
    // The room doubles; up to 32 values it is a small block of the object heap. While a reader
    // fills the queue it is cut from the document's arena, up to 512 values; a storage beyond
    // that, and one without an arena, comes from the object heap.
    int64 wanted = n < kFirstPlaces ? kFirstPlaces : int64(n) * 2;
    if (wanted > INT32_MAX / int64(sizeof(Variant)))
        return false;
    const size_t bytes = size_t(wanted) * sizeof(Variant);
    bool inArena = false;
    void* block = bytes > kSmallBlockBytes ? ObjectHeap::allocateFromArena(bytes) : nullptr;
    if (block)
        inArena = true;
    else
        block = ObjectHeap::allocate(bytes);
    auto* storage = static_cast<Variant*>(block);
    if (!storage)
        return false;
    // A Variant is its kind and its bits: it moves by its bytes, its reference with it.
    if (n > 0)
        std::memcpy(static_cast<void*>(storage), static_cast<const void*>(values + head),
                    size_t(n) * sizeof(Variant));
    freeStorage(values, capacity, storageInArena);
    values = storage;
    head = 0;
    tail = n;
    capacity = int32(wanted);
    storageInArena = inArena;
    return true;
}

bool AttributeQueue::insertValue(int32 index, const Variant& value, int32 flags) {
    if (index < 0 || index > tail - head)
        return false;
    if (tail == capacity) {
        // value may be one of this queue's: it is copied before the storage moves.
        Variant kept(value);
        if (!makeRoom())
            return false;
        return insertValue(index, kept, flags);
    }
    Variant* place = values + head + index;
    if (index < tail - head)
        std::memmove(static_cast<void*>(place + 1), static_cast<const void*>(place),
                     size_t(tail - head - index) * sizeof(Variant));
    ::new (place) Variant(value);
    tail++;
    AttributeEntry::applyFlags(*place, flags);
    return true;
}

bool AttributeQueue::takeFirst(Variant& out) {
    if (head == tail)
        return false;
    // The value moves out with its bytes, the reference the queue held with it. What out
    // held is let go last, once the queue is whole again.
    alignas(Variant) unsigned char previous[sizeof(Variant)];
    std::memcpy(previous, static_cast<const void*>(&out), sizeof(Variant));
    std::memcpy(static_cast<void*>(&out), static_cast<const void*>(values + head), sizeof(Variant));
    if (++head == tail)
        head = tail = 0;  // empty: the whole storage is free again
    std::launder(reinterpret_cast<Variant*>(previous))->~Variant();
    return true;
}

const Variant& AttributeQueue::valueAt(int32 index) const {
    static const Variant kNoValue;
    if (index < 0 || index >= tail - head)
        return kNoValue;
    return values[head + index];
}

bool AttributeQueue::setValueAt(int32 index, const Variant& value, int32 flags) {
    if (index < 0 || index >= tail - head)
        return false;
    // The old value goes only after the new one is stored: both may hold the same object.
    Variant next(value);
    AttributeEntry::applyFlags(next, flags);
    values[head + index] = next;
    return true;
}

AutoPtr<Attribute> AttributeQueue::attributeAt(int32 index) const {
    if (index < 0 || index >= tail - head)
        return nullptr;
    auto made = adopt(new Attribute);
    if (made)
        made->setValue(values[head + index], IAttributeList::kShare);
    return made;
}

Iterator* AttributeQueue::newIterator() const {
    return new QueueObjectIterator(*this, &Object::metaClass);
}

Object* AttributeQueue::at(int32 index) const {
    const Variant& value = valueAt(index);
    return value.isObject() ? nativeObjectCast(value.objectValue()) : nullptr;
}

int32 AttributeQueue::index(const Object* object) const {
    if (!object)
        return -1;
    for (int32 i = 0; i < count(); i++)
        if (at(i) == object)
            return i;
    return -1;
}

int32 AttributeQueue::indexEqual(const Object& object) const {
    for (int32 i = 0; i < count(); i++)
        if (Object* element = at(i); element && element->equals(object))
            return i;
    return -1;
}

Object* AttributeQueue::findEqual(const Object& object) const {
    return at(indexEqual(object));
}

namespace {

// How the container face stores an object: with the caller's reference while the queue owns
// its elements (as it does unless copyFrom took over a borrowing container's flag), borrowed
// otherwise.
int32 elementFlags(const AttributeQueue& queue) {
    return queue.ownsObjects() ? IAttributeList::kTakeOver : 0;
}

}  // namespace

void AttributeQueue::copyFrom(const Container& other) {
    if (&other != this)
        setOwnsObjects(other.ownsObjects());
    Container::copyFrom(other);
}

bool AttributeQueue::add(Object* object) {
    return object && addValue(Variant(queueObjectPointer(object)), elementFlags(*this));
}

bool AttributeQueue::addSorted(Object* object) {
    if (!object)
        return false;
    int32 place = 0;
    while (place < count()) {
        Object* element = at(place);
        if (element && element->compare(*object) > 0)
            break;
        place++;
    }
    return insertValue(place, Variant(queueObjectPointer(object)), elementFlags(*this));
}

bool AttributeQueue::remove(Object* object) {
    int32 found = index(object);
    if (found < 0)
        return false;
    Variant* place = values + head + found;
    if (place->isShared())
        place->setType(Variant::kObject);  // the caller takes over the queue's reference
    place->~Variant();
    std::memmove(static_cast<void*>(place), static_cast<const void*>(place + 1),
                 size_t(tail - head - found - 1) * sizeof(Variant));
    if (--tail == head)
        head = tail = 0;
    return true;
}

void AttributeQueue::removeAll() {
    clearValues();
}

bool AttributeQueue::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    if (!list)
        return true;
    // Only Attribute entries: every other member of the queue takes its elements for them.
    while (Object* entry = list->unqueueObject("items", &Attribute::metaClass)) {
        auto attribute = adopt(static_cast<Attribute*>(entry));
        // The value as the entry holds it: owned or borrowed alike.
        addValue(attribute->getValue(), 0);
    }
    return true;
}

bool AttributeQueue::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return true;
    list->setInt("count", count());
    for (int32 i = 0; i < count(); i++) {
        AutoPtr<Attribute> entry = attributeAt(i);
        if (!entry)
            return false;
        list->queueAttribute("items", Variant(queueObjectPointer(entry.detach())), IAttributeList::kTakeOver);
    }
    return true;
}

tresult AttributeQueue::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAttributeQueue)
    return ObjectArray::queryInterface(iid, object);
}

bool AttributeQueue::addValue(const Variant& value, int32 flags) {
    if (tail < capacity) {
        Variant* place = ::new (values + tail) Variant(value);
        tail++;
        AttributeEntry::applyFlags(*place, flags);
        return true;
    }
    return insertValue(tail - head, value, flags);
}

//------------------------------------------------------------------------------------------
// QueueObjectIterator
//------------------------------------------------------------------------------------------

Object* QueueObjectIterator::objectAt(int32 index) const {
    const Variant& value = queue->valueAt(index);
    if (!value.isObject())
        return nullptr;
    Object* object = nativeObjectCast(value.objectValue());
    return object && object->canCast(type) ? object : nullptr;
}

Object* QueueObjectIterator::next() {
    if (done())
        return nullptr;
    return objectAt(position++);
}

Object* QueueObjectIterator::previous() {
    if (done())
        return nullptr;
    return objectAt(position--);
}

//------------------------------------------------------------------------------------------
// Queue members of Attributes
//------------------------------------------------------------------------------------------

bool Attributes::queueAttribute(const CString& name, const Variant& value, int32 flags) {
    AttributeQueue* queue = makeQueue(*this, name);
    return queue && queue->addValue(value, flags);
}

bool Attributes::unqueueAttribute(const CString& name, Variant& out) {
    AttributeQueue* queue = queueOf(*this, name);
    if (!queue || !queue->takeFirst(out))
        return false;
    if (out.isObject()) {
        // The caller always receives a reference: the queue's own, or a new one when the
        // queue only borrowed the object; out itself holds none.
        if (out.isShared())
            out.setType(Variant::kObject);
        else if (IUnknown* object = out.objectValue())
            object->retain();
    }
    return true;
}

bool Attributes::queueObject(const CString& name, Object* object, int32 flags) {
    return queueAttribute(name, Variant(queueObjectPointer(object)), flags);
}

bool Attributes::queueObjects(const CString& name, const Container& objects, int32 flags) {
    AttributeQueue* queue = makeQueue(*this, name);
    if (!queue)
        return false;
    if (auto iterator = adopt(objects.newIterator())) {
        while (!iterator->done())
            queue->addValue(Variant(queueObjectPointer(iterator->next())), flags);
    }
    return true;
}

bool Attributes::queueObjectStates(const CString& name, const Container& objects, Archive* archive) {
    ObjectArray states;
    states.setOwnsObjects(true);
    if (auto iterator = adopt(objects.newIterator())) {
        while (!iterator->done()) {
            Object* object = iterator->next();
            auto state = adopt(new Attributes);
            if (!state)
                return false;
            Storage storage(state.get(), archive);
            if (!object || !object->save(storage))
                return false;
            states.add(state.detach());
        }
    }
    return queueObjects(name, states, kShare);
}

Object* Attributes::unqueueObject(const CString& name, const MetaClass* type) {
    Variant value;
    while (unqueueAttribute(name, value)) {
        if (!value.isObject())
            return nullptr;  // taken and lost
        auto unknown = adopt(value.objectValue());  // the reference handed over by the queue
        Object* object = nativeObjectCast(unknown.get());
        if (!object)
            return nullptr;
        if (object->canCast(type))
            return nativeObjectCast(unknown.detach());
    }
    return nullptr;
}

Iterator* Attributes::newQueueIterator(const CString& name, const MetaClass* type) const {
    AttributeQueue* queue = queueOf(*this, name);
    return queue ? new QueueObjectIterator(*queue, type) : nullptr;
}

//------------------------------------------------------------------------------------------
// PersistentAttributes
//------------------------------------------------------------------------------------------

DEFINE_CLASS(PersistentAttributes, Attributes)

const UID PersistentAttributes::kClassID{0x9B8AA2E3, 0x36FD, 0x4FCB, 0xB1, 0xDF, 0xDE,
                                         0x71,       0xE1,   0xA5,   0x46, 0xB3};

namespace {

const bool persistentRecordSet = [] {
    PersistentAttributes::metaClass.namespaceName = "System";
    PersistentAttributes::metaClass.classID = PersistentAttributes::kClassID;
    return true;
}();

}  // namespace

PersistentAttributes::PersistentAttributes(const Attributes& other) {
    copyFrom(other);
}

PersistentAttributes::PersistentAttributes(const PersistentAttributes& other) : Attributes() {
    copyFrom(other);
}

bool PersistentAttributes::save(const Storage& storage) const {
    Attributes* target = storage.getAttributes();
    if (!target || target == this)
        return true;
    // Entries live in the list's own blocks: the queue gets an Attribute object of its own
    // for each, with the same name and the value shared.
    for (AttributeEntry* entry : entries) {
        auto copy = adopt(new Attribute(entry->getName()));
        if (!copy)
            continue;
        copy->setValue(entry->getValue(), kShare);
        target->queueAttribute(CString(), Variant(queueObjectPointer(copy.get())), kShare);
    }
    return true;
}

bool PersistentAttributes::load(const Storage& storage) {
    Attributes* source = storage.getAttributes();
    if (source == this)
        return true;
    removeAll();
    if (!source)
        return true;
    while (Object* object = source->unqueueObject(CString(), &Attribute::metaClass)) {
        auto entry = adopt(static_cast<Attribute*>(object));
        setAttribute(entry->getName(), entry->getValue(), kShare);
    }
    return true;
}

void PersistentAttributes::makeValidName(MutableCString&) const {}

}  // namespace Quorix
