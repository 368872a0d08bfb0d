// The parameter container.
#include "quorix/params/paramcontainer.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"

#include <cstring>

namespace Quorix {

namespace {

// The "@list[index]" form: list name and index; false for any other text.
bool parseListReference(const char* text, MutableCString& listName, int64& index) {
    if (text[0] != '@')
        return false;
    const char* open = std::strchr(text, '[');
    const char* close = std::strchr(text, ']');
    if (!open || !close || close < open)
        return false;
    listName = MutableCString();
    listName.append(text + 1, int32(open - text - 1));
    // A signed decimal number; text that does not read as one gives 0.
    index = 0;
    const char* p = open + 1;
    while (p < close && (*p == ' ' || *p == '\t'))
        p++;
    bool negative = false;
    if (p < close && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    uint64 magnitude = 0;
    bool digits = false;
    for (; p < close && *p >= '0' && *p <= '9'; p++) {
        digits = true;
        magnitude = magnitude * 10u + uint64(*p - '0');
    }
    if (digits)
        index = negative ? int64(0 - magnitude) : int64(magnitude);
    return true;
}

void releaseAll(Vector<IParameter*>& list) {
    for (IParameter* parameter : list)
        if (parameter)
            parameter->release();
    list.removeAll();
}

// The key under which a parameter is stored in the list: its name, made valid by a plain
// Attributes list.
MutableCString storageKey(IAttributeList& attributes, IParameter* parameter) {
    MutableCString key(parameter->getName());
    Object* object = nativeObjectCast(&attributes);
    if (object && object->canCast(&Attributes::metaClass))
        if (auto* list = dynamic_cast<Attributes*>(object))
            list->makeValidName(key);
    return key;
}

}  // namespace

IParameter* ParameterList::createParameter(const UID& classID) {
    void* object = nullptr;
    if (GetPlugInManager()->createInstance(classID, IParameter::iid, &object) != kResultOk)
        return nullptr;
    return static_cast<IParameter*>(object);
}

DEFINE_CLASS(ParamContainer, Object)

ParamContainer::ParamContainer() = default;

ParamContainer::ParamContainer(const ParamContainer& other)
    : Object(other), ParameterList(other), IController(), controller(other.controller) {
    for (IParameter* parameter : other.parameters)
        if (parameters.add(parameter) && parameter)
            parameter->retain();
    for (NamedList* list : other.namedLists) {
        auto* copy = new NamedList;
        copy->name = list->name;
        for (IParameter* parameter : list->parameters)
            if (copy->parameters.add(parameter) && parameter)
                parameter->retain();
        if (!namedLists.add(copy)) {
            releaseAll(copy->parameters);
            delete copy;
        }
    }
}

ParamContainer::~ParamContainer() {
    removeAll();
}

IParameter* ParamContainer::add(IParameter* parameter, int32 tag) {
    if (!parameter)
        return nullptr;
    parameter->connect(controller, tag);
    if (!parameters.add(parameter)) {
        parameter->release();
        return nullptr;
    }
    return parameter;
}

IParameter* ParamContainer::addToList(const CString& listName, IParameter* parameter, int32 tag) {
    if (!parameter)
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
            parameter->release();
            return nullptr;
        }
    }
    parameter->connect(controller, tag);
    if (!list->parameters.add(parameter)) {
        parameter->release();
        return nullptr;
    }
    return parameter;
}

void ParamContainer::removeAll() {
    releaseAll(parameters);
    for (NamedList* list : namedLists) {
        releaseAll(list->parameters);
        delete list;
    }
    namedLists.removeAll();
}

IParameter* ParamContainer::getParameterAt(int32 index) {
    if (index < 0 || index >= parameters.count())
        return nullptr;
    return parameters[index];
}

IParameter* ParamContainer::findParameter(const CString& name) {
    MutableCString listName;
    int64 index = 0;
    if (parseListReference(name.text(), listName, index)) {
        for (NamedList* list : namedLists)
            if (std::strcmp(list->name.text(), listName.text()) == 0)
                return index >= 0 && index < list->parameters.count() ? list->parameters[int32(index)]
                                                                      : nullptr;
        return nullptr;
    }
    for (IParameter* parameter : parameters)
        if (parameter && std::strcmp(parameter->getName().text(), name.text()) == 0)
            return parameter;
    return nullptr;
}

IParameter* ParamContainer::getParameterByTag(int32 tag) {
    for (IParameter* parameter : parameters)
        if (parameter && parameter->getTag() == tag)
            return parameter;
    for (NamedList* list : namedLists)
        for (IParameter* parameter : list->parameters)
            if (parameter && parameter->getTag() == tag)
                return parameter;
    return nullptr;
}

void ParamContainer::storeParameters(IAttributeList& attributes) const {
    for (IParameter* parameter : parameters)
        if (parameter && parameter->isFlag(ParamFlags::kStorable))
            storeParameter(attributes, parameter);
}

void ParamContainer::restoreParameters(IAttributeList& attributes, bool update) {
    for (IParameter* parameter : parameters)
        if (parameter && parameter->isFlag(ParamFlags::kStorable))
            restoreParameter(attributes, parameter, update);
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
    if (!attributes.getAttribute(value, key))
        return false;
    parameter->setValue(value, update);
    return true;
}

bool ParamContainer::load(const Storage& storage) {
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

}  // namespace Quorix
