// The archive base, the allowed classes and the events writer of OutputStorage.
#include "quorix/storage/archive.h"
#include "quorix/storage/outputstorage.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/iterator.h"
#include "quorix/object/storage.h"
#include "quorix/quorixtext.h"

#include <cstring>

namespace Quorix {

//------------------------------------------------------------------------------------------
// AllowedClasses
//------------------------------------------------------------------------------------------

AllowedClasses::AllowedClasses(std::initializer_list<const char*> list) {
    // Going through addName means null and empty entries of the list are skipped here as well.
    for (const char* name : list)
        addName(name);
}

AllowedClasses& AllowedClasses::addBaseClass(const MetaClass* baseClass) {
    // A null base class is dropped here, so allows can hand each entry to isSubclassOf without a
    // test.
    if (baseClass)
        baseClasses.add(baseClass);
    return *this;
}

AllowedClasses& AllowedClasses::addName(const char* name) {
    if (name && name[0])
        names.add(name);
    return *this;
}

// A class passes when it descends from one of the base classes or when its key equals one of the
// names exactly, case included. A name does not cover derived classes: with only the name "Shape"
// listed, a class with the key "Circle" derived from it is turned down. With both lists empty
// nothing passes.
bool AllowedClasses::allows(const MetaClass* record) const {
    if (!record)
        return false;
    for (int32 i = 0; i < baseClasses.count(); i++)
        if (isSubclassOf(record, baseClasses.at(i)))
            return true;
    const char* key = record->getKey();
    for (int32 i = 0; i < names.count(); i++)
        if (std::strcmp(names.at(i), key) == 0)
            return true;
    return false;
}

//------------------------------------------------------------------------------------------
// Archive
//------------------------------------------------------------------------------------------

namespace {

// "<class> refused its stored state".
String refusal(const char* className) {
    String message = String::fromASCII(className);
    message.appendASCII(" refused its stored state");
    return message;
}

// Attribute lists, queues and the entries of queues hold data only: every load reads them.
bool isDataClass(const MetaClass* record) {
    // Classes derived from Attributes count as data too, while the queue and the entry are
    // compared by record: a class derived from either with a record of its own must be on the
    // allowed list.
    return isSubclassOf(record, &Attributes::metaClass) || record == &AttributeQueue::metaClass ||
           record == &Attribute::metaClass;
}

}  // namespace

Archive::Archive(IStream* stream, IAttributeList* context) : stream(stream), context(share(context)) {}

Archive::~Archive() = default;

void Archive::setContext(IAttributeList* newContext) {
    context = share(newContext);
}

// The common part of load and loadObject. It leaves allowed pointing at the caller's list, because
// loadObject still needs it after the document is read, so each caller must save the previous
// pointer first and put it back afterwards.
bool Archive::readDocument(const CString& rootName, Attributes& attributes,
                           const AllowedClasses& allowedClasses) {
    error = Error();
    if (!stream) {
        fail(Error::kCannotOpen, String::fromASCII("There is no stream to read"));
        return false;
    }
    allowed = &allowedClasses;
    bool result = loadDocument(rootName, attributes);
    // The general message is only for a loadDocument that failed without giving a reason of its
    // own.
    if (!result && !error.failed())
        fail(Error::kMalformed, String::fromASCII("The document cannot be read"));
    return result;
}

bool Archive::load(const CString& rootName, Attributes& attributes, const AllowedClasses& allowedClasses) {
    // Restoring the previous list, not null, keeps an outer load working when an object being
    // loaded starts another load on this archive. It also keeps allowed from pointing at a list
    // that the caller may destroy after the call.
    const AllowedClasses* previous = allowed;
    bool result = readDocument(rootName, attributes, allowedClasses);
    allowed = previous;
    return result;
}

void Archive::fail(Error::Code code, const String& message, int32 line, int64 offset) {
    // The first error wins: a nested failure is recorded before the callers that fail because of
    // it, so their more general messages must not replace it.
    if (error.failed())
        return;
    error.code = code;
    error.message = message;
    error.line = line;
    error.offset = offset;
}

bool Archive::saveObject(const CString& rootName, const Object& object) {
    auto list = adopt(new Attributes);
    if (!list)
        return false;
    // The object first stores its state in a list in memory, and the document is written only if
    // that succeeded. An object that refuses to save therefore never reaches the writing of the
    // document.
    Storage storage(list.get(), this);
    return object.save(storage) && save(rootName, *list);
}

bool Archive::loadObject(const CString& rootName, Object& object, const AllowedClasses& allowedClasses) {
    auto list = adopt(new Attributes);
    if (!list)
        return false;
    // Objects that the object's own load creates through this archive meet the same list.
    const AllowedClasses* previous = allowed;
    bool result = readDocument(rootName, *list, allowedClasses);
    if (result) {
        Storage storage(list.get(), this);
        // This must run before allowed is put back, since createStoredObject answers null without
        // a list. An error recorded earlier in this load stays in place of the refusal set below.
        result = object.load(storage);
        if (!result)
            fail(Error::kRefusedObject, refusal(getStoredName(object)));
    }
    allowed = previous;
    return result;
}

// The gate between a class name read from a document and a new object. Null comes back for a
// missing name, outside a load, for an unregistered class and for one that is neither allowed nor
// plain data; the caller cannot tell these apart.
AutoPtr<Object> Archive::createStoredObject(const char* className) const {
    if (!className || !className[0] || !allowed)
        return nullptr;
    MetaClass* record = ClassRegistry::instance().findClass(className);
    if (!record || !(allowed->allows(record) || isDataClass(record)))
        return nullptr;
    return adopt(record->createObject());
}

// Null means either that the object was not created or that it refused its state; in the second
// case the new object is released here, so a half-loaded one is not handed out.
AutoPtr<Object> Archive::restoreStoredObject(const char* className, Attributes& list) {
    AutoPtr<Object> object = createStoredObject(className);
    if (object && !loadStoredObject(*object, list))
        return nullptr;
    return object;
}

bool Archive::loadStoredObject(Object& object, Attributes& list) {
    // A list is its own stored form, so its content is copied over directly and the object's load
    // is not called.
    if (object.canCast(&Attributes::metaClass))
        if (auto* target = dynamic_cast<Attributes*>(&object)) {
            target->copyFrom(list);
            return true;
        }
    Storage storage(&list, this);
    return object.load(storage);
}

// For a list the result is the object itself with one more reference, not a copy: changing the
// result changes the object being saved, in spite of the const parameter. Any other object is
// saved into a new list, and null means that it refused.
AutoPtr<Attributes> Archive::saveStoredObject(const Object& object) {
    if (object.canCast(&Attributes::metaClass))
        if (auto* list = dynamic_cast<Attributes*>(const_cast<Object*>(&object)))
            return share(list);
    auto list = adopt(new Attributes);
    if (!list)
        return nullptr;
    Storage storage(list.get(), this);
    if (!object.save(storage))
        return nullptr;
    return list;
}

const char* Archive::getStoredName(const Object& object) {
    return object.getClass()->getKey();
}

// Answers a pointer without a reference of its own, valid only as long as something else holds the
// object. Null stands for a value that is no object, an object that is not native and one of
// another class.
Attributes* Archive::asAttributes(const Variant& value) {
    if (!value.isObject())
        return nullptr;
    Object* object = nativeObjectCast(value.objectValue());
    if (!object)
        return nullptr;
    // An object whose class record is the list's own is a list (or of a class derived from it
    // without a record of its own): no search of the class tree.
    if (object->getClass() == &Attributes::metaClass)
        return static_cast<Attributes*>(object);
    if (!object->canCast(&Attributes::metaClass))
        return nullptr;
    // The class records have agreed at this point; the dynamic_cast makes the C++ type agree as
    // well and yields null otherwise.
    return dynamic_cast<Attributes*>(object);
}

// Works as asAttributes does, with the exact record tried first because it spares the search.
AttributeQueue* Archive::asQueue(const Variant& value) {
    if (!value.isObject())
        return nullptr;
    Object* object = nativeObjectCast(value.objectValue());
    if (!object)
        return nullptr;
    if (object->getClass() == &AttributeQueue::metaClass)
        return static_cast<AttributeQueue*>(object);
    if (!object->canCast(&AttributeQueue::metaClass))
        return nullptr;
    return dynamic_cast<AttributeQueue*>(object);
}

//------------------------------------------------------------------------------------------
// OutputStorage
//------------------------------------------------------------------------------------------

bool OutputStorage::writeEvents(const Container& objects) const {
    // The constant is looked up once, on the first call, and the reference is kept for later ones.
    static const String& eventsName = GetConstantString("events");
    String emptyName;
    if (!writer)
        return false;
    writer->beginArray(eventsName);
    if (auto iterator = adopt(objects.newIterator())) {
        while (!iterator->done()) {
            Object* object = iterator->next();
            writer->beginObject(emptyName);
            OutputStorage inner(writer);
            // Each entry writes into the object just begun, through a storage of its own on the
            // same writer. A null entry or one that refuses ends the whole call with false; an
            // empty container gives an empty array and true.
            if (!object || !object->save(inner))
                return false;
            writer->endObject(emptyName);
        }
    }
    writer->endArray(eventsName);
    return true;
}

}  // namespace Quorix
