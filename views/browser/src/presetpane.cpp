// The information pane of preset files.
#include "quorix/browser/presetpane.h"

#include "quorix/params/parameters.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/system/system.h"

namespace Quorix {

// Fills the information pane from a preset file through parameters. A factory function creates the
// component and gives it a file, which is checked, opened by the preset manager and read into text
// values. One table ties these texts to their tags and to the toggles that say whether a text is
// present. The texts can be read back by tag.
DEFINE_CLASS(PresetFileInfo, Component)

const char* const PresetFileInfo::kInfoClassName = "PresetFileInfo";

namespace {

// The texts of the pane, each with the toggle that tells whether it is there (0: none).
struct PresetPaneText {
    const char* name;
    int32 tag;
    const char* toggleName;
    int32 toggleTag;
};

// The order is part of the contract: setPreset pairs the entries with its values by position. A
// new text needs a row here, a value at the same index there and a parameter in the constructor.
const PresetPaneText kPresetPaneTexts[] = {
    {"presetName", PresetFileInfo::kPresetName, nullptr, 0},
    {"description", PresetFileInfo::kDescription, "hasDescription", PresetFileInfo::kHasDescription},
    {"typeDescription", PresetFileInfo::kTypeDescription, "hasTypeDescription", PresetFileInfo::kHasTypeDescription},
    {"className", PresetFileInfo::kClassName, "hasClassName", PresetFileInfo::kHasClassName},
    {"category", PresetFileInfo::kCategory, nullptr, 0},
    {"creator", PresetFileInfo::kCreator, "hasCreator", PresetFileInfo::kHasCreator},
};

}  // namespace

PresetFileInfo::PresetFileInfo(const PresetSystem& system)
    : Component(String::fromASCII(kInfoClassName)), presetSystem(system) {
    // Makes this component the controller of the parameters it adds.
    parameters.setController(this);
    // Added in tag order: the texts and their toggles.
    parameters.addString("presetName", kPresetName);
    parameters.addString("description", kDescription);
    parameters.addParam("hasDescription", kHasDescription);
    parameters.addString("typeDescription", kTypeDescription);
    parameters.addParam("hasTypeDescription", kHasTypeDescription);
    parameters.addString("className", kClassName);
    parameters.addParam("hasClassName", kHasClassName);
    parameters.addString("category", kCategory);
    parameters.addString("creator", kCreator);
    parameters.addParam("hasCreator", kHasCreator);
}

// Turns down folders, files that are not local and types without a handler, before an attempt is
// made to open anything.
bool PresetFileInfo::canShow(const IUrl& url, PresetManager& manager) {
    return url.getType() != IUrl::kFolder && GetFileSystem()->isLocalFile(url) && manager.hasHandlerFor(url.getFileType());
}

// On failure the parameters keep their former values, because setPreset is reached only with an
// opened preset.
bool PresetFileInfo::setFile(const IUrl& url) {
    PresetManager& manager = presetSystem.getManager();
    if (!canShow(url, manager))
        return false;
    auto preset = AutoPtr<IPreset>::adopt(manager.openPreset(url));
    if (!preset)
        return false;
    setPreset(preset.get());
    return true;
}

// A null preset clears the pane: the texts become empty and the toggles 0. A preset without meta
// info still shows its name.
void PresetFileInfo::setPreset(IPreset* preset) {
    IAttributeList* meta = preset ? preset->getMetaInfo() : nullptr;
    auto metaText = [meta](const CString& key) { return meta ? PresetMetaInfo::getText(*meta, key) : String(); };
    // Runs parallel to kPresetPaneTexts: index 3, for instance, is the class name, as is the
    // fourth row of the table.
    const String values[] = {
        preset ? preset->getName() : String(),
        metaText(PresetMetaInfo::kDocumentDescription),
        metaText(PresetMetaInfo::kPresetTypeDescription),
        metaText(PresetMetaInfo::kClassName),
        metaText(PresetMetaInfo::kClassCategory),
        metaText(PresetMetaInfo::kDocumentCreator),
    };
    int32 index = 0;
    for (const PresetPaneText& entry : kPresetPaneTexts) {
        const String& value = values[index++];
        if (IParameter* text = parameters.getParameterByTag(entry.tag))
            text->setValue(Variant(value), true);
        // A creator text "Studio" sets hasCreator to 1, an empty one sets it to 0. Name and
        // category have no toggle and skip this.
        if (entry.toggleTag)
            if (IParameter* toggle = parameters.getParameterByTag(entry.toggleTag))
                toggle->setValue(Variant(int32(value.isEmpty() ? 0 : 1)), true);
    }
}

String PresetFileInfo::getText(int32 tag) {
    Variant value;
    if (IParameter* parameter = parameters.getParameterByTag(tag))
        parameter->getValue(value);
    // An unknown tag or a toggle's number gives an empty string.
    return value.isString() ? value.asString() : String();
}

PresetFileInfo* createPresetFileInfo(const IUrl& url, const PresetSystem& system) {
    auto info = adopt(new PresetFileInfo(system));
    // detach passes the reference to the caller; if the file is refused, the component is released
    // on return and null comes back.
    return info->setFile(url) ? info.detach() : nullptr;
}

}  // namespace Quorix
