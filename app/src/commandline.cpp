// The program's command line.
#include "tessaly/app/commandline.h"

#include <cstring>

namespace Tessaly {

// Turns the program's arguments into a CommandLine record, going from left to right and stopping
// at the first help request or the first argument it does not know. Flags set before that point
// stay set. The refused argument is kept as it came, and refusal() makes it printable.
CommandLine CommandLine::read(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc && argv && argv[i]; i++) {
        const char* argument = argv[i];
        if (!*argument)
            continue;  // an empty argument asks for nothing
        if (std::strcmp(argument, "--console") == 0) {
            line.console = true;
        } else if (std::strcmp(argument, "/restart") == 0) {
            // MainModule::leave() passes this to the instance it relaunches; usage() does not list
            // it.
            line.restarted = true;
        } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            line.help = true;
            break;
        } else {
            line.refused = argument;
            break;
        }
    }
    return line;
}

std::string CommandLine::refusal() const {
    std::string shown;
    // Control characters become '?': a tab between a and b shows as "a?b". The cast keeps bytes
    // from 0x80 up, as in UTF-8 text, from comparing as negative.
    for (const char c : refused)
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    return "unknown option \"" + shown + "\"";
}

std::string CommandLine::usage() {
    return "Usage: tessaly-remote [--console]\n"
           "A touch remote for the Tessaly audio workstation: it lists the hosts on the network and\n"
           "controls the one you open. With a display it opens its window; commands are read from\n"
           "the standard input either way (type \"help\" there).\n"
           "\n"
           "  --console   the console alone, also with a display\n"
           "  --help, -h  this text\n";
}

}  // namespace Tessaly
