// Texts that become values, and texts that do not: fromString answers why it refused a text
// (what could not be read, and as what), and a refused text leaves the value as it was.
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parameters.h"
#include "quorix/object/formatter.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

// A parameter of the kind with the formatter made by name (null: none), as the component
// builder gives a range its units.
AutoPtr<IParameter> make(std::function<Parameter*()> create, const char* units) {
    // The factories return a freshly made parameter with its first reference still open. adopt
    // takes that reference over, so a factory must not keep or release the object itself.
    AutoPtr<IParameter> parameter = adopt(create()->asParameter());
    if (units) {
        auto formatter = adopt(FormatterFactory::createFormatter(units));
        EXPECT_NE(formatter.get(), nullptr) << units;
        Variant min, max;
        parameter->getMin(min);
        parameter->getMax(max);
        // Not every formatter works on a range. Those that offer IFormatterRange get the
        // parameter's own limits, and the others go on unchanged.
        if (auto range = queryInterfacePtr<IFormatterRange>(formatter.get()))
            range->setRange(min, max);
        // The local formatter pointer ends with this block, so from here on the parameter's own
        // reference keeps the formatter alive.
        parameter->setFormatter(formatter.get());
    }
    return parameter;
}

// Reads the value back through the parameter's formatter, so the expected texts carry its
// notation: a gain of 1.0 comes back as "0 dB" and not as "1.00".
std::string textOf(IParameter* parameter) {
    String text;
    parameter->toString(text);
    return toUTF8(text);
}

// The upper limit is a linear gain: 20 * log10(3.1622) is just about 10, which is why "40" ends at
// "+10.0". The start value 1.0 is 0 dB, the text that the refused rows expect.
Parameter* volume() {
    auto* parameter = new FloatParam(0.0, 3.1622, "volume");
    parameter->setValue(Variant(1.0), false);
    return parameter;
}
// Starts in the middle of the range, which prints as "<C>". A refused text must leave exactly
// that.
Parameter* pan() {
    auto* parameter = new FloatParam(0.0, 1.0, "pan");
    parameter->setValue(Variant(0.5), false);
    return parameter;
}
// Starts at 120, away from both limits, so a refused text cannot be confused with one bounded to
// 10 or 400.
Parameter* tempo() {
    auto* parameter = new FloatParam(10.0, 400.0, "tempo");
    parameter->setValue(Variant(120.0), false);
    return parameter;
}
Parameter* toggle() {
    return new Parameter("mute");
}
Parameter* integer() {
    return new IntParam(0, 10, "count");
}
Parameter* number() {
    return new FloatParam(0.0, 10.0, "number");
}
// The first entry is the current one at the start, so "Off" is what must remain after the refused
// text "Write".
Parameter* list() {
    auto* parameter = new ListParam("mode");
    parameter->appendString(String::fromASCII("Off"), -1);
    parameter->appendString(String::fromASCII("Read"), -1);
    return parameter;
}
// Takes any text as its value, so "nan" is read here while the number kinds refuse it.
Parameter* text() {
    return new StringParam("label");
}

TEST(ParamTextTest, ARefusedTextSaysWhatCouldNotBeReadAndAsWhat) {
    // The message column decides three checks at once: null means ok(), kDone and an empty
    // message, while a text means not ok(), kUnreadable and exactly that message.
    struct Case {
        const char* what;
        std::function<Parameter*()> create;
        const char* units;
        const char* text;
        const char* message;  // null: read
        const char* after;    // the value's text afterwards
    } cases[] = {
        {"volume", volume, "gain.db.value", "-6", nullptr, "-6.0"},
        {"volume", volume, "gain.db.value", "abc", "cannot read \"abc\" as a gain in dB", "0 dB"},
        {"volume", volume, "gain.db.value", "nan", "cannot read \"nan\" as a gain in dB", "0 dB"},
        {"volume", volume, "gain.db.value", "inf", "cannot read \"inf\" as a gain in dB", "0 dB"},
        {"volume", volume, "gain.db.value", "1e308", "cannot read \"1e308\" as a gain in dB", "0 dB"},
        {"volume", volume, "gain.db.value", "40", nullptr, "+10.0"},  // bounded to the range: no error
        {"pan", pan, "pan.100", "L50", nullptr, "L50"},
        {"pan", pan, "pan.100", "0.25", "cannot read \"0.25\" as a pan position (L<number>, <C> or R<number>)", "<C>"},
        {"pan", pan, "pan.100", "left", "cannot read \"left\" as a pan position (L<number>, <C> or R<number>)", "<C>"},
        {"tempo", tempo, "bpm.value", "nan", "cannot read \"nan\" as a tempo in BPM", "120.00"},
        {"tempo", tempo, "bpm.value", "500", nullptr, "400.00"},
        {"toggle", toggle, nullptr, "2", "cannot read \"2\" as on or off (on/off, yes/no, true/false or 1/0)", "0"},
        {"toggle", toggle, nullptr, "0.5", "cannot read \"0.5\" as on or off (on/off, yes/no, true/false or 1/0)", "0"},
        {"toggle", toggle, nullptr, "1", nullptr, "1"},
        {"toggle", toggle, nullptr, "Off", nullptr, "0"},
        {"toggle", toggle, nullptr, "YES", nullptr, "1"},
        {"toggle", toggle, nullptr, "1.0", nullptr, "1"},
        {"toggle", toggle, nullptr, "false", nullptr, "0"},
        {"integer", integer, nullptr, "x", "cannot read \"x\" as a whole number", "0"},
        {"number", number, nullptr, "nan", "cannot read \"nan\" as a number", "0.00"},
        {"number", number, nullptr, "-inf", "cannot read \"-inf\" as a number", "0.00"},
        {"number", number, nullptr, "2.5", nullptr, "2.50"},
        {"list", list, nullptr, "Write", "cannot read \"Write\" as an entry of the list", "Off"},
        {"list", list, nullptr, "Read", nullptr, "Read"},
        {"string", text, nullptr, "nan", nullptr, "nan"},
    };
    // Each row builds its own parameter, so a value accepted in one row cannot show up as the
    // start value of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.text);
        AutoPtr<IParameter> parameter = make(c.create, c.units);
        const ParamTextResult result = parameter->fromString(String::fromASCII(c.text), true);
        EXPECT_EQ(result.ok(), c.message == nullptr);
        EXPECT_EQ(result.code, c.message ? ParamTextResult::kUnreadable : ParamTextResult::kDone);
        EXPECT_EQ(toUTF8(result.getMessage()), c.message ? c.message : "");
        // For a refused row this is the start value from the factory. For a bounded one it is the
        // limit: "500" is read as a tempo, succeeds and is stored as 400.
        EXPECT_EQ(textOf(parameter.get()), c.after);
    }
}

// An alias has no value of its own to write to. Without an original it answers kNoTarget, which is
// different from kUnreadable: the text "5" is readable, but there is nowhere to put it.
TEST(ParamTextTest, AnAliasWithoutOriginalTakesNoText) {
    auto alias = adopt(new AliasParam("alias"));
    const ParamTextResult result = alias->asParameter()->fromString(String::fromASCII("5"), true);
    EXPECT_EQ(result.code, ParamTextResult::kNoTarget);
    EXPECT_EQ(toUTF8(result.getMessage()), "nothing takes the text \"5\"");

    auto original = adopt(new IntParam(0, 10, "i"));
    // From here on the alias passes texts to the original, so the refusal below names the kind of
    // the original, a whole number.
    alias->setOriginal(original->asParameter());
    EXPECT_EQ(toUTF8(alias->asParameter()->fromString(String::fromASCII("x"), true).getMessage()),
              "cannot read \"x\" as a whole number");
    EXPECT_TRUE(alias->asParameter()->fromString(String::fromASCII("7"), true));
    // Asks the original and not the alias, which shows that the text given to the alias changed
    // the value behind it.
    EXPECT_EQ(original->getIntValue(), 7);
}

// A formatter decides the wording before the type does: "System.PercentInt" on an integer gives "a
// percentage", although the integer type alone would give "a whole number". The type only matters
// in the rows without units.
TEST(ParamTextTest, TheInputIsNamedAfterTheUnitOrElseTheKind) {
    struct Case {
        const char* units;  // null: none
        int32 type;
        const char* input;
    } cases[] = {
        {"gain.db", ParamType::kFloat, "a gain in dB"},
        {"gain.1.value", ParamType::kFloat, "a gain in dB"},
        {"freq.0", ParamType::kFloat, "a frequency in Hz (kHz with k)"},
        {"ms.fine", ParamType::kFloat, "a time in ms"},
        {"time", ParamType::kFloat, "a time in ms or s"},
        {"bpm", ParamType::kFloat, "a tempo in BPM"},
        {"pan/~/R", ParamType::kFloat, "a pan position (L<number>, <C> or R<number>)"},
        {"percent.1", ParamType::kFloat, "a percentage"},
        {"System.PercentInt", ParamType::kInteger, "a percentage"},
        {"int", ParamType::kInteger, "a whole number"},
        {nullptr, ParamType::kToggle, "on or off (on/off, yes/no, true/false or 1/0)"},
        {nullptr, ParamType::kScroll, "a whole number"},
        {nullptr, ParamType::kList, "an entry of the list"},
        {nullptr, ParamType::kColor, "a colour"},
        {nullptr, ParamType::kString, "a value"},
    };
    for (const Case& c : cases) {
        // The row without units needs an empty AutoPtr of the same type, so that describeTextInput
        // receives null and falls back to the type.
        auto formatter = c.units ? adopt(FormatterFactory::createFormatter(c.units)) : AutoPtr<IFormatter>();
        // Wrapping the result in std::string makes the check compare characters. Two plain char
        // pointers would be compared by address.
        EXPECT_EQ(std::string(Parameter::describeTextInput(formatter.get(), c.type)), c.input)
            << (c.units ? c.units : "none");
    }
}

}  // namespace
