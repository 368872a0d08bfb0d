/*
 * Keeps one picture per plug-in class, stored as PNG files in one folder per vendor below the
 * content location, with a snapshots.json beside them. Folders own their entries, and a hash index
 * over the same entries finds them by class id, so both must change together. Setting a picture
 * writes three sizes to disk first, then updates folder and index, rewrites the JSON and signals
 * the change. Reading goes the other way: the index gives the entry, and the picture is loaded
 * from its file on first demand.
 */
#include "quorix/presets/pluginfo/pluginsnapshots.h"

#include "quorix/object/attributequeue.h"
#include "quorix/object/boxed.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/presets/pluginfo/pluginpresentation.h"
#include "quorix/storage/jsonarchive.h"
#include "quorix/system/filestream.h"
#include "quorix/system/system.h"

namespace Quorix {

DEFINE_CLASS_ABSTRACT(PlugInSnapshots, Object)

const char* PlugInSnapshots::kObjectName = "PlugInSnapshots";

namespace {

// A plain pointer that owns nothing: the class registry holds the reference, and forgetInstance()
// must clear this one when the object goes.
PlugInSnapshots* theMainSnapshots = nullptr;

const String& pngExtension() {
    static const String extension = String::fromASCII(".png");
    return extension;
}

String snapshotFileName(const String& baseName, const char* suffix) {
    String name = baseName;
    name.appendASCII(suffix);
    name.append(pngExtension());
    return name;
}

}  // namespace

bool PlugInSnapshots::SnapshotEntry::equals(const Object& other) const {
    // Only the class id counts, so that a temporary entry carrying nothing else can serve as a
    // search key in lookup(). Objects of other types are equal only if they are the same object.
    if (const auto* entry = dynamic_cast<const SnapshotEntry*>(&other))
        return entry->classID == classID;
    return this == &other;
}

int32 PlugInSnapshots::SnapshotEntry::getHashCode(int32 size) const {
    // Has to depend on the class id alone, as equals() does; otherwise equal entries could land in
    // different buckets and lookup() would miss them.
    return Boxed::UID(classID).getHashCode(size);
}

PlugInSnapshots::SnapshotEntry* PlugInSnapshots::SnapshotFolder::find(const UID& cid) const {
    for (const auto& entry : entries)
        if (entry->classID == cid)
            return entry.get();
    return nullptr;
}

PlugInSnapshots::PlugInSnapshots() = default;

tresult PlugInSnapshots::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPlugInSnapshots)
    return Object::queryInterface(iid, object);
}

PlugInSnapshots::~PlugInSnapshots() {
    // The index was given bare pointers to entries that the folders own, so they are taken out
    // while the folders are still alive.
    for (const auto& folder : folders)
        for (const auto& entry : folder->entries)
            index.remove(entry.get());
}

IPlugInSnapshots* PlugInSnapshots::instance() {
    if (!theMainSnapshots) {
        // An object already published under this name wins over a new one. It is not remembered in
        // theMainSnapshots, so the next call asks the table again.
        if (IUnknown* published = GetObjectTable()->getObjectByName(kObjectName))
            if (auto snapshots = queryInterfacePtr<IPlugInSnapshots>(published))
                return snapshots.get();  // the object table keeps it
        auto made = adopt(new PlugInSnapshots);
        theMainSnapshots = made.get();
        // The creating reference passes to the class registry; theMainSnapshots stays a borrowed
        // pointer to the same object.
        ClassRegistry::instance().keepObject(made.detach());
    }
    return theMainSnapshots;
}

void PlugInSnapshots::forgetInstance() {
    theMainSnapshots = nullptr;
}

// The double size is a quarter of the source, rounded up to an even number, so that the single
// size is exactly half of it. For 1000 x 500 the quarters are 250 and 125; 125 becomes 126, giving
// 250 x 126 and 125 x 63. A side of 3 gives 0, which is raised to 2, so the single size is never
// below 1.
PlugInSnapshots::Sizes PlugInSnapshots::scaledSizes(int32 width, int32 height) {
    auto quarter = [](int32 side) {
        int32 scaled = side / 4;
        if (scaled % 2 != 0)
            ++scaled;
        // A picture smaller than the divisor still gives a picture.
        return scaled < 2 ? 2 : scaled;
    };
    Sizes sizes{};
    sizes.width2x = quarter(width);
    sizes.height2x = quarter(height);
    sizes.width = sizes.width2x / 2;
    sizes.height = sizes.height2x / 2;
    return sizes;
}

String PlugInSnapshots::getVendorFolder(const UID& cid) {
    PlugInClassInfo info;
    String vendor;
    if (PlugInClassCatalog::find(info, cid)) {
        // The class's own vendor is preferred, and the provider's vendor stands in when it is
        // empty.
        vendor = !info.vendor.isEmpty() ? info.vendor : info.providerVendor;
        if (!vendor.isEmpty()) {
            GetFileUtilities()->makeValidFileName(vendor);
            // Windows does not keep dots at the end of folder names, so "Acme Inc." becomes "Acme
            // Inc" and the location matches what is on disk. A name made of dots alone ends up
            // empty and takes the fallback below.
            while (vendor.length() > 0 && vendor.subString(vendor.length() - 1).isIdentical(String::fromASCII(".")))
                vendor = vendor.subString(0, vendor.length() - 1);
        }
    }
    return vendor.isEmpty() ? String::fromASCII("(Unknown Vendor)") : vendor;
}

String PlugInSnapshots::getBaseName(const UID& cid) {
    PlugInClassInfo info;
    String name;
    if (PlugInClassCatalog::find(info, cid)) {
        name = info.name;
        if (!name.isEmpty())
            GetFileUtilities()->makeValidFileName(name);
    }
    // A class that is not in the catalog, or has no name, is filed under the text of its id.
    if (name.isEmpty())
        cid.toString(name);
    return name;
}

// Returns a new image whose reference belongs to the caller, or null if none could be created. The
// source may have any size, since the covered areas are computed from the proportions of both
// images.
IImage* PlugInSnapshots::scaleImage(IImage& image, int32 width, int32 height) {
    auto scaled = adopt(CreateImage(width, height));
    const int32 sourceWidth = image.getWidth();
    const int32 sourceHeight = image.getHeight();
    const Color* pixels = image.getPixels();
    // Without usable pixels or sizes the new image is returned unfilled; this also keeps the loops
    // from reading a missing source.
    if (!scaled || scaled->getWidth() != width || !pixels || sourceWidth <= 0 || sourceHeight <= 0)
        return scaled.detach();
    // Every target pixel is the mean of the source pixels its area covers (at least one).
    for (int32 y = 0; y < height; ++y) {
        // Multiplying in 64 bits before dividing avoids overflow and leaves no gaps, because each
        // row's end is the next row's start. Ten source rows on four target rows give 0-2, 2-5,
        // 5-7 and 7-10, with the end excluded.
        const int32 top = int32(int64(y) * sourceHeight / height);
        int32 bottom = int32(int64(y + 1) * sourceHeight / height);
        // When enlarging, start and end can coincide: one source row on two target rows gives 0-0
        // for the first. Taking at least one row keeps count from being zero in the division
        // below.
        if (bottom <= top)
            bottom = top + 1;
        for (int32 x = 0; x < width; ++x) {
            const int32 left = int32(int64(x) * sourceWidth / width);
            int32 right = int32(int64(x + 1) * sourceWidth / width);
            if (right <= left)
                right = left + 1;
            // The four channels are averaged independently of each other; alpha does not weight
            // the colours.
            uint64 sum[4] = {0, 0, 0, 0};
            for (int32 sy = top; sy < bottom; ++sy)
                for (int32 sx = left; sx < right; ++sx) {
                    const Color& color = pixels[int64(sy) * sourceWidth + sx];
                    sum[0] += color.getRed();
                    sum[1] += color.getGreen();
                    sum[2] += color.getBlue();
                    sum[3] += color.getAlpha();
                }
            const uint64 count = uint64(bottom - top) * uint64(right - left);
            scaled->setPixel(x, y,
                             Color(uint8(sum[0] / count), uint8(sum[1] / count), uint8(sum[2] / count),
                                   uint8(sum[3] / count)));
        }
    }
    return scaled.detach();
}

Url PlugInSnapshots::snapshotsRoot() {
    Url root;
    // An empty Url tells setSnapshot() that there is no place to write to.
    if (!GetSystem()->getLocation(root, ISystem::kContentLocation))
        return Url();
    root.descend(String::fromASCII("Snapshots"), IUrl::kFolder);
    return root;
}

bool PlugInSnapshots::writeImage(IImage& image, const Url& folder, const String& fileName) {
    Url file(folder);
    file.descend(fileName, IUrl::kFile);
    auto stream = adopt(GetFileSystem()->openStream(file, FileMode::kCreate, 0));
    return stream && EncodePNGImage(&image, stream.get(), nullptr);
}

void PlugInSnapshots::writeIndex(const SnapshotFolder& folder) {
    Attributes root;
    // The index is rebuilt from all entries of the folder each time, so entries must be added or
    // removed before this call. Only the default file name is recorded, not those of the original
    // and double sizes.
    for (const auto& entry : folder.entries) {
        auto item = adopt(new Attributes);
        String idText;
        entry->classID.toString(idText);
        item->setString("cid", idText);
        item->setString("default", entry->fileName);
        if (!entry->description.isEmpty())
            item->setString("description", entry->description);
        root.queueAttribute("snapshots", Variant(item->asUnknown()), IAttributeList::kShare);
    }
    // Queueing creates the attribute only when there is an entry; an empty queue keeps "snapshots"
    // present in the file after the last one is removed.
    if (folder.entries.empty()) {
        auto queue = adopt(new AttributeQueue);
        root.setAttribute("snapshots", Variant(queue->asUnknown()), IAttributeList::kShare);
    }
    Url file(folder.location);
    file.descend(String::fromASCII("snapshots.json"), IUrl::kFile);
    auto stream = adopt(GetFileSystem()->openStream(file, FileMode::kCreate, 0));
    if (!stream)
        return;
    JsonArchive archive(stream.get());
    archive.save(CString(), root);
}

void PlugInSnapshots::signalChanged(const UID& cid) {
    PlugInClassInfo info;
    // The message carries the category, not the class id, so listeners learn only which kind of
    // plug-in changed. A class the catalog does not know sends nothing.
    if (PlugInClassCatalog::find(info, cid)) {
        static SignalSource plugIns("Quorix.PlugIns");
        plugIns.signal(Message("PluginPresentationChanged", Variant(info.category)));
    }
}

PlugInSnapshots::SnapshotEntry* PlugInSnapshots::lookup(const UID& cid) const {
    // A temporary entry with only the id set is enough, because equals() and getHashCode() look at
    // nothing else. The cast relies on the index holding snapshot entries only.
    SnapshotEntry key;
    key.classID = cid;
    return static_cast<SnapshotEntry*>(index.find(key));
}

PlugInSnapshots::SnapshotFolder* PlugInSnapshots::findFolder(const Url& location) const {
    for (const auto& folder : folders)
        if (folder->location.isEqualUrl(location, false))
            return folder.get();
    return nullptr;
}

IImage* PlugInSnapshots::getSnapshot(const UID& cid) {
    SnapshotEntry* entry = lookup(cid);
    if (!entry)
        return nullptr;
    // The picture is loaded once and kept in the entry. A failure is remembered too, so that a
    // missing or broken file is not read again on each call; setSnapshot() resets both.
    if (!entry->image && !entry->loadFailed) {
        Url file(entry->folder->location);
        file.descend(entry->fileName, IUrl::kFile);
        entry->image = adopt(GetGraphicsHelper()->loadImage(file, nullptr));
        entry->loadFailed = !entry->image;
    }
    // The entry keeps its reference and the caller gets a borrowed pointer, which a later
    // setSnapshot() for this class can release.
    return entry->image.get();
}

bool PlugInSnapshots::isUserSnapshot(const UID& cid) {
    SnapshotEntry* entry = lookup(cid);
    // What counts is where the entry's folder lies: below the root that setSnapshot() writes to.
    return entry && snapshotsRoot().contains(entry->folder->location);
}

// Stores the picture for a class, or removes it when image is null. The three file names come from
// the class's present name and vendor, and both cases work on the same names.
bool PlugInSnapshots::setSnapshot(const UID& cid, IImage* image) {
    Url location = snapshotsRoot();
    if (location.isEmpty())
        return false;
    location.descend(getVendorFolder(cid), IUrl::kFolder);
    const String baseName = getBaseName(cid);
    const String originalName = snapshotFileName(baseName, ".original");
    const String defaultName = snapshotFileName(baseName, "");
    const String doubleName = snapshotFileName(baseName, "@2x");

    SnapshotFolder* folder = nullptr;
    if (image) {
        const Sizes sizes = scaledSizes(image->getWidth(), image->getHeight());
        auto doubleImage = adopt(scaleImage(*image, sizes.width2x, sizes.height2x));
        auto defaultImage = adopt(scaleImage(*image, sizes.width, sizes.height));
        // Both scaled pictures exist before the folder is created or a file written, so a failure
        // in scaling leaves the disk as it was.
        if (!doubleImage || !defaultImage || !GetFileSystem()->createFolder(location))
            return false;
        // The files come before the bookkeeping: if one cannot be written, folders, index and JSON
        // still describe the earlier state.
        if (!writeImage(*image, location, originalName) || !writeImage(*defaultImage, location, defaultName) ||
            !writeImage(*doubleImage, location, doubleName))
            return false;
        folder = findFolder(location);
        if (!folder) {
            auto made = adopt(new SnapshotFolder);
            made->location = location;
            folders.push_back(made);
            folder = made.get();
        }
        if (SnapshotEntry* entry = folder->find(cid)) {
            // The entry stays in the index, since its id is unchanged. Dropping the cached picture
            // makes the next getSnapshot() read the new file.
            entry->fileName = defaultName;
            entry->image = nullptr;
            entry->loadFailed = false;
        } else {
            auto made = adopt(new SnapshotEntry);
            made->classID = cid;
            made->folder = folder;
            made->fileName = defaultName;
            // This folder has no entry for the class, so one found here belongs to another folder.
            // It leaves the index first, so that lookup() answers the new entry.
            if (SnapshotEntry* indexed = lookup(cid))
                index.remove(indexed);
            index.add(made.get());
            folder->entries.push_back(made);
        }
    } else {
        for (const String* name : {&originalName, &defaultName, &doubleName}) {
            Url file(location);
            file.descend(*name, IUrl::kFile);
            if (GetFileSystem()->fileExists(file))
                GetFileSystem()->removeFile(file, 0);
        }
        folder = findFolder(location);
        if (!folder)
            return false;
        for (auto it = folder->entries.begin(); it != folder->entries.end(); ++it)
            if ((*it)->classID == cid) {
                // The index lets go first, as erase() may release the last reference to the entry.
                // The erased iterator is invalid, hence the break right after.
                index.remove(it->get());
                folder->entries.erase(it);
                break;
            }
    }
    writeIndex(*folder);
    signalChanged(cid);
    return true;
}

bool PlugInSnapshots::getDescription(String& out, const UID& cid) {
    SnapshotEntry* entry = lookup(cid);
    if (!entry)
        return false;
    // The text is written only for a known class; otherwise out keeps what it held.
    out = entry->description;
    return true;
}

bool PlugInSnapshots::getFlag(const UID& cid) {
    SnapshotEntry* entry = lookup(cid);
    return entry && entry->flag;
}

}  // namespace Quorix
