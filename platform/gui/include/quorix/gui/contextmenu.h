// A context menu as the program fills it before it is shown: the object that the menu was
// opened on, and entries that each name a command and the object that carries it out. Whoever
// shows the menu runs a chosen entry by handing its command to its handler.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

struct IContextMenu;

// One entry of a context menu.
struct ContextMenuItem {
    String title;
    MutableCString category;
    MutableCString name;
    IUnknown* handler = nullptr;  // no reference; the menu holds one
    IContextMenu* subMenu = nullptr;  // the entry opens it (no reference), or null
};

struct IContextMenu : IUnknown {
    QUORIX_DECLARE_IID(0x5B2E6C41, 0x8D07, 0x4A9F, 0xB3, 0x52, 0x1E, 0x6A, 0xC4, 0x08, 0x97, 0x3D)

    // At most this many entries; further ones are refused.
    static constexpr int32 kMaxItems = 256;

    // The object the menu was opened on (no reference), or null.
    virtual IUnknown* getContextObject() = 0;
    // Appends an entry; the menu shares the handler. False when the menu is full.
    virtual bool addCommandItem(const String& title, const CString& category, const CString& name,
                                IUnknown* handler) = 0;
    virtual int32 countItems() = 0;
    // False and out unchanged outside 0 .. countItems() - 1.
    virtual bool getItem(ContextMenuItem& out, int32 index) = 0;
    // Appends a separator: an entry without title, command and handler. False when full.
    virtual bool addSeparator() = 0;
    // A word that the fillers of the menu set and read to tell where it was opened ("TreeRoot").
    virtual void setContextID(const CString& id) = 0;
    virtual CString getContextID() = 0;

protected:
    ~IContextMenu() = default;
};

// A menu that takes sub-menus (query it from the IContextMenu): an entry with a title that opens
// a further menu instead of running a command. Fillers that find no such interface leave their
// sub-menus out.
struct IContextSubMenus : IUnknown {
    QUORIX_DECLARE_IID(0x8ABE2CED, 0xEB44, 0x49CD, 0x9E, 0x31, 0x9B, 0x52, 0xF6, 0x4E, 0x06, 0xB1)

    // A new empty menu opened on the same object, to be filled and then added; one reference.
    virtual IContextMenu* createSubMenu() = 0;
    // Appends an entry titled title that opens subMenu (shared). False when the menu is full or
    // subMenu is null.
    virtual bool addSubMenu(const String& title, IContextMenu* subMenu) = 0;

protected:
    ~IContextSubMenus() = default;
};

}  // namespace Quorix

extern "C" {

// A new empty menu opened on the object (shared; may be null), one reference.
QUORIX_GUI_API Quorix::IContextMenu* CreateContextMenu(Quorix::IUnknown* contextObject);

}  // extern "C"
