// Number helpers of the time formats: rounding as the display fields want it, and conversions
// to integers that saturate instead of overflowing (times come from hosts and files).
#pragma once

#include "quorix/music/mediatime.h"

#include <cmath>
#include <cstdint>

namespace Quorix::MusicNumbers {

// Not a number gives 0; values beyond the range give its ends.
inline int64 toInt64(double value) {
    if (!(value == value))
        return 0;
    if (value >= 9.2233720368547748e18)
        return INT64_MAX;
    if (value <= -9.2233720368547758e18)
        return INT64_MIN;
    return int64(value);
}

inline int32 toInt32(double value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32(value);
}

// Half away from zero.
inline int64 roundToInt64(double value) {
    return toInt64(std::round(value));
}
inline int32 roundToInt32(double value) {
    return toInt32(std::round(value));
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

// Hours (not limited), minutes, seconds and milliseconds of the magnitude of seconds, the
// milliseconds rounded half away from zero.
inline void splitMilliseconds(ClockFields& out, double seconds) {
    int64 ms = roundToInt64(seconds * 1000.0);
    ms = ms < 0 ? (ms == INT64_MIN ? INT64_MAX : -ms) : ms;
    out.hours = toInt32(double(ms / 3600000));
    out.minutes = int32(ms % 3600000 / 60000);
    out.seconds = int32(ms % 60000 / 1000);
    out.milliseconds = int32(ms % 1000);
}

}  // namespace Quorix::MusicNumbers
