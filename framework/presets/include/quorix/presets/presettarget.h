// Preset targets: the mediator through which the preset system reads and writes a target's state,
// the optional sink that tells the target of stores and restores, the handler that serves a
// target, and the sub-folder of a stored preset.
#pragma once

#include "quorix/presets/preset.h"

namespace Quorix {

struct IPresetFileRegistry;

struct IPresetMediator : IUnknown {
    QUORIX_DECLARE_IID(0x25E340AF, 0xD6E6, 0x49CF, 0xB2, 0x58, 0x87, 0x47, 0x6E, 0x4A, 0x27, 0x3A)
    // Fills the keys that describe the target's class.
    virtual bool getPresetMetaInfo(IAttributeList& metaInfo) = 0;
    virtual IUnknown* getPresetTarget() = 0;  // no reference added; null when none
    virtual String getPresetMimeType() = 0;   // empty: the default
    virtual String getDefaultPresetName(bool flag) = 0;
    virtual bool storePreset(IPreset& preset) = 0;
    virtual bool restorePreset(const IPreset& preset) = 0;

protected:
    ~IPresetMediator() = default;
};

struct IPresetNotificationSink : IUnknown {
    QUORIX_DECLARE_IID(0xAFDAC924, 0x547B, 0x46A0, 0x8C, 0xCA, 0xDC, 0x6E, 0xA1, 0x85, 0x68, 0x23)
    enum StoreFlags : int32 { kDefaultPreset = 1, kExported = 2 };
    virtual void restoring(IPreset* preset, bool begin) = 0;
    virtual void presetChanged(IPreset* preset) = 0;
    virtual void storing(IPreset* preset, int32 flags) = 0;
    virtual void stored(IPreset* preset, int32 flags) = 0;

protected:
    ~IPresetNotificationSink() = default;
};

// The handler of the mediator's mime type in the program's registry, else the collection handler
// for a mediator that stores its target as parts, else the default preset handler. No reference
// is added.
IPresetHandler* getPresetHandlerFor(IPresetMediator* mediator);

// The sub-folder of a stored preset below its class folder in its location: empty directly in
// the class folder (or outside every location), the folders between otherwise.
String getPresetSubFolder(IPresetHandler& handler, const IAttributeList* metaInfo, const IUrl& url,
                          IPresetFileRegistry* registry = nullptr);

}  // namespace Quorix
