// The installation manifest: media, packages, files and executables with their requirements
// and dependents, actions and included manifests, stored as XML ("installdata.xml") whose
// elements are named by the classes' persistent names.
#pragma once

#include "quorix/object/attributes.h"
#include "quorix/object/datetime.h"
#include "quorix/object/url.h"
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

using ItemList = std::vector<AutoPtr<Item>>;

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

class File : public Item {
public:
    DECLARE_CLASS(File, Item)
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    String parent, file, medium, license, target, source, unpack, description, finishAction;
    // In bytes. Saved as the byte count; read also with a "KB", "MB" or "GB" suffix.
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
    std::vector<AutoPtr<HistoryEntry>> entries;
};

}  // namespace Tessaly::Install
