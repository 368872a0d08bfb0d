// A program started as a real process for the program tests and benchmarks: its standard
// error output on a pipe that the caller reads, its standard input on a pipe (or /dev/null),
// variables added to its environment and, when asked, a limit on its descriptors. Killed
// when still running at the end of its scope.
#pragma once

#include "spawn_vectors.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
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
#include <unordered_set>
#include <utility>
#include <vector>

namespace Quorix::Test {

class ProgramProcess {
public:
    using Variables = SpawnVectors::Variables;

    // withInput false: the input is /dev/null (at its end from the start). withOutput: the
    // standard output goes to the same pipe as the standard error output. descriptors: the
    // program's RLIMIT_NOFILE, soft and hard (0: this process's).
    ProgramProcess(const std::string& program, const std::vector<std::string>& arguments, const Variables& variables,
                   bool withInput, bool withOutput = false, rlim_t descriptors = 0) {
        int errorPipe[2];
        int inputPipe[2];
        if (::pipe2(errorPipe, O_CLOEXEC) != 0)
            return;
        if (::pipe2(inputPipe, O_CLOEXEC) != 0) {
            ::close(errorPipe[0]);
            ::close(errorPipe[1]);
            return;
        }
        SpawnVectors vectors(program, arguments, variables);
        if (descriptors) {
            startLimited(program, vectors, errorPipe[1], withInput ? inputPipe[0] : -1, withOutput, descriptors);
        } else {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
            if (withOutput)
                posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 1);
            if (withInput)
                posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
            else
                posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            if (posix_spawn(&pid, program.c_str(), &actions, nullptr, vectors.argv(), vectors.envp()) != 0)
                pid = -1;
            posix_spawn_file_actions_destroy(&actions);
        }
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

    // What the program wrote since the last call, read without waiting; kept in log while
    // keepLog is set.
    std::string read() {
        std::string got;
        pollfd fd{errorOutput, POLLIN, 0};
        while (errorOutput >= 0 && ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP))) {
            char buffer[16384];
            const ssize_t n = ::read(errorOutput, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, size_t(n));
        }
        if (keepLog)
            log += got;
        return got;
    }

    bool type(const std::string& text) {
        return input >= 0 && ::write(input, text.data(), text.size()) == ssize_t(text.size());
    }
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
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitStatus;
    }

    // False once the program has ended (its status then in getStatus()).
    bool running() {
        if (pid <= 0)
            return false;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid)
            return true;
        pid = -1;
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    // Waits up to limit for the end, reading its output meanwhile: the exit status, or -1 when
    // it ended otherwise or still runs.
    int waitUpTo(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < end) {
            read();
            pollfd fd{errorOutput, POLLIN, 0};
            ::poll(&fd, 1, 10);  // the output, or the next look at the program
        }
        return running() ? -1 : exitStatus;
    }
    int getStatus() const { return exitStatus; }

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

    // The resident set in KiB; 0 when the program is gone.
    long residentKiB() const {
        const std::string text = procFile("status");
        const size_t at = text.find("VmRSS:");
        return at == std::string::npos ? 0 : std::strtol(text.c_str() + at + 6, nullptr, 10);
    }

    // Bytes waiting in the program's TCP sockets (sent but not taken by the peer, received but
    // not read), in KiB: memory the program holds in the kernel.
    long socketQueuedKiB() const {
        if (pid <= 0)
            return 0;
        std::unordered_set<unsigned long> inodes;
        const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
        if (DIR* entries = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(entries)) {
                char target[64];
                const ssize_t n = ::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1);
                if (n > 8 && std::strncmp(target, "socket:[", 8) == 0)
                    inodes.insert(std::strtoul(target + 8, nullptr, 10));
            }
            ::closedir(entries);
        }
        std::istringstream table(procFile("net/tcp"));
        std::string line;
        std::getline(table, line);  // the heading
        unsigned long long bytes = 0;
        while (std::getline(table, line)) {
            // sl local remote st tx_queue:rx_queue tr:when retrnsmt uid timeout inode
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
                continue;
            const size_t colon = queues.find(':');
            if (colon == std::string::npos || !inodes.count(inode))
                continue;
            bytes += std::strtoull(queues.substr(0, colon).c_str(), nullptr, 16) +
                     std::strtoull(queues.c_str() + colon + 1, nullptr, 16);
        }
        return long(bytes / 1024);
    }

    std::string log;  // what waitFor and read read
    bool keepLog = true;

private:
    pid_t pid = -1;
    int errorOutput = -1;
    int input = -1;
    int exitStatus = -1;

    // Starts the program by fork and exec, with the descriptor limit set in between (which
    // posix_spawn cannot do); everything the child uses is made before the fork.
    void startLimited(const std::string& program, const SpawnVectors& vectors, int errorWrite, int inputRead,
                      bool withOutput, rlim_t descriptors) {
        const int devNull = inputRead < 0 ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
        const rlimit limit{descriptors, descriptors};
        pid = ::fork();
        if (pid == 0) {
            ::dup2(errorWrite, 2);
            if (withOutput)
                ::dup2(errorWrite, 1);
            ::dup2(inputRead >= 0 ? inputRead : devNull, 0);
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::_exit(126);
            ::execve(program.c_str(), vectors.argv(), vectors.envp());
            ::_exit(127);
        }
        if (devNull >= 0)
            ::close(devNull);
    }

    std::string procFile(const char* name) const {
        if (pid <= 0)
            return {};
        std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
};

}  // namespace Quorix::Test
