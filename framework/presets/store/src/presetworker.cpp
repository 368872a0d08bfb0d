/*
 * Runs queued jobs one after another, in the order they came, on a thread that the first queue()
 * starts. A job is handed a shared cancel flag and has to look at it itself; cancel() drops an
 * owner's waiting jobs and raises the flags of those running or not yet reported through
 * finished(). One mutex guards this state and is let go while a job runs; one condition variable
 * wakes both the worker and waitIdle().
 */
#include "quorix/presets/store/presetworker.h"

#include <chrono>
#include <pthread.h>

namespace Quorix {

PresetWorker::~PresetWorker() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        jobs.clear();
        if (runningFlag)
            runningFlag->store(true);
    }
    // The lock is released before the join, since the thread needs it to see stopping and return.
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

PresetWorker::CancelFlag PresetWorker::queue(const void* owner, Job job) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopping)
            return flag;
        jobs.push_back({owner, std::move(job), flag});
        // Kept past the job's run until finished() is called, so cancel() can raise the flag even
        // after the job has returned.
        outstanding.emplace_back(owner, flag);
        if (!thread.joinable())
            thread = std::thread([this] { run(); });
    }
    changed.notify_all();
    return flag;
}

void PresetWorker::finished(const CancelFlag& canceled) {
    std::lock_guard<std::mutex> guard(lock);
    for (auto entry = outstanding.begin(); entry != outstanding.end(); ++entry)
        if (entry->second == canceled) {
            outstanding.erase(entry);
            return;
        }
}

// A null owner stands for all owners.
void PresetWorker::cancel(const void* owner) {
    std::lock_guard<std::mutex> guard(lock);
    for (auto& [which, flag] : outstanding)
        if (which == owner || owner == nullptr)
            flag->store(true);
    for (auto entry = jobs.begin(); entry != jobs.end();)
        if (entry->owner == owner || owner == nullptr) {
            entry->canceled->store(true);
            entry = jobs.erase(entry);
        } else {
            ++entry;
        }
    if (running && (runningOwner == owner || owner == nullptr) && runningFlag)
        runningFlag->store(true);
    changed.notify_all();
}

bool PresetWorker::waitIdle(int64_t milliseconds) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return jobs.empty() && !running; });
}

void PresetWorker::run() {
    pthread_setname_np(pthread_self(), "PresetWorker");
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return stopping || !jobs.empty(); });
        if (stopping)
            return;
        Entry entry = std::move(jobs.front());
        jobs.pop_front();
        running = true;
        runningOwner = entry.owner;
        runningFlag = entry.canceled;
        guard.unlock();
        entry.job(entry.canceled);
        entry.job = nullptr;  // what the job holds goes before the worker reports idle
        guard.lock();
        running = false;
        runningOwner = nullptr;
        runningFlag = nullptr;
        changed.notify_all();
    }
}

}  // namespace Quorix
