/*
 * Keeps presets in memory, grouped by category, and persists them through one XML settings store.
 * Each category is a section of that store holding a PresetCategory object, which in turn holds
 * its presets. The handler opens the store on first use, and a recursive lock guards the look-up
 * and change of categories. Its presets are also reachable as urls of the "preset" protocol, with
 * the category as host and the preset name as path; small file system and iterator classes answer
 * for these. Changes stay in memory until flush(), which the handler also calls when it is
 * destroyed.
 */
#include "quorix/presets/memorypreset.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/boxed.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/storage.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/storage/xmlarchive.h"

#include <algorithm>

namespace Quorix {

namespace {

const String& unknownCategory() {
    static const String text = String::fromASCII("(Unknown Category)");
    return text;
}

}  // namespace

//------------------------------------------------------------------------------------------
// MemoryPreset
//------------------------------------------------------------------------------------------

DEFINE_CLASS(MemoryPreset, Preset)

const FileType& MemoryPreset::getMemoryPresetFileType() {
    static const FileType type("Memory Preset", "mempreset", "application/x.quorix-memorypreset");
    return type;
}

MemoryPreset::MemoryPreset(const IAttributeList* given) {
    // The casts need a mutable pointer. A PackageInfo is shared, so later changes to it show in
    // this preset, while plain Attributes are copied into a new one. In every other case an empty
    // PackageInfo is made, so metaInfo is set after this constructor.
    auto* list = const_cast<IAttributeList*>(given);
    if (auto* own = nativeCast<PackageInfo>(list))
        metaInfo = share(own);
    else if (auto* attributes = nativeCast<Attributes>(list))
        metaInfo = adopt(new PackageInfo(*attributes));
    else
        metaInfo = adopt(new PackageInfo);
    name = PresetMetaInfo::getText(*metaInfo, PresetMetaInfo::kDocumentTitle);
}

MemoryPreset::MemoryPreset(const MemoryPreset& other) : Preset(other), metaInfo(other.metaInfo), state(other.state) {}

bool MemoryPreset::getUrl(IUrl& out) {
    if (!metaInfo)
        return false;
    Url url;
    // The handler supplies the category's folder url, and the name then becomes its path. A preset
    // "Pad" in category "Synth" gets host "Synth" and path "Pad", which openPreset() can resolve.
    MemoryPresetHandler::instance().getWriteLocation(url, metaInfo.get());
    url.setPath(name, IUrl::kFile);
    out.assign(url);
    return true;
}

bool MemoryPreset::store(IUnknown* target) {
    // A new container is made for each call instead of refilling the old one, so a copy of this
    // preset that shares the earlier state keeps it unchanged.
    state = adopt(new Attributes);
    Object* object = nativeObjectCast(target);
    return object && object->save(Storage(state.get()));
}

bool MemoryPreset::restore(IUnknown* target) {
    Object* object = nativeObjectCast(target);
    // Fails for a preset that has not stored or loaded any state yet, besides targets that are no
    // native objects.
    return object && state && object->load(Storage(state.get()));
}

bool MemoryPreset::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    // The meta info is written into plain Attributes, one of the classes getStore() allows when
    // the file is read back.
    auto meta = adopt(new Attributes);
    metaInfo->save(Storage(meta.get()));
    attributes->setObject("metaInfo", meta.get(), Attributes::kShare);
    // A preset without state is saved without "data"; the name is not written separately, since
    // load() takes it from the meta info.
    if (state)
        attributes->setObject("data", state.get(), Attributes::kShare);
    return true;
}

bool MemoryPreset::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    if (auto* meta = nativeCast<Attributes>(attributes->getObject("metaInfo")))
        metaInfo->load(Storage(meta));
    auto* stored = nativeCast<Attributes>(attributes->getObject("data"));
    state = share(stored);
    // Has to follow the loading of the meta info, from which the title comes.
    name = PresetMetaInfo::getText(*metaInfo, PresetMetaInfo::kDocumentTitle);
    return true;
}

//------------------------------------------------------------------------------------------
// PresetCategory
//------------------------------------------------------------------------------------------

DEFINE_CLASS(PresetCategory, Object)

PresetCategory::PresetCategory(const PresetCategory& other) : Object(other), name(other.name), presets(other.presets) {}

bool PresetCategory::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    attributes->setString("name", name);
    // Presets are queued under one key, and load() reads them back from the same queue. The
    // attributes share the preset objects and do not copy them.
    for (const auto& preset : presets)
        attributes->queueObject("presets", preset.get(), Attributes::kShare);
    return true;
}

bool PresetCategory::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    name = attributes->getString("name");
    // The iterator is asked for memory presets only, and the cast guards each item again. The
    // category takes its own reference to every preset and adds it to those it already has.
    if (auto iterator = adopt(attributes->newQueueIterator("presets", &MemoryPreset::metaClass)))
        while (!iterator->done())
            if (auto* preset = dynamic_cast<MemoryPreset*>(iterator->next()))
                presets.push_back(share(preset));
    return true;
}

//------------------------------------------------------------------------------------------
// MemoryPresetHandler
//------------------------------------------------------------------------------------------

MemoryPresetHandler::MemoryPresetHandler() = default;

MemoryPresetHandler::~MemoryPresetHandler() {
    // flush() would open the store if it was never used; the test avoids reading the file only to
    // close it again.
    if (store)
        flush();
}

//------------------------------------------------------------------------------------------
// The "preset" protocol
//------------------------------------------------------------------------------------------

namespace {

const String& presetProtocol() {
    static const String* protocol = new String(String::fromASCII("preset"));  // kept until exit
    return *protocol;
}

// The category's preset named by the path; a listed name (with ".mempreset") finds it too.
AutoPtr<MemoryPreset> findMemoryPreset(PresetCategory& category, const String& path) {
    // The exact name goes first, so a preset whose own name ends in ".mempreset" is found before
    // the ending is cut off.
    for (const auto& preset : category.presets)
        if (preset->getName().isIdentical(path))
            return preset;
    String suffix = String::fromASCII(".");
    suffix.append(MemoryPreset::getMemoryPresetFileType().extension);
    // The path must be longer than the suffix, so that something remains as a name.
    // "Pad.mempreset" leads to a second search for "Pad".
    if (path.length() > suffix.length() && path.endsWith(suffix)) {
        const String name = path.subString(0, path.length() - suffix.length());
        for (const auto& preset : category.presets)
            if (preset->getName().isIdentical(name))
                return preset;
    }
    return nullptr;
}

// The urls of the category's presets, taken when the listing began.
class MemoryPresetIterator : public Unknown, public IFileIterator {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IFileIterator)
        return Unknown::queryInterface(iid, object);
    }
    bool next(IUrl& url) override {
        if (position >= urls.size())
            return false;
        url.assign(urls[position++]);
        return true;
    }
    // Copies of the urls, not references to presets, so removing a preset during a listing does
    // not disturb the iteration.
    std::vector<Url> urls;
    size_t position = 0;
};

// The locations of one category: its presets are listed and removed; nothing else is offered.
class PresetCategoryFileSystem : public Unknown, public IFileSystem {
public:
    PresetCategoryFileSystem(MemoryPresetHandler& handler, const String& category)
        : handler(share(&handler)), category(category) {}

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IFileSystem)
        return Unknown::queryInterface(iid, object);
    }

    bool fileExists(const IUrl& url) override {
        if (!isOwn(url))
            return false;
        // An empty path means the category itself. It is reported as existing without a look into
        // the store.
        if (url.getPath().isEmpty())
            return true;
        // The lock is held from the look-up to the end of the search, since the category pointer
        // is borrowed from the store. findCategory() locks again on the same thread, which the
        // recursive mutex permits.
        std::lock_guard<std::recursive_mutex> guard(handler->getLock());
        PresetCategory* found = handler->findCategory(category, false);
        return found && findMemoryPreset(*found, url.getPath());
    }
    bool isCaseSensitive() override { return true; }
    void setCaseSensitive(bool) override {}
    bool removeFile(const IUrl& url, int32) override {
        if (!isOwn(url) || url.getPath().isEmpty())
            return false;
        std::lock_guard<std::recursive_mutex> guard(handler->getLock());
        PresetCategory* found = handler->findCategory(category, false);
        // The smart pointer keeps the preset alive while its entry is erased from the vector.
        AutoPtr<MemoryPreset> preset = found ? findMemoryPreset(*found, url.getPath()) : nullptr;
        if (!preset)
            return false;
        auto& presets = found->presets;
        // The preset came from this same vector under the same lock, so std::find() meets it and
        // erase() never receives the end iterator. The file on disk still holds the preset until
        // the next flush().
        presets.erase(std::find(presets.begin(), presets.end(), preset));
        return true;
    }
    bool removeFolder(const IUrl&, int32) override { return false; }
    bool renameFile(const IUrl&, const String&, int32) override { return false; }
    bool moveFile(const IUrl&, const IUrl&, int32, IUnknown*) override { return false; }
    bool copyFile(const IUrl&, const IUrl&, int32, IUnknown*) override { return false; }
    IStream* openStream(const IUrl&, int32, int32) override { return nullptr; }
    bool createFolder(const IUrl&) override { return false; }
    bool replaceFile(const IUrl&, const IUrl&, int32) override { return false; }
    IFileIterator* newIterator(const IUrl& folder, int32 mode) override {
        // Only the category's root can be listed, and only if files are asked for, because there
        // are no sub-folders.
        if (!isOwn(folder) || !folder.getPath().isEmpty() || (mode & kFiles) == 0)
            return nullptr;
        auto iterator = adopt(new MemoryPresetIterator);
        std::lock_guard<std::recursive_mutex> guard(handler->getLock());
        // If the category is not in the store, the caller gets an iterator without urls, not null.
        if (PresetCategory* found = handler->findCategory(category, false))
            for (const auto& preset : found->presets) {
                Url url(presetProtocol(), category, preset->getName(), IUrl::kFile);
                // With the file type set, listed names can carry the extension that
                // findMemoryPreset() accepts as well.
                url.setFileType(MemoryPreset::getMemoryPresetFileType(), false);
                iterator->urls.push_back(url);
            }
        return iterator.detach();
    }
    // Memory presets have no file information, volume or file errors of their own.
    bool getFileInfo(FileInfo&, const IUrl&) override { return false; }
    bool getVolumeInfo(VolumeInfo&, const IUrl&) override { return false; }
    IFileIterator* newVolumeIterator() override { return nullptr; }
    bool isLocalFile(const IUrl&) override { return false; }
    bool isWriteProtected(const IUrl&) override { return false; }
    int32 getLastError() override { return kNoError; }
    String& getErrorText(String& text, int32 code) override { return GetFileSystem()->getErrorText(text, code); }

private:
    // A counted reference, so that the handler outlives each file system object handed out.
    AutoPtr<MemoryPresetHandler> handler;
    String category;

    bool isOwn(const IUrl& url) const {
        // Both protocol and host must match exactly; a url of another category is refused even if
        // it names an existing preset.
        return url.getProtocol().isIdentical(presetProtocol()) && url.getHostName().isIdentical(category);
    }
};

// Answers the file system of an existing category.
class PresetProtocolHandler : public Unknown, public IProtocolHandler {
public:
    explicit PresetProtocolHandler(MemoryPresetHandler& handler) : handler(share(&handler)) {}
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IProtocolHandler)
        return Unknown::queryInterface(iid, object);
    }
    const String& getProtocol() override { return presetProtocol(); }
    IFileSystem* getFileSystem(const String& hostName) override {
        // Looks without creating, so that resolving a url with an unknown host does not leave an
        // empty category in the store.
        if (!handler->findCategory(hostName, false))
            return nullptr;
        // The caller receives the creating reference and has to release it.
        return new PresetCategoryFileSystem(*handler, hostName);
    }

private:
    AutoPtr<MemoryPresetHandler> handler;
};

// Registers the protocol with the file system while it lives (kept by the class registry).
class PresetProtocolRegistration : public Object {
public:
    // Registration lasts as long as this object. It owns the protocol handler, which holds a
    // reference to the preset handler in turn.
    explicit PresetProtocolRegistration(MemoryPresetHandler& presets) : handler(adopt(new PresetProtocolHandler(presets))) {
        if (auto registry = queryInterfacePtr<IProtocolRegistry>(GetFileSystem()))
            registry->registerProtocol(handler.get());
    }
    // The destructor body runs before the members are destroyed, so the handler is still valid
    // while it is being unregistered.
    ~PresetProtocolRegistration() override {
        if (auto registry = queryInterfacePtr<IProtocolRegistry>(GetFileSystem()))
            registry->unregisterProtocol(handler.get());
    }

private:
    AutoPtr<PresetProtocolHandler> handler;
};

}  // namespace

namespace {
// Passed to presetInstance() together with the pointer below; it is separate from the handler's
// own lock, which guards the store.
std::mutex theMemoryPresetHandlerLock;
MemoryPresetHandler* theMemoryPresetHandler = nullptr;
}  // namespace

MemoryPresetHandler& MemoryPresetHandler::instance() {
    return presetInstance(theMemoryPresetHandler, theMemoryPresetHandlerLock, [] {
        auto* made = new MemoryPresetHandler;
        // The class registry takes over the registration object, so the protocol stays registered
        // until the registry lets go of it. The url access therefore comes with the first call of
        // instance().
        ClassRegistry::instance().keepObject(made->registerProtocol().detach(), true);
        return made;
    });
}

AutoPtr<Object> MemoryPresetHandler::registerProtocol() {
    return adopt(new PresetProtocolRegistration(*this));
}

// Opens the store on first use and reads its file if there is one. It does not lock by itself:
// findCategory() and flush() take the lock before calling it.
XmlSettings& MemoryPresetHandler::getStore() {
    if (!store) {
        store = std::make_unique<XmlSettings>(String::fromASCII("Presets"));
        const Url& file = store->getLocation();
        if (!file.isEmpty() && GetFileSystem()->fileExists(file)) {
            // The settings' own classes and those of the memory presets.
            static const AllowedClasses allowed = [] {
                // Only objects of these classes are accepted from the file. A class newly written
                // into presets or sections must be added here, or its objects cannot be read back.
                AllowedClasses classes(&Settings::Section::metaClass);
                classes.addBaseClass(&Url::metaClass);
                classes.addBaseClass(&PresetCategory::metaClass);
                classes.addBaseClass(&MemoryPreset::metaClass);
                classes.addBaseClass(&Attributes::metaClass);
                return classes;
            }();
            if (!XmlArchive::loadObjectFromFile(file, "Settings", *store, allowed, nullptr,
                                                "The memory presets cannot be opened")) {
                // Kept beside, so that writing the store does not take the presets away.
                Url aside(file);
                String name;
                file.getName(name, true);
                name.appendASCII(".bak");
                aside.setName(name, IUrl::kFile);
                // An earlier backup is removed first, so that its name is free for the file set
                // aside now. Only the latest unreadable file is kept.
                GetFileSystem()->removeFile(aside, 0);
                GetFileSystem()->moveFile(aside, file, 0, nullptr);
                DebugReportWarning(nullptr, "The memory presets could not be read; the file was kept as a .bak file.");
            }
        }
    }
    return *store;
}

PresetCategory* MemoryPresetHandler::findCategory(const String& categoryName, bool create) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    XmlSettings& settings = getStore();
    // The category name is the section's key, and the PresetCategory sits in that section under
    // "category". With create set, whichever of the two is missing is made.
    Settings::Section* section = settings.getSection(categoryName, create);
    if (!section)
        return nullptr;
    Attributes* attributes = section->getAttributes();
    // The returned pointer is borrowed from the section. Code that goes on to use the presets
    // should hold the lock itself, as openPreset() and createPreset() do.
    if (auto* category = nativeCast<PresetCategory>(attributes->getObject("category")))
        return category;
    if (!create)
        return nullptr;
    auto made = adopt(new PresetCategory(categoryName));
    // The attributes take their own reference here, so the object remains valid when made releases
    // its reference on return.
    attributes->setObject("category", made.get(), Attributes::kShare);
    return made.get();
}

bool MemoryPresetHandler::flush() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return getStore().flush();
}

bool MemoryPresetHandler::canHandle(IUnknown* target) {
    // store() and restore() work through the native Object's save and load, so a target without
    // one cannot be handled.
    return nativeObjectCast(target) != nullptr;
}

bool MemoryPresetHandler::getWriteLocation(IUrl& out, const IAttributeList* metaInfo) {
    String category;
    if (metaInfo)
        category = PresetMetaInfo::getText(const_cast<IAttributeList&>(*metaInfo), PresetMetaInfo::kClassCategory);
    // Missing meta info and an empty category both lead to the common fallback, so there is a host
    // name for the url in every case.
    if (category.isEmpty())
        category = unknownCategory();
    out.assign(Url(String::fromASCII("preset"), category, String(), IUrl::kFolder));
    return true;
}

bool MemoryPresetHandler::getReadLocation(IUrl& out, const IAttributeList* metaInfo, int32 index) {
    // There is a single place to read from, the one written to, so index 1 and above report that
    // no further location follows.
    return index == 0 && getWriteLocation(out, metaInfo);
}

IPreset* MemoryPresetHandler::openPreset(const IUrl& url, IPresetInfo*) {
    if (!url.getProtocol().isIdentical(String::fromASCII("preset")))
        return nullptr;
    // Covers both the look-up and the search, so the category cannot change in between through
    // other calls that take this lock.
    std::lock_guard<std::recursive_mutex> guard(lock);
    PresetCategory* category = findCategory(url.getHostName(), false);
    if (!category)
        return nullptr;
    // detach() passes a counted reference to the caller, or null if no preset has this name.
    return findMemoryPreset(*category, url.getPath()).detach();
}

IPreset* MemoryPresetHandler::createPreset(const IUrl& url, const IAttributeList* metaInfo) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // The url supplies only the category, which is created if needed. The preset's name comes from
    // the title in the meta info, read by the constructor.
    PresetCategory* category = findCategory(url.getHostName(), true);
    if (!category)
        return nullptr;
    auto preset = adopt(new MemoryPreset(metaInfo));
    // The category keeps one reference and the caller receives another. The preset has no state
    // until its store() is called, and it reaches the file with the next flush().
    category->presets.push_back(preset);
    return preset.detach();
}

}  // namespace Quorix
