// The preset trader, the child of a preset component through which a preset is loaded from any
// file, preset files are imported into the user's preset folders and the target's state is
// exported in any writable format. Imports end with one summary alert.
//
// Imported files are only opened as presets by the preset handlers; a chosen folder is searched
// without following links out of it, for at most kMaxImportFiles files. An import shows its
// progress ("Importing Preset", one step per file) and can be canceled.
#pragma once

#include "quorix/actions/actionjournal.h"
#include "quorix/component/component.h"
#include "quorix/object/url.h"

#include <vector>

namespace Quorix {

class PresetComponent;
struct IMenu;

class PresetTrader : public Component {
public:
    DECLARE_CLASS(PresetTrader, Component)

    explicit PresetTrader(PresetComponent* owner = nullptr);
    PresetTrader(const PresetTrader& other);

    static constexpr int32 kMaxImportFiles = 10000;
    // The most files looked at in one import (kMaxImportFiles unless set).
    void setImportLimit(int32 limit) { importLimit = limit; }

    void setOwner(PresetComponent* component) { owner = component; }
    // The named commands of the trader's table, in order ("Import Preset", "Export Preset",
    // "Load Preset File"); the unnamed entry takes every other "Presets" command.
    static const std::vector<const char*>& getCommandNames();
    // The file types of the handlers that import (or export) for the owner's target; left as
    // they were without a target.
    void collectFileTypes(bool forExport);
    const std::vector<FileType>& getFileTypes() const { return fileTypes; }

    // The progress display of the imports (none set: the program's, createProgressNotification).
    void setProgressDialog(IProgressNotify* dialog) { progressDialog = share(dialog); }
    // Imports the files (folders with the files below them) behind the progress display, whose
    // Cancel stops the import and takes back what it copied; with a component the first preset
    // of its class is restored. False only when there is no preset handler.
    bool importPresets(const std::vector<Url>& urls, PresetComponent* component);
    void exportPreset(const String& title, const FileType* fileType);

    // The preset menu's items of the trader.
    void addMenuItems(IMenu& menu);

    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
    void notify(ISubject* subject, const IMessage& message) override;

    // The summary of an import (for the alert): its text and kind (-1 without one).
    struct ImportReport {
        String text;
        int32 kind = -1;
    };
    ImportReport makeReport(int32 imported, const std::vector<String>& failed, bool hasComponent, bool restored,
                            const String& className, bool capped) const;

private:
    PresetComponent* owner = nullptr;
    std::vector<FileType> fileTypes;
    int32 importLimit = kMaxImportFiles;
    AutoPtr<IProgressNotify> progressDialog;

    void selectFiles(std::vector<Url>& urls, int32 mode, const String& title, const FileType* fileType,
                     IAttributeList* meta);
    bool loadCommand(const CommandMsg& message);
    bool importCommand(const CommandMsg& message);
    bool exportCommand(const CommandMsg& message);
    bool exportAsCommand(const CommandMsg& message);
};

}  // namespace Quorix
