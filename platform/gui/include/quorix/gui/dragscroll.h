// Drag scrolling of a column of rows, shared by the tree and list views: a press that moves
// beyond a slop scrolls the rows with the finger, and a release while moving flings them on,
// slowing exponentially until they stop or reach an end.
#pragma once

#include "quorix/gui/graphics.h"
#include "quorix/gui/gui.h"

#include <vector>

namespace Quorix {

class QUORIX_GUI_API DragScroll {
public:
    static constexpr int32 kDragSlop = 8;                // pixels a press moves before it scrolls
    static constexpr float kFrictionPerSecond = 0.05f;  // speed left after one second
    static constexpr float kStopSpeed = 20.0f;           // pixels per second
    static constexpr int64 kFlingWindowMs = 100;         // the samples that decide a fling's speed

    enum class Release { kNone, kTap, kDragged, kFling };

    // A press at offset; stops a fling.
    void press(const Point& where, int32 offset, int64 time);
    // A move while pressed: true with the offset to scroll to once the press is a drag.
    bool drag(const Point& where, int64 time, int32& offset);
    // The press ends: kTap for a press that never moved beyond the slop, kFling when the rows
    // fling on (the caller starts its timer), kDragged after a drag that ends still, kNone
    // without a press. After a drag, offset is where the last move puts the rows.
    Release release(const Point& where, int64 time, int32& offset);

    bool isPressed() const { return pressed; }
    bool isFlinging() const { return speed != 0.0f; }
    float getSpeed() const { return speed; }  // pixels per second, positive: the content moves up
    void stopFling() { speed = 0.0f; }
    // The whole pixels the fling moves by up to time; the fling stops once slower than
    // kStopSpeed (the pixels of this step still count).
    int32 advance(int64 time);

private:
    struct Sample {
        int32 y;
        int64 time;
    };
    bool pressed = false;
    bool dragging = false;
    Point pressAt;
    int32 offsetAtPress = 0;
    std::vector<Sample> samples;
    float speed = 0.0f;
    float remainder = 0.0f;
    int64 flingTime = 0;
};

}  // namespace Quorix
