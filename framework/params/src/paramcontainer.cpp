// The parameter container.
#include "quorix/params/paramcontainer.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/object/attributes.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"
#include "quorix/storage/settings.h"

#include "numbers.h"

#include <cstdlib>
#include <cstring>

namespace Quorix {

namespace {

// A row gives a script method's name, arguments and result. It only describes the method;
// invokeMethod does the work and compares the same names, so a new method needs both a row here
// and a branch there. The row of nulls ends the table, which is passed on without a count.
constexpr MethodDefinition kContainerMethods[] = {
    {"add", "param: Parameter", "Parameter"},
    {"addParam", "name: string", "Parameter"},
    {"addFloat", "min: float, max: float, name: string", "FloatParam"},
    {"addInteger", "min: int, max: int, name: string", "IntParam"},
    {"addString", "name: string", "StringParam"},
    {"addList", "name: string", "ListParam"},
    {"addMenu", "name: string", "MenuParam"},
    {"addCommand", "commandCategory: string, commandName: string, name: string", "CommandParam"},
    {"addColor", "name: string", "ColorParam"},
    {"addAlias", "name: string", "AliasParam"},
    {"addImage", "name: string", "ImageProvider"},
    {"remove", "name: string", "Parameter"},
    {"lookup", "name: string", "Parameter"},
    {nullptr, nullptr, nullptr},
};

// Whether the terminated text is the name given as length bytes.
// A name with a zero byte within its length names no parameter (the stored names end at their
// first zero).
bool sameName(const char* text, const char* name, int32 length) {
    // The tests depend on their order. With no zero byte in name, equal bytes mean that text has
    // at least length characters, so text[length] can be read. It must be the terminator: "gain"
    // does not match a stored "gain2", whose fifth byte is '2'.
    return std::memchr(name, 0, size_t(length)) == nullptr && std::strncmp(text, name, size_t(length)) == 0 &&
           text[length] == 0;
}

// The "@list[index]" form: list name and index; false for any other text.
bool parseListReference(const char* text, MutableCString& listName, int64& index) {
    if (text[0] != '@')
        return false;
    // "@effects[2]" gives the name "effects" and the index 2. Text with a bracket missing, or with
    // the first ']' before the first '[', is no reference.
    const char* open = std::strchr(text, '[');
    const char* close = std::strchr(text, ']');
    if (!open || !close || close < open)
        return false;
    listName = MutableCString();
    listName.append(text + 1, int32(open - text - 1));
    // A signed decimal number after white space, the rest ignored; text that does not read
    // as one gives 0. The number ends at the ']' at the latest. One beyond 64 bits saturates,
    // so it stays outside every list.
    index = std::strtoll(open + 1, nullptr, 10);
    return true;
}

// Releases the parameters in order.
void releaseAll(AutoPtrVector<IParameter>& list) {
    // Slots become null one at a time while the list keeps its length. Code that runs during a
    // release can therefore meet null entries, which findParameter and getParameterByTag skip.
    for (AutoPtr<IParameter>& parameter : list)
        parameter.reset();
    list.removeAll();
}

// Takes parameter out of the list; the caller receives the list's reference.
bool removeFrom(AutoPtrVector<IParameter>& list, IParameter* parameter) {
    int32 position = list.index(parameter);
    if (position < 0)
        return false;
    // detach empties the slot without releasing, so removeAt has nothing left to release and the
    // list's reference passes to the caller. The variable only takes the result.
    [[maybe_unused]] IParameter* handedOver = list.getItems()[position].detach();
    return list.removeAt(position);
}

// The key under which a parameter is stored in the list: its name, made valid by a plain
// Attributes list.
MutableCString storageKey(IAttributeList& attributes, IParameter* parameter) {
    // Storing and restoring both get their key here, so they agree even where makeValidName
    // changes the name. For a list that is not an Attributes the name is used as it is.
    MutableCString key(parameter->getName());
    Object* object = nativeObjectCast(&attributes);
    if (object && object->canCast(&Attributes::metaClass))
        if (auto* list = dynamic_cast<Attributes*>(object))
            list->makeValidName(key);
    return key;
}

// Script arguments: texts as ASCII, integers as they are or cut toward zero, floats narrowed.
MutableCString textArgument(const IMessage& message, int32 index) {
    String text;
    message.getArg(index).toString(text);
    return MutableCString(text, Encoding::kASCII);
}

int32 integerArgument(const IMessage& message, int32 index) {
    int32 value = 0;
    const Variant& argument = message.getArg(index);
    if (!ParamNumbers::readInteger(argument, value))
        return 0;
    return value;
}

double floatArgument(const IMessage& message, int32 index) {
    const Variant& argument = message.getArg(index);
    // Numbers pass through float, so a script's 0.1 arrives as about 0.10000000149 and an integer
    // beyond 2^24 may be rounded. An argument that is no number gives 0.
    if (argument.isFloat())
        return double(float(argument.floatValue()));
    if (argument.isInt())
        return double(float(argument.intValue()));
    return 0.0;
}

IParameter* parameterOf(IUnknown* unknown) {
    return queryBorrowed<IParameter>(unknown).get();  // the container's reference answers for it
}

}  // namespace

IParameter* ParameterList::createParameter(const UID& classID) {
    return createParameterInstance(classID);
}

DEFINE_CLASS(ParamContainer, Object)

namespace {
const bool containerMethods = [] {
    ParamContainer::metaClass.methods = kContainerMethods;
    return true;
}();
}  // namespace

ParamContainer::ParamContainer() = default;

ParamContainer::ParamContainer(const ParamContainer& other)
    : Object(other), ParameterList(other), IController(), controller(other.controller) {
    // The index is built on the first look-up.
    for (const auto& parameter : other.parameters)
        parameters.add(parameter.get());
    // The named lists are created anew for the copy, but their parameters, like those of the main
    // list, are the same objects as in the original.
    for (NamedList* list : other.namedLists) {
        auto* copy = new NamedList;
        copy->name = list->name;
        for (const auto& parameter : list->parameters)
            copy->parameters.add(parameter.get());
        if (!namedLists.add(copy))
            delete copy;
    }
}

// namedLists holds plain pointers, so the lists have to be deleted explicitly; removeAll does
// that.
ParamContainer::~ParamContainer() {
    removeAll();
}

// Turns a class ID into a new parameter whose reference belongs to the caller; the add methods
// wrap it with adopt. Integers and floats start with the range 0 to 100, which addRanged replaces.
// An ID not listed here goes to ParameterList::createParameter.
IParameter* ParamContainer::createParameter(const UID& classID) {
    Parameter* made = nullptr;
    if (classID == ParamClassID::kParameter)
        made = new Parameter;
    else if (classID == ParamClassID::kAliasParam) {
        auto* alias = new AliasParam;
        return alias ? alias->asParameter() : nullptr;
    } else if (classID == ParamClassID::kIntParam)
        made = new IntParam(0, 100);
    else if (classID == ParamClassID::kFloatParam)
        made = new FloatParam(0.0, 100.0);
    else if (classID == ParamClassID::kStringParam)
        made = new StringParam;
    else if (classID == ParamClassID::kListParam)
        made = new ListParam;
    else if (classID == ParamClassID::kMenuParam)
        made = new MenuParam;
    else if (classID == ParamClassID::kPaletteParam)
        made = new PaletteParam;
    else if (classID == ParamClassID::kCommandParam)
        made = new CommandParam;
    else if (classID == ParamClassID::kScrollParam)
        made = new ScrollParam;
    else if (classID == ParamClassID::kColorParam)
        made = new ColorParam;
    else if (classID == ParamClassID::kImageProvider)
        made = new ImageProvider;
    else if (classID == ParamClassID::kTextModelProvider)
        made = new TextModelProvider;
    else
        return ParameterList::createParameter(classID);
    return made ? made->asParameter() : nullptr;
}

// The caller's reference is given up whether or not the parameter is added. The result is a
// borrowed pointer, valid as long as the list keeps its own reference. The parameter is connected
// to the controller before it enters the list.
IParameter* ParamContainer::add(AutoPtr<IParameter>&& parameter, int32 tag) {
    AutoPtr<IParameter> taken = std::move(parameter);  // the list adds a reference of its own
    if (!taken)
        return nullptr;
    taken->connect(controller, tag);
    if (!parameters.add(taken.get()))
        return nullptr;
    // The name index does not know the new parameter; once dropped, it is built again by the next
    // search that needs it.
    dropNameIndex();
    return taken.get();
}

bool ParamContainer::reserve(int32 count) {
    if (count <= parameters.getCapacity())
        return true;
    return parameters.resize(count);
}

// The common path of the simple add methods: create, name, then add, so the parameter already has
// its name when it is connected. The result is null if the class ID yields nothing or the list
// does not take the parameter.
IParameter* ParamContainer::addNew(const UID& classID, const CString& name, int32 tag) {
    auto parameter = adopt(createParameter(classID));
    if (!parameter)
        return nullptr;
    parameter->setName(name);
    return add(std::move(parameter), tag);
}

IParameter* ParamContainer::addParam(const CString& name, int32 tag) {
    return addNew(ParamClassID::kParameter, name, tag);
}

// Like addNew, but the range is set as well, also before add connects the parameter.
IParameter* ParamContainer::addRanged(const UID& classID, const Variant& min, const Variant& max,
                                      const CString& name, int32 tag) {
    auto parameter = adopt(createParameter(classID));
    if (!parameter)
        return nullptr;
    parameter->setMin(min);
    parameter->setMax(max);
    parameter->setName(name);
    return add(std::move(parameter), tag);
}

IParameter* ParamContainer::addInteger(int32 min, int32 max, const CString& name, int32 tag) {
    return addRanged(ParamClassID::kIntParam, Variant(min), Variant(max), name, tag);
}

IParameter* ParamContainer::addFloat(double min, double max, const CString& name, int32 tag) {
    return addRanged(ParamClassID::kFloatParam, Variant(min), Variant(max), name, tag);
}

IParameter* ParamContainer::addString(const CString& name, int32 tag) {
    return addNew(ParamClassID::kStringParam, name, tag);
}

IParameter* ParamContainer::addList(const CString& name, int32 tag) {
    return addNew(ParamClassID::kListParam, name, tag);
}

IParameter* ParamContainer::addMenu(const CString& name, int32 tag) {
    return addNew(ParamClassID::kMenuParam, name, tag);
}

IParameter* ParamContainer::addColor(const CString& name, int32 tag) {
    return addNew(ParamClassID::kColorParam, name, tag);
}

IParameter* ParamContainer::addCommand(const CString& commandCategory, const CString& commandName,
                                       const CString& name, int32 tag) {
    auto parameter = adopt(createParameter(ParamClassID::kCommandParam));
    if (!parameter)
        return nullptr;
    // The command is set before add, so the parameter is complete when it is connected.
    if (auto command = queryInterfacePtr<ICommandParameter>(parameter.get()))
        command->setCommand(commandCategory, commandName);
    parameter->setName(name);
    return add(std::move(parameter), tag);
}

IImageProvider* ParamContainer::addImage(const CString& name, int32 tag) {
    IParameter* parameter = addNew(ParamClassID::kImageProvider, name, tag);
    return queryBorrowed<IImageProvider>(parameter).get();  // the container's reference answers for it
}

IAliasParam* ParamContainer::addAlias(const CString& name, int32 tag) {
    IParameter* parameter = addNew(ParamClassID::kAliasParam, name, tag);
    return queryBorrowed<IAliasParam>(parameter).get();  // the container's reference answers for it
}

// Finds the list by its exact name and creates it on first use. Its parameters stay out of the
// main list, so getParameterAt, updateCommandStates, storeParameters and restoreParameters do not
// see them; findParameter reaches them as "@list[index]", and getParameterByTag searches them
// after the main list. The name index covers the main list only, so it need not be dropped here.
IParameter* ParamContainer::addToList(const CString& listName, AutoPtr<IParameter>&& parameter, int32 tag) {
    AutoPtr<IParameter> taken = std::move(parameter);  // the list adds a reference of its own
    if (!taken)
        return nullptr;
    NamedList* list = nullptr;
    for (NamedList* candidate : namedLists)
        if (std::strcmp(candidate->name.text(), listName.text()) == 0) {
            list = candidate;
            break;
        }
    if (!list) {
        list = new NamedList;
        list->name = listName;
        if (!namedLists.add(list)) {
            delete list;
            return nullptr;
        }
    }
    taken->connect(controller, tag);
    if (!list->parameters.add(taken.get()))
        return nullptr;
    return taken.get();
}

// Searches the main list first, then the named ones, and stops at the first hit. On true the
// caller owns the reference the list held and has to release it, as invokeMethod does.
bool ParamContainer::remove(IParameter* parameter) {
    if (!parameter)
        return false;
    if (removeFrom(parameters, parameter)) {
        dropNameIndex();
        return true;
    }
    for (NamedList* list : namedLists)
        if (removeFrom(list->parameters, parameter))
            return true;
    return false;
}

void ParamContainer::removeAll() {
    // The index slots hold plain pointers to the parameters, so the index goes before the
    // parameters are released.
    dropNameIndex();
    releaseAll(parameters);
    for (NamedList* list : namedLists) {
        releaseAll(list->parameters);
        delete list;
    }
    namedLists.removeAll();
}

void ParamContainer::updateCommandStates() {
    for (const auto& parameter : parameters)
        if (auto command = queryInterfacePtr<ICommandParameter>(parameter.get()))
            command->updateEnabled();
}

IParameter* ParamContainer::getParameterAt(int32 index) {
    if (index < 0 || index >= parameters.count())
        return nullptr;
    return parameters[index];
}

IParameter* ParamContainer::findParameter(const CString& name) {
    const char* text = name.text();
    return findParameter(text, text ? int32(std::strlen(text)) : 0);
}

// A name of the "@list[index]" form is looked up only in the named lists: an unknown list or an
// index out of range gives null, without a try in the main list. Other names are searched in the
// main list, through the index from kIndexedCount parameters on and one by one below that. Both
// ways return the first of equal names.
IParameter* ParamContainer::findParameter(const char* name, int32 length) {
    if (length > 0 && name[0] == '@') {
        // parseListReference needs a terminated text, while name is given by its length.
        MutableCString text;
        text.append(name, length);
        MutableCString listName;
        int64 index = 0;
        if (parseListReference(text.text(), listName, index)) {
            for (NamedList* list : namedLists)
                if (std::strcmp(list->name.text(), listName.text()) == 0)
                    return index >= 0 && index < list->parameters.count() ? list->parameters[int32(index)]
                                                                          : nullptr;
            return nullptr;
        }
    }
    if (parameters.count() >= kIndexedCount && (!nameIndex.empty() || buildNameIndex()))
        return findIndexed(name, length);
    for (const auto& parameter : parameters)
        if (parameter && sameName(parameter->getName().text(), name, length))
            return parameter.get();
    return nullptr;
}

namespace {

uint32 hashParamName(const char* text, size_t length) {
    uint32 hash = 2166136261u;  // FNV-1a
    // The cast to uint8 keeps bytes above 127 from being sign-extended where char is signed.
    for (size_t i = 0; i < length; i++)
        hash = (hash ^ uint8(text[i])) * 16777619u;
    return hash;
}

}  // namespace

bool ParamContainer::buildNameIndex() {
    // Read before the names, so a rename during the build leaves an older count in
    // nameIndexRenames and the next search builds again.
    const uint64 renames = ParamNames::renameCount();
    size_t size = 16;
    // The size stays a power of two, so size - 1 works as a mask, and is at least twice the count,
    // so free slots remain and a probe comes to an end. 40 parameters need 80 slots, which gives
    // 128.
    while (size < size_t(parameters.count()) * 2)
        size *= 2;
    nameIndex.assign(size, IndexSlot{});
    nameText.clear();
    for (int32 position = 0; position < parameters.count(); position++) {
        IParameter* parameter = parameters[position];
        if (!parameter)
            continue;
        const CString name = parameter->getName();
        const char* text = name.text();
        const size_t length = std::strlen(text);
        const uint32 hash = hashParamName(text, length);
        for (size_t slot = hash & (size - 1);; slot = (slot + 1) & (size - 1)) {
            IndexSlot& entry = nameIndex[slot];
            if (!entry.parameter) {
                entry.hash = hash;
                entry.length = uint32(length);
                entry.parameter = parameter;
                if (length <= IndexSlot::kInline) {
                    std::memcpy(entry.bytes, text, length);
                } else {
                    // A long name is kept as an offset, not a pointer, because nameText may move
                    // its memory as it grows.
                    entry.text = uint32(nameText.size());
                    nameText.insert(nameText.end(), text, text + length);
                }
                break;
            }
            // The first of equal names keeps the slot.
            if (entry.hash == hash && entry.length == length && std::memcmp(slotName(entry), text, length) == 0)
                break;
        }
    }
    nameIndexRenames = renames;
    return true;
}

// Probes the slots in the same order as buildNameIndex; a free slot proves that the name is
// absent, as the build would have used it. The table must not be empty, which findParameter
// ensures.
IParameter* ParamContainer::findIndexed(const char* name, int32 length) {
    if (nameIndexRenames != ParamNames::renameCount())
        buildNameIndex();
    const size_t mask = nameIndex.size() - 1;
    const uint32 hash = hashParamName(name, size_t(length));
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const IndexSlot& entry = nameIndex[slot];
        if (!entry.parameter)
            return nullptr;
        // Hash and length are compared first, so memcmp runs only on likely matches and stays
        // within the stored name.
        if (entry.hash == hash && entry.length == uint32(length) &&
            std::memcmp(slotName(entry), name, size_t(length)) == 0)
            return entry.parameter;
    }
}

// The main list goes before the named ones, and of several parameters with the same tag the first
// is returned.
IParameter* ParamContainer::getParameterByTag(int32 tag) {
    for (const auto& parameter : parameters)
        if (parameter && parameter->getTag() == tag)
            return parameter.get();
    for (NamedList* list : namedLists)
        for (const auto& parameter : list->parameters)
            if (parameter && parameter->getTag() == tag)
                return parameter.get();
    return nullptr;
}

void ParamContainer::storeParameters(IAttributeList& attributes) const {
    for (const auto& parameter : parameters)
        if (parameter && parameter->isFlag(ParamFlags::kStorable))
            storeParameter(attributes, parameter.get());
}

void ParamContainer::restoreParameters(IAttributeList& attributes, bool update) {
    for (const auto& parameter : parameters)
        if (parameter && parameter->isFlag(ParamFlags::kStorable))
            restoreParameter(attributes, parameter.get(), update);
}

void ParamContainer::storeParameter(IAttributeList& attributes, IParameter* parameter) {
    MutableCString key = storageKey(attributes, parameter);
    Variant value;
    parameter->getValue(value);
    attributes.setAttribute(key, value, value.isString() ? IAttributeList::kClone : 0);
}

bool ParamContainer::restoreParameter(IAttributeList& attributes, IParameter* parameter, bool update) {
    MutableCString key = storageKey(attributes, parameter);
    Variant value;
    // A parameter without a stored value keeps the one it has. restoreParameters ignores the
    // false, so one missing entry does not stop the others.
    if (!attributes.getAttribute(value, key))
        return false;
    Parameter::setValueFromVariant(parameter, value, update);
    return true;
}

// Follows the user settings down to the "params" attribute of the named section, which must hold a
// PersistentAttributes list. Where a step finds nothing, the parameters stay as they are.
void ParamContainer::restoreSettings(const String& sectionName) {
    Settings& settings = Settings::getUserSettings();
    Settings::Section* section = settings.findSection(sectionName);
    Attributes* sectionList = section ? section->findAttributes() : nullptr;
    if (!sectionList || sectionList->isEmpty() || countParameters() == 0)
        return;
    Variant stored;
    if (!sectionList->getAttribute(stored, "params") || !stored.isObject())
        return;
    if (auto* list = nativeCast<PersistentAttributes>(stored.objectValue()))
        restoreParameters(*list, true);
}

bool ParamContainer::load(const Storage& storage) {
    // A storage without attributes is no error: nothing is restored and the result is still true.
    if (Attributes* list = storage.getAttributes())
        restoreParameters(*list, true);
    return true;
}

bool ParamContainer::save(const Storage& storage) const {
    if (Attributes* list = storage.getAttributes())
        storeParameters(*list);
    return true;
}

tresult ParamContainer::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IController)
    return Object::queryInterface(iid, object);
}

// The method name selects the branch. The branches that add a parameter meet at the common end,
// which sets its flags and the result, while "remove" and "lookup" return by themselves. False
// means that the name is not known here.
bool ParamContainer::invokeMethod(Variant& result, const IMessage& message) {
    const char* method = message.getID().text();
    // Taken before anything is added: with a count of 3 the next parameter gets tag 104. "add" and
    // "addCommand" pass 0 instead.
    int32 tag = countParameters() + 101;
    IParameter* added = nullptr;
    bool image = false;
    if (std::strcmp(method, "add") == 0) {
        const Variant& argument = message.getArg(0);
        // The query's reference becomes the container's.
        added = add(queryInterfacePtr<IParameter>(argument.isObject() ? argument.objectValue() : nullptr), 0);
        // An argument that yields no parameter gives a null result but still true, since the
        // method itself is known.
        if (!added) {
            result = static_cast<IUnknown*>(nullptr);
            return true;
        }
    } else if (std::strcmp(method, "addParam") == 0)
        added = addParam(textArgument(message, 0), tag);
    else if (std::strcmp(method, "addFloat") == 0)
        added = addFloat(floatArgument(message, 0), floatArgument(message, 1), textArgument(message, 2), tag);
    else if (std::strcmp(method, "addInteger") == 0)
        added = addInteger(integerArgument(message, 0), integerArgument(message, 1), textArgument(message, 2),
                           tag);
    else if (std::strcmp(method, "addString") == 0)
        added = addString(textArgument(message, 0), tag);
    else if (std::strcmp(method, "addList") == 0)
        added = addList(textArgument(message, 0), tag);
    else if (std::strcmp(method, "addMenu") == 0)
        added = addMenu(textArgument(message, 0), tag);
    else if (std::strcmp(method, "addColor") == 0)
        added = addColor(textArgument(message, 0), tag);
    else if (std::strcmp(method, "addAlias") == 0)
        added = parameterOf(addAlias(textArgument(message, 0), tag));
    else if (std::strcmp(method, "addImage") == 0) {
        added = parameterOf(addImage(textArgument(message, 0), tag));
        image = true;
    } else if (std::strcmp(method, "addCommand") == 0)
        added = addCommand(textArgument(message, 0), textArgument(message, 1), textArgument(message, 2), 0);
    else if (std::strncmp(method, "add", 3) == 0) {
        // This branch has to come after the exact names, because it catches whatever else begins
        // with "add".
        result = static_cast<IUnknown*>(nullptr);
        return false;
    } else if (std::strcmp(method, "remove") == 0) {
        if (IParameter* parameter = findParameter(textArgument(message, 0))) {
            // remove hands over the list's reference and release gives it up, so the parameter may
            // be gone afterwards and must not be used again. If none is found, result is left as
            // it was.
            remove(parameter);
            parameter->release();
            result = int32(1);
        }
        return true;
    } else if (std::strcmp(method, "lookup") == 0) {
        result = static_cast<IUnknown*>(findParameter(textArgument(message, 0)));
        return true;
    } else
        return false;

    if (added) {
        // Parameters added by script take part in storeParameters and restoreParameters, except
        // images, whose value is an object.
        added->setFlag(ParamFlags::kStorable, !image);
        added->setFlag(ParamFlags::kPublic, true);
    }
    result = static_cast<IUnknown*>(added);
    return true;
}

}  // namespace Quorix
