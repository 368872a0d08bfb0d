// The headless popup selector: it shows nothing and keeps the last popup it was asked for.
#include "quorix/gui/popupselector.h"
#include "guiclassfactory.h"

namespace Quorix::Gui {
namespace {

PopupRecord& lastPopup() {
    static auto* record = new PopupRecord;  // lives as long as the process
    return *record;
}

class PopupSelector : public Unknown, public IPopupSelector {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPopupSelector)
        return Unknown::queryInterface(iid, object);
    }

    void setTheme(IUnknown* newTheme) override { theme = newTheme; }
    void setBehavior(int32 newBehavior) override { behavior = newBehavior; }
    void setDecorated(bool) override {}
    void setTimeout(int32) override {}

    bool popup(IPopupMenu* menu, const PopupPlacement& placement, const CString& presentation) override {
        PopupRecord& record = lastPopup();
        record.count++;
        record.menu = menu;
        record.placement = placement;
        record.presentation = presentation;
        record.theme = theme;
        record.behavior = behavior;
        return false;  // nothing chosen
    }

private:
    IUnknown* theme = nullptr;  // not counted: only recorded
    int32 behavior = -1;
};

[[maybe_unused]] const bool popupSelectorRegistered = registerNewInstanceClass<PopupSelector>(kPopupSelectorClass);

}  // namespace
}  // namespace Quorix::Gui

const Quorix::PopupRecord* GetLastPopup() {
    return &Quorix::Gui::lastPopup();
}

void ResetLastPopup() {
    Quorix::Gui::lastPopup() = Quorix::PopupRecord();
}
