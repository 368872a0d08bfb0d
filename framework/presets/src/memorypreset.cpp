#include "quorix/presets/memorypreset.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/boxed.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/storage.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/storage/xmlarchive.h"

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
    MemoryPresetHandler::instance().getWriteLocation(url, metaInfo.get());
    url.setPath(name, IUrl::kFile);
    out.assign(url);
    return true;
}

bool MemoryPreset::store(IUnknown* target) {
    state = adopt(new Attributes);
    Object* object = nativeObjectCast(target);
    return object && object->save(Storage(state.get()));
}

bool MemoryPreset::restore(IUnknown* target) {
    Object* object = nativeObjectCast(target);
    return object && state && object->load(Storage(state.get()));
}

bool MemoryPreset::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    auto meta = adopt(new Attributes);
    metaInfo->save(Storage(meta.get()));
    attributes->setObject("metaInfo", meta.get(), Attributes::kShare);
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
    for (const auto& preset : presets)
        attributes->queueObject("presets", preset.get(), Attributes::kShare);
    return true;
}

bool PresetCategory::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    name = attributes->getString("name");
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
    if (store)
        flush();
}

MemoryPresetHandler& MemoryPresetHandler::instance() {
    static MemoryPresetHandler* handler = [] {
        auto* made = new MemoryPresetHandler;
        ClassRegistry::instance().keepObject(made, true);
        return made;
    }();
    return *handler;
}

XmlSettings& MemoryPresetHandler::getStore() {
    if (!store) {
        store = std::make_unique<XmlSettings>(String::fromASCII("Presets"));
        const Url& file = store->getLocation();
        if (!file.isEmpty() && GetFileSystem()->fileExists(file)) {
            // The settings' own classes and those of the memory presets.
            static const AllowedClasses allowed = [] {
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
    Settings::Section* section = settings.getSection(categoryName, create);
    if (!section)
        return nullptr;
    Attributes* attributes = section->getAttributes();
    if (auto* category = nativeCast<PresetCategory>(attributes->getObject("category")))
        return category;
    if (!create)
        return nullptr;
    auto made = adopt(new PresetCategory(categoryName));
    attributes->setObject("category", made.get(), Attributes::kShare);
    return made.get();
}

bool MemoryPresetHandler::flush() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return getStore().flush();
}

bool MemoryPresetHandler::canHandle(IUnknown* target) {
    return nativeObjectCast(target) != nullptr;
}

bool MemoryPresetHandler::getWriteLocation(IUrl& out, const IAttributeList* metaInfo) {
    String category;
    if (metaInfo)
        category = PresetMetaInfo::getText(const_cast<IAttributeList&>(*metaInfo), PresetMetaInfo::kClassCategory);
    if (category.isEmpty())
        category = unknownCategory();
    out.assign(Url(String::fromASCII("preset"), category, String(), IUrl::kFolder));
    return true;
}

bool MemoryPresetHandler::getReadLocation(IUrl& out, const IAttributeList* metaInfo, int32 index) {
    return index == 0 && getWriteLocation(out, metaInfo);
}

IPreset* MemoryPresetHandler::openPreset(const IUrl& url, IPresetInfo*) {
    if (!url.getProtocol().isIdentical(String::fromASCII("preset")))
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(lock);
    PresetCategory* category = findCategory(url.getHostName(), false);
    if (!category)
        return nullptr;
    for (const auto& preset : category->presets)
        if (preset->getName().isIdentical(url.getPath()))
            return share(preset.get()).detach();
    return nullptr;
}

IPreset* MemoryPresetHandler::createPreset(const IUrl& url, const IAttributeList* metaInfo) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    PresetCategory* category = findCategory(url.getHostName(), true);
    if (!category)
        return nullptr;
    auto preset = adopt(new MemoryPreset(metaInfo));
    category->presets.push_back(preset);
    return preset.detach();
}

}  // namespace Quorix
