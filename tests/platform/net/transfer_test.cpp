// The transfer manager: transfers of readable files only, the source handed to the task at
// position 0, progress and the end passed to the observers once, the task let go when the
// transfer ends, and cancel stopping the task and taking the transfer off the list at once.
#include "quorix/net/transfer.h"

#include "temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Quorix;
using Quorix::Net::Transfer;
using Quorix::Net::TransferManager;

namespace platform_net_transfer_test {

class RecordingTask : public Unknown, public Net::ITransferTask {
public:
    explicit RecordingTask(bool* gone, int* canceled = nullptr) : gone(gone), canceled(canceled) {}
    ~RecordingTask() override { *gone = true; }
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, Net::ITransferTask)
        return Unknown::queryInterface(iid, object);
    }
    void start(Transfer& t, IStream* data) override {
        transfer = &t;
        starts++;
        char buffer[64] = {};
        const int32 got = data ? data->read(buffer, sizeof buffer) : -1;
        source.assign(buffer, got > 0 ? size_t(got) : 0);
    }
    void cancel() override {
        cancels++;
        if (canceled)
            ++*canceled;
        transfer = nullptr;
    }

    Transfer* transfer = nullptr;
    int starts = 0;
    int cancels = 0;
    std::string source;

private:
    bool* gone;
    int* canceled;
};

struct Observer : Transfer::IObserver {
    void transferProgress(Transfer&, double fraction) override { fractions.push_back(fraction); }
    void transferEnded(Transfer& transfer) override { ends.push_back(transfer.getResult()); }
    std::vector<double> fractions;
    std::vector<tresult> ends;
};

class TransferTest : public ::testing::Test {
protected:
    TransferTest() {
        file = folder.path + "/take.wav";
        std::ofstream(file) << "RIFF-bytes";
    }
    // A new task (the test keeps no reference: the transfer holds the only one).
    RecordingTask* makeTask() {
        gone = false;
        canceled = 0;
        auto* task = new RecordingTask(&gone, &canceled);
        return task;
    }
    std::shared_ptr<Transfer> create(RecordingTask* task) {
        auto transfer = manager.createTransfer("https://api.example.com/v2", file, task);
        task->release();
        if (transfer)
            transfer->addObserver(&observer);
        return transfer;
    }

    Quorix::Test::TemporaryFolder folder{"tessaly-transfer-test"};
    std::string file;
    TransferManager manager;
    Observer observer;
    bool gone = false;
    int canceled = 0;
};

TEST_F(TransferTest, OnlyReadableFilesWithATaskBecomeTransfers) {
    std::string reason;
    bool taskGone = false;
    auto* task = new RecordingTask(&taskGone);
    EXPECT_FALSE(manager.createTransfer("https://x/", folder.path + "/missing.wav", task, &reason));
    EXPECT_NE(std::string::npos, reason.find("missing.wav")) << reason;
    EXPECT_FALSE(manager.createTransfer("https://x/", folder.path, task, &reason));  // a folder
    EXPECT_FALSE(manager.createTransfer("https://x/", file, nullptr, &reason));
    EXPECT_TRUE(manager.getTransfers().empty());
    task->release();
    EXPECT_TRUE(taskGone);  // a refused transfer keeps no reference
}

TEST_F(TransferTest, AStartedTransferPassesProgressAndItsEndOnce) {
    RecordingTask* task = makeTask();
    auto transfer = create(task);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(10, transfer->getTotalSize());
    EXPECT_EQ(Transfer::kWaiting, transfer->getState());
    transfer->progressNotify(0.5);  // before the start: nothing
    EXPECT_TRUE(observer.fractions.empty());

    ASSERT_TRUE(manager.start(*transfer));
    EXPECT_EQ(1, task->starts);
    EXPECT_EQ("RIFF-bytes", task->source);
    EXPECT_EQ(Transfer::kRunning, transfer->getState());
    EXPECT_FALSE(manager.start(*transfer));  // once only
    EXPECT_EQ(1, task->starts);

    task->transfer->progressNotify(0.25);
    task->transfer->progressNotify(0.75);
    EXPECT_EQ((std::vector<double>{0.25, 0.75}), observer.fractions);
    task->transfer->uploadComplete(kResultOk);
    EXPECT_EQ(std::vector<tresult>{kResultOk}, observer.ends);
    EXPECT_EQ(Transfer::kCompleted, transfer->getState());
    EXPECT_TRUE(gone);  // the ended transfer let go of its task
    EXPECT_EQ(nullptr, transfer->getTask());
    transfer->uploadComplete(kResultFailed);  // a second end does not count
    transfer->progressNotify(0.9);
    EXPECT_EQ(1u, observer.ends.size());
    EXPECT_EQ(2u, observer.fractions.size());

    // An ended transfer stays listed until it is removed.
    EXPECT_EQ(1u, manager.getTransfers().size());
    manager.remove(*transfer);
    EXPECT_TRUE(manager.getTransfers().empty());
}

TEST_F(TransferTest, AFailedEndCarriesTheTasksCode) {
    RecordingTask* task = makeTask();
    auto transfer = create(task);
    ASSERT_TRUE(manager.start(*transfer));
    task->transfer->uploadComplete(kResultFailed);
    EXPECT_EQ(Transfer::kFailed, transfer->getState());
    EXPECT_EQ(kResultFailed, transfer->getResult());
    EXPECT_EQ(std::vector<tresult>{kResultFailed}, observer.ends);
}

TEST_F(TransferTest, CancelStopsTheTaskAndRemovesTheTransferAtOnce) {
    const struct {
        const char* name;
        bool started;
        int cancels;
    } cases[] = {{"running", true, 1}, {"waiting", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Observer told;
        RecordingTask* task = makeTask();
        auto transfer = create(task);
        transfer->addObserver(&told);
        Transfer* reporter = nullptr;
        if (c.started) {
            ASSERT_TRUE(manager.start(*transfer));
            reporter = task->transfer;
        }
        const int starts = task->starts;
        manager.cancel(*transfer);
        EXPECT_TRUE(gone);  // the task went with its last reference
        EXPECT_TRUE(manager.getTransfers().empty());
        EXPECT_EQ(Transfer::kCanceled, transfer->getState());
        EXPECT_EQ(c.started ? 1 : 0, starts);
        EXPECT_EQ(c.cancels, canceled);  // a task that never started is not canceled
        // A late word of the (gone) task's transfer is not passed on.
        if (reporter)
            reporter->uploadComplete(kResultOk);
        EXPECT_TRUE(told.ends.empty());
        EXPECT_FALSE(manager.start(*transfer));
        transfer->removeObserver(&told);
        transfer->removeObserver(&observer);
    }
}

TEST_F(TransferTest, ATaskIsCanceledWhenItsRunningTransferGoes) {
    bool taskGone = false;
    auto* task = new RecordingTask(&taskGone);
    int cancels = 0;
    {
        TransferManager own;
        auto transfer = own.createTransfer("https://x/", file, task);
        ASSERT_TRUE(own.start(*transfer));
        EXPECT_EQ(1, task->starts);
        EXPECT_EQ(0, task->cancels);
    }
    cancels = task->cancels;
    EXPECT_FALSE(taskGone);  // the test still holds its reference
    EXPECT_EQ(1, cancels);
    task->release();
    EXPECT_TRUE(taskGone);
}

}  // namespace platform_net_transfer_test
