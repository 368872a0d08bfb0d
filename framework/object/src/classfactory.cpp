// The class factory.
#include "quorix/object/classfactory.h"
#include "quorix/object/attributes.h"
#include "quorix/object/module.h"
#include "quorix/translation.h"

#include <new>

namespace Quorix {

namespace {

// Keeps the registered classes twice, as an ordered list for access by index and as a hash index
// for lookup by class ID, and creates instances from them. registerClass fills both or, when it
// fails, neither. findDescription reads the index, and creating, describing and collecting
// attributes go through it. The list owns the entries and the index nodes merely point at them, so
// an entry must not be deleted while its node can still be found. One factory can also be
// published for the whole application through a plain pointer.
struct ClassIndexNode : HashEntry {
    UID classID;
    ClassFactory::ClassEntry* entry = nullptr;
};

// The mask clears the top bit, so the bucket lies between 0 and kIndexBucketCount - 1. Inserting
// (through hashIndexNode) and finding must both get the bucket here, or a registered class would
// not be found again.
int32 getIndexBucket(const UID& classID) {
    uint32 hash = Hash(&classID, sizeof(UID), 0);
    return static_cast<int32>((hash & 0x7FFFFFFFu) % uint32(ClassFactory::kIndexBucketCount));
}

int32 hashIndexNode(const HashEntry* entry, int32) {
    return getIndexBucket(static_cast<const ClassIndexNode*>(entry)->classID);
}

// Holds no reference. The published factory has to stay alive until another one is set or its
// destructor clears the pointer.
ClassFactory* applicationFactory = nullptr;

}  // namespace

ClassFactory::ClassFactory() : classes(5), classIndex(kIndexBucketCount, hashIndexNode) {}

ClassFactory::~ClassFactory() {
    for (ClassEntry* entry : classes)
        delete entry;
    classes.removeAll();
    // Only the published factory withdraws itself. Destroying any other one leaves the pointer
    // alone.
    if (applicationFactory == this)
        applicationFactory = nullptr;
}

ClassFactory* ClassFactory::getApplicationFactory() {
    return applicationFactory;
}

void ClassFactory::setApplicationFactory(ClassFactory* factory) {
    applicationFactory = factory;
}

tresult ClassFactory::queryInterface(const UID& iid, void** object) {
    if (iid == IClassFactory::iid || iid == IObjectFactory::iid) {
        *object = static_cast<IClassFactory*>(this);
        // The caller gets a reference of its own and has to release it.
        retain();
        return kResultOk;
    }
    QUORIX_QUERY_INTERFACE(iid, object, IClassDescriber)
    return Unknown::queryInterface(iid, object);
}

bool ClassFactory::registerClass(const ClassDescription& description, ClassCreateFunction create,
                                 void* userData, IAttributeList* attributes) {
    // The first registration of an ID wins. A second one is reported with its name and categories
    // and refused before anything is allocated.
    if (findDescription(description.classID)) {
        MutableCString text("UID conflict on class registration: ");
        text.appendString(description.name, Encoding::kASCII);
        text.append(" (");
        text.appendString(description.category, Encoding::kASCII);
        text.append(" ");
        text.appendString(description.subCategory, Encoding::kASCII);
        text.append(")\n");
        DebugReportWarning(getModuleReference(), text.text());
        return false;
    }

    auto* entry = new (std::nothrow) ClassEntry;
    auto* node = new (std::nothrow) ClassIndexNode;
    // add is tried only after both allocations have worked, so on this path the list does not hold
    // the entry and both objects can be deleted. Deleting a null pointer does nothing.
    if (!entry || !node || !classes.add(entry)) {
        delete entry;
        delete node;
        return false;
    }
    entry->description = description;
    entry->create = create;
    entry->userData = userData;
    entry->attributes = share(attributes);
    node->classID = description.classID;
    node->entry = entry;
    if (!classIndex.insert(node)) {
        // The new entry is the last one in the list. It has to leave the list before it is
        // deleted, or the destructor would delete it a second time.
        classes.removeAt(classes.count() - 1);
        delete entry;
        delete node;
        return false;
    }
    return true;
}

const ClassFactory::ClassEntry* ClassFactory::findDescription(const UID& classID) const {
    auto& bucket = const_cast<HashTable&>(classIndex).bucket(getIndexBucket(classID));
    for (auto* node = bucket.getHead(); node; node = node->next) {
        auto* indexNode = static_cast<const ClassIndexNode*>(node->item);
        // Different IDs can share a bucket, so the whole ID is compared.
        if (std::memcmp(&indexNode->classID, &classID, sizeof(UID)) == 0)
            return indexNode->entry;
    }
    return nullptr;
}

tresult ClassFactory::createInstance(const UID& classID, const UID& iid, void** object) {
    if (!object)
        return kInvalidArgument;
    const ClassEntry* entry = findDescription(classID);
    // A class registered without a create function can still be listed and described, but creating
    // it fails with the same code as an unknown ID.
    if (!entry || !entry->create)
        return kClassNotRegistered;
    // The local pointer holds the reference from creation until the function returns, and the
    // caller's reference comes from queryInterface. If the instance lacks the requested interface,
    // it is therefore released here and the error is passed on.
    auto instance = adopt(entry->create(classID, entry->userData));
    if (!instance)
        return kClassNotRegistered;
    return instance->queryInterface(iid, object);
}

bool ClassFactory::getClassDescription(ClassDescription& description, int32 index) {
    if (index < 0 || index >= classes.count())
        return false;
    description = classes[index]->description;
    return true;
}

bool ClassFactory::describeClass(PlugInClassDescription& description, const UID& classID) {
    const ClassEntry* entry = findDescription(classID);
    if (!entry)
        return false;
    description.classID = classID;
    description.name = entry->description.name;
    description.category = entry->description.category;
    description.subCategory = entry->description.subCategory;
    description.vendor = factoryInfo.texts[FactoryInfo::kVendor];
    auto attributes = adopt(new Attributes);
    // The attribute list is handed over only if something was added to it. detach gives up the
    // local reference so that the description can take it over without counting again.
    if (getClassAttributes(*attributes, classID))
        description.attributes = AutoPtr<IUnknown>::adopt(static_cast<IAttributeList*>(attributes.detach()));
    else
        description.attributes = nullptr;
    return true;
}

bool ClassFactory::describeClassAt(PlugInClassDescription& description, int32 index) {
    if (index < 0 || index >= classes.count())
        return false;
    return describeClass(description, classes[index]->description.classID);
}

bool ClassFactory::getClassAttributes(IAttributeList& attributes, const UID& classID) {
    // The provider is asked first and also for IDs that are not registered here. For those its
    // answer alone decides the result.
    bool added = attributeProvider && attributeProvider->getClassAttributes(attributes, classID);
    const ClassEntry* entry = findDescription(classID);
    if (!entry)
        return added;
    const ClassDescription& description = entry->description;
    if (entry->attributes && entry->attributes->countAttributes() > 0) {
        attributes.addFrom(entry->attributes.get(), nullptr);
        added = true;
    }
    if (addFolderAttribute && !description.subCategory.isEmpty()) {
        attributes.setAttribute("Class:Folder", Variant(description.subCategory), 0);
        added = true;
    }
    if (addLocalizedAttributes)
        if (ITranslationTable* table = getApplicationTranslationTable()) {
            const struct {
                const char* key;
                const String& source;
            } texts[] = {{"Class:LocalizedName", description.name},
                         {"Class:LocalizedSubCategory", description.subCategory},
                         {"Class:LocalizedDescription", description.description}};
            for (const auto& text : texts) {
                if (text.source.isEmpty())
                    continue;
                String translation;
                // A text that comes back unchanged counts as untranslated and adds no attribute,
                // so readers of the attributes have to fall back to the plain description.
                table->getString(translation, CString(), text.source);
                if (translation != text.source) {
                    attributes.setAttribute(text.key, Variant(translation), 0);
                    added = true;
                }
            }
        }
    return added;
}

}  // namespace Quorix
