// The error handler: the count and the last message of the errors reported since it was cleared,
// from any thread.
#include "quorix/system/errorhandler.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace error_handler_test {

using namespace Quorix;
using Quorix::Test::toUTF8;

TEST(ErrorHandlerTest, CountsTheErrorsAndKeepsTheLastMessageUntilCleared) {
    IErrorHandler* errors = GetErrorHandler();
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors, GetErrorHandler());
    // The handler is shared by the whole process, so errors from earlier tests are cleared before
    // anything is counted.
    errors->clear();
    // Starts non-empty to show that asking without any errors overwrites the text with an empty
    // one.
    String message = String::fromASCII("stale");
    errors->getErrorMessage(message);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(errors->countErrors(), 0);

    errors->reportError(String::fromASCII("Disk busy"));
    errors->reportError(String::fromASCII("Disk full"));
    EXPECT_EQ(errors->countErrors(), 2);
    errors->getErrorMessage(message);
    EXPECT_EQ(toUTF8(message), "Disk full");

    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++)
        threads.emplace_back([errors] {
            for (int n = 0; n < 100; n++)
                errors->reportError(String::fromASCII("Busy"));
        });
    // The count is read only after the threads have ended: 2 from above and 4 times 100 make 402,
    // and a counter that lost updates between threads would come out lower.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(errors->countErrors(), 402);

    errors->clear();
    EXPECT_EQ(errors->countErrors(), 0);
    errors->getErrorMessage(message);
    EXPECT_TRUE(message.isEmpty());
}

}  // namespace error_handler_test
