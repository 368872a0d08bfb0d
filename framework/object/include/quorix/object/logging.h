// Log records as lines, as storable events and in a buffer of the last lines. The record
// and the reporter interface are those of the system library (quorix/system/logging.h);
// the log file is in the storage library (quorix/storage/logfile.h).
#pragma once

#include "quorix/object/objectlist.h"
#include "quorix/system/system.h"

namespace Quorix {

// The line of a record: the time stamp "yyyy/mm/dd hh:mm:ss.mmm: " (kTime, when the time
// is set), a type tag (kTypeTag) or a severity tag (kSeverityTag) and a blank, " (module) "
// (kModule, when there is a module), then the message.
String& formatLogLine(const LogRecord& record, String& line, int32 options);

// A record as an object: saved (never loaded) as "time" (when set), "type", "message",
// "module", "file" (when not empty) and "line" (when not 0).
class LogEvent : public Object {
public:
    DECLARE_CLASS(LogEvent, Object)

    LogEvent() : record(String(), LogRecord::kInformation) {}
    explicit LogEvent(const LogRecord& record) : record(record) {}
    LogEvent(const LogEvent& other) = default;

    const LogRecord& getRecord() const { return record; }

    bool load(const Storage& storage) override;              // false
    bool save(const OutputStorage& storage) const override;  // false
    bool save(const Storage& storage) const override;
    bool toString(String& text, int32 flags = 0) const override;  // false

    LogRecord record;
};

// Keeps the last lines of the records it receives (30 unless told otherwise), each with the
// local time of day in front. Answers ILogReporter and IUnknown only.
class LogBuffer : public Unknown, public ILogReporter {
public:
    LogBuffer();
    ~LogBuffer() override;

    QUORIX_UNKNOWN_FORWARD(Unknown)

    const CString& getTitle() const { return title; }
    void setTitle(const CString& text) { title = text; }
    int32 getMaxLines() const { return maxLines; }
    void setMaxLines(int32 count) { maxLines = count; }
    int32 getOptions() const { return options; }

    // Appends "time-of-day text" as the newest line; at the limit the oldest line goes. Not
    // locked: a direct caller keeps to one thread.
    void addLine(const CString& text);
    // The lines, oldest first.
    int32 countLines() const { return lines.count(); }
    CString getLine(int32 index) const;

    // ILogReporter: the record's line (options 10: type tag and module) as UTF-8 through
    // addLine, under the buffer's lock.
    void reportEvent(const LogRecord& record) override;
    void setReportOptions(int32, int32 newOptions) override { options = newOptions; }

private:
    class Line : public Linkable {
    public:
        MutableCString text;
    };

    MutableCString title;
    AutoPtr<ISyncPrimitive> lock;
    LinkableList lines;
    int32 maxLines = 30;
    int32 options = LogLineOptions::kTypeTag | LogLineOptions::kModule;
};

// The kind of lock that the log reporters take.
extern const UID kLogLockKind;

}  // namespace Quorix
