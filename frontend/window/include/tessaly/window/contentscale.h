// The content scale factor of a page: device pixels per logical pixel of the window (or image)
// it is drawn into. Held by the page's root view, where controls attached later read it; a
// change is told to every view below the root, whose bitmaps are then built anew at the new
// scale.
//
//     setPageContentScale(content.getRoot(), float(gtk_widget_get_scale_factor(area)));
#pragma once

#include "quorix/gui/events.h"
#include "quorix/gui/view.h"

namespace Quorix {

// False when the scale is the one the root holds already (nothing is told) or not a scale.
inline bool setPageContentScale(IView& root, float scale) {
    Variant held;
    if (root.getAttribute(held, kViewContentScale) && float(held.asDouble()) == scale)
        return false;
    if (!root.setAttribute(kViewContentScale, Variant(double(scale))))
        return false;
    DisplayChangedEvent changed(scale);
    root.sendEvent(changed);
    return true;
}

}  // namespace Quorix
