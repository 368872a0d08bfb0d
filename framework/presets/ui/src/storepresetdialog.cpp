/*
 * Lets the user edit the title, description and subfolder of a preset before it is stored. run
 * copies the three texts from the meta attributes into parameters, passes these to the form runner
 * through runForm, and writes them back to the same attributes only when the answer is 1. The
 * runner is shared by every dialog, so one call of setFormRunner serves them all.
 */
#include "quorix/presets/ui/storepresetdialog.h"

#include "quorix/object/localized.h"
#include "quorix/params/listparam.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/presets/ui/presetcomponent.h"

namespace Quorix {

BEGIN_TRANSLATION_SCOPE("Presets")
LOCALIZED_TEXT(kStoreDialogTitle, "Store Preset")
END_TRANSLATION_SCOPE

namespace {

// The static is built on the first call, so a runner can be set even during another file's static
// initialisation.
StorePresetDialog::FormRunner& formRunner() {
    static StorePresetDialog::FormRunner runner;
    return runner;
}

// A name that finds no parameter gives an empty text, not an error.
String parameterText(ParamContainer& parameters, const char* name) {
    String text;
    if (IParameter* parameter = parameters.findParameter(CString(name)))
        parameter->toString(text);
    return text;
}

}  // namespace

const char* StorePresetDialog::kFormName = "StorePresetDialog";

void StorePresetDialog::setFormRunner(FormRunner runner) {
    formRunner() = std::move(runner);
}

bool StorePresetDialog::hasFormRunner() {
    return bool(formRunner());
}

int32 StorePresetDialog::runForm(ParamContainer& form, const String& title) {
    // Without a form runner (the console) the proposed values stand.
    return formRunner() ? formRunner()(CString(kFormName), form, title) : 1;
}

StorePresetDialog::StorePresetDialog(PresetManager& manager) : manager(manager) {}

bool StorePresetDialog::run(IAttributeList& meta, IAttributeList& classInfo) {
    parameters.addString("Name", 0)->setValue(Variant(PresetMetaInfo::getTitle(meta)), false);
    parameters.addString("Description", 0)->setValue(Variant(PresetMetaInfo::getDescription(meta)), false);
    const String subFolder = PresetMetaInfo::getSubFolder(meta);
    parameters.addString("Subfolder", 0)->setValue(Variant(subFolder), false);
    IParameter* list = parameters.addList("subfolderList", 0);
    if (auto* folders = nativeCast<ListParam>(list)) {
        for (const String& folder : manager.getSubFolders(classInfo))
            if (!folder.isEmpty())
                folders->appendString(folder, -1);
        Variant current(subFolder);
        current.share();
        // Empty folder names were skipped above, so a preset without a subfolder has no entry of
        // its own here.
        if (!folders->selectValue(current, false))
            folders->setFlag(ParamFlags::kAppearance, true);
        folders->setFlag(ParamFlags::kSignalAlways, true);
    }

    if (runForm(parameters, kStoreDialogTitle.getText()) != 1)
        return false;
    meta.setAttribute(PresetMetaInfo::kDocumentTitle, Variant(parameterText(parameters, "Name")));
    meta.setAttribute(PresetMetaInfo::kDocumentDescription, Variant(parameterText(parameters, "Description")));
    // The text parameter decides, not subfolderList: a list choice counts only if it has reached
    // "Subfolder" by now.
    meta.setAttribute(PresetMetaInfo::kPresetSubFolder, Variant(parameterText(parameters, "Subfolder")));
    return true;
}

}  // namespace Quorix
