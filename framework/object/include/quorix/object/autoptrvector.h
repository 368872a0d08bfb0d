// AutoPtrVector: a Vector of counted interface pointers that holds one reference per
// element. Copies of the vector and of its elements add references; growing the storage
// copies the kept elements (adding a reference) before the old storage is destroyed
// (releasing its references), and elements beyond a smaller capacity are released.
//
//     AutoPtrVector<IParameter> params;
//     params.add(parameter);          // the vector adds its own reference
//     IParameter* first = params.at(0);
#pragma once

#include "quorix/containers.h"

namespace Quorix {

// One counted reference to an interface; null is allowed.
template <class T>
class AutoPtr {
public:
    AutoPtr() = default;
    // Shares object: adds a reference.
    AutoPtr(T* object) : object(object) {  // NOLINT: implicit by design
        if (object)
            object->retain();
    }
    AutoPtr(const AutoPtr& other) : AutoPtr(other.object) {}
    AutoPtr& operator=(const AutoPtr& other) {
        T* previous = object;
        object = other.object;
        if (object)
            object->retain();
        if (previous)
            previous->release();
        return *this;
    }
    ~AutoPtr() {
        if (object)
            object->release();
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    operator T*() const { return object; }  // NOLINT: implicit by design
    bool operator==(const AutoPtr& other) const { return object == other.object; }

private:
    T* object = nullptr;
};

template <class T>
class AutoPtrVector : public Vector<AutoPtr<T>> {
public:
    using Base = Vector<AutoPtr<T>>;

    explicit AutoPtrVector(int32 growthStep = 5) : Base(growthStep) {}

    // Appends with a reference of the vector's own; false when the storage cannot grow.
    bool add(T* object) { return Base::add(AutoPtr<T>(object)); }
    bool insertAt(int32 index, T* object) { return Base::insertAt(index, AutoPtr<T>(object)); }
    // Releases the vector's reference of the element.
    bool removeAt(int32 index) { return Base::removeAt(index); }
    int32 index(T* object) const { return Base::index(AutoPtr<T>(object)); }

    T* at(int32 index) const { return Base::at(index).get(); }
    T* operator[](int32 index) const { return Base::at(index).get(); }
};

}  // namespace Quorix
