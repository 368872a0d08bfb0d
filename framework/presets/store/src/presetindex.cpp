/*
 * Keeps a searchable index of preset files in the data store, so that presets can be listed and
 * found without opening each file. update compares the folders the handlers report with the stored
 * locations, and scanFolder walks them, opening only files that are new, changed or forced, and
 * queues descriptors for writing. The query methods build search expressions, read descriptors
 * back and open the presets through the registry's handlers. Writes are queued in the store and
 * have to be flushed before a query can see them. PresetSearcher runs text searches over the same
 * descriptors.
 */
#include "quorix/presets/store/presetindex.h"

#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/searchpattern.h"
#include "quorix/system/datetime.h"

#include <ctime>
#include <sys/stat.h>

namespace Quorix {

//------------------------------------------------------------------------------------------
// Stored classes
//------------------------------------------------------------------------------------------

DEFINE_CLASS(PresetLocation, DataItem)
DEFINE_CLASS(PresetDescriptor, DataItem)

namespace {

// Lists only what the subclass adds to DataItem; the state field is absent because it is not
// stored.
constexpr PropertyDefinition kPresetLocationMembers[] = {{"subFolder", kDataStoreText, nullptr, nullptr},
                                                         {nullptr, 0, nullptr, nullptr}};

constexpr PropertyDefinition kPresetDescriptorMembers[] = {
    {"category", kDataStoreText, nullptr, nullptr},  {"classID", kDataStoreText, nullptr, nullptr},
    {"vendor", kDataStoreText, nullptr, nullptr},    {"creator", kDataStoreText, nullptr, nullptr},
    {"generator", kDataStoreText, nullptr, nullptr}, {"subFolder", kDataStoreText, nullptr, nullptr},
    {"data", kDataStoreData, nullptr, nullptr},      {nullptr, 0, nullptr, nullptr}};

[[maybe_unused]] const bool presetIndexMemberTables = [] {
    PresetLocation::metaClass.properties = kPresetLocationMembers;
    PresetDescriptor::metaClass.properties = kPresetDescriptorMembers;
    return true;
}();

AutoPtr<ISearchExpression> equalText(const char* property, const String& value) {
    AutoPtr<ISearchExpression> made;
    SearchExpression::createEqual(made.receive(), property, Variant(value));
    return made;
}

AutoPtr<ISearchExpression> matchText(const char* property, const String& pattern) {
    AutoPtr<ISearchExpression> made;
    SearchExpression::createMatch(made.receive(), property, pattern);
    return made;
}

// Callers pass get() of temporaries that die at the end of the statement, so this relies on
// createAnd keeping references of its own to both sides. The same holds for either.
AutoPtr<ISearchExpression> both(ISearchExpression* left, ISearchExpression* right) {
    AutoPtr<ISearchExpression> made;
    SearchExpression::createAnd(made.receive(), left, right);
    return made;
}

AutoPtr<ISearchExpression> either(ISearchExpression* left, ISearchExpression* right) {
    AutoPtr<ISearchExpression> made;
    SearchExpression::createOr(made.receive(), left, right);
    return made;
}

// Gives the url in the form DataItem::save stores, which is what makes equality and prefix
// searches on "url" work.
String urlText(const IUrl& url) {
    String text;
    url.getUrl(text, true);
    return text;
}

// Whether the text is a class id in its text form.
bool isClassID(const String& text) {
    // Scans at most the first 127 characters, converted to ASCII; empty text is refused before any
    // scan.
    UID parsed;
    return !text.isEmpty() && parsed.scan(MutableCString(text.subString(0, 127), Encoding::kASCII).text());
}

// A stream of its own with the bytes of the other.
AutoPtr<MemoryStream> copyOf(IMemoryStream& other) {
    // The result is never null: with no bytes to copy, or when memory cannot be had, it is an
    // empty stream. The final seek lets a reader start at the first byte instead of after the last
    // one written.
    auto copy = adopt(new MemoryStream);
    if (other.getMemoryAddress() && other.getSize() > 0 && copy->allocate(uint32(other.getSize())))
        copy->write(other.getMemoryAddress(), other.getSize());
    copy->seek(0, 0);
    return copy;
}

// A value that is not text, such as one that was never set, becomes an empty string.
String textOf(const Variant& value) {
    return value.isString() ? value.asString() : String();
}

}  // namespace

void PresetLocation::save(DataRecord& record) {
    DataItem::save(record);
    record.setValue("subFolder", subFolder);
}

void PresetLocation::load(const DataRecord& record) {
    DataItem::load(record);
    subFolder = textOf(record.getValue("subFolder"));
    // The flags describe a location during a single update run, so a freshly loaded one starts
    // with none.
    state = 0;
}

PresetDescriptor::PresetDescriptor(const PresetDescriptor& other)
    : DataItem(other),
      category(other.category),
      classID(other.classID),
      vendor(other.vendor),
      creator(other.creator),
      generator(other.generator),
      subFolder(other.subFolder) {
    // The bytes are copied into a stream of their own, so writing to or reading from one
    // descriptor does not move or alter the other's data.
    if (other.data)
        data = copyOf(*other.data);
}

tresult PresetDescriptor::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPresetInfo)
    return DataItem::queryInterface(iid, object);
}

// Makes an empty stream on first use, so callers always have one to write to. The descriptor keeps
// ownership.
IStream* PresetDescriptor::getData() {
    if (!data)
        data = adopt(new MemoryStream);
    return data.get();
}

void PresetDescriptor::save(DataRecord& record) {
    DataItem::save(record);
    record.setValue("category", category);
    record.setValue("classID", classID);
    record.setValue("vendor", vendor);
    record.setValue("creator", creator);
    record.setValue("generator", generator);
    record.setValue("subFolder", subFolder);
    // The inner cast selects which IUnknown base of the stream is stored. Without data an empty
    // Variant is written, which load reads back as no stream.
    record.setValue("data", data ? Variant(static_cast<IUnknown*>(static_cast<IMemoryStream*>(data.get()))) : Variant());
}

void PresetDescriptor::load(const DataRecord& record) {
    DataItem::load(record);
    category = textOf(record.getValue("category"));
    classID = textOf(record.getValue("classID"));
    vendor = textOf(record.getValue("vendor"));
    creator = textOf(record.getValue("creator"));
    generator = textOf(record.getValue("generator"));
    subFolder = textOf(record.getValue("subFolder"));
    // Cleared first so that a reloaded descriptor does not keep bytes from its earlier state when
    // the record holds none.
    data = nullptr;
    const Variant& stored = record.getValue("data");
    if (auto stream = queryInterfacePtr<IMemoryStream>(stored.isObject() ? stored.objectValue() : nullptr))
        data = copyOf(*stream);
}

// Overwrites the descriptive texts only; url, modified and data are left to fill and to the preset
// itself.
void PresetDescriptor::fillFrom(IAttributeList& metaInfo) {
    title = PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kDocumentTitle);
    category = PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kClassCategory);
    classID = PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kClassID);
    vendor = PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kClassVendor);
    creator = PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kDocumentCreator);
    generator = PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kDocumentGenerator);
    subFolder = PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kPresetSubFolder);
}

// Turns the file's modification time into a number that is compared for equality with the stored
// modified value. It returns 0 if the url has no POSIX path, the file cannot be read by stat, or
// the time cannot be converted.
int64 PresetDescriptor::getFileTimeKey(const IUrl& url) {
    char path[4096];
    struct stat status;
    if (!url.toPosixPath(path, sizeof path) || ::stat(path, &status) != 0)
        return 0;
    std::tm local{};
    const std::time_t seconds = status.st_mtime;
    if (!::localtime_r(&seconds, &local))
        return 0;
    // The tm fields count years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become
    // 2024 and 1. The result is built from local time in whole seconds.
    return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec)
        .toSeconds();
}

//------------------------------------------------------------------------------------------
// PresetIndex
//------------------------------------------------------------------------------------------

PresetIndex::PresetIndex(DataStore& store, IPresetFileRegistry& registry) : store(store), registry(registry) {}

// The store registers only its own basic classes when it opens the engine, so the preset classes
// and their indexes are added here. The lock is held throughout because the engine is used
// directly.
void PresetIndex::registerClasses(DataStore& store) {
    std::lock_guard<std::recursive_mutex> guard(store.getLock());
    IDataStoreEngine* engine = store.getEngine();
    if (!engine)
        return;
    engine->registerClass(PresetDescriptor::metaClass, 3);
    engine->addIndex(PresetDescriptor::metaClass, "category", 1);
    engine->addIndex(PresetDescriptor::metaClass, "classID", 1);
    engine->registerClass(PresetLocation::metaClass, 3);
}

// Selects the presets of one class. With id A and alternative B the condition is classID = A or
// classID = B; without an alternative it is just A. A class that has no id is selected by its
// category.
AutoPtr<ISearchExpression> PresetIndex::classCondition(IAttributeList& metaInfo) {
    const String classID = PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kClassID);
    if (classID.isEmpty())
        return equalText("category", PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kClassCategory));
    auto condition = equalText("classID", classID);
    const String alternative = PresetMetaInfo::getText(metaInfo, PresetMetaInfo::kClassAltClassID);
    if (!alternative.isEmpty())
        condition = either(condition.get(), equalText("classID", alternative).get());
    return condition;
}

// Returns the first stored descriptor with exactly this url text, or null. A descriptor still
// waiting in the store's queue is not found.
AutoPtr<PresetDescriptor> PresetIndex::findByUrl(const IUrl& url) {
    auto iterator = adopt(store.query(PresetDescriptor::metaClass, equalText("url", urlText(url)).get()));
    if (!iterator)
        return nullptr;
    return share(dynamic_cast<PresetDescriptor*>(iterator->next()));
}

AutoPtr<Iterator> PresetIndex::findUnder(const IUrl& folder) {
    // Only the appended % is meant as a wildcard; literal treats the folder's own text as plain
    // characters, so a % in a folder name does not widen the search.
    String pattern = MatchPattern::literal(urlText(folder));
    pattern.appendASCII("%");
    return adopt(store.query(PresetDescriptor::metaClass, matchText("url", pattern).get()));
}

// The collector is called while the store's lock is held, so it should be quick and must not wait
// for another thread that needs the store. Without metaInfo the sub-folders of all classes are
// collected.
void PresetIndex::getSubFolders(IDataStoreValueCollector& collector, IAttributeList* metaInfo) {
    AutoPtr<ISearchExpression> condition = metaInfo ? classCondition(*metaInfo) : nullptr;
    std::lock_guard<std::recursive_mutex> guard(store.getLock());
    if (IDataStoreEngine* engine = store.getEngine())
        engine->collectValues(collector, PresetDescriptor::metaClass, "subFolder", condition.get());
}

// The title always has to match. Class and sub-folder are compared only when metaInfo is given,
// and the file extension only when type is given.
bool PresetIndex::hasPreset(IAttributeList* metaInfo, const String& title, const FileType* type) {
    auto condition = equalText("title", title);
    if (metaInfo) {
        condition = both(condition.get(), classCondition(*metaInfo).get());
        condition = both(condition.get(),
                         equalText("subFolder", PresetMetaInfo::getText(*metaInfo, PresetMetaInfo::kPresetSubFolder)).get());
    }
    auto iterator = adopt(store.query(PresetDescriptor::metaClass, condition.get()));
    if (!iterator)
        return false;
    while (!iterator->done()) {
        auto* descriptor = dynamic_cast<PresetDescriptor*>(iterator->next());
        if (!descriptor)
            continue;
        // With no type to compare, the first descriptor settles the answer.
        if (!type)
            return true;
        String extension;
        if (descriptor->url.getExtension(extension) &&
            extension.compare(type->extension, StringFlags::kIgnoreCase) == 0)
            return true;
    }
    return false;
}

// Lists the presets of a class, or of all classes without metaInfo, with those from the user's
// folder first. Each one is opened through its handler, and entries that no handler takes or that
// fail to open are left out.
std::vector<AutoPtr<IPreset>> PresetIndex::getPresets(IAttributeList* metaInfo) {
    std::vector<AutoPtr<IPreset>> result;
    AutoPtr<ISearchExpression> condition = metaInfo ? classCondition(*metaInfo) : nullptr;
    // The query also returns presets stored under the alternative class id. With id A and
    // alternative B, each opened preset is given class id A, so a preset saved for B appears to
    // the caller as one of A. An alternative that is not a valid id leaves the presets unchanged.
    String relabel;
    if (metaInfo && isClassID(PresetMetaInfo::getText(*metaInfo, PresetMetaInfo::kClassAltClassID)))
        relabel = PresetMetaInfo::getText(*metaInfo, PresetMetaInfo::kClassID);

    Url userFolder;
    bool hasUserFolder = false;
    if (IPresetHandler* handler = registry.getDefaultHandler())
        hasUserFolder = handler->getWriteLocation(userFolder, metaInfo);

    std::vector<AutoPtr<PresetDescriptor>> userPresets, otherPresets;
    if (auto iterator = adopt(store.query(PresetDescriptor::metaClass, condition.get()))) {
        while (!iterator->done())
            if (auto* descriptor = dynamic_cast<PresetDescriptor*>(iterator->next()))
                (hasUserFolder && userFolder.contains(descriptor->url) ? userPresets : otherPresets)
                    .push_back(share(descriptor));
    }
    // A user preset hides another location's preset of the same title in the same sub-folder.
    for (auto& other : otherPresets) {
        bool hidden = false;
        // An empty title hides nothing. Entries that survive are appended to userPresets, which
        // keeps them behind the user's own presets and makes them part of the comparison for later
        // entries.
        for (const auto& mine : userPresets)
            hidden = hidden || (!mine->title.isEmpty() && mine->title.isIdentical(other->title) &&
                                mine->subFolder.isIdentical(other->subFolder));
        if (!hidden)
            userPresets.push_back(std::move(other));
    }
    for (const auto& descriptor : userPresets) {
        IPresetHandler* handler = registry.findHandlerForUrl(descriptor->url);
        if (!handler)
            continue;
        auto preset = AutoPtr<IPreset>::adopt(handler->openPreset(descriptor->url, descriptor->asPresetInfo()));
        if (!preset)
            continue;
        IAttributeList* presetMeta = preset->getMetaInfo();
        if (presetMeta && !relabel.isEmpty())
            presetMeta->setAttribute(PresetMetaInfo::kClassID, Variant(relabel));
        // The sub-folder in the index comes from where the file lies, so it replaces what the
        // opened preset reports.
        if (presetMeta && !descriptor->subFolder.isEmpty())
            presetMeta->setAttribute(PresetMetaInfo::kPresetSubFolder, Variant(descriptor->subFolder));
        result.push_back(std::move(preset));
    }
    if (metaInfo) {
        // Brings the class list in line with what could really be opened, not with what the query
        // found. The remove loop runs until no entry with this key is left.
        const String key = PresetMetaInfo::getClassKey(*metaInfo);
        if (result.empty())
            while (classesWithPresets.remove(key)) {
            }
        else
            classesWithPresets.addOnce(key);
    }
    return result;
}

// Returns the first preset that open accepts among those of the class at itemUrl. The callback
// hands over a reference, which is adopted here; a null from it just moves the search to the next
// match.
AutoPtr<IPreset> PresetIndex::findFirstAt(IAttributeList& metaInfo, const IUrl& itemUrl,
                                          const std::function<IPreset*(const IUrl&)>& open) {
    AutoPtr<ISearchExpression> where;
    if (itemUrl.isRelative()) {
        Url relative(itemUrl);
        relative.normalize(1);
        String path = relative.getPath();
        // Leading slashes go because the pattern already supplies one before the path; a doubled
        // slash would match nothing.
        while (path.length() > 0 && path.at(0) == '/')
            path = path.subString(1);
        String pattern = MatchPattern::literal(itemUrl.getProtocol());
        pattern.appendASCII("://%/").append(MatchPattern::literal(path));
        where = matchText("url", pattern);
    } else {
        where = equalText("url", urlText(itemUrl));
    }
    // The class as every other query selects it: a class without an id by its category.
    auto condition = both(classCondition(metaInfo).get(), where.get());
    auto iterator = adopt(store.query(PresetDescriptor::metaClass, condition.get()));
    while (iterator && !iterator->done())
        if (auto* descriptor = dynamic_cast<PresetDescriptor*>(iterator->next()))
            if (auto preset = AutoPtr<IPreset>::adopt(open(descriptor->url)))
                return preset;
    return nullptr;
}

// Starts from an empty list and collects the distinct class ids found in the descriptors. Ids that
// belong to an installed class are then added in the plug-in manager's spelling too, so a lookup
// by either text succeeds.
void PresetIndex::rebuildClassList() {
    classesWithPresets.removeAll();
    class Collector : public IDataStoreValueCollector {
    public:
        explicit Collector(StringList& list) : list(list) {}
        void addValue(const Variant& value) override {
            const String text = value.asString();
            if (!text.isEmpty())
                list.addOnce(text);
        }
        StringList& list;
    } collector(classesWithPresets);
    AutoPtr<ISearchExpression> notEmpty;
    SearchExpression::createNotEqual(notEmpty.receive(), "classID", Variant(String()));
    {
        // The lock ends with this block, so the plug-in lookups below do not hold up other users
        // of the store.
        std::lock_guard<std::recursive_mutex> guard(store.getLock());
        if (IDataStoreEngine* engine = store.getEngine())
            engine->collectValues(collector, PresetDescriptor::metaClass, "classID", notEmpty.get());
    }
    // The ids of the installed classes as the plug-in manager gives them.
    const int32 stored = classesWithPresets.count();
    for (int32 i = 0; i < stored; ++i) {
        UID classID;
        DescribedPlugInClass installed;
        if (!classID.scan(MutableCString(classesWithPresets.at(i).subString(0, 127), Encoding::kASCII).text()) ||
            !installed.find(classID))
            continue;
        String idText;
        installed.getClassID().toString(idText);
        classesWithPresets.addOnce(idText);
    }
}

// The order decides who wins: the meta information comes first, then url and file time are set,
// and describe runs last, so its values stand. A preset without meta information leaves the
// earlier texts in place.
void PresetIndex::fill(PresetDescriptor& descriptor, const IUrl& url, IPreset& preset) {
    if (IAttributeList* meta = preset.getMetaInfo())
        descriptor.fillFrom(*meta);
    descriptor.url.assign(url);
    descriptor.modified = PresetDescriptor::getFileTimeKey(url);
    preset.describe(*descriptor.asPresetInfo());
}

// Inserts without looking for an existing record, so for a file that may already be indexed call
// updateFile. The forced flush makes the new record visible to the next query.
void PresetIndex::addFile(const IUrl& url, IPreset& preset) {
    auto descriptor = adopt(new PresetDescriptor);
    fill(*descriptor, url, preset);
    store.insert(descriptor.get());
    store.flush(true);
}

void PresetIndex::updateFile(const IUrl& url, IPreset& preset) {
    auto descriptor = findByUrl(url);
    if (!descriptor) {
        addFile(url, preset);
        return;
    }
    // An equal time key means the file has not changed since it was indexed, so nothing is
    // written.
    if (descriptor->modified == PresetDescriptor::getFileTimeKey(url))
        return;
    fill(*descriptor, url, preset);
    store.update(descriptor.get());
    store.flush(true);
}

// Drops only the index record; the file itself is not touched. An url that is not indexed is
// ignored.
void PresetIndex::removeFile(const IUrl& url) {
    if (auto descriptor = findByUrl(url)) {
        store.remove(descriptor.get());
        store.flush(true);
    }
}

namespace {

// The folder of a preset below its class folder ("Acme/Synth/Pads" -> "Pads"), the sub folder
// that moves and the user's folders name; a path outside the class folder stays as it is.
String subFolderBelowClass(const String& subPath, IAttributeList& meta) {
    // With class folder "Acme/Synth" the length is 10. In "Acme/Synth/Pads" position 10 is a
    // slash, so the text from 11, "Pads", is returned. In "Acme/Synth2/Pads" position 10 is "2", a
    // different folder that merely begins alike, so the path stays whole. The class folder itself
    // gives an empty string.
    const String classFolder = PresetClassFolders::getText(meta);
    const int32 length = classFolder.length();
    if (length == 0 || subPath.length() < length || !subPath.subString(0, length).isIdentical(classFolder))
        return subPath;
    if (subPath.length() == length)
        return String();
    return subPath.at(length) == u'/' ? subPath.subString(length + 1) : subPath;
}

}  // namespace

// Walks a folder and its sub-folders, queueing an insert for each new preset file and an update
// for each changed one. known and seen go together: both null for a first scan, otherwise of equal
// size, with seen[i] set once the file of known[i] is met. When canceled it returns early, and
// what is already queued is left for the caller to flush.
void PresetIndex::scanFolder(const Url& folder, const String& subPath, std::vector<AutoPtr<PresetDescriptor>>* known,
                             std::vector<bool>* seen, bool force, const std::function<bool()>& canceled) {
    auto entries = AutoPtr<IFileIterator>::adopt(GetFileSystem()->newIterator(folder, IFileSystem::kFilesAndFolders));
    if (!entries)
        return;
    Url entry;
    while (entries->next(entry)) {
        if (canceled && canceled())
            return;
        String entryName;
        entry.getName(entryName, true);
        if (entry.getType() == IUrl::kFolder) {
            // Builds the path relative to the scanned location: subPath "Acme" and entry "Synth"
            // give "Acme/Synth", while at the top level there is no leading slash.
            String nested = subPath;
            if (!nested.isEmpty())
                nested.appendASCII("/");
            nested.append(entryName);
            scanFolder(entry, nested, known, seen, force, canceled);
            continue;
        }
        IPresetHandler* handler = registry.findHandlerForUrl(entry);
        if (!handler)
            continue;
        AutoPtr<PresetDescriptor> descriptor;
        if (known)
            for (size_t i = 0; i < known->size(); ++i)
                if ((*known)[i]->url.isEqualUrl(entry, true)) {
                    // Marked before the file is examined, so a file that is unchanged or cannot be
                    // opened this time still counts as present and update does not remove its
                    // record.
                    descriptor = (*known)[i];
                    (*seen)[i] = true;
                    break;
                }
        // force makes even unchanged files be read again, which update asks for when a location's
        // folder name has changed.
        if (descriptor && !force && descriptor->modified == PresetDescriptor::getFileTimeKey(entry))
            continue;
        auto preset = AutoPtr<IPreset>::adopt(handler->openPreset(entry, nullptr));
        if (!preset)
            continue;
        // Has to happen before fill, which copies the sub-folder from the meta information into
        // the descriptor.
        if (IAttributeList* meta = preset->getMetaInfo())
            meta->setAttribute(PresetMetaInfo::kPresetSubFolder, Variant(subFolderBelowClass(subPath, *meta)));
        if (descriptor) {
            fill(*descriptor, entry, *preset);
            store.update(descriptor.get());
        } else {
            auto made = adopt(new PresetDescriptor);
            fill(*made, entry, *preset);
            store.insert(made.get());
        }
    }
    store.flush(false);  // written once 200 requests are pending
}

// Works in two stages. The stored locations are first matched against those the handlers report
// now and marked new, renamed or gone; then the presets of each are brought up to date. Without
// full, a location that was known before and kept its name is not scanned.
void PresetIndex::update(bool full, const std::function<bool()>& canceled) {
    // The current locations with their folder names.
    struct Current {
        Url url;
        String folderName;
    };
    std::vector<Current> current;
    for (int32 h = 0; h < registry.countHandlers(); ++h) {
        IPresetHandler* handler = registry.getHandler(h);
        // Null for handlers of another kind, whose locations get an empty folder name.
        auto* packages = nativeCast<PresetPackageHandler>(handler);
        Url location;
        // Asks for locations by rising index until the handler has no more. Several handlers may
        // report the same folder, which is entered once.
        for (int32 i = 0; handler->getReadLocation(location, nullptr, i); ++i) {
            bool known = false;
            for (const Current& c : current)
                known = known || c.url.isEqualUrl(location, true);
            if (!known)
                current.push_back({location, packages ? packages->getLocationFolderName(location) : String()});
        }
    }
    std::vector<AutoPtr<PresetLocation>> locations;
    if (auto iterator = adopt(store.query(PresetLocation::metaClass, nullptr)))
        while (!iterator->done())
            if (auto* location = dynamic_cast<PresetLocation*>(iterator->next()))
                locations.push_back(share(location));
    // Flags are set only in memory, while the changed or removed location is queued for the store.
    // Gone locations stay in this vector because the second stage still has to remove their
    // presets.
    for (auto& location : locations) {
        bool stays = false;
        for (const Current& c : current)
            if (c.url.isEqualUrl(location->url, true)) {
                stays = true;
                if (!c.folderName.isIdentical(location->subFolder)) {
                    location->state |= PresetLocation::kRenamed;
                    location->subFolder = c.folderName;
                    store.update(location.get());
                }
            }
        if (!stays) {
            location->state |= PresetLocation::kGone;
            store.remove(location.get());
        }
    }
    for (const Current& c : current) {
        bool stored = false;
        for (const auto& location : locations)
            stored = stored || location->url.isEqualUrl(c.url, true);
        if (!stored) {
            auto made = adopt(new PresetLocation);
            made->url = c.url;
            made->subFolder = c.folderName;
            made->state = PresetLocation::kNew;
            store.insert(made.get());
            locations.push_back(made);
        }
    }
    // Writes the location changes before the possibly long scans start.
    store.flush(true);

    for (const auto& location : locations) {
        if (canceled && canceled())
            break;
        // A new location has no earlier descriptors to compare with, so each preset file found is
        // inserted.
        if (location->state & PresetLocation::kNew) {
            scanFolder(location->url, String(), nullptr, nullptr, false, canceled);
            continue;
        }
        // Read completely before the scan, which needs the whole set to look files up in and to
        // tell afterwards which ones are missing.
        std::vector<AutoPtr<PresetDescriptor>> known;
        if (auto iterator = findUnder(location->url))
            while (!iterator->done())
                if (auto* descriptor = dynamic_cast<PresetDescriptor*>(iterator->next()))
                    known.push_back(share(descriptor));
        if (location->state & PresetLocation::kGone) {
            for (const auto& descriptor : known)
                store.remove(descriptor.get());
            store.flush(true);
            continue;
        }
        if (!full && !(location->state & PresetLocation::kRenamed))
            continue;
        std::vector<bool> seen(known.size(), false);
        scanFolder(location->url, String(), &known, &seen, (location->state & PresetLocation::kRenamed) != 0,
                   canceled);
        // This test must stay ahead of the removal below. A canceled scan has not reached every
        // file, and the unreached ones would look deleted and lose their records.
        if (canceled && canceled())
            break;
        // Whatever the complete scan did not meet no longer exists as a file in this location.
        for (size_t i = 0; i < known.size(); ++i)
            if (!seen[i])
                store.remove(known[i].get());
        store.flush(true);
    }
    // Covers the paths that leave the loop body early: scans of new locations and canceled runs.
    // It also has to come before rebuildClassList, which reads only what is stored.
    store.flush(true);
    rebuildClassList();
}

//------------------------------------------------------------------------------------------
// PresetSearcher
//------------------------------------------------------------------------------------------

tresult PresetSearcher::find(const std::function<void(const Url&)>& sink, const std::function<bool()>& canceled) {
    // A preset is found when its category matches and at least one text does: title, vendor or
    // creator against the anywhere pattern, or the sub-folder against either of its two patterns.
    // Cancelling ends with kAborted, although the sink may already have received some urls.
    const PresetSearchPatterns patterns = PresetSearchPatterns::fromTerms(terms);
    auto texts = either(matchText("title", patterns.anywhere).get(), matchText("vendor", patterns.anywhere).get());
    texts = either(texts.get(), matchText("creator", patterns.anywhere).get());
    texts = either(texts.get(), matchText("subFolder", patterns.pieces).get());
    texts = either(texts.get(), matchText("subFolder", patterns.folderStart).get());
    auto condition = both(equalText("category", category).get(), texts.get());
    // Only the urls are read (each descriptor has its own), and the sink is told outside the
    // store's lock.
    class UrlTexts : public IDataStoreValueCollector {
    public:
        void addValue(const Variant& value) override {
            if (value.isString())
                texts.push_back(value.asString());
        }
        // Gathers all matches first, so that a slow sink, or one that uses the store itself, runs
        // without the lock held.
        std::vector<String> texts;
    } found;
    {
        std::lock_guard<std::recursive_mutex> guard(store.getLock());
        if (IDataStoreEngine* engine = store.getEngine())
            engine->collectValues(found, PresetDescriptor::metaClass, "url", condition.get());
    }
    for (const String& text : found.texts) {
        if (canceled && canceled())
            return kAborted;
        sink(Url(text));
    }
    return kResultOk;
}

}  // namespace Quorix
