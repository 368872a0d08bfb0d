// The user control: routing of events to its hooks, the press handlers' event order, touch
// handlers, ownership through the view, and the interface lookup up the view tree.
#include "tessaly/views/control/usercontrol.h"
#include "tessaly/views/control/viewaccessor.h"

#include "quorix/gui/graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;

namespace Tessaly {
namespace {

// Records every hook by name; the hooks that answer give hookAnswer.
class HookRecorder : public UserControl {
public:
    // The default size suits tests that only look at routing; the position matters only where
    // coordinates are checked.
    explicit HookRecorder(const Rect& size = Rect(0, 0, 40, 20)) : UserControl(size) {}

    std::vector<std::string> hooks;
    // Set to false to see whether a hook's own answer is passed back or replaced by a fixed one.
    bool hookAnswer = true;
    Point lastDelta;
    IView* lastView = nullptr;

    // Returns the answer as well, so a bool hook can log and answer in one expression; the void
    // hooks drop the value.
    bool note(const char* name) {
        hooks.push_back(name);
        return hookAnswer;
    }
    void onViewEvent1() override { note("viewEvent1"); }
    void onAttached(IView* parent) override {
        lastView = parent;
        note("attached");
    }
    void onRemoved(IView* parent) override {
        lastView = parent;
        note("removed");
    }
    // Two event types arrive at this one hook, so the state goes into the logged name to keep them
    // apart in the dispatch table.
    void onActivate(bool state) override { note(state ? "activate" : "deactivate"); }
    void onSize(const Point& delta) override {
        lastDelta = delta;
        note("size");
    }
    void onViewMoved(const Point& delta) override {
        lastDelta = delta;
        note("moved");
    }
    void onChildSized(IView* child, const Point& delta) override {
        lastView = child;
        lastDelta = delta;
        note("childSized");
    }
    void onDisplayPropertiesChanged(const DisplayChangedEvent&) override { note("display"); }
    void onColorSchemeChanged(const ColorSchemeEvent&) override { note("colorScheme"); }
    void draw(const UpdateEvent&) override { note("draw"); }
    bool onMouseDown(MouseEvent&) override { return note("mouseDown"); }
    bool onMouseUp(MouseEvent&) override { return note("mouseUp"); }
    bool onMouseEnter(MouseEvent&) override { return note("mouseEnter"); }
    bool onMouseMove(MouseEvent&) override { return note("mouseMove"); }
    bool onMouseLeave(MouseEvent&) override { return note("mouseLeave"); }
    bool onMouseWheel(MouseWheelEvent&) override { return note("wheel"); }
    bool onEventClass8(GUIEvent&) override { return note("class8"); }
    bool onTrackTooltip(TooltipEvent&) override { return note("tooltip"); }
    bool onGesture(GestureEvent&) override { return note("gesture"); }
    bool onEventClass6(GUIEvent&) override { return note("class6"); }
    bool onKeyDown(KeyEvent&) override { return note("keyDown"); }
    bool onKeyUp(KeyEvent&) override { return note("keyUp"); }
    bool onDragEnter(DragEvent&) override { return note("dragEnter"); }
    bool onDragOver(DragEvent&) override { return note("dragOver"); }
    bool onDragLeave(DragEvent&) override { return note("dragLeave"); }
    bool onDrop(DragEvent&) override { return note("drop"); }
};

// An event record large enough for every family's payload.
struct AnyEvent {
    // Comes first, with the payload behind it, so that a test can send any class and type through
    // the same record.
    GUIEvent head;
    uint8 payload[48] = {};
    AnyEvent(uint32 eventClass, uint32 eventType) : head(eventClass, eventType) {}
};

struct DispatchCase {
    uint32 eventClass;
    uint32 eventType;
    // An empty text and not null, because the test reads its first character to choose between the
    // two checks.
    const char* hook;  // "" when none runs
    // Void hooks cannot answer, so their rows carry the fixed value that sendEvent has to give;
    // bool hooks use -1 and are tried with both answers.
    int answer;        // 1 true, 0 false, -1 the hook's answer
};

const DispatchCase kDispatchCases[] = {
    {0, 0, "", 0},
    {5, 0, "", 0},
    {10, 0, "", 0},
    {14, 0, "", 0},
    {99, 0, "", 0},
    {1, 0, "keyDown", -1},
    {1, 1, "keyUp", -1},
    {1, 2, "", 0},
    {2, 0, "mouseDown", -1},
    {2, 1, "mouseUp", -1},
    {2, 2, "mouseEnter", -1},
    {2, 3, "mouseMove", -1},
    {2, 4, "mouseLeave", -1},
    {2, 5, "", 0},
    {3, 0, "wheel", -1},
    {3, 7, "wheel", -1},
    {4, GestureEvent::makeType(5, 1), "gesture", -1},
    {6, 0, "class6", -1},
    {8, 3, "class8", -1},
    {9, 2, "tooltip", -1},
    {7, 0, "dragEnter", -1},
    {7, 1, "dragOver", -1},
    {7, 2, "dragLeave", -1},
    {7, 3, "drop", -1},
    {7, 4, "", 0},
    {11, 0, "draw", 1},
    {11, 1, "viewEvent1", 0},
    {11, 2, "activate", 1},
    {11, 3, "deactivate", 1},
    {11, 4, "attached", 1},
    {11, 5, "removed", 1},
    {11, 6, "size", 1},
    {11, 7, "moved", 1},
    {11, 8, "childSized", 1},
    {11, 9, "", 0},
    {12, 0, "display", 1},
    {13, 0, "colorScheme", 1},
};

class UserControlTest : public ::testing::Test {
protected:
    // A plain pointer for reading the log. It must stand before view, since members are
    // initialized in the order of their declaration and view's initializer calls takeView on it.
    HookRecorder* control = new HookRecorder;  // owned by its view
    // Holds the control through the view: when the fixture is destroyed, releasing the view also
    // ends the control.
    AutoPtr<IView> view = control->takeView();
};

TEST_F(UserControlTest, EachEventClassAndTypeReachesItsHookOnly) {
    for (const DispatchCase& c : kDispatchCases)
        for (bool hookAnswer : {true, false}) {
            SCOPED_TRACE(testing::Message() << "class " << c.eventClass << " type " << c.eventType
                                            << " hook answers " << hookAnswer);
            // Without this the hooks of earlier rows would still be in the list and the comparison
            // of the whole list would fail.
            control->hooks.clear();
            control->hookAnswer = hookAnswer;
            AnyEvent event(c.eventClass, c.eventType);
            const bool answer = view->sendEvent(event.head);
            // Comparing the whole list shows both that the hook ran once and that no other hook
            // ran with it.
            if (*c.hook)
                EXPECT_EQ(control->hooks, std::vector<std::string>{c.hook});
            else
                EXPECT_TRUE(control->hooks.empty());
            // For class 2, type 0 the row says -1, so true and then false are expected. For class
            // 11, type 1 it says 0, so false is expected both times whatever hookAnswer holds.
            EXPECT_EQ(answer, c.answer < 0 ? hookAnswer : c.answer == 1);
        }
}

TEST_F(UserControlTest, ViewEventsHandTheirPayloadToTheHooks) {
    auto other = adopt(CreateView(Rect(0, 0, 5, 5)));
    // The event carries a view the control is not attached to, so the pointer seen in the hook can
    // only have come from the payload.
    ViewEvent attached(ViewEvent::kAttached, other.get());
    view->sendEvent(attached);
    EXPECT_EQ(control->lastView, other.get());
    ViewEvent sized(ViewEvent::kSized, Point(3, -2));
    view->sendEvent(sized);
    EXPECT_EQ(control->lastDelta, Point(3, -2));
    ViewEvent child(ViewEvent::kChildSized, Point(1, 4), other.get());
    // Uses another delta than the sized event, so a value left over from that event would not
    // pass.
    view->sendEvent(child);
    EXPECT_EQ(control->lastView, other.get());
    EXPECT_EQ(control->lastDelta, Point(1, 4));
}

// The defaults of a control that overrides nothing.
TEST(UserControlDefaultsTest, HooksThatAreNotOverriddenAnswerTheirDefaults) {
    // Made as a plain UserControl, since a recorder's overrides would hide the answers under test.
    // The view taken next owns it.
    auto* control = new UserControl(Rect(0, 0, 10, 10));
    AutoPtr<IView> view = control->takeView();
    struct Default {
        uint32 eventClass, eventType;
        bool answer;
    };
    // Forwarding hooks answer what the plain view's own handling answers (false for these).
    const Default defaults[] = {{2, 0, false}, {2, 1, false}, {2, 2, false}, {2, 3, true},  {2, 4, true},
                                {3, 0, false}, {4, 0, false}, {6, 0, true},  {8, 0, false}, {9, 0, false},
                                {1, 0, false}, {1, 1, false}, {7, 0, false}, {7, 1, true},  {7, 2, true},
                                {7, 3, false}, {11, 6, true}};
    for (const Default& d : defaults) {
        SCOPED_TRACE(testing::Message() << "class " << d.eventClass << " type " << d.eventType);
        // A new record for each row, so nothing a default hook writes into one event reaches the
        // next.
        AnyEvent event(d.eventClass, d.eventType);
        EXPECT_EQ(view->sendEvent(event.head), d.answer);
    }
    // draw forwards: the plain view draws its children.
    auto child = adopt(CreateView(Rect(2, 3, 6, 7)));
    // The child lies at (2,3), away from the origin, so drawing it needs a translation that can be
    // found among the recorded calls.
    view->addChild(child.get());
    auto port = adopt(CreateRecordingPort(1));
    Rect area(0, 0, 10, 10);
    UpdateEvent update(port.get(), &area);
    EXPECT_TRUE(view->sendEvent(update));
    // Asserts rather than expects, because the next lines read the call at index 1 through a
    // pointer.
    ASSERT_GE(port->countCalls(), 2);
    EXPECT_EQ(port->getCall(1)->kind, GraphicsCall::kAddTransform);
    // The translation equals the child's top left corner, which puts the child's own drawing at
    // its own (0,0).
    EXPECT_EQ(port->getCall(1)->transform, Transform::translation(2, 3));
    // The default makes no handler, so a press on such a control goes to onMouseDown.
    EXPECT_EQ(control->createMouseHandler(MouseEvent()), nullptr);
    EXPECT_EQ(control->getObject(), nullptr);
}

// Counts its destructions.
class DyingControl : public UserControl {
public:
    // Keeps a reference to the caller's counter, which therefore has to outlive the control.
    explicit DyingControl(int& deaths) : UserControl(Rect(0, 0, 8, 8)), deaths(deaths) {}
    ~DyingControl() override { deaths++; }
    int& deaths;
};

TEST(UserControlOwnershipTest, TheViewIsTheOnlyOwnerOfItsControl) {
    int deaths = 0;
    // The control starts with one reference, and takeView passes that one on to the view; the test
    // keeps only a plain pointer and must not release it.
    auto* control = new DyingControl(deaths);
    AutoPtr<IView> view = control->takeView();
    ASSERT_TRUE(view);
    // Still valid to read here because view holds the control. The count of 1 is the view's
    // reference.
    EXPECT_EQ(control->getRetainCount(), 1u);
    // A second call gives null, since a second view would mean two owners for the single reference
    // that was handed over.
    EXPECT_FALSE(control->takeView()) << "taken once";
    auto parent = adopt(CreateView(Rect(0, 0, 50, 50)));
    parent->addChild(view.get());
    // Drops the test's own reference only; the one addChild made keeps the view, and with it the
    // control, alive.
    view = nullptr;
    EXPECT_EQ(deaths, 0) << "the parent holds the view";
    // The parent held the last reference, so taking the child out destroys the view and then its
    // control. The plain control pointer is dangling from here on.
    parent->removeChild(parent->getChild(0));
    EXPECT_EQ(deaths, 1);
    // The control is already gone, and the parent's end must not release it a second time.
    parent = nullptr;
    EXPECT_EQ(deaths, 1);
}

TEST(UserControlOwnershipTest, TheClassRecordsCreateFunctionGivesTheCallerAReference) {
    // Unlike a control made with new, whose first reference goes to the view, an object made this
    // way leaves one with the caller, who has to release it.
    Object* made = UserControl::metaClass.createObject();
    ASSERT_NE(made, nullptr);
    // Adopts without adding a reference. If the cast failed the pointer would be null, which the
    // assertion after it catches.
    auto control = adopt(dynamic_cast<UserControl*>(made));
    ASSERT_TRUE(control);
    AutoPtr<IView> view = control->takeView();
    ASSERT_TRUE(view);
    // The create function passes no arguments, so the control starts with an empty rectangle.
    EXPECT_EQ(view->getSize(), Rect());
    EXPECT_EQ(control->getRetainCount(), 2u) << "the caller's and the view's";
}

TEST(UserControlSetupTest, TheConstructorSetsTheSizeStyleAndTitle) {
    // A size that does not start at (0,0) shows that the position is kept along with the extent.
    auto* control = new UserControl(Rect(5, 6, 25, 16), StyleFlags(3, 1), String::fromASCII("Volume"));
    AutoPtr<IView> view = control->takeView();
    EXPECT_EQ(view->getSize(), Rect(5, 6, 25, 16));
    EXPECT_EQ(view->getStyle(), StyleFlags(3, 1));
    String title;
    ViewAccessor(view.get()).getTitle(title);
    EXPECT_EQ(title, String::fromASCII("Volume"));
}

//------------------------------------------------------------------------------------------
// Mouse handlers
//------------------------------------------------------------------------------------------

// Logs each hook with the handler's events at that moment.
class LoggingHandler : public UserControl::MouseHandler {
public:
    // The control may be null for tests that drive the handler directly. The log is held by
    // reference because it is read after the handler has been released.
    LoggingHandler(UserControl* control, int32 flags, std::vector<std::string>& log)
        : MouseHandler(control, flags), log(log) {}
    std::vector<std::string>& log;
    // What onMove answers: true keeps the press going, false makes the tracker end it.
    bool moveAnswer = true;
    // Only decides the answer of getHelp; the title is set and the call logged either way.
    bool help = false;

    static std::string at(const MouseEvent& e) {
        return "(" + std::to_string(e.where.x) + "," + std::to_string(e.where.y) + ")";
    }
    // Logs all three events to show that the base class has filled them before it calls this hook.
    void onBegin() override { log.push_back("begin " + at(first) + at(previous) + at(current)); }
    bool onMove(int32 moveFlags) override {
        // Logs previous next to current because previous is moved on only after this hook returns,
        // so the step can be measured here.
        log.push_back("move " + std::to_string(moveFlags) + " " + at(previous) + at(current));
        return moveAnswer;
    }
    void onRelease(bool canceled) override {
        log.push_back(std::string(canceled ? "cancel " : "release ") + at(current));
    }
    bool onKeyEvent(const KeyEvent&) override {
        // Logs the keys and not the position, since a key change brings no new mouse position with
        // it.
        log.push_back("key " + std::to_string(current.keys));
        return true;
    }
    bool getHelp(IHelpInfoBuilder& info) override {
        log.push_back("help");
        info.setTitle(String::fromASCII("Fader"));
        return help;
    }
};

// Makes a LoggingHandler for each press.
class PressControl : public UserControl {
public:
    PressControl() : UserControl(Rect(0, 0, 100, 100)) {}
    std::vector<std::string> log;
    int32 handlerFlags = 0;
    bool withHandler = true;
    bool help = false;
    LoggingHandler* last = nullptr;

    IMouseHandler* createMouseHandler(const MouseEvent&) override {
        // With null the tracker falls back to onMouseDown and onMouseUp, which the no handler case
        // relies on.
        if (!withHandler)
            return nullptr;
        // The caller receives the new reference. last is only a borrowed pointer, to be used while
        // the press is still running.
        last = new LoggingHandler(this, handlerFlags, log);
        // Copied when the handler is made, so a test has to set help on the control before the
        // press.
        last->help = help;
        return last;
    }
    bool onMouseDown(MouseEvent& e) override {
        log.push_back("onMouseDown " + LoggingHandler::at(e));
        return true;
    }
    bool onMouseUp(MouseEvent& e) override {
        log.push_back("onMouseUp " + LoggingHandler::at(e));
        return true;
    }
};

// The defaults describe a drag, a move with the left button held; presses and releases name their
// own type.
MouseEvent at(int32 x, int32 y, uint32 type = MouseEvent::kMouseMove, uint32 keys = kLeftButton) {
    return MouseEvent(type, Point(x, y), keys);
}

TEST(MouseHandlerTest, TheHandlersEventsFollowTheCallOrder) {
    std::vector<std::string> log;
    auto handler = adopt(new LoggingHandler(nullptr, 0, log));
    // Sets first, previous and current all to (1,1), as the begin line of the expected log shows.
    handler->begin(at(1, 1, MouseEvent::kMouseDown));
    EXPECT_TRUE(handler->trigger(at(2, 3), IMouseHandler::kMoved));
    // During the hook previous was still (1,1), which the log records as (1,1)(2,3). Only after
    // the hook does it take over the current event, ready for the next step.
    EXPECT_EQ(handler->previous.where, Point(2, 3)) << "previous is the event just handed in";
    handler->trigger(at(4, 5), IMouseHandler::kMoved);
    // The point (9,9) appears nowhere in the log: a canceled finish ignores the event it is given
    // and reports the last position, (4,5).
    handler->finish(at(9, 9, MouseEvent::kMouseUp), true);
    EXPECT_EQ(handler->current.where, Point(4, 5)) << "a canceled finish keeps the last trigger";
    EXPECT_EQ(handler->first.where, Point(1, 1));
    const std::vector<std::string> expected = {"begin (1,1)(1,1)(1,1)", "move 1 (1,1)(2,3)",
                                               "move 1 (2,3)(4,5)", "cancel (4,5)"};
    EXPECT_EQ(log, expected);

    log.clear();
    // Without the cancel the event counts, so current becomes (7,8) before onRelease runs.
    handler->finish(at(7, 8, MouseEvent::kMouseUp), false);
    EXPECT_EQ(log, std::vector<std::string>{"release (7,8)"});
    EXPECT_TRUE(handler->triggerKey(KeyEvent(KeyEvent::kKeyDown, 0, 0, kShift | kControl)));
    // A key event updates only the keys held in current, so a handler can react to a modifier
    // while the mouse rests.
    EXPECT_EQ(handler->current.keys, uint32(kShift | kControl));
}

TEST(MouseHandlerTest, AnEmptyHandlerStartsWithEmptyEvents) {
    UserControl::MouseHandler handler;
    // Not every field of an empty event is zero: clickCount is 3 and all bits of tail are set.
    // Code that tests for an empty event has to allow for that.
    for (const MouseEvent* e : {&handler.first, &handler.previous, &handler.current}) {
        EXPECT_EQ(e->eventClass, uint32(kMouseEventClass));
        EXPECT_EQ(e->eventType, 0u);
        EXPECT_EQ(e->clickCount, 3u);
        EXPECT_EQ(e->tail, ~uint64(0));
        EXPECT_EQ(e->where, Point());
        EXPECT_EQ(e->keys, 0u);
    }
    EXPECT_EQ(handler.getFlags(), 0);
    EXPECT_EQ(handler.control, nullptr);
    // The class name includes the outer class but not the namespace, so a lookup by name needs
    // exactly this text.
    EXPECT_STREQ(UserControl::MouseHandler::metaClass.getClassName(), "UserControl::MouseHandler");
}

struct TrackingCase {
    const char* name;
    int32 flags;
    bool withHandler;
    std::vector<std::string> expected;
};

// A press through the tracker as the window front-end drives it: down at (10,10), a move that
// does not move, a move to (12,15), a tick, shift pressed, up at (20,20).
TEST(MouseTrackerTest, APressRunsBeginTriggerAndFinishInOrder) {
    const TrackingCase cases[] = {
        {"plain handler",
         0,
         true,
         {"begin (10,10)(10,10)(10,10)", "move 1 (10,10)(12,15)", "key 8", "release (20,20)"}},
        {"periodic handler",
         IMouseHandler::kPeriodic,
         true,
         {"begin (10,10)(10,10)(10,10)", "move 1 (10,10)(12,15)", "move 4 (12,15)(12,15)", "key 8",
          "release (20,20)"}},
        {"no handler", 0, false, {"onMouseDown (10,10)", "onMouseUp (20,20)"}},
    };
    for (const TrackingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new control for each case, so each log starts empty.
        auto* control = new PressControl;
        // Has to be set before the press, because createMouseHandler reads it while the press is
        // being handled.
        control->handlerFlags = c.flags;
        control->withHandler = c.withHandler;
        AutoPtr<IView> view = control->takeView();
        MouseTracker tracker(view.get());
        MouseEvent down = at(10, 10, MouseEvent::kMouseDown);
        EXPECT_TRUE(tracker.press(down));
        // Without a handler the press still answers true, from onMouseDown, but there is nothing
        // to track.
        EXPECT_EQ(tracker.isTracking(), c.withHandler);
        MouseEvent still = at(10, 10);
        // Lies on the same point as the press, so no trigger follows and the expected lists have
        // no move line for it.
        tracker.move(still);
        MouseEvent moved = at(12, 15);
        tracker.move(moved);
        // Reaches only a handler with the kPeriodic flag. The mouse has not moved since (12,15),
        // so both positions are equal and the move flags are 4 instead of 1.
        tracker.tick();
        tracker.keyChanged(KeyEvent(KeyEvent::kKeyDown, 0, 0, kShift));
        MouseEvent up = at(20, 20, MouseEvent::kMouseUp);
        // Ends the press in both ways: with a handler through finish, which logs the release, and
        // without one through onMouseUp. Tracking is off afterwards either way.
        EXPECT_TRUE(tracker.release(up));
        EXPECT_FALSE(tracker.isTracking());
        EXPECT_EQ(control->log, c.expected);
    }
}

TEST(MouseTrackerTest, AHandlerThatAnswersFalseEndsThePressAndCancelFinishesCanceled) {
    auto* control = new PressControl;
    AutoPtr<IView> view = control->takeView();
    MouseTracker tracker(view.get());
    MouseEvent down = at(1, 1, MouseEvent::kMouseDown);
    tracker.press(down);
    // Possible only after the press, which is what creates the handler.
    control->last->moveAnswer = false;
    MouseEvent moved = at(3, 3);
    tracker.move(moved);
    EXPECT_FALSE(tracker.isTracking());
    // Answering false is a normal end and not a cancel, so the log says release, at the position
    // of the move that was refused.
    EXPECT_EQ(control->log.back(), "release (3,3)");

    control->log.clear();
    // Makes a second handler whose moveAnswer is true again, so this press survives its move.
    tracker.press(down);
    MouseEvent further = at(5, 6);
    tracker.move(further);
    // Takes no event, so the canceled release is reported at the last move, (5,6).
    tracker.cancel();
    const std::vector<std::string> expected = {"begin (1,1)(1,1)(1,1)", "move 1 (1,1)(5,6)", "cancel (5,6)"};
    EXPECT_EQ(control->log, expected);
}

class HelpModeTest : public ::testing::Test {
protected:
    // The viewer is shared by the whole program, so it is reset before and after each test; help
    // mode left on would add a help step to presses in other tests.
    HelpModeTest() { GetHelpInfoViewer()->reset(); }
    ~HelpModeTest() override { GetHelpInfoViewer()->reset(); }
};

TEST_F(HelpModeTest, InHelpModeAPressShowsTheHelpItsHandlerGives) {
    struct Case {
        bool helpMode;
        bool handlerHasHelp;
        int32 shown;
    };
    for (const Case& c : {Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 1}}) {
        SCOPED_TRACE(testing::Message() << "help mode " << c.helpMode << ", help " << c.handlerHasHelp);
        // Resets inside the loop too, so the number of shown helps counts this case alone.
        GetHelpInfoViewer()->reset();
        GetHelpInfoViewer()->setHelpModeActive(c.helpMode);
        auto* control = new PressControl;
        // Set before the press, since the handler copies it when it is made.
        control->help = c.handlerHasHelp;
        AutoPtr<IView> view = control->takeView();
        MouseTracker tracker(view.get());
        MouseEvent down = at(1, 1, MouseEvent::kMouseDown);
        tracker.press(down);
        // In help mode the handler is asked even if it then answers false, so \"help\" is the last
        // line in both of those cases; outside help mode it isn't asked at all.
        EXPECT_EQ(control->log.back(), c.helpMode ? "help" : "begin (1,1)(1,1)(1,1)") << "help after onBegin";
        // Only a handler that answers true has its help shown.
        EXPECT_EQ(GetHelpInfoViewer()->countShown(), c.shown);
        if (c.shown) {
            String title;
            GetHelpInfoViewer()->getLastHelpInfo()->getTitle(title);
            EXPECT_EQ(title, String::fromASCII("Fader"));
        }
    }
}

TEST_F(HelpModeTest, AHandlerWithoutAControlHasNoHelpStep) {
    GetHelpInfoViewer()->setHelpModeActive(true);
    std::vector<std::string> log;
    auto handler = adopt(new LoggingHandler(nullptr, 0, log));
    handler->help = true;
    handler->begin(at(0, 0, MouseEvent::kMouseDown));
    // The single line is the one from onBegin. getHelp is not called although help mode is on and
    // the handler has help to give.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(GetHelpInfoViewer()->countShown(), 0);
}

//------------------------------------------------------------------------------------------
// Touch handlers
//------------------------------------------------------------------------------------------

class LoggingTouchHandler : public TouchHandler {
public:
    LoggingTouchHandler() : TouchHandler(nullptr) {}
    std::vector<std::string> log;
    // Answers true while onTouchMove answers false, so the answer of a trigger tells which of the
    // two hooks it reached.
    bool onTouchEnd(const TouchEvent&) override {
        log.push_back("end");
        return true;
    }
    bool onTouchMove(const TouchEvent&) override {
        log.push_back("move");
        return false;
    }
    // Returns nothing, so triggerWithFlag answers false when it ends up here.
    void onTouchUpdate(const TouchEvent&, bool flag) override {
        log.push_back(flag ? "update 1" : "update 0");
    }
};

TEST(TouchHandlerTest, TriggersGoToTheHookOfTheirType) {
    struct Case {
        uint32 type;
        const char* trigger;
        bool triggerAnswer;
        const char* withFlag;
        bool withFlagAnswer;
    };
    const Case cases[] = {
        {TouchEvent::kBegin, "move", false, "update 1", false},
        {TouchEvent::kMove, "move", false, "update 1", false},
        {TouchEvent::kEnter, "move", false, "update 1", false},
        {TouchEvent::kEnd, "end", true, "update 1", false},
        {TouchEvent::kCancel, "end", true, "update 1", false},
        {TouchEvent::kLeave, "end", true, "end", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        // A new handler for each type keeps the log at exactly two entries, one for each trigger
        // call in order.
        auto handler = adopt(new LoggingTouchHandler);
        TouchEvent event(c.type);
        EXPECT_EQ(handler->trigger(event), c.triggerAnswer);
        EXPECT_EQ(handler->triggerWithFlag(event, true), c.withFlagAnswer);
        EXPECT_EQ(handler->log, (std::vector<std::string>{c.trigger, c.withFlag}));
    }
}

TEST(TouchHandlerTest, RequiredGesturesAreAnsweredByIndexUpToTheirNumber) {
    auto handler = adopt(new LoggingTouchHandler);
    // The index follows the order of adding, so swipe is 0 and zoom is 1.
    handler->addRequiredGesture(GestureEvent::kSwipe, 2);
    handler->addRequiredGesture(GestureEvent::kZoom, 1);
    // Starts from a value that neither type nor priority takes here, so a write by the call can be
    // seen.
    int32 type = -7;
    int32 priority = -7;
    EXPECT_TRUE(handler->getRequiredGesture(1, type, priority));
    EXPECT_EQ(type, int32(GestureEvent::kZoom));
    EXPECT_EQ(priority, 1);
    type = priority = -7;
    // Index 2 equals the number of gestures and is the first one out of range; with -1 after it,
    // both ends are covered. A refused call has to leave the two outputs as they were.
    EXPECT_FALSE(handler->getRequiredGesture(2, type, priority));
    EXPECT_FALSE(handler->getRequiredGesture(-1, type, priority));
    EXPECT_EQ(type, -7);
    EXPECT_EQ(priority, -7);
}

// A gesture handler that forwards to its control.
class ForwardingGestures : public UserControl::GestureHandler {
public:
    explicit ForwardingGestures(UserControl* control) : GestureHandler(control) {}
    bool onGesture(const GestureEvent& event) override { return forwardGesture(event); }
};

class GestureControl : public UserControl {
public:
    // Placed away from its parent's corner, so coordinates that were not converted would show.
    GestureControl() : UserControl(Rect(10, 20, 60, 70)) {}
    Point seen;
    bool onGesture(GestureEvent& event) override {
        seen = event.where;
        return true;
    }
};

TEST(TouchHandlerTest, AForwardedGestureArrivesInTheControlsCoordinates) {
    auto root = adopt(CreateView(Rect(0, 0, 200, 200)));
    auto* control = new GestureControl;
    {
        // The block ends this reference, after which root alone holds the view. control stays
        // usable only because root lives to the end of the test.
        AutoPtr<IView> view = control->takeView();
        root->addChild(view.get());
    }
    auto handler = adopt(new ForwardingGestures(control));
    GestureEvent event(GestureEvent::kLongPress, GestureEvent::kBegin, Point(15, 27));
    EXPECT_TRUE(handler->onGesture(event));
    // The control's corner is (10,20), so (15,27) becomes 15 - 10 = 5 and 27 - 20 = 7.
    EXPECT_EQ(control->seen, Point(5, 7));
    EXPECT_EQ(event.where, Point(15, 27)) << "the caller's event is left as it was";
}

//------------------------------------------------------------------------------------------
// Interface lookup
//------------------------------------------------------------------------------------------

struct IProbe : IUnknown {
    QUORIX_DECLARE_IID(0x1E3B6D82, 0x928C, 0x4DB2, 0x81, 0x23, 0x69, 0x37, 0xBF, 0xED, 0x27, 0xAC)
protected:
    // Protected, so nobody can delete an object through this interface; its life ends by release
    // alone.
    ~IProbe() = default;
};

class ProbeControl : public UserControl, public IProbe {
public:
    ProbeControl() : UserControl(Rect(0, 0, 10, 10)) {}
    tresult queryInterface(const UID& iid, void** object) override {
        // Answers the added interface here and leaves the others to the base class, so the control
        // still works as a view delegate.
        QUORIX_QUERY_INTERFACE(iid, object, IProbe)
        return UserControl::queryInterface(iid, object);
    }
    // IUnknown is reached through both bases. Overriding retain and release once sends both paths
    // to the single count kept by UserControl.
    uint32 retain() override { return UserControl::retain(); }
    uint32 release() override { return UserControl::release(); }
};

TEST(FindParentInterfaceTest, TheNearestViewOrDelegateAnswersFirst) {
    auto* outer = new ProbeControl;
    auto* inner = new ProbeControl;
    AutoPtr<IView> top = outer->takeView();
    AutoPtr<IView> middle = inner->takeView();
    auto leaf = adopt(CreateView(Rect(0, 0, 2, 2)));
    top->addChild(middle.get());
    // Builds the chain top, middle, leaf. The leaf has no delegate that answers IProbe, so a
    // search from it has to climb.
    middle->addChild(leaf.get());

    // Both controls could answer; the one belonging to middle is met first on the way up from the
    // leaf.
    EXPECT_EQ(findParentInterface<IProbe>(leaf.get()).get(), static_cast<IProbe*>(inner));
    // The search starts with the given view's own delegate and not with its parent.
    EXPECT_EQ(findParentInterface<IProbe>(top.get()).get(), static_cast<IProbe*>(outer));
    // The view's own interface comes before its delegate's and its parents'.
    EXPECT_EQ(findParentInterface<IView>(leaf.get()).get(), leaf.get());
    EXPECT_EQ(findParentInterface<IViewDelegate>(leaf.get()).get(), static_cast<IViewDelegate*>(inner));
    auto lone = adopt(CreateView(Rect(0, 0, 2, 2)));
    // With neither a delegate nor a parent that answers, the search runs out and gives an empty
    // result instead of failing.
    EXPECT_FALSE(findParentInterface<IProbe>(lone.get()));
    // The query adds a reference while it runs and the lookup gives it back, so the result is only
    // borrowed and must not outlive the object behind it.
    EXPECT_EQ(inner->getRetainCount(), 1u) << "the lookup keeps no reference";
}

// Answers IProbe with an object made for the query alone.
class FleetingProbe : public Unknown, public IProbe {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
};

tresult FleetingProbe::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IProbe)
    return Unknown::queryInterface(iid, object);
}

class FleetingControl : public UserControl {
public:
    FleetingControl() : UserControl(Rect(0, 0, 10, 10)) {}
    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IProbe::iid) {
            *object = static_cast<IProbe*>(new FleetingProbe);
            return kResultOk;
        }
        return UserControl::queryInterface(iid, object);
    }
};

TEST(FindParentInterfaceTest, AnObjectMadeForTheQueryAloneIsNotLent) {
    auto* control = new FleetingControl;
    AutoPtr<IView> view = control->takeView();
    // Since the lookup lends its result without holding it, a pointer to this object would be
    // dangling by the time the caller used it. The result has to be empty although the query
    // itself succeeded.
    EXPECT_FALSE(findParentInterface<IProbe>(view.get()));
}

}  // namespace
}  // namespace Tessaly
