// Colour manipulation: HSV conversion, brightness, the manipulation and its caches.
#include "tessaly/views/control/colormanipulator.h"

#include "quorix/object/classregistry.h"

#include <gtest/gtest.h>

namespace Tessaly {
namespace {

using namespace Quorix;

// Gives a style with no metrics or colours set, so a manipulator built from it shows the defaults
// used for missing entries.
AutoPtr<IVisualStyle> makeStyle() {
    return AutoPtr<IVisualStyle>::adopt(CreateVisualStyle("Channel"));
}

// Hue is in degrees, the other parts run from 0 to 1. For (100, 50, 200) blue is the largest and
// the spread is 150: s = 150 / 200 = 0.75 and h = 60 · (4 + (100 - 50) / 150) = 260. For (255, 0,
// 128) the hue comes out as 60 · (0 - 128) / 255 = -30.118, and adding 360 gives 329.882.
TEST(ColorConversionTest, RgbToHsvTable) {
    struct Case {
        Color color;
        float h, s, v, a;
    };
    const float byte = 1.0f / 255.0f;
    const Case cases[] = {
        {Color(0, 0, 255, 255), 240, 1, 1, 1},
        {Color(255, 0, 128, 255), 329.88235f, 1, 1, 1},  // negative before the +360 step
        {Color(255, 0, 0, 255), 0, 1, 1, 1},
        {Color(0, 255, 0, 128), 120, 1, 1, 128 * byte},
        {Color(255, 255, 0, 0), 60, 1, 1, 0},
        {Color(128, 128, 128, 255), 0, 0, 128 * byte, 1},  // grey: no hue
        {Color(0, 0, 0, 255), 0, 0, 0, 1},                 // black: no saturation either
        {Color(100, 50, 200, 255), 260, 0.75f, 200 * byte, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color.argb);
        HSVColor hsv = rgbToHsv(c.color);
        // The hue gets a wider tolerance because floats near 360 are spaced too far apart for
        // 1e-6.
        EXPECT_NEAR(hsv.h, c.h, 1e-3);
        EXPECT_NEAR(hsv.s, c.s, 1e-6);
        EXPECT_NEAR(hsv.v, c.v, 1e-6);
        EXPECT_NEAR(hsv.a, c.a, 1e-6);
    }
}

// The amount is a share of 255 added to red, green and blue. With -0.1 that is -25.5: 10 stops at
// 0, 100 becomes 74.5 and is cut to 74, and 200 becomes 174.
TEST(ColorConversionTest, AddBrightnessClampsAndCutsTowardZero) {
    struct Case {
        Color color;
        float amount;
        Color expected;
    };
    const Case cases[] = {
        {Color(250, 10, 0, 255), 0.05f, Color(255, 22, 12, 255)},  // 12.75 and 22.75 cut
        {Color(10, 100, 200, 7), -0.1f, Color(0, 74, 174, 7)},      // alpha unchanged
        {Color(0, 0, 0, 0), 1.0f, Color(255, 255, 255, 0)},
        {Color(1, 2, 3, 4), 0, Color(1, 2, 3, 4)},
    };
    for (const Case& c : cases) {
        Color color = c.color;
        // The colour is changed in place and returned by reference, so the case's colour is copied
        // first.
        EXPECT_EQ(&addBrightness(color, c.amount), &color);
        EXPECT_EQ(color, c.expected) << std::hex << c.color.argb;
    }
}

// A manipulator without a style and one with an empty style do not start alike: the saturation
// weight is 0.5 in the first and 0 in the second, and the transparent fore colour is black in the
// first but brightened in the second.
TEST(ColorManipulatorTest, SettingsFromTheStyleWithTheirDefaults) {
    ColorManipulator plain;
    EXPECT_EQ(plain.saturationWeight, 0.5f);
    EXPECT_EQ(plain.referenceValue, 0.5f);
    EXPECT_EQ(plain.opacity, 1.0f);
    EXPECT_EQ(plain.transparentForeColor, Color(0, 0, 0, 255));
    EXPECT_EQ(plain.getStyle(), nullptr);

    auto style = makeStyle();
    ColorManipulator fromEmpty(style.get());
    EXPECT_EQ(fromEmpty.getStyle(), style.get());
    EXPECT_EQ(fromEmpty.saturationWeight, 0.0f);
    EXPECT_EQ(fromEmpty.saturationWeightSelected, 0.0f);
    EXPECT_EQ(fromEmpty.luminanceWeight, 0.5f);
    EXPECT_EQ(fromEmpty.luminanceWeightSelected, 0.5f);
    EXPECT_EQ(fromEmpty.referenceSaturation, 0.0f);  // the grey {134, 134, 134}
    EXPECT_NEAR(fromEmpty.referenceValue, 134 / 255.0f, 1e-6);
    EXPECT_NEAR(fromEmpty.referenceValueSelected, 134 / 255.0f, 1e-6);
    EXPECT_EQ(fromEmpty.opacity, 1.0f);
    EXPECT_EQ(fromEmpty.transparentForeColor, Color(12, 12, 12, 255));  // black brightened by 0.05
    EXPECT_EQ(fromEmpty.transparentBackColor, Color(255, 255, 255, 255));

    // These entries come after fromEmpty was built, so a new manipulator is made to read them.
    style->setMetric("saturationWeight", 0.25f);
    style->setMetric("luminanceWeightSelected", 0.1f);
    style->setMetric("opacitySelected", 0.5f);
    style->setColor("userReferenceColor", Color(255, 0, 0, 255));
    style->setColor("forecolor", Color(100, 100, 100, 255));
    style->setColor("backcolor.transparent", Color(1, 2, 3, 4));
    ColorManipulator styled(style.get());
    EXPECT_EQ(styled.saturationWeight, 0.25f);
    EXPECT_EQ(styled.luminanceWeightSelected, 0.1f);
    EXPECT_EQ(styled.opacitySelected, 0.5f);
    // Pure red has saturation 1. No selected reference colour is set, so the selected look takes
    // the same reference.
    EXPECT_EQ(styled.referenceSaturation, 1.0f);
    EXPECT_EQ(styled.referenceSaturationSelected, 1.0f);  // the selected reference defaults to it
    // The style's fore colour is brightened by 0.05 as well: 100 + 12.75 is cut to 112. The back
    // colour is taken over unchanged.
    EXPECT_EQ(styled.transparentForeColor, Color(112, 112, 112, 255));
    EXPECT_EQ(styled.transparentBackColor, Color(1, 2, 3, 4));
}

// The value is mixed as V = (1 - w) · v + w · reference. The weight w is the style's weight,
// raised halfway towards v when v is above it. For pure pink with the plain settings, w = (1 -
// 0.5) · 0.5 + 0.5 = 0.75 and V = 0.25 + 0.75 · 0.5 = 0.625, which gives red 159. Its saturation
// drops to 0.75, so green is 0.625 · 0.25 · 255 = 39.8, cut to 39.
TEST(ColorManipulatorTest, ApplyTable) {
    auto style = makeStyle();
    style->setColor("userReferenceColorSelected", Color(0, 0, 255, 255));
    style->setMetric("saturationWeightSelected", 1.0f);
    // Sets the opacity of the normal look alone; the selected case below still comes out with
    // alpha 255.
    style->setMetric("opacity", 0.5f);
    ColorManipulator styled(style.get());
    ColorManipulator plain;

    struct Case {
        const char* what;
        ColorManipulator* manipulator;
        Color input;
        bool selected;
        Color expected;
    };
    Case cases[] = {
        {"no colour: the transparent back colour", &styled, Color(0, 0, 0, 0), false, Color(255, 255, 255, 255)},
        {"no colour selected: the transparent fore colour", &styled, Color(0, 0, 0, 0), true, Color(12, 12, 12, 255)},
        // Grey stays grey; v = 0 is not above the weight, so V = 0.5 · 0.5.
        {"opaque black", &plain, Color(0, 0, 0, 255), false, Color(63, 63, 63, 255)},
        // Saturation weight 0 keeps s = 0.8; w = (0.784 - 0.5) · 0.5 + 0.5, V = 0.618; alpha from the
        // opacity 0.5.
        {"colourful, weight 0", &styled, Color(200, 40, 40, 255), false, Color(157, 31, 31, 127)},
        // Saturation weight 1 takes the selected reference's saturation 1; V as above from
        // the reference value 1: (1 - 0.642) · 0.784 + 0.642 = 0.923.
        {"colourful, selected", &styled, Color(200, 40, 40, 255), true, Color(235, 0, 0, 255)},
        {"hue kept in the sixth sector", &plain, Color(255, 0, 128, 255), false, Color(159, 39, 99, 255)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Color color = c.input;
        c.manipulator->apply(color, c.selected);
        EXPECT_EQ(color, c.expected) << std::hex << color.argb;
    }
    // Cutting the channels to whole numbers shifts the saturation slightly, (157 - 31) / 157 =
    // 0.803, so 0.8 is met only within a tolerance.
    EXPECT_NEAR(rgbToHsv(Color(157, 31, 31, 127)).s, 0.8f, 0.01f);
}

// Each look has its own cache, which maps an input colour to its finished result. Changing a
// setting directly doesn't empty it; reading the style does.
TEST(ColorManipulatorTest, CachesPerVariantUntilTheStyleIsReadAgain) {
    auto style = makeStyle();
    ColorManipulator manipulator(style.get());
    Color first(200, 40, 40, 255);
    manipulator.apply(first, false);
    ASSERT_EQ(manipulator.getCache(false).size(), 1u);
    // The entry is keyed by the colour before manipulation. Since apply has overwritten first with
    // the result, the input is written out again here.
    EXPECT_EQ(manipulator.getCache(false).front().input, colorKey(Color(200, 40, 40, 255)));
    EXPECT_EQ(manipulator.getCache(false).front().result, first);
    EXPECT_TRUE(manipulator.getCache(true).empty());

    Color transparent(0, 0, 0, 0);
    manipulator.apply(transparent, false);
    EXPECT_EQ(manipulator.getCache(false).size(), 1u);  // no entry for no colour

    // The settings change behind the cache: the cached result still answers.
    manipulator.luminanceWeight = 0;
    // Starts from the same input as first. An equal result and an unchanged cache size show that
    // nothing was computed with the new weight of 0.
    Color again(200, 40, 40, 255);
    manipulator.apply(again, false);
    EXPECT_EQ(again, first);
    EXPECT_EQ(manipulator.getCache(false).size(), 1u);

    Color other(40, 200, 40, 255);
    manipulator.apply(other, false);
    ASSERT_EQ(manipulator.getCache(false).size(), 2u);
    EXPECT_EQ(manipulator.getCache(false).back().input, colorKey(Color(40, 200, 40, 255)));  // at the tail

    // Reading the style again empties both caches: the colour is computed with the new style.
    style->setMetric("luminanceWeight", 0.0f);
    // Passing the style already in use must still read it again; an early return for an equal
    // pointer would keep the stale result.
    manipulator.setVisualStyle(manipulator.getStyle());
    EXPECT_TRUE(manipulator.getCache(false).empty());
    Color recomputed(200, 40, 40, 255);
    manipulator.apply(recomputed, false);
    // Weight 0 has to leave the value alone. Raising it halfway towards v, as happens for the
    // weights in the apply table, would give w = 0.392 and a red of about 174 instead of 200.
    EXPECT_EQ(recomputed, Color(200, 40, 40, 255));  // weights 0: only alpha could change
}

TEST(ColorManipulatorTest, CloneKeepsSettingsAndStyleButNotTheCache) {
    auto style = makeStyle();
    ColorManipulator manipulator(style.get());
    // Set on the object and not in the style, so the clone has 0.25 only if it copies the fields;
    // reading the style again would give 1.
    manipulator.opacity = 0.25f;
    Color color(1, 2, 3, 255);
    manipulator.apply(color, true);
    auto copy = AutoPtr<Object>::adopt(manipulator.clone());
    auto* clone = dynamic_cast<ColorManipulator*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->opacity, 0.25f);
    EXPECT_EQ(clone->getStyle(), style.get());
    // Asks for the selected cache because that is the one filled above. The original keeps its
    // entry, so cloning neither copies nor moves it.
    EXPECT_TRUE(clone->getCache(true).empty());
    EXPECT_EQ(manipulator.getCache(true).size(), 1u);

    MetaClass* record = ClassRegistry::instance().findClass("ColorManipulator");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, &ColorManipulator::metaClass);
    auto made = AutoPtr<Object>::adopt(record->createObject());
    auto* fresh = dynamic_cast<ColorManipulator*>(made.get());
    ASSERT_NE(fresh, nullptr);
    // An object made through the class record has no style until one is set.
    EXPECT_EQ(fresh->getStyle(), nullptr);
}

}  // namespace
}  // namespace Tessaly
