// Script methods of the quantize grid and the time snapper on boxed media times: the time in
// the box changes in place, in the box's own format; other arguments do nothing.
#include "tessaly/views/timeline/quantizegrid.h"
#include "tessaly/views/timeline/timeline.h"
#include "tessaly/views/timeline/timesnapper.h"

#include "quorix/music/scripttimes.h"
#include "quorix/object/message.h"
#include "music_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessaly;
using namespace Quorix::Test;

namespace {

// Walks the class's script method table up to the first entry without a name, which ends it; a
// null table gives an empty list. The table's order is kept, so a caller comparing the list checks
// the order as well as the names.
std::vector<std::string> scriptMethodNames(const MetaClass& record) {
    std::vector<std::string> names;
    for (const MethodDefinition* m = record.methods; m && m->name; ++m)
        names.emplace_back(m->name);
    return names;
}

// One script call on a box. The time and the expected value are both in the row's format: at 120 a
// minute a step of 0.25 quarters reads as 0.25 in the musical rows and as 0.125 in the rows in
// seconds.
struct GridScriptCase {
    const char* what;
    const char* method;
    TimeFormat format;
    double time;
    Variant second;  // empty: not passed
    double expected;
};

}  // namespace

TEST(QuantizeGridScript, TimeMethodsChangeTheBoxedTime) {
    auto context = newTimeContext();  // 120 quarters a minute: 0.5 s a quarter
    // The rows in seconds go through quarters and back: 0.55 s is 1.1 quarters, the nearest point
    // is 1.0, and that is 0.5 s again. From 0.5 s the previous point is 0.75 quarters, 0.375 s.
    const GridScriptCase cases[] = {
        {"snap", "snapTime", TimeFormats::kMusical, 1.1, Variant(), 1.0},
        {"snap in seconds", "snapTime", TimeFormats::kSeconds, 0.55, Variant(), 0.5},
        {"quantize at half strength", "quantizeTime", TimeFormats::kMusical, 1.1, Variant(), 1.05},
        {"next", "nextTime", TimeFormats::kMusical, 1.0, Variant(), 1.25},
        {"next forward", "nextTime", TimeFormats::kMusical, 1.0, Variant(int64(0)), 1.25},
        {"previous", "nextTime", TimeFormats::kMusical, 1.0, Variant(int64(1)), 0.75},
        {"previous in seconds", "nextTime", TimeFormats::kSeconds, 0.5, Variant(true), 0.375},
    };
    for (const GridScriptCase& c : cases) {
        QuantizeGrid grid(QuantizeGrid::kStraight, 0.25, 0.f);
        // Half strength shows in quantizeTime alone, which moves 1.1 half of the way to 1.0 and
        // stops at 1.05. The snapTime rows still go the whole way.
        ASSERT_TRUE(grid.setStrength(0.5));
        BoxedMediaTime box(MediaTime(context.get(), c.format, c.time));
        Variant result;
        // An empty second value is left out of the message instead of being passed as an empty
        // argument, so the "next" row tests the direction taken when the script names none:
        // forward, to 1.25.
        const Message call = c.second.isEmpty() ? Message(CString(c.method), Variant(box.asUnknown()))
                                                : Message(CString(c.method), Variant(box.asUnknown()), c.second);
        EXPECT_TRUE(grid.invokeMethod(result, call)) << c.what;
        EXPECT_NEAR(box.time.getTime(), c.expected, 1e-9) << c.what;
        EXPECT_EQ(box.time.getFormat(), c.format) << c.what;
        // The new time is handed back through the box only; a script that reads the return value
        // gets nothing.
        EXPECT_TRUE(result.isEmpty()) << c.what;
    }

    // Not a boxed time: nothing happens, the call succeeds.
    QuantizeGrid grid;
    // Three kinds of unfit argument per method: a plain number, an object that is not a boxed time
    // (the grid itself), and no argument at all. The second one shows that being an object is not
    // enough.
    for (const char* method : {"snapTime", "quantizeTime", "nextTime"}) {
        Variant result;
        EXPECT_TRUE(grid.invokeMethod(result, Message(CString(method), Variant(1.5)))) << method;
        EXPECT_TRUE(grid.invokeMethod(result, Message(CString(method), Variant(grid.asUnknown())))) << method;
        EXPECT_TRUE(grid.invokeMethod(result, Message(CString(method)))) << method;
    }
    // The whole list is compared, so a script method that is added, removed or moved in the table
    // has to be changed here too.
    EXPECT_EQ(scriptMethodNames(QuantizeGrid::metaClass),
              (std::vector<std::string>{"snapTime", "quantizeTime", "nextTime", "getPeriod", "quantizeEvent", "clone"}));
}

// The arguments go by position: reference, start, length, velocity. Start and length are changed
// in their boxes, while the new velocity comes back as the result.
TEST(QuantizeGridScript, QuantizeEventAnswersTheVelocityOrFails) {
    auto context = newTimeContext();
    QuantizeGrid grid(QuantizeGrid::kStraight, 1.0, 0.f);
    ASSERT_TRUE(grid.setEnd(1.0));
    ASSERT_TRUE(grid.setVelocity(0.5));
    BoxedMediaTime reference(MediaTime(context.get(), TimeFormats::kMusical, 0.0));
    BoxedMediaTime start(MediaTime(context.get(), TimeFormats::kMusical, 1.02));
    BoxedMediaTime length(MediaTime(context.get(), TimeFormats::kMusical, 0.05));
    Variant result;
    // The start goes from 1.02 to 1.0. The old end, 1.07, is also nearest to 1.0, which would
    // leave no length, so the end becomes 2.0 and the length 1.0. The velocity goes half of the
    // way from 0.4 to 1.0, which is 0.7.
    ASSERT_TRUE(grid.invokeMethod(result, Message(CString("quantizeEvent"), Variant(reference.asUnknown()),
                                                  Variant(start.asUnknown()), Variant(length.asUnknown()), Variant(0.4))));
    EXPECT_FLOAT_EQ(float(result.asDouble()), 0.7f);
    EXPECT_DOUBLE_EQ(start.time.getTime(), 1.0);
    EXPECT_DOUBLE_EQ(length.time.getTime(), 1.0) << "the end pushed up to the next point";

    // A time missing or a velocity that is not above 0: the call fails, nothing changes.
    BoxedMediaTime untouched(MediaTime(context.get(), TimeFormats::kMusical, 2.1));
    // The first three rows are refused for their velocity (zero, negative, empty), the last two
    // because a plain number stands where the length or the reference box belongs. The start is a
    // proper box at 2.1, off the grid of whole quarters, so any quantizing would show in it.
    const Variant refused[][4] = {
        {Variant(reference.asUnknown()), Variant(untouched.asUnknown()), Variant(length.asUnknown()), Variant(0.0)},
        {Variant(reference.asUnknown()), Variant(untouched.asUnknown()), Variant(length.asUnknown()), Variant(-1.0)},
        {Variant(reference.asUnknown()), Variant(untouched.asUnknown()), Variant(length.asUnknown()), Variant()},
        {Variant(reference.asUnknown()), Variant(untouched.asUnknown()), Variant(1.0), Variant(0.5)},
        {Variant(1.0), Variant(untouched.asUnknown()), Variant(length.asUnknown()), Variant(0.5)},
    };
    for (const auto& args : refused) {
        Variant none;
        // Unlike the three time methods, which accept an unfit argument and do nothing,
        // quantizeEvent reports it by failing the call, as it has no velocity to answer.
        EXPECT_FALSE(grid.invokeMethod(none, Message(CString("quantizeEvent"), args[0], args[1], args[2], args[3])));
        EXPECT_DOUBLE_EQ(untouched.time.getTime(), 2.1);
    }

    // One box as start and length: the two results do not overwrite each other's input.
    BoxedMediaTime both(MediaTime(context.get(), TimeFormats::kMusical, 1.02));
    // The box is read as start 1.02 and as length 1.02. One box can keep only one of the two new
    // times, so the check is on the velocity, which must come out as it did with separate boxes.
    ASSERT_TRUE(grid.invokeMethod(result, Message(CString("quantizeEvent"), Variant(reference.asUnknown()),
                                                  Variant(both.asUnknown()), Variant(both.asUnknown()), Variant(0.4))));
    EXPECT_FLOAT_EQ(float(result.asDouble()), 0.7f);
}

TEST(TimeSnapperScript, SnapTimeByModeWordOnATimeLine) {
    auto context = newTimeContext();
    auto timeLine = adopt(new TimeLine(context.get(), 600.0, 0.01));  // 200 pixels a bar
    // Columns: mode word, time in quarters, the script's answer, time afterwards. Bar lines lie 4
    // quarters apart: 5.0 is nearest to 4, and 6.0 lies halfway and goes up to 8. An unknown word
    // or a number as mode acts as nearest.
    const std::tuple<Variant, double, bool, double> cases[] = {
        {Variant(), 5.0, true, 4.0},
        {Variant("nearest"), 6.0, true, 8.0},
        {Variant("lower"), 6.0, true, 4.0},
        {Variant("upper"), 5.0, true, 8.0},
        {Variant("sideways"), 5.0, true, 4.0},
        {Variant(int64(1)), 6.0, true, 8.0},  // not a word: nearest
        // Magnetic within 25 pixels: 0.3 quarters is 15 pixels from the bar, 0.6 is 30.
        {Variant("magnetic"), 4.3, true, 4.0},
        {Variant("magnetic"), 4.6, false, 4.6},
    };
    for (const auto& [word, from, snapped, to] : cases) {
        TimeSnapper snapper;
        // A new snapper is switched off and on the adaptive base, so both have to be set before
        // the bar rows can snap.
        snapper.setSnapEnabled(true);
        snapper.setSnapBase(TimeSnapper::kBar);
        BoxedMediaTime box(MediaTime(context.get(), TimeFormats::kMusical, from));
        Variant result;
        // The row without a word first makes the call with the box alone, which lacks the time
        // line as well as the mode.
        const Message call = word.isEmpty() ? Message(CString("snapTime"), Variant(box.asUnknown()))
                                            : Message(CString("snapTime"), Variant(box.asUnknown()), word,
                                                      Variant(timeLine->asUnknown()));
        if (word.isEmpty()) {
            // Without the time line nothing happens.
            EXPECT_TRUE(snapper.invokeMethod(result, call));
            EXPECT_TRUE(result.isEmpty());
            EXPECT_EQ(box.time.getTime(), from);
            // The time line is the third argument, so an empty mode must hold the second place. It
            // counts as nearest: 5.0 goes to 4.0.
            ASSERT_TRUE(snapper.invokeMethod(result, Message(CString("snapTime"), Variant(box.asUnknown()), Variant(),
                                                             Variant(timeLine->asUnknown()))));
        } else {
            ASSERT_TRUE(snapper.invokeMethod(result, call));
        }
        // The answer tells whether the time was snapped. For the magnetic row at 4.6 it is false
        // and the time stays, although the call itself succeeded.
        EXPECT_EQ(result.asBool(), snapped) << from;
        EXPECT_NEAR(box.time.getTime(), to, 1e-9) << from;
    }

    // Snapping switched off: the script snaps nothing either.
    TimeSnapper off;
    BoxedMediaTime box(MediaTime(context.get(), TimeFormats::kMusical, 5.0));
    Variant result;
    // The call succeeds here too; that snapping is off shows only in the false answer and the
    // unchanged time.
    ASSERT_TRUE(off.invokeMethod(result, Message(CString("snapTime"), Variant(box.asUnknown()), Variant(),
                                                 Variant(timeLine->asUnknown()))));
    EXPECT_FALSE(result.asBool());
    EXPECT_EQ(box.time.getTime(), 5.0);
    // A time line where the time should be: nothing.
    ASSERT_TRUE(off.invokeMethod(result, Message(CString("snapTime"), Variant(timeLine->asUnknown()), Variant(),
                                                 Variant(box.asUnknown()))));
}

TEST(TimeSnapperScript, SnapToBarWithoutASnapperState) {
    auto context = newTimeContext();
    // Columns: mode word, time before, time after, in quarters. A time a hair off a bar line
    // counts as on it before the mode is applied: "upper" takes 4.0005 to 4.0 and not to 8.0, and
    // "lower" takes 7.9995 to 8.0 and not to 4.0.
    const std::tuple<const char*, double, double> cases[] = {
        {"nearest", 3.99995, 4.0}, {"upper", 4.0005, 4.0}, {"lower", 7.9995, 8.0}, {"upper", 5.0, 8.0},
        {"lower", 7.0, 4.0},
    };
    TimeSnapper snapper;  // switched off: snapToBar does not ask
    for (auto [word, from, to] : cases) {
        BoxedMediaTime box(MediaTime(context.get(), TimeFormats::kMusical, from));
        Variant result;
        ASSERT_TRUE(snapper.invokeMethod(result, Message(CString("snapToBar"), Variant(box.asUnknown()),
                                                         Variant(word))));
        EXPECT_TRUE(result.asBool());
        EXPECT_NEAR(box.time.getTime(), to, 1e-9) << word << " " << from;
    }
    // 2.6 s is 5.2 quarters, whose nearest bar line is 4 quarters, or 2.0 s. No mode word is
    // passed, which means nearest.
    BoxedMediaTime seconds(MediaTime(context.get(), TimeFormats::kSeconds, 2.6));
    Variant result;
    ASSERT_TRUE(snapper.invokeMethod(result, Message(CString("snapToBar"), Variant(seconds.asUnknown()))));
    EXPECT_NEAR(seconds.time.getTime(), 2.0, 1e-9) << "in the box's own format";
    EXPECT_EQ(seconds.time.getFormat(), TimeFormats::kSeconds);
    EXPECT_EQ(scriptMethodNames(TimeSnapper::metaClass), (std::vector<std::string>{"snapTime", "snapToBar"}));
}
