// SIGINT and SIGTERM wait in the process's pending signals until the event loop takes them from
// its signalfd, so that one arriving during the start-up still ends the program cleanly. A
// program blocks them before the static initialisation of the libraries and its own, which
// takes tens of milliseconds: the pre-initialisation functions of the program run first of all.
// Each program names the function in its own pre-initialisation array:
//
//     [[gnu::used, gnu::section(".preinit_array")]] Quorix::PreinitFunction blockAtLoad =
//         &Quorix::blockTerminationSignals;
#pragma once

#include <pthread.h>

#include <csignal>

namespace Quorix {

using PreinitFunction = void (*)(int, char**, char**);

inline void blockTerminationSignals(int, char**, char**) {
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &termination, nullptr);
}

}  // namespace Quorix
