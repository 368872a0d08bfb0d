// The song overviews: a strip in which the song lies on a time line and the song position
// stays under the middle while the content moves beneath it.
//
// TimeLineOverviewBase sizes the content from the song's end, turns the user's scrolling into
// a new song position (snapped to the nearest position when the gesture ends, whatever the
// snap switch says; a position before the song's start locates to 0 unsnapped), zooms with
// the wheel (with a modifier), a pinch or a double tap (back to the default zoom), locates on a
// tap (to the nearest bar while snapping is on), paints the background and hands the content
// to its derived class.
//
// SongStripView is the song strip over a SongStripModel: the ruler band on top (bars and beats
// or seconds, as the ruler's format says), the loop range and the song position line below.
// While it is attached, the strip observes its time line and the ruler: their "changed" posts
// one "updateAll" to the strip, which then redraws as a whole (so a zoom or a format chosen
// elsewhere shows).
//
// Style: colours "backcolor" (behind the song; transparent: none), "backcolor.out" (outside
// it), "loopActive", "loopOff", "marker" and the metric "opacity" (of the last three); images
// "background" (stretched over what is painted, in place of "backcolor.out"), "startMarker"
// (from the song's start on) and "endMarker" (up to the song's end); and the ruler's entries
// (see TimeRuler::draw). The view's own style is applied when it is attached, and again on
// onStyleChanged; attaching posts an "updateAll".
//
// In a scroll view (found up the parents when the view is attached) the view is as wide as the
// song plus the scroll view's visible width, the song starting half that width in, and the
// scroll view's position keeps the song position under the middle: the scroll view's drags
// move the position, and the view creates no mouse handler of its own. Without a scroll view
// the view scrolls its content itself (the song moves beneath the middle, or a fitted range).
#pragma once

#include <functional>

#include "quorix/gui/scrollview.h"
#include "quorix/gui/view.h"
#include "tessaly/views/control/usercontrol.h"
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timesnapper.h"

namespace Tessaly {

class TimeLineOverviewBase : public UserControl, public IScrollClient {
public:
    DECLARE_CLASS_ABSTRACT(TimeLineOverviewBase, UserControl)

    // IUnknown: IScrollClient, then UserControl's interfaces.
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return UserControl::retain(); }
    uint32 release() override { return UserControl::release(); }

    static constexpr double kDefaultZoom = 0.02;
    static constexpr int32 kTapSlop = 4;  // pixels a press may move and still be a tap

    explicit TimeLineOverviewBase(const Rect& size);
    // Stops observing and drops what it posted.
    ~TimeLineOverviewBase() override;

    virtual TimeLine* getTimeLine() const = 0;
    virtual TimeSnapper* getSnapper() const = 0;
    virtual double getEndTime() const = 0;  // seconds
    virtual MediaTime& getPosition(MediaTime& out) const = 0;
    virtual void locate(const MediaTime& time) = 0;
    virtual void drawArrangerArea(IGraphicsPort& port, const Rect& area, const Rect& visible) = 0;
    virtual void drawTimeArea(IGraphicsPort& port, const Rect& area, const Rect& visible) = 0;
    virtual void getAreas(Rect& arrangerArea, Rect& timeArea) const = 0;

    void setZoom(double zoom);
    int32 timeToPixel(double seconds) const;
    // Where the song lies in view coordinates: in a scroll view from half the visible width on
    // (updateSize); otherwise the position under the middle, or with a fitted range that range's
    // start at the left edge.
    Rect getContentRect() const;
    // The part of the view that shows: in a scroll view its visible part, otherwise the view.
    Rect getVisibleArea() const;

    // The enclosing scroll view while attached (null: none).
    IScrollView* getScrollView() const { return scrollView.get(); }
    // In a scroll view: the view becomes the song's width plus the visible width, the song
    // starting half the visible width in. Without one nothing changes.
    void updateSize();
    // In a scroll view: scrolls it so that the song position lies under the middle.
    void updateScrollPosition();
    // IScrollClient: a move of the scroll view that the user did not make is the position
    // scrollTo compares with.
    void onScrolled(IScrollView* scrollView, bool byUser) override;
    // The user moves the content (a scroll gesture is under way): the song position is not
    // followed while it is set.
    bool isUserScrolling() const { return userScrolling; }

    // Shows the range from start to end (seconds) across the view's width: the time line's
    // zoom is fitted to the width, the song stays and the position moves through it, a drag
    // moves the position with the finger, and zoom gestures change nothing. Again on every
    // change of the range or the width; end <= start: the position under the middle again.
    void setFittedRange(double start, double end);
    bool isFitted() const { return fitEnd > fitStart; }

    // The gestures, as the event hooks and the window's tests drive them.
    void beginScroll();
    void scrollBy(int32 dx);  // dx since the gesture began: the content follows the finger
    void endScroll();
    // Hooks: a scroll gesture began (before its first locate), and ended (after its last).
    virtual void onScrollBegin() {}
    virtual void onScrollEnd() {}
    void tap(const Point& where);
    void doubleTap();
    void wheel(float delta, uint32 keys, bool fine);
    void pinch(double scale, bool begin);
    bool isScrolling() const { return scrolling; }

    // Paints the background and the content into port (view coordinates).
    void paint(IGraphicsPort& port, const Rect& updateRect);
    // Reads the style's entries; derived views read theirs too.
    virtual void applyStyle(IVisualStyle* style);
    // The view's style changed: read again (its own, or its nearest parent's) and drawn anew.
    void onStyleChanged();
    bool isUpdatePending() const { return updatePending; }

    // "changed" of the time line or its ruler posts "updateAll" (once until it arrives);
    // "updateAll" and "sizeChanged" size the view anew, scroll it to the position (in a scroll
    // view) and redraw the whole view. A scroll view's messages move the
    // song position as its scrolling does: "onScrollBegin" begins a gesture, "onScrollUpdate"
    // (x, y: the scroll position, integers or doubles cut toward zero) is scrollTo, unsnapped,
    // "onScrollEnd" ends a gesture with scrollTo of the last x, snapped.
    // scrollTo: the song position at the pixel -x (left of the song's start: 0, never
    // snapped); only when x differs from the last one applied or final is set.
    void scrollTo(const Point& position, bool final);
    void notify(ISubject* subject, const IMessage& message) override;

    // UserControl
    void onAttached(IView* parent) override;
    void onRemoved(IView* parent) override;
    void draw(const UpdateEvent& event) override;
    // The wheel zooms with a modifier or a zooming turn (finer for a continuous one).
    bool onMouseWheel(MouseWheelEvent& event) override;
    // A primary press with the command modifier zooms to the default.
    bool onMouseDown(MouseEvent& event) override;
    bool onGesture(GestureEvent& event) override;
    IMouseHandler* createMouseHandler(const MouseEvent& event) override;

protected:
    double defaultZoom = kDefaultZoom;
    Color backColor{0, 0, 0, 0};
    Color outsideColor{0, 0, 0, 255};
    Color loopActiveColor{0, 0, 255, 255};
    Color loopOffColor{211, 211, 211, 255};
    Color markerColor{0, 255, 0, 255};
    AutoPtr<IImage> startMarker;  // shared
    AutoPtr<IImage> endMarker;
    AutoPtr<IImage> background;

private:
    bool scrolling = false;
    bool userScrolling = false;
    bool ownDrag = false;  // the gesture is scrollBy's, not the scroll view's
    bool scrollUpdated = false;  // the gesture has had an "onScrollUpdate"
    int32 scrollStartPixel = 0;  // the position's pixel when the gesture began
    int32 lastDragX = 0;  // scrollBy's dx last applied
    int32 lastScrollX = 0;  // the scroll view's x last applied
    Borrowed<IScrollView> scrollView;  // while attached below it
    Borrowed<IView> scrollOwner;  // the scroll view's view: reached up the parents while alive
    Rect contentRect;  // in a scroll view: where the song lies (updateSize)
    double pinchStartZoom = 0;
    AutoPtr<TimeLine> observed;  // while attached
    bool updatePending = false;
    double fitStart = 0.0, fitEnd = 0.0;  // seconds; empty: not fitted

    void stopObserving();
    void forgetScrollView();

    double secondsAtPixel(int32 pixel) const;
    void locateSeconds(double seconds, bool snapped, bool toBar);
};

// What the song strip shows and where it locates.
struct SongStripModel {
    AutoPtr<TimeLine> timeLine;
    AutoPtr<TimeSnapper> snapper;
    MediaTime position;  // the song position
    double endSeconds = 0.0;
    // Asks the host to move the song position; the strip shows it at once.
    std::function<void(const MediaTime&)> onLocate;
};

class SongStripView : public TimeLineOverviewBase {
public:
    DECLARE_CLASS_ABSTRACT(SongStripView, TimeLineOverviewBase)

    static constexpr int32 kRulerHeight = 24;
    static constexpr int32 kMinHeight = 44;  // a touch target

    SongStripView(const Rect& size, SongStripModel& model);

    SongStripModel& getModel() const { return model; }

    TimeLine* getTimeLine() const override { return model.timeLine.get(); }
    TimeSnapper* getSnapper() const override { return model.snapper.get(); }
    double getEndTime() const override { return model.endSeconds; }
    MediaTime& getPosition(MediaTime& out) const override;
    void locate(const MediaTime& time) override;
    void drawArrangerArea(IGraphicsPort& port, const Rect& area, const Rect& visible) override;
    void drawTimeArea(IGraphicsPort& port, const Rect& area, const Rect& visible) override;
    void getAreas(Rect& arrangerArea, Rect& timeArea) const override;

    void setRulerStyle(IVisualStyle* style) { rulerStyle = share(style); }

private:
    SongStripModel& model;  // the owner keeps it as long as the view
    AutoPtr<IVisualStyle> rulerStyle;
};

}  // namespace Tessaly
