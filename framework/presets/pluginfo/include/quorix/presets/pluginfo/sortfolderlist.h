// The user's own folders for sorting items (plug-in classes, presets): a folder is only a path of
// "/"-separated names ('Synths/Pads'), kept in a SortFolderList per category of items; a
// SortFolderListCollection holds the lists of all categories and makes a list on first use.
// Paths and names compare exactly, code unit by code unit (letter case counts).
#pragma once

#include "quorix/storage/stringlist.h"
#include "quorix/object/objectarray.h"

#include <vector>

namespace Quorix {

class Attributes;

class SortFolderList : public StringList {
public:
    DECLARE_CLASS(SortFolderList, StringList)

    SortFolderList() = default;
    SortFolderList(const SortFolderList& other);  // entries and name

    enum class MoveResult {
        kMoved,
        kOntoItself,  // the new path is the old one: nothing to do
        kBelowItself  // the new path lies below the old one: a folder cannot hold itself
    };

    // Without leading "/"s, and every "//" made one "/" (a trailing "/" stays).
    static String normalizePath(const String& path);
    // The normalized text before the last "/"; empty when there is none or it is the first
    // character ('a/b/c' gives 'a/b'; 'a' and '/a' give '').
    static String getParentPath(const String& path);

    // Removes the folder and every folder below it.
    void removeFolder(const String& path);
    // Renames the folder and carries the folders below it along; an existing folder of the new
    // name is merged with it. newPath is used as it is (callers pass a normalized path). A move
    // onto itself or below itself is refused and changes nothing.
    MoveResult moveFolder(const String& oldPath, const String& newPath);

    // Reads the name from the text attribute key, appends the entries of the storage (as the
    // list's load does, duplicates kept) and normalizes every entry; true.
    bool loadNamed(const Storage& storage, const CString& key);

    const String& getName() const { return name; }
    void setName(const String& newName) { name = newName; }

protected:
    String name;  // the category the list is found under; not stored by the list itself

private:
    std::vector<String> getEntries() const;
    void setEntries(const std::vector<String>& entries);
};

// The sort folder lists of all categories, one per name. Reports the class of its array base.
class SortFolderListCollection : public ObjectArray {
public:
    // New lists are made through listClass (a SortFolderList subclass); null makes plain ones.
    explicit SortFolderListCollection(MetaClass* listClass = nullptr) : listClass(listClass) {}
    // Clones of the other's lists, and its list class.
    SortFolderListCollection(const SortFolderListCollection& other);

    // The list of that name (no reference added); made, named and appended when there is none
    // and create is set, else null.
    SortFolderList* getList(const String& name, bool create);
    // Appends every SortFolderList taken from the unnamed queue of the attributes (the other
    // objects of the queue are dropped); true.
    bool loadLists(Attributes& attributes);

    const std::vector<AutoPtr<SortFolderList>>& getLists() const { return lists; }

    // Empties the lists.
    void removeAll() override;

private:
    std::vector<AutoPtr<SortFolderList>> lists;
    MetaClass* listClass;
};

}  // namespace Quorix
