// AutoPtr: the one counted pointer for every reference a class or a function owns.
//
//     auto writer = adopt(CreateTextWriter(id));   // takes over the reference it is given
//     AutoPtr<IString> name = share(text);          // adds a reference of its own
//     member = std::move(writer);                   // moves without touching the count
//     IFoo* raw = member.detach();                  // hands the reference to the caller
//     factory->create(member.receive());            // an out parameter that returns a reference
//     use(member.get());                            // lends the pointer for the call
//
// A raw pointer never turns into an AutoPtr by itself: the two ways in, adopt and share, say
// which reference the pointer stands for. Nor does an AutoPtr turn into a raw pointer by
// itself: get() says that the pointer is only lent. Works with any type that has retain()
// and release().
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
    // Never implicit: a raw pointer taken from an AutoPtr is a borrow and says so (get()).
    explicit operator T*() const { return object; }
    explicit operator bool() const { return object != nullptr; }

private:
    T* object = nullptr;
};

// Comparisons by identity with another AutoPtr, a raw pointer and null (!= follows from ==).
template <class T, class U>
bool operator==(const AutoPtr<T>& left, const AutoPtr<U>& right) {
    return left.get() == right.get();
}
template <class T, class U>
bool operator==(const AutoPtr<T>& left, U* right) {
    return left.get() == right;
}
template <class T>
bool operator==(const AutoPtr<T>& left, std::nullptr_t) {
    return left.get() == nullptr;
}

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

// Borrowed: a pointer that is used, never kept as a reference of its own. Whoever holds the
// object (its owner, a parent, the caller) answers for it while the borrow is in use.
//
//     if (auto subject = queryBorrowed<ISubject>(palette.get()))  // no reference to give back
//         subject->addObserver(observer);
//     Borrowed<IFoo> lent = member;                                 // lends what member holds
//
// It neither retains nor releases, and nothing turns it into an AutoPtr by itself: keeping the
// object takes share(borrowed.get()). A temporary AutoPtr cannot be lent, since its reference
// ends with the expression.
template <class T>
class Borrowed {
public:
    Borrowed() = default;
    Borrowed(std::nullptr_t) {}  // NOLINT: null converts implicitly
    explicit Borrowed(T* pointer) : object(pointer) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Borrowed(const Borrowed<U>& other) : object(other.get()) {}  // NOLINT: upcast
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Borrowed(const AutoPtr<U>& owner) : object(owner.get()) {}  // NOLINT: lends the owner's object
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Borrowed(AutoPtr<U>&& owner) = delete;

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

private:
    T* object = nullptr;
};

template <class T, class U>
bool operator==(const Borrowed<T>& left, const Borrowed<U>& right) {
    return left.get() == right.get();
}
template <class T, class U>
bool operator==(const Borrowed<T>& left, U* right) {
    return left.get() == right;
}
template <class T>
bool operator==(const Borrowed<T>& left, std::nullptr_t) {
    return left.get() == nullptr;
}

}  // namespace Quorix
