// Named signals, signal sources and sinks, subject pointers and signal slots.
#include "quorix/object/signals.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/system/system.h"

namespace Quorix {

namespace {

// The subject of the named atom, or null.
AutoPtr<ISubject> findSignalSubject(const CString& name) {
    // Without an atom table there is no subject, and the callers then do nothing.
    IAtomTable* table = GetAtomTable();
    if (!table)
        return nullptr;
    // The reference from lookup is held by a temporary and released at the end of the statement;
    // the returned pointer holds one of its own.
    return queryInterfacePtr<ISubject>(adopt(table->lookup(name.text())).get());
}

// The object's subject interface without a reference (the object keeps it), or null.
ISubject* subjectOf(Object* object) {
    // Since no reference is kept, users of this pointer must drop it when the object signals
    // kDestroyed.
    return queryBorrowed<ISubject>(object ? object->asUnknown() : nullptr).get();
}

}  // namespace

// Does nothing if the name has no subject. The subject is looked up afresh on each call and
// released again on return.
void addSignalObserver(const CString& name, IObserver* observer) {
    if (auto subject = findSignalSubject(name))
        subject->addObserver(observer);
}

void removeSignalObserver(const CString& name, IObserver* observer) {
    if (auto subject = findSignalSubject(name))
        subject->removeObserver(observer);
}

// Takes the message over from the caller, whose pointer is empty afterwards.
void postMessage(IObserver* observer, AutoPtr<IMessage>&& message, int32 delay) {
    GetSignalHandler()->postMessage(observer, message.detach(), delay);  // the handler's reference now
}

//------------------------------------------------------------------------------------------
// SignalSource
//------------------------------------------------------------------------------------------

SignalSource::SignalSource(const CString& name) : name(name) {}

// The subject is kept once found, which saves the lookup for later signals. A failed lookup is not
// remembered, so the next call tries again.
ISubject* SignalSource::getSubject() {
    if (!subject)
        subject = findSignalSubject(name);
    return subject.get();
}

void SignalSource::signal(const IMessage& message) {
    if (ISubject* target = getSubject())
        target->signal(message);
}

//------------------------------------------------------------------------------------------
// SignalSink
//------------------------------------------------------------------------------------------

SignalSink::SignalSink(const CString& name, IObserver* observer) : name(name), observer(observer) {}

// Ends the registration, since the subject would otherwise go on calling the observer through this
// name.
SignalSink::~SignalSink() {
    if (enabled) {
        removeSignalObserver(name, observer);
        enabled = false;
    }
}

void SignalSink::enable(bool state) {
    // Repeating the current state does nothing, so the observer is not added twice or removed
    // twice.
    if (state == enabled)
        return;
    if (enabled)
        removeSignalObserver(name, observer);
    enabled = state;
    if (enabled)
        addSignalObserver(name, observer);
}

//------------------------------------------------------------------------------------------
// ActivationSignalSink
//------------------------------------------------------------------------------------------

ActivationSignalSink::ActivationSignalSink(const CString& name, IObserver* observer, Object* owner)
    : sink(name, observer) {
    setOwner(owner);
}

// The owner is let go here; the sink member then removes its own registration in its destructor.
ActivationSignalSink::~ActivationSignalSink() {
    stopObservingOwner();
}

// Leaves the sink as it is, enabled or not. Calling it again is harmless because both pointers are
// null by then.
void ActivationSignalSink::stopObservingOwner() {
    if (ownerSubject)
        ownerSubject->removeObserver(this);
    ownerSubject = nullptr;
    owner = nullptr;
}

// The former owner is left first, so at most one owner is observed. An owner without a subject is
// stored, but no activation signal will arrive from it.
void ActivationSignalSink::setOwner(Object* newOwner) {
    stopObservingOwner();
    if (!newOwner)
        return;
    owner = newOwner;
    ownerSubject = subjectOf(newOwner);
    if (ownerSubject)
        ownerSubject->addObserver(this);
}

tresult ActivationSignalSink::queryInterface(const UID&, void** object) {
    *object = nullptr;
    return kNoInterface;
}

void ActivationSignalSink::notify(ISubject* subject, const IMessage& message) {
    if (!owner || !subject)
        return;
    // The owner is going away: never touch it again.
    if (subject == ownerSubject && isMessageID(message, Signals::kDestroyed)) {
        stopObservingOwner();
        return;
    }
    bool activate = isMessageID(message, Signals::kActivate);
    if (!activate && !isMessageID(message, Signals::kDeactivate))
        return;
    // Compares object identity rather than pointers, because one object can be reached through
    // different interface pointers.
    if (!isSameObject(subject, owner->asUnknown()))
        return;
    // Activation registers the observer for the named signal and deactivation removes it; the
    // guard in enable absorbs repeats.
    sink.enable(activate);
}

//------------------------------------------------------------------------------------------
// SubjectPointer
//------------------------------------------------------------------------------------------

SubjectPointer::SubjectPointer(Object* object) {
    assign(object);
}

// A copy registers itself with the subject, since each pointer must hear of the object's end on
// its own.
SubjectPointer::SubjectPointer(const SubjectPointer& other) : IObserver() {
    assign(other.object);
}

SubjectPointer& SubjectPointer::operator=(const SubjectPointer& other) {
    assign(other.object);
    return *this;
}

SubjectPointer& SubjectPointer::operator=(Object* newObject) {
    assign(newObject);
    return *this;
}

// The subject must not keep an observer that no longer exists.
SubjectPointer::~SubjectPointer() {
    detach();
}

// Clears both members together: either both are set or both are null.
void SubjectPointer::detach() {
    if (subject)
        subject->removeObserver(this);
    subject = nullptr;
    object = nullptr;
}

// The argument is passed by value, so assigning a pointer to itself works even though detach
// clears the member first. An object without a subject leaves the pointer null, because its end
// could not be noticed.
void SubjectPointer::assign(Object* newObject) {
    detach();
    if (!newObject)
        return;
    ISubject* newSubject = subjectOf(newObject);
    if (!newSubject)
        return;
    newSubject->addObserver(this);
    subject = newSubject;
    object = newObject;
}

tresult SubjectPointer::queryInterface(const UID&, void** out) {
    *out = nullptr;
    return kNoInterface;
}

void SubjectPointer::notify(ISubject* from, const IMessage& message) {
    // When the observed object goes away the pointer turns null, so holders must test it before
    // each use.
    if (from && from == subject && isMessageID(message, Signals::kDestroyed))
        detach();
}

//------------------------------------------------------------------------------------------
// SignalSlot
//------------------------------------------------------------------------------------------

SignalSlot::SignalSlot(const CString& filter) : filter(filter) {}

SignalSlot::~SignalSlot() {
    unregister();
}

// The flag guards against removing twice; the subject pointer itself is kept, and callers replace
// or clear it.
void SignalSlot::unregister() {
    if (flags & kRegistered) {
        if (subject)
            subject->removeObserver(this);
        flags &= ~kRegistered;
    }
}

void SignalSlot::connect(ISubject* newSubject) {
    // Runs while subject still names the old one, which is where the registration has to be
    // removed. Connecting to the same subject again keeps the existing registration, and null
    // merely disconnects.
    if (newSubject != subject)
        unregister();
    subject = newSubject;
    if (subject && !(flags & kRegistered)) {
        subject->addObserver(this);
        flags |= kRegistered;
    }
}

tresult SignalSlot::queryInterface(const UID& iid, void** object) {
    // No reference is counted here: a slot in a list lives until the list deletes it.
    if (iid == IObserver::iid || iid == IUnknown::iid) {
        *object = static_cast<IObserver*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

void SignalSlot::notify(ISubject* from, const IMessage& message) {
    dispatch(from, message);
}

bool SignalSlot::dispatch(ISubject*, const IMessage& message) {
    // The subject is forgotten before the handler runs, but the message still goes on to the
    // filter, so a slot can react to kDestroyed. The slot stays in its list, where disconnect no
    // longer finds it by subject; remove and removeAll still do.
    if (isMessageID(message, Signals::kDestroyed)) {
        unregister();
        subject = nullptr;
    }
    // An empty filter lets every message through; otherwise only the named one reaches handle,
    // whose result is returned.
    if (!filter.isEmpty() && !isMessageID(message, filter))
        return false;
    return handle(message);
}

//------------------------------------------------------------------------------------------
// SignalSlotList
//------------------------------------------------------------------------------------------

SignalSlotList::~SignalSlotList() {
    removeAll();
}

// Overwrites both links, so the slot must not be in a list already.
void SignalSlotList::append(SignalSlot* slot) {
    slot->previous = tail;
    slot->next = nullptr;
    if (tail)
        tail->next = slot;
    else
        head = slot;
    tail = slot;
}

// The slot must be in this list. A missing neighbour means it is at an end, so head or tail moves
// instead; for a sole slot both become null.
void SignalSlotList::unlink(SignalSlot* slot) {
    if (slot->previous)
        slot->previous->next = slot->next;
    else
        head = slot->next;
    if (slot->next)
        slot->next->previous = slot->previous;
    else
        tail = slot->previous;
    slot->previous = slot->next = nullptr;
}

// The list takes the slot over in every case. Without a subject the slot is deleted at once, and
// the null result tells the caller not to use it.
SignalSlot* SignalSlotList::connect(SignalSlot* slot, ISubject* subject) {
    if (!slot)
        return nullptr;
    if (!subject) {
        delete slot;
        return nullptr;
    }
    append(slot);
    slot->connect(subject);
    return slot;
}

void SignalSlotList::disconnect(ISubject* subject) {
    if (!subject)
        return;
    for (SignalSlot* slot = head; slot;) {
        // Read beforehand, because unlink clears the slot's links and delete frees it. The loop
        // goes on after a match, since several slots may share one subject.
        SignalSlot* following = slot->next;
        if (slot->subject == subject) {
            unlink(slot);
            // The slot's destructor ends its registration with the subject.
            delete slot;
        }
        slot = following;
    }
}

void SignalSlotList::remove(SignalSlot* slot) {
    // The pointer is only compared until it is found, so a slot that has already been deleted or
    // belongs elsewhere is ignored without being read.
    for (SignalSlot* s = head; s; s = s->next)
        if (s == slot) {
            unlink(slot);
            delete slot;
            return;
        }
}

void SignalSlotList::removeAll() {
    // One at a time from the head, so that the list is sound while a slot goes.
    while (SignalSlot* slot = head) {
        unlink(slot);
        delete slot;
    }
}

// Walks the list each time, so the cost grows with the number of slots.
int32 SignalSlotList::count() const {
    int32 n = 0;
    for (SignalSlot* slot = head; slot; slot = slot->next)
        n++;
    return n;
}

}  // namespace Quorix
