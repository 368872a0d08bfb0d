// A helper program of the two-program tests, started with arguments and its standard output on
// a pipe; killed at the end of its scope. Under AddressSanitizer the allocator's quarantine is
// kept small, so that memory figures show what the program keeps, not what it freed a moment
// ago.
#pragma once

#include "spawn_vectors.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace Quorix::Test {

class HostProcess {
public:
    HostProcess(const std::string& program, const std::vector<std::string>& arguments) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string asan = "quarantine_size_mb=1:thread_local_quarantine_size_kb=64";
        if (const char* options = getenv("ASAN_OPTIONS"))
            asan += std::string(":") + options;
        SpawnVectors vectors(program, arguments, {{"ASAN_OPTIONS", asan}});
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, vectors.argv(), vectors.envp()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        output = fds[0];
    }
    ~HostProcess() {
        kill(SIGKILL);
        if (output >= 0)
            close(output);
    }
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // Waits for the program's "ready" line.
    bool waitReady(std::chrono::milliseconds timeout) {
        std::string line;
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            pollfd fd{output, POLLIN, 0};
            if (::poll(&fd, 1, 50) == 1) {
                char c;
                if (read(output, &c, 1) != 1)
                    return false;
                if (c == '\n')
                    return line == "ready";
                line += c;
            }
        }
        return false;
    }
    void kill(int signal) {
        if (pid > 0) {
            ::kill(pid, signal);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    bool isRunning() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    // Resident memory in KiB.
    long residentKiB() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return -1;
    }

    pid_t pid = -1;

private:
    int output = -1;
};

}  // namespace Quorix::Test
