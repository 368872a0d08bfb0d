// Shared set-up of the application shell's tests: folders of their own for settings, content and
// the runtime lock, a launcher that records instead of starting programs, and the services put
// back after each test.
#pragma once

#include "quorix/component/runtimeenvironment.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/colorschemes.h"
#include "quorix/storage/configuration.h"
#include "quorix/system/languages.h"
#include "quorix/gui/eventloop.h"
#include "quorix/storage/settings.h"
#include "quorix/object/url.h"
#include "quorix/system/process.h"

#include "scoped_variable.h"
#include "temporary_folder.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace Tessaly::Test {

using namespace Quorix;

// Records launches; reports each with the state of the single-instance name at that moment.
struct RecordingLauncher : Unknown, IProcessLauncher {
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override { return Unknown::queryInterface(iid, object); }

    tresult launch(const char* file, const char* const* arguments, bool searchPath) override {
        Launch launch{file, {}, searchPath, false};
        for (int i = 0; arguments[i]; i++)
            launch.arguments.push_back(arguments[i]);
        if (!lockName.empty()) {
            auto probe = adopt(CreateIPCSemaphore());
            launch.lockWasFree = probe->create(lockName.c_str()) == kResultOk;
        }
        launches.push_back(launch);
        if (onLaunch)
            onLaunch();
        return kResultOk;
    }

    struct Launch {
        std::string file;
        std::vector<std::string> arguments;
        bool searchPath;
        bool lockWasFree;
    };
    std::vector<Launch> launches;
    std::string lockName;
    void (*onLaunch)() = nullptr;
};

using Quorix::Test::TemporaryFolder;

// Environment of one test: settings and lock in folders of its own, the services reset.
class ShellEnvironment {
public:
    ShellEnvironment() {
        SetProcessLauncher(&launcher);
        Settings::resetUserSettings();
        GetEventLoop()->startup(nullptr, nullptr);
    }
    ~ShellEnvironment() {
        GetSignalHandler()->flush();  // answers still on their way reach no later test
        GetEventLoop()->terminate();
        SetProcessLauncher(nullptr);
        Settings::resetUserSettings();
        GetAlertService()->reset();
        GetHelpManager()->reset();
        GetWindowManager()->closeAll();
        GetCommandDescriptions()->removeAll();
        RuntimeEnvironment& root = RuntimeEnvironment::instance();
        root.setQuitting(false);
        root.setRestartRequested(false);
        GetSystem()->setLocation(Url(), ISystem::kContentLocation);
    }

    std::string settingsFile(const char* title) const { return apps.path + "/" + title + ".settings"; }

    TemporaryFolder apps{"tessaly-app-test"};
    TemporaryFolder runtime{"tessaly-app-test"};
    Quorix::Test::ScopedVariable appsVariable{"TESSALY_APPS_DIR", apps.path};
    Quorix::Test::ScopedVariable settingsVariable{"TESSALY_SETTINGS_DIR", apps.path};
    Quorix::Test::ScopedVariable runtimeVariable{"XDG_RUNTIME_DIR", runtime.path};
    Quorix::Test::ScopedVariable contentVariable{"TESSALY_CONTENT_DIR", apps.path + "/content"};
    RecordingLauncher launcher;
};

// The services behind the option pages, as at the start of a process.
inline void resetOptionServices() {
    Registry::resetInstance();
    ResetColorSchemes();
    ResetLanguageManager();
}

inline std::vector<std::string> shownAlerts() {
    std::vector<std::string> texts;
    IAlertService* alerts = GetAlertService();
    for (int32 i = 0; i < alerts->countShown(); i++) {
        String text;
        int32 type = 0;
        alerts->getShown(text, type, i);
        texts.push_back(std::to_string(type) + ":" + MutableCString(text, Encoding::kUTF8).text());
    }
    return texts;
}

}  // namespace Tessaly::Test
