// MorvaneApp: the application object of Tessaly Remote, and the program's global set-up that
// creates it and registers the control panel class "DAW Client".
//
// Start-up, after the application base: the theme, the two web-service clients, the device
// network, the DAW host list (observed), the built-in demo host, the host colour aliases, the main colour scheme
// option, the luminance choice, the language packs, the locale option, the framework's option
// pages, the workspace, the plug-ins, the services and the GUI mode. Shut-down undoes them in the reverse order and
// then stores the settings. Each step is named (startupSteps, shutdownSteps) and reported to
// the step listener as it begins.
#pragma once

#include "tessaly/app/application.h"
#include "tessaly/options/luminancemodes.h"
#include "quorix/demo/dawdemo.h"
#include "quorix/object/classfactory.h"
#include "quorix/discovery/dawhostlist.h"

#include <functional>

namespace Tessaly {

class MorvaneApp : public Application {
public:
    DECLARE_CLASS(MorvaneApp, Application)

    // The class of the DAW client panels that the host list opens ("DAW Client").
    static const UID kDAWClientClassId;
    // The tag of the host mixer's macro-control parameter for hosts of version level 3.
    static constexpr int32 kHostMacroControlTag = 9;
    // The application's class factory holding "DAW Client" while it is handed to the plug-in
    // manager (set by the global set-up, dropped by the shut-down hook of priority 800).
    static AutoPtr<ClassFactory> classFactory;

    MorvaneApp();
    MorvaneApp(const MorvaneApp& other) : Application(other) {}
    ~MorvaneApp() override;

    // "Tessaly Remote <version> Linux x64 (Built on <date>)": the platform it runs on and the
    // date it was built.
    static String makeVersionLine(const String& version, const char* buildDate);

    // The global set-up of the program entry: creates the one application object (kept by the
    // runtime environment "root").
    static void globalSetup();

    // One named step of the start-up or shut-down.
    struct Step {
        const char* name;
        bool (MorvaneApp::*run)();
    };
    static const Step startupSteps[];
    static const Step shutdownSteps[];

    // Hears each step as it begins (tests, measurements).
    using StepListener = std::function<void(const char* step)>;
    void setStepListener(StepListener listener) { stepListener = std::move(listener); }

    // Stops at the first step that fails.
    bool startup() override;
    bool shutdown() override;

    // The luminance modes while the application runs (between start-up and shut-down).
    LuminanceModes* getLuminanceModes() const { return luminanceModes.get(); }
    // The DAW host list while the application runs.
    DAWNetworkManager* getHostList() const { return hostList.get(); }
    // The built-in demo host while the application runs.
    DAWDemoComponent* getDemoHost() const { return demoHost.get(); }

    // IApplication: then the tutorial, on the first start only ("Tutorial" / "shown").
    void onUIInitialized() override;
    // "Navigation"/"Back" closes the tutorial when it is open; not consumed otherwise.
    bool onNavigationBackCommand(const CommandMsg& message) override;
    // IParamObserver: the luminance choice.
    bool paramChanged(IParameter* param) override;
    // IObserver: "activeDAWItemChanged" of the host list.
    void notify(ISubject* subject, const IMessage& message) override;

private:
    AutoPtr<LuminanceModes> luminanceModes;
    AutoPtr<MainColorSchemeOption> colors;
    AutoPtr<DAWNetworkManager> hostList;
    AutoPtr<DAWDemoComponent> demoHost;
    bool ownHostList = false;
    StepListener stepListener;

    bool runSteps(const Step* steps);
    void followHost(IUnknown* activeItem);

    // Start-up steps.
    bool startApplication();
    bool loadApplicationTheme();
    bool createWebAPIV1Client();
    bool createWebAPIV2Client();
    bool startNetwork();
    bool startHostList();
    bool startDemoHost();
    bool addHostAliases();
    bool addColorSchemeOption();
    bool addLuminanceOption();
    bool scanLanguagePacks();
    bool addLocaleOption();
    bool addFrameworkOptions();
    bool openWorkspace();
    bool scanProgramPlugIns();
    bool startServices();
    bool enterRunMode();
    // Shut-down steps.
    bool stopDemoHost();
    bool removeHostAliases();
    bool stopHostList();
    bool stopServices();
    bool leaveRunMode();
    bool shutdownApplication();
};

}  // namespace Tessaly
