// The window's redraws hand GTK only the pixels that changed: each invalid rectangle shrinks to
// the pixels that differ after drawing, or goes. A rectangle trimmed too far shows stale pixels on
// the screen; one that keeps unchanged pixels makes GTK draw and copy them for nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixelchanges.h"

namespace pixel_changes_test {

using namespace Quorix;

// An image of 32-bit pixels, width x height logical pixels at scale, rows padded.
struct Image {
    int32 scale;
    int32 width, height;  // device pixels
    int32 stride;
    std::vector<unsigned char> bytes;
    Image(int32 logicalWidth, int32 logicalHeight, int32 scale)
        : scale(scale), width(logicalWidth * scale), height(logicalHeight * scale), stride(width * 4 + 16),
          bytes(size_t(stride) * size_t(height), 0x40) {}
    PixelImage view() const { return {bytes.data(), stride, width, height, scale}; }
    // Sets the device pixel (x, y).
    void set(int32 x, int32 y, uint8_t value) { bytes[size_t(y) * size_t(stride) + size_t(x) * 4 + 1] = value; }
};

TEST(PixelChangesTest, RectanglesShrinkToTheChangedPixels) {
    struct Case {
        const char* what;
        int32 scale;
        std::vector<Rect> rects;
        std::vector<std::pair<int32, int32>> pixels;  // device pixels changed
        std::vector<Rect> expected;
    };
    const std::vector<Case> cases = {
        {"nothing changed: the rectangle goes", 1, {{10, 10, 30, 40}}, {}, {}},
        {"one pixel", 1, {{10, 10, 30, 40}}, {{12, 20}}, {{12, 20, 13, 21}}},
        {"the corners keep it whole", 1, {{10, 10, 30, 40}}, {{10, 10}, {29, 39}}, {{10, 10, 30, 40}}},
        {"a meter's bar moved", 1, {{91, 392, 103, 564}}, {{91, 450}, {102, 450}, {91, 470}, {102, 470}},
         {{91, 450, 103, 471}}},
        {"the rows between change on the left and right", 1, {{0, 0, 50, 10}}, {{5, 2}, {40, 7}},
         {{5, 2, 41, 8}}},
        {"only the second of two changed", 1, {{0, 0, 10, 10}, {20, 20, 30, 30}}, {{25, 25}}, {{25, 25, 26, 26}}},
        {"the first of two changed", 1, {{0, 0, 10, 10}, {20, 20, 30, 30}}, {{3, 4}}, {{3, 4, 4, 5}}},
        {"overlapping rectangles each find the change", 1, {{0, 0, 20, 20}, {10, 10, 30, 30}}, {{15, 15}},
         {{15, 15, 16, 16}, {15, 15, 16, 16}}},
        {"a device pixel at scale 2 takes its logical pixel", 2, {{10, 10, 30, 40}}, {{25, 41}},
         {{12, 20, 13, 21}}},
        {"device pixels at scale 2 round outwards", 2, {{10, 10, 30, 40}}, {{24, 40}, {27, 43}},
         {{12, 20, 14, 22}}},
        {"a rectangle past the image is cut to it", 1, {{110, 590, 140, 620}}, {{119, 599}}, {{119, 599, 120, 600}}},
        {"a rectangle outside the image goes", 1, {{200, 700, 220, 720}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image(120, 600, c.scale);
        PixelChanges changes;
        std::vector<Rect> rects = c.rects;
        changes.keep(image.view(), rects);
        for (const auto& [x, y] : c.pixels)
            image.set(x, y, 0x99);
        changes.trim(image.view(), rects);
        EXPECT_EQ(rects, c.expected);
    }
}

// Successive frames: each compares with what was there just before it, not with an older frame.
TEST(PixelChangesTest, EachFrameComparesWithTheFrameBefore) {
    Image image(64, 64, 1);
    PixelChanges changes;
    std::vector<Rect> rects = {{0, 0, 64, 64}};
    changes.keep(image.view(), rects);
    image.set(5, 5, 0x99);
    changes.trim(image.view(), rects);
    EXPECT_EQ(rects, std::vector<Rect>({{5, 5, 6, 6}}));

    rects = {{0, 0, 64, 64}};
    changes.keep(image.view(), rects);
    image.set(40, 41, 0x99);  // (5, 5) stays as the last frame left it
    changes.trim(image.view(), rects);
    EXPECT_EQ(rects, std::vector<Rect>({{40, 41, 41, 42}}));

    rects = {{0, 0, 64, 64}};
    changes.keep(image.view(), rects);
    changes.trim(image.view(), rects);
    EXPECT_TRUE(rects.empty());
}

}  // namespace pixel_changes_test
