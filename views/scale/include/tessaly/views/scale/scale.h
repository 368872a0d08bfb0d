// Scale: a row of count equally wide units drawn across a view, zoomable (units per pixel) and
// scrollable (an offset in pixels). Zoom and scroll are also two parameters, "scaleZoom" and
// "scaleScroll", that controls and scripts bind to. Observers hear "changed" on every change of
// zoom, offset or view size.
//
// A normal scale has its unit 0 at the start of the view and scrolls with offsets 0 .. -max; a
// reversed one has its last unit at the start and scrolls with offsets 0 .. +max. The scroll
// distance (0 .. maxOffset) is the offset's magnitude either way.
#pragma once

#include "quorix/object/attributes.h"
#include "quorix/object/formatter.h"
#include "quorix/object/object.h"
#include "quorix/params/parameters.h"

namespace Tessaly {

using namespace Quorix;

struct IScale : IUnknown {
    QUORIX_DECLARE_IID(0x601FB0C8, 0xA5E1, 0x490E, 0xA8, 0xF8, 0x57, 0x30, 0x09, 0x17, 0xBB, 0x1F)

    // The start edge of the unit (count itself gives the end edge).
    virtual int32 unitToPixel(int32 unit) = 0;
    // The unit under the pixel, bounded to 0 .. count - 1.
    virtual int32 pixelToUnit(int32 pixel) = 0;
    // The pixels from the start edge of first to the end edge of last; for a reversed scale
    // start is the larger position. Units past either end reach the view's edge.
    virtual void getPixelRange(int32 first, int32 last, int32& start, int32& end) = 0;
    virtual int32 getCount() = 0;
    virtual bool isReversed() = 0;
    // A new formatter for the units (one reference), or null.
    virtual IFormatter* createFormatter() = 0;

protected:
    ~IScale() = default;
};

class Scale : public Object, public IScale, public IParamObserver {
public:
    DECLARE_CLASS(Scale, Object)

    enum Orientation : int32 { kVertical = 0, kHorizontal = 1 };
    static constexpr int32 kScrollTag = int32(fourCC("Scrl"));
    static constexpr int32 kZoomTag = int32(fourCC("Zoom"));

    // What a view notes when a zoom gesture starts; apply moves the scale from there.
    struct ZoomAnchor {
        int32 position = 0;      // pixel along the scale where the gesture started
        Scale* scale = nullptr;  // not counted
        int32 offset = 0;
        float normalizedZoom = 0;
        double zoomFactor = 1.0;

        ZoomAnchor() = default;
        // The scale's present state, position 0.
        explicit ZoomAnchor(Scale* scale);
        // The normalized zoom moved by zoomDelta (0..1) and the unit under position kept
        // under it, shifted by scrollDelta pixels.
        void apply(float zoomDelta, int32 scrollDelta) const;
    };

    explicit Scale(int32 count = 100);
    Scale(const Scale& other);
    ~Scale() override;

    // IUnknown: IScale, IParamObserver, then those of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IScale
    int32 unitToPixel(int32 unit) override;
    int32 pixelToUnit(int32 pixel) override;
    void getPixelRange(int32 first, int32 last, int32& start, int32& end) override;
    int32 getCount() override { return count; }
    bool isReversed() override { return reversed; }
    IFormatter* createFormatter() override { return nullptr; }

    // IParamObserver
    bool paramChanged(IParameter* parameter) override;
    void paramEdit(IParameter*, bool) override {}

    int32 getOrientation() const { return orientation; }
    void setOrientation(int32 value) { orientation = value; }
    void setReversed(bool state) { reversed = state; }
    void setUnlimitedZoom(bool state) { unlimitedZoom = state; }
    void setZoomRange(float min, float max) {
        minZoom = min;
        maxZoom = max;
    }

    double getZoomFactor() const { return zoomFactor; }
    // Changes with zoom, offset and view size, and differs between scales: what was worked out
    // from the geometry under one stamp holds while the stamp stays.
    uint64 getStamp() const { return stamp; }
    int32 getViewSize() const { return viewSize; }
    int32 getOffset() const { return offset; }
    int32 getTotalLength() const;
    int32 getMaxOffset() const;
    // 0 .. maxOffset.
    int32 getScrollDistance() const { return reversed ? offset : -offset; }

    int32 clampOffset(int32 value) const;
    void setOffset(int32 requested);
    void setViewSize(int32 pixels);
    void setZoomFactor(double z);
    void setNormalizedZoom(float v);
    float getNormalizedZoom() const;
    void centerUnit(int32 unit);

    // Made on first request; the scale keeps its reference.
    IParameter* getScrollParam();
    IParameter* getZoomParam();

    // "zoomFactor" (the normalized zoom) and "normalizedOffset" (the scroll distance as a
    // fraction of the scrollable length, 0..1).
    virtual void storeState(Attributes& a) const;
    virtual void restoreState(Attributes& a);

protected:
    int32 orientation = kVertical;
    bool reversed = false;
    bool unlimitedZoom = false;
    float minZoom = -1;
    float maxZoom = -1;
    int32 count;
    double zoomFactor = 1.0;
    int32 viewSize = 1;
    int32 offset = 0;
    // Unique in the process for the scale's geometry: new for every scale and at every change.
    uint64 stamp = nextStamp();
    AutoPtr<ScrollParam> scrollParam;
    AutoPtr<FloatParam> zoomParam;

    double limitZoom(double z) const;
    double zoomOfNormalized(float v) const;
    // Zoom and offset as setZoomFactor sets them (z already limited).
    void applyZoom(double z);
    void changed();
    static uint64 nextStamp();
    // The parameters after a zoom or size change.
    void updateParams();
};

// Half away from zero.
inline int32 roundHalfAway(double x) {
    return int32(x >= 0 ? x + 0.5 : x - 0.5);
}

}  // namespace Tessaly
