// What a redraw of the window's page changed: the pixels of each invalid rectangle are kept before
// the page draws and compared after, so that the rectangle shrinks to the pixels that differ (or
// goes, when none does). A meter whose bar moved a few pixels, a time display whose last digit
// changed, or a ruler whose ticks moved while the rest of its strip stayed then hand GTK only
// those pixels to draw and to copy to the screen.
//
//     PixelChanges changes;
//     changes.keep(image, rects);          // before drawing
//     ... draw ...
//     changes.trim(image, rects);          // after: rects shrunk; empty ones removed
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "quorix/gui/graphics.h"

namespace Quorix {

// 32-bit pixels, rows stride bytes apart; scale device pixels per logical pixel.
struct PixelImage {
    const unsigned char* data = nullptr;
    int32 stride = 0;
    int32 width = 0, height = 0;  // device pixels
    int32 scale = 1;
};

class PixelChanges {
public:
    // Keeps the pixels of each rectangle (logical pixels), in order.
    void keep(const PixelImage& image, const std::vector<Rect>& rects) {
        kept.clear();
        for (const Rect& rect : rects) {
            const Device area = deviceArea(image, rect);
            for (int32 y = 0; y < area.height; y++) {
                const unsigned char* row = rowAt(image, area, y);
                kept.insert(kept.end(), row, row + size_t(area.width) * 4);
            }
        }
    }

    // Shrinks each rectangle to the logical pixels that hold a device pixel that differs from the
    // one kept; a rectangle without any goes. The rectangles are those given to keep.
    void trim(const PixelImage& image, std::vector<Rect>& rects) const {
        size_t offset = 0;
        size_t out = 0;
        for (const Rect& rect : rects) {
            const Device area = deviceArea(image, rect);
            const unsigned char* before = kept.data() + offset;
            offset += size_t(area.width) * size_t(area.height) * 4;
            const size_t rowBytes = size_t(area.width) * 4;
            int32 top = -1, bottom = -1, left = area.width, right = -1;
            for (int32 y = 0; y < area.height; y++) {
                const unsigned char* now = rowAt(image, area, y);
                const unsigned char* was = before + size_t(y) * rowBytes;
                if (std::memcmp(now, was, rowBytes) == 0)
                    continue;
                if (top < 0)
                    top = y;
                bottom = y;
                int32 first = 0;
                while (std::memcmp(now + size_t(first) * 4, was + size_t(first) * 4, 4) == 0)
                    first++;
                int32 last = area.width - 1;
                while (std::memcmp(now + size_t(last) * 4, was + size_t(last) * 4, 4) == 0)
                    last--;
                left = std::min(left, first);
                right = std::max(right, last);
            }
            if (top < 0)
                continue;
            // Back to logical pixels, outwards.
            const int32 scale = image.scale;
            Rect changed{(area.left + left) / scale, (area.top + top) / scale,
                         (area.left + right + scale) / scale, (area.top + bottom + scale) / scale};
            rects[out++] = changed.intersected(rect);
        }
        rects.resize(out);
    }

private:
    struct Device {
        int32 left = 0, top = 0, width = 0, height = 0;
    };
    std::vector<unsigned char> kept;

    static Device deviceArea(const PixelImage& image, const Rect& rect) {
        Device area;
        area.left = std::clamp(rect.left * image.scale, 0, image.width);
        area.top = std::clamp(rect.top * image.scale, 0, image.height);
        area.width = std::max(0, std::clamp(rect.right * image.scale, 0, image.width) - area.left);
        area.height = std::max(0, std::clamp(rect.bottom * image.scale, 0, image.height) - area.top);
        return area;
    }
    static const unsigned char* rowAt(const PixelImage& image, const Device& area, int32 y) {
        return image.data + size_t(area.top + y) * size_t(image.stride) + size_t(area.left) * 4;
    }
};

}  // namespace Quorix
