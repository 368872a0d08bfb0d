// How plug-in classes are presented to the user, per class and per user: the sort folder, the
// favourite flag and folder, the time of the last use, flag bits and free attributes; and per
// plug-in category the user's own sort and favourite folders. One object for the process, kept
// in the settings file "PluginPresentation" and published in the object table under that name.
//
// The plug-in manager of this program lists plug-ins without loading them; what it knows of a
// class (its folder attribute, vendor, category) comes from the class catalog that the program
// (or a test) sets. Without a catalog no class is known.
#pragma once

#include "quorix/object/attributes.h"
#include "quorix/presets/pluginfo/sortfolderlist.h"
#include "quorix/storage/objecthashtable.h"

#include <functional>
#include <mutex>
#include <vector>

namespace Quorix {

// A class as the plug-in manager describes it to the presentation and the snapshots.
struct PlugInClassInfo {
    UID classID;
    String name;
    String category;
    String subCategory;
    String folder;          // the class attribute "Class:Folder"; empty when missing
    String vendor;          // the class attribute "Class:Vendor"; empty when missing
    String providerVendor;  // the vendor of the module that provides the class
};

struct PlugInClassCatalog {
    // The class of that id; false when the plug-in manager does not know it.
    std::function<bool(PlugInClassInfo& out, const UID& classID)> findClass;
    // The ids of the classes listed under the category.
    std::function<std::vector<UID>(const String& category)> listClasses;

    // The catalog of the program (empty: no class is known). Set on the GUI thread.
    static void set(PlugInClassCatalog catalog);
    static bool find(PlugInClassInfo& out, const UID& classID);
    static std::vector<UID> list(const String& category);
};

struct IPluginPresentation : IUnknown {
    QUORIX_DECLARE_IID(0x06DFD7C4, 0x29BD, 0x413A, 0x83, 0x4D, 0x3F, 0x0D, 0xC5, 0xCD, 0xDD, 0xD2)

    virtual bool hasUserFlag(const UID& cid) = 0;
    virtual void setUserFlag(const UID& cid, bool state) = 0;
    virtual bool isFavorite(const UID& cid) = 0;
    virtual void getFavoritePath(String& out, const UID& cid) = 0;
    virtual void setFavorite(const UID& cid, bool state, const String& path) = 0;
    virtual void addFavoriteFolder(const String& category, const String& path) = 0;
    virtual void removeFavoriteFolder(const String& category, const String& path) = 0;
    virtual void moveFavoriteFolder(const String& category, const String& oldPath, const String& newPath) = 0;
    virtual void renameFavoriteFolder(const String& category, const String& path, const String& newName) = 0;
    // The category's favourite folder paths in list order (the list is made when missing).
    virtual std::vector<String> getFavoriteFolders(const String& category) = 0;
    virtual bool hasFavoriteFolder(const String& category, const String& path) = 0;
    virtual int64 getLastUsage(const UID& cid) = 0;
    // The time of now; then "PluginPresentationChanged" (the class's category) on "Quorix.PlugIns"
    // when the plug-in manager knows the class.
    virtual void setUsed(const UID& cid) = 0;
    // The flag the plug-in manager reads, from any thread.
    virtual bool hasManagerFlag(const UID& cid) = 0;
    virtual void setManagerFlag(const UID& cid, bool state) = 0;
    virtual bool getAttribute(Variant& value, const UID& cid, const CString& name) = 0;
    virtual void setAttribute(const UID& cid, const CString& name, const Variant& value) = 0;
    virtual void removeAttribute(const UID& cid, const CString& name) = 0;
    // Without entry the class's default sort path.
    virtual void getSortPath(String& out, const UID& cid) = 0;
    virtual void setSortPath(const UID& cid, const String& path) = 0;
    virtual void addSortFolder(const String& category, const String& path) = 0;
    virtual void removeSortFolder(const String& category, const String& path) = 0;
    virtual void moveSortFolder(const String& category, const String& oldPath, const String& newPath) = 0;
    virtual void renameSortFolder(const String& category, const String& path, const String& newName) = 0;
    virtual std::vector<String> getSortFolders(const String& category) = 0;
    virtual bool hasSortFolder(const String& category, const String& path) = 0;
    virtual void reset() = 0;
    virtual void reload() = 0;
    virtual void save() = 0;

protected:
    ~IPluginPresentation() = default;
};

class PluginPresentation : public Object, public IPluginPresentation {
public:
    DECLARE_CLASS_ABSTRACT(PluginPresentation, Object)

    // One class's presentation.
    class PlugInfo : public Object {
    public:
        DECLARE_CLASS(PlugInfo, Object)
        PlugInfo() = default;
        PlugInfo(const PlugInfo& other);

        enum Flags : int32 { kUserFlag = 1, kFavorite = 2, kManagerFlag = 4 };

        bool equals(const Object& other) const override;
        int32 getHashCode(int32 size) const override;
        bool load(const Storage& storage) override;
        using Object::save;
        bool save(const Storage& storage) const override;

        UID classID;
        String sortPath;
        String favoritePath;
        int64 lastUsage = 0;
        int32 flags = 0;
        Attributes attributes;
    };

    // A category's folder list: its name is the category.
    class PlugSortFolderList : public SortFolderList {
    public:
        DECLARE_CLASS(PlugSortFolderList, SortFolderList)
        PlugSortFolderList() = default;
        PlugSortFolderList(const PlugSortFolderList& other) = default;
        bool load(const Storage& storage) override;
        using Object::save;
        bool save(const Storage& storage) const override;
    };

    // Loads the settings file at once. A file that cannot be read is kept beside as
    // "<name>.bak", so that the next save does not take the user's settings away.
    PluginPresentation();
    ~PluginPresentation() override;  // saves the file when anything changed

    // The program's object: the one the object table holds under the interface id, else made,
    // loaded and kept by the class registry until shut-down. Not counted for the caller.
    static IPluginPresentation* instance();
    // The settings file's name.
    static const char* kSettingsName;  // "PluginPresentation"
    // The class's default sort path as the plug-in manager describes it; empty for a class it
    // does not know.
    static String getDefaultSortPath(const UID& cid);

    QUORIX_UNKNOWN_FORWARD(Object)

    // IPluginPresentation
    bool hasUserFlag(const UID& cid) override;
    void setUserFlag(const UID& cid, bool state) override;
    bool isFavorite(const UID& cid) override;
    void getFavoritePath(String& out, const UID& cid) override;
    void setFavorite(const UID& cid, bool state, const String& path) override;
    void addFavoriteFolder(const String& category, const String& path) override;
    void removeFavoriteFolder(const String& category, const String& path) override;
    void moveFavoriteFolder(const String& category, const String& oldPath, const String& newPath) override;
    void renameFavoriteFolder(const String& category, const String& path, const String& newName) override;
    std::vector<String> getFavoriteFolders(const String& category) override;
    bool hasFavoriteFolder(const String& category, const String& path) override;
    int64 getLastUsage(const UID& cid) override;
    void setUsed(const UID& cid) override;
    bool hasManagerFlag(const UID& cid) override;
    void setManagerFlag(const UID& cid, bool state) override;
    bool getAttribute(Variant& value, const UID& cid, const CString& name) override;
    void setAttribute(const UID& cid, const CString& name, const Variant& value) override;
    void removeAttribute(const UID& cid, const CString& name) override;
    void getSortPath(String& out, const UID& cid) override;
    void setSortPath(const UID& cid, const String& path) override;
    void addSortFolder(const String& category, const String& path) override;
    void removeSortFolder(const String& category, const String& path) override;
    void moveSortFolder(const String& category, const String& oldPath, const String& newPath) override;
    void renameSortFolder(const String& category, const String& path, const String& newName) override;
    std::vector<String> getSortFolders(const String& category) override;
    bool hasSortFolder(const String& category, const String& path) override;
    void reset() override;
    void reload() override;
    using Object::save;
    void save() override;

    int32 getDefaultsVersion() const { return defaultsVersion; }
    // False when the file was there and could not be read (it was kept beside then).
    bool wasLoaded() const { return loaded; }

private:
    // Guards the entries: the plug-in manager's callback reads the manager flag from its own
    // thread while the GUI thread changes them.
    mutable std::recursive_mutex lock;
    std::vector<AutoPtr<PlugInfo>> plugins;
    ObjectHashTable index;
    SortFolderListCollection sortFolders{&PlugSortFolderList::metaClass};
    SortFolderListCollection favoriteFolders{&PlugSortFolderList::metaClass};
    int32 defaultsVersion = 1;
    bool loaded = true;
    bool changedSinceLoad = false;

    enum class FolderKind { kSort, kFavorite };
    PlugInfo* lookup(const UID& cid, bool create);
    void loadFile();
    String readPath(FolderKind kind, const UID& cid);
    void writePath(FolderKind kind, const UID& cid, const String& path);
    SortFolderListCollection& folders(FolderKind kind) { return kind == FolderKind::kSort ? sortFolders : favoriteFolders; }
    void addFolder(FolderKind kind, const String& category, const String& path);
    void removeFolder(FolderKind kind, const String& category, const String& path);
    void moveFolder(FolderKind kind, const String& category, const String& oldPath, const String& newPath);
    void renameFolder(FolderKind kind, const String& category, const String& path, const String& newName);
    std::vector<String> listFolders(FolderKind kind, const String& category);
    bool hasFolder(FolderKind kind, const String& category, const String& path);
    // The classes a folder operation of the category looks at: those the plug-in manager lists,
    // and for favourites the favourites of entries besides.
    std::vector<UID> classesOf(FolderKind kind, const String& category);
};

// The plug-in manager's side: an object of class kPlugInManagerHookClass answering
// IPlugInManagerHook takes a callback through which it reads a class's manager flag.
struct IPlugInFlagCallback : IUnknown {
    QUORIX_DECLARE_IID(0xFC08E61E, 0x8C58, 0x43AB, 0x85, 0x9F, 0x68, 0x6C, 0x1C, 0xED, 0xCC, 0xA2)
    virtual bool hasManagerFlag(const UID& cid) = 0;

protected:
    ~IPlugInFlagCallback() = default;
};

struct IPlugInManagerHook : IUnknown {
    QUORIX_DECLARE_IID(0x8C693638, 0x6FC9, 0x4FC1, 0x81, 0xC9, 0x42, 0xEE, 0xDD, 0xFD, 0x74, 0xE7)
    // Null takes the callback away.
    virtual void setFlagCallback(IPlugInFlagCallback* callback) = 0;

protected:
    ~IPlugInManagerHook() = default;
};

constexpr UID kPlugInManagerHookClass{0xB6035E5E, 0xFE1B, 0x4F61, 0x95, 0x2A, 0xE3, 0x5E, 0x7D, 0x15, 0xA4, 0xF0};

}  // namespace Quorix
