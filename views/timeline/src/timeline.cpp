/*
 * Keeps the mapping between time and pixels for a timeline view: a zoom in time units per pixel, a
 * left edge and its rounded origin pixel. The zoom and scroll parameters drive it through
 * paramChanged(), and a zoom change has to be followed by updateOrigin() and updateScrollRange(),
 * because timeToPixel() and the zoom parameter rely on their results. changed() makes the ruler
 * recompute its ticks before observers are told. While busy is set, changed() and signal() stay
 * silent, so a compound step such as zoomAroundCenter() reports once, at its end. Notifications
 * from the time context enter through notify() and end in changed() too.
 */
#include "tessaly/views/timeline/timeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quorix/music/mediatimecontext.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/signals.h"
#include "quorix/object/startup.h"
#include "quorix/storage/configuration.h"
#include "tessaly/views/timeline/timeruler.h"

namespace Tessaly {

DEFINE_CLASS(ZoomCurve, ParamCurve)
DEFINE_CLASS(TimeScrollParam, FloatParam)
DEFINE_CLASS_RECORD(TimeLine, Object, nullptr, CLASS_CREATE_FUNCTION(TimeLine), false)

int32 saturatePixel(double value) {
    // NaN and values outside the 32-bit range must be caught before the cast below, whose result
    // would be undefined for them.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32>::min();
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int32(value >= 0 ? value + 0.5 : value - 0.5);
}

//------------------------------------------------------------------------------------------
// TimeScrollParam
//------------------------------------------------------------------------------------------

tresult TimeScrollParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IScrollParameter)
    return FloatParam::queryInterface(iid, object);
}

double TimeScrollParam::getStep() const {
    // A twelfth of a page in range units, at least 1.
    const double steps = (live->max - live->min) * double(pageSize) * (1.0 / 12.0);
    // A range of 0 to 2400 with a page size of 0.1 gives 240 / 12 = 20. Results of 2^31 or more,
    // and NaN, which fails the comparison, fall back to 1.
    return steps >= 2.0 && steps < 2147483648.0 ? std::floor(steps) : 1.0;
}

void TimeScrollParam::increment() {
    setValue(Variant(live->value + getStep()), true);
}

void TimeScrollParam::decrement() {
    setValue(Variant(live->value - getStep()), true);
}

void TimeScrollParam::setPageSize(float size) {
    if (size == pageSize)
        return;
    // A change between two page sizes above 1 is stored without a notice; going from 0.3 to 0.5 or
    // across 1 is announced.
    const bool silent = pageSize > 1.f && size > 1.f;
    pageSize = size;
    if (!silent)
        deferChanged();
}

void TimeScrollParam::setRange(int32 max, float size) {
    if (double(max) == live->max && size == pageSize)
        return;
    // With an unchanged maximum, the notice is sent just when the page size crosses 1 in either
    // direction.
    const bool notice = !(double(max) == live->max && (pageSize > 1.f) == (size > 1.f));
    pageSize = size;
    live->min = 0.0;
    live->max = double(max);
    // A shrinking range pulls the value down with it, before the deferred notice goes out.
    if (live->value > live->max)
        live->value = live->max;
    if (notice)
        deferChanged();
}

//------------------------------------------------------------------------------------------
// TimeLine
//------------------------------------------------------------------------------------------

void TimeLine::registerConfiguration() {
    Registry::setDefaultValue(CString("TimeEdit.TimeLine"), CString("autoscrollAlways"), Variant(int32(0)));
}

namespace {

bool registerTimeLineConfiguration() {
    TimeLine::registerConfiguration();
    return true;
}

const Initializer timeLineConfigurationInit(registerTimeLineConfiguration, "TimeLine");

struct ZoomPoint {
    double value;
    double position;
};
// Both columns must rise strictly: zoomCurveMap() searches them in order and divides by the
// differences between neighbours, in either direction.
constexpr ZoomPoint kZoomPoints[] = {{0, 0},        {0.6, 0.025},    {0.8, 0.05}, {0.9, 0.1},
                                     {0.95, 0.2},   {0.99, 0.4},     {0.9996, 0.6}, {1.0, 1.0}};
constexpr int32 kZoomPointCount = int32(sizeof(kZoomPoints) / sizeof(kZoomPoints[0]));

// Along the segment that holds x (from its lower point, inclusive); beyond the last point the
// last segment continues, below 0 the first.
double zoomCurveMap(double x, bool fromValue) {
    int32 i = 0;
    // Stopping at the last but one point keeps i + 1 inside the table. For example, value 0.85
    // falls between 0.8 and 0.9 and maps to 0.05 + 0.05 * 0.05 / 0.1 = 0.075; position 0.075 maps
    // back to 0.85.
    while (i < kZoomPointCount - 2 && x >= (fromValue ? kZoomPoints[i + 1].value : kZoomPoints[i + 1].position))
        i++;
    const ZoomPoint& a = kZoomPoints[i];
    const ZoomPoint& b = kZoomPoints[i + 1];
    if (fromValue)
        return a.position + (x - a.value) * (b.position - a.position) / (b.value - a.value);
    return a.value + (x - a.position) * (b.value - a.value) / (b.position - a.position);
}

}  // namespace

double ZoomCurve::linearToCurve(double normalized) {
    return zoomCurveMap(normalized, true);
}

double ZoomCurve::curveToLinear(double position) {
    return zoomCurveMap(position, false);
}

// A length that is not finite starts as 0. The lower zoom limit is relative to the initial zoom
// until updateScrollRange() runs with a context and replaces it.
TimeLine::TimeLine(MediaTimeContext* context, double length, double zoom)
    : zoom(zoom),
      minZoom(zoom * 0.00001),
      start(context, TimeFormats::kSeconds, 0.0),
      end(context, TimeFormats::kSeconds, std::isfinite(length) ? length : 0.0),
      leftEdge(context, TimeFormats::kSeconds, 0.0) {
    updateOrigin();
    zoomParam = adopt(new FloatParam(0.0, 1.0, CString("timeZoom")));
    auto curve = adopt(new ZoomCurve);
    zoomParam->setCurve(curve.get());
    zoomParam->connect(this, kZoomTag);
    scrollParam = adopt(new TimeScrollParam(CString("timeScroll")));
    scrollParam->setRange(0, 0.f);
    scrollParam->connect(this, kScrollTag);
    autoScrollParam = adopt(new Parameter(CString("autoScroll")));
    autoScrollParam->connect(this, kAutoScrollTag);
    if (context)
        context->addObserver(this);
    // The ruler's constructor calls back into getStart() and timeToPixel(), so the zoom, the
    // origin and the edges must be set up before this.
    ruler = adopt(new TimeRuler(this));
}

TimeLine::~TimeLine() {
    // The parameters may outlive the time line in their holders: they must not call back.
    zoomParam->connect(nullptr, kZoomTag);
    scrollParam->connect(nullptr, kScrollTag);
    autoScrollParam->connect(nullptr, kAutoScrollTag);
    if (MediaTimeContext* context = getContext())
        context->removeObserver(this);
}

tresult TimeLine::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IParamObserver)
    return Object::queryInterface(iid, object);
}

void TimeLine::updateOrigin() {
    // The left edge is rounded to a whole pixel at the current zoom, so this has to run again
    // whenever the zoom or the left edge changes.
    originPixel = std::floor(leftEdge.getTime() / zoom + 0.5);
}

int32 TimeLine::getVisibleWidth() const {
    Variant max;
    scrollParam->getMax(max);
    // The scroll maximum is taken off the full width: 1000 pixels with a maximum of 400 leave 600.
    // The floor of 1 protects the divisions by this width.
    return std::max(1, int32(float(pixelWidth) - float(max.asDouble())));
}

void TimeLine::setPixelWidth(int32 width) {
    pixelWidth = std::max(1, width);
}

// Clamps z in place and returns true if the result differs from the current zoom. Without a
// positive length, or for NaN, it returns false and leaves z alone.
bool TimeLine::limitZoom(double& z) const {
    const double length = getLength();
    if (!(length > 0.0) || std::isnan(z))
        return false;
    double lower = minZoom;
    // A zoom below this would spread the length over more pixels than a 32-bit coordinate can
    // count.
    if (length * (1.0 / 2147483647.0) > lower)
        lower = length * (1.0 / 2147483647.0);
    const double upper = length / getVisibleWidth();
    // The upper limit is applied last and wins if the two cross; at that limit the whole length
    // just fills the visible width.
    z = std::min(std::max(lower, z), upper);
    return z != zoom;
}

void TimeLine::setZoom(double z) {
    if (!limitZoom(z))
        return;
    zoom = z;
    updateOrigin();
    updateScrollRange();
    changed();
}

void TimeLine::setLength(double length) {
    if (!std::isfinite(length))
        return;
    end.setTime(start.getTime() + length);
    double z = zoom;
    // A new length moves the zoom limits, so the current zoom may have to follow; a shorter length
    // lowers the upper one.
    if (limitZoom(z)) {
        zoom = z;
        updateOrigin();
        updateScrollRange();
    }
    changed();
}

void TimeLine::updateScrollRange() {
    if (MediaTimeContext* context = getContext())
        minZoom = context->convert(0.000001, TimeFormats::kSeconds, leftEdge.getFormat());
    const double length = getLength();
    const double visible = getVisibleWidth() * zoom;
    const double ratio = length > 0.0 ? visible / length : 0.0;
    // This is the inverse of the zoom case in paramChanged(): with length 100, 500 visible pixels
    // and zoom 0.1, 50 / 100 gives 0.5, and (1 - 0.5) * 100 / 500 gives 0.1 again.
    zoomParam->setNormalized(float(1.0f - float(ratio)), false);
    scrollScale = 1.0 / zoom;
}

int32 TimeLine::scrollValue() const {
    // Cut toward zero, within the 32-bit range.
    const double v = scrollParam->getFloatValue();
    // std::clamp would hand NaN through to the cast, so it is sorted out first.
    if (std::isnan(v))
        return 0;
    return int32(std::clamp(v, -2147483648.0, 2147483647.0));
}

void TimeLine::zoomAroundCenter(double z) {
    if (!limitZoom(z))
        return;
    busy = true;
    MediaTime c(leftEdge.getContext(), leftEdge.getFormat(), 0.0);
    // The time under the centre is taken with the old zoom and origin, so it must be read before
    // they change. With zoom 0.1, origin 0, scroll 100 and 400 visible pixels, the centre is pixel
    // 300, or time 30; at zoom 0.05 that time lies at pixel 600, and moveTimeToPixel() scrolls to
    // 400 to centre it again.
    const int32 center = getVisibleWidth() / 2 + scrollValue();
    c.setTime((double(center) + originPixel) * zoom);
    zoom = z;
    updateOrigin();
    updateScrollRange();
    moveTimeToPixel(c, center);
    // Must be cleared before changed(), which does nothing while busy is set.
    busy = false;
    changed();
}

bool TimeLine::moveTimeToPixel(const MediaTime& time, int32 pixel) {
    const int32 d = pixel - timeToPixel(time);
    scrollParam->setValue(Variant(double(float(scrollValue()) - float(d))), false);
    return true;
}

int32 TimeLine::timeToPixel(const MediaTime& time) const {
    const double x = time.getAs(leftEdge.getFormat());
    // Time and origin are rounded separately, so the rounding of a time does not depend on where
    // the left edge is.
    return saturatePixel(std::floor(x / zoom + 0.5) - originPixel);
}

void TimeLine::scrollTo(const MediaTime& time, bool fromScrollParam) {
    (void)time;  // the view scrolls the content through "timeScroll"
    double candidate = std::max(start.getTime(), 0.0);
    const double last = end.getTime() - getVisibleWidth() * zoom;
    // Pulls the left edge back so that the view ends at the end time: start 10, end 40 and 35
    // visible units give 5. A negative limit is ignored.
    if (candidate > last && last >= 0.0)
        candidate = last;
    if (candidate == leftEdge.getTime())
        return;
    const double previous = leftEdge.getTime();
    leftEdge.setTime(candidate);
    updateScrollRange();
    updateOrigin();
    // The parameter path sends the previous left edge and bypasses changed(), so the ruler does
    // not recompute its spacings here.
    if (fromScrollParam)
        signal(Message(CString(kTimeScrolled), Variant(previous)));
    else
        changed();
}

void TimeLine::changed() {
    if (busy)
        return;
    // The ruler comes first, so that observers reacting to the signal find its new spacings.
    ruler->timeLineChanged();
    signal(Message(Signals::kChanged));
}

void TimeLine::markDocumentDirty() {
    if (busy)
        return;
    SignalSource source(CString("Quorix.DocumentManager"));
    source.signal(Message(CString(kDocumentDirty)));
}

bool TimeLine::paramChanged(IParameter* parameter) {
    switch (parameter->getTag()) {
    case kAutoScrollTag:
        markDocumentDirty();
        break;
    case kScrollTag:
        // scrollScale is pixels per time unit, so the division turns the scroll pixels into a time
        // after the start.
        scrollTo(MediaTime(start.getContext(), start.getFormat(),
                           start.getTime() + scrollValue() / scrollScale),
                 true);
        break;
    case kZoomTag: {
        const float n = parameter->getNormalized();
        zoomAroundCenter((1.0 - n) * getLength() / getVisibleWidth());
        break;
    }
    default:
        break;
    }
    return true;
}

void TimeLine::notify(ISubject* subject, const IMessage& message) {
    MediaTimeContext* context = getContext();
    // A change in the context can alter the conversions between formats, so the ruler has to be
    // recomputed even though the zoom stays.
    if (context && subject == static_cast<ISubject*>(context)) {
        changed();
        return;
    }
    Object::notify(subject, message);
}

void TimeLine::signal(const IMessage& message) {
    if (!busy)
        Object::signal(message);
}

bool TimeLine::getProperty(Variant& value, const CString& name) {
    if (name == "timeZoom") {
        value = zoom;
        return true;
    }
    if (name == "timeScroll") {
        value = leftEdge.getSeconds();
        return true;
    }
    return Object::getProperty(value, name);
}

bool TimeLine::setProperty(const CString& name, const Variant& value) {
    if (name == "timeZoom") {
        // A value that is not a number becomes 0, which limitZoom() raises to the smallest zoom
        // allowed.
        setZoom((value.isInt() || value.isFloat()) ? value.asDouble() : 0.0);
        return true;
    }
    if (name == "timeScroll") {
        scrollTo(MediaTime(leftEdge.getContext(), TimeFormats::kSeconds, value.asDouble()), false);
        return true;
    }
    return Object::setProperty(name, value);
}

}  // namespace Tessaly
