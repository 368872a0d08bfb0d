// Class records (MetaClass) and the macros with which a class declares and defines its
// record.
//
// In the class body:        DECLARE_CLASS(Node, Object)
//                           (or DECLARE_CLASS_ABSTRACT when the class has no clone of
//                           its own, or writes it itself)
// In one source file:       DEFINE_CLASS(Node, Object)
//                           DEFINE_CLASS_PERSISTENT(Settings::Section, Object, "Section")
//                           DEFINE_CLASS_ABSTRACT(Container, Object)      (no create)
//                           DEFINE_CLASS_STATIC(Container, Object)        (not registered)
//                           DEFINE_CLASS_RECORD(Array, Container, nullptr, createArray, false)
//                             + DEFINE_CLASS_CLONE(Array) for a create function of its own
// Use the class's own (unqualified, but scoped for nested classes) name inside its
// namespace: the record's class name is the macro argument as written. DECLARE_CLASS
// leaves the members after it public. Tables, flags and ids are attached by a start-up
// step after the record is built, e.g.
//   const bool nodeTables = [] { Node::metaClass.methods = nodeMethods; return true; }();
#pragma once

#include "quorix/object/interfaces.h"

namespace Quorix {

class MetaClass;
using CreateFunction = Object* (*)();

// True when record is from or one of its ancestors.
bool isSubclassOf(const MetaClass* from, const MetaClass* record);

// One record per class, never freed. Start-up code may assign methods, properties,
// namespaceName, classID and flags after the record is built.
class MetaClass : public ITypeInfo {
public:
    struct StaticData {};
    static constexpr StaticData kStaticData{};

    // A record built at start-up: entered into the class registry under its key unless
    // noRegister is set.
    MetaClass(MetaClass* parent, const char* className, CreateFunction create = nullptr,
              const char* persistentName = nullptr, bool noRegister = false);
    // A record that is plain static data: never registered, cannot be created by name.
    constexpr MetaClass(StaticData, MetaClass* parent, const char* className, CreateFunction create = nullptr,
                        const MethodDefinition* methods = nullptr,
                        const PropertyDefinition* properties = nullptr)
        : parent(parent), create(create), className(className), methods(methods), properties(properties) {}

    MetaClass(const MetaClass&) = delete;
    MetaClass& operator=(const MetaClass&) = delete;

    // The name under which the registry knows the record: persistent name, else class name.
    const char* getKey() const { return persistentName ? persistentName : className; }
    MetaClass* getParent() const { return parent; }
    const char* getName() const { return className; }
    const char* getPersistentName() const { return persistentName; }
    // A new instance with one reference; null for an abstract class.
    Object* createObject() const { return create ? create() : nullptr; }
    bool isAbstract() const { return create == nullptr; }

    // IUnknown (static object: retain and release answer 1)
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    // ITypeInfo
    ITypeInfo* getParentType() override { return parent; }
    uint32 getFlags() override;
    const char* getClassName() override { return getKey(); }
    const UID& getClassID() override { return classID; }
    const MethodDefinition* getMethodNames() override { return methods; }
    const PropertyDefinition* getPropertyNames() override { return properties; }
    void* getModuleReference() override;
    IObject* createInstance() override;

    struct CacheEntry {
        int32 key = 0;
        void* value = nullptr;
        int32 extra = 0;
    };

    MetaClass* parent = nullptr;
    CreateFunction create = nullptr;
    const char* className = nullptr;
    const char* persistentName = nullptr;
    const MethodDefinition* methods = nullptr;
    const PropertyDefinition* properties = nullptr;
    const char* namespaceName = nullptr;
    UID classID;
    uint32 flags = 0;
    CacheEntry cache[8] = {};
    int32 cacheCount = 0;
};

}  // namespace Quorix

// Class body part: the record and the three class getters (and clone).
#define DECLARE_CLASS_ABSTRACT(ClassName, ParentName)               \
public:                                                             \
    using SuperClass = ParentName;                                  \
    static ::Quorix::MetaClass metaClass;                           \
    ::Quorix::MetaClass* getClass() const override;                 \
    bool isClass(const ::Quorix::MetaClass* record) const override; \
    bool canCast(const ::Quorix::MetaClass* record) const override;

#define DECLARE_CLASS(ClassName, ParentName)      \
    DECLARE_CLASS_ABSTRACT(ClassName, ParentName) \
    ::Quorix::Object* clone() const override;

// Source file part.
#define DEFINE_CLASS_GETTERS(ClassName)                                \
    ::Quorix::MetaClass* ClassName::getClass() const {                 \
        return &ClassName::metaClass;                                  \
    }                                                                  \
    bool ClassName::isClass(const ::Quorix::MetaClass* record) const { \
        return record == &ClassName::metaClass;                        \
    }                                                                  \
    bool ClassName::canCast(const ::Quorix::MetaClass* record) const { \
        return ::Quorix::isSubclassOf(&ClassName::metaClass, record);  \
    }

#define DEFINE_CLASS_CLONE(ClassName)            \
    ::Quorix::Object* ClassName::clone() const { \
        return new ClassName(*this);             \
    }

// A create function that makes the class with its default constructor.
#define CLASS_CREATE_FUNCTION(ClassName) (+[]() -> ::Quorix::Object* { return new ClassName; })

#define DEFINE_CLASS_RECORD(ClassName, ParentName, persistentName, createFunction, noRegister)   \
    ::Quorix::MetaClass ClassName::metaClass(&ParentName::metaClass, #ClassName, createFunction, \
                                             persistentName, noRegister);                        \
    DEFINE_CLASS_GETTERS(ClassName)

#define DEFINE_CLASS(ClassName, ParentName)                                                      \
    DEFINE_CLASS_RECORD(ClassName, ParentName, nullptr, CLASS_CREATE_FUNCTION(ClassName), false) \
    DEFINE_CLASS_CLONE(ClassName)

#define DEFINE_CLASS_PERSISTENT(ClassName, ParentName, persistentName)                                  \
    DEFINE_CLASS_RECORD(ClassName, ParentName, persistentName, CLASS_CREATE_FUNCTION(ClassName), false) \
    DEFINE_CLASS_CLONE(ClassName)

#define DEFINE_CLASS_ABSTRACT(ClassName, ParentName) \
    DEFINE_CLASS_RECORD(ClassName, ParentName, nullptr, nullptr, false)

// A record that is static data (abstract, not registered); methods and properties may be
// null.
#define DEFINE_CLASS_STATIC(ClassName, ParentName, methodTable, propertyTable)                      \
    constinit ::Quorix::MetaClass ClassName::metaClass(::Quorix::MetaClass::kStaticData,            \
                                                       &ParentName::metaClass, #ClassName, nullptr, \
                                                       methodTable, propertyTable);                 \
    DEFINE_CLASS_GETTERS(ClassName)
