// The store dialog: asks for the name, description and sub-folder of a preset about to be stored
// and writes the answers into its meta information. The dialog is the skin form
// "StorePresetDialog" bound to the parameters "Name", "Description", "Subfolder" and
// "subfolderList"; whoever can show forms (the window) sets the form runner. Without one (the
// console) the proposed values are taken as they are.
#pragma once

#include "quorix/params/paramcontainer.h"

#include <functional>

namespace Quorix {

class PresetManager;

class StorePresetDialog {
public:
    // Shows the form with the parameters as its controller and answers the dialog's result:
    // 1 confirms.
    using FormRunner = std::function<int32(const CString& formName, ParamContainer& parameters, const String& title)>;
    static void setFormRunner(FormRunner runner);
    static bool hasFormRunner();
    // The form "StorePresetDialog" over the parameters through the runner; 1 without one.
    static int32 runForm(ParamContainer& parameters, const String& title);

    static const char* kFormName;  // "StorePresetDialog"

    explicit StorePresetDialog(PresetManager& manager);

    // True when the user confirmed; meta then holds the answers. classInfo names the class whose
    // known sub-folders the list offers.
    bool run(IAttributeList& meta, IAttributeList& classInfo);

    // The dialog's parameters, as the form sees them while it runs.
    ParamContainer& getParameters() { return parameters; }

private:
    PresetManager& manager;
    ParamContainer parameters;
};

}  // namespace Quorix
