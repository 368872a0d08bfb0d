// Attribute queues, the queue members of Attributes, the queue's object iterator and
// PersistentAttributes.
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"
#include "quorix/autoptr.h"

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

}  // namespace

AttributeQueue::AttributeQueue() {
    setOwnsObjects(true);
}

AttributeQueue::AttributeQueue(const AttributeQueue& other) : ObjectArray(other), IAttributeQueue() {}

AttributeQueue::~AttributeQueue() = default;

Attribute* AttributeQueue::takeFirst() {
    if (items.isEmpty())
        return nullptr;
    auto* entry = static_cast<Attribute*>(items[0]);
    items.removeFirst();  // the entries behind it stay where they are
    return entry;
}

const Variant& AttributeQueue::valueAt(int32 index) const {
    static const Variant kNoValue;
    Object* element = at(index);
    if (!element || !element->canCast(&Attribute::metaClass))
        return kNoValue;
    return static_cast<Attribute*>(element)->getValue();
}

bool AttributeQueue::setValueAt(int32 index, const Variant& value, int32 flags) {
    Object* element = at(index);
    if (!element || !element->canCast(&Attribute::metaClass))
        return false;
    static_cast<Attribute*>(element)->setValue(value, flags);
    return true;
}

AutoPtr<Attribute> AttributeQueue::attributeAt(int32 index) const {
    Object* element = at(index);
    if (!element || !element->canCast(&Attribute::metaClass))
        return nullptr;
    auto made = adopt(new Attribute);
    if (made)
        made->setValue(static_cast<Attribute*>(element)->getValue(), IAttributeList::kShare);
    return made;
}

bool AttributeQueue::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    if (!list)
        return true;
    // Only Attribute entries: every other member of the queue takes its elements for them.
    while (Object* entry = list->unqueueObject("items", &Attribute::metaClass))
        if (!add(entry))
            entry->release();
    return true;
}

tresult AttributeQueue::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAttributeQueue)
    return ObjectArray::queryInterface(iid, object);
}

bool AttributeQueue::addValue(const Variant& value, int32 flags) {
    auto* entry = new Attribute;
    if (!entry)
        return false;
    // The storage grows with the queue (by the growth step alone, filling a long queue would
    // copy it over and over); a failure here leaves the growing to add.
    int32 count = items.count();
    if (count >= items.getCapacity())
        items.resize(count + count / 2 + 1);
    if (!add(entry)) {
        entry->release();
        return false;
    }
    entry->setFirstValue(value, flags);
    return true;
}

//------------------------------------------------------------------------------------------
// QueueObjectIterator
//------------------------------------------------------------------------------------------

Object* QueueObjectIterator::convert(Object* element) const {
    auto* entry = dynamic_cast<Attribute*>(element);
    if (!entry || !entry->getValue().isObject())
        return nullptr;
    Object* object = nativeObjectCast(entry->getValue().objectValue());
    return object && object->canCast(type) ? object : nullptr;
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
    auto entry = adopt(queue ? queue->takeFirst() : nullptr);
    if (!entry)
        return false;
    const Variant& value = entry->getValue();
    if (value.isObject()) {
        // The caller always receives a reference: the queue's own, or a new one when the
        // queue only borrowed the object.
        if (value.isShared())
            entry->releaseOwnership();
        else if (IUnknown* object = value.objectValue())
            object->retain();
    }
    out = entry->getValue();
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
    auto iterator = adopt(queue ? queue->newIterator() : nullptr);
    if (!iterator || type == &Attribute::metaClass)
        return iterator.detach();
    return new QueueObjectIterator(std::move(iterator), type);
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
