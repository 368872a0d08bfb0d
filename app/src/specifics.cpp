// Platform specifics, the debug menu and the script error reporter.
#include "tessaly/app/specifics.h"
#include "tessaly/views/control/viewaccessor.h"
#include "quorix/gui/appservices.h"
#include "quorix/storage/settings.h"

#include <atomic>
#include <unistd.h>

namespace Tessaly {

// The classes of all four platforms are defined here without a build condition.
DEFINE_CLASS(ApplicationSpecifics, Component)
DEFINE_CLASS(LinuxApplicationSpecifics, ApplicationSpecifics)
DEFINE_CLASS(Win32ApplicationSpecifics, ApplicationSpecifics)
DEFINE_CLASS(MacOSApplicationSpecifics, ApplicationSpecifics)
DEFINE_CLASS(IosApplicationSpecifics, ApplicationSpecifics)
DEFINE_CLASS(DebugMenuComponent, Component)
DEFINE_CLASS(ScriptErrorReporter, Component)

//------------------------------------------------------------------------------------------
// Debug menu
//------------------------------------------------------------------------------------------

namespace {
// _exit ends the process without running atexit handlers or static destructors. The pointer is
// atomic, so it can be replaced while another thread reads it.
std::atomic<DebugMenuComponent::ExitFunction> exitFunction{&::_exit};
}

// The record of null pointers marks the end of the table and has to stay last.
const CommandTableRecord<DebugMenuComponent> DebugMenuComponent::commands[] = {
    {"Debug", "Stop Debugging", &DebugMenuComponent::onStopDebugging, 1, nullptr},
    {"Debug", "Crash", &DebugMenuComponent::notAvailable, 1, nullptr},
    {"Debug", "Debug Draw Unbuffered", &DebugMenuComponent::notAvailable, 0, nullptr},
    {"Debug", "Debug Paint", &DebugMenuComponent::notAvailable, 0, nullptr},
    {"Debug", "Debug Invalidate", &DebugMenuComponent::notAvailable, 0, nullptr},
    {"Debug", "Memory Check", &DebugMenuComponent::notAvailable, 0, nullptr},
    {"Debug", "Force GC", &DebugMenuComponent::notAvailable, 0, nullptr},
    {"Debug", "Dump Script Context", &DebugMenuComponent::notAvailable, 0, nullptr},
    {"Debug", "Dump Memory Pool", &DebugMenuComponent::notAvailable, 0, nullptr},
    {"Debug", "Dump Memory Files", &DebugMenuComponent::notAvailable, 0, nullptr},
    {"Debug", "Save Settings", &DebugMenuComponent::onSaveSettings, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr}};

// Null puts _exit back, so onStopDebugging can call the stored pointer without a test.
void DebugMenuComponent::setExitFunction(ExitFunction function) {
    exitFunction.store(function ? function : &::_exit);
}

bool DebugMenuComponent::onStopDebugging(const CommandMsg& message) {
    // A check-only message just asks whether the command can be used. It has to get its true
    // without ending the process.
    if (!message.isCheckOnly())
        exitFunction.load()(0);
    return true;
}

bool DebugMenuComponent::onSaveSettings(const CommandMsg& message) {
    if (!message.isCheckOnly())
        Settings::signalAutoSave();
    return true;
}

bool DebugMenuComponent::checkCommandCategory(const CommandMsg& message) {
    if (message.category == CString("Debug"))
        return true;
    // With at least one child, every category is accepted, not only "Debug".
    return countChildren() > 0;
}

bool DebugMenuComponent::interpretCommand(const CommandMsg& message) {
    // The table is tried first; what it doesn't handle goes on to the base class.
    if (runCommandRecord(*this, commands, message))
        return true;
    return Component::interpretCommand(message);
}

//------------------------------------------------------------------------------------------
// Script error reporter
//------------------------------------------------------------------------------------------

namespace {
// Initialized while the program's statics are set up; setMainThread corrects it if another thread
// is to show the alerts.
std::thread::id mainThread = std::this_thread::get_id();  // the loading thread
std::atomic<bool> alertOpen{false};                         // shared by all reporters
}  // namespace

// The id is a plain variable that reportEvent reads on any thread, so set it before other threads
// begin to report.
void ScriptErrorReporter::setMainThread(std::thread::id id) {
    mainThread = id;
}

String ScriptErrorReporter::formatReport(const LogRecord& record, bool forAlert) {
    const char* separatorA = forAlert ? "\n" : " ";
    const char* separatorB = forAlert ? "\n\n" : ": ";
    String text = String::fromASCII("Scripting ");
    if (record.type == LogRecord::kWarning)
        text.appendASCII("Warning");
    else if (record.type == LogRecord::kError)
        text.appendASCII("Error");
    text.appendASCII(separatorB).appendASCII("File: ").append(record.file).appendASCII(separatorA);
    text.appendASCII("Line: ").appendIntValue(record.line).appendASCII(separatorB).append(record.message);
    return text;
}

void ScriptErrorReporter::reportEvent(const LogRecord& record) {
    // An alert is shown only on the main thread and only while none is open. A script error raised
    // while the alert is up therefore reaches the console alone and doesn't stack a second alert.
    const bool onMainThread = std::this_thread::get_id() == mainThread && !alertOpen.load();
    GetConsole()->report(LogRecord(formatReport(record, false), record.type));
    if (onMainThread) {
        const bool previous = alertOpen.exchange(true);
        Alert::showError(formatReport(record, true));
        alertOpen.store(previous);
    }
}

tresult ScriptErrorReporter::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ILogReporter)
    return Component::queryInterface(iid, object);
}

}  // namespace Tessaly
