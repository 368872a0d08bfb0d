// The idle peer of the start-up benchmark: one line to the standard error output, then epoll on
// the standard input until it ends or says "quit".
#pragma once

#include <cstdio>
#include <string>
#include <sys/epoll.h>
#include <unistd.h>

namespace Tessaly::Bench {

inline int runIdlePeer() {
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

}  // namespace Tessaly::Bench
