// The base of every control that the program draws itself. A UserControl makes a framework view
// for itself and is that view's delegate: the view hands it every event through onEvent, which
// routes the event by its class and type to the virtual hooks below (whose defaults a subclass
// overrides as needed). Presses are followed by mouse handlers that the control makes; touch
// handlers name the gestures a control wants.
//
// Ownership: the view holds the one counted reference on its control, and the control none on
// its view. The view's own first reference is taken by the code that made the control
// (takeView) and usually handed to a parent view:
//     auto* meter = new LevelMeter(rect);     // plain pointer, never released
//     AutoPtr<IView> view = meter->takeView();
//     parent->addChild(view.get());           // the parent owns the view, the view the control
// The control dies when its view lets go of it.
#pragma once

#include "quorix/gui/helpinfo.h"
#include "quorix/gui/mousetracking.h"
#include "quorix/object/object.h"

#include <utility>
#include <vector>

namespace Tessaly {

using Quorix::GUIEvent;
using Quorix::IView;

class UserControl : public Quorix::Object, public Quorix::IViewDelegate, public Quorix::IViewHandlerFactory {
public:
    DECLARE_CLASS_ABSTRACT(UserControl, Object)

    // Makes the view (through the plug-in manager), installs the control as its delegate and
    // sets it up (setupView): theme, size, style and title.
    explicit UserControl(const Quorix::Rect& size = Quorix::Rect(),
                         Quorix::StyleFlags style = Quorix::StyleFlags(),
                         const Quorix::String& title = Quorix::String());
    ~UserControl() override;

    // The view's first reference, once (null afterwards, and when no view could be made).
    Quorix::AutoPtr<IView> takeView() { return std::move(viewOwner); }
    IView* getView() const { return view; }

    // IUnknown: IViewDelegate, IViewHandlerFactory, then the interfaces of Object.
    Quorix::tresult queryInterface(const Quorix::UID& iid, void** object) override;
    Quorix::uint32 retain() override { return Object::retain(); }
    Quorix::uint32 release() override { return Object::release(); }

    // IViewDelegate: the dispatcher. Unknown classes and types answer false and run no hook.
    bool onEvent(GUIEvent& event) override;

    // IViewHandlerFactory: no handlers, no object.
    Quorix::IMouseHandler* createMouseHandler(const Quorix::MouseEvent& event) override;
    Quorix::ITouchHandler* createTouchHandler(const Quorix::TouchEvent& event) override;
    Quorix::IUnknown* createDragHandler(const Quorix::DragEvent& event) override;
    Quorix::IUnknown* getObject() override;

    // Hooks; "forwards" hands the event to the view's own handling and answers what it answers.
    virtual void onViewEvent1() {}
    virtual void onAttached(IView* /*parent*/) {}
    virtual void onRemoved(IView* /*parent*/) {}
    virtual void onActivate(bool /*state*/) {}
    virtual void onSize(const Quorix::Point& delta);  // forwards a fresh sized event with delta
    virtual void onViewMoved(const Quorix::Point& /*delta*/) {}
    virtual void onChildSized(IView* /*child*/, const Quorix::Point& /*delta*/) {}
    virtual void onDisplayPropertiesChanged(const Quorix::DisplayChangedEvent& /*event*/) {}
    virtual void onColorSchemeChanged(const Quorix::ColorSchemeEvent& /*event*/) {}
    virtual void draw(const Quorix::UpdateEvent& event);  // forwards
    virtual bool onMouseDown(Quorix::MouseEvent& event);  // forwards
    virtual bool onMouseUp(Quorix::MouseEvent& /*event*/) { return false; }
    virtual bool onMouseEnter(Quorix::MouseEvent& /*event*/) { return false; }
    virtual bool onMouseMove(Quorix::MouseEvent& /*event*/) { return true; }
    virtual bool onMouseLeave(Quorix::MouseEvent& /*event*/) { return true; }
    virtual bool onMouseWheel(Quorix::MouseWheelEvent& event);  // forwards
    virtual bool onEventClass8(GUIEvent& /*event*/) { return false; }
    virtual bool onTrackTooltip(Quorix::TooltipEvent& /*event*/) { return false; }
    virtual bool onGesture(Quorix::GestureEvent& event);  // forwards
    virtual bool onEventClass6(GUIEvent& /*event*/) { return true; }
    virtual bool onKeyDown(Quorix::KeyEvent& /*event*/) { return false; }
    virtual bool onKeyUp(Quorix::KeyEvent& /*event*/) { return false; }
    virtual bool onDragEnter(Quorix::DragEvent& /*event*/) { return false; }
    virtual bool onDragOver(Quorix::DragEvent& /*event*/) { return true; }
    virtual bool onDragLeave(Quorix::DragEvent& /*event*/) { return true; }
    virtual bool onDrop(Quorix::DragEvent& /*event*/) { return false; }

    class MouseHandler;
    class GestureHandler;

protected:
    IView* view = nullptr;  // borrowed: the view owns the control

    // The view's own handling of the event.
    bool forward(GUIEvent& event);

private:
    Quorix::AutoPtr<IView> viewOwner;
};

// Follows one press from button down to button up. The GUI library calls begin once, trigger
// for every move, triggerKey for modifier changes and finish once.
class UserControl::MouseHandler : public Quorix::Object, public Quorix::IMouseHandler {
public:
    DECLARE_CLASS(MouseHandler, Object)

    // Without a control (the list views' handlers) there is no help step.
    explicit MouseHandler(UserControl* control = nullptr, Quorix::int32 flags = 0);

    Quorix::tresult queryInterface(const Quorix::UID& iid, void** object) override;
    Quorix::uint32 retain() override { return Object::retain(); }
    Quorix::uint32 release() override { return Object::release(); }

    // IMouseHandler
    Quorix::int32 getFlags() override { return flags; }
    // current = previous = first = event; onBegin; then, in help mode, the help of getHelp.
    void begin(const Quorix::MouseEvent& event) override;
    // current = event; the answer of onMove; then previous = current.
    bool trigger(const Quorix::MouseEvent& event, Quorix::int32 moveFlags) override;
    // The key event's modifier word into current's key word; the answer of onKeyEvent.
    bool triggerKey(const Quorix::KeyEvent& event) override;
    // current = event unless canceled; onRelease.
    void finish(const Quorix::MouseEvent& event, bool canceled) override;

    // Fills in help for the press; false: none.
    virtual bool getHelp(Quorix::IHelpInfoBuilder& /*info*/) { return false; }

    Quorix::int32 flags;
    Quorix::MouseEvent first;
    Quorix::MouseEvent previous;
    Quorix::MouseEvent current;
    UserControl* control;  // not counted

protected:
    virtual void onBegin() {}
    virtual bool onMove(Quorix::int32 /*moveFlags*/) { return true; }
    virtual void onRelease(bool /*canceled*/) {}
    virtual bool onKeyEvent(const Quorix::KeyEvent& /*event*/) { return false; }
};

// Names the gestures its view wants (pairs of gesture type and priority) and receives them.
class TouchHandler : public Quorix::Object, public Quorix::ITouchHandler {
public:
    explicit TouchHandler(IView* view);

    Quorix::tresult queryInterface(const Quorix::UID& iid, void** object) override;
    Quorix::uint32 retain() override { return Object::retain(); }
    Quorix::uint32 release() override { return Object::release(); }

    // ITouchHandler
    void begin(const Quorix::TouchEvent& event) override { onTouchBegin(event); }
    bool allowsCompetingGesture() override { return false; }
    // Types 3, 4 and 5 (end, cancel, leave): onTouchEnd; any other: onTouchMove.
    bool trigger(const Quorix::TouchEvent& event) override;
    // Type 5: onTouchEnd (answered); otherwise onTouchUpdate, answering false.
    bool triggerWithFlag(const Quorix::TouchEvent& event, bool flag) override;
    // False, outputs untouched, when index is not below the number of pairs.
    bool getRequiredGesture(Quorix::int32 index, Quorix::int32& type, Quorix::int32& priority) override;
    bool onGesture(const Quorix::GestureEvent& /*event*/) override { return false; }
    bool isExclusive() override { return false; }

    void addRequiredGesture(Quorix::int32 type, Quorix::int32 priority) {
        gestures.push_back({type, priority});
    }

protected:
    Quorix::AutoPtr<IView> view;
    std::vector<std::pair<Quorix::int32, Quorix::int32>> gestures;

    virtual bool onTouchEnd(const Quorix::TouchEvent& /*event*/) { return false; }
    virtual void onTouchBegin(const Quorix::TouchEvent& /*event*/) {}
    virtual bool onTouchMove(const Quorix::TouchEvent& /*event*/) { return true; }
    virtual void onTouchUpdate(const Quorix::TouchEvent& /*event*/, bool /*flag*/) {}
};

// The touch handler of a control.
class UserControl::GestureHandler : public TouchHandler {
public:
    explicit GestureHandler(UserControl* control);

protected:
    UserControl* control;  // not counted; its view is held by the handler

    // The standard forwarding: a copy of the event with its position converted from the
    // root's coordinates to the view's, handed to the control's onGesture.
    bool forwardGesture(const Quorix::GestureEvent& event);
};

// The interface iid of the view, else of its delegate, else of the views up the parent chain
// and their delegates, nearest first; null at the top. No reference for the caller: the view
// tree holds the object.
void* findParentInterface(const Quorix::UID& iid, IView* view);

template <class T>
Quorix::Borrowed<T> findParentInterface(IView* view) {
    return Quorix::Borrowed<T>(static_cast<T*>(findParentInterface(T::iid, view)));
}

}  // namespace Tessaly
