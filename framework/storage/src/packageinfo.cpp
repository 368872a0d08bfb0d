/*
 * Keeps the attributes of a package together with a list of named resources and passes both
 * through an archive handler. The attributes go under one fixed file name, and then each resource
 * that has an object goes under its own. Loading fills the objects of resources already in the
 * list, so these must be added first. Mount points are compared and hashed by name alone.
 */
#include "quorix/storage/packageinfo.h"

namespace Quorix {

DEFINE_CLASS(PackageResource, Object)
DEFINE_CLASS(PackageInfo, PersistentAttributes)
DEFINE_CLASS(MountPoint, Object)

PackageInfo::PackageInfo(const PackageInfo& other) : PersistentAttributes(other), IPackageResources() {
    // Entries are copied one by one, so the two packages do not share their PackageResource
    // records.
    for (const auto& resource : other.resources)
        resources.push_back(adopt(new PackageResource(*resource)));
}

void PackageInfo::addResource(AutoPtr<PackageResource> resource) {
    if (resource)
        resources.push_back(std::move(resource));
}

PackageResource* PackageInfo::getResourceAt(int32 index) const {
    return index >= 0 && index < countResources() ? resources[size_t(index)].get() : nullptr;
}

// The first resource with exactly this name decides, even if its object is null. The pointer
// returned carries no reference for the caller.
IStorable* PackageInfo::getResource(const CString& name) {
    for (const auto& resource : resources) {
        if (std::strcmp(resource->name.text(), name.text()) == 0)
            return resource->object.get();
    }
    return nullptr;
}

bool PackageInfo::loadFrom(ArchiveHandler& handler) {
    bool loaded = handler.loadObject(String::fromASCII(kFileName), kRootName, *this);
    for (const auto& resource : resources) {
        if (resource->object)
            handler.loadStorable(resource->fileName, *resource->object);
    }
    return loaded;
}

bool PackageInfo::saveTo(ArchiveHandler& handler) {
    bool saved = handler.saveObject(String::fromASCII(kFileName), kRootName, this);
    for (const auto& resource : resources) {
        FileType format;
        // An object that reports no format is skipped without counting as a failure. A failed save
        // makes the result false but does not stop the remaining resources.
        if (resource->object && resource->object->getFormat(format) &&
            !handler.saveStorable(resource->fileName, resource->object.get()))
            saved = false;
    }
    return saved;
}

tresult PackageInfo::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPackageResources)
    return PersistentAttributes::queryInterface(iid, object);
}

bool MountPoint::equals(const Object& other) const {
    auto* mountPoint = other.canCast(&MountPoint::metaClass) ? static_cast<const MountPoint*>(&other) : nullptr;
    return mountPoint && mountPoint->name.compare(name) == 0;
}

// Hashes the same name that equals() compares, so equal mount points share a bucket. The unsigned
// remainder stays within 0 to size - 1, and the test on size avoids a division by zero.
int32 MountPoint::getHashCode(int32 size) const {
    return size > 0 ? int32(name.hashCode() % uint32(size)) : 0;
}

}  // namespace Quorix
