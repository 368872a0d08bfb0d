// The class factory: publishes classes of this program to the system library's plug-in
// manager by class id. The application builds one factory, registers its classes and
// hands it to the plug-in manager (GetPlugInManager()->registerFactory).
#pragma once

#include "quorix/containers.h"
#include "quorix/strings.h"
#include "quorix/system/system.h"

namespace Quorix {

struct IAttributeList;

// A class as the factory describes it.
struct ClassDescription {
    uint32 flags = 0;
    UID classID;
    String category;  // the plug-in manager lists the class under it ("ControlPanel")
    String name;      // the class name shown to the system
    String subCategory;
    String description;
};

// Information about the factory as a whole; its meaning is the plug-in manager's.
struct FactoryInfo {
    static constexpr int32 kCount = 5;
    static constexpr int32 kVendor = 0;  // the vendor of the classes' module
    String texts[kCount];
};

// Asked first for the attributes of a class.
struct IClassAttributeProvider {
    virtual bool getClassAttributes(IAttributeList& attributes, const UID& classID) = 0;

protected:
    ~IClassAttributeProvider() = default;
};

// The factory interface; its leading part is IObjectFactory (creation by class id).
struct IClassFactory : IObjectFactory {
    QUORIX_DECLARE_IID(0xBEAC2A68, 0x8C44, 0x4CE3, 0xB4, 0x46, 0x58, 0x9B, 0xD9, 0x21, 0x5C, 0xEE)

    virtual void getFactoryInfo(FactoryInfo& info) = 0;
    virtual int32 getClassCount() = 0;
    // False for an index outside 0 .. getClassCount() - 1.
    virtual bool getClassDescription(ClassDescription& description, int32 index) = 0;
    // True when anything was added to attributes.
    virtual bool getClassAttributes(IAttributeList& attributes, const UID& classID) = 0;

protected:
    ~IClassFactory() = default;
};

// Makes an instance of a registered class with one reference, or null.
using ClassCreateFunction = IUnknown* (*)(const UID& classID, void* userData);

class ClassFactory : public Unknown, public IClassFactory, public IClassDescriber {
public:
    // A registered class: its description and how to make it.
    struct ClassEntry {
        ClassEntry() = default;
        ClassEntry(const ClassEntry&) = delete;
        ClassEntry& operator=(const ClassEntry&) = delete;

        ClassDescription description;
        ClassCreateFunction create = nullptr;
        void* userData = nullptr;
        AutoPtr<IAttributeList> attributes;  // attached to the class
    };

    static constexpr int32 kIndexBucketCount = 256;

    ClassFactory();
    ~ClassFactory() override;  // also clears the application factory when it is this one

    // Stores a copy of description (the Strings are shared) with its create function and
    // the attributes attached to the class (the factory adds a reference of its own).
    // A class id that is registered already is refused (false) with a debug warning.
    bool registerClass(const ClassDescription& description, ClassCreateFunction create,
                       void* userData = nullptr, IAttributeList* attributes = nullptr);
    // The registered class of that id, or null.
    const ClassEntry* findDescription(const UID& classID) const;

    // Not counted; the application keeps the reference.
    static ClassFactory* getApplicationFactory();
    static void setApplicationFactory(ClassFactory* factory);

    QUORIX_UNKNOWN_FORWARD(Unknown)

    // IObjectFactory: kClassNotRegistered for an unknown class, a class without create
    // function or a failed creation (object untouched); else the answer of the query
    // for iid on the new instance.
    tresult createInstance(const UID& classID, const UID& iid, void** object) override;

    // IClassFactory
    void getFactoryInfo(FactoryInfo& info) override { info = factoryInfo; }
    int32 getClassCount() override { return classes.count(); }
    bool getClassDescription(ClassDescription& description, int32 index) override;
    // What the provider adds, then for a registered class: its attached attributes, with
    // addFolderAttribute "Class:Folder" (a non-empty sub-category), with
    // addLocalizedAttributes "Class:LocalizedName", "Class:LocalizedSubCategory" and
    // "Class:LocalizedDescription" (each translation through the application's table that
    // differs from its source). True when anything was added.
    bool getClassAttributes(IAttributeList& attributes, const UID& classID) override;

    // IClassDescriber: a registered class with its attributes (getClassAttributes) and the
    // factory's vendor.
    bool describeClass(PlugInClassDescription& description, const UID& classID) override;
    int32 countClasses() override { return getClassCount(); }
    bool describeClassAt(PlugInClassDescription& description, int32 index) override;

    bool addFolderAttribute = false;
    bool addLocalizedAttributes = false;
    IClassAttributeProvider* attributeProvider = nullptr;  // not owned
    FactoryInfo factoryInfo;

private:
    Vector<ClassEntry*> classes;
    HashTable classIndex;
};

}  // namespace Quorix
