// What the system library's diagnostic outputs receive during a test: the debug output
// (DebugPrintCString) and the records of the logger (GetLogger).
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "quorix/autoptr.h"
#include "quorix/strings.h"
#include "quorix/system/system.h"
#include "quorix/system/threads.h"

namespace Quorix::Test {

// Sends the debug output to a file of its own while it lives; text() is what came so far.
class DebugOutputCapture {
public:
    DebugOutputCapture() : file(std::tmpfile()) { SetDebugOutput(file ? ::fileno(file) : -1); }
    ~DebugOutputCapture() {
        SetDebugOutput(-1);
        if (file)
            std::fclose(file);
    }
    DebugOutputCapture(const DebugOutputCapture&) = delete;
    DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

    std::string text() const {
        std::string result;
        if (!file)
            return result;
        char buffer[4096];
        ssize_t got;
        off_t at = 0;
        while ((got = ::pread(::fileno(file), buffer, sizeof buffer, at)) > 0) {
            result.append(buffer, size_t(got));
            at += got;
        }
        return result;
    }

private:
    FILE* file;
};

// A reporter of the logger that keeps "<type>:<message>" of each record (0 information,
// 1 warning, 2 error), added to the logger while it lives.
class LogRecordCapture : public Unknown, public ILogReporter {
public:
    LogRecordCapture() { GetLogger()->addReporter(this); }
    ~LogRecordCapture() override { GetLogger()->removeReporter(this); }

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, ILogReporter)
        return Unknown::queryInterface(iid, object);
    }
    void reportEvent(const LogRecord& record) override {
        lines.push_back(std::to_string(record.type) + ":" +
                        MutableCString(record.message, Encoding::kUTF8).text());
    }
    void setReportOptions(int32, int32) override {}

    std::vector<std::string> lines;
};

}  // namespace Quorix::Test
