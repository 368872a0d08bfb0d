// Settings and their sections.
#include "quorix/storage/settings.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/container.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
#include "quorix/quorixtext.h"
#include "quorix/storage/xmlarchive.h"
#include "quorix/system/filestream.h"

#include <cstring>
#include <mutex>
#include <new>

namespace Quorix {

namespace {

IUnknown* settingsObjectPointer(Object* object) {
    return object ? static_cast<IUnknown*>(object->asObject()) : nullptr;
}

// The same text, unit by unit.
bool sameText(const String& a, const String& b) {
    // Lengths are compared first, so the bytes are read for texts of equal length alone; two empty
    // texts match without a look at their pointers. memcmp() counts bytes, hence the factor: 3
    // units of 2 bytes make 6.
    int32 length = a.length();
    if (length != b.length())
        return false;
    return length == 0 || std::memcmp(a.text(), b.text(), size_t(length) * sizeof(uchar)) == 0;
}

// Empty when there is no locale manager.
String currentLanguage() {
    String code;
    if (ILocaleManager* manager = GetLocaleManager())
        manager->getLanguage(code);
    return code;
}

// The row of nulls ends the table. The method name must match the one that invokeMethod()
// compares.
constexpr MethodDefinition kSettingsMethods[] = {
    {"getAttributes", "section: string", "Attributes"},
    {nullptr, nullptr, nullptr},
};

}  // namespace

//------------------------------------------------------------------------------------------
// Settings::Section
//------------------------------------------------------------------------------------------

DEFINE_CLASS_PERSISTENT(Settings::Section, Object, "Section")

Settings::Section::Section(const String& name) : name(name) {}

// The attributes are copied, not shared, so later changes to one section do not show in the other.
Settings::Section::Section(const Section& other) : Object(other), name(other.name) {
    if (other.attributes)
        attributes = adopt(new Attributes(*other.attributes));
}

// Made on first request. The section keeps ownership, and load() replaces the object, so a pointer
// obtained earlier must not be used after it.
Attributes* Settings::Section::getAttributes() {
    if (!attributes)
        attributes = adopt(new Attributes);
    return attributes.get();
}

bool Settings::Section::equals(const Object& other) const {
    if (const auto* section = dynamic_cast<const Section*>(&other))
        return sameText(name, section->name);
    return this == &other;
}

// Reduces the text comparison to -1, 0 or 1. Objects of another type have no name to compare and
// are ordered by address.
int32 Settings::Section::compare(const Object& other) const {
    if (const auto* section = dynamic_cast<const Section*>(&other)) {
        int32 result = name.compare(section->name);
        return result < 0 ? -1 : result > 0 ? 1 : 0;
    }
    return this == &other ? 0 : this > &other ? 1 : -1;
}

bool Settings::Section::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    list->setString("path", name);
    // Empty attributes are not queued. load() then finds none, and getAttributes() makes them
    // again on demand.
    if (attributes && !attributes->isEmpty())
        list->queueObject(CString(), attributes.get(), IAttributeList::kShare);
    return true;
}

bool Settings::Section::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    name = list->getString("path");
    // The queue's reference passes on.
    attributes = adopt(static_cast<Attributes*>(list->unqueueObject(CString(), &Attributes::metaClass)));
    return true;
}

//------------------------------------------------------------------------------------------
// Settings
//------------------------------------------------------------------------------------------

DEFINE_CLASS(Settings, Object)

namespace {

// The constant exists for its initialiser, which attaches the method table to the class record
// during static initialisation.
const bool settingsRecordSet = [] {
    Settings::metaClass.methods = kSettingsMethods;
    return true;
}();

}  // namespace

// The list owns its sections; getSection() relies on this when it gives up its reference after
// adding one.
Settings::Settings(const String& name) : name(name) {
    sections.setOwnsObjects(true);
}

// Savers and the signal connection stay with the original. A copy does not hear the auto-save
// signal until connectSignal() is called on it.
Settings::Settings(const Settings& other)
    : Object(other),
      name(other.name),
      outerFolder(other.outerFolder),
      innerFolder(other.innerFolder),
      version(other.version),
      flags(other.flags) {
    sections.copyFrom(other.sections);  // owned sections are cloned
}

// The sink refers to this object as observer, so it goes first, before the members that notify()
// uses.
Settings::~Settings() {
    disconnectSignal();
}

void Settings::setFolders(const String& outer, const String& inner) {
    outerFolder = outer;
    innerFolder = inner;
}

// The flag may combine several bits: clearing 0110 in 0111 leaves 0001.
void Settings::setFlag(uint32 flag, bool state) {
    flags = state ? (flags | flag) : (flags & ~flag);
}

Settings::Section* Settings::findSection(const String& sectionName) const {
    for (Object* object : ObjectListRange(sections)) {
        auto* section = dynamic_cast<Section*>(object);
        if (section && sameText(section->getName(), sectionName))
            return section;
    }
    return nullptr;
}

// Null means that the section is absent and create is false, or that a new one could not be added.
// The list owns the section returned, so the caller must not release it.
Settings::Section* Settings::getSection(const String& sectionName, bool create) {
    Section* section = findSection(sectionName);
    if (section || !create)
        return section;
    auto made = adopt(new Section(sectionName));
    if (!made || !sections.add(made.get()))
        return nullptr;
    return made.detach();  // the list holds the reference
}

// Asking is enough to create a missing section, and save() then writes it even if its attributes
// stay empty.
Attributes* Settings::getAttributes(const String& sectionName) {
    Section* section = getSection(sectionName, true);
    return section ? section->getAttributes() : nullptr;
}

// Takes over the caller's reference. A newly added saver is restored at once, since the settings
// may have been loaded before it was registered.
void Settings::addSaver(ISettingsSaver* saver) {
    AutoPtr<ISettingsSaver> added = adopt(saver);
    if (added && savers.Base::add(added))
        saver->restore(*this);
}

void Settings::restoreSavers() {
    for (int32 i = 0; i < savers.count(); i++)
        savers.at(i)->restore(*this);
}

void Settings::storeSavers() {
    for (int32 i = 0; i < savers.count(); i++)
        savers.at(i)->store(*this);
}

// The base class knows no place to read from or write to, so this and flush() report failure;
// XmlSettings adds the file.
bool Settings::restore() {
    return false;
}

bool Settings::flush() {
    return false;
}

// A second call does nothing, so an object is not notified twice. If memory runs out, the settings
// remain unconnected and a later call tries again.
void Settings::connectSignal() {
    if (signalSink)
        return;
    signalSink.reset(new (std::nothrow) SignalSink("Quorix.Settings", asObserver()));
    if (signalSink)
        signalSink->enable(true);
}

void Settings::disconnectSignal() {
    signalSink.reset();  // disables the sink
}

// Reaches the settings that are connected under the same signal name; their notify() then flushes
// those that have kAutoSave set.
void Settings::signalAutoSave() {
    SignalSource source("Quorix.Settings");
    source.signal(Message("AutoSaveSettings"));
}

// Handed to the archive by loadFrom(). If settings are to keep objects of a further class, that
// class has to be added here too.
const AllowedClasses& Settings::getAllowedClasses() {
    // Locations are values that the settings keep (the content folder, for one).
    static const AllowedClasses allowed = [] {
        AllowedClasses classes(&Section::metaClass);
        classes.addBaseClass(&Url::metaClass);
        return classes;
    }();
    return allowed;
}

bool Settings::save(const Storage& storage) const {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    if (!name.isEmpty())
        list->setString("name", name);
    list->setInt("version", version);
    // The language is stored with the same flag that makes load() compare it.
    if (flags & kCheckLanguage)
        list->setString("language", currentLanguage());
    if (!sections.isEmpty())
        list->queueObjects(CString(), sections, IAttributeList::kShare);
    return true;
}

bool Settings::save(const OutputStorage&) const {
    return false;
}

// Every check comes before the first change to a member, so a refused load leaves the name,
// version and sections as they were.
bool Settings::load(const Storage& storage) {
    Attributes* list = storage.getAttributes();
    if (!list)
        return false;
    String storedName = list->getString("name");
    // Gives the comparison below a defined value if getInt() sets none.
    int32 storedVersion = 0;
    list->getInt("version", storedVersion);
    // A refusal tells the archive why.
    auto refuse = [&storage](String message) {
        if (Archive* archive = storage.getArchive())
            archive->fail(Error::kRefusedObject, message);
        return false;
    };
    if ((flags & kCheckName) && !sameText(storedName, name))
        return refuse(String::fromASCII("The settings are named \"")
                          .append(storedName)
                          .appendASCII("\", not \"")
                          .append(name)
                          .appendASCII("\""));
    // With version 2 expected and 1 stored, the load fails with "The settings have version 1, not
    // 2".
    if ((flags & kCheckVersion) && storedVersion != version)
        return refuse(String::fromASCII("The settings have version ")
                          .appendIntValue(storedVersion)
                          .appendASCII(", not ")
                          .appendIntValue(version));
    if (flags & kCheckLanguage) {
        MutableCString stored = list->getCString("language", Encoding::kASCII);
        MutableCString current(currentLanguage(), Encoding::kASCII);
        if (std::strcmp(stored.text(), current.text()) != 0)
            return refuse(String::fromASCII("The settings are for the language \"")
                              .appendASCII(stored.text())
                              .appendASCII("\", not \"")
                              .appendASCII(current.text())
                              .appendASCII("\""));
    }
    // Without the matching check flag, the stored name and version simply replace the current
    // ones, and the next save() writes them back.
    name = storedName;
    version = storedVersion;
    sections.removeAll();
    // Each pass takes one section and its reference from the queue until none is left. A section
    // that the list refuses is released by section.
    while (auto section = adopt(list->unqueueObject(CString(), &Section::metaClass)))
        if (sections.add(section.get()))
            (void)section.detach();  // the list holds the reference
    return true;
}

void Settings::notify(ISubject*, const IMessage& message) {
    if (isMessageID(message, "AutoSaveSettings") && (flags & kAutoSave))
        flush();
}

// The root name "Settings" must be the one that saveTo() writes.
bool Settings::loadFrom(const IUrl& url, Error* error) {
    return XmlArchive::loadObjectFromFile(url, "Settings", *this, getAllowedClasses(), error,
                                          "The settings file cannot be opened");
}

namespace {

// Fills error (when given) with the reason and the file concerned; false.
bool refuseWrite(Error* error, Error::Code code, const char* message, const IUrl& file) {
    if (error) {
        *error = Error();
        error->code = code;
        error->message = String::fromASCII(message);
        file.getUrl(error->file, false);
    }
    return false;
}

}  // namespace

// Writes to "tempfile" beside the target, brings it to the storage device, closes it and then puts
// it in place of the target. A failure before that last step leaves the old settings file
// untouched.
bool Settings::saveTo(const IUrl& url, Error* error) {
    if (error)
        *error = Error();
    IFileSystem* files = GetFileSystem();
    Url temporary(url);
    temporary.setName(String::fromASCII("tempfile"), IUrl::kFile);
    Url folder(url);
    if (url.getPath().isEmpty() || !folder.ascend())
        return refuseWrite(error, Error::kNoFolder, "The settings file has no folder", url);
    if (!files->createFolder(folder))
        return refuseWrite(error, Error::kNoFolder, "The folder of the settings file cannot be made", folder);
    auto stream = adopt(files->openStream(temporary, FileMode::kCreate, 0));
    if (!stream)
        return refuseWrite(error, Error::kCannotOpen, "The temporary file of the settings cannot be made",
                           temporary);
    bool written;
    {
        // The block ends the archive's life before the stream under it is synchronised and closed.
        XmlArchive archive(stream.get());
        archive.flags = Archive::kDeclareNamespace;
        written = archive.saveObject("Settings", *this);
    }
    bool synchronized = false;
    if (written) {
        // A stream that does not offer IFileStream counts as not synchronised, so the target is
        // not replaced.
        auto file = adopt(queryInterfaceOf<IFileStream>(stream.get()));
        synchronized = file && file->synchronize();
    }
    // Must come before replaceFile(), as Windows can refuse to move a file that is still open.
    stream = nullptr;  // closes the file
    if (synchronized && files->replaceFile(url, temporary, 0))
        return true;
    // Reached after any failed step. The temporary file is removed first, and then the tests
    // follow the order of the steps, so the error names the earliest failure.
    files->removeFile(temporary, 0);
    if (!written)
        return refuseWrite(error, Error::kCannotWrite, "The settings cannot be written to the temporary file",
                           temporary);
    if (!synchronized)
        return refuseWrite(error, Error::kCannotSynchronize,
                           "The temporary file of the settings does not reach the storage device", temporary);
    return refuseWrite(error, Error::kCannotReplace, "The settings file cannot be replaced", url);
}

namespace {

// The user settings while they live: the class registry releases them at framework shut-down
// when they were made after the start, and the next call makes them anew.
std::mutex userSettingsLock;
// A plain pointer without a reference. It is read and written under userSettingsLock, and the
// XmlSettings destructor clears it.
XmlSettings* userSettings = nullptr;

}  // namespace

XmlSettings& Settings::getUserSettings() {
    std::lock_guard<std::mutex> guard(userSettingsLock);
    if (!userSettings) {
        auto* made = new XmlSettings;
        made->setFlag(kAutoSave, true);
        made->connectSignal();
        ClassRegistry::instance().keepObject(made);
        // Published last, when the flag, the signal connection and the registry entry are in
        // place.
        userSettings = made;
    }
    return *userSettings;
}

// Resets the object in place instead of making a new one, so references from getUserSettings()
// stay valid. Clearing hasLocation makes getLocation() work out the file again.
void Settings::resetUserSettings() {
    XmlSettings& user = getUserSettings();
    user.name = String();
    user.outerFolder = String();
    user.innerFolder = String();
    user.version = 1;
    user.flags = kCheckName | kCheckVersion | kAutoSave;
    user.sections.removeAll();
    user.savers.removeAll();
    user.location = Url();
    user.hasLocation = false;
    user.connectSignal();
}

const FileType& Settings::getFileType() {
    // Allocated and not deleted, so the reference stays usable while other static objects are
    // being destroyed.
    static const FileType* type = new FileType("User Settings", "settings", "text/xml");
    return *type;
}

bool Settings::invokeMethod(Variant& result, const IMessage& message) {
    if (std::strcmp(message.getID().text(), "getAttributes") != 0)
        return Object::invokeMethod(result, message);
    // A script that names an unknown section thereby creates it, as in getAttributes(). The result
    // is a null object if that fails.
    Attributes* list = getAttributes(message.getArg(0).asString());
    result.setObject(settingsObjectPointer(list));
    return true;
}

}  // namespace Quorix

namespace Quorix {

//------------------------------------------------------------------------------------------
// XmlSettings
//------------------------------------------------------------------------------------------

DEFINE_CLASS(XmlSettings, Settings)

XmlSettings::XmlSettings(const String& name) : Settings(name) {}

// The location is copied as well, so a copy made after the location was found writes to the same
// file.
XmlSettings::XmlSettings(const XmlSettings& other)
    : Settings(other), location(other.location), hasLocation(other.hasLocation) {}

XmlSettings::~XmlSettings() {
    // The lock is not recursive: destroying any XmlSettings while holding userSettingsLock would
    // block forever.
    std::lock_guard<std::mutex> guard(userSettingsLock);
    if (userSettings == this)
        userSettings = nullptr;
}

const Url& XmlSettings::getLocation() {
    // Once found, the location is kept. Later changes to the name, the folders or kSharedLocation
    // have no effect until hasLocation is cleared.
    if (hasLocation)
        return location;
    String fileName = name;
    GetFileUtilities()->makeValidFileName(fileName);
    if (fileName.isEmpty())
        fileName = String::fromASCII("UserSettings");
    Url folder;
    bool found;
    // One folder name is enough to choose the settings location; kSharedLocation counts only when
    // both are empty.
    if (!outerFolder.isEmpty() || !innerFolder.isEmpty()) {
        found = GetSystem()->getLocation(folder, ISystem::kSettingsLocation);
        // The outer folder comes first: "A" and "B" lead to A/B below the settings location. An
        // empty part is left out, and a failed step stops the descent.
        for (const String* part : {&outerFolder, &innerFolder})
            if (found && !part->isEmpty())
                found = folder.descend(*part, IUrl::kFolder);
    } else {
        found = GetSystem()->getLocation(
            folder, (flags & kSharedLocation) ? ISystem::kSharedAppsLocation : ISystem::kAppsLocation);
    }
    if (!found)
        return location;  // empty; tried again next time
    location.assign(folder);
    location.descend(fileName, IUrl::kFile);
    location.setFileType(getFileType(), true);
    hasLocation = true;
    return location;
}

// A missing file or location counts as success, so a first start is no error; the savers are not
// called then. They run after a successful load.
bool XmlSettings::restore(Error* error) {
    if (error)
        *error = Error();
    const Url& file = getLocation();
    IFileSystem* files = GetFileSystem();
    if (file.isEmpty() || !files->fileExists(file))
        return true;
    if (loadFrom(file, error)) {
        restoreSavers();
        return true;
    }
    // The next flush writes the current state over it: kept beside first.
    Url backup(file);
    String name;
    file.getName(name, true);
    name.appendASCII(".bak");
    backup.setName(name, IUrl::kFile);
    // The target comes first, as in saveTo(): the unreadable file moves to the ".bak" name and
    // replaces an earlier backup. The next restore() then finds no file and succeeds.
    files->replaceFile(backup, file, 0);
    return false;
}

bool XmlSettings::flush(Error* error) {
    // Savers put their current state into the settings before the file is written; in the other
    // order, the file would hold the state of the previous flush.
    storeSavers();
    const Url& file = getLocation();
    if (file.isEmpty()) {
        if (error) {
            *error = Error();
            error->code = Error::kNoFolder;
            error->message = String::fromASCII("The system has no folder for the settings file");
        }
        return false;
    }
    return saveTo(file, error);
}

// Answers "BackupSettings" by adding the file's location to the container passed as first
// argument, provided that kBackup is set. Nothing is written here, and all other messages go to
// the base class.
void XmlSettings::notify(ISubject* subject, const IMessage& message) {
    if (!isMessageID(message, "BackupSettings")) {
        Settings::notify(subject, message);
        return;
    }
    if (!(flags & kBackup) || !message.getArg(0).isObject())
        return;
    auto container = adopt(queryInterfaceOf<IMutableContainer>(message.getArg(0).objectValue()));
    if (!container)
        return;
    // The container gets a separate Url, since getLocation() returns a reference to this object's
    // own member.
    if (auto copy = adopt(new Url(getLocation())))
        container->addObject(copy->asUnknown(), 0);
}

}  // namespace Quorix
