// The "PresetWorker": one thread that runs queued jobs one after the other, in queue order. Jobs
// belong to an owner; cancelling an owner drops its queued jobs and tells a running one through
// its flag. The thread starts with the first job and ends when the worker goes (a running job
// is waited for).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Quorix {

class PresetWorker {
public:
    // Set when the job's owner was cancelled.
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;
    using Job = std::function<void(const CancelFlag& canceled)>;

    PresetWorker() = default;
    PresetWorker(const PresetWorker&) = delete;
    PresetWorker& operator=(const PresetWorker&) = delete;
    ~PresetWorker();  // cancels everything and waits for a running job

    // The job's flag stays the owner's until finished() is called with it, so that a cancel also
    // reaches a result that is on its way.
    CancelFlag queue(const void* owner, Job job);
    // A null owner cancels every job.
    void cancel(const void* owner);
    void finished(const CancelFlag& canceled);
    // Waits until no job is queued or running; false when that took longer than the deadline.
    bool waitIdle(int64_t milliseconds);

private:
    struct Entry {
        const void* owner;
        Job job;
        CancelFlag canceled;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Entry> jobs;
    std::vector<std::pair<const void*, CancelFlag>> outstanding;
    const void* runningOwner = nullptr;
    CancelFlag runningFlag;
    bool running = false;
    bool stopping = false;
    std::thread thread;

    void run();
};

}  // namespace Quorix
