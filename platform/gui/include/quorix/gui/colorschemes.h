// Named colour schemes of the GUI library. A scheme is set by six levels, each a normalized
// value in [0, 1]: "hueLevel", "saturationLevel", "luminanceLevel", "contrastLevel",
// "colorInversion" and "mainSchemeDependent". Saturation, luminance and contrast are neutral
// at 0.5; hue, inversion and the dependency start at 0. The scheme object also answers
// ISubject: its observers hear "changed" at once after a level took a new value.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

struct IColorScheme : IUnknown {
    QUORIX_DECLARE_IID(0x5B0E2C71, 0x8D3A, 0x4F6E, 0x9A, 0x27, 0x31, 0xC4, 0x6E, 0x0B, 0xD8, 0x15)

    virtual CString getName() = 0;
    // 0 for a name that is no level.
    virtual float getLevel(const CString& level) = 0;
    // The value is bounded into [0, 1]; a name that is no level and a value that is not a
    // number change nothing. update: -1 for a live edit, 0 or 1 when a stored state comes
    // back; the stand-in treats them alike.
    virtual void setLevel(const CString& level, float value, int32 update) = 0;
    // The scheme's colour of that name; defaultColor when it has none.
    virtual Color getColor(const CString& name, const Color& defaultColor) = 0;
    // Observers hear "changed" when the colour differs from the one before.
    virtual void setColor(const CString& name, const Color& color) = 0;

protected:
    ~IColorScheme() = default;
};

// One named colour of a scheme, as a visual style refers to it instead of holding a fixed
// colour: what it gives follows the scheme.
struct IColorSchemeColor : IUnknown {
    QUORIX_DECLARE_IID(0x2B7D94C1, 0x5E3A, 0x4C08, 0x9F, 0x61, 0xA4, 0x0D, 0x37, 0xE2, 0x8B, 0x5C)

    virtual IColorScheme* getScheme() = 0;  // no reference
    virtual CString getName() = 0;
    // The scheme's colour of the name now; opaque black when it has none.
    virtual Color getColor() = 0;

protected:
    ~IColorSchemeColor() = default;
};

// The class of the colour-scheme service that the plug-in manager creates
// (IPlugInManager::createInstance with this class id and IColorSchemes::iid): the library
// registers it when it is loaded, and every creation answers the process-wide service.
constexpr UID kColorSchemesClass{0xE7E2611A, 0xDD45, 0x4FE1, 0xAF, 0x76, 0x6F, 0x78, 0x00, 0x28, 0x80, 0x1E};

struct IColorSchemes : IUnknown {
    QUORIX_DECLARE_IID(0x6CB3EFEF, 0x0C27, 0x492B, 0xA7, 0xC4, 0x3D, 0x8B, 0x54, 0x65, 0x8C, 0x36)

    // The scheme of that name, made with the neutral levels when missing and create is set;
    // else null. No reference for the caller.
    virtual IColorScheme* getScheme(const CString& name, bool create) = 0;

protected:
    ~IColorSchemes() = default;
};

// The level names, in the order the option pages keep them.
inline constexpr const char* kColorSchemeLevels[] = {"hueLevel",      "saturationLevel", "luminanceLevel",
                                                     "contrastLevel", "colorInversion",  "mainSchemeDependent"};

}  // namespace Quorix

extern "C" {

// The process-wide colour schemes, kept in memory.
QUORIX_GUI_API Quorix::IColorSchemes* GetColorSchemes();
// Forgets every scheme (for tests: no level outlives one). Schemes still held elsewhere live
// on, unknown to the service.
QUORIX_GUI_API void ResetColorSchemes();
// A reference to the colour of that name in the scheme (one reference; the scheme is retained),
// or null for a null scheme or an empty name.
QUORIX_GUI_API Quorix::IColorSchemeColor* CreateColorSchemeColor(Quorix::IColorScheme* scheme,
                                                                const Quorix::CString& name);

}  // extern "C"
