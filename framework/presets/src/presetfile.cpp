/*
 * Keeps presets as packages that hold the target's data in one member and the meta information
 * beside it. PresetFile writes and reads both through an ArchiveHandler; the meta information
 * names the data member, so it is saved after the data and loaded before it. DefaultPresetHandler
 * makes PresetFile objects and finds folders for them: the user location first, then the further
 * locations, with vendor and class folders below. Its lock guards the user location and the list
 * of locations. PresetPackageHandler serves its own list, without class folders.
 */
#include "quorix/presets/presetfile.h"

#include "quorix/memorystream.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/packages/package.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/storage/archivehandler.h"
#include "quorix/storage/binaryarchive.h"
#include "quorix/storage/storableobject.h"
#include "quorix/system/filestream.h"
#include "quorix/system/system.h"

#include <unistd.h>

namespace Quorix {

namespace {

// describe saves under this root name and loadDescription looks for it, so a change here leaves
// descriptions that were stored earlier unreadable.
const CString kDescriptionRoot = "PresetFile";

// A legal file name without a trailing ".".
String folderName(const String& text) {
    String name = text;
    GetFileUtilities()->makeValidFileName(name);
    // For example, "Warm Pads." becomes "Warm Pads". The length test keeps at() off an empty name.
    if (name.length() > 0 && name.at(name.length() - 1) == '.')
        name.truncate(name.length() - 1);
    return name;
}

String vendorFolder(IAttributeList& metaInfo) {
    String vendor = PresetMetaInfo::getVendor(metaInfo);
    GetFileUtilities()->makeValidFileName(vendor);
    // Tested after the clean-up, so a missing vendor and one that the clean-up leaves empty both
    // end up in the fallback folder.
    if (vendor.isEmpty())
        return folderName(String::fromASCII("(Unknown Vendor)"));
    return folderName(vendor);
}

}  // namespace

//------------------------------------------------------------------------------------------
// PresetFile
//------------------------------------------------------------------------------------------

DEFINE_CLASS(PresetFile, Preset)

namespace {
// One shared object, built on first use. getPresetFileType hands out a reference to it, so a
// description set later shows through references taken earlier.
FileType& presetFileType() {
    static FileType type("Preset", "preset", "application/x.quorix-preset");
    return type;
}
}  // namespace

const FileType& PresetFile::getPresetFileType() {
    return presetFileType();
}

void PresetFile::setPresetFileTypeDescription(const String& description) {
    presetFileType().description = description;
}

// Takes a further reference to the given info, so the caller keeps its own and both see the same
// attributes. With info the name is the stored title, even an empty one; without it the name comes
// from the url.
PresetFile::PresetFile(const IUrl& location, PackageInfo* given) : url(location), info(share(given)) {
    if (info)
        name = PresetMetaInfo::getText(*info, PresetMetaInfo::kDocumentTitle);
    else
        url.getName(name, false);
}

// The copy points to the same PackageInfo: attributes set through one preset show in the other,
// until readMetaInfo or loadDescription gives one of them a new object.
PresetFile::PresetFile(const PresetFile& other) : Preset(other), url(other.url), info(other.info) {}

const String& PresetFile::getMimeType() const {
    static const String mimeType = String::fromASCII("application/x.quorix-preset");
    return mimeType;
}

// Makes an empty PackageInfo on first need. After this call info is not null, which store, restore
// and describe rely on when they use it directly.
PackageInfo& PresetFile::ensureInfo() {
    if (!info)
        info = adopt(new PackageInfo);
    return *info;
}

// A preset without a url has nowhere to be written, so it counts as read-only. A url with no POSIX
// path does not, nor does a file that is not there yet: only an existing file without write
// permission does.
bool PresetFile::isReadOnly() {
    if (url.isEmpty())
        return true;
    char path[4096];
    if (!url.toPosixPath(path, sizeof path))
        return false;
    return ::access(path, F_OK) == 0 && ::access(path, W_OK) != 0;
}

// Reads the package on the first call only. If it can't be opened, ensureInfo leaves an empty
// PackageInfo in place, and later calls return that without trying again. The preset keeps
// ownership of the result.
IAttributeList* PresetFile::getMetaInfo() {
    if (!info && !url.isEmpty()) {
        AutoPtr<IPackage> package;
        if (GetPackageHandler()->openPackage(url, FileMode::kRead, package.receive(), nullptr) && package)
            readMetaInfo(*package);
    }
    return &ensureInfo();
}

// Loads into a new object and then swaps it in, so a PackageInfo shared with a copy or a caller
// keeps its contents.
void PresetFile::readMetaInfo(IPackage& package) {
    ArchiveHandler handler(&package, CString());
    auto read = adopt(new PackageInfo);
    read->loadFrom(handler);
    info = read;
    syncTitle(*info);
}

bool PresetFile::getUrl(IUrl& out) {
    out.assign(url);
    return !out.isEmpty();
}

bool PresetFile::writeData(ArchiveHandler& handler, IUnknown* target) {
    auto storable = queryInterfacePtr<IStorable>(target);
    if (!storable)
        return false;
    // The target's own format gives the member its extension; a target that names none is stored
    // as "data.bin".
    FileType format;
    if (!storable->getFormat(format))
        format = FileType(nullptr, "bin", nullptr);
    String memberName = String::fromASCII("data.");
    memberName.append(format.extension);
    PackageInfo& meta = ensureInfo();
    // readData finds the member by this attribute, so the info has to be saved after writeData has
    // run.
    meta.setAttribute(PresetMetaInfo::kPresetDataFile, Variant(memberName));
    meta.setAttribute(PresetMetaInfo::kPresetDataMimeType, Variant(format.mimeType));
    return handler.saveStorable(memberName, storable.get(), format.isTextFormat() ? 2 : 0);
}

// Takes the member name from the meta information, which must therefore be loaded already, as
// restore does.
bool PresetFile::readData(ArchiveHandler& handler, IUnknown* target) {
    auto storable = queryInterfacePtr<IStorable>(target);
    if (!storable)
        return false;
    return handler.loadStorable(PresetMetaInfo::getDataFile(ensureInfo()), *storable);
}

bool PresetFile::store(IUnknown* target) {
    if (url.isEmpty())
        return false;
    AutoPtr<IPackage> package;
    if (!GetPackageHandler()->openPackage(url, FileMode::kCreate, package.receive(), nullptr) || !package)
        return false;
    ArchiveHandler handler(package.get(), CString());
    PresetMetaInfo::stampMetaInfo(ensureInfo(), getMimeType());
    // The order matters: writeData adds the data member's name and mime type to info, and saveTo
    // then stores them. If either step fails, writePackage below is not reached.
    if (!writeData(handler, target) || !info->saveTo(handler))
        return false;
    // A zip package writes its members now, into a file that then replaces the old one.
    if (auto writer = queryInterfacePtr<IPackageWriter>(package.get()))
        return writer->writePackage(nullptr);
    return true;
}

bool PresetFile::restore(IUnknown* target) {
    AutoPtr<IPackage> package;
    if (url.isEmpty() ||
        !GetPackageHandler()->openPackage(url, FileMode::kRead, package.receive(), nullptr) || !package)
        return false;
    ArchiveHandler handler(package.get(), CString());
    // Fills the object already held instead of a new one, so a pointer from getMetaInfo stays
    // good, and presets that share the object see the loaded attributes.
    if (!ensureInfo().loadFrom(handler))
        return false;
    syncTitle(*info);
    return readData(handler, target);
}

bool PresetFile::describe(IPresetInfo& presetInfo) {
    // Called for its effect: it reads the package if nothing is loaded yet and makes sure that
    // info is not null for the save below.
    getMetaInfo();
    IStream* stream = presetInfo.getData();
    if (!stream)
        return false;
    BinaryArchive archive(stream);
    return archive.save(kDescriptionRoot, *info);
}

bool PresetFile::loadDescription(IPresetInfo& presetInfo) {
    IStream* stream = presetInfo.getData();
    if (!stream)
        return false;
    // The stream may still stand at its end after describe has written it, so reading starts again
    // from the front.
    stream->seek(0, 0);
    auto read = adopt(new PackageInfo);
    BinaryArchive archive(stream);
    if (!archive.load(kDescriptionRoot, *read, AllowedClasses()))
        return false;
    // Reached only after a successful load, so a failure leaves the old info and name untouched.
    // The name comes from the preset info's title, not from the loaded attributes.
    info = read;
    name = presetInfo.getTitle();
    return true;
}

//------------------------------------------------------------------------------------------
// Class folders
//------------------------------------------------------------------------------------------

void PresetClassFolders::append(Url& url, const IAttributeList* metaInfo) {
    // Without meta information the url stays as it is. Otherwise location L with vendor V and
    // class C becomes L/V/C, or L/V when there is no class name.
    if (!metaInfo)
        return;
    // The cast is needed because getAttribute is not const; the attributes are only read here.
    auto& meta = const_cast<IAttributeList&>(*metaInfo);
    url.descendChecked(vendorFolder(meta), IUrl::kFolder);
    const String className = folderName(PresetMetaInfo::getClassName(meta));
    if (!className.isEmpty())
        url.descendChecked(className, IUrl::kFolder);
}

// Must build the same folders as append: getPresetSubFolder compares this text with the start of a
// preset's relative path.
String PresetClassFolders::getText(IAttributeList& metaInfo) {
    String text = vendorFolder(metaInfo);
    const String className = folderName(PresetMetaInfo::getClassName(metaInfo));
    if (!className.isEmpty())
        text.appendASCII("/").append(className);
    return text;
}

//------------------------------------------------------------------------------------------
// DefaultPresetHandler
//------------------------------------------------------------------------------------------

DefaultPresetHandler::DefaultPresetHandler()
    : systemInformation(std::make_unique<SignalSink>("Quorix.SystemInformation", asObserver())) {
    // The presets shipped with the program.
    Url deployment;
    // The shipped folder becomes the first entry of locations, which is read index 1, because
    // index 0 stands for the user location.
    if (GetSystem()->getLocation(deployment, ISystem::kDeploymentLocation)) {
        deployment.descend(String::fromASCII("Presets"), IUrl::kFolder);
        locations.push_back(deployment);
    }
    systemInformation->enable(true);
}

DefaultPresetHandler::~DefaultPresetHandler() {
    // The sink reports to this object, so it is switched off before the members that notify uses
    // are destroyed.
    systemInformation->enable(false);
}

void DefaultPresetHandler::notify(ISubject* subject, const IMessage& message) {
    if (!isMessageID(message, "ContentLocationChanged")) {
        PresetHandler::notify(subject, message);
        return;
    }
    const Variant& argument = message.getArg(0);
    // The first argument has to be an object that offers an IUrl; a message without one is dropped
    // and the user location stays.
    auto content = queryInterfacePtr<IUrl>(argument.isObject() ? argument.objectValue() : nullptr);
    if (!content)
        return;
    // A content folder "/a" gives the user location "/a/Presets", which is created if it isn't
    // there.
    Url location(*content);
    location.descend(String::fromASCII("Presets"), IUrl::kFolder);
    if (!GetFileSystem()->fileExists(location))
        GetFileSystem()->createFolder(location);
    setUserLocation(location);
}

namespace {
std::mutex theDefaultPresetHandlerLock;
DefaultPresetHandler* theDefaultPresetHandler = nullptr;
}  // namespace

DefaultPresetHandler& DefaultPresetHandler::instance() {
    return presetInstance(theDefaultPresetHandler, theDefaultPresetHandlerLock, [] {
        return new DefaultPresetHandler;
    });
}

bool DefaultPresetHandler::canHandle(IUnknown* target) {
    // Asks for the same interface as writeData and readData, so a target refused here could not be
    // stored or restored by a PresetFile either.
    return queryInterfacePtr<IStorable>(target) != nullptr;
}

Url DefaultPresetHandler::getUserLocation() {
    std::lock_guard<std::mutex> guard(lock);
    // Looked up on first need. While the system can't name a content location the url stays empty
    // and the next call asks again. The caller gets a copy, so it needs no lock.
    if (userLocation.isEmpty()) {
        Url content;
        if (GetSystem()->getLocation(content, ISystem::kContentLocation)) {
            userLocation = content;
            userLocation.descend(String::fromASCII("Presets"), IUrl::kFolder);
        }
    }
    return userLocation;
}

void DefaultPresetHandler::setUserLocation(const IUrl& location) {
    std::lock_guard<std::mutex> guard(lock);
    userLocation.assign(location);
}

void DefaultPresetHandler::addLocation(const IUrl& location) {
    std::lock_guard<std::mutex> guard(lock);
    // The new entry gets the highest read index, so it is searched after those already there.
    locations.emplace_back(location);
}

bool DefaultPresetHandler::getWriteLocation(IUrl& out, const IAttributeList* metaInfo) {
    Url location = getUserLocation();
    if (location.isEmpty())
        return false;
    PresetClassFolders::append(location, metaInfo);
    out.assign(location);
    return true;
}

bool DefaultPresetHandler::getReadLocation(IUrl& out, const IAttributeList* metaInfo, int32 index) {
    // Handled before the lock is taken: getWriteLocation locks the same mutex through
    // getUserLocation, and a std::mutex can't be locked twice by one thread.
    if (index == 0)
        return getWriteLocation(out, metaInfo);
    Url location;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Index n stands for locations[n - 1]. With two locations, 1 and 2 are valid and 3 returns
        // false, which tells a caller counting upwards to stop.
        if (index < 0 || index > int32(locations.size()))
            return false;
        location = locations[size_t(index - 1)];
    }
    PresetClassFolders::append(location, metaInfo);
    out.assign(location);
    return true;
}

bool DefaultPresetHandler::getClassFolder(String& out, IAttributeList* metaInfo) {
    if (!metaInfo) {
        out = String();
        return true;
    }
    // The meta information follows the installed class.
    const String idText = PresetMetaInfo::getText(*metaInfo, PresetMetaInfo::kClassID);
    UID classID;
    DescribedPlugInClass installed;
    // A class found by its ID overwrites the class attributes in the caller's metaInfo, so a
    // renamed class gets its present folder. With no ID, or a class that isn't installed, the
    // stored vendor and name decide.
    if (!idText.isEmpty() && classID.scan(MutableCString(idText.subString(0, 127), Encoding::kASCII).text()) &&
        installed.find(classID))
        PresetMetaInfo::assignClass(*metaInfo, installed);
    out = PresetClassFolders::getText(*metaInfo);
    return true;
}

IPreset* DefaultPresetHandler::openPreset(const IUrl& location, IPresetInfo* presetInfo) {
    // An existing folder inside a package is not a preset, so there is nothing to open.
    if (location.getProtocol() == String::fromASCII("package") && GetPackageHandler()->fileExists(location) &&
        location.getType() == IUrl::kFolder)
        return nullptr;
    auto preset = adopt(new PresetFile(location, nullptr));
    // The result is not needed: if the description can't be loaded, info stays null and
    // getMetaInfo reads the package later.
    if (presetInfo)
        preset->loadDescription(*presetInfo);
    return preset.detach();
}

// A PackageInfo is shared rather than copied, so what store later stamps into it shows in the
// caller's object too. Other attribute lists are copied, and null gives an empty PackageInfo.
AutoPtr<PackageInfo> presetPackageInfo(const IAttributeList* metaInfo) {
    if (auto* own = nativeCast<PackageInfo>(const_cast<IAttributeList*>(metaInfo)))
        return share(own);
    auto packageInfo = adopt(new PackageInfo);
    if (metaInfo)
        packageInfo->copyFrom(const_cast<IAttributeList*>(metaInfo));
    return packageInfo;
}

IPreset* DefaultPresetHandler::createPreset(const IUrl& location, const IAttributeList* metaInfo) {
    // Not null even for a null metaInfo, so the new preset is named by the stored title and not by
    // its url. The preset takes its own reference before this one goes.
    const AutoPtr<PackageInfo> packageInfo = presetPackageInfo(metaInfo);
    return new PresetFile(location, packageInfo.get());
}

//------------------------------------------------------------------------------------------
// PresetPackageHandler
//------------------------------------------------------------------------------------------

namespace {
std::mutex thePresetPackageHandlerLock;
PresetPackageHandler* thePresetPackageHandler = nullptr;
}  // namespace

PresetPackageHandler& PresetPackageHandler::instance() {
    return presetInstance(thePresetPackageHandler, thePresetPackageHandlerLock, [] {
        return new PresetPackageHandler;
    });
}

// Index 0 is the first entry of the list here, since there is no user location in front, and the
// meta information adds no folders.
bool PresetPackageHandler::getReadLocation(IUrl& out, const IAttributeList*, int32 index) {
    if (index < 0 || index >= int32(locations.size()))
        return false;
    out.assign(locations[size_t(index)]);
    return true;
}

String PresetPackageHandler::getLocationFolderName(const IUrl& location) {
    // The first entry with an equal url wins; a location without a title gives an empty text.
    for (const auto& [entry, title] : titledLocations)
        if (entry.isEqualUrl(location, true))
            return title;
    return String();
}

}  // namespace Quorix
