// Checked conversions from floating point to 32-bit integers.
#pragma once

#include "quorix/variant.h"

namespace Quorix {

// x cut toward zero; NaN gives 0, values beyond the 32-bit range the nearest limit.
inline int32 truncateToInt32(double x) {
    int64 value = Variant::truncateToInt64(x);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32>(value);
}

// x rounded half away from zero (x + 0.5 or x - 0.5, cut), checked as above.
inline int32 roundToInt32(double x) {
    return truncateToInt32(x >= 0 ? x + 0.5 : x - 0.5);
}

}  // namespace Quorix
