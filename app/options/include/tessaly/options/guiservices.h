// Services of the GUI library that the option pages create through the plug-in manager, each
// by its class id and interface id, and the interfaces the pages use of them. A creator
// answers null when no factory of the plug-in manager makes the class (the headless GUI
// library makes only the colour schemes).
#pragma once

#include "quorix/autoptr.h"
#include "quorix/gui/asyncoperation.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/system/location.h"
#include "quorix/system/system.h"

namespace Tessaly {

using namespace Quorix;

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

// The folder dialog.
struct IFolderSelector : IUnknown {
    QUORIX_DECLARE_IID(0x487EC5B4, 0x196B, 0x48F5, 0x86, 0x00, 0xE6, 0x41, 0xEB, 0xA2, 0xB9, 0x21)

    // The dialog starts in that folder.
    virtual void setFolder(const IUrl& folder) = 0;
    // The chosen folder (kept by the dialog).
    virtual IUrl* getFolder() = 0;
    // Modal: true when a folder was chosen.
    virtual bool run(const String& title, IUnknown* parent, int32 flags) = 0;
    // Without blocking: an operation (one reference) that completes with a non-zero result
    // when a folder was chosen; null when the dialog cannot run so.
    virtual IAsyncOperation* runAsync(const String& title, IUnknown* parent) = 0;

protected:
    ~IFolderSelector() = default;
};

// The file dialog.
struct IFileSelector : IUnknown {
    QUORIX_DECLARE_IID(0xABCBBF1B, 0x0A5B, 0x4194, 0x94, 0x98, 0x06, 0x49, 0x5E, 0xFD, 0x7E, 0x99)

    enum Modes : int32 { kOpenFile = 0, kSaveFile = 2 };

    // The dialog offers files of the types added, in order.
    virtual void addFilter(const FileType& type) = 0;
    // The name the save dialog proposes.
    virtual void setFileName(const String& name) = 0;
    // Modal: true when the user chose a file (mode kOpenFile or kSaveFile).
    virtual bool run(int32 mode, const String& title, IUnknown* parent, int32 flags) = 0;
    // The chosen file (index 0), kept by the dialog; null before a choice.
    virtual IUrl* getPath(int32 index) = 0;

protected:
    ~IFileSelector() = default;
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

// {898FBF4D-015D-4754-930A-F17AA70082FC}
constexpr UID kFolderSelectorClass{0x898FBF4D, 0x015D, 0x4754, 0x93, 0x0A, 0xF1, 0x7A, 0xA7, 0x00, 0x82, 0xFC};
// {ACFD316A-371D-4BA2-9B7E-45CEC87A2CBF}
constexpr UID kFileSelectorClass{0xACFD316A, 0x371D, 0x4BA2, 0x9B, 0x7E, 0x45, 0xCE, 0xC8, 0x7A, 0x2C, 0xBF};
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
