// Triggers, their actions and property references.
#include "quorix/object/trigger.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/url.h"
#include "quorix/system/system.h"

#include <cstring>

namespace Quorix {

namespace {

// A copy of the value that holds its own reference of a string (objects stay as given).
Variant keptValue(const Variant& value) {
    // For a string, share() gives the copy its own hold on the text, so a trigger or action can
    // keep the value after the caller's text is gone.
    Variant copy(value);
    if (copy.isString())
        copy.share();
    return copy;
}

// The IObject of an object value, or null.
AutoPtr<IObject> objectOf(const Variant& value) {
    return queryInterfacePtr<IObject>(value.isObject() ? value.objectValue() : nullptr);
}

}  // namespace

//------------------------------------------------------------------------------------------
// Property
//------------------------------------------------------------------------------------------

Property::Property(IObject* anchor, const CString& path) {
    // Without an anchor nothing is resolved, not even a path that starts with "://". The path is
    // kept as the name, and get() and set() return false because there is no holder.
    if (!anchor) {
        name = path;
        return;
    }
    const char* text = path.text();
    if (std::strncmp(text, "://", 3) != 0) {
        resolvePath(anchor, path);
        return;
    }
    // The first dot ends the object's address: "://a/b.c.d" looks up "://a/b" and then resolves
    // "c.d" from that object. Without a dot no property is named, and the reference stays empty.
    const char* dot = std::strchr(text, '.');
    if (!dot)
        return;
    Url url(String::fromUTF8(text, int32(dot - text)), IUrl::kDetect);
    auto start = queryInterfacePtr<IObject>(GetObjectTable()->getObjectByUrl(url));
    if (!start)
        return;
    resolvePath(start.get(), CString(dot + 1));
}

// Dots inside brackets do not split the path. "a.b[x.y].c" has the segments "a" and "b[x.y]",
// which are followed from object to object, and "c", which becomes the property name.
void Property::resolvePath(IObject* start, const CString& path) {
    const char* text = path.text();
    auto current = share(start);
    int32 depth = 0;
    const char* segment = text;
    for (const char* p = text; *p != 0; p++) {
        if (*p == '[') {
            depth++;
        } else if (*p == ']') {
            if (depth > 0)
                depth--;
        } else if (*p == '.' && depth == 0) {
            // A segment followed by ".": the object it names becomes the current one.
            Variant value;
            AutoPtr<IObject> next;
            // Once a segment yields no object, current stays null. The remaining segments are
            // still walked so that the name comes out right, but nothing more is looked up.
            if (current) {
                MutableCString property;
                property.append(segment, int32(p - segment));
                if (current->getProperty(value, property))
                    next = objectOf(value);
            }
            current = std::move(next);
            segment = p + 1;
        }
    }
    // The last segment is not read here. It stays a name on the object found, so that set() can
    // write to it as well.
    holder = std::move(current);
    name = MutableCString();
    name.append(segment);
}

bool Property::get(Variant& value) const {
    return holder && holder->getProperty(value, name);
}

bool Property::set(const Variant& value) const {
    return holder && holder->setProperty(name, value);
}

//------------------------------------------------------------------------------------------
// Triggers
//------------------------------------------------------------------------------------------

DEFINE_CLASS(Trigger, Object)
DEFINE_CLASS(PropertyTrigger, Trigger)
DEFINE_CLASS(EventTrigger, Trigger)
DEFINE_CLASS_ABSTRACT(DeferredTrigger, Object)

Trigger::Trigger(const Trigger& other) : Object(other), actions(other.actions) {}

// Unlike detach(), this does not call release(), as the object is already being destroyed.
Trigger::~Trigger() {
    if (targetSubject)
        targetSubject->removeObserver(asObserver());
}

// A trigger has one target at a time, so the old registration ends first. A null target only
// detaches. A target that is not an ISubject leaves the trigger unattached.
void Trigger::attach(IObject* newTarget) {
    detach();
    if (!newTarget)
        return;
    // Borrowed: the target outlives the registration, it says "destroyed".
    Borrowed<ISubject> subject = queryBorrowed<ISubject>(newTarget);
    if (!subject)
        return;
    target = newTarget;
    targetSubject = subject;
    retain();            // held by the registration
    targetSubject->addObserver(asObserver());
}

// The members are reset before release(), because that call may destroy this object and nothing
// may touch it afterwards. A second call returns at once, so the reference is given back only
// once.
void Trigger::detach() {
    if (!targetSubject)
        return;
    targetSubject->removeObserver(asObserver());
    targetSubject = nullptr;
    target = nullptr;
    release();  // the registration's reference; may be the last
}

// Takes over the caller's reference. If the array cannot grow, the reference is released here, so
// the caller must not release the action in either case.
void Trigger::addAction(Object* action) {
    if (action && !actions.add(action))
        action->release();
}

void Trigger::fire() {
    // By index over the live array: actions added meanwhile run too, and the walk ends at
    // the first empty slot.
    for (int32 i = 0; Object* action = actions.at(i); i++) {
        // An object without ITriggerAction is skipped. The target is null if the trigger is not
        // attached, and an action has to cope with that.
        if (auto runnable = queryInterfacePtr<ITriggerAction>(action->asUnknown()))
            runnable->execute(target);
    }
}

// target and targetSubject are borrowed, so they must be dropped when the target announces its
// end. Overrides pass on the messages they do not handle for this reason.
void Trigger::notify(ISubject*, const IMessage& message) {
    if (message.getID() == Signals::kDestroyed)
        detach();
}

PropertyTrigger::PropertyTrigger(const CString& property, const Variant& value)
    : property(property), value(keptValue(value)) {}

void PropertyTrigger::notify(ISubject* subject, const IMessage& message) {
    if (message.getID() != Signals::kPropertyChanged) {
        Trigger::notify(subject, message);
        return;
    }
    // The first argument of the message names the changed property. Changes to other properties
    // stop here, before the value is read.
    if (!target || message.getArg(0) != Variant(propertyText))
        return;
    Variant current;
    // The value is read from the target, not taken from the message. The trigger fires on each
    // change notice that finds the wanted value, even if it was already set before.
    if (target->getProperty(current, property) && current == value)
        fire();
}

EventTrigger::EventTrigger(const EventTrigger& other) : Trigger(), events(other.events) {}

void EventTrigger::addEvent(const CString& id) {
    if (!id.isEmpty())
        events.add(MutableCString(id));
}

// Only spaces separate the ids, and runs of them produce no empty id: " a  b " adds "a" and "b".
void EventTrigger::addEvents(const CString& list) {
    const char* text = list.text();
    while (*text != 0) {
        while (*text == ' ')
            text++;
        const char* end = text;
        while (*end != 0 && *end != ' ')
            end++;
        if (end > text) {
            MutableCString id;
            id.append(text, int32(end - text));
            events.add(id);
        }
        text = end;
    }
}

// Returns after the first match, so one message fires the actions once even if its id was added
// twice.
void EventTrigger::notify(ISubject* subject, const IMessage& message) {
    for (const MutableCString& id : events)
        if (message.getID() == id) {
            fire();
            return;
        }
    Trigger::notify(subject, message);
}

//------------------------------------------------------------------------------------------
// Actions
//------------------------------------------------------------------------------------------

DEFINE_CLASS_ABSTRACT(TriggerAction, Object)
DEFINE_CLASS(MethodInvoker, TriggerAction)
DEFINE_CLASS(PropertySetter, TriggerAction)

tresult TriggerAction::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITriggerAction)
    return Object::queryInterface(iid, object);
}

MethodInvoker::MethodInvoker(const CString& targetPath, const CString& method)
    : targetPath(targetPath), method(method) {}

// There is room for eight arguments, and further ones are ignored. Strings are kept by
// keptValue(), as the call is made later.
void MethodInvoker::addArgument(const Variant& argument) {
    if (argumentCount < 8)
        arguments[argumentCount++] = keptValue(argument);
}

// An empty path calls the method on the target itself. Otherwise the path must lead to a property
// that holds an object, and if it does not, no call is made.
void MethodInvoker::execute(IObject* target) {
    if (method.isEmpty() || !target)
        return;
    AutoPtr<IObject> receiver;
    if (targetPath.isEmpty()) {
        receiver = share(target);
    } else {
        Variant value;
        if (Property(target, targetPath).get(value))
            receiver = objectOf(value);
    }
    if (!receiver)
        return;
    Message call(method, arguments, argumentCount);
    Variant result;
    receiver->invokeMethod(result, call);
}

PropertySetter::PropertySetter(const CString& propertyPath, const Variant& value)
    : propertyPath(propertyPath), value(keptValue(value)) {}

// A null target needs no check here: Property then has no holder, and set() returns false.
void PropertySetter::execute(IObject* target) {
    if (propertyPath.isEmpty())
        return;
    Property(target, propertyPath).set(value);
}

}  // namespace Quorix
