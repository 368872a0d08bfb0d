// FileFilter: which entries of a folder are shown or used, by the rules of the folder's
// "filefilter.xml".
//
// The rule file is an XML archive with the root "FileFilter". Its attribute "filtermode" is
// "include" for include mode; anything else (or nothing) is exclude mode. Its children
// "FileFilter.File" and "FileFilter.Folder" are rules with the attributes "name" (a name
// pattern), "key" (the name of a variable), "include" and "exclude" (values of it):
//
//     <FileFilter filtermode="include">
//       <FileFilter.Folder name="Pro*" key="Application.identity" include="pro"/>
//       <FileFilter.File name="Sax.svg" key="Application.identity" exclude="lite"/>
//     </FileFilter>
//
// A rule is excluded when the variable's value (empty when it is not set) equals its
// exclude value, or when its include value is not empty and the variable's value differs
// from it (case-sensitive). In exclude mode the patterns of the excluded rules reject the
// entries they match and every other entry is accepted; in include mode the patterns of the
// rules that are not excluded accept the entries they match and every other entry is
// rejected. The variables are read while the rules load.
//
// A pattern without "*" matches a name that equals it (case-sensitive); a pattern with "*"
// matches as a FileSearcher with options 0 (case ignored, the match reaches the end of the
// name).
#pragma once

#include "quorix/object/url.h"
#include "quorix/storage/filesearch.h"
#include "quorix/storage/storableobject.h"
#include "quorix/storage/stringlist.h"

#include <optional>
#include <vector>

namespace Quorix {

struct IStringDictionary;

class FileFilter : public StorableObject, public IUrlFilter {
public:
    DECLARE_CLASS(FileFilter, StorableObject)

    enum FilterMode : int32 { kExcludeMode = 0, kIncludeMode = 1 };

    // One rule of the rule file.
    class Item : public Object {
    public:
        DECLARE_CLASS(Item, Object)

        Item() = default;
        Item(const Item& other) = default;
        Item& operator=(const Item&) = delete;

        // Whether the rule is excluded under the current variables.
        bool isExcluded() const;

        using Object::save;
        // "name", "key", "include" and "exclude" as text (missing: empty).
        bool load(const Storage& storage) override;

        String name;
        String key;
        String include;
        String exclude;
    };
    class FileItem : public Item {  // "FileFilter.File"
    public:
        DECLARE_CLASS(FileItem, Item)
    };
    class FolderItem : public Item {  // "FileFilter.Folder"
    public:
        DECLARE_CLASS(FolderItem, Item)
    };

    // Exclude mode without rules: accepts everything.
    FileFilter() = default;
    // The same, then the rules of the folder's "filefilter.xml" when it can be read.
    explicit FileFilter(const IUrl& folder);
    // The same mode, sharing the four lists (the wildcards are compiled again).
    FileFilter(const FileFilter& other);
    FileFilter& operator=(const FileFilter&) = delete;

    // The process-wide variables that the rules name (the application sets
    // "Application.identity" at start-up); created empty on first use.
    static IStringDictionary& getVariables();

    // Whether the entry (its last segment with extension; a folder or a file by its type)
    // passes.
    bool matches(const IUrl& location) const;

    int32 getFilterMode() const { return filterMode; }
    // The lists of patterns; null when the mode's rules did not make them.
    const StringList* getExcludedFolders() const { return excludedFolders.get(); }
    const StringList* getExcludedFiles() const { return excludedFiles.get(); }
    const StringList* getIncludedFolders() const { return includedFolders.get(); }
    const StringList* getIncludedFiles() const { return includedFiles.get(); }

    // Whether pattern matches name as the rules' patterns do.
    static bool patternMatches(const String& pattern, const String& name);

    // Object: the rules load from the storage's list; saving writes only the mode.
    using StorableObject::load;
    using StorableObject::save;
    bool load(const Storage& storage) override;
    bool save(const Storage& storage) const override;

    // IUrlFilter: matches.
    bool accept(const IUrl& url) override { return matches(url); }

    // IUnknown: IUrlFilter, then the interfaces of StorableObject.
    QUORIX_UNKNOWN_FORWARD(Object)

    IUrlFilter* asUrlFilter() { return this; }

protected:
    const AllowedClasses& getAllowedClasses() const override;

private:
    int32 filterMode = kExcludeMode;
    AutoPtr<StringList> excludedFolders;
    AutoPtr<StringList> excludedFiles;
    AutoPtr<StringList> includedFolders;
    AutoPtr<StringList> includedFiles;
    // The patterns of the mode's two lists as searchers, compiled once; each filter has its
    // own, so that filters on different threads share no compiled expression.
    struct Pattern {
        String text;                           // compared exactly when it has no "*"
        std::optional<FileSearcher> wildcard;  // for a pattern with "*"
    };
    std::vector<Pattern> folderPatterns;
    std::vector<Pattern> filePatterns;

    void compilePatterns();
    static bool anyMatches(const std::vector<Pattern>& patterns, const String& name);
};

}  // namespace Quorix
