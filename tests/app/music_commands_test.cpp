// The program's music commands on the console: "chord TEXT" answers a chord symbol as the
// program writes it, with its type and tones, and refuses a text that is no chord.
#include "tessaly/app/musiccommands.h"
#include "tessaly/console/consolefrontend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace Quorix;
using namespace Tessaly;

namespace music_commands_test {

class MusicCommandsTest : public ::testing::Test {
protected:
    MusicCommandsTest() { addMusicCommands(*frontEnd); }
    ~MusicCommandsTest() override {
        frontEnd = nullptr;
        std::fclose(output);
    }

    std::vector<std::string> typed(const std::string& line) {
        const long start = std::ftell(output);
        frontEnd->interpretLine(line);
        std::fflush(output);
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

TEST_F(MusicCommandsTest, HelpListsTheCommand) {
    const std::vector<std::string> help = typed("help");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_NE(help[0].find(", chord TEXT"), std::string::npos) << help[0];
}

}  // namespace music_commands_test
