// The unit of reporting (LogRecord) and the reporter interface, shared by the system
// library's logger and console and the framework's log file and log buffer.
#pragma once

#include "quorix/strings.h"
#include "quorix/system/datetime.h"

namespace Quorix {

struct LogRecord {
    enum Type : int32 { kInformation = 0, kWarning = 1, kError = 2 };
    enum Severity : int32 {
        kFatal = 0,
        kErrorSeverity = 1,
        kWarningSeverity = 2,
        kInfo = 3,
        kDebug = 4,
        kTrace = 5
    };

    LogRecord() = default;
    // Module and file empty, line 0, time not set; the severity follows the type (0 gives
    // information, 1 warning, anything else error).
    LogRecord(const String& message, int32 type)
        : type(type),
          severity(type == 0   ? kInfo
                   : type == 1 ? kWarningSeverity
                               : kErrorSeverity),
          message(message) {}

    // The time counts as set unless it is 1900-01-01 00:00:00 (to the second).
    bool hasTime() const {
        return DateTime(time.year, time.month, time.day, time.hour, time.minute, time.second) != DateTime();
    }

    int32 type = kInformation;
    int32 severity = kInfo;
    String message;
    DateTime time;  // 1900-01-01 00:00:00.000: not set
    String module;
    String file;
    int32 line = 0;
};

// Line options: what formatLogLine puts in front of the message.
namespace LogLineOptions {
constexpr int32 kTime = 1;         // the time stamp
constexpr int32 kTypeTag = 2;      // "[Info]", "[Warning]", "[Error]"
constexpr int32 kSeverityTag = 4;  // "[Fatal]" .. "[Trace]", when kTypeTag is clear
constexpr int32 kModule = 8;       // " (module) "
}  // namespace LogLineOptions

// Receives log records (from any thread that reports).
struct ILogReporter : IUnknown {
    QUORIX_DECLARE_IID(0xF8F3A8BD, 0x85A2, 0x460D, 0x84, 0xF8, 0x29, 0xB3, 0x77, 0x23, 0x54, 0x79)

    virtual void reportEvent(const LogRecord& record) = 0;
    // Sets the line options; the first argument is not looked at.
    virtual void setReportOptions(int32 reserved, int32 options) = 0;

protected:
    ~ILogReporter() = default;
};

}  // namespace Quorix
