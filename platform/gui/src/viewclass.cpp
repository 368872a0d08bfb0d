// The plain view class for the plug-in manager: every creation makes an empty view. The view
// interface's id names the class too (the library's default view class). The edit box and the
// text box classes make views that keep the parameter they show.
#include "quorix/gui/view.h"
#include "quorix/autoptr.h"
#include "quorix/system/service.h"

namespace Quorix::Gui {

IView* createInputBoxView();  // view.cpp

namespace {

class ViewFactory : public System::StaticService<IObjectFactory> {
public:
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        const bool inputBox = classID == kEditBoxClass || classID == kTextBoxClass;
        if (classID != kViewClass && classID != IView::iid && !inputBox)
            return kClassNotRegistered;
        auto view = adopt(inputBox ? createInputBoxView() : CreateView(Rect()));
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
