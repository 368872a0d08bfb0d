/*
 * Draws a song as a horizontal strip and turns drags, taps, wheel turns and pinches into a new
 * song position or zoom. The base class does the geometry, the scrolling and the observer links;
 * the strip derived from it stores the position in its model and draws the ruler, loop and
 * markers. Inside a scroll view the position is mirrored as a scroll offset; without one it is
 * drawn at the middle of the view, or a fitted range fills the width. Changes of the time line
 * reach notify(), which gathers them into one posted message that sets the size and then the
 * offset. User input runs the other way, through locateSeconds() to locate(). Links made in
 * onAttached() are cut by stopObserving().
 */
#include "tessaly/views/timeline/songstrip.h"

#include <algorithm>
#include <cmath>

#include "quorix/gui/events.h"
#include "quorix/music/mediatimecontext.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/system/system.h"
#include "tessaly/views/timeline/timeruler.h"

namespace Tessaly {

DEFINE_CLASS_RECORD(TimeLineOverviewBase, UserControl, nullptr, nullptr, false)
DEFINE_CLASS_RECORD(SongStripView, TimeLineOverviewBase, nullptr, nullptr, false)

namespace {

// A press on the strip: a drag scrolls the song beneath the position, a press that stays
// within kTapSlop pixels is a tap.
class StripPressHandler : public UserControl::MouseHandler {
public:
    explicit StripPressHandler(TimeLineOverviewBase* strip) : MouseHandler(strip, 0), strip(strip) {}

protected:
    void onBegin() override { strip->beginScroll(); }
    bool onMove(int32) override {
        // dx is the whole distance from the press, not the step since the last move; scrollBy()
        // counts on that.
        const int32 dx = current.where.x - first.where.x;
        // Once set, moved stays set, so a drag that returns to its starting point still ends as a
        // scroll and not as a tap.
        moved = moved || std::abs(dx) >= TimeLineOverviewBase::kTapSlop ||
                std::abs(current.where.y - first.where.y) >= TimeLineOverviewBase::kTapSlop;
        strip->scrollBy(dx);
        return true;
    }
    // A canceled press ends as a scroll even if it hardly moved, so the song settles where the
    // drag left it. tap() clears the scrolling flags itself.
    void onRelease(bool canceled) override {
        if (!canceled && !moved)
            strip->tap(first.where);
        else
            strip->endScroll();
    }

private:
    TimeLineOverviewBase* strip;  // not counted: the view holds it while it tracks
    bool moved = false;
};

Color withOpacity(Color c, float opacity) {
    // Written as a negated comparison so that a NaN opacity also returns the color unchanged.
    // Below 1 it scales alpha: 200 at opacity 0.5 gives 100, and a negative opacity gives 0.
    if (!(opacity < 1.0f))
        return c;
    const uint8 alpha = uint8(std::clamp(float(c.getAlpha()) * opacity, 0.f, 255.f));
    return Color(c.getRed(), c.getGreen(), c.getBlue(), alpha);
}

}  // namespace

// The id of the message this class posts to itself. updatePending is true while one is under way,
// so that there is no more than one at a time.
const char* const kUpdateAll = "updateAll";

TimeLineOverviewBase::TimeLineOverviewBase(const Rect& size) : UserControl(size) {}

// The scroll view, the time line and its ruler were given this object as observer or client, and a
// posted message may still be addressed to it; all of that has to end before the object does.
TimeLineOverviewBase::~TimeLineOverviewBase() {
    stopObserving();
}

tresult TimeLineOverviewBase::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IScrollClient)
    return UserControl::queryInterface(iid, object);
}

void TimeLineOverviewBase::forgetScrollView() {
    // A tree taken down as a whole tells its views nothing: the scroll view is only told while
    // the view still lies below it (its parents outlive that link).
    bool reached = false;
    // Climbs from the view's parent and compares pointers only. If scrollOwner is not met on the
    // way, the links are dropped below without a call to the scroll view.
    for (IView* up = getView() ? getView()->getParent() : nullptr; up && scrollOwner; up = up->getParent())
        reached = reached || up == scrollOwner.get();
    if (reached && scrollView) {
        scrollView->removeScrollClient(this);
        if (auto subject = queryBorrowed<ISubject>(scrollView.get()))
            subject->removeObserver(asObserver());
    }
    scrollView = nullptr;
    scrollOwner = nullptr;
}

// Can be called repeatedly: each link is tested and then cleared, so onAttached(), onRemoved() and
// the destructor may all call it in turn.
void TimeLineOverviewBase::stopObserving() {
    forgetScrollView();
    if (observed) {
        // The ruler is reached through the time line, so both are unhooked before observed is let
        // go.
        observed->getRuler().removeObserver(asObserver());
        observed->removeObserver(asObserver());
        observed = nullptr;
    }
    // A message still queued would otherwise arrive after the links are cut.
    if (updatePending) {
        GetSignalHandler()->cancelMessages(asObserver());
        updatePending = false;
    }
}

void TimeLineOverviewBase::onAttached(IView*) {
    if (IView* view = getView())
        if (IVisualStyle* style = view->getVisualStyle())
            applyStyle(style);
    // Cuts the links of an earlier attachment first, so that attaching again under another parent
    // does not register this observer twice.
    stopObserving();
    if (IView* view = getView()) {
        scrollView = findParentInterface<IScrollView>(view->getParent());
        if (scrollView) {
            scrollOwner = Borrowed<IView>(scrollView->getView());
            if (auto subject = queryBorrowed<ISubject>(scrollView.get()))
                subject->addObserver(asObserver());
            scrollView->addScrollClient(this);
        }
    }
    // Size before offset: the scroll view limits the offset by the view's width, so a position
    // near the end could be cut short against the old width.
    updateSize();
    updateScrollPosition();
    // Remembers the very time line that was subscribed to, so stopObserving() unhooks that one
    // even if getTimeLine() returns another by then.
    observed = share(getTimeLine());
    if (observed) {
        observed->addObserver(asObserver());
        observed->getRuler().addObserver(asObserver());
        // Drawn whole once the tree it entered has settled.
        updatePending = true;
        postMessage(asObserver(), adopt<IMessage>(new Message(CString(kUpdateAll))), 0);
    }
    // A controller hears of the scroll view's size.
    Variant value;
    if (scrollView && scrollOwner && getView() && getView()->getAttribute(value, kViewController) && value.isObject())
        if (auto controller = queryInterfacePtr<ILiveSizeController>(value.objectValue())) {
            const Rect size = scrollOwner->getSize();
            controller->onLiveSize(true, &size);
            controller->onLiveSize(false, nullptr);
        }
}

// Makes the view wider than the song by one visible width, half of it on each side, so that both
// the first and the last song pixel can be scrolled to the middle. With 400 visible pixels and a
// song of 1000, the content spans 200 to 1200 in a view 1400 wide. Sums are taken in 64 bits and
// capped at the largest int32. Without a scroll view the size is left alone.
void TimeLineOverviewBase::updateSize() {
    IView* view = getView();
    if (!scrollView || !view)
        return;
    const int32 visible = scrollOwner ? std::max(0, scrollOwner->getSize().getWidth()) : 0;
    const int64 song = std::max(0, timeToPixel(getEndTime()));
    const Rect current = view->getSize();
    contentRect = Rect(visible / 2, 0, int32(std::min<int64>(visible / 2 + song, 2147483647)), current.getHeight());
    const int64 width = std::min<int64>(song + visible, 2147483647);
    // The left edge is the scroll position: the scroll view keeps it within the new width.
    view->setSize(Rect(current.left, current.top, int32(std::clamp<int64>(current.left + width, -2147483647 - 1, 2147483647)),
                       current.bottom),
                  true);
}

// The offset is the negated song pixel: a position at pixel 300 scrolls to x = -300, which brings
// that pixel to the middle. The 64-bit value keeps the negation of the lowest int32 from
// overflowing.
void TimeLineOverviewBase::updateScrollPosition() {
    const TimeLine* timeLine = getTimeLine();
    if (!scrollView || !timeLine)
        return;
    MediaTime position(timeLine->getContext(), TimeFormats::kSeconds, 0.0);
    const int64 pixel = timeLine->timeToPixel(getPosition(position));
    scrollView->scrollTo(Point(int32(std::clamp<int64>(-pixel, -2147483647 - 1, 2147483647)), 0));
}

// Notes offsets that did not come from the user. An update message that then reports the same x is
// ignored by scrollTo(), so a move made by updateScrollPosition() is not turned back into a new
// position.
void TimeLineOverviewBase::onScrolled(IScrollView* source, bool byUser) {
    if (!byUser && scrollView && source == scrollView.get())
        lastScrollX = scrollView->getScrollPosition().x;
}

Rect TimeLineOverviewBase::getVisibleArea() const {
    IView* view = getView();
    if (!view)
        return Rect();
    const Rect size = view->getSize();
    if (!scrollView || !scrollView->getClient())
        return Rect(0, 0, size.getWidth(), size.getHeight());
    // The visible part is in the client's coordinates: the view may lie deeper inside it.
    Rect visible = scrollView->getVisibleRect();
    // Both origins are taken to root coordinates and their difference shifts the rectangle. With
    // the client at x = 10 and this view at x = 30, x = 50 in the client becomes 30 here.
    const Point client = scrollView->getClient()->toRoot(Point());
    const Point own = view->toRoot(Point());
    visible.offset(client.x - own.x, client.y - own.y);
    return visible;
}

void TimeLineOverviewBase::onStyleChanged() {
    if (IView* view = getView())
        if (IVisualStyle* style = view->getVisualStyle()) {
            applyStyle(style);
            view->invalidate(view->getSize());
        }
}

void TimeLineOverviewBase::onRemoved(IView*) {
    stopObserving();
}

void TimeLineOverviewBase::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kChanged)) {
        // Several changes in a row lead to one update, since nothing more is posted until the
        // pending message has been handled. Without an observed time line nothing is posted.
        if (!updatePending && observed) {
            updatePending = true;
            postMessage(asObserver(), adopt<IMessage>(new Message(CString(kUpdateAll))), 0);
        }
        return;
    }
    if (isMessageID(message, "onScrollBegin")) {
        // A second begin within a running scroll is ignored, as beginScroll() would replace the
        // starting pixel.
        if (!scrolling)
            beginScroll();
        return;
    }
    if (isMessageID(message, "onScrollUpdate")) {
        if (message.getArgCount() >= 2) {
            // Clamps before the cast, because converting a double outside the int32 range is
            // undefined. Fractions are cut toward zero, -12.7 to -12, and NaN or infinity becomes
            // 0.
            const auto coordinate = [](const Variant& v) {
                const double d = v.asDouble();
                return std::isfinite(d) ? int32(std::clamp(std::trunc(d), -2147483648.0, 2147483647.0)) : 0;
            };
            // Tells endScroll() that offsets came in by message during this scroll. Updates
            // outside a scroll still move the position but do not set it.
            scrollUpdated = scrollUpdated || scrolling;
            scrollTo(Point(coordinate(message.getArg(0)), coordinate(message.getArg(1))), false);
        }
        return;
    }
    if (isMessageID(message, "onScrollEnd")) {
        if (scrolling)
            endScroll();
        return;
    }
    if (isMessageID(message, kUpdateAll) || isMessageID(message, "sizeChanged")) {
        // Cleared before the work, so that a change arriving during the update can post the next
        // one.
        if (isMessageID(message, kUpdateAll))
            updatePending = false;
        // The zoom of a fitted range depends on the view's width and is worked out again when that
        // changes. This is not done for kUpdateAll: setFittedRange() alters the time line, and
        // answering its changes with further ones could go on without end.
        if (isFitted() && !scrollView && isMessageID(message, "sizeChanged"))
            setFittedRange(fitStart, fitEnd);
        updateSize();
        updateScrollPosition();
        if (IView* view = getView())
            view->invalidate(view->getSize());
        return;
    }
    UserControl::notify(subject, message);
}

int32 TimeLineOverviewBase::timeToPixel(double seconds) const {
    const TimeLine* timeLine = getTimeLine();
    return timeLine ? timeLine->timeToPixel(MediaTime(timeLine->getContext(), TimeFormats::kSeconds, seconds)) : 0;
}

// Does not test for a time line, so callers must do so first. The pixel's time is read in the left
// edge's own context and format and then converted to seconds.
double TimeLineOverviewBase::secondsAtPixel(int32 pixel) const {
    const TimeLine* timeLine = getTimeLine();
    const MediaTime& edge = timeLine->getLeftEdge();
    MediaTime t(edge.getContext(), edge.getFormat(), timeLine->pixelToTime(pixel));
    return t.getSeconds();
}

// Where the whole song lies in view coordinates. In a scroll view it is what updateSize() stored.
// A fitted range puts its start at x = 0. Otherwise the current position lies at the middle: in a
// view 400 wide with the position at pixel 1000, a song of 3000 pixels spans -800 to 2200.
Rect TimeLineOverviewBase::getContentRect() const {
    if (scrollView)
        return contentRect;
    const Rect size = getView() ? getView()->getSize() : Rect();
    MediaTime position(getTimeLine() ? getTimeLine()->getContext() : nullptr, TimeFormats::kSeconds, 0.0);
    // A host's position or end may lie at any pixel: the left edge keeps within +-(2^31 - 1),
    // so that the width (right - left) stays a 32-bit number.
    const int64 left = std::clamp<int64>(isFitted() ? -int64(timeToPixel(fitStart))
                                                    : int64(size.getWidth() / 2) - timeToPixel(getPosition(position).getSeconds()),
                                         -2147483647, 2147483647);
    const int64 right = left + timeToPixel(getEndTime());
    return Rect(int32(left), 0, int32(std::clamp<int64>(right, -2147483647 - 1, 2147483647)), size.getHeight());
}

void TimeLineOverviewBase::setFittedRange(double start, double end) {
    // A range that is empty, reversed or not finite resets both ends to 0 and leaves the time
    // line's zoom and length as they are.
    if (!std::isfinite(start) || !std::isfinite(end) || end <= start) {
        fitStart = fitEnd = 0.0;
        return;
    }
    // The start is raised to 0 and the end kept at least a millisecond after it, which keeps the
    // zoom below above zero: -5 to -2 becomes 0 to 0.001.
    fitStart = std::max(0.0, start);
    fitEnd = std::max(end, fitStart + 1e-3);
    const int32 width = getView() ? getView()->getSize().getWidth() : 0;
    if (TimeLine* timeLine = getTimeLine(); timeLine && width > 0) {
        // Room for the range at any zoom the fit asks for.
        const double length = timeLine->getEnd().getSeconds() - timeLine->getStart().getSeconds();
        timeLine->setLength(std::max(length, fitEnd + 1.0));
        timeLine->setPixelWidth(width);
        // Zoom is in seconds per pixel, so a larger value shows more of the song: 120 seconds over
        // 600 pixels give 0.2.
        timeLine->setZoom((fitEnd - fitStart) / double(width));
    }
    if (IView* view = getView())
        view->invalidate(view->getSize());
}

void TimeLineOverviewBase::setZoom(double zoom) {
    if (TimeLine* timeLine = getTimeLine())
        timeLine->setZoom(zoom);
    if (IView* view = getView())
        view->invalidate(view->getSize());
}

// Gestures and scroll updates all set the position here. Negative times become 0, and 0 itself is
// not snapped. A tap snaps to the nearest bar, but only while snapping is enabled; the end of a
// scroll goes through the snapper's own snap(); moves in between are not snapped, so the song
// follows smoothly. Without a snapper the time is used as it is.
void TimeLineOverviewBase::locateSeconds(double seconds, bool snapped, bool toBar) {
    TimeLine* timeLine = getTimeLine();
    if (!timeLine || !std::isfinite(seconds))
        return;
    MediaTime t(timeLine->getContext(), TimeFormats::kSeconds, std::max(seconds, 0.0));
    if (seconds > 0 && snapped) {
        if (TimeSnapper* snapper = getSnapper()) {
            if (toBar) {
                if (snapper->isSnapEnabled())
                    TimeSnapper::snapToBar(t, TimeSnapper::kNearest);
            } else {
                snapper->snap(t, timeLine, TimeSnapper::kNearest, TimeSnapper::kSnapAlways);
            }
        }
    }
    locate(t);
    if (IView* view = getView())
        view->invalidate(view->getSize());
}

// Takes a scroll offset, the reverse of updateScrollPosition(): x = -300 locates song pixel 300.
// An unchanged x is skipped unless the call is final, when it must still be snapped.
void TimeLineOverviewBase::scrollTo(const Point& position, bool final) {
    if (!getTimeLine() || (position.x == lastScrollX && !final))
        return;
    locateSeconds(secondsAtPixel(int32(std::clamp<int64>(-int64(position.x), -2147483647 - 1, 2147483647))), final,
                  false);
    // Set last, so that it ends up as the requested offset even if locating caused onScrolled() to
    // note another.
    lastScrollX = position.x;
}

// Keeps the song pixel at which the gesture starts. Later moves are measured from it and not added
// up, so rounding does not build up over a long drag. The hook runs once all state is set.
void TimeLineOverviewBase::beginScroll() {
    MediaTime position(getTimeLine() ? getTimeLine()->getContext() : nullptr, TimeFormats::kSeconds, 0.0);
    scrollStartPixel = timeToPixel(getPosition(position).getSeconds());
    lastDragX = 0;
    ownDrag = false;
    scrollUpdated = false;
    scrolling = true;
    userScrolling = true;
    onScrollBegin();
}

// dx is the total since beginScroll(). From a start at pixel 500, dx = 30 locates pixel 530 when
// fitted and 470 otherwise. A press that has not moved leaves ownDrag false, as dx then equals the
// initial lastDragX.
void TimeLineOverviewBase::scrollBy(int32 dx) {
    if (!scrolling || !getTimeLine() || dx == lastDragX)
        return;
    ownDrag = true;
    lastDragX = dx;
    // Fitted, the position follows the finger; otherwise the song does.
    const int64 pixel = isFitted() ? int64(scrollStartPixel) + dx : int64(scrollStartPixel) - dx;
    locateSeconds(secondsAtPixel(int32(std::clamp<int64>(pixel, -2147483647 - 1, 2147483647))), false, false);
}

// Locates once more with snapping. userScrolling stays set until that is done, while scrolling is
// cleared first, so a repeated call returns at once.
void TimeLineOverviewBase::endScroll() {
    if (!scrolling)
        return;
    scrolling = false;
    if (getTimeLine() && (ownDrag || (!scrollView && !scrollUpdated))) {
        // A gesture of scrollBy's (or one without a scroll view and its updates) settles where
        // the finger put the song.
        const int64 pixel = isFitted() ? int64(scrollStartPixel) + lastDragX : int64(scrollStartPixel) - lastDragX;
        locateSeconds(secondsAtPixel(int32(std::clamp<int64>(pixel, -2147483647 - 1, 2147483647))), true, false);
    } else if (getTimeLine()) {
        // The offset equals lastScrollX by definition; only the final flag gets it past the test
        // for an unchanged x.
        scrollTo(Point(lastScrollX, 0), true);
    }
    userScrolling = false;
    onScrollEnd();
}

// Stands in for endScroll() after a press without a drag, hence the cleared flags. The point is in
// view coordinates: with the content's left edge at -800, x = 100 is song pixel 900.
void TimeLineOverviewBase::tap(const Point& where) {
    scrolling = false;
    userScrolling = false;
    if (!getTimeLine())
        return;
    const Rect content = getContentRect();
    locateSeconds(secondsAtPixel(where.x - content.left), true, true);
}

void TimeLineOverviewBase::doubleTap() {
    // A fitted strip derives its zoom from range and width, so double tap, wheel and pinch leave
    // it alone.
    if (!isFitted())
        setZoom(defaultZoom);
}

void TimeLineOverviewBase::wheel(float delta, uint32 keys, bool fine) {
    const TimeLine* timeLine = getTimeLine();
    if (!timeLine || isFitted() || !(keys & kModifierMask) || !std::isfinite(delta))
        return;
    const double d = fine ? delta * 0.025 : delta;
    // Positive d zooms in and negative d zooms out, and the factor stays above zero either way: d
    // = 1 gives 0.5, d = -1 gives 2.
    const double factor = d <= 0 ? 1.0 - d : 1.0 / (d + 1.0);
    const double zoom = timeLine->getZoom();
    // Only 70 percent of the step is applied, which softens each turn: factor 0.5 yields 0.65 of
    // the old zoom, factor 2 yields 1.7.
    setZoom(zoom * double(0.3f) + factor * zoom * double(0.7f));
}

void TimeLineOverviewBase::pinch(double scale, bool begin) {
    const TimeLine* timeLine = getTimeLine();
    if (!timeLine || isFitted())
        return;
    // The scale is applied to the zoom at the start of the pinch and not to the current one,
    // otherwise every event would multiply the last. A pinch seen without its begin takes the
    // current zoom if none was stored before. Scale 2 halves the seconds per pixel.
    if (begin || pinchStartZoom <= 0)
        pinchStartZoom = timeLine->getZoom();
    if (scale > 0 && std::isfinite(scale))
        setZoom(pinchStartZoom / scale);
}

void TimeLineOverviewBase::applyStyle(IVisualStyle* style) {
    if (!style)
        return;
    backColor = style->getColor(CString("backcolor"), Color(0, 0, 0, 0));
    outsideColor = style->getColor(CString("backcolor.out"), Color(0, 0, 0, 255));
    // Applies to the loop and marker colors only; both background colors keep their own alpha.
    const float opacity = style->getMetric(CString("opacity"), 1.0f);
    loopActiveColor = withOpacity(style->getColor(CString("loopActive"), Color(0, 0, 255, 255)), opacity);
    loopOffColor = withOpacity(style->getColor(CString("loopOff"), Color(211, 211, 211, 255)), opacity);
    markerColor = withOpacity(style->getColor(CString("marker"), Color(0, 255, 0, 255)), opacity);
    startMarker = share(style->getImage(CString("startMarker")));
    endMarker = share(style->getImage(CString("endMarker")));
    background = share(style->getImage(CString("background")));
}

void TimeLineOverviewBase::paint(IGraphicsPort& port, const Rect& updateRect) {
    if (background && background->getWidth() > 0 && background->getHeight() > 0)
        port.drawImage(background.get(), Rect(0, 0, background->getWidth(), background->getHeight()), updateRect);
    else
        port.fillRect(updateRect, outsideColor);
    if (!getTimeLine())
        return;
    const Rect content = getContentRect();
    // The part of the song to redraw, first in view coordinates. After the translation below, x =
    // 0 is the start of the song: with the content at -800, an update of 0 to 400 becomes 800 to
    // 1200. The areas and both draw methods use these coordinates.
    Rect visible(std::max(content.left, updateRect.left), content.top, std::min(content.right, updateRect.right),
                 content.bottom);
    if (visible.isEmpty())
        return;
    port.saveState();
    port.addTransform(Transform::translation(float(content.left), 0));
    visible.offset(-content.left, 0);
    if (backColor != Color(0, 0, 0, 0))
        port.fillRect(visible, backColor);
    Rect arrangerArea;
    Rect timeArea;
    getAreas(arrangerArea, timeArea);
    drawTimeArea(port, timeArea, visible);
    // Comes after the time area because the position line drawn here also crosses the ruler.
    if (!arrangerArea.isEmpty())
        drawArrangerArea(port, arrangerArea, visible);
    port.restoreState();
}

void TimeLineOverviewBase::draw(const UpdateEvent& event) {
    if (event.port && event.updateRect)
        paint(*event.port, *event.updateRect);
}

bool TimeLineOverviewBase::onMouseWheel(MouseWheelEvent& event) {
    // The base handling goes first; only a turn it does not take can zoom. A turn without modifier
    // that is no zoom is reported as unhandled.
    if (forward(event))
        return true;
    if (!(event.keys & kModifierMask) && !event.isZoom())
        return false;
    // A zooming turn counts as one with a modifier.
    wheel(event.deltaY != 0 ? -event.deltaY : event.deltaX, event.keys | (event.isZoom() ? uint32(kCommand) : 0u),
          event.isContinuous());
    return true;
}

bool TimeLineOverviewBase::onMouseDown(MouseEvent& event) {
    if ((event.keys & kLeftButton) && (event.keys & kCommand)) {
        doubleTap();
        return true;
    }
    return UserControl::onMouseDown(event);
}

bool TimeLineOverviewBase::onGesture(GestureEvent& event) {
    switch (event.getKind()) {
    case GestureEvent::kZoom:
        pinch(event.amount, event.getState() == GestureEvent::kBegin);
        return true;
    case GestureEvent::kDoubleTap:
        doubleTap();
        return true;
    default:
        return forward(event);
    }
}

IMouseHandler* TimeLineOverviewBase::createMouseHandler(const MouseEvent& event) {
    if (scrollView)
        return nullptr;  // the scroll view's drag moves the song
    // Accepts the left button or an event with no keys and buttons at all; other buttons start no
    // drag.
    if (!(event.keys & kLeftButton) && event.keys != 0)
        return nullptr;
    if (event.keys & kCommand)
        return nullptr;  // the default zoom (onMouseDown)
    if (event.clickCount == 2) {
        doubleTap();
        return nullptr;
    }
    return new StripPressHandler(this);
}

//------------------------------------------------------------------------------------------
// SongStripView
//------------------------------------------------------------------------------------------

SongStripView::SongStripView(const Rect& size, SongStripModel& model)
    : TimeLineOverviewBase(Rect(size.left, size.top, size.right, std::max(size.bottom, size.top + kMinHeight))),
      model(model) {}

MediaTime& SongStripView::getPosition(MediaTime& out) const {
    return out.assign(model.position);
}

void SongStripView::locate(const MediaTime& time) {
    // The model is changed before the callback, so a listener that reads the position finds the
    // new one.
    model.position.assign(time);
    if (model.onLocate)
        model.onLocate(model.position);
}

// Both areas are measured from the start of the song, the ruler on top and the rest below it. If
// the content is no taller than the ruler, the lower area is empty and paint() leaves it out.
void SongStripView::getAreas(Rect& arrangerArea, Rect& timeArea) const {
    const Rect content = getContentRect();
    const int32 width = content.getWidth();
    timeArea = Rect(0, 0, width, kRulerHeight);
    arrangerArea = Rect(0, kRulerHeight, width, content.getHeight());
}

void SongStripView::drawTimeArea(IGraphicsPort& port, const Rect& area, const Rect& visible) {
    const Rect band(visible.left, area.top, visible.right, area.bottom);
    // Labels stay whole within the view (content coordinates: the view starts at -left).
    const Rect content = getContentRect();
    // The labels are bounded by the whole visible part and not by the strip being redrawn, so a
    // partial update places them as a full one does.
    const Rect shown = getVisibleArea();
    const auto pixel = [](int64 v) { return int32(std::clamp<int64>(v, -2147483647 - 1, 2147483647)); };
    const Rect labelBounds(pixel(int64(shown.left) - content.left), area.top, pixel(int64(shown.right) - content.left),
                           area.bottom);
    model.timeLine->getRuler().draw(port, rulerStyle.get(), true, true, band, &labelBounds);
}

void SongStripView::drawArrangerArea(IGraphicsPort& port, const Rect& area, const Rect& visible) {
    LoopState& loop = model.timeLine->getRuler().getLoop();
    // A negative start or an end not after the start means there is no loop to show.
    if (loop.loopStart >= 0 && loop.loopEnd > loop.loopStart) {
        const Rect range(timeToPixel(loop.loopStart), area.top, timeToPixel(loop.loopEnd), area.top + 6);
        port.fillRect(range.intersected(Rect(visible.left, area.top, visible.right, area.bottom)),
                      loop.loopActive ? loopActiveColor : loopOffColor);
    }
    // The song's bounds, each image at its own size in the middle of the area.
    const auto drawMarker = [&](IImage* image, bool atEnd) {
        const int64 w = image ? image->getWidth() : 0;
        const int64 h = image ? image->getHeight() : 0;
        if (w <= 0 || h <= 0)
            return;
        // The end image is aligned so that its right edge meets the end of the song: an end at
        // pixel 3000 and a width of 20 give 2980 to 3000. The start image begins at 0.
        const int64 left = atEnd ? int64(timeToPixel(model.endSeconds)) - w : 0;
        const int64 top = int64(area.top) + (int64(area.getHeight()) - h) / 2;
        const auto pixel = [](int64 v) { return int32(std::clamp<int64>(v, -2147483647 - 1, 2147483647)); };
        port.drawImage(image, Rect(0, 0, int32(w), int32(h)),
                       Rect(pixel(left), pixel(top), pixel(left + w), pixel(top + h)));
    };
    drawMarker(startMarker.get(), false);
    drawMarker(endMarker.get(), true);
    const int64 x = timeToPixel(model.position.getSeconds());
    const auto edge = [](int64 v) { return int32(std::clamp<int64>(v, -2147483647 - 1, 2147483647)); };
    // The position line is two pixels wide, lies over loop and markers, and starts at 0 and not at
    // area.top so that it runs through the ruler too.
    port.fillRect(Rect(edge(x - 1), 0, edge(x + 1), area.bottom), markerColor);
}

}  // namespace Tessaly
