// ScaleView: the control that presents a Scale and lets the user move and zoom it: a drag
// scrolls along the scale and zooms across it, the wheel scrolls, the wheel with the command key
// alone zooms around the pointer. It draws nothing itself (subclasses paint the units) and
// redraws whenever the scale changes.
#pragma once

#include "tessaly/views/control/usercontrol.h"
#include "tessaly/views/scale/scale.h"

namespace Tessaly {

class ScaleView : public UserControl {
public:
    DECLARE_CLASS_ABSTRACT(ScaleView, UserControl)

    // Observes the scale (and holds it) until destroyed.
    explicit ScaleView(Scale* scale = nullptr, const Rect& size = Rect(), StyleFlags style = StyleFlags(),
                       const String& title = String());
    ~ScaleView() override;

    Scale* getScale() const { return scale.get(); }

    // IObserver: any message of the scale redraws the whole view.
    void notify(ISubject* subject, const IMessage& message) override;

    // IViewHandlerFactory: a drag handler, null without a scale.
    IMouseHandler* createMouseHandler(const MouseEvent& event) override;

    void draw(const UpdateEvent&) override {}
    bool onMouseEnter(MouseEvent&) override { return true; }
    bool onMouseMove(MouseEvent&) override { return true; }
    bool onMouseLeave(MouseEvent&) override { return true; }
    // The wheel's direction code is the event type: 0 and 2 scroll towards the end (and zoom
    // out with the command key), 1 and 3 towards the start (and zoom in).
    bool onMouseWheel(MouseWheelEvent& event) override;

    class MouseHandler;

protected:
    AutoPtr<Scale> scale;
};

// Follows one press: every move is measured from the press. Along the scale it scrolls by the
// distance moved; across it 300 pixels change the normalized zoom by 1 (up or left zooms in).
class ScaleView::MouseHandler : public UserControl::MouseHandler {
public:
    explicit MouseHandler(ScaleView* view);

    Scale::ZoomAnchor anchor;

protected:
    void onBegin() override;
    bool onMove(int32 moveFlags) override;
    void onRelease(bool canceled) override;
};

}  // namespace Tessaly
