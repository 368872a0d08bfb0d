// AutoPtrVector: a Vector of counted interface pointers that holds one reference per
// element. Copies of the vector and of its elements add references; growing the storage
// copies the kept elements (adding a reference) before the old storage is destroyed
// (releasing its references), and elements beyond a smaller capacity are released.
//
//     AutoPtrVector<IParameter> params;
//     params.add(parameter);          // the vector adds its own reference
//     IParameter* first = params.at(0);
#pragma once

#include "quorix/autoptr.h"
#include "quorix/containers.h"

namespace Quorix {

template <class T>
class AutoPtrVector : public Vector<AutoPtr<T>> {
public:
    using Base = Vector<AutoPtr<T>>;

    explicit AutoPtrVector(int32 growthStep = 5) : Base(growthStep) {}

    // Appends with a reference of the vector's own; false when the storage cannot grow.
    bool add(T* object) { return Base::add(AutoPtr<T>::share(object)); }
    bool insertAt(int32 index, T* object) { return Base::insertAt(index, AutoPtr<T>::share(object)); }
    // Releases the vector's reference of the element.
    bool removeAt(int32 index) { return Base::removeAt(index); }
    int32 index(T* object) const {
        for (int32 i = 0; i < Base::count(); i++)
            if (Base::at(i).get() == object)
                return i;
        return -1;
    }

    T* at(int32 index) const { return Base::at(index).get(); }
    T* operator[](int32 index) const { return Base::at(index).get(); }
};

}  // namespace Quorix
