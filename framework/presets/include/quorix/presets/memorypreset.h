// Memory presets: a target's state kept as an attribute set instead of a file, grouped by class
// category and kept in the settings file "Presets"; addressed by urls "preset://<category>/<name>".
#pragma once

#include "quorix/presets/preset.h"
#include "quorix/storage/packageinfo.h"
#include "quorix/storage/settings.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Quorix {

class MemoryPreset : public Preset {
public:
    DECLARE_CLASS(MemoryPreset, Preset)

    // Our own package information is kept, other attributes are copied; the name is the title.
    explicit MemoryPreset(const IAttributeList* metaInfo = nullptr);
    MemoryPreset(const MemoryPreset& other);  // shares the meta information and the data

    static const FileType& getMemoryPresetFileType();  // "mempreset"

    IAttributeList* getMetaInfo() override { return metaInfo.get(); }
    bool getUrl(IUrl& out) override;  // preset://<category>/<name>
    // The target (an object of this program) saves itself into a new attribute set.
    bool store(IUnknown* target) override;
    bool restore(IUnknown* target) override;

    // "metaInfo" and "data" as owned attribute sets.
    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    Attributes* getState() const { return state.get(); }

private:
    AutoPtr<PackageInfo> metaInfo;
    AutoPtr<Attributes> state;  // the target's state; null until stored
};

class PresetCategory : public Object {
public:
    DECLARE_CLASS(PresetCategory, Object)

    PresetCategory() = default;
    explicit PresetCategory(const String& name) : name(name) {}
    PresetCategory(const PresetCategory& other);

    using Object::save;
    bool save(const Storage& storage) const override;
    bool load(const Storage& storage) override;

    String name;
    std::vector<AutoPtr<MemoryPreset>> presets;
};

class MemoryPresetHandler : public PresetHandler {
public:
    MemoryPresetHandler();
    ~MemoryPresetHandler() override;  // writes the settings file

    // The process's handler, made on first request and kept by the class registry with the
    // registration of its protocol.
    static MemoryPresetHandler& instance();
    // The "preset" protocol of this handler's categories, registered with the file system while
    // the answer lives (answering for the protocol in place of an earlier handler): a category's
    // folder (preset://<category>/) lists its presets' urls ("name.mempreset"), and such a url,
    // like preset://<category>/name, is removed.
    AutoPtr<Object> registerProtocol();

    uint32 getFlags() override { return 0; }
    bool canHandle(IUnknown* target) override;  // an object of this program
    // preset://<category>/ ("(Unknown Category)" without one)
    bool getWriteLocation(IUrl& out, const IAttributeList* metaInfo) override;
    bool getReadLocation(IUrl& out, const IAttributeList* metaInfo, int32 index) override;
    const FileType& getFileType() override { return MemoryPreset::getMemoryPresetFileType(); }
    // The first preset of the url's category with the url's path as its name (a listed url,
    // whose name ends with ".mempreset", finds it too).
    IPreset* openPreset(const IUrl& url, IPresetInfo* presetInfo) override;
    // A new preset in the url's category (made when missing).
    IPreset* createPreset(const IUrl& url, const IAttributeList* metaInfo) override;

    PresetCategory* findCategory(const String& name, bool create);
    // Held around every use of the categories.
    std::recursive_mutex& getLock() { return lock; }
    // Writes the settings file "Presets".
    bool flush();

private:
    std::recursive_mutex lock;
    std::unique_ptr<XmlSettings> store;

    XmlSettings& getStore();
};

}  // namespace Quorix
