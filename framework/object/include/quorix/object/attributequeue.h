// Attribute queues: several values under one name of a list, appended at the end and taken
// from the front (Attributes::queueAttribute / unqueueAttribute); the iterator over the
// objects of a queue; and PersistentAttributes, a list that saves itself as the anonymous
// queue of its own entries.
//
// Each queued value is held by an Attribute with the empty name, so it follows the same
// ownership flags as a list entry. Taking an object hands the caller one reference: the
// queue's own when it owned the object, a new one when it only borrowed it.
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

// An ObjectArray of Attribute entries with the empty name ("AttributeQueue", class id
// {A0303ADD-0E4F-4557-8CA4-AE3ECC42C493}); owns its entries.
class AttributeQueue : public ObjectArray, public IAttributeQueue {
public:
    DECLARE_CLASS(AttributeQueue, ObjectArray)
    static const UID kClassID;

    AttributeQueue();
    // A deep copy: each entry cloned.
    AttributeQueue(const AttributeQueue& other);
    AttributeQueue& operator=(const AttributeQueue&) = delete;
    ~AttributeQueue() override;

    // Takes the oldest entry out of the queue (the caller receives the queue's reference of
    // the entry) in constant time; null when the queue is empty.
    Attribute* takeFirst();
    // The value queued at index (0 the oldest), read in place: the empty value out of range
    // and for an element that is no Attribute. Valid while the queue holds that element.
    const Variant& valueAt(int32 index) const;
    // Replaces the value queued at index, stored by the ownership flags; false, with nothing
    // changed, out of range or for an element that is no Attribute.
    bool setValueAt(int32 index, const Variant& value, int32 flags);
    // A new Attribute with the empty name and the value queued at index shared (an object or
    // string stays alive with it), for a caller that keeps the value apart from the queue;
    // changing it leaves the queue as it is. Null out of range, for an element that is no
    // Attribute, or when memory runs out.
    AutoPtr<Attribute> attributeAt(int32 index) const;

    // Appends the Attribute entries queued under "items" (the container's saved form) in
    // their order, taking them out of that queue; objects of other classes there are
    // dropped, and a value that is no object ends the entries.
    bool load(const Storage& storage) override;

    // IUnknown: IAttributeQueue, then IContainer and the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(ObjectArray)

    // IAttributeQueue
    bool addValue(const Variant& value, int32 flags) override;

    IAttributeQueue* asAttributeQueue() { return this; }
};

// Yields, for each Attribute of the wrapped iterator, the object of its value when that is
// an object of this program of the given class, and null in every other case (such places
// are not skipped).
class QueueObjectIterator : public ForwardingIterator {
public:
    QueueObjectIterator(AutoPtr<Iterator> inner, const MetaClass* type)
        : ForwardingIterator(std::move(inner)), type(type) {}

    Object* next() override { return convert(ForwardingIterator::next()); }
    Object* previous() override { return convert(ForwardingIterator::previous()); }

private:
    const MetaClass* type;

    Object* convert(Object* element) const;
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
