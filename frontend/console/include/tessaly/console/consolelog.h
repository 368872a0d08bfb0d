// ConsoleLogReporter: the logger's records as lines on the console (the standard error output,
// "[Info] text", "[Warning] text", "[Error] text"), one line per record.
//
// The console front-end draws its page in place on a terminal (the standard output). When the
// standard error output shows on that same terminal, a line written there would land inside
// the page; so while the page is shown there (setPageShown), nothing is written: information
// is left out, warnings and errors wait (the last kMaxHeldLines of them) and are written once
// the page has gone. To a pipe or a file every record is written at once.
//
//     auto reporter = adopt(new ConsoleLogReporter);
//     GetLogger()->addReporter(reporter.get());
//     frontEnd->attach();
//     reporter->setPageShown(terminal && ConsoleLogReporter::sharesTerminal(STDOUT_FILENO, STDERR_FILENO));
//     ... event loop ...
//     frontEnd->detach();
//     reporter->setPageShown(false);  // what waited
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "quorix/object/object.h"
#include "quorix/system/system.h"

namespace Quorix {

class ConsoleLogReporter : public Object, public ILogReporter {
public:
    static constexpr size_t kMaxHeldLines = 1000;

    // Whether both descriptors are the same terminal.
    static bool sharesTerminal(int first, int second);

    // While shown, records wait or are left out (see above); when the page goes, what waited is
    // written, after a line that counts what did not fit.
    void setPageShown(bool shown);
    bool isPageShown() const;

    // ILogReporter (any thread)
    void reportEvent(const LogRecord& record) override;
    void setReportOptions(int32, int32) override {}

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    mutable std::mutex lock;
    bool pageShown = false;
    std::deque<LogRecord> held;
    size_t leftOut = 0;  // warnings and errors that did not fit
};

}  // namespace Quorix
