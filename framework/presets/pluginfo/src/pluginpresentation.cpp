/*
 * Remembers what the user chose for plug-in classes (flags, paths, last use, free attributes) and
 * the folder lists per category, and keeps it all in one settings file. Records are found by class
 * ID through a hash index; accessors take one recursive lock, and setters make a missing record
 * and mark the state as changed. Folder operations rewrite the paths of the catalog's classes,
 * then the folder list. The file is read on construction and written by save, which the destructor
 * calls only after a change. Start-up publishes the object and connects it to the plug-in manager;
 * shut-down undoes this.
 */
#include "quorix/presets/pluginfo/pluginpresentation.h"
#include "quorix/presets/pluginfo/pluginsnapshots.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/boxed.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/object/startup.h"
#include "quorix/object/storage.h"
#include "quorix/storage/settings.h"
#include "quorix/storage/xmlarchive.h"
#include "quorix/system/datetime.h"
#include "quorix/system/system.h"

#include <algorithm>

namespace Quorix {

//------------------------------------------------------------------------------------------
// The class catalog
//------------------------------------------------------------------------------------------

namespace {

// Starts out without functions; until set is called, find reports nothing and list is empty.
PlugInClassCatalog& programCatalog() {
    static PlugInClassCatalog catalog;
    return catalog;
}

const String& slashText() {
    static const String slash = String::fromASCII("/");
    return slash;
}

// The first level of a folder path: the text before the first "/" when that is not the first
// character, else the whole text.
String presentationFirstLevel(const String& path) {
    const int32 slash = path.indexOf(slashText());
    return slash <= 0 ? path : path.subString(0, slash);
}

// The text after the first "/", empty without one.
String dropFirstLevel(const String& path) {
    // 'a/b/c' gives 'b/c' and '/b' gives 'b'. A leading "/" does split here, unlike in
    // presentationFirstLevel, which returns '/b' whole.
    const int32 slash = path.indexOf(slashText());
    return slash < 0 ? String() : path.subString(slash + 1);
}

// The length is tested first, so subString is never asked for more characters than the text has.
bool startsWith(const String& text, const String& prefix) {
    return text.length() >= prefix.length() && text.subString(0, prefix.length()).isIdentical(prefix);
}

int64 currentTime() {
    DateTime now;
    GetSystem()->getLocalTime(now);
    return GetSystem()->convertFromDateTime(now);
}

// Cuts the text to 127 characters before scanning. PlugInfo::load passes its own classID as the
// fallback, so an unreadable text leaves the record's ID unchanged.
UID parseClassID(const String& text, const UID& fallback) {
    MutableCString ascii(text.subString(0, 127), Encoding::kASCII);
    UID read;
    return read.scan(ascii.text()) ? read : fallback;
}

}  // namespace

// No lock guards the catalog, so it has to be set before other threads call find or list.
void PlugInClassCatalog::set(PlugInClassCatalog catalog) {
    programCatalog() = std::move(catalog);
}

bool PlugInClassCatalog::find(PlugInClassInfo& out, const UID& classID) {
    const PlugInClassCatalog& catalog = programCatalog();
    return catalog.findClass && catalog.findClass(out, classID);
}

std::vector<UID> PlugInClassCatalog::list(const String& category) {
    const PlugInClassCatalog& catalog = programCatalog();
    return catalog.listClasses ? catalog.listClasses(category) : std::vector<UID>();
}

//------------------------------------------------------------------------------------------
// PlugInfo, PlugSortFolderList
//------------------------------------------------------------------------------------------

DEFINE_CLASS_PERSISTENT(PluginPresentation::PlugInfo, Object, "PlugInInfo")
DEFINE_CLASS_PERSISTENT(PluginPresentation::PlugSortFolderList, SortFolderList, "PlugInFolderList")
DEFINE_CLASS_ABSTRACT(PluginPresentation, Object)

PluginPresentation::PlugInfo::PlugInfo(const PlugInfo& other)
    : Object(),
      classID(other.classID),
      sortPath(other.sortPath),
      favoritePath(other.favoritePath),
      lastUsage(other.lastUsage),
      flags(other.flags),
      attributes(other.attributes) {}

// Equality rests on the ID alone, which lets lookup find a full record with a key that has nothing
// but its classID filled in.
bool PluginPresentation::PlugInfo::equals(const Object& other) const {
    if (const auto* info = dynamic_cast<const PlugInfo*>(&other))
        return info->classID == classID;
    return this == &other;
}

// Built from the same single field as equals, since equal records must hash alike. For that reason
// the classID of a record must not change while the record is in the index.
int32 PluginPresentation::PlugInfo::getHashCode(int32 size) const {
    return Boxed::UID(classID).getHashCode(size);
}

bool PluginPresentation::PlugInfo::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    classID = parseClassID(list->getString("classID"), classID);
    sortPath = SortFolderList::normalizePath(list->getString("sortPath"));
    favoritePath = SortFolderList::normalizePath(list->getString("favoritePath"));
    lastUsage = list->getInt("lastUsage");
    // Keeps the low 32 bits only. save hands over a signed number, so with the top bit set the
    // file may hold -2147483648; that and 2147483648 both come back as the same flags.
    flags = int32(uint32(uint64(list->getInt("flags")) & 0xFFFFFFFFu));
    if (Attributes* stored = list->getAttributes("attributes"))
        attributes.copyFrom(*stored);
    return true;
}

bool PluginPresentation::PlugInfo::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    String idText;
    classID.toString(idText);
    list->setString("classID", idText);
    list->setString("sortPath", sortPath);
    if (!favoritePath.isEmpty())
        list->setString("favoritePath", favoritePath);
    list->setInt("lastUsage", lastUsage);
    list->setInt("flags", flags);
    // isEmpty is called from a const method here, hence the cast; empty attributes are left out of
    // the file.
    if (!const_cast<Attributes&>(attributes).isEmpty())
        list->saveObject("attributes", attributes, false);
    return true;
}

// The key has to stay the one that save writes, as the list is found under this name later.
bool PluginPresentation::PlugSortFolderList::load(const Storage& storage) {
    return loadNamed(storage, "category");
}

bool PluginPresentation::PlugSortFolderList::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    // The base class stores only the entries, so the category is written here; without it getList
    // could not find the list again after loading.
    list->setString("category", name);
    return StringList::save(storage);
}

//------------------------------------------------------------------------------------------
// PluginPresentation
//------------------------------------------------------------------------------------------

const char* PluginPresentation::kSettingsName = "PluginPresentation";

// The file is read before anyone can call the object, so the first question already gets the
// stored answer.
PluginPresentation::PluginPresentation() {
    loadFile();
}

tresult PluginPresentation::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPluginPresentation)
    return Object::queryInterface(iid, object);
}

PluginPresentation::~PluginPresentation() {
    if (changedSinceLoad)
        save();  // an unchanged presentation leaves its file (or its absence) as it was
}

namespace {

// A plain pointer without a reference: the class registry owns the object, and
// stopPluginPresentation clears the pointer.
PluginPresentation* theMainPresentation = nullptr;

}  // namespace

// An object published by another module is not remembered here, so it is looked up again on each
// call; only an object made here is kept in theMainPresentation.
IPluginPresentation* PluginPresentation::instance() {
    if (!theMainPresentation) {
        // Another module's object, when one is published already.
        if (IUnknown* published = GetObjectTable()->getObjectByName(kSettingsName))
            if (auto presentation = queryInterfacePtr<IPluginPresentation>(published))
                return presentation.get();  // the object table keeps it
        auto made = adopt(new PluginPresentation);
        theMainPresentation = made.get();
        // detach hands the one reference over to the registry, so the object outlives this call.
        ClassRegistry::instance().keepObject(made.detach());
    }
    return theMainPresentation;
}

String PluginPresentation::getDefaultSortPath(const UID& cid) {
    PlugInClassInfo info;
    if (!PlugInClassCatalog::find(info, cid))
        return String();
    String folder = info.folder;
    // The first level is dropped when sub-category and folder share it: 'Synth/Pad' and
    // 'Synth/Warm' give 'Warm'. With the folder 'Other/Warm' nothing is dropped.
    if (presentationFirstLevel(info.subCategory).isIdentical(presentationFirstLevel(folder)))
        folder = dropFirstLevel(folder);
    // No folder is left, either because there was none or because it was just the shared level:
    // sub-category 'Synth/Pad' with folder 'Synth' gives 'Pad', and a sub-category 'Synth' gives
    // an empty path.
    if (folder.isEmpty())
        folder = dropFirstLevel(info.subCategory);
    return SortFolderList::normalizePath(folder);
}

// Takes no lock itself, so the caller must hold it, also while using the result. The returned
// record stays owned by plugins and is valid until reset clears them.
PluginPresentation::PlugInfo* PluginPresentation::lookup(const UID& cid, bool create) {
    PlugInfo key;
    key.classID = cid;
    if (auto* found = static_cast<PlugInfo*>(index.find(key)))
        return found;
    if (!create)
        return nullptr;
    auto info = adopt(new PlugInfo);
    info->classID = cid;
    // The default is copied into the new record, so from now on this class keeps its path even
    // when the catalog's answer changes. Setting a mere flag is enough to cause that.
    info->sortPath = getDefaultSortPath(cid);
    // plugins and index must hold the same records: one missing from the index would be made a
    // second time by the next lookup.
    plugins.push_back(info);
    index.add(info.get());
    return info.get();
}

bool PluginPresentation::hasUserFlag(const UID& cid) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Questions pass false, so asking about an unknown class makes no record and the file does not
    // grow.
    const PlugInfo* info = lookup(cid, false);
    return info && (info->flags & PlugInfo::kUserFlag) != 0;
}

void PluginPresentation::setUserFlag(const UID& cid, bool state) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Set without comparing old and new state, so even a call that changes nothing leads to a
    // write at the end.
    changedSinceLoad = true;
    PlugInfo* info = lookup(cid, true);
    // Only this one bit changes; the favorite and manager flags share the same number and must
    // survive.
    info->flags = state ? info->flags | PlugInfo::kUserFlag : info->flags & ~PlugInfo::kUserFlag;
}

bool PluginPresentation::isFavorite(const UID& cid) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const PlugInfo* info = lookup(cid, false);
    return info && (info->flags & PlugInfo::kFavorite) != 0;
}

void PluginPresentation::getFavoritePath(String& out, const UID& cid) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const PlugInfo* info = lookup(cid, false);
    out = info ? info->favoritePath : String();
}

void PluginPresentation::setFavorite(const UID& cid, bool state, const String& path) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    changedSinceLoad = true;
    PlugInfo* info = lookup(cid, true);
    info->flags = state ? info->flags | PlugInfo::kFavorite : info->flags & ~PlugInfo::kFavorite;
    // The path is kept as passed, without the normalizing that setSortPath does. Clearing the
    // favorite also drops its path, so it does not come back when the flag is set again.
    info->favoritePath = state ? path : String();
}

int64 PluginPresentation::getLastUsage(const UID& cid) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const PlugInfo* info = lookup(cid, false);
    // A class without a record was never marked as used and gives 0.
    return info ? info->lastUsage : 0;
}

void PluginPresentation::setUsed(const UID& cid) {
    {
        // The lock covers only the record. It is released before the signal goes out, so listeners
        // on other threads can read the presentation without waiting for this call.
        std::lock_guard<std::recursive_mutex> guard(lock);
        lookup(cid, true)->lastUsage = currentTime();
        changedSinceLoad = true;
    }
    PlugInClassInfo info;
    // The message carries the category, which only the catalog knows; for a class it cannot find,
    // the time is stored but nothing is signaled.
    if (PlugInClassCatalog::find(info, cid)) {
        static SignalSource plugIns("Quorix.PlugIns");
        plugIns.signal(Message("PluginPresentationChanged", Variant(info.category)));
    }
}

bool PluginPresentation::hasManagerFlag(const UID& cid) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const PlugInfo* info = lookup(cid, false);
    return info && (info->flags & PlugInfo::kManagerFlag) != 0;
}

void PluginPresentation::setManagerFlag(const UID& cid, bool state) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    changedSinceLoad = true;
    PlugInfo* info = lookup(cid, true);
    info->flags = state ? info->flags | PlugInfo::kManagerFlag : info->flags & ~PlugInfo::kManagerFlag;
}

bool PluginPresentation::getAttribute(Variant& value, const UID& cid, const CString& name) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    PlugInfo* info = lookup(cid, false);
    return info && info->attributes.getAttribute(value, name);
}

void PluginPresentation::setAttribute(const UID& cid, const CString& name, const Variant& value) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    changedSinceLoad = true;
    lookup(cid, true)->attributes.setAttribute(name, value);
}

void PluginPresentation::removeAttribute(const UID& cid, const CString& name) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    changedSinceLoad = true;
    // Removing needs no record, so none is made for a class that has nothing stored.
    if (PlugInfo* info = lookup(cid, false))
        info->attributes.removeAttribute(name);
}

void PluginPresentation::getSortPath(String& out, const UID& cid) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const PlugInfo* info = lookup(cid, false);
    // Without a record the default is worked out anew each time and follows the catalog. Once
    // there is a record its path wins, even when it is empty.
    out = info ? info->sortPath : getDefaultSortPath(cid);
}

void PluginPresentation::setSortPath(const UID& cid, const String& path) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    changedSinceLoad = true;
    // Folder operations compare paths exactly, so '//Synths//Pads' has to be stored as
    // 'Synths/Pads' to be found by them.
    lookup(cid, true)->sortPath = SortFolderList::normalizePath(path);
}

// Folder operations ------------------------------------------------------------------------

String PluginPresentation::readPath(FolderKind kind, const UID& cid) {
    // The accessors called below lock again while the folder operation already holds the lock,
    // which works only because the mutex is recursive.
    String path;
    if (kind == FolderKind::kSort)
        getSortPath(path, cid);
    else
        getFavoritePath(path, cid);
    return path;
}

// For favorites this also switches the flag on, because setFavorite with false would throw the
// path away.
void PluginPresentation::writePath(FolderKind kind, const UID& cid, const String& path) {
    if (kind == FolderKind::kSort)
        setSortPath(cid, path);
    else
        setFavorite(cid, true, path);
}

// The kind makes no difference: both kinds of folder walk all classes the catalog lists for the
// category.
std::vector<UID> PluginPresentation::classesOf(FolderKind, const String& category) {
    return PlugInClassCatalog::list(category);
}

void PluginPresentation::addFolder(FolderKind kind, const String& category, const String& path) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    changedSinceLoad = true;
    SortFolderList* list = folders(kind).getList(category, true);
    // Normalized before the test, so 'a//b' is not added beside an existing 'a/b'.
    const String normalized = SortFolderList::normalizePath(path);
    if (list && !list->contains(normalized))
        list->add(normalized);
}

void PluginPresentation::removeFolder(FolderKind kind, const String& category, const String& path) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    changedSinceLoad = true;
    // The added "/" keeps neighbors apart: removing 'Synths' catches 'Synths/Pads' but not
    // 'Synths2'. The path is compared as passed, so it has to be in normalized form already.
    String prefix = path;
    prefix.append(slashText());
    // Every class from the removed branch lands in this one folder: after removing 'a/b', classes
    // from 'a/b' and 'a/b/c' are both in 'a'. For a top-level folder the parent is empty.
    const String parent = SortFolderList::getParentPath(path);
    for (const UID& cid : classesOf(kind, category)) {
        const String current = readPath(kind, cid);
        // A class that had only its default sort path gets a record of its own here, since writing
        // the path creates one.
        if (current.isIdentical(path) || startsWith(current, prefix))
            writePath(kind, cid, parent);
    }
    if (SortFolderList* list = folders(kind).getList(category, true))
        list->removeFolder(path);
}

void PluginPresentation::moveFolder(FolderKind kind, const String& category, const String& oldPath,
                                    const String& newPath) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    changedSinceLoad = true;
    const String target = SortFolderList::normalizePath(newPath);
    String prefix = oldPath;
    prefix.append(slashText());
    for (const UID& cid : classesOf(kind, category)) {
        const String current = readPath(kind, cid);
        if (current.isIdentical(oldPath) || startsWith(current, prefix)) {
            // The rest of the path after the old folder is hung onto the target: with 'a/b' moved
            // to 'x', 'a/b/c' becomes 'x' plus '/c', and 'a/b' itself becomes 'x'.
            String moved = target;
            moved.append(current.subString(oldPath.length()));
            // Needed for an empty target: the text is then '/c', and normalizing turns it into
            // 'c'.
            writePath(kind, cid, SortFolderList::normalizePath(moved));
        }
    }
    if (SortFolderList* list = folders(kind).getList(category, true))
        list->moveFolder(oldPath, target);
}

// Builds the sibling path and leaves locking and the actual work to moveFolder: 'a/b' renamed to
// 'c' becomes 'a/c', while a top-level 'a' becomes just 'c' because no "/" is added after an empty
// parent.
void PluginPresentation::renameFolder(FolderKind kind, const String& category, const String& path,
                                      const String& newName) {
    String target = SortFolderList::getParentPath(path);
    if (!target.isEmpty())
        target.append(slashText());
    target.append(newName);
    moveFolder(kind, category, path, SortFolderList::normalizePath(target));
}

// Returns copies, so the caller can use them after the lock is gone. Only folders entered in the
// list appear, not those that exist merely as the path of a class.
std::vector<String> PluginPresentation::listFolders(FolderKind kind, const String& category) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    std::vector<String> paths;
    if (SortFolderList* list = folders(kind).getList(category, true))
        for (int32 i = 0; i < list->count(); ++i)
            paths.push_back(list->at(i));
    return paths;
}

bool PluginPresentation::hasFolder(FolderKind kind, const String& category, const String& path) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    SortFolderList* list = folders(kind).getList(category, true);
    if (list && list->contains(path))
        return true;
    // A folder also exists when a class sits directly in it without a list entry. Only the exact
    // path counts: a class in 'a/b' does not make 'a' exist.
    for (const UID& cid : classesOf(kind, category))
        if (readPath(kind, cid).isIdentical(path))
            return true;
    return false;
}

// From here on the public folder methods only choose the kind; locking, change marking and path
// handling are shared by both kinds.
void PluginPresentation::addFavoriteFolder(const String& category, const String& path) {
    addFolder(FolderKind::kFavorite, category, path);
}
void PluginPresentation::removeFavoriteFolder(const String& category, const String& path) {
    removeFolder(FolderKind::kFavorite, category, path);
}
void PluginPresentation::moveFavoriteFolder(const String& category, const String& oldPath, const String& newPath) {
    moveFolder(FolderKind::kFavorite, category, oldPath, newPath);
}
void PluginPresentation::renameFavoriteFolder(const String& category, const String& path, const String& newName) {
    renameFolder(FolderKind::kFavorite, category, path, newName);
}
std::vector<String> PluginPresentation::getFavoriteFolders(const String& category) {
    return listFolders(FolderKind::kFavorite, category);
}
bool PluginPresentation::hasFavoriteFolder(const String& category, const String& path) {
    return hasFolder(FolderKind::kFavorite, category, path);
}
void PluginPresentation::addSortFolder(const String& category, const String& path) {
    addFolder(FolderKind::kSort, category, path);
}
void PluginPresentation::removeSortFolder(const String& category, const String& path) {
    removeFolder(FolderKind::kSort, category, path);
}
void PluginPresentation::moveSortFolder(const String& category, const String& oldPath, const String& newPath) {
    moveFolder(FolderKind::kSort, category, oldPath, newPath);
}
void PluginPresentation::renameSortFolder(const String& category, const String& path, const String& newName) {
    renameFolder(FolderKind::kSort, category, path, newName);
}
std::vector<String> PluginPresentation::getSortFolders(const String& category) {
    return listFolders(FolderKind::kSort, category);
}
bool PluginPresentation::hasSortFolder(const String& category, const String& path) {
    return hasFolder(FolderKind::kSort, category, path);
}

// The file ------------------------------------------------------------------------------------

void PluginPresentation::reset() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    changedSinceLoad = true;
    // The records leave the index first, while plugins still keeps them alive; clearing plugins
    // before this could leave the loop nothing to remove by.
    for (const auto& info : plugins)
        index.remove(info.get());
    plugins.clear();
    sortFolders.removeAll();
    favoriteFolders.removeAll();
}

// Unsaved changes are lost. The order matters: loadFile appends to the containers, so they must be
// empty, and it clears the change mark that reset has just set.
void PluginPresentation::reload() {
    reset();
    loadFile();
}

namespace {

// Passed to the XML reader with each load. A new kind of object stored in the settings has to be
// added here too; PlugSortFolderList is covered by its base SortFolderList.
const AllowedClasses& presentationClasses() {
    static const AllowedClasses allowed = [] {
        AllowedClasses classes(&Settings::Section::metaClass);
        classes.addBaseClass(&PluginPresentation::PlugInfo::metaClass);
        classes.addBaseClass(&SortFolderList::metaClass);
        classes.addBaseClass(&Boxed::String::metaClass);
        classes.addBaseClass(&Attributes::metaClass);
        return classes;
    }();
    return allowed;
}

}  // namespace

void PluginPresentation::loadFile() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    loaded = true;
    // Cleared before any early return, so a missing or unreadable file does not by itself make the
    // destructor write a new one.
    changedSinceLoad = false;
    XmlSettings settings(String::fromASCII(kSettingsName));
    settings.setFlag(Settings::kCheckVersion, false);
    const Url& file = settings.getLocation();
    if (file.isEmpty() || !GetFileSystem()->fileExists(file))
        return;
    Error error;
    if (!XmlArchive::loadObjectFromFile(file, "Settings", settings, presentationClasses(), &error,
                                        "The plug-in presentation settings cannot be opened")) {
        // Kept beside: the next save must not replace the user's settings with nothing.
        Url aside(file);
        String name;
        file.getName(name, true);
        name.appendASCII(".bak");
        aside.setName(name, IUrl::kFile);
        // An older .bak file makes way for the new one, so only the latest unreadable file is
        // kept.
        GetFileSystem()->removeFile(aside, 0);
        GetFileSystem()->moveFile(aside, file, 0, nullptr);
        DebugReportWarning(nullptr,
                           "The plug-in presentation settings could not be read; the file was kept as a .bak file.");
        // Nothing has been taken over from settings at this point, so the presentation goes on
        // with empty records and lists.
        loaded = false;
        return;
    }
    int32 userFormat = 0;
    if (Attributes* format = settings.getAttributes(String::fromASCII("format")))
        format->getInt("version", userFormat);
    // Reads the queue with the empty name, the one save fills. share takes a reference for
    // plugins, as the local settings object goes away when this method returns.
    if (Attributes* list = settings.getAttributes(String::fromASCII("plugins")))
        if (auto iterator = adopt(list->newQueueIterator(CString(), &PlugInfo::metaClass)))
            while (!iterator->done())
                if (auto* info = dynamic_cast<PlugInfo*>(iterator->next()))
                    plugins.push_back(share(info));
    if (Attributes* list = settings.getAttributes(String::fromASCII("folders")))
        sortFolders.loadLists(*list);
    if (Attributes* list = settings.getAttributes(String::fromASCII("favoriteFolders")))
        favoriteFolders.loadLists(*list);
    // Records from the file bypass lookup, so they have to be entered in the index here to be
    // found at all.
    for (const auto& info : plugins)
        index.add(info.get());
    // The program carries no built-in defaults: defaultsVersion stays as it is.
    (void)userFormat;
}

void PluginPresentation::save() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // The settings are built anew from the present state each time, so removed records and folders
    // simply do not appear in what is written.
    XmlSettings settings(String::fromASCII(kSettingsName));
    if (Attributes* format = settings.getAttributes(String::fromASCII("format")))
        format->setInt("version", defaultsVersion);
    if (Attributes* list = settings.getAttributes(String::fromASCII("plugins")))
        for (const auto& info : plugins)
            list->queueObject(CString(), info.get(), Attributes::kShare);
    if (Attributes* list = settings.getAttributes(String::fromASCII("folders")))
        for (const auto& folderList : sortFolders.getLists())
            list->queueObject(CString(), folderList.get(), Attributes::kShare);
    if (Attributes* list = settings.getAttributes(String::fromASCII("favoriteFolders")))
        for (const auto& folderList : favoriteFolders.getLists())
            list->queueObject(CString(), folderList.get(), Attributes::kShare);
    // After a failed write the change mark stays set, so the destructor tries once more.
    if (settings.flush())  // a failed write changes nothing on disk
        changedSinceLoad = false;
}

//------------------------------------------------------------------------------------------
// Start-up
//------------------------------------------------------------------------------------------

namespace {

// The plug-in manager's way to the manager flag.
class PlugInFlagCallback : public Object, public IPlugInFlagCallback {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPlugInFlagCallback)
        return Object::queryInterface(iid, object);
    }
    // Fetches the presentation on each call instead of holding a pointer, so the callback keeps
    // nothing alive.
    bool hasManagerFlag(const UID& cid) override { return PluginPresentation::instance()->hasManagerFlag(cid); }
};

AutoPtr<IPlugInManagerHook> theManagerHook;

bool startPluginPresentation() {
    IPluginPresentation* presentation = PluginPresentation::instance();
    GetObjectTable()->registerObject(presentation, PluginPresentation::kSettingsName);
    GetObjectTable()->registerObject(PlugInSnapshots::instance(), PlugInSnapshots::kObjectName);
    void* made = nullptr;
    // The hook is optional: when it cannot be made, start-up still succeeds and the manager just
    // gets no callback.
    if (GetPlugInManager()->createInstance(kPlugInManagerHookClass, IPlugInManagerHook::iid, &made) == kResultOk &&
        made) {
        theManagerHook = adopt(static_cast<IPlugInManagerHook*>(made));
        auto callback = adopt(new PlugInFlagCallback);
        theManagerHook->setFlagCallback(callback.get());  // the hook holds it
    }
    return true;
}

void stopPluginPresentation() {
    // Both names are withdrawn first, so nobody finds the objects by name while they are being
    // taken down.
    GetObjectTable()->unregisterObject(PluginPresentation::kSettingsName);
    GetObjectTable()->unregisterObject(PlugInSnapshots::kObjectName);
    PlugInSnapshots::forgetInstance();
    if (theManagerHook) {
        // The callback is taken back before the hook is released, since others may still hold the
        // hook and would otherwise go on calling into this module.
        theManagerHook->setFlagCallback(nullptr);
        theManagerHook = nullptr;
    }
    // Only forgets the pointer; the reference belongs to the class registry.
    theMainPresentation = nullptr;
}

// These two globals register the functions during static initialization; nothing in this code
// calls them directly.
Initializer pluginPresentationInit(startPluginPresentation, "PluginPresentation", 100);
Terminator pluginPresentationTerm(stopPluginPresentation, 1000);

}  // namespace

}  // namespace Quorix
