// File-system nodes: a FileNode stands for one file, a DirectoryNode for one folder whose
// entries it lists as child nodes when asked (hidden entries left out, folders first, then by
// title ignoring case, equal titles in the order the system reported them). They open files
// with their programs, reveal them in the file manager and delete them through a FileOperation.
// A copy has a reference of its own to the location.
#pragma once

#include "quorix/actions/actionjournal.h"
#include "quorix/browser/browsernode.h"
#include "quorix/object/url.h"

#include <functional>
#include <memory>
#include <vector>

namespace Quorix {

class FileNode : public BrowserNode {
public:
    DECLARE_CLASS(FileNode, BrowserNode)

    // File commands a node offers.
    enum FileFlags : int32 {
        kCanReveal = 1,      // shown in the system's file manager
        kOpenedHere = 2,     // opened by the program itself
        kCanRename = 4,
        kCanDelete = 8,
        kCanCreateFolder = 16,
        kCanExtract = 32
    };

    explicit FileNode(const Url* location = nullptr);
    FileNode(const FileNode& other);

    // Takes a reference of its own; the title becomes the location's name (with extension), or
    // its host when the name is empty.
    void setLocation(const Url* location);
    const Url* getLocation() const { return location.get(); }

    int32 fileFlags = kCanReveal | kOpenedHere | kCanRename | kCanDelete;

    // Reveals the location in the file manager (checkOnly: only whether it could).
    bool showInFileManager(bool checkOnly);

    bool open(int32 mode) override;

    // "Browser" commands: "Show in Explorer/Finder" and "Rename File" (folders add "New
    // Folder"); the menu offers them and "Edit"/"Delete" as the flags and write protection allow.
    using BrowserNode::interpretCommand;
    bool interpretCommand(const CommandMsg& message, Container* nodes) override;
    tresult appendContextMenu(IContextMenu& menu, Container* selectedNodes) override;

    // The renamer that "Rename File" runs; the page that shows the node supplies its dialog.
    virtual AutoPtr<class FileRenamer> createRenamer();

    // Deletes the files of the nodes (those with kCanDelete and a location) as one delete
    // operation titled "Deleting Files"; removed receives the nodes whose delete succeeded and
    // that are local. The progress dialog is the program's unless one is given.
    static bool deleteFileNodes(const std::vector<FileNode*>& nodes, std::vector<FileNode*>& removed,
                                IProgressNotify* dialog = nullptr);

protected:
    AutoPtr<Url> location;
};

class DirectoryNode : public FileNode {
public:
    DECLARE_CLASS(DirectoryNode, FileNode)

    // filter: not counted; the creator keeps it for all directory nodes below.
    explicit DirectoryNode(const Url* location = nullptr, IUrlFilter* filter = nullptr);
    DirectoryNode(const DirectoryNode& other) = default;

    bool isFolder() const override { return true; }
    bool hasSubNodes() const override { return true; }
    // which: bit 1 folders, bit 2 other nodes.
    bool getSubNodes(Container& result, int32 which) override;

    virtual bool isHiddenEntry(const IUrl& entry) const;
    virtual bool getUrl(Url& out) const;
    virtual bool isOtherVolume(const IUrl& url) const;
    virtual BrowserNode* createChildNode(const Url& entry);
    virtual IFileIterator* createIterator(int32 mode);

    bool interpretCommand(const CommandMsg& message, Container* nodes) override;
    tresult appendContextMenu(IContextMenu& menu, Container* selectedNodes) override;

    // Asks for a new folder's name (the proposal in, the answer out); false declines. The page
    // that shows the nodes sets it; without one no folder is made.
    static std::function<bool(String& name)> askFolderName;

    bool isEmpty = false;  // the last listing gave no child

protected:
    IUrlFilter* filter;
};

// A folder with a translated title whose node path segment is the untranslated text, so that
// stored paths survive a change of language (the base of the volume list, the package root and
// the content folder). It has no class record of its own: it reports DirectoryNode's.
class TitledDirectoryNode : public DirectoryNode {
public:
    using DirectoryNode::DirectoryNode;

    // The translated text becomes the title; the English text is kept as the title key.
    void setLocalizedTitle(const LocalizedString& text) override;
    // The title key when set, else the title, with every "/" as "\"; true when not empty.
    bool getPathName(MutableCString& name) const override;

    const String& getTitleKey() const { return titleKey; }

protected:
    String titleKey;
};

// Makes the nodes of the locations of one kind (the preset nodes register one).
class FileNodeFactory {
public:
    virtual ~FileNodeFactory() = default;
    virtual bool canCreateNode(const IUrl& url) const = 0;
    // A new node (one reference for the caller), or null.
    virtual BrowserNode* createNode(const Url& url) = 0;
};

// The factories that folder listings ask first, in the order they were added; lives until the
// end of the program.
class FileNodeRegistry {
public:
    static FileNodeRegistry& instance();

    void addFactory(std::unique_ptr<FileNodeFactory> factory);
    // Takes the factory out and destroys it; nothing when it is not registered.
    void removeFactory(const FileNodeFactory* factory);

    // Whether one factory accepts the location.
    bool canCreateNode(const IUrl& url) const;
    // The first node that an accepting factory makes; null when none does.
    AutoPtr<BrowserNode> createNode(const Url& url) const;

private:
    std::vector<std::unique_ptr<FileNodeFactory>> factories;
};

// The folder the system names as the user's content location, titled "Content"; it follows the
// location when "ContentLocationChanged" comes on "Quorix.SystemInformation". It cannot be
// renamed or deleted. Every copy has a subscription of its own.
class UserContentNode : public TitledDirectoryNode {
public:
    DECLARE_CLASS(UserContentNode, DirectoryNode)

    UserContentNode();
    UserContentNode(const UserContentNode& other);
    ~UserContentNode() override;

    void notify(ISubject* subject, const IMessage& message) override;
    // It stands for no object.
    IObject* getObject() override { return nullptr; }

private:
    void updateLocation();
};

}  // namespace Quorix
