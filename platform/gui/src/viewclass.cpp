// The plain view class for the plug-in manager: every creation makes an empty view. The view
// interface's id names the class too (the library's default view class).
#include "quorix/gui/view.h"
#include "quorix/autoptr.h"
#include "quorix/system/service.h"

namespace Quorix::Gui {
namespace {

class ViewFactory : public System::StaticService<IObjectFactory> {
public:
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (classID != kViewClass && classID != IView::iid)
            return kClassNotRegistered;
        auto view = adopt(CreateView(Rect()));
        if (!view)
            return kOutOfMemory;
        return view->queryInterface(iid, object);
    }
};

[[maybe_unused]] const bool viewFactoryRegistered = [] {
    static auto* factory = new ViewFactory;  // lives as long as the process
    GetPlugInManager()->registerFactory(factory);
    return true;
}();

}  // namespace
}  // namespace Quorix::Gui
