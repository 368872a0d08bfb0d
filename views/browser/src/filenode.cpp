// File-system nodes.
#include "quorix/browser/filenode.h"

#include "quorix/browser/filepackagenode.h"
#include "quorix/browser/fileoperation.h"
#include "quorix/browser/browser.h"
#include "quorix/browser/renamer.h"
#include "quorix/object/signals.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/localized.h"
#include "quorix/object/objectarray.h"

#include <algorithm>
#include <string>
#include <typeinfo>

namespace Quorix {

namespace {
// Browser nodes for files and folders, the commands offered on them, and the registry that lets
// factories supply special node types. A folder lists itself by iterating over its location,
// dropping filtered and dot-named entries, wrapping the rest in child nodes and sorting those
// before they enter the container. Menu building and command handling test the same fileFlags
// bits, so a node's flags govern both what is offered and what is carried out. Deletion runs as
// one batch whose tasks carry their nodes, which is how results are matched back to the tree.
LocalizedString kDeletingFiles("FileOperations", "Deleting Files");
LocalizedString kRenameFile("FileOperations", "Rename File");
LocalizedString kRenameFolder("FileOperations", "Rename Folder");
LocalizedString kDeleteFile("FileOperations", "Delete File");
LocalizedString kDeleteFolder("FileOperations", "Delete Folder");
LocalizedString kNewFolder("FileOperations", "New Folder");
LocalizedString kShowInFileManager("Browser", "Show in Explorer");
LocalizedString kContentTitle("Browser", "Content");
const CString kSystemInformation("Quorix.SystemInformation");

// These untranslated names go into the menu items and are compared again in interpretCommand, so
// both sides must use the same constants. The localized strings above are for display only.
const CString kBrowserCategory("Browser");
const CString kShowCommand("Show in Explorer/Finder");
const CString kRenameCommand("Rename File");
const CString kNewFolderCommand("New Folder");
}  // namespace

// While this is empty, createNewFolder returns false and makes nothing.
std::function<bool(String& name)> DirectoryNode::askFolderName;

DEFINE_CLASS(FileNode, BrowserNode)
DEFINE_CLASS(DirectoryNode, FileNode)
DEFINE_CLASS(UserContentNode, DirectoryNode)

FileNode::FileNode(const Url* location) {
    setLocation(location);
}

FileNode::FileNode(const FileNode& other) : BrowserNode(other), fileFlags(other.fileFlags) {
    // A reference of the copy's own: the copy outlives the node it was made from.
    location = other.location ? adopt(new Url(*other.location)) : nullptr;
}

// Stores a copy, so the caller keeps its own address. With null the node loses its location but
// keeps its old title and icon, because the return comes before either is touched.
void FileNode::setLocation(const Url* newLocation) {
    location = newLocation ? adopt(new Url(*newLocation)) : nullptr;
    if (!location)
        return;
    String name;
    location->getName(name, true);
    // The host name stands in when the location yields no name.
    title = name.isEmpty() ? location->getHostName() : name;
    setIcon(nullptr);
}

// Serves as both the availability test and the action: with checkOnly it answers from the location
// alone and leaves the shell uncalled.
bool FileNode::showInFileManager(bool checkOnly) {
    if (!location || !location->isNativePath() || location->getPath().isEmpty())
        return false;
    return checkOnly || GetSystemShell()->showInFileManager(*location);
}

bool FileNode::open(int32 mode) {
    if (!location || location->getType() != IUrl::kFile)
        return false;
    // The low byte of mode moves up two bits, and bit 1 marks a node without kOpenedHere. Mode 3
    // gives 12 + 2 = 14 without that flag and 12 with it.
    int32 flags = 4 * (mode & 255) + ((fileFlags & kOpenedHere) == 0 ? 2 : 0);
    return GetSystemShell()->openFile(*location, flags) == 0;
}

AutoPtr<FileRenamer> FileNode::createRenamer() {
    return location ? adopt(new FileRenamer(*location)) : nullptr;
}

// True means the command was handled, or is available when the message is check-only. False lets a
// caller try elsewhere.
bool FileNode::interpretCommand(const CommandMsg& message, Container* nodes) {
    if (!(message.category == kBrowserCategory))
        return false;
    if (message.name == kShowCommand) {
        // An empty selection refuses the command, but a null one is accepted, so callers without a
        // node list can still use it.
        if ((fileFlags & kCanReveal) == 0 || !location || (nodes && nodes->isEmpty()))
            return false;
        return showInFileManager(message.isCheckOnly());
    }
    if (message.name == kRenameCommand) {
        if ((fileFlags & kCanRename) == 0)
            return false;
        if (!location)
            return true;
        if (message.isCheckOnly())
            return !GetFileSystem()->isWriteProtected(*location);
        AutoPtr<FileRenamer> renamer = createRenamer();
        const bool folder = location->getType() == IUrl::kFolder;
        if (renamer && renamer->run((folder ? kRenameFolder : kRenameFile).getText())) {
            Url target;
            renamer->buildTarget(target, renamer->newName);
            // The node follows the rename only if the file system counts the target as local;
            // otherwise it keeps its old location and title.
            if (GetFileSystem()->isLocalFile(target))
                setLocation(&target);
        }
        return true;
    }
    return false;
}

tresult FileNode::appendContextMenu(IContextMenu& menu, Container*) {
    if (!location)
        return kResultFalse;
    const bool folder = location->getType() == IUrl::kFolder;
    // Asked in check mode, so the item appears only for a usable native path and nothing opens
    // while the menu is built.
    if ((fileFlags & kCanReveal) && showInFileManager(true))
        menu.addCommandItem(kShowInFileManager.getText(), kBrowserCategory, kShowCommand, asBrowserNode());
    if (fileFlags & kCanRename)
        menu.addCommandItem((folder ? kRenameFolder : kRenameFile).getText(), kBrowserCategory, kRenameCommand,
                            asBrowserNode());
    // Delete is left out for a write-protected item, whereas Rename stays listed and is turned
    // down by its check-only call. Delete also goes out under the Edit category, which
    // FileNode::interpretCommand declines at its first test.
    if ((fileFlags & kCanDelete) && !GetFileSystem()->isWriteProtected(*location))
        menu.addCommandItem((folder ? kDeleteFolder : kDeleteFile).getText(), CString("Edit"), CString("Delete"),
                            asBrowserNode());
    return kResultOk;
}

// New Folder on a node without a location or without kCanCreateFolder falls through to FileNode,
// which does not know the command and returns false.
bool DirectoryNode::interpretCommand(const CommandMsg& message, Container* nodes) {
    if (message.category == kBrowserCategory && message.name == kNewFolderCommand && location &&
        (fileFlags & kCanCreateFolder)) {
        if (GetFileSystem()->isWriteProtected(*location))
            return false;
        // The result is dropped on purpose of the return value's meaning: a cancelled name prompt
        // still counts as a handled command.
        if (!message.isCheckOnly())
            createNewFolder(*location, askFolderName);
        return true;
    }
    return FileNode::interpretCommand(message, nodes);
}

tresult DirectoryNode::appendContextMenu(IContextMenu& menu, Container* selectedNodes) {
    if (location && (fileFlags & kCanCreateFolder) && !GetFileSystem()->isWriteProtected(*location))
        menu.addCommandItem(kNewFolder.getText(), kBrowserCategory, kNewFolderCommand, asBrowserNode());
    return FileNode::appendContextMenu(menu, selectedNodes);
}

// Appends to removed without clearing it. False means that no node qualified for deletion; a
// failed deletion still gives true, so callers must look at removed to learn what went.
bool FileNode::deleteFileNodes(const std::vector<FileNode*>& nodes, std::vector<FileNode*>& removed,
                               IProgressNotify* dialog) {
    auto operation = adopt(new FileOperation(FileOperation::kDelete));
    if (dialog)
        operation->setProgressDialog(dialog);
    // Non-local nodes are deleted with the others but kept out of removed. With a local node A, a
    // non-local B and a local C whose task fails, removed receives A alone.
    std::vector<FileNode*> nonLocal;
    for (FileNode* node : nodes) {
        if (!node || (node->fileFlags & kCanDelete) == 0 || !node->location)
            continue;
        operation->addTask(*node->location, node);
        if (!GetFileSystem()->isLocalFile(*node->location))
            nonLocal.push_back(node);
    }
    if (operation->getTasks().empty())
        return false;
    operation->run(kDeletingFiles.getText());
    for (const auto& task : operation->getTasks()) {
        // The task holds its node as data, so the node can be recovered here after the run.
        auto* node = dynamic_cast<FileNode*>(task->data.get());
        bool local = true;
        for (FileNode* other : nonLocal)
            local = local && other != node;
        if (node && task->state == BatchTask::kDone && local)
            removed.push_back(node);
    }
    return true;
}

DirectoryNode::DirectoryNode(const Url* location, IUrlFilter* filter) : FileNode(location), filter(filter) {
    // Assigns the whole set, so a narrower kind of folder has to clear bits after this
    // constructor, as UserContentNode does in updateLocation.
    fileFlags = kCanReveal | kOpenedHere | kCanRename | kCanDelete | kCanCreateFolder;
}

bool DirectoryNode::isHiddenEntry(const IUrl& entry) const {
    // The first unit of the name: what follows the last slash, read in place.
    const String& path = entry.getPath();
    const uchar* text = path.text();
    if (!text)
        return false;
    // For "/a/.git" the scan stops at start 3, where the unit is a dot, so the entry is hidden;
    // "/a/b.txt" also stops at 3 and is shown.
    int32 start = path.length();
    while (start > 0 && text[start - 1] != u'/')
        start--;
    return text[start] == u'.';
}

// Overwrites out in both cases, so no earlier address survives in it when the node has no
// location.
bool DirectoryNode::getUrl(Url& out) const {
    if (location)
        out.assign(*location);
    else
        out.assign(Url());
    return !out.isEmpty();
}

// Doubt counts as another volume: a missing location or failed volume query returns true.
bool DirectoryNode::isOtherVolume(const IUrl& url) const {
    VolumeInfo mine, theirs;
    if (!location || !GetFileSystem()->getVolumeInfo(mine, *location) || !GetFileSystem()->getVolumeInfo(theirs, url))
        return true;
    return !mine.isSameVolume(theirs);
}

// Registered factories are tried before the plain node types. The caller receives one reference
// and must release it or pass it on.
BrowserNode* DirectoryNode::createChildNode(const Url& entry) {
    if (AutoPtr<BrowserNode> made = FileNodeRegistry::instance().createNode(entry)) {
        // A folder made by a factory does not know this node's filter; without this its own
        // children would be listed unfiltered.
        if (auto* folder = dynamic_cast<DirectoryNode*>(made.get()))
            folder->filter = filter;
        return made.detach();
    }
    if (entry.getType() == IUrl::kFolder)
        return new DirectoryNode(&entry, filter);
    return new FileNode(&entry);
}

// The caller owns the iterator. Null means that the node has no folder to list.
IFileIterator* DirectoryNode::createIterator(int32 mode) {
    if (!location || location->getType() != IUrl::kFolder)
        return nullptr;
    if (location->getProtocol() == String::fromASCII("package"))
        return createPackageFolderIterator(*location, mode);
    return GetFileSystem()->newIterator(*location, mode);
}

namespace {

// A listed child with its place in the sort. Plain file and folder nodes order by their titles
// alone (BrowserNode::compare), checked once; other nodes are asked.
struct ListedChild {
    BrowserNode* node;  // the listing's reference
    TitleOrder title;
    // Set for exactly FileNode and DirectoryNode, not for classes derived from them.
    bool byTitle;
    bool plain;       // the key holds the order of a plain title
    std::string key;
};

// Goes from the cheapest comparison to the dearest. One sort can mix all three, so keys, titles
// and BrowserNode::compare must agree on the order, or the sort loses its strict ordering.
bool listedBefore(const ListedChild& a, const ListedChild& b) {
    if (a.byTitle && b.byTitle) {
        if (a.plain && b.plain)
            return a.key < b.key;
        return a.title.compare(b.title) < 0;
    }
    return a.node->compare(*b.node) < 0;
}

}  // namespace

bool DirectoryNode::getSubNodes(Container& result, int32 which) {
    int32 mode = 0;
    // which is a bit mask: 1 asks for folders, 2 for files and 3 for both.
    if (which & 1)
        mode |= IFileSystem::kFolders;
    if (which & 2)
        mode |= IFileSystem::kFiles;
    AutoPtr<IFileIterator> entries = adopt(createIterator(mode));
    // Set before the null check, so a folder that cannot be listed counts as empty.
    isEmpty = true;
    if (!entries)
        return false;
    // Folders, then the other entries, each by title; equal titles keep the order of arrival.
    std::vector<ListedChild> folders, files;
    Url entry;
    while (entries->next(entry)) {
        if ((filter && !filter->accept(entry)) || isHiddenEntry(entry))
            continue;
        BrowserNode* child = createChildNode(entry);
        if (!child)
            continue;
        // typeid and not dynamic_cast, because a derived node may bring its own compare and would
        // wrongly pass the cast.
        const std::type_info& type = typeid(*child);
        ListedChild listed{child, TitleOrder(child->title), type == typeid(FileNode) || type == typeid(DirectoryNode),
                           false, std::string()};
        listed.plain = listed.byTitle && TitleOrder::plainKey(child->title, listed.key);
        (child->isFolder() ? folders : files).push_back(std::move(listed));
    }
    std::stable_sort(folders.begin(), folders.end(), listedBefore);
    std::stable_sort(files.begin(), files.end(), listedBefore);
    // Taken before the hand-over, so a child the container refuses still makes the folder
    // non-empty.
    isEmpty = folders.empty() && files.empty();
    // A successful add passes the listing's reference to the container; a refused child is still
    // ours and is released here.
    for (auto* list : {&folders, &files})
        for (ListedChild& child : *list)
            if (!result.add(child.node))
                child.node->release();
    return !isEmpty;
}

}  // namespace Quorix

namespace Quorix {

// Keeps the English text beside the translated title, so that getPathName does not change with the
// language.
void TitledDirectoryNode::setLocalizedTitle(const LocalizedString& text) {
    title = const_cast<LocalizedString&>(text).getText();
    titleKey = String::fromUTF8(text.getEnglishText());
}

bool TitledDirectoryNode::getPathName(MutableCString& name) const {
    std::string text = MutableCString(titleKey.isEmpty() ? title : titleKey, Encoding::kUTF8).text();
    // A slash inside a title would read as a path separator, so "In/Out" becomes "In\Out" and
    // stays one segment.
    std::replace(text.begin(), text.end(), '/', '\\');
    name = MutableCString(text.c_str());
    return !name.isEmpty();
}

// Built on first use, so a factory can be added during static initialization whatever the order of
// the units.
FileNodeRegistry& FileNodeRegistry::instance() {
    static FileNodeRegistry registry;
    return registry;
}

// The registry owns its factories, and the order of adding is the order in which createNode asks
// them.
void FileNodeRegistry::addFactory(std::unique_ptr<FileNodeFactory> factory) {
    if (factory)
        factories.push_back(std::move(factory));
}

// Matches by address and destroys the factory, so the caller's pointer must not be used
// afterwards.
void FileNodeRegistry::removeFactory(const FileNodeFactory* factory) {
    std::erase_if(factories, [factory](const auto& entry) { return entry.get() == factory; });
}

// True is only a claim: createNode can still return null if the claiming factories produce
// nothing.
bool FileNodeRegistry::canCreateNode(const IUrl& url) const {
    return std::any_of(factories.begin(), factories.end(),
                       [&url](const auto& factory) { return factory->canCreateNode(url); });
}

// A factory that claims the address but returns null does not end the search; the next one gets
// its turn.
AutoPtr<BrowserNode> FileNodeRegistry::createNode(const Url& url) const {
    for (const auto& factory : factories)
        if (factory->canCreateNode(url))
            if (AutoPtr<BrowserNode> node = adopt(factory->createNode(url)))
                return node;
    return nullptr;
}

UserContentNode::UserContentNode() {
    updateLocation();
    addSignalObserver(kSystemInformation, this);
}

UserContentNode::UserContentNode(const UserContentNode& other) : TitledDirectoryNode(other) {
    addSignalObserver(kSystemInformation, this);  // a subscription of the copy's own
}

// Both constructors subscribe, so this must unsubscribe, or a later signal would reach a destroyed
// node.
UserContentNode::~UserContentNode() {
    removeSignalObserver(kSystemInformation, this);
}

void UserContentNode::updateLocation() {
    Url folder;
    // If the system gives no content location, the node keeps the one it had.
    if (GetSystem()->getLocation(folder, ISystem::kContentLocation))
        setLocation(&folder);
    // Must follow setLocation, which overwrites the title with the folder's own name.
    setLocalizedTitle(kContentTitle);
    fileFlags &= ~(kCanRename | kCanDelete);
}

void UserContentNode::notify(ISubject* subject, const IMessage& message) {
    if (message.getID() != CString("ContentLocationChanged")) {
        DirectoryNode::notify(subject, message);
        return;
    }
    updateLocation();
    // A node outside a browser still takes the new location; there is just no view to refresh.
    if (Browser* browser = getBrowser())
        browser->updateNode(this);
}

}  // namespace Quorix
