// The preset index: every preset file of the preset locations as a record of the data store
// (PresetDescriptor) and every preset folder (PresetLocation), so that the presets of a class can
// be listed, searched and tested for without opening each file; the queries over them, the
// preset search and the changes of single files.
#pragma once

#include "quorix/memorystream.h"
#include "quorix/presets/preset.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/store/datastore.h"
#include "quorix/storage/stringlist.h"

#include <functional>
#include <vector>

namespace Quorix {

class PresetLocation : public DataItem {
public:
    DECLARE_CLASS(PresetLocation, DataItem)

    enum State : uint32 { kNew = 1, kGone = 2, kRenamed = 4 };

    PresetLocation() = default;
    PresetLocation(const PresetLocation& other) = default;

    using DataItem::load;
    using DataItem::save;
    void save(DataRecord& record) override;
    void load(const DataRecord& record) override;  // the state becomes 0

    String subFolder;  // the location's folder name as its handler gives it
    uint32 state = 0;  // not stored
};

class PresetDescriptor : public DataItem, public IPresetInfo {
public:
    DECLARE_CLASS(PresetDescriptor, DataItem)

    PresetDescriptor() = default;
    PresetDescriptor(const PresetDescriptor& other);

    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return DataItem::retain(); }
    uint32 release() override { return DataItem::release(); }

    using DataItem::load;
    using DataItem::save;
    void save(DataRecord& record) override;
    void load(const DataRecord& record) override;

    // IPresetInfo
    const String& getTitle() override { return title; }
    IStream* getData() override;  // made empty on the first call and kept

    // Title, class, vendor, creator, generator and sub-folder from the meta information.
    void fillFrom(IAttributeList& metaInfo);
    // The file time key of the url's file: its local modification time as
    // ((year * 12 - 13 + month) * 31 + day) * 86400 + (hour * 60 + minute) * 60 + second,
    // every month counted with 31 days (for equality tests only); 0 when the file is not there.
    static int64 getFileTimeKey(const IUrl& url);

    bool hasData() const { return data != nullptr; }
    IPresetInfo* asPresetInfo() { return this; }

    String category;
    String classID;
    String vendor;
    String creator;
    String generator;
    String subFolder;

private:
    AutoPtr<MemoryStream> data;
};

class PresetIndex {
public:
    PresetIndex(DataStore& store, IPresetFileRegistry& registry);

    // Registers the index's classes with the store's engine (the start-up step of the index).
    static void registerClasses(DataStore& store);

    // The descriptors of the meta information's class: equal "classID" (or its alternative
    // class id too), or equal "category" when the class id is empty.
    static AutoPtr<ISearchExpression> classCondition(IAttributeList& metaInfo);

    AutoPtr<PresetDescriptor> findByUrl(const IUrl& url);
    // The descriptors whose url begins with the folder's.
    AutoPtr<Iterator> findUnder(const IUrl& folder);
    void getSubFolders(IDataStoreValueCollector& collector, IAttributeList* metaInfo);
    // Whether a descriptor of the title (and, with meta information, of its class and
    // sub-folder) is known; with a file type, one whose url has the type's extension.
    bool hasPreset(IAttributeList* metaInfo, const String& title, const FileType* type);
    // The presets of the class (all with no meta information): the user's first; a preset of
    // another location with the title and sub-folder of one of them is left out.
    std::vector<AutoPtr<IPreset>> getPresets(IAttributeList* metaInfo);
    // The first preset that a favourite's url resolves to among the class's descriptors (a
    // relative url matches any stored url that ends in its path); null when none opens.
    AutoPtr<IPreset> findFirstAt(IAttributeList& metaInfo, const IUrl& itemUrl,
                                 const std::function<IPreset*(const IUrl&)>& open);
    // The class ids for which presets are known.
    void rebuildClassList();
    const StringList& getClassesWithPresets() const { return classesWithPresets; }
    DataStore& getStore() const { return store; }

    // Brings the index in step with the preset locations of the registered handlers: new
    // locations are scanned, gone ones forgotten with their presets; with full (or a renamed
    // location) every file of a location is compared with its record (time key), and files that
    // are gone lose theirs. Ends early when canceled answers true.
    void update(bool full, const std::function<bool()>& canceled = {});

    // Changes of single files, written at once.
    void addFile(const IUrl& url, IPreset& preset);
    // Refilled and written when the file's time key differs from the stored one.
    void updateFile(const IUrl& url, IPreset& preset);
    void removeFile(const IUrl& url);

private:
    DataStore& store;
    IPresetFileRegistry& registry;
    StringList classesWithPresets;

    void fill(PresetDescriptor& descriptor, const IUrl& url, IPreset& preset);
    // Indexes every preset file below the folder (sub-path: the folders between the location and
    // the file); known files are refilled only when their time key changed or force is set.
    void scanFolder(const Url& folder, const String& subPath, std::vector<AutoPtr<PresetDescriptor>>* known,
                    std::vector<bool>* seen, bool force, const std::function<bool()>& canceled);
};

// The preset search: descriptors of a category whose title, vendor or creator hold the terms'
// pieces in order, or whose sub-folder (or a nested folder of it) begins with them.
class PresetSearcher {
public:
    PresetSearcher(DataStore& store, const String& terms, const String& category)
        : store(store), terms(terms), category(category) {}

    // Hands each url found to the sink; kAborted when canceled answers true (the urls handed
    // over before stay with the sink), else kResultOk.
    tresult find(const std::function<void(const Url&)>& sink, const std::function<bool()>& canceled = {});

private:
    DataStore& store;
    String terms;
    String category;
};

}  // namespace Quorix
