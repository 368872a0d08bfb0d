// The program's command line: the options it takes, --help, and the first argument it refuses.
#include "tessaly/app/commandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace command_line_test {

using Tessaly::CommandLine;

// Takes the list by value, so the program name and the closing null go into a copy. The count
// leaves out the null: {"--console"} gives a count of 2 and three pointers.
CommandLine readLine(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tessaly-remote");
    arguments.push_back(nullptr);
    return CommandLine::read(int(arguments.size() - 1), arguments.data());
}

// Flags read before a refused argument stay set: "--console file.txt --other" keeps console on,
// names "file.txt" and never gets to "--other". Names are matched by case, so "--Console" is
// refused.
TEST(CommandLineTest, TakesItsOptionsStopsAtHelpAndRefusesTheFirstUnknownArgument) {
    struct Case {
        std::vector<const char*> arguments;
        bool console, help, restarted;
        const char* refused;
    } cases[] = {
        {{}, false, false, false, ""},
        {{"--console"}, true, false, false, ""},
        {{"/restart"}, false, false, true, ""},
        {{"--console", "/restart"}, true, false, true, ""},
        {{"--help"}, false, true, false, ""},
        {{"-h"}, false, true, false, ""},
        {{"--help", "--bogus"}, false, true, false, ""},  // help ends the reading
        {{"--bogus", "--help"}, false, false, false, "--bogus"},
        {{"--console", "file.txt", "--other"}, true, false, false, "file.txt"},
        {{"--Console"}, false, false, false, "--Console"},
        {{"", "--console"}, true, false, false, ""},  // an empty argument asks for nothing
    };
    for (const Case& c : cases) {
        std::string typed;
        for (const char* argument : c.arguments)
            typed += std::string(" ") + argument;
        SCOPED_TRACE(typed);
        const CommandLine line = readLine(c.arguments);
        EXPECT_EQ(line.console, c.console);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.restarted, c.restarted);
        EXPECT_EQ(line.refused, c.refused);
    }
}

TEST(CommandLineTest, TheRefusalIsOneLineThatCannotSteerATerminal) {
    // The escape byte and the line break each become "?", while the printable "[2J" between them
    // stays as typed.
    EXPECT_EQ(readLine({"--x\x1b[2J\nmore"}).refusal(), "unknown option \"--x?[2J?more\"");
    // With a count of zero there is not even a program name, so the null array must not be read.
    EXPECT_EQ(CommandLine::read(0, nullptr).refused, "");
}

}  // namespace command_line_test
