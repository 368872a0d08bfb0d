// The ticks of a meter scale, as the meter model's scale curve gives them and the scale style
// draws them.
#pragma once

#include "quorix/strings.h"
#include "quorix/base.h"

namespace Tessaly {

using namespace Quorix;

// The ticks a meter scale draws.
struct IMeterScaleTicks : IUnknown {
    QUORIX_DECLARE_IID(0x5C0E7A21, 0x3B94, 0x4F6D, 0x9E, 0x18, 0x27, 0xA4, 0xC3, 0x61, 0x0B, 0x8F)

    // Kind 1: one tick per dB over the range; kinds 2 and 3: the fine and coarse tables (or
    // the meter-curve table), as far as they lie in the range.
    virtual int32 getTickCount(int32 kind) = 0;
    // The tick's position (0..1 along the meter) and its label (the nearest whole dB) appended
    // when given; false for a kind without ticks or an index past the table.
    virtual bool getTick(double* position, String* label, int32 kind, int32 index) = 0;
    // The tick's value is exactly 0 dB.
    virtual bool isZeroTick(int32 kind, int32 index) = 0;

protected:
    ~IMeterScaleTicks() = default;
};

}  // namespace Tessaly
