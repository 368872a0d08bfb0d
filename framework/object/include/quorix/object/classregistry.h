// The process-wide class registry: the class library "Native Classes" with the records
// built at start-up, objects kept until shut-down, deferred destruction and the lists of
// start-up hooks.
#pragma once

#include "quorix/object/object.h"
#include "quorix/containers.h"

namespace Quorix {

// Nodes of the start-up hook lists.
struct InitializerEntry {
    bool (*function)() = nullptr;
    int32 priority = 0;
    const char* name = nullptr;
    bool operator==(const InitializerEntry& other) const { return function == other.function; }
};

struct TerminatorEntry {
    void (*function)() = nullptr;
    int32 priority = 0;
    bool operator==(const TerminatorEntry& other) const { return function == other.function; }
};

// The registered records: a list in registration order and a name index of 100 buckets.
class ClassLibrary : public IClassLibrary {
public:
    static constexpr int32 kBucketCount = 100;

    ClassLibrary();
    ClassLibrary(const ClassLibrary&) = delete;
    ClassLibrary& operator=(const ClassLibrary&) = delete;
    virtual ~ClassLibrary() = default;

    // Appends the record and enters it into the index under its key.
    void registerClass(MetaClass* record);
    // The first registered record whose key is exactly name (case-sensitive), or null.
    MetaClass* findClass(const char* name) const;
    // The first registered record with that class id; all-zero ids never match.
    ITypeInfo* findClassByID(const UID& classID) const;
    const LinkedList<MetaClass*>& getClasses() const { return classes; }
    int32 countClasses() const { return index.getEntryCount(); }

    // The index bucket of a name (0 .. 99).
    static int32 getBucket(const char* name);

    // IUnknown (static object)
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    // IClassLibrary
    const char* getName() override { return name ? name : "Native Classes"; }
    IIterator* newIterator() override;
    void* reserved() override { return nullptr; }
    tresult getTypeMembers(IMemberCollector& collector, ITypeInfo& type) override;

    const char* name = nullptr;

private:
    LinkedList<MetaClass*> classes;
    HashTable index;
};

class ClassRegistry {
public:
    // The registry, created on first use (also by the first record that registers).
    static ClassRegistry& instance();
    // Releases the kept objects (those kept until terminate first) and destroys the
    // registry; also run by an exit handler when the shut-down sequence did not run.
    static void destroy();
    static bool isDestroyed();

    ClassLibrary& getClassLibrary() { return classLibrary; }
    MetaClass* findClass(const char* name) const { return classLibrary.findClass(name); }
    ITypeInfo* findClassByID(const UID& classID) const { return classLibrary.findClassByID(classID); }

    // Takes over one reference: to keptUntilTerminate once the start-up hooks have begun
    // (unless keepToEnd), else to keptObjects.
    void keepObject(Object* object, bool keepToEnd = false);
    // Takes over the caller's reference and drops it from the event loop: a
    // "deferDestruction" message holding the object is posted to observerObject.
    void deferDestruction(IUnknown* object);
    // Releases the objects of the list, last kept first, and empties it.
    static void releaseObjects(LinkedList<AutoPtr<Object>>& list);

    LinkedList<AutoPtr<Object>> keptObjects;
    LinkedList<AutoPtr<Object>> keptUntilTerminate;
    Object observerObject;  // addressee of the deferred destruction messages
    ClassLibrary classLibrary;
    LinkedList<InitializerEntry> initializers;
    LinkedList<InitializerEntry> doneInitializers;
    LinkedList<TerminatorEntry> terminators;
    LinkedList<TerminatorEntry> doneTerminators;
    bool started = false;  // set when the start-up hooks begin to run

private:
    ClassRegistry() = default;
    ~ClassRegistry() = default;
};

}  // namespace Quorix
