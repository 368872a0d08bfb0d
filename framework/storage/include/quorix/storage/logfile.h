// The log file (a reporter that writes the lines of records into "<program>.log" in the
// application's folder) and the storable list of log events.
#pragma once

#include "quorix/object/logging.h"
#include "quorix/object/objectarray.h"
#include "quorix/storage/storableobject.h"
#include "quorix/storage/textfile.h"

namespace Quorix {

// Made with the file open: the executable's name without extension ("app" when it is not
// known) with ".log", in the system's 'Apps' folder, created anew (an earlier log is
// replaced) and readable by its owner only. Records without a module are not written.
class LogFile : public TextFile, public ILogReporter {
public:
    DECLARE_CLASS(LogFile, TextFile)

    LogFile();
    // Shares the other's open file; a lock of its own.
    LogFile(const LogFile& other);

    int32 getOptions() const { return options; }

    // ILogReporter: the record's line (options 11: time stamp, type tag and module) as one
    // line of the file, under the file's lock. setReportOptions changes nothing.
    void reportEvent(const LogRecord& record) override;
    void setReportOptions(int32, int32) override {}

    // IUnknown: ILogReporter, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    ILogReporter* asLogReporter() { return this; }

private:
    bool moduleRequired = true;
    AutoPtr<ISyncPrimitive> lock;
    int32 options = LogLineOptions::kTime | LogLineOptions::kTypeTag | LogLineOptions::kModule;
};

// Log events to be stored: each as an object of the queue with the empty name. Never
// loaded.
class LogEventList : public StorableObject {
public:
    DECLARE_CLASS(LogEventList, StorableObject)

    LogEventList() { events.setOwnsObjects(true); }
    LogEventList(const LogEventList& other) : StorableObject(other), events(other.events) {}

    // Takes over the caller's reference.
    void add(LogEvent* event);
    const ObjectArray& getEvents() const { return events; }

    using StorableObject::load;
    using StorableObject::save;
    bool load(const Storage& storage) override;  // false
    bool save(const Storage& storage) const override;

private:
    ObjectArray events;
};

}  // namespace Quorix
