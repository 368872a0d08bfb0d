// Class records.
#include "quorix/object/classregistry.h"
#include "quorix/object/module.h"

namespace Quorix {

bool isSubclassOf(const MetaClass* from, const MetaClass* record) {
    for (const MetaClass* current = from; current; current = current->parent)
        if (current == record)
            return true;
    return false;
}

MetaClass::MetaClass(MetaClass* parent, const char* className, CreateFunction create,
                     const char* persistentName, bool noRegister)
    : parent(parent), create(create), className(className), persistentName(persistentName) {
    if (!noRegister)
        ClassRegistry::instance().getClassLibrary().registerClass(this);
}

tresult MetaClass::queryInterface(const UID& iid, void** object) {
    if (iid == ITypeInfo::iid || iid == ITypeInfo::iidClassInfo || iid == IUnknown::iid) {
        *object = static_cast<ITypeInfo*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32 MetaClass::getFlags() {
    uint32 result = flags;
    if (!create)
        result |= kAbstract;
    if (methods || properties)
        result |= kScriptable;
    return result;
}

void* MetaClass::getModuleReference() {
    return Quorix::getModuleReference();
}

IObject* MetaClass::createInstance() {
    Object* object = createObject();
    return object ? object->asObject() : nullptr;  // the creation reference goes along
}

}  // namespace Quorix
