// AutoPtr: the one counted pointer for every reference a class or a function owns.
//
//     auto writer = adopt(CreateTextWriter(id));   // takes over the reference it is given
//     AutoPtr<IString> name = share(text);          // adds a reference of its own
//     member = std::move(writer);                   // moves without touching the count
//     IFoo* raw = member.detach();                  // hands the reference to the caller
//     factory->create(member.receive());            // an out parameter that returns a reference
//
// A raw pointer never turns into an AutoPtr by itself: the two ways in, adopt and share, say
// which reference the pointer stands for. Works with any type that has retain() and release().
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Quorix {

template <class T>
class AutoPtr {
public:
    AutoPtr() = default;
    AutoPtr(std::nullptr_t) {}  // NOLINT: null converts implicitly
    AutoPtr(const AutoPtr& other) : object(other.object) {
        if (object)
            object->retain();
    }
    AutoPtr(AutoPtr&& other) noexcept : object(other.object) { other.object = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    AutoPtr(const AutoPtr<U>& other) : object(other.get()) {  // NOLINT: upcast
        if (object)
            object->retain();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    AutoPtr(AutoPtr<U>&& other) noexcept : object(other.detach()) {}  // NOLINT: upcast
    ~AutoPtr() {
        if (object)
            object->release();
    }

    AutoPtr& operator=(const AutoPtr& other) {
        AutoPtr(other).swap(*this);
        return *this;
    }
    AutoPtr& operator=(AutoPtr&& other) noexcept {
        AutoPtr(std::move(other)).swap(*this);
        return *this;
    }
    AutoPtr& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Takes over the reference that pointer stands for (null allowed).
    static AutoPtr adopt(T* pointer) {
        AutoPtr result;
        result.object = pointer;
        return result;
    }
    // Adds a reference to pointer (null allowed).
    static AutoPtr share(T* pointer) {
        if (pointer)
            pointer->retain();
        return adopt(pointer);
    }

    // Releases the reference held, if any.
    void reset() {
        T* previous = object;
        object = nullptr;
        if (previous)
            previous->release();
    }
    // Gives up the reference without releasing it: the caller now owns it.
    [[nodiscard]] T* detach() {
        T* result = object;
        object = nullptr;
        return result;
    }
    // Releases what is held and hands out the slot for a call that stores a new reference.
    T** receive() {
        reset();
        return &object;
    }
    void swap(AutoPtr& other) noexcept { std::swap(object, other.object); }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    operator T*() const { return object; }  // NOLINT: reads like the raw pointer it holds

private:
    T* object = nullptr;
};

// Takes over the reference pointer stands for.
template <class T>
AutoPtr<T> adopt(T* pointer) {
    return AutoPtr<T>::adopt(pointer);
}

// Adds a reference of the result's own.
template <class T>
AutoPtr<T> share(T* pointer) {
    return AutoPtr<T>::share(pointer);
}

}  // namespace Quorix
