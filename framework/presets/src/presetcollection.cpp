/*
 * Stores several presets as parts of one package file. In writeData the target adds parts and
 * saves their data as members while the archive handler is set as current; the list of parts is
 * saved last. Reading takes that list from the file or from an earlier description, then lets the
 * target restore from the collection. SubPreset presents one part as a preset and can restore it
 * during such a pass or later, by opening the package itself. The handler at the end turns
 * locations into whole collections or single parts.
 */
#include "quorix/presets/presetcollection.h"

#include "quorix/memorystream.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/storage.h"
#include "quorix/packages/package.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/storage/archivehandler.h"
#include "quorix/storage/binaryarchive.h"
#include "quorix/storage/storableobject.h"
#include "quorix/system/filestream.h"

namespace Quorix {

namespace {

// This member holds the list of parts. writeData saves it, and getMetaInfo and readData look for
// it under the same name and root, so changing either leaves the parts of existing files unfound.
const CString kPartsMember = "presetparts.xml";
const CString kPartsRoot = "PresetParts";
const CString kCollectionRoot = "PresetCollection";

// Classes passed as acceptable when a part list or a description is loaded. PackageInfo is
// included for loadDescription, whose archive carries the package attributes beside the parts.
const AllowedClasses& partClasses() {
    static const AllowedClasses allowed = [] {
        AllowedClasses classes(&PresetPartList::metaClass);
        classes.addBaseClass(&PresetPart::metaClass);
        classes.addBaseClass(&PackageInfo::metaClass);
        return classes;
    }();
    return allowed;
}

// A part of a collection as a preset of its own.
class SubPreset : public Preset {
public:
    // Holds references to both collection and part, so the preset stays usable after the caller
    // lets go of the collection, as openPreset does. The title is read once, here.
    SubPreset(PresetCollection& collection, PresetPart& part)
        : Preset(PresetMetaInfo::getText(part, PresetMetaInfo::kDocumentTitle), kReadOnly),
          collection(share(&collection)),
          part(share(&part)) {}

    IAttributeList* getMetaInfo() override { return part.get(); }
    // Addresses the part as the collection's location plus its current index, counted from zero:
    // the third part gets preset=2. getSubPresetIndex reads this back.
    bool getUrl(IUrl& out) override {
        Url url;
        if (!collection->getUrl(url))
            return false;
        String index;
        index.appendIntValue(collection->indexOf(part.get()));
        url.getParameterList().set(String::fromASCII("preset"), index);
        out.assign(url);
        return true;
    }
    // Needs the collection's current handler, so it works only during writeData or readData. A
    // part without a member name starts from "Data/data"; with the extension "bin" the first such
    // part becomes "Data/data.bin" and the next "Data/data (2).bin".
    bool store(IUnknown* target) override {
        auto storable = queryInterfacePtr<IStorable>(target);
        ArchiveHandler* handler = collection->getCurrentHandler();
        if (!storable || !handler)
            return false;
        FileType format;
        if (!storable->getFormat(format))
            format = FileType(nullptr, "bin", nullptr);
        String member = PresetMetaInfo::getDataFile(*part);
        if (member.isEmpty())
            member = String::fromASCII("Data/data");
        if (member.indexOf(String::fromASCII(".")) < 0)
            member.appendASCII(".").append(format.extension);
        member = collection->makeUniqueMemberName(member);
        // The final name has to be in the attributes before writeData saves the part list, because
        // restore finds the data through it.
        part->setAttribute(PresetMetaInfo::kPresetDataFile, Variant(member));
        part->setAttribute(PresetMetaInfo::kPresetDataMimeType, Variant(format.mimeType));
        return handler->saveStorable(member, storable.get(), format.isTextFormat() ? 2 : 0);
    }
    bool restore(IUnknown* target) override {
        auto storable = queryInterfacePtr<IStorable>(target);
        if (!storable)
            return false;
        const String member = PresetMetaInfo::getDataFile(*part);
        // During a pass the archive already open is used. Otherwise the package is opened for this
        // call alone, at the location stripped of its parameters.
        if (ArchiveHandler* handler = collection->getCurrentHandler())
            return handler->loadStorable(member, *storable);
        Url url;
        AutoPtr<IPackage> package;
        if (!collection->getUrl(url))
            return false;
        url.setParameters(String());
        if (!GetPackageHandler()->openPackage(url, FileMode::kRead, package.receive(), nullptr) || !package)
            return false;
        ArchiveHandler handler(package.get(), CString());
        return handler.loadStorable(member, *storable);
    }

private:
    AutoPtr<PresetCollection> collection;
    AutoPtr<PresetPart> part;
};

}  // namespace

DEFINE_CLASS(PresetPart, PersistentAttributes)
DEFINE_CLASS(PresetPartList, Object)
DEFINE_CLASS(PresetCollection, PresetFile)

PresetPartList::PresetPartList(const PresetPartList& other) : Object(other) {
    // Duplicates each part, so editing attributes in the copied list leaves the original alone.
    for (const auto& part : other.parts)
        parts.push_back(adopt(new PresetPart(*part)));
}

bool PresetPartList::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    for (const auto& part : parts)
        attributes->queueObject(CString(), part.get(), Attributes::kShare);
    return true;
}

// Appends to what the list already holds, which is why callers pass a newly made one. The queue's
// order becomes the part order, and with it the index used in locations.
bool PresetPartList::load(const Storage& storage) {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    if (auto iterator = adopt(attributes->newQueueIterator(CString(), &PresetPart::metaClass)))
        while (!iterator->done())
            if (auto* part = dynamic_cast<PresetPart*>(iterator->next()))
                parts.push_back(share(part));
    return true;
}

PresetCollection::PresetCollection(const PresetCollection& other)
    : PresetFile(other), parts(other.parts), metaInfoRead(other.metaInfoRead) {}

namespace {
// Kept non-const so that the description can be replaced at run time; references obtained from
// getCollectionFileType see the change.
FileType& collectionFileType() {
    static FileType type("Preset Collection", "multipreset", "application/x.quorix-multipreset");
    return type;
}
}  // namespace

const FileType& PresetCollection::getCollectionFileType() {
    return collectionFileType();
}

void PresetCollection::setCollectionFileTypeDescription(const String& description) {
    collectionFileType().description = description;
}

const String& PresetCollection::getMimeType() const {
    static const String mimeType = String::fromASCII("application/x.quorix-multipreset");
    return mimeType;
}

// Returns the part's index, or -1 if the location names no usable one. Only digits count, so "2"
// gives 2 while "-1" and "2a" give -1. Allowing nine digits at most keeps the value at 999999999
// or below, which fits int32.
int32 PresetCollection::getSubPresetIndex(const IUrl& url) {
    const String& text = url.getParameterList().lookup(String::fromASCII("preset"));
    if (text.isEmpty())
        return -1;
    for (int32 i = 0; i < text.length(); ++i)
        if (text.at(i) < '0' || text.at(i) > '9')
            return -1;
    int64 value = 0;
    if (text.length() > 9 || !text.getIntValue(value))
        return -1;
    return int32(value);
}

tresult PresetCollection::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPresetCollection)
    return PresetFile::queryInterface(iid, object);
}

PresetPartList& PresetCollection::ensureParts() {
    if (!parts)
        parts = adopt(new PresetPartList);
    return *parts;
}

// Compares addresses, so an equal part from a copied list is not found.
int32 PresetCollection::indexOf(const PresetPart* part) const {
    if (parts)
        for (size_t i = 0; i < parts->parts.size(); ++i)
            if (parts->parts[i].get() == part)
                return int32(i);
    return -1;
}

IAttributeList* PresetCollection::getMetaInfo() {
    if (!metaInfoRead && !info && !url.isEmpty()) {
        // Set before opening, so a file that cannot be read is tried only once. If info is already
        // set, the file is not read here at all.
        metaInfoRead = true;
        AutoPtr<IPackage> package;
        if (GetPackageHandler()->openPackage(url, FileMode::kRead, package.receive(), nullptr) && package) {
            ArchiveHandler handler(package.get(), CString());
            auto read = adopt(new PackageInfo);
            read->loadFrom(handler);
            info = read;
            auto list = adopt(new PresetPartList);
            if (handler.loadObject(String::fromASCII(kPartsMember.text()), kPartsRoot, *list, partClasses()))
                parts = list;
            syncTitle(*info);
        }
    }
    return &ensureInfo();
}

bool PresetCollection::describe(IPresetInfo& presetInfo) {
    // Has to come first, since it may fill info and parts from the file before they go into the
    // description.
    getMetaInfo();
    IStream* stream = presetInfo.getData();
    if (!stream)
        return false;
    Attributes description;
    description.setObject("metaInfo", info.get(), Attributes::kShare);
    description.setObject("parts", &ensureParts(), Attributes::kShare);
    BinaryArchive archive(stream);
    return archive.save(kCollectionRoot, description);
}

// Takes back what describe wrote, under the same root and attribute names. Marking the metadata as
// read lets the parts be listed without opening the package. If loading fails no member is
// changed, so getMetaInfo can still turn to the file.
bool PresetCollection::loadDescription(IPresetInfo& presetInfo) {
    IStream* stream = presetInfo.getData();
    if (!stream)
        return false;
    stream->seek(0, 0);
    Attributes description;
    BinaryArchive archive(stream);
    if (!archive.load(kCollectionRoot, description, partClasses()))
        return false;
    info = share(nativeCast<PackageInfo>(description.getObject("metaInfo")));
    parts = share(nativeCast<PresetPartList>(description.getObject("parts")));
    metaInfoRead = true;
    name = presetInfo.getTitle();
    return true;
}

int32 PresetCollection::countParts() {
    getMetaInfo();
    return parts ? int32(parts->parts.size()) : 0;
}

// Each successful call makes a new wrapper that the caller owns; wrappers of the same part share
// its attributes.
IPreset* PresetCollection::getPart(int32 index) {
    getMetaInfo();
    if (!parts || index < 0 || index >= int32(parts->parts.size()))
        return nullptr;
    return new SubPreset(*this, *parts->parts[size_t(index)]);
}

IPreset* PresetCollection::addPart(const IAttributeList& metaInfo) {
    if (!currentHandler)
        return nullptr;
    auto part = adopt(new PresetPart);
    part->copyFrom(const_cast<IAttributeList*>(&metaInfo));
    ensureParts().parts.push_back(part);
    return new SubPreset(*this, *part);
}

IStream* PresetCollection::openPartStream(const String& memberName, int32 mode) {
    const bool writing = (mode & 0x11) != 0;
    if (writing) {
        if (!currentHandler)
            return nullptr;
        // The stream is submitted while still empty and returned for the caller to fill. The
        // member name is used as given, without passing through makeUniqueMemberName.
        auto stream = adopt(new MemoryStream);
        auto task = adopt<ArchiveSaveTask>(new ArchiveHandler::ArrayTask(stream.get()));
        if (!currentHandler->submitTask(memberName, std::move(task), 0))
            return nullptr;
        return stream.detach();
    }
    if (currentHandler)
        return currentHandler->openStream(memberName, mode).detach();
    AutoPtr<IPackage> package;
    if (url.isEmpty() || !GetPackageHandler()->openPackage(url, FileMode::kRead, package.receive(), nullptr) ||
        !package)
        return nullptr;
    auto member = AutoPtr<IStream>::adopt(package->openStream(memberName, FileMode::kRead, 0));
    if (!member)
        return nullptr;
    // The content is copied so that the returned stream does not depend on the package, which this
    // method releases when it ends.
    auto copy = adopt(new MemoryStream);
    char buffer[8192];
    int32 got;
    while ((got = member->read(buffer, sizeof buffer)) > 0)
        copy->write(buffer, got);
    copy->seek(0, 0);
    return copy.detach();
}

// The number goes before the last dot and starts at 2: with "Data/a.bin" and "Data/a (2).bin"
// taken, asking for "Data/a.bin" gives "Data/a (3).bin". The result is registered at once, so a
// repeated request in the same pass gets another name.
String PresetCollection::makeUniqueMemberName(const String& member) {
    const std::string wanted = MutableCString(member, Encoding::kUTF8).text();
    std::string candidate = wanted;
    const size_t dot = wanted.rfind('.');
    const std::string stem = dot == std::string::npos ? wanted : wanted.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : wanted.substr(dot);
    for (int number = 2; usedMembers.count(candidate); ++number)
        candidate = stem + " (" + std::to_string(number) + ")" + extension;
    usedMembers.insert(candidate);
    return String::fromUTF8(candidate.c_str());
}

bool PresetCollection::writeData(ArchiveHandler& handler, IUnknown* target) {
    auto collectionTarget = queryInterfacePtr<IPresetCollectionTarget>(target);
    if (!collectionTarget)
        return false;
    // The handler is only borrowed for this call. Putting the previous one back at the end also
    // lets a nested pass return to the outer one.
    ArchiveHandler* previous = currentHandler;
    currentHandler = &handler;
    // Each write starts with no names taken and an empty list, so parts from an earlier save or
    // load are not carried over, even if the target then fails.
    usedMembers.clear();
    parts = adopt(new PresetPartList);
    bool ok = collectionTarget->storeToCollection(*this);
    // Saved after the target is done, because storing the parts is what sets their data file and
    // MIME type.
    if (ok)
        ok = handler.saveObject(String::fromASCII(kPartsMember.text()), kPartsRoot, parts.get());
    currentHandler = previous;
    return ok;
}

bool PresetCollection::readData(ArchiveHandler& handler, IUnknown* target) {
    auto collectionTarget = queryInterfacePtr<IPresetCollectionTarget>(target);
    if (!collectionTarget)
        return false;
    ArchiveHandler* previous = currentHandler;
    currentHandler = &handler;
    bool ok = true;
    // A list already obtained by getMetaInfo or loadDescription is used again; the archive is
    // asked only if there is none or it is empty.
    if (!parts || parts->parts.empty()) {
        auto list = adopt(new PresetPartList);
        ok = handler.loadObject(String::fromASCII(kPartsMember.text()), kPartsRoot, *list, partClasses());
        if (ok)
            parts = list;
    }
    if (ok)
        ok = collectionTarget->restoreFromCollection(*this);
    currentHandler = previous;
    return ok;
}

//------------------------------------------------------------------------------------------
// PresetCollectionHandler
//------------------------------------------------------------------------------------------

namespace {
std::mutex thePresetCollectionHandlerLock;
PresetCollectionHandler* thePresetCollectionHandler = nullptr;
}  // namespace

PresetCollectionHandler& PresetCollectionHandler::instance() {
    return presetInstance(thePresetCollectionHandler, thePresetCollectionHandlerLock, [] {
        return new PresetCollectionHandler;
    });
}

bool PresetCollectionHandler::canHandle(IUnknown* target) {
    return queryInterfacePtr<IPresetCollectionTarget>(target) != nullptr;
}

// Collections live in the same places as the default handler's presets, so questions about
// locations are passed on to it.
bool PresetCollectionHandler::getWriteLocation(IUrl& out, const IAttributeList* metaInfo) {
    return DefaultPresetHandler::instance().getWriteLocation(out, metaInfo);
}

bool PresetCollectionHandler::getReadLocation(IUrl& out, const IAttributeList* metaInfo, int32 index) {
    return DefaultPresetHandler::instance().getReadLocation(out, metaInfo, index);
}

bool PresetCollectionHandler::getClassFolder(String& out, IAttributeList* metaInfo) {
    return DefaultPresetHandler::instance().getClassFolder(out, metaInfo);
}

IPreset* PresetCollectionHandler::openPreset(const IUrl& location, IPresetInfo* presetInfo) {
    // An existing folder inside a package is not a preset file and is declined.
    if (location.getProtocol() == String::fromASCII("package") && location.getType() == IUrl::kFolder &&
        GetPackageHandler()->fileExists(location))
        return nullptr;
    Url file(location);
    const int32 index = PresetCollection::getSubPresetIndex(location);
    // The index was read from the original location. The collection itself gets the bare file
    // location, to which SubPreset adds an index of its own.
    file.setParameters(String());
    auto collection = adopt(new PresetCollection(file, nullptr));
    // With a description the whole collection is returned, whatever the index. If the description
    // cannot be loaded, the collection still reads its file on demand.
    if (presetInfo) {
        collection->loadDescription(*presetInfo);
        return collection.detach();
    }
    // The returned part keeps the collection alive once the local pointer is gone. An index beyond
    // the last part gives null.
    if (index >= 0)
        return collection->getPart(index);
    return collection.detach();
}

IPreset* PresetCollectionHandler::createPreset(const IUrl& location, const IAttributeList* metaInfo) {
    const AutoPtr<PackageInfo> packageInfo = presetPackageInfo(metaInfo);
    return new PresetCollection(location, packageInfo.get());
}

}  // namespace Quorix
