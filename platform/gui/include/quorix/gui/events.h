// The event records that views receive, as plain data. Every record starts with the event
// class and type; the payload follows at fixed offsets (the comments give them).
#pragma once

#include "quorix/gui/graphics.h"

namespace Quorix {

struct IView;
struct IColorScheme;

enum EventClass : uint32 {
    kKeyEventClass = 1,
    kMouseEventClass = 2,
    kMouseWheelEventClass = 3,
    kGestureEventClass = 4,
    kDragEventClass = 7,
    kTooltipEventClass = 9,
    kViewEventClass = 11,
    kDisplayChangedEventClass = 12,
    kColorSchemeEventClass = 13,
};

struct GUIEvent {
    uint32 eventClass = 0;
    uint32 eventType = 0;

    constexpr GUIEvent() = default;
    constexpr GUIEvent(uint32 eventClass, uint32 eventType) : eventClass(eventClass), eventType(eventType) {}
};

// Modifier and button bits of the key words.
enum KeyState : uint32 {
    kLeftButton = 1,
    kMiddleButton = 2,
    kRightButton = 4,
    kShift = 8,
    kCommand = 16,
    kOption = 32,
    kControl = 64,
    kModifierMask = 120,  // kShift | kCommand | kOption | kControl
};

struct KeyEvent : GUIEvent {
    enum Type : uint32 { kKeyDown = 0, kKeyUp = 1 };

    uint64 reserved = 0;
    uint32 virtualKey = 0;  // +16
    uint16 character = 0;   // +20, 0 when none
    uint16 reserved2 = 0;
    uint32 modifiers = 0;  // +24, KeyState bits
    uint32 reserved3 = 0;

    KeyEvent(uint32 type = kKeyDown, uint32 virtualKey = 0, uint16 character = 0, uint32 modifiers = 0)
        : GUIEvent(kKeyEventClass, type), virtualKey(virtualKey), character(character), modifiers(modifiers) {}
};

// 56 bytes. An empty event: type 0, keys 0, clickCount 3, tail all ones.
struct MouseEvent : GUIEvent {
    enum Type : uint32 { kMouseDown = 0, kMouseUp = 1, kMouseEnter = 2, kMouseMove = 3, kMouseLeave = 4 };

    uint64 reserved = 0;
    uint32 keys = 0;        // +16, KeyState bits
    uint32 clickCount = 3;  // +20
    uint32 reserved2[4] = {};
    Point where;             // +40, view coordinates
    uint64 tail = ~uint64(0);  // +48

    MouseEvent(uint32 type = kMouseDown, Point where = Point(), uint32 keys = 0)
        : GUIEvent(kMouseEventClass, type), keys(keys), where(where) {}
};
static_assert(sizeof(MouseEvent) == 56);

// One turn of a wheel or one scroll of a touchpad. The event type is the direction; delta is
// the amount in that direction (never negative): wheel notches, or with kContinuous an amount
// that the device measures continuously (a touchpad's pixels), not a count of notches.
// deltaX and deltaY give the same movement by axis.
struct MouseWheelEvent : GUIEvent {
    enum Direction : uint32 { kWheelUp = 0, kWheelDown = 1, kWheelLeft = 2, kWheelRight = 3 };
    // Bits of options: kZoom marks a turn that asks to zoom whatever the modifier keys (a
    // touchpad's pinch delivered as a wheel).
    enum Options : uint32 { kContinuous = 1, kZoom = 4 };

    uint64 reserved = 0;
    Point where;       // +16, view coordinates
    uint32 keys = 0;   // +24, KeyState bits
    float delta = 0;   // +28
    float deltaX = 0;  // +32, in lines; positive to the right
    float deltaY = 0;  // +36, positive downwards
    uint32 options = 0;  // +40
    uint32 reserved2 = 0;

    // The direction of the larger movement (vertical when both are equal), with its amount.
    MouseWheelEvent(Point where = Point(), float deltaX = 0, float deltaY = 0, uint32 keys = 0, uint32 options = 0)
        : GUIEvent(kMouseWheelEventClass, directionOf(deltaX, deltaY)),
          where(where),
          keys(keys),
          delta(amountOf(deltaX, deltaY)),
          deltaX(deltaX),
          deltaY(deltaY),
          options(options) {}

    bool isContinuous() const { return (options & kContinuous) != 0; }
    bool isZoom() const { return (options & kZoom) != 0; }

    static constexpr uint32 directionOf(float deltaX, float deltaY) {
        if (magnitude(deltaY) >= magnitude(deltaX))
            return deltaY < 0 ? kWheelUp : kWheelDown;
        return deltaX < 0 ? kWheelLeft : kWheelRight;
    }
    static constexpr float amountOf(float deltaX, float deltaY) {
        return magnitude(deltaY) >= magnitude(deltaX) ? magnitude(deltaY) : magnitude(deltaX);
    }

private:
    static constexpr float magnitude(float value) { return value < 0 ? -value : value; }
};
static_assert(sizeof(MouseWheelEvent) == 48);

// Event type: the gesture state in the low three bits, the kind in bits 16 to 20.
struct GestureEvent : GUIEvent {
    enum State : uint32 { kBegin = 1, kChanged = 2, kEnd = 3, kFailed = 4, kPossible = 5 };
    enum Kind : uint32 { kSwipe = 1, kZoom = 2, kRotate = 3, kLongPress = 4, kSingleTap = 5, kDoubleTap = 6 };

    double amount = 0;  // +8
    Point where;         // +16
    uint8 reserved[16] = {};
    uint32 touchCount = 0;  // +40
    uint32 reserved2 = 0;

    static constexpr uint32 makeType(uint32 kind, uint32 state) { return ((kind & 0x1F) << 16) | (state & 7); }
    uint32 getState() const { return eventType & 7; }
    uint32 getKind() const { return (eventType >> 16) & 0x1F; }

    GestureEvent(uint32 kind = kSingleTap, uint32 state = kBegin, Point where = Point(), double amount = 0)
        : GUIEvent(kGestureEventClass, makeType(kind, state)), amount(amount), where(where) {}
};

// One touch of a touch event.
struct TouchInfo {
    enum State : int32 { kDown = 0, kMoved = 1, kUp = 2, kCanceled = 3 };
    int64 id = 0;
    Point where;
    int32 state = kDown;
};

// The touches current at a touch event.
struct ITouchCollection : IUnknown {
    QUORIX_DECLARE_IID(0x7B53B2E0, 0x6E2C, 0x4B0F, 0xA0, 0x6B, 0x0E, 0x5C, 0x2A, 0x9D, 0x31, 0x48)
    virtual int32 countTouches() = 0;
    // False (out unchanged) for an index or id that names no touch.
    virtual bool getTouch(TouchInfo& out, int32 index) = 0;
    virtual bool getTouchById(TouchInfo& out, int64 id) = 0;

protected:
    ~ITouchCollection() = default;
};

struct TouchEvent : GUIEvent {
    enum Type : uint32 { kBegin = 0, kMove = 1, kEnter = 2, kEnd = 3, kCancel = 4, kLeave = 5 };

    uint8 reserved[32] = {};
    ITouchCollection* touches = nullptr;  // +40, not retained
    int64 touchId = 0;                    // +48

    TouchEvent(uint32 type = kBegin, ITouchCollection* touches = nullptr, int64 touchId = 0)
        : touches(touches), touchId(touchId) {
        eventType = type;
    }
};

struct DragEvent : GUIEvent {
    enum Type : uint32 { kDragEnter = 0, kDragOver = 1, kDragLeave = 2, kDrop = 3 };

    uint32 keys = 0;  // +8, KeyState bits of the modifier keys held
    uint32 reserved = 0;
    Point where;  // +16
    uint64 reserved2 = 0;
    IUnknown* session = nullptr;  // +32, not retained

    DragEvent(uint32 type = kDragEnter, Point where = Point(), IUnknown* session = nullptr, uint32 keys = 0)
        : GUIEvent(kDragEventClass, type), keys(keys), where(where), session(session) {}
};

// The tool tip a tracking view fills in.
struct ITooltip : IUnknown {
    QUORIX_DECLARE_IID(0x2F8E6A41, 0x9C07, 0x4D55, 0xB1, 0x3A, 0x7D, 0x0E, 0x64, 0xC9, 0x82, 0x1B)
    virtual void getText(String& text) = 0;
    virtual void setText(const String& text) = 0;
    virtual void show() = 0;
    // Shows the present text again where the tip stands (after its text changed).
    virtual void update() = 0;
    // How long the tip stays once shown, in milliseconds; -1: until the pointer leaves.
    virtual void setDuration(int32 milliseconds) = 0;

protected:
    ~ITooltip() = default;
};

// Whoever follows the pointer for the tool tips of tracking views (kViewTooltipTracking) and
// hands them their TooltipEvents.
struct ITooltipTracking : IUnknown {
    QUORIX_DECLARE_IID(0xD88E4918, 0xCA42, 0x49E3, 0xAF, 0x6E, 0xFF, 0x0F, 0x15, 0x7A, 0xE5, 0xBF)

    // The view's tip text may have changed under a pointer that stands still: when the tracker
    // follows the pointer over that view, it sends the view a move event at the pointer.
    virtual void refreshTooltip(IView* view) = 0;

protected:
    ~ITooltipTracking() = default;
};

struct TooltipEvent : GUIEvent {
    enum Type : uint32 { kBegin = 0, kEnd = 1, kMove = 2 };

    uint64 reserved = 0;
    ITooltip* tooltip = nullptr;  // +16, not retained
    Point where;                  // +24

    TooltipEvent(uint32 type = kBegin, ITooltip* tooltip = nullptr, Point where = Point())
        : GUIEvent(kTooltipEventClass, type), tooltip(tooltip), where(where) {}
};

struct ViewEvent : GUIEvent {
    enum Type : uint32 {
        kDraw = 0,
        kViewEvent1 = 1,
        kActivate = 2,
        kDeactivate = 3,
        kAttached = 4,
        kRemoved = 5,
        kSized = 6,
        kMoved = 7,
        kChildSized = 8,
    };

    uint64 reserved = 0;
    union {
        IView* other;  // +16: attached, removed (the parent)
        Point delta;   // +16: sized, moved, child sized
    };
    IView* child = nullptr;  // +24: child sized

    explicit ViewEvent(uint32 type = kViewEvent1) : GUIEvent(kViewEventClass, type), other(nullptr) {}
    ViewEvent(uint32 type, Point delta, IView* child = nullptr)
        : GUIEvent(kViewEventClass, type), delta(delta), child(child) {}
    ViewEvent(uint32 type, IView* other) : GUIEvent(kViewEventClass, type), other(other) {}
};

// A view event of type kDraw: paint the update rectangle (view coordinates) through the port.
struct UpdateEvent : GUIEvent {
    uint64 reserved = 0;
    IGraphicsPort* port = nullptr;        // +16, not retained
    const Rect* updateRect = nullptr;  // +24

    UpdateEvent(IGraphicsPort* port, const Rect* updateRect)
        : GUIEvent(kViewEventClass, ViewEvent::kDraw), port(port), updateRect(updateRect) {}
};

struct DisplayChangedEvent : GUIEvent {
    uint64 reserved = 0;
    float contentScaleFactor = 1;  // +16
    uint32 reserved2 = 0;

    explicit DisplayChangedEvent(float contentScaleFactor = 1)
        : GUIEvent(kDisplayChangedEventClass, 0), contentScaleFactor(contentScaleFactor) {}
};

struct ColorSchemeEvent : GUIEvent {
    uint64 reserved = 0;
    IColorScheme* scheme = nullptr;  // +16, not retained

    explicit ColorSchemeEvent(IColorScheme* scheme = nullptr) : GUIEvent(kColorSchemeEventClass, 0), scheme(scheme) {}
};

}  // namespace Quorix

extern "C" {

// The process-wide tool-tip tracker (not retained: it unsets itself before it goes); null: none.
QUORIX_GUI_API void SetTooltipTracking(Quorix::ITooltipTracking* tracking);
QUORIX_GUI_API Quorix::ITooltipTracking* GetTooltipTracking();
// Asks the tracker, when there is one, to refresh the view's tool tip.
QUORIX_GUI_API void RefreshViewTooltip(Quorix::IView* view);

}  // extern "C"
