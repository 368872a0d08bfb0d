// Services of the GUI library quorixgui (headless stand-in). The getters hand out
// process-wide services that the library keeps (no reference for the caller).
#pragma once

#include "quorix/system/system.h"
#include "quorix/translation.h"

// Marks the exported entry points of quorixgui (built with hidden visibility).
#define QUORIX_GUI_API __attribute__((visibility("default")))

namespace Quorix {

// A loaded theme.
struct ITheme : IUnknown {
    QUORIX_DECLARE_IID(0x764F6C16, 0x0A8B, 0x4799, 0x9F, 0x80, 0xE5, 0xAF, 0xDC, 0xE7, 0xBC, 0x26)
    // The text form of the location it was loaded from.
    virtual void getLocation(String& url) = 0;
    virtual const char* getApplicationId() = 0;

protected:
    ~ITheme() = default;
};

struct IThemeManager : IUnknown {
    QUORIX_DECLARE_IID(0x17736E34, 0x9A11, 0x4940, 0x93, 0x54, 0x4E, 0x82, 0x23, 0x1D, 0x00, 0x49)

    // The file type of theme packages ("theme").
    virtual const FileType& getThemeFileType() = 0;
    // Loads the theme at location for the application. kResultOk with theme holding one
    // reference for the caller, else kResultFailed and a null theme. The built-in resource
    // "default.theme" of any module always loads; a native file or folder loads when it
    // exists; nothing else loads here. table and module are passed on to the theme's texts
    // and resources (may be null).
    virtual tresult loadTheme(ITheme*& theme, const IUrl& location, const char* applicationId,
                              ITranslationTable* table, ModuleRef module) = 0;

protected:
    ~IThemeManager() = default;
};

}  // namespace Quorix

extern "C" {

QUORIX_GUI_API Quorix::IThemeManager* GetThemeManager();

}  // extern "C"
