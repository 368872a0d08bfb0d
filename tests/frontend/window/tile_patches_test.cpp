// The patches of a window tile: a changed part joins the patches it overlaps and is taken anew,
// the others stay; too many or too large patches make the tile taken whole. A wrong plan shows
// stale pixels: every pixel changed since the tile was taken must lie in a patch taken since.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tilepatches.h"

namespace tile_patches_test {

using namespace Quorix;

constexpr Rect kTileRect{128, 256, 256, 384};

struct PlanCase {
    const char* what;
    std::vector<Rect> kept;
    std::vector<Rect> parts;
    bool whole;
    std::vector<Rect> rects;
    std::vector<int> keptIndex;  // -1: taken anew
};

TEST(TilePatchesTest, PlansPatchesFromTheChangedParts) {
    const std::vector<PlanCase> cases = {
        {"a meter's bar in a fresh tile", {}, {{186, 256, 200, 384}}, false, {{186, 256, 200, 384}}, {-1}},
        {"the same bar again: taken anew", {{186, 256, 200, 384}}, {{186, 300, 200, 384}}, false,
         {{186, 256, 200, 384}}, {-1}},
        {"two meters of one tile: two patches", {}, {{130, 256, 144, 384}, {234, 256, 248, 384}}, false,
         {{130, 256, 144, 384}, {234, 256, 248, 384}}, {-1, -1}},
        {"one meter moves, the other's patch stays", {{130, 256, 144, 384}, {234, 256, 248, 384}},
         {{234, 300, 248, 384}}, false, {{130, 256, 144, 384}, {234, 256, 248, 384}}, {0, -1}},
        {"a part over two patches joins them", {{130, 256, 144, 300}, {130, 320, 144, 384}},
         {{130, 290, 144, 330}}, false, {{130, 256, 144, 384}}, {-1}},
        {"parts outside the tile are clipped", {}, {{100, 200, 140, 270}}, false, {{128, 256, 140, 270}}, {-1}},
        {"more than half the tile: whole", {}, {{128, 256, 256, 330}}, true, {}, {}},
        {"grown past half by joining: whole", {{128, 256, 200, 320}}, {{190, 300, 256, 384}}, true, {}, {}},
        {"five patches: whole", {{130, 256, 132, 258}, {140, 256, 142, 258}, {150, 256, 152, 258}, {160, 256, 162, 258}},
         {{170, 256, 172, 258}}, true, {}, {}},
    };
    // Each plan made anew, and made into the record that held the case before (as the window
    // makes them): nothing of the earlier plan is left in it.
    TilePatches reused;
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto expectPlan = [&](const TilePatches& plan) {
            EXPECT_EQ(plan.whole, c.whole);
            ASSERT_EQ(plan.rects.size(), c.rects.size());
            ASSERT_EQ(plan.fresh.size(), c.rects.size());
            ASSERT_EQ(plan.keptIndex.size(), c.rects.size());
            for (size_t i = 0; i < c.rects.size(); i++) {
                EXPECT_EQ(plan.rects[i], c.rects[i]) << i;
                EXPECT_EQ(plan.keptIndex[i], c.keptIndex[i]) << i;
                EXPECT_EQ(plan.fresh[i], c.keptIndex[i] < 0) << i;
            }
        };
        {
            SCOPED_TRACE("anew");
            expectPlan(planTilePatches(kTileRect, c.kept, c.parts));
        }
        SCOPED_TRACE("into the record of the case before");
        planTilePatches(kTileRect, c.kept, c.parts, reused);
        expectPlan(reused);
    }
}

// Frames of changes over one tile: after each, every changed pixel lies in a patch taken at or
// after its change, and patches never overlap.
TEST(TilePatchesTest, EveryChangedPixelIsInAPatchTakenSinceItChanged) {
    const std::vector<std::vector<Rect>> frames = {
        {{130, 256, 144, 384}},
        {{234, 256, 248, 384}, {130, 300, 144, 384}},
        {{150, 260, 170, 270}},
        {{140, 262, 160, 268}},
        {{234, 256, 248, 300}},
    };
    std::vector<Rect> kept;
    std::vector<int> takenAt;  // frame at which each kept patch was taken
    std::vector<std::pair<Rect, int>> changes;
    for (int frame = 0; frame < int(frames.size()); frame++) {
        SCOPED_TRACE(frame);
        for (const Rect& part : frames[size_t(frame)])
            changes.push_back({part, frame});
        const TilePatches plan = planTilePatches(kTileRect, kept, frames[size_t(frame)]);
        ASSERT_FALSE(plan.whole);
        std::vector<int> taken;
        for (size_t i = 0; i < plan.rects.size(); i++)
            taken.push_back(plan.fresh[i] ? frame : takenAt[size_t(plan.keptIndex[i])]);
        for (size_t i = 0; i < plan.rects.size(); i++)
            for (size_t j = i + 1; j < plan.rects.size(); j++)
                EXPECT_TRUE(plan.rects[i].intersected(plan.rects[j]).isEmpty()) << i << " " << j;
        for (const auto& [rect, at] : changes)
            for (int32 y = rect.top; y < rect.bottom; y++)
                for (int32 x = rect.left; x < rect.right; x++) {
                    bool covered = false;
                    for (size_t i = 0; i < plan.rects.size() && !covered; i++)
                        covered = plan.rects[i].pointInside({x, y}) && taken[i] >= at;
                    ASSERT_TRUE(covered) << x << "," << y << " changed at frame " << at;
                }
        kept = plan.rects;
        takenAt = taken;
    }
}

}  // namespace tile_patches_test
