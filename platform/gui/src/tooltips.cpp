// The process-wide tool-tip tracker and the refresh a view asks of it.
#include "quorix/gui/events.h"

namespace Quorix::Gui {
namespace {

ITooltipTracking* currentTooltipTracker = nullptr;  // GUI thread only

}  // namespace
}  // namespace Quorix::Gui

void SetTooltipTracking(Quorix::ITooltipTracking* tracking) {
    Quorix::Gui::currentTooltipTracker = tracking;
}

Quorix::ITooltipTracking* GetTooltipTracking() {
    return Quorix::Gui::currentTooltipTracker;
}

void RefreshViewTooltip(Quorix::IView* view) {
    if (view && Quorix::Gui::currentTooltipTracker)
        Quorix::Gui::currentTooltipTracker->refreshTooltip(view);
}
