/*
 * Expands the templates of a component model document into trees of live components and makes
 * their parameters. The base builder walks the elements, replaces loop variables, follows template
 * references and hands the results to a delegate; the derived builder is its own delegate and
 * makes components through a class factory or a default class. A build runs from buildFromTemplate
 * through buildTemplate into the recursive buildChildren, which creates a component, attaches it,
 * adds parameters and class data, then descends. Delegate, current template, substitutions, open
 * templates and a cache are builder state that lasts for a build, so steps that set them must also
 * restore them. The parameter functions at the end also work outside a build.
 */
#include "quorix/model/componentbuilder.h"

#include "quorix/component/universalcomponent.h"
#include "quorix/memorystream.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/formatter.h"
#include "quorix/object/module.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parameters.h"
#include "quorix/saturate.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/storage/runtime.h"
#include "quorix/translation.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace Quorix {

namespace {

void replaceAll(std::string& text, const std::string& pattern, const std::string& value) {
    // An empty pattern matches at every position, so the loop below would not end; a loop element
    // without an ID or name produces one.
    if (pattern.empty())
        return;
    // The search resumes behind the inserted value, so a value that contains the pattern is not
    // replaced again: "i" to "ii" in "xi" gives "xii" and stops.
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + value.size()))
        text.replace(at, pattern.size(), value);
}

// ObjectNode::setName is for the node's own classes; a member pointer named through a derived
// class reaches it for a component that a create function made without its name.
struct NodeRenamer : ObjectNode {
    static void rename(ObjectNode& node, const String& name) { (node.*(&NodeRenamer::setName))(name); }
};

// The object as T when its class record descends from T's, else null: a few pointer compares
// where a dynamic_cast would search the type graph, for every component and parameter of a tree.
template <class T>
T* classCast(Object* object) {
    // The class record check comes first because static_cast itself tests nothing.
    return object && object->canCast(&T::metaClass) ? static_cast<T*>(object) : nullptr;
}

template <class T>
T* classCast(IUnknown* unknown) {
    // An interface pointer is first resolved to the object behind it; if there is none, the object
    // overload's null test makes the result null.
    return classCast<T>(nativeObjectCast(unknown));
}

// The description of a parameter of the definition; its texts shared with the element.
void describeParam(ParamDescription& description, const ParamElement& param, int32 tag) {
    description.name = param.getSharedID();
    // An empty name leaves the display name as the description had it, instead of overwriting it
    // with nothing.
    if (!param.getSharedName().isEmpty())
        description.displayName = param.getSharedName();
    description.type = param.getType();
    // The bit that says a tag is present concerns the definition; the description carries the tag
    // itself in its own field.
    description.flags = param.getFlags() & ~ModelParamFlagBits::kHasTag;
    description.tag = tag;
}

// The definitions with their effective ranges and descriptions.
template <class Prepared>
void prepareAll(std::vector<Prepared>& out, const std::vector<ParamElement*>& params) {
    // Reserves on top of what the vector already holds, so the loop appends without moving
    // entries.
    out.reserve(out.size() + params.size());
    for (ParamElement* param : params) {
        Prepared& entry = out.emplace_back();
        entry.element = param;
        // Range and description are worked out here; formatter and curve wait until addParameter
        // first needs them.
        param->getRange(entry.range);
        describeParam(entry.description, *param, param->getTag());
    }
}

// The formatter and curve a typed parameter of the definition gets.
struct TypedParts {
    // Both pointers are borrowed. Null here means that the parameter has no formatter or curve,
    // while a null TypedParts pointer tells createTypedParameter to make its own.
    IFormatter* formatter = nullptr;
    IParamCurve* curve = nullptr;
};

// Declared ahead because addParameter calls them before their definitions further down.
AutoPtr<IFormatter> makeFormatter(const ParamElement& param, const RangeDescription& range);
AutoPtr<IParamCurve> makeCurve(const RangeDescription& range);
IParameter* createModelParameterWith(const ParamElement& param, const RangeDescription& range,
                                     ComponentModelDocument* document, const TypedParts* parts);

}  // namespace

//------------------------------------------------------------------------------------------
// ComponentBuilder
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ComponentBuilder, Object)

struct ComponentBuilder::BuildCache {
    // The first two maps are keyed by element address, so their entries hold just as long as the
    // document's elements stay in place and unchanged. Node-based maps are needed: callers keep
    // references to the mapped vectors while deeper calls insert more entries, and unordered_map
    // leaves those references valid when it rehashes.
    std::unordered_map<const TemplateElement*, std::vector<PreparedParam>> params;
    std::unordered_map<const ComponentElement*, std::vector<TemplateElement*>> chains;
    // Keyed by the UTF-8 text after substitution, so two passes of a loop that yield different
    // names get different entries.
    std::unordered_map<std::string, String> texts;
};

// A null document is replaced by an empty one of the builder's own, so the builder has a document
// from construction on.
ComponentBuilder::ComponentBuilder(ComponentModelDocument* document)
    : document(document ? share(document) : adopt(new ComponentModelDocument)) {}

// The copy refers to the same document. The cache is not taken over, so the copy works out its
// own.
ComponentBuilder::ComponentBuilder(const ComponentBuilder& other)
    : Object(other), document(share(other.document.get())), substitutions(other.substitutions) {}

// Defined here, where BuildCache is a complete type, so that the owning pointer can delete it.
ComponentBuilder::~ComponentBuilder() = default;

// Patterns are plain text and are replaced wherever they occur. Null text gives an empty string.
std::string ComponentBuilder::substitute(const char* text) const {
    std::string result(text ? text : "");
    // Newest entry first, so an inner loop hides an outer one with the same ID: with outer "i" at
    // 1 and inner "i" at 2, "Osc i" becomes "Osc 2" and the outer entry finds nothing left. An
    // inner value that contains an outer pattern is still replaced by the outer entry.
    for (auto entry = substitutions.rbegin(); entry != substitutions.rend(); ++entry)
        replaceAll(result, (*entry)->pattern, (*entry)->value);
    return result;
}

ComponentBuilder::BuildCache& ComponentBuilder::buildCache() {
    // Made on demand, so the helpers also work outside a build; what they leave behind is dropped
    // when the next outermost build starts.
    if (!cache)
        cache = std::make_unique<BuildCache>();
    return *cache;
}

// The element's address is the key, so a component inside a loop of 16 passes collects its
// parameters once. The entries are handed out for writing because addParameter stores the
// formatter and curve in them. The reference ends with the cache.
std::vector<ComponentBuilder::PreparedParam>& ComponentBuilder::preparedParams(const TemplateElement& element) {
    auto& known = buildCache().params;
    if (auto found = known.find(&element); found != known.end())
        return found->second;
    std::vector<ParamElement*> params;
    model().collectComponentParams(params, element);
    std::vector<PreparedParam>& prepared = known[&element];
    prepareAll(prepared, params);
    return prepared;
}

// An empty chain is kept as well, so a missing template is looked up once per component element
// and build. buildChildren holds the reference across its recursion.
const std::vector<TemplateElement*>& ComponentBuilder::templateChain(const ComponentElement& element) {
    auto& known = buildCache().chains;
    if (auto found = known.find(&element); found != known.end())
        return found->second;
    std::vector<TemplateElement*>& chain = known[&element];
    model().collectTemplateChain(chain, element.getTemplate());
    return chain;
}

String ComponentBuilder::sharedString(const std::string& text) {
    // Empty text needs no conversion and is kept out of the map.
    if (text.empty())
        return String();
    auto& known = buildCache().texts;
    if (auto found = known.find(text); found != known.end())
        return found->second;
    String made = String::fromUTF8(text.c_str());
    known.emplace(text, made);
    return made;
}

void ComponentBuilder::addPreparedParameters(IUnknown* component, std::vector<PreparedParam>& params) {
    // The delegate's addParameter receives the element but not its prepared entry, so the entry
    // travels in this member. The old value is put back afterwards, which keeps an outer pass
    // intact if a delegate call leads back here.
    PreparedParam* const previous = preparedParam;
    for (PreparedParam& entry : params) {
        preparedParam = &entry;
        delegate->addParameter(component, *entry.element, document.get());
    }
    preparedParam = previous;
}

// Delegate and template are saved and restored, so a delegate callback may start another build on
// the same builder. Without a delegate nothing is built, and the result is still true.
bool ComponentBuilder::buildTemplate(IUnknown* component, const TemplateElement& tmpl, IComponentBuilderDelegate* newDelegate) {
    // What an earlier build or a call outside one left in the cache may be out of date; the
    // outermost build drops what it kept however it ends.
    if (buildDepth++ == 0)
        cache.reset();
    // A nested build raises the depth to 2 and its end lowers it to 1, so the cache stays for the
    // outer build; the outer end reaches 0 and drops it. As a destructor this also runs when an
    // exception leaves the function.
    struct Outermost {
        ComponentBuilder& builder;
        ~Outermost() {
            if (--builder.buildDepth == 0)
                builder.cache.reset();
        }
    } outermost{*this};
    IComponentBuilderDelegate* const previousDelegate = delegate;
    const TemplateElement* const previousTemplate = currentTemplate;
    delegate = newDelegate;
    currentTemplate = &tmpl;
    // The component passed in exists already and does not go through buildComponent, so the
    // parameters of the template's parameter list are added to it here, before its children.
    if (delegate && *tmpl.getParamList()) {
        std::vector<ParamElement*> params;
        model().collectParamListParams(params, tmpl.getParamList());
        std::vector<PreparedParam> prepared;
        prepareAll(prepared, params);
        addPreparedParameters(component, prepared);
    }
    if (delegate)
        buildChildren(component, tmpl);
    delegate = previousDelegate;
    currentTemplate = previousTemplate;
    return true;
}

// Builds the children of an element under the given parent, in document order. A component starts
// a new parent for what lies below it; loops repeat their content under the same parent. The
// delegate must be set, since it is called without a test.
void ComponentBuilder::buildChildren(IUnknown* parent, const ComponentModelElement& element) {
    for (int32 i = 0; i < element.countChildren(); i++) {
        const ComponentModelElement& child = *element.getChild(i);
        if (child.hasTag(ModelTag::kComponent)) {
            const auto& componentElement = static_cast<const ComponentElement&>(child);
            AutoPtr<IUnknown> made = buildComponent(parent, componentElement);
            // A component that could not be made takes its whole subtree with it. One with neither
            // a template nor children has nothing to descend into, so the delegate gets no enter
            // and leave calls for it.
            if (!made || (!*componentElement.getTemplate() && componentElement.countChildren() == 0))
                continue;
            delegate->enterComponent(componentElement, true);
            if (*componentElement.getTemplate()) {
                // The reference must outlive the recursion below, which may add other chains to
                // the cache.
                const std::vector<TemplateElement*>& chain = templateChain(componentElement);
                if (chain.empty())
                    reportWarning("Nembra Component Template not found: %s\n", componentElement.getTemplate());
                for (TemplateElement* tmpl : chain) {
                    // A template met again inside its own expansion would never end.
                    if (std::find(expanding.begin(), expanding.end(), tmpl) != expanding.end())
                        continue;
                    // Marks the template as open while its content is built. If "Voice" contains a
                    // component that uses "Voice", that inner component is made and its own
                    // children are built, but the template is not expanded a second time.
                    expanding.push_back(tmpl);
                    buildChildren(made.get(), *tmpl);
                    expanding.pop_back();
                }
            }
            // The element's own children follow those of its templates, so they come later under
            // the component.
            buildChildren(made.get(), componentElement);
            delegate->enterComponent(componentElement, false);
        } else if (child.hasTag(ModelTag::kForeach)) {
            expandForeach(parent, static_cast<const ForeachElement&>(child));
        } else if (child.hasTag(ModelTag::kForeachParam)) {
            expandForeachParam(parent, static_cast<const ForeachParamElement&>(child));
        } else {
            // Other elements act as plain groups: they make nothing themselves, and their children
            // go to the same parent.
            buildChildren(parent, child);
        }
    }
}

void ComponentBuilder::addParameters(IUnknown* component, const TemplateElement& element) {
    addPreparedParameters(component, preparedParams(element));
}

// The order matters: the component is attached to its parent first, then gets its parameters, then
// its class data, so applyClassData meets a component that has both. A null result tells
// buildChildren to skip the element.
AutoPtr<IUnknown> ComponentBuilder::buildComponent(IUnknown* parent, const ComponentElement& element) {
    std::string name = substitute(element.getID());
    // Runs after substitution, so slashes that came from a loop value change too: "Osc/1" becomes
    // "Osc.1". In component paths the slash separates segments.
    std::replace(name.begin(), name.end(), '/', '.');
    ComponentNames names;
    names.name = sharedString(name);
    names.title = sharedString(substitute(element.getName()));
    // Unlike name and title, the group is taken as written, without loop substitution.
    names.group = sharedString(element.getGroup());

    // The delegate returns a reference that the caller owns, and adopt takes it over.
    AutoPtr<IUnknown> child = adopt(delegate->createComponent(parent, element, names, document.get()));
    if (!child)
        return nullptr;
    delegate->addChild(parent, child.get());
    addParameters(child.get(), element);
    // Most components have no class data: no list is made for them.
    if (findClassData(element)) {
        Attributes data;
        if (loadClassData(data, element))
            delegate->applyClassData(child.get(), data);
    }
    return child;
}

void ComponentBuilder::expandForeach(IUnknown* parent, const ForeachElement& loop) {
    delegate->enterLoop(loop, true);
    Substitution entry{loop.getID(), std::string()};
    // The list holds a pointer to the local entry, so changing the value below is enough for each
    // pass, and the entry must leave the list before the function returns.
    substitutions.push_back(&entry);
    // Both ends are included: 1 to 4 gives four passes, and a minimum above the maximum gives
    // none. The 64-bit counter can step past the largest 32-bit value without overflow.
    for (int64 value = loop.getMin(); value <= loop.getMax(); value++) {
        entry.value = std::to_string(value);
        buildChildren(parent, loop);
    }
    // Removed by address, so it takes out its own entry wherever that stands in the list.
    substitutions.erase(std::find(substitutions.begin(), substitutions.end(), &entry));
    delegate->enterLoop(loop, false);
}

// Repeats the loop's content for the parameters of a component that the path names. The search
// starts at the template given to buildTemplate, not at a nested one that buildChildren is
// expanding, and outside a build there is no such template.
void ComponentBuilder::expandForeachParam(IUnknown* parent, const ForeachParamElement& loop) {
    if (!currentTemplate)
        return;
    const std::string path = substitute(loop.getComponent());
    const ComponentModelElement* element = currentTemplate;
    bool any = false;
    // Splits the path at slashes and skips empty segments: "Osc//Filter" looks for "Osc", then for
    // "Filter" inside it. The last segment sets start to one past the length, which ends the loop.
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty())
            continue;
        // A fresh list for each segment, because a template searched for one segment may have to
        // be searched again for the next.
        std::vector<const TemplateElement*> searched;
        element = findComponentElement(segment.c_str(), *element, searched);
        if (!element)
            return;
        any = true;
    }
    // Without a segment the element is still the template itself, and the cast to ComponentElement
    // below would not hold.
    if (!any)
        return;

    std::vector<ParamElement*> params;
    model().collectComponentParams(params, static_cast<const ComponentElement&>(*element));
    Substitution idEntry{loop.getID(), std::string()};
    Substitution nameEntry{loop.getName(), std::string()};
    substitutions.push_back(&idEntry);
    // The name entry goes in last so that substitute applies it first. With ID "$p" and name
    // "$pName", the text "$pName" gets the parameter's name; in the other order "$p" would match
    // first and leave "Name" behind.
    substitutions.push_back(&nameEntry);
    for (ParamElement* param : params) {
        // Loop flags of 0 let every parameter through; otherwise one common bit is enough. With
        // loop flags 6, a parameter with flags 2 is used and one with flags 1 is skipped.
        if (loop.getFlags() != 0 && (param->getFlags() & loop.getFlags()) == 0)
            continue;
        idEntry.value = param->getID();
        nameEntry.value = param->getName();
        buildChildren(parent, loop);
    }
    substitutions.erase(std::find(substitutions.begin(), substitutions.end(), &nameEntry));
    substitutions.erase(std::find(substitutions.begin(), substitutions.end(), &idEntry));
}

// Depth-first search by unsubstituted ID. An earlier child is searched completely, including its
// template, before the next child is compared: if A contains X and a sibling X follows A, the X
// inside A is found. An element's own children come before those of its template.
const ComponentElement* ComponentBuilder::findComponentElement(const char* segment, const ComponentModelElement& element,
                                                               std::vector<const TemplateElement*>& searched) {
    for (int32 i = 0; i < element.countChildren(); i++) {
        const ComponentModelElement& child = *element.getChild(i);
        if (child.hasTag(ModelTag::kComponent) && std::strcmp(child.getID(), segment) == 0)
            return static_cast<const ComponentElement*>(&child);
        if (const ComponentElement* found = findComponentElement(segment, child, searched))
            return found;
    }
    if (element.hasTag(ModelTag::kComponent)) {
        const char* templateName = static_cast<const ComponentElement&>(element).getTemplate();
        const TemplateElement* tmpl = *templateName ? model().findTemplate(templateName) : nullptr;
        // Each template is searched once: a template that names itself below would never end.
        if (tmpl && std::find(searched.begin(), searched.end(), tmpl) == searched.end()) {
            // The list is shared by the whole recursion, so a template reached along two branches
            // is not searched twice for the same segment.
            searched.push_back(tmpl);
            return findComponentElement(segment, *tmpl, searched);
        }
    }
    return nullptr;
}

const DataElement* ComponentBuilder::findClassData(const TemplateElement& element) const {
    const ComponentModelElement* source = nullptr;
    // A class data name is looked up in the Definitions, and a name that is not found does not
    // fall back to inline data. Without a name, the first data child counts.
    if (*element.getClassData()) {
        source = model().getDefinitions()->findChild(element.getClassData());
    } else {
        for (int32 i = 0; i < element.countChildren() && !source; i++)
            if (element.getChild(i)->hasTag(ModelTag::kData))
                source = element.getChild(i);
    }
    if (!source || !source->hasTag(ModelTag::kData))
        return nullptr;
    const auto* dataElement = static_cast<const DataElement*>(source);
    // Data without a type is taken as JSON; data of another type is treated as if there were none.
    if (*dataElement->getType() && std::strcmp(dataElement->getType(), getJsonMimeType().text()) != 0)
        return nullptr;
    return dataElement;
}

bool ComponentBuilder::loadClassData(Attributes& data, const TemplateElement& element) const {
    const DataElement* found = findClassData(element);
    if (!found)
        return false;
    const DataElement& dataElement = *found;
    const std::string& content = dataElement.getContent();
    // The stream takes an int32 length, so a larger size is cut to the int32 maximum instead of
    // wrapping to a negative one.
    MemoryStream stream(content.data(), int32(std::min<size_t>(content.size(), std::numeric_limits<int32>::max())));
    JsonArchive archive(&stream);
    // A failed load gives a warning but does not decide the result: what counts is whether the
    // attributes hold anything afterwards.
    if (!archive.load(CString(), data, AllowedClasses()))
        reportWarning("Failed to parse JSON data \"%s\" from Nembra XML!\n", dataElement.getID());
    return !data.isEmpty();
}

//------------------------------------------------------------------------------------------
// UniversalComponentBuilder
//------------------------------------------------------------------------------------------

DEFINE_CLASS(UniversalComponentBuilder, ComponentBuilder)

UniversalComponentBuilder::UniversalComponentBuilder(ComponentModelDocument* document)
    : ComponentBuilder(document), classFactory(share(&getComponentClassFactory())) {}

UniversalComponentBuilder::UniversalComponentBuilder(const UniversalComponentBuilder& other)
    : ComponentBuilder(other),
      IComponentBuilderDelegate(),
      useClassFactory(other.useClassFactory),
      defaultClass(other.defaultClass),
      classFactory(share(other.classFactory.get())) {}

UniversalComponentBuilder::~UniversalComponentBuilder() = default;

// Answers for the delegate interface, which the base class does not implement, and passes other
// requests on.
tresult UniversalComponentBuilder::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IComponentBuilderDelegate)
    return ComponentBuilder::queryInterface(iid, object);
}

void UniversalComponentBuilder::setClassFactory(ComponentClassFactory* factory) {
    // Null selects the shared factory again, so createComponent can use the member without a test.
    classFactory = factory ? share(factory) : share(&getComponentClassFactory());
}

// Builds a template and the others of its chain into an existing root. The default class serves
// elements for which the factory yields no component, and the previous one is put back on both
// ways out.
bool UniversalComponentBuilder::buildFromTemplate(Component& root, const CString& templateName, MetaClass* newDefaultClass) {
    MetaClass* const previousClass = defaultClass;
    defaultClass = newDefaultClass;
    // A local list, not one from the cache: an outermost buildTemplate drops the cache at its
    // start and end, while this loop is still running.
    std::vector<TemplateElement*> chain;
    model().collectTemplateChain(chain, templateName.text());
    if (chain.empty()) {
        reportWarning("Nembra Component template not found: %s\n", templateName.text());
        defaultClass = previousClass;
        return false;
    }
    for (TemplateElement* tmpl : chain) {
        // buildTemplate does not mark its template as open, so this is done here; otherwise a
        // component in the template that names it would expand it once more.
        expanding.push_back(tmpl);
        buildTemplate(root.asUnknown(), *tmpl, this);
        expanding.pop_back();
    }
    defaultClass = previousClass;
    return true;
}

IUnknown* UniversalComponentBuilder::createComponent(IUnknown* parent, const ComponentElement& element,
                                                     const ComponentNames& names, ComponentModelDocument*) {
    auto* parentComponent = classCast<Component>(parent);
    AutoPtr<Component> made;
    if (*element.getClassName() && useClassFactory) {
        AutoPtr<Object> object = adopt(classFactory->createObject(CString(element.getClassName()), parentComponent));
        // An object of another class is released with its pointer at the end of the block, and the
        // default class gets its turn.
        if (auto* universal = classCast<UniversalComponent>(object.get()))
            made = share(static_cast<Component*>(universal));
    }
    if (!made && defaultClass) {
        AutoPtr<Object> object = adopt(defaultClass->createObject());
        if (auto* component = classCast<Component>(object.get()))
            made = share(component);
    }
    // With neither a factory entry nor a default class the element is left out, together with its
    // children.
    if (!made)
        return nullptr;
    NodeRenamer::rename(*made, names.name);
    made->setTitle(names.title);
    if (auto* universal = classCast<UniversalComponent>(made.get())) {
        universal->setMutable((element.getFlags() & ModelComponentFlags::kMutable) != 0);
        universal->setGroup(names.group);
        universal->setStorageTag(element.getStorageTag());
        // This first request fills the cache entry that addParameters reads right after the
        // component is attached.
        universal->reserveParameters(int32(preparedParams(element).size()));
    }
    // Gives up the reference held here; buildComponent adopts it.
    return made.detach()->asUnknown();
}

void UniversalComponentBuilder::applyClassData(IUnknown* component, const Attributes& data) {
    // Class data belongs to the classes named in the model, so it is left out when components come
    // from the default class alone.
    if (!useClassFactory)
        return;
    if (auto* universal = nativeCast<UniversalComponent>(component))
        universal->applyData(data);
}

void UniversalComponentBuilder::addChild(IUnknown* parent, IUnknown* child) {
    auto* parentComponent = classCast<Component>(parent);
    auto* childComponent = classCast<Component>(child);
    if (!parentComponent || !childComponent)
        return;
    parentComponent->addChild(share(childComponent));  // the parent's own reference
}

void UniversalComponentBuilder::addParameter(IUnknown* component, const ParamElement& param, ComponentModelDocument* document) {
    auto* universal = classCast<UniversalComponent>(component);
    if (!universal)
        return;
    // Inside a build the definition comes prepared: its range and description are worked out
    // once, its formatter and curve made once.
    PreparedParam* prepared = preparedParam && preparedParam->element == &param ? preparedParam : nullptr;
    // Reached from a call outside a build, or for a definition other than the one being added:
    // everything is worked out for this one parameter.
    if (!prepared) {
        ParamDescription description;
        describeParam(description, param, param.getTag());
        universal->addParameter(description, createModelParameter(param, document));
        return;
    }
    // A flag of its own is needed because null is a valid result for both parts; testing the
    // pointers would repeat the attempt for each further parameter of this definition.
    if (!prepared->partsMade) {
        prepared->formatter = makeFormatter(param, prepared->range);
        prepared->curve = makeCurve(prepared->range);
        prepared->partsMade = true;
    }
    // The cache entry keeps the references, and the same formatter and curve are handed to each
    // parameter made from it, for example in every pass of a loop.
    const TypedParts parts{prepared->formatter.get(), prepared->curve.get()};
    universal->addParameter(prepared->description, createModelParameterWith(param, prepared->range, document, &parts));
}

//------------------------------------------------------------------------------------------
// ComponentClassFactory
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ComponentClassFactory, Object)

void ComponentClassFactory::registerClass(const CString& className, CreateFunction create) {
    // Duplicates are not rejected, but findEntry returns the first match, so the earlier
    // registration wins.
    entries.push_back(Entry{className.text(), create});
}

ComponentClassFactory::CreateFunction ComponentClassFactory::findEntry(const CString& className) const {
    for (const Entry& entry : entries)
        if (entry.className == className.text())
            return entry.create;
    return nullptr;
}

Object* ComponentClassFactory::createObject(const CString& className, Component* parent) const {
    if (className.isEmpty())
        return nullptr;
    CreateFunction create = findEntry(className);
    // An unknown name gives null, on which createComponent turns to the default class.
    return create ? create(className, parent, 0) : nullptr;
}

ComponentClassFactory& getComponentClassFactory() {
    // Initialized once, on the first call, even with several threads. The static is a plain
    // pointer, so it runs no destructor at exit; the object is handed to the class registry.
    static ComponentClassFactory* factory = [] {
        auto* made = new ComponentClassFactory;
        ClassRegistry::instance().keepObject(made, true);
        return made;
    }();
    return *factory;
}

namespace {

// Whether the model holds anything but empty sections (a failed build adds those).
bool holdsElements(const ComponentModel& model) {
    for (int32 i = 0; i < model.countChildren(); i++)
        if (model.getChild(i)->countChildren() > 0)
            return true;
    return false;
}

// The builder of the built-in model, whose document is read again while it holds nothing.
class BuiltInModelBuilder : public UniversalComponentBuilder {
public:
    void loadWhileEmpty() {
        if (holdsElements(document->getModel()))
            return;
        // Read into a new document, so a failed attempt leaves the current one in place.
        auto loaded = adopt(new ComponentModelDocument);
        const bool read = loaded->load(ResourceUrl(String::fromASCII("morvane.xml")));
        if (!read)
            reportWarning("Failed to load the built-in component model\n");
        // A document that failed part way is still used if it holds elements; after that, later
        // calls do not read again. One that was read without error but is empty is taken too, and
        // tried again on the next call.
        if (read || holdsElements(loaded->getModel()))
            document = loaded;
    }
};

}  // namespace

UniversalComponentBuilder& getComponentModelBuilder() {
    static BuiltInModelBuilder* builder = [] {
        auto* made = new BuiltInModelBuilder;
        ClassRegistry::instance().keepObject(made, true);
        return made;
    }();
    // Loaded on first use; a model that could not be read is read again on the next call.
    static std::mutex loading;
    // The lock covers the check and the load and ends on return, so it does not order the builds
    // that callers then run on this shared builder.
    const std::lock_guard<std::mutex> guard(loading);
    builder->loadWhileEmpty();
    return *builder;
}

//------------------------------------------------------------------------------------------
// Parameters
//------------------------------------------------------------------------------------------

String translateModelText(ComponentModelDocument* document, const char* text) {
    // The model's localization name is the scope of the lookup. Without a document or a name the
    // text is returned untranslated.
    const char* scope = document ? document->getModel().getLocalization() : "";
    if (!*scope)
        return String::fromUTF8(text);
    ITranslationTable* table = getApplicationTranslationTable();
    String result;
    if (table)
        table->getString(result, CString(scope), String::fromUTF8(text));
    return result;
}

namespace {

// The StringList of the Definitions that a list parameter's units name, or null.
const ComponentModelElement* findStringList(ComponentModelDocument* document, const RangeDescription& range) {
    // A list parameter has no unit of measure; its units field names the string list instead,
    // which is why makeFormatter leaves lists out.
    if (!document || range.units.length() == 0)
        return nullptr;
    const ComponentModelElement* found = document->getModel().getDefinitions()->findChild(range.units.text());
    return found && found->hasTag(ModelTag::kStringList) ? found : nullptr;
}

void appendStrings(IListParameter& list, const ComponentModelElement& strings, ComponentModelDocument* document) {
    for (int32 i = 0; i < strings.countChildren(); i++)
        if (strings.getChild(i)->hasTag(ModelTag::kString))
            list.appendString(translateModelText(document, static_cast<const StringElement*>(strings.getChild(i))->getText()), -1);
}

// A parameter of the class that the definition names, or null.
AutoPtr<IParameter> createNamedParameter(const ParamElement& param, const RangeDescription& range,
                                         ComponentModelDocument* document) {
    // An unknown class, or one that is not a Parameter, gives null, and the caller falls back to
    // the definition's type. Apart from the default and the list strings, nothing of the range is
    // applied here, since the class brings its own.
    MetaClass* record = ClassRegistry::instance().findClass(param.getClassName());
    if (!record)
        return nullptr;
    AutoPtr<Object> object = adopt(record->createObject());
    auto* made = dynamic_cast<Parameter*>(object.get());
    if (!made)
        return nullptr;
    // Takes a reference of its own, because the one in object ends with this function.
    AutoPtr<IParameter> parameter = share(made->asParameter());
    parameter->setName(param.getSharedID());
    const ComponentModelElement* strings =
        param.getType() == ModelParamType::kList ? findStringList(document, range) : nullptr;
    if (strings) {
        auto list = queryInterfacePtr<IListParameter>(parameter.get());
        // A class that fills its own list keeps its entries and its value; strings and default
        // from the model go into an empty list.
        if (list && list->isEmpty()) {
            appendStrings(*list, *strings, document);
            parameter->setDefault(Variant(range.def));
            parameter->setValue(Variant(range.def), false);
        }
    } else if (range.def != 0) {
        // A default of 0 counts as not given, so the value the class set itself stays.
        parameter->setDefault(Variant(range.def));
        parameter->setValue(Variant(range.def), false);
    }
    return parameter;
}

// A parameter of the definition's type with its range, units and curve.
AutoPtr<IParameter> createTypedParameter(const ParamElement& param, const RangeDescription& range,
                                         ComponentModelDocument* document, const TypedParts* parts) {
    const CString& name = param.getSharedID();
    AutoPtr<Parameter> made;
    switch (param.getType()) {
    case ModelParamType::kInteger:
        made = adopt<Parameter>(new IntParam(truncateToInt32(range.min), truncateToInt32(range.max), name));
        break;
    case ModelParamType::kList: {
        auto* list = new ListParam(name);
        // The smart pointer owns the list from here on; the raw pointer stays for the list
        // interface, which the base type does not offer here.
        made = adopt<Parameter>(list);
        if (const ComponentModelElement* strings = findStringList(document, range))
            appendStrings(*list->asListParameter(), *strings, document);
        break;
    }
    case ModelParamType::kFloat:
        made = adopt<Parameter>(new FloatParam(range.min, range.max, name));
        break;
    case ModelParamType::kString:
        made = adopt<Parameter>(new StringParam(name));
        break;
    case ModelParamType::kColor:
        made = adopt<Parameter>(new ColorParam(name));
        break;
    default:
        made = adopt(new Parameter(name));
        break;
    }
    IParameter* parameter = made->asParameter();
    // Range default and precision are numeric, so a string parameter keeps its initial state. A
    // step count of 0 leaves the precision alone.
    if (param.getType() != ModelParamType::kString) {
        parameter->setDefault(Variant(range.def));
        parameter->setValue(Variant(range.def), false);
        if (range.steps > 0)
            parameter->setPrecision(range.steps);
    }
    // Declared outside the block so that parts made here live until they have been passed to the
    // parameter.
    AutoPtr<IFormatter> ownFormatter;
    AutoPtr<IParamCurve> ownCurve;
    if (!parts) {
        ownFormatter = makeFormatter(param, range);
        ownCurve = makeCurve(range);
    }
    if (IFormatter* formatter = parts ? parts->formatter : ownFormatter.get())
        parameter->setFormatter(formatter);
    if (IParamCurve* curve = parts ? parts->curve : ownCurve.get())
        parameter->setCurve(curve);
    // Writes the flag in both cases, which clears a value set by the constructor. Parameters made
    // from a named class do not get this step.
    parameter->setFlag(ParamFlags::kBipolar, (param.getFlags() & ModelParamFlags::kBipolar) != 0);
    // Adds a reference for the caller, as the one in made is released on return.
    return share(parameter);
}

AutoPtr<IFormatter> makeFormatter(const ParamElement& param, const RangeDescription& range) {
    // No units, a list, or units the factory does not know all give null, and the parameter then
    // keeps its own formatting.
    if (range.units.length() == 0 || param.getType() == ModelParamType::kList)
        return nullptr;
    auto formatter = adopt(FormatterFactory::createFormatter(CString(range.units.text())));
    if (!formatter)
        return nullptr;
    if (auto formatterRange = queryInterfacePtr<IFormatterRange>(formatter.get()))
        formatterRange->setRange(Variant(range.min), Variant(range.max));
    return formatter;
}

AutoPtr<IParamCurve> makeCurve(const RangeDescription& range) {
    if (range.curve.length() == 0)
        return nullptr;
    auto curve = adopt(ParamCurve::createCurve(CString(range.curve.text())));
    // An interpolating curve needs the range and its middle value; other kinds are returned as
    // created.
    if (auto* interpolator = nativeCast<InterpolatorCurve>(curve.get()))
        interpolator->setRange(float(range.min), float(range.max), float(range.mid));
    return curve;
}

IParameter* createModelParameterWith(const ParamElement& param, const RangeDescription& range,
                                     ComponentModelDocument* document, const TypedParts* parts) {
    AutoPtr<IParameter> parameter;
    // The named class has priority. If it yields nothing, the type decides, so a definition with
    // an unknown class still gives a parameter.
    if (*param.getClassName())
        parameter = createNamedParameter(param, range, document);
    if (!parameter)
        parameter = createTypedParameter(param, range, document, parts);
    if (!parameter)
        return nullptr;
    const int32 flags = param.getFlags();
    // The model marks the exception, the parameter the rule: a definition without the private bit
    // becomes public. The flags below carry over directly, and writing false as well as true
    // overrides what a named class had set.
    parameter->setFlag(ParamFlags::kPublic, (flags & ModelParamFlags::kPrivate) == 0);
    parameter->setFlag(ParamFlags::kStorable, (flags & ModelParamFlags::kStorable) != 0);
    parameter->setFlag(ParamFlags::kLinkable, (flags & ModelParamFlags::kLinkable) != 0);
    parameter->setFlag(ParamFlags::kMutable, (flags & ModelParamFlags::kMutable) != 0);
    parameter->setFlag(ParamFlags::kReadOnly, (flags & ModelParamFlags::kReadOnly) != 0);
    // The caller receives the reference and must release it or pass it on.
    return parameter.detach();
}

}  // namespace

// The way in for a single parameter without a prepared entry: the range is worked out on each
// call, and the null parts make a typed parameter get its own formatter and curve.
IParameter* createModelParameter(const ParamElement& param, ComponentModelDocument* document) {
    RangeDescription range;
    param.getRange(range);
    return createModelParameterWith(param, range, document, nullptr);
}

}  // namespace Quorix
