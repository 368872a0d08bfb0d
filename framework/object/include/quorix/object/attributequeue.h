// Attribute queues: several values under one name of a list, appended at the end and taken
// from the front (Attributes::queueAttribute / unqueueAttribute); the iterator over the
// objects of a queue; and PersistentAttributes, a list that saves itself as the anonymous
// queue of its own entries.
//
// A queue holds its values as they are (an array of Variant, no object per value), each
// stored by the ownership flags of a list entry. Taking an object hands the caller one
// reference: the queue's own when it owned the object, a new one when it only borrowed it.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/object/attributes.h"
#include "quorix/object/iterator.h"

namespace Quorix {

struct IAttributeQueue : IUnknown {
    QUORIX_DECLARE_IID(0x567820B2, 0xB8BC, 0x4A0C, 0xB5, 0x5D, 0x44, 0xE4, 0xC5, 0xBE, 0x50, 0x34)

    // Appends the value, stored by the ownership flags. True.
    virtual bool addValue(const Variant& value, int32 flags) = 0;

protected:
    ~IAttributeQueue() = default;
};

// A queue of values ("AttributeQueue", class id {A0303ADD-0E4F-4557-8CA4-AE3ECC42C493}).
// The values sit in one array from the oldest to the newest; taking the oldest moves none of
// the others. As a container it shows the object of each value (null for a value that is no
// object of this program): at, newIterator, index and findEqual read them, add queues an
// object that the queue takes over (borrows, once copyFrom took over the flag of a container
// that does not own its elements). Its saved form is that of a container of Attribute
// entries: "count" and the queue "items" of one Attribute with the empty name per value.
class AttributeQueue : public ObjectArray, public IAttributeQueue {
public:
    DECLARE_CLASS(AttributeQueue, ObjectArray)
    static const UID kClassID;

    AttributeQueue();
    // A deep copy of the values left: an object the other queue owns is cloned (shared when
    // it is no object of this program), a borrowed one stays borrowed, strings are shared.
    AttributeQueue(const AttributeQueue& other);
    AttributeQueue& operator=(const AttributeQueue&) = delete;
    ~AttributeQueue() override;

    // Takes the oldest value out in constant time; false, with out untouched, when the queue
    // is empty. out receives the value with the queue's reference of it, if it held one.
    bool takeFirst(Variant& out);
    // The value queued at index (0 the oldest), read in place: the empty value out of range.
    // Valid while the queue holds that value.
    const Variant& valueAt(int32 index) const;
    // Replaces the value queued at index, stored by the ownership flags; false, with nothing
    // changed, out of range.
    bool setValueAt(int32 index, const Variant& value, int32 flags);
    // A new Attribute with the empty name and the value queued at index shared (an object or
    // string stays alive with it), for a caller that keeps the value apart from the queue;
    // changing it leaves the queue as it is. Null out of range or when memory runs out.
    AutoPtr<Attribute> attributeAt(int32 index) const;

    // Container: the objects of the values.
    Iterator* newIterator() const override;  // reads the queue on every step
    bool isEmpty() const override { return head == tail; }
    int32 count() const override { return tail - head; }
    Object* at(int32 index) const override;
    int32 index(const Object* object) const override;
    int32 indexEqual(const Object& object) const override;
    // Queues the object, taking over the caller's reference (while the queue owns its
    // elements); false for null.
    bool add(Object* object) override;
    // Takes the first value holding the object out; a reference the queue held goes to the
    // caller (nothing is released).
    bool remove(Object* object) override;
    void removeAll() override;
    Object* findEqual(const Object& object) const override;
    // Before the first value whose object's compare(object) is greater than 0, else at the
    // end; stored as add stores it. False for null.
    bool addSorted(Object* object) override;

    // Container::copyFrom with the other container's owner flag taken first, so that the
    // objects of a container that only borrows them are borrowed here too.
    void copyFrom(const Container& other);

    // The array's own storage and ordering are not the queue's.
    const Vector<Object*>& getObjects() const = delete;
    bool insertAt(int32 index, Object* object) = delete;
    bool addSorted(Object* object, CompareFunction compare) = delete;
    void sort() = delete;
    Position begin() const = delete;
    Position end() const = delete;

    // Appends the values of the Attribute entries queued under "items" (the saved form) in
    // their order, taking them out of that queue; objects of other classes there are
    // dropped, and a value that is no object ends the entries.
    bool load(const Storage& storage) override;
    // "count", and under "items" one new Attribute with the empty name per value (shared).
    bool save(const Storage& storage) const override;
    using Object::save;

    // IUnknown: IAttributeQueue, then IContainer and the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(ObjectArray)

    // IAttributeQueue
    bool addValue(const Variant& value, int32 flags) override;

    IAttributeQueue* asAttributeQueue() { return this; }

private:
    // Places [head, tail) of the storage hold values; the others are raw memory.
    Variant* values = nullptr;
    int32 head = 0;
    int32 tail = 0;
    int32 capacity = 0;
    bool storageInArena = false;  // a storage above the small blocks cut from a reader's arena

    // A free place at the end (the values moved to the front or into a larger storage);
    // false when memory runs out.
    bool makeRoom();
    // A new value at index (0..count) from value by the flags; false when memory runs out.
    bool insertValue(int32 index, const Variant& value, int32 flags);
    void clearValues();
    void freeStorage(Variant* storage, int32 places, bool inArena);
};

// Yields, for each value of a queue, its object when that is an object of this program of
// the given class, and null in every other case (such places are not skipped). It reads the
// queue on every step and holds a reference to it, so that an object it yielded lives as long
// as the queue holds its value, even when the list that held the queue let go of it.
class QueueObjectIterator : public Iterator {
public:
    QueueObjectIterator(const AttributeQueue& queue, const MetaClass* type)
        : queue(share(const_cast<AttributeQueue*>(&queue))), type(type) {}

    void first() override { position = 0; }
    void last() override { position = queue->count() - 1; }
    Object* next() override;
    Object* previous() override;
    bool done() override { return position < 0 || position >= queue->count(); }

private:
    AutoPtr<AttributeQueue> queue;
    const MetaClass* type;
    int32 position = 0;

    Object* objectAt(int32 index) const;
};

// A list that saves itself as one anonymous queue of its Attribute entries and keeps names as
// they are ("PersistentAttributes", class id {9B8AA2E3-36FD-4FCB-B1DF-DE71E1A546B3}).
class PersistentAttributes : public Attributes {
public:
    DECLARE_CLASS(PersistentAttributes, Attributes)
    static const UID kClassID;

    PersistentAttributes() = default;
    // A deep copy of the list.
    explicit PersistentAttributes(const Attributes& other);
    PersistentAttributes(const PersistentAttributes& other);

    using Object::save;
    // Takes the Attribute objects queued under the empty name (the queue is consumed).
    bool load(const Storage& storage) override;
    // Queues a copy of each entry (its name, its value shared) under the empty name of the
    // storage's list.
    bool save(const Storage& storage) const override;
    void makeValidName(MutableCString& name) const override;
};

}  // namespace Quorix
