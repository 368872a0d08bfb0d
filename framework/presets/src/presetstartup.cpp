// Start-up hooks of the built-in preset handlers: the default and the package handler, then the
// collection handler, join the program's preset file registry (the file types with their
// translated descriptions); the memory preset handler comes into being on first request.
#include "quorix/object/localized.h"
#include "quorix/object/startup.h"
#include "quorix/presets/memorypreset.h"
#include "quorix/presets/presetcollection.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"

namespace Quorix {

namespace {

IPresetHandler* handedReference(PresetHandler& handler) {
    return share(&handler).detach()->asPresetHandler();
}

bool registerPresetPackageHandlers() {
    PresetFile::setPresetFileTypeDescription(LocalizedString("FileType", "Preset").getText());
    IPresetFileRegistry* registry = PresetFileRegistry::instance();
    registry->addHandler(handedReference(DefaultPresetHandler::instance()), true);
    registry->addHandler(handedReference(PresetPackageHandler::instance()), false);
    GetFileTypeRegistry()->updateFileType(PresetFile::getPresetFileType());
    return true;
}

bool registerPresetCollectionHandler() {
    PresetCollection::setCollectionFileTypeDescription(LocalizedString("FileType", "Preset Collection").getText());
    PresetFileRegistry::instance()->addHandler(handedReference(PresetCollectionHandler::instance()), false);
    GetFileTypeRegistry()->updateFileType(PresetCollection::getCollectionFileType());
    return true;
}

// The memory preset handler, its store and its protocol are made on first request.
bool startMemoryPresetHandler() {
    return true;
}

const Initializer presetPackageHandlerInit(registerPresetPackageHandlers, "PresetPackageHandler", 800);
const Initializer presetCollectionHandlerInit(registerPresetCollectionHandler, "PresetCollectionHandler", 800);
const Initializer memoryPresetHandlerInit(startMemoryPresetHandler, "MemoryPresetHandler", 1000);

}  // namespace

}  // namespace Quorix
