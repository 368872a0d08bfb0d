// The value of one hexadecimal digit, for every reader of hexadecimal text.
#pragma once

#include "quorix/base.h"

namespace Quorix {

// 0..15 for 0-9, a-f and A-F; -1 for any other character or code unit.
constexpr int32 hexDigitValue(int32 c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace Quorix
