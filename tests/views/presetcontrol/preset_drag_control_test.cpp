// The preset component's drag control: made by the component through the class name, the
// modifier rule of its hover look and tooltip, the drag of the component's mediator (carrying the
// target's current state) through a session made by the plug-in manager, and where it draws.
#include "tessaly/views/presetcontrol/presetdragcontrol.h"

#include "../../framework/presets/ui/preset_ui_fixture.h"
#include "../control/drag_test_support.h"

#include "quorix/gui/graphics.h"
#include "quorix/gui/helpinfo.h"
#include "quorix/object/objectlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Quorix;
using namespace Quorix::Test;
using Tessaly::DragControl;

// The GUI's drag: made by the plug-in manager for the session class; remembers what it started.
class StartedDrags : public Unknown, public IObjectFactory, public IDragSession, public Tessaly::IPresetDragStart {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IObjectFactory)
        QUORIX_QUERY_INTERFACE(iid, object, IDragSession)
        QUORIX_QUERY_INTERFACE(iid, object, Tessaly::IPresetDragStart)
        return Unknown::queryInterface(iid, object);
    }
    // Makes no new object: asked for the session class it returns a reference to itself, so
    // whatever a control starts is recorded in the drags member the test holds. Other class ids
    // are refused.
    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        return classID == IDragSession::iid ? queryInterface(iid, object) : kClassNotRegistered;
    }
    int32 getInputKind() override { return inputKind; }
    int32 getResult() override { return kDropNone; }
    void setResult(int32) override {}
    IUnknown* getContext() override { return source.get(); }
    // Counts all drags but keeps the source, kind and items of the last one only, as the items are
    // cleared first. A null list gives no iterator and leaves items empty.
    void start(IUnknown* from, IUnknownList* list, int32 kind) override {
        ++started;
        source = share(from);
        inputKind = kind;
        items.clear();
        if (auto iterator = adopt(list ? list->createIterator() : nullptr))
            while (IUnknown* item = iterator->nextObject())
                items.push_back(share(item));
    }
    // Names the base through which the object is passed as IUnknown, so registering and
    // unregistering get the same pointer.
    IUnknown* factory() { return static_cast<IObjectFactory*>(this); }

    int started = 0;
    int32 inputKind = -1;
    AutoPtr<IUnknown> source;
    std::vector<AutoPtr<IUnknown>> items;
};

class PresetDragControlTest : public PresetUiTest {
protected:
    AutoPtr<StartedDrags> drags = adopt(new StartedDrags);
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 200, 200)));
    AutoPtr<IVisualStyle> style = adopt(CreateVisualStyle("PresetDrag"));

    void SetUp() override {
        PresetUiTest::SetUp();
        // Registered after the base fixture is up and withdrawn in TearDown before the base is
        // taken down. The plug-in manager is reached through a global function, so a factory left
        // in it could serve the following tests too.
        ASSERT_EQ(GetPlugInManager()->registerFactory(drags->factory()), kResultOk);
    }
    void TearDown() override {
        GetHelpInfoViewer()->reset();
        GetPlugInManager()->unregisterFactory(drags->factory());
        PresetUiTest::TearDown();
    }

    // The component's control at (10, 20), 60 × 40, in the root with the test's style.
    DragControl* attach() {
        // Gives null if the component makes no view or the view's delegate is not a DragControl,
        // which the callers assert on. The local reference ends with the method, so the returned
        // pointer is valid only while the root keeps the view.
        AutoPtr<IView> view = adopt(component->createView("DragControl", Variant(), Rect(10, 20, 70, 60)));
        if (!view)
            return nullptr;
        view->setVisualStyle(style.get());
        view->setAttribute(kViewTooltip, Variant(text("Own tip")));
        root->addChild(view.get());
        auto host = queryInterfacePtr<IViewDelegateHost>(view.get());
        return host ? dynamic_cast<DragControl*>(host->getDelegate()) : nullptr;
    }
    static bool send(DragControl& control, uint32 type, uint32 keys) {
        MouseEvent event(type, Point(5, 5), keys);
        return control.getView()->sendEvent(event);
    }
    static std::string tooltip(DragControl& control) {
        Variant value;
        String tip;
        if (control.getView()->getAttribute(value, kViewTooltip))
            value.toString(tip);
        return toUTF8(tip);
    }
    static std::vector<std::string> imageCalls(DragControl& control) {
        auto port = adopt(CreateRecordingPort(1));
        // The update area is in the control's own coordinates, from 0,0 and not from its place
        // 10,20 in the root; the expected image rectangles count from there as well.
        Rect area(0, 0, 60, 40);
        UpdateEvent update(port.get(), &area);
        control.getView()->sendEvent(update);
        std::vector<std::string> lines;
        for (const std::string& line : Tessaly::DragTest::drawingCalls(*port))
            if (line.find("image") != std::string::npos)
                lines.push_back(line);
        return lines;
    }
};

TEST_F(PresetDragControlTest, TheComponentMakesItsControlByClassName) {
    DragControl* control = attach();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->getComponent(), component.get());
    const Rect size = control->getView()->getSize();
    EXPECT_EQ(Tessaly::DragTest::rectText(size), "10,20,70,60");
    EXPECT_EQ(toUTF8(control->getHelpText()), "Click+Drag Preset");
    EXPECT_EQ(component->createView("PresetBrowser", Variant(), Rect(0, 0, 10, 10)), nullptr);
}

// Only Command (alone or with other keys and buttons) makes the control active; leaving it
// ends the hover look and gives the view its own tooltip back.
TEST_F(PresetDragControlTest, CommandHeldOverTheControlShowsTheHelpAsTooltip) {
    struct Case {
        uint32 keys;
        bool active;
    };
    const Case cases[] = {
        {0, false},
        {kShift, false},
        {kOption | kControl, false},
        {kCommand, true},
        {kCommand | kShift, true},
        {kCommand | kLeftButton, true},
    };
    DragControl* control = attach();
    ASSERT_NE(control, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        send(*control, MouseEvent::kMouseEnter, c.keys);
        EXPECT_EQ(control->isActive(), c.active);
        // The hover state comes with the pointer alone; Command decides only whether the control
        // is active and which tooltip is shown.
        EXPECT_EQ(control->getState(), DragControl::kHover);
        EXPECT_EQ(tooltip(*control), c.active ? "Click+Drag Preset" : "Own tip");
        // The exclusive or flips Command and leaves the other keys: kCommand | kShift becomes
        // kShift and the control goes inactive, while 0 becomes kCommand and activates it without
        // a new enter.
        send(*control, MouseEvent::kMouseMove, c.keys ^ kCommand);  // the key let go or pressed
        EXPECT_EQ(control->isActive(), !c.active);
        send(*control, MouseEvent::kMouseLeave, c.keys);
        EXPECT_FALSE(control->isActive());
        EXPECT_EQ(control->getState(), DragControl::kPlain);
        EXPECT_EQ(tooltip(*control), "Own tip");
    }
}

// In help mode the control shows its help text with the drag gesture (the modifier in the low
// byte), the same info again on moves, and nothing once the pointer leaves.
TEST_F(PresetDragControlTest, HelpModeShowsTheDragHelpUntilThePointerLeaves) {
    DragControl* control = attach();
    ASSERT_NE(control, nullptr);
    IHelpInfoViewer* viewer = GetHelpInfoViewer();
    viewer->reset();
    send(*control, MouseEvent::kMouseEnter, 0);
    EXPECT_EQ(viewer->countShown(), 0);

    viewer->setHelpModeActive(true);
    send(*control, MouseEvent::kMouseEnter, 0);
    IHelpInfo* info = viewer->getLastHelpInfo();
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->countLines(), 1);
    int32 gesture = 0;
    String line;
    ASSERT_TRUE(info->getLine(0, gesture, line));
    EXPECT_EQ(gesture, 0x20010);
    EXPECT_EQ(toUTF8(line), "Click+Drag Preset");
    send(*control, MouseEvent::kMouseMove, kCommand);
    // The pointers are compared, so the move has to keep the same info object and not show an
    // equal new one.
    EXPECT_EQ(viewer->getLastHelpInfo(), info);
    send(*control, MouseEvent::kMouseLeave, 0);
    EXPECT_EQ(viewer->getLastHelpInfo(), nullptr);
    // Enter, move and leave with help mode on count one each, the leave with a null info; the
    // enter before help mode adds nothing.
    EXPECT_EQ(viewer->countShown(), 3);
}

// A press with Command drags the mediator on behalf of the component; the drop place's file
// holds the target's state as it is at the drag.
TEST_F(PresetDragControlTest, APressWithCommandDragsTheCurrentStateAsAPresetFile) {
    DragControl* control = attach();
    ASSERT_NE(control, nullptr);
    send(*control, MouseEvent::kMouseDown, kLeftButton);
    EXPECT_EQ(drags->started, 0);

    // Changed after the control was made and just before the press, so a state taken earlier would
    // not hold 77.
    target->cutoff = 77;
    send(*control, MouseEvent::kMouseDown, kLeftButton | kCommand);
    ASSERT_EQ(drags->started, 1);
    EXPECT_EQ(drags->inputKind, int32(IDragSession::kMouseInput));
    EXPECT_EQ(drags->source.get(), component->asUnknown());
    EXPECT_EQ(control->getState(), DragControl::kPressed);
    ASSERT_EQ(drags->items.size(), 1u);
    auto carried = queryInterfacePtr<IPresetMediator>(drags->items[0].get());
    ASSERT_TRUE(carried);

    // The drag carries the mediator, not a finished file: the promise made from it writes the file
    // into the folder and returns its place in written.
    PresetFilePromise promise(carried.get(), {manager.get(), registry.get()});
    std::filesystem::create_directories(path("desk"));
    Url written;
    ASSERT_TRUE(promise.writeTo(folderUrl("desk/"), written));
    auto preset = adopt(manager->openPreset(written));
    ASSERT_TRUE(preset);
    // Restoring into a new target shows that 77 came through the file, not from the object changed
    // above.
    auto restored = adopt(new SynthTarget);
    ASSERT_TRUE(preset->restore(restored->unknown()));
    EXPECT_EQ(restored->cutoff, 77);
}

TEST_F(PresetDragControlTest, NoDragWithoutMediatorOrSession) {
    DragControl* control = attach();
    ASSERT_NE(control, nullptr);
    // Takes one condition away at a time. The mediator is given back before the factory is
    // withdrawn, so the second refusal comes from the session that can't be made.
    component->setMediator(nullptr);
    EXPECT_FALSE(control->beginDrag(IDragSession::kTouchInput));
    component->setProperty("mediator", Variant(mediator->asUnknown()));
    GetPlugInManager()->unregisterFactory(drags->factory());
    EXPECT_FALSE(control->beginDrag(IDragSession::kTouchInput));
    EXPECT_EQ(drags->started, 0);
    EXPECT_EQ(control->getState(), DragControl::kPlain);
    // With mediator and session in place the same call succeeds, and TearDown finds the factory
    // registered again.
    ASSERT_EQ(GetPlugInManager()->registerFactory(drags->factory()), kResultOk);
    EXPECT_TRUE(control->beginDrag(IDragSession::kTouchInput));
    EXPECT_EQ(drags->inputKind, int32(IDragSession::kTouchInput));
}

// Touch: the control's handler claims two gestures; only the gesture types that begin a drag
// start one, as touch input.
TEST_F(PresetDragControlTest, TheBeginningGesturesStartATouchDrag) {
    DragControl* control = attach();
    ASSERT_NE(control, nullptr);
    auto handler = adopt(control->createTouchHandler(TouchEvent()));
    ASSERT_TRUE(handler);
    // Collected by rising index until the handler returns false, so a gesture too many or another
    // order fails the comparison.
    std::vector<std::pair<int32, int32>> claimed;
    int32 type = 0;
    int32 priority = 0;
    for (int32 i = 0; handler->getRequiredGesture(i, type, priority); ++i)
        claimed.emplace_back(type, priority);
    EXPECT_EQ(claimed, (std::vector<std::pair<int32, int32>>{{3, 2}, {0, 1}}));

    struct Case {
        uint32 type;
        bool drags;
    };
    // In these cases a drag needs a 1 in the upper sixteen bits, and even then 0x10001 and 0x10002
    // start none. 0x00003 and 0x30003 share the low part of 0x10003 and are refused for their
    // upper part.
    const Case cases[] = {
        {0x10000, true}, {0x10003, true}, {0x10001, false}, {0x10002, false},
        {0x20000, false}, {0x00003, false}, {0x30003, false}, {0x10008, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The counter runs on through all cases, so each one is judged by the difference.
        const int before = drags->started;
        GestureEvent gesture;
        gesture.eventType = c.type;
        control->getView()->sendEvent(gesture);
        EXPECT_EQ(drags->started - before, c.drags ? 1 : 0);
        if (c.drags)
            EXPECT_EQ(drags->inputKind, int32(IDragSession::kTouchInput));
    }
}

// The style's image at its paddings with its own size, centred when both paddings are 0; none
// drawn without an image.
TEST_F(PresetDragControlTest, TheImageGoesToThePaddingsOrTheCentre) {
    struct Case {
        bool image;
        float left;
        float top;
        std::vector<std::string> calls;
    };
    // A 16 × 12 image at paddings 6 and 4 ends at 22 and 16. With both at 0 it is centred in 60 ×
    // 40: (60 - 16) / 2 = 22 and (40 - 12) / 2 = 14. In the third case one padding other than 0 is
    // enough to switch centring off.
    const Case cases[] = {
        {true, 6, 4, {"image 6,4,22,16 from 0,0,16,12"}},
        {true, 0, 0, {"image 22,14,38,26 from 0,0,16,12"}},
        {true, 0, 3, {"image 0,3,16,15 from 0,0,16,12"}},
        {false, 6, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls.empty() ? "no image" : c.calls[0]);
        // A new style for each case, or the image of an earlier one would still be set in the
        // last. It is filled before attach hands it to the view.
        style = adopt(CreateVisualStyle("PresetDrag"));
        if (c.image) {
            auto image = adopt(CreateImage(16, 12));
            style->setImage("background", image.get());
        }
        style->setMetric("padding.left", c.left);
        style->setMetric("padding.top", c.top);
        DragControl* control = attach();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(imageCalls(*control), c.calls);
        root->removeChild(control->getView());
    }
}

}  // namespace
