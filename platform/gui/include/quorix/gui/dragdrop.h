// Drag and drop: the session of one drag and the handler that a view gives the library for
// the drag events over it (DragEvent, quorix/gui/events.h).
#pragma once

#include "quorix/gui/events.h"

namespace Quorix {

// The drag in progress; a DragEvent carries it as its session.
struct IDragSession : IUnknown {
    QUORIX_DECLARE_IID(0x243933EE, 0xB13A, 0x4053, 0x98, 0x64, 0x33, 0x2F, 0x58, 0x61, 0xB0, 0x82)

    enum InputKind : int32 { kMouseInput = 0, kTouchInput = 1 };
    enum Result : int32 { kDropNone = 0 };

    virtual int32 getInputKind() = 0;
    // What the target under the pointer would do with the objects (kDropNone: refuse them).
    virtual int32 getResult() = 0;
    virtual void setResult(int32 result) = 0;
    // The object on whose behalf the drag runs, or null. No reference.
    virtual IUnknown* getContext() = 0;

protected:
    ~IDragSession() = default;
};

// Receives the drag events over a view: enter, any number of overs, then leave, or drop and
// afterDrop. The answers say whether the event was handled.
struct IDragHandler : IUnknown {
    QUORIX_DECLARE_IID(0xDB4F071B, 0xFA35, 0x4226, 0xB5, 0xD4, 0x2C, 0xF0, 0xED, 0xC4, 0xC5, 0x7D)

    virtual bool dragEnter(DragEvent& event) = 0;
    virtual bool dragOver(DragEvent& event) = 0;
    virtual bool dragLeave(DragEvent& event) = 0;
    virtual bool drop(DragEvent& event) = 0;
    // After drop: carries out what was dropped.
    virtual bool afterDrop() = 0;
    virtual bool hasSprite() = 0;
    // A handler that refuses every drop.
    virtual bool isNullHandler() = 0;
    // The view under the pointer may scroll while the drag stays near its edge.
    virtual bool wantsAutoScroll() = 0;
    // Places the handler's sprite for the event's position.
    virtual void moveSprite(const DragEvent& event) = 0;

protected:
    ~IDragHandler() = default;
};

// The session of a drag event as IDragSession, or null; the event's sender holds it.
inline Borrowed<IDragSession> getDragSession(const DragEvent& event) {
    return queryBorrowed<IDragSession>(event.session);
}

}  // namespace Quorix
