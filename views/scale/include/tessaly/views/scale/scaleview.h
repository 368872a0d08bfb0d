// ScaleView: the control that presents a Scale and lets the user move and zoom it: a drag
// scrolls along the scale and zooms across it, the wheel scrolls, the wheel with the command key
// alone zooms around the pointer. It draws nothing itself (subclasses paint the units) and
// redraws whenever the scale changes. While help mode is on, the pointer over the view shows
// which gestures it offers.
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

    // The gestures the view offers, as lines of help: "Move, Zoom" (only withDrag), "Move" and
    // "Zoom". Always true.
    virtual bool getHelp(IHelpInfoBuilder& info, bool withDrag);

    void draw(const UpdateEvent&) override {}
    // Each updates the help (updateHelp) and answers true.
    bool onMouseEnter(MouseEvent& event) override;
    bool onMouseMove(MouseEvent& event) override;
    bool onMouseLeave(MouseEvent& event) override;
    // The direction is the event type: up and left (0, 2) scroll towards the start and, with
    // the command key alone, zoom in (a tenth less of the scale in view); down and right (1, 3)
    // towards the end and zoom out. A notch scrolls by one unit's pixels (at least 1); a
    // continuous amount by its whole pixels.
    bool onMouseWheel(MouseWheelEvent& event) override;

    // In help mode: the view's help for the pointer over it, cleared when it leaves (or when no
    // help can be built). Nothing outside help mode.
    void updateHelp(const MouseEvent& event);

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
