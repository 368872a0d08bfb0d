// Number helpers of the time model: rounding as the display fields want it (saturated, since
// times come from hosts and files), and the lookup of map entries by their ranges.
#pragma once

#include "quorix/music/mediatime.h"
#include "quorix/music/tempomap.h"
#include "quorix/saturate.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Quorix::MusicNumbers {

// Half away from zero, saturated.
inline int64 roundToInt64(double value) {
    return truncateToInt64(std::round(value));
}
inline int32 roundToInt32(double value) {
    return truncateToInt32(std::round(value));
}

inline double roundToEightDecimals(double x) {
    return (x >= 0.0 ? std::floor(x * 100000000.0 + 0.5) : std::ceil(x * 100000000.0 - 0.5)) * 1e-8;
}

// Sub-ticks (120 a quarter note) of a beat and of a bar; at least one, whatever the signature.
inline int64 beatTicks(int32 denominator) {
    const int64 ticks = denominator > 0 ? 480 / denominator : 0;
    return ticks > 0 ? ticks : 1;
}
inline int64 barTicks(int32 numerator, int32 denominator) {
    return beatTicks(denominator) * (numerator > 0 ? numerator : 1);
}

// The item whose range [lower(item), upper(item)) holds value, by binary search over items
// sorted by their ranges; when no range holds it, the last item probed. items is not empty.
template <class Item, class Lower, class Upper>
const Item& findInRanges(const std::vector<Item>& items, double value, Lower lower, Upper upper) {
    int64 low = 0;
    int64 high = int64(items.size());
    const Item* probed = &items.front();
    while (low <= high) {
        const int64 middle = low + (high - low) / 2;
        if (middle >= int64(items.size()))
            break;
        probed = &items[size_t(middle)];
        if (value < upper(*probed)) {
            if (value >= lower(*probed))
                return *probed;
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return *probed;
}

// The item of a map at a position: the first for a negative position (or not a number) and in
// a map of one item, the last from the end marker on, else the one whose range holds it. Null
// for an empty map.
template <class Item, class Lower, class Upper>
const Item* findAtPosition(const std::vector<Item>& items, double position, Lower lower, Upper upper) {
    if (items.empty())
        return nullptr;
    if (!(position >= 0.0) || items.size() == 1)
        return &items.front();
    if (position >= kMediaTimeEnd)
        return &items.back();
    return &findInRanges(items, position, lower, upper);
}

// Hours (not limited), minutes, seconds and milliseconds of the magnitude of seconds, the
// milliseconds rounded half away from zero.
inline void splitMilliseconds(ClockFields& out, double seconds) {
    int64 ms = roundToInt64(seconds * 1000.0);
    ms = ms < 0 ? (ms == INT64_MIN ? INT64_MAX : -ms) : ms;
    out.hours = truncateToInt32(double(ms / 3600000));
    out.minutes = int32(ms % 3600000 / 60000);
    out.seconds = int32(ms % 60000 / 1000);
    out.milliseconds = int32(ms % 1000);
}

}  // namespace Quorix::MusicNumbers
