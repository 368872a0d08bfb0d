// Presets in a browser. A PresetNode is the file node of one preset: its file's location with the
// preset attached; it sorts "default" first (and draws it bold), shows a favourite star, lists the
// parts of a preset collection, and renames, deletes, opens and marks its preset through the preset
// manager. PresetContainerNode holds all presets of one class, placed into PresetSortFolderNodes by
// their sub folders, with a "Favorites" folder (PresetFavoritesNode) on top when it shows them; it
// follows the preset manager's signals. Nothing is stored by the nodes: every change goes to the
// preset manager, and the tree follows its announcements.
//
// Sub folders and favourite folders are names from files and users: they become sort paths only
// segment by segment (SortFolderNode::isValidSegment), so no path leaves its container.
#pragma once

#include "quorix/browser/filenode.h"
#include "quorix/browser/nodesorter.h"
#include "quorix/browser/renamer.h"
#include "quorix/browser/sortfolder.h"
#include "quorix/object/signals.h"
#include "quorix/presets/pluginfo/sortfolderlist.h"
#include "quorix/presets/preset.h"
#include "quorix/presets/presetcollection.h"
#include "quorix/presets/ui/presetcomponent.h"

#include <functional>
#include <optional>
#include <vector>

namespace Quorix {

class PresetContainerNode;
class PresetFavoritesNode;

// Answered by the node that holds the presets of one class.
struct IPresetContainer : IUnknown {
    QUORIX_DECLARE_IID(0xD9C44A17, 0x05CD, 0x44FC, 0x94, 0x95, 0x6E, 0xC5, 0xA4, 0x79, 0xE2, 0xC6)

    virtual IAttributeList* getMetaInfo() = 0;  // no reference
    virtual void getClassKey(String& out) = 0;
    virtual bool showsFavorites() = 0;

protected:
    ~IPresetContainer() = default;
};

// The dialogs the preset nodes ask; the page that shows them sets these, tests set their own.
// Without one the dialog counts as canceled.
struct PresetNodeDialogs {
    // A new folder's name (starts as "NewFolder"); false declines.
    static std::function<bool(String& name)> askFolderName;
    // Runs a renamer's dialog under the title; 1 confirmed.
    static std::function<int32(Renamer& renamer, const String& title)> runRenameDialog;
};

class PresetNode : public FileNode {
public:
    DECLARE_CLASS(PresetNode, FileNode)

    // Without preset and location.
    PresetNode();
    // The preset's file as location, its name as title; system: where the manager is.
    explicit PresetNode(IPreset* preset, bool subPreset = false, const PresetSystem& system = PresetSystem());
    // A reference of its own to the preset.
    PresetNode(const PresetNode& other);

    IPreset* getPreset() const { return preset.get(); }
    bool isSubPreset() const { return subPreset; }
    const PresetSystem& getPresetSystem() const { return presetSystem; }
    // The preset's collection interface, or null.
    IPresetCollection* getCollection() const;
    // The nearest ancestor that holds the presets of a class / the favourites folder above, or null.
    PresetContainerNode* findContainer() const;
    PresetFavoritesNode* findFavorites() const;
    // Whether the preset can be renamed and deleted.
    bool isWritable() const;

    // The favourites folder above all, "default" (exactly) above everything else; folders
    // before other presets; then the titles ignoring case.
    int32 compare(const Object& other) const override;
    // The file's icon; a part of a collection "PresetIcon:" and its lower-case extension;
    // "FileIcon:preset" when there is none.
    IImage* getIcon() const override;
    // The title of "default" in bold; the favourite star in the column "favorite".
    bool drawDetail(const DrawInfo& info, const CString& columnId, const int32& alignment) override;
    const CString& getKind() const override;  // "preset"

    bool isFolder() const override { return getCollection() != nullptr; }
    bool hasSubNodes() const override { return isFolder(); }
    bool isPlainNode() const override { return !isFolder(); }
    // The parts of a collection (which with bit 2), in its order.
    bool getSubNodes(Container& result, int32 which) override;
    // A collection is opened again from its location.
    bool refresh() override;
    // "OpenPreset" with the preset on "Quorix.PresetManager".
    bool open(int32 mode) override;
    // The writable presets among the command's nodes, removed through the manager after a question.
    bool deleteNodes(NodeCommand& command) override;
    // "Presets"/"Rename", "Browser"/"Rename File", "Browser"/"Set Favorite", "Browser"/"New Folder";
    // others as a file node.
    using BrowserNode::interpretCommand;
    bool interpretCommand(const CommandMsg& message, Container* nodes) override;
    tresult appendContextMenu(IContextMenu& menu, Container* selectedNodes) override;

    // The question before presets are deleted: at most 20 titles, one a line, then "...".
    static constexpr int32 kMaxListedPresets = 20;
    static String makeDeleteList(const std::vector<PresetNode*>& nodes);

private:
    AutoPtr<IPreset> preset;
    bool subPreset = false;
    PresetSystem presetSystem;
    mutable AutoPtr<IImage> cachedIcon;
    mutable bool iconLooked = false;
    bool renameDeferred = false;  // the rename waits for the desktop, which holds the node

    void setPreset(IPreset* value);
    bool renamePreset(bool checkOnly);
    bool toggleFavorite(const CommandMsg& message, Container* nodes);
};

// The sort path of a preset node: its preset's sub folder ("Preset:SubFolder").
class PresetNodeSorter : public NodeSorter {
public:
    DECLARE_CLASS(PresetNodeSorter, NodeSorter)
    bool getSortPath(String& path, BrowserNode* node) override;
};

// A user folder of presets inside a container; its edits go to the class's preset sub-folders.
class PresetSortFolderNode : public CustomSortFolderNode, public IDataTarget {
public:
    DECLARE_CLASS(PresetSortFolderNode, CustomSortFolderNode)

    explicit PresetSortFolderNode(const String& name = String()) : CustomSortFolderNode(name) {}

    PresetContainerNode* findContainer() const;

    // The favourites folder above; presets decide; user folders by title; others after.
    int32 compare(const Object& other) const override;
    bool newFolder(bool checkOnly) override;
    void renameFolder() override;
    bool removeFolders(NodeCommand& command, Container& folders) override;
    // User folder entries, then "Show in Explorer".
    tresult appendContextMenu(IContextMenu& menu, Container* selectedNodes) override;
    using BrowserNode::interpretCommand;
    bool interpretCommand(const CommandMsg& message, Container* nodes) override;
    // The folder's place on disk: the first file below it, ascended once.
    bool findLocation(Url& out) const;

    QUORIX_UNKNOWN_FORWARD(CustomSortFolderNode)
    // IDataTarget: presets and preset folders dropped here move into this folder.
    bool canInsertData(IUnknown* /*data*/, IUnknown* /*drag*/, IUnknown* /*view*/, int32 /*index*/) override {
        return false;
    }
    bool insertData(IUnknown* data, IUnknown* drag, int32 index) override;
};

// The favourites of a class: a folder on top of the container, its presets in the user's
// favourite folders.
class PresetFavoritesNode : public SortedNode, public IDataTarget {
public:
    DECLARE_CLASS_ABSTRACT(PresetFavoritesNode, SortedNode)

    explicit PresetFavoritesNode(IAttributeList* metaInfo, const PresetSystem& system = PresetSystem());
    Object* clone() const override { return new PresetFavoritesNode(metaInfo.get(), presetSystem); }

    IAttributeList* getMetaInfo() const { return metaInfo.get(); }
    const PresetSystem& getPresetSystem() const { return presetSystem; }

    // Before every node.
    int32 compare(const Object& /*other*/) const override { return -1; }
    void buildNodes() override;
    FolderNode* createFolderNode(const String& title) override;
    bool getSortPath(String& path, BrowserNode* node) override;
    tresult appendContextMenu(IContextMenu& menu, Container* selectedNodes) override;
    using BrowserNode::interpretCommand;
    bool interpretCommand(const CommandMsg& message, Container* nodes) override;

    // A new favourite folder below place (this node or one of its folders); true also when the
    // user cancels; false without meta information.
    bool newFolder(BrowserNode* place, bool checkOnly);
    // Presets become favourites in the folder path; favourite folders move there.
    void addItems(const std::vector<IUnknown*>& items, const String& folderPath);
    // The "Move to" entries of a preset node's menu inside the favourites: "Move to New Folder"
    // and the "Move to Folder" sub-menu of every favourite folder; false when the menu takes no
    // sub-menus.
    bool appendFolderMenu(IContextMenu& menu, PresetNode* node);
    // The selected presets become favourites in a new folder below place.
    void moveToNewFolder(BrowserNode* place);

    QUORIX_UNKNOWN_FORWARD(SortedNode)
    // IDataTarget: presets dropped here become favourites at the top level.
    bool canInsertData(IUnknown* /*data*/, IUnknown* /*drag*/, IUnknown* /*view*/, int32 /*index*/) override {
        return false;
    }
    bool insertData(IUnknown* data, IUnknown* drag, int32 index) override;

private:
    AutoPtr<IAttributeList> metaInfo;
    PresetSystem presetSystem;
};

// One favourite folder.
class PresetFavoritesSortFolderNode : public CustomSortFolderNode, public IDataTarget {
public:
    DECLARE_CLASS(PresetFavoritesSortFolderNode, CustomSortFolderNode)

    explicit PresetFavoritesSortFolderNode(const String& name = String()) : CustomSortFolderNode(name) {}

    PresetFavoritesNode* findFavorites() const;

    bool newFolder(bool checkOnly) override;
    void renameFolder() override;
    bool removeFolders(NodeCommand& command, Container& folders) override;

    QUORIX_UNKNOWN_FORWARD(CustomSortFolderNode)
    // IDataTarget: presets dropped here become favourites in this folder; folders move here.
    bool canInsertData(IUnknown* /*data*/, IUnknown* /*drag*/, IUnknown* /*view*/, int32 /*index*/) override {
        return false;
    }
    bool insertData(IUnknown* data, IUnknown* drag, int32 index) override;
};

// All presets of one class.
class PresetContainerNode : public SortedNode, public IPresetContainer, public IDataTarget {
public:
    DECLARE_CLASS_ABSTRACT(PresetContainerNode, SortedNode)

    PresetContainerNode(IAttributeList* metaInfo, const String& title, const PresetSystem& system = PresetSystem());
    ~PresetContainerNode() override;
    Object* clone() const override;

    const PresetSystem& getPresetSystem() const { return presetSystem; }
    PresetManager& getManager() const { return presetSystem.getManager(); }
    void setShowFavorites(bool state) { showFavorites = state; }
    // The class's presets, fetched from the manager when not yet; null without meta information
    // or while the manager lists none.
    const std::vector<AutoPtr<IPreset>>* getPresets();

    bool hasSubNodes() const override;
    bool refresh() override;
    void buildNodes() override;
    FolderNode* createFolderNode(const String& title) override;
    // User folders that the manager keeps stay when empty.
    bool removesEmptyFolders(FolderNode* folder) override;
    bool getSortPath(String& path, BrowserNode* node) override;

    // The same class: "Class:Category" equal, case counting.
    virtual bool matchesMetaInfo(IAttributeList& other);
    virtual void onPresetCreated(IPreset* preset);
    virtual void onPresetRemoved(IPreset* preset);

    // The node that shows the preset at location, or null.
    BrowserNode* findPresetNode(const IUrl& location, bool expand);
    // A new preset folder below place (this node or a folder of it).
    bool newFolder(BrowserNode* place, bool checkOnly);
    // Presets move into the folder path; preset folders move there.
    void moveItems(const std::vector<IUnknown*>& items, const String& folderPath);
    // The "Move to" entries of a preset node's menu: "Move to New Folder" and the "Move to
    // Folder" sub-menu of the top level and the preset folders; false when the menu takes no
    // sub-menus.
    bool appendMoveMenu(IContextMenu& menu, PresetNode* node);
    // The selected presets move into a new preset folder below place.
    void moveToNewFolder(BrowserNode* place);

    // The manager's signals.
    void notify(ISubject* subject, const IMessage& message) override;

    QUORIX_UNKNOWN_FORWARD(SortedNode)

    // IDataTarget: presets and preset folders dropped here move to the top level.
    bool canInsertData(IUnknown* /*data*/, IUnknown* /*drag*/, IUnknown* /*view*/, int32 /*index*/) override {
        return false;
    }
    bool insertData(IUnknown* data, IUnknown* drag, int32 index) override;

    // IPresetContainer
    IAttributeList* getMetaInfo() override { return metaInfo.get(); }
    void getClassKey(String& out) override;
    bool showsFavorites() override { return showFavorites; }

protected:
    AutoPtr<IAttributeList> metaInfo;
    std::optional<std::vector<AutoPtr<IPreset>>> presets;
    bool showFavorites = false;
    PresetSystem presetSystem;
    AutoPtr<PresetNodeSorter> sorter;

    // The preset's node among the descendants (by location), or null.
    PresetNode* findNodeOf(IPreset* preset);
};

// The objects of dropped data (an IContainer), in order, without references.
std::vector<IUnknown*> droppedItems(IUnknown* data);

// The sort path of a raw sub folder: its usable segments joined by "/".
String makeSortPath(const String& rawPath);

// Registers the preset node factory with the file node registry ("PresetNode" start-up).
void registerPresetNodeFactory();

}  // namespace Quorix
