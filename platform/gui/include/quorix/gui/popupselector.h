// Popup menus: a popup selector shows a menu at a place given by a placement record. The
// headless library shows nothing; it keeps the last popup it was asked for (GetLastPopup), so
// that callers can be checked.
#pragma once

#include "quorix/gui/view.h"

namespace Quorix {

// A menu of titled items, as a popup shows it.
struct IPopupMenu : IUnknown {
    QUORIX_DECLARE_IID(0x7C51D0A8, 0x2E6B, 0x4A43, 0x86, 0x9F, 0xB1, 0x34, 0x0E, 0xC7, 0x5A, 0xD2)

    virtual int32 countItems() = 0;
    virtual void getItemTitle(String& out, int32 index) = 0;  // emptied outside the items

protected:
    ~IPopupMenu() = default;
};

// Where a popup opens: at (x, y) in the view's coordinates, kept inside bounds when bounds is
// not empty; the size limits are the popup's.
struct PopupPlacement {
    static constexpr int32 kUnlimited = 0xFFF000;

    int32 x = 0;
    int32 y = 0;
    Rect bounds{kUnlimited, kUnlimited, -kUnlimited, -kUnlimited};  // inverted: no bounds
    IView* view = nullptr;
    int64 reserved = 0;
    int32 maxWidth = kUnlimited;
    int32 maxHeight = kUnlimited;
    int32 flags = 0;
};

struct IPopupSelector : IUnknown {
    QUORIX_DECLARE_IID(0x5E35098C, 0x1335, 0x4C17, 0x8C, 0x1A, 0x5C, 0x8B, 0x50, 0x77, 0xAD, 0xA2)

    virtual void setTheme(IUnknown* theme) = 0;
    // 0: the popup goes away when a menu item is chosen.
    virtual void setBehavior(int32 behavior) = 0;
    virtual void setDecorated(bool state) = 0;
    virtual void setTimeout(int32 milliseconds) = 0;
    // Shows the menu in the presentation of that name; true when an item was chosen.
    virtual bool popup(IPopupMenu* menu, const PopupPlacement& placement, const CString& presentation) = 0;

protected:
    ~IPopupSelector() = default;
};

constexpr UID kPopupSelectorClass{0xFCDB7599, 0x685E, 0x4E20, 0x9C, 0x7B, 0x4C, 0xC2, 0x1A, 0x2B, 0xDE, 0x00};

// The last popup the headless selector was asked for.
struct PopupRecord {
    int32 count = 0;  // popups asked for since the last reset
    IPopupMenu* menu = nullptr;  // not counted: compare only
    PopupPlacement placement;
    MutableCString presentation;
    IUnknown* theme = nullptr;  // not counted: compare only
    int32 behavior = -1;
};

}  // namespace Quorix

extern "C" {

QUORIX_GUI_API const Quorix::PopupRecord* GetLastPopup();
QUORIX_GUI_API void ResetLastPopup();

}  // extern "C"
