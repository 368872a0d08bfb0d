// Counted pointers held by the parameter code.
#pragma once

namespace Quorix {

// The slot takes object with a reference of its own and lets go of what it held (null allowed
// on both sides; the same object stays held).
template <class T>
inline void hold(T*& slot, T* object) {
    if (object)
        object->retain();
    if (slot)
        slot->release();
    slot = object;
}

}  // namespace Quorix
