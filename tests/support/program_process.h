// A program started as a real process for the program tests and benchmarks: its standard
// error output on a pipe that the caller reads, its standard input on a pipe (or /dev/null),
// variables added to its environment. Killed when still running at the end of its scope.
#pragma once

#include "spawn_vectors.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Quorix::Test {

class ProgramProcess {
public:
    using Variables = SpawnVectors::Variables;

    // withInput false: the input is /dev/null (at its end from the start). withOutput: the
    // standard output goes to the same pipe as the standard error output.
    ProgramProcess(const std::string& program, const std::vector<std::string>& arguments, const Variables& variables,
                   bool withInput, bool withOutput = false) {
        int errorPipe[2];
        int inputPipe[2];
        if (::pipe2(errorPipe, O_CLOEXEC) != 0)
            return;
        if (::pipe2(inputPipe, O_CLOEXEC) != 0) {
            ::close(errorPipe[0]);
            ::close(errorPipe[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
        if (withOutput)
            posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 1);
        if (withInput)
            posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        SpawnVectors vectors(program, arguments, variables);
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, vectors.argv(), vectors.envp()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(errorPipe[1]);
        ::close(inputPipe[0]);
        errorOutput = errorPipe[0];
        input = inputPipe[1];
    }
    ~ProgramProcess() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int descriptor : {errorOutput, input})
            if (descriptor >= 0)
                ::close(descriptor);
    }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool started() const { return pid > 0; }
    pid_t getPid() const { return pid; }

    // Reads the standard error output into log until it holds text at or after the offset from;
    // false after the time limit or at the end of the output without it.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(30),
                 size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (log.find(text, std::min(from, log.size())) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            pollfd fd{errorOutput, POLLIN, 0};
            if (::poll(&fd, 1, int(left)) <= 0)
                continue;
            char buffer[512];
            const ssize_t got = ::read(errorOutput, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            log.append(buffer, size_t(got));
        }
        return true;
    }

    bool type(const std::string& text) { return ::write(input, text.data(), text.size()) == ssize_t(text.size()); }
    void endInput() {
        if (input >= 0)
            ::close(input);
        input = -1;
    }
    void signal(int number) { ::kill(pid, number); }

    // Waits for the end: the exit status, or -1 when it ended otherwise (a signal).
    int wait(rusage* usage = nullptr) {
        int status = 0;
        rusage ignored{};
        if (::wait4(pid, &status, 0, usage ? usage : &ignored) != pid)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // User and system time of the running process so far, in clock ticks.
    long cpuTicks() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t nameEnd = text.rfind(')');
        if (nameEnd == std::string::npos)
            return 0;
        std::istringstream fields(text.substr(nameEnd + 2));  // from the third field, the state
        std::string field;
        long ticks = 0;
        for (int number = 3; number <= 15 && fields >> field; number++)
            if (number == 14 || number == 15)  // utime, stime
                ticks += std::stol(field);
        return ticks;
    }

    std::string log;  // what waitFor read

private:
    pid_t pid = -1;
    int errorOutput = -1;
    int input = -1;
};

}  // namespace Quorix::Test
