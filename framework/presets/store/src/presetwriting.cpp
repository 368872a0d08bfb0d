/*
 * Finds free preset names, writes a preset through its handler and mediator, and renames one.
 * Names are checked against the preset manager, which is also told of a preset once it is stored.
 */
#include "quorix/presets/store/presetwriting.h"

#include "quorix/presets/store/presetmanager.h"

namespace Quorix {

String makeUniquePresetName(PresetManager& manager, const String& name, const IAttributeList* metaInfo,
                            const FileType* type) {
    int64 counter = 1;
    String base = name.isEmpty() ? String::fromASCII("Preset") : name;
    const int32 open = name.indexOf(String::fromASCII(" ("), 2);
    // A counter at the end is taken off and counted on: "Lead (3)" gives the base "Lead" and the
    // counter 4, so the names tried are "Lead", "Lead (4)", "Lead (5)".
    if (open > 0 && name.endsWith(String::fromASCII(")"))) {
        const String digits = name.subString(open + 2, name.length() - open - 3);
        int64 number = 0;
        bool plain = !digits.isEmpty();
        for (int32 i = 0; plain && i < digits.length(); ++i)
            plain = digits.at(i) >= '0' && digits.at(i) <= '9';
        // Eighteen digits fit in an int64, and so does that number plus one.
        if (plain && digits.length() <= 18 && digits.getIntValue(number)) {
            counter = number + 1;
            base = name.subString(0, open);
        }
    }
    auto* meta = const_cast<IAttributeList*>(metaInfo);
    String candidate = base;
    while (manager.hasPreset(meta, candidate, type)) {
        candidate = base;
        candidate.appendASCII(" (").appendIntValue(counter).appendASCII(")");
        ++counter;
    }
    return candidate;
}

bool writePreset(PresetManager& manager, const IUrl& url, const IAttributeList* metaInfo, IPresetHandler& handler,
                 IPresetMediator& mediator, int32 flags) {
    auto preset = AutoPtr<IPreset>::adopt(handler.createPreset(url, metaInfo));
    if (!preset)
        return false;
    auto sink = queryInterfacePtr<IPresetNotificationSink>(mediator.getPresetTarget());
    if (sink)
        sink->storing(preset.get(), flags);
    const bool ok = mediator.storePreset(*preset);
    // The target hears stored() after a failed write too, so that it can end what storing() began;
    // only the manager's notice depends on success.
    if (sink)
        sink->stored(preset.get(), flags);
    if (ok)
        manager.presetCreated(url, preset.get());
    return ok;
}

PresetRenamer::PresetRenamer(PresetManager& manager, IPreset& preset) : manager(manager), preset(share(&preset)) {}

bool PresetRenamer::exists(const String& newName) {
    return manager.hasPreset(preset->getMetaInfo(), newName, nullptr);
}

bool PresetRenamer::performRename(const String& newName) {
    return manager.renamePreset(preset.get(), newName);
}

}  // namespace Quorix
