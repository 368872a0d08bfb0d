// Triggers: declarative reactions that run a list of actions when a watched property of
// their target takes a given value (PropertyTrigger) or when one of a set of events arrives
// (EventTrigger). The skins declare them; the actions are MethodInvoker and PropertySetter.
//
// Property: one property of one object, reached by a dotted path from an anchor object
// ("parent.parent.title", "children[a.b].title", "://hostapp.title").
//
//     auto trigger = adopt(new PropertyTrigger("value", Variant(int32(1))));
//     trigger->addAction(new PropertySetter("parent.title", Variant("on")));
//     trigger->attach(target);  // the registration holds the trigger until "destroyed"
#pragma once

#include "quorix/object/objectarray.h"

namespace Quorix {

// One action of a trigger.
struct ITriggerAction : IUnknown {
    QUORIX_DECLARE_IID(0xCD4F044E, 0x7B1D, 0x4682, 0xB2, 0xF4, 0x5F, 0x7A, 0xA6, 0xB3, 0x0D, 0x47)
    // Acts on (or seen from) the trigger's target; target may be null.
    virtual void execute(IObject* target) = 0;

protected:
    ~ITriggerAction() = default;
};

// A reference to one property: the object that holds it and its name. The holder is null
// when the path cannot be resolved; the Property keeps a reference to it.
class Property {
public:
    Property() = default;
    // Resolves path from anchor. A null anchor gives a null holder and the whole path as
    // name; a path that begins with "://" names its first object by Url (the text up to
    // the first ".") through the system's object table.
    Property(IObject* anchor, const CString& path);

    // Walks path from start: every segment followed by "." (outside "[...]") must be a
    // property whose value is an object; the last segment is the name.
    void resolvePath(IObject* start, const CString& path);

    IObject* getHolder() const { return holder.get(); }
    const MutableCString& getName() const { return name; }
    // The holder's getProperty / setProperty of the name; false without a holder.
    bool get(Variant& value) const;
    bool set(const Variant& value) const;

private:
    AutoPtr<IObject> holder;
    MutableCString name;
};

// The base of the triggers: a target (not counted) and the actions (owned, run in order).
class Trigger : public Object {
public:
    DECLARE_CLASS(Trigger, Object)

    Trigger() { actions.setOwnsObjects(true); }
    // A copy has no target and copies of the actions.
    Trigger(const Trigger& other);
    Trigger& operator=(const Trigger&) = delete;
    // Leaves its target's observers when it is still registered there.
    ~Trigger() override;

    // Watches target: registers as an observer of its subject; the registration holds a
    // reference of the trigger, dropped when the target reports "destroyed" or detach is
    // called. A trigger watches one target at a time.
    void attach(IObject* target);
    void detach();
    IObject* getTarget() const { return target; }

    // Takes over the caller's reference of the action (an object that answers
    // ITriggerAction).
    void addAction(Object* action);
    const ObjectArray& getActions() const { return actions; }

    // Runs every action with the target, in order.
    void fire();

    // "destroyed" from the target detaches the trigger; other messages are ignored.
    void notify(ISubject* subject, const IMessage& message) override;

protected:
    IObject* target = nullptr;
    Borrowed<ISubject> targetSubject;
    ObjectArray actions;
};

// Fires when the target reports "propertyChanged" for the property and the property then
// has the value.
class PropertyTrigger : public Trigger {
public:
    DECLARE_CLASS(PropertyTrigger, Trigger)

    PropertyTrigger() = default;
    PropertyTrigger(const CString& property, const Variant& value);
    PropertyTrigger(const PropertyTrigger& other) = default;

    const MutableCString& getWatchedProperty() const { return property; }
    const Variant& getValue() const { return value; }

    void notify(ISubject* subject, const IMessage& message) override;

protected:
    MutableCString property;
    Variant value;
    // The property as the String a "propertyChanged" message carries.
    String propertyText = String::fromUTF8(property.text());
};

// Fires for every message whose id is one of its events.
class EventTrigger : public Trigger {
public:
    DECLARE_CLASS(EventTrigger, Trigger)

    EventTrigger() = default;
    // The same events and no actions.
    EventTrigger(const EventTrigger& other);

    void addEvent(const CString& id);
    // Adds every blank-separated id of the list ("onMouseDown onFirstTap").
    void addEvents(const CString& list);
    const Vector<MutableCString>& getEvents() const { return events; }

    void notify(ISubject* subject, const IMessage& message) override;

protected:
    Vector<MutableCString> events{2};
};

// Declared by the skins; has no behaviour here.
class DeferredTrigger : public Object {
public:
    DECLARE_CLASS_ABSTRACT(DeferredTrigger, Object)
};

// The base of the actions.
class TriggerAction : public Object, public ITriggerAction {
public:
    DECLARE_CLASS_ABSTRACT(TriggerAction, Object)

    QUORIX_UNKNOWN_FORWARD(Object)

    ITriggerAction* asTriggerAction() { return this; }
};

// Calls a script method on the object that the target path names, seen from the trigger's
// target (the target itself for an empty path), with up to eight arguments. A new one (as
// made by name) names no method and does nothing.
class MethodInvoker : public TriggerAction {
public:
    DECLARE_CLASS(MethodInvoker, TriggerAction)

    MethodInvoker() = default;
    MethodInvoker(const CString& targetPath, const CString& method);
    MethodInvoker(const MethodInvoker& other) = default;

    // Appends an argument (at most eight are passed).
    void addArgument(const Variant& argument);

    void execute(IObject* target) override;

protected:
    MutableCString targetPath;
    MutableCString method;
    Variant arguments[8];
    int32 argumentCount = 0;
};

// Sets the property that its path names, seen from the trigger's target, to its value. A
// new one (as made by name) names no property and does nothing.
class PropertySetter : public TriggerAction {
public:
    DECLARE_CLASS(PropertySetter, TriggerAction)

    PropertySetter() = default;
    PropertySetter(const CString& propertyPath, const Variant& value);
    PropertySetter(const PropertySetter& other) = default;

    void execute(IObject* target) override;

protected:
    MutableCString propertyPath;
    Variant value;
};

}  // namespace Quorix
