// The window's wheel events from GTK's scroll deltas: the direction of the larger movement, its
// amount, and the continuous bit for a touchpad's scroll.
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "wheelevents.h"

namespace wheel_events_test {

using namespace Quorix;

TEST(WheelEvents, GtkScrollsBecomeEventsWithTheirDirection) {
    const struct {
        const char* name;
        double dx, dy;
        bool continuous;
        uint32 direction;
        // The size of the larger movement without its sign, since the direction already tells it:
        // -12 across and 3 down give kWheelLeft and 12. The signed movements are kept in deltaX
        // and deltaY, where positive means right and down.
        float delta;
    } cases[] = {
        {"a notch up", 0, -1, false, MouseWheelEvent::kWheelUp, 1},
        {"a notch down", 0, 1, false, MouseWheelEvent::kWheelDown, 1},
        {"a notch left", -1, 0, false, MouseWheelEvent::kWheelLeft, 1},
        {"a notch right", 1, 0, false, MouseWheelEvent::kWheelRight, 1},
        {"a touchpad scrolls mostly down", 0.5, 7.25, true, MouseWheelEvent::kWheelDown, 7.25f},
        {"a touchpad scrolls mostly left", -12, 3, true, MouseWheelEvent::kWheelLeft, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MouseWheelEvent event;
        ASSERT_TRUE(makeWheelEvent(event, Point(30, 40), c.dx, c.dy, kCommand, c.continuous));
        EXPECT_EQ(event.eventClass, uint32(kMouseWheelEventClass));
        EXPECT_EQ(event.eventType, c.direction);
        EXPECT_FLOAT_EQ(event.delta, c.delta);
        EXPECT_FLOAT_EQ(event.deltaX, float(c.dx));
        EXPECT_FLOAT_EQ(event.deltaY, float(c.dy));
        EXPECT_EQ(event.where, Point(30, 40));
        EXPECT_EQ(event.keys, uint32(kCommand));
        EXPECT_EQ(event.isContinuous(), c.continuous);
    }
}

TEST(WheelEvents, AScrollWithoutMovementIsNoEvent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both movements must be finite: a NaN or an infinity in one refuses the scroll although the
    // other is a plain 1. The first pair names its type so that the list's element type can be
    // deduced.
    for (auto [dx, dy] : {std::pair<double, double>{0, 0}, {nan, 1}, {1, std::numeric_limits<double>::infinity()}}) {
        // Filled with values of its own beforehand, so that a refusal which had already written
        // part of the event would show in the position or in deltaY.
        MouseWheelEvent event(Point(1, 2), 0, 3);
        EXPECT_FALSE(makeWheelEvent(event, Point(5, 5), dx, dy, 0, true));
        EXPECT_EQ(event.where, Point(1, 2)) << "untouched";
        EXPECT_FLOAT_EQ(event.deltaY, 3.f);
    }
}

}  // namespace wheel_events_test
