// Client components for the classes that a host names only by their class id. When a host's
// description gives a mutable component another "classId" than its own, the client root asks
// the process-wide RemoteClassRegistry for a component of that class and puts it in place.
//
// The registry asks its sources in the order they were added (a loaded component model is
// one: it builds the template whose id is the class id), then the class registry for a
// RemoteComponent class registered under that id. When nothing knows the class, a plain
// RemoteComponent carrying the id takes the place, so the description can still be applied.
//
// RemoteRootComponent is the generic component a source makes for a template without a class
// of its own: it keeps the document it was built from alive and takes any script property.
#pragma once

#include <vector>

#include "quorix/autoptr.h"
#include "quorix/client/remotecomponent.h"
#include "quorix/object/attributes.h"

namespace Quorix {

// The root of a subtree built from a model's template (not creatable by name: only a source
// makes it).
class RemoteRootComponent : public RemoteComponent {
public:
    DECLARE_CLASS(RemoteRootComponent, RemoteComponent)

    // Holds a reference to document (may be null).
    explicit RemoteRootComponent(const String& name = String(), Object* document = nullptr);
    RemoteRootComponent(const RemoteRootComponent& other);

    Object* getDocument() const { return document.get(); }

    // IObject: the UniversalComponent properties ("classUID" and Component's) first, then the
    // properties that setProperty stored.
    bool getProperty(Variant& value, const CString& name) override;
    // Stores any name (objects shared) and signals "propertyChanged" with the name at once.
    bool setProperty(const CString& name, const Variant& value) override;

private:
    AutoPtr<Object> document;
    Attributes properties;
};

// Something that knows component classes by class id.
class RemoteClassSource : public Object {
public:
    // A new component of the class (one reference), or null when the class is not known here.
    virtual AutoPtr<RemoteComponent> createComponent(const UID& classId) = 0;
};

class RemoteClassRegistry : public Object {
public:
    // The instance, made on first use and kept until the framework shuts down.
    static RemoteClassRegistry& instance();

    RemoteClassRegistry() = default;
    ~RemoteClassRegistry() override;  // forgets the instance

    // Sources are asked in the order they were added; the registry holds a reference to each.
    void addSource(RemoteClassSource* source);
    void removeSource(RemoteClassSource* source);

    // A new component of the class with its class id set (one reference); null for an
    // invalid id and for a class that no source and no registered RemoteComponent class has.
    AutoPtr<RemoteComponent> createComponent(const UID& classId);
    // Replaces old by a component of the class (or a plain RemoteComponent carrying the id),
    // appended as its parent's last child: same name, mutable, initialised with old's context;
    // the parent signals the changed child, old is terminated and released. Answers the new
    // component (the parent's reference), null when old has no parent.
    RemoteComponent* replaceComponent(RemoteComponent* old, const UID& classId);

private:
    std::vector<AutoPtr<RemoteClassSource>> sources;
};

}  // namespace Quorix
