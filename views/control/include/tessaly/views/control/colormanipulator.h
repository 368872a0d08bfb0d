// Colours of the remote model adapted to a visual style: saturation and brightness pulled
// toward those of the style's reference colour, the opacity set, with a second variant for
// selected objects. Results are cached per input colour and variant.
#pragma once

#include "quorix/gui/view.h"
#include "quorix/object/object.h"

#include <list>

namespace Tessaly {

using Quorix::Color;
using Quorix::uint32;

// Hue in degrees 0 <= h < 360; saturation, value and alpha in 0..1.
struct HSVColor {
    float h = 0;
    float s = 0;
    float v = 0;
    float a = 0;
};

HSVColor rgbToHsv(const Color& color);

// Adds amount · 255 to red, green and blue; each channel above 255 becomes 255, below 0
// becomes 0, otherwise is cut toward zero. Alpha is unchanged.
Color& addBrightness(Color& color, float amount);

// The colour as one word: red in the low byte, then green, blue, alpha in the high byte.
constexpr uint32 colorKey(const Color& c) {
    return uint32(c.getRed()) | (uint32(c.getGreen()) << 8) | (uint32(c.getBlue()) << 16) |
           (uint32(c.getAlpha()) << 24);
}

class ColorManipulator : public Quorix::Object {
public:
    DECLARE_CLASS(ColorManipulator, Object)

    // Reads the style's settings when style is not null. The style is not retained: its owner
    // keeps it alive for as long as the manipulator.
    explicit ColorManipulator(Quorix::IVisualStyle* style = nullptr);
    // The same settings and style; the caches start empty.
    ColorManipulator(const ColorManipulator& other);

    // Reads every setting from the style (metrics and colours with their defaults) and empties
    // both caches. The style given to the constructor stays the manipulator's style.
    void setVisualStyle(Quorix::IVisualStyle* style);
    Quorix::IVisualStyle* getStyle() const { return style; }

    // Replaces color by its manipulated form.
    void apply(Color& color, bool selected);

    float saturationWeight = 0.5f;
    float saturationWeightSelected = 0.5f;
    float luminanceWeight = 0.5f;
    float luminanceWeightSelected = 0.5f;
    float referenceSaturation = 0.5f;
    float referenceSaturationSelected = 0.5f;
    float referenceValue = 0.5f;
    float referenceValueSelected = 0.5f;
    float opacity = 1.0f;
    float opacitySelected = 1.0f;
    Color transparentForeColor;  // opaque black
    Color transparentBackColor;  // opaque black

    struct CacheEntry {
        uint32 input;
        Color result;
    };
    const std::list<CacheEntry>& getCache(bool selected) const { return selected ? cacheSelected : cache; }

    static Color manipulate(const Color& color, float referenceSaturation, float referenceValue,
                            float saturationWeight, float luminanceWeight, float opacity);

private:
    std::list<CacheEntry> cache;
    std::list<CacheEntry> cacheSelected;
    Quorix::IVisualStyle* style = nullptr;
};

}  // namespace Tessaly
