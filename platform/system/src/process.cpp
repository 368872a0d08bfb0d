// The single-instance lock (flock on a per-user lock file), the process launcher
// (posix_spawn, no shell) and the signal handler's wake-up hook.
#include "quorix/system/process.h"
#include "service.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Quorix::System {
namespace {

// The lock file of the name: in $XDG_RUNTIME_DIR when it names an absolute folder, else a
// per-user file in /tmp.
std::string lockFilePath(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/" + name + ".lock";
    return std::string("/tmp/") + name + "-" + std::to_string(uint64(::getuid())) + ".lock";
}

class IPCSemaphore : public Unknown, public IIPCSemaphore {
public:
    ~IPCSemaphore() override { close(); }

    tresult create(const char* name) override {
        if (!name || !name[0] || std::strchr(name, '/'))
            return kInvalidArgument;
        close();
        const std::string path = lockFilePath(name);
        // O_NOFOLLOW: a link planted in a shared folder must not make us open another file.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return kResultFailed;
        int result;
        do
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? kResultFalse : kResultFailed;
        }
        descriptor = fd;
        return kResultOk;
    }

    void close() override {
        if (descriptor >= 0) {
            ::close(descriptor);  // lets go of the lock; the file stays for the next start
            descriptor = -1;
        }
    }

    bool isHeld() override { return descriptor >= 0; }

    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IIPCSemaphore::iid) {
            retain();
            *object = static_cast<IIPCSemaphore*>(this);
            return kResultOk;
        }
        return Unknown::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)

private:
    int descriptor = -1;
};

class SpawnLauncher : public StaticService<IProcessLauncher> {
public:
    tresult launch(const char* file, const char* const* arguments, bool searchPath) override {
        if (!file || !file[0] || !arguments || !arguments[0])
            return kInvalidArgument;
        pid_t pid = 0;
        // The new program starts with no signal blocked and default actions, whatever the
        // event loop of this one blocked.
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        sigset_t signals;
        sigemptyset(&signals);
        ::posix_spawnattr_setsigmask(&attributes, &signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes, &signals);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // posix_spawn takes char* const[]; it does not write through them.
        char* const* argv = const_cast<char* const*>(arguments);
        const int error = searchPath ? ::posix_spawnp(&pid, file, nullptr, &attributes, argv, environ)
                                     : ::posix_spawn(&pid, file, nullptr, &attributes, argv, environ);
        ::posix_spawnattr_destroy(&attributes);
        return error == 0 ? kResultOk : kResultFailed;
    }
};

SpawnLauncher spawnLauncher;
std::atomic<IProcessLauncher*> currentLauncher{&spawnLauncher};

struct WakeUp {
    std::atomic<WakeUpFunction> function{nullptr};
    std::atomic<void*> data{nullptr};
};

WakeUp& wakeUp() {
    static WakeUp* hook = new WakeUp;  // lives as long as the process
    return *hook;
}

}  // namespace

// Called by the signal handler after it queued an entry.
void wakeEventLoop() {
    WakeUp& hook = wakeUp();
    if (WakeUpFunction function = hook.function.load(std::memory_order_acquire))
        function(hook.data.load(std::memory_order_acquire));
}

}  // namespace Quorix::System

using namespace Quorix;

IIPCSemaphore* CreateIPCSemaphore() {
    return new System::IPCSemaphore;
}

IProcessLauncher* GetProcessLauncher() {
    return System::currentLauncher.load(std::memory_order_acquire);
}

void SetProcessLauncher(IProcessLauncher* launcher) {
    System::currentLauncher.store(launcher ? launcher : &System::spawnLauncher, std::memory_order_release);
}

tresult RelaunchProgram(const char* const* arguments, int32 count) {
    // The program's own path names it in the new argument vector; /proc/self/exe starts it
    // even when the file was replaced by an update meanwhile.
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return kResultFailed;
    self[length] = 0;
    std::vector<const char*> argv;
    argv.push_back(self);
    for (int32 i = 0; i < count; i++)
        if (arguments && arguments[i])
            argv.push_back(arguments[i]);
    argv.push_back(nullptr);
    return GetProcessLauncher()->launch("/proc/self/exe", argv.data(), false);
}

void SetSignalHandlerWakeUp(WakeUpFunction function, void* data) {
    System::WakeUp& hook = System::wakeUp();
    hook.function.store(nullptr, std::memory_order_release);
    hook.data.store(data, std::memory_order_release);
    hook.function.store(function, std::memory_order_release);
}
