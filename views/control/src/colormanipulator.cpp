// Colour manipulation: HSV conversion, brightness and the cached style adaptation.
#include "tessaly/views/control/colormanipulator.h"
#include "tessaly/views/control/guiconstants.h"

namespace Tessaly {

using namespace Quorix;

// Adapts colours to a visual style by pulling their saturation and brightness toward those of a
// reference colour and giving them the style's opacity. setVisualStyle reads the settings and
// empties the caches; apply looks a colour up in the cache of the normal or selected state and
// calculates it only when it is not there. A cached result holds only for the settings it was made
// with, so the two must change together.
DEFINE_CLASS(ColorManipulator, Object)

namespace {

// The style's settings of the manipulation.
constexpr const char* kSaturationWeight = "saturationWeight";
constexpr const char* kSaturationWeightSelected = "saturationWeightSelected";
constexpr const char* kLuminanceWeight = "luminanceWeight";
constexpr const char* kLuminanceWeightSelected = "luminanceWeightSelected";
constexpr const char* kUserReferenceColor = "userReferenceColor";
constexpr const char* kUserReferenceColorSelected = "userReferenceColorSelected";
constexpr const char* kOpacity = "opacity";
constexpr const char* kOpacitySelected = "opacitySelected";
constexpr const char* kForeColorTransparent = "forecolor.transparent";
constexpr const char* kBackColorTransparent = "backcolor.transparent";

// A channel value in 0..255: above becomes 255, below 0 becomes 0, else cut toward zero.
uint8 clampChannel(float value) {
    // The limits are tested before the cast because converting a float outside the range of uint8
    // is undefined in C++.
    if (value > 255.0f)
        return 255;
    if (value < 0.0f)
        return 0;
    return uint8(value);
}

}  // namespace

// Hue comes out in degrees from 0 to 360; saturation, value and alpha from 0 to 1.
HSVColor rgbToHsv(const Color& color) {
    const float unit = 1.0f / 255.0f;
    float r = color.getRed() * unit;
    float g = color.getGreen() * unit;
    float b = color.getBlue() * unit;
    HSVColor hsv;
    hsv.a = color.getAlpha() * unit;
    float max = std::max(r, std::max(g, b));
    float min = std::min(r, std::min(g, b));
    float delta = max - min;
    hsv.v = max;
    if (max != 0)
        hsv.s = delta / max;
    // A grey has no hue. Leaving here keeps the initial one and avoids dividing by zero below.
    if (delta == 0)
        return hsv;
    float h;
    // The largest channel picks the part of the colour circle, and the other two give the position
    // in it. For (0, 128, 255) blue is largest: (0 - 0.502) / 1 + 4 = 3.498, which is about 210
    // degrees.
    if (r == max)
        h = (g - b) / delta;
    else if (g == max)
        h = (b - r) / delta + 2;
    else
        h = (r - g) / delta + 4;
    h *= 60;
    // Happens when red is largest and blue exceeds green: (255, 0, 255) gives -60, which becomes
    // 300.
    if (h < 0)
        h += 360;
    hsv.h = h;
    return hsv;
}

// Changes the colour in place and returns the same object. The amount is a fraction of full
// brightness: 0.05 adds 12.75, so a channel of 100 becomes 112 and one of 250 stops at 255. Alpha
// stays.
Color& addBrightness(Color& color, float amount) {
    float add = amount * 255.0f;
    color = Color(clampChannel(color.getRed() + add), clampChannel(color.getGreen() + add),
                  clampChannel(color.getBlue() + add), color.getAlpha());
    return color;
}

ColorManipulator::ColorManipulator(IVisualStyle* style) : style(style) {
    if (style)
        setVisualStyle(style);
}

// The caches are not copied: the new object starts with empty ones and fills them as it is used.
ColorManipulator::ColorManipulator(const ColorManipulator& other)
    : Object(other),
      saturationWeight(other.saturationWeight),
      saturationWeightSelected(other.saturationWeightSelected),
      luminanceWeight(other.luminanceWeight),
      luminanceWeightSelected(other.luminanceWeightSelected),
      referenceSaturation(other.referenceSaturation),
      referenceSaturationSelected(other.referenceSaturationSelected),
      referenceValue(other.referenceValue),
      referenceValueSelected(other.referenceValueSelected),
      opacity(other.opacity),
      opacitySelected(other.opacitySelected),
      transparentForeColor(other.transparentForeColor),
      transparentBackColor(other.transparentBackColor),
      style(other.style) {}

void ColorManipulator::setVisualStyle(IVisualStyle* source) {
    // A null source leaves the settings alone and only empties the caches. The style member is not
    // changed in either case.
    if (source) {
        saturationWeight = source->getMetric(kSaturationWeight, 0.0f);
        saturationWeightSelected = source->getMetric(kSaturationWeightSelected, 0.0f);
        luminanceWeight = source->getMetric(kLuminanceWeight, 0.5f);
        luminanceWeightSelected = source->getMetric(kLuminanceWeightSelected, 0.5f);
        Color reference = source->getColor(kUserReferenceColor, Color(134, 134, 134, 255));
        // A style that sets only the normal reference colour uses it for the selected state too.
        Color referenceSelected = source->getColor(kUserReferenceColorSelected, reference);
        HSVColor hsv = rgbToHsv(reference);
        HSVColor hsvSelected = rgbToHsv(referenceSelected);
        referenceSaturation = hsv.s;
        referenceSaturationSelected = hsvSelected.s;
        referenceValue = hsv.v;
        referenceValueSelected = hsvSelected.v;
        opacity = source->getMetric(kOpacity, 1.0f);
        opacitySelected = source->getMetric(kOpacitySelected, 1.0f);
        Color foreColor = source->getColor(StyleKeys::kForeColor, Color(0, 0, 0, 255));
        // addBrightness changes foreColor itself, which is not needed afterwards. Its result
        // counts only when the style has no colour of this name: black then becomes (12, 12, 12).
        transparentForeColor = source->getColor(kForeColorTransparent, addBrightness(foreColor, 0.05f));
        Color backColor = source->getColor(StyleKeys::kBackColor, Color(255, 255, 255, 255));
        transparentBackColor = source->getColor(kBackColorTransparent, backColor);
    }
    cache.clear();
    cacheSelected.clear();
}

void ColorManipulator::apply(Color& color, bool selected) {
    uint32 key = colorKey(color);
    // A key of 0 skips the calculation and the cache; the colour comes straight from the style's
    // settings.
    if (key == 0) {
        color = selected ? transparentForeColor : transparentBackColor;
        return;
    }
    std::list<CacheEntry>& entries = selected ? cacheSelected : cache;
    for (const CacheEntry& entry : entries)
        if (entry.input == key) {
            color = entry.result;
            return;
        }
    if (selected)
        color = manipulate(color, referenceSaturationSelected, referenceValueSelected, saturationWeightSelected,
                           luminanceWeightSelected, opacitySelected);
    else
        color = manipulate(color, referenceSaturation, referenceValue, saturationWeight, luminanceWeight, opacity);
    // The key was taken from the input before color was overwritten, so the entry links input to
    // result. Entries pile up until setVisualStyle clears them.
    entries.push_back({key, color});
}

Color ColorManipulator::manipulate(const Color& input, float refS, float refV, float satWeight, float lumWeight,
                                   float opacity) {
    // The style's opacity takes the place of the input's alpha and is carried through to the
    // result.
    Color color(input.getRed(), input.getGreen(), input.getBlue(), clampChannel(opacity * 255.0f));
    HSVColor hsv = rgbToHsv(color);
    float s = hsv.s;
    // A grey stays grey; mixing in saturation would tint it with a hue it does not have.
    if (s > 0)
        s = (1 - satWeight) * s + refS * satWeight;
    float w = lumWeight;
    // Colours brighter than the weight are pulled harder. With a weight of 0.5 and a value of 0.9,
    // w becomes 0.7; toward a reference value of 0.525 the result is 0.3 * 0.9 + 0.7 * 0.525,
    // about 0.64.
    if (lumWeight > 0 && hsv.v > lumWeight)
        w = (hsv.v - lumWeight) * 0.5f + lumWeight;
    float v = (1 - w) * hsv.v + w * refV;
    float r, g, b;
    if (s == 0) {
        r = g = b = v;
    } else {
        float h6 = hsv.h * 0.016666668f;
        // The whole part is one of six sectors of 60 degrees, the rest the position in it. Hue 210
        // with s and v of 1 gives i = 3 and f = 0.5, so red is 0, green 0.5 and blue 1. A hue at
        // the very end of the circle can give 6, which is the same red as sector 0.
        int32 i = int32(h6);
        float f = h6 - float(i);
        float p = (1 - s) * v;
        float q = (1 - f * s) * v;
        float t = (1 - (1 - f) * s) * v;
        switch (i) {
            case 0:
            case 6: r = v, g = t, b = p; break;
            case 1: r = q, g = v, b = p; break;
            case 2: r = p, g = v, b = t; break;
            case 3: r = p, g = q, b = v; break;
            case 4: r = t, g = p, b = v; break;
            default: r = v, g = p, b = q; break;
        }
    }
    return Color(clampChannel(r * 255.0f), clampChannel(g * 255.0f), clampChannel(b * 255.0f),
                 clampChannel(hsv.a * 255.0f));
}

}  // namespace Tessaly
