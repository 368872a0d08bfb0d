// The command bar as views and other front-ends read it: a tree of items with named
// attributes ("id", "type", "title", "color", "commandCategory", "commandName", ...). The
// component that owns a bar publishes it as the named object "commandBar" (an
// ICommandBarModel) and its command handler as "commandHandler".
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

struct ICommandBarItem : IUnknown {
    QUORIX_DECLARE_IID(0x6E0F4C1B, 0x2A57, 0x4D93, 0x8B, 0x1E, 0x7C, 0x45, 0xA2, 0x90, 0x3D, 0x61)

    virtual int32 countItems() = 0;
    // The child at index, or null outside; no reference for the caller.
    virtual ICommandBarItem* getItemAt(int32 index) = 0;
    // False (out emptied) when the item has no such attribute.
    virtual bool getItemAttribute(Variant& out, const CString& name) = 0;

protected:
    ~ICommandBarItem() = default;
};

struct ICommandBarModel : IUnknown {
    QUORIX_DECLARE_IID(0x32187B78, 0x76F5, 0x416A, 0x9C, 0x56, 0xF7, 0x3D, 0x74, 0xC0, 0x82, 0x20)

    // The root item (type "Root"); no reference for the caller.
    virtual ICommandBarItem* getRootItem() = 0;

protected:
    ~ICommandBarModel() = default;
};

}  // namespace Quorix
