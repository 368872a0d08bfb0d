// Component: the named node of the application's component tree, with a title, a parameter
// list, child components, named objects, an initialisation context and a share in the
// routing of commands.
//
// Life cycle: a component is built unattached, gains children with addChild (a parent owns
// its children), is initialised once its tree is complete and terminated before it is
// released. A child that fails to initialise makes its parent terminate the children before
// it (last first), drop its context and answer the child's result, so that a failure
// anywhere leaves the whole tree uninitialised.
//
// Commands travel down the tree: interpretCommand asks each child in order whose
// checkCommandCategory agrees, until one handles the command. Subclasses look commands up
// in their own tables first and fall back on this routing.
//
// Property paths (getProperty): "name", "title", "parent", "self", "children[X]",
// "hasChild[path]", "numChildren", "hasParam[N]", "hasProperty[N]", "paramValue[N]",
// "paramEnabled[N]", "paramMin[N]", "paramMax[N]", "paramEditable[N]", "hasObject[N]". A
// bracketed argument ends at the first "]"; a path without one is not handled. Script
// methods: "findParameter"(name), "interpretCommand"(category, name, checkOnly, invoker) and
// ObjectNode's "find".
#pragma once

#include "quorix/object/message.h"
#include "quorix/object/objectnode.h"
#include "quorix/object/signals.h"
#include "quorix/gui/view.h"
#include "quorix/params/paramcontainer.h"

namespace Quorix {

class Storage;
struct IView;
struct IContextMenu;
struct Rect;

struct IComponent : IUnknown {
    QUORIX_DECLARE_IID(0x11688BDB, 0xF961, 0x4535, 0xAC, 0xDA, 0x1D, 0x29, 0x75, 0x8E, 0xC6, 0xC8)

    virtual tresult initialize(IUnknown* context) = 0;
    virtual tresult terminate() = 0;
    virtual bool canTerminate() = 0;

protected:
    ~IComponent() = default;
};


struct IContextMenuHandler : IUnknown {
    QUORIX_DECLARE_IID(0xBAE9709A, 0xAF57, 0x439B, 0x98, 0x09, 0x8E, 0x98, 0x08, 0x46, 0x8D, 0xA2)

    virtual tresult appendContextMenu(IContextMenu& menu) = 0;

protected:
    ~IContextMenuHandler() = default;
};

class Component : public ObjectNode,
                  public IComponent,
                  public IExtensionProvider,
                  public IController,
                  public IParamObserver,
                  public IViewFactory,
                  public ICommandHandler,
                  public IContextMenuHandler {
public:
    DECLARE_CLASS(Component, ObjectNode)

    explicit Component(const String& name = String(), const String& title = String());
    // The name, deep copies of the children, the title, the parameters (with references of
    // its own) and the flags; no context, no signal slots, no named objects.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    ~Component() override;

    const String& getTitle() const { return title; }
    void setTitle(const String& text) { title = text; }
    IUnknown* getContext() const { return context.get(); }
    ParamContainer& getParameters() { return parameters; }
    SignalSlotList& getSignalSlots() { return signalSlots; }
    int32 getFlags() const { return flags; }
    void setFlags(int32 value) { flags = value; }

    // Appends a named object; it is not retained: its owner keeps it alive as long as the
    // component lives.
    void addObject(const CString& name, IUnknown* object);
    // The direct child of that name when it is a Component, else null (no reference).
    Component* findChildComponent(const String& name) const;

    // Store (restore) the state of each child as a nested list named after the child. With
    // loadMissing, a child without stored state loads from an empty list.
    bool saveChildren(const Storage& storage) const;
    bool loadChildren(const Storage& storage, bool loadMissing);

    // Tells the observers (message "propertyChanged" with the path) that a property changed;
    // deferred: later, from the event loop.
    void signalPropertyChanged(const CString& propertyName, bool deferred);
    void signalHasChildChanged(const String& childName);

    // The application's theme, once the runtime environment has loaded it; null before.
    virtual IUnknown* getTheme() const;
    static void setApplicationTheme(IUnknown* theme);  // not counted

    // Object
    using Object::save;
    bool load(const Storage& storage) override;                   // the parameters' load
    bool save(const Storage& storage) const override;             // the parameters' save
    bool toString(String& text, int32 flags = 0) const override;  // the title, else the name

    // IUnknown: the component's interfaces, then IObjectNode and those of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IComponent
    tresult initialize(IUnknown* context) override;
    tresult terminate() override;
    bool canTerminate() override;

    // IExtensionProvider: none.
    IUnknown* getExtension(const CString&) override { return nullptr; }

    // IController: the parameter list's lookups; getObject finds a named object.
    int32 countParameters() override { return parameters.countParameters(); }
    IParameter* getParameterAt(int32 index) override { return parameters.getParameterAt(index); }
    IParameter* findParameter(const CString& name) override { return parameters.findParameter(name); }
    IUnknown* getObject(const CString& name, const UID& iid) override;
    IParameter* getParameterByTag(int32 tag) override { return parameters.getParameterByTag(tag); }

    // IParamObserver: nothing.
    bool paramChanged(IParameter*) override { return false; }
    void paramEdit(IParameter*, bool) override {}

    // IViewFactory: no views of its own.
    IView* createView(const CString&, const Variant&, const Rect&) override { return nullptr; }

    // ICommandHandler: the routing down the tree.
    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

    // IContextMenuHandler: kNotImplemented.
    tresult appendContextMenu(IContextMenu&) override { return kNotImplemented; }

    // IObject: property paths and script methods (see the top of this file); no property
    // can be set.
    bool getProperty(Variant& value, const CString& path) override;
    bool setProperty(const CString& path, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

    IComponent* asComponent() { return this; }
    IController* asController() { return this; }
    IParamObserver* asParamObserver() { return this; }
    ICommandHandler* asCommandHandler() { return this; }

protected:
    struct NamedObject {
        MutableCString name;
        IUnknown* object = nullptr;  // not counted
    };

    AutoPtr<IUnknown> context;
    String title;
    ParamContainer parameters;
    SignalSlotList signalSlots;
    Vector<NamedObject> namedObjects{5};
    int32 flags = 0;

    // The child at index as a Component, or null.
    Component* componentAt(int32 index) const;
};

}  // namespace Quorix
