// The overview base's input through its view: the wheel zooms with a modifier or a zooming turn
// (a continuous turn in finer steps), a primary press with the command modifier restores the
// default zoom; attaching posts one "updateAll" and a changed style is read again.
#include <gtest/gtest.h>

#include "music_time.h"
#include "quorix/gui/mousetracking.h"
#include "quorix/system/system.h"
#include "tessaly/views/timeline/arrangeroverview.h"
#include "tessaly/views/timeline/songstrip.h"

namespace overview_input_test {

using namespace Tessaly;

// A strip over a 20-second song at 0.01 s a pixel, and its view.
struct OverviewInput {
    // Members are destroyed in reverse order, so the view goes before the model and the context it
    // was built on.
    AutoPtr<MediaTimeContext> context = Quorix::Test::newTimeContext();
    SongStripModel model;
    std::vector<double> located;
    // A plain pointer for calling the strip directly; the fixture's own reference is the one held
    // in view.
    SongStripView* strip = nullptr;
    AutoPtr<IView> view;

    OverviewInput() {
        model.timeLine = adopt(new TimeLine(context.get(), 300.0, 0.01));
        model.snapper = adopt(new TimeSnapper);
        model.position = MediaTime(context.get(), TimeFormats::kSeconds, 4.0);
        model.endSeconds = 20.0;
        // The callback captures this, so a fixture must stay where it was built and not be copied
        // or moved.
        model.onLocate = [this](const MediaTime& t) { located.push_back(t.getSeconds()); };
        strip = new SongStripView(Rect(0, 0, 400, 60), model);
        view = strip->takeView();
    }
    // The body runs before any member is destroyed, so updates still queued are delivered while
    // the view and the model exist.
    ~OverviewInput() { GetSignalHandler()->flush(); }
    double zoom() const { return model.timeLine->getZoom(); }
};

TEST(OverviewInput, TheWheelZoomsWithAModifierOrAZoomingTurn) {
    struct Case {
        const char* name;
        float deltaY;  // downwards positive: up is one notch forward
        uint32 keys;
        uint32 options;
        bool handled;
        double zoom;  // from 0.01
    };
    // The expected zoom is 0.3 of the old one plus 0.7 of the target: halving 0.01 gives 0.003 +
    // 0.0035 = 0.0065. The weights are floats widened to double, because plain 0.3 and 0.7 would
    // shift the result by more than the 1e-12 allowed below.
    const double forward = 0.01 * double(0.3f) + 0.01 * 0.5 * double(0.7f);
    // A continuous turn divides by 1.025 instead of 2, so the same delta only reaches about
    // 0.00983.
    const double fine = 0.01 * double(0.3f) + (1.0 / (0.025 + 1.0)) * 0.01 * double(0.7f);
    // Backward the target is double the zoom: 0.003 + 0.014 = 0.017.
    const double back = 0.01 * double(0.3f) + 2.0 * 0.01 * double(0.7f);
    const Case cases[] = {
        {"no modifier", -1, 0, 0, false, 0.01},
        {"a modifier, one notch forward", -1, kShift, 0, true, forward},
        {"a modifier, one notch back", 1, kControl, 0, true, back},
        {"a zooming turn without a modifier", -1, 0, MouseWheelEvent::kZoom, true, forward},
        {"a continuous zooming turn", -1, 0, MouseWheelEvent::kZoom | MouseWheelEvent::kContinuous, true, fine},
        {"a continuous turn with a modifier", -1, kCommand, MouseWheelEvent::kContinuous, true, fine},
        {"a continuous turn alone", -1, 0, MouseWheelEvent::kContinuous, false, 0.01},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so every zoom starts from 0.01 and no case builds on the
        // one before.
        OverviewInput f;
        MouseWheelEvent event(Point(10, 10), 0, c.deltaY, c.keys, c.options);
        EXPECT_EQ(f.view->sendEvent(event), c.handled) << c.name;
        EXPECT_NEAR(f.zoom(), c.zoom, 1e-12) << c.name;
    }
}

TEST(OverviewInput, ACommandPressRestoresTheDefaultZoom) {
    struct Case {
        const char* name;
        uint32 keys;
        double zoom;
    };
    const Case cases[] = {
        {"primary with command", kLeftButton | kCommand, TimeLineOverviewBase::kDefaultZoom},
        {"primary alone", kLeftButton, 0.01},
        {"secondary with command", kRightButton | kCommand, 0.01},
    };
    for (const Case& c : cases) {
        OverviewInput f;
        MouseTracker tracker(f.view.get());
        MouseEvent press(MouseEvent::kMouseDown, Point(200, 10), c.keys);
        tracker.press(press);
        MouseEvent release(MouseEvent::kMouseUp, Point(200, 10), c.keys);
        tracker.release(release);
        EXPECT_DOUBLE_EQ(f.zoom(), c.zoom) << c.name;
        // Only the command press is checked for locating nothing; the other cases check the zoom
        // alone.
        if (c.keys == (kLeftButton | kCommand))
            EXPECT_TRUE(f.located.empty()) << "no tap: " << c.name;
    }
}

TEST(OverviewInput, AttachingPostsAnUpdateAndAStyleIsReadAgain) {
    OverviewInput f;
    // Empties the queue first, so the update found pending below comes from attaching and not from
    // construction.
    GetSignalHandler()->flush();
    auto root = adopt(CreateView(Rect(0, 0, 400, 60)));
    auto style = adopt(CreateVisualStyle(CString("Strip")));
    style->setColor(CString("backcolor.out"), Color(1, 2, 3));
    root->setVisualStyle(style.get());
    ASSERT_TRUE(root->addChild(f.view.get()));
    EXPECT_TRUE(f.strip->isUpdatePending());
    auto port = adopt(CreateRecordingPort(1));
    // Drawing uses up the areas that attaching made invalid, so the single one counted after the
    // flush is the work of the posted update.
    root->redraw(*port);
    EXPECT_EQ(root->countInvalidRects(), 0);
    GetSignalHandler()->flush();
    EXPECT_FALSE(f.strip->isUpdatePending());
    ASSERT_EQ(root->countInvalidRects(), 1);
    EXPECT_EQ(root->getInvalidRect(0), Rect(0, 0, 400, 60));

    port->clearCalls();
    // Painting the strip directly, after the recorded calls are cleared, makes call 0 its first
    // fill, which uses the outside color.
    f.strip->paint(*port, Rect(0, 0, 10, 60));
    EXPECT_EQ(port->getCall(0)->color, Color(1, 2, 3));
    style->setColor(CString("backcolor.out"), Color(4, 5, 6));
    // The strip is told directly, and the next paint must show the new color rather than the one
    // read before.
    f.strip->onStyleChanged();
    port->clearCalls();
    f.strip->paint(*port, Rect(0, 0, 10, 60));
    EXPECT_EQ(port->getCall(0)->color, Color(4, 5, 6));
    // Locals go in reverse order, root before the fixture, so the view is detached while both
    // still exist.
    root->removeChild(f.view.get());
}

}  // namespace overview_input_test
