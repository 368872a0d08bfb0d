// The argument list, the debug and warning output and the native thread holder.
#include "quorix/storage/runtime.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include "log_capture.h"

#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <thread>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

TEST(ArgumentListTest, TakesWideAndNarrowTextsAndEmptiesNulls) {
    const char* narrow[] = {"tessaly", nullptr, "--port=7000"};
    const uchar wideFirst[] = {u'a', u'b', 0};
    const uchar* wide[] = {wideFirst, nullptr};

    ArgumentList fromNarrow(ArgumentRecord{false, 3, reinterpret_cast<const void* const*>(narrow)});
    ASSERT_EQ(fromNarrow.count(), 3);
    EXPECT_EQ(toUTF8(fromNarrow.at(0)), "tessaly");
    EXPECT_TRUE(fromNarrow.at(1).isEmpty());
    EXPECT_EQ(toUTF8(fromNarrow.at(2)), "--port=7000");
    EXPECT_TRUE(fromNarrow.at(3).isEmpty());
    EXPECT_TRUE(fromNarrow.at(-1).isEmpty());

    ArgumentList fromWide(ArgumentRecord{true, 2, reinterpret_cast<const void* const*>(wide)});
    ASSERT_EQ(fromWide.count(), 2);
    EXPECT_EQ(toUTF8(fromWide.at(0)), "ab");
    EXPECT_TRUE(fromWide.at(1).isEmpty());
}

TEST(ArgumentListTest, CountBelowOneGivesAnEmptyList) {
    const char* narrow[] = {"x"};
    for (int32 count : {0, -1}) {
        ArgumentList list(ArgumentRecord{false, count, reinterpret_cast<const void* const*>(narrow)});
        EXPECT_EQ(list.count(), 0) << count;
    }
    EXPECT_EQ(ArgumentList(ArgumentRecord{false, 2, nullptr}).count(), 0);
}

// A warning goes to the debug output with its line feeds and to the warning report without
// them; on the console it is one line.
TEST(WarningOutputTest, PrintsLineFeedsButReportsWithoutThemAndShowsOneLine) {
    struct Case {
        const char* text;
        std::string printed;   // by the debug output
        std::string reported;  // by the system's warning report
    };
    const Case cases[] = {
        {"two line feeds\n\n", "### Warning: two line feeds\n\n", "two line feeds"},
        {"none", "### Warning: none", "none"},
        {"", "### Warning: ", ""},
    };
    for (const Case& c : cases) {
        Quorix::Test::DebugOutputCapture debugOutput;
        {
            Quorix::Test::LogRecordCapture records;
            reportWarning("%s", c.text);
            EXPECT_EQ(debugOutput.text(), c.printed) << c.text;
            EXPECT_EQ(records.lines, std::vector<std::string>{"1:" + c.reported}) << c.text;
        }
        ::testing::internal::CaptureStderr();
        reportWarning("%s", c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Warning] " + c.reported + "\n") << c.text;
    }
}

TEST(WarningOutputTest, LongTextIsCutTo4095Characters) {
    std::string longText(5000, 'w');
    {
        Quorix::Test::DebugOutputCapture debugOutput;
        debugPrint("%s", longText.c_str());
        EXPECT_TRUE(debugOutput.text() == std::string(4095, 'w'));
    }

    // The warning is cut to 4095 characters (its line feed goes), and its debug line, prefix
    // included, to 4095 as well; the report gets the whole cut warning.
    Quorix::Test::DebugOutputCapture debugOutput;
    Quorix::Test::LogRecordCapture records;
    reportWarning("%s\n", longText.c_str());
    std::string prefix = "### Warning: ";
    EXPECT_TRUE(debugOutput.text() == prefix + std::string(4095 - prefix.size(), 'w'));
    ASSERT_EQ(records.lines.size(), 1u);
    EXPECT_TRUE(records.lines[0] == "1:" + std::string(4095, 'w'));
}

// A worker that polls the stop flag until asked to stop, or blocks until released.
class PollingWorker : public NativeThreadHolder {
public:
    explicit PollingWorker(bool obeysStop) : NativeThreadHolder("Search"), obeysStop(obeysStop) {}
    ~PollingWorker() override { stopThread(); }

    void waitUntilStarted() {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return started; });
    }
    void release() {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
    long rounds = 0;  // written by the thread only; read after it has ended
    bool sawStop = false;
    bool finished = false;

protected:
    void run() override {
        {
            std::lock_guard<std::mutex> guard(lock);
            started = true;
            changed.notify_all();
        }
        if (obeysStop) {
            while (!isStopRequested())
                rounds++;
            sawStop = true;
            return;
        }
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return released; });
        finished = true;
    }

private:
    bool obeysStop;
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
};

TEST(NativeThreadHolderTest, StopRequestReachesThePollingWorker) {
    PollingWorker worker(true);
    EXPECT_FALSE(worker.isRunning());
    ASSERT_TRUE(worker.startThread());
    EXPECT_FALSE(worker.startThread());  // one thread at a time
    worker.waitUntilStarted();
    EXPECT_TRUE(worker.isRunning());
    EXPECT_FALSE(worker.isStopRequested());
    worker.stopThread();
    EXPECT_TRUE(worker.sawStop);
    EXPECT_TRUE(worker.isStopRequested());
    EXPECT_FALSE(worker.isRunning());

    // A stopped holder starts again with the request cleared.
    worker.sawStop = false;
    ASSERT_TRUE(worker.startThread());
    worker.waitUntilStarted();
    worker.stopThread();
    EXPECT_TRUE(worker.sawStop);
}

TEST(NativeThreadHolderTest, RunningClearsWhenRunReturnsOnItsOwn) {
    PollingWorker worker(false);
    ASSERT_TRUE(worker.startThread());
    worker.waitUntilStarted();
    worker.release();
    worker.stopThread();
    EXPECT_FALSE(worker.isRunning());
}

TEST(NativeThreadHolderTest, StopReturnsOnlyAfterRunHasReturned) {
    // The thread is never killed: the stop waits for run() to end, so the holder never goes
    // while run() still uses it.
    auto worker = std::make_unique<PollingWorker>(false);
    ASSERT_TRUE(worker->startThread());
    worker->waitUntilStarted();
    std::thread releaser([&] {
        while (!worker->isStopRequested())
            std::this_thread::yield();
        worker->release();
    });
    worker->stopThread();
    EXPECT_TRUE(worker->finished);
    EXPECT_FALSE(worker->isRunning());
    releaser.join();
    worker.reset();
}

TEST(NativeThreadHolderTest, HolderWithoutThreadStopsQuietly) {
    PollingWorker worker(true);
    worker.stopThread();
    EXPECT_FALSE(worker.isRunning());
    EXPECT_FALSE(worker.isStopRequested());
}

}  // namespace
