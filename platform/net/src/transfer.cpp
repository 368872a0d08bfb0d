// Transfers, their manager, and the file stream they read.
#include "quorix/net/transfer.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quorix::Net {

namespace {

// A file read piece by piece.
class TransferFileStream : public Unknown, public IStream {
public:
    explicit TransferFileStream(int descriptor) : descriptor(descriptor) {}
    // The stream owns the descriptor from construction on, so the last release of the stream
    // closes the file.
    ~TransferFileStream() override { ::close(descriptor); }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IStream)
        return Unknown::queryInterface(iid, object);
    }
    // Returns the bytes read, 0 at the end of the file and -1 on an error. A negative size counts
    // as 0, since size_t would turn it into a huge length. A read that a signal interrupts before
    // any data arrives is tried again.
    int32 read(void* buffer, int32 size) override {
        for (;;) {
            const ssize_t got = ::read(descriptor, buffer, size_t(size < 0 ? 0 : size));
            if (got >= 0)
                return int32(got);
            if (errno != EINTR)
                return -1;
        }
    }
    int32 write(const void*, int32) override { return -1; }
    int64 getPosition() override { return ::lseek(descriptor, 0, SEEK_CUR); }
    bool isSeekable() override { return true; }
    int64 seek(int64 position, int32 mode) override {
        // Any mode other than kSeekCur and kSeekEnd counts from the start of the file.
        const int whence = mode == kSeekCur ? SEEK_CUR : mode == kSeekEnd ? SEEK_END : SEEK_SET;
        return ::lseek(descriptor, off_t(position), whence);
    }

private:
    int descriptor;
};

}  // namespace

// Returns null on failure and leaves size untouched then. On success the caller holds a reference
// and must release it.
IStream* OpenFileForReading(const std::string& path, int64* size) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat info {};
    // A directory can also be opened with O_RDONLY, so the check for a regular file has to come
    // after the open.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    if (size)
        *size = int64(info.st_size);
    return new TransferFileStream(descriptor);
}

// Transfer

Transfer::Transfer(std::string serviceUrl, std::string sourcePath, int64 totalSize, ITransferTask* task)
    : serviceUrl(std::move(serviceUrl)), sourcePath(std::move(sourcePath)), totalSize(totalSize), task(task) {
    // This reference is given back once: in uploadComplete, in TransferManager::cancel or, if
    // neither ran, in the destructor. The first two set task to null to keep it so.
    if (task)
        task->retain();
}

Transfer::~Transfer() {
    if (task) {
        if (state == kRunning)
            task->cancel();
        task->release();
    }
}

// Observers are held as plain pointers without a reference, so each must stay alive until it is
// removed. Null and repeated pointers are ignored.
void Transfer::addObserver(IObserver* observer) {
    if (observer && std::find(observers.begin(), observers.end(), observer) == observers.end())
        observers.push_back(observer);
}

void Transfer::removeObserver(IObserver* observer) {
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

void Transfer::progressNotify(double fraction) {
    if (state != kRunning)
        return;
    progress = fraction;
    const std::vector<IObserver*> told = observers;  // an observer may remove itself
    for (IObserver* observer : told)
        observer->transferProgress(*this, fraction);
}

// Only the first call on a running transfer counts. Later calls, or one that follows a cancel,
// find another state and return.
void Transfer::uploadComplete(tresult code) {
    if (state != kRunning)
        return;
    // The state and result are set before the observers are told, so they see the final values.
    // After a failure, progress keeps its last value.
    state = code == kResultOk ? kCompleted : kFailed;
    result = code;
    if (code == kResultOk)
        progress = 1.0;
    // The task has done its work: it goes now (the caller may be the task itself, which
    // keeps itself alive for the call).
    ITransferTask* done = task;
    // Cleared before the callbacks, so an observer that cancels or drops the transfer can't cause
    // a second release.
    task = nullptr;
    const std::vector<IObserver*> told = observers;
    for (IObserver* observer : told)
        observer->transferEnded(*this);
    if (done)
        done->release();
}

// TransferManager

TransferManager& TransferManager::instance() {
    static TransferManager* manager = new TransferManager;  // kept until exit: transfers end with the process
    return *manager;
}

TransferManager::~TransferManager() {
    for (const std::shared_ptr<Transfer>& transfer : std::vector<std::shared_ptr<Transfer>>(transfers))
        if (transfer->state == Transfer::kRunning)
            cancel(*transfer);
}

std::shared_ptr<Transfer> TransferManager::createTransfer(const std::string& serviceUrl, const std::string& sourcePath,
                                                          ITransferTask* task, std::string* reason) {
    if (!task) {
        if (reason)
            *reason = "the transfer has no task";
        return nullptr;
    }
    // The file is opened here only to prove that it can be read and to take its size. start opens
    // it again, so a waiting transfer holds no descriptor.
    int64 size = 0;
    IStream* probe = OpenFileForReading(sourcePath, &size);
    if (!probe) {
        if (reason)
            *reason = "\"" + sourcePath + "\" is no file that can be read";
        return nullptr;
    }
    probe->release();
    auto transfer = std::make_shared<Transfer>(serviceUrl, sourcePath, size, task);
    transfers.push_back(transfer);
    return transfer;
}

bool TransferManager::start(Transfer& transfer) {
    const bool listed = std::any_of(transfers.begin(), transfers.end(),
                                    [&](const std::shared_ptr<Transfer>& t) { return t.get() == &transfer; });
    if (!listed || transfer.state != Transfer::kWaiting || !transfer.task)
        return false;
    IStream* data = OpenFileForReading(transfer.sourcePath);
    // Set before the check on data, because uploadComplete ignores a transfer that isn't running
    // and the failure would go unreported.
    transfer.state = Transfer::kRunning;
    if (!data) {
        transfer.uploadComplete(kResultFailed);
        return false;
    }
    ITransferTask* task = transfer.task;
    task->retain();  // the task may end the transfer inside start
    task->start(transfer, data);
    // Only the reference taken here is dropped. A task that reads on after its start returns must
    // have retained the stream.
    data->release();
    task->release();
    // True says that the task was started; the transfer may already have ended by now.
    return true;
}

void TransferManager::cancel(Transfer& transfer) {
    // Holds the transfer until the function returns, since the list may have had the last
    // reference to it.
    std::shared_ptr<Transfer> kept;
    for (auto it = transfers.begin(); it != transfers.end(); ++it)
        if (it->get() == &transfer) {
            kept = *it;
            transfers.erase(it);
            break;
        }
    if (transfer.state == Transfer::kWaiting || transfer.state == Transfer::kRunning) {
        const bool running = transfer.state == Transfer::kRunning;
        // Changed before the task is told, so an uploadComplete called from within task->cancel
        // has no effect.
        transfer.state = Transfer::kCanceled;
        if (ITransferTask* task = transfer.task) {
            transfer.task = nullptr;
            if (running)
                task->cancel();
            task->release();
        }
    }
}

// A waiting or running transfer stays listed; it has to end or be canceled first. Erasing may
// destroy the transfer, so a caller without its own shared_ptr must not use it afterwards.
void TransferManager::remove(Transfer& transfer) {
    if (transfer.state == Transfer::kWaiting || transfer.state == Transfer::kRunning)
        return;
    transfers.erase(std::remove_if(transfers.begin(), transfers.end(),
                                   [&](const std::shared_ptr<Transfer>& t) { return t.get() == &transfer; }),
                    transfers.end());
}

}  // namespace Quorix::Net
