// Component: initialisation with roll-back, termination, command routing, named objects,
// the children's state, property paths and script methods.
#include "quorix/component/component.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"

#include "test_parameter.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quorix::Test::text;
using Quorix::Test::toUTF8;

using namespace Quorix;
using Quorix::Test::makeParameter;

namespace component_test {

// Builds small trees of Component objects and checks what a call on the root does to the nodes
// below it: starting and stopping, commands, saved state, property paths, script calls and change
// signals. Probe stands in as a child whose answers a test can choose, and it writes what happens
// to it into the shared events list, so a test can compare the exact order of calls across the
// tree. The fixture empties that list before each test. Trees take ownership of their children
// through adopt, while the tests keep bare pointers to them, which are valid only as long as the
// tree lives. Retain counts are compared throughout to show who holds a reference.
std::vector<std::string> events;

// Records its life cycle; answers initialize with a chosen result; handles one command.
class Probe : public Component {
public:
    explicit Probe(const char* name, tresult initResult = kResultOk)
        : Component(text(name)), initResult(initResult) {}

    // The event is recorded before the result is chosen, so a probe that is told to fail still
    // shows up in events. On failure the base class is not called, and the probe therefore never
    // takes the context.
    tresult initialize(IUnknown* newContext) override {
        events.push_back("init " + toUTF8(name));
        if (initResult != kResultOk)
            return initResult;
        return Component::initialize(newContext);
    }
    // Recorded before the base class runs, so events shows the order in which the tree calls
    // terminate.
    tresult terminate() override {
        events.push_back("term " + toUTF8(name));
        return Component::terminate();
    }
    // Both must agree: the flag can only add a refusal, it cannot override one from the base
    // class.
    bool canTerminate() override { return allowTerminate && Component::canTerminate(); }
    // Claims its own category and otherwise leaves the answer to Component, so a probe can also
    // stand in the middle of a tree. The default category "none" matches no command sent in these
    // tests.
    bool checkCommandCategory(const CommandMsg& message) override {
        return std::string(message.category.text()) == category || Component::checkCommandCategory(message);
    }
    // Category and name must both match before the command counts as handled. A check-only message
    // is answered the same way but logged as "checks", which lets a test tell the two modes apart.
    bool interpretCommand(const CommandMsg& message) override {
        if (std::string(message.category.text()) == category && std::string(message.name.text()) == command) {
            events.push_back(toUTF8(name) + (message.isCheckOnly() ? " checks " : " runs ") + command);
            return true;
        }
        return Component::interpretCommand(message);
    }
    using Object::save;
    bool save(const Storage& storage) const override {
        // Without a key nothing is written by the probe, which is how a test gets a child with no
        // state of its own.
        if (!stateKey.empty())
            storage.getAttributes()->setInt(stateKey.c_str(), stateValue);
        return Component::save(storage);
    }
    bool load(const Storage& storage) override {
        // Counted even when there is no key to read, so a test can see whether load was called at
        // all.
        loads++;
        if (!stateKey.empty())
            stateValue = storage.getAttributes()->getInt(stateKey.c_str());
        return Component::load(storage);
    }

    tresult initResult;
    bool allowTerminate = true;
    std::string category = "none";
    std::string command;
    std::string stateKey;
    int64 stateValue = 0;
    int loads = 0;
};

class ComponentTest : public ::testing::Test {
protected:
    // events is a global and outlives each fixture object; without this, entries of an earlier
    // test would appear in the next comparison.
    void SetUp() override { events.clear(); }
};

TEST_F(ComponentTest, ComponentWithoutChildren) {
    Component component(text("mixer"));
    Object context;
    EXPECT_EQ(component.initialize(context.asUnknown()), kResultOk);
    EXPECT_EQ(component.getContext(), context.asUnknown());
    // One reference is the local object's own, the other is held by the initialised component. It
    // must be back to 1 after terminate.
    EXPECT_EQ(context.getRetainCount(), 2u);
    EXPECT_TRUE(component.canTerminate());
    CommandMsg command("Transport", "Stop");
    // With no children there is nobody to pass a command to, so even the category is refused; a
    // component with children answers differently in CommandsTravelDownTheTree.
    EXPECT_FALSE(component.checkCommandCategory(command));
    EXPECT_FALSE(component.interpretCommand(command));
    EXPECT_EQ(component.terminate(), kResultOk);
    EXPECT_EQ(component.getContext(), nullptr);
    EXPECT_EQ(context.getRetainCount(), 1u);
}

TEST_F(ComponentTest, FailingChildRollsTheTreeBack) {
    Component parent(text("root"));
    parent.addChild(adopt(new Probe("first")));
    // Answers 5 from initialize; the parent must hand on exactly this code, not a general failure.
    parent.addChild(adopt(new Probe("second", 5)));
    parent.addChild(adopt(new Probe("third")));
    Object context;
    EXPECT_EQ(parent.initialize(context.asUnknown()), 5);
    // The third child is never started. The second is not terminated because its own initialize
    // failed, so only the first, which had succeeded, is undone.
    EXPECT_EQ(events, (std::vector<std::string>{"init first", "init second", "term first"}));
    EXPECT_EQ(parent.getContext(), nullptr);
    EXPECT_EQ(context.getRetainCount(), 1u);  // no child or parent keeps it
    // Rolling back resets the children but leaves them in the tree, so they can still be found by
    // name.
    EXPECT_EQ(static_cast<Component*>(parent.findChildComponent(text("first")))->getContext(), nullptr);

    events.clear();
    // With the cause of the failure removed, the same tree must start again, which shows that the
    // roll-back left no half-initialised state behind.
    static_cast<Probe*>(parent.findChildComponent(text("second")))->initResult = kResultOk;
    EXPECT_EQ(parent.initialize(context.asUnknown()), kResultOk);
    EXPECT_EQ(parent.terminate(), kResultOk);
    // Children terminate in the reverse of the order in which they were initialised.
    EXPECT_EQ(events, (std::vector<std::string>{"init first", "init second", "init third", "term third",
                                                "term second", "term first"}));
    EXPECT_EQ(context.getRetainCount(), 1u);

    // A single child that refuses is enough to make the parent refuse.
    static_cast<Probe*>(parent.findChildComponent(text("third")))->allowTerminate = false;
    EXPECT_FALSE(parent.canTerminate());
}

TEST_F(ComponentTest, CommandsTravelDownTheTree) {
    Component root(text("root"));
    // The bare pointer stays usable after adopt hands the reference to the root, because root
    // lives until the end of the test.
    auto* transport = new Probe("transport");
    transport->category = "Transport";
    transport->command = "Stop";
    auto* mixer = new Component(text("mixer"));
    auto* channel = new Probe("channel");
    channel->category = "Edit";
    channel->command = "Mute";
    mixer->addChild(adopt(channel));
    root.addChild(adopt(new Component(text("empty"))));
    root.addChild(adopt(mixer));
    root.addChild(adopt(transport));

    // A component with children accepts a category that none of them claims. The real decision is
    // made by interpretCommand, which may still return false.
    EXPECT_TRUE(root.checkCommandCategory(CommandMsg("Anything", "x")));
    EXPECT_TRUE(root.interpretCommand(CommandMsg("Transport", "Stop")));
    // Reaches the channel two levels down, through a mixer that has no handling of its own.
    EXPECT_TRUE(root.interpretCommand(CommandMsg("Edit", "Mute")));
    // The channel claims "Edit" but not the name "Solo", so it falls back to Component, finds no
    // children and reports the command as not handled; no event is written.
    EXPECT_FALSE(root.interpretCommand(CommandMsg("Edit", "Solo")));
    EXPECT_EQ(events, (std::vector<std::string>{"transport runs Stop", "channel runs Mute"}));

    // The script method: check only with a third argument that is a non-zero number.
    events.clear();
    Variant result;
    Message run("interpretCommand", Variant("Transport"), Variant("Stop"));
    ASSERT_TRUE(root.invokeMethod(result, run));
    EXPECT_EQ(result.intValue(), 1);
    Message check("interpretCommand", Variant("Transport"), Variant("Stop"), Variant(1.0));
    ASSERT_TRUE(root.invokeMethod(result, check));
    // 0.5 does not count as a non-zero number here: the command is run, which gives the last
    // "transport runs Stop" in the list below.
    Message notCheck("interpretCommand", Variant("Transport"), Variant("Stop"), Variant(0.5));
    root.invokeMethod(result, notCheck);
    // The command name is a number instead of a string, so nothing is run. The result is reused
    // from calls that found a handler, so the 0 expected next has to come from this call.
    Message unknown("interpretCommand", Variant("Transport"), Variant(int64(3)));
    root.invokeMethod(result, unknown);
    EXPECT_EQ(result.intValue(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"transport runs Stop", "transport checks Stop",
                                                "transport runs Stop"}));
}

TEST_F(ComponentTest, NamedObjectsAndText) {
    Component component(text("mixer"));
    Object a, b, c;
    component.addObject("view", a.asUnknown());
    // A second object under a name already taken does not replace the first: looking up "view"
    // still gives a.
    component.addObject("view", b.asUnknown());
    // Names are case-sensitive, so this is a separate entry.
    component.addObject("View", c.asUnknown());
    EXPECT_EQ(component.getObject("view", UID()), a.asUnknown());
    EXPECT_EQ(component.getObject("View", UID()), c.asUnknown());
    EXPECT_EQ(component.getObject("missing", UID()), nullptr);
    // The component stores only the pointer, so whoever adds an object must keep it alive for as
    // long as it may be looked up.
    EXPECT_EQ(a.getRetainCount(), 1u);  // not retained

    String out;
    // While no title is set the text is the name; once there is a title, it takes the place of the
    // name.
    ASSERT_TRUE(component.toString(out));
    EXPECT_EQ(toUTF8(out), "mixer");
    component.setTitle(text("Mixer"));
    component.toString(out);
    EXPECT_EQ(toUTF8(out), "Mixer");
}

TEST_F(ComponentTest, CopiesHaveNoContextAndNoNamedObjects) {
    Object context;
    auto* parameter = makeParameter("p", Variant(int64(1)));
    {
        Component source(text("source"), text("Source"));
        // The container takes over the reference it is given. share adds one for it, where adopt
        // would give away the one the test releases at the end.
        source.getParameters().add(share(parameter->asParameter()), 1);  // the test keeps its own
        source.addChild(adopt(new Component(text("child"))));
        source.addObject("named", context.asUnknown());
        // The context is now held three times: by the local object, by the source and by its
        // child.
        source.initialize(context.asUnknown());
        source.setFlags(2);
        auto* copy = static_cast<Component*>(source.clone());
        // A copy starts uninitialised, even when its source is running, and has to be initialised
        // itself before it has a context.
        EXPECT_EQ(copy->getContext(), nullptr);
        EXPECT_EQ(copy->getObject("named", UID()), nullptr);
        EXPECT_EQ(copy->findParameter("p"), parameter->asParameter());
        // The parameter is shared and not cloned: one reference each for the test, the source and
        // the copy.
        EXPECT_EQ(parameter->getRetainCount(), 3u);
        // The copied container must report to the copy. If it kept the source's controller, the
        // copy's container would be tied to another component.
        EXPECT_EQ(copy->getParameters().getController(), copy->asParamObserver());
        EXPECT_NE(copy->findChildComponent(text("child")), nullptr);
        EXPECT_EQ(toUTF8(copy->getTitle()), "Source");
        EXPECT_EQ(copy->getFlags(), 2);
        copy->release();
        // Unchanged by making and releasing the copy, since the copy never took the context.
        EXPECT_EQ(context.getRetainCount(), 3u);  // the source and its child
    }
    // The source was not terminated, yet its destruction and that of its child give back both
    // references.
    EXPECT_EQ(context.getRetainCount(), 1u);
    EXPECT_EQ(parameter->getRetainCount(), 1u);
    parameter->release();
}

TEST_F(ComponentTest, ChildrenStateIsSavedAndLoaded) {
    Component root(text("root"));
    auto* left = new Probe("left");
    left->stateKey = "volume";
    left->stateValue = 7;
    auto* silent = new Probe("silent");  // saves nothing
    auto* withParams = new Component(text("params"));
    withParams->getParameters().add(
        adopt(makeParameter("level", Variant(0.25), ParamFlags::kStorable)->asParameter()), 1);
    root.addChild(adopt(left));
    root.addChild(adopt(silent));
    root.addChild(adopt(withParams));

    Attributes state;
    Storage storage(&state);
    ASSERT_TRUE(root.saveChildren(storage));
    // One entry each for "left" and "params". A child whose list stays empty gets no entry in the
    // parent's list.
    EXPECT_EQ(state.countAttributes(), 2);
    // Each child's state is a nested list stored under the child's name, so the names of siblings
    // have to differ for their states to stay apart.
    ASSERT_NE(state.getAttributes("left"), nullptr);
    EXPECT_EQ(state.getAttributes("left")->getInt("volume"), 7);
    EXPECT_EQ(state.getAttributes("params")->getFloat("level"), 0.25);
    EXPECT_FALSE(state.containsAttribute("silent"));

    // Both values are changed after saving, so that finding 7 and 0.25 again can only be the work
    // of loadChildren.
    left->stateValue = 0;
    withParams->findParameter("level")->setValue(Variant(0.0), false);
    // With false, a child that has no stored entry is skipped, so silent is not loaded. With true,
    // as further down, it is loaded as well.
    ASSERT_TRUE(root.loadChildren(storage, false));
    EXPECT_EQ(left->stateValue, 7);
    Variant level;
    withParams->findParameter("level")->getValue(level);
    EXPECT_EQ(level.floatValue(), 0.25);
    EXPECT_EQ(silent->loads, 0);
    ASSERT_TRUE(root.loadChildren(storage, true));
    EXPECT_EQ(silent->loads, 1);  // loaded from an empty list
}

TEST_F(ComponentTest, PropertyPaths) {
    Component root(text("root"));
    auto* mixer = new Component(text("mixer"));
    mixer->addChild(adopt(new Component(text("ch1"))));
    root.addChild(adopt(mixer));
    // A name made of digits, so that a path in brackets can be read both as a name and as an
    // index.
    auto* numbered = new Component(text("1"));
    root.addChild(adopt(numbered));
    auto* transport = new Component(text("transport"), text("Transport"));
    root.addChild(adopt(transport));
    root.getParameters().add(adopt(makeParameter("gain", Variant(0.5))->asParameter()), 1);
    root.getParameters().add(
        adopt(makeParameter("locked", Variant(int64(2)), ParamFlags::kReadOnly)->asParameter()), 2);
    // The last argument makes the parameter disabled, for the paramEnabled and paramEditable
    // cases; a disabled parameter is not editable even without the read-only flag.
    root.getParameters().add(adopt(makeParameter("off", Variant(int64(3)), 0, false)->asParameter()), 3);
    // Lives in a named list and not among the root's own parameters.
    root.getParameters().addToList("steps", adopt(makeParameter("s0", Variant(int64(4)))->asParameter()), 4);
    Object named;
    root.addObject("helper", named.asUnknown());

    auto object = [](IUnknown* unknown) { return nativeObjectCast(unknown); };
    // One row for each path. number is compared for "int", textValue for "string"; a "float" uses
    // textValue if there is one and number otherwise, and a null target expects an object value
    // that is null. The rows also fix how paths are read: the first closing bracket ends the
    // argument, so "children[a]b]" looks for "a"; text after it is ignored; a missing bracket
    // makes the path unknown. "numChildrenX" is accepted by its beginning, while "names" is not
    // taken for "name".
    struct Case {
        const char* path;
        bool handled;
        const char* kind;  // "int", "float", "string", "object"
        int64 number;
        const char* textValue;
        Object* target;
    } cases[] = {
        {"name", true, "string", 0, "root", nullptr},
        {"title", true, "string", 0, "root", nullptr},
        {"self", true, "object", 0, nullptr, &root},
        {"parent", true, "object", 0, nullptr, nullptr},
        {"children[mixer]", true, "object", 0, nullptr, mixer},
        {"children[1]", true, "object", 0, nullptr, numbered},  // the name wins over the index
        {"children[2]", true, "object", 0, nullptr, transport},
        {"children[7]", true, "object", 0, nullptr, nullptr},
        {"children[-1]", true, "object", 0, nullptr, nullptr},
        {"children[nothing]", true, "object", 0, nullptr, nullptr},
        {"children[mixer]tail", true, "object", 0, nullptr, mixer},
        {"children[a]b]", true, "object", 0, nullptr, nullptr},
        {"children[mixer", false, nullptr, 0, nullptr, nullptr},
        {"hasChild[mixer/ch1]", true, "int", 1, nullptr, nullptr},
        {"hasChild[mixer/ch2]", true, "int", 0, nullptr, nullptr},
        {"hasChild[]", true, "int", 0, nullptr, nullptr},
        {"numChildren", true, "int", 3, nullptr, nullptr},
        {"numChildrenX", true, "int", 3, nullptr, nullptr},
        {"hasParam[gain]", true, "int", 1, nullptr, nullptr},
        {"hasParam[Gain]", true, "int", 0, nullptr, nullptr},
        {"hasParam[x", false, nullptr, 0, nullptr, nullptr},
        {"hasProperty[numChildren]", true, "int", 1, nullptr, nullptr},
        {"hasProperty[bogus]", true, "int", 0, nullptr, nullptr},
        {"paramValue[gain]", true, "float", 0, "0.5", nullptr},
        {"paramValue[missing]", true, "int", 0, nullptr, nullptr},
        {"paramValue[@steps]", true, "int", 0, nullptr, nullptr},
        {"paramEnabled[gain]", true, "int", 1, nullptr, nullptr},
        {"paramEnabled[off]", true, "int", 0, nullptr, nullptr},
        {"paramEnabled[missing]", true, "int", 0, nullptr, nullptr},
        {"paramMin[gain]", true, "float", 0, nullptr, nullptr},
        {"paramMax[gain]", true, "float", 100, nullptr, nullptr},
        {"paramMin[missing]", false, nullptr, 0, nullptr, nullptr},
        {"paramMax[missing]", false, nullptr, 0, nullptr, nullptr},
        {"paramEditable[gain]", true, "int", 1, nullptr, nullptr},
        {"paramEditable[locked]", true, "int", 0, nullptr, nullptr},
        {"paramEditable[off]", true, "int", 0, nullptr, nullptr},
        {"hasObject[helper]", true, "int", 1, nullptr, nullptr},
        {"hasObject[Helper]", true, "int", 0, nullptr, nullptr},
        {"bogus", false, nullptr, 0, nullptr, nullptr},
        {"Name", false, nullptr, 0, nullptr, nullptr},
        {"names", false, nullptr, 0, nullptr, nullptr},
        {"", false, nullptr, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A value that no row expects, so a path that is not handled can be shown to leave it
        // alone, and a handled one has to overwrite it.
        Variant value(-99.0);
        EXPECT_EQ(root.getProperty(value, c.path), c.handled);
        if (!c.handled) {
            EXPECT_EQ(value.floatValue(), -99.0);  // untouched
            // Rows that are not handled have a null kind, which must not reach the std::string
            // below.
            continue;
        }
        std::string kind = c.kind;
        if (kind == "int") {
            ASSERT_TRUE(value.isInt());
            EXPECT_EQ(value.intValue(), c.number);
        } else if (kind == "float") {
            ASSERT_TRUE(value.isFloat());
            // For example "0.5" is parsed to 0.5 for paramValue[gain], while paramMax[gain] has no
            // text and compares with 100.0.
            EXPECT_EQ(value.floatValue(), c.textValue ? std::stod(c.textValue) : double(c.number));
        } else if (kind == "string") {
            ASSERT_TRUE(value.isString());
            EXPECT_EQ(toUTF8(value.asString()), c.textValue);
        } else {
            ASSERT_TRUE(value.isObject());
            EXPECT_EQ(object(value.objectValue()), c.target);
        }
    }

    // Paths relative to a child; the title of a child with a title.
    Variant value;
    // Goes up from the mixer to the root and then down to its child "transport".
    ASSERT_TRUE(mixer->getProperty(value, "hasChild[../transport]"));
    EXPECT_EQ(value.intValue(), 1);
    ASSERT_TRUE(mixer->getProperty(value, "parent"));
    EXPECT_EQ(object(value.objectValue()), &root);
    ASSERT_TRUE(transport->getProperty(value, "title"));
    EXPECT_EQ(toUTF8(value.asString()), "Transport");
    // The title can be read by path but not set by path.
    EXPECT_FALSE(root.setProperty("title", Variant("x")));
}

TEST_F(ComponentTest, ScriptMethodsAndClassRecord) {
    Component root(text("root"));
    auto* gain = makeParameter("gain", Variant(0.5));
    root.getParameters().add(adopt(gain->asParameter()), 1);
    root.getParameters().addToList("steps", adopt(makeParameter("s0", Variant(int64(4)))->asParameter()), 2);
    root.addChild(adopt(new Component(text("child"))));

    // An argument that finds nothing, or is not a string, still counts as a handled call and gives
    // an object value that is null.
    struct {
        Variant argument;
        IParameter* expected;
    } cases[] = {{Variant("gain"), gain->asParameter()},
                 {Variant("@steps[0]"), root.findParameter("@steps[0]")},
                 {Variant("missing"), nullptr},
                 {Variant(int64(1)), nullptr}};
    for (const auto& c : cases) {
        // Declared inside the loop so that its reference is released after each round; the count
        // of 1 checked after the loop depends on that.
        Variant result;
        ASSERT_TRUE(root.invokeMethod(result, Message("findParameter", c.argument)));
        ASSERT_TRUE(result.isObject());
        EXPECT_EQ(result.objectValue(), static_cast<IUnknown*>(c.expected));
        if (c.expected) {
            EXPECT_TRUE(result.isShared());  // the result holds a reference of its own
        }
    }
    EXPECT_EQ(gain->getRetainCount(), 1u);

    Variant found;
    ASSERT_TRUE(root.invokeMethod(found, Message("find", Variant("child"))));
    EXPECT_NE(found.objectValue(), nullptr);
    Variant none;
    // An unknown method makes invokeMethod itself return false, unlike a known method that finds
    // nothing.
    EXPECT_FALSE(root.invokeMethod(none, Message("bogus")));

    MetaClass* record = ClassRegistry::instance().findClass("Component");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->getParent()->getName(), "ObjectNode");
    // Methods and properties are checked by position, so adding an entry ahead of these or
    // reordering them changes what the checks see.
    EXPECT_STREQ(record->methods[0].name, "findParameter");
    EXPECT_STREQ(record->methods[1].arguments,
                 "category: string, name: string, checkOnly: bool = false, invoker: Object = null");
    EXPECT_EQ(record->properties[2].type, 0x10002u);
    EXPECT_STREQ(record->properties[2].typeName, "Component");
    EXPECT_EQ(record->properties[0].type, 0x10301u);
    Object* made = record->createObject();
    ASSERT_NE(made, nullptr);
    // createObject hands its caller a reference, which has to be released here.
    made->release();

    // Interfaces.
    for (const UID& iid :
         {IComponent::iid, IExtensionProvider::iid, IController::iid, IParamObserver::iid, IViewFactory::iid,
          ICommandHandler::iid, IContextMenuHandler::iid, IObjectNode::iid}) {
        void* out = nullptr;
        ASSERT_EQ(root.queryInterface(iid, &out), kResultOk);
        // Each successful query adds a reference, so it is given back in every round.
        static_cast<IUnknown*>(out)->release();
    }
}

TEST_F(ComponentTest, PropertyChangeIsSignalled) {
    // Turns each message into its id and first argument, such as "propertyChanged title", so that
    // order and content can be compared as plain strings.
    struct Observer : Object {
        void notify(ISubject*, const IMessage& message) override {
            String path;
            message.getArg(0).toString(path);
            seen.push_back(std::string(message.getID().text()) + " " + toUTF8(path));
        }
        std::vector<std::string> seen;
    } observer;
    Component component(text("c"));
    component.addObserver(observer.asObserver());
    // The path is built from the name alone; this component has no child called "mixer". The
    // signal arrives at once.
    component.signalHasChildChanged(text("mixer"));
    // The second argument defers the signal: it is missing from the comparison that follows and
    // arrives only when the signal handler is flushed.
    component.signalPropertyChanged("title", true);
    EXPECT_EQ(observer.seen, (std::vector<std::string>{"propertyChanged hasChild[mixer]"}));
    GetSignalHandler()->flush();
    EXPECT_EQ(observer.seen.size(), 2u);
    EXPECT_EQ(observer.seen.back(), "propertyChanged title");
    // Ends the registration while both objects are still alive.
    component.removeObserver(observer.asObserver());
}

}  // namespace component_test
