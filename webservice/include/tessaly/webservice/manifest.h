// The installation manifest: media, packages, files and executables with their requirements
// and dependents, actions and included manifests, stored as XML ("installdata.xml") whose
// elements are named by the classes' persistent names.
#pragma once

#include "quorix/object/attributes.h"
#include "quorix/object/datetime.h"
#include "quorix/object/url.h"
#include "quorix/storage/filesearch.h"
#include "quorix/storage/storableobject.h"

#include <vector>

namespace Tessaly::Install {

using namespace Quorix;

inline constexpr const char* kManifestFileName = "installdata.xml";
inline constexpr const char* kHistoryFileName = "installhistory.xml";

class Item : public Object {
public:
    DECLARE_CLASS(Item, Object)
    Item() = default;
    Item(const String& id, const String& title) : id(id), title(title) {}

    // Equal to another item of the same id (case counts).
    bool equals(const Object& other) const override;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    String id, title, icon;
};

// Objects that a list owns alone: a copy of the list holds clones of them, so that a clone of
// a manifest shares nothing with the manifest it was made from.
template <class T>
class OwnedList : public std::vector<AutoPtr<T>> {
public:
    OwnedList() = default;
    OwnedList(const OwnedList& other) : std::vector<AutoPtr<T>>() { append(other); }
    OwnedList(OwnedList&&) noexcept = default;
    OwnedList& operator=(const OwnedList& other) {
        if (this != &other) {
            this->clear();
            append(other);
        }
        return *this;
    }
    OwnedList& operator=(OwnedList&&) noexcept = default;
    ~OwnedList() = default;

private:
    void append(const OwnedList& other) {
        this->reserve(other.size());
        for (const AutoPtr<T>& object : other)
            this->push_back(object ? adopt(static_cast<T*>(object->clone())) : AutoPtr<T>());
    }
};

using ItemList = OwnedList<Item>;

class ContainerItem : public Item {
public:
    DECLARE_CLASS(ContainerItem, Item)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    ItemList children;
};

class Medium : public Item {
public:
    DECLARE_CLASS(Medium, Item)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    bool detect = false;
};

class Package : public ContainerItem {
public:
    DECLARE_CLASS(Package, ContainerItem)
};

class DependentItem : public Item {
public:
    DECLARE_CLASS(DependentItem, Item)
};

class RequiredApp : public Item {
public:
    DECLARE_CLASS(RequiredApp, Item)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    static VersionNumber highest() { return VersionNumber{1000, 1000, 1000, 1000000}; }
    VersionNumber minVersion;
    VersionNumber maxVersion = highest();
};

class ExcludedApp : public RequiredApp {
public:
    DECLARE_CLASS(ExcludedApp, RequiredApp)
};

class RequiredFramework : public RequiredApp {
public:
    DECLARE_CLASS(RequiredFramework, RequiredApp)
};

// A file of the installation; it describes itself as a file (IFileDescriptor): its title, its
// file name, the type of the name's extension and its size in whole bytes. It has no time and
// no meta information.
class File : public Item, public IFileDescriptor {
public:
    DECLARE_CLASS(File, Item)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IUnknown: IFileDescriptor, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Item)

    // IFileDescriptor
    bool getTitle(String& out) const override;
    bool getFileName(String& out) const override;
    bool getFileType(FileType& out) const override;
    // The size rounded to whole bytes (0 for a negative size); false while it is 0.
    bool getFileSize(int64& out) const override;
    bool getFileTime(DateTime&) const override { return false; }
    bool getMetaInfo(Attributes&) const override { return false; }

    String parent, file, medium, license, target, source, unpack, description, finishAction;
    // In bytes. Saved as the byte count rounded to whole bytes (not at all when that is 0);
    // read also with a "KB", "MB" or "GB" suffix.
    double size = 0;
    bool restart = false, recommended = false, minimum = false, sharedLocation = false;
    ItemList requirements;  // RequiredApp, ExcludedApp, RequiredFramework
    ItemList dependents;    // DependentItem
};

class Executable : public File {
public:
    DECLARE_CLASS(Executable, File)
};

class Action : public ContainerItem {
public:
    DECLARE_CLASS(Action, ContainerItem)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    MutableCString type;
};

class IncludeItem : public Item {
public:
    DECLARE_CLASS(IncludeItem, Item)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    String url;
};

class Manifest : public StorableObject {
public:
    DECLARE_CLASS(Manifest, StorableObject)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    using StorableObject::load;
    using StorableObject::save;
    const AllowedClasses& getAllowedClasses() const override;

    // Loads the manifest from the base64 text of its document.
    bool fromBase64(const String& text);

    VersionNumber version;
    ItemList media, packages, files, actions, includes;
};

// One installation: what was installed (the item part), when and where. The date and the path
// are stored as nested attribute lists "date" and "path".
class HistoryEntry : public Item {
public:
    DECLARE_CLASS(HistoryEntry, Item)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    DateTime date;  // 1900-01-01 00:00:00.000 when none was stored
    Url path;
};

// The installations made, in order ("installhistory.xml").
class History : public StorableObject {
public:
    DECLARE_CLASS(History, StorableObject)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;
    using StorableObject::load;
    using StorableObject::save;
    const AllowedClasses& getAllowedClasses() const override;

    VersionNumber version;
    OwnedList<HistoryEntry> entries;
};

}  // namespace Tessaly::Install
