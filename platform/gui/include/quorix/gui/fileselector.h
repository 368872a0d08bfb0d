// The GUI library's folder and file dialogs, made by class id through the plug-in manager: a
// windowing front-end registers the factory that makes them while it can show them.
#pragma once

#include "quorix/gui/asyncoperation.h"
#include "quorix/system/location.h"
#include "quorix/system/system.h"

namespace Quorix {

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
    // The dialog starts in that folder.
    virtual void setFolder(const IUrl& folder) = 0;
    // Modal: true when the user chose a file (mode kOpenFile or kSaveFile).
    virtual bool run(int32 mode, const String& title, IUnknown* parent, int32 flags) = 0;
    // The chosen file (index 0), kept by the dialog; null before a choice.
    virtual IUrl* getPath(int32 index) = 0;

protected:
    ~IFileSelector() = default;
};

// {898FBF4D-015D-4754-930A-F17AA70082FC}
constexpr UID kFolderSelectorClass{0x898FBF4D, 0x015D, 0x4754, 0x93, 0x0A, 0xF1, 0x7A, 0xA7, 0x00, 0x82, 0xFC};
// {ACFD316A-371D-4BA2-9B7E-45CEC87A2CBF}
constexpr UID kFileSelectorClass{0xACFD316A, 0x371D, 0x4BA2, 0x9B, 0x7E, 0x45, 0xCE, 0xC8, 0x7A, 0x2C, 0xBF};

}  // namespace Quorix
