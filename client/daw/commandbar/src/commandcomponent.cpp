/*
 * Runs the command bar: it joins the model to its files, to the host's commands and to the views.
 * initialize loads the user's file, merges newer defaults into it and adds the placeholders used
 * for editing; saveCommands takes these out, writes and puts them back. Changes of the model
 * return through notify, which updates title flags and the list of pages. Commands of the bar go
 * from interpretCommand to the editing methods, while commands for the host pass through the two
 * handlers to invokeCommand, which sends them or, in edit mode, opens the choice of a button's
 * command.
 */
#include "tessaly/commandbar/commandcomponent.h"

#include <sys/stat.h>
#include <cstring>
#include <unistd.h>

#include "quorix/client/clientroot.h"
#include "quorix/client/pagescomponent.h"
#include "quorix/gui/alert.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/colorpalette.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/localized.h"
#include "quorix/params/parammenu.h"
#include "quorix/object/attributes.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "quorix/storage/file.h"
#include "quorix/storage/settings.h"
#include "quorix/system/filestream.h"
#include "tessaly/commandbar/commandbarlayout.h"
#include "tessaly/commandbar/commanditems.h"
#include "tessaly/daw/dawclient.h"

namespace Tessaly {

namespace {

constexpr char kUserFileName[] = "commands.xml";
constexpr char kDefaultsFileName[] = "commandbar.xml";
constexpr char kBuiltInFile[] = "resource:///commandbar.xml";
constexpr char kTemporarySuffix[] = ".tmp";
constexpr char kBackupSuffix[] = ".bak";
constexpr char kSettingsSection[] = "CommandComponent";
constexpr char kScaleY[] = "scaleY";
constexpr char kScaleYProperty[] = "CommandBarViewScaleY";
constexpr char kChanged[] = "changed";
constexpr char kAutoSaveSettings[] = "AutoSaveSettings";
// The state of the panel's host item in which the bar is not edited.
constexpr int32 kHostStateNoEditing = 2;
constexpr char kSettingsSignal[] = "Quorix.Settings";
constexpr char kNavigation[] = "Navigation";
constexpr char kBack[] = "Back";
constexpr char kReset[] = "Reset";
constexpr char kToggleSectionPlayback[] = "Toggle Section Playback Mode";
constexpr char kLayoutHelper[] = "LayoutHelper";
constexpr char kRestoreScrollPos[] = "restoreScrollPos";
constexpr char kEditCategory[] = "Edit";
constexpr char kDeleteCommand[] = "Delete";

// Ties a parameter of this component to one host command by category and name; the constructor
// makes a command parameter of every row.
struct CommandParamEntry {
    const char* parameter;
    const char* category;
    const char* name;
};

constexpr CommandParamEntry kCommandParams[] = {
    {"nextMarker", "Marker", "Goto Next Marker"},
    {"prevMarker", "Marker", "Goto Previous Marker"},
    {"prevChannel", "Console", "Previous Channel"},
    {"nextChannel", "Console", "Next Channel"},
    {"insertMarker", "Marker", "Insert"},
    {"undo", "Edit", "Undo"},
    {"redo", "Edit", "Redo"},
    {"showFxEditor", "Console", "Show Channel Editor"},
    {"showInstrumentEditor", "Console", "Show Instrument Editor"},
    {"editParam", "Automation", "Show Current Parameter"},
    {"addInsert", "Console", "Add Insert"},
    {"addPostInsert", "Console", "Add Post Fader Insert"},
    {"addSend", "Console", "Add Send"},
    {"addMixFX", "Console", "Select Mix FX"},
};

// The global handler takes commands of these categories only and leaves others to the rest of the
// command table.
constexpr const char* kHostCategories[] = {"Transport", "Devices", "Show", "Arranger"};

String ascii(const char* text) {
    return String::fromASCII(text);
}

// A text of the editing scope "Edit" in the application's language, looked up at each use
// (edits are rare; a cached text would miss a table set later).
String editText(const char* text) {
    return LocalizedString(kEditCategory, text).getText();
}

void logWarning(const String& message) {
    GetLogger()->report(LogRecord(message, LogRecord::kWarning));
}

String urlText(const IUrl& url) {
    String text;
    url.getUrl(text, false);
    return text;
}

// Stays in the file's folder and adds the suffix to its name: ".tmp" while the user's file is
// written, ".bak" for the copy of one that cannot be read.
Url siblingFile(const IUrl& file, const char* suffix) {
    Url sibling(file);
    String name;
    file.getName(name, true);
    name.appendASCII(suffix);
    sibling.setName(name, IUrl::kFile);
    return sibling;
}

// False leaves the model as it was, since loadFrom replaces the tree only after a complete read.
// If the file does not open, the error has a code but no message.
bool loadModel(CommandBarModel& model, const IUrl& url, Error* error) {
    auto stream = adopt(GetFileSystem()->openStream(url, FileMode::kRead, 0));
    if (!stream) {
        if (error) {
            *error = Error();
            error->code = Error::kCannotOpen;
        }
        return false;
    }
    return model.loadFrom(*stream, error);
}

// A native file that only its owner, this user, may change: anything else may have been put
// there by somebody else.
bool isPrivateFile(const IUrl& url) {
    char path[4096];
    // A location without a native path, such as a resource, cannot be checked and does not pass.
    if (!url.toPosixPath(path, int32(sizeof path)))
        return false;
    struct stat status {};
    if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // Mode 0644 passes; 0664 does not, because the group may write. Reading by others does not
    // matter.
    return status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A key of a group: its "name", else its "title".
Variant groupKey(const CommandBarItem& group) {
    // The name comes first because adviseCommands keeps the untranslated key there when it
    // translates the title, so pages still match between files after the language has changed.
    Variant key;
    group.getAttribute(key, CommandBarKey::kName);
    if (!key.isString() || key.asString().isEmpty())
        group.getAttribute(key, CommandBarKey::kTitle);
    return key;
}

Variant revisionOf(const CommandBarItem& item) {
    Variant value;
    // An item without a revision counts as 0, older than anything that has a positive one.
    if (!item.getAttribute(value, CommandBarKey::kRevision))
        value = int64(0);
    return value;
}

// Keeps an item's "revision" across the changes made while it lives.
class RevisionGuard {
public:
    // Holds a plain pointer, so the item has to outlive the guard. Null is allowed and makes the
    // guard do nothing.
    explicit RevisionGuard(CommandBarItem* item) : item(item) {
        if (item)
            item->getAttribute(revision, CommandBarKey::kRevision);
    }
    ~RevisionGuard() {
        // Set directly on the item, without a change message. An item that had no revision ends
        // without one, because the remembered value is then empty and setAttribute erases on
        // empty.
        if (item)
            item->setAttribute(CommandBarKey::kRevision, revision);
    }
    RevisionGuard(const RevisionGuard&) = delete;
    RevisionGuard& operator=(const RevisionGuard&) = delete;

private:
    CommandBarItem* item;
    Variant revision;
};

void copyAttribute(CommandBarItem& to, const CommandBarItem& from, const CString& name) {
    Variant value;
    // An attribute the source lacks leaves the target's own value alone.
    if (from.getAttribute(value, name))
        to.setAttribute(name, value);
}

void copyGroup(CommandBarModel& model, const CommandBarItem& group) {
    // createItem signals each new item, while copyAttribute is silent, so titles set here do not
    // reach the list of pages by themselves; initialize calls updatePages after merging.
    CommandBarItem* copy = model.createItem(CommandBarClass::kGroup, String(), nullptr, -1);
    copyAttribute(*copy, group, CommandBarKey::kTitle);
    for (int32 i = 0; i < group.countChildren(); i++) {
        const CommandBarItem* button = group.getChild(i);
        // Placeholders are not copied; addEditItems makes them anew.
        if (!button->isType(CommandBarType::kButton))
            continue;
        CommandBarItem* made = model.createItem(CommandBarClass::kButton, String(), copy, -1);
        copyAttribute(*made, *button, CommandBarKey::kTitle);
        copyAttribute(*made, *button, CommandBarKey::kColor);
        copyAttribute(*made, *button, CommandBarKey::kCommandCategory);
        copyAttribute(*made, *button, CommandBarKey::kCommandName);
    }
    // Taken along so that a later merge can compare this page: mergeFile does not replace a page
    // whose revision is 0.
    copyAttribute(*copy, group, CommandBarKey::kRevision);
}

// Tells the component when its question is answered.
class QuestionHandler : public Object, public IAsyncCompletionHandler {
public:
    explicit QuestionHandler(std::function<void()> done) : done(std::move(done)) {}
    QUORIX_UNKNOWN_FORWARD(Object)
    void onCompleted(IAsyncOperation&) override {
        if (done)
            done();
    }
    std::function<void()> done;
};

tresult QuestionHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAsyncCompletionHandler)
    return Object::queryInterface(iid, object);
}

AutoPtr<Component> makeCommandComponent() {
    return adopt<Component>(new CommandComponent);
}

}  // namespace

//------------------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------------------

DEFINE_CLASS_RECORD(CommandComponent, Component, nullptr, nullptr, false)

CommandComponent::Locations CommandComponent::Locations::fromSystem() {
    Locations locations;
    Url folder;
    // If the system has no such folder, the location stays empty: loadUserFile then reads nothing
    // and writeUserFile reports an error.
    if (GetSystem()->getLocation(folder, ISystem::kContentLocation)) {
        locations.userFile = folder;
        locations.userFile.descend(ascii(kUserFileName), IUrl::kFile);
    }
    // The user's own settings folder, never a folder that others may write.
    Url settings;
    if (GetSystem()->getLocation(settings, ISystem::kSettingsLocation)) {
        locations.defaultsFile = settings;
        locations.defaultsFile.descend(ascii(kDefaultsFileName), IUrl::kFile);
    }
    locations.builtInFile = Url(ascii(kBuiltInFile), IUrl::kFile);
    return locations;
}

CommandComponent::CommandComponent() : CommandComponent(Locations::fromSystem()) {}

CommandComponent::CommandComponent(const Locations& locations)
    : Component(ascii(kName)), locations(locations), model(adopt(new CommandBarModel)) {
    // Observed from the start, so changes made while files are loaded already arrive in notify.
    model->addObserver(asObserver());
    addObject("commandBar", model->asUnknown());
    // Not part of the file; loadFrom carries it over to each new root.
    model->getRoot().setAttribute("acceptedChildClasses",
                                  Variant(ascii("CommandBar.Group,CommandBar.CustomItem")));
    // Both handlers refer back to this component without keeping it alive, so the destructor has
    // to take the global one out of the command table.
    commandHandler = adopt(new CommandHandler(*this));
    globalCommandHandler = adopt(new GlobalCommandHandler(*this));
    addObject("commandHandler", static_cast<ICommandHandler*>(commandHandler.get()));
    GetCommandTable()->addHandler(globalCommandHandler.get());

    auto madeInspector = adopt(new CommandItemInspector(*model));
    // The plain pointer is taken before addChild receives the reference, and it is good for as
    // long as the child stays in this component. The selector and the pages are handled the same
    // way.
    inspector = madeInspector.get();
    addChild(std::move(madeInspector));
    auto madeSelector = adopt(new CommandItemSelector(*model));
    selector = madeSelector.get();
    addChild(std::move(madeSelector));
    auto madePages = adopt(new PagesComponent(ascii("Pages")));
    pages = madePages.get();
    addChild(std::move(madePages));

    parameters.addParam("editMode", kEditModeTag);
    for (const CommandParamEntry& entry : kCommandParams)
        if (IParameter* parameter = parameters.addCommand(entry.category, entry.name, entry.parameter, 0))
            parameter->connect(commandHandler.get(), 0);

    // Serves until the host sends its own list. The selector holds a reference of its own, so each
    // new catalogue must be handed to it as well.
    catalog = adopt(new CommandCatalog);
    catalog->setup();
    selector->setCatalog(catalog.get());
}

CommandComponent::~CommandComponent() {
    if (question) {
        // The handler calls back into this object, so it is detached first; otherwise the
        // cancellation could report to a component that is being destroyed.
        question->setCompletionHandler(nullptr);
        question->cancel();
    }
    model->removeObserver(asObserver());
    // The table must not call a handler whose owner is gone.
    GetCommandTable()->removeHandler(globalCommandHandler.get());
    layoutHelper.assign(nullptr);
    if (pages)
        pages->attachContainer(nullptr);
}

void CommandComponent::ask(const String& text, std::function<void()> onYes) {
    // A second question is dropped with its action; it is not queued.
    if (question)
        return;  // one question at a time
    auto alert = createPlugInInstance<IAlert>(kAlertClass);
    IAsyncOperation* running = nullptr;
    if (alert) {
        alert->setQuestion(text, 0);
        running = alert->runAsync();
    }
    if (!running)
        return;  // no question, no answer
    // Takes over the reference that came with the running operation.
    question = adopt(running);
    // Stored before the handler is attached, so whenever the answer comes, both the question and
    // its action are in place.
    onAgreed = std::move(onYes);
    auto handler = adopt(new QuestionHandler([this] { questionAnswered(); }));
    question->setCompletionHandler(handler.get());
}

void CommandComponent::questionAnswered() {
    // Both are moved out before the action runs: with the member empty, the action may itself ask
    // the next question.
    AutoPtr<IAsyncOperation> answered = std::move(question);
    std::function<void()> action = std::move(onAgreed);
    if (!answered)
        return;
    answered->setCompletionHandler(nullptr);
    Variant answer;
    answered->getResult(answer);
    // Only a completed question answered with yes runs the action; a cancelled one or another
    // answer just ends it.
    if (answered->getState() == IAsyncOperation::kCompleted && answer.isInt() && answer.intValue() == IAlert::kYes &&
        action)
        action();
}

void CommandComponent::registerMaker() {
    // Starts from the parts already set, so the makers registered by others are kept.
    DAWClientParts parts = DAWClientComponent::getParts();
    parts.makeCommands = &makeCommandComponent;
    DAWClientComponent::setParts(parts);
}

namespace {

// The DAW client roots made from now on get their command bar.
struct MakerRegistration {
    // Runs while static objects are set up, so linking this code in is enough to register the bar.
    MakerRegistration() { CommandComponent::registerMaker(); }
} makerRegistration;

}  // namespace

//------------------------------------------------------------------------------------------
// Life cycle and files
//------------------------------------------------------------------------------------------

tresult CommandComponent::initialize(IUnknown* initContext) {
    if (Attributes* section = Settings::getUserSettings().getAttributes(ascii(kSettingsSection))) {
        // Keeps the member's present value when the settings hold no scale.
        float value = 0.f;
        if (section->getFloat(kScaleY, value))
            scaleY = value;
    }
    // The order matters, since each merge compares its revision with the one reached so far. With
    // the user's file at 3, the settings folder's at 5 and the built-in one at 4, the second is
    // merged and raises the bar to 5, and the third is then skipped.
    loadUserFile();
    if (!locations.defaultsFile.isEmpty() && isPrivateFile(locations.defaultsFile))
        mergeFile(locations.defaultsFile);
    mergeFile(locations.builtInFile);
    // After the merges, because these append pages at the end, where the placeholder for a new
    // page has to stand.
    addEditItems();
    updatePages(nullptr);
    // Listening starts last, so a request to save cannot meet a bar that is only half loaded.
    autoSave = std::make_unique<SignalSink>(kSettingsSignal, asObserver());
    autoSave->enable(true);
    return Component::initialize(initContext);
}

tresult CommandComponent::terminate() {
    // Stops the automatic saving before the final save.
    autoSave = nullptr;
    saveCommands();
    return Component::terminate();
}

void CommandComponent::loadUserFile() {
    // No file is normal on a first start: the bar stays empty and the merges fill it, without a
    // warning.
    if (locations.userFile.isEmpty() || !GetFileSystem()->fileExists(locations.userFile))
        return;
    Error error;
    if (loadModel(*model, locations.userFile, &error))
        return;
    // The user's file stays untouched until a copy of it is kept.
    userFileUnreadable = true;
    String message = ascii("The command bar ");
    message.append(urlText(locations.userFile));
    message.appendASCII(" cannot be read and is kept as ");
    message.appendASCII(kUserFileName);
    message.appendASCII(kBackupSuffix);
    message.appendASCII(" before it is written again: ");
    message.append(error.message);
    logWarning(message);
}

bool CommandComponent::mergeFile(const IUrl& url) {
    // Read into a model of its own, which nobody observes, so a broken file cannot disturb the
    // bar.
    auto other = adopt(new CommandBarModel);
    if (!loadModel(*other, url, nullptr))
        return false;
    CommandBarItem& root = model->getRoot();
    const CommandBarItem& otherRoot = other->getRoot();
    const Variant revision = revisionOf(otherRoot);
    // Strictly newer: a file with the same revision has been merged before and changes nothing,
    // which also keeps pages the user deleted since then from coming back.
    if (!(revision > revisionOf(root)))
        return false;
    for (int32 g = 0; g < otherRoot.countChildren(); g++) {
        const CommandBarItem* group = otherRoot.getChild(g);
        const Variant key = groupKey(*group);
        CommandBarItem* found = nullptr;
        // Ends at the first page of the same key. The root may grow during the outer loop, so the
        // count is read again each time.
        for (int32 i = 0; i < root.countChildren() && !found; i++) {
            CommandBarItem* candidate = root.getChild(i);
            if (candidate->isType(CommandBarType::kGroup) && groupKey(*candidate) == key)
                found = candidate;
        }
        if (!found)
            copyGroup(*model, *group);
        else {
            // A page is replaced only if it has a revision and the file's is higher: 2 against 3
            // is replaced, 3 against 3 stays, and a page without one, such as one the user made,
            // stays whatever the file holds.
            const int64 own = found->getInt(CommandBarKey::kRevision);
            if (own != 0 && own < group->getInt(CommandBarKey::kRevision)) {
                // The replacement is appended, so it becomes the last page rather than taking the
                // old one's place.
                model->removeItem(found);
                copyGroup(*model, *group);
            }
        }
    }
    // Raises the bar to the file's revision. This is saved with the bar, so the next start does
    // not merge the same file again.
    model->setItemAttribute(&root, CommandBarKey::kRevision, revision);
    return true;
}

bool CommandComponent::keepUnreadableUserFile() {
    const Url backup = siblingFile(locations.userFile, kBackupSuffix);
    if (GetFileSystem()->fileExists(backup) || GetFileSystem()->copyFile(backup, locations.userFile, 0, nullptr)) {
        // Later saves go straight to writeUserFile. On failure the flag stays set, so every save
        // tries again to keep the copy and does not write without it.
        userFileUnreadable = false;
        return true;
    }
    lastSaveError.code = Error::kCannotWrite;
    lastSaveError.message = ascii("The unreadable command bar cannot be kept, so it is not replaced");
    backup.getUrl(lastSaveError.file, false);
    return false;
}

bool CommandComponent::writeUserFile() {
    IFileSystem* files = GetFileSystem();
    const Url& target = locations.userFile;
    Url folder(target);
    // The tests stop at the first failure, so no folder is made for an empty location.
    if (target.isEmpty() || !folder.ascend() || !files->createFolder(folder)) {
        lastSaveError.code = Error::kNoFolder;
        lastSaveError.message = ascii("The folder of the command bar cannot be made");
        folder.getUrl(lastSaveError.file, false);
        return false;
    }
    // The new content is written beside the target, which is touched only by replaceFile at the
    // end. A failure before that leaves the old file whole.
    const Url temporary = siblingFile(target, kTemporarySuffix);
    auto stream = adopt(files->openStream(temporary, FileMode::kCreate, 0));
    if (!stream) {
        lastSaveError.code = Error::kCannotOpen;
        lastSaveError.message = ascii("The temporary file of the command bar cannot be made");
        temporary.getUrl(lastSaveError.file, false);
        return false;
    }
    const bool written = model->saveTo(*stream);
    bool synchronized = false;
    if (written) {
        // A stream that cannot be synchronized counts as a failure, because the old file must not
        // be given up for data that may not have reached the device.
        auto file = adopt(queryInterfaceOf<IFileStream>(stream.get()));
        synchronized = file && file->synchronize();
    }
    // It has to be closed before the file is replaced or removed by name.
    stream = nullptr;  // closes the file
    if (synchronized && files->replaceFile(target, temporary, 0))
        return true;
    // Reached on any failed step; the remains of the attempt are cleared away.
    files->removeFile(temporary, 0);
    // Names the first step that failed: without a complete write there was no synchronization, and
    // without that no replacement.
    lastSaveError.code = !written        ? Error::kCannotWrite
                         : !synchronized ? Error::kCannotSynchronize
                                         : Error::kCannotReplace;
    lastSaveError.message = ascii(!written        ? "The command bar cannot be written"
                                  : !synchronized ? "The command bar does not reach the storage device"
                                                  : "The command bar cannot replace the old file");
    target.getUrl(lastSaveError.file, false);
    return false;
}

bool CommandComponent::saveCommands() {
    // Cleared first, so after a successful save no error from an earlier one remains.
    lastSaveError = Error();
    // Besides taking the placeholders out, this brings the buttons' title flags up to date, so it
    // belongs before the write.
    const bool removed = removeEditItems();
    // The order of the tests is the protection: a user's file that could not be read is written
    // over only once keepUnreadableUserFile has succeeded.
    bool saved = (!userFileUnreadable || keepUnreadableUserFile()) && writeUserFile();
    if (!saved) {
        String message = lastSaveError.message;
        message.appendASCII(": ");
        message.append(lastSaveError.file);
        logWarning(message);
    }
    // Put back after a failed save too, but only if there were some; a bar that had none stays
    // without.
    if (removed)
        addEditItems();
    return saved;
}

//------------------------------------------------------------------------------------------
// The host's commands and the titles
//------------------------------------------------------------------------------------------

void CommandComponent::adviseCommands(const Attributes* message) {
    if (!message)
        return;
    // A new object replaces the old list, so pointers got from findCommand before this must not be
    // used afterwards.
    catalog = adopt(new CommandCatalog);
    catalog->fill(*message);
    selector->setCatalog(catalog.get());
    CommandBarItem& root = model->getRoot();
    for (int32 g = 0; g < root.countChildren(); g++) {
        CommandBarItem* group = root.getChild(g);
        // Pages with a title of the user's own keep it, and so do such buttons below; placeholders
        // are no groups and are passed over.
        if (!group->isType(CommandBarType::kGroup) || (group->getInt(CommandBarKey::kFlags) & CommandBarItem::kCustomTitle))
            continue;
        // A translated title is no edit by the user, so the page keeps its revision and can still
        // be replaced by a newer default.
        RevisionGuard guard(group);
        // The lookup goes by the stored name; a page that has none yet is looked up by its title.
        String key = group->getText(CommandBarKey::kName);
        if (key.isEmpty())
            key = group->getText(CommandBarKey::kTitle);
        const String title = getGroupTitle(key);
        // Compared first, because setItemAttribute signals in any case and each signal rebuilds
        // the list of pages.
        if (!title.isIdentical(group->getText(CommandBarKey::kTitle))) {
            model->setItemAttribute(group, CommandBarKey::kTitle, Variant(title));
            model->setItemAttribute(group, CommandBarKey::kName, Variant(key));
        }
        for (int32 b = 0; b < group->countChildren(); b++) {
            CommandBarItem* button = group->getChild(b);
            if (!button->isType(CommandBarType::kButton) || (button->getInt(CommandBarKey::kFlags) & CommandBarItem::kCustomTitle))
                continue;
            // A button whose command the host did not advise keeps its present title.
            if (const CommandDescription* command = findCommand(button))
                if (!command->title.isIdentical(button->getText(CommandBarKey::kTitle)))
                    model->setItemAttribute(button, CommandBarKey::kTitle, Variant(command->title));
        }
    }
}

const CommandDescription* CommandComponent::findCommand(const CommandBarItem* item) const {
    if (!catalog || !item)
        return nullptr;
    // An item without a command looks for an empty category and name; callers must expect null.
    return catalog->findCommand(MutableCString(item->getText(CommandBarKey::kCommandCategory), Encoding::kASCII),
                                MutableCString(item->getText(CommandBarKey::kCommandName), Encoding::kASCII));
}

String CommandComponent::getGroupTitle(const String& name) const {
    // A name the catalogue does not know comes back unchanged, so pages made by the user have
    // their name as title.
    if (!catalog || name.isEmpty())
        return name;
    const MutableCString key(name, Encoding::kASCII);
    for (const CommandCatalog::Category& category : catalog->getCategories())
        if (category.name == key)
            return category.title;
    return name;
}

void CommandComponent::updateItemFlags(CommandBarItem* item) {
    if (!item)
        return;
    // The flags are changed with setAttribute on the item itself. setItemAttribute would signal
    // "changed", which leads through notify and updatePages back to this method.
    const int64 flags = item->getInt(CommandBarKey::kFlags);
    if (const CommandDescription* command = findCommand(item)) {
        const bool differs = !item->getText(CommandBarKey::kTitle).isIdentical(command->title);
        // The flag follows the comparison in both directions: a title that differs from the
        // command's sets it, and typing the command's title again clears it. The mask is widened
        // to int64 so that the other flags are kept.
        if (differs != ((flags & CommandBarItem::kCustomTitle) != 0))
            item->setAttribute(CommandBarKey::kFlags,
                               Variant(differs ? flags | CommandBarItem::kCustomTitle : flags & ~int64(CommandBarItem::kCustomTitle)));
    } else if (item->isType(CommandBarType::kGroup)) {
        // A page whose title is not the one its name stands for gets the flag and loses the name;
        // from then on adviseCommands leaves its title alone and groupKey goes by the title.
        const String expected = getGroupTitle(item->getText(CommandBarKey::kName));
        if (!item->getText(CommandBarKey::kTitle).isIdentical(expected)) {
            item->setAttribute(CommandBarKey::kFlags, Variant(flags | CommandBarItem::kCustomTitle));
            item->setAttribute(CommandBarKey::kName, Variant());
        }
    }
}

void CommandComponent::updatePages(CommandBarItem* item) {
    // Null stands for a change of the whole model, where there is no single item to look at.
    if (item)
        updateItemFlags(item);
    ListParam* list = pages ? pages->getPages() : nullptr;
    if (!list)
        return;
    // The list is rebuilt whole. The placeholder for a new page is left out; as it stands last,
    // the indices of the list match those of the root's children.
    list->removeAll();
    const CommandBarItem& root = model->getRoot();
    for (int32 i = 0; i < root.countChildren(); i++)
        if (!root.getChild(i)->isType(CommandBarType::kAddGroup))
            list->appendString(root.getChild(i)->getText(CommandBarKey::kTitle), -1);
    pages->signal(Message("propertyChanged"));
    pages->updateVisiblePage();
}

//------------------------------------------------------------------------------------------
// Editing
//------------------------------------------------------------------------------------------

bool CommandComponent::isEditing() const {
    // The bar is edited where its form is shown; this headless library has no form of its
    // own, so the toggle alone decides.
    IParameter* editMode = const_cast<CommandComponent*>(this)->parameters.getParameterByTag(kEditModeTag);
    Variant value;
    if (editMode)
        editMode->getValue(value);
    return value.asLargeInt() != 0;
}

namespace {

CommandBarItem* addPlaceholder(CommandBarModel& model, CommandBarItem* parent, const char* type) {
    // createItem gives this class no type, so it is set here; other code recognizes a placeholder
    // by its type alone.
    CommandBarItem* made = model.createItem(CommandBarClass::kCustomItem, String(), parent, -1);
    made->setAttribute(CommandBarKey::kType, Variant(ascii(type)));
    return made;
}

}  // namespace

void CommandComponent::addEditItems() {
    CommandBarItem& root = model->getRoot();
    // Placeholders are an aid of the editor and must not alter the revisions that decide about
    // merging.
    RevisionGuard rootGuard(&root);
    for (int32 i = 0; i < root.countChildren(); i++) {
        CommandBarItem* group = root.getChild(i);
        if (group->isType(CommandBarType::kAddGroup))
            continue;
        RevisionGuard guard(group);
        // Only the last child is looked at, so a second call adds nothing; a page that was just
        // made gets its first placeholder.
        CommandBarItem* last = group->getLastChild();
        if (!last || !last->isType(CommandBarType::kAddItem))
            addPlaceholder(*model, group, CommandBarType::kAddItem);
    }
    CommandBarItem* last = root.getLastChild();
    if (!last || !last->isType(CommandBarType::kAddGroup))
        addPlaceholder(*model, &root, CommandBarType::kAddGroup);
}

bool CommandComponent::removeEditItems() {
    bool removed = false;
    CommandBarItem& root = model->getRoot();
    RevisionGuard rootGuard(&root);
    // The index moves on only past a child that stays, since a removal shifts the next one into
    // its place.
    for (int32 i = 0; i < root.countChildren();) {
        CommandBarItem* child = root.getChild(i);
        if (child->isType(CommandBarType::kAddGroup)) {
            // removeItem stands before the "||", so it runs even when something has been removed
            // already.
            removed = model->removeItem(child) || removed;
            continue;
        }
        // Made only for children that stay, because the guard writes to its item when it ends.
        RevisionGuard guard(child);
        // Nothing else looks at all buttons before a save: here a title the user typed gets its
        // flag, so the next list from the host does not overwrite it.
        for (int32 b = 0; b < child->countChildren(); b++)
            updateItemFlags(child->getChild(b));
        CommandBarItem* last = child->getLastChild();
        if (last && last->isType(CommandBarType::kAddItem))
            removed = model->removeItem(last) || removed;
        i++;
    }
    return removed;
}

void CommandComponent::deleteItem(CommandBarItem* item) {
    if (!item)
        return;
    // Buttons go at once; a page takes its buttons with it, so the user is asked first.
    if (!item->isType(CommandBarType::kGroup)) {
        model->removeItem(item);
        return;
    }
    String text = editText("Do you want to delete this page?");
    text.appendASCII("\n");
    text.append(item->getText(CommandBarKey::kTitle));
    // The answer comes later, so the action holds a reference. If the page has been removed in the
    // meantime, its parent is null and removeItem does nothing.
    AutoPtr<CommandBarItem> page = share(item);
    ask(text, [this, page] { model->removeItem(page.get()); });
}

uint32 CommandComponent::chooseItemColor(CommandBarItem* newItem, CommandBarItem* parent) const {
    if (!newItem || !parent)
        return CommandPaletteHolder::getFirstColor();
    // The new item must already stand in its parent, since its place decides the colour. For the
    // first child the index before it is -1, and getChild answers null.
    const int32 index = parent->getIndex(newItem);
    const CommandBarItem* before = parent->getChild(index - 1);
    if (newItem->isType(CommandBarType::kButton)) {
        // A button takes its page's colour, else that of the item to its left, else the palette's
        // first. A colour of 0 counts as none throughout.
        if (const int64 color = parent->getInt(CommandBarKey::kColor))
            return uint32(color);
        if (before)
            if (const int64 color = before->getInt(CommandBarKey::kColor))
                return uint32(color);
        return CommandPaletteHolder::getFirstColor();
    }
    // A page takes the palette colour that follows the one of the page before it, so neighbours
    // differ. Without such a page or a palette this stays 0 and the first colour is used.
    Color next(0u);
    IColorPalette* palette = CommandPaletteHolder::getPalette();
    if (before && palette)
        stepColor(*palette, next, Color(uint32(before->getInt(CommandBarKey::kColor))), 1);
    return next.argb != 0 ? next.argb : CommandPaletteHolder::getFirstColor();
}

bool CommandComponent::resetToBuiltIn() {
    // If the built-in file cannot be loaded the bar stays as it is; on success its pages replace
    // the user's.
    if (!loadModel(*model, locations.builtInFile, nullptr))
        return false;
    // The file holds no placeholders, so they are added before the pages are listed.
    addEditItems();
    updatePages(nullptr);
    return true;
}

bool CommandComponent::paramChanged(IParameter* parameter) {
    if (!parameter || parameter->getTag() != kEditModeTag)
        return false;
    // A panel whose host item is in state 2 keeps the bar out of edit mode.
    if (auto* panel = dynamic_cast<ControlPanel*>(getParentNode()))
        if (panel->getDescription() && panel->getHostItemState() == kHostStateNoEditing) {
            // The toggle goes back to off and the rest is skipped, so nothing is scrolled or
            // saved.
            parameter->setValue(Variant(int64(0)), false);
            return true;
        }
    // The page in view stays in view while edit mode changes the pages' widths.
    if (pages && pageContainer) {
        // The page's left edge is measured now, while the old layout still holds, and travels with
        // a posted message; restoreScrollPos compares it with the new edge once the layout has
        // changed.
        const int32 page = pages->getVisiblePage();
        if (page >= 0)
            postMessage(asObserver(),
                        adopt(new Message(CString(kRestoreScrollPos), Variant(page),
                                          Variant(pageContainer->getPageRect(page).left))),
                        0);
    }
    // Leaving edit mode is when the user's changes go to the file.
    if (!isEditing())
        saveCommands();
    return true;
}

bool CommandComponent::checkCommandCategory(const CommandMsg& command) {
    if (command.category == CString(kCommandBarCategory) || command.category == CString(kNavigation))
        return true;
    return Component::checkCommandCategory(command);
}

bool CommandComponent::interpretCommand(const CommandMsg& command) {
    if (command.category == CString(kCommandBarCategory)) {
        // "Reset" is matched by its full name, other commands by how they begin. What neither
        // takes falls through to the base class.
        if (command.name == CString(kReset) ? onReset(command) : onBarCommand(command))
            return true;
    } else if (command.category == CString(kNavigation) && command.name == CString(kBack)) {
        if (onBack(command))
            return true;
    }
    return Component::interpretCommand(command);
}

bool CommandComponent::onBack(const CommandMsg& command) {
    // Outside edit mode the command is declined, so "Back" keeps its ordinary meaning elsewhere.
    if (!isEditing())
        return false;
    // A check only asks whether the command is available and must change nothing; the commands
    // below follow the same rule.
    if (!command.isCheckOnly())
        if (IParameter* editMode = parameters.getParameterByTag(kEditModeTag))
            editMode->setValue(Variant(int64(0)), true);
    return true;
}

bool CommandComponent::onReset(const CommandMsg& command) {
    // The bar is replaced only after the user agrees; the command itself counts as handled at
    // once.
    if (!command.isCheckOnly())
        ask(editText("Are you sure you want to revert all changes?"), [this] { resetToBuiltIn(); });
    return true;
}

bool CommandComponent::onBarCommand(const CommandMsg& command) {
    const char* name = command.name.text();
    // The names carry an item id after a colon, so they are told apart by their beginning.
    if (std::strncmp(name, "add", 3) == 0)
        return addItem(command);
    if (std::strncmp(name, "delete", 6) == 0)
        return onDeleteCommand(command);
    return false;
}

namespace {

// The item id after the first ':'.
String idOf(const CommandMsg& command) {
    const char* colon = std::strchr(command.name.text(), ':');
    // "addItem:12" gives "12". Without a colon the id is empty, and findItem answers null for
    // that.
    return colon ? String::fromUTF8(colon + 1) : String();
}

}  // namespace

bool CommandComponent::addItem(const CommandMsg& command) {
    if (command.isCheckOnly())
        return true;
    const char* name = command.name.text();
    // The lengths include the colon: 8 characters in "addItem:", 9 in "addGroup:". Other names
    // that begin with "add" count as handled and do nothing.
    const bool button = std::strncmp(name, "addItem:", 8) == 0;
    const bool group = std::strncmp(name, "addGroup:", 9) == 0;
    if (!button && !group)
        return true;
    CommandBarItem& root = model->getRoot();
    if (CommandBarItem* placeholder = model->findItem(idOf(command))) {
        CommandBarItem* parent = model->getParentItem(placeholder);
        // The new item takes the placeholder's index and pushes it one place on, so the
        // placeholder stays last.
        const int32 index = parent->getIndex(placeholder);
        String title;
        if (group) {
            title = editText("Page");
            title.appendASCII(" ");
            // The count includes the placeholder for new pages: with two pages it is 3, and the
            // new one is called "Page 3".
            title.appendIntValue(root.countChildren());
        }
        CommandBarItem* made = model->createItem(button ? CommandBarClass::kButton : CommandBarClass::kGroup, title,
                                                 parent, index);
        // Set after the item is in its place, because chooseItemColor looks at the neighbour
        // before it.
        model->setItemAttribute(made, CommandBarKey::kColor, Variant(int64(chooseItemColor(made, parent))));
        // A new button has no command yet, so the choice opens at once.
        if (button)
            selector->selectCommand(made);
    }
    // A new page still lacks its own placeholder; it is added before the list is rebuilt.
    addEditItems();
    updatePages(nullptr);
    return true;
}

bool CommandComponent::onDeleteCommand(const CommandMsg& command) {
    if (command.isCheckOnly())
        return true;
    // The command comes from a popup: the desktop may take it first.
    if (GetDesktop()->handleCommand(commandHandler->asUnknown(), command.category, command.name))
        return true;
    // An id that is no longer in the model is passed over quietly, and the command still counts as
    // handled.
    if (CommandBarItem* item = model->findItem(idOf(command)))
        deleteItem(item);
    return true;
}

//------------------------------------------------------------------------------------------
// Sending
//------------------------------------------------------------------------------------------

ClientRootComponent* CommandComponent::findClientRoot() const {
    return dynamic_cast<ClientRootComponent*>(nativeObjectCast(getRoot()));
}

bool CommandComponent::invokeCommand(const CommandMsg& command) {
    ClientRootComponent* root = findClientRoot();
    // The commands are available only while this component hangs below a client root.
    if (command.isCheckOnly())
        return root != nullptr;
    // In edit mode a press on a button chooses its command and sends nothing. Commands from
    // parameters, such as "undo", still go to the host, and so do all commands while there is no
    // catalogue.
    if (isEditing() && catalog && !queryInterfacePtr<IParameter>(command.invoker)) {
        if (auto* item = dynamic_cast<CommandBarItem*>(nativeObjectCast(command.invoker)))
            selector->selectCommand(item);
        return true;
    }
    // Dropped with a warning but reported as handled, so the command is not offered to anyone
    // else.
    if (!root) {
        String message = ascii("No host connection: the command ");
        message.appendASCII(command.category.text());
        message.appendASCII("/");
        message.appendASCII(command.name.text());
        message.appendASCII(" is dropped");
        logWarning(message);
        return true;
    }
    MessageAttributes message(MessageName::kInvokeCommand);
    message.setCString(MessageKey::kCommandCategory, command.category, Encoding::kASCII);
    message.setCString(MessageKey::kCommandName, command.name, Encoding::kASCII);
    // An invoker that is an attribute list supplies the command's arguments; for a button or a
    // parameter without one the message goes without.
    if (auto arguments = queryInterfacePtr<IAttributeList>(command.invoker))
        message.setObject(MessageKey::kCommandArgs, arguments.get(), IAttributeList::kClone);
    root->sendMessage(message, PacketCode::kMJ);
    return true;
}

bool CommandComponent::CommandHandler::interpretCommand(const CommandMsg& command) {
    return owner.invokeCommand(command);
}

tresult CommandComponent::CommandHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
    QUORIX_QUERY_INTERFACE(iid, object, IParamObserver)
    return Object::queryInterface(iid, object);
}

bool CommandComponent::GlobalCommandHandler::interpretCommand(const CommandMsg& command) {
    bool hostCategory = false;
    for (const char* category : kHostCategories)
        hostCategory = hostCategory || command.category == CString(category);
    // False leaves the command to the other handlers in the table.
    if (!hostCategory)
        return false;
    // sizeof counts the terminating zero, so one less compares the text only as a beginning: names
    // with something after it match as well.
    if (std::strncmp(command.name.text(), kToggleSectionPlayback, sizeof kToggleSectionPlayback - 1) == 0) {
        auto arguments = adopt(new Attributes);
        arguments->setInt("Temporary", 1);
        // The new list stands in for the invoker, since invokeCommand takes the arguments from
        // there; the original invoker is not passed on.
        CommandMsg copy(command.category, command.name, arguments->asUnknown(), command.flags);
        return owner.invokeCommand(copy);
    }
    return owner.invokeCommand(command);
}

bool CommandComponent::GlobalCommandHandler::handleCommand(const CString& category, const CString& name,
                                                          IUnknown* invoker, int32 flags) {
    // Commands from the table and those sent to the handler directly share the same test of
    // categories.
    return interpretCommand(CommandMsg(category, name, invoker, flags));
}

tresult CommandComponent::GlobalCommandHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
    QUORIX_QUERY_INTERFACE(iid, object, ICommandTableHandler)
    return Object::queryInterface(iid, object);
}

//------------------------------------------------------------------------------------------
// Messages and properties
//------------------------------------------------------------------------------------------

void CommandComponent::notify(ISubject* subject, const IMessage& message) {
    // Other subjects may send a message of the same name, so the sender must be this bar's model.
    if (isMessageID(message, kChanged) && subject == model->asSubject()) {
        // After a load the message has no item; the cast then gives null and updatePages treats
        // the whole bar as changed.
        auto* item = dynamic_cast<CommandBarItem*>(nativeObjectCast(message.getArg(0).objectValue()));
        updatePages(item);
    } else if (isMessageID(message, kAutoSaveSettings))
        saveCommands();
    else if (isMessageID(message, kRestoreScrollPos))
        restoreScrollPos(message.getArg(0).asInt(), message.getArg(1).asInt());
    else if (isMessageID(message, MessageName::kAdviseCommands))
        adviseCommands(castToMessageAttributes(message));
    else
        Component::notify(subject, message);
}

void CommandComponent::restoreScrollPos(int32 page, int32 position) {
    // The page may have gone while the message was on its way; an index out of range counts as a
    // left edge of 0.
    const int32 start = pageContainer && page >= 0 && page < pageContainer->countPages()
                            ? pageContainer->getPageRect(page).left
                            : 0;
    if (ListParam* scroll = pages ? pages->getScroll() : nullptr) {
        Variant current;
        scroll->getValue(current);
        // Keeps the distance between the page's edge and the scroll position: with the edge at 400
        // and the scroll at 450, a new edge at 520 gives 450 - 400 + 520 = 570, again 50 into the
        // page.
        scroll->setValue(Variant(current.asInt() - position + start), false);
    }
}

//------------------------------------------------------------------------------------------
// Views
//------------------------------------------------------------------------------------------

IView* CommandComponent::createView(const CString& name, const Variant& data, const Rect& bounds) {
    if (name != CString(kLayoutHelper))
        return Component::createView(name, data, bounds);
    auto* helper = new CommandBarLayoutHelper(bounds);  // its view owns it
    AutoPtr<IView> view = helper->takeView();
    if (!view)
        return nullptr;
    // The helper finds this component through the attribute when it reports a new scale to
    // storeScaleY.
    view->setAttribute(kViewController, Variant(asUnknown()));
    layoutHelper.assign(helper);
    // Hands the reference over to the caller.
    return view.detach();
}

IView* CommandComponent::getLayoutView() const {
    auto* helper = dynamic_cast<CommandBarLayoutHelper*>(layoutHelper.get());
    return helper ? helper->getView() : nullptr;
}

void CommandComponent::attachPageContainer(IPageContainer* container) {
    // Kept here as well as in the pages component, because the scroll position is worked out from
    // the container's page rectangles.
    pageContainer = AutoPtr<IPageContainer>::share(container);
    if (pages)
        pages->attachContainer(container);
}

void CommandComponent::storeScaleY(float scale) {
    // The member serves getProperty at once, and the settings bring the value back in the next
    // initialize.
    scaleY = scale;
    if (Attributes* section = Settings::getUserSettings().getAttributes(ascii(kSettingsSection)))
        section->setFloat(kScaleY, double(scale));
}

//------------------------------------------------------------------------------------------
// Context menu
//------------------------------------------------------------------------------------------

namespace {

// The context menu's "Delete" for one item.
class DeleteMenuHandler : public Object, public ICommandHandler {
public:
    // Holds references to both, because the menu's command may come after the item has left the
    // model or the component has been let go.
    DeleteMenuHandler(CommandComponent& owner, CommandBarItem* item) : owner(share(&owner)), item(share(item)) {}
    QUORIX_UNKNOWN_FORWARD(Object)
    bool checkCommandCategory(const CommandMsg& command) override { return command.category == CString(kEditCategory); }
    bool interpretCommand(const CommandMsg& command) override {
        return owner->onDeleteMenuCommand(item.get(), command);
    }

private:
    AutoPtr<CommandComponent> owner;
    AutoPtr<CommandBarItem> item;
};

tresult DeleteMenuHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
    return Object::queryInterface(iid, object);
}

}  // namespace

tresult CommandComponent::appendContextMenu(IContextMenu& menu) {
    auto* item = dynamic_cast<CommandBarItem*>(nativeObjectCast(menu.getContextObject()));
    // The menu belongs to something else; nothing is added to it.
    if (!item)
        return kResultFalse;
    CommandBarItem* target = item;
    // A click on a page's placeholder means the page, so an empty page can be deleted as well.
    if (item->isType(CommandBarType::kAddItem))
        target = model->getParentItem(item);
    String title;
    if (target && target->isType(CommandBarType::kButton))
        title = editText("Delete");
    else if (target && target->isType(CommandBarType::kGroup) && target != &model->getRoot()) {
        // The page's title goes into the entry, as the menu may have been opened on the
        // placeholder rather than on the page.
        title = editText("Delete Page");
        title.appendASCII(" \"");
        title.append(target->getText(CommandBarKey::kTitle));
        title.appendASCII("\"");
    } else
        return kResultFalse;
    auto handler = adopt(new DeleteMenuHandler(*this, target));
    // The entry carries its own handler, so "Edit/Delete" from this menu reaches the chosen item
    // and not whatever else takes that command.
    menu.addCommandItem(title, CString(kEditCategory), CString(kDeleteCommand), static_cast<ICommandHandler*>(handler.get()));
    return kResultOk;
}

bool CommandComponent::onDeleteMenuCommand(CommandBarItem* item, const CommandMsg& command) {
    if (!item)
        return false;
    // A page is confirmed by a question in deleteItem, so true means the command was taken, not
    // that the item is gone.
    if (!command.isCheckOnly())
        deleteItem(item);
    return true;
}

bool CommandComponent::getProperty(Variant& value, const CString& name) {
    if (name == CString(kScaleYProperty)) {
        // Lets a view of the bar start with the stored scale before the layout helper has measured
        // anything.
        value = double(scaleY);
        return true;
    }
    return Component::getProperty(value, name);
}

}  // namespace Tessaly
