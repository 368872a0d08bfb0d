// Observer-side classes of the signal mechanism (the bookkeeping itself is the system
// library's signal handler):
//  - named signals through the atom table: addSignalObserver / removeSignalObserver,
//    SignalSource (sender side) and SignalSink (receiver side);
//  - ActivationSignalSink: a sink that listens only while its owner is active;
//  - SubjectPointer: a non-owning pointer that forgets its object on "destroyed";
//  - SignalSlot / SignalSlotList: observer connections owned by an object.
// Everything here runs on the GUI thread and counts none of the objects it points to.
#pragma once

#include "quorix/object/object.h"

namespace Quorix {

// Adds / removes an observer of the named signal (the atom of that name). Nothing happens
// when there is no such atom or it is no subject.
void addSignalObserver(const CString& name, IObserver* observer);
void removeSignalObserver(const CString& name, IObserver* observer);

// Posts message to observer through the signal handler: its notify (with a null subject) runs
// once delay milliseconds have passed, then the message is released. Takes the caller's
// reference.
void postMessage(IObserver* observer, AutoPtr<IMessage>&& message, int32 delay);

//------------------------------------------------------------------------------------------
// SignalSource
//------------------------------------------------------------------------------------------

// A named signal as a sender sees it, such as "Quorix.FileSystem".
class SignalSource {
public:
    explicit SignalSource(const CString& name);
    SignalSource(const SignalSource&) = delete;
    SignalSource& operator=(const SignalSource&) = delete;

    // The subject of the named atom, found on first use and kept (no reference for the
    // caller); null while there is no such atom (the next call tries again).
    ISubject* getSubject();
    // Sends the message through the subject; nothing without one.
    void signal(const IMessage& message);

    const CString& getName() const { return name; }

private:
    AutoPtr<ISubject> subject;  // once found
    MutableCString name;
};

//------------------------------------------------------------------------------------------
// SignalSink
//------------------------------------------------------------------------------------------

// A named signal as a receiver sees it: while enabled, observer receives its messages.
class SignalSink {
public:
    explicit SignalSink(const CString& name, IObserver* observer = nullptr);
    SignalSink(const SignalSink&) = delete;
    SignalSink& operator=(const SignalSink&) = delete;
    ~SignalSink();  // disables the sink

    // Registers or unregisters the observer when state differs from the current one.
    void enable(bool state);
    bool isEnabled() const { return enabled; }

    IObserver* getObserver() const { return observer; }
    const CString& getName() const { return name; }

private:
    MutableCString name;
    IObserver* observer = nullptr;  // not counted
    bool enabled = false;
};

//------------------------------------------------------------------------------------------
// ActivationSignalSink
//------------------------------------------------------------------------------------------

// A SignalSink that its owner's "activate" enables and "deactivate" disables. It observes
// the owner with an observer of its own; neither the owner nor the observer is counted.
class ActivationSignalSink : public IObserver {
public:
    ActivationSignalSink(const CString& name, IObserver* observer, Object* owner = nullptr);
    ActivationSignalSink(const ActivationSignalSink&) = delete;
    ActivationSignalSink& operator=(const ActivationSignalSink&) = delete;
    // Stops observing the owner, then disables the sink.
    virtual ~ActivationSignalSink();

    // Stops observing the old owner and observes the new one (null: none). The sink's
    // state is left as it is.
    void setOwner(Object* owner);
    Object* getOwner() const { return owner; }
    SignalSink& getSink() { return sink; }

    // IUnknown: a part of its owner, not counted and answering no interface.
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    // IObserver: "activate" / "deactivate" from the owner only; the owner's "destroyed"
    // makes the sink forget the owner.
    void notify(ISubject* subject, const IMessage& message) override;

private:
    SignalSink sink;
    Object* owner = nullptr;
    ISubject* ownerSubject = nullptr;  // not counted

    void stopObservingOwner();
};

//------------------------------------------------------------------------------------------
// SubjectPointer
//------------------------------------------------------------------------------------------

// A non-owning pointer to an object that becomes null when the object signals "destroyed".
class SubjectPointer : public IObserver {
public:
    explicit SubjectPointer(Object* object = nullptr);
    SubjectPointer(const SubjectPointer& other);  // observes the same object
    SubjectPointer& operator=(const SubjectPointer& other);
    SubjectPointer& operator=(Object* object);
    virtual ~SubjectPointer();

    // Stops watching the current object, then watches object (null: nothing). An object
    // without ISubject leaves the pointer empty.
    void assign(Object* object);

    Object* get() const { return object; }
    Object* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }
    ISubject* getSubject() const { return subject; }

    // IUnknown: not counted, answers no interface.
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    // IObserver: "destroyed" from the held subject empties the pointer.
    void notify(ISubject* subject, const IMessage& message) override;

private:
    Object* object = nullptr;     // not counted
    ISubject* subject = nullptr;  // not counted

    void detach();
};

//------------------------------------------------------------------------------------------
// SignalSlot and SignalSlotList
//------------------------------------------------------------------------------------------

class SignalSlotList;

// An observer connection owned by an object (through its SignalSlotList). Messages whose id
// passes the filter (an empty filter passes every id) go to handle().
class SignalSlot : public IObserver {
public:
    enum Flags : uint8 {
        kRegistered = 1  // the slot is registered with its subject
    };

    explicit SignalSlot(const CString& filter = CString());
    SignalSlot(const SignalSlot&) = delete;
    SignalSlot& operator=(const SignalSlot&) = delete;
    // Stops observing the subject.
    virtual ~SignalSlot();

    // Stores the subject and registers with it (once).
    void connect(ISubject* subject);

    ISubject* getSubject() const { return subject; }
    const CString& getFilter() const { return filter; }
    bool isRegistered() const { return (flags & kRegistered) != 0; }

    // IUnknown: answers IObserver and IUnknown with itself; not counted.
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    // IObserver: "destroyed" makes the slot forget its subject (and is still handled when
    // the filter lets it through); then the filter picks what goes to handle().
    void notify(ISubject* subject, const IMessage& message) override;
    // The same, with handle's answer; false for a message that the filter keeps out. The
    // slot may be gone when this returns (handle may disconnect it).
    bool dispatch(ISubject* subject, const IMessage& message);

protected:
    virtual bool handle(const IMessage& message) = 0;

private:
    friend class SignalSlotList;
    SignalSlot* previous = nullptr;
    SignalSlot* next = nullptr;
    MutableCString filter;
    ISubject* subject = nullptr;  // not counted
    uint8 flags = 0;

    void unregister();
};

// The usual kind of slot: calls a member function of a target object.
template <class T>
class MemberSignalSlot : public SignalSlot {
public:
    using Method = void (T::*)(const IMessage& message);

    MemberSignalSlot(T* target, Method method, const CString& filter = CString())
        : SignalSlot(filter), target(target), method(method) {}

protected:
    bool handle(const IMessage& message) override {
        (target->*method)(message);
        return true;
    }

private:
    T* target;
    Method method;
};

// An owner's list of slots, linked through the slots themselves; the list owns them.
class SignalSlotList {
public:
    SignalSlotList() = default;
    SignalSlotList(const SignalSlotList&) = delete;
    SignalSlotList& operator=(const SignalSlotList&) = delete;
    ~SignalSlotList();  // destroys every slot

    // Appends the slot and connects it to subject. A null subject destroys the slot and
    // answers null; otherwise answers the slot.
    SignalSlot* connect(SignalSlot* slot, ISubject* subject);
    // Connects subject's messages (those with the filter's id, or all) to target's method.
    template <class T>
    SignalSlot* connect(ISubject* subject, T* target, typename MemberSignalSlot<T>::Method method,
                        const CString& filter = CString()) {
        auto* slot = new MemberSignalSlot<T>(target, method, filter);
        return connect(slot, subject);
    }

    // Destroys every slot whose subject is subject (pointer equality); null does nothing.
    void disconnect(ISubject* subject);
    // Unlinks and destroys the slot when it is in this list.
    void remove(SignalSlot* slot);
    void removeAll();

    bool isEmpty() const { return head == nullptr; }
    int32 count() const;
    SignalSlot* getFirst() const { return head; }
    static SignalSlot* getNext(const SignalSlot* slot) { return slot ? slot->next : nullptr; }

private:
    SignalSlot* head = nullptr;
    SignalSlot* tail = nullptr;

    void append(SignalSlot* slot);
    void unlink(SignalSlot* slot);
};

}  // namespace Quorix
