// The pitch scale: key states and their signals, playing through a note receiver, playable
// keys of a restricting musical scale, note-name spelling by the key signature, names from
// pitch information, and its script methods.
#include "keyboard_test_support.h"

#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"

#include "tessaly/views/control/guiconstants.h"

#include <gtest/gtest.h>

using namespace Tessaly;
using Tessaly::Test::RecordingNoteInput;

namespace {

std::string utf8(const String& s) {
    return MutableCString(s, Encoding::kUTF8).text();
}

// Every message of a subject as "id(arg, ...)".
struct MessageLog : Object {
    std::vector<std::string> lines;
    // Arguments are read as integers, so a flag shows as 0 or 1, and a message without arguments
    // ends in "()".
    void notify(ISubject*, const IMessage& message) override {
        std::string line = message.getID().text();
        line += "(";
        for (int32 i = 0; i < message.getArgCount(); i++) {
            if (i)
                line += ",";
            line += std::to_string(message.getArg(i).asInt());
        }
        lines.push_back(line + ")");
    }
};

class PitchScaleFixture : public ::testing::Test {
protected:
    AutoPtr<RecordingNoteInput> input = adopt(new RecordingNoteInput);
    AutoPtr<PitchScale> scale = adopt(new PitchScale(Scale::kHorizontal, input.get()));
    MessageLog log;

    void SetUp() override { scale->addObserver(&log); }
    // The log is declared after the scale and so is destroyed before it; it has to stop observing
    // while both still exist.
    void TearDown() override { scale->removeObserver(&log); }
};

// Four calls give one message: the second repeats a state that is already set, and 128 and -1 lie
// outside the pitches 0 to 127. Reading an outside pitch gives 0.
TEST_F(PitchScaleFixture, KeyStatesSignalOnlyChanges) {
    scale->setKeyState(60, 1);
    scale->setKeyState(60, 1);
    scale->setKeyState(128, 1);
    scale->setKeyState(-1, 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{"keyStateChanged(60)"});
    EXPECT_EQ(scale->getKeyState(60), 1);
    EXPECT_EQ(scale->getKeyState(128), 0);
}

TEST_F(PitchScaleFixture, PressAndReleaseGoThroughTheReceiver) {
    scale->pressKey(61);
    EXPECT_EQ(scale->getKeyState(61), 1);
    scale->releaseKey(61);
    EXPECT_EQ(input->events, (std::vector<std::string>{"on 61 0.8", "off 61"}));
    // The order is part of the check: on press and on release the state changes before the message
    // about the key goes out, so an observer of that message finds the new state.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"keyStateChanged(61)", "KeyPressed(61)", "keyStateChanged(61)",
                                                   "KeyReleased(61)"}));
}

// With no receiver nothing sounds, so the key state stays 0 and no keyStateChanged goes out.
// Observers still learn of the press.
TEST_F(PitchScaleFixture, WithoutAReceiverOnlyTheMessagesGo) {
    auto bare = adopt(new PitchScale);
    MessageLog own;
    bare->addObserver(&own);
    bare->pressKey(60);
    EXPECT_EQ(bare->getKeyState(60), 0);
    EXPECT_EQ(own.lines, std::vector<std::string>{"KeyPressed(60)"});
    bare->removeObserver(&own);
}

// Neither 61 (C#) nor 63 (D#) belongs to C major. A new press of such a key is refused, but a
// release has to pass, or a note that began before the restriction would never end.
TEST_F(PitchScaleFixture, ARestrictingScaleKeepsOtherKeysSilentButReleasesAKeyThatIsDown) {
    auto cMajor = adopt(new MusicalScale(0, 0x0AB5, true));
    scale->pressKey(61);  // down before the scale restricts
    scale->setMusicalScale(cMajor.get());
    // Both logs are emptied here, so the checks below don't see the first press or the setting of
    // the scale.
    log.lines.clear();
    input->events.clear();

    scale->pressKey(63);
    // A refused press is silent towards observers as well: not even KeyPressed goes out.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(input->events.empty());

    scale->releaseKey(61);
    EXPECT_EQ(input->events, std::vector<std::string>{"off 61"});
    EXPECT_EQ(scale->getKeyState(61), 0);

    // With snapping off the same musical scale no longer restricts, and key 63, refused above, now
    // plays.
    cMajor->setSnapped(false);  // the scale's change redraws the names and marks
    EXPECT_EQ(log.lines.back(), "pitchInfoChanged()");
    input->events.clear();
    scale->pressKey(63);
    EXPECT_EQ(input->events, std::vector<std::string>{"on 63 0.8"});
    scale->releaseKey(63);
}

TEST_F(PitchScaleFixture, SelectionFollowsTheMode) {
    // In the mode a new scale starts with, selecting is refused: the call returns false and the
    // selected key stays -1.
    EXPECT_FALSE(scale->selectKey(60, true));
    EXPECT_EQ(scale->getSelectedKey(), -1);

    scale->setSelectionMode(PitchScale::kSelectAnyDown);
    log.lines.clear();
    // In this mode a key that goes down becomes the selected one without a call of selectKey.
    scale->setKeyState(64, 1);
    EXPECT_EQ(scale->getSelectedKey(), 64);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"keyStateChanged(64)", "keySelectionChanged(0)"}));
    log.lines.clear();
    EXPECT_TRUE(scale->selectKey(65, true));
    // The key that loses the selection, 64, is named so that it can be redrawn. The argument of
    // keySelectionChanged is 1 here, after selectKey with true, and was 0 when a key state made
    // the selection.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"pitchInfoChanged(64)", "keySelectionChanged(1)"}));
}

// Going from none to 60 names 60, going on to 62 names the old key and then the new one, the
// repeat names nothing, and going to -1 names 62. That makes four messages, and -1 is never sent
// as a pitch.
TEST_F(PitchScaleFixture, HoverSignalsTheOldAndTheNewKey) {
    scale->setHoverKey(60);
    scale->setHoverKey(62);
    scale->setHoverKey(62);
    scale->setHoverKey(-1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"pitchInfoChanged(60)", "pitchInfoChanged(60)",
                                                   "pitchInfoChanged(62)", "pitchInfoChanged(62)"}));
}

struct SpellingCase {
    const char* name;
    // Counted in fifths from C, not in semitones: F is -1, D is 2 and A is 3.
    int32 root;
    int32 scaleId;
    int32 pitch;
    const char* text;
};

// Pitch 0 is C -2, so the octave is pitch / 12 - 2: for 61 and 70 that is 5 - 2 = 3. The two D
// minor cases show that one key can mix signs: C# leads to the tonic and keeps its sharp, while 70
// becomes Bb. In A minor the same 70 is A#.
TEST(PitchScaleNames, NoteNamesFollowTheKeySignature) {
    const SpellingCase cases[] = {
        {"default key: sharps", 0, KeyScale::kNone, 61, "C# 3"},
        {"F major: flats", -1, KeyScale::kMajor, 61, "Db 3"},
        {"D minor: the leading note with a sharp", 2, KeyScale::kMinor, 61, "C# 3"},
        {"D minor: other black keys flat", 2, KeyScale::kMinor, 70, "Bb 3"},
        {"A minor: sharps", 3, KeyScale::kMinor, 70, "A# 3"},
        {"lowest C", 0, KeyScale::kNone, 0, "C -2"},
    };
    for (const SpellingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto scale = adopt(new PitchScale);
        KeySignature key;
        key.root = c.root;
        key.setScale(c.scaleId);
        scale->setKeySignature(key);
        String text;
        scale->getPitchName(text, c.pitch, true, false);
        EXPECT_EQ(utf8(text), c.text);
    }
}

TEST(PitchScaleNames, PitchInformationNamesComeFirst) {
    auto list = adopt(new Tessaly::Test::FixedPitchInfoList);
    list->add(36, "Kick");
    auto scale = adopt(new PitchScale);
    scale->setPitchInfoList(list->asUnknown());
    struct Case {
        int32 pitch;
        bool withNoteName;
        const char* text;
    } cases[] = {{36, false, "Kick"}, {36, true, "Kick"}, {37, false, ""}, {37, true, "C# 1"}};
    for (const Case& c : cases) {
        String text;
        scale->getPitchName(text, c.pitch, c.withNoteName, true);
        EXPECT_EQ(utf8(text), c.text) << c.pitch;
    }

    AutoPtr<IFormatter> formatter = adopt(scale->createFormatter());
    ASSERT_TRUE(formatter);
    Variant value;
    EXPECT_TRUE(formatter->scanString(value, String::fromUTF8("Kick")));
    EXPECT_EQ(value.asInt(), 36);
    // A note name is read as well as a list name, and without the space that printed names have:
    // "C3" gives 60.
    EXPECT_TRUE(formatter->scanString(value, String::fromUTF8("C3")));
    EXPECT_EQ(value.asInt(), 60);
    String printed;
    formatter->printString(printed, Variant(int64(36)));
    EXPECT_EQ(utf8(printed), "Kick");
    formatter = nullptr;

    MessageLog log;
    scale->addObserver(&log);
    // A change of the list reaches the scale's own observers as one message without a pitch, since
    // it may concern any of the names.
    list->signal(Message(Quorix::Signals::kChanged));
    EXPECT_EQ(log.lines, std::vector<std::string>{"pitchInfoChanged()"});
    scale->removeObserver(&log);
}

// The keyboard is 128 * 30 = 3840 pixels long with the highest pitch at the top. Pixel 10 lies in
// the first 30 and gives 127, pixel 40 lies in the next 30 and gives 126, and pitch 0 starts at
// 127 * 30 = 3810.
TEST(PitchScaleNames, ScriptMethodsOnAVerticalKeyboard) {
    auto scale = adopt(new PitchScale);
    scale->setViewSize(3840);
    scale->setZoomFactor(1.0 / 30);
    struct Case {
        const char* method;
        int32 argument;
        int32 result;
    } cases[] = {{"pixelToPitch", 10, 127}, {"pixelToPitch", 40, 126}, {"pitchToPixel", 127, 0}, {"pitchToPixel", 0, 3810}};
    for (const Case& c : cases) {
        Variant result;
        ASSERT_TRUE(scale->invokeMethod(result, Message(CString(c.method), Variant(int64(c.argument)))));
        EXPECT_EQ(result.asInt(), c.result) << c.method << " " << c.argument;
    }
    Variant result;
    // An unknown method name is reported by returning false.
    EXPECT_FALSE(scale->invokeMethod(result, Message(CString("transpose"))));
}

}  // namespace
