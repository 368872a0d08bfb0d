// The component builders turn a loaded component model into a tree of components with
// parameters. ComponentBuilder walks the model (templates and the templates they inherit,
// nested components, "nembra:foreach" and "nembra:foreachparam" loops, class data) and hands
// every creation step to a delegate, so that one walk serves the host's and the client's
// trees. UniversalComponentBuilder is its own delegate: it makes UniversalComponents, by class
// name through a ComponentClassFactory or else from a default class.
//
//     UniversalComponentBuilder builder(document);
//     builder.buildFromTemplate(root, "Morvane", &ServerComponent::metaClass);
//
// Loops: a "nembra:foreach" with id "$i", min 1 and max 3 builds its children three times
// with "$i" replaced by 1, 2 and 3 in the ids (component names) and names (titles) of the
// components inside; the innermost loop is substituted first. A component name never holds
// "/": it becomes ".". A "nembra:foreachparam" builds its children once per parameter of the
// component that its path names below the template being built, "$id" (its id) and its name
// pattern replaced by the parameter's id and display name.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/model/componentmodel.h"
#include "quorix/object/attributes.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorix {

class Component;
class ComponentClassFactory;
struct IParameter;

// The names of one component, from its element and the active loops.
struct ComponentNames {
    String name;   // the id, substituted, "/" made "."
    String title;  // the "name" attribute, substituted
    String group;  // the "group" attribute as written
};

// What the builder asks to happen; the interfaces are those of the components.
struct IComponentBuilderDelegate : IUnknown {
    QUORIX_DECLARE_IID(0x6E2B9F14, 0x3A7C, 0x4D58, 0x9B, 0x21, 0x0C, 0x5E, 0x84, 0xA3, 0x7F, 0x19)

    // A new component (one reference for the caller), or null when none is to be made.
    virtual IUnknown* createComponent(IUnknown* parent, const ComponentElement& element, const ComponentNames& names,
                                      ComponentModelDocument* document) = 0;
    virtual void applyClassData(IUnknown* component, const Attributes& data) = 0;
    // The parent keeps the child (adding its own reference).
    virtual void addChild(IUnknown* parent, IUnknown* child) = 0;
    virtual void addParameter(IUnknown* component, const ParamElement& param, ComponentModelDocument* document) = 0;
    // Before (begin) and after the nested build of a component with a template or children.
    virtual void enterComponent(const ComponentElement& element, bool begin) = 0;
    // Before (begin) and after a loop.
    virtual void enterLoop(const ForeachElement& element, bool begin) = 0;

protected:
    ~IComponentBuilderDelegate() = default;
};

class ComponentBuilder : public Object {
public:
    DECLARE_CLASS(ComponentBuilder, Object)

    // Shares the document; without one, builds from a new empty document of its own.
    explicit ComponentBuilder(ComponentModelDocument* document = nullptr);
    ComponentBuilder(const ComponentBuilder& other);
    ~ComponentBuilder() override;

    ComponentModelDocument& getDocument() const { return *document; }

    // Adds the template's own parameter list to the component and builds its child elements.
    bool buildTemplate(IUnknown* component, const TemplateElement& tmpl, IComponentBuilderDelegate* delegate);
    // Fills data from the element's class data (the Data element of the Definitions that its
    // "classdata" names, else its first Data child; JSON, or without type). True when data
    // holds anything afterwards.
    bool loadClassData(Attributes& data, const TemplateElement& element) const;
    // The Data element that loadClassData reads (JSON or without type), or null.
    const DataElement* findClassData(const TemplateElement& element) const;

protected:
    struct Substitution {
        std::string pattern;
        std::string value;
    };

    // A parameter definition with its effective range and its description, worked out once
    // per build; the formatter and curve are made with the first parameter of the definition
    // and shared by the others (none of them changes a formatter or curve it was given).
    struct PreparedParam {
        const ParamElement* element = nullptr;
        RangeDescription range;
        ParamDescription description;
        AutoPtr<IFormatter> formatter;
        AutoPtr<IParamCurve> curve;
        bool partsMade = false;
    };
    // What a build looks up again for every instance of an element: kept from the first use
    // to the end of the outermost buildTemplate (the document does not change meanwhile).
    struct BuildCache;

    AutoPtr<ComponentModelDocument> document;
    IComponentBuilderDelegate* delegate = nullptr;  // during buildTemplate; not owned
    const TemplateElement* currentTemplate = nullptr;
    std::vector<Substitution*> substitutions;  // outermost first; the entries live in the loops' frames
    std::vector<const TemplateElement*> expanding;  // templates whose children are being built
    // The definition that delegate->addParameter is being called for, while it is; null otherwise.
    PreparedParam* preparedParam = nullptr;
    std::unique_ptr<BuildCache> cache;
    int32 buildDepth = 0;

    ComponentModel& model() const { return document->getModel(); }
    BuildCache& buildCache();
    // The parameters that collectComponentParams gives for the element, prepared.
    std::vector<PreparedParam>& preparedParams(const TemplateElement& element);
    // The template chain of a component that names a template.
    const std::vector<TemplateElement*>& templateChain(const ComponentElement& element);
    // The text as a String, one shared String per distinct text during a build.
    String sharedString(const std::string& text);
    void addPreparedParameters(IUnknown* component, std::vector<PreparedParam>& params);
    void buildChildren(IUnknown* parent, const ComponentModelElement& element);
    AutoPtr<IUnknown> buildComponent(IUnknown* parent, const ComponentElement& element);
    void expandForeach(IUnknown* parent, const ForeachElement& loop);
    void expandForeachParam(IUnknown* parent, const ForeachParamElement& loop);
    const ComponentElement* findComponentElement(const char* segment, const ComponentModelElement& element,
                                                 std::vector<const TemplateElement*>& searched);
    // The text with every active substitution applied, innermost first.
    std::string substitute(const char* text) const;
    void addParameters(IUnknown* component, const TemplateElement& element);
};

class UniversalComponentBuilder : public ComponentBuilder, public IComponentBuilderDelegate {
public:
    DECLARE_CLASS(UniversalComponentBuilder, ComponentBuilder)

    explicit UniversalComponentBuilder(ComponentModelDocument* document = nullptr);
    UniversalComponentBuilder(const UniversalComponentBuilder& other);
    ~UniversalComponentBuilder() override;

    // IUnknown: IComponentBuilderDelegate, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // Builds the named template, after those it inherits, into root with defaultClass as the
    // class of every component that the class factory does not make. False, with a warning
    // and root unchanged, when there is no such template.
    bool buildFromTemplate(Component& root, const CString& templateName, MetaClass* defaultClass);

    // Whether class names go to the class factory (set at first).
    bool isUseClassFactory() const { return useClassFactory; }
    void setUseClassFactory(bool state) { useClassFactory = state; }
    // The factory asked for class names: the process-wide one unless set.
    ComponentClassFactory& getClassFactory() const { return *classFactory; }
    void setClassFactory(ComponentClassFactory* factory);

    // IComponentBuilderDelegate
    IUnknown* createComponent(IUnknown* parent, const ComponentElement& element, const ComponentNames& names,
                              ComponentModelDocument* document) override;
    void applyClassData(IUnknown* component, const Attributes& data) override;
    void addChild(IUnknown* parent, IUnknown* child) override;
    void addParameter(IUnknown* component, const ParamElement& param, ComponentModelDocument* document) override;
    void enterComponent(const ComponentElement&, bool) override {}
    void enterLoop(const ForeachElement&, bool) override {}

    IComponentBuilderDelegate* asDelegate() { return this; }

protected:
    bool useClassFactory = true;
    MetaClass* defaultClass = nullptr;
    AutoPtr<ComponentClassFactory> classFactory;
};

// Component classes by class name, for the builders.
class ComponentClassFactory : public Object {
public:
    DECLARE_CLASS(ComponentClassFactory, Object)

    // className is the name asked for; reserved is 0. One reference, or null.
    using CreateFunction = Object* (*)(const CString& className, Component* parent, int32 reserved);

    ComponentClassFactory() = default;
    ComponentClassFactory(const ComponentClassFactory& other) = default;

    // Appends the class (no check for duplicates: the first registration of a name wins).
    void registerClass(const CString& className, CreateFunction create);
    // The create function registered under exactly that name, or null.
    CreateFunction findEntry(const CString& className) const;
    // What that function makes (one reference), or null for an empty or unknown name.
    Object* createObject(const CString& className, Component* parent) const;

private:
    struct Entry {
        std::string className;
        CreateFunction create;
    };
    std::vector<Entry> entries;
};

// The process-wide factory, made on first use and kept until the framework shuts down.
ComponentClassFactory& getComponentClassFactory();

// The process-wide builder of the built-in model ("morvane.xml" among the program's resources),
// with class names going to the process-wide class factory. Loaded on first use and kept until
// the process ends; when the model cannot be read it builds nothing and says so on each build,
// and each later call reads it again until it holds something.
UniversalComponentBuilder& getComponentModelBuilder();

// A new parameter (one reference) for the definition: of its "classname" when that names a
// parameter class, else of its type, with the definition's effective range, units, curve,
// list entries and flags. Null when none can be made.
IParameter* createModelParameter(const ParamElement& param, ComponentModelDocument* document);

// The text of a model for display: translated in the model's localization scope when it names
// one (empty without a translation table), else as it is.
String translateModelText(ComponentModelDocument* document, const char* text);

}  // namespace Quorix
