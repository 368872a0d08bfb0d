// The overview in a scroll view: sized from the song's end plus the visible width with the song
// half that width in, the scroll view kept with the song position under the middle, its drag
// moving the position (snapped at the end) while userScrolling is set, its moves of its own
// remembered, its size followed, its controller told of its size on attach, and nothing of it
// kept once the overview leaves or the tree goes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "music_time.h"
#include "quorix/gui/scrollview.h"
#include "quorix/object/message.h"
#include "quorix/system/system.h"
#include "tessaly/views/timeline/songstrip.h"

namespace overview_scroll_view_test {

using namespace Tessaly;

const Color kOutside(20, 20, 24);
const Color kBack(48, 52, 60);
const Color kMarker(250, 200, 40);

// A controller that keeps what it is told of live size changes.
class SizeLog : public Object, public ILiveSizeController {
public:
    std::vector<std::pair<bool, Rect>> calls;  // no area: Rect(-1, -1, -1, -1)
    void onLiveSize(bool active, const Rect* area) override {
        calls.emplace_back(active, area ? *area : Rect(-1, -1, -1, -1));
    }
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ILiveSizeController)
        return Object::queryInterface(iid, object);
    }
    uint32 retain() override { return Object::retain(); }
    uint32 release() override { return Object::release(); }
};

// A 20-second song at 120 quarters a minute (a bar is 2 s, 200 pixels at 0.01 s a pixel), at
// 4 s, in a scroll view 400 × 60 placed at 30, 10 in a root view.
struct ScrolledStrip {
    AutoPtr<MediaTimeContext> context = Quorix::Test::newTimeContext();
    SongStripModel model;
    std::vector<double> located;
    SongStripView* strip = nullptr;
    AutoPtr<IView> view;
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 500, 100)));
    AutoPtr<IView> scrollView = adopt(CreateScrollView(Rect(30, 10, 430, 70)));
    Borrowed<IScrollView> scroll = getScrollView(scrollView.get());
    AutoPtr<SizeLog> controller = adopt(new SizeLog);

    explicit ScrolledStrip(bool attach = true) {
        model.timeLine = adopt(new TimeLine(context.get(), 300.0, 0.01));
        model.snapper = adopt(new TimeSnapper);
        model.snapper->setSnapBase(TimeSnapper::kBar);
        model.position = MediaTime(context.get(), TimeFormats::kSeconds, 4.0);
        model.endSeconds = 20.0;
        model.onLocate = [this](const MediaTime& t) { located.push_back(t.getSeconds()); };
        strip = new SongStripView(Rect(0, 0, 400, 60), model);
        view = strip->takeView();
        auto style = adopt(CreateVisualStyle(CString("SongStrip")));
        style->setColor(CString("backcolor"), kBack);
        style->setColor(CString("backcolor.out"), kOutside);
        style->setColor(CString("marker"), kMarker);
        view->setVisualStyle(style.get());
        view->setAttribute(kViewController, Variant(controller->asUnknown()));
        root->addChild(scrollView.get());
        if (attach)
            EXPECT_TRUE(scroll->setClient(view.get()));
    }
    ~ScrolledStrip() { GetSignalHandler()->flush(); }

    void mouse(uint32 type, int32 x) {
        MouseEvent event(type, Point(x, 30), type == MouseEvent::kMouseUp ? 0 : kLeftButton);
        scrollView->sendEvent(event);
    }
    void setPosition(double seconds) { model.position = MediaTime(context.get(), TimeFormats::kSeconds, seconds); }
};

TEST(OverviewScrollView, AttachedItSizesItselfAndScrollsThePositionUnderTheMiddle) {
    ScrolledStrip f;
    EXPECT_EQ(f.strip->getScrollView(), f.scroll.get());
    // 2000 pixels of song and 400 of visible width; the song from 200 on; at 4 s (400 pixels)
    // the view lies 400 pixels left of the scroll view's edge.
    EXPECT_EQ(f.strip->getContentRect(), Rect(200, 0, 2200, 60));
    EXPECT_EQ(f.view->getSize(), Rect(-400, 0, 2000, 60));
    EXPECT_EQ(f.scroll->getScrollPosition(), Point(-400, 0));
    EXPECT_EQ(f.strip->getVisibleArea(), Rect(400, 0, 800, 60));
    const Rect kNone(-1, -1, -1, -1);
    EXPECT_EQ(f.controller->calls, (std::vector<std::pair<bool, Rect>>{{true, Rect(30, 10, 430, 70)}, {false, kNone}}));
    EXPECT_TRUE(f.strip->isUpdatePending()) << "an update posted on attach";

    // The scroll view's own move is what an update compares with: the same x locates nothing.
    f.strip->notify(nullptr, Message(CString("onScrollUpdate"), Variant(int64(-400)), Variant(int64(0))));
    EXPECT_TRUE(f.located.empty());

    // The position moves: the scroll view follows, within the song.
    struct Case {
        double seconds;
        int32 x;
    };
    for (const Case& c : {Case{10.0, -1000}, Case{0.0, 0}, Case{20.0, -2000}, Case{25.0, -2000}}) {
        f.setPosition(c.seconds);
        f.strip->updateScrollPosition();
        EXPECT_EQ(f.scroll->getScrollPosition().x, c.x) << c.seconds;
    }
    f.strip->notify(nullptr, Message(CString("onScrollUpdate"), Variant(int64(-2000)), Variant(int64(0))));
    EXPECT_TRUE(f.located.empty()) << "a clamped move is remembered as the scroll view made it";
}

// The strip draws in the scroll view what it draws alone over the same visible width: the song
// from the middle of the visible part, the position under the middle.
TEST(OverviewScrollView, ItDrawsWhatTheStripDrawsAlone) {
    ScrolledStrip f;
    auto port = adopt(CreateRecordingPort(1));
    f.root->redraw(*port);
    const auto fills = [](IRecordingPort& recorded, Point offset) {
        std::vector<std::pair<Rect, Color>> calls;
        for (int32 i = 0; i < recorded.countCalls(); i++)
            if (const GraphicsCall& call = *recorded.getCall(i); call.kind == GraphicsCall::kFillRect) {
                Rect r = call.rect;
                r.offset(call.origin.x - offset.x, call.origin.y - offset.y);
                calls.emplace_back(r, call.color);
            }
        return calls;
    };
    ScrolledStrip alone(false);
    alone.strip->applyStyle(alone.view->getVisualStyle());
    auto reference = adopt(CreateRecordingPort(1));
    alone.strip->paint(*reference, Rect(0, 0, 400, 60));
    const auto expected = fills(*reference, Point());
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(expected[2], std::make_pair(Rect(199, 0, 201, 60), kMarker)) << "the position in the middle";
    EXPECT_EQ(fills(*port, Point(30, 10)), expected);
}

TEST(OverviewScrollView, TheScrollViewsDragMovesThePositionAndSettlesSnapped) {
    struct Case {
        const char* what;
        std::vector<int32> path;  // x of the press, the moves and the release
        std::vector<double> located;
    };
    const Case cases[] = {
        {"to the left: later, the bar at the end", {200, 180, 140, 140}, {4.2, 4.6, 4.0}},
        {"past the song's start: 0", {200, 500, 900, 900}, {1.0, 0.0, 0.0}},
        {"past its end: the end", {200, -1800, -1900, -1900}, {20.0, 20.0}},
        {"a press alone: nothing", {200, 200}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrolledStrip f;
        std::vector<bool> userScrolling;
        f.mouse(MouseEvent::kMouseDown, c.path.front());
        for (size_t i = 1; i + 1 < c.path.size(); i++) {
            f.mouse(MouseEvent::kMouseMove, c.path[i]);
            userScrolling.push_back(f.strip->isUserScrolling());
        }
        f.mouse(MouseEvent::kMouseUp, c.path.back());
        EXPECT_EQ(userScrolling, std::vector<bool>(c.path.size() - 2, true));
        EXPECT_FALSE(f.strip->isUserScrolling());
        EXPECT_FALSE(f.strip->isScrolling());
        ASSERT_EQ(f.located.size(), c.located.size());
        for (size_t i = 0; i < c.located.size(); i++)
            EXPECT_NEAR(f.located[i], c.located[i], 1e-9) << i;
    }
}

// A zoom (the time line's "changed") and a new width of the scroll view size the view anew and
// keep the position under the middle.
TEST(OverviewScrollView, ItFollowsTheZoomAndTheScrollViewsSize) {
    ScrolledStrip f;
    GetSignalHandler()->flush();
    f.strip->wheel(-1.f, kCommand, false);  // one notch back: about 1.7 times the zoom
    const double zoom = f.model.timeLine->getZoom();
    ASSERT_GT(zoom, 0.016);
    EXPECT_EQ(f.view->getSize().getWidth(), 2400) << "not before the posted update";
    GetSignalHandler()->flush();
    const int32 song = f.strip->timeToPixel(20.0);
    const int32 position = f.strip->timeToPixel(4.0);
    EXPECT_EQ(f.view->getSize(), Rect(-position, 0, song + 400 - position, 60));
    EXPECT_EQ(f.strip->getContentRect(), Rect(200, 0, 200 + song, 60));

    f.scrollView->setSize(Rect(30, 10, 331, 70), true);  // 301 wide: "sizeChanged"
    EXPECT_EQ(f.view->getSize(), Rect(-position, 0, song + 301 - position, 60));
    EXPECT_EQ(f.strip->getContentRect(), Rect(150, 0, 150 + song, 60));
    EXPECT_EQ(f.strip->getVisibleArea(), Rect(position, 0, position + 301, 60));

    // A song of no length still shows the visible width; a very long one at a fine zoom keeps
    // the view's width within 32 bits.
    for (const double end : {0.0, 1e12}) {
        f.model.endSeconds = end;
        f.setPosition(0.0);
        f.strip->notify(nullptr, Message(CString("updateAll")));
        EXPECT_EQ(f.view->getSize().left, 0) << end;
        EXPECT_EQ(f.view->getSize().getWidth(), end == 0.0 ? 301 : 2147483647) << end;
        EXPECT_EQ(f.strip->getContentRect().left, 150) << end;
    }
}

// Removed from the scroll view the overview no longer follows it; a tree taken down as a whole
// (no removal told) leaves nothing behind.
TEST(OverviewScrollView, ItLetsGoOfTheScrollView) {
    {
        ScrolledStrip f;
        ASSERT_TRUE(f.scroll->setClient(nullptr));
        EXPECT_EQ(f.strip->getScrollView(), nullptr);
        EXPECT_EQ(GetSignalHandler()->countObservers(queryBorrowed<ISubject>(f.scroll.get()).get()), 0);
        auto other = adopt(CreateView(Rect(0, 0, 2000, 60)));
        ASSERT_TRUE(f.scroll->setClient(other.get()));
        f.mouse(MouseEvent::kMouseDown, 200);
        f.mouse(MouseEvent::kMouseMove, 100);
        f.mouse(MouseEvent::kMouseUp, 100);
        EXPECT_TRUE(f.located.empty());
    }
    {
        ScrolledStrip f;
        f.view = nullptr;  // the scroll view holds it
        f.scrollView = nullptr;
        f.root = nullptr;  // the tree goes without telling its views
    }
}

}  // namespace overview_scroll_view_test
