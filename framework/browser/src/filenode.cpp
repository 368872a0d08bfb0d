// File-system nodes.
#include "quorix/browser/filenode.h"

#include "quorix/browser/filepackagenode.h"
#include "quorix/browser/fileoperation.h"
#include "quorix/gui/appservices.h"
#include "quorix/object/localized.h"
#include "quorix/object/objectarray.h"

namespace Quorix {

namespace {
// Presents files and folders as browser nodes, each holding its own copy of a URL from which its
// title comes. A folder lists itself on request: it picks an iterator for its location, drops
// filtered and hidden entries, turns the rest into child nodes and hands them over sorted, folders
// before files. Opening and revealing go to the system shell, while deletion runs as one batch
// operation whose task states tell which nodes are gone.
LocalizedString kDeletingFiles("FileOperations", "Deleting Files");
}  // namespace

DEFINE_CLASS(FileNode, BrowserNode)
DEFINE_CLASS(DirectoryNode, FileNode)

FileNode::FileNode(const Url* location) {
    setLocation(location);
}

FileNode::FileNode(const FileNode& other) : BrowserNode(other), fileFlags(other.fileFlags) {
    // A reference of the copy's own: the copy outlives the node it was made from.
    location = other.location ? adopt(new Url(*other.location)) : nullptr;
}

void FileNode::setLocation(const Url* newLocation) {
    location = newLocation ? adopt(new Url(*newLocation)) : nullptr;
    // Clearing the location leaves the previous title and icon in place.
    if (!location)
        return;
    String name;
    location->getName(name, true);
    title = name.isEmpty() ? location->getHostName() : name;
    setIcon(nullptr);
}

bool FileNode::showInFileManager(bool checkOnly) {
    if (!location || !location->isNativePath() || location->getPath().isEmpty())
        return false;
    // With checkOnly the answer is true without calling the shell, so it tells only that the
    // location qualifies.
    return checkOnly || GetSystemShell()->showInFileManager(*location);
}

bool FileNode::open(int32 mode) {
    if (!location || location->getType() != IUrl::kFile)
        return false;
    // The low byte of mode sits above two flag bits, and bit 2 is set for nodes without
    // kOpenedHere: mode 1 gives 6 without that flag and 4 with it.
    int32 flags = 4 * (mode & 255) + ((fileFlags & kOpenedHere) == 0 ? 2 : 0);
    return GetSystemShell()->openFile(*location, flags) == 0;
}

// Appends to removed without clearing it. True means that at least one task was queued and run,
// not that anything was deleted.
bool FileNode::deleteFileNodes(const std::vector<FileNode*>& nodes, std::vector<FileNode*>& removed,
                               IProgressNotify* dialog) {
    auto operation = adopt(new FileOperation(FileOperation::kDelete));
    if (dialog)
        operation->setProgressDialog(dialog);
    std::vector<FileNode*> nonLocal;
    for (FileNode* node : nodes) {
        if (!node || (node->fileFlags & kCanDelete) == 0 || !node->location)
            continue;
        // The node travels as the task's data, which leads back from a finished task to its node.
        operation->addTask(*node->location, node);
        if (!GetFileSystem()->isLocalFile(*node->location))
            nonLocal.push_back(node);
    }
    if (operation->getTasks().empty())
        return false;
    operation->run(kDeletingFiles.getText());
    for (const auto& task : operation->getTasks()) {
        auto* node = dynamic_cast<FileNode*>(task->data.get());
        bool local = true;
        for (FileNode* other : nonLocal)
            local = local && other != node;
        // Nodes that are not local stay out of removed even when their task is done.
        if (node && task->state == BatchTask::kDone && local)
            removed.push_back(node);
    }
    return true;
}

DirectoryNode::DirectoryNode(const Url* location, IUrlFilter* filter) : FileNode(location), filter(filter) {
    fileFlags = kCanReveal | kOpenedHere | kCanRename | kCanDelete | kCanCreateFolder;
}

bool DirectoryNode::isHiddenEntry(const IUrl& entry) const {
    String name;
    entry.getName(name, true);
    return name.length() > 0 && name.text()[0] == '.';
}

bool DirectoryNode::getUrl(Url& out) const {
    if (location)
        out.assign(*location);
    else
        out.assign(Url());
    return !out.isEmpty();
}

// A volume that cannot be determined counts as another one, as does a missing location.
bool DirectoryNode::isOtherVolume(const IUrl& url) const {
    VolumeInfo mine, theirs;
    if (!location || !GetFileSystem()->getVolumeInfo(mine, *location) || !GetFileSystem()->getVolumeInfo(theirs, url))
        return true;
    return !mine.isSameVolume(theirs);
}

BrowserNode* DirectoryNode::createChildNode(const Url& entry) {
    // Subfolders inherit the filter, so it applies at every depth.
    if (entry.getType() == IUrl::kFolder)
        return new DirectoryNode(&entry, filter);
    return new FileNode(&entry);
}

IFileIterator* DirectoryNode::createIterator(int32 mode) {
    if (!location || location->getType() != IUrl::kFolder)
        return nullptr;
    if (location->getProtocol() == String::fromASCII("package"))
        return createPackageFolderIterator(*location, mode);
    return GetFileSystem()->newIterator(*location, mode);
}

bool DirectoryNode::getSubNodes(Container& result, int32 which) {
    int32 mode = 0;
    if (which & 1)
        mode |= IFileSystem::kFolders;
    if (which & 2)
        mode |= IFileSystem::kFiles;
    AutoPtr<IFileIterator> entries = adopt(createIterator(mode));
    // Set before the early return, so a folder that cannot be listed counts as empty.
    isEmpty = true;
    if (!entries)
        return false;
    // Two lists, each kept in order as the entries arrive (equal titles keep their order).
    ObjectArray folders, files;
    folders.setOwnsObjects(true);
    files.setOwnsObjects(true);
    Url entry;
    while (entries->next(entry)) {
        // The filter sees folders too; a rejected folder disappears with all it contains.
        if ((filter && !filter->accept(entry)) || isHiddenEntry(entry))
            continue;
        BrowserNode* child = createChildNode(Url(entry));
        if (!child)
            continue;
        child->setParent(nullptr);
        ObjectArray& list = child->isFolder() ? folders : files;
        // Starts at the end, so a child that no entry must follow is appended. With a and c
        // listed, b stops at c and goes in at index 1.
        int32 at = list.count();
        for (int32 i = 0; i < list.count(); i++)
            if (NodeOrder::compare(*list.at(i), *child) > 0 && list.at(i)->compare(*child) > 0) {
                at = i;
                break;
            }
        if (!list.insertAt(at, child))
            child->release();
    }
    isEmpty = folders.isEmpty() && files.isEmpty();
    for (ObjectArray* list : {&folders, &files})
        for (Object* child : *list) {
            // The result needs a reference of its own, because both lists own their children and
            // end with this call; a failed add gives it back.
            child->retain();
            if (!result.add(child))
                child->release();
        }
    return !isEmpty;
}

}  // namespace Quorix
