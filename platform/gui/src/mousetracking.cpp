// The press tracker of a view.
#include "quorix/gui/mousetracking.h"
#include "quorix/autoptr.h"

namespace Quorix {

MouseTracker::MouseTracker(IView* view) : view(share(view)) {}

MouseTracker::~MouseTracker() {
    cancel();
}

// A handler left from an earlier press is cancelled first, so one press at most is tracked at a
// time.
bool MouseTracker::press(MouseEvent& event) {
    cancel();
    if (!view)
        return false;
    if (auto host = queryInterfacePtr<IViewDelegateHost>(view.get()))
        if (auto factory = queryInterfacePtr<IViewHandlerFactory>(host->getDelegate()))
            handler = adopt(factory->createMouseHandler(event));
    if (!handler)
        return view->sendEvent(event);
    // Stored before begin(), because cancel() and tick() hand this event to the handler.
    last = event;
    handler->begin(event);
    return true;
}

bool MouseTracker::move(MouseEvent& event) {
    if (!handler)
        return view && view->sendEvent(event);
    // A move that stays on the same point counts as handled but doesn't trigger the handler.
    if (event.where == last.where)
        return true;
    last = event;
    if (!handler->trigger(event, IMouseHandler::kMoved))
        end(event, false);
    return true;
}

void MouseTracker::tick() {
    if (handler && (handler->getFlags() & IMouseHandler::kPeriodic) != 0)
        if (!handler->trigger(last, IMouseHandler::kMovePeriodic))
            end(last, false);
}

bool MouseTracker::keyChanged(const KeyEvent& event) {
    if (!handler)
        return false;
    // Only the modifier bits are replaced and the other key bits stay. The next tick() thus passes
    // the handler the modifiers held now, even if the mouse hasn't moved since.
    last.keys = (last.keys & ~uint32(kModifierMask)) | (event.modifiers & kModifierMask);
    return handler->triggerKey(event);
}

bool MouseTracker::release(MouseEvent& event) {
    if (!handler)
        return view && view->sendEvent(event);
    end(event, false);
    return true;
}

void MouseTracker::cancel() {
    if (handler)
        end(last, true);
}

// The event is the current one on a move or release, and the stored one on a tick or cancel.
void MouseTracker::end(const MouseEvent& event, bool canceled) {
    AutoPtr<IMouseHandler> ending = std::move(handler);  // finish may start a new press
    ending->finish(event, canceled);
}

}  // namespace Quorix
