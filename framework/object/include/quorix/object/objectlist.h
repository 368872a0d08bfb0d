// Linked containers:
// - ObjectList ("ObjectList"): a container kept in a doubly linked list of nodes. Its first
//   iterator (the registered one) survives the removal of the element it stands on.
// - ObjectStack ("ObjectStack"): an ObjectList with a record of its own.
// - LinkableList (reports "Container"): a container of Linkable objects ("Linkable") chained
//   through links inside the elements; adding and removing allocate nothing.
// - UnknownList: a counted list of interface pointers of any kind (IUnknownList).
// - SharedObjectList: a LinkedList of counted objects that releases them when destroyed.
//
//     for (Object* object : ObjectListRange(list))  // may remove any element of the list
//         ...
#pragma once

#include "quorix/object/container.h"
#include "quorix/object/iterator.h"
#include "quorix/containers.h"

namespace Quorix {

class ObjectListIterator;

class ObjectList : public Container {
public:
    DECLARE_CLASS(ObjectList, Container)

    using Node = LinkedList<Object*>::Node;

    ObjectList() = default;  // empty, not owning
    // Empty, then copyFrom(other).
    ObjectList(const ObjectList& other);
    ObjectList& operator=(const ObjectList&) = delete;
    ~ObjectList() override;  // removeAll

    Node* getHead() const { return list.getHead(); }
    Node* getTail() const { return list.getTail(); }
    // The registered iterator (the first made while none was registered), or null.
    ObjectListIterator* getActiveIterator() const { return activeIterator; }

    // Container
    Iterator* newIterator() const override;  // an ObjectListIterator on the first node
    bool isEmpty() const override { return list.isEmpty(); }
    int32 count() const override { return list.count(); }
    Object* at(int32 index) const override;
    int32 index(const Object* object) const override;
    int32 indexEqual(const Object& object) const override;
    bool add(Object* object) override;  // appends; false only when no node can be made
    // Moves the registered iterator past the removed node first.
    bool remove(Object* object) override;
    void removeAll() override;
    Object* findEqual(const Object& object) const override;
    bool addSorted(Object* object) override;  // stable; false for null

protected:
    LinkedList<Object*> list;

private:
    friend class ObjectListIterator;
    mutable ObjectListIterator* activeIterator = nullptr;  // not counted
};

// A stack: pushes and pops through the ObjectList operations.
class ObjectStack : public ObjectList {
public:
    DECLARE_CLASS(ObjectStack, ObjectList)

    ObjectStack() = default;
    ObjectStack(const ObjectStack& other) : ObjectList(other) {}
    ObjectStack& operator=(const ObjectStack&) = delete;
    ~ObjectStack() override = default;
};

// Walks an ObjectList node by node; registers itself with the list when the list has no
// registered iterator yet, and unregisters when destroyed.
class ObjectListIterator : public Iterator {
public:
    explicit ObjectListIterator(const ObjectList& list);
    ObjectListIterator(const ObjectListIterator&) = delete;
    ObjectListIterator& operator=(const ObjectListIterator&) = delete;
    ~ObjectListIterator() override;

    ObjectList::Node* getCurrent() const { return current; }

    void first() override;
    void last() override;
    Object* next() override;
    Object* previous() override;
    bool done() override { return current == nullptr; }

private:
    friend class ObjectList;
    const ObjectList* list;  // not counted; null once the list is gone
    ObjectList::Node* current;
};

// Loop range over an ObjectList through an iterator of the list (registered when the list
// has none). Elements may be removed inside the loop as the registered iterator allows.
class ObjectListRange {
public:
    explicit ObjectListRange(const ObjectList& list);
    ObjectListRange(const ObjectListRange&) = delete;
    ObjectListRange& operator=(const ObjectListRange&) = delete;

    class Position {
    public:
        explicit Position(ObjectListIterator* iterator) : iterator(iterator) {}
        Object* operator*() const { return current; }
        Position& operator++();
        // Ends when the iterator had no node left.
        bool operator==(const Position& other) const { return valid == other.valid; }

    private:
        ObjectListIterator* iterator;
        Object* current = nullptr;
        bool valid = false;
    };

    Position begin() const;
    Position end() const { return Position(nullptr); }

private:
    AutoPtr<ObjectListIterator> iterator;
};

class LinkableList;

// An element of a LinkableList; in at most one list at a time.
class Linkable : public Object {
public:
    DECLARE_CLASS(Linkable, Object)

    Linkable() = default;
    // A copy is not linked.
    Linkable(const Linkable& other) : Object(other) {}
    Linkable& operator=(const Linkable&) = delete;

    Linkable* getNext() const { return next; }
    Linkable* getPrevious() const { return previous; }
    // The list the element belongs to, or null.
    const LinkableList* getList() const { return list; }

private:
    friend class LinkableList;
    Linkable* next = nullptr;
    Linkable* previous = nullptr;
    LinkableList* list = nullptr;
};

// A container of Linkable objects chained through their own links. It has no record of
// its own and reports "Container".
class LinkableList : public Container {
public:
    LinkableList() = default;  // empty, not owning
    LinkableList(const LinkableList&) = delete;
    LinkableList& operator=(const LinkableList&) = delete;
    ~LinkableList() override;  // removeAll

    Linkable* getFirst() const { return head; }
    Linkable* getLast() const { return tail; }

    // Container
    Iterator* newIterator() const override;  // a LinkableListIterator on the first element
    bool isEmpty() const override { return head == nullptr; }
    int32 count() const override;
    Object* at(int32 index) const override;
    int32 index(const Object* object) const override;
    int32 indexEqual(const Object& object) const override;
    // False for null, for objects that are no Linkable and for elements of any list.
    bool add(Object* object) override;
    // False for null, for objects that are no Linkable and for elements of other lists.
    bool remove(Object* object) override;
    // Unlinks every element (releasing each when owning).
    void removeAll() override;
    Object* findEqual(const Object& object) const override;
    bool addSorted(Object* object) override;  // refuses what add refuses; stable

protected:
    // Links an element of no list before another element of this list (null: at the end);
    // false, nothing linked, otherwise.
    bool insertBefore(Object* object, Linkable* before);

private:
    Linkable* head = nullptr;
    Linkable* tail = nullptr;

    static Linkable* asLinkable(Object* object);
    void link(Linkable* element, Linkable* before);  // before null: at the end
};

// Walks a LinkableList through the links of its elements.
class LinkableListIterator : public Iterator {
public:
    explicit LinkableListIterator(const LinkableList& list) : list(&list), current(list.getFirst()) {}

    void first() override { current = list->getFirst(); }
    void last() override { current = list->getLast(); }
    Object* next() override;
    Object* previous() override;
    bool done() override { return current == nullptr; }

private:
    const LinkableList* list;  // not counted
    Linkable* current;
};

// A counted list of interface pointers, one reference held per element. createIterator is
// the first operation of both IUnknownList and IContainer; the list answers both with the
// same pointer.
struct IUnknownList : IContainer {
    QUORIX_DECLARE_IID(0x462F2BF1, 0x256F, 0x402F, 0xA5, 0x75, 0xF6, 0x2C, 0x55, 0x61, 0x5F, 0x71)

    virtual bool isEmpty() = 0;
    virtual IUnknown* getFirst() = 0;  // no reference added; null when empty
    virtual IUnknown* getLast() = 0;
    // True when an element is the same object, through whichever interface.
    virtual bool contains(IUnknown* object) = 0;
    // Appends; share: the list adds its own reference, else it takes over the caller's.
    virtual bool add(IUnknown* object, bool share) = 0;
    // Unlinks the first node holding exactly this pointer; the caller receives the list's
    // reference.
    virtual bool remove(IUnknown* object) = 0;
    virtual void removeAll() = 0;  // releases every element

protected:
    ~IUnknownList() = default;
};

class UnknownList : public Unknown, public IUnknownList {
public:
    UnknownList() = default;

    IUnknownList* asUnknownList() { return this; }
    const LinkedList<AutoPtr<IUnknown>>& getList() const { return list; }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    // IContainer
    IIterator* createIterator() override;

    // IUnknownList
    bool isEmpty() override { return list.isEmpty(); }
    IUnknown* getFirst() override;
    IUnknown* getLast() override;
    bool contains(IUnknown* object) override;
    // False (nothing stored, no reference taken) only when no node can be made.
    bool add(IUnknown* object, bool share) override;
    bool remove(IUnknown* object) override;
    void removeAll() override;

private:
    LinkedList<AutoPtr<IUnknown>> list;
};

// A linked list of counted objects, one reference held per element.
using SharedObjectList = LinkedList<AutoPtr<Object>>;

}  // namespace Quorix
