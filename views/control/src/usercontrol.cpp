// The drawn controls' base: view set-up, event dispatch, mouse and touch handlers.
#include "tessaly/views/control/usercontrol.h"
#include "tessaly/views/control/viewaccessor.h"

#include "quorix/gui/appservices.h"

namespace Tessaly {

using namespace Quorix;

namespace {

// A control with an empty rectangle, no style and an empty title, with one reference for the
// caller besides its view's (whose first reference the control keeps until taken).
Object* createUserControl() {
    auto* control = new UserControl;
    // On the normal path the count goes from 1 at creation to 2 with setDelegate(), back to 1 with
    // release() in the constructor, and to 2 here. Without this step the returned pointer would
    // rest on the view's reference alone.
    control->retain();
    return control;
}

}  // namespace

DEFINE_CLASS_RECORD(UserControl, Object, nullptr, createUserControl, false)

UserControl::UserControl(const Rect& size, StyleFlags style, const String& title) {
    // viewOwner holds the reference, while view is the plain pointer the other methods use, so
    // they do not depend on viewOwner still being filled.
    viewOwner = createViewInstance(kViewClass);
    view = viewOwner.get();
    if (!view)
        return;
    // Without a delegate host nobody takes the control over, so the constructor leaves before
    // release() and the creator's reference stays.
    auto host = queryInterfacePtr<IViewDelegateHost>(view);
    if (!host)
        return;
    // Must come before release(): the other way round the count would fall from 1 to 0 and destroy
    // the object inside its own constructor.
    host->setDelegate(this);  // the view's reference
    release();                // the view is the owner now
    // Runs while a derived class is not yet constructed, so an event the view sends back from here
    // reaches UserControl's own handlers, not the overrides.
    setupView(ViewAccessor(view), size, style, title);
}

UserControl::~UserControl() = default;

tresult UserControl::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewDelegate)
    QUORIX_QUERY_INTERFACE(iid, object, IViewHandlerFactory)
    return Object::queryInterface(iid, object);
}

// Passes an event to the view's default handling; false when there is no view. The base versions
// of the handlers below end here, so an override that does not call its base version skips the
// default handling.
bool UserControl::forward(GUIEvent& event) {
    return view && view->handleEventDefault(event);
}

// Picks the handler by event class, then by type. The casts are unchecked, so the sender must
// build the event type that belongs to its class. The result tells whether the event was handled:
// handlers returning bool decide for themselves, and for most handlers without a result true is
// returned.
bool UserControl::onEvent(GUIEvent& event) {
    switch (event.eventClass) {
        case kKeyEventClass: {
            auto& key = static_cast<KeyEvent&>(event);
            if (event.eventType == KeyEvent::kKeyDown)
                return onKeyDown(key);
            if (event.eventType == KeyEvent::kKeyUp)
                return onKeyUp(key);
            return false;
        }
        case kMouseEventClass: {
            auto& mouse = static_cast<MouseEvent&>(event);
            switch (event.eventType) {
                case MouseEvent::kMouseDown:
                    return onMouseDown(mouse);
                case MouseEvent::kMouseUp:
                    return onMouseUp(mouse);
                case MouseEvent::kMouseEnter:
                    return onMouseEnter(mouse);
                case MouseEvent::kMouseMove:
                    return onMouseMove(mouse);
                case MouseEvent::kMouseLeave:
                    return onMouseLeave(mouse);
                default:
                    return false;
            }
        }
        case kMouseWheelEventClass:
            return onMouseWheel(static_cast<MouseWheelEvent&>(event));
        case kGestureEventClass:
            return onGesture(static_cast<GestureEvent&>(event));
        // Handed on as a plain GUIEvent, without a cast, as is class 8 below.
        case 6:
            return onEventClass6(event);
        case kDragEventClass: {
            auto& drag = static_cast<DragEvent&>(event);
            switch (event.eventType) {
                case DragEvent::kDragEnter:
                    return onDragEnter(drag);
                case DragEvent::kDragOver:
                    return onDragOver(drag);
                case DragEvent::kDragLeave:
                    return onDragLeave(drag);
                case DragEvent::kDrop:
                    return onDrop(drag);
                default:
                    return false;
            }
        }
        case 8:
            return onEventClass8(event);
        case kTooltipEventClass:
            return onTrackTooltip(static_cast<TooltipEvent&>(event));
        case kViewEventClass: {
            auto& viewEvent = static_cast<ViewEvent&>(event);
            switch (event.eventType) {
                case ViewEvent::kDraw:
                    // A draw event arrives as an UpdateEvent, so the ViewEvent fields are not used
                    // for it.
                    draw(static_cast<UpdateEvent&>(event));
                    return true;
                case ViewEvent::kViewEvent1:
                    onViewEvent1();
                    // Reports "not handled" although the hook ran, unlike the other view events
                    // here.
                    return false;
                case ViewEvent::kActivate:
                    onActivate(true);
                    return true;
                case ViewEvent::kDeactivate:
                    onActivate(false);
                    return true;
                case ViewEvent::kAttached:
                    onAttached(viewEvent.other);
                    return true;
                case ViewEvent::kRemoved:
                    onRemoved(viewEvent.other);
                    return true;
                case ViewEvent::kSized:
                    onSize(viewEvent.delta);
                    return true;
                case ViewEvent::kMoved:
                    onViewMoved(viewEvent.delta);
                    return true;
                case ViewEvent::kChildSized:
                    onChildSized(viewEvent.child, viewEvent.delta);
                    return true;
                default:
                    return false;
            }
        }
        case kDisplayChangedEventClass:
            onDisplayPropertiesChanged(static_cast<DisplayChangedEvent&>(event));
            return true;
        case kColorSchemeEventClass:
            onColorSchemeChanged(static_cast<ColorSchemeEvent&>(event));
            return true;
        default:
            return false;  // 5, 10 and every class outside 1 to 13
    }
}

// Null means that the control offers no handler; derived controls override this to supply one. The
// other factories and getObject() default to null as well.
IMouseHandler* UserControl::createMouseHandler(const MouseEvent&) {
    return nullptr;
}
ITouchHandler* UserControl::createTouchHandler(const TouchEvent&) {
    return nullptr;
}
IUnknown* UserControl::createDragHandler(const DragEvent&) {
    return nullptr;
}
IUnknown* UserControl::getObject() {
    return nullptr;
}

void UserControl::onSize(const Point& delta) {
    ViewEvent sized(ViewEvent::kSized, delta);  // only the delta, the rest of the payload 0
    forward(sized);
}

void UserControl::draw(const UpdateEvent& event) {
    // forward() takes a changeable event, so the view works on a copy and the caller's stays
    // untouched.
    UpdateEvent copy = event;
    forward(copy);
}

bool UserControl::onMouseDown(MouseEvent& event) {
    return forward(event);
}
bool UserControl::onMouseWheel(MouseWheelEvent& event) {
    return forward(event);
}
bool UserControl::onGesture(GestureEvent& event) {
    return forward(event);
}

//------------------------------------------------------------------------------------------
// Mouse handler
//------------------------------------------------------------------------------------------

DEFINE_CLASS(UserControl::MouseHandler, Object)

UserControl::MouseHandler::MouseHandler(UserControl* control, int32 flags) : flags(flags), control(control) {}

tresult UserControl::MouseHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMouseHandler)
    return Object::queryInterface(iid, object);
}

// All three records start out equal, so onBegin() sees no movement yet. onBegin() runs before the
// help lookup and also when help mode is off.
void UserControl::MouseHandler::begin(const MouseEvent& event) {
    current = event;
    previous = current;
    first = current;
    onBegin();
    if (!control || !GetHelpInfoViewer()->isHelpModeActive())
        return;
    AutoPtr<IHelpInfoBuilder> builder = createHelpInfoBuilder();
    // Nothing is shown unless getHelp() reports success and the builder also offers IHelpInfo.
    if (builder && getHelp(*builder))
        if (auto info = queryInterfacePtr<IHelpInfo>(builder.get()))
            GetHelpInfoViewer()->showHelpInfo(info.get());
}

// previous is updated after onMove(), which can thus compare the two. After a begin at x 10, a
// move to 14 sees previous 10 and current 14; a move to 15 then sees previous 14, while first
// stays at 10.
bool UserControl::MouseHandler::trigger(const MouseEvent& event, int32 moveFlags) {
    current = event;
    const bool result = onMove(moveFlags);
    previous = current;
    return result;
}

bool UserControl::MouseHandler::triggerKey(const KeyEvent& event) {
    // Takes over just the modifier keys; the position stays that of the last mouse event.
    current.keys = event.modifiers;
    return onKeyEvent(event);
}

void UserControl::MouseHandler::finish(const MouseEvent& event, bool canceled) {
    // A canceled gesture keeps the last event seen as current; the passed one is ignored.
    // onRelease() runs in both cases.
    if (!canceled)
        current = event;
    onRelease(canceled);
}

//------------------------------------------------------------------------------------------
// Touch handlers
//------------------------------------------------------------------------------------------

TouchHandler::TouchHandler(IView* view) : view(share(view)) {}

tresult TouchHandler::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITouchHandler)
    return Object::queryInterface(iid, object);
}

// End, cancel and leave finish the touch; any other type, a begin included, counts as a move.
bool TouchHandler::trigger(const TouchEvent& event) {
    if (event.eventType == TouchEvent::kEnd || event.eventType == TouchEvent::kCancel ||
        event.eventType == TouchEvent::kLeave)
        return onTouchEnd(event);
    return onTouchMove(event);
}

// Here leave alone finishes the touch. End and cancel go to onTouchUpdate() like the rest, and the
// result is then false.
bool TouchHandler::triggerWithFlag(const TouchEvent& event, bool flag) {
    if (event.eventType == TouchEvent::kLeave)
        return onTouchEnd(event);
    onTouchUpdate(event, flag);
    return false;
}

// Lets a caller count up from 0 until false comes back: with two entries, 0 and 1 succeed and 2
// fails. On failure type and priority are left unchanged.
bool TouchHandler::getRequiredGesture(int32 index, int32& type, int32& priority) {
    if (index < 0 || size_t(index) >= gestures.size())
        return false;
    type = gestures[size_t(index)].first;
    priority = gestures[size_t(index)].second;
    return true;
}

UserControl::GestureHandler::GestureHandler(UserControl* control)
    : TouchHandler(control ? control->getView() : nullptr), control(control) {}

bool UserControl::GestureHandler::forwardGesture(const GestureEvent& event) {
    if (!control || !view)
        return false;
    GestureEvent copy = event;
    // The position arrives in root coordinates and onGesture() gets it in the view's own; the copy
    // leaves the caller's event as it was.
    copy.where = view->fromRoot(event.where);
    return control->onGesture(copy);
}

//------------------------------------------------------------------------------------------
// Interface lookup up the view tree
//------------------------------------------------------------------------------------------

namespace {

// The interface iid of object without a reference of the caller's; null when it has none, or
// when the query's reference was the only one (an object made for the query cannot be lent).
void* borrowInterface(IUnknown* object, const UID& iid) {
    void* found = nullptr;
    if (!object || object->queryInterface(iid, &found) != kResultOk || !found)
        return nullptr;
    // An object with count 1 goes to 2 by the query and back to 1, so the pointer can be lent. One
    // made for the query goes from 1 to 0 and is gone, so its pointer must not be returned.
    return static_cast<IUnknown*>(found)->release() == 0 ? nullptr : found;
}

}  // namespace

// Starts with the view itself, then goes up through its parents; the nearest match wins. On each
// level the view is asked before its delegate. The result carries no reference, so the caller must
// not release it and may use it only while its object lives.
void* findParentInterface(const UID& iid, IView* view) {
    for (IView* current = view; current; current = current->getParent()) {
        if (void* found = borrowInterface(current, iid))
            return found;
        auto host = queryInterfacePtr<IViewDelegateHost>(current);
        if (void* found = borrowInterface(host ? host->getDelegate() : nullptr, iid))
            return found;
    }
    return nullptr;
}

}  // namespace Tessaly
