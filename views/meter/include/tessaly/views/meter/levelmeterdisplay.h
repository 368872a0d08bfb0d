// LevelMeterDisplay: the level meter of a mixer channel: one bar per meter, peak-hold marks,
// value marks, a gain-reduction bar and, in loudness mode, two loudness bars with the
// integrated mark and the loudness range. It shows a MeterDisplayModel.
//
// A frame only copies images: the background bitmap (the whole view without levels, with its
// scale) and, per bar, the part of the meter bitmap (three strips painted at full scale: bars
// of even meters, bars of odd meters, value marks) up to the level. Both bitmaps are built when
// layout, size, style or scale factor change and are shared through a process-wide cache of at
// most 16 configurations.
#pragma once

#include "tessaly/views/control/usercontrol.h"
#include "tessaly/views/meter/meterbitmaps.h"
#include "tessaly/views/meter/meterdisplaymodel.h"

namespace Tessaly {

struct MeterLayout {
    struct Padding {
        int32 left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Padding&) const = default;
    };

    bool vertical = false;
    bool textLeft = false;
    bool backgroundScale = true;
    int32 textVOffset = 0;
    int32 scaleSize = 0;
    int32 tickSize = 0;  // the gap between two strips
    int32 stripSize = 0;
    Padding padding;
    int32 peakHoldStrokeWidth = 1;
    int32 reductionFrame = 0;
    int32 reductionWidth = 0;
    int32 reductionOffset = 0;
    Color reductionColor{255, 0, 0, 255};
    Color reductionFrameColor{0, 0, 0, 255};
    Color loudnessColor{255, 255, 255, 255};
};

// One set of bitmaps with what they were made for.
struct MeterDisplayCacheEntry {
    AutoPtr<IImage> meterBitmap;
    AutoPtr<IImage> backgroundBitmap;
    MeterLayout layout;
    int32 width = 0;
    int32 height = 0;
    int32 meterCount = 0;
    float contentScaleFactor = 1;
    Color backColor;
    AutoPtr<IVisualStyle> style;
    bool meterCurve = false;
    uint32 colorFlags = 0;  // the model's K-System and loudness flags: they colour the bars
    float minValue = 0;
    float maxValue = 0;
    float warnThreshold = 0;
    float clipThreshold = 0;
};

class LevelMeterDisplay : public UserControl, public IMeterModelListener {
public:
    DECLARE_CLASS_ABSTRACT(LevelMeterDisplay, UserControl)

    using BitmapCache = MeterBitmapCache<MeterDisplayCacheEntry>;

    // The model is required.
    LevelMeterDisplay(MeterDisplayModel* model, const Rect& size);
    ~LevelMeterDisplay() override;

    static BitmapCache& getBitmapCache();

    // IViewHandlerFactory: the meter's owner (no reference).
    IUnknown* getObject() override;

    void onAttached(IView* parent) override;
    void onRemoved(IView* parent) override;
    void onSize(const Point& delta) override;
    void onDisplayPropertiesChanged(const DisplayChangedEvent& event) override;
    void onColorSchemeChanged(const ColorSchemeEvent& event) override;
    void draw(const UpdateEvent& event) override;
    // A left click (not a double click) resets the levels; then the view's own handling.
    bool onMouseDown(MouseEvent& event) override;
    bool onTrackTooltip(TooltipEvent& event) override;

    // IMeterModelListener: values redraw at once, configuration rebuilds.
    void meterModelChanged(int32 reason) override;

    // Layout and bitmaps from the cache, else read and built (and stored with "cached").
    void updateImages();
    void readLayout();
    // Tells the owner "resetLevels".
    void resetLevels();
    void buildTooltip(String& out, const Point& where);
    // The model value at a display position.
    double positionToValue(double position) const;
    // The display position (0..1) of single value index, -1 when unbound.
    double singlePosition(int32 index) const;
    // The display position of a model value (thresholds, gain reduction).
    double valuePosition(double value) const;
    int32 valueToY(double value) const;

    void buildBackground();
    void buildMeterBitmap();
    IImage* getBackImage(IVisualStyle* style) const;

    // Meters shown: 2 in loudness mode, else the model's meter count.
    int32 countDisplayedMeters() const;

    const MeterLayout& getLayout() const { return layout; }
    IImage* getMeterBitmap() const { return meterBitmap.get(); }
    IImage* getBackgroundBitmap() const { return backgroundBitmap.get(); }
    float getContentScaleFactor() const { return contentScaleFactor; }
    bool isMouseInside() const { return mouseInside; }

private:
    AutoPtr<MeterDisplayModel> model;
    AutoPtr<IImage> meterBitmap;
    AutoPtr<IImage> backgroundBitmap;
    AutoPtr<IImage> loudnessRangeOverlay;
    bool mouseInside = false;
    Point mousePosition;
    float contentScaleFactor = 1.0f;
    MeterLayout layout;

    bool isInWindow() const;
    void rebuild();
    double kindPosition(int32 kind, int32 channel) const;
    void drawLoudnessRange(IGraphicsPort& port);
};

}  // namespace Tessaly
