/*
 * Base behaviour of the components in a remote tree: parameter events, extension requests and
 * parameter look-ups go straight to the client root, found by climbing the parents. Without a root
 * the events are dropped and the look-ups give null. replaceComponent exchanges a child for one of
 * another class, made by RemoteClassRegistry.
 */
#include "quorix/client/remotecomponent.h"

#include "quorix/client/clientroot.h"
#include "quorix/client/remoteclasses.h"

namespace Quorix {

DEFINE_CLASS(RemoteComponent, UniversalComponent)

RemoteComponent::RemoteComponent(const String& name) : UniversalComponent(name) {}

RemoteComponent::RemoteComponent(const RemoteComponent& other)
    : UniversalComponent(other), IParamEventHandler(), IParamResolver() {}

// Each parent is asked in turn. The climb ends with null at the top or at the first parent that is
// no RemoteComponent.
ClientRootComponent* RemoteComponent::getClientRoot() {
    auto* parent = dynamic_cast<RemoteComponent*>(getParentNode());
    return parent ? parent->getClientRoot() : nullptr;
}

tresult RemoteComponent::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IParamEventHandler)
    QUORIX_QUERY_INTERFACE(iid, object, IParamResolver)
    return UniversalComponent::queryInterface(iid, object);
}

bool RemoteComponent::paramChanged(IParameter* parameter) {
    ClientRootComponent* root = getClientRoot();
    // The root inherits this method too; without the comparison with this it could call itself
    // without end.
    if (root && root != this)
        root->paramChanged(parameter);
    return true;
}

void RemoteComponent::paramEdit(IParameter* parameter, bool begin) {
    ClientRootComponent* root = getClientRoot();
    if (root && root != this)
        root->paramEdit(parameter, begin);
}

void RemoteComponent::onParamEvent(IParameter* parameter, const ParamEvent& event) {
    ClientRootComponent* root = getClientRoot();
    if (root && root != this)
        root->onParamEvent(parameter, event);
}

// Null when there is no root, when this is the root itself, or when the root does not offer
// IExtensionProvider.
IUnknown* RemoteComponent::getExtension(const CString& name) {
    ClientRootComponent* root = getClientRoot();
    if (!root || root == this)
        return nullptr;
    auto provider = queryInterfacePtr<IExtensionProvider>(root->asUnknown());
    return provider ? provider->getExtension(name) : nullptr;
}

IUnknown* RemoteComponent::resolveParameter(IParameter* parameter) {
    ClientRootComponent* root = getClientRoot();
    if (!root || root == this)
        return nullptr;
    auto resolver = queryInterfacePtr<IParamResolver>(root->asUnknown());
    return resolver ? resolver->resolveParameter(parameter) : nullptr;
}

// Returns the new component, which the parent owns, or null when old has no parent or the exchange
// fails. After a success old may be gone, so callers must go on with the result only.
RemoteComponent* RemoteComponent::replaceComponent(RemoteComponent* old, const UID& classId) {
    ObjectNode* parent = old->getParentNode();
    if (!parent)
        return nullptr;
    AutoPtr<RemoteComponent> fresh = RemoteClassRegistry::instance().createComponent(classId);
    // With an invalid id or a class nobody can build, a plain RemoteComponent stands in; it still
    // gets the wanted class id below.
    if (!fresh)
        fresh = adopt(new RemoteComponent);
    if (!fresh)
        return nullptr;
    fresh->setName(old->getName());
    fresh->setClassID(classId);
    fresh->setMutable(true);

    // The new component goes to the end of the child list; old keeps its place only when the
    // new one cannot be added.
    const int32 index = parent->getChildIndex(old);
    // Takes over the reference the parent held, which keeps old alive for its name, its context
    // and a possible return to the list.
    auto previous = adopt<RemoteComponent>(parent->removeChild(old) ? old : nullptr);
    if (!previous)
        return nullptr;
    RemoteComponent* result = fresh.get();
    if (!parent->addChild(std::move(fresh))) {
        parent->insertChildAt(index, std::move(previous));  // old takes its place again
        return nullptr;
    }
    // Initialized only once it is in the tree, so it can already reach its parents, and with the
    // context of old, which is terminated last.
    result->initialize(previous->getContext());
    if (auto* component = dynamic_cast<Component*>(parent))
        component->signalHasChildChanged(result->getName());
    previous->terminate();
    return result;
}

}  // namespace Quorix
