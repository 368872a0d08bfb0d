// The signal handler: observer lists, immediate delivery and the queue of deferred
// signals, change notices and posted messages that the event loop drains with flush().
#include "entryring.h"
#include "quorix/system/changemark.h"
#include "pointermap.h"
#include "service.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Quorix::System {

// Set on the thread that flushes (the first to call flush), for the handler of the process.
__attribute__((tls_model("initial-exec"))) constinit thread_local bool deliversOnThisThread = false;

namespace {

class SignalHandler final : public StaticService<ISignalHandler> {
public:
    void addObserver(ISubject* subject, IObserver* observer) override {
        if (!subject || !observer)
            return;
        std::lock_guard<std::mutex> guard(observerLock);
        bool added = false;
        std::unique_ptr<ObserverList>& owned = observers.insert(subject, added);
        auto list = std::make_unique<ObserverList>();
        if (owned)
            list->items.reserve(owned->items.size() + 1);
        if (owned)
            list->items = owned->items;
        list->items.push_back(observer);
        replaceLocked(subject, owned, std::move(list));
        if (added)
            observedIn(subject).fetch_add(1, std::memory_order_relaxed);
    }

    void removeObserver(ISubject* subject, IObserver* observer) override {
        std::lock_guard<std::mutex> guard(observerLock);
        std::unique_ptr<ObserverList>* owned = observers.find(subject);
        if (!owned)
            return;
        const std::vector<IObserver*>& items = (*owned)->items;
        auto position = std::find(items.begin(), items.end(), observer);
        if (position == items.end())
            return;
        observerRemovals.fetch_add(1, std::memory_order_release);
        if (items.size() == 1) {
            forgetLocked(subject);
            return;
        }
        auto list = std::make_unique<ObserverList>();
        list->items.reserve(items.size() - 1);
        list->items.insert(list->items.end(), items.begin(), position);
        list->items.insert(list->items.end(), position + 1, items.end());
        replaceLocked(subject, *owned, std::move(list));
    }

    void removeObservers(ISubject* subject) override {
        // Every object asks when it dies; most never had an observer.
        if (observedIn(subject).load(std::memory_order_acquire) != 0)
            forgetSubject(subject);
    }

    void signal(ISubject* subject, const IMessage& message) override {
        // Observers may come and go while the message is delivered: walk the list as it was
        // (lists are never changed, only replaced) and skip those that have been removed in
        // the meantime. No lock is held during notify.
        if (observedIn(subject).load(std::memory_order_acquire) == 0)
            return;  // no observers: nothing to look up
        if (isDeliveringThread()) {
            signalHere(subject, message);
            return;
        }
        ObserverSnapshot snapshot;
        uint64 removals = 0;
        {
            std::lock_guard<std::mutex> guard(observerLock);
            std::unique_ptr<ObserverList>* owned = observers.find(subject);
            if (!owned)
                return;
            snapshot.assign((*owned)->items);
            removals = observerRemovals.load(std::memory_order_relaxed);
        }
        for (IObserver* observer : snapshot)
            if (observerRemovals.load(std::memory_order_acquire) == removals || isObserving(subject, observer))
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
        if (std::atomic<uint32>* mark = markOf(subject)) {
            deferChangedMarked(subject, *mark);
            return;
        }
        if (isDeliveringThread()) {
            deferChangedHere(subject);
            return;
        }
        deferChangedShared(subject, nullptr);
    }

    void deferChangedMarked(ISubject* subject, std::atomic<uint32>& mark) override {
        if (subject)
            queueMarked(subject, mark);
    }

    // deferChangedMarked of a subject that is not null, also for the direct call of the
    // framework's change paths.
    [[gnu::always_inline]] void queueMarked(ISubject* subject, std::atomic<uint32>& mark) {
        if (!isDeliveringThread()) {
            deferChangedShared(subject, &mark);
            return;
        }
        // Still pending: nothing to do.
        if (mark.load(std::memory_order_relaxed) & kMarkPending)
            return;
        // The usual case: nothing from other threads to look at first; the only notice, or room
        // for one more behind others.
        if (!foreignCancelsPending.load(std::memory_order_acquire) && sharedChanged.load(std::memory_order_acquire) == 0) {
            if (local.empty()) {
                if (!sole.subject) {
                    queueSole(subject, mark);
                    return;
                }
            } else if (!local.full()) {
                pushLocal(subject, &mark);
                return;
            }
        }
        deferChangedMarkedSlowly(subject, mark);
    }

    // Both run at the end of every object: the counts tell at once whether it has entries.
    void cancelSignals(ISubject* subject) override {
        // Runs in destructors of bases too: the subject is not asked for its mark.
        if (localCount.load(std::memory_order_acquire) != 0) {
            if (isDeliveringThread())
                dropLocalChange(subject, nullptr);
            else
                cancelLocalChangeLater(ForeignCancel{subject, 0});
        }
        if (queuedIn(subject).load(std::memory_order_acquire) != 0)
            cancelSharedEntries(subject);
    }

    void cancelSignalsMarked(ISubject* subject, std::atomic<uint32>& mark) override {
        // The mark is set only while the delivering thread holds a notice of the subject.
        const uint32 bits = mark.load(std::memory_order_acquire);
        if (bits & kMarkPending) {
            if (isDeliveringThread())
                dropLocalChange(subject, &mark);
            else
                cancelLocalChangeLater(ForeignCancel{subject, bits});  // the mark dies with the subject
        }
        if (queuedIn(subject).load(std::memory_order_acquire) != 0)
            cancelSharedEntries(subject);
    }

    bool takeLastReference(IUnknown* object, std::atomic<uint32>& mark) override {
        if (!object)
            return false;
        // The delivering thread destroys an object whose notice only waits (the notice goes with
        // it), not one whose observers it is telling right now.
        const uint32 bits = mark.load(std::memory_order_acquire);
        const bool keepForMark = bits != 0 && (!isDeliveringThread() || (bits & kMarkTelling));
        // Most objects die with nothing in the shared queue. The queue's count of the subject
        // first: an entry taken out of it is counted as told before.
        if (!keepForMark && queuedIn(object).load(std::memory_order_acquire) == 0 &&
            tellingSharedCount.load(std::memory_order_acquire) == 0)
            return false;
        std::vector<AutoPtr<IMessage>> dropped;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            if (!keepForMark && std::find(tellingShared.begin(), tellingShared.end(), object) == tellingShared.end()) {
                // Destroyed now: its entries go before anybody can take one out.
                if (sharedPending.load(std::memory_order_relaxed) != 0)
                    cancelSharedEntriesLocked(object, dropped);
                return false;
            }
            lastReferences.push_back(object);
            foreignCancelsPending.store(true, std::memory_order_release);
        }
        wakeEventLoop();
        return true;
    }

    void cancelMessages(IObserver* observer) override {
        removeWhere([this, observer] { return observerEntries.find(observer) != nullptr; },
                    [observer](const Entry& entry) { return entry.kind == Entry::kPost && entry.observer == observer; });
    }

    void postMessage(IObserver* observer, IMessage* message, int32 delay) override {
        auto taken = adopt(message);
        if (!message || !observer)
            return;
        enqueue(Entry{Entry::kPost, nullptr, observer, std::move(taken), delay > 0 ? delay : 0, 0});
    }

    int32 flush() override {
        if (deliversOnThisThread)
            return flushHere();
        return flushElsewhere();
    }

    // A flush on a thread that does not deliver (yet): the first one makes it the delivering thread.
    [[gnu::noinline]] int32 flushElsewhere() {
        std::thread::id nobody;
        if (deliveringThread.load(std::memory_order_relaxed) != nobody ||
            !deliveringThread.compare_exchange_strong(nobody, std::this_thread::get_id(), std::memory_order_relaxed))
            return flushShared();
        {
            // From now on this thread reads observer lists without the lock, and replaced ones
            // wait for it: whoever replaces one under the lock from here on sees that.
            std::lock_guard<std::mutex> guard(observerLock);
            deliversOnThisThread = true;
        }
        return flushHere();
    }

    bool getNextDueTime(int64& time) override {
        bool found = false;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            if (!queue.empty()) {
                time = queue.front().due;
                found = true;
            }
        }
        if (localCount.load(std::memory_order_acquire) != 0) {
            // The delivering thread knows its earliest notice; others take the latest time.
            int64 local = !isDeliveringThread() ? stampTime() : sole.subject ? sole.due : localEarliest;
            if (!found || local < time)
                time = local;
            found = true;
        }
        return found;
    }

    int32 countPending() override {
        return sharedPending.load(std::memory_order_relaxed) + localCount.load(std::memory_order_relaxed);
    }

    int32 countObservers(ISubject* subject) override {
        std::lock_guard<std::mutex> guard(observerLock);
        std::unique_ptr<ObserverList>* owned = observers.find(subject);
        return owned ? static_cast<int32>((*owned)->items.size()) : 0;
    }

    int64 getTime() override { return readClock(); }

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
        releaseLastReferences();
        {
            std::lock_guard<std::mutex> guard(queueLock);
            if (sole.subject)
                sole.mark->store(0, std::memory_order_relaxed);
            sole.subject = nullptr;
            for (LocalChange& change : local)
                if (change.mark)
                    change.mark->store(0, std::memory_order_relaxed);
            local.clear();
            localPending.clear();
            localBase = 0;
            localCount.store(0, std::memory_order_relaxed);
            foreignCancels.clear();
            foreignCancelsPending.store(false, std::memory_order_relaxed);
        }
        std::lock_guard<std::mutex> guard(observerLock);
        listsVersion.fetch_add(1, std::memory_order_release);
        observers.forEach([this](const void* subject, std::unique_ptr<ObserverList>& owned) {
            ownedIndex->publish(subject, nullptr);
            retireLocked(std::move(owned));
        });
        observers.clear();
        for (auto& count : observedCounts)
            count.store(0, std::memory_order_relaxed);
    }

private:
    struct Entry {
        enum Kind { kSignal, kChanged, kPost, kCancelled };
        Kind kind = kSignal;
        ISubject* subject = nullptr;
        IObserver* observer = nullptr;
        AutoPtr<IMessage> message;    // null for a change notice
        int64 due = 0;                // on enqueue: the delay
        uint64 sequence = 0;
        std::atomic<uint32>* mark = nullptr;  // a change notice's subject's, when it has one
    };

    // A change notice queued by the delivering thread, kept apart from the shared queue so that
    // it needs neither the lock nor the clock. Its time is the latest the handler has read
    // (or the manual clock); its sequence sorts it after every shared entry queued before it
    // and before every one queued after it (shared entries count even, these odd).
    // A subject with a mark finds its pending notice through it: kMarkPending and the low bits of
    // the notice's number (local never holds 2^31 notices).
    struct LocalChange {
        ISubject* subject;  // null once delivered or cancelled
        int64 due;
        uint64 sequence;
        std::atomic<uint32>* mark;  // null without one, and once the notice has gone
    };
    // The notices in queueing order: the slots past size() are free room, so that queueing one
    // needs no allocation while there is room (grow makes it).
    class LocalChanges {
    public:
        size_t size() const { return used; }
        bool empty() const { return used == 0; }
        bool full() const { return used == slots.size(); }
        LocalChange& operator[](size_t i) { return slots[i]; }
        const LocalChange& operator[](size_t i) const { return slots[i]; }
        LocalChange& front() { return slots[0]; }
        LocalChange* begin() { return slots.data(); }
        LocalChange* end() { return slots.data() + used; }
        // Only when there is room (full() false).
        void push(const LocalChange& change) { slots[used++] = change; }
        [[gnu::noinline]] void grow() { slots.resize(std::max<size_t>(16, 2 * slots.size())); }
        void clear() { used = 0; }
        void resize(size_t count) { used = count; }  // no more than size()
        void eraseFront(size_t count) {
            std::move(slots.begin() + static_cast<ptrdiff_t>(count), slots.begin() + static_cast<ptrdiff_t>(used), slots.begin());
            used -= count;
        }

    private:
        std::vector<LocalChange> slots;
        size_t used = 0;
    };

    static constexpr uint32 kMarkPending = kChangeMarkPending;
    // Set while the delivering thread tells the subject's observers of its change: the subject's
    // last release then leaves its destruction to that thread (takeLastReference).
    static constexpr uint32 kMarkTelling = 0x40000000u;
    static constexpr uint32 kMarkNumber = 0x3FFFFFFFu;

    // The notice of a subject with a mark is being told from here until endTelling: the mark
    // says so instead of pending. Answers the telling bit it had (a flush nested in an earlier
    // notice of the same subject), which endTelling puts back.
    static uint32 beginTelling(std::atomic<uint32>* mark) {
        if (!mark)
            return 0;
        const uint32 outer = mark->load(std::memory_order_relaxed) & kMarkTelling;
        mark->store(kMarkTelling, std::memory_order_relaxed);
        return outer;
    }
    // The observers have been told: once the mark is clear, another thread may destroy the
    // subject, which must see everything this thread did to it before.
    static void endTelling(std::atomic<uint32>* mark, uint32 outer) {
        if (mark)
            mark->store((mark->load(std::memory_order_relaxed) & ~kMarkTelling) | outer, std::memory_order_release);
    }

    // A subject that died on another thread while the delivering thread held a notice of it:
    // with a mark, the mark's bits as they were (the mark itself is gone), else 0.
    struct ForeignCancel {
        ISubject* subject;
        uint32 markBits;
    };

    // A copy of an observer list; most lists are short and need no allocation.
    class ObserverSnapshot {
    public:
        void assign(const std::vector<IObserver*>& list) {
            if (list.size() == 1) {  // the usual case, without a call to copy
                inlineItems[0] = list[0];
                items = inlineItems;
            } else if (list.size() <= kInline) {
                std::copy(list.begin(), list.end(), inlineItems);
                items = inlineItems;
            } else {
                spilled = list;
                items = spilled.data();
            }
            count = list.size();
        }
        IObserver* const* begin() const { return items; }
        IObserver* const* end() const { return items + count; }

    private:
        static constexpr size_t kInline = 8;
        IObserver* inlineItems[kInline];
        std::vector<IObserver*> spilled;
        IObserver* const* items = inlineItems;
        size_t count = 0;
    };

    // The observers of a subject. A published list never changes: adding or removing one
    // replaces it as a whole.
    struct ObserverList {
        std::vector<IObserver*> items;

        bool contains(IObserver* observer) const {
            return std::find(items.begin(), items.end(), observer) != items.end();
        }
    };

    // Where the delivering thread finds the list of a subject without the lock: open
    // addressing by address, written under observerLock only. A subject keeps its slot once it
    // had one (with a null list while it has no observers) until the index is rebuilt, which
    // it is, in a new index, when the slots are half taken.
    class ObserverIndex {
    public:
        explicit ObserverIndex(size_t capacity) : slots(new Slot[capacity]), mask(capacity - 1) {}

        const ObserverList* find(const void* subject) const {
            for (size_t i = home(subject);; i = (i + 1) & mask) {
                const void* key = slots[i].key.load(std::memory_order_acquire);
                if (key == subject)
                    return slots[i].list.load(std::memory_order_acquire);
                if (!key)
                    return nullptr;
            }
        }
        // False when the subject needs a new slot and the index has no room to give.
        bool publish(const void* subject, const ObserverList* list) {
            for (size_t i = home(subject);; i = (i + 1) & mask) {
                const void* key = slots[i].key.load(std::memory_order_relaxed);
                if (key == subject) {
                    slots[i].list.store(list, std::memory_order_release);
                    return true;
                }
                if (!key) {
                    if (!list)
                        return true;
                    if ((taken + 1) * 2 > mask + 1)
                        return false;
                    taken++;
                    slots[i].list.store(list, std::memory_order_relaxed);
                    slots[i].key.store(subject, std::memory_order_release);
                    return true;
                }
            }
        }

    private:
        struct Slot {
            std::atomic<const void*> key{nullptr};
            std::atomic<const ObserverList*> list{nullptr};
        };
        std::unique_ptr<Slot[]> slots;
        size_t mask;
        size_t taken = 0;

        size_t home(const void* key) const {
            auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
            return static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        }
    };

    std::mutex observerLock;
    PointerMap<std::unique_ptr<ObserverList>> observers;  // owns the lists the index shows
    std::unique_ptr<ObserverIndex> ownedIndex = std::make_unique<ObserverIndex>(64);
    std::atomic<ObserverIndex*> index{ownedIndex.get()};
    // Replaced lists and indexes that the delivering thread may still be reading: it drops
    // them when it reads none (readDepth 0, its own).
    std::vector<std::unique_ptr<ObserverList>> retiredLists;
    std::vector<std::unique_ptr<ObserverIndex>> retiredIndexes;
    std::atomic<bool> retiredPending{false};
    int32 readDepth = 0;
    std::atomic<uint64> observerRemovals{0};  // tells a delivery that its copy may be stale
    // Counts the lists published to the index (a new list, or none, for a subject): while it stays
    // the same, the delivering thread may keep using the list it found for a subject.
    std::atomic<uint64> listsVersion{0};
    const void* lastSubject = nullptr;  // the delivering thread's, with the list it found
    const ObserverList* lastList = nullptr;
    uint64 lastListsVersion = 0;
    // The number of subjects in observers, counted by a hash of their addresses: a subject
    // whose count is 0 has no observers, found without the lock.
    static constexpr size_t kObservedCounts = 1024;
    std::atomic<uint32> observedCounts[kObservedCounts] = {};
    std::atomic<uint32> queuedCounts[kObservedCounts] = {};

    std::mutex queueLock;
    EntryRing<Entry> queue;  // sorted by due time, then sequence; drained from the front
    // Where the signal and change entries of a subject lie in the queue: their due times and
    // sequences (one of each per entry; the first without an allocation).
    struct EntryKey {
        int64 due = 0;
        uint64 sequence = 0;
        bool operator==(const EntryKey& other) const { return due == other.due && sequence == other.sequence; }
    };
    struct SubjectEntries {
        EntryKey first;
        std::vector<EntryKey> more;
        uint32 count = 0;

        void add(EntryKey key) {
            if (count++ == 0)
                first = key;
            else
                more.push_back(key);
        }
        void remove(EntryKey key) {
            if (first == key) {
                if (!more.empty()) {
                    first = more.back();
                    more.pop_back();
                }
            } else {
                auto found = std::find(more.begin(), more.end(), key);
                if (found == more.end())
                    return;
                more.erase(found);
            }
            count--;
        }
    };

    // What the queue holds: the signal and change entries of each subject, the posted entries
    // of each observer, and the subjects with a change notice. Cancelled entries stay in the
    // queue, emptied and skipped, until they reach its front or outnumber the others.
    PointerMap<SubjectEntries> subjectEntries;
    PointerMap<uint32> observerEntries;
    PointerMap<bool> changedSubjects;
    uint64 sharedInserts = 0;                 // entries ever put into queue
    std::atomic<uint64> sharedInsertsSeen{0};  // the same, read without the lock
    size_t cancelledEntries = 0;               // in queue
    std::atomic<int32> sharedPending{0};       // queue.size() - cancelledEntries
    std::atomic<int32> sharedChanged{0};       // changedSubjects.size()
    std::atomic<int64> sharedFrontDue{std::numeric_limits<int64>::max()};  // of queue's first entry
    // Subjects cancelled by other threads while the delivering thread held change notices: it
    // drops their notices before it queues or delivers the next one.
    std::vector<ForeignCancel> foreignCancels;
    // Last references of objects released elsewhere (or during their own notice) while a notice
    // of theirs was pending or being told: released by the delivering thread, also announced by
    // foreignCancelsPending.
    std::vector<IUnknown*> lastReferences;
    // The subjects of shared entries taken out of the queue and being told (a subject once per
    // entry), with their number for a look without the lock.
    std::vector<const void*> tellingShared;
    std::atomic<int32> tellingSharedCount{0};
    std::atomic<bool> foreignCancelsPending{false};

    // The thread that flushes (the first to call flush) and its own change notices. Only that
    // thread touches these, apart from localCount.
    std::atomic<std::thread::id> deliveringThread{};
    LocalChanges local;               // in queueing order; local[0] has the number localBase
    uint64 localBase = 0;
    // subject -> number of its latest notice. The notice may have gone since (delivered, or
    // dropped with the front of local): it is pending only while local holds it for the subject.
    // Keys of delivered notices stay, so that a subject that changes again finds its slot.
    PointerMap<uint64> localPending;
    int64 localEarliest = 0;          // no later than the due time of every pending notice
    int64 localLatest = 0;            // no earlier than the due time of every pending notice
    int32 flushDepth = 0;             // flushes running on the delivering thread
    std::atomic<int32> localCount{0};
    // The delivering thread's notice while it holds no other (a fader's turn), kept out of local:
    // it stands for local[0] (number localBase, which its mark carries), and is counted in
    // localCount. Whatever works on local moves it there first (spillSole).
    LocalChange sole{nullptr, 0, 0, nullptr};

    const IMessage* const changedNotice = &changedMessage();
    std::atomic<bool> manualClock{false};
    std::atomic<int64> manualTime{0};
    std::atomic<int64> latestTime{0};  // the latest reading of the system clock
    // The most by which the coarse clock lagged the system clock at a reading of both (it is
    // updated at the kernel's ticks, which come late on a loaded machine). Every entry of the
    // shared queue was timed by a reading of both.
    std::atomic<int64> coarseLag{0};

    static int64 systemTime() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    // The monotonic clock as of its last tick, in milliseconds.
    static int64 coarseTime() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return int64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    // Reads the clock; a reading of the system clock is kept as the latest time.
    int64 readClock() {
        if (manualClock.load())
            return manualTime.load();
        const int64 coarse = coarseTime();
        int64 now = systemTime();
        // The most the coarse clock has been seen behind, and one for the rounding of both.
        int64 lag = coarseLag.load(std::memory_order_relaxed);
        while (now - coarse + 1 > lag &&
               !coarseLag.compare_exchange_weak(lag, now - coarse + 1, std::memory_order_relaxed)) {
        }
        int64 seen = latestTime.load(std::memory_order_relaxed);
        while (now > seen && !latestTime.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
        }
        return now;
    }

    // The time of a notice queued without reading the clock.
    int64 stampTime() const {
        return manualClock.load() ? manualTime.load() : latestTime.load(std::memory_order_relaxed);
    }

    static bool isDeliveringThread() { return deliversOnThisThread; }

    // The change mark of a subject that has one.
    [[gnu::noinline]] static std::atomic<uint32>* markOf(ISubject* subject) {
        void* mark = nullptr;
        if (!subject || subject->queryInterface(ISubjectChangeMark::iid, &mark) != kResultOk)
            return nullptr;
        return static_cast<std::atomic<uint32>*>(mark);
    }

    std::atomic<uint32>& observedIn(ISubject* subject) {
        auto address = reinterpret_cast<uintptr_t>(subject);
        return observedCounts[((address >> 4) ^ (address >> 14)) % kObservedCounts];
    }

    // The number of subjects with signal or change entries in the shared queue, by the same hash.
    std::atomic<uint32>& queuedIn(const void* subject) {
        auto address = reinterpret_cast<uintptr_t>(subject);
        return queuedCounts[((address >> 4) ^ (address >> 14)) % kObservedCounts];
    }

    // The delivering thread's delivery: no lock unless an observer went during it.
    void signalHere(ISubject* subject, const IMessage& message) {
        readDepth++;
        signalWhileReading(subject, message);
        if (--readDepth == 0 && retiredPending.load(std::memory_order_acquire))
            dropRetired();
    }

    // The same while readDepth keeps the lists that are read alive.
    [[gnu::always_inline]] void signalWhileReading(ISubject* subject, const IMessage& message) {
        signalListWhileReading(subject, index.load(std::memory_order_acquire)->find(subject), message);
    }

    [[gnu::always_inline]] void signalListWhileReading(ISubject* subject, const ObserverList* list, const IMessage& message) {
        if (!list)
            return;
        if (list->items.size() == 1)  // the usual case: nothing to skip
            list->items.front()->notify(subject, message);
        else
            tellEach(subject, *list, message);
    }

    // Tells the observers of the list, skipping those removed meanwhile.
    [[gnu::noinline]] void tellEach(ISubject* subject, const ObserverList& list, const IMessage& message) {
        const uint64 removals = observerRemovals.load(std::memory_order_acquire);
        for (IObserver* observer : list.items)
            if (observerRemovals.load(std::memory_order_acquire) == removals || isObservingHere(subject, observer))
                observer->notify(subject, message);
    }

    bool isObservingHere(ISubject* subject, IObserver* observer) const {
        const ObserverList* list = index.load(std::memory_order_acquire)->find(subject);
        return list && list->contains(observer);
    }

    [[gnu::noinline]] void dropRetired() {
        std::vector<std::unique_ptr<ObserverList>> lists;
        std::vector<std::unique_ptr<ObserverIndex>> indexes;
        std::lock_guard<std::mutex> guard(observerLock);
        takeRetiredLocked(lists, indexes);
    }

    void takeRetiredLocked(std::vector<std::unique_ptr<ObserverList>>& lists,
                           std::vector<std::unique_ptr<ObserverIndex>>& indexes) {
        lists.swap(retiredLists);
        indexes.swap(retiredIndexes);
        retiredPending.store(false, std::memory_order_relaxed);
    }

    // Before there is a delivering thread nobody reads without the lock.
    bool mayBeReadLocked() const {
        return deliveringThread.load(std::memory_order_relaxed) != std::thread::id();
    }

    void retireLocked(std::unique_ptr<ObserverList> list) {
        if (!list || !mayBeReadLocked())
            return;
        retiredLists.push_back(std::move(list));
        retiredPending.store(true, std::memory_order_release);
    }

    // Puts list in place of owned, the subject's list, for everybody.
    void replaceLocked(ISubject* subject, std::unique_ptr<ObserverList>& owned, std::unique_ptr<ObserverList> list) {
        listsVersion.fetch_add(1, std::memory_order_release);
        if (!ownedIndex->publish(subject, list.get()))
            rebuildIndexLocked(subject, list.get());
        retireLocked(std::move(owned));
        owned = std::move(list);
    }

    // A new index of the subjects that have observers, with subject's list as given.
    [[gnu::noinline]] void rebuildIndexLocked(const void* subject, const ObserverList* list) {
        size_t capacity = 64;
        while (capacity < 4 * (observers.size() + 1))
            capacity *= 2;
        auto rebuilt = std::make_unique<ObserverIndex>(capacity);
        observers.forEach([&rebuilt](const void* key, std::unique_ptr<ObserverList>& owned) {
            if (owned)
                rebuilt->publish(key, owned.get());
        });
        rebuilt->publish(subject, list);
        index.store(rebuilt.get(), std::memory_order_release);
        std::swap(ownedIndex, rebuilt);
        if (mayBeReadLocked()) {
            retiredIndexes.push_back(std::move(rebuilt));
            retiredPending.store(true, std::memory_order_release);
        }
    }

    [[gnu::noinline]] void forgetSubject(ISubject* subject) {
        std::lock_guard<std::mutex> guard(observerLock);
        if (observers.find(subject))
            forgetLocked(subject);
    }

    void forgetLocked(ISubject* subject) {
        listsVersion.fetch_add(1, std::memory_order_release);
        std::unique_ptr<ObserverList>* owned = observers.find(subject);
        ownedIndex->publish(subject, nullptr);
        retireLocked(std::move(*owned));
        observers.erase(subject);
        observerRemovals.fetch_add(1, std::memory_order_release);
        observedIn(subject).fetch_sub(1, std::memory_order_relaxed);
    }

    bool isObserving(ISubject* subject, IObserver* observer) {
        std::lock_guard<std::mutex> guard(observerLock);
        std::unique_ptr<ObserverList>* owned = observers.find(subject);
        return owned && (*owned)->contains(observer);
    }

    //--------------------------------------------------------------------------------------
    // Change notices of the delivering thread
    //--------------------------------------------------------------------------------------

    LocalChange& localAt(uint64 number) { return local[static_cast<size_t>(number - localBase)]; }

    bool isPendingHere(ISubject* subject, uint64 number) const {
        return number >= localBase && number - localBase < local.size() &&
               local[static_cast<size_t>(number - localBase)].subject == subject;
    }

    // Above this many keys, a flush that leaves no notice behind forgets them all (subjects that
    // died while nothing was pending leave their keys).
    static constexpr size_t kKeptLocalKeys = 1024;

    [[gnu::noinline]] void deferChangedHere(ISubject* subject) {
        spillSole();
        if (foreignCancelsPending.load(std::memory_order_acquire))
            applyForeignCancels();
        bool added = false;
        uint64& number = localPending.insert(subject, added);
        if (!added && isPendingHere(subject, number))
            return;
        // A notice that another thread queued for the subject makes this one redundant.
        if (sharedChanged.load(std::memory_order_acquire) != 0 && hasSharedChange(subject)) {
            localPending.erase(subject);
            return;
        }
        number = localBase + local.size();
        if (local.full())
            local.grow();
        pushLocal(subject, nullptr);
    }

    // Queues a notice of the subject on the delivering thread; with a mark, the mark tells
    // where it lies.
    [[gnu::always_inline]] void pushLocal(ISubject* subject, std::atomic<uint32>* mark) {
        const uint64 number = localBase + local.size();
        const int64 due = stampTime();
        if (local.empty()) {
            localEarliest = localLatest = due;
        } else {
            localEarliest = std::min(localEarliest, due);
            localLatest = std::max(localLatest, due);
        }
        local.push(LocalChange{subject, due, 2 * sharedInsertsSeen.load(std::memory_order_acquire) + 1, mark});
        if (mark)
            mark->store(kMarkPending | (uint32(number) & kMarkNumber) | (mark->load(std::memory_order_relaxed) & kMarkTelling),
                        std::memory_order_relaxed);
        localCount.store(localCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // Queues the delivering thread's only notice (local empty, no sole yet) without a place in
    // local: its due time and sequence as pushLocal gives them, its number localBase.
    [[gnu::always_inline]] void queueSole(ISubject* subject, std::atomic<uint32>& mark) {
        sole = LocalChange{subject, stampTime(), 2 * sharedInsertsSeen.load(std::memory_order_acquire) + 1, &mark};
        mark.store(kMarkPending | (uint32(localBase) & kMarkNumber) | (mark.load(std::memory_order_relaxed) & kMarkTelling),
                   std::memory_order_relaxed);
        localCount.store(localCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    // The sole notice takes its place in local (empty while there is one): local[0], the number
    // its mark carries already.
    void spillSole() {
        if (sole.subject)
            spillSoleNow();
    }
    [[gnu::noinline]] void spillSoleNow() {
        if (local.full())
            local.grow();
        local.push(sole);
        localEarliest = localLatest = sole.due;
        sole.subject = nullptr;
    }

    // The number of the notice that a pending mark's bits point at.
    uint64 markedNumber(uint32 bits) const {
        return localBase + ((bits - uint32(localBase)) & kMarkNumber);
    }

    // markAlive: the subject (and with it a mark) may be touched.
    void dropLocalChange(ISubject* subject, std::atomic<uint32>* mark, bool markAlive = true) {
        spillSole();
        if (mark) {
            const uint32 bits = mark->load(std::memory_order_relaxed);
            if (!(bits & kMarkPending))
                return;
            dropLocalAt(subject, markedNumber(bits));
            return;
        }
        uint64* found = localPending.find(subject);
        if (!found) {
            // A subject with a mark cancelled through the plain form (rare: the look-up goes
            // through the pending notices).
            for (size_t i = 0; i < local.size(); i++)
                if (local[i].subject == subject && local[i].mark) {
                    if (!markAlive)
                        local[i].mark = nullptr;
                    dropLocalAt(subject, localBase + i);
                    return;
                }
            return;
        }
        uint64 number = *found;
        localPending.erase(subject);
        dropLocalAt(subject, number);
    }

    void dropLocalAt(ISubject* subject, uint64 number) {
        if (!isPendingHere(subject, number))
            return;
        int32 count = takeLocalAt(number);
        // Objects that die before any flush leave their notices behind: keep them from piling up.
        if (flushDepth == 0 && local.size() >= 64 && static_cast<size_t>(count) * 2 < local.size())
            compactLocal();
    }

    // The notice of that number leaves (its subject's mark cleared): answers the number still
    // pending.
    int32 takeLocalAt(uint64 number) {
        LocalChange& change = localAt(number);
        if (change.mark)
            change.mark->store(change.mark->load(std::memory_order_relaxed) & kMarkTelling, std::memory_order_relaxed);
        change.subject = nullptr;
        change.mark = nullptr;
        int32 count = localCount.load(std::memory_order_relaxed) - 1;
        localCount.store(count, std::memory_order_release);
        return count;
    }

    [[gnu::noinline]] void compactLocal() {
        size_t kept = 0;
        for (const LocalChange& change : local)
            if (change.subject) {
                const uint64 number = localBase + kept;
                if (change.mark)
                    change.mark->store(kMarkPending | (uint32(number) & kMarkNumber) |
                                           (change.mark->load(std::memory_order_relaxed) & kMarkTelling),
                                       std::memory_order_relaxed);
                else
                    *localPending.find(change.subject) = number;
                local[kept++] = change;
            }
        local.resize(kept);
    }

    [[gnu::noinline]] void cancelLocalChangeLater(ForeignCancel cancel) {
        std::lock_guard<std::mutex> guard(queueLock);
        foreignCancels.push_back(cancel);
        foreignCancelsPending.store(true, std::memory_order_release);
    }

    [[gnu::noinline]] void applyForeignCancels() {
        spillSole();
        std::vector<ForeignCancel> cancelled;
        std::vector<IUnknown*> released;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            cancelled.swap(foreignCancels);
            released.swap(lastReferences);
            foreignCancelsPending.store(false, std::memory_order_relaxed);
        }
        // An object whose observers are still being told (a nested flush) comes back.
        for (IUnknown* object : released)
            object->release();
        for (const ForeignCancel& cancel : cancelled) {
            if (!(cancel.markBits & kMarkPending)) {
                dropLocalChange(cancel.subject, nullptr, false);
                continue;
            }
            const uint64 number = markedNumber(cancel.markBits);
            if (isPendingHere(cancel.subject, number)) {
                localAt(number).mark = nullptr;  // gone with its subject
                dropLocalAt(cancel.subject, number);
            }
        }
    }

    [[gnu::noinline]] void deferChangedMarkedSlowly(ISubject* subject, std::atomic<uint32>& mark) {
        spillSole();
        if (foreignCancelsPending.load(std::memory_order_acquire))
            applyForeignCancels();
        // A notice that another thread queued for the subject makes this one redundant.
        if (sharedChanged.load(std::memory_order_acquire) != 0 && hasSharedChange(subject))
            return;
        if (local.full())
            local.grow();
        pushLocal(subject, &mark);
    }

    [[gnu::noinline]] void deferChangedShared(ISubject* subject, std::atomic<uint32>* mark) {
        std::lock_guard<std::mutex> guard(queueLock);
        if (!changedSubjects.find(subject))
            insertLocked(Entry{Entry::kChanged, subject, nullptr, nullptr, readClock(), 0, mark});
    }

    [[gnu::noinline]] bool hasSharedChange(ISubject* subject) {
        std::lock_guard<std::mutex> guard(queueLock);
        return changedSubjects.find(subject) != nullptr;
    }

    // A change notice of the subject is delivered: another one pending in the shared queue was
    // queued while this one was pending, and is redundant.
    [[gnu::noinline]] void dropSharedChange(ISubject* subject) {
        std::lock_guard<std::mutex> guard(queueLock);
        if (!changedSubjects.find(subject))
            return;
        for (size_t i = 0; i < queue.size(); i++)
            if (queue[i].kind == Entry::kChanged && queue[i].subject == subject) {
                countLocked(queue[i], false);
                eraseLocked(i);
                publishCountsLocked();
                return;
            }
    }

    // Moves the pending notices of the delivering thread into the shared queue, where they wait
    // for their time (only needed when the manual clock went back or changed mode).
    [[gnu::noinline]] void moveLocalChangesToQueue() {
        std::lock_guard<std::mutex> guard(queueLock);
        for (LocalChange& change : local) {
            if (change.mark)
                change.mark->store(0, std::memory_order_relaxed);
            if (!change.subject || changedSubjects.find(change.subject))
                continue;
            Entry entry{Entry::kChanged, change.subject, nullptr, nullptr, change.due, change.sequence, change.mark};
            countLocked(entry, true);
            placeLocked(std::move(entry));
        }
        publishCountsLocked();
        localBase += local.size();
        local.clear();
        localPending.clear();
        localCount.store(0, std::memory_order_release);
    }

    [[gnu::always_inline]] int32 flushHere() {
        // The usual turn of the event loop: nothing due in the shared queue (timed messages
        // waiting, at most), nothing from other threads to apply, and this thread's notices (if
        // any) all due.
        if (flushDepth == 0 && !foreignCancelsPending.load(std::memory_order_acquire)) {
            if (sharedPending.load(std::memory_order_acquire) != 0)
                return flushWhileShared();
            return flushLocalDueBy(stampTime());
        }
        return flushLocalAndSharedHere();
    }

    // flushHere while the shared queue holds entries: the short paths while none is due. The
    // front entry's due time is held against the coarse clock first (a few nanoseconds, where
    // the precise clock costs tens): an entry due later than the coarse reading plus the most
    // it has been seen behind is not due, and the precise clock is read only near the due time
    // (a timed message waiting, as idle timers keep one, costs no read). Should the coarse
    // clock fall further behind than ever seen, the entry comes at the flush after the next
    // precise reading (the event loop's pass makes one for its wait), or when it catches up.
    [[gnu::noinline]] int32 flushWhileShared() {
        if (!manualClock.load() &&
            coarseTime() + coarseLag.load(std::memory_order_relaxed) < sharedFrontDue.load(std::memory_order_acquire))
            return flushLocalDueBy(latestTime.load(std::memory_order_relaxed));
        const int64 now = readClock();
        if (sharedFrontDue.load(std::memory_order_acquire) > now)
            return flushLocalDueBy(now);
        return flushLocalAndSharedHere();
    }

    // Nothing shared is due and no flush runs: this thread's notices on the short paths when
    // all of them are due by now.
    [[gnu::always_inline]] int32 flushLocalDueBy(int64 now) {
        if (sole.subject)
            return sole.due <= now ? tellSole() : flushLocalAndSharedHere();
        if (local.empty())
            return 0;
        if (localLatest > now)
            return flushLocalAndSharedHere();
        return local.size() == 1 ? tellOnlyLocal() : flushLocal();
    }

    [[gnu::noinline]] int32 flushLocalAndSharedHere() {
        flushDepth++;
        int32 delivered = flushLocalAndShared();
        flushDepth--;
        return delivered;
    }

    // Delivers the notices of this thread that were pending when the flush began, in order (the
    // shared queue held nothing then; what it holds later was queued after them).
    [[gnu::noinline]] int32 flushLocal() {
        flushDepth = 1;
        readDepth++;  // lists replaced during the flush go at its end
        const uint64 end = localBase + local.size();
        uint64 next = localBase;
        int32 delivered = 0;
        const IMessage& changed = *changedNotice;
        for (;;) {
            // A nested flush may have delivered and dropped some already.
            if (next < localBase)
                next = localBase;
            if (next >= end)
                break;
            LocalChange& change = localAt(next++);
            ISubject* subject = change.subject;
            if (!subject)
                continue;  // cancelled
            std::atomic<uint32>* const mark = change.mark;
            const uint32 outerTelling = beginTelling(mark);
            change.subject = nullptr;
            change.mark = nullptr;
            localCount.store(localCount.load(std::memory_order_relaxed) - 1, std::memory_order_release);
            if (sharedChanged.load(std::memory_order_acquire) != 0)
                dropSharedChange(subject);
            signalListWhileReading(subject, listHere(subject), changed);
            endTelling(mark, outerTelling);
            delivered++;
            if (foreignCancelsPending.load(std::memory_order_acquire))
                applyForeignCancels();
        }
        if (localBase + local.size() == end) {
            // Nothing queued meanwhile.
            localBase = end;
            local.clear();
            if (localPending.size() > kKeptLocalKeys)
                localPending.reset();
        } else {
            dropDeliveredLocal(end);
        }
        flushDepth = 0;
        if (--readDepth == 0 && retiredPending.load(std::memory_order_acquire))
            dropRetired();
        return delivered;
    }

    // The subject's observer list as the delivering thread reads it (readDepth above 0). A fader's
    // parameter changes turn after turn: its list is the one found last time, unless a list has
    // been published since.
    [[gnu::always_inline]] const ObserverList* listHere(ISubject* subject) {
        const uint64 version = listsVersion.load(std::memory_order_acquire);
        if (subject != lastSubject || version != lastListsVersion) {
            lastSubject = subject;
            lastList = index.load(std::memory_order_acquire)->find(subject);
            lastListsVersion = version;
        }
        return lastList;
    }

    // flushLocal for the sole notice (a fader's turn): it leaves before its observers are told,
    // so that notices raised meanwhile queue behind it with the numbers they would have had, for
    // the next flush. Nested flushes take the general path.
    [[gnu::noinline]] int32 tellSole() {
        ISubject* const subject = sole.subject;
        std::atomic<uint32>* const mark = sole.mark;  // never null
        sole.subject = nullptr;
        localBase++;
        const uint32 outerTelling = mark->load(std::memory_order_relaxed) & kMarkTelling;
        mark->store(kMarkTelling, std::memory_order_relaxed);
        localCount.store(localCount.load(std::memory_order_relaxed) - 1, std::memory_order_release);
        tellTaken(subject, mark, outerTelling);
        return 1;
    }

    // The same for one notice in local (one without a mark, or the sole one moved there).
    [[gnu::noinline]] int32 tellOnlyLocal() {
        const LocalChange change = local.front();
        local.clear();
        localBase++;
        ISubject* const subject = change.subject;
        if (subject) {  // else cancelled
            std::atomic<uint32>* const mark = change.mark;
            const uint32 outerTelling = beginTelling(mark);
            localCount.store(localCount.load(std::memory_order_relaxed) - 1, std::memory_order_release);
            tellTaken(subject, mark, outerTelling);
        }
        if (local.empty() && localPending.size() > kKeptLocalKeys)
            localPending.reset();
        return subject ? 1 : 0;
    }

    // Tells the observers of the notice taken out for subject (beginTelling gave outerTelling).
    [[gnu::always_inline]] void tellTaken(ISubject* subject, std::atomic<uint32>* mark, uint32 outerTelling) {
        flushDepth = 1;
        readDepth++;
        if (sharedChanged.load(std::memory_order_acquire) != 0)
            dropSharedChange(subject);
        signalListWhileReading(subject, listHere(subject), *changedNotice);
        endTelling(mark, outerTelling);
        if (foreignCancelsPending.load(std::memory_order_acquire))
            applyForeignCancels();
        flushDepth = 0;
        if (--readDepth == 0 && retiredPending.load(std::memory_order_acquire))
            dropRetired();
    }

    // Everything before end has gone; what was queued meanwhile stays.
    [[gnu::noinline]] void dropDeliveredLocal(uint64 end) {
        if (end > localBase) {
            if (end - localBase == local.size())
                local.clear();
            else
                local.eraseFront(static_cast<size_t>(end - localBase));
            localBase = end;
        }
        if (local.empty()) {
            if (flushDepth == 1 && localPending.size() > kKeptLocalKeys)
                localPending.reset();
        } else {
            localEarliest = localLatest = local.front().due;
            for (const LocalChange& change : local) {
                localEarliest = std::min(localEarliest, change.due);
                localLatest = std::max(localLatest, change.due);
            }
        }
    }

    int32 flushLocalAndShared() {
        spillSole();
        if (foreignCancelsPending.load(std::memory_order_acquire))
            applyForeignCancels();
        bool shared = sharedPending.load(std::memory_order_acquire) != 0;
        uint64 sequenceLimit = 2 * sharedInsertsSeen.load(std::memory_order_acquire) + 2;
        // The clock is read once, and only when something may not be due yet.
        int64 now;
        if (manualClock.load()) {
            now = manualTime.load();
        } else {
            now = latestTime.load(std::memory_order_relaxed);
            if (shared || (!local.empty() && localLatest > now))
                now = readClock();
        }
        if (!local.empty() && localLatest > now) {
            moveLocalChangesToQueue();
            shared = true;
        }
        uint64 end = localBase + local.size();
        uint64 next = localBase;
        int32 delivered = 0;
        const IMessage& changed = changedMessage();
        for (;;) {
            if (foreignCancelsPending.load(std::memory_order_acquire))
                applyForeignCancels();
            // A nested flush may have delivered and dropped some already.
            next = std::max(next, localBase);
            while (next < end && !localAt(next).subject)
                next++;
            const LocalChange* candidate = next < end ? &localAt(next) : nullptr;
            if (shared) {
                Entry entry;
                if (takeDueEntry(now, sequenceLimit, candidate, entry, shared)) {
                    if (entry.kind == Entry::kChanged)
                        dropLocalChange(entry.subject, entry.mark);
                    deliver(entry);
                    endTellingShared(entry);
                    delivered++;
                    continue;
                }
            }
            if (!candidate)
                break;
            ISubject* subject = candidate->subject;
            std::atomic<uint32>* const mark = candidate->mark;
            const uint32 outerTelling = beginTelling(mark);
            takeLocalAt(next++);
            if (sharedChanged.load(std::memory_order_acquire) != 0)
                dropSharedChange(subject);
            // This is the delivering thread.
            if (observedIn(subject).load(std::memory_order_acquire) != 0)
                signalHere(subject, changed);
            endTelling(mark, outerTelling);
            delivered++;
        }
        dropDeliveredLocal(end);
        return delivered;
    }

    // Takes the first due entry of the shared queue that was pending when the flush began,
    // unless the notice candidate of the delivering thread comes first; more is cleared when
    // nothing more is due.
    [[gnu::noinline]] bool takeDueEntry(int64 now, uint64 sequenceLimit, const LocalChange* candidate, Entry& out, bool& more) {
        std::lock_guard<std::mutex> guard(queueLock);
        // The queue is sorted by due time: past the first entry that is not yet due nothing is
        // due.
        size_t index = 0;
        while (index < queue.size() && queue[index].due <= now &&
               (queue[index].sequence >= sequenceLimit || queue[index].kind == Entry::kCancelled))
            index++;
        if (index == queue.size() || queue[index].due > now) {
            more = false;
            return false;
        }
        const Entry& first = queue[index];
        if (candidate && (candidate->due < first.due || (candidate->due == first.due && candidate->sequence < first.sequence)))
            return false;
        if (first.subject) {
            // Counted as told before the entry leaves the queue's counts (see takeLastReference).
            tellingShared.push_back(first.subject);
            tellingSharedCount.store(static_cast<int32>(tellingShared.size()), std::memory_order_release);
        }
        countLocked(first, false);
        out = std::move(queue[index]);
        eraseLocked(index);
        publishCountsLocked();
        return true;
    }

    // The subject of a shared entry has been told.
    void endTellingShared(const Entry& entry) {
        if (!entry.subject)
            return;
        std::lock_guard<std::mutex> guard(queueLock);
        auto found = std::find(tellingShared.begin(), tellingShared.end(), entry.subject);
        if (found != tellingShared.end())
            tellingShared.erase(found);
        tellingSharedCount.store(static_cast<int32>(tellingShared.size()), std::memory_order_release);
    }

    // A flush on another thread than the delivering one: the shared queue only.
    [[gnu::noinline]] int32 flushShared() {
        uint64 sequenceLimit = 2 * sharedInsertsSeen.load(std::memory_order_acquire) + 2;
        int64 now = readClock();
        int32 delivered = 0;
        Entry entry;
        bool more = true;
        while (takeDueEntry(now, sequenceLimit, nullptr, entry, more)) {
            deliver(entry);  // the entry's message goes with it, outside the lock
            endTellingShared(entry);
            entry = Entry();
            delivered++;
        }
        return delivered;
    }

    //--------------------------------------------------------------------------------------
    // The shared queue
    //--------------------------------------------------------------------------------------

    void enqueue(Entry entry) {
        std::lock_guard<std::mutex> guard(queueLock);
        entry.due += readClock();
        insertLocked(std::move(entry));
    }

    void indexLocked(const Entry& entry, bool added) {
        const EntryKey key{entry.due, entry.sequence};
        if (added) {
            bool isNew = false;
            subjectEntries.insert(entry.subject, isNew).add(key);
            if (isNew)
                queuedIn(entry.subject).fetch_add(1, std::memory_order_release);
            return;
        }
        SubjectEntries* found = subjectEntries.find(entry.subject);
        if (!found)
            return;
        found->remove(key);
        if (found->count == 0) {
            subjectEntries.erase(entry.subject);
            queuedIn(entry.subject).fetch_sub(1, std::memory_order_release);
        }
    }

    static void countIn(PointerMap<uint32>& counts, const void* key, bool added) {
        if (added) {
            bool isNew = false;
            counts.insert(key, isNew)++;
            return;
        }
        uint32* found = counts.find(key);
        if (found && --*found == 0)
            counts.erase(key);
    }

    // Keeps the counts of the queue for an entry that goes in (added) or out.
    void countLocked(const Entry& entry, bool added) {
        if (entry.kind == Entry::kPost) {
            countIn(observerEntries, entry.observer, added);
            return;
        }
        indexLocked(entry, added);
        if (entry.kind == Entry::kChanged) {
            bool isNew = false;
            if (added)
                changedSubjects.insert(entry.subject, isNew) = true;
            else
                changedSubjects.erase(entry.subject);
        }
    }

    void publishCountsLocked() {
        sharedPending.store(static_cast<int32>(queue.size() - cancelledEntries), std::memory_order_release);
        sharedChanged.store(static_cast<int32>(changedSubjects.size()), std::memory_order_release);
        // The front is never a cancelled entry.
        sharedFrontDue.store(queue.empty() ? std::numeric_limits<int64>::max() : queue.front().due, std::memory_order_release);
    }

    static bool comesBefore(const EntryKey& key, const Entry& entry) {
        return key.due < entry.due || (key.due == entry.due && key.sequence < entry.sequence);
    }

    // The position after every entry that does not come later than key.
    size_t upperBoundLocked(const EntryKey& key) const {
        size_t low = 0, high = queue.size();
        while (low < high) {
            size_t middle = low + (high - low) / 2;
            if (comesBefore(key, queue[middle]))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    }

    void placeLocked(Entry entry) {
        // After every entry that does not come later (mostly the last ones).
        queue.insert(upperBoundLocked(EntryKey{entry.due, entry.sequence}), std::move(entry));
    }

    // Removes the entry at index; cancelled entries that come to the front go with it, so that
    // the front is always an entry that counts.
    void eraseLocked(size_t index) {
        queue.erase(index);
        dropCancelledFrontLocked();
    }

    void dropCancelledFrontLocked() {
        while (!queue.empty() && queue.front().kind == Entry::kCancelled) {
            queue.erase(0);
            cancelledEntries--;
        }
    }

    // Cancels the signal and change entries of the subject, found by their keys: the cost
    // follows the number of the subject's entries, not the length of the queue. The entries
    // are emptied in place (the others keep their order) and removed once they reach the front,
    // or all at once when they are the majority.
    [[gnu::noinline]] void cancelSharedEntries(ISubject* subject) {
        // Releasing a message may release objects that cancel their own entries: the messages
        // are taken out first and go after the lock.
        std::vector<AutoPtr<IMessage>> dropped;
        std::lock_guard<std::mutex> guard(queueLock);
        cancelSharedEntriesLocked(subject, dropped);
    }

    void cancelSharedEntriesLocked(const void* subject, std::vector<AutoPtr<IMessage>>& dropped) {
        SubjectEntries* found = subjectEntries.find(subject);
        if (!found)
            return;
        SubjectEntries keys = std::move(*found);
        subjectEntries.erase(subject);
        queuedIn(subject).fetch_sub(1, std::memory_order_release);
        changedSubjects.erase(subject);
        auto cancel = [&](const EntryKey& key) {
            // The entry lies just before the upper bound of its key, among the notices that the
            // delivering thread moved there with the same key.
            for (size_t i = upperBoundLocked(key); i-- > 0;) {
                Entry& entry = queue[i];
                if (entry.due != key.due || entry.sequence != key.sequence)
                    break;
                if (entry.subject != subject || entry.kind == Entry::kPost || entry.kind == Entry::kCancelled)
                    continue;
                if (entry.message)
                    dropped.push_back(std::move(entry.message));
                entry.kind = Entry::kCancelled;
                entry.subject = nullptr;
                cancelledEntries++;
                return;
            }
        };
        cancel(keys.first);
        for (const EntryKey& key : keys.more)
            cancel(key);
        dropCancelledFrontLocked();
        if (cancelledEntries >= 64 && cancelledEntries * 2 > queue.size()) {
            queue.removeIf([](const Entry& entry) { return entry.kind == Entry::kCancelled; });
            cancelledEntries = 0;
        }
        publishCountsLocked();
    }

    void insertLocked(Entry entry) {
        entry.sequence = 2 * sharedInserts + 2;
        sharedInserts++;
        sharedInsertsSeen.store(sharedInserts, std::memory_order_release);
        countLocked(entry, true);
        placeLocked(std::move(entry));
        publishCountsLocked();
        wakeEventLoop();
    }

    // Removes the entries of predicate; nothing is looked at unless any (asked under the lock)
    // says that the queue may hold some.
    template <class Any, class Predicate>
    void removeWhere(Any any, Predicate predicate) {
        if (sharedPending.load(std::memory_order_acquire) == 0)
            return;
        // Releasing a message may release objects that cancel their own entries: the messages
        // of the dropped entries are taken out first and go after the lock.
        std::vector<AutoPtr<IMessage>> dropped;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            if (!any())
                return;
            for (size_t i = 0; i < queue.size(); i++) {
                Entry& entry = queue[i];
                if (entry.kind == Entry::kCancelled || !predicate(entry))
                    continue;
                countLocked(entry, false);
                if (entry.message)
                    dropped.push_back(std::move(entry.message));
            }
            // Cancelled entries go too.
            queue.removeIf([&predicate](const Entry& entry) { return entry.kind == Entry::kCancelled || predicate(entry); });
            cancelledEntries = 0;
            publishCountsLocked();
        }
    }

    void releaseLastReferences() {
        std::vector<IUnknown*> released;
        {
            std::lock_guard<std::mutex> guard(queueLock);
            released.swap(lastReferences);
        }
        for (IUnknown* object : released)
            object->release();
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
            case Entry::kCancelled:
                break;
        }
    }
};

// The handler once made, for the change paths' direct call without the guard of handler().
constinit std::atomic<SignalHandler*> madeHandler{nullptr};

SignalHandler& handler() {
    static SignalHandler* theHandler = [] {
        auto* made = new SignalHandler;  // lives as long as the process
        madeHandler.store(made, std::memory_order_release);
        return made;
    }();
    return *theHandler;
}

[[gnu::noinline]] void queueMarkedFirst(ISubject* subject, std::atomic<uint32>& mark) {
    handler().queueMarked(subject, mark);
}

}  // namespace

void shutdownSignalHandler() {
    handler().shutdown();
}

// The subject is an object's own (never null).
void deferChangedMarked(ISubject* subject, std::atomic<uint32>& mark) {
    if (SignalHandler* made = madeHandler.load(std::memory_order_acquire))
        made->queueMarked(subject, mark);
    else
        queueMarkedFirst(subject, mark);
}

}  // namespace Quorix::System

Quorix::ISignalHandler* GetSignalHandler() {
    return &Quorix::System::handler();
}
