/*
 * Turns an object into a requested interface, first by asking the object itself and then by trying
 * the registered converters in order of registration. Two further lists serve conversions that
 * depend on a target and context, and the extraction of items from a source. All three lists live
 * in one shared instance, made on first use and handed to the class registry, and they hold
 * references to their entries. Lookups walk a copy of the list concerned, so an entry may be added
 * or removed while a converter is being asked.
 */
#include "quorix/storage/objectconverter.h"

#include "quorix/object/classregistry.h"

#include <algorithm>

namespace Quorix {

namespace {

// Holds no reference of its own. The destructor clears it, so a later instance() call makes a new
// converter instead of returning a dead one.
ObjectConverter* theConverter = nullptr;

// Null is ignored, but duplicates are not: an entry added twice is asked twice and needs two
// removals.
template <class T>
void addEntry(std::vector<AutoPtr<T>>& list, T* entry) {
    if (entry)
        list.push_back(share(entry));
}

// Drops the first entry that isSameObject() matches, together with the list's reference; an
// unknown entry changes nothing.
template <class T>
void removeEntry(std::vector<AutoPtr<T>>& list, T* entry) {
    auto found = std::find_if(list.begin(), list.end(),
                              [entry](const AutoPtr<T>& held) { return isSameObject(held.get(), entry); });
    if (found != list.end())
        list.erase(found);
}

}  // namespace

ObjectConverter& ObjectConverter::instance() {
    if (!theConverter) {
        auto* made = new ObjectConverter;
        ClassRegistry::instance().keepObject(made);
        theConverter = made;
    }
    return *theConverter;
}

ObjectConverter::~ObjectConverter() {
    if (theConverter == this)
        theConverter = nullptr;
}

// Either way the caller receives a reference that it must release: queryInterface() supplies one,
// and the class ID route retains the object before returning it.
IUnknown* ObjectConverter::convertItself(IUnknown* object, const UID& iid) {
    void* answered = nullptr;
    if (object->queryInterface(iid, &answered) == kResultOk && answered)
        return static_cast<IUnknown*>(answered);
    if (auto script = queryInterfacePtr<IObject>(object)) {
        ITypeInfo* type = script->getTypeInfo();
        // Without isValid(), an object with an unset class ID would match an equally unset iid.
        if (type && type->getClassID().isValid() && type->getClassID() == iid) {
            object->retain();
            return object;
        }
    }
    return nullptr;
}

bool ObjectConverter::canConvert(IUnknown* object, const UID& iid) {
    if (!object)
        return false;
    // The probe makes the real conversion; itself releases the reference gained when the test
    // ends.
    if (auto itself = adopt(convertItself(object, iid)))
        return true;
    if (!iid.isValid())
        return false;
    auto list = converters;
    return std::any_of(list.begin(), list.end(),
                       [&](const AutoPtr<IObjectConverter>& c) { return c->canConvert(object, iid); });
}

IUnknown* ObjectConverter::convert(IUnknown* object, const UID& iid) {
    if (!object || !iid.isValid())
        return nullptr;
    if (IUnknown* itself = convertItself(object, iid))
        return itself;
    auto list = converters;
    // A converter that accepts the object but then delivers null does not end the search; the next
    // one is tried.
    for (const auto& converter : list)
        if (converter->canConvert(object, iid))
            if (IUnknown* converted = converter->convert(object, iid))
                return converted;
    return nullptr;
}

void ObjectConverter::addConverter(IObjectConverter* converter) {
    addEntry(converters, converter);
}

void ObjectConverter::removeConverter(IObjectConverter* converter) {
    removeEntry(converters, converter);
}

void ObjectConverter::addContextConverter(IContextConverter* converter) {
    addEntry(contextConverters, converter);
}

void ObjectConverter::removeContextConverter(IContextConverter* converter) {
    removeEntry(contextConverters, converter);
}

void ObjectConverter::addItemProvider(IItemProvider* provider) {
    addEntry(itemProviders, provider);
}

void ObjectConverter::removeItemProvider(IItemProvider* provider) {
    removeEntry(itemProviders, provider);
}

bool ObjectConverter::canConvert(IUnknown* source, IUnknown* target, IUnknown* context) {
    auto list = contextConverters;
    return std::any_of(list.begin(), list.end(), [&](const AutoPtr<IContextConverter>& c) {
        return c->canConvert(source, target, context);
    });
}

IUnknown* ObjectConverter::convert(IUnknown* source, IUnknown* target, IUnknown* context) {
    auto list = contextConverters;
    for (const auto& converter : list)
        if (converter->canConvert(source, target, context))
            if (IUnknown* converted = converter->convert(source, target, context))
                return converted;
    return nullptr;
}

bool ObjectConverter::extract(IUnknownList& target, IUnknown* source, IUnknown* context) {
    if (auto item = queryInterfacePtr<IExtractedItem>(source))
        return target.add(item.get(), true);
    auto list = itemProviders;
    bool added = false;
    // The call stands to the left of || on purpose: the other way round, the first success would
    // keep the remaining providers from being asked.
    for (const auto& provider : list)
        added = provider->extract(target, source, context) || added;
    return added;
}

tresult ObjectConverter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IConverterRegistry)
    QUORIX_QUERY_INTERFACE(iid, object, IObjectConverter)
    QUORIX_QUERY_INTERFACE(iid, object, IContextConverter)
    QUORIX_QUERY_INTERFACE(iid, object, IItemProvider)
    return Object::queryInterface(iid, object);
}

}  // namespace Quorix
