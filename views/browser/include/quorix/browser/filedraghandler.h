// Dragging files and folders onto a folder of the file browser: they are copied or moved into
// the target folder as one file operation. The target is a local, writable folder that is none
// of the dragged items, not the folder one of them lies in, and not inside a dragged folder;
// between two folders of one volume a plain drag moves and the copy keys (0x10, 0x20) copy,
// across volumes a plain drag copies and the keys move; items that cannot be changed are only
// copied. A drop never writes outside the target folder nor over an existing file (each target
// gets a free name).
#pragma once

#include "quorix/browser/fileoperation.h"
#include "tessaly/views/control/draghandler.h"

#include <utility>
#include <vector>

namespace Quorix {

class FileDragHandler : public Tessaly::DragHandler {
public:
    enum Effect : int32 { kNone = 0, kCopy = 2, kMove = 4 };
    static constexpr uint32 kCopyKeys = 0x30;

    explicit FileDragHandler(IView* view = nullptr);

    // Takes file locations (one legal name each); anything else is refused.
    AutoPtr<IUnknown> prepareItem(IUnknown* element, IUnknown* context) override;
    // The sprite: an empty line for the action text, then one line per item up to 100 lines in
    // all, then "...".
    void finishItems() override;

    // The folder becomes the target when it may receive the items; false (no target) otherwise.
    bool setTargetFolder(const Url& folder);
    const Url& getTargetFolder() const { return targetFolder; }
    bool hasTarget() const { return !targetFolder.isEmpty(); }

    // The effect for the keys held, with the action text ("Copy to "dst"") for the sprite.
    int32 updateEffect(uint32 keyBits, String& text);
    // The help lines: key bits and what they do.
    std::vector<std::pair<uint32, String>> getHelpLines() const;
    // The help lines as shown in help mode (shown again when the target changes volume).
    bool getHelp(IHelpInfoBuilder& info) override;

    // Copies or moves the items into the target folder behind the progress dialog (the
    // program's unless one is given); the new locations of a completed run, in item order.
    bool runDrop(int32 effect, std::vector<Url>& created, IProgressNotify* dialog = nullptr);

    // The effect for the modifier keys the event carries.
    bool dragOver(DragEvent& event) override;
    bool drop(DragEvent& event) override;
    bool afterDrop() override;

    const std::vector<String>& getSpriteLines() const { return spriteLines; }
    bool getCanMove() const { return canMove; }

private:
    std::vector<Url> dragged;
    std::vector<Url> excluded;  // the dragged items and their folders
    std::vector<String> spriteLines;
    Url targetFolder;
    bool canMove = true;
    bool crossVolume = false;
    int32 droppedEffect = kNone;
};

}  // namespace Quorix
