/*
 * Runs a page's preset handling: menu and command requests end in storePreset or restorePreset,
 * which move the state through the mediator. Both leave the same trail when they succeed, a
 * current URL, its meta information and a shown name, and the next store starts from these. The
 * dirty flag and the "*" in the shown name are kept separately, so the name is written first and
 * the flag set after it. Without a mediator nothing is stored or restored. Failures are reported
 * as false, while the command handlers still count the command as handled.
 */
#include "quorix/presets/ui/presetcomponent.h"

#include "quorix/gui/alert.h"
#include "quorix/gui/appservices.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/object/storage.h"
#include "quorix/params/parammenu.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/presets/store/presetwriting.h"
#include "quorix/presets/ui/presetdragdrop.h"
#include "quorix/presets/ui/presettrader.h"
#include "quorix/presets/ui/storepresetdialog.h"
#include "quorix/storage/packageinfo.h"
#include "quorix/system/threads.h"

#include <cstring>

namespace Quorix {

BEGIN_TRANSLATION_SCOPE("Presets")
LOCALIZED_TEXT(kStorePresetText, "Store Preset")
LOCALIZED_TEXT(kUpdatePresetText, "Update Preset")
LOCALIZED_TEXT(kStoreDefaultPresetText, "Store as Default Preset")
LOCALIZED_TEXT(kStoreFormatText, "Store %(1)")
LOCALIZED_TEXT(kAskStoreDefaultText, "Do you want to store the current settings as default preset?")
LOCALIZED_TEXT(kDefaultNameText, "default")
LOCALIZED_TEXT(kDeletePresetQuestionText, "Do you want to delete this preset?")
END_TRANSLATION_SCOPE

namespace {

const CString kPresetsCategory("Presets");
// Ends with a space, so what follows it in a command name is exactly the MIME type that
// buildPresetMenu appended.
const CString kStoreAsPrefix("Store Preset As ");

// True when text begins with prefix. A text shorter than the prefix ends the loop in time, because
// its terminating zero differs from the prefix's next character; a null on either side answers
// false.
bool startsWithCString(const CString& text, const CString& prefix) {
    const char* t = text.text();
    const char* p = prefix.text();
    if (!t || !p)
        return false;
    for (; *p; ++p, ++t)
        if (*t != *p)
            return false;
    return true;
}

// A question asked through an alert; 0 answers yes.
int32 askQuestion(const String& question) {
    // A registered alert class is preferred; the alert service asks only when none can be created.
    if (auto alert = createPlugInInstance<IAlert>(kAlertClass)) {
        alert->setQuestion(question, 0);
        return alert->run();
    }
    return GetAlertService()->ask(question);
}

String ellipsis(const String& text) {
    String titled = text;
    titled.appendASCII("...");
    return titled;
}

}  // namespace

//------------------------------------------------------------------------------------------
// Meta information readers, the preset system
//------------------------------------------------------------------------------------------

String PresetMetaInfo::getSubFolder(IAttributeList& metaInfo) {
    return getText(metaInfo, kPresetSubFolder);
}
String PresetMetaInfo::getCategory(IAttributeList& metaInfo) {
    return getText(metaInfo, kClassCategory);
}
String PresetMetaInfo::getSubCategory(IAttributeList& metaInfo) {
    return getText(metaInfo, kClassSubCategory);
}
String PresetMetaInfo::getTitle(IAttributeList& metaInfo) {
    return getText(metaInfo, kDocumentTitle);
}
String PresetMetaInfo::getDescription(IAttributeList& metaInfo) {
    return getText(metaInfo, kDocumentDescription);
}

// At most the first 127 characters are parsed. The result goes to a local first, so id keeps its
// old value whenever the answer is false.
bool PresetMetaInfo::getClassID(IAttributeList& metaInfo, UID& id) {
    Variant value;
    if (!metaInfo.getAttribute(value, kClassID) || !value.isString())
        return false;
    MutableCString ascii(value.asString().subString(0, 127), Encoding::kASCII);
    UID read;
    if (!ascii.text() || !read.scan(ascii.text()))
        return false;
    id = read;
    return true;
}

PresetManager& PresetSystem::getManager() const {
    return manager ? *manager : PresetManager::instance();
}

IPresetFileRegistry& PresetSystem::getRegistry() const {
    return registry ? *registry : *PresetFileRegistry::instance();
}

//------------------------------------------------------------------------------------------
// PresetManagementComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS_ABSTRACT(PresetManagementComponent, Component)

PresetManagementComponent::PresetManagementComponent(const String& name) : Component(name) {
    ParamContainer& params = getParameters();
    if (IParameter* presetName = params.addString("presetName", kPresetName)) {
        presetName->setValue(Variant(kDefaultNameText.getText()), false);
        presetName->enable(false);
    }
    if (IParameter* menu = params.addMenu("presetMenu", kPresetMenu))
        menu->setFlag(ParamFlags::kAppearance, true);
    params.addCommand(kPresetsCategory, CString("Store Preset"), "storePreset", kStorePreset);
    params.addParam("transferring", kTransferring);
    params.addFloat(0., 1., "transferProgress", kTransferProgress);
}

// dirtyLockUntil is a time on the clock, so the two are copied together; the end of the lock would
// mean nothing on another clock.
PresetManagementComponent::PresetManagementComponent(const PresetManagementComponent& other)
    : Component(other),
      presetFlags(other.presetFlags),
      currentUrl(other.currentUrl),
      dirtyLockUntil(other.dirtyLockUntil),
      dirty(other.dirty),
      clock(other.clock) {}

// By the time this runs, the derived part is already destroyed. A receiver of the signal must not
// count on PresetComponent's overrides or members any more.
PresetManagementComponent::~PresetManagementComponent() {
    signal(Message("destroyed"));
}

void PresetManagementComponent::setClock(std::function<int64()> newClock) {
    clock = std::move(newClock);
}

int64 PresetManagementComponent::now() const {
    return clock ? clock() : GetSystemTicks();
}

bool PresetManagementComponent::storePreset(int32, const CString&) {
    return false;
}

// Gives the component a name that belongs to no file: the URL is dropped, so a later update has no
// previous preset to report as removed. Use setShownName in PresetComponent to change only the
// text.
void PresetManagementComponent::setPresetName(const String& name) {
    if (IParameter* shown = parameter(kPresetName))
        shown->setValue(Variant(name), true);
    currentUrl = Url();
    if (lockPassed())
        dirty = false;
}

// The titles are translated, the command names are not: interpretCommand compares the names, so
// they must stay the same in both places.
void PresetManagementComponent::buildPresetMenu(IMenu& menu) {
    auto add = [&menu](const String& title, const char* name) {
        MenuItem item;
        item.title = title;
        item.category = kPresetsCategory;
        item.name = CString(name);
        menu.addItem(item);
    };
    add(ellipsis(kStorePresetText.getText()), "Store Preset");
    if (presetFlags & kUpdateItem)
        add(kUpdatePresetText.getText(), "Update Preset");
    if (presetFlags & kStoreDefaultItem)
        add(kStoreDefaultPresetText.getText(), "Store as Default Preset");
}

// Answers false for "not handled", as do deletePreset and setFavorite below; interpretCommand then
// passes the command on to Component.
bool PresetManagementComponent::renamePreset(bool) {
    return false;
}

bool PresetManagementComponent::deletePreset(bool) {
    return false;
}

void PresetManagementComponent::getPresetName(String& name) {
    name = String();
    if (IParameter* shown = parameter(kPresetName))
        shown->toString(name);
    // The "*" counts as the marker only while dirty: a modified "Glass*" answers "Glass", but an
    // unmodified preset really named "Glass*" keeps its full name. Only one "*" is removed.
    if (dirty && name.endsWith(String::fromASCII("*")))
        name = name.subString(0, name.length() - 1);
}

bool PresetManagementComponent::setFavorite(const CommandMsg&) {
    return false;
}

bool PresetManagementComponent::isFavoritesEnabled() {
    return false;
}

const std::vector<PresetManagementComponent::CommandEntry>& PresetManagementComponent::getCommandTable() {
    static const std::vector<CommandEntry> table = {
        {"Store Preset", 0}, {"Update Preset", 0}, {"Replace Preset", 4}, {"Store as Default Preset", 0},
        {"Rename", 4},       {"Delete", 4},        {"Set Favorite", 4},
    };
    return table;
}

bool PresetManagementComponent::askDeletePreset(bool askQuestion, const String& names) {
    String text = askQuestion ? kDeletePresetQuestionText.getText() : String();
    if (!names.isEmpty()) {
        text.appendASCII("\n\n");
        text.append(names);
    }
    // Qualified because the bool parameter askQuestion hides the function of the same name.
    return Quorix::askQuestion(text) == IAlert::kYes;
}

bool PresetManagementComponent::checkCommandCategory(const CommandMsg& message) {
    return message.category == kPresetsCategory || Component::checkCommandCategory(message);
}

//------------------------------------------------------------------------------------------
// PresetComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS(PresetComponent, PresetManagementComponent)

const char* PresetComponent::kMimeType = "application/x.quorix-preset";

PresetComponent::PresetComponent() : mimeType(kMimeType) {
    presetFlags |= kNameInDialog;
    // The child list owns the trader and the member is a plain pointer to it. The pointer is taken
    // before the move, which empties made.
    auto made = adopt(new PresetTrader(this));
    trader = made.get();
    addChild(std::move(made));
}

// The meta information object is shared with the other component, not cloned. That works because
// storing and restoring put a new Attributes object in place instead of rewriting the old one;
// keep it so.
PresetComponent::PresetComponent(const PresetComponent& other)
    : PresetManagementComponent(other),
      mimeType(other.mimeType),
      mediator(other.mediator),
      currentMetaInfo(other.currentMetaInfo),
      presetSystem(other.presetSystem) {
    // The plain pointer must not be taken from the other component, whose trader is a different
    // child. The trader is looked up among this component's children and told its new owner, so
    // that it works on this component.
    trader = dynamic_cast<PresetTrader*>(findChildComponent(String::fromASCII("PresetTrader")));
    if (trader)
        trader->setOwner(this);
}

PresetComponent::~PresetComponent() = default;

tresult PresetComponent::queryInterface(const UID& iid, void** object) {
    return Component::queryInterface(iid, object);
}

// Null until a preset was stored or restored, and again after setPresetName or a load into a fresh
// component. The pointer is valid only as long as currentMetaInfo keeps this object.
IAttributeList* PresetComponent::getCurrentMetaInfo() const {
    return currentMetaInfo ? currentMetaInfo->asAttributeList() : nullptr;
}

IAttributeList* PresetComponent::newMetaInfo() {
    auto meta = adopt(new PackageInfo);
    if (mediator)
        mediator->getPresetMetaInfo(*meta->asAttributeList());
    // detach passes the reference on to the caller, who has to adopt the result; otherwise meta
    // would release the object on return.
    return meta.detach()->asAttributeList();
}

// The answer is never null. An exact match in the registry comes first, the registry's default
// handler stands in only for the component's own type, and the built-in DefaultPresetHandler takes
// the rest.
IPresetHandler* PresetComponent::findHandler(const CString& type) {
    IPresetFileRegistry& registry = presetSystem.getRegistry();
    if (IPresetHandler* handler = registry.findHandlerForMimeType(type))
        return handler;
    if (type == CString(kMimeType))
        if (IPresetHandler* handler = registry.getDefaultHandler())
            return handler;
    return &DefaultPresetHandler::instance();
}

// Changes the text alone. Unlike setPresetName it keeps the URL, the meta information and the
// dirty flag, which is why setDirty can use it to add the "*".
void PresetComponent::setShownName(const String& name) {
    if (IParameter* shown = parameter(kPresetName))
        shown->setValue(Variant(name), true);
}

void PresetComponent::setPresetName(const String& name) {
    PresetManagementComponent::setPresetName(name);
    // The old meta information would otherwise still supply its description and sub-folder to the
    // next store through fillFromCurrentPreset.
    currentMetaInfo = nullptr;
}

// Carries the description and sub-folder of the current preset over to one about to be stored. A
// description already in meta stays, but the sub-folder is replaced whenever there is a source.
void PresetComponent::fillFromCurrentPreset(IAttributeList& meta) {
    AutoPtr<IPreset> opened;
    IAttributeList* source = getCurrentMetaInfo();
    // This happens after load, which brings back the URL but no meta information. opened is
    // declared outside the block because source points into the preset it holds.
    if (!source && !currentUrl.isEmpty()) {
        opened = adopt(getManager().openPreset(currentUrl));
        source = opened ? opened->getMetaInfo() : nullptr;
    }
    if (!source)
        return;
    if (PresetMetaInfo::getDescription(meta).isEmpty())
        meta.setAttribute(PresetMetaInfo::kDocumentDescription, Variant(PresetMetaInfo::getDescription(*source)));
    String sub = PresetMetaInfo::getSubFolder(*source);
    if (sub.isEmpty())
        if (IPresetHandler* handler = findHandler(mimeType))
            sub = getPresetSubFolder(*handler, source, currentUrl, &presetSystem.getRegistry());
    meta.setAttribute(PresetMetaInfo::kPresetSubFolder, Variant(sub));
}

// Works in the order handler, class folder, name, dialog, sub-folder, file name, write. The
// current URL, meta information and shown name change only after the write succeeded, so a cancel
// or failure leaves them as they were.
bool PresetComponent::storePreset(int32 mode, const CString& type) {
    if (!mediator)
        return false;
    auto meta = adopt(newMetaInfo());
    PresetManager& manager = getManager();
    IPresetFileRegistry& registry = presetSystem.getRegistry();

    IPresetHandler* handler = nullptr;
    // An update without a given type keeps the format of the current file if its handler has flag
    // 8, the value buildPresetMenu also passes when it collects file types. Otherwise the given
    // type or the component's own decides.
    if (mode == kStoreUpdate && type.isEmpty()) {
        const FileType& current = currentUrl.getFileType();
        if (!current.extension.isEmpty() || !current.mimeType.isEmpty())
            if (IPresetHandler* found = registry.findHandlerForFileType(current))
                if (found->getFlags() & 8)
                    handler = found;
    }
    if (!handler)
        handler = findHandler(type.isEmpty() ? mimeType : type);
    Url folder;
    if (!handler || !handler->getWriteLocation(folder, meta.get()))
        return false;

    String name;
    if (mode == kStoreDefault) {
        // The fixed word, not the translated kDefaultNameText, so the file name does not depend on
        // the language.
        name = String::fromASCII("default");
    } else if (mode == kStoreUpdate) {
        // Without a name there is nothing to update, so the mode changes to kStoreNew. The next
        // test is a separate if and not an else, so that this case also gets a default name, made
        // unique, and the dialog.
        getPresetName(name);
        if (name.isEmpty())
            mode = kStoreNew;
    }
    if (mode == kStoreNew) {
        getPresetName(name);
        if (name.isEmpty())
            name = mediator->getDefaultPresetName(false);
        auto classMeta = adopt(new PackageInfo);
        mediator->getPresetMetaInfo(*classMeta->asAttributeList());
        const FileType& fileType = handler->getFileType();
        name = makeUniquePresetName(manager, name, classMeta->asAttributeList(), &fileType);
    }

    // Has to come before the dialog, which proposes what meta holds; without a form runner these
    // proposals are stored as they are.
    fillFromCurrentPreset(*meta);
    meta->setAttribute(PresetMetaInfo::kDocumentTitle, Variant(name));

    if (mode == kStoreNew && (presetFlags & kNameInDialog)) {
        auto classInfo = adopt(new PackageInfo);
        mediator->getPresetMetaInfo(*classInfo->asAttributeList());
        StorePresetDialog dialog(manager);
        if (!dialog.run(*meta, *classInfo->asAttributeList()))
            return false;
        // The user may have changed the name in the dialog, and from here on name makes both the
        // file name and the shown name.
        name = PresetMetaInfo::getTitle(*meta);
    }
    if (name.isEmpty())
        return false;

    // Done only now because the dialog may have changed the sub-folder. A default preset lies
    // directly in the class folder, so its sub-folder is emptied in meta and folder stays
    // unchanged.
    if (mode == kStoreDefault) {
        meta->setAttribute(PresetMetaInfo::kPresetSubFolder, Variant(String()));
    } else if (!appendPresetSubFolder(folder, *meta)) {
        return false;  // a sub-folder that is no plain path below the class folder
    }

    // Only the file name is adapted to the file system; the title in meta and the shown name keep
    // the text as entered. With the extension "abc", the name "Glass" becomes "Glass.abc".
    String fileName = name;
    GetFileUtilities()->makeValidFileName(fileName);
    const FileType& fileType = handler->getFileType();
    if (!fileType.extension.isEmpty()) {
        fileName.appendASCII(".");
        fileName.append(fileType.extension);
    }
    // A copy, because createFolder below still needs the folder without the file name.
    Url url(folder);
    if (fileName.isEmpty() || !url.descendChecked(fileName, IUrl::kFile))
        return false;
    url.setFileType(fileType, false);
    url.setPath(url.getPath(), IUrl::kFile);

    if (!GetFileSystem()->createFolder(folder))
        return false;
    // The old preset is opened and reported before writing, since the new file may replace it at
    // the same URL and its old meta information could then no longer be read.
    if (mode == kStoreUpdate && !currentUrl.isEmpty())
        if (auto previous = adopt(manager.openPreset(currentUrl)))
            manager.presetRemoved(currentUrl, previous.get());

    if (!writePreset(manager, url, meta.get(), *handler, *mediator, mode == kStoreDefault ? 1 : 0))
        return false;

    currentUrl = url;
    currentMetaInfo = adopt(new Attributes);
    currentMetaInfo->copyFrom(meta.get());
    setShownName(name);
    if (dirty && lockPassed())
        dirty = false;
    return true;
}

// Takes one of three ways: null restores the default preset, a preset whose native file is missing
// is asked to restore itself, and any other goes to the mediator. True only when the mediator
// restored it.
bool PresetComponent::restorePreset(IPreset* given) {
    if (IParameter* transferring = parameter(kTransferring))
        transferring->setValue(Variant(0), true);
    if (IParameter* progress = parameter(kTransferProgress))
        progress->setValue(Variant(0.), true);

    AutoPtr<IPreset> preset = share(given);
    if (!preset) {
        auto meta = adopt(newMetaInfo());
        preset = adopt(getManager().openDefaultPreset(findHandler(mimeType), meta.get()));
        if (!preset)
            return false;
    }
    Url url;
    // The preset gets this component and the transfer parameters show that it is under way. The
    // answer is false because the target's state has not changed through the mediator yet, and the
    // current preset stays. paramChanged ends the display.
    if (preset->getUrl(url) && url.isNativePath() && !GetFileSystem()->fileExists(url)) {
        if (IParameter* transferring = parameter(kTransferring))
            transferring->setValue(Variant(1), true);
        if (IParameter* progress = parameter(kTransferProgress))
            progress->enable(true);
        preset->restore(asUnknown());
        return false;
    }
    if (!mediator)
        return false;
    // The target hears restoring with true before and false after, also when the mediator fails,
    // so the two calls stay paired. setCurrentPreset runs in between, so presetChanged arrives
    // before the closing call.
    AutoPtr<IPresetNotificationSink> sink = queryInterfacePtr<IPresetNotificationSink>(mediator->getPresetTarget());
    if (sink)
        sink->restoring(preset.get(), true);
    const bool ok = mediator->restorePreset(*preset);
    if (ok)
        setCurrentPreset(preset.get());
    if (sink)
        sink->restoring(preset.get(), false);
    return ok;
}

bool PresetComponent::restorePresetAt(const IUrl& url) {
    auto preset = adopt(getManager().openPreset(url));
    // The test for null is needed: restorePreset takes null as a request for the default preset,
    // so an unreadable file would otherwise load that one.
    return preset && restorePreset(preset.get());
}

void PresetComponent::setCurrentPreset(IPreset* preset) {
    Url url;
    preset->getUrl(url);
    currentUrl = url;
    currentMetaInfo = adopt(new Attributes);
    if (IAttributeList* meta = preset->getMetaInfo()) {
        currentMetaInfo->copyFrom(meta);
        // Emptied so that the next store works out the sub-folder from the preset's URL in
        // fillFromCurrentPreset instead of repeating the one in the meta information.
        currentMetaInfo->setAttribute(PresetMetaInfo::kPresetSubFolder, Variant(String()));
    }
    String name = preset->getName();
    if (name.isEmpty())
        name = kDefaultNameText.getText();
    // The order matters: the name replaces any old "*", setDirty may then append a new one, and
    // the lock starts last because setDirty would ignore the call under it. A restore at 5,000 ms
    // locks until 6,000: a change at 5,999 is ignored, one at 6,000 counts.
    setShownName(name);
    setDirty(preset->hasSecondFlag());
    dirtyLockUntil = now() + 1000;
    if (mediator)
        if (auto sink = queryInterfacePtr<IPresetNotificationSink>(mediator->getPresetTarget()))
            sink->presetChanged(preset);
}

void PresetComponent::setDirty(bool value) {
    // Returning on an equal value also keeps a second "*" from being appended. Clearing changes
    // only the flag, so callers write the plain name before they call this with false.
    if (dirty == value || !lockPassed())
        return;
    dirty = value;
    if (value) {
        String name;
        if (IParameter* shown = parameter(kPresetName))
            shown->toString(name);
        name.appendASCII("*");
        setShownName(name);
    }
}

// Only the front item is looked at. True means that it is a preset, whether or not restoring it
// succeeded.
bool PresetComponent::insertData(const std::vector<AutoPtr<IUnknown>>& items) {
    if (items.empty())
        return false;
    auto preset = queryInterfacePtr<IPreset>(items.front().get());
    if (!preset)
        return false;
    restorePreset(preset.get());
    return true;
}

IUnknown* PresetComponent::getObject(const CString& name, const UID& iid) {
    if (name == CString("dataTarget"))
        return asUnknown();
    return Component::getObject(name, iid);
}

IView* PresetComponent::createView(const CString& name, const Variant&, const Rect& bounds) {
    if (name != CString("DragControl"))
        return nullptr;
    // The control's class lives in a view library above this one: made through its record.
    MetaClass* record = ClassRegistry::instance().findClass("DragControl");
    if (!record)
        return nullptr;
    auto object = adopt(record->createObject());
    auto control = queryInterfacePtr<IPresetComponentView>(object ? object->asUnknown() : nullptr);
    return control ? control->makeView(*this, bounds) : nullptr;
}

bool PresetComponent::setProperty(const CString& path, const Variant& value) {
    if (path == CString("mediator")) {
        // Cleared first, so a value that is no mediator leaves the component without one; the
        // property still counts as set. As no reference is held, the mediator has to live until
        // another value replaces it.
        mediator = nullptr;
        if (value.isObject())
            if (auto found = queryInterfacePtr<IPresetMediator>(value.objectValue()))
                mediator = found.get();  // kept without a reference: the page owns the target
        return true;
    }
    return Component::setProperty(path, value);
}

// The counterpart of the transfer started in restorePreset: once the progress parameter is
// disabled, the transfer counts as over and "transferring" returns to 0.
bool PresetComponent::paramChanged(IParameter* changed) {
    if (changed && changed->getTag() == kTransferProgress && !changed->isEnabled())
        if (IParameter* transferring = parameter(kTransferring))
            transferring->setValue(Variant(0), true);
    return true;
}

void PresetComponent::notify(ISubject* subject, const IMessage& message) {
    if (message.getID() == ParamSignals::kExtendMenu) {
        auto sender = queryInterfacePtr<IParameter>(subject);
        auto menu = message.getArgCount() > 0 ? queryInterfacePtr<IMenu>(message.getArg(0).objectValue())
                                              : AutoPtr<IMenu>();
        if (!sender || sender->getTag() != kPresetMenu || !menu)
            return;
        // The menu fills in this order: the component's own items, those of its children such as
        // the trader, then those of whoever listens to the signal.
        buildPresetMenu(*menu);
        for (int32 i = 0; i < countChildren(); ++i)
            if (Component* child = componentAt(i))
                child->notify(subject, message);
        // One source serves all components, so the signal carries this component along to tell the
        // receiver whose menu it is.
        static SignalSource presetSignals("Quorix.PresetManager");
        presetSignals.signal(Message("ExtendPresetMenu", Variant(static_cast<IUnknown*>(menu.get())), Variant(asUnknown())));
        return;
    }
    PresetManagementComponent::notify(subject, message);
}

void PresetComponent::buildPresetMenu(IMenu& menu) {
    PresetManagementComponent::buildPresetMenu(menu);
    std::vector<FileType> types;
    presetSystem.getRegistry().collectFileTypes(types, mediator ? mediator->getPresetTarget() : nullptr, 8);
    IPresetHandler* defaultHandler = findHandler(mimeType);
    const String defaultExtension = defaultHandler ? defaultHandler->getFileType().extension : String();
    for (const FileType& type : types) {
        // "Store Preset" already writes the default format, so its extension gets no second item.
        // Case is ignored here: "ABC" and "abc" are the same extension.
        if (type.extension.compare(defaultExtension, StringFlags::kIgnoreCase) == 0)
            continue;
        MenuItem item;
        String title;
        title.appendFormat(kStoreFormatText.getText(), Variant(type.description));
        item.title = ellipsis(title);
        item.category = kPresetsCategory;
        // The MIME type travels inside the command name: "audio/x-demo" gives "Store Preset As
        // audio/x-demo", which interpretCommand takes apart again.
        MutableCString name(kStoreAsPrefix);
        name.append(type.mimeType);
        item.name = name;
        menu.addItem(item);
    }
}

// A check only tells that the command is available and must store nothing. The result of
// storePreset is dropped, so a canceled dialog still counts as handled and the command is not
// passed on.
bool PresetComponent::storeCommand(const CommandMsg& message) {
    if (message.isCheckOnly())
        return true;
    const char* name = message.name.text();
    const bool update = name && (std::strstr(name, "Update") || std::strstr(name, "Replace"));
    storePreset(update ? kStoreUpdate : kStoreNew, CString());
    return true;
}

bool PresetComponent::storeDefaultCommand(const CommandMsg& message) {
    // Answered before the question, so that checking the command, for example to enable a menu
    // item, opens no alert.
    if (message.isCheckOnly())
        return true;
    if (askQuestion(kAskStoreDefaultText.getText()) != IAlert::kYes)
        return true;
    storePreset(kStoreDefault, CString());
    return true;
}

bool PresetComponent::interpretCommand(const CommandMsg& message) {
    if (message.category == kPresetsCategory) {
        const CString& name = message.name;
        bool handled = false;
        if (name == CString("Store Preset") || name == CString("Update Preset") || name == CString("Replace Preset")) {
            handled = storeCommand(message);
        } else if (name == CString("Store as Default Preset")) {
            handled = storeDefaultCommand(message);
        } else if (name == CString("Rename")) {
            // The desktop gets the first chance to rename, but only for a real command; a check
            // goes straight to renamePreset.
            if (!message.isCheckOnly())
                if (IDesktop* desktop = GetDesktop())
                    if (desktop->handleCommand(asUnknown(), message.category, message.name))
                        return true;
            handled = renamePreset(message.isCheckOnly());
        } else if (name == CString("Delete")) {
            handled = deletePreset(message.isCheckOnly());
        } else if (name == CString("Set Favorite")) {
            handled = setFavorite(message);
        } else if (startsWithCString(name, kStoreAsPrefix)) {
            if (message.isCheckOnly())
                return true;
            // Skips the prefix's 16 characters, leaving the MIME type. If nothing follows the
            // prefix, the type is empty and storePreset uses the component's own.
            MutableCString type(name.text() + std::strlen(kStoreAsPrefix.text()));
            storePreset(kStoreNew, type);
            return true;
        }
        if (handled)
            return true;
    }
    return Component::interpretCommand(message);
}

bool PresetComponent::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    if (!currentUrl.isEmpty())
        list->saveObject("url", currentUrl, false);
    String name;
    // The name is saved without its marker, and the flag beside it: a modified "Glass*" is stored
    // as "Glass" with dirty 1. The const_cast is needed only because getPresetName is not const;
    // it changes nothing here.
    const_cast<PresetComponent*>(this)->getPresetName(name);
    list->setString("pname", name);
    list->setInt("dirty", dirty ? 1 : 0);
    return true;
}

// Brings back what is shown, not the target's state: no preset is opened or restored here. Without
// a saved URL the current one stays.
bool PresetComponent::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    if (list->getAttributes("url"))
        list->loadObject("url", currentUrl);
    // Must come before setDirty, which appends the "*" to the text shown at that moment.
    setShownName(list->getString("pname"));
    setDirty(list->getInt("dirty") != 0);
    return true;
}

}  // namespace Quorix
