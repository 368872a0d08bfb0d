// RemoteClassRegistry and RemoteRootComponent.
#include "quorix/client/remoteclasses.h"

#include <algorithm>

#include "keptinstance.h"
#include "quorix/object/classregistry.h"

namespace Quorix {

//------------------------------------------------------------------------------------------
// RemoteRootComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(RemoteRootComponent, RemoteComponent, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(RemoteRootComponent)

RemoteRootComponent::RemoteRootComponent(const String& name, Object* document)
    : RemoteComponent(name), document(share(document)) {}

// The copy refers to the same document, while the property list is its own member, copied from the
// other.
RemoteRootComponent::RemoteRootComponent(const RemoteRootComponent& other)
    : RemoteComponent(other), document(share(other.document.get())), properties(other.properties) {}

// The base class answers first, so a stored property is seen only under a name the base does not
// know.
bool RemoteRootComponent::getProperty(Variant& value, const CString& name) {
    if (RemoteComponent::getProperty(value, name))
        return true;
    return properties.getAttribute(value, name);
}

// Every name is accepted and stored without asking the base class, and observers are told even
// when the value is the same as before.
bool RemoteRootComponent::setProperty(const CString& name, const Variant& value) {
    properties.setAttribute(name, value, IAttributeList::kShare);
    signalPropertyChanged(name, false);
    return true;
}

//------------------------------------------------------------------------------------------
// RemoteClassRegistry
//------------------------------------------------------------------------------------------

namespace {

// Set by keptInstance on first use and reset by the destructor, so it does not outlive the object
// it points to.
RemoteClassRegistry* theRegistry = nullptr;

}  // namespace

RemoteClassRegistry& RemoteClassRegistry::instance() {
    return keptInstance(theRegistry);
}

RemoteClassRegistry::~RemoteClassRegistry() {
    forgetInstance(theRegistry, this);
}

// Null is ignored. The list shares ownership of the source, and its order is the order of asking:
// the first source that builds a component wins.
void RemoteClassRegistry::addSource(RemoteClassSource* source) {
    if (source)
        sources.push_back(share(source));
}

// Removes every entry of the source, also when it was added more than once.
void RemoteClassRegistry::removeSource(RemoteClassSource* source) {
    std::erase_if(sources, [&](const AutoPtr<RemoteClassSource>& entry) { return entry.get() == source; });
}

// Sources go before the class registry, so a source can supply its own component for a registered
// class. Null comes back for an invalid id, or when neither yields a RemoteComponent.
AutoPtr<RemoteComponent> RemoteClassRegistry::createComponent(const UID& classId) {
    if (!classId.isValid())
        return nullptr;
    AutoPtr<RemoteComponent> component;
    // A source may add or remove sources while it builds: ask a copy of the list.
    const std::vector<AutoPtr<RemoteClassSource>> asked = sources;
    for (const auto& source : asked)
        if ((component = source->createComponent(classId)))
            break;
    if (!component)
        if (ITypeInfo* type = ClassRegistry::instance().findClassByID(classId)) {
            auto object = adopt(type->createInstance());
            // object gives up its reference at the end of this block, so the component needs one
            // of its own. An object of another class casts to null and is released here.
            component = share(nativeCast<RemoteComponent>(object.get()));
        }
    if (component)
        component->setClassID(classId);
    return component;
}

RemoteComponent* RemoteClassRegistry::replaceComponent(RemoteComponent* old, const UID& classId) {
    return RemoteComponent::replaceComponent(old, classId);
}

}  // namespace Quorix
