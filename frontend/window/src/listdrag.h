// Dragging a page list's row: the drag session of the window and the handler that shows the
// dragged row's title in a sprite following the pointer. Nothing in the window takes a drop.
#pragma once

#include "tessaly/views/control/draghandler.h"

namespace Quorix {

// One drag in the window: how it is made (mouse or touch), what the target would do, and the
// object it runs for.
class PageDragSession : public Unknown, public IDragSession {
public:
    PageDragSession(int32 inputKind, IUnknown* context) : inputKind(inputKind), context(context) {}

    QUORIX_UNKNOWN_FORWARD(Unknown)

    int32 getInputKind() override { return inputKind; }
    int32 getResult() override { return result; }
    void setResult(int32 value) override { result = value; }
    IUnknown* getContext() override { return context; }

private:
    int32 inputKind;
    int32 result = kDropNone;
    IUnknown* context;  // not counted: the list that owns the session
};

// Takes the dragged list items; the sprite shows the title of each.
class PageRowDragHandler : public Tessaly::DragHandler {
public:
    explicit PageRowDragHandler(IView* view) : DragHandler(view) {}

    void finishItems() override;
};

}  // namespace Quorix
