// Package nodes and the folders of mounted packages.
#include "quorix/browser/filepackagenode.h"

#include "quorix/browser/browser.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/attributequeue.h"
#include "quorix/browser/volumeinfo.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/storage/file.h"
#include "quorix/storage/settings.h"

#include <set>
#include <string>
#include <vector>

namespace Quorix {

DEFINE_CLASS(PackageNode, DirectoryNode)
DEFINE_CLASS(PackageVolumeNode, VolumeNode)
DEFINE_CLASS(PackageRootNode, DirectoryNode)

namespace {

// The direct entries of one folder of a package, from its member names.
class PackageFolderIterator : public Unknown, public IFileIterator {
public:
    // Collects the entries at once, so next() only walks a list and the package is not needed
    // afterwards. For the folder "/a/b", the member "a/b/c/d.txt" gives the folder "c" and
    // "a/b/e.txt" gives the file "e.txt".
    PackageFolderIterator(const IUrl& folder, IPackage& package, int32 mode) : folder(folder) {
        std::string prefix = MutableCString(folder.getPath(), Encoding::kUTF8).text();
        while (!prefix.empty() && prefix.front() == '/')
            prefix.erase(0, 1);
        // The closing slash keeps "a/b" from also matching "a/bc/x". For the root folder the
        // prefix stays empty and matches every member.
        if (!prefix.empty() && prefix.back() != '/')
            prefix += '/';
        std::set<std::string> folders;
        for (int32 i = 0; i < package.countMembers(); i++) {
            String name;
            std::string member;
            if (!package.getMemberName(i, name) || !normalizeMemberName(name, member))
                continue;
            // A member equal to the prefix is the folder itself, not one of its entries.
            if (member.compare(0, prefix.size(), prefix) != 0 || member.size() == prefix.size())
                continue;
            const std::string rest = member.substr(prefix.size());
            const size_t slash = rest.find('/');
            // A remaining slash means the member lies deeper, so its first part is a folder, even
            // if the package has no member for that folder. The set lets "c/1" and "c/2" produce
            // "c" just once.
            if (slash == std::string::npos) {
                if (mode & IFileSystem::kFiles)
                    entries.push_back({rest, false});
            } else if ((mode & IFileSystem::kFolders) && folders.insert(rest.substr(0, slash)).second)
                entries.push_back({rest.substr(0, slash), true});
        }
    }
    QUORIX_UNKNOWN_FORWARD(Unknown)
    bool next(IUrl& url) override {
        if (index >= entries.size())
            return false;
        const auto& [name, isFolder] = entries[index++];
        // Starts again from the folder each time, because descend adds to whatever the URL already
        // holds.
        url.assign(folder);
        url.descend(String::fromUTF8(name.c_str()), isFolder ? IUrl::kFolder : IUrl::kFile);
        return true;
    }

private:
    Url folder;
    std::vector<std::pair<std::string, bool>> entries;
    size_t index = 0;
};

tresult PackageFolderIterator::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFileIterator)
    return Unknown::queryInterface(iid, object);
}

// Locations listed in advance.
class UrlListIterator : public Unknown, public IFileIterator {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    bool next(IUrl& url) override {
        if (index >= urls.size())
            return false;
        url.assign(urls[index++]);
        return true;
    }

    // Filled by the creator before the first call of next().
    std::vector<Url> urls;

private:
    size_t index = 0;
};

tresult UrlListIterator::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFileIterator)
    return Unknown::queryInterface(iid, object);
}

}  // namespace

// Without a host name the URL stands for the list of mounted packages, otherwise for a folder
// inside one of them. The result is null for another protocol, for an id that is not mounted, and
// for the list when folders are not asked for. An empty folder still gives an iterator, one
// without entries.
IFileIterator* createPackageFolderIterator(const IUrl& folder, int32 mode) {
    if (folder.getProtocol() != String::fromASCII("package"))
        return nullptr;
    if (folder.getHostName().isEmpty())
    {
        // The root folders of the mounted packages, in the order of their names.
        if ((mode & IFileSystem::kFolders) == 0)
            return nullptr;
        auto roots = new UrlListIterator;
        IPackageHandler* handler = GetPackageHandler();
        String name;
        for (int32 i = 0; i < handler->countMountedPackages(); i++)
            if (handler->getMountedPackageName(i, name)) {
                Url root;
                root.setUrl(String::fromASCII("package://").append(name).append(String::fromASCII("/")), IUrl::kFolder);
                roots->urls.push_back(root);
            }
        return roots;
    }
    // The reference may end with this function, as the iterator has copied the names it needs.
    AutoPtr<IPackage> package = adopt(GetPackageHandler()->getMountedPackage(folder.getHostName()));
    return package ? new PackageFolderIterator(folder, *package, mode) : nullptr;
}

namespace {
const CString kRememberedPaths("paths");

Attributes* rememberedSection() {
    return Settings::getUserSettings().getAttributes(String::fromASCII("PackageNode"));
}
}  // namespace

// Walks the stored URLs one by one. A missing section or an absent queue counts as not remembered.
bool PackageNode::isRemembered(const IUrl& location) {
    Attributes* section = rememberedSection();
    AutoPtr<Iterator> paths = section ? adopt(section->newQueueIterator(kRememberedPaths, &Url::metaClass)) : nullptr;
    if (!paths)
        return false;
    while (Object* path = paths->next())
        if (static_cast<Url*>(path)->isEqualUrl(location, false))
            return true;
    return false;
}

// Does nothing if the stored state already agrees, which also keeps a location from being queued
// twice.
void PackageNode::remember(const IUrl& location, bool shown) {
    Attributes* section = rememberedSection();
    if (!section || isRemembered(location) == shown)
        return;
    if (shown) {
        section->queueObject(kRememberedPaths, new Url(location), Attributes::kTakeOver);
        return;
    }
    // To drop one entry the whole queue is emptied and the others are put back in their old order:
    // A, B, C without B becomes A, C. The list holds references because each unqueued object would
    // otherwise go at the end of its loop pass.
    std::vector<AutoPtr<Url>> kept;
    while (AutoPtr<Object> path = adopt(section->unqueueObject(kRememberedPaths, &Url::metaClass)))
        if (auto* url = dynamic_cast<Url*>(path.get()); url && !url->isEqualUrl(location, false))
            kept.push_back(share(url));
    section->removeAttribute(kRememberedPaths);
    for (const AutoPtr<Url>& url : kept)
        section->queueObject(kRememberedPaths, url.get(), Attributes::kShare);
}

// Leaves the file argument untouched unless it returns true. An empty id, an id that is not
// mounted and a package without a location all fail.
bool getMountedPackageFile(Url& file, const String& mountId) {
    if (mountId.isEmpty())
        return false;
    AutoPtr<IPackage> package = adopt(GetPackageHandler()->getMountedPackage(mountId));
    if (!package)
        return false;
    Url location;
    package->getLocation(location);
    if (location.isEmpty())
        return false;
    file.assign(location);
    return true;
}

bool getPackageVolumeInfo(VolumeInfo& info, const IUrl& url) {
    if (url.getProtocol() != String::fromASCII("package") || url.getHostName().isEmpty())
        return false;
    const String& path = url.getPath();
    if (!(path.isEmpty() || path == String::fromASCII("/")))
        return false;
    Url file;
    if (!getMountedPackageFile(file, url.getHostName()))
        return false;
    VolumeInfo made;
    made.type = VolumeInfo::kPackage;
    file.getName(made.label, false);
    // The extension of the package file serves as the type name, by which PackageVolumeNode sorts
    // first and PackageRootNode filters.
    file.getExtension(made.typeName);
    made.identifier = url.getHostName();
    info = made;
    return true;
}

namespace {
LocalizedString kPackagesTitle("Browser", "Packages");
LocalizedString kShowPackageContents("Browser", "Show Package Contents");
LocalizedString kExtractHere("Browser", "Extract Here");
const CString kBrowserCommands("Browser");
const CString kShowContentsCommand("Show Package Contents");
const CString kExtractCommand("Extract Here");

// Reduces a comparison result to its sign, so -7 becomes -1 and 7 becomes 1.
int32 orderOf(int32 order) {
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}
}  // namespace

PackageVolumeNode::PackageVolumeNode(const Url* location) : VolumeNode(location) {
    // The file system knows nothing of a package's volume: it is told by the package file.
    VolumeInfo info;
    if (!location || !getPackageVolumeInfo(info, *location))
        return;
    getVolumeTitle(title, *location, info);
    volumeType = info.type;
    typeName = info.typeName;
}

// Answers with the package file only if the parent node set standsForPackageFile. The file is
// looked up on each call, so a package unmounted in the meantime gives null.
IObject* PackageVolumeNode::getObject() {
    Url file;
    if (!standsForPackageFile || !location || !getMountedPackageFile(file, location->getHostName()))
        return nullptr;
    return (new Url(file))->asObject();
}

// Groups volumes by type name and sorts by title within a type, both without regard to case. A
// volume "b" of type "abc" therefore comes before a volume "a" of type "xyz".
int32 PackageVolumeNode::compare(const Object& other) const {
    auto* volume = dynamic_cast<const PackageVolumeNode*>(&other);
    if (!volume)
        return VolumeNode::compare(other);
    if (const int32 order = typeName.compare(volume->typeName, StringFlags::kIgnoreCase))
        return orderOf(order);
    return orderOf(title.compare(volume->title, StringFlags::kIgnoreCase));
}

// An empty kind lists all packages. The URL has no host name, the form that
// createPackageFolderIterator answers with the mounted packages.
PackageRootNode::PackageRootNode(const String& kind) : kind(kind) {
    Url root;
    root.setUrl(String::fromASCII("package:///"), IUrl::kFolder);
    setLocation(&root);
    setLocalizedTitle(kPackagesTitle);
    fileFlags = kCanReveal | kOpenedHere;
    addSignalObserver(Signals::kPackageHandler, this);
}

PackageRootNode::PackageRootNode(const PackageRootNode& other)
    : TitledDirectoryNode(other), packageObjects(other.packageObjects), kind(other.kind) {
    addSignalObserver(Signals::kPackageHandler, this);  // a subscription of the copy's own
}

// Ends the subscription made by either constructor, so that no signal reaches a destroyed node.
PackageRootNode::~PackageRootNode() {
    removeSignalObserver(Signals::kPackageHandler, this);
}

// Asks for a rescan and leaves the update to notify. While the signal is being sent, busy makes
// notify skip a change reported back and stops a nested refresh, which still returns true.
bool PackageRootNode::refresh() {
    if (busy)
        return true;
    busy = true;
    SignalSource(Signals::kPackageHandler).signal(Message(Signals::kRescanPackages));
    busy = false;
    return true;
}

void PackageRootNode::notify(ISubject* subject, const IMessage& message) {
    if (!(message.getID() == Signals::kPackagesChanged)) {
        DirectoryNode::notify(subject, message);
        return;
    }
    if (busy)
        return;
    // updateNode can lead back into this node; until it returns, refresh and further change
    // signals do nothing.
    busy = true;
    if (Browser* browser = getBrowser())
        browser->updateNode(this);
    busy = false;
}

BrowserNode* PackageRootNode::createChildNode(const Url& entry) {
    auto* volume = new PackageVolumeNode(&entry);
    volume->standsForPackageFile = packageObjects;
    return volume;
}

// With a kind set, the base iterator is read to its end and the matches are returned as a fixed
// list. If nothing matches, that list is empty rather than null.
IFileIterator* PackageRootNode::createIterator(int32 mode) {
    IFileIterator* all = DirectoryNode::createIterator(mode);
    if (!all || kind.isEmpty())
        return all;
    // Only the packages whose volume type name is the kind (case counts).
    AutoPtr<IFileIterator> entries = adopt(all);
    auto kept = new UrlListIterator;
    Url entry;
    while (entries->next(entry)) {
        VolumeInfo info;
        // An entry that is not the root of a mounted package gets its volume info from the file
        // system instead.
        if (!getPackageVolumeInfo(info, entry))
            GetFileSystem()->getVolumeInfo(info, entry);
        if (info.typeName.compare(kind) == 0)
            kept->urls.push_back(entry);
    }
    return kept;
}

PackageNode::PackageNode(const Url* location) : DirectoryNode(location) {
    // Clears the five lowest flag bits before setting the new ones; higher bits from the base
    // class, if set, survive.
    fileFlags = (fileFlags & ~31) | kCanReveal | kOpenedHere | kCanRename | kCanDelete;
    showContents = location && isRemembered(*location);
}

// The mounted package and its id are not taken over. Each node unmounts its own id, so a shared
// one would cut off the other node's contents.
PackageNode::PackageNode(const PackageNode& other)
    : DirectoryNode(other), keepContents(other.keepContents), showContents(other.showContents) {
    subscribe(other.subscribed);
}

PackageNode::~PackageNode() {
    unmount();
}

// Acts on a change of state only, so adding and removing the observer stay paired.
void PackageNode::subscribe(bool state) {
    if (state == subscribed)
        return;
    subscribed = state;
    if (state)
        addSignalObserver(Signals::kFileSystem, this);
    else
        removeSignalObserver(Signals::kFileSystem, this);
}

bool PackageNode::mount() {
    if (package)
        return true;
    if (!location)
        return false;
    // The id is made once and kept after unmounting, so package URLs built from it hold again
    // after the next mount.
    if (mountId.isEmpty()) {
        UID id;
        CreateUID(id);
        char text[64];
        // The text is 38 characters long, 32 digits with four hyphens and two braces, and fits the
        // buffer with its end mark.
        std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(id.data1),
                      unsigned(id.data2), unsigned(id.data3), id.data4[0], id.data4[1], id.data4[2], id.data4[3],
                      id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
        mountId = String::fromASCII(text);
    }
    AutoPtr<IPackage> opened;
    PackageError error;
    // Read-only: the contents are shown, never changed through the node.
    if (!GetPackageHandler()->openPackage(*location, FileMode::kRead, opened.receive(), &error) || opened->isFolder())
        return false;
    // The member is set only after the handler has accepted the mount, so unmount never gives back
    // an id that was not mounted.
    if (!GetPackageHandler()->mountPackage(mountId, opened.get()))
        return false;
    package = opened;
    subscribe(true);
    return true;
}

// A caller that expects the file to return keeps the subscription, since notify needs it to hear
// of the new file.
void PackageNode::unmount(bool keepSubscription) {
    if (package) {
        GetPackageHandler()->unmountPackage(mountId);
        package = nullptr;
    }
    if (!keepSubscription)
        subscribe(false);
}

// Mounting waits until here, so a node that is never unfolded does not open its package. Null
// means that the contents are hidden or could not be mounted.
IFileIterator* PackageNode::createIterator(int32 mode) {
    if (!showContents || !mount())
        return nullptr;
    Url root;
    root.setUrl(String::fromASCII("package://").append(mountId).append(String::fromASCII("/")), IUrl::kFolder);
    return createPackageFolderIterator(root, mode);
}

// extractHere returns true wherever extraction is allowed, even if no file comes out, so the base
// class opens only nodes for which it is not.
bool PackageNode::open(int32 mode) {
    if (extractHere(false))
        return true;
    return DirectoryNode::open(mode);
}

bool PackageNode::interpretCommand(const CommandMsg& message, Container* nodes) {
    if (message.category == kBrowserCommands && message.name == kShowContentsCommand) {
        if (message.isCheckOnly())
            return true;
        // The selected package nodes all take the opposite of this node's state.
        const bool show = !showContents;
        // The nodes are collected and held before the first change, because setShowContents makes
        // the browser update nodes. This node is left out and changed last.
        std::vector<AutoPtr<PackageNode>> packages;
        if (nodes)
            for (int32 i = 0; i < nodes->count(); i++)
                if (auto* other = dynamic_cast<PackageNode*>(nodes->at(i)); other && other != this)
                    packages.push_back(share(other));
        for (const AutoPtr<PackageNode>& other : packages)
            other->setShowContents(show);
        setShowContents(show);
        return true;
    }
    if (message.category == kBrowserCommands && message.name == kExtractCommand)
        return extractHere(message.isCheckOnly());
    return DirectoryNode::interpretCommand(message, nodes);
}

// The contents item is missing where choosing it would do nothing: setShowContents refuses to hide
// contents that are kept.
tresult PackageNode::appendContextMenu(IContextMenu& menu, Container* selectedNodes) {
    // The menus of this program have no groups: the package's items come first, then a line.
    if (!(keepContents && showContents))
        menu.addCommandItem(kShowPackageContents.getText(), kBrowserCommands, kShowContentsCommand, asBrowserNode());
    if (fileFlags & kCanExtract)
        menu.addCommandItem(kExtractHere.getText(), kBrowserCommands, kExtractCommand, asBrowserNode());
    menu.addSeparator();
    return DirectoryNode::appendContextMenu(menu, selectedNodes);
}

// Without force, kept contents cannot be hidden. A forced hide unmounts but stays subscribed, so
// that notify can show the contents again.
void PackageNode::setShowContents(bool show, bool force) {
    if (!show && !force && keepContents)
        return;
    showContents = show;
    if (!show)
        unmount(force);
    // Nodes that keep their contents are not stored, as the setting is only for those switched on
    // one by one.
    if (location)
        remember(*location, show && !keepContents);
    // Comes last, so that an update finds the new state when it asks for the children.
    if (Browser* browser = getBrowser())
        browser->updateNode(this);
}

// A request to release this node's file hides the contents and unmounts the package; when the file
// is created again, they return. An unforced hide has dropped the subscription, so this does not
// undo it.
void PackageNode::notify(ISubject* subject, const IMessage& message) {
    const bool released = message.getID() == Signals::kReleaseFile;
    if (!released && !(message.getID() == Signals::kFileCreated)) {
        DirectoryNode::notify(subject, message);
        return;
    }
    auto url = queryInterfacePtr<IUrl>(message.getArg(0).objectValue());
    if (!url || !location || !location->isEqualUrl(*url, false))
        return;
    if (released && showContents)
        setShowContents(false, true);
    else if (!released && !showContents)
        setShowContents(true);
}

// The result says whether the command applies here, not whether anything was extracted. The
// created argument is written only after at least one member came out.
bool PackageNode::extractHere(bool checkOnly, Url* created) {
    if ((fileFlags & kCanExtract) == 0 || !location)
        return false;
    Url folder(*location);
    if (!folder.ascend() || GetFileSystem()->isWriteProtected(folder))
        return false;
    if (checkOnly)
        return true;
    // Uses the mounted package if there is one, otherwise opens the file just for this call.
    AutoPtr<IPackage> source = package;
    if (!source) {
        PackageError error;
        if (!GetPackageHandler()->openPackage(*location, FileMode::kRead, source.receive(), &error))
            return true;  // nothing happens
    }
    String name;
    location->getName(name, false);
    Url target(folder);
    target.descend(name, IUrl::kFolder);
    // Must come before the path is taken, since it may change the target's name to one that is
    // still free.
    GetFileUtilities()->makeUnique(*GetFileSystem(), target, false);
    std::string path;
    PackageError error;
    if (getPosixPath(target, path) && extractPackage(*source, path, kExtractionCap, &error) > 0) {
        File::signalFileSystem(Signals::kFileCreated, target);
        if (created)
            *created = target;
    }
    return true;
}

}  // namespace Quorix
