// The first and last code of the program: attaches the framework libraries, starts the GUI
// library's event loop with the main module as its callback object, creates the application
// through the program's global set-up, refuses a second instance, runs the start-up hooks and
// the event loop, and on the way out runs the terminators, relaunches the program when a
// restart was requested and detaches the libraries again.
//
// Exit status: the event loop's result; 0 for a refused second instance; 1 when the GUI
// library cannot start or a start-up hook fails, so that scripts and service managers see
// the failure.
#pragma once

#include "tessaly/app/application.h"
#include "quorix/system/process.h"

#include <string>
#include <vector>

namespace Tessaly {

struct IMainModule : IUnknown {
    QUORIX_DECLARE_IID(0x1D79EEA2, 0xA266, 0x47D2, 0xA9, 0x80, 0xF4, 0x05, 0x98, 0x3B, 0x9E, 0xC6)

    // Runs the start-up hooks and hands the arguments to the application.
    virtual bool startup() = 0;
    // Terminates the framework and exits the module.
    virtual void shutdown() = 0;
    virtual IApplication* getApplication() = 0;

protected:
    ~IMainModule() = default;
};

class MainModule : public Object, public IMainModule {
public:
    static constexpr int32 kModuleCount = 5;
    static const char* const kModuleNames[kModuleCount];  // in the order of attaching
    static constexpr int32 kAttach = 1;
    static constexpr int32 kDetach = 2;

    // The libraries' exported "QuorixModuleMain" (bool QuorixModuleMain(void*, int)); its
    // answer is not used.
    using ModuleEntry = bool (*)(void* module, int code);
    // What the module start and exit reach outside; tests record instead.
    struct Environment {
        // The loaded library's entry "QuorixModuleMain", or null when the library is not
        // loaded or has no such entry (it is then skipped without a message).
        ModuleEntry (*findModuleEntry)(const char* name, void** module) = nullptr;
        // Starts the GUI library with the main module; false when it cannot start.
        bool (*startGUI)(void* module, IUnknown* mainModule) = nullptr;
        // Creates the application object (the program's global set-up).
        void (*globalSetup)() = nullptr;
        // Destroys the class registry once the terminators have run.
        void (*destroyClassRegistry)() = nullptr;
    };
    static Environment getDefaultEnvironment();

    explicit MainModule(const Environment& environment = getDefaultEnvironment());
    MainModule(const MainModule&) = delete;
    ~MainModule() override;

    // The whole program: enter, the event loop, leave.
    int32 run(int argc, const char* const* argv);
    // Module start and start-up hooks: true when the event loop is to run; otherwise result
    // holds the program's exit status.
    bool enter(int argc, const char* const* argv, int32& result);
    // After the event loop: terminators, relaunch, module exit. Answers result.
    int32 leave(int32 result);

    const std::vector<String>& getArguments() const { return arguments; }
    bool holdsInstance() const { return semaphore && semaphore->isHeld(); }

    // IMainModule
    bool startup() override;
    void shutdown() override;
    IApplication* getApplication() override;

    QUORIX_UNKNOWN_FORWARD(Object)

private:
    Environment environment;
    AutoPtr<IIPCSemaphore> semaphore;
    std::vector<String> arguments;
    bool argumentsHeld = false;
    bool frameworkTerminated = false;

    bool start(int argc, const char* const* argv, bool& guiStarted);
    void callModules(int32 code);
    void terminateFramework();
    void exitModule();
};

}  // namespace Tessaly
