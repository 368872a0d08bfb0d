// Log lines, log events and the log buffer.
#include "quorix/object/logging.h"
#include "quorix/object/attributes.h"
#include "quorix/object/datetime.h"
#include "quorix/object/storage.h"

namespace Quorix {

const UID kLogLockKind{0xD50316C0, 0x6C0A, 0x455B, 0x9B, 0x0C, 0x5A, 0x22, 0x49, 0x0F, 0xB1, 0x8E};

// Builds the line from left to right out of the parts chosen in options. A record of type 1 with
// module "net" and message "Lost link", with type tag and module switched on, gives "[Warning]
// (net) Lost link"; the two spaces come from the tag and from the module part.
String& formatLogLine(const LogRecord& record, String& line, int32 options) {
    static const char* const typeTags[] = {"[Info]", "[Warning]", "[Error]"};
    static const char* const severityTags[] = {"[Fatal]", "[Error]", "[Warning]",
                                               "[Info]",  "[Debug]", "[Trace]"};
    line.empty();
    if ((options & LogLineOptions::kTime) && record.hasTime())
        line.append(printPortableDateTime(record.time)).appendASCII(": ");
    if (options & LogLineOptions::kTypeTag) {
        // A type outside the table adds no tag, but the space after it is still written. If both
        // tag options are set, the type tag is used and the severity is left out.
        if (record.type >= 0 && record.type <= 2)
            line.appendASCII(typeTags[record.type]);
        line.appendASCII(" ");
    } else if (options & LogLineOptions::kSeverityTag) {
        if (record.severity >= 0 && record.severity <= 5)
            line.appendASCII(severityTags[record.severity]);
        line.appendASCII(" ");
    }
    if ((options & LogLineOptions::kModule) && !record.module.isEmpty())
        line.appendASCII(" (").append(record.module).appendASCII(") ");
    line.append(record.message);
    return line;
}

//------------------------------------------------------------------------------------------
// LogEvent
//------------------------------------------------------------------------------------------

DEFINE_CLASS(LogEvent, Object)

bool LogEvent::load(const Storage&) {
    return false;
}

bool LogEvent::save(const OutputStorage&) const {
    return false;
}

bool LogEvent::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    // Time, module, file and line are written only when the record has them, so a reader must
    // expect them to be absent; type and message are always set.
    if (record.hasTime())
        attributes->setString("time", printPortableDateTime(record.time));
    attributes->setInt("type", record.type);
    attributes->setString("message", record.message);
    if (!record.module.isEmpty())
        attributes->setString("module", record.module);
    if (!record.file.isEmpty())
        attributes->setString("file", record.file);
    if (record.line != 0)
        attributes->setInt("line", record.line);
    return true;
}

bool LogEvent::toString(String&, int32) const {
    return false;
}

//------------------------------------------------------------------------------------------
// LogBuffer
//------------------------------------------------------------------------------------------

LogBuffer::LogBuffer() : lock(adopt(CreateSyncPrimitive(kLogLockKind))) {
    // The list owns its lines, which is why removing them all in the destructor is enough to let
    // them go.
    lines.setOwnsObjects(true);
}

LogBuffer::~LogBuffer() {
    lines.removeAll();
}

tresult LogBuffer::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ILogReporter)
    return Unknown::queryInterface(iid, object);
}

// Does not lock by itself; reportEvent holds the lock around the call.
void LogBuffer::addLine(const CString& text) {
    Line* line = nullptr;
    // The check for a first line covers a limit of zero with an empty list, where there is nothing
    // to reuse.
    if (lines.count() >= maxLines && lines.getFirst()) {
        // The oldest line is used again.
        line = static_cast<Line*>(lines.getFirst());
        // Taken out and added again below, so the list stays in order of age: with a limit of 3,
        // adding D to A, B, C leaves B, C, D.
        lines.remove(line);
        line->text = MutableCString();
    } else {
        line = new Line;
        if (!line)
            return;
    }
    DateTime now;
    GetSystem()->getLocalTime(now);
    line->text.appendString(formatDateTime(now, DateTimeFlags::kTime), Encoding::kUTF8);
    line->text.append(" ");
    line->text.append(text.text());
    // A line the list did not accept has no owner yet and is released here.
    if (!lines.add(line))
        line->release();
}

CString LogBuffer::getLine(int32 index) const {
    const Object* line = lines.at(index);
    return line ? CString(static_cast<const Line*>(line)->text) : CString();
}

void LogBuffer::reportEvent(const LogRecord& record) {
    // The lock can be null if none could be created; events are then stored without locking.
    if (lock)
        lock->lock();
    String text;
    formatLogLine(record, text, options);
    addLine(MutableCString(text, Encoding::kUTF8));
    if (lock)
        lock->unlock();
}

}  // namespace Quorix
