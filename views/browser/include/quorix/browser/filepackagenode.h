// Package nodes: a ZIP package file in a folder that shows its contents as sub-nodes when asked
// (mounted read-only under a "package" location of its own) and can be extracted next to itself.
// The package files whose contents are shown are remembered in the user settings (section
// "PackageNode", the queue "paths"). While mounted, a node follows "Quorix.FileSystem": the
// contents close when the package file is released ("ReleaseFile", so that it can be moved or
// deleted) and show again when a file is created under its location ("FileCreated").
#pragma once

#include "quorix/browser/filenode.h"
#include "quorix/browser/volumenode.h"
#include "quorix/packages/package.h"

namespace Quorix {

// The entries of one folder of a mounted package ("package://<mount id>/<path>"), folders and
// files, or null when no package is mounted under the host. "package:///" gives the root
// folder of every mounted package.
IFileIterator* createPackageFolderIterator(const IUrl& folder, int32 mode);

// The volume record of a mounted package ("package://<mount id>/"): type kPackage, labelled
// by the package file's name without extension, typed by that file's extension, identified by
// the mount id. False for any other location, or when no package is mounted under the host.
bool getPackageVolumeInfo(VolumeInfo& info, const IUrl& url);

// The location of the package file mounted under the name; false when none is (or it was read
// from memory).
bool getMountedPackageFile(Url& file, const String& mountId);

// A mounted package as a volume, titled by its package file; package volumes sort by type
// name, then title (case ignored).
class PackageVolumeNode : public VolumeNode {
public:
    DECLARE_CLASS(PackageVolumeNode, VolumeNode)

    explicit PackageVolumeNode(const Url* location = nullptr);
    PackageVolumeNode(const PackageVolumeNode& other) = default;

    int32 compare(const Object& other) const override;
    // For a node that stands for its package file: a new copy of the package file's location;
    // else null.
    IObject* getObject() override;

    // Set by a package root that hands out package objects for the volumes it lists.
    bool standsForPackageFile = false;
};

// The packages mounted in the process ("package:///"), titled "Packages"; kind, when not
// empty, keeps only the packages of that volume type name. Its refresh asks the package
// handler to rescan ("RescanPackages" on "Quorix.PackageHandler"); "PackagesChanged" lists it
// anew in its browser. Every copy has a subscription of its own.
class PackageRootNode : public TitledDirectoryNode {
public:
    DECLARE_CLASS(PackageRootNode, DirectoryNode)

    explicit PackageRootNode(const String& kind = String());
    PackageRootNode(const PackageRootNode& other);
    ~PackageRootNode() override;

    bool refresh() override;
    BrowserNode* createChildNode(const Url& entry) override;
    IFileIterator* createIterator(int32 mode) override;
    void notify(ISubject* subject, const IMessage& message) override;
    IObject* getObject() override { return nullptr; }

    const String& getPackageKind() const { return kind; }

    // The package volumes it lists stand for their package files (getObject).
    bool packageObjects = false;

private:
    String kind;
    bool busy = false;  // guards against re-entry
};

class PackageNode : public DirectoryNode {
public:
    DECLARE_CLASS(PackageNode, DirectoryNode)

    // The bytes an extraction may write at most.
    static constexpr int64 kExtractionCap = int64(4) << 30;

    explicit PackageNode(const Url* location = nullptr);
    // A copy shows the same contents but mounts the package on its own when it lists them; it
    // has a subscription of its own when the original has one.
    PackageNode(const PackageNode& other);
    ~PackageNode() override;

    bool isFolder() const override { return false; }
    bool hasSubNodes() const override { return showContents; }
    IFileIterator* createIterator(int32 mode) override;
    // Extracts the package when it may (kCanExtract), else opens the file.
    bool open(int32 mode) override;

    // "Browser" commands: "Show Package Contents" (the selected package nodes all take the
    // opposite of this node's state), "Extract Here" and "New Folder"; the menu offers the first
    // two before the folder's items.
    using DirectoryNode::interpretCommand;
    bool interpretCommand(const CommandMsg& message, Container* nodes) override;
    tresult appendContextMenu(IContextMenu& menu, Container* selectedNodes) override;

    // Shows or hides the contents (hiding is refused with keepContents unless forced; a forced
    // hide keeps following the file system) and remembers the choice for the location.
    void setShowContents(bool show, bool force = false);
    bool getShowContents() const { return showContents; }
    // Unmounts (the package file is free to be moved or deleted); the node stops following the
    // file system unless keepSubscription is set.
    void unmount(bool keepSubscription = false);
    bool isMounted() const { return package != nullptr; }

    // The remembered set of shown package files.
    static bool isRemembered(const IUrl& location);
    static void remember(const IUrl& location, bool shown);

    void notify(ISubject* subject, const IMessage& message) override;
    // Extracts the package into a new folder named like it beside it; the answer is the new
    // folder, or an empty Url when nothing was extracted (checkOnly: whether it could be).
    bool extractHere(bool checkOnly, Url* created = nullptr);

    bool keepContents = false;

private:
    bool showContents = false;
    AutoPtr<IPackage> package;
    String mountId;
    bool subscribed = false;

    bool mount();
    void subscribe(bool state);
};

}  // namespace Quorix
