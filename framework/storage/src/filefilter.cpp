// File filters: rule files that include or exclude the entries of a folder.
#include "quorix/storage/filefilter.h"

#include "quorix/dictionary.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"
#include "quorix/storage/filesearch.h"

namespace Quorix {

// Decides whether a location passes, by testing its name against folder or file patterns. Loading
// evaluates each rule against a process-wide variable dictionary and keeps only the names of the
// rules that apply, so later changes to a variable have no effect until the next load. The kept
// names are compiled into pattern vectors, and these are all that matching reads besides the mode.
// Code that changes the mode or the name lists must therefore rebuild the vectors afterwards, as
// copying and loading do.
DEFINE_CLASS(FileFilter, StorableObject)
DEFINE_CLASS(FileFilter::Item, Object)
DEFINE_CLASS_PERSISTENT(FileFilter::FileItem, FileFilter::Item, "FileFilter.File")
DEFINE_CLASS_PERSISTENT(FileFilter::FolderItem, FileFilter::Item, "FileFilter.Folder")

namespace {

bool hasWildcard(const String& pattern) {
    static const String star = String::fromASCII("*");
    return pattern.indexOf(star) >= 0;
}

}  // namespace

//------------------------------------------------------------------------------------------
// FileFilter::Item
//------------------------------------------------------------------------------------------

bool FileFilter::Item::isExcluded() const {
    // The exclude value is tested first and wins. With include "pro" and exclude "demo", the value
    // "demo" or "lite" gives true and "pro" gives false.
    const String& value = getVariables().lookup(key);
    return value == exclude || (!include.isEmpty() && value != include);
}

bool FileFilter::Item::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    name = list->getString("name");
    key = list->getString("key");
    include = list->getString("include");
    exclude = list->getString("exclude");
    return true;
}

//------------------------------------------------------------------------------------------
// FileFilter
//------------------------------------------------------------------------------------------

FileFilter::FileFilter(const IUrl& folder) {
    Url location(folder);
    if (location.descend(String::fromASCII("filefilter.xml"), IUrl::kFile))
        loadXmlFromFile(location);
}

// Both filters hold the same list objects. That works because load puts new lists in place instead
// of editing the old ones.
FileFilter::FileFilter(const FileFilter& other)
    : StorableObject(other),
      IUrlFilter(),
      filterMode(other.filterMode),
      excludedFolders(share(other.excludedFolders.get())),
      excludedFiles(share(other.excludedFiles.get())),
      includedFolders(share(other.includedFolders.get())),
      includedFiles(share(other.includedFiles.get())) {
    // The pattern vectors are not in the initializer list. Without this call an excluding copy
    // would let everything pass and an including copy nothing.
    compilePatterns();
}

IStringDictionary& FileFilter::getVariables() {
    // Shared by all filters, so values have to be set before a filter is loaded.
    static IStringDictionary* const variables = CreateStringDictionary();  // kept until exit
    return *variables;
}

tresult FileFilter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IUrlFilter)
    return StorableObject::queryInterface(iid, object);
}

const AllowedClasses& FileFilter::getAllowedClasses() const {
    static const AllowedClasses* rules = new AllowedClasses(&Item::metaClass);  // kept until exit
    return *rules;
}

bool FileFilter::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    // Exclude mode needs no attribute, because load takes anything other than "include" for it.
    if (filterMode == kIncludeMode)
        list->setString("filtermode", String::fromASCII("include"));
    return true;
}

bool FileFilter::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    filterMode = list->getString("filtermode") == String::fromASCII("include") ? kIncludeMode : kExcludeMode;
    auto folders = adopt(new StringList);
    auto files = adopt(new StringList);
    if (auto rules = adopt(list->newQueueIterator(CString(), &Item::metaClass))) {
        while (!rules->done()) {
            auto* rule = dynamic_cast<Item*>(rules->next());
            // Exclude mode keeps the rules whose isExcluded is true, include mode those where it
            // is false.
            if (!rule || rule->isExcluded() != (filterMode == kExcludeMode))
                continue;
            (rule->canCast(&FolderItem::metaClass) ? folders : files)->add(rule->name);
        }
    }
    // Only the pair of the current mode is replaced; compilePatterns ignores the other pair.
    if (filterMode == kExcludeMode) {
        excludedFolders = std::move(folders);
        excludedFiles = std::move(files);
    } else {
        includedFolders = std::move(folders);
        includedFiles = std::move(files);
    }
    compilePatterns();
    return true;
}

void FileFilter::compilePatterns() {
    const bool excluding = filterMode == kExcludeMode;
    const std::pair<const StringList*, std::vector<Pattern>*> lists[] = {
        {excluding ? excludedFolders.get() : includedFolders.get(), &folderPatterns},
        {excluding ? excludedFiles.get() : includedFiles.get(), &filePatterns},
    };
    for (const auto& [list, patterns] : lists) {
        patterns->clear();
        // A null list leaves its vector empty, which matches no name.
        for (int32 i = 0; list && i < list->count(); i++) {
            // The reference holds only until the next emplace_back, so the wildcard is built in
            // place right away.
            Pattern& pattern = patterns->emplace_back(Pattern{list->at(i), std::nullopt});
            if (hasWildcard(pattern.text))
                pattern.wildcard.emplace(Url::emptyUrl(), pattern.text, 0);
        }
    }
}

// Compiles a wildcard anew on each call, where anyMatches uses the prepared ones. Options of 0
// make wildcard matching ignore case.
bool FileFilter::patternMatches(const String& pattern, const String& name) {
    if (!hasWildcard(pattern))
        return pattern == name;
    return FileSearcher(Url::emptyUrl(), pattern, 0).matches(name);
}

bool FileFilter::anyMatches(const std::vector<Pattern>& patterns, const String& name) {
    for (const Pattern& pattern : patterns)
        if (pattern.wildcard ? pattern.wildcard->matches(name) : pattern.text == name)
            return true;
    return false;
}

bool FileFilter::matches(const IUrl& location) const {
    String name;
    location.getName(name, true);
    const bool folder = location.getType() == IUrl::kFolder;
    const bool matched = anyMatches(folder ? folderPatterns : filePatterns, name);
    // With "build" as the only folder pattern, a folder "build" is refused in exclude mode and is
    // the only one accepted in include mode.
    return filterMode == kExcludeMode ? !matched : matched;
}

}  // namespace Quorix
