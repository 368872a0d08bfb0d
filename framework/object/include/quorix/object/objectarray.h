// ObjectArray: the array-backed container ("ObjectArray"). Its elements sit in a Vector of
// object pointers whose capacity grows by the array's growth step (10 by default).
//
//     for (Object* object : array)   // visits every place, null elements included
//         ...
#pragma once

#include "quorix/object/container.h"
#include "quorix/containers.h"

namespace Quorix {

class ObjectArray : public Container {
public:
    DECLARE_CLASS(ObjectArray, Container)

    // Compares an element with the object to insert (greater than 0: insert before it).
    using CompareFunction = int32 (*)(const Object& element, const Object& object);

    explicit ObjectArray(int32 growthStep = 10);  // empty, not owning
    // Empty with growth step 5, then copyFrom(other).
    ObjectArray(const ObjectArray& other);
    ObjectArray& operator=(const ObjectArray&) = delete;
    ~ObjectArray() override;  // releases the elements when owning

    const Vector<Object*>& getObjects() const { return items; }
    int32 getCapacity() const { return items.getCapacity(); }
    int32 getGrowthStep() const { return items.getGrowthStep(); }

    // Container
    Iterator* newIterator() const override;  // an ObjectArrayIterator at position 0
    bool isEmpty() const override { return items.isEmpty(); }
    int32 count() const override { return items.count(); }
    Object* at(int32 index) const override;
    int32 index(const Object* object) const override;
    int32 indexEqual(const Object& object) const override;
    // False, with nothing stored, when the storage cannot grow.
    bool add(Object* object) override;
    bool remove(Object* object) override;
    void removeAll() override;  // releases the elements when owning and frees the storage
    Object* findEqual(const Object& object) const override;
    bool addSorted(Object* object) override;  // stable; false for null

    // index from 0 to count (count appends); the elements from index on move up by one.
    bool insertAt(int32 index, Object* object);
    // addSorted with the caller's comparison in place of compare.
    bool addSorted(Object* object, CompareFunction compare);

    // Orders the elements by compare (qsort with compareObjects: equal elements may swap).
    void sort();
    // qsort comparison over element pointers: a.compare(b); null elements come first.
    static int compareObjects(const void* a, const void* b);

    // Position of a loop over the array's places: equal when both stand outside their
    // arrays or both on the same place.
    class Position {
    public:
        Position(const Vector<Object*>* items, int32 position) : items(items), position(position) {}
        Object* operator*() const { return isInside() ? items->at(position) : nullptr; }
        Position& operator++() {
            position++;
            return *this;
        }
        bool operator==(const Position& other) const;
        bool isInside() const { return position >= 0 && position < items->count(); }

    private:
        const Vector<Object*>* items;
        int32 position;
    };

    Position begin() const { return Position(&items, 0); }
    Position end() const;  // stands on an empty array shared by the process

protected:
    Vector<Object*> items;
};

// Loop range over an array given by reference.
class ObjectArrayRange {
public:
    explicit ObjectArrayRange(const ObjectArray& array) : array(array) {}
    ObjectArray::Position begin() const { return array.begin(); }
    ObjectArray::Position end() const { return array.end(); }

private:
    const ObjectArray& array;
};

}  // namespace Quorix
