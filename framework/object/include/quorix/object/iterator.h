// Iterators: the abstract Iterator, the iterator of the array containers, the empty
// iterator, the wrapping iterators and the range support for loops over an iterator.
//
// An iterator walks forwards with next() and backwards with previous(); first() and last()
// position it. No iterator adds a reference to an element it returns, and only
// RetainingIterator and the queue's QueueObjectIterator keep their containers alive: the
// container must outlive the others.
//
//     auto iterator = adopt(container.newIterator());
//     for (Object* object : IteratorRange(iterator))  // stops at the first null element
//         ...
#pragma once

#include "quorix/object/object.h"
#include "quorix/containers.h"

namespace Quorix {

class Iterator : public Object, public IIterator {
public:
    DECLARE_CLASS_ABSTRACT(Iterator, Object)  // "Iterator", static record, not registered

    Iterator() = default;

    // Iterator operations, in table order.
    virtual void first() = 0;        // stand on the first element
    virtual void last() = 0;         // stand on the last element
    virtual Object* next() = 0;      // the element at the position, then advance; null when none
    virtual Object* previous() = 0;  // the element at the position, then step back; null when none

    IIterator* asIterator() { return this; }

    // IUnknown: IIterator first, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IIterator: done() is the iterator's own; nextObject is the IObject of next().
    IUnknown* nextObject() override;

    // IObject: "done" (integer 1 or 0), "first", "last", "next", "previous".
    bool invokeMethod(Variant& result, const IMessage& message) override;
};

// Walks a vector of object pointers (the elements of an ObjectArray), reading its storage
// on every step, so elements added behind the position are seen.
class ObjectArrayIterator : public Iterator {
public:
    explicit ObjectArrayIterator(const Vector<Object*>& items) : items(&items) {}

    int32 getPosition() const { return position; }

    void first() override { position = 0; }
    void last() override { position = items->count() - 1; }
    Object* next() override;
    Object* previous() override;
    bool done() override { return !isInside(); }

private:
    const Vector<Object*>* items;  // not counted
    int32 position = 0;

    bool isInside() const { return position >= 0 && position < items->count(); }
};

// Has nothing to walk: done from the start.
class EmptyIterator : public Iterator {
public:
    void first() override {}
    void last() override {}
    Object* next() override { return nullptr; }
    Object* previous() override { return nullptr; }
    bool done() override { return true; }
};

// Forwards every step to an inner iterator that it holds (a null inner iterator walks
// nothing).
class ForwardingIterator : public Iterator {
public:
    explicit ForwardingIterator(AutoPtr<Iterator> inner) : inner(std::move(inner)) {}
    ForwardingIterator(const ForwardingIterator&) = delete;
    ForwardingIterator& operator=(const ForwardingIterator&) = delete;

    Iterator* getInner() const { return inner.get(); }

    void first() override;
    void last() override;
    Object* next() override;
    Object* previous() override;
    bool done() override;

protected:
    // Drops the inner iterator (also done by the destructor).
    void releaseInner() { inner.reset(); }

private:
    AutoPtr<Iterator> inner;
};

// A forwarding iterator that also holds a reference to its container, so that a holder of
// the iterator alone (a script) keeps the container alive.
class RetainingIterator : public ForwardingIterator {
public:
    RetainingIterator(AutoPtr<Iterator> inner, Object* container)
        : ForwardingIterator(std::move(inner)), container(share(container)) {}
    ~RetainingIterator() override { releaseInner(); }  // first: the inner iterator may read the container

private:
    AutoPtr<Object> container;
};

// Range over an iterator for loops: holds a reference to the iterator while the loop runs
// and ends at the first null element (or when next() has nothing left).
class IteratorRange {
public:
    class Position {
    public:
        Position() = default;
        explicit Position(Iterator* iterator);  // one reference added; current = next()

        Object* operator*() const { return current; }
        Position& operator++();
        bool operator==(const Position& other) const { return current == other.current; }

    private:
        AutoPtr<Iterator> iterator;
        Object* current = nullptr;
    };

    explicit IteratorRange(Iterator* iterator) : iterator(iterator) {}  // not counted

    Position begin() const { return Position(iterator); }
    Position end() const { return Position(); }

private:
    Iterator* iterator;
};

}  // namespace Quorix
