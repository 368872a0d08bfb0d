// The argument and environment vectors that posix_spawn takes for a program of the tests and
// benchmarks: the program and its arguments, and this process's environment with the given
// variables in place of those of the same name (added when there are none).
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
            bool replaced = false;
            for (const auto& [name, value] : variables)
                replaced = replaced || std::strncmp(*entry, (name + "=").c_str(), name.size() + 1) == 0;
            if (!replaced)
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
