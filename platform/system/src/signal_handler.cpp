// The signal handler: observer lists, immediate delivery and the queue of deferred
// signals, change notices and posted messages that the event loop drains with flush().
#include "service.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quorix::System {
namespace {

class SignalHandler : public StaticService<ISignalHandler> {
public:
    void addObserver(ISubject* subject, IObserver* observer) override {
        if (!subject || !observer)
            return;
        std::lock_guard<std::mutex> guard(observerLock);
        auto [found, added] = observers.try_emplace(subject);
        found->second.push_back(observer);
        if (added)
            observedIn(subject).fetch_add(1, std::memory_order_relaxed);
    }

    void removeObserver(ISubject* subject, IObserver* observer) override {
        std::lock_guard<std::mutex> guard(observerLock);
        auto found = observers.find(subject);
        if (found == observers.end())
            return;
        auto& list = found->second;
        auto position = std::find(list.begin(), list.end(), observer);
        if (position != list.end())
            list.erase(position);
        if (list.empty())
            forgetLocked(found);
    }

    void removeObservers(ISubject* subject) override {
        // Every object asks when it dies; most never had an observer.
        if (observedIn(subject).load(std::memory_order_acquire) != 0)
            forgetSubject(subject);
    }

    void signal(ISubject* subject, const IMessage& message) override {
        // Observers may come and go while the message is delivered: walk a copy and skip
        // those that have been removed in the meantime. No lock is held during notify.
        std::vector<IObserver*> snapshot;
        {
            std::lock_guard<std::mutex> guard(observerLock);
            auto found = observers.find(subject);
            if (found == observers.end())
                return;
            snapshot = found->second;
        }
        for (IObserver* observer : snapshot)
            if (isObserving(subject, observer))
                observer->notify(subject, message);
    }

    void deferSignal(ISubject* subject, IMessage* message) override {
        auto taken = adopt(message);
        if (!message || !subject)
            return;
        enqueue(Entry{Entry::kSignal, subject, nullptr, std::move(taken), 0, 0});
    }

    void deferChanged(ISubject* subject) override {
        if (!subject)
            return;
        std::lock_guard<std::mutex> guard(queueLock);
        if (changedSubjects.count(subject) == 0)
            insertLocked(Entry{Entry::kChanged, subject, nullptr, nullptr, currentTime(), 0});
    }

    // Both run at the end of every object: the counts tell at once whether it has entries.
    void cancelSignals(ISubject* subject) override {
        removeWhere([this, subject] { return subjectEntries.count(subject) != 0; },
                    [subject](const Entry& entry) { return entry.kind != Entry::kPost && entry.subject == subject; });
    }

    void cancelMessages(IObserver* observer) override {
        removeWhere([this, observer] { return observerEntries.count(observer) != 0; },
                    [observer](const Entry& entry) { return entry.kind == Entry::kPost && entry.observer == observer; });
    }

    void postMessage(IObserver* observer, IMessage* message, int32 delay) override {
        auto taken = adopt(message);
        if (!message || !observer)
            return;
        enqueue(Entry{Entry::kPost, nullptr, observer, std::move(taken), delay > 0 ? delay : 0, 0});
    }

    int32 flush() override {
        uint64 sequenceLimit;
        int64 now;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            sequenceLimit = nextSequence;
            now = currentTime();
        }
        int32 delivered = 0;
        for (;;) {
            Entry entry;
            {
                std::lock_guard<std::mutex> guard(queueLock);
                auto position = std::find_if(queue.begin(), queue.end(), [&](const Entry& e) {
                    return e.due <= now && e.sequence < sequenceLimit;
                });
                // The queue is sorted by due time: past the first entry that is not yet due
                // nothing is due.
                if (position == queue.end() || position->due > now)
                    break;
                countLocked(*position, false);
                entry = std::move(*position);
                queue.erase(position);
                pendingCount.store(static_cast<int32>(queue.size()), std::memory_order_relaxed);
            }
            deliver(entry);  // the entry's message goes with it, outside the lock
            delivered++;
        }
        return delivered;
    }

    bool getNextDueTime(int64& time) override {
        std::lock_guard<std::mutex> guard(queueLock);
        if (queue.empty())
            return false;
        time = queue.front().due;
        return true;
    }

    int32 countPending() override { return pendingCount.load(std::memory_order_relaxed); }

    int32 countObservers(ISubject* subject) override {
        std::lock_guard<std::mutex> guard(observerLock);
        auto found = observers.find(subject);
        return found == observers.end() ? 0 : static_cast<int32>(found->second.size());
    }

    int64 getTime() override { return currentTime(); }

    void setTime(int64 milliseconds) override {
        manualTime.store(milliseconds);
        manualClock.store(true);
    }

    void advanceTime(int64 milliseconds) override {
        if (!manualClock.load())
            setTime(systemTime());
        manualTime.fetch_add(milliseconds);
    }

    void useSystemClock() override { manualClock.store(false); }

    void shutdown() {
        removeWhere([] { return true; }, [](const Entry&) { return true; });
        std::lock_guard<std::mutex> guard(observerLock);
        observers.clear();
        for (auto& count : observedCounts)
            count.store(0, std::memory_order_relaxed);
    }

private:
    struct Entry {
        enum Kind { kSignal, kChanged, kPost };
        Kind kind = kSignal;
        ISubject* subject = nullptr;
        IObserver* observer = nullptr;
        AutoPtr<IMessage> message;    // null for a change notice
        int64 due = 0;                // on enqueue: the delay
        uint64 sequence = 0;
    };

    using ObserverMap = std::unordered_map<ISubject*, std::vector<IObserver*>>;

    std::mutex observerLock;
    ObserverMap observers;
    // The number of subjects in observers, counted by a hash of their addresses: a subject
    // whose count is 0 has no observers, found without the lock.
    static constexpr size_t kObservedCounts = 1024;
    std::atomic<uint32> observedCounts[kObservedCounts] = {};
    std::mutex queueLock;
    std::deque<Entry> queue;  // sorted by due time, then sequence; drained from the front
    // What the queue holds: the signal and change entries of each subject, the posted entries
    // of each observer, and the subjects with a change notice.
    std::unordered_map<ISubject*, uint32> subjectEntries;
    std::unordered_map<IObserver*, uint32> observerEntries;
    std::unordered_set<ISubject*> changedSubjects;
    uint64 nextSequence = 0;
    std::atomic<int32> pendingCount{0};
    std::atomic<bool> manualClock{false};
    std::atomic<int64> manualTime{0};

    static int64 systemTime() {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    int64 currentTime() const { return manualClock.load() ? manualTime.load() : systemTime(); }

    std::atomic<uint32>& observedIn(ISubject* subject) {
        auto address = reinterpret_cast<uintptr_t>(subject);
        return observedCounts[((address >> 4) ^ (address >> 14)) % kObservedCounts];
    }

    [[gnu::noinline]] void forgetSubject(ISubject* subject) {
        std::lock_guard<std::mutex> guard(observerLock);
        auto found = observers.find(subject);
        if (found != observers.end())
            forgetLocked(found);
    }

    void forgetLocked(ObserverMap::iterator found) {
        ISubject* subject = found->first;
        observers.erase(found);
        observedIn(subject).fetch_sub(1, std::memory_order_relaxed);
    }

    bool isObserving(ISubject* subject, IObserver* observer) {
        std::lock_guard<std::mutex> guard(observerLock);
        auto found = observers.find(subject);
        return found != observers.end() &&
               std::find(found->second.begin(), found->second.end(), observer) != found->second.end();
    }

    void enqueue(Entry entry) {
        std::lock_guard<std::mutex> guard(queueLock);
        entry.due += currentTime();
        insertLocked(std::move(entry));
    }

    template <class Key>
    static void countIn(std::unordered_map<Key, uint32>& counts, Key key, bool added) {
        if (added) {
            counts[key]++;
            return;
        }
        auto found = counts.find(key);
        if (found != counts.end() && --found->second == 0)
            counts.erase(found);
    }

    // Keeps the counts of the queue for an entry that goes in (added) or out.
    void countLocked(const Entry& entry, bool added) {
        if (entry.kind == Entry::kPost) {
            countIn(observerEntries, entry.observer, added);
            return;
        }
        countIn(subjectEntries, entry.subject, added);
        if (entry.kind == Entry::kChanged) {
            if (added)
                changedSubjects.insert(entry.subject);
            else
                changedSubjects.erase(entry.subject);
        }
    }

    void insertLocked(Entry entry) {
        entry.sequence = nextSequence++;
        countLocked(entry, true);
        auto position = std::upper_bound(queue.begin(), queue.end(), entry.due,
                                         [](int64 due, const Entry& e) { return due < e.due; });
        queue.insert(position, std::move(entry));
        pendingCount.store(static_cast<int32>(queue.size()), std::memory_order_relaxed);
        wakeEventLoop();
    }

    // Removes the entries of predicate; nothing is looked at unless any (asked under the lock)
    // says that the queue may hold some.
    template <class Any, class Predicate>
    void removeWhere(Any any, Predicate predicate) {
        if (pendingCount.load(std::memory_order_relaxed) == 0)
            return;
        // Releasing a message may release objects that cancel their own entries: the messages
        // of the dropped entries are taken out first and go after the lock.
        std::vector<AutoPtr<IMessage>> dropped;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            if (!any())
                return;
            for (Entry& entry : queue) {
                if (!predicate(entry))
                    continue;
                countLocked(entry, false);
                if (entry.message)
                    dropped.push_back(std::move(entry.message));
            }
            queue.erase(std::remove_if(queue.begin(), queue.end(), predicate), queue.end());
            pendingCount.store(static_cast<int32>(queue.size()), std::memory_order_relaxed);
        }
    }

    void deliver(const Entry& entry) {
        switch (entry.kind) {
            case Entry::kSignal:
                signal(entry.subject, *entry.message);
                break;
            case Entry::kChanged:
                signal(entry.subject, changedMessage());
                break;
            case Entry::kPost:
                entry.observer->notify(nullptr, *entry.message);
                break;
        }
    }
};

SignalHandler& handler() {
    static SignalHandler* theHandler = new SignalHandler;  // lives as long as the process
    return *theHandler;
}

}  // namespace

void shutdownSignalHandler() {
    handler().shutdown();
}

}  // namespace Quorix::System

Quorix::ISignalHandler* GetSignalHandler() {
    return &Quorix::System::handler();
}
