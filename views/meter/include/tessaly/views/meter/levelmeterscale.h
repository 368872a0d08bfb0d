// LevelMeterScale: the dB scale beside a level meter, tick lines and labels at the positions of
// the meter model's scale curve. The whole scale is drawn once into a bitmap; a frame is one
// image copy. Bitmaps are shared process-wide through a cache keyed by everything the drawing
// depends on (size, style, scale factor, back colour, the curve's key text and the range).
#pragma once

#include "tessaly/views/control/usercontrol.h"
#include "tessaly/views/meter/meterbitmaps.h"
#include "tessaly/views/meter/meterdisplaymodel.h"
#include "tessaly/views/scale/scalestyle.h"

namespace Tessaly {

struct MeterScaleCacheEntry {
    AutoPtr<IImage> bitmap;
    int32 width = 0;
    int32 height = 0;
    float contentScaleFactor = 1;
    Color backColor;
    AutoPtr<IVisualStyle> style;
    MutableCString key;
    float minValue = 0;
    float maxValue = 0;
};

class LevelMeterScale : public UserControl, public IMeterModelListener {
public:
    DECLARE_CLASS_ABSTRACT(LevelMeterScale, UserControl)

    using BitmapCache = MeterBitmapCache<MeterScaleCacheEntry>;

    // The model is required.
    LevelMeterScale(MeterDisplayModel* model, const Rect& size);
    ~LevelMeterScale() override;

    // "<interpolator>_<meter curve>_<min>_<max>_<custom ticks>_<hash of the first 16>", empty
    // for a model without a scale curve.
    static MutableCString makeCacheKey(MeterDisplayModel& model);
    static BitmapCache& getBitmapCache();
    // The value labels of a meter scale into area, one kind of tick: the finer of kinds 2 and 3
    // that leaves 6 pixels or more per label. A label that would overlap the one drawn before
    // it is left out (the higher index wins).
    static void drawMeterScaleLabels(IGraphicsPort& port, const Rect& area, bool vertical, const ScaleStyle& style);

    void onAttached(IView* parent) override;
    void onRemoved(IView* parent) override;
    void onSize(const Point& delta) override;
    void onDisplayPropertiesChanged(const DisplayChangedEvent& event) override;
    void onColorSchemeChanged(const ColorSchemeEvent& event) override;
    void draw(const UpdateEvent& event) override;

    // IMeterModelListener: configuration changes redraw the bitmap; values are not shown.
    void meterModelChanged(int32 reason) override;

    void updateBitmap();

    IImage* getScaleBitmap() const { return scaleBitmap.get(); }
    const MutableCString& getCacheKey() const { return cacheKey; }
    float getContentScaleFactor() const { return contentScaleFactor; }

private:
    AutoPtr<MeterDisplayModel> model;
    AutoPtr<IImage> scaleBitmap;
    AutoPtr<IMeterScaleTicks> tickSource;
    float contentScaleFactor = 1.0f;
    MutableCString cacheKey;

    bool isInWindow() const;
    void rebuild();
};

// The view counts as shown once it has a parent (this GUI library has no window query).
bool isViewInWindow(IView* view);

}  // namespace Tessaly
