// Media time parameters: values in seconds, texts with displayed offsets, steps, lengths, the
// format and frame rate choices, and their display fields (carries, separators, widths, ranges).
#include "../framework/params/params_test_support.h"
#include "music_time.h"

#include "quorix/music/mediatimeparams.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/identifiers.h"
#include "quorix/storage/configuration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

using namespace TimeFormats;

// The format is set before the time so that the two agree and the time is stored as given. That
// matters with a null context, where a time in another format could not be converted.
AutoPtr<MediaTimeParam> newParam(MediaTimeContext* context, TimeFormat format, double time = 0.0) {
    auto param = adopt(new MediaTimeParam("time", context));
    param->setFormat(format);
    param->setTime(MediaTime(context, format, time), false);
    return param;
}

std::string textOf(IParameter& param) {
    String out;
    param.toString(out);
    return toUTF8(out);
}

// The slots start at -7, so a count larger than the number of fields written would show up in the
// result. A count of zero or less gives an empty list, as for a length without a start.
std::vector<int32> fieldsOf(ITimeFields& fields) {
    int32 values[ITimeFields::kMaxFields] = {-7, -7, -7, -7, -7};
    const int32 count = fields.getFields(values);
    return std::vector<int32>(values, values + (count > 0 ? count : 0));
}

// The configuration options that show offsets, off again at the end.
struct OffsetsShown {
    // The registry outlives the test, so the destructor is what keeps the offsets out of tests
    // that run later, also when an ASSERT leaves the test early. It writes 0, not the value found
    // before.
    OffsetsShown() { set(1); }
    ~OffsetsShown() { set(0); }
    static void set(int32 value) {
        for (const char* key : {"Seconds", "Musical", "Frames"})
            Registry::instance().setValue("Media.TimeOffsetDisplayed", key, Variant(value));
    }
};

TEST(MediaTimeParamTest, ValueInSeconds) {
    auto context = newTimeContext();
    auto param = newParam(context.get(), kSeconds);
    Variant value, max;
    param->getValue(value);
    param->getMax(max);
    EXPECT_EQ(value.asDouble(), 0.0);
    EXPECT_EQ(max.asDouble(), 1.0);
    EXPECT_EQ(param->getType(), ParamType::kMediaTime);
    param->setValue(Variant(0.25), false);
    EXPECT_FLOAT_EQ(param->getNormalized(), 0.25f) << "with the maximum of 1 s the normalised value is the time";
    param->setNormalized(0.75f, false);
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 0.75);

    // setValue and getValue work in seconds whatever the format, while getTime gives the time in
    // the parameter's format. At 120 quarters per minute a second holds two quarters, so 2 s are
    // stored as 4.0 and read back as 2.0.
    auto musical = newParam(context.get(), kMusical);
    musical->setValue(Variant(int64(2)), false);
    EXPECT_DOUBLE_EQ(musical->getTime().getTime(), 4.0) << "2 s at 120 quarter notes per minute";
    musical->getValue(value);
    EXPECT_DOUBLE_EQ(value.asDouble(), 2.0);
    musical->setValue(Variant(String::fromASCII("3")), false);
    EXPECT_DOUBLE_EQ(musical->getTime().getTime(), 0.0) << "other kinds count as 0";
    musical->setValue(Variant(std::nan("")), false);
    EXPECT_DOUBLE_EQ(musical->getTime().getTime(), 0.0) << "not a number is refused";
    musical->setMax(Variant(int64(300)));
    musical->getMax(max);
    EXPECT_EQ(max.asDouble(), 300.0);

    // Without a context a time in another format cannot change.
    auto bare = newParam(nullptr, kMusical);
    bare->setValue(Variant(2.0), false);
    bare->getValue(value);
    EXPECT_EQ(value.asDouble(), 0.0);
    // The marker text shows that toString leaves the string alone when it cannot print, rather
    // than clearing it.
    String untouched = String::fromASCII("keep");
    bare->toString(untouched);
    EXPECT_EQ(toUTF8(untouched), "keep");
    bare->fromString(String::fromASCII("2.1.1.0"), false);
    EXPECT_EQ(bare->getTime().getTime(), 0.0);
}

TEST(MediaTimeParamTest, ChangesReachObserversAndTheController) {
    auto context = newTimeContext();
    auto param = newParam(context.get(), kSeconds);
    RecordingController controller;
    param->connect(controller.asController(), 0);
    Watch watch(param.get());

    // Quarter 4 is 2 s at 120 quarters per minute: the time is converted to the parameter's own
    // format before it is stored. Both the controller and the observer hear of the change.
    param->setTime(MediaTime(context.get(), kMusical, 4.0), true);
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 2.0);
    EXPECT_EQ(controller.log, Log{"changed time"});
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    param->setTime(MediaTime(context.get(), kSeconds, 2.0), true);
    EXPECT_EQ(controller.log.size(), 1u) << "the same time is no change";

    // A change of the context reaches every parameter on it, with its value unchanged.
    watch.clear();
    // The tempo entry is 0.25 s per quarter, twice as fast as before. The stored 2 s do not move,
    // but their musical reading does: setFormat below finds 2 / 0.25 = 8 quarters.
    setTempos(*context, {{0.0, 0.25}});
    context->signal(Message(Signals::kChanged));
    EXPECT_EQ(watch.flushed(), Log{"changed"});
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 2.0);

    param->setFormat(kMusical);
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 8.0) << "converted at the new tempo";
    // Without a context 5 s cannot be turned into frames, and the time falls to 0 instead of
    // keeping the number 5 under a new format.
    auto bare = newParam(nullptr, kSeconds, 5.0);
    bare->setFormat(kFrames);
    EXPECT_EQ(bare->getTime().getTime(), 0.0);
}

TEST(MediaTimeParamTest, TextsWithDisplayedOffsets) {
    auto context = newTimeContext();
    auto seconds = newParam(context.get(), kSeconds, 1.5);
    auto frames = newParam(context.get(), kFrames, 25.0);
    auto musical = newParam(context.get(), kMusical, 4.0);
    EXPECT_EQ(textOf(*seconds), "00:00:01.500");
    EXPECT_EQ(textOf(*frames), "00:00:01:00");
    EXPECT_EQ(textOf(*musical), "0002.01.01.00");

    OffsetsShown shown;
    // The offsets are 3600 s for seconds, 10 s for frames and 4 bars. So 1.5 s gains an hour,
    // frame 25 at 25 fps is 1 s and shows as 11 s, and bar 2 shows as bar 6.
    ASSERT_TRUE(context->setOffsets(3600.0, 10.0, 4));
    setTimeZones(*context, {{0.0, 1000.0}});
    EXPECT_EQ(textOf(*seconds), "01:00:01.500");
    EXPECT_EQ(textOf(*frames), "00:00:11:00");
    EXPECT_EQ(textOf(*musical), "0006.01.01.00") << "the bar offset enters through the context";

    // Reading takes the offset off again: 01:00:03 less an hour is 3 s, 12 s less 10 is 2 s or 50
    // frames, and bar 7 less 4 is bar 3, which starts at quarter 8. Printing and reading have to
    // stay inverse, or confirming a shown text would move the time.
    seconds->fromString(String::fromASCII("01:00:03.000"), false);
    EXPECT_DOUBLE_EQ(seconds->getTime().getTime(), 3.0);
    frames->fromString(String::fromASCII("00:00:12:00"), false);
    EXPECT_DOUBLE_EQ(frames->getTime().getTime(), 50.0);
    musical->fromString(String::fromASCII("7.1.1.0"), false);
    EXPECT_DOUBLE_EQ(musical->getTime().getTime(), 8.0);
    seconds->fromString(String::fromASCII("nothing"), false);
    EXPECT_DOUBLE_EQ(seconds->getTime().getTime(), 3.0) << "a text that does not read changes nothing";

    // The flag overrules the option for this parameter, both for its own time and for a value
    // passed to printValue, so 2.5 shows without the hour.
    seconds->timeFlags |= MediaTimeParam::kNoDisplayOffset;
    EXPECT_EQ(textOf(*seconds), "00:00:03.000");
    String printed;
    seconds->printValue(printed, Variant(2.5));
    EXPECT_EQ(toUTF8(printed), "00:00:02.500");
}

TEST(MediaTimeParamTest, Steps) {
    auto context = newTimeContext();
    // The times from and to are in the format of the case. From 3.8, 4.0 and 5.0 a bar forward
    // ends at 8.0, so the step lands on a bar line instead of adding four quarters. Seconds do not
    // snap: 0.4 goes to 1.4. Steps back by bars and seconds stop at 0, while frames may go
    // negative.
    struct Case {
        const char* name;
        int32 unit;
        TimeFormat format;
        double from;
        bool forward;
        double to;
    } cases[] = {
        {"bar forward from just before a bar line", MediaTimeParam::kStepBars, kMusical, 3.8, true, 8.0},
        {"bar forward from a bar line", MediaTimeParam::kStepBars, kMusical, 4.0, true, 8.0},
        {"bar forward from inside a bar", MediaTimeParam::kStepBars, kMusical, 5.0, true, 8.0},
        {"bar back", MediaTimeParam::kStepBars, kMusical, 5.0, false, 0.0},
        {"bar back from the first bar", MediaTimeParam::kStepBars, kMusical, 2.0, false, 0.0},
        {"bar forward, time in seconds", MediaTimeParam::kStepBars, kSeconds, 0.0, true, 2.0},
        {"second forward", MediaTimeParam::kStepSeconds, kSeconds, 0.4, true, 1.4},
        {"second back stops at 0", MediaTimeParam::kStepSeconds, kSeconds, 0.4, false, 0.0},
        {"frame back below 0", MediaTimeParam::kStepFrames, kFrames, 0.0, false, -1.0},
        {"frame forward, time in seconds", MediaTimeParam::kStepFrames, kSeconds, 1.0, true, 1.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto param = newParam(context.get(), c.format, c.from);
        param->stepUnit = c.unit;
        if (c.forward)
            param->increment();
        else
            param->decrement();
        EXPECT_NEAR(param->getTime().getTime(), c.to, 1e-12);
    }
    // Steps over a change to 3/4 at bar 3 (quarter 8).
    setSignatures(*context, {{8.0, 3, 4}});
    // The bar at 8 holds three quarters, so the steps go from 8 to 11 and back to 8. The next step
    // back takes off the same three and gives 5, inside the 4/4 bar that starts at 4, and lands on
    // that bar line.
    auto param = newParam(context.get(), kMusical, 8.0);
    param->increment();
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 11.0);
    param->decrement();
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 8.0);
    param->decrement();
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 4.0) << "back by the length of the bar that holds the time";

    // Stepping seconds by a second would need no conversion, yet the parameter stays where it is
    // without a context.
    auto bare = newParam(nullptr, kSeconds, 1.0);
    bare->stepUnit = MediaTimeParam::kStepSeconds;
    bare->increment();
    EXPECT_EQ(bare->getTime().getTime(), 1.0) << "no steps without a context";
}

TEST(MediaTimeParamTest, CopiesShareTheContext) {
    auto context = newTimeContext();
    auto param = newParam(context.get(), kFrames, 12.0);
    param->stepUnit = MediaTimeParam::kStepFrames;
    param->maxSeconds = 60.0;
    param->timeFlags = MediaTimeParam::kShowFrameTenths;
    auto copy = adopt(static_cast<MediaTimeParam*>(param->clone()));
    EXPECT_EQ(copy->getContext(), context.get());
    EXPECT_EQ(copy->getTime().getTime(), 12.0);
    EXPECT_EQ(copy->stepUnit, MediaTimeParam::kStepFrames);
    EXPECT_EQ(copy->maxSeconds, 60.0);
    EXPECT_EQ(copy->timeFlags, uint32(MediaTimeParam::kShowFrameTenths));
    Watch watch(copy.get());
    context->signal(Message(Signals::kChanged));
    EXPECT_EQ(watch.flushed(), Log{"changed"}) << "the copy observes the context too";
    // After these two lines the test holds no reference to the context, so the copy has to keep it
    // alive by itself: the text needs the frame rate. Twelve frames stay below the 25 of a second,
    // hence 00:00:00:12.
    param = nullptr;
    context = nullptr;
    EXPECT_EQ(textOf(*copy), "00:00:00:12");
}

TEST(MediaTimeLengthParamTest, LengthsFromTheStart) {
    auto context = newTimeContext();
    setSignatures(*context, {{8.0, 3, 4}});
    // A length is split by the bars that begin at its start. From quarter 8, in 3/4, 7.25 quarters
    // are two bars, one beat and one sixteenth; from quarter 0, in 4/4, they would be one bar,
    // three beats and one sixteenth.
    auto start = newParam(context.get(), kMusical, 8.0);
    auto length = adopt(new MediaTimeLengthParam("remaining", start.get()));
    EXPECT_EQ(length->getContext(), context.get());
    EXPECT_TRUE(length->timeFlags & MediaTimeParam::kNoDisplayOffset);
    length->setFormat(kMusical);
    length->setTime(MediaTime(context.get(), kMusical, 7.25), false);  // two 3/4 bars, a beat, a sixteenth
    EXPECT_EQ(textOf(*length), "0002.01.01.00");
    length->musicalStyle = TimeTextStyle::kPlain;
    EXPECT_EQ(textOf(*length), "2.01.01.00");
    length->musicalStyle = TimeTextStyle::kCompact;
    EXPECT_EQ(textOf(*length), "2");
    // The compact text dropped the beat and the sixteenth. The held length fills in the fields
    // that are not typed, so reading the shown text back does not shorten it to 6 quarters.
    length->fromString(String::fromASCII("2"), false);
    EXPECT_DOUBLE_EQ(length->getTime().getTime(), 7.25) << "fields not read stay: the same length back";
    length->fromString(String::fromASCII("1.2.3.50"), false);
    // In quarters: one 3/4 bar is 3, two beats are 2, three sixteenths are 0.75, and 50 of the 100
    // ticks in a sixteenth are 0.125.
    EXPECT_DOUBLE_EQ(length->getTime().getTime(), 3.0 + 2.0 + 0.75 + 0.125);
    length->fromString(String::fromASCII("x"), false);
    EXPECT_DOUBLE_EQ(length->getTime().getTime(), 5.875) << "a text that does not read changes nothing";

    // Fields: whole bars, beats, sixteenths and ticks from 0; ranges from the start's signature.
    EXPECT_EQ(fieldsOf(*length), (std::vector<int32>{1, 2, 3, 50}));
    int32 fields[ITimeFields::kMaxFields] = {0, 1, 0, 0, 0};
    EXPECT_EQ(length->setFields(fields, -1), 4);
    EXPECT_DOUBLE_EQ(length->getTime().getTime(), 1.0) << "the sign is not used";
    int32 minima[5] = {}, maxima[5] = {};
    EXPECT_EQ(length->getFieldRanges(minima, maxima), 4);
    // Lengths count from 0, so the maxima lie one below the number of units: 2 for the three beats
    // of a bar, 3 for the four sixteenths of a beat.
    EXPECT_EQ(std::vector<int32>(maxima, maxima + 4), (std::vector<int32>{9998, 2, 3, 98}));
    EXPECT_EQ(std::vector<int32>(minima, minima + 4), (std::vector<int32>{0, 0, 0, 0}));

    // The start's changes are the length's.
    Watch watch(length.get());
    // Moving the start to quarter 4 puts the length into 4/4, so it may split into other fields
    // while its own time stays 1 quarter. Whoever shows the length has to hear of it.
    start->setTime(MediaTime(context.get(), kMusical, 4.0), false);
    EXPECT_EQ(watch.flushed(), (Log{"changed"}));
    EXPECT_DOUBLE_EQ(length->getTime().getTime(), 1.0);

    // Other formats read and print plain times.
    length->setFormat(kSeconds);
    EXPECT_EQ(textOf(*length), "00:00:00.500");
}

// Fault: a length parameter was made by its class name, and its constructor read the start
// parameter's context through a null pointer.
TEST(MediaTimeLengthParamTest, NeedsItsStart) {
    const MetaClass* record = ClassRegistry::instance().findClass("MediaTimeLengthParam");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isAbstract()) << "not made by name";
    EXPECT_EQ(record->createObject(), nullptr);

    // No start means no context. Reading, stepping and setting fields then leave the time at 0,
    // and setFields reports 0 fields taken.
    auto length = adopt(new MediaTimeLengthParam("alone", nullptr));
    EXPECT_EQ(length->getContext(), nullptr);
    length->setFormat(kMusical);
    length->fromString(String::fromASCII("2.1.1.0"), true);
    length->increment();
    int32 fields[ITimeFields::kMaxFields] = {1, 1, 1, 1, 0};
    EXPECT_EQ(length->setFields(fields, 1), 0);
    EXPECT_EQ(fieldsOf(*length), std::vector<int32>{});
    String text = String::fromASCII("keep");
    length->toString(text);
    EXPECT_EQ(toUTF8(text), "keep");
    EXPECT_EQ(length->getTime().getTime(), 0.0);
}

TEST(MediaTimeChoiceTest, FormatsAndFrameRates) {
    MediaTimeFormatParam formats("format");
    ASSERT_EQ(formats.countEntries(), 4);
    const char* const titles[] = {"Seconds", "Samples", "Bars", "Frames"};
    for (int32 i = 0; i < 4; i++) {
        String title;
        formats.printValue(title, Variant(i));
        EXPECT_EQ(toUTF8(title), titles[i]);
        Variant value;
        formats.getValueAt(value, i);
        EXPECT_EQ(value.asInt(), i);
    }
    RecordingController controller;
    formats.connect(controller.asController(), 3);
    auto menu = adopt(new Object);
    auto extension = queryInterfacePtr<IMenuParameter>(formats.asUnknown());
    ASSERT_NE(extension, nullptr);
    extension->extendMenu(menu->asUnknown());
    ASSERT_EQ(controller.log.size(), 1u);
    // A search with rfind from position 0 matches at the start of the string or not at all, so
    // this tests a prefix and leaves the rest of the entry open.
    EXPECT_EQ(controller.log[0].rfind("notify extendMenu", 0), 0u) << controller.log[0];

    // The format menu is presented as a tree menu and built as any other; a copy is too.
    auto copy = adopt(static_cast<MediaTimeFormatParam*>(formats.clone()));
    for (MediaTimeFormatParam* param : {&formats, copy.get()}) {
        auto presentation = queryInterfacePtr<IMenuPresentation>(param->asUnknown());
        ASSERT_NE(presentation, nullptr);
        EXPECT_STREQ(presentation->getMenuType().text(), "TreeMenu");
        EXPECT_FALSE(presentation->buildMenu(menu->asUnknown(), nullptr));
        EXPECT_FALSE(presentation->onMenuItemChosen(menu->asUnknown(), 0));
    }
    // Other lists have no presentation of their own.
    MediaFrameTypeParam plain("frameType");
    EXPECT_EQ(queryInterfacePtr<IMenuPresentation>(plain.asUnknown()), nullptr);
    ListParam list("list");
    EXPECT_EQ(queryInterfacePtr<IMenuPresentation>(list.asUnknown()), nullptr);

    MediaFrameTypeParam rates("frameType");
    // A position in the list is not a frame type: position 0 is type 7 and position 3 is type 1.
    // The separators take up positions 4 and 9 and report type -1, so code that uses the selection
    // has to expect that value.
    struct Entry {
        const char* title;
        FrameType type;
    } entries[] = {
        {"23.976 fps", 7}, {"24 fps", 0},  {"24.975 fps", 8}, {"25 fps", 1},     {"-", -1},
        {"29.97 dfps", 5}, {"29.97 fps", 4}, {"30 dfps", 3},  {"30 fps", 2},     {"-", -1},
        {"50 fps", 9},     {"59.94 dfps", 10}, {"59.94 fps", 11}, {"60 dfps", 12}, {"60 fps", 13},
    };
    ASSERT_EQ(rates.countEntries(), 15);
    for (int32 i = 0; i < 15; i++) {
        SCOPED_TRACE(i);
        String title;
        rates.printValue(title, Variant(i));
        EXPECT_EQ(toUTF8(title), entries[i].title);
        rates.setValue(Variant(i), false);
        EXPECT_EQ(rates.getSelectedFrameType(), entries[i].type);
    }
    // Seven is both a position and a frame type. As a type it would be 23.976 fps; setValue takes
    // it as a position and selects type 3.
    rates.setValue(Variant(7), false);
    EXPECT_EQ(rates.getSelectedFrameType(), 3) << "position 7 is 30 dfps";
}

//------------------------------------------------------------------------------------------
// Display fields
//------------------------------------------------------------------------------------------

TEST(TimeFieldsInterfaceTest, SecondsWrapAtAHundredHours) {
    auto context = newTimeContext();
    // 360005 s are 100 hours and 5 s. The hours field has two digits, so the hundred drops out and
    // the fields read 0, 0, 5, 0.
    auto param = newParam(context.get(), kSeconds, 360005.0);
    auto fields = queryInterfacePtr<ITimeFields>(param->asUnknown());
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->getFieldCount(), 4);
    EXPECT_EQ(fieldsOf(*fields), (std::vector<int32>{0, 0, 5, 0}));
    // The fields cannot express the dropped hundred hours, so setFields adds them from the held
    // time: 6 + 360000. Without that, editing one second would throw the time back by 100 hours.
    const int32 edited[ITimeFields::kMaxFields] = {0, 0, 6, 0, 0};
    EXPECT_EQ(fields->setFields(edited, 1), 4);
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 360006.0) << "back into the held hundred hours";
    EXPECT_EQ(fields->getSign(), 1);
    param->setTime(MediaTime(context.get(), kSeconds, -2.0), false);
    // The fields hold the size of the time and the sign is asked for separately, so -2 s give 2 in
    // the seconds field.
    EXPECT_EQ(fields->getSign(), -1);
    EXPECT_EQ(fieldsOf(*fields), (std::vector<int32>{0, 0, 2, 0}));

    // Without a context a seconds time still wraps and splits.
    auto bare = newParam(nullptr, kSeconds, 360005.0);
    EXPECT_EQ(fieldsOf(*bare), (std::vector<int32>{0, 0, 5, 0}));
}

// Fault: a field above its limit carried field / limit although beats and sixteenths count
// from 1 (beat 8 in 4/4 became two bars on).
TEST(TimeFieldsInterfaceTest, MusicalFieldsCarry) {
    auto context = newTimeContext();
    // Beats and sixteenths count from 1, so the carry is (field - 1) / limit and the rest (field -
    // 1) % limit + 1. Beat 8 of 4 carries 7 / 4 = 1 bar and leaves beat 4: quarter 4 + 3 = 7.
    // Ticks count from 0: 250 carry two sixteenths and leave 50. Carrying runs from the ticks up,
    // since a carry can push the next field over its own limit. In the last case 21474836
    // sixteenths are added to a field already at the int32 limit.
    struct Case {
        std::vector<int32> fields;
        double quarters;
    } cases[] = {
        {{1, 5, 1, 0}, 4.0},     // beat 5 of 4: bar 2, beat 1
        {{1, 8, 1, 0}, 7.0},     // beat 8: bar 2, beat 4
        {{1, 4, 1, 0}, 3.0},     // at the limit: no carry
        {{1, 1, 5, 0}, 1.0},     // sixteenth 5 of 4: beat 2
        {{1, 1, 1, 100}, 0.25},  // tick 100: the next sixteenth
        {{1, 1, 1, 250}, 0.5 + 0.125},
        {{1, 9, 9, 0}, 10.0},  // sixteenth 9: beat 11, sixteenth 1; beat 11: bar 3, beat 3
        {{20000, 1, 1, 0}, 9998.0 * 4},          // bars stop at 9999
        // Carried without overflow: bar 9999, beat 3, sixteenth 3, tick 47.
        {{2147483647, 2147483647, 2147483647, 2147483647}, 9998.0 * 4 + 2.0 + 0.5 + 47 * 0.0025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fields[0] << "." << c.fields[1] << "." << c.fields[2] << "." << c.fields[3]);
        auto param = newParam(context.get(), kMusical, 100.0);
        int32 fields[ITimeFields::kMaxFields] = {c.fields[0], c.fields[1], c.fields[2], c.fields[3], 0};
        EXPECT_EQ(param->setFields(fields, 1), 4);
        EXPECT_NEAR(param->getTime().getTime(), c.quarters, 1e-9);
    }
    // In 6/8 a beat holds two sixteenths.
    setSignatures(*context, {{0.0, 6, 8}});
    auto param = newParam(context.get(), kMusical, 0.0);
    // In 6/8 the beat is an eighth, or 0.5 quarters. Sixteenth 3 carries (3 - 1) / 2 = 1 beat and
    // so becomes the start of beat 2.
    int32 fields[ITimeFields::kMaxFields] = {1, 1, 3, 0, 0};
    param->setFields(fields, 1);
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 0.5) << "sixteenth 3 is beat 2";
    int32 minima[5] = {}, maxima[5] = {};
    EXPECT_EQ(param->getFieldRanges(minima, maxima), 4);
    EXPECT_EQ(std::vector<int32>(maxima, maxima + 4), (std::vector<int32>{2147483647, 6, 2, 99}));
}

TEST(TimeFieldsInterfaceTest, MusicalFieldsCountFromTheZone) {
    auto context = newTimeContext();
    setTimeZones(*context, {{0.0, 60.0}, {60.0, 120.0}});  // the second zone starts at bar 31
    // At 120 quarters per minute the first 60 s hold 120 quarters, or 30 bars. Quarter 124 starts
    // bar 32, the second bar of its zone, so the field reads 2. Setting 3 goes back the same way
    // to bar 33, quarter 128. With kNoDisplayOffset the count runs from quarter 0 instead.
    auto param = newParam(context.get(), kMusical, 124.0);  // bar 32
    EXPECT_EQ(fieldsOf(*param), (std::vector<int32>{2, 1, 1, 0}));
    int32 fields[ITimeFields::kMaxFields] = {3, 1, 1, 0, 0};
    param->setFields(fields, 1);
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 128.0);
    param->timeFlags = MediaTimeParam::kNoDisplayOffset;
    EXPECT_EQ(fieldsOf(*param), (std::vector<int32>{33, 1, 1, 0}));
}

TEST(TimeFieldsInterfaceTest, SeparatorsWidthsAndCounts) {
    auto context = newTimeContext();
    // The last separator depends on the frame type: ';' for 29.97 and 30 dfps, '.' for 59.94 dfps.
    // Tenths add a fifth field of width 1 but no further separator. Format 9 is unknown to the
    // parameter and gives one field, one separator and no widths.
    struct Case {
        TimeFormat format;
        FrameType frameType;
        bool tenths;
        int32 separatorCount;
        std::vector<uint32> separators;
        std::vector<int32> widths;
        int32 fieldCount;
    } cases[] = {
        {kSeconds, 1, false, 4, {':', ':', '.', 0}, {2, 2, 2, 3}, 4},
        {kSamples, 1, false, 1, {0, 0, 0, 0}, {9}, 1},
        {kMusical, 1, false, 4, {'.', '.', '.', 0}, {5, 2, 2, 2}, 4},
        {kFrames, 5, false, 4, {':', ':', ':', ';'}, {2, 2, 2, 2}, 4},
        {kFrames, 3, true, 4, {':', ':', ':', ';'}, {2, 2, 2, 2, 1}, 5},
        {kFrames, 10, false, 4, {':', ':', ':', '.'}, {2, 2, 2, 2}, 4},
        {9, 1, false, 1, {0, 0, 0, 0}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", frame type " << c.frameType);
        context->setFrameType(c.frameType);
        auto param = newParam(context.get(), c.format);
        param->timeFlags = c.tenths ? uint32(MediaTimeParam::kShowFrameTenths) : 0u;
        // The sevens show that the four slots are written in each case, unused ones with 0, even
        // where the count is 1.
        uint32 separators[4] = {7, 7, 7, 7};
        EXPECT_EQ(param->getSeparators(separators), c.separatorCount);
        EXPECT_EQ(std::vector<uint32>(separators, separators + 4), c.separators);
        int32 widths[5] = {};
        const int32 count = param->getFieldWidths(widths);
        EXPECT_EQ(std::vector<int32>(widths, widths + count), c.widths);
        EXPECT_EQ(param->getFieldCount(), c.fieldCount);
        EXPECT_EQ(param->getFormat(), c.format);
    }
}

TEST(TimeFieldsInterfaceTest, FramesWithOffsetAndTenths) {
    auto context = newTimeContext();
    OffsetsShown shown;
    ASSERT_TRUE(context->setOffsets(0.0, 10.0, 0));
    setTimeZones(*context, {{0.0, 1000.0}});
    // At 25 fps 12.5 frames lie within the first second: frame 12 and five tenths. The seconds
    // field shows the offset alone.
    auto param = newParam(context.get(), kFrames, 12.5);
    param->timeFlags = MediaTimeParam::kShowFrameTenths;
    EXPECT_EQ(fieldsOf(*param), (std::vector<int32>{0, 0, 10, 12, 5})) << "10 s of offset";
    // The edit runs the other way: 11 s less 10 s of offset are 25 frames, and frame 0 with three
    // tenths makes 25.3.
    int32 fields[ITimeFields::kMaxFields] = {0, 0, 11, 0, 3};
    EXPECT_EQ(param->setFields(fields, 1), 5);
    EXPECT_DOUBLE_EQ(param->getTime().getTime(), 25.3);
    EXPECT_EQ(param->getSign(), 1);
    param->setTime(MediaTime(context.get(), kSeconds, -5.0), false);
    EXPECT_EQ(param->getSign(), 1) << "the offset shows the time as +5 s";
}

}  // namespace
