// LyricsDisplay: the view of the lyrics as wrapped lines of words. It follows the song position
// of its model's source, finds the event being sung, keeps its line a third of the way down
// the visible height (scrolling there smoothly), paints past, current and future words in
// their colours and dims words outside an active loop; Ctrl+wheel and pinch change the font
// size (kept in the setup). In edit mode it shows the ruler above each line, a caret and a
// selection, and takes keys, text input and the Edit commands.
//
// Its look is its view's visual style (its own or its nearest parent's), read at attach and
// when it gets another. Its view can take the keyboard focus: at attach, and when the setup's
// look changes in edit mode.
//
// The display scrolls itself: the page that holds it tells the visible height and draws it
// translated by -getScrollTop(). All points and update rectangles are in content coordinates.
// Time is the signal handler's clock; tick() runs the caret blink and the scroll animation.
//
// The display is a user control: inside a view tree its view hands it the events (a press is
// followed by its MouseHandler, a pinch comes through its GestureHandler); a page that draws it
// itself calls the functions below directly. Its view owns it, so it is made through create:
//     LyricsDisplay::Handle display = LyricsDisplay::create(model, Rect(0, 0, 300, 400));
//     display->attached();
#pragma once

#include "quorix/component/component.h"
#include "quorix/gui/events.h"
#include "tessaly/views/control/usercontrol.h"
#include "tessaly/views/lyrics/lyricsmodel.h"

namespace Tessaly {

class LyricsDisplay : public UserControl {
public:
    // Virtual keys of the display.
    static constexpr uint32 kKeyLeaveEdit = 9;
    static constexpr uint32 kKeyPageDown = 0x11;
    static constexpr uint32 kKeyPageUp = 0x12;
    // Cursors of the view: outside edit mode, and over the text in edit mode.
    static constexpr int32 kCursorDefault = 0;
    static constexpr int32 kCursorText = 8;
    static constexpr double kCaretPeriod = 0.5;
    static constexpr double kScrollSeconds = 0.2;

    // Command target of the display: "Edit" "Copy", "Paste", "Cut", "Select All".
    class DisplayComponent : public Component {
    public:
        DECLARE_CLASS_ABSTRACT(DisplayComponent, Component)
        struct CommandRecord {
            const char* category;
            const char* name;
            bool (DisplayComponent::*handler)(const CommandMsg& message);
        };
        static const CommandRecord commands[];

        explicit DisplayComponent(LyricsDisplay* display = nullptr) : display(display) {}
        bool checkCommandCategory(const CommandMsg& message) override;
        bool interpretCommand(const CommandMsg& message) override;

    private:
        LyricsDisplay* display;  // the owner
        bool onCopy(const CommandMsg& message);
        bool onPaste(const CommandMsg& message);
        bool onCut(const CommandMsg& message);
        bool onSelectAll(const CommandMsg& message);
    };

    // The display with its view: both go when the handle goes (the view holds the display).
    class Handle {
    public:
        Handle() = default;
        LyricsDisplay* operator->() const { return display.get(); }
        LyricsDisplay& operator*() const { return *display; }
        LyricsDisplay* get() const { return display.get(); }
        IView* getView() const { return view.get(); }
        explicit operator bool() const { return display != nullptr; }

    private:
        friend class LyricsDisplay;
        AutoPtr<LyricsDisplay> display;  // a reference of the handle's own besides the view's
        AutoPtr<IView> view;
    };
    static Handle create(LyricsDisplayModelBase* model, const Rect& size);

    ~LyricsDisplay() override;

    LyricsDisplayModelBase& getModel() const { return *model; }
    DisplayComponent& getComponent() { return *component; }
    const Rect& getSize() const { return size; }

    // Entering and leaving the page: observes the source and the setup while attached.
    void attached();
    void removed();
    bool isAttached() const { return attachedFlag; }
    void setSize(const Rect& newSize);
    void applyVisualStyle(IVisualStyle& style);
    // The look of the view: its visual style (or its nearest parent's) read into the model's
    // style; at attach and whenever the view's style changes.
    void onStyleChanged();
    // Gives the view that style (shared) and reads it; an attached display lays out again.
    void setVisualStyle(IVisualStyle* style);

    // The visible height of the page (0: no scrolling).
    void setVisibleHeight(int32 height);
    int32 getVisibleHeight() const { return visibleHeight; }
    int32 getContentHeight() const { return contentHeight; }
    float getScrollTop() const { return scrollTop; }
    float getScrollTarget() const { return scrollTarget; }
    void scrollTo(float top, bool animated);
    // Whether following the song scrolls smoothly (on by default) or jumps.
    void setAnimated(bool on) { animated = on; }

    void updateCurrentEvent(const MediaTime& time, bool force);
    void makeEventVisible(EventRegion* region, TimeEvent* event, bool deferred);
    void onTransportTimeChanged(const MediaTime& time);
    void updateLayout();
    // With the model's hasInputField: a child edit box in edit mode, a text box otherwise, bound
    // to the model's text and as large as the display.
    void updateInputField();
    IView* getInputField() const { return inputField.get(); }

    EventRegion* getCurrentRegion() const { return currentRegion.get(); }
    TimeEvent* getCurrentEvent() const { return currentEvent.get(); }
    const MediaTimeRange& getCurrentRange() const { return currentRange; }
    // Searches and repaints asked for so far (for tests and benchmarks).
    int32 countSearches() const { return searches; }
    int32 countRedraws() const { return redraws; }
    // The whole view wants painting again; cleared by draw.
    bool needsRedraw() const { return dirty; }

    void draw(IGraphicsPort& port, const Rect& updateRect);

    // Input; points in content coordinates. Answers whether the event was handled.
    bool mousePress(const MouseEvent& event);
    bool mouseDrag(const MouseEvent& event);
    bool mouseRelease(const MouseEvent& event);
    bool wheel(const MouseWheelEvent& event, bool precise);
    // A pinch: begin, change (scale relative to the start), end, cancel.
    enum ZoomPhase { kZoomBegin, kZoomChange, kZoomEnd, kZoomCancel };
    bool onZoom(ZoomPhase phase, double scale);
    bool isLiveZoom() const { return liveZoom; }
    // A pinch begins (on) or ends: the controller of the view (its ILiveSizeController) is told,
    // with the visible part of the display at the begin.
    void setLiveZoom(bool on);
    bool keyDown(const KeyEvent& event);
    int32 getCursor() const { return cursor; }
    bool mouseEnter();
    bool mouseLeave();

    // Caret blink and scroll animation at the clock's time.
    void tick();
    bool isCaretVisible() const { return caretVisible; }
    bool isCaretBlinking() const { return caretDue >= 0; }
    Rect getCaretRect();

    void notify(ISubject* subject, const IMessage& message) override;

    // The user control: its view's events.
    Quorix::IMouseHandler* createMouseHandler(const MouseEvent& event) override;
    Quorix::ITouchHandler* createTouchHandler(const Quorix::TouchEvent& event) override;
    // The controller: the DisplayComponent (no reference added).
    Quorix::IUnknown* getObject() override;
    void onAttached(IView* parent) override;
    void onRemoved(IView* parent) override;
    void onSize(const Point& delta) override;
    void draw(const Quorix::UpdateEvent& event) override;
    bool onMouseEnter(MouseEvent& event) override;
    bool onMouseLeave(MouseEvent& event) override;
    // Ctrl+wheel zooms outside edit mode; else the view's own handling takes the wheel.
    bool onMouseWheel(MouseWheelEvent& event) override;
    // A pinch (GestureEvent::kZoom): begin, change, end; a failed one is cancelled.
    bool onGesture(Quorix::GestureEvent& event) override;
    bool onKeyDown(KeyEvent& event) override;

    class MouseHandler;
    class GestureHandler;

private:
    LyricsDisplay(LyricsDisplayModelBase* model, const Rect& size);

    AutoPtr<LyricsDisplayModelBase> model;
    AutoPtr<DisplayComponent> component;
    Rect size;
    AutoPtr<EventRegion> currentRegion;
    AutoPtr<TimeEvent> currentEvent;
    AutoPtr<EventRegion> pendingRegion;  // of a posted "makeEventVisible"
    AutoPtr<TimeEvent> pendingEvent;
    MediaTimeRange currentRange;
    double gridPosition = -1.0;
    bool liveZoom = false;
    float zoomStartSize = 0;
    bool caretVisible = false;
    double lastInputTime = -1.0;
    int64 caretDue = -1;  // ms on the signal handler's clock; -1: stopped
    int32 clickCount = 0;
    int32 cursor = 0;
    bool attachedFlag = false;
    bool dirty = true;
    int32 searches = 0;
    int32 redraws = 0;
    int32 visibleHeight = 0;
    int32 contentHeight = 0;
    float scrollTop = 0;
    float scrollTarget = 0;
    float scrollFrom = 0;
    int64 scrollStart = -1;
    bool animated = true;
    MediaTimeRange window;
    AutoPtr<IView> inputField;
    bool inputFieldEdits = false;  // the field is an edit box

    static double now();
    static int64 nowMs();
    void invalidate();
    // The view takes the keyboard focus.
    void takeFocus();
    void restartCaretBlink();
    void stopCaretBlink();
    void onCaretTimer();
    void countClick();
    Point handlerPoint(const Point& where) const;
    bool isEditMode() const;
    void drawSelection(IGraphicsPort& port);
    void showFirstEventOfRegion(EventRegion* region, bool force);
    void showLastEventOfRegion(EventRegion* region, bool force);
    void makeRectVisible(const Rect& rect);
    void clearCurrent();
    void setFontSize(float size);
    float blockTextWidth(const LyricsTextLayout::Block& block, int32 from, int32 to, bool edit);
};

}  // namespace Tessaly
