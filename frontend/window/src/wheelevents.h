// The GUI library's wheel event for one scroll that GTK's scroll controller reports.
#pragma once

#include <cmath>

#include "quorix/gui/events.h"

namespace Quorix {

// dx and dy as GTK gives them (positive to the right and down); continuous when the device
// scrolls by amounts (GTK's surface unit: a touchpad) rather than by wheel notches. The event's
// type is the direction of the larger movement. False (out untouched) for a scroll that does not
// move.
inline bool makeWheelEvent(MouseWheelEvent& out, const Point& where, double dx, double dy, uint32 keys,
                           bool continuous) {
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
        return false;
    out = MouseWheelEvent(where, float(dx), float(dy), keys, continuous ? uint32(MouseWheelEvent::kContinuous) : 0u);
    return true;
}

}  // namespace Quorix
