// Interfaces that every Object answers and that class records, the class library and
// iterators implement.
#pragma once

#include "quorix/system/messaging.h"

namespace Quorix {

class Object;
struct ITypeInfo;
struct IObject;

// The native-object cast: an interface pointer of this program's objects answers this
// interface; getNativeObject hands out the Object for the program's own tag only.
struct INativeObject : IUnknown {
    QUORIX_DECLARE_IID(0x96314A11, 0x726A, 0x4D00, 0x82, 0xA9, 0xE7, 0x10, 0xC7, 0xDF, 0xF9, 0x28)
    virtual Object* getNativeObject(const void* tag) = 0;

protected:
    ~INativeObject() = default;
};

// Script method table entry; a table ends with an entry whose name is null.
struct MethodDefinition {
    const char* name;
    const char* arguments;   // free text for the script host, may be null
    const char* resultType;  // may be null
};

// Script property table entry; a table ends with an entry whose name is null.
struct PropertyDefinition {
    // Type word: low byte the kind, second byte the value type, third byte 1 = read-only.
    enum TypeWord : uint32 {
        kValue = 1,     // a value of the type in the second byte
        kObject = 2,    // an object of the class named by typeName / typeInfo
        kAnyValue = 5,  // a value of any type
        kInt = 0x100,
        kString = 0x300,
        kFlag = 0x400,
        kData = 0x500,
        kReadOnly = 0x10000
    };

    const char* name;
    uint32 type;
    const char* typeName;
    ITypeInfo* typeInfo;
};
static_assert(sizeof(PropertyDefinition) == 32, "property entries are 32 bytes");

// Receives the entries of a type, class first, then its ancestors.
struct IPropertyCollector : IUnknown {
    virtual void addType(ITypeInfo& type) = 0;
    virtual void addMethod(const MethodDefinition& method) = 0;
    virtual void addProperty(const PropertyDefinition& property) = 0;

protected:
    ~IPropertyCollector() = default;
};

// Run-time type information of a class: its record.
struct ITypeInfo : IUnknown {
    QUORIX_DECLARE_IID(0x7988774A, 0x59C5, 0x47B0, 0xB8, 0x39, 0x94, 0x9C, 0x78, 0x38, 0x3A, 0xE6)
    // The second id under which a record answers itself.
    static constexpr UID iidClassInfo{0xAA0AD2D0, 0x65DA, 0x4D7E, 0xB0, 0x63, 0x6D,
                                      0x29,       0x8F,   0xB3,   0xDA, 0x4B};

    enum Flags : uint32 { kAbstract = 1, kScriptable = 2 };

    virtual ITypeInfo* getParentType() = 0;
    virtual uint32 getFlags() = 0;
    virtual const char* getClassName() = 0;  // the persistent name when set
    virtual const UID& getClassID() = 0;
    virtual const MethodDefinition* getMethodNames() = 0;
    virtual const PropertyDefinition* getPropertyNames() = 0;
    virtual void* getModuleReference() = 0;
    // A new instance's IObject with one reference; null for an abstract class.
    virtual IObject* createInstance() = 0;

protected:
    ~ITypeInfo() = default;
};

// The script face of an object.
struct IObject : IUnknown {
    QUORIX_DECLARE_IID(0x2E726012, 0x522C, 0x4108, 0x98, 0x62, 0x0C, 0xD5, 0x71, 0x79, 0x52, 0x49)

    virtual ITypeInfo* getTypeInfo() = 0;  // no reference added
    virtual bool getProperty(Variant& value, const CString& name) = 0;
    virtual bool setProperty(const CString& name, const Variant& value) = 0;
    virtual bool getPropertyNames(IPropertyCollector& collector) = 0;
    // The method name is the message's id, the call's arguments its arguments.
    virtual bool invokeMethod(Variant& result, const IMessage& message) = 0;

protected:
    ~IObject() = default;
};

// Named objects that an owner offers to the objects it controls (a component: "Resolver").
struct IExtensionProvider : IUnknown {
    QUORIX_DECLARE_IID(0xE28156BC, 0x674A, 0x4663, 0x81, 0xE3, 0x77, 0x27, 0x46, 0x37, 0xF2, 0x26)

    virtual IUnknown* getExtension(const CString& name) = 0;

protected:
    ~IExtensionProvider() = default;
};

// Walks the elements of a container (or the records of the class library).
struct IIterator : IUnknown {
    QUORIX_DECLARE_IID(0xCEC32585, 0x7E3F, 0x44A2, 0xBD, 0x59, 0xD1, 0xD8, 0xCC, 0xB2, 0x58, 0x7D)

    virtual bool done() = 0;
    // The next element without a reference; null when none is left.
    virtual IUnknown* nextObject() = 0;

protected:
    ~IIterator() = default;
};

// One member as the class library describes it to a member collector.
struct MemberDescription {
    MutableCString name;
    MutableCString typeName;
    uint32 type = 0;
};

struct IMemberCollector : IUnknown {
    virtual void addMember(const MemberDescription& member) = 0;

protected:
    ~IMemberCollector() = default;
};

// The registered class records ("Native Classes").
struct IClassLibrary : IUnknown {
    QUORIX_DECLARE_IID(0x25CA4B07, 0x72B2, 0x46D9, 0xA5, 0x9F, 0xC5, 0xB3, 0x98, 0xB4, 0xC3, 0xBF)

    virtual const char* getName() = 0;
    // The records in registration order (one reference for the caller).
    virtual IIterator* newIterator() = 0;
    virtual void* reserved() = 0;  // answers null
    virtual tresult getTypeMembers(IMemberCollector& collector, ITypeInfo& type) = 0;

protected:
    ~IClassLibrary() = default;
};

}  // namespace Quorix
