// Conversions of the parameter code from numbers to integers: a double is cut toward zero and
// saturated at the limits of the integer; NaN and infinities are refused.
#pragma once

#include "quorix/saturate.h"
#include "quorix/variant.h"

#include <cmath>
#include <cstdint>

namespace Quorix::ParamNumbers {

// False for NaN and infinities (out untouched).
inline bool truncate(double value, int64& out) {
    if (!std::isfinite(value))
        return false;
    out = truncateToInt64(value);
    return true;
}

inline bool truncate(double value, int32& out) {
    int64 wide = 0;
    if (!truncate(value, wide))
        return false;
    out = saturateCast<int32>(wide);
    return true;
}

// A value as the integer kinds read it, by Variant::asLargeInt or asInt: an integer as it is,
// a double cut toward zero, any other type 0. False (out untouched) for a NaN or infinite double.
inline bool readInteger(const Variant& value, int64& out) {
    if (value.isFloat() && !std::isfinite(value.floatValue()))
        return false;
    out = value.asLargeInt();
    return true;
}

inline bool readInteger(const Variant& value, int32& out) {
    if (value.isFloat() && !std::isfinite(value.floatValue()))
        return false;
    out = value.asInt();
    return true;
}

}  // namespace Quorix::ParamNumbers
