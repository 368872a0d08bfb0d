// IntParam, FloatParam and ScrollParam: bounding, range changes, normalised values, stepping,
// texts, and the refusal of numbers that cannot become integers.
#include "quorix/params/curvedvalue.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parameters.h"

#include "params_test_support.h"
#include "quorix/autoptr.h"

#include <functional>
#include <limits>
#include <memory>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace numeric_params_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Normalised values and page sizes are passed as float, hence the second pair of constants.
constexpr float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFloatInfinity = std::numeric_limits<float>::infinity();

// Reads through the interface and checks the variant's type as well, so a parameter that hands out
// its number as a float fails even if the number is right.
int64 intValue(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    EXPECT_TRUE(value.isInt());
    return value.intValue();
}

// The counterpart for float parameters: an integer variant fails here, whatever its number.
double floatValue(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    EXPECT_TRUE(value.isFloat());
    return value.floatValue();
}

//------------------------------------------------------------------------------------------
// IntParam
//------------------------------------------------------------------------------------------

TEST(IntParam, SetValueBoundsAndConvertsToInteger) {
    // Fractions are cut towards zero, not rounded down: 42.9 becomes 42 and -3.7 becomes -3.
    // Numbers too large for 32 bits stop at the nearest end, so 1 << 40 becomes INT32_MAX instead
    // of wrapping to 0.
    struct Case {
        int32 min;
        int32 max;
        Variant input;
        int64 expected;
    } cases[] = {
        {0, 100, Variant(int32(150)), 100},
        {0, 100, Variant(int32(-5)), 0},
        {0, 100, Variant(42.9), 42},
        {0, 100, Variant(-0.9), 0},
        {-10, 10, Variant(-3.7), -3},
        {0, 100, Variant("77"), 0},      // other types read as 0
        {10, 5, Variant(int32(7)), 10},  // inverted range: always min
        {10, 5, Variant(int32(100)), 10},
        {INT32_MIN, INT32_MAX, Variant(int64(1) << 40), INT32_MAX},  // saturated
        {INT32_MIN, INT32_MAX, Variant(-1e300), INT32_MIN},
        {0, 100, Variant(1e300), 100},
    };
    for (const Case& c : cases) {
        IntParam parameter(c.min, c.max, "i");
        // A start value unlike the expected results of the 0..100 rows, so an input that was
        // ignored there would show as 50.
        parameter.setValue(Variant(int32(50)), false);
        parameter.setValue(c.input, false);
        EXPECT_EQ(intValue(parameter.asParameter()), c.expected) << c.min << ".." << c.max;
        Variant bounded;
        // boundValue answers what setValue would store, without storing it; the two must agree for
        // every row.
        parameter.boundValue(bounded, c.input);
        EXPECT_EQ(bounded.intValue(), c.expected);
    }
}

TEST(IntParam, NonFiniteNumbersLeaveTheValue) {
    for (double input : {kNaN, kInfinity, -kInfinity}) {
        RecordingController controller;
        IntParam parameter(0, 100, "i");
        parameter.connect(controller.asController(), 1);
        // With this flag even an equal value is announced, so the empty logs below prove that the
        // input is refused before any notice is sent and not merely found equal.
        parameter.setFlag(ParamFlags::kSignalAlways, true);
        parameter.setValue(Variant(int32(42)), false);
        // Delivers the notice of the 42 before the watch starts to listen; otherwise it would
        // count as one of the refused calls.
        flushSignals();
        Watch watch(parameter.asParameter());
        parameter.setValue(Variant(input), true);
        parameter.setDefault(Variant(input));
        parameter.setMin(Variant(input));
        parameter.setMax(Variant(input));
        Variant out;
        parameter.getDefault(out);
        // The default was never set to anything but a refused number, so it is still 0.
        EXPECT_EQ(out.intValue(), 0);
        parameter.boundValue(out, Variant(input));
        EXPECT_EQ(out.intValue(), 42);  // what setValue would keep
        EXPECT_EQ(intValue(parameter.asParameter()), 42);
        EXPECT_EQ(parameter.getIntMin(), 0);
        EXPECT_EQ(parameter.getIntMax(), 100);
        // A number that cannot be placed in the range reads as position 0, although the value
        // itself stays at 42.
        EXPECT_EQ(parameter.valueToNormalized(Variant(input)), 0.f);
        EXPECT_TRUE(controller.log.empty());
        EXPECT_TRUE(watch.flushed().empty());
    }
    // The same refusal on the normalised side: the conversion gives back the current value, 3, so
    // setting it changes nothing.
    for (float normalized : {kFloatNaN, kFloatInfinity, -kFloatInfinity}) {
        IntParam parameter(0, 10, "i");
        parameter.setValue(Variant(int32(3)), false);
        Variant out;
        parameter.normalizedToValue(out, normalized);
        EXPECT_EQ(out, Variant(int32(3)));
        parameter.setNormalized(normalized, false);
        EXPECT_EQ(intValue(parameter.asParameter()), 3);
    }
}

TEST(IntParam, NormalizedValues) {
    // The position is scaled to the range and rounded to the nearest integer: 0.44 * 10 = 4.4
    // gives 4, 0.45 * 10 = 4.5 gives 5, and -10 + 0.5 * 20 gives 0. Positions outside 0..1 end at
    // the nearer limit. The full 32-bit range is in the table because its width, 4294967295, does
    // not fit an int32.
    struct Case {
        int32 min;
        int32 max;
        float normalized;
        int64 expected;
    } cases[] = {
        {0, 10, 0.44f, 4},
        {0, 10, 0.45f, 5},
        {0, 10, 0.f, 0},
        {0, 10, 1.f, 10},
        {-10, 10, 0.5f, 0},
        {0, 10, 1.5f, 10},
        {0, 10, -0.5f, 0},
        {5, 5, 0.7f, 5},
        {INT32_MIN, INT32_MAX, 1.f, INT32_MAX},
        {INT32_MIN, INT32_MAX, 0.f, INT32_MIN},
        {0, 100, 1e30f, 100},
    };
    for (const Case& c : cases) {
        IntParam parameter(c.min, c.max, "i");
        parameter.setNormalized(c.normalized, false);
        EXPECT_EQ(intValue(parameter.asParameter()), c.expected)
            << c.min << ".." << c.max << " " << c.normalized;
    }

    IntParam parameter(0, 10, "i");
    EXPECT_EQ(parameter.valueToNormalized(Variant(int32(5))), 0.5f);
    EXPECT_EQ(parameter.valueToNormalized(Variant(int32(15))), 1.5f);  // no upper limit
    // The value is cut to an integer before it is scaled: 7.9 counts as 7 and gives 0.7.
    EXPECT_EQ(parameter.valueToNormalized(Variant(7.9)), 0.7f);
    IntParam flat(4, 4, "flat");
    // A range of width 0 offers nothing to divide by; the position is 0 and the precision is kept
    // at 1.
    EXPECT_EQ(flat.getNormalized(), 0.f);
    EXPECT_EQ(flat.getPrecision(), 1);
    IntParam inverted(10, 5, "inverted");
    // The width would be 5 - 10 = -5; the precision does not fall below 1.
    EXPECT_EQ(inverted.getPrecision(), 1);
    IntParam wide(INT32_MIN, INT32_MAX, "wide");
    // The width of the full range exceeds an int32, so the precision stops at INT32_MAX.
    EXPECT_EQ(wide.getPrecision(), INT32_MAX);
    EXPECT_EQ(wide.valueToNormalized(Variant(INT32_MAX)), 1.f);
    EXPECT_EQ(parameter.getPrecision(), 10);
    // An integer parameter takes its precision from the range, 10 steps for 0..10, and refuses
    // another one.
    EXPECT_FALSE(parameter.setPrecision(5));
}

// A new limit can push the value, as from 8 to 5, but that is not a user's change: observers are
// told and the controller is not. The watch's log grows over the whole test, so each expectation
// holds the sum of all notices so far.
TEST(IntParam, RangeChangesMoveTheValueWithoutTheController) {
    RecordingController controller;
    IntParam parameter(0, 10, "i");
    parameter.connect(controller.asController(), 1);
    parameter.setValue(Variant(int32(8)), false);
    flushSignals();
    Watch watch(parameter.asParameter());

    parameter.setMax(Variant(int32(5)));
    EXPECT_EQ(intValue(parameter.asParameter()), 5);
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    parameter.setMax(Variant(5.0));  // the same: nothing
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    parameter.setMax(Variant(int32(20)));  // the value stays inside: a change is announced
    EXPECT_EQ(watch.flushed(), (Log{"changed", "changed"}));
    parameter.setMin(Variant(int32(7)));
    EXPECT_EQ(intValue(parameter.asParameter()), 7);
    EXPECT_EQ(watch.flushed().size(), 3u);
    // Widening the range does not bring an earlier value back: the 7 forced by the old minimum
    // stays.
    parameter.setMin(Variant(int32(-3)));
    EXPECT_EQ(intValue(parameter.asParameter()), 7);
    EXPECT_EQ(watch.flushed().size(), 4u);
    EXPECT_TRUE(controller.log.empty());

    Variant out;
    // The range is now -3..20, and 99 is kept as the default all the same.
    parameter.setDefault(Variant(int32(99)));  // not bounded, not announced
    parameter.getDefault(out);
    EXPECT_EQ(out, Variant(int32(99)));
    EXPECT_EQ(watch.flushed().size(), 4u);
}

TEST(IntParam, SteppingTextsAndTakingValues) {
    RecordingController controller;
    IntParam parameter(0, 2, "i");
    parameter.connect(controller.asController(), 1);
    parameter.increment();
    parameter.increment();
    // Already at the maximum: this step changes nothing, so the controller hears three notices for
    // the four steps.
    parameter.increment();
    EXPECT_EQ(intValue(parameter.asParameter()), 2);
    parameter.decrement();
    EXPECT_EQ(intValue(parameter.asParameter()), 1);
    EXPECT_EQ(controller.log.size(), 3u);

    // The rows run in order on one parameter, and a text that is no number keeps what the row
    // before left: "x" and the empty text both find 2. Readable numbers are bounded like any other
    // input, so "-7" gives 0.
    struct Text {
        const char* text;
        int64 expected;
    } texts[] = {{"2", 2}, {"x", 2}, {"-7", 0}, {"1", 1}, {"99", 2}, {"", 2}};
    for (const Text& t : texts) {
        parameter.fromString(String::fromASCII(t.text), false);
        EXPECT_EQ(intValue(parameter.asParameter()), t.expected) << t.text;
    }
    String out;
    // Prints the number it is given, even one outside the range, and leaves the parameter alone;
    // toString below prints the current value.
    parameter.printValue(out, Variant(int32(-12)));
    EXPECT_EQ(text(out), "-12");
    parameter.asParameter()->toString(out);
    EXPECT_EQ(text(out), "2");

    // Equal ranges copy the value, other ranges the normalised value.
    IntParam small(0, 10, "small"), large(0, 100, "large"), same(0, 10, "same");
    small.setValue(Variant(int32(5)), false);
    // 5 of 0..10 is position 0.5, which is 50 in 0..100.
    large.takeValue(small.asParameter(), false);
    EXPECT_EQ(intValue(large.asParameter()), 50);
    same.takeValue(small.asParameter(), false);
    EXPECT_EQ(intValue(same.asParameter()), 5);
    FloatParam number(0.0, 10.0, "number");
    number.setValue(Variant(7.5), false);
    // Copying 7.5 cuts it to 7, whereas the way over the normalised value, 0.75 * 10 = 7.5, would
    // round to 8. The result therefore tells which of the two ways was taken.
    same.takeValue(number.asParameter(), false);  // 0.0 and 10.0 equal 0 and 10
    EXPECT_EQ(intValue(same.asParameter()), 7);
    // No source, nothing to take: the call has to return without reading through the pointer.
    same.takeValue(nullptr, false);
}

// An object made from the class record starts with the range 0..100, and a clone takes over both
// value and default. Each of the two is a reference of its own, which the test releases by hand.
TEST(IntParam, CreatedAndCopied) {
    auto* made = static_cast<IntParam*>(IntParam::metaClass.createObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getIntMin(), 0);
    EXPECT_EQ(made->getIntMax(), 100);
    EXPECT_EQ(made->getType(), ParamType::kInteger);
    made->setValue(Variant(int32(30)), false);
    made->setDefault(Variant(int32(20)));
    auto* copy = static_cast<IntParam*>(made->clone());
    EXPECT_EQ(copy->getIntValue(), 30);
    Variant out;
    copy->getDefault(out);
    EXPECT_EQ(out, Variant(int32(20)));
    copy->release();
    made->release();
}

//------------------------------------------------------------------------------------------
// FloatParam
//------------------------------------------------------------------------------------------

TEST(FloatParam, ValuesBoundsAndNormalisedValues) {
    auto* made = static_cast<FloatParam*>(FloatParam::metaClass.createObject());
    ASSERT_NE(made, nullptr);
    Variant min, max;
    made->getMin(min);
    made->getMax(max);
    EXPECT_EQ(min, Variant(0.0));
    EXPECT_EQ(max, Variant(100.0));
    EXPECT_EQ(made->getPrecision(), 100);
    made->setValue(Variant(25.0), false);
    EXPECT_EQ(made->getNormalized(), 0.25f);
    String out;
    made->asParameter()->toString(out);
    // Float values print with two decimals even when they are whole.
    EXPECT_EQ(text(out), "25.00");
    made->release();

    FloatParam parameter(0.0, 100.0, "f");
    // One parameter goes through all rows, so the order matters: the NaN row expects 12.5 because
    // the row before stored it. Infinity is bounded to an end of the range here, where an integer
    // parameter refuses it.
    struct Case {
        Variant input;
        double expected;
    } cases[] = {
        {Variant(150.0), 100.0}, {Variant(-1.0), 0.0},        {Variant(int32(7)), 7.0},
        {Variant("9"), 0.0},     {Variant(kInfinity), 100.0}, {Variant(-kInfinity), 0.0},
        {Variant(12.5), 12.5},   {Variant(kNaN), 12.5},  // NaN is refused
    };
    for (const Case& c : cases) {
        parameter.setValue(c.input, false);
        EXPECT_EQ(floatValue(parameter.asParameter()), c.expected);
    }
    // Below the minimum the position stops at 0, above the maximum it runs on: 150 of 0..100 gives
    // 1.5.
    EXPECT_EQ(parameter.valueToNormalized(Variant(0.0)), 0.f);
    EXPECT_EQ(parameter.valueToNormalized(Variant(150.0)), 1.5f);
    EXPECT_EQ(parameter.valueToNormalized(Variant(-10.0)), 0.f);
    EXPECT_EQ(parameter.valueToNormalized(Variant(kNaN)), 0.f);
    Variant value;
    parameter.normalizedToValue(value, 0.5f);
    EXPECT_EQ(value, Variant(50.0));
    FloatParam flat(3.0, 3.0, "flat");
    EXPECT_EQ(flat.valueToNormalized(Variant(3.0)), 0.f);

    // Zero is refused and leaves the old precision in place, while a negative number is accepted
    // and stored as it is.
    EXPECT_FALSE(parameter.setPrecision(0));
    EXPECT_EQ(parameter.getPrecision(), 100);
    EXPECT_TRUE(parameter.setPrecision(-4));
    EXPECT_EQ(parameter.getPrecision(), -4);

    // 1.125 is exact in binary, so this is a true half and shows the rounding rule rather than a
    // representation error.
    parameter.printValue(out, Variant(1.125));
    EXPECT_EQ(text(out), "1.13");  // two decimals, halves away from zero
    // The variant's type decides the format: an integer prints without decimals.
    parameter.printValue(out, Variant(int32(3)));
    EXPECT_EQ(text(out), "3");
    // A comma is accepted as the decimal separator. Text that is no number leaves the value, as
    // the next call shows.
    parameter.fromString(String::fromASCII("33,5"), false);
    EXPECT_EQ(floatValue(parameter.asParameter()), 33.5);
    parameter.fromString(String::fromASCII("abc"), false);
    EXPECT_EQ(floatValue(parameter.asParameter()), 33.5);
}

TEST(FloatParam, EqualValuesAreAnnouncedOnlyWithSignalAlways) {
    RecordingController controller;
    FloatParam parameter(0.0, 1.0, "f");
    parameter.connect(controller.asController(), 1);
    parameter.setValue(Variant(0.5), true);
    // The first 0.5 is delivered before the watch begins, so the watch counts from the repeated
    // value on. The controller has already heard it, which is why its log ends at three entries
    // and the watch's at two.
    flushSignals();
    Watch watch(parameter.asParameter());
    parameter.setValue(Variant(0.5), true);
    EXPECT_TRUE(watch.flushed().empty());
    parameter.setValue(Variant(0.5 + 1e-12), true);  // exact comparison: a change
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    parameter.setFlag(ParamFlags::kSignalAlways, true);
    parameter.setValue(Variant(0.5 + 1e-12), true);
    EXPECT_EQ(watch.flushed().size(), 2u);
    EXPECT_EQ(controller.log.size(), 3u);
}

// The typed setter: what setValue stores, and true only when the value changed.
TEST(FloatParam, TheTypedSetterStoresWhatSetValueStores) {
    struct Case {
        double value;
        bool changed;
        double stored;
    };
    // The rows build on each other. 7.0 is stored as 1.0, so 2.0, bounded to the same 1.0, is no
    // change; NaN leaves the 0.0 that -INFINITY put there.
    const Case cases[] = {{0.25, true, 0.25}, {0.25, false, 0.25}, {7.0, true, 1.0}, {2.0, false, 1.0},
                          {-INFINITY, true, 0.0}, {kNaN, false, 0.0}};
    RecordingController controller;
    FloatParam parameter(0.0, 1.0, "f");
    parameter.connect(controller.asController(), 1);
    // Set to show that this setter does not heed it: the repeated 0.25 returns false and posts no
    // notice, flag or not.
    parameter.setFlag(ParamFlags::kSignalAlways, true);
    flushSignals();
    Watch watch(parameter.asParameter());
    size_t heard = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parameter.setFloat(c.value, false), c.changed);
        EXPECT_EQ(parameter.getFloatValue(), c.stored);
        // The watch's log is cumulative, so a step's own notices are the difference from the count
        // before it.
        const size_t now = watch.flushed().size();
        EXPECT_EQ(now - heard, c.changed ? 1u : 0u);
        heard = now;
    }
    // Several steps changed the value, but with update false the controller hears none of them.
    // The same setter with true tells it once.
    EXPECT_TRUE(controller.log.empty());
    EXPECT_TRUE(parameter.setFloat(0.5, true));
    EXPECT_EQ(controller.log.size(), 1u);
}

// The number form of setValue against the Variant form, step by step on two parameters: the
// same value, the same notices to observers and controller, the same transmit mark.
TEST(FloatParam, TheNumberFormOfSetValueDoesWhatTheVariantFormDoes) {
    struct Case {
        double value;
        bool update;
        bool signalAlways;
    };
    // Both sides run the same sequence, and each row depends on the value left before it. Four
    // rows reach the controller: the third, equal but with signalAlways, then 7.0, 1e-12 and
    // infinity, which change the value. NaN stays silent despite its flag, and 0.0 equals what
    // -infinity left.
    const Case cases[] = {{0.25, false, false}, {0.25, false, false}, {0.25, true, true},  {7.0, true, false},
                          {2.0, false, true},   {kNaN, true, true},   {-kInfinity, false, false},
                          {0.0, true, false},   {1e-12, true, false}, {kInfinity, true, true}};
    struct Side {
        RecordingController controller;
        FloatParam parameter{0.0, 1.0, "f"};
        // Created later, because it needs the finished parameter. As the last member it is
        // destroyed first, before the parameter it watches.
        std::unique_ptr<Watch> watch;
    } byNumber, byVariant;
    for (Side* side : {&byNumber, &byVariant}) {
        side->parameter.connect(side->controller.asController(), 1);
        side->watch = std::make_unique<Watch>(side->parameter.asParameter());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " update " << c.update << " always " << c.signalAlways);
        for (Side* side : {&byNumber, &byVariant}) {
            side->parameter.setFlag(ParamFlags::kSignalAlways, c.signalAlways);
            // Set again before each row, so that a form which clears the mark differs visibly from
            // one which leaves it.
            side->parameter.setFlag(ParamFlags::kTransmitMark, true);
        }
        byNumber.parameter.setValue(c.value, c.update);
        byVariant.parameter.setValue(Variant(c.value), c.update);
        EXPECT_EQ(byNumber.parameter.getFloatValue(), byVariant.parameter.getFloatValue());
        EXPECT_EQ(byNumber.parameter.isFlag(ParamFlags::kTransmitMark),
                  byVariant.parameter.isFlag(ParamFlags::kTransmitMark));
        EXPECT_EQ(byNumber.watch->flushed(), byVariant.watch->flushed());
        EXPECT_EQ(byNumber.controller.log, byVariant.controller.log);
    }
    // Two empty logs would also compare equal; the count proves that the rows really exercised the
    // controller.
    EXPECT_EQ(byNumber.controller.log.size(), 4u) << "the cases reach the controller";
    EXPECT_EQ(byNumber.parameter.getFloatValue(), 1.0);
}

// A parameter whose state lives in a slot of its owner's array reads and writes the slot:
// what the owner writes there is the parameter's value, what the parameter is given lands
// there. Leaving the slot takes its state along; a copy has a state of its own.
TEST(FloatParam, AStateInASlotIsReadAndWrittenThere) {
    // Created at its full size: growing the vector later could move its elements and leave the
    // parameter's pointer and the reference below dangling.
    auto slots = std::make_shared<std::vector<FloatSlot>>(2);
    FloatParam parameter(-10.0, 10.0, "f");
    parameter.setValue(Variant(4.0), false);
    // The pointer names the second element but shares ownership of the whole vector, so the array
    // lives at least as long as a parameter that holds this pointer. Moving in writes the present
    // value and range to the slot, as the three checks below show.
    parameter.useSlot(std::shared_ptr<FloatSlot>(slots, &(*slots)[1]));
    FloatSlot& slot = (*slots)[1];
    EXPECT_EQ(slot.value, 4.0);
    EXPECT_EQ(slot.min, -10.0);
    EXPECT_EQ(slot.max, 10.0);

    struct Case {
        const char* name;
        std::function<void()> act;
        double value, min, max;  // of the parameter and the slot alike
    };
    // Each row starts from the state the row before left: after 20.0 is bounded to 10, the maximum
    // of 5 pulls the value down to 5, and the new minimum of -2 does not touch it.
    const Case cases[] = {
        {"the owner writes", [&] { slot.value = -3.0; }, -3.0, -10.0, 10.0},
        {"the parameter is set", [&] { parameter.setValue(Variant(7.0), false); }, 7.0, -10.0, 10.0},
        {"bounded on the way in", [&] { parameter.setFloat(20.0, false); }, 10.0, -10.0, 10.0},
        {"a lower maximum moves the value", [&] { parameter.setMax(Variant(5.0)); }, 5.0, -10.0, 5.0},
        {"a new minimum", [&] { parameter.setMin(Variant(-2.0)); }, 5.0, -2.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        Variant value, min, max;
        parameter.getValue(value);
        parameter.getMin(min);
        parameter.getMax(max);
        EXPECT_EQ(parameter.getFloatValue(), c.value);
        EXPECT_EQ(value.asDouble(), c.value);
        EXPECT_EQ(min.asDouble(), c.min);
        EXPECT_EQ(max.asDouble(), c.max);
        // Looks at the slot directly as well, so a parameter that kept a second copy of its state
        // beside the slot would fail.
        EXPECT_EQ(slot.value, c.value);
        EXPECT_EQ(slot.min, c.min);
        EXPECT_EQ(slot.max, c.max);
    }

    // A copy that shared the slot would write its -1.0 into the original's value, which must still
    // be 5.0.
    AutoPtr<FloatParam> copy = adopt(new FloatParam(parameter));
    copy->setValue(Variant(-1.0), false);
    EXPECT_EQ(slot.value, 5.0);
    EXPECT_EQ(copy->getFloatValue(), -1.0);
    EXPECT_FALSE(copy->usesSlot(&slot));

    // The value 5 and the range -2..5 move back into the parameter, so what the owner writes to
    // the slot afterwards no longer reaches it.
    parameter.useSlot(nullptr);
    EXPECT_FALSE(parameter.usesSlot(&slot));
    slot.value = 0.0;
    EXPECT_EQ(parameter.getFloatValue(), 5.0);
    Variant min;
    parameter.getMin(min);
    EXPECT_EQ(min.asDouble(), -2.0);
    // Delivers the notices of the changes above while the parameter still exists, so they do not
    // run into the next test.
    flushSignals();
}

TEST(FloatParam, RangeChanges) {
    FloatParam parameter(0.0, 10.0, "f");
    parameter.setValue(Variant(8.0), false);
    parameter.setMax(Variant(int32(5)));
    EXPECT_EQ(floatValue(parameter.asParameter()), 5.0);
    // The new minimum lies above the maximum of 5. In such an inverted range the minimum wins, so
    // the value becomes 6.5.
    parameter.setMin(Variant(6.5));
    EXPECT_EQ(floatValue(parameter.asParameter()), 6.5);
    parameter.setMin(Variant(kNaN));
    Variant min;
    parameter.getMin(min);
    EXPECT_EQ(min, Variant(6.5));
}

// Stepping moves on the grid of precision steps of the curved position.
TEST(FloatParam, SteppingOnTheCurvedGrid) {
    // With a precision of 100 the grid lies at whole hundredths of the position: 0.33333 plus a
    // step is 0.34333, which goes to 0.34. The position is a float, so the value read back is
    // 34.00000035762787 and not 34.
    FloatParam parameter(0.0, 100.0, "f");
    parameter.setValue(Variant(33.333), false);
    parameter.increment();
    EXPECT_EQ(floatValue(parameter.asParameter()), 34.00000035762787);
    parameter.decrement();
    EXPECT_EQ(floatValue(parameter.asParameter()), 33.000001311302185);
    parameter.setValue(Variant(100.0), false);
    parameter.increment();
    EXPECT_EQ(floatValue(parameter.asParameter()), 100.0);
    parameter.setValue(Variant(0.0), false);
    parameter.decrement();
    EXPECT_EQ(floatValue(parameter.asParameter()), 0.0);

    // The expected number is the curved position after the step, not the value. With kReverse the
    // two run against each other, and an increment lowers the value. Precision 4 means steps of
    // 0.25, precision 3 steps of a third.
    struct Case {
        uint32 flags;
        bool concave;
        int32 precision;
        double start;
        int32 direction;
        double expectedCurved;
    } cases[] = {
        {0, false, 10, 0.0, 1, 0.1},
        {0, false, 10, 0.55, 1, 0.7},  // 0.65 lies on the half: away from zero
        {0, false, 10, 0.55, -1, 0.5},
        {ParamFlags::kReverse, false, 10, 0.3, 1, 0.8},  // curved 0.7 → 0.8, value 0.2
        {0, true, 4, 0.25, 1, 0.75},                     // curved 0.5 → 0.75
        {ParamFlags::kBipolar, true, 10, 0.5, -1, 0.4},
        {0, false, 3, 0.0, 1, 1.0 / 3},
    };
    for (const Case& c : cases) {
        FloatParam stepped(0.0, 1.0, "s");
        auto curve = adopt(c.concave ? new ConcaveCurve : nullptr);
        // Rows without the concave curve adopt a null pointer and leave the parameter with no
        // curve set.
        if (curve.get())
            stepped.setCurve(curve->asCurve());
        stepped.setFlag(c.flags, true);
        stepped.setPrecision(c.precision);
        stepped.setValue(Variant(c.start), false);
        if (c.direction > 0)
            stepped.increment();
        else
            stepped.decrement();
        // The accessor applies the same curve and flags to the resulting position, which brings it
        // back to the scale on which the steps are even. The tolerance absorbs the float rounding.
        ParamAccessor accessor(stepped.asParameter());
        EXPECT_NEAR(accessor.normalizedToCurved(stepped.getNormalized()), c.expectedCurved, 1e-6)
            << c.start << " " << c.direction;
    }
}

//------------------------------------------------------------------------------------------
// ScrollParam
//------------------------------------------------------------------------------------------

TEST(ScrollParam, StepsByATwelfthOfAPage) {
    // The rows agree with a range of 100: 0.5 * 100 / 12 = 4.17 gives a step of 4, and 1.2 gives
    // 10. A step is never below 1, so a small, zero or negative page still moves, and NaN and
    // infinity fall back to 1 too.
    struct Case {
        float pageSize;
        int64 step;
    } cases[] = {{0.5f, 4}, {0.f, 1}, {0.1f, 1}, {1.2f, 10}, {kFloatNaN, 1}, {kFloatInfinity, 1}, {-0.5f, 1}};
    for (const Case& c : cases) {
        ScrollParam parameter("scroll");
        parameter.setPageSize(c.pageSize);
        parameter.setValue(Variant(int32(50)), false);
        parameter.increment();
        EXPECT_EQ(intValue(parameter.asParameter()), 50 + c.step) << c.pageSize;
        parameter.decrement();
        // The first decrement returns to 50 and the second goes below it, so both directions are
        // checked with the same step.
        parameter.decrement();
        EXPECT_EQ(intValue(parameter.asParameter()), 50 - c.step) << c.pageSize;
    }
    ScrollParam wide("wide");
    // A huge page on the widest range asks for a step far beyond 32 bits; added to a value already
    // at INT32_MAX it has to end at the maximum instead of wrapping round.
    wide.setRange(INT32_MAX, 1e10f);
    wide.setValue(Variant(INT32_MAX), false);
    wide.increment();  // no overflow
    EXPECT_EQ(intValue(wide.asParameter()), INT32_MAX);
}

TEST(ScrollParam, RangeAndPageSize) {
    RecordingController controller;
    ScrollParam parameter("scroll");
    EXPECT_EQ(parameter.getType(), ParamType::kScroll);
    parameter.connect(controller.asController(), 1);
    parameter.setValue(Variant(int32(50)), false);
    flushSignals();
    Watch watch(parameter.asParameter());

    // Range and page size change together and the value drops from 50 to 20, yet observers get a
    // single notice.
    parameter.setRange(20, 0.5f);
    EXPECT_EQ(intValue(parameter.asParameter()), 20);
    EXPECT_EQ(parameter.getIntMin(), 0);
    EXPECT_EQ(parameter.getIntMax(), 20);
    EXPECT_EQ(parameter.getPageSize(), 0.5f);
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    parameter.setRange(20, 0.5f);  // nothing
    parameter.setRange(20, 0.7f);  // the same side of 1: silent
    EXPECT_EQ(watch.flushed().size(), 1u);
    parameter.setRange(20, 1.5f);  // the other side
    EXPECT_EQ(watch.flushed().size(), 2u);
    watch.clear();

    // From 1.5 down to 0.6 crosses 1 and is announced, the same 0.6 again is not, and 2.0 crosses
    // back: two notices in all. A silent change is still stored, as the 3.0 below shows.
    parameter.setPageSize(0.6f);
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    parameter.setPageSize(0.6f);
    parameter.setPageSize(2.0f);
    parameter.setPageSize(3.0f);  // both above 1: silent
    EXPECT_EQ(watch.flushed().size(), 2u);
    EXPECT_EQ(parameter.getPageSize(), 3.0f);
    EXPECT_TRUE(controller.log.empty());

    // Scrolling needs a page strictly between 0 and 1: a page of 1 already shows everything, and 0
    // or less gives no usable page.
    struct Scroll {
        float pageSize;
        bool canScroll;
    } scrolls[] = {{0.f, false}, {1.f, false}, {0.25f, true}, {0.999f, true}, {-0.5f, false}};
    for (const Scroll& s : scrolls) {
        parameter.setPageSize(s.pageSize);
        EXPECT_EQ(parameter.canScroll(), s.canScroll) << s.pageSize;
    }

    auto scroll = adopt(queryInterfaceOf<IScrollParameter>(parameter.asParameter()));
    ASSERT_NE(scroll.get(), nullptr);
    // Set through the interface and read back from a clone, which shows that both reach the same
    // page size and that cloning carries it along with the range.
    scroll->setPageSize(0.4f);
    auto* copy = static_cast<ScrollParam*>(parameter.clone());
    EXPECT_EQ(copy->getPageSize(), 0.4f);
    EXPECT_EQ(copy->getIntMax(), 20);
    copy->release();
}

}  // namespace numeric_params_test
