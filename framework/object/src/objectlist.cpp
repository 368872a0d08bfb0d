// Linked containers: ObjectList, ObjectStack, LinkableList, UnknownList and their iterators.
#include "quorix/object/objectlist.h"

#include <new>

namespace Quorix {

DEFINE_CLASS(ObjectList, Container)
DEFINE_CLASS(ObjectStack, ObjectList)
DEFINE_CLASS(Linkable, Object)

// ObjectList

ObjectList::ObjectList(const ObjectList& other) : Container(other) {
    copyFrom(other);
}

ObjectList::~ObjectList() {
    removeAll();
    // A registered iterator that outlives the list walks nothing from now on.
    if (activeIterator) {
        activeIterator->list = nullptr;
        activeIterator->current = nullptr;
        activeIterator = nullptr;
    }
}

Iterator* ObjectList::newIterator() const {
    return new ObjectListIterator(*this);
}

Object* ObjectList::at(int32 index) const {
    if (index < 0)
        return nullptr;
    for (Node* node = list.getHead(); node; node = node->next)
        if (index-- == 0)
            return node->item;
    return nullptr;
}

int32 ObjectList::index(const Object* object) const {
    int32 i = 0;
    for (Node* node = list.getHead(); node; node = node->next, i++)
        if (node->item == object)
            return i;
    return -1;
}

int32 ObjectList::indexEqual(const Object& object) const {
    int32 i = 0;
    for (Node* node = list.getHead(); node; node = node->next, i++)
        if (node->item && node->item->equals(object))
            return i;
    return -1;
}

bool ObjectList::add(Object* object) {
    return list.append(object) != nullptr;
}

bool ObjectList::remove(Object* object) {
    for (Node* node = list.getHead(); node; node = node->next)
        if (node->item == object) {
            if (activeIterator && activeIterator->current == node)
                activeIterator->next();
            list.removeNode(node);
            return true;
        }
    return false;
}

void ObjectList::removeAll() {
    if (ownsObjects())
        for (Node* node = list.getHead(); node; node = node->next)
            if (node->item)
                node->item->release();
    if (activeIterator)
        activeIterator->current = nullptr;
    list.removeAll();
}

Object* ObjectList::findEqual(const Object& object) const {
    for (Node* node = list.getHead(); node; node = node->next)
        if (node->item && node->item->equals(object))
            return node->item;
    return nullptr;
}

bool ObjectList::addSorted(Object* object) {
    if (!object)
        return false;
    Node* node = list.getHead();
    while (node && !(node->item && node->item->compare(*object) > 0))
        node = node->next;
    return list.insertBeforeNode(node, object) != nullptr;
}

// ObjectListIterator

ObjectListIterator::ObjectListIterator(const ObjectList& list) : list(&list), current(list.getHead()) {
    if (!list.activeIterator)
        list.activeIterator = this;
}

ObjectListIterator::~ObjectListIterator() {
    if (list && list->activeIterator == this)
        list->activeIterator = nullptr;
}

void ObjectListIterator::first() {
    current = list ? list->getHead() : nullptr;
}

void ObjectListIterator::last() {
    current = list ? list->getTail() : nullptr;
}

Object* ObjectListIterator::next() {
    if (!current)
        return nullptr;
    Object* object = current->item;
    current = current->next;
    return object;
}

Object* ObjectListIterator::previous() {
    if (!current)
        return nullptr;
    Object* object = current->item;
    current = current->previous;
    return object;
}

// ObjectListRange

ObjectListRange::ObjectListRange(const ObjectList& list) : iterator(adopt(new ObjectListIterator(list))) {}

ObjectListRange::Position ObjectListRange::begin() const {
    Position position(iterator.get());
    ++position;
    return position;
}

ObjectListRange::Position& ObjectListRange::Position::operator++() {
    valid = iterator && !iterator->done();
    current = valid ? iterator->next() : nullptr;
    return *this;
}

// LinkableList

LinkableList::~LinkableList() {
    removeAll();
}

Linkable* LinkableList::asLinkable(Object* object) {
    if (!object || !object->canCast(&Linkable::metaClass))
        return nullptr;
    return static_cast<Linkable*>(object);
}

Iterator* LinkableList::newIterator() const {
    return new LinkableListIterator(*this);
}

int32 LinkableList::count() const {
    int32 n = 0;
    for (Linkable* element = head; element; element = element->next)
        n++;
    return n;
}

Object* LinkableList::at(int32 index) const {
    if (index < 0)
        return nullptr;
    for (Linkable* element = head; element; element = element->next)
        if (index-- == 0)
            return element;
    return nullptr;
}

int32 LinkableList::index(const Object* object) const {
    int32 i = 0;
    for (Linkable* element = head; element; element = element->next, i++)
        if (element == object)
            return i;
    return -1;
}

int32 LinkableList::indexEqual(const Object& object) const {
    int32 i = 0;
    for (Linkable* element = head; element; element = element->next, i++)
        if (element->equals(object))
            return i;
    return -1;
}

Object* LinkableList::findEqual(const Object& object) const {
    for (Linkable* element = head; element; element = element->next)
        if (element->equals(object))
            return element;
    return nullptr;
}

void LinkableList::link(Linkable* element, Linkable* before) {
    element->list = this;
    element->next = before;
    element->previous = before ? before->previous : tail;
    if (element->previous)
        element->previous->next = element;
    else
        head = element;
    if (before)
        before->previous = element;
    else
        tail = element;
}

bool LinkableList::add(Object* object) {
    Linkable* element = asLinkable(object);
    if (!element || element->list)
        return false;
    link(element, nullptr);
    return true;
}

bool LinkableList::addSorted(Object* object) {
    Linkable* element = asLinkable(object);
    if (!element || element->list)
        return false;
    Linkable* before = head;
    while (before && before->compare(*element) <= 0)
        before = before->next;
    link(element, before);
    return true;
}

bool LinkableList::insertBefore(Object* object, Linkable* before) {
    Linkable* element = asLinkable(object);
    if (!element || element->list || (before && before->list != this))
        return false;
    link(element, before);
    return true;
}

bool LinkableList::remove(Object* object) {
    Linkable* element = asLinkable(object);
    if (!element || element->list != this)
        return false;
    if (element->previous)
        element->previous->next = element->next;
    else
        head = element->next;
    if (element->next)
        element->next->previous = element->previous;
    else
        tail = element->previous;
    element->next = element->previous = nullptr;
    element->list = nullptr;
    return true;
}

void LinkableList::removeAll() {
    Linkable* element = head;
    head = tail = nullptr;
    while (element) {
        Linkable* following = element->next;
        element->next = element->previous = nullptr;
        element->list = nullptr;
        if (ownsObjects())
            element->release();
        element = following;
    }
}

// LinkableListIterator

Object* LinkableListIterator::next() {
    Linkable* element = current;
    if (element)
        current = element->getNext();
    return element;
}

Object* LinkableListIterator::previous() {
    Linkable* element = current;
    if (element)
        current = element->getPrevious();
    return element;
}

// UnknownList

namespace {

// Walks the nodes of an UnknownList.
class UnknownListIterator : public Unknown, public IIterator {
public:
    explicit UnknownListIterator(const LinkedList<AutoPtr<IUnknown>>& list) : node(list.getHead()) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool done() override { return node == nullptr; }
    IUnknown* nextObject() override {
        if (!node)
            return nullptr;
        IUnknown* object = node->item.get();
        node = node->next;
        return object;
    }

private:
    LinkedList<AutoPtr<IUnknown>>::Node* node;
};

tresult UnknownListIterator::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIterator)
    return Unknown::queryInterface(iid, object);
}

}  // namespace

tresult UnknownList::queryInterface(const UID& iid, void** object) {
    if (iid == IUnknownList::iid || iid == IContainer::iid) {
        *object = static_cast<IUnknownList*>(this);
        retain();
        return kResultOk;
    }
    return Unknown::queryInterface(iid, object);
}

IIterator* UnknownList::createIterator() {
    return new (std::nothrow) UnknownListIterator(list);
}

IUnknown* UnknownList::getFirst() {
    return list.getHead() ? list.getHead()->item.get() : nullptr;
}

IUnknown* UnknownList::getLast() {
    return list.getTail() ? list.getTail()->item.get() : nullptr;
}

bool UnknownList::contains(IUnknown* object) {
    for (auto* node = list.getHead(); node; node = node->next)
        if (isSameObject(node->item.get(), object))
            return true;
    return false;
}

bool UnknownList::add(IUnknown* object, bool share) {
    auto* node = list.append(nullptr);  // the caller keeps its reference when this fails
    if (!node)
        return false;
    node->item = share ? Quorix::share(object) : adopt(object);
    return true;
}

bool UnknownList::remove(IUnknown* object) {
    for (auto* node = list.getHead(); node; node = node->next)
        if (node->item == object) {
            [[maybe_unused]] IUnknown* handedOver = node->item.detach();  // to the caller
            list.removeNode(node);
            return true;
        }
    return false;
}

void UnknownList::removeAll() {
    list.removeAll();
}

}  // namespace Quorix
