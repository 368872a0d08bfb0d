// The tab selector view: its component as controller, the walk to its window's item.
#include "tessaly/devicetabs/tabselectorview.h"

#include "quorix/gui/view.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"

namespace Tessaly {

using namespace Quorix;

namespace {

constexpr char kInitTab[] = "initTab";

// The control panel item that is the view's controller, or null.
ControlPanelItem* controllerItem(IView* view) {
    Variant controller;
    if (!view->getAttribute(controller, kViewController) || !controller.isObject())
        return nullptr;
    return nativeCast<ControlPanelItem>(controller.objectValue());
}

// Depth first in child order, each view before its children.
ControlPanelItem* findItemBelow(IView* view) {
    if (ControlPanelItem* item = controllerItem(view))
        return item;
    for (int32 i = 0; i < view->countChildren(); i++)
        if (IView* child = view->getChild(i))
            if (ControlPanelItem* item = findItemBelow(child))
                return item;
    return nullptr;
}

}  // namespace

TabSelectorView::TabSelectorView(const Rect& size, TabSelectorComponent* selector)
    : UserControl(size), component(share(selector)) {
    if (view && component)
        view->setAttribute(kViewController, Variant(component->asUnknown()));
}

TabSelectorView::~TabSelectorView() {
    GetSignalHandler()->cancelMessages(asObserver());
}

IView* TabSelectorView::make(TabSelectorComponent* selector, const Rect& bounds) {
    if (!selector)
        return nullptr;
    auto* control = new TabSelectorView(bounds, selector);  // its view owns it
    if (!control)
        return nullptr;
    if (!control->getView()) {
        control->release();  // no view took it
        return nullptr;
    }
    return control->takeView().detach();
}

ControlPanelItem* TabSelectorView::findPanelItem(IView* start) {
    IView* top = nullptr;
    for (IView* view = start; view; view = view->getParent()) {
        if (ControlPanelItem* item = controllerItem(view))
            return item;
        top = view;
    }
    return top ? findItemBelow(top) : nullptr;
}

bool TabSelectorView::initTab(IView* start) {
    ControlPanelItem* item = findPanelItem(start);
    if (!item)
        return false;
    if (component)
        component->setCurrentItem(item);
    return true;
}

void TabSelectorView::onAttached(IView* parent) {
    // A view attached before its window's tree is complete looks again from the event loop.
    if (!initTab(parent))
        postMessage(asObserver(), adopt(new Message(kInitTab)), 0);
}

void TabSelectorView::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, kInitTab)) {
        // Once: a tree without an item gives none later either, and another post would keep
        // the event loop busy.
        if (view)
            initTab(view->getParent());
        return;
    }
    UserControl::notify(subject, message);
}

void registerTabSelectorView() {
    setTabSelectorViewMaker(&TabSelectorView::make);
}

}  // namespace Tessaly
