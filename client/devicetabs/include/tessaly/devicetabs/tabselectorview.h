// TabSelectorView: the view of a device family's tab selector. It owns one tab selector
// component and answers it as its view's controller. Once attached, it finds the control panel
// item whose window it sits in (the nearest view up the parents whose controller is a
// ControlPanelItem, else the first such view below the top-most parent, depth first) and makes
// that item's tab the selector's current one. When the tree holds no such view yet, it looks
// once more from the event loop ("initTab").
//
//     registerTabSelectorView();   // at start: the families make their "TabSelector" views
#pragma once

#include "quorix/discovery/devicetabs.h"
#include "tessaly/views/control/usercontrol.h"

namespace Tessaly {

class TabSelectorView : public UserControl {
public:
    // The view keeps the control; the control keeps the component.
    TabSelectorView(const Quorix::Rect& size, Quorix::TabSelectorComponent* component);
    ~TabSelectorView() override;

    Quorix::TabSelectorComponent* getComponent() const { return component.get(); }

    // The family's maker: a new view (one reference) sized to bounds, or null.
    static IView* make(Quorix::TabSelectorComponent* component, const Quorix::Rect& bounds);

    // The item of the window that holds the view, by the walk described above, or null.
    static Quorix::ControlPanelItem* findPanelItem(IView* start);

    // UserControl: the walk from the parent.
    void onAttached(IView* parent) override;
    // IObserver: the posted "initTab".
    void notify(Quorix::ISubject* subject, const Quorix::IMessage& message) override;

private:
    Quorix::AutoPtr<Quorix::TabSelectorComponent> component;

    // Makes the found item's tab current; false when no item was found.
    bool initTab(IView* start);
};

// Hands the families the maker of this view.
void registerTabSelectorView();

}  // namespace Tessaly
