// ObjectArray: the array-backed container.
#include "quorix/object/objectarray.h"
#include "quorix/object/iterator.h"

#include <cstdlib>

namespace Quorix {

DEFINE_CLASS(ObjectArray, Container)

ObjectArray::ObjectArray(int32 growthStep) : items(growthStep) {}

ObjectArray::ObjectArray(const ObjectArray& other) : Container(other), items(5) {
    copyFrom(other);
}

ObjectArray::~ObjectArray() {
    removeAll();
}

Iterator* ObjectArray::newIterator() const {
    return new ObjectArrayIterator(items);
}

Object* ObjectArray::at(int32 index) const {
    if (index < 0 || index >= items.count())
        return nullptr;
    return items[index];
}

int32 ObjectArray::index(const Object* object) const {
    for (int32 i = 0; i < items.count(); i++)
        if (items[i] == object)
            return i;
    return -1;
}

int32 ObjectArray::indexEqual(const Object& object) const {
    for (int32 i = 0; i < items.count(); i++)
        if (items[i] && items[i]->equals(object))
            return i;
    return -1;
}

bool ObjectArray::add(Object* object) {
    return items.add(object);
}

bool ObjectArray::remove(Object* object) {
    return items.removeAt(index(object));
}

void ObjectArray::removeAll() {
    if (ownsObjects())
        for (int32 i = 0; i < items.count(); i++)
            if (Object* element = items[i])
                element->release();
    items.resize(0);
}

Object* ObjectArray::findEqual(const Object& object) const {
    int32 i = indexEqual(object);
    return i >= 0 ? items[i] : nullptr;
}

bool ObjectArray::addSorted(Object* object) {
    return addSorted(object,
                     [](const Object& element, const Object& added) { return element.compare(added); });
}

bool ObjectArray::insertAt(int32 index, Object* object) {
    return items.insertAt(index, object);
}

bool ObjectArray::addSorted(Object* object, CompareFunction compare) {
    if (!object || !compare)
        return false;
    for (int32 i = 0; i < items.count(); i++)
        if (items[i] && compare(*items[i], *object) > 0)
            return insertAt(i, object);
    return add(object);
}

void ObjectArray::sort() {
    if (items.count() > 1)
        std::qsort(items.getItems(), static_cast<size_t>(items.count()), sizeof(Object*), compareObjects);
}

int ObjectArray::compareObjects(const void* a, const void* b) {
    const Object* first = *static_cast<Object* const*>(a);
    const Object* second = *static_cast<Object* const*>(b);
    if (!first || !second)
        return first ? 1 : (second ? -1 : 0);
    return first->compare(*second);
}

bool ObjectArray::Position::operator==(const Position& other) const {
    bool inside = isInside();
    if (inside != other.isInside())
        return false;
    return !inside || &items->at(position) == &other.items->at(other.position);
}

ObjectArray::Position ObjectArray::end() const {
    static const Vector<Object*> emptyItems;
    return Position(&emptyItems, 0);
}

}  // namespace Quorix
