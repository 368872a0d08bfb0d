// The headless GUI services: colour texts, palettes, the command table, images and text models.
#include "uncounted.h"
#include "quorix/gui/gui.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/appservices.h"
#include "quorix/autoptr.h"
#include "test_text.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace gui_test {

// Each case starts the colour from a known value, so a refused text can be shown to leave it
// alone: "#1020" returns false and 0x12345678 is still there afterwards. Only '#' with exactly six
// or eight hex digits passes.
TEST(GraphicsHelper, ColorTexts) {
    struct Case {
        const char* text;
        // The colour before parsing. It matters for six-digit texts, which replace the low three
        // bytes only: 0xFF000000 with "#102030" gives 0xFF102030.
        uint32 start;
        bool valid;
        uint32 expected;
    } cases[] = {
        {"#FF102030", 0, true, 0xFF102030u},
        {"#00abcdef", 0, true, 0x00ABCDEFu},
        {"#102030", 0x80000000u, true, 0x80102030u},  // alpha kept
        {"#102030", 0xFF000000u, true, 0xFF102030u},
        {"102030", 0x12345678u, false, 0x12345678u},
        {"#1020", 0x12345678u, false, 0x12345678u},
        {"#FF1020304", 0x12345678u, false, 0x12345678u},
        {"#GG102030", 0x12345678u, false, 0x12345678u},
        {"#FF10203 ", 0x12345678u, false, 0x12345678u},
        {"#+1020304", 0x12345678u, false, 0x12345678u},
        {"", 0x12345678u, false, 0x12345678u},
    };
    for (const Case& c : cases) {
        Color color(c.start);
        EXPECT_EQ(GetGraphicsHelper()->colorFromCString(color, c.text), c.valid) << c.text;
        EXPECT_EQ(color.argb, c.expected) << c.text;
    }
    Color color(0x80FF0010u);
    // A null text is refused without touching the colour, which the formatting below still needs
    // as 0x80FF0010.
    EXPECT_FALSE(GetGraphicsHelper()->colorFromCString(color, nullptr));

    char buffer[16];
    ASSERT_TRUE(GetGraphicsHelper()->colorToCString(buffer, sizeof buffer, color));
    EXPECT_STREQ(buffer, "#80FF0010");
    // '#' and eight digits are nine characters, so ten bytes are needed. On failure the buffer
    // becomes an empty string, not a shortened colour that could be mistaken for a valid one.
    EXPECT_FALSE(GetGraphicsHelper()->colorToCString(buffer, 9, color));  // no room for the terminator
    EXPECT_STREQ(buffer, "");

    String text;
    colorToString(Color(0xFF000000u), text);
    EXPECT_EQ(toUTF8(text), "#FF000000");
    Color parsed(0u);
    // The parser takes char text, so the String is converted first. The converted copy is a named
    // variable because the pointer from text() has to stay valid during the call.
    MutableCString ascii(text, Encoding::kASCII);
    ASSERT_TRUE(GetGraphicsHelper()->colorFromCString(parsed, ascii.text()));
    EXPECT_EQ(parsed, Color(0xFF000000u));
    // The parts are given as red, green, blue, alpha, but alpha is stored in the top byte: 1, 2,
    // 3, 4 becomes 04 01 02 03.
    EXPECT_EQ(Color(1, 2, 3, 4).argb, 0x04010203u);
    EXPECT_EQ(Color(0x04010203u).getGreen(), 2);
}

// Not counted; records the ids it is told.
class Recorder : public Quorix::Test::Uncounted<IObserver> {
public:
    // Copies the id into a string, so the list does not depend on the message after the call
    // returns.
    void notify(ISubject*, const IMessage& message) override { ids.push_back(message.getID().text()); }
    std::vector<std::string> ids;
};

TEST(ColorPalette, StepsThroughItsColorsAndSignalsChanges) {
    auto palette = adopt(CreateColorPalette());
    // This is a second reference to the palette object, so the palette lives until both subject
    // and palette have let go.
    auto subject = adopt(queryInterfaceOf<ISubject>(palette.get()));
    ASSERT_NE(subject.get(), nullptr);
    Recorder recorder;
    subject->addObserver(&recorder);
    Color out(0x11111111u);
    // An empty palette has no neighbour to offer: both calls return false and leave the result as
    // it was.
    EXPECT_FALSE(palette->getNextColor(out, out));
    EXPECT_FALSE(palette->getPreviousColor(out, out));
    EXPECT_EQ(out.argb, 0x11111111u);

    const Color red(0xFFFF0000u), green(0xFF00FF00u), blue(0xFF0000FFu);
    palette->addColor(red);
    palette->addColor(green);
    palette->addColor(blue);
    EXPECT_EQ(recorder.ids.size(), 3u);  // at once
    EXPECT_EQ(palette->countColors(), 3);
    // Stepping wraps at both ends: after blue comes red, before red comes blue. A colour that is
    // not in the palette, here 0, gets the first colour as next and the last as previous.
    struct Case {
        Color current;
        Color next;
        Color previous;
    } cases[] = {{red, green, blue}, {green, blue, red}, {blue, red, green}, {Color(0u), red, blue}};
    for (const Case& c : cases) {
        ASSERT_TRUE(palette->getNextColor(out, c.current));
        EXPECT_EQ(out, c.next);
        ASSERT_TRUE(palette->getPreviousColor(out, c.current));
        EXPECT_EQ(out, c.previous);
    }
    EXPECT_TRUE(palette->getColorAt(out, 2));
    EXPECT_EQ(out, blue);
    EXPECT_FALSE(palette->getColorAt(out, 3));
    EXPECT_FALSE(palette->getColorAt(out, -1));
    // Clearing three colours sends one message, not three, which makes four with the three
    // additions.
    palette->removeAll();
    EXPECT_EQ(recorder.ids, (std::vector<std::string>{"changed", "changed", "changed", "changed"}));

    // A palette that goes leaves no observer registration behind.
    ISubject* gone = subject.get();
    // Both references must go before the palette is destroyed. From then on gone serves only as a
    // key for the lookup and must not be dereferenced.
    subject.reset();
    palette.reset();
    EXPECT_EQ(GetSignalHandler()->countObservers(gone), 0);
}

// The table is shared by the whole program, so the test empties it before and after. setCommand
// fixes the answer for a command; interpretCommand returns that answer and records the call.
TEST(CommandTable, RecordsAndAnswers) {
    ICommandTable* table = GetCommandTable();
    table->removeAll();
    table->setCommand("Transport", "Start", true);
    table->setCommand("Transport", "Stop", false);
    EXPECT_TRUE(table->interpretCommand("Transport", "Start", nullptr, 0, true));
    // The fourth argument comes back as the record's flags and the last one as its execute. This
    // call is record 1, read further down.
    EXPECT_FALSE(table->interpretCommand("Transport", "Stop", nullptr, 1, false));
    // A command that was never set answers false but is still recorded.
    EXPECT_FALSE(table->interpretCommand("Edit", "Undo", nullptr, 0, true));
    // Setting a command again replaces its answer, so Stop now returns true.
    table->setCommand("Transport", "Stop", true);
    EXPECT_TRUE(table->interpretCommand("Transport", "Stop", nullptr, 0, false));
    // Four interpretCommand calls make four records, at indices 0 to 3; the setCommand calls add
    // none.
    ASSERT_EQ(table->countRecords(), 4);
    CommandRecord record;
    ASSERT_TRUE(table->getRecord(record, 1));
    EXPECT_STREQ(record.name.text(), "Stop");
    EXPECT_EQ(record.flags, 1);
    EXPECT_FALSE(record.execute);
    ASSERT_TRUE(table->getRecord(record, 2));
    EXPECT_STREQ(record.category.text(), "Edit");
    EXPECT_TRUE(record.execute);
    EXPECT_FALSE(table->getRecord(record, 4));
    EXPECT_FALSE(table->getRecord(record, -1));
    table->removeAll();
    EXPECT_EQ(table->countRecords(), 0);
}

TEST(ImageAndTextModel, HoldTheirData) {
    auto image = adopt(CreateImage(2, 3));
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getHeight(), 3);
    EXPECT_TRUE(image->setPixel(1, 2, Color(0xFF123456u)));
    EXPECT_FALSE(image->setPixel(2, 0, Color()));
    EXPECT_FALSE(image->setPixel(0, -1, Color()));
    // Pixels lie row by row from the top: x 1, y 2 at width 2 is index 2 * 2 + 1 = 5, the last of
    // six.
    EXPECT_EQ(image->getPixels()[5], Color(0xFF123456u));
    EXPECT_EQ(image->getPixels()[0], Color(0u));
    // One negative side makes the whole image empty: the height becomes 0 as well, although 4 was
    // asked for, and there is no pixel buffer.
    auto empty = adopt(CreateImage(-1, 4));
    EXPECT_EQ(empty->getWidth(), 0);
    EXPECT_EQ(empty->getHeight(), 0);
    EXPECT_EQ(empty->getPixels(), nullptr);

    auto model = adopt(CreateTextModel(String::fromASCII("one")));
    String text;
    model->getText(text);
    EXPECT_EQ(toUTF8(text), "one");
    model->setText(String::fromASCII("two"));
    model->getText(text);
    EXPECT_EQ(toUTF8(text), "two");
}


TEST(ColorSchemes, LevelsStayInRangeAndOnlyNewValuesAreSignalled) {
    ResetColorSchemes();
    // The second argument says whether a missing scheme is created. Without it the lookup returns
    // null; with it, later calls return the same object.
    EXPECT_EQ(GetColorSchemes()->getScheme("Main", false), nullptr);
    IColorScheme* scheme = GetColorSchemes()->getScheme("Main", true);
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(GetColorSchemes()->getScheme("Main", true), scheme);
    EXPECT_STREQ(scheme->getName().text(), "Main");
    auto subject = adopt(queryInterfaceOf<ISubject>(scheme));
    ASSERT_NE(subject.get(), nullptr);
    Recorder recorder;
    subject->addObserver(&recorder);
    // The cases run in order on one scheme, so each starts from the level the one before it left.
    // 1.5 is cut to 1 and signalled because the level was 0.8; NaN then leaves the 0 that -2 was
    // cut to, without a signal.
    const struct {
        const char* level;
        float set;
        float read;   // the level afterwards
        bool signalled;
    } cases[] = {{"luminanceLevel", 0.5f, 0.5f, false},  // neutral already
                 {"luminanceLevel", 0.8f, 0.8f, true},   {"luminanceLevel", 1.5f, 1.f, true},
                 {"luminanceLevel", -2.f, 0.f, true},    {"luminanceLevel", std::nanf(""), 0.f, false},
                 {"hueLevel", 0.25f, 0.25f, true},       {"noLevel", 0.3f, 0.f, false},
                 {"colorInversion", 1.f, 1.f, true}};
    for (const auto& c : cases) {
        // Cleared for each case, so the count below belongs to this one setLevel call.
        recorder.ids.clear();
        scheme->setLevel(c.level, c.set, -1);
        EXPECT_FLOAT_EQ(scheme->getLevel(c.level), c.read) << c.level << " " << c.set;
        EXPECT_EQ(recorder.ids.size(), c.signalled ? 1u : 0u) << c.level << " " << c.set;
    }
    // The recorder is destroyed before subject at the end of the test, so it has to be taken off
    // while it still exists.
    subject->removeObserver(&recorder);
    ResetColorSchemes();
    // The scheme made after the reset starts afresh: the hue level is 0 again, not the 0.25 set
    // above.
    EXPECT_FLOAT_EQ(GetColorSchemes()->getScheme("Main", true)->getLevel("hueLevel"), 0.f);
    ResetColorSchemes();
}

// An alert is one line: through the logger's reporters (the program's console) when it has any,
// else straight to the console.
TEST(AlertService, AnAlertIsOneLine) {
    IAlertService* alerts = GetAlertService();
    const String text = String::fromASCII("An instance of Tessaly Remote is already running.");
    ::testing::internal::CaptureStderr();
    alerts->showAlert(text, IAlertService::kWarning);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[Warning] An instance of Tessaly Remote is already running.\n");
    {
        // While this capture lives, the logger has a reporter, so the alert goes there and
        // standard error must stay empty. The block ends the capture before the rest of the test.
        Quorix::Test::LogRecordCapture records;
        ::testing::internal::CaptureStderr();
        alerts->showAlert(text, IAlertService::kError);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(records.lines,
                  std::vector<std::string>{"2:An instance of Tessaly Remote is already running."});
    }
    // Both alerts count, whichever way they went. The total of 2 relies on the shared service
    // starting at zero.
    EXPECT_EQ(alerts->countShown(), 2);
    alerts->reset();
}

}  // namespace gui_test
