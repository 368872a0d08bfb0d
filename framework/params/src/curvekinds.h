// The value curve kinds of the parameters library and the dB tables of faders and meters.
#pragma once

#include "quorix/object/interpolator.h"

namespace Quorix::CurveKinds {

// (position, dB) pairs.
extern const float kFader84[10];
extern const float kFader96[10];
extern const float kFaderCurve[10];
extern const float kMeterCurve[10];
extern const float kGateRange[30];

// The tables as plain point curves in dB: the fader (-84 dB) table over -84 .. +10, and the
// fadercurve and metercurve tables over -144 .. +10.
const PointCurve& staticFader();
const PointCurve& staticFaderCurve();
const PointCurve& staticMeterCurve();

}  // namespace Quorix::CurveKinds
