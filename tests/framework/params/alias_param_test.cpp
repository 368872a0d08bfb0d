// AliasParam: forwarding to the original, the alias's own identity, announcements of the
// original, the loss of the original, scripts and the merged method table.
#include "parameter_values.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/object/startup.h"

#include "params_test_support.h"
#include "quorix/autoptr.h"

#include <cstring>

using Quorix::Test::intValue;

using namespace Quorix;
using namespace Quorix::Test;

namespace alias_param_test {

// The log entry expected when an alias gets or loses an original. It is built from the constant
// itself, so the tests follow if the number changes; a controller's log carries the same text
// behind "notify ".
const std::string kOriginalChanged =
    std::string("changed:").append(std::to_string(AliasParam::kOriginalChanged));

TEST(AliasParam, WithoutAnOriginalAnswersFixedValues) {
    AliasParam alias("a");
    IParameter* p = alias.asParameter();
    // The variable fromNormalized starts at 5 so that the isEmpty check below can pass only if
    // normalizedToValue clears its output. Every other output expects an int32.
    Variant value, min, max, defaultValue, bounded, fromNormalized(int32(5));
    p->getValue(value);
    p->getMin(min);
    p->getMax(max);
    p->getDefault(defaultValue);
    p->boundValue(bounded, Variant(int32(7)));
    p->normalizedToValue(fromNormalized, 0.5f);
    EXPECT_EQ(p->getType(), 0);
    EXPECT_EQ(p->getTag(), 0);
    EXPECT_FALSE(p->isEnabled());
    EXPECT_EQ(value, Variant(int32(0)));
    EXPECT_EQ(min, Variant(int32(0)));
    // A maximum below the minimum makes the range 0 to -1 empty, so a caller looping from min to
    // max does no step.
    EXPECT_EQ(max, Variant(int32(-1)));
    EXPECT_EQ(defaultValue, Variant(int32(0)));
    // The 7 handed in is not passed through: without a range to bound it against, the answer is a
    // plain 0.
    EXPECT_EQ(bounded, Variant(int32(0)));
    EXPECT_TRUE(fromNormalized.isEmpty());
    EXPECT_EQ(p->getPrecision(), 1);
    EXPECT_FALSE(p->setPrecision(1));
    EXPECT_FALSE(p->canIncrement());
    EXPECT_TRUE(p->isFlag(ParamFlags::kAppearance));
    EXPECT_FALSE(p->isFlag(ParamFlags::kBipolar));
    EXPECT_EQ(p->getState(), 0);
    EXPECT_EQ(p->getCurve(), nullptr);
    EXPECT_EQ(p->getFormatter(), nullptr);
    EXPECT_EQ(p->getNormalized(), 0.f);
    EXPECT_EQ(p->valueToNormalized(Variant(int32(3))), 0.f);
    EXPECT_EQ(p->getOriginal(), nullptr);
    EXPECT_EQ(p->resolve(), nullptr);
    EXPECT_FALSE(alias.hasOriginal());
    // The text starts as "x", so an empty result shows that toString clears the string even with
    // nothing to print.
    String out(String::fromASCII("x"));
    p->toString(out);
    EXPECT_TRUE(out.isEmpty());

    // Passed-on operations do nothing; the own ones still work.
    p->setValue(Variant(int32(1)), true);
    p->increment();
    p->beginEdit();
    p->fromString(String::fromASCII("1"), true);
    // The two flags take different routes. kBipolar belongs to the original and has nowhere to go
    // here, while kStorable is kept in the alias and so reads back as set on the next lines.
    p->setFlag(ParamFlags::kBipolar, true);
    p->setFlag(ParamFlags::kStorable, true);
    EXPECT_TRUE(p->isFlag(ParamFlags::kStorable));
    p->setName("renamed");
    EXPECT_STREQ(p->getName().text(), "renamed");
    // The pointer starts at a non-null address so that the nullptr check proves a refused query
    // clears its output and leaves no stale pointer for the caller.
    void* out2 = reinterpret_cast<void*>(1);
    EXPECT_EQ(alias.queryInterface(IScrollParameter::iid, &out2), kNoInterface);
    EXPECT_EQ(out2, nullptr);
}

// Original and alias get different names, tags (5 and 9) and controllers, so each answer tells
// which of the two objects gave it. Name, tag and controller come from the alias; value, range,
// state and enabling come from the original.
TEST(AliasParam, ForwardsAllButIdentity) {
    RecordingController originalController, aliasController;
    IntParam original(0, 10, "original");
    original.connect(originalController.asController(), 5);
    original.setFlag(ParamFlags::kStorable, true);
    AliasParam alias("alias");
    alias.connect(aliasController.asController(), 9);
    alias.setOriginal(original.asParameter());
    IParameter* p = alias.asParameter();

    EXPECT_TRUE(alias.hasOriginal());
    EXPECT_EQ(p->getOriginal(), original.asParameter());
    EXPECT_STREQ(p->getName().text(), "alias");
    EXPECT_EQ(p->getTag(), 9);
    EXPECT_EQ(p->getController(), aliasController.asController());
    EXPECT_EQ(p->getType(), ParamType::kInteger);

    // The true asks for an announcement, and it goes to the controller of the object that holds
    // the value. The alias's controller stays silent because kObservedByController is not set on
    // the alias.
    p->setValue(Variant(int32(4)), true);
    EXPECT_EQ(intValue(original.asParameter()), 4);
    EXPECT_EQ(intValue(p), 4);
    EXPECT_EQ(originalController.log, Log{"changed original"});
    EXPECT_TRUE(aliasController.log.empty());

    // The steps build on each other and must keep their order: 4 goes up to 5, back to 4, to the
    // maximum 10, and to 3 by text. Lowering the maximum to 2 then pulls the 3 down to 2, and the
    // minimum of -4 leaves it there.
    struct Step {
        const char* name;
        void (*act)(IParameter*);
        int64 expected;
    } steps[] = {
        {"increment", [](IParameter* a) { a->increment(); }, 5},
        {"decrement", [](IParameter* a) { a->decrement(); }, 4},
        {"normalized", [](IParameter* a) { a->setNormalized(1.f, false); }, 10},
        {"text", [](IParameter* a) { a->fromString(String::fromASCII("3"), false); }, 3},
        {"max", [](IParameter* a) { a->setMax(Variant(int32(2))); }, 2},
        {"min", [](IParameter* a) { a->setMin(Variant(int32(-4))); }, 2},
    };
    for (const Step& step : steps) {
        step.act(p);
        EXPECT_EQ(intValue(original.asParameter()), step.expected) << step.name;
    }
    Variant max;
    p->getMax(max);
    EXPECT_EQ(max, Variant(int32(2)));
    // The range is now -4 to 2, and the precision equals its width: 2 - (-4) = 6.
    EXPECT_EQ(p->getPrecision(), 6);
    EXPECT_EQ(p->getNormalized(), original.getNormalized());

    p->setState(3);
    EXPECT_EQ(original.getState(), 3);
    p->enable(false);
    EXPECT_FALSE(original.isEnabled());
    EXPECT_FALSE(p->isEnabled());
    p->beginEdit();
    EXPECT_TRUE(original.isFlag(ParamFlags::kEditing));
    EXPECT_EQ(originalController.log.back(), "edit original begin");
    // The edit is closed again so that kEditing does not stay set on the original for the flag
    // checks that follow.
    p->endEdit();

    // Own flags only for the exact masks.
    EXPECT_FALSE(p->isFlag(ParamFlags::kStorable));
    p->setFlag(ParamFlags::kStorable, true);
    p->setFlag(ParamFlags::kPublic, true);
    EXPECT_TRUE(p->isFlag(ParamFlags::kStorable));
    // The original has been storable since the start and the alias still answered false. Clearing
    // it here after the alias set its own flag proves the independence in the other direction as
    // well.
    original.setFlag(ParamFlags::kStorable, false);
    EXPECT_TRUE(p->isFlag(ParamFlags::kStorable));
    // A mask combining two flags matches neither own flag exactly, so it is forwarded whole. That
    // turns kStorable on again in the original, where it had just been cleared, although the same
    // flag set alone would have stayed in the alias.
    p->setFlag(ParamFlags::kStorable | ParamFlags::kBipolar, true);
    EXPECT_TRUE(original.isFlag(ParamFlags::kStorable));
    EXPECT_TRUE(original.isFlag(ParamFlags::kBipolar));
    EXPECT_TRUE(p->isFlag(ParamFlags::kBipolar));
    EXPECT_FALSE(original.isFlag(ParamFlags::kPublic));

    String out;
    p->toString(out);
    EXPECT_EQ(text(out), "2");
    // The override takes precedence over the forwarded type, which was kInteger above. It changes
    // what the alias reports and not how the value is held.
    alias.setTypeOverride(ParamType::kString);
    EXPECT_EQ(p->getType(), ParamType::kString);
}

TEST(AliasParam, PassesOnTheOriginalsAnnouncements) {
    RecordingController aliasController;
    IntParam original(0, 10, "original");
    AliasParam alias("alias");
    alias.connect(aliasController.asController(), 1);
    // The watch is attached before the original is set, since the announcement comes during
    // setOriginal and would otherwise be missed.
    Watch watch(alias.asParameter());
    alias.setOriginal(original.asParameter());
    EXPECT_EQ(watch.observer.log, Log{kOriginalChanged});
    EXPECT_TRUE(aliasController.log.empty());  // only with kObservedByController

    watch.clear();
    original.setValue(Variant(int32(3)), false);
    // Value changes are queued by the signal handler and reach the observer with the flush,
    // whereas the change of original was logged at once. Checking before and after the flush pins
    // down that difference.
    EXPECT_TRUE(watch.observer.log.empty());
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    // Observers of the alias must see the alias as the sender. With the original's subject they
    // could not match the message to the object they registered with.
    EXPECT_EQ(watch.observer.subjects.back(), alias.asSubject());
    EXPECT_TRUE(aliasController.log.empty());

    Variant result;
    // The script method with a non-zero argument switches on kObservedByController, after which
    // the alias tells its controller about what the original announces.
    alias.invokeMethod(result, Message("setFeedbackNeeded", Variant(int32(1))));
    EXPECT_TRUE(alias.isFlag(ParamFlags::kObservedByController));
    watch.clear();
    // The controller notes the length of this log each time it is notified. Lengths of 0, 1 and 2
    // mean that at every message the observer had not yet logged the same one.
    aliasController.observerFirst = &watch.observer.log;
    original.setValue(Variant(int32(4)), false);
    // The flush has to come before beginEdit: "changed" waits in the queue, while the two
    // following messages are delivered directly and would otherwise overtake it.
    flushSignals();
    original.beginEdit();
    original.rangeChanged();
    EXPECT_EQ(aliasController.log, (Log{"notify changed", "notify beginEdit", "notify rangeChanged"}));
    EXPECT_EQ(aliasController.subjects.back(), alias.asSubject());
    EXPECT_EQ(watch.observer.log, (Log{"changed", "beginEdit", "rangeChanged"}));
    EXPECT_EQ(aliasController.observerSizes, (std::vector<size_t>{0, 1, 2}));  // the controller first
    // The controller is declared before the watch and so outlives it; a pointer kept here would
    // refer to a destroyed log once the watch is gone.
    aliasController.observerFirst = nullptr;

    // Setting the same original, or the alias itself, announces nothing.
    watch.clear();
    aliasController.log.clear();
    alias.setOriginal(original.asParameter());
    alias.setOriginal(alias.asParameter());
    EXPECT_TRUE(watch.observer.log.empty());
    EXPECT_TRUE(aliasController.log.empty());
    EXPECT_EQ(alias.getOriginalParameter(), original.asParameter());
    alias.setOriginal(nullptr);
    EXPECT_EQ(aliasController.log, Log{std::string("notify ").append(kOriginalChanged)});
    // Detaching must also end the observation, or the original would go on sending messages to an
    // alias that no longer refers to it.
    EXPECT_EQ(GetSignalHandler()->countObservers(original.asSubject()), 0);
}

TEST(AliasParam, LosesItsOriginalWhenTheOriginalGoes) {
    auto* original = new FloatParam(0.0, 1.0, "original");
    AliasParam alias("alias");
    alias.setOriginal(original->asParameter());
    Watch watch(alias.asParameter());
    // This drops the last reference and destroys the original, which shows that the alias holds no
    // counted reference. It learns of the loss as an observer, first announcing the changed
    // original and then passing on "originalDestroyed".
    original->release();
    EXPECT_EQ(watch.observer.log, (Log{kOriginalChanged, "originalDestroyed"}));
    EXPECT_FALSE(alias.hasOriginal());
    Variant max;
    alias.getMax(max);
    // The alias is back at the fixed answers it gives without an original, so it no longer reaches
    // into the destroyed object.
    EXPECT_EQ(max, Variant(int32(-1)));
    EXPECT_EQ(alias.getType(), 0);
}

TEST(AliasParam, ChainsEndAtTheParameterAndLoopsAreRefused) {
    IntParam original(0, 10, "original");
    AliasParam first("first"), second("second"), third("third");
    first.setOriginal(original.asParameter());
    second.setOriginal(first.asParameter());
    third.setOriginal(second.asParameter());
    // There are two ways to ask: getOriginal follows the links to the parameter at the end, while
    // getOriginalParameter gives the direct neighbour. Here third answers original to the one and
    // second to the other.
    EXPECT_EQ(third.getOriginal(), original.asParameter());
    EXPECT_EQ(third.getOriginalParameter(), second.asParameter());
    third.setValue(Variant(int32(7)), false);
    EXPECT_EQ(original.getIntValue(), 7);

    // Third already leads to first by way of second, so accepting this link would send each
    // forwarded call round without end. The refusal keeps the former link, and the value 7 stays
    // reachable.
    first.setOriginal(third.asParameter());  // would go round: refused
    EXPECT_EQ(first.getOriginalParameter(), original.asParameter());
    EXPECT_EQ(intValue(third.asParameter()), 7);

    // Announcements travel along the chain.
    Watch watch(third.asParameter());
    original.beginEdit();
    EXPECT_EQ(watch.observer.log, Log{"beginEdit"});
    // Each alias sends the message on under its own subject, so after three hops the watcher hears
    // it once and sees third as the sender.
    EXPECT_EQ(watch.observer.subjects.back(), third.asSubject());
    original.endEdit();
}

TEST(AliasParam, InterfacesOfTheOriginal) {
    ColorParam color("color");
    AliasParam alias("alias");
    alias.setOriginal(color.asParameter());
    // The alias has no colour interface of its own and hands out the original's pointer. The query
    // adds a reference for the caller, and adopt takes it over without adding another.
    auto colorInterface = adopt(queryInterfaceOf<IColorParam>(alias.asParameter()));
    ASSERT_NE(colorInterface.get(), nullptr);
    EXPECT_EQ(colorInterface.get(), color.asColorParam());
    auto parameter = adopt(queryInterfaceOf<IParameter>(alias.asUnknown()));
    EXPECT_EQ(parameter.get(), alias.asParameter());  // its own
    auto aliasInterface = adopt(queryInterfaceOf<IAliasParam>(alias.asUnknown()));
    EXPECT_EQ(aliasInterface.get(), alias.asAliasParam());
    auto subject = adopt(queryInterfaceOf<ISubject>(alias.asParameter()));
    EXPECT_EQ(subject.get(), alias.asSubject());
    // The cast must give the alias object itself. Following the forwarding would yield the
    // ColorParam, and code working on the alias would then change the wrong object.
    EXPECT_EQ(nativeObjectCast(alias.asParameter()), &alias);
}

TEST(AliasParam, CopiesObserveTheSameOriginal) {
    RecordingController controller;
    IntParam original(0, 10, "original");
    AliasParam alias("alias");
    alias.connect(controller.asController(), 4);
    alias.setTypeOverride(6);
    alias.setFlag(ParamFlags::kPublic, true);
    alias.setOriginal(original.asParameter());
    // The clone belongs to the test and is ended by the release below. It carries over tag,
    // controller, type override, own flags and name, and registers with the original for itself,
    // hence the count of 2.
    auto* copy = static_cast<AliasParam*>(alias.clone());
    EXPECT_EQ(copy->getOriginalParameter(), original.asParameter());
    EXPECT_EQ(copy->getTag(), 4);
    EXPECT_EQ(copy->getController(), controller.asController());
    EXPECT_EQ(copy->getTypeOverride(), 6);
    EXPECT_TRUE(copy->isFlag(ParamFlags::kPublic));
    EXPECT_STREQ(copy->getName().text(), "alias");
    EXPECT_EQ(GetSignalHandler()->countObservers(original.asSubject()), 2);

    // Going away: the controller hears nothing even with feedback; observers hear the loss
    // of the original and "destroyed".
    copy->setFlag(ParamFlags::kObservedByController, true);
    RecordingObserver observer;
    copy->addObserver(observer.asObserver());
    controller.log.clear();
    copy->release();
    EXPECT_TRUE(controller.log.empty());
    EXPECT_EQ(observer.log, (Log{kOriginalChanged, "destroyed"}));
    // The copy removed its own registration and left that of the first alias in place.
    EXPECT_EQ(GetSignalHandler()->countObservers(original.asSubject()), 1);
}

// A parameter that answers one script method and one property, to see what an alias passes on.
class ScriptedParam : public IntParam {
public:
    ScriptedParam() : IntParam(0, 10, "scripted") {}
    bool invokeMethod(Variant& result, const IMessage& message) override {
        if (std::strcmp(message.getID().text(), "appendString") != 0)
            return false;
        result = int32(42);
        return true;
    }
    // The property is read through getValue, so it follows later changes of the parameter. The
    // test sets 6 and expects the same 6 through the alias.
    bool getProperty(Variant& value, const CString& name) override {
        if (name != CString("value"))
            return false;
        getValue(value);
        return true;
    }
};

// The alias answers its own methods first and offers all other names to the original. Without an
// original such calls fail, as the first three checks show.
TEST(AliasParam, ScriptMethods) {
    AliasParam alias("alias");
    Variant result(int32(-1));
    EXPECT_FALSE(alias.invokeMethod(result, Message("appendString", Variant("x"))));
    EXPECT_FALSE(alias.getProperty(result, "value"));
    EXPECT_FALSE(alias.setProperty("value", Variant(int32(1))));
    ASSERT_TRUE(alias.invokeMethod(result, Message("hasOriginal")));
    EXPECT_EQ(result, Variant(false));
    EXPECT_TRUE(result.isBoolValue());

    ScriptedParam original;
    // The -1 is a marker: setOriginal reports success yet writes no result, so a script caller
    // must not read one from it.
    result = int32(-1);
    ASSERT_TRUE(alias.invokeMethod(result, Message("setOriginal", Variant(original.asUnknown()))));
    EXPECT_EQ(result, Variant(int32(-1)));  // untouched
    EXPECT_EQ(alias.getOriginalParameter(), original.asParameter());
    ASSERT_TRUE(alias.invokeMethod(result, Message("hasOriginal")));
    EXPECT_EQ(result, Variant(true));
    ASSERT_TRUE(alias.invokeMethod(result, Message("appendString", Variant("x"))));
    EXPECT_EQ(result, Variant(int32(42)));
    // The original's refusal comes back unchanged, so an unknown method on the alias is reported
    // in the same way as on the parameter.
    EXPECT_FALSE(alias.invokeMethod(result, Message("unknown")));
    original.setValue(Variant(int32(6)), false);
    ASSERT_TRUE(alias.getProperty(result, "value"));
    EXPECT_EQ(result, Variant(int32(6)));

    // The argument counts as an integer: 2.5 becomes 2 and switches feedback on, 0.5 becomes 0 and
    // switches it off. The text "1" is not parsed and counts as 0.
    struct Feedback {
        Variant argument;
        bool expected;
    } feedback[] = {{Variant(int32(1)), true},
                    {Variant(int32(0)), false},
                    {Variant(2.5), true},
                    {Variant(0.5), false},
                    {Variant("1"), false}};
    for (const Feedback& f : feedback) {
        ASSERT_TRUE(alias.invokeMethod(result, Message("setFeedbackNeeded", f.argument)));
        EXPECT_EQ(alias.isFlag(ParamFlags::kObservedByController), f.expected);
    }

    // An object that is no parameter acts like a null original: the call succeeds and the link to
    // the former original is dropped.
    Object notAParameter;
    ASSERT_TRUE(alias.invokeMethod(result, Message("setOriginal", Variant(notAParameter.asUnknown()))));
    EXPECT_FALSE(alias.hasOriginal());
}

TEST(AliasParam, ClassRecordAndMergedMethods) {
    const MetaClass& record = AliasParam::metaClass;
    EXPECT_STREQ(record.getName(), "AliasParam");
    EXPECT_STREQ(record.getParent()->getName(), "Object");
    EXPECT_EQ(record.classID, ParamClassID::kAliasParam);
    const char* properties[] = {"value", "default", "type",    "min",          "max",
                                "name",  "string",  "enabled", "signalAlways", "reverse"};
    const uint32 types[] = {0x5, 0x5, 0x101, 0x5, 0x5, 0x301, 0x301, 0x401, 0x401, 0x401};
    for (int i = 0; i < 10; i++) {
        EXPECT_STREQ(record.properties[i].name, properties[i]);
        EXPECT_EQ(record.properties[i].type, types[i]);
    }
    // The null name ends the table, which is how code walking the properties knows where to stop.
    EXPECT_EQ(record.properties[10].name, nullptr);

    // The merged table is complete only after the initializers have run, so the methods are read
    // after this call.
    ASSERT_TRUE(runInitializers());
    const MethodDefinition* merged = record.methods;
    EXPECT_STREQ(merged[0].name, "setOriginal");
    EXPECT_STREQ(merged[0].arguments, "original: Parameter");
    EXPECT_STREQ(merged[1].name, "hasOriginal");
    EXPECT_STREQ(merged[1].resultType, "bool");
    EXPECT_STREQ(merged[2].name, "setFeedbackNeeded");
    int32 count = 0;
    while (merged[count].name)
        count++;
    // Three own methods come first, followed by all those of the three other classes. A name found
    // in two tables counts twice, and the check for a null table covers a class without methods.
    int32 expected = 3;
    for (const MetaClass* kind : {&Parameter::metaClass, &ListParam::metaClass, &ImageProvider::metaClass})
        for (const MethodDefinition* m = kind->methods; m && m->name; m++)
            expected++;
    EXPECT_EQ(count, expected);
    terminate();
    EXPECT_TRUE(runInitializers());  // built once: the same table
    EXPECT_EQ(record.methods, merged);
    terminate();
}

}  // namespace alias_param_test
