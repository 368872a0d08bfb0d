// TimeLine: song time as horizontal pixels. A range of media times (start, end) on one time
// context, a zoom (time of the left edge's format per pixel) and the time shown at pixel 0 (the
// left edge). Controls drive it through three parameters: "timeZoom" (normalized 1 - visible /
// length, on a ZoomCurve), "timeScroll" (a scroll offset in pixels) and "autoScroll". It owns
// the ruler of its range and signals "changed" whenever the mapping changes ("timeScrolled"
// with the previous left edge when the scroll parameter moved it).
//
// Pixels are 32-bit: a time's pixel is rounded half away from zero and saturates at the 32-bit
// range (a value that is not a number gives 0). A range of length 0 or less keeps its zoom.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/music/mediatime.h"
#include "quorix/object/object.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parameters.h"

namespace Tessaly {

using namespace Quorix;

class TimeRuler;

// Pixel of a value: half away from zero, saturated at the 32-bit range, 0 for NaN.
int32 saturatePixel(double value);

// The curve of "timeZoom": piecewise linear through (0, 0), (0.6, 0.025), (0.8, 0.05),
// (0.9, 0.1), (0.95, 0.2), (0.99, 0.4), (0.9996, 0.6), (1, 1): zoomed far out shares little of
// a control's travel, zoomed far in takes much of it.
class ZoomCurve : public ParamCurve {
public:
    DECLARE_CLASS(ZoomCurve, ParamCurve)

    double linearToCurve(double normalized) override;
    double curveToLinear(double position) override;
};

// The parameter of "timeScroll": a scroll offset in pixels that keeps its fraction, with the
// visible part of the scrolled range as its page size. Made by name: 0 .. 100 in 100 steps. A
// step moves a twelfth of a page (at least 1); a page size above 1 counts as "all visible".
class TimeScrollParam : public FloatParam, public IScrollParameter {
public:
    DECLARE_CLASS(TimeScrollParam, FloatParam)

    explicit TimeScrollParam(const CString& name = CString()) : FloatParam(0.0, 100.0, name) {}
    TimeScrollParam(const TimeScrollParam& other) : FloatParam(other), IScrollParameter(), pageSize(other.pageSize) {}

    // IUnknown: IScrollParameter, then those of FloatParam.
    QUORIX_UNKNOWN_FORWARD(Object)

    // IParameter
    void increment() override;
    void decrement() override;

    // IScrollParameter
    float getPageSize() const override { return pageSize; }
    void setPageSize(float size) override;
    // Range 0 .. max; a value beyond max becomes max (no notice). Observers hear of it unless
    // only the page size changed and it stays on the same side of 1.
    void setRange(int32 max, float size) override;
    bool canScroll() const override { return pageSize > 0.f && pageSize < 1.f; }

private:
    float pageSize = 0.f;

    double getStep() const;
};

class TimeLine : public Object, public IParamObserver {
public:
    DECLARE_CLASS_ABSTRACT(TimeLine, Object)

    static constexpr int32 kZoomTag = int32(fourCC("Zoom"));
    static constexpr int32 kScrollTag = int32(fourCC("Scrl"));
    static constexpr int32 kAutoScrollTag = int32(fourCC("AScr"));
    static constexpr const char* kTimeScrolled = "timeScrolled";
    static constexpr const char* kDocumentDirty = "DocumentDirty";

    // The context may be null (then only times of the left edge's format map).
    explicit TimeLine(MediaTimeContext* context = nullptr, double length = 60.0, double zoom = 0.01);
    ~TimeLine() override;
    TimeLine(const TimeLine&) = delete;
    TimeLine& operator=(const TimeLine&) = delete;

    QUORIX_UNKNOWN_FORWARD(Object)

    // Sets the configuration default "TimeEdit.TimeLine" / "autoscrollAlways" (0), which the
    // views that follow the song position read; a start-up hook calls it.
    static void registerConfiguration();

    MediaTimeContext* getContext() const { return leftEdge.getContext(); }
    double getZoom() const { return zoom; }
    double getMinZoom() const { return minZoom; }
    double getOriginPixel() const { return originPixel; }
    const MediaTime& getStart() const { return start; }
    const MediaTime& getEnd() const { return end; }
    const MediaTime& getLeftEdge() const { return leftEdge; }
    double getLength() const { return end.getTime() - start.getTime(); }
    TimeRuler& getRuler() const { return *ruler; }

    // Bounded to [max(minZoom, length / 2^31), length / visible width] (the upper bound wins
    // when they cross); an unchanged zoom, a zoom that is not a number and a range of length 0
    // or less change nothing.
    void setZoom(double zoom);
    // A new end (seconds from the start), then the zoom bounded again; a length that is not
    // finite is refused.
    void setLength(double length);
    void setPixelWidth(int32 width);
    int32 getVisibleWidth() const;

    int32 timeToPixel(const MediaTime& time) const;
    // The time at the pixel in the left edge's format: (pixel + originPixel) * zoom.
    double pixelToTime(int32 pixel) const { return (double(pixel) + originPixel) * zoom; }

    void scrollTo(const MediaTime& time, bool fromScrollParam);
    void updateScrollRange();
    void zoomAroundCenter(double zoom);
    bool moveTimeToPixel(const MediaTime& time, int32 pixel);
    void markDocumentDirty();

    FloatParam& getZoomParam() const { return *zoomParam; }
    TimeScrollParam& getScrollParam() const { return *scrollParam; }
    Parameter& getAutoScrollParam() const { return *autoScrollParam; }

    // IParamObserver
    bool paramChanged(IParameter* parameter) override;
    void paramEdit(IParameter*, bool) override {}

    // Object: "changed" of the context signals "changed"; nothing is signalled while a zoom
    // around the centre runs.
    void notify(ISubject* subject, const IMessage& message) override;
    void signal(const IMessage& message) override;
    // "timeZoom" (the zoom) and "timeScroll" (the left edge in seconds).
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;

private:
    double zoom;
    double minZoom;
    double originPixel = 0.0;
    MediaTime start;
    MediaTime end;
    MediaTime leftEdge;
    int32 pixelWidth = 1;
    double scrollScale = 1000.0;
    bool busy = false;
    AutoPtr<FloatParam> zoomParam;
    AutoPtr<TimeScrollParam> scrollParam;
    AutoPtr<Parameter> autoScrollParam;
    AutoPtr<TimeRuler> ruler;

    bool limitZoom(double& z) const;
    void updateOrigin();
    void changed();
    int32 scrollValue() const;
};

}  // namespace Tessaly
