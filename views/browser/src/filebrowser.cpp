// The file browser: roots, the node of a location, the preview of the focused node, drags and
// the file system's signals.
#include "quorix/browser/filebrowser.h"

#include "quorix/browser/fileexport.h"
#include "quorix/browser/filedraghandler.h"
#include "quorix/browser/fileinfo.h"
#include "quorix/browser/filenode.h"
#include "quorix/browser/renamer.h"
#include "quorix/browser/searchcomponent.h"
#include "quorix/browser/volumeinfo.h"
#include "quorix/browser/volumenode.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/localized.h"
#include "quorix/object/signals.h"

#include <cstdlib>
#include <functional>

namespace Quorix {

// Builds a browser over the file system, with standard roots, a preview pane, a drop target for
// tabs and a search. Most outside events arrive as a location: search results, dropped folders and
// file system signals go through findNodeForUrl, where UrlNodeFinder walks from the root to the
// matching node. Focus runs the other way, from a node to a location for the preview. Both
// constructors register for file system signals through construct, and the destructor takes that
// back.
DEFINE_CLASS_PERSISTENT(FileBrowser, Browser, "FileBrowser")

namespace {

LocalizedString kDocumentsTitle("Browser", "Documents");

// Walks the browser's nodes for the node of one location (see FileBrowser::findNodeForUrl).
// found decides what a hit does; the walk stops when it returns true.
class UrlNodeFinder {
public:
    UrlNodeFinder(Browser& browser, const IUrl& url, bool expand, bool inList,
                  std::function<bool(BrowserNode*)> found)
        : browser(browser), url(url), expand(expand), inList(inList), found(std::move(found)) {}

    // A volume list and a directory return from their own branch, so they are resolved by path and
    // not walked child by child. Other folders are searched in depth, until a hit is accepted.
    void visit(BrowserNode* node) {
        if (!node || done)
            return;
        if (auto* volumes = dynamic_cast<VolumeListNode*>(node)) {
            // The volume that holds the location most closely (its mount point the longest),
            // among the volumes on screen, or all of them with expand.
            TreeItem* item = itemOf(volumes);
            if (!item)
                return;
            if (expand)
                item->createChildren();
            DirectoryNode* best = nullptr;
            // Starts below zero so that a volume with an empty path, the file system root, can
            // still win when no closer one holds the location.
            int32 bestLength = -1;
            for (int32 i = 0; i < item->countChildren(); i++) {
                TreeItem* child = item->getChild(i);
                auto* volume = child ? dynamic_cast<DirectoryNode*>(browserNodeOf(child->getObject())) : nullptr;
                Url mount;
                if (!volume || !volume->getUrl(mount))
                    continue;
                // For /media/disk/a.txt both the root volume and one mounted at /media/disk
                // qualify; the longer path wins. The equality test covers a location that is the
                // mount point itself.
                if ((holds(mount) || mount.isEqualUrl(url, true)) && mount.getPath().length() > bestLength) {
                    best = volume;
                    bestLength = mount.getPath().length();
                }
            }
            if (best)
                report(resolveBelowDirectory(best));
            return;
        }
        if (auto* directory = dynamic_cast<DirectoryNode*>(node)) {
            report(resolveBelowDirectory(directory));
            return;
        }
        if (auto* folder = dynamic_cast<FolderNode*>(node)) {
            // Only the children that exist; a copy of the list, since a hit may change it.
            std::vector<AutoPtr<Object>> children;
            for (Object* child : folder->getChildren())
                children.push_back(share(child));
            for (const auto& child : children) {
                if (done)
                    break;
                visit(dynamic_cast<BrowserNode*>(child.get()));
            }
        }
    }

private:
    Browser& browser;
    const IUrl& url;
    // When set, missing tree items are made on the way; otherwise the search is limited to items
    // that exist.
    bool expand;
    bool inList;
    std::function<bool(BrowserNode*)> found;
    // Set once found accepts a node. A hit that it turns down lets the walk go on to the next
    // sibling.
    bool done = false;

    void report(BrowserNode* node) {
        if (node && found(node))
            done = true;
    }

    BrowserNode* resolveBelowDirectory(DirectoryNode* directory) {
        Url folder;
        if (!directory->getUrl(folder))
            return nullptr;
        // A folder does not hold itself, so its own location is settled here by comparison;
        // anything else outside it has no node below it.
        if (!holds(folder))
            return folder.isEqualUrl(url, true) ? directory : nullptr;
        String path;
        // Below the file system root the whole path already is the relative one, so nothing has to
        // be cut off.
        if (isFileSystemRoot(folder)) {
            path = url.getPath();
        } else {
            Url relative(url);
            relative.makeRelative(folder);
            path = relative.getPath();
        }
        // The tree is searched by plain names, so "./docs/a.txt" becomes "docs/a.txt".
        if (path.length() >= 2 && path.at(0) == '.' && path.at(1) == '/')
            path = path.subString(2);
        // Where the folder has no host but the location does, the host becomes the first step of
        // the path: host "server" with "share/a" gives "server/share/a".
        if (!url.getHostName().isEmpty() && folder.getHostName().isEmpty()) {
            String withHost = url.getHostName();
            withHost.append(String::fromASCII("/")).append(path);
            path = withHost;
        }
        return findByPath(directory, path);
    }

    // The node of the relative path below start: through the tree's items (made on the way),
    // else, with inList, among the list's entries when the list shows the folder it lies in.
    BrowserNode* findByPath(BrowserNode* start, const String& relative) {
        // Nothing is left to descend, so the start node itself is the answer, provided it is a
        // FileNode.
        if (relative.isEmpty())
            return dynamic_cast<FileNode*>(start);
        BrowserNode* node = nullptr;
        if (TreeItem* item = itemOf(start)) {
            const MutableCString path(relative, Encoding::kUTF8);
            if (TreeItem* found = item->findByPath(path, expand))
                node = browserNodeOf(found->getObject());
        }
        if (!node && inList)
            node = findListEntry();
        return dynamic_cast<FileNode*>(node);
    }

    // The root of the file system ("file:///" as a volume) holds every native location.
    static bool isFileSystemRoot(const Url& folder) {
        return folder.isNativePath() && folder.getHostName().isEmpty() && folder.getPath().isEmpty();
    }
    bool holds(const Url& folder) const {
        // The root needs a rule of its own: it takes native locations without a host, and the
        // non-empty path keeps it from holding itself.
        if (isFileSystemRoot(folder))
            return url.isNativePath() && url.getHostName().isEmpty() && !url.getPath().isEmpty();
        return folder.contains(url);
    }

    // The node's tree item; with expand made (and the items above it opened) when missing.
    TreeItem* itemOf(BrowserNode* node) {
        TreeItem* item = browser.findTreeItem(node, false);
        return item || !expand ? item : browser.findTreeItem(node, true);
    }

    // Compares full locations instead of paths, so an entry is found even when it has no item in
    // the tree.
    BrowserNode* findListEntry() {
        BrowserListModel* list = browser.getListModel();
        if (!list)
            return nullptr;
        for (Object* object : list->getItems())
            if (auto* file = dynamic_cast<FileNode*>(object))
                if (file->getLocation() && file->getLocation()->isEqualUrl(url, true))
                    return file;
        return nullptr;
    }
};


}  // namespace

bool BrowserSearchResultList::showResultInContext(const IUrl& url, bool checkOnly) {
    // A null browser makes the cast null as well, so the method returns false before browser is
    // used further down.
    auto* fileBrowser = dynamic_cast<FileBrowser*>(browser);
    BrowserNode* node = fileBrowser ? fileBrowser->findNodeForUrl(url) : nullptr;
    if (!node)
        return false;
    if (checkOnly)
        return true;
    if (browser->isListMode())
        browser->focusInList(node);
    else
        browser->setFocusNode(node, true);
    return true;
}

FileBrowser::FileBrowser(const String& name, const String& title) : Browser(name, title) {
    formName = "Quorix/FileBrowser";
    options |= kShowLeavesInTree | kStoreStates | kRootNavigation | kStoreListMode;
    auto pane = adopt(new FilePreviewComponent(String::fromASCII("Preview")));
    // The plain pointer is taken before ownership moves to the child list; it is valid as long as
    // the pane stays a child.
    preview = pane.get();
    addChild(std::move(pane));
    addChild(adopt<Component>(new FileTabsDropTarget(this)));
    auto searchChild = adopt(new SearchComponent);
    searchChild->setResultList(adopt<SearchResultList>(new BrowserSearchResultList(this)).get());
    setSearch(std::move(searchChild));
    construct();
}

FileBrowser::FileBrowser(const FileBrowser& other) : Browser(other) {
    // Looked up by name among this browser's own children, because the pointer in the other
    // browser refers to that browser's pane.
    preview = dynamic_cast<FilePreviewComponent*>(findChildComponent(String::fromASCII("Preview")));
    // The copied tabs drop target would act on the other browser: this one gets its own.
    if (Component* copied = findChildComponent(String::fromASCII("TabsDropTarget")))
        if (removeChild(copied))
            AutoPtr<Component> released = adopt(copied);  // the list's reference, handed back
    addChild(adopt<Component>(new FileTabsDropTarget(this)));
    // The copied search hands its results to this browser.
    if (search)
        search->setResultList(adopt<SearchResultList>(new BrowserSearchResultList(this)).get());
    construct();
}

void FileBrowser::construct() {
    // Run by both constructors, so a copy observes the signals for itself. The destructor removes
    // one registration, so this must not run twice for one object.
    addSignalObserver(Signals::kFileSystem, asObserver());
}

FileBrowser::~FileBrowser() {
    removeSignalObserver(Signals::kFileSystem, asObserver());
    if (search)
        if (auto* list = dynamic_cast<BrowserSearchResultList*>(search->getResultList()))
            list->detachBrowser();
}

// Takes an absolute XDG_DOCUMENTS_DIR, else the Documents folder below an absolute HOME:
// /home/user gives /home/user/Documents. A relative value counts as unset. Whether the folder
// exists is left to the caller.
bool FileBrowser::getDocumentsFolder(Url& out) {
    const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
    std::string path;
    if (documents && documents[0] == '/')
        path = documents;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        path = std::string(home) + "/Documents";
    if (path.empty())
        return false;
    return out.fromPosixPath(path.c_str(), IUrl::kFolder);
}

// The finder stops at the first root that resolves a location, so the order of roots matters: a
// file in Documents also lies on a volume and could be reached through either.
void FileBrowser::addStandardRoots() {
    auto content = adopt(new UserContentNode);
    Url contentFolder;
    content->getUrl(contentFolder);
    addRootNode(content.detach());
    Url documents;
    // The documents root is left out when the folder does not exist or is the same as the user
    // content folder, which would show it twice.
    if (getDocumentsFolder(documents) && GetFileSystem()->fileExists(documents) &&
        !documents.isEqualUrl(contentFolder, true)) {
        auto node = adopt(new DirectoryNode(&documents));
        node->title = kDocumentsTitle.getText();
        // The node stands for a fixed root under a translated title, so renaming and deleting are
        // switched off for it.
        node->fileFlags &= ~(FileNode::kCanRename | FileNode::kCanDelete);
        addRootNode(node.detach());
    }
    addRootNode(new VolumeListNode);
}

void FileBrowser::setDialogs(const Dialogs& dialogs) {
    // Both targets are static, so the dialogs apply to all file browsers and not to one instance.
    DirectoryNode::askFolderName = dialogs.askFolderName;
    Renamer::dialog = dialogs.rename;
}

BrowserNode* FileBrowser::findNodeForUrl(const IUrl& url, bool expand, bool inList) {
    BrowserNode* result = nullptr;
    // The callback accepts the first node, which ends the walk. The result is a plain pointer
    // without a reference of its own, and null when nothing matches.
    UrlNodeFinder finder(*this, url, expand, inList, [&](BrowserNode* node) {
        result = node;
        return true;
    });
    finder.visit(getRoot());
    return result;
}

ISearchProvider* FileBrowser::getSearchProvider(BrowserNode* node) {
    auto* directory = dynamic_cast<DirectoryNode*>(node);
    Url folder;
    // Searching by folder needs a native directory with a path. Other nodes, the file system root
    // among them, get the provider of the base class.
    if (!directory || !directory->getUrl(folder) || !folder.isNativePath() || folder.getPath().isEmpty())
        return Browser::getSearchProvider(node);
    // Asking again for the same folder returns the same provider. folderSearch owns it, and a
    // request for another folder replaces it.
    if (folderSearch && folderSearch->getStartPoint().isEqualUrl(folder, true))
        return folderSearch.get();
    auto provider = adopt(new FolderSearchProvider);
    provider->setTitle(node->title);
    provider->setStartPoint(folder);
    provider->setIcon(node->getIcon());
    folderSearch = adopt<ISearchProvider>(provider.detach());
    return folderSearch.get();
}

BrowserNode* FileBrowser::findResultNode(IUnknown* result) {
    auto url = queryInterfacePtr<IUrl>(result);
    return url ? findNodeForUrl(*url) : nullptr;
}

void FileBrowser::previewUrl(Url& out, BrowserNode* node) {
    out = Url();
    if (auto* file = dynamic_cast<FileNode*>(node))
        if (const Url* location = file->getLocation()) {
            out.assign(*location);
            const UrlKind kind = getUrlKind(out);
            // These two kinds are treated as having no location, so they get a virtual one below.
            if (kind == kComputerUrl || kind == kPackageListUrl)
                out = Url();
        }
    if (!node || !out.getProtocol().isEmpty() || !out.getHostName().isEmpty() || !out.getPath().isEmpty())
        return;
    // A node without a location: the titles from the top down under "virtual".
    std::vector<String> titles;
    // Climbs from the node and leaves out the topmost one, which has no parent. For "Loops" in
    // "Audio" under the root, the titles are collected as Loops, Audio and then joined in reverse
    // to "Audio/Loops".
    for (BrowserNode* up = node; up && up->getParent(); up = up->getParent())
        if (!up->title.isEmpty())
            titles.push_back(up->title);
    String path;
    for (auto it = titles.rbegin(); it != titles.rend(); ++it) {
        if (!path.isEmpty())
            path.append(String::fromASCII("/"));
        path.append(*it);
    }
    out.setProtocol(String::fromASCII("virtual"));
    out.setPath(path, IUrl::kFolder);
}

void FileBrowser::onNodeFocused(BrowserNode* node, bool fromList) {
    if (preview && node) {
        Url url;
        previewUrl(url, node);
        // Focusing the same location again leaves the preview as it is. Nodes without a location
        // can be compared too, through their virtual one.
        if (!url.isEqualUrl(preview->getUrl(), true))
            preview->setFile(url, node->getIcon(), node->title);
    }
    // File nodes below a folder know no browser of their own: the search follows them here.
    if (node && !node->getBrowser())
        updateSearchProvider(node);
    Browser::onNodeFocused(node, fromList);
}

bool FileBrowser::canInsertData(BrowserNode* node, IUnknown* data, IUnknown* drag, IUnknown* view) {
    // Dropped first, so that no handler from an earlier drag is left when the base class takes the
    // data or nothing fits.
    pendingDragHandler = nullptr;
    if (Browser::canInsertData(node, data, drag, view))
        return true;
    AutoPtr<IUnknownList> list = queryInterfacePtr<IUnknownList>(data);
    // Data that is a single object is wrapped in a list, so both handlers below can collect from
    // either form.
    if (!list && data) {
        auto single = adopt(new UnknownList);
        single->add(data, true);
        list = adopt<IUnknownList>(single.detach());
    }
    if (!list)
        return false;
    Url target;
    auto* folder = dynamic_cast<DirectoryNode*>(node);
    const bool hasFolder = folder && folder->getUrl(target);

    auto files = adopt(new FileDragHandler(queryBorrowed<IView>(view).get()));
    files->collectItems(list.get(), nullptr);
    files->finishItems();
    // Files come first; the export handler is tried when the data yields none. Either is accepted
    // without a target folder, which is set only when the node is a directory with a location.
    if (!files->getItems().isEmpty()) {
        if (hasFolder)
            files->setTargetFolder(target);
        pendingDragHandler = std::move(files);
        return true;
    }
    auto exports = adopt(new FileExportDragHandler(queryBorrowed<IView>(view).get()));
    exports->collectItems(list.get(), nullptr);
    exports->finishItems();
    if (exports->countItems() == 0)
        return false;
    if (hasFolder)
        exports->setTargetFolder(target);
    pendingDragHandler = std::move(exports);
    return true;
}

IView* FileBrowser::createView(const CString& name, const Variant& data, const Rect& bounds) {
    if (name == CString("FileInfoFrame")) {
        if (!preview)
            return nullptr;
        preview->setFormTheme(getTheme());  // the panes' forms come from the browser's theme
        return preview->createView(name, data, bounds);
    }
    // A frame taller than wide gets the other form: 300 by 600 asks for "BrowserView", while 600
    // by 300 and a square keep "Browser".
    if (name == CString("Browser") && bounds.getHeight() > bounds.getWidth())
        return Browser::createView("BrowserView", data, bounds);
    return Browser::createView(name, data, bounds);
}

void FileBrowser::onFileCreated(const IUrl& url) {
    // The folder that holds the new item, where it has a node on screen.
    Url parent(url);
    if (!parent.ascend())
        return;
    parent.setPath(parent.getPath(), IUrl::kFolder);
    // Without expand no items are made for a folder that is not shown. The list is searched as
    // well, since the folder may appear only there.
    BrowserNode* folder = findNodeForUrl(parent, false, true);
    auto* directory = dynamic_cast<DirectoryNode*>(folder);
    if (!directory)
        return;
    Url folderUrl;
    if (!directory->getUrl(folderUrl) || folderUrl.isEqualUrl(url, true))
        return;
    BrowserListModel* list = getListModel();
    // Noted before the tree is refreshed, because the refresh may change which folder the list
    // shows.
    const bool listed = list && list->getFolder() == directory;
    TreeItem* item = findTreeItem(directory, false);
    // Holds the node through the refresh, as it is still used for the list afterwards.
    auto keep = share(static_cast<Object*>(directory));
    // A closed item is not refreshed here.
    if (item && item->isExpanded())
        refreshNode(directory, true);
    if (listed) {
        // The list shows the folder again with its new entries.
        if (list->getFolder() == directory)
            directory->refresh();
        list->clearFolder();
        list->setFolder(directory, nullptr);
    }
}

void FileBrowser::onFileRemoved(const IUrl& url) {
    BrowserNode* node = findNodeForUrl(url, false, false);
    auto* file = dynamic_cast<FileNode*>(node);
    // The node's own location must match before removal, so a node reached merely by its path in
    // the tree is not taken out for another file.
    if (!file || !file->getLocation() || !file->getLocation()->isEqualUrl(url, true))
        return;
    removeNode(file);
}

void FileBrowser::notify(ISubject* subject, const IMessage& message) {
    const CString id = message.getID();
    // These signals end here, even when the argument is missing or is no location; the base class
    // sees the remaining ones.
    if (id == Signals::kFileCreated || id == Signals::kFileRemoved) {
        if (message.getArgCount() > 0)
            if (auto url = queryInterfacePtr<IUrl>(message.getArg(0).objectValue())) {
                if (id == Signals::kFileCreated)
                    onFileCreated(*url);
                else
                    onFileRemoved(*url);
            }
        return;
    }
    Browser::notify(subject, message);
}

bool FileTabsDropTarget::canAcceptData(Browser*, IUnknown* data) {
    auto url = queryInterfacePtr<IUrl>(data);
    // Accepts just folders that exist; the file system is asked last, after the cheaper checks on
    // the data.
    return url && url->getType() == IUrl::kFolder && GetFileSystem()->fileExists(*url);
}

BrowserNode* FileTabsDropTarget::getNodeForData(Browser* browser, IUnknown* data) {
    auto url = queryInterfacePtr<IUrl>(data);
    auto* files = dynamic_cast<FileBrowser*>(browser);
    // Yields null for data without a location, for a browser that is no FileBrowser, and for a
    // folder that has no node.
    return url && files ? files->findNodeForUrl(*url) : nullptr;
}

}  // namespace Quorix
