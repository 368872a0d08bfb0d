// A program that the benchmark of the host under attack runs beside itself: its standard output
// and error output on one pipe that is read without blocking, its standard input on a pipe (or
// /dev/null), variables added to its environment and, when asked, a limit on its descriptors.
// Killed and reaped when still running at the end of its scope. Under AddressSanitizer the
// allocator's quarantine is kept small, so that memory figures show what the program keeps.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

extern char** environ;

namespace Attack {

class ChildProcess {
public:
    using Variables = std::vector<std::pair<std::string, std::string>>;

    struct Setup {
        std::vector<std::string> arguments;  // the program first
        Variables variables;
        bool withInput = false;
        rlim_t descriptors = 0;  // RLIMIT_NOFILE, soft and hard; 0: as this program's
    };

    explicit ChildProcess(const Setup& setup) {
        int outputPipe[2], inputPipe[2];
        if (::pipe2(outputPipe, O_CLOEXEC) != 0)
            return;
        if (::pipe2(inputPipe, O_CLOEXEC) != 0) {
            ::close(outputPipe[0]);
            ::close(outputPipe[1]);
            return;
        }
        // Everything the child needs is made before the fork.
        std::vector<std::string> environment;
        std::string asan = "ASAN_OPTIONS=quarantine_size_mb=1:thread_local_quarantine_size_kb=64";
        for (char** entry = environ; *entry; entry++) {
            if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0) {
                asan += std::string(":") + (*entry + 13);
                continue;
            }
            bool replaced = false;
            for (const auto& [name, value] : setup.variables)
                replaced = replaced || std::strncmp(*entry, (name + "=").c_str(), name.size() + 1) == 0;
            if (!replaced)
                environment.push_back(*entry);
        }
        environment.push_back(asan);
        for (const auto& [name, value] : setup.variables)
            environment.push_back(name + "=" + value);
        std::vector<char*> envp, argv;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments = setup.arguments;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const int devNull = setup.withInput ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);

        pid = ::fork();
        if (pid == 0) {
            ::dup2(outputPipe[1], 1);
            ::dup2(outputPipe[1], 2);
            ::dup2(setup.withInput ? inputPipe[0] : devNull, 0);
            if (setup.descriptors) {
                rlimit limit{setup.descriptors, setup.descriptors};
                if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                    ::_exit(126);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (devNull >= 0)
            ::close(devNull);
        ::close(outputPipe[1]);
        ::close(inputPipe[0]);
        output = outputPipe[0];
        input = inputPipe[1];
        ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
        if (!setup.withInput)
            endInput();
    }
    ~ChildProcess() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (int descriptor : {output, input})
            if (descriptor >= 0)
                ::close(descriptor);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid > 0; }
    pid_t id() const { return pid; }

    // What the program wrote since the last call (and keeps in log when keepLog is set).
    std::string read() {
        std::string got;
        char buffer[16384];
        for (;;) {
            const ssize_t n = output >= 0 ? ::read(output, buffer, sizeof buffer) : -1;
            if (n <= 0)
                break;
            got.append(buffer, std::size_t(n));
        }
        if (keepLog)
            log += got;
        return got;
    }

    // Reads until log holds text at or after the offset from; false after the time limit, or
    // when the program ended without writing it.
    bool waitFor(const std::string& text, std::chrono::milliseconds limit, std::size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            read();
            if (log.find(text, std::min(from, log.size())) != std::string::npos)
                return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0 || !running())
                return log.find(text, std::min(from, log.size())) != std::string::npos;
            pollfd fd{output, POLLIN, 0};
            ::poll(&fd, 1, int(std::min<long long>(left, 100)));
        }
    }

    bool type(const std::string& text) { return input >= 0 && ::write(input, text.data(), text.size()) == ssize_t(text.size()); }
    void endInput() {
        if (input >= 0)
            ::close(input);
        input = -1;
    }
    void signal(int number) {
        if (pid > 0)
            ::kill(pid, number);
    }

    // False once the program has ended (its status then in status()).
    bool running() {
        if (pid <= 0)
            return false;
        int raw = 0;
        if (::waitpid(pid, &raw, WNOHANG) != pid)
            return true;
        pid = -1;
        exitStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return false;
    }
    // Waits up to limit for the end: the exit status, or -1 when it ended otherwise or is still running.
    int wait(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running() && std::chrono::steady_clock::now() < end) {
            read();
            ::usleep(10000);
        }
        return running() ? -1 : exitStatus;
    }
    int status() const { return exitStatus; }

    // User and system time so far, in clock ticks.
    long cpuTicks() const {
        const std::string text = procFile("stat");
        const std::size_t nameEnd = text.rfind(')');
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
        const std::size_t at = text.find("VmRSS:");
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
            const std::size_t colon = queues.find(':');
            if (colon == std::string::npos || !inodes.count(inode))
                continue;
            bytes += std::strtoull(queues.substr(0, colon).c_str(), nullptr, 16) +
                     std::strtoull(queues.c_str() + colon + 1, nullptr, 16);
        }
        return long(bytes / 1024);
    }

    std::string log;
    bool keepLog = true;

private:
    pid_t pid = -1;
    int output = -1;
    int input = -1;
    int exitStatus = -1;

    std::string procFile(const char* name) const {
        if (pid <= 0)
            return {};
        std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
};

}  // namespace Attack
