// The main window's size and place across restarts (see windowplacement.h).
#include "tessaly/window/windowplacement.h"

#include <algorithm>

namespace Quorix {

namespace {

// Turns a window's stored size and place into ones that suit the screens at hand. read and store
// move the values through an attribute section, chooseScreen picks the screen that holds the
// window's centre, and fittedTo returns a copy adjusted to a given screen. The placed flag ties
// them together: without it, left and top are neither used nor stored.
constexpr char kWidthKey[] = "width";
constexpr char kHeightKey[] = "height";
constexpr char kLeftKey[] = "left";
constexpr char kTopKey[] = "top";

// The start of a span of length within [low, high), moved as little as it takes.
int32 keepInside(int32 start, int32 length, int32 low, int32 high) {
    // The low edge wins when the span is too long. Within 0 to 1920, a start of 1800 with length
    // 400 becomes 1520, but length 2000 gives 0.
    return std::max(low, std::min(start, high - length));
}

}  // namespace

WindowPlacement WindowPlacement::fittedTo(const Rect& screen) const {
    WindowPlacement fitted = *this;
    fitted.width = std::max(width, kMinWidth);
    fitted.height = std::max(height, kMinHeight);
    if (screen.isEmpty()) {
        fitted.placed = false;
        return fitted;
    }
    // The minimum outranks the screen, so on a smaller screen the window keeps its minimum size
    // and reaches past the edge.
    fitted.width = std::min(fitted.width, std::max(kMinWidth, screen.getWidth()));
    fitted.height = std::min(fitted.height, std::max(kMinHeight, screen.getHeight()));
    if (placed) {
        fitted.left = keepInside(left, fitted.width, screen.left, screen.right);
        fitted.top = keepInside(top, fitted.height, screen.top, screen.bottom);
    }
    return fitted;
}

Rect WindowPlacement::chooseScreen(const std::vector<Rect>& screens) const {
    if (screens.empty())
        return {};
    if (placed) {
        // In 64 bits: a stored place may lie anywhere in the 32-bit range.
        const int64 x = int64(left) + width / 2, y = int64(top) + height / 2;
        for (const Rect& screen : screens)
            if (x >= screen.left && x < screen.right && y >= screen.top && y < screen.bottom)
                return screen;
    }
    return screens.front();
}

bool WindowPlacement::read(const Attributes& section, WindowPlacement& out) {
    WindowPlacement stored;
    if (!section.getInt(kWidthKey, stored.width) || !section.getInt(kHeightKey, stored.height) ||
        stored.width <= 0 || stored.height <= 0)
        return false;
    // A place counts only when both coordinates are present.
    stored.placed = section.getInt(kLeftKey, stored.left) && section.getInt(kTopKey, stored.top);
    out = stored;
    return true;
}

void WindowPlacement::store(Attributes& section) const {
    section.setInt(kWidthKey, width);
    section.setInt(kHeightKey, height);
    if (placed) {
        section.setInt(kLeftKey, left);
        section.setInt(kTopKey, top);
    } else {
        // Old coordinates must go, or the next read would take them for a place.
        section.removeAttribute(kLeftKey);
        section.removeAttribute(kTopKey);
    }
}

}  // namespace Quorix
