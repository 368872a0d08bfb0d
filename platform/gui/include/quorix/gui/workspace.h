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

// The perspective an open instance shows: one of its workspace's perspectives, chosen by
// name. Queried from an instance.
struct IWorkspacePerspective : IUnknown {
    QUORIX_DECLARE_IID(0x3E9C5A17, 0xB4D2, 0x4F08, 0x8A, 0x61, 0x0D, 0x27, 0xC9, 0x5E, 0x14, 0xB3)

    // The name of the perspective shown; empty before one was selected.
    virtual void getCurrentPerspective(MutableCString& name) = 0;
    // Shows the perspective of that name; false for an empty name or a closed instance.
    virtual bool selectPerspective(const CString& name) = 0;

protected:
    ~IWorkspacePerspective() = default;
};

// Finds an open instance by its workspace and its context. Queried from the workspace manager.
struct IWorkspaceFinder : IUnknown {
    QUORIX_DECLARE_IID(0x8B1F0E42, 0x6D3A, 0x4C95, 0xA7, 0x2E, 0x51, 0xC8, 0x0B, 0x96, 0xF3, 0x4D)

    // The first open instance of the workspace whose context is context (no reference); null
    // when there is none.
    virtual IWorkspaceInstance* findInstance(const CString& workspaceName, IUnknown* context) = 0;

protected:
    ~IWorkspaceFinder() = default;
};

}  // namespace Quorix

extern "C" {
QUORIX_GUI_API Quorix::IWorkspaceManager* GetWorkspaceManager();
}
