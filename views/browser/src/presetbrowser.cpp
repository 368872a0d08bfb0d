// The preset browser and its container.
#include "quorix/browser/presetbrowser.h"

#include "quorix/browser/browsermodels.h"
#include "quorix/object/localized.h"
#include "quorix/params/parameters.h"
#include "quorix/presets/presetmetainfo.h"
#include "quorix/presets/store/presetmanager.h"

namespace Quorix {

// Browses the presets of one preset component and restores the chosen one. setPresetComponent
// builds a container node and makes it the visible root; the container shows a placeholder while
// it has no presets. Focusing a node sets the selected preset, and restoreSelected passes that to
// the component, once per choice. Clicks, the closing of a popup and the commands for the next and
// previous preset all end in restoreSelected.
DEFINE_CLASS_PERSISTENT(PresetBrowser, Browser, "PresetBrowser")

namespace {

const CString kPresetBrowserCategory("Presets");

String presetBrowserText(const char* scope, const char* text) {
    LocalizedString translated(scope, text);
    return translated.getText();
}

}  // namespace

// PresetBrowserContainer

PresetBrowserContainer::PresetBrowserContainer(IAttributeList* meta, const PresetSystem& system)
    : PresetContainerNode(meta, String::fromASCII("Presets"), system) {
    if (meta) {
        // The category is read only when there is no class id; matchesMetaInfo relies on this.
        hasClassId = PresetMetaInfo::getClassID(*meta, classId);
        if (!hasClassId)
            category = PresetMetaInfo::getCategory(*meta);
    }
}

String PresetBrowserContainer::noPresetsTitle() {
    return presetBrowserText("PresetBrowser", "(no presets)");
}

BrowserNode* PresetBrowserContainer::makePlaceholder() const {
    return new BrowserNode(noPresetsTitle());
}

// Compares the exact class as well as the title, so a preset node that happens to bear the same
// title is not taken for the placeholder.
bool PresetBrowserContainer::showsPlaceholder() const {
    for (Object* object : children)
        if (auto* node = dynamic_cast<BrowserNode*>(object))
            if (node->getClass() == &BrowserNode::metaClass && node->title.isIdentical(noPresetsTitle()))
                return true;
    return false;
}

// A class id in the other info decides alone. Without one the categories are compared, and a
// container that has a class id left its own category unset.
bool PresetBrowserContainer::matchesMetaInfo(IAttributeList& other) {
    UID otherId;
    if (PresetMetaInfo::getClassID(other, otherId))
        return hasClassId && otherId == classId;
    return PresetMetaInfo::getCategory(other).isIdentical(category);
}

void PresetBrowserContainer::buildNodes() {
    PresetContainerNode::buildNodes();
    if (children.isEmpty())
        placeNode(makePlaceholder());
}

// The placeholder and the first preset make two children, so with any other count there is nothing
// to remove.
void PresetBrowserContainer::onPresetCreated(IPreset* preset) {
    PresetContainerNode::onPresetCreated(preset);
    if (children.count() != 2)
        return;
    for (Object* object : children)
        if (auto* node = dynamic_cast<BrowserNode*>(object))
            if (node->getClass() == &BrowserNode::metaClass && node->title.isIdentical(noPresetsTitle())) {
                removeNode(node, getBrowser());
                // Leaves at once, because removing a node changes the list being walked.
                return;
            }
}

void PresetBrowserContainer::onPresetRemoved(IPreset* preset) {
    PresetContainerNode::onPresetRemoved(preset);
    // A container not yet built gets its placeholder from buildNodes instead.
    if (isBuilt() && children.isEmpty())
        insertNode(makePlaceholder(), getBrowser());
}

// PresetBrowser

PresetBrowser::PresetBrowser(PresetComponent* component) : Browser(String::fromASCII("PresetBrowser")) {
    treeStyle = StyleFlags{0, 0x14040C};
    options = (options | kShowLeavesInTree) & ~uint32(kTreeAndList);
    parameters.addString("presetName", kPresetName);
    parameters.addString("className", kClassName);
    parameters.addString("creator", kCreator);
    setPresetComponent(component);
}

// Builds a container of its own for the same component. The selection and the last restored preset
// are not taken over.
PresetBrowser::PresetBrowser(const PresetBrowser& other)
    : Browser(other), popupFlags(other.popupFlags), storedValue(other.storedValue) {
    setPresetComponent(other.presetComponent);
}

PresetBrowser::~PresetBrowser() = default;

// The container is made once, from the first component that supplies meta info. A call that finds
// none leaves the way open for a later one.
void PresetBrowser::setPresetComponent(PresetComponent* component) {
    presetComponent = component;
    if (!component || container)
        return;
    auto meta = AutoPtr<IAttributeList>::adopt(component->newMetaInfo());
    if (!meta || meta->isEmpty())
        return;
    auto* made = new PresetBrowserContainer(meta.get(), component->getPresetSystem());
    const bool favorites = component->isFavoritesEnabled();
    made->setShowFavorites(favorites);
    container = made;
    auto* root = static_cast<FolderNode*>(getRootNode());
    // The container stays a child of the original root, which is why it is later found under
    // "root/Presets" although it is shown as the root.
    root->addChild(made);
    setRoot(made, false, false);
    if (!favorites)
        return;
    // The title and the favourite star beside it; no sort header.
    for (Tessaly::ListViewModelBase* model : {static_cast<Tessaly::ListViewModelBase*>(treeModel.get()),
                                              static_cast<Tessaly::ListViewModelBase*>(listModel.get())}) {
        if (!model)
            continue;
        model->addColumn(200, String(), CString());
        model->addColumn(20, String(), CString("favorite"));
        if (IColumnHeaderList* columns = model->getColumns(false))
            columns->setColumnData(1, Variant(int32(0)));
        model->updateColumns();
    }
    options |= kNoSortHeader;
}

// A null preset empties all three parameters.
void PresetBrowser::setCurrentPreset(IPreset* preset) {
    IAttributeList* meta = preset ? preset->getMetaInfo() : nullptr;
    const struct {
        int32 tag;
        String value;
    } values[] = {
        {kPresetName, preset ? preset->getName() : String()},
        {kClassName, meta ? PresetMetaInfo::getClassName(*meta) : String()},
        {kCreator, meta ? PresetMetaInfo::getText(*meta, PresetMetaInfo::kDocumentCreator) : String()},
    };
    for (const auto& entry : values)
        if (IParameter* parameter = param(entry.tag))
            parameter->setValue(Variant(entry.value), false);
}

// Skips the preset restored last, so a click followed by the closing of the popup loads it once.
// It is noted only after success, so a failed restore can be tried again.
bool PresetBrowser::restoreSelected() {
    if (!selected || !presetComponent || selected.get() == lastRestored)
        return false;
    if (!presetComponent->restorePreset(selected.get()))
        return false;
    lastRestored = selected.get();
    return true;
}

// Forgetting the last restored preset lets the same one be chosen again in a newly opened popup.
void PresetBrowser::onPopupOpened() {
    lastRestored = nullptr;
    popupFlags |= kFreshView;
}

// A result of 1 makes onPopupClosed restore the selection. It needs the close flag, a selection
// and bit 4 clear in keys: keys 1 can give 1, keys 5 gives -1.
int32 PresetBrowser::onPopupMouse(uint32 keys) {
    popupFlags &= ~uint32(kFreshView);
    return (popupFlags & kCloseOnClick) && selected && (keys & 4) == 0 ? 1 : -1;
}

// Accepts the selection only if onPopupMouse has not run since the popup opened, as that clears
// the fresh flag.
int32 PresetBrowser::onPopupSecondMouse() {
    return (popupFlags & kFreshView) && selected ? 1 : -1;
}

int32 PresetBrowser::onPopupKey(int32 code, uint32 eventFlags) {
    switch (code) {
    case 10:
        if (eventFlags & 0x80)
            return -1;
        // Restores here, since -2 does not make onPopupClosed do so; the codes below that return 1
        // leave it to that method.
        restoreSelected();
        return -2;
    case 3:
    case 4:
        return selected ? 1 : -1;
    case 9:
        return 0;
    default:
        return -1;
    }
}

void PresetBrowser::onPopupClosed(int32 result) {
    if (result == 1)
        restoreSelected();
}

// Folders and nodes that are not presets clear the selection, so a later restore does nothing.
void PresetBrowser::onNodeFocused(BrowserNode* node, bool fromList) {
    auto* presetNode = dynamic_cast<PresetNode*>(node);
    selected = presetNode && !presetNode->isFolder() ? share(presetNode->getPreset()) : nullptr;
    setCurrentPreset(selected.get());
    Browser::onNodeFocused(node, fromList);
}

bool PresetBrowser::editNodeCell(BrowserNode* node, const CString& columnId, const EditInfo& info) {
    // A click restores; a click with the modifier of bit 4 only edits.
    const MouseEvent* mouse = info.getMouseEvent();
    // An edit that did not start with the mouse restores too.
    if (!(mouse && (mouse->keys & 4) != 0))
        restoreSelected();
    return node && node->editCell(columnId, info);
}

// Goes by the component's current URL, not by the focus, and gives null if that URL has no path.
BrowserNode* PresetBrowser::findCurrentPresetNode() {
    if (!container || !presetComponent)
        return nullptr;
    if (!findNodeByPath(CString("root/Presets"), true, false))
        return nullptr;
    const Url& current = presetComponent->getCurrentUrl();
    return current.getPath().isEmpty() ? nullptr : container->findPresetNode(current, true);
}

void PresetBrowser::focus(BrowserNode* node) {
    if (!node)
        return;
    if (isListMode())
        focusInList(node);
    else
        setFocusNode(node, true);
}

// Runs after the base class so that the component's current preset has the last word on the focus;
// if there is none, the focus stays as restored.
void PresetBrowser::restoreCurrentState() {
    Browser::restoreCurrentState();
    focus(findCurrentPresetNode());
}

// Returns true in every case, so the command counts as handled even with no container or no
// further preset.
bool PresetBrowser::selectNeighbourPreset(int32 direction, bool checkOnly) {
    if (checkOnly || !container)
        return true;
    BrowserNode* presets = findNodeByPath(CString("root/Presets"), true, false);
    if (!presets)
        return true;
    BrowserNode* start = findCurrentPresetNode();
    if (!start) {
        start = presets;
        expandNode(presets);  // its first preset is the next one
    }
    BrowserNode* next = findNeighbourNode(start, direction, [](BrowserNode* node) { return node && !node->isFolder(); });
    if (!next || next == start)
        return true;
    // The focus has to move first, because onNodeFocused sets the preset that restoreSelected then
    // loads.
    focus(next);
    restoreSelected();
    return true;
}

bool PresetBrowser::checkCommandCategory(const CommandMsg& message) {
    if (message.category == kPresetBrowserCategory || message.category == CString("Browser"))
        return true;
    return Browser::checkCommandCategory(message);
}

// Other names in the preset category fall through to the base class.
bool PresetBrowser::interpretCommand(const CommandMsg& message) {
    if (message.category == kPresetBrowserCategory) {
        if (message.name == CString("Next"))
            return selectNeighbourPreset(1, message.isCheckOnly());
        if (message.name == CString("Previous"))
            return selectNeighbourPreset(-1, message.isCheckOnly());
    }
    return Browser::interpretCommand(message);
}

}  // namespace Quorix
