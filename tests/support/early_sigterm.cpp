// Preloaded (LD_PRELOAD) into a program by its tests: sends SIGTERM to the process from the
// initialisation of the shared libraries, before the program's own static initialisation and
// main run, as a signal arriving at once after the start would.
#include <csignal>
#include <unistd.h>

namespace {

[[gnu::constructor]] void terminateWhileStarting() {
    ::kill(::getpid(), SIGTERM);
}

}  // namespace
