// Presets moved by drag and drop. Dropped on a preset component: a PresetDragHandler collects the
// dragged presets (preset objects, preset files, at most 20 files of a dropped folder), keeps
// those of the component's class (by class id, else by category and sub-category) and restores the
// first. Dragged from a component: the drag carries the component's mediator, which the object
// converter turns into a PresetFilePromise that writes a preset file where the drop asks.
#pragma once

#include "quorix/gui/dragdrop.h"
#include "quorix/object/url.h"
#include "quorix/presets/ui/presetcomponent.h"

#include <vector>

namespace Quorix {

class PresetClassFilter : public Object {
public:
    explicit PresetClassFilter(PresetComponent& component);
    PresetClassFilter(const UID& classId, const String& category, const String& subCategory)
        : classId(classId), category(category), subCategory(subCategory) {}

    bool matches(IUnknown* object) const;

    UID classId;
    String category;
    String subCategory;
};

class PresetDragHandler : public Object, public IDragHandler {
public:
    static constexpr int32 kMaxSpriteLines = 100;
    static constexpr int32 kMaxFolderFiles = 20;

    // A drop target's handler: the items go to the component (not counted) on a drop.
    explicit PresetDragHandler(PresetComponent* component, const PresetSystem& system = PresetSystem());

    // Collects the objects' presets that the filter lets through; the title, when not empty, is
    // the sprite's first line. True when at least one was collected.
    bool prepare(const std::vector<AutoPtr<IUnknown>>& data, PresetClassFilter* filter, const String& title);

    const std::vector<AutoPtr<IUnknown>>& getItems() const { return items; }
    // The sprite's lines: the title, then one per item up to kMaxSpriteLines, then "...".
    const std::vector<String>& getSpriteLines() const { return spriteLines; }

    tresult queryInterface(const UID& iid, void** object) override;
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    // IDragHandler
    bool dragEnter(DragEvent& event) override;
    bool dragOver(DragEvent& event) override;
    bool dragLeave(DragEvent&) override { return true; }
    bool drop(DragEvent& event) override;
    bool afterDrop() override { return true; }
    bool hasSprite() override { return !spriteLines.empty(); }
    bool isNullHandler() override { return items.empty(); }
    bool wantsAutoScroll() override { return false; }
    void moveSprite(const DragEvent&) override {}

    // The session's result while the drag is over the component.
    void setDropResult(int32 result) { dropResult = result; }

private:
    PresetComponent* component;
    PresetSystem system;
    PresetClassFilter* filter = nullptr;
    bool preparing = false;
    int32 lineCount = 0;
    int32 dropResult = 2;
    std::vector<AutoPtr<IUnknown>> items;
    std::vector<String> spriteLines;
    std::vector<AutoPtr<IImage>> spriteIcons;

    void prepareObject(IUnknown* object);
    AutoPtr<IPreset> prepareItem(IUnknown* object);
    void addSpriteLine(IImage* icon, const String& label);
};

// A preset file that the drag of a component promises the drop place.
struct IPresetFilePromise : IUnknown {
    QUORIX_DECLARE_IID(0x03834D15, 0x8525, 0x4FB8, 0x84, 0xAB, 0x1A, 0x4D, 0x28, 0x94, 0xF8, 0xC7)

    virtual bool getFileName(String& name) = 0;
    virtual bool getFileType(FileType& type) = 0;
    // Writes the preset into the folder under the promised name, made unique there: never over
    // an existing file, never outside the folder. The file written goes to written.
    virtual bool writeTo(const IUrl& folder, IUrl& written) = 0;

protected:
    ~IPresetFilePromise() = default;
};

class PresetFilePromise : public Object, public IPresetFilePromise {
public:
    PresetFilePromise(IPresetMediator* mediator, const PresetSystem& system = PresetSystem());

    tresult queryInterface(const UID& iid, void** object) override;
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    bool getFileName(String& name) override;
    bool getFileType(FileType& type) override;
    bool writeTo(const IUrl& folder, IUrl& written) override;

private:
    AutoPtr<IPresetMediator> mediator;
    PresetSystem system;
};

// A view that a component makes by class name (its "DragControl"): a library above this one
// registers the class; the component hands itself over and takes the view's first reference.
struct IPresetComponentView : IUnknown {
    QUORIX_DECLARE_IID(0x8EAC63CF, 0x3CE3, 0x4010, 0x93, 0x98, 0x12, 0xC4, 0xCA, 0xA0, 0x2D, 0x4C)

    virtual IView* makeView(PresetComponent& component, const Rect& bounds) = 0;

protected:
    ~IPresetComponentView() = default;
};

// The drop side of a component: the handler for the dragged objects over the component's view,
// with the sprite title "Load Preset" (result 2), or "Preset:" (result 0) when the drag started
// at this component; null when none of the objects is a preset of its class.
AutoPtr<PresetDragHandler> preparePresetDrop(PresetComponent& component, const std::vector<AutoPtr<IUnknown>>& data,
                                             IDragSession* session);

// A drag from the component's drag control: its mediator as the dragged object, and the promise
// that the object converter makes of it (null without a mediator or target).
AutoPtr<IPresetFilePromise> makePresetFilePromise(IUnknown* mediatorObject);

}  // namespace Quorix
