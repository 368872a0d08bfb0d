// Conversions to integers that saturate instead of overflowing: numbers from files, hosts and
// typed text may lie anywhere, and a plain cast of a double outside the range is undefined.
#pragma once

#include "quorix/base.h"

#include <limits>
#include <type_traits>
#include <utility>

namespace Quorix {

// A number in the range of the signed integer type Int. A floating-point value is cut toward
// zero; NaN gives 0 and values beyond the range (infinities too) the nearest end. An integer
// beyond the range gives the nearest end.
template <class Int, class Number>
constexpr Int saturateCast(Number value) {
    static_assert(std::is_integral_v<Int> && std::is_signed_v<Int>, "a signed integer type");
    constexpr Int lowest = std::numeric_limits<Int>::min();
    constexpr Int highest = std::numeric_limits<Int>::max();
    if constexpr (std::is_floating_point_v<Number>) {
        const double x = double(value);
        if (x != x)
            return 0;
        // -lowest = 2^(n-1) is exact in a double, while highest may round up to it (64 bits).
        if (x >= -double(lowest))
            return highest;
        if (x <= double(lowest))
            return lowest;
        return Int(x);
    } else {
        static_assert(std::is_integral_v<Number>, "a number");
        if (std::cmp_greater(value, highest))
            return highest;
        if (std::cmp_less(value, lowest))
            return lowest;
        return Int(value);
    }
}

constexpr int64 truncateToInt64(double value) {
    return saturateCast<int64>(value);
}

constexpr int32 truncateToInt32(double value) {
    return saturateCast<int32>(value);
}

}  // namespace Quorix
