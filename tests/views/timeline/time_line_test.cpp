// The time line: pixels of times (halves away from zero, saturation), the zoom's bounds and
// curve, the scroll and zoom parameters, and what observers hear.
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timeruler.h"

#include "quorix/music/mediatimecontext.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Tessaly;

namespace {

// Keeps just the ids of the messages it hears, in order of arrival, so a test can check both how
// many notices came and which. In these tests the log is declared after the subject it watches and
// is released first, so the test takes it off the subject with removeObserver before it ends.
class MessageLog : public Object {
public:
    std::vector<std::string> ids;
    void notify(ISubject*, const IMessage& message) override { ids.push_back(message.getID().str()); }
};

// One row of the rounding test: a time, the seconds a pixel covers, and the pixel expected from
// dividing the first by the second.
struct PixelCase {
    double seconds;
    double zoom;
    int32 pixel;
};

}  // namespace

// Halves go up, not outwards: 2.5 becomes 3 but -2.5 becomes -2. The huge rows give 1e12 / 0.001 =
// 1e15 pixels, far beyond an int32 (about 2.1e9), and must stop at its limits instead of wrapping.
// Infinities stop there too, and NaN gives 0.
TEST(TimeLinePixels, RoundHalvesAwayFromZeroAndSaturate) {
    auto context = adopt(new MediaTimeContext);
    const PixelCase cases[] = {
        {0.0, 0.01, 0},
        {0.025, 0.01, 3},     // 2.5 pixels: up
        {-0.025, 0.01, -2},   // floor(-2.5 + 0.5) = -2
        {1.0, 0.01, 100},
        {1e12, 0.001, std::numeric_limits<int32>::max()},
        {-1e12, 0.001, std::numeric_limits<int32>::min()},
        {INFINITY, 0.01, std::numeric_limits<int32>::max()},
        {-INFINITY, 0.01, std::numeric_limits<int32>::min()},
        {NAN, 0.01, 0},
    };
    for (const PixelCase& c : cases) {
        // The length of 1e6 s leaves room above the zooms in the table, so setZoom takes them
        // unbounded. The assertion below proves it, since a bounded zoom would make the pixel
        // check meaningless.
        auto timeLine = adopt(new TimeLine(context.get(), 1e6, 1.0));
        timeLine->setZoom(c.zoom);
        ASSERT_DOUBLE_EQ(timeLine->getZoom(), c.zoom);
        EXPECT_EQ(timeLine->timeToPixel(MediaTime(context.get(), TimeFormats::kSeconds, c.seconds)), c.pixel)
            << c.seconds << " s at " << c.zoom;
    }
}

TEST(TimeLinePixels, OtherFormatsConvertThroughTheContext) {
    auto context = adopt(new MediaTimeContext);  // 120 quarters per minute
    auto timeLine = adopt(new TimeLine(context.get(), 300.0, 0.01));
    // Four quarters at 120 per minute last 2 s, and 2 / 0.01 = 200 pixels.
    EXPECT_EQ(timeLine->timeToPixel(MediaTime(context.get(), TimeFormats::kMusical, 4.0)), 200);
    // Without a context a musical time has no tempo to convert by, and the result is pixel 0
    // rather than a crash.
    EXPECT_EQ(timeLine->timeToPixel(MediaTime(nullptr, TimeFormats::kMusical, 4.0)), 0);
}

// The widest zoom is the length divided by the pixel width, so the whole range just fills the
// view. At width 1 that is 300 / 1 = 300 s a pixel; once the width is 1000 it is 300 / 1000 = 0.3.
TEST(TimeLineZoom, IsBoundedByTheRangeAndTheMinimum) {
    auto context = adopt(new MediaTimeContext);
    auto timeLine = adopt(new TimeLine(context.get(), 300.0, 300.0 / 1024));
    auto log = adopt(new MessageLog);
    timeLine->addObserver(log.get());

    timeLine->setZoom(1000.0);  // visible width 1: at most the length
    EXPECT_DOUBLE_EQ(timeLine->getZoom(), 300.0);
    // The parameter runs against the zoom value: the largest number of seconds a pixel, fully
    // zoomed out, is its lower end.
    EXPECT_FLOAT_EQ(timeLine->getZoomParam().getNormalized(), 0.f);
    timeLine->setZoom(1e-12);
    EXPECT_DOUBLE_EQ(timeLine->getZoom(), 0.000001);  // a microsecond
    // One notice for each of the two changes so far, though both requests were cut to a bound.
    ASSERT_EQ(log->ids.size(), 2u);
    timeLine->setZoom(1e-12);
    EXPECT_EQ(log->ids.size(), 2u) << "an unchanged zoom tells nobody";

    timeLine->setPixelWidth(1000);
    timeLine->setZoom(1.0);
    EXPECT_DOUBLE_EQ(timeLine->getZoom(), 0.3);
    timeLine->removeObserver(log.get());
}

// With no positive length there is no range to bound a zoom by, so the zoom given to the
// constructor stays, whether the change comes through setZoom or through the parameter. Pixels
// still work from it: 1 s / 0.5 = 2.
TEST(TimeLineZoom, AZeroLengthRangeKeepsItsZoom) {
    auto context = adopt(new MediaTimeContext);
    for (double length : {0.0, -5.0}) {
        auto timeLine = adopt(new TimeLine(context.get(), length, 0.5));
        timeLine->setZoom(0.1);
        EXPECT_EQ(timeLine->getZoom(), 0.5);
        timeLine->getZoomParam().setNormalized(0.7f, true);
        EXPECT_EQ(timeLine->getZoom(), 0.5);
        EXPECT_EQ(timeLine->timeToPixel(MediaTime(context.get(), TimeFormats::kSeconds, 1.0)), 2);
    }
    auto timeLine = adopt(new TimeLine(context.get(), 10.0, 0.5));
    // Here the range is valid and the value is not: NaN must leave the zoom as it was, because it
    // would spoil each later division by the zoom.
    timeLine->setZoom(NAN);
    EXPECT_EQ(timeLine->getZoom(), 0.5);
}

TEST(ZoomCurveTest, MapsItsPointsBothWays) {
    auto curve = adopt(new ZoomCurve);
    // Pairs of a linear position and its curve value. The curve is flat at first and very steep at
    // the end: the last 0.0004 of the linear side, from 0.9996 to 1, covers 0.4 of the curve, so
    // the way back is most sensitive there.
    const double points[][2] = {{0, 0}, {0.6, 0.025}, {0.7, 0.0375}, {0.9996, 0.6}, {1.0, 1.0}};
    for (const auto& p : points) {
        EXPECT_NEAR(curve->linearToCurve(p[0]), p[1], 1e-12) << p[0];
        EXPECT_NEAR(curve->curveToLinear(p[1]), p[0], 1e-12) << p[1];
    }
}

TEST(TimeLineParams, ZoomDragSendsOneChangePerStepAndScrollDoesNotMoveTheEdge) {
    auto context = adopt(new MediaTimeContext);
    auto timeLine = adopt(new TimeLine(context.get(), 300.0, 0.3));
    timeLine->setPixelWidth(1000);
    auto log = adopt(new MessageLog);
    timeLine->addObserver(log.get());
    // The middle of the parameter gives half of the widest zoom: 300 s / 1000 pixels = 0.3, halved
    // to 0.15. Comparing with a list of one id also catches a second notice, such as one caused by
    // the new zoom being written back to the parameter.
    timeLine->getZoomParam().setNormalized(0.5f, true);
    ASSERT_EQ(log->ids, std::vector<std::string>{"changed"});
    EXPECT_NEAR(timeLine->getZoom(), 0.15, 1e-9);

    log->ids.clear();
    timeLine->getScrollParam().setValue(Variant(0), true);
    EXPECT_TRUE(log->ids.empty());
    EXPECT_EQ(timeLine->getLeftEdge().getTime(), 0.0);
    timeLine->removeObserver(log.get());
}

TEST(TimeLineParams, ContextChangesReachTheObservers) {
    auto context = adopt(new MediaTimeContext);
    auto timeLine = adopt(new TimeLine(context.get(), 300.0, 0.3));
    auto log = adopt(new MessageLog);
    timeLine->addObserver(log.get());
    // The signal handler is not flushed before the check, so the time line has to pass the
    // context's change on to its own observers within this call.
    context->signal(Message(Signals::kChanged));
    EXPECT_EQ(log->ids, std::vector<std::string>{"changed"});
    timeLine->removeObserver(log.get());
}

TEST(TimeLineProperties, ZoomAndScrollAsScriptsSeeThem) {
    auto context = adopt(new MediaTimeContext);
    auto timeLine = adopt(new TimeLine(context.get(), 300.0, 0.3));
    Variant value;
    ASSERT_TRUE(timeLine->setProperty(CString("timeZoom"), Variant(0.05)));
    ASSERT_TRUE(timeLine->getProperty(value, CString("timeZoom")));
    EXPECT_DOUBLE_EQ(value.asDouble(), 0.05);
    ASSERT_TRUE(timeLine->getProperty(value, CString("timeScroll")));
    EXPECT_DOUBLE_EQ(value.asDouble(), 0.0);
    // An unknown name is refused through the return value, which is how a caller tells it from a
    // property that holds 0.
    EXPECT_FALSE(timeLine->getProperty(value, CString("other")));
}

TEST(TimeScrollParamTest, StepsByATwelfthOfAPageAndKeepsFractions) {
    // Page size and expected step over the default range of 100. Half a page is 50, and 50 / 12 =
    // 4.17 gives a whole step of 4; 120 / 12 gives 10. A tenth would give 0.83 and is raised to 1,
    // which is also the step for zero, negative, infinite and NaN page sizes.
    const std::pair<float, double> cases[] = {{0.5f, 4.0}, {0.f, 1.0}, {0.1f, 1.0}, {1.2f, 10.0}, {NAN, 1.0}, {INFINITY, 1.0}, {-0.5f, 1.0}};
    for (auto [pageSize, step] : cases) {
        TimeScrollParam scroll(CString("timeScroll"));
        scroll.setPageSize(pageSize);
        // The quarter shows that stepping keeps the fraction of the value, and a start near the
        // middle leaves room for the largest step, 10, on both sides.
        scroll.setValue(Variant(50.25), false);
        scroll.increment();
        EXPECT_DOUBLE_EQ(scroll.getFloatValue(), 50.25 + step) << pageSize;
        scroll.decrement();
        scroll.decrement();
        EXPECT_DOUBLE_EQ(scroll.getFloatValue(), 50.25 - step) << pageSize;
    }
    // Made by name: 0 .. 100 in 100 steps; a copy keeps the page size.
    AutoPtr<Object> made = adopt(TimeScrollParam::metaClass.createObject());
    auto* byName = dynamic_cast<TimeScrollParam*>(made.get());
    ASSERT_NE(byName, nullptr);
    Variant max;
    byName->getMax(max);
    EXPECT_EQ(max.asDouble(), 100.0);
    EXPECT_EQ(byName->getPrecision(), 100);
    byName->setPageSize(0.25f);
    AutoPtr<Object> copy = adopt(byName->clone());
    EXPECT_EQ(dynamic_cast<TimeScrollParam*>(copy.get())->getPageSize(), 0.25f);
    EXPECT_TRUE(queryInterfacePtr<IScrollParameter>(byName->asUnknown()));
}

TEST(TimeScrollParamTest, RangeAndPageSizeNotices) {
    TimeScrollParam scroll(CString("timeScroll"));
    scroll.setValue(Variant(60.5), false);
    // Delivers whatever the setup left pending before the log is attached, so that it is not
    // counted as a notice of the changes under test.
    GetSignalHandler()->flush();
    auto log = adopt(new MessageLog);
    scroll.addObserver(log.get());
    // Counts what the flush delivers and nothing sent before it, because the log is emptied first.
    // Notices of this parameter are posted, so a check without the flush would miss them.
    auto heard = [&] {
        log->ids.clear();
        GetSignalHandler()->flush();
        return log->ids.size();
    };
    scroll.setRange(20, 0.5f);
    EXPECT_EQ(scroll.getFloatValue(), 20.0) << "bounded to the new maximum";
    EXPECT_EQ(heard(), 1u);
    scroll.setRange(20, 0.5f);
    scroll.setRange(20, 0.7f);  // the same side of 1
    EXPECT_EQ(heard(), 0u);
    // Observers are told when the page size crosses 1, the point where scrolling stops being
    // possible, not at each new size: 0.7 to 1.5 is heard, while 0.5 to 0.7 and 1.5 to 3 are not.
    scroll.setRange(20, 1.5f);  // the other side
    EXPECT_EQ(heard(), 1u);
    scroll.setPageSize(3.f);  // both above 1
    EXPECT_EQ(heard(), 0u);
    scroll.setPageSize(0.5f);
    EXPECT_EQ(heard(), 1u);
    // Scrolling needs a page size strictly between 0 and 1; at 1 the page already shows the whole
    // range.
    const std::pair<float, bool> scrolls[] = {{0.f, false}, {0.5f, true}, {1.f, false}, {0.999f, true}};
    for (auto [pageSize, can] : scrolls) {
        scroll.setPageSize(pageSize);
        EXPECT_EQ(scroll.canScroll(), can) << pageSize;
    }
    scroll.removeObserver(log.get());
    // The loop above changed the page size without flushing. The flush empties the queue while the
    // parameter, a local object, still exists.
    GetSignalHandler()->flush();
}

TEST(TimeRulerSignals, TheRulerTellsOfZoomAndFormatBeforeTheTimeLine) {
    auto context = adopt(new MediaTimeContext);
    auto timeLine = adopt(new TimeLine(context.get(), 300.0, 0.3));
    timeLine->setPixelWidth(1000);
    std::vector<std::string> order;
    // Two of these write into one shared list, which makes the order between the ruler's and the
    // time line's notices visible; two separate logs could not show it. The list pointer has to be
    // set before the recorder is attached, as notify uses it unchecked.
    struct Recorder : Object {
        std::vector<std::string>* order = nullptr;
        std::string who;
        void notify(ISubject*, const IMessage& message) override { order->push_back(who + ":" + message.getID().str()); }
    };
    auto fromRuler = adopt(new Recorder);
    fromRuler->order = &order;
    fromRuler->who = "ruler";
    auto fromLine = adopt(new Recorder);
    fromLine->order = &order;
    fromLine->who = "line";
    timeLine->addObserver(fromLine.get());
    timeLine->getRuler().addObserver(fromRuler.get());
    const double spacing = timeLine->getRuler().getSpacing();
    timeLine->setZoom(0.01);
    EXPECT_EQ(order, (std::vector<std::string>{"ruler:changed", "line:changed"}));
    EXPECT_NE(timeLine->getRuler().getSpacing(), spacing) << "picked again for the zoom";

    order.clear();
    timeLine->getRuler().setFormat(TimeFormats::kMusical);
    timeLine->getRuler().setFormat(TimeFormats::kMusical);
    // The list also shows that the time line stays silent: a format change is told by the ruler
    // alone, unlike a zoom change, which both tell.
    EXPECT_EQ(order, std::vector<std::string>{"ruler:changed"}) << "once: the second format is the same";
    timeLine->removeObserver(fromLine.get());
    timeLine->getRuler().removeObserver(fromRuler.get());
}
