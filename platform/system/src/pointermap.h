// A map keyed by addresses, for the signal handler's hot paths: open addressing with linear
// probing in a power-of-two table, no allocation per entry and no division per look-up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Quorix::System {

template <class Value>
class PointerMap {
public:
    size_t size() const { return count; }

    Value* find(const void* key) {
        if (count == 0 || !key)
            return nullptr;
        for (size_t i = home(key);; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.key == key)
                return &slot.value;
            if (!slot.key)
                return nullptr;
        }
    }

    // The value of key; a new key starts with a value-initialised Value. added tells which.
    // The key must not be null.
    Value& insert(const void* key, bool& added) {
        if ((count + 1) * 2 > slots.size())
            grow();
        for (size_t i = home(key);; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (slot.key == key) {
                added = false;
                return slot.value;
            }
            if (!slot.key) {
                slot.key = key;
                count++;
                added = true;
                return slot.value;
            }
        }
    }

    bool erase(const void* key) {
        if (count == 0 || !key)
            return false;
        size_t i = home(key);
        while (slots[i].key != key) {
            if (!slots[i].key)
                return false;
            i = (i + 1) & mask;
        }
        // Backward shift: later members of the probe run move up, so that no look-up stops
        // early at the hole.
        for (size_t j = (i + 1) & mask; slots[j].key; j = (j + 1) & mask) {
            size_t wanted = home(slots[j].key);
            bool stays = i <= j ? (wanted > i && wanted <= j) : (wanted > i || wanted <= j);
            if (stays)
                continue;
            slots[i] = std::move(slots[j]);
            i = j;
        }
        slots[i] = Slot();
        count--;
        return true;
    }

    void clear() {
        slots.clear();
        mask = 0;
        count = 0;
    }

    // Forgets every key; a small table is kept for the keys to come.
    void reset() {
        if (slots.size() > kKeptSlots) {
            clear();
            return;
        }
        std::fill(slots.begin(), slots.end(), Slot());
        count = 0;
    }

    template <class Function>
    void forEach(Function function) {
        for (Slot& slot : slots)
            if (slot.key)
                function(slot.key, slot.value);
    }

private:
    struct Slot {
        const void* key = nullptr;
        Value value{};
    };

    static constexpr size_t kKeptSlots = 4096;

    std::vector<Slot> slots;
    size_t mask = 0;
    size_t count = 0;
    int shift = 64;

    size_t home(const void* key) const {
        auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
        return static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> shift) & mask;
    }

    void grow() {
        std::vector<Slot> old = std::move(slots);
        size_t capacity = old.empty() ? 16 : old.size() * 2;
        slots = std::vector<Slot>(capacity);
        mask = capacity - 1;
        shift = 64;
        for (size_t c = capacity; c > 1; c >>= 1)
            shift--;
        count = 0;
        for (Slot& slot : old)
            if (slot.key) {
                bool added = false;
                insert(slot.key, added) = std::move(slot.value);
            }
    }
};

}  // namespace Quorix::System
