// Parameter, the toggle and the base of every kind: values, flags, state, edits, what the
// controller and the observers hear, copies, resolvers and values from variants.
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcurve.h"
#include "quorix/params/parameters.h"
#include "quorix/object/formatter.h"
#include "quorix/object/identifiers.h"

#include "params_test_support.h"
#include "quorix/autoptr.h"

#include <cmath>
#include <limits>

using namespace Quorix;
using namespace Quorix::Test;

namespace parameter_test {

// Only used as an input in the tables below. The expected columns are integers, since NaN is
// unequal even to itself and could not be checked with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Reads through the interface and narrows to int32, so it suits whole values only; a fraction
// would be lost here.
int32 valueOf(IParameter* parameter) {
    Variant value;
    parameter->getValue(value);
    return int32(value.intValue());
}

TEST(Parameter, StartsOffEnabledWithTheToggleRange) {
    Parameter toggle("t");
    Variant value, min, max, defaultValue;
    toggle.getValue(value);
    toggle.getMin(min);
    toggle.getMax(max);
    toggle.getDefault(defaultValue);
    EXPECT_EQ(toggle.getType(), ParamType::kToggle);
    // The tag stays at -1 until connect() assigns one.
    EXPECT_EQ(toggle.getTag(), -1);
    EXPECT_TRUE(toggle.isEnabled());
    EXPECT_EQ(value, Variant(int32(0)));
    EXPECT_EQ(defaultValue, Variant(int32(0)));
    EXPECT_EQ(min, Variant(int32(0)));
    EXPECT_EQ(max, Variant(int32(1)));
    EXPECT_EQ(toggle.getPrecision(), 1);
    // A toggle accepts only the precision it already has. The return value tells whether the
    // precision was taken, so 1 succeeds and 2 is refused.
    EXPECT_TRUE(toggle.setPrecision(1));
    EXPECT_FALSE(toggle.setPrecision(2));
    EXPECT_TRUE(toggle.canIncrement());
    EXPECT_STREQ(toggle.getName().text(), "t");
    EXPECT_EQ(toggle.getController(), nullptr);
    // A parameter that is no alias is its own original, so callers can use getOriginal() without
    // asking for the kind first.
    EXPECT_EQ(toggle.getOriginal(), toggle.asParameter());

    // The metaclass creates the object without a name and returns it with one reference, which
    // belongs to the test and is given back by release() below.
    Parameter* made = static_cast<Parameter*>(Parameter::metaClass.createObject());
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getName().text(), "");
    EXPECT_EQ(Parameter::metaClass.classID, ParamClassID::kParameter);
    made->release();
}

// The common setValue sequence on the toggle: what is stored, what the controller hears and
// what the observers hear after a turn of the event loop.
TEST(Parameter, SetValueTellsControllerAndObservers) {
    // The controller and the observers are counted apart, because update governs only the
    // controller: "on without update" expects no controller call but still an announcement. Inputs
    // are converted before they are compared with the old value, so 0.9 becomes 0 and counts as
    // unchanged on a toggle that is off. A text is not parsed by setValue, so "1" counts as 0.
    // 1e300 is finite and is bounded to 1, whereas infinity and NaN are refused without any call,
    // even with kSignalAlways.
    struct Case {
        const char* name;
        bool initiallyOn;
        uint32 flags;
        Variant input;
        bool update;
        int32 expected;
        int controllerCalls;
        bool announced;
    } cases[] = {
        {"on with update", false, 0, Variant(int32(1)), true, 1, 1, true},
        {"on without update", false, 0, Variant(int32(1)), false, 1, 0, true},
        {"before and after", false, ParamFlags::kNotifyBeforeChange, Variant(int32(1)), true, 1, 2, true},
        {"before when idle", false, ParamFlags::kNotifyBeforeChangeIdle, Variant(int32(1)), true, 1, 2, true},
        {"not before while editing", false, ParamFlags::kNotifyBeforeChangeIdle | ParamFlags::kEditing,
         Variant(int32(1)), true, 1, 1, true},
        {"before needs update", false, ParamFlags::kNotifyBeforeChange, Variant(int32(1)), false, 1, 0, true},
        {"unchanged", true, 0, Variant(int32(1)), true, 1, 0, false},
        {"unchanged signalAlways", true, ParamFlags::kSignalAlways, Variant(int32(1)), true, 1, 1, true},
        {"unchanged signalAlways no update", true, ParamFlags::kSignalAlways, Variant(int32(1)), false, 1, 0,
         true},
        {"unchanged signalAlways never before", true,
         ParamFlags::kSignalAlways | ParamFlags::kNotifyBeforeChange, Variant(int32(1)), true, 1, 1, true},
        {"0.9 truncated to off", false, 0, Variant(0.9), true, 0, 0, false},
        {"5 bounded to on", false, 0, Variant(int32(5)), true, 1, 1, true},
        {"-3 bounded to off", true, 0, Variant(int32(-3)), true, 0, 1, true},
        {"text reads as 0", true, 0, Variant("1"), true, 0, 1, true},
        {"NaN refused", true, ParamFlags::kSignalAlways, Variant(kNaN), true, 1, 0, false},
        {"infinity refused", false, ParamFlags::kSignalAlways, Variant(kInfinity), true, 0, 0, false},
        {"huge saturates", false, 0, Variant(1e300), true, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingController controller;
        Parameter toggle("t");
        // The start value is set before the controller is connected, so it leaves no entry in the
        // log.
        toggle.setValue(Variant(int32(c.initiallyOn ? 1 : 0)), false);
        // The mark is set in every row and has to be gone at the end of every row, including those
        // where the value is unchanged or refused.
        toggle.setFlag(c.flags | ParamFlags::kTransmitMark, true);
        toggle.connect(controller.asController(), 7);
        // Delivers the announcement of the start value before the Watch begins to listen;
        // otherwise the unchanged rows could see a "changed" that is not theirs.
        flushSignals();
        Watch watch(toggle.asParameter());

        toggle.setValue(c.input, c.update);
        EXPECT_EQ(valueOf(toggle.asParameter()), c.expected);
        // With a notification before the change the controller gets the same call twice, once on
        // either side of the store. The entries look alike, so only their number tells the cases
        // apart.
        EXPECT_EQ(int(controller.log.size()), c.controllerCalls);
        for (const std::string& entry : controller.log)
            EXPECT_EQ(entry, "changed t");
        EXPECT_TRUE(watch.observer.log.empty());  // "changed" waits for the event loop
        EXPECT_EQ(watch.flushed(), c.announced ? Log{"changed"} : Log{});
        EXPECT_FALSE(toggle.isFlag(ParamFlags::kTransmitMark));
    }
}

TEST(Parameter, NormalizedValuesAndTexts) {
    // A normalized value is bounded and then truncated, not rounded: 0.99 gives 0, and only 1.0 or
    // more switches the toggle on.
    struct Case {
        float normalized;
        int32 expected;
    } normalized[] = {{0.99f, 0}, {1.0f, 1}, {0.f, 0}, {2.f, 1}, {-1.f, 0}};
    for (const auto& c : normalized) {
        Parameter toggle;
        // Starts from the opposite state, so a setNormalized that did nothing would fail in every
        // row.
        toggle.setValue(Variant(int32(1 - c.expected)), false);
        toggle.setNormalized(c.normalized, false);
        EXPECT_EQ(valueOf(toggle.asParameter()), c.expected) << c.normalized;
    }
    Parameter toggle;
    toggle.setValue(Variant(int32(1)), false);
    toggle.setNormalized(std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(valueOf(toggle.asParameter()), 1);  // NaN leaves the value
    EXPECT_EQ(toggle.getNormalized(), 1.f);
    // Converting a value does not truncate it: on the range 0 to 1, 0.25 stays 0.25, although the
    // toggle could not store it.
    EXPECT_EQ(toggle.valueToNormalized(Variant(0.25)), 0.25f);

    // A switch word or a number that is 0 or 1 is a state; any other text, a number between the
    // two too, is refused and changes nothing.
    struct Text {
        // In the rows that are read, initial is the opposite of expected; in the refused ones the
        // two are equal. So a wrongly refused text shows in the value as well. " 1" is refused
        // because spaces are not skipped, while "ON" is read because case does not matter.
        const char* text;
        int32 initial;
        int32 expected;
        bool read;
    } texts[] = {{"1", 0, 1, true},   {"2", 1, 1, false},  {"abc", 1, 1, false}, {"0", 1, 0, true},
                 {" 1", 0, 0, false}, {"1.0", 0, 1, true}, {"-1", 1, 1, false},  {"", 1, 1, false},
                 {"0.5", 1, 1, false}, {"0.9", 0, 0, false}, {"ON", 0, 1, true}, {"no", 1, 0, true}};
    for (const auto& c : texts) {
        Parameter parameter;
        parameter.setValue(Variant(c.initial), false);
        const ParamTextResult result = parameter.fromString(String::fromASCII(c.text), false);
        EXPECT_EQ(valueOf(parameter.asParameter()), c.expected) << c.text;
        EXPECT_EQ(result.ok(), c.read) << c.text;
    }
    String out;
    toggle.asParameter()->toString(out);
    EXPECT_EQ(text(out), "1");
    // printValue prints the value it is given and not the stored one: the toggle holds 1, yet the
    // text is "0.5".
    toggle.printValue(out, Variant(0.5));
    EXPECT_EQ(text(out), "0.5");
}

// Four steps are made but only two of them change the value. A step against a limit neither moves
// the value nor calls the controller, hence two entries in the log.
TEST(Parameter, IncrementAndDecrementStayInRange) {
    RecordingController controller;
    Parameter toggle("t");
    toggle.connect(controller.asController(), 1);
    toggle.decrement();
    EXPECT_EQ(valueOf(toggle.asParameter()), 0);
    toggle.increment();
    EXPECT_EQ(valueOf(toggle.asParameter()), 1);
    toggle.increment();
    EXPECT_EQ(valueOf(toggle.asParameter()), 1);
    toggle.decrement();
    EXPECT_EQ(valueOf(toggle.asParameter()), 0);
    EXPECT_EQ(controller.log, (Log{"changed t", "changed t"}));  // steps always update
}

// setFlag treats the mask as a whole. If one of its bits is already on, setting the mask counts as
// done: with kStorable on, setting kBipolar | kStorable leaves kBipolar off and announces nothing.
// Clearing works on all bits of the mask, as the last row shows. Otherwise an announcement follows
// only when the mask holds a flag that affects the view, so kStorable alone stays silent.
TEST(Parameter, FlagsAnnounceOnlyTheViewFlags) {
    struct Case {
        uint32 initial;
        uint32 mask;
        bool state;
        uint32 expected;
        bool announced;
    } cases[] = {
        {0, ParamFlags::kBipolar | ParamFlags::kStorable, true, ParamFlags::kBipolar | ParamFlags::kStorable,
         true},
        {0, ParamFlags::kStorable, true, ParamFlags::kStorable, false},
        {ParamFlags::kStorable, ParamFlags::kBipolar | ParamFlags::kStorable, true, ParamFlags::kStorable,
         false},
        {ParamFlags::kReverse, ParamFlags::kReverse, false, 0, true},
        {0, ParamFlags::kAppearance, true, ParamFlags::kAppearance, true},
        {0, ParamFlags::kReverse, false, 0, false},
        {ParamFlags::kPublic | ParamFlags::kBipolar, ParamFlags::kPublic | ParamFlags::kBipolar, false, 0,
         true},
    };
    for (const Case& c : cases) {
        Parameter parameter;
        parameter.setFlag(c.initial, true);
        // Sends off whatever the initial flags announced, so the Watch sees only the call under
        // test.
        flushSignals();
        Watch watch(parameter.asParameter());
        parameter.setFlag(c.mask, c.state);
        // Checks the low 16 bits one by one, so a bit that was changed by mistake is found as well
        // as one that is missing.
        for (uint32 bit = 1; bit < (1u << 16); bit <<= 1)
            EXPECT_EQ(parameter.isFlag(bit), (c.expected & bit) != 0) << c.mask << " bit " << bit;
        EXPECT_EQ(watch.flushed(), c.announced ? Log{"changed"} : Log{}) << c.mask;
    }
}

TEST(Parameter, EnableAndStateAnnounceOnlyChanges) {
    Parameter parameter;
    Watch watch(parameter.asParameter());
    parameter.enable(false);
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    parameter.enable(false);
    // flushed() returns the whole log since the last clear() and not just the new entries. The
    // same single entry as before means that the second enable(false) added nothing.
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    EXPECT_FALSE(parameter.isEnabled());
    EXPECT_TRUE(parameter.isFlag(ParamFlags::kDisabled));

    // A disabled parameter still takes values.
    parameter.setValue(Variant(int32(1)), false);
    EXPECT_EQ(valueOf(parameter.asParameter()), 1);
    watch.clear();

    // Setting the same state a second time must not add another announcement.
    parameter.setState(3);
    parameter.setState(3);
    EXPECT_EQ(parameter.getState(), 3);
    EXPECT_EQ(watch.flushed(), Log{"changed"});
}

// kEditing is a plain flag and not a depth: after two beginEdit calls the first endEdit already
// clears it. Each call is still passed on, even when it does not change the flag, so whoever
// listens has to do its own counting if it needs pairs.
TEST(Parameter, EditsReachControllerAndObserversAtOnce) {
    RecordingController controller;
    Parameter parameter("fader");
    parameter.connect(controller.asController(), 1);
    Watch watch(parameter.asParameter());
    parameter.beginEdit();
    EXPECT_TRUE(parameter.isFlag(ParamFlags::kEditing));
    parameter.beginEdit();  // nested: no check
    parameter.endEdit();
    EXPECT_FALSE(parameter.isFlag(ParamFlags::kEditing));
    parameter.endEdit();  // unbalanced: no check either
    EXPECT_EQ(controller.log,
              (Log{"edit fader begin", "edit fader begin", "edit fader end", "edit fader end"}));
    // Reads the log without flushing, since edits reach the observers directly and not through the
    // event loop as "changed" does.
    EXPECT_EQ(watch.observer.log, (Log{"beginEdit", "beginEdit", "endEdit", "endEdit"}));

    Parameter alone;  // no controller: observers only
    Watch aloneWatch(alone.asParameter());
    alone.beginEdit();
    alone.endEdit();
    EXPECT_EQ(aloneWatch.observer.log, (Log{"beginEdit", "endEdit"}));
}

// With kObservedByController the controller is told twice about one change: first as an observer,
// at once, then through the usual call for the update. The ordinary observers still wait for the
// event loop.
TEST(Parameter, ObservedByControllerHearsChangesFirst) {
    RecordingController controller;
    Parameter parameter("p");
    parameter.connect(controller.asController(), 1);
    parameter.setFlag(ParamFlags::kObservedByController, true);
    Watch watch(parameter.asParameter());
    parameter.setValue(Variant(int32(1)), true);
    EXPECT_EQ(controller.log, (Log{"notify changed", "changed p"}));
    // The notification names the parameter itself as its subject, so a controller with many
    // parameters can tell which one changed.
    EXPECT_EQ(controller.subjects[0], parameter.asSubject());
    EXPECT_TRUE(watch.observer.log.empty());
    EXPECT_EQ(watch.flushed(), Log{"changed"});

    controller.log.clear();
    // Unlike a change of value, a change of range goes to the observers without waiting, so the
    // log is read without another flush.
    parameter.rangeChanged();
    EXPECT_EQ(controller.log, Log{"notify rangeChanged"});
    EXPECT_EQ(watch.observer.log, (Log{"changed", "rangeChanged"}));  // at once

    // The flag can be set without a controller being connected, so both ways of notifying have to
    // cope with a null controller.
    Parameter alone;  // no controller: nothing fails
    alone.setFlag(ParamFlags::kObservedByController, true);
    alone.setValue(Variant(int32(1)), true);
    alone.rangeChanged();
    flushSignals();
}

TEST(Parameter, SignalsOfOthersAreDeferredAndDestructionIsAnnounced) {
    RecordingObserver observer;
    // Made with new, because release() below has to destroy it while the observer lives on.
    auto* parameter = new Parameter("p");
    parameter->addObserver(observer.asObserver());
    // A message sent through signal() is queued like the parameter's own "changed", with its
    // argument kept until it is delivered.
    parameter->signal(Message("custom", Variant(int32(5))));
    EXPECT_TRUE(observer.log.empty());
    flushSignals();
    EXPECT_EQ(observer.log, Log{"custom:5"});

    parameter->setValue(Variant(int32(1)), false);  // pending when the parameter goes
    // Drops the last reference while "changed" is still queued. "destroyed" has to arrive
    // immediately, as nothing would be left to send it later, and the queued message must not
    // reach the observer afterwards.
    parameter->release();
    EXPECT_EQ(observer.log, (Log{"custom:5", "destroyed"}));
    flushSignals();
    EXPECT_EQ(observer.log.size(), 2u);  // the pending "changed" is dropped
}

// Follows the references to the curve: 1 from new, 2 once the parameter holds it, still 2 after
// setting the same curve again, 3 with the copy. Releasing the copy and clearing the curve lead
// back to 1, the test's own, which is released at the end.
TEST(Parameter, CopiesShareCurveAndFormatterButNoController) {
    RecordingController controller;
    auto* curve = new ConcaveCurve;
    Parameter parameter("source");
    parameter.connect(controller.asController(), 12);
    parameter.setFlag(ParamFlags::kStorable | ParamFlags::kReverse, true);
    parameter.setState(4);
    parameter.setCurve(curve->asCurve());
    parameter.setCurve(curve->asCurve());  // the same: nothing
    EXPECT_EQ(curve->getRetainCount(), 2u);

    auto* copy = static_cast<Parameter*>(parameter.clone());
    // The copy keeps the tag 12 but not the connection, so changing it cannot call the controller
    // of the source.
    EXPECT_EQ(copy->getController(), nullptr);
    EXPECT_EQ(copy->getTag(), 12);
    EXPECT_TRUE(copy->isFlag(ParamFlags::kStorable));
    EXPECT_TRUE(copy->isFlag(ParamFlags::kReverse));
    EXPECT_EQ(copy->getState(), 4);
    EXPECT_STREQ(copy->getName().text(), "source");
    EXPECT_EQ(copy->getCurve(), curve->asCurve());
    EXPECT_EQ(curve->getRetainCount(), 3u);
    copy->release();
    parameter.setCurve(nullptr);
    EXPECT_EQ(curve->getRetainCount(), 1u);
    curve->release();
}

// The buffer is altered and then goes out of scope before the name is read. A name that merely
// pointed to it would show the altered text or read memory that is gone.
TEST(Parameter, NameIsAnOwnedCopy) {
    Parameter parameter;
    {
        char buffer[16] = "volume";
        parameter.setName(CString(buffer));
        buffer[0] = 'X';
    }
    EXPECT_STREQ(parameter.getName().text(), "volume");
}

// Resolvers: the controller's own, or the one it names "Resolver", or none.
class Resolver : public Object, public IParamResolver {
public:
    // Answers for IParamResolver and leaves every other interface to Object.
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IParamResolver)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    IUnknown* resolveParameter(IParameter* parameter) override {
        // Kept without a reference, only so that the test can compare the pointer.
        asked = parameter;
        // The answer is a member and is handed out without an extra reference, so it is valid only
        // as long as this resolver lives.
        return answer.asUnknown();
    }
    IParameter* asked = nullptr;
    // Carries no data; its address is what shows which resolver was asked.
    Object answer;
};

// The controller that is a resolver itself: a query for IParamResolver succeeds on it directly. It
// passes the question to its member, so the test can check asked and answer as it does elsewhere.
class ResolvingController : public RecordingController, public IParamResolver {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IParamResolver)
        return RecordingController::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    IUnknown* resolveParameter(IParameter* parameter) override {
        return resolver.resolveParameter(parameter);
    }
    Resolver resolver;
};

// The controller that is no resolver but can supply one. A query for IParamResolver falls through
// to the base class, so resolve() has to go on to the extension with the name kResolver.
class ProvidingController : public RecordingController, public IExtensionProvider {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IExtensionProvider)
        return RecordingController::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    IUnknown* getExtension(const CString& name) override {
        // The cast selects the IParamResolver side of the object before it becomes an IUnknown.
        // Any other name gets null, which means that there is no such extension.
        return name == Signals::kResolver ? static_cast<IParamResolver*>(&resolver) : nullptr;
    }
    Resolver resolver;
};

// One parameter is connected to three controllers in turn, and each connect() replaces the one
// before. So every answer also shows that nothing is remembered from the previous controller.
TEST(Parameter, ResolveAsksTheController) {
    Parameter parameter;
    EXPECT_EQ(parameter.resolve(), nullptr);

    ResolvingController resolving;
    parameter.connect(resolving.asController(), 1);
    EXPECT_EQ(parameter.resolve(), resolving.resolver.answer.asUnknown());
    EXPECT_EQ(resolving.resolver.asked, parameter.asParameter());

    ProvidingController providing;
    parameter.connect(providing.asController(), 1);
    EXPECT_EQ(parameter.resolve(), providing.resolver.answer.asUnknown());

    RecordingController plain;
    parameter.connect(plain.asController(), 1);
    EXPECT_EQ(parameter.resolve(), nullptr);
    // Queries add references. The counts are back at 1, so resolve() has released what it obtained
    // and the parameter does not hold on to a former controller. That matters here because these
    // objects live on the stack.
    EXPECT_EQ(resolving.getRetainCount(), 1u);
    EXPECT_EQ(providing.resolver.getRetainCount(), 1u);
}

// Bounding and setting a default treat numbers differently. boundValue clamps to the range, so -7
// becomes 0, but setDefault takes any whole number other than 0 as on, so -7 becomes 1. Both
// truncate first, which makes 0.9 a 0, and both take texts, NaN and infinity as 0.
TEST(Parameter, DefaultsAndBounds) {
    struct Case {
        Variant input;
        int32 bounded;
        int32 defaultBit;
    } cases[] = {
        {Variant(int32(0)), 0, 0},  {Variant(int32(1)), 1, 1}, {Variant(int32(7)), 1, 1},
        {Variant(int32(-7)), 0, 1}, {Variant(0.9), 0, 0},      {Variant(1.5), 1, 1},
        {Variant("1"), 0, 0},       {Variant(kNaN), 0, 0},     {Variant(-kInfinity), 0, 0},
    };
    for (const Case& c : cases) {
        Parameter parameter;
        Variant bounded, defaultValue;
        parameter.boundValue(bounded, c.input);
        EXPECT_EQ(bounded, Variant(c.bounded));
        parameter.setDefault(c.input);
        parameter.getDefault(defaultValue);
        EXPECT_EQ(defaultValue, Variant(c.defaultBit));
    }
}

// The four parameters are shared by all rows, so the order of the rows matters: "abc" expects the
// 42 that the row before has stored, and "x" the 2.50. A new row has to fit the value left by the
// one above it.
TEST(Parameter, SetValueFromVariantReadsTextsByKind) {
    IntParam integer(0, 100, "i");
    FloatParam number(0.0, 100.0, "f");
    StringParam string("s");
    Parameter toggle("t");
    struct Case {
        IParameter* parameter;
        Variant value;
        const char* expected;  // the text of the value afterwards
    } cases[] = {
        {integer.asParameter(), Variant("42"), "42"},
        {integer.asParameter(), Variant("abc"), "42"},  // fromString: unchanged
        {integer.asParameter(), Variant(7.9), "7"},
        {integer.asParameter(), Variant(int32(200)), "100"},
        {number.asParameter(), Variant("2.5"), "2.50"},
        {number.asParameter(), Variant("x"), "2.50"},
        {number.asParameter(), Variant(int32(3)), "3.00"},
        {string.asParameter(), Variant(int32(5)), "5"},
        {string.asParameter(), Variant("five"), "five"},
        {toggle.asParameter(), Variant("1"), "1"},
        {toggle.asParameter(), Variant("0"), "0"},
    };
    for (const Case& c : cases) {
        // A text goes through fromString for the kinds that hold numbers, so "1" switches the
        // toggle on here, whereas setValue with the same text reads 0. Numbers are converted and
        // bounded: 7.9 becomes 7 and 200 becomes 100.
        Parameter::setValueFromVariant(c.parameter, c.value, false);
        String out;
        c.parameter->toString(out);
        EXPECT_EQ(text(out), c.expected);
    }
    Parameter::setValueFromVariant(nullptr, Variant(int32(1)), true);  // nothing
}

}  // namespace parameter_test

namespace parameter_test {

// Formatters: a normalised one (percent of the range) and a plain one (a unit format).
TEST(Parameter, PrintsAndReadsThroughFormatters) {
    auto percent = adopt(FormatterFactory::createFormatter("System.Percent"));
    ASSERT_NE(percent.get(), nullptr);
    // The checks below depend on this flag. A normalized formatter is given the position within
    // the range, from 0 to 1, and not the value itself.
    ASSERT_TRUE(percent->getFlags() & IFormatter::kNormalized);

    IntParam integer(0, 10, "i");
    Watch watch(integer.asParameter());
    // A new formatter alters the text shown although the value stays the same, so the observers
    // are told "changed".
    integer.setFormatter(percent.get());
    EXPECT_EQ(integer.getFormatter(), percent.get());
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    integer.setFormatter(percent.get());  // the same: nothing
    EXPECT_EQ(watch.flushed().size(), 1u);
    String out;
    // On the range 0 to 10 the value 5 lies at 0.5 and prints as "50%". The way back is the same:
    // "30%" is read as 0.3 and stored as 3.
    integer.printValue(out, Variant(int32(5)));
    EXPECT_EQ(text(out), "50%");
    integer.fromString(String::fromASCII("30%"), false);
    EXPECT_EQ(integer.getIntValue(), 3);
    integer.fromString(String::fromASCII("abc"), false);
    EXPECT_EQ(integer.getIntValue(), 3);

    Parameter toggle("t");
    // The same formatter object serves both parameters. It sees only normalized values, so 100% is
    // 1 on the toggle and would be 10 on the integer.
    toggle.setFormatter(percent.get());
    toggle.fromString(String::fromASCII("100%"), false);
    EXPECT_EQ(valueOf(toggle.asParameter()), 1);
    toggle.asParameter()->toString(out);
    EXPECT_EQ(text(out), "100%");

    auto plain = adopt(FormatterFactory::createFormatter("float"));
    ASSERT_NE(plain.get(), nullptr);
    FloatParam number(0.0, 10.0, "f");
    number.setFormatter(plain.get());
    // A plain formatter gets the value as it is. Had it been normalized over the range 0 to 10,
    // 2.5 would print as 0.25.
    number.printValue(out, Variant(2.5));
    EXPECT_EQ(text(out), "2.50");
    number.fromString(String::fromASCII("3.25"), false);
    // 3.25 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(number.getFloatValue(), 3.25);
    number.fromString(String::fromASCII("x"), false);
    EXPECT_EQ(number.getFloatValue(), 3.25);

    // Copies share the formatter; the last holder releases it.
    auto* copy = static_cast<IntParam*>(integer.clone());
    EXPECT_EQ(copy->getFormatter(), percent.get());
    copy->release();
    // Clearing the formatter brings back the plain text of the kind, so the same value 5 now
    // prints as "5" and no longer as "50%".
    integer.setFormatter(nullptr);
    toggle.setFormatter(nullptr);
    EXPECT_EQ(integer.getFormatter(), nullptr);
    integer.printValue(out, Variant(int32(5)));
    EXPECT_EQ(text(out), "5");
}

}  // namespace parameter_test
