// The meter display model: binding, silent level writes, polling for the views, the scale
// curve's ticks and positions, the level texts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quorix/params/parameters.h"
#include "tessaly/views/meter/meterdisplaymodel.h"

using namespace Tessaly;

namespace {

// Keeps the reason of each notice in order, so a test can check both how many notices came and
// what they said. The notices sent by `update` carry reason 0.
struct RecordingListener : IMeterModelListener {
    std::vector<int32> reasons;
    void meterModelChanged(int32 reason) override { reasons.push_back(reason); }
};

// Counts change notices to the parameter's controller.
struct CountingController : Unknown, IParamObserver {
    QUORIX_UNKNOWN_FORWARD(Unknown)
    int32 changes = 0;
    // Only value changes are counted; the start and end of an edit are ignored below, so they
    // cannot disturb a check for zero changes.
    bool paramChanged(IParameter*) override {
        changes++;
        return true;
    }
    void paramEdit(IParameter*, bool) override {}
};

// An id other than IParamObserver goes on to the base class, which keeps the basic interfaces
// reachable.
tresult CountingController::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IParamObserver)
    return Unknown::queryInterface(iid, object);
}

// The range 0 to 1 differs on purpose from the model's -60 to 6, so the effect of binding shows in
// the parameter's limits and value.
AutoPtr<IParameter> newLevel() {
    return adopt<IParameter>(new FloatParam(0.0, 1.0));
}

// Reads through a Variant and converts to double, so float and integer parameters can be checked
// in the same way.
double valueOf(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return value.asDouble();
}

}  // namespace

TEST(MeterDisplayModel, StartsAsAnEmptyMeterWithTheDefaultRange) {
    auto model = adopt(new MeterDisplayModel);
    EXPECT_EQ(model->getFlags(), MeterDisplayModel::kDrawLevels);
    EXPECT_FLOAT_EQ(model->getMinValue(), -60.f);
    EXPECT_FLOAT_EQ(model->getMaxValue(), 6.f);
    EXPECT_FLOAT_EQ(model->getRange(), 66.f);
    EXPECT_FLOAT_EQ(model->getWarnThreshold(), -6.f);
    EXPECT_FLOAT_EQ(model->getClipThreshold(), 0.f);
    EXPECT_EQ(model->getChannelCount(), 0);
    // The formatter's floor equals the lower end of the range, so the lowest level prints as minus
    // infinity.
    EXPECT_FLOAT_EQ(model->getFormatter().floor, -60.f);
    // With no channels there is no parameter to write to, so the level is refused.
    EXPECT_FALSE(model->setLevel(0, 0, -3.0));
}

TEST(MeterDisplayModel, BindingGivesTheParameterTheCurveRangeAndLowestValue) {
    auto model = adopt(new MeterDisplayModel);
    model->setChannelCount(2);
    auto level = newLevel();
    auto peak = newLevel();
    // 0.5 also lies inside the new range of -60 to 6. Reading -60 after binding therefore shows
    // that the value is reset to the lowest, not merely bounded.
    level->setValue(Variant(0.5), false);
    // The first argument is the kind of value and the second the channel. Kinds run from 0 to 3,
    // and with two channels the valid channels are 0 and 1.
    ASSERT_TRUE(model->setParameter(0, 1, level.get()));
    ASSERT_TRUE(model->setParameter(1, 1, peak.get()));
    EXPECT_EQ(level->getCurve(), model->getCurve().asCurve());
    EXPECT_EQ(level->getFormatter(), nullptr);  // only peak hold takes the level texts
    EXPECT_EQ(peak->getFormatter(), model->getFormatter().asFormatter());
    EXPECT_DOUBLE_EQ(valueOf(level.get()), -60.0);
    Variant max;
    level->getMax(max);
    EXPECT_DOUBLE_EQ(max.asDouble(), 6.0);

    // Outside the channels or the kinds: refused; null unbinds.
    EXPECT_FALSE(model->setParameter(0, 2, level.get()));
    EXPECT_FALSE(model->setParameter(0, -1, level.get()));
    EXPECT_FALSE(model->setParameter(4, 0, level.get()));
    EXPECT_TRUE(model->setParameter(1, 1, nullptr));
    EXPECT_EQ(model->getParameter(1, 1), nullptr);
}

TEST(MeterDisplayModel, SetLevelWritesSilentlyOnlyWhatChangesAndMarksTheModel) {
    auto model = adopt(new MeterDisplayModel);
    model->setChannelCount(1);
    auto level = newLevel();
    auto controller = adopt(new CountingController);
    level->connect(controller.get(), 0);
    model->setParameter(0, 0, level.get());
    // Connecting and binding may themselves have sent notices, so counting starts only now. The
    // count must still be zero after all the level writes below.
    controller->changes = 0;

    EXPECT_TRUE(model->setLevel(99, 0, -12.0));
    EXPECT_TRUE(model->hasFlag(MeterDisplayModel::kValuesDirty));
    EXPECT_DOUBLE_EQ(valueOf(level.get()), -12.0);
    // The flag stays set until someone clears it. Clearing it here lets the next check show that
    // an unchanged level does not set it again.
    model->setFlags(model->getFlags() & ~MeterDisplayModel::kValuesDirty);
    EXPECT_FALSE(model->setLevel(0, 0, -12.0));  // same value
    EXPECT_FALSE(model->hasFlag(MeterDisplayModel::kValuesDirty));
    // 40 is cut to the upper limit of 6, which still differs from -12 and so counts as a change.
    // The 7 written next is also cut to 6, now equals the value held, and is reported as no
    // change.
    EXPECT_TRUE(model->setLevel(0, 0, 40.0));  // bounded by the parameter
    EXPECT_DOUBLE_EQ(valueOf(level.get()), 6.0);
    EXPECT_FALSE(model->setLevel(0, 0, 7.0));  // bounds to the value it has
    EXPECT_EQ(controller->changes, 0);
    // The only channel is 0, so channel 1 is refused.
    EXPECT_FALSE(model->setLevel(0, 1, 0.0));

    EXPECT_FALSE(model->setSingleValue(-3.0));  // no gain-reduction parameter
    auto reduction = newLevel();
    model->setSingleValueParam(reduction.get());
    EXPECT_TRUE(model->setSingleValue(0.25));
}

// A level parameter of another kind goes the general way: bounded by the parameter, unchanged
// values skipped.
TEST(MeterDisplayModel, SetLevelOnAnIntegerParameter) {
    auto model = adopt(new MeterDisplayModel);
    model->setChannelCount(1);
    auto level = adopt<IParameter>(new IntParam(0, 100));
    model->setParameter(0, 0, level.get());
    // -12.4 is stored as the integer -12. The comparison is made after that conversion, so -12.2
    // is no change although the two inputs differ.
    EXPECT_TRUE(model->setLevel(0, 0, -12.4));
    EXPECT_DOUBLE_EQ(valueOf(level.get()), -12.0);
    EXPECT_FALSE(model->setLevel(0, 0, -12.2));  // the same integer
    // The limit is 6, not the 100 the parameter was made with, because binding replaced its range.
    EXPECT_TRUE(model->setLevel(0, 0, 50.0));
    EXPECT_DOUBLE_EQ(valueOf(level.get()), 6.0);
    // NaN is reported as no change, on this general way too.
    EXPECT_FALSE(model->setLevel(0, 0, std::nan("")));
}

TEST(MeterDisplayModel, UpdateTellsListenersOnlyOfChangesAndOnlyWithListeners) {
    auto model = adopt(new MeterDisplayModel);
    model->setChannelCount(2);
    auto left = newLevel();
    auto single = newLevel();
    model->setParameter(0, 0, left.get());
    model->setSingle(3, single.get());

    model->setLevel(0, 0, -20.0);
    model->update();  // no listener: nothing read
    // The parameter already holds -20, but the model's own copy is filled only by an `update` that
    // has someone to tell.
    EXPECT_TRUE(model->getValue(0, 0).isEmpty());

    RecordingListener first, second;
    model->addListener(&first);
    model->addListener(&second);
    model->update();
    // Both the level and the single value are new to the model in this first update, yet each
    // listener gets one notice, not one per value. Adding a listener sends none by itself.
    EXPECT_EQ(first.reasons, std::vector<int32>{0});
    EXPECT_EQ(second.reasons, std::vector<int32>{0});
    EXPECT_DOUBLE_EQ(model->getValue(0, 0).asDouble(), -20.0);
    model->update();  // nothing new
    EXPECT_EQ(first.reasons.size(), 1u);

    // Written straight to the parameter, past `setLevel`, so `update` has to find the change by
    // comparing values and cannot rely on the model having been told.
    single->setValue(Variant(0.5), false);
    model->removeListener(&first);
    model->removeListener(&first);  // absent: nothing happens
    model->update();
    EXPECT_EQ(first.reasons.size(), 1u);
    EXPECT_EQ(second.reasons, (std::vector<int32>{0, 0}));
    EXPECT_DOUBLE_EQ(model->getSingleValue(3).asDouble(), 0.5);
}

// update reads what is bound at the time: parameters bound, replaced or unbound after earlier
// updates, and parameters of any type.
TEST(MeterDisplayModel, UpdateReadsTheParametersBoundNow) {
    auto model = adopt(new MeterDisplayModel);
    model->setChannelCount(2);
    auto left = newLevel();
    auto other = newLevel();
    model->setParameter(0, 0, left.get());
    RecordingListener view;
    model->addListener(&view);
    model->setLevel(0, 0, -20.0);
    model->update();
    ASSERT_EQ(view.reasons.size(), 1u);

    // Replaced by a parameter at the same value: nothing to tell; then its own changes count.
    model->setParameter(0, 0, other.get());
    model->setLevel(0, 0, -20.0);
    model->update();
    // The comparison is with the last value read, -20, not with the parameter it came from, so a
    // swap at equal value stays silent.
    EXPECT_EQ(view.reasons.size(), 1u);
    // A change here would raise the count if `update` still held on to the parameter bound
    // earlier.
    left->setValue(Variant(-10.0), false);  // no longer bound
    model->update();
    EXPECT_EQ(view.reasons.size(), 1u);
    other->setValue(Variant(-10.0), false);
    model->update();
    EXPECT_EQ(view.reasons.size(), 2u);
    EXPECT_DOUBLE_EQ(model->getValue(0, 0).asDouble(), -10.0);

    // An integer peak on the second channel, then the channel count shrinks and grows again.
    auto peak = adopt<IParameter>(new IntParam(0, 10));
    model->setParameter(1, 1, peak.get());
    model->update();  // bound at its lowest value: new to the model
    EXPECT_EQ(view.reasons.size(), 3u);
    peak->setValue(Variant(int64(-3)), false);
    model->update();
    EXPECT_EQ(view.reasons.size(), 4u);
    EXPECT_EQ(model->getValue(1, 1).asInt(), -3);
    // Shrinking drops the bindings of the second channel and growing again adds an empty one. The
    // peak parameter itself lives on in this test, so its change to -2 must go unnoticed.
    model->setChannelCount(1);
    model->setChannelCount(2);
    peak->setValue(Variant(int64(-2)), false);
    model->update();  // the peak is no longer bound; the level did not change
    EXPECT_EQ(view.reasons.size(), 4u);

    // Singles bound after updates are read too.
    auto single = newLevel();
    // One notice for the newly bound single value, then silence as long as it stays the same.
    model->setSingle(0, single.get());
    model->update();
    EXPECT_EQ(view.reasons.size(), 5u);
    model->update();
    EXPECT_EQ(view.reasons.size(), 5u);
}

// A listener that removes others while it is told: those removed are not told, with few and
// with many listeners.
TEST(MeterDisplayModel, ListenersRemovedWhileToldAreNotTold) {
    struct Remover final : IMeterModelListener {
        MeterDisplayModel* model = nullptr;
        std::vector<IMeterModelListener*> removes;
        int32 told = 0;
        // Counts before it removes, so a listener that removes itself still records the notice it
        // is handling.
        void meterModelChanged(int32) override {
            told++;
            for (IMeterModelListener* listener : removes)
                model->removeListener(listener);
        }
    };
    for (std::size_t count : {4u, 12u}) {
        SCOPED_TRACE(count);
        auto model = adopt(new MeterDisplayModel);
        // Sized once and never grown, because the model and the `removes` lists hold the addresses
        // of the elements.
        std::vector<Remover> views(count);
        for (Remover& view : views) {
            view.model = model.get();
            model->addListener(&view);
        }
        // The first one told removes its direct neighbour, the last in the list and itself. This
        // covers a list that shifts under the loop, a shorter end, and the loss of the current
        // entry.
        views[0].removes = {&views[1], &views[count - 1], &views[0]};
        model->notifyViews(IMeterModelListener::kConfigurationChanged);
        // The condition reads as (i == 1 or i == count - 1) ? 0 : 1. View 2 must still be told
        // once, so it may not be skipped when its neighbour ahead of it goes.
        for (std::size_t i = 0; i < count; i++)
            EXPECT_EQ(views[i].told, i == 1 || i == count - 1 ? 0 : 1) << i;
        model->notifyViews(IMeterModelListener::kConfigurationChanged);
        EXPECT_EQ(views[0].told, 1);  // removed itself
        EXPECT_EQ(views[2].told, 2);
    }
}

TEST(MeterDisplayModel, ChannelCountResizesEveryKind) {
    auto model = adopt(new MeterDisplayModel);
    // A negative count is taken as zero.
    model->setChannelCount(-4);
    EXPECT_EQ(model->getChannelCount(), 0);
    model->setChannelCount(3);
    auto level = newLevel();
    // Kind 3 on channel 2 is the last slot of three channels, so the check covers the highest kind
    // and not just the levels. After shrinking to one channel the slot is gone, for reading and
    // for binding.
    EXPECT_TRUE(model->setParameter(3, 2, level.get()));
    model->setChannelCount(1);
    EXPECT_EQ(model->getParameter(3, 2), nullptr);
    EXPECT_FALSE(model->setParameter(3, 2, level.get()));
}

TEST(MeterDisplayModel, ACopySharesCurveAndFormatterAndOutlivesTheOriginal) {
    auto level = newLevel();
    AutoPtr<MeterDisplayModel> copy;
    AutoPtr<IParamCurve> curve;
    {
        // The inner scope ends the original model's life while the copy, the shared curve and the
        // bound parameter go on.
        auto model = adopt(new MeterDisplayModel);
        model->setChannelCount(1);
        model->setParameter(0, 0, level.get());
        copy = adopt(static_cast<MeterDisplayModel*>(model->clone()));
        curve = share(model->getCurve().asCurve());
        EXPECT_EQ(&copy->getCurve(), &model->getCurve());
        EXPECT_EQ(&copy->getFormatter(), &model->getFormatter());
        EXPECT_EQ(copy->getParameter(0, 0), level.get());
    }
    // The model that the curve pointed to is gone: the curve maps positions unchanged and the
    // parameter that holds it reads no freed model.
    EXPECT_EQ(copy->getCurve().getModel(), nullptr);
    EXPECT_DOUBLE_EQ(curve->linearToCurve(0.3), 0.3);
    EXPECT_DOUBLE_EQ(level->getCurve()->curveToLinear(0.7), 0.7);
    EXPECT_EQ(copy->getCurve().getTickCount(2), 0);
    // Writing a level needs only the bound parameter, which keeps its limits of -60 to 6, so the
    // copy still works.
    EXPECT_TRUE(copy->setLevel(0, 0, -3.0));
}

TEST(MeterScaleCurve, MapsLinearlyWithoutTheMeterCurveAndThroughItWithIt) {
    auto model = adopt(new MeterDisplayModel);
    MeterScaleCurve& curve = model->getCurve();
    EXPECT_DOUBLE_EQ(curve.linearToCurve(0.25), 0.25);
    EXPECT_DOUBLE_EQ(curve.curveToLinear(0.25), 0.25);

    model->setFlags(model->getFlags() | MeterDisplayModel::kMeterCurveScale);
    // -60 dB lies at 0.04 of the meter curve, -10 dB at 0.52, +10 dB at 1.
    EXPECT_NEAR(curve.linearToCurve(0.0), 0.04, 1e-6);
    EXPECT_NEAR(curve.linearToCurve(50.0 / 66.0), 0.52, 1e-6);
    // 2.0 is bounded to 1, the upper end of the range, so the result is the position of +6 dB.
    EXPECT_NEAR(curve.linearToCurve(2.0), FaderCurve::toNormalized(6.0, true), 1e-6);
    EXPECT_NEAR(curve.curveToLinear(0.52), 50.0 / 66.0, 1e-6);
    EXPECT_DOUBLE_EQ(curve.curveToLinear(0.0), 0.0);  // -144 dB: below the range
    EXPECT_DOUBLE_EQ(curve.curveToLinear(1.0), 1.0);  // +10 dB: above it
    // These positions lie between 0.04 and the position of +6 dB, where the two mappings undo each
    // other. Outside that stretch `curveToLinear` bounds its result and the round trip would not
    // return p.
    for (double p : {0.1, 0.3, 0.6, 0.9})
        EXPECT_NEAR(curve.linearToCurve(curve.curveToLinear(p)), p, 1e-5) << p;
}

// Ticks of kinds 2 and 3 as the flags and the range choose them.
TEST(MeterScaleCurve, TicksFollowTheTableAndTheRange) {
    struct Case {
        uint32 flags;
        float min, max;
        int32 kind;
        std::vector<int32> labels;
    };
    // Table values outside the range are left out, and kRangeMaxTick adds the upper end unless the
    // table already has it. With the meter curve kinds 2 and 3 use a table of their own, so a
    // range up to 8 gives its seven values plus 8. For -100 to -70 no table value fits, and the
    // upper end stands alone or the list is empty.
    const Case cases[] = {
        {0, -60, 6, 2, {-60, -48, -36, -24, -12, -9, -6, -3, 0, 3, 6}},
        {0, -60, 6, 3, {-60, -48, -36, -24, -12, 0}},
        {MeterDisplayModel::kRangeMaxTick, -60, 6, 3, {-60, -48, -36, -24, -12, 0, 6}},
        {MeterDisplayModel::kRangeMaxTick, -60, 6, 2, {-60, -48, -36, -24, -12, -9, -6, -3, 0, 3, 6}},  // 6 is in the table
        {MeterDisplayModel::kMeterCurveScale, -60, 6, 2, {-48, -36, -24, -12, -6, 0, 6}},
        {MeterDisplayModel::kMeterCurveScale | MeterDisplayModel::kRangeMaxTick, -60, 8, 3, {-48, -36, -24, -12, -6, 0, 6, 8}},
        {MeterDisplayModel::kRangeMaxTick, -100, -70, 3, {-70}},  // the table's first value is above
        {0, -100, -70, 3, {}},
        {0, 30, 40, 2, {}},
    };
    for (const Case& c : cases) {
        auto model = adopt(new MeterDisplayModel);
        model->setFlags(c.flags);
        model->setRange(c.min, c.max);
        MeterScaleCurve& curve = model->getCurve();
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " range " << c.min << ".." << c.max << " kind " << c.kind);
        // Must stop the test on a mismatch, since the loop below uses the expected count as the
        // index limit.
        ASSERT_EQ(curve.getTickCount(c.kind), int32(c.labels.size()));
        for (int32 i = 0; i < int32(c.labels.size()); i++) {
            String label;
            double position = -1;
            ASSERT_TRUE(curve.getTick(&position, &label, c.kind, i));
            EXPECT_EQ(label, String().appendIntValue(c.labels[std::size_t(i)]));
            EXPECT_GE(position, 0.0);
            EXPECT_LE(position, 1.0);
            EXPECT_EQ(curve.isZeroTick(c.kind, i), c.labels[std::size_t(i)] == 0);
        }
        // The first index past the end is refused by both calls.
        EXPECT_FALSE(curve.getTick(nullptr, nullptr, c.kind, int32(c.labels.size())));
        EXPECT_FALSE(curve.isZeroTick(c.kind, int32(c.labels.size())));
    }
}

TEST(MeterScaleCurve, DecibelTicksAndTheirPositions) {
    auto model = adopt(new MeterDisplayModel);
    MeterScaleCurve& curve = model->getCurve();
    model->setRange(-60.4f, 6.5f);  // rounds to -60 and 7 (halves away from zero)
    // The ticks go in steps of 1 dB from -60, so index 60 is 0 dB and the last index, 66, is +6,
    // which still lies below 6.5.
    EXPECT_EQ(curve.getTickCount(1), 67);
    String label;
    double position = 0;
    ASSERT_TRUE(curve.getTick(&position, &label, 1, 60));
    EXPECT_EQ(label, String::fromASCII("0"));
    EXPECT_TRUE(curve.isZeroTick(1, 60));
    EXPECT_FALSE(curve.isZeroTick(1, 59));
    // Only the tick values are rounded. The position uses the exact range: (0 + 60.4) / (6.5 +
    // 60.4).
    EXPECT_NEAR(position, 60.4 / 66.9, 1e-6);
    EXPECT_EQ(curve.getTickCount(0), 0);
    EXPECT_FALSE(curve.getTick(&position, nullptr, 0, 0));
    EXPECT_FALSE(curve.getTick(&position, nullptr, 4, 0));

    model->setRange(-60, 6);
    model->setFlags(model->getFlags() | MeterDisplayModel::kMeterCurveScale);
    // The meter curve's table begins -48, -36, -24, -12, so index 3 is -12 dB.
    ASSERT_TRUE(curve.getTick(&position, nullptr, 2, 3));  // -12 dB
    EXPECT_NEAR(position, FaderCurve::toNormalized(-12.0, true), 1e-9);

    // 20 lies above the range and is dropped, which leaves three. The custom list replaces the
    // tables of both kinds, so 0 dB is index 2 in each.
    curve.setCustomTicks({-30, -10, 0, 20});
    EXPECT_EQ(curve.getTickCount(2), 3);
    EXPECT_EQ(curve.getTickCount(3), 3);
    EXPECT_TRUE(curve.isZeroTick(3, 2));
}

TEST(MeterLevelFormatter, PrintsLevelsWithPlacesByMagnitude) {
    struct Case {
        Variant value;
        float floor;
        // -1 chooses the places by magnitude; 0 or more fixes their number.
        int32 decimals;
        const char* text;
    };
    // Below 10 there are two places, from 10 one, from 100 none: -3.256 gives -3.26, -45.66 gives
    // -45.7 and -120.4 gives -120. A level at the floor and NaN both print as minus infinity.
    // Integers follow the same rule, so -7 becomes -7.00.
    const Case cases[] = {
        {Variant(-3.256), -60.f, -1, "-3.26"},
        {Variant(5.0), -60.f, -1, "5.00"},
        {Variant(-10.0), -60.f, -1, "-10.0"},
        {Variant(-45.66), -60.f, -1, "-45.7"},
        {Variant(-60.0), -60.f, -1, "-\u221E"},
        {Variant(-99.5), -144.f, -1, "-99.5"},
        {Variant(-120.4), -144.f, -1, "-120"},
        {Variant(int32(-144)), -144.f, -1, "-\u221E"},
        {Variant(int32(-7)), -60.f, -1, "-7.00"},
        {Variant(-3.256), -60.f, 0, "-3"},
        {Variant(std::nan("")), -60.f, -1, "-\u221E"},
    };
    MeterLevelFormatter formatter;
    formatter.retain();  // on the stack: never freed by a release
    for (const Case& c : cases) {
        formatter.floor = c.floor;
        formatter.decimals = c.decimals;
        // The old content shows that `printString` replaces the string and does not append to it.
        String text = String::fromASCII("old");
        EXPECT_TRUE(formatter.printString(text, c.value));
        EXPECT_EQ(text, String::fromUTF8(c.text)) << c.text;
    }
    Variant value(1.0);
    // The formatter works one way only: text is not read back into a level.
    EXPECT_FALSE(formatter.scanString(value, String::fromASCII("-3")));
}
