// Services of the GUI library that the option pages create through the plug-in manager, each
// by its class id and interface id, and the interfaces the pages use of them. A creator
// answers null when no factory of the plug-in manager makes the class (the headless GUI
// library makes only the colour schemes).
#pragma once

#include "quorix/autoptr.h"
#include "quorix/gui/asyncoperation.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/fileselector.h"
#include "quorix/system/location.h"
#include "quorix/system/system.h"

namespace Tessaly {

using namespace Quorix;
// The folder and file dialogs are the GUI library's (quorix/gui/fileselector.h).
using Quorix::IFileSelector;
using Quorix::IFolderSelector;
using Quorix::kFileSelectorClass;
using Quorix::kFolderSelectorClass;

// High-DPI mode: how the process runs now, and the setting for the next start.
struct IDpiService : IUnknown {
    QUORIX_DECLARE_IID(0x1CFC3769, 0x2C73, 0x4E10, 0xA6, 0x50, 0x10, 0x1D, 0xF9, 0xB8, 0xEC, 0x79)

    virtual bool isDpiAware() = 0;
    virtual void setDpiAwarenessEnabled(bool state) = 0;
    virtual bool isDpiAwarenessEnabled() = 0;

protected:
    ~IDpiService() = default;
};

// Hardware-accelerated graphics: whether the machine has it, and the stored setting.
struct IGraphicsService : IUnknown {
    QUORIX_DECLARE_IID(0xF8B79037, 0x3FBB, 0x4B78, 0xB3, 0xDC, 0x23, 0xFB, 0xB3, 0x2A, 0x6D, 0xE5)

    virtual bool isHardwareAccelerationSupported() = 0;
    virtual bool isHardwareAccelerationEnabled() = 0;
    virtual void setHardwareAccelerationEnabled(bool state) = 0;

protected:
    ~IGraphicsService() = default;
};

// What a window reports of its scale, as "dpiChanged" receives it.
struct IDpiScaleInfo {
    virtual float getScaleFactor() = 0;

protected:
    ~IDpiScaleInfo() = default;
};

struct IDpiScaleSource : IUnknown {
    QUORIX_DECLARE_IID(0xF5B09F71, 0x6F3F, 0x4F03, 0xA5, 0x4A, 0xB2, 0x49, 0xB8, 0x29, 0x62, 0xD6)

    // Kept by the source; null when it has none.
    virtual IDpiScaleInfo* getScaleInfo() = 0;

protected:
    ~IDpiScaleSource() = default;
};

// {E1655BDB-007B-48DD-939B-707BA868E696}
constexpr UID kDpiServiceClass{0xE1655BDB, 0x007B, 0x48DD, 0x93, 0x9B, 0x70, 0x7B, 0xA8, 0x68, 0xE6, 0x96};
// {6266D1A9-AAF9-48F6-976B-42F8D0C41E94}
constexpr UID kGraphicsServiceClass{0x6266D1A9, 0xAAF9, 0x48F6, 0x97, 0x6B, 0x42, 0xF8, 0xD0, 0xC4, 0x1E, 0x94};

// A new object of the class through the plug-in manager, answering the interface (the null
// class id stands for the interface id); null when no factory makes it.
template <class Interface>
AutoPtr<Interface> createService(const UID& classID) {
    AutoPtr<Interface> service;
    const UID& created = classID == UID() ? Interface::iid : classID;
    void* object = nullptr;
    if (GetPlugInManager()->createInstance(created, Interface::iid, &object) == kResultOk && object)
        service = adopt(static_cast<Interface*>(object));
    return service;
}

AutoPtr<IColorSchemes> createColorSchemes();
AutoPtr<IFolderSelector> createFolderSelector();
AutoPtr<IFileSelector> createFileSelector();
AutoPtr<IDpiService> createDpiService();
AutoPtr<IGraphicsService> createGraphicsService();

}  // namespace Tessaly
