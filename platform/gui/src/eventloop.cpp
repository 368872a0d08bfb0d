// The event loop on epoll, with an eventfd for wake-ups and a signalfd for SIGINT/SIGTERM.
#include "quorix/gui/eventloop.h"
#include "quorix/system/process.h"
#include "quorix/system/service.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <map>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace Quorix::Gui {
namespace {

// Sent without its closing null, so a request is exactly 8 bytes.
constexpr char kActivateRequest[] = "activate";

// The socket through which other starts of this program reach the running one: in the user's
// runtime folder, named after the program's file. False when there is no runtime folder or the
// path does not fit.
bool activationAddress(sockaddr_un& address) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return false;
    char program[256];
    // readlink does not terminate the text, so one byte is kept back for the null written below.
    const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return false;
    program[length] = 0;
    const char* name = std::strrchr(program, '/');
    const std::string path = std::string(runtime) + "/" + (name ? name + 1 : program) + ".activate";
    address = {};
    address.sun_family = AF_UNIX;
    // The closing null must fit too: with the 108 bytes of sun_path on Linux, a path may have up
    // to 107 characters.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// One epoll set carries what the loop waits for: the wake-up eventfd, the signalfd, the activation
// socket and the descriptors in handlers. runEventLoop repeats runPass, which waits, dispatches
// what is readable, flushes the signal handler and runs idle tasks, until a quit is requested.
// epollDescriptor doubles as the started flag, so startup must come before descriptors are added
// or handlers set. quitEventLoop and wakeUp touch only atomics and the eventfd and can interrupt a
// wait from elsewhere; the other state has no lock.
class EventLoop : public System::StaticService<IEventLoop> {
public:
    bool startup(ModuleRef, IUnknown* module) override {
        // A second startup succeeds without changing anything, so the module of the first one
        // stays.
        if (epollDescriptor >= 0)
            return true;
        epollDescriptor = ::epoll_create1(EPOLL_CLOEXEC);
        wakeDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // One descriptor may exist although the other failed; closeDescriptors skips whichever is
        // negative.
        if (epollDescriptor < 0 || wakeDescriptor < 0 || !watch(wakeDescriptor)) {
            closeDescriptors();
            return false;
        }
        mainModule = share(module);
        quitRequested.store(false, std::memory_order_relaxed);
        // Registered last, when the eventfd is ready to be written to.
        SetSignalHandlerWakeUp(&EventLoop::wakeFromSignalHandler, this);
        return true;
    }

    bool isStarted() override { return epollDescriptor >= 0; }

    void terminate() override {
        if (epollDescriptor < 0)
            return;
        // The order matters: the wake-up callback goes before the eventfd it writes to, and the
        // signal and activation descriptors leave the epoll set while that is still open.
        // Descriptors in handlers are only forgotten, not closed.
        SetSignalHandlerWakeUp(nullptr, nullptr);
        setTerminationHandler(nullptr);
        closeActivation();
        closeDescriptors();
        handlers.clear();
        mainModule = nullptr;
        mode = 0;
    }

    IUnknown* getMainModule() override { return mainModule.get(); }

    // Sends one datagram to the running program's socket. True means that the request was queued
    // there, not that it has been handled.
    bool handleSecondInstance(bool activate) override {
        sockaddr_un address;
        if (!activate || !activationAddress(address))
            return false;
        const int descriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (descriptor < 0)
            return false;
        // Refused when no program listens there (a console, or a stale socket).
        const bool sent = ::sendto(descriptor, kActivateRequest, sizeof kActivateRequest - 1, MSG_DONTWAIT,
                                   reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                          ssize_t(sizeof kActivateRequest - 1);
        ::close(descriptor);
        return sent;
    }

    bool setActivationHandler(IActivationHandler* handler) override {
        // Removing the handler needs no started loop, so this comes before the check of
        // epollDescriptor.
        if (!handler) {
            closeActivation();
            return true;
        }
        if (epollDescriptor < 0)
            return false;
        // With the socket already open, a further call only replaces the handler.
        if (activationDescriptor < 0) {
            sockaddr_un address;
            if (!activationAddress(address))
                return false;
            // A socket left by a program that ended without removing it: only the single running
            // instance listens, so it is taken over.
            ::unlink(address.sun_path);
            activationDescriptor = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (activationDescriptor < 0 ||
                ::bind(activationDescriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                !watch(activationDescriptor)) {
                if (activationDescriptor >= 0)
                    ::close(activationDescriptor);
                activationDescriptor = -1;
                return false;
            }
            activationPath = address.sun_path;
        }
        activationHandler = handler;
        return true;
    }
    bool isQuitBlocked(int32) override { return false; }
    void setMode(int32 value) override { mode = value; }
    int32 getMode() override { return mode; }

    // A quit requested before the loop starts ends it at once with that result. The flag is
    // cleared on the way out, so that the loop can run again.
    int32 runEventLoop() override {
        if (epollDescriptor < 0)
            return -1;
        while (!quitRequested.load(std::memory_order_acquire))
            runPass(-1);
        quitRequested.store(false, std::memory_order_relaxed);
        return quitResult.load(std::memory_order_relaxed);
    }

    void quitEventLoop(int32 result) override {
        // The result is stored before the flag, and the flag with release order, so a loop that
        // sees the flag also sees the result. The wake-up then ends a wait that is already in
        // progress.
        quitResult.store(result, std::memory_order_relaxed);
        quitRequested.store(true, std::memory_order_release);
        wakeUp();
    }

    bool isQuitRequested() override { return quitRequested.load(std::memory_order_acquire); }

    // Does one round. A negative maxWait waits without a limit, 0 only polls, and a positive value
    // is the longest wait in milliseconds. The return value counts dispatched, flushed and idle
    // work.
    int32 runPass(int64 maxWait) override {
        int32 work = 0;
        if (epollDescriptor >= 0) {
            int64 wait = maxWait;
            if (wait != 0) {
                // Shortens the wait to what is due next: a maxWait of 100 with work due in 30
                // waits 30, while -1 with nothing due stays -1 and blocks until a descriptor is
                // readable.
                const int64 due = getWaitTime();
                if (due >= 0 && (wait < 0 || due < wait))
                    wait = due;
            }
            // With a quit pending the descriptors are still looked at once, but without blocking.
            if (quitRequested.load(std::memory_order_acquire))
                wait = 0;
            // epoll_wait takes an int, so a longer wait is cut to INT_MAX instead of overflowing.
            work += waitAndDispatch(wait < 0 ? -1 : int(wait > INT_MAX ? INT_MAX : wait));
        }
        // Asked to quit (a typed "quit", a signal): nothing more of what is queued, the host
        // data that the idle pass takes least of all.
        if (!quitRequested.load(std::memory_order_acquire))
            work += GetSignalHandler()->flush();
        // Counted before the idle tasks run, so their work shows in the return value but not in
        // getWorkCount.
        workCount += uint64(work);
        // Asked again because the flush itself may have led to a quit; the idle tasks are then
        // skipped.
        if (quitRequested.load(std::memory_order_acquire))
            return work;
        return work + GetGUI()->runIdleTasks();
    }

    // The time until the earlier of the next due time and the next idle task: 0 when it has
    // passed, -1 when there is neither. At time 1000, with 1050 due and an idle task at 1020, it
    // is 20.
    int64 getWaitTime() override {
        ISignalHandler* handler = GetSignalHandler();
        const int64 now = handler->getTime();
        int64 wait = -1;
        int64 due = 0;
        if (handler->getNextDueTime(due))
            wait = due > now ? due - now : 0;
        const int64 idle = GetGUI()->getNextIdleTime();
        if (idle != IIdleTask::kNoIdleTime) {
            const int64 idleWait = idle > now ? idle - now : 0;
            if (wait < 0 || idleWait < wait)
                wait = idleWait;
        }
        return wait;
    }

    uint64 getWorkCount() override { return workCount; }

    int32 getDescriptor() override { return epollDescriptor; }

    // A pending wake-up alone does not count, and it is not consumed here either, so the next wait
    // still ends at once.
    bool hasReadyDescriptors() override {
        if (epollDescriptor < 0)
            return false;
        // Level-triggered: looking leaves them ready for the next pass.
        epoll_event events[16];
        const int ready = ::epoll_wait(epollDescriptor, events, 16, 0);
        for (int i = 0; i < ready; i++)
            if (events[i].data.fd != wakeDescriptor.load(std::memory_order_relaxed))
                return true;
        return false;
    }

    bool addDescriptor(int32 descriptor, IDescriptorHandler* handler) override {
        return addHandler(descriptor, handler, true);
    }

    // The handler is called just as with addDescriptor, but its runs are left out of the work
    // count.
    bool addWakeDescriptor(int32 descriptor, IDescriptorHandler* handler) override {
        return addHandler(descriptor, handler, false);
    }

    // Only ends the watching; the descriptor stays open and remains the caller's to close.
    bool removeDescriptor(int32 descriptor) override {
        auto entry = handlers.find(descriptor);
        if (entry == handlers.end())
            return false;
        handlers.erase(entry);
        ::epoll_ctl(epollDescriptor, EPOLL_CTL_DEL, descriptor, nullptr);
        return true;
    }

    void wakeUp() override {
        // Read once, so that the test and the write use the same value. Wake-ups add up in the
        // eventfd's counter, and several of them before the next read end just one wait.
        const int descriptor = wakeDescriptor;
        if (descriptor >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t written = ::write(descriptor, &one, sizeof one);  // full counter: awake anyway
        }
    }

    // Routes SIGINT and SIGTERM through the epoll set, so that the handler runs as ordinary code
    // on the loop's thread and not inside a signal handler. Null undoes this.
    bool setTerminationHandler(ITerminationHandler* handler) override {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        if (!handler) {
            terminationHandler = nullptr;
            if (signalDescriptor >= 0) {
                if (epollDescriptor >= 0)
                    ::epoll_ctl(epollDescriptor, EPOLL_CTL_DEL, signalDescriptor, nullptr);
                ::close(signalDescriptor);
                signalDescriptor = -1;
                // Comes after the signalfd is closed; a signal still pending is then delivered in
                // the usual way.
                restoreSignals();
            }
            return true;
        }
        if (epollDescriptor < 0)
            return false;
        // Blocked only for the first handler. Doing it again for a replacement would save a mask
        // that already holds both signals, and restoreSignals would then leave them blocked.
        if (signalDescriptor < 0) {
            // A signalfd receives only signals that are not delivered otherwise, hence the block.
            // It applies to the calling thread and is inherited by threads that this one starts
            // later.
            pthread_sigmask(SIG_BLOCK, &signals, &previousMask);
            signalDescriptor = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
            if (signalDescriptor < 0 || !watch(signalDescriptor)) {
                if (signalDescriptor >= 0)
                    ::close(signalDescriptor);
                signalDescriptor = -1;
                restoreSignals();
                return false;
            }
        }
        terminationHandler = handler;
        return true;
    }

private:
    int epollDescriptor = -1;
    // Atomic because wakeUp reads it outside the loop's thread.
    std::atomic<int> wakeDescriptor{-1};
    int signalDescriptor = -1;
    struct Handler {
        IDescriptorHandler* handler;  // not counted
        bool work;                    // its runs are the loop's work
    };
    // Holds just the descriptors added from outside; the loop's own three are recognised by their
    // fields.
    std::map<int32, Handler> handlers;
    ITerminationHandler* terminationHandler = nullptr;
    int activationDescriptor = -1;
    // Kept from the bind, so that closeActivation removes the very file that was created.
    std::string activationPath;
    IActivationHandler* activationHandler = nullptr;  // not counted
    AutoPtr<IUnknown> mainModule;
    std::atomic<bool> quitRequested{false};
    std::atomic<int32> quitResult{0};
    int32 mode = 0;
    uint64 workCount = 0;  // on the loop's thread only

    sigset_t previousMask{};  // the signal mask before the loop blocked SIGINT and SIGTERM

    // Unblocks what the loop blocked; signals that were blocked before stay blocked.
    void restoreSignals() {
        // If SIGINT was blocked before the loop started, only SIGTERM ends up in this set.
        sigset_t unblock;
        sigemptyset(&unblock);
        for (int number : {SIGINT, SIGTERM})
            if (!sigismember(&previousMask, number))
                sigaddset(&unblock, number);
        pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    }

    void closeActivation() {
        activationHandler = nullptr;
        if (activationDescriptor < 0)
            return;
        if (epollDescriptor >= 0)
            ::epoll_ctl(epollDescriptor, EPOLL_CTL_DEL, activationDescriptor, nullptr);
        ::close(activationDescriptor);
        activationDescriptor = -1;
        ::unlink(activationPath.c_str());
        activationPath.clear();
    }

    static void wakeFromSignalHandler(void* loop) { static_cast<EventLoop*>(loop)->wakeUp(); }

    // Refuses a descriptor that is already watched, including the loop's own. The entry is made
    // only after watch succeeds, so handlers never lists a descriptor that epoll refused.
    bool addHandler(int32 descriptor, IDescriptorHandler* handler, bool work) {
        if (epollDescriptor < 0 || descriptor < 0 || !handler || handlers.count(descriptor) ||
            descriptor == wakeDescriptor || descriptor == signalDescriptor || descriptor == activationDescriptor)
            return false;
        if (!watch(descriptor))
            return false;
        handlers[descriptor] = {handler, work};
        return true;
    }

    bool watch(int descriptor) {
        epoll_event event{};
        // Without EPOLLET this is level-triggered: data that a handler leaves unread is reported
        // again in the next pass.
        event.events = EPOLLIN;
        event.data.fd = descriptor;
        return ::epoll_ctl(epollDescriptor, EPOLL_CTL_ADD, descriptor, &event) == 0;
    }

    void closeDescriptors() {
        // The field becomes -1 before the close, so a later wakeUp finds nothing to write to.
        const int wake = wakeDescriptor.exchange(-1);
        if (wake >= 0)
            ::close(wake);
        if (epollDescriptor >= 0)
            ::close(epollDescriptor);
        epollDescriptor = -1;
    }

    int32 waitAndDispatch(int timeout) {
        // Takes up to 16 events in a pass; further ready descriptors stay ready for the next one.
        epoll_event events[16];
        int ready;
        // Only an endless wait is resumed after an interruption. A limited one ends early with -1,
        // so nothing is dispatched and the result is 0.
        do
            ready = ::epoll_wait(epollDescriptor, events, 16, timeout);
        while (ready < 0 && errno == EINTR && timeout < 0);
        int32 count = 0;
        for (int i = 0; i < ready; i++) {
            const int descriptor = events[i].data.fd;
            if (descriptor == wakeDescriptor.load(std::memory_order_relaxed)) {
                // One read sets the counter back to 0, however many wake-ups came in.
                uint64_t value;
                [[maybe_unused]] ssize_t got = ::read(descriptor, &value, sizeof value);
            } else if (descriptor == activationDescriptor) {
                // Each request once; a datagram of anything else is dropped.
                char request[sizeof kActivateRequest];
                ssize_t got;
                // The buffer has one byte more than a request, so a longer datagram, cut to 9
                // bytes, fails the length test.
                while ((got = ::recv(activationDescriptor, request, sizeof request, 0)) >= 0) {
                    if (got == ssize_t(sizeof kActivateRequest - 1) &&
                        std::memcmp(request, kActivateRequest, size_t(got)) == 0 && activationHandler) {
                        activationHandler->onActivationRequest();
                        count++;
                    }
                    // The handler may have been removed during its own call, which closes the
                    // socket.
                    if (activationDescriptor < 0)
                        break;
                }
            } else if (descriptor == signalDescriptor) {
                signalfd_siginfo info;
                // Reads until the non-blocking descriptor is empty. If the handler removes itself,
                // the descriptor is -1 and the next read fails, which ends the loop as well.
                while (::read(signalDescriptor, &info, sizeof info) == ssize_t(sizeof info)) {
                    if (terminationHandler) {
                        terminationHandler->onTerminationRequest(int32(info.ssi_signo));
                        count++;
                    }
                }
            } else {
                // Looked up now: an earlier handler of this pass may have removed it.
                auto entry = handlers.find(descriptor);
                if (entry != handlers.end()) {
                    // Copied before the call, because onReadable may remove its own entry and
                    // leave the iterator invalid.
                    const bool work = entry->second.work;
                    entry->second.handler->onReadable(descriptor);
                    if (work)
                        count++;
                }
            }
        }
        return count;
    }
};

}  // namespace
}  // namespace Quorix::Gui

Quorix::IEventLoop* GetEventLoop() {
    // Never deleted, so the pointer stays usable during the destruction of other static objects.
    static Quorix::Gui::EventLoop* loop = new Quorix::Gui::EventLoop;  // lives as long as the process
    return loop;
}
