// The workspace manager: instances of the skin's workspaces.
#include "quorix/gui/workspace.h"
#include "quorix/system/service.h"

namespace Quorix::Gui {
namespace {

class WorkspaceManager : public System::StaticService<IWorkspaceManager> {
public:
    IWorkspaceInstance* openInstance(const CString&, IUnknown*) override { return nullptr; }
    bool closeInstance(IWorkspaceInstance*) override { return false; }
    int32 countOpenInstances() override { return 0; }
};

}  // namespace
}  // namespace Quorix::Gui

Quorix::IWorkspaceManager* GetWorkspaceManager() {
    static Quorix::Gui::WorkspaceManager* manager = new Quorix::Gui::WorkspaceManager;
    return manager;
}
