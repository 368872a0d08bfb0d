// The argument list, the debug and warning output and the native thread holder.
#include "quorix/storage/runtime.h"

#include <quorix/object/module.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Quorix {

ArgumentList::ArgumentList(const ArgumentRecord& record) {
    if (record.count < 1 || !record.texts)
        return;
    items.reserve(size_t(record.count));
    for (int32 i = 0; i < record.count; i++) {
        const void* text = record.texts[i];
        // A null text becomes an empty string instead of being skipped, so the arguments after it
        // keep their index.
        if (!text)
            items.emplace_back();
        else if (record.wide)
            items.push_back(String::fromUnits(static_cast<const uchar*>(text)));
        else
            items.push_back(String::fromASCII(static_cast<const char*>(text)));
    }
}

String ArgumentList::at(int32 index) const {
    if (index < 0 || index >= count())
        return String();
    return items[size_t(index)];
}

namespace {

// Formats into buffer (kMaxDebugText + 1 bytes); longer output is cut.
void formatInto(char* buffer, const char* format, va_list arguments) {
    // Leaves a valid empty string behind when format is null.
    buffer[0] = 0;
    if (format)
        std::vsnprintf(buffer, size_t(kMaxDebugText) + 1, format, arguments);
}

}  // namespace

void debugPrint(const char* format, ...) {
    char buffer[kMaxDebugText + 1];
    va_list arguments;
    va_start(arguments, format);
    formatInto(buffer, format, arguments);
    va_end(arguments);
    DebugPrintCString(buffer);
}

void reportWarning(const char* format, ...) {
    char buffer[kMaxDebugText + 1];
    va_list arguments;
    va_start(arguments, format);
    formatInto(buffer, format, arguments);
    va_end(arguments);
    // The finished text goes through "%s", so percent signs in it are not read as formats again.
    // The prefix counts towards the same limit: a warning that fills the buffer loses its last 13
    // characters in this output, but not in the report below.
    debugPrint("### Warning: %s", buffer);
    size_t length = std::strlen(buffer);
    // Strips trailing line feeds for the report: "disk full\n\n" becomes "disk full".
    while (length > 0 && buffer[length - 1] == '\n')
        buffer[--length] = 0;
    DebugReportWarning(getModuleReference(), buffer);
}

NativeThreadHolder::NativeThreadHolder(const char* name) : name(name ? name : "") {}

// Members of a derived class are already destroyed at this point, so a class whose run() uses its
// own members must call stopThread() in its own destructor.
NativeThreadHolder::~NativeThreadHolder() {
    stopThread();
}

// Refuses while a thread is held, even one whose run() has ended; stopThread() must drop it before
// a new start.
bool NativeThreadHolder::startThread() {
    if (thread)
        return false;
    // Clears the request of an earlier stopThread(), which would otherwise still be set for the
    // new run.
    stopRequested.store(false, std::memory_order_release);
    AutoPtr<INativeThread> created = adopt(CreateNativeThread(threadEntry, name.c_str(), this));
    if (!created)
        return false;
    // Set before start(), because a short run() may end before start() returns. Setting it
    // afterwards would overwrite the false from threadEntry() and report a finished thread as
    // running.
    running.store(true, std::memory_order_release);
    if (!created->start()) {
        running.store(false, std::memory_order_release);
        return false;
    }
    thread = std::move(created);
    return true;
}

void NativeThreadHolder::stopThread() {
    if (!thread)
        return;
    stopRequested.store(true, std::memory_order_release);
    if (!thread->wait(kStopWarningTime)) {
        // Killing the thread would leave its locks and objects half-changed; run() still uses
        // this object, so it must end before the object goes.
        reportWarning("Thread \"%s\" did not stop within %d ms; waiting for it\n", name.c_str(),
                      int(kStopWarningTime));
        thread->wait(-1);
    }
    thread = nullptr;
    running.store(false, std::memory_order_release);
}

void NativeThreadHolder::threadEntry(void* holder) {
    auto* self = static_cast<NativeThreadHolder*>(holder);
    self->run();
    self->running.store(false, std::memory_order_release);
}

}  // namespace Quorix
