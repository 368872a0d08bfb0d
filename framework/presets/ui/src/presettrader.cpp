/*
 * Loads, imports and exports preset files for a preset component. Commands of the "Presets"
 * category arrive in interpretCommand() and go on to a handler, which collects the usable file
 * types, asks for files and then does the work. The type list is shared by these steps and serves
 * reading or writing, so it must be collected for the right direction before a dialog opens. An
 * import checks and copies files first and announces the copies to the manager in a second pass,
 * so that canceling can simply delete them.
 */
#include "quorix/presets/ui/presettrader.h"

#include "quorix/actions/actionjournal.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/fileselector.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/params/parammenu.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/presets/store/presetwriting.h"
#include "quorix/presets/ui/presetcomponent.h"
#include "quorix/storage/packageinfo.h"
#include "quorix/system/errorhandler.h"
#include "quorix/system/openedfile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <typeinfo>

namespace Quorix {

BEGIN_TRANSLATION_SCOPE("Presets")
LOCALIZED_TEXT(kImportPresetText, "Import Preset")
LOCALIZED_TEXT(kExportPresetText, "Export Preset")
LOCALIZED_TEXT(kExportFormatText, "Export %(1)")
LOCALIZED_TEXT(kLoadPresetText, "Load Preset")
LOCALIZED_TEXT(kLoadPresetFileText, "Load Preset File")
LOCALIZED_TEXT(kImportingPresetText, "Importing Preset")
LOCALIZED_TEXT(kExportFailedText, "Preset file export failed.")
LOCALIZED_TEXT(kOneImportedText, "One preset file was imported.")
LOCALIZED_TEXT(kManyImportedText, "%(1) preset files were imported.")
LOCALIZED_TEXT(kNotForClassText, "But it's not a preset for %(1)!")
LOCALIZED_TEXT(kNoneForClassText, "But none of them is a preset for %(1)!")
LOCALIZED_TEXT(kOneFailedText, "This file could not be imported:")
LOCALIZED_TEXT(kManyFailedText, "These %(1) files could not be imported:")
LOCALIZED_TEXT(kTooManyFilesText, "Only the first %(1) files of the chosen folders were looked at.")
END_TRANSLATION_SCOPE

namespace {

namespace fs = std::filesystem;

// Used both for the menu items made here and for matching incoming commands, so the two cannot
// drift apart.
const CString kTraderCategory("Presets");

// A preset file up to this size is read into memory once to be checked; a larger one is read
// through its package from the file.
constexpr int64 kReadInMemoryLimit = 16 * 1024 * 1024;

String formatted(const String& format, const Variant& argument) {
    String text;
    text.appendFormat(format, argument);
    return text;
}

String withEllipsis(const String& text) {
    String titled = text;
    titled.appendASCII("...");
    return titled;
}

// Falls back to the application's alert service when no alert object can be created.
void showMessage(const String& text, int32 kind) {
    if (auto alert = createPlugInInstance<IAlert>(kAlertClass)) {
        alert->setMessage(text, kind);
        alert->run();
        return;
    }
    GetAlertService()->showAlert(text, kind);
}

// An empty result means that the URL could not be turned into a path; callers test for it.
std::string posixPath(const IUrl& url) {
    char buffer[4096];
    return url.toPosixPath(buffer, int32(sizeof buffer)) ? std::string(buffer) : std::string();
}

// The files below a chosen folder, in name order, without following a link out of it, at most
// limit of them all told; capped is set when files were left out for the limit.
void addFolderFiles(std::vector<Url>& files, const std::string& folder, int32 limit, bool& capped) {
    // Passing an error code keeps the file system calls from throwing file system errors, so an
    // unreadable folder ends the search instead of the import.
    std::error_code error;
    // Resolves links in the chosen path itself, so that it can be compared with the resolved link
    // targets below.
    const fs::path root = fs::canonical(folder, error);
    if (error)
        return;
    std::vector<fs::path> found;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::directory_entry& entry = *it;
        // Links have to be caught first, because is_regular_file() follows them and would accept
        // one that leads elsewhere.
        if (entry.is_symlink(error)) {
            // A link is taken only when it leads to a file inside the chosen folder.
            const fs::path target = fs::weakly_canonical(entry.path(), error);
            // Compares whole path parts, not characters: with the root "/a/Sets", the target
            // "/a/Sets2/x" differs at the second name, although its text begins the same. Reaching
            // the root's end means that the target lies below it.
            const auto [rootEnd, unused] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
            (void)unused;
            if (error || rootEnd != root.end() || !fs::is_regular_file(target, error))
                continue;
        } else if (!entry.is_regular_file(error)) {
            // Folders are passed over as entries, but the iterator still goes down into them.
            continue;
        }
        // Counts the files of earlier folders too. The flag is set when one more file turns up
        // beyond the limit, so a folder that exactly fills it is not reported as cut.
        if (int32(files.size() + found.size()) >= limit) {
            capped = true;
            break;
        }
        found.push_back(entry.path());
    }
    // Directory iteration has no defined order. Files already in the list from earlier choices
    // keep their places.
    std::sort(found.begin(), found.end());
    for (const fs::path& path : found) {
        Url url;
        url.fromPosixPath(path.c_str(), IUrl::kFile);
        files.push_back(url);
    }
}

}  // namespace

DEFINE_CLASS(PresetTrader, Component)

PresetTrader::PresetTrader(PresetComponent* owner) : Component(String::fromASCII("PresetTrader")), owner(owner) {}

// The copy works for the same owner and does not take over the collected file types.
PresetTrader::PresetTrader(const PresetTrader& other) : Component(other), owner(other.owner) {}

// The export commands for single formats are not listed, since their names depend on the handlers
// registered at run time.
const std::vector<const char*>& PresetTrader::getCommandNames() {
    static const std::vector<const char*> names = {"Import Preset", "Export Preset", "Load Preset File"};
    return names;
}

// Asks for the types whose handlers can import, or export, presets of the mediator's current
// target. Without a target there is nothing to ask for.
void PresetTrader::collectFileTypes(bool forExport) {
    IPresetMediator* mediator = owner ? owner->getMediator() : nullptr;
    IUnknown* target = mediator ? mediator->getPresetTarget() : nullptr;
    if (!target)
        return;
    // The list holds one direction at a time, so import and export types must not mix.
    fileTypes.clear();
    owner->getPresetSystem().getRegistry().collectFileTypes(
        fileTypes, target, forExport ? kPresetHandlerCanExport : kPresetHandlerCanImport);
}

// Adds the chosen files to urls and leaves it untouched when the dialog is canceled or cannot be
// shown, so callers take an empty list as nothing chosen. A given file type limits the dialog to
// that one filter.
void PresetTrader::selectFiles(std::vector<Url>& urls, int32 mode, const String& title, const FileType* fileType,
                               IAttributeList* meta) {
    if (fileTypes.empty())
        return;
    auto selector = createPlugInInstance<IFileSelector>(kFileSelectorClass);
    if (!selector)
        return;
    if (fileType)
        selector->addFilter(*fileType);
    else
        for (const FileType& type : fileTypes)
            selector->addFilter(type);
    // Meta information serves to suggest a start folder and a file name. Loading passes none,
    // which leaves the folder to the dialog.
    if (meta && owner) {
        if (IPresetHandler* handler = owner->getPresetSystem().getRegistry().findHandlerForFileType(
                fileType ? *fileType : fileTypes.front())) {
            Url start;
            if (mode == IFileSelector::kSaveFile ? handler->getWriteLocation(start, meta)
                                                 : handler->getReadLocation(start, meta, 0)) {
                // The class folder may not exist before its first preset is saved, so this climbs
                // at most two levels: if "Vendor/Synth" is missing but "Vendor" exists, the dialog
                // starts in "Vendor".
                for (int32 i = 0; i < 2 && !GetFileSystem()->fileExists(start); ++i)
                    start.ascend();
                selector->setFolder(start);
                if (mode == IFileSelector::kSaveFile) {
                    String name = PresetMetaInfo::getTitle(*meta);
                    if (!name.isEmpty())
                        selector->setFileName(name);
                }
            }
        }
    }
    if (!selector->run(mode, title, nullptr, 0))
        return;
    // Paths are numbered from zero and end with the first null; 1024 bounds the loop.
    for (int32 i = 0; i < 1024; ++i) {
        IUrl* chosen = selector->getPath(i);
        if (!chosen)
            break;
        urls.emplace_back(*chosen);
    }
}

// Builds one message out of up to three parts: what was imported, what failed, and whether the
// limit cut the list. With 3 imported and 1 failed it is a warning that gives the count first and
// the failed name below.
PresetTrader::ImportReport PresetTrader::makeReport(int32 imported, const std::vector<String>& failed, bool hasComponent,
                                                    bool restored, const String& className, bool capped) const {
    ImportReport report;
    if (imported > 0) {
        report.kind = IAlert::kInformation;
        report.text = imported == 1 ? kOneImportedText.getText() : formatted(kManyImportedText.getText(), Variant(imported));
        // Files were imported, but none could be restored into the component that asked for them,
        // so the text adds that they are for something else.
        if (hasComponent && !restored) {
            report.kind = IAlert::kWarning;
            report.text.appendASCII("\n");
            report.text.append(formatted(imported == 1 ? kNotForClassText.getText() : kNoneForClassText.getText(),
                                         Variant(className)));
        }
    }
    if (!failed.empty()) {
        // A failure is an error when nothing was imported and a warning when some files made it.
        report.kind = imported == 0 ? IAlert::kError : IAlert::kWarning;
        if (!report.text.isEmpty())
            report.text.appendASCII("\n\n");
        report.text.append(failed.size() == 1 ? kOneFailedText.getText()
                                              : formatted(kManyFailedText.getText(), Variant(int32(failed.size()))));
        report.text.appendASCII("\n\n");
        // Keeps the alert to a readable height: of 25 failures the heading gives the full number,
        // 20 names follow, and "..." stands for the rest.
        for (size_t i = 0; i < failed.size() && i < 20; ++i) {
            if (i > 0)
                report.text.appendASCII("\n");
            report.text.append(failed[i]);
        }
        if (failed.size() > 20)
            report.text.appendASCII("\n...");
    }
    if (capped) {
        // A kind below zero means that no part has set it yet; an error or warning from above is
        // kept.
        if (report.kind < 0)
            report.kind = IAlert::kWarning;
        if (!report.text.isEmpty())
            report.text.appendASCII("\n\n");
        report.text.append(formatted(kTooManyFilesText.getText(), Variant(importLimit)));
    }
    return report;
}

// Copies the given files, and the files in given folders, to the places their meta information
// calls for. If a component is passed, one fitting preset is also restored into it. The result is
// false when there is no handler to do the work; failed files and a canceled import still return
// true, as the command was dealt with.
bool PresetTrader::importPresets(const std::vector<Url>& urls, PresetComponent* component) {
    // Without a component the owner still supplies the manager and the registry, but nothing is
    // restored.
    PresetComponent* system = component ? component : owner;
    PresetManager& manager = system ? system->getManager() : PresetManager::instance();
    IPresetFileRegistry& registry = system ? system->getPresetSystem().getRegistry() : *PresetFileRegistry::instance();
    IPresetHandler* handler = component ? component->findHandler(component->getMimeType()) : registry.getDefaultHandler();
    if (!handler)
        return false;
    AutoPtr<IAttributeList> componentMeta;
    Url targetFolder;
    // Works out where the component's own presets are kept. The second pass compares each copy's
    // folder with this one to tell which presets belong to the component.
    if (component) {
        componentMeta = adopt(component->newMetaInfo());
        handler->getWriteLocation(targetFolder, componentMeta.get());
    }

    std::vector<Url> files;
    bool capped = false;
    for (const Url& url : urls) {
        // Tested before each choice, so the flag is set when a choice is left over and not when
        // the last one just fills the limit.
        if (int32(files.size()) >= importLimit) {
            capped = true;
            break;
        }
        const std::string path = posixPath(url);
        std::error_code error;
        if (!path.empty() && fs::is_directory(path, error))
            addFolderFiles(files, path, importLimit, capped);
        else
            files.push_back(url);
    }

    // Each file is opened as a preset by the handlers, nothing else; a good one is copied into
    // its class folder under a name no other file there has. A native file is opened once: a
    // preset file's package is read from its bytes, and the same open file is copied, into a
    // new file only (a name that is taken is made unique and tried again). Kinds of preset file
    // that read their meta information otherwise read it themselves.
    std::vector<String> failed;
    // Serves two ends: deleting the copies after a cancel, or opening and announcing them in the
    // second pass.
    std::vector<Url> copies;
    std::set<std::string> folders;  // class folders made (or found) during this import
    // The progress: one step per file, the file's name as its text; Cancel stops before the
    // next file, and a canceled import takes back the copies it made.
    AutoPtr<IProgressNotify> progress;
    // A progress object that was set beforehand is preferred; otherwise a new one is made. Without
    // files there is no progress at all.
    if (!files.empty())
        progress = progressDialog ? progressDialog : ActionJournal::createProgressNotification();
    if (progress) {
        progress->setTitle(kImportingPresetText.getText());
        progress->beginProgress();
    }
    bool canceled = false;
    for (size_t index = 0; index < files.size(); ++index) {
        const Url& file = files[index];
        String name;
        file.getName(name, true);
        if (progress) {
            if ((canceled = progress->isCanceled()))
                break;
            progress->setProgressText(name);
            // The share of files already done: at the third of four files, index 2 gives 0.5.
            progress->updateProgress({double(index) / double(files.size()), 0});
        }
        const OpenedFile source(posixPath(file));
        auto preset = adopt(manager.openPreset(file));
        if (preset && source.isOpen() && source.getSize() <= kReadInMemoryLimit)
            if (auto* presetFile = nativeCast<PresetFile>(preset.get());
                presetFile && typeid(*presetFile) == typeid(PresetFile)) {
                // Declared before the package so that it is destroyed after it, as the package is
                // opened on this buffer. The size fits an int32 because of the 16 MiB limit tested
                // above.
                std::vector<char> bytes;
                AutoPtr<IPackage> package;
                if (!source.readAll(bytes) || bytes.empty() ||
                    !GetPackageHandler()->openMemoryPackage(bytes.data(), int32(bytes.size()), package.receive(),
                                                            nullptr) ||
                    !package) {
                    // An unreadable, empty or broken package is listed by name, and the import
                    // goes on with the next file.
                    failed.push_back(name);
                    continue;
                }
                presetFile->readMetaInfo(*package);
            }
        // A file that is no preset package has no meta information to read (an empty list).
        if (!preset || !preset->getMetaInfo() || preset->getMetaInfo()->isEmpty()) {
            failed.push_back(name);
            continue;
        }
        // The place comes from the file's own meta information, not the component's, so one import
        // can spread files over several class folders.
        Url location;
        if (!handler->getWriteLocation(location, preset->getMetaInfo()))
            continue;
        // A file that already lies in its class folder is left alone; copying it would make a
        // second preset of the same content. It does not count as failed.
        Url folder(file);
        folder.ascend();
        if (folder.isEqualUrl(location, false))
            continue;
        Url destination(location);
        if (!destination.descendChecked(name, IUrl::kFile))
            continue;
        const std::string folderPath = posixPath(location);
        // createFolder() is called once per class folder: a hundred files for the same class ask
        // for it a single time. An empty path cannot be remembered reliably, so it asks each time.
        if (folderPath.empty() || !folders.count(folderPath)) {
            if (!GetFileSystem()->createFolder(location))
                continue;
            folders.insert(folderPath);
        }
        bool copied = false;
        if (source.isOpen()) {
            // The error tells why a copy failed. EEXIST alone leads to another try, up to four in
            // all, while something like a full disk ends the attempts at once.
            int error = 0;
            copied = source.copyTo(posixPath(destination), error);
            // The name is taken (or the unique one was taken meanwhile): a few unique names.
            for (int32 attempt = 0; !copied && error == EEXIST && attempt < 3; ++attempt) {
                destination.makeUnique();
                copied = source.copyTo(posixPath(destination), error);
            }
        } else {
            // Reached when the source could not be opened by its path. The file system service
            // does the copying, so the name is made unique beforehand.
            if (GetFileSystem()->fileExists(destination))
                destination.makeUnique();
            copied = GetFileSystem()->copyFile(destination, file, 0, nullptr);
        }
        if (copied)
            copies.push_back(destination);
        else
            failed.push_back(name);
    }

    if (progress) {
        // Asks once more, since Cancel may have been pressed during the last file, after the
        // loop's own check.
        canceled = canceled || progress->isCanceled();
        if (!canceled)
            progress->updateProgress({1., 0});
        progress->endProgress();
    }
    // Deletes the copies, which the manager has not been told about yet. Class folders made on the
    // way stay, and no report is shown.
    if (canceled) {
        for (const Url& destination : copies)
            GetFileSystem()->removeFile(destination, 0);
        return true;
    }

    int32 imported = 0;
    bool restored = false;
    // Opens each preset again from its new place, so that the manager and the component get the
    // copy and not the source file.
    for (const Url& destination : copies) {
        auto preset = adopt(manager.openPreset(destination));
        if (!preset)
            continue;
        manager.presetCreated(destination, preset.get());
        ++imported;
        // Tries the copies in order until one is restored. If the second of three belongs to the
        // component, the third is announced but not restored.
        if (component && !restored) {
            Url folder(destination);
            folder.ascend();
            if (folder.isEqualUrl(targetFolder, false))
                restored = component->restorePreset(preset.get());
        }
    }

    // Empty without a component, in which case makeReport() does not use it.
    const String className = componentMeta ? PresetMetaInfo::getClassName(*componentMeta) : String();
    const ImportReport report = makeReport(imported, failed, component != nullptr, restored, className, capped);
    // Nothing is shown when no part of the report has set a kind.
    if (report.kind >= 0)
        showMessage(report.text, report.kind);
    return true;
}

// Asks for a place and writes the mediator's current preset there. A null file type offers all
// collected types and lets the chosen file decide.
void PresetTrader::exportPreset(const String& title, const FileType* fileType) {
    IPresetMediator* mediator = owner ? owner->getMediator() : nullptr;
    if (!mediator)
        return;
    auto meta = adopt(new PackageInfo);
    // Filled before the dialog opens, because the start folder and the suggested name are taken
    // from it.
    mediator->getPresetMetaInfo(*meta->asAttributeList());
    std::vector<Url> urls;
    selectFiles(urls, IFileSelector::kSaveFile, title, fileType, meta->asAttributeList());
    if (urls.empty())
        return;
    Url url = urls.front();
    String name;
    url.getName(name, false);
    // The name chosen in the dialog replaces the title, so the written preset is called what its
    // file is called.
    meta->setString(PresetMetaInfo::kDocumentTitle, name);

    IPresetFileRegistry& registry = owner->getPresetSystem().getRegistry();
    FileType type = fileType ? *fileType : url.getFileType();
    IPresetHandler* handler = registry.findHandlerForFileType(type);
    // A type without a handler falls back to the default handler. The type then changes with it,
    // so that the file's ending matches what is written.
    if (!handler) {
        handler = registry.getDefaultHandler();
        if (handler)
            type = handler->getFileType();
    }
    if (!handler)
        return;
    // Old messages are dropped first, so the detail shown after a failure comes from this export.
    GetErrorHandler()->clear();
    // Has to wait until the handler is settled, since the fallback above may have changed the
    // type.
    url.setFileType(type, true);
    if (!writePreset(owner->getManager(), url, meta->asAttributeList(), *handler, *mediator, 2)) {
        String detail;
        GetErrorHandler()->getErrorMessage(detail);
        if (auto alert = createPlugInInstance<IAlert>(kAlertClass)) {
            alert->setError(kExportFailedText.getText(), detail, -1);
            alert->run();
        }
    }
    // Leaves no message of this export behind for whatever reads the error handler next.
    GetErrorHandler()->clear();
}

// Adds the load and import items when some type can be read, and one export item for each type
// that can be written.
void PresetTrader::addMenuItems(IMenu& menu) {
    // A separator is needed only below existing items; an empty menu would otherwise begin with
    // one.
    if (menu.countItems() > 0) {
        MenuItem separator;
        separator.flags = MenuItem::kSeparator;
        menu.addItem(separator);
    }
    // The title is translated for display, while the name stays fixed, because interpretCommand()
    // compares it.
    auto add = [&menu](const String& title, const CString& name) {
        MenuItem item;
        item.title = withEllipsis(title);
        item.category = kTraderCategory;
        item.name = name;
        menu.addItem(item);
    };
    collectFileTypes(false);
    if (!fileTypes.empty()) {
        add(kLoadPresetFileText.getText(), CString("Load Preset File"));
        add(kImportPresetText.getText(), CString("Import Preset"));
    }
    collectFileTypes(true);
    for (const FileType& type : fileTypes) {
        // Carries the format in the command name: the extension "abc" gives "Export abc", from
        // which exportAsCommand() reads "abc" again.
        MutableCString name("Export ");
        name.appendString(type.extension, Encoding::kUTF8);
        add(formatted(kExportFormatText.getText(), Variant(type.description)), name);
    }
}

// Puts the preset commands into a menu that is about to be extended. This signal ends here even
// when its argument is no menu; other messages go to the base class.
void PresetTrader::notify(ISubject* subject, const IMessage& message) {
    if (message.getID() == ParamSignals::kExtendMenu && message.getArgCount() > 0) {
        if (auto menu = queryInterfacePtr<IMenu>(message.getArg(0).objectValue()))
            addMenuItems(*menu);
        return;
    }
    Component::notify(subject, message);
}

// Accepts the preset category in addition to those the base class knows.
bool PresetTrader::checkCommandCategory(const CommandMsg& message) {
    return message.category == kTraderCategory || Component::checkCommandCategory(message);
}

// Restores a file directly from where it lies, without copying it as an import does.
bool PresetTrader::loadCommand(const CommandMsg& message) {
    IPresetMediator* mediator = owner ? owner->getMediator() : nullptr;
    if (!mediator || !mediator->getPresetTarget())
        return false;
    // A check asks whether the command is possible now, so it must return before any dialog opens.
    if (message.isCheckOnly())
        return true;
    collectFileTypes(false);
    std::vector<Url> urls;
    selectFiles(urls, IFileSelector::kOpenFile, kLoadPresetText.getText(), nullptr, nullptr);
    if (!urls.empty())
        owner->restorePresetAt(urls.front());
    return true;
}

bool PresetTrader::importCommand(const CommandMsg& message) {
    if (message.isCheckOnly())
        return true;
    // The desktop is offered the command first; if it takes it, no dialog is opened here.
    if (IDesktop* desktop = GetDesktop())
        if (desktop->handleCommand(asUnknown(), message.category, message.name))
            return true;
    // Gives the dialog its start folder; without an owner the list is null and no folder is
    // suggested.
    AutoPtr<IAttributeList> meta = owner ? adopt(owner->newMetaInfo()) : AutoPtr<IAttributeList>();
    collectFileTypes(false);
    std::vector<Url> urls;
    // Chosen as files to open: the file dialogs know opening and saving only.
    selectFiles(urls, IFileSelector::kOpenFile, kImportPresetText.getText(), nullptr, meta.get());
    // With nothing chosen there are no files to go through, so nothing is copied and no progress
    // appears.
    return importPresets(urls, owner);
}

bool PresetTrader::exportCommand(const CommandMsg& message) {
    if (message.isCheckOnly())
        return true;
    if (IDesktop* desktop = GetDesktop())
        if (desktop->handleCommand(asUnknown(), message.category, message.name))
            return true;
    // Replaces any import types left from an earlier command, as the dialog offers what is in the
    // list.
    collectFileTypes(true);
    exportPreset(kExportPresetText.getText(), nullptr);
    return true;
}

// Handles the names made by addMenuItems(). A name without the prefix or with an unknown extension
// returns false and so reaches the base class.
bool PresetTrader::exportAsCommand(const CommandMsg& message) {
    const char* name = message.name.text();
    if (!name || std::strncmp(name, "Export ", 7) != 0)
        return false;
    // Skips the seven characters of "Export ", the blank included.
    const String extension = String::fromUTF8(name + 7);
    // Needed for a mere check as well, since the answer depends on whether the format is on offer.
    collectFileTypes(true);
    for (const FileType& type : fileTypes)
        if (type.extension.isIdentical(extension)) {
            if (!message.isCheckOnly()) {
                // A copy, because a reference into the list would dangle if the list were
                // collected again while the dialog is open.
                const FileType chosen = type;
                exportPreset(formatted(kExportFormatText.getText(), Variant(chosen.description)), &chosen);
            }
            return true;
        }
    return false;
}

bool PresetTrader::interpretCommand(const CommandMsg& message) {
    if (message.category == kTraderCategory) {
        bool handled;
        // The fixed names are compared first. "Export Preset" also begins with "Export ", so
        // exportAsCommand() would otherwise take "Preset" for an extension.
        if (message.name == CString("Import Preset"))
            handled = importCommand(message);
        else if (message.name == CString("Export Preset"))
            handled = exportCommand(message);
        else if (message.name == CString("Load Preset File"))
            handled = loadCommand(message);
        else
            handled = exportAsCommand(message);
        // A command of this category that was not handled still goes to the base class.
        if (handled)
            return true;
    }
    return Component::interpretCommand(message);
}

}  // namespace Quorix
