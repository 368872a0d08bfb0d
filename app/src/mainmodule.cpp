// Program entry and module life cycle.
#include "tessaly/app/mainmodule.h"
#include "quorix/component/runtimeenvironment.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/eventloop.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/localized.h"
#include "quorix/object/module.h"
#include "quorix/object/startup.h"

#include <dlfcn.h>

namespace Tessaly {

const char* const MainModule::kModuleNames[kModuleCount] = {"quorixtext", "quorixsystem", "quorixsecurity",
                                                            "quorixnet", "quorixgui"};

namespace {

// A library that is loaded already (never loads one): "lib<name>.so".
MainModule::ModuleEntry findLoadedModuleEntry(const char* name, void** module) {
    const std::string file = std::string("lib") + name + ".so";
    void* handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<MainModule::ModuleEntry>(::dlsym(handle, "QuorixModuleMain"));
    ::dlclose(handle);  // only the reference RTLD_NOLOAD added
    *module = handle;
    return entry;
}

bool startEventLoop(void* module, IUnknown* mainModule) {
    return GetEventLoop()->startup(module, mainModule);
}

void destroyClassRegistry() {
    if (!ClassRegistry::isDestroyed())
        ClassRegistry::destroy();
}

}  // namespace

MainModule::Environment MainModule::getDefaultEnvironment() {
    Environment environment;
    environment.findModuleEntry = &findLoadedModuleEntry;
    environment.startGUI = &startEventLoop;
    environment.destroyClassRegistry = &destroyClassRegistry;
    return environment;
}

MainModule::MainModule(const Environment& environment) : environment(environment) {}

MainModule::~MainModule() {
    if (semaphore)
        semaphore->close();
}

int32 MainModule::run(int argc, const char* const* argv) {
    int32 result = 0;
    if (!enter(argc, argv, result))
        return result;
    return leave(GetEventLoop()->runEventLoop());
}

bool MainModule::enter(int argc, const char* const* argv, int32& result) {
    setModuleReference(reinterpret_cast<void*>(&findLoadedModuleEntry));
    // The event loop delivers signals on this thread: claimed before the start-up so that the
    // change notices of the objects it builds queue on the thread's own list (no lock and no
    // wake-up of the loop per notice).
    GetSignalHandler()->flush();
    bool guiStarted = false;
    if (!start(argc, argv, guiStarted)) {
        result = guiStarted ? 0 : 1;  // a refused second instance ends with 0
        return false;
    }
    if (!startup()) {
        // A failed start-up hook: the hooks that ran are undone, and the status says so.
        result = leave(1);
        return false;
    }
    result = 0;
    return true;
}

int32 MainModule::leave(int32 result) {
    terminateFramework();
    RuntimeEnvironment& root = RuntimeEnvironment::instance();
    if (root.isRestartRequested()) {
        root.setRestartRequested(false);
        if (semaphore) {
            semaphore->close();  // the new instance must not meet it
            semaphore = nullptr;
        }
        const char* restart[] = {"/restart"};
        RelaunchProgram(restart, 1);  // its result does not change the end of this one
    }
    exitModule();
    return result;
}

bool MainModule::start(int argc, const char* const* argv, bool& guiStarted) {
    callModules(kAttach);

    arguments.clear();
    for (int i = 0; i < argc; i++)
        arguments.push_back(String::fromUTF8(argv[i] ? argv[i] : ""));
    argumentsHeld = true;
    frameworkTerminated = false;

    if (!environment.startGUI || !environment.startGUI(getModuleReference(), static_cast<IMainModule*>(this)))
        return false;
    guiStarted = true;

    if (environment.globalSetup)
        environment.globalSetup();
    Application* application = Application::getApplication();
    if (!application)
        return true;
    if (!application->isSingleInstance()) {
        application->prepare();
        return true;
    }

    semaphore = adopt(CreateIPCSemaphore());
    const tresult held = semaphore ? semaphore->create(application->getApplicationName()) : kResultFailed;
    if (held != kResultFalse) {
        if (held != kResultOk) {
            // No lock file can be made (a read-only runtime folder): run without the guard
            // rather than refuse every start.
            DebugReportWarning(nullptr, "the single-instance lock is not available");
        }
        application->prepare();
        return true;
    }

    application->prepare();  // the translations of the alert
    if (!GetEventLoop()->handleSecondInstance(true)) {
        String text = LocalizedString("Application", "An instance of $APPNAME is already running.").getText();
        if (ITranslationTable* table = getApplicationTranslationTable()) {
            String expanded;
            table->getString(expanded, CString(), text);
            text = expanded;
        }
        GetAlertService()->showAlert(text, IAlertService::kWarning);
    }
    // The hooks of this process never run: the registry goes without them.
    if (environment.destroyClassRegistry)
        environment.destroyClassRegistry();
    frameworkTerminated = true;
    exitModule();
    return false;
}

bool MainModule::startup() {
    if (!runInitializers())
        return false;
    if (Application* application = Application::getApplication()) {
        application->processCommandLine(int32(arguments.size()), arguments.data());
        application->onUIInitialized();  // the workspace is open: the user interface is up
    }
    return true;
}

void MainModule::shutdown() {
    terminateFramework();
    exitModule();
}

IApplication* MainModule::getApplication() {
    Application* application = Application::getApplication();
    return application ? application->asApplication() : nullptr;
}

void MainModule::callModules(int32 code) {
    if (!environment.findModuleEntry)
        return;
    for (int32 i = 0; i < kModuleCount; i++) {
        const char* name = kModuleNames[code == kAttach ? i : kModuleCount - 1 - i];
        void* module = nullptr;
        if (ModuleEntry entry = environment.findModuleEntry(name, &module))
            entry(module, code);
    }
}

void MainModule::terminateFramework() {
    if (frameworkTerminated)
        return;
    frameworkTerminated = true;
    Quorix::terminate();  // terminators in descending priority: "root" and the application at 900
    if (environment.destroyClassRegistry)
        environment.destroyClassRegistry();
}

void MainModule::exitModule() {
    GetEventLoop()->terminate();
    if (semaphore) {
        semaphore->close();
        semaphore = nullptr;
    }
    if (argumentsHeld) {
        arguments.clear();
        argumentsHeld = false;
    }
    callModules(kDetach);
}

tresult MainModule::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMainModule)
    return Object::queryInterface(iid, object);
}

}  // namespace Tessaly
