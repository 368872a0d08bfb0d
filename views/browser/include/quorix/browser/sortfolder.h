// Folders that group nodes by a sort path ("Bass/Synth"): a SortedNode fills itself on demand
// and places every node into the chain of SortFolderNodes its sort path names, made as needed
// and pruned again when they become empty. CustomSortFolderNode is a sort folder of the user's
// (created, renamed, deleted, moved by the subclasses that keep them); user folders come before
// every other node.
//
// Sort paths come from names that users and files give: a segment is taken only when it is a
// usable folder name (isValidSegment); other segments are left out of the path.
#pragma once

#include "quorix/browser/browsernode.h"

#include <vector>

namespace Quorix {

class Iterator;

class SortFolderNode : public FolderNode {
public:
    DECLARE_CLASS_ABSTRACT(SortFolderNode, FolderNode)

    explicit SortFolderNode(const String& title = String()) : FolderNode(title) {}

    // The segment the folder stands for in sort paths: the title.
    virtual const String& getSortName() const { return title; }

    // Whether text can be one segment of a sort path: not empty, not only spaces, not "." or
    // "..", no "/", "\" or control characters, at most kMaxSegmentLength code units.
    static constexpr int32 kMaxSegmentLength = 255;
    static bool isValidSegment(const String& segment);
    // The usable segments of a "/"-separated path, in order (empty and unusable ones left out).
    static std::vector<String> splitSortPath(const String& path);

    // Sort folders by their titles ignoring case; against other nodes the other's answer turned.
    int32 compare(const Object& other) const override;
    // The removed node goes; an emptied folder is pruned through its sorted node.
    void removeSubNode(BrowserNode* node) override;
};

class SortedNode : public FolderNode {
public:
    DECLARE_CLASS_ABSTRACT(SortedNode, FolderNode)

    explicit SortedNode(const String& title = String()) : FolderNode(title) {}

    bool isBuilt() const { return built; }
    const CString& getItemTypeWord() const { return itemType; }
    void setItemTypeWord(const CString& type) { itemType = type; }

    // Virtual operations: the subclass fills the children; the folders of sort paths; whether
    // emptied folders go.
    virtual void buildNodes() {}
    virtual FolderNode* createFolderNode(const String& title) { return new SortFolderNode(title); }
    virtual bool removesEmptyFolders(FolderNode* /*folder*/) { return true; }
    // The sort path of a node; false places it in this node itself.
    virtual bool getSortPath(String& /*path*/, BrowserNode* /*node*/) { return false; }

    // Takes over the caller's reference of node and puts it into the folder of its sort path
    // (made as needed), in NodeOrder (after equals made before it); the folder.
    FolderNode* placeNode(BrowserNode* node);
    // A node added to the built tree while it is shown (takes over the caller's reference; an
    // unbuilt tree drops it: the next build makes it). The browser's answer, true without one.
    bool insertNode(BrowserNode* node, Browser* browser);
    // Takes the node out, and the sort folders that it leaves empty (never this node).
    void removeNode(BrowserNode* node, Browser* browser);
    // The folder of a sort path, made where missing (segments found ignoring case); this node
    // for a path without usable segments.
    FolderNode* findOrCreateFolders(const String& sortPath);
    // The existing sort folder whose sort names match the segments exactly, or null.
    FolderNode* findFolder(const String& sortPath);
    // The folders of stored paths (boxed Strings); others, and paths ending in "/", skipped.
    void addFolderPaths(Iterator& paths);

    bool getSubNodes(Container& result, int32 which) override;
    bool refresh() override;

private:
    CString itemType;
    bool built = false;

    void build();
    void insertSorted(FolderNode* folder, BrowserNode* node);
};

class CustomSortFolderNode : public SortFolderNode {
public:
    DECLARE_CLASS_ABSTRACT(CustomSortFolderNode, SortFolderNode)

    explicit CustomSortFolderNode(const String& name = String()) : SortFolderNode(name), name(name) {}

    const String& getSortName() const override { return name; }
    // What the subclasses keep: a new folder below this one ("New Folder"), the rename of this
    // one ("Rename File"), the removal of folders from their storage (listing the removed
    // nodes in the command).
    virtual bool newFolder(bool /*checkOnly*/) { return false; }
    virtual void renameFolder() {}
    virtual bool removeFolders(NodeCommand& /*command*/, Container& /*folders*/) { return false; }

    // Finds the child of that path name through the browser and focuses it (in the list in list
    // mode, else in the tree); the node, or null (also without a browser).
    BrowserNode* focusSubNodeByName(const String& childName);

    // The names of the user-folder ancestors and its own, outermost first, "/"-separated,
    // appended to path.
    void appendFolderPath(String& path) const;
    String getFolderPath() const;
    // The path the folder gets when moved into destinationPath (its sort path appended to
    // sourcePath); false onto or into itself, or where it is already.
    bool getMoveTargetPath(String& sourcePath, String& targetPath, const String& destinationPath) const;
    // The question asked before the folders go: one folder or several, at most 20 titles, then "...".
    static constexpr int32 kMaxListedFolders = 20;
    static String makeRemoveQuestion(const ObjectArray& folders);

    // User folders before every other node; between them the titles ignoring case.
    int32 compare(const Object& other) const override;
    // Asks before the pending user folders go; a refusal keeps all of them.
    bool deleteNodes(NodeCommand& command) override;
    // "New Folder", "Rename Folder" and "Delete Folder".
    tresult appendContextMenu(IContextMenu& menu, Container* selectedNodes) override;
    // "Browser": "New Folder" and "Rename File".
    using BrowserNode::interpretCommand;
    bool interpretCommand(const CommandMsg& message, Container* nodes) override;

protected:
    String name;
};

// The caller's side of the "Move to Folder" menu: which folders it lists and what moves into one.
class MoveTargetFilter {
public:
    virtual ~MoveTargetFilter() = default;
    virtual bool acceptFolder(FolderNode* folder) = 0;
    // The handler that moves into folder (the menu shares it); null gives an item that runs nothing.
    virtual AutoPtr<IUnknown> createMoveHandler(FolderNode* folder) = 0;
    // Listed without a handler: the moved node and its current parent.
    const BrowserNode* movedNode = nullptr;
    const FolderNode* currentParent = nullptr;
};

// Adds the "Move to Folder" sub-menu: an item for root, a separator, then an item for each
// accepted folder below root, in the tree's order, each followed by a sub-menu of its own accepted
// folders (left out when empty). The items run "File"/"Move to Folder". False, and nothing added,
// when the menu takes no sub-menus.
bool appendMoveToFolderMenu(MoveTargetFilter& filter, IContextMenu& menu, FolderNode* root);

}  // namespace Quorix
