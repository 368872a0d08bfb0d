// Platform specifics of the application, the debug menu and the script error reporter.
#pragma once

#include "tessaly/app/commandregistry.h"
#include "quorix/component/component.h"

#include <thread>

namespace Tessaly {

// The place for platform-dependent application behaviour; none so far.
class ApplicationSpecifics : public Component {
public:
    DECLARE_CLASS(ApplicationSpecifics, Component)
    ApplicationSpecifics() : Component(String::fromASCII("ApplicationSpecifics")) {}
};

// The application base creates this one.
class LinuxApplicationSpecifics : public ApplicationSpecifics {
public:
    DECLARE_CLASS(LinuxApplicationSpecifics, ApplicationSpecifics)
};

// Registered only, for the other platforms' forms and scripts.
class Win32ApplicationSpecifics : public ApplicationSpecifics {
public:
    DECLARE_CLASS(Win32ApplicationSpecifics, ApplicationSpecifics)
};
class MacOSApplicationSpecifics : public ApplicationSpecifics {
public:
    DECLARE_CLASS(MacOSApplicationSpecifics, ApplicationSpecifics)
};
class IosApplicationSpecifics : public ApplicationSpecifics {
public:
    DECLARE_CLASS(IosApplicationSpecifics, ApplicationSpecifics)
};

// Answers the commands of the category "Debug" from its own table (not registered with the
// command descriptions). Only "Stop Debugging" and "Save Settings" do something; the others
// answer false (not available).
class DebugMenuComponent : public Component {
public:
    DECLARE_CLASS(DebugMenuComponent, Component)
    DebugMenuComponent() : Component(String::fromASCII("DebugMenu")) {}

    // Ends the process for "Stop Debugging"; tests put a recorder in place of _exit.
    using ExitFunction = void (*)(int status);
    static void setExitFunction(ExitFunction function);

    bool onStopDebugging(const CommandMsg& message);
    bool onSaveSettings(const CommandMsg& message);
    bool notAvailable(const CommandMsg&) { return false; }

    static const CommandTableRecord<DebugMenuComponent> commands[];

    bool checkCommandCategory(const CommandMsg& message) override;
    bool interpretCommand(const CommandMsg& message) override;
};

// Writes each script error or warning to the console and, on the main thread, shows it in an
// error alert; while such an alert is open further reports reach the console only.
class ScriptErrorReporter : public Component, public ILogReporter {
public:
    DECLARE_CLASS(ScriptErrorReporter, Component)
    ScriptErrorReporter() : Component(String::fromASCII("ScriptErrorReporter")) {}
    ScriptErrorReporter(const ScriptErrorReporter& other) : Component(other) {}

    // "Scripting Error: File: f Line: 12: message" (console: separators " " and ": ") or the
    // same with "\n" and "\n\n" (alert).
    static String formatReport(const LogRecord& record, bool forAlert);

    // Script reports arrive as log records (type 1 warning, 2 error), from any thread.
    void reportEvent(const LogRecord& record) override;
    void setReportOptions(int32, int32) override {}
    // The thread that counts as the main one (the one that loaded the program, unless set).
    static void setMainThread(std::thread::id id);

    QUORIX_UNKNOWN_FORWARD(Object)
};

}  // namespace Tessaly
