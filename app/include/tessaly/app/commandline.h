// The program's command line, read before anything starts.
//
//   --console   the console alone, also with a display
//   --help, -h  the usage on the standard output; the program ends with 0
//   /restart    passed by the program to itself when it relaunches
//
// Empty arguments are passed over. Any other argument is refused: the program writes why and the usage to its standard error
// and ends with kUsageExitCode.
#pragma once

#include <string>

namespace Tessaly {

struct CommandLine {
    static constexpr int kUsageExitCode = 2;

    bool console = false;
    bool help = false;
    bool restarted = false;
    std::string refused;  // the first argument not understood; empty when all were

    // The arguments after the program's name, in order; reading stops at --help or at the first
    // argument that is not understood.
    static CommandLine read(int argc, const char* const* argv);
    // What --help prints.
    static std::string usage();
    // Why the refused argument was refused, one line with its control characters as '?'.
    std::string refusal() const;
};

}  // namespace Tessaly
