// The script properties and methods of the parameter classes, through IObject.
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/paramcontainer.h"
#include "quorix/params/paramcurve.h"
#include "quorix/object/formatter.h"

#include "params_test_support.h"
#include "quorix/autoptr.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

using namespace Quorix;
using namespace Quorix::Test;

namespace param_script_test {

using Make = std::function<AutoPtr<Parameter>()>;

// A Variant as kind and value: "int:3", "float:2.5", "string:abc", "object", "null", "empty".
std::string describe(const Variant& value) {
    // The kinds are tried in turn and what fits none of them is "empty". An object Variant that
    // holds no pointer becomes "null", so a removed object can be told from a missing value.
    if (value.isInt())
        return "int:" + std::to_string(value.intValue());
    if (value.isFloat()) {
        char buffer[64];
        // %.9g leaves out trailing zeros, so 10.0 is written "float:10" and 2.5 "float:2.5".
        // Infinity and NaN come out as "inf" and "nan", which the scroll cases rely on.
        std::snprintf(buffer, sizeof buffer, "float:%.9g", value.floatValue());
        return buffer;
    }
    if (value.isString())
        return "string:" + toUTF8(value.asString());
    if (value.isObject())
        return value.objectValue() ? "object" : "null";
    return "empty";
}

// A false from getProperty becomes the text "unhandled", so a table can expect a refusal in the
// same column as a value.
std::string property(Parameter& parameter, const char* name) {
    Variant value;
    if (!parameter.getProperty(value, name))
        return "unhandled";
    return describe(value);
}

// Takes over the new object's first reference and hands it out as a Parameter. Code that needs the
// methods of T has to cast back, as listOfThree does.
template <class T, class... Arguments>
AutoPtr<Parameter> make(Arguments... arguments) {
    return adopt<Parameter>(new T(arguments...));
}

// The range -5 to 50 matters to the cases: "420" is bounded to 50, and the default reads as -5.
// The value is set without update, before a controller is connected.
AutoPtr<Parameter> intParam(int32 value) {
    auto parameter = make<IntParam>(-5, 50, CString("gain"));
    parameter->setValue(Variant(value), false);
    return parameter;
}

// Changes the object it is given and returns that same one, so it can wrap another maker inside a
// table row.
AutoPtr<Parameter> withFlag(AutoPtr<Parameter> parameter, uint32 mask) {
    parameter->setFlag(mask, true);
    return parameter;
}

AutoPtr<Parameter> disabled(AutoPtr<Parameter> parameter) {
    parameter->enable(false);
    return parameter;
}

// One entry of each sort: a text, a bare value and a value with a title of its own. Nothing is
// selected explicitly, so the value stays 0 and the current entry is "a".
AutoPtr<Parameter> listOfThree() {
    auto list = make<ListParam>(CString("list"));
    auto* entries = static_cast<ListParam*>(list.get());
    entries->appendString(String::fromASCII("a"), -1);
    entries->appendValue(Variant(int32(5)), -1);
    entries->appendTitledValue(Variant(2.5), String::fromASCII("two and a half"), -1);
    return list;
}

// The text goes in through fromString without update, so making the parameter announces nothing to
// a controller.
AutoPtr<Parameter> stringParam(const char* text) {
    auto parameter = make<StringParam>(CString("text"));
    parameter->fromString(String::fromASCII(text), false);
    return parameter;
}

// The upper end of 10 is what the "max" row reads back as "float:10".
AutoPtr<Parameter> floatParam(double value) {
    auto parameter = make<FloatParam>(0.0, 10.0, CString("level"));
    parameter->setValue(Variant(value), false);
    return parameter;
}

// The page size is not part of the Parameter interface, hence the cast. The tests use values up to
// 100, which are all read back unchanged.
AutoPtr<Parameter> scrollParam(float pageSize, int32 value) {
    auto parameter = make<ScrollParam>(CString("scroll"));
    static_cast<ScrollParam*>(parameter.get())->setPageSize(pageSize);
    parameter->setValue(Variant(value), false);
    return parameter;
}

//------------------------------------------------------------------------------------------
// Properties
//------------------------------------------------------------------------------------------

struct ReadCase {
    const char* label;
    // A maker and not an object: it is called once per row, so no row sees what another one left
    // behind.
    Make parameter;
    const char* name;
    const char* expected;
};

TEST(ParamScript, ReadsEveryProperty) {
    // The last rows fix the limits of the lookup: a flag that has no property, a name only other
    // classes know, the empty name and a wrong case all stay unhandled.
    const ReadCase cases[] = {
        {"toggle type", [] { return make<Parameter>(CString("t")); }, "type", "int:0"},
        {"integer type", [] { return intParam(3); }, "type", "int:1"},
        {"float type", [] { return floatParam(1); }, "type", "int:2"},
        {"string type", [] { return stringParam("x"); }, "type", "int:3"},
        {"list type", listOfThree, "type", "int:4"},
        {"colour type", [] { return make<ColorParam>(CString("c")); }, "type", "int:6"},
        {"scroll type", [] { return scrollParam(0.f, 0); }, "type", "int:9"},
        {"integer value", [] { return intParam(3); }, "value", "int:3"},
        {"integer min", [] { return intParam(3); }, "min", "int:-5"},
        {"integer max", [] { return intParam(3); }, "max", "int:50"},
        {"integer default is the minimum", [] { return intParam(3); }, "default", "int:-5"},
        {"float value", [] { return floatParam(2.5); }, "value", "float:2.5"},
        {"float max", [] { return floatParam(2.5); }, "max", "float:10"},
        {"string value", [] { return stringParam("hello"); }, "value", "string:hello"},
        {"name widened", [] { return intParam(3); }, "name", "string:gain"},
        {"string of an integer", [] { return intParam(-3); }, "string", "string:-3"},
        {"string of a list entry", listOfThree, "string", "string:a"},
        {"string of a text", [] { return stringParam("hello"); }, "string", "string:hello"},
        {"enabled", [] { return intParam(3); }, "enabled", "int:1"},
        {"disabled", [] { return disabled(intParam(3)); }, "enabled", "int:0"},
        {"reverse clear", [] { return intParam(3); }, "reverse", "int:0"},
        {"reverse set", [] { return withFlag(intParam(3), ParamFlags::kReverse); }, "reverse", "int:1"},
        {"signalAlways clear", [] { return intParam(3); }, "signalAlways", "int:0"},
        {"signalAlways set", [] { return withFlag(intParam(3), ParamFlags::kSignalAlways); }, "signalAlways",
         "int:1"},
        {"another flag is no property", [] { return withFlag(intParam(3), ParamFlags::kBipolar); }, "bipolar",
         "unhandled"},
        {"unknown", [] { return intParam(3); }, "numPages", "unhandled"},
        {"empty name", [] { return intParam(3); }, "", "unhandled"},
        {"names are case-sensitive", [] { return intParam(3); }, "Value", "unhandled"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.label);
        AutoPtr<Parameter> parameter = c.parameter();
        EXPECT_EQ(property(*parameter, c.name), c.expected);
    }
}

TEST(ParamScript, AnUnhandledReadLeavesTheValue) {
    auto parameter = intParam(3);
    // Starts with a value that no property of this parameter has, so a write to it by the failed
    // read would show.
    Variant value(int32(77));
    EXPECT_FALSE(parameter->getProperty(value, "bogus"));
    EXPECT_EQ(describe(value), "int:77");
}

// The property written and the one read back may differ. Writing "17" to "string", for example, is
// checked by reading "value" as int:17.
struct WriteCase {
    const char* label;
    Make parameter;
    const char* name;
    Variant written;
    // Tells whether the name is known and writable, not whether the value was of use: "abc"
    // written to an integer is handled, yet the 3 stays.
    bool handled;
    const char* readBack;  // property read afterwards
    const char* expected;
};

TEST(ParamScript, WritesEveryWritableProperty) {
    // Numbers are cut (7.9 gives 7) and bounded ("420" gives 50). A list takes text as an index or
    // as the text of an entry, so "2" and "two and a half" both select entry 2. Where text is
    // wanted, a number counts as the empty text, and where a switch is wanted, any text counts as
    // false, even "1".
    const WriteCase cases[] = {
        {"integer from a number", [] { return intParam(3); }, "value", Variant(int32(7)), true, "value", "int:7"},
        {"integer from a double", [] { return intParam(3); }, "value", Variant(7.9), true, "value", "int:7"},
        {"integer from its text", [] { return intParam(3); }, "value", Variant("42"), true, "value", "int:42"},
        {"integer bounded", [] { return intParam(3); }, "value", Variant("420"), true, "value", "int:50"},
        {"integer from other text", [] { return intParam(3); }, "value", Variant("abc"), true, "value", "int:3"},
        {"float from its text", [] { return floatParam(1); }, "value", Variant("2.5"), true, "value", "float:2.5"},
        {"list from an index text", listOfThree, "value", Variant("2"), true, "value", "int:2"},
        {"list from an entry text", listOfThree, "value", Variant("two and a half"), true, "value", "int:2"},
        {"string from a text", [] { return stringParam("x"); }, "value", Variant("new"), true, "value",
         "string:new"},
        {"min", [] { return intParam(3); }, "min", Variant(int32(4)), true, "min", "int:4"},
        {"max", [] { return intParam(3); }, "max", Variant(int32(9)), true, "max", "int:9"},
        {"default", [] { return intParam(3); }, "default", Variant(int32(8)), true, "default", "int:8"},
        {"float default", [] { return floatParam(1); }, "default", Variant(int32(4)), true, "default",
         "float:4"},
        {"name narrowed", [] { return intParam(3); }, "name", Variant("renamed"), true, "name", "string:renamed"},
        {"name from no text", [] { return intParam(3); }, "name", Variant(int32(5)), true, "name", "string:"},
        {"string of an integer", [] { return intParam(3); }, "string", Variant("17"), true, "value", "int:17"},
        {"string that does not read", [] { return intParam(3); }, "string", Variant("x"), true, "value", "int:3"},
        {"string into a text", [] { return stringParam("x"); }, "string", Variant("y"), true, "value",
         "string:y"},
        {"string from a number is the empty text", [] { return stringParam("x"); }, "string", Variant(int32(17)),
         true, "value", "string:"},
        {"string selects a list entry", listOfThree, "string", Variant("two and a half"), true, "value", "int:2"},
        {"disable", [] { return intParam(3); }, "enabled", Variant(int32(0)), true, "enabled", "int:0"},
        {"enable with a double", [] { return disabled(intParam(3)); }, "enabled", Variant(2.0), true, "enabled",
         "int:1"},
        {"enable with text is false", [] { return intParam(3); }, "enabled", Variant("1"), true, "enabled",
         "int:0"},
        {"signalAlways", [] { return intParam(3); }, "signalAlways", Variant(int32(1)), true, "signalAlways",
         "int:1"},
        {"signalAlways off", [] { return withFlag(intParam(3), ParamFlags::kSignalAlways); }, "signalAlways",
         Variant(int32(0)), true, "signalAlways", "int:0"},
        {"reverse", [] { return intParam(3); }, "reverse", Variant(int32(-1)), true, "reverse", "int:1"},
        {"type is read only", [] { return intParam(3); }, "type", Variant(int32(3)), false, "type", "int:1"},
        {"unknown", [] { return intParam(3); }, "bogus", Variant(int32(3)), false, "value", "int:3"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        AutoPtr<Parameter> parameter = c.parameter();
        RecordingController controller;
        // Connected only after the maker has run, so the log holds nothing but what the write
        // itself causes.
        parameter->connect(controller.asController(), 1);
        EXPECT_EQ(parameter->setProperty(c.name, c.written), c.handled);
        EXPECT_EQ(property(*parameter, c.readBack), c.expected);
        // No write to a property calls the controller, whether handled or not. The message after
        // << is evaluated only on failure, so front() is not called on an empty log.
        EXPECT_TRUE(controller.log.empty()) << controller.log.front();
    }
}

TEST(ParamScript, PropertyWritesAreAnnouncedToObserversOnly) {
    IntParam parameter(0, 100, "volume");
    RecordingController controller;
    parameter.connect(controller.asController(), 1);
    // Watches the parameter as an observer, which is the other way a change is announced beside
    // the controller.
    Watch watch(parameter.asParameter());
    ASSERT_TRUE(parameter.setProperty("value", Variant("42")));
    ASSERT_TRUE(parameter.setProperty("string", Variant("43")));
    // Two writes, 42 and then 43, arrive as a single "changed" when the notifications are flushed.
    EXPECT_EQ(watch.flushed(), (Log{"changed"}));
    EXPECT_EQ(parameter.getIntValue(), 43);
    EXPECT_TRUE(controller.log.empty());
}

//------------------------------------------------------------------------------------------
// Methods of every parameter
//------------------------------------------------------------------------------------------

struct CallCase {
    const char* label;
    Make parameter;
    const char* method;
    // May be empty, for a call without arguments. Several methods treat a missing argument
    // differently from one of the wrong kind.
    std::vector<Variant> arguments;
    // True as soon as the method is known, even if its arguments lead to no change.
    bool handled;
    const char* result;    // the result Variant, which starts as "empty"
    const char* readBack;  // property read afterwards
    const char* expected;
    int32 controllerCalls;  // paramChanged calls
};

// Each row gets a new parameter with its own controller, so the expected number of calls is that
// of this one method call.
void runCalls(const std::vector<CallCase>& cases) {
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.label);
        AutoPtr<Parameter> parameter = c.parameter();
        RecordingController controller;
        parameter->connect(controller.asController(), 1);
        // The message is given the arguments as pointer and count, so it has to be used while the
        // row is alive. Both belong to the table, which outlives the loop.
        Message call(c.method, c.arguments.data(), int32(c.arguments.size()));
        Variant result;
        EXPECT_EQ(parameter->invokeMethod(result, call), c.handled);
        // The Variant starts empty, so "empty" also proves that a method without a result did not
        // write one.
        EXPECT_EQ(describe(result), c.result);
        EXPECT_EQ(property(*parameter, c.readBack), c.expected);
        EXPECT_EQ(int32(controller.log.size()), c.controllerCalls);
    }
}

TEST(ParamScript, MethodsOfEveryParameter) {
    // Starts at 3, so the row that sets 3 with update is no change and causes no call to the
    // controller.
    Make integer = [] { return intParam(3); };
    // With a range of 0 to 10 a normalized value is simply a tenth of the value: 0.2 sets 2, 1
    // sets 10, and the starting value 5 reads as 0.5.
    Make tenSteps = [] {
        auto parameter = make<IntParam>(0, 10, CString("steps"));
        parameter->setValue(Variant(int32(5)), false);
        return parameter;
    };
    // The update argument is cut to an integer and then tested against zero: 0.9 becomes 0 and
    // stays silent, -1.5 becomes -1 and reports. Text counts as false, and so does a missing
    // argument. setSignalAlways is the exception, since without an argument it switches the flag
    // on. NaN is handled but leaves the value at 5.
    runCalls({
        {"setValue with update", integer, "setValue", {Variant(int32(5)), Variant(int32(1))}, true, "empty",
         "value", "int:5", 1},
        {"setValue without update", integer, "setValue", {Variant(int32(5))}, true, "empty", "value", "int:5", 0},
        {"setValue with update 0", integer, "setValue", {Variant(int32(5)), Variant(int32(0))}, true, "empty",
         "value", "int:5", 0},
        {"setValue's update cut toward zero", integer, "setValue", {Variant(int32(5)), Variant(0.9)}, true,
         "empty", "value", "int:5", 0},
        {"setValue's update from a double", integer, "setValue", {Variant(int32(5)), Variant(-1.5)}, true,
         "empty", "value", "int:5", 1},
        {"setValue's update from text is false", integer, "setValue", {Variant(int32(5)), Variant("1")}, true,
         "empty", "value", "int:5", 0},
        {"setValue from text", integer, "setValue", {Variant("12"), Variant(int32(1))}, true, "empty", "value",
         "int:12", 1},
        {"setValue unchanged", integer, "setValue", {Variant(int32(3)), Variant(int32(1))}, true, "empty",
         "value", "int:3", 0},
        {"fromString with update", integer, "fromString", {Variant("7"), Variant(int32(1))}, true, "empty",
         "value", "int:7", 1},
        {"fromString without update", integer, "fromString", {Variant("7")}, true, "empty", "value", "int:7", 0},
        {"fromString of a number is the empty text", [] { return stringParam("x"); }, "fromString",
         {Variant(int32(7))}, true, "empty", "value", "string:", 0},
        {"setNormalized with update", tenSteps, "setNormalized", {Variant(0.2), Variant(int32(1))}, true,
         "empty", "value", "int:2", 1},
        {"setNormalized from an integer", tenSteps, "setNormalized", {Variant(int32(1))}, true, "empty", "value",
         "int:10", 0},
        {"setNormalized from text is 0", tenSteps, "setNormalized", {Variant("1")}, true, "empty", "value",
         "int:0", 0},
        {"setNormalized refuses NaN", tenSteps, "setNormalized",
         {Variant(std::numeric_limits<double>::quiet_NaN()), Variant(int32(1))}, true, "empty", "value", "int:5",
         0},
        {"getNormalized", tenSteps, "getNormalized", {}, true, "float:0.5", "value", "int:5", 0},
        {"getNormalized of a text", [] { return stringParam("x"); }, "getNormalized", {}, true, "float:0", "value",
         "string:x", 0},
        {"setSignalAlways without argument", integer, "setSignalAlways", {}, true, "empty", "signalAlways",
         "int:1", 0},
        {"setSignalAlways off", [] { return withFlag(intParam(3), ParamFlags::kSignalAlways); },
         "setSignalAlways", {Variant(int32(0))}, true, "empty", "signalAlways", "int:0", 0},
        {"setSignalAlways on", integer, "setSignalAlways", {Variant(int32(1))}, true, "empty", "signalAlways",
         "int:1", 0},
        {"unknown method", integer, "bogus", {Variant(int32(1))}, false, "empty", "value", "int:3", 0},
        {"list methods on an integer", integer, "appendString", {Variant("x")}, false, "empty", "value", "int:3",
         0},
        {"setImage on an integer", integer, "setImage", {}, false, "empty", "value", "int:3", 0},
    });
}

TEST(ParamScript, IsTypeFollowsTheClassRecords) {
    Make list = listOfThree;
    // A menu parameter reports the same type number as a list, 4, so only isType with a class name
    // can tell the two apart.
    Make menu = [] { return make<MenuParam>(CString("menu")); };
    Make level = [] { return floatParam(1); };
    // The answer is 1 for the object's own class and for its ancestors, and 0 for siblings and
    // descendants. Unknown names, other kinds of value and a missing argument also give 0, and the
    // call still counts as handled.
    runCalls({
        {"own class", list, "isType", {Variant("ListParam")}, true, "int:1", "type", "int:4", 0},
        {"ancestor", list, "isType", {Variant("IntParam")}, true, "int:1", "type", "int:4", 0},
        {"root of the parameters", menu, "isType", {Variant("Parameter")}, true, "int:1", "type", "int:4", 0},
        {"object", level, "isType", {Variant("Object")}, true, "int:1", "type", "int:2", 0},
        {"sibling", list, "isType", {Variant("FloatParam")}, true, "int:0", "type", "int:4", 0},
        {"descendant", list, "isType", {Variant("MenuParam")}, true, "int:0", "type", "int:4", 0},
        {"no class of that name", list, "isType", {Variant("NoSuchClass")}, true, "int:0", "type", "int:4", 0},
        {"case-sensitive", list, "isType", {Variant("listparam")}, true, "int:0", "type", "int:4", 0},
        {"not a text", list, "isType", {Variant(int32(4))}, true, "int:0", "type", "int:4", 0},
        {"no argument", list, "isType", {}, true, "int:0", "type", "int:4", 0},
    });
}

TEST(ParamScript, SetCurveNamesACurve) {
    IntParam parameter(0, 10, "steps");
    Variant result;
    // Without an argument setCurve is not handled, unlike setFormatter, which takes a missing
    // argument as a request to remove.
    EXPECT_FALSE(parameter.invokeMethod(result, Message("setCurve")));
    EXPECT_EQ(parameter.getCurve(), nullptr);

    ASSERT_TRUE(parameter.invokeMethod(result, Message("setCurve", Variant("skew"))));
    IParamCurve* skew = parameter.getCurve();
    ASSERT_NE(skew, nullptr);
    // setCurve creates a curve of its own, so there is no pointer to compare with. A second curve
    // made from the same name supplies the class to check against.
    auto reference = adopt(ParamCurve::createCurve("skew"));
    EXPECT_EQ(nativeObjectCast(skew)->getClass(), nativeObjectCast(reference.get())->getClass());

    EXPECT_FALSE(parameter.invokeMethod(result, Message("setCurve")));  // no argument keeps it
    // The same pointer, not just the same class: the failed call has not replaced the curve by a
    // new one.
    EXPECT_EQ(parameter.getCurve(), skew);

    // An unknown name is handled and removes the curve. It does not keep the old one as the
    // missing argument does.
    ASSERT_TRUE(parameter.invokeMethod(result, Message("setCurve", Variant("nosuchcurve"))));
    EXPECT_EQ(parameter.getCurve(), nullptr);

    // A curve must be in place again, or the next check would pass without anything having been
    // removed.
    ASSERT_TRUE(parameter.invokeMethod(result, Message("setCurve", Variant("skew"))));
    ASSERT_TRUE(parameter.invokeMethod(result, Message("setCurve", Variant(int32(42)))));  // the text "42"
    EXPECT_EQ(parameter.getCurve(), nullptr);
    // None of the calls above has written to the shared result, neither the handled nor the
    // refused ones.
    EXPECT_TRUE(result.isEmpty());
}

TEST(ParamScript, SetFormatterTakesAFormatterOrRemovesIt) {
    auto percent = adopt(FormatterFactory::createFormatter("System.Percent"));
    // Without the formatter the comparisons below would be between null pointers and prove
    // nothing, so the test ends here.
    ASSERT_TRUE(percent);
    FloatParam parameter(0.0, 1.0, "level");
    Variant result;
    ASSERT_TRUE(parameter.invokeMethod(result, Message("setFormatter", Variant(percent.get()))));
    // The parameter uses the very object it was given and makes no copy.
    EXPECT_EQ(parameter.getFormatter(), percent.get());
    parameter.setValue(Variant(0.25), false);
    // The formatter takes part in the "string" property: 0.25 of a range from 0 to 1 reads as 25%.
    EXPECT_EQ(property(parameter, "string"), "string:25%");

    // An object that is no formatter. Passing it is handled and clears the formatter, so a wrong
    // object works like none.
    Object notAFormatter;
    ASSERT_TRUE(parameter.invokeMethod(result, Message("setFormatter", Variant(notAFormatter.asUnknown()))));
    EXPECT_EQ(parameter.getFormatter(), nullptr);

    // An empty Variant, a text, a number and a null object. The text is the name the formatter was
    // created by, which shows that setFormatter, unlike setCurve, does not look up names.
    const Variant removers[] = {Variant(), Variant("System.Percent"), Variant(int32(1)),
                                Variant(static_cast<IUnknown*>(nullptr))};
    for (const Variant& remover : removers) {
        SCOPED_TRACE(describe(remover));
        // Set again in every pass, since the pass before has removed it.
        parameter.setFormatter(percent.get());
        // For the empty Variant the count is 0, so that pass tests a call without any argument.
        // The others pass exactly one.
        Message call("setFormatter", &remover, remover.isEmpty() ? 0 : 1);
        ASSERT_TRUE(parameter.invokeMethod(result, call));
        EXPECT_EQ(parameter.getFormatter(), nullptr);
    }
    EXPECT_TRUE(result.isEmpty());
}

//------------------------------------------------------------------------------------------
// List, scroll, colour and image parameters
//------------------------------------------------------------------------------------------

TEST(ParamScript, ListMethods) {
    // Rows that append start from an empty list, so the new entry has index 0 and is the current
    // one, which makes it readable through "string".
    Make empty = [] { return make<ListParam>(CString("list")); };
    // For a list "max" is the last index: 0 after one entry, -1 after removeAll. getValueAt takes
    // an index, so 1.9 is cut to 1, text counts as 0, and an index outside the list is handled
    // with an empty result. selectValue looks for an entry's value instead: 5 selects index 1, and
    // 9, which no entry has, changes and reports nothing.
    runCalls({
        {"appendString", empty, "appendString", {Variant("a")}, true, "empty", "max", "int:0", 0},
        {"appendString of a number is an empty entry", empty, "appendString", {Variant(int32(7))}, true, "empty",
         "string", "string:", 0},
        {"appendValue", empty, "appendValue", {Variant(int32(7))}, true, "empty", "string", "string:7", 0},
        {"removeAll", listOfThree, "removeAll", {}, true, "empty", "max", "int:-1", 0},
        {"getValueAt of a text", listOfThree, "getValueAt", {Variant(int32(0))}, true, "string:a", "value",
         "int:0", 0},
        {"getValueAt of a value", listOfThree, "getValueAt", {Variant(int32(1))}, true, "int:5", "value", "int:0",
         0},
        {"getValueAt of a titled value", listOfThree, "getValueAt", {Variant(int32(2))}, true, "float:2.5",
         "value", "int:0", 0},
        {"getValueAt cuts a double", listOfThree, "getValueAt", {Variant(1.9)}, true, "int:5", "value", "int:0",
         0},
        {"getValueAt of text is 0", listOfThree, "getValueAt", {Variant("2")}, true, "string:a", "value", "int:0",
         0},
        {"getValueAt past the end", listOfThree, "getValueAt", {Variant(int32(3))}, true, "empty", "value",
         "int:0", 0},
        {"getValueAt before the start", listOfThree, "getValueAt", {Variant(int32(-1))}, true, "empty", "value",
         "int:0", 0},
        {"getValueAt far outside", listOfThree, "getValueAt", {Variant(1e300)}, true, "empty", "value", "int:0",
         0},
        {"getSelectedValue", listOfThree, "getSelectedValue", {}, true, "string:a", "value", "int:0", 0},
        {"getSelectedValue of an empty list", empty, "getSelectedValue", {}, true, "empty", "value", "int:0", 0},
        {"selectValue with update", listOfThree, "selectValue", {Variant(int32(5)), Variant(int32(1))}, true,
         "empty", "value", "int:1", 1},
        {"selectValue without update", listOfThree, "selectValue", {Variant(2.5)}, true, "empty", "value",
         "int:2", 0},
        {"selectValue of no entry", listOfThree, "selectValue", {Variant(int32(9)), Variant(int32(1))}, true,
         "empty", "value", "int:0", 0},
        {"the methods of every parameter", listOfThree, "setValue", {Variant(int32(2)), Variant(int32(1))}, true,
         "empty", "value", "int:2", 1},
        {"unknown", listOfThree, "bogus", {}, false, "empty", "value", "int:0", 0},
        {"menu", [] { return make<MenuParam>(CString("menu")); }, "appendValue", {Variant(int32(7))}, true,
         "empty", "string", "string:7", 0},
        {"palette list", [] { return make<PaletteParam>(CString("palette")); }, "appendString", {Variant("p")},
         true, "empty", "string", "string:p", 0},
    });
}

TEST(ParamScript, ListResultsHoldTheirOwnReferences) {
    ListParam list("list");
    list.appendString(String::fromASCII("entry"), -1);
    Variant result;
    // The text is fetched before the list is emptied. If the result only pointed into the entry,
    // the check after removeAll would read freed memory.
    ASSERT_TRUE(list.invokeMethod(result, Message("getSelectedValue")));
    list.removeAll();  // the entry and its text go
    EXPECT_EQ(describe(result), "string:entry");
}

TEST(ParamScript, ScrollPages) {
    struct Case {
        // A share of the whole scroll range: 0.25 means that four pages make up the range.
        float pageSize;
        int32 value;
        const char* numPages;
        const char* currentPage;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The smallest positive float, about 1.4e-45. Its reciprocal, about 7e44, lies beyond the
    // largest float of about 3.4e38, so the number of pages becomes infinite.
    const float tiniest = std::numeric_limits<float>::denorm_min();
    // numPages fits 1 / pageSize, rounded: 0.3 gives 3.33 and so 3, while 4 gives 0.25 and so 0. A
    // page size of 0 gives one page and no division. currentPage fits value / 100 / pageSize, cut:
    // 60 at 0.25 gives 2.4 and so 2. At the end of the range it can equal numPages, as 100 at 0.25
    // gives 4. NaN gives page 0.
    const Case cases[] = {
        {0.f, 60, "float:1", "int:0"},
        {0.3f, 0, "float:3", "int:0"},
        {0.4f, 0, "float:3", "int:0"},  // 2.5 rounds away from zero
        {0.25f, 60, "float:4", "int:2"},
        {0.25f, 100, "float:4", "int:4"},
        {0.5f, 49, "float:2", "int:0"},
        {0.7f, 100, "float:1", "int:1"},
        {1.f, 100, "float:1", "int:1"},
        {2.f, 100, "float:1", "int:0"},  // 0.5 rounds away from zero
        {4.f, 100, "float:0", "int:0"},
        {tiniest, 60, "float:inf", "int:2147483647"},  // saturated, not undefined
        {-tiniest, 60, "float:-inf", "int:-2147483648"},
        {nan, 60, "float:nan", "int:0"},
    };
    for (const Case& c : cases) {
        // std::to_string writes six decimals, so the tiniest sizes appear as 0.000000 and
        // -0.000000 in a failure message.
        SCOPED_TRACE(std::to_string(c.pageSize) + " at " + std::to_string(c.value));
        AutoPtr<Parameter> scroll = scrollParam(c.pageSize, c.value);
        EXPECT_EQ(property(*scroll, "numPages"), c.numPages);
        EXPECT_EQ(property(*scroll, "currentPage"), c.currentPage);
        // Working out the pages, even with infinite or NaN results, must leave the value as it was
        // set.
        EXPECT_EQ(property(*scroll, "value"), "int:" + std::to_string(c.value));
        // Both page properties are derived from the page size and the value, so they can be read
        // but a write is refused.
        EXPECT_FALSE(scroll->setProperty("numPages", Variant(int32(2))));
        EXPECT_FALSE(scroll->setProperty("currentPage", Variant(int32(2))));
    }
    // Only scroll parameters know the pages.
    IntParam plain(0, 100, "plain");
    EXPECT_EQ(property(plain, "numPages"), "unhandled");
}

TEST(ParamScript, ColourPalette) {
    ColorParam parameter("colour");
    // The property is known before a palette is set: it is answered with a null object and not
    // left unhandled.
    EXPECT_EQ(property(parameter, "palette"), "null");
    auto palette = adopt(CreateColorPalette());
    ASSERT_TRUE(parameter.setProperty("palette", Variant(palette.get())));
    Variant value;
    ASSERT_TRUE(parameter.getProperty(value, "palette"));
    ASSERT_TRUE(value.isObject());
    // The property hands out an interface pointer, so the check is for the same object and not for
    // the same address.
    EXPECT_TRUE(isSameObject(value.objectValue(), palette.get()));

    Object notAPalette;
    // An object that is no palette, a number, a text and a null object. Each is handled and leaves
    // the parameter without a palette.
    const Variant removers[] = {Variant(notAPalette.asUnknown()), Variant(int32(1)), Variant("palette"),
                                Variant(static_cast<IUnknown*>(nullptr))};
    for (const Variant& remover : removers) {
        SCOPED_TRACE(describe(remover));
        // Each pass needs a palette to lose, and the pass before has taken it away.
        parameter.setPalette(palette.get());
        ASSERT_TRUE(parameter.setProperty("palette", remover));
        EXPECT_EQ(parameter.getPalette(), nullptr);
    }
    // The properties of every parameter stay.
    EXPECT_EQ(property(parameter, "type"), "int:6");
    // The value passes through unchanged: 0x11223344 is 287454020 in decimal. Had its four bytes
    // been reordered, the number would differ.
    ASSERT_TRUE(parameter.setProperty("value", Variant(int32(0x11223344))));
    EXPECT_EQ(property(parameter, "value"), "int:287454020");
    EXPECT_FALSE(parameter.setProperty("bogus", Variant(int32(0))));
}

TEST(ParamScript, ImageProviderSetImage) {
    auto image = adopt(CreateImage(2, 2));
    // A plain object without an image. It must count as no image, not as an error.
    Object notAnImage;
    struct Case {
        const char* label;
        std::vector<Variant> arguments;
        // Tells whether the provider should hold the image afterwards. It also decides the
        // starting state, which is always the opposite.
        bool image;
        int32 controllerCalls;
    };
    // The update argument follows the same rule as for setValue: 1 and 1.5 report, 0 and a missing
    // one do not. Clearing the image is a change as well, so an object without an image reports
    // once when update is set.
    const Case cases[] = {
        {"image", {Variant(image.get())}, true, 0},
        {"image with update", {Variant(image.get()), Variant(int32(1))}, true, 1},
        {"image with a double update", {Variant(image.get()), Variant(1.5)}, true, 1},
        {"image with update 0", {Variant(image.get()), Variant(int32(0))}, true, 0},
        {"no image in an object", {Variant(notAnImage.asUnknown()), Variant(int32(1))}, false, 1},
        {"a text", {Variant("image")}, false, 0},
        {"no argument", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImageProvider provider("image");
        // Rows that expect no image start with one, so that removing it is a real change. This
        // happens before the controller is connected and is therefore not counted.
        if (!c.image)
            provider.setImage(image.get(), false);
        RecordingController controller;
        provider.connect(controller.asController(), 1);
        Message call("setImage", c.arguments.data(), int32(c.arguments.size()));
        Variant result;
        // Handled in every row, including the call without arguments, which removes the image.
        ASSERT_TRUE(provider.invokeMethod(result, call));
        EXPECT_TRUE(result.isEmpty());
        EXPECT_EQ(provider.getImage(), c.image ? image.get() : nullptr);
        EXPECT_EQ(int32(controller.log.size()), c.controllerCalls);
    }
    ImageProvider provider("image");
    Variant result;
    // isType belongs to the table of Parameter, so this shows that a class with its own setImage
    // still passes other methods on to its parent.
    ASSERT_TRUE(provider.invokeMethod(result, Message("isType", Variant("ImageProvider"))));
    EXPECT_EQ(describe(result), "int:1");
}

//------------------------------------------------------------------------------------------
// Declared tables
//------------------------------------------------------------------------------------------

std::string methodTable(const MethodDefinition* methods) {
    // A table ends at the entry whose name is null, and a null table gives the empty text. Missing
    // arguments are written as "-", which keeps them apart from an empty argument text, while a
    // missing result type adds nothing.
    std::string text;
    for (; methods && methods->name; methods++)
        text.append(methods->name)
            .append("(")
            .append(methods->arguments ? methods->arguments : "-")
            .append(")")
            .append(methods->resultType ? methods->resultType : "")
            .append(";");
    return text;
}

class PropertyNames : public Object, public IPropertyCollector {
public:
    // Types and methods get a form of their own, "[...]" and "name();". The expected text has
    // neither, so the comparison would also fail if the parameter reported something other than
    // properties.
    void addType(ITypeInfo& type) override { text.append("[").append(type.getClassName()).append("]"); }
    void addMethod(const MethodDefinition& method) override { text.append(method.name).append("();"); }
    void addProperty(const PropertyDefinition& definition) override {
        char type[16];
        // Types are written in hexadecimal, as in the expected text: "type:101" stands for the
        // number 0x101.
        std::snprintf(type, sizeof type, "%x", unsigned(definition.type));
        text.append(definition.name).append(":").append(type).append(";");
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
    tresult queryInterface(const UID& iid, void** object) override { return Object::queryInterface(iid, object); }
    std::string text;
};

TEST(ParamScript, DeclaredTables) {
    // Compared character by character, with argument names, types and default values, so any edit
    // to a declaration has to be repeated here.
    EXPECT_EQ(methodTable(Parameter::metaClass.methods),
              "setValue(value: variant, update: bool = false);"
              "fromString(str: string, update: bool = false);"
              "setNormalized(value: float, upate: bool = false);"
              "getNormalized()float;"
              "setFormatter(formatter: Formatter);"
              "setCurve(curve: string);"
              "isType(type: string)bool;"
              "setSignalAlways(state: bool = true);");
    // A record declares only the methods its own class adds. Those of Parameter are not repeated.
    EXPECT_EQ(methodTable(ListParam::metaClass.methods),
              "appendString(str: string);appendValue(value: variant);removeAll(-);");
    EXPECT_EQ(methodTable(ImageProvider::metaClass.methods), "setImage(image: Object, update: bool);");
    for (const MetaClass* record : {&IntParam::metaClass, &FloatParam::metaClass, &ScrollParam::metaClass,
                                    &StringParam::metaClass, &MenuParam::metaClass, &ColorParam::metaClass}) {
        SCOPED_TRACE(record->getName());
        EXPECT_EQ(record->methods, nullptr);  // the parent's table answers for them
        EXPECT_EQ(record->properties, nullptr);
    }

    // Every parameter lists the ten properties of the root record.
    const char* properties =
        "type:101;value:5;min:5;max:5;default:5;name:301;string:301;enabled:401;signalAlways:401;reverse:401;";
    // The collector appends to its text and does not clear it, so each parameter below gets a new
    // one.
    PropertyNames names;
    ListParam list("list");
    EXPECT_TRUE(list.getPropertyNames(names));
    EXPECT_EQ(names.text, properties);
    PropertyNames toggleNames;
    Parameter toggle("toggle");
    // A plain Parameter and a ListParam must give the same text in the same order, which shows
    // that the list adds no declared property.
    EXPECT_TRUE(toggle.getPropertyNames(toggleNames));
    EXPECT_EQ(toggleNames.text, properties);
}

// A script makes parameters through a container and works them through their own tables; the
// container's controller hears only what the script asks to be told.
TEST(ParamScript, ThroughTheContainer) {
    // Declared before the container, so it is destroyed after it and the container's pointer stays
    // valid throughout.
    RecordingController controller;
    ParamContainer container;
    // Set before any parameter is made. The list that addList creates below reports to this
    // controller without a connect call of its own.
    container.setController(controller.asController());
    Variant made;
    ASSERT_TRUE(container.invokeMethod(made, Message("addList", Variant("mode"))));
    // The Variant holds an interface pointer, while methods and properties are reached through
    // Object. The cast pointer is borrowed and must not be released here.
    auto* mode = nativeCast<Object>(made.objectValue());
    ASSERT_NE(mode, nullptr);
    Variant result;
    ASSERT_TRUE(mode->invokeMethod(result, Message("appendString", Variant("off"))));
    ASSERT_TRUE(mode->invokeMethod(result, Message("appendString", Variant("on"))));
    // Selects entry 1 without telling the controller. This step is needed for the next call: a
    // list still at 0 would see setValue(0) as no change and report nothing.
    ASSERT_TRUE(mode->setProperty("string", Variant("on")));
    EXPECT_TRUE(controller.log.empty());
    // The second argument asks for the update, so this is the only step that the controller hears
    // of.
    ASSERT_TRUE(mode->invokeMethod(result, Message("setValue", Variant(int32(0)), Variant(int32(1)))));
    EXPECT_EQ(controller.log, (Log{"changed mode"}));

    // Looks the list up by the name it was made with and puts the answer into the same Variant.
    ASSERT_TRUE(container.invokeMethod(made, Message("lookup", Variant("mode"))));
    Variant value;
    // "off" is the entry that setValue has just selected through the other pointer, so the lookup
    // has reached the same parameter.
    ASSERT_TRUE(nativeCast<Object>(made.objectValue())->getProperty(value, "string"));
    EXPECT_EQ(describe(value), "string:off");
    ASSERT_TRUE(mode->invokeMethod(result, Message("isType", Variant("ListParam"))));
    EXPECT_EQ(describe(result), "int:1");
}

}  // namespace param_script_test
