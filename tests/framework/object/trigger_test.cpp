/*
 * Tests triggers, their actions and the property paths they use, with a small tree of Node objects
 * as targets. Setting a Node property signals a change; an attached trigger receives it, checks
 * its own condition and runs its actions on the target. Tests add the actions, attach the trigger
 * and then release their own reference, because the registration holds one until the target
 * signals kDestroyed or detach() is called. Property resolves a dotted path by asking each Node in
 * turn for the next object, and the setter and invoker actions find their objects by such paths
 * too.
 */
#include "quorix/object/classregistry.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/trigger.h"
#include "quorix/system/system.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace {

// A node with the properties "title", "value", "parent" and "children[name]"; setting
// "title" or "value" signals "propertyChanged"; the method "poke" records its arguments.
class Node : public Object {
public:
    // Parent and child link to each other by plain pointers without retaining, so both nodes must
    // be alive while a path is resolved through them.
    explicit Node(const char* name, Node* parent = nullptr) : name(name), parent(parent) {
        if (parent)
            parent->children.push_back(this);
    }

    bool getProperty(Variant& out, const CString& property) override {
        std::string text = property.text();
        if (text == "title") {
            // The String is local to this branch, so share() is called on the result before the
            // branch ends and the local goes away.
            const String text = String::fromUTF8(title.c_str());
            out = text;
            out.share();
        } else if (text == "value") {
            out = value;
        } else if (text == "parent" && parent) {
            out = parent->asUnknown();
        } else if (text.rfind("children[", 0) == 0 && text.back() == ']') {
            // The prefix "children[" has 9 characters, and taking 10 off the size drops the
            // closing bracket as well: "children[a.b]" has 13 characters, so substr(9, 3) yields
            // "a.b".
            std::string child = text.substr(9, text.size() - 10);
            for (Node* node : children)
                if (node->name == child) {
                    out = node->asUnknown();
                    return true;
                }
            return false;
        } else {
            return false;
        }
        return true;
    }

    bool setProperty(const CString& property, const Variant& newValue) override {
        std::string text = property.text();
        if (text == "title") {
            String converted;
            newValue.toString(converted);
            title = Test::toUTF8(converted);
        } else if (text == "value") {
            value = newValue;
        } else {
            return false;
        }
        // The new value is stored before the signal goes out, because a PropertyTrigger reads the
        // property back from the node while it handles the message. Unknown properties have
        // returned false by now and signal nothing. There is no check for an equal value, so
        // setting the same one again signals again.
        Message changed(Signals::kPropertyChanged, Variant(String::fromUTF8(text.c_str())));
        signal(changed);
        return true;
    }

    bool invokeMethod(Variant& result, const IMessage& message) override {
        // Other methods return false and leave both the result and the record alone. A poke with
        // the arguments "a" and 2 is recorded as "poke a 2".
        if (!isMessageID(message, "poke"))
            return false;
        std::string call = "poke";
        for (int32 i = 0; i < message.getArgCount(); i++) {
            String text;
            message.getArg(i).toString(text);
            call += " " + Test::toUTF8(text);
        }
        calls.push_back(call);
        result = int32(1);
        return true;
    }

    std::string name;
    std::string title;
    Variant value;
    Node* parent;
    std::vector<Node*> children;
    std::vector<std::string> calls;
};

// Counts its runs and remembers the target it was given.
class CountingAction : public TriggerAction {
public:
    // The counter belongs to the test and is shared with every clone, so runs of a copied action
    // show up in the same number. It must outlive the actions.
    explicit CountingAction(int* runs) : runs(runs) {}
    Object* clone() const override { return new CountingAction(runs); }
    void execute(IObject* target) override {
        ++*runs;
        // Kept without a retain, for comparing addresses only.
        lastTarget = target;
    }
    int* runs;
    IObject* lastTarget = nullptr;
};

// Reports its destruction.
class WatchedTrigger : public PropertyTrigger {
public:
    // The flag belongs to the test and is written from the destructor, so it must outlive the
    // trigger.
    WatchedTrigger(bool* destroyed) : PropertyTrigger("value", Variant(int32(1))), destroyed(destroyed) {}
    ~WatchedTrigger() override { *destroyed = true; }
    bool* destroyed;
};

void setValue(Node& node, const Variant& value) {
    node.setProperty("value", value);
}

//------------------------------------------------------------------------------------------
// Triggers
//------------------------------------------------------------------------------------------

TEST(TriggerTest, PropertyTriggerFiresWhenTheWatchedPropertyTakesItsValue) {
    Node target("target");
    int runs = 0;
    // The test does not release the action after addAction(), which leaves it to the trigger.
    // Reading action->lastTarget further down relies on the trigger still being registered.
    auto* action = new CountingAction(&runs);
    auto* trigger = new PropertyTrigger("value", Variant(int32(1)));
    trigger->addAction(action);
    trigger->attach(target.asObject());
    EXPECT_EQ(trigger->getTarget(), target.asObject());
    trigger->release();  // the registration keeps it

    setValue(target, Variant(int32(1)));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(action->lastTarget, target.asObject());
    setValue(target, Variant(int32(0)));
    EXPECT_EQ(runs, 1) << "another value";
    target.setProperty("title", Variant("x"));
    EXPECT_EQ(runs, 1) << "another property";
    // The comparison is by number and not by variant type, so 1.0 matches the integer 1.
    setValue(target, Variant(1.0));
    EXPECT_EQ(runs, 2) << "a double equal to the integer";
    // A change reported for the property while it holds another value.
    target.value = int32(2);
    // The direct write above bypasses setProperty() and signals nothing, so the message is sent by
    // hand. It names the watched property, but the trigger reads back 2 instead of 1 and does not
    // fire.
    target.signal(Message(Signals::kPropertyChanged, Variant(String::fromASCII("value"))));
    EXPECT_EQ(runs, 2);
    // Ends the registration while the node still exists; the trigger lets go of its target on this
    // signal.
    target.signal(Message(Signals::kDestroyed));
}

TEST(TriggerTest, DestroyedDetachesAndReleasesTheTrigger) {
    Node target("target");
    bool destroyed = false;
    auto* trigger = new WatchedTrigger(&destroyed);
    int runs = 0;
    trigger->addAction(new CountingAction(&runs));
    trigger->attach(target.asObject());
    trigger->release();
    // After release() the registration holds the last reference, so the trigger must be alive here
    // and gone right after kDestroyed.
    EXPECT_EQ(GetSignalHandler()->countObservers(target.asSubject()), 1);
    EXPECT_FALSE(destroyed);
    target.signal(Message(Signals::kDestroyed));
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(GetSignalHandler()->countObservers(target.asSubject()), 0);
    // This value would match the trigger's, so an unchanged run count shows that nothing is
    // listening any more.
    setValue(target, Variant(int32(1)));
    EXPECT_EQ(runs, 0);
}

TEST(TriggerTest, EventTriggerFiresForItsEventsOnly) {
    Node target("target");
    int runs = 0;
    auto* trigger = new EventTrigger;
    // The two spaces between the names must not produce an empty event in the list.
    trigger->addEvents("onDoubleClick  onDoubleTap");
    ASSERT_EQ(trigger->getEvents().count(), 2);
    EXPECT_STREQ(trigger->getEvents()[1].text(), "onDoubleTap");
    trigger->addAction(new CountingAction(&runs));
    trigger->attach(target.asObject());
    trigger->release();

    target.signal(Message("onDoubleClick"));
    target.signal(Message("onDoubleTap"));
    EXPECT_EQ(runs, 2);
    // Event names are compared with case, so "onDoubleclick" is a different event.
    target.signal(Message("onDoubleclick"));
    target.signal(Message("onClick"));
    target.signal(Message(Signals::kPropertyChanged, Variant("value")));
    EXPECT_EQ(runs, 2);
    target.signal(Message(Signals::kDestroyed));
    EXPECT_EQ(GetSignalHandler()->countObservers(target.asSubject()), 0);
    target.signal(Message("onDoubleClick"));
    EXPECT_EQ(runs, 2);
}

TEST(TriggerTest, FiringWithoutActionsOrTargetDoesNothing) {
    PropertyTrigger empty;
    empty.fire();
    int runs = 0;
    PropertyTrigger detached("value", Variant(int32(1)));
    detached.addAction(new CountingAction(&runs));
    // fire() runs the actions directly, without looking at the watched property, so the action
    // runs once even though the trigger was never attached.
    detached.fire();
    EXPECT_EQ(runs, 1);
    Node target("target");
    // Calls notify() by hand instead of through the signal handler. The message matches, but
    // without a target there is no value to compare, so the actions stay idle.
    detached.notify(target.asSubject(), Message(Signals::kPropertyChanged, Variant("value")));
    EXPECT_EQ(runs, 1) << "no target to read the property from";
    detached.detach();
}

TEST(TriggerTest, ClonesCopyActionsOrEventsButNoTarget) {
    Node target("target");
    int runs = 0;
    PropertyTrigger original("value", Variant("on"));
    original.addAction(new CountingAction(&runs));
    // The original lives on the stack, so it has to be detached before the test ends; otherwise
    // the registration would still refer to it.
    original.attach(target.asObject());
    // clone() returns a new object whose reference belongs to the caller, hence the release()
    // below. The copy is not attached anywhere.
    auto* copy = static_cast<PropertyTrigger*>(original.clone());
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getActions().count(), 1);
    // The actions are cloned too and not shared between the triggers. The cloned CountingAction
    // keeps the same counter, which is why firing the copy raises runs to 1.
    EXPECT_NE(copy->getActions().at(0), original.getActions().at(0));
    EXPECT_STREQ(copy->getWatchedProperty().text(), "value");
    EXPECT_TRUE(copy->getValue() == Variant("on"));
    copy->fire();
    EXPECT_EQ(runs, 1);
    copy->release();
    original.detach();

    EventTrigger events;
    events.addEvent("onTap");
    events.addAction(new CountingAction(&runs));
    auto* eventCopy = static_cast<EventTrigger*>(events.clone());
    EXPECT_EQ(eventCopy->getEvents().count(), 1);
    // Unlike a PropertyTrigger, the copy of an EventTrigger carries its events but no actions.
    EXPECT_EQ(eventCopy->getActions().count(), 0);
    eventCopy->release();
}

//------------------------------------------------------------------------------------------
// Property references
//------------------------------------------------------------------------------------------

TEST(PropertyTest, PathsWalkFromTheAnchor) {
    Node root("root");
    root.title = "Root";
    Node middle("middle", &root);
    Node leaf("leaf", &middle);
    Node dotted("a.b", &middle);
    dotted.title = "Dotted";

    struct Case {
        const char* path;
        IObject* holder;
        const char* name;
    };
    // The last dot outside brackets separates the holder's path from the property name.
    // "parent.children[a.b].title" goes from leaf to middle, then to the child "a.b", and leaves
    // "title". A path without such a dot belongs to the anchor, and the name is not checked for
    // existence, as "paramValue[count]" shows. The holder is null when a step yields no object:
    // root has no parent, "missing" is unknown and "title" is a string. The name is split off even
    // then.
    const Case cases[] = {
        {"parent.parent.title", root.asObject(), "title"},
        {"title", leaf.asObject(), "title"},
        {"parent.children[a.b].title", dotted.asObject(), "title"},
        {"paramValue[count]", leaf.asObject(), "paramValue[count]"},
        {"parent.parent.parent.title", nullptr, "title"},
        {"missing.title", nullptr, "title"},
        {"title.length", nullptr, "length"},
        {"parent.", middle.asObject(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Property property(leaf.asObject(), c.path);
        EXPECT_EQ(property.getHolder(), c.holder);
        EXPECT_STREQ(property.getName().text(), c.name);
    }

    Property title(leaf.asObject(), "parent.parent.title");
    Variant value;
    ASSERT_TRUE(title.get(value));
    EXPECT_EQ(Quorix::Test::toUTF8(value.asString()), "Root");
    // Writes through the resolved holder, so it is root's title that changes and not leaf's.
    ASSERT_TRUE(title.set(Variant("New")));
    EXPECT_EQ(root.title, "New");
    Property copy = title;
    EXPECT_EQ(copy.getHolder(), root.asObject());

    // Without an anchor the path is not split at all: the whole text stays as the name, and
    // reading and writing both fail.
    Property unanchored(nullptr, "parent.title");
    EXPECT_EQ(unanchored.getHolder(), nullptr);
    EXPECT_STREQ(unanchored.getName().text(), "parent.title");
    EXPECT_FALSE(unanchored.get(value));
    EXPECT_FALSE(unanchored.set(value));
}

TEST(PropertyTest, UrlPathsStartAtAnObjectOfTheObjectTable) {
    // Made with new because it ends by release(), which comes after unregisterObject() so that the
    // table no longer lists it by then.
    auto* host = new Node("hostapp");
    host->title = "Host";
    Node child("child", host);
    ASSERT_EQ(GetObjectTable()->registerObject(host->asUnknown(), "hostapp"), kResultOk);
    Node anchor("anchor");

    // The leading "://" makes the first name a lookup in the object table, and the anchor plays no
    // part. What follows is walked as in other paths, so "://hostapp.children[child].title" ends
    // at the child node.
    Property title(anchor.asObject(), "://hostapp.title");
    EXPECT_EQ(title.getHolder(), host->asObject());
    EXPECT_STREQ(title.getName().text(), "title");
    Property nested(anchor.asObject(), "://hostapp.children[child].title");
    EXPECT_EQ(nested.getHolder(), child.asObject());
    // A bare object name has no property part, so both the holder and the name stay empty although
    // "hostapp" is registered.
    Property noDot(anchor.asObject(), "://hostapp");
    EXPECT_EQ(noDot.getHolder(), nullptr);
    EXPECT_STREQ(noDot.getName().text(), "");
    Property unknown(anchor.asObject(), "://nothing.title");
    EXPECT_EQ(unknown.getHolder(), nullptr);

    GetObjectTable()->unregisterObject("hostapp");
    host->release();
}

//------------------------------------------------------------------------------------------
// Actions
//------------------------------------------------------------------------------------------

TEST(TriggerActionTest, SetterAndInvokerActSeenFromTheTarget) {
    Node root("root");
    Node target("target", &root);
    auto* trigger = new EventTrigger;
    trigger->addEvent("onTap");
    // The path is resolved from the object that signalled: the trigger sits on target, so
    // "parent.title" sets the title of root.
    trigger->addAction(new PropertySetter("parent.title", Variant("tapped")));
    auto* invoker = new MethodInvoker("parent", "poke");
    invoker->addArgument(Variant("a"));
    invoker->addArgument(Variant(int32(2)));
    trigger->addAction(invoker);
    // An empty path addresses the target itself. Ten arguments are added here but only the first
    // eight, 0 to 7, arrive in the call.
    auto* selfInvoker = new MethodInvoker(CString(), "poke");
    for (int32 i = 0; i < 10; i++)
        selfInvoker->addArgument(Variant(int32(i)));
    trigger->addAction(selfInvoker);
    // No object is found under this path, so the action has no effect and the signal completes
    // normally.
    trigger->addAction(new MethodInvoker("nowhere", "poke"));
    trigger->attach(target.asObject());
    trigger->release();

    target.signal(Message("onTap"));
    EXPECT_EQ(root.title, "tapped");
    EXPECT_EQ(root.calls, (std::vector<std::string>{"poke a 2"}));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"poke 0 1 2 3 4 5 6 7"}));
    target.signal(Message(Signals::kDestroyed));

    // Made by name, the actions do nothing.
    for (const char* name : {"MethodInvoker", "PropertySetter"}) {
        Object* made = ClassRegistry::instance().findClass(name)->createObject();
        ASSERT_NE(made, nullptr) << name;
        // The query yields a reference of its own, so the action and the object it came from are
        // released separately. An action made this way has no path or method set, and execute()
        // must cope with that as well as with a null target.
        ITriggerAction* action = queryInterfaceOf<ITriggerAction>(made->asUnknown());
        ASSERT_NE(action, nullptr);
        action->execute(target.asObject());
        action->execute(nullptr);
        action->release();
        made->release();
    }
    // Still the single call from the tap, so the unconfigured invoker called nothing.
    EXPECT_EQ(target.calls.size(), 1u);
}

TEST(TriggerRecordTest, RecordsAndTheirParents) {
    struct Case {
        const char* name;
        const MetaClass* parent;
        bool creatable;
    };
    // Classes marked false are registered and can be found by name, but createObject() returns
    // null for them. DeferredTrigger has Object as its parent, not Trigger.
    const Case cases[] = {
        {"Trigger", &Object::metaClass, true},
        {"PropertyTrigger", &Trigger::metaClass, true},
        {"EventTrigger", &Trigger::metaClass, true},
        {"DeferredTrigger", &Object::metaClass, false},
        {"TriggerAction", &Object::metaClass, false},
        {"MethodInvoker", &TriggerAction::metaClass, true},
        {"PropertySetter", &TriggerAction::metaClass, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetaClass* record = ClassRegistry::instance().findClass(c.name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getParent(), c.parent);
        Object* made = record->createObject();
        EXPECT_EQ(made != nullptr, c.creatable);
        if (made) {
            EXPECT_TRUE(made->isClass(record));
            made->release();
        }
    }
}

}  // namespace
