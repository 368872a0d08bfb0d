// StringParam: texts, announcements and copies.
#include "quorix/params/parameters.h"

#include "params_test_support.h"

using namespace Quorix;
using namespace Quorix::Test;

namespace string_list_params_test {

std::string textOf(IParameter* parameter) {
    String out;
    parameter->toString(out);
    return text(out);
}

TEST(StringParam, TextsAreComparedExactly) {
    struct Case {
        const char* name;
        uint32 flags;
        const char* initial;
        const char* next;
        bool update;
        Log controller;
        bool announced;
    } cases[] = {
        {"new text", 0, "a", "b", true, {"changed s"}, true},
        {"same text", 0, "a", "a", true, {}, false},
        {"case matters", 0, "a", "A", true, {"changed s"}, true},
        {"without update", 0, "a", "b", false, {}, true},
        {"same with signalAlways", ParamFlags::kSignalAlways, "a", "a", true, {"changed s"}, true},
        {"before and after",
         ParamFlags::kNotifyBeforeChange,
         "a",
         "b",
         true,
         {"changed s", "changed s"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingController controller;
        StringParam parameter("s");
        parameter.fromString(String::fromASCII(c.initial), false);
        parameter.setFlag(c.flags, true);
        parameter.connect(controller.asController(), 1);
        flushSignals();
        Watch watch(parameter.asParameter());
        parameter.fromString(String::fromASCII(c.next), c.update);
        EXPECT_EQ(textOf(parameter.asParameter()), c.next);
        EXPECT_EQ(controller.log, c.controller);
        EXPECT_EQ(watch.flushed(), c.announced ? Log{"changed"} : Log{});
    }
}

TEST(StringParam, TakesOnlyStrings) {
    StringParam parameter("s");
    EXPECT_EQ(parameter.getType(), ParamType::kString);
    parameter.setValue(Variant("text"), false);
    parameter.setValue(Variant(int32(5)), false);
    parameter.setValue(Variant(2.5), false);
    parameter.setNormalized(1.f, false);
    parameter.increment();
    parameter.decrement();
    EXPECT_EQ(textOf(parameter.asParameter()), "text");
    EXPECT_FALSE(parameter.canIncrement());
    EXPECT_EQ(parameter.getNormalized(), 0.f);
    Variant value, min, max;
    parameter.getValue(value);
    EXPECT_TRUE(value.isString());
    EXPECT_TRUE(value.isShared());
    parameter.getMin(min);
    parameter.getMax(max);
    EXPECT_EQ(min, Variant(int32(0)));
    EXPECT_EQ(max, Variant(int32(0)));

    String out;
    parameter.printValue(out, Variant(int32(99)));  // the current text, whatever the value
    EXPECT_EQ(text(out), "text");

    parameter.setDefault(Variant(int32(5)));
    Variant defaultValue;
    parameter.getDefault(defaultValue);
    EXPECT_EQ(text(defaultValue.asString()), "5");

    StringParam other("o");
    other.takeValue(parameter.asParameter(), false);
    EXPECT_EQ(textOf(other.asParameter()), "text");
    IntParam number(0, 10, "n");
    other.takeValue(number.asParameter(), false);  // not a text: ignored
    EXPECT_EQ(textOf(other.asParameter()), "text");

    auto* copy = static_cast<StringParam*>(parameter.clone());
    EXPECT_EQ(textOf(copy->asParameter()), "");
    copy->getDefault(defaultValue);
    EXPECT_EQ(text(defaultValue.asString()), "");
    EXPECT_STREQ(copy->getName().text(), "s");
    copy->release();
}

}  // namespace string_list_params_test
