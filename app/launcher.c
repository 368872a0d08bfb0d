/* tessaly-remote as it is started: a small program of its own, linked statically, that blocks
 * SIGINT and SIGTERM and then runs the program itself (tessaly-remote-main beside it) in its
 * place. Loading the program's libraries takes tens of milliseconds before any of its code
 * runs; a termination signal that arrived then would end it at once, without its settings. The
 * blocked mask and a signal already pending survive the exec, and the program's event loop takes
 * them from its signalfd once it runs, so every termination signal ends it cleanly. The process
 * stays the same (same id), the arguments and the environment pass unchanged. */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static const char kProgram[] = "tessaly-remote-main";

int main(int argc, char** argv) {
    (void)argc;
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGTERM);
    sigprocmask(SIG_BLOCK, &termination, NULL);

    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || (size_t)length >= sizeof path) {
        fprintf(stderr, "tessaly-remote: cannot find its own file: %s\n", strerror(length < 0 ? errno : ENAMETOOLONG));
        return 127;
    }
    path[length] = '\0';
    char* slash = strrchr(path, '/');
    const size_t folder = slash ? (size_t)(slash - path) + 1 : 0;
    if (folder + sizeof kProgram > sizeof path) {
        fprintf(stderr, "tessaly-remote: its folder's path is too long\n");
        return 127;
    }
    memcpy(path + folder, kProgram, sizeof kProgram);
    execv(path, argv);
    fprintf(stderr, "tessaly-remote: cannot start %s: %s\n", path, strerror(errno));
    return 127;
}
