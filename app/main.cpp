// Tessaly Remote.
#include "quorix/system/startupheap.h"
#include "quorix/system/terminationsignals.h"
#include "tessaly/app/application.h"
#include "tessaly/app/commandline.h"
#include "tessaly/app/mainmodule.h"
#include "tessaly/app/morvaneapp.h"
#include "tessaly/app/musiccommands.h"
#include "tessaly/app/optioncommands.h"
#include "tessaly/app/timelinecommands.h"
#include "tessaly/app/optionsdialogmodel.h"
#include "tessaly/console/consolefrontend.h"
#include "tessaly/console/consolelog.h"
#include "tessaly/window/windowfrontend.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[gnu::used, gnu::section(".preinit_array")]] Quorix::PreinitFunction blockAtLoad = &Quorix::blockTerminationSignals;
// The start-up builds the built-in model's tree of tens of thousands of objects on a new heap.
[[gnu::used, gnu::section(".preinit_array")]] Quorix::PreinitFunction heapAtLoad = &Quorix::prepareStartupHeap;

// Output that nobody reads: the null device.
bool goesNowhere(int descriptor) {
    struct stat output{}, null{};
    return ::fstat(descriptor, &output) == 0 && S_ISCHR(output.st_mode) && ::stat("/dev/null", &null) == 0 &&
           output.st_rdev == null.st_rdev;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace Tessaly;
    // The command line before anything starts: --help and a refused argument end here.
    const CommandLine commandLine = CommandLine::read(argc, argv);
    if (commandLine.help) {
        std::fputs(CommandLine::usage().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (!commandLine.refused.empty()) {
        std::fprintf(stderr, "tessaly-remote: %s\n\n%s", commandLine.refusal().c_str(), CommandLine::usage().c_str());
        return CommandLine::kUsageExitCode;
    }
    MainModule::Environment environment = MainModule::getDefaultEnvironment();
    environment.globalSetup = &MorvaneApp::globalSetup;
    auto module = adopt(new MainModule(environment));
    auto reporter = adopt(new ConsoleLogReporter);
    GetLogger()->addReporter(reporter.get());

    Quorix::int32 result = 0;
    if (!module->enter(argc, argv, result)) {
        GetLogger()->removeReporter(reporter.get());
        return result;
    }
    // Windows when a display is there and the console is not asked for. The console's
    // commands come from the standard input either way; its end ends only the console.
    const bool windowed = !commandLine.console && Quorix::WindowFrontEnd::hasDisplay();
    // The windows as text on the standard output (redrawn in place on a terminal).
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    auto frontEnd = adopt(new ConsoleFrontEnd(stdout, terminal));
    if (Application* application = Application::getApplication())
        frontEnd->setApplicationController(static_cast<Component*>(application)->asUnknown());
    addOptionCommands(*frontEnd);
    addTimelineCommands(*frontEnd);
    addMusicCommands(*frontEnd);
    // With the window on screen, rows printed to the null device are seen by no one.
    const bool rowsUnseen = windowed && goesNowhere(STDOUT_FILENO);
    frontEnd->setRowsShown(!rowsUnseen);
    frontEnd->attach();
    // No log line into the page on the terminal.
    reporter->setPageShown(terminal && ConsoleLogReporter::sharesTerminal(STDOUT_FILENO, STDERR_FILENO));
    auto input = adopt(new ConsoleInput(STDIN_FILENO, *frontEnd));
    input->attach();
    AutoPtr<Quorix::WindowFrontEnd> window;
    if (windowed) {
        window = adopt(new Quorix::WindowFrontEnd(*frontEnd));
        window->setOptionsDialog(&makeOptionsDialogModel);
        if (!window->open()) {
            GetLogger()->report(Quorix::LogRecord(
                Quorix::String::fromASCII("No window can be opened on the display: the console goes on alone."),
                Quorix::LogRecord::kWarning));
            window = nullptr;
            frontEnd->setRowsShown(true);
        }
    }
    input->setQuitAtEnd(!window);
    result = window ? window->run() : GetEventLoop()->runEventLoop();
    if (window)
        window->close();
    input->detach();
    frontEnd->detach();
    reporter->setPageShown(false);
    result = module->leave(result);
    GetLogger()->removeReporter(reporter.get());
    return result;
}
