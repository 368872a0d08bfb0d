// The log file and the storable list of log events.
#include "quorix/storage/logfile.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/attributes.h"
#include "quorix/object/storage.h"

namespace Quorix {

DEFINE_CLASS(LogFile, TextFile)

namespace {

// "<executable name>.log" in the 'Apps' folder; false when there is no such folder.
bool logLocation(Url& location) {
    // With no main image, no path or an empty name, the file becomes "app.log".
    String name;
    Url executable;
    IExecutableImage* image = GetExecutableLoader()->getMainImage();
    if (image && image->getPath(executable))
        executable.getName(name, false);
    if (name.isEmpty())
        name.appendASCII("app");
    name.appendASCII(".log");
    return GetSystem()->getLocation(location, ISystem::kAppsLocation) && location.descend(name, IUrl::kFile);
}

}  // namespace

// When no location is found, nothing is created here. reportEvent() tests streamer before it
// writes, so such an object can still be called.
LogFile::LogFile() : lock(adopt(CreateSyncPrimitive(kLogLockKind))) {
    Url location;
    if (logLocation(location))
        create(location, true);
}

// The copy takes over the filter and the format options but makes a lock of its own, so the two
// objects do not wait on each other.
LogFile::LogFile(const LogFile& other)
    : TextFile(other),
      ILogReporter(),
      moduleRequired(other.moduleRequired),
      lock(adopt(CreateSyncPrimitive(kLogLockKind))),
      options(other.options) {}

tresult LogFile::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ILogReporter)
    return TextFile::queryInterface(iid, object);
}

// With moduleRequired set, a record without a module is dropped before the lock is taken.
// Otherwise formatting and writing share one hold of the lock, so the lines of concurrent callers
// stay whole.
void LogFile::reportEvent(const LogRecord& record) {
    if (moduleRequired && record.module.isEmpty())
        return;
    if (lock)
        lock->lock();
    if (streamer) {
        String line;
        formatLogLine(record, line, options);
        streamer->writeString(line, true);
    }
    if (lock)
        lock->unlock();
}

DEFINE_CLASS(LogEventList, StorableObject)

void LogEventList::add(LogEvent* event) {
    // Takes over the caller's reference: if the list refuses the event, added still owns it and
    // releases it on return.
    auto added = adopt(event);
    if (added && events.add(added.get()))
        (void)added.detach();  // the list holds the reference
}

bool LogEventList::load(const Storage&) {
    return false;
}

bool LogEventList::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    return attributes && attributes->queueObjects(CString(), events, Attributes::kShare);
}

}  // namespace Quorix
