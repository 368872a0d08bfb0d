// Handlers of a press: when the mouse goes down on a view whose delegate makes a mouse
// handler (IViewHandlerFactory), the handler follows the press until the button is released
// (MouseTracker). Touch handlers name the gestures a view wants and receive them.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/gui/view.h"

namespace Quorix {

struct IMouseHandler : IUnknown {
    QUORIX_DECLARE_IID(0x046FE558, 0x669C, 0x4CF4, 0xA3, 0x85, 0x2D, 0xB6, 0xD2, 0xA0, 0xB2, 0x58)

    // Flag bits of getFlags.
    enum Flags : int32 {
        kPeriodic = 2,  // triggered without movement (kMoveNone | kMovePeriodic) on every tick
        kNoDragThreshold = 16,
        kCaptureKeys = 32,
    };
    // Bits of trigger's moveFlags.
    enum MoveFlags : int32 {
        kMoved = 1,         // the position changed
        kMovePeriodic = 4,  // a trigger of the tick, the position unchanged
    };

    virtual int32 getFlags() = 0;
    // Once, with the press.
    virtual void begin(const MouseEvent& event) = 0;
    // For every move (and every tick while kPeriodic is set); false ends tracking.
    virtual bool trigger(const MouseEvent& event, int32 moveFlags) = 0;
    // When a modifier key changes during the press.
    virtual bool triggerKey(const KeyEvent& event) = 0;
    // Once, at the release, or canceled when the press was aborted.
    virtual void finish(const MouseEvent& event, bool canceled) = 0;

protected:
    ~IMouseHandler() = default;
};

struct ITouchHandler : IUnknown {
    QUORIX_DECLARE_IID(0x30D0BC8C, 0x84EB, 0x48FE, 0xA9, 0xE4, 0x18, 0x54, 0xAD, 0xA2, 0x40, 0xAA)

    virtual void begin(const TouchEvent& event) = 0;
    virtual bool allowsCompetingGesture() = 0;
    virtual bool trigger(const TouchEvent& event) = 0;
    virtual bool triggerWithFlag(const TouchEvent& event, bool flag) = 0;
    // The index-th gesture the handler wants (type: GestureEvent::Kind) with its priority;
    // false past the last.
    virtual bool getRequiredGesture(int32 index, int32& type, int32& priority) = 0;
    virtual bool onGesture(const GestureEvent& event) = 0;
    virtual bool isExclusive() = 0;

protected:
    ~ITouchHandler() = default;
};

// The handler-making part of a view's delegate (optional).
struct IViewHandlerFactory : IUnknown {
    QUORIX_DECLARE_IID(0xC8727A46, 0xD7E0, 0x4BF7, 0x94, 0x54, 0xA2, 0x17, 0x79, 0x19, 0x65, 0x91)

    // One reference for the caller, or null.
    virtual IMouseHandler* createMouseHandler(const MouseEvent& event) = 0;
    virtual ITouchHandler* createTouchHandler(const TouchEvent& event) = 0;
    virtual IUnknown* createDragHandler(const DragEvent& event) = 0;
    // An object the delegate presents (no reference), or null.
    virtual IUnknown* getObject() = 0;

protected:
    ~IViewHandlerFactory() = default;
};

// Follows the presses on one view: a press goes to the mouse handler that the view's delegate
// makes, else to the view as a mouse-down event. Used by the window front-end (and tests).
class QUORIX_GUI_API MouseTracker {
public:
    explicit MouseTracker(IView* view);  // the view is retained
    ~MouseTracker();
    MouseTracker(const MouseTracker&) = delete;
    MouseTracker& operator=(const MouseTracker&) = delete;

    // The button went down: begin of the delegate's handler, else the event to the view.
    // True when handled.
    bool press(MouseEvent& event);
    // A move: trigger(kMoved) while a handler follows the press (the position unchanged: no
    // trigger), else a move event to the view. A handler answering false ends the press
    // (finish, not canceled).
    bool move(MouseEvent& event);
    // A tick: trigger(kMovePeriodic) with the last event when the handler has kPeriodic.
    void tick();
    // A modifier change during the press.
    bool keyChanged(const KeyEvent& event);
    // The button went up: finish, else an up event to the view.
    bool release(MouseEvent& event);
    // The press was aborted: finish canceled with the last event.
    void cancel();
    bool isTracking() const { return handler != nullptr; }

private:
    AutoPtr<IView> view;
    AutoPtr<IMouseHandler> handler;
    MouseEvent last;
    void end(const MouseEvent& event, bool canceled);
};

}  // namespace Quorix
