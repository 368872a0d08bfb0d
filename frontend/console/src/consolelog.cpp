// The logger's records on the console, kept out of the page.
#include "tessaly/console/consolelog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace Quorix {

// True only when both descriptors are terminals and name the same device, compared by st_rdev.
// With the second redirected to a file, isatty fails and the answer is false.
bool ConsoleLogReporter::sharesTerminal(int first, int second) {
    struct stat a {};
    struct stat b {};
    return ::isatty(first) == 1 && ::isatty(second) == 1 && ::fstat(first, &a) == 0 &&
           ::fstat(second, &b) == 0 && a.st_rdev == b.st_rdev;
}

void ConsoleLogReporter::setPageShown(bool shown) {
    std::vector<LogRecord> waited;
    size_t missing = 0;
    {
        std::lock_guard guard(lock);
        pageShown = shown;
        if (shown)
            return;
        // The held records are taken out under the lock and printed after it is released, so no
        // console output runs while other threads wait to log.
        waited.assign(held.begin(), held.end());
        held.clear();
        missing = leftOut;
        leftOut = 0;
    }
    ILogger* console = GetConsole();
    // This line goes first because the records left out are older than those still held.
    if (missing > 0) {
        String line = String::fromASCII("(");
        line.appendIntValue(int64(missing));
        line.appendASCII(" earlier warnings and errors left out)");
        console->report(LogRecord(line, LogRecord::kWarning));
    }
    for (const LogRecord& record : waited)
        console->report(record);
}

bool ConsoleLogReporter::isPageShown() const {
    std::lock_guard guard(lock);
    return pageShown;
}

void ConsoleLogReporter::reportEvent(const LogRecord& record) {
    {
        std::lock_guard guard(lock);
        if (pageShown) {
            // Information is dropped while the page is shown and does not enter the count of
            // records left out.
            if (record.type == LogRecord::kInformation)
                return;
            // A full queue gives up its oldest record: three records beyond kMaxHeldLines leave
            // the newest kMaxHeldLines held and leftOut at 3.
            if (held.size() == kMaxHeldLines) {
                held.pop_front();
                leftOut++;
            }
            held.push_back(record);
            return;
        }
    }
    GetConsole()->report(record);
}

tresult ConsoleLogReporter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ILogReporter)
    return Object::queryInterface(iid, object);
}

}  // namespace Quorix
