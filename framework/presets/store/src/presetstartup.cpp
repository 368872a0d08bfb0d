// Start-up hooks of the preset system: "PresetSystem" makes the preset manager and the preset
// file registry and publishes both in the object table (taken back by its terminator);
// "PresetManager" adds the converter that makes presets of urls; "PresetStore" declares the
// index's stored classes in the data store ("DataStore.db" in the application folder).
#include "quorix/object/startup.h"
#include "quorix/presets/objectpreset.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/storage/objectconverter.h"

namespace Quorix {

namespace {

constexpr char kManagerName[] = "PresetManager";
constexpr char kRegistryName[] = "PresetFileRegistry";

bool startPresetSystem() {
    PresetManager& manager = PresetManager::instance();
    IPresetFileRegistry* registry = PresetFileRegistry::instance();
    GetObjectTable()->registerObject(manager.asUnknown(), kManagerName);
    GetObjectTable()->registerObject(registry, kRegistryName);
    return true;
}

void stopPresetSystem() {
    GetObjectTable()->unregisterObject(kManagerName);
    GetObjectTable()->unregisterObject(kRegistryName);
}

// A url as a preset: a url of the protocol "class" whose host is the id of a class that the
// plug-in manager describes gives the class's object preset; any other url is opened.
class PresetUrlConverter : public Unknown, public IObjectConverter {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IObjectConverter)
        return Unknown::queryInterface(iid, object);
    }
    bool canConvert(IUnknown* object, const UID& iid) override {
        auto url = iid == IPreset::iid ? queryInterfacePtr<IUrl>(object) : nullptr;
        if (!url)
            return false;
        if (!url->getParameterList().lookup(String::fromASCII("class")).isEmpty())
            return PresetManager::instance().hasHandlerFor(url->getFileType());
        return true;
    }
    IUnknown* convert(IUnknown* object, const UID& iid) override {
        auto url = iid == IPreset::iid ? queryInterfacePtr<IUrl>(object) : nullptr;
        if (!url)
            return nullptr;
        UID classID;
        DescribedPlugInClass installed;
        if (url->getProtocol().isIdentical(String::fromASCII("class")) &&
            classID.scan(MutableCString(url->getHostName().subString(0, 127), Encoding::kASCII).text()) &&
            installed.find(classID))
            return static_cast<IPreset*>(new ObjectPreset(&installed));
        return PresetManager::instance().openPreset(*url);
    }
};

bool addPresetConverter() {
    auto converter = adopt(new PresetUrlConverter);
    ObjectConverter::instance().addConverter(converter.get());
    return true;
}

bool registerPresetStore() {
    PresetIndex::registerClasses(*DataStore::instance());
    return true;
}

const Initializer presetSystemInit(startPresetSystem, "PresetSystem", 100);
const Terminator presetSystemTerm(stopPresetSystem, 1000);
const Initializer presetManagerInit(addPresetConverter, "PresetManager", 800);
const Initializer presetStoreInit(registerPresetStore, "PresetStore", 1000);

}  // namespace

}  // namespace Quorix
