// ComponentAlias and DeepComponentAlias: what they hand to the aliased object, what they answer
// without one, their life cycle with the object's, and the mirrored tree of a deep alias.
#include "quorix/component/componentalias.h"
#include "quorix/object/attributes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/storage.h"

#include "test_parameter.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quorix::Test::text;
using Quorix::Test::toUTF8;

using namespace Quorix;
using Quorix::Test::makeParameter;

namespace component_alias_test {

using Log = std::vector<std::string>;

// Views and menus are opaque to the alias: it passes their addresses on (and the bounds').
struct Opaque {
    int32 marker = 0;
};

IContextMenu& menuOf(Opaque& opaque) {
    return *reinterpret_cast<IContextMenu*>(&opaque);
}

IView* viewOf(Opaque& opaque) {
    return reinterpret_cast<IView*>(&opaque);
}

// A child component of an alias that writes its life cycle into a log.
class Probe : public Component {
public:
    Probe(const char* name, Log& log) : Component(text(name)), log(log) {}
    tresult initialize(IUnknown* newContext) override {
        log.push_back("init " + toUTF8(name));
        return Component::initialize(newContext);
    }
    tresult terminate() override {
        log.push_back("terminate " + toUTF8(name));
        return Component::terminate();
    }
    Log& log;
};

// The aliased object: a component with stored values, views, menus, commands, extensions and
// a property of its own, which records what reaches it.
class PlugIn : public Component, public IPersistAttributes {
public:
    explicit PlugIn(Log& log) : Component(text("plugIn")), log(log) {
        getParameters().add(adopt(makeParameter("gain", Variant(int64(7)))), 11);
        getParameters().add(adopt(makeParameter("pan", Variant(int64(50)))), 12);
        addObject("named", named.asUnknown());
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPersistAttributes)
        return Component::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    // The context field of the alias that initialises this object, as the object sees it.
    std::string aliasContext(IUnknown* aliasObject) {
        auto alias = queryInterfacePtr<IComponentAlias>(aliasObject);
        if (!alias)
            return "no alias";
        IUnknown* seen = alias->getAliasContext();
        return seen == expectedContext ? "context" : seen ? "other" : "none";
    }

    tresult initialize(IUnknown* newContext) override {
        log.push_back("plugIn init with " + aliasContext(newContext));
        initContext = newContext;
        if (initResult != kResultOk)
            return initResult;
        return Component::initialize(newContext);
    }
    tresult terminate() override {
        log.push_back("plugIn terminate with " + aliasContext(context.get()));
        Component::terminate();
        return terminateResult;
    }
    bool canTerminate() override { return canTerminateAnswer; }

    IUnknown* getExtension(const CString& extensionName) override {
        return extensionName == CString("Resolver") ? named.asUnknown() : nullptr;
    }
    IView* createView(const CString& viewName, const Variant& data, const Rect& bounds) override {
        log.push_back("view " + std::string(viewName.text()) + " " + std::to_string(data.asLargeInt()));
        lastBounds = &bounds;
        return viewOf(view);
    }
    bool checkCommandCategory(const CommandMsg& message) override {
        return message.category == CString("PlugIn");
    }
    bool interpretCommand(const CommandMsg& message) override {
        log.push_back(std::string("command ") + message.name.text());
        return true;
    }
    tresult appendContextMenu(IContextMenu& menu) override {
        lastMenu = &menu;
        return kResultFalse;
    }
    bool getProperty(Variant& value, const CString& path) override {
        if (path != CString("plugInValue"))
            return false;
        value = int32(99);
        return true;
    }

    // IPersistAttributes
    tresult storeValues(IAttributeList& values) override {
        if (persistResult == kResultOk)
            values.setAttribute("level", Variant(int32(level)), 0);
        return persistResult;
    }
    tresult restoreValues(IAttributeList& values) override {
        Variant value;
        if (values.getAttribute(value, "level"))
            level = value.asInt();
        return persistResult;
    }

    Log& log;
    Object named;
    Opaque view;
    IUnknown* expectedContext = nullptr;
    IUnknown* initContext = nullptr;
    const Rect* lastBounds = nullptr;
    IContextMenu* lastMenu = nullptr;
    tresult initResult = kResultOk;
    tresult terminateResult = kResultOk;
    tresult persistResult = kResultOk;
    bool canTerminateAnswer = false;
    int32 level = 3;
};

//------------------------------------------------------------------------------------------
// Without an object
//------------------------------------------------------------------------------------------

TEST(ComponentAlias, AnswersWithoutAnObject) {
    ComponentAlias alias;
    EXPECT_TRUE(alias.getName().isEmpty());
    EXPECT_TRUE(alias.getTitle().isEmpty());
    EXPECT_FALSE(alias.hasObject());
    EXPECT_EQ(alias.getAliasedObject(), nullptr);

    // Its own parameters and named objects: only the named objects are offered.
    alias.getParameters().add(adopt(makeParameter("own", Variant(int64(1)))), 1);
    Object named;
    alias.addObject("named", named.asUnknown());
    EXPECT_EQ(alias.countParameters(), 0);
    EXPECT_EQ(alias.getParameterAt(0), nullptr);
    EXPECT_EQ(alias.findParameter("own"), nullptr);
    EXPECT_EQ(alias.getParameterByTag(1), nullptr);
    EXPECT_EQ(alias.getObject("named", UID()), named.asUnknown());
    EXPECT_EQ(alias.getExtension("Resolver"), nullptr);

    const Rect bounds(1, 2, 3, 4);
    EXPECT_EQ(alias.createView("view", Variant(int32(1)), bounds), nullptr);
    Opaque menu;
    EXPECT_EQ(alias.appendContextMenu(menuOf(menu)), tresult(0x80004001u));
    EXPECT_TRUE(alias.canTerminate());
    EXPECT_EQ(alias.findChild(text("plugInUnknown")), nullptr);
    EXPECT_EQ(alias.getClassID(), ComponentAlias::metaClass.classID);

    Attributes values;
    Storage storage(&values);
    EXPECT_TRUE(alias.load(storage));
    EXPECT_TRUE(alias.save(storage));
    EXPECT_TRUE(values.isEmpty());  // the alias's own parameters are not saved either

    // Commands: the routing of a plain component.
    CommandMsg command("Any", "Thing");
    EXPECT_FALSE(alias.checkCommandCategory(command));
    EXPECT_FALSE(alias.interpretCommand(command));
    auto* child = new Component(text("child"));
    ASSERT_TRUE(alias.addChild(adopt(child)));
    EXPECT_TRUE(alias.checkCommandCategory(command));

    // Properties: the property paths of a component.
    Variant value;
    ASSERT_TRUE(alias.getProperty(value, "numChildren"));
    EXPECT_EQ(value.asLargeInt(), 1);
    EXPECT_FALSE(alias.getProperty(value, "plugInValue"));

    // The interfaces of a component, and its own.
    for (const UID& iid : {IComponentAlias::iid, IComponent::iid, IController::iid, IObjectNode::iid,
                           IObject::iid, ICommandHandler::iid, IViewFactory::iid, IContextMenuHandler::iid,
                           IExtensionProvider::iid, IParamObserver::iid}) {
        void* answer = nullptr;
        ASSERT_EQ(alias.queryInterface(iid, &answer), kResultOk);
        static_cast<IUnknown*>(answer)->release();
    }
    EXPECT_EQ(alias.getRetainCount(), 1u);
}

TEST(ComponentAlias, RecordsAndClasses) {
    EXPECT_EQ(std::string(ComponentAlias::metaClass.getName()), "ComponentAlias");
    EXPECT_EQ(ComponentAlias::metaClass.getParent(), &Component::metaClass);
    EXPECT_EQ(std::string(DeepComponentAlias::metaClass.getName()), "DeepComponentAlias");
    EXPECT_EQ(DeepComponentAlias::metaClass.getParent(), &ComponentAlias::metaClass);
    EXPECT_EQ(ClassRegistry::instance().findClass("DeepComponentAlias"), &DeepComponentAlias::metaClass);

    auto made = adopt(ComponentAlias::metaClass.createObject());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isClass(&ComponentAlias::metaClass));
    auto deep = adopt(DeepComponentAlias::metaClass.createObject());
    ASSERT_TRUE(deep);
    EXPECT_TRUE(deep->canCast(&ComponentAlias::metaClass));
}

//------------------------------------------------------------------------------------------
// setObject, releasing
//------------------------------------------------------------------------------------------

TEST(ComponentAlias, SetObjectTakesTheNodesNameAndId) {
    auto node = adopt(new ObjectNode(text("mixer")));
    Object plain;
    auto alias = adopt(new ComponentAlias);
    EXPECT_TRUE(alias->setObject(node->asObjectNode()));
    EXPECT_EQ(toUTF8(alias->getName()), "mixer");
    EXPECT_EQ(alias->getUID(), node->getUID());
    EXPECT_TRUE(isSameObject(alias->getAliasedObject(), node->asUnknown()));
    EXPECT_EQ(alias->findChild(text("plugInUnknown")), node->asObjectNode());
    EXPECT_EQ(node->getRetainCount(), 2u);

    // An object without a node keeps the alias's name.
    EXPECT_TRUE(alias->setObject(plain.asUnknown()));
    EXPECT_EQ(toUTF8(alias->getName()), "mixer");
    EXPECT_EQ(node->getRetainCount(), 1u);  // the first object went
    EXPECT_EQ(plain.getRetainCount(), 2u);
    EXPECT_TRUE(isSameObject(alias->getAliasedObject(), plain.asUnknown()));
    EXPECT_EQ(alias->findChild(text("plugInUnknown")), nullptr);

    EXPECT_TRUE(alias->setObject(nullptr));
    EXPECT_FALSE(alias->hasObject());
    EXPECT_EQ(plain.getRetainCount(), 1u);
    EXPECT_EQ(toUTF8(alias->getName()), "mixer");
}

// Objects the plug-in manager makes and describes: a meter without a node and a node.
constexpr UID kMeterClass{0x5D1E7A20, 0x3B4C, 0x4D5E, 0x8F, 0x60, 0x71, 0x82, 0x93, 0xA4, 0xB5, 0xC6};
constexpr UID kNodeClass{0x5D1E7A20, 0x3B4C, 0x4D5E, 0x8F, 0x60, 0x71, 0x82, 0x93, 0xA4, 0xB5, 0xC7};

template <class Base>
class Described : public Base, public IPlugInInstance {
public:
    using Base::Base;
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPlugInInstance)
        return Base::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    void setPlugInClassID(const UID& id) override { classID = id; }
    const UID& getPlugInClassID() override { return classID; }
    UID classID;
};

class DescribingFactory : public Unknown, public IObjectFactory, public IClassDescriber {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        AutoPtr<IUnknown> made;
        if (classID == kMeterClass)
            made = adopt((new Described<Object>)->asUnknown());
        else if (classID == kNodeClass)
            made = adopt((new Described<ObjectNode>(text("node")))->asUnknown());
        else
            return kClassNotRegistered;
        return made->queryInterface(iid, object);
    }
    bool describeClass(PlugInClassDescription& description, const UID& classID) override {
        if (classID != kMeterClass && classID != kNodeClass)
            return false;
        description.classID = classID;
        description.name = text(classID == kMeterClass ? "Level Meter" : "Node Class");
        return true;
    }
};

tresult DescribingFactory::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
    QUORIX_QUERY_INTERFACE(iid, object, IClassDescriber)
    return Unknown::queryInterface(iid, object);
}

// An alias with a name of its own before it gets an object.
class NamedAlias : public ComponentAlias {
public:
    explicit NamedAlias(const char* name) { setName(text(name)); }
};

class AliasOfDescribedObjects : public ::testing::Test {
protected:
    AutoPtr<DescribingFactory> factory = adopt(new DescribingFactory);
    void SetUp() override { ASSERT_EQ(GetPlugInManager()->registerFactory(factory->unknown()), kResultOk); }
    void TearDown() override { GetPlugInManager()->unregisterFactory(factory->unknown()); }
    static AutoPtr<IUnknown> make(const UID& classID) {
        IUnknown* object = nullptr;
        EXPECT_EQ(GetPlugInManager()->createInstance(classID, IUnknown::iid, reinterpret_cast<void**>(&object)),
                  kResultOk);
        return adopt(object);
    }
};

TEST_F(AliasOfDescribedObjects, TheDescriptionNamesAnObjectWithoutNodeAndGivesTheClassId) {
    struct Case {
        const char* name;
        const UID& classID;
        const char* aliasName;  // the name before: "before"
    };
    const Case cases[] = {
        {"no node: the description's name", kMeterClass, "Level Meter"},
        {"a node: the node's name", kNodeClass, "node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoPtr<ComponentAlias> alias = adopt(new NamedAlias("before"));
        EXPECT_TRUE(alias->setObject(make(c.classID).get()));
        EXPECT_EQ(toUTF8(alias->getName()), c.aliasName);
        EXPECT_EQ(alias->getClassID(), c.classID);
        auto copy = adopt(static_cast<ComponentAlias*>(alias->clone()));
        EXPECT_EQ(copy->getClassID(), c.classID);

        // Without the object the alias's own class id is back.
        alias->releaseObject();
        EXPECT_EQ(alias->getClassID(), ComponentAlias::metaClass.classID);
        EXPECT_EQ(toUTF8(alias->getName()), c.aliasName);
    }

    // An object that is not described leaves name and class id alone.
    AutoPtr<ComponentAlias> alias = adopt(new NamedAlias("kept"));
    Object plain;
    alias->setObject(plain.asUnknown());
    EXPECT_EQ(toUTF8(alias->getName()), "kept");
    EXPECT_EQ(alias->getClassID(), ComponentAlias::metaClass.classID);
    // After a described object, only its name stays.
    alias->setObject(make(kMeterClass).get());
    EXPECT_EQ(alias->getClassID(), kMeterClass);
    alias->setObject(plain.asUnknown());
    EXPECT_EQ(toUTF8(alias->getName()), "Level Meter");
    EXPECT_EQ(alias->getClassID(), ComponentAlias::metaClass.classID);
    alias->setObject(nullptr);
}

TEST(ComponentAlias, SetObjectWithItsOwnObjectKeepsIt) {
    auto alias = adopt(new ComponentAlias);
    alias->setObject(adopt(new ObjectNode(text("only"))).get()->asObjectNode());
    // The alias holds the only reference now.
    IUnknown* object = alias->getAliasedObject();
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(alias->setObject(object));
    ASSERT_EQ(alias->getAliasedObject(), object);
    EXPECT_EQ(toUTF8(alias->getName()), "only");
    IObjectNode* node = alias->findChild(text("plugInUnknown"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(toUTF8(node->getName()), "only");
}

TEST(ComponentAlias, ChildNamedLikeTheObjectOnAPlainComponent) {
    Component plain(text("plain"));
    auto* child = new Component(text("plugInUnknown"));
    ASSERT_TRUE(plain.addChild(adopt(child)));
    EXPECT_EQ(plain.findChild(text("plugInUnknown")), child->asObjectNode());

    // An alias answers its object for that name, its own children for any other.
    Object plainObject;  // outlives the alias, which holds it
    ComponentAlias alias;
    auto* own = new Component(text("own"));
    ASSERT_TRUE(alias.addChild(adopt(own)));
    auto* shadowed = new Component(text("plugInUnknown"));
    ASSERT_TRUE(alias.addChild(adopt(shadowed)));
    EXPECT_EQ(alias.findChild(text("own")), own->asObjectNode());
    EXPECT_EQ(alias.findChild(text("plugInUnknown")), nullptr);
    alias.setObject(plainObject.asUnknown());
    EXPECT_EQ(alias.findChild(text("plugInUnknown")), nullptr);
}

TEST(ComponentAlias, GivesItsObjectBack) {
    auto node = adopt(new ObjectNode(text("node")));
    {
        auto alias = adopt(new ComponentAlias);
        alias->setObject(node->asObjectNode());
        EXPECT_EQ(node->getRetainCount(), 2u);
        alias->releaseObject();
        EXPECT_FALSE(alias->hasObject());
        EXPECT_EQ(node->getRetainCount(), 1u);
        alias->releaseObject();  // nothing left to give
        EXPECT_EQ(toUTF8(alias->getName()), "node");
    }
    {
        auto alias = adopt(new ComponentAlias);
        alias->setObject(node->asObjectNode());
        auto copy = adopt(static_cast<ComponentAlias*>(alias->clone()));
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->isClass(&ComponentAlias::metaClass));
        EXPECT_EQ(copy->getAliasedObject(), alias->getAliasedObject());
        EXPECT_EQ(toUTF8(copy->getName()), "node");
        EXPECT_EQ(node->getRetainCount(), 3u);
        alias.reset();  // destroyed without releaseObject
        EXPECT_EQ(node->getRetainCount(), 2u);
    }
    EXPECT_EQ(node->getRetainCount(), 1u);
}

//------------------------------------------------------------------------------------------
// Forwarding to the object
//------------------------------------------------------------------------------------------

class AliasOfPlugIn : public ::testing::Test {
protected:
    void SetUp() override {
        alias = adopt(new ComponentAlias);
        plugIn = adopt(new PlugIn(log));
        alias->setObject(plugIn->asComponent());
    }

    Log log;
    AutoPtr<ComponentAlias> alias;
    AutoPtr<PlugIn> plugIn;
};

TEST_F(AliasOfPlugIn, PassesParametersObjectsAndExtensions) {
    EXPECT_EQ(toUTF8(alias->getName()), "plugIn");
    alias->getParameters().add(adopt(makeParameter("own", Variant(int64(1)))), 1);
    EXPECT_EQ(alias->countParameters(), 2);
    EXPECT_EQ(alias->getParameterAt(1), plugIn->findParameter("pan"));
    EXPECT_EQ(alias->getParameterAt(2), nullptr);
    EXPECT_EQ(alias->findParameter("gain"), plugIn->getParameterAt(0));
    EXPECT_EQ(alias->findParameter("own"), nullptr);
    EXPECT_EQ(alias->getParameterByTag(12), plugIn->findParameter("pan"));
    EXPECT_EQ(alias->getParameterByTag(1), nullptr);

    Object ownNamed;
    alias->addObject("own", ownNamed.asUnknown());
    EXPECT_EQ(alias->getObject("named", UID()), plugIn->named.asUnknown());
    EXPECT_EQ(alias->getObject("own", UID()), nullptr);  // the object answers for the names
    EXPECT_EQ(alias->getExtension("Resolver"), plugIn->named.asUnknown());
    EXPECT_EQ(alias->getExtension("Other"), nullptr);
}

TEST_F(AliasOfPlugIn, PassesViewsMenusCommandsAndProperties) {
    const Rect bounds(1, 2, 3, 4);
    EXPECT_EQ(alias->createView("meter", Variant(int32(5)), bounds), viewOf(plugIn->view));
    EXPECT_EQ(plugIn->lastBounds, &bounds);
    Opaque menu;
    EXPECT_EQ(alias->appendContextMenu(menuOf(menu)), kResultFalse);
    EXPECT_EQ(plugIn->lastMenu, &menuOf(menu));

    // The object decides, even against the alias's children.
    auto* child = new Probe("child", log);
    ASSERT_TRUE(alias->addChild(adopt(child)));
    EXPECT_TRUE(alias->checkCommandCategory(CommandMsg("PlugIn", "Go")));
    EXPECT_FALSE(alias->checkCommandCategory(CommandMsg("Other", "Go")));
    EXPECT_TRUE(alias->interpretCommand(CommandMsg("Other", "Go")));

    Variant value;
    ASSERT_TRUE(alias->getProperty(value, "plugInValue"));
    EXPECT_EQ(value.asLargeInt(), 99);
    // What the object does not answer, the alias's own paths do.
    ASSERT_TRUE(alias->getProperty(value, "numChildren"));
    EXPECT_EQ(value.asLargeInt(), 1);
    ASSERT_TRUE(alias->getProperty(value, "hasChild[child]"));
    EXPECT_EQ(value.asLargeInt(), 1);
    EXPECT_FALSE(alias->getProperty(value, "bogus"));

    plugIn->canTerminateAnswer = false;
    EXPECT_FALSE(alias->canTerminate());
    plugIn->canTerminateAnswer = true;
    EXPECT_TRUE(alias->canTerminate());

    EXPECT_EQ(log, (Log{"view meter 5", "command Go"}));
}

TEST_F(AliasOfPlugIn, StoresAndRestoresTheObjectsValues) {
    struct Case {
        const char* label;
        tresult persistResult;
        bool withList;
        bool answer;
    };
    const Case cases[] = {
        {"success", kResultOk, true, true},
        {"failure", kResultFalse, true, false},
        {"no list", kResultFalse, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        plugIn->persistResult = c.persistResult;
        plugIn->level = 3;
        Attributes values;
        Storage storage(c.withList ? &values : nullptr);
        EXPECT_EQ(alias->save(storage), c.answer);
        EXPECT_EQ(values.getInt("level"), c.persistResult == kResultOk ? 3 : 0);

        Attributes stored;
        stored.setInt("level", 8);
        Storage source(c.withList ? &stored : nullptr);
        EXPECT_EQ(alias->load(source), c.answer);
        EXPECT_EQ(plugIn->level, c.withList ? 8 : 3);
    }
}

//------------------------------------------------------------------------------------------
// Life cycle
//------------------------------------------------------------------------------------------

TEST_F(AliasOfPlugIn, InitialisesTheObjectFirstAndTerminatesItLast) {
    ASSERT_TRUE(alias->addChild(adopt(new Probe("first", log))));
    ASSERT_TRUE(alias->addChild(adopt(new Probe("second", log))));
    Object context;
    plugIn->expectedContext = context.asUnknown();

    EXPECT_EQ(alias->initialize(context.asUnknown()), kResultOk);
    // The object is handed the alias itself and can already see the alias's new context.
    EXPECT_TRUE(isSameObject(plugIn->initContext, alias->asUnknown()));
    EXPECT_EQ(alias->getContext(), context.asUnknown());
    EXPECT_EQ(alias->getAliasContext(), context.asUnknown());

    plugIn->terminateResult = kResultFalse;
    EXPECT_EQ(alias->terminate(), kResultFalse);  // the object's answer
    EXPECT_EQ(alias->getContext(), nullptr);
    EXPECT_EQ(log, (Log{"plugIn init with context", "init first", "init second", "terminate second",
                        "terminate first", "plugIn terminate with context"}));
    // Nothing holds on to the context or the alias any more.
    EXPECT_EQ(context.getRetainCount(), 1u);
    EXPECT_EQ(alias->getRetainCount(), 1u);
}

TEST_F(AliasOfPlugIn, TheObjectsFailureStopsTheInitialisation) {
    ASSERT_TRUE(alias->addChild(adopt(new Probe("child", log))));
    Object context;
    plugIn->expectedContext = context.asUnknown();
    plugIn->initResult = kInvalidArgument;

    EXPECT_EQ(alias->initialize(context.asUnknown()), kInvalidArgument);
    // The alias terminated itself: its children, but not the object, which failed.
    EXPECT_EQ(log, (Log{"plugIn init with context", "terminate child"}));
    EXPECT_EQ(alias->getContext(), nullptr);
    EXPECT_EQ(context.getRetainCount(), 1u);
    EXPECT_EQ(alias->getRetainCount(), 1u);
}

TEST(ComponentAlias, AnObjectWithoutLifeCycleLeavesTheComponentOne) {
    Log log;
    Object plain;  // outlives the alias, which holds it
    ComponentAlias alias;
    alias.setObject(plain.asUnknown());
    ASSERT_TRUE(alias.addChild(adopt(new Probe("child", log))));
    Object context;
    EXPECT_EQ(alias.initialize(context.asUnknown()), kResultOk);
    EXPECT_EQ(alias.getContext(), context.asUnknown());
    EXPECT_EQ(alias.terminate(), kResultOk);
    EXPECT_EQ(alias.getContext(), nullptr);
    EXPECT_EQ(log, (Log{"init child", "terminate child"}));
    EXPECT_EQ(plain.getRetainCount(), 2u);
}

TEST(ComponentAlias, InATreeOfComponents) {
    Log log;
    Component root(text("root"));
    auto plugIn = adopt(new PlugIn(log));
    auto* alias = new ComponentAlias;
    alias->setObject(plugIn->asComponent());
    ASSERT_TRUE(root.addChild(adopt(alias)));
    ASSERT_TRUE(root.addChild(adopt(new Probe("after", log))));
    Object context;
    plugIn->expectedContext = context.asUnknown();

    plugIn->initResult = kResultFalse;
    EXPECT_EQ(root.initialize(context.asUnknown()), kResultFalse);
    EXPECT_EQ(log, (Log{"plugIn init with context"}));

    log.clear();
    plugIn->initResult = kResultOk;
    EXPECT_EQ(root.initialize(context.asUnknown()), kResultOk);
    EXPECT_EQ(root.findChildComponent(text("plugIn")), alias);
    EXPECT_EQ(root.findParameter("gain"), nullptr);
    ASSERT_NE(alias->findParameter("gain"), nullptr);
    EXPECT_EQ(root.terminate(), kResultOk);
    EXPECT_EQ(log, (Log{"plugIn init with context", "init after", "terminate after",
                        "plugIn terminate with context"}));
}

//------------------------------------------------------------------------------------------
// DeepComponentAlias
//------------------------------------------------------------------------------------------

// A node tree: root with "first" (which has "inner") and "second".
AutoPtr<ObjectNode> nodeTree() {
    auto root = adopt(new ObjectNode(text("root")));
    auto* first = new ObjectNode(text("first"));
    first->addChild(adopt(new ObjectNode(text("inner"))));
    root->addChild(adopt(first));
    root->addChild(adopt(new ObjectNode(text("second"))));
    return root;
}

// The alias tree as text: "name(child,child(grandchild))", "-" for an alias without object.
std::string shape(const ObjectNode& node) {
    std::string result = toUTF8(node.getName());
    auto* alias = dynamic_cast<const ComponentAlias*>(&node);
    if (alias && !alias->hasObject())
        result += "-";
    if (node.countChildren() == 0)
        return result;
    result += "(";
    for (int32 i = 0; i < node.countChildren(); i++) {
        auto* child = nativeCast<ObjectNode>(node.getChildAt(i));
        result += (i ? "," : "") + (child ? shape(*child) : std::string("?"));
    }
    return result + ")";
}

TEST(DeepComponentAlias, MirrorsTheNodeTree) {
    auto nodes = nodeTree();
    ObjectNode* first = nativeCast<ObjectNode>(nodes->findChild(text("first")));
    ASSERT_NE(first, nullptr);
    {
        auto alias = adopt(new DeepComponentAlias);
        alias->setObject(nodes->asObjectNode());
        EXPECT_EQ(shape(*alias), "root");  // nothing before initialize
        Object context;
        EXPECT_EQ(alias->initialize(context.asUnknown()), kResultOk);
        EXPECT_EQ(shape(*alias), "root(first(inner),second)");

        auto* firstAlias = nativeCast<ComponentAlias>(alias->findChild(text("first")));
        ASSERT_NE(firstAlias, nullptr);
        EXPECT_TRUE(firstAlias->isClass(&DeepComponentAlias::metaClass));
        EXPECT_EQ(firstAlias->getUID(), first->getUID());
        EXPECT_EQ(firstAlias->findChild(text("plugInUnknown")), first->asObjectNode());
        EXPECT_EQ(firstAlias->getContext(), nullptr);  // built, not initialised
        IObjectNode* innerAlias = alias->lookupChild(text("first/inner"));
        ASSERT_NE(innerAlias, nullptr);
        EXPECT_EQ(innerAlias->findChild(text("plugInUnknown")), first->findChild(text("inner")));
        EXPECT_EQ(first->getRetainCount(), 2u);

        // terminate gives the objects back; the aliases stay.
        EXPECT_EQ(alias->terminate(), kResultOk);
        EXPECT_EQ(shape(*alias), "root(first-(inner-),second-)");
        EXPECT_EQ(first->getRetainCount(), 1u);
        EXPECT_EQ(nodes->getRetainCount(), 2u);  // the root alias keeps its own
    }
    EXPECT_EQ(nodes->getRetainCount(), 1u);
    EXPECT_EQ(first->getRetainCount(), 1u);
}

TEST(DeepComponentAlias, RemovingTheChildrenGivesTheirObjectsBack) {
    auto nodes = nodeTree();
    ObjectNode* second = nativeCast<ObjectNode>(nodes->findChild(text("second")));
    auto alias = adopt(new DeepComponentAlias);
    alias->setObject(nodes->asObjectNode());
    ASSERT_EQ(alias->initialize(nullptr), kResultOk);
    auto secondAlias = share(nativeCast<ComponentAlias>(alias->findChild(text("second"))));
    ASSERT_TRUE(secondAlias);
    EXPECT_EQ(second->getRetainCount(), 2u);
    alias->removeAllChildren();
    EXPECT_EQ(alias->countChildren(), 0);
    EXPECT_FALSE(secondAlias->hasObject());
    EXPECT_EQ(second->getRetainCount(), 1u);
    EXPECT_EQ(secondAlias->getRetainCount(), 1u);
}

TEST(DeepComponentAlias, FailingObjectBuildsNothing) {
    Log log;
    auto plugIn = adopt(new PlugIn(log));
    plugIn->addChild(adopt(new Component(text("inside"))));
    plugIn->initResult = kResultFalse;
    auto alias = adopt(new DeepComponentAlias);
    alias->setObject(plugIn->asComponent());
    EXPECT_EQ(alias->initialize(nullptr), kResultFalse);
    EXPECT_EQ(alias->countChildren(), 0);

    plugIn->initResult = kResultOk;
    EXPECT_EQ(alias->initialize(nullptr), kResultOk);
    EXPECT_EQ(shape(*alias), "plugIn(inside)");
    // The child aliases stand for the object's children with everything they offer.
    auto* inside = nativeCast<ComponentAlias>(alias->findChild(text("inside")));
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(isSameObject(inside->getAliasedObject(), plugIn->findChild(text("inside"))));
    EXPECT_EQ(alias->terminate(), kResultOk);
    EXPECT_EQ(shape(*alias), "plugIn(inside-)");
}

// A deep alias whose child aliases are plain ones: they take their nodes, without children.
class ShallowChildren : public DeepComponentAlias {
public:
    ComponentAlias* createChildAlias(IObjectNode*) override { return new ComponentAlias; }
};

// A deep alias that cannot make child aliases.
class NoChildren : public DeepComponentAlias {
public:
    ComponentAlias* createChildAlias(IObjectNode*) override { return nullptr; }
};

TEST(DeepComponentAlias, ChildAliasesComeFromCreateChildAlias) {
    auto nodes = nodeTree();
    {
        auto alias = adopt(new ShallowChildren);
        alias->setObject(nodes->asObjectNode());
        ASSERT_EQ(alias->initialize(nullptr), kResultOk);
        EXPECT_EQ(shape(*alias), "root(first,second)");
        alias->terminate();
        EXPECT_EQ(shape(*alias), "root(first-,second-)");
    }
    {
        auto alias = adopt(new NoChildren);
        alias->setObject(nodes->asObjectNode());
        ASSERT_EQ(alias->initialize(nullptr), kResultOk);
        EXPECT_EQ(shape(*alias), "root");
    }
    EXPECT_EQ(nodes->getRetainCount(), 1u);
}

}  // namespace component_alias_test
