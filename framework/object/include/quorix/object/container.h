// Container: the abstract base of the framework's object collections (ObjectArray,
// ObjectList, ObjectStack, LinkableList).
//
// Ownership: a container that owns its objects (kOwnsObjects) holds one reference per
// element; add and addSorted then take over the caller's reference, removeAll and the
// destructor release the elements. remove never releases: the caller receives the
// container's reference when it owned one. No operation adds a reference to an element it
// returns.
//
// Script face: property "count"; methods "at"(index), "findEqual"(object_or_string) and
// "newIterator" (an iterator that keeps the container alive).
//
// Persistence: save writes "count" and queues every element under "items" (borrowed); load
// takes the objects queued under "items" and appends them, and the container owns its
// elements from then on (those it held before included).
#pragma once

#include "quorix/object/object.h"

namespace Quorix {

class Iterator;

// A collection that hands out iterators.
struct IContainer : IUnknown {
    QUORIX_DECLARE_IID(0x703469C0, 0x5C71, 0x4488, 0x9C, 0x9F, 0x93, 0xDB, 0x43, 0x5E, 0x72, 0xE8)

    // A new iterator over the elements (its IIterator, one reference for the caller).
    virtual IIterator* createIterator() = 0;

protected:
    ~IContainer() = default;
};

// A collection that others may add to.
struct IMutableContainer : IUnknown {
    QUORIX_DECLARE_IID(0x6F0D3B9E, 0x21C4, 0x4B7A, 0x9E, 0x52, 0x8A, 0x1D, 0x47, 0xC3, 0x05, 0xB6)

    // Appends the object (flags are reserved, 0). A container that owns its elements keeps a
    // reference of its own; the caller keeps its reference either way. False for an object of
    // no class of this program, or when the container cannot grow.
    virtual bool addObject(IUnknown* object, int32 flags) = 0;

protected:
    ~IMutableContainer() = default;
};

class Container : public Object, public IContainer, public IMutableContainer {
public:
    DECLARE_CLASS_ABSTRACT(Container, Object)  // "Container", static record, not registered

    enum Flags : uint32 {
        kOwnsObjects = 1 << 0  // one reference held per element
    };

    Container() = default;
    // A copy starts empty and not owning; copyFrom fills it.
    Container(const Container& other) : Object(other) {}

    bool ownsObjects() const { return (flags & kOwnsObjects) != 0; }
    void setOwnsObjects(bool state) {
        if (state)
            flags |= kOwnsObjects;
        else
            flags &= ~uint32(kOwnsObjects);
    }

    // Container operations, in table order.
    virtual Iterator* newIterator() const = 0;  // one reference; null when none can be made
    virtual bool isEmpty() const = 0;
    virtual int32 count() const = 0;
    virtual Object* at(int32 index) const = 0;                 // null outside the elements
    virtual int32 index(const Object* object) const = 0;       // identity; -1 when absent
    virtual int32 indexEqual(const Object& object) const = 0;  // equals; -1 when none
    virtual bool add(Object* object) = 0;
    virtual bool remove(Object* object) = 0;  // identity; no release
    virtual void removeAll() = 0;
    virtual Object* findEqual(const Object& object) const = 0;
    // Before the first element whose compare(object) is greater than 0, else at the end.
    virtual bool addSorted(Object* object) = 0;

    // Adds the elements of other in order and takes over other's owner flag. From an owning
    // container the elements are cloned (null clones skipped); a container that does not
    // own its elements shares them, so that no clone is left without an owner.
    void copyFrom(const Container& other);

    IContainer* asContainer() { return this; }

    // Object
    using Object::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IUnknown: IContainer and IMutableContainer first, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IContainer
    IIterator* createIterator() override;

    // IMutableContainer
    bool addObject(IUnknown* object, int32 flags) override;

    // IObject
    bool getProperty(Variant& value, const CString& name) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

protected:
    uint32 flags = 0;
};

}  // namespace Quorix
