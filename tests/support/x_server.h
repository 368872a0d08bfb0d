// An X server of a test's or benchmark's own (Xvfb on the display number it picks with
// -displayfd, a screen of 1280x800x24 unless asked for another, no TCP), and the look-up of a program on the PATH.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "spawn_vectors.h"

namespace Quorix::Test {

// The first executable of that name in the PATH's folders; empty when there is none.
inline std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= folders.size();) {
        const size_t end = std::min(folders.find(':', at), folders.size());
        const std::string candidate = folders.substr(at, end - at) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return std::string();
}

class XServer {
public:
    // program: the Xvfb to start; problem: why there is no display, when there is none; screen:
    // WIDTHxHEIGHTxDEPTH.
    XServer(const std::string& program, std::string& problem, const std::string& screen = "1280x800x24") {
        int ends[2];
        if (program.empty()) {
            problem = "no Xvfb";
            return;
        }
        if (::pipe(ends) != 0) {
            problem = "no pipe";
            return;
        }
        ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        const std::vector<std::string> arguments = {"-displayfd", std::to_string(ends[1]), "-screen", "0",
                                                    screen, "-nolisten", "tcp", "-noreset"};
        SpawnVectors vectors(program, arguments, {});
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Nothing of the server's output reaches the test runner's pipes, which a server left
        // behind by a test that died would hold open.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, vectors.argv(), vectors.envp()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        // The server writes its display number once it takes connections.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid > 0 && number.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd fd{ends[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) <= 0)
                break;
            char buffer[32];
            const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, size_t(got));
        }
        ::close(ends[0]);
        if (number.find('\n') == std::string::npos) {
            problem = pid > 0 ? "Xvfb told no display number" : "Xvfb did not start";
            return;
        }
        display = ":";
        display.append(number, 0, number.find('\n'));
    }
    ~XServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    std::string display;  // empty when it did not start

private:
    pid_t pid = -1;
};

}  // namespace Quorix::Test
