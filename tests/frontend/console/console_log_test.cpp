// The logger's records on the console: one line each, none into the page that the front-end
// draws on the same terminal.
#include "tessaly/console/consolelog.h"

#include "log_capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

using namespace Quorix;

namespace console_log_test {

// Feeds records to the console's log reporter and compares what reaches standard error. With no
// page shown, a record is written at once, its severity in brackets. While a page is shown nothing
// is written: information is discarded, warnings and errors wait in a bounded store, and the call
// that takes the page away writes them out. A separate test checks, with a pseudo-terminal and a
// pipe, when two descriptors count as one terminal.
LogRecord record(const char* text, int32 type) {
    return LogRecord(String::fromASCII(text), type);
}

class ConsoleLogTest : public ::testing::Test {
protected:
    AutoPtr<ConsoleLogReporter> reporter = adopt(new ConsoleLogReporter);
};

TEST_F(ConsoleLogTest, EveryRecordIsOneLine) {
    ::testing::internal::CaptureStderr();
    reporter->reportEvent(record("Welcome", LogRecord::kInformation));
    reporter->reportEvent(record("NEMBRANET:connection idle", LogRecord::kWarning));
    reporter->reportEvent(record("Failed", LogRecord::kError));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[Info] Welcome\n[Warning] NEMBRANET:connection idle\n[Error] Failed\n");
}

TEST_F(ConsoleLogTest, NothingGoesIntoThePageAndWarningsComeWhenItHasGone) {
    reporter->setPageShown(true);
    EXPECT_TRUE(reporter->isPageShown());
    ::testing::internal::CaptureStderr();
    reporter->reportEvent(record("NEMBRANET:Client 1 attached to server 2", LogRecord::kInformation));
    reporter->reportEvent(record("first", LogRecord::kWarning));
    reporter->reportEvent(record("second", LogRecord::kError));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the page stays as drawn";

    ::testing::internal::CaptureStderr();
    // Capturing has to begin before this call, because the call itself writes the held lines,
    // ahead of the next record.
    reporter->setPageShown(false);
    reporter->reportEvent(record("after", LogRecord::kInformation));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[Warning] first\n[Error] second\n[Info] after\n")
        << "information of the page's time is left out";
}

TEST_F(ConsoleLogTest, TheLinesThatWaitAreBounded) {
    reporter->setPageShown(true);
    // Numbers the warnings from 0 to 1004, five more than are held, so the oldest five, 0 to 4,
    // are given up.
    for (size_t i = 0; i < ConsoleLogReporter::kMaxHeldLines + 5; i++)
        reporter->reportEvent(record(std::to_string(i).c_str(), LogRecord::kWarning));
    ::testing::internal::CaptureStderr();
    reporter->setPageShown(false);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(written.substr(0, written.find('\n') + 1),
              "[Warning] (5 earlier warnings and errors left out)\n");
    EXPECT_NE(written.find("\n[Warning] 5\n"), std::string::npos);
    EXPECT_EQ(written.find("\n[Warning] 4\n"), std::string::npos);
    // The literal 1004 ties this check to a limit of 1000 lines.
    EXPECT_EQ(written.substr(written.size() - std::string("[Warning] 1004\n").size()), "[Warning] 1004\n");
}

// A terminal opened twice is shared; a pipe or another file is not a terminal at all.
TEST(ConsoleLogTerminalTest, SharedOnlyByTwoOpeningsOfOneTerminal) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the process's controlling terminal.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string name = ::ptsname(master);
    // Two openings have different descriptor numbers, so comparing the numbers would not find the
    // shared terminal.
    const int first = ::open(name.c_str(), O_RDWR | O_NOCTTY);
    const int second = ::open(name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_TRUE(ConsoleLogReporter::sharesTerminal(first, second));
    EXPECT_FALSE(ConsoleLogReporter::sharesTerminal(first, ends[1]));
    // Both ends belong to one pipe, so having the same object behind them is not enough; it must
    // be a terminal.
    EXPECT_FALSE(ConsoleLogReporter::sharesTerminal(ends[0], ends[1]));
    for (int descriptor : {master, first, second, ends[0], ends[1]})
        ::close(descriptor);
}

}  // namespace console_log_test
