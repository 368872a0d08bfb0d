/*
 * Maps a row of count units onto pixels under a zoom and a scroll offset, and keeps two parameters
 * in step with them. zoomFactor is in units per pixel, so a smaller factor makes a longer scale;
 * clampOffset yields offsets of 0 or less on a normal scale and 0 or more on a reversed one.
 * Setters store the new state, then call changed to take a fresh stamp and signal observers, and
 * write the parameters last. Edits of those parameters come back through paramChanged into the
 * same setters, whose no-change checks end the round trip.
 */
#include "tessaly/views/scale/scale.h"

#include <atomic>

#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/params/paramcurve.h"

#include <algorithm>
#include <cmath>

namespace Tessaly {

DEFINE_CLASS(Scale, Object)

Scale::Scale(int32 count) : count(count) {}

// The scroll and zoom parameters are not copied; the copy creates its own when they are first
// asked for.
Scale::Scale(const Scale& other)
    : Object(other),
      orientation(other.orientation),
      reversed(other.reversed),
      unlimitedZoom(other.unlimitedZoom),
      minZoom(other.minZoom),
      maxZoom(other.maxZoom),
      count(other.count),
      zoomFactor(other.zoomFactor),
      viewSize(other.viewSize),
      offset(other.offset) {}

Scale::~Scale() {
    // The parameters may outlive the scale in their holders: they must not call back.
    if (scrollParam)
        scrollParam->connect(nullptr, kScrollTag);
    if (zoomParam)
        zoomParam->connect(nullptr, kZoomTag);
}

tresult Scale::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IScale)
    QUORIX_QUERY_INTERFACE(iid, object, IParamObserver)
    return Object::queryInterface(iid, object);
}

// 128 units at a factor of 0.5 are 256 pixels long. A factor of 0 or less gives 0 instead of a
// division by zero.
int32 Scale::getTotalLength() const {
    return zoomFactor > 0 ? roundHalfAway(count / zoomFactor) : 0;
}

int32 Scale::getMaxOffset() const {
    return std::max(0, getTotalLength() - viewSize);
}

int32 Scale::unitToPixel(int32 unit) {
    // count itself is allowed, one past the last unit, so that the far edge of the last unit can
    // be asked for.
    unit = std::clamp(unit, 0, count);
    if (reversed)
        unit = count - 1 - unit;
    const int32 p = roundHalfAway(unit / zoomFactor);
    return reversed ? p - offset : offset + p;
}

int32 Scale::pixelToUnit(int32 pixel) {
    const int32 s = reversed ? offset : -offset;
    // With 128 units, factor 0.5 and a scroll distance of 50, pixel 100 gives 150 * 0.5 = 75 on a
    // normal scale and 127 - 75 = 52 on a reversed one.
    int32 unit = int32(double(pixel + s) * zoomFactor);
    if (reversed)
        unit = count - 1 - unit;
    return std::clamp(unit, 0, std::max(0, count - 1));
}

void Scale::getPixelRange(int32 first, int32 last, int32& start, int32& end) {
    // Widens the range by one unit to reach its outer edge. On a reversed scale that edge belongs
    // to the unit below, and start comes out larger than end: unit 60 of 128 at factor 0.5 and
    // offset 0 spans 136 to 134.
    if (reversed)
        first -= 1;
    else
        last += 1;
    start = unitToPixel(first);
    end = unitToPixel(last);
    if (first < 0)
        start = reversed ? viewSize : 0;
    // A range that passes the end of the scale is drawn to the edge of the view, not to a computed
    // pixel.
    if (last > count - 1)
        end = reversed ? 0 : viewSize;
}

int32 Scale::clampOffset(int32 value) const {
    const int32 max = getMaxOffset();
    return reversed ? std::clamp(value, 0, max) : std::clamp(value, -max, 0);
}

// One counter serves all scales, so no stamp is handed out twice, even to different scales.
// Relaxed order is enough because only uniqueness matters.
uint64 Scale::nextStamp() {
    static std::atomic<uint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void Scale::changed() {
    stamp = nextStamp();
    signal(Message(Quorix::Signals::kChanged));
}

void Scale::setOffset(int32 requested) {
    const int32 v = clampOffset(requested);
    // Compared after clamping, so pushing further against an end of the scale sends no signal.
    if (v == offset)
        return;
    offset = v;
    changed();
    if (scrollParam)
        scrollParam->setValue(Variant(reversed ? requested : -requested), true);
}

double Scale::limitZoom(double z) const {
    if (unlimitedZoom)
        return z;
    // The factor at which the whole scale just fills the view, used as the upper limit: 128 units
    // in 256 pixels give 0.5. The lower limit of 0.01 allows 100 pixels per unit.
    const double whole = double(count) / viewSize;
    return z > whole ? whole : std::max(z, 0.01);
}

double Scale::zoomOfNormalized(float v) const {
    v = std::clamp(v, 0.f, 1.f);
    // Without a usable zoom range, v is the visible share of the scale: v = 1 shows all of it, v =
    // 0.5 half. getNormalizedZoom reverses this as view size over total length.
    if (minZoom < 0 || maxZoom <= 0)
        return double(count) * v / viewSize;
    return double(maxZoom - minZoom) * v + minZoom;
}

void Scale::setZoomFactor(double z) {
    applyZoom(limitZoom(z));
}

void Scale::setNormalizedZoom(float v) {
    applyZoom(limitZoom(zoomOfNormalized(v)));
}

void Scale::applyZoom(double z) {
    const int32 t = roundHalfAway(count / z);
    int32 newOffset = offset;
    if (t < viewSize + offset)
        newOffset = std::max(0, offset - (viewSize + offset - t));
    if (z == zoomFactor && newOffset == offset)
        return;
    zoomFactor = z;
    // Clamped only after zoomFactor is stored, because the limit depends on the new total length.
    offset = clampOffset(newOffset);
    changed();
    updateParams();
}

void Scale::updateParams() {
    if (zoomParam)
        zoomParam->setValue(Variant(double(getNormalizedZoom())), false);
    if (scrollParam) {
        const int32 t = getTotalLength();
        // The range goes in before the value, since a zoom changes the scrollable length.
        scrollParam->setRange(t - viewSize, t > 0 ? float(viewSize) / float(t) : 0.f);
        scrollParam->setValue(Variant(getScrollDistance()), true);
    }
}

float Scale::getNormalizedZoom() const {
    if (minZoom >= 0 && minZoom < maxZoom)
        return float((zoomFactor - minZoom) / (maxZoom - minZoom));
    const int32 t = getTotalLength();
    return t == 0 ? 0.f : float(viewSize) / float(t);
}

void Scale::setViewSize(int32 pixels) {
    if (pixels == viewSize)
        return;
    // A collapsed view counts as one pixel, because the zoom calculations divide by viewSize.
    const int32 n = std::max(pixels, 1);
    const int32 t = getTotalLength();
    int32 newOffset = offset;
    double newZoom = zoomFactor;
    if (t - offset < n) {
        newOffset = std::max(0, offset - (n - (t - offset)));
        // If the scale is still too short for the view, it is stretched to fill it: 128 units at
        // factor 1 in a view of 256 pixels change to 0.5.
        if (t - newOffset < n && !unlimitedZoom)
            newZoom = double(count) / n;
    }
    if (n == viewSize && newOffset == offset && newZoom == zoomFactor)
        return;
    viewSize = n;
    offset = newOffset;
    zoomFactor = newZoom;
    changed();
    updateParams();
}

void Scale::centerUnit(int32 unit) {
    const double half = viewSize * zoomFactor * 0.5;
    double d = 0;
    int32 sign = 0;
    if (reversed) {
        d = (count - 1 - unit) - half;
        sign = 1;
    } else {
        d = half - unit;
        sign = -1;
    }
    // The extra pixel moves the centre into the unit rather than onto its edge. On a normal scale
    // with 128 units, factor 0.5 and a view of 100, unit 60 gives (25 - 60) / 0.5 - 1 = -71, and
    // pixel 50 then maps to 60.5, which is unit 60.
    const int32 o = roundHalfAway(d / zoomFactor) + sign;
    const int32 v = clampOffset(o);
    if (v == offset)
        return;
    offset = v;
    changed();
    if (scrollParam)
        scrollParam->setValue(Variant(reversed ? o : -o), true);
}

IParameter* Scale::getScrollParam() {
    // Created on first request and seeded from the current state, so earlier scrolling is not
    // lost.
    if (!scrollParam) {
        scrollParam = adopt(new ScrollParam(CString("scaleScroll")));
        scrollParam->connect(this, kScrollTag);
        const int32 t = getTotalLength();
        scrollParam->setRange(t - viewSize, t > 0 ? float(viewSize) / float(t) : 0.f);
        scrollParam->setValue(Variant(getScrollDistance()), false);
    }
    return scrollParam.get();
}

IParameter* Scale::getZoomParam() {
    if (!zoomParam) {
        zoomParam = adopt(new FloatParam(0.0, 1.0, CString("scaleZoom")));
        zoomParam->setPrecision(100);
        zoomParam->connect(this, kZoomTag);
        zoomParam->setValue(Variant(double(getNormalizedZoom())), false);
        auto curve = adopt(new ConcaveCurve);
        zoomParam->setCurve(curve.get());
    }
    return zoomParam.get();
}

bool Scale::paramChanged(IParameter* parameter) {
    if (scrollParam && parameter == scrollParam->asParameter()) {
        Variant value;
        parameter->getValue(value);
        int32 v = int32(value.asDouble());
        // The parameter counts scroll distance upward from 0, while a normal scale stores it as a
        // negative offset.
        if (!reversed)
            v = -v;
        if (v != offset)
            setOffset(v);
        return true;
    }
    if (zoomParam && parameter == zoomParam->asParameter()) {
        // Read before the zoom changes, so that the unit in the middle of the view can be put back
        // there afterwards.
        const int32 centre = pixelToUnit(viewSize / 2);
        Variant value;
        parameter->getValue(value);
        setNormalizedZoom(float(value.asDouble()));
        centerUnit(centre);
        return true;
    }
    return false;
}

// The offset is stored as the scroll distance over the scrollable length, so that normal and
// reversed scales both round-trip through 0..1.
void Scale::storeState(Attributes& a) const {
    // Holds the normalized zoom in spite of its key; restoreState passes it to setNormalizedZoom.
    a.setAttribute(CString("zoomFactor"), Variant(double(getNormalizedZoom())));
    const int32 max = getMaxOffset();
    a.setAttribute(CString("normalizedOffset"),
                   Variant(max == 0 ? 0.0 : double(float(getScrollDistance()) / float(max))));
}

void Scale::restoreState(Attributes& a) {
    Variant value;
    // The zoom must come back before the offset, because getMaxOffset depends on it. With a
    // maximum of 156, a stored 0.5 becomes a distance of 78.
    if (a.getAttribute(value, CString("zoomFactor")))
        setNormalizedZoom(float(value.asDouble()));
    if (a.getAttribute(value, CString("normalizedOffset"))) {
        const double v = std::clamp(value.asDouble(), 0.0, 1.0);
        const int32 distance = int32(getMaxOffset() * v + 0.5);
        setOffset(reversed ? distance : -distance);
    }
}

// Captures the state at the start of a gesture. The deltas given to apply are totals since then,
// so repeated calls do not accumulate.
Scale::ZoomAnchor::ZoomAnchor(Scale* scale)
    : scale(scale),
      offset(scale ? scale->getOffset() : 0),
      normalizedZoom(scale ? scale->getNormalizedZoom() : 0),
      zoomFactor(scale ? scale->getZoomFactor() : 1.0) {}

void Scale::ZoomAnchor::apply(float zoomDelta, int32 scrollDelta) const {
    if (!scale)
        return;
    float nz = normalizedZoom;
    if (zoomDelta != 0)
        nz = std::clamp(nz + zoomDelta, 0.f, 1.f);
    if (nz >= 0)
        scale->setZoomFactor(scale->zoomOfNormalized(nz));
    const int32 s = scale->reversed ? offset : -offset;
    // Keeps the unit under position in place. Going from factor 0.5 to 0.25 with distance 40 and
    // position 60 gives (40 + 60) * 2 - 60 = 140, and pixel 60 shows unit 50 before and after. The
    // scale's own factor is read back because setZoomFactor may have limited the request.
    const int32 o = int32((s + position) * (zoomFactor / scale->zoomFactor) - (position + scrollDelta));
    scale->setOffset(scale->reversed ? o : -o);
}

}  // namespace Tessaly
