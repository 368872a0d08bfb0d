// The program's music commands on the console: "chord TEXT" answers a chord symbol as the
// program writes it, with its type and tones, and refuses a text that is no chord; "midi HEX"
// decodes MIDI bytes into the events they carry.
#include "tessaly/app/musiccommands.h"
#include "tessaly/console/consolefrontend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Quorix;
using namespace Tessaly;

namespace music_commands_test {

// Types lines into a console front end that has the music commands added and compares the printed
// replies with exact text. The front end writes to a temporary file, and typed() reads back what
// one line added to it. The front end is let go before the file is closed, because it was built on
// that file.
class MusicCommandsTest : public ::testing::Test {
protected:
    MusicCommandsTest() { addMusicCommands(*frontEnd); }
    ~MusicCommandsTest() override {
        frontEnd = nullptr;
        std::fclose(output);
    }

    std::vector<std::string> typed(const std::string& line) {
        // The end of the earlier output marks where this reply starts.
        const long start = std::ftell(output);
        frontEnd->interpretLine(line);
        std::fflush(output);
        // Flushing and seeking are what allow reading after writing on one stream. Reading on to
        // the end leaves the position there for the next reply.
        std::fseek(output, start, SEEK_SET);
        std::vector<std::string> lines;
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, output)) {
            std::string text(buffer);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            lines.push_back(text);
        }
        return lines;
    }

    FILE* output = std::tmpfile();
    AutoPtr<ConsoleFrontEnd> frontEnd = adopt(new ConsoleFrontEnd(output, false));
};

TEST_F(MusicCommandsTest, ChordAnswersTheSymbolAsTheProgramWritesIt) {
    // Tones run upward from the root within one octave, so the ninth and thirteenth of Bb13 appear
    // as C and G between the others. A bass after the slash stays in the symbol and does not
    // reorder the tones.
    struct Case {
        const char* line;
        const char* reply;
    } cases[] = {
        {"chord Cm7", "chord: Cm7 (Minor; C E\u266D G B\u266D)"},
        {"chord   C7sus4  ", "chord: C7 sus4 (sus4; C F G B\u266D)"},
        {"chord F#m7b5", "chord: F\u266Fm7 b5 (Minor; F\u266F A C E)"},
        {"chord Cdim7", "chord: C\u00B07 (Diminished; C E\u266D G\u266D A)"},
        {"chord Caug/E", "chord: C+/E (Augmented; C E G\u266F)"},
        {"chord Bb13", "chord: B\u266D13 (Major; B\u266D C D F G A\u266D)"},
        {"chord xyz", "error: cannot read \"xyz\" as a chord symbol: it begins with no note (C, D#, Eb, ...)"},
        {"chord", "error: usage: chord TEXT (a chord symbol such as Cm7 or F#maj7/C)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typed(c.line), std::vector<std::string>{c.reply}) << c.line;
}

TEST_F(MusicCommandsTest, MidiDecodesEveryMessageAndTellsWhereBytesStop) {
    // Data bytes without a new status byte reuse the last one: after 90 3C 7F, the bytes 3E 00 are
    // another note on, pitch 62, muted by velocity 0. Values are scaled to 0..1, so program 5
    // gives 5/127 = 0.039. Events decoded before a broken message are still printed, and its
    // position counts bytes from 0.
    struct Case {
        const char* line;
        std::vector<std::string> replies;
    } cases[] = {
        {"midi 90 3C 7F", {"midi: note on, channel 1: note pitch 60, velocity 1.000"}},
        {"midi 903c7f 3e00 e1 00 40",
         {"midi: note on, channel 1: note pitch 60, velocity 1.000", "midi: note on, channel 1: note pitch 62, muted",
          "midi: pitch bend, channel 2: pitch bend, value 0.500"}},
        {"midi b0 07", {"error: cannot read MIDI bytes: message 0xB0 at 0 ends after 1 of its 2 data bytes"}},
        {"midi c0 05 3c 90 3c",
         {"midi: program change, channel 1: program, value 0.039", "midi: program change, channel 1: program, value 0.472",
          "error: cannot read MIDI bytes: message 0x90 at 3 ends after 1 of its 2 data bytes"}},
        {"midi 9g", {"error: cannot read MIDI bytes: \"9g\" is not hexadecimal"}},
        {"midi", {"error: usage: midi HEX (MIDI bytes such as 90 3C 7F)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(typed(c.line), c.replies) << c.line;
}

TEST_F(MusicCommandsTest, HelpListsTheCommands) {
    const std::vector<std::string> help = typed("help");
    // Stops here on a wrong count, since help[0] is read next.
    ASSERT_EQ(help.size(), 1u);
    EXPECT_NE(help[0].find(", chord TEXT, midi HEX"), std::string::npos) << help[0];
}

}  // namespace music_commands_test
