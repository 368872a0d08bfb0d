// tessaly-remote as a process: the start-up to its first idle pass (started with its input at
// its end, it leaves at the first pass) with wall time and peak RSS, and the CPU share of its
// idle loop over 10 s. The peer is this executable started as a minimal program that does the
// same outside work (a line to the standard error output, then waiting on its input in epoll
// until the input ends), so that the figures show what the program adds to any process.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const kPeerFlag = "--idle-peer";
std::string self;

// The peer: one line, then epoll on the standard input until it ends or says "quit".
int runPeer() {
    std::fprintf(stderr, "[Info] ready\n");
    std::fflush(stderr);
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = 0;
    const bool watched = ::epoll_ctl(poller, EPOLL_CTL_ADD, 0, &event) == 0;
    char buffer[256];
    for (;;) {
        if (watched) {
            epoll_event ready;
            if (::epoll_wait(poller, &ready, 1, -1) < 0)
                continue;
        }
        const ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got <= 0 || std::string(buffer, size_t(got)).find("quit") != std::string::npos)
            return 0;
    }
}

// A started process with its standard error on a pipe and its input on a pipe or /dev/null;
// settings and lock in a folder of its own.
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& arguments, bool withInput) {
        char pattern[] = "/tmp/tessaly-bench-XXXXXX";
        folder = ::mkdtemp(pattern);
        int errorPipe[2];
        int inputPipe[2];
        if (::pipe2(errorPipe, O_CLOEXEC) != 0 || ::pipe2(inputPipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
        if (withInput)
            posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        std::vector<std::string> variables;
        for (char** e = environ; *e; e++)
            variables.push_back(*e);
        variables.push_back("XDG_RUNTIME_DIR=" + folder);
        variables.push_back("TESSALY_APPS_DIR=" + folder);
        std::vector<char*> envp;
        for (std::string& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(errorPipe[1]);
        ::close(inputPipe[0]);
        errorOutput = errorPipe[0];
        input = inputPipe[1];
    }
    ~Process() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(errorOutput);
        if (input >= 0)
            ::close(input);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Until the first complete line of the standard error output.
    bool waitForLine() {
        for (;;) {
            char c;
            if (::read(errorOutput, &c, 1) != 1)
                return false;
            if (c == '\n')
                return true;
        }
    }
    void quit() {
        [[maybe_unused]] ssize_t written = ::write(input, "quit\n", 5);
        ::close(input);
        input = -1;
    }
    // Waits for the end; false when it did not exit with 0.
    bool wait(rusage& usage) {
        int status = 0;
        const pid_t ended = ::wait4(pid, &status, 0, &usage);
        pid = -1;
        return ended > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // User and system time so far, in clock ticks.
    long cpuTicks() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));  // after the name
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; i++) {
            if (i == 14)
                utime = std::stol(field);
            if (i == 15)
                stime = std::stol(field);
        }
        return utime + stime;
    }

private:
    std::string folder;
    pid_t pid = -1;
    int errorOutput = -1;
    int input = -1;
};

struct Subject {
    std::string program;
    std::vector<std::string> arguments;
};

Subject program() {
    return {TESSALY_PROGRAM, {}};
}
Subject peer() {
    return {self, {kPeerFlag}};
}

// Start-up to the first idle pass and out again: the input is at its end from the start.
void startup(benchmark::State& state, Subject (*subject)()) {
    long peakKiB = 0;
    for (auto _ : state) {
        Subject s = subject();
        Process process(s.program, s.arguments, false);
        rusage usage{};
        if (!process.wait(usage)) {
            state.SkipWithError("the program did not end cleanly");
            return;
        }
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
    }
    state.counters["peak_rss_KiB"] = double(peakKiB);
}

// CPU share of 10 s of idling after the start-up.
void idle(benchmark::State& state, Subject (*subject)()) {
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    double share = 0;
    for (auto _ : state) {
        Subject s = subject();
        Process process(s.program, s.arguments, true);
        if (!process.waitForLine()) {
            state.SkipWithError("no line from the program");
            return;
        }
        const long before = process.cpuTicks();
        const auto start = std::chrono::steady_clock::now();
        ::usleep(10 * 1000 * 1000);  // the idle time being measured
        const long after = process.cpuTicks();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = double(after - before) / double(ticksPerSecond) / seconds;
        state.SetIterationTime(seconds);
        process.quit();
        rusage usage{};
        if (!process.wait(usage)) {
            state.SkipWithError("the program did not end cleanly");
            return;
        }
    }
    state.counters["cpu_share_percent"] = share * 100.0;
}

BENCHMARK_CAPTURE(startup, TessalyRemote, &program)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(startup, MinimalPeer, &peer)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(idle, TessalyRemote, &program)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();
BENCHMARK_CAPTURE(idle, MinimalPeer, &peer)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], kPeerFlag) == 0)
        return runPeer();
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    self = length > 0 ? std::string(path, size_t(length)) : std::string(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
