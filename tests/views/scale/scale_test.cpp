// The scale model: units and pixels both ways, zoom limits, view-size changes, scrolling
// through the offset and through the parameters, the zoom anchor, and the stored state.
#include "tessaly/views/scale/scale.h"

#include "quorix/object/attributes.h"

#include <gtest/gtest.h>

using namespace Tessaly;

namespace {

// Sets direction and view size only. Tests that scroll set the zoom next and the offset last,
// since the offset is bound to the range the other values allow.
AutoPtr<Scale> makeScale(int32 count, int32 viewSize, bool reversed = false) {
    auto scale = adopt(new Scale(count));
    scale->setReversed(reversed);
    scale->setViewSize(viewSize);
    return scale;
}

// The defaults are 100 units of one pixel each in a view of one pixel: 100 - 1 = 99 pixels to
// scroll, and 1 / 100 of the scale visible.
TEST(Scale, ANewScaleShowsOnePixelOfAHundredUnits) {
    Scale scale;
    EXPECT_EQ(scale.getTotalLength(), 100);
    EXPECT_EQ(scale.getMaxOffset(), 99);
    EXPECT_FLOAT_EQ(scale.getNormalizedZoom(), 0.01f);
}

struct ZoomCase {
    const char* name;
    double requested;
    double expected;  // units per pixel after the limit
    int32 totalLength;
};

// For 128 units in 640 pixels the coarsest factor is 128 / 640 = 0.2, where everything is visible,
// and the finest is 0.01. The total length is the count divided by the factor: 128 / 0.1 = 1280.
TEST(Scale, ZoomFactorsAreLimitedToTheWholeScaleAndAHundredPixelsPerUnit) {
    const ZoomCase cases[] = {
        {"too fine", 0.001, 0.01, 12800},
        {"finest", 0.01, 0.01, 12800},
        {"between", 0.1, 0.1, 1280},
        {"whole scale", 0.2, 0.2, 640},
        {"coarser than the view", 1.0, 0.2, 640},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scale = makeScale(128, 640);
        scale->setZoomFactor(c.requested);
        EXPECT_DOUBLE_EQ(scale->getZoomFactor(), c.expected);
        EXPECT_EQ(scale->getTotalLength(), c.totalLength);
    }
}

// The same request of 0.001 that the table above raises to 0.01 is kept here.
TEST(Scale, UnlimitedZoomTakesAnyFactor) {
    auto scale = makeScale(128, 640);
    scale->setUnlimitedZoom(true);
    scale->setZoomFactor(0.001);
    EXPECT_DOUBLE_EQ(scale->getZoomFactor(), 0.001);
}

struct PixelCase {
    const char* name;
    bool reversed;
    int32 offset;
    int32 unit;
    int32 pixel;
};

// A normal scale places a unit at unit * 30 + offset: 5 * 30 - 60 = 90. A reversed one counts from
// the last unit and subtracts the offset: (127 - 126) * 30 - 90 = -60.
TEST(Scale, UnitsMapToPixelsAndBack) {
    // 128 units at 30 pixels per unit in a view of 300 pixels.
    const PixelCase cases[] = {
        {"normal, first unit", false, 0, 0, 0},
        {"normal, unit 5", false, 0, 5, 150},
        {"normal, scrolled", false, -60, 5, 90},
        {"normal, end edge", false, 0, 128, 3840},
        {"reversed, last unit at the start", true, 0, 127, 0},
        {"reversed, unit 0 at the far end", true, 0, 0, 3810},
        {"reversed, scrolled", true, 90, 126, -60},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scale = makeScale(128, 300, c.reversed);
        scale->setZoomFactor(1.0 / 30);
        scale->setOffset(c.offset);
        ASSERT_EQ(scale->getOffset(), c.offset);
        EXPECT_EQ(scale->unitToPixel(c.unit), c.pixel);
        // Unit 128 is one past the last and only names the end edge; there is no such unit to map
        // back to.
        if (c.unit < 128) {
            // One pixel inside the unit, because exactly on the edge the rounding of 1 / 30 could
            // pick its neighbour.
            EXPECT_EQ(scale->pixelToUnit(c.pixel + 1), c.unit);
        }
    }
}

TEST(Scale, PixelsFarOutsideTheViewGiveTheEndUnits) {
    auto scale = makeScale(128, 300);
    scale->setZoomFactor(1.0 / 30);
    EXPECT_EQ(scale->pixelToUnit(-100000), 0);
    EXPECT_EQ(scale->pixelToUnit(100000), 127);
}

// On a reversed scale a unit starts at its right edge, so unit 127, which covers pixels 0 to 30,
// gives start 30 and end 0. For unit 0 only the start is cut to the view while the end stays at
// 3810, so neither value can be relied on to be the larger.
TEST(Scale, PixelRangesOfAReversedScaleRunFromTheFarEdge) {
    auto scale = makeScale(128, 300, true);
    scale->setZoomFactor(1.0 / 30);
    int32 start = 0;
    int32 end = 0;
    scale->getPixelRange(127, 127, start, end);
    EXPECT_EQ(start, 30);
    EXPECT_EQ(end, 0);
    scale->getPixelRange(0, 0, start, end);
    EXPECT_EQ(start, 300);  // past the first unit: the view's edge
    EXPECT_EQ(end, 3810);
}

struct OffsetCase {
    const char* name;
    bool reversed;
    int32 requested;
    int32 stored;
};

// The sign of the range depends on the direction: a normal scale takes -150 to 0, a reversed one 0
// to 150.
TEST(Scale, OffsetsAreBoundToTheScrollableRange) {
    // 100 units, 2 pixels each, in 50 pixels: 150 pixels to scroll.
    const OffsetCase cases[] = {
        {"normal, forwards", false, 50, 0},       {"normal, inside", false, -70, -70},
        {"normal, past the end", false, -500, -150}, {"reversed, backwards", true, -5, 0},
        {"reversed, inside", true, 70, 70},       {"reversed, past the end", true, 500, 150},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scale = makeScale(100, 50, c.reversed);
        scale->setZoomFactor(0.5);
        scale->setOffset(c.requested);
        EXPECT_EQ(scale->getOffset(), c.stored);
    }
}

// Counts the "changed" messages of a subject.
struct ChangeCounter : Object {
    int32 changes = 0;
    // Counts every notice, whatever its message or sender.
    void notify(ISubject*, const IMessage&) override { changes++; }
};

TEST(Scale, TheSameViewSizeChangesNothing) {
    auto scale = makeScale(128, 640);
    ChangeCounter counter;
    scale->addObserver(&counter);
    scale->setViewSize(640);
    EXPECT_EQ(counter.changes, 0);
    scale->setViewSize(320);
    EXPECT_EQ(counter.changes, 1);
    // The counter is destroyed before the scale, which must not be left with a pointer to it.
    scale->removeObserver(&counter);
}

// Offset 150 is the end for a view of 50 pixels. With 80 pixels the end moves to 200 - 80 = 120
// and the zoom is kept. At 400 pixels the 200 of the scale no longer suffice, so the factor
// becomes 100 / 400 = 0.25.
TEST(Scale, GrowingAReversedViewPastTheEndKeepsTheEndAtTheEdge) {
    auto scale = makeScale(100, 50, true);
    scale->setZoomFactor(0.5);  // 200 pixels
    scale->setOffset(150);
    scale->setViewSize(80);
    EXPECT_EQ(scale->getOffset(), 120);
    EXPECT_DOUBLE_EQ(scale->getZoomFactor(), 0.5);
    scale->setViewSize(400);  // even offset 0 leaves the scale short: it fills the view
    EXPECT_EQ(scale->getOffset(), 0);
    EXPECT_DOUBLE_EQ(scale->getZoomFactor(), 0.25);
}

TEST(Scale, TheZoomParameterKeepsTheMiddleUnitInTheMiddle) {
    auto scale = makeScale(128, 640);
    scale->setZoomFactor(0.01);
    scale->centerUnit(64);
    const int32 middle = scale->pixelToUnit(320);
    // The parameter holds the normalized zoom, relative to the factor that shows everything: 0.5 *
    // 0.2 = 0.1.
    scale->getZoomParam()->setValue(Variant(0.5), true);
    EXPECT_DOUBLE_EQ(scale->getZoomFactor(), 0.1);
    // A unit shrinks from 100 pixels to 10, so rounding may move the middle by one unit.
    EXPECT_NEAR(scale->pixelToUnit(320), middle, 1);
}

// The parameter holds the distance as a positive number while a normal scale's offset is negative,
// and the sign has to turn in both directions.
TEST(Scale, TheScrollParameterFollowsTheScrollDistance) {
    auto scale = makeScale(100, 50);
    scale->setZoomFactor(0.5);
    IParameter* scroll = scale->getScrollParam();
    scale->setOffset(-40);
    Variant value;
    scroll->getValue(value);
    EXPECT_EQ(value.asInt(), 40);
    scroll->setValue(Variant(int32(100)), true);
    EXPECT_EQ(scale->getOffset(), -100);
}

// The offset has to make up for the growth around the pointer. Starting from offset 0, pixel 50 is
// over unit 25; at four pixels a unit that unit moves to 100, so the offset must become -50.
TEST(Scale, TheZoomAnchorKeepsTheUnitUnderThePointer) {
    auto scale = makeScale(100, 100);
    scale->setZoomFactor(0.5);  // 200 pixels
    Scale::ZoomAnchor anchor(scale.get());
    anchor.position = 50;
    const int32 unit = scale->pixelToUnit(anchor.position);
    anchor.apply(-0.25f, 0);  // normalized zoom 0.5 -> 0.25: four pixels per unit
    EXPECT_DOUBLE_EQ(scale->getZoomFactor(), 0.25);
    EXPECT_EQ(scale->pixelToUnit(anchor.position), unit);
}

struct StateCase {
    const char* name;
    bool reversed;
    int32 offset;
};

// A normal scale stores a negative offset: its position must survive the round trip as well
// as a reversed one's.
TEST(Scale, TheScrollPositionSurvivesStoreAndRestore) {
    const StateCase cases[] = {
        {"normal, scrolled", false, -75},
        {"normal, at the end", false, -150},
        {"reversed, scrolled", true, 75},
        {"at the start", false, 0},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scale = makeScale(100, 50, c.reversed);
        scale->setZoomFactor(0.5);
        scale->setOffset(c.offset);
        auto state = adopt(new Attributes);
        scale->storeState(*state);
        // The new scale gets the same count, view size and direction beforehand; the zoom and the
        // offset have to come from the stored state.
        auto restored = makeScale(100, 50, c.reversed);
        restored->restoreState(*state);
        EXPECT_DOUBLE_EQ(restored->getZoomFactor(), 0.5);
        EXPECT_EQ(restored->getOffset(), c.offset);
    }
}

// Nothing can be scrolled here, so a share of the scroll range would be 0 / 0. The stored value
// must be a plain 0.0, which a NaN would not equal.
TEST(Scale, AWhollyVisibleScaleStoresOffsetZero) {
    auto scale = makeScale(100, 100);
    auto state = adopt(new Attributes);
    scale->storeState(*state);
    Variant value;
    ASSERT_TRUE(state->getAttribute(value, CString("normalizedOffset")));
    EXPECT_EQ(value.asDouble(), 0.0);
}

}  // namespace
