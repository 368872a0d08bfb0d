// The preset tree: the container of a class's presets with its folders, kept in step with the
// preset manager's signals, and the favourites folder with the user's favourite folders.
#include "quorix/browser/presetnode.h"

#include "quorix/browser/browser.h"
#include "quorix/browser/browsermodels.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/objectlist.h"
#include "quorix/presets/pluginfo/sortfolderlist.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"
#include "quorix/gui/contextmenu.h"

#include <functional>
#include <utility>

namespace Quorix {

// Shows the presets of one class as a tree of folders and keeps it in step with the manager. The
// container builds preset nodes, the user's folders and, if wanted, a favourites node that sorts
// the same presets by a separate set of folders. Commands and drops mostly write to the manager
// and leave the tree to the signals, which the container receives in notify and turns into
// insertions, removals or refreshes. It caches its preset list, so that list is updated along with
// the nodes. Menu entries for moving presets end in the same data targets as drops.
DEFINE_CLASS_ABSTRACT(PresetFavoritesNode, SortedNode)
DEFINE_CLASS(PresetFavoritesSortFolderNode, CustomSortFolderNode)
DEFINE_CLASS_ABSTRACT(PresetContainerNode, SortedNode)

namespace {

// Has to equal the name under which the preset nodes and the manager signal.
const CString kPresetTreeSignals("Quorix.PresetManager");

String presetTreeText(const char* scope, const char* text) {
    LocalizedString translated(scope, text);
    return translated.getText();
}

// The new folder's path below place (a user folder of the class, or the top): false when declined.
template <class FolderClass>
bool askNewPresetFolderPath(String& path, BrowserNode* place) {
    // The dialog receives the name by reference and may replace this suggestion. The path has to
    // come in empty, because the parent's path is appended to it.
    String name = String::fromASCII("NewFolder");
    // A missing dialog, a cancelled one and a name that is not a single valid segment all end the
    // same way, with the path untouched.
    if (!PresetNodeDialogs::askFolderName || !PresetNodeDialogs::askFolderName(name) ||
        !SortFolderNode::isValidSegment(name))
        return false;
    // A folder as place takes the new one inside; for another node its parent folder does. With a
    // preset in "Bass/Deep" and the name "Sub" the result is "Bass/Deep/Sub". If neither is a
    // FolderClass, the new folder goes to the top level and the path is "Sub".
    FolderClass* folder = dynamic_cast<FolderClass*>(place);
    if (!folder && place)
        folder = dynamic_cast<FolderClass*>(place->getParent());
    if (folder)
        folder->appendFolderPath(path);
    if (!path.isEmpty())
        path.appendASCII("/");
    path.append(name);
    return true;
}

// Focuses the node at the path below base (in the list in list mode, else in the tree).
BrowserNode* focusPresetTreePath(BrowserNode* base, const String& path) {
    Browser* browser = base->getBrowser();
    if (!browser)
        return nullptr;
    // Browser paths are UTF-8 and start at the root, so the base's own path goes in front and the
    // sort path is converted.
    MutableCString nodePath;
    browser->getNodePath(nodePath, base);
    nodePath.append("/");
    nodePath.append(MutableCString(makeSortPath(path), Encoding::kUTF8).text());
    BrowserNode* node = browser->findNodeByPath(nodePath, true, true);
    if (browser->isListMode())
        browser->focusInList(node);
    else
        browser->setFocusNode(node, true);
    return node;
}

// The preset of a dropped item: a preset, or a preset node's.
IPreset* droppedPreset(IUnknown* item) {
    // Nodes are tried first, since a dragged tree item is the node and not its preset. Null for a
    // folder is what lets the callers go on to test for one.
    if (auto* node = dynamic_cast<PresetNode*>(browserNodeOf(item)))
        return node->getPreset();
    return queryBorrowed<IPreset>(item).get();
}

// Two files without an extension count as the same type.
bool sameFileExtension(const IUrl& a, const IUrl& b) {
    String first;
    String second;
    a.getExtension(first);
    b.getExtension(second);
    return first.isIdentical(second);
}

// A menu entry's handler: runs its action for the command (not for the check).
class PresetMenuAction : public Unknown, public ICommandHandler {
public:
    // What the action captures lives as long as this handler, so menu actions hold references
    // instead of plain pointers.
    explicit PresetMenuAction(std::function<void()> action) : action(std::move(action)) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)
    bool checkCommandCategory(const CommandMsg& /*message*/) override { return true; }
    // The check also returns true, which keeps the entry available without running the action.
    bool interpretCommand(const CommandMsg& message) override {
        if (!message.isCheckOnly() && action)
            action();
        return true;
    }

private:
    std::function<void()> action;
};

tresult PresetMenuAction::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ICommandHandler)
    return Unknown::queryInterface(iid, object);
}

AutoPtr<IUnknown> makeMenuAction(std::function<void()> action) {
    auto* handler = new PresetMenuAction(std::move(action));
    // Adopting takes over the reference from new. The caller passes the handler to the menu and
    // then drops its own hold.
    return AutoPtr<IUnknown>::adopt(static_cast<ICommandHandler*>(handler));
}

// The presets of the browser's selected preset nodes (tree selection), in order, each once, as
// dropped data; null when there are none.
AutoPtr<UnknownList> selectedPresetData(BrowserNode* node) {
    Browser* browser = node ? node->getBrowser() : nullptr;
    IItemView* view = browser ? browser->getTreeView() : nullptr;
    if (!view)
        return {};
    // Owns references on the selected nodes while their presets are gathered.
    ObjectArray selected;
    selected.setOwnsObjects(true);
    browser->getTreeModel()->collectSelectedNodes(selected, view->getSelection());
    auto presets = adopt(new UnknownList);
    // Nodes of other kinds and nodes without a preset are passed over. A preset object selected in
    // two places, such as in its folder and in the favourites, is taken a single time.
    for (Object* object : selected)
        if (auto* presetNode = dynamic_cast<PresetNode*>(object))
            if (IPreset* preset = presetNode->getPreset(); preset && !presets->contains(preset))
                presets->add(preset, true);
    return presets->isEmpty() ? AutoPtr<UnknownList>() : presets;
}

// Hands the selected presets to the folder's data target (which moves them into it) while the
// folder is shown in a browser.
AutoPtr<IUnknown> makeMoveIntoHandler(FolderNode* folder) {
    // Keeps the folder alive until the menu entry is gone, even if the tree drops it meanwhile.
    AutoPtr<FolderNode> held = share(folder);
    return makeMenuAction([held] {
        // The target and the browser are looked up when the entry is chosen, not when the menu is
        // built. A folder that has left its browser by then has no selection to read, so nothing
        // is moved.
        auto target = queryBorrowed<IDataTarget>(held->asUnknown());
        if (!held->getBrowser() || !target)
            return;
        if (AutoPtr<UnknownList> presets = selectedPresetData(held.get()))
            target->insertData(presets->asUnknownList(), nullptr, -1);
    });
}

String moveToNewFolderTitle() {
    String title = presetTreeText("FileOperations", "Move to New Folder");
    title.appendASCII("...");
    return title;
}

// The container's move targets: the top level and the preset folders.
class PresetMoveTargets : public MoveTargetFilter {
public:
    // A plain pointer is enough, because the filter lives on the stack for the one call that
    // builds the menu; the handlers it creates hold the folder themselves.
    explicit PresetMoveTargets(FolderNode* top) : top(top) {}
    bool acceptFolder(FolderNode* folder) override {
        // Favourites folders are of another class and so are refused: they sort favourites and are
        // not places a preset can be stored in.
        return folder == top || dynamic_cast<PresetSortFolderNode*>(folder) != nullptr;
    }
    AutoPtr<IUnknown> createMoveHandler(FolderNode* folder) override { return makeMoveIntoHandler(folder); }

private:
    FolderNode* top;
};

// The favourites' move targets: every folder.
class FavoriteMoveTargets : public MoveTargetFilter {
public:
    bool acceptFolder(FolderNode* /*folder*/) override { return true; }
    AutoPtr<IUnknown> createMoveHandler(FolderNode* folder) override { return makeMoveIntoHandler(folder); }
};

}  // namespace

// PresetFavoritesNode

PresetFavoritesNode::PresetFavoritesNode(IAttributeList* meta, const PresetSystem& system)
    : SortedNode(presetTreeText("Browser", "Favorites")), metaInfo(share(meta)), presetSystem(system) {
    if (IImage* icon = getThemeImage(CString("FolderIcon:FavoritesFolder")))
        setIcon(icon);
}

// Places the favourite presets first and then the stored folders, so that folders without a preset
// in them appear too. Paths that are empty or end in "/" name no folder and are skipped.
void PresetFavoritesNode::buildNodes() {
    if (!metaInfo)
        return;
    PresetManager& manager = presetSystem.getManager();
    if (auto favorites = manager.getFavoritePresets(*metaInfo))
        for (AutoPtr<IPreset>& preset : *favorites)
            placeNode(new PresetNode(preset.get(), false, presetSystem));
    if (auto folders = manager.getFavoriteFolders(*metaInfo))
        for (const String& path : *folders)
            if (!path.isEmpty() && path.at(path.length() - 1) != u'/')
                findOrCreateFolders(path);
}

// The class made here matters beyond the icon: naming, moving and removing folders recognise
// favourites folders by it.
FolderNode* PresetFavoritesNode::createFolderNode(const String& folderTitle) {
    auto* folder = new PresetFavoritesSortFolderNode(folderTitle);
    if (IImage* icon = getThemeImage(CString("FolderIcon:FavoritesSortFolder")))
        folder->setIcon(icon);
    return folder;
}

// The folder comes from the manager's favourites, not from the preset's own meta info, so one
// preset can lie in different folders here and in the container.
bool PresetFavoritesNode::getSortPath(String& path, BrowserNode* node) {
    auto* presetNode = dynamic_cast<PresetNode*>(node);
    if (!presetNode || !presetNode->getPreset())
        return false;
    path = makeSortPath(presetSystem.getManager().getFavoriteFolder(presetNode->getPreset()));
    return true;
}

tresult PresetFavoritesNode::appendContextMenu(IContextMenu& menu, Container* /*selectedNodes*/) {
    menu.addCommandItem(presetTreeText("FileOperations", "New Folder"), CString("Browser"), CString("New Folder"),
                        asBrowserNode());
    return kResultOk;
}

bool PresetFavoritesNode::interpretCommand(const CommandMsg& message, Container* /*nodes*/) {
    // This node is no user folder and neither is its parent, so the new folder lands at the top
    // level of the favourites.
    if (message.category == CString("Browser") && message.name == CString("New Folder"))
        return newFolder(this, message.isCheckOnly());
    return false;
}

// Writes to the manager and creates no node itself; the container refreshes the favourites on the
// PresetFavoritesChanged signal. Returns true also when the dialog is declined, as the command was
// handled.
bool PresetFavoritesNode::newFolder(BrowserNode* place, bool checkOnly) {
    if (!metaInfo)
        return false;
    if (checkOnly)
        return true;
    String path;
    if (askNewPresetFolderPath<PresetFavoritesSortFolderNode>(path, place))
        presetSystem.getManager().addFavoriteFolder(*metaInfo, path);
    return true;
}

// Presets become favourites in the destination, which for an existing favourite amounts to a move.
// Favourites folders are moved along with their path, and other items, such as ordinary preset
// folders, are ignored.
void PresetFavoritesNode::addItems(const std::vector<IUnknown*>& items, const String& folderPath) {
    if (!metaInfo)
        return;
    const String destination = makeSortPath(folderPath);
    PresetManager& manager = presetSystem.getManager();
    for (IUnknown* item : items) {
        if (IPreset* preset = droppedPreset(item)) {
            manager.setFavorite(preset, true, destination);
        } else if (auto* folder = dynamic_cast<PresetFavoritesSortFolderNode*>(browserNodeOf(item))) {
            String source;
            String target;
            // getMoveTargetPath works out both paths and can turn the move down, in which case the
            // manager is not called.
            if (folder->getMoveTargetPath(source, target, destination))
                manager.moveFavoriteFolder(*metaInfo, source, target);
        }
    }
}

bool PresetFavoritesNode::appendFolderMenu(IContextMenu& menu, PresetNode* node) {
    // Without submenu support in the menu there is no place for the folder list, so nothing is
    // added at all.
    if (!queryBorrowed<IContextSubMenus>(&menu) || !node)
        return false;
    // The entry can be chosen after the tree has changed, so its action holds both nodes.
    AutoPtr<PresetFavoritesNode> self = share(this);
    AutoPtr<PresetNode> held = share(node);
    menu.addCommandItem(moveToNewFolderTitle(), CString("File"), CString("New Folder"),
                        makeMenuAction([self, held] { self->moveToNewFolder(held.get()); }).get());
    // Seen by the menu builder during this call only. It tells which node is moved and where it
    // lies now.
    FavoriteMoveTargets filter;
    filter.movedNode = node;
    filter.currentParent = node->getParent();
    return appendMoveToFolderMenu(filter, menu, this);
}

void PresetFavoritesNode::moveToNewFolder(BrowserNode* place) {
    // The selection is taken before the dialog, so what happens in the tree while it is open does
    // not change what is moved.
    AutoPtr<UnknownList> presets = selectedPresetData(place);
    bool inContainer = false;
    // Goes on only below a container, since that is the node that answers the favourites signals.
    for (FolderNode* folder = getParent(); folder && !inContainer; folder = folder->getParent())
        inContainer = dynamic_cast<PresetContainerNode*>(folder) != nullptr;
    if (!metaInfo || !presets || !inContainer)
        return;
    String path;
    if (!askNewPresetFolderPath<PresetFavoritesSortFolderNode>(path, place))
        return;
    // The folder is stored before the presets are put into it. The list in presets keeps them
    // alive for the borrowed pointers that droppedItems returns.
    presetSystem.getManager().addFavoriteFolder(*metaInfo, path);
    addItems(droppedItems(presets->asUnknownList()), path);
}

tresult PresetFavoritesNode::queryInterface(const UID& iid, void** object) {
    // Offering IDataTarget is what lets the "move to folder" entries find insertData on this node.
    QUORIX_QUERY_INTERFACE(iid, object, IDataTarget)
    return SortedNode::queryInterface(iid, object);
}

// A drop on the favourites themselves goes to their top level, hence the empty path.
bool PresetFavoritesNode::insertData(IUnknown* data, IUnknown* /*drag*/, int32 /*index*/) {
    const std::vector<IUnknown*> items = droppedItems(data);
    addItems(items, String());
    return metaInfo && !items.empty();
}

// PresetFavoritesSortFolderNode

tresult PresetFavoritesSortFolderNode::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDataTarget)
    return CustomSortFolderNode::queryInterface(iid, object);
}

// Like a drop on the favourites node, but with this folder's path as the destination.
bool PresetFavoritesSortFolderNode::insertData(IUnknown* data, IUnknown* /*drag*/, int32 /*index*/) {
    PresetFavoritesNode* favorites = findFavorites();
    if (!favorites || !favorites->getMetaInfo())
        return false;
    const std::vector<IUnknown*> items = droppedItems(data);
    favorites->addItems(items, getFolderPath());
    return !items.empty();
}

PresetFavoritesNode* PresetFavoritesSortFolderNode::findFavorites() const {
    for (FolderNode* folder = getParent(); folder; folder = folder->getParent())
        if (auto* favorites = dynamic_cast<PresetFavoritesNode*>(folder))
            return favorites;
    return nullptr;
}

bool PresetFavoritesSortFolderNode::newFolder(bool checkOnly) {
    PresetFavoritesNode* favorites = findFavorites();
    // Passing this folder as the place makes the new one its child.
    return favorites && favorites->newFolder(this, checkOnly);
}

void PresetFavoritesSortFolderNode::renameFolder() {
    PresetFavoritesNode* favorites = findFavorites();
    IAttributeList* meta = favorites ? favorites->getMetaInfo() : nullptr;
    if (!meta)
        return;
    // Path and name are copied before the dialog opens and do not depend on the node afterwards.
    String oldPath = getFolderPath();
    String newName = title;
    // Tested once here, so that the renamer below can call the hook without a test of its own.
    if (!PresetNodeDialogs::runRenameDialog)
        return;
    // The favourites' storage checks the names; the renamer's dialog is the same as for presets.
    class FavoriteFolderRenamer : public Renamer {
    public:
        FavoriteFolderRenamer(const String& name, PresetManager& manager, IAttributeList* meta, const String& path)
            : Renamer(name), manager(manager), meta(share(meta)), path(path) {}
        int32 runDialog(const String& dialogTitle) override { return PresetNodeDialogs::runRenameDialog(*this, dialogTitle); }
        bool exists(const String& name) override {
            // Checks among the siblings: for the path "Live/Old" and the name "New" the storage is
            // asked about "Live/New".
            String wanted = SortFolderList::getParentPath(path);
            if (!wanted.isEmpty())
                wanted.appendASCII("/");
            wanted.append(name);
            return manager.hasFavoriteFolder(*meta, wanted);
        }
        bool performRename(const String& name) override { return manager.renameFavoriteFolder(*meta, path, name); }
        bool isValidName(const String& name, String& why) override {
            if (SortFolderNode::isValidSegment(name))
                return true;
            why = presetTreeText("Browser", "This name cannot be used for a folder.");
            return false;
        }

    private:
        PresetManager& manager;
        AutoPtr<IAttributeList> meta;
        String path;
    };
    // Takes its own reference on the meta info, which both checks and the rename hand to the
    // manager.
    auto renamer = adopt(new FavoriteFolderRenamer(newName, favorites->getPresetSystem().getManager(), meta, oldPath));
    renamer->run(presetTreeText("Browser", "Rename"));
}

bool PresetFavoritesSortFolderNode::removeFolders(NodeCommand& command, Container& folders) {
    PresetFavoritesNode* favorites = findFavorites();
    IAttributeList* meta = favorites ? favorites->getMetaInfo() : nullptr;
    if (!meta)
        return false;
    // Entries that are not favourites folders are skipped and stay pending.
    for (int32 i = 0; i < folders.count(); i++)
        if (auto* folder = dynamic_cast<PresetFavoritesSortFolderNode*>(folders.at(i))) {
            favorites->getPresetSystem().getManager().removeFavoriteFolder(*meta, folder->getFolderPath());
            command.pending.remove(folder);
        }
    return true;
}

// PresetContainerNode

PresetContainerNode::PresetContainerNode(IAttributeList* meta, const String& containerTitle, const PresetSystem& system)
    : SortedNode(containerTitle), metaInfo(share(meta)), presetSystem(system), sorter(adopt(new PresetNodeSorter)) {
    // The class id as the installed class gives it, so that presets stored under either form match.
    if (metaInfo) {
        // Works only if the stored id can be read as a UID and such a class is installed;
        // otherwise the meta info stays as it is. The text is cut to 127 characters before
        // scanning.
        const String idText = PresetMetaInfo::getText(*metaInfo, PresetMetaInfo::kClassID);
        UID classID;
        DescribedPlugInClass installed;
        if (!idText.isEmpty() && classID.scan(MutableCString(idText.subString(0, 127), Encoding::kASCII).text()) &&
            installed.find(classID)) {
            char text[UID::kTextBufferSize] = {};
            installed.getClassID().print(text);
            // Set on the shared list itself, so whoever passed the meta info in sees the attribute
            // as well.
            metaInfo->setAttribute(PresetMetaInfo::kClassAltClassID, Variant(String::fromASCII(text)));
        }
    }
    // Needs its counterpart in the destructor, or signals would reach a deleted container.
    addSignalObserver(kPresetTreeSignals, this);
}

PresetContainerNode::~PresetContainerNode() {
    removeSignalObserver(kPresetTreeSignals, this);
}

// Copies the settings but neither children nor the cached list. The copy registers for the signals
// in its own constructor and builds its content when asked.
Object* PresetContainerNode::clone() const {
    auto* copy = new PresetContainerNode(metaInfo.get(), title, presetSystem);
    copy->showFavorites = showFavorites;
    return copy;
}

// A drop on the container moves the items to the top level. Without meta info the result is false.
bool PresetContainerNode::insertData(IUnknown* data, IUnknown* /*drag*/, int32 /*index*/) {
    const std::vector<IUnknown*> items = droppedItems(data);
    moveItems(items, String());
    return metaInfo && !items.empty();
}

tresult PresetContainerNode::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IPresetContainer)
    QUORIX_QUERY_INTERFACE(iid, object, IDataTarget)
    return SortedNode::queryInterface(iid, object);
}

void PresetContainerNode::getClassKey(String& out) {
    // An empty key stands for a container without a class, and notify refuses to match it.
    out = metaInfo ? PresetMetaInfo::getClassKey(*metaInfo) : String();
}

// Fetches the list on first use and keeps it until refresh drops it. If the manager returned none,
// the next call asks again. The pointer refers to the member, so it must not be kept across a
// refresh.
const std::vector<AutoPtr<IPreset>>* PresetContainerNode::getPresets() {
    if (!presets && metaInfo)
        presets = getManager().getPresets(metaInfo.get());
    return presets ? &*presets : nullptr;
}

bool PresetContainerNode::hasSubNodes() const {
    if (!metaInfo)
        return false;
    // The cast allows the list to be fetched from this const method. The answer thus comes from
    // the manager's list and does not need the nodes to be built.
    auto* self = const_cast<PresetContainerNode*>(this);
    const auto* list = self->getPresets();
    return (list && !list->empty()) || !children.isEmpty();
}

bool PresetContainerNode::refresh() {
    // Has to come before the base refresh, or buildNodes would fill the tree from the old list.
    presets.reset();
    return SortedNode::refresh();
}

void PresetContainerNode::buildNodes() {
    const auto* list = getPresets();
    if (!metaInfo)
        return;
    PresetManager& manager = getManager();
    // The empty path asks for the favourites as a whole, the same question notify uses to decide
    // whether this node should exist.
    if (showFavorites && manager.hasFavoriteFolder(*metaInfo, String()))
        placeNode(new PresetFavoritesNode(metaInfo.get(), presetSystem));
    if (list)
        for (const AutoPtr<IPreset>& preset : *list)
            placeNode(new PresetNode(preset.get(), false, presetSystem));
    // Comes after the presets to add the stored folders that hold none of them.
    for (const String& path : manager.getSubFolders(*metaInfo))
        if (!path.isEmpty() && path.at(path.length() - 1) != u'/')
            findOrCreateFolders(path);
}

FolderNode* PresetContainerNode::createFolderNode(const String& folderTitle) {
    // The folder type that move targets, new folders and folder signals look for in this tree.
    return new PresetSortFolderNode(folderTitle);
}

// A folder the manager knows was made by the user and survives its last preset. Folders that exist
// only because a preset named them, say "Bass" after its one preset has moved away, may go.
bool PresetContainerNode::removesEmptyFolders(FolderNode* folder) {
    auto* presetFolder = dynamic_cast<PresetSortFolderNode*>(folder);
    if (!presetFolder || !metaInfo)
        return true;
    return !getManager().hasSubFolder(*metaInfo, presetFolder->getFolderPath());
}

bool PresetContainerNode::getSortPath(String& path, BrowserNode* node) {
    return sorter->getSortPath(path, node);
}

// Compares the category alone. Created and removed presets are filtered this way, whereas folder
// and favourites signals carry a class key.
bool PresetContainerNode::matchesMetaInfo(IAttributeList& other) {
    if (!metaInfo)
        return false;
    return PresetMetaInfo::getCategory(other).isIdentical(PresetMetaInfo::getCategory(*metaInfo));
}

// Matches by location, not by pointer, because the signalled preset may be another object for the
// same file. A preset without a URL is not found.
PresetNode* PresetContainerNode::findNodeOf(IPreset* preset) {
    Url wanted;
    if (!preset || !preset->getUrl(wanted))
        return nullptr;
    IObject* found = findSubNode([&wanted](IObject* object) {
        auto* node = dynamic_cast<PresetNode*>(nativeObjectCast(object));
        return node && node->getLocation() && node->getLocation()->isEqualUrl(wanted, true);
    });
    return dynamic_cast<PresetNode*>(nativeObjectCast(found));
}

// Keeps the nodes and the cached list in step. A location that already has a node leads to a
// refresh of that node and no second one.
void PresetContainerNode::onPresetCreated(IPreset* preset) {
    if (!preset)
        return;
    Browser* browser = getBrowser();
    if (PresetNode* existing = findNodeOf(preset)) {
        if (browser)
            browser->refreshNode(existing, false);
        return;
    }
    Url location;
    preset->getUrl(location);
    // If the list has not been fetched yet there is nothing to update: the first getPresets asks
    // the manager. Otherwise the location is checked first to avoid a duplicate entry.
    if (presets) {
        bool listed = false;
        for (const AutoPtr<IPreset>& known : *presets) {
            Url knownLocation;
            if (known->getUrl(knownLocation) && knownLocation.isEqualUrl(location, true))
                listed = true;
        }
        if (!listed)
            presets->push_back(share(preset));
    }
    auto* node = new PresetNode(preset, false, presetSystem);
    // One reference goes to insertNode and the other stays with inserted, so the node can still be
    // examined after a browser has rebuilt the container.
    node->retain();  // kept to find its place after the insertion
    AutoPtr<PresetNode> inserted = adopt(node);
    if (!insertNode(node, browser)) {
        if (browser)
            browser->updateNode(this);
        return;
    }
    // A re-created preset replaces the node of the same name and type at the top level. (A
    // browser that rebuilt the container instead made the node anew: nothing to replace.)
    if (inserted->getParent() == this && children.index(node) >= 0) {
        for (Object* object : children) {
            auto* other = dynamic_cast<FileNode*>(object);
            // Skips the new node itself, which carries the same name and would otherwise be
            // removed.
            if (!other || other == node || !other->getLocation() || !other->title.isIdentical(preset->getName()))
                continue;
            // "Lead.abc" and "Lead.xyz" are different presets that can stand side by side.
            if (!sameFileExtension(*other->getLocation(), location))
                continue;
            removeNode(other, browser);
            // removeNode changes the children this loop walks over, so the loop ends right after
            // it.
            break;
        }
    }
    if (browser)
        browser->updateNode(this);
}

void PresetContainerNode::onPresetRemoved(IPreset* preset) {
    // A null preset finds no node, so the return below also covers it and preset can be used from
    // there on.
    PresetNode* node = findNodeOf(preset);
    if (!node)
        return;
    Url location;
    preset->getUrl(location);
    if (presets)
        for (auto it = presets->begin(); it != presets->end(); ++it) {
            Url known;
            if ((*it)->getUrl(known) && known.isEqualUrl(location, true)) {
                // Erasing invalidates the iterator, hence the break.
                presets->erase(it);
                break;
            }
        }
    Browser* browser = getBrowser();
    // Removed before the search below, so that the place is free for the preset that takes over.
    removeNode(node, browser);
    // A preset of the same name, folder and type elsewhere was hidden by the removed one.
    IAttributeList* meta = preset->getMetaInfo();
    if (!meta)
        return;
    const String subFolder = PresetMetaInfo::getSubFolder(*meta);
    // The manager is asked directly here, not the cached list.
    if (auto others = getManager().getPresets(meta))
        for (AutoPtr<IPreset>& other : *others) {
            Url otherLocation;
            IAttributeList* otherMeta = other->getMetaInfo();
            // A substitute needs the same name, sub folder and extension but another location. The
            // last test skips presets that already have a node, including one inserted earlier in
            // this loop.
            if (!otherMeta || !other->getName().isIdentical(preset->getName()) ||
                !PresetMetaInfo::getSubFolder(*otherMeta).isIdentical(subFolder) || !other->getUrl(otherLocation) ||
                otherLocation.isEqualUrl(location, true) || !sameFileExtension(otherLocation, location) ||
                findNodeOf(other.get()))
                continue;
            insertNode(new PresetNode(other.get(), false, presetSystem), browser);
        }
}

// Without a browser all nodes below are searched. With one, the folder's tree path is worked out
// and opened when expand is set, so a preset in a folder not yet shown can be found as well. Null
// means an empty location, one outside the preset location, or no such node.
BrowserNode* PresetContainerNode::findPresetNode(const IUrl& location, bool expand) {
    Url wanted(location);
    if (wanted.getPath().isEmpty())
        return nullptr;
    Browser* browser = getBrowser();
    if (!browser) {
        IObject* found = findSubNode([&wanted](IObject* object) {
            auto* node = dynamic_cast<PresetNode*>(nativeObjectCast(object));
            return node && node->getLocation() && node->getLocation()->isEqualUrl(wanted, true);
        });
        return dynamic_cast<BrowserNode*>(nativeObjectCast(found));
    }
    // The folder of the preset's node: the container's path and the preset's sub folder.
    Url relative(location);
    if (!isInPresetLocation(relative, metaInfo.get(), &presetSystem.getRegistry()))
        return nullptr;
    // Drops the file name: "Bass/Deep/Sub.abc" becomes "Bass/Deep". For a preset at the top level
    // the folder is empty and the container's own path is used.
    relative.ascend();
    MutableCString path;
    browser->getNodePath(path, this);
    const String folder = makeSortPath(relative.getPath());
    if (!folder.isEmpty()) {
        path.append("/");
        path.append(MutableCString(folder, Encoding::kUTF8).text());
    }
    BrowserNode* folderNode = browser->findNodeByPath(path, expand, false);
    auto* holder = dynamic_cast<FolderNode*>(folderNode);
    if (!holder)
        return nullptr;
    // Only direct children are compared, since the path already led to the right folder. Path,
    // host and protocol must all agree.
    for (Object* object : holder->getChildren())
        if (auto* node = dynamic_cast<PresetNode*>(object))
            if (const Url* nodeLocation = node->getLocation())
                if (nodeLocation->getPath().isIdentical(wanted.getPath()) &&
                    nodeLocation->getHostName().isIdentical(wanted.getHostName()) &&
                    nodeLocation->getProtocol().isIdentical(wanted.getProtocol()))
                    return node;
    return nullptr;
}

bool PresetContainerNode::newFolder(BrowserNode* place, bool checkOnly) {
    if (!metaInfo)
        return false;
    if (checkOnly)
        return true;
    String path;
    if (askNewPresetFolderPath<PresetSortFolderNode>(path, place)) {
        // Stored first and focused second, because the node is reached by its path and that path
        // has to exist by then.
        getManager().addSubFolder(*metaInfo, path);
        focusPresetTreePath(this, path);
    }
    return true;
}

bool PresetContainerNode::appendMoveMenu(IContextMenu& menu, PresetNode* node) {
    if (!queryBorrowed<IContextSubMenus>(&menu) || !node)
        return false;
    AutoPtr<PresetContainerNode> self = share(this);
    AutoPtr<PresetNode> held = share(node);
    menu.addCommandItem(moveToNewFolderTitle(), CString("File"), CString("New Folder"),
                        makeMenuAction([self, held] { self->moveToNewFolder(held.get()); }).get());
    // Limits the submenu to the top level and preset folders, which keeps the favourites out of
    // the targets.
    PresetMoveTargets filter(this);
    filter.movedNode = node;
    filter.currentParent = node->getParent();
    return appendMoveToFolderMenu(filter, menu, this);
}

void PresetContainerNode::moveToNewFolder(BrowserNode* place) {
    // Read before the dialog and before the focus moves to the new folder, which would change the
    // selection.
    AutoPtr<UnknownList> presets = selectedPresetData(place);
    if (!metaInfo || !presets)
        return;
    String path;
    if (!askNewPresetFolderPath<PresetSortFolderNode>(path, place))
        return;
    getManager().addSubFolder(*metaInfo, path);
    focusPresetTreePath(this, path);
    // Last step, when the folder is stored and can receive the presets.
    moveItems(droppedItems(presets->asUnknownList()), path);
}

// Presets and preset folders are moved through the manager; the tree is not touched here. Other
// items, favourites folders among them, are ignored.
void PresetContainerNode::moveItems(const std::vector<IUnknown*>& items, const String& folderPath) {
    const String destination = makeSortPath(folderPath);
    for (IUnknown* item : items) {
        if (IPreset* preset = droppedPreset(item)) {
            getManager().movePreset(preset, destination);
        } else if (auto* folder = dynamic_cast<PresetSortFolderNode*>(browserNodeOf(item))) {
            String source;
            String target;
            // A folder move needs the meta info to name the class, and getMoveTargetPath has to
            // accept the destination.
            if (metaInfo && folder->getMoveTargetPath(source, target, destination))
                getManager().moveSubFolder(*metaInfo, source, target);
        }
    }
}

// Preset signals carry the preset itself, while folder and favourites signals carry the class key
// and a path. Signals not handled here go to the base class.
void PresetContainerNode::notify(ISubject* subject, const IMessage& message) {
    const CString& id = message.getID();
    if (id == CString("PresetCreated") || id == CString("PresetRemoved")) {
        // Arguments are tested for number and type before they are read; an unusable one gives
        // null and the signal is dropped.
        auto preset = message.getArgCount() > 0 && message.getArg(0).isObject()
                          ? queryBorrowed<IPreset>(message.getArg(0).objectValue())
                          : nullptr;
        IAttributeList* meta = preset ? preset->getMetaInfo() : nullptr;
        if (!meta || !matchesMetaInfo(*meta))
            return;
        if (id == CString("PresetCreated"))
            onPresetCreated(preset.get());
        else
            onPresetRemoved(preset.get());
        return;
    }
    if (id == CString("PresetsRefreshed")) {
        // The content is built anew, in the views too. (The browser's refreshAll would refresh
        // only its root, which leaves a container below the root as it was.)
        if (Browser* browser = getBrowser())
            browser->refreshNode(this, true);
        else
            refresh();
        return;
    }
    String classKey;
    getClassKey(classKey);
    // The key must not be empty, or a container without a class would match a signal that has an
    // empty key.
    const bool forThisClass = message.getArgCount() > 0 && message.getArg(0).isString() &&
                              message.getArg(0).asString().isIdentical(classKey) && !classKey.isEmpty();
    const String path = message.getArgCount() > 1 && message.getArg(1).isString() ? message.getArg(1).asString() : String();
    if (id == CString("PresetSubFolderAdded") || id == CString("PresetSubFolderRemoved")) {
        // A container that is not built yet reads the folders from the manager when it is, so
        // there is nothing to change now.
        if (!forThisClass || !isBuilt())
            return;
        Browser* browser = getBrowser();
        if (id == CString("PresetSubFolderAdded")) {
            // A folder already in the tree needs neither a node nor a refresh, which would rebuild
            // the view for nothing.
            if (!findFolder(path)) {
                findOrCreateFolders(path);
                if (browser)
                    browser->refreshNode(this, true);
            }
        } else if (auto* folder = dynamic_cast<PresetSortFolderNode*>(findFolder(path))) {
            removeNode(folder, browser);
        }
        return;
    }
    if (id == CString("PresetFavoritesChanged")) {
        if (!showFavorites || !forThisClass || !metaInfo || !isBuilt())
            return;
        const bool hasFavorites = getManager().hasFavoriteFolder(*metaInfo, String());
        PresetFavoritesNode* favorites = nullptr;
        for (Object* object : children)
            if (auto* found = dynamic_cast<PresetFavoritesNode*>(object))
                favorites = found;
        Browser* browser = getBrowser();
        // Storage and tree are compared: if both have favourites the node is refreshed, if only
        // one has them the node is inserted or removed, and if neither has them nothing happens.
        if (favorites && hasFavorites) {
            if (!browser) {
                favorites->refresh();
                return;
            }
            browser->refreshNode(favorites, true);
            // A path in the signal names the folder concerned, and the focus goes there once the
            // refresh has rebuilt the nodes.
            if (!path.isEmpty())
                focusPresetTreePath(favorites, path);
        } else if (hasFavorites && !favorites) {
            insertNode(new PresetFavoritesNode(metaInfo.get(), presetSystem), browser);
        } else if (favorites && !hasFavorites) {
            removeNode(favorites, browser);
        }
        return;
    }
    SortedNode::notify(subject, message);
}

}  // namespace Quorix
