// What the tree and list views do alike as the delegate of their host view: the host's size and
// drawing, presses, the wheel and keys, and the step of a fling.
#pragma once

#include "quorix/gui/dragscroll.h"
#include "quorix/gui/events.h"
#include "quorix/gui/view.h"
#include "quorix/system/system.h"

namespace Quorix {

template <class RowView>
bool dispatchRowViewEvent(RowView& view, GUIEvent& event, IView* host, const Rect& bounds) {
    ISignalHandler* handler = GetSignalHandler();
    const int64 now = handler ? handler->getTime() : 0;
    switch (event.eventClass) {
        case kViewEventClass:
            if (event.eventType == ViewEvent::kSized && host) {
                // The rows fill the host view.
                const Rect size = host->getSize();
                view.setBounds({0, 0, size.getWidth(), size.getHeight()});
                return false;
            }
            if (event.eventType == ViewEvent::kDraw) {
                auto& update = static_cast<UpdateEvent&>(event);
                if (update.port)
                    view.draw(*update.port, update.updateRect ? *update.updateRect : bounds);
                return true;
            }
            return false;
        case kMouseEventClass: {
            auto& mouse = static_cast<MouseEvent&>(event);
            if (mouse.eventType == MouseEvent::kMouseDown)
                view.onPress(mouse.where, now);
            else if (mouse.eventType == MouseEvent::kMouseMove)
                view.onDrag(mouse.where, now);
            else if (mouse.eventType == MouseEvent::kMouseUp)
                view.onRelease(mouse.where, now);
            else
                return false;
            return true;
        }
        case kMouseWheelEventClass:
            view.onWheel(static_cast<MouseWheelEvent&>(event).deltaY);
            return true;
        case kKeyEventClass: {
            auto& key = static_cast<KeyEvent&>(event);
            return key.eventType == KeyEvent::kKeyDown && view.onKey(key.virtualKey);
        }
        default:
            return false;
    }
}

// Moves the view's fling on to time; false (and the timer stopped) once it has stopped or the
// rows reached an end.
template <class RowView>
bool advanceRowFling(RowView& view, DragScroll& scroll, int64 time) {
    if (!scroll.isFlinging())
        return false;
    const int32 before = view.getScrollOffset();
    const int32 whole = scroll.advance(time);
    view.scrollTo(before + whole);
    if (!scroll.isFlinging() || (whole != 0 && view.getScrollOffset() == before)) {
        scroll.stopFling();
        view.stop();
        return false;
    }
    return true;
}

}  // namespace Quorix
