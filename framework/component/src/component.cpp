// Component: life cycle, command routing, named objects, children's state, property paths
// and script methods.
#include "quorix/component/component.h"
#include "quorix/object/attributes.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/storage.h"

#include <cstring>

namespace Quorix {

namespace {

// Gives each node of the component tree its shared behaviour: contexts, commands and property
// paths travel from a component to its children, and results travel back. Initialisation runs
// through the children in index order and termination in reverse, so a child can rely on earlier
// siblings for its whole life. Script access comes in through getProperty and invokeMethod, which
// turn text into calls on children, parameters and named objects. Child state is handled apart
// from a component's own state, which load and save limit to its parameters. A single theme
// pointer serves all components.
IUnknown* applicationTheme = nullptr;

// The all-null entry ends the table. The names must match the strings that invokeMethod compares,
// since the table itself calls nothing.
constexpr MethodDefinition kComponentMethods[] = {
    {"findParameter", "name: string", "Parameter"},
    {"interpretCommand", "category: string, name: string, checkOnly: bool = false, invoker: Object = null",
     "bool"},
    {nullptr, nullptr, nullptr},
};

constexpr uint32 kStringProperty =
    PropertyDefinition::kValue | PropertyDefinition::kString | PropertyDefinition::kReadOnly;
constexpr uint32 kObjectProperty = PropertyDefinition::kObject | PropertyDefinition::kReadOnly;

// Declares just three properties, though getProperty answers many more paths, such as "self",
// "numChildren" and the bracketed ones. Both flag sets carry kReadOnly, in line with setProperty,
// which refuses every write.
constexpr PropertyDefinition kComponentProperties[] = {
    {"name", kStringProperty, nullptr, nullptr},
    {"title", kStringProperty, nullptr, nullptr},
    {"parent", kObjectProperty, "Component", nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// The bracketed argument of a path that begins with keyword: the text up to the first "]" of
// the whole path. False when the path does not begin with the keyword or has no "]".
bool bracketArgument(const char* path, const char* keyword, MutableCString& argument) {
    // For "children[Mixer]" the keyword "children[" has length 9 and the "]" stands at offset 14,
    // so the 5 characters "Mixer" are taken. "children[]" also matches, with a length of 0.
    size_t length = std::strlen(keyword);
    if (std::strncmp(path, keyword, length) != 0)
        return false;
    const char* close = std::strchr(path, ']');
    if (!close || close < path + length)
        return false;
    // Cleared first because append adds to what is there. On the false returns above, the argument
    // keeps its old text, so getProperty can reuse one variable for test after test.
    argument = MutableCString();
    argument.append(path + length, int32(close - path - length));
    return true;
}

void setString(Variant& value, const String& text) {
    value = text;
    value.share();
}

void setObject(Variant& value, IUnknown* object) {
    value = object;
}

// Truth values leave as the integer 1 or 0, both for the yes-or-no property paths and for the
// result of the interpretCommand script method.
void setTruth(Variant& value, bool truth) {
    value = int32(truth ? 1 : 0);
}

// The 8-bit ASCII text that a script argument holds (another value gives the empty text).
MutableCString argumentText(const IMessage& message, int32 index) {
    const Variant& argument = message.getArg(index);
    if (!argument.isString())
        return MutableCString();
    return MutableCString(argument.asString(), Encoding::kASCII);
}

}  // namespace

DEFINE_CLASS(Component, ObjectNode)

namespace {

// The lambda runs during static initialisation. It has to stay below DEFINE_CLASS, because objects
// in one source file are initialised in the order of their definitions and the tables are written
// into metaClass.
const bool componentTablesSet = [] {
    Component::metaClass.methods = kComponentMethods;
    Component::metaClass.properties = kComponentProperties;
    return true;
}();

}  // namespace

// The container gets this component as its controller, so parameter changes are reported here.
Component::Component(const String& name, const String& title) : ObjectNode(name), title(title) {
    parameters.setController(asParamObserver());
}

// The copy's container is pointed at the new component; otherwise its parameters could report to
// the source. Named objects are not in the initialiser list, so a copy begins without them and
// they must be added again.
Component::Component(const Component& other)
    : ObjectNode(other),
      IComponent(),
      IExtensionProvider(),
      IController(),
      IParamObserver(),
      IViewFactory(),
      ICommandHandler(),
      IContextMenuHandler(),
      title(other.title),
      parameters(other.parameters),
      flags(other.flags) {
    parameters.setController(asParamObserver());
}

Component::~Component() {
    namedObjects.removeAll();
}

IUnknown* Component::getTheme() const {
    return applicationTheme;
}

// Stores the bare pointer and takes no reference. The caller must keep the theme alive for as long
// as it is set here, as RuntimeEnvironment::loadTheme does with its static holder.
void Component::setApplicationTheme(IUnknown* theme) {
    applicationTheme = theme;
}

// Gives null for a child node that is not a Component, which is why each loop over the children
// tests the result before using it.
Component* Component::componentAt(int32 index) const {
    return dynamic_cast<Component*>(childAt(index));
}

// Does not look for an entry with the same name. getObject returns the first match it meets, so
// one of two equal names stays hidden.
void Component::addObject(const CString& name, IUnknown* object) {
    NamedObject entry;
    entry.name = name;
    entry.object = object;
    namedObjects.add(entry);
}

// The comparison is case-sensitive and the interface id is ignored: the stored pointer comes back
// as it is, and the caller has to query it for the interface it wants.
IUnknown* Component::getObject(const CString& name, const UID&) {
    for (const NamedObject& entry : namedObjects)
        if (std::strcmp(entry.name.text(), name.text()) == 0)
            return entry.object;
    return nullptr;
}

Component* Component::findChildComponent(const String& name) const {
    Object* child = nativeObjectCast(findChild(name));
    if (!child || !child->canCast(&Component::metaClass))
        return nullptr;
    return dynamic_cast<Component*>(child);
}

// Sets the context before the children are reached, so they can already see it on their parent.
tresult Component::initialize(IUnknown* newContext) {
    context = share(newContext);
    int32 count = countChildren();
    for (int32 i = 0; i < count; i++) {
        Component* child = componentAt(i);
        if (!child)
            continue;
        tresult result = child->initialize(newContext);
        if (result != kResultOk) {
            // Undoes the children before the failing one, newest first: if child 2 fails, children
            // 1 and 0 are terminated. The failing child gets no terminate call, so it must clean
            // up after itself, as this method does by dropping its context.
            for (int32 j = i - 1; j >= 0; j--)
                if (Component* done = componentAt(j))
                    done->terminate();
            context.reset();
            return result;
        }
    }
    return kResultOk;
}

// Runs backwards, the reverse of initialize, and drops the context last so that children can still
// reach it. Results from children are ignored, so one failure does not stop the others from being
// terminated.
tresult Component::terminate() {
    for (int32 i = countChildren() - 1; i >= 0; i--)
        if (Component* child = componentAt(i))
            child->terminate();
    context.reset();
    return kResultOk;
}

// One refusal is enough: the first child that answers false ends the search, and later children
// are not asked.
bool Component::canTerminate() {
    int32 count = countChildren();
    for (int32 i = 0; i < count; i++)
        if (Component* child = componentAt(i))
            if (!child->canTerminate())
                return false;
    return true;
}

// Having no commands of its own, a plain component accepts any category as soon as it has a child
// to pass it to. A true answer therefore does not promise that the command will be carried out.
bool Component::checkCommandCategory(const CommandMsg&) {
    return countChildren() > 0;
}

// Offers the command to the children in index order until one returns true. A child that accepts
// the category but then returns false does not end the search.
bool Component::interpretCommand(const CommandMsg& message) {
    int32 count = countChildren();
    for (int32 i = 0; i < count; i++) {
        Component* child = componentAt(i);
        if (child && child->checkCommandCategory(message) && child->interpretCommand(message))
            return true;
    }
    return false;
}

// Without parameters the storage is not touched, and the result is true either way. Children are
// not included: saveChildren and loadChildren must be called separately.
bool Component::load(const Storage& storage) {
    if (parameters.countParameters() > 0)
        parameters.load(storage);
    return true;
}

bool Component::save(const Storage& storage) const {
    if (const_cast<ParamContainer&>(parameters).countParameters() > 0)
        parameters.save(storage);
    return true;
}

bool Component::saveChildren(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    int32 count = countChildren();
    for (int32 i = 0; i < count; i++) {
        Component* child = componentAt(i);
        if (!child)
            continue;
        auto state = adopt(new Attributes);
        if (!state)
            return true;
        Storage childStorage(state.get(), storage.getArchive());
        // A child that stored nothing gets no entry, which loadChildren later sees as missing. The
        // child's name is the key, so siblings need distinct names, or both would read back the
        // same entry.
        if (child->save(childStorage) && !state->isEmpty() && attributes)
            attributes->setObject(MutableCString(child->getName(), Encoding::kASCII), state.get(),
                                  IAttributeList::kShare);
    }
    return true;
}

// A child without an entry keeps its present state unless loadMissing is set. When the storage has
// no attributes at all, every child component counts as missing.
bool Component::loadChildren(const Storage& storage, bool loadMissing) {
    Attributes* attributes = storage.getAttributes();
    int32 count = countChildren();
    for (int32 i = 0; i < count; i++) {
        Component* child = componentAt(i);
        if (!child)
            continue;
        Attributes* state =
            attributes ? attributes->getAttributes(MutableCString(child->getName(), Encoding::kASCII))
                       : nullptr;
        if (state) {
            Storage childStorage(state, storage.getArchive());
            child->load(childStorage);
        } else if (loadMissing) {
            // Loading from an empty set lets the child react to absent values, instead of keeping
            // what an earlier load left behind.
            Attributes empty;
            Storage childStorage(&empty, storage.getArchive());
            child->load(childStorage);
        }
    }
    return true;
}

void Component::signalPropertyChanged(const CString& propertyName, bool deferred) {
    String path = String::fromASCII(propertyName.text());
    Variant argument(path);
    if (!deferred) {
        // This message lives on the stack and serves only for the direct call. The deferred one
        // below is delivered after this method has returned, so it has to be allocated.
        Message message(Signals::kPropertyChanged, argument);
        signal(message);
        return;
    }
    deferSignal(adopt(new Message(Signals::kPropertyChanged, argument)));
}

// Sends the path that getProperty understands: for a child "Mixer" it is "hasChild[Mixer]", so a
// listener can read the new truth with the text it received.
void Component::signalHasChildChanged(const String& childName) {
    MutableCString path("hasChild[");
    path.appendString(childName, Encoding::kASCII);
    path.append("]");
    signalPropertyChanged(path, false);
}

bool Component::toString(String& text, int32) const {
    text = title.isEmpty() ? name : title;
    return true;
}

// An interface added to the class needs a line here as well, or callers that ask by id will not
// reach it.
tresult Component::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IComponent)
    QUORIX_QUERY_INTERFACE(iid, object, IExtensionProvider)
    QUORIX_QUERY_INTERFACE(iid, object, IController)
    QUORIX_QUERY_INTERFACE(iid, object, IParamObserver)
    QUORIX_QUERY_INTERFACE(iid, object, IViewFactory)
    QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
    QUORIX_QUERY_INTERFACE(iid, object, IContextMenuHandler)
    return ObjectNode::queryInterface(iid, object);
}

// False means that the path is unknown or has no value to give. Several paths succeed even when
// their target is absent, so true alone does not prove that a child or parameter exists.
bool Component::getProperty(Variant& value, const CString& pathText) {
    const char* path = pathText.text();
    if (std::strcmp(path, "name") == 0) {
        setString(value, name);
        return true;
    }
    if (std::strcmp(path, "title") == 0) {
        setString(value, title.isEmpty() ? name : title);
        return true;
    }
    if (std::strcmp(path, "parent") == 0) {
        setObject(value, getParent());
        return true;
    }
    if (std::strcmp(path, "self") == 0) {
        setObject(value, asObject());
        return true;
    }
    MutableCString argument;
    if (bracketArgument(path, "children[", argument)) {
        String childName = String::fromASCII(argument.text());
        IObjectNode* child = findChild(childName);
        int64 index = 0;
        // A name wins over an index: "children[2]" first looks for a child named "2", then takes
        // the child at index 2. The range test comes before the cast, since 4294967296 would
        // otherwise be narrowed to 0 and find the first child. With no match the value is a null
        // object and the call still succeeds.
        if (!child && childName.getIntValue(index))
            child = index >= INT32_MIN && index <= INT32_MAX ? getChildAt(int32(index)) : nullptr;
        setObject(value, child);
        return true;
    }
    if (bracketArgument(path, "hasChild[", argument)) {
        setTruth(value, lookupChild(String::fromASCII(argument.text())) != nullptr);
        return true;
    }
    if (std::strncmp(path, "numChildren", 11) == 0) {
        value = countChildren();
        return true;
    }
    if (bracketArgument(path, "hasParam[", argument)) {
        setTruth(value, findParameter(argument) != nullptr);
        return true;
    }
    if (bracketArgument(path, "hasProperty[", argument)) {
        // Asks this same method and throws the value away. Because the argument ends at the first
        // "]", "hasProperty[children[0]]" probes "children[0", which has no "]" left and counts as
        // unknown.
        Variant probe;
        setTruth(value, getProperty(probe, argument));
        return true;
    }
    if (bracketArgument(path, "paramValue[", argument)) {
        if (IParameter* parameter = findParameter(argument))
            parameter->getValue(value);
        else
            value = int32(0);
        return true;
    }
    if (bracketArgument(path, "paramEnabled[", argument)) {
        IParameter* parameter = findParameter(argument);
        setTruth(value, parameter && parameter->isEnabled());
        return true;
    }
    if (bracketArgument(path, "paramMin[", argument)) {
        IParameter* parameter = findParameter(argument);
        if (!parameter)
            return false;
        parameter->getMin(value);
        return true;
    }
    if (bracketArgument(path, "paramMax[", argument)) {
        IParameter* parameter = findParameter(argument);
        if (!parameter)
            return false;
        parameter->getMax(value);
        return true;
    }
    if (bracketArgument(path, "paramEditable[", argument)) {
        IParameter* parameter = findParameter(argument);
        setTruth(value, parameter && parameter->isEnabled() && !parameter->isFlag(ParamFlags::kReadOnly));
        return true;
    }
    if (bracketArgument(path, "hasObject[", argument)) {
        setTruth(value, getObject(argument, UID()) != nullptr);
        return true;
    }
    return false;
}

bool Component::setProperty(const CString&, const Variant&) {
    return false;
}

bool Component::invokeMethod(Variant& result, const IMessage& message) {
    const char* method = message.getID().text();
    if (std::strcmp(method, "findParameter") == 0) {
        // An unknown name gives a null object in the result, while the method call itself still
        // counts as handled.
        result.setObject(findParameter(argumentText(message, 0)));
        return true;
    }
    if (std::strcmp(method, "interpretCommand") == 0) {
        int32 count = message.getArgCount();
        int32 commandFlags = 0;
        // The argument count is tested first because the last two arguments are optional. Only a
        // non-zero number sets the flag; text or an object in this place leaves it clear.
        if (count > 2 && message.getArg(2).asLargeInt() != 0 &&
            (message.getArg(2).isInt() || message.getArg(2).isFloat()))
            commandFlags |= CommandMsg::kCheckOnly;
        IUnknown* invoker =
            count > 3 && message.getArg(3).isObject() ? message.getArg(3).objectValue() : nullptr;
        CommandMsg command(argumentText(message, 0), argumentText(message, 1), invoker, commandFlags);
        // Goes straight to interpretCommand without asking checkCommandCategory first, so a
        // handler called by script must cope with categories it does not know.
        setTruth(result, asCommandHandler()->interpretCommand(command));
        return true;
    }
    return ObjectNode::invokeMethod(result, message);
}

}  // namespace Quorix
