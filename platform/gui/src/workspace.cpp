// The workspace manager: instances of the skin's workspaces, each with its context while open.
#include "quorix/gui/workspace.h"
#include "quorix/autoptr.h"
#include "quorix/system/service.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Quorix::Gui {
namespace {

// Keeps the declared workspace names, the open instances and at most one active instance per name.
// A name must be declared before an instance of it can be opened; the instance then passes
// activation and its active state through to the manager. Closing takes the instance out of both
// lists and then cuts its link to the manager, so a holder that still keeps it sees it as closed.
class WorkspaceManager;

class WorkspaceInstance : public Unknown, public IWorkspaceInstance, public IWorkspacePerspective {
public:
    WorkspaceInstance(WorkspaceManager& manager, const CString& name, IUnknown* context)
        : manager(&manager), name(name), context(share(context)) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    CString getWorkspaceName() override { return name; }
    IUnknown* getContext() override { return context.get(); }
    void activate() override;
    bool isActive() override;
    bool isOpen() override { return manager != nullptr; }

    void getCurrentPerspective(MutableCString& out) override { out = perspective; }
    bool selectPerspective(const CString& name) override {
        // A closed instance or an empty name leaves the earlier selection in place. Other names
        // are stored without a check that such a perspective exists.
        if (!manager || name.isEmpty())
            return false;
        perspective = name;
        return true;
    }

    // The manager lets it go: the context goes with it.
    void close() {
        manager = nullptr;
        // The local takes the context over, so its reference goes at the end of this function,
        // when the instance already reports itself closed.
        AutoPtr<IUnknown> released = std::move(context);
    }

private:
    WorkspaceManager* manager;  // while open; the manager lives as long as the process
    MutableCString name;
    MutableCString perspective;  // empty until one is selected
    AutoPtr<IUnknown> context;
};

tresult WorkspaceInstance::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IWorkspaceInstance)
    QUORIX_QUERY_INTERFACE(iid, object, IWorkspacePerspective)
    return Unknown::queryInterface(iid, object);
}

class WorkspaceManager : public System::StaticService<IWorkspaceManager>, public IWorkspaceFinder {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IWorkspaceFinder::iid) {
            *object = static_cast<IWorkspaceFinder*>(this);
            return kResultOk;
        }
        return StaticService<IWorkspaceManager>::queryInterface(iid, object);
    }
    // The count is constant because the manager is created once and never deleted.
    uint32 retain() override { return 1; }
    uint32 release() override { return 1; }

    IWorkspaceInstance* openInstance(const CString& workspaceName, IUnknown* context) override {
        if (!isWorkspaceDeclared(workspaceName))
            return nullptr;
        auto instance = adopt(new (std::nothrow) WorkspaceInstance(*this, workspaceName, context));
        if (!instance)
            return nullptr;
        // The list keeps its own reference besides the one handed to the caller. Nothing stops a
        // second instance with the same name and context.
        open.push_back(instance);
        return instance.detach();
    }

    bool closeInstance(IWorkspaceInstance* instance) override {
        auto found = std::find_if(open.begin(), open.end(),
                                  [instance](const AutoPtr<WorkspaceInstance>& entry) { return entry == instance; });
        if (found == open.end())
            return false;
        // Keeps the instance alive past the erase, since the steps below still use it.
        AutoPtr<WorkspaceInstance> closing = std::move(*found);
        open.erase(found);
        // Must happen while the instance is still held, as this list has plain pointers that would
        // otherwise dangle.
        active.erase(std::remove(active.begin(), active.end(), closing.get()), active.end());
        closing->close();
        return true;
    }

    int32 countOpenInstances() override { return int32(open.size()); }

    // Contexts are compared by address. Of several matches the one opened first is returned.
    IWorkspaceInstance* findInstance(const CString& workspaceName, IUnknown* context) override {
        for (const AutoPtr<WorkspaceInstance>& instance : open)
            if (instance->getWorkspaceName() == workspaceName && instance->getContext() == context)
                return instance.get();
        return nullptr;
    }

    // Null when no instance of that name was activated, even if some are open.
    IWorkspaceInstance* getActiveInstance(const CString& workspaceName) override {
        for (WorkspaceInstance* instance : active)
            if (instance->getWorkspaceName() == workspaceName)
                return instance;
        return nullptr;
    }

    bool declareWorkspace(const CString& workspaceName) override {
        if (workspaceName.isEmpty())
            return false;
        if (!isWorkspaceDeclared(workspaceName))
            declared.emplace_back(workspaceName);
        return true;
    }

    bool isWorkspaceDeclared(const CString& workspaceName) override {
        return !workspaceName.isEmpty() &&
               std::find(declared.begin(), declared.end(), workspaceName) != declared.end();
    }

    // Open instances stay open and can still be activated; only opening new ones fails until their
    // names are declared again.
    void removeDeclaredWorkspaces() override { declared.clear(); }

    // One active instance per workspace name.
    void activate(WorkspaceInstance& instance) {
        if (!instance.isOpen())
            return;
        const CString name = instance.getWorkspaceName();
        // If A and B share a name and C has another, activating B removes A and keeps C.
        // Activating B again only moves it to the end.
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&name](WorkspaceInstance* entry) { return entry->getWorkspaceName() == name; }),
                     active.end());
        active.push_back(&instance);
    }

    bool isActive(const WorkspaceInstance& instance) const {
        return std::find(active.begin(), active.end(), &instance) != active.end();
    }

private:
    std::vector<AutoPtr<WorkspaceInstance>> open;
    // Plain pointers, valid because the open list holds each instance until closeInstance removes
    // it from here too.
    std::vector<WorkspaceInstance*> active;  // among the open ones
    // Holds no empty names and no duplicates, as declareWorkspace checks both.
    std::vector<MutableCString> declared;
};

void WorkspaceInstance::activate() {
    if (manager)
        manager->activate(*this);
}

bool WorkspaceInstance::isActive() {
    return manager && manager->isActive(*this);
}

}  // namespace
}  // namespace Quorix::Gui

Quorix::IWorkspaceManager* GetWorkspaceManager() {
    static Quorix::Gui::WorkspaceManager* manager = new Quorix::Gui::WorkspaceManager;
    return manager;
}
