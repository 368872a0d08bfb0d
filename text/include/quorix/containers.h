// Small containers of the framework core, compiled into both sides of the library boundary.
#pragma once

#include "quorix/base.h"

#include <cstdint>
#include <new>
#include <utility>

namespace Quorix {

// Array whose storage is always a whole multiple of its growth step. removeFirst leaves the
// places before the first element unused (and out of getCapacity) until add needs them or the
// storage is made anew.
template <class T>
class Vector {
public:
    explicit Vector(int32 growthStep = 5) : step(growthStep > 0 ? growthStep : 1) {}
    Vector(const Vector& other) : step(other.step) { copyFrom(other); }
    Vector& operator=(const Vector& other) {
        if (this != &other) {
            resize(0);
            step = other.step;
            copyFrom(other);
        }
        return *this;
    }
    ~Vector() { resize(0); }

    int32 count() const { return itemCount; }
    int32 getCapacity() const { return capacity; }
    int32 getGrowthStep() const { return step; }
    bool isEmpty() const { return itemCount == 0; }
    T* getItems() { return items; }
    const T* getItems() const { return items; }

    // Capacity for n elements, rounded up to the growth step; n <= 0 frees the storage.
    bool resize(int32 n) {
        if (n <= 0) {
            delete[] storage();
            items = nullptr;
            itemCount = 0;
            capacity = 0;
            front = 0;
            return true;
        }
        int64 rounded = (int64(n - 1) / step + 1) * step;
        if (rounded > INT32_MAX)
            return false;
        int32 newCapacity = static_cast<int32>(rounded);
        if (newCapacity == capacity)
            return true;
        T* newItems = new (std::nothrow) T[static_cast<size_t>(newCapacity)];
        if (!newItems)
            return false;
        int32 keep = itemCount < newCapacity ? itemCount : newCapacity;
        for (int32 i = 0; i < keep; i++)
            newItems[i] = items[i];
        delete[] storage();
        items = newItems;
        capacity = newCapacity;
        itemCount = keep;
        front = 0;
        return true;
    }

    // item may be an element of this vector: it is copied before the storage moves.
    bool add(const T& item) {
        if (itemCount >= capacity)
            return addGrowing(item);
        items[itemCount++] = item;
        return true;
    }

    bool insertAt(int32 index, const T& item) {
        if (index < 0 || index > itemCount)
            return false;
        T copy = item;  // item may be an element that moves below
        if (itemCount >= capacity && !resize(itemCount + 1))
            return false;
        for (int32 i = itemCount; i > index; i--)
            items[i] = std::move(items[i - 1]);
        items[index] = std::move(copy);
        itemCount++;
        return true;
    }

    bool removeAt(int32 index) {
        if (index < 0 || index >= itemCount)
            return false;
        for (int32 i = index; i + 1 < itemCount; i++)
            items[i] = std::move(items[i + 1]);
        items[--itemCount] = T();
        return true;
    }

    // Removes the first element without moving the others (a queue taken from the front).
    bool removeFirst() {
        if (itemCount == 0)
            return false;
        items[0] = T();
        if (--itemCount == 0) {
            // Empty: the whole storage is free again.
            items -= front;
            capacity += front;
            front = 0;
            return true;
        }
        items++;
        capacity--;
        front++;
        return true;
    }

    int32 index(const T& item) const {
        for (int32 i = 0; i < itemCount; i++)
            if (items[i] == item)
                return i;
        return -1;
    }

    void removeAll() { resize(0); }
    // Forgets the elements but keeps the storage.
    void empty() {
        for (int32 i = 0; i < itemCount; i++)
            items[i] = T();
        itemCount = 0;
    }

    T& at(int32 i) { return items[i]; }
    const T& at(int32 i) const { return items[i]; }
    T& operator[](int32 i) { return items[i]; }
    const T& operator[](int32 i) const { return items[i]; }

    T* begin() { return items; }
    T* end() { return items + itemCount; }
    const T* begin() const { return items; }
    const T* end() const { return items + itemCount; }

private:
    T* items = nullptr;  // the first element; the storage begins front places before it
    int32 itemCount = 0;
    int32 capacity = 0;  // places from items on
    int32 step;
    int32 front = 0;  // places freed by removeFirst

    // add's growing path, kept out of line so that the common one inlines small.
    [[gnu::noinline]] bool addGrowing(const T& item) {
        T copy = item;
        if (front > 0 && front >= itemCount)
            moveToFront();  // costs no more than the removeFirst calls that freed the places
        else if (!resize(itemCount + 1))
            return false;
        items[itemCount++] = std::move(copy);
        return true;
    }

    T* storage() const { return items - front; }

    // Moves the elements to the beginning of the storage.
    void moveToFront() {
        T* first = storage();
        for (int32 i = 0; i < itemCount; i++)
            first[i] = std::move(items[i]);
        for (int32 i = itemCount; i < itemCount + front; i++)
            first[i] = T();
        items = first;
        capacity += front;
        front = 0;
    }

    void copyFrom(const Vector& other) {
        if (other.itemCount > 0 && resize(other.itemCount)) {
            for (int32 i = 0; i < other.itemCount; i++)
                items[i] = other.items[i];
            itemCount = other.itemCount;
        }
    }
};

// Doubly linked list; append puts the new node at the tail.
template <class T>
class LinkedList {
public:
    struct Node {
        T item;
        Node* next = nullptr;
        Node* previous = nullptr;
    };

    LinkedList() = default;
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;
    ~LinkedList() { removeAll(); }

    Node* getHead() const { return head; }
    Node* getTail() const { return tail; }
    bool isEmpty() const { return head == nullptr; }
    int32 count() const {
        int32 n = 0;
        for (Node* node = head; node; node = node->next)
            n++;
        return n;
    }

    Node* append(const T& item) {
        Node* node = new (std::nothrow) Node{item, nullptr, tail};
        if (!node)
            return nullptr;
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
        return node;
    }

    Node* prepend(const T& item) {
        Node* node = new (std::nothrow) Node{item, head, nullptr};
        if (!node)
            return nullptr;
        if (head)
            head->previous = node;
        else
            tail = node;
        head = node;
        return node;
    }

    // A new node holding item in front of node; at the end when node is null.
    Node* insertBeforeNode(Node* node, const T& item) {
        if (!node)
            return append(item);
        Node* inserted = new (std::nothrow) Node{item, node, node->previous};
        if (!inserted)
            return nullptr;
        if (node->previous)
            node->previous->next = inserted;
        else
            head = inserted;
        node->previous = inserted;
        return inserted;
    }

    // A new node holding item in front of the first node holding before; false when
    // before is not in the list (or no node can be made).
    bool insertBefore(const T& before, const T& item) {
        for (Node* node = head; node; node = node->next)
            if (node->item == before)
                return insertBeforeNode(node, item) != nullptr;
        return false;
    }

    void removeNode(Node* node) {
        if (node->previous)
            node->previous->next = node->next;
        else
            head = node->next;
        if (node->next)
            node->next->previous = node->previous;
        else
            tail = node->previous;
        delete node;
    }

    bool remove(const T& item) {
        for (Node* node = head; node; node = node->next)
            if (node->item == item) {
                removeNode(node);
                return true;
            }
        return false;
    }

    void removeAll() {
        Node* node = head;
        while (node) {
            Node* next = node->next;
            delete node;
            node = next;
        }
        head = tail = nullptr;
    }

private:
    Node* head = nullptr;
    Node* tail = nullptr;
};

// Entry of a HashTable; destroyed through its virtual destructor by the table.
struct HashEntry {
    virtual ~HashEntry() = default;
};

// Keyed entry: when ownsKey is set the entry allocated the key and frees it.
struct KeyedHashEntry : HashEntry {
    const char* key = nullptr;
    bool ownsKey = false;
    ~KeyedHashEntry() override {
        if (ownsKey)
            delete[] key;
    }
};

// Counted hash table with a fixed bucket count; never grows or rehashes.
class HashTable : public Unknown {
public:
    using HashFunction = int32 (*)(const HashEntry* entry, int32 bucketCount);

    HashTable(int32 bucketCount, HashFunction hash)
        : buckets(new LinkedList<HashEntry*>[static_cast<size_t>(bucketCount)]),
          bucketCount(bucketCount),
          hashFunction(hash) {}
    ~HashTable() override {
        for (int32 i = 0; i < bucketCount; i++)
            for (auto* node = buckets[i].getHead(); node; node = node->next)
                delete node->item;
        delete[] buckets;
    }

    int32 getBucketCount() const { return bucketCount; }
    int32 getEntryCount() const { return entryCount; }
    LinkedList<HashEntry*>& bucket(int32 index) { return buckets[index]; }

    bool insert(HashEntry* entry) {
        if (!buckets[hashFunction(entry, bucketCount)].append(entry))
            return false;
        entryCount++;
        return true;
    }

private:
    LinkedList<HashEntry*>* buckets;
    int32 bucketCount;
    HashFunction hashFunction;
    int32 entryCount = 0;
};

}  // namespace Quorix
