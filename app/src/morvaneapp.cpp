// The application object of Tessaly Remote.
#include "tessaly/app/morvaneapp.h"
#include "tessaly/options/useroption.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/eventloop.h"

#include <sys/utsname.h>

namespace Tessaly {

DEFINE_CLASS(MorvaneApp, Application)

namespace {
const char* const kVersion = "1.7.0.92811";

// "x64" for x86_64, else the machine's own name ("aarch64").
String machineName() {
    utsname system{};
    if (::uname(&system) != 0)
        return String::fromASCII("unknown");
    if (std::string(system.machine) == "x86_64")
        return String::fromASCII("x64");
    return String::fromASCII(system.machine);
}
}  // namespace

MorvaneApp::MorvaneApp()
    : Application("morvane", String::fromASCII("Veltrona"), String::fromASCII("Tessaly Remote"),
                  "com.veltrona.tessalyremote", String::fromASCII(kVersion)) {
    setVersionInfo(makeVersionLine(String::fromASCII(kVersion), __DATE__), String());
}

String MorvaneApp::makeVersionLine(const String& version, const char* buildDate) {
    String line = String::fromASCII("Tessaly Remote ");
    line.append(version).appendASCII(" Linux ").append(machineName());
    line.appendASCII(" (Built on ").appendASCII(buildDate).appendASCII(")");
    return line;
}

void MorvaneApp::globalSetup() {
    auto application = adopt(new MorvaneApp);  // the runtime environment keeps its own reference
}

bool MorvaneApp::startup() {
    if (!Application::startup())
        return false;
    // The options need the GUI library's colour schemes: without them the start-up ends.
    String error;
    MainColorSchemeOption* colors = addApplicationOptions(GetColorSchemes(), error);
    if (!colors) {
        GetLogger()->report(LogRecord(error, LogRecord::kError));
        return false;
    }
    luminanceModes = adopt(new LuminanceModes(getParameters(), *colors));
    GetEventLoop()->setMode(1);
    GetWindowManager()->openWorkspace(true);
    return true;
}

MorvaneApp::~MorvaneApp() = default;

bool MorvaneApp::paramChanged(IParameter* param) {
    if (luminanceModes)
        luminanceModes->paramChanged(param);
    return false;
}

bool MorvaneApp::shutdown() {
    GetEventLoop()->setMode(0);
    GetWindowManager()->closeAll();
    luminanceModes = nullptr;
    UserOptionManager::shutdown();
    return Application::shutdown();
}

}  // namespace Tessaly
