// Preset nodes: a preset's file node, its order, icon, cells, collection parts and commands;
// the preset sorter, the user's preset folders and the preset node factory.
#include "quorix/browser/presetnode.h"

#include "quorix/browser/browser.h"
#include "quorix/browser/browsermodels.h"
#include "quorix/browser/fileicons.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/gui/itemview.h"
#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/object/startup.h"
#include "quorix/presets/presetcollection.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/pluginfo/sortfolderlist.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"
#include "tessaly/views/list/itemmodel.h"

#include <climits>

namespace Quorix {

// Puts presets into the browser tree as file nodes and turns the commands chosen on them into
// preset manager calls. A node takes its title and location from its preset, and a preset that is
// also a collection yields further nodes for its parts. Nodes reach the favourites folder or the
// container by walking up their parents, so what a folder command does depends on where the node
// hangs. Presets and folders are renamed through small renamers that share one dialog hook
// supplied from outside. At startup a factory is registered that makes these nodes for files the
// manager has a handler for.
DEFINE_CLASS(PresetNode, FileNode)
DEFINE_CLASS(PresetNodeSorter, NodeSorter)
DEFINE_CLASS(PresetSortFolderNode, CustomSortFolderNode)

std::function<bool(String& name)> PresetNodeDialogs::askFolderName;
// Both dialog hooks start out empty. Callers test them first, because calling an empty
// std::function throws.
std::function<int32(Renamer& renamer, const String& title)> PresetNodeDialogs::runRenameDialog;

namespace {

// The same signal name is observed by the container in the preset tree, so the two strings have to
// stay equal.
const CString kPresetManagerSignals("Quorix.PresetManager");
// Menu entries and interpretCommand are matched by these category texts, so a change here has to
// reach both sides.
const CString kPresetsCategory("Presets");
const CString kPresetBrowserCommands("Browser");
const CString kPresetKind("preset");
const CString kFavoriteColumn("favorite");

String presetNodeText(const char* scope, const char* text) {
    LocalizedString translated(scope, text);
    return translated.getText();
}

// The title "default" marks the preset that sorts ahead of folders and other presets and is drawn
// in bold.
bool isDefaultTitle(const String& title) {
    return title.isIdentical(String::fromASCII("default"));
}

// The preset's location; false without one.
bool presetLocation(IPreset* preset, Url& out) {
    return preset && preset->getUrl(out) && !out.getPath().isEmpty();
}

// The renamer of a preset: taken names are those of the class's presets.
class PresetRenamer : public Renamer {
public:
    // Holds a reference on the preset for as long as the rename runs; the manager is kept by plain
    // reference and has to outlive the renamer.
    PresetRenamer(IPreset* preset, PresetManager& manager) : Renamer(preset->getName()), preset(share(preset)), manager(manager) {
        existsMessage = presetNodeText("Presets", "A preset with this name already exists.");
    }

protected:
    int32 runDialog(const String& title) override {
        // With no dialog installed the result is 0 instead of a call into an empty function.
        return PresetNodeDialogs::runRenameDialog ? PresetNodeDialogs::runRenameDialog(*this, title) : 0;
    }
    bool exists(const String& name) override { return manager.hasPreset(preset->getMetaInfo(), name, nullptr); }
    bool performRename(const String& name) override { return manager.renamePreset(preset.get(), name); }
    bool isValidName(const String& name, String& why) override {
        // A preset name becomes a file name in the preset's folder: one segment only.
        if (SortFolderNode::isValidSegment(name))
            return true;
        why = presetNodeText("Presets", "This name cannot be used for a preset.");
        return false;
    }

private:
    AutoPtr<IPreset> preset;
    PresetManager& manager;
};

// The renamer of a user folder: the storage decides which names are taken.
class PresetFolderRenamer : public Renamer {
public:
    PresetFolderRenamer(CustomSortFolderNode& folder, std::function<bool(const String&, const String&)> rename,
                        std::function<bool(const String&)> taken)
        : Renamer(folder.title), folder(share(&folder)), rename(std::move(rename)), taken(std::move(taken)) {}

protected:
    int32 runDialog(const String& title) override {
        return PresetNodeDialogs::runRenameDialog ? PresetNodeDialogs::runRenameDialog(*this, title) : 0;
    }
    bool exists(const String& name) override {
        // Names have to be unique among siblings, so the new name is joined to the parent's path.
        // For the folder "Bass/Deep" and the name "Sub" the path asked for is "Bass/Sub"; for a
        // top level folder it is just "Sub".
        String path = SortFolderList::getParentPath(folder->getFolderPath());
        if (!path.isEmpty())
            path.appendASCII("/");
        path.append(name);
        return taken(path);
    }
    bool performRename(const String& name) override { return rename(folder->getFolderPath(), name); }
    bool isValidName(const String& name, String& why) override {
        if (SortFolderNode::isValidSegment(name))
            return true;
        why = presetNodeText("Browser", "This name cannot be used for a folder.");
        return false;
    }

private:
    AutoPtr<CustomSortFolderNode> folder;
    std::function<bool(const String&, const String&)> rename;
    std::function<bool(const String&)> taken;
};

template <class T>
T* nearestAncestor(const BrowserNode* node) {
    // The search starts at the parent, so the node itself is not considered. The nearest match
    // wins, and a null or detached node gives null.
    for (FolderNode* folder = node ? node->getParent() : nullptr; folder; folder = folder->getParent())
        if (auto* found = dynamic_cast<T*>(folder))
            return found;
    return nullptr;
}

// Tolerates a missing browser or node, so that callers can pass on the result of a search that
// found nothing.
void focusNodeIn(Browser* browser, BrowserNode* node) {
    if (!browser || !node)
        return;
    if (browser->isListMode())
        browser->focusInList(node);
    else
        browser->setFocusNode(node, true);
}

}  // namespace

// Brings a sort path into one spelling: the segments Bass and Deep give "Bass/Deep", and no
// segments give an empty string. Tree lookups and moves both use this form, which keeps their
// paths comparable.
String makeSortPath(const String& rawPath) {
    String path;
    for (const String& segment : SortFolderNode::splitSortPath(rawPath)) {
        if (!path.isEmpty())
            path.appendASCII("/");
        path.append(segment);
    }
    return path;
}

// PresetNode

PresetNode::PresetNode() {
    // Renaming and deleting are answered by this class through the preset manager, not by the
    // general file flags.
    fileFlags &= ~(kCanRename | kCanDelete);
}

// subPreset marks a part of a collection, which getIcon treats differently from a preset with a
// file of its own.
PresetNode::PresetNode(IPreset* value, bool subPreset, const PresetSystem& system)
    : subPreset(subPreset), presetSystem(system) {
    fileFlags &= ~(kCanRename | kCanDelete);
    setPreset(value);
}

// The cached icon and a waiting rename are not carried over to the copy.
PresetNode::PresetNode(const PresetNode& other)
    : FileNode(other), preset(other.preset), subPreset(other.subPreset), presetSystem(other.presetSystem) {}

// Resets the icon cache first, since the icon depends on the location. A null preset leaves the
// former title and location in place, and a preset without a URL keeps the former location.
void PresetNode::setPreset(IPreset* value) {
    preset = share(value);
    cachedIcon = nullptr;
    iconLooked = false;
    if (!preset)
        return;
    Url url;
    if (preset->getUrl(url))
        setLocation(&url);
    title = preset->getName();
}

// Returns a borrowed pointer, usable while the node holds its preset, or null when the preset is
// not a collection.
IPresetCollection* PresetNode::getCollection() const {
    return preset ? queryBorrowed<IPresetCollection>(preset.get()).get() : nullptr;
}

PresetContainerNode* PresetNode::findContainer() const {
    return nearestAncestor<PresetContainerNode>(this);
}

PresetFavoritesNode* PresetNode::findFavorites() const {
    return nearestAncestor<PresetFavoritesNode>(this);
}

bool PresetNode::isWritable() const {
    return preset && !preset->isReadOnly();
}

// Yields the order favourites folder, "default" preset, folders, then the other presets by title
// without regard to case. For example "Arp" against a folder "Bass" gives 1, so the folder comes
// first although its title sorts later. PresetSortFolderNode::compare negates this result and so
// depends on the same order.
int32 PresetNode::compare(const Object& other) const {
    if (other.canCast(&PresetFavoritesNode::metaClass))
        return INT_MAX;
    if (isDefaultTitle(title))
        return -1;
    if (other.canCast(&BrowserNode::metaClass)) {
        const auto& node = static_cast<const BrowserNode&>(other);
        if ((other.canCast(&PresetNode::metaClass) && isDefaultTitle(node.title)) || other.canCast(&FolderNode::metaClass))
            return 1;
        return title.compare(node.title, StringFlags::kIgnoreCase);
    }
    if (this == &other)
        return 0;
    // Objects that are not browser nodes have no title to compare, so the address decides.
    return this > &other ? 1 : -1;
}

IImage* PresetNode::getIcon() const {
    // The flag is kept apart from the icon so that a lookup that found nothing is not repeated on
    // later calls. setPreset and refresh clear it.
    if (iconLooked)
        return cachedIcon.get();
    iconLooked = true;
    auto* self = const_cast<PresetNode*>(this);
    if (location) {
        if (!subPreset) {
            if (FileIcons* icons = FileIcons::instance())
                cachedIcon = share(icons->getIcon(*location, 0));
        } else {
            // A part shares its collection's theme rather than a file icon: the extension is
            // lowered to ASCII and appended, so "ABC" asks for "PresetIcon:abc". Characters from
            // 0x80 up are dropped, as the theme name is built from plain char text.
            String extension;
            location->getExtension(extension);
            MutableCString name("PresetIcon:");
            for (int32 i = 0; i < extension.length(); i++) {
                const uchar c = extension.at(i);
                if (c < 0x80) {
                    const char lower[2] = {char(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c), 0};
                    name.append(lower);
                }
            }
            cachedIcon = share(self->getThemeImage(name));
        }
    }
    // Reached without a location, without file icons, or when the lookup above gave nothing.
    if (!cachedIcon)
        cachedIcon = share(self->getThemeImage(CString("FileIcon:preset")));
    return cachedIcon.get();
}

// Handles two columns. In the one with the empty id it draws just the "default" title, in bold,
// and returns false for other titles. The favourite column returns true even when no star is
// drawn, since an empty cell is its correct content there.
bool PresetNode::drawDetail(const DrawInfo& info, const CString& columnId, const int32& alignment) {
    if (columnId.isEmpty()) {
        if (!isDefaultTitle(title))
            return false;
        Tessaly::ItemModel::drawItemText(info, title, enabled, Font::kBold, &alignment);
        return true;
    }
    if (columnId == kFavoriteColumn) {
        if (preset && presetSystem.getManager().isFavorite(preset.get()))
            if (IImage* star = getThemeImage(CString("FavoriteIcon")))
                Tessaly::ItemModel::drawIconFramed(info, star, true);
        return true;
    }
    return false;
}

const CString& PresetNode::getKind() const {
    return kPresetKind;
}

// Builds nodes for the parts when the preset is a collection and bit value 2 is set in which;
// otherwise it returns false and leaves the result alone.
bool PresetNode::getSubNodes(Container& result, int32 which) {
    IPresetCollection* collection = getCollection();
    if (!collection || (which & 2) == 0)
        return false;
    const int32 count = collection->countParts();
    for (int32 i = 0; i < count; i++) {
        // getPart hands over a reference, which adopt releases at the end of the round; the new
        // node takes its own.
        auto part = AutoPtr<IPreset>::adopt(collection->getPart(i));
        if (!part)
            continue;
        // The container takes over the new node's reference. When it refuses the node, the
        // reference has to be released here or the node would leak.
        auto* node = new PresetNode(part.get(), true, presetSystem);
        if (!result.add(node))
            node->release();
    }
    return true;
}

// A collection is reopened from its location so that its parts are read afresh; other presets use
// the plain file refresh. If there is no location or the file cannot be opened, the node is left
// without a preset, which is why other methods test for one.
bool PresetNode::refresh() {
    if (!getCollection())
        return FileNode::refresh();
    AutoPtr<IPreset> reopened;
    if (location)
        reopened = AutoPtr<IPreset>::adopt(presetSystem.getManager().openPreset(*location));
    preset = reopened;
    cachedIcon = nullptr;
    iconLooked = false;
    return true;
}

// Opening is left to whoever observes the signal: true means that it was sent, not that a preset
// was opened.
bool PresetNode::open(int32 /*mode*/) {
    if (!preset)
        return false;
    SignalSource source(kPresetManagerSignals);
    source.signal(Message("OpenPreset", Variant(static_cast<IUnknown*>(preset.get()))));
    return true;
}

// Lists titles one to a line up to kMaxListedPresets and adds a line with "..." when there are
// more, which keeps the question readable. With exactly the maximum number of nodes no dots are
// added.
String PresetNode::makeDeleteList(const std::vector<PresetNode*>& nodes) {
    String list;
    for (size_t i = 0; i < nodes.size() && i < size_t(kMaxListedPresets); i++) {
        if (i > 0)
            list.appendASCII("\n");
        list.append(nodes[i]->title);
    }
    if (nodes.size() > size_t(kMaxListedPresets))
        list.appendASCII("\n...");
    return list;
}

// Deals with all writable preset nodes of the command at once, so that the user is asked a single
// time. Read-only presets and other nodes stay pending.
bool PresetNode::deleteNodes(NodeCommand& command) {
    std::vector<PresetNode*> collected;
    for (Object* object : ObjectListRange(command.pending))
        if (auto* node = dynamic_cast<PresetNode*>(object))
            if (node->isWritable())
                collected.push_back(node);
    if (collected.empty())
        return false;
    // A check must not open the question, so it ends here.
    if (command.checkOnly)
        return true;
    const bool agreed = PresetManagementComponent::askDeletePreset(collected.size() == 1, makeDeleteList(collected));
    // Walks the copied list because pending shrinks in the loop. Nodes leave pending even when the
    // user declines or the manager fails, so they count as dealt with; just those really removed
    // go to removals.
    for (PresetNode* node : collected) {
        if (agreed && presetSystem.getManager().removePreset(node->preset.get()))
            command.removals.add(node);
        command.pending.remove(node);
    }
    return true;
}

// Runs in up to two passes. If the desktop accepts the command for later, the first pass only
// marks the node and returns; the second pass finds renameDeferred set and opens the dialog. If
// the command cannot be deferred, the dialog opens at once. True means handled, also when the user
// cancels.
bool PresetNode::renamePreset(bool checkOnly) {
    if (!isWritable())
        return false;
    if (checkOnly)
        return true;
    AutoPtr<PresetNode> keep = share(this);  // alive while the dialog runs
    // The dialog runs when the desktop hands the command back, outside the menu that chose it.
    if (renameDeferred) {
        // The flag is cleared before the dialog so that a later rename starts with a first pass
        // again. Releasing is harmless to this call because keep already holds a reference.
        renameDeferred = false;
        release();  // the reference kept while the command waited
    } else if (NodeCommand::deferCommand) {
        CommandMsg deferred(kPresetsCategory, CString("Rename"));
        if (NodeCommand::deferCommand(this, deferred)) {
            retain();
            renameDeferred = true;
            return true;
        }
    }
    // Read before the rename, because the new location is worked out from the old one.
    Url oldLocation;
    presetLocation(preset.get(), oldLocation);
    auto renamer = adopt(new PresetRenamer(preset.get(), presetSystem.getManager()));
    if (!renamer->run(presetNodeText("Presets", "Rename Preset")))
        return true;
    PresetContainerNode* container = findContainer();
    if (!container || oldLocation.getPath().isEmpty())
        return true;
    // The renamed file: the old location's folder, the new name, the old extension.
    Url renamed(oldLocation);
    String extension;
    oldLocation.getExtension(extension);
    renamed.ascend();
    // Renaming "Bass.abc" to "Lead" gives "Lead.abc". Without an extension no dot is added, as the
    // name would otherwise not match the file.
    String fileName = renamer->newName;
    if (!extension.isEmpty()) {
        fileName.appendASCII(".");
        fileName.append(extension);
    }
    renamed.descend(fileName, IUrl::kFile);
    // The node is looked up by its new location, since the rename may have led to a different node
    // in the tree. When none is found, focusNodeIn does nothing.
    focusNodeIn(container->getBrowser(), container->findPresetNode(renamed, false));
    return true;
}

// This node's state decides for all targets, so a mixed selection ends up uniform: if this preset
// is a favourite and two others are not, all three end as non-favourites.
bool PresetNode::toggleFavorite(const CommandMsg& message, Container* nodes) {
    PresetManager& manager = presetSystem.getManager();
    const bool state = preset && manager.isFavorite(preset.get());
    if (message.isCheckOnly())
        return true;
    // The array owns a reference on its nodes, so a node that leaves the tree during the loop
    // below stays valid. Each successful add is paired with a retain.
    ObjectArray targets;
    targets.setOwnsObjects(true);
    if (nodes && !nodes->isEmpty()) {
        for (int32 i = 0; i < nodes->count(); i++)
            if (Object* object = nodes->at(i); object && targets.add(object))
                object->retain();
    } else if (Browser* browser = getBrowser()) {
        if (IItemView* view = browser->getTreeView())
            browser->getTreeModel()->collectSelectedNodes(targets, view->getSelection());
        // A command on a node outside the selection applies to that node alone, not to the
        // selected ones.
        if (targets.index(this) < 0) {
            targets.removeAll();
            retain();
            targets.add(this);
        }
    } else {
        retain();
        targets.add(this);
    }
    for (Object* object : targets)
        if (auto* node = dynamic_cast<PresetNode*>(object))
            if (node->preset)
                manager.setFavorite(node->preset.get(), !state, String());
    return true;
}

bool PresetNode::interpretCommand(const CommandMsg& message, Container* nodes) {
    if ((message.category == kPresetsCategory && message.name == CString("Rename")) ||
        (message.category == kPresetBrowserCommands && message.name == CString("Rename File")))
        return renamePreset(message.isCheckOnly());
    if (message.category == kPresetBrowserCommands && message.name == CString("Set Favorite")) {
        PresetContainerNode* container = findContainer();
        if (container && container->showsFavorites())
            return toggleFavorite(message, nodes);
    }
    // The favourites are asked first. Their folder itself lies below a container, so asking the
    // container first would create a preset folder for a command given inside the favourites.
    if (message.category == kPresetBrowserCommands && message.name == CString("New Folder")) {
        if (PresetFavoritesNode* favorites = findFavorites())
            return favorites->newFolder(this, message.isCheckOnly());
        if (PresetContainerNode* container = findContainer())
            return container->newFolder(this, message.isCheckOnly());
    }
    return FileNode::interpretCommand(message, nodes);
}

tresult PresetNode::appendContextMenu(IContextMenu& menu, Container* selectedNodes) {
    PresetContainerNode* container = findContainer();
    if (container && container->showsFavorites())
        menu.addCommandItem(presetNodeText("Browser", "Favorite"), kPresetBrowserCommands, CString("Set Favorite"),
                            asBrowserNode());
    if (isWritable()) {
        menu.addCommandItem(presetNodeText("Presets", "Rename Preset"), kPresetsCategory, CString("Rename"),
                            asBrowserNode());
        menu.addCommandItem(presetNodeText("Presets", "Delete Preset"), CString("Edit"), CString("Delete"),
                            asBrowserNode());
    }
    menu.addSeparator();
    // Same precedence as for "New Folder": inside the favourites the entries move the favourite,
    // elsewhere they move the preset.
    if (PresetFavoritesNode* favorites = findFavorites())
        favorites->appendFolderMenu(menu, this);
    else if (container)
        container->appendMoveMenu(menu, this);
    return FileNode::appendContextMenu(menu, selectedNodes);
}

// The pointers are stored without taking references, so the data has to stay alive while the
// result is used. Data that is not a container gives an empty list.
std::vector<IUnknown*> droppedItems(IUnknown* data) {
    std::vector<IUnknown*> items;
    auto container = queryBorrowed<IContainer>(data);
    if (!container)
        return items;
    auto iterator = AutoPtr<IIterator>::adopt(container->createIterator());
    while (iterator)
        if (IUnknown* item = iterator->nextObject())
            items.push_back(item);
        else
            break;
    return items;
}

// PresetNodeSorter

bool PresetNodeSorter::getSortPath(String& path, BrowserNode* node) {
    auto* presetNode = dynamic_cast<PresetNode*>(node);
    if (!presetNode)
        return false;
    // Without a preset or meta info the path is left as it was, and the node still counts as
    // sortable.
    if (IPreset* preset = presetNode->getPreset())
        if (IAttributeList* meta = preset->getMetaInfo())
            path = makeSortPath(PresetMetaInfo::getSubFolder(*meta));
    return true;
}

// PresetSortFolderNode

PresetContainerNode* PresetSortFolderNode::findContainer() const {
    return nearestAncestor<PresetContainerNode>(this);
}

int32 PresetSortFolderNode::compare(const Object& other) const {
    if (other.canCast(&PresetFavoritesNode::metaClass))
        return INT_MAX;
    // Reuses the preset's own rule with the sign turned: "Arp" gives 1 against this folder, so the
    // folder gets -1 and comes first, while "default" gives -1 and stays ahead of it.
    if (other.canCast(&PresetNode::metaClass))
        return -other.compare(*this);
    if (other.canCast(&CustomSortFolderNode::metaClass))
        return title.compare(static_cast<const CustomSortFolderNode&>(other).title, StringFlags::kIgnoreCase);
    return -1;
}

bool PresetSortFolderNode::newFolder(bool checkOnly) {
    PresetContainerNode* container = findContainer();
    return container && container->newFolder(this, checkOnly);
}

void PresetSortFolderNode::renameFolder() {
    PresetContainerNode* container = findContainer();
    IAttributeList* meta = container ? container->getMetaInfo() : nullptr;
    if (!meta)
        return;
    // The callbacks capture this reference, so the meta info stays valid for them even if the
    // container goes away during the dialog.
    AutoPtr<IAttributeList> held = share(meta);
    PresetManager& manager = container->getManager();
    auto renamer = adopt(new PresetFolderRenamer(
        *this, [&manager, held](const String& path, const String& name) { return manager.renameSubFolder(*held, path, name); },
        [&manager, held](const String& path) { return manager.hasSubFolder(*held, path); }));
    renamer->run(presetNodeText("Browser", "Rename"));
}

bool PresetSortFolderNode::removeFolders(NodeCommand& command, Container& folders) {
    PresetContainerNode* container = findContainer();
    IAttributeList* meta = container ? container->getMetaInfo() : nullptr;
    if (!meta)
        return false;
    for (int32 i = 0; i < folders.count(); i++)
        if (auto* folder = dynamic_cast<CustomSortFolderNode*>(folders.at(i))) {
            // The path is derived from the node's place in the tree, so storage is told before the
            // node is put down for removal.
            container->getManager().removeSubFolder(*meta, folder->getFolderPath());
            command.removals.add(folder);
            command.pending.remove(folder);
        }
    return true;
}

tresult PresetSortFolderNode::appendContextMenu(IContextMenu& menu, Container* selectedNodes) {
    CustomSortFolderNode::appendContextMenu(menu, selectedNodes);
    menu.addSeparator();
    menu.addCommandItem(presetNodeText("Browser", "Show in Explorer"), kPresetBrowserCommands,
                        CString("Show in Explorer/Finder"), asBrowserNode());
    return 1;
}

tresult PresetSortFolderNode::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDataTarget)
    return CustomSortFolderNode::queryInterface(iid, object);
}

// The drop position is ignored, because the order follows from compare.
bool PresetSortFolderNode::insertData(IUnknown* data, IUnknown* /*drag*/, int32 /*index*/) {
    PresetContainerNode* container = findContainer();
    if (!container)
        return false;
    const std::vector<IUnknown*> items = droppedItems(data);
    container->moveItems(items, getFolderPath());
    return !items.empty();
}

// The folder has no location of its own, so one is taken from the first preset file found in it,
// depth first. For a file ".../Bass/Lead.abc" the result is ".../Bass". A nested folder may supply
// it; a folder without files gives false and leaves out unset.
bool PresetSortFolderNode::findLocation(Url& out) const {
    for (Object* object : children) {
        if (auto* file = dynamic_cast<FileNode*>(object)) {
            if (const Url* location = file->getLocation()) {
                out = *location;
                out.ascend();
                return true;
            }
        } else if (auto* folder = dynamic_cast<PresetSortFolderNode*>(object)) {
            if (folder->findLocation(out))
                return true;
        }
    }
    return false;
}

bool PresetSortFolderNode::interpretCommand(const CommandMsg& message, Container* nodes) {
    if (message.category == kPresetBrowserCommands && message.name == CString("Show in Explorer/Finder")) {
        Url folder;
        if (!findLocation(folder))
            return false;
        // A temporary node lends its file manager command to the folder and is released on return.
        auto node = adopt(new FileNode(&folder));
        return node->showInFileManager(message.isCheckOnly());
    }
    return CustomSortFolderNode::interpretCommand(message, nodes);
}

// The preset node factory

namespace {

class PresetNodeFactory : public FileNodeFactory {
public:
    // Decides by file type alone, without opening the file; createNode may still return null when
    // opening fails.
    bool canCreateNode(const IUrl& url) const override {
        return PresetManager::instance().hasHandlerFor(url.getFileType());
    }
    BrowserNode* createNode(const Url& url) override {
        auto preset = AutoPtr<IPreset>::adopt(PresetManager::instance().openPreset(url));
        return preset ? new PresetNode(preset.get()) : nullptr;
    }
};

}  // namespace

// The factory registered last; a later start of the framework replaces it.
static const FileNodeFactory* registeredPresetNodeFactory = nullptr;

void registerPresetNodeFactory() {
    FileNodeRegistry& registry = FileNodeRegistry::instance();
    // Removing the former factory first keeps a repeated start from leaving two of them in the
    // registry.
    registry.removeFactory(registeredPresetNodeFactory);
    auto factory = std::make_unique<PresetNodeFactory>();
    // The pointer is noted before the move, which empties the unique_ptr. The registry owns the
    // factory; this pointer serves to name it for removal.
    registeredPresetNodeFactory = factory.get();
    registry.addFactory(std::move(factory));
}

namespace {
bool startPresetNodes() {
    registerPresetNodeFactory();
    return true;
}
const Initializer presetNodeInit(startPresetNodes, "PresetNode", 100);
}  // namespace

}  // namespace Quorix
