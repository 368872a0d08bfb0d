// An ordered sequence in one ring of slots, for the signal handler's queue: taking from the
// front moves no element, and entries need no allocation of their own (the ring doubles when
// full and never shrinks until cleared).
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace Quorix::System {

template <class T>
class EntryRing {
public:
    size_t size() const { return count; }
    bool empty() const { return count == 0; }

    // The element at position index (0 is the front).
    T& operator[](size_t index) { return slots[(head + index) & mask]; }
    const T& operator[](size_t index) const { return slots[(head + index) & mask]; }
    T& front() { return (*this)[0]; }

    // Puts value at position index (0 .. size()); the elements from there on move back by one.
    void insert(size_t index, T value) {
        if (count == slots.size())
            grow();
        for (size_t i = count; i > index; i--)
            (*this)[i] = std::move((*this)[i - 1]);
        (*this)[index] = std::move(value);
        count++;
    }

    // Removes the element at position index; the later ones move up by one.
    void erase(size_t index) {
        if (index == 0) {
            front() = T();
            head = (head + 1) & mask;
            count--;
            return;
        }
        for (size_t i = index; i + 1 < count; i++)
            (*this)[i] = std::move((*this)[i + 1]);
        (*this)[count - 1] = T();
        count--;
    }

    // Removes every element of the predicate, keeping the order of the others.
    template <class Predicate>
    void removeIf(Predicate predicate) {
        size_t kept = 0;
        for (size_t i = 0; i < count; i++) {
            if (predicate((*this)[i]))
                continue;
            if (kept != i)
                (*this)[kept] = std::move((*this)[i]);
            kept++;
        }
        for (size_t i = kept; i < count; i++)
            (*this)[i] = T();
        count = kept;
    }

    void clear() {
        slots.clear();
        head = count = mask = 0;
    }

private:
    std::vector<T> slots;  // a power of two of them, or none
    size_t head = 0;
    size_t count = 0;
    size_t mask = 0;

    void grow() {
        std::vector<T> larger(slots.empty() ? 16 : slots.size() * 2);
        for (size_t i = 0; i < count; i++)
            larger[i] = std::move((*this)[i]);
        slots = std::move(larger);
        head = 0;
        mask = slots.size() - 1;
    }
};

}  // namespace Quorix::System
