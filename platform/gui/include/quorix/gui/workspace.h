// Workspaces of the skin: a workspace names its frames (places where windows open), each with
// the window groups it holds and the window class it opens by default. An instance of a
// workspace is opened with a context object (the forms of the workspace reach it as their
// controller's context) and closed exactly once.
#pragma once

#include "quorix/gui/gui.h"

namespace Quorix {

struct IWorkspaceInstance : IUnknown {
    QUORIX_DECLARE_IID(0x5B0E91C4, 0x7D23, 0x4F6A, 0x9E, 0x18, 0xC2, 0x64, 0x3A, 0x0D, 0x85, 0x71)

    virtual CString getWorkspaceName() = 0;
    virtual IUnknown* getContext() = 0;  // no reference; null once closed
    // Makes this instance the active one of its workspace.
    virtual void activate() = 0;
    virtual bool isActive() = 0;
    virtual bool isOpen() = 0;

protected:
    ~IWorkspaceInstance() = default;
};

struct IWorkspaceManager : IUnknown {
    QUORIX_DECLARE_IID(0xA84D2F6B, 0x3C15, 0x4E97, 0xB0, 0x5A, 0x1E, 0x7F, 0x92, 0x46, 0xD3, 0x08)

    // An open instance of the skin's workspace of that name with the context (held with a
    // reference while open); one reference for the caller. Null when the loaded skin has no
    // such workspace.
    virtual IWorkspaceInstance* openInstance(const CString& workspaceName, IUnknown* context) = 0;
    // Closes the instance (its context is released); false when it is not open.
    virtual bool closeInstance(IWorkspaceInstance* instance) = 0;
    virtual int32 countOpenInstances() = 0;
    // The active instance of the workspace (no reference); null when none is open and active.
    virtual IWorkspaceInstance* getActiveInstance(const CString& workspaceName) = 0;

    // The workspaces of the loaded skin: its loader declares each by name (an empty name is
    // refused), and removes them all when the skin goes. Open instances stay open until they
    // are closed.
    virtual bool declareWorkspace(const CString& workspaceName) = 0;
    virtual bool isWorkspaceDeclared(const CString& workspaceName) = 0;
    virtual void removeDeclaredWorkspaces() = 0;

protected:
    ~IWorkspaceManager() = default;
};

}  // namespace Quorix

extern "C" {
QUORIX_GUI_API Quorix::IWorkspaceManager* GetWorkspaceManager();
}
