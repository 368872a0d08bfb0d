// The main window's size and place kept across restarts in the user settings (section
// "Window": "width", "height" and, where the display tells it, "left" and "top"). What comes
// back is brought inside the screen: a size larger than the screen shrinks to it, a window
// placed off the screen moves back onto it whole.
#pragma once

#include "quorix/gui/graphics.h"
#include "quorix/object/attributes.h"

#include <vector>

namespace Quorix {

struct WindowPlacement {
    static constexpr int32 kMinWidth = 320;
    static constexpr int32 kMinHeight = 320;

    int32 width = 0;
    int32 height = 0;
    bool placed = false;  // left and top hold the window's place on the screen
    int32 left = 0;
    int32 top = 0;

    bool operator==(const WindowPlacement& other) const = default;

    // The placement brought inside screen (empty: the size only kept at least the minimum).
    WindowPlacement fittedTo(const Rect& screen) const;
    // The screen the window comes back on: the one that holds the middle of its place, else
    // the first; empty when there are none.
    Rect chooseScreen(const std::vector<Rect>& screens) const;

    // The stored placement; false (out unchanged) when none is stored or its size does not read.
    static bool read(const Attributes& section, WindowPlacement& out);
    void store(Attributes& section) const;
};

}  // namespace Quorix
