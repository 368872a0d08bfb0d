// The class library "Native Classes" and the class registry.
#include "quorix/object/classregistry.h"
#include "quorix/object/signals.h"
#include "quorix/system/system.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Quorix {

namespace {

// Keeps class records in registration order together with a hash index by name, and manages the
// one registry of the process, which also releases objects that must live long. Registering
// appends to the list and then adds to the index; lookup by name uses the index, while lookup by
// ID and iteration walk the list. The registry is created on first use and destroyed at exit,
// after the objects it keeps have been released. Objects due for a deferred release travel in a
// message posted to the registry's observer.
struct ClassIndexEntry : KeyedHashEntry {
    MetaClass* record = nullptr;
};

// The bucket count passed in is not needed, because getBucket uses the constant the index was
// built with. Lookup calls getBucket too, so both sides agree.
int32 hashEntry(const HashEntry* entry, int32 bucketCount) {
    (void)bucketCount;
    return ClassLibrary::getBucket(static_cast<const ClassIndexEntry*>(entry)->key);
}

// Walks the registered records in registration order.
class RecordIterator : public Unknown, public IIterator {
public:
    // Holds a bare position in the library's list, so the library has to outlive the iterator.
    explicit RecordIterator(const LinkedList<MetaClass*>& list) : node(list.getHead()) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    bool done() override { return node == nullptr; }
    IUnknown* nextObject() override {
        if (!node)
            return nullptr;
        MetaClass* record = node->item;
        node = node->next;
        // The record is returned without an added reference.
        return static_cast<ITypeInfo*>(record);
    }

private:
    const LinkedList<MetaClass*>::Node* node;
};

tresult RecordIterator::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IIterator)
    return Unknown::queryInterface(iid, object);
}

// The message that carries an object to its deferred release.
// (A plain message of its own: the class library cannot wait for Message.)
class DestructionMessage : public Unknown, public IMessage {
public:
    explicit DestructionMessage(IUnknown* object) { argument.setObject(object); }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    const CString& getID() const override { return id; }
    int32 getArgCount() const override { return 1; }
    const Variant& getArg(int32 index) const override {
        // Static because a reference is returned: a local value would be gone when the caller
        // reads it.
        static const Variant empty;
        return index == 0 ? argument : empty;
    }

private:
    CString id{"deferDestruction"};
    Variant argument;
};

tresult DestructionMessage::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMessage)
    return Unknown::queryInterface(iid, object);
}

ClassRegistry* theRegistry = nullptr;
// Stays true once a registry has been destroyed, even if instance() creates another one later.
bool registryDestroyed = false;
// Kept apart from theRegistry so that a registry created again after destroy() does not install
// the handler a second time.
bool exitHandlerInstalled = false;

void destroyAtExit() {
    ClassRegistry::destroy();
}

}  // namespace

//------------------------------------------------------------------------------------------
// ClassLibrary
//------------------------------------------------------------------------------------------

ClassLibrary::ClassLibrary() : index(kBucketCount, hashEntry) {}

// Names of four or more characters are hashed by their first two and last two characters and their
// length, so names that differ only in the middle share a bucket. Shorter names use every
// character: "AB" gives 65 * 257 + 66 = 16771, then 16771 * 4 + 16771 = 83855 before the remainder
// is taken.
int32 ClassLibrary::getBucket(const char* name) {
    if (!name)
        return 0;
    auto length = static_cast<int32>(std::strlen(name));
    // The cast through int8 makes characters signed on every platform. A byte of 0xE9 counts as
    // -23 everywhere, so the bucket does not depend on whether plain char is signed.
    auto c = [name](int32 i) { return static_cast<uint32>(static_cast<int32>(static_cast<int8>(name[i]))); };
    uint32 h = 0;
    if (length >= 4)
        h = ((c(0) * 257u + c(1)) * 257u + c(length - 2)) * 257u + c(length - 1);
    else
        for (int32 i = 0; i < length; i++)
            h = h * 257u + c(i);
    // The shift is limited to 31, as shifting a 32-bit value by 32 or more is undefined.
    uint32 hash = (h << (length % 32)) + h;
    return static_cast<int32>((hash & 0x7FFFFFFFu) % static_cast<uint32>(kBucketCount));
}

// The list comes first and the index second. If the index entry cannot be made, the record stays
// in the list, where iteration and findClassByID reach it but findClass does not.
void ClassLibrary::registerClass(MetaClass* record) {
    if (!record || !classes.append(record))
        return;
    auto* entry = new (std::nothrow) ClassIndexEntry;
    if (!entry)
        return;
    entry->key = record->getKey();
    entry->record = record;
    if (!index.insert(entry))
        delete entry;
}

MetaClass* ClassLibrary::findClass(const char* name) const {
    if (!name)
        return nullptr;
    auto& bucket = const_cast<HashTable&>(index).bucket(getBucket(name));
    for (auto* node = bucket.getHead(); node; node = node->next) {
        auto* entry = static_cast<const ClassIndexEntry*>(node->item);
        // The bucket only narrows the search. The full name decides, and case matters.
        if (std::strcmp(entry->key, name) == 0)
            return entry->record;
    }
    return nullptr;
}

ITypeInfo* ClassLibrary::findClassByID(const UID& classID) const {
    for (auto* node = classes.getHead(); node; node = node->next)
        if (node->item->classID.isValid() && node->item->classID == classID)
            return node->item;
    return nullptr;
}

// Hands out the library without counting a reference, and sets the result to null when the
// interface is refused.
tresult ClassLibrary::queryInterface(const UID& iid, void** object) {
    if (iid == IClassLibrary::iid || iid == IUnknown::iid) {
        *object = static_cast<IClassLibrary*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

IIterator* ClassLibrary::newIterator() {
    return new (std::nothrow) RecordIterator(classes);
}

tresult ClassLibrary::getTypeMembers(IMemberCollector& collector, ITypeInfo& type) {
    const PropertyDefinition* entry = type.getPropertyNames();
    // The table ends at the entry with a null name. A type without a table simply reports no
    // members.
    for (; entry && entry->name; entry++) {
        MemberDescription member;
        member.name = entry->name;
        // A type name written in the table takes precedence; the class name from the type info is
        // used when it is missing or empty.
        if (entry->typeName && entry->typeName[0])
            member.typeName = entry->typeName;
        else if (entry->typeInfo)
            member.typeName = entry->typeInfo->getClassName();
        member.type = entry->type;
        collector.addMember(member);
    }
    return kResultOk;
}

//------------------------------------------------------------------------------------------
// ClassRegistry
//------------------------------------------------------------------------------------------

ClassRegistry& ClassRegistry::instance() {
    if (!theRegistry) {
        theRegistry = new ClassRegistry;
        if (!exitHandlerInstalled) {
            exitHandlerInstalled = true;
            std::atexit(destroyAtExit);
        }
    }
    return *theRegistry;
}

void ClassRegistry::destroy() {
    if (!theRegistry)
        return;
    // The kept objects go while theRegistry is still set. An object that calls instance() during
    // its release then reaches this registry instead of creating a second one.
    releaseObjects(theRegistry->keptUntilTerminate);
    releaseObjects(theRegistry->keptObjects);
    delete theRegistry;
    theRegistry = nullptr;
    registryDestroyed = true;
}

bool ClassRegistry::isDestroyed() {
    return registryDestroyed;
}

// Takes over the caller's reference without adding one. Objects kept before the start, or
// explicitly to the end, go into the list that destroy() releases last.
void ClassRegistry::keepObject(Object* object, bool keepToEnd) {
    if (!object)
        return;
    if (started && !keepToEnd)
        keptUntilTerminate.append(adopt(object));
    else
        keptObjects.append(adopt(object));
}

// Takes over the caller's reference and drops it on return. From then on the message keeps the
// object alive, unless others hold it as well.
void ClassRegistry::deferDestruction(IUnknown* object) {
    // The message holds a reference of its own; without a message the object goes at once
    // rather than never.
    auto held = adopt(object);
    if (!held)
        return;
    postMessage(observerObject.asObserver(), adopt(new (std::nothrow) DestructionMessage(object)), 0);
}

void ClassRegistry::releaseObjects(LinkedList<AutoPtr<Object>>& list) {
    // One at a time from the tail, each node unlinked before its object goes: a release may
    // reach back into the list.
    while (auto* node = list.getTail())
        list.removeNode(node);
}

}  // namespace Quorix
