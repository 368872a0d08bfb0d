// The menu bar builder of the GUI library, created through the plug-in manager: it builds the
// application's menu bar from a menu resource ("menubar.xml"), lets the application's menu
// extension add to it and translates the titles with the application's translation table.
//
// A menu bar document is read by the skin reader (skin.h): a text registered by name with
// RegisterMenuResource (tests, or a program's menu bar of its own) or, when none is registered
// under the name, the document of that name beside the skin of the theme loaded last. Its form:
//
//     <MenuBar>
//       <Menu name="File" title="File">
//         <MenuItem title="Options..." category="Application" name="Options"/>
//         <Separator/>
//         <MenuItem title="Quit" category="File" name="Quit"/>
//       </Menu>
//     </MenuBar>
//
// Menus hold items and separators only (no menus within menus); an item names its command's
// category and name. A document that is not well-formed or breaks these rules fails the build.
#pragma once

#include "quorix/error.h"
#include "quorix/gui/gui.h"

namespace Quorix {

// One entry of a menu of the menu bar.
struct MenuBarItem {
    String title;
    MutableCString category;  // the command the item stands for
    MutableCString name;
    bool separator = false;
};

// One menu of the menu bar.
struct IMenuBarMenu : IUnknown {
    QUORIX_DECLARE_IID(0x2C71F0A4, 0x5E93, 0x4B1D, 0x8A, 0x36, 0xD0, 0x4F, 0x1B, 0x97, 0x6E, 0x25)

    // At most this many items; further ones are dropped.
    static constexpr int32 kMaxItems = 1024;

    virtual CString getName() = 0;            // the resource's name of the menu ("File")
    virtual const String& getTitle() = 0;     // translated
    virtual int32 countItems() = 0;
    // False and out unchanged outside 0 .. countItems() - 1.
    virtual bool getItem(MenuBarItem& out, int32 index) = 0;
    virtual bool addItem(const MenuBarItem& item) = 0;  // false when the menu is full

protected:
    ~IMenuBarMenu() = default;
};

// The application's part in building the menu bar: told once per menu of the resource, in
// order, after the menu's own items were read and translated. What it adds is shown as given
// (it translates its own titles).
struct IMenuExtension : IUnknown {
    QUORIX_DECLARE_IID(0xA019385A, 0xE02C, 0x46E1, 0x9F, 0xE9, 0xE0, 0x83, 0x52, 0x86, 0x02, 0x44)

    virtual void extendMenu(IMenuBarMenu& menu, const CString& name) = 0;

protected:
    ~IMenuExtension() = default;
};

struct IMenuBarBuilder : IUnknown {
    QUORIX_DECLARE_IID(0x35B765D3, 0xB428, 0x49BF, 0xB6, 0xF3, 0xB2, 0x7B, 0x37, 0xC5, 0x96, 0xEC)

    // The translation scope of the resource's titles.
    static constexpr const char* kTranslationScope = "MainMenu";
    // At most this many menus; further ones are dropped.
    static constexpr int32 kMaxMenus = 64;

    // Builds the menu bar from the resource; menuExtension (may be null; asked for
    // IMenuExtension) is asked to extend the menus, table (may be null) translates the titles.
    // kResultOk when the resource was read, else a failure code and an empty menu bar, with
    // the reason in getError. A new build replaces the menus of the last one.
    virtual tresult build(const CString& resourceName, IUnknown* menuExtension, ITranslationTable* table) = 0;
    // The same from a stream that holds the resource's text.
    virtual tresult buildFromStream(IStream* stream, IUnknown* menuExtension, ITranslationTable* table) = 0;
    // Why the last build failed (code kNone after a build that succeeded).
    virtual const Error& getError() = 0;

    virtual int32 countMenus() = 0;
    // Null outside 0 .. countMenus() - 1; no reference for the caller.
    virtual IMenuBarMenu* getMenu(int32 index) = 0;

protected:
    ~IMenuBarBuilder() = default;
};

// {32AC7729-5EE3-4273-AF9D-AF501E7CE5B0}
constexpr UID kMenuBarBuilderClass{0x32AC7729, 0x5EE3, 0x4273, 0xAF, 0x9D, 0xAF, 0x50, 0x1E, 0x7C, 0xE5, 0xB0};

}  // namespace Quorix

extern "C" {

// Registers a copy of the menu resource's text under the name (replacing one of that name);
// null data or a size below 1 removes it. False for an empty name or when memory runs out.
QUORIX_GUI_API bool RegisterMenuResource(const char* name, const void* data, Quorix::int32 size);

}  // extern "C"
