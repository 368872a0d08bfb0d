// The window's size and place kept in the settings and brought back inside the screen.
#include <gtest/gtest.h>

#include "native_url.h"
#include "quorix/storage/settings.h"
#include "tessaly/window/windowplacement.h"
#include "temporary_folder.h"

namespace window_placement_test {

using namespace Quorix;

// Checks WindowPlacement from three sides: fittedTo clamps a stored size and place into one
// screen, chooseScreen picks that screen from several, and store and read carry the placement
// through a settings section. The first two run from tables that pair a stored placement with the
// exact result expected. The last two use real settings sections, one saved to a file and loaded
// again, the others holding too little to use. The text built here, such as "800x600 at 1120,480"
// or "1280x800 unplaced", labels failures and traces.
std::string describe(const WindowPlacement& p) {
    return std::to_string(p.width) + "x" + std::to_string(p.height) +
           (p.placed ? " at " + std::to_string(p.left) + "," + std::to_string(p.top) : " unplaced");
}

TEST(WindowPlacementTest, ComesBackInsideTheScreen) {
    const Rect screen{0, 0, 1920, 1080};
    const Rect secondScreen{1920, 0, 1920 + 1280, 800};
    struct Case {
        const char* what;
        WindowPlacement stored;
        Rect screen;
        WindowPlacement expected;
    };
    // Size is clamped first, then the place against the clamped size. A width of 2560 becomes
    // 1920, so left 500 has to become 1920 - 1920 = 0; an 800 wide window at 5000 ends at 1920 -
    // 800 = 1120. On the second screen, whose right edge is 3200, the limit for 1024 is 2176.
    const Case cases[] = {
        {"kept as it was", {1024, 640, true, 100, 80}, screen, {1024, 640, true, 100, 80}},
        {"larger than the screen", {4000, 3000, true, 0, 0}, screen, {1920, 1080, true, 0, 0}},
        {"wider only, placed beyond the right", {2560, 800, true, 500, 100}, screen, {1920, 800, true, 0, 100}},
        {"off the right and the bottom", {800, 600, true, 5000, 4000}, screen, {800, 600, true, 1120, 480}},
        {"off the left and the top", {800, 600, true, -900, -700}, screen, {800, 600, true, 0, 0}},
        {"half out on the right", {800, 600, true, 1500, 100}, screen, {800, 600, true, 1120, 100}},
        {"on a second screen", {1024, 640, true, 2000, 50}, secondScreen, {1024, 640, true, 2000, 50}},
        {"on a second screen, too far right", {1024, 640, true, 3000, 50}, secondScreen, {1024, 640, true, 2176, 50}},
        {"a size too small to use", {10, 5, true, 10, 10}, screen, {320, 320, true, 10, 10}},
        {"no place kept", {1280, 800, false, 0, 0}, screen, {1280, 800, false, 0, 0}},
        {"the ends of the 32-bit range", {2147483647, 2147483647, true, 2147483647, -2147483647 - 1}, screen,
         {1920, 1080, true, 0, 0}},
        {"no screen known: the place is dropped", {1280, 800, true, 99999, 99999}, Rect(), {1280, 800, false, 99999, 99999}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WindowPlacement fitted = c.stored.fittedTo(c.screen);
        EXPECT_EQ(fitted, c.expected) << describe(fitted);
        if (!c.screen.isEmpty() && fitted.placed) {
            // The table pins exact numbers; this states the rule behind them, that a placed window
            // lies wholly inside its screen. Unplaced results have no position to test.
            const Rect window{fitted.left, fitted.top, fitted.left + fitted.width, fitted.top + fitted.height};
            EXPECT_EQ(window.intersected(c.screen), window) << describe(fitted);
        }
    }
}

TEST(WindowPlacementTest, ComesBackOnTheScreenThatHoldsItsMiddle) {
    const std::vector<Rect> screens = {{0, 0, 1920, 1080}, {1920, 0, 3200, 800}, {-1280, 0, 0, 1024}};
    struct Case {
        const char* what;
        WindowPlacement stored;
        Rect expected;
    };
    // The middle decides, not the left edge: 1700 + 800 / 2 = 2100 lies past 1920, so the second
    // screen wins. At the 32-bit end the middle would be 2147483647 + 1000000000, which an int32
    // can't hold. The unplaced row has left 2000, which must be ignored.
    const Case cases[] = {
        {"on the first", {800, 600, true, 100, 100}, screens[0]},
        {"mostly on the second", {800, 600, true, 1700, 100}, screens[1]},
        {"on the one left of the first", {800, 600, true, -900, 200}, screens[2]},
        {"on none: the first", {800, 600, true, 9000, 9000}, screens[0]},
        {"at the end of the 32-bit range", {2000000000, 2000000000, true, 2147483647, 2147483647}, screens[0]},
        {"no place kept", {800, 600, false, 2000, 0}, screens[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.stored.chooseScreen(screens), c.expected);
    }
    // No screens gives an empty Rect, the value for which fittedTo drops the place.
    EXPECT_TRUE((WindowPlacement{800, 600, true, 0, 0}).chooseScreen({}).isEmpty());
}

// Written to the settings file and read from it as the next start does.
TEST(WindowPlacementTest, SurvivesTheSettingsFile) {
    Quorix::Test::TemporaryFolder folder("tessaly-placement");
    const std::string file = folder.path + "/user.settings";
    const WindowPlacement kept[] = {{1280, 800, true, -40, 25}, {480, 800, false, 0, 0}};
    for (const WindowPlacement& placement : kept) {
        SCOPED_TRACE(describe(placement));
        Settings written(String::fromASCII("placement"));
        Attributes* section = written.getAttributes(String::fromASCII("Window"));
        ASSERT_NE(section, nullptr);
        // A place kept before is gone when the display no longer tells it.
        section->setInt("left", 7);
        section->setInt("top", 9);
        placement.store(*section);
        ASSERT_TRUE(written.saveTo(Quorix::Test::nativeUrl(file)));

        Settings read(String::fromASCII("placement"));
        ASSERT_TRUE(read.loadFrom(Quorix::Test::nativeUrl(file)));
        // Starts unlike both kept placements, and placed, so read has to clear the flag itself in
        // the unplaced case.
        WindowPlacement back{1, 1, true, 1, 1};
        ASSERT_TRUE(WindowPlacement::read(*read.getAttributes(String::fromASCII("Window")), back));
        EXPECT_EQ(back.width, placement.width);
        EXPECT_EQ(back.height, placement.height);
        EXPECT_EQ(back.placed, placement.placed);
        if (placement.placed) {
            EXPECT_EQ(back.left, placement.left);
            EXPECT_EQ(back.top, placement.top);
        }
    }
}

TEST(WindowPlacementTest, NothingUsableStoredLeavesTheDefault) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int64>> values;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"no height", {{"width", 800}}},
        {"zero width", {{"width", 0}, {"height", 600}}},
        {"negative height", {{"width", 800}, {"height", -600}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto section = adopt(new Attributes);
        for (const auto& [name, value] : c.values)
            section->setInt(name, value);
        // A refused read must leave every field alone: with a width of 800 and no height, the 1024
        // here may not be replaced.
        WindowPlacement placement{1024, 640, false, 0, 0};
        EXPECT_FALSE(WindowPlacement::read(*section, placement));
        EXPECT_EQ(placement, (WindowPlacement{1024, 640, false, 0, 0}));
    }
}

}  // namespace window_placement_test
