// Writing new presets: a name that no stored preset of the class has yet, and the write of a new
// preset through a handler and the target's mediator, announced to the preset manager.
#pragma once

#include "quorix/presets/presettarget.h"

namespace Quorix {

class PresetManager;

// The name, or "Preset" for an empty one, else with " (n)" counted on from the number the name
// ends with: Bass, Bass (1), Bass (2); Bass (3) gives Bass, then Bass (4).
String makeUniquePresetName(PresetManager& manager, const String& name, const IAttributeList* metaInfo,
                            const FileType* type);

// Creates the preset at the url through the handler, lets the mediator store the target's state
// into it (telling the target's notification sink before and after) and announces it when that
// succeeded. Flags: 1 a default preset, 2 an export or a drag.
bool writePreset(PresetManager& manager, const IUrl& url, const IAttributeList* metaInfo, IPresetHandler& handler,
                 IPresetMediator& mediator, int32 flags);

// The rename dialog's controller for one preset: the browsers ask it whether a name is taken and
// let it rename.
class PresetRenamer {
public:
    PresetRenamer(PresetManager& manager, IPreset& preset);

    // Whether a preset of the preset's class has the name already (the index's answer).
    bool exists(const String& newName);
    // Renames the preset's file; false when nothing was renamed.
    bool performRename(const String& newName);

private:
    PresetManager& manager;
    AutoPtr<IPreset> preset;
};

}  // namespace Quorix
