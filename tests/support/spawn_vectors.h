// The argument and environment vectors that posix_spawn takes for a program of the tests and
// benchmarks: the program and its arguments, and this process's environment with the given
// variables in place of those of the same name (added when there are none). The caller's
// display (DISPLAY, WAYLAND_DISPLAY) is not passed on unless given: the programs show their
// console, as on a headless machine, and open no window on the desktop of whoever runs the tests.
#pragma once

#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace Quorix::Test {

class SpawnVectors {
public:
    using Variables = std::vector<std::pair<std::string, std::string>>;

    SpawnVectors(const std::string& program, const std::vector<std::string>& arguments,
                 const Variables& variables) {
        texts.push_back(program);
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        for (char** entry = environ; *entry; entry++) {
            bool leftOut = std::strncmp(*entry, "DISPLAY=", 8) == 0 || std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) == 0;
            for (const auto& [name, value] : variables)
                leftOut = leftOut || std::strncmp(*entry, (name + "=").c_str(), name.size() + 1) == 0;
            if (!leftOut)
                environment.push_back(*entry);
        }
        for (const auto& [name, value] : variables)
            environment.push_back(name + "=" + value);
        for (std::string& text : texts)
            argvPointers.push_back(text.data());
        argvPointers.push_back(nullptr);
        for (std::string& entry : environment)
            envpPointers.push_back(entry.data());
        envpPointers.push_back(nullptr);
    }
    SpawnVectors(const SpawnVectors&) = delete;
    SpawnVectors& operator=(const SpawnVectors&) = delete;

    char* const* argv() const { return argvPointers.data(); }
    char* const* envp() const { return envpPointers.data(); }

private:
    std::vector<std::string> texts;
    std::vector<std::string> environment;
    std::vector<char*> argvPointers;
    std::vector<char*> envpPointers;
};

}  // namespace Quorix::Test
