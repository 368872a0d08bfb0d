/*
 * Paints level and loudness meters by copying slices out of two prepared bitmaps, so a changed
 * value costs only a few image copies and filled rectangles. The visual style, the view size and
 * the model's settings yield a layout, a background bitmap and a colour bitmap, which either come
 * from a cache shared by the displays or are built in that order. Painting turns parameter
 * positions into pixel rows or columns with the same layout, so layout and bitmaps must be
 * replaced together. The display listens to its model between attachment and removal: new values
 * ask for a repaint, new configuration rebuilds the bitmaps. Tooltip tracking records the pointer
 * position, which painting then uses for a marker line.
 */
#include "tessaly/views/meter/levelmeterdisplay.h"

#include "tessaly/views/control/viewaccessor.h"
#include "tessaly/views/meter/levelmeterscale.h"
#include "tessaly/views/scale/scalestyle.h"

#include "quorix/object/localized.h"
#include "quorix/object/message.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/params/paramcurve.h"

#include <algorithm>

namespace Tessaly {

DEFINE_CLASS_RECORD(LevelMeterDisplay, UserControl, nullptr, nullptr, false)

BEGIN_TRANSLATION_SCOPE("LevelMeterDisplay")
LOCALIZED_TEXT(kPeakHoldText, "Peak Hold: %(1:1) dB")
LOCALIZED_TEXT(kPeakHoldStereoText, "Peak Hold L: %(1:1) dB - R: %(2:1) dB")
LOCALIZED_TEXT(kIntegratedLUFSText, "Integrated: %(1:1) LUFS")
LOCALIZED_TEXT(kIntegratedLUText, "Integrated: %(1:1) LU")
LOCALIZED_TEXT(kLoudnessRangeText, "Loudness Range: %(1:1) LU")
LOCALIZED_TEXT(kShortTermText, "Short-Term | Momentary")
END_TRANSLATION_SCOPE

namespace {

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kYellow{255, 255, 0, 255};
constexpr Color kGreen{0, 255, 0, 255};
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kWhiteColor{255, 255, 255, 255};
constexpr Color kNoColor{0u};
// These flags choose between colour sets in buildMeterBitmap, so they belong to the cache key. A
// new flag that alters the colours has to be added here, or displays with and without it would
// share one bitmap.
constexpr uint32 kColorFlags = MeterDisplayModel::kKSystemColors | MeterDisplayModel::kLoudnessMode;

int32 roundPixel(double x) {
    return int32(x >= 0 ? x + 0.5 : x - 0.5);
}

// Replaces the alpha and ignores the one the colour had. The cast drops the fraction: an opacity
// of 0.15 gives 38.25 and so 38. The clamp keeps the product inside the range of uint8.
Color withAlpha(const Color& c, float opacity) {
    const auto alpha = uint8(std::clamp(opacity * 255.f, 0.f, 255.f));
    return {c.getRed(), c.getGreen(), c.getBlue(), alpha};
}

// A null style yields the default, so callers may pass on the result of getVisualStyle()
// unchecked. The two helpers below work the same way.
float metric(IVisualStyle* style, const char* name, float defaultValue) {
    return style ? style->getMetric(CString(name), defaultValue) : defaultValue;
}

Color color(IVisualStyle* style, const char* name, const Color& defaultColor) {
    return style ? style->getColor(CString(name), defaultColor) : defaultColor;
}

IImage* image(IVisualStyle* style, const char* name) {
    return style ? style->getImage(CString(name)) : nullptr;
}

// Returns -1 for a missing parameter, which lies outside the range of positions. The "> 0" tests
// in draw and buildTooltip then leave out the bar, mark or text without a separate null check.
double parameterPosition(IParameter* parameter) {
    if (!parameter)
        return -1.0;
    return ParamAccessor(parameter).normalizedToCurved(parameter->getNormalized());
}

Rect wholeImage(IImage* image) {
    return {0, 0, image->getWidth(), image->getHeight()};
}

}  // namespace

LevelMeterDisplay::LevelMeterDisplay(MeterDisplayModel* model, const Rect& size)
    : UserControl(size), model(share(model)) {
    if (view) {
        StyleFlags style = view->getStyle();
        // buildBackground tests this same bit to choose an opaque bitmap instead of a transparent
        // one.
        style.common |= 16;
        ViewAccessor(view).setStyle(style);
    }
}

LevelMeterDisplay::~LevelMeterDisplay() {
    // A tree goes away as a whole, without telling its views: the model, which others may keep,
    // must not call a display that is gone.
    if (model)
        model->removeListener(this);
}

// One cache serves every display, so meters of equal size, style and range can share their
// bitmaps. As a local static it is constructed at the first call.
LevelMeterDisplay::BitmapCache& LevelMeterDisplay::getBitmapCache() {
    static BitmapCache cache;
    return cache;
}

IUnknown* LevelMeterDisplay::getObject() {
    Object* owner = model->getOwner();
    return owner ? owner->asUnknown() : nullptr;
}

// In loudness mode the model's meter count does not matter: draw fills exactly two strips, from
// the singles 1 and 0.
int32 LevelMeterDisplay::countDisplayedMeters() const {
    if (!model)
        return 0;
    return model->hasFlag(MeterDisplayModel::kLoudnessMode) ? 2 : model->getMeterCount();
}

bool LevelMeterDisplay::isInWindow() const {
    return isViewInWindow(view);
}

// The images are replaced before the view is invalidated, so the next paint finds bitmaps and
// layout that match.
void LevelMeterDisplay::rebuild() {
    updateImages();
    ViewAccessor(view).invalidate();
}

//------------------------------------------------------------------------------------------
// Positions and values
//------------------------------------------------------------------------------------------

double LevelMeterDisplay::valuePosition(double value) const {
    // The fader curve takes the value directly; the model's minimum and range play no part in this
    // branch or in its counterpart in positionToValue.
    if (model->hasFlag(MeterDisplayModel::kMeterCurveScale))
        return FaderCurve::toNormalized(value, true);
    // A zero range would divide by zero; the factor 0 puts every value at p = 0 instead. With a
    // minimum of -60 and a range of 60, the value -15 gives p = 45 / 60 = 0.75, which the curve
    // then bends.
    const float range = model->getRange();
    const double p = std::clamp((value - model->getMinValue()) * (range != 0 ? 1.0 / range : 0.0), 0.0, 1.0);
    return model->getCurve().linearToCurve(p);
}

// Inverse of valuePosition, so both must branch on the same flag. Values that were clamped there
// do not come back: anything below the minimum returns as the minimum.
double LevelMeterDisplay::positionToValue(double position) const {
    if (model->hasFlag(MeterDisplayModel::kMeterCurveScale))
        return FaderCurve::fromNormalized(position, true);
    // The curve is undone before scaling. With a straight curve, a minimum of -60 and a range of
    // 60, position 0.75 returns 0.75 * 60 - 60 = -15.
    const double q = std::clamp(model->getCurve().curveToLinear(position), 0.0, 1.0);
    return q * model->getRange() + model->getMinValue();
}

double LevelMeterDisplay::singlePosition(int32 index) const {
    return parameterPosition(model->getSingle(index));
}

// More meters can be displayed than the model has channels. Such a strip gets -1 and shows no bar.
double LevelMeterDisplay::kindPosition(int32 kind, int32 channel) const {
    if (channel >= model->getChannelCount())
        return -1.0;
    return parameterPosition(model->getParameter(kind, channel));
}

int32 LevelMeterDisplay::valueToY(double value) const {
    const Rect size = view->getSize();
    // Position 1 lies at the top padding and position 0 at the upper edge of the bottom padding.
    // With height 220 and paddings of 10, meterH is 200, and position 0.75 gives 10 + 200 - 150 =
    // 60.
    const int32 meterH = size.getHeight() - layout.padding.bottom - layout.padding.top;
    return layout.padding.top + meterH - roundPixel(meterH * valuePosition(value));
}

//------------------------------------------------------------------------------------------
// Layout and images
//------------------------------------------------------------------------------------------

void LevelMeterDisplay::readLayout() {
    if (!view)
        return;
    const Rect size = view->getSize();
    const int32 w = size.getWidth();
    const int32 h = size.getHeight();
    IVisualStyle* style = view->getVisualStyle();
    MeterLayout& l = layout;
    // A square view counts as horizontal unless the style forces the vertical layout.
    l.vertical = w < h || metric(style, "verticalfixed", 0) != 0;
    const Font font = style ? style->getFont(CString("textfont"), getDefaultFont()) : getDefaultFont();
    int32 t = 0;
    // t is the default room for the scale labels: the width of a sample text beside a vertical
    // meter, the font size below a horizontal one. stripSize starts as the full extent across the
    // meter and is cut down step by step below.
    if (l.vertical) {
        // The library measures text through ports only; the recording port's metric is fixed.
        AutoPtr<IRecordingPort> measure = adopt(CreateRecordingPort(1));
        String text;
        text.appendASCII("-00");
        t = measure ? measure->measureString(text, font).x : 0;
        l.stripSize = w;
    } else {
        t = int32(font.size);
        l.stripSize = h;
    }
    l.tickSize = int32(metric(style, "ticksize", 0));
    l.textLeft = metric(style, "scale.textleft", 0) != 0;
    // The default is the current setting, so a style without this metric leaves the flag as it
    // was.
    l.backgroundScale = metric(style, "backgroundscale", l.backgroundScale ? 1.f : 0.f) != 0;
    l.textVOffset = int32(metric(style, "scale.textvoffset", 0));
    l.scaleSize = int32(metric(style, "scalesize", float(t)));
    l.peakHoldStrokeWidth = int32(metric(style, "peakhold.strokewidth", 1.0f));
    l.padding.left = int32(metric(style, "scalepadding.left", 0));
    l.padding.top = int32(metric(style, "scalepadding.top", 0));
    l.padding.right = int32(metric(style, "scalepadding.right", 0));
    l.padding.bottom = int32(metric(style, "scalepadding.bottom", 0));
    l.reductionOffset = int32(metric(style, "reductionOffset", 0));
    l.reductionFrame = int32(metric(style, "reductionFrame", 0));
    l.reductionWidth = int32(metric(style, "reductionWidth", 0));
    // A text offset other than zero leaves the strip its full extent, so the labels get no room of
    // their own.
    if (l.textVOffset == 0)
        l.stripSize -= l.scaleSize;
    l.stripSize = int32(metric(style, "stripsize", float(l.stripSize)));
    // Padding comes off even a size set by the style. With width 40, a scale of 12 and paddings of
    // 2 on each side, the strip is 40 - 12 - 4 = 24.
    l.stripSize -= l.vertical ? l.padding.left + l.padding.right : l.padding.bottom + l.padding.top;

    const int32 n = countDisplayedMeters();
    if (n >= 2) {
        // tickSize is the gap between neighbouring strips. It is dropped when it would use up the
        // whole strip size. A remaining 24 with a gap of 2 gives two strips of 22 / 2 = 11.
        if (l.tickSize < l.stripSize)
            l.stripSize -= l.tickSize;
        else
            l.tickSize = 0;
        l.stripSize = int32(float(l.stripSize) / float(n) + 0.5f);
        // Only one gap was subtracted above, which is right for two strips but too little for
        // more. The fitting below makes up for the others.
        if (n > 2) {
            // a and b refer to the padding in the layout itself, so changing them also changes
            // what available() returns.
            int32& a = l.vertical ? l.padding.left : l.padding.top;
            int32& b = l.vertical ? l.padding.right : l.padding.bottom;
            const int32 extent = (l.vertical ? w : h) - l.scaleSize;
            auto available = [&] { return extent - a - b; };
            auto needed = [&] { return l.stripSize * n + l.tickSize * (n - 1); };
            bool stuck = false;
            // Narrows the strips first, then the padding, then the gaps. Each pass takes at least
            // one pixel or sets stuck, so the loop ends. For six meters in an extent of 50 with
            // gap 2 and no padding, strips of 8 need 58, strips of 7 need 52 and strips of 6 need
            // 46, which fits.
            while (needed() > available()) {
                if (l.stripSize > 1) {
                    l.stripSize--;
                } else if (a > 0 && b > 0) {
                    a--;
                    b--;
                } else if (l.tickSize > 0) {
                    l.tickSize--;
                } else {
                    stuck = true;
                    break;
                }
            }
            // Centres the group by moving its start. In the example of 46 used out of 50, a grows
            // by 2.
            if (!stuck && needed() < available())
                a += (available() - needed()) / 2;
        }
    }
    l.reductionColor = color(style, "scale.reductioncolor", kRed);
    l.reductionFrameColor = color(style, "scale.reductionframecolor", kBlack);
    l.loudnessColor = color(style, "ebuLUFScolor", kWhiteColor);
}

void LevelMeterDisplay::updateImages() {
    if (!view)
        return;
    const Rect size = view->getSize();
    const int32 w = size.getWidth();
    const int32 h = size.getHeight();
    IVisualStyle* style = view->getVisualStyle();
    const Color backColor = color(style, "backcolor", kWhiteColor);
    const int32 n = countDisplayedMeters();
    const bool meterCurve = model->hasFlag(MeterDisplayModel::kMeterCurveScale);
    const uint32 colorFlags = model->getFlags() & kColorFlags;
    BitmapCache& cache = getBitmapCache();
    // The style is compared by pointer, the other properties by value. Whatever the bitmaps are
    // newly made to depend on must be added here and where the entry is filled, or a display would
    // pick up pictures drawn for other settings.
    const MeterDisplayCacheEntry* found = cache.find([&](const MeterDisplayCacheEntry& e) {
        return e.width == w && e.height == h && e.meterCount == n && e.style.get() == style &&
               e.contentScaleFactor == contentScaleFactor && e.backColor == backColor && e.meterCurve == meterCurve &&
               e.colorFlags == colorFlags && e.minValue == model->getMinValue() &&
               e.maxValue == model->getMaxValue() && e.warnThreshold == model->getWarnThreshold() &&
               e.clipThreshold == model->getClipThreshold();
    });
    if (found) {
        // The layout comes along because the bitmaps were cut with its strip size; draw would
        // otherwise copy from the wrong columns or rows.
        layout = found->layout;
        meterBitmap = found->meterBitmap;
        backgroundBitmap = found->backgroundBitmap;
        // The overlay is not part of a cache entry and so is fetched from the style on both paths.
        loudnessRangeOverlay = share(image(style, "ebu.LRAOverlay"));
        return;
    }
    // The order matters: both builders read the layout, and buildMeterBitmap copies strips out of
    // the finished background.
    readLayout();
    buildBackground();
    buildMeterBitmap();
    loudnessRangeOverlay = share(image(style, "ebu.LRAOverlay"));
    // Styles opt in to caching. Without this metric each display keeps bitmaps of its own.
    if (metric(style, "cached", 0) != 0) {
        MeterDisplayCacheEntry entry;
        entry.meterBitmap = meterBitmap;
        entry.backgroundBitmap = backgroundBitmap;
        entry.layout = layout;
        entry.width = w;
        entry.height = h;
        entry.meterCount = n;
        entry.contentScaleFactor = contentScaleFactor;
        entry.backColor = backColor;
        // The entry holds a reference, so the address compared in the lookup cannot pass to a
        // different style object while the entry exists.
        entry.style = share(style);
        entry.meterCurve = meterCurve;
        entry.colorFlags = colorFlags;
        entry.minValue = model->getMinValue();
        entry.maxValue = model->getMaxValue();
        entry.warnThreshold = model->getWarnThreshold();
        entry.clipThreshold = model->getClipThreshold();
        cache.store(std::move(entry));
    }
}

IImage* LevelMeterDisplay::getBackImage(IVisualStyle* style) const {
    return image(style, countDisplayedMeters() >= 2 ? "backimage" : "monobackimage");
}

void LevelMeterDisplay::buildBackground() {
    const Rect size = view->getSize();
    const int32 w = size.getWidth();
    const int32 h = size.getHeight();
    IVisualStyle* style = view->getVisualStyle();
    IImage* back = getBackImage(style);
    // A ready-made picture of exactly the view's size is used as it is, so no ticks or labels are
    // drawn on it. Any other size falls through to the rendering below.
    if (image(style, "fixedmeterstripes") && back && back->getWidth() == w && back->getHeight() == h) {
        backgroundBitmap = share(back);
        return;
    }
    // A view of zero width or height still asks for a bitmap of at least one pixel.
    const int32 bw = std::max(1, w);
    const int32 bh = std::max(1, h);
    const int32 format =
        (view->getStyle().common & 16) ? IMeterBitmapMaker::kOpaque : IMeterBitmapMaker::kTransparent;
    IMeterBitmapMaker& maker = getMeterBitmapMaker();
    AutoPtr<IGraphicsPort> port = maker.beginBitmap(bw, bh, format, contentScaleFactor);
    // Cleared before the port is checked, so a failure leaves no bitmap from an earlier size. draw
    // then skips the background.
    backgroundBitmap = nullptr;
    if (!port)
        return;
    const MeterLayout& l = layout;
    // Without a picture the area is always filled, with black as the default. With one, it is
    // filled only if the style names a colour; kNoColor serves as the sign that it does not.
    if (!back) {
        port->fillRect({0, 0, bw, bh}, color(style, "backcolor", kBlack));
    } else {
        const Color backColor = color(style, "backcolor", kNoColor);
        if (backColor != kNoColor)
            port->fillRect({0, 0, bw, bh}, backColor);
        const int32 o = l.textLeft ? l.scaleSize : 0;
        port->drawImage(back, {o, 0, back->getWidth() - o, back->getHeight()}, {o, 0, bw - o, bh});
    }
    if (l.backgroundScale) {
        ScaleStyle st;
        st.setTickSource(&model->getCurve());
        st.load(style);
        const int32 n = countDisplayedMeters();
        const int32 s = l.stripSize;
        // Extent of the tick lines across the meter: one strip, or two strips and the gap between
        // them. Strips of 11 with a gap of 2 give 24.
        const int32 t = n >= 2 ? l.tickSize + 2 * s : s;
        Rect r{l.padding.left, l.padding.top, w - l.padding.right, h - l.padding.bottom};
        if (l.vertical) {
            // With more than two meters the lines run across the whole view instead of being
            // measured from the strips.
            if (n > 2) {
                r.left = 0;
                r.right = w;
            } else {
                r.right = r.left + t;
            }
            // Labels on the left push the meter aside by their width, and the lines have to move
            // with it. With a text offset no such room was set aside in readLayout.
            if (l.textLeft && l.textVOffset == 0) {
                r.left += l.scaleSize;
                r.right += l.scaleSize;
            }
            if (l.padding.bottom != 0 || l.padding.top != 0)
                r.bottom -= l.padding.bottom + l.padding.top;
        } else if (n > 2) {
            r.top = 0;
            r.bottom = h;
        } else {
            r.bottom = r.top + t;
        }
        st.drawTickLines(*port, r, l.vertical ? ScaleStyle::kVerticalTicks : ScaleStyle::kHorizontalTicks);
        if (l.scaleSize > 0) {
            // Horizontal meters carry their labels along the bottom edge; vertical ones get a
            // column at the left edge or inside the right padding.
            Rect area{0, h - l.scaleSize, w, h};
            if (l.vertical) {
                const int32 x0 = l.textLeft ? 0 : w - l.padding.right - l.scaleSize;
                area = {x0, l.padding.top, x0 + l.scaleSize, h - l.padding.bottom};
            }
            LevelMeterScale::drawMeterScaleLabels(*port, area, l.vertical, st);
        }
    }
    backgroundBitmap = maker.endBitmap(*port, bw, bh);
}

// Builds a picture of three strips side by side, each stripSize across and as long as the view.
// The first two hold the bar colours, the third the colours for thin marks. draw never scales
// these colours to a level; it copies the part of a strip that the level reaches.
void LevelMeterDisplay::buildMeterBitmap() {
    const Rect size = view->getSize();
    const int32 w = size.getWidth();
    const int32 h = size.getHeight();
    IVisualStyle* style = view->getVisualStyle();
    const MeterLayout& l = layout;
    const int32 s = l.stripSize;
    const int32 bw = l.vertical ? 3 * s : w;
    const int32 bh = l.vertical ? h : 3 * s;
    // A prepared picture replaces the rendering only if it has exactly the size of the three
    // strips, because draw computes its source rectangles from stripSize.
    if (IImage* fixed = image(style, "fixedmeterstripes"); fixed && fixed->getWidth() == bw && fixed->getHeight() == bh) {
        meterBitmap = share(fixed);
        return;
    }
    const bool hasBack = getBackImage(style) != nullptr;
    const double warnPos = valuePosition(model->getWarnThreshold());
    const double clipPos = valuePosition(model->getClipThreshold());
    const bool noGradient = int32(metric(style, "nogradient", 0)) != 0;
    const bool useForeColor = int32(metric(style, "useforecolor", 0)) != 0;
    const Color fore = color(style, "forecolor", kBlack);
    Color maxBand = color(style, "maxband", kRed);
    Color clipBand = color(style, "threshclipband", kRed);
    Color warnBand = useForeColor ? fore : color(style, "threshwarnband", kYellow);
    Color minBand = useForeColor ? fore : color(style, "minband", kGreen);
    Color maxDot = color(style, "maxdot", kRed);
    Color clipDot = color(style, "threshclipdot", kRed);
    Color warnDot = useForeColor ? fore : color(style, "threshwarndot", kYellow);
    Color minDot = useForeColor ? fore : color(style, "mindot", kGreen);
    // The K-System colours win if both flags are set. They leave the marks alone, while loudness
    // mode changes bands and marks.
    if (model->hasFlag(MeterDisplayModel::kKSystemColors)) {
        clipBand = color(style, "ksysthreshclipband", kRed);
        warnBand = color(style, "ksysthreshwarnband", kYellow);
        minBand = color(style, "ksysminband", kGreen);
    } else if (model->hasFlag(MeterDisplayModel::kLoudnessMode)) {
        clipBand = color(style, "ebu.threshclipband", kYellow);
        warnBand = color(style, "ebu.threshwarnband", warnBand);
        minBand = color(style, "ebu.minband", minBand);
        // The defaults for the marks are the bands resolved just above, so these lines must stay
        // below them. A style that sets only a loudness band thus gets matching marks.
        maxDot = color(style, "ebu.maxdot", maxBand);
        clipDot = color(style, "ebu.threshclipdot", kYellow);
        warnDot = color(style, "ebu.threshwarndot", warnBand);
        minDot = color(style, "ebu.mindot", minBand);
    }
    const float gridOpacity = metric(style, "bandgridopacity", 0.15f);

    const int32 mw = std::max(1, bw);
    const int32 mh = std::max(1, bh);
    IMeterBitmapMaker& maker = getMeterBitmapMaker();
    AutoPtr<IGraphicsPort> port = maker.beginBitmap(mw, mh, IMeterBitmapMaker::kOpaque, contentScaleFactor);
    meterBitmap = nullptr;
    if (!port)
        return;
    ScaleStyle st;
    st.setTickSource(&model->getCurve());
    st.load(style);
    // The grid is painted over the bar colours, hence the low alpha in place of the style's own.
    st.tickColor = withAlpha(st.tickColor, gridOpacity);
    st.textColor = withAlpha(st.textColor, gridOpacity);
    st.hiliteTickColor = withAlpha(st.hiliteTickColor, gridOpacity);
    st.hiliteTextColor = withAlpha(st.hiliteTextColor, gridOpacity);

    // Stops outside 0..1 are moved to the nearest end (the gradient takes no others).
    auto stop = [](LinearGradient& g, double position, const Color& c) {
        g.addStop(float(std::clamp(position, 0.0, 1.0)), c);
    };
    LinearGradient marks;
    // Rows count downwards, so vertical positions are mirrored and the maximum comes first. A clip
    // position of 0.9 becomes the stop 0.1, which is row 20 of 200. Horizontal strips use the
    // positions as they are.
    if (l.vertical) {
        marks.start = {2 * s, 0};
        marks.end = {2 * s, bh};
        stop(marks, 0, maxDot);
        stop(marks, 1 - clipPos, clipDot);
        stop(marks, 1 - warnPos, warnDot);
        stop(marks, 1, minDot);
        port->fillGradient({2 * s, 0, 3 * s, bh}, marks);
    } else {
        marks.start = {0, 2 * s};
        marks.end = {bw, 2 * s};
        stop(marks, 0, minDot);
        stop(marks, warnPos, warnDot);
        stop(marks, clipPos, clipDot);
        stop(marks, 1, maxDot);
        port->fillGradient({0, 2 * s, bw, 3 * s}, marks);
    }

    const int32 n = countDisplayedMeters();
    // The strips start with the matching parts of the background, and the bands laid over them are
    // made translucent so that the picture shows through.
    if (hasBack && backgroundBitmap) {
        IImage* bg = backgroundBitmap.get();
        if (l.vertical) {
            port->drawImage(bg, {0, 0, s, bh}, {0, 0, s, bh});
            // In the background the second strip begins after the gap; here the strips touch, so
            // source and target differ by tickSize.
            if (n > 1)
                port->drawImage(bg, {s + l.tickSize, 0, 2 * s + l.tickSize, bh}, {s, 0, 2 * s, bh});
        } else {
            port->drawImage(bg, {0, 0, bw, s}, {0, 0, bw, s});
            if (n > 1)
                port->drawImage(bg, {0, s + l.tickSize, bw, 2 * s + l.tickSize}, {0, s, bw, 2 * s});
        }
        const float gradientOpacity = metric(style, "gradientopacity", 0.5f);
        maxBand = withAlpha(maxBand, gradientOpacity);
        clipBand = withAlpha(clipBand, gradientOpacity);
        warnBand = withAlpha(warnBand, gradientOpacity);
        minBand = withAlpha(minBand, gradientOpacity);
    }

    LinearGradient bands;
    // One gradient covers both bar strips at once, since it changes only along the meter. The
    // third strip already has its marks and must stay outside.
    const Rect barStrips = l.vertical ? Rect{0, 0, 2 * s, bh} : Rect{0, 0, bw, 2 * s};
    bands.start = {0, 0};
    bands.end = l.vertical ? Point{0, bh} : Point{bw, 0};
    if (!model->hasFlag(MeterDisplayModel::kKSystemColors) && !noGradient) {
        if (l.vertical) {
            stop(bands, 0, maxBand);
            stop(bands, 1 - clipPos, clipBand);
            stop(bands, 1 - warnPos, warnBand);
            stop(bands, 1, minBand);
        } else {
            stop(bands, 0, minBand);
            stop(bands, warnPos, warnBand);
            stop(bands, clipPos, clipBand);
            stop(bands, 1, maxBand);
        }
    } else {
        // Sharp: the colour changes within 2 pixels at the clip and 4 at the warning threshold.
        const double L = l.vertical ? double(bh) : double(bw);
        if (l.vertical) {
            // With a length of 200, a clip position of 0.9 and a warning position of 0.7, c is 20
            // and r is 60. The stops are then 0.095 and 0.105 around the clip and 0.29 and 0.31
            // around the warning threshold. maxBand has no stop in this mode.
            const double c = int32(L * (1 - clipPos) + 0.5);
            const double r = int32(L * (1 - warnPos) + 0.5);
            stop(bands, (c - 1) / L, clipBand);
            stop(bands, (c + 1) / L, warnBand);
            stop(bands, (r - 2) / L, warnBand);
            stop(bands, (r + 2) / L, minBand);
        } else {
            const double r = int32(L * warnPos + 0.5);
            const double c = int32(L * clipPos + 0.5);
            stop(bands, (r - 2) / L, minBand);
            stop(bands, (r + 2) / L, warnBand);
            stop(bands, (c - 1) / L, warnBand);
            stop(bands, (c + 1) / L, clipBand);
        }
    }
    port->fillGradient(barStrips, bands);

    // Drawn after the gradient, which would otherwise cover the lines. Styles with a back image
    // get no grid here.
    if (!hasBack)
        st.drawTickLines(*port, barStrips, l.vertical ? ScaleStyle::kVerticalTicks : ScaleStyle::kHorizontalTicks);

    // The overlay is stretched over each bar strip separately. The third strip is left out, so the
    // marks keep their plain colours.
    if (IImage* overlay = image(style, l.vertical ? "overlay.vertical" : "overlay.horizontal")) {
        port->drawImage(overlay, wholeImage(overlay), l.vertical ? Rect{0, 0, s, bh} : Rect{0, 0, bw, s});
        if (n > 1)
            port->drawImage(overlay, wholeImage(overlay), l.vertical ? Rect{s, 0, 2 * s, bh} : Rect{0, s, bw, 2 * s});
    }
    meterBitmap = maker.endBitmap(*port, mw, mh);
}

//------------------------------------------------------------------------------------------
// Painting
//------------------------------------------------------------------------------------------

void LevelMeterDisplay::draw(const UpdateEvent& event) {
    if (!event.port || !view)
        return;
    IGraphicsPort& port = *event.port;
    if (backgroundBitmap)
        port.drawImage(backgroundBitmap.get(), wholeImage(backgroundBitmap.get()), wholeImage(backgroundBitmap.get()));

    const MeterLayout& l = layout;
    const Rect size = view->getSize();
    const int32 W = size.getWidth();
    const int32 H = size.getHeight();
    const int32 meterW = W - l.padding.left - l.padding.right;
    const int32 meterH = H - l.padding.bottom - l.padding.top;
    // The background is already painted, so a display that wants nothing else can stop here. The
    // bitmap is missing after onRemoved or when no port could be obtained.
    if (model->hasFlag(MeterDisplayModel::kBackgroundOnly) || meterW == 0 || meterH == 0 || !meterBitmap)
        return;
    int32 offX = 0;
    int32 offY = 0;
    int32 W2 = W;
    int32 H2 = H;
    // Room for labels on the left takes precedence over padding as the starting offset. W2 and H2
    // grow by the same offset, so W2 - offX is the view's width again: with W = 100 and a scale of
    // 12, 112 - 12 = 100.
    if (l.textLeft && l.scaleSize != 0 && l.textVOffset == 0) {
        offX = l.scaleSize;
        W2 = W + l.scaleSize;
    } else if (l.padding.left != 0 || l.padding.top != 0) {
        offX = l.padding.left;
        offY = l.padding.top;
        W2 = W + l.padding.left;
        H2 = H + l.padding.top;
    }
    const int32 s = l.stripSize;
    const int32 sw = l.peakHoldStrokeWidth;
    const int32 step = l.tickSize + s;
    const int32 n = countDisplayedMeters();
    const bool loudness = model->hasFlag(MeterDisplayModel::kLoudnessMode);
    const int32 channels = model->getChannelCount();
    IImage* bitmap = meterBitmap.get();

    // The peak-hold rule, also used by the kind-3 mark.
    auto holdMark = [&](Rect& src, Rect& dst, double k) {
        // Works on the caller's rectangles: it sets the edges along the meter and relies on the
        // edges across it being set already. The mark takes its colour from the bitmap at the
        // level it shows.
        if (l.vertical) {
            const int32 y = roundPixel((1 - k) * meterH);
            dst.top = y;
            dst.bottom = std::clamp(y + sw, l.padding.top, l.padding.top + meterH);
            src.top = y + l.padding.bottom;
            src.bottom = y + l.padding.bottom + sw;
            // A mark near the bottom could reach past the end of the bitmap, so the source is cut
            // to its height.
            if (src.bottom > H)
                src.bottom = H;
            else if (src.bottom < 0)
                src.bottom = 0;
        } else {
            // A horizontal mark ends at its value and extends sw pixels back towards the start.
            const int32 x = roundPixel(meterW * k);
            dst.right = src.right = x;
            dst.left = src.left = x - sw;
        }
        port.drawImage(bitmap, src, dst);
    };
    auto bar = [&](Rect& src, Rect& dst, double a) {
        if (l.vertical) {
            // Only the end at the level moves. With meterH = 200 and a = 0.75 the copy starts at
            // row 50 and runs to the bottom, revealing that part of the fixed gradient.
            const int32 y = roundPixel((1 - a) * meterH);
            dst.top = y;
            // Adding the bottom padding makes source and target equally high, H - y -
            // padding.bottom each, so the colours are copied without stretching.
            src.top = y + l.padding.bottom;
        } else {
            const int32 x = roundPixel(meterW * a);
            dst.right = src.right = x;
        }
        port.drawImage(bitmap, src, dst);
    };

    for (int32 c = 0; c < n; c++) {
        // The bitmap has two bar strips, so meters take them in turn: 0, 1, 0, 1.
        const int32 p = c % 2;
        Rect src{0, l.padding.top + l.padding.bottom, meterW, H};
        Rect dst{l.padding.left, l.padding.top, l.padding.left + meterW, l.padding.top + meterH};
        if (l.vertical) {
            dst.left = step * c + offX;
            dst.right = dst.left + s;
            src.left = s * p;
            src.right = s * (p + 1);
        } else {
            dst.top = step * c + offY;
            // Stops the last strip from running into the labels along the bottom edge.
            dst.bottom = std::min(dst.top + s, l.padding.top - l.scaleSize + meterH);
            src.top = s * p;
            src.bottom = s * (p + 1);
        }
        double a = 0;
        double b = 0;
        // The strips show the singles in swapped order, 1 and then 0. b stays 0 here, so no second
        // mark appears.
        if (loudness) {
            if (c == 0)
                a = singlePosition(1);
            else if (c == 1)
                a = singlePosition(0);
        } else {
            if (model->hasFlag(MeterDisplayModel::kDrawLevels))
                a = kindPosition(0, c);
            if (model->hasFlag(MeterDisplayModel::kDrawKind2))
                b = kindPosition(2, c);
        }
        // Kind 2 has two looks: a full bar when it is shown without levels, a thin mark over the
        // bar when levels are shown too.
        if (model->hasFlag(MeterDisplayModel::kDrawKind2) && !model->hasFlag(MeterDisplayModel::kDrawLevels)) {
            if (b > 0)
                bar(src, dst, b);
        } else {
            if (a > 0)
                bar(src, dst, a);
            // Must come before the block for b, which moves src to the third strip. Here src still
            // points to the bar's own strip, so the mark takes the bar's colours.
            if (model->hasFlag(MeterDisplayModel::kDrawPeakHold) && !loudness && c < channels) {
                const double k = kindPosition(1, c);
                if (k > 0)
                    holdMark(src, dst, k);
            }
            // The mark is two pixels thick and coloured from the third strip, so it can stand out
            // from the bar under it.
            if (b > 0) {
                if (l.vertical) {
                    src.left = 2 * s;
                    src.right = 3 * s;
                    const int32 y = roundPixel((1 - b) * meterH);
                    dst.top = y;
                    dst.bottom = y + 2;
                    src.top = y + l.padding.bottom;
                    src.bottom = std::min(y + l.padding.bottom + 2, H);
                } else {
                    src.top = 2 * s;
                    src.bottom = 3 * s;
                    // The extra pixel centres the mark on its value: with meterW = 200 and b = 0.5
                    // it covers 99 to 101.
                    const int32 x = roundPixel(meterW * b) + 1;
                    dst.right = src.right = x;
                    dst.left = src.left = x - 2;
                }
                port.drawImage(bitmap, src, dst);
            }
        }
        // Kind 3 follows the peak-hold rule but takes its colours from the third strip. It needs
        // the flag for kind 2 as well as its own.
        if (model->hasFlag(MeterDisplayModel::kDrawKind2) && model->hasFlag(MeterDisplayModel::kDrawKind3) &&
            !loudness && c < channels) {
            const double k = kindPosition(3, c);
            if (k > 0) {
                if (l.vertical) {
                    src.left = 2 * s;
                    src.right = 3 * s;
                } else {
                    src.top = 2 * s;
                    src.bottom = 3 * s;
                }
                holdMark(src, dst, k);
            }
        }
    }

    // The range overlay goes first so that the line for single 2 stays visible on top of it.
    if (loudness) {
        drawLoudnessRange(port);
        const double k = singlePosition(2);
        const Color shade{33, 33, 33, 127};
        if (l.vertical) {
            const int32 y = roundPixel((1 - k) * meterH);
            // The clamp keeps the line within the meter even for the -1 of a missing parameter.
            // With no padding, meterH = 200 and k = 0.75, yy is 49: the shade covers rows 47 to 51
            // and the bright core 48 to 50.
            const int32 yy = std::clamp(l.padding.bottom - 1 + y, l.padding.top, l.padding.top + meterH);
            const int32 x1 = W2 - l.scaleSize - offX;
            port.fillRect({offX, yy - 2, x1, yy + 2}, shade);
            port.fillRect({offX, yy - 1, x1, yy + 1}, l.loudnessColor);
        } else {
            // Measured from the right end and turned round again by m. With no padding, meterW =
            // 200 and k = 0.75, x is 50, xx is 49 and m is 151.
            const int32 x = roundPixel((1 - k) * meterW);
            const int32 xx = std::clamp(l.padding.right - 1 + x, l.padding.left, l.padding.left + meterW);
            const int32 m = meterW - xx;
            const int32 y1 = H2 - l.scaleSize - offY;
            port.fillRect({m - 2, 0, m + 2, y1}, shade);
            port.fillRect({m - 1, 0, m + 1, y1}, l.loudnessColor);
        }
    }

    if (model->hasFlag(MeterDisplayModel::kDrawReduction) && l.vertical) {
        // The bar hangs from the position of 0 down to the reduction. With a straight curve from
        // -60 over a range of 60 and a meter 200 high without padding, -15 fills rows 0 to 50.
        const int32 y0 = valueToY(0.0);
        double r = 0;
        if (IParameter* reduction = model->getSingleValueParam()) {
            Variant value;
            reduction->getValue(value);
            // A value that is not a number leaves r at 0. Both ends then coincide and nothing is
            // drawn.
            if (value.isInt() || value.isFloat())
                r = value.asDouble();
        }
        const int32 y1 = valueToY(r);
        // By default the bar is two pixels wide and sits at the inner edge of the scale. A width
        // given by the style places it against the right edge of the view instead.
        int32 xl = l.padding.left - l.scaleSize + meterW;
        int32 xr = xl + 2;
        if (l.reductionWidth > 0) {
            xl = W2 - offX - l.reductionWidth;
            xr = W2 - offX;
        }
        // The offset applies only without a scale, so it cannot push the bar into the labels.
        if (l.scaleSize == 0 && l.reductionOffset != 0) {
            xl += l.reductionOffset;
            xr += l.reductionOffset;
        }
        xl = std::max(xl, offX);
        xr = std::min(xr, W2);
        if (xr > xl) {
            const int32 top = std::max(y0, offY);
            const int32 bottom = std::min(y1, H2);
            // A positive reduction would end above its starting row; this test leaves it out,
            // along with empty bars.
            if (bottom > top) {
                port.fillRect({xl, top, xr, bottom}, l.reductionColor);
                if (l.reductionFrame != 0)
                    port.drawLine({xl, top}, {xl, bottom}, Pen{l.reductionFrameColor, 1.0f});
            }
        }
    }

    // onTrackTooltip supplies both the flag and the position, so a style that switches tooltips
    // off gets no line either.
    if (mouseInside) {
        IVisualStyle* style = view->getVisualStyle();
        const Pen pen{withAlpha(color(style, "mouseposcolor", kWhiteColor), metric(style, "mouseposopacity", 0.75f)),
                      1.0f};
        if (l.vertical)
            port.drawLine({l.padding.left, mousePosition.y}, {meterW, mousePosition.y}, pen);
        else
            port.drawLine({mousePosition.x, l.padding.top}, {mousePosition.x, meterH}, pen);
    }
}

// Stretches the overlay between the singles 3 and 4, the lower and upper ends of the range. With
// rh = 200 and positions 0.4 and 0.7, a vertical meter covers rows 60 to 120. Without an overlay
// in the style nothing is drawn.
void LevelMeterDisplay::drawLoudnessRange(IGraphicsPort& port) {
    if (!loudnessRangeOverlay)
        return;
    const Rect size = view->getSize();
    const int32 rw = size.getWidth() - layout.scaleSize;
    const int32 rh = size.getHeight() - layout.scaleSize;
    const double lo = singlePosition(3);
    const double hi = singlePosition(4);
    IImage* overlay = loudnessRangeOverlay.get();
    if (layout.vertical)
        port.drawImage(overlay, wholeImage(overlay), {0, roundPixel((1 - hi) * rh), rw, roundPixel((1 - lo) * rh)});
    else
        port.drawImage(overlay, wholeImage(overlay), {roundPixel(rw * lo), 0, roundPixel(rw * hi), rh});
}

//------------------------------------------------------------------------------------------
// Events
//------------------------------------------------------------------------------------------

void LevelMeterDisplay::onAttached(IView*) {
    // The scale factor has to be known before updateImages, which uses it for the bitmaps and in
    // the cache key.
    if (isInWindow())
        contentScaleFactor = ViewAccessor(view).getContentScaleFactor();
    updateImages();
    IVisualStyle* style = view ? view->getVisualStyle() : nullptr;
    ViewAccessor(view).setTooltipTracking(metric(style, "tooltip", 1.0f) != 0);
    // Registered last, once the images exist. onRemoved takes the registration back, and the
    // destructor covers the case where it is not called.
    model->addListener(this);
}

void LevelMeterDisplay::onRemoved(IView*) {
    if (model)
        model->removeListener(this);
    // Releases the pictures while the display has no parent; onAttached obtains them again.
    // Entries in the shared cache keep their own references.
    meterBitmap = nullptr;
    backgroundBitmap = nullptr;
}

void LevelMeterDisplay::onSize(const Point& delta) {
    // Outside a window the rebuild is skipped, since onAttached makes images for whatever size the
    // view has by then.
    if (isInWindow())
        rebuild();
    UserControl::onSize(delta);
}

void LevelMeterDisplay::onDisplayPropertiesChanged(const DisplayChangedEvent& event) {
    // The new factor is stored even outside a window, so a later rebuild can use it.
    if (event.eventType == 0)
        contentScaleFactor = event.contentScaleFactor;
    if (isInWindow())
        rebuild();
}

// The styles cannot tell whether they depend on the scheme: any change rebuilds.
void LevelMeterDisplay::onColorSchemeChanged(const ColorSchemeEvent&) {
    if (isInWindow())
        rebuild();
}

// Separates cheap changes from costly ones. New values only need a repaint, because the bitmaps do
// not depend on them; configuration and parameter changes can alter strips, thresholds or colours
// and therefore rebuild.
void LevelMeterDisplay::meterModelChanged(int32 reason) {
    switch (reason) {
    case kValuesChanged:
    case kViewReason:
        ViewAccessor(view).update();
        // The values under a pointer that stands still changed: so did the peaks in its tip.
        if (mouseInside && model && (model->getFlags() & MeterDisplayModel::kDrawPeakHold))
            RefreshViewTooltip(view);
        break;
    case kConfigurationChanged:
    case kParametersRebound:
        if (isInWindow())
            rebuild();
        break;
    default:
        break;
    }
}

bool LevelMeterDisplay::onMouseDown(MouseEvent& event) {
    // The library has no drag detection at a press: a double click is the only press refused.
    if ((event.keys & kLeftButton) != 0 && event.clickCount != 2)
        resetLevels();
    // The press is passed on whether or not it reset the levels, so the reset does not consume it.
    return forward(event);
}

// The display changes no values itself. It sends a message to the model's owner, and nothing
// happens if there is no owner or it does not offer IObserver.
void LevelMeterDisplay::resetLevels() {
    Object* owner = model->getOwner();
    if (!owner)
        return;
    auto observer = queryInterfacePtr<IObserver>(owner->asUnknown());
    if (observer)
        observer->notify(nullptr, Message(CString("resetLevels")));
}

bool LevelMeterDisplay::onTrackTooltip(TooltipEvent& event) {
    if (event.eventType == TooltipEvent::kBegin)
        mouseInside = true;
    else if (event.eventType == TooltipEvent::kEnd)
        mouseInside = false;
    if ((event.eventType == TooltipEvent::kBegin || event.eventType == TooltipEvent::kMove) && event.tooltip) {
        String text;
        buildTooltip(text, event.where);
        String current;
        event.tooltip->getText(current);
        // Values change often while the text, rounded to one decimal, frequently stays the same;
        // the comparison avoids setting it again.
        if (current.compare(text) != 0)
            event.tooltip->setText(text);
        event.tooltip->update();
        event.tooltip->setDuration(-1);
        if (event.eventType == TooltipEvent::kBegin)
            event.tooltip->show();
    }
    // Stored for every kind of event, then repainted, so the line follows the pointer and
    // disappears after the end event.
    mousePosition = event.where;
    ViewAccessor(view).invalidate();
    return true;
}

void LevelMeterDisplay::buildTooltip(String& out, const Point& where) {
    const Rect size = view->getSize();
    const double w = size.getWidth();
    const double h = size.getHeight();
    // Turns the pointer into a position from 0 to 1, with vertical rows counted from the bottom:
    // in a height of 200, row 199 gives 0 and row 0 gives 0.995. The sizes are doubles, so the
    // division keeps its fraction.
    const double p = layout.vertical ? (h - where.y - 1) / h : where.x / w;
    out.empty();
    out.appendFloatValue(positionToValue(p), 1);
    out.appendASCII(" dB");
    if (!model->hasFlag(MeterDisplayModel::kLoudnessMode)) {
        if (!model->hasFlag(MeterDisplayModel::kDrawPeakHold))
            return;
        const int32 channels = model->getChannelCount();
        if (countDisplayedMeters() < 2) {
            const double x = channels >= 1 ? kindPosition(1, 0) : -1.0;
            if (x > 0) {
                out.appendASCII(" | ");
                out.appendFormat(kPeakHoldText.getText(), Variant(positionToValue(x)));
            }
        } else {
            // The stereo text needs both channels above zero and is left out otherwise. Channels
            // after the second do not appear in it.
            const double xl = channels >= 1 ? kindPosition(1, 0) : -1.0;
            const double xr = channels >= 2 ? kindPosition(1, 1) : -1.0;
            if (xl > 0 && xr > 0) {
                out.appendASCII(" | ");
                out.appendFormat(kPeakHoldStereoText.getText(), Variant(positionToValue(xl)),
                                 Variant(positionToValue(xr)));
            }
        }
        return;
    }
    const double x = singlePosition(2);
    // Tests the parameter as well as its position, so the integrated value and the range appear
    // only once something above the minimum has been measured.
    if (model->getSingle(2) && x > 0) {
        out.appendASCII("  |  ");
        const LocalizedString& integrated =
            model->hasFlag(MeterDisplayModel::kLoudnessLabels) ? kIntegratedLUFSText : kIntegratedLUText;
        out.appendFormat(const_cast<LocalizedString&>(integrated).getText(), Variant(positionToValue(x)));
        out.appendASCII("  |  ");
        // Both ends are converted to values before subtracting, because a curve makes differences
        // of positions meaningless. Ends of -14 and -20 give a range of 6.
        out.appendFormat(kLoudnessRangeText.getText(),
                         Variant(positionToValue(singlePosition(4)) - positionToValue(singlePosition(3))));
    }
    out.appendASCII("  |  ");
    // Closes the loudness text even when the integrated value was left out above.
    out.append(kShortTermText.getText());
}

}  // namespace Tessaly
