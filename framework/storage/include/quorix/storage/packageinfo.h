// A package's meta information (the member "metainfo.xml", root "MetaInformation") with the
// resources stored beside it, and the mount points under which a package's contents are
// reached.
#pragma once

#include "quorix/object/attributequeue.h"
#include "quorix/packages/package.h"
#include "quorix/storage/archivehandler.h"

#include <vector>

namespace Quorix {

// Looks up the objects that a package stores under names.
struct IPackageResources : IUnknown {
    QUORIX_DECLARE_IID(0x2F6B8E14, 0xA35C, 0x4D07, 0x91, 0x7E, 0xC2, 0x48, 0x0D, 0x6A, 0xB5, 0x93)

    // The object of the first resource of that name (exact bytes), without a reference; null
    // when there is none or it has no object.
    virtual IStorable* getResource(const CString& name) = 0;

protected:
    ~IPackageResources() = default;
};

// A member file of a package and the object stored in it.
class PackageResource : public Object {
public:
    DECLARE_CLASS(PackageResource, Object)

    PackageResource() = default;
    PackageResource(const CString& name, const String& fileName, IStorable* object = nullptr)
        : name(name), fileName(fileName), object(share(object)) {}
    PackageResource(const PackageResource& other) = default;
    PackageResource& operator=(const PackageResource&) = delete;

    MutableCString name;
    String fileName;
    AutoPtr<IStorable> object;  // may be null
};

class PackageInfo : public PersistentAttributes, public IPackageResources {
public:
    DECLARE_CLASS(PackageInfo, PersistentAttributes)

    static constexpr const char* kFileName = "metainfo.xml";
    static constexpr const char* kRootName = "MetaInformation";

    PackageInfo() = default;
    // The attributes copied; no resources.
    explicit PackageInfo(const Attributes& attributes) : PersistentAttributes(attributes) {}
    // The attributes and the resources copied (their objects shared).
    PackageInfo(const PackageInfo& other);
    PackageInfo& operator=(const PackageInfo&) = delete;

    void addResource(AutoPtr<PackageResource> resource);
    int32 countResources() const { return int32(resources.size()); }
    PackageResource* getResourceAt(int32 index) const;
    IStorable* getResource(const CString& name) override;

    // Loads "metainfo.xml"; then, whatever that answered, every resource with an object loads
    // from its file (those failures show only as the handler's warnings). The answer is that
    // of "metainfo.xml".
    bool loadFrom(ArchiveHandler& handler);
    // Saves "metainfo.xml" and every resource whose object has a format; the answer is that of
    // "metainfo.xml" unless a resource fails, which makes it false as well.
    bool saveTo(ArchiveHandler& handler);

    QUORIX_UNKNOWN_FORWARD(PersistentAttributes)

private:
    std::vector<AutoPtr<PackageResource>> resources;
};

// A name under which a package's file system is reached. Two mount points are equal when
// their names are (exact, with case).
class MountPoint : public Object {
public:
    DECLARE_CLASS(MountPoint, Object)

    MountPoint() = default;
    MountPoint(const String& name, IPackage* fileSystem) : fileSystem(share(fileSystem)), name(name) {}
    MountPoint(const MountPoint& other) = default;
    MountPoint& operator=(const MountPoint&) = delete;

    bool equals(const Object& other) const override;
    int32 getHashCode(int32 size) const override;

    AutoPtr<IPackage> fileSystem;  // may be null
    String name;
};

}  // namespace Quorix
