/*
 * Opens, lists, renames, moves and removes presets and keeps a searchable index in step, along
 * with sub folder lists and favourites for each preset class. A preset is opened through the
 * handler the registry gives for its url. Renames and moves of writable presets meet in
 * finishMove, which ends in presetRemoved and presetCreated, where the index is updated before
 * listeners are told. Lists can also be requested in the background: the worker gathers them and a
 * relay hands them to the observer on the GUI thread. Favourites are read when the shared manager
 * is built and written when it is destroyed.
 */
#include "quorix/presets/store/presetmanager.h"

#include "quorix/object/localized.h"
#include "quorix/presets/presetcollection.h"
#include "quorix/system/filestream.h"

#include "quorix/component/runtimeenvironment.h"
#include "quorix/object/message.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/presettarget.h"
#include "quorix/presets/store/searchpattern.h"
#include "quorix/storage/settings.h"
#include "quorix/storage/xmlarchive.h"
#include "quorix/object/boxed.h"
#include "quorix/object/objectlist.h"
#include "quorix/gui/appservices.h"
#include "quorix/presets/objectpreset.h"
#include "quorix/storage/objectconverter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace Quorix {

namespace {

// Guards the creation and the clearing of theManager. The destructor takes it too, and std::mutex
// is not recursive, so a manager must not be destroyed while instance() holds it.
std::mutex managerLock;
PresetManager* theManager = nullptr;

// A text equal to the prefix also counts. Callers that test for folders append "/" to the prefix
// first, so that "Bass2" does not pass as lying inside "Bass".
bool startsWithText(const String& text, const String& prefix) {
    return text.length() >= prefix.length() && text.subString(0, prefix.length()).isIdentical(prefix);
}

// The "/"-separated names of a path; false when one of them is not a plain name.
bool splitPlainNames(const String& path, std::vector<String>& names) {
    // The loop runs one step past the last character so that the end closes a name just as a slash
    // does. Empty parts are skipped: "A//B" gives A and B, and an empty path gives no names and
    // true. On false, names already holds the refused name and those before it.
    int32 start = 0;
    for (int32 i = 0; i <= path.length(); ++i) {
        if (i < path.length() && path.at(i) != '/')
            continue;
        if (i > start) {
            names.push_back(path.subString(start, i - start));
            if (!Url::isPlainName(names.back()))
                return false;
        }
        start = i + 1;
    }
    return true;
}

// A part of a collection: the collection's url with the parameter "preset".
bool isSubPresetUrl(const IUrl& url) {
    // Index 0 is a part as well, so only a negative result means that the url names no part.
    return PresetCollection::getSubPresetIndex(url) >= 0;
}

// The result of one request of the worker: what the observer is told, and whether it may be.
class PresetRequestResult : public Unknown {
public:
    AutoPtr<IObserver> observer;
    AutoPtr<UnknownList> presets;  // null: nothing to tell
    // Shared with the worker. It is read before the presets are listed and again before the
    // observer is told, so a cancel that comes between the two still takes effect.
    PresetWorker::CancelFlag canceled;
    PresetWorker* worker = nullptr;  // the manager's: it cancels these messages before it goes
};

// Runs on the GUI thread: tells the observer unless the request was cancelled or the observer
// has gone; the references of the request are released here, never on the worker thread.
class PresetRequestRelay : public Unknown, public IObserver {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IObserver)
        return Unknown::queryInterface(iid, object);
    }
    void notify(ISubject*, const IMessage& message) override {
        const Variant& argument = message.getArg(0);
        // The cast is unchecked, so the relay may only be sent messages whose object argument is a
        // PresetRequestResult, as requestPresets does.
        auto* result = argument.isObject() ? static_cast<PresetRequestResult*>(argument.objectValue()) : nullptr;
        // This asks whether there is a flag at all; its state is read further down.
        if (!result || !result->canceled)
            return;
        // Comes before the checks below so that a cancelled request is reported to the worker as
        // finished too.
        result->worker->finished(result->canceled);
        if (!result->observer || !result->presets || result->canceled->load())
            return;
        // Gone: nothing but the request holds the observer any more.
        const uint32 holders = result->observer->retain();
        result->observer->release();
        // The request's own reference and the one just taken make 2, so a count of 3 or more means
        // that somebody else still keeps the observer.
        if (holders <= 2)
            return;
        // The message lives on the stack, so the observer has to take what it needs from it during
        // notify.
        Message completed("GetPresetsCompleted", Variant(static_cast<IUnknown*>(result->presets->asUnknownList())));
        result->observer->notify(nullptr, completed);
    }
};

// The text with "$APPNAME" replaced by the application's title.
String withApplicationName(const char* text) {
    String company, title;
    GetSystem()->getApplicationNames(company, title);
    // The translation is looked up with the marker still in the text, because the unreplaced text
    // is the key.
    String source = LocalizedString("Presets", text).getText();
    const String marker = String::fromASCII("$APPNAME");
    String result;
    // Each round moves the part before the marker and the title to the result and goes on with the
    // rest only. A title that itself contained the marker would therefore not be replaced again.
    for (int32 at = source.indexOf(marker); at >= 0; at = source.indexOf(marker)) {
        result.append(source.subString(0, at)).append(title);
        source = source.subString(at + marker.length());
    }
    result.append(source);
    return result;
}

Url folderOf(const Url& url) {
    Url folder(url);
    folder.ascend();
    return folder;
}

// Sub folders may exist as long as no file lies anywhere below. The caller deletes on true, so a
// path that cannot be converted, is no folder or cannot be read completely gives false.
bool isFolderWithoutFiles(const Url& folder) {
    char path[4096];
    if (!folder.toPosixPath(path, sizeof path))
        return false;
    std::error_code error;
    if (!std::filesystem::is_directory(path, error))
        return false;
    // The overloads with an error code do not throw; an error ends the loop and turns the result
    // into false.
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (!it->is_directory(error))
            return false;
    return !error;
}

}  // namespace

DEFINE_CLASS_ABSTRACT(PresetManager, Component)

PresetManager::PresetManager() : PresetManager(*DataStore::instance(), *PresetFileRegistry::instance()) {
    // The destructor writes the favourites file only when this is set. A manager built directly on
    // a given store and registry does not read the file here.
    keepsFavoritesFile = true;
    loadFavorites();
}

PresetManager::PresetManager(DataStore& store, IPresetFileRegistry& registry)
    : Component(String::fromASCII("PresetManager")),
      registry(registry),
      index(store, registry),
      requestRelay(AutoPtr<IObserver>::adopt(new PresetRequestRelay)) {
    // The classes are registered before the class list is built, since the index works on this
    // same store.
    PresetIndex::registerClasses(store);
    index.rebuildClassList();
}

PresetManager::~PresetManager() {
    // Waiting requests are cancelled first, then the messages already posted to the relay. Their
    // results hold a plain pointer to the worker, so none may be delivered once the manager is
    // gone.
    worker.cancel(nullptr);
    GetSignalHandler()->cancelMessages(requestRelay.get());
    if (keepsFavoritesFile)
        saveFavorites();
    std::lock_guard<std::mutex> guard(managerLock);
    if (theManager == this)
        theManager = nullptr;
}

PresetManager& PresetManager::instance() {
    std::lock_guard<std::mutex> guard(managerLock);
    if (!theManager) {
        auto manager = adopt(new PresetManager);
        theManager = manager.get();
        // The reaction looks up theManager when it runs instead of capturing the manager, because
        // the destructor sets that pointer back to null while the registry may still hold the
        // reaction.
        if (auto* registry = nativeCast<PresetFileRegistry>(PresetFileRegistry::instance()))
            registry->setLocationsChangedReaction([] {
                if (theManager)
                    theManager->refresh(true);
            });
        RuntimeEnvironment::instance().addChild(std::move(manager));  // the root keeps it
    }
    return *theManager;
}

IPreset* PresetManager::convertToPreset(IUnknown* object) {
    // The converter is asked for the IPreset interface, which is what allows the unchecked cast
    // below.
    IUnknown* converted = ObjectConverter::instance().convert(object, IPreset::iid);
    return static_cast<IPreset*>(converted);
}

// The caller receives a reference of its own and has to adopt or release it. Null means that no
// handler is registered for the url or that the handler could not open it.
IPreset* PresetManager::openPreset(const IUrl& url) {
    IPresetHandler* handler = registry.findHandlerForUrl(url);
    return handler ? openWithHandler(*handler, url) : nullptr;
}

IPreset* PresetManager::openWithHandler(IPresetHandler& handler, const IUrl& url) {
    AutoPtr<PresetDescriptor> descriptor;
    if (indexingEnabled)
        descriptor = index.findByUrl(url);
    // A descriptor from the index is handed on so that the handler can use what is already known
    // about the preset; without one it gets null.
    auto preset = AutoPtr<IPreset>::adopt(handler.openPreset(url, descriptor ? descriptor->asPresetInfo() : nullptr));
    if (preset && indexingEnabled) {
        IAttributeList* meta = preset->getMetaInfo();
        if (descriptor) {
            // The sub folder comes from the index here and is not worked out again from the url.
            if (meta && !descriptor->subFolder.isEmpty())
                meta->setAttribute(PresetMetaInfo::kPresetSubFolder, Variant(descriptor->subFolder));
        } else {
            // isInPresetLocation may rewrite the url it is given into its relative form, as
            // findFavorite relies on. It gets a copy, and the file is indexed under the original
            // url.
            Url copy(url);
            if (isInPresetLocation(copy, meta, &registry)) {
                if (meta)
                    meta->setAttribute(PresetMetaInfo::kPresetSubFolder,
                                       Variant(getPresetSubFolder(handler, meta, url, &registry)));
                index.addFile(url, *preset);
            }
        }
    }
    return preset.detach();
}

IPreset* PresetManager::openDefaultPreset(IPresetHandler* handler, const IAttributeList* metaInfo) {
    if (!handler)
        return nullptr;
    Url location;
    // The read locations are tried in the order the handler gives them. A default file that exists
    // but cannot be opened does not end the search; the next location gets its turn.
    for (int32 i = 0; handler->getReadLocation(location, metaInfo, i); ++i) {
        Url url(location);
        String name = String::fromASCII("default.");
        name.append(handler->getFileType().extension);
        url.descend(name, IUrl::kFile);
        if (GetFileSystem()->fileExists(url))
            if (IPreset* preset = openWithHandler(*handler, url))
                return preset;
    }
    return nullptr;
}

bool PresetManager::hasHandlerFor(const FileType& type) {
    return registry.findHandlerForFileType(type) != nullptr;
}

std::optional<std::vector<AutoPtr<IPreset>>> PresetManager::getPresets(IAttributeList* metaInfo) {
    // No value means that indexing is off, which callers can tell apart from an empty list of
    // presets.
    if (!indexingEnabled)
        return std::nullopt;
    // The registry's lock keeps its handlers while the index opens presets through them.
    std::shared_lock<std::shared_mutex> handlers;
    // With a registry of another class the lock object stays empty and holds nothing.
    if (auto* own = nativeCast<PresetFileRegistry>(&registry))
        handlers = std::shared_lock<std::shared_mutex>(own->getLock());
    std::lock_guard<std::mutex> classes(lock);
    return index.getPresets(metaInfo);
}

bool PresetManager::hasPreset(IAttributeList* metaInfo, const String& title, const FileType* type) {
    return indexingEnabled && index.hasPreset(metaInfo, title, type);
}

void PresetManager::requestPresets(IObserver* observer, IAttributeList* metaInfo) {
    if (!observer)
        return;
    auto result = adopt(new PresetRequestResult);
    result->observer = share(observer);
    result->worker = &worker;
    // The request runs after this call has returned, so it needs references of its own to the meta
    // information and the relay.
    AutoPtr<IAttributeList> meta = share(metaInfo);
    AutoPtr<IObserver> relay = requestRelay;
    worker.queue(observer, [this, result, meta, relay](const PresetWorker::CancelFlag& canceled) {
        // Stored before anything else, so that a request cancelled early still reaches the relay
        // with its flag. Its presets then stay null, as they do when indexing is off, and the
        // observer hears nothing.
        result->canceled = canceled;
        if (!canceled->load())
            if (auto presets = getPresets(meta.get())) {
                result->presets = adopt(new UnknownList);
                for (auto& preset : *presets)
                    result->presets->add(preset.detach(), false);
            }
        // Always posted: the request's references go on the GUI thread.
        auto message = adopt(new Message("PresetsListed", Variant(static_cast<IUnknown*>(result.get())).share()));
        GetSignalHandler()->postMessage(relay.get(), static_cast<IMessage*>(message.detach()), 0);
    });
}

void PresetManager::cancelRequests(IObserver* observer) {
    worker.cancel(observer);
}

bool PresetManager::hasPresets(IAttributeList& metaInfo) {
    if (!indexingEnabled)
        return false;
    // The worker thread may be inside getPresets at the same time, which holds this lock while it
    // uses the index.
    std::lock_guard<std::mutex> guard(lock);
    return index.getClassesWithPresets().contains(PresetMetaInfo::getClassKey(metaInfo));
}

bool PresetManager::removePreset(IPreset* preset) {
    Url url;
    if (!preset || !preset->getUrl(url) || isSubPresetUrl(url))  // a part is not a file of its own
        return false;
    // A removed preset goes to the user's trash; a trash that refuses it keeps the file.
    if (GetFileSystem()->fileExists(url) && !GetFileSystem()->removeFile(url, IFileSystem::kToTrash))
        return false;
    // Also reached when the file was already gone, so that its entry leaves the index and
    // listeners hear of it.
    presetRemoved(url, preset);
    return true;
}

bool PresetManager::renamePreset(IPreset* preset, const String& newName) {
    Url oldUrl;
    if (!preset || !preset->getUrl(oldUrl) || isSubPresetUrl(oldUrl))  // nothing renamed is no success
        return false;
    String name = newName;
    GetFileUtilities()->makeValidFileName(name);
    if (name.isEmpty())
        return false;
    String extension;
    // A preset can be a whole folder, whose extension is cut from the name by hand and put in
    // lower case: "Lead.Bundle" renamed to "Pad" becomes "Pad.bundle". For a file the url gives
    // the extension, and its case is kept.
    if (oldUrl.getType() == IUrl::kFolder) {
        String oldName;
        oldUrl.getName(oldName, true);
        const int32 dot = oldName.indexOf(String::fromASCII("."), 2);
        if (dot >= 0) {
            extension = oldName.subString(dot + 1);
            MutableCString lower(extension, Encoding::kUTF8);
            // The cast matters for bytes above 127: std::tolower is undefined for negative values
            // other than EOF, and char may be signed.
            for (char* c = lower.buffer(); c && *c; ++c)
                *c = char(std::tolower(static_cast<unsigned char>(*c)));
            extension = String::fromUTF8(lower.text());
        }
    } else {
        oldUrl.getExtension(extension);
    }
    if (!extension.isEmpty())
        name.appendASCII(".").append(extension);
    Url newUrl = folderOf(oldUrl);
    if (!newUrl.descendChecked(name, oldUrl.getType()))
        return false;
    // A name that is already taken is refused, not overwritten.
    if (GetFileSystem()->fileExists(newUrl))
        return false;
    return finishMove(preset, newUrl, oldUrl, nullptr);
}

bool PresetManager::movePreset(IPreset* preset, const String& subFolder) {
    Url oldUrl;
    IAttributeList* meta = preset ? preset->getMetaInfo() : nullptr;
    if (!preset || !preset->getUrl(oldUrl) || !meta || isSubPresetUrl(oldUrl))
        return false;
    IPresetHandler* handler = registry.findHandlerForUrl(oldUrl);
    if (!handler)
        return false;
    const String current = PresetMetaInfo::getText(*meta, PresetMetaInfo::kPresetSubFolder);
    // Staying in the same sub folder counts as not moved and gives false.
    if (current.isIdentical(subFolder))
        return false;
    std::vector<String> targetNames, currentNames;
    // The target is checked before anything on disk is touched, so a name that is not plain cannot
    // lead out of the preset location.
    if (!splitPlainNames(subFolder, targetNames))
        return false;
    splitPlainNames(current, currentNames);
    String fileName;
    oldUrl.getName(fileName, true);

    Url newUrl;
    const bool readOnly = preset->isReadOnly();
    // A writable preset stays in its location. With the current sub folder "Bass/Deep" its file
    // lies two folders down, so two steps up reach the base; the target "Pads" is then appended
    // there. A read-only preset starts from the handler's write location instead.
    if (!readOnly) {
        newUrl = folderOf(oldUrl);
        for (size_t i = 0; i < currentNames.size(); ++i)
            newUrl.ascend();
    } else if (!handler->getWriteLocation(newUrl, meta)) {
        return false;
    }
    for (const String& name : targetNames)
        newUrl.descendChecked(name, IUrl::kFolder);
    GetFileSystem()->createFolder(newUrl);
    newUrl.descendChecked(fileName, oldUrl.getType());
    if (!readOnly)
        return finishMove(preset, newUrl, oldUrl, &subFolder);
    // The destination comes first, as in moveFile. The read-only original stays where it is, so
    // only a creation is reported and no removal.
    if (!GetFileSystem()->copyFile(newUrl, oldUrl, 4, nullptr))
        return false;
    auto copy = AutoPtr<IPreset>::adopt(openPreset(newUrl));
    if (copy)
        presetCreated(newUrl, copy.get());
    // True tells that the file was copied, even if the copy could not be opened and was not
    // announced.
    return true;
}

bool PresetManager::finishMove(IPreset* preset, const Url& newUrl, const Url& oldUrl, const String* subFolder) {
    // Nothing has been changed in the index or told to listeners up to here, so a failed move
    // leaves both as they were.
    if (!GetFileSystem()->moveFile(newUrl, oldUrl, 0, nullptr))
        return false;
    // Opening may already add the new url to the index. presetCreated writes the entry again
    // below, once the meta information has been completed.
    auto moved = AutoPtr<IPreset>::adopt(openPreset(newUrl));
    if (moved) {
        IAttributeList* newMeta = moved->getMetaInfo();
        IAttributeList* oldMeta = preset->getMetaInfo();
        if (newMeta) {
            // The old values are copied first and the title and sub folder set afterwards; the
            // other way round the copy would bring back the old ones.
            if (oldMeta)
                newMeta->copyFrom(oldMeta);
            newMeta->setAttribute(PresetMetaInfo::kDocumentTitle, Variant(moved->getName()));
            if (subFolder)
                newMeta->setAttribute(PresetMetaInfo::kPresetSubFolder, Variant(*subFolder));
        }
    }
    // The removal is reported with the old preset object and before the creation, so listeners
    // that replace entries see them in that order.
    presetRemoved(oldUrl, preset);
    presetCreated(newUrl, moved.get());
    return true;
}

SortFolderList& PresetManager::subFolderList(IAttributeList& metaInfo) {
    // Asks for the list to be created when the class has none yet, so callers get a reference and
    // need no null check.
    return *subFolderLists.getList(PresetMetaInfo::getClassKey(metaInfo), true);
}

void PresetManager::signalSubFolder(const char* id, IAttributeList& metaInfo, const String& path) {
    // Silences the sub folder signals only; PresetCreated and PresetRemoved are sent regardless.
    if (signalsSuppressed)
        return;
    signals.signal(Message(id, Variant(PresetMetaInfo::getClassKey(metaInfo)), Variant(path)));
}

void PresetManager::addSubFolder(IAttributeList& metaInfo, const String& path) {
    const String normalized = SortFolderList::normalizePath(path);
    subFolderList(metaInfo).addOnce(normalized);
    signalSubFolder("PresetSubFolderAdded", metaInfo, normalized);
}

void PresetManager::removeSubFolder(IAttributeList& metaInfo, const String& path) {
    // The presets go first, while the folder is still listed. Everything below moves straight into
    // the parent without keeping deeper levels: when "A/B" is removed, a preset in "A/B/C" ends up
    // in "A".
    moveFolderContents(metaInfo, path, SortFolderList::getParentPath(path), true);
    subFolderList(metaInfo).removeFolder(path);
    signalSubFolder("PresetSubFolderRemoved", metaInfo, path);
}

bool PresetManager::moveSubFolder(IAttributeList& metaInfo, const String& oldPath, const String& newPath) {
    const String target = SortFolderList::normalizePath(newPath);
    String prefix = oldPath;
    prefix.appendASCII("/");
    // A folder cannot move into itself: "A" to "A/B" is refused, while "A" to "AB" is allowed
    // because the prefix ends in a slash.
    if (target.isIdentical(oldPath) || startsWithText(target, prefix))
        return false;
    const bool suppressed = signalsSuppressed;
    // The move is announced once as a whole, by the removal and the addition below. The former
    // value is put back afterwards so that an outer suppression stays in force.
    signalsSuppressed = true;
    moveFolderContents(metaInfo, oldPath, target, false);
    signalsSuppressed = suppressed;
    subFolderList(metaInfo).moveFolder(oldPath, target);
    signalSubFolder("PresetSubFolderRemoved", metaInfo, oldPath);
    signalSubFolder("PresetSubFolderAdded", metaInfo, target);
    return true;
}

bool PresetManager::renameSubFolder(IAttributeList& metaInfo, const String& path, const String& newName) {
    String newPath = SortFolderList::getParentPath(path);
    // At the top level there is no parent, and a slash would make the path start with an empty
    // name. Renaming "A/B" to "C" gives "A/C", renaming "A" gives "C".
    if (!newPath.isEmpty())
        newPath.appendASCII("/");
    newPath.append(newName);
    return moveSubFolder(metaInfo, path, SortFolderList::normalizePath(newPath));
}

bool PresetManager::hasSubFolder(IAttributeList& metaInfo, const String& path) {
    // The list knows folders that were added, even empty ones; the index knows those in which
    // presets lie. Either is enough.
    if (subFolderList(metaInfo).contains(path))
        return true;
    class Finder : public IDataStoreValueCollector {
    public:
        explicit Finder(const String& path) : path(path) {}
        void addValue(const Variant& value) override { found = found || value.asString().isIdentical(path); }
        const String& path;
        bool found = false;
    } finder(path);
    index.getSubFolders(finder, &metaInfo);
    return finder.found;
}

std::vector<String> PresetManager::getSubFolders(IAttributeList& metaInfo) {
    // Returns the listed folders only. A folder known just to the index is accepted by
    // hasSubFolder but does not appear here.
    SortFolderList& list = subFolderList(metaInfo);
    std::vector<String> paths;
    for (int32 i = 0; i < list.count(); ++i)
        paths.push_back(list.at(i));
    return paths;
}

void PresetManager::moveFolderContents(IAttributeList& metaInfo, const String& oldPath, const String& newPath,
                                       bool intoParent) {
    AutoPtr<ISearchExpression> equal, below, either, condition;
    SearchExpression::createEqual(equal.receive(), "subFolder", Variant(oldPath));
    // The path is made literal before the wildcard is added, so that characters in a folder name
    // are not read as part of the pattern. The query finds presets of this class in the folder
    // itself or anywhere below it.
    String pattern = MatchPattern::literal(oldPath);
    pattern.appendASCII("/%");
    SearchExpression::createMatch(below.receive(), "subFolder", pattern);
    SearchExpression::createOr(either.receive(), equal.get(), below.get());
    SearchExpression::createAnd(condition.receive(), PresetIndex::classCondition(metaInfo).get(), either.get());
    // The matches are collected before the first move, because movePreset changes the index that
    // the query is reading.
    std::vector<AutoPtr<PresetDescriptor>> descriptors;
    if (auto iterator = adopt(index.getStore().query(PresetDescriptor::metaClass, condition.get())))
        while (!iterator->done())
            if (auto* descriptor = dynamic_cast<PresetDescriptor*>(iterator->next()))
                descriptors.push_back(share(descriptor));

    String prefix = oldPath;
    prefix.appendASCII("/");
    std::vector<Url> folders;
    for (const auto& descriptor : descriptors) {
        auto preset = AutoPtr<IPreset>::adopt(openPreset(descriptor->url));
        if (!preset)
            continue;
        const String& sub = descriptor->subFolder;
        // The exact comparison is made again on the descriptor, because the subString call below
        // counts on the sub folder starting with oldPath.
        if (!sub.isIdentical(oldPath) && !startsWithText(sub, prefix))
            continue;
        std::vector<String> names;
        splitPlainNames(sub, names);
        // Remembers every folder between the preset and its location, but not the location itself:
        // a file in "A/B" adds the folders of "A/B" and "A" as candidates for removal.
        Url folder = folderOf(descriptor->url);
        for (size_t i = 0; i < names.size(); ++i) {
            folders.push_back(folder);
            folder.ascend();
        }
        String target = newPath;
        // Deeper levels are kept here: moving "A/B" to "X" turns "A/B/C" into "X" plus "/C", and a
        // preset directly in "A/B" goes to "X".
        if (!intoParent)
            target.append(sub.subString(oldPath.length()));
        movePreset(preset.get(), target);
    }
    // Longer paths come first so that inner folders are gone before their parents are looked at.
    std::sort(folders.begin(), folders.end(),
              [](const Url& a, const Url& b) { return a.getPath().length() > b.getPath().length(); });
    // The same folder can be listed several times; once removed it is no directory any more and is
    // passed over. Folders that still hold files stay, such as those of read-only presets, which
    // were only copied.
    for (const Url& folder : folders)
        if (isFolderWithoutFiles(folder))
            GetFileSystem()->removeFolder(folder, IFileSystem::kRecursive);
}

void PresetManager::refresh(bool full) {
    if (!indexingEnabled)
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        index.update(full);
    }
    // Sent after the lock has been released, since a listener may call back into methods such as
    // hasPresets that take the same non-recursive lock.
    signals.signal(Message("PresetsRefreshed"));
}

bool PresetManager::interpretCommand(const CommandMsg& message) {
    if (message.category != CString("Presets"))
        return Component::interpretCommand(message);
    if (message.name == CString("Re-Index Presets")) {
        // A check-only message just asks whether the command is available, so each command here
        // answers true without acting. Other names in this category go on to the base class.
        if (!message.isCheckOnly())
            refresh(false);
        return true;
    }
    if (message.name == CString("Update Plug-In List")) {
        if (!message.isCheckOnly()) {
            auto plugIns = adopt(new UnknownList);
            SignalSource source("Quorix.PlugIns");
            // The empty list travels with the signal and is read as soon as the call returns, so
            // receivers have to fill it during the call.
            source.signal(Message("RescanPlugIns", Variant(), Variant(static_cast<IUnknown*>(plugIns->asUnknownList()))));
            if (!plugIns->isEmpty()) {
                String text = withApplicationName("Some plug-ins will be updated next time you start $APPNAME.");
                text.appendASCII("\n");
                int32 shown = 0;
                auto entries = AutoPtr<IIterator>::adopt(plugIns->createIterator());
                // At most six names are shown. Entries that are not urls are skipped and do not
                // count towards the six.
                while (entries && !entries->done() && shown < 6) {
                    auto url = queryInterfacePtr<IUrl>(entries->nextObject());
                    if (!url)
                        continue;
                    String name;
                    url->getName(name, false);
                    text.appendASCII("\n").append(name);
                    ++shown;
                }
                GetAlertService()->showAlert(text, IAlertService::kInformation);
            }
        }
        return true;
    }
    if (message.name == CString("Reset Blocklist")) {
        if (!message.isCheckOnly() &&
            GetAlertService()->ask(withApplicationName(
                "Do you want to rescan blocked plug-ins next time you start $APPNAME?")) == IAlertService::kYes) {
            SignalSource source("Quorix.PlugIns");
            source.signal(Message("ResetBlacklist"));
        }
        return true;
    }
    if (message.name == CString("Remove Plug-In Settings")) {
        if (!message.isCheckOnly()) {
            const bool yes = GetAlertService()->ask(withApplicationName(
                                 "Do you want to remove all plug-in settings and perform a full rescan next time you "
                                 "start $APPNAME?")) == IAlertService::kYes;
            Url marker;
            // The marker file records the answer for later. Yes creates it empty, the stream being
            // closed at once; any other answer deletes a marker left from an earlier yes.
            if (GetSystem()->getLocation(marker, ISystem::kAppsLocation)) {
                marker.descend(String::fromASCII("remove-plugin-settings-marker"), IUrl::kFile);
                if (yes) {
                    if (!GetFileSystem()->fileExists(marker))
                        AutoPtr<IStream>::adopt(GetFileSystem()->openStream(marker, FileMode::kCreate, 0));
                } else if (GetFileSystem()->fileExists(marker)) {
                    GetFileSystem()->removeFile(marker, 0);
                }
            }
            if (yes) {
                SignalSource application("Quorix.Application");
                // The restart is requested through a deferred signal, so this command can finish
                // first.
                if (ISubject* subject = application.getSubject())
                    subject->deferSignal(static_cast<IMessage*>(adopt(new Message("RequestRestart")).detach()));
            }
        }
        return true;
    }
    return Component::interpretCommand(message);
}

PresetSearcher PresetManager::createSearcher(const String& terms, const String& category) {
    return PresetSearcher(index.getStore(), terms, category);
}

void PresetManager::presetCreated(const IUrl& url, IPreset* preset) {
    // A preset outside the preset locations is not indexed but is still announced. The preset may
    // be null when a moved file could not be opened again.
    if (indexingEnabled && preset) {
        Url copy(url);
        if (isInPresetLocation(copy, preset->getMetaInfo(), &registry))
            index.updateFile(url, *preset);
    }
    signals.signal(Message("PresetCreated", Variant(static_cast<IUnknown*>(preset))));
    // Only real files are also reported to listeners of the file system.
    if (url.getProtocol() == String::fromASCII("file")) {
        SignalSource fileSystem("Quorix.FileSystem");
        fileSystem.signal(Message("FileCreated", Variant(static_cast<IUnknown*>(const_cast<IUrl*>(&url)))));
    }
}

void PresetManager::presetRemoved(const IUrl& url, IPreset* preset) {
    // The entry goes before the signal, so a listener that asks the index no longer finds the
    // preset.
    if (indexingEnabled)
        index.removeFile(url);
    signals.signal(Message("PresetRemoved", Variant(static_cast<IUnknown*>(preset))));
}

}  // namespace Quorix

//------------------------------------------------------------------------------------------
// Favourites
//------------------------------------------------------------------------------------------

namespace Quorix {

PresetFavoritesList* PresetManager::findFavoritesList(IAttributeList& metaInfo, bool create) {
    return dynamic_cast<PresetFavoritesList*>(favorites.getList(PresetMetaInfo::getClassKey(metaInfo), create));
}

PresetFavoriteItem* PresetManager::findFavorite(IPreset* preset, bool create) {
    IAttributeList* meta = preset ? preset->getMetaInfo() : nullptr;
    Url url;
    // Meta information exists only if the preset does, so this check covers a null preset too.
    if (!meta || !preset->getUrl(url))
        return nullptr;
    PresetFavoritesList* list = findFavoritesList(*meta, create);
    if (!list)
        return nullptr;
    // A file inside a preset location is kept and looked up by its relative url. Both have to use
    // the same form or a favourite would not be found again. The copy is taken over only on
    // success, so any other url stays as it is.
    if (url.getProtocol() == String::fromASCII("file")) {
        Url relative(url);
        if (isInPresetLocation(relative, meta, &registry))
            url = relative;
    }
    return list->findItem(url, create);
}

void PresetManager::signalFavoritesChanged(IAttributeList& metaInfo, const String& path) {
    // Without a subject nobody listens and no message is built. The path is empty unless a folder
    // was added.
    if (ISubject* subject = signals.getSubject()) {
        auto message = adopt(new Message("PresetFavoritesChanged", Variant(PresetMetaInfo::getClassKey(metaInfo)),
                                         Variant(path)));
        subject->deferSignal(static_cast<IMessage*>(message.detach()));
    }
}

bool PresetManager::isFavorite(IPreset* preset) {
    return findFavorite(preset, false) != nullptr;
}

String PresetManager::getFavoriteFolder(IPreset* preset) {
    PresetFavoriteItem* item = findFavorite(preset, false);
    return item ? item->sortPath : String();
}

void PresetManager::setFavorite(IPreset* preset, bool state, const String& folder) {
    if (state) {
        // A preset that is already a favourite is not added twice; it just moves to the given
        // folder.
        if (PresetFavoriteItem* item = findFavorite(preset, true))
            item->sortPath = folder;
    } else if (PresetFavoriteItem* item = findFavorite(preset, false)) {
        // An item was found, which proves that the meta information and the list exist, so neither
        // is checked again. The item must not be used after this call.
        findFavoritesList(*preset->getMetaInfo(), false)->removeItem(item);
    }
    if (IAttributeList* meta = preset ? preset->getMetaInfo() : nullptr)
        signalFavoritesChanged(*meta, String());
}

std::optional<std::vector<AutoPtr<IPreset>>> PresetManager::getFavoritePresets(IAttributeList& metaInfo) {
    PresetFavoritesList* list = findFavoritesList(metaInfo, false);
    if (!list)
        return std::nullopt;
    std::vector<AutoPtr<IPreset>> presets;
    // A favourite whose preset cannot be found or opened is left out of the result but stays in
    // the list.
    for (const auto& item : list->items)
        if (auto preset = index.findFirstAt(metaInfo, item->url, [this](const IUrl& url) { return openPreset(url); }))
            presets.push_back(std::move(preset));
    return presets;
}

void PresetManager::addFavoriteFolder(IAttributeList& metaInfo, const String& path) {
    const String normalized = SortFolderList::normalizePath(path);
    findFavoritesList(metaInfo, true)->addOnce(normalized);
    signalFavoritesChanged(metaInfo, normalized);
}

void PresetManager::removeFavoriteFolder(IAttributeList& metaInfo, const String& path) {
    PresetFavoritesList* list = findFavoritesList(metaInfo, false);
    if (!list)
        return;
    String prefix = path;
    prefix.appendASCII("/");
    const String parent = SortFolderList::getParentPath(path);
    // Favourites from the folder and all levels below land directly in the parent: removing "A/B"
    // puts items of "A/B" and "A/B/C" into "A", while those of "A/BC" stay.
    for (const auto& item : list->items)
        if (item->sortPath.isIdentical(path) || startsWithText(item->sortPath, prefix))
            item->sortPath = parent;
    list->removeFolder(path);
    signalFavoritesChanged(metaInfo, String());
}

bool PresetManager::moveFavoriteFolder(IAttributeList& metaInfo, const String& oldPath, const String& newPath) {
    PresetFavoritesList* list = findFavoritesList(metaInfo, false);
    if (!list)
        return false;
    const String target = SortFolderList::normalizePath(newPath);
    // The folders are moved first, and the items follow only if that worked, so both keep the same
    // paths.
    if (list->moveFolder(oldPath, target) != SortFolderList::MoveResult::kMoved)
        return false;
    String prefix = oldPath;
    prefix.appendASCII("/");
    for (const auto& item : list->items)
        if (item->sortPath.isIdentical(oldPath) || startsWithText(item->sortPath, prefix)) {
            // The part below the old folder is kept: with "A/B" moved to "D", an item in "A/B/C"
            // goes to "D/C".
            String moved = target;
            moved.append(item->sortPath.subString(oldPath.length()));
            item->sortPath = moved;
        }
    signalFavoritesChanged(metaInfo, String());
    return true;
}

bool PresetManager::renameFavoriteFolder(IAttributeList& metaInfo, const String& path, const String& newName) {
    String newPath = SortFolderList::getParentPath(path);
    if (!newPath.isEmpty())
        newPath.appendASCII("/");
    newPath.append(newName);
    return moveFavoriteFolder(metaInfo, path, SortFolderList::normalizePath(newPath));
}

std::optional<std::vector<String>> PresetManager::getFavoriteFolders(IAttributeList& metaInfo) {
    PresetFavoritesList* list = findFavoritesList(metaInfo, false);
    // No value means that the class has no favourites list at all; an empty vector means a list
    // without folders.
    if (!list)
        return std::nullopt;
    std::vector<String> folders;
    for (int32 i = 0; i < list->count(); ++i)
        folders.push_back(list->at(i));
    return folders;
}

bool PresetManager::hasFavoriteFolder(IAttributeList& metaInfo, const String& path) {
    PresetFavoritesList* list = findFavoritesList(metaInfo, false);
    if (!list)
        return false;
    // The empty path stands for the top level, which exists as soon as there is a folder or a
    // favourite.
    if (path.isEmpty())
        return list->count() > 0 || !list->items.empty();
    if (list->contains(path))
        return true;
    // An item may name a folder that was not added to the list, because setFavorite stores its
    // folder without adding it.
    for (const auto& item : list->items)
        if (item->sortPath.isIdentical(path))
            return true;
    return false;
}

bool PresetManager::loadFavorites() {
    XmlSettings settings(String::fromASCII("PresetManager"));
    settings.setFlag(Settings::kCheckVersion, false);
    const Url& file = settings.getLocation();
    if (file.isEmpty() || !GetFileSystem()->fileExists(file))
        return true;  // no favourites yet
    // The settings' own classes and those of the favourites.
    static const AllowedClasses allowed = [] {
        // Only classes admitted here may be created from the file, so a new class stored within
        // the favourites has to be added as well.
        AllowedClasses classes(&Settings::Section::metaClass);
        classes.addBaseClass(&Url::metaClass);
        classes.addBaseClass(&PresetFavoritesList::metaClass);
        classes.addBaseClass(&PresetFavoriteItem::metaClass);
        classes.addBaseClass(&Boxed::String::metaClass);
        return classes;
    }();
    Error error;
    if (!XmlArchive::loadObjectFromFile(file, "Settings", settings, allowed, &error,
                                        "The preset favourites cannot be opened")) {
        // Kept beside, so that the next save does not take the user's favourites away.
        Url aside(file);
        String name;
        file.getName(name, true);
        name.appendASCII(".bak");
        aside.setName(name, IUrl::kFile);
        // An older .bak file is removed first to clear the destination, so only the latest
        // unreadable file is kept.
        GetFileSystem()->removeFile(aside, 0);
        GetFileSystem()->moveFile(aside, file, 0, nullptr);
        DebugReportWarning(nullptr, "The preset favourites could not be read; the file was kept as a .bak file.");
        // The constructor does not look at the result and goes on with empty lists.
        return false;
    }
    if (Attributes* attributes = settings.getAttributes(String::fromASCII("favorites")))
        favorites.loadLists(*attributes);
    return true;
}

bool PresetManager::saveFavorites() {
    XmlSettings settings(String::fromASCII("PresetManager"));
    Attributes* attributes = settings.getAttributes(String::fromASCII("favorites"));
    if (!attributes)
        return false;
    // The lists are shared with the settings, not handed over, because favorites goes on owning
    // them.
    for (const auto& list : favorites.getLists())
        attributes->queueObject(CString(), list.get(), Attributes::kShare);
    return settings.flush();
}

}  // namespace Quorix
