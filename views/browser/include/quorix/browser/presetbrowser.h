// PresetBrowser: picks a preset for the target of one preset component. Its tree shows one
// container ("Presets") with the presets of the target's class, grouped by folder, favourites on
// top when the component wants them. Focusing a preset selects it and shows its name, class
// name and creator as parameters; activating it ("Presets" "Next" and "Previous", the popup's
// wheel and close) restores it into the target through the component, never the same preset
// twice in a row.
//
// Its three parameters have tags of their own (200 to 202), apart from the browser's: setting
// the preset's name never touches the browser's tabs, zoom or thumbnails.
#pragma once

#include "quorix/browser/browser.h"
#include "quorix/browser/presetnode.h"

namespace Quorix {

class PresetComponent;

// The container of the preset browser: the presets of one class id (else of one category);
// "(no presets)" stands in while there are none.
class PresetBrowserContainer : public PresetContainerNode {
public:
    PresetBrowserContainer(IAttributeList* metaInfo, const PresetSystem& system);

    bool matchesMetaInfo(IAttributeList& other) override;
    void buildNodes() override;
    void onPresetCreated(IPreset* preset) override;
    void onPresetRemoved(IPreset* preset) override;

    // The placeholder's title, translated.
    static String noPresetsTitle();
    bool showsPlaceholder() const;

private:
    UID classId;
    bool hasClassId = false;
    String category;

    BrowserNode* makePlaceholder() const;
};

class PresetBrowser : public Browser {
public:
    DECLARE_CLASS(PresetBrowser, Browser)

    enum PresetTags : int32 { kPresetName = 200, kClassName = 201, kCreator = 202 };

    // Without a component: no content until one is set.
    explicit PresetBrowser(PresetComponent* component = nullptr);
    // The component and the popup's flags; content of its own, nothing selected.
    PresetBrowser(const PresetBrowser& other);
    ~PresetBrowser() override;

    // Makes the content for the component's target (not counted; the component owns the browser).
    void setPresetComponent(PresetComponent* component);
    PresetComponent* getPresetComponent() const { return presetComponent; }
    IPreset* getSelected() const { return selected.get(); }
    PresetBrowserContainer* getContainer() const { return container; }

    // The shown preset's name, class name and creator (empty without preset or meta information).
    void setCurrentPreset(IPreset* preset);
    // Focuses the next (+1) or previous (-1) preset after the component's current one and
    // restores it; true always.
    bool selectNeighbourPreset(int32 direction, bool checkOnly);
    // Restores the selected preset into the target unless it was the last one restored.
    bool restoreSelected();

    // The popup that shows the browser. Answers: 1 closes the popup, -1 leaves it open, 0 and -2
    // are the popup's own (the key it handles / a key the browser handled).
    enum PopupFlags : uint32 { kCloseOnClick = 1, kFreshView = 2, kPopupDefault = 4 };
    uint32 getPopupFlags() const { return popupFlags; }
    void setCloseOnClick(bool state) { popupFlags = state ? popupFlags | kCloseOnClick : popupFlags & ~uint32(kCloseOnClick); }
    // Making the popup's view forgets the last restored preset.
    void onPopupOpened();
    // A click closes the popup when it should and a preset is selected (not with key bit 4).
    int32 onPopupMouse(uint32 keys);
    // A second click closes it while the view is fresh and a preset is selected.
    int32 onPopupSecondMouse();
    // Return (10, not with flag 0x80) restores the selection (-2); 3 and 4 close with a
    // selection; 9 is the popup's (0).
    int32 onPopupKey(int32 code, uint32 eventFlags);
    // The wheel selects the neighbour; closing with 1 restores the selection once.
    void onPopupWheel(float deltaY) { selectNeighbourPreset(deltaY < 0 ? 1 : -1, false); }
    void onPopupClosed(int32 result);
    void storePopupValue(uint32 value) { storedValue = value; }
    bool hasSelection() const { return selected != nullptr; }

    void onNodeFocused(BrowserNode* node, bool fromList) override;
    bool editNodeCell(BrowserNode* node, const CString& columnId, const EditInfo& info) override;
    void restoreCurrentState() override;

    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;

private:
    PresetComponent* presetComponent = nullptr;  // not counted
    uint32 popupFlags = kFreshView | kPopupDefault;
    uint32 storedValue = 0;
    AutoPtr<IPreset> selected;
    IPreset* lastRestored = nullptr;  // not counted; compared by identity
    PresetBrowserContainer* container = nullptr;  // a child of the root

    BrowserNode* findCurrentPresetNode();
    void focus(BrowserNode* node);
};

}  // namespace Quorix
