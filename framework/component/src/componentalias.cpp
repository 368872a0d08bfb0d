// ComponentAlias and DeepComponentAlias.
#include "quorix/component/componentalias.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"

#include <utility>

namespace Quorix {

//------------------------------------------------------------------------------------------
// ComponentAlias
//------------------------------------------------------------------------------------------

// A record of its own that is not entered into the class registry.
DEFINE_CLASS_RECORD(ComponentAlias, Component, nullptr, CLASS_CREATE_FUNCTION(ComponentAlias), true)
DEFINE_CLASS_CLONE(ComponentAlias)

ComponentAlias::ComponentAlias() = default;

// A copy stands for the same object as its source, not for a duplicate of it, and takes over the
// class id already found instead of asking the plug-in manager again.
ComponentAlias::ComponentAlias(const ComponentAlias& other)
    : Component(other), IComponentAlias(), aliased(other.aliased), describedClassID(other.describedClassID) {}

// Hands the object back through the plug-in manager; letting the smart pointer go by itself would
// skip that step.
ComponentAlias::~ComponentAlias() {
    releaseObject();
}

// Takes on the identity of the object. A null object empties the alias and is no failure, so
// callers test hasObject to learn whether anything is held.
bool ComponentAlias::setObject(IUnknown* object) {
    // The new object is held before the old one goes, which may be the same object.
    aliased = queryInterfacePtr<IUnknown>(object);
    describedClassID = UID();
    if (!aliased)
        return true;
    PlugInClassDescription description;
    const bool described = GetPlugInManager()->getClassDescription(description, aliased.get());
    if (described)
        describedClassID = description.classID;
    // The node's own name comes before the name in the class description, and only a node supplies
    // a uid. An object with neither leaves the alias's name as it was.
    if (auto node = queryInterfacePtr<IObjectNode>(aliased.get())) {
        setName(node->getName());
        uid = node->getUID();
    } else if (described) {
        setName(description.name);
    }
    return true;
}

// Detaching passes the alias's reference to the plug-in manager and leaves the pointer null. A
// second call does nothing, so the destructor may follow an explicit release.
void ComponentAlias::releaseObject() {
    describedClassID = UID();
    if (aliased)
        GetPlugInManager()->releaseInstance(aliased.detach());
}

// The object reads straight from the alias's attributes, with no level in between. An object that
// cannot persist, or a storage without attributes, counts as success, because there is nothing to
// restore.
bool ComponentAlias::load(const Storage& storage) {
    auto persistence = queryInterfacePtr<IPersistAttributes>(aliased.get());
    Attributes* values = storage.getAttributes();
    if (!persistence || !values)
        return true;
    return persistence->restoreValues(*values) == kResultOk;
}

// An object that cannot persist leaves the attributes empty, and Component::saveChildren then
// writes no entry for this alias.
bool ComponentAlias::save(const Storage& storage) const {
    auto persistence = queryInterfacePtr<IPersistAttributes>(aliased.get());
    Attributes* values = storage.getAttributes();
    if (!persistence || !values)
        return true;
    return persistence->storeValues(*values) == kResultOk;
}

tresult ComponentAlias::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IComponentAlias)
    return Component::queryInterface(iid, object);
}

tresult ComponentAlias::initialize(IUnknown* newContext) {
    tresult result = kResultOk;
    // The object receives the alias, not newContext, as its context. The alias's own context is
    // therefore set for the length of the call and put back afterwards; Component::initialize
    // below sets it for good.
    if (auto component = queryInterfacePtr<IComponent>(aliased.get())) {
        // The object may look at the alias's context while it initialises.
        AutoPtr<IUnknown> previous = std::exchange(context, share(newContext));
        result = component->initialize(asObject());
        context = std::move(previous);
    }
    // Terminates the alias's children and drops its context. The children were not initialised in
    // this call, since the object goes first.
    if (result != kResultOk) {
        Component::terminate();
        return result;
    }
    return Component::initialize(newContext);
}

// Reverses initialize: the alias's children go first, the object last.
tresult ComponentAlias::terminate() {
    // Component::terminate resets the context, so a reference is taken beforehand. It is lent back
    // to the alias while the object terminates, and afterwards the alias has the emptied context
    // again.
    AutoPtr<IUnknown> held = share(context.get());
    tresult result = Component::terminate();
    if (auto component = queryInterfacePtr<IComponent>(aliased.get())) {
        // The object still sees the context it was initialised under.
        AutoPtr<IUnknown> previous = std::exchange(context, std::move(held));
        result = component->terminate();
        context = std::move(previous);
    }
    return result;
}

// The object alone decides; one that is no IComponent cannot object.
bool ComponentAlias::canTerminate() {
    auto component = queryInterfacePtr<IComponent>(aliased.get());
    return !component || component->canTerminate();
}

IUnknown* ComponentAlias::getExtension(const CString& extensionName) {
    auto provider = queryInterfacePtr<IExtensionProvider>(aliased.get());
    return provider ? provider->getExtension(extensionName) : nullptr;
}

// The parameter methods speak only for the object and pass over the alias's own container.
// Component::getProperty calls findParameter, so paths such as "paramValue[" reach the object's
// parameters too.
int32 ComponentAlias::countParameters() {
    auto controller = queryInterfacePtr<IController>(aliased.get());
    return controller ? controller->countParameters() : 0;
}

IParameter* ComponentAlias::getParameterAt(int32 index) {
    auto controller = queryInterfacePtr<IController>(aliased.get());
    return controller ? controller->getParameterAt(index) : nullptr;
}

IParameter* ComponentAlias::findParameter(const CString& parameterName) {
    auto controller = queryInterfacePtr<IController>(aliased.get());
    return controller ? controller->findParameter(parameterName) : nullptr;
}

// If the object is a controller its answer is final, even when it is null. The alias's own named
// objects count only for an object without that interface.
IUnknown* ComponentAlias::getObject(const CString& objectName, const UID& iid) {
    if (auto controller = queryInterfacePtr<IController>(aliased.get()))
        return controller->getObject(objectName, iid);
    return Component::getObject(objectName, iid);
}

IParameter* ComponentAlias::getParameterByTag(int32 tag) {
    auto controller = queryInterfacePtr<IController>(aliased.get());
    return controller ? controller->getParameterByTag(tag) : nullptr;
}

IView* ComponentAlias::createView(const CString& viewName, const Variant& data, const Rect& bounds) {
    auto factory = queryInterfacePtr<IViewFactory>(aliased.get());
    return factory ? factory->createView(viewName, data, bounds) : nullptr;
}

// Chooses between object and children by the same test as interpretCommand, so that the question
// and the command go to the same receiver.
bool ComponentAlias::checkCommandCategory(const CommandMsg& message) {
    if (auto handler = queryInterfacePtr<ICommandHandler>(aliased.get()))
        return handler->checkCommandCategory(message);
    return Component::checkCommandCategory(message);
}

bool ComponentAlias::interpretCommand(const CommandMsg& message) {
    if (auto handler = queryInterfacePtr<ICommandHandler>(aliased.get()))
        return handler->interpretCommand(message);
    return Component::interpretCommand(message);
}

tresult ComponentAlias::appendContextMenu(IContextMenu& menu) {
    auto handler = queryInterfacePtr<IContextMenuHandler>(aliased.get());
    return handler ? handler->appendContextMenu(menu) : kNotImplemented;
}

// The object answers first, so its "name" or "title" hides the alias's. Paths that it refuses fall
// back to Component.
bool ComponentAlias::getProperty(Variant& value, const CString& path) {
    if (auto object = queryInterfacePtr<IObject>(aliased.get()))
        if (object->getProperty(value, path))
            return true;
    return Component::getProperty(value, path);
}

// One reserved name leads to the object itself, which is not among the alias's children and so
// does not appear in their count. The result is null when the object is not a node.
IObjectNode* ComponentAlias::findChild(const String& childName) const {
    static const String aliasedNodeName = String::fromASCII("plugInUnknown");
    if (childName != aliasedNodeName)
        return Component::findChild(childName);
    // No reference handed out: the alias holds the object.
    return queryBorrowed<IObjectNode>(aliased.get()).get();
}

// Returns a reference into the alias, so its value changes when setObject or releaseObject runs.
// Without a description it is the id of the alias's own class.
const UID& ComponentAlias::getClassID() const {
    return describedClassID.isValid() ? describedClassID : Component::getClassID();
}

//------------------------------------------------------------------------------------------
// DeepComponentAlias
//------------------------------------------------------------------------------------------

DEFINE_CLASS(DeepComponentAlias, ComponentAlias)

ComponentAlias* DeepComponentAlias::createChildAlias(IObjectNode*) {
    return new DeepComponentAlias;
}

// Mirrors the object's node tree depth first: each child alias gets its object, then its own
// children, and only then joins this node. An object that is no node has nothing to mirror.
void DeepComponentAlias::buildChildren() {
    auto node = queryInterfacePtr<IObjectNode>(aliased.get());
    if (!node)
        return;
    for (int32 i = 0; i < node->countChildren(); i++) {
        IObjectNode* childNode = node->getChildAt(i);
        if (!childNode)
            continue;
        AutoPtr<ComponentAlias> child = adopt(createChildAlias(childNode));
        if (!child)
            continue;
        child->setObject(childNode);
        if (!child->hasObject())
            continue;
        // Only a deep alias is followed further down. If createChildAlias supplies another kind of
        // alias, the mirrored tree ends there.
        if (auto* deep = dynamic_cast<DeepComponentAlias*>(child.get()))
            deep->buildChildren();
        addChild(std::move(child));
    }
}

// Empties the direct child aliases but leaves them in the tree. Deeper ones let go of their
// objects when their own parent alias is terminated or destroyed.
void DeepComponentAlias::releaseChildAliases() {
    for (int32 i = 0; i < countChildren(); i++) {
        Object* child = childAt(i);
        if (child && child->canCast(&ComponentAlias::metaClass))
            if (auto* alias = dynamic_cast<ComponentAlias*>(child))
                alias->releaseObject();
    }
}

// Builds afterwards, so that children which the object creates while initialising are mirrored
// too. The new aliases come too late for the loop in Component::initialize and are not initialised
// themselves.
tresult DeepComponentAlias::initialize(IUnknown* newContext) {
    tresult result = ComponentAlias::initialize(newContext);
    if (result == kResultOk)
        buildChildren();
    return result;
}

// The release has to come first: Component::terminate calls each child alias, which would
// otherwise pass terminate on to an object it never initialised.
tresult DeepComponentAlias::terminate() {
    releaseChildAliases();
    return ComponentAlias::terminate();
}

void DeepComponentAlias::removeAllChildren() {
    releaseChildAliases();
    ComponentAlias::removeAllChildren();
}

}  // namespace Quorix
