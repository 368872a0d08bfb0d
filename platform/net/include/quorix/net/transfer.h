// The transfer manager of quorixnet: uploads and downloads listed as transfers, each run by a
// task of its own. The manager opens the transfer's source and hands it to the task's start;
// the task reports progress and its end to the transfer, which tells its observers. Cancelling
// a transfer stops its task and removes it from the list at once.
//
// Everything here runs on the GUI thread; nothing is locked.
#pragma once

#include "quorix/istream.h"
#include "quorix/system/messaging.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorix::Net {

class Transfer;

// The work behind a transfer.
struct ITransferTask : IUnknown {
    QUORIX_DECLARE_IID(0x6A3D5F21, 0x7C3B, 0x4E1A, 0x9B, 0x52, 0x11, 0x8E, 0x0D, 0x63, 0x2A, 0x47)

    // The transfer is borrowed until cancel or the transfer's end; data is the source opened
    // for reading at position 0 (the task keeps a reference while it needs one).
    virtual void start(Transfer& transfer, IStream* data) = 0;
    // Stops the work; the task tells the transfer nothing afterwards.
    virtual void cancel() = 0;

protected:
    ~ITransferTask() = default;
};

class Transfer {
public:
    enum State : int32 { kWaiting = 0, kRunning = 1, kCompleted = 2, kFailed = 3, kCanceled = 4 };

    struct IObserver {
        // The fraction done, at the rate the task reports it.
        virtual void transferProgress(Transfer& transfer, double fraction) = 0;
        // Completed or failed (see getResult); canceled transfers are not told.
        virtual void transferEnded(Transfer& transfer) = 0;

    protected:
        ~IObserver() = default;
    };

    Transfer(std::string serviceUrl, std::string sourcePath, int64 totalSize, ITransferTask* task);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    const std::string& getServiceUrl() const { return serviceUrl; }
    const std::string& getSourcePath() const { return sourcePath; }
    const std::string& getTitle() const { return title; }
    void setTitle(std::string text) { title = std::move(text); }
    // The size of what the transfer moves (the source file's size).
    int64 getTotalSize() const { return totalSize; }
    State getState() const { return state; }
    double getProgress() const { return progress; }
    // 0 (kResultOk) once completed, the task's error code once failed.
    tresult getResult() const { return result; }
    // The task while the transfer has not ended; null after.
    ITransferTask* getTask() const { return task; }

    // Observers are borrowed; an observer removes itself before it goes.
    void addObserver(IObserver* observer);
    void removeObserver(IObserver* observer);

    // From the task: progress (passed on at full rate) and the end (0 for success, else an
    // error code; only the first end counts, nothing counts after a cancel).
    void progressNotify(double fraction);
    void uploadComplete(tresult code);

private:
    friend class TransferManager;

    std::string serviceUrl;
    std::string sourcePath;
    std::string title;
    int64 totalSize;
    State state = kWaiting;
    double progress = 0;
    tresult result = kResultOk;
    ITransferTask* task;  // one reference, released when the transfer ends or goes
    std::vector<IObserver*> observers;
};

class TransferManager {
public:
    // The process-wide manager.
    static TransferManager& instance();

    TransferManager() = default;
    ~TransferManager();
    TransferManager(const TransferManager&) = delete;
    TransferManager& operator=(const TransferManager&) = delete;

    // A new transfer of the source file for the service, listed and waiting; the transfer keeps
    // a reference to the task. Null, with the reason, when the source is no readable file or
    // there is no task.
    std::shared_ptr<Transfer> createTransfer(const std::string& serviceUrl, const std::string& sourcePath,
                                             ITransferTask* task, std::string* reason = nullptr);
    // Opens the source and starts the task; false (the transfer failed) when the source cannot
    // be opened, or when the transfer is not waiting in this manager's list.
    bool start(Transfer& transfer);
    // Stops the task, marks the transfer canceled and removes it from the list.
    void cancel(Transfer& transfer);
    // Takes an ended transfer off the list.
    void remove(Transfer& transfer);

    const std::vector<std::shared_ptr<Transfer>>& getTransfers() const { return transfers; }

private:
    std::vector<std::shared_ptr<Transfer>> transfers;
};

// A stream that reads a regular file piece by piece (never whole); null when it cannot be
// opened. One reference for the caller; size, when given, receives the file's size.
IStream* OpenFileForReading(const std::string& path, int64* size = nullptr);

}  // namespace Quorix::Net
