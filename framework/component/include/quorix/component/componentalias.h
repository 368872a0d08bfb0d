// ComponentAlias: a component that stands for another object, usually one that the plug-in
// manager made by class id. The alias sits in the component tree under the object's name and
// hands the object's interfaces to whoever asks the alias: life cycle, parameters, named
// objects, extensions, commands, views, context menus, script properties and stored values.
// Where the object lacks an interface the alias answers as a plain Component would (its own
// parameter list is never offered through IController, though).
//
// DeepComponentAlias also mirrors the object's child nodes as a tree of aliases, built after a
// successful initialize, so that the whole sub-tree can be walked like own components.
//
//     auto alias = adopt(new ComponentAlias);
//     alias->setObject(plugIn);              // name and id from the object's node
//     parent->addChild(std::move(alias));
//
// An object that the plug-in manager describes (GetPlugInManager()->getClassDescription) lends
// the alias its class id, and, when it has no node, its class name as the alias's name.
#pragma once

#include "quorix/component/component.h"

namespace Quorix {

struct IAttributeList;

struct IComponentAlias : IUnknown {
    QUORIX_DECLARE_IID(0x3C288D77, 0x4CD1, 0x4481, 0x86, 0x64, 0x7F, 0x42, 0xF6, 0x9B, 0x57, 0xD4)

    virtual IUnknown* getAliasedObject() = 0;  // no reference added; null when none
    virtual IUnknown* getAliasContext() = 0;   // the context given to initialize

protected:
    ~IComponentAlias() = default;
};

// Values an object keeps in an attribute list of its owner's storage. kResultOk on success.
struct IPersistAttributes : IUnknown {
    QUORIX_DECLARE_IID(0x479A1FC0, 0x9F10, 0x4FA0, 0x94, 0xB0, 0x6B, 0x8D, 0x15, 0xD4, 0x87, 0x40)

    virtual tresult storeValues(IAttributeList& values) = 0;
    virtual tresult restoreValues(IAttributeList& values) = 0;

protected:
    ~IPersistAttributes() = default;
};

class ComponentAlias : public Component, public IComponentAlias {
public:
    DECLARE_CLASS(ComponentAlias, Component)

    // Empty name and title, no object.
    ComponentAlias();
    // A Component copy that stands for the same object (with a reference of its own).
    ComponentAlias(const ComponentAlias& other);
    // Gives the object back to the plug-in manager.
    ~ComponentAlias() override;

    // Lets go of the current object, then stands for object (null: none). A node lends the
    // alias its name and id; else the name of the object's class description, when the
    // plug-in manager has one. Always true.
    virtual bool setObject(IUnknown* object);
    // Gives the object back to the plug-in manager, which made it; nothing without one.
    virtual void releaseObject();
    virtual bool hasObject() const { return aliased.get() != nullptr; }

    IComponentAlias* asComponentAlias() { return this; }

    // Object: the object's stored values (IPersistAttributes) in the storage's list; true
    // without such an object or list, else whether the object succeeded.
    using Component::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IUnknown: IComponentAlias, then the interfaces of Component.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IComponentAlias
    IUnknown* getAliasedObject() override { return aliased.get(); }
    IUnknown* getAliasContext() override { return context.get(); }

    // IComponent: the object is initialised first, with the alias as its context (and the
    // new context already in place), then the alias's children; a failure of the object
    // terminates the alias and is answered. terminate runs the other way round.
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    bool canTerminate() override;  // the object's answer, true without one

    // IExtensionProvider
    IUnknown* getExtension(const CString& name) override;

    // IController: the object's parameters (none without them) and named objects (else the
    // alias's own).
    int32 countParameters() override;
    IParameter* getParameterAt(int32 index) override;
    IParameter* findParameter(const CString& name) override;
    IUnknown* getObject(const CString& name, const UID& iid) override;
    IParameter* getParameterByTag(int32 tag) override;

    // IViewFactory, ICommandHandler, IContextMenuHandler: the object's, else as Component.
    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override;
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
    tresult appendContextMenu(IContextMenu& menu) override;

    // IObject: the object's properties first, then the property paths of Component.
    bool getProperty(Variant& value, const CString& path) override;

    // IObjectNode: "plugInUnknown" names the object's node (null when it has none). The class
    // id is that of the object's class description, else the alias's own.
    IObjectNode* findChild(const String& name) const override;
    const UID& getClassID() const override;

protected:
    AutoPtr<IUnknown> aliased;
    UID describedClassID;  // of the object's class description; null without one
};

class DeepComponentAlias : public ComponentAlias {
public:
    DECLARE_CLASS(DeepComponentAlias, ComponentAlias)

    DeepComponentAlias() = default;
    DeepComponentAlias(const DeepComponentAlias& other) = default;

    // A new, empty alias for a child node (one reference); childNode is not used here.
    virtual ComponentAlias* createChildAlias(IObjectNode* childNode);
    // Appends an alias of each child node of the object that takes its node, each with its
    // own children first.
    virtual void buildChildren();
    // Every child alias gives its object back; the children stay.
    virtual void releaseChildAliases();

    // initialize builds the child aliases after a success (they are not initialised);
    // terminate and removeAllChildren give the children's objects back first.
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    void removeAllChildren() override;
};

}  // namespace Quorix
