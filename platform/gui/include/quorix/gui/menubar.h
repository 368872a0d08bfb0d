// The menu bar builder of the GUI library, created through the plug-in manager: it builds the
// application's menu bar from a menu resource ("menubar.xml") of the skin, lets the
// application's menu extension add to it and translates the titles with the application's
// translation table.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

struct IMenuBarBuilder : IUnknown {
    QUORIX_DECLARE_IID(0x35B765D3, 0xB428, 0x49BF, 0xB6, 0xF3, 0xB2, 0x7B, 0x37, 0xC5, 0x96, 0xEC)

    // Builds the menu bar from the resource; menuExtension (may be null) is asked to extend
    // the menus, table (may be null) translates the titles. kResultOk when the resource was
    // read, else a failure code and an empty menu bar.
    virtual tresult build(const CString& resourceName, IUnknown* menuExtension, ITranslationTable* table) = 0;

protected:
    ~IMenuBarBuilder() = default;
};

// {32AC7729-5EE3-4273-AF9D-AF501E7CE5B0}
constexpr UID kMenuBarBuilderClass{0x32AC7729, 0x5EE3, 0x4273, 0xAF, 0x9D, 0xAF, 0x50, 0x1E, 0x7C, 0xE5, 0xB0};

}  // namespace Quorix
