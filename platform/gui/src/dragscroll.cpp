/*
 * Turns pointer movement into a scroll offset, with a fling that slows down after the release.
 * press records the start, drag moves the offset once the pointer has left the slop square around
 * it, and release tells a tap, a plain drag and a fling apart. After a fling, advance yields the
 * whole steps to scroll for the time since the last call, until the speed has dropped to zero.
 */
#include "quorix/gui/dragscroll.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Quorix {

void DragScroll::press(const Point& where, int32 offset, int64 time) {
    speed = 0.0f;
    pressed = true;
    dragging = false;
    pressAt = where;
    offsetAtPress = offset;
    samples.clear();
    samples.push_back({where.y, time});
}

bool DragScroll::drag(const Point& where, int64 time, int32& offset) {
    if (!pressed)
        return false;
    if (!dragging && std::abs(where.x - pressAt.x) <= kDragSlop && std::abs(where.y - pressAt.y) <= kDragSlop)
        return false;
    dragging = true;
    offset = offsetAtPress - (where.y - pressAt.y);
    samples.push_back({where.y, time});
    // Only the recent samples matter.
    while (samples.size() > 2 && time - samples.front().time > kFlingWindowMs)
        samples.erase(samples.begin());
    return true;
}

DragScroll::Release DragScroll::release(const Point& where, int64 time, int32& offset) {
    if (!pressed)
        return Release::kNone;
    if (!dragging) {
        pressed = false;
        return Release::kTap;
    }
    drag(where, time, offset);
    pressed = false;
    dragging = false;
    const Sample& first = samples.front();
    const int64 elapsed = time - first.time;
    if (elapsed > 0 && elapsed <= kFlingWindowMs * 2) {
        // The sign is flipped as for the offset, so moving up from y 300 to 200 within 50 ms gives
        // +2000 per second.
        speed = -float(where.y - first.y) * 1000.0f / float(elapsed);
        if (std::fabs(speed) < kStopSpeed)
            speed = 0.0f;
    }
    if (speed == 0.0f)
        return Release::kDragged;
    flingTime = time;
    remainder = 0.0f;
    return Release::kFling;
}

int32 DragScroll::advance(int64 time) {
    if (speed == 0.0f)
        return 0;
    const float seconds = float(std::max<int64>(0, time - flingTime)) / 1000.0f;
    flingTime = time;
    // The speed decays exponentially; the distance is its integral over the step.
    const float decay = std::pow(kFrictionPerSecond, seconds);
    const float rate = std::log(kFrictionPerSecond);
    const float distance = speed * (decay - 1.0f) / rate + remainder;
    const int32 whole = int32(distance);
    // The fraction is carried over: 3.75 returns 3 and leaves 0.75 for the next call, so short
    // steps still add up.
    remainder = distance - float(whole);
    speed *= decay;
    if (std::fabs(speed) < kStopSpeed)
        speed = 0.0f;
    return whole;
}

}  // namespace Quorix
