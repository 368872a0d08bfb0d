// Parameter curves.
#include "quorix/params/paramcurve.h"

#include <cmath>

namespace Quorix {

//------------------------------------------------------------------------------------------
// ParamCurve, ConcaveCurve, ConvexCurve
//------------------------------------------------------------------------------------------

DEFINE_CLASS_ABSTRACT(ParamCurve, Object)

tresult ParamCurve::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IParamCurve)
    return Object::queryInterface(iid, object);
}

double ParamCurve::moveRelative(double from, double to, double position) {
    double moved = position + (to - from);
    return moved < 0 ? 0 : moved > 1 ? 1 : moved;
}

DEFINE_CLASS(ConcaveCurve, ParamCurve)

double ConcaveCurve::linearToCurve(double normalized) {
    return std::sqrt(normalized);
}

DEFINE_CLASS(ConvexCurve, ParamCurve)

double ConvexCurve::curveToLinear(double position) {
    return 1 - (1 - position) * (1 - position);
}

double ConvexCurve::linearToCurve(double normalized) {
    return 1 - std::sqrt(1 - normalized);
}

}  // namespace Quorix
