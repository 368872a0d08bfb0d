// Iterator base, the array iterator, the wrapping iterators and the iterator range.
#include "quorix/object/iterator.h"

#include <cstring>

namespace Quorix {

namespace {

// These names are matched by hand in invokeMethod, so a new entry also needs a branch there. The
// row of nulls closes the table.
constexpr MethodDefinition iteratorMethods[] = {
    {"done", nullptr, nullptr}, {"first", nullptr, nullptr},    {"last", nullptr, nullptr},
    {"next", nullptr, nullptr}, {"previous", nullptr, nullptr}, {nullptr, nullptr, nullptr},
};

void setIteratorResult(Variant& result, Object* object) {
    // A null element becomes a null object in the result, which tells a script that there was
    // nothing to return.
    result = static_cast<IUnknown*>(object ? object->asObject() : nullptr);
}

}  // namespace

DEFINE_CLASS_STATIC(Iterator, Object, iteratorMethods, nullptr)

tresult Iterator::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIterator)
    return Object::queryInterface(iid, object);
}

IUnknown* Iterator::nextObject() {
    Object* element = next();
    return element ? element->asObject() : nullptr;
}

bool Iterator::invokeMethod(Variant& result, const IMessage& message) {
    const char* method = message.getID().text();
    if (std::strcmp(method, "done") == 0) {
        result = int32(done() ? 1 : 0);
        return true;
    }
    if (std::strcmp(method, "first") == 0) {
        // Moves the iterator and leaves result as the caller passed it.
        first();
        return true;
    }
    if (std::strcmp(method, "last") == 0) {
        last();
        return true;
    }
    if (std::strcmp(method, "next") == 0) {
        setIteratorResult(result, next());
        return true;
    }
    if (std::strcmp(method, "previous") == 0) {
        setIteratorResult(result, previous());
        return true;
    }
    return false;
}

// ObjectArrayIterator

Object* ObjectArrayIterator::next() {
    if (!isInside())
        return nullptr;
    // Returns the element at the position and then steps on. previous() also reads before it
    // steps, so after next() has returned element 2, previous() gives element 3 if there is one,
    // not 2 again.
    return items->at(position++);
}

Object* ObjectArrayIterator::previous() {
    if (!isInside())
        return nullptr;
    return items->at(position--);
}

// ForwardingIterator

void ForwardingIterator::first() {
    if (inner)
        inner->first();
}

void ForwardingIterator::last() {
    if (inner)
        inner->last();
}

Object* ForwardingIterator::next() {
    return inner ? inner->next() : nullptr;
}

Object* ForwardingIterator::previous() {
    return inner ? inner->previous() : nullptr;
}

bool ForwardingIterator::done() {
    // Without an inner iterator the walk counts as finished, so a loop on done() ends at once.
    return inner ? inner->done() : true;
}

// IteratorRange

IteratorRange::Position::Position(Iterator* iterator)
    : iterator(share(iterator)), current(iterator ? iterator->next() : nullptr) {}

IteratorRange::Position& IteratorRange::Position::operator++() {
    // The constructor has already fetched the first element, so each increment fetches the one
    // after it; null means there is no further element.
    current = iterator ? iterator->next() : nullptr;
    return *this;
}

}  // namespace Quorix
