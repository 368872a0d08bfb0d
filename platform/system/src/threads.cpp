// Ticks, thread-local slots, native threads and the debug output.
#include "quorix/system/threads.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace Quorix::System {
namespace {

// Runs a caller's function on a pthread, and below that supplies millisecond ticks, thread ids,
// thread-local slots and debug printing. A thread object is created idle; start launches run,
// which calls the entry function and lets EndGuard publish the end to wait and terminate. One
// mutex guards the started, ended and terminated flags. While running, the thread holds a
// reference to its own object, so callers may drop theirs early. Debug text goes to a chosen
// descriptor, or to stderr when a tracer is attached.
class NativeThread : public Unknown, public INativeThread {
public:
    NativeThread(ThreadFunction entry, const char* name, void* holder) : entry(entry), holder(holder) {
        if (name)
            this->name.assign(name, strnlen(name, 15));  // the system keeps 15 bytes
    }

    ~NativeThread() override {
        // Without a successful start there is no pthread to join or detach.
        if (!started)
            return;
        // The last reference goes on the thread itself when it outlives every other holder.
        if (pthread_equal(pthread_self(), thread))
            pthread_detach(thread);
        else
            pthread_join(thread, nullptr);
    }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    void setPriority(int32 value) override { priority = value; }

    bool start() override {
        // Held across pthread_create, so even a thread that finishes at once cannot set ended, or
        // drop its reference, before the handle and started are written.
        std::lock_guard<std::mutex> guard(lock);
        if (started || terminated)
            return false;
        retain();  // the thread's own reference, released when it ends
        if (pthread_create(&thread, nullptr, run, this) != 0) {
            Unknown::release();
            return false;
        }
        started = true;
        return true;
    }

    // Does not stop a running thread: it returns false until the entry function has finished.
    // Before start it returns true and makes later starts fail.
    bool terminate() override {
        std::lock_guard<std::mutex> guard(lock);
        if (!started)
            terminated = true;
        return !started || ended;
    }

    // Returns true at once if the thread never started or has ended. A negative timeout waits
    // without limit, and 0 just polls; false means the time ran out.
    bool wait(int32 milliseconds) override {
        std::unique_lock<std::mutex> guard(lock);
        if (!started || ended)
            return true;
        if (milliseconds < 0) {
            endedSignal.wait(guard, [this] { return ended; });
            return true;
        }
        return endedSignal.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return ended; });
    }

private:
    ThreadFunction entry;
    void* holder;
    std::string name;
    int32 priority = kNormalPriority;

    std::mutex lock;
    std::condition_variable endedSignal;
    pthread_t thread{};
    bool started = false;
    bool ended = false;
    bool terminated = false;  // before it was started: it never runs

    // Marks the end, then drops the thread's reference.
    struct EndGuard {
        // Destroyed after the destructor body, so the mutex and condition variable outlive the
        // notification even if this is the last reference.
        AutoPtr<NativeThread> self;
        ~EndGuard() {
            {
                std::lock_guard<std::mutex> guard(self->lock);
                self->ended = true;
            }
            self->endedSignal.notify_all();
        }
    };

    static void* run(void* argument) {
        auto* self = static_cast<NativeThread*>(argument);
        EndGuard guard{adopt(self)};  // the reference start took for the thread
        if (!self->name.empty())
            pthread_setname_np(pthread_self(), self->name.c_str());
        self->entry(self->holder);
        return nullptr;
    }
};

tresult NativeThread::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, INativeThread)
    return Unknown::queryInterface(iid, object);
}

}  // namespace
}  // namespace Quorix::System

using namespace Quorix;

int64 GetSystemTicks() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying so a 32-bit time_t cannot overflow. For example, 5 s and
    // 250000000 ns give 5250.
    return int64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

ThreadID GetThreadSelfID() {
    return ThreadID(gettid());
}

ThreadID GetMainThread() {
    return ThreadID(getpid());  // the first thread's id is the process id
}

// The system calls cleanup at thread exit for a non-null value left in the slot.
ThreadLocalSlot CreateThreadLocalSlot(ThreadLocalCleanup cleanup) {
    pthread_key_t key;
    if (pthread_key_create(&key, cleanup) != 0)
        return kNoThreadLocalSlot;
    return ThreadLocalSlot(key);
}

void* GetThreadLocalData(ThreadLocalSlot slot) {
    if (slot < 0)
        return nullptr;
    return pthread_getspecific(pthread_key_t(slot));
}

bool SetThreadLocalData(ThreadLocalSlot slot, void* data) {
    if (slot < 0)
        return false;
    return pthread_setspecific(pthread_key_t(slot), data) == 0;
}

namespace Quorix::System {
namespace {

std::atomic<int> debugOutput{-1};  // set by tests

// Whether a debugger (any tracer) is attached: "TracerPid:" in /proc/self/status is not 0.
bool isTraced() {
    FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            // strtol skips the whitespace after the 10-character label.
            traced = std::strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    std::fclose(status);
    return traced;
}

// Repeats after short writes: if 4 of 10 bytes go out, the next call sends the other 6. An
// interrupted call is retried; other failures drop the rest silently.
void writeAll(int descriptor, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(descriptor, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

}  // namespace
}  // namespace Quorix::System

void DebugPrintCString(const char* text) {
    if (!text)
        return;
    // A set descriptor takes precedence, and the tracer check is then skipped. Otherwise the check
    // runs on each call, so a debugger attached later is noticed.
    const int descriptor = System::debugOutput.load(std::memory_order_acquire);
    if (descriptor >= 0) {
        System::writeAll(descriptor, text, std::strlen(text));
    } else if (System::isTraced()) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void SetDebugOutput(int descriptor) {
    // Any negative value restores the stderr route.
    System::debugOutput.store(descriptor >= 0 ? descriptor : -1, std::memory_order_release);
}

// Returns null for a null entry or when the object's allocation fails. The thread does not run
// until start is called.
INativeThread* CreateNativeThread(ThreadFunction entry, const char* name, void* holder) {
    if (!entry)
        return nullptr;
    return new (std::nothrow) System::NativeThread(entry, name, holder);
}
