/*
 * Ties a scale to its view on screen: a change in the scale repaints the view, and the wheel and
 * drags change the scale. The view observes the scale from construction to destruction. The wheel
 * scrolls through setOffset or, with the command key, zooms through a ZoomAnchor, while a drag
 * zooms and scrolls together through the anchor its MouseHandler holds. Without a scale no handler
 * is made and the wheel is only forwarded.
 */
#include "tessaly/views/scale/scaleview.h"

#include "tessaly/views/control/guiconstants.h"
#include "tessaly/views/control/viewaccessor.h"

#include <algorithm>
#include <cmath>

namespace Tessaly {

namespace {

Object* createScaleView() {
    return new ScaleView;
}

}  // namespace

DEFINE_CLASS_RECORD(ScaleView, UserControl, nullptr, createScaleView, false)

ScaleView::ScaleView(Scale* scale, const Rect& size, StyleFlags style, const String& title)
    : UserControl(size, style, title), scale(share(scale)) {
    if (scale)
        scale->addObserver(this);
}

// The member still holds its reference while this body runs, so the view is taken off the scale
// before that reference goes.
ScaleView::~ScaleView() {
    if (scale)
        scale->removeObserver(this);
}

void ScaleView::notify(ISubject* subject, const IMessage&) {
    if (!scale || !view || subject != scale->asSubject())
        return;
    ViewAccessor accessor(view);
    if (view->getStyle().common & 16)
        accessor.update();
    else
        accessor.invalidate();
}

IMouseHandler* ScaleView::createMouseHandler(const MouseEvent&) {
    if (!scale)
        return nullptr;
    return new MouseHandler(this);
}

bool ScaleView::onMouseWheel(MouseWheelEvent& event) {
    if (forward(event))
        return true;
    if (!scale)
        return false;
    const uint32 direction = event.eventType;
    if ((event.keys & kModifierMask) == kCommand) {
        Scale::ZoomAnchor anchor(scale.get());
        anchor.position = scale->getOrientation() == Scale::kHorizontal ? event.where.x : event.where.y;
        anchor.apply(direction == 0 ? -0.1f : 0.1f, 0);
        return true;
    }
    // Zoomed out, a wheel notch covers more: factor 0.25 gives 4 steps, while factor 4 gives 0.25,
    // rounds to 0 and is raised to 1. A continuous delta below 1 is cut to 0 and leaves the offset
    // as it was.
    int32 steps = event.isContinuous() ? int32(std::abs(event.delta))
                                       : std::max(1, roundHalfAway(1.0 / scale->getZoomFactor()));
    if (scale->isReversed())
        steps = -steps;
    const bool towardsStart = direction == 1 || direction == 3;
    scale->setOffset(towardsStart ? scale->getOffset() - steps : scale->getOffset() + steps);
    return true;
}

bool ScaleView::getHelp(IHelpInfoBuilder& info, bool withDrag) {
    constexpr int32 kDragGesture = 0x20008;
    constexpr int32 kMoveGesture = 0x100000;
    constexpr int32 kZoomGesture = 0x100010;
    if (withDrag)
        info.addLine(kDragGesture, nullptr, ScaleTexts::kMoveZoom.getText());
    info.addLine(kMoveGesture, nullptr, ScaleTexts::kMove.getText());
    info.addLine(kZoomGesture, nullptr, ScaleTexts::kZoom.getText());
    return true;
}

void ScaleView::updateHelp(const MouseEvent& event) {
    IHelpInfoViewer* viewer = GetHelpInfoViewer();
    if (!viewer->isHelpModeActive())
        return;
    AutoPtr<IHelpInfoBuilder> builder;
    // On leaving, the builder stays null, so no help lines are gathered for the viewer.
    if (event.eventType != MouseEvent::kMouseLeave)
        builder = createHelpInfoBuilder();
    if (builder)
        getHelp(*builder, true);
    viewer->showHelpInfo(queryInterfacePtr<IHelpInfo>(builder.get()).get());
}

bool ScaleView::onMouseEnter(MouseEvent& event) {
    updateHelp(event);
    return true;
}

bool ScaleView::onMouseMove(MouseEvent& event) {
    updateHelp(event);
    return true;
}

bool ScaleView::onMouseLeave(MouseEvent& event) {
    updateHelp(event);
    return true;
}

ScaleView::MouseHandler::MouseHandler(ScaleView* view)
    : UserControl::MouseHandler(view, 0x30), anchor(view->getScale()) {}

void ScaleView::MouseHandler::onBegin() {
    Scale* scale = anchor.scale;
    if (!scale)
        return;
    anchor.position = scale->getOrientation() == Scale::kHorizontal ? first.where.x : first.where.y;
    // Opens the edit that onRelease closes; both test the same anchor.scale, so the calls stay
    // paired.
    scale->getZoomParam()->beginEdit();
}

// Distances count from the first point of the drag, not from the previous move, so each call
// passes the whole way. Movement across the scale zooms and movement along it scrolls: on a
// horizontal scale, 30 pixels up and 12 to the right give a zoom of 0.1 and a shift of 12.
bool ScaleView::MouseHandler::onMove(int32) {
    Scale* scale = anchor.scale;
    if (!scale)
        return true;
    constexpr float kZoomPerPixel = 1.0f / 300.0f;
    const Point from = first.where;
    const Point to = current.where;
    if (scale->getOrientation() == Scale::kHorizontal)
        anchor.apply(float(from.y - to.y) * kZoomPerPixel, to.x - from.x);
    else
        anchor.apply(float(from.x - to.x) * kZoomPerPixel, to.y - from.y);
    return true;
}

void ScaleView::MouseHandler::onRelease(bool) {
    if (anchor.scale)
        anchor.scale->getZoomParam()->endEdit();
}

}  // namespace Tessaly
