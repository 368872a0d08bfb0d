// Termination signals at the very start of a program under test: the program preloads a library
// that sends SIGTERM while the libraries are initialised, or the test sends it the moment the
// program has blocked it.
#pragma once

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/types.h>

#include "program_process.h"

namespace Quorix::Test {

// The variables that preload the library (built beside the tests) into a program. The address
// sanitizer wants its runtime first among the libraries: a preloaded one comes before it.
inline ProgramProcess::Variables earlySigtermVariables() {
    const char* options = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", TESSALY_EARLY_SIGTERM},
            {"ASAN_OPTIONS", std::string(options ? options : "") + ":verify_asan_link_order=0"}};
}

// Whether the process blocks SIGTERM now (its thread's mask, from /proc); false once it has gone.
inline bool blocksSigterm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigBlk:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

}  // namespace Quorix::Test
