// The information pane of a preset file: the preset's name, description, type description, class
// name, category and creator as component parameters, each optional text with a toggle that says
// whether it is there (the skin's form shows or hides the row by it). It takes local preset files
// only: a location that is no file on this machine, or that the preset manager cannot open, is
// refused and shown by the standard pane.
#pragma once

#include "quorix/component/component.h"
#include "quorix/presets/preset.h"
#include "quorix/presets/ui/presetcomponent.h"

namespace Quorix {

class PresetFileInfo : public Component {
public:
    DECLARE_CLASS(PresetFileInfo, Component)

    enum Tags : int32 {
        kPresetName = 100,
        kDescription = 101,
        kHasDescription = 102,
        kTypeDescription = 103,
        kHasTypeDescription = 104,
        kClassName = 105,
        kHasClassName = 106,
        kCategory = 107,
        kCreator = 108,
        kHasCreator = 109,
    };

    explicit PresetFileInfo(const PresetSystem& system = PresetSystem());

    // The info class of its form ("Quorix/PresetFileInfo").
    static const char* const kInfoClassName;  // "PresetFileInfo"

    // Whether the pane is for the location: a local file, not a folder, of a preset file type.
    static bool canShow(const IUrl& url, PresetManager& manager);
    // Shows the preset at url; false (nothing changed) when the location is none the pane takes.
    bool setFile(const IUrl& url);
    // Fills the parameters from the preset (all empty without one).
    void setPreset(IPreset* preset);

    // The parameter's text, empty for an unknown tag.
    String getText(int32 tag);

private:
    PresetSystem presetSystem;
};

// The pane for a location, or null when it is none for presets (one reference for the caller).
PresetFileInfo* createPresetFileInfo(const IUrl& url, const PresetSystem& system = PresetSystem());

}  // namespace Quorix
