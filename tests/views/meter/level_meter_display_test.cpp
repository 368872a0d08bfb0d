// The level meter display on the recording port: the layout it reads, the rectangles of a
// frame (bars, peak-hold and value marks, gain reduction, both orientations), that a frame
// copies images only, the bitmaps it builds, its bitmap cache with keys and eviction order, the
// reset click and the tool tip.
#include "tessaly/views/meter/levelmeterdisplay.h"
#include "tessaly/views/meter/levelmeterscale.h"

#include "quorix/object/message.h"
#include "quorix/params/parameters.h"

#include "meter_bitmap_makers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessaly;
using Tessaly::Test::BuiltBitmap;
using Tessaly::Test::CapturingBitmapMaker;
using Tessaly::Test::ScopedBitmapMaker;

namespace {

// One image copy of a frame: the part taken from a bitmap and the place in the view where it
// lands. The two differ when strips lie side by side in the bitmap but have a gap or padding on
// screen.
struct Copy {
    Rect source;
    Rect destination;
    bool operator==(const Copy&) const = default;
};

// Lets gtest print the rectangles of a failed comparison as "{l,t,r,b}->{l,t,r,b}".
std::ostream& operator<<(std::ostream& out, const Copy& c) {
    auto rect = [&out](const Rect& r) { out << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}"; };
    rect(c.source);
    out << "->";
    rect(c.destination);
    return out;
}

// What a case varies about a meter. The defaults (levels only, one channel, no extra metrics) let
// a case be written as just a size, as in {{0, 0, 12, 100}}.
struct MeterSetup {
    using Metrics = std::vector<std::pair<const char*, float>>;
    MeterSetup(Rect size, uint32 flags = MeterDisplayModel::kDrawLevels, int32 channels = 1, Metrics metrics = {})
        : size(size), flags(flags), channels(channels), metrics(std::move(metrics)) {}

    Rect size;
    uint32 flags;
    int32 channels;
    Metrics metrics;  // besides "scalesize" 0
};

// Holds one root view, one style and one model, and records both kinds of drawing: the maker keeps
// the calls that build bitmaps, and frame() those that draw the view. Bitmaps are built when a
// display is attached, so a test has to set flags, metrics, colours and thresholds before
// attach().
class MeterDisplayFixture : public ::testing::Test {
protected:
    // Declared before the object that installs it: members are destroyed in reverse order, so the
    // maker outlives its installation.
    CapturingBitmapMaker maker;
    ScopedBitmapMaker installed{maker};
    AutoPtr<IView> root = adopt(CreateView(Rect(0, 0, 400, 400)));
    AutoPtr<IVisualStyle> style = adopt(CreateVisualStyle(CString("Meter")));
    AutoPtr<MeterDisplayModel> model = adopt(new MeterDisplayModel);
    // Keeps the bound parameters for the whole test, also over several calls of configure().
    std::vector<AutoPtr<FloatParam>> params;

    void SetUp() override {
        // The cache is shared by all displays of the process, so entries left by an earlier test
        // would change how many bitmaps this one builds.
        LevelMeterDisplay::getBitmapCache().removeAll();
        // Displays attached without a style of their own take their metrics and colours from the
        // root's style.
        root->setVisualStyle(style.get());
    }
    void TearDown() override { LevelMeterDisplay::getBitmapCache().removeAll(); }

    // Binds a parameter of each kind to each channel.
    void configure(MeterDisplayModel& m, const MeterSetup& setup) {
        m.setFlags(setup.flags);
        m.setChannelCount(setup.channels);
        // One meter per channel at first; the loudness flag can still make the display show more.
        m.setMeterCount(setup.channels);
        for (int32 kind = 0; kind < MeterDisplayModel::kKindCount; kind++)
            for (int32 channel = 0; channel < setup.channels; channel++) {
                auto p = adopt(new FloatParam(-60, 6));
                m.setParameter(kind, channel, p.get());
                params.push_back(p);
            }
        // Set before the case's own metrics, so a case that names "scalesize" itself replaces the
        // 0.
        style->setMetric(CString("scalesize"), 0);
        for (const auto& [name, value] : setup.metrics)
            style->setMetric(CString(name), value);
    }
    // Returns a borrowed pointer: the view owns the display and lets go of it when it is removed
    // from the root. Read nothing through the pointer after removeChild unless a reference was
    // taken before.
    LevelMeterDisplay* attach(const Rect& size, MeterDisplayModel* m = nullptr, IVisualStyle* own = nullptr) {
        auto* display = new LevelMeterDisplay(m ? m : model.get(), size);
        AutoPtr<IView> view = display->takeView();
        // The style goes on before the view joins the root, because joining it computes the layout
        // and builds the bitmaps.
        if (own)
            view->setVisualStyle(own);
        root->addChild(view.get());
        return display;
    }
    // Writes to the fixture's current model. A test that attaches a model of its own has to set
    // that model's parameters directly.
    void setValue(int32 kind, int32 channel, double dB) {
        model->getParameter(kind, channel)->setValue(Variant(dB), false);
    }
    // Draws the whole view once into a fresh port and copies the calls out, as the port is
    // released on return. Each call of frame() therefore starts with an empty record.
    static std::vector<GraphicsCall> frame(LevelMeterDisplay& display) {
        auto port = adopt(CreateRecordingPort(1));
        const Rect area = display.getView()->getSize();
        display.draw(UpdateEvent(port.get(), &area));
        std::vector<GraphicsCall> calls;
        for (int32 i = 0; i < port->countCalls(); i++)
            calls.push_back(*port->getCall(i));
        return calls;
    }
    // Keeps the image copies in drawing order, so the background comes first and is then followed
    // by bars and marks.
    static std::vector<Copy> copies(LevelMeterDisplay& display) {
        std::vector<Copy> result;
        for (const GraphicsCall& call : frame(display))
            if (call.kind == GraphicsCall::kDrawImage)
                result.push_back({call.source, call.rect});
        return result;
    }
};

// Values on the linear range -60..+6 dB: -27 dB lies at 0.5, 0 dB at 0.909, -6 dB at 0.818.
struct FrameCase {
    const char* name;
    MeterSetup setup;
    std::vector<std::tuple<int32, int32, double>> values;  // kind, channel, dB
    std::vector<Copy> expected;                            // after the background
};

TEST_F(MeterDisplayFixture, AFrameCopiesEachBarUpToItsLevel) {
    using M = MeterDisplayModel;
    // A bar grows from the bottom: -27 dB fills half of 100 rows and copies y 50 to 100, while 0
    // dB fills 91 rows and starts at y 9. Strips touch in the bitmap but not on screen, so with a
    // gap of 2 the second one is copied from x 12 to x 14. The marks for -6 dB lie at y 18. The
    // mark strip is the third in the bitmap, at x 24 for strips 12 wide.
    const FrameCase cases[] = {
        {"mono, vertical", {{0, 0, 12, 100}}, {{0, 0, -27.0}}, {{{0, 50, 12, 100}, {0, 50, 12, 100}}}},
        {"stereo, vertical, a gap of 2",
         {{0, 0, 26, 100}, M::kDrawLevels, 2, {{"ticksize", 2}}},
         {{0, 0, -27.0}, {0, 1, 0.0}},
         {{{0, 50, 12, 100}, {0, 50, 12, 100}}, {{12, 9, 24, 100}, {14, 9, 26, 100}}}},
        {"stereo with peak-hold marks",
         {{0, 0, 26, 100}, M::kDrawLevels | M::kDrawPeakHold, 2, {{"ticksize", 2}}},
         {{0, 0, -27.0}, {0, 1, 0.0}, {1, 0, -6.0}, {1, 1, -6.0}},
         {{{0, 50, 12, 100}, {0, 50, 12, 100}},
          {{0, 18, 12, 19}, {0, 18, 12, 19}},
          {{12, 9, 24, 100}, {14, 9, 26, 100}},
          {{12, 18, 24, 19}, {14, 18, 26, 19}}}},
        {"stereo, horizontal",
         {{0, 0, 100, 26}, M::kDrawLevels, 2, {{"ticksize", 2}}},
         {{0, 0, -27.0}, {0, 1, 0.0}},
         {{{0, 0, 50, 12}, {0, 0, 50, 12}}, {{0, 12, 91, 24}, {0, 14, 91, 26}}}},
        {"a peak mark 3 pixels wide",
         {{0, 0, 12, 100}, M::kDrawLevels | M::kDrawPeakHold, 1, {{"peakhold.strokewidth", 3}}},
         {{0, 0, -27.0}, {1, 0, -6.0}},
         {{{0, 50, 12, 100}, {0, 50, 12, 100}}, {{0, 18, 12, 21}, {0, 18, 12, 21}}}},
        {"a level of exactly the bottom draws no bar", {{0, 0, 12, 100}}, {{0, 0, -60.0}}, {}},
        {"the value of kind 2 as the bar", {{0, 0, 12, 100}, M::kDrawKind2}, {{2, 0, -27.0}, {1, 0, -6.0}},
         {{{0, 50, 12, 100}, {0, 50, 12, 100}}}},
        {"the value of kind 2 as a mark from the mark strip",
         {{0, 0, 12, 100}, M::kDrawLevels | M::kDrawKind2},
         {{0, 0, -27.0}, {2, 0, 0.0}},
         {{{0, 50, 12, 100}, {0, 50, 12, 100}}, {{24, 9, 36, 11}, {0, 9, 12, 11}}}},
        {"padding moves the bars",
         {{0, 0, 14, 104}, M::kDrawLevels, 1, {{"scalepadding.left", 1}, {"scalepadding.right", 1},
                                                {"scalepadding.top", 2}, {"scalepadding.bottom", 2}}},
         {{0, 0, 6.0}},
         {{{0, 2, 12, 104}, {1, 0, 13, 102}}}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty cache, a new style and a new model; otherwise a metric
        // such as "ticksize" would carry over into the next case.
        LevelMeterDisplay::getBitmapCache().removeAll();
        style = adopt(CreateVisualStyle(CString("Meter")));
        root->setVisualStyle(style.get());
        model = adopt(new MeterDisplayModel);
        configure(*model, c.setup);
        for (const auto& [kind, channel, dB] : c.values)
            setValue(kind, channel, dB);
        LevelMeterDisplay* display = attach(c.setup.size);
        std::vector<Copy> drawn = copies(*display);
        // Needed before front() and begin(), which must not be used on an empty vector.
        ASSERT_FALSE(drawn.empty());
        // The background covers the whole view one to one. It is checked by itself and then
        // removed, so the expected lists hold only bars and marks.
        const Rect whole{0, 0, c.setup.size.getWidth(), c.setup.size.getHeight()};
        EXPECT_EQ(drawn.front(), (Copy{whole, whole}));
        drawn.erase(drawn.begin());
        EXPECT_EQ(drawn, c.expected);
        root->removeChild(display->getView());
    }
}

// Call counts expected of one frame, the same at whatever level the test sets.
struct FrameCostCase {
    const char* name;
    MeterSetup setup;
    int32 copies;  // the background, then per meter its bar and marks
    int32 fills;   // the gain-reduction bar
    int32 lines;   // its frame
};

// A frame is image copies: the background and, per displayed meter, at most four (its bar, the
// peak-hold mark and the two value marks); the gain-reduction bar adds a fill and a line. No
// gradient and no text at any level.
TEST_F(MeterDisplayFixture, AFrameMakesOnlyImageCopiesAtMostFourPerMeter) {
    using M = MeterDisplayModel;
    const MeterSetup::Metrics gap{{"ticksize", 2}};
    const MeterSetup::Metrics reduction{{"reductionWidth", 2}, {"reductionFrame", 1}};
    // Mono with peak hold gives 3 copies: background, bar and mark. Stereo with every mark gives 1
    // + 4 * 2 = 9. The scale in the background adds nothing to a frame, as it is part of the
    // background bitmap.
    const FrameCostCase cases[] = {
        {"mono", {{0, 0, 12, 100}, M::kDrawLevels | M::kDrawPeakHold, 1}, 3, 0, 0},
        {"mono with gain reduction",
         {{0, 0, 12, 100}, M::kDrawLevels | M::kDrawPeakHold | M::kDrawReduction, 1, reduction}, 3, 1, 1},
        {"stereo without peak-hold marks", {{0, 0, 26, 100}, M::kDrawLevels, 2, gap}, 3, 0, 0},
        {"stereo", {{0, 0, 26, 100}, M::kDrawLevels | M::kDrawPeakHold, 2, gap}, 5, 0, 0},
        {"stereo with gain reduction",
         {{0, 0, 26, 100}, M::kDrawLevels | M::kDrawPeakHold | M::kDrawReduction, 2,
          {{"ticksize", 2}, {"reductionWidth", 2}, {"reductionFrame", 1}}},
         5, 1, 1},
        {"stereo with every mark and the scale in the background",
         {{0, 0, 26, 100}, M::kDrawLevels | M::kDrawPeakHold | M::kDrawKind2 | M::kDrawKind3, 2,
          {{"ticksize", 2}, {"backgroundscale", 1}, {"scalesize", 14}}},
         1 + 4 * 2, 0, 0},
    };
    for (const FrameCostCase& c : cases) {
        SCOPED_TRACE(c.name);
        LevelMeterDisplay::getBitmapCache().removeAll();
        style = adopt(CreateVisualStyle(CString("Meter")));
        root->setVisualStyle(style.get());
        model = adopt(new MeterDisplayModel);
        configure(*model, c.setup);
        // Every case gets the gain-reduction parameter, but only those with the flag expect a fill
        // and a line: the flag decides, not the parameter.
        auto gainReduction = adopt(new FloatParam(-60, 0));
        gainReduction->setValue(Variant(-6.0), false);
        model->setSingleValueParam(gainReduction.get());
        // Gives every kind and channel a different value, from -30 dB for kind 0 on the first
        // channel to -11 dB for kind 3 on the second. Kind 0 is overwritten by the levels below.
        for (int32 kind = 0; kind < 4; kind++)
            for (int32 channel = 0; channel < c.setup.channels; channel++)
                setValue(kind, channel, -30.0 + 6 * kind + channel);
        LevelMeterDisplay* display = attach(c.setup.size);
        // From near the bottom to the top of the range, on one attached display, to show that the
        // cost of a frame does not depend on the level.
        for (double level : {-50.0, -12.0, 0.0, 6.0}) {
            SCOPED_TRACE(level);
            for (int32 channel = 0; channel < c.setup.channels; channel++)
                setValue(0, channel, level);
            int32 copies = 0;
            int32 fills = 0;
            int32 lines = 0;
            for (const GraphicsCall& call : frame(*display)) {
                // A call of another kind, such as a gradient or a string, fails the test: those
                // belong in building the bitmaps, not in a frame.
                if (call.kind == GraphicsCall::kDrawImage)
                    copies++;
                else if (call.kind == GraphicsCall::kFillRect)
                    fills++;
                else if (call.kind == GraphicsCall::kDrawLine)
                    lines++;
                else
                    ADD_FAILURE() << "call of kind " << call.kind;
            }
            EXPECT_EQ(copies, c.copies);
            // The background is taken off first, since the limit of four is per channel.
            EXPECT_LE(copies - 1, 4 * c.setup.channels);
            EXPECT_EQ(fills, c.fills);
            EXPECT_EQ(lines, c.lines);
        }
        root->removeChild(display->getView());
    }
}

// Without the level flag no bar is drawn, which leaves exactly three calls: background, fill and
// frame line. The width of 2 takes columns 10 and 11 of a view 12 wide.
TEST_F(MeterDisplayFixture, TheGainReductionBarRunsDownFromZeroInTheRightmostColumns) {
    using M = MeterDisplayModel;
    configure(*model, {{0, 0, 12, 100}, M::kDrawReduction, 1,
                       {{"reductionWidth", 2}, {"reductionFrame", 1}}});
    style->setColor(CString("scale.reductioncolor"), Color(0, 0, 200));
    auto reduction = adopt(new FloatParam(-60, 0));
    reduction->setValue(Variant(-6.0), false);
    model->setSingleValueParam(reduction.get());
    LevelMeterDisplay* display = attach({0, 0, 12, 100});
    std::vector<GraphicsCall> calls = frame(*display);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].kind, GraphicsCall::kFillRect);
    EXPECT_EQ(calls[1].rect, Rect(10, 9, 12, 18));  // 0 dB at y 9, -6 dB at y 18
    EXPECT_EQ(calls[1].color, Color(0, 0, 200));
    // The frame is a single line down the left edge of the bar, over the same rows as the fill.
    EXPECT_EQ(calls[2].kind, GraphicsCall::kDrawLine);
    EXPECT_EQ(calls[2].from, Point(10, 9));
    EXPECT_EQ(calls[2].to, Point(10, 18));

    // The background-only flag wins over the reduction flag, and the attached display follows the
    // change at its next frame.
    model->setFlags(M::kDrawReduction | M::kBackgroundOnly);
    EXPECT_EQ(frame(*display).size(), 1u);  // the background alone
}

// A view size with metrics, and the layout the display should derive from them. Metrics are
// inputs, while tickSize and paddingLeft are results and can differ from the metrics of similar
// name.
struct LayoutCase {
    const char* name;
    Rect size;
    int32 meters;
    std::vector<std::pair<const char*, float>> metrics;
    bool vertical;
    int32 stripSize;
    int32 tickSize;
    int32 paddingLeft;
};

TEST_F(MeterDisplayFixture, TheLayoutFitsTheStripsIntoTheView) {
    // The three meters work out like this: 20 wide less padding 1 + 1 leaves 18, less two gaps of
    // 2 leaves 14, and a third of that is 4 rounded down. Strips and gaps then take 16, and the 2
    // left over are split between the sides, so the left padding grows from 1 to 2. In the stereo
    // case the gap is dropped and half of 21 rounds up to 11.
    const LayoutCase cases[] = {
        {"square: horizontal", {0, 0, 50, 50}, 1, {}, false, 50, 0, 0},
        {"square, fixed vertical", {0, 0, 50, 50}, 1, {{"verticalfixed", 1}}, true, 50, 0, 0},
        {"stereo, the gap as wide as the strips: no gap", {0, 0, 21, 100}, 2, {{"ticksize", 21}}, true, 11, 0, 0},
        {"three meters shrink their strips and centre", {0, 0, 20, 100}, 3,
         {{"ticksize", 2}, {"scalepadding.left", 1}, {"scalepadding.right", 1}}, true, 4, 2, 2},
        {"three meters that cannot shrink stay as they are", {0, 0, 2, 100}, 3, {{"ticksize", 2}}, true, 1, 0, 0},
        {"the scale takes its size from the strip", {0, 0, 40, 100}, 1, {{"scalesize", 10}}, true, 30, 0, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        style = adopt(CreateVisualStyle(CString("Meter")));
        root->setVisualStyle(style.get());
        auto m = adopt(new MeterDisplayModel);
        configure(*m, {c.size, MeterDisplayModel::kDrawLevels, c.meters, c.metrics});
        LevelMeterDisplay* display = attach(c.size, m.get());
        // The layout can be read straight after attach(); no frame has to be drawn first.
        const MeterLayout& layout = display->getLayout();
        EXPECT_EQ(layout.vertical, c.vertical);
        EXPECT_EQ(layout.stripSize, c.stripSize);
        EXPECT_EQ(layout.tickSize, c.tickSize);
        EXPECT_EQ(layout.padding.left, c.paddingLeft);
        root->removeChild(display->getView());
    }
}

TEST_F(MeterDisplayFixture, TheVerticalScaleSizeIsTheWidthOfMinusDoubleZero) {
    configure(*model, {{0, 0, 40, 100}});
    style->setMetric(CString("scalesize"), -1);  // replaced below by a style without it
    // Has no "scalesize", so the display has to measure a text three characters long instead. As
    // the view's own style it takes precedence over the root's.
    auto plain = adopt(CreateVisualStyle(CString("Plain")));
    LevelMeterDisplay* display = attach({0, 0, 40, 100}, nullptr, plain.get());
    EXPECT_EQ(display->getLayout().scaleSize, 3 * recordingCharacterWidth(Font::kDefaultSize));
}

//------------------------------------------------------------------------------------------
// Bitmaps
//------------------------------------------------------------------------------------------

const GraphicsCall* findGradient(const std::vector<GraphicsCall>& calls, const Rect& rect) {
    // Looks for a gradient that fills exactly this rectangle and takes the first. The pointer
    // leads into the caller's vector, so it is valid only while that vector is left unchanged.
    for (const GraphicsCall& call : calls)
        if (call.kind == GraphicsCall::kFillGradient && call.rect == rect)
            return &call;
    return nullptr;
}

// The gradient expected on the bar strips for a set of flags and colours. Stop positions run from
// 0 at the top to 1 at the bottom, the reverse of the level.
struct BandCase {
    const char* name;
    uint32 flags;
    std::vector<std::pair<const char*, Color>> colors;
    float noGradient;
    std::vector<LinearGradient::Stop> stops;
};

TEST_F(MeterDisplayFixture, TheBarStripsCarryTheBandGradient) {
    using M = MeterDisplayModel;
    // A threshold at 80 % of the height lies at position 0.2 from the top, and one at 30 % at 0.7.
    // Smooth bands put one stop at each threshold; sharp ones put two close together, 0.19 and
    // 0.21 around the upper and 0.68 and 0.72 around the lower. K-System colours are sharp even
    // with "nogradient" at 0.
    const Color red{255, 0, 0}, yellow{255, 255, 0}, green{0, 255, 0}, blue{0, 0, 255}, grey{9, 9, 9};
    // Thresholds at 30 % and 80 % of a 100-pixel meter.
    const BandCase cases[] = {
        {"no gradient: sharp steps", M::kDrawLevels, {}, 1, {{0.19f, red}, {0.21f, yellow}, {0.68f, yellow}, {0.72f, green}}},
        {"smooth", M::kDrawLevels, {}, 0, {{0.f, red}, {0.2f, red}, {0.7f, yellow}, {1.f, green}}},
        {"K-System colours, always sharp", M::kDrawLevels | M::kKSystemColors,
         {{"ksysthreshclipband", blue}, {"ksysthreshwarnband", grey}}, 0,
         {{0.19f, blue}, {0.21f, grey}, {0.68f, grey}, {0.72f, green}}},
        {"loudness: the clip band turns yellow", M::kDrawLevels | M::kLoudnessMode, {}, 0,
         {{0.f, red}, {0.2f, yellow}, {0.7f, yellow}, {1.f, green}}},
        {"the fore colour replaces warning and minimum", M::kDrawLevels, {{"forecolor", grey}}, 0,
         {{0.f, red}, {0.2f, red}, {0.7f, grey}, {1.f, grey}}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for every case, because the checks below address the bitmaps by index.
        maker.built.clear();
        LevelMeterDisplay::getBitmapCache().removeAll();
        style = adopt(CreateVisualStyle(CString("Meter")));
        root->setVisualStyle(style.get());
        auto m = adopt(new MeterDisplayModel);
        configure(*m, {{0, 0, 12, 100}, c.flags, 1, {{"nogradient", c.noGradient}}});
        // The case's name switches this metric on: it is set only where the name contains "fore".
        // Renaming a case can therefore change its setup.
        if (std::string(c.name).find("fore") != std::string::npos)
            style->setMetric(CString("useforecolor"), 1);
        for (const auto& [name, color] : c.colors)
            style->setColor(CString(name), color);
        // Gives about -40.2 dB and -7.2 dB. They have to be set before attach(), which draws the
        // gradient.
        m->setThresholds(-60 + 0.3f * 66, -60 + 0.8f * 66);
        LevelMeterDisplay* display = attach({0, 0, 12, 100}, m.get());
        ASSERT_EQ(maker.built.size(), 2u);  // background, then the meter bitmap
        const int32 strip = display->getLayout().stripSize;  // loudness mode shows two meters
        EXPECT_EQ(maker.built[1].width, 3 * strip);
        EXPECT_EQ(maker.built[1].height, 100);
        // One gradient spans both bar strips; the third strip, for the marks, has a gradient of
        // its own and is looked up separately below.
        const GraphicsCall* bands = findGradient(maker.built[1].calls, {0, 0, 2 * strip, 100});
        ASSERT_NE(bands, nullptr);
        // Has to hold before the loop, which indexes the expected stops by the actual count.
        ASSERT_EQ(bands->gradient.count, int32(c.stops.size()));
        for (int32 i = 0; i < bands->gradient.count; i++) {
            EXPECT_NEAR(bands->gradient.stops[i].position, c.stops[size_t(i)].position, 1e-4) << i;
            EXPECT_EQ(bands->gradient.stops[i].color, c.stops[size_t(i)].color) << i;
        }
        EXPECT_NE(findGradient(maker.built[1].calls, {2 * strip, 0, 3 * strip, 100}), nullptr);  // the mark strip
        root->removeChild(display->getView());
    }
}

TEST_F(MeterDisplayFixture, TheBackgroundHoldsTheScaleTicksInsideThePadding) {
    MeterSetup setup{{0, 0, 30, 100}, MeterDisplayModel::kDrawLevels, 1,
                     {{"scalepadding.top", 2}, {"scalepadding.bottom", 1}, {"scalesize", 10}}};
    configure(*model, setup);
    attach(setup.size);
    // No frame is drawn here: the ticks and labels are looked for among the calls that built the
    // background bitmap.
    ASSERT_FALSE(maker.built.empty());
    const BuiltBitmap& background = maker.built[0];
    EXPECT_EQ(background.format, IMeterBitmapMaker::kOpaque);
    ASSERT_FALSE(background.calls.empty());
    EXPECT_EQ(background.calls[0].kind, GraphicsCall::kFillRect);
    EXPECT_EQ(background.calls[0].color, Color(0, 0, 0));  // "backcolor" defaults to black
    int32 lines = 0;
    int32 labels = 0;
    for (const GraphicsCall& call : background.calls) {
        if (call.kind == GraphicsCall::kDrawLine) {
            lines++;
            EXPECT_GE(call.from.y, 2);
            EXPECT_LE(call.from.y, 100 - 4);
            EXPECT_EQ(call.from.x, 0);
            // The view is 30 wide and the scale takes 10 of it, so the ticks end at 20, where the
            // labels may begin.
            EXPECT_EQ(call.to.x, 20);  // the strip only
        }
        if (call.kind == GraphicsCall::kDrawString) {
            labels++;
            EXPECT_GE(call.rect.left, 20);  // in the scale at the right
        }
    }
    // Without these two counts the test would pass on a background with no ticks or labels, since
    // the checks in the loop would not run.
    EXPECT_GT(lines, 0);
    EXPECT_GT(labels, 0);
}

//------------------------------------------------------------------------------------------
// Cache
//------------------------------------------------------------------------------------------

TEST_F(MeterDisplayFixture, IdenticalMetersShareOneSetOfBitmaps) {
    // The "cached" metric turns the shared cache on; the next test shows that without it each
    // display builds its own bitmaps.
    configure(*model, {{0, 0, 12, 100}, MeterDisplayModel::kDrawLevels, 1, {{"cached", 1}}});
    LevelMeterDisplay* first = attach({0, 0, 12, 100});
    // A copy with equal settings but a different object, so sharing has to come from the settings
    // and not from the identity of the model.
    auto second = adopt(new MeterDisplayModel(*model));
    LevelMeterDisplay* other = attach({20, 0, 32, 100}, second.get());
    EXPECT_EQ(maker.built.size(), 2u);
    EXPECT_EQ(other->getMeterBitmap(), first->getMeterBitmap());
    EXPECT_EQ(other->getBackgroundBitmap(), first->getBackgroundBitmap());
    // One entry holds both bitmaps, the background and the meter strips, so two equal displays
    // give one entry and one hit.
    EXPECT_EQ(LevelMeterDisplay::getBitmapCache().count(), 1);
    EXPECT_EQ(LevelMeterDisplay::getBitmapCache().hits, 1);
}

TEST_F(MeterDisplayFixture, WithoutCachedNothingIsStored) {
    configure(*model, {{0, 0, 12, 100}});
    attach({0, 0, 12, 100});
    attach({20, 0, 32, 100});
    // Two displays with two bitmaps each, although their configurations are equal.
    EXPECT_EQ(maker.built.size(), 4u);
    EXPECT_EQ(LevelMeterDisplay::getBitmapCache().count(), 0);
}

struct KeyCase {
    const char* name;
    uint32 otherFlags;
    bool shared;
};

// The colours of the bitmaps depend on the K-System and loudness flags: meters that differ in
// them must not share bitmaps.
TEST_F(MeterDisplayFixture, TheCacheKeyHoldsWhatTheBitmapsDependOn) {
    using M = MeterDisplayModel;
    // The second meter differs from the first only in these flags. Peak hold decides what a frame
    // copies and leaves the bitmaps alone, so it must not split the cache; the others change what
    // is drawn into the bitmaps.
    const KeyCase cases[] = {
        {"same flags", M::kDrawLevels, true},
        {"peak hold only changes the frame", M::kDrawLevels | M::kDrawPeakHold, true},
        {"K-System colours", M::kDrawLevels | M::kKSystemColors, false},
        {"loudness colours", M::kDrawLevels | M::kLoudnessMode, false},
        {"the meter curve", M::kDrawLevels | M::kMeterCurveScale, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        LevelMeterDisplay::getBitmapCache().removeAll();
        maker.built.clear();
        auto a = adopt(new MeterDisplayModel);
        auto b = adopt(new MeterDisplayModel);
        configure(*a, {{0, 0, 24, 100}, M::kDrawLevels, 2, {{"cached", 1}}});
        configure(*b, {{0, 0, 24, 100}, c.otherFlags, 2, {{"cached", 1}}});
        LevelMeterDisplay* first = attach({0, 0, 24, 100}, a.get());
        LevelMeterDisplay* second = attach({30, 0, 54, 100}, b.get());
        EXPECT_EQ(first->getMeterBitmap() == second->getMeterBitmap(), c.shared);
        // A shared key leaves one entry, different keys leave two. This also catches a display
        // that shares a bitmap but stores it twice.
        EXPECT_EQ(LevelMeterDisplay::getBitmapCache().count(), c.shared ? 1 : 2);
        root->removeChild(first->getView());
        root->removeChild(second->getView());
    }
}

// The cache holds 16 entries and drops the one stored first, regardless of use. Heights 100, 101
// and 102 to 116 make 17 configurations. Height 100 goes although it was asked for again after 101
// was stored; by last use, 101 would have gone.
TEST_F(MeterDisplayFixture, TheSeventeenthConfigurationEvictsTheFirstStored) {
    configure(*model, {{0, 0, 12, 100}, MeterDisplayModel::kDrawLevels, 1, {{"cached", 1}}});
    auto& cache = LevelMeterDisplay::getBitmapCache();
    attach({0, 0, 12, 100});
    attach({0, 0, 12, 101});
    attach({0, 0, 12, 100});  // a hit does not move the entry
    EXPECT_EQ(cache.hits, 1);
    for (int32 height = 102; height < 102 + 15; height++)
        attach({0, 0, 12, height});
    ASSERT_EQ(cache.count(), 16);
    EXPECT_EQ(cache.at(0)->height, 116);   // newest first
    EXPECT_EQ(cache.at(15)->height, 101);  // the first stored (100) is gone
    // Height 100 is no longer stored, so attaching it again builds two bitmaps and pushes out the
    // next oldest entry, 101, which leaves 102 last.
    const size_t builds = maker.built.size();
    attach({0, 0, 12, 100});
    EXPECT_EQ(maker.built.size(), builds + 2);
    EXPECT_EQ(cache.at(15)->height, 102);
}

TEST_F(MeterDisplayFixture, TheScaleFactorReachesTheBitmapsAndTheKey) {
    configure(*model, {{0, 0, 12, 100}, MeterDisplayModel::kDrawLevels, 1, {{"cached", 1}}});
    LevelMeterDisplay* display = attach({0, 0, 12, 100});
    // The event alone makes the display build both bitmaps again; nothing is detached or attached.
    DisplayChangedEvent event(2.0f);
    display->getView()->sendEvent(event);
    EXPECT_EQ(display->getContentScaleFactor(), 2.0f);
    ASSERT_EQ(maker.built.size(), 4u);
    EXPECT_EQ(maker.built[2].scale, 2.0f);
    EXPECT_EQ(maker.built[3].scale, 2.0f);
    // The entry for scale 1 stays beside the one for scale 2, so the scale has to be part of the
    // key: the size and flags are the same.
    EXPECT_EQ(LevelMeterDisplay::getBitmapCache().count(), 2);
    // The frame's rectangles stay in logical pixels.
    setValue(0, 0, -27.0);
    std::vector<Copy> drawn = copies(*display);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[1], (Copy{{0, 50, 12, 100}, {0, 50, 12, 100}}));
}

// Attached in a window of scale 1 or 2 (held by the window's root view), the display and its
// scale build their bitmaps at that scale, in logical sizes, and build them again when the scale
// changes between the two; a frame's rectangles stay logical.
TEST_F(MeterDisplayFixture, DisplayAndScaleBuildTheirBitmapsAtTheWindowsScale) {
    configure(*model, {{0, 0, 12, 100}, MeterDisplayModel::kDrawLevels, 1, {{"scalesize", 0}}});
    // Runs the change in both directions: 3 - 1 = 2 and 3 - 2 = 1.
    for (const float first : {1.f, 2.f}) {
        const float second = 3.f - first;
        SCOPED_TRACE(first);
        // Display and scale have separate caches, and both have to be empty for the bitmap counts
        // below to hold.
        LevelMeterDisplay::getBitmapCache().removeAll();
        LevelMeterScale::getBitmapCache().removeAll();
        maker.built.clear();
        auto window = adopt(CreateView(Rect(0, 0, 400, 400)));
        window->setVisualStyle(style.get());
        // Set before the views are added, so that they build at this scale from the start; the
        // count of 3 below would be higher if they built at scale 1 first.
        ASSERT_TRUE(window->setAttribute(kViewContentScale, Variant(double(first))));
        auto* display = new LevelMeterDisplay(model.get(), {0, 0, 12, 100});
        AutoPtr<IView> displayView = display->takeView();
        auto* scale = new LevelMeterScale(model.get(), {20, 0, 50, 100});
        AutoPtr<IView> scaleView = scale->takeView();
        window->addChild(displayView.get());
        window->addChild(scaleView.get());
        EXPECT_EQ(display->getContentScaleFactor(), first);
        EXPECT_EQ(scale->getContentScaleFactor(), first);
        ASSERT_EQ(maker.built.size(), 3u) << "background, meter strips, scale";
        // Logical sizes in the order of building: the background, the three strips of 12 side by
        // side, and the scale, which is 50 - 20 = 30 wide. They stay the same at both scales.
        const int32 sizes[3][2] = {{12, 100}, {36, 100}, {30, 100}};
        for (size_t i = 0; i < 3; i++) {
            EXPECT_EQ(maker.built[i].scale, first) << i;
            EXPECT_EQ(maker.built[i].width, sizes[i][0]) << i;
            EXPECT_EQ(maker.built[i].height, sizes[i][1]) << i;
        }

        // The window moves to a monitor of the other scale: the root tells its views.
        ASSERT_TRUE(window->setAttribute(kViewContentScale, Variant(double(second))));
        // The window already holds the new scale when the event goes out, so attribute and event
        // agree.
        DisplayChangedEvent changed(second);
        window->sendEvent(changed);
        EXPECT_EQ(display->getContentScaleFactor(), second);
        EXPECT_EQ(scale->getContentScaleFactor(), second);
        ASSERT_EQ(maker.built.size(), 6u);
        for (size_t i = 3; i < 6; i++) {
            EXPECT_EQ(maker.built[i].scale, second) << i;
            EXPECT_EQ(maker.built[i].width, sizes[i - 3][0]) << i;
        }
        setValue(0, 0, -27.0);
        const std::vector<Copy> drawn = copies(*display);
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[1], (Copy{{0, 50, 12, 100}, {0, 50, 12, 100}}));
        // The model serves both rounds, so the views of this one are taken out before the next
        // window is made.
        window->removeChild(displayView.get());
        window->removeChild(scaleView.get());
    }
}

// Outside a window, or in one that holds no scale, the bitmaps are at scale 1.
TEST_F(MeterDisplayFixture, WithoutAWindowScaleTheBitmapsAreAtScaleOne) {
    configure(*model, {{0, 0, 12, 100}});
    LevelMeterDisplay* display = attach({0, 0, 12, 100});
    EXPECT_EQ(display->getContentScaleFactor(), 1.f);
    ASSERT_EQ(maker.built.size(), 2u);
    EXPECT_EQ(maker.built[0].scale, 1.f);
    // Zero, a negative number and a string are all refused, the string even though it reads as a
    // number.
    for (const Variant& wrong : {Variant(0.0), Variant(-2.0), Variant(String::fromASCII("2"))})
        EXPECT_FALSE(root->setAttribute(kViewContentScale, wrong));
    // A refused value leaves nothing behind: the root still reports no scale at all.
    Variant held;
    EXPECT_FALSE(root->getAttribute(held, kViewContentScale));
}

TEST_F(MeterDisplayFixture, ConfigurationChangesRebuildAndValuesOnlyRedraw) {
    configure(*model, {{0, 0, 12, 100}});
    LevelMeterDisplay* display = attach({0, 0, 12, 100});
    ASSERT_EQ(maker.built.size(), 2u);
    // Values only change what a frame copies, so the bitmaps stay. A configuration change builds
    // both again, without comparing by eye what was changed.
    model->notifyViews(IMeterModelListener::kValuesChanged);
    EXPECT_EQ(maker.built.size(), 2u);
    model->notifyViews(IMeterModelListener::kConfigurationChanged);
    EXPECT_EQ(maker.built.size(), 4u);
    auto kept = share(display);  // the view lets go of its control when it is removed
    root->removeChild(display->getView());
    // The extra reference keeps the display alive after its view has left the root, so that the
    // test can see it has let go of its bitmap.
    EXPECT_EQ(kept->getMeterBitmap(), nullptr);
}

//------------------------------------------------------------------------------------------
// Reset and tool tip
//------------------------------------------------------------------------------------------

struct MessageRecorder : Object {
    // The IDs of the messages received, in order; subject and arguments are not kept.
    std::vector<std::string> messages;
    void notify(ISubject*, const IMessage& message) override { messages.emplace_back(message.getID().text()); }
};

// A mouse press and whether the model's owner should be told to reset. Button and click count both
// matter.
struct ClickCase {
    const char* name;
    uint32 keys;
    uint32 clickCount;
    bool resets;
};

TEST_F(MeterDisplayFixture, ALeftClickResetsTheLevels) {
    const ClickCase cases[] = {
        {"left click", kLeftButton, 1, true},
        {"right click", kRightButton, 1, false},
        {"double click", kLeftButton, 2, false},
    };
    configure(*model, {{0, 0, 12, 100}});
    LevelMeterDisplay* display = attach({0, 0, 12, 100});
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for every case, so a message from an earlier press cannot be counted
        // again.
        auto owner = adopt(new MessageRecorder);
        model->setOwner(owner.get());
        MouseEvent press(MouseEvent::kMouseDown, Point(5, 5), c.keys);
        press.clickCount = c.clickCount;
        display->getView()->sendEvent(press);
        EXPECT_EQ(owner->messages, c.resets ? std::vector<std::string>{"resetLevels"} : std::vector<std::string>{});
    }
    model->setOwner(nullptr);
    MouseEvent press(MouseEvent::kMouseDown, Point(5, 5), kLeftButton);
    // Passes by returning: with no owner set, the click must do no harm.
    display->getView()->sendEvent(press);  // nothing to tell
}

// Stands in for the tool tip the display writes to. It keeps the last text and duration and counts
// the calls to show and update, so the tests can tell a new text from a repeated request.
struct TextTooltip : Unknown, ITooltip {
    QUORIX_UNKNOWN_FORWARD(Unknown)
    String text;
    int32 shown = 0;
    int32 updated = 0;
    int32 duration = 0;
    void getText(String& out) override { out = text; }
    void setText(const String& value) override { text = value; }
    void show() override { shown++; }
    void update() override { updated++; }
    void setDuration(int32 milliseconds) override { duration = milliseconds; }
};

// Answers for the tool tip interface itself and leaves other interfaces to the base class.
tresult TextTooltip::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITooltip)
    return Unknown::queryInterface(iid, object);
}

std::string utf8(const String& text) {
    // The converted text belongs to a temporary, which lives until the return value has been made;
    // returning the bare pointer instead would leave it dangling.
    return MutableCString(text, Encoding::kUTF8).text();
}

TEST_F(MeterDisplayFixture, TheToolTipShowsTheValueUnderThePointerAndThePeaks) {
    using M = MeterDisplayModel;
    configure(*model, {{0, 0, 24, 100}, M::kDrawLevels | M::kDrawPeakHold, 2});
    // Kind 1 is the peak-hold value; channels 0 and 1 appear in the tip as L and R.
    setValue(1, 0, -6.0);
    setValue(1, 1, -12.0);
    LevelMeterDisplay* display = attach({0, 0, 24, 100});
    auto tip = adopt(new TextTooltip);
    TooltipEvent begin(TooltipEvent::kBegin, tip.get(), Point(3, 0));
    display->getView()->sendEvent(begin);
    // The top row is 99 % of the way up: -60 + 0.99 * 66.
    EXPECT_EQ(utf8(tip->text), "5.3 dB | Peak Hold L: -6.0 dB - R: -12.0 dB");
    EXPECT_EQ(tip->shown, 1);
    // The begin event marks the pointer as inside and the end event clears it. The refresh of the
    // tip on new values depends on this state.
    EXPECT_TRUE(display->isMouseInside());
    TooltipEvent end(TooltipEvent::kEnd, tip.get(), Point(3, 0));
    display->getView()->sendEvent(end);
    EXPECT_FALSE(display->isMouseInside());
}

// Registers itself as the one global receiver of tool tip refreshes for as long as it lives, and
// records the views. Two at a time would not work, because the first to be destroyed clears the
// registration for both.
class TooltipRefreshes : public Unknown, public ITooltipTracking {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    TooltipRefreshes() { SetTooltipTracking(this); }
    // Without this the global registration would point to a destroyed object once the test's scope
    // ends.
    ~TooltipRefreshes() override { SetTooltipTracking(nullptr); }
    void refreshTooltip(IView* view) override { views.push_back(view); }
    std::vector<IView*> views;
};

tresult TooltipRefreshes::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITooltipTracking)
    return Unknown::queryInterface(iid, object);
}

// New values under a pointer that stands inside redraw the meter and, when the tip shows the
// peaks, ask for the tip to be built again; outside, or without the peaks, they only redraw.
TEST_F(MeterDisplayFixture, NewValuesRefreshTheToolTipWhileThePointerIsInside) {
    using M = MeterDisplayModel;
    // A refresh needs both conditions, the pointer inside and the peaks in the tip; each of the
    // last two cases takes one of them away.
    const struct {
        const char* name;
        uint32 flags;
        bool inside;
        bool refreshed;
    } cases[] = {
        {"inside, with the peaks", M::kDrawLevels | M::kDrawPeakHold, true, true},
        {"inside, without the peaks", M::kDrawLevels, true, false},
        {"outside", M::kDrawLevels | M::kDrawPeakHold, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto own = adopt(new MeterDisplayModel);
        configure(*own, {{0, 0, 12, 100}, c.flags, 1});
        LevelMeterDisplay* display = attach({0, 0, 12, 100}, own.get());
        auto tip = adopt(new TextTooltip);
        TooltipEvent begin(TooltipEvent::kBegin, tip.get(), Point(3, 50));
        display->getView()->sendEvent(begin);
        // The begin event itself updates the tip once and sets its duration to -1, whether or not
        // the peaks are shown.
        EXPECT_EQ(tip->updated, 1);
        EXPECT_EQ(tip->duration, -1);
        if (!c.inside) {
            TooltipEvent end(TooltipEvent::kEnd, tip.get(), Point(3, 50));
            display->getView()->sendEvent(end);
        }
        // Created after the begin and end events, so that only refreshes caused by the new value
        // are recorded.
        TooltipRefreshes refreshes;
        own->getParameter(0, 0)->setValue(Variant(-12.0), false);
        own->update();
        // Compares the whole list, so a second refresh for the same change would fail as well as
        // one for another view.
        EXPECT_EQ(refreshes.views, c.refreshed ? std::vector<IView*>{display->getView()} : std::vector<IView*>{});
        root->removeChild(display->getView());
    }
}

}  // namespace
